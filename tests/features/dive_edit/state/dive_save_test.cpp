// The dive editor's save over real HTTP against the local server: the checks
// that stop it before any write, the draft's bodies by level, the related
// records created exactly once, media, sightings, the follow-up questions,
// and what a failure or a stopped server keeps.

#include "features/dive_edit/state/dive_save.h"

#include "api/api_exception.h"
#include "api/dive_social_records.h"
#include "api/http_api.h"
#include "api/media_records.h"
#include "api/named_entity.h"
#include "data/contact_checks.h"
#include "features/dive_edit/state/ask_send_dive_store.h"
#include "features/dive_edit/state/category_save_gate.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "l10n/ui_copy.h"
#include "offline/offline_engine.h"
#include "offline/outbox_op.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/temp_settings.h"

#include <QSettings>
#include <QTest>

#include <boost/json.hpp>

#include <algorithm>

#include <gtest/gtest.h>

namespace bj = boost::json;

namespace {

// Builds one scripted answer that the local server gives in place of its own. By default it is
// used up after one request, so a retry meets the real server again; with times at -1 it holds
// until the scripts are cleared.
localapi::ScriptedAnswer saveAnswer(std::string method, std::string path, int status, std::string body = {}, int times = 1)
{
    localapi::ScriptedAnswer a;
    a.method = std::move(method);
    a.path = std::move(path);
    a.status = status;
    a.body = std::move(body);
    a.times = times;
    return a;
}

// A species hit with nothing but its id, which is enough for the save to post a sighting.
TaxonHit taxon(const char *id)
{
    TaxonHit hit;
    hit.id = QString::fromLatin1(id);
    return hit;
}

// What the save asked of the overlays.
struct Asked
{
    // Each call of the dialog adds one list, so the outer size counts the dialogs and the inner
    // list holds the keys shown.
    QList<QStringList> missing;
    int overlap = 0;
    QStringList uploadFailures;
    int sitePhotos = 0;
    QList<QStringList> invites;
    int signoffOffers = 0;
    // Whether the editor still counted as saving when the sign-off offer came.
    QList<bool> savingAtOffer;
    int sendOffers = 0;
    int closed = 0;
    // The one input among these records: the answer the hook gives to the site-photo question.
    // Tests that count attaches set it to false, since a yes adds one attach per photo for the
    // site.
    bool adoptPhotos = true;
    QStringList snacks;
};

// Runs saveDive against the local server as a signed-in user. A test prepares an editor, calls
// save, and then reads three places: the editor's state, what the hooks wrote into asked, and the
// server's request log. The counts in asked add up over all saves of one test.
class DiveSaveTest : public SignedInServerTest
{
protected:
    // The base class goes first because the token used here comes from it. The verified address
    // lets a dive be shared; the tests that need another session change this one before they make
    // their editor.
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        session = signIn();
        session.accessToken = token;
        session.emailVerified = true;
    }

    std::unique_ptr<DiveEditorState> editor(DiveEditorArgs args = {})
    {
        auto state = std::make_unique<DiveEditorState>(*api, session, std::move(args), clock);
        // The editor is put in the state it has once loading is over. A stored dive with
        // detailLoaded still false is refused by the save.
        state->hydrating = false;
        state->detailLoaded = true;
        // Each editor of a test starts one day after the previous one: 6 May at 10:00, then 7 May,
        // and so on. Dives saved in the same test therefore do not overlap, which would stop the
        // save.
        state->startedAt = QDateTime(QDate(2032, 5, 6), QTime(10, 0)).addDays(m_made++);
        return state;
    }

    // A complete new dive at a typed site.
    void fill(DiveEditorState &s, const QString &site = QStringLiteral("Blue Hole"))
    {
        s.siteQuery.setText(site);
        // Together with the typed name this makes the save create a site. A test at a stored site
        // sets siteId afterwards, and the id then decides.
        s.newSite = true;
        s.depth.setText(QStringLiteral("18"));
        s.minutes.setText(QStringLiteral("45"));
    }

    // Every hook only notes its call. The coroutine hooks contain no co_await, so they are done
    // before the call returns and read the captured this while their closure still exists; a
    // suspension added before such a read would make that depend on how long the closure lives.
    DiveSaveHooks hooks()
    {
        DiveSaveHooks h;
        h.warnMissingFields = [this](QStringList keys) -> QCoro::Task<void> {
            asked.missing << keys;
            co_return;
        };
        h.warnOverlap = [this]() -> QCoro::Task<void> {
            ++asked.overlap;
            co_return;
        };
        // A plain function, not a task: the save shows the notice and does not wait for an answer.
        h.showUploadFailure = [this](QString text) { asked.uploadFailures << text; };
        h.askAdoptSitePhotos = [this]() -> QCoro::Task<bool> {
            ++asked.sitePhotos;
            co_return asked.adoptPhotos;
        };
        // The callback that takes the buddy question's yes or no is left unnamed and is not run.
        // The tests see who would be invited, without any request that the answer would cause.
        h.inviteAdopt = [this](QStringList names, std::function<QCoro::Task<void>(bool)>) -> QCoro::Task<void> {
            asked.invites << names;
            co_return;
        };
        h.offerSignoff = [this](QString, QList<SignoffPartyEntry>) -> QCoro::Task<void> {
            ++asked.signoffOffers;
            // Offers are counted in every test, but the saving flag is noted only where a test has
            // named the editor to watch.
            if (watched)
                asked.savingAtOffer << watched->saving;
            co_return;
        };
        h.sendToBuddies = [this](QString) -> QCoro::Task<void> {
            ++asked.sendOffers;
            co_return;
        };
        h.showSnack = [this](QString text) { asked.snacks << text; };
        h.close = [this] { ++asked.closed; };
        return h;
    }

    // Runs the save to its end and returns the dive's id, or nothing when the save did not
    // complete. Nothing does not mean that no dive was stored: savedDiveId tells that.
    std::optional<QString> save(DiveEditorState &s, bool keepOpen = false)
    {
        DiveSaveOptions options;
        options.keepOpen = keepOpen;
        return run(saveDive(s, *api, hooks(), options));
    }

    // Requests that write: anything but GET.
    std::vector<std::string> writes() const
    {
        std::vector<std::string> out;
        for (const localapi::LoggedRequest &r : server->requestLog()) {
            if (r.method != "GET")
                out.push_back(r.method + " " + r.path);
        }
        return out;
    }

