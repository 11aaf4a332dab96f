// The buddies sheet in the real window over the shell, against the local
// server: its tabs, its loading, the action runner, and the link tab's rows,
// invitation and link actions.

#include "features/buddies/buddies_destinations.h"
#include "features/buddies/buddies_page.h"
#include "features/groups/groups_destinations.h"

#include "support/fake_clock.h"
#include "widgets/alert_dialog.h"
#include "widgets/editor_window_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

namespace {

// The sheet's own openers (the join QR sheet) and its groups tab's overview.
class SheetDestinations final : public BuddiesDestinations, public GroupsDestinations
{
};

// Builds one link as the server would send it. An empty peerUserId becomes a JSON null, which
// stands for a peer without an account, and an empty email leaves the field out altogether. The
// values are not escaped, so they must not contain quotes or backslashes.
std::string linkJson(const std::string &id, const std::string &direction, const std::string &status,
    const std::string &peerUserId, const std::string &name, const std::string &email = {})
{
    std::string out = R"({"id":")" + id + R"(","direction":")" + direction + R"(","status":")" + status
        + R"(","peer_user_id":)" + (peerUserId.empty() ? std::string("null") : "\"" + peerUserId + "\"")
        + R"(,"peer_display_name":")" + name + "\"";
    if (!email.empty())
        out += R"(,"peer_email_masked":")" + email + "\"";
    return out + "}";
}

// The text is longer than the opening bracket once an item is in, and from then on a comma goes
// first: two items a and b give [a,b], and none gives [].
std::string listJson(std::initializer_list<std::string> items)
{
    std::string out = "[";
    for (const std::string &item : items)
        out += (out.size() > 1 ? "," : "") + item;
    return out + "]";
}

} // namespace

// Opens the sheet over the signed-in shell and reaches its widgets by their keys. Tests script the
// server's answers before the step that asks for them, then wait on the page's state or the
// request log instead of on time. The helpers use fatal assertions, which leave the helper but not
// the test that called it.
class BuddiesPageTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<SheetDestinations>(); }

    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // What the shell loads at its start is done before a test scripts answers.
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        // Tests count requests from zero, so those of the shell's start are dropped from the log.
        server->clearLog();
    }

    // Returns as soon as the page is there, while its loads may still be running. Tests that need
    // the loaded lists wait for settled() afterwards; others use the gap to look at a half-loaded
    // sheet. Without a session argument the window's own session is used.
    void open(int tab = 0, std::optional<Session> session = std::nullopt)
    {
        sheetOpen.emplace(showBuddiesSheet(window.get(), *api, session.value_or(window->session()), tab));
        ASSERT_TRUE(waitUntil([&] { return page() != nullptr; }));
    }

    // Looked up anew at each call, so it turns null when the sheet closes and no test holds on to
    // a deleted page.
    BuddiesPage *page() const { return shown<BuddiesPage>(QStringLiteral("buddies-page")); }

    // Waits for the page to go and for the host to be empty, so that the next open() cannot find
    // the old page.
    void close()
    {
        click(shown(QStringLiteral("buddies-close")));
        ASSERT_TRUE(waitUntil([&] { return page() == nullptr && host->count() == 0; }));
    }

    // False while no page is shown, so waiting on it cannot succeed before the sheet is up.
    bool settled() const { return page() && !page()->state().busy(); }

    // Tries a label first and then a button. A missing widget gives "(not shown)" instead of an
    // empty text, so a comparison with an empty text fails when the widget is absent.
    QString textOf(const QString &key) const
    {
        if (QLabel *label = shown<QLabel>(key))
            return label->text();
        if (QAbstractButton *button = shown<QAbstractButton>(key))
            return button->text();
        return QStringLiteral("(not shown)");
    }

    // The widget must already be shown, as this helper does not wait for it. The click goes
    // through the list's scroll area, since a row may lie outside the visible part.
    void press(const QString &key)
    {
        QWidget *widget = shown(key);
        ASSERT_TRUE(widget) << key.toStdString();
        clickInScroll(widget, QStringLiteral("buddies-list"));
    }

    // Scripts the link list of every load until the scripts are cleared.
    void scriptLinks(const std::string &body, int times = -1)
    {
        // The default of -1 keeps the script for every load; tests that want a different answer on
        // the next load pass 1.
        server->script({.method = "GET", .path = "/buddy-links", .status = 200, .body = body, .times = times});
    }

    // Counts since the last clearLog(), not since the test began.
    std::size_t count(const std::string &method, const std::string &path) const
    {
        return server->requests(method, path).size();
    }

    std::string user() const { return server->userId(demoEmail); }

    std::string addLink(const std::string &inviter, const std::string &invitee, const std::string &status)
    {
        const std::string id = "link-" + std::to_string(++m_rows);
        server->exec("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) VALUES ('"
            + id + "', '" + inviter + "', '" + invitee + "', 'x" + std::to_string(m_rows) + "@example.test', '" + status
            + "', " + std::to_string(m_rows) + ")");
        return id;
    }

    // Holds the task of the open sheet for as long as the fixture lives; opening another sheet
    // replaces it.
    std::optional<QCoro::Task<void>> sheetOpen;
    int m_rows = 0;
};

