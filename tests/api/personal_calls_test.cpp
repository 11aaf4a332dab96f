// The diver's personal file and its shares over real HTTP against the local
// API server: what each call sends, how strictly it reads, what a refusal
// says, and how the card photos are fetched.

#include "api/api_exception.h"
#include "api/http_client.h"
#include "api/json.h"
#include "api/personal_records.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>

namespace {

// Turns a call of whatever result type into a Task<void>, so the tables below can keep calls with
// different results in one std::function type. The result is dropped, but an exception from the
// call still comes out of the co_await, and the exception is what those tables look at.
template <typename T> QCoro::Task<void> awaitAndDrop(QCoro::Task<T> task)
{
    // A QCoro task can be moved but not copied, so the parameter has to be handed on with
    // std::move.
    co_await std::move(task);
}

// Whether the call failed because the answer was unreadable, not refused.
template <typename T> bool failsUnreadable(QCoro::Task<T> task)
{
    // Three outcomes are told apart, and just one counts. A JsonTypeError gives true; any other
    // exception, such as a refusal by status, gives false; a call that returns normally gives
    // false too. A reader that quietly accepts a malformed answer therefore fails the test just as
    // a wrongly reported refusal does.
    try {
        run(std::move(task));
    } catch (const json::JsonTypeError &) {
        return true;
    } catch (...) {
        return false;
    }
    return false;
}

// Keeps the list a running call gives.
QCoro::Task<void> collectCertifications(
    HttpKestrovaneApi &api, QString token, std::optional<QList<CertificationItem>> *out)
{
    *out = co_await listCertifications(api, token);
}

} // namespace

class PersonalCallsTest : public SignedInServerTest
{
protected:
    // The base SetUp has to run first: the user id is looked up through the server object, and the
    // rows added later use that id as their owner.
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        me = server->userId(demoEmail);
    }

    // A certification of the diver with linked media (role, content type, bytes); its id.
    std::string addCertification(
        const std::string &level, const std::vector<std::tuple<std::string, std::string, std::string>> &media = {})
    {
        // Ids run cert-1, cert-2 and so on within one test; googletest builds a new fixture object
        // for each test, so the counter starts again. The same number goes in as created_at, which
        // gives the rows distinct, rising creation times in the order they were added.
        const std::string id = "cert-" + std::to_string(++m_certs);
        server->exec("INSERT INTO certifications(id, owner_id, agency, level, created_at) VALUES ('" + id + "', '" + me
            + "', 'PADI', '" + level + "', " + std::to_string(m_certs) + ")");
        // The sort order starts at 0 again for each certification, so the media keep the order of
        // the argument: in {front, back} the front gets 0 and the back gets 1.
        int order = 0;
        for (const auto &[role, type, bytes] : media) {
            const std::string mediaId = server->addMedia(me, type, bytes);
            // The list runs on over all certifications of the test, not per certification. With
            // two media on the first and two on the second, index 2 is the first medium of the
            // second.
            mediaIds.push_back(mediaId);
            server->exec("INSERT INTO media_links(media_id, entity_type, entity_id, role, sort_order) VALUES ('"
                + mediaId + "', 'certification', '" + id + "', '" + role + "', " + std::to_string(order++) + ")");
        }
        return id;
    }

    // Gives the body of the latest logged request with this method and path. Earlier bodies to the
    // same path are out of reach here, so a test that sends twice must read the first body before
    // it sends the second. With no such request the placeholder text makes the comparison fail
    // legibly, where back() on an empty list would be undefined.
    std::string lastBody(const std::string &method, const std::string &path) const
    {
        const auto sent = server->requests(method, path);
        return sent.empty() ? std::string("(nothing sent)") : sent.back().body;
    }

    // Counts the media requests logged since the last clearLog, so a test that wants an exact
    // number clears the log first. Asking rfind to search from position 0 makes it a prefix test:
    // "/media/m/content" counts, while a path with "/media/" further along does not.
    std::size_t mediaFetches() const
    {
        std::size_t n = 0;
        for (const localapi::LoggedRequest &request : server->requestLog())
            n += request.path.rfind("/media/", 0) == 0 ? 1 : 0;
        return n;
    }

    // User id of the signed-in demo diver, set in SetUp and used as owner of the inserted
    // certifications and media.
    std::string me;
    std::vector<std::string> mediaIds;
    // Number of certifications added so far; it is raised before use, so the first gets 1.
    int m_certs = 0;
};

