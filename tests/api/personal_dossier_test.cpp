// The dossier load against the local API server: every read sent before any
// answer, the first failure reported once all have answered, no request
// without a session, one refresh for all, and the demo diver's seeded file.

#include "api/api_exception.h"
#include "api/http_client.h"
#include "api/personal_dossier.h"
#include "api/session.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

namespace {

// The credentials must stay last: a load without them is checked against the first six entries,
// and one with them against all seven.
const char *const kDossierReads[] = {"/me/personal", "/me/medical", "/me/certifications", "/me/emergency-contacts",
    "/me/insurance", "/me/personal/disclosures", "/me/professional-credentials"};

// Spins the event loop until the load ends, and gives false after 20 seconds, so callers assert it
// before they look at the result.
bool finished(const std::shared_ptr<PersonalDossierLoad> &load)
{
    return QTest::qWaitFor([&] { return load->future().isFinished(); }, 20000);
}

// What the load failed with, as the page would show it.
QString failureTextOf(const std::shared_ptr<PersonalDossierLoad> &load)
{
    // result() rethrows what the load failed with. It also blocks while the future is unfinished,
    // and the load needs this thread's event loop to get on, so call this after the load has
    // finished. An ApiException is caught first because its text for the user is in message(), not
    // in what().
    try {
        load->future().result();
    } catch (const ApiException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    // Returned when the load succeeded, so a test that expects a failure text shows plainly that
    // there was none.
    return QStringLiteral("(no failure)");
}

} // namespace

class PersonalDossierTest : public SignedInServerTest
{
protected:
    // The flag decides whether the load asks for the professional credentials too: seven reads
    // with it, six without.
    Session session(bool diveValidation) const
    {
        Session s;
        s.accessToken = token;
        s.diveValidation = diveValidation;
        return s;
    }

    // Paths in the order of arrival at the server, which need not be the order of sending.
    std::vector<std::string> loggedPaths() const
    {
        std::vector<std::string> paths;
        for (const localapi::LoggedRequest &request : server->requestLog())
            paths.push_back(request.path);
        return paths;
    }
};

TEST_F(PersonalDossierTest, EveryReadIsSentBeforeAnyAnswer)
{
    // Both rounds use the same server, so the log and the scripts are cleared at the start of
    // each. Otherwise the second round would count the first one's requests.
    for (const bool withCredentials : {true, false}) {
        server->clearLog();
        server->clearScripts();
        const std::size_t reads = withCredentials ? 7 : 6;
        // Each read is held by its own script, so none can answer before the checks below are
        // done.
        for (std::size_t i = 0; i < reads; ++i)
            server->script(heldUntilReleased("GET", kDossierReads[i]));
        const auto load = PersonalDossierLoad::start(*api, session(withCredentials));
        // Every read is under way at the client while none has answered. Qt
        // opens at most six connections to one host, so a seventh reaches the
        // server once an answer frees one.
        const std::size_t atServer = std::min<std::size_t>(reads, 6);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->requestLog().size() == atServer; }, 20000)) << withCredentials;
        // The client counts all seven as under way although the server has seen six. A load that
        // sent the seventh after an answer would show 6 here.
        EXPECT_EQ(HttpClient::requestsInFlightEverywhere(), int(reads)) << "all under way together";
        EXPECT_FALSE(load->future().isFinished());
        EXPECT_FALSE(load->dossier().has_value());

        // The seventh is held too when it arrives: let each go until the load ends.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Released again at each poll and not once: the seventh request arrives after the
                // first release and is then held in its turn, so a single release would leave the
                // load hanging.
                server->releaseHeld();
                return load->future().isFinished();
            },
            20000));
        std::vector<std::string> paths = loggedPaths();
        std::vector<std::string> expected(kDossierReads, kDossierReads + reads);
        // Requests sent together may arrive in any order, so both lists are sorted and compared as
        // sets that still count duplicates.
        std::sort(paths.begin(), paths.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected);
        ASSERT_TRUE(load->dossier().has_value()) << "set when the future has finished";
        EXPECT_EQ(load->future().result().credentials.size(), load->dossier()->credentials.size());
        EXPECT_EQ(server->requestLog().size(), reads) << "nothing more was asked";
        // Holds in both rounds for different reasons: the account has no credentials in the first,
        // and they are not asked for in the second.
        EXPECT_TRUE(load->dossier()->credentials.isEmpty());
    }
}

TEST_F(PersonalDossierTest, TheFirstFailureIsReportedOnceEveryReadHasAnswered)
{
    // The medical record is refused at once; the insurance list, held, is
    // refused later: the load waits for it and fails with the first.
    server->script({.method = "GET", .path = "/me/medical", .status = 500, .body = "{}"});
    localapi::ScriptedAnswer insurance = heldUntilReleased("GET", "/me/insurance");
    // On release the server gives the scripted 503 and not its real answer, which makes this the
    // second failure.
    insurance.serveOnRelease = false;
    insurance.status = 503;
    server->script(insurance);
    const auto load = PersonalDossierLoad::start(*api, session(true));
    // One request in flight, with the insurance list at the server, means that the other six have
    // come back, the refused medical record among them. From here on the load is waiting for that
    // one answer.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return server->requests("GET", "/me/insurance").size() == 1
                && HttpClient::requestsInFlightEverywhere() == 1;
        },
        20000));
    // Runs whatever the answers have queued, so a load that ended at the first failure would show
    // as finished on the next line.
    QCoreApplication::processEvents();
    EXPECT_FALSE(load->future().isFinished()) << "the insurance list has not answered yet";
    server->releaseHeld();
    ASSERT_TRUE(finished(load));
    // The insurance list failed too, but the text is that of the medical record, so the later
    // failure did not replace the first.
    EXPECT_EQ(failureTextOf(load), QStringLiteral("Medical details could not be loaded"));
    EXPECT_FALSE(load->dossier().has_value());

    // The credentials alone failing fails the whole load.
    server->clearScripts();
    // The other six reads have no script and succeed, so the failure can come from the credentials
    // alone.
    server->script({.method = "GET", .path = "/me/professional-credentials", .status = 500, .body = "{}"});
    const auto credentials = PersonalDossierLoad::start(*api, session(true));
    ASSERT_TRUE(finished(credentials));
    EXPECT_EQ(failureTextOf(credentials), QStringLiteral("Professional credentials could not be loaded."));
}

