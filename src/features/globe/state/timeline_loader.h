#pragma once

// Where the activity timeline's events come from: the diver's own recent
// dives, sites and buddies (built here from three list calls) and the
// server's feed; and the rule that orders and caps them.

#include "api/globe_marker.h"
#include "features/globe/state/timeline_event.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

class HttpKestrovaneApi;

// The timeline shows at most this many events.
inline constexpr qsizetype timelineCap = 16;

// The feed's events, or failed with none.
struct FeedTimelineEvents
{
    bool failed = false;
    QList<TimelineEvent> items;
};

// Whether the event is about a dive, and so shows a heart.
bool timelineEventIsDive(const TimelineEvent &event);

// The diver's own dives (the first page of 20), sites and buddies as events,
// unordered: dives, then sites, then buddies. The three lists are asked
// together and awaited in that order; markers give positions and photos of
// the sites they show. Fails when one of the requests fails.
QCoro::Task<QList<TimelineEvent>> loadLocalTimelineEvents(
    HttpKestrovaneApi &api, QString accessToken, QList<GlobeMarker> markers);

// The feed's cards as events; any failure gives failed and no events. Never fails.
QCoro::Task<FeedTimelineEvents> loadFeedTimelineEvents(HttpKestrovaneApi &api, QString accessToken);

// Newest first (equal instants by id), the error card first when the feed
// failed, at most timelineCap events.
QList<TimelineEvent> capTimelineEvents(QList<TimelineEvent> events, bool feedFailed = false);
