// The editor's place look-ups on the state itself, over real HTTP against the
// local server with a hand-driven clock: which temperature suggestions are
// written, late answers, the nearby-centre debounce and refusals, a site
// record that arrives after another site was chosen, the country fill and the
// place search's generations.

#include "features/dive_edit/state/dive_editor_state.h"

#include "api/http_api.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

localapi::ScriptedAnswer answer(
    std::string path, std::string body, std::chrono::milliseconds delay = {}, int status = 200)
{
    localapi::ScriptedAnswer a;
    a.method = "GET";
    a.path = std::move(path);
    a.status = status;
    a.body = std::move(body);
    a.delay = delay;
    return a;
}

class SiteLookupTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        session.accessToken = token;
        session.operatorsDirectory = true;
    }

    std::unique_ptr<DiveEditorState> editor()
    {
        auto state = std::make_unique<DiveEditorState>(*api, session, DiveEditorArgs{}, clock);
        state->startedAt = QDateTime(QDate(2031, 7, 4), QTime(10, 0));
        return state;
    }

    // Lets the event loop carry answers until done holds.
    static bool settle(const std::function<bool()> &done) { return QTest::qWaitFor(done, 20000); }

    Session session;
    FakeClock clock;
};

TEST_F(SiteLookupTest, AirSuggestionNeverOverwritesTypedValuesAndReplacesItsOwn)
{
    auto s = editor();
    s->entryFahrenheit = false;
    s->applyCoords(QStringLiteral("manual"), 12.084, -68.284);
    ASSERT_TRUE(settle([&] { return s->airSuggested; }));
    EXPECT_EQ(s->air.text(), QStringLiteral("29.0"));
    EXPECT_EQ(s->surface.text(), QStringLiteral("28.0"));

    // A suggested value gives way to the next suggestion.
    s->applyCoords(QStringLiteral("manual"), 52.229, 4.952);
    ASSERT_TRUE(settle([&] { return s->air.text() == QStringLiteral("19.0"); }));
    EXPECT_EQ(s->surfaceSource, QStringLiteral("Air temperature (no seawater data)"));
    EXPECT_EQ(s->surface.text(), QStringLiteral("19.0"));

    // The diver's own value stays; the surface still follows.
    s->air.setText(QStringLiteral("24"));
    EXPECT_FALSE(s->airSuggested);
    const int before = s->airTempSeq;
    s->applyCoords(QStringLiteral("manual"), 12.084, -68.284);
    ASSERT_TRUE(settle([&] { return s->surface.text() == QStringLiteral("28.0"); }));
    EXPECT_GT(s->airTempSeq, before);
    EXPECT_EQ(s->air.text(), QStringLiteral("24"));
}

TEST_F(SiteLookupTest, FahrenheitEntryWritesTheSuggestionInFahrenheitAndLateAnswersAreDropped)
{
    auto s = editor();
    s->entryFahrenheit = true;
    server->script(answer("/meteo/air-temp", R"({"celsius":11,"surface_celsius":9})", 600ms));
    server->script(answer("/meteo/air-temp", R"({"celsius":20,"surface_source":"air-fallback"})"));
    s->siteLat = 12.084;
    s->siteLon = -68.284;
    auto first = s->refreshAirTemp();
    // The slow answer goes to the first request: the second starts once the
    // server holds the first.
    ASSERT_TRUE(settle([&] { return server->requests("GET", "/meteo/air-temp").size() == 1; }));
    auto second = s->refreshAirTemp();
    ASSERT_TRUE(settle([&] { return s->airSuggested; }));
    EXPECT_EQ(s->air.text(), QStringLiteral("68.0"));
    // The older answer arrives after and changes nothing.
    ASSERT_TRUE(waitUntilAnswered()); // the slower answer has arrived too
    EXPECT_EQ(s->air.text(), QStringLiteral("68.0"));
    EXPECT_EQ(s->surface.text(), QStringLiteral("68.0"));
    EXPECT_EQ(s->surfaceSource, QStringLiteral("Air temperature (no seawater data)"));
}