// An index outside the tabs goes to the nearest end. Asking for 7 gives tab 2 when there are three
// tabs and tab 3 when groups adds a fourth, and -1 gives 0 in both cases.
TEST_P(BuddiesPageTest, TheFirstTabIsClampedAndTheGroupsTabNeedsTheFeature)
{
    Session withGroups = window->session();
    withGroups.groups = true;
    Session withoutGroups = window->session();
    withoutGroups.groups = false;
    const struct
    {
        int initial;
        bool groups;
        int tab;
    } cases[] = {{7, false, 2}, {7, true, 3}, {-1, false, 0}, {-1, true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.initial << (c.groups ? " with groups" : ""));
        // The groups request is counted per opening, so the log starts empty for each case.
        server->clearLog();
        open(c.initial, c.groups ? withGroups : withoutGroups);
        ASSERT_TRUE(waitUntil([&] { return settled(); }));
        EXPECT_EQ(page()->state().tab(), c.tab);
        // The list of names follows the order of the tab numbers, so c.tab picks the key of the
        // button that must be checked.
        auto *segment = shown<QPushButton>(
            QStringLiteral("buddies-tab-") + QStringList{"link", "chat", "share", "groups"}[c.tab]);
        ASSERT_TRUE(segment);
        EXPECT_TRUE(segment->isChecked());
        EXPECT_EQ(shown(QStringLiteral("buddies-tab-groups")) != nullptr, c.groups);
        // Without the feature the group list must not even be asked for, besides its tab being
        // absent.
        EXPECT_EQ(count("GET", "/me/groups"), c.groups ? 1u : 0u);
        close();
    }
    // The chat inbox is the same page opened at tab 1; from there the link tab must still be
    // reachable by a click.
    sheetOpen.emplace(showChatInboxSheet(window.get(), *api, window->session()));
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(page()->state().tab(), 1);
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("buddies-tab-chat"))->isChecked());
    click(shown(QStringLiteral("buddies-tab-link")));
    EXPECT_EQ(page()->state().tab(), 0);
    EXPECT_TRUE(shown(QStringLiteral("buddy-invite-email")));
}

// The page is looked at in the middle of a load: the links have been answered while the chat list
// is held back at the server.
TEST_P(BuddiesPageTest, TheLinksShowWhileTheRestStillLoads)
{
    scriptLinks(listJson({linkJson("L1", "outbound", "accepted", "u-1", "Tobias Reyes")}));
    server->script(heldUntilReleased("GET", "/me/chats"));
    open();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buddy-accepted-L1")) != nullptr; }));
    EXPECT_TRUE(page()->state().busy());
    EXPECT_EQ(shown(QStringLiteral("buddies-busy")), nullptr) << "the spinner shows only while nothing is there";
    // While the load runs, unlinking is blocked because it writes, but opening a chat stays
    // possible.
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("buddy-unlink-L1"))->isEnabled());
    EXPECT_TRUE(shown<QAbstractButton>(QStringLiteral("buddy-chat-L1"))->isEnabled());
    // The chat request must have reached the server before the release, or there would be nothing
    // to let go.
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/me/chats") == 1; }));
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("buddy-unlink-L1"))->isEnabled());
}

