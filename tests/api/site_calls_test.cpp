// The diver's own sites against the local API server, and their record.

#include "api/user_site.h"
#include "offline/file_store.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

namespace bj = boost::json;

namespace {

// Method and path are fixed to GET /sites/mine, the request behind listMySites, so a test varies
// only the status and the body.
localapi::ScriptedAnswer answer(int status, std::string body = {})
{
    localapi::ScriptedAnswer a;
    a.method = "GET";
    a.path = "/sites/mine";
    a.status = status;
    a.body = std::move(body);
    return a;
}

// The names keep the order of the list, so comparing them checks the sequence as well as the
// content.
QStringList namesOf(const QList<UserSite> &sites)
{
    QStringList names;
    for (const UserSite &site : sites)
        names.append(site.name);
    return names;
}

} // namespace

class SiteCallsTest : public SignedInServerTest
{
};

TEST_F(SiteCallsTest, TheDemoSitesFillTheStoreInTheirJsonForm)
{
    server->seedDemo(demoEmail, demoPassword); // seeding again adds nothing
    const QList<UserSite> sites = run(api->listMySites(token));
    // The order ignores case: Silfra stands before SS Thistlegorm because i sorts before s, while
    // a plain byte comparison would put the capital S of SS first.
    EXPECT_EQ(namesOf(sites),
        QStringList({"Barracuda Point", "Blue Corner", "Blue Hole Dahab", "Oostvoornse Meer",
            "Ras Mohammed – Shark Reef", "Silfra", "SS Thistlegorm", "Vinkeveense Plassen", "Zeelandbrug"}));
    // The store hands back raw JSON objects, not UserSite records, so what was kept is compared
    // with toJson() directly.
    const std::vector<bj::object> stored = offline->store().sites();
    // Stops the test on a length mismatch, as the loop below indexes both lists with the same i.
    ASSERT_EQ(stored.size(), size_t(sites.size()));
    for (qsizetype i = 0; i < sites.size(); ++i)
        EXPECT_EQ(stored[size_t(i)], sites[i].toJson()) << i;
    // Only members with a value, in the record's order.
    QStringList keys;
    // A boost::json::object iterates in insertion order, so the collected keys show the order in
    // which the members were written. The key is a view with a length, which is why its size is
    // passed along.
    for (const auto &member : stored.front())
        keys.append(QString::fromUtf8(member.key().data(), qsizetype(member.key().size())));
    EXPECT_EQ(keys,
        QStringList({"id", "name", "country_code", "region", "water_type", "latitude", "longitude", "dive_count",
            "created_at"}));
    EXPECT_EQ(offline->link(), OfflineLink::Online);
}

TEST_F(SiteCallsTest, AnUnreachableServerAnswersTheStoredSitesAndTheLinkWaits)
{
    const QList<UserSite> fetched = run(api->listMySites(token));
    ASSERT_EQ(fetched.size(), 9);
    // 408 and 429 count as an unreachable server just as 503 does, although they are 4xx answers;
    // 403 and 404 are treated as refusals in the next test.
    for (const int status : {503, 408, 429}) {
        server->script(answer(status));
        // The round before left the link at Waiting. Without this reset the second and third
        // status would pass the link check without having changed anything.
        offline->markOnline();
        const QList<UserSite> stored = run(api->listMySites(token));
        EXPECT_EQ(stored, fetched) << status;
        EXPECT_EQ(offline->link(), OfflineLink::Waiting) << status;
    }
}

TEST_F(SiteCallsTest, ARefusalAnswersNothingAndKeepsTheStore)
{
    const QList<UserSite> fetched = run(api->listMySites(token));
    // The server did answer here, so the link stays Online and the nine stored sites are not
    // offered in place of the refused list. They must remain in the store all the same.
    for (const int status : {403, 404}) {
        server->script(answer(status));
        EXPECT_TRUE(run(api->listMySites(token)).isEmpty()) << status;
        EXPECT_EQ(offline->store().sites().size(), size_t(fetched.size())) << status;
        EXPECT_EQ(offline->link(), OfflineLink::Online) << status;
    }
}

