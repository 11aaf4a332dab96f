// The dive editor's entry units, tank readings, ppO2 and copying the previous
// dive, on the editor state over real HTTP against the local server.

#include "features/dive_edit/state/dive_editor_state.h"

#include "api/http_api.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks that the dive editor's form fields keep their metric meaning while the diver switches
// entry units, and that values derived from them, such as ppO2 and gas use, follow. Each test gets
// a fresh signed-in session and editor state, sets text the way the form would, then compares both
// the shown text and the value parsed from it. Unit choice has two layers: the logbook settings
// give the default, and an optional entry override sits on top. Copying the previous dive runs
// against dives stored on the local server, or against a preview built by hand.
class DiveEditorUnitsTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since the sign-in and the state built below
        // rely on what it provides.
        SignedInServerTest::SetUp();
        session = signIn();
        session.accessToken = token;
        state = std::make_unique<DiveEditorState>(*api, session, DiveEditorArgs{}, clock);
        // Pins the logbook defaults, so every test starts in metric and Celsius and a switch to
        // imperial is a real change.
        state->logbookSettings.units = QStringLiteral("metric");
        state->logbookSettings.tempScale = QStringLiteral("c");
    }

    // Rows count from 0, and the position must lie within the state's tank list; the tests here
    // use 0 to 2.
    TankDraft &tank(int position) { return *state->tanks[size_t(position)]; }

    Session session;
    FakeClock clock;
    // Declared after the session and the clock it is built with, so it is destroyed before them.
    std::unique_ptr<DiveEditorState> state;
};

// Typed values go through imperial and back; what the diver never touched
// comes back exactly, so readers (and the save) see the first value.
TEST_F(DiveEditorUnitsTest, UnitRoundTripsKeepTheValuesTheDiverDidNotTouch)
{
    // One field with the text typed in metric, the text expected after switching to imperial, and
    // the text expected after switching back.
    struct Case
    {
        const char *name;
        EditorText *field;
        const char *typed;
        const char *imperialText;
        const char *backText;
        bool temperature;
    };
    TankDraft &first = tank(0);
    const Case cases[] = {
        {"depth", &state->depth, "18", "59.1", "18.0", false},
        {"start", first.startPressure, "200", "2901", "200", false},
        {"weight", &state->weight, "8", "17.6", "8.0", false},
        {"size", first.size, "12", "0.4", "12", false},
        {"water", &state->water, "25", "77.0", "25.0", true},
        {"unparsable", &state->meanDepth, "deep", "deep", "deep", false},
    };
    for (const Case &c : cases)
        c.field->setText(QString::fromLatin1(c.typed));

    // Units and temperature scale are separate switches, so the water row converts only through
    // the second one.
    state->setEntryImperial(true);
    state->setEntryFahrenheit(true);
    for (const Case &c : cases)
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.imperialText)) << c.name;
    // The readers under imperial entry still give the metric values typed.
    EXPECT_EQ(state->parseMeters(state->depth), 18.0);
    // The shown text is rounded, so reading it back would miss: 2901 psi is about 200.02 bar, and
    // 0.4 cubic feet is about 11.3 litres, not 12. Exact equality proves the typed value was kept.
    EXPECT_EQ(state->parsePressure(*first.startPressure), 200.0);
    EXPECT_EQ(state->parseLiters(*first.size), 12.0);
    EXPECT_EQ(state->parseCelsius(state->water), 25.0);

    state->setEntryImperial(false);
    state->setEntryFahrenheit(false);
    for (const Case &c : cases)
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.backText)) << c.name;
    // Still exact after the second switch, so rounding does not build up over a round trip.
    EXPECT_EQ(state->parseMeters(state->depth), 18.0);
    EXPECT_EQ(state->parsePressure(*first.startPressure), 200.0);
    EXPECT_EQ(state->parseLiters(*first.size), 12.0);
    EXPECT_EQ(state->parseCelsius(state->water), 25.0);
}

