#pragma once

// The globe's marker answers of the last views, by cache key
// (globeMarkersCacheKey): served for up to 900 s, reused without a request
// for 120 s. At most 200 answers are kept; the least recently used goes first,
// so a long session of panning does not hold every view it ever saw.

#include "api/globe_layers.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <list>
#include <optional>

class SignInClock;

class GlobeMarkersCache
{
public:
    static constexpr std::chrono::milliseconds expiry{900'000};
    static constexpr std::chrono::milliseconds freshness{120'000};
    static constexpr int capacity = 200;

    explicit GlobeMarkersCache(SignInClock &clock);

    // The answer stored under key when it is at most 900 s old; an older one
    // is dropped.
    std::optional<GlobePageResult> get(const QString &key);
    // Stores result as of now, replacing an answer of the same key.
    void put(const QString &key, GlobePageResult result);
    // Whether an answer at most 120 s old is stored; drops nothing.
    bool isFresh(const QString &key) const;
    void clear();
    int size() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        GlobePageResult result;
        std::chrono::milliseconds stored;
        std::list<QString>::iterator use; // place in m_uses
    };

    SignInClock &m_clock;
    QHash<QString, Entry> m_entries;
    std::list<QString> m_uses; // most recently used first
};
