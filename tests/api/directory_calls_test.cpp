// The dive-centre directory: the search call over real HTTP against the local
// server's seeded directory, its answers when anything fails, the records and
// the distance text.

#include "api/directory_records.h"
#include "api/query_form.h"
#include "data/format.h"
#include "support/local_server.h"

#include <boost/json.hpp>

#include <gtest/gtest.h>

class DirectoryCallsTest : public SignedInServerTest
{
protected:
    // Puts the text first for the tests; the call itself takes the position before it. What is
    // left out is passed as absent, not as zero.
    DirectoryListResult search(const QString &text, std::optional<double> lat = std::nullopt,
        std::optional<double> lon = std::nullopt, std::optional<QString> country = std::nullopt)
    {
        return run(api->directorySearch(token, lat, lon, text, country));
    }
    std::string lastQuery() const
    {
        const auto log = server->requests("GET", "/operators/directory/search");
        return log.empty() ? std::string("(no request)") : log.back().query;
    }
    QStringList names(const DirectoryListResult &result) const
    {
        QStringList out;
        for (const DirectoryHit &hit : result.items)
            out << hit.name;
        return out;
    }
};

TEST_F(DirectoryCallsTest, FindsSeededCentresByNameOrCityIgnoringCaseAndAccents)
{
    const DirectoryListResult dahab = search(QStringLiteral("  DAHAB "));
    // The client trims the text but leaves its case alone, so ignoring case is up to the server.
    EXPECT_EQ(lastQuery(), "q=DAHAB");
    EXPECT_FALSE(dahab.disabled);
    EXPECT_TRUE(dahab.showsItems());
    EXPECT_FALSE(dahab.attribution.isEmpty());
    ASSERT_EQ(dahab.items.size(), 2) << names(dahab).join(u',').toStdString();
    for (const DirectoryHit &hit : dahab.items) {
        EXPECT_EQ(hit.city, QStringLiteral("Dahab"));
        EXPECT_EQ(hit.countryCode, QStringLiteral("EG"));
        EXPECT_TRUE(hit.address && hit.phone && hit.website);
        EXPECT_FALSE(hit.attribution.isEmpty());
        EXPECT_EQ(hit.distance, 0) << "no position was asked for";
    }

    // Unaccented text finds the accented name, and the next search finds one typed in capitals
    // with its accent.
    EXPECT_EQ(
        names(search(QStringLiteral("plongee cote"))), QStringList{QStringLiteral("Plongée Côte d'Azur Porquerolles")});
    EXPECT_EQ(names(search(QStringLiteral("IMMERSIÓ"))), QStringList{QStringLiteral("Centre d'Immersió Illes Medes")});
    EXPECT_TRUE(search(QStringLiteral("no such centre")).items.isEmpty());
}

TEST_F(DirectoryCallsTest, SendsPositionAndCountryAndListsNearestFirst)
{
    const DirectoryListResult result = search(QStringLiteral("koh tao"), 10.1, 99.83, QStringLiteral("th"));
    // The pairs follow a fixed order, country before position, whatever the order of the
    // arguments. The code "th" is sent in capitals.
    EXPECT_EQ(lastQuery(), "q=koh+tao&country_code=TH&lat=10.1&lon=99.83");
    ASSERT_EQ(result.items.size(), 2);
    EXPECT_EQ(result.items.at(0).name, QStringLiteral("Sairee Beach Dive School"));
    EXPECT_TRUE(result.items.at(0).suggested);
    EXPECT_GT(result.items.at(0).distance, 0);
    EXPECT_LT(result.items.at(0).distance, result.items.at(1).distance);
    EXPECT_LT(result.items.at(1).distance, 5000);

    // The same text with another country finds nothing, so the country narrows the search.
    EXPECT_TRUE(search(QStringLiteral("koh tao"), std::nullopt, std::nullopt, QStringLiteral("NL")).items.isEmpty());
    // Half a position is sent as it is: the latitude goes out without a longitude.
    search(QStringLiteral("koh tao"), 2.0, std::nullopt, QStringLiteral("tha"));
    EXPECT_EQ(lastQuery(), "q=koh+tao&lat=2.0") << "a three-letter code is not sent";
}

