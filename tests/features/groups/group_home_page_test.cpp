// The group page in the app's window against the local server: opening and
// loading, the tabs by the group's parts, overlapping reloads, the identity
// card by the viewer's role, the cover change and its sheets, and the
// members tab with its chat marks, invitations and leaving.

#include "features/groups/group_cover_sheet.h"
#include "features/groups/group_home_page.h"
#include "features/groups/groups_destinations.h"
#include "features/screen_waits.h"
#include "media/pick_image.h"
#include "support/png_bytes.h"

#include "shell/shell_factory.h"
#include "widgets/editor_window_test.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>

namespace {

// Stands in for the shell's sheets: each call notes the request and ends at once, so a test can
// check what the page asked for without a chat or QR sheet covering it.
class GroupPageDestinations : public GroupsDestinations
{
public:
    // Requests in the order they came, so last() is the latest. Nothing empties the lists during a
    // test; compare with an earlier size where a click may add one.
    QList<ChatSheetRequest> chats;
    QList<JoinQrRequest> qr;
    QCoro::Task<void> openChatSheet(QWidget *, HttpKestrovaneApi &, Session, ChatSheetRequest request) override
    {
        chats.append(request);
        co_return;
    }
    QCoro::Task<void> openJoinQrSheet(QWidget *, HttpKestrovaneApi &, Session, JoinQrRequest request) override
    {
        qr.append(request);
        co_return;
    }
};

// Answers a file pick from memory instead of the platform's dialog. The fixture makes it the
// active picker in SetUp and takes it away in TearDown.
class FakePicker final : public FilePicker
{
public:
    QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *, FilePickRequest) override
    {
        ++opened;
        const std::optional<QList<PlatformFile>> answer = files;
        co_return answer;
    }
    // No value stands for a dismissed dialog and is also the state at the start. A test that wants
    // a file picked must set this before it presses the device row.
    std::optional<QList<PlatformFile>> files;
    // Counts over the whole test and is not set back, so a wait for `opened > 0` says something
    // about the first pick only.
    int opened = 0;
};

// Puts single quotes around the text to make an SQL literal. The text goes in as it stands, so it
// must hold no single quote itself; the tests here pass ids of groups and media.
std::string homeSqlText(const QString &text)
{
    return "'" + text.toStdString() + "'";
}

} // namespace

// Runs each test in the app's window over freshly seeded demo groups. The usual course is open(),
// then settled(), then press() or tick() as the diver would, then a look at the widgets that show
// and at the requests the server logged. Tests change the database directly to bring about a state
// and call load() to make an open page see it.
class GroupHomePageTest : public EditorWindowTest
{
protected:
    // The member initialiser makes the recorder together with the fixture, so it is there whenever
    // the base class asks for the destinations.
    std::shared_ptr<ShellDestinations> destinations() override { return recorder; }

    void SetUp() override
    {
        EditorWindowTest::SetUp();
        server->seedDemoGroups(demoEmail);
        setActiveFilePicker(&picker);
        // The window may still be sending requests of its own. They have to end before the log is
        // cleared, or they would be counted among those of the test.
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        server->clearLog();
    }

    void TearDown() override
    {
        // Closes what a test left open, one layer at a time, letting each close take effect before
        // the next. Ten rounds at most, so a layer that refuses to go cannot hang the run; the
        // host is null if SetUp stopped early.
        for (int i = 0; i < 10 && host && host->count() > 0; ++i) {
            host->back();
            settleQueued();
        }
        // The picker is a member of this fixture and dies with it, so the global pointer must be
        // dropped first.
        setActiveFilePicker(nullptr);
        EditorWindowTest::TearDown();
    }

    // Every group the demo diver may open, by name (found through the
    // listing of the diver's own groups or the discovery).
    GroupCard group(const QString &name)
    {
        // The diver's own groups come first, so for a name in both listings the card of the own
        // listing is returned.
        for (const GroupCard &c : run(api->listMyGroups(token)).items) {
            if (c.name == name)
                return c;
        }
        for (const GroupCard &c : run(api->discoverGroups(token, name)).items) {
            if (c.name == name)
                return c;
        }
        // A function that returns a value cannot use a fatal ASSERT, so the failure is noted and
        // the test goes on with a blank card whose id is empty.
        ADD_FAILURE() << "no group " << name.toStdString();
        return {};
    }

    // Returns as soon as the page is visible, which is usually before it has loaded: a test may
    // look at the first state and must call settled() for the last one. The result is null if no
    // page came in time, so callers check it. A seed is a card the page may show before the server
    // answers; a session replaces the window's own, for instance to leave out the token.
    GroupHomePage *open(const QString &groupId, std::optional<GroupCard> seed = std::nullopt,
        std::optional<Session> session = std::nullopt)
    {
        const Session viewer = session.value_or(window->session());
        // The page closed before may still be fading out: wait until it went.
        waitUntil([&] { return !lastPage; });
        // The task is kept rather than run to its end, so the test carries on while the page is
        // open.
        opening.emplace(showGroupHomePage(*api, window.get(), groupId, viewer, std::move(seed)));
        waitUntil([&] {
            // Null whenever something other than a group page is on top, so the wait goes on until
            // the page itself is there.
            lastPage = qobject_cast<GroupHomePage *>(host->topContent());
            return lastPage && lastPage->isVisible();
        });
        return lastPage;
    }

    // True once neither the card nor the lists are loading and no rebuild is queued, so the
    // widgets match the data. Queued events run before each look, since they may start a load or a
    // rebuild. The cover's bytes are not part of this; tests wait for coverBytes() themselves.
    bool settled(GroupHomePage *page)
    {
        return waitUntil([&] {
            settleQueued();
            return !page->isLoading() && !page->isLoadingLists() && !page->isRebuildQueued();
        });
    }

    // A missing label gives a text no test expects, so the comparison fails with a readable
    // message instead of reading through a null pointer.
    QString textOf(const QString &key) const
    {
        auto *label = shown<QLabel>(key);
        return label ? label->text() : QStringLiteral("(not shown)");
    }

    // Counts since the last clearLog(). The query is not part of the path: the requests for news
    // and for discussions both count under /posts.
    std::size_t sent(const std::string &method, const std::string &path) const
    {
        return server->requests(method, path).size();
    }

    // The result follows the order of this list, not that of the layout, so it tells which tabs
    // show but not how they are arranged.
    QStringList tabsShown() const
    {
        QStringList out;
        for (const char *id : {"members", "events", "news", "discussions"}) {
            if (shown(QStringLiteral("group-home-tab-") + QLatin1String(id)))
                out << QLatin1String(id);
        }
        return out;
    }

    // Clicks the widget keyed key that shows and takes input: a sheet closed
    // before may still hold one of the same key on its way out.
    void press(const QString &key)
    {
        // Found and clicked in one go: the page may be built anew between a
        // look-up and a click, and a click that found nothing is tried again.
        ASSERT_TRUE(waitUntil([&] {
            settleQueued();
            QWidget *target = shown(key);
            // A button that is disabled while the page is busy counts as not found yet, so the
            // press waits until it is given back.
            return target && target->isEnabled() && clickInView(window.get(), target);
        })) << key.toStdString();
    }

