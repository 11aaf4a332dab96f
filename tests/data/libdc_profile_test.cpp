/*
 * Exercises the kestrovane.libdc/1 JSON dump in both directions: reading a dive out of it as a
 * profile, and enriching it with figures worked out from its samples. Small builders wrap dives in
 * a valid dump, so each test varies only what it is about. Reading skips samples without a usable
 * time or depth, refuses a dive with mistyped optional values, and thins long profiles. Enrichment
 * uses the same kind of samples to fill in depth, duration, stop and cylinder values, leaves
 * unknown keys alone, and must give the same result when run twice.
 */
#include "data/libdc_profile.h"
#include "data/live_computer.h"

#include "api/json.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace bj = boost::json;

namespace {

QByteArray dumpOf(const bj::array &dives)
{
    return json::serialize(bj::object{{"format", "kestrovane.libdc/1"}, {"model", "Perdix"}, {"dives", dives}});
}

QByteArray oneDive(const bj::object &dive)
{
    return dumpOf(bj::array{dive});
}

// Times rise strictly by 10 s, so sample i sits at i × 10 and any lost, doubled or reordered point
// can be seen from its time. Depths repeat from 0 to 39 m.
bj::array linearSamples(int count)
{
    bj::array samples;
    for (int i = 0; i < count; ++i)
        samples.emplace_back(bj::object{{"time_s", i * 10}, {"depth_m", double(i % 40)}});
    return samples;
}

bj::object parsedObject(const QByteArray &bytes)
{
    return json::parseObject(bytes);
}

// Sets only time and depth. Pressure and temperature stay empty until a test fills them in.
QList<DiveProfilePoint> points(std::initializer_list<std::pair<qint64, double>> samples)
{
    QList<DiveProfilePoint> list;
    for (const auto &[t, d] : samples) {
        DiveProfilePoint point;
        point.t = t;
        point.d = d;
        list.append(point);
    }
    return list;
}

} // namespace

