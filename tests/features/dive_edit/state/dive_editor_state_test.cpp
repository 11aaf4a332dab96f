// The dive editor's state over real HTTP against the local server, with a
// hand-driven clock: staged loading and its staleness rules, the core's time
// limit, what a loaded dive writes into the form, the edit snapshot, the
// surface interval and the dive's place within its day.

#include "features/dive_edit/state/dive_editor_state.h"

#include "api/globe_marker.h"
#include "api/http_api.h"
#include "api/named_entity.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Builds one scripted answer. Status 0 lets the server give its real answer after the delay; any
// other status replaces it. The value of times says how many matching requests the script covers
// before the real route answers again.
localapi::ScriptedAnswer answer(std::string method, std::string path, int status, std::string body = {},
    std::chrono::milliseconds delay = {}, int times = 1)
{
    localapi::ScriptedAnswer a;
    a.method = std::move(method);
    a.path = std::move(path);
    a.status = status;
    a.body = std::move(body);
    a.delay = delay;
    a.times = times;
    return a;
}

// No zone is passed, so Qt takes this as local time. The day position and the minute comparison
// both work on local values.
QDateTime localAt(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

// The owner defaults to the same user for all peers, so a case names an owner just where a foreign
// dive matters.
DiveListItem peer(const QString &id, const QDateTime &start, std::optional<QString> owner = QStringLiteral("me"))
{
    DiveListItem item;
    item.id = id;
    item.startedAt = start;
    item.ownerId = std::move(owner);
    return item;
}

// Fixture for editors that talk to the local server. Network waits run in real time through
// qWaitFor, whereas the editor's own delays pass only when a test advances the fake clock, so a
// test can stop exactly between two steps.
class DiveEditorStateTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        // signIn() supplies the session, and the token the fixture uses for its direct calls is
        // then put in, so the editor and the test act with the same one.
        session = signIn();
        session.accessToken = token;
    }

    // Builds the editor without starting to load. A test can script answers or type into the form
    // first and then call scheduleHydration().
    std::unique_ptr<DiveEditorState> editor(DiveEditorArgs args)
    {
        return std::make_unique<DiveEditorState>(*api, session, std::move(args), clock);
    }

    // A dive of the demo user on the server.
    QString makeDive(const QString &notes, bool repetitive = false)
    {
        DiveDraft draft;
        // A day apart: the server refuses overlapping dives.
        draft.startedAt
            = QDateTime::fromString(QStringLiteral("2031-03-04T09:00:00.000Z"), Qt::ISODateWithMs).addDays(m_made++);
        draft.durationS = 2400;
        draft.maxDepthM = 18.3;
        draft.notes = notes;
        draft.repetitive = repetitive;
        const DiveListItem item = run(api->createDive(token, draft));
        // Waits for the create call to show in the log, so that clearing the log below cannot miss
        // it and leave it among the editor's requests.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !server->requests("POST", "/dives").empty(); }, 20000));
        EXPECT_EQ(run(api->getDive(token, item.id)).notes, notes);
        // The tests count requests, so the ones made here must not be among them.
        server->clearLog();
        return item.id;
    }

    // True once the server has logged at least one such request since the last clearLog().
    bool requested(const std::string &method, const std::string &path)
    {
        return !server->requests(method, path).empty();
    }

    Session session;
    FakeClock clock;
    // Googletest builds a new fixture for each test, so the day offset starts at 0 again every
    // time.
    int m_made = 0;
};

// ---- staleness ----

TEST_F(DiveEditorStateTest, ClosedEditorWritesNothingFromPendingAnswers)
{
    const QString id = makeDive(QStringLiteral("From the server"));
    const std::string path = "/dives/" + id.toStdString();
    // Closing is tried both ways: dispose() leaves an object whose fields can still be read, while
    // destruction leaves nothing for a late answer to write to.
    for (const bool destroy : {false, true}) {
        server->clearLog();
        // Holding both the dive and the logbook settings keeps the first stage of loading open
        // until the editor has been closed.
        server->script(heldUntilReleased("GET", path));
        server->script(heldUntilReleased("GET", "/me/logbook"));
        DiveEditorArgs args;
        args.existingDiveId = id;
        auto state = editor(args);
        state->scheduleHydration();
        // The editor must be closed with requests on their way; closing it earlier would test an
        // editor that had not asked for anything.
        ASSERT_TRUE(QTest::qWaitFor([&] { return requested("GET", "/me/logbook"); }, 20000));
        if (destroy) {
            state.reset(); // the answers arrive at a destroyed editor (ASan watches)
        } else {
            state->dispose();
        }
        // The held answers reach the closed editor (one may reach the server
        // only now, so it is let go until none is left).
        ASSERT_TRUE(QTest::qWaitFor([&] { return answerHeldRequests(); }, 20000));
        if (!destroy) {
            // A closed editor does not even finish its loading state, since the late answers are
            // dropped before they touch a field.
            EXPECT_TRUE(state->hydrating);
            EXPECT_EQ(state->notes.text(), QString());
            EXPECT_FALSE(state->previewLoaded);
        }
        // The preview is asked for after the held answers, so a request for it would mean that a
        // closed editor went on to its next stage.
        EXPECT_FALSE(requested("GET", "/dives/preview")) << destroy;
    }
}

