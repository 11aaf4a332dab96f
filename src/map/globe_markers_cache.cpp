/*
 * Holds the answers in a hash and their keys in a list ordered by use. Each entry keeps its
 * iterator into the list, so a key is moved or dropped without a search, and both containers must
 * change together.
 */
#include "map/globe_markers_cache.h"

#include "auth/sign_in_clock.h"

GlobeMarkersCache::GlobeMarkersCache(SignInClock &clock)
    : m_clock(clock)
{ }

std::optional<GlobePageResult> GlobeMarkersCache::get(const QString &key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    if (m_clock.now() - it->stored > expiry) {
        m_uses.erase(it->use);
        m_entries.erase(it);
        return std::nullopt;
    }
    // splice moves the node itself, so the iterator stored in the entry stays valid.
    m_uses.splice(m_uses.begin(), m_uses, it->use);
    return it->result;
}

void GlobeMarkersCache::put(const QString &key, GlobePageResult result)
{
    const auto now = m_clock.now();
    if (const auto it = m_entries.find(key); it != m_entries.end()) {
        it->result = std::move(result);
        it->stored = now;
        m_uses.splice(m_uses.begin(), m_uses, it->use);
        return;
    }
    if (m_entries.size() >= capacity) {
        // The hash entry goes first, because its key is read from the list's last node.
        m_entries.remove(m_uses.back());
        m_uses.pop_back();
    }
    m_uses.push_front(key);
    m_entries.insert(key, Entry{std::move(result), now, m_uses.begin()});
}

bool GlobeMarkersCache::isFresh(const QString &key) const
{
    const auto it = m_entries.constFind(key);
    return it != m_entries.cend() && m_clock.now() - it->stored <= freshness;
}

void GlobeMarkersCache::clear()
{
    m_entries.clear();
    m_uses.clear();
}
