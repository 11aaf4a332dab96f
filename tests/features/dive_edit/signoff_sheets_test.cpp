// The sign-off sheets in the real window over the shell, against the local
// server: the owner's request sheet, the validator's paste and confirmation
// sheets, and the way in from the More sheet.

#include "features/dive_edit/confirm_validation_sheet.h"
#include "features/dive_edit/dive_edit_destinations.h"
#include "features/dive_edit/paste_validation_sheet.h"
#include "features/dive_edit/validate_dive_sheet.h"

#include "features/dive_edit/state/validation_copy.h"
#include "features/screen_waits.h"
#include "support/fake_clock.h"
#include "widgets/editor_window_test.h"
#include "widgets/floating_field.h"
#include "widgets/mfa_qr_image.h"
#include "widgets/suggest_field.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

// Drives the request, paste and confirmation sheets by object name and checks their texts, their
// answers and the requests the server logged. Tests seed rows straight into the server's database
// or ask through an API client, then open a sheet with one of the open helpers. Those helpers keep
// the running coroutine in a fixture member, so a test polls with waitUntil instead of awaiting
// the sheet. The window belongs to the demo account; addValidator() creates a second account and
// must run before validator or validatorToken is used. The request sheet takes its time from the
// fake clock, so expiry comes from advancing it, not from waiting.
class SignoffSheetsTest : public EditorWindowTest
{
protected:
    // The real destinations of the feature: the tests that start at the More sheet need them to
    // reach the real paste sheet.
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<DiveEditDestinations>(); }
    std::string user() const { return server->userId(demoEmail); }

    std::string addBuddy(const std::string &name, const std::string &email, const std::string &linkedUser = {})
    {
        // Buddies and dives share one counter, so a test that adds a buddy and then a dive gets
        // "buddy-1" and "dive-2". Tests should use the returned id and not build it themselves.
        const std::string id = "buddy-" + std::to_string(++m_rows);
        // An empty string becomes SQL NULL, so a buddy without an address or a linked account has
        // no value there at all, not an empty one.
        const auto text = [](const std::string &v) { return v.empty() ? std::string("NULL") : "'" + v + "'"; };
        server->exec("INSERT INTO buddies(id, owner_id, name, email, linked_user_id, created_at) VALUES ('" + id
            + "', '" + user() + "', '" + name + "', " + text(email) + ", " + text(linkedUser) + ", 0)");
        return id;
    }

    QString addDive(const std::string &buddyId)
    {
        const std::string id = "dive-" + std::to_string(++m_rows);
        // The start and the duration stand twice, in the JSON body and in columns, and have to
        // agree: 1714554000000 ms is 2024-05-01T09:00:00Z, and 2880 s is 48 minutes. The buddy is
        // named in the body alone, through buddy_ids.
        server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, has_profile, created_at) "
                     "VALUES ('"
            + id + "', '" + user()
            + "', '{\"started_at\":\"2024-05-01T09:00:00Z\",\"duration_s\":"
              "2880,\"max_depth_m\":18,\"buddy_ids\":[\""
            + buddyId + "\"]}', 1, 1714554000000, 2880, 0, 0)");
        return QString::fromStdString(id);
    }

    // Another account that signs dives off, with a client of its own.
    void addValidator()
    {
        server->createUser("val@example.test", "another good password");
        validatorOffline = std::make_unique<OfflineEngine>();
        // This client has an offline engine of its own but shares the fixture's media cache.
        validator = std::make_unique<TestApi>(*validatorOffline, mediaCache.get());
        // The server makes the sign-in answer directly and the client merely parses it, so no
        // password is sent. The leading star applies to accessToken, since member access binds
        // tighter than dereferencing.
        validatorToken
            = *validator->sessionFromBody(QByteArray::fromStdString(server->signInAnswer("val@example.test")))
                   .accessToken;
    }

    void openRequest(ValidateDiveRequest request)
    {
        // The coroutine starts running here and goes on after the helper returns. It gets a
        // pointer to the fixture's clock, which the other two sheets do not take.
        requestTask.emplace(showValidateDiveSheet(window.get(), *api, window->session(), std::move(request), &clock));
        // A failing ASSERT leaves this helper and not the test that called it, so the test goes on
        // and reports further failures after this one. The same holds for the other helpers with
        // an ASSERT.
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("validate-dive-sheet")); }));
    }

    void openConfirm(DiveValidation validation)
    {
        // collectInto stores the sheet's answer in confirmResult when the sheet ends. A test that
        // opens the sheet a second time has to deal with the old answer first, or a wait for
        // has_value() passes at once.
        confirmTask.emplace(collectInto(
            showConfirmValidationSheet(window.get(), *api, window->session(), std::move(validation)), &confirmResult));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("confirm-validation-sheet")); }));
    }

    void openPaste()
    {
        // This sheet gives no answer to collect; tests see its effect in the request log and in
        // the confirmation sheet that follows it.
        pasteTask.emplace(showPasteValidationSheet(window.get(), *api, window->session()));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("paste-validation-sheet")); }));
    }

    // Scrolls the sheet, and the keyboard sheet around it, so that the widget
    // is on screen once pending layouts have settled, then clicks it.
    void tap(QWidget *widget)
    {
        // Callers pass the result of shown() straight in, which is null for a widget that is not
        // on screen. The check turns a missing button into a test failure instead of a crash.
        ASSERT_TRUE(widget);
        ASSERT_TRUE(clickInView(window.get(), widget, 8, 24)) << widget->objectName().toStdString();
    }

    QString textOf(const QString &key) const
    {
        // Labels are tried before buttons, so one helper serves both kinds. A missing widget gives
        // a fixed text and not a null pointer, which lets waitUntil poll this safely; mind that a
        // comparison with != also holds for that text.
        if (QLabel *label = shown<QLabel>(key))
            return label->text();
        if (QAbstractButton *button = shown<QAbstractButton>(key))
            return button->text();
        return QStringLiteral("(not shown)");
    }

    void type(const QString &key, const QString &text)
    {
        QLineEdit *edit = shown<QLineEdit>(key);
        ASSERT_TRUE(edit);
        // The click gives the field the focus before the keys go in. Keys arrive one at a time, so
        // a validator or input limit judges each of them as it would for a user. Nothing is
        // cleared first: a test that needs an empty field calls clear() itself.
        tap(edit);
        QTest::keyClicks(edit, text);
    }

    std::vector<localapi::LoggedRequest> posts(const QString &dive) const
    {
        // Matches the path that creates a request. A renewal goes to a longer path ending in
        // /refresh and is not counted here, which the first test relies on when it expects a
        // single POST after renewing and mailing.
        return server->requests("POST", "/dives/" + dive.toStdString() + "/validations");
    }

    bool toastShows(const QString &text) const
    {
        // Toasts are found by their complete text among the visible labels of the window, so a
        // changed word or full stop in the message makes the wait time out.
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    }

    FakeClock clock;
    int m_rows = 0;
    // Declared before the client that is built on it: members are destroyed in reverse order, so
    // validator goes first and never outlives its engine.
    std::unique_ptr<OfflineEngine> validatorOffline;
    std::unique_ptr<TestApi> validator;
    QString validatorToken;
    std::optional<QCoro::Task<void>> requestTask;
    std::optional<QCoro::Task<void>> confirmTask;
    // Three states: empty while the sheet is open, false after it was dismissed, true after the
    // request was confirmed or declined.
    std::optional<bool> confirmResult;
    std::optional<QCoro::Task<void>> pasteTask;
};

