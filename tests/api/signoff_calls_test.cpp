// Dive sign-off calls against the local API server.

#include "api/api_exception.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

// Two divers meet here: the signed-in one, who owns the dives and asks for sign-offs through api
// and token, and a validator, who answers through a client of their own. The validator members
// stay empty until signInValidator has run, so a test must call it before it uses them. addBuddy
// and addDive write rows straight into the server's database, which gives a test exact facts
// without going through the calls for them.
class SignoffCallsTest : public SignedInServerTest
{
protected:
    // An entry of the signed-in diver's address book; its id.
    std::string addBuddy(const std::string &name, const std::string &email, const std::string &linkedUser = {},
        const std::string &agency = {}, const std::string &number = {})
    {
        // GoogleTest builds a new fixture for each test, so numbering starts again at buddy-1.
        const std::string id = "buddy-" + std::to_string(++m_buddies);
        // An empty value is stored as SQL NULL, so a buddy added without an e-mail has no address
        // at all instead of an empty one.
        const auto text
            = [](const std::string &value) { return value.empty() ? std::string("NULL") : "'" + value + "'"; };
        server->exec("INSERT INTO buddies(id, owner_id, name, email, linked_user_id, professional_agency, cert_number, "
                     "created_at) VALUES ('"
            + id + "', '" + server->userId(demoEmail) + "', '" + name + "', " + text(email) + ", " + text(linkedUser)
            + ", " + text(agency) + ", " + text(number) + ", 0)");
        return id;
    }

    // A dive of the signed-in diver with this party and these facts; its id.
    QString addDive(const std::string &party)
    {
        // The site and operator ids are derived from this one: dive-1 gets site-dive-1 and
        // op-dive-1, so several dives in one test do not collide.
        const std::string id = "dive-" + std::to_string(++m_dives);
        server->exec("INSERT INTO sites(id, owner_id, name, created_at) VALUES ('site-" + id + "', '"
            + server->userId(demoEmail) + "', 'Blue Hole', 0)");
        server->exec("INSERT INTO operators(id, owner_id, name, created_at) VALUES ('op-" + id + "', '"
            + server->userId(demoEmail) + "', 'Sinai Divers', 0)");
        // The body holds the dive's facts as JSON, and some columns repeat them, so both must be
        // changed together: 1714554000000 ms is 2024-05-01T09:00:00Z, and 2880 s appears in both.
        // The party text is pasted in before the closing brace after a comma, so it must be one or
        // more complete JSON members without braces of its own.
        server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, site_id, has_profile, "
                     "created_at) VALUES ('"
            + id + "', '" + server->userId(demoEmail)
            + "', '{\"started_at\":"
              "\"2024-05-01T09:00:00Z\",\"duration_s\":2880,\"max_depth_m\":18,\"site_id\":\"site-"
            + id + "\",\"operator_id\":\"op-" + id + "\"," + party + "}', " + std::to_string(m_dives)
            + ", 1714554000000, 2880, 'site-" + id + "', 0, 0)");
        return QString::fromStdString(id);
    }

    // A second diver with a client of their own.
    void signInValidator()
    {
        // The account has to exist first, because both the id lookup and the sign-in below go by
        // its e-mail.
        server->createUser(validatorEmail, "another good password");
        validatorId = QString::fromStdString(server->userId(validatorEmail));
        validatorOffline = std::make_unique<OfflineEngine>();
        // The validator has a separate offline engine but shares the media cache with the
        // signed-in diver's client.
        validator = std::make_unique<TestApi>(*validatorOffline, mediaCache.get());
        validatorToken
            = *validator->sessionFromBody(QByteArray::fromStdString(server->signInAnswer(validatorEmail))).accessToken;
    }

    static constexpr const char *validatorEmail = "validator@example.test";
    QString validatorId;
    QString validatorToken;
    // Must stay declared before validator: members are destroyed in reverse order, so the engine
    // outlives the client that was constructed from it.
    std::unique_ptr<OfflineEngine> validatorOffline;
    std::unique_ptr<TestApi> validator;
    int m_buddies = 0;
    int m_dives = 0;
};

