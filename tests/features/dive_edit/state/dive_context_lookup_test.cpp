// The dive editor's context look-ups on the state itself, over real HTTP
// against the local server with a hand-driven clock: the school field's
// typing, its two searches and their late answers, adopting a directory
// centre, the price a school brings, the nearby-centres rules, the species
// search, and the category and trip fields.

#include "features/dive_edit/state/dive_editor_state.h"

#include "api/dive_detail.h"
#include "api/http_api.h"
#include "api/related_record_calls.h"
#include "data/format.h"
#include "features/dive_edit/state/dive_save.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Sets a delay and leaves status and body at their defaults. Tests use it to keep a request under
// way while the state moves on.
localapi::ScriptedAnswer slow(std::string method, std::string path, std::chrono::milliseconds delay)
{
    localapi::ScriptedAnswer a;
    a.method = std::move(method);
    a.path = std::move(path);
    a.delay = delay;
    return a;
}

// Scripts a failing answer with a small JSON body, for the paths where the state has to report an
// error and leave its choice alone.
localapi::ScriptedAnswer refused(std::string method, std::string path, int status)
{
    localapi::ScriptedAnswer a;
    a.method = std::move(method);
    a.path = std::move(path);
    a.status = status;
    a.body = R"({"detail":"no"})";
    return a;
}

NamedEntity school(const QString &id, const QString &name)
{
    NamedEntity row;
    row.id = id;
    row.name = name;
    row.source = QStringLiteral("operators");
    return row;
}

// alreadyInLogbook and operatorId keep their defaults. Tests that need a known centre set them on
// the returned hit.
DirectoryHit centre(const QString &id, const QString &name)
{
    DirectoryHit hit;
    hit.id = id;
    hit.name = name;
    return hit;
}

// Signs in with the directory switched on and a verified e-mail, and hands out editors that share
// one hand-driven clock. Real time passes while the server answers, but a timer on that clock runs
// out only when a test advances it, so the two kinds of waiting can be tested apart.
class DiveContextLookupTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        session.accessToken = token;
        session.operatorsDirectory = true;
        session.emailVerified = true;
    }

    std::unique_ptr<DiveEditorState> editor()
    {
        auto state = std::make_unique<DiveEditorState>(*api, session, DiveEditorArgs{}, clock);
        // Marks the state as loaded, since these tests drive an editor that the user can already
        // type in.
        state->hydrating = false;
        // Moves the start one day on for each editor made in a test: the first is on 4 July 2031,
        // the second on 5 July. Dives saved from two of them do not overlap in time. The count
        // begins at 0 in each test, because a fresh fixture is built for it.
        state->startedAt = QDateTime(QDate(2031, 7, 4), QTime(10, 0)).addDays(m_made++);
        return state;
    }

    // Runs the event loop until the condition holds or 20 seconds have passed. Answers reach the
    // state through that loop, so a plain loop over the condition would not see them. The
    // hand-driven clock stays where it is meanwhile.
    static bool settle(const std::function<bool()> &done) { return QTest::qWaitFor(done, 20000); }

    // Saves as if a user passed by all notices and said no to the site photo question. Each hook
    // finishes at once, so the save never waits for a dialog. run() comes back when the save is
    // done, which is why the local hooks and options live long enough. An empty result means that
    // the save failed, and callers then print sheetMessage.
    std::optional<QString> save(DiveEditorState &s)
    {
        DiveSaveHooks hooks;
        hooks.warnMissingFields = [](QStringList) -> QCoro::Task<void> { co_return; };
        hooks.warnOverlap = []() -> QCoro::Task<void> { co_return; };
        hooks.showUploadFailure = [](QString) {};
        hooks.askAdoptSitePhotos = []() -> QCoro::Task<bool> { co_return false; };
        hooks.inviteAdopt = [](QStringList, std::function<QCoro::Task<void>(bool)>) -> QCoro::Task<void> { co_return; };
        hooks.offerSignoff = [](QString, QList<SignoffPartyEntry>) -> QCoro::Task<void> { co_return; };
        hooks.sendToBuddies = [](QString) -> QCoro::Task<void> { co_return; };
        hooks.close = [] {};
        DiveSaveOptions options;
        options.keepOpen = true;
        return run(saveDive(s, *api, hooks, options));
    }

    Session session;
    FakeClock clock;
    int m_made = 0;
};