TEST_F(SiteLookupTest, NearbyCentresWaitForQuietAndShowNothingWhenRefused)
{
    auto s = editor();
    server->clearLog();
    s->applyCoords(QStringLiteral("manual"), 12.084, -68.284);
    clock.advance(200ms);
    s->applyCoords(QStringLiteral("manual"), 12.15, -68.27);
    clock.advance(399ms);
    EXPECT_TRUE(server->requests("GET", "/operators/directory/nearby").empty());
    clock.advance(1ms);
    ASSERT_TRUE(settle([&] { return !s->nearbyLoading && !s->nearbySchools.isEmpty(); }));
    const auto sent = server->requests("GET", "/operators/directory/nearby");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "lat=12.15&lon=-68.27&radius_m=40000");
    EXPECT_FALSE(s->nearbyBlocked);

    // Too coarse a position: blocked, no centres.
    s->applyCoords(QStringLiteral("manual"), 12.0, -68.0);
    clock.advance(400ms);
    ASSERT_TRUE(settle([&] { return s->nearbyBlocked.has_value(); }));
    EXPECT_TRUE(s->nearbySchools.isEmpty());

    // Switched off for the account: no centres either.
    server->exec("UPDATE users SET flags = '{\"operators_directory\":false}'");
    s->applyCoords(QStringLiteral("manual"), 12.084, -68.284);
    clock.advance(400ms);
    ASSERT_TRUE(settle([&] { return !s->nearbyLoading; }));
    EXPECT_TRUE(s->nearbySchools.isEmpty());
}

TEST_F(SiteLookupTest, ASiteRecordArrivingAfterAnotherSiteWasChosenIsDropped)
{
    const QList<NamedEntity> found = run(api->searchSites(token, QStringLiteral("Dahab")));
    ASSERT_FALSE(found.isEmpty());
    NamedEntity first = found[0];
    first.latitude.reset();
    first.longitude.reset();
    NamedEntity second;
    second.id = QStringLiteral("marker-far");
    second.name = QStringLiteral("Far away reef");
    second.source = QStringLiteral("own");
    second.latitude = -8.276;
    second.longitude = 115.593;

    auto s = editor();
    const std::string late = R"({"id":")" + first.id.toStdString()
        + R"(","name":"Blue Hole Dahab","latitude":28.572,"longitude":34.537,"region":"South Sinai"})";
    server->script(answer("/sites/" + first.id.toStdString(), late, 500ms));
    server->clearLog();
    s->chooseSite(first);
    s->chooseSite(second);
    ASSERT_TRUE(waitUntilAnswered()); // the slower answer has arrived too
    EXPECT_EQ(s->siteId, second.id);
    EXPECT_EQ(s->siteLat, -8.276);
    EXPECT_EQ(s->siteLon, 115.593);
    // Only the second site's centres are asked for, at its position.
    const auto nearby = server->requests("GET", "/operators/directory/nearby");
    EXPECT_EQ(nearby.size(), 1u);
    for (const auto &request : nearby)
        EXPECT_NE(request.query.find("lat=-8.276"), std::string::npos) << request.query;
}

TEST_F(SiteLookupTest, CountryFillKeepsTypedRegionsAndIgnoresUnknownCodes)
{
    auto s = editor();
    s->siteRegion.setText(QStringLiteral("My bay"));
    s->fillCountryFromCode(QStringLiteral("bq"), QStringLiteral("Bonaire"));
    EXPECT_EQ(s->siteCountryCode, QStringLiteral("BQ"));
    EXPECT_EQ(s->siteRegion.text(), QStringLiteral("My bay"));
    s->fillCountryFromCode(QStringLiteral("XZ"), QStringLiteral("Nowhere"));
    EXPECT_EQ(s->siteCountryCode, QStringLiteral("BQ"));

    // From a position: the reverse answer's region fills an empty region only.
    auto fresh = editor();
    auto fill = fresh->fillCountryFromCoords(28.51, 34.51);
    ASSERT_TRUE(settle([&] { return fresh->siteCountryCode.has_value(); }));
    EXPECT_EQ(fresh->siteCountryCode, QStringLiteral("EG"));
    EXPECT_EQ(fresh->siteRegion.text(), QStringLiteral("South Sinai"));
}