TEST_P(SignoffSheetsTest, RequestSheetReusesTheOpenRequestCountsDownRenewsCopiesAndMails)
{
    const std::string buddy = addBuddy("Jan Smit", {});
    const QString dive = addDive(buddy);
    // The request exists before the sheet opens and has the same buddy and role as the sheet will
    // ask for; that match is what makes the sheet reuse it.
    const DiveValidation open = run(api->requestDiveValidation(token, dive, QString::fromStdString(buddy),
        QStringLiteral("buddy"), {QStringLiteral("qr")}, QDate(2024, 5, 1)));
    // Drops the POST that created the request just now, so that an empty posts() below proves the
    // sheet sent none of its own.
    server->clearLog();

    // The address has blanks around it and is not in the buddy's row. The button text further
    // down, "j***@x.nl", shows that the sheet trims and masks it.
    openRequest({.diveId = dive,
        .buddyId = QString::fromStdString(buddy),
        .role = QStringLiteral("buddy"),
        .startDate = QDate(2024, 5, 1),
        .email = QStringLiteral(" jan@x.nl ")});
    // openRequest waits for the sheet alone; the code comes with a later answer, so the QR image
    // needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("validation-qr")); }));
    EXPECT_TRUE(posts(dive).empty()); // the open request was reused
    EXPECT_EQ(textOf(QStringLiteral("validate-dive-title")), QStringLiteral("Validate Demo’s dive"));
    EXPECT_EQ(textOf(QStringLiteral("validate-dive-hint")),
        QStringLiteral("Have your buddy scan this QR to confirm the dive."));
    EXPECT_EQ(shown<MfaQrImage>(QStringLiteral("validation-qr"))->shows(), MfaQrImage::Shows::DrawnCode);
    EXPECT_FALSE(shown(QStringLiteral("validate-dive-error")));
    saveShot(QStringLiteral("signoff-request"));

    // The countdown moves every second, then the code has expired.
    const QString first = textOf(QStringLiteral("validation-live-countdown"));
    // A ten-minute code reads "10m 0s" if no full second has gone since the server made it, and
    // "9m" with some seconds otherwise. Both are right, depending on how fast the test got here.
    EXPECT_TRUE(first.startsWith(QStringLiteral("Live code valid for 9m"))
        || first == QStringLiteral("Live code valid for 10m 0s"))
        << first.toStdString();
    // No wait follows: the label must have changed by the time advance() returns.
    clock.advance(std::chrono::seconds(1));
    const QString second = textOf(QStringLiteral("validation-live-countdown"));
    EXPECT_NE(second, first);
    clock.advance(std::chrono::seconds(1));
    EXPECT_NE(textOf(QStringLiteral("validation-live-countdown")), second);
    // Together with the two single seconds this makes 662 s, past the 600 s the code lasts.
    clock.advance(std::chrono::minutes(11));
    EXPECT_EQ(textOf(QStringLiteral("validation-live-countdown")), QStringLiteral("Live code expired"));
    // The open request was made for the "qr" channel alone, so there is no mailed link to count
    // down yet.
    EXPECT_FALSE(shown(QStringLiteral("validation-email-countdown")));

    // The PIN shows on demand; renewing replaces the code and hides it again.
    EXPECT_FALSE(shown(QStringLiteral("validation-pin")));
    tap(shown(QStringLiteral("validation-show-pin")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("validation-pin")); }));
    const QString pin = textOf(QStringLiteral("validation-pin"));
    EXPECT_EQ(pin.size(), 6);
    EXPECT_EQ(textOf(QStringLiteral("validation-show-pin")), QStringLiteral("Hide PIN"));
    const QString oldToken = textOf(QStringLiteral("validation-live-token"));
    tap(shown(QStringLiteral("validation-refresh")));
    // The new token marks the answer to the renewal. Checking the PIN before that could still meet
    // the old state.
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("validation-live-token")) != oldToken; }));
    // The renewal goes to the id of the existing request, once. It replaces the code and leaves
    // the request itself in place.
    EXPECT_EQ(
        server->requests("POST", "/dives/" + dive.toStdString() + "/validations/" + open.id.toStdString() + "/refresh")
            .size(),
        1u);
    EXPECT_FALSE(shown(QStringLiteral("validation-pin")));
    EXPECT_EQ(textOf(QStringLiteral("validation-show-pin")), QStringLiteral("Show PIN"));

    // Copy puts the token on the clipboard.
    tap(shown(QStringLiteral("validation-copy-token")));
    ASSERT_TRUE(waitUntil([&] { return toastShows(QStringLiteral("Live code copied.")); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), textOf(QStringLiteral("validation-live-token")));

    // The e-mail button names the masked address and mails the open request.
    EXPECT_EQ(textOf(QStringLiteral("validation-send-email")), QStringLiteral("Send email (j***@x.nl)"));
    // The POST that asks for the mail carries no address, as its body below shows, so the buddy's
    // row must hold one before the button is tapped.
    server->exec("UPDATE buddies SET email = 'jan@x.nl' WHERE id = '" + buddy + "'");
    tap(shown(QStringLiteral("validation-send-email")));
    ASSERT_TRUE(waitUntil([&] { return toastShows(QStringLiteral("Email sent to j***@x.nl.")); }));
    EXPECT_FALSE(shown(QStringLiteral("validate-dive-error")));
    // One creating POST in the whole test: reusing sent none and renewing used another path, so
    // this one is the mail.
    ASSERT_EQ(posts(dive).size(), 1u);
    // The text is compared as a whole, so a further field or another order of fields fails too.
    // The channel is "email" alone, and the date goes without a time.
    EXPECT_EQ(boost::json::serialize(jsonBodyOf(posts(dive).back())),
        R"({"buddy_id":")" + buddy + R"(","role":"buddy","channels":["email"],"started_on":"2024-05-01"})");
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("validation-email-countdown")); }));
    EXPECT_TRUE(
        textOf(QStringLiteral("validation-email-countdown")).startsWith(QStringLiteral("Email link valid for")));
}