TEST_F(SignoffCallsTest, LiveCodeFlowFromRequestToConfirm)
{
    signInValidator();
    // No row is inserted for this dive or for buddy-9; the local server accepts the request all
    // the same and returns a facts hash.
    const QString dive = QStringLiteral("dive-1");
    const DiveValidation requested = run(api->requestDiveValidation(token, dive, QStringLiteral("buddy-9"),
        QStringLiteral("instructor"), {QStringLiteral("qr")}, QDate(824, 5, 1)));
    EXPECT_EQ(requested.status, QStringLiteral("requested"));
    EXPECT_FALSE(requested.factsHash.isEmpty());
    // The year 824 shows that the date is sent with four year digits, as 0824-05-01.
    const auto sent = jsonBodyOf(server->requests("POST", "/dives/dive-1/validations").at(0));
    EXPECT_EQ(boost::json::serialize(sent),
        R"({"buddy_id":"buddy-9","role":"instructor","channels":["qr"],"started_on":"0824-05-01"})");

    // The owner's list reads the request back; a second one for the same person is refused.
    const QList<DiveValidation> listed = run(api->listDiveValidations(token, dive));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, requested.id);
    // The date differs from that of the first request, 2024 against 824, yet the person and role
    // are the same, and that is enough for a conflict.
    EXPECT_EQ(failureOf(api->requestDiveValidation(token, dive, QStringLiteral("buddy-9"), QStringLiteral("instructor"),
                            {QStringLiteral("qr")}, QDate(2024, 5, 1)))
                  .message(),
        UiCopy::t("errValidationConflict"));

    const ValidationQr qr = run(api->getDiveValidationQr(token, dive, requested.id));
    // Asserted, not just expected, because the token is dereferenced further down.
    ASSERT_TRUE(qr.liveToken().has_value());
    EXPECT_EQ(qr.pin.size(), 6);
    // A refresh keeps the request but replaces its token, so from here on the token and PIN of
    // fresh are the ones to use.
    const ValidationQr fresh = run(api->refreshDiveValidation(token, dive, requested.id));
    EXPECT_NE(fresh.liveToken(), qr.liveToken());

    // The old code is gone; the new one needs its PIN.
    const ApiException unknown = failureOf(validator->scanDiveValidation(validatorToken, fresh.pin, *qr.liveToken()));
    EXPECT_EQ(unknown.message(), UiCopy::t("errScanUnknown"));
    EXPECT_EQ(unknown.status(), 404);
    EXPECT_EQ(failureOf(validator->scanDiveValidation(validatorToken, {}, *fresh.liveToken())).message(),
        UiCopy::t("errPinRequired"));
    // A real PIN has six characters, so this seven-character one cannot match by chance. A wrong
    // PIN gives the same text as a missing one.
    EXPECT_EQ(failureOf(validator->scanDiveValidation(validatorToken, QStringLiteral("000000x"), *fresh.liveToken()))
                  .message(),
        UiCopy::t("errPinRequired"));

    // The two failed attempts have not used up the code: the right PIN still opens it.
    const ValidationPreview preview = run(validator->scanDiveValidation(validatorToken, fresh.pin, *fresh.liveToken()));
    EXPECT_EQ(preview.role, QStringLiteral("instructor"));
    // The converted record carries the request's id and facts hash, which are the two values a
    // confirm needs.
    const DiveValidation shown = preview.toDiveValidation();
    EXPECT_EQ(shown.id, requested.id);
    EXPECT_EQ(shown.factsHash, requested.factsHash);

    // A confirm against other facts is refused; with the preview's facts it goes through.
    EXPECT_EQ(failureOf(validator->confirmDiveValidation(validatorToken, {}, QStringLiteral("stale"), {}, {}, shown.id))
                  .message(),
        UiCopy::t("errFactsChanged"));
    // Emptied so that the last entry read below belongs to the confirm call.
    server->clearLog();
    // Texts are trimmed before sending, and one that is blank after trimming is left out: the
    // member id of three spaces leaves no member in the body, while the padded agency arrives as
    // PADI.
    const DiveValidation confirmed = run(validator->confirmDiveValidation(validatorToken, QStringLiteral("  PADI "),
        shown.factsHash, QStringLiteral("   "), QStringLiteral(" great dive "), shown.id));
    // The log keeps the members, not the facts hash.
    EXPECT_EQ(boost::json::serialize(jsonBodyOf(server->requestLog().back())),
        R"({"facts_hash":"***","agency":"PADI","remark":"great dive"})");
    // The request named a buddy, not an account, so the sign-off ends as confirmed_guest;
    // isConfirmed accepts that status too.
    EXPECT_EQ(confirmed.status, QStringLiteral("confirmed_guest"));
    EXPECT_TRUE(confirmed.isConfirmed());
    EXPECT_EQ(confirmed.agency, QStringLiteral("PADI"));
    // Confirming also records who signed, and the owner's list shows that account.
    EXPECT_EQ(run(api->listDiveValidations(token, dive)).at(0).validatorUserId, validatorId);
}

