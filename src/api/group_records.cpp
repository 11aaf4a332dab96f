/*
 * Reads group answers into cards, memberships, events, posts, comments and pages of these. A page
 * body goes through pageFromAnswer to the page's fromJson, where pageOfItems sizes one text block
 * for all items and hands it to each item's read. A single record starts at its own fromJson,
 * which calls the same read with a null block, so each member list is written only once. A member
 * of the wrong type can fail the answer even if the record does not keep it.
 */
#include "api/group_records.h"

#include "api/answer_arena.h"
#include "api/json.h"
#include "api/record_texts.h"

#include <boost/json.hpp>

namespace bj = boost::json;

namespace {

// Built on first use and kept for the life of the program, so the returned reference stays valid;
// initialising a local static is thread-safe in C++.
const QDateTime &epoch()
{
    static const QDateTime value = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return value;
}

// An instant that falls back to the epoch when missing, null or unreadable.
QDateTime instantOrEpoch(const bj::object &json, std::string_view key)
{
    std::optional<QDateTime> instant = json::optInstant(json, key);
    return instant ? std::move(*instant) : epoch();
}

// A text member; with texts, it shares texts' block.
QString textOr(const bj::object &json, std::string_view key, json::RecordTexts *texts, const QString &fallback = {})
{
    if (!texts)
        return json::stringOr(json, key, fallback);
    // The fallback is used only when there is no text; an empty text in the answer stays empty and
    // does not bring the fallback back.
    std::optional<QString> text = texts->optString(json::member(json, key), key);
    return text ? std::move(*text) : fallback;
}

// The counterpart of textOr for members where a missing text has to stay distinct from an empty
// one.
std::optional<QString> optText(const bj::object &json, std::string_view key, json::RecordTexts *texts)
{
    return texts ? texts->optString(json::member(json, key), key) : json::optString(json, key);
}

// Room for the texts of the items, and of the objects inside them, with a
// terminating zero each: UTF-8 never has fewer bytes than UTF-16 has units.
qsizetype roomOf(const std::vector<const bj::object *> &items)
{
    qsizetype room = 0;
    for (const bj::object *item : items) {
        for (const auto &entry : *item) {
            const bj::value &value = entry.value();
            if (value.is_string()) {
                room += qsizetype(value.get_string().size()) + 1;
            } else if (value.is_object()) {
                // Only the keys of an inner object are counted, since reaction kinds are keys and
                // reactionCounts puts them in the block. The texts inside a card's membership are
                // read without the block and need no room. An item
                // {"id":"p1","reactions":{"like":3}} needs (2 + 1) + (4 + 1) = 8.
                for (const auto &inner : value.get_object())
                    room += qsizetype(inner.key().size()) + 1;
            }
        }
    }
    return room;
}

// A text member the record does not keep (an instant among them: one that
// is no instant is nothing, not an error): it must still be a text.
void checkText(const bj::object &json, std::string_view key)
{
    // A member that is not there passes; only a value of another type throws.
    const bj::value *value = json::member(json, key);
    if (value && !value->is_string())
        throw json::JsonTypeError("JSON member '" + std::string(key) + "' is not a text");
}

// The fallback stands in only for a count that has no value; a 0 in the answer stays 0.
qint64 countOf(const bj::object &json, std::string_view key, qint64 fallback = 0)
{
    return json::optTruncatedInt(json, key).value_or(fallback);
}

// A page's "total", "offset" and "limit" that the page does not keep: they
// must still be numbers.
void checkPageNumbers(const bj::object &json)
{
    for (const char *key : {"total", "offset", "limit"})
        json::optTruncatedInt(json, key);
}

// Counts per reaction kind, in the answer's order. The member must be an
// object; a count is truncated, null counts 0, anything else fails the post.
QList<std::pair<QString, qint64>> reactionCounts(const bj::object &json, json::RecordTexts *texts)
{
    QList<std::pair<QString, qint64>> out;
    const bj::object *reactions = json::optObject(json, "reactions");
    if (!reactions)
        return out;
    out.reserve(qsizetype(reactions->size()));
    for (const auto &entry : *reactions) {
        const bj::value &value = entry.value();
        std::optional<qint64> count;
        if (value.is_null())
            count = 0;
        else if (value.is_number())
            count = json::integerOf(&value);
        // Still empty here for a text, a boolean, a list or an object, and for a number that
        // integerOf gives no whole number for; each of these throws.
        if (!count)
            throw json::JsonTypeError("a reaction count is not a number");
        out.append({texts ? texts->text(entry.key()) : json::toQString(entry.key()), *count});
    }
    return out;
}

// The items of a page; the texts of all of them share one block.
template <typename Page, typename Item> Page pageOfItems(const bj::object &json)
{
    Page page;
    const std::vector<const bj::object *> items = json::objectList(json, "items");
    // The room is counted over all items before the first is read. The page is returned after this
    // object is gone, so the texts handed out must not depend on it staying alive.
    json::RecordTexts texts(roomOf(items));
    page.items.reserve(qsizetype(items.size()));
    // An exception from one item leaves the function, so there is never a page with only some of
    // its items.
    for (const bj::object *item : items)
        page.items.append(Item::read(*item, &texts));
    return page;
}

} // namespace

