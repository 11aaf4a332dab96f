// The local server's personal file and its shares over HTTP: each id route
// keeps to the diver's own records, a share reaches only the address named
// for the days chosen, and a database of an earlier version keeps its shares.

#include "local_api_server.h"

#include <httplib.h>

#include <boost/json.hpp>

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace bj = boost::json;

namespace {

// Two accounts share one server in these tests: `owner` holds the records, and `other` plays the
// stranger in one test and the person shared with in the next. Requests go over real HTTP with the
// bearer token of whichever diver a test wants to speak for, so a test changes sides by passing
// the other token.
class PersonalRoutesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.start();
        owner = server.createUser("owner@example.test", "owner password 1");
        other = server.createUser("other@example.test", "other password 1");
        // Signing in needs the accounts, so the tokens come after both createUser calls.
        ownerToken = tokenOf("owner@example.test");
        otherToken = tokenOf("other@example.test");
    }

    // Takes the access token out of the JSON a sign-in answers with. A sign-in without one throws
    // here in at(), so a test cannot go on with an empty token and take the refusals that follow
    // for the rule it is checking.
    std::string tokenOf(const std::string &email)
    {
        return std::string(bj::parse(server.signInAnswer(email)).at("access_token").as_string());
    }

    // Builds a new client for each call, so nothing but the token argument says who is asking. The
    // body is dropped for GET and DELETE, and a method not named in the branches goes out as a
    // POST. The result is empty when no answer came, so a caller has to test it before reading the
    // status.
    httplib::Result request(
        const std::string &method, const std::string &path, const std::string &token, const std::string &body = {})
    {
        httplib::Client client(server.baseUrl());
        httplib::Headers headers{{"Authorization", "Bearer " + token}};
        if (method == "GET")
            return client.Get(path, headers);
        if (method == "DELETE")
            return client.Delete(path, headers);
        if (method == "PATCH")
            return client.Patch(path, headers, body, "application/json");
        if (method == "PUT")
            return client.Put(path, headers, body, "application/json");
        return client.Post(path, headers, body, "application/json");
    }

    // Gives -1 when no answer came, which fails a comparison with any HTTP status instead of
    // reading an empty result.
    int status(
        const std::string &method, const std::string &path, const std::string &token, const std::string &body = {})
    {
        const httplib::Result result = request(method, path, token, body);
        return result ? result->status : -1;
    }

    // For calls that have to succeed and answer with JSON. The division accepts the whole 2xx
    // range: 201 / 100 is 2, 404 / 100 is 4. A bad status is recorded as a failure but does not
    // stop the test, and the body is parsed all the same. An empty body makes the parser throw, so
    // routes that answer 204 are called through status().
    bj::value answer(
        const std::string &method, const std::string &path, const std::string &token, const std::string &body = {})
    {
        const httplib::Result result = request(method, path, token, body);
        EXPECT_TRUE(result && result->status / 100 == 2)
            << method << " " << path << ": " << (result ? result->status : -1) << " " << (result ? result->body : "");
        return result ? bj::parse(result->body) : bj::value();
    }

    // A certification of the owner with a front photo; its id.
    std::string ownersCertification()
    {
        const std::string id = std::string(
            answer("POST", "/me/certifications", ownerToken, R"({"agency":"PADI","level":"Rescue Diver"})")
                .at("id")
                .as_string());
        // The photo is put into the owner's library directly on the server; the attach route then
        // ties it to the card. Its id stays in the fixture because the tests read the photo's
        // content later.
        frontPhoto = server.addMedia(owner, "image/png", "front-bytes");
        EXPECT_EQ(status("POST", "/media/" + frontPhoto + "/attach", ownerToken,
                      R"({"entity_type":"certification","entity_id":")" + id + R"(","role":"front"})"),
            200);
        return id;
    }

    // gtest constructs the fixture anew for each test, so each test talks to a Server object of
    // its own.
    localapi::Server server{localapi::Options{.quiet = true}};
    std::string owner, other, ownerToken, otherToken, frontPhoto;
};

} // namespace