    // Counts exact names with the source "own" only, so a similar name or a hit from another
    // source cannot be taken for a second copy of the created site.
    qsizetype sitesNamed(const QString &name)
    {
        qsizetype n = 0;
        for (const NamedEntity &site : run(api->searchSites(token, name)))
            n += site.name == name && site.source == QLatin1String("own") ? 1 : 0;
        return n;
    }

    Session session;
    FakeClock clock;
    Asked asked;
    // Not owned. A test sets it just before the save and clears it right after, so it does not
    // outlive the editor it points to.
    DiveEditorState *watched = nullptr;
    int m_made = 0;
};

// ---- checks ----

TEST_F(DiveSaveTest, ChecksStopTheSaveBeforeAnyWrite)
{
    {
        // Read-only and signed out: nothing, not even a message.
        DiveEditorArgs args;
        // A read-only editor with complete fields: the refusal comes from the mode alone, not from
        // a missing value.
        args.readOnly = true;
        auto s = editor(args);
        fill(*s);
        EXPECT_EQ(save(*s), std::nullopt);
        EXPECT_EQ(s->sheetMessage, std::nullopt);
        // Taken away before the second editor is made, and put back at the end of the block
        // because the later blocks need a signed-in session.
        session.accessToken.reset();
        auto signedOut = editor();
        fill(*signedOut);
        EXPECT_EQ(save(*signedOut), std::nullopt);
        EXPECT_EQ(signedOut->sheetMessage, std::nullopt);
        session.accessToken = token;
    }
    {
        session.emailVerified = false;
        auto s = editor();
        fill(*s);
        // Sharing is what makes the unconfirmed address matter, so the visibility is set and
        // everything else is valid.
        s->visibility = QStringLiteral("buddies");
        EXPECT_EQ(save(*s), std::nullopt);
        EXPECT_EQ(s->sheetMessage, QStringLiteral("Confirm your email to share dives."));
        session.emailVerified = true;
    }
    {
        auto s = editor();
        // All three required fields are missing in different ways: a site of spaces only, a depth
        // of zero and a duration nobody typed.
        s->siteQuery.setText(QStringLiteral("   "));
        s->depth.setText(QStringLiteral("0"));
        EXPECT_EQ(save(*s), std::nullopt);
        EXPECT_EQ(s->sheetMessage, QStringLiteral("Fill in at least dive site, maximum depth and duration."));
        // One dialog with three keys, not three dialogs. The hook receives the keys; joinItems
        // turns them into the words of the sentence.
        ASSERT_EQ(asked.missing.size(), 1);
        EXPECT_EQ(asked.missing.first(),
            (QStringList{QStringLiteral("reqSite"), QStringLiteral("reqMaxDepth"), QStringLiteral("reqDuration")}));
        EXPECT_EQ(UiCopy::t("fillMinBeforeSave", {{"items", joinItems(asked.missing.first())}}),
            QStringLiteral("Fill in at least dive site, maximum depth and duration before saving."));
        // A refused save has to lower the flag again, or the editor would go on counting as
        // saving.
        EXPECT_FALSE(s->saving);
    }
    {
        // A stored dive whose record has not been read yet: saving would
        // write the list row's few fields over it.
        DiveEditorArgs args;
        args.existingDiveId = QStringLiteral("d1");
        auto s = editor(args);
        fill(*s);
        s->detailLoaded = false;
        // Empties the log so that the check below speaks of this save alone.
        server->clearLog();
        EXPECT_EQ(save(*s), std::nullopt);
        EXPECT_TRUE(writes().empty());
        EXPECT_FALSE(s->saving);
    }
    {
        // Invalid e-mail of a new buddy stops; a slot's only above basic.
        auto s = editor();
        fill(*s);
        s->newBuddy = true;
        s->buddyQuery.setText(QStringLiteral("Mara"));
        // An address without a domain. The field is optional, so an empty one would pass, but a
        // half-typed one stops the save.
        s->buddyEmail.setText(QStringLiteral("mara@"));
        EXPECT_EQ(save(*s), std::nullopt);
        EXPECT_EQ(s->sheetMessage, QStringLiteral("Enter a valid email address or leave the field empty."));
        EXPECT_FALSE(s->saving);
        // Takes the first buddy out again, so that the slot's address is the only one left to
        // complain about.
        s->newBuddy = false;
        s->buddyQuery.setText({});
        s->extraParty[0]->isNew = true;
        s->extraParty[0]->email->setText(QStringLiteral("no address"));
        // Asked directly, without a save: the same bad text is ignored at the level the editor
        // starts with and reported once the level is advanced.
        EXPECT_EQ(optionalContactError(*s), std::nullopt);
        s->level = QStringLiteral("advanced");
        EXPECT_EQ(optionalContactError(*s), QStringLiteral("Enter a valid email address or leave the field empty."));
    }
    EXPECT_TRUE(writes().empty());
}

TEST_F(DiveSaveTest, RequiredFieldsReadTheEntryUnits)
{
    auto s = editor();
    // A chosen site counts as filled in although its text field is empty, so the rows below vary
    // depth and duration only.
    s->siteId = QStringLiteral("site-1");
    // Each row gives the typed texts and the keys expected back. "0,5" is accepted with its
    // decimal comma and " 45 " with its spaces, while a negative depth, a duration of zero and a
    // word that is no number all count as missing.
    struct Case
    {
        const char *depth;
        const char *minutes;
        QStringList missing;
    } cases[] = {
        {"0,5", " 45 ", {}},
        {"-3", "45", {QStringLiteral("reqMaxDepth")}},
        {"18", "0", {QStringLiteral("reqDuration")}},
        {"18", "abc", {QStringLiteral("reqDuration")}},
    };
    for (const Case &c : cases) {
        s->depth.setText(QString::fromLatin1(c.depth));
        s->minutes.setText(QString::fromLatin1(c.minutes));
        EXPECT_EQ(missingRequiredFields(*s), c.missing) << c.depth << " / " << c.minutes;
    }
    EXPECT_EQ(joinItems({QStringLiteral("reqSite")}), QStringLiteral("dive site"));
    EXPECT_EQ(joinItems({QStringLiteral("reqSite"), QStringLiteral("reqDuration")}),
        QStringLiteral("dive site and duration"));
}

