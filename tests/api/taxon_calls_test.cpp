// The species calls against the local API server: the search's guard, one
// species in full, the diver's life list with and without a buddy to
// compare with; and the species record's display texts.

#include "api/api_exception.h"
#include "api/json.h"
#include "api/life_collection.h"
#include "api/taxon_hit.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

namespace {

// The class adds no members: api, token and server are inherited from SignedInServerTest, and the
// empty derived type gives these tests a suite name of their own.
class TaxonCallsTest : public SignedInServerTest
{
};

TEST_F(TaxonCallsTest, SearchAsksOnlyWithTwoLettersAndGetTaxonGivesTheFullRecord)
{
    // Trimmed, this text is one letter, so the search gives an empty list without asking the
    // server. The request log is checked before the next search, because that one does reach the
    // same path.
    EXPECT_TRUE(run(api->searchTaxa(token, QStringLiteral("  n  "))).isEmpty());
    EXPECT_TRUE(server->requests("GET", "/taxa").empty());
    // Trimmed to "na", the text has the two letters the guard wants. The query below carries the
    // trimmed form, and a log of one request shows that the one-letter search added none.
    const QList<TaxonHit> hits = run(api->searchTaxa(token, QStringLiteral(" na ")));
    ASSERT_EQ(server->requests("GET", "/taxa").size(), 1u);
    EXPECT_EQ(server->requests("GET", "/taxa")[0].query, "q=na&limit=12");
    ASSERT_FALSE(hits.isEmpty());
    EXPECT_LE(hits.size(), 12);

    // The id comes from the search itself, so the test depends on no fixed species. The check for
    // an empty list above has to come before first().
    const std::optional<TaxonHit> full = run(api->getTaxon(token, hits.first().id));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->id, hits.first().id);
    EXPECT_TRUE(full->aboutTitle && full->aboutExtract);
    // An unknown id, and an id that would leave its path segment, give none.
    EXPECT_FALSE(run(api->getTaxon(token, QStringLiteral("no-such-taxon"))));
    // Put unescaped behind "/taxa/", this id would resolve to "/taxa/collection", which is the
    // life list's real path. The empty log for that path shows that the call never got there.
    EXPECT_FALSE(run(api->getTaxon(token, QStringLiteral("../collection"))));
    EXPECT_TRUE(server->requests("GET", "/taxa/collection").empty());
}

TEST_F(TaxonCallsTest, TheLifeListAndTheComparisonWithALinkedBuddy)
{
    server->seedDemoLogbook(demoEmail);
    const LifeCollection mine = run(api->getLifeCollection(token));
    // A null string as the buddy's id counts as no buddy: the query stays empty, instead of
    // carrying compare_user_id without a value.
    run(api->getLifeCollection(token, QString()));
    const auto asked = server->requests("GET", "/taxa/collection");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].query, "");
    EXPECT_EQ(asked[1].query, "");

    ASSERT_FALSE(mine.seen.isEmpty());
    EXPECT_FALSE(mine.compare);
    for (const LifeCollectionTaxon &taxon : mine.seen)
        EXPECT_GT(taxon.diveCount, 0) << taxon.taxon.id.toStdString();
    ASSERT_FALSE(mine.bySite.isEmpty());
    bool anyMissing = false;
    for (const LifeCollectionSite &site : mine.bySite) {
        // The set starts afresh for each site, since a species missing at one site may well be
        // seen at another. Seen and missing exclude each other within one site alone.
        QSet<QString> seenHere;
        for (const TaxonHit &taxon : site.seen)
            seenHere.insert(taxon.id);
        for (const TaxonHit &taxon : site.missing)
            EXPECT_FALSE(seenHere.contains(taxon.id)) << site.siteName.toStdString();
        // Remembers whether some site had a missing species. If none had, the inner loop would
        // have compared nothing and the test would pass without proof.
        anyMissing = anyMissing || !site.missing.isEmpty();
    }
    EXPECT_TRUE(anyMissing);

    const std::string mara = server->userId("mara.lindqvist@kestrovane.local");
    const LifeCollection compared = run(api->getLifeCollection(token, QString::fromStdString(mara)));
    EXPECT_EQ(server->requests("GET", "/taxa/collection").back().query, "compare_user_id=" + mara);
    ASSERT_TRUE(compared.compare);
    EXPECT_EQ(compared.compare->displayName, QStringLiteral("Mara Lindqvist"));
    EXPECT_FALSE(compared.compare->overlap.isEmpty());
    // Overlap and onlyMine split the diver's own list between them: of five species seen, two
    // shared leave three. The sum holds because the logbook does not change between the two reads.
    EXPECT_EQ(compared.compare->overlap.size() + compared.compare->onlyMine.size(), mine.seen.size());

    // Someone who is no buddy: refused, with the text alone.
    const std::string stranger = server->createUser("stranger@example.test", "a long password 1");
    EXPECT_EQ(failureTextWithoutStatus(api->getLifeCollection(token, QString::fromStdString(stranger))),
        QStringLiteral("Collection could not be loaded"));
}