// Makes one record of each kind for the owner, tries the id routes on them with the other diver's
// token, then reads everything back as the owner. The expected 404 is also what the owner gets for
// a card already deleted, so the answer does not tell a foreign id from one that does not exist.
TEST_F(PersonalRoutesTest, EveryIdRouteKeepsToTheDiversOwnRecords)
{
    const std::string cert = ownersCertification();
    const std::string insurance
        = std::string(answer("POST", "/me/insurance", ownerToken, R"({"company":"DAN Europe"})").at("id").as_string());
    const std::string contact
        = std::string(answer("POST", "/me/emergency-contacts", ownerToken, R"({"name":"Anouk"})").at("id").as_string());
    // The address has no account in this test, and the share is still made. Its id is what the
    // foreign revoke below needs.
    const std::string share = std::string(answer("POST", "/me/personal/disclosures", ownerToken,
        R"({"kind":"certification","audience":"instructor","grantee_email":"someone@example.test",)"
        R"("certification_ids":[")"
            + cert + R"("],"expires_in_days":7})")
                                              .at("id")
                                              .as_string());

    // Another diver reaches none of them, and a photo of theirs cannot be put on the owner's card.
    const std::string theirs = server.addMedia(other, "image/png", "their-bytes");
    // Each body is one the route would take from the owner, so the 404 can only come from whose
    // record it is. The attach row offers the other diver's own photo: owning the photo gives no
    // right to the card it is put on. The last row tries to share a card the sender does not hold.
    const struct
    {
        const char *method;
        std::string path;
        std::string body;
    } foreign[] = {
        {"PATCH", "/me/certifications/" + cert, R"({"level":"Instructor"})"},
        {"DELETE", "/me/certifications/" + cert, ""},
        {"DELETE", "/me/insurance/" + insurance, ""},
        {"DELETE", "/me/emergency-contacts/" + contact, ""},
        {"POST", "/me/personal/disclosures/" + share + "/revoke", ""},
        {"POST", "/media/" + theirs + "/attach",
            R"({"entity_type":"certification","entity_id":")" + cert + R"(","role":"back"})"},
        {"POST", "/me/personal/disclosures",
            R"({"kind":"certification","audience":"instructor","grantee_email":"x@example.test",)"
            R"("certification_ids":[")"
                + cert + R"("],"expires_in_days":7})"},
    };
    for (const auto &f : foreign)
        EXPECT_EQ(status(f.method, f.path, otherToken, f.body), 404) << f.method << " " << f.path;
    // The list routes do answer the other diver, with an empty list, unlike the id routes.
    EXPECT_TRUE(answer("GET", "/me/certifications", otherToken).as_array().empty());
    EXPECT_TRUE(answer("GET", "/me/personal/disclosures", otherToken).as_array().empty());

    // Read after the foreign attempts, to show that a refusal also changed nothing. The level
    // would be Instructor had the PATCH gone through, and there would be a second photo had the
    // attach.
    const bj::array mine = answer("GET", "/me/certifications", ownerToken).as_array();
    // Has to stop the test on a wrong count, as the next lines index the first element.
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].at("level"), "Rescue Diver");
    EXPECT_EQ(mine[0].at("media").as_array().size(), 1u) << "only the owner's own photo";
    EXPECT_EQ(answer("GET", "/me/insurance", ownerToken).as_array().size(), 1u);
    EXPECT_EQ(answer("GET", "/me/emergency-contacts", ownerToken).as_array().size(), 1u);
    // A null revoked_at means the share still stands, so the foreign revoke had no effect.
    EXPECT_TRUE(answer("GET", "/me/personal/disclosures", ownerToken).at(0).at("revoked_at").is_null());

    // The owner's own deletes go through; the card photo stays in the library.
    EXPECT_EQ(status("DELETE", "/me/certifications/" + cert, ownerToken), 204);
    // A second delete of the same card finds nothing and says so; it does not repeat the 204.
    EXPECT_EQ(status("DELETE", "/me/certifications/" + cert, ownerToken), 404);
    EXPECT_EQ(status("GET", "/media/" + frontPhoto + "/content?variant=original", ownerToken), 200);
}

