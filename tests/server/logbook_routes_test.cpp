// The local server's logbook lists and the demo logbook over HTTP: the seed
// runs once per account and never over the diver's own dives, a buddy's
// shared dives are listed with what they derive and their photos readable,
// and the trips, categories, schools, buddies and groups answer.

#include "crypto.h"
#include "local_api_server.h"

#include <httplib.h>

#include <boost/json.hpp>

#include <algorithm>
#include <ctime>

#include <gtest/gtest.h>

#include <set>

namespace bj = boost::json;

namespace {

// Each test gets a server of its own with a demo account but no demo logbook yet. Tests seed the
// logbook themselves, since some must change the database first. Requests are sent as whoever the
// token member belongs to.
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

    // Signs in by email alone, without a password, so tests can act as any seeded account. The
    // account has to exist already.
    std::string tokenOf(const std::string &email)
    {
        return std::string(bj::parse(server->signInAnswer(email)).at("access_token").as_string());
    }

    // Gives parsed JSON only for status 200 with a JSON content type. Any other answer comes back
    // as a JSON string holding the raw body, so is_string() on a result tells that a photo or
    // other file was served. Without an answer the result is null and the test is already marked
    // as failed.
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

    // A request of any verb with an optional JSON body: the status and the body.
    std::pair<int, std::string> send(const std::string &method, const std::string &path, const std::string &body = {})
    {
        httplib::Client client(server->baseUrl());
        client.set_read_timeout(120);
        const httplib::Headers headers{{"Authorization", "Bearer " + token}};
        // DELETE goes out without a body; any other method value is sent as a POST.
        httplib::Result result
            = method == "DELETE" ? client.Delete(path, headers) : client.Post(path, headers, body, "application/json");
        EXPECT_TRUE(result);
        // Status 0 stands for no answer. It matches no status a test expects, so the caller's own
        // check fails too instead of reading a missing result.
        if (!result)
            return {0, {}};
        return {result->status, result->body};
    }

    // The own dives whose body member (trip_id or category_id) is id.
    std::vector<std::string> divesWith(const char *member, const std::string &id)
    {
        // Fetches the list and then each dive on its own, as the member is read from the dive's
        // full answer. This costs one request for each dive, and the limit of 500 keeps the whole
        // demo logbook on one page.
        std::vector<std::string> out;
        const bj::value own = get("/dives?limit=500");
        for (const bj::value &dive : own.at("items").as_array()) {
            const bj::value detail = get("/dives/" + std::string(dive.at("id").as_string()));
            const bj::value *value = detail.as_object().if_contains(member);
            // A dive without the member, or with null in it, counts as not linked.
            if (value && value->is_string() && value->as_string() == id)
                out.emplace_back(dive.at("id").as_string());
        }
        return out;
    }

    // The pointer leads into m_list, which the next call replaces. Copy what is needed, such as
    // the id, before calling this again. The result is null when no group in the list has that
    // name.
    const bj::object *groupNamed(const char *list, const std::string &name)
    {
        m_list = get(list);
        for (const bj::value &group : m_list.at("items").as_array())
            if (group.at("name") == name.c_str())
                return &group.as_object();
        return nullptr;
    }

    std::unique_ptr<localapi::Server> server;
    std::string token;
    bj::value m_list;
};