    // Ticks the box that shows (an earlier sheet's may still be on its way out).
    void tick(const QString &key)
    {
        QWidget *box = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (box = shown<QCheckBox>(key)) != nullptr; })) << key.toStdString();
        // Scrolled into view first, because the click point below is worked out from where the box
        // stands at that moment.
        bringIntoView(box);
        // On its box: a check box takes clicks on its box and label only.
        clickOn(window.get(), box->mapTo(window.get(), QPoint(8, box->height() / 2)));
    }

    // A new account that is an active member of the group, with a link of
    // the given status to the demo diver ("" for none).
    QString member(const GroupCard &g, const std::string &email, const std::string &linkStatus,
        const std::string &membership = "active")
    {
        const std::string id = server->createUser(email, "pw pw pw pw");
        // The row carries the given membership, so "invited" makes an account that the group knows
        // but that is not an active member. An empty one leaves the account outside the group.
        if (!membership.empty())
            server->exec("INSERT INTO dive_group_members(group_id, user_id, membership, role) VALUES ("
                + homeSqlText(g.id) + ", '" + id + "', '" + membership + "', 'member')");
        // The link's id is not handed back, but it follows from the order of the calls: the first
        // link of a test is link-1, the second link-2.
        if (!linkStatus.empty())
            link(id, linkStatus);
        return QString::fromStdString(id);
    }

    // Links the demo diver, as the inviter, to an existing account; the invitee's email is read
    // from the users table. Both the id and the creation time grow with each call: the first link
    // is link-1 at 1001, the third link-3 at 1003, so of two links to one peer the later call is
    // the newer link.
    QString link(const std::string &peer, const std::string &status)
    {
        const std::string id = "link-" + std::to_string(++links);
        server->exec("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) VALUES ('"
            + id + "', '" + server->userId(demoEmail) + "', '" + peer + "', (SELECT email FROM users WHERE id = '"
            + peer + "'), '" + status + "', " + std::to_string(1000 + links) + ")");
        return QString::fromStdString(id);
    }

    std::shared_ptr<GroupPageDestinations> recorder = std::make_shared<GroupPageDestinations>();
    FakePicker picker;
    // The task of the page opened last; the next open() puts its own in this place.
    std::optional<QCoro::Task<void>> opening;
    // Turns null by itself when the page is deleted, which is what open() waits for before it
    // shows the next one.
    QPointer<GroupHomePage> lastPage;
    int links = 0;
};

// Goes through the ways a page can start: a card to show at once, a card of the wrong group, no
// token, and a group the server does not find. Each case opens a page of its own and closes it
// again.
TEST_P(GroupHomePageTest, OpensWithOrWithoutAGroupToShow)
{
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    GroupCard other = group(QStringLiteral("Red Sea Wreck Club"));
    const struct
    {
        const char *what;
        // The card handed to open(). It may be shown before the server answers only if it belongs
        // to the group asked for.
        std::optional<GroupCard> seed;
        bool token;
        int status; // the first GET /groups/{id}'s scripted answer, 0 for the route's
        // Whether the identity card is already there when open() returns, before anything has
        // settled.
        bool cardAtOnce;
        const char *error; // the text under the back button, nullptr for none
    } cases[] = {
        {"matching seed", zeeland, true, 0, true, nullptr},
        {"seed of another group", other, true, 0, false, nullptr},
        {"no token", zeeland, false, 0, true, nullptr},
        {"not found", std::nullopt, true, 404, false, "Groups"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server->clearLog();
        // Scripted before the page opens, because its first request must already meet this answer.
        if (c.status) {
            localapi::ScriptedAnswer refused;
            refused.method = "GET";
            refused.path = "/groups/" + zeeland.id.toStdString();
            refused.status = c.status;
            refused.body = R"({"error":"not_found"})";
            server->script(refused);
        }
        Session session = window->session();
        // Taken from a copy of the session, so the window itself stays signed in.
        if (!c.token)
            session.accessToken.reset();
        GroupHomePage *page = open(zeeland.id, c.seed, session);
        ASSERT_TRUE(page);
        // Looked at before settled() on purpose: later the right card would show in the case of
        // the wrong seed as well, and the case would prove nothing.
        EXPECT_EQ(shown(QStringLiteral("group-home-identity")) != nullptr, c.cardAtOnce);
        if (c.cardAtOnce && c.token) {
            EXPECT_TRUE(page->isLoadingLists());
            EXPECT_TRUE(shown(QStringLiteral("group-home-list-spinner"))) << "the lists are on their way";
        }
        if (!c.cardAtOnce) {
            EXPECT_TRUE(shown(QStringLiteral("group-home-spinner")));
        }
        if (!c.token) {
            // Waiting first gives a request sent by mistake the time to reach the log, so an empty
            // log means something.
            ASSERT_TRUE(waitUntilNoRequestInFlight());
            EXPECT_TRUE(server->requestLog().empty()) << "nothing is sent without a token";
            EXPECT_TRUE(page->isLoadingLists() == false && page->isLoading() == false);
        } else if (c.error) {
            ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-home-error")) != nullptr; }));
            EXPECT_EQ(textOf(QStringLiteral("group-home-error")), QLatin1String(c.error));
            EXPECT_TRUE(shown(QStringLiteral("group-home-back")));
        } else {
            ASSERT_TRUE(settled(page));
            EXPECT_EQ(textOf(QStringLiteral("group-home-name")), zeeland.name);
        }
        press(QStringLiteral("group-home-back"));
        ASSERT_TRUE(waitUntil([&] { return host->count() == 0; }));
        // A script left unused would otherwise answer a request of the next case.
        server->clearScripts();
    }

    // A reload the server refuses keeps the page and says why.
    GroupHomePage *page = open(zeeland.id, zeeland);
    ASSERT_TRUE(settled(page));
    localapi::ScriptedAnswer broken;
    broken.method = "GET";
    broken.path = "/groups/" + zeeland.id.toStdString();
    broken.status = 500;
    broken.body = R"({"error":"boom"})";
    server->script(broken);
    // Made before the reload, so the toast cannot come before the log is listening.
    ToastLog toasts(host);
    run(page->load());
    ASSERT_TRUE(waitUntil([&] { return !toasts.texts().isEmpty(); }));
    EXPECT_TRUE(shown(QStringLiteral("group-home-identity")));
    // A refused card must also end the loading of the lists, or their spinner would go on turning
    // for good.
    EXPECT_FALSE(page->isLoadingLists());
}

// Holds the server's answers to prove an order: the card goes alone, and its answer sets off the
// lists side by side. The second half opens a group whose member list the viewer may not see.
TEST_P(GroupHomePageTest, LoadsTheCardThenItsListsTogether)
{
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    const std::string path = "/groups/" + zeeland.id.toStdString();
    // The card is held: nothing of the lists may go before it answered.
    server->script(heldUntilReleased("GET", path));
    // Opened without a seed, so the page knows nothing of the group until the held card answers.
    GroupHomePage *page = open(zeeland.id);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return sent("GET", path) == 1; }));
    // Gives the page a chance to send a list request too early; without it the count of 0 could
    // simply have been read too soon.
    settleQueued();
    EXPECT_EQ(sent("GET", path + "/members"), 0u);
    // The four lists are held too, so all must be sent before any answers.
    for (const std::string &list : {path + "/members", path + "/events", path + "/posts"})
        server->script(heldUntilReleased("GET", list));
    // The lists' scripts must be in place before this, since the card's answer sets off their
    // requests straight away.
    server->releaseHeld();
    // No list has been released yet, so this can come true only if the page does not wait for one
    // list before it asks for the next.
    ASSERT_TRUE(waitUntil([&] {
        return sent("GET", path + "/members") == 1 && sent("GET", path + "/events") == 1
            && sent("GET", path + "/posts") == 2 && sent("GET", "/buddy-links") >= 1;
    }));
    QStringList kinds;
    // News and discussions share one path and differ in the query, so the queries tell whether
    // both kinds were asked for, whichever went first.
    for (const auto &request : server->requests("GET", path + "/posts"))
        kinds << QString::fromStdString(request.query);
    kinds.sort();
    EXPECT_TRUE(kinds.join(',').contains("discussion") && kinds.join(',').contains("news"))
        << kinds.join(',').toStdString();
    server->releaseHeld();
    ASSERT_TRUE(settled(page));
    EXPECT_EQ(tabsShown(), (QStringList{"members", "events", "news", "discussions"}));
    EXPECT_FALSE(page->members().isEmpty());
    press(QStringLiteral("group-home-back"));
    ASSERT_TRUE(waitUntil([&] { return host->count() == 0; }));

    // A public group the diver only asked to join: no member list, three tabs.
    const GroupCard hunters = group(QStringLiteral("North Sea Wreck Hunters"));
    // Emptied so that the count for the member list covers this second page alone.
    server->clearLog();
    page = open(hunters.id);
    ASSERT_TRUE(settled(page));
    EXPECT_EQ(sent("GET", "/groups/" + hunters.id.toStdString() + "/members"), 0u);
    EXPECT_EQ(tabsShown(), (QStringList{"events", "news", "discussions"}));
}