TEST_F(DiveEditorStateTest, SteppingOnMakesTheOlderEditorsAnswersStale)
{
    const QString first = makeDive(QStringLiteral("First"));
    const QString second = makeDive(QStringLiteral("Second"));
    // The first editor's dive answers only once let go; the second's at once.
    server->script(heldUntilReleased("GET", "/dives/" + first.toStdString()));

    DiveEditorArgs a;
    a.existingDiveId = first;
    // A stepping editor waits 200 ms before it loads, which is why the clock is advanced after
    // each scheduleHydration() in these tests.
    a.stepping = true;
    auto older = editor(a);
    older->scheduleHydration();
    clock.advance(200ms);
    // The older request has to be out before the newer editor starts, or there would be no late
    // answer to drop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requested("GET", "/dives/" + first.toStdString()); }, 20000));

    DiveEditorArgs b = a;
    b.existingDiveId = second;
    auto newer = editor(b);
    // The older editor is neither disposed of nor destroyed, so the start of the newer one is the
    // only thing that can make its answers stale.
    newer->scheduleHydration();
    clock.advance(200ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !newer->hydrating; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerHeldRequests(); }, 20000)); // the older editor's answers arrive
    EXPECT_EQ(newer->notes.text(), QStringLiteral("Second"));
    EXPECT_EQ(older->notes.text(), QString());
    EXPECT_TRUE(older->hydrating);
}

TEST_F(DiveEditorStateTest, SteppingEditorReplacedWithin200msSendsNothing)
{
    const QString first = makeDive(QStringLiteral("First"));
    const QString second = makeDive(QStringLiteral("Second"));
    DiveEditorArgs a;
    a.existingDiveId = first;
    a.stepping = true;
    auto older = editor(a);
    older->scheduleHydration();
    // At 150 ms the older editor is still in its 200 ms wait, so its load has not begun.
    clock.advance(150ms);
    DiveEditorArgs b = a;
    b.existingDiveId = second;
    auto newer = editor(b);
    newer->scheduleHydration();
    // The older editor goes after the newer one was scheduled, the order in which a replacement
    // happens. Its pending timer must go with it.
    older.reset();
    // The clock now stands at 350 ms, well past the moment at which the older editor would have
    // loaded.
    clock.advance(200ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !newer->hydrating; }, 20000))
        << newer->sheetMessage.value_or(QString()).toStdString() << newer->notes.text().toStdString() << [&] {
               std::string all;
               for (const auto &r : server->requestLog())
                   all += r.method + " " + r.path + "\n";
               return all;
           }();
    EXPECT_FALSE(requested("GET", "/dives/" + first.toStdString()));
    // Exactly one request: the quick step must not make the newer editor load twice either.
    EXPECT_EQ(server->requests("GET", "/dives/" + second.toStdString()).size(), 1u);
}

TEST_F(DiveEditorStateTest, DiveAnswerWithAnotherIdIsDropped)
{
    const QString asked = makeDive(QStringLiteral("Asked"));
    const QString other = makeDive(QStringLiteral("Other"));
    // A well-formed dive whose only fault is its id, so that the id check, and not a parse
    // failure, is what rejects it.
    const std::string otherBody
        = R"({"id":")" + other.toStdString() + R"(","started_at":"2031-03-04T09:00:00Z","notes":"Other"})";
    for (const bool stepping : {false, true}) {
        server->clearLog();
        // The script covers a single request, so each pass of the loop needs its own.
        server->script(answer("GET", "/dives/" + asked.toStdString(), 200, otherBody));
        DiveEditorArgs args;
        args.existingDiveId = asked;
        args.stepping = stepping;
        auto state = editor(args);
        state->scheduleHydration();
        if (stepping)
            clock.advance(200ms);
        // Dropping the answer still has to end the loading, or the form would stay locked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->hydrating; }, 20000)) << stepping;
        EXPECT_EQ(state->notes.text(), QString()) << stepping;
        EXPECT_FALSE(state->previewLoaded) << stepping;
        // The preview depends on the dive, so without a matching record it is not requested.
        EXPECT_FALSE(requested("GET", "/dives/preview")) << stepping;
    }
}

// ---- the core's limit and the step load's retry ----

TEST_F(DiveEditorStateTest, CoreLimitReleasesTheFormAndLaterAnswersStillApply)
{
    // The 700 ms pass in real time while the limit runs on the fake clock, so the test can reach
    // the limit long before the answer arrives.
    server->script(answer("GET", "/dives/preview", 200, R"({"number":42,"day_index":1,"day_total":1})", 700ms));
    auto state = editor({});
    state->scheduleHydration();
    // The request must be pending first; otherwise the limit could pass before there was anything
    // to wait for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requested("GET", "/dives/preview"); }, 20000));
    EXPECT_TRUE(state->hydrating);
    clock.advance(DiveEditorState::coreLimit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->hydrating; }, 2000));
    // The limit settles the preview as if there were no earlier dive: loaded, with no prior dive
    // and not repetitive. A new dive has no stored flag that this could overwrite.
    EXPECT_TRUE(state->previewLoaded);
    EXPECT_TRUE(state->noPriorDive);
    EXPECT_FALSE(state->repetitive);
    // Passing the limit does not make the answer stale, so the number is filled in when it comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->preview.number == 42; }, 20000));
}

// A slow open of an existing dive must not turn its stored repetitive flag
// off: the next save would store that.
TEST_F(DiveEditorStateTest, CoreLimitKeepsAnExistingDivesRepetitiveFlag)
{
    // The flag is stored as true, the opposite of what the limit falls back to for a new dive.
    const QString id = makeDive(QStringLiteral("Second dive of the day"), true);
    server->script(answer("GET", "/dives/preview", 200, R"({"number":7})", 700ms));
    DiveEditorArgs args;
    args.existingDiveId = id;
    auto state = editor(args);
    state->scheduleHydration();
    // First the record has to be read and the preview be under way, so that the limit strikes with
    // the stored flag already in the form.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->repetitive; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return requested("GET", "/dives/preview"); }, 20000));
    clock.advance(DiveEditorState::coreLimit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->hydrating; }, 2000));
    EXPECT_TRUE(state->previewLoaded);
    EXPECT_TRUE(state->repetitive);
    // Having no preview answer is no proof that there was no earlier dive, so the notice stays off
    // for a stored dive.
    EXPECT_FALSE(state->noPriorDive);
}

