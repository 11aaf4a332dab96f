// The events tab of the group page in the app's window against the local
// server's demo groups: the cards' place lines, who may change an event, the
// answers, the menu with the horizon and delete, refusals, and creating and
// editing events through the editor with their covers.

#include "features/groups/group_cover_sheet.h"
#include "features/groups/group_event_sheet.h"
#include "features/groups/group_home_page.h"
#include "features/groups/groups_destinations.h"
#include "features/screen_waits.h"
#include "media/pick_image.h"
#include "support/png_bytes.h"

#include "widgets/editor_window_test.h"
#include "widgets/satellite_chip.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <boost/json.hpp>

namespace {

// Makes an SQL literal out of an id, so ev-1 becomes 'ev-1' with its quotes. The text goes in as
// it stands, so callers pass only ids that hold no quote of their own.
std::string sqlText(const QString &text)
{
    return "'" + text.toStdString() + "'";
}

} // namespace

// Fixture that puts events into the demo groups by SQL, opens a group's page in the real window
// and works it by widget key. Most tests follow one pattern: store events, openEvents, clear the
// server's log, press, wait for the request, then settled() before reading widgets.
class GroupEventsTabTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<GroupsDestinations>(); }

    void SetUp() override
    {
        // The base comes first: the server used on the next lines is its work.
        EditorWindowTest::SetUp();
        server->seedDemoGroups(demoEmail);
        me = server->userId(demoEmail);
        // Requests still under way from opening the window would otherwise land in the log after
        // it is cleared and spoil the counts.
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        server->clearLog();
    }

    void TearDown() override
    {
        // Pages are popped while the window and server still stand. The limit of ten keeps a page
        // that will not go from hanging the run, and the test of host covers a SetUp that ended
        // early.
        for (int i = 0; i < 10 && host && host->count() > 0; ++i) {
            host->back();
            settleQueued();
        }
        EditorWindowTest::TearDown();
    }

    // Finds a demo group by its exact name, first among the user's own groups and then through
    // discovery, which is how a group the user has not joined is found. With no match the test is
    // marked failed but goes on with an empty card.
    GroupCard group(const QString &name)
    {
        for (const GroupCard &c : run(api->listMyGroups(token)).items) {
            if (c.name == name)
                return c;
        }
        for (const GroupCard &c : run(api->discoverGroups(token, name)).items) {
            if (c.name == name)
                return c;
        }
        ADD_FAILURE() << "no group " << name.toStdString();
        return {};
    }

    // An event stored straight into the group; its id.
    QString addEvent(const GroupCard &g, const char *title, const std::string &creator, const char *place,
        std::optional<double> lat, std::optional<double> lon, std::optional<std::string> siteId = std::nullopt)
    {
        // Ids run ev-1, ev-2 and so on. GoogleTest builds a new fixture for each test, so the
        // numbering starts over each time.
        const QString id = QStringLiteral("ev-") + QString::number(++events);
        // A missing number becomes SQL NULL, which lets a test store half a position.
        // std::to_string keeps six decimals, so 51.6451234 is stored as 51.645123.
        const auto number = [](std::optional<double> v) { return v ? std::to_string(*v) : std::string("NULL"); };
        // An absent place is the empty string, while an absent site or coordinate is NULL. Title,
        // place and creator are put between quotes unescaped, so they must not contain one.
        server->exec("INSERT INTO group_events(id, group_id, title, body, starts_at, site_id, place_text, latitude, "
                     "longitude, created_by, created_at) VALUES ("
            + sqlText(id) + ", " + sqlText(g.id) + ", '" + title + "', '', 1780000000, "
            + (siteId ? "'" + *siteId + "'" : std::string("NULL")) + ", '" + place + "', " + number(lat) + ", "
            + number(lon) + ", '" + creator + "', 1)");
        return id;
    }

    // Opens the group's page on its events tab, loaded.
    GroupHomePage *openEvents(const GroupCard &g)
    {
        // A page opened earlier must be gone first, or the wait below could take it for the new
        // one.
        waitUntil([&] { return !page; });
        // The task is held in a member because the page stays open long after this function
        // returns.
        opening.emplace(showGroupHomePage(*api, window.get(), g.id, window->session()));
        waitUntil([&] {
            // The cast gives null while something else is on top, so the wait goes on until the
            // group page itself is there and visible.
            page = qobject_cast<GroupHomePage *>(host->topContent());
            return page && page->isVisible();
        });
        // Null tells the caller that the page never came or never finished loading, which is why
        // the tests wrap this call in ASSERT_TRUE.
        if (!page || !settled())
            return nullptr;
        // The tab is pressed only when its body is not showing already.
        if (!shown(QStringLiteral("group-home-body-events")))
            press(QStringLiteral("group-home-tab-events"));
        waitUntil([&] { return shown(QStringLiteral("group-home-body-events")) != nullptr; });
        return page;
    }

    // Waits until the page has come to rest. Queued events are run on each round before the flags
    // are read, and a page that has been destroyed never counts as settled.
    bool settled()
    {
        return waitUntil([&] {
            settleQueued();
            // Settled: nothing loading, nothing sent, and what came in is built.
            return page && !page->isLoading() && !page->isLoadingLists() && nothingInFlight()
                && !page->isRebuildQueued();
        });
    }

    // Clicks the widget with this key as soon as it is shown, enabled and can be clicked. The
    // ASSERT leaves only this helper, not the test that called it, so a failed press is recorded
    // and the test runs on.
    void press(const QString &key)
    {
        ASSERT_TRUE(waitUntil([&] {
            settleQueued();
            // Looked up anew on each round, since a rebuild of the page may replace the widget
            // between two tries.
            QWidget *target = shown(key);
            return target && target->isEnabled() && clickInView(window.get(), target);
        })) << key.toStdString();
    }

    // Opens the card's menu and clicks its item.
    void choose(const QString &eventId, const QString &itemKey)
    {
        press(QStringLiteral("group-event-menu-") + eventId);
        QMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The menu carries its button's key with "-menu" added, and is looked for under the
            // window.
            menu = window->findChild<QMenu *>(QStringLiteral("group-event-menu-") + eventId + QStringLiteral("-menu"));
            return menu && menu->isVisible();
        }));
        // Found by object name and not by its text, so a change of wording does not break the
        // click.
        QAction *item = menu->findChild<QAction *>(itemKey);
        ASSERT_TRUE(item) << itemKey.toStdString();
        // An action is no widget and cannot be clicked itself, so the click goes to the middle of
        // the area the menu gives it.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    // The texts of the card's menu in their order. A card without a menu button gives an empty
    // list, which is how the tests say that there is no menu.
    QStringList menuItems(const QString &eventId)
    {
        QStringList out;
        if (!shown(QStringLiteral("group-event-menu-") + eventId))
            return out;
        press(QStringLiteral("group-event-menu-") + eventId);
        QMenu *menu = nullptr;
        waitUntil([&] {
            menu = window->findChild<QMenu *>(QStringLiteral("group-event-menu-") + eventId + QStringLiteral("-menu"));
            return menu && menu->isVisible();
        });
        if (!menu)
            return out;
        for (QAction *action : menu->actions())
            out << action->text();
        menu->close();
        // The menu has to be off the screen before the next press, as it could cover the target.
        waitUntil([&] { return !menu || !menu->isVisible(); });
        return out;
    }

    QString textOf(const QString &key) const
    {
        auto *label = shown<QLabel>(key);
        return label ? label->text() : QStringLiteral("(not shown)");
    }

    // Counts the matching requests since the log was last cleared, so a count means something only
    // next to its clearLog.
    std::size_t sent(const std::string &method, const std::string &path) const
    {
        return server->requests(method, path).size();
    }

    // The editor that shows now, none when none does.
    GroupEventSheet *visibleEditor() const
    {
        // A closed sheet can still be a child of the window for a while, so visibility decides and
        // not mere existence.
        for (GroupEventSheet *sheet : window->findChildren<GroupEventSheet *>()) {
            if (sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    // Waits for an editor to show and returns null if none does in time; callers assert on it
    // before they type.
    GroupEventSheet *editor()
    {
        GroupEventSheet *sheet = nullptr;
        waitUntil([&] { return (sheet = visibleEditor()) != nullptr; });
        return sheet;
    }

    // Replaces the text of a line edit by key strokes, as a user would, so that textEdited is
    // emitted, which setText does not do. Other kinds of field are not found by this helper.
    void type(const QString &key, const QString &text)
    {
        QLineEdit *edit = shown<QLineEdit>(key);
        ASSERT_TRUE(edit) << key.toStdString();
        bringIntoView(edit);
        edit->setFocus();
        edit->selectAll();
        // Clears the old text explicitly, so typing an empty text would leave the field empty.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    std::string me;
    int events = 0;
    std::optional<QCoro::Task<void>> opening;
    // Becomes null when the page is destroyed. openEvents and the loop over two groups wait for
    // that to know the old page is gone.
    QPointer<GroupHomePage> page;
};

// Four events cover the cases: a place text alone, a full position alone, a place with half a
// position, and half a position alone. A lone latitude or longitude must never appear on a card.
TEST_P(GroupEventsTabTest, TheCardsShowThePlaceAndOnlyAWholePosition)
{
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    const QString place = addEvent(zeeland, "Shore dive", me, "Den Osse", std::nullopt, std::nullopt);
    const QString coords = addEvent(zeeland, "Wreck search", me, "", 51.6451234, 3.9219876);
    const QString half = addEvent(zeeland, "Half a position", me, "Ouwerkerk", 51.6, std::nullopt);
    const QString nothing = addEvent(zeeland, "Somewhere", me, "", std::nullopt, 3.9);
    ASSERT_TRUE(openEvents(zeeland));
    EXPECT_EQ(textOf(QStringLiteral("group-event-place-") + place), QStringLiteral("Den Osse"));
    // Coordinates are shown with four decimals, so 3.9219876 is rounded up to 3.9220.
    EXPECT_EQ(textOf(QStringLiteral("group-event-place-") + coords), QStringLiteral("51.6451, 3.9220"));
    EXPECT_EQ(textOf(QStringLiteral("group-event-place-") + half), QStringLiteral("Ouwerkerk"));
    // With no place text and only a longitude there is no line at all, not an empty one.
    EXPECT_FALSE(shown(QStringLiteral("group-event-place-") + nothing));
    auto *title = shown<QLabel>(QStringLiteral("group-event-title-") + place);
    ASSERT_TRUE(title);
    // Plain text keeps a title that contains markup from being rendered as rich text.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    // The seeded bridge dive: its answers counted, its start in local time.
    for (const GroupEvent &event : page->events()) {
        if (event.title != QLatin1String("Bridge dive at slack tide"))
            continue;
        EXPECT_EQ(textOf(QStringLiteral("group-event-when-") + event.id), groupEventStartText(event.startsAt));
        QWidget *stats = shown(QStringLiteral("group-event-stats-") + event.id);
        ASSERT_TRUE(stats);
        QStringList cells;
        for (QLabel *label : stats->findChildren<QLabel *>())
            cells << label->text();
        // The cells come as count then label, in the order going, maybe, declined.
        EXPECT_EQ(cells,
            (QStringList{QStringLiteral("1"), QStringLiteral("Going"), QStringLiteral("1"), QStringLiteral("Maybe"),
                QStringLiteral("1"), QStringLiteral("Declined")}));
    }
}

TEST_P(GroupEventsTabTest, ACreatorWhoIsNoAdminManagesOnlyTheirOwnEvent)
{
    const GroupCard wrecks = group(QStringLiteral("Red Sea Wreck Club"));
    // The test means nothing if the user is an admin here, so the demo data is checked first.
    ASSERT_FALSE(wrecks.isAdmin());
    const std::string mara = server->userId("mara.lindqvist@kestrovane.local");
    const QString own = addEvent(wrecks, "My wreck day", me, "Hurghada", std::nullopt, std::nullopt);
    const QString theirs = addEvent(wrecks, "Thistlegorm", mara, "", std::nullopt, std::nullopt);
    ASSERT_TRUE(openEvents(wrecks));
    // One row for each event: whether the edit button shows, and the exact menu. The user's own
    // event has a place text but no site, so its menu offers delete and no horizon.
    const struct
    {
        QString id;
        bool pencil;
        QStringList menu;
    } cases[] = {
        {own, true, {QStringLiteral("Delete event")}},
        {theirs, false, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(shown(QStringLiteral("group-event-edit-") + c.id) != nullptr, c.pencil) << c.id.toStdString();
        EXPECT_EQ(menuItems(c.id), c.menu) << c.id.toStdString();
        // Every active member answers.
        EXPECT_TRUE(shown(QStringLiteral("group-event-rsvp-yes-") + c.id));
    }
    // Creating is open to a member who is no admin.
    EXPECT_TRUE(shown(QStringLiteral("group-event-new")));
}

TEST_P(GroupEventsTabTest, AnswersTheHorizonAndDeleteGoToTheServerAndReload)
{
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    // The site row goes in before the event that refers to it.
    server->exec("INSERT INTO sites(id, owner_id, name, latitude, longitude, created_at) VALUES ('site-bridge', '" + me
        + "', 'Zeelandbrug', 51.615, 3.887, 1)");
    const QString atSite = addEvent(zeeland, "Bridge at slack", me, "Zeelandbrug", 51.615, 3.887, "site-bridge");
    const QString ashore = addEvent(zeeland, "Shore dive", me, "Den Osse", std::nullopt, std::nullopt);
    ASSERT_TRUE(openEvents(zeeland));
    // Order counts as well as content here, and only the event linked to a site offers the
    // horizon.
    EXPECT_EQ(menuItems(atSite), (QStringList{QStringLiteral("Add to Horizon"), QStringLiteral("Delete event")}));
    EXPECT_EQ(menuItems(ashore), QStringList{QStringLiteral("Delete event")});

    // An answer, then the same answer again: each is sent, each reloads.
    const std::string rsvp = "/groups/" + zeeland.id.toStdString() + "/events/" + atSite.toStdString() + "/rsvp";
    // Reading the group's card marks a reload: the checks below count GETs of this path to tell
    // whether the page loaded again.
    const std::string card = "/groups/" + zeeland.id.toStdString();
    server->clearLog();
    press(QStringLiteral("group-event-rsvp-maybe-") + atSite);
    ASSERT_TRUE(waitUntil([&] { return sent("GET", card) == 1; }));
    // The GET is logged when it reaches the server, which is before the page has built the answer,
    // so the chips are read only after this.
    ASSERT_TRUE(settled());
    ASSERT_EQ(sent("PUT", rsvp), 1u);
    EXPECT_EQ(jsonBodyOf(server->requests("PUT", rsvp).front()), (boost::json::object{{"status", "maybe"}}));
    auto *maybe = shown<SatelliteChip>(QStringLiteral("group-event-rsvp-maybe-") + atSite);
    ASSERT_TRUE(maybe);
    EXPECT_TRUE(maybe->isSelected());
    EXPECT_FALSE(shown<SatelliteChip>(QStringLiteral("group-event-rsvp-yes-") + atSite)->isSelected());
    // Pressing the chosen answer again must not take it back: a second PUT goes out and the chip
    // stays selected. The log is not cleared in between, hence the counts of 2.
    press(QStringLiteral("group-event-rsvp-maybe-") + atSite);
    ASSERT_TRUE(waitUntil([&] { return sent("GET", card) == 2; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(sent("PUT", rsvp), 2u);
    EXPECT_TRUE(shown<SatelliteChip>(QStringLiteral("group-event-rsvp-maybe-") + atSite)->isSelected());

    // The horizon: the site goes on the diver's wish list, no question
    // asked, and a toast says so.
    server->clearLog();
    {
        // The log must exist before the click to catch the toast. Its block ends it, so the
        // refusal further down is checked with a log of its own.
        ToastLog toasts(host);
        choose(atSite, QStringLiteral("group-event-horizon-") + atSite);
        ASSERT_TRUE(waitUntil([&] { return sent("GET", card) == 1; }));
        EXPECT_EQ(
            sent("POST", "/groups/" + zeeland.id.toStdString() + "/events/" + atSite.toStdString() + "/horizon"), 1u);
        ASSERT_TRUE(settled());
        EXPECT_TRUE(toasts.contains(QStringLiteral("Site on Horizon")));
    }

    // A refusal is a toast, and nothing reloads.
    server->clearLog();
    // The refusal's detail code must reach the user as the sentence awaited below, not as the raw
    // code.
    server->script({.method = "PUT", .path = rsvp, .status = 403, .body = R"({"detail":"group_frozen"})"});
    ToastLog toasts(host);
    press(QStringLiteral("group-event-rsvp-yes-") + atSite);
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("This group is frozen.")); }));
    ASSERT_TRUE(settled());
    // Read only after settling, so a late reload would be counted. The chip on the next line still
    // shows the earlier answer, not the refused one.
    EXPECT_EQ(sent("GET", card), 0u);
    EXPECT_TRUE(shown<SatelliteChip>(QStringLiteral("group-event-rsvp-maybe-") + atSite)->isSelected());

    // Delete goes at once, without a question, and the card goes with the reload.
    server->clearLog();
    // No dialog is answered between this click and the reload, so a confirmation added later would
    // make the wait below time out.
    choose(ashore, QStringLiteral("group-event-delete-") + ashore);
    ASSERT_TRUE(waitUntil([&] { return sent("GET", card) == 1; }));
    EXPECT_EQ(sent("DELETE", "/groups/" + zeeland.id.toStdString() + "/events/" + ashore.toStdString()), 1u);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(shown(QStringLiteral("group-event-") + ashore));
    EXPECT_TRUE(shown(QStringLiteral("group-event-") + atSite));
}

// Two ways to be shut out: not being an active member, and being an admin of a frozen group.
// Reading the counts still works in both.
TEST_P(GroupEventsTabTest, OutsidersAndFrozenGroupsSeeTheCountsButCannotAnswer)
{
    const GroupCard outside = group(QStringLiteral("Blue Hole Freedivers"));
    const GroupCard frozen = group(QStringLiteral("Bonaire 2021 crew"));
    ASSERT_FALSE(outside.isActive());
    ASSERT_TRUE(frozen.frozen && frozen.isAdmin());
    const std::string noor = server->userId("noor.haddad@kestrovane.local");
    for (const GroupCard &g : {outside, frozen}) {
        // In the frozen group the event is the user's own and the user is an admin, so only the
        // freeze can account for the missing buttons.
        const QString id = addEvent(g, "Dive day", g.frozen ? me : noor, "Dahab", std::nullopt, std::nullopt);
        ASSERT_TRUE(openEvents(g)) << g.name.toStdString();
        EXPECT_TRUE(shown(QStringLiteral("group-event-stats-") + id)) << g.name.toStdString();
        for (const char *key : {"group-event-rsvp-yes-", "group-event-edit-", "group-event-menu-"})
            EXPECT_FALSE(shown(QLatin1String(key) + id)) << key << g.name.toStdString();
        EXPECT_FALSE(shown(QStringLiteral("group-event-new"))) << g.name.toStdString();
        // The card takes no taps: no editor opens.
        press(QStringLiteral("group-event-open-") + id);
        // Lets a queued opening run first, so that the absence checked next is a real one.
        settleQueued();
        EXPECT_FALSE(window->findChild<GroupEventSheet *>()) << g.name.toStdString();
        host->back();
        // The next group must not start while this page still exists.
        waitUntil([&] { return !page; });
    }
}

// Follows a new event from the editor to the server: the fields, the start in UTC, then the cover
// linked to the event just created.
TEST_P(GroupEventsTabTest, ANewEventGoesOutInUtcWithItsPositionAndItsLibraryCover)
{
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    const QString item = QString::fromStdString(server->addMedia(me, "image/png", pngBytes(Qt::red).toStdString()));
    server->exec("UPDATE media SET scan_status = 'clean' WHERE id = " + sqlText(item));
    ASSERT_TRUE(openEvents(zeeland));
    server->clearLog();
    press(QStringLiteral("group-event-new"));
    GroupEventSheet *sheet = editor();
    ASSERT_TRUE(sheet);
    type(QStringLiteral("group-event-title"), QStringLiteral("Night dive"));
    auto *body = shown<QPlainTextEdit>(QStringLiteral("group-event-body"));
    // Typed directly, because the body is a multi-line edit and the type helper handles line edits
    // only.
    body->setFocus();
    QTest::keyClicks(body, QStringLiteral("Torches"));
    type(QStringLiteral("group-event-place"), QStringLiteral("Den Osse"));
    // A decimal comma here and a point in the longitude: both must be accepted, and "51,75" has to
    // go out as the number 51.75.
    type(QStringLiteral("group-event-lat"), QStringLiteral("51,75"));
    type(QStringLiteral("group-event-lon"), QStringLiteral("3.9"));
    press(QStringLiteral("group-event-photo"));
    press(QStringLiteral("group-cover-logbook"));
    press(QStringLiteral("group-library-media-") + item);
    // The pick reaches the sheet some time after the click, and saving before that could send the
    // event without its cover.
    ASSERT_TRUE(waitUntil([&] { return sheet->coverChoice()->libraryPick().has_value(); }));
    // Read before saving, since the sheet may be gone afterwards.
    const QDateTime starts = sheet->starts();
    press(QStringLiteral("group-event-save"));
    const std::string events = "/groups/" + zeeland.id.toStdString() + "/events";
    ASSERT_TRUE(waitUntil([&] { return sent("POST", events) == 1; }));
    // The attach call can only follow the create, because it names the new event's id.
    ASSERT_TRUE(waitUntil([&] { return sent("POST", "/media/" + item.toStdString() + "/attach") == 1; }));
    ASSERT_TRUE(settled());
    const boost::json::object sentBody = jsonBodyOf(server->requests("POST", events).front());
    EXPECT_EQ(sentBody.at("title"), "Night dive");
    EXPECT_EQ(sentBody.at("body"), "Torches");
    EXPECT_EQ(sentBody.at("place_text"), "Den Osse");
    EXPECT_DOUBLE_EQ(sentBody.at("latitude").to_number<double>(), 51.75);
    EXPECT_DOUBLE_EQ(sentBody.at("longitude").to_number<double>(), 3.9);
    const QString startsAt = QString::fromUtf8(sentBody.at("starts_at").as_string().c_str());
    EXPECT_TRUE(startsAt.endsWith(QStringLiteral(".000Z"))) << startsAt.toStdString();
    // Compares instants, so the result does not depend on the time zone of the machine running the
    // test.
    EXPECT_EQ(QDateTime::fromString(startsAt, Qt::ISODateWithMs), starts.toUTC());
    QString created;
    // The id is given by the server, so the event is looked up by its title in the reloaded page.
    for (const GroupEvent &event : page->events()) {
        if (event.title == QLatin1String("Night dive"))
            created = event.id;
    }
    ASSERT_FALSE(created.isEmpty());
    const boost::json::object attach
        = jsonBodyOf(server->requests("POST", "/media/" + item.toStdString() + "/attach").front());
    EXPECT_EQ(attach.at("entity_type"), "group_event");
    EXPECT_EQ(attach.at("entity_id"), created.toStdString().c_str());
    EXPECT_EQ(attach.at("role"), "hero");
    // The picture arrives separately from the event list, so a settled page may not show it yet
    // and it gets a wait of its own.
    ASSERT_TRUE(waitUntil([&] {
        QWidget *cover = shown(QStringLiteral("group-event-cover-") + created);
        return cover && cover->property("hasCover").toBool();
    }));
}

TEST_P(GroupEventsTabTest, APatchWithoutAPositionSendsNoneAndARefusedCreateKeepsWhatWasTyped)
{
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    const QString ashore = addEvent(zeeland, "Shore dive", me, "Den Osse", std::nullopt, std::nullopt);
    ASSERT_TRUE(openEvents(zeeland));
    server->clearLog();
    press(QStringLiteral("group-event-edit-") + ashore);
    // The fields exist only once the editor shows, so this wait has to come before the typing.
    ASSERT_TRUE(editor());
    type(QStringLiteral("group-event-title"), QStringLiteral("Shore dive at dawn"));
    press(QStringLiteral("group-event-save"));
    const std::string patched = "/groups/" + zeeland.id.toStdString() + "/events/" + ashore.toStdString();
    ASSERT_TRUE(waitUntil([&] { return sent("PATCH", patched) == 1; }));
    ASSERT_TRUE(settled());
    const boost::json::object patch = jsonBodyOf(server->requests("PATCH", patched).front());
    EXPECT_EQ(patch.at("title"), "Shore dive at dawn");
    // The keys must be absent altogether; a null would count as contained and fail here.
    EXPECT_FALSE(patch.contains("latitude"));
    EXPECT_FALSE(patch.contains("longitude"));
    EXPECT_EQ(textOf(QStringLiteral("group-event-title-") + ashore), QStringLiteral("Shore dive at dawn"));

    // The server refuses the new event: no cover goes out, and the editor
    // comes back with what was typed.
    const QString item = QString::fromStdString(server->addMedia(me, "image/png", pngBytes(Qt::red).toStdString()));
    server->exec("UPDATE media SET scan_status = 'clean' WHERE id = " + sqlText(item));
    const std::string events = "/groups/" + zeeland.id.toStdString() + "/events";
    // The scripted failure is meant for the first save alone: the second save at the end has to
    // get through.
    server->script({.method = "POST", .path = events, .status = 500, .body = R"({"detail":"boom"})"});
    ToastLog toasts(host);
    press(QStringLiteral("group-event-new"));
    GroupEventSheet *sheet = editor();
    ASSERT_TRUE(sheet);
    type(QStringLiteral("group-event-title"), QStringLiteral("Boat day"));
    type(QStringLiteral("group-event-place"), QStringLiteral("Zierikzee"));
    type(QStringLiteral("group-event-lat"), QStringLiteral("51.65"));
    type(QStringLiteral("group-event-lon"), QStringLiteral("3.917"));
    press(QStringLiteral("group-event-photo"));
    press(QStringLiteral("group-cover-logbook"));
    press(QStringLiteral("group-library-media-") + item);
    ASSERT_TRUE(waitUntil([&] { return sheet->coverChoice()->libraryPick().has_value(); }));
    // Cleared after the picking, so that the counts and the scan of the log below cover only what
    // saving causes.
    server->clearLog();
    // Tracks the first sheet to its destruction. The raw pointer must not be used after the save.
    const QPointer<GroupEventSheet> first(sheet);
    press(QStringLiteral("group-event-save"));
    ASSERT_TRUE(waitUntil([&] { return sent("POST", events) == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !toasts.texts().isEmpty(); }));
    GroupEventSheet *again = nullptr;
    // Both parts are needed: the old sheet is gone and another one is visible. The old sheet
    // alone, still closing, would not prove that the editor came back.
    ASSERT_TRUE(waitUntil([&] { return !first && (again = visibleEditor()) != nullptr; }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("group-event-title"))->text(), QStringLiteral("Boat day"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("group-event-place"))->text(), QStringLiteral("Zierikzee"));
    // The fallback of 0 turns a lost latitude into a failed comparison instead of an exception.
    EXPECT_DOUBLE_EQ(again->latitude().value_or(0), 51.65);
    ASSERT_TRUE(again->coverChoice()->libraryPick().has_value());
    EXPECT_EQ(again->coverChoice()->libraryPick()->id, item);
    // The preview of the picked picture may be read again; nothing is linked or uploaded.
    for (const auto &request : server->requestLog())
        EXPECT_FALSE(request.method != "GET" && request.path.rfind("/media/", 0) == 0)
            << request.method << " " << request.path;

    // Saved again, it goes out with its cover (the click goes to the button
    // itself: the refusal's toast may still lie over the bottom of the sheet).
    QTest::mouseClick(shown<QPushButton>(QStringLiteral("group-event-save")), Qt::LeftButton);
    // Two in all, the refused create and this one, as the log was not cleared between them.
    ASSERT_TRUE(waitUntil([&] { return sent("POST", events) == 2; })) << sent("POST", events);
    ASSERT_TRUE(waitUntil([&] { return sent("POST", "/media/" + item.toStdString() + "/attach") == 1; }));
    ASSERT_TRUE(settled());
    // Checked again after settling, to catch a third create sent late.
    EXPECT_EQ(sent("POST", events), 2u);
}

// Runs each test once, in the light theme; a further mode in the list would repeat the whole suite
// in it.
INSTANTIATE_TEST_SUITE_P(Themes, GroupEventsTabTest, ::testing::Values(ThemeMode::Light), themeName);
