// The join QR sheet in the real window over the shell, against the local
// server: minting, the countdown on a clock the test moves, renewing,
// copying, and what it shows signed out or after a refusal.

#include "features/buddies/join_qr_sheet.h"

#include "support/fake_clock.h"
#include "widgets/editor_window_test.h"
#include "widgets/mfa_qr_image.h"
#include "widgets/satellite_chip.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

#include <string>

// Opens the sheet over a real editor window and drives it with clicks, scripted server answers and
// a clock that moves only when a test advances it. A test scripts its answer first, because
// opening with a signed-in session sends the mint request at once, then waits for the widget or
// request it needs before checking texts. Widgets are found by key, so the checks cover what is
// shown rather than the sheet's internals. The server's request log proves how many codes were
// asked for.
class JoinQrSheetTest : public EditorWindowTest
{
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // Requests the window sends while starting must finish first; otherwise one could land in
        // the log after it is cleared.
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        server->clearLog();
    }

    void open(JoinQrRequest request = {}, std::optional<Session> session = std::nullopt)
    {
        // Without a session argument the window's own is used. The task is kept in the fixture so
        // it lives on after this helper returns, and realStart is read here, so a test must set it
        // before calling.
        sheetOpen.emplace(showJoinQrSheet(window.get(), *api, session.value_or(window->session()), std::move(request),
            &clock, realStart ? std::nullopt : std::optional<QDateTime>(start)));
        ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    }

    JoinQrSheet *sheet() const { return shown<JoinQrSheet>(QStringLiteral("join-qr-sheet")); }

    QString textOf(const QString &key) const
    {
        // A missing label yields a marker text, so a comparison fails with a readable message
        // instead of dereferencing null.
        QLabel *label = shown<QLabel>(key);
        return label ? label->text() : QStringLiteral("(not shown)");
    }

    std::string mintAnswer(const std::string &url, std::optional<qint64> expiresIn) const
    {
        // The url is spliced in without JSON escaping, so it must hold no quotes or backslashes.
        std::string body = R"({"id":"c1","token":"t","intent":"buddy","url":")" + url + "\"";
        // The expiry counts from the fixed start: 3725 gives 2026-03-14T10:32:05.000Z. With no
        // value the field is left out altogether, which differs from sending null.
        if (expiresIn)
            body += R"(,"expires_at":")" + start.addSecs(*expiresIn).toString(Qt::ISODateWithMs).toStdString() + "\"";
        return body + "}";
    }

    // Call this before the action that sends the request. With hang set, the answer is held until
    // releaseHeld(), which lets a test look at the sheet while it is busy.
    void scriptMint(const std::string &url, std::optional<qint64> expiresIn, bool hang = false)
    {
        server->script({.method = "POST",
            .path = "/me/join-codes",
            .status = 201,
            .body = mintAnswer(url, expiresIn),
            .hang = hang});
    }

    std::size_t mints() const { return server->requests("POST", "/me/join-codes").size(); }

    void tapChip(const char *key)
    {
        auto *chip = shown<SatelliteChip>(QString::fromLatin1(key));
        ASSERT_TRUE(chip) << key;
        // The click goes through the window at the chip's centre, as a user's would, rather than
        // calling the chip's action directly.
        clickOn(window.get(), centreOf(window.get(), chip));
    }

    bool toastShows(const QString &text) const
    {
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    }

    FakeClock clock;
    bool realStart = false;
    const QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
    // Declared after clock, so it is destroyed first, while the clock whose address the sheet was
    // given still exists.
    std::optional<QCoro::Task<void>> sheetOpen;
};

