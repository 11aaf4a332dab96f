// The dossier's sharing section driven through the window against the local
// server: the journal link's life, the buddies it can be shared with, the
// viewers' chat and remove buttons, the e-mail invitation and the buddy QR,
// and the above-water moment chip of the journal's actions.

#include "api/buddy_records.h"
#include "api/related_record_calls.h"
#include "api/trip_journal_calls.h"
#include "features/catalog/state/trip_share_state.h"
#include "features/catalog/trip_dossier_page.h"
#include "features/catalog/trip_share_section.h"
#include "features/catalog/trip_surface_editor.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "shell/shell_destinations.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/recording_launcher.h"
#include "support/ui_test.h"
#include "widgets/overlay_host.h"
#include "widgets/satellite_chip.h"

#include <boost/json.hpp>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

namespace bj = boost::json;

// Records the chats and QR sheets the section opens.
class ShareDestinations final : public PlaceholderDestinations
{
public:
    // Finishes without suspending, so a press on a chat button ends in one recorded request and no
    // sheet. The widget, API and session arguments are ignored; tests judge the request alone.
    QCoro::Task<void> openChatSheet(QWidget *, HttpKestrovaneApi &, Session, ChatSheetRequest request) override
    {
        chats.append(request);
        co_return;
    }
    QCoro::Task<void> openJoinQrSheet(QWidget *, HttpKestrovaneApi &, Session, JoinQrRequest request) override
    {
        joins.append(request);
        co_return;
    }
    // Oldest first and not emptied between steps, so the sizes and indexes a test checks count
    // from its own start.
    QList<ChatSheetRequest> chats;
    QList<JoinQrRequest> joins;
};

// Gives each test a signed-in session, an empty trip and a shown window on the local server. A
// test usually calls open() to load the dossier, acts through press() or snackAfter(), then checks
// widgets, the page's state and the server's request log.
class TripShareSectionTest : public LocalServerTest
{
protected:
    // The order matters: the base class has to bring the server up before anyone signs in, the
    // trip needs the session's access token, and the toast log needs the window's host.
    void SetUp() override
    {
        LocalServerTest::SetUp();
        // Many checks compare with English literals, so the language is bound before any widget
        // reads its text.
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        me = server->userId(demoEmail);
        trip = run(createCatalogGroup(
            *api, *session.accessToken, QStringLiteral("trip"), QStringLiteral("Egypt 2023"), NewCatalogGroup{}));
        host = showOverlayWindow(window, {1100, 1000});
        ASSERT_TRUE(host);
        toasts = std::make_unique<ToastLog>(host);
        // Drops the requests made by signing in and creating the trip, so the counts in the tests
        // hold only what the page sends.
        server->clearLog();
    }

    // Runs SetUp backwards: the toast log was built on the window's host and goes before the
    // window closes, and the base class comes last.
    void TearDown() override
    {
        toasts.reset();
        closeOverlayWindow(window);
        LocalServerTest::TearDown();
    }

    // The rest must bring its own leading slash: for a trip with id 7, "/viewers" gives
    // "/trips/7/viewers". Scripts and log lookups both use it, so they name the same path.
    std::string tripPath(const std::string &rest) const { return "/trips/" + trip.id.toStdString() + rest; }

    // Starts the dossier without awaiting its end and returns the page once it has loaded. The
    // result is null if no page turned up in time, so callers assert on it before going on.
    TripDossierPage *open()
    {
        // The task lives in a member because the page stays open after this call returns. Calling
        // open() again replaces it, so an earlier page should be closed first.
        task.emplace(showTripDossierPage(window.get(), *api, session, trip, {}, &destinations));
        TripDossierPage *page = nullptr;
        // The lookup is repeated on each poll and the wait's own result is dropped; what counts
        // afterwards is whether the last lookup found a page.
        waitUntil([&] { return (page = window->findChild<TripDossierPage *>()) && page->isVisible(); });
        // The page's flag alone is not enough: requests on the way, such as the one for the
        // journal link, must be answered too before a test looks at the section.
        if (page)
            waitUntil([&] { return !page->loading() && nothingInFlight(); });
        settleQueued();
        return page;
    }