// Loads twice. The first load has a failing group list, which shows no error and leaves the links
// and chats in place. In the second the dive list fails: the new links are stored, but the chats
// of the load before stay.
TEST_P(BuddiesPageTest, AFailedDiveListKeepsTheNewLinksAndTheEarlierLists)
{
    Session withGroups = window->session();
    withGroups.groups = true;
    // Valid for one load, so that the second load gets the longer list scripted below.
    scriptLinks(listJson({linkJson("L1", "outbound", "accepted", "u-1", "Tobias Reyes")}), 1);
    server->script({.method = "GET",
        .path = "/me/chats",
        .status = 200,
        .body = R"([{"link_id":"L1","peer_user_id":"u-1","unread":3}])"});
    server->script({.method = "GET", .path = "/me/groups", .status = 500, .body = R"({"detail":"boom"})"});
    open(0, withGroups);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(shown(QStringLiteral("buddies-error")), nullptr) << "a failed group list is silent";
    EXPECT_EQ(page()->state().chats().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("buddy-chat-badge")) == QStringLiteral("3"); }));

    scriptLinks(listJson({linkJson("L1", "outbound", "accepted", "u-1", "Tobias Reyes"),
                    linkJson("L2", "outbound", "accepted", "u-2", "Mara Lindqvist")}),
        1);
    // This empty list is answered successfully, yet it must not replace the stored chat, because
    // the dive list of the same load fails.
    server->script({.method = "GET", .path = "/me/chats", .status = 200, .body = "[]"});
    server->script({.method = "GET", .path = "/dives", .status = 403, .body = R"({"detail":"no"})"});
    // Starts the second load on the open page, so the lists of the first are there to be kept.
    run(page()->state().reload());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(textOf(QStringLiteral("buddies-error")), QStringLiteral("Dives could not be loaded"));
    EXPECT_TRUE(shown(QStringLiteral("buddy-accepted-L2")));
    EXPECT_EQ(page()->state().chats().size(), 1) << "the chats of the failed load are dropped";
    EXPECT_EQ(textOf(QStringLiteral("buddy-chat-badge")), QStringLiteral("3"));
}

// Without a user the page opens idle with the privacy text, sends no request for links, and turns
// the runner into a no-op.
TEST_P(BuddiesPageTest, SignedOutNothingIsAskedAndNothingRuns)
{
    server->clearLog();
    open(0, Session::signedOut());
    QCoreApplication::processEvents();
    EXPECT_FALSE(page()->state().busy());
    EXPECT_TRUE(shown(QStringLiteral("buddy-empty-privacy")));
    bool ran = false;
    // The operation handed to the runner would set the flag; it must not be started at all.
    run(page()->state().run([&ran](QString) -> QCoro::Task<void> {
        ran = true;
        co_return;
    }));
    EXPECT_FALSE(ran);
    // Requests still on their way would make a count of zero meaningless, so they are waited for
    // first.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(count("GET", "/buddy-links"), 0u);
}

// Two loads overlap and the first one started answers last. What counts is which load began later,
// not which answer came later: the list must end with NEW and never take OLD.
TEST_P(BuddiesPageTest, AnOlderLoadAnsweringLastStoresNothing)
{
    // The first load's links wait at the server until the second load is done.
    server->script({.method = "GET",
        .path = "/buddy-links",
        .status = 200,
        .body = listJson({linkJson("OLD", "outbound", "accepted", "u-1", "Old Answer")}),
        .hang = true});
    scriptLinks(listJson({linkJson("NEW", "outbound", "accepted", "u-2", "New Answer")}), 1);
    open();
    // The first load's request must have taken the hanging script before the second load starts,
    // or the two answers could change places.
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/buddy-links") == 1; }));
    run(page()->state().reload());
    // The page counts as idle once the newer load is done, although the older request still hangs.
    ASSERT_TRUE(settled());
    EXPECT_TRUE(shown(QStringLiteral("buddy-accepted-NEW")));
    server->releaseHeld();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // Gives the released answer a turn of the event loop, so a stale list would be stored before
    // the checks below look for it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(settled());
    ASSERT_EQ(page()->state().links().size(), 1);
    EXPECT_EQ(page()->state().links().front().id, QStringLiteral("NEW"));
    EXPECT_EQ(shown(QStringLiteral("buddy-accepted-OLD")), nullptr);
}