// Makes all the writes first and compares their bodies afterwards as exact text. Key order, number
// format and the difference between a null and an absent key therefore all count. The last part
// reads the height back to show what a null does on the server.
TEST_F(PersonalCallsTest, RequestBodiesKeepTheirKeysAndNulls)
{
    const std::string cert = addCertification("Open Water Diver");
    PersonalPatch heightOnly;
    // The body carries this number in exponent form, 1.815E2, which is the same value as 181.5;
    // the text comparison below pins that form.
    heightOnly.heightCm = 181.5;
    // One field is set, yet the expected body names all twelve, with null for the other eleven. A
    // caller that wants to change one value must therefore fill the patch with the present values,
    // or the rest is sent as null.
    run(patchPersonal(*api, token, heightOnly));
    run(putMedical(*api, token, QStringLiteral("Hooikoorts"), std::nullopt, std::nullopt, std::nullopt));
    // Creating leaves out a level and number that are not given, whereas the patch below sends its
    // absent level as null. Mixing up the two would show in the expected bodies.
    run(createCertification(*api, token, QStringLiteral("PADI"), std::nullopt, std::nullopt));
    run(patchCertification(
        *api, token, QStringLiteral("SSI"), QString::fromStdString(cert), std::nullopt, QStringLiteral("N-1")));
    // A certification id is passed along although the kind is medical. The expected body has no
    // key for certifications, so the ids are dropped for this kind.
    run(createDisclosure(*api, token, QStringLiteral("doctor"), 7, QStringLiteral("mara@example.test"),
        {QString::fromStdString(cert)}, QStringLiteral("medical")));
    ProfessionalCredential instructor;
    // This local id must not travel: the expected body has no id key, and the returned list must
    // carry another id.
    instructor.id = QStringLiteral("stays-home");
    instructor.role = QStringLiteral("instructor");
    instructor.agency = QStringLiteral("SSI");
    instructor.memberId = QStringLiteral("77");
    ProfessionalCredential divemaster;
    // No role is set here, while the expected body says "divemaster": that is the default of a new
    // credential.
    divemaster.agency = QStringLiteral("PADI");
    divemaster.memberId = QStringLiteral("492031");
    const QList<ProfessionalCredential> stored = run(putProfessionalCredentials(*api, token, {instructor, divemaster}));
    // Read now, because the next call puts to the same path and lastBody would then return its
    // "[]" instead.
    const std::string two = lastBody("PUT", "/me/professional-credentials");
    run(putProfessionalCredentials(*api, token, {}));

    // The sent bodies are fetched while this table is built, so it has to stand after the calls
    // above. The last row sees the second, empty credentials put; the row with two holds the
    // first.
    const struct
    {
        std::string sent;
        const char *expected;
    } bodies[] = {
        {lastBody("PATCH", "/me/personal"),
            R"({"address":null,"city":null,"region":null,"country":null,"phone":null,"mobile":null,)"
            R"("height_cm":1.815E2,"weight_kg":null,"sex":null,"lenses":null,"fin_size":null,"remarks":null})"},
        {lastBody("PUT", "/me/medical"),
            R"({"blood_type":null,"rhesus":null,"allergies":"Hooikoorts","medication":null})"},
        {lastBody("POST", "/me/certifications"), R"({"agency":"PADI","is_primary":false})"},
        {lastBody("PATCH", "/me/certifications/" + cert), R"({"agency":"SSI","level":null,"number":"N-1"})"},
        {lastBody("POST", "/me/personal/disclosures"),
            R"({"kind":"medical","audience":"doctor","grantee_email":"mara@example.test","expires_in_days":7})"},
        {two,
            R"([{"role":"instructor","agency":"SSI","member_id":"77"},)"
            R"({"role":"divemaster","agency":"PADI","member_id":"492031"}])"},
        {lastBody("PUT", "/me/professional-credentials"), "[]"},
    };
    for (const auto &b : bodies)
        EXPECT_EQ(b.sent, b.expected);
    // The size is asserted, not merely expected, so that a shorter list ends the test here and is
    // not indexed out of range.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].role, QStringLiteral("instructor"));
    EXPECT_NE(stored[0].id, QStringLiteral("stays-home")) << "the server gives the ids";
    EXPECT_TRUE(run(api->listProfessionalCredentials(token)).isEmpty()) << "[] removed them all";

    // A cleared height is cleared on the server, not kept.
    EXPECT_EQ(run(getPersonal(*api, token)).heightCm, 181.5);
    // An empty patch sends null for every field, height included. The read before it shows 181.5
    // was really stored, so the empty height after it comes from this patch and not from a write
    // that never took hold.
    run(patchPersonal(*api, token, PersonalPatch{}));
    EXPECT_EQ(run(getPersonal(*api, token)).heightCm, std::nullopt);
    for (const localapi::LoggedRequest &request : server->requestLog()) {
        // The check runs over the whole log, so it also covers calls without a row in the table.
        // It holds as long as this test sends no bodiless POST such as a revoke, which has no
        // content type.
        if (request.method != "GET" && request.method != "DELETE") {
            EXPECT_EQ(request.header("content-type"), "application/json") << request.path;
        }
    }
}