TEST_F(DiveSaveTest, OverlapInThePreviewStopsWithTheOverlapDialog)
{
    // The overlap is reported by the preview, which is a GET, so the save can stop before its
    // first write. A dive id is enough to stop it; the null number only changes the dialog's text.
    server->script(saveAnswer("GET", "/dives/preview", 200,
        R"({"number": 7, "day_index": 1, "day_total": 1, "overlap_dive_id": "other-dive", "overlap_number": null})"));
    auto s = editor();
    fill(*s);
    EXPECT_EQ(save(*s), std::nullopt);
    EXPECT_EQ(s->sheetMessage, QStringLiteral("This dive overlaps"));
    EXPECT_EQ(asked.overlap, 1);
    EXPECT_FALSE(s->saving);
    // The editor stays open, so the diver can correct the time and save again.
    EXPECT_EQ(asked.closed, 0);
    // Without a number the dialog says "—", without a start nothing.
    EXPECT_TRUE(overlapBodyText(*s).contains(QStringLiteral("(dive —, )"))) << overlapBodyText(*s).toStdString();
    EXPECT_TRUE(writes().empty());
}

// ---- the draft ----

TEST_F(DiveSaveTest, DraftBodiesFollowTheLevel)
{
    // Fills in many things the basic level does not show, then builds the body at the level the
    // editor starts with. What was typed earlier at a higher level must not slip into a basic
    // dive.
    auto s = editor();
    fill(*s);
    s->buddyId = QStringLiteral("b1");
    s->categoryId = QStringLiteral("c1");
    s->tripId = QStringLiteral("t1");
    s->weight.setText(QStringLiteral("6"));
    s->water.setText(QStringLiteral("24"));
    s->notes.setText(QStringLiteral("  lovely  "));
    s->sightings << SightingDraft{taxon("taxon-chelonia-mydas"), std::nullopt, std::nullopt};
    s->tanks[0]->size->setText(QStringLiteral("12"));
    s->current = QStringLiteral("strong");
    DiveSaveIds ids;
    // The category reaches the draft through the ids and has passed the level's rule first; at the
    // basic level the chosen "c1" must not appear in the body.
    ids.categoryId = resolveCategoryIdForSave(s->categoryId, false, s->level);
    const bj::object basicNew = buildDiveDraft(*s, ids).toJson();
    // For a new dive a list may be absent or empty, as both store nothing. The single values below
    // have to be absent altogether.
    EXPECT_TRUE(!basicNew.contains("buddy_ids") || basicNew.at("buddy_ids").as_array().empty());
    for (const char *key : {"category_id", "trip_id", "weights", "water_temp_c", "divemaster_id", "current"})
        EXPECT_FALSE(basicNew.contains(key)) << key;
    EXPECT_TRUE(!basicNew.contains("notes") || basicNew.at("notes").as_string().empty());
    for (const char *key : {"cylinders", "gear_items", "computers"})
        EXPECT_TRUE(!basicNew.contains(key) || basicNew.at(key).as_array().empty()) << key;

    // Patches of a stored dive leave what the level does not show alone.
    DiveEditorArgs existing;
    // An existing id makes this a stored dive, whose body is a patch. Here the absence of a key is
    // what counts: a key that is sent, even with an empty value, would speak for a field the diver
    // cannot see.
    existing.existingDiveId = QStringLiteral("d1");
    auto e = editor(existing);
    fill(*e);
    e->level = QStringLiteral("advanced");
    const bj::object advanced = buildDiveDraft(*e, {}).toPatchJson();
    EXPECT_FALSE(advanced.contains("mean_depth_m"));
    EXPECT_FALSE(advanced.contains("tissue_model"));
    // Cylinders belong to what the advanced level shows, so the key is sent even though fill has
    // touched no tank.
    EXPECT_TRUE(advanced.contains("cylinders"));
    e->level = QStringLiteral("basic");
    const bj::object basic = buildDiveDraft(*e, {}).toPatchJson();
    for (const char *key : {"mean_depth_m", "tissue_model", "current", "weather", "sea_state", "wavesize",
             "visibility_ver_m", "cylinders", "gear_items", "computers", "divemaster_id", "instructor_id"})
        EXPECT_FALSE(basic.contains(key)) << key;
    // Only a field the level shows may be sent: tissue_model is missing from the advanced and
    // basic patches above and appears here.
    e->level = QStringLiteral("professional");
    EXPECT_TRUE(buildDiveDraft(*e, {}).toPatchJson().contains("tissue_model"));
}

TEST_F(DiveSaveTest, DraftGasCurrentAndUnits)
{
    auto s = editor();
    fill(*s);
    s->level = QStringLiteral("advanced");
    // The same tank serves all rows below, so every row sets both the gas and the percentage and
    // nothing is left over from the row before.
    TankDraft &tank = *s->tanks[0];
    // The size is what makes the tank a cylinder; without it the draft would hold none and the
    // rows below would have nothing to read.
    tank.size->setText(QStringLiteral("12"));
    tank.gas = QStringLiteral("nitrox");
    // Typed percentage to stored fraction: 32 gives 0.32, 150 is limited to 1.0, and an empty
    // nitrox field falls back to air's 0.21. With air the percentage is ignored, so a leftover 32
    // still gives 0.21.
    struct Gas
    {
        const char *gas;
        const char *o2;
        double fraction;
    } gases[] = {{"nitrox", "32", 0.32}, {"nitrox", "150", 1.0}, {"nitrox", "", 0.21}, {"air", "32", 0.21}};
    for (const Gas &g : gases) {
        tank.gas = QString::fromLatin1(g.gas);
        tank.o2Percent->setText(QString::fromLatin1(g.o2));
        const DiveDraft d = buildDiveDraft(*s, {});
        // ASSERT, because the next check reads the first cylinder.
        ASSERT_EQ(d.cylinders.size(), 1u);
        EXPECT_DOUBLE_EQ(d.cylinders[0].at("gasmix").at("o2").to_number<double>(), g.fraction) << g.o2;
    }
    // A tank with only a description sends no cylinder.
    tank.size->setText({});
    tank.description->setText(QStringLiteral("pony"));
    EXPECT_TRUE(buildDiveDraft(*s, {}).cylinders.empty());

    // Two keys share the number 5, so the number alone cannot tell which was chosen. "other" has
    // no number and leaves the current unset.
    for (const auto &[key, level] : std::vector<std::pair<QString, std::optional<qint64>>>{
             {QStringLiteral("strong"), 5}, {QStringLiteral("medium_to_strong"), 5}, {QStringLiteral("other"), {}}}) {
        s->current = key;
        EXPECT_EQ(buildDiveDraft(*s, {}).current, level) << key.toStdString();
    }

    // Depth and temperature have separate flags, and the draft holds metric values whatever was
    // typed: 60 ft x 0.3048 = 18.288 m, and (68 - 32) x 5 / 9 = 20 °C.
    s->entryImperial = true;
    s->entryFahrenheit = true;
    s->depth.setText(QStringLiteral("60"));
    s->water.setText(QStringLiteral("68"));
    const DiveDraft imperial = buildDiveDraft(*s, {});
    EXPECT_NEAR(*imperial.maxDepthM, 18.288, 1e-9);
    EXPECT_NEAR(*imperial.waterTempC, 20.0, 1e-9);
}