    // Looks up by object name and gives null both when there is no such widget and when it is of
    // another type. Tests that dereference the result rely on the widget having been built by
    // then.
    template <typename T = QWidget> T *find(const QString &key) { return window->findChild<T *>(key); }

    // False for a hidden widget as well as a missing one. Where a widget must be gone altogether,
    // the tests check find() instead.
    bool showing(const QString &key)
    {
        QWidget *widget = find(key);
        return widget && widget->isVisible();
    }

    // A failed ASSERT leaves only this helper, not the test that called it, so tests follow a
    // press with a wait or check of their own.
    void press(const QString &key) { ASSERT_TRUE(pressWhenReady(window.get(), key)) << key.toStdString(); }

    // A diver with an account, named as the server shows them.
    std::string diver(const std::string &email, const std::string &name)
    {
        // The account is made through the server helper and only the name is written by SQL. The
        // name goes into the statement as it stands, so it must not contain a single quote.
        const std::string id = server->createUser(email, "a long password 1");
        server->exec("UPDATE users SET display_name = '" + name + "' WHERE id = '" + id + "'");
        return id;
    }
    // Writes the link as already accepted, with the signed-in user as the inviter, which skips the
    // invitation steps. The address and time are fixed fillers, while the id must differ from link
    // to link.
    void acceptedLink(const std::string &id, const std::string &peer)
    {
        server->exec("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) VALUES ('"
            + id + "', '" + me + "', '" + peer + "', 'x@example.test', 'accepted', 1)");
    }
    // The card is created through the API and then tied to the account by SQL. The update matches
    // by name alone, so a name used twice would link both cards.
    void card(const QString &name, const std::string &linkedUser)
    {
        run(createBuddy(*api, *session.accessToken, {.name = name}));
        server->exec(
            "UPDATE buddies SET linked_user_id = '" + linkedUser + "' WHERE name = '" + name.toStdString() + "'");
    }

    // Counts the toasts before acting, so one left from an earlier step cannot end the wait: with
    // two on record, it waits for a third. If none comes, the text returned is an older one and
    // the caller's comparison has to expose that.
    QString snackAfter(const std::function<void()> &act)
    {
        const qsizetype before = toasts->texts().size();
        act();
        waitUntil([&] { return toasts->texts().size() > before; });
        return toasts->last();
    }

    Session session;
    // The demo account's server id, needed by the SQL that writes or clears its links and cards.
    std::string me;
    CatalogGroup trip;
    // The page gets a pointer to this, so it is declared before the window and the task, which are
    // therefore destroyed first.
    ShareDestinations destinations;
    std::unique_ptr<QWidget> window;
    // Not owned here; it comes with the window and is of no use once that has closed.
    OverlayHost *host = nullptr;
    std::unique_ptr<ToastLog> toasts;
    // Empty until open() runs. Being declared last, it is destroyed before the objects that the
    // page's coroutine refers to.
    std::optional<QCoro::Task<bool>> task;
};

} // namespace