// Switches the group's parts on and off in the database and reloads one open page after each
// change. The tab bar, the selected tab, the requests sent and the posts kept must all follow.
TEST_P(GroupHomePageTest, TheTabsFollowTheGroupsParts)
{
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    const std::string path = "/groups/" + zeeland.id.toStdString();
    // An empty text becomes SQL NULL, which stands for a group that lists no parts; anything else
    // is stored as the JSON text it is.
    const auto setModules = [&](const std::string &json) {
        server->exec("UPDATE dive_groups SET modules = " + (json.empty() ? std::string("NULL") : "'" + json + "'")
            + " WHERE id = " + homeSqlText(zeeland.id));
    };
    GroupHomePage *page = open(zeeland.id, zeeland);
    ASSERT_TRUE(settled(page));
    // Select the last tab, so that hiding it falls back to the first.
    press(QStringLiteral("group-home-tab-discussions"));
    // Tabs are counted from 0, so with all four showing, discussions is number 3.
    ASSERT_TRUE(waitUntil([&] { return page->tab() == 3; }));
    // The cases build on each other, as the page stays open and keeps its tab. It begins at 3 and
    // stays there while discussions show; hiding them gives 0, and 0 holds through the remaining
    // cases. Changing the order changes the expected tabs.
    const struct
    {
        const char *what;
        // A part that is not named is on, as the first case shows with no list at all. Of two
        // entries with the same id the first one counts: news listed as off and then as on stays
        // hidden.
        std::string modules;
        QStringList tabs;
        int tab;
        // A hidden member list is not fetched either, so the reload must send no request for it.
        bool membersAsked;
    } cases[] = {
        {"none listed", "", {"members", "events", "news", "discussions"}, 3, true},
        {"discussions off: the selection falls back", R"([{"id":"discussions","enabled":false}])",
            {"members", "events", "news"}, 0, true},
        {"members off", R"([{"id":"members","enabled":false}])", {"events", "news", "discussions"}, 0, false},
        {"news off", R"([{"id":"news","enabled":false},{"id":"news","enabled":true}])",
            {"members", "events", "discussions"}, 0, true},
        {"none visible",
            R"([{"id":"members","enabled":false},{"id":"events","enabled":false},{"id":"news","enabled":false},)"
            R"({"id":"discussions","enabled":false}])",
            {}, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setModules(c.modules);
        // Emptied between the change and the reload, so the counts below belong to this reload
        // alone.
        server->clearLog();
        run(page->load());
        ASSERT_TRUE(settled(page));
        EXPECT_EQ(tabsShown(), c.tabs);
        EXPECT_EQ(page->tab(), c.tab);
        EXPECT_EQ(sent("GET", path + "/members") > 0, c.membersAsked);
        // With no tab left the whole bar goes, rather than standing there empty.
        EXPECT_EQ(shown(QStringLiteral("group-home-tabs")) != nullptr, !c.tabs.isEmpty());
        // Hiding the tab is not enough: posts fetched by an earlier case must be dropped from the
        // page as well.
        if (!c.tabs.contains("news")) {
            EXPECT_TRUE(page->newsPosts().isEmpty()) << "emptied on the load";
        } else {
            EXPECT_FALSE(page->newsPosts().isEmpty());
        }
    }
}

// Two loads overlap and the older one answers last. The name in the database is changed between
// them so that the two answers can be told apart; the late answer must not replace what the newer
// load showed.
TEST_P(GroupHomePageTest, OfTwoQuickReloadsTheNewerCardStays)
{
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    const std::string path = "/groups/" + zeeland.id.toStdString();
    GroupHomePage *page = open(zeeland.id, zeeland);
    ASSERT_TRUE(settled(page));
    // The older reload's card is read late, after the newer one showed.
    localapi::ScriptedAnswer slow;
    slow.method = "GET";
    slow.path = path;
    slow.delay = std::chrono::milliseconds(1500);
    server->script(slow);
    server->clearLog();
    // Kept as a task and not awaited, so that the second load can start while this one is still
    // waiting.
    QCoro::Task<void> older = page->load();
    // The slow script has to be taken by the older load. Starting the newer one before the server
    // has seen the first request could give the delay to the wrong one.
    ASSERT_TRUE(waitUntil([&] { return sent("GET", path) == 1; }));
    server->exec("UPDATE dive_groups SET name = 'Zeeland Divers Club' WHERE id = " + homeSqlText(zeeland.id));
    QCoro::Task<void> newer = page->load();
    ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("group-home-name")) == "Zeeland Divers Club"; }));
    // Set back while the slow answer is still waiting, so the older load reads "Zeeland Divers"
    // and the newer one has "Zeeland Divers Club". With equal names the last check would pass
    // whichever card stayed.
    server->exec("UPDATE dive_groups SET name = 'Zeeland Divers' WHERE id = " + homeSqlText(zeeland.id));
    ASSERT_TRUE(waitUntil([&] { return server->requests("GET", path).size() == 2 && !page->isLoadingLists(); }));
    // The late answer must have arrived, and the queued events after it must have run, before the
    // name is read; otherwise the check would come too early to notice a wrong overwrite.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    EXPECT_EQ(textOf(QStringLiteral("group-home-name")), QStringLiteral("Zeeland Divers Club"));
}

