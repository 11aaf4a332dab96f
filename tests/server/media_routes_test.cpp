// The local server's media family over HTTP: byte ranges, renditions, image
// sizes, ownership and export archives.

#include "crypto.h"
#include "local_api_server.h"

#include <httplib.h>

#include <boost/json.hpp>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so each starts with its own server and two fresh
// users. Tests act through HTTP with a user's token, and reach past the API with server.exec()
// when they need a state that requests cannot easily produce, such as an expired intent.
class MediaRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.start();
        // createUser() returns the user's id, which the tests paste into SQL as owner_id. The
        // tokens are fetched by e-mail afterwards, once the accounts exist.
        owner = server.createUser("owner@example.test", "owner password 1");
        other = server.createUser("other@example.test", "other password 1");
        ownerToken = tokenOf("owner@example.test");
        otherToken = tokenOf("other@example.test");
    }

    // Takes the token out of the sign-in answer. at() and as_string() throw when the field is
    // missing or is not a string, so a broken sign-in ends the test during set-up.
    std::string tokenOf(const std::string &email)
    {
        return std::string(boost::json::parse(server.signInAnswer(email)).at("access_token").as_string());
    }

    // Sends one authorised request on a new client. The body is dropped for GET and DELETE, and a
    // method other than GET, DELETE or PATCH goes out as POST. A PUT therefore cannot be sent
    // through here; the signed uploads use a client of their own. The result may be empty, so test
    // it or be sure of the answer before using "->".
    httplib::Result request(const std::string &method, const std::string &path, const std::string &token,
        httplib::Headers headers = {}, const std::string &body = {})
    {
        httplib::Client client(server.baseUrl());
        client.set_read_timeout(120);
        // The headers are taken by value so that the token can be added without touching the
        // caller's set.
        headers.emplace("Authorization", "Bearer " + token);
        if (method == "GET")
            return client.Get(path, headers);
        if (method == "DELETE")
            return client.Delete(path, headers);
        if (method == "PATCH")
            return client.Patch(path, headers, body, "application/json");
        return client.Post(path, headers, body, "application/json");
    }

    localapi::Server server{localapi::Options{.quiet = true}};
    std::string owner, other, ownerToken, otherToken;
};

// A minimal JPEG header: start of image, an APP0 segment, then a baseline frame of 1200 x 800.
std::string jpegHeader()
{
    // The length is passed because the bytes contain zeros; without it the string would end at the
    // first one, after five bytes.
    std::string bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    // The frame segment stores the height before the width, high byte first: 03 20 is 800 and 04
    // B0 is 1200.
    bytes += std::string("\xFF\xC0\x00\x11\x08\x03\x20\x04\xB0\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19);
    // Padding, with no image data behind the header, so the size has to come from the header and
    // not from decoding. The whole string is 20 + 19 + 64 = 103 bytes.
    bytes += std::string(64, '\0');
    return bytes;
}

} // namespace

TEST_F(MediaRoutesTest, ContentAnswersByteRanges)
{
    std::string video;
    // With a running alphabet as content, a range that starts one byte too early or too late gives
    // a different body.
    for (int i = 0; i < 1000; ++i)
        video += char('a' + i % 26);
    const std::string id = server.addMedia(owner, "video/mp4", video);
    const std::string path = "/media/" + id + "/content?variant=original";

    // Both ends of a range are inclusive, so 0-9 is ten bytes. An end past the content is cut back
    // to 999, while a start at 1000, one past the last byte, cannot be satisfied and answers 416
    // with the full size. A null contentRange means that the header is not checked.
    const struct
    {
        const char *range;
        int status;
        std::string body;
        const char *contentRange;
    } cases[] = {
        {"bytes=0-9", 206, video.substr(0, 10), "bytes 0-9/1000"},
        {"bytes=990-", 206, video.substr(990), "bytes 990-999/1000"},
        {"bytes=-5", 206, video.substr(995), "bytes 995-999/1000"},
        {"bytes=995-5000", 206, video.substr(995), "bytes 995-999/1000"}, {"bytes=1000-", 416, "", "bytes */1000"},
        {"bytes=9-3", 416, "", nullptr}, // refused before it reaches the route
    };
    for (const auto &c : cases) {
        const auto answer = request("GET", path, ownerToken, {{"Range", c.range}});
        ASSERT_TRUE(answer) << c.range;
        EXPECT_EQ(answer->status, c.status) << c.range;
        if (c.contentRange) {
            EXPECT_EQ(answer->get_header_value("Content-Range"), c.contentRange) << c.range;
        }
        // The body is compared for partial answers only, so the empty strings in the 416 rows are
        // placeholders.
        if (c.status == 206) {
            EXPECT_EQ(answer->body, c.body) << c.range;
        }
    }
    // Without a Range header the answer is a plain 200 with all the bytes, and it still announces
    // that ranges are accepted.
    const auto whole = request("GET", path, ownerToken);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, video);
    EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");
}