TEST_F(TaxonCallsTest, TheLifeListIsReadByKind)
{
    const struct
    {
        const char *what;
        const char *body;
        std::function<bool(const LifeCollection &)> holds; // empty: the answer is unreadable
    } cases[] = {
        {"no compare", R"({"seen": [], "by_site": []})", [](const LifeCollection &c) { return !c.compare; }},
        {"compare as a list", R"({"compare": []})", [](const LifeCollection &c) { return !c.compare; }},
        {"compare without a name",
            R"({"compare": {"user_id": "u2", "overlap": [{"id": "t", "scientific_name": "S"}]}})",
            [](const LifeCollection &c) {
                // A missing display name is filled in with "Buddy", whereas the next row's missing
                // user_id fails the whole read.
                return c.compare && c.compare->displayName == QLatin1String("Buddy") && c.compare->overlap.size() == 1;
            }},
        {"compare without its user", R"({"compare": {"display_name": "M"}})", {}},
        {"a number among the seen", R"({"seen": [3, {"id": "t", "scientific_name": "S"}]})",
            [](const LifeCollection &c) { return c.seen.size() == 1 && c.seen[0].diveCount == 0; }},
        {"a species without its name", R"({"seen": [{"id": "t"}]})", {}},
        {"a site without a name",
            R"({"by_site": [{"site_id": "s", "missing": [{"id": "t", "scientific_name": "S"}, "x"]}]})",
            [](const LifeCollection &c) {
                // The site's missing name becomes an empty text, and the loose "x" is passed over
                // because it is no object, which leaves one missing species.
                return c.bySite.size() == 1 && c.bySite[0].siteName.isEmpty() && c.bySite[0].missing.size() == 1;
            }},
        {"a malformed region", R"({"by_region": [{"site_count": "two"}]})", {}},
        {"one species twice, differently",
            R"({"by_site": [{"site_id": "a", "seen": [{"id": "t", "scientific_name": "S", "kingdom": "plantae"}]},
                {"site_id": "b", "seen": [{"id": "t", "scientific_name": "S"}]}]})",
            [](const LifeCollection &c) {
                // The kingdom belongs to the entry and not to the id: "t" is plantae at the first
                // site and falls back to animalia at the second. Sharing one record per id would
                // break one of the two.
                return c.bySite[0].seen[0].kingdom == QLatin1String("plantae")
                    && c.bySite[1].seen[0].kingdom == QLatin1String("animalia");
            }},
    };
    for (const auto &c : cases) {
        server->script({.method = "GET", .path = "/taxa/collection", .status = 200, .body = c.body});
        // An empty std::function tests as false, which sends the unreadable rows to the try block.
        // Calling it would throw std::bad_function_call.
        if (c.holds) {
            EXPECT_TRUE(c.holds(run(api->getLifeCollection(token)))) << c.what;
            continue;
        }
        // A read that succeeds reaches ADD_FAILURE, which records the row and lets the loop go on.
        // An exception of another type is not caught here and ends the test.
        try {
            run(api->getLifeCollection(token));
            ADD_FAILURE() << c.what << ": read";
        } catch (const json::JsonTypeError &) { }
    }
    server->script({.method = "GET", .path = "/taxa/collection", .status = 500, .body = "oops"});
    EXPECT_EQ(
        failureTextWithoutStatus(api->getLifeCollection(token)), QStringLiteral("Collection could not be loaded"));
}

TEST(TaxonHitTexts, LabelAndKingdom)
{
    // Bound before the texts are read, because the expected kingdoms are English words. The
    // language does not pick the species name: the first row still shows the Dutch one.
    UiCopy::bind(QStringLiteral("en"));
    const auto taxon = [](const char *json) { return TaxonHit::fromJson(boost::json::parse(json).as_object()); };
    // The English name stands in when the Dutch one is absent, but not when it is present and
    // empty, as the third row shows. Kingdoms match by exact case, so "Plantae" falls back to
    // Animal, as a missing kingdom does.
    const struct
    {
        const char *json;
        const char *label;
        const char *kingdom;
    } cases[] = {
        {R"({"id": "t", "scientific_name": "Mola mola", "vernacular_nl": "Maanvis", "vernacular_en": "Sunfish"})",
            "Maanvis · Mola mola", "Animal"},
        {R"({"id": "t", "scientific_name": "Mola mola", "vernacular_en": "Sunfish", "kingdom": "plantae"})",
            "Sunfish · Mola mola", "Plant"},
        {R"({"id": "t", "scientific_name": "Mola mola", "vernacular_nl": "", "vernacular_en": "Sunfish",
             "kingdom": "algae"})",
            "Mola mola", "Alga"},
        {R"({"id": "t", "scientific_name": "Mola mola", "vernacular_nl": null, "kingdom": "Plantae"})", "Mola mola",
            "Animal"},
    };
    for (const auto &c : cases) {
        const TaxonHit hit = taxon(c.json);
        // The labels hold a middle dot, which takes two bytes in UTF-8, so the expected text is
        // decoded as such.
        EXPECT_EQ(hit.label(), QString::fromUtf8(c.label)) << c.json;
        EXPECT_EQ(hit.kingdomLabel(), QString::fromUtf8(c.kingdom)) << c.json;
    }
}

} // namespace