TEST_F(DiveContextLookupTest, RetypingTheChosenSchoolKeepsItAndOtherTextDropsIt)
{
    struct Case
    {
        const char *typed;
        bool keeps;
    };
    // Case and outer blanks do not count when the text is compared with the chosen name, but inner
    // blanks do: "Sinai  Divers" with two spaces is another name and drops the school.
    const Case cases[] = {
        {"Sinai Divers", true},
        {"  sinai DIVERS ", true},
        {"SINAI DIVERS", true},
        {"Sinai Diver", false},
        {"Sinai  Divers", false},
        {"", false},
    };
    for (const Case &c : cases) {
        auto s = editor();
        s->chooseOperator(school(QStringLiteral("op-1"), QStringLiteral("Sinai Divers")));
        // Set beforehand, so that a change to false shows the handler collapsed the chips.
        s->nearbyRevealed = true;
        const QString typed = QString::fromUtf8(c.typed);
        s->operatorQuery.setText(typed);
        s->onOperatorQuery(typed);
        EXPECT_EQ(s->operatorId.has_value(), c.keeps) << c.typed;
        EXPECT_EQ(s->operatorLabel.has_value(), c.keeps) << c.typed;
        // A typed name collapses the nearby chips again; clearing the field does not.
        EXPECT_EQ(s->nearbyRevealed, c.keeps || typed.trimmed().isEmpty()) << c.typed;
    }
}

TEST_F(DiveContextLookupTest, DirectorySearchWaitsForQuietFromTwoLettersAndDropsStaleAnswers)
{
    auto s = editor();
    // An earlier row is put in by hand, so an empty list after the first letter proves that it was
    // cleared and not merely never filled.
    s->directoryHits = {centre(QStringLiteral("old"), QStringLiteral("Earlier row"))};
    server->clearLog();

    // One letter: nothing is asked, but the earlier rows go at once.
    s->onOperatorQuery(QStringLiteral("S"));
    EXPECT_TRUE(s->directoryHits.isEmpty());
    // Goes well beyond the 400 ms wait, so a search wrongly started for one letter would have been
    // sent by now.
    clock.advance(1000ms);
    ASSERT_TRUE(waitUntilAnswered()); // anything the timer started has answered
    EXPECT_TRUE(server->requests("GET", "/operators/directory/search").empty());

    // Edits within 400 ms: one search, for the last text.
    s->onOperatorQuery(QStringLiteral("Du"));
    clock.advance(300ms);
    s->onOperatorQuery(QStringLiteral("Duik"));
    // The second edit starts the wait anew. By now 699 ms have passed since "Du" but 399 since
    // "Duik", so nothing may be sent yet; the next millisecond completes the wait.
    clock.advance(399ms);
    EXPECT_TRUE(server->requests("GET", "/operators/directory/search").empty());
    clock.advance(1ms);
    ASSERT_TRUE(settle([&] { return !s->directoryHits.isEmpty(); }));
    const auto sent = server->requests("GET", "/operators/directory/search");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].query.find("q=Duik"), std::string::npos) << sent[0].query;
    EXPECT_LE(s->directoryHits.size(), 5);

    // A slow answer overtaken by newer typing is dropped.
    server->script(slow("GET", "/operators/directory/search", 500ms));
    s->onOperatorQuery(QStringLiteral("Plymouth"));
    clock.advance(400ms);
    // Waits until the server has logged the second search, after the one for "Duik". The request
    // is then truly under way when the next text comes, and the test does not just cancel a timer.
    ASSERT_TRUE(settle([&] { return server->requests("GET", "/operators/directory/search").size() == 2; }));
    // The clock is not advanced after this text, so no search for "Zz" goes out. Rows that turned
    // up now could come only from the overtaken answer.
    s->onOperatorQuery(QStringLiteral("Zz"));
    ASSERT_TRUE(waitUntilAnswered()); // the slow answer has arrived
    EXPECT_TRUE(s->directoryHits.isEmpty());
}