// Feeds handmade answers to the read calls and marks where the reading is strict and where it is
// lenient. A wrong shape of the list or of a text or flag field fails the call, while an unusable
// number, date or nested element is read as absent or skipped.
TEST_F(PersonalCallsTest, AnswersAreReadStrictly)
{
    // Clears the earlier scripts before adding one, so a single scripted answer is in force at a
    // time. Several rows use the same path, and an answer left over from a previous row could
    // otherwise be served for the next.
    const auto answer = [&](const char *path, const char *body) {
        server->clearScripts();
        server->script({.method = "GET", .path = path, .status = 200, .body = body});
    };
    const struct
    {
        const char *path;
        const char *body;
        // Kept as a function and not as a task, because a QCoro task starts running when it is
        // created. Built straight into the table, the requests would go out before their answers
        // are scripted.
        std::function<QCoro::Task<void>()> call;
    } unreadable[] = {
        {"/me/personal", R"({"city":5})", [&] { return awaitAndDrop(getPersonal(*api, token)); }},
        {"/me/medical", "[]", [&] { return awaitAndDrop(getMedical(*api, token)); }},
        {"/me/certifications", R"({"items":[]})", [&] { return awaitAndDrop(listCertifications(*api, token)); }},
        {"/me/certifications", R"([{"id":"c"},1])", [&] { return awaitAndDrop(listCertifications(*api, token)); }},
        {"/me/certifications", R"([{"agency":"PADI"}])", [&] { return awaitAndDrop(listCertifications(*api, token)); }},
        {"/me/certifications", R"([{"id":"c","is_primary":"yes"}])",
            [&] { return awaitAndDrop(listCertifications(*api, token)); }},
        {"/me/insurance", R"([{"id":"i","policy":5}])", [&] { return awaitAndDrop(listInsurance(*api, token)); }},
        {"/me/emergency-contacts", R"([{"id":"e","mobile":[]}])",
            [&] { return awaitAndDrop(listEmergencyContacts(*api, token)); }},
        {"/me/personal/disclosures", R"([{"id":"d"},null])",
            [&] { return awaitAndDrop(listOutgoingDisclosures(*api, token)); }},
        {"/me/personal/disclosures/incoming", R"([{"id":"d"},3])",
            [&] { return awaitAndDrop(listIncomingDisclosures(*api, token)); }},
        {"/me/personal/disclosures", R"([{"id":"d","kind":1}])",
            [&] { return awaitAndDrop(listOutgoingDisclosures(*api, token)); }},
    };
    // The answer is scripted first and the call made second. The path and body in the message tell
    // apart the rows that share a path.
    for (const auto &u : unreadable) {
        answer(u.path, u.body);
        EXPECT_TRUE(failsUnreadable(u.call())) << u.path << " " << u.body;
    }

    // The lenient side of the same call: a number given as text is parsed, so "78.5" becomes 78.5,
    // while "abc" becomes no height instead of an error. The unusable birthday must not make the
    // call fail either.
    answer("/me/personal", R"({"height_cm":"abc","weight_kg":"78.5","birthday":"someday","sex":null})");
    const PersonalDetails details = run(getPersonal(*api, token));
    EXPECT_EQ(details.heightCm, std::nullopt) << "a text that is no number is no height";
    EXPECT_EQ(details.weightKg, 78.5);
    EXPECT_EQ(details.sex, std::nullopt);

    // One answer holds several cases: a numeric id 4 that is read as "4", a date given as the
    // number 12, a 7 among the media, two media with the same role, and an item without a media
    // key. Both media are videos, which get no thumbnail, so no photo has to be scripted.
    answer("/me/certifications",
        R"([{"id":4,"certified_on":"2017-06-18","media":[7,{"id":"m1","content_type":"video/mp4","role":"front"},)"
        R"({"id":"m2","content_type":"video/mp4","role":"front"}]},{"id":"c2","certified_on":12}])");
    const QList<CertificationItem> certs = run(listCertifications(*api, token));
    ASSERT_EQ(certs.size(), 2);
    EXPECT_EQ(certs[0].id, QStringLiteral("4"));
    EXPECT_EQ(certs[0].certifiedOn, QDateTime(QDate(2017, 6, 18), QTime(0, 0))) << "a day is local midnight";
    // The 7 is skipped and two of three elements stay. This is milder than the outer list, where
    // the same kind of element makes the whole call fail.
    ASSERT_EQ(certs[0].media.size(), 2) << "elements that are no objects are skipped";
    EXPECT_EQ(certs[0].front()->id, QStringLiteral("m1")) << "the first of a role is the side";
    EXPECT_EQ(certs[0].back(), std::nullopt);
    EXPECT_EQ(certs[1].certifiedOn, std::nullopt);
    EXPECT_TRUE(certs[1].media.isEmpty());

    // Credentials are read more mildly than the other lists: an object in place of an array counts
    // as empty, and an element that is no object is skipped. A numeric id becomes text, an absent
    // id stays empty, and an absent role becomes "divemaster".
    const struct
    {
        const char *body;
        qsizetype count;
        const char *id;
        const char *role;
    } credentials[] = {
        {"{}", 0, "", ""},
        {"[]", 0, "", ""},
        {R"([{"id":12}])", 1, "12", "divemaster"},
        {R"([3,{"role":"instructor","created_at":5}])", 1, "", "instructor"},
    };
    for (const auto &c : credentials) {
        answer("/me/professional-credentials", c.body);
        const QList<ProfessionalCredential> list = run(api->listProfessionalCredentials(token));
        ASSERT_EQ(list.size(), c.count) << c.body;
        // The rows with count 0 have no element to look at, so their empty id and role are
        // placeholders that are not compared.
        if (c.count) {
            EXPECT_EQ(list[0].id, QString::fromLatin1(c.id)) << c.body;
            EXPECT_EQ(list[0].role, QString::fromLatin1(c.role)) << c.body;
        }
    }

    // The first share has nothing but an id and shows the defaults. The second is past its expiry
    // date and also revoked, to show which of the two states wins.
    answer("/me/personal/disclosures",
        R"([{"id":"bare"},{"id":"revoked","expires_at":"2020-01-01T00:00:00Z","revoked_at":"2020-01-02T00:00:00Z",)"
        R"("certification_ids":[5,"c2"],"medical":"none"}])");
    const QList<PersonalDisclosure> shares = run(listOutgoingDisclosures(*api, token));
    ASSERT_EQ(shares.size(), 2);
    EXPECT_EQ(shares[0].kind, QStringLiteral("certification"));
    EXPECT_EQ(shares[0].audience, QString());
    // An absent expiry is read as the epoch, not as "no end", so such a share counts as expired on
    // the next line.
    EXPECT_EQ(shares[0].expiresAt.toMSecsSinceEpoch(), 0);
    EXPECT_TRUE(shares[0].isExpired());
    EXPECT_FALSE(shares[1].isExpired()) << "revoked is not counted as expired";
    EXPECT_EQ(shares[1].certificationIds, QStringList({QStringLiteral("5"), QStringLiteral("c2")}));
    EXPECT_EQ(shares[1].medical, std::nullopt) << "a medical record that is no object is none";
}

