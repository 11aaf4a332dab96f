// The discovery of public groups in a window against the local server and
// its demo groups: what a search asks, the rows' lines and buttons, an
// active group's page over the sheet, a refused join, and overlapping
// searches.

#include "features/groups/discover_groups_sheet.h"

#include "features/groups/group_home_page.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/ui_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

// Drives the real sheet through its widgets and then checks three views of the outcome: the
// widgets on screen, the sheet's own state and the requests the local server logged. SetUp seeds
// the demo groups before signing in and clears the log last, so a test counts requests from an
// empty log. A test opens the sheet, waits for it to settle, presses or types, and waits again
// before it checks. The closed flag, shared by open() and watch(), tells whether the sheet's task
// has ended. Widgets are found by object name, most of them built from a group's id.
class DiscoverGroupsSheetTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        server->seedDemoGroups(demoEmail);
        session = signIn();
        // The token the fixture already holds stays in use when the session carries none.
        token = session.accessToken.value_or(token);
        host = showOverlayWindow(window, {1000, 900});
        ASSERT_TRUE(host);
        server->clearLog();
    }

    void TearDown() override
    {
        closeOverlayWindow(window);
        SignedInServerTest::TearDown();
    }

    // Starts a sheet and returns it once it is visible. A sheet from an earlier call must be gone
    // first, or findChild could hand back the old one.
    DiscoverGroupsSheet *open()
    {
        EXPECT_TRUE(waitUntil([&] { return !window->findChild<DiscoverGroupsSheet *>(); }));
        // Reset before the task starts: watch() sets the flag when the sheet ends, and a later
        // reset would wipe that out.
        closed = false;
        task.emplace(watch(showDiscoverGroupsSheet(*api, window.get(), session)));
        DiscoverGroupsSheet *sheet = nullptr;
        waitUntil([&] { return (sheet = window->findChild<DiscoverGroupsSheet *>()) && sheet->isVisible(); });
        return sheet;
    }

    // Takes the task by value, so the coroutine owns what it awaits after open() has returned.
    QCoro::Task<void> watch(QCoro::Task<void> sheet)
    {
        co_await std::move(sheet);
        closed = true;
    }

    // Handles queued events on each poll before looking, and needs both conditions: a sheet that
    // is no longer busy may still have a request travelling, and the reverse.
    bool settledSheet(DiscoverGroupsSheet *sheet)
    {
        return waitUntil([&] {
            settleQueued();
            return !sheet->busy() && nothingInFlight();
        });
    }

    // Finds a visible widget by its object name at any depth. A hidden match counts as missing, so
    // EXPECT_FALSE(shown(...)) holds for a widget that is hidden as well as for one that does not
    // exist.
    template <typename T = QWidget> T *shown(const QString &key) const
    {
        for (T *widget : window->findChildren<T *>(key)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    void press(const QString &key) { ASSERT_TRUE(pressWhenReady(window.get(), key)) << key.toStdString(); }

    // Looks the id up through the API, apart from the sheet. The exact comparison is needed
    // because a search may return other groups too. A miss is reported with ADD_FAILURE, since
    // ASSERT macros cannot be used in a function that returns a value.
    QString idOf(const QString &name)
    {
        for (const GroupCard &c : run(api->discoverGroups(token, name)).items) {
            if (c.name == name)
                return c.id;
        }
        ADD_FAILURE() << "no group " << name.toStdString();
        return {};
    }

    // Parses the query of each logged GET of /groups in log order, so index 0 is the search made
    // on opening.
    std::vector<QUrlQuery> searches() const
    {
        std::vector<QUrlQuery> out;
        for (const auto &r : server->requests("GET", "/groups"))
            out.emplace_back(QString::fromStdString(r.query));
        return out;
    }

    Session session;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    std::optional<QCoro::Task<void>> task;
    bool closed = false;
};

TEST_F(DiscoverGroupsSheetTest, SearchesOnOpeningOnSubmitAndOnTheButtonWithoutABlankQuery)
{
    DiscoverGroupsSheet *sheet = open();
    ASSERT_TRUE(settledSheet(sheet));
    ASSERT_EQ(searches().size(), 1u);
    // Asks whether the parameter exists, because queryItemValue gives an empty string both for a
    // missing q and for an empty one.
    EXPECT_FALSE(searches()[0].hasQueryItem(QStringLiteral("q")));
    EXPECT_EQ(searches()[0].queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
    EXPECT_EQ(searches()[0].queryItemValue(QStringLiteral("limit")), QStringLiteral("20"));
    EXPECT_GE(sheet->results().size(), 6);

    auto *query = shown<QLineEdit>(QStringLiteral("group-discover-q"));
    ASSERT_TRUE(query);
    query->setFocus();
    // Two spaces count as no query: the button still sends a second search, again without q.
    QTest::keyClicks(query, QStringLiteral("  "));
    press(QStringLiteral("group-discover-search"));
    ASSERT_TRUE(settledSheet(sheet));
    ASSERT_EQ(searches().size(), 2u);
    EXPECT_FALSE(searches()[1].hasQueryItem(QStringLiteral("q")));

    // With the two spaces selected, the first key replaces them, so the query is exactly "wreck".
    query->selectAll();
    QTest::keyClicks(query, QStringLiteral("wreck"));
    QTest::keyClick(query, Qt::Key_Return);
    ASSERT_TRUE(settledSheet(sheet));
    ASSERT_EQ(searches().size(), 3u);
    EXPECT_EQ(searches()[2].queryItemValue(QStringLiteral("q")), QStringLiteral("wreck"));
    QStringList names;
    for (const GroupCard &c : sheet->results())
        names << c.name;
    // The private wreck club is found by its members only.
    EXPECT_EQ(names, QStringList{QStringLiteral("North Sea Wreck Hunters")});
}

TEST_F(DiscoverGroupsSheetTest, EveryGroupButAnActiveOneOffersJoinOnlyWhenOpen)
{
    DiscoverGroupsSheet *sheet = open();
    ASSERT_TRUE(settledSheet(sheet));
    // One row per kind of button. The expected line has three parts joined by " · ", as in "Night
    // dives on the lake · Zeeland · 1". The texts hold letters outside ASCII and are therefore
    // read with fromUtf8.
    const struct
    {
        const char *name;
        const char *button; // nullptr: the open button
        const char *line;
    } cases[] = {
        {"Oosterschelde Photo Divers", "Join", "Macro and wide angle in the Oosterschelde · Zeeland · 1"},
        {"Grevelingen Night Owls", "Join", "Night dives on the lake · Zeeland · 1"},
        {"Blue Hole Freedivers", "Request", "Dahab trips twice a year · Red Sea · 1"},
        // Asked already: the request waits for the admins.
        {"North Sea Wreck Hunters", "Requested", "Wrecks off the Dutch coast · North Sea · 1"},
        {"Cenote Explorers NL", "Request", "Mexico caverns, planned from Utrecht · Yucatán · 1"},
        {"Zeeland Divers", nullptr, "Weekends in the Oosterschelde and the Grevelingen · Zeeland · 5"},
    };
    for (const auto &c : cases) {
        const QString id = idOf(QString::fromUtf8(c.name));
        auto *name = shown<QLabel>(QStringLiteral("group-discover-name-") + id);
        ASSERT_TRUE(name) << c.name;
        EXPECT_EQ(name->text(), QString::fromUtf8(c.name));
        // Plain text keeps a group name that contains markup from being rendered as rich text,
        // which QLabel's automatic format could do.
        EXPECT_EQ(name->textFormat(), Qt::PlainText);
        EXPECT_EQ(shown<QLabel>(QStringLiteral("group-discover-line-") + id)->text(), QString::fromUtf8(c.line))
            << c.name;
        auto *join = shown<QPushButton>(QStringLiteral("group-discover-join-") + id);
        QWidget *openButton = shown(QStringLiteral("group-discover-open-") + id);
        // A row shows one of the two buttons: a join button with the given text, or the open
        // button when the text is null.
        if (c.button) {
            ASSERT_TRUE(join) << c.name;
            EXPECT_EQ(join->text(), QString::fromUtf8(c.button)) << c.name;
            // Compared as std::string, since comparing two char pointers would compare addresses.
            // "Join" and "Request" must be enabled, "Requested" must not.
            EXPECT_EQ(join->isEnabled(), std::string(c.button) != "Requested") << c.name;
            EXPECT_FALSE(openButton) << c.name;
        } else {
            EXPECT_FALSE(join) << c.name;
            EXPECT_TRUE(openButton) << c.name;
        }
    }
}

TEST_F(DiscoverGroupsSheetTest, AnActiveGroupsPageOpensOverTheSheetWhichStays)
{
    DiscoverGroupsSheet *sheet = open();
    ASSERT_TRUE(settledSheet(sheet));
    const QString zeeland = idOf(QStringLiteral("Zeeland Divers"));
    press(QStringLiteral("group-discover-open-") + zeeland);
    GroupHomePage *page = nullptr;
    // The cast gives null while the top overlay is something else, so the wait lasts until the
    // group page itself is on top.
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<GroupHomePage *>(host->topContent())) != nullptr; }));
    // The card the row showed is the page's seed: its name shows at once.
    EXPECT_TRUE(page->group().has_value());
    EXPECT_EQ(page->group()->id, zeeland);
    // The sheet and the page are both on the host. back() takes off the page alone, which brings
    // the count from 2 to 1 and leaves the sheet's task running.
    EXPECT_EQ(host->count(), 2);
    host->back();
    ASSERT_TRUE(waitUntil([&] { return host->count() == 1; }));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->findChild<DiscoverGroupsSheet *>());
}