TEST_F(DiveSaveTest, StoredConditionTextsNoOptionHoldsAreSentBack)
{
    DiveEditorArgs args;
    args.existingDiveId = QStringLiteral("d1");
    auto s = editor(args);
    fill(*s);
    DiveDetail detail;
    detail.id = QStringLiteral("d1");
    // Texts that match none of the editor's choices, as a stored dive may hold them. If they were
    // dropped on loading, a save that changes something else would wipe them.
    detail.weather = QStringLiteral("Hazy sunshine");
    detail.seaState = QStringLiteral("Choppy");
    detail.suit = QStringLiteral("Semi-dry 6.5");
    detail.logLevel = QStringLiteral("advanced");
    s->applyExisting(detail, false);
    s->level = QStringLiteral("advanced");
    DiveDraft d = buildDiveDraft(*s, {});
    EXPECT_EQ(d.weather, QStringLiteral("Hazy sunshine"));
    EXPECT_EQ(d.seaState, QStringLiteral("Choppy"));
    EXPECT_EQ(d.suit, QStringLiteral("Semi-dry 6.5"));
    // The diver's own choice wins.
    s->weather = QStringLiteral("rain");
    s->sea = QStringLiteral("big_waves");
    s->wetsuit = QStringLiteral("5 mm");
    d = buildDiveDraft(*s, {});
    EXPECT_EQ(d.weather, QStringLiteral("rain"));
    EXPECT_EQ(d.seaState, QStringLiteral("big_waves"));
    EXPECT_EQ(d.suit, QStringLiteral("5 mm"));
}

// ---- records ----

TEST_F(DiveSaveTest, KeepOpenSaveThenSaveCreatesEveryRecordOnce)
{
    // Every kind of related record is typed as new text, without an id. The first save has to
    // write the created ids back into the editor, because the second one runs on the same state.
    auto s = editor();
    fill(*s);
    s->level = QStringLiteral("advanced");
    s->newBuddy = true;
    s->buddyQuery.setText(QStringLiteral("Mara Visser"));
    s->buddyEmail.setText(QStringLiteral("mara@example.test"));
    s->categoryQuery.setText(QStringLiteral("Wrecks"));
    s->tripQuery.setText(QStringLiteral("Egypt 2032"));
    s->operatorQuery.setText(QStringLiteral("Reef Divers"));
    // The second extra slot is the divemaster's; the stored dive is compared with its buddy id at
    // the end.
    s->extraParty[1]->query->setText(QStringLiteral("Sam DM"));
    s->sightings << SightingDraft{taxon("taxon-chelonia-mydas"), std::nullopt, std::nullopt}
                 << SightingDraft{taxon("taxon-manta-alfredi"), std::nullopt, std::nullopt};

    // With keepOpen the dive is stored and the editor remains, which is the case where a second
    // save could create everything again.
    const std::optional<QString> first = save(*s, true);
    ASSERT_TRUE(first) << s->sheetMessage.value_or(QString()).toStdString();
    EXPECT_EQ(asked.closed, 0);
    EXPECT_FALSE(s->saving);
    // The id is set and the "new" mark is gone. Either one left as it was would let the next save
    // create the record a second time.
    EXPECT_TRUE(s->siteId && !s->newSite);
    EXPECT_TRUE(s->buddyId && !s->newBuddy);
    EXPECT_TRUE(s->categoryId && s->tripId && s->operatorId);
    EXPECT_TRUE(s->extraParty[1]->buddyId);
    // keepOpen asks only the site-photo question (and here there are no photos).
    EXPECT_TRUE(asked.invites.isEmpty());
    EXPECT_EQ(asked.signoffOffers, 0);

    const std::optional<QString> second = save(*s);
    ASSERT_EQ(second, first);
    EXPECT_EQ(asked.closed, 1);
    // The log was not cleared between the saves, so one request per path covers both of them. The
    // second save reaches the dive by another way than POST.
    for (const char *path : {"/sites", "/categories", "/trips", "/operators", "/dives"})
        EXPECT_EQ(server->requests("POST", path).size(), 1u) << path;
    // The buddy and the divemaster, once each.
    EXPECT_EQ(server->requests("POST", "/buddies").size(), 2u);
    EXPECT_EQ(sitesNamed(QStringLiteral("Blue Hole")), 1);
    // Two and not four: the second save knows which sightings the first has already sent.
    EXPECT_EQ(run(api->listSightings(token, *first)).size(), 2);
    const DiveDetail stored = run(api->getDive(token, *first));
    EXPECT_EQ(stored.siteId, s->siteId);
    EXPECT_EQ(stored.divemasterId, s->extraParty[1]->buddyId);
}

TEST_F(DiveSaveTest, TheTypedSiteIsCreatedAsTheFormsPendingNewSite)
{
    auto s = editor();
    // The spaces around the name and the region are there to be trimmed, both in the pending site
    // and in the body sent.
    fill(*s, QStringLiteral("  Salt Pier "));
    s->newSite = true;
    s->siteCountryCode = QStringLiteral("BQ");
    s->siteCountry.setText(QStringLiteral("Bonaire"));
    s->siteRegion.setText(QStringLiteral(" Kralendijk "));
    s->siteWater.setText(QStringLiteral("sea"));
    s->altitude = QStringLiteral("0..850");
    s->siteLat = 12.084;
    s->siteLon = -68.284;
    // Taken before the save, since the save turns the pending site into a stored one. The request
    // body is then compared with it field by field, so the form's preview of the site and the site
    // that is created cannot drift apart.
    const std::optional<NewSite> pending = s->pendingNewSite();
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->name, QStringLiteral("Salt Pier"));
    EXPECT_EQ(pending->countryCode, QStringLiteral("BQ"));
    EXPECT_EQ(pending->region, QStringLiteral("Kralendijk"));

    ASSERT_TRUE(save(*s)) << s->sheetMessage.value_or(QString()).toStdString();
    const auto created = server->requests("POST", "/sites");
    ASSERT_EQ(created.size(), 1u);
    const boost::json::object body = boost::json::parse(created[0].body).as_object();
    EXPECT_EQ(body.at("name").as_string(), pending->name.toStdString());
    EXPECT_EQ(body.at("country_code").as_string(), pending->countryCode->toStdString());
    EXPECT_EQ(body.at("region").as_string(), pending->region.toStdString());
    EXPECT_EQ(body.at("water_type").as_string(), pending->waterType.toStdString());
    EXPECT_EQ(body.at("altitude_class").as_string(), pending->altitudeClass->toStdString());
    // as_double needs a number sent with a fraction, which both coordinates have; an integer in
    // the body would throw here.
    EXPECT_EQ(body.at("latitude").as_double(), *pending->latitude);
    EXPECT_EQ(body.at("longitude").as_double(), *pending->longitude);
    // Created once, it is the dive's site: nothing is pending any more.
    EXPECT_TRUE(s->siteId);
    EXPECT_FALSE(s->pendingNewSite());
}