// Scripts one refusal per row and compares the text the user gets. As a rule the text belongs to
// the call and not to the status. The credentials calls are the exception: a 409 and the code
// "facts_changed" have texts of their own, whichever of these calls is refused that way.
TEST_F(PersonalCallsTest, RefusalsSayWhatFailedInTheBoundLanguage)
{
    // Has to come before the calls, since the expected texts are the Dutch ones.
    UiCopy::bind(QStringLiteral("nl"));
    // The rows that act on one item name "/x" in their path, so this id must stay the same as that
    // part.
    const QString id = QStringLiteral("x");
    const struct
    {
        const char *method;
        const char *path;
        int status;
        const char *body;
        std::function<QCoro::Task<void>()> call;
        const char *text;
    } refusals[] = {
        {"GET", "/me/personal", 500, "", [&] { return awaitAndDrop(getPersonal(*api, token)); },
            "Persoonlijke gegevens konden niet worden geladen"},
        {"PATCH", "/me/personal", 422, "", [&] { return awaitAndDrop(patchPersonal(*api, token, {})); },
            "Persoonlijke gegevens konden niet worden opgeslagen"},
        {"GET", "/me/medical", 500, "", [&] { return awaitAndDrop(getMedical(*api, token)); },
            "Medische gegevens konden niet worden geladen"},
        {"PUT", "/me/medical", 500, "", [&] { return awaitAndDrop(putMedical(*api, token, {}, {}, {}, {})); },
            "Medische gegevens konden niet worden opgeslagen"},
        {"GET", "/me/certifications", 500, "", [&] { return awaitAndDrop(listCertifications(*api, token)); },
            "Brevetten konden niet worden geladen"},
        {"POST", "/me/certifications", 500, "",
            [&] { return awaitAndDrop(createCertification(*api, token, QStringLiteral("PADI"), {}, {})); },
            "Brevet kon niet worden opgeslagen"},
        {"PATCH", "/me/certifications/x", 404, "",
            [&] { return awaitAndDrop(patchCertification(*api, token, QStringLiteral("PADI"), id, {}, {})); },
            "Brevet kon niet worden opgeslagen"},
        {"DELETE", "/me/certifications/x", 404, "", [&] { return deleteCertification(*api, token, id); },
            "Brevet kon niet worden verwijderd"},
        {"GET", "/me/professional-credentials", 500, "",
            [&] { return awaitAndDrop(api->listProfessionalCredentials(token)); },
            "Beroepsgegevens konden niet worden geladen."},
        {"GET", "/me/professional-credentials", 409, "",
            [&] { return awaitAndDrop(api->listProfessionalCredentials(token)); },
            "Er staat al een validatie open voor deze persoon."},
        {"PUT", "/me/professional-credentials", 500, "",
            [&] { return awaitAndDrop(putProfessionalCredentials(*api, token, {})); },
            "Beroepsgegevens konden niet worden opgeslagen."},
        {"PUT", "/me/professional-credentials", 409, "",
            [&] { return awaitAndDrop(putProfessionalCredentials(*api, token, {})); },
            "Er staat al een validatie open voor deze persoon."},
        {"PUT", "/me/professional-credentials", 400, R"({"detail":{"code":"facts_changed"}})",
            [&] { return awaitAndDrop(putProfessionalCredentials(*api, token, {})); },
            "De duikgegevens zijn gewijzigd. Vernieuw en probeer het opnieuw."},
        {"GET", "/me/insurance", 500, "", [&] { return awaitAndDrop(listInsurance(*api, token)); },
            "Verzekering kon niet worden geladen"},
        {"POST", "/me/insurance", 500, "", [&] { return awaitAndDrop(createInsurance(*api, token, {}, {}, {})); },
            "Verzekering kon niet worden opgeslagen"},
        {"DELETE", "/me/insurance/x", 404, "", [&] { return deleteInsurance(*api, token, id); },
            "Verzekering kon niet worden verwijderd"},
        {"GET", "/me/emergency-contacts", 500, "", [&] { return awaitAndDrop(listEmergencyContacts(*api, token)); },
            "Noodcontacten konden niet worden geladen"},
        {"POST", "/me/emergency-contacts", 500, "",
            [&] { return awaitAndDrop(createEmergencyContact(*api, token, {}, QStringLiteral("Anouk"), {})); },
            "Noodcontact kon niet worden opgeslagen"},
        {"DELETE", "/me/emergency-contacts/x", 404, "", [&] { return deleteEmergencyContact(*api, token, id); },
            "Noodcontact kon niet worden verwijderd"},
        {"GET", "/me/personal/disclosures", 500, "", [&] { return awaitAndDrop(listOutgoingDisclosures(*api, token)); },
            "Gedeelde brevetten konden niet worden geladen"},
        {"POST", "/me/personal/disclosures", 500, "",
            [&] {
                // This row and the next get the same 500 on the same path. The texts differ by the
                // kind of share, so the kind asked for picks the sentence, not the answer.
                return awaitAndDrop(createDisclosure(
                    *api, token, QStringLiteral("doctor"), 7, QStringLiteral("a@b.nl"), {}, QStringLiteral("medical")));
            },
            "Medisch dossier kon niet worden gedeeld"},
        {"POST", "/me/personal/disclosures", 500, "",
            [&] {
                // The kind is left out here and the default leads to the certification text.
                return awaitAndDrop(
                    createDisclosure(*api, token, QStringLiteral("instructor"), 7, QStringLiteral("a@b.nl"), {id}));
            },
            "Brevet kon niet worden gedeeld"},
        {"POST", "/me/personal/disclosures/x/revoke", 404, "", [&] { return revokeDisclosure(*api, token, id); },
            "Delen kon niet worden ingetrokken"},
        {"POST", "/me/personal/disclosures/x/seen", 500, "", [&] { return markDisclosureSeen(*api, token, id); },
            "Gedeeld item kon niet als gezien worden gemarkeerd"},
    };
    for (const auto &r : refusals) {
        server->clearScripts();
        // Method and path come from the row, so a call that goes to another address misses its
        // script and does not end in the expected text.
        server->script({.method = r.method, .path = r.path, .status = r.status, .body = r.body});
        EXPECT_EQ(failureTextWithoutStatus(r.call()), QString::fromUtf8(r.text)) << r.method << " " << r.path;
    }

    // Deleting and revoking take 200 as well as 204.
    for (int status : {200, 204}) {
        // Clears the previous round as well, so that in the second round the 204 is what the calls
        // meet and not a leftover 200.
        server->clearScripts();
        for (const char *path : {"/me/certifications/x", "/me/insurance/x", "/me/emergency-contacts/x"})
            server->script({.method = "DELETE", .path = path, .status = status, .body = ""});
        server->script({.method = "POST", .path = "/me/personal/disclosures/x/revoke", .status = status, .body = ""});
        // There is nothing to compare: these calls return no value, and an exception out of run
        // would fail the test.
        run(deleteCertification(*api, token, id));
        run(deleteInsurance(*api, token, id));
        run(deleteEmergencyContact(*api, token, id));
        run(revokeDisclosure(*api, token, id));
    }
    // The log still holds the revoke from the refusal table and the one from the 200 round. back()
    // picks the latest, the one answered with 204.
    EXPECT_EQ(server->requests("POST", "/me/personal/disclosures/x/revoke").back().header("content-type"), std::nullopt)
        << "a revoke carries no body and no content type";
}