TEST_F(MediaRoutesTest, UploadsKnowTheirPixelSize)
{
    httplib::Client client(server.baseUrl());
    // The fields are name, content, file name and content type. The title has neither of the last
    // two, which makes it an ordinary form field.
    const httplib::MultipartFormDataItems items{
        {"file", jpegHeader(), "reef.jpg", "image/jpeg"}, {"title", "Reef", "", ""}};
    // Posted on its own client because request() sends its bodies as JSON, and this route takes a
    // multipart form.
    const auto upload = client.Post("/media/upload", {{"Authorization", "Bearer " + ownerToken}}, items);
    ASSERT_TRUE(upload);
    ASSERT_EQ(upload->status, 201);
    const auto item = boost::json::parse(upload->body).as_object();
    EXPECT_EQ(item.at("width_px").as_int64(), 1200);
    EXPECT_EQ(item.at("height_px").as_int64(), 800);
    EXPECT_EQ(item.at("title").as_string(), "Reef");
    EXPECT_EQ(item.at("byte_size").as_int64(), std::int64_t(jpegHeader().size()));

    // The same holds for media stored directly, without an upload: a picture made with side 33 is
    // described as 33 x 33.
    const std::string png = server.addMedia(owner, "image/png", localapi::avatarPng(33, 0x112233));
    const auto read = request("GET", "/media/" + png, ownerToken);
    ASSERT_TRUE(read);
    const auto described = boost::json::parse(read->body).as_object();
    EXPECT_EQ(described.at("width_px").as_int64(), 33);
    EXPECT_EQ(described.at("height_px").as_int64(), 33);
}

TEST_F(MediaRoutesTest, AnotherUsersMediaIsNotFound)
{
    const std::string id = server.addMedia(owner, "image/png", localapi::avatarPng(8, 0x445566));
    const std::string attach = R"({"entity_type":"site","entity_id":"s1"})";
    // Reading, changing, linking and deleting are all answered with 404 and not 403, so the answer
    // does not tell the other user that the id exists.
    const struct
    {
        const char *method;
        std::string path;
        std::string body;
    } cases[] = {
        {"GET", "/media/" + id + "/content?variant=card", ""},
        {"GET", "/media/" + id + "/url?variant=card", ""},
        {"GET", "/media/" + id, ""},
        {"PATCH", "/media/" + id, R"({"title":"mine now"})"},
        {"POST", "/media/" + id + "/attach", attach},
        {"DELETE", "/media/" + id + "/attach?entity_type=site&entity_id=s1", ""},
        {"DELETE", "/media/" + id, ""},
    };
    for (const auto &c : cases) {
        const auto answer = request(c.method, c.path, otherToken, {}, c.body);
        ASSERT_TRUE(answer) << c.method << " " << c.path;
        EXPECT_EQ(answer->status, 404) << c.method << " " << c.path;
    }
    // The owner's link is not listed for the other user either.
    ASSERT_EQ(request("POST", "/media/" + id + "/attach", ownerToken, {}, attach)->status, 200);
    EXPECT_EQ(request("GET", "/media?entity_type=site&entity_id=s1", otherToken)->body, "[]");
    const auto library = boost::json::parse(request("GET", "/me/media", otherToken)->body).as_object();
    EXPECT_EQ(library.at("total").as_int64(), 0);
    // The DELETE and PATCH above came from the other user, so the owner must still find the item.
    EXPECT_EQ(request("GET", "/media/" + id, ownerToken)->status, 200) << "nothing was changed";
}