TEST_F(LogbookRoutesTest, DemoLogbookIsSeededOnceWithItsListsAndSharedDives)
{
    server->seedDemoLogbook("demo@kestrovane.local");
    server->seedDemoLogbook("demo@kestrovane.local"); // a second run adds nothing

    const bj::value own = get("/dives?limit=500");
    const bj::array &dives = own.at("items").as_array();
    EXPECT_GE(dives.size(), 140u);
    EXPECT_LE(dives.size(), 170u);
    // The total equals the number of items received, so the limit did not cut the list and the
    // checks below see the whole logbook.
    EXPECT_EQ(own.at("total").as_int64(), std::int64_t(dives.size()));
    bool sawThistlegorm = false, sawTrip = false, sawPhoto = false;
    for (const bj::value &dive : dives) {
        const bj::object &d = dive.as_object();
        // A missing key would make at() throw, so its presence is asserted first for every dive.
        ASSERT_TRUE(d.contains("site_name"));
        if (d.at("site_name") == "SS Thistlegorm") {
            sawThistlegorm = true;
            EXPECT_NEAR(d.at("site_latitude").as_double(), 27.814, 1e-6);
            EXPECT_EQ(d.at("site_country_code"), "EG");
        }
        // Not every dive belongs to a trip, so the name is looked up only where it is present.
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
    // The six of her shared trip, and her newest dive, shared on its own.
    ASSERT_EQ(sharedDives.size(), 7u);
    std::string photo;
    for (const bj::value &dive : sharedDives) {
        EXPECT_EQ(dive.at("owner_name"), "Mara Lindqvist");
        // Any photo among the shared dives will do; the last one found is kept and opened below.
        if (const bj::value *url = dive.as_object().if_contains("photo_url"))
            photo = std::string(url->as_string());
    }
    ASSERT_FALSE(photo.empty()) << "a shared dive with a photo";
    const bj::value picture = get(photo);
    // Image bytes are not JSON, so get() hands them back as a string. It has also checked for
    // status 200, which shows that the share covers the photo.
    EXPECT_TRUE(picture.is_string()) << "the shared dive's photo is readable";

    EXPECT_EQ(get("/trips").at("items").as_array().size(), 4u);
    // A shared dive opens whole for the diver it is shared with, and for no one else.
    const std::string sharedId(sharedDives.at(0).at("id").as_string());
    const bj::value detail = get("/dives/" + sharedId);
    EXPECT_EQ(detail.at("id"), sharedId.c_str());
    const std::string ownId(dives.at(0).at("id").as_string());
    // From here requests are sent as the buddy. She is refused the demo diver's own dive with 404,
    // as if it did not exist, but can open hers. The token has to be set back afterwards, because
    // the later lists belong to the demo diver.
    token = tokenOf("mara.lindqvist@kestrovane.local");
    get("/dives/" + ownId, 404);
    EXPECT_EQ(get("/dives/" + sharedId).at("id"), sharedId.c_str());
    token = tokenOf("demo@kestrovane.local");

    const bj::value sharedTrips = get("/trips/shared");
    ASSERT_EQ(sharedTrips.at("items").as_array().size(), 1u);
    // These six and the one dive shared on its own make up the seven counted above.
    EXPECT_EQ(sharedTrips.at("items").at(0).at("dive_ids").as_array().size(), 6u);
    // The answer is kept in a variable because the array below is a reference into it. Taken
    // straight from the temporary that get() returns, it would dangle.
    const bj::value categoryList = get("/categories");
    const bj::array &categories = categoryList.at("items").as_array();
    ASSERT_EQ(categories.size(), 3u);
    int withoutStats = 0;
    for (const bj::value &category : categories)
        withoutStats += category.at("calc_stats").as_bool() ? 0 : 1;
    EXPECT_EQ(withoutStats, 1);
    // An empty search returns every school, and a word narrows the list down.
    EXPECT_EQ(get("/operators?q=").at("items").as_array().size(), 4u);
    EXPECT_EQ(get("/operators?q=bonaire").at("items").as_array().size(), 1u);
    const bj::value buddyList = get("/buddies");
    const bj::array &buddies = buddyList.at("items").as_array();
    // The logbook's eight and the entry the editor's people seed adds.
    ASSERT_EQ(buddies.size(), 9u);
    int linked = 0;
    for (const bj::value &buddy : buddies) {
        // Entries without a linked account hold null here, so this counts only the buddies who are
        // users themselves.
        linked += buddy.at("linked_user_id").is_null() ? 0 : 1;
        EXPECT_FALSE(buddy.at("avatar_media_id").is_null());
    }
    EXPECT_EQ(linked, 3);
    // Its club, the wreck club and a frozen group it runs, an invitation and
    // its own request.
    const bj::value groupList = get("/me/groups");
    std::vector<std::string> statuses;
    for (const bj::value &group : groupList.at("items").as_array())
        statuses.emplace_back(group.at("viewer_status").as_string());
    // Sorting makes the comparison independent of the order in which the server lists the groups,
    // while repeated statuses still count.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<std::string>{"active", "active", "active", "invited", "requested"}));
    EXPECT_EQ(get("/me/dive-adopts").as_array().size(), 1u);
}

TEST_F(LogbookRoutesTest, EveryLinkedBuddyOfTheDemoHasANameOfTheirOwn)
{
    server->seedDemoLogbook("demo@kestrovane.local");
    const bj::value links = get("/buddy-links");
    // The links are accepted either as a bare array or as an object with an items array.
    const bj::array *items = links.is_object() ? &links.at("items").as_array() : &links.as_array();
    std::set<std::string> names;
    for (const bj::value &link : *items) {
        const bj::value *name = link.as_object().if_contains("peer_display_name");
        // Links that carry no name are passed over: uniqueness is asked only of names that are
        // shown.
        if (!name || !name->is_string())
            continue;
        // insert() reports false in second when the name was already in the set, so the message
        // gives the name that occurs twice.
        EXPECT_TRUE(names.insert(std::string(name->as_string())).second) << "twice: " << name->as_string();
    }
    // Enough names must have been seen, or the uniqueness check could pass on an empty list.
    EXPECT_GE(names.size(), 4u);
}

TEST_F(LogbookRoutesTest, DemoProfileDivesComeOnceAndReachALogbookSeededBeforeThem)
{
    server->seedDemoLogbook("demo@kestrovane.local");
    // Finds the profile dives by their log level, read from each dive's full answer. It returns
    // copies, since each detail is gone after its turn in the loop, and it is called again after
    // each seeding.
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
        // A sample some way into the dive is looked at, in every profile; the member p is checked
        // on the first profile only.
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
    // Three hours are 10800 seconds, and a sample at both second 0 and second 10800 makes one
    // more, 10801. A count of 10800 would mean that one end is missing.
    ASSERT_EQ(points.size(), 10'801u);
    EXPECT_EQ(points.back().at("t").as_int64(), 10'800);
    EXPECT_EQ(caveProfiles.at(0).at("sample_count").as_int64(), 10'801);

    // A second run adds nothing; a logbook seeded before these dives existed
    // gets them once, numbered after its last dive.
    server->seedDemoLogbook("demo@kestrovane.local");
    EXPECT_EQ(profileDives().size(), 2u);
    // The dives and the config rows that record their seeding are both removed, which leaves the
    // logbook as if they had never been added. The next run must then bring back exactly two.
    server->exec("DELETE FROM dives WHERE json_extract(body, '$.log_level') = 'professional'");
    server->exec("DELETE FROM config WHERE key LIKE 'demo_profile_dives_seeded:%'");
    server->seedDemoLogbook("demo@kestrovane.local");
    dives = profileDives();
    ASSERT_EQ(dives.size(), 2u);
    const bj::value own = get("/dives?limit=500");
    std::int64_t highest = 0;
    for (const bj::value &dive : own.at("items").as_array())
        highest = std::max(highest, dive.at("number").as_int64());
    // The later of the two has to carry the highest number in the whole logbook, which shows that
    // they were numbered after the existing dives and did not take a number from among them.
    EXPECT_EQ(std::max(dives[0].at("number").as_int64(), dives[1].at("number").as_int64()), highest);
}

TEST_F(LogbookRoutesTest, ThePreviewNamesTheLastComputerAndADiveAnswersItsHearts)
{
    server->seedDemoLogbook("demo@kestrovane.local");
    // The day after the nitrox dive on the Thistlegorm: its first computer.
    const bj::value preview = get("/dives/preview?started_at=2026-04-19T00:00:00Z");
    // The moment asked about decides which dive counts as the last one, so the answer describes
    // the computer of the dive before it and not simply that of the newest in the logbook.
    EXPECT_EQ(preview.at("last_computer_source"), "libdivecomputer");
    EXPECT_EQ(preview.at("last_computer_model"), "Shearwater Perdix 2");
    EXPECT_EQ(preview.at("last_computer_serial"), "7F21A3");
    // Before any dive: no computer to offer.
    const bj::value first = get("/dives/preview?started_at=1990-01-01T00:00:00Z");
    // With nothing to offer, the member is left out altogether and not sent as null.
    EXPECT_FALSE(first.as_object().contains("last_computer_model"));

    const bj::value own = get("/dives?limit=1");
    const std::string id(own.at("items").at(0).at("id").as_string());
    const std::string ana = server->createUser("ana@example.test", "a long enough password");
    const std::string ben = server->createUser("ben@example.test", "a long enough password");
    // The hearts are written straight to the database for two new users. The demo diver is not
    // among them, so the count is 2 while hearted stays false.
    for (const std::string &user : {ana, ben})
        server->exec("INSERT INTO dive_hearts(dive_id, user_id) VALUES('" + id + "', '" + user + "')");
    const bj::value dive = get("/dives/" + id);
    EXPECT_EQ(dive.at("heart_count"), 2);
    EXPECT_EQ(dive.at("hearted"), false);
    // The new accounts were given no name, so their email addresses appear in its place.
    EXPECT_EQ(dive.at("heart_names"), (bj::array{"ana@example.test", "ben@example.test"}));
    // The list says the same of the dive, without the names.
    const bj::object &row = own.at("items").at(0).as_object();
    EXPECT_EQ(get("/dives?limit=1").at("items").at(0).at("heart_count"), 2);
    EXPECT_FALSE(row.contains("heart_names"));
}

TEST_F(LogbookRoutesTest, DemoLogbookNeverJoinsDivesTheDiverMade)
{
    const std::string user = server->userId("demo@kestrovane.local");
    // This dive has to be in place before seeding, as the seed decides by what it finds in the
    // logbook. An empty body is enough; its mere presence counts.
    server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, created_at) VALUES ('mine', '" + user
        + "', '{}', 1, 1700000000000, 0)");
    server->seedDemoLogbook("demo@kestrovane.local");
    const bj::value own = get("/dives?limit=50");
    ASSERT_EQ(own.at("items").as_array().size(), 1u);
    // The id shows that the one remaining dive is the diver's own and not a seeded one that took
    // its place.
    EXPECT_EQ(own.at("items").at(0).at("id"), "mine");
    // Of other divers' dives only the one Mara shared on its own shows.
    const bj::value shared = get("/dives?shared=true");
    ASSERT_EQ(shared.at("items").as_array().size(), 1u);
    EXPECT_EQ(shared.at("items").at(0).at("owner_name"), "Mara Lindqvist");
}

TEST_F(LogbookRoutesTest, DeletingATripOrCategoryRefusesWhileDivesAreLinkedUnlessCascading)
{
    server->seedDemoLogbook("demo@kestrovane.local");
    // Only the id is taken from the trip, and it is copied before groupNamed() runs again and
    // makes this pointer invalid.
    const bj::object *trip = groupNamed("/trips", "Egypt 2023");
    ASSERT_TRUE(trip);
    const std::string tripId(trip->at("id").as_string());
    const std::vector<std::string> tripDives = divesWith("trip_id", tripId);
    // The refusal below is only expected while dives are linked, so the trip must have some to
    // begin with.
    ASSERT_FALSE(tripDives.empty());

    // Without cascade the request is refused with 409, and the trip must still be listed
    // afterwards.
    EXPECT_EQ(send("DELETE", "/trips/" + tripId).first, 409);
    EXPECT_TRUE(groupNamed("/trips", "Egypt 2023"));
    // Cascading removes the trip and clears the link on its dives. The ids gathered earlier are
    // then opened one by one, since the dives can no longer be found through the trip.
    EXPECT_EQ(send("DELETE", "/trips/" + tripId + "?cascade=1").first, 204);
    EXPECT_FALSE(groupNamed("/trips", "Egypt 2023"));
    EXPECT_TRUE(divesWith("trip_id", tripId).empty());
    for (const std::string &dive : tripDives)
        get("/dives/" + dive); // the dives stay
    EXPECT_EQ(send("DELETE", "/trips/" + tripId).first, 404);

    // Another diver's group is not found; an empty one goes without cascade.
    const bj::value shared = get("/trips/shared");
    // The shared trip is visible to this diver but belongs to the buddy, so even a cascading
    // delete answers 404 and leaves it in the list.
    EXPECT_EQ(
        send("DELETE", "/trips/" + std::string(shared.at("items").at(0).at("id").as_string()) + "?cascade=1").first,
        404);
    EXPECT_EQ(get("/trips/shared").at("items").as_array().size(), 1u);
    const bj::value categories = get("/categories");
    for (const bj::value &category : categories.at("items").as_array()) {
        const std::string id(category.at("id").as_string());
        // Looked up before the delete is sent, because the answer depends on it: 409 while dives
        // are linked, 204 for an empty category.
        const bool linked = !divesWith("category_id", id).empty();
        EXPECT_EQ(send("DELETE", "/categories/" + id).first, linked ? 409 : 204);
    }
}

TEST_F(LogbookRoutesTest, ACategoryBecomesATripHoldingItsDives)
{
    server->seedDemoLogbook("demo@kestrovane.local");
    const bj::value categories = get("/categories");
    std::string categoryId, categoryName;
    std::vector<std::string> dives;
    for (const bj::value &category : categories.at("items").as_array()) {
        // Takes the first category that has dives. If none has, the list left by the last turn is
        // empty and the assertion after the loop stops the test.
        dives = divesWith("category_id", std::string(category.at("id").as_string()));
        if (!dives.empty()) {
            categoryId = category.at("id").as_string();
            categoryName = category.at("name").as_string();
            break;
        }
    }
    ASSERT_FALSE(dives.empty());

    const auto [status, body]
        = send("POST", "/categories/" + categoryId + "/convert-to-trip", R"({"clear_category":true})");
    ASSERT_EQ(status, 200) << body;
    const bj::object answer = bj::parse(body).as_object();
    // The count in the answer, the dive ids on the trip and the links read back from the dives
    // must all agree with the dives the category held before.
    EXPECT_EQ(answer.at("converted").as_int64(), std::int64_t(dives.size()));
    const bj::object &trip = answer.at("trip").as_object();
    EXPECT_EQ(trip.at("name"), categoryName.c_str());
    EXPECT_EQ(trip.at("kind"), "trip");
    EXPECT_EQ(trip.at("dive_ids").as_array().size(), dives.size());
    EXPECT_TRUE(trip.at("started_on").is_string());
    const std::string tripId(trip.at("id").as_string());
    std::vector<std::string> inTrip = divesWith("trip_id", tripId);
    // Both lists are sorted first, so that only which dives they hold matters and not the order
    // they were fetched in.
    std::sort(inTrip.begin(), inTrip.end());
    std::sort(dives.begin(), dives.end());
    EXPECT_EQ(inTrip, dives);
    EXPECT_TRUE(divesWith("category_id", categoryId).empty()) << "cleared on the dives";
    EXPECT_TRUE(groupNamed("/categories", categoryName)) << "the category stays";

    // An unknown category is not found; a flag of another kind is refused.
    EXPECT_EQ(send("POST", "/categories/nope/convert-to-trip", "{}").first, 404);
    // The category still exists, so this refusal comes from the flag: it has to be a JSON boolean,
    // and the text "yes" gives 422.
    EXPECT_EQ(send("POST", "/categories/" + categoryId + "/convert-to-trip", R"({"clear_category":"yes"})").first, 422);
}

TEST_F(LogbookRoutesTest, AnAcceptedOfferCopiesTheDiveWithItsPhotosIntoTheLogbook)
{
    server->seedDemoLogbook("demo@kestrovane.local");
    const bj::value offers = get("/me/dive-adopts");
    ASSERT_EQ(offers.as_array().size(), 1u);
    const bj::object &offer = offers.at(0).as_object();
    ASSERT_TRUE(offer.at("started_at").is_string());
    EXPECT_EQ(offer.at("from_name"), "Mara Lindqvist");
    const std::string sourceDive(offer.at("source_dive_id").as_string());
    // Two photos on the offered dive.
    const std::string mara = server->userId("mara.lindqvist@kestrovane.local");
    for (int i = 0; i < 2; ++i) {
        // The media belong to the buddy and are linked to her dive in a fixed order. Each has
        // different bytes, so the test can tell later which photo was copied to which place.
        const std::string media = server->addMedia(mara, "image/png", "png bytes " + std::to_string(i));
        server->exec("INSERT INTO media_links(media_id, entity_type, entity_id, role, sort_order) VALUES ('" + media
            + "', 'dive', '" + sourceDive + "', 'gallery', " + std::to_string(i) + ")");
    }
    // Counted before accepting, so that the check below sees exactly one new dive whatever the
    // size of the demo logbook.
    const std::size_t before = get("/dives?limit=500").at("items").as_array().size();

    const auto [status, body] = send("POST", "/me/dive-adopts/" + std::string(offer.at("id").as_string()) + "/accept");
    ASSERT_EQ(status, 200) << body;
    const std::string adopted(bj::parse(body).at("adopted_dive_id").as_string());
    const bj::value own = get("/dives?limit=500");
    EXPECT_EQ(own.at("items").as_array().size(), before + 1);
    const bj::value dive = get("/dives/" + adopted);
    EXPECT_EQ(dive.at("started_at"), offer.at("started_at"));
    EXPECT_FALSE(dive.as_object().contains("trip_id")) << "Mara's trip is not the diver's";
    // Media are asked for under the new dive's id, so photos that are linked only to the buddy's
    // dive would not appear here.
    const bj::value photos = get("/media?entity_type=dive&entity_id=" + adopted);
    ASSERT_EQ(photos.as_array().size(), 2u) << "the diver's own copies";
    // The first photo must hold the first one's bytes, which shows that both content and order
    // survived the copy. It is not JSON, so get() returns it as a string.
    EXPECT_EQ(get(std::string(photos.at(0).at("original_url").as_string())), bj::value("png bytes 0"));
    // An accepted offer leaves the list, so it cannot be taken up again from there.
    EXPECT_TRUE(get("/me/dive-adopts").as_array().empty());
}

} // namespace

TEST_F(LogbookRoutesTest, DemoPersonalSharesAreSeededOnceAndOnlyTheOpenOnesReachTheChats)
{
    server->seedDemoLogbook("demo@kestrovane.local");
    server->seedDemoLogbook("demo@kestrovane.local"); // a second run adds nothing
    const bj::array shares = get("/me/personal/disclosures/incoming").as_array();
    ASSERT_EQ(shares.size(), 4u) << "two open, one that ran out, one seen";
    // Instants are UTC texts of one shape, so they compare as texts.
    char nowText[32];
    const std::time_t clock = std::time(nullptr);
    // gmtime gives UTC, to match the server's texts. This text ends at the seconds, so within the
    // same second a longer server text sorts after it and the share still counts as open.
    std::strftime(nowText, sizeof nowText, "%Y-%m-%dT%H:%M:%S", std::gmtime(&clock));
    int open = 0;
    std::string medicalId;
    for (const bj::value &value : shares) {
        const bj::object &share = value.as_object();
        const bool seen = !share.at("seen_at").is_null();
        const std::string expires(share.at("expires_at").as_string());
        const bool expired = expires < std::string(nowText);
        // Only shares that are neither seen nor expired are examined, since these are the ones
        // that should reach the chats.
        if (seen || expired)
            continue;
        ++open;
        if (share.at("kind") == "medical") {
            medicalId = std::string(share.at("id").as_string());
            EXPECT_EQ(share.at("owner_name"), "Mara Lindqvist");
            EXPECT_EQ(share.at("audience"), "school");
            EXPECT_EQ(share.at("medical").at("blood_type"), "A");
            EXPECT_EQ(share.at("medical").at("rhesus"), "+");
            EXPECT_EQ(share.at("medical").at("allergies"), "Penicilline");
            EXPECT_EQ(share.at("medical").at("medication"), "Geen");
        } else {
            // Any open share that is not medical must be the certification one, so an unexpected
            // third kind would fail on these values.
            EXPECT_EQ(share.at("owner_name"), "Tobias Reyes");
            EXPECT_EQ(share.at("audience"), "instructor");
            const bj::object &card = share.at("certifications").at(0).as_object();
            // An id of its own, as the client requires, not one the server makes up for an old snapshot.
            ASSERT_TRUE(card.contains("id"));
            // The share's id followed by -0 is the form of a made-up id, so the card's must differ
            // from it and also match the id that the share lists.
            EXPECT_NE(card.at("id"), bj::value(std::string(share.at("id").as_string()) + "-0"));
            EXPECT_EQ(share.at("certification_ids").at(0), card.at("id"));
            EXPECT_EQ(card.at("agency"), "PADI");
            EXPECT_EQ(card.at("level"), "Rescue Diver");
            ASSERT_EQ(card.at("media").as_array().size(), 2u);
            // The card's photos belong to another diver. Opening each one shows that the share
            // lets its receiver read them.
            for (const bj::value &photo : card.at("media").as_array())
                EXPECT_TRUE(get("/media/" + std::string(photo.at("id").as_string()) + "/content").is_string());
        }
    }
    EXPECT_EQ(open, 2);
    // The id becomes part of a path further down, so the test stops here if no open medical share
    // was found.
    ASSERT_FALSE(medicalId.empty());

    std::vector<std::string> kinds;
    const bj::value chats = get("/me/chats");
    for (const bj::value &chat : chats.as_array()) {
        // Ordinary chats have null here and are skipped. A chat that comes from a share has no
        // link_id.
        if (!chat.at("disclosure_id").is_null()) {
            kinds.emplace_back(chat.at("kind").as_string());
            EXPECT_FALSE(chat.as_object().contains("link_id"));
        }
    }
    std::sort(kinds.begin(), kinds.end());
    // Exactly one chat for each open share: the expired and the seen one would show up as extra
    // entries, and a second seeding as duplicates.
    EXPECT_EQ(kinds, (std::vector<std::string>{"certification_share", "medical_share"}));
    bool notice = false;
    const bj::value notices = get("/me/notifications?unread=true");
    for (const bj::value &item : notices.as_array())
        notice = notice || item.at("kind") == "medical_shared";
    EXPECT_TRUE(notice);

    // Marking the share as seen returns no content, so the effect is checked by fetching the chats
    // again.
    EXPECT_EQ(send("POST", "/me/personal/disclosures/" + medicalId + "/seen").first, 204);
    const bj::value after = get("/me/chats");
    for (const bj::value &chat : after.as_array())
        EXPECT_NE(chat.at("disclosure_id"), bj::value(medicalId)) << "a seen share leaves the chats";
}