// Opens the same page as an admin, as a plain member and as the admin of a frozen group, and
// compares which buttons and parts of the card show. Blank texts are mixed in to see which lines
// they take away.
TEST_P(GroupHomePageTest, TheIdentityCardByTheViewersRole)
{
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    const GroupCard wrecks = group(QStringLiteral("Red Sea Wreck Club"));
    const GroupCard frozen = group(QStringLiteral("Bonaire 2021 crew"));
    // Spaces only, not empty: a text without visible characters must count as blank too.
    server->exec("UPDATE dive_groups SET tagline = '   ', region = '   ', about = 'Wrecks only.' WHERE id = "
        + homeSqlText(wrecks.id));
    server->exec("UPDATE dive_groups SET about = '  ' WHERE id = " + homeSqlText(frozen.id));
    const QStringList buttons{"group-home-back", "group-cover", "group-qr", "group-edit"};
    const struct
    {
        const char *what;
        GroupCard group;
        QStringList buttons;
        // What else the card shows, in the order of the checks below; the leave button stands for
        // the chips. A blank tagline and a blank region differ: the tagline's box stays, while the
        // region's line goes.
        bool frozenNotice, chips, tagline, region, about;
    } cases[] = {
        {"admin", zeeland, {"group-home-back", "group-cover", "group-qr", "group-edit"}, false, true, true, true, true},
        {"member, blank tagline and region", wrecks, {"group-home-back"}, false, true, true, false, true},
        {"frozen admin", frozen, {"group-home-back", "group-qr", "group-edit"}, true, false, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GroupHomePage *page = open(c.group.id);
        ASSERT_TRUE(settled(page));
        QStringList seen;
        // Collected in the order of the key list, so the result can be compared as a whole and an
        // extra button fails the case just as a missing one does.
        for (const QString &key : buttons) {
            if (shown(key))
                seen << key;
        }
        EXPECT_EQ(seen, c.buttons);
        EXPECT_EQ(shown(QStringLiteral("group-home-frozen")) != nullptr, c.frozenNotice);
        EXPECT_EQ(shown(QStringLiteral("group-leave")) != nullptr, c.chips);
        EXPECT_EQ(shown(QStringLiteral("group-home-tagline-box")) != nullptr, c.tagline);
        EXPECT_EQ(shown(QStringLiteral("group-home-region")) != nullptr, c.region);
        EXPECT_EQ(shown(QStringLiteral("group-home-about")) != nullptr, c.about);
        EXPECT_EQ(textOf(QStringLiteral("group-home-stat-members")), QString::number(page->group()->membersCount));
        // Plain text makes a group name that contains markup show as it was typed instead of being
        // rendered.
        EXPECT_EQ(shown<QLabel>(QStringLiteral("group-home-name"))->textFormat(), Qt::PlainText);
        press(QStringLiteral("group-home-back"));
        ASSERT_TRUE(waitUntil([&] { return host->count() == 0; }));
    }
    // "About" needs its part switched on.
    server->exec("UPDATE dive_groups SET modules = '[{\"id\":\"about\",\"enabled\":false}]' WHERE id = "
        + homeSqlText(zeeland.id));
    GroupHomePage *page = open(zeeland.id);
    ASSERT_TRUE(settled(page));
    EXPECT_FALSE(shown(QStringLiteral("group-home-about")));
    EXPECT_EQ(shown(QStringLiteral("group-edit"))->accessibleName(), QStringLiteral("Edit group"));
    EXPECT_EQ(shown(QStringLiteral("group-edit"))->toolTip(), QStringLiteral("Edit group"));
    // The QR button opens the shell's join QR sheet for the group.
    press(QStringLiteral("group-qr"));
    // The recorder stands in for the shell, so the request itself is checked: its intent and the
    // group it is for.
    ASSERT_TRUE(waitUntil([&] { return !recorder->qr.isEmpty(); }));
    EXPECT_EQ(recorder->qr.last().intent, QStringLiteral("group"));
    EXPECT_EQ(recorder->qr.last().groupId, zeeland.id);
}

// Follows the group's cover through reloads, through the sheets when they are dismissed, and
// through a pick from the library, from the device and by keyboard. The steps share one page and
// each starts from the cover the step before left.
TEST_P(GroupHomePageTest, TheCoverComesFromTheLibraryOrTheDevice)
{
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    const std::string me = server->userId(demoEmail);
    const QString clean = QString::fromStdString(server->addMedia(me, "image/png", pngBytes(Qt::red).toStdString()));
    const QString pending
        = QString::fromStdString(server->addMedia(me, "image/png", pngBytes(Qt::green).toStdString()));
    const QString video = QString::fromStdString(server->addMedia(me, "video/mp4", "not really a video"));
    // The video is marked clean as well, so when the library leaves it out the reason is its type
    // and not its scan status. The pending picture is the opposite case: the right type, but not
    // cleared.
    server->exec(
        "UPDATE media SET scan_status = 'clean' WHERE id IN (" + homeSqlText(clean) + ", " + homeSqlText(video) + ")");
    server->exec("UPDATE media SET scan_status = 'pending' WHERE id = " + homeSqlText(pending));
    GroupHomePage *page = open(zeeland.id, zeeland);
    ASSERT_TRUE(settled(page));
    // The bytes come by a request of their own, which settled() does not wait for.
    ASSERT_TRUE(waitUntil([&] { return page->coverBytes().has_value(); }));
    // The page shows the bytes on its next rebuild, queued when they came.
    ASSERT_TRUE(settled(page));
    EXPECT_FALSE(shown(QStringLiteral("group-home-mark"))) << "the cover shows, not the letter mark";
    // The cover through reloads: an unchanged id keeps the picture without
    // fetching it again; a changed one drops the old picture at once and
    // shows the new one when it came; a broken one leaves the navy band.
    const QString fresh
        = QString::fromStdString(server->addMedia(me, "image/png", pngBytes(Qt::blue, QSize(160, 90)).toStdString()));
    const QString broken = QString::fromStdString(server->addMedia(me, "image/png", "not a picture at all"));
    const struct
    {
        const char *what;
        QString cover;
        bool held; // the new cover's bytes wait until released
        bool picture; // a picture shows in the end
    } covers[] = {
        {"unchanged", *zeeland.coverMediaId, false, true},
        {"changed", fresh, true, true},
        {"broken", broken, false, false},
    };
    for (const auto &c : covers) {
        SCOPED_TRACE(c.what);
        const std::string path = "/media/" + c.cover.toStdString() + "/content";
        // The log is not cleared in this loop, so requests are judged against the count from
        // before the reload.
        const std::size_t fetches = sent("GET", path);
        // Read before the reload, while the page still has the previous cover. The first case sets
        // the id it already has and gives false; the second compares with the seeded cover and the
        // third with the second's, and both give true.
        const bool changed = page->group()->coverMediaId != c.cover;
        server->exec("UPDATE dive_groups SET cover_media_id = " + homeSqlText(c.cover)
            + " WHERE id = " + homeSqlText(zeeland.id));
        if (c.held)
            server->script(heldUntilReleased("GET", path));
        run(page->load());
        ASSERT_TRUE(settled(page));
        if (!changed) {
            EXPECT_TRUE(page->coverBytes().has_value());
            // A second fetch sent by mistake must have reached the log before the requests are
            // counted.
            ASSERT_TRUE(waitUntilNoRequestInFlight());
            EXPECT_EQ(sent("GET", path), fetches) << "fetched once";
            EXPECT_FALSE(shown(QStringLiteral("group-home-mark")));
            continue;
        }
        if (c.held) {
            ASSERT_TRUE(waitUntil([&] { return sent("GET", path) > fetches; }));
            // With the new bytes held back, this shows the time in between: the page has the new
            // id but no picture yet, and must show the letter mark rather than the old cover.
            settleQueued();
            EXPECT_FALSE(page->coverBytes().has_value()) << "the old picture is gone";
            EXPECT_TRUE(shown(QStringLiteral("group-home-mark")));
            server->releaseHeld();
        }
        // Bytes also arrive for the broken cover. They are kept but cannot be read as a picture,
        // so the letter mark stays although coverBytes() has a value.
        ASSERT_TRUE(waitUntil([&] { return page->coverBytes().has_value(); }));
        ASSERT_TRUE(settled(page));
        EXPECT_EQ(shown(QStringLiteral("group-home-mark")) == nullptr, c.picture);
    }

    // Dismissing a step sends nothing and gives the button back.
    for (const char *step : {"source", "library", "picker"}) {
        SCOPED_TRACE(step);
        server->clearLog();
        press(QStringLiteral("group-cover"));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-cover-logbook")) != nullptr; }));
        EXPECT_TRUE(page->isCoverBusy());
        if (QLatin1String(step) == QLatin1String("source")) {
            host->back();
        } else if (QLatin1String(step) == QLatin1String("library")) {
            press(QStringLiteral("group-cover-logbook"));
            // Waits for the clean picture first. Once that row is there the list has loaded, so
            // the absence of the other two is not just a matter of time.
            ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-library-media-") + clean) != nullptr; }));
            EXPECT_FALSE(shown(QStringLiteral("group-library-media-") + pending)) << "not cleared yet";
            EXPECT_FALSE(shown(QStringLiteral("group-library-media-") + video));
            host->back();
        } else {
            // No files stands for a dialog closed without a choice.
            picker.files.reset();
            press(QStringLiteral("group-cover-device"));
            ASSERT_TRUE(waitUntil([&] { return picker.opened > 0; }));
        }
        ASSERT_TRUE(waitUntil([&] { return !page->isCoverBusy(); }));
        // Requests still on their way would not show in the log yet, and the two checks for
        // nothing sent would pass too soon.
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        EXPECT_TRUE(server->requests("POST", "/media/" + clean.toStdString() + "/attach").empty());
        EXPECT_TRUE(server->requests("POST", "/media/upload").empty());
        ASSERT_TRUE(waitUntil([&] {
            auto *button = shown<QAbstractButton>(QStringLiteral("group-cover"));
            return button && button->isEnabled();
        }));
    }

    // A library pick links the picture as the group's hero, and the page shows it.
    server->clearLog();
    press(QStringLiteral("group-cover"));
    press(QStringLiteral("group-cover-logbook"));
    press(QStringLiteral("group-library-media-") + clean);
    ASSERT_TRUE(waitUntil([&] { return !page->isCoverBusy(); }));
    const auto attach = server->requests("POST", "/media/" + clean.toStdString() + "/attach");
    ASSERT_EQ(attach.size(), 1u);
    const boost::json::object body = jsonBodyOf(attach.front());
    EXPECT_EQ(body.at("entity_type").as_string(), "group");
    EXPECT_EQ(body.at("entity_id").as_string(), zeeland.id.toStdString());
    EXPECT_EQ(body.at("role").as_string(), "hero");
    // The test does not call load() here: the page has to take over the new cover id and fetch its
    // bytes by itself after the pick.
    ASSERT_TRUE(waitUntil([&] { return page->group()->coverMediaId == clean && page->coverBytes().has_value(); }));

    // A device pick uploads and links the file as the hero.
    picker.files = QList<PlatformFile>{{QStringLiteral("reef.png"), pngBytes(Qt::blue, QSize(200, 120))}};
    server->clearLog();
    press(QStringLiteral("group-cover"));
    press(QStringLiteral("group-cover-device"));
    ASSERT_TRUE(waitUntil([&] { return !page->isCoverBusy(); }));
    // The server chooses the id of an upload, so it is recognised by being another than the
    // library pick made just before. The attach request is then looked up under that id.
    ASSERT_TRUE(waitUntil([&] { return page->group()->coverMediaId && *page->group()->coverMediaId != clean; }));
    const auto linked = server->requests("POST", "/media/" + page->group()->coverMediaId->toStdString() + "/attach");
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(jsonBodyOf(linked.front()).at("entity_type").as_string(), "group");
    EXPECT_EQ(jsonBodyOf(linked.front()).at("role").as_string(), "hero");
    ASSERT_TRUE(waitUntil([&] { return page->coverBytes().has_value(); }));
    ASSERT_TRUE(settled(page));
    EXPECT_FALSE(shown(QStringLiteral("group-home-mark")));

    // The keyboard picks as well: each sheet's first row has the focus and
    // Enter takes it.
    server->clearLog();
    press(QStringLiteral("group-cover"));
    // Enter goes to whatever has the focus, so it may be pressed only once the row has it.
    ASSERT_TRUE(waitUntil([&] {
        QWidget *row = shown(QStringLiteral("group-cover-logbook"));
        return row && row->hasFocus();
    }));
    pressKey(window.get(), Qt::Key_Return);
    const QString prefix = QStringLiteral("group-library-media-");
    QString focused;
    // Which picture comes first in the library is not assumed. The focused row's object name ends
    // in the media id, so cutting off the prefix gives the picture that Enter will take.
    ASSERT_TRUE(waitUntil([&] {
        QWidget *row = QApplication::focusWidget();
        focused = row && row->isVisible() ? row->objectName() : QString();
        return focused.startsWith(prefix);
    }));
    const QString picked = focused.mid(prefix.size());
    pressKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !page->isCoverBusy(); }));
    EXPECT_EQ(server->requests("POST", "/media/" + picked.toStdString() + "/attach").size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return page->group()->coverMediaId == picked; }));
}

