// One site in full against the local API server: the strict reading of its
// record, the demo's sites as the server shapes them, and the marine life.

#include "api/api_exception.h"
#include "api/http_api.h"
#include "api/json.h"
#include "api/site_detail.h"
#include "api/user_site.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace bj = boost::json;

namespace {

// What a call failed with, whatever its kind; null when it succeeded.
template <typename T> std::exception_ptr detailErrorOf(QCoro::Task<T> task)
{
    // The call runs inside the try, so whatever it throws ends up in the handler below and does
    // not end the test.
    try {
        run(std::move(task));
    } catch (...) {
        // The exception_ptr keeps the exception alive after the handler ends, so the caller can
        // rethrow it later and ask for its type.
        return std::current_exception();
    }
    return nullptr;
}

// True when the error is a JsonTypeError, the failure of an answer that could not be read. A null
// error, which means the call succeeded, and an error of another kind both give false, so an
// EXPECT_TRUE on the result catches either.
bool isUnreadable(std::exception_ptr error)
{
    try {
        // An exception_ptr cannot be inspected directly, so it is thrown again for the catch
        // clauses to sort by type. The null check is needed because rethrowing a null pointer is
        // undefined.
        if (error)
            std::rethrow_exception(error);
    } catch (const json::JsonTypeError &) {
        return true;
    } catch (...) { }
    return false;
}

// Adds two helpers to the signed-in fixture: one finds a seeded site through the client itself,
// the other puts a made-up record in the server's mouth.
class SiteDetailCallsTest : public SignedInServerTest
{
protected:
    // Finds the id by asking the client for the account's own sites, so the demo logbook must be
    // seeded before this is called.
    QString ownSiteId(const QString &name)
    {
        for (const UserSite &site : run(api->listMySites(token))) {
            if (site.name == name)
                return site.id;
        }
        // A fatal assertion can stand only in a function returning void, so this records a failure
        // and hands back an empty id. The test carries on with that id.
        ADD_FAILURE() << "no site " << name.toStdString();
        return {};
    }

