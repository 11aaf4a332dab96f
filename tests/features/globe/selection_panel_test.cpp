// The selection panel against the local server, driven as a diver uses it:
// the own dives at a site, the nearby sites, the buddies tab of an account
// whose address is not confirmed, answers for a site or area no longer
// picked, two panels of which only the shown one asks, and the main area's
// two panels following a new session.

#include "features/globe/selection_panel.h"

#include "api/http_api.h"
#include "api/related_record_calls.h"
#include "features/globe/globe_destinations.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "shell/globe_search.h"
#include "shell/main_area.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/qt_print.h"
#include "support/ui_test.h"
#include "theme/theme_controller.h"
#include "theme/velko_surfaces.h"
#include "widgets/panel_picker.h"
#include "widgets/season_strip.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The globe's real panels in a main area whose globe page stays a
// placeholder: the real page loads the world's markers from the server in
// place of the test's own snapshot, and the panels are what is looked at.
class PanelDestinations final : public GlobeDestinations
{
public:
    // The qualified call steps past the globe page that GlobeDestinations would build. Everything
    // else, the panels included, still comes from GlobeDestinations, as no other method is
    // overridden here.
    QWidget *createGlobePage(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection) override
    {
        return PlaceholderDestinations::createGlobePage(api, session, selection);
    }
};

// The label is built from the id in the same way as site_name in divesPage, so a marker and the
// scripted dives of its site agree on the name: id "first" gives "Site first" in both.
GlobeMarker site(const QString &id, LatLng position, qint64 dives = 1)
{
    GlobeMarkerFields fields;
    fields.siteId = id;
    fields.layer = QStringLiteral("own");
    fields.position = position;
    fields.label = QStringLiteral("Site ") + id;
    fields.diveCount = dives;
    return GlobeMarker(fields);
}

// A page of the diver's dives at one site: count rows, total in all.
std::string divesPage(const QString &siteId, int count, int total)
{
    // The total may exceed the rows, as in any page of a longer list. A count of 0 gives an empty
    // items array and not a missing one.
    boost::json::array items;
    for (int i = 0; i < count; ++i) {
        boost::json::object dive;
        // The ids end up in the object names of the rows: site "first" gives "first-dive-0", which
        // the tests look up as "panel-dive-first-dive-0". Changing this pattern would make the
        // checks that such a row is absent pass for nothing.
        dive["id"] = QStringLiteral("%1-dive-%2").arg(siteId).arg(i).toStdString();
        dive["started_at"] = "2024-05-01T09:00:00Z";
        // Numbers run down from the total, so a page of 3 out of 3 reads 3, 2, 1.
        dive["number"] = total - i;
        dive["site_id"] = siteId.toStdString();
        dive["site_name"] = (QStringLiteral("Site ") + siteId).toStdString();
        dive["max_depth_m"] = 18.5;
        dive["duration_s"] = 2700;
        items.push_back(std::move(dive));
    }
    return boost::json::serialize(boost::json::object{{"items", items}, {"total", total}});
}

localapi::ScriptedAnswer divesAnswer(std::string body, std::chrono::milliseconds delay = 0ms)
{
    // Only the method and the path are set, nothing about the site or the shared flag. Own and
    // shared dives go over the same path, so a test has to script its answers in the order in
    // which the requests will arrive.
    localapi::ScriptedAnswer a;
    a.method = "GET";
    a.path = "/dives";
    a.status = 200;
    a.body = std::move(body);
    // A delay keeps the answer back long enough for a test to pick something else while the
    // request is still open.
    a.delay = delay;
    return a;
}