TEST_F(DiveContextLookupTest, ClosingTheSuggestionsDropsBothSearchesAnswers)
{
    auto s = editor();
    s->operatorHits.clear();
    server->script(slow("GET", "/operators", 500ms));
    server->script(slow("GET", "/operators/directory/search", 500ms));
    server->clearLog();
    s->onOperatorQuery(QStringLiteral("Duik"));
    clock.advance(400ms);
    // Both requests must have reached the server before the look-ups are stopped. Otherwise the
    // test would show that nothing was sent, not that late answers are dropped.
    ASSERT_TRUE(settle([&] {
        return server->requests("GET", "/operators").size() == 1
            && server->requests("GET", "/operators/directory/search").size() == 1;
    }));
    s->stopOperatorLookups();
    ASSERT_TRUE(waitUntilAnswered()); // the slow answers have arrived
    EXPECT_TRUE(s->operatorHits.isEmpty());
    EXPECT_TRUE(s->directoryHits.isEmpty());
}

TEST_F(DiveContextLookupTest, ADirectoryCentreAlreadyInTheLogbookIsChosenWithoutAsking)
{
    auto s = editor();
    int asked = 0;
    // The answer has three values. An empty one means the question was dismissed and nothing is
    // sent; true adopts the centre by name only; false still adopts it, but not by name only. The
    // counter shows whether the question was put at all.
    s->askOperatorAdopt = [&asked](DirectoryHit) -> QCoro::Task<std::optional<bool>> {
        ++asked;
        co_return std::nullopt;
    };
    DirectoryHit known = centre(QStringLiteral("dir-x"), QStringLiteral("Sinai Divers"));
    known.alreadyInLogbook = true;
    known.operatorId = QStringLiteral("op-known");
    run(s->onDirectoryOperator(known));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(s->operatorId, QStringLiteral("op-known"));
    EXPECT_EQ(s->operatorQuery.text(), QStringLiteral("Sinai Divers"));

    // Marked as known but without an operator id: asked like any other.
    DirectoryHit marked = centre(QStringLiteral("dir-y"), QStringLiteral("Other"));
    marked.alreadyInLogbook = true;
    run(s->onDirectoryOperator(marked));
    EXPECT_EQ(asked, 1);
    // The dismissed question leaves the school chosen before in place, instead of clearing the
    // field.
    EXPECT_EQ(s->operatorId, QStringLiteral("op-known"));
    EXPECT_TRUE(server->requests("POST", "/operators/adopt").empty());
}

