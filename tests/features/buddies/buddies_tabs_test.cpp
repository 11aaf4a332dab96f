// The chat and share tabs of the buddies sheet over the shell, against the
// local server: the conversation rows and their chat sheet, and sharing dives
// and sites with linked buddies, the shared list and its stop buttons.

#include "features/buddies/buddies_destinations.h"
#include "features/buddies/buddies_page.h"
#include "features/chat/chat_destinations.h"
#include "features/chat/chat_sheet.h"
#include "features/groups/groups_destinations.h"

#include "theme/material_icons.h"
#include "widgets/editor_window_test.h"
#include "widgets/icon_button.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>
#include <string>

namespace {

// Joins the openers the two tabs need: the sheet's own, those for groups, and the chat sheet that
// a conversation row opens.
class TabDestinations final : public BuddiesDestinations, public GroupsDestinations, public ChatDestinations
{
};

// One accepted link as JSON, seen from the inviting side. A peer id is required, because sharing
// addresses the buddy by it and not by the link's id.
std::string accepted(const std::string &id, const std::string &peer, const std::string &name)
{
    return R"({"id":")" + id + R"(","direction":"outbound","status":"accepted","peer_user_id":")" + peer
        + R"(","peer_display_name":")" + name + R"("})";
}

// Dives numbered 1 to count, the first the newest (the client lists dives
// newest first); dive 2 has no site.
std::string dives(int count)
{
    std::string out = R"({"items":[)";
    for (int i = 1; i <= count; ++i) {
        // Each dive starts a minute before the one ahead of it: dive 1 gets 199 minutes, 03:19,
        // and dive 41 gets 159, 02:39. The sum holds for counts up to 200; beyond that the minutes
        // turn negative.
        char started[32];
        std::snprintf(started, sizeof started, "2025-03-01T%02d:%02d:00Z", (200 - i) / 60, (200 - i) % 60);
        // The explicit std::string makes the plus signs join text, as two bare literals cannot be
        // added.
        out += (i > 1 ? "," : "") + std::string(R"({"id":"d)") + std::to_string(i) + R"(","started_at":")" + started
            + R"(","number":)" + std::to_string(i) + (i == 2 ? "" : R"(,"site_name":"Reef )" + std::to_string(i) + "\"")
            + "}";
    }
    return out + R"(],"total":)" + std::to_string(count) + "}";
}

} // namespace

// Works on the same sheet as the link tests, but scripts all the lists a load asks for, so rows
// and counts are known in advance.
class BuddiesTabsTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<TabDestinations>(); }

    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // Requests from the shell's start must be over before the scripts are set, or they could
        // take answers meant for the sheet.
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        server->clearLog();
    }

    // Replaces the answers for all later loads. Earlier scripts go first, so one-time answers for
    // a write must be scripted after this call. The dives number 41, one more than the share tab
    // offers, and the sites include one with a single dive, which it leaves out.
    void scriptEveryLoad(const std::string &links, const std::string &chats, const std::string &shares)
    {
        server->clearScripts();
        server->script({.method = "GET", .path = "/buddy-links", .status = 200, .body = links, .times = -1});
        server->script({.method = "GET", .path = "/me/chats", .status = 200, .body = chats, .times = -1});
        server->script({.method = "GET", .path = "/shares", .status = 200, .body = shares, .times = -1});
        server->script({.method = "GET", .path = "/dives", .status = 200, .body = dives(41), .times = -1});
        server->script({.method = "GET",
            .path = "/sites/mine",
            .status = 200,
            .body
            = R"({"items":[{"id":"s1","name":"Blue Hole","dive_count":3},{"id":"s2","name":"Once","dive_count":1}]})",
            .times = -1});
    }

    // Waits until the first load is over, so the tests can check rows straight away.
    void open(int tab)
    {
        sheetOpen.emplace(showBuddiesSheet(window.get(), *api, window->session(), tab));
        ASSERT_TRUE(waitUntil([&] { return page() && !page()->state().busy(); }));
    }

    BuddiesPage *page() const { return shown<BuddiesPage>(QStringLiteral("buddies-page")); }
    bool settled() const { return page() && !page()->state().busy(); }

    // Looks at labels only; a missing one gives a text of its own, so it cannot pass for an empty
    // label.
    QString textOf(const QString &key) const
    {
        if (QLabel *label = shown<QLabel>(key))
            return label->text();
        return QStringLiteral("(not shown)");
    }

    // Waits for the widget first, since a reload may be rebuilding the rows, and then clicks the
    // one found last.
    void press(const QString &key)
    {
        QWidget *widget = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (widget = shown(key)) != nullptr; })) << key.toStdString();
        clickInScroll(widget, QStringLiteral("buddies-list"));
    }

    std::optional<QCoro::Task<void>> sheetOpen;
};