class SelectionPanelTest : public SignedInServerTest
{
protected:
    // The base goes first, because the session below takes its token from the signed-in fixture.
    // The copy is bound to English since the tests compare visible texts such as "Dives (35)".
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session.accessToken = token;
        // Confirmed is the default here. A test about an unconfirmed address turns it off before
        // it builds its panel or main area.
        session.emailVerified = true;
    }

    // Every panel made here follows the one controller of the fixture, so a single select()
    // reaches two panels alike. With shown set to false the panel exists but stays hidden, which
    // is what the tests of quiet panels need.
    std::unique_ptr<SelectionPanel> makePanel(bool shown = true)
    {
        // There is no parent widget, so the returned pointer is the only owner and the panel goes
        // at the end of the test body, before the fixture's clock and controller that it was
        // given.
        auto panel = std::make_unique<SelectionPanel>(*api, session, controller, nullptr, &clock);
        panel->resize(420, 1400);
        if (shown)
            panel->show();
        return panel;
    }

    // Own and shared dives share the path /dives and differ only in the query, so a request counts
    // as own when "shared=true" is absent from it.
    std::size_t ownDiveRequests() const
    {
        std::size_t n = 0;
        for (const auto &r : server->requests("GET", "/dives"))
            n += r.query.find("shared=true") == std::string::npos ? 1 : 0;
        return n;
    }

    // Rows are matched by prefix because ids from the server are not known beforehand. In Qt a
    // widget scrolled out of sight still counts as visible, so the number does not depend on the
    // panel's height, only on rows being hidden or not.
    QList<QWidget *> diveRows(QWidget *panel) const
    {
        QList<QWidget *> rows;
        for (QWidget *w : panel->findChildren<QWidget *>()) {
            if (w->objectName().startsWith(QStringLiteral("panel-dive-")) && w->isVisible())
                rows << w;
        }
        return rows;
    }

    // The widget of the key that shows (one just replaced may wait for its deletion).
    template <typename T> T *shown(QWidget *panel, const char *key) const
    {
        // Several widgets can carry the same name for a moment, so all matches are walked instead
        // of taking the first one found. With no visible match the result is null, which callers
        // assert on before use.
        for (T *widget : panel->findChildren<T *>(QString::fromLatin1(key)))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    // A missing label, a hidden one and a blank one all read as an empty string. That lets a wait
    // poll for text without caring whether the card has been built yet.
    QString labelText(QWidget *panel, const char *key) const
    {
        const auto *label = panel->findChild<QLabel *>(QString::fromLatin1(key));
        return label && label->isVisible() ? label->text() : QString();
    }

    // These live in the fixture and not in the test bodies, so they outlast the panels, which hold
    // on to the clock by pointer.
    Session session;
    FakeClock clock;
    GlobeSelectionController controller;
};

} // namespace