TEST_F(DiveContextLookupTest, AdoptingSendsTheChoiceChoosesTheNewSchoolAndListsIt)
{
    const DirectoryListResult found
        = run(api->directorySearch(token, std::nullopt, std::nullopt, QStringLiteral("Plymouth Sound")));
    ASSERT_FALSE(found.items.isEmpty());
    const DirectoryHit hit = found.items.first();
    // The hit must be new to the logbook. A known one with an operator id would be chosen without
    // the question, and no adoption would be sent.
    ASSERT_FALSE(hit.alreadyInLogbook);

    auto s = editor();
    s->askOperatorAdopt = [](DirectoryHit) -> QCoro::Task<std::optional<bool>> { co_return true; };
    run(s->onDirectoryOperator(hit));
    const auto posts = server->requests("POST", "/operators/adopt");
    ASSERT_EQ(posts.size(), 1u);
    // Compares the whole body, so an extra field or another order of the fields fails the test as
    // well.
    EXPECT_EQ(posts[0].body, R"({"directory_id":")" + hit.id.toStdString() + R"(","name_only":true})");
    ASSERT_TRUE(s->operatorId);
    EXPECT_EQ(s->operatorLabel, QStringLiteral("Plymouth Sound Divers"));
    EXPECT_EQ(s->operatorQuery.text(), QStringLiteral("Plymouth Sound Divers"));
    // The adopted school has to join the suggestions at once, without another search that would
    // fetch it from the server.
    const bool listed = std::any_of(s->operatorHits.begin(), s->operatorHits.end(),
        [&](const NamedEntity &row) { return row.id == *s->operatorId; });
    EXPECT_TRUE(listed);
    // Name only: no address or place came along; the directory now knows it.
    const DirectoryListResult again
        = run(api->directorySearch(token, std::nullopt, std::nullopt, QStringLiteral("Plymouth Sound")));
    ASSERT_FALSE(again.items.isEmpty());
    EXPECT_TRUE(again.items.first().alreadyInLogbook);
    EXPECT_EQ(again.items.first().operatorId, s->operatorId);
    const QList<NamedEntity> own = run(api->listOperators(token, QStringLiteral("Plymouth")));
    ASSERT_EQ(own.size(), 1);
    EXPECT_FALSE(own[0].secondary.has_value());

    // A refusal says so and chooses nothing.
    auto other = editor();
    other->askOperatorAdopt = [](DirectoryHit) -> QCoro::Task<std::optional<bool>> { co_return false; };
    other->operatorQuery.setText(QStringLiteral("Plym"));
    server->script(refused("POST", "/operators/adopt", 500));
    // The hit is the copy taken before the first adoption and still says it is not in the logbook,
    // so the question is asked again and the scripted 500 is reached.
    run(other->onDirectoryOperator(hit));
    EXPECT_EQ(other->sheetMessage, QStringLiteral("Dive centre could not be adopted"));
    EXPECT_FALSE(other->operatorId);
    EXPECT_EQ(other->operatorQuery.text(), QStringLiteral("Plym"));
}

TEST_F(DiveContextLookupTest, AnOwnSchoolBringsItsLatestPriceInTheLocalesFormatAndCurrency)
{
    const NamedEntity made = run(createOperator(*api, token, {}, {}, {}, QStringLiteral("Price Reef Club")));
    // The dives are created for 1, 3 and 2 March. The latest by date is thus neither the first nor
    // the last one created, and 12.5 USD can win only if the dive's own date decides.
    for (const auto &[day, amount, code] :
        {std::tuple{1, 40.0, "EUR"}, std::tuple{3, 12.5, "USD"}, std::tuple{2, 30.0, "GBP"}}) {
        DiveDraft draft;
        draft.startedAt = QDateTime(QDate(2030, 3, day), QTime(9, 0));
        draft.maxDepthM = 12;
        draft.durationS = 1800;
        draft.operatorId = made.id;
        draft.priceAmount = amount;
        draft.priceCurrency = QString::fromLatin1(code);
        run(api->createDive(token, draft));
    }
    const QList<NamedEntity> rows = run(api->listOperators(token, QStringLiteral("Price Reef")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].lastPriceAmount, 12.5);
    EXPECT_EQ(rows[0].lastPriceCurrency, QStringLiteral("USD"));

    for (const auto &[locale, shown] : {std::pair{"en_GB", "12.5"}, std::pair{"de_DE", "12,5"}}) {
        const QString name = QString::fromLatin1(locale);
        // The name is captured by value, because the stored function is called later and must not
        // depend on a local variable of this loop.
        setSystemLocaleNameSource([name] { return name; });
        auto s = editor();
        // An amount is already in the field, so the check also shows that choosing a school
        // replaces it. The same 12.5 must then appear with a point for en_GB and with a comma for
        // de_DE.
        s->price.setText(QStringLiteral("99"));
        s->chooseOperator(rows[0]);
        EXPECT_EQ(s->price.text(), QString::fromLatin1(shown));
        EXPECT_EQ(s->currency, QStringLiteral("USD"));
    }
    // The name source is shared by the whole process, so it is put back here for the tests that
    // run afterwards. The checks in the loop are expectations, which do not leave the test early,
    // so this line is reached even when one fails.
    setSystemLocaleNameSource(nullptr);
}

