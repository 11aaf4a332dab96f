#pragma once

// Dive groups as the group calls read them: a group card with the viewer's
// own membership and the module switches of its page, a member, an event, a
// news item or discussion and its comments, and the pages that carry them.
//
// Reading is strict about kinds: a missing or null member gives the field's
// default, but a member of another JSON kind fails the whole record with
// json::JsonTypeError, even where the record does not keep the member (the
// titles of a card's upcoming events, say). Only list elements that are not
// objects are skipped.

#include <boost/json/fwd.hpp>
#include <boost/json/object.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace json {
class RecordTexts;
}

// One switch of the group page: "members", "events", "news", "discussions"
// or "about".
struct GroupModule
{
    QString id;
    bool enabled = true;

    static GroupModule fromJson(const boost::json::object &json);
    boost::json::object toJson() const;

    bool operator==(const GroupModule &) const = default;
};

// A user's membership of a group: the viewer's own inside a card, or one
// member of the member list.
struct GroupMembership
{
    QString userId;
    QString role = QStringLiteral("member"); // "member" or "admin"
    QString status = QStringLiteral("left"); // "active", "invited", "requested", ...
    QString displayName;
    std::optional<QString> avatarMediaId;

    static GroupMembership fromJson(const boost::json::object &json);
    // The same, its texts in the block of texts (one per page) when given.
    static GroupMembership read(const boost::json::object &json, json::RecordTexts *texts);

    bool isActive() const { return status == QLatin1String("active"); }
    bool isAdmin() const { return role == QLatin1String("admin"); }

    bool operator==(const GroupMembership &) const = default;
};

// One group as the viewer sees it.
struct GroupCard
{
    QString id;
    QString name;
    QString tagline;
    QString region;
    QString visibility = QStringLiteral("private"); // or "public"
    QString joinMode = QStringLiteral("invite"); // "open", "request" or "invite"
    std::optional<QString> coverMediaId;
    qint64 membersCount = 0;
    qint64 eventsCount = 0;
    qint64 discussionsCount = 0;
    // "active", "invited" or "requested" sort the card into the groups tab.
    std::optional<QString> viewerStatus;
    std::optional<QString> about;
    bool frozen = false; // no changes are offered in a frozen group
    QList<GroupModule> modules; // in the order sent
    std::optional<GroupMembership> membership;

    static GroupCard fromJson(const boost::json::object &json);
    // The same, its texts in the block of texts (one per page) when given.
    static GroupCard read(const boost::json::object &json, json::RecordTexts *texts);

    bool isActive() const { return membership && membership->status == QLatin1String("active"); }
    bool isAdmin() const { return membership && membership->role == QLatin1String("admin"); }
    bool isPublic() const { return visibility == QLatin1String("public"); }

    bool operator==(const GroupCard &) const = default;
};

// The elements of a card's "upcoming_events" and "discussion_titles": nothing
// is kept, but their members must still be of the right kinds.
struct GroupEventTitle
{
    static GroupEventTitle fromJson(const boost::json::object &json);
};

struct GroupDiscussionTitle
{
    static GroupDiscussionTitle fromJson(const boost::json::object &json);
};

// One event of a group: a dive day or a meeting.
struct GroupEvent
{
    QString id;
    QString title;
    QString body;
    QDateTime startsAt; // the epoch (UTC) when missing or unreadable
    std::optional<QString> siteId;
    QString placeText;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> coverMediaId;
    std::optional<QString> createdBy; // the creator's user id
    std::optional<QString> viewerRsvp; // "yes", "maybe" or "no"
    qint64 yesCount = 0;
    qint64 maybeCount = 0;
    qint64 noCount = 0;

    static GroupEvent fromJson(const boost::json::object &json);
    // The same, its texts in the block of texts (one per page) when given.
    static GroupEvent read(const boost::json::object &json, json::RecordTexts *texts);

    bool operator==(const GroupEvent &) const = default;
};

// One news item or discussion of a group.
struct GroupPost
{
    QString id;
    QString kind = QStringLiteral("discussion"); // or "news"
    QString title;
    QString body;
    QString linkUrl;
    std::optional<QString> coverMediaId;
    std::optional<QString> authorId;
    QString authorName;
    QDateTime createdAt; // the epoch (UTC) when missing or unreadable
    bool locked = false; // takes no new comments or reactions
    std::optional<QString> viewerReaction; // "heart", "thumb" or "wow"
    // Count per reaction kind, in the order the answer gave them.
    QList<std::pair<QString, qint64>> reactions;
    qint64 commentsCount = 0;
    QString lastCommentAuthor;
    QString lastCommentBody;
    std::optional<QDateTime> lastCommentAt;

    static GroupPost fromJson(const boost::json::object &json);
    // The same, its texts in the block of texts (one per page) when given.
    static GroupPost read(const boost::json::object &json, json::RecordTexts *texts);

    bool operator==(const GroupPost &) const = default;
};

// One comment on a discussion.
struct GroupComment
{
    QString id;
    QString body;
    std::optional<QString> authorId;
    QString authorName;

    static GroupComment fromJson(const boost::json::object &json);
    // The same, its texts in the block of texts (one per page) when given.
    static GroupComment read(const boost::json::object &json, json::RecordTexts *texts);

    bool operator==(const GroupComment &) const = default;
};

// A list of group cards (the viewer's groups, a discovery).
struct GroupListPage
{
    QList<GroupCard> items;

    static GroupListPage fromJson(const boost::json::object &json);
    // No groups: what a list answer that is no object gives.
    static GroupListPage empty() { return {}; }
};

// The members of a group.
struct GroupMemberListPage
{
    QList<GroupMembership> items;

    static GroupMemberListPage fromJson(const boost::json::object &json);
    static GroupMemberListPage empty() { return {}; }
};

// A page of events, posts or comments.
template <typename T> struct GroupPaged
{
    QList<T> items;
    qint64 total = 0;
    qint64 offset = 0;
    qint64 limit = 20;

    // "items" (objects through T::fromJson), "total", "offset" and "limit".
    static GroupPaged fromJson(const boost::json::object &json);
    static GroupPaged empty() { return {}; }

    bool operator==(const GroupPaged &) const = default;
};

extern template struct GroupPaged<GroupEvent>;
extern template struct GroupPaged<GroupPost>;
extern template struct GroupPaged<GroupComment>;

// The list answers as the calls read them: the body parsed into an arena of
// its own (a long member list allocates no node on its own), the page read
// from it, and the empty page when the body is JSON but no object. A body
// that is not JSON, or a member of the wrong kind, fails with JsonTypeError.
GroupListPage groupListPageFromAnswer(const QByteArray &body);
GroupMemberListPage groupMemberPageFromAnswer(const QByteArray &body);
template <typename T> GroupPaged<T> groupPagedFromAnswer(const QByteArray &body);
