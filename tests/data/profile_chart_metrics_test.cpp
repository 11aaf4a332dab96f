/*
 * Checks how a dive profile is mapped to pixels and how a pointer position is mapped back to a
 * sample. ProfileChartMetrics::of picks the profiles to show, takes the axis ranges from them and
 * lays out the plot; the scale functions and pick then work from that result. The free functions
 * find the nearest sample for a time, assign events to samples and format clock times.
 */
#include "data/profile_chart_metrics.h"

#include <gtest/gtest.h>

namespace {

// Takes time in seconds, depth, and pressure in bar. Without a pressure the sample adds nothing to
// the pressure range.
DiveProfilePoint sample(qint64 t, double d, std::optional<double> p = std::nullopt)
{
    DiveProfilePoint point;
    point.t = t;
    point.d = d;
    point.p = p;
    return point;
}

DiveProfile profileOf(QList<DiveProfilePoint> points, QString label = {})
{
    DiveProfile profile;
    profile.points = std::move(points);
    profile.label = std::move(label);
    return profile;
}

// For this area the plain plot runs from (36, 12) to (388, 156), so it is 352 wide and 144 high.
// The pixel values expected below follow from these numbers.
const QSizeF kArea(400, 180);

} // namespace

TEST(ProfileChartMetrics, ScalesToTheShownProfiles)
{
    const DiveProfile plain = profileOf({sample(0, 0), sample(600, 18.4), sample(1200, 0)});
    ProfileChartMetrics m = ProfileChartMetrics::of(false, false, {plain}, 0, kArea);
    EXPECT_EQ(m.maxTime, 1200);
    EXPECT_EQ(m.maxDepth, 18.4);
    EXPECT_FALSE(m.hasPressure);
    // Without pressure samples the range still gets the fixed limits 0 and 200, so it is never
    // empty.
    EXPECT_EQ(m.minPressure, 0);
    EXPECT_EQ(m.maxPressure, 200);
    EXPECT_EQ(m.plot, QRectF(QPointF(36, 12), QPointF(388, 156)));
    EXPECT_EQ(m.xForTime(600), 36 + 352 / 2.0);
    EXPECT_EQ(m.yForDepth(18.4), 156);

    // A nearly flat pressure line gets 10 bar each side and a pressure axis.
    const DiveProfile pressured = profileOf({sample(0, 0, 200), sample(600, 18.4, 198), sample(1200, 0)});
    m = ProfileChartMetrics::of(false, false, {pressured}, 0, kArea);
    EXPECT_TRUE(m.hasPressure);
    // 198 - 10 = 188 and 200 + 10 = 210. The last sample has no pressure and must not pull the
    // minimum down to 0.
    EXPECT_EQ(m.minPressure, 188);
    EXPECT_EQ(m.maxPressure, 210);
    // The pressure axis takes 32 px from the right: 388 becomes 356.
    EXPECT_EQ(m.plot.right(), 356);
    EXPECT_EQ(m.yForPressure(210), 12);
    // Pressures outside the range are held to the plot's edges. High pressure is at the top,
    // whereas depth grows downwards.
    EXPECT_EQ(m.yForPressure(500), 12);
    EXPECT_EQ(m.yForPressure(0), 156);

    // Nothing to divide by: all samples at time 0 and depth 0.
    m = ProfileChartMetrics::of(false, true, {profileOf({sample(0, 0), sample(0, 0)})}, 0, kArea);
    // Both maxima become 1, so the scales can divide by them.
    EXPECT_EQ(m.maxTime, 1);
    EXPECT_EQ(m.maxDepth, 1);
    EXPECT_EQ(m.plot.top(), 16); // the detailed chart's taller top margin

    // Compare mode scales three of five profiles, without a pressure axis.
    const QList<DiveProfile> five = {pressured, plain, profileOf({sample(0, 0), sample(2400, 30)}),
        profileOf({sample(0, 0), sample(9000, 60)}), profileOf({sample(0, 0), sample(9000, 60)})};
    // The first three profiles set the scale, 2400 s and 30 m. The last two, with 9000 s and 60 m,
    // would show if they were counted. The first has pressure, yet the right edge stays at 388.
    m = ProfileChartMetrics::of(true, false, five, 0, kArea);
    EXPECT_EQ(m.shownProfiles.size(), 3);
    EXPECT_EQ(m.maxTime, 2400);
    EXPECT_EQ(m.maxDepth, 30);
    EXPECT_EQ(m.plot.right(), 388);

    // Indexes hold to the list.
    const QList<DiveProfile> two
        = {profileOf({sample(0, 5)}, QStringLiteral("first")), profileOf({sample(0, 7)}, QStringLiteral("second"))};
    // Index 9 falls back to the last profile and -3 to the first.
    EXPECT_EQ(ProfileChartMetrics::of(false, false, two, 9, kArea).shownProfiles.front().label, u"second");
    EXPECT_EQ(ProfileChartMetrics::of(false, false, two, -3, kArea).shownProfiles.front().label, u"first");

    // A tiny area keeps an 8 px plot.
    EXPECT_EQ(ProfileChartMetrics::of(false, false, {plain}, 0, QSizeF(400, 30)).plot.height(), 8);
    EXPECT_EQ(ProfileChartMetrics::of(false, false, {plain}, 0, QSizeF(10, 180)).plot.width(), 8);
}