// The link's answer is scripted, so what the section shows depends on that JSON alone. The card
// needs both an active link and a non-empty address.
TEST_F(TripShareSectionTest, OnlyAnActiveLinkWithAnAddressShowsTheCard)
{
    struct Case
    {
        const char *answer;
        bool card;
    };
    // The second and third rows tell an empty address from an absent one; the last makes sure that
    // an address on an inactive link is not shown.
    const Case cases[] = {
        {R"({"active":true,"url":"https://k.test/j/abc","id":"l1"})", true},
        {R"({"active":true,"url":""})", false},
        {R"({"active":true})", false},
        {R"({"active":false,"url":"https://k.test/j/abc"})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // Has to be in place before open(), because the page asks for the link while it loads.
        server->script({.method = "GET",
            .path = tripPath("/journal-link"),
            .status = 200,
            .body = c.answer,
            .headers = {{"Content-Type", "application/json"}}});
        TripDossierPage *page = open();
        ASSERT_TRUE(page);
        // Nothing here presses the fold, and in a closed section the visibility checks below would
        // say nothing about the link.
        EXPECT_TRUE(page->shareSection()->isOpen()) << "nothing was shared as it was built";
        EXPECT_EQ(showing(QStringLiteral("trip-share-card")), c.card);
        // The opposite of the card: one of the two shows in each case, never both.
        EXPECT_EQ(showing(QStringLiteral("trip-dossier-share")), !c.card);
        if (c.card)
            EXPECT_EQ(find<QLabel>(QStringLiteral("trip-share-url"))->text(), QStringLiteral("https://k.test/j/abc"));
        else
            EXPECT_EQ(find<QPushButton>(QStringLiteral("trip-dossier-share"))->text(), QStringLiteral("Share trip"));
        // Without closing the page and waiting for it to go, the next open() could find this one
        // and judge it by the previous answer.
        host->back();
        ASSERT_TRUE(waitUntil([&] { return !window->findChild<TripDossierPage *>(); }));
    }
}

// One long run on purpose, since each step starts from the state the last one left: mint, copy,
// mail, turn off, dismiss, mint, turn off, mint.
TEST_F(TripShareSectionTest, TheLinkIsMintedCopiedTurnedOffAndOnAgain)
{
    TripDossierPage *page = open();
    ASSERT_TRUE(page);
    EXPECT_EQ(find<QLabel>(QStringLiteral("trip-share-hint"))->text(), UiCopy::t("tripShareHint"));
    // The title shows its "&" rather than taking it as a shortcut mark.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("trip-share-fold"))->text(), QStringLiteral("Share && buddies"));
    press(QStringLiteral("trip-dossier-share"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("trip-share-card")); }));
    ASSERT_EQ(server->requests("POST", tripPath("/journal-link")).size(), 1u);
    // The mint is a POST without a body, so it must not announce a content type.
    EXPECT_FALSE(server->requests("POST", tripPath("/journal-link"))[0].header("content-type"));
    // Kept for the rest of the test: the clipboard and the mail body must equal it, and the next
    // minted address must not.
    const QString url = find<QLabel>(QStringLiteral("trip-share-url"))->text();
    EXPECT_TRUE(url.contains(QStringLiteral("/j/")));
    EXPECT_FALSE(showing(QStringLiteral("trip-dossier-share")));

    EXPECT_EQ(snackAfter([&] { press(QStringLiteral("trip-share-copy")); }), QStringLiteral("Copied"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);

    // Share: this desktop offers copy and a new mail with the link as its body.
    {
        // Lives only for this block, so it holds just the address opened by the mail choice.
        const RecordingLauncher launcher;
        press(QStringLiteral("trip-share-native"));
        press(QStringLiteral("trip-share-native-mail"));
        ASSERT_TRUE(waitUntil([&] { return !launcher.opened.isEmpty(); }));
        const QUrl mail = launcher.opened.first();
        EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
        // In a mailto address the path is the recipient.
        EXPECT_TRUE(mail.path().isEmpty()) << "no recipient";
        EXPECT_EQ(QUrlQuery(mail).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), url);
    }
    // A link that carries query characters survives the mail address whole.
    const QString odd = QStringLiteral("https://k.test/j/a b?x=1&y=%41#frag");
    // Each odd character checks the escaping. A bare "&" would end the body after "x=1", a bare
    // "#" would start a fragment, and "%41" with its percent sign left alone would come back as
    // "A".
    EXPECT_EQ(QUrlQuery(tripLinkMailUrl(odd)).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), odd);

    EXPECT_EQ(snackAfter([&] { press(QStringLiteral("trip-share-revoke")); }), UiCopy::t("tripShareRevoked"));
    EXPECT_EQ(server->requests("DELETE", tripPath("/journal-link")).size(), 1u);
    EXPECT_FALSE(showing(QStringLiteral("trip-share-card")));
    // The button's text tells two linkless states apart: "Turn link back on" while the dead-link
    // note stands, "Share trip" otherwise.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("trip-dossier-share"))->text(), QStringLiteral("Turn link back on"));
    EXPECT_TRUE(showing(QStringLiteral("trip-share-prev-dead")));
    EXPECT_EQ(
        find<QLabel>(QStringLiteral("trip-share-prev-dead"))->text(), QStringLiteral("Previous link no longer works."));

    // Dismissing the note brings "Share trip" back; minting again clears it as well.
    press(QStringLiteral("trip-share-prev-dead-dismiss"));
    // Checked right after the press, with no wait: dismissing is a local change that needs no
    // answer from the server.
    EXPECT_FALSE(showing(QStringLiteral("trip-share-prev-dead")));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("trip-dossier-share"))->text(), QStringLiteral("Share trip"));
    press(QStringLiteral("trip-dossier-share"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("trip-share-card")); }));
    // Minting after a turn-off does not revive the old address, which is why the note about the
    // previous link stays true.
    EXPECT_NE(find<QLabel>(QStringLiteral("trip-share-url"))->text(), url) << "a new address";
    press(QStringLiteral("trip-share-revoke"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("trip-share-prev-dead")); }));
    // This time the note was not dismissed, so the mint itself has to clear it, in the state and
    // on screen.
    press(QStringLiteral("trip-dossier-share"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("trip-share-card")); }));
    EXPECT_FALSE(page->share()->previousLinkDead());
    EXPECT_FALSE(showing(QStringLiteral("trip-share-prev-dead")));
}

