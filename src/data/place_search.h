#pragma once

// The place search behind a new site's name, shared by the dive editor and
// the site editor. Every change restarts a short wait on the editor's clock;
// when the wait ends the server is asked, and only the newest search's
// answer is handed on, so a slow older answer never replaces a newer one.

#include "auth/sign_in_clock.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HttpKestrovaneApi;
struct GeoHit;

class PlaceSearch
{
public:
    static constexpr std::chrono::milliseconds delay{280};

    struct Query
    {
        QString text;
        std::optional<QString> countryCode;
    };

    // query turns the name given to schedule into the search when the wait
    // ends, so it adds the region and country as they are then; answered
    // gets the hits. A search that failed calls failed when given, else
    // answered with no hits.
    PlaceSearch(HttpKestrovaneApi &api, SignInClock &clock, std::function<Query(const QString &name)> query,
        std::function<void(QList<GeoHit>)> answered, std::function<void()> failed = {});
    ~PlaceSearch();
    PlaceSearch(const PlaceSearch &) = delete;
    PlaceSearch &operator=(const PlaceSearch &) = delete;

    // Starts (or restarts) the wait for a search of name with this token.
    void schedule(QString token, QString name);
    // Drops the waiting search and any answer still to come.
    void cancel();

private:
    QCoro::Task<void> run(int seq, QString token, Query query);

    HttpKestrovaneApi &m_api;
    SignInClock &m_clock;
    std::function<Query(const QString &name)> m_query;
    std::function<void(QList<GeoHit>)> m_answered;
    std::function<void()> m_failed;
    int m_seq = 0;
    std::unique_ptr<SignInClock::Timer> m_timer;
    // Gone with the search, so an answer arriving later finds nobody.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
