// The dive editor's profile steps on small dumps written here: filling the
// form from an imported dive, the pending dump's start times and table
// rewrites (unknown members and their order survive), the gap filling from a
// profile, and taking only a file's profile.

#include "features/dive_edit/state/dive_editor_profiles.h"

#include "api/http_api.h"
#include "api/import_records.h"
#include "data/libdc_profile.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "l10n/ui_copy.h"
#include "support/computer_dump_gen.h"
#include "support/fake_clock.h"
#include "support/local_server.h"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace bj = boost::json;

namespace {

// Fixture for the profile steps: SetUp() prepares the signed-in session once, while reset() can
// swap in a blank editor as often as a test with several cases needs. The helpers below build the
// smallest inputs, so each test spells out just the values it is about.
class DiveEditorProfilesTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the token copied below and the api that
        // reset() dereferences both belong to the base fixture.
        SignedInServerTest::SetUp();
        // Some tests compare whole messages, such as the one for an unrecognised file, so the
        // language is fixed to English.
        UiCopy::bind(QStringLiteral("en"));
        session.accessToken = token;
        reset();
    }

    // A fresh new-dive editor in metric units.
    void reset()
    {
        // Assigning the new editor destroys the previous one, so a reference obtained through
        // tank() must not be kept across a reset().
        state = std::make_unique<DiveEditorState>(*api, session, DiveEditorArgs{}, clock);
        // The expected texts are in metres, bar and degrees Celsius; without these two settings
        // they would depend on the editor's defaults.
        state->logbookSettings.units = QStringLiteral("metric");
        state->logbookSettings.tempScale = QStringLiteral("c");
        // The moment is given in UTC and then turned to local time, so the start written into a
        // dump reads 10:15Z in whatever time zone the test runs.
        state->startedAt = QDateTime(QDate(2025, 3, 9), QTime(10, 15), Qt::UTC).toLocalTime();
    }

    // The position is a zero-based row and is not range-checked, so it must be below the number of
    // tank rows.
    TankDraft &tank(int position) { return *state->tanks[size_t(position)]; }

    // Sets just the start, so every other member keeps its default and a case shows the effect of
    // exactly what it adds.
    static ImportCandidate candidate()
    {
        ImportCandidate c;
        c.startedAt = QDateTime(QDate(2024, 5, 2), QTime(8, 30), Qt::UTC);
        return c;
    }

    // Oxygen is given per mille, so 210 becomes the text 21 in the percent field; nullopt stands
    // for a cylinder whose oxygen was not reported. The size is in litres.
    static ImportCylinder cylinder(std::optional<qint64> o2Pm, std::optional<double> sizeL = std::nullopt)
    {
        ImportCylinder c;
        c.o2Pm = o2Pm;
        c.sizeL = sizeL;
        return c;
    }

    // The arguments are seconds, metres, degrees Celsius and bar, in that order. A point with a
    // pressure but no temperature needs an explicit nullopt in third place, or the pressure would
    // be taken as the temperature.
    static DiveProfilePoint point(qint64 t, double d, std::optional<double> c = {}, std::optional<double> p = {})
    {
        return DiveProfilePoint{t, d, c, p};
    }

    // The session and the clock are declared before the editor that was built with them, so at the
    // end of a test the editor is destroyed first.
    Session session;
    FakeClock clock;
    std::unique_ptr<DiveEditorState> state;
};

// The parsed dump, for reading members back.
bj::object dumpObject(const QByteArray &bytes)
{
    // Boost.JSON throws on malformed text, so a dump that was broken by a rewrite fails the test
    // here rather than at a later comparison.
    return bj::parse(bytes.toStdString()).as_object();
}

// Boost.JSON objects iterate in insertion order but compare equal regardless of it, so member
// order has to be checked through this list of keys.
std::vector<std::string> keysOf(const bj::object &object)
{
    std::vector<std::string> keys;
    for (const auto &member : object)
        keys.emplace_back(member.key());
    return keys;
}

