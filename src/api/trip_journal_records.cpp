/*
 * Turns the JSON answers about a trip's journal and sharing into plain value records, one member
 * at a time. Members that no record keeps are still read, so that one of the wrong kind fails the
 * answer instead of passing unnoticed. Comments have two readers that must accept the same input:
 * readComment() for those inside a social answer, whose texts share one block, and
 * TripMomentComment::fromJson() for a comment that is an answer by itself. The byte overload of
 * TripMomentSocial parses first and then goes through the object overload.
 */
#include "api/trip_journal_records.h"

#include "api/answer_arena.h"
#include "api/json.h"
#include "api/record_texts.h"

#include <boost/json.hpp>

namespace bj = boost::json;

namespace {

// A required text member: missing or null fails like another kind.
QString requiredText(const bj::object &json, std::string_view key)
{
    const std::optional<QString> text = json::optString(json, key);
    if (!text)
        throw json::JsonTypeError(std::string(key) + " is missing");
    return *text;
}

// A text member checked for its kind and not kept: another kind fails.
void checkText(const bj::object &json, std::string_view key)
{
    // A matching text is passed over without building a QString that would be thrown away. Only
    // other kinds reach optString, which throws for them but lets null through.
    if (const bj::value *value = json::member(json, key); value && !value->is_string())
        json::optString(value, key);
}

// A comment whose texts share the block of the whole answer.
TripMomentComment readComment(const bj::object &json, json::RecordTexts &texts)
{
    // Keep in step with TripMomentComment::fromJson: the same members are required, defaulted and
    // checked.
    TripMomentComment comment;
    std::optional<QString> id = texts.optString(json::member(json, "id"), "id");
    if (!id)
        throw json::JsonTypeError("id is missing");
    comment.id = std::move(*id);
    comment.body = texts.optString(json::member(json, "body"), "body").value_or(QString());
    comment.authorName = texts.optString(json::member(json, "author_name"), "author_name").value_or(QString());
    comment.mine = json::boolOr(json, "mine", false);
    for (const char *key : {"trip_id", "moment_kind", "moment_id", "author_id"})
        checkText(json, key);
    json::requiredInstant(json, "created_at");
    return comment;
}

} // namespace

QString TripMoment::label() const
{
    // A title of spaces counts as none: title "  " with place " Blue Bay " gives "Blue Bay".
    const QString trimmedTitle = title.trimmed();
    if (!trimmedTitle.isEmpty())
        return trimmedTitle;
    if (place)
        return place->trimmed();
    return {};
}

TripMoment TripMoment::fromJson(const bj::object &json)
{
    TripMoment moment;
    moment.id = requiredText(json, "id");
    // The fallback is the record's own initial value, so a moment without a kind is a surface
    // moment.
    moment.kind = json::stringOr(json, "kind", moment.kind);
    moment.diveId = json::optString(json, "dive_id");
    moment.title = json::stringOr(json, "title");
    moment.body = json::stringOr(json, "body");
    moment.occurredAt = json::requiredInstant(json, "occurred_at");
    moment.latitude = json::optLatitude(json, "latitude");
    moment.longitude = json::optLongitude(json, "longitude");
    moment.place = json::optString(json, "place");
    moment.photoCount = json::optInt(json, "photo_count").value_or(0);
    moment.coverUrl = json::optString(json, "cover_url");
    moment.heartCount = json::optInt(json, "heart_count").value_or(0);
    moment.thumbCount = json::optInt(json, "thumb_count").value_or(0);
    moment.commentCount = json::optInt(json, "comment_count").value_or(0);
    moment.viewerReaction = json::optString(json, "viewer_reaction");
    // Read for its kind only; the result is dropped on purpose.
    json::optString(json, "trip_id");
    return moment;
}

TripMomentList TripMomentList::fromJson(const bj::object &json)
{
    TripMomentList list;
    for (const bj::object *item : json::objectList(json, "items"))
        list.items.append(TripMoment::fromJson(*item));
    // The total is checked but not kept, so the list's size is that of the items read, not what
    // the server counted.
    json::optInt(json, "total");
    return list;
}

TripMomentComment TripMomentComment::fromJson(const bj::object &json)
{
    TripMomentComment comment;
    comment.id = requiredText(json, "id");
    comment.body = json::stringOr(json, "body");
    comment.authorName = json::stringOr(json, "author_name");
    comment.mine = json::boolOr(json, "mine", false);
    // Not kept, but a member of another kind must still fail here as it does in readComment().
    for (const char *key : {"trip_id", "moment_kind", "moment_id", "author_id"})
        json::optString(json, key);
    json::requiredInstant(json, "created_at");
    return comment;
}

TripMomentSocial TripMomentSocial::fromJson(const bj::object &json)
{
    TripMomentSocial social;
    // More lenient than the other members: reactions that are missing or no object leave the map
    // empty, and an entry that is no number is passed over. {"heart":2,"thumb":"x"} gives heart 2,
    // and thumbCount() then answers 0.
    if (const bj::value *reactions = json::member(json, "reactions"); reactions && reactions->is_object()) {
        for (const auto &entry : reactions->get_object()) {
            if (!entry.value().is_number())
                continue;
            if (const std::optional<qint64> count = json::integerOf(&entry.value()))
                social.reactions.insert(json::toQString(entry.key()), *count);
        }
    }
    social.viewerReaction = json::optString(json, "viewer_reaction");
    const std::vector<const bj::object *> comments = json::objectList(json, "comments");
    // Without comments no text block is set up at all.
    if (!comments.empty()) {
        // Every comment's texts in one block: a string of its own per text
        // would cost more than the parse.
        json::RecordTexts texts(json);
        social.comments.reserve(qsizetype(comments.size()));
        for (const bj::object *item : comments)
            social.comments.append(readComment(*item, texts));
    }
    // Checked for its kind only; the number of comments kept is the size of the list.
    json::optInt(json, "comments_count");
    return social;
}

TripMomentSocial TripMomentSocial::fromJson(const QByteArray &answer)
{
    // The parsed answer must stay alive until fromJson returns, because the object passed on is
    // part of it. That argument is an object, so the call goes to the other overload and does not
    // recurse.
    const json::ArenaAnswer parsed(answer);
    return fromJson(json::asObject(parsed.value()));
}

TripViewer TripViewer::fromJson(const bj::object &json)
{
    TripViewer viewer;
    viewer.userId = requiredText(json, "user_id");
    viewer.name = json::stringOr(json, "name");
    viewer.chatLinkId = json::optString(json, "chat_link_id");
    return viewer;
}

TripJournalLink TripJournalLink::fromJson(const bj::object &json)
{
    TripJournalLink link;
    // A missing member reads as false, so usable() refuses such a link even when it has an
    // address.
    link.active = json::boolOr(json, "active", false);
    link.id = json::optString(json, "id");
    link.url = json::optString(json, "url");
    link.title = json::optString(json, "title");
    return link;
}