// Goes through the life of a share in order: bodies the route turns down, one card share and one
// medical share that it takes, what the grantee can see, and what is left after the revoke.
TEST_F(PersonalRoutesTest, AShareReachesOnlyTheNamedAddressForItsDays)
{
    const std::string cert = ownersCertification();
    // A bare JSON member without braces or commas; the bodies that splice it in bring their own.
    const std::string certs = R"("certification_ids":[")" + cert + R"("])";
    // The rows answered with 422 each break one rule of the body: an unknown kind, an audience in
    // the wrong case, an address without a domain, 10 days where 7, 14 and 90 are taken elsewhere
    // in this test, days sent as text, certifications named in a medical share, and a
    // certification share that names none. The last row is well formed but names a card that does
    // not exist, hence 404.
    const struct
    {
        std::string body;
        int status;
    } refused[] = {
        {R"({"kind":"all","audience":"instructor","grantee_email":"other@example.test","expires_in_days":7})", 422},
        {R"({"kind":"medical","audience":"Doctor","grantee_email":"other@example.test","expires_in_days":7})", 422},
        {R"({"kind":"medical","audience":"doctor","grantee_email":"other","expires_in_days":7})", 422},
        {R"({"kind":"medical","audience":"doctor","grantee_email":"other@example.test","expires_in_days":10})", 422},
        {R"({"kind":"medical","audience":"doctor","grantee_email":"other@example.test","expires_in_days":"7"})", 422},
        {R"({"kind":"medical","audience":"doctor","grantee_email":"other@example.test",)" + certs
                + R"(,"expires_in_days":7})",
            422},
        {R"({"kind":"certification","audience":"school","grantee_email":"other@example.test","expires_in_days":7})",
            422},
        {R"({"kind":"certification","audience":"school","grantee_email":"other@example.test",)"
         R"("certification_ids":["nope"],"expires_in_days":7})",
            404},
    };
    // None of these may leave a share behind; the count of two in the owner's list further down
    // would show it.
    for (const auto &r : refused)
        EXPECT_EQ(status("POST", "/me/personal/disclosures", ownerToken, r.body), r.status) << r.body;

    // Has to be stored before the medical share is made, because the answer to that share already
    // carries the allergies.
    answer("PUT", "/me/medical", ownerToken, R"({"blood_type":"A","rhesus":"+","allergies":"Hooikoorts"})");
    const bj::object cardShare = answer("POST", "/me/personal/disclosures", ownerToken,
        R"({"kind":"certification","audience":"school","grantee_email":" Other@Example.test ",)" + certs
            + R"(,"expires_in_days":14})")
                                     .as_object();
    // The mask keeps the first letter and the domain and puts three stars between, whatever the
    // length: "other" has four more letters, not three.
    EXPECT_EQ(cardShare.at("grantee_email_masked"), "o***@example.test");
    EXPECT_EQ(cardShare.at("certification_ids"), bj::array{bj::value(cert)});
    EXPECT_EQ(cardShare.at("certifications").at(0).at("media").at(0).at("id"), bj::value(frontPhoto));
    // Goes to an address without an account, which is no error. It also gives the grantee's list
    // something it must leave out.
    const bj::object medicalShare = answer("POST", "/me/personal/disclosures", ownerToken,
        R"({"kind":"medical","audience":"doctor","grantee_email":"nobody@example.test","expires_in_days":90})")
                                        .as_object();
    EXPECT_EQ(medicalShare.at("medical").at("allergies"), "Hooikoorts");
    EXPECT_TRUE(medicalShare.at("certifications").as_array().empty());

    // The account behind the address is told and sees the one share meant for it.
    bool told = false;
    const bj::value notices = answer("GET", "/me/notifications", otherToken);
    for (const bj::value &notice : notices.as_array())
        told = told || notice.at("kind") == "certification_shared";
    EXPECT_TRUE(told);
    const bj::array incoming = answer("GET", "/me/personal/disclosures/incoming", otherToken).as_array();
    // Two shares exist by now, so exactly one shows that the list goes by the address.
    ASSERT_EQ(incoming.size(), 1u);
    EXPECT_EQ(incoming[0].at("id"), cardShare.at("id"));
    // The photo belongs to the owner, so the 200 for the other diver rests on the share. The same
    // path is asked again after the revoke and has to give 404.
    const std::string photo = "/media/" + frontPhoto + "/content?variant=original";
    EXPECT_EQ(status("GET", photo, otherToken), 200);

    // Revoked, the photo is no longer the grantee's to read, and the owner's list says so.
    EXPECT_EQ(status("POST", "/me/personal/disclosures/" + std::string(cardShare.at("id").as_string()) + "/revoke",
                  ownerToken),
        204);
    EXPECT_EQ(status("GET", photo, otherToken), 404);
    const bj::array outgoing = answer("GET", "/me/personal/disclosures", ownerToken).as_array();
    // The revoked share stays in the owner's list, marked, and is not removed.
    ASSERT_EQ(outgoing.size(), 2u);
    // Compares two yes-or-no values, so it checks both shares at once: the medical one must have a
    // null revoked_at (true and true), the certification one a set date (false and false).
    for (const bj::value &share : outgoing)
        EXPECT_EQ(share.at("revoked_at").is_null(), share.at("kind") == "medical");
}