TEST_F(DiveEditorProfilesTest, ImportDraftFillsTheForm)
{
    // Each case runs before, candidate, applyImportDraft() and check in that order: the first puts
    // the form in a known state, the second shapes the import, and the last reads what came of
    // both.
    struct Case
    {
        const char *name;
        std::function<void(DiveEditorState &)> before;
        std::function<void(ImportCandidate &)> candidate;
        std::function<void(DiveEditorState &)> check;
    };
    // The generic parameter lets this one lambda stand in for both the editor callback and the
    // candidate callback.
    const auto nothing = [](auto &) {};
    // The stop cases pin rounding to the nearest minute: 29 s rounds to 0 and leaves the typed
    // text, 30 s gives 1, 89 s still gives 1, and 90 s gives 2.
    const Case cases[] = {
        {"no samples and no cylinders keep the level; the count follows the emptied chart",
            [](DiveEditorState &s) {
                // The editor starts with a level above basic and a leftover sample count, so the
                // case can tell a value that was kept from one that was cleared.
                s.level = QStringLiteral("advanced");
                s.hasProfile = true;
                s.profileSampleCount = 7;
            },
            nothing,
            [](DiveEditorState &s) {
                EXPECT_EQ(s.level, u"advanced");
                EXPECT_FALSE(s.hasProfile);
                EXPECT_EQ(s.profileSampleCount, 0);
                EXPECT_EQ(s.startedAt, QDateTime(QDate(2024, 5, 2), QTime(8, 30), Qt::UTC));
                // QDateTime equality compares the moment and not the time spec, so the comparison
                // above would also pass for a UTC value; this line checks that the start was
                // turned to local time.
                EXPECT_EQ(s.startedAt.timeSpec(), Qt::LocalTime);
            }},
        {"samples raise the level and set the profile", nothing, [](ImportCandidate &c) { c.sampleCount = 1234; },
            [](DiveEditorState &s) {
                EXPECT_EQ(s.level, u"professional");
                EXPECT_TRUE(s.hasProfile);
                EXPECT_EQ(s.profileSampleCount, 1234);
            }},
        {"cylinders alone raise the level without a profile", [](DiveEditorState &s) { s.hasProfile = true; },
            [](ImportCandidate &c) { c.cylinders = {cylinder(210)}; },
            [](DiveEditorState &s) {
                // Cylinders are enough for the highest level, yet the leftover profile flag is
                // cleared, because that follows the sample count, which is zero here.
                EXPECT_EQ(s.level, u"professional");
                EXPECT_FALSE(s.hasProfile);
                EXPECT_EQ(s.profileSampleCount, 0);
            }},
        {"a stop of 29 s leaves the field", [](DiveEditorState &s) { s.stop.setText(QStringLiteral("4")); },
            [](ImportCandidate &c) { c.stopTimeS = 29; }, [](DiveEditorState &s) { EXPECT_EQ(s.stop.text(), u"4"); }},
        {"30 s is one minute", nothing, [](ImportCandidate &c) { c.stopTimeS = 30; },
            [](DiveEditorState &s) { EXPECT_EQ(s.stop.text(), u"1"); }},
        {"89 s is one minute", nothing, [](ImportCandidate &c) { c.stopTimeS = 89; },
            [](DiveEditorState &s) { EXPECT_EQ(s.stop.text(), u"1"); }},
        {"90 s rounds up to two", nothing, [](ImportCandidate &c) { c.stopTimeS = 90; },
            [](DiveEditorState &s) { EXPECT_EQ(s.stop.text(), u"2"); }},
        {"four cylinders fill the three rows", nothing,
            [](ImportCandidate &c) {
                // There is no fourth row, so the 13 litre cylinder is dropped and the first three
                // keep their order.
                c.cylinders = {cylinder(200, 10), cylinder(210, 11), cylinder(220, 12), cylinder(320, 13)};
            },
            [](DiveEditorState &s) {
                const char *sizes[] = {"10", "11", "12"};
                for (int i = 0; i < 3; ++i)
                    EXPECT_EQ(s.tanks[size_t(i)]->size->text(), QString::fromLatin1(sizes[i])) << i;
            }},
        {"O2 within one percent of air is air", nothing,
            [](ImportCandidate &c) {
                // These are both edges and the middle of the air band: 200, 210 and 220 per mille
                // are 20, 21 and 22 percent.
                c.cylinders = {cylinder(200), cylinder(210), cylinder(220)};
            },
            [](DiveEditorState &s) {
                // The gas name is rounded to air, but the percent text keeps the imported number,
                // so no reading is lost.
                const char *percents[] = {"20", "21", "22"};
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(s.tanks[size_t(i)]->gas, u"air") << i;
                    EXPECT_EQ(s.tanks[size_t(i)]->o2Percent->text(), QString::fromLatin1(percents[i])) << i;
                }
            }},
        {"O2 of 19 and 23 percent is nitrox", nothing,
            [](ImportCandidate &c) {
                // 19 and 23 percent are the nearest whole percents outside the band on either
                // side, two points away from 21.
                c.cylinders = {cylinder(190), cylinder(230)};
            },
            [](DiveEditorState &s) {
                EXPECT_EQ(s.tanks[0]->gas, u"nitrox");
                EXPECT_EQ(s.tanks[1]->gas, u"nitrox");
                EXPECT_EQ(s.tanks[1]->o2Percent->text(), u"23");
            }},
        {"imperial entry writes feet, cubic feet and psi", [](DiveEditorState &s) { s.entryImperial = true; },
            [](ImportCandidate &c) {
                // The import carries metric values whatever the entry units are; the conversion
                // happens when the texts are written.
                c.maxDepthM = 30.0;
                ImportCylinder tank = cylinder(std::nullopt, 12.0);
                tank.startBar = 200.0;
                tank.endBar = 50.0;
                tank.workPressureBar = 232.0;
                c.cylinders = {tank};
            },
            [](DiveEditorState &s) {
                // 30 m / 0.3048 is 98.43 ft, 12 L is 0.42 cubic feet, 200 bar is 2900.8 psi, 50
                // bar is 725.2 and 232 bar is 3364.9. Depth and size keep one decimal, pressures
                // are rounded to whole psi.
                EXPECT_EQ(s.depth.text(), u"98.4");
                EXPECT_EQ(s.tanks[0]->size->text(), u"0.4");
                EXPECT_EQ(s.tanks[0]->startPressure->text(), u"2901");
                EXPECT_EQ(s.tanks[0]->endPressure->text(), u"725");
                EXPECT_EQ(s.tanks[0]->workPressure->text(), u"3365");
                // The metric values stay behind the texts the editor wrote.
                EXPECT_EQ(s.parsePressure(*s.tanks[0]->startPressure), 200.0);
                // Converting the text 98.4 ft back would give about 29.99 m, so an exact 30.0 can
                // come only from the remembered metric value. This keeps an untouched field from
                // drifting when it is saved.
                EXPECT_EQ(s.parseMeters(s.depth), 30.0);
            }},
        {"each present value overwrites its field",
            [](DiveEditorState &s) {
                // Every field starts with text that differs from the import, so a field that was
                // skipped would show its old value.
                s.minutes.setText(QStringLiteral("10"));
                s.depth.setText(QStringLiteral("5"));
                s.meanDepth.setText(QStringLiteral("3"));
                s.notes.setText(QStringLiteral("typed"));
                s.air.setText(QStringLiteral("30"));
                s.water.setText(QStringLiteral("10"));
                s.siteQuery.setText(QStringLiteral("Somewhere"));
                s.compModel.setText(QStringLiteral("Old"));
                s.compSerial.setText(QStringLiteral("1"));
            },
            [](ImportCandidate &c) {
                c.durationS = 2730; // 45.5 minutes round up
                // Depths are written with one decimal: 21.37 becomes 21.4 and 11.04 becomes 11.0,
                // with the trailing zero kept.
                c.maxDepthM = 21.37;
                c.meanDepthM = 11.04;
                c.notes = QStringLiteral("Drift along the wall");
                c.airTempC = 27.0;
                c.waterTempC = 24.0;
                c.siteName = QStringLiteral("Blue Corner");
                c.computerModel = QStringLiteral("Perdix 2");
                c.computerSerial = QStringLiteral("A1B2");
            },
            [](DiveEditorState &s) {
                EXPECT_EQ(s.minutes.text(), u"46");
                EXPECT_EQ(s.depth.text(), u"21.4");
                EXPECT_EQ(s.meanDepth.text(), u"11.0");
                EXPECT_EQ(s.notes.text(), u"Drift along the wall");
                EXPECT_EQ(s.air.text(), u"27.0");
                EXPECT_EQ(s.water.text(), u"24.0");
                EXPECT_EQ(s.siteQuery.text(), u"Blue Corner");
                EXPECT_EQ(s.compModel.text(), u"Perdix 2");
                EXPECT_EQ(s.compSerial.text(), u"A1B2");
            }},
        {"absent and empty values leave the fields",
            [](DiveEditorState &s) {
                s.notes.setText(QStringLiteral("typed"));
                s.compModel.setText(QStringLiteral("Old"));
                s.minutes.setText(QStringLiteral("10"));
            },
            [](ImportCandidate &c) {
                // An empty string counts as absent, just like the duration, which this case does
                // not set at all.
                c.notes = QString();
                c.computerModel = QString();
            },
            [](DiveEditorState &s) {
                EXPECT_EQ(s.notes.text(), u"typed");
                EXPECT_EQ(s.compModel.text(), u"Old");
                EXPECT_EQ(s.minutes.text(), u"10");
                // With neither samples nor cylinders nothing raises the level, so it stays at the
                // one a new editor starts with.
                EXPECT_EQ(s.level, u"basic");
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh editor for each case, or the texts and the level left by one case would decide
        // the outcome of the next.
        reset();
        c.before(*state);
        ImportCandidate imported = candidate();
        c.candidate(imported);
        applyImportDraft(*state, imported);
        c.check(*state);
    }
}

// A dump replaces the one before it whole, and so do the profiles: a second
// import whose dump gives no curve must not keep showing (or counting) the first.
TEST_F(DiveEditorProfilesTest, ASecondImportReplacesTheProfilesOfTheFirst)
{
    ImportCandidate first = candidate();
    // The index is not 0, so the test can see that it is taken over here and goes back to 0 with
    // the second import.
    first.index = 1;
    first.sampleCount = 60;
    first.computerModel = QStringLiteral("Perdix 2");
    // The dump is enriched before it is handed over, and the check below expects exactly these
    // bytes, so takeImportedDive() must store them unchanged.
    const QByteArray dump = enrichLibdcDump(computerDump(3, 60));
    takeImportedDive(*state, first, dump);
    // Asserted rather than expected, since the next line reads element 0.
    ASSERT_EQ(state->profiles.size(), 1);
    EXPECT_EQ(state->profiles[0].label, u"Perdix 2");
    EXPECT_EQ(state->pendingDumpIndex, 1);
    EXPECT_EQ(state->pendingDump, dump);
    EXPECT_TRUE(state->hasProfile);
    // The blank fields came from the curve.
    EXPECT_EQ(state->minutes.text(), u"2");
    // The candidate carries no depth, so text in this field must have been taken from the dump's
    // samples.
    EXPECT_FALSE(state->depth.text().isEmpty());

    struct Case
    {
        const char *name;
        // nullopt is an import without a dump, which differs from a dump that is present but
        // yields no curve.
        std::optional<QByteArray> dump;
        qint64 sampleCount;
    };
    const Case cases[] = {
        {"no dump, no samples", std::nullopt, 0},
        {"no dump, samples counted by the computer", std::nullopt, 90},
        {"a dump whose entry has no samples",
            QByteArray(R"({"format":"kestrovane.libdc/1","dives":[{"started_at":"2024-05-03T08:00:00Z"}]})"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first import is repeated for each case, so there is again a curve and a dump to be
        // replaced.
        takeImportedDive(*state, first, dump);
        ASSERT_EQ(state->profiles.size(), 1);
        // With one profile loaded this index is out of range; it has to return to 0 even though
        // the list ends up empty.
        state->profileIndex = 3;
        ImportCandidate second = candidate();
        // The count may be above zero without a curve: 90 samples reported and no dump give
        // hasProfile true with an empty list of profiles.
        second.sampleCount = c.sampleCount;
        takeImportedDive(*state, second, c.dump);
        EXPECT_TRUE(state->profiles.isEmpty());
        EXPECT_EQ(state->profileIndex, 0);
        EXPECT_EQ(state->pendingDump, c.dump);
        EXPECT_EQ(state->pendingDumpIndex, 0);
        // The count is the new import's, as the (empty) chart is: no count
        // of the replaced curve stays behind without its curve.
        EXPECT_EQ(state->hasProfile, c.sampleCount > 0);
        EXPECT_EQ(state->profileSampleCount, c.sampleCount);
    }

    // The same over a stored dive's loaded profiles.
    state->profiles = {DiveProfile{}};
    // The count sits both in the profile and in the editor's total, and the total must not outlive
    // the profile it was taken from.
    state->profiles[0].sampleCount = 1200;
    state->profileSampleCount = 1200;
    state->hasProfile = true;
    takeImportedDive(*state, candidate(), std::nullopt);
    EXPECT_TRUE(state->profiles.isEmpty());
    EXPECT_FALSE(state->hasProfile);
    EXPECT_EQ(state->profileSampleCount, 0);
}

TEST_F(DiveEditorProfilesTest, TableEditsRewriteOnlyThatEntrysSamples)
{
    // The literals join into one JSON text. Members the editor has no use for stand before,
    // between and after the known ones, at the top level and inside a dive, and 3.0 stands next to
    // 3 to show whether number kinds survive.
    const QByteArray dump = R"({"format":"kestrovane.libdc/1","zeta":{"ratio":3.0,"count":3},)"
                            R"("dives":[{"started_at":"2024-05-01T08:00:00Z","samples":[{"time_s":0,"depth_m":1}]},)"
                            R"({"vendor_blob":"x","samples":[{"time_s":0,"depth_m":0.5,"extra":1}],)"
                            R"("events":[{"time_s":20,"type":"bookmark"}],"after":2.5}],"alpha":true})";
    state->pendingDump = dump;
    // The second dive is the one edited, which leaves the first as the control.
    state->pendingDumpIndex = 1;
    DiveProfile edited;
    // One point has just a temperature and one just a pressure, so the output shows whether an
    // absent reading is left out or written as null.
    edited.points = {point(0, 0.0), point(20, 12.5, 24.5), point(40, 18.25, std::nullopt, 187.5), point(60, 3.0)};
    rewritePendingDump(*state, edited);
    ASSERT_TRUE(state->pendingDump);
    const bj::object out = dumpObject(*state->pendingDump);
    EXPECT_EQ(keysOf(out), (std::vector<std::string>{"format", "zeta", "dives", "alpha"}));
    // Reals stay reals and integers integers.
    EXPECT_TRUE(out.at("zeta").at("ratio").is_double());
    EXPECT_TRUE(out.at("zeta").at("count").is_int64());
    const bj::array &dives = out.at("dives").as_array();
    // The expected entry is parsed afresh from the original bytes, so it cannot share a change
    // made to the output.
    EXPECT_EQ(dives[0], dumpObject(dump).at("dives").as_array()[0]) << "another entry stays as it was";
    const bj::object &entry = dives[1].as_object();
    // The new samples take the place of the old ones instead of moving to the end, where after
    // would no longer be last.
    EXPECT_EQ(keysOf(entry), (std::vector<std::string>{"vendor_blob", "samples", "events", "after"}));
    EXPECT_EQ(entry.at("events"), dumpObject(dump).at("dives").as_array()[1].at("events"));
    EXPECT_EQ(entry.at("after").as_double(), 2.5);
    // Both sides are compared as serialised text, so member order counts too. The extra member of
    // the old sample is gone, because the list is written anew from the points and not merged.
    EXPECT_EQ(bj::serialize(entry.at("samples")),
        bj::serialize(bj::parse(R"([{"time_s":0,"depth_m":0.0},{"time_s":20,"depth_m":12.5,"temp_c":24.5},)"
                                R"({"time_s":40,"depth_m":18.25,"pressure_bar":187.5},{"time_s":60,"depth_m":3.0}])")));
    EXPECT_TRUE(entry.at("samples").as_array()[0].at("time_s").is_int64());

    // Nothing to rewrite: an index beyond the dives, an entry that is no
    // object, bytes that are no dump.
    struct Case
    {
        const char *name;
        QByteArray dump;
        int index;
    };
    // The dump holds two dives, so index 2 is the first one past the end. In the other cases the
    // dive cannot be reached as an object, or the bytes do not parse.
    const Case unchanged[] = {
        {"index beyond the dives", dump, 2},
        {"negative index", dump, -1},
        {"entry that is no object", R"({"dives":[3]})", 0},
        {"no dives list", R"({"dives":{"0":{}}})", 0},
        {"no JSON", "not json at all", 0},
    };
    for (const Case &c : unchanged) {
        SCOPED_TRACE(c.name);
        state->pendingDump = c.dump;
        state->pendingDumpIndex = c.index;
        rewritePendingDump(*state, edited);
        // The bytes themselves must match: parsing and writing the dump again would already count
        // as a change.
        EXPECT_EQ(state->pendingDump, c.dump);
    }
    // Without a pending dump there is nothing to edit, and the call must not create one.
    state->pendingDump.reset();
    rewritePendingDump(*state, edited);
    EXPECT_FALSE(state->pendingDump);
}

TEST_F(DiveEditorProfilesTest, MissingStartTimesGetTheEditorsStart)
{
    // The entries cover a missing start, null, an empty string, a number, a valid text and an
    // entry that is no object. The literal 1e829 lies far beyond the largest double, about
    // 1.8e308.
    const QByteArray dump = R"({"format":"kestrovane.libdc/1","dives":[{"samples":[],"x":1},{"started_at":null},)"
                            R"({"started_at":""},{"started_at":1714552200},{"started_at":"2024-05-01T08:30:00Z"},)"
                            R"("not an entry"],"tail":0.5,"far":1e829})";
    const QByteArray out = ensureDumpStarted(dump, state->startedAt);
    const bj::object parsed = dumpObject(out);
    EXPECT_EQ(keysOf(parsed), (std::vector<std::string>{"format", "dives", "tail", "far"}));
    EXPECT_TRUE(parsed.at("far").is_null()) << "an overflowing literal is written back as JSON can read it";
    const bj::array &dives = parsed.at("dives").as_array();
    // The editor's local start is written in UTC with milliseconds, the form the filled entries
    // must share.
    const char *const start = "2025-03-09T10:15:00.000Z";
    EXPECT_EQ(dives[0].at("started_at"), start);
    // A missing member is appended, so those already in the entry keep their places.
    EXPECT_EQ(keysOf(dives[0].as_object()), (std::vector<std::string>{"samples", "x", "started_at"}));
    EXPECT_EQ(dives[1].at("started_at"), start);
    EXPECT_EQ(dives[2].at("started_at"), start);
    EXPECT_EQ(dives[3].at("started_at"), 1714552200) << "a number is left";
    EXPECT_EQ(dives[4].at("started_at"), "2024-05-01T08:30:00Z");
    EXPECT_EQ(dives[5], "not an entry");

    // In order: JSON that is cut off, a list at the top level, dives that are no list, bytes that
    // are not valid text, and no bytes at all. Each must come back byte for byte.
    for (const QByteArray &bytes : {QByteArray("{\"dives\":[{}"), QByteArray("[{\"dives\":[]}]"),
             QByteArray("{\"dives\":7}"), QByteArray("\xff\xfe{}"), QByteArray()})
        EXPECT_EQ(ensureDumpStarted(bytes, state->startedAt), bytes) << bytes.toStdString();
}

TEST_F(DiveEditorProfilesTest, GapsAreFilledOnlyWhereFieldsAreBlank)
{
    // The pressures are sparse on purpose: 200 at the start, 120 halfway and 60 at the end, with
    // none on the points between.
    DiveProfile profile;
    // Down to 24 m, a stop at 5 m from 30:00 to 33:00, out at 35:00.
    profile.points = {point(0, 0.0, 25.0, 200.0), point(300, 24.0), point(1500, 18.0, std::nullopt, 120.0),
        point(1800, 5.0), point(1980, 5.0), point(2100, 0.0, std::nullopt, 60.0)};

    // Blank and whitespace-only fields are filled.
    state->minutes.setText(QStringLiteral("   "));
    fillGapsFromProfile(*state, profile);
    // The last point is at 2100 s, and 2100 / 60 is 35 minutes.
    EXPECT_EQ(state->minutes.text(), u"35");
    EXPECT_EQ(state->depth.text(), u"24.0");
    EXPECT_FALSE(state->meanDepth.text().isEmpty());
    // The expected text comes from the same stop rule the points go through, so this checks the
    // rounding to minutes and that the result reaches the field, not the rule itself.
    EXPECT_EQ(state->stop.text(), QString::number(std::llround(double(*stopTimeFromPoints(profile.points)) / 60.0)));
    EXPECT_EQ(tank(0).startPressure->text(), u"200");
    // The end pressure is the last one recorded, so the 120 bar in the middle must not appear.
    EXPECT_EQ(tank(0).endPressure->text(), u"60");

    // Text in a field is never replaced; one tank pressure keeps both.
    reset();
    state->minutes.setText(QStringLiteral("40"));
    // Text that is no number still counts as filled: whatever was typed is left for the user to
    // correct.
    state->depth.setText(QStringLiteral("abc"));
    state->meanDepth.setText(QStringLiteral("9"));
    state->stop.setText(QStringLiteral("5"));
    // Filling just the start would pair a typed pressure with one from another source, so one
    // typed value blocks both.
    tank(0).endPressure->setText(QStringLiteral("50"));
    fillGapsFromProfile(*state, profile);
    EXPECT_EQ(state->minutes.text(), u"40");
    EXPECT_EQ(state->depth.text(), u"abc");
    EXPECT_EQ(state->meanDepth.text(), u"9");
    EXPECT_EQ(state->stop.text(), u"5");
    EXPECT_TRUE(tank(0).startPressure->text().isEmpty());
    EXPECT_EQ(tank(0).endPressure->text(), u"50");

    // No points: nothing to take.
    reset();
    fillGapsFromProfile(*state, DiveProfile{});
    EXPECT_TRUE(state->minutes.text().isEmpty());
    EXPECT_TRUE(state->depth.text().isEmpty());
}

TEST_F(DiveEditorProfilesTest, ProfileFilesGiveOnlyTheirProfile)
{
    // Text that is neither an HTM export nor a dump changes nothing.
    EXPECT_FALSE(dumpFromProfileFile("just some notes\n"));
    // A refusal has to leave the editor as it was apart from the message; the checks below go
    // through the flag, the dump and the level.
    ASSERT_FALSE(applyProfileOnly(*state, "just some notes\n", QStringLiteral("notes.txt")));
    EXPECT_EQ(state->sheetMessage, u"This file is not a recognised dive profile.");
    EXPECT_FALSE(state->hasProfile);
    EXPECT_FALSE(state->pendingDump);
    EXPECT_EQ(state->level, u"basic");

    // An old HTM export becomes a dump whose one dive takes the editor's start.
    for (const char *level : {"basic", "advanced", "professional"}) {
        // Basic is raised to professional, while advanced and professional stay as they are, so
        // all three are tried.
        SCOPED_TRACE(level);
        reset();
        state->level = QString::fromLatin1(level);
        const std::optional<QByteArray> dump = dumpFromProfileFile(htmProfilePage(30));
        ASSERT_TRUE(dump);
        ASSERT_TRUE(applyProfileOnly(*state, *dump, QStringLiteral("old.htm")));
        // The std::string makes this a comparison of text; two char pointers would be compared by
        // address.
        EXPECT_EQ(state->level, QString::fromLatin1(level == std::string("advanced") ? "advanced" : "professional"));
        ASSERT_EQ(state->profiles.size(), 1);
        EXPECT_EQ(state->profiles[0].label, u"old.htm");
        // The page made for 30 gives 31 samples.
        EXPECT_EQ(state->profileSampleCount, 31);
        EXPECT_TRUE(state->hasProfile);
        EXPECT_EQ(state->pendingDumpIndex, 0);
        ASSERT_TRUE(state->pendingDump);
        const bj::object parsed = dumpObject(*state->pendingDump);
        // The editor's start must have been filled in, which ties this path to the rule for dumps
        // without a start.
        EXPECT_FALSE(parsed.at("dives").as_array()[0].at("started_at").as_string().empty());
        EXPECT_EQ(state->minutes.text(), QString::number(std::llround(state->profiles[0].points.last().t / 60.0)));
    }

    // A dump file is enriched and taken as it is.
    const QByteArray dump = computerDump(2, 40);
    // The reading step already returns the enriched bytes, so callers need not enrich a dump file
    // again.
    EXPECT_EQ(dumpFromProfileFile(dump), enrichLibdcDump(dump));
}

TEST_F(DiveEditorProfilesTest, AnEditedProfileReplacesTheShownOne)
{
    const QByteArray dump = enrichLibdcDump(computerDump(1, 40));
    // The profile comes straight from the dump here, with no name given to label it.
    ASSERT_TRUE(applyProfileOnly(*state, dump, std::nullopt));
    DiveProfile other;
    other.sampleCount = 5;
    other.points = {point(0, 0), point(60, 3)};
    // The dump's own profile moves to position 1, so its place in the list no longer equals its
    // place in the dump, which is still 0.
    state->profiles.prepend(other);
    state->profileIndex = 9; // the second profile, the dump's
    const QByteArray before = *state->pendingDump;

    // Applied without an edit: nothing changes, the dump keeps its bytes.
    const DiveProfile opened = tableProfileOf(*state);
    EXPECT_EQ(opened.points, state->profiles[1].points);
    // Passing the opened profile as both arguments stands for closing the table untouched.
    // Comparing the two is what spares the dump a rewrite, which could change its spelling.
    applyEditedProfile(*state, opened, opened);
    EXPECT_EQ(*state->pendingDump, before);

    DiveProfile edited = state->profiles[1].copyWith({point(0, 0), point(30, 9.5), point(90, 0)});
    applyEditedProfile(*state, opened, edited);
    ASSERT_EQ(state->profiles.size(), 2);
    EXPECT_EQ(state->profiles[1].points, edited.points);
    EXPECT_EQ(state->profiles[0].points, other.points);
    // The index 9 was beyond a list of two, so it is brought back to the last valid position.
    EXPECT_EQ(state->profileIndex, 1);
    // The first profile counts with its stated sampleCount of 5, although it holds two points; the
    // edited one counts with its three new points.
    EXPECT_EQ(state->profileSampleCount, 5 + 3);
    // Reading the dump again at entry 0 proves that the edit reached the stored bytes and not just
    // the chart.
    const std::optional<DiveProfile> stored = profileFromLibdcDump(*state->pendingDump, 0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->points, edited.points);
}

// The chart shows a long recording thinned; the table opens on every sample,
// and one edited sample leaves all the others in the dump.
TEST_F(DiveEditorProfilesTest, ATableEditOfALongRecordingKeepsEverySample)
{
    const QByteArray dump = enrichLibdcDump(computerDump(1, 3000));
    ASSERT_TRUE(applyProfileOnly(*state, dump, std::nullopt));
    const std::optional<DiveProfile> full = profileFromLibdcDump(dump, 0, std::nullopt, ProfileDetail::Full);
    ASSERT_TRUE(full);
    // These two assertions secure the premise: the recording is longer than the chart's limit and
    // the chart is really thinned. Without them the test could pass on a recording that loses
    // nothing.
    ASSERT_GT(full->points.size(), kLibdcProfileMaxPoints);
    ASSERT_EQ(state->profiles.at(0).points.size(), kLibdcProfileMaxPoints);

    const DiveProfile opened = tableProfileOf(*state);
    // If the table opened on the thinned points, applying an edit would write that shorter list
    // back and drop the samples between them.
    ASSERT_EQ(opened.points, full->points);
    // This is a separate list, so the change below leaves opened as it was; applyEditedProfile()
    // needs both the old and the new points.
    QList<DiveProfilePoint> points = opened.points;
    points[1234].d += 1.5;
    applyEditedProfile(*state, opened, opened.copyWith(points));

    const std::optional<DiveProfile> stored
        = profileFromLibdcDump(*state->pendingDump, 0, std::nullopt, ProfileDetail::Full);
    ASSERT_TRUE(stored);
    // The read at full detail must return every sample, with the one change in it.
    EXPECT_EQ(stored->points, points);
    // The chart is thinned again from the edited points, so it shows the new depths without
    // growing past its limit.
    EXPECT_EQ(state->profiles.at(0).points, thinnedProfilePoints(points));
}

} // namespace