TEST(LibdcDump, RecognisesOnlyTheExactFormat)
{
    // The format must be the exact text, case and version included, at the top level of a
    // complete, valid UTF-8 object. Key order does not matter, and a missing list of dives is
    // still accepted at this stage.
    const struct
    {
        const char *bytes;
        bool dump;
    } cases[] = {
        {"", false},
        {"[]", false},
        {"[{\"format\":\"kestrovane.libdc/1\"}]", false},
        {"{\"format\":\"kestrovane.libdc/2\",\"dives\":[]}", false},
        {"{\"format\":\"Kestrovane.libdc/1\",\"dives\":[]}", false},
        {"{\"format\":1}", false},
        {"{\"format\":\"kestrovane.libdc/1\"", false},
        {"{\"format\":\"kestrovane.libdc/1\",\"name\":\"\xff\"}", false},
        {"{\"format\":\"kestrovane.libdc/1\"}", true},
        {"{\"dives\":[],\"format\":\"kestrovane.libdc/1\"}", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(looksLikeLibdcJson(QByteArray(c.bytes)), c.dump) << c.bytes;
}

TEST(LibdcDump, ReadsOneDiveAndSkipsWhatIsUnusable)
{
    // Only the samples at 0, 10.9 and 30 s are usable. Text depths, times too large for an
    // integer, a missing time and an entry that is no object each cost just that one sample.
    // Fractions of a second are cut off, not rounded: 10.9 becomes 10, and the event at 25.7 lands
    // on 25.
    const bj::object dive{
        {"samples",
            bj::array{
                bj::object{{"time_s", 0}, {"depth_m", 0}},
                bj::object{{"time_s", 10.9}, {"depth_m", 3.5}, {"temp_c", 21.5}, {"pressure_bar", nullptr}},
                bj::object{{"time_s", 20}, {"depth_m", "12.5"}},
                bj::object{{"time_s", 1e300}, {"depth_m", 12.0}},
                bj::object{{"time_s", -1e300}, {"depth_m", 12.0}},
                bj::object{{"depth_m", 12.0}},
                bj::value("not a sample"),
                bj::object{{"time_s", 30}, {"depth_m", 9}, {"pressure_bar", 180}},
            }},
        {"events",
            bj::array{bj::object{{"time_s", 12}}, bj::object{{"time_s", nullptr}, {"type", "alarm"}},
                bj::object{{"time_s", 1e300}, {"type", "alarm"}},
                bj::object{{"time_s", 25.7}, {"type", "warning"}, {"name", "Ascent"}}}},
    };
    // The empty dive in front shows that the index counts all dives, not just the readable ones.
    const QByteArray dump = dumpOf(bj::array{bj::object{}, dive});

    const std::optional<DiveProfile> profile = profileFromLibdcDump(dump, 1);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->diveId, QStringLiteral("pending"));
    EXPECT_EQ(profile->computerId, std::nullopt);
    EXPECT_EQ(profile->label, QStringLiteral("Perdix"));
    // Counts the three usable samples, not the eight listed.
    EXPECT_EQ(profile->sampleCount, 3);
    ASSERT_EQ(profile->points.size(), 3);
    EXPECT_EQ(profile->points[1].t, 10);
    EXPECT_EQ(profile->points[1].d, 3.5);
    EXPECT_EQ(profile->points[1].c, 21.5);
    EXPECT_EQ(profile->points[1].p, std::nullopt);
    EXPECT_EQ(profile->points[2].t, 30);
    EXPECT_EQ(profile->points[2].p, 180.0);
    ASSERT_EQ(profile->events.size(), 2);
    // An event without a type becomes "info", while one without a usable time is dropped.
    EXPECT_EQ(profile->events[0].type, QStringLiteral("info"));
    EXPECT_EQ(profile->events[0].name, std::nullopt);
    EXPECT_EQ(profile->events[1].t, 25);
    EXPECT_EQ(profile->events[1].type, QStringLiteral("warning"));
    EXPECT_EQ(profile->events[1].name, QStringLiteral("Ascent"));

    // A label passed by the caller wins over the model in the dump.
    EXPECT_EQ(profileFromLibdcDump(dump, 1, QStringLiteral("Teric"))->label, QStringLiteral("Teric"));
}

TEST(LibdcDump, GivesNoProfileForWhatItCannotRead)
{
    const bj::object usable{{"samples", bj::array{bj::object{{"time_s", 0}, {"depth_m", 1}}}}};
    const QByteArray two = dumpOf(bj::array{usable, usable});
    // A depth given as text makes the only sample unusable, and events alone do not make a
    // profile.
    const bj::object onlyEvents{{"samples", bj::array{bj::object{{"time_s", 0}, {"depth_m", "1"}}}},
        {"events", bj::array{bj::object{{"time_s", 0}, {"type", "info"}}}}};
    // Bad required values cost one sample, but a mistyped optional one, such as a text
    // temperature, a numeric event type or a numeric model, refuses the whole dive even though its
    // samples are fine.
    const struct
    {
        const char *what;
        QByteArray dump;
        qint64 index;
    } cases[] = {
        {"index -1", two, -1},
        {"index n", two, 2},
        {"empty bytes", QByteArray(), 0},
        {"an array", "[]", 0},
        {"a dive that is no object", dumpOf(bj::array{1}), 0},
        {"no usable sample, events or not", oneDive(onlyEvents), 0},
        {"samples that are no list", oneDive({{"samples", "none"}}), 0},
        {"a text temperature",
            oneDive({{"samples", bj::array{bj::object{{"time_s", 0}, {"depth_m", 1}, {"temp_c", "20"}}}}}), 0},
        {"a numeric event type",
            oneDive({{"samples", usable.at("samples")}, {"events", bj::array{bj::object{{"time_s", 0}, {"type", 2}}}}}),
            0},
        {"a model that is no text",
            json::serialize(bj::object{{"format", "kestrovane.libdc/1"}, {"model", 3}, {"dives", bj::array{usable}}}),
            0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(profileFromLibdcDump(c.dump, c.index), std::nullopt) << c.what;
    EXPECT_TRUE(profileFromLibdcDump(two, 1));
}

TEST(LibdcDump, CapsLongProfilesAt800KeepingFirstAndLast)
{
    const std::optional<DiveProfile> exact = profileFromLibdcDump(oneDive({{"samples", linearSamples(800)}}), 0);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->points.size(), 800);
    EXPECT_EQ(exact->points[799].t, 7990);

    // One sample over the limit is the tightest case: exactly one of 801 must go, and neither end
    // may be the one. sampleCount still tells the original number, and downsampled stays false
    // although points were removed.
    const std::optional<DiveProfile> over = profileFromLibdcDump(oneDive({{"samples", linearSamples(801)}}), 0);
    ASSERT_TRUE(over);
    EXPECT_EQ(over->points.size(), 800);
    EXPECT_EQ(over->sampleCount, 801);
    EXPECT_FALSE(over->downsampled);
    EXPECT_EQ(over->points.first().t, 0);
    EXPECT_EQ(over->points.last().t, 8000);
    // Strictly rising times prove that no point was taken twice or out of order.
    for (qsizetype i = 1; i < over->points.size(); ++i)
        ASSERT_LT(over->points[i - 1].t, over->points[i].t) << i;

    const std::optional<DiveProfile> large = profileFromLibdcDump(oneDive({{"samples", linearSamples(5000)}}), 0);
    ASSERT_TRUE(large);
    EXPECT_EQ(large->points.size(), 800);
    EXPECT_EQ(large->points.last().t, 49990);
}

TEST(LibdcDump, PointRoutinesFollowTheExamples)
{
    const auto down = points({{0, 0}, {60, 10}, {120, 0}});
    // The mean is weighted by time along straight lines between samples: two legs of 60 s
    // averaging 5 m each give 600 / 120 = 5.
    EXPECT_EQ(meanDepthFromPoints(down), 5.0);
    EXPECT_EQ(stopTimeFromPoints(down), 60);
    // The same shape with a last leg of 10 s in place of 60 s is too brief to count as a stop.
    EXPECT_EQ(stopTimeFromPoints(points({{0, 0}, {60, 10}, {70, 0}})), std::nullopt);
    EXPECT_EQ(stopTimeFromPoints(points({{0, 0}, {60, 10}, {120, 5}, {180, 5}, {240, 0}})), 120);
    EXPECT_EQ(stopTimeFromPoints(points({{0, 0}, {60, 5}, {120, 0}})), std::nullopt); // never deeper than 7 m
    EXPECT_EQ(meanDepthFromPoints(points({{0, 3}})), std::nullopt);
    // Two samples at the same second span no time, so there is nothing to divide by and no mean.
    EXPECT_EQ(meanDepthFromPoints(points({{5, 3}, {5, 4}})), std::nullopt);

    auto pressures = points({{0, 0}, {10, 5}, {20, 5}, {30, 0}});
    EXPECT_EQ(tankPressureFromPoints(pressures), std::make_pair(std::optional<double>(), std::optional<double>()));
    // One reading cannot be both start and end, so the pair stays empty until a second one
    // appears. Samples without a reading in between do not matter.
    pressures[1].p = 200;
    EXPECT_EQ(tankPressureFromPoints(pressures).first, std::nullopt);
    pressures[3].p = 60;
    EXPECT_EQ(tankPressureFromPoints(pressures), std::make_pair(std::optional<double>(200), std::optional<double>(60)));
}

TEST(LibdcDump, EnrichmentKeepsUnknownKeysInOrderAndAppendsNewOnes)
{
    // Covers each kind of key at once: unknown ones at every level, a maximum depth given as text,
    // a null, and an entry in the list that is no dive.
    const QByteArray input = R"({"zeta":1,"format":"kestrovane.libdc/1","dives":[)"
                             R"({"vendor_blob":{"b":1,"a":2},"samples":[)"
                             R"({"time_s":0,"depth_m":0,"x":true},{"time_s":60,"depth_m":10.004,"pressure_bar":200},)"
                             R"({"time_s":120,"depth_m":0,"pressure_bar":120}],"max_depth_m":"31","alpha":null},)"
                             R"("not a dive"],"omega":[3,2,1]})";
    const QByteArray output = enrichLibdcDump(input);
    // The mistyped maximum is replaced where it stood, and new keys follow the existing ones.
    // Derived depths are rounded, so 10.004 gives a maximum of 10 and the mean of 5.002 becomes 5,
    // while the sample keeps 10.004. Untouched integers stay integers, and reals are written with
    // an exponent.
    const QByteArray expected
        = R"({"zeta":1,"format":"kestrovane.libdc/1","dives":[)"
          R"({"vendor_blob":{"b":1,"a":2},"samples":[)"
          R"({"time_s":0,"depth_m":0,"x":true},{"time_s":60,"depth_m":1.0004E1,"pressure_bar":200},)"
          R"({"time_s":120,"depth_m":0,"pressure_bar":120}],"max_depth_m":1E1,"alpha":null,)"
          R"("duration_s":120,"mean_depth_m":5E0,"stop_time_s":60,)"
          R"("cylinders":[{"start_bar":2E2,"end_bar":1.2E2}]},)"
          R"("not a dive"],"omega":[3,2,1]})";
    EXPECT_EQ(output, expected);
    // What was enriched once has nothing left to add.
    EXPECT_EQ(enrichLibdcDump(output), output);
}

TEST(LibdcDump, EnrichmentKeepsNumbersAndReplacesWhatIsMissingOrMistyped)
{
    const bj::array samples{bj::object{{"time_s", 0}, {"depth_m", 0}, {"pressure_bar", 210}},
        bj::object{{"time_s", 60}, {"depth_m", 10}}, bj::object{{"time_s", 120}, {"depth_m", 5}},
        bj::object{{"time_s", 180}, {"depth_m", 5}, {"pressure_bar", 70}}, bj::object{{"time_s", 240}, {"depth_m", 0}}};
    const bj::array shallow{bj::object{{"time_s", 0}, {"depth_m", 0}}, bj::object{{"time_s", 60}, {"depth_m", 4}},
        bj::object{{"time_s", 120}, {"depth_m", 0}}};
    const auto enrichedDive = [](const bj::object &dive) {
        return parsedObject(enrichLibdcDump(oneDive(dive))).at("dives").as_array().at(0).as_object();
    };

    // Numbers already in the dump win even where the samples disagree: 31 m stays although the
    // deepest sample is at 10 m.
    const bj::object kept = enrichedDive(
        {{"samples", samples}, {"max_depth_m", 31}, {"duration_s", 3000}, {"mean_depth_m", 12.5}, {"stop_time_s", 5}});
    EXPECT_EQ(kept.at("max_depth_m"), bj::value(31));
    EXPECT_EQ(kept.at("duration_s"), bj::value(3000));
    EXPECT_EQ(kept.at("mean_depth_m"), bj::value(12.5));
    EXPECT_EQ(kept.at("stop_time_s"), bj::value(120)); // replaced whenever a stop is found

    // Text and null both count as missing, so the values come from the samples: 10 m and 240 s.
    const bj::object replaced = enrichedDive({{"samples", samples}, {"max_depth_m", "31"}, {"duration_s", nullptr}});
    EXPECT_EQ(replaced.at("max_depth_m"), bj::value(10.0));
    EXPECT_EQ(replaced.at("duration_s"), bj::value(240));

    // A dive no deeper than 4 m has no stop to find, and the recorded 42 is then left alone.
    const bj::object noStop = enrichedDive({{"samples", shallow}, {"stop_time_s", 42}});
    EXPECT_EQ(noStop.at("stop_time_s"), bj::value(42));

    // The cylinder rule both ways.
    const bj::array full{bj::object{{"start_bar", 200}, {"end_bar", 50}}};
    EXPECT_EQ(enrichedDive({{"samples", samples}, {"cylinders", full}}).at("cylinders"), bj::value(full));
    // A cylinder without an end pressure is replaced as a whole by the first and last readings,
    // 210 and 70. Its recorded start of 200 is not mixed in. The shallow samples carry no
    // pressure, so there the half-filled entry stays.
    const bj::array half{bj::object{{"start_bar", 200}}};
    EXPECT_EQ(enrichedDive({{"samples", samples}, {"cylinders", half}}).at("cylinders"),
        bj::value(bj::array{bj::object{{"start_bar", 210.0}, {"end_bar", 70.0}}}));
    EXPECT_EQ(enrichedDive({{"samples", shallow}, {"cylinders", half}}).at("cylinders"), bj::value(half));

    // A dive without usable samples stays as it is.
    const bj::object bare{{"samples", bj::array{}}, {"max_depth_m", "deep"}};
    EXPECT_EQ(enrichedDive(bare), bare);
}

TEST(LibdcDump, EnrichmentWritesNumbersThatReadBackTheSame)
{
    // 1e829 is beyond a double and as good as not recorded; the vendor's real
    // is one Boost.JSON alone reads a unit in the last place off.
    const QByteArray input = R"({"format":"kestrovane.libdc/1","dives":[{"samples":[)"
                             R"({"time_s":0,"depth_m":0},{"time_s":1e829,"depth_m":3},)"
                             R"({"time_s":60,"depth_m":12,"temp_c":1e400},{"time_s":120,"depth_m":0}],)"
                             R"("max_depth_m":1e999,"vendor_gain":6.88888888888889E58}]})";
    // JSON cannot write infinity, so an overflowed number needs another form in the output or it
    // could not be parsed again.
    const QByteArray output = enrichLibdcDump(input);
    ASSERT_TRUE(looksLikeLibdcJson(output)) << output.constData();
    EXPECT_EQ(enrichLibdcDump(output), output);
    // The digits must come through unchanged as text, since comparing parsed values could hide a
    // rounding in the last place.
    EXPECT_TRUE(output.contains(R"("vendor_gain":6.88888888888889E58)")) << output.constData();
    const bj::object dive = parsedObject(output).at("dives").as_array().at(0).as_object();
    EXPECT_EQ(dive.at("max_depth_m"), bj::value(12.0)) << "an infinite depth is replaced like a missing one";
    EXPECT_TRUE(dive.at("samples").as_array().at(1).at("time_s").is_null());

    // Reading the dump before and after enrichment must give the same points. The sample with the
    // overflowed time is skipped both times, which leaves three. An overflowed temperature only
    // empties that field, unlike a text one, which refuses the dive.
    const std::optional<DiveProfile> before = profileFromLibdcDump(input, 0);
    const std::optional<DiveProfile> after = profileFromLibdcDump(output, 0);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(before->points, after->points);
    EXPECT_EQ(before->points.size(), 3);
    EXPECT_FALSE(after->points.at(1).c);
}

TEST(LibdcDump, EnrichmentGivesBackWhatItCannotReadByteForByte)
{
    // Odd spacing in several inputs would be lost if they were parsed and written again, so
    // equality shows that the original bytes come back. The inputs range from no JSON and invalid
    // UTF-8 to a single text value in a sample or cylinder.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not json at all"),
        QByteArray("{\"format\":\"kestrovane.libdc/1\",\"dives\":[{\"samples\":[]}],\"name\":\"\xc3\x28\"}"),
        QByteArray("{\"format\":\"kestrovane.libdc/1\" , \"dives\": 3 }"),
        QByteArray("[ {\"dives\":[]} ]"),
        QByteArray("{ \"dives\":[{\"samples\":[{\"time_s\":0,\"depth_m\":1,\"temp_c\":\"x\"}]}] }"),
        QByteArray("{ \"dives\":[{\"samples\":[{\"time_s\":0,\"depth_m\":1}],\"cylinders\":[{\"end_bar\":\"50\"}]}] }"),
    };
    for (const QByteArray &bytes : cases)
        EXPECT_EQ(enrichLibdcDump(bytes), bytes) << bytes.constData();
}