TEST_F(DiveSaveTest, FailureAfterTheWriteKeepsTheDiveAndTheRetryPatchesIt)
{
    auto s = editor();
    fill(*s);
    s->level = QStringLiteral("advanced");
    s->pendingMedia << PendingMedia{std::nullopt, QStringLiteral("a.jpg"), "jpeg-a", QStringLiteral("image/jpeg")};
    s->sightings << SightingDraft{taxon("taxon-chelonia-mydas"), std::nullopt, std::nullopt};
    // The sighting is refused once: the dive and its photo are kept.
    server->script(saveAnswer("POST", "/dives/*", 500, R"({"detail": "busy"})", 1));
    EXPECT_EQ(save(*s), std::nullopt);
    // The save reports no success, yet the id is kept in the editor. It is what turns the next
    // attempt into a patch.
    ASSERT_TRUE(s->savedDiveId);
    EXPECT_EQ(s->sheetMessage, QStringLiteral("Species could not be added to the dive"));
    EXPECT_FALSE(s->saving);
    EXPECT_EQ(asked.closed, 0);
    // The photo went up before the failure: no upload notice, nothing left to send.
    EXPECT_TRUE(s->pendingMedia.isEmpty());
    EXPECT_TRUE(asked.uploadFailures.isEmpty());
    const QString diveId = *s->savedDiveId;

    // From here the log holds the retry alone, so the empty lists below prove that neither the
    // dive, the site nor the photo is sent twice.
    server->clearLog();
    EXPECT_EQ(save(*s), diveId);
    EXPECT_EQ(asked.closed, 1);
    EXPECT_TRUE(server->requests("POST", "/dives").empty());
    EXPECT_EQ(server->requests("PATCH", "/dives/" + diveId.toStdString()).size(), 1u);
    EXPECT_EQ(server->requests("POST", "/sites").size(), 0u);
    EXPECT_TRUE(server->requests("POST", "/media/upload").empty());
    // The refused sighting arrived with the retry, and the photo of the first attempt is still
    // there once.
    EXPECT_EQ(run(api->listSightings(token, diveId)).size(), 1);
    EXPECT_EQ(run(api->listDiveMedia(token, diveId)).size(), 1);
}

TEST_F(DiveSaveTest, RefusedPhotoUploadStaysQueuedAndTheDiveIsKept)
{
    auto s = editor();
    fill(*s);
    s->pendingMedia << PendingMedia{std::nullopt, QStringLiteral("a.jpg"), "jpeg-a", QStringLiteral("image/jpeg")};
    // Refused once, so the flush further down reaches the real server.
    server->script(saveAnswer("POST", "/media/upload", 500, R"({"detail": "disk full"})", 1));
    const std::optional<QString> id = save(*s);
    // Unlike a refused sighting, a refused photo does not make the save fail: the outbox takes it
    // over, so the editor may finish.
    ASSERT_TRUE(id);
    // The outbox keeps the photo and sends it with the next flush.
    EXPECT_EQ(offline->pendingCount(), 1);
    run(api->flushOffline());
    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_EQ(run(api->listDiveMedia(token, *id)).size(), 1);
}

// ---- media ----

TEST_F(DiveSaveTest, LibraryItemsAreAttachedByIdAndARefusedAttachUploadsTheirBytes)
{
    const std::string me = server->userId(demoEmail);
    // The media belongs to the signed-in user and has content on the server. The pending items
    // below carry no bytes, so the save has to fetch them before it can upload.
    const QString refused = QString::fromStdString(server->addMedia(me, "image/jpeg", "card bytes of a reef"));
    const QString library = QString::fromStdString(server->addMedia(me, "image/jpeg", "library reef"));
    auto s = editor();
    fill(*s);
    DiveMediaItem a, b;
    a.id = QStringLiteral("att-1");
    b.id = QStringLiteral("att-2");
    s->attachedMedia << a << b;
    // The first item's attach is refused: its card bytes go up as a new upload.
    s->pendingMedia << PendingMedia{refused, QStringLiteral("r.jpg"), {}, QStringLiteral("image/jpeg")}
                    << PendingMedia{library, QStringLiteral("l.jpg"), {}, QStringLiteral("image/jpeg")};
    server->script(saveAnswer("POST", "/media/" + refused.toStdString() + "/attach", 403));
    // fill creates a new site, so the question about its photos will come. A yes would attach the
    // library item a second time, for the site, and the count of one below would no longer hold.
    asked.adoptPhotos = false;
    const std::optional<QString> id = save(*s);
    ASSERT_TRUE(id) << s->sheetMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(s->pendingMedia.isEmpty());
    EXPECT_EQ(server->requests("POST", "/media/upload").size(), 1u);
    ASSERT_EQ(server->requests("POST", "/media/" + library.toStdString() + "/attach").size(), 1u);
    // Proves where the uploaded bytes came from: they were read from the refused item's content
    // address.
    EXPECT_FALSE(server->requests("GET", "/media/" + refused.toStdString() + "/content").empty());
    // The upload is titled after the site and numbered after the two attached items.
    bool titled = false;
    // Two attached items come first, so the first pending one is number 3, and the title is the
    // site's name with that number.
    for (const localapi::LoggedRequest &r : server->requestLog())
        titled = titled || r.body.find("Blue Hole 3") != std::string::npos;
    EXPECT_TRUE(titled);
    // The uploaded copy and the attached library item. The two attached items exist only in the
    // editor's state, so the server does not list them.
    EXPECT_EQ(run(api->listDiveMedia(token, *id)).size(), 2);
}