// Past the core's limit the form is free, but a stored dive cannot be saved
// until its record is read; a record that does not come says why.
TEST_F(DiveEditorStateTest, AStoredDiveSavesOnlyOnceItsRecordIsRead)
{
    const QString id = makeDive(QStringLiteral("Slow to open"));
    const std::string path = "/dives/" + id.toStdString();
    for (const bool fails : {false, true}) {
        // The failing or delayed answer of one pass must not reach the next.
        server->clearScripts();
        if (fails)
            server->script(answer("GET", path, 500, R"({"detail":"down"})"));
        else
            server->script(answer("GET", path, 0, {}, 1500ms));
        DiveEditorArgs args;
        args.existingDiveId = id;
        auto state = editor(args);
        // Even before loading starts a stored dive cannot be saved: the blank form would overwrite
        // the record.
        EXPECT_FALSE(state->canSave()) << fails;
        state->scheduleHydration();
        if (fails) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !state->hydrating; }, 20000));
            // The form is released after the failure, but saving stays off, since the record was
            // not read.
            EXPECT_FALSE(state->canSave());
            EXPECT_TRUE(state->sheetMessage.has_value());
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return requested("GET", path); }, 20000));
        // The record is still up to 1500 ms of real time away when the limit passes, which gives
        // the state to be tested: a free form without its record.
        clock.advance(DiveEditorState::coreLimit);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->hydrating; }, 1000));
        EXPECT_FALSE(state->canSave());
        // Saving is released by the arrival of the record itself, with no further action from the
        // user.
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->canSave(); }, 20000));
        EXPECT_EQ(state->notes.text(), QStringLiteral("Slow to open"));
    }
}

TEST_F(DiveEditorStateTest, StepLoadRetriesOnceAfter500msThenShowsTheError)
{
    const QString id = makeDive(QStringLiteral("Retry me"));
    const std::string path = "/dives/" + id.toStdString();
    for (const bool secondSucceeds : {false, true}) {
        server->clearLog();
        server->clearScripts();
        // Covering one request lets the retry reach the real dive; covering two makes the retry
        // fail as well.
        server->script(answer("GET", path, 503, R"({"detail":"down"})", {}, secondSucceeds ? 1 : 2));
        DiveEditorArgs args;
        args.existingDiveId = id;
        args.stepping = true;
        auto state = editor(args);
        state->scheduleHydration();
        clock.advance(200ms);
        // The timer shows that the first failure has been read. Advancing the clock before it
        // exists would use up the time without counting towards the delay.
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.hasTimer(DiveEditorState::stepRetryDelay); }, 20000));
        EXPECT_EQ(server->requests("GET", path).size(), 1u);
        // 499 ms and then 1 ms pin the delay to exactly 500 ms: no second request before, one
        // after.
        clock.advance(499ms);
        EXPECT_EQ(server->requests("GET", path).size(), 1u);
        clock.advance(1ms);
        if (secondSucceeds) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return state->notes.text() == QLatin1String("Retry me"); }, 20000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return state->previewLoaded; }, 20000));
            // A failure that the retry made good is not shown to the user.
            EXPECT_FALSE(state->sheetMessage);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return state->sheetMessage.has_value(); }, 20000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !state->hydrating; }, 20000));
            ASSERT_TRUE(waitUntilAnswered()); // anything the failure started has answered
            // Two requests in all, so the second failure does not start a third attempt.
            EXPECT_EQ(server->requests("GET", path).size(), 2u);
            // After a failed record none of the later stages may run: no settings, preview or
            // sightings are fetched for a dive that did not load.
            EXPECT_FALSE(requested("GET", "/me/logbook"));
            EXPECT_FALSE(requested("GET", "/dives/preview"));
            EXPECT_FALSE(requested("GET", path + "/sightings"));
            EXPECT_FALSE(state->previewLoaded);
        }
    }
}

// ---- what a loaded dive writes ----