// A profile picture is read by the divers its owner is related to: a buddy
// link either way, whatever its state, or a share either way.
TEST_F(MediaRoutesTest, AProfilePictureIsSeenOnlyByRelatedDivers)
{
    const std::string avatar = server.addMedia(owner, "image/png", localapi::avatarPng(8, 0x445566));
    // Set in the database, so that the test depends on the read rule alone and not on the route
    // that chooses a profile picture.
    server.exec("UPDATE users SET avatar_media_id = '" + avatar + "' WHERE id = '" + owner + "'");
    const std::string path = "/media/" + avatar + "/content";
    // Makes a new request on each call, so the same check can be repeated after each change to the
    // tables.
    const auto otherReads = [&] { return request("GET", path, otherToken)->status; };

    EXPECT_EQ(otherReads(), 404) << "a stranger";
    // Each row makes one relation and takes it away again, so that each is tested alone. The
    // deletes need no WHERE clause, because the inserted row is the only one this test has put in
    // the table.
    const struct
    {
        const char *relation;
        std::string insert;
        std::string remove;
    } cases[] = {
        {"invited by the owner",
            "INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) VALUES ('l1', '"
                + owner + "', '" + other + "', 'other@example.test', 'pending', 0)",
            "DELETE FROM buddy_links"},
        {"inviting the owner",
            "INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) VALUES ('l2', '"
                + other + "', '" + owner + "', 'owner@example.test', 'accepted', 0)",
            "DELETE FROM buddy_links"},
        {"shared with",
            "INSERT INTO shares(owner_id, grantee_id, kind, target_id, created_at) VALUES ('" + owner + "', '" + other
                + "', 'dive', 'd1', 0)",
            "DELETE FROM shares"},
        {"sharing with the owner",
            "INSERT INTO shares(owner_id, grantee_id, kind, target_id, created_at) VALUES ('" + other + "', '" + owner
                + "', 'dive', 'd2', 0)",
            "DELETE FROM shares"},
    };
    for (const auto &c : cases) {
        server.exec(c.insert);
        EXPECT_EQ(otherReads(), 200) << c.relation;
        // Access must end with the relation, which shows that an earlier permitted read is not
        // remembered.
        server.exec(c.remove);
        EXPECT_EQ(otherReads(), 404) << c.relation << ", undone";
    }
}

TEST_F(MediaRoutesTest, TheLibraryPagesWithATotal)
{
    // The sides run from 4 to 8 pixels, which makes five different pictures.
    for (int i = 0; i < 5; ++i)
        server.addMedia(owner, "image/png", localapi::avatarPng(4 + i, 0x000000));
    // Offset 4 of 5 leaves one item although the limit is 2, while the total still counts all
    // five.
    const auto page = boost::json::parse(request("GET", "/me/media?limit=2&offset=4", ownerToken)->body).as_object();
    EXPECT_EQ(page.at("total").as_int64(), 5);
    EXPECT_EQ(page.at("items").as_array().size(), 1u);
}