    // The status is fixed at 200, so a failure in the record test comes from reading the body and
    // not from a refusal. The id in the path is the one the test passes to getSite.
    void answerSite(std::string body)
    {
        server->script({.method = "GET", .path = "/sites/s1", .status = 200, .body = std::move(body)});
    }
};

// Each case serves one body and reads it with getSite. A mistyped plain member such as the name,
// the latitude or a flag fails the whole answer. A block of the wrong kind (conditions, about,
// catalog) reads as absent, and unusable members of the gallery or the topologies are skipped
// while the rest stays.
TEST_F(SiteDetailCallsTest, TheRecordIsReadStrictlyAsAWhole)
{
    // A preview nested deeper than the parser goes.
    std::string deep = R"({"id": "s1", "name": "N", "preview": )";
    // Forty arrays inside the object make 41 levels, past the 32 that Boost.JSON allows by
    // default. The brackets are closed again below, so the text is otherwise valid JSON and depth
    // alone can fail it.
    for (int i = 0; i < 40; ++i)
        deep += "[";
    for (int i = 0; i < 40; ++i)
        deep += "]";
    deep += "}";
    const struct
    {
        const char *what;
        std::string body;
        // Gets the record that was read and says whether it came out as the case expects.
        std::function<bool(const SiteDetail &)> holds; // empty: the whole answer fails as unreadable
    } cases[] = {
        {"only the basics", R"({"id": "s1", "name": "N"})",
            [](const SiteDetail &s) {
                // Id and name are enough for a record. A missing precise flag reads as true, a
                // missing source as "own", a missing count as 0, and the lists and optional blocks
                // stay empty.
                return s.precise && s.source == QLatin1String("own") && s.ownDiveCount == 0 && s.gallery.isEmpty()
                    && s.shares.isEmpty() && !s.conditions && !s.about && !s.catalog && !s.country;
            }},
        {"no id", R"({"name": "N"})", {}},
        {"a number as name", R"({"id": "s1", "name": 3})", {}},
        {"a text as latitude", R"({"id": "s1", "name": "N", "latitude": "28.5"})", {}},
        {"a text as flag", R"({"id": "s1", "name": "N", "precise": "no"})", {}},
        {"a fraction as count", R"({"id": "s1", "name": "N", "own_dive_count": 2.5})", {}},
        {"conditions as text", R"({"id": "s1", "name": "N", "conditions": "sunny", "about": 3, "catalog": []})",
            [](const SiteDetail &s) { return !s.conditions && !s.about && !s.catalog; }},
        {"a share that is text", R"({"id": "s1", "name": "N", "shares": ["Mara"]})", {}},
        {"a share without owner", R"({"id": "s1", "name": "N", "shares": [{"display_name": "Mara"}]})", {}},
        {"a share with no instant",
            R"({"id": "s1", "name": "N", "shares": [{"owner_id": "u", "display_name": "Mara",
                "last_started_at": "yesterday", "dive_count": 3}]})",
            [](const SiteDetail &s) {
                // "yesterday" is a text, so its kind is right but it names no instant. The share
                // is kept without its last start, and its count of 3 is still read.
                return s.shares.size() == 1 && !s.shares[0].lastStartedAt && s.shares[0].diveCount == 3;
            }},
        {"gallery members", R"({"id": "s1", "name": "N", "gallery": [{"url": "a"}, "b", {"url": 5}, {"url": "c"}]})",
            [](const SiteDetail &s) {
                // The bare text "b" is no object and {"url": 5} holds no text, so both are left
                // out. The other two keep their order.
                return s.gallery == QStringList({"a", "c"});
            }},
        {"topologies", R"({"id": "s1", "name": "N", "catalog": {"topologies": ["reef", "", 3, "wall"]}})",
            [](const SiteDetail &s) {
                // The empty text and the number 3 are dropped. A catalogue block that names no
                // source is read as "quornelby".
                return s.catalog->topologies == QStringList({"reef", "wall"})
                    && s.catalog->source == QLatin1String("quornelby");
            }},
        {"a whole weather code", R"({"id": "s1", "name": "N", "conditions": {"weather_code": 61.0}})",
            [](const SiteDetail &s) { return s.conditions->weatherCode == 61; }},
        {"a weather code with a fraction",
            R"({"id": "s1", "name": "N", "conditions": {"weather_code": 2.7, "forecast": [3, {"weather_code": 1.2}],
                "hourly": [{"time": "t", "weather_code": 80.9}], "chips": ["x", {"key": "wave"}]}})",
            [](const SiteDetail &s) {
                // Weather codes lose their fraction: 2.7 gives 2, 1.2 gives 1 and 80.9 gives 80.
                // The forecast entry 3 and the chip "x" are no objects and are skipped, which
                // leaves one of each; a chip without a level has an empty one.
                return s.conditions->weatherCode == 2 && s.conditions->forecast.size() == 1
                    && s.conditions->forecast[0].weatherCode == 1 && s.conditions->hourly[0].weatherCode == 80
                    && s.conditions->chips.size() == 1 && s.conditions->chips[0].level.isEmpty();
            }},
        {"a fraction in a sheet's scale", R"({"id": "s1", "name": "N", "catalog": {"danger": 2.5}})", {}},
        {"a country without name", R"({"id": "s1", "name": "N", "country": {"code": "EG"}})", {}},
        {"a country's zones in text form",
            R"({"id": "s1", "name": "N", "country": {"code": "EG", "name": "Egypt", "timezones": ["UTC+02:00"],
                "currencies": ["Egyptian pound", 818]}})",
            [](const SiteDetail &s) {
                // A number among the currencies becomes text, 818 giving "818", whereas a number
                // among the topologies is dropped.
                return s.country->timezones == QStringList({"UTC+02:00"})
                    && s.country->currencies == QStringList({"Egyptian pound", "818"});
            }},
        {"a mistyped member the record keeps no field of",
            R"({"id": "s1", "name": "N", "about": {"title": "T", "extract": "E", "source": 1}})", {}},
        {"a preview past the depth limit", deep, {}},
    };
    for (const auto &c : cases) {
        // The answer has to be in place before the call below is made.
        answerSite(c.body);
        if (c.holds) {
            // An unexpected reading error is thrown out of the test body here, which GoogleTest
            // reports as a failure, and the remaining cases do not run.
            const SiteDetail site = run(api->getSite(token, QStringLiteral("s1")));
            EXPECT_TRUE(c.holds(site)) << c.what;
        } else {
            EXPECT_TRUE(isUnreadable(detailErrorOf(api->getSite(token, QStringLiteral("s1"))))) << c.what;
        }
    }
    // One request for each case shows that an unreadable answer is not asked for a second time and
    // that no record was served without asking.
    EXPECT_EQ(server->requests("GET", "/sites/s1").size(), std::size(cases));
}