TEST_F(DiveEditorStateTest, ApplyExistingFillsTheFormInTheEntryUnits)
{
    DiveListItem seed;
    seed.id = QStringLiteral("d1");
    seed.startedAt = localAt(2031, 3, 4, 10, 0);
    // The seed's buddy ids differ from those of the detail below, so a name can be found by its
    // position but not by its id.
    seed.buddyIds = {QStringLiteral("b-seed"), QStringLiteral("b-seed-2")};
    seed.buddyNames = {QStringLiteral("Seed Buddy"), QStringLiteral("Seed Second")};
    DiveEditorArgs args;
    args.existingDiveId = QStringLiteral("d1");
    args.seed = seed;
    auto state = editor(args);
    // The units are set by hand and applyExisting() is called directly, so no loading is needed
    // and no settings from the server can replace them.
    state->logbookSettings.units = QStringLiteral("imperial");
    state->logbookSettings.tempScale = QStringLiteral("f");

    DiveDetail d;
    d.id = QStringLiteral("d1");
    d.startedAt = seed.startedAt;
    // 18.288 m is exactly 60 ft, so the expected text has no rounding in it.
    d.maxDepthM = 18.288;
    d.waterTempC = 20.0;
    d.current = 5;
    d.wavesize = 1;
    d.seaState = QStringLiteral("2");
    // The blanks and the Dutch word check that a stored label is trimmed and mapped to the
    // editor's own key.
    d.weather = QStringLiteral(" Zonnig ");
    d.repetitive = true;
    d.buddyIds = {QStringLiteral("b1"), QStringLiteral("b2")};
    // The detail gives oxygen as a fraction, unlike the per mille of an import. 0.22 lies within
    // one percent of air; 0.23 and 0.19 lie two away.
    for (const auto &[position, o2] : {std::pair{0, 0.22}, std::pair{1, 0.23}, std::pair{2, 0.19}}) {
        DiveCylinder cylinder;
        cylinder.position = position;
        cylinder.o2 = o2;
        cylinder.startBar = 200;
        d.cylinders.append(cylinder);
    }
    state->applyExisting(d, false);

    // 18.288 / 0.3048 is 60.0, and 20 degrees Celsius is 20 * 9 / 5 + 32 = 68.0 Fahrenheit.
    EXPECT_EQ(state->depth.text(), QStringLiteral("60.0"));
    EXPECT_EQ(state->water.text(), QStringLiteral("68.0"));
    EXPECT_EQ(state->current, QStringLiteral("medium_to_strong"));
    EXPECT_EQ(state->sea, QStringLiteral("small_to_normal"));
    EXPECT_EQ(state->weather, QStringLiteral("sunny"));
    EXPECT_TRUE(state->repetitive);
    const struct
    {
        int row;
        const char *o2;
        const char *gas;
    } tanks[] = {{0, "22", "air"}, {1, "23", "nitrox"}, {2, "19", "nitrox"}};
    for (const auto &t : tanks) {
        EXPECT_EQ(state->tanks[size_t(t.row)]->o2Percent->text(), QLatin1String(t.o2)) << t.row;
        EXPECT_EQ(state->tanks[size_t(t.row)]->gas, QLatin1String(t.gas)) << t.row;
    }
    // 200 bar is 2900.8 psi, shown as a whole number.
    EXPECT_EQ(state->tanks[0]->startPressure->text(), QStringLiteral("2901"));
    // The detail names no buddies: the list row's names fill in.
    EXPECT_EQ(state->buddyId, QStringLiteral("b1"));
    // The first buddy goes into the main field and the second into the first extra row, each with
    // the seed's name at the same position.
    EXPECT_EQ(state->buddyQuery.text(), QStringLiteral("Seed Buddy"));
    EXPECT_EQ(state->extraParty[0]->buddyId, QStringLiteral("b2"));
    EXPECT_EQ(state->extraParty[0]->query->text(), QStringLiteral("Seed Second"));

    // An untouched imperial text reads back as the stored metric value; a
    // typed one is converted.
    EXPECT_EQ(state->parseMeters(state->depth), 18.288);
    EXPECT_EQ(state->parseCelsius(state->water), 20.0);
    EXPECT_EQ(state->parsePressure(*state->tanks[0]->startPressure), 200.0);
    // The text 60 differs from the 60.0 the editor wrote, so it counts as typed and the remembered
    // metric value no longer applies.
    state->depth.setText(QStringLiteral("60"));
    EXPECT_NEAR(*state->parseMeters(state->depth), 18.288, 1e-9);
    // The converted value differs from 18.288 in its last bits. That tiny difference is what tells
    // a conversion from the remembered number.
    EXPECT_NE(state->parseMeters(state->depth), 18.288);
    state->water.setText(QStringLiteral("50"));
    EXPECT_NEAR(*state->parseCelsius(state->water), 10.0, 1e-9);

    // Buddies from the detail win over the seed's.
    DiveDetail named = d;
    // One name for two ids: the first comes from the detail, and the second still falls back to
    // the seed, so the choice is made for each position.
    named.buddyNames = {QStringLiteral("Detail Buddy")};
    auto other = editor(args);
    other->applyExisting(named, false);
    EXPECT_EQ(other->buddyQuery.text(), QStringLiteral("Detail Buddy"));
    EXPECT_EQ(other->extraParty[0]->query->text(), QStringLiteral("Seed Second"));
}

TEST_F(DiveEditorStateTest, CatalogueNotesAreCutAndFillOnlyEmptyNotes)
{
    auto state = editor({});
    // One character over the limit of 800, the shortest text that has to be cut.
    const QString long801 = QString(801, QLatin1Char('n'));
    state->rememberCatalogNotes(long801);
    EXPECT_EQ(state->catalogNotes->size(), 800);
    EXPECT_EQ(state->notes.text(), long801.left(800));
    auto typed = editor({});
    typed->notes.setText(QStringLiteral("My own words"));
    typed->rememberCatalogNotes(QStringLiteral("Catalogue"));
    EXPECT_EQ(typed->notes.text(), QStringLiteral("My own words"));
    // The catalogue text is remembered even when it is not put into the notes.
    EXPECT_EQ(typed->catalogNotes, QStringLiteral("Catalogue"));
}