// Country look-ups and site searches can answer out of order: a late answer
// never overwrites a newer one, nor a country the diver picked.
TEST_F(SiteLookupTest, LateCountryAndSiteAnswersAreDropped)
{
    auto s = editor();
    const auto reverse = [](const char *code, std::chrono::milliseconds delay) {
        return answer("/meteo/reverse",
            std::string(R"({"label":"x","latitude":1,"longitude":2,"country_code":")") + code + R"("})", delay);
    };
    server->script(reverse("EG", 600ms));
    server->script(reverse("ID", 0ms));
    auto first = s->fillCountryFromCoords(28.51, 34.51);
    ASSERT_TRUE(settle([&] { return server->requests("GET", "/meteo/reverse").size() == 1; }));
    auto second = s->fillCountryFromCoords(-8.27, 115.59);
    ASSERT_TRUE(settle([&] { return s->siteCountryCode == QStringLiteral("ID"); }));
    ASSERT_TRUE(waitUntilAnswered()); // the slower answer has arrived too
    EXPECT_EQ(s->siteCountryCode, QStringLiteral("ID"));

    server->script(reverse("EG", 400ms));
    auto third = s->fillCountryFromCoords(28.51, 34.51);
    ASSERT_TRUE(settle([&] { return server->requests("GET", "/meteo/reverse").size() == 3; }));
    NamedEntity picked;
    picked.id = QStringLiteral("NL");
    picked.name = QStringLiteral("Netherlands");
    s->pickSiteCountry(picked);
    ASSERT_TRUE(waitUntilAnswered()); // the slower answer has arrived too
    EXPECT_EQ(s->siteCountryCode, QStringLiteral("NL"));

    // The search for what was typed first answers last.
    server->script(answer("/sites*", R"({"items":[{"id":"old","name":"Thi old"}]})", 600ms));
    s->onSiteText(QStringLiteral("Thi"));
    clock.advance(DiveEditorState::siteSearchDelay);
    ASSERT_TRUE(settle([&] { return server->requests("GET", "/sites").size() == 1; }));
    s->onSiteText(QStringLiteral("Thistlegorm"));
    clock.advance(DiveEditorState::siteSearchDelay);
    ASSERT_TRUE(settle([&] { return server->requests("GET", "/sites").size() == 2; }));
    ASSERT_TRUE(waitUntilAnswered()); // the slower answer has arrived too
    for (const NamedEntity &hit : std::as_const(s->siteHits))
        EXPECT_NE(hit.id, QStringLiteral("old"));
}

TEST_F(SiteLookupTest, PlaceSearchSendsOneRequestPerQuietSpellAndDropsOlderAnswers)
{
    auto s = editor();
    s->siteQuery.setText(QStringLiteral("Salt"));
    s->confirmNewSite();
    server->clearLog();
    server->script(
        answer("/meteo/geocode", R"({"items":[{"label":"Old answer","latitude":1.0,"longitude":2.0}]})", 500ms));
    s->onExtraSiteName(QStringLiteral("Salt P"));
    clock.advance(100ms);
    s->onExtraSiteName(QStringLiteral("Salt Pi"));
    clock.advance(280ms);
    EXPECT_TRUE(s->geocoding);
    // A newer search starts while the first is under way.
    ASSERT_TRUE(settle([&] { return server->requests("GET", "/meteo/geocode").size() == 1; }));
    s->siteName.setText(QStringLiteral("Salt Pier"));
    s->onExtraSiteName(QStringLiteral("Salt Pier"));
    clock.advance(280ms);
    ASSERT_TRUE(settle([&] { return s->geocodeDone && !s->geocoding; }));
    ASSERT_TRUE(waitUntilAnswered()); // the slower answer has arrived too
    ASSERT_EQ(server->requests("GET", "/meteo/geocode").size(), 2u);
    ASSERT_EQ(s->geocodeHits.size(), 1);
    EXPECT_EQ(s->geocodeHits[0].label, QStringLiteral("Salt Pier, Bonaire"));
    EXPECT_EQ(s->siteQuery.text(), QStringLiteral("Salt Pier"));
}

} // namespace