TEST_F(SiteCallsTest, AFailedRefreshAnswersNothingAndLeavesStoreAndLink)
{
    const QList<UserSite> fetched = run(api->listMySites(token));
    ASSERT_FALSE(fetched.isEmpty());
    // The 401 makes listMySites try a token refresh, and the second script refuses that too. Both
    // must be set before the call, since the refresh happens inside it.
    server->script(answer(401));
    server->script({.method = "POST", .path = "/auth/refresh", .status = 401});
    EXPECT_TRUE(run(api->listMySites(token)).isEmpty());
    // Exactly one refresh: a refused one is not tried again.
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
    EXPECT_EQ(offline->store().sites().size(), size_t(fetched.size()));
    EXPECT_EQ(offline->link(), OfflineLink::Online);
}

TEST_F(SiteCallsTest, AStoppedServerAnswersTheStoredSites)
{
    // An empty store has nothing to answer with.
    server->script(answer(503));
    EXPECT_TRUE(run(api->listMySites(token)).isEmpty());
    EXPECT_EQ(offline->link(), OfflineLink::Waiting);

    offline->markOnline();
    const QList<UserSite> fetched = run(api->listMySites(token));
    ASSERT_FALSE(fetched.isEmpty());
    stopServer();
    // No answer arrives at all this time, and the result is the same as for a scripted 503: the
    // stored list, with the link at Waiting.
    EXPECT_EQ(run(api->listMySites(token)), fetched);
    EXPECT_EQ(offline->link(), OfflineLink::Waiting);
}

// A file store whose site list cannot be written.
class SiteRefusingStore : public FileOfflineStore
{
public:
    using FileOfflineStore::FileOfflineStore;
    // The co_return is never reached, but it makes this function a coroutine. The exception is
    // therefore kept in the task and comes out where the task is awaited, as a failed write would,
    // and not at the call itself.
    QCoro::Task<void> replaceSites(std::vector<bj::object>) override
    {
        throw std::runtime_error("disk full");
        co_return;
    }
};

TEST_F(SiteCallsTest, AStoreThatCannotKeepTheSitesDoesNotHideThem)
{
    offline->setOfflineBase(m_dir.filePath(QStringLiteral("offline")));
    // The maker is set before attachFileStore, so that the store attached for the account is the
    // refusing one.
    offline->setFileStoreMaker([](const QString &root) { return std::make_shared<SiteRefusingStore>(root); });
    run(offline->attachFileStore(QStringLiteral("acct")));
    const QList<UserSite> sites = run(api->listMySites(token));
    // The fetched sites reach the caller although nothing was kept. The link reports Failed here,
    // not Waiting: the server was reached, and the error to show is the store's.
    EXPECT_EQ(sites.size(), 9);
    EXPECT_TRUE(offline->store().sites().empty());
    EXPECT_EQ(offline->link(), OfflineLink::Failed);
    EXPECT_TRUE(offline->lastError().has_value());
}

TEST_F(SiteCallsTest, ItemsThatAreNoObjectsAreSkipped)
{
    server->script(answer(200, R"({"items": [{"id": 7, "name": "Zeelandbrug"}, 3, {"id": "b", "name": "Silfra"}]})"));
    const QList<UserSite> sites = run(api->listMySites(token));
    EXPECT_EQ(namesOf(sites), QStringList({"Zeelandbrug", "Silfra"}));
    // A whole number is accepted as an id and becomes its decimal text, so 7 is read as "7".
    EXPECT_EQ(sites.front().id, QStringLiteral("7"));
    // The bare 3 is left out of the store as well as out of the result.
    EXPECT_EQ(offline->store().sites().size(), 2u);
}

TEST(UserSiteRecord, ReadsBackWhatItWritesAndNeverWritesANull)
{
    const bj::object full = bj::parse(R"({"id": "s1", "name": "Blue Hole", "country_code": "EG", "region": "Sinai",
        "water_type": "salt", "altitude_class": "sea", "latitude": 28.572, "longitude": 34.537, "dive_count": 4,
        "last_dived_at": "2024-05-01T08:30:00+02:00", "created_at": "2023-01-01T00:00:00Z",
        "catalog_suggest_status": "pending", "photo_url": "https://example.test/p.jpg"})")
                                .as_object();
    const UserSite site = UserSite::fromJson(full);
    EXPECT_EQ(UserSite::fromJson(site.toJson()), site);
    // Instants are written in UTC with milliseconds: 08:30 at +02:00 becomes 06:30:00.000Z. It is
    // the same moment, so the round trip above still compares equal.
    EXPECT_EQ(site.toJson().at("last_dived_at").as_string(), "2024-05-01T06:30:00.000Z");
    EXPECT_TRUE(site.catalogSuggestLocked());
    EXPECT_TRUE(site.isReadyForCatalog());

    const UserSite bare = UserSite::fromJson(bj::parse(R"({"id": "s2", "name": "Pier", "region": null})").as_object());
    // The null region is dropped, while dive_count is written as 0 even though the input had none.
    EXPECT_EQ(bj::serialize(bare.toJson()), R"({"id":"s2","name":"Pier","dive_count":0})");
    EXPECT_FALSE(bare.catalogSuggestLocked());
    EXPECT_FALSE(bare.isReadyForCatalog());
    EXPECT_THROW(UserSite::fromJson(bj::parse(R"({"id": "s3"})").as_object()), json::JsonTypeError);
    EXPECT_THROW(UserSite::fromJson(bj::parse(R"({"id": "s3", "name": 4})").as_object()), json::JsonTypeError);
}