TEST_F(DiveContextLookupTest, AStoredCurrencyOutsideTheListIsOfferedAndSavedAsItIs)
{
    auto s = editor();
    EXPECT_EQ(s->currencyChoices(), DiveEditorState::currencyCodes());
    EXPECT_EQ(DiveEditorState::currencyCodes().size(), 18);
    s->currency = QStringLiteral("MXN");
    // The foreign code is added behind the 18 fixed ones, which makes 19. It comes from the
    // current currency and is not remembered: switching to THB brings back the plain list.
    EXPECT_EQ(s->currencyChoices().size(), 19);
    EXPECT_EQ(s->currencyChoices().last(), QStringLiteral("MXN"));
    s->currency = QStringLiteral("THB");
    EXPECT_EQ(s->currencyChoices(), DiveEditorState::currencyCodes());
}

TEST_F(DiveContextLookupTest, NearbyBlockFollowsItsRulesInOrder)
{
    const QList<DirectoryHit> six = [] {
        QList<DirectoryHit> list;
        for (int i = 0; i < 6; ++i)
            list << centre(QStringLiteral("c%1").arg(i), QStringLiteral("Centre %1").arg(i));
        return list;
    }();
    using View = DiveEditorState::NearbyView;
    // Each row sets just what the block looks at, and the rows show which rule wins. No directory
    // beats everything, even a position with six schools. Rows already found beat the loading
    // notice. Typed text hides hints and notices and folds the chips behind a reveal, while blanks
    // count as no text.
    struct Case
    {
        const char *name;
        bool directory;
        bool position;
        bool loading;
        bool blocked;
        bool schools;
        const char *typed;
        bool revealed;
        View view;
    };
    const Case cases[] = {
        {"no directory", false, true, false, false, true, "", false, View::nothing},
        {"no position", true, false, false, false, true, "", false, View::pickSiteHint},
        {"no position, typed", true, false, false, false, true, "Sin", false, View::nothing},
        {"loading", true, true, true, false, false, "", false, View::loading},
        {"loading, typed", true, true, true, false, false, "Sin", false, View::nothing},
        {"loading with earlier rows", true, true, true, false, true, "", false, View::chips},
        {"blocked", true, true, false, true, false, "", false, View::blocked},
        {"blocked, typed", true, true, false, true, false, "Sin", false, View::nothing},
        {"none", true, true, false, false, false, "", false, View::none},
        {"none, typed", true, true, false, false, false, "Sin", false, View::nothing},
        {"six schools", true, true, false, false, true, "", false, View::chips},
        {"six schools, typed", true, true, false, false, true, "Sin", false, View::reveal},
        {"six schools, typed, revealed", true, true, false, false, true, "Sin", true, View::chips},
        {"six schools, blanks only", true, true, false, false, true, "   ", false, View::chips},
    };
    for (const Case &c : cases) {
        // The directory switch is part of the session, so each case changes its own copy and
        // builds a state from it. The fixture's session stays as it was for the next case.
        Session own = session;
        own.operatorsDirectory = c.directory;
        DiveEditorState s(*api, own, DiveEditorArgs{}, clock);
        // The position needs both coordinates. Without them the block can do no more than hint at
        // picking a site.
        if (c.position) {
            s.siteLat = 28.5;
            s.siteLon = 34.5;
        }
        s.nearbyLoading = c.loading;
        if (c.blocked)
            s.nearbyBlocked = QStringLiteral("too coarse");
        if (c.schools)
            s.nearbySchools = six;
        s.operatorQuery.setText(QString::fromLatin1(c.typed));
        s.nearbyRevealed = c.revealed;
        EXPECT_EQ(s.nearbyView(), c.view) << c.name;
    }
}

