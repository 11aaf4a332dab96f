#include "api/group_records.h"

#include "api/answer_arena.h"
#include "api/json.h"

#include <boost/json.hpp>

namespace bj = boost::json;

namespace {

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
QList<std::pair<QString, qint64>> reactionCounts(const bj::object &json)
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
        if (!count)
            throw json::JsonTypeError("a reaction count is not a number");
        out.append({json::toQString(entry.key()), *count});
    }
    return out;
}

template <typename Page, typename Item> Page pageOfItems(const bj::object &json)
{
    Page page;
    const std::vector<const bj::object *> items = json::objectList(json, "items");
    page.items.reserve(qsizetype(items.size()));
    for (const bj::object *item : items)
        page.items.append(Item::fromJson(*item));
    return page;
}

} // namespace

GroupModule GroupModule::fromJson(const bj::object &json)
{
    GroupModule module;
    module.id = json::stringOr(json, "id");
    module.enabled = json::boolOr(json, "enabled", true);
    return module;
}

bj::object GroupModule::toJson() const
{
    return bj::object{{"id", json::toJsonString(id)}, {"enabled", enabled}};
}

GroupMembership GroupMembership::fromJson(const bj::object &json)
{
    GroupMembership membership;
    membership.userId = json::stringOr(json, "user_id");
    membership.role = json::stringOr(json, "role", membership.role);
    membership.status = json::stringOr(json, "status", membership.status);
    membership.displayName = json::stringOr(json, "display_name");
    membership.avatarMediaId = json::optString(json, "avatar_media_id");
    return membership;
}

GroupEventTitle GroupEventTitle::fromJson(const bj::object &json)
{
    json::optString(json, "id");
    json::optString(json, "title");
    json::optInstant(json, "starts_at");
    return {};
}

GroupDiscussionTitle GroupDiscussionTitle::fromJson(const bj::object &json)
{
    json::optString(json, "id");
    json::optString(json, "title");
    json::optInstant(json, "created_at");
    return {};
}

GroupCard GroupCard::fromJson(const bj::object &json)
{
    GroupCard card;
    card.id = json::stringOr(json, "id");
    card.name = json::stringOr(json, "name");
    card.tagline = json::stringOr(json, "tagline");
    card.region = json::stringOr(json, "region");
    card.visibility = json::stringOr(json, "visibility", card.visibility);
    card.joinMode = json::stringOr(json, "join_mode", card.joinMode);
    json::optString(json, "avatar_media_id");
    card.coverMediaId = json::optString(json, "cover_media_id");
    card.membersCount = countOf(json, "members_count");
    card.eventsCount = countOf(json, "events_count");
    card.discussionsCount = countOf(json, "discussions_count");
    card.viewerStatus = json::optString(json, "viewer_status");
    card.about = json::optString(json, "about");
    for (const bj::object *title : json::objectList(json, "upcoming_events"))
        GroupEventTitle::fromJson(*title);
    json::textFormList(json, "news_titles");
    for (const bj::object *title : json::objectList(json, "discussion_titles"))
        GroupDiscussionTitle::fromJson(*title);
    card.frozen = json::boolOr(json, "frozen");
    for (const bj::object *module : json::objectList(json, "modules"))
        card.modules.append(GroupModule::fromJson(*module));
    // Only an object is a membership; a text or any other value means none.
    if (const bj::value *membership = json::member(json, "membership"); membership && membership->is_object())
        card.membership = GroupMembership::fromJson(membership->get_object());
    return card;
}

GroupEvent GroupEvent::fromJson(const bj::object &json)
{
    GroupEvent event;
    event.id = json::stringOr(json, "id");
    json::optString(json, "group_id");
    event.title = json::stringOr(json, "title");
    event.body = json::stringOr(json, "body");
    event.startsAt = instantOrEpoch(json, "starts_at");
    json::optInstant(json, "ends_at");
    event.siteId = json::optString(json, "site_id");
    event.placeText = json::stringOr(json, "place_text");
    event.latitude = json::optNumber(json, "latitude");
    event.longitude = json::optNumber(json, "longitude");
    event.coverMediaId = json::optString(json, "cover_media_id");
    json::optInstant(json, "cancelled_at");
    json::optInstant(json, "created_at");
    event.createdBy = json::optString(json, "created_by");
    json::optString(json, "author_name");
    event.viewerRsvp = json::optString(json, "viewer_rsvp");
    event.yesCount = countOf(json, "yes_count");
    event.maybeCount = countOf(json, "maybe_count");
    event.noCount = countOf(json, "no_count");
    return event;
}

GroupPost GroupPost::fromJson(const bj::object &json)
{
    GroupPost post;
    post.id = json::stringOr(json, "id");
    json::optString(json, "group_id");
    post.kind = json::stringOr(json, "kind", post.kind);
    post.title = json::stringOr(json, "title");
    post.body = json::stringOr(json, "body");
    post.linkUrl = json::stringOr(json, "link_url");
    post.coverMediaId = json::optString(json, "cover_media_id");
    post.authorId = json::optString(json, "author_id");
    post.authorName = json::stringOr(json, "author_name");
    post.createdAt = instantOrEpoch(json, "created_at");
    post.locked = json::boolOr(json, "locked");
    post.viewerReaction = json::optString(json, "viewer_reaction");
    post.reactions = reactionCounts(json);
    post.commentsCount = countOf(json, "comments_count");
    post.lastCommentAuthor = json::stringOr(json, "last_comment_author");
    post.lastCommentBody = json::stringOr(json, "last_comment_body");
    post.lastCommentAt = json::optInstant(json, "last_comment_at");
    return post;
}

GroupComment GroupComment::fromJson(const bj::object &json)
{
    GroupComment comment;
    comment.id = json::stringOr(json, "id");
    json::optString(json, "post_id");
    comment.body = json::stringOr(json, "body");
    json::optString(json, "media_id");
    comment.authorId = json::optString(json, "author_id");
    comment.authorName = json::stringOr(json, "author_name");
    json::optInstant(json, "created_at");
    return comment;
}

GroupListPage GroupListPage::fromJson(const bj::object &json)
{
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
    page.limit = countOf(json, "limit", 20);
    return page;
}

template struct GroupPaged<GroupEvent>;
template struct GroupPaged<GroupPost>;
template struct GroupPaged<GroupComment>;

namespace {

template <typename Page> Page pageFromAnswer(const QByteArray &body)
{
    const json::ArenaAnswer parsed(body);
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

template <typename T> GroupPaged<T> groupPagedFromAnswer(const QByteArray &body)
{
    return pageFromAnswer<GroupPaged<T>>(body);
}

template GroupPaged<GroupEvent> groupPagedFromAnswer<GroupEvent>(const QByteArray &);
template GroupPaged<GroupPost> groupPagedFromAnswer<GroupPost>(const QByteArray &);
template GroupPaged<GroupComment> groupPagedFromAnswer<GroupComment>(const QByteArray &);