TEST_F(SelectionPanelTest, ASiteListsTwentyOfItsDivesUnderTheTotalAndItsNearbySites)
{
    // 35 dives at the picked site, and one elsewhere that must not count.
    NewSite picked;
    picked.name = QStringLiteral("Klein Bonaire");
    picked.latitude = 12.15;
    picked.longitude = -68.28;
    const QString pickedId = run(createSite(*api, token, picked)).id;
    for (int i = 0; i < 36; ++i) {
        DiveDraft draft;
        // The dives lie one day apart, 86,400 seconds, from a fixed start, so their order does not
        // depend on when the test runs. The one without the site, i = 35, is the latest of all and
        // would head a list that ignored the site.
        draft.startedAt = QDateTime::fromSecsSinceEpoch(1'650'000'000 + i * 86'400, Qt::UTC);
        if (i < 35)
            draft.siteId = pickedId;
        run(api->createDive(token, draft));
    }
    // Setting up sent requests of its own. From here on the log holds only what the panel asks,
    // which the exact counts below rely on.
    server->clearLog();
    // Thirty neighbours go north in steps of 0.01 degrees, n0 at 12.16 up to n29 at 12.45. That is
    // more than the 24 the picker is expected to offer, and their distance order is known.
    QList<GlobeMarker> world{site(pickedId, {12.15, -68.28}, 35)};
    for (int i = 0; i < 30; ++i)
        world.append(site(QStringLiteral("n%1").arg(i), {12.15 + 0.01 * (i + 1), -68.28}));
    controller.setWorldSnapshot(world, {});
    auto panel = makePanel();
    controller.select(SiteSelection::fromMarker(world[0]));
    ASSERT_TRUE(waitUntil([&] { return !labelText(panel.get(), "panel-dives-title").isEmpty(); }));
    // The title carries the total from the answer and not the number of rows: 35 dives exist, 20
    // are listed.
    EXPECT_EQ(labelText(panel.get(), "panel-dives-title"), QStringLiteral("Dives (35)"));
    EXPECT_EQ(diveRows(panel.get()).size(), 20);
    // Below the globe on a narrow window the panel is short: the rows keep
    // their height and the panel scrolls.
    panel->resize(420, 300);
    // The new height reaches the rows only after the layout has run, so measuring straight after
    // the resize would read the old sizes.
    settleLayout();
    for (QWidget *row : diveRows(panel.get())) {
        const auto *title = row->findChild<QLabel *>(QStringLiteral("dive-cell-title"));
        ASSERT_TRUE(title);
        // A layout short of room may squeeze its children instead of letting the scroll area
        // scroll. A row at least 20 pixels taller than its title's hint shows that this has not
        // happened.
        EXPECT_GE(row->height(), title->sizeHint().height() + 20) << row->objectName().toStdString();
    }
    panel->resize(420, 1400);
    const auto sent = server->requests("GET", "/dives");
    ASSERT_EQ(sent.size(), 1u);
    // The page size, the start and the site are all part of the request, so the server does the
    // filtering and the panel does not fetch the whole logbook to pick 20 rows.
    EXPECT_NE(sent[0].query.find("limit=20"), std::string::npos);
    EXPECT_NE(sent[0].query.find("offset=0"), std::string::npos);
    EXPECT_NE(sent[0].query.find("site_id=" + pickedId.toStdString()), std::string::npos);

    // The same site picked again asks nothing.
    controller.select(SiteSelection::fromMarker(world[0]));
    // Work queued by the second pick gets its turn first. Without this the count below could be
    // read before an unwanted request had even been sent.
    settleQueued();
    EXPECT_EQ(server->requests("GET", "/dives").size(), 1u);

    auto *sitesTab = panel->findChild<QAbstractButton *>(QStringLiteral("panel-tab-sites"));
    ASSERT_TRUE(sitesTab);
    sitesTab->click();
    settleQueued();
    auto *picker = panel->findChild<PanelPicker<GlobeMarker> *>(QStringLiteral("nearby-sites-picker"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->items().size(), 24);
    EXPECT_EQ(picker->options().title, QStringLiteral("24 sites nearby"));
    // The picked site is part of the snapshot too, at distance zero, and would come first in the
    // list if it were not left out.
    for (const GlobeMarker &m : picker->items())
        EXPECT_NE(m->siteId, pickedId);
    // The nearest comes first: n0 is only 0.01 degrees from the pick.
    EXPECT_EQ(picker->items().front()->siteId, QStringLiteral("n0"));
}

TEST_F(SelectionPanelTest, NewMarkersOfAGlobeThatMovedKeepTheTypedSearchTheTabAndTheScroll)
{
    // The ids of this test are made up and the server has no such site, so its one dives request
    // gets a scripted empty page.
    server->script(divesAnswer(divesPage(QStringLiteral("home"), 0, 0)));
    QList<GlobeMarker> world{site(QStringLiteral("home"), {12.15, -68.28}, 3)};
    // Twenty neighbours stay below the 24 that the picker offered in the test above. One more site
    // can therefore show up as a longer list, 20 to 21, and does not have to push another out.
    for (int i = 0; i < 20; ++i)
        world.append(site(QStringLiteral("n%1").arg(i), {12.15 + 0.01 * (i + 1), -68.28}));
    controller.setWorldSnapshot(world, {});
    auto panel = makePanel();
    panel->resize(420, 320);
    controller.select(SiteSelection::fromMarker(world[0]));
    ASSERT_TRUE(waitUntilAnswered());
    auto *sitesTab = panel->findChild<QAbstractButton *>(QStringLiteral("panel-tab-sites"));
    ASSERT_TRUE(sitesTab);
    sitesTab->click();
    settleQueued();
    auto *picker = panel->findChild<PanelPicker<GlobeMarker> *>(QStringLiteral("nearby-sites-picker"));
    ASSERT_TRUE(picker);
    // The toggle is named after the picker's title, which contains the number of sites, so the
    // name has to be built from the current options. Clicking only when closed keeps an already
    // open picker from being shut.
    if (!picker->isOpen())
        picker->findChild<QAbstractButton *>(picker->options().title + QStringLiteral("-toggle"))->click();
    ASSERT_TRUE(picker->isOpen());
    auto *search = panel->findChild<QLineEdit *>(QStringLiteral("nearby-sites-search"));
    ASSERT_TRUE(search);
    // Real key events go to the field, so the text arrives the way a diver types it and not
    // through a setter.
    QTest::keyClicks(search, QStringLiteral("n1"));
    settleLayout();
    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("selection-scroll"));
    ASSERT_TRUE(scroll);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 40) << "the short panel scrolls";
    // Ten short of the end is neither the top nor the bottom, so a panel that jumps to either one
    // after a rebuild is told apart from one that keeps its place.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() - 10);
    const int scrolled = scroll->verticalScrollBar()->value();

    // The globe moved: a new snapshot with one more site near the pick, then
    // the same again, as each load of the markers hands over.
    world.append(site(QStringLiteral("n-late"), {12.14, -68.28}));
    // The late site lies 0.01 degrees south of the pick, as near as n0. Both snapshots are handed
    // over before queued work runs, so the second meets a panel that may not have rebuilt yet.
    controller.setWorldSnapshot(world, {});
    controller.setWorldSnapshot(world, {});
    settleQueued();
    settleLayout();
    // The picker and the search field are looked up again, since a rebuild may have replaced them
    // and the earlier pointers must not be used. The scroll area's pointer is kept, so that widget
    // has to survive the rebuild.
    picker = shown<PanelPicker<GlobeMarker>>(panel.get(), "nearby-sites-picker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->items().size(), 21) << "the list follows the markers";
    search = shown<QLineEdit>(panel.get(), "nearby-sites-search");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->text(), QStringLiteral("n1")) << "what the diver typed stays";
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(panel->tab(), PanelTab::Sites);
    // A scroll bar clamps its value to its range, and the range follows the content's height. The
    // old position can therefore come back only after the new content is laid out, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->value() == scrolled; }))
        << scroll->verticalScrollBar()->value() << " of " << scrolled;

    // A snapshot that changes nothing the panel shows builds nothing.
    const QWidget *card = shown<QWidget>(panel.get(), "selection-site-card");
    ASSERT_TRUE(card);
    // The added site is thousands of kilometres from the pick, so the snapshot differs while the
    // nearby list does not.
    QList<GlobeMarker> farther = world;
    farther.append(site(QStringLiteral("far"), {40, 10}));
    controller.setWorldSnapshot(farther, {});
    settleQueued();
    // Addresses are compared and not contents: a card built anew with the same text would be a
    // different widget and fail here.
    EXPECT_EQ(shown<QWidget>(panel.get(), "selection-site-card"), card);
    EXPECT_EQ(shown<QLineEdit>(panel.get(), "nearby-sites-search"), search);
}