TEST(ProfileChartMetrics, ScalesAndPicks)
{
    const DiveProfile plain = profileOf({sample(0, 0), sample(600, 18.4), sample(1200, 0)});
    const ProfileChartMetrics m = ProfileChartMetrics::of(false, false, {plain}, 0, kArea);
    // 50 of 200 is a quarter of the height measured from the bottom, so y lies three quarters
    // down: 12 + 108 = 120.
    EXPECT_EQ(m.yForPercentM(50, 200), 12 + 0.75 * 144);
    EXPECT_EQ(m.yForPercentM(50, 0.5), 12); // a scale below 1 counts as 1
    EXPECT_EQ(m.timeAtX(0), 0);
    EXPECT_EQ(m.timeAtX(1000), 1200);

    // 5 px left of the plot still picks, at time 0; 10 px outside does not.
    EXPECT_EQ(m.pick(QPointF(31, 80))->t, 0);
    EXPECT_FALSE(m.pick(QPointF(26, 80)));
    EXPECT_FALSE(m.pick(QPointF(200, 166.5)));
    // 0.49 of the width is 588 s, and the nearest sample is at 600 s.
    EXPECT_EQ(m.pick(QPointF(36 + 352 * 0.49, 80))->t, 600);

    ProfileChartMetrics flat = m;
    // With no width there is nothing to divide by, and the answer is time 0.
    flat.plot.setWidth(0);
    EXPECT_EQ(flat.timeAtX(100), 0);
}

TEST(ProfileChartMetrics, NearestSamplesAndEvents)
{
    QList<DiveProfilePoint> points;
    for (qint64 t = 0; t <= 300; t += 20)
        points.append(sample(t, t / 10.0));
    DiveProfile profile = profileOf(points);
    DiveProfileEvent early;
    early.t = 125;
    early.type = QStringLiteral("ascent");
    DiveProfileEvent halfway;
    halfway.t = 130;
    halfway.type = QStringLiteral("bookmark");
    DiveProfileEvent late;
    late.t = 131;
    // The events lie around 130, the midpoint between the samples at 120 and 140: 125 and the tie
    // at 130 go to 120, 131 goes to 140.
    profile.events = {early, halfway, late};

    EXPECT_EQ(nearestProfilePoint(profile, 130)->t, 120); // a tie goes to the earlier sample
    EXPECT_EQ(nearestProfilePoint(profile, 131)->t, 140);
    EXPECT_EQ(nearestProfilePoint(profile, -10)->t, 0);
    EXPECT_EQ(nearestProfilePoint(profile, 9999)->t, 300);
    EXPECT_FALSE(nearestProfilePoint(DiveProfile{}, 10));

    // The sample is built anew, so it has to be matched by its values and not by being the same
    // object in the list.
    const QList<DiveProfileEvent> at120 = eventsForSample(profile, sample(120, 12));
    ASSERT_EQ(at120.size(), 2);
    EXPECT_EQ(at120[0].type, u"ascent");
    EXPECT_EQ(at120[1].type, u"bookmark");
    EXPECT_EQ(eventsForSample(profile, sample(140, 14)).size(), 1);
    EXPECT_TRUE(eventsForSample(profileOf(points), sample(120, 12)).isEmpty());

    // Out of time order the answer is the same, found by a full scan; among
    // equal times the first in the list wins.
    DiveProfile shuffled = profileOf({sample(40, 4), sample(0, 0), sample(20, 2), sample(20, 9)});
    EXPECT_EQ(nearestProfilePoint(shuffled, 10)->t, 0);
    EXPECT_EQ(nearestProfilePoint(shuffled, 25)->d, 2);
    DiveProfile repeated = profileOf({sample(0, 0), sample(20, 2), sample(20, 9), sample(40, 4)});
    EXPECT_EQ(nearestProfilePoint(repeated, 25)->d, 2);
    // 30 is as far from 20 as from 40. The earlier time wins, and of the two samples at 20 the
    // first, with depth 2, although the second lies next to 40 in the list.
    EXPECT_EQ(nearestProfilePoint(repeated, 30)->d, 2);
}

TEST(ProfileChartMetrics, ClockTexts)
{
    // Hours appear from 3600 seconds on, and then the minutes get two digits: 3725 is 1 hour, 2
    // minutes and 5 seconds, so 1:02:05. Negative times read as 0:00.
    const struct
    {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "0:00"}, {65, "1:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {-5, "0:00"},
        {36000, "10:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(formatProfileClock(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}