// A new dive started from a site takes the site's values and its top ten
// animals and plants, over the site routes of the local server.
TEST_F(DiveEditorStateTest, SitePrefillFillsTheFormAndTheTopTenOfItsLife)
{
    const std::string user = server->userId(demoEmail);
    // The rows go straight into the server's database, and the editor then reads them through the
    // ordinary routes.
    server->exec("INSERT INTO sites(id, owner_id, name, country_code, region, latitude, longitude, created_at) "
                 "VALUES ('reef1', '"
        + user + "', 'House Reef', 'EG', 'South Sinai', 28.5, 34.5, 0)");
    // The notes are one character over the limit, and the typical depth of 14 differs from the 9
    // typed below, so cutting and keeping can both be seen.
    server->exec("INSERT INTO site_details(site_id, catalog_notes, typical_depth_m, visibility_m, current_level, "
                 "air_c, surface_c, weather_label) VALUES ('reef1', '"
        + std::string(801, 'n') + "', 14, 25, 5, 30, 27, 'Zonnig')");
    // Fifteen of each kingdom, ranked 0 to 14, so the top ten of each are ranks 0 to 9 and five of
    // each must be left out.
    for (int i = 0; i < 15; ++i) {
        for (const char *kingdom : {"animalia", "plantae"}) {
            const std::string taxon = std::string(kingdom) + "-" + std::to_string(i);
            server->exec("INSERT INTO site_life(site_id, taxon_id, scientific_name, kingdom, rank) VALUES ('reef1', '"
                + taxon + "', '" + taxon + "', '" + kingdom + "', " + std::to_string(i) + ")");
        }
    }
    DiveEditorArgs args;
    args.siteId = QStringLiteral("reef1");
    args.prefillFromSite = true;
    auto state = editor(args);
    // Already sighted: not added again.
    state->sightings.append(SightingDraft{TaxonHit{.id = QStringLiteral("animalia-3")}, std::nullopt, std::nullopt});
    // Typed before loading starts, so the prefill meets a field that is already filled.
    state->depth.setText(QStringLiteral("9"));
    state->scheduleHydration();
    // This flag is set once the site's life has been added, so the wait covers the sightings
    // checked below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->sightingsFromSite; }, 20000));
    EXPECT_EQ(state->siteQuery.text(), QStringLiteral("House Reef"));
    // The country is stored as the code EG and shown by its name.
    EXPECT_EQ(state->sitePlaceLine, QStringLiteral("South Sinai, Egypt"));
    EXPECT_EQ(state->notes.text(), QString(800, QLatin1Char('n')));
    EXPECT_EQ(state->depth.text(), QStringLiteral("9")) << "a typed depth stays";
    EXPECT_EQ(state->visHor.text(), QStringLiteral("25.0"));
    EXPECT_EQ(state->air.text(), QStringLiteral("30.0"));
    EXPECT_EQ(state->current, QStringLiteral("medium_to_strong"));
    EXPECT_EQ(state->weather, QStringLiteral("sunny"));
    EXPECT_EQ(state->siteLat, 28.5);
    // Ten animals and ten plants. The animal sighted beforehand counts as one of the ten, so nine
    // are added and rank 10 does not move up to replace it.
    ASSERT_EQ(state->sightings.size(), 20);
    QSet<QString> ids;
    for (const SightingDraft &sighting : state->sightings)
        ids.insert(sighting.taxon.id);
    // As many distinct ids as sightings, so animalia-3 is not listed twice.
    EXPECT_EQ(ids.size(), 20);
    EXPECT_FALSE(ids.contains(QStringLiteral("animalia-10")));
    EXPECT_TRUE(ids.contains(QStringLiteral("plantae-9")));

    // An empty life list adds nothing and sets no hint.
    auto empty = editor({});
    empty->addSiteLife({});
    EXPECT_TRUE(empty->sightings.isEmpty());
    EXPECT_FALSE(empty->sightingsFromSite);
}

// ---- the edit snapshot ----

TEST_F(DiveEditorStateTest, SnapshotComparesValuesNotSpellings)
{
    // Edits are tracked in a stepping editor that is not read-only, so stepping must be set for
    // these cases to report anything.
    DiveEditorArgs args;
    args.existingDiveId = QStringLiteral("d1");
    args.stepping = true;
    // Ten seconds past the minute: 40 s more is still the same minute, while 50 s more lands
    // exactly on the next one.
    const auto base = localAt(2031, 3, 4, 10, 0).addSecs(10);
    // Each case loads one value and types another. Numbers are compared rounded to four decimals,
    // with comma or point; coordinates to five, so 12.345671 and 12.345674 are the same place;
    // free text without its outer blanks, but with its inner ones.
    const struct
    {
        const char *name;
        std::function<void(DiveEditorState &)> loaded;
        std::function<void(DiveEditorState &)> typed;
        bool edit;
    } cases[] = {
        {"2,50 equals 2.5", [](DiveEditorState &s) { s.depth.setText(QStringLiteral("2.5")); },
            [](DiveEditorState &s) { s.depth.setText(QStringLiteral("2,50")); }, false},
        {"2.50 with a blank", [](DiveEditorState &s) { s.depth.setText(QStringLiteral("2.5")); },
            [](DiveEditorState &s) { s.depth.setText(QStringLiteral("2.50 ")); }, false},
        {"2.51 differs", [](DiveEditorState &s) { s.depth.setText(QStringLiteral("2.5")); },
            [](DiveEditorState &s) { s.depth.setText(QStringLiteral("2.51")); }, true},
        {"1.23456 equals 1.2346", [](DiveEditorState &s) { s.weight.setText(QStringLiteral("1.23456")); },
            [](DiveEditorState &s) { s.weight.setText(QStringLiteral("1.2346")); }, false},
        {"12 L differs from 12L", [](DiveEditorState &s) { s.tanks[0]->description->setText(QStringLiteral("12 L")); },
            [](DiveEditorState &s) { s.tanks[0]->description->setText(QStringLiteral("12L")); }, true},
        {"description blank", [](DiveEditorState &s) { s.tanks[0]->description->setText(QStringLiteral("12 L")); },
            [](DiveEditorState &s) { s.tanks[0]->description->setText(QStringLiteral("12 L ")); }, false},
        {"gear order",
            [](DiveEditorState &s) {
                s.gear = {QStringLiteral("hood"), QStringLiteral("gloves")};
            },
            [](DiveEditorState &s) {
                // The same two items are put back in the opposite order, so just the order
                // differs.
                s.gear.clear();
                s.gear.append(QStringLiteral("gloves"));
                s.gear.append(QStringLiteral("hood"));
            },
            false},
        {"same minute", [base](DiveEditorState &s) { s.startedAt = base; },
            [base](DiveEditorState &s) { s.startedAt = base.addSecs(40); }, false},
        {"minute boundary", [base](DiveEditorState &s) { s.startedAt = base; },
            [base](DiveEditorState &s) { s.startedAt = base.addSecs(50); }, true},
        {"sixth decimal", [](DiveEditorState &s) { s.siteLat = 12.345671; },
            [](DiveEditorState &s) { s.siteLat = 12.345674; }, false},
        {"fifth decimal", [](DiveEditorState &s) { s.siteLat = 12.34567; },
            [](DiveEditorState &s) { s.siteLat = 12.34568; }, true},
    };
    for (const auto &c : cases) {
        auto state = editor(args);
        ASSERT_TRUE(state->tracksEdits());
        // What is written inside absorbHydration() becomes part of the baseline; the same write
        // outside it would be reported as an edit.
        state->absorbHydration([&] { c.loaded(*state); });
        EXPECT_FALSE(state->hasUnsavedEdits()) << c.name;
        c.typed(*state);
        EXPECT_EQ(state->hasUnsavedEdits(), c.edit) << c.name;
    }
}