TEST_F(MediaRoutesTest, AReadyExportIsAZipOfTheLibrary)
{
    server.addMedia(owner, "image/png", localapi::avatarPng(8, 0x445566));
    const auto started = request("POST", "/me/exports/media", ownerToken, {}, "{}");
    ASSERT_EQ(started->status, 202);
    const std::string id(boost::json::parse(started->body).at("id").as_string());
    // A second export is refused with 409 while the first is still being packed.
    EXPECT_EQ(request("POST", "/me/exports/media", ownerToken, {}, "{}")->status, 409);
    // Not ready yet: no archive.
    EXPECT_EQ(request("GET", "/me/exports/media/" + id + "/parts/1", ownerToken)->status, 404);
    // Age the job past its packing time.
    server.exec("UPDATE media_exports SET created_at = created_at - 10");
    const auto list = boost::json::parse(request("GET", "/me/exports/media", ownerToken)->body).as_object();
    const auto &job = list.at("items").as_array().at(0).as_object();
    EXPECT_EQ(job.at("status").as_string(), "ready");
    // The address is taken from the answer and not built here. It is used directly as a request
    // path, unlike the upload_url of an intent, which is absolute and has to go through pathOf().
    const std::string url(job.at("parts").as_array().at(0).at("url").as_string());
    const auto zip = request("GET", url, ownerToken);
    ASSERT_EQ(zip->status, 200);
    // A ZIP that holds at least one entry starts with this signature; an empty archive would start
    // with PK 05 06.
    EXPECT_EQ(zip->body.substr(0, 4), std::string("PK\x03\x04", 4));
    // Knowing the address is not enough: with another user's token the same part is not found.
    EXPECT_EQ(request("GET", url, otherToken)->status, 404);
}

// ---- Signed video uploads ----

namespace {

// Cuts scheme and host from an absolute URL, since the client already knows the host and wants a
// path. The URL must contain "://" and a slash after the host, or substr() throws or cuts in the
// wrong place.
std::string pathOf(const std::string &url)
{
    const size_t scheme = url.find("://");
    return url.substr(url.find('/', scheme + 3));
}

} // namespace

TEST_F(MediaRoutesTest, AnIntentNamesASingleUseAddressOfTheAnnouncedSize)
{
    const auto refused
        = [&](const std::string &body) { return request("POST", "/media/intents", ownerToken, {}, body)->status; };
    // A type that is not video, a size given as a string and a size of zero are malformed requests
    // and answer 422. A well-formed size that is too large answers 413.
    EXPECT_EQ(refused(R"({"content_type":"image/jpeg","byte_size":10})"), 422);
    EXPECT_EQ(refused(R"({"content_type":"video/mp4","byte_size":"10"})"), 422);
    EXPECT_EQ(refused(R"({"content_type":"video/mp4","byte_size":0})"), 422);
    EXPECT_EQ(refused(R"({"content_type":"video/mp4","byte_size":200000001})"), 413);

    // Exactly 200000000 bytes is accepted and one more was refused above, so the limit is
    // inclusive.
    const auto created
        = request("POST", "/media/intents", ownerToken, {}, R"({"content_type":"video/mp4","byte_size":200000000})");
    ASSERT_EQ(created->status, 201);
    const auto made
        = request("POST", "/media/intents", ownerToken, {}, R"({"content_type":"video/mp4","byte_size":6})");
    ASSERT_EQ(made->status, 201);
    const boost::json::object intent = boost::json::parse(made->body).as_object();
    const std::string id(intent.at("id").as_string());
    const std::string address(intent.at("upload_url").as_string());
    // rfind() with position 0 can match only at the start, so a result of 0 means that the address
    // begins with this prefix.
    EXPECT_EQ(address.rfind(server.baseUrl() + "/storage/uploads/", 0), 0u);
    EXPECT_EQ(intent.at("headers").at("Content-Type").as_string(), "video/mp4");

    // Completing before the bytes arrived, or another diver completing it: refused.
    EXPECT_EQ(request("POST", "/media/" + id + "/complete", ownerToken, {}, "{}")->status, 409);
    EXPECT_EQ(request("POST", "/media/" + id + "/complete", otherToken, {}, "{}")->status, 404);

    httplib::Client storage(server.baseUrl());
    // No bearer token is needed, but the address must be exact and the length the announced one.
    EXPECT_EQ(storage.Put(pathOf(address) + "x", "abcdef", "video/mp4")->status, 403);
    EXPECT_EQ(storage.Put(pathOf(address), "abcdefg", "video/mp4")->status, 400);
    EXPECT_EQ(storage.Put(pathOf(address), "abcdef", "video/mp4")->status, 200);
    EXPECT_EQ(storage.Put(pathOf(address), "abcdef", "video/mp4")->status, 403) << "single use";

    const auto completed = request("POST", "/media/" + id + "/complete", ownerToken, {}, "{}");
    ASSERT_EQ(completed->status, 200);
    EXPECT_EQ(boost::json::parse(completed->body).at("byte_size").as_int64(), 6);
    EXPECT_EQ(request("GET", "/media/" + id + "/content?variant=original", ownerToken)->body, "abcdef");
    // Completing consumes the intent, so a second call finds nothing, although the media item
    // itself remains.
    EXPECT_EQ(request("POST", "/media/" + id + "/complete", ownerToken, {}, "{}")->status, 404);
}