GroupModule GroupModule::fromJson(const bj::object &json)
{
    GroupModule module;
    module.id = json::stringOr(json, "id");
    // A module that does not say whether it is enabled counts as enabled.
    module.enabled = json::boolOr(json, "enabled", true);
    return module;
}

bj::object GroupModule::toJson() const
{
    return bj::object{{"id", json::toJsonString(id)}, {"enabled", enabled}};
}

GroupMembership GroupMembership::fromJson(const bj::object &json)
{
    return read(json, nullptr);
}

GroupMembership GroupMembership::read(const bj::object &json, json::RecordTexts *texts)
{
    GroupMembership membership;
    membership.userId = textOr(json, "user_id", texts);
    // The record's own default is passed as the fallback, so a missing role or status keeps what a
    // fresh GroupMembership starts with. Passing the member that is being assigned is fine because
    // textOr returns a new value.
    membership.role = textOr(json, "role", texts, membership.role);
    membership.status = textOr(json, "status", texts, membership.status);
    membership.displayName = textOr(json, "display_name", texts);
    membership.avatarMediaId = optText(json, "avatar_media_id", texts);
    return membership;
}

// Keeps nothing of the title: the three members are checked and an empty record is returned.
// Callers use it for the exception on a wrong type.
GroupEventTitle GroupEventTitle::fromJson(const bj::object &json)
{
    checkText(json, "id");
    checkText(json, "title");
    checkText(json, "starts_at");
    return {};
}

// Works like GroupEventTitle, except that the instant it checks is "created_at".
GroupDiscussionTitle GroupDiscussionTitle::fromJson(const bj::object &json)
{
    checkText(json, "id");
    checkText(json, "title");
    checkText(json, "created_at");
    return {};
}

GroupCard GroupCard::fromJson(const bj::object &json)
{
    return read(json, nullptr);
}

GroupCard GroupCard::read(const bj::object &json, json::RecordTexts *texts)
{
    GroupCard card;
    card.id = textOr(json, "id", texts);
    card.name = textOr(json, "name", texts);
    card.tagline = textOr(json, "tagline", texts);
    card.region = textOr(json, "region", texts);
    card.visibility = textOr(json, "visibility", texts, card.visibility);
    card.joinMode = textOr(json, "join_mode", texts, card.joinMode);
    // The card has no use for this id, but a value that is not a text still fails the card.
    checkText(json, "avatar_media_id");
    card.coverMediaId = optText(json, "cover_media_id", texts);
    card.membersCount = countOf(json, "members_count");
    card.eventsCount = countOf(json, "events_count");
    card.discussionsCount = countOf(json, "discussions_count");
    card.viewerStatus = optText(json, "viewer_status", texts);
    card.about = optText(json, "about", texts);
    // The results are dropped here and for the two title lists below, so these members can fail a
    // card but never add anything to it.
    for (const bj::object *title : json::objectList(json, "upcoming_events"))
        GroupEventTitle::fromJson(*title);
    json::textFormList(json, "news_titles");
    for (const bj::object *title : json::objectList(json, "discussion_titles"))
        GroupDiscussionTitle::fromJson(*title);
    card.frozen = json::boolOr(json, "frozen");
    // Modules and the membership are read without the shared block, in line with roomOf, which
    // leaves their texts out of its count.
    for (const bj::object *module : json::objectList(json, "modules"))
        card.modules.append(GroupModule::fromJson(*module));
    // Only an object is a membership; a text or any other value means none.
    if (const bj::value *membership = json::member(json, "membership"); membership && membership->is_object())
        card.membership = GroupMembership::fromJson(membership->get_object());
    return card;
}

GroupEvent GroupEvent::fromJson(const bj::object &json)
{
    return read(json, nullptr);
}

GroupEvent GroupEvent::read(const bj::object &json, json::RecordTexts *texts)
{
    GroupEvent event;
    event.id = textOr(json, "id", texts);
    checkText(json, "group_id");
    event.title = textOr(json, "title", texts);
    event.body = textOr(json, "body", texts);
    // A missing or unreadable start gives the epoch, so the event is kept with a date in 1970
    // instead of failing the page.
    event.startsAt = instantOrEpoch(json, "starts_at");
    checkText(json, "ends_at");
    event.siteId = optText(json, "site_id", texts);
    event.placeText = textOr(json, "place_text", texts);
    // The coordinates are read separately, so one can be present without the other; code that
    // places the event has to test both.
    event.latitude = json::optLatitude(json, "latitude");
    event.longitude = json::optLongitude(json, "longitude");
    event.coverMediaId = optText(json, "cover_media_id", texts);
    checkText(json, "cancelled_at");
    checkText(json, "created_at");
    event.createdBy = optText(json, "created_by", texts);
    checkText(json, "author_name");
    event.viewerRsvp = optText(json, "viewer_rsvp", texts);
    event.yesCount = countOf(json, "yes_count");
    event.maybeCount = countOf(json, "maybe_count");
    event.noCount = countOf(json, "no_count");
    return event;
}