TEST_P(SignoffSheetsTest, RequestSheetAsksAnotherRoleAndShowsNoCodeWhenItsFetchFails)
{
    const std::string buddy = addBuddy("Jan Smit", {});
    const QString dive = addDive(buddy);
    // An open request for the same buddy and dive, but as "buddy". The sheet asks for "instructor"
    // and must not take this one, so exactly one POST is expected below.
    run(api->requestDiveValidation(token, dive, QString::fromStdString(buddy), QStringLiteral("buddy"),
        {QStringLiteral("qr")}, QDate(2024, 5, 1)));
    server->clearLog();
    // Scripted for GET below the dive's validations: reading a single request fails, while the
    // POST that creates one is still answered by the server.
    server->script({.method = "GET", .path = "/dives/" + dive.toStdString() + "/validations/*", .status = 500});

    openRequest({.diveId = dive,
        .buddyId = QString::fromStdString(buddy),
        .role = QStringLiteral("instructor"),
        .startDate = QDate(2024, 5, 1)});
    // With the fetch failing no code will appear to wait for, so the end of the busy display marks
    // the moment when the checks for absent widgets mean something.
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("validate-dive-busy")); }));
    ASSERT_EQ(posts(dive).size(), 1u);
    EXPECT_EQ(boost::json::serialize(jsonBodyOf(posts(dive).back())),
        R"({"buddy_id":")" + buddy + R"(","role":"instructor","channels":["qr"],"started_on":"2024-05-01"})");
    EXPECT_EQ(textOf(QStringLiteral("validate-dive-hint")),
        QStringLiteral("Have your instructor scan this QR to confirm the dive."));
    // No code, no message, no renew; no address known, so no e-mail either.
    EXPECT_FALSE(shown(QStringLiteral("validation-qr")));
    EXPECT_FALSE(shown(QStringLiteral("validation-refresh")));
    EXPECT_FALSE(shown(QStringLiteral("validate-dive-error")));
    EXPECT_FALSE(shown(QStringLiteral("validation-send-email")));
    // The way to let the buddy join does not depend on a code and stays on offer.
    EXPECT_TRUE(shown(QStringLiteral("validate-join-qr")));
}