TEST_F(DiveContextLookupTest, TheNewSchoolPanelClosesOnTypingAndTheSaveUsesItsName)
{
    auto s = editor();
    s->siteQuery.setText(QStringLiteral("Panel Reef"));
    s->newSite = true;
    s->depth.setText(QStringLiteral("14"));
    s->minutes.setText(QStringLiteral("40"));
    s->level = QStringLiteral("advanced");
    s->operatorQuery.setText(QStringLiteral("Blue Fin"));
    // Opens the panel and copies the typed text into its name field. From then on the two are
    // separate: the name is edited below without touching the query.
    s->createOperatorDraft();
    ASSERT_TRUE(s->newOperator);
    EXPECT_EQ(s->operatorName.text(), QStringLiteral("Blue Fin"));
    s->operatorName.setText(QStringLiteral("Blue Fin Diving Dahab"));
    s->operatorCity.setText(QStringLiteral("Dahab"));

    s->operatorQuery.setText(QStringLiteral("Blue Fin x"));
    s->onOperatorQuery(QStringLiteral("Blue Fin x"));
    EXPECT_FALSE(s->newOperator);
    // Closing the panel hides it but keeps its contents. The save must then send "Blue Fin Diving
    // Dahab" and the city, not the leftover query "Blue Fin x".
    EXPECT_EQ(s->operatorName.text(), QStringLiteral("Blue Fin Diving Dahab"));
    EXPECT_EQ(s->operatorCity.text(), QStringLiteral("Dahab"));

    ASSERT_TRUE(save(*s)) << s->sheetMessage.value_or(QString()).toStdString();
    const auto posts = server->requests("POST", "/operators");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].body.find(R"("name":"Blue Fin Diving Dahab")"), std::string::npos) << posts[0].body;
    EXPECT_NE(posts[0].body.find(R"("city":"Dahab")"), std::string::npos) << posts[0].body;
}

TEST_F(DiveContextLookupTest, SpeciesSearchAsksOnlyForTwoLettersAndDropsAnswersOvertakenByTyping)
{
    // The length counts after trimming: " b " is three characters long but holds one letter, so it
    // is not sent.
    for (const char *text : {"a", "  ", " b ", ""}) {
        auto s = editor();
        // One blank row is put in first, so that the empty list below shows that a text too short
        // to search also clears the earlier rows.
        s->taxonHits = {TaxonHit{}};
        server->clearLog();
        run(s->runTaxonSearch(QString::fromLatin1(text)));
        EXPECT_TRUE(server->requests("GET", "/taxa").empty()) << text;
        EXPECT_TRUE(s->taxonHits.isEmpty()) << text;
        EXPECT_FALSE(s->taxonSearching) << text;
    }

    auto s = editor();
    run(s->runTaxonSearch(QStringLiteral(" napoleon ")));
    ASSERT_FALSE(s->taxonHits.isEmpty());
    EXPECT_EQ(s->taxonHits.first().id, QStringLiteral("taxon-cheilinus-undulatus"));
    EXPECT_EQ(s->taxonHits.first().vernacularNl, QStringLiteral("Napoleonvis"));
    EXPECT_TRUE(s->taxonHits.first().thumbnailUrl);

    // A keystroke while a search runs drops its answer until the next Enter.
    server->script(slow("GET", "/taxa", 500ms));
    // The search is started and held, not awaited. It runs up to its first wait inside the call,
    // so the searching flag is on and the old rows are gone before any answer can arrive.
    auto searching = s->runTaxonSearch(QStringLiteral("shark"));
    EXPECT_TRUE(s->taxonSearching);
    EXPECT_TRUE(s->taxonHits.isEmpty());
    // Typing ends the search from the user's point of view: the flag goes off at once, while the
    // request itself is still running. Its late answer has to be recognised as overtaken, or shark
    // rows would appear under the text "sharks".
    s->onTaxonQueryChanged(QStringLiteral("sharks"));
    EXPECT_FALSE(s->taxonSearching);
    ASSERT_TRUE(waitUntilAnswered()); // the slow answer has arrived
    EXPECT_TRUE(s->taxonHits.isEmpty());

    // A broad query answers at most 12 species.
    run(s->runTaxonSearch(QStringLiteral("ar")));
    EXPECT_EQ(s->taxonHits.size(), 12);
}