TEST_F(MediaRoutesTest, AFullAccountRefusesIntentsAndCompletions)
{
    const auto made
        = request("POST", "/media/intents", ownerToken, {}, R"({"content_type":"video/mp4","byte_size":6})");
    ASSERT_EQ(made->status, 201);
    const boost::json::object intent = boost::json::parse(made->body).as_object();
    httplib::Client storage(server.baseUrl());
    ASSERT_EQ(
        storage.Put(pathOf(std::string(intent.at("upload_url").as_string())), "abcdef", "video/mp4")->status, 200);

    // Lowered after the PUT, so that the six bytes are already stored when the account turns out
    // to hold only four. Completion is then the step that meets the limit.
    server.exec("UPDATE users SET storage_limit_bytes = 4 WHERE email = 'owner@example.test'");
    const auto completed
        = request("POST", "/media/" + std::string(intent.at("id").as_string()) + "/complete", ownerToken, {}, "{}");
    EXPECT_EQ(completed->status, 413);
    // An oversized upload is answered with 413 too, so the code in the body is what tells a full
    // account apart.
    EXPECT_EQ(boost::json::parse(completed->body).at("detail").at("code").as_string(), "storage_quota_exceeded");
    // A new intent is refused at once, before any bytes are sent.
    EXPECT_EQ(
        request("POST", "/media/intents", ownerToken, {}, R"({"content_type":"video/mp4","byte_size":6})")->status,
        413);
}

