// The suggestion look-ups against the local API server: the site search over
// the diver's own sites and the catalogue, and the named lists of dive
// schools, categories and trips.

#include "api/http_api.h"
#include "api/named_entity.h"
#include "api/site_detail.h"
#include "api/user_site.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds a scripted answer for a GET; the path has to match the one the call under test asks for.
localapi::ScriptedAnswer scripted(std::string path, int status, std::string body)
{
    localapi::ScriptedAnswer a;
    a.method = "GET";
    a.path = std::move(path);
    a.status = status;
    a.body = std::move(body);
    return a;
}

// Keeps order and duplicates, so a comparison with the result also checks the sorting and whether
// equal names were merged.
QStringList namesOf(const QList<NamedEntity> &hits)
{
    QStringList names;
    for (const NamedEntity &hit : hits)
        names.append(hit.name);
    return names;
}

// Runs the look-ups on the seeded demo logbook, so the expected names and counts below depend on
// that seed.
class PickerCallsTest : public SignedInServerTest
{
protected:
    // The log is cleared last, after signing in and seeding, so that it starts out empty for the
    // test's own requests.
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        server->seedDemoLogbook(demoEmail);
        server->clearLog();
    }

    // Gives the query of the newest request to the path. The placeholder keeps "nothing was sent"
    // apart from a request with an empty query.
    std::string lastQuery(const std::string &path)
    {
        const auto requests = server->requests("GET", path);
        return requests.empty() ? std::string("(none)") : requests.back().query;
    }
};

TEST_F(PickerCallsTest, SiteSearchGivesOwnSitesBeforeTheCatalogueUpToTheLimit)
{
    // An empty search is still sent, with an empty q, and gives the start of the whole list.
    const QList<NamedEntity> all = run(api->searchSites(token, QString()));
    EXPECT_EQ(lastQuery("/sites"), "q=");
    // The own sites, then the catalogue fills the answer up to 50.
    const qsizetype own = run(api->listMySites(token)).size();
    ASSERT_GE(own, 8);
    ASSERT_LT(own, 50);
    ASSERT_EQ(all.size(), 50);
    for (qsizetype i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].source, i < own ? QStringLiteral("own") : QStringLiteral("catalog")) << i;
    const auto barracuda = std::find_if(
        all.begin(), all.end(), [](const NamedEntity &hit) { return hit.name == QLatin1String("Barracuda Point"); });
    // The iterator is dereferenced in the next checks, so the test must stop when the site is not
    // found.
    ASSERT_NE(barracuda, all.end());
    // The second line joins region, country code and source label with middle dots.
    EXPECT_EQ(barracuda->secondary, QStringLiteral("Sipadan · MY · Own"));
    EXPECT_TRUE(barracuda->latitude && barracuda->longitude);
    EXPECT_EQ(barracuda->waterType, QStringLiteral("salt"));

    // Own and catalogue hits of one query, each part by name.
    const QList<NamedEntity> blue = run(api->searchSites(token, QStringLiteral("BLUE hole ")));
    EXPECT_EQ(namesOf(blue),
        (QStringList{QStringLiteral("Blue Hole Dahab"), QStringLiteral("Blue Hole Gozo"), QStringLiteral("Blue Hole"),
            QStringLiteral("Blue Hole Gozo"), QStringLiteral("Great Blue Hole")}));
    ASSERT_EQ(blue.size(), 5);
    EXPECT_EQ(blue[1].secondary, QStringLiteral("Gozo · MT · Own"));
    EXPECT_EQ(blue[2].id, QStringLiteral("cat-dahab-bluehole"));
    EXPECT_EQ(blue[2].secondary, QStringLiteral("South Sinai · EG · Catalogue · Quornelby"));
    EXPECT_EQ(blue[2].countryCode, QStringLiteral("EG"));

    struct Case
    {
        const char *query;
        QStringList names;
    };
    // In the first case Zeelandbrug comes before Den Osse because it is an own site; the catalogue
    // part then starts again by name, with Den Osse and Zeelandbrug.
    const Case cases[] = {
        // The region matches too: Den Osse lies in Zeeland.
        {"zeeland", {"Zeelandbrug", "Den Osse", "Zeelandbrug"}},
        // A country code matches whole.
        {"bz", {"Great Blue Hole"}},
        {"no such reef", {}},
        // A quote or a percent sign is text, not query syntax.
        {"o'%", {}},
    };
    for (const Case &c : cases) {
        const QList<NamedEntity> hits = run(api->searchSites(token, QString::fromUtf8(c.query)));
        EXPECT_EQ(namesOf(hits), c.names) << c.query;
    }
    // The catalogue site a search offers opens like an own one.
    const SiteDetail picked = run(api->getSite(token, QStringLiteral("cat-dahab-bluehole")));
    EXPECT_EQ(picked.source, QStringLiteral("catalog"));
    EXPECT_EQ(picked.name, QStringLiteral("Blue Hole"));
    EXPECT_TRUE(picked.latitude && picked.heroUrl);
}