TEST_F(DiveSaveTest, ALibraryItemThatCanNeitherBeAttachedNorReadIsNamedAndStaysPending)
{
    const std::string me = server->userId(demoEmail);
    const QString gone = QString::fromStdString(server->addMedia(me, "image/jpeg", "deleted meanwhile"));
    const QString kept = QString::fromStdString(server->addMedia(me, "image/jpeg", "library reef"));
    auto s = editor();
    fill(*s);
    s->pendingMedia << PendingMedia{gone, QStringLiteral("wreck.jpg"), {}, QStringLiteral("image/jpeg")}
                    << PendingMedia{kept, QStringLiteral("reef.jpg"), {}, QStringLiteral("image/jpeg")};
    // Both ways are closed for the whole test: the item can neither be attached nor have its
    // content read for an upload.
    server->script(saveAnswer("POST", "/media/" + gone.toStdString() + "/attach", 404, {}, -1));
    server->script(saveAnswer("GET", "/media/" + gone.toStdString() + "/content", 404, {}, -1));
    // Keeps the attach of the other item to the dive as the only one in the log.
    asked.adoptPhotos = false;
    EXPECT_FALSE(save(*s)) << "the save does not report success";
    ASSERT_TRUE(s->savedDiveId) << "the dive itself is stored";
    EXPECT_EQ(s->sheetMessage,
        QStringLiteral(
            "“wreck.jpg” was not added to this dive: it is no longer in your library. Remove it or try again."));
    // The same sentence goes to the sheet and to the upload notice, and only once although two
    // items were pending.
    EXPECT_EQ(asked.uploadFailures, QStringList{*s->sheetMessage}) << "with Try again";
    // Only the item that failed stays in the list. The other one is gone from it, so a second save
    // does not attach it again.
    ASSERT_EQ(s->pendingMedia.size(), 1);
    EXPECT_EQ(s->pendingMedia.front().sourceMediaId, gone);
    EXPECT_EQ(server->requests("POST", "/media/" + kept.toStdString() + "/attach").size(), 1u)
        << "the other items go on";
    EXPECT_TRUE(server->requests("POST", "/media/upload").empty()) << "nothing empty is uploaded";
}

TEST_F(DiveSaveTest, ABuddyAvatarWhoseTitleIsRefusedIsNamedAndNotSentAgain)
{
    auto s = editor();
    fill(*s);
    s->level = QStringLiteral("advanced");
    s->newBuddy = true;
    s->buddyQuery.setText(QStringLiteral("Mara Visser"));
    s->buddyPhoto = PendingMedia{std::nullopt, QStringLiteral("mara.jpg"), "jpeg-mara", QStringLiteral("image/jpeg")};
    // The title is set by a PATCH after the upload, so this refusal comes when the picture is
    // already on the server.
    server->script(saveAnswer("PATCH", "/media/*", 500));
    EXPECT_FALSE(save(*s)) << "the save does not report success";
    ASSERT_TRUE(s->savedDiveId) << "the dive itself is stored";
    EXPECT_EQ(s->sheetMessage, QStringLiteral("The photo of Mara Visser is saved, but its title could not be set."));
    EXPECT_EQ(asked.closed, 0);
    ASSERT_TRUE(s->buddyId);
    const auto uploads = server->requests("POST", "/media/upload");
    ASSERT_EQ(uploads.size(), 1u);
    // The pointer is read in the next check, so a missing part has to end the test here.
    ASSERT_NE(uploads[0].formPart("file"), nullptr);
    EXPECT_EQ(uploads[0].formPart("file")->content, "jpeg-mara");

    // Saving again stores the dive without a second copy of the avatar.
    server->clearLog();
    EXPECT_EQ(save(*s), s->savedDiveId);
    EXPECT_EQ(asked.closed, 1);
    // The editor has to remember that the picture is stored even though the save failed; otherwise
    // each retry would upload another copy.
    EXPECT_TRUE(server->requests("POST", "/media/upload").empty());
}

// ---- follow-up questions ----

TEST_F(DiveSaveTest, SitePhotoQuestionOnlyWhenThisSaveMadeTheSite)
{
    const std::string me = server->userId(demoEmail);
    const QString clean = QString::fromStdString(server->addMedia(me, "image/jpeg", "clean one"));
    const QString library = QString::fromStdString(server->addMedia(me, "image/jpeg", "library one"));
    auto s = editor();
    fill(*s, QStringLiteral("Canyon"));
    DiveMediaItem shown;
    // The three sources of a photo come together in this test: one already attached and clean, one
    // from the library and one picked from the device.
    shown.id = clean;
    shown.contentType = QStringLiteral("image/jpeg");
    shown.scanStatus = QStringLiteral("clean");
    s->attachedMedia << shown;
    s->pendingMedia << PendingMedia{library, QStringLiteral("l.jpg"), {}, QStringLiteral("image/jpeg")}
                    << PendingMedia{std::nullopt, QStringLiteral("p.jpg"), "picked", QStringLiteral("image/jpeg")};
    // Lets the offer hook note the saving flag of this editor.
    watched = s.get();
    ASSERT_TRUE(save(*s));
    watched = nullptr;
    EXPECT_EQ(asked.sitePhotos, 1);
    // The question does not end the save: its later steps still hold the button.
    EXPECT_EQ(asked.savingAtOffer, QList<bool>{true});
    std::vector<std::pair<std::string, std::int64_t>> siteAttaches;
    for (const localapi::LoggedRequest &r : server->requestLog()) {
        // A photo is attached to the dive and to the site through the same path. Only entity_type
        // in the body tells them apart, so the path is just the first filter.
        if (r.method != "POST" || !r.path.ends_with("/attach"))
            continue;
        const bj::object body = jsonBodyOf(r);
        // The path is media, id, attach, so the segment at index 1 is the photo's id. The log's
        // order is kept, which the checks below rely on.
        if (body.at("entity_type").as_string() == "site")
            siteAttaches.emplace_back(r.segments.at(1), body.at("sort_order").as_int64());
    }
    // Attached, library and picked photo. The id of the picked one is made by the upload, so only
    // the first two ids can be compared, while the sort order 0, 1, 2 is checked for all three.
    ASSERT_EQ(siteAttaches.size(), 3u);
    EXPECT_EQ(siteAttaches[0].first, clean.toStdString());
    EXPECT_EQ(siteAttaches[1].first, library.toStdString());
    for (std::size_t i = 0; i < siteAttaches.size(); ++i)
        EXPECT_EQ(siteAttaches[i].second, std::int64_t(i));

    // A picked site is not asked about.
    auto known = editor();
    fill(*known);
    known->siteQuery.setText(QStringLiteral("Canyon"));
    // The id of the site the first save created. This editor also has a name and the new-site mark
    // from fill, but with the id set no site is created and no question follows.
    known->siteId = s->siteId;
    known->pendingMedia << PendingMedia{std::nullopt, QStringLiteral("q.jpg"), "picked", QStringLiteral("image/jpeg")};
    ASSERT_TRUE(save(*known));
    // Still the one question of the first save, since the count runs on through the test.
    EXPECT_EQ(asked.sitePhotos, 1);
}