TEST_P(JoinQrSheetTest, TheCountdownFollowsTheClockToTheExpiry)
{
    scriptMint("https://kestrovane.test/j/tok-1", 3725);
    open();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("join-qr-countdown")) != nullptr; }));
    EXPECT_EQ(shown<MfaQrImage>(QStringLiteral("join-qr-image"))->shows(), MfaQrImage::Shows::DrawnCode);
    EXPECT_EQ(textOf(QStringLiteral("join-qr-url")), QStringLiteral("https://kestrovane.test/j/tok-1"));
    // Advances add up. From 3725 s left, the first row drops the seconds (1h 2m 5s reads "1h 2m");
    // then 125 s, 59 s and 0 s remain. Zero still counts as valid, and the text changes only one
    // second past the expiry.
    const struct
    {
        int advance;
        const char *text;
    } steps[] = {
        {0, "Valid 1h 2m more"},
        {3600, "Valid 2m 5s more"},
        {66, "Valid 59s more"},
        {59, "Valid 0s more"},
        {1, "This QR expired. Renew to make a new one."},
    };
    for (const auto &step : steps) {
        clock.advance(std::chrono::seconds(step.advance));
        EXPECT_EQ(textOf(QStringLiteral("join-qr-countdown")), QString::fromUtf8(step.text)) << step.advance;
    }
    // Nothing renews by itself; the code and its chips stay.
    EXPECT_EQ(mints(), 1u);
    EXPECT_TRUE(shown(QStringLiteral("join-qr-refresh")));
}

TEST_P(JoinQrSheetTest, ACodeWithoutAnExpiryShowsTheExpiryFromTheFirstTick)
{
    scriptMint("https://kestrovane.test/j/tok-2", std::nullopt);
    // The expiry is the moment the answer is read: the countdown starts now.
    realStart = true;
    open();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("join-qr-countdown")) != nullptr; }));
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(textOf(QStringLiteral("join-qr-countdown")), QStringLiteral("This QR expired. Renew to make a new one."));
}

TEST_P(JoinQrSheetTest, SignedOutItShowsTheTitleAndTheIntentOnly)
{
    open({}, Session::signedOut());
    QCoreApplication::processEvents();
    EXPECT_EQ(textOf(QStringLiteral("join-qr-title")), QStringLiteral("Have them scan"));
    EXPECT_EQ(textOf(QStringLiteral("join-qr-intent")),
        QStringLiteral("Have someone next to you scan this QR. After they register (or sign in) you link as buddies."));
    EXPECT_EQ(shown(QStringLiteral("join-qr-busy")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("join-qr-error")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("join-qr-image")), nullptr);
    // The count of zero means something only once any request the sheet might have sent has had
    // time to reach the server.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(mints(), 0u);
}

TEST_P(JoinQrSheetTest, ARefusedFirstMintShowsItsTextAndNoCode)
{
    server->script({.method = "POST", .path = "/me/join-codes", .status = 429, .body = R"({"detail":"slow"})"});
    open();
    // Waiting for busy to end as well makes sure the absent image and renew chip below are the
    // final state, not one passed through on the way.
    ASSERT_TRUE(waitUntil([&] { return !sheet()->busy() && shown(QStringLiteral("join-qr-error")) != nullptr; }));
    EXPECT_EQ(
        textOf(QStringLiteral("join-qr-error")), QStringLiteral("You created too many QR codes. Try again later."));
    EXPECT_EQ(shown(QStringLiteral("join-qr-image")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("join-qr-refresh")), nullptr);
}

TEST_P(JoinQrSheetTest, RenewingSendsOnceAndAFailureKeepsTheOldCode)
{
    scriptMint("https://kestrovane.test/j/tok-1", 600);
    open();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("join-qr-url")) != nullptr; }));
    // Held back, so the sheet stays in the middle of renewing while the second tap is tried.
    scriptMint("https://kestrovane.test/j/tok-2", 900, true);
    tapChip("join-qr-refresh");
    ASSERT_TRUE(waitUntil([&] { return mints() == 2; }));
    EXPECT_TRUE(sheet()->busy());
    EXPECT_FALSE(shown<SatelliteChip>(QStringLiteral("join-qr-refresh"))->hasAction());
    tapChip("join-qr-refresh");
    QCoreApplication::processEvents();
    EXPECT_EQ(textOf(QStringLiteral("join-qr-url")), QStringLiteral("https://kestrovane.test/j/tok-1"))
        << "the old code stays while the new one comes";
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !sheet()->busy(); }));
    // Counted after the held answer has been handled: one request from opening and one from the
    // first tap.
    EXPECT_EQ(mints(), 2u) << "a second tap while renewing sends nothing";
    EXPECT_EQ(textOf(QStringLiteral("join-qr-url")), QStringLiteral("https://kestrovane.test/j/tok-2"));
    // The clock has not moved, so the full 900 s of the new code remain, shown as 15m 0s.
    EXPECT_EQ(textOf(QStringLiteral("join-qr-countdown")), QStringLiteral("Valid 15m 0s more"));

    server->script(
        {.method = "POST", .path = "/me/join-codes", .status = 500, .body = R"({"detail":"Internal Server Error"})"});
    tapChip("join-qr-refresh");
    // The count is checked along with busy, since busy alone is also false before the tap has
    // taken effect.
    ASSERT_TRUE(waitUntil([&] { return mints() == 3 && !sheet()->busy(); }));
    EXPECT_EQ(textOf(QStringLiteral("join-qr-error")), QStringLiteral("QR code could not be created."));
    EXPECT_EQ(textOf(QStringLiteral("join-qr-url")), QStringLiteral("https://kestrovane.test/j/tok-2"));
    EXPECT_EQ(textOf(QStringLiteral("join-qr-countdown")), QStringLiteral("Valid 15m 0s more"));
    EXPECT_TRUE(shown(QStringLiteral("join-qr-image")));
}