TEST_F(SignoffCallsTest, InboxListsRequestsAddressedToTheValidatorWhoDeclines)
{
    signInValidator();
    // The validator's account id stands in the buddy's place, which puts the request in that
    // account's inbox.
    const DiveValidation requested = run(api->requestDiveValidation(token, QStringLiteral("dive-2"), validatorId,
        QStringLiteral("buddy"), {QStringLiteral("in_app")}, QDate(2024, 5, 1)));

    server->clearLog();
    const QList<DiveValidation> pending = run(validator->listMyValidations(validatorToken, QStringLiteral("pending")));
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].id, requested.id);
    EXPECT_EQ(server->requestLog().back().query, "status=pending");
    // A null and an empty status are treated alike: no query is sent, not even an empty status
    // member.
    for (const QString &none : {QString(), QStringLiteral("")}) {
        run(validator->listMyValidations(validatorToken, none));
        EXPECT_EQ(server->requestLog().back().query, "");
    }

    // Without facts hash and with a blank remark the body is empty.
    server->clearLog();
    const DiveValidation declined
        = run(validator->declineDiveValidation(validatorToken, {}, requested.id, QStringLiteral("   ")));
    EXPECT_EQ(server->requestLog().back().body, "{}");
    EXPECT_EQ(declined.status, QStringLiteral("declined"));
    EXPECT_TRUE(run(validator->listMyValidations(validatorToken, QStringLiteral("pending"))).isEmpty());
    // The first decline closed the request, so it has left the pending list and a second decline
    // is a conflict.
    EXPECT_EQ(failureOf(validator->declineDiveValidation(validatorToken, {}, requested.id)).message(),
        UiCopy::t("errValidationConflict"));
}

TEST_F(SignoffCallsTest, RefusalsGiveTheTextOfTheirCodeOrStatus)
{
    const QString requestFallback = UiCopy::t("errValidationRequest");
    // A known code in the answer goes before the status: 409 with live_token_unavailable gives the
    // live-token text, not the conflict text. The code may be the detail itself, its code member
    // or, when that is empty, its message. Without a known code, 409 and 404 have texts of their
    // own, and the rest get the request fallback.
    const struct
    {
        int status;
        const char *body;
        QString text;
    } cases[] = {
        {422, R"({"detail":"facts_changed"})", UiCopy::t("errFactsChanged")},
        {409, R"({"detail":{"code":"live_token_unavailable"}})", UiCopy::t("errLiveToken")},
        {400, R"({"detail":{"code":"","message":"live_token_unavailable"}})", UiCopy::t("errLiveToken")},
        {409, R"({"detail":"already open"})", UiCopy::t("errValidationConflict")},
        {404, "{}", UiCopy::t("errValidation404")},
        {500, "Internal Server Error", requestFallback},
        {400, R"({"detail":{"code":"other"}})", requestFallback},
    };
    for (const auto &c : cases) {
        server->script({.method = "POST", .path = "/dives/d/validations", .status = c.status, .body = c.body});
        const ApiException failure = failureOf(api->requestDiveValidation(
            token, QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("buddy"), {}, QDate(2024, 1, 2)));
        EXPECT_EQ(failure.message(), c.text) << c.status << " " << c.body;
        // Failures of this call carry no status, so a caller has just the text to go by; a scan
        // failure does keep its status.
        EXPECT_EQ(failure.status(), std::nullopt);
    }
}