// One busy flag guards the whole section. Answers are held back at the server so that the flag
// stays up long enough to try a second action against it.
TEST_F(TripShareSectionTest, BusyBlocksASecondMintOrTurnOffAndTheBuddyChips)
{
    TripDossierPage *page = open();
    ASSERT_TRUE(page);
    // A server without sharing.
    server->script({.method = "POST", .path = tripPath("/journal-link"), .status = 404, .body = "{}"});
    EXPECT_EQ(snackAfter([&] { press(QStringLiteral("trip-dossier-share")); }),
        QStringLiteral("Sharing is not available on the server yet"));
    // A refusal must lower the flag too, or the button could not be used for the second attempt
    // below.
    EXPECT_FALSE(page->share()->busy());

    server->script(heldUntilReleased("POST", tripPath("/journal-link")));
    press(QStringLiteral("trip-dossier-share"));
    ASSERT_TRUE(waitUntil([&] { return page->share()->busy(); }));
    // The flag is up before the widgets have necessarily followed it, so queued updates run before
    // they are read.
    settleQueued();
    EXPECT_FALSE(find(QStringLiteral("trip-dossier-share"))->isEnabled());
    for (const char *key : {"trip-share-buddy", "trip-share-invite", "trip-share-qr", "trip-journal-add-surface"})
        EXPECT_FALSE(find<SatelliteChip>(QString::fromLatin1(key))->hasAction()) << key;
    // Called on the state directly, since the button is disabled. It must return without sending:
    // the first mint is still held, and waiting for it here would block the test before the
    // release.
    run(page->share()->mint());
    // A request the server has not received yet would be held past this release.
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", tripPath("/journal-link")).size() == 2; }));
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("trip-share-card")) && !page->share()->busy(); }));
    // A second mint that got past the flag would make this three.
    EXPECT_EQ(server->requests("POST", tripPath("/journal-link")).size(), 2u) << "the 404 and one mint";
    EXPECT_TRUE(find<SatelliteChip>(QStringLiteral("trip-share-buddy"))->hasAction());

    // Turning off twice while the first runs sends one request, and no 404 shows.
    server->script(heldUntilReleased("DELETE", tripPath("/journal-link")));
    press(QStringLiteral("trip-share-revoke"));
    ASSERT_TRUE(waitUntil([&] { return page->share()->busy(); }));
    // Comes while the first DELETE is still held, so the busy state has to swallow it.
    press(QStringLiteral("trip-share-revoke"));
    settleQueued();
    ASSERT_TRUE(waitUntil([&] { return server->requests("DELETE", tripPath("/journal-link")).size() == 1; }));
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("trip-share-prev-dead")); }));
    // The count below proves something only when no request is still on its way.
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_EQ(server->requests("DELETE", tripPath("/journal-link")).size(), 1u);
    EXPECT_EQ(toasts->texts().count(QStringLiteral("Sharing is not available on the server yet")), 1)
        << "only the first, scripted refusal";
}