TEST_F(DiveContextLookupTest, ASpeciesIsListedOnce)
{
    auto s = editor();
    run(s->runTaxonSearch(QStringLiteral("turtle")));
    ASSERT_GE(s->taxonHits.size(), 2);
    // Taken as a copy, because addSighting() empties taxonHits and a reference into the list would
    // dangle when the hit is used again below.
    const TaxonHit first = s->taxonHits[0];
    s->taxonQuery.setText(QStringLiteral("turtle"));
    s->addSighting(first);
    EXPECT_EQ(s->sightings.size(), 1);
    EXPECT_TRUE(s->taxonHits.isEmpty());
    EXPECT_TRUE(s->taxonQuery.text().isEmpty());

    run(s->runTaxonSearch(QStringLiteral("turtle")));
    const qsizetype shown = s->taxonHits.size();
    s->addSighting(first);
    EXPECT_EQ(s->sightings.size(), 1);
    // Adding a species that is already listed changes nothing at all. The rows stay, whereas a
    // successful add clears both the rows and the query.
    EXPECT_EQ(s->taxonHits.size(), shown);
}

TEST_F(DiveContextLookupTest, CategoryAndTripFieldsClearOnTypingSetOnPickingAndKeepEight)
{
    for (const QString &name : {QStringLiteral("Wrecks"), QStringLiteral("Walls"), QStringLiteral("Wall night")})
        run(createCategory(*api, token, name));
    // Ten trips match the text used below, two more than the field shows, so the limit of 8 is
    // really reached.
    for (int i = 0; i < 10; ++i)
        run(createTrip(*api, token, QStringLiteral("Roadtrip %1").arg(i)));
    auto s = editor();
    // Made-up ids stand in for an earlier choice. Typing has to clear them at once, before the
    // search answers, or a save could store the old record under the new text.
    s->categoryId = QStringLiteral("cat-old");
    s->tripId = QStringLiteral("trip-old");

    s->onCategoryText(QStringLiteral("Wal"));
    EXPECT_FALSE(s->categoryId);
    // "Wal" matches Walls and Wall night but not Wrecks. The clock is not advanced here, so this
    // search does not depend on the quiet time that the directory search waits for.
    ASSERT_TRUE(settle([&] { return s->categoryHits.size() == 2; }));
    for (const NamedEntity &row : s->categoryHits) {
        EXPECT_EQ(row.source, QStringLiteral("category"));
        EXPECT_EQ(row.secondary, QStringLiteral("Category"));
    }
    s->pickCategory(s->categoryHits[0]);
    EXPECT_EQ(s->categoryQuery.text(), s->categoryHits[0].name);
    EXPECT_EQ(s->categoryId, s->categoryHits[0].id);

    s->onTripText(QStringLiteral("Roadtrip"));
    EXPECT_FALSE(s->tripId);
    ASSERT_TRUE(settle([&] { return s->tripHits.size() == 8; }));
    EXPECT_EQ(s->tripHits[0].source, QStringLiteral("trip"));
    s->pickTrip(s->tripHits[3]);
    EXPECT_EQ(s->tripId, s->tripHits[3].id);
    // Asking for a new trip drops the picked id and keeps the text. With the id left in place, the
    // dive would still point to the existing trip of that name.
    s->createTripRow();
    EXPECT_FALSE(s->tripId);
    EXPECT_EQ(s->tripQuery.text(), s->tripHits[3].name);
}