TEST_F(SignoffCallsTest, ScanRefusalsKeepTheirStatus)
{
    // Status and detail are judged together here. "Invalid pin" asks for the PIN with 400 but
    // gives the general scan text with 403, where "PIN required" is the wording that counts. A 404
    // reads as an unknown code even when the detail says live_token_unavailable; the same detail
    // with 410 gives the live-token text.
    const struct
    {
        int status;
        const char *body;
        QString text;
    } cases[] = {
        {400, R"({"detail":"Invalid pin"})", UiCopy::t("errPinRequired")},
        {403, R"({"detail":"PIN required"})", UiCopy::t("errPinRequired")},
        {403, R"({"detail":"Invalid pin"})", UiCopy::t("errScanCheck")},
        {409, R"({"detail":"facts_changed"})", UiCopy::t("errFactsChanged")},
        {404, R"({"detail":"live_token_unavailable"})", UiCopy::t("errScanUnknown")},
        {410, R"({"detail":"live_token_unavailable"})", UiCopy::t("errLiveToken")},
        {404, "{}", UiCopy::t("errScanUnknown")},
        {409, "{}", UiCopy::t("errValidationConflict")},
        {500, "<html>oops</html>", UiCopy::t("errScanCheck")},
    };
    for (const auto &c : cases) {
        server->script({.method = "POST", .path = "/validations/scan", .status = c.status, .body = c.body});
        const ApiException failure
            = failureOf(api->scanDiveValidation(token, QStringLiteral("1234"), QStringLiteral("tok")));
        EXPECT_EQ(failure.message(), c.text) << c.status << " " << c.body;
        // The status is kept even when the text is the general one, as with the HTML body of the
        // 500 case.
        EXPECT_EQ(failure.status(), c.status);
    }
}

TEST_F(SignoffCallsTest, OtherCallsFallBackToTheirOwnTexts)
{
    // One scripted answer serves all five calls below: it matches every method and path, and -1
    // keeps it from running out. Its body holds no code, so each call must fall back to its own
    // text.
    server->script({.method = "*", .path = "/*", .status = 500, .body = "{}", .times = -1});
    EXPECT_EQ(
        failureOf(api->listDiveValidations(token, QStringLiteral("d"))).message(), UiCopy::t("errValidationsLoad"));
    EXPECT_EQ(failureOf(api->getDiveValidationQr(token, QStringLiteral("d"), QStringLiteral("r"))).message(),
        UiCopy::t("errValidationQr"));
    EXPECT_EQ(failureOf(api->refreshDiveValidation(token, QStringLiteral("d"), QStringLiteral("r"))).message(),
        UiCopy::t("errValidationRenew"));
    EXPECT_EQ(
        failureOf(api->confirmDiveValidation(token, {}, QStringLiteral("h"), {}, {}, QStringLiteral("r"))).message(),
        UiCopy::t("errConfirmFailed"));
    EXPECT_EQ(failureOf(api->declineDiveValidation(token, {}, QStringLiteral("r"))).message(),
        UiCopy::t("errValidationDecline"));
}

TEST_F(SignoffCallsTest, ListAnswersThatAreNoListOfObjectsReadLeniently)
{
    // An object in place of the list gives an empty list, even though it has an items member.
    server->script({.method = "GET", .path = "/me/validations", .status = 200, .body = R"({"items":[]})"});
    EXPECT_TRUE(run(api->listMyValidations(token)).isEmpty());
    // Elements that are not objects are skipped, and the numeric id is turned into text.
    server->script({.method = "GET", .path = "/me/validations", .status = 200, .body = R"([7,{"id":12},"x"])"});
    const QList<DiveValidation> listed = run(api->listMyValidations(token));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id, QStringLiteral("12"));
    // A success that is not a request object fails although the server acted.
    server->script({.method = "POST", .path = "/validations/r/confirm", .status = 200, .body = "[]"});
    // The leniency is for lists: a confirm has to return one record, and an array cannot be read
    // as one.
    EXPECT_THROW(run(api->confirmDiveValidation(token, {}, QStringLiteral("h"), {}, {}, QStringLiteral("r"))),
        json::JsonTypeError);
}