TEST_P(SignoffSheetsTest, RequestSheetHidesMailForAnAccountBoundRequest)
{
    addValidator();
    // The last argument ties the entry to an account. The sheet is also given an address, so the
    // missing e-mail button below comes from that link and not from an unknown address.
    const std::string buddy = addBuddy("Val", "val@example.test", server->userId("val@example.test"));
    const QString dive = addDive(buddy);
    openRequest({.diveId = dive,
        .buddyId = QString::fromStdString(buddy),
        .role = QStringLiteral("buddy"),
        .startDate = QDate(2024, 5, 1),
        .email = QStringLiteral("val@example.test")});
    // The QR shows that the request has loaded; before that the e-mail button could be absent
    // merely because the sheet is still busy.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("validation-qr")); }));
    EXPECT_FALSE(shown(QStringLiteral("validation-send-email")));

    // "Have them scan" opens the join QR sheet of the shell.
    tap(shown(QStringLiteral("validate-join-qr")));
    EXPECT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-join-qr")); }));
}

TEST_P(SignoffSheetsTest, ConfirmSheetForABuddyNeedsNoCredentialsAndDismissingAnswersFalse)
{
    addValidator();
    // Here the second account is the owner and the demo user, named by account id, is the one
    // asked. No dives row is added for "dive-b"; the request is made without one.
    const DiveValidation request = run(validator->requestDiveValidation(validatorToken, QStringLiteral("dive-b"),
        QString::fromStdString(user()), QStringLiteral("buddy"), {QStringLiteral("in_app")}, QDate(2024, 5, 1)));
    DiveValidation shownRequest = request;
    // Only the local copy loses the name, to bring up the wording "this diver’s" in the title. The
    // unchanged request is used for the second round.
    shownRequest.ownerDisplayName = std::nullopt;
    openConfirm(shownRequest);
    EXPECT_EQ(textOf(QStringLiteral("confirm-validation-title")), QStringLiteral("Confirm this diver’s dive"));
    EXPECT_FALSE(shown(QStringLiteral("validation-credentials")));
    EXPECT_FALSE(shown(QStringLiteral("validation-fact-operator")));
    // Dismissing comes before confirming because it leaves the request open on the server, so the
    // same request can be confirmed afterwards.
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return confirmResult.has_value(); }));
    EXPECT_FALSE(*confirmResult);
    EXPECT_TRUE(server->requests("POST", "/validations/" + request.id.toStdString() + "/confirm").empty());

    // Without the reset the wait after the confirm tap would end at once with the false of the
    // dismissal.
    confirmResult.reset();
    openConfirm(request);
    // Cleared after the sheet has opened, so that the last log entry is the confirmation.
    server->clearLog();
    tap(shown(QStringLiteral("validation-confirm")));
    ASSERT_TRUE(waitUntil([&] { return confirmResult.has_value(); }));
    EXPECT_TRUE(*confirmResult);
    // The log shows the hash as "***", so this checks which fields were sent, not the hash's
    // value. A buddy's confirmation has neither agency nor member_id.
    EXPECT_EQ(server->requestLog().back().body, R"({"facts_hash":"***"})");
}