// Nothing is scripted here, so the refusal is the local server's own.
TEST_F(SiteDetailCallsTest, AMissingSiteFailsWithTheTextAlone)
{
    EXPECT_EQ(failureTextWithoutStatus(api->getSite(token, QStringLiteral("no-such-site"))), UiCopy::t("errSiteLoad"));
    // Pins the wording itself. The line above compares with the same table, so a changed or
    // missing entry would still match there.
    EXPECT_EQ(UiCopy::t("errSiteLoad"), QStringLiteral("Site could not be loaded"));
    // The marine life of a site that is not there is an empty record, while the site itself is an
    // error.
    EXPECT_TRUE(run(api->getSiteLife(token, QStringLiteral("no-such-site"))).isEmpty());
}

// Seeds the same account twice and compares the counts, since a second run that added rows would
// show up as more animals or plants.
TEST_F(SiteDetailCallsTest, DemoSitesListTheirLifeOnce)
{
    server->seedDemoLogbook(demoEmail);
    const QString id = ownSiteId(QStringLiteral("Blue Hole Dahab"));
    const SiteLife life = run(api->getSiteLife(token, id));
    EXPECT_GE(life.animals.size(), 10);
    EXPECT_GE(life.plants.size(), 10);
    EXPECT_EQ(life.plants.first().taxon.kingdom, QStringLiteral("plantae"));
    server->seedDemoLogbook(demoEmail);
    const SiteLife again = run(api->getSiteLife(token, id));
    EXPECT_EQ(again.animals.size(), life.animals.size());
    EXPECT_EQ(again.plants.size(), life.plants.size());
}

// Walks through the diver's own sites and checks the sea level wherever one is given.
TEST_F(SiteDetailCallsTest, EveryDemoSiteHasASeaLevelNearTheMean)
{
    server->seedDemoLogbook(demoEmail);
    int seen = 0;
    for (const UserSite &own : run(api->listMySites(token))) {
        const SiteDetail site = run(api->getSite(token, own.id));
        // A site may lack conditions or a sea level. It is passed over and not counted.
        if (!site.conditions || !site.conditions->seaLevelM)
            continue;
        ++seen;
        // The level may lie on either side of zero, so its absolute value is compared.
        EXPECT_LE(std::abs(*site.conditions->seaLevelM), 1.0) << own.name.toStdString();
    }
    // Without this the test would pass with every site skipped. At least six must have been
    // checked.
    EXPECT_GT(seen, 5);
}