TEST(SignoffRecords, ReadTheirMembers)
{
    // This test does not use the fixture, so it binds the language itself before any fallback text
    // is compared.
    UiCopy::bind(QStringLiteral("en"));
    // Absent ids read as the text "null", not as an empty string, so testing for emptiness does
    // not find them. Role and status have real defaults.
    const DiveValidation empty = DiveValidation::fromJson({});
    EXPECT_EQ(empty.id, QStringLiteral("null"));
    EXPECT_EQ(empty.buddyId, QStringLiteral("null"));
    EXPECT_EQ(empty.role, QStringLiteral("buddy"));
    EXPECT_EQ(empty.status, QStringLiteral("none"));

    // Numbers become text as they stand, 18 to "18" and 5 to "5", and a date that cannot be read
    // is dropped without an error.
    const DiveValidation listed = DiveValidation::fromJson(
        boost::json::parse(R"({"max_depth_m":18,"email_expires_at":"soon","validator_user_id":5})").as_object());
    EXPECT_EQ(listed.maxDepthM, QStringLiteral("18"));
    EXPECT_FALSE(listed.emailExpiresAt.has_value());
    EXPECT_EQ(listed.validatorUserId, QStringLiteral("5"));
    // Members that are strict: a wrong kind in one of them rejects the whole record.
    for (const char *bad :
        {R"({"requested_channels":"qr"})", R"({"resolved_channel":1})", R"({"validator_name":[]})", R"({"role":2})"})
        EXPECT_THROW(DiveValidation::fromJson(boost::json::parse(bad).as_object()), json::JsonTypeError) << bad;

    const ValidationPreview preview
        = ValidationPreview::fromJson(boost::json::parse(R"({"max_depth_m":18,"agency_prefill":"SSI"})").as_object());
    EXPECT_EQ(preview.ownerName, UiCopy::t("diver"));
    const DiveValidation fromPreview = preview.toDiveValidation();
    // A preview holds the depth as a number and writes it with one decimal, so the same 18 that
    // reads "18" in a listed request becomes "18.0" here.
    EXPECT_EQ(fromPreview.maxDepthM, QStringLiteral("18.0"));
    // Unlike a request read from JSON, a converted preview leaves missing ids empty.
    EXPECT_EQ(fromPreview.id, QString());
    EXPECT_EQ(fromPreview.buddyId, QString());
    EXPECT_EQ(fromPreview.status, QStringLiteral("requested"));
    EXPECT_EQ(fromPreview.agency, QStringLiteral("SSI"));
    // A depth sent as text is accepted if it is a number; other text throws instead of counting as
    // absent.
    EXPECT_EQ(ValidationPreview::fromJson(boost::json::parse(R"({"max_depth_m":"12.5"})").as_object()).maxDepthM, 12.5);
    EXPECT_THROW(
        ValidationPreview::fromJson(boost::json::parse(R"({"max_depth_m":"deep"})").as_object()), json::JsonTypeError);

    // Supplies an expiry along with the link, because a record without one is refused, as the last
    // check shows.
    const auto qr = [](const char *url) {
        boost::json::object o{{"url", url}, {"live_expires_at", "2024-05-01T08:00:00Z"}};
        return ValidationQr::fromJson(o).liveToken();
    };
    EXPECT_EQ(qr("https://app.example.test/v/AB12CD"), QStringLiteral("AB12CD"));
    // The last path segment is percent-decoded first and trimmed afterwards: it becomes " AB 12 "
    // and then "AB 12", with the inner space kept.
    EXPECT_EQ(qr("https://app.example.test/v/%20AB%2012%20"), QStringLiteral("AB 12"));
    EXPECT_EQ(qr(""), std::nullopt);
    EXPECT_EQ(qr("https://app.example.test/v/"), std::nullopt);
    EXPECT_THROW(ValidationQr::fromJson(boost::json::parse(R"({"url":"x"})").as_object()), json::JsonTypeError);
}