// Three kinds of buddy are set up: Ana has only an accepted link, Bo has a link and a card, and Cy
// has only a card. Together they show how the picker merges both sources.
TEST_F(TripShareSectionTest, BuddiesArePickedByAccountAndViewersChatAndLeave)
{
    // Only the buddies made here.
    server->exec("DELETE FROM buddy_links WHERE inviter_id = '" + me + "' OR invitee_id = '" + me + "'");
    server->exec("DELETE FROM buddies WHERE owner_id = '" + me + "'");
    const std::string ana = diver("ana@example.test", "Ana Server");
    const std::string bo = diver("bo@example.test", "Bo Server");
    const std::string cy = diver("cy@example.test", "Cy Server");
    acceptedLink("link-ana", ana);
    acceptedLink("link-bo", bo);
    card(QStringLiteral("Bo Card"), bo);
    card(QStringLiteral("Cy Card"), cy);
    TripDossierPage *page = open();
    ASSERT_TRUE(page);

    // The picker: one entry per account, the card's name winning, a card-only buddy offered too.
    press(QStringLiteral("trip-share-buddy"));
    ASSERT_TRUE(waitUntil([&] { return showing(QStringLiteral("trip-share-buddy-dialog")); }));
    // The buttons are named by account id after the prefix. Searching inside the dialog leaves out
    // the chip that opened it and the dialog's own name, which matches the pattern as well.
    const QList<QPushButton *> options
        = find(QStringLiteral("trip-share-buddy-dialog"))
              ->findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^trip-share-buddy-.+")));
    QStringList names;
    for (const QPushButton *option : options)
        names.append(option->text());
    // Bo appears once despite having two sources, under the card's name; Ana has no card and keeps
    // the server's name. The order is checked too.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ana Server"), QStringLiteral("Bo Card"), QStringLiteral("Cy Card")}));
    EXPECT_EQ(
        find(QStringLiteral("trip-share-buddy-dialog"))->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(),
        QStringLiteral("Share with a buddy"));
    press(QStringLiteral("trip-share-buddy-") + QString::fromStdString(bo));
    const QString boRow = QStringLiteral("trip-viewer-") + QString::fromStdString(bo);
    ASSERT_TRUE(waitUntil([&] { return showing(boRow); }));
    ASSERT_EQ(server->requests("POST", tripPath("/viewers")).size(), 1u);
    // What is sent is the account id, not the id or name of the card that was picked.
    EXPECT_EQ(jsonBodyOf(server->requests("POST", tripPath("/viewers"))[0]).at("user_id").as_string(), bo);
    EXPECT_TRUE(showing(QStringLiteral("trip-shared-with")));

    // The remove button says whom it stops sharing with.
    const QString removeKey = QStringLiteral("trip-viewer-remove-") + QString::fromStdString(bo);
    // The picker said "Bo Card", but the viewer list uses the name the server gives for the
    // account.
    EXPECT_EQ(find(removeKey)->toolTip(), QStringLiteral("Stop sharing with Bo Server"));

    // Chat: over the accepted link with the viewer.
    QString boLink;
    // Asks the server which accepted link leads to Bo, so the chat is compared with the server's
    // own record and not with the id inserted above.
    for (const BuddyLinkItem &link : run(api->listBuddyLinks(*session.accessToken, QStringLiteral("accepted")))) {
        if (link.peerUserId == QString::fromStdString(bo))
            boLink = link.id;
    }
    ASSERT_FALSE(boLink.isEmpty());
    press(QStringLiteral("trip-viewer-chat-") + QString::fromStdString(bo));
    ASSERT_TRUE(waitUntil([&] { return !destinations.chats.isEmpty(); }));
    EXPECT_EQ(destinations.chats[0].linkId, boLink);
    EXPECT_EQ(destinations.chats[0].peerUserId, QString::fromStdString(bo));
    EXPECT_EQ(destinations.chats[0].peerName, QStringLiteral("Bo Server"));
    // Bo is the only viewer at this point, so the first viewer's chat is his again.
    run(page->shareSection()->talk());
    EXPECT_EQ(destinations.chats.size(), 2) << "talk opens the first viewer's chat";

    // Cy becomes a viewer too; without a buddy link there is no chat to open.
    run(page->share()->addViewer({QString::fromStdString(cy), QStringLiteral("Cy Card")}));
    const QString cyChat = QStringLiteral("trip-viewer-chat-") + QString::fromStdString(cy);
    ASSERT_TRUE(waitUntil([&] { return showing(cyChat); }));
    server->exec("DELETE FROM buddy_links WHERE inviter_id = '" + cy + "' OR invitee_id = '" + cy + "'");
    // The page still holds the viewers as they were last loaded, so the missing link shows only
    // after a reload.
    run(page->load());
    // Waits on the data and not on the row, because Cy's row is there with or without a link.
    ASSERT_TRUE(waitUntil([&] {
        const auto &viewers = page->viewers();
        return std::any_of(viewers.begin(), viewers.end(),
            [&](const TripViewer &v) { return v.userId == QString::fromStdString(cy) && !v.chatLinkId; });
    }));
    EXPECT_EQ(snackAfter([&] { press(cyChat); }), QStringLiteral("Chat could not be opened. Check the buddy link."));
    // Still two: the press on Bo's chat and the call to talk().
    EXPECT_EQ(destinations.chats.size(), 2);

    // With every buddy a viewer, nothing is offered and no picker opens.
    server->exec("DELETE FROM buddy_links WHERE id = 'link-ana'");
    // The page is not reloaded after Ana's link is deleted, so the press itself must look at the
    // current buddies. Bo and Cy remain, and both are viewers already.
    EXPECT_EQ(snackAfter([&] { press(QStringLiteral("trip-share-buddy")); }),
        QStringLiteral("No linked buddy yet. Accept a buddy link first."));
    EXPECT_FALSE(find(QStringLiteral("trip-share-buddy-dialog")));

    // Removing a viewer sends the delete and reloads.
    press(removeKey);
    // The row has to be gone, not just hidden, hence find() and not showing().
    ASSERT_TRUE(waitUntil([&] { return !find(boRow); }));
    EXPECT_EQ(server->requests("DELETE", tripPath("/viewers/") + bo).size(), 1u);

    // The QR chip opens the buddy join sheet.
    press(QStringLiteral("trip-share-qr"));
    ASSERT_TRUE(waitUntil([&] { return !destinations.joins.isEmpty(); }));
    EXPECT_EQ(destinations.joins[0].intent, QStringLiteral("buddy"));
    // The sheet is for joining as a buddy, so it is tied to no dive.
    EXPECT_FALSE(destinations.joins[0].diveId.has_value());
}