// Calls the loader directly, without a page. It asks for card, original and thumb in turn and
// stops at the first answer that succeeds with a body; a 200 with an empty body counts as a miss,
// just as a 404 or a 500 does.
TEST_P(GroupHomePageTest, MediaBytesTryTheVariantsInTurn)
{
    const std::string me = server->userId(demoEmail);
    const QString item = QString::fromStdString(server->addMedia(me, "image/png", pngBytes(Qt::red).toStdString()));
    const std::string path = "/media/" + item.toStdString() + "/content";
    // The variants are asked for one after the other, so the scripts answer
    // them in turn; the log then shows which variant each answer went to.
    const auto answer = [&](const std::string &, int status, const std::string &body) {
        localapi::ScriptedAnswer a;
        a.method = "GET";
        a.path = path;
        a.status = status;
        a.body = body;
        server->script(a);
    };
    const struct
    {
        const char *what;
        // In the order the loader should ask, ending with the answer it should take. The same list
        // feeds the scripts and gives the expected queries.
        std::vector<std::tuple<std::string, int, std::string>> answers;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"card", {{"variant=card", 200, "CARD"}}, QByteArray("CARD")},
        {"empty card, then original", {{"variant=card", 200, ""}, {"variant=original", 200, "ORIG"}},
            QByteArray("ORIG")},
        {"only thumb", {{"variant=card", 404, "{}"}, {"variant=original", 500, "{}"}, {"variant=thumb", 200, "TH"}},
            QByteArray("TH")},
        {"all failing", {{"variant=card", 404, "{}"}, {"variant=original", 404, "{}"}, {"variant=thumb", 404, "{}"}},
            std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same picture is used in all cases, so bytes kept from the case before could answer
        // this one without a request.
        MediaBytesCache::clearAll();
        server->clearScripts();
        server->clearLog();
        std::vector<std::string> asked;
        for (const auto &[query, status, body] : c.answers) {
            answer(query, status, body);
            asked.push_back(query);
        }
        EXPECT_EQ(run(loadGroupMediaBytes(token, *api, item)), c.bytes);
        std::vector<std::string> sent;
        for (const localapi::LoggedRequest &request : server->requests("GET", path))
            sent.push_back(request.query);
        // Equal lists also prove that nothing is asked for after a good answer: the first case
        // must send one request, not three.
        EXPECT_EQ(sent, asked) << "each variant asked once, in this order";
    }
}