// Reads sites of several kinds in full: a rich one, a windy one, one with little more than its
// basics, and one from the catalogue.
TEST_F(SiteDetailCallsTest, ADemoSiteComesWhole)
{
    server->seedDemoLogbook(demoEmail);
    const SiteDetail site = run(api->getSite(token, ownSiteId(QStringLiteral("Blue Hole Dahab"))));
    EXPECT_EQ(site.name, QStringLiteral("Blue Hole Dahab"));
    EXPECT_EQ(site.source, QStringLiteral("own"));
    EXPECT_EQ(site.countryCode, QStringLiteral("EG"));
    EXPECT_GT(site.ownDiveCount, 0);
    EXPECT_TRUE(site.depthMeanM && site.depthMinM && site.depthMaxM && site.visibilityMeanM && site.currentTypical);
    EXPECT_TRUE(site.heroUrl);
    EXPECT_EQ(site.gallery.size(), 2);
    // Every photo it names is one the server gives.
    QStringList photos = site.gallery;
    // The check for a hero picture above does not stop the test, so value_or supplies an empty
    // path where reading an empty optional would be undefined.
    photos.append(site.heroUrl.value_or(QString()));
    for (const QString &photo : photos) {
        const HttpResponse answer = run(api->authedGet(api->endpoint(photo), token));
        EXPECT_EQ(answer.status, 200) << photo.toStdString();
        // Bytes that are no picture decode to a null image of width 0, so an error page sent with
        // status 200 fails here.
        EXPECT_TRUE(QImage::fromData(answer.body).width() > 0) << photo.toStdString();
    }

    // Fatal, because the lines below read through the optional. The catalogue, about and
    // conditions blocks are guarded the same way.
    ASSERT_TRUE(site.country);
    EXPECT_EQ(site.country->name, QStringLiteral("Egypt"));
    EXPECT_EQ(site.country->timezones, QStringList({"UTC+02:00"}));
    EXPECT_EQ(site.country->capital, QStringLiteral("Cairo"));
    EXPECT_EQ(site.country->currencies, QStringList({"Egyptian pound"}));
    EXPECT_EQ(site.country->callingCode, QStringLiteral("20"));
    EXPECT_EQ(site.country->flagPng, QStringLiteral("/w40/eg.png"));

    ASSERT_TRUE(site.catalog);
    EXPECT_TRUE(site.catalog->notes && site.catalog->notes->startsWith(QStringLiteral("Blue Hole Dahab is")));
    EXPECT_FALSE(site.catalog->chips().isEmpty());
    ASSERT_TRUE(site.about);
    EXPECT_TRUE(site.about->extract.contains(QStringLiteral("Egypt")));

    ASSERT_TRUE(site.conditions);
    EXPECT_TRUE(site.conditions->airCelsius && site.conditions->surfaceCelsius && site.conditions->weatherLabel);
    EXPECT_EQ(site.conditions->forecast.size(), 7);
    // One entry for each hour of the seven forecast days, 168 in all.
    EXPECT_EQ(site.conditions->hourly.size(), 7 * 24);
    EXPECT_FALSE(site.conditions->watchKey);

    // The buddy who shares the reefs nearby, with her dives there, the two at
    // her own copy of the Blue Hole among them.
    ASSERT_EQ(site.shares.size(), 1);
    EXPECT_EQ(site.shares[0].displayName, QStringLiteral("Mara Lindqvist"));
    EXPECT_EQ(site.shares[0].diveCount, 5);
    EXPECT_TRUE(site.shares[0].lastStartedAt && site.shares[0].lastMaxDepthM);

    // The windy site carries a watch; the sparse one has its basics only.
    const SiteDetail windy = run(api->getSite(token, ownSiteId(QStringLiteral("Zeelandbrug"))));
    ASSERT_TRUE(windy.conditions);
    EXPECT_EQ(windy.conditions->watchKey, QStringLiteral("wind"));
    EXPECT_EQ(windy.conditions->watchLevel, QStringLiteral("rough"));
    const SiteDetail sparse = run(api->getSite(token, ownSiteId(QStringLiteral("Oostvoornse Meer"))));
    EXPECT_EQ(sparse.region, QStringLiteral("Zuid-Holland"));
    EXPECT_TRUE(!sparse.country && !sparse.catalog && !sparse.conditions && !sparse.about && !sparse.latitude);
    EXPECT_TRUE(sparse.shares.isEmpty() && sparse.gallery.isEmpty());

    // Catalogue sites: the sheet of their catalogue and the extract.
    const SiteDetail odm = run(api->getSite(token, QStringLiteral("cat-dahab-bells")));
    EXPECT_EQ(odm.source, QStringLiteral("catalog"));
    EXPECT_EQ(odm.externalSource, QStringLiteral("opendivemap"));
    ASSERT_TRUE(odm.catalog && odm.about && odm.country && odm.conditions);
    // A sheet from opendivemap must have no scale chips; a sheet from another source may. The
    // facts of the former come from odmFactChips, checked next.
    EXPECT_TRUE(odm.catalog->chips().isEmpty() || odm.catalog->source != QLatin1String("opendivemap"));
    EXPECT_TRUE(odm.catalog->odmFactChips().contains(QStringLiteral("Red Sea")));

    // Seeding again changes nothing.
    server->seedDemoLogbook(demoEmail);
    // Uses the id read before the second seeding, so this also shows that the id has stayed the
    // same.
    const SiteDetail again = run(api->getSite(token, site.id));
    EXPECT_EQ(again.shares.size(), 1);
    EXPECT_EQ(again.shares[0].diveCount, 5);
}