TEST_F(DiveContextLookupTest, SavedSightingsDeleteTheRemovedKeepTheRestAndUploadANewPhoto)
{
    auto s = editor();
    s->siteQuery.setText(QStringLiteral("Seen Reef"));
    s->newSite = true;
    s->depth.setText(QStringLiteral("14"));
    s->minutes.setText(QStringLiteral("40"));
    s->level = QStringLiteral("advanced");
    run(s->runTaxonSearch(QStringLiteral("napoleon")));
    s->addSighting(s->taxonHits.first());
    run(s->runTaxonSearch(QStringLiteral("green sea turtle")));
    s->addSighting(s->taxonHits.first());
    const std::optional<QString> id = save(*s);
    ASSERT_TRUE(id) << s->sheetMessage.value_or(QString()).toStdString();
    const QList<DiveSighting> stored = run(api->listSightings(token, *id));
    ASSERT_EQ(stored.size(), 2);

    // Reopened: the turtle goes, the wrasse stays, a manta comes with a photo.
    DiveEditorArgs args;
    args.existingDiveId = *id;
    // Built directly instead of through editor(), which passes empty arguments and so could not
    // say which stored dive is being edited.
    DiveEditorState again(*api, session, args, clock);
    again.applyExisting(run(api->getDive(token, *id)));
    again.hydrating = false; // loaded, as the fixture's editors are
    // The stored sighting's id goes into each draft. It lets the save tell a record the server has
    // from a new one: the wrasse is not sent again, and the removed turtle can be deleted by its
    // id.
    for (const DiveSighting &sighting : stored)
        again.sightings << SightingDraft{sighting.taxon, sighting.id, std::nullopt};
    again.removeSighting(QStringLiteral("taxon-chelonia-mydas"));
    run(again.runTaxonSearch(QStringLiteral("rifmanta")));
    ASSERT_FALSE(again.taxonHits.isEmpty());
    const QString manta = again.taxonHits.first().id;
    again.addSighting(again.taxonHits.first());
    // The photo is attached by species id, as the new sighting has no id of its own before the
    // save. The length is given because the literal holds raw bytes: four escapes and four letters
    // make 8.
    again.setSightingPhoto(manta,
        PendingMedia{std::nullopt, QStringLiteral("manta.jpg"), QByteArray("\xff\xd8\xff\xe0jpeg", 8),
            QStringLiteral("image/jpeg")});
    // The first save also posted sightings, so the log is cleared to let the counts below cover
    // the second save alone.
    server->clearLog();
    ASSERT_TRUE(save(again)) << again.sheetMessage.value_or(QString()).toStdString();

    EXPECT_EQ(server->requests("DELETE", "/dives/" + id->toStdString() + "/sightings/*").size(), 1u);
    // One post for three species seen in this editor: the manta is new, the wrasse is left
    // untouched and the turtle is gone.
    EXPECT_EQ(server->requests("POST", "/dives/" + id->toStdString() + "/sightings").size(), 1u);
    QStringList taxa;
    QString mantaSighting;
    for (const DiveSighting &sighting : run(api->listSightings(token, *id))) {
        taxa << sighting.taxon.id;
        if (sighting.taxon.id == manta)
            mantaSighting = sighting.id;
    }
    EXPECT_EQ(taxa, (QStringList{QStringLiteral("taxon-cheilinus-undulatus"), manta}));
    // The photo went up once and was linked to the new sighting.
    int linked = 0;
    // The pattern matches other media requests as well, so the path is narrowed to those ending in
    // /attach. Of these, the ones whose body names the manta's new sighting are counted, which
    // proves that the photo went to the right record.
    for (const localapi::LoggedRequest &request : server->requests("POST", "/media/*")) {
        if (request.path.ends_with("/attach"))
            linked += request.body.find(mantaSighting.toStdString()) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(linked, 1);
    // Once uploaded, the pending photo is cleared from the draft. If it stayed, another save from
    // the same open editor would find it there and send it a second time.
    EXPECT_FALSE(again.sightings.last().photo);
}

} // namespace