TEST_F(DiveEditorStateTest, SnapshotKeysInOrder)
{
    auto state = editor({});
    const QStringList keys = DiveEditorState::editSnapshotKeys();
    // 38 text fields come first, followed by 33 other values. A new field needs a key of its own,
    // and these positions move with it.
    EXPECT_EQ(keys.size(), 38 + 33);
    EXPECT_EQ(keys.first(), QStringLiteral("text.siteQuery"));
    EXPECT_EQ(keys.at(37), QStringLiteral("text.compSerial"));
    EXPECT_EQ(keys.at(38), QStringLiteral("started"));
    EXPECT_EQ(keys.last(), QStringLiteral("party"));
    const EditSnapshot snap = state->editSnapshot();
    // Equal sizes together with the loop below show that the snapshot has exactly the listed keys,
    // none missing and none extra.
    EXPECT_EQ(snap.size(), keys.size());
    for (const QString &key : keys)
        EXPECT_TRUE(snap.contains(key)) << key.toStdString();
    EXPECT_EQ(snap.value(QStringLiteral("text.compSource")), QStringLiteral("manual"));
    // A blank row is not an empty string: it carries the defaults of 21 percent, steel and air,
    // and the empty parts between the bars keep each value in its position.
    EXPECT_EQ(snap.value(QStringLiteral("tank.0")), QStringLiteral("|||||21||steel|air"));
    // The three standard roles are listed even without a person, so choosing one changes the value
    // and not the number of parts.
    EXPECT_EQ(snap.value(QStringLiteral("party")),
        QStringLiteral("buddy:null::null|divemaster:null::null|instructor:null::null"));
    // Absent values are not all spelled alike: a missing rating is the word null, a missing
    // latitude an empty string.
    EXPECT_EQ(snap.value(QStringLiteral("rating")), QStringLiteral("null"));
    EXPECT_EQ(snap.value(QStringLiteral("siteLat")), QString());
}

TEST_F(DiveEditorStateTest, LoadingWritesAreNoEditsButEarlierTypingIs)
{
    const QString id = makeDive(QStringLiteral("Loaded notes"));
    // Status 0 keeps the real answers and merely holds them back, which leaves time to type while
    // they are on their way.
    server->script(answer("GET", "/dives/" + id.toStdString(), 0, {}, 300ms));
    server->script(answer("GET", "/me/logbook", 0, {}, 300ms));
    DiveEditorArgs args;
    args.existingDiveId = id;
    args.stepping = true;
    auto state = editor(args);
    state->scheduleHydration();
    clock.advance(200ms);
    // The user types into a field before loading filled the others.
    state->price.setText(QStringLiteral("45"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->previewLoaded && !state->listsLoading; }, 20000));
    ASSERT_TRUE(waitUntilAnswered()); // every answer of the loading has been read
    EXPECT_EQ(state->notes.text(), QStringLiteral("Loaded notes"));
    // The typed price is still an edit, so the loaded values were added to the baseline one by
    // one; a new snapshot of the whole form would have swallowed it.
    EXPECT_TRUE(state->hasUnsavedEdits());
    state->price.setText(QString());
    // Emptying the field brings back its value from before the typing, so edits are found by
    // comparison and not by a flag that stays set.
    EXPECT_FALSE(state->hasUnsavedEdits());

    // Read-only and non-stepping editors never report edits.
    for (const auto &[stepping, readOnly] : {std::pair{true, true}, std::pair{false, false}}) {
        DiveEditorArgs other;
        other.stepping = stepping;
        other.readOnly = readOnly;
        auto quiet = editor(other);
        // Text is typed all the same, so the result comes from the mode and not from an unchanged
        // form.
        quiet->notes.setText(QStringLiteral("typed"));
        EXPECT_FALSE(quiet->tracksEdits());
        EXPECT_FALSE(quiet->hasUnsavedEdits());
    }
}

// ---- the lists stage ----

QStringList hitNames(const QList<NamedEntity> &hits)
{
    QStringList names;
    for (const NamedEntity &hit : hits)
        names.append(hit.name);
    return names;
}