TEST_F(DiveSaveTest, InvitationGoesOnlyToLinkedBuddiesOfANewDive)
{
    const std::string me = server->userId(demoEmail);
    const std::string other = server->createUser("linked@example.test", "a long enough password");
    // Two buddies of the same owner that differ in linked_user_id. Only a buddy linked to an
    // account has someone who can accept an invitation.
    server->exec("INSERT INTO buddies(id, owner_id, name, linked_user_id, created_at) VALUES ('bud-linked', '" + me
        + "', 'Lin Ked', '" + other + "', 1), ('bud-plain', '" + me + "', 'Plain Buddy', NULL, 1)");
    {
        auto s = editor();
        fill(*s);
        s->level = QStringLiteral("advanced");
        s->buddyId = QStringLiteral("bud-plain");
        ASSERT_TRUE(save(*s));
        EXPECT_TRUE(asked.invites.isEmpty());
    }
    {
        auto s = editor();
        fill(*s);
        s->level = QStringLiteral("advanced");
        s->buddyId = QStringLiteral("bud-linked");
        // A linked and an unlinked buddy on the same dive: the invitation must name the first and
        // leave out the second.
        s->extraParty[0]->buddyId = QStringLiteral("bud-plain");
        const std::optional<QString> id = save(*s);
        ASSERT_TRUE(id);
        ASSERT_EQ(asked.invites.size(), 1);
        EXPECT_EQ(asked.invites.first(), QStringList{QStringLiteral("Lin Ked")});
        // One offer for each of the two dives saved so far; the sign-off does not depend on a
        // linked buddy as the invitation does.
        EXPECT_EQ(asked.signoffOffers, 2);

        // The same dive opened again: never invited, never offered to buddies.
        DiveEditorArgs args;
        args.existingDiveId = id;
        auto again = editor(args);
        fill(*again);
        // The typed name is cleared and the stored id used, so saving the dive again creates no
        // second site.
        again->siteQuery.setText({});
        again->siteId = s->siteId;
        again->level = QStringLiteral("advanced");
        again->buddyId = QStringLiteral("bud-linked");
        // Set so that the lack of a send offer below comes from the dive being an existing one,
        // not from the diver having no linked buddies.
        again->hasBuddyLinks = true;
        ASSERT_EQ(save(*again), id);
        EXPECT_EQ(asked.invites.size(), 1);
        EXPECT_EQ(asked.sendOffers, 0);
    }
}

// ---- offline ----

TEST_F(DiveSaveTest, OfflineDiveAtAKnownSiteIsQueuedAndArrivesWhole)
{
    // An empty search gives any stored site. It has to run before the link is cut, like the insert
    // of the buddy below.
    const QString site = run(api->searchSites(token, {})).value(0).id;
    ASSERT_FALSE(site.isEmpty());
    server->exec("INSERT INTO buddies(id, owner_id, name, created_at) VALUES ('bud-off', '" + server->userId(demoEmail)
        + "', 'Offline Buddy', 1)");
    localapi::ScriptedAnswer down;
    down.path = "/*";
    // Every request on every path is dropped until the scripts are cleared, which is how these
    // tests play an unreachable server.
    down.drop = true;
    down.times = -1;
    server->script(down);

    auto s = editor();
    fill(*s);
    s->siteQuery.setText({});
    s->siteId = site;
    // Deliberately its own text: the photos are titled after this label, so the titles found later
    // come from the editor and were fixed without asking the server.
    s->siteLabel = QStringLiteral("House Reef");
    s->level = QStringLiteral("advanced");
    s->buddyId = QStringLiteral("bud-off");
    s->pendingMedia << PendingMedia{std::nullopt, QStringLiteral("1.jpg"), "one", QStringLiteral("image/jpeg")}
                    << PendingMedia{std::nullopt, QStringLiteral("2.jpg"), "two", QStringLiteral("image/jpeg")};
    const std::optional<QString> id = save(*s);
    // The save succeeds with an id although no request got through. After the flush the server
    // knows the dive by this same id.
    ASSERT_TRUE(id) << s->sheetMessage.value_or(QString()).toStdString();
    EXPECT_EQ(asked.closed, 1);
    EXPECT_TRUE(s->pendingMedia.isEmpty());
    // One operation for the dive and one for each of the two photos.
    EXPECT_EQ(offline->pendingCount(), 3);

    // No questions about a dive the server does not hold yet; the diver is told where it is.
    EXPECT_EQ(asked.signoffOffers, 0);
    EXPECT_EQ(asked.snacks,
        QStringList{
            QStringLiteral("Saved on this device. The dive and its photos are sent as soon as you are online.")});

    // A new site offline stops before any write and keeps the form, in the editor's words.
    auto newSite = editor();
    fill(*newSite, QStringLiteral("Nowhere Reef"));
    newSite->pendingMedia << PendingMedia{std::nullopt, QStringLiteral("n.jpg"), "n", QStringLiteral("image/jpeg")};
    EXPECT_EQ(save(*newSite), std::nullopt);
    EXPECT_EQ(newSite->sheetMessage,
        QStringLiteral("Not saved yet: what you typed as new (site, category, trip, dive centre, buddy or their photo) "
                       "needs the server, which cannot be reached. Everything stays here: save again once you are "
                       "online."));
    EXPECT_TRUE(asked.uploadFailures.isEmpty()) << "nothing was sent, nothing failed to upload";
    EXPECT_EQ(newSite->pendingMedia.size(), 1);
    EXPECT_EQ(newSite->siteQuery.text(), QStringLiteral("Nowhere Reef"));
    EXPECT_FALSE(newSite->savedDiveId);
    // Still the three operations of the first dive: the refused save has queued nothing of its
    // own.
    EXPECT_EQ(offline->pendingCount(), 3);

    server->clearScripts();
    run(api->flushOffline());
    EXPECT_EQ(offline->pendingCount(), 0);
    const DiveDetail stored = run(api->getDive(token, *id));
    EXPECT_EQ(stored.siteId, site);
    EXPECT_EQ(stored.buddyIds, QStringList{QStringLiteral("bud-off")});
    EXPECT_EQ(run(api->listDiveMedia(token, *id)).size(), 2);
    bool titled = false;
    // The second photo is number 2, so the numbering survives the wait in the outbox.
    for (const localapi::LoggedRequest &r : server->requestLog())
        titled = titled || r.body.find("House Reef 2") != std::string::npos;
    EXPECT_TRUE(titled);
}

