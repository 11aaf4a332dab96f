// How long the globe's marker answers are served and reused, and the bound on
// how many are kept.

#include "map/globe_markers_cache.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The site id of the one marker tells answers apart, so a test can see which put an answer came
// from.
GlobePageResult answerWith(const QString &siteId)
{
    GlobePageResult result;
    GlobeMarkerFields marker;
    marker.siteId = siteId;
    marker.layer = QStringLiteral("external");
    result.items << marker;
    return result;
}

QString firstSite(const std::optional<GlobePageResult> &result)
{
    // A missing answer and one without markers both read as (none), so a failed comparison prints
    // text instead of dereferencing nothing.
    return result && !result->items.isEmpty() ? result->items.first()->siteId : QStringLiteral("(none)");
}

} // namespace

TEST(GlobeMarkersCache, ServesUpTo900SecondsAndCallsFreshUpTo120)
{
    // Both limits are inclusive: the answer changes one millisecond after 120 s and after 900 s.
    const struct
    {
        std::chrono::milliseconds age;
        bool served;
        bool fresh;
    } cases[] = {
        {0ms, true, true},
        {120'000ms, true, true},
        {120'001ms, true, false},
        {900'000ms, true, false},
        {900'001ms, false, false},
    };
    for (const auto &c : cases) {
        // A new clock and cache for each case keep the ages from adding up.
        FakeClock clock;
        GlobeMarkersCache cache(clock);
        cache.put(QStringLiteral("k"), answerWith(QStringLiteral("a")));
        clock.advance(c.age);
        EXPECT_EQ(cache.isFresh(QStringLiteral("k")), c.fresh) << c.age.count();
        EXPECT_EQ(cache.get(QStringLiteral("k")).has_value(), c.served) << c.age.count();
        // An expired answer is gone for good, even for a question of freshness.
        EXPECT_EQ(cache.size(), c.served ? 1 : 0) << c.age.count();
    }
}

TEST(GlobeMarkersCache, APutReplacesTheAnswerAndItsAge)
{
    FakeClock clock;
    GlobeMarkersCache cache(clock);
    cache.put(QStringLiteral("k"), answerWith(QStringLiteral("a")));
    clock.advance(800s);
    // At the end the first answer would be 1000 s old and gone. The second is 200 s old, so it is
    // served but no longer fresh.
    cache.put(QStringLiteral("k"), answerWith(QStringLiteral("b")));
    clock.advance(200s);
    EXPECT_EQ(firstSite(cache.get(QStringLiteral("k"))), u"b");
    EXPECT_FALSE(cache.isFresh(QStringLiteral("k")));
    cache.clear();
    EXPECT_FALSE(cache.get(QStringLiteral("k")));
}

TEST(GlobeMarkersCache, TheKeyPastTheBoundEvictsTheLeastRecentlyUsed)
{
    FakeClock clock;
    GlobeMarkersCache cache(clock);
    // The clock stands still while the cache fills, so all answers are equally old and the order
    // of use alone decides which one goes.
    for (int i = 0; i < GlobeMarkersCache::capacity; ++i)
        cache.put(QString::number(i), answerWith(QString::number(i)));
    // Reading key 0 makes key 1 the least recently used.
    ASSERT_TRUE(cache.get(QStringLiteral("0")));
    cache.put(QStringLiteral("new"), answerWith(QStringLiteral("new")));

    EXPECT_EQ(cache.size(), 200);
    EXPECT_FALSE(cache.get(QStringLiteral("1")));
    EXPECT_EQ(firstSite(cache.get(QStringLiteral("0"))), u"0");
    EXPECT_EQ(firstSite(cache.get(QStringLiteral("2"))), u"2");
    EXPECT_EQ(firstSite(cache.get(QStringLiteral("new"))), u"new");
    // Replacing a stored key takes no room.
    cache.put(QStringLiteral("2"), answerWith(QStringLiteral("2b")));
    // After the reads above, key 3 is the least recently used. It would be the one evicted if the
    // replacement counted as a new key.
    EXPECT_EQ(cache.size(), 200);
    EXPECT_EQ(firstSite(cache.get(QStringLiteral("3"))), u"3");
}