// Follows one write through the runner: the page is busy while the answer is out, other writes are
// refused, and a success brings a notice and exactly one reload. A failing write then shows an
// error and loads nothing.
TEST_P(BuddiesPageTest, TheRunnerRunsOneWriteAtATimeAndReloadsOnlyAfterSuccess)
{
    scriptLinks(listJson({linkJson("I1", "inbound", "pending", "u-1", "Ines Okafor"),
        linkJson("I2", "inbound", "pending", "u-2", "Noor Haddad")}));
    server->script({.method = "POST", .path = "/buddy-links/I1/accept", .status = 204, .hang = true});
    open();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // The reloads are counted from here, so the first load does not have to be known as a number.
    const std::size_t loads = count("GET", "/buddy-links");
    press(QStringLiteral("buddy-accept-I1"));
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/buddy-links/I1/accept") == 1; }));
    EXPECT_TRUE(page()->state().busy());
    // Busy holds for the whole page: the buttons of the other row are blocked too, not just those
    // of the row in use.
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("buddy-reject-I2"))->isEnabled());
    bool ran = false;
    // Goes to the runner directly, past the disabled buttons, to show that the runner itself turns
    // a second write away.
    run(page()->state().run([&ran](QString) -> QCoro::Task<void> {
        ran = true;
        co_return;
    }));
    EXPECT_FALSE(ran) << "a second write while busy is ignored";
    server->releaseHeld();
    // Waiting for the idle state alone could end between the write and its reload, so the extra
    // list request is part of the condition.
    ASSERT_TRUE(waitUntil([&] { return settled() && count("GET", "/buddy-links") == loads + 1; }));
    EXPECT_EQ(textOf(QStringLiteral("buddies-notice")), QStringLiteral("Link accepted."));

    server->script({.method = "POST", .path = "/buddy-links/I2/reject", .status = 500, .body = "{}"});
    press(QStringLiteral("buddy-reject-I2"));
    ASSERT_TRUE(waitUntil([&] { return settled() && count("POST", "/buddy-links/I2/reject") == 1; }));
    // The notice of the accepted link must give way when the next action fails.
    EXPECT_EQ(shown(QStringLiteral("buddies-notice")), nullptr);
    EXPECT_FALSE(textOf(QStringLiteral("buddies-error")).isEmpty());
    // textOf() gives a non-empty text for a missing label too, so the check above needs this one
    // beside it.
    EXPECT_NE(textOf(QStringLiteral("buddies-error")), QStringLiteral("(not shown)"));
    // A reload started by mistake would still be on its way here; waiting lets it show up in the
    // count.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(count("GET", "/buddy-links"), loads + 1) << "no reload after a failure";
}

// The sheet is closed while the accept is still unanswered. The late success must neither reload
// the list nor bring back a sheet.
TEST_P(BuddiesPageTest, AnAnswerAfterTheSheetClosedTouchesNothing)
{
    scriptLinks(listJson({linkJson("I1", "inbound", "pending", "u-1", "Ines Okafor")}));
    server->script({.method = "POST", .path = "/buddy-links/I1/accept", .status = 204, .hang = true});
    open();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    const std::size_t loads = count("GET", "/buddy-links");
    press(QStringLiteral("buddy-accept-I1"));
    // Closing comes after the request has arrived, so the answer is really outstanding when the
    // page goes.
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/buddy-links/I1/accept") == 1; }));
    close();
    server->releaseHeld();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // One more turn of the event loop lets whatever waits on the answer run before the counts are
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(count("GET", "/buddy-links"), loads);
    EXPECT_EQ(host->count(), 0);
}

