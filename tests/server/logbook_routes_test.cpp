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

TEST_F(LogbookRoutesTest, DemoProfileDivesComeOnceAndReachALogbookSeededBeforeThem)
{
    server->seedDemoLogbook("demo@kestrovane.local");
    const auto profileDives = [&] {
        std::vector<bj::object> found;
        const bj::value own = get("/dives?limit=500");
        for (const bj::value &dive : own.at("items").as_array()) {
            const bj::value detail = get("/dives/" + std::string(dive.at("id").as_string()));
            if (detail.as_object().contains("log_level") && detail.at("log_level") == "professional")
                found.push_back(detail.as_object());
        }
        return found;
    };
    std::vector<bj::object> dives = profileDives();
    ASSERT_EQ(dives.size(), 2u);

    // The nitrox dive: two computers, each with temperatures, the first with
    // tank pressures, both with events.
    const bj::object &nitrox = dives[0].at("duration_s").as_int64() < 3600 ? dives[0] : dives[1];
    EXPECT_EQ(nitrox.at("tissue_model"), "zh-l16c");
    EXPECT_NEAR(nitrox.at("cylinders").at(0).at("gasmix").at("o2").as_double(), 0.32, 1e-9);
    const bj::value nitroxProfiles = get("/dives/" + std::string(nitrox.at("id").as_string()) + "/profiles");
    ASSERT_EQ(nitroxProfiles.as_array().size(), 2u);
    for (const bj::value &profile : nitroxProfiles.as_array()) {
        EXPECT_FALSE(profile.at("events").as_array().empty());
        EXPECT_TRUE(profile.at("points").at(10).as_object().contains("c"));
    }
    EXPECT_TRUE(nitroxProfiles.at(0).at("points").at(10).as_object().contains("p"));
    EXPECT_EQ(nitroxProfiles.at(0).at("label"), "Shearwater Perdix 2");
    EXPECT_EQ(nitroxProfiles.at(1).at("label"), "Suunto D5");

    // The long dive: three hours at one sample a second.
    const bj::object &cave = &nitrox == &dives[0] ? dives[1] : dives[0];
    const bj::value caveProfiles = get("/dives/" + std::string(cave.at("id").as_string()) + "/profiles");
    ASSERT_EQ(caveProfiles.as_array().size(), 1u);
    const bj::array &points = caveProfiles.at(0).at("points").as_array();
    ASSERT_EQ(points.size(), 10'801u);
    EXPECT_EQ(points.back().at("t").as_int64(), 10'800);
    EXPECT_EQ(caveProfiles.at(0).at("sample_count").as_int64(), 10'801);

    // A second run adds nothing; a logbook seeded before these dives existed
    // gets them once, numbered after its last dive.
    server->seedDemoLogbook("demo@kestrovane.local");
    EXPECT_EQ(profileDives().size(), 2u);
    server->exec("DELETE FROM dives WHERE json_extract(body, '$.log_level') = 'professional'");
    server->exec("DELETE FROM config WHERE key LIKE 'demo_profile_dives_seeded:%'");
    server->seedDemoLogbook("demo@kestrovane.local");
    dives = profileDives();
    ASSERT_EQ(dives.size(), 2u);
    const bj::value own = get("/dives?limit=500");
    std::int64_t highest = 0;
    for (const bj::value &dive : own.at("items").as_array())
        highest = std::max(highest, dive.at("number").as_int64());
    EXPECT_EQ(std::max(dives[0].at("number").as_int64(), dives[1].at("number").as_int64()), highest);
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