TEST_F(MediaRoutesTest, MediaAreNeverLinkedToAnotherUsersRecords)
{
    // The content is not a real picture; these checks need only an item that the owner may link.
    const std::string mediaId = server.addMedia(owner, "image/png", "png");
    server.exec("INSERT INTO sites(id, owner_id, name, created_at) VALUES ('site-mine', '" + owner
        + "', 'Mine', 0), ('site-other', '" + other + "', 'Other', 0)");
    server.exec("INSERT INTO dive_sightings(id, dive_id, user_id, taxon_id, created_at) VALUES ('s-mine', 'd', '"
        + owner + "', 't', 0), ('s-other', 'd', '" + other + "', 't', 0)");
    // In b-mine the owner is the invited side, which is enough for the link to count as theirs. In
    // b-other the inviter is the other user and there is no invitee, so the owner has no part in
    // it.
    server.exec("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) VALUES "
                "('b-mine', '"
        + other + "', '" + owner + "', 'owner@example.test', 'accepted', 0), ('b-other', '" + other
        + "', NULL, 'x@example.test', 'pending', 0)");
    // An id without a row is treated by type: an unknown dive is refused, while an unknown site is
    // accepted. A site is therefore refused when its row belongs to someone else, not when the row
    // is missing.
    const struct
    {
        const char *type;
        const char *id;
        int status;
    } cases[] = {
        {"site", "site-mine", 200},
        {"site", "site-other", 404},
        {"dive_sighting", "s-mine", 200},
        {"dive_sighting", "s-other", 404},
        {"buddy", "b-mine", 200},
        {"buddy", "b-other", 404},
        {"dive", "no-such-dive", 404},
        {"site", "kept-by-the-service", 200},
    };
    for (const auto &c : cases) {
        const std::string body
            = std::string(R"({"entity_type":")") + c.type + R"(","entity_id":")" + c.id + R"(","role":"gallery"})";
        EXPECT_EQ(request("POST", "/media/" + mediaId + "/attach", ownerToken, {}, body)->status, c.status)
            << c.type << " " << c.id;
    }
}

// The bytes of a signed upload sit in their final media row from the PUT on;
// until the upload is completed that row is no one's to see.
TEST_F(MediaRoutesTest, AnUploadNotYetCompletedShowsNowhere)
{
    const std::string bytes = "pending-video-bytes";
    // The announced size is taken from the string, 19 bytes here, because a PUT of any other
    // length is refused.
    const auto made = request("POST", "/media/intents", ownerToken, {},
        R"({"content_type":"video/mp4","byte_size":)" + std::to_string(bytes.size()) + "}");
    ASSERT_EQ(made->status, 201);
    const boost::json::object intent = boost::json::parse(made->body).as_object();
    const std::string id(intent.at("id").as_string());
    httplib::Client storage(server.baseUrl());
    ASSERT_EQ(storage.Put(pathOf(std::string(intent.at("upload_url").as_string())), bytes, "video/mp4")->status, 200);
    // A link made behind the API's back, so that the lists of a record are asked too.
    server.exec("INSERT INTO media_links(media_id, entity_type, entity_id, role) VALUES ('" + id
        + "', 'site', 'site-x', 'gallery')");

    // Asks each view that could reveal the upload and compares it with the library's total, so the
    // same lambda serves both before completion, with 0 items, and after it, with 1. It returns
    // the total and five statuses in a fixed order: item, url, content, rename, avatar.
    const auto seen = [&](const char *when) {
        const auto library = boost::json::parse(request("GET", "/me/media", ownerToken)->body);
        EXPECT_EQ(library.at("items").as_array().size(), library.at("total").as_int64()) << when;
        const auto linked = request("GET", "/media?entity_type=site&entity_id=site-x", ownerToken);
        EXPECT_EQ(boost::json::parse(linked->body).as_array().size(), library.at("total").as_int64()) << when;
        const auto me = boost::json::parse(request("GET", "/me", ownerToken)->body);
        const std::int64_t used = me.at("storage").at("used_bytes").as_int64();
        // With 19 bytes to the item, storage in use must be 0 while the upload is pending and 19
        // once it is completed.
        EXPECT_EQ(used, library.at("total").as_int64() * std::int64_t(bytes.size())) << when;
        // Compares two truths: the export contains the bytes exactly when the account counts them
        // as used.
        EXPECT_EQ(request("GET", "/me/export", ownerToken)->body.find(bytes) != std::string::npos, used > 0) << when;
        const auto exported = request("POST", "/me/exports/media", ownerToken, {}, "{}");
        EXPECT_EQ(boost::json::parse(exported->body).at("file_count").as_int64(), library.at("total").as_int64())
            << when;
        // Removes the job just started; otherwise the second call of this lambda would get 409 for
        // an export still in progress.
        server.exec("DELETE FROM media_exports");
        std::vector<int> statuses;
        for (const std::string &path : {"/media/" + id, "/media/" + id + "/url", "/media/" + id + "/content"})
            statuses.push_back(request("GET", path, ownerToken)->status);
        statuses.push_back(request("PATCH", "/media/" + id, ownerToken, {}, R"({"title":"Reef"})")->status);
        statuses.push_back(
            request("POST", "/me/profile/avatar", ownerToken, {}, R"({"media_id":")" + id + R"("})")->status);
        return std::pair{library.at("total").as_int64(), statuses};
    };
    EXPECT_EQ(seen("pending"), (std::pair{std::int64_t(0), std::vector<int>{404, 404, 404, 404, 404}}));
    // These refusals must also leave the upload untouched, because completing it afterwards has to
    // succeed.
    EXPECT_EQ(request("DELETE", "/media/" + id, ownerToken)->status, 404);
    EXPECT_EQ(
        request("POST", "/media/" + id + "/attach", ownerToken, {}, R"({"entity_type":"site","entity_id":"site-y"})")
            ->status,
        404);

    ASSERT_EQ(request("POST", "/media/" + id + "/complete", ownerToken, {}, "{}")->status, 200);
    // The avatar of a video is refused for being a video, no longer for being unknown.
    EXPECT_EQ(seen("completed"), (std::pair{std::int64_t(1), std::vector<int>{200, 200, 200, 200, 422}}));
}

TEST_F(MediaRoutesTest, AnUploadNeverCompletedIsForgottenWithItsIntent)
{
    // Runs an upload up to the PUT and leaves it uncompleted; returns the id of its intent.
    const auto upload = [&] {
        const auto made
            = request("POST", "/media/intents", ownerToken, {}, R"({"content_type":"video/mp4","byte_size":6})");
        const boost::json::object intent = boost::json::parse(made->body).as_object();
        httplib::Client storage(server.baseUrl());
        EXPECT_EQ(
            storage.Put(pathOf(std::string(intent.at("upload_url").as_string())), "abcdef", "video/mp4")->status, 200);
        return std::string(intent.at("id").as_string());
    };
    // Both uploads are made before either is aged. Were the first one expired earlier, the intent
    // of the second would already clear it away, and the step under test would have nothing left
    // to do.
    const std::string expired = upload();
    const std::string waiting = upload();
    server.exec("UPDATE media_upload_intents SET expires_at = 0 WHERE id = '" + expired + "'");

    // The next intent forgets the expired one and its bytes, and only those.
    ASSERT_EQ(
        request("POST", "/media/intents", ownerToken, {}, R"({"content_type":"video/mp4","byte_size":6})")->status,
        201);
    EXPECT_EQ(request("POST", "/media/" + expired + "/complete", ownerToken, {}, "{}")->status, 404);
    // Used as a probe: the upload's bytes were stored in a media row with this id, so inserting
    // the id again works only if that row has gone.
    EXPECT_NO_THROW(server.exec("INSERT INTO media(id, owner_id, content_type, bytes, created_at) VALUES ('" + expired
        + "', '" + owner + "', 'video/mp4', 'x', 0)"))
        << "the bytes of the expired upload are gone";
    // Takes the probe row out again, or the owner's library would count it.
    server.exec("DELETE FROM media WHERE id = '" + expired + "'");
    // The waiting upload still has its bytes but is not completed, so the total stays at 0 until
    // the call below.
    EXPECT_EQ(boost::json::parse(request("GET", "/me/media", ownerToken)->body).at("total").as_int64(), 0);
    EXPECT_EQ(request("POST", "/media/" + waiting + "/complete", ownerToken, {}, "{}")->status, 200);
    EXPECT_EQ(boost::json::parse(request("GET", "/me/media", ownerToken)->body).at("total").as_int64(), 1);
}

TEST_F(MediaRoutesTest, TheLogKeepsTheHeadOfALargeBodyAndTheRouteAllOfIt)
{
    // 1000 bytes longer than the log keeps, so the logged body has to be shorter than the one
    // sent.
    std::string bytes(localapi::loggedBodyLimit + 1000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char('a' + i % 23);
    const auto made = request("POST", "/media/intents", ownerToken, {},
        R"({"content_type":"video/mp4","byte_size":)" + std::to_string(bytes.size()) + "}");
    const boost::json::object intent = boost::json::parse(made->body).as_object();
    const std::string id(intent.at("id").as_string());
    // Empties the log after the intent, leaving the PUT as the request to look for.
    server.clearLog();
    httplib::Client storage(server.baseUrl());
    ASSERT_EQ(storage.Put(pathOf(std::string(intent.at("upload_url").as_string())), bytes, "video/mp4")->status, 200);

    // The wildcard stands for the last part of the address, which differs from one upload to the
    // next.
    const auto puts = server.requests("PUT", "/storage/uploads/*");
    ASSERT_EQ(puts.size(), 1u);
    // The log records the full length even though it stores just the head of the body.
    EXPECT_EQ(puts[0].bodySize, bytes.size());
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two very long strings; the
    // same goes for the full content below.
    EXPECT_TRUE(puts[0].body == bytes.substr(0, localapi::loggedBodyLimit));
    ASSERT_EQ(request("POST", "/media/" + id + "/complete", ownerToken, {}, "{}")->status, 200);
    // Reading the content back shows that the shortening affects the log entry and not what the
    // route stored.
    EXPECT_TRUE(request("GET", "/media/" + id + "/content", ownerToken)->body == bytes);
}