TEST_F(PersonalDossierTest, NoTokenSendsNothingAndOneRefreshServesEveryRead)
{
    Session signedOut = session(true);
    signedOut.accessToken.reset();
    const auto none = PersonalDossierLoad::start(*api, signedOut);
    // Checked before the event loop runs again: without a token the future is already finished
    // when start returns.
    EXPECT_TRUE(none->future().isFinished()) << "failed at once";
    EXPECT_EQ(failureTextOf(none), QStringLiteral("no session"));
    EXPECT_THROW(none->future().result(), NoSessionError);
    // Gives anything start might have queued the chance to run before the log is checked for being
    // empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server->requestLog().empty());

    // The session below still carries the old token, so all seven reads are refused at first. They
    // share a single refresh and are sent again, which makes 14 reads and one refresh in the log.
    server->expireAccessTokens();
    const auto load = PersonalDossierLoad::start(*api, session(true));
    ASSERT_TRUE(finished(load));
    ASSERT_TRUE(load->dossier().has_value()) << failureTextOf(load).toStdString();
    EXPECT_EQ(server->requests("POST", "/auth/refresh").size(), 1u);
    for (const char *path : kDossierReads)
        EXPECT_EQ(server->requests("GET", path).size(), 2u) << path << ": refused once, sent again once";
}

TEST_F(PersonalDossierTest, TheDemoDiversSeededFileLoadsWhole)
{
    server->seedDemoDossier(demoEmail);
    // The second seeding must add nothing; the counts below, such as four certifications and three
    // shares, would otherwise not hold.
    server->seedDemoDossier(demoEmail); // once per database
    const auto load = PersonalDossierLoad::start(*api, session(true));
    ASSERT_TRUE(finished(load));
    ASSERT_TRUE(load->dossier().has_value()) << failureTextOf(load).toStdString();
    // Refers into the load, so the load has to stay alive for the rest of the test.
    const PersonalDossier &d = *load->dossier();
    EXPECT_EQ(d.personal.city, QStringLiteral("Zierikzee"));
    EXPECT_EQ(d.personal.country, QStringLiteral("NL"));
    EXPECT_EQ(d.personal.heightCm, 181.0);
    EXPECT_EQ(d.personal.weightKg, 78.0);
    EXPECT_EQ(d.personal.sex, QStringLiteral("male"));
    EXPECT_EQ(d.personal.finSize, QStringLiteral("L"));
    EXPECT_TRUE(d.personal.phone && d.personal.mobile);
    EXPECT_EQ(d.medical.bloodType, QStringLiteral("A"));
    EXPECT_EQ(d.medical.rhesus, QStringLiteral("+"));
    EXPECT_EQ(d.medical.allergies, QStringLiteral("Hooikoorts"));

    ASSERT_EQ(d.certs.size(), 4);
    EXPECT_EQ(d.certs[0].level, QStringLiteral("Rescue Diver"));
    EXPECT_TRUE(d.certs[0].isPrimary);
    EXPECT_TRUE(d.certs[0].media.isEmpty());
    EXPECT_EQ(d.certs[1].level, QStringLiteral("Open Water Diver"));
    EXPECT_EQ(d.certs[1].certifiedOn->date().year(), 2017);
    EXPECT_EQ(d.certs[2].level, QStringLiteral("Advanced Open Water Diver"));
    for (int i : {1, 2}) {
        // Both sides are asserted before the next line reads through them, as each may be empty.
        ASSERT_TRUE(d.certs[i].front() && d.certs[i].back()) << i;
        EXPECT_TRUE(d.certs[i].front()->bytes && d.certs[i].back()->bytes) << i;
    }
    EXPECT_EQ(d.certs[3].agency, QStringLiteral("SSI"));
    // A card with a front and no back is loaded as such, with the back left empty.
    EXPECT_TRUE(d.certs[3].front() && !d.certs[3].back());

    ASSERT_EQ(d.insurance.size(), 1);
    EXPECT_EQ(d.insurance[0].company, QStringLiteral("DAN Europe"));
    EXPECT_EQ(d.ice.size(), 2);
    ASSERT_EQ(d.credentials.size(), 0) << "this account holds none until it saves some";

    ASSERT_EQ(d.outgoing.size(), 3);
    int open = 0, revoked = 0, expired = 0;
    for (const PersonalDisclosure &share : d.outgoing) {
        EXPECT_EQ(share.audience, QStringLiteral("divemaster"));
        EXPECT_EQ(share.granteeEmailMasked, QStringLiteral("m***@kestrovane.local"));
        // The ids and the certifications they stand for come as two lists, which must be equally
        // long.
        EXPECT_EQ(share.certificationIds.size(), share.certifications.size());
        // Each comparison adds 0 or 1. A revoked share does not count as expired, so no share
        // falls under two headings, and the three counts of 1 add up to the three shares.
        open += !share.revokedAt && !share.isExpired();
        revoked += share.revokedAt.has_value();
        expired += share.isExpired();
    }
    EXPECT_EQ(open, 1);
    EXPECT_EQ(revoked, 1);
    EXPECT_EQ(expired, 1);
}
