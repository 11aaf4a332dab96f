// The globe's back stack of views: what counts as the same view, the ten
// views it keeps, and how moves, settled views and a step back fill it.

#include "features/globe/state/globe_view_history.h"

#include <gtest/gtest.h>

namespace {

// Only the latitude has to be given, so the tests can use it as the name of a view.
GlobeViewpoint at(double latitude, double longitude = 0, double zoom = 1, std::optional<int> flat = std::nullopt)
{
    return {latitude, longitude, zoom, flat};
}

// Keeps the order of the stack, oldest view first, so a comparison checks order as well as
// content.
QList<double> latitudes(const GlobeViewHistory &history)
{
    QList<double> out;
    for (const GlobeViewpoint &view : history.views())
        out << view.latitude;
    return out;
}

} // namespace

TEST(SameViewpoint, ToleratesSmallMovesOnly)
{
    const GlobeViewpoint base{10, 20, 1.0, std::nullopt};
    const struct
    {
        const char *name;
        GlobeViewpoint other;
        bool same;
    } cases[] = {
        {"itself", base, true},
        {"0.04 zoom, 0.08 lat and lon", {10.08, 20.08, 1.04, std::nullopt}, true},
        {"0.05 zoom", {10, 20, 1.05, std::nullopt}, false},
        {"0.09 latitude", {10.09, 20, 1, std::nullopt}, false},
        {"0.09 longitude", {10, 19.91, 1, std::nullopt}, false},
        {"flat map zoom 8 against none", {10, 20, 1, 8}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sameViewpoint(base, c.other), c.same) << c.name;
        // Checked both ways round, since the answer must not depend on which view comes first.
        EXPECT_EQ(sameViewpoint(c.other, base), c.same) << c.name;
    }
    EXPECT_TRUE(sameViewpoint(at(0, 0, 2.6, 8), at(0, 0, 2.6, 8)));
}

TEST(GlobeViewHistory, KeepsTheTenNewestDistinctViews)
{
    GlobeViewHistory history;
    // Eleven views for ten places: the oldest, at latitude 1, drops out.
    for (int i = 1; i <= 11; ++i)
        history.leave(at(i));
    EXPECT_EQ(latitudes(history), (QList<double>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // Only 0.01 degrees from the newest view at 11, so it counts as the same one.
    history.leave(at(11.01));
    EXPECT_EQ(history.views().size(), 10) << "a view like the newest is not kept twice";
}

TEST(GlobeViewHistory, AStepBackIsNotRecordedUntilItSettles)
{
    GlobeViewHistory history;
    history.leave(at(1));
    history.settled(at(2));
    history.leave(at(2));
    ASSERT_EQ(latitudes(history), (QList<double>{1, 2}));

    // Takes the newest view off the stack and starts the restoring state, which lasts until the
    // next settled().
    const auto back = history.pop();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->latitude, 2);
    EXPECT_TRUE(history.restoring());
    history.leave(at(7));
    EXPECT_EQ(latitudes(history), (QList<double>{1})) << "a leave while restoring adds nothing";

    // Ends the restoring without adding anything: the view at 2 becomes the settled one but is not
    // yet on the stack.
    history.settled(at(2));
    EXPECT_FALSE(history.restoring());
    EXPECT_EQ(latitudes(history), (QList<double>{1}));
    // Free panning: the settled view goes on once the next one settles.
    history.settled(at(3));
    // Settling at 3 put 2 on the stack, and settling at 4 now adds 3. The view at 4 stays off
    // until it is left in turn.
    history.settled(at(4));
    EXPECT_EQ(latitudes(history), (QList<double>{1, 2, 3}));

    GlobeViewHistory empty;
    EXPECT_FALSE(empty.pop());
    // A step back with nothing to go to must not start the restoring state, or the next leave
    // would be ignored.
    EXPECT_FALSE(empty.restoring());
}