TEST_P(BuddiesPageTest, TheSectionsComeInTheirOrderWithTheirSubtitlesAndBadges)
{
    scriptLinks(listJson({linkJson("A", "outbound", "accepted", "u-1", "Tobias Reyes"),
        linkJson("X", "outbound", "accepted", "", "No Account"),
        linkJson("B", "inbound", "accepted", "u-2", "Mara Lindqvist", "m***@example.test"),
        linkJson("C", "outbound", "accepted", "u-3", "Jonas Weber"),
        linkJson("O", "outbound", "pending", "u-4", "<b>Lena</b>"),
        linkJson("I", "inbound", "pending", "u-5", "Ines Okafor")}));
    server->script({.method = "GET",
        .path = "/me/chats",
        .status = 200,
        .body = R"([{"link_id":"A","unread":3},{"link_id":"B","unread":0}])"});
    open();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // Gives the widget's top edge in window coordinates, so widgets with different parents can be
    // compared. A missing widget gives -1.
    const auto top = [&](const char *key) {
        QWidget *widget = shown(QString::fromLatin1(key));
        return widget ? widget->mapTo(window.get(), QPoint()).y() : -1;
    };
    EXPECT_LT(top("buddy-invite-block"), top("buddy-inbound-heading"));
    EXPECT_LT(top("buddy-inbound-heading"), top("buddy-sent-heading"));
    EXPECT_LT(top("buddy-sent-heading"), top("buddy-linked-heading"));
    EXPECT_LT(top("buddy-linked-heading"), top("buddy-accepted-A"));
    EXPECT_EQ(textOf(QStringLiteral("buddy-link-subtitle-I")), QStringLiteral("Invite"));
    EXPECT_EQ(textOf(QStringLiteral("buddy-link-subtitle-O")), QStringLiteral("Waiting for acceptance"));
    EXPECT_EQ(textOf(QStringLiteral("buddy-link-subtitle-B")), QStringLiteral("m***@example.test"));
    // The name contains markup characters on purpose: with plain text they show as typed instead
    // of turning bold.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("buddy-link-name-O"))->textFormat(), Qt::PlainText);
    // findChild also finds hidden widgets, so the label for the missing address is checked for
    // existing with an empty text, visible or not.
    auto *emptySubtitle = window->findChild<QLabel *>(QStringLiteral("buddy-link-subtitle-A"));
    ASSERT_TRUE(emptySubtitle);
    EXPECT_TRUE(emptySubtitle->text().isEmpty());
    // X must not have a row even as a hidden widget, which findChild would reveal.
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("buddy-accepted-X")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("buddy-empty-privacy")), nullptr);

    // Each row has a badge under the same name, so the search starts at the chat button of the
    // given link.
    const auto badge = [&](const char *linkId) -> QLabel * {
        QWidget *chat = shown(QStringLiteral("buddy-chat-") + QLatin1String(linkId));
        return chat ? chat->findChild<QLabel *>(QStringLiteral("buddy-chat-badge")) : nullptr;
    };
    // The label exists in all three rows and is merely hidden where nothing is unread: B has a
    // count of 0 and C has no chat in the answer at all.
    ASSERT_TRUE(badge("A") && badge("B") && badge("C"));
    EXPECT_TRUE(badge("A")->isVisible());
    EXPECT_EQ(badge("A")->text(), QStringLiteral("3"));
    EXPECT_FALSE(badge("B")->isVisible());
    EXPECT_FALSE(badge("C")->isVisible());
}

// The list from the server is not empty here, but its one link has no peer account. It must count
// as no linked diver, so the text for an empty list appears.
TEST_P(BuddiesPageTest, AnAcceptedLinkWithoutAnAccountAloneGivesThePrivacyText)
{
    scriptLinks(listJson({linkJson("X", "outbound", "accepted", "", "No Account")}));
    open();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(textOf(QStringLiteral("buddy-empty-privacy")),
        QStringLiteral("No linked divers yet.\n\nA name in your logbook is not a link. Only after acceptance can you "
                       "share dives. Private stays private. Buddy visibility applies only to linked accounts. "
                       "Platform is visible to all Kestrovane users."));
    // Sections without entries leave out their headings too.
    EXPECT_EQ(shown(QStringLiteral("buddy-inbound-heading")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("buddy-sent-heading")), nullptr);
}