TEST_P(SignoffSheetsTest, ConfirmSheetFillsCredentialsOfTheRoleAndRequiresThem)
{
    addValidator();
    // One credential for each of two roles. The request is for a divemaster, so PADI 4711 fits and
    // SSI 9999 has to be left out; with one left there is nothing to pick from.
    server->exec("INSERT INTO professional_credentials(id, user_id, role, agency, member_id, created_at) VALUES "
                 "('dm1', '"
        + user()
        + "', 'divemaster', 'PADI', '4711', 1), "
          "('in1', '"
        + user() + "', 'instructor', 'SSI', '9999', 2)");
    DiveValidation request = run(validator->requestDiveValidation(validatorToken, QStringLiteral("dive-c"),
        QString::fromStdString(user()), QStringLiteral("divemaster"), {QStringLiteral("in_app")}, QDate(2024, 5, 1)));
    // Prefilled values that differ from the credential in both fields. If the sheet kept them, the
    // agency would read NAUI and the number 123 instead of PADI and 4711.
    request.agency = QStringLiteral(" NAUI ");
    request.memberId = QStringLiteral("123");
    request.operatorName = QStringLiteral("Sinai Divers");
    request.maxDepthM = QStringLiteral("18.0");
    openConfirm(request);
    // One divemaster credential replaces the prefill; no pick list for one.
    auto *agency = shown<QLineEdit>(QStringLiteral("validation-agency"));
    ASSERT_TRUE(agency);
    // The credentials can arrive after the sheet has opened, so the agency field may show the
    // prefill for a moment.
    ASSERT_TRUE(waitUntil([&] { return agency->text() == QStringLiteral("PADI"); }));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("validation-member-id"))->text(), QStringLiteral("4711"));
    EXPECT_FALSE(shown(QStringLiteral("validation-credential-pick")));
    EXPECT_TRUE(shown(QStringLiteral("validation-fact-operator")));
    saveShot(QStringLiteral("signoff-confirm"));

    // A cleared member number is refused before anything is sent.
    shown<QLineEdit>(QStringLiteral("validation-member-id"))->clear();
    // From here on an empty log proves that the refusal came from the sheet itself, without a
    // request.
    server->clearLog();
    tap(shown(QStringLiteral("validation-confirm")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("confirm-validation-error")); }));
    EXPECT_EQ(textOf(QStringLiteral("confirm-validation-error")),
        QStringLiteral("Organisation and member number are required."));
    EXPECT_TRUE(server->requestLog().empty());

    // The dive changed meanwhile: its text, and the sheet stays.
    type(QStringLiteral("validation-member-id"), QStringLiteral("4711"));
    // Set up before the tap so that this answer, and not the server's own, meets the confirmation.
    server->script({.method = "POST",
        .path = "/validations/" + request.id.toStdString() + "/confirm",
        .status = 409,
        .body = R"({"detail":"facts_changed"})"});
    tap(shown(QStringLiteral("validation-confirm")));
    // Waits for the text and not for the label, because the refusal before used the same label.
    ASSERT_TRUE(waitUntil([&] {
        return textOf(QStringLiteral("confirm-validation-error"))
            == QStringLiteral("The dive details changed. Refresh and try again.");
    }));
    // Still empty, which means the sheet has not ended: a changed dive leaves the user where they
    // can try again.
    EXPECT_FALSE(confirmResult);
    // The agency was not typed in this test; it comes from the credential, while the member number
    // was entered again by hand.
    EXPECT_EQ(boost::json::serialize(jsonBodyOf(server->requestLog().back())),
        R"({"facts_hash":"***","agency":"PADI","member_id":"4711"})");
}