TEST_F(DiveEditorUnitsTest, ChoosingTheUnitInEffectChangesNothing)
{
    state->depth.setText(QStringLiteral("18"));
    state->water.setText(QStringLiteral("25"));
    state->setEntryImperial(false);
    state->setEntryFahrenheit(false);
    // Choosing what already applies stores no override, so the entry unit goes on following the
    // logbook setting.
    EXPECT_FALSE(state->entryImperial.has_value());
    EXPECT_FALSE(state->entryFahrenheit.has_value());
    EXPECT_EQ(state->depth.text(), QStringLiteral("18"));
    EXPECT_EQ(state->water.text(), QStringLiteral("25"));

    // With an imperial logbook, imperial is already in effect.
    state->logbookSettings.units = QStringLiteral("imperial");
    // The text stays "18"; a conversion here would have turned it into 59.1.
    state->setEntryImperial(true);
    EXPECT_FALSE(state->entryImperial.has_value());
    EXPECT_EQ(state->depth.text(), QStringLiteral("18"));
}

TEST_F(DiveEditorUnitsTest, ATextTypedAfterTheSwitchIsReadInTheNewUnit)
{
    state->depth.setText(QStringLiteral("18"));
    state->setEntryImperial(true);
    // New text replaces the value remembered from before the switch: 100 ft × 0.3048 is 30.48 m,
    // not the earlier 18.
    state->depth.setText(QStringLiteral("100"));
    EXPECT_NEAR(*state->parseMeters(state->depth), 30.48, 1e-9);
}

// The filled value is the O2 fraction times the ambient pressure, depth / 10 + 1 bar: 32 % gives
// 0.32 × 4 = 1.28 at 30 m and 0.32 × 5 = 1.60 at 40 m. An empty depth counts as the surface.
TEST_F(DiveEditorUnitsTest, Ppo2FollowsDepthAndMixUntilTheDiverTypesOne)
{
    TankDraft &row = tank(0);
    state->chooseTankGas(row, QStringLiteral("nitrox"));
    EXPECT_EQ(row.ppo2->text(), QStringLiteral("0.21")) << "21 % without a depth";

    row.o2Percent->setText(QStringLiteral("32"));
    state->depth.setText(QStringLiteral("30"));
    EXPECT_EQ(row.ppo2->text(), QStringLiteral("1.28"));
    state->depth.setText(QStringLiteral("40"));
    EXPECT_EQ(row.ppo2->text(), QStringLiteral("1.60"));

    // An air row is never filled.
    EXPECT_EQ(tank(1).ppo2->text(), QString());

    // A mix above 100 % is read as pure oxygen, as in the readings and the
    // saved gas mix: 2.00 at 10 m, not 3.00.
    row.o2Percent->setText(QStringLiteral("150"));
    state->depth.setText(QStringLiteral("10"));
    EXPECT_EQ(row.ppo2->text(), QStringLiteral("2.00"));
    EXPECT_EQ(state->tankO2Fraction(row), 1.0);

    // A blank O2 leaves the field as it was.
    row.o2Percent->setText(QString());
    EXPECT_EQ(row.ppo2->text(), QStringLiteral("2.00"));

    // Entering the value through typePpo2 marks it as the diver's own. Otherwise 36 % at 20 m
    // would refill the field with 0.36 × 3 = 1.08.
    state->typePpo2(row, QStringLiteral("1.4"));
    row.o2Percent->setText(QStringLiteral("36"));
    state->depth.setText(QStringLiteral("20"));
    state->chooseTankGas(row, QStringLiteral("air"));
    state->chooseTankGas(row, QStringLiteral("nitrox"));
    EXPECT_EQ(row.ppo2->text(), QStringLiteral("1.4"));
}

// Depth is converted before the pressure is worked out: 100 ft is 30.48 m, so 0.32 × 4.048 =
// 1.295, shown as 1.30. The O2 is set before nitrox is chosen, so the choice must also keep an
// entered mix.
TEST_F(DiveEditorUnitsTest, Ppo2InFeet)
{
    state->setEntryImperial(true);
    TankDraft &row = tank(1);
    row.o2Percent->setText(QStringLiteral("32"));
    state->chooseTankGas(row, QStringLiteral("nitrox"));
    state->depth.setText(QStringLiteral("100"));
    EXPECT_EQ(row.ppo2->text(), QStringLiteral("1.30"));
}