// Mend: the request sheet has always made or found an open request before the
// e-mail button is pressed, so a second request for the same person and role
// answered 409 and the button always failed. Mailing now joins that request.
TEST_F(SignoffCallsTest, MailingTheLinkOfAnOpenRequestJoinsIt)
{
    signInValidator();
    const QString buddy = QString::fromStdString(addBuddy("Sanne de Vries", "sanne@example.com", {}, "SSI", "77125"));
    // The party is the divemaster alone. The pieces join to
    // "buddy_ids":[],"divemaster_id":"buddy-1".
    const QString dive = addDive(R"("buddy_ids":[],"divemaster_id":")" + buddy.toStdString() + R"(")");
    const DiveValidation open = run(api->requestDiveValidation(
        token, dive, buddy, QStringLiteral("divemaster"), {QStringLiteral("qr")}, QDate(2024, 5, 1)));
    EXPECT_FALSE(open.emailExpiresAt);
    EXPECT_EQ(open.validatorUserId, std::nullopt);

    const DiveValidation mailed = run(api->requestDiveValidation(
        token, dive, buddy, QStringLiteral("divemaster"), {QStringLiteral("email")}, QDate(2024, 5, 1)));
    // The same id proves that the open request was reused, not replaced; the address shown with it
    // is masked.
    EXPECT_EQ(mailed.id, open.id);
    EXPECT_EQ(mailed.emailMasked, QStringLiteral("s***@example.com"));
    ASSERT_TRUE(mailed.emailExpiresAt);
    // A lower bound instead of an exact time, so the test does not depend on how long the calls
    // take.
    EXPECT_GT(*mailed.emailExpiresAt, QDateTime::currentDateTimeUtc().addDays(6));
    EXPECT_EQ(server->requests("POST", "/dives/" + dive.toStdString() + "/validations").back().body.find("@"),
        std::string::npos); // the sheet never sends an address
    EXPECT_EQ(run(api->listDiveValidations(token, dive)).size(), 1);
    // Still one open request: a live code of the same person is refused.
    EXPECT_EQ(failureText(api->requestDiveValidation(
                  token, dive, buddy, QStringLiteral("divemaster"), {QStringLiteral("qr")}, QDate(2024, 5, 1))),
        UiCopy::t("errValidationConflict"));

    // The mailed link signs off without a PIN; the preview carries the dive's facts.
    const std::optional<std::string> link = server->lastMailedToken("sanne@example.com", "validation");
    ASSERT_TRUE(link);
    server->clearLog();
    const ValidationPreview preview
        = run(validator->scanDiveValidation(validatorToken, {}, QString::fromStdString(*link)));
    // With an empty PIN the body has no pin member at all, and the token is masked in the log.
    EXPECT_EQ(server->requestLog().back().body, R"({"token":"***"})");
    EXPECT_EQ(preview.id, open.id);
    EXPECT_EQ(preview.siteName, QStringLiteral("Blue Hole"));
    EXPECT_EQ(preview.maxDepthM, 18.0);
    // The 2880 seconds stored by addDive, divided by 60.
    EXPECT_EQ(preview.durationMin, 48);
    EXPECT_EQ(preview.operatorName, QStringLiteral("Sinai Divers"));
    // Both prefills come from the address-book row written by addBuddy, not from the validator's
    // account.
    EXPECT_EQ(preview.agencyPrefill, QStringLiteral("SSI"));
    EXPECT_EQ(preview.memberIdPrefill, QStringLiteral("77125"));
    EXPECT_EQ(preview.toDiveValidation().maxDepthM, QStringLiteral("18.0"));

    // The hash must be the one from the preview, since a confirm against other facts is refused.
    run(validator->confirmDiveValidation(
        validatorToken, QStringLiteral("SSI"), preview.factsHash, QStringLiteral("77125"), {}, *preview.id));
    const DiveDetail detail = run(api->getDive(token, dive));
    // The single entry comes from divemaster_id; buddy_ids was empty.
    ASSERT_EQ(detail.party.size(), 1);
    EXPECT_EQ(detail.party[0].buddyId, buddy);
    EXPECT_EQ(detail.party[0].role, QStringLiteral("divemaster"));
    EXPECT_EQ(detail.party[0].name, QStringLiteral("Sanne de Vries"));
    EXPECT_EQ(detail.party[0].validationStatus, QStringLiteral("confirmed_guest"));
    EXPECT_EQ(detail.party[0].agency, QStringLiteral("SSI"));
    EXPECT_EQ(detail.party[0].memberId, QStringLiteral("77125"));
}

TEST_F(SignoffCallsTest, MailingNeedsAnAddressAndNoAccountBinding)
{
    signInValidator();
    const QString silent = QString::fromStdString(addBuddy("Jeroen", {}));
    const QString linked = QString::fromStdString(addBuddy("Val", "val@example.com", validatorId.toStdString()));
    // The order of the ids matters: the party entries at the end are read by position, first the
    // buddy without an address, then the linked one.
    const QString dive
        = addDive(R"("buddy_ids":[")" + silent.toStdString() + R"(",")" + linked.toStdString() + R"("])");
    // Any refusal will do here; the compared text is what failureText gives for a call that went
    // through.
    EXPECT_NE(failureText(api->requestDiveValidation(
                  token, dive, silent, QStringLiteral("buddy"), {QStringLiteral("email")}, QDate(2024, 5, 1))),
        QStringLiteral("(no failure)"));
    // A request to a linked person is bound to the account and goes to its inbox.
    const DiveValidation inApp = run(api->requestDiveValidation(
        token, dive, linked, QStringLiteral("buddy"), {QStringLiteral("in_app")}, QDate(2024, 5, 1)));
    EXPECT_EQ(inApp.validatorUserId, validatorId);
    EXPECT_EQ(run(validator->listMyValidations(validatorToken, QStringLiteral("pending"))).size(), 1);
    // The open request is bound to an account, so mailing does not join it as it does for a buddy
    // without one.
    EXPECT_EQ(failureText(api->requestDiveValidation(
                  token, dive, linked, QStringLiteral("buddy"), {QStringLiteral("email")}, QDate(2024, 5, 1))),
        UiCopy::t("errValidationConflict"));
    // Confirmed in the app, it reads "confirmed".
    run(validator->confirmDiveValidation(validatorToken, {}, inApp.factsHash, {}, {}, inApp.id));
    const DiveDetail detail = run(api->getDive(token, dive));
    ASSERT_EQ(detail.party.size(), 2);
    // The refused mailing left no request behind, so this buddy still has no status.
    EXPECT_EQ(detail.party[0].validationStatus, QStringLiteral("none"));
    EXPECT_EQ(detail.party[1].validationStatus, QStringLiteral("confirmed"));
    EXPECT_EQ(detail.party[1].linkedUserId, validatorId);
}