TEST_F(DirectoryCallsTest, AShortTextAsksNothing)
{
    // One letter is left after trimming, which is too short to search for. The result is empty but
    // not marked as switched off.
    const DirectoryListResult result = search(QStringLiteral("  d  "));
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_FALSE(result.disabled);
    EXPECT_TRUE(server->requests("GET", "/operators/directory/search").empty());
}

TEST_F(DirectoryCallsTest, AnAccountWithoutTheDirectoryGetsTheSwitchedOffAnswer)
{
    // There is no WHERE clause, so the flag changes for every user in the test's database, the
    // signed-in one included.
    server->exec("UPDATE users SET flags = '{\"operators_directory\":false}'");
    const DirectoryListResult result = search(QStringLiteral("dahab"));
    EXPECT_TRUE(result.disabled);
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_FALSE(result.showsItems());
}

TEST_F(DirectoryCallsTest, FailuresGiveTheEmptyAnswerNeverAnException)
{
    const struct
    {
        int status;
        std::string body;
        bool drop;
        // A 404 alone reads as a directory that is switched off. The other failures give an empty
        // answer without that mark, even the 201, whose body would be readable: just 200 is
        // accepted.
        bool disabled;
    } cases[] = {
        {404, "{}", false, true},
        {500, "{}", false, false},
        {201, R"({"items":[{"id":"x","name":"X"}]})", false, false},
        {200, "not json", false, false},
        {200, "[]", false, false},
        {200, R"({"items":[{"id":"x","name":"X","suggested":"yes"}]})", false, false},
        {200, R"({"items":[{"id":"x","name":7}]})", false, false},
        {200, "{}", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body + " " + std::to_string(c.status));
        server->script({.method = "GET",
            .path = "/operators/directory/search",
            .status = c.status,
            .body = c.body,
            .drop = c.drop});
        DirectoryListResult result;
        // The result is declared outside the macro so that it can still be checked after it.
        EXPECT_NO_THROW(result = search(QStringLiteral("dahab")));
        EXPECT_TRUE(result.items.isEmpty());
        EXPECT_EQ(result.disabled, c.disabled);
    }
}

TEST_F(DirectoryCallsTest, ReadsLooseNumbersIdsInTextFormAndSkipsNonObjects)
{
    // One answer mixes what is read loosely with what is skipped. The id 4711 and the operator 9
    // become text, " 12.5 " becomes a number and "east" becomes 0. The bare 3 and the entries
    // whose id is missing, null or blank are dropped, so one of five remains.
    server->script({.method = "GET",
        .path = "/operators/directory/search",
        .status = 200,
        .body = R"({"items":[{"id":4711,"name":"Reef","lat":" 12.5 ","lon":"east","distance_m":1500,)"
                R"("city":"Kralendijk","attribution":"Local","operator_id":9,"already_in_logbook":true},)"
                R"(3,{"name":"Nameless"},{"id":null,"name":"Null"},{"id":"","name":"Blank"}],)"
                R"("stale":true,"blocked":"too coarse"})"});
    const DirectoryListResult result = search(QStringLiteral("reef"));
    // Entries without an id cannot be told apart nor adopted: they are left out.
    ASSERT_EQ(result.items.size(), 1);
    const DirectoryHit &hit = result.items.at(0);
    EXPECT_EQ(hit.id, QStringLiteral("4711"));
    EXPECT_EQ(hit.latitude, 12.5);
    EXPECT_EQ(hit.longitude, 0);
    EXPECT_EQ(hit.operatorId, QStringLiteral("9"));
    EXPECT_TRUE(hit.alreadyInLogbook);
    EXPECT_TRUE(result.stale);
    // The blocked text overrules the items: one was read, and it is still not to be shown.
    EXPECT_FALSE(result.showsItems()) << "a declined lookup shows nothing";
}