// Follows the thumbnails through three stages: fetched one after another, then taken from the
// cache, then one refused after the cache is emptied. The media are numbered in the order added: 0
// ow-front, 1 ow-back, 2 the clip, 3 ean-front.
TEST_F(PersonalCallsTest, CardPhotosLoadOneAtATimeAndComeFromTheCacheAfter)
{
    addCertification("Open Water Diver", {{"front", "image/png", "ow-front"}, {"back", "image/png", "ow-back"}});
    addCertification("Nitrox", {{"gallery", "video/mp4", "clip"}, {"front", "image/png", "ean-front"}});
    const std::string video = mediaIds[2];
    // Shows that the clip exists and can be fetched. Its empty bytes in the list later on then
    // come from being a video, not from a broken medium.
    ASSERT_EQ(
        run(api->getMediaBytes(token, QString::fromStdString(video), QStringLiteral("original"))), QByteArray("clip"));
    // The fetch of the clip is itself a media request and would otherwise make every count below
    // one too high.
    server->clearLog();

    // Each thumbnail is held until the test lets it go: while one is held,
    // nothing else is under way.
    localapi::ScriptedAnswer held = heldUntilReleased("GET", "/media/*");
    // Lets this one script hold all three thumbnail requests instead of being used up by the
    // first.
    held.times = -1;
    server->script(held);
    std::optional<QList<CertificationItem>> listed;
    // The task starts at once and runs on while qWaitFor below spins the event loop. It writes
    // into the optional declared above it, which must outlive the call. Waiting for it with run
    // here would not end, as the answers are held until this test releases them.
    auto listing = collectCertifications(*api, token, &listed);
    // Four media less one video makes three fetches. The wait is for the exact number, the
    // in-flight count is checked while that thumbnail is still held, and just then is it let go.
    // Releasing before the check would let the next request blur the count.
    for (std::size_t fetch = 1; fetch <= 3; ++fetch) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return mediaFetches() == fetch; }, 20000)) << fetch;
        EXPECT_EQ(HttpClient::requestsInFlightEverywhere(), 1) << "thumbnail " << fetch << " is alone under way";
        server->releaseHeld();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.has_value(); }, 20000));
    EXPECT_EQ(mediaFetches(), 3u);
    for (const localapi::LoggedRequest &request : server->requestLog()) {
        EXPECT_EQ(request.path.find(video), std::string::npos) << "a video gets no thumbnail";
        // The log also contains the request for the list itself, which has no variant, so the
        // query is compared for media paths alone.
        if (request.path.rfind("/media/", 0) == 0) {
            EXPECT_EQ(request.query, "variant=thumb");
        }
    }
    ASSERT_EQ(listed->size(), 2);
    EXPECT_EQ((*listed)[0].front()->bytes, QByteArray("ow-front"));
    EXPECT_EQ((*listed)[0].back()->bytes, QByteArray("ow-back"));
    // The clip was added first to its certification and so sits at index 0. It stays in the list
    // as an item, without bytes.
    EXPECT_EQ((*listed)[1].media[0].bytes, std::nullopt);
    EXPECT_EQ((*listed)[1].front()->bytes, QByteArray("ean-front"));

    // With the holding script gone, an unwanted fetch would be answered and show up in the count,
    // instead of leaving run waiting for a release.
    server->clearScripts();
    server->clearLog();
    const QList<CertificationItem> again = run(listCertifications(*api, token));
    EXPECT_EQ(mediaFetches(), 0u) << "the second list comes from the cache";
    EXPECT_EQ(again[0].front()->bytes, QByteArray("ow-front"));

    // A thumbnail that fails leaves its item bare and the list whole.
    api->mediaCache().clear();
    // Index 1 is the back of the first card. The cache was emptied just before, since a cached
    // photo would be served without a request and this 500 would never be met. The other two
    // thumbnails have no script and get their real bytes from the server.
    server->script({.method = "GET", .path = "/media/" + mediaIds[1] + "/content", .status = 500, .body = "{}"});
    const QList<CertificationItem> partly = run(listCertifications(*api, token));
    ASSERT_EQ(partly.size(), 2);
    EXPECT_EQ(partly[0].back()->bytes, std::nullopt);
    EXPECT_EQ(partly[0].front()->bytes, QByteArray("ow-front"));
    EXPECT_EQ(partly[1].front()->bytes, QByteArray("ean-front"));
}