// The trip is new and has no viewers, so talk() must end with a hint and leave the chat
// destination untouched.
TEST_F(TripShareSectionTest, TheTalkWithoutViewersAsksForABuddyFirst)
{
    TripDossierPage *page = open();
    ASSERT_TRUE(page);
    EXPECT_EQ(
        snackAfter([&] { run(page->shareSection()->talk()); }), QStringLiteral("Invite a buddy to this trip first."));
    EXPECT_TRUE(destinations.chats.isEmpty());
}

// Only the status is scripted and the body stays an empty object, so the wording must be chosen
// from the status alone.
TEST_F(TripShareSectionTest, TheInvitationSaysWhatTheServerAnswered)
{
    struct Case
    {
        int status;
        QString address;
        QString text;
        bool byReturn = false; // sent with the Return key instead of the button
    };
    // The first address has spaces around it to check trimming. "not an address" must still reach
    // the server, as its message depends on the 422 coming back.
    const Case cases[] = {
        {201, QStringLiteral(" new.buddy@example.test "),
            QStringLiteral("Invite sent (if this address belongs to Kestrovane).")},
        {403, QStringLiteral("a@example.test"), QStringLiteral("Confirm your email to invite a diver."), true},
        {422, QStringLiteral("not an address"),
            QStringLiteral("This email address looks invalid. Check the spelling.")},
        {429, QStringLiteral("b@example.test"), QStringLiteral("You sent too many invites today. Try again later.")},
        {500, QStringLiteral("c@example.test"), QStringLiteral("Invite could not be sent. Try again.")},
    };
    TripDossierPage *page = open();
    ASSERT_TRUE(page);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // Starts each round from an empty log, so the check for exactly one request holds per
        // case.
        server->clearLog();
        server->script({.method = "POST", .path = "/buddy-links", .status = c.status, .body = "{}"});
        press(QStringLiteral("trip-share-invite"));
        // Looked up anew in each round, because the dialog is taken down after every send.
        QLineEdit *field = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] { return (field = find<QLineEdit>(QStringLiteral("trip-invite-email"))) && field->isVisible(); }));
        EXPECT_TRUE(showing(QStringLiteral("trip-invite-dialog")));
        field->setFocus();
        QTest::keyClicks(field, c.address);
        EXPECT_EQ(snackAfter([&] {
            if (c.byReturn)
                QTest::keyClick(field, Qt::Key_Return);
            else
                press(QStringLiteral("trip-invite-send"));
        }),
            c.text);
        const auto sent = server->requests("POST", "/buddy-links");
        // In the Return case this also rules out a double send, with the key submitting once and
        // the default button once more.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(jsonBodyOf(sent[0]).at("email").as_string(), c.address.trimmed().toStdString());
        // The dialog closes after a refusal as well. Waiting for that keeps the next round from
        // typing into the old field.
        ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("trip-invite-email")); }));
    }
    // A blank address sends nothing.
    server->clearScripts();
    server->clearLog();
    press(QStringLiteral("trip-share-invite"));
    QLineEdit *field = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (field = find<QLineEdit>(QStringLiteral("trip-invite-email"))) && field->isVisible(); }));
    field->setFocus();
    // Three spaces trim to nothing, so the dialog closes as usual but no invitation goes out.
    QTest::keyClicks(field, QStringLiteral("   "));
    press(QStringLiteral("trip-invite-send"));
    ASSERT_TRUE(waitUntil([&] { return !find(QStringLiteral("trip-invite-email")); }));
    settleQueued();
    // A request sent late would slip past the check below, so all traffic has to end first.
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_TRUE(server->requests("POST", "/buddy-links").empty());
}