TEST_P(SignoffSheetsTest, ConfirmSheetPreselectsTheRequestsMemberIdAmongSeveral)
{
    // Two instructor credentials and a divemaster one that shares number 2222 with the second.
    // Matching by number alone would give two hits; the role first leaves PADI 1111 and SSI 2222,
    // and the number then picks SSI.
    server->exec("INSERT INTO professional_credentials(id, user_id, role, agency, member_id, created_at) VALUES "
                 "('a', '"
        + user()
        + "', 'instructor', 'PADI', '1111', 1), "
          "('b', '"
        + user()
        + "', 'instructor', 'SSI', '2222', 2), "
          "('c', '"
        + user() + "', 'divemaster', 'NAUI', '2222', 3)");
    // Built by hand and unknown to the server, so the decline further down needs a scripted
    // answer.
    DiveValidation request;
    request.id = QStringLiteral("v-1");
    request.role = QStringLiteral("instructor");
    request.memberId = QStringLiteral("2222");
    // None of the credentials is from this agency, so the preselection can rest on the member
    // number alone.
    request.agency = QStringLiteral("CMAS");
    openConfirm(request);
    auto *pick = shown<QComboBox>(QStringLiteral("validation-credential-pick"));
    ASSERT_TRUE(waitUntil([&] { return shown<QComboBox>(QStringLiteral("validation-credential-pick")); }));
    // Looked up again because the pick list may not have existed at the first look, which would
    // have left a null pointer.
    pick = shown<QComboBox>(QStringLiteral("validation-credential-pick"));
    ASSERT_EQ(pick->count(), 2); // no divemaster credential for an instructor request
    EXPECT_EQ(pick->currentText(), QStringLiteral("SSI · 2222"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("validation-agency"))->text(), QStringLiteral("SSI"));
    // No fact: dashes, no operator row.
    EXPECT_FALSE(shown(QStringLiteral("validation-fact-operator")));

    // Declining with a blank comment sends only the facts hash (none here: an empty body).
    request.factsHash = QStringLiteral("f");
    // The open sheet received the request by value, so the new hash reaches it only by closing
    // this sheet and opening another.
    confirmResult.reset();
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return confirmResult.has_value(); }));
    openConfirm(request);
    server->script({.method = "POST", .path = "/validations/v-1/decline", .status = 200, .body = R"({"id":"v-1"})"});
    // Three blanks count as no comment: the body checked at the end has no field for it.
    type(QStringLiteral("validation-remark"), QStringLiteral("   "));
    server->clearLog();
    tap(shown(QStringLiteral("validation-decline")));
    // The Escape left false in confirmResult and this test does not reset it again, so the wait
    // asks for true and not just for a value.
    ASSERT_TRUE(waitUntil([&] { return confirmResult.has_value() && *confirmResult; }));
    EXPECT_EQ(server->requestLog().back().body, R"({"facts_hash":"***"})");
}