// Makes two picks in a row on the photo choice used for events. The bytes of the first, from the
// library, arrive after the second, from the device, is complete, and they must not take over the
// preview.
TEST_P(GroupHomePageTest, ASlowLibraryLoadNeverCoversALaterDevicePick)
{
    const std::string me = server->userId(demoEmail);
    const QString item = QString::fromStdString(server->addMedia(me, "image/png", pngBytes(Qt::red).toStdString()));
    server->exec("UPDATE media SET scan_status = 'clean' WHERE id = " + homeSqlText(item));
    // Shown on a sheet by itself, without a group page. The first two names are the key of its
    // button and the prefix of its preview's key, which the checks below rely on.
    auto *choice = new GroupCoverChoice(*api, window->session(),
        {QStringLiteral("group-event-photo"), QStringLiteral("group-event-photo-preview-"), "groupEventPhoto"},
        std::nullopt, std::nullopt);
    openSheet(choice);
    // With the cache empty the picture has to be fetched, so the held answer really does keep it
    // back.
    MediaBytesCache::clearAll();
    // The row's thumbnail and the pick's own load both wait.
    localapi::ScriptedAnswer held = heldUntilReleased("GET", "/media/" + item.toStdString() + "/content");
    // Two requests go to the same path, and the script has to hold both of them.
    held.times = 2;
    server->script(held);
    press(QStringLiteral("group-event-photo"));
    press(QStringLiteral("group-cover-logbook"));
    press(QStringLiteral("group-library-media-") + item);
    ASSERT_TRUE(waitUntil([&] { return choice->libraryPick().has_value() && !choice->photoBusy(); }))
        << "the pick is made while its bytes are still on their way";
    const QByteArray file = pngBytes(Qt::blue, QSize(90, 60));
    picker.files = QList<PlatformFile>{{QStringLiteral("boat.png"), file}};
    press(QStringLiteral("group-event-photo"));
    press(QStringLiteral("group-cover-device"));
    ASSERT_TRUE(waitUntil([&] { return choice->pickedBytes().has_value() && !choice->photoBusy(); }));
    // Released only now, when the device pick is complete, so the library's bytes are certain to
    // come last.
    server->releaseHeld();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    EXPECT_FALSE(choice->libraryPick().has_value());
    // A file that is not uploaded has no media id, so the word "device" takes its place, also at
    // the end of the preview's key.
    EXPECT_EQ(choice->coverMediaId(), QStringLiteral("device"));
    EXPECT_TRUE(shown(QStringLiteral("group-event-photo-preview-device")));
    ASSERT_TRUE(choice->previewBytes());
    EXPECT_NE(*choice->previewBytes(), pngBytes(Qt::red));
}

// Sets up four kinds of member and clicks each one's tile: the viewer, a peer with a pending link,
// one with an accepted link and one with two. A chat may open over an accepted link only, and the
// tile carries a chat mark in just those cases.
TEST_P(GroupHomePageTest, MemberTilesOpenChatsOnlyOverAcceptedLinks)
{
    GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    // The order of these calls fixes the ids expected below: pending gets link-1, accepted link-2,
    // twice link-3, and the extra link after them link-4.
    const QString pending = member(zeeland, "pending@example.test", "pending");
    const QString accepted = member(zeeland, "accepted@example.test", "accepted");
    const QString twice = member(zeeland, "twice@example.test", "accepted");
    const QString secondLink = link(twice.toStdString(), "accepted");
    const QString me = QString::fromStdString(server->userId(demoEmail));
    GroupHomePage *page = open(zeeland.id, zeeland);
    ASSERT_TRUE(settled(page));
    // The links are awaited too, because the chat marks and the clicks depend on them.
    ASSERT_TRUE(waitUntil([&] { return !page->buddyLinks().isEmpty(); }));
    settleQueued();
    const struct
    {
        const char *what;
        QString userId;
        std::optional<QString> chatLink; // the link the chat opens over, none for no chat
    } cases[] = {
        {"own tile", me, std::nullopt},
        {"pending link", pending, std::nullopt},
        {"accepted link", accepted, QStringLiteral("link-2")},
        {"two accepted links: the first", twice, QStringLiteral("link-3")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget *tile = shown(QStringLiteral("group-member-") + c.userId);
        ASSERT_TRUE(tile);
        EXPECT_EQ(shown(QStringLiteral("group-member-chat-") + c.userId) != nullptr, c.chatLink.has_value());
        // The recorder keeps the chats of earlier cases, so a new one shows as growth by one.
        const qsizetype before = recorder->chats.size();
        ASSERT_TRUE(clickInView(window.get(), tile));
        // Gives a chat opened by mistake the time to be recorded before the count is compared.
        settleQueued();
        if (!c.chatLink) {
            EXPECT_EQ(recorder->chats.size(), before);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return recorder->chats.size() == before + 1; }));
        EXPECT_EQ(recorder->chats.last().linkId, *c.chatLink);
        EXPECT_EQ(recorder->chats.last().peerUserId, c.userId);
        // The chat's title and picture must be those of the page's own member list, so the
        // expected values are taken from there.
        const auto member = std::find_if(page->members().begin(), page->members().end(),
            [&](const GroupMembership &m) { return m.userId == c.userId; });
        ASSERT_NE(member, page->members().end());
        EXPECT_EQ(recorder->chats.last().peerName, member->displayName);
        EXPECT_EQ(recorder->chats.last().peerAvatarMediaId, member->avatarMediaId);
    }
    // Guards the numbering the cases rely on: were the extra link to become link-3, the case with
    // two links would no longer check that the older one is taken.
    EXPECT_NE(secondLink, QStringLiteral("link-3"));
    EXPECT_TRUE(shown(QStringLiteral("group-member-admin-") + me)) << "the viewer's own tile says Admin too";
}