TEST_F(DiveEditorUnitsTest, ReadingsAndUseFollowTheEntryUnits)
{
    TankDraft &row = tank(0);
    row.size->setText(QStringLiteral("12"));
    row.startPressure->setText(QStringLiteral("200"));
    row.endPressure->setText(QStringLiteral("50"));
    state->minutes.setText(QStringLiteral("50"));
    state->depth.setText(QStringLiteral("30"));
    state->meanDepth.setText(QStringLiteral("15"));
    // A row left blank and the third row without an end do not count.
    tank(2).size->setText(QStringLiteral("10"));
    tank(2).startPressure->setText(QStringLiteral("200"));

    const auto use = state->tankUse(row);
    ASSERT_TRUE(use);
    // Slightly below the plain product 12 × (200 − 50) = 1800, so the expected volume is not
    // simply size times pressure drop.
    EXPECT_NEAR(use->liters, 1790.56, 0.005);
    // The volume spread over the 50 minutes: 1790.56 / 50 = 35.81.
    EXPECT_NEAR(*use->litersPerMinute, 35.81, 0.005);

    // With true, the rate is divided by the pressure at the mean depth: 35.81 / 2.5 = 14.32 at 15
    // m. With false, the maximum depth is used: 30 m gives a divisor of 4.
    const DiveGasUsage professional = state->gasUsage(true);
    EXPECT_NEAR(*professional.sac, 14.32, 0.005);
    EXPECT_EQ(std::llround(*professional.sac * 1000), 14324);
    EXPECT_TRUE(professional.sacFromMeanDepth);
    const DiveGasUsage advanced = state->gasUsage(false);
    EXPECT_NEAR(*advanced.sac, 35.81 / 4, 0.005);
    EXPECT_FALSE(advanced.sacFromMeanDepth);

    // The same dive typed in imperial gives the same litres.
    state->setEntryImperial(true);
    // The tight tolerance holds only if the remembered metric values are used, as the rounded
    // imperial texts would give a different volume.
    EXPECT_NEAR(state->tankUse(row)->liters, use->liters, 1e-9);
    EXPECT_NEAR(*state->gasUsage(true).sac, *professional.sac, 1e-9);
}