TEST_F(DiscoverGroupsSheetTest, ARefusedJoinKeepsTheResultsUnderItsTextUntilTheNextSearch)
{
    DiscoverGroupsSheet *sheet = open();
    ASSERT_TRUE(settledSheet(sheet));
    const qsizetype shownBefore = sheet->results().size();
    const QString photo = idOf(QStringLiteral("Oosterschelde Photo Divers"));
    // Scripted after the id is known, because the path contains it. The refusal covers one join:
    // the second press further down reaches the server's normal answer.
    server->script({.method = "POST",
        .path = "/groups/" + photo.toStdString() + "/join",
        .status = 409,
        .body = R"({"detail":"group_size_cap"})"});
    press(QStringLiteral("group-discover-join-") + photo);
    ASSERT_TRUE(waitUntil([&] { return sheet->error().has_value(); }));
    // The error value is set at this point; handling the queued events lets the label catch up
    // before its text is read.
    settleQueued();
    // The server's code "group_size_cap" must appear as readable copy, not as it was sent.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("group-discover-error"))->text(), QStringLiteral("This group is full."));
    EXPECT_EQ(sheet->results().size(), shownBefore);
    EXPECT_TRUE(shown(QStringLiteral("group-discover-join-") + photo));
    EXPECT_FALSE(closed);

    press(QStringLiteral("group-discover-search"));
    ASSERT_TRUE(settledSheet(sheet));
    EXPECT_FALSE(shown(QStringLiteral("group-discover-error")));

    // The same join the server takes closes the sheet.
    press(QStringLiteral("group-discover-join-") + photo);
    ASSERT_TRUE(waitUntil([&] { return closed; }));
}