// Checks whom the invite sheet offers and in which order the invitations go out, first with both
// accepted by the server and then with the first one refused.
TEST_P(GroupHomePageTest, InvitationsGoOneByOneInTickingOrder)
{
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    const std::string a = server->createUser("a@example.test", "pw pw pw pw");
    const std::string b = server->createUser("b@example.test", "pw pw pw pw");
    link(a, "accepted");
    link(b, "accepted");
    // On a button a single "&" marks a shortcut key and is not drawn, so a name with one shows
    // whether the sheet keeps it readable.
    server->exec("UPDATE users SET display_name = 'Anna & Bas' WHERE id = '" + a + "'");
    // Both have an accepted link, so it can only be their place in the group that keeps them off
    // the sheet.
    const QString invited = member(zeeland, "invited@example.test", "accepted", "invited");
    const QString inGroup = member(zeeland, "in@example.test", "accepted");
    const QString qa = QString::fromStdString(a);
    const QString qb = QString::fromStdString(b);
    const std::string invitePath = "/groups/" + zeeland.id.toStdString() + "/invites";
    GroupHomePage *page = open(zeeland.id, zeeland);
    ASSERT_TRUE(settled(page));
    ASSERT_TRUE(waitUntil([&] { return !page->buddyLinks().isEmpty(); }));

    // Dismissed: nothing is sent, nothing reloads.
    server->clearLog();
    press(QStringLiteral("group-member-invite"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-invite-send")) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("group-invite-peer-") + invited)) << "already invited";
    EXPECT_FALSE(shown(QStringLiteral("group-invite-peer-") + inGroup)) << "already a member";
    EXPECT_EQ(shownButtonText(shown<QAbstractButton>(QStringLiteral("group-invite-peer-") + qa)),
        QStringLiteral("Anna & Bas"));
    // Nothing is ticked yet, so there is nobody to send to.
    EXPECT_FALSE(shown<QAbstractButton>(QStringLiteral("group-invite-send"))->isEnabled());
    host->back();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_TRUE(server->requestLog().empty());

    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "A refused" : "both sent");
        // Made anew for each run, so a toast of one run cannot count for the other.
        ToastLog toasts(host);
        if (refused) {
            // The first run left both peers invited, and invited peers are not offered again.
            // Their rows are removed, and the reload below makes the open page forget them as
            // well.
            server->exec("DELETE FROM dive_group_members WHERE group_id = " + homeSqlText(zeeland.id)
                + " AND user_id IN ('" + a + "', '" + b + "')");
            localapi::ScriptedAnswer notLinked;
            notLinked.method = "POST";
            notLinked.path = invitePath;
            notLinked.status = 403;
            notLinked.body = R"({"error":"group_invite_not_linked"})";
            server->script(notLinked);
            run(page->load());
            ASSERT_TRUE(settled(page));
        }
        server->clearLog();
        press(QStringLiteral("group-member-invite"));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-invite-send")) != nullptr; }));
        // Ticks B, then A, then takes B off and puts it on again. B now stands behind A, so the
        // order must be A, B; a list that kept the first tick of each would give B, A.
        tick(QStringLiteral("group-invite-peer-") + qb);
        tick(QStringLiteral("group-invite-peer-") + qa);
        tick(QStringLiteral("group-invite-peer-") + qb);
        tick(QStringLiteral("group-invite-peer-") + qb);
        press(QStringLiteral("group-invite-send"));
        // The page fetches its card again when the invitations are done, after a refusal too, so
        // this request marks the end of the run.
        ASSERT_TRUE(waitUntil([&] { return sent("GET", "/groups/" + zeeland.id.toStdString()) > 0; }));
        ASSERT_TRUE(settled(page));
        QStringList order;
        for (const auto &request : server->requests("POST", invitePath))
            order << QString::fromStdString(std::string(jsonBodyOf(request).at("user_id").as_string()));
        if (refused) {
            EXPECT_EQ(order, QStringList{qa}) << "the run stops at the first refusal";
            EXPECT_TRUE(toasts.contains(QStringLiteral("You can only invite linked buddies.")));
        } else {
            EXPECT_EQ(order, (QStringList{qa, qb}));
            EXPECT_TRUE(toasts.texts().isEmpty());
        }
    }
}

// Tries to leave twice: as the last admin, where the server refuses and the page stays, and as a
// plain member, where the page closes by itself.
TEST_P(GroupHomePageTest, LeavingClosesThePageUnlessTheLastAdminTries)
{
    const GroupCard wrecks = group(QStringLiteral("Red Sea Wreck Club"));
    const GroupCard frozenOut = group(QStringLiteral("Zeeland Divers"));
    // The demo diver becomes the only admin of Zeeland Divers.
    server->exec("UPDATE dive_group_members SET role = 'member' WHERE group_id = " + homeSqlText(frozenOut.id)
        + " AND user_id <> '" + server->userId(demoEmail) + "'");
    ToastLog toasts(host);
    GroupHomePage *page = open(frozenOut.id);
    ASSERT_TRUE(settled(page));
    press(QStringLiteral("group-leave"));
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("The last admin cannot leave.")); }));
    // The refusal must not close the page; it is still the one layer on the host.
    EXPECT_EQ(host->count(), 1);
    press(QStringLiteral("group-home-back"));
    ASSERT_TRUE(waitUntil([&] { return host->count() == 0; }));

    page = open(wrecks.id);
    ASSERT_TRUE(settled(page));
    press(QStringLiteral("group-leave"));
    ASSERT_TRUE(waitUntil([&] { return host->count() == 0; }));
    EXPECT_EQ(server->requests("POST", "/groups/" + wrecks.id.toStdString() + "/members/me/leave").size(), 1u);
}