// Covers the way from the chip through the editor and back: saving there must refresh the dossier
// behind it without the test reloading the page.
TEST_F(TripShareSectionTest, TheMomentChipOpensTheEditorAndASaveReloadsTheJournal)
{
    TripDossierPage *page = open();
    ASSERT_TRUE(page);
    auto *chip = find<SatelliteChip>(QStringLiteral("trip-journal-add-surface"));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->label(), QStringLiteral("Above-water moment"));
    press(QStringLiteral("trip-journal-add-surface"));
    TripSurfaceEditorPage *editor = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (editor = window->findChild<TripSurfaceEditorPage *>()) && editor->isVisible(); }));
    find<QLineEdit>(QStringLiteral("trip-surface-title"))->setText(QStringLiteral("Jetty"));
    // Cleared after the page's first load, so a GET for the moments found below can come only from
    // what follows the save.
    server->clearLog();
    press(QStringLiteral("trip-surface-save"));
    // The new trip starts without moments, so a size of one means that the saved one has arrived
    // in the page's own list.
    ASSERT_TRUE(waitUntil([&] { return page->moments().size() == 1; }));
    EXPECT_EQ(page->moments()[0].title, QStringLiteral("Jetty"));
    EXPECT_FALSE(server->requests("GET", tripPath("/moments")).empty()) << "the dossier reloaded";
}