TEST(UserSiteRecord, ReadsEveryMemberByItsKindWhateverTheOrder)
{
    // Members in another order than the server writes them, texts beyond
    // ASCII, and members no site knows.
    const UserSite site = UserSite::fromJson(bj::parse(R"({"photo_url": "p.jpg", "extra": {"x": 1},
        "name": "Sha'ab Ḥamrā’ 🐢", "dive_count": 12, "region": "Marsa Ālam", "id": 18446744073709551615,
        "latitude": 25, "last_dived_at": "not an instant", "created_at": "2023-01-01T00:00:00Z"})")
                                                 .as_object());
    // This is the largest unsigned 64-bit value, beyond a signed one. The id must keep all its
    // digits, so it cannot pass through a signed integer or a double.
    EXPECT_EQ(site.id, QStringLiteral("18446744073709551615"));
    EXPECT_EQ(site.name, QStringLiteral("Sha'ab Ḥamrā’ 🐢"));
    EXPECT_EQ(site.region, QStringLiteral("Marsa Ālam"));
    EXPECT_EQ(site.photoUrl, QStringLiteral("p.jpg"));
    // JSON has 25 as an integer here; a coordinate takes it as well as a fraction.
    EXPECT_EQ(site.latitude, 25.0);
    EXPECT_EQ(site.diveCount, 12);
    // A text that is no instant leaves the field empty, whereas a number in place of the text
    // throws, as the created_at case below shows.
    EXPECT_FALSE(site.lastDivedAt);
    EXPECT_EQ(site.createdAt, QDateTime::fromSecsSinceEpoch(1672531200, Qt::UTC));
    EXPECT_FALSE(site.countryCode);

    const char *unreadable[] = {
        R"({"name": "Pier"})",
        R"({"id": null, "name": "Pier"})",
        R"({"id": 2.5, "name": "Pier"})",
        R"({"id": "s", "name": null})",
        R"({"id": "s", "name": "Pier", "region": 3})",
        R"({"id": "s", "name": "Pier", "latitude": "28.5"})",
        R"({"id": "s", "name": "Pier", "dive_count": 2.5})",
        R"({"id": "s", "name": "Pier", "dive_count": 18446744073709551615})",
        R"({"id": "s", "name": "Pier", "created_at": 1700000000})",
        R"({"id": "s", "name": "Pier", "photo_url": ["a"]})",
    };
    // The loop variable json does not hide the namespace of that name: before :: only namespaces
    // and types are looked up. The number that was fine as an id throws as a dive_count, which it
    // overflows.
    for (const char *json : unreadable)
        EXPECT_THROW(UserSite::fromJson(bj::parse(json).as_object()), json::JsonTypeError) << json;
}

TEST(UserSiteRecord, AListFailsWholeOnAnUnreadableSiteOrBody)
{
    const char *unreadable[] = {
        R"({"items": [{"id": "a", "name": "Reef"}, {"id": "b", "name": 4}]})",
        R"({"items": {"id": "a", "name": "Reef"}})",
        R"([{"id": "a", "name": "Reef"}])",
        R"({"items": [)",
    };
    // One object with a bad member fails the whole list, unlike an item that is no object, which
    // is skipped. The last body is cut off, and its parse error must also arrive as JsonTypeError,
    // so callers have one type to catch.
    for (const char *body : unreadable)
        EXPECT_THROW(UserSite::listFromJson(QByteArray(body)), json::JsonTypeError) << body;
    EXPECT_TRUE(UserSite::listFromJson(QByteArray(R"({"items": null})")).isEmpty());
    EXPECT_EQ(UserSite::listFromJson(QByteArray(R"({"items": [{"id": "a", "name": "Reef"}, "b"]})")).size(), 1);
}