// Follows a join link from the address to the group's page, with a scripted answer that names the
// group joined.
TEST_P(GroupHomePageTest, AJoinLinkOpensThePageOfTheJoinedGroup)
{
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    ASSERT_TRUE(window->session().groups);
    // The path's star takes whatever code the link carries. The body is put together from three
    // pieces around the id and reads {"group_id":"..."}.
    server->script({.method = "POST",
        .path = "/me/join/*",
        .status = 200,
        .body = R"({"group_id":")" + zeeland.id.toStdString() + R"("})"});
    window->acceptJoinUri(QUrl(QStringLiteral("https://kestrovane.com/j/invite-1")));
    press(QStringLiteral("join-confirm-accept"));
    // The name is awaited and not just the page, since it is the name that tells which group was
    // opened.
    ASSERT_TRUE(waitUntil([&] {
        auto *name = shown<QLabel>(QStringLiteral("group-home-name"));
        return name && name->text() == zeeland.name;
    }));
    EXPECT_TRUE(shown<GroupHomePage>(QStringLiteral("group-home-page")));
}
// Runs each TEST_P above once, in the light theme. A further theme in this list would run all of
// them again.
INSTANTIATE_TEST_SUITE_P(Themes, GroupHomePageTest, ::testing::Values(ThemeMode::Light), themeName);

namespace {

// Notes, as each group page shows, whether it comes in through a fade.
class ShowWatch : public QObject
{
public:
    // One entry for each time a group page is shown, in order: true if it had an opacity effect at
    // that moment.
    QList<bool> fading;

protected:
    // Sits on the application object and so sees the events of all widgets; others than group
    // pages are passed over.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // The effect is read while the page is being shown, because it is taken off again when
            // the fade ends and a later look would miss it.
            if (auto *page = qobject_cast<GroupHomePage *>(watched))
                fading.append(qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect()) != nullptr);
        }
        // Never holds an event back, so watching does not change how the app behaves.
        return false;
    }
};

} // namespace

// The running app's own root and shell, as the program builds them.
class GroupPageInTheShippedShellTest : public RootWindowTest
{
protected:
    // Builds the window by hand with the shell factory of the app, signs in and waits for the
    // shell. The order counts: the factory is set before the window is made, and the watch starts
    // last so that its list begins with the test.
    void SetUp() override
    {
        RootWindowTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        AppWindow::setShellFactory(appShellFactory([] { return std::make_shared<GroupsDestinations>(); }));
        server->seedDemoGroups(demoEmail);
        window = std::make_unique<AppWindow>(*api, *offline, settings, std::make_unique<MemorySessionStore>(), &hub);
        window->theme().setTransitionDuration(0);
        window->resize(1000, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const Session session = signIn();
        // Both are stored under the user's id before onSignedIn(), so they are already in place
        // when the window goes to its home, which must be the shell.
        SpotlightStore(session.userId.value_or(QString())).mark();
        IntentStore(session.userId.value_or(QString())).save({.done = true});
        window->onSignedIn(session);
        ASSERT_TRUE(waitForHome(AppWindow::Home::Shell));
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        qApp->installEventFilter(&watch);
    }

    void TearDown() override
    {
        // The watch is a member of the fixture, so the application must let go of it before it is
        // destroyed.
        qApp->removeEventFilter(&watch);
        RootWindowTest::TearDown();
        // The factory belongs to the class and not to one window, so it would otherwise carry over
        // into the tests that follow.
        AppWindow::setShellFactory({});
    }

    // Several widgets may have the same key, such as a page on its way out and the next one, so
    // hidden ones are skipped and the first visible one is taken.
    template <typename T = QWidget> T *shown(const QString &key) const
    {
        for (T *widget : window->findChildren<T *>(key)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Follows a join link whose answer names the group, says yes to it and
    // waits for the page of that group.
    GroupHomePage *followJoinLink(const QString &groupId, const QString &name)
    {
        server->script({.method = "POST",
            .path = "/me/join/*",
            .status = 200,
            .body = R"({"group_id":")" + groupId.toStdString() + R"("})"});
        // The counter gives each call a link of its own: invite-1, then invite-2.
        window->acceptJoinUri(QUrl(QStringLiteral("https://kestrovane.com/j/invite-%1").arg(++joins)));
        QWidget *accept = nullptr;
        if (!waitUntil([&] { return (accept = shown(QStringLiteral("join-confirm-accept"))) != nullptr; }))
            return nullptr;
        clickOn(window.get(), centreOf(window.get(), accept));
        GroupHomePage *page = nullptr;
        // The page and its label are looked up afresh in each round, and the name has to match
        // too, as the page may be visible before its card has loaded.
        waitUntil([&] {
            auto *label = shown<QLabel>(QStringLiteral("group-home-name"));
            page = shown<GroupHomePage>(QStringLiteral("group-home-page"));
            return page && label && label->text() == name;
        });
        return page;
    }

    ShowWatch watch;
    int joins = 0;
};

// Opens the joined group twice in the shell the app ships with: with animations, where the page
// fades in and then loses its effect, and with them switched off, where it must show without one.
TEST_F(GroupPageInTheShippedShellTest, AJoinLinkOpensThePageOfTheJoinedGroupWithAFade)
{
    GroupCard zeeland;
    for (const GroupCard &c : run(api->listMyGroups(window->session().accessToken.value_or(QString()))).items) {
        if (c.name == QLatin1String("Zeeland Divers"))
            zeeland = c;
    }
    // A blank card would mean that the group was not in the listing, and everything after it would
    // fail for the wrong reason.
    ASSERT_FALSE(zeeland.id.isEmpty());
    ASSERT_TRUE(window->session().groups);
    GroupHomePage *page = followJoinLink(zeeland.id, zeeland.name);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->group());
    EXPECT_EQ(page->group()->id, zeeland.id);
    EXPECT_EQ(OverlayHost::of(window.get())->topContent(), page) << "on the window's overlay layer";
    // Comparing the whole list also shows that the page came up once, not twice.
    EXPECT_EQ(watch.fading, QList<bool>{true}) << "it comes in through a fade";
    EXPECT_TRUE(waitUntil([&] { return page->graphicsEffect() == nullptr; })) << "and paints straight after it";

    // Without animations the page is there at once.
    QWidget *back = shown(QStringLiteral("group-home-back"));
    ASSERT_TRUE(back);
    clickOn(window.get(), centreOf(window.get(), back));
    // The first page must be gone before the next link is followed, or the helper could find the
    // old page, which has the same name.
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("group-home-page")); }));
    window->setAnimationsEnabled(false);
    page = followJoinLink(zeeland.id, zeeland.name);
    ASSERT_TRUE(page);
    // The first entry is from the opening with the fade; the second page must add a false.
    EXPECT_EQ(watch.fading, (QList<bool>{true, false}));
}