// A row's key comes from the link's id if there is one, then from the disclosure's, and otherwise
// from the peer's. The five chats cover these steps, and also which of them read as shared
// certifications.
TEST_P(BuddiesTabsTest, ChatRowsAreKeyedByLinkDisclosureOrPeerAndOpenTheChat)
{
    scriptEveryLoad("[" + accepted("L1", "u-1", "Tobias Reyes") + "]",
        R"([{"link_id":"L1","peer_user_id":"u-1","peer_display_name":"Tobias Reyes","last_body":"<b>hi</b>","unread":2},)"
        R"({"peer_user_id":"u-2","peer_display_name":"Mara","kind":"medical_share","disclosure_id":"D1","unread":1},)"
        R"({"peer_user_id":"u-3","peer_display_name":"Ines","kind":"certification_share"},)"
        R"({"peer_user_id":"u-4","peer_display_name":"Noor","disclosure_id":"D4"},)"
        R"({"peer_user_id":"u-5","peer_display_name":"Jonas"}])",
        R"({"items":[]})");
    open(BuddiesState::Chat);
    const struct
    {
        const char *key;
        const char *subtitle;
        char16_t icon;
        // The subtitle and icon depend on more than the kind: D4 has a disclosure but no kind and
        // still reads as certifications, while u-5 has neither and reads as a chat.
        const char *badge; // "" for none
    } rows[] = {
        {"buddy-chat-row-L1", "<b>hi</b>", MaterialIcon::chatBubbleOutline, "2"},
        {"chat-share-row-D1", "Certifications shared", MaterialIcon::verified, "1"},
        {"chat-share-row-u-3", "Certifications shared", MaterialIcon::verified, ""},
        {"chat-share-row-D4", "Certifications shared", MaterialIcon::verified, ""},
        {"chat-share-row-u-5", "Chat", MaterialIcon::chatBubbleOutline, ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.key);
        QWidget *row = shown(QString::fromLatin1(r.key));
        ASSERT_TRUE(row);
        // The markup in the first message must come through as plain characters.
        EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("chat-row-subtitle"))->accessibleName(),
            QString::fromLatin1(r.subtitle));
        auto *icon = row->findChild<IconButton *>(QStringLiteral("chat-row-icon"));
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->icon(), r.icon);
        auto *badge = row->findChild<QLabel *>(QStringLiteral("chat-row-badge"));
        ASSERT_TRUE(badge);
        // An empty text starts with the terminating zero, so the first character tells whether a
        // badge is expected.
        EXPECT_EQ(badge->isVisible(), *r.badge != 0);
        if (*r.badge) {
            EXPECT_EQ(badge->text(), QString::fromLatin1(r.badge));
        }
    }

    // A row opens the chat; its close reloads the sheet.
    const std::size_t loads = server->requests("GET", "/buddy-links").size();
    // The load count was taken just before this press, so the single extra load below belongs to
    // the closing of the chat.
    press(QStringLiteral("buddy-chat-row-L1"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-sheet-page")) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("chat-peer-name"))->text(), QStringLiteral("Tobias Reyes"));
    click(shown(QStringLiteral("chat-close")));
    ASSERT_TRUE(waitUntil([&] {
        return !shown(QStringLiteral("chat-sheet-page")) && settled()
            && server->requests("GET", "/buddy-links").size() == loads + 1;
    }));

    // All three lists turn empty, because open shares as well as links can put a row on this tab.
    scriptEveryLoad("[]", "[]", R"({"items":[]})");
    run(page()->state().reload());
    EXPECT_EQ(textOf(QStringLiteral("chat-inbox-empty")),
        QStringLiteral("No chats or open shares yet.\n\nCertifications someone shares with you as instructor or centre "
                       "arrive here. Personal stays your own file."));
}

// Works through the share tab in one sitting, as the picks carry over from one step to the next.
// It checks the refusals, then sharing everything, a single site, and a buddy who is unlinked in
// the meantime.
TEST_P(BuddiesTabsTest, SharingAsksForABuddyAndSomethingThenSendsThePickedOnes)
{
    const std::string links = "[" + accepted("L1", "u-1", "Tobias Reyes") + "," + accepted("L2", "u-2", "Mara") + "]";
    scriptEveryLoad(links, "[]", R"({"items":[]})");
    open(BuddiesState::Share);
    // The fortieth dive is the last one offered, which pins the limit from both sides together
    // with the next check.
    EXPECT_TRUE(shown(QStringLiteral("share-dive-d40")));
    EXPECT_EQ(shown(QStringLiteral("share-dive-d41")), nullptr) << "the 41st dive is not offered";
    // Dive 2 has no site name in the script, so its number has to serve as the title.
    EXPECT_EQ(shown<QCheckBox>(QStringLiteral("share-dive-d2"))->text(), QStringLiteral("Dive 2"));
    EXPECT_TRUE(shown(QStringLiteral("share-site-s1")));
    EXPECT_EQ(textOf(QStringLiteral("share-site-s1-date")), QStringLiteral("3 dives"));
    EXPECT_EQ(shown(QStringLiteral("share-site-s2")), nullptr) << "a one-dive site is not offered";
    EXPECT_EQ(textOf(QStringLiteral("share-nothing")), QStringLiteral("Nothing specifically shared yet."));

    // The buddy is asked for first, then something to share. Both refusals happen on the page,
    // which is why the log has no POST afterwards.
    press(QStringLiteral("share-selected"));
    EXPECT_EQ(textOf(QStringLiteral("buddies-error")), QStringLiteral("Pick at least one buddy."));
    press(QStringLiteral("share-buddy-u-1"));
    press(QStringLiteral("share-selected"));
    EXPECT_EQ(textOf(QStringLiteral("buddies-error")), QStringLiteral("Pick dives or sites, or share everything."));
    EXPECT_TRUE(server->requests("POST", "/shares").empty());

    // Everything: empty lists, all dives, and the ticks go.
    press(QStringLiteral("share-dive-d1"));
    server->script({.method = "POST", .path = "/shares", .status = 200, .body = R"({"granted":3})"});
    press(QStringLiteral("share-all-dives"));
    ASSERT_TRUE(waitUntil([&] { return settled() && server->requests("POST", "/shares").size() == 1; }));
    const std::string sent = server->requests("POST", "/shares")[0].body;
    // The body leaves out the empty lists. Dive d1 was ticked before the press but is not named,
    // since all_dives covers it.
    EXPECT_EQ(sent, R"({"grantee_user_ids":["u-1"],"all_dives":true})");
    EXPECT_EQ(textOf(QStringLiteral("buddies-notice")), QStringLiteral("3 share(s) granted."));
    // The reload after the share may rebuild the list, so the box is looked up anew before its
    // tick is read.
    ASSERT_TRUE(waitUntil([&] { return shown<QCheckBox>(QStringLiteral("share-dive-d1")) != nullptr; }));
    EXPECT_FALSE(shown<QCheckBox>(QStringLiteral("share-dive-d1"))->isChecked());
    EXPECT_TRUE(page()->state().pickedDives().isEmpty());
    // The picked buddies survive a successful share while the ticked dives do not, so the next
    // share goes to u-1 without another pick.
    EXPECT_EQ(page()->state().pickedBuddies(), QStringList({"u-1"}));

    // A site alone is enough; nothing new reads as already on.
    press(QStringLiteral("share-site-s1"));
    server->script({.method = "POST", .path = "/shares", .status = 200, .body = R"({"granted":0})"});
    press(QStringLiteral("share-selected"));
    ASSERT_TRUE(waitUntil([&] { return settled() && server->requests("POST", "/shares").size() == 2; }));
    // With a site alone there is no dive_ids field, and all_dives is sent as false instead of
    // being left out.
    EXPECT_EQ(server->requests("POST", "/shares")[1].body,
        R"({"grantee_user_ids":["u-1"],"site_ids":["s1"],"all_dives":false})");
    EXPECT_EQ(textOf(QStringLiteral("buddies-notice")), QStringLiteral("That share was already on."));

    // A buddy unlinked on the server after being picked is not sent.
    press(QStringLiteral("share-buddy-u-2"));
    scriptEveryLoad("[" + accepted("L1", "u-1", "Tobias Reyes") + "]", "[]", R"({"items":[]})");
    run(page()->state().reload());
    EXPECT_EQ(shown(QStringLiteral("share-buddy-u-2")), nullptr);
    press(QStringLiteral("share-dive-d3"));
    server->script({.method = "POST", .path = "/shares", .status = 200, .body = R"({"granted":1})"});
    press(QStringLiteral("share-selected"));
    ASSERT_TRUE(waitUntil([&] { return settled() && server->requests("POST", "/shares").size() == 3; }));
    // Mara was ticked but is not among the grantees, so the picks are limited to the buddies who
    // are still linked. The site of the share before is gone as well.
    EXPECT_EQ(server->requests("POST", "/shares")[2].body,
        R"({"grantee_user_ids":["u-1"],"dive_ids":["d3"],"all_dives":false})");
}

// Shows what is shared now, one group per buddy, and stops a dive and a site. The share list is
// scripted for every load, so the stopped rows are still there after the reload.
TEST_P(BuddiesTabsTest, SharedNowCountsDivesAndStopsThem)
{
    scriptEveryLoad("[" + accepted("L1", "u-1", "Tobias Reyes") + "]", "[]",
        R"({"items":[{"user_id":"u-1","name":"Tobias Reyes","dives":[{"id":"d7","number":7,"started_at":"2025-03-01T10:00:00Z","site_name":"Reef"}],)"
        R"("sites":[{"id":"s1","name":"Blue Hole","dive_count":3},{"id":"s2","name":"Once","dive_count":1}]},)"
        R"({"user_id":"u-2","name":"Mara","dives":[]},)"
        R"({"user_id":"u-3","name":"Ines","dives":[{"id":"a"},{"id":"b"}]}]})");
    open(BuddiesState::Share);
    // The count is about dives alone: u-1 has one dive and two shared sites and reads "1 dive".
    // Zero takes the plural.
    EXPECT_EQ(textOf(QStringLiteral("share-group-count-u-1")), QStringLiteral("1 dive"));
    EXPECT_EQ(textOf(QStringLiteral("share-group-count-u-2")), QStringLiteral("0 dives"));
    EXPECT_EQ(textOf(QStringLiteral("share-group-count-u-3")), QStringLiteral("2 dives"));
    // Only the start is compared, because the date that follows depends on how it is formatted.
    EXPECT_TRUE(textOf(QStringLiteral("shared-dive-d7-u-1-subtitle")).startsWith(QStringLiteral("#7 · ")));
    // Dive a has neither number, date nor site. Its subtitle is an empty label, not a missing one,
    // which would read "(not shown)".
    EXPECT_EQ(textOf(QStringLiteral("shared-dive-a-u-3-subtitle")), QString());
    EXPECT_EQ(textOf(QStringLiteral("shared-site-s1-u-1-title")), QStringLiteral("All dives at Blue Hole"));
    EXPECT_EQ(
        textOf(QStringLiteral("shared-site-s1-u-1-subtitle")), QStringLiteral("3 dives: stop sharing all at once"));
    // A site with one dive gets no row for stopping all its dives at once, as the dive's own row
    // does the same.
    EXPECT_EQ(shown(QStringLiteral("shared-site-s2-u-1")), nullptr);

    server->script({.method = "DELETE", .path = "/shares/dives/d7/u-1", .status = 204});
    press(QStringLiteral("unshare-dive-d7-u-1"));
    ASSERT_TRUE(waitUntil([&] { return settled() && textOf(QStringLiteral("buddies-notice")) == "Sharing stopped."; }));
    // The reload keeps the list where it was: the row just stopped is still
    // in sight, not back at the top of the list.
    auto *list = shown<QScrollArea>(QStringLiteral("buddies-list"));
    ASSERT_TRUE(list);
    // Two conditions are needed: a position above 0 shows that the list did not jump to the top,
    // and the rectangle test shows that the whole button lies in the visible part. The button is
    // looked up at each try because the reload may replace it.
    EXPECT_TRUE(waitUntil([&] {
        QWidget *next = shown(QStringLiteral("unshare-dive-d7-u-1"));
        return next && list->verticalScrollBar()->value() > 0
            && list->viewport()->rect().contains(QRect(next->mapTo(list->viewport(), QPoint()), next->size()));
    })) << list->verticalScrollBar()->value();
    server->script({.method = "DELETE", .path = "/shares/sites/s1/u-1", .status = 204});
    // Stopping a site is one request of its own and not one for each of its three dives.
    press(QStringLiteral("unshare-site-s1-u-1"));
    ASSERT_TRUE(
        waitUntil([&] { return settled() && textOf(QStringLiteral("buddies-notice")) == "Site no longer shared."; }));
    // The paths end in the buddy's user id, so sharing stops for that one person; each press sent
    // exactly one request.
    EXPECT_EQ(server->requests("DELETE", "/shares/dives/d7/u-1").size(), 1u);
    EXPECT_EQ(server->requests("DELETE", "/shares/sites/s1/u-1").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Themes, BuddiesTabsTest, ::testing::Values(ThemeMode::Light), themeName);