// All markers share one position, because the look-up tests tell them apart by id, layer and
// label.
GlobeMarker marker(const QString &id, const QString &layer, const QString &label)
{
    GlobeMarkerFields m;
    m.siteId = id;
    m.layer = layer;
    m.label = label;
    m.position = {28.5, 34.5};
    return m;
}

// A list answer of n rows named prefix 1..n.
std::string rows(const char *prefix, int n)
{
    // For the prefix site the first row has the id site1 and the name "site 1". The comma is
    // written before every row but the first, which keeps the JSON valid; n = 0 gives an empty
    // list.
    std::string items;
    for (int i = 1; i <= n; ++i) {
        items += std::string(i > 1 ? "," : "") + R"({"id":")" + prefix + std::to_string(i) + R"(","name":")" + prefix
            + " " + std::to_string(i) + R"("})";
    }
    return R"({"items":[)" + items + "]}";
}

TEST_F(DiveEditorStateTest, ListsStageFillsTheHitsFromTheLookUps)
{
    server->seedDemoLogbook(demoEmail);
    // The expected hits are asked from the server itself, so the test checks how they are merged
    // and not how the server searches.
    const QList<NamedEntity> dahab = run(api->searchSites(token, QStringLiteral("Dahab")));
    ASSERT_FALSE(dahab.isEmpty());
    // The first marker below takes over this id and name, so the premise is checked before it is
    // used.
    ASSERT_EQ(dahab[0].name, QStringLiteral("Blue Hole Dahab"));
    DiveEditorArgs args;
    // The own site is on the globe too; it is listed once, as the server's hit.
    args.sites = {marker(dahab[0].id, QStringLiteral("own"), QStringLiteral("Blue Hole Dahab")),
        marker(QStringLiteral("m-silfra"), QStringLiteral("other"), QStringLiteral("Silfra North")),
        marker(QStringLiteral("m-lagoon"), QStringLiteral("other"), QStringLiteral("Dahab Lagoon"))};
    auto state = editor(args);
    // Written in lower case, while the marker labels have capitals: markers are matched without
    // regard to case. "Silfra North" does not hold the text and drops out.
    state->siteQuery.setText(QStringLiteral("dahab"));
    state->scheduleHydration();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->previewLoaded && !state->listsLoading; }, 20000));

    // The server's hits come first, then the matching markers whose id is not among them.
    EXPECT_EQ(hitNames(state->siteHits), hitNames(dahab) + QStringList{QStringLiteral("Dahab Lagoon")});
    EXPECT_EQ(state->siteHits.first().source, QStringLiteral("own"));
    EXPECT_EQ(state->siteHits.last().source, QStringLiteral("other"));
    EXPECT_EQ(state->siteHits.last().secondary, QStringLiteral("other"));
    EXPECT_EQ(hitNames(state->categoryHits),
        (QStringList{QStringLiteral("Night dives"), QStringLiteral("Training"), QStringLiteral("Wrecks")}));
    EXPECT_EQ(state->categoryHits[0].source, QStringLiteral("category"));
    EXPECT_EQ(state->categoryHits[0].secondary, QStringLiteral("Category"));
    EXPECT_EQ(state->tripHits.size(), 4);
    EXPECT_EQ(state->tripHits[0].source, QStringLiteral("trip"));
    EXPECT_EQ(state->tripHits[0].secondary, QStringLiteral("Trip"));
    EXPECT_EQ(hitNames(state->operatorHits),
        (QStringList{QStringLiteral("Blue Hole Dive Base"), QStringLiteral("Buddy Dive Bonaire"),
            QStringLiteral("Duikcentrum Zeeland"), QStringLiteral("Sinai Divers")}));
    EXPECT_EQ(state->operatorHits[3].secondary, QStringLiteral("Dahab"));
    // The lists are asked for without a filter; the sites with the field's text.
    EXPECT_EQ(server->requests("GET", "/sites").back().query, "q=dahab");
    // The query parameter is sent even when it is empty.
    EXPECT_EQ(server->requests("GET", "/trips").back().query, "q=");

    // Long answers are cut: 12 sites (the server's first, markers after), 8 of each list.
    server->script(answer("GET", "/sites", 200, rows("site", 11)));
    server->script(answer("GET", "/categories", 200, rows("category", 10)));
    server->script(answer("GET", "/trips", 200, rows("trip", 9)));
    server->script(answer("GET", "/operators", 200, rows("school", 12)));
    auto full = editor(args);
    full->siteQuery.setText(QStringLiteral("a"));
    full->scheduleHydration();
    ASSERT_TRUE(QTest::qWaitFor([&] { return full->previewLoaded && !full->listsLoading; }, 20000));
    ASSERT_EQ(full->siteHits.size(), 12);
    EXPECT_EQ(full->siteHits[10].name, QStringLiteral("site 11"));
    // This marker was left out above as a duplicate. The scripted rows do not contain its id, so
    // here it is added.
    EXPECT_EQ(full->siteHits[11].name, QStringLiteral("Blue Hole Dahab")); // the first marker holding "a"
    EXPECT_EQ(full->categoryHits.size(), 8);
    EXPECT_EQ(full->tripHits.size(), 8);
    ASSERT_EQ(full->operatorHits.size(), 8);
    // The first eight are kept in the order they came; nothing is sorted before the cut.
    EXPECT_EQ(full->operatorHits.last().name, QStringLiteral("school 8"));
}