// Goes through the refusals before the success: an unconfirmed account, a blank address and a
// used-up quota. The first two end on the page without a request; the third comes from the server.
TEST_P(BuddiesPageTest, TheInviteSendsOnlyAnAddressAndOnlyWhenConfirmed)
{
    Session unverified = window->session();
    unverified.emailVerified = false;
    open(0, unverified);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("buddy-show-qr"))->isEnabled());
    EXPECT_EQ(textOf(QStringLiteral("buddy-show-qr")), QStringLiteral("Show QR"));
    typeInto(QStringLiteral("buddy-invite-email"), QStringLiteral("lena@example.test"));
    press(QStringLiteral("buddy-invite-send"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("buddies-error")) != nullptr; }));
    // The field and the send button stay usable for an unconfirmed account, and the refusal comes
    // as a message. The QR button is disabled from the start instead.
    EXPECT_EQ(textOf(QStringLiteral("buddies-error")), QStringLiteral("Confirm your email first to invite someone."));
    close();

    Session verified = window->session();
    verified.emailVerified = true;
    open(0, verified);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("buddy-show-qr"))->isEnabled());
    // Blanks count as empty: nothing is sent, and neither an error nor a notice appears.
    for (const QString &blank : {QString(), QStringLiteral("   ")}) {
        typeInto(QStringLiteral("buddy-invite-email"), blank);
        press(QStringLiteral("buddy-invite-send"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(settled());
        EXPECT_EQ(shown(QStringLiteral("buddies-error")), nullptr);
        EXPECT_EQ(shown(QStringLiteral("buddies-notice")), nullptr);
    }
    // Covers the unconfirmed attempt and both blank ones, as the log has not been cleared in
    // between.
    EXPECT_EQ(count("POST", "/buddy-links"), 0u);

    // Answers the next send alone; the one after it reaches the server's own route.
    server->script({.method = "POST", .path = "/buddy-links", .status = 429, .body = R"({"detail":"quota"})"});
    typeInto(QStringLiteral("buddy-invite-email"), QStringLiteral("lena@example.test"));
    press(QStringLiteral("buddy-invite-send"));
    ASSERT_TRUE(waitUntil([&] { return settled() && shown(QStringLiteral("buddies-error")) != nullptr; }));
    EXPECT_EQ(
        textOf(QStringLiteral("buddies-error")), QStringLiteral("You sent too many invites today. Try again later."));
    // A failed send keeps the address, which is why the second attempt below needs no typing.
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("buddy-invite-email"))->text(), QStringLiteral("lena@example.test"));

    const std::size_t loads = count("GET", "/buddy-links");
    press(QStringLiteral("buddy-invite-send"));
    ASSERT_TRUE(waitUntil([&] { return settled() && count("GET", "/buddy-links") == loads + 1; }));
    // The refused send and the successful one; the refusal was not retried by itself.
    EXPECT_EQ(count("POST", "/buddy-links"), 2u);
    EXPECT_EQ(textOf(QStringLiteral("buddies-notice")),
        QStringLiteral("Invite sent (if this address belongs to Kestrovane)."));
    EXPECT_EQ(shown(QStringLiteral("buddies-error")), nullptr);
    // Only the successful send empties the field.
    EXPECT_TRUE(shown<QLineEdit>(QStringLiteral("buddy-invite-email"))->text().isEmpty());
}

