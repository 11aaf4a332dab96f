// The local server's logbook lists and the demo logbook over HTTP: the seed
// runs once per account and never over the diver's own dives, a buddy's
// shared dives are listed with what they derive and their photos readable,
// and the trips, categories, schools, buddies and groups answer.

#include "crypto.h"
#include "local_api_server.h"

#include <httplib.h>

#include <boost/json.hpp>

#include <gtest/gtest.h>

namespace bj = boost::json;

namespace {

class LogbookRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        localapi::Options options;
        options.quiet = true;
        server = std::make_unique<localapi::Server>(options);
        server->start();
        server->seedDemo("demo@kestrovane.local", "demo password 1");
        token = tokenOf("demo@kestrovane.local");
    }

    std::string tokenOf(const std::string &email)
    {
        return std::string(bj::parse(server->signInAnswer(email)).at("access_token").as_string());
    }

    bj::value get(const std::string &path, int expectStatus = 200)
    {
        httplib::Client client(server->baseUrl());
        client.set_read_timeout(120);
        const auto result = client.Get(path, httplib::Headers{{"Authorization", "Bearer " + token}});
        EXPECT_TRUE(result);
        if (!result)
            return nullptr;
        EXPECT_EQ(result->status, expectStatus) << path;
        if (result->status != 200 || result->get_header_value("Content-Type") != "application/json")
            return bj::value(result->body);
        return bj::parse(result->body);
    }

    std::unique_ptr<localapi::Server> server;
    std::string token;
};

TEST_F(LogbookRoutesTest, DemoLogbookIsSeededOnceWithItsListsAndSharedDives)
{
    server->seedDemoLogbook("demo@kestrovane.local");
    server->seedDemoLogbook("demo@kestrovane.local"); // a second run adds nothing

    const bj::value own = get("/dives?limit=500");
    const bj::array &dives = own.at("items").as_array();
    EXPECT_GE(dives.size(), 140u);
    EXPECT_LE(dives.size(), 170u);
    EXPECT_EQ(own.at("total").as_int64(), std::int64_t(dives.size()));
    bool sawThistlegorm = false, sawTrip = false, sawPhoto = false;
    for (const bj::value &dive : dives) {
        const bj::object &d = dive.as_object();
        ASSERT_TRUE(d.contains("site_name"));
        if (d.at("site_name") == "SS Thistlegorm") {
            sawThistlegorm = true;
            EXPECT_NEAR(d.at("site_latitude").as_double(), 27.814, 1e-6);
            EXPECT_EQ(d.at("site_country_code"), "EG");
        }
        if (d.contains("trip_name") && d.at("trip_name") == "Egypt 2023")
            sawTrip = true;
        if (d.contains("photo_url"))
            sawPhoto = true;
    }
    EXPECT_TRUE(sawThistlegorm);
    EXPECT_TRUE(sawTrip);
    EXPECT_TRUE(sawPhoto);

    const bj::value shared = get("/dives?limit=50&shared=true");
    const bj::array &sharedDives = shared.at("items").as_array();
    ASSERT_EQ(sharedDives.size(), 6u);
    std::string photo;
    for (const bj::value &dive : sharedDives) {
        EXPECT_EQ(dive.at("owner_name"), "Mara Lindqvist");
        if (const bj::value *url = dive.as_object().if_contains("photo_url"))
            photo = std::string(url->as_string());
    }
    ASSERT_FALSE(photo.empty()) << "a shared dive with a photo";
    const bj::value picture = get(photo);
    EXPECT_TRUE(picture.is_string()) << "the shared dive's photo is readable";

    EXPECT_EQ(get("/trips").at("items").as_array().size(), 4u);
    const bj::value sharedTrips = get("/trips/shared");
    ASSERT_EQ(sharedTrips.at("items").as_array().size(), 1u);
    EXPECT_EQ(sharedTrips.at("items").at(0).at("dive_ids").as_array().size(), 6u);
    const bj::value categoryList = get("/categories");
    const bj::array &categories = categoryList.at("items").as_array();
    ASSERT_EQ(categories.size(), 3u);
    int withoutStats = 0;
    for (const bj::value &category : categories)
        withoutStats += category.at("calc_stats").as_bool() ? 0 : 1;
    EXPECT_EQ(withoutStats, 1);
    EXPECT_EQ(get("/operators?q=").at("items").as_array().size(), 3u);
    EXPECT_EQ(get("/operators?q=bonaire").at("items").as_array().size(), 1u);
    const bj::value buddyList = get("/buddies");
    const bj::array &buddies = buddyList.at("items").as_array();
    ASSERT_EQ(buddies.size(), 8u);
    int linked = 0;
    for (const bj::value &buddy : buddies) {
        linked += buddy.at("linked_user_id").is_null() ? 0 : 1;
        EXPECT_FALSE(buddy.at("avatar_media_id").is_null());
    }
    EXPECT_EQ(linked, 2);
    EXPECT_EQ(get("/me/groups").at("items").as_array().size(), 2u);
    EXPECT_EQ(get("/me/dive-adopts").as_array().size(), 1u);
}

TEST_F(LogbookRoutesTest, DemoLogbookNeverJoinsDivesTheDiverMade)
{
    const std::string user = server->userId("demo@kestrovane.local");
    server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, created_at) VALUES ('mine', '" + user
        + "', '{}', 1, 1700000000000, 0)");
    server->seedDemoLogbook("demo@kestrovane.local");
    const bj::value own = get("/dives?limit=50");
    ASSERT_EQ(own.at("items").as_array().size(), 1u);
    EXPECT_EQ(own.at("items").at(0).at("id"), "mine");
    // The shares of others still show nothing of another diver's photos.
    EXPECT_TRUE(get("/dives?shared=true").at("items").as_array().empty());
}

} // namespace