TEST_F(DiveEditorStateTest, RelatedNamesFetchTheSchoolMissingFromTheHits)
{
    server->seedDemoLogbook(demoEmail);
    const DiveListResult dives = run(api->listDives(token, 100));
    // The search goes through the details, since operatorId is read from there; it stops at the
    // first dive that names a school.
    std::optional<QString> diveId;
    for (const DiveListItem &item : dives.items) {
        if (run(api->getDive(token, item.id)).operatorId) {
            diveId = item.id;
            break;
        }
    }
    ASSERT_TRUE(diveId);
    // In the second pass the follow-up look-up comes back empty as well, so no name can be found
    // for the school.
    for (const bool secondFails : {false, true}) {
        server->clearLog();
        // The loading's suggestions miss the dive's school.
        server->script(answer("GET", "/operators", 200, R"({"items":[]})", {}, secondFails ? 2 : 1));
        DiveEditorArgs args;
        args.existingDiveId = diveId;
        args.stepping = true;
        auto state = editor(args);
        state->scheduleHydration();
        clock.advance(200ms);
        // One request comes from the lists stage; the second is the follow-up made because the
        // dive's school was not among the first hits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->requests("GET", "/operators").size() == 2; }, 20000))
            << secondFails;
        ASSERT_TRUE(waitUntilAnswered()); // the second list of schools has been read
        // The id is kept even when its name stays unknown; dropping it would take the school off
        // the dive at the next save.
        EXPECT_TRUE(state->operatorId) << secondFails;
        if (secondFails) {
            EXPECT_EQ(state->operatorQuery.text(), QString());
            EXPECT_FALSE(state->operatorLabel);
        } else {
            EXPECT_FALSE(state->operatorQuery.text().isEmpty());
            EXPECT_EQ(state->operatorLabel, state->operatorQuery.text());
        }
        // What loading wrote is no edit.
        EXPECT_FALSE(state->hasUnsavedEdits()) << secondFails;
    }
}

// ---- surface interval and day position ----

TEST(DiveEditorSurfaceInterval, TwelveHoursIsTheLimit)
{
    // The previous dive is counted back from this start, so msBefore is the gap between the two
    // dives.
    const QDateTime start = localAt(2031, 3, 4, 20, 0);
    const struct
    {
        qint64 msBefore;
        std::optional<qint64> minutes;
    } cases[] = {
        {12LL * 3600 * 1000, 720},
        {12LL * 3600 * 1000 + 1, std::nullopt},
        {0, 0},
        {-1, std::nullopt},
        {59'999, 0},
        {60'000, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(surfaceIntervalMinutes(start.addMSecs(-c.msBefore), start), c.minutes) << c.msBefore;
    // Without a known end of the previous dive there is no interval, which differs from an
    // interval of 0.
    EXPECT_EQ(surfaceIntervalMinutes(std::nullopt, start), std::nullopt);
}

TEST_F(DiveEditorStateTest, RecalcSurfaceIntervalSetsTheNotice)
{
    auto state = editor({});
    state->startedAt = localAt(2031, 3, 4, 20, 0);
    // Set beforehand, so that the second half of the test can see it being turned off.
    state->repetitive = true;
    state->preview.previousEndedAt = state->startedAt.addSecs(-12 * 3600);
    state->recalcSurfaceInterval();
    EXPECT_EQ(state->si.text(), QStringLiteral("720"));
    EXPECT_FALSE(state->noPriorDive);
    // One millisecond past the limit clears the text of the first half, shows the notice and takes
    // back the repetitive flag, all in the same call.
    state->preview.previousEndedAt = state->startedAt.addMSecs(-12LL * 3600 * 1000 - 1);
    state->recalcSurfaceInterval();
    EXPECT_EQ(state->si.text(), QString());
    EXPECT_TRUE(state->noPriorDive);
    EXPECT_FALSE(state->repetitive);
}

TEST_F(DiveEditorStateTest, DayPositionFromPeers)
{
    const QDateTime start = localAt(2031, 3, 4, 10, 0);
    const struct
    {
        const char *name;
        QList<DiveListItem> peers;
        // The place of the dive within its day, then the number of dives that day, both counted
        // from 1.
        std::pair<qint64, qint64> position;
    } cases[] = {
        {"one before, one after",
            {peer("a", start.addSecs(-7200)), peer("me-dive", start), peer("c", start.addSecs(7200))}, {2, 3}},
        {"another owner", {peer("a", start.addSecs(-7200), QStringLiteral("them")), peer("c", start.addSecs(60))},
            {1, 2}},
        {"23:30 the day before", {peer("a", localAt(2031, 3, 3, 23, 30)), peer("c", start.addSecs(60))}, {1, 2}},
        {"equal starts by id", {peer("a", start), peer("z", start)}, {2, 3}},
    };
    for (const auto &c : cases) {
        // The seed has the same owner as the default peers, which is what makes them count towards
        // its day.
        DiveListItem seed = peer(QStringLiteral("me-dive"), start);
        DiveEditorArgs args;
        args.existingDiveId = seed.id;
        args.seed = seed;
        args.dayPeers = c.peers;
        auto state = editor(args);
        EXPECT_EQ(state->dayPosition(), c.position) << c.name;
    }
    // A new dive reads the preview's position: 1/1 until it arrives.
    auto fresh = editor({});
    // Just the number is set; the day position is not, so the defaults of the preview show
    // through.
    fresh->preview.number = 1;
    EXPECT_EQ(fresh->dayPosition(), std::make_pair(qint64(1), qint64(1)));
    UiCopy::bind(QStringLiteral("en"));
    // The date after this prefix is not compared, so the check does not depend on how it is
    // written.
    EXPECT_TRUE(fresh->diveNumberText().startsWith(QStringLiteral("Dive number 1  ·  1/1 on ")));
}

} // namespace