TEST(DirectoryDistance, MetresBelowAKilometreThenKilometres)
{
    // The decimal sign depends on the locale, so it is pinned here instead of being taken from the
    // machine.
    setSystemLocaleNameSource([] { return QStringLiteral("en_US.UTF-8"); });
    // The unit is chosen before rounding, so 999.5 gives "1000 m" and not "1 km". Kilometres get
    // one decimal below ten, and a zero decimal is dropped: 9999 rounds to 10.0 and reads "10 km",
    // while 12345 reads "12 km".
    const struct
    {
        double meters;
        const char *text;
    } cases[] = {
        {0, "0 m"},
        {999.4, "999 m"},
        {999.5, "1000 m"},
        {1000, "1 km"},
        {1500, "1.5 km"},
        {9999, "10 km"},
        {12345, "12 km"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatDirectoryDistance(c.meters), QString::fromUtf8(c.text)) << c.meters;
    setSystemLocaleNameSource([] { return QStringLiteral("de_DE.UTF-8"); });
    EXPECT_EQ(formatDirectoryDistance(1500), QStringLiteral("1,5 km"));
    // The name source is shared beyond this test, so it is reset; otherwise later tests would
    // format with a German comma.
    setSystemLocaleNameSource({});
}

TEST(DirectoryHitSubtitle, DistanceAlwaysThenCityAndAttributionWhenPresent)
{
    setSystemLocaleNameSource([] { return QStringLiteral("en_US.UTF-8"); });
    DirectoryHit hit;
    // A hit with nothing filled in still shows its distance, as zero metres.
    EXPECT_EQ(hit.subtitle(), QStringLiteral("0 m"));
    hit.distance = 2300;
    // An empty city must leave out its separator too, not produce two dots in a row.
    hit.city = QString();
    hit.attribution = QStringLiteral("Local directory");
    EXPECT_EQ(hit.subtitle(), QStringLiteral("2.3 km · Local directory"));
    hit.city = QStringLiteral("Dahab");
    EXPECT_EQ(hit.subtitle(), QStringLiteral("2.3 km · Dahab · Local directory"));
    setSystemLocaleNameSource({});
}

TEST(QueryForm, PairsAreFormEncodedInOrderAndRealsKeepAFraction)
{
    // A space becomes a plus sign and é its two UTF-8 bytes, %C3%A9. A pair without a value is
    // written as its bare name, with no equals sign.
    EXPECT_EQ(formEncodedQuery({{QStringLiteral("q"), QStringLiteral("a b,c/é")}, {QStringLiteral("flag"), {}}}),
        QStringLiteral("q=a+b%2Cc%2F%C3%A9&flag"));
    // Whole numbers keep ".0", so 2 is sent as "2.0". Small values stay in plain digits down to
    // 0.000001 and switch to an exponent at 1e-7, without padding zeros in it.
    const struct
    {
        double value;
        const char *text;
    } reals[] = {
        {2, "2.0"},
        {2.0, "2.0"},
        {0.75, "0.75"},
        {-68.2766, "-68.2766"},
        {0.1, "0.1"},
        {1e-7, "1e-7"},
        {-2.5e-9, "-2.5e-9"},
        {1e21, "1e+21"},
        {1e-6, "0.000001"},
    };
    for (const auto &c : reals)
        EXPECT_EQ(queryReal(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST_F(DirectoryCallsTest, AdoptingTakesTheWholeEntryAndOnlyA200Succeeds)
{
    const DirectoryListResult found = search(QStringLiteral("Plymouth Sound"));
    ASSERT_FALSE(found.items.isEmpty());
    const DirectoryHit hit = found.items.first();
    // The last argument is left out here, and the body below shows that this means name_only is
    // false.
    const OperatorAdoptResult adopted = run(api->adoptOperator(token, hit.id));
    const auto posts = server->requests("POST", "/operators/adopt");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, R"({"directory_id":")" + hit.id.toStdString() + R"(","name_only":false})");
    EXPECT_EQ(adopted.school.name, hit.name);
    EXPECT_EQ(adopted.school.city, hit.city);
    EXPECT_EQ(adopted.school.phone, hit.phone);
    EXPECT_EQ(adopted.school.website, hit.website);
    EXPECT_FALSE(adopted.school.id.isEmpty());
    // The centre is new to the logbook, so no dives are filed with it yet.
    EXPECT_EQ(adopted.school.diveCount, 0);

    // A created answer is not the adoption's answer; neither failure keeps the status.
    for (const int status : {201, 404}) {
        // Both statuses come with a readable operator, so the refusal rests on the status and not
        // on the body.
        server->script({.method = "POST",
            .path = "/operators/adopt",
            .status = status,
            .body = R"({"operator":{"id":"op-1","name":"X"}})"});
        EXPECT_EQ(failureTextWithoutStatus(api->adoptOperator(token, hit.id, true)),
            QStringLiteral("Dive centre could not be adopted"))
            << status;
    }
}