TEST_F(DiscoverGroupsSheetTest, ASecondClickWhileTheRequestTravelsSendsNothing)
{
    DiscoverGroupsSheet *sheet = open();
    ASSERT_TRUE(settledSheet(sheet));
    const QString blue = idOf(QStringLiteral("Blue Hole Freedivers"));
    const std::string path = "/groups/" + blue.toStdString() + "/join";
    server->clearLog();
    // Holding the answer keeps the join under way, which gives the second click a moment to happen
    // in.
    server->script(heldUntilReleased("POST", path));
    auto *request = shown<QPushButton>(QStringLiteral("group-discover-join-") + blue);
    ASSERT_TRUE(request);
    request->click();
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", path).size() == 1u; }));
    EXPECT_FALSE(request->isEnabled());
    // click() on a disabled button does nothing in Qt, so the disabled state is what stops a
    // second request.
    request->click();
    settleQueued();
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    // Waits for the traffic to end before counting, so that a late second POST would still be in
    // the log.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(server->requests("POST", path).size(), 1u);
}

TEST_F(DiscoverGroupsSheetTest, OnlyTheNewestOfOverlappingSearchesShowsAndEndsBusy)
{
    // Must be scripted before open(), because opening the sheet sends the search that is to be
    // held.
    server->script(heldUntilReleased("GET", "/groups"));
    DiscoverGroupsSheet *sheet = open();
    ASSERT_TRUE(waitUntil([&] { return searches().size() == 1; }));
    EXPECT_TRUE(sheet->busy());
    EXPECT_TRUE(shown(QStringLiteral("group-discover-spinner")));
    // The button waits, the field's submit does not.
    EXPECT_FALSE(shown<QPushButton>(QStringLiteral("group-discover-search"))->isEnabled());
    auto *query = shown<QLineEdit>(QStringLiteral("group-discover-q"));
    query->setFocus();
    QTest::keyClicks(query, QStringLiteral("blue hole"));
    // Sends a second search while the first is held. The hold covers one request, so this one is
    // answered straight away and ends the busy state.
    QTest::keyClick(query, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !sheet->busy(); }));
    ASSERT_EQ(sheet->results().size(), 1);
    EXPECT_EQ(sheet->results().front().name, QStringLiteral("Blue Hole Freedivers"));
    // The first search's answer, every public group, comes last and is dropped.
    ASSERT_TRUE(waitUntil([&] { return answerHeldRequests(); }));
    settleQueued();
    // Still two requests: the late answer is dropped without starting another search.
    EXPECT_EQ(searches().size(), 2u);
    EXPECT_FALSE(sheet->busy());
    ASSERT_EQ(sheet->results().size(), 1);
    EXPECT_EQ(sheet->results().front().name, QStringLiteral("Blue Hole Freedivers"));
    // Checks the row on screen as well as the result list, since the two could drift apart.
    EXPECT_TRUE(shown(QStringLiteral("group-discover-row-") + sheet->results().front().id));
}