TEST_F(SignoffCallsTest, LiveCodesKeepTheirPinAndStayOutOfTheLog)
{
    signInValidator();
    const DiveValidation requested = run(api->requestDiveValidation(token, QStringLiteral("dive-live"),
        QStringLiteral("buddy-x"), QStringLiteral("buddy"), {QStringLiteral("qr")}, QDate(2024, 5, 1)));
    const ValidationQr qr = run(api->getDiveValidationQr(token, QStringLiteral("dive-live"), requested.id));
    server->clearLog();
    run(validator->scanDiveValidation(validatorToken, qr.pin, *qr.liveToken()));
    // Taken as a copy, so the call made further down cannot change what is checked here.
    const localapi::LoggedRequest scan = server->requestLog().back();
    // The member names stay visible while both values are masked, and the query must be empty too,
    // so neither value can show up there.
    EXPECT_EQ(scan.body, R"({"token":"***","pin":"***"})");
    EXPECT_EQ(scan.path, "/validations/scan");
    EXPECT_EQ(scan.query, "");
    // The owner cannot sign off their own dive with its code.
    EXPECT_EQ(failureOf(api->scanDiveValidation(token, qr.pin, *qr.liveToken())).status(), 404);
}

TEST_F(SignoffCallsTest, ProfessionalCredentialsInTheirOrder)
{
    const std::string user = server->userId(demoEmail);
    // c2 is inserted before c1 but has the later created_at, so getting c1 first shows that the
    // list does not simply follow insertion.
    server->exec("INSERT INTO professional_credentials(id, user_id, role, agency, member_id, created_at) VALUES "
                 "('c2', '"
        + user
        + "', 'instructor', 'SSI', '77125', 2), "
          "('c1', '"
        + user + "', 'divemaster', 'PADI', '4711', 1)");
    const QList<ProfessionalCredential> credentials = run(api->listProfessionalCredentials(token));
    ASSERT_EQ(credentials.size(), 2);
    EXPECT_EQ(credentials[0],
        (ProfessionalCredential{
            QStringLiteral("c1"), QStringLiteral("divemaster"), QStringLiteral("PADI"), QStringLiteral("4711")}));
    EXPECT_EQ(credentials[1].role, QStringLiteral("instructor"));

    server->script(
        {.method = "GET", .path = "/me/professional-credentials", .status = 200, .body = R"([7, {"id": 9}, "x"])"});
    const QList<ProfessionalCredential> odd = run(api->listProfessionalCredentials(token));
    ASSERT_EQ(odd.size(), 1);
    // Of the three elements one is an object; its numeric id becomes text, the missing role reads
    // as divemaster, and agency and member id stay empty.
    EXPECT_EQ(odd[0], (ProfessionalCredential{QStringLiteral("9"), QStringLiteral("divemaster"), {}, {}}));
    // A success that is no list counts as no credentials, whereas the 500 after it is reported as
    // a failure.
    server->script({.method = "GET", .path = "/me/professional-credentials", .status = 200, .body = "{}"});
    EXPECT_TRUE(run(api->listProfessionalCredentials(token)).isEmpty());
    server->script({.method = "GET", .path = "/me/professional-credentials", .status = 500, .body = "oops"});
    EXPECT_EQ(failureText(api->listProfessionalCredentials(token)), UiCopy::t("errProCredentials"));
}
