// Creating, changing, deleting and linking sites against the local API
// server: the bytes each call sends, the answers it takes, the texts of its
// refusals, and the ids it never lets into a path.

#include "api/api_exception.h"
#include "api/http_api.h"
#include "api/json.h"
#include "api/logbook_records.h"
#include "api/logbook_row_records.h"
#include "api/related_record_calls.h"
#include "api/site_detail.h"
#include "api/user_site.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the task to its end, drops its result and hands back what it threw, or null when it
// finished normally. The exception_ptr keeps the exception alive after the catch block, so isA can
// look at it later.
template <typename T> std::exception_ptr errorOf(QCoro::Task<T> task)
{
    try {
        run(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Rethrows the error to let the catch clauses test its type, so a class derived from E matches
// too. A null pointer throws nothing and falls through to false: a call that succeeded never
// counts as having failed with E.
template <typename E> bool isA(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const E &) {
        return true;
    } catch (...) { }
    return false;
}

class SiteChangeCallsTest : public SignedInServerTest
{
protected:
    // The diver's site of that name (or, with byId, of that id).
    std::optional<UserSite> site(const QString &key, bool byId = false)
    {
        // Asks the server anew on each call, so it sees the effect of earlier changes, and the
        // request also lands in the server's log. The first match wins, which matters once several
        // sites share a name.
        for (const UserSite &s : run(api->listMySites(token))) {
            if ((byId ? s.id : s.name) == key)
                return s;
        }
        return std::nullopt;
    }

    // Copies the whole log into the member and returns a reference into that copy. The next call
    // replaces the copy, so a reference from an earlier call must not be used after it. At least
    // one request must have been logged, as back() needs an element.
    const localapi::LoggedRequest &lastRequest()
    {
        log = server->requestLog();
        return log.back();
    }

    // Holds the copy that lastRequest() points into; a local one would be gone when that method
    // returns.
    std::vector<localapi::LoggedRequest> log;
};

TEST_F(SiteChangeCallsTest, CreateAndPatchSendTheFormInTheirOwnWay)
{
    NewSite blank;
    blank.name = QStringLiteral("Pier");
    NewSite full;
    full.name = QStringLiteral("Blue Hole");
    full.countryCode = QStringLiteral("EG");
    full.region = QStringLiteral("South Sinai");
    full.waterType = QStringLiteral("salt");
    full.altitudeClass = QStringLiteral("sea");
    full.latitude = 28.572;
    full.longitude = 34.537;
    NewSite emptied = full;
    // Country code and altitude class are optional texts, and assigning QString() makes them
    // present but empty. PATCH then sends "country_code":"", while the untouched ones of the blank
    // form are left out. Region and water type are plain texts, so PATCH sends them empty in both
    // forms.
    emptied.countryCode = QString();
    emptied.region.clear();
    emptied.waterType.clear();
    emptied.altitudeClass = QString();
    // A position has no empty form to send, so a missing latitude is left out of both bodies while
    // the longitude still goes along.
    emptied.latitude.reset();
    const struct
    {
        const char *what;
        NewSite site;
        const char *created;
        const char *patched;
    } cases[] = {
        {"name only", blank, R"({"name":"Pier"})", R"({"name":"Pier","region":"","water_type":""})"},
        {"every field", full,
            R"({"name":"Blue Hole","country_code":"EG","region":"South Sinai","water_type":"salt",)"
            R"("altitude_class":"sea","latitude":2.8572E1,"longitude":3.4537E1})",
            R"({"name":"Blue Hole","country_code":"EG","region":"South Sinai","water_type":"salt",)"
            R"("altitude_class":"sea","latitude":2.8572E1,"longitude":3.4537E1})"},
        {"emptied, no latitude", emptied, R"({"name":"Blue Hole","longitude":3.4537E1})",
            R"({"name":"Blue Hole","country_code":"","region":"","water_type":"","altitude_class":"",)"
            R"("longitude":3.4537E1})"},
    };
    // The id is taken once, before the loop: the first PATCH renames Silfra to Pier, and a later
    // lookup by the old name would find nothing.
    const QString target = site(QStringLiteral("Silfra"))->id;
    for (const auto &c : cases) {
        const NamedEntity created = run(createSite(*api, token, c.site));
        EXPECT_EQ(created.source, QStringLiteral("own")) << c.what;
        const localapi::LoggedRequest &post = lastRequest();
        EXPECT_EQ(post.method, "POST") << c.what;
        EXPECT_EQ(post.path, "/sites") << c.what;
        // Bodies are compared as text, so the order of the members and the number form count too:
        // 28.572 is written as 2.8572E1. Creating leaves out every empty text, whereas changing
        // sends it in order to clear the old one.
        EXPECT_EQ(post.body, c.created) << c.what;
        EXPECT_EQ(post.headers.at("content-type"), "application/json") << c.what;

        const NamedEntity patched = run(patchSite(*api, token, target, c.site));
        EXPECT_EQ(patched.id, target) << c.what;
        EXPECT_EQ(patched.name, c.site.name) << c.what;
        // The answer to a change carries no latitude, not even in the case that sent one. The
        // position is checked below through the site list.
        EXPECT_FALSE(patched.latitude) << c.what;
        // This call refreshes the log copy and leaves the reference post dangling, which is why
        // all checks on post come first.
        const localapi::LoggedRequest &patch = lastRequest();
        EXPECT_EQ(patch.method, "PATCH") << c.what;
        EXPECT_EQ(patch.path, "/sites/" + target.toStdString()) << c.what;
        EXPECT_EQ(patch.body, c.patched) << c.what;
        EXPECT_EQ(patch.headers.at("authorization"), "Bearer " + token.toStdString()) << c.what;
    }
    // The server took the last form: cleared texts, the position kept. (The
    // sites created above share its new name: it is found by its id.)
    const std::optional<UserSite> changed = site(target, /*byId=*/true);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->name, QStringLiteral("Blue Hole"));
    EXPECT_FALSE(changed->region || changed->waterType || changed->countryCode);
    // The last form sent no latitude, so this is the value from the case before it: a member left
    // out means unchanged, not cleared.
    EXPECT_EQ(changed->latitude, 28.572);
}

TEST_F(SiteChangeCallsTest, RefusalsAndOddAnswersGiveTheCallsOwnTexts)
{
    const QString id = site(QStringLiteral("Silfra"))->id;
    NewSite draft;
    draft.name = QStringLiteral("X");
    const struct
    {
        const char *what;
        localapi::ScriptedAnswer answer;
        // The lambdas below are coroutines that capture by reference. Their captures live in the
        // std::function, not in the coroutine frame, so the table has to outlive each run, which
        // it does as a local of the test.
        std::function<QCoro::Task<void>()> call;
        // The UiCopy key of the text expected from the call. Linking tells its refusals apart: 400
        // asks for a catalogue site, 404 says that only own sites can be linked, and 403 and 500
        // share the general text. A success status other than the agreed one is a refusal too, so
        // create fails on a 200 even with a readable site in the body.
        const char *key;
    } cases[] = {
        {"create answered 200", {.method = "POST", .path = "/sites", .status = 200, .body = R"({"id":"n","name":"X"})"},
            [&]() -> QCoro::Task<void> { co_await createSite(*api, token, draft); }, "errSiteAdd"},
        {"patch answered 204", {.method = "PATCH", .path = "/sites/*", .status = 204},
            [&]() -> QCoro::Task<void> { co_await patchSite(*api, token, id, draft); }, "errSiteEdit"},
        {"delete answered 200", {.method = "DELETE", .path = "/sites/*", .status = 200},
            [&]() -> QCoro::Task<void> { co_await api->deleteSite(token, id); }, "errSiteDelete"},
        {"get answered 404", {.method = "GET", .path = "/sites/*", .status = 404},
            [&]() -> QCoro::Task<void> { co_await api->getSite(token, id); }, "errSiteLoad"},
        {"linked dives answered 500", {.method = "GET", .path = "/sites/*", .status = 500},
            [&]() -> QCoro::Task<void> { co_await api->listSiteLinkedDives(token, id); }, "errDivesLoad"},
        {"link answered 400", {.method = "POST", .path = "/sites/*", .status = 400},
            [&]() -> QCoro::Task<void> { co_await linkSiteToCatalog(*api, token, QStringLiteral("c"), id); },
            "errPickCatalogSite"},
        {"link answered 404", {.method = "POST", .path = "/sites/*", .status = 404},
            [&]() -> QCoro::Task<void> { co_await linkSiteToCatalog(*api, token, QStringLiteral("c"), id); },
            "errOwnSitesOnly"},
        {"link answered 403", {.method = "POST", .path = "/sites/*", .status = 403},
            [&]() -> QCoro::Task<void> { co_await linkSiteToCatalog(*api, token, QStringLiteral("c"), id); },
            "errCatalogLink"},
        {"link answered 500", {.method = "POST", .path = "/sites/*", .status = 500},
            [&]() -> QCoro::Task<void> { co_await linkSiteToCatalog(*api, token, QStringLiteral("c"), id); },
            "errCatalogLink"},
    };
    for (const auto &c : cases) {
        // Drops an answer that the previous case may have left unused, since several cases script
        // the same method and path.
        server->clearScripts();
        server->script(c.answer);
        EXPECT_EQ(failureTextWithoutStatus(c.call()), UiCopy::t(c.key)) << c.what;
    }
    // The loop compares against whatever UiCopy returns for the key, so it would not notice a
    // changed wording. These two literals pin it.
    EXPECT_EQ(UiCopy::t("errSiteAdd"), QStringLiteral("Site could not be added"));
    EXPECT_EQ(UiCopy::t("errSiteDelete"), QStringLiteral("Site could not be deleted"));

    // An answer that is no site, or one without its name, is unreadable, not refused.
    const struct
    {
        localapi::ScriptedAnswer answer;
        std::function<QCoro::Task<void>()> call;
    } unreadable[] = {
        {{.method = "POST", .path = "/sites", .status = 201, .body = R"({"id":"n"})"},
            [&]() -> QCoro::Task<void> { co_await createSite(*api, token, draft); }},
        {{.method = "PATCH", .path = "/sites/*", .status = 200, .body = "[]"},
            [&]() -> QCoro::Task<void> { co_await patchSite(*api, token, id, draft); }},
        {{.method = "GET",
             .path = "/sites/*",
             .status = 200,
             .body = R"({"items":[{"id":"d","started_at":"not a time"}]})"},
            [&]() -> QCoro::Task<void> { co_await api->listSiteLinkedDives(token, id); }},
    };
    // Each answer has the status its call accepts, so the failure comes from reading the body: a
    // site without its name, an array where an object belongs, and a dive whose start is no time.
    // That last one throws, unlike an unreadable last_dived_at of a site, which is merely left
    // empty.
    for (const auto &c : unreadable) {
        server->clearScripts();
        server->script(c.answer);
        EXPECT_TRUE(isA<json::JsonTypeError>(errorOf(c.call()))) << c.answer.body;
    }
}

TEST_F(SiteChangeCallsTest, LinkingHandsTheDivesToTheCatalogueSiteAndKeepsThePrivateSite)
{
    server->seedDemoLogbook(demoEmail);
    std::optional<UserSite> dived;
    // Keeps the last site that has dives; any such site would do. The assertion after the loop
    // guards every later use of dived.
    for (const UserSite &s : run(api->listMySites(token))) {
        if (s.diveCount > 0)
            dived = s;
    }
    ASSERT_TRUE(dived);
    // Taken before the link, as the dives leave this site with it and their number is needed for
    // the comparison afterwards.
    const QList<DiveListItem> before = run(api->listSiteLinkedDives(token, dived->id));
    ASSERT_FALSE(before.isEmpty());

    // Refusals of the server's own: no such catalogue site, not an own site.
    EXPECT_EQ(failureText(linkSiteToCatalog(*api, token, QStringLiteral("cat-nowhere"), dived->id)),
        UiCopy::t("errPickCatalogSite"));
    EXPECT_EQ(failureText(linkSiteToCatalog(*api, token, QStringLiteral("cat-dahab-bells"), QStringLiteral("other"))),
        UiCopy::t("errOwnSitesOnly"));

    // The catalogue id comes first and the diver's own site second. Both are plain strings, so
    // swapped arguments would still compile.
    const NamedEntity linked = run(linkSiteToCatalog(*api, token, QStringLiteral("cat-dahab-bells"), dived->id));
    // The body names only the catalogue site; the own site is named in the path.
    EXPECT_EQ(jsonBodyOf(server->requestLog().back()), boost::json::object({{"catalog_site_id", "cat-dahab-bells"}}));
    EXPECT_EQ(linked.id, QStringLiteral("cat-dahab-bells"));
    EXPECT_EQ(linked.name, QStringLiteral("The Bells"));
    EXPECT_EQ(linked.source, QStringLiteral("catalog"));
    const QList<DiveListItem> moved
        = run(api->listDives(token, 200, 0, false, QStringLiteral("cat-dahab-bells"))).items;
    // The sizes can match only if the catalogue site had none of the diver's dives before, so its
    // whole list consists of the moved ones.
    EXPECT_EQ(moved.size(), before.size());
    // The private site stays, with its notes and photos, and without the dives.
    const std::optional<UserSite> kept = site(dived->id, true);
    ASSERT_TRUE(kept) << "the private site stays";
    EXPECT_EQ(kept->name, dived->name);
    EXPECT_EQ(kept->diveCount, 0);
    // The detail is a separate call with its own count, so both it and the list entry must show
    // that the dives are gone.
    const SiteDetail detail = run(api->getSite(token, dived->id));
    EXPECT_EQ(detail.source, QStringLiteral("own"));
    EXPECT_EQ(detail.ownDiveCount, 0);
    EXPECT_TRUE(detail.heroUrl);
    EXPECT_TRUE(detail.catalog && detail.catalog->notes);
    EXPECT_TRUE(run(api->listSiteLinkedDives(token, dived->id)).isEmpty());

    // An answer without its source names the catalogue.
    server->script({.method = "POST", .path = "/sites/*", .status = 200, .body = R"({"id":"c9","name":"Reef"})"});
    // The answer is scripted, so neither id has to exist on the server.
    EXPECT_EQ(run(linkSiteToCatalog(*api, token, QStringLiteral("c9"), QStringLiteral("x"))).source,
        QStringLiteral("catalog"));
}

TEST_F(SiteChangeCallsTest, IdsNeverReachAnotherPath)
{
    NewSite draft;
    draft.name = QStringLiteral("X");
    // Every call that puts an id into a path, under one signature. The id is taken by value
    // because a coroutine copies such a parameter into its frame, where it outlives the caller's
    // temporary. For link the same id serves as catalogue id and as own site.
    const std::vector<std::pair<const char *, std::function<QCoro::Task<void>(QString)>>> calls = {
        {"get", [&](QString id) -> QCoro::Task<void> { co_await api->getSite(token, id); }},
        {"life", [&](QString id) -> QCoro::Task<void> { co_await api->getSiteLife(token, id); }},
        {"delete", [&](QString id) -> QCoro::Task<void> { co_await api->deleteSite(token, id); }},
        {"dives", [&](QString id) -> QCoro::Task<void> { co_await api->listSiteLinkedDives(token, id); }},
        {"suggest", [&](QString id) -> QCoro::Task<void> { co_await api->suggestSiteForCatalog(token, id); }},
        {"patch", [&](QString id) -> QCoro::Task<void> { co_await patchSite(*api, token, id, draft); }},
        {"link", [&](QString id) -> QCoro::Task<void> { co_await linkSiteToCatalog(*api, token, id, id); }},
    };
    // Sent as one segment that the server reads back whole.
    for (const char *id : {"a/b", "x?y", "%2e%2e", "#top"}) {
        for (const auto &[what, call] : calls) {
            // Emptied for each call, so that the size check below counts this call's request
            // alone.
            server->clearLog();
            // The outcome does not matter here, as an id like these may well be unknown to the
            // server. Only the request that was sent is looked at.
            errorOf(call(QString::fromUtf8(id)));
            const std::vector<localapi::LoggedRequest> sent = server->requestLog();
            // These two assertions come before sent[0] and segments[1] are read, which would
            // otherwise run past the end.
            ASSERT_EQ(sent.size(), 1u) << what << " " << id;
            ASSERT_GE(sent[0].segments.size(), 2u) << what << " " << id;
            EXPECT_EQ(sent[0].segments[0], "sites") << what << " " << id;
            // The segment is compared with the raw id. For a/b an unencoded slash would leave just
            // "a" here.
            EXPECT_EQ(sent[0].segments[1], id) << what << " " << id;
            // An unencoded question mark in x?y would show up as a query.
            EXPECT_TRUE(sent[0].query.empty()) << what << " " << id;
        }
    }
    // Refused before a request.
    const QString refused[] = {QStringLiteral(".."), QStringLiteral("."), QString(), QStringLiteral("a\nb"),
        QStringLiteral("tab\there"), QString(QChar(0x85)) + QStringLiteral("x"), QStringLiteral("place:country:Malta"),
        QStringLiteral("screen|globe-1")};
    // Encoding does not help with these: a lone "." or ".." can be resolved away as a path step,
    // and an empty id would leave no segment to name a site. The log is emptied once, before the
    // loops, so the last check covers every id with every call.
    server->clearLog();
    for (const QString &id : refused) {
        // The type matters: an invalid_argument means that the id itself was turned down, while an
        // error made from a server's answer would not match.
        for (const auto &[what, call] : calls)
            EXPECT_TRUE(isA<std::invalid_argument>(errorOf(call(id)))) << what << " " << id.toStdString();
    }
    // An exception alone could also come after sending; the empty log shows that nothing went out.
    EXPECT_TRUE(server->requestLog().empty());
}

} // namespace