GroupPost GroupPost::fromJson(const bj::object &json)
{
    return read(json, nullptr);
}

GroupPost GroupPost::read(const bj::object &json, json::RecordTexts *texts)
{
    GroupPost post;
    post.id = textOr(json, "id", texts);
    checkText(json, "group_id");
    post.kind = textOr(json, "kind", texts, post.kind);
    post.title = textOr(json, "title", texts);
    post.body = textOr(json, "body", texts);
    // A post without a link gets an empty text here, not a missing value, so test for emptiness.
    // The cover and author ids below do keep the difference.
    post.linkUrl = textOr(json, "link_url", texts);
    post.coverMediaId = optText(json, "cover_media_id", texts);
    post.authorId = optText(json, "author_id", texts);
    post.authorName = textOr(json, "author_name", texts);
    post.createdAt = instantOrEpoch(json, "created_at");
    post.locked = json::boolOr(json, "locked");
    post.viewerReaction = optText(json, "viewer_reaction", texts);
    post.reactions = reactionCounts(json, texts);
    post.commentsCount = countOf(json, "comments_count");
    post.lastCommentAuthor = textOr(json, "last_comment_author", texts);
    post.lastCommentBody = textOr(json, "last_comment_body", texts);
    // Kept optional, unlike the creation time above: a post without comments has no last comment,
    // and the epoch would look like a real one.
    post.lastCommentAt = json::optInstant(json, "last_comment_at");
    return post;
}

GroupComment GroupComment::fromJson(const bj::object &json)
{
    return read(json, nullptr);
}

GroupComment GroupComment::read(const bj::object &json, json::RecordTexts *texts)
{
    GroupComment comment;
    comment.id = textOr(json, "id", texts);
    checkText(json, "post_id");
    comment.body = textOr(json, "body", texts);
    checkText(json, "media_id");
    comment.authorId = optText(json, "author_id", texts);
    comment.authorName = textOr(json, "author_name", texts);
    // The time of a comment is only checked for being a text and is not kept, so comments cannot
    // be sorted by it later; they stay in the answer's order.
    checkText(json, "created_at");
    return comment;
}

GroupListPage GroupListPage::fromJson(const bj::object &json)
{
    // The items are read before the page numbers are checked, so if both are wrong the exception
    // is about the item.
    GroupListPage page = pageOfItems<GroupListPage, GroupCard>(json);
    checkPageNumbers(json);
    return page;
}

GroupMemberListPage GroupMemberListPage::fromJson(const bj::object &json)
{
    GroupMemberListPage page = pageOfItems<GroupMemberListPage, GroupMembership>(json);
    checkPageNumbers(json);
    return page;
}

template <typename T> GroupPaged<T> GroupPaged<T>::fromJson(const bj::object &json)
{
    GroupPaged<T> page = pageOfItems<GroupPaged<T>, T>(json);
    page.total = countOf(json, "total");
    page.offset = countOf(json, "offset");
    // A page that does not state its limit is taken to hold 20, the same size discoverGroups asks
    // for.
    page.limit = countOf(json, "limit", 20);
    return page;
}

// The template's body is in this source file, so other files can link only against the types
// listed here. A new paged record needs a line here and another beside the groupPagedFromAnswer
// ones at the end.
template struct GroupPaged<GroupEvent>;
template struct GroupPaged<GroupPost>;
template struct GroupPaged<GroupComment>;

namespace {

template <typename Page> Page pageFromAnswer(const QByteArray &body)
{
    const json::ArenaAnswer parsed(body);
    // The pointer leads into parsed, which therefore has to live until fromJson has returned. For
    // valid JSON that is not an object, such as [] or null, if_object gives a null pointer and the
    // caller gets the empty page, not an exception.
    const bj::object *object = parsed.value().if_object();
    return object ? Page::fromJson(*object) : Page::empty();
}

} // namespace

GroupListPage groupListPageFromAnswer(const QByteArray &body)
{
    return pageFromAnswer<GroupListPage>(body);
}

GroupMemberListPage groupMemberPageFromAnswer(const QByteArray &body)
{
    return pageFromAnswer<GroupMemberListPage>(body);
}

// Callers name the item type, not the page type; the wrapper turns GroupEvent into
// GroupPaged<GroupEvent> before parsing.
template <typename T> GroupPaged<T> groupPagedFromAnswer(const QByteArray &body)
{
    return pageFromAnswer<GroupPaged<T>>(body);
}

template GroupPaged<GroupEvent> groupPagedFromAnswer<GroupEvent>(const QByteArray &);
template GroupPaged<GroupPost> groupPagedFromAnswer<GroupPost>(const QByteArray &);
template GroupPaged<GroupComment> groupPagedFromAnswer<GroupComment>(const QByteArray &);
