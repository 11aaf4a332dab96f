/*
 * Turns records from two sources into the common TimelineEvent: the diver's own lists through
 * loadLocalTimelineEvents, the server's cards through loadFeedTimelineEvents. The two report
 * trouble differently: a failed local list reaches the caller as an exception, a failed feed as a
 * flag. capTimelineEvents takes such a flag along with the events, sorts them, adds the error card
 * and cuts the list to length. Local ids carry a prefix for their kind, which keeps a dive, a site
 * and a buddy with the same record id apart.
 */
#include "features/globe/state/timeline_loader.h"

#include "api/dive_records.h"
#include "api/http_api.h"
#include "api/logbook_records.h"
#include "api/timeline_feed_calls.h"
#include "api/user_site.h"
#include "l10n/ui_copy.h"

#include <QHash>
#include <QTimeZone>

#include <algorithm>

namespace {

// Gives undated entries an instant at the very start of the epoch, so that they sort behind
// entries with a later date.
QDateTime epochPlus(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

std::optional<LatLng> positionOf(std::optional<double> latitude, std::optional<double> longitude)
{
    // One coordinate alone is no position; the event then has no place at all.
    if (latitude && longitude)
        return LatLng{*latitude, *longitude};
    return std::nullopt;
}

// text with its first occurrence of prefix taken out.
QString withoutFirst(QString text, const QString &prefix)
{
    // A text without the prefix comes back whole.
    if (const qsizetype at = text.indexOf(prefix); at >= 0)
        text.remove(at, prefix.size());
    return text;
}

TimelineEvent diveEvent(const DiveListItem &dive, const QHash<QString, GlobeMarker> &markers)
{
    TimelineEvent event;
    event.id = QStringLiteral("own-") + dive.id;
    event.kind = QStringLiteral("dive");
    const QString number = dive.number ? QString::number(*dive.number) : QString();
    // Without a number the placeholder is filled with nothing, and trimmed removes any blank this
    // leaves at the ends.
    event.title = dive.siteName ? *dive.siteName : UiCopy::t("diveNumberLabel", {{"number", number}}).trimmed();
    QStringList body;
    if (dive.number)
        body << QStringLiteral("#") + number;
    body << UiCopy::t("timelineOwnDive");
    event.body = body.join(QStringLiteral(" · "));
    // The creation time wins over the start of the dive: a dive made last year but entered today
    // sorts as today's.
    event.at = dive.createdAt.value_or(dive.startedAt);
    event.siteId = dive.siteId;
    event.diveId = dive.id;
    // constEnd covers both a dive without a site and a site that has no marker; either way the
    // position falls back to the dive's own coordinates.
    const auto marker = dive.siteId ? markers.constFind(*dive.siteId) : markers.constEnd();
    event.position = marker != markers.constEnd() ? std::optional((*marker)->position)
                                                  : positionOf(dive.siteLatitude, dive.siteLongitude);
    event.imageUrl = dive.photoUrl;
    event.heartCount = dive.heartCount;
    event.hearted = dive.hearted;
    event.hasProfile = dive.hasProfile;
    event.professional = dive.logLevel == u"professional";
    // Hearts on the diver's own dive are counted, but none can be given.
    event.canHeart = false;
    return event;
}

TimelineEvent siteEvent(const UserSite &site, const QHash<QString, GlobeMarker> &markers)
{
    TimelineEvent event;
    event.id = QStringLiteral("site-") + site.id;
    event.kind = QStringLiteral("site");
    event.title = site.name;
    event.body = UiCopy::t("timelineNewSite");
    if (site.diveCount > 0)
        event.body
            += QStringLiteral(" · ") + UiCopy::t("timelineSiteDives", {{"count", QString::number(site.diveCount)}});
    // With neither date the site gets 1 ms after the epoch, which puts it behind later dates yet
    // ahead of the buddies at 0.
    event.at = site.createdAt.value_or(site.lastDivedAt.value_or(epochPlus(1)));
    event.siteId = site.id;
    const auto marker = markers.constFind(site.id);
    const bool shown = marker != markers.constEnd();
    event.position = shown ? std::optional((*marker)->position) : positionOf(site.latitude, site.longitude);
    // The site's own photo goes before the marker's, and a blank url counts as none.
    if (site.photoUrl && !site.photoUrl->trimmed().isEmpty())
        event.imageUrl = site.photoUrl;
    else if (shown)
        event.imageUrl = (*marker)->photoUrl;
    return event;
}

TimelineEvent buddyEvent(const BuddyFiche &buddy)
{
    TimelineEvent event;
    event.id = QStringLiteral("buddy-") + buddy.id;
    event.kind = QStringLiteral("buddy");
    event.title = buddy.name;
    event.body = UiCopy::t("timelineBuddy");
    if (buddy.city && !buddy.city->isEmpty())
        event.body += QStringLiteral(" · ") + *buddy.city;
    // Buddies share this one instant, so capTimelineEvents orders them among themselves by id.
    event.at = epochPlus(0);
    event.personName = buddy.name;
    event.avatarBytes = buddy.avatarBytes;
    return event;
}

TimelineEvent feedEvent(const TimelineFeedCard &card)
{
    TimelineEvent event;
    event.id = card.id;
    event.kind = card.kind;
    event.title = card.title;
    event.at = card.at;
    event.siteId = card.siteId;
    event.diveId = card.diveId;
    event.position = card.position;
    event.url = card.url;
    event.chatLinkId = card.chatLinkId;
    event.disclosureId = card.disclosureId;
    event.avatarBytes = card.avatarBytes;
    event.imageUrl = card.imageUrl;
    event.heartCount = card.heartCount;
    event.hearted = card.hearted;
    event.hasProfile = card.hasProfile;
    static const QStringList ownBody = {
        QStringLiteral("buddy_dive"), QStringLiteral("seal"), QStringLiteral("sighting"), QStringLiteral("site_board")};
    // The listed kinds show their own body; the others, and a listed one with an empty body, show
    // the source.
    event.body = ownBody.contains(card.kind) && !card.body.isEmpty() ? card.body : card.source;
    // For messages and shares the name is what remains of the title once its Dutch lead-in is cut,
    // which must match in capitals and spaces: "Nieuw bericht van Blue Reef" gives "Blue Reef".
    if (card.kind == u"message")
        event.personName = withoutFirst(card.title, QStringLiteral("Nieuw bericht van "));
    else if (card.kind == u"share")
        event.personName = withoutFirst(card.title, QStringLiteral("Brevetten gedeeld door "));
    else if (card.kind == u"buddy_dive" || card.kind == u"seal" || card.kind == u"sighting")
        event.personName = card.source;
    // Narrower than timelineEventIsDive: a seal counts as a dive there but cannot be given a
    // heart.
    event.canHeart = card.kind == u"buddy_dive";
    event.professional = card.logLevel == u"professional";
    return event;
}

} // namespace

bool timelineEventIsDive(const TimelineEvent &event)
{
    return event.kind == u"dive" || event.kind == u"buddy_dive" || event.kind == u"buddy-dive" || event.kind == u"seal";
}

// The api is held by reference and must live until the task ends. The token and markers are taken
// by value, so they last across the waits.
QCoro::Task<QList<TimelineEvent>> loadLocalTimelineEvents(
    HttpKestrovaneApi &api, QString accessToken, QList<GlobeMarker> markers)
{
    QHash<QString, GlobeMarker> bySite;
    // insert replaces, so of several markers with the same siteId the last one gives the position
    // and photo.
    for (const GlobeMarker &marker : markers)
        bySite.insert(marker->siteId, marker);

    // All three are asked before the first is awaited.
    QCoro::Task<DiveListResult> dives = api.listDives(accessToken, 20);
    QCoro::Task<QList<BuddyFiche>> buddies = api.listBuddyFiches(accessToken);
    QCoro::Task<QList<UserSite>> sites = api.listMySites(accessToken);
    // A QCoro task starts when it is called, so the requests overlap and each wait only collects a
    // result. When one throws, no events are returned, not even from lists that had already
    // arrived.
    const DiveListResult diveList = co_await std::move(dives);
    const QList<BuddyFiche> buddyList = co_await std::move(buddies);
    const QList<UserSite> siteList = co_await std::move(sites);

    QList<TimelineEvent> events;
    for (const DiveListItem &dive : diveList.items)
        events << diveEvent(dive, bySite);
    for (const UserSite &site : siteList)
        events << siteEvent(site, bySite);
    for (const BuddyFiche &buddy : buddyList)
        events << buddyEvent(buddy);
    co_return events;
}

QCoro::Task<FeedTimelineEvents> loadFeedTimelineEvents(HttpKestrovaneApi &api, QString accessToken)
{
    FeedTimelineEvents answer;
    // The conversion is inside the try as well, and failure returns a fresh answer, so cards
    // converted before an exception are not passed on.
    try {
        const QList<TimelineFeedCard> cards = co_await listTimelineFeed(api, accessToken);
        for (const TimelineFeedCard &card : cards)
            answer.items << feedEvent(card);
    } catch (...) {
        // The timeline shows its error card instead.
        co_return FeedTimelineEvents{.failed = true, .items = {}};
    }
    co_return answer;
}

QList<TimelineEvent> capTimelineEvents(QList<TimelineEvent> events, bool feedFailed)
{
    // The id settles equal instants, so the order of events with different ids does not depend on
    // the order they were passed in.
    std::stable_sort(events.begin(), events.end(), [](const TimelineEvent &a, const TimelineEvent &b) {
        if (a.at != b.at)
            return a.at > b.at;
        // Ascending by character codes.
        return QString::compare(a.id, b.id, Qt::CaseSensitive) < 0;
    });
    // Added after the sort, since its epoch date would put it near the end, and before the cut, so
    // that it takes one of the places: with 16 events the last one drops out.
    if (feedFailed) {
        TimelineEvent error;
        error.id = QStringLiteral("feed-error");
        error.kind = QStringLiteral("feed_error");
        error.title = UiCopy::t("timelineFeedError");
        error.at = epochPlus(0);
        error.body = UiCopy::t("timelineFeedErrorHint");
        events.prepend(error);
    }
    // Only for longer lists, as resize would fill a shorter one up with empty events.
    if (events.size() > timelineCap)
        events.resize(timelineCap);
    return events;
}