TEST_F(PickerCallsTest, SiteSearchReadsTheAnswerStrictly)
{
    // The labels of the sources, and the second line without place parts.
    server->script(scripted("/sites", 200,
        R"({"items":[{"id":"a","name":"A","source":"shared","region":"Bali","country_code":"ID"},)"
        R"({"id":"b","name":"B","source":"partner"},{"id":"c","name":"C","region":""},)"
        R"({"id":"d","name":"D","source":"catalog","external_source":"OpenDiveMap","country_code":"EG"}]})"));
    // The four records cover the labels in turn: "shared" reads as Buddy, an unknown source is
    // shown as it came, no source counts as own, and a catalogue site also names its external
    // source. An empty region leaves no stray dot before the label.
    const QList<NamedEntity> hits = run(api->searchSites(token, QStringLiteral("x")));
    ASSERT_EQ(hits.size(), 4);
    EXPECT_EQ(hits[0].secondary, QStringLiteral("Bali · ID · Buddy"));
    EXPECT_EQ(hits[1].secondary, QStringLiteral("partner"));
    EXPECT_EQ(hits[2].source, QStringLiteral("own"));
    EXPECT_EQ(hits[2].secondary, QStringLiteral("Own"));
    EXPECT_EQ(hits[3].secondary, QStringLiteral("EG · Catalogue · OpenDiveMap"));

    // A refused search gives an empty list and no error, so the caller can't tell it from a search
    // without hits.
    server->script(scripted("/sites", 500, R"({"detail":"down"})"));
    EXPECT_TRUE(run(api->searchSites(token, QStringLiteral("x"))).isEmpty());
    // In an accepted answer a single entry that is no object fails the whole call; the good entry
    // before it is not returned.
    server->script(scripted("/sites", 200, R"({"items":[{"id":"a","name":"A"},3]})"));
    EXPECT_THROW(run(api->searchSites(token, QStringLiteral("x"))), std::exception);
}

TEST_F(PickerCallsTest, NamedListsFilterByTheQueryAsTyped)
{
    const QList<NamedEntity> schools = run(api->listOperators(token, QString()));
    EXPECT_EQ(lastQuery("/operators"), "q=");
    ASSERT_EQ(namesOf(schools),
        (QStringList{QStringLiteral("Blue Hole Dive Base"), QStringLiteral("Buddy Dive Bonaire"),
            QStringLiteral("Duikcentrum Zeeland"), QStringLiteral("Sinai Divers")}));
    // In these lists the source is the name of the list itself, not "own" or "catalog" as in the
    // site search.
    EXPECT_EQ(schools[3].source, QStringLiteral("operators"));
    EXPECT_EQ(schools[3].secondary, QStringLiteral("Dahab"));
    EXPECT_EQ(schools[3].lastPriceAmount, 45.0);
    EXPECT_EQ(schools[3].lastPriceCurrency, QStringLiteral("EUR"));

    struct Case
    {
        const char *list;
        const char *query;
        QStringList names;
    };
    // Matching ignores case and may start inside the name: "ZEE" finds the second word of
    // "Duikcentrum Zeeland". An empty query gives the whole list.
    const Case cases[] = {
        {"operators", "ZEE", {"Duikcentrum Zeeland"}},
        {"categories", "", {"Night dives", "Training", "Wrecks"}},
        {"categories", "night", {"Night dives"}},
        {"trips", "malta", {"Malta 2022"}},
        // Sent untrimmed: the blank is part of what is looked for.
        {"trips", " malta", {}},
        {"trips", "nothing", {}},
    };
    for (const Case &c : cases) {
        const QString list = QString::fromUtf8(c.list);
        const QString query = QString::fromUtf8(c.query);
        // The conditional makes just the chosen call, so one request goes out per case. A QCoro
        // task can't be copied, which is why it is moved into the run below.
        QCoro::Task<QList<NamedEntity>> call = list == QLatin1String("operators") ? api->listOperators(token, query)
            : list == QLatin1String("categories")                                 ? api->listCategories(token, query)
                                                                                  : api->listTrips(token, query);
        const QList<NamedEntity> rows = run(std::move(call));
        EXPECT_EQ(namesOf(rows), c.names) << c.list << " " << c.query;
        for (const NamedEntity &row : rows)
            EXPECT_EQ(row.source, list);
    }
    // Relies on the last row of the table being a trips query; reordering the cases changes the
    // expected text.
    EXPECT_EQ(lastQuery("/trips"), "q=nothing");

    // A refusal lists nothing.
    server->script(scripted("/trips", 403, R"({"detail":"no"})"));
    EXPECT_TRUE(run(api->listTrips(token, QString())).isEmpty());
}

} // namespace