TEST_P(SignoffSheetsTest, PasteSheetSendsOnlyTheTokenAndExplainsRefusals)
{
    addValidator();
    const std::string validatorUser = server->userId("val@example.test");
    // A live code in the second account's name, with token ABC123 and PIN 123456. The sheet is
    // used by the demo account, which has to enter both.
    server->exec("INSERT INTO dive_validations(id, owner_id, dive_id, buddy_id, role, status, facts_hash, channels, "
                 "started_on, live_token, pin, live_expires_at, requested_at) VALUES ('v-live', '"
        + validatorUser
        + "', 'd', 'b', 'buddy', 'requested', 'h', '[\"qr\"]', '2024-05-01', 'ABC123', '123456', 99999999999, 0)");
    openPaste();
    saveShot(QStringLiteral("signoff-paste"));

    // Letters and a seventh digit do not go into the PIN.
    type(QStringLiteral("paste-validation-pin"), QStringLiteral("12a34567"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("paste-validation-pin"))->text(), QStringLiteral("123456"));
    // Emptied so that the following submissions go out without a PIN.
    shown<QLineEdit>(QStringLiteral("paste-validation-pin"))->clear();

    // Nothing to send.
    tap(shown(QStringLiteral("paste-validation-submit")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("paste-validation-error")); }));
    EXPECT_EQ(
        textOf(QStringLiteral("paste-validation-error")), QStringLiteral("Paste the code or the link under the QR."));
    // Typing removes the message at once.
    type(QStringLiteral("paste-validation-token"), QStringLiteral("https://kestrovane.app/v/ABC123?x=1#y"));
    EXPECT_FALSE(shown(QStringLiteral("paste-validation-error")));

    server->clearLog();
    tap(shown(QStringLiteral("paste-validation-submit")));
    // The message about the empty field was seen to disappear, so a visible label here belongs to
    // the new answer.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("paste-validation-error")); }));
    EXPECT_EQ(textOf(QStringLiteral("paste-validation-error")), QStringLiteral("A PIN is required for a live code."));
    // One request to a fixed path with no query: the pasted link is not opened but taken apart.
    // From "/v/ABC123?x=1#y" the sheet keeps ABC123. The log masks the token, but the server's
    // question for a PIN shows that it recognised it.
    ASSERT_EQ(server->requestLog().size(), 1u);
    EXPECT_EQ(server->requestLog().back().path, "/validations/scan");
    EXPECT_EQ(server->requestLog().back().query, "");
    EXPECT_EQ(server->requestLog().back().body, R"({"token":"***"})"); // a token, and no "pin"

    // An unknown code, and a success whose body has a role but no id. Both end in the same
    // message, so an incomplete answer does not open a confirmation sheet.
    for (const auto &[status, body] : {std::pair<int, std::string>{404, R"({"detail":"Unknown code"})"},
             std::pair<int, std::string>{200, R"({"role":"buddy"})"}}) {
        // A scripted answer is used up by one request; after the loop the server answers the
        // correct PIN by itself.
        server->script({.method = "POST", .path = "/validations/scan", .status = status, .body = body});
        tap(shown(QStringLiteral("paste-validation-submit")));
        ASSERT_TRUE(waitUntil([&] {
            return textOf(QStringLiteral("paste-validation-error"))
                == QStringLiteral("This code is unknown or does not belong to your account.");
        }));
        // Empties the label so that the next round cannot pass on the message left by this one.
        shown<QLabel>(QStringLiteral("paste-validation-error"))->clear();
    }

    // With its PIN the code opens the confirmation sheet.
    type(QStringLiteral("paste-validation-pin"), QStringLiteral("123456"));
    tap(shown(QStringLiteral("paste-validation-submit")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("confirm-validation-sheet")); }));
    // The confirmation takes the place of the paste sheet and does not lie on top of it.
    EXPECT_FALSE(shown(QStringLiteral("paste-validation-sheet")));
}