TEST_F(SelectionPanelTest, AnUnconfirmedAddressGetsTheNoticeAndNoSharedRequest)
{
    // This has to come before makePanel, which hands the session to the panel.
    session.emailVerified = false;
    const GlobeMarker picked = site(QStringLiteral("picked"), {28.57, 34.54});
    controller.setWorldSnapshot({picked}, {});
    auto panel = makePanel();
    controller.select(SiteSelection::fromMarker(picked));
    auto *buddiesTab = panel->findChild<QAbstractButton *>(QStringLiteral("panel-tab-buddies"));
    ASSERT_TRUE(buddiesTab);
    buddiesTab->click();
    settleQueued();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // A card built again (a theme or language change) shows on the next turn.
    const QString notice = QStringLiteral(
        "Confirm your email to see shared dives from others. Open Account and enter the confirmation code.");
    EXPECT_TRUE(waitUntil([&] { return labelText(panel.get(), "panel-shared-confirm") == notice; }))
        << labelText(panel.get(), "panel-shared-confirm").toStdString();
    // Own dives may well have been asked for when the site was picked, so it is the query that is
    // checked and not the number of requests.
    for (const auto &r : server->requests("GET", "/dives"))
        EXPECT_EQ(r.query.find("shared=true"), std::string::npos) << r.query;
}