// Stores good values first, so that a refused write which still changed something would show when
// they are read back.
TEST_F(PersonalRoutesTest, WritesOfTheWrongKindAreRefusedAndChangeNothing)
{
    answer("PATCH", "/me/personal", ownerToken, R"({"city":"Zierikzee","height_cm":181,"sex":"male"})");
    // Each row has one thing wrong: a number for a text, text for a number, a number that is valid
    // JSON but far out of range, a list for a text, a card without an agency, a name of spaces
    // alone, an object where a list is due, an unknown role, and a credential without a member
    // number.
    const struct
    {
        const char *method;
        const char *path;
        const char *body;
    } refused[] = {
        {"PATCH", "/me/personal", R"({"city":5})"},
        {"PATCH", "/me/personal", R"({"height_cm":"abc"})"},
        {"PATCH", "/me/personal", R"({"weight_kg":1e300})"},
        {"PUT", "/me/medical", R"({"allergies":["pollen"]})"},
        {"POST", "/me/certifications", R"({"level":"Open Water"})"},
        {"POST", "/me/emergency-contacts", R"({"name":"  "})"},
        {"PUT", "/me/professional-credentials", R"({"role":"instructor"})"},
        {"PUT", "/me/professional-credentials", R"([{"role":"captain","agency":"PADI","member_id":"1"}])"},
        {"PUT", "/me/professional-credentials", R"([{"role":"instructor","agency":"PADI"}])"},
    };
    for (const auto &r : refused)
        EXPECT_EQ(status(r.method, r.path, ownerToken, r.body), 422) << r.method << " " << r.path << " " << r.body;
    const bj::object details = answer("GET", "/me/personal", ownerToken).as_object();
    EXPECT_EQ(details.at("city"), "Zierikzee");
    // Sent as the whole number 181 but read as a double: as_double() throws on an integer, so the
    // answer has to carry a floating-point number.
    EXPECT_EQ(details.at("height_cm").as_double(), 181.0);
    // A diver who has stored nothing still gets an object with the key in it, set to null.
    EXPECT_TRUE(answer("GET", "/me/personal", otherToken).at("city").is_null()) << "each diver's own";

    // Null clears what it names and leaves the rest.
    answer("PATCH", "/me/personal", ownerToken, R"({"height_cm":null,"sex":null})");
    const bj::object cleared = answer("GET", "/me/personal", ownerToken).as_object();
    EXPECT_TRUE(cleared.at("height_cm").is_null());
    EXPECT_TRUE(cleared.at("sex").is_null());
    EXPECT_EQ(cleared.at("city"), "Zierikzee");
}

// Stands outside the fixture because it needs a database file that outlives a server. The first
// server creates the file and the accounts, its share table is swapped for the earlier form, and a
// second server then opens the same file.
TEST(PersonalRoutesUpgrade, SharesOfAnEarlierDatabaseSurviveTheNewTable)
{
    // Declared before the servers, so it is destroyed after them and the file is not removed while
    // one still has it open.
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("api.db")).toStdString();
    std::string grantee;
    {
        // Not started, as creating users and running SQL need no HTTP. The block ends its life
        // before the second server opens the file.
        localapi::Server server(localapi::Options{.dbPath = path, .quiet = true});
        const std::string owner = server.createUser("owner@example.test", "owner password 1");
        grantee = server.createUser("grantee@example.test", "grantee password 1");
        // The table as it was: shares with accounts only, certifications without ids.
        server.exec("DROP TABLE personal_disclosures");
        server.exec("CREATE TABLE personal_disclosures (id TEXT PRIMARY KEY, owner_id TEXT NOT NULL REFERENCES "
                    "users(id) ON DELETE CASCADE, grantee_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, "
                    "kind TEXT NOT NULL, audience TEXT NOT NULL, snapshot TEXT NOT NULL, expires_at INTEGER NOT NULL, "
                    "revoked_at INTEGER, seen_at INTEGER, created_at INTEGER NOT NULL)");
        // No columns are named, so the values follow the order of the CREATE above. The two NULLs
        // are revoked_at and seen_at, which leaves the share open and unread. The card in the
        // snapshot has an agency and no id.
        server.exec("INSERT INTO personal_disclosures VALUES ('old', '" + owner + "', '" + grantee
            + "', 'certification', 'instructor', '{\"certifications\":[{\"agency\":\"SSI\"}]}', 4102444800, NULL, "
              "NULL, 1)");
    }
    localapi::Server server(localapi::Options{.dbPath = path, .quiet = true});
    server.start();
    httplib::Client client(server.baseUrl());
    const std::string token
        = std::string(bj::parse(server.signInAnswer("grantee@example.test")).at("access_token").as_string());
    const httplib::Result result
        = client.Get("/me/personal/disclosures/incoming", httplib::Headers{{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(result && result->status == 200);
    const bj::array shares = bj::parse(result->body).as_array();
    ASSERT_EQ(shares.size(), 1u);
    // The old row holds an account id and no address, so the masked address has to come from the
    // account itself.
    EXPECT_EQ(shares[0].at("grantee_email_masked"), "g***@example.test");
    // The id is made from the share's own id and the card's place in the snapshot: share "old",
    // entry 0.
    EXPECT_EQ(shares[0].at("certifications").at(0).at("id"), "old-0") << "a certification without id gets one";
    EXPECT_EQ(shares[0].at("certification_ids").at(0), "old-0");
}