// The site's photos are library items: offline they wait in the outbox behind
// the dive, as attaches, with the picked file's upload, and each reaches the
// dive once when the link returns.
TEST_F(DiveSaveTest, OfflineSitePhotosWaitInTheOutboxAndEachArrivesOnce)
{
    server->seedDemoSitePhotos(demoEmail);
    QString site;
    // The name may also match a site from another source. The loop keeps the id of an own one, and
    // the photos seeded above belong to that.
    for (const NamedEntity &hit : run(api->searchSites(token, QStringLiteral("Thistlegorm"))))
        site = hit.source == QLatin1String("own") ? hit.id : site;
    ASSERT_FALSE(site.isEmpty());
    const QList<DiveMediaItem> sitePhotos = run(api->listEntityMedia(token, site, QStringLiteral("site")));
    // With fewer than two photos the check of their order in the outbox would prove nothing.
    ASSERT_GE(sitePhotos.size(), 2);
    localapi::ScriptedAnswer down;
    down.path = "/*";
    down.drop = true;
    down.times = -1;
    server->script(down);

    auto s = editor();
    fill(*s);
    s->siteQuery.setText(QStringLiteral("SS Thistlegorm"));
    s->siteId = site;
    s->siteLabel = QStringLiteral("SS Thistlegorm");
    s->newSite = false;
    for (const DiveMediaItem &photo : sitePhotos)
        s->pendingMedia << PendingMedia{
            // The media id comes first and also serves as the file name. The last value marks the
            // photo as coming from the site.
            photo.id, photo.id, photo.bytes.value_or(QByteArray()), photo.contentType, QStringLiteral("site")};
    s->pendingMedia << PendingMedia{std::nullopt, QStringLiteral("deck.jpg"), "deck", QStringLiteral("image/jpeg")};
    server->clearLog();
    const std::optional<QString> id = save(*s);
    ASSERT_TRUE(id) << s->sheetMessage.value_or(QString()).toStdString();
    EXPECT_EQ(asked.closed, 1);
    EXPECT_FALSE(s->sheetMessage) << s->sheetMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(asked.uploadFailures.isEmpty());
    EXPECT_EQ(asked.snacks.size(), 1);
    EXPECT_TRUE(s->pendingMedia.isEmpty());
    // The dive first, then each photo in the order the diver saw them.
    const QList<std::shared_ptr<const OutboxOp>> outbox = offline->store().outbox();
    // One operation for each site photo, plus the dive and the picked file.
    ASSERT_EQ(outbox.size(), sitePhotos.size() + 2);
    EXPECT_EQ(outbox.at(0)->kind, OutboxKind::CreateDive);
    for (qsizetype i = 0; i < sitePhotos.size(); ++i) {
        // The dive takes position 0, so photo i stands at i + 1. An attach has the same kind as an
        // upload; the media id is what sets it apart.
        EXPECT_EQ(outbox.at(i + 1)->kind, OutboxKind::UploadMedia);
        EXPECT_EQ(outbox.at(i + 1)->mediaId, sitePhotos.at(i).id);
    }
    EXPECT_EQ(outbox.last()->kind, OutboxKind::UploadMedia);
    // A picked file has no media on the server yet, so there is no id to attach and its bytes must
    // be uploaded.
    EXPECT_FALSE(outbox.last()->mediaId);
    EXPECT_TRUE(offline->failedOperations().isEmpty());

    server->clearScripts();
    // Drops the attempts made while the link was down, so the counts below belong to the flush
    // alone.
    server->clearLog();
    run(api->flushOffline());
    EXPECT_EQ(offline->pendingCount(), 0);
    EXPECT_EQ(server->requests("POST", "/dives").size(), 1u);
    const QList<DiveMediaItem> held = run(api->listDiveMedia(token, *id));
    ASSERT_EQ(held.size(), sitePhotos.size() + 1);
    for (const DiveMediaItem &photo : sitePhotos)
        EXPECT_EQ(
            std::count_if(held.cbegin(), held.cend(), [&](const DiveMediaItem &m) { return m.id == photo.id; }), 1);
    // The site's photos keep their own titles; the picked file is named after the site.
    EXPECT_EQ(server->requests("POST", "/media/upload").size(), 1u);
    bool titled = false;
    // The picked file comes after all site photos, so with two of them its number is 3. Only PATCH
    // requests count, as the title is set after the upload.
    for (const localapi::LoggedRequest &r : server->requestLog())
        titled = titled
            || (r.method == "PATCH"
                && r.body.find("SS Thistlegorm " + std::to_string(sitePhotos.size() + 1)) != std::string::npos);
    EXPECT_TRUE(titled);
}

TEST_F(DiveSaveTest, SightingsOfflineStayOpenAndArriveOnceLater)
{
    const QString site = run(api->searchSites(token, {})).value(0).id;
    auto s = editor();
    fill(*s);
    s->siteQuery.setText({});
    s->siteId = site;
    s->level = QStringLiteral("advanced");
    s->sightings << SightingDraft{taxon("taxon-chelonia-mydas"), std::nullopt, std::nullopt}
                 << SightingDraft{taxon("taxon-manta-alfredi"), std::nullopt, std::nullopt};
    localapi::ScriptedAnswer down;
    down.path = "/*";
    down.drop = true;
    down.times = -1;
    server->script(down);
    // A sighting has no place in the outbox, so the save cannot report success, although the dive
    // itself is queued and has its id.
    EXPECT_EQ(save(*s), std::nullopt);
    EXPECT_TRUE(s->savedDiveId);
    EXPECT_EQ(s->sheetMessage,
        QStringLiteral("Saved on this device: the dive and its photos are sent as soon as you are online. The species "
                       "need the server, so they stay here: save again once you are online."));
    EXPECT_EQ(asked.closed, 0);
    EXPECT_FALSE(s->saving);

    server->clearScripts();
    server->clearLog();
    const std::optional<QString> id = save(*s);
    // The second save goes on with the dive of the first and does not begin a new one.
    ASSERT_EQ(id, s->savedDiveId);
    EXPECT_EQ(asked.closed, 1);
    EXPECT_EQ(run(api->listSightings(token, *id)).size(), 2);
    // One request per species in this log, and two stored above: nothing of the first attempt
    // arrives as well.
    EXPECT_EQ(server->requests("POST", "/dives/" + id->toStdString() + "/sightings").size(), 2u);
}

} // namespace