// Uses real accounts and rows instead of scripted answers, so the lists after each action show
// what the server made of it. Accept and reject are sent on the first press; the other two wait
// for a yes in a dialog.
TEST_P(BuddiesPageTest, AcceptAndRejectActAtOnceWhileRevokeAndUnlinkAskFirst)
{
    const std::string ines = server->createUser("ines@example.test", "a good password here");
    const std::string noor = server->createUser("noor@example.test", "a good password here");
    const std::string jonas = server->createUser("jonas@example.test", "a good password here");
    const std::string tobias = server->createUser("tobias@example.test", "a good password here");
    const std::string fromInes = addLink(ines, user(), "pending");
    const std::string fromNoor = addLink(noor, user(), "pending");
    const std::string toJonas = addLink(user(), jonas, "pending");
    const std::string withTobias = addLink(user(), tobias, "accepted");
    const QString inesId = QString::fromStdString(fromInes);
    open();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    ASSERT_TRUE(shown(QStringLiteral("buddy-inbound-") + inesId));

    press(QStringLiteral("buddy-accept-") + inesId);
    // The same link moves from the received invitations to the accepted ones, so its old row must
    // be gone when the new one appears.
    ASSERT_TRUE(waitUntil([&] { return settled() && shown(QStringLiteral("buddy-accepted-") + inesId) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("buddies-notice")), QStringLiteral("Link accepted."));
    EXPECT_EQ(shown(QStringLiteral("buddy-inbound-") + inesId), nullptr);

    press(QStringLiteral("buddy-reject-") + QString::fromStdString(fromNoor));
    ASSERT_TRUE(waitUntil([&] {
        return settled() && shown(QStringLiteral("buddy-inbound-") + QString::fromStdString(fromNoor)) == nullptr;
    }));
    EXPECT_EQ(textOf(QStringLiteral("buddies-notice")), QStringLiteral("Invite declined."));

    // The button texts are key prefixes that are completed with the link's id; the dialog keys are
    // used as they stand.
    const struct
    {
        std::string link;
        const char *button;
        const char *dialog;
        const char *cancel;
        const char *yes;
        QString notice;
    } asks[] = {
        {toJonas, "buddy-invite-revoke-", "chat-invite-revoke-confirm", "chat-invite-revoke-cancel",
            "chat-invite-revoke-confirm-yes", QStringLiteral("Invite revoked.")},
        {withTobias, "buddy-unlink-", "chat-unlink-confirm", "chat-unlink-cancel", "chat-unlink-confirm-yes",
            QStringLiteral("Link removed. All shares with this buddy were revoked.")},
    };
    for (const auto &ask : asks) {
        SCOPED_TRACE(ask.dialog);
        const QString button = QLatin1String(ask.button) + QString::fromStdString(ask.link);
        // Revoking an invitation and removing a link both send a DELETE to the same kind of path,
        // so one loop can check both.
        const std::string path = "/buddy-links/" + ask.link;
        // Cancel, then a click outside: nothing is sent.
        for (bool outside : {false, true}) {
            press(button);
            ASSERT_TRUE(waitUntil([&] { return shown(QLatin1String(ask.dialog)) != nullptr; }));
            // The point (4, 4) lies in the window's corner, beside the dialog, and such a click
            // must count as a no.
            if (outside)
                clickOn(window.get(), QPoint(4, 4));
            else
                click(shown(QLatin1String(ask.cancel)));
            ASSERT_TRUE(waitUntil([&] { return shown(QLatin1String(ask.dialog)) == nullptr; }));
            // A request sent in spite of the refusal gets a turn to start before the count is
            // read.
            QCoreApplication::processEvents();
            EXPECT_EQ(count("DELETE", path), 0u);
            EXPECT_TRUE(settled());
        }
        press(button);
        ASSERT_TRUE(waitUntil([&] { return shown(QLatin1String(ask.dialog)) != nullptr; }));
        click(shown(QLatin1String(ask.yes)));
        // The count of 1 also shows that the two dismissed dialogs left nothing behind that is
        // sent along now.
        ASSERT_TRUE(waitUntil([&] { return settled() && count("DELETE", path) == 1; }));
        // The notice is waited for separately, as it need not be on screen at the moment the state
        // turns idle.
        ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("buddies-notice")) == ask.notice; }));
        EXPECT_EQ(shown(button), nullptr);
    }
}

// Needs a confirmed address, as the QR button is disabled without one. Opening the sheet must ask
// for exactly one new code, with the intent for buddies in the body.
TEST_P(BuddiesPageTest, TheQrButtonOpensAFreshJoinCode)
{
    Session verified = window->session();
    verified.emailVerified = true;
    open(0, verified);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    press(QStringLiteral("buddy-show-qr"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("join-qr-url")) != nullptr; }));
    const auto mints = server->requests("POST", "/me/join-codes");
    ASSERT_EQ(mints.size(), 1u);
    EXPECT_EQ(mints.front().body, R"({"intent":"buddy"})");
}

// Tests written with TEST_P run only through an instantiation; this one runs them once, in the
// light theme.
INSTANTIATE_TEST_SUITE_P(Themes, BuddiesPageTest, ::testing::Values(ThemeMode::Light), themeName);
