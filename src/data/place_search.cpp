/*
 * Turns typed names into delayed geocoding requests and passes on the answer of the newest one.
 * schedule and cancel both raise m_seq, and run compares its own number with it after the await.
 */
#include "data/place_search.h"

#include "api/http_api.h"
#include "api/place_records.h"

PlaceSearch::PlaceSearch(HttpKestrovaneApi &api, SignInClock &clock, std::function<Query(const QString &name)> query,
    std::function<void(QList<GeoHit>)> answered, std::function<void()> failed)
    : m_api(api)
    , m_clock(clock)
    , m_query(std::move(query))
    , m_answered(std::move(answered))
    , m_failed(std::move(failed))
{ }

PlaceSearch::~PlaceSearch()
{
    *m_alive = false;
}

void PlaceSearch::schedule(QString token, QString name)
{
    const int seq = ++m_seq;
    m_timer = m_clock.start(delay, [this, seq, token = std::move(token), name = std::move(name)] {
        [[maybe_unused]] auto search = run(seq, token, m_query(name)); // runs on by itself
    });
}

void PlaceSearch::cancel()
{
    ++m_seq;
    m_timer.reset();
}

QCoro::Task<void> PlaceSearch::run(int seq, QString token, Query query)
{
    // This copy lives in the coroutine, so the flag stays readable after the object is destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    QList<GeoHit> hits;
    bool failed = false;
    try {
        hits = co_await m_api.geocodePlaces(token, query.text, query.countryCode);
    } catch (...) {
        failed = true;
    }
    // The flag is tested first because m_seq belongs to an object that may be gone.
    if (!*alive || seq != m_seq)
        co_return;
    if (failed && m_failed)
        m_failed();
    else
        m_answered(std::move(hits));
}