TEST_P(SignoffSheetsTest, MoreSheetOpensThePasteSheet)
{
    window->findChild<AppShell *>()->runAction(ShellAction::More);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("more-enter-code")); }));
    EXPECT_EQ(textOf(QStringLiteral("more-enter-code")), QStringLiteral("Enter confirmation code"));
    tap(shown(QStringLiteral("more-enter-code")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("paste-validation-sheet")); }));
    EXPECT_FALSE(shown(QStringLiteral("placeholder-more")));
    EXPECT_EQ(textOf(QStringLiteral("paste-validation-title")), QStringLiteral("Enter confirmation code"));
}

// The owner (another account) asks an unlinked divemaster by e-mail; the
// divemaster, signed in here, pastes the mailed link, confirms with their
// credential, and the owner's party row reads it.
TEST_P(SignoffSheetsTest, MailedRequestPastedConfirmedAndReadByTheOwner)
{
    addValidator();
    const std::string owner = server->userId("val@example.test");
    // The entry has the demo user's address but no linked account, so the request can reach them
    // through the mail and not through an account link.
    server->exec("INSERT INTO buddies(id, owner_id, name, email, created_at) VALUES ('dm-entry', '" + owner
        + "', 'Demo Diver', '" + std::string(demoEmail) + "', 0)");
    // The body names the buddy entry as divemaster_id and lists no buddies, which is why the party
    // read at the end has exactly one member.
    server->exec("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, has_profile, created_at) "
                 "VALUES ('owner-dive', '"
        + owner
        + "', '{\"started_at\":\"2024-05-01T09:00:00Z\",\"duration_s\":2880,\"divemaster_id\":\"dm-entry\"}', 1, "
          "1714554000000, 2880, 0, 0)");
    server->exec("INSERT INTO professional_credentials(id, user_id, role, agency, member_id, created_at) VALUES "
                 "('dm1', '"
        + user() + "', 'divemaster', 'PADI', '4711', 1)");
    const QString ownerToken = validatorToken;
    run(validator->requestDiveValidation(ownerToken, QStringLiteral("owner-dive"), QStringLiteral("dm-entry"),
        QStringLiteral("divemaster"), {QStringLiteral("email")}, QDate(2024, 5, 1)));
    // Takes the token from the mail the server recorded, as the recipient would from the link.
    const std::optional<std::string> link = server->lastMailedToken(demoEmail, "validation");
    ASSERT_TRUE(link);

    window->findChild<AppShell *>()->runAction(ShellAction::More);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("more-enter-code")); }));
    tap(shown(QStringLiteral("more-enter-code")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("paste-validation-sheet")); }));
    // Another host than in the paste test, with the token again behind "/v/". No PIN is entered:
    // unlike a live code, a mailed token is enough.
    type(QStringLiteral("paste-validation-token"),
        QStringLiteral("http://127.0.0.1/v/") + QString::fromStdString(*link));
    tap(shown(QStringLiteral("paste-validation-submit")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("confirm-validation-sheet")); }));
    auto *agency = shown<QLineEdit>(QStringLiteral("validation-agency"));
    ASSERT_TRUE(agency);
    // A divemaster must give an agency and a member number, so confirming before the credential
    // has filled the fields would be refused.
    ASSERT_TRUE(waitUntil([&] { return agency->text() == QStringLiteral("PADI"); }));
    tap(shown(QStringLiteral("validation-confirm")));
    // The paste sheet opened this sheet, not openConfirm, so confirmResult stays empty and the
    // closing of the sheet is the sign of success.
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("confirm-validation-sheet")); }));

    // Read with the owner's client and token, so the result has passed through the server and is
    // not the window's own state.
    const DiveDetail dive = run(validator->getDive(ownerToken, QStringLiteral("owner-dive")));
    ASSERT_EQ(dive.party.size(), 1);
    const PartyMember &member = dive.party.first();
    EXPECT_EQ(validationStatusLabel(member.agency, member.memberId, member.name, member.role, member.validationStatus),
        QStringLiteral("Confirmed via email/QR · divemaster Demo Diver · PADI 4711"));
}

// Runs each test of the fixture once in the light and once in the dark theme, with themeName
// supplying the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Themes, SignoffSheetsTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);