TEST_F(SelectionPanelTest, AnswersForASiteNoLongerPickedChangeNothing)
{
    const GlobeMarker first = site(QStringLiteral("first"), {28.57, 34.54});
    const GlobeMarker second = site(QStringLiteral("second"), {12.15, -68.28});
    controller.setWorldSnapshot({first, second}, {});
    auto panel = makePanel();
    // The first site's own dives and shared dives come late.
    server->script(divesAnswer(divesPage(QStringLiteral("first"), 3, 3), 500ms));
    controller.select(SiteSelection::fromMarker(first));
    // The next answer is scripted only after the server has seen this request. Otherwise the
    // request for the second site might get the first site's page.
    ASSERT_TRUE(waitUntil([&] { return server->requests("GET", "/dives").size() == 1; }));
    server->script(divesAnswer(divesPage(QStringLiteral("second"), 2, 2)));
    controller.select(SiteSelection::fromMarker(second));
    // The wait covers the delayed answer as well, so the checks look at the panel after the late
    // page has had its chance to do harm.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    EXPECT_EQ(labelText(panel.get(), "panel-dives-title"), QStringLiteral("Dives (2)"));
    // The lookup ignores visibility on purpose: even a hidden row of the first site would mean
    // that its late answer was used.
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("panel-dive-first-dive-0")));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("panel-dive-second-dive-0")));

    auto *buddiesTab = panel->findChild<QAbstractButton *>(QStringLiteral("panel-tab-buddies"));
    ASSERT_TRUE(buddiesTab);
    buddiesTab->click();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // The buddies tab is open from now on, so each pick sends two requests to /dives, and the
    // counts of two below need an empty log.
    server->clearLog();
    // Back at the first site: its own dives come at once, its shared ones late.
    boost::json::object late = boost::json::parse(divesPage(QStringLiteral("first"), 1, 1)).as_object();
    // The owner's name turns the page into one of a buddy's dives, the only thing that sets it
    // apart from an own one.
    late["items"].as_array()[0].as_object()["owner_name"] = "Mara";
    // The order matters: the first answer goes to the own dives, the second to the shared ones, as
    // the panel asks in that order.
    server->script(divesAnswer(R"({"items":[],"total":0})"));
    server->script(divesAnswer(boost::json::serialize(late), 500ms));
    controller.select(SiteSelection::fromMarker(first));
    // Both requests must have taken their answers before the two empty pages for the second site
    // are scripted, or the pages would get mixed up.
    ASSERT_TRUE(waitUntil([&] { return server->requests("GET", "/dives").size() == 2; }));
    server->script(divesAnswer(R"({"items":[],"total":0})"));
    server->script(divesAnswer(R"({"items":[],"total":0})"));
    controller.select(SiteSelection::fromMarker(second));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("panel-dive-first-dive-0")));
    EXPECT_EQ(labelText(panel.get(), "panel-shared-empty"),
        QStringLiteral("No shared buddy dives yet. Link a buddy first, then share dives."));
}