TEST_F(DiveEditorUnitsTest, CopyPreviousFillsTheFormFromTheServersPreview)
{
    // The rows go straight into the database under the signed-in user, so the dives can refer to
    // them by id and the preview can return their names.
    const std::string owner = server->userId(demoEmail);
    server->exec("INSERT INTO sites(id, owner_id, name, latitude, longitude, created_at) VALUES "
                 "('site-copy', '"
        + owner + "', 'Copy Reef', 12.5, -61.25, 0)");
    server->exec(
        "INSERT INTO categories(id, owner_id, name, created_at) VALUES ('cat-copy', '" + owner + "', 'Fun dives', 0)");
    server->exec(
        "INSERT INTO trips(id, owner_id, name, created_at) VALUES ('trip-copy', '" + owner + "', 'Bonaire 2031', 0)");
    server->exec(
        "INSERT INTO operators(id, owner_id, name, created_at) VALUES ('op-copy', '" + owner + "', 'Reef School', 0)");

    const QDateTime first = QDateTime::fromString(QStringLiteral("2031-05-01T09:00:00.000Z"), Qt::ISODateWithMs);
    DiveDraft previous;
    previous.startedAt = first;
    previous.durationS = 2730;
    previous.maxDepthM = 18.3;
    previous.meanDepthM = 11.0;
    previous.stopTimeS = 180;
    previous.siteId = QStringLiteral("site-copy");
    previous.categoryId = QStringLiteral("cat-copy");
    previous.tripId = QStringLiteral("trip-copy");
    previous.operatorId = QStringLiteral("op-copy");
    run(api->createDive(token, previous));
    // A later dive is not the previous one.
    DiveDraft later = previous;
    later.startedAt = first.addDays(2);
    // Apart from its start, only the duration differs, so picking this dive by mistake would show
    // up as 10 minutes instead of 46.
    later.durationS = 600;
    run(api->createDive(token, later));
    // Both dives must have reached the server before the preview is asked for; without the later
    // one, the test could not show that it is passed over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests("POST", "/dives").size() == 2; }, 20000));

    // One day after the first dive and one day before the later one, so only the first lies before
    // this start.
    const QDateTime start = first.addDays(1);
    state->preview = run(api->divePreview(token, std::nullopt, start, std::nullopt));
    ASSERT_TRUE(state->canCopyPrevious());
    // Switched before copying, so the metric values of the preview have to be written into the
    // form in feet.
    state->setEntryImperial(true);
    state->copyFromPrevious();

    EXPECT_EQ(state->siteId, QStringLiteral("site-copy"));
    EXPECT_EQ(state->siteQuery.text(), QStringLiteral("Copy Reef"));
    EXPECT_EQ(state->siteLat, 12.5);
    EXPECT_EQ(state->siteLon, -61.25);
    EXPECT_EQ(state->categoryId, QStringLiteral("cat-copy"));
    EXPECT_EQ(state->categoryQuery.text(), QStringLiteral("Fun dives"));
    EXPECT_EQ(state->tripId, QStringLiteral("trip-copy"));
    EXPECT_EQ(state->tripQuery.text(), QStringLiteral("Bonaire 2031"));
    EXPECT_EQ(state->operatorId, QStringLiteral("op-copy"));
    EXPECT_EQ(state->operatorQuery.text(), QStringLiteral("Reef School"));
    EXPECT_EQ(state->depth.text(), QStringLiteral("60.0")); // feet
    // The copied metric value is kept as well: reading 60.0 ft back would give 18.288 m.
    EXPECT_EQ(state->parseMeters(state->depth), 18.3);
    EXPECT_EQ(state->meanDepth.text(), QStringLiteral("36.1"));
    EXPECT_EQ(state->minutes.text(), QStringLiteral("46")); // 45.5 min
    EXPECT_EQ(state->stop.text(), QStringLiteral("3"));

    // 2670 s is 44.5 min: halves go up.
    state->preview.lastDurationS = 2670;
    state->copyFromPrevious();
    // This case tells rounding up from rounding to even, which would give 44; 45.5 becomes 46
    // either way.
    EXPECT_EQ(state->minutes.text(), QStringLiteral("45"));
}

TEST_F(DiveEditorUnitsTest, APreviewWithOnlyATripFillsOnlyTheTrip)
{
    state->depth.setText(QStringLiteral("12"));
    state->minutes.setText(QStringLiteral("30"));
    state->siteQuery.setText(QStringLiteral("typed site"));
    DivePreview preview;
    preview.lastTripId = QStringLiteral("t1");
    preview.lastTripName = QStringLiteral("Zeeland");
    // A hand-made preview needs no stored dives and leaves all but the trip fields unset.
    state->preview = preview;
    state->copyFromPrevious();
    EXPECT_EQ(state->tripId, QStringLiteral("t1"));
    EXPECT_EQ(state->tripQuery.text(), QStringLiteral("Zeeland"));
    // Absent preview values must not clear what the diver has already typed, and the typed site
    // name gains no id from the copy.
    EXPECT_EQ(state->siteQuery.text(), QStringLiteral("typed site"));
    EXPECT_FALSE(state->siteId.has_value());
    EXPECT_FALSE(state->categoryId.has_value());
    EXPECT_FALSE(state->operatorId.has_value());
    EXPECT_EQ(state->depth.text(), QStringLiteral("12"));
    EXPECT_EQ(state->minutes.text(), QStringLiteral("30"));

    // Without anything to copy, nothing happens.
    state->preview = DivePreview{};
    EXPECT_FALSE(state->canCopyPrevious());
}

} // namespace