// The fields are set in another order than the chips come out: week_freq is set first here and
// still follows current.
TEST(SiteCatalogSheet, ChipsFollowTheFixedScaleOrder)
{
    SiteCatalog sheet;
    sheet.weekFreq = 2;
    sheet.typicalCurrent = 3;
    using Chips = QList<std::pair<QString, qint64>>;
    EXPECT_EQ(sheet.chips(), Chips({{"current", 3}, {"week_freq", 2}}));
    sheet.typicalDepthClass = 1;
    // Zero is a value on the scale and gets its chip, while a field left unset gets none.
    sheet.accessTime = 0;
    EXPECT_EQ(sheet.chips(), Chips({{"avg_depth_class", 1}, {"current", 3}, {"access_time", 0}, {"week_freq", 2}}));
}

// The chips come as environment, entry, topologies, depth, sea name. The depth is rounded to whole
// metres, so 29.5 gives 30 and 18.49 gives 18. The sea name is trimmed and a blank one gives no
// chip. An unlisted topology such as "sandbank" stays as written. A sheet from another source, or
// with none named, has no fact chips.
TEST(SiteCatalogSheet, OpenDiveMapFactChips)
{
    // The expected words below are English, so the language is bound first and not left to
    // whatever ran before.
    UiCopy::bind(QStringLiteral("en"));
    const struct
    {
        const char *sheet;
        QStringList chips;
    } cases[] = {
        {R"({"source": "opendivemap", "environment": "ocean", "entry": "boat",
             "topologies": ["pinnacle", "blue_hole", "sandbank"], "max_depth_m": 29.5, "sea_name": "  Red Sea "})",
            {"Ocean", "Boat", "Pinnacle", "Blue hole", "sandbank", "Max. 30 m", "Red Sea"}},
        {R"({"source": "opendivemap", "max_depth_m": 18.49, "sea_name": "   "})", {"Max. 18 m"}},
        {R"({"source": "opendivemap", "environment": "fjord", "topologies": ["kelp_forest", "artificial_reef"]})",
            {"Fjord", "Kelp", "Artificial reef"}},
        {R"({"source": "quornelby", "environment": "ocean", "max_depth_m": 30})", {}},
        {R"({"environment": "ocean"})", {}},
    };
    // Each sheet goes through fromJson, so the reading and the chips are tested together.
    for (const auto &c : cases)
        EXPECT_EQ(SiteCatalog::fromJson(bj::parse(c.sheet).as_object()).odmFactChips(), c.chips) << c.sheet;

    // The keyed words follow the bound language; the fixed ones stay English.
    UiCopy::bind(QStringLiteral("de"));
    const SiteCatalog sheet
        = SiteCatalog::fromJson(bj::parse(R"({"source": "opendivemap", "topologies": ["wreck", "muck"]})").as_object());
    EXPECT_EQ(sheet.odmFactChips(), QStringList({UiCopy::t("wreck"), "Muck"}));
    // Makes sure that the German word differs from the English one; otherwise the line above would
    // pass without a translation.
    EXPECT_NE(UiCopy::t("wreck"), QStringLiteral("Wreck"));
    // The binding outlives this test, so English is put back for those that follow in the same
    // process.
    UiCopy::bind(QStringLiteral("en"));
}

} // namespace