TEST_P(JoinQrSheetTest, ClosingWhileMintingChangesNothingLater)
{
    scriptMint("https://kestrovane.test/j/tok-1", 600, true);
    open();
    ASSERT_TRUE(waitUntil([&] { return mints() == 1; }));
    EXPECT_TRUE(shown(QStringLiteral("join-qr-busy")));
    // A point in the window's corner, outside the sheet, which dismisses it.
    clickOn(window.get(), QPoint(4, 4));
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr && host->count() == 0; }));
    server->releaseHeld();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    QCoreApplication::processEvents();
    // Gives a countdown left running after the close the chance to tick before the host is checked
    // for sheets and toasts.
    clock.advance(std::chrono::seconds(2));
    EXPECT_EQ(host->count(), 0);
    EXPECT_EQ(host->currentToast(), nullptr);
}

TEST_P(JoinQrSheetTest, CopyAndShareWithoutAShareServicePutTheExactLinkOnTheClipboard)
{
    scriptMint("https://kestrovane.test/j/tok-1?x=<b>1</b>", 600);
    open();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("join-qr-url")) != nullptr; }));
    // The markup in this link must appear as typed, not be rendered as bold.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("join-qr-url"))->textFormat(), Qt::PlainText);
    // This desktop has no share service: Share copies, as Copy does.
    for (const char *chip : {"join-qr-copy", "join-qr-share"}) {
        SCOPED_TRACE(chip);
        // Toast and clipboard are reset each round, so Share cannot pass on what Copy left behind.
        host->hideToast();
        QGuiApplication::clipboard()->clear();
        tapChip(chip);
        ASSERT_TRUE(waitUntil([&] { return toastShows(QStringLiteral("Link copied.")); }));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://kestrovane.test/j/tok-1?x=<b>1</b>"));
    }
}

TEST_P(JoinQrSheetTest, AGroupCodeNamesItsHostByTheFirstWordWithoutAFirstName)
{
    Session session = window->session();
    // A first name of only spaces counts as none, so the name comes from the display name, cut at
    // its first word: "Ada Lovelace" gives "Ada".
    session.firstName = QStringLiteral("  ");
    session.lastName = std::nullopt;
    session.displayName = QStringLiteral("Ada Lovelace");
    server->script({.method = "POST",
        .path = "/me/join-codes",
        .status = 201,
        .body = R"({"url":"https://kestrovane.test/j/g","expires_at":null})"});
    open({.intent = QStringLiteral("group"), .groupId = QStringLiteral("g-1")}, session);
    EXPECT_EQ(textOf(QStringLiteral("join-qr-intent")), QStringLiteral("Ada invites you to this group."));
    ASSERT_TRUE(waitUntil([&] { return mints() == 1; }));
    // The body is compared as exact text, so the order of the keys matters too.
    EXPECT_EQ(server->requests("POST", "/me/join-codes").front().body, R"({"intent":"group","group_id":"g-1"})");
}

// One theme is listed, so each test above runs once.
INSTANTIATE_TEST_SUITE_P(Themes, JoinQrSheetTest, ::testing::Values(ThemeMode::Light), themeName);
