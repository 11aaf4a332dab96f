#pragma once

// The server's half of the globe's activity timeline: the feed of cards
// (GET /me/timeline/feed) with each card's avatar fetched, and the
// suggestion of a news source (POST /me/timeline/suggestions).
//
// Kept beside the client rather than in http_api.h, which most of the
// program includes.

#include "api/timeline_feed_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class HttpKestrovaneApi;

// The feed's cards in the server's order, each with its avatar's thumbnail
// bytes when it names one (through the media byte cache). Every avatar fetch
// is started before any is awaited; a failed fetch leaves the card without.
// A status other than 200 or a body that is no JSON list fails with
// errTimeline and the status; transport failures pass as they are.
QCoro::Task<QList<TimelineFeedCard>> listTimelineFeed(HttpKestrovaneApi &api, QString accessToken);

// Proposes url as a news source; "name" and "country_code" are sent only when
// they are non-empty texts. Anything but 201 fails with errSuggestUrl.
QCoro::Task<FeedSuggestion> suggestTimelineFeed(HttpKestrovaneApi &api, QString accessToken,
    std::optional<QString> countryCode, std::optional<QString> name, QString url);