TEST_F(SelectionPanelTest, OnlyTheShownOfTwoPanelsAsks)
{
    // The demo logbook brings a dive centre of its own near the picked position, which the "In
    // logbook" check further down needs.
    server->seedDemoLogbook(demoEmail);
    const GlobeMarker picked = site(QStringLiteral("picked"), {28.5722, 34.5378});
    controller.setWorldSnapshot({picked}, {});
    // Both panels follow the same controller, so they hear of the same pick. Only their visibility
    // differs.
    auto beside = makePanel(true);
    auto below = makePanel(false);
    controller.select(SiteSelection::fromMarker(picked));
    ASSERT_TRUE(waitUntil(
        [&] { return ownDiveRequests() == 1 && server->requests("GET", "/operators/directory/nearby").size() == 1; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // The wait above ends as soon as each count is one. Counting again after everything has
    // settled catches a request that the hidden panel sends a little later.
    settleQueued();
    EXPECT_EQ(ownDiveRequests(), 1u);
    EXPECT_EQ(server->requests("GET", "/operators/directory/nearby").size(), 1u);
    // The demo logbook's own Blue Hole centre reads "In logbook".
    EXPECT_TRUE(waitUntil([&] {
        for (QLabel *label : beside->findChildren<QLabel *>()) {
            if (label->objectName().startsWith(QStringLiteral("operator-in-logbook-")))
                return true;
        }
        return false;
    }));

    // Shown later, the other panel loads then.
    beside->hide();
    below->show();
    // The pick was made while this panel was hidden and is not repeated, so showing it must be
    // enough to load: the count goes from 1 to 2.
    ASSERT_TRUE(waitUntil([&] { return ownDiveRequests() == 2; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(server->requests("GET", "/operators/directory/nearby").size(), 2u);
}

TEST_F(SelectionPanelTest, AnAreasSeasonShowsOnlyForTheAreaStillPicked)
{
    // The box and the number of observations mark whose answer it is, 99 for South Sinai and 7 for
    // Bonaire, so a mixed-up strip shows at once.
    const auto seasonAnswer = [](const char *bbox, int observations, std::chrono::milliseconds delay) {
        localapi::ScriptedAnswer a;
        a.method = "GET";
        a.path = "/globe/season";
        a.status = 200;
        a.body = boost::json::serialize(boost::json::object{{"bbox", bbox},
            {"months",
                boost::json::array{
                    boost::json::object{{"month", 3}, {"observations", observations}, {"relative", 1}}}}});
        a.delay = delay;
        return a;
    };
    RegionSelection redSea;
    redSea.label = QStringLiteral("South Sinai");
    redSea.countryCode = QStringLiteral("EG");
    redSea.bbox = QStringLiteral("33.9,27.8,34.6,28.7");
    RegionSelection bonaire;
    bonaire.label = QStringLiteral("Bonaire");
    bonaire.countryCode = QStringLiteral("BQ");
    bonaire.bbox = QStringLiteral("-68.5,12.0,-68.1,12.4");
    auto panel = makePanel();
    // The first area's season comes late, the second's at once.
    server->script(seasonAnswer("33.9,27.8,34.6,28.7", 99, 500ms));
    server->script(seasonAnswer("-68.5,12.0,-68.1,12.4", 7, 0ms));
    controller.select(redSea);
    // The first request has to be on its way before the second area is picked, or there would be
    // no late answer to drop.
    ASSERT_TRUE(waitUntil([&] { return server->requests("GET", "/globe/season").size() == 1; }));
    controller.select(bonaire);
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    const auto sent = server->requests("GET", "/globe/season");
    ASSERT_EQ(sent.size(), 2u);
    auto *strip = panel->findChild<SeasonStrip *>();
    ASSERT_TRUE(strip && strip->isVisible());
    // Dropping the late answer must not leave the strip waiting for it either.
    EXPECT_FALSE(strip->busy());
    ASSERT_TRUE(strip->season());
    EXPECT_EQ(strip->season()->bbox, QStringLiteral("-68.5,12.0,-68.1,12.4"));
    ASSERT_EQ(strip->season()->months.size(), 1);
    EXPECT_EQ(strip->season()->months[0].observations, 7);

    // Back at the first area: it is asked again, as the answer it had was dropped.
    server->script(seasonAnswer("33.9,27.8,34.6,28.7", 99, 0ms));
    controller.select(redSea);
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    // Three in all: South Sinai, Bonaire, and South Sinai once more.
    EXPECT_EQ(server->requests("GET", "/globe/season").size(), 3u);
    strip = panel->findChild<SeasonStrip *>();
    ASSERT_TRUE(strip && strip->season());
    // value(0) gives a default month when the list is empty, so a strip without months fails the
    // comparison and does not read past the end.
    EXPECT_EQ(strip->season()->months.value(0).observations, 99);
}

TEST_F(SelectionPanelTest, TheMainAreaAsksThroughItsShownPanelAndPassesOnANewSession)
{
    session.emailVerified = false;
    const GlobeMarker picked = site(QStringLiteral("picked"), {28.57, 34.54});
    controller.setWorldSnapshot({picked}, {});
    PanelDestinations destinations;
    GlobeSearchController search;
    // The window is declared after the destinations and the search, so it is destroyed before
    // them, and the main area goes with it as its child.
    QWidget window;
    window.resize(1200, 800);
    auto *area = new MainArea(destinations, *api, session, controller, search, &window);
    area->setGeometry(0, 0, 1200, 800);
    area->setAnimationsEnabled(false);
    area->setBreakpoint(ShellBreakpoint::Expanded);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Looked up afresh on each call, because the breakpoint decides which of the two panels is
    // visible. It is null while neither is, so the waits test it before using it.
    const auto shownPanel = [&]() -> SelectionPanel * {
        for (SelectionPanel *panel : area->findChildren<SelectionPanel *>()) {
            if (panel->isVisible())
                return panel;
        }
        return nullptr;
    };

    // Wide: the panel beside the globe asks; the one below stays quiet.
    controller.select(SiteSelection::fromMarker(picked));
    ASSERT_TRUE(waitUntil([&] { return shownPanel() && ownDiveRequests() == 1; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    EXPECT_EQ(ownDiveRequests(), 1u);
    // Kept to tell the panels apart later. The wait above has made sure that it is not null.
    SelectionPanel *beside = shownPanel();
    EXPECT_NE(beside->objectName(), QStringLiteral("selection-below-panel"));

    // Narrow: the panel below the globe shows and asks for itself.
    area->setBreakpoint(ShellBreakpoint::Compact);
    ASSERT_TRUE(waitUntil([&] { return shownPanel() && shownPanel() != beside; }));
    EXPECT_EQ(shownPanel()->objectName(), QStringLiteral("selection-below-panel"));
    ASSERT_TRUE(waitUntil([&] { return ownDiveRequests() == 2; }));

    // Its buddies tab waits for a confirmed address; the confirmation reaches it.
    auto *buddiesTab = shownPanel()->findChild<QAbstractButton *>(QStringLiteral("panel-tab-buddies"));
    ASSERT_TRUE(buddiesTab);
    buddiesTab->click();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    EXPECT_FALSE(labelText(shownPanel(), "panel-shared-confirm").isEmpty());
    // The counterpart of ownDiveRequests, over the same path.
    const auto sharedRequests = [&] {
        std::size_t n = 0;
        for (const auto &r : server->requests("GET", "/dives"))
            n += r.query.find("shared=true") != std::string::npos ? 1 : 0;
        return n;
    };
    EXPECT_EQ(sharedRequests(), 0u);
    // A copy is confirmed and the fixture's own session stays as it was, so the news can reach the
    // panels only through setSession. The token is the same in both.
    Session confirmed = session;
    confirmed.emailVerified = true;
    area->setSession(confirmed);
    ASSERT_TRUE(waitUntil([&] { return sharedRequests() == 1; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    EXPECT_TRUE(labelText(shownPanel(), "panel-shared-confirm").isEmpty());
    EXPECT_EQ(sharedRequests(), 1u) << "only the shown panel asks";
}

TEST_F(SelectionPanelTest, ATurnOfTheThemeRedrawsTheCardInTheNewInk)
{
    QSettings settings;
    ThemeController theme(settings);
    // Without a transition no blended colours occur, so the ink goes straight from one palette to
    // the other.
    theme.setTransitionDuration(0);
    theme.setMode(ThemeMode::Light);
    auto window = std::make_unique<QWidget>();
    window->resize(440, 1400);
    // The theme is put on the window before the panel is created inside it, so the panel finds it
    // from the start.
    ThemeScope::install(window.get(), &theme);
    auto *panel = new SelectionPanel(*api, session, controller, window.get(), &clock);
    panel->resize(420, 1400);
    window->show();
    RegionSelection egypt;
    egypt.label = QStringLiteral("Egypt");
    egypt.countryCode = QStringLiteral("EG");
    egypt.siteCount = 12;
    egypt.bbox = QStringLiteral("24.7,22.0,36.9,31.7");
    controller.select(egypt);
    // Lines of a replaced card may linger hidden and are skipped. With no visible line the result
    // is an invalid colour, which equals neither ink, so the wait goes on.
    const auto lineInk = [&] {
        for (QLabel *line : panel->findChildren<QLabel *>(QStringLiteral("selection-place-line"))) {
            if (line->isVisible())
                return line->palette().color(QPalette::WindowText);
        }
        return QColor();
    };
    // The light ink has to be seen first. Otherwise the dark check could not tell a redraw from a
    // card that was dark all along.
    ASSERT_TRUE(waitUntil([&] { return lineInk() == VelkoSurfaces::light().mutedInk; }));

    theme.setMode(ThemeMode::Dark);
    EXPECT_TRUE(waitUntil([&] { return lineInk() == VelkoSurfaces::dark().mutedInk; }));
    theme.setMode(ThemeMode::Light);
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // The window goes before the theme it was put under.
    window.reset();
}
