// The selection panel against the local server, driven as a diver uses it:
// the own dives at a site, the nearby sites, the buddies tab of an account
// whose address is not confirmed, answers for a site no longer picked, and
// two panels of which only the shown one asks.

#include "features/globe/selection_panel.h"

#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/qt_print.h"
#include "support/ui_test.h"
#include "widgets/panel_picker.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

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
    boost::json::array items;
    for (int i = 0; i < count; ++i) {
        boost::json::object dive;
        dive["id"] = QStringLiteral("%1-dive-%2").arg(siteId).arg(i).toStdString();
        dive["started_at"] = "2024-05-01T09:00:00Z";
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
    localapi::ScriptedAnswer a;
    a.method = "GET";
    a.path = "/dives";
    a.status = 200;
    a.body = std::move(body);
    a.delay = delay;
    return a;
}

class SelectionPanelTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session.accessToken = token;
        session.emailVerified = true;
    }

    std::unique_ptr<SelectionPanel> makePanel(bool shown = true)
    {
        auto panel = std::make_unique<SelectionPanel>(*api, session, controller, nullptr, &clock);
        panel->resize(420, 1400);
        if (shown)
            panel->show();
        return panel;
    }

    std::size_t ownDiveRequests() const
    {
        std::size_t n = 0;
        for (const auto &r : server->requests("GET", "/dives"))
            n += r.query.find("shared=true") == std::string::npos ? 1 : 0;
        return n;
    }

    QList<QWidget *> diveRows(QWidget *panel) const
    {
        QList<QWidget *> rows;
        for (QWidget *w : panel->findChildren<QWidget *>()) {
            if (w->objectName().startsWith(QStringLiteral("panel-dive-")) && w->isVisible())
                rows << w;
        }
        return rows;
    }

    QString labelText(QWidget *panel, const char *key) const
    {
        const auto *label = panel->findChild<QLabel *>(QString::fromLatin1(key));
        return label && label->isVisible() ? label->text() : QString();
    }

    Session session;
    FakeClock clock;
    GlobeSelectionController controller;
};

} // namespace

TEST_F(SelectionPanelTest, ASiteListsTwentyOfItsDivesUnderTheTotalAndItsNearbySites)
{
    QList<GlobeMarker> world{site(QStringLiteral("picked"), {12.15, -68.28}, 35)};
    for (int i = 0; i < 30; ++i)
        world.append(site(QStringLiteral("n%1").arg(i), {12.15 + 0.01 * (i + 1), -68.28}));
    controller.setWorldSnapshot(world, {});
    server->script(divesAnswer(divesPage(QStringLiteral("picked"), 20, 35)));
    auto panel = makePanel();
    controller.select(SiteSelection::fromMarker(world[0]));
    ASSERT_TRUE(waitUntil([&] { return !labelText(panel.get(), "panel-dives-title").isEmpty(); }));
    EXPECT_EQ(labelText(panel.get(), "panel-dives-title"), QStringLiteral("Dives (35)"));
    EXPECT_EQ(diveRows(panel.get()).size(), 20);
    // Below the globe on a narrow window the panel is short: the rows keep
    // their height and the panel scrolls.
    panel->resize(420, 300);
    settleLayout();
    for (QWidget *row : diveRows(panel.get())) {
        const auto *title = row->findChild<QLabel *>(QStringLiteral("dive-cell-title"));
        ASSERT_TRUE(title);
        EXPECT_GE(row->height(), title->sizeHint().height() + 20) << row->objectName().toStdString();
    }
    panel->resize(420, 1400);
    const auto sent = server->requests("GET", "/dives");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].query.find("limit=20"), std::string::npos);
    EXPECT_NE(sent[0].query.find("offset=0"), std::string::npos);
    EXPECT_NE(sent[0].query.find("site_id=picked"), std::string::npos);

    // The same site picked again asks nothing.
    controller.select(SiteSelection::fromMarker(world[0]));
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
    for (const GlobeMarker &m : picker->items())
        EXPECT_NE(m->siteId, QStringLiteral("picked"));
    EXPECT_EQ(picker->items().front()->siteId, QStringLiteral("n0"));
}

TEST_F(SelectionPanelTest, AnUnconfirmedAddressGetsTheNoticeAndNoSharedRequest)
{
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
    EXPECT_EQ(labelText(panel.get(), "panel-shared-confirm"),
        QStringLiteral("Confirm your email to see shared dives from others. Open Account and enter the confirmation "
                       "code."));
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
    ASSERT_TRUE(waitUntil([&] { return server->requests("GET", "/dives").size() == 1; }));
    server->script(divesAnswer(divesPage(QStringLiteral("second"), 2, 2)));
    controller.select(SiteSelection::fromMarker(second));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    EXPECT_EQ(labelText(panel.get(), "panel-dives-title"), QStringLiteral("Dives (2)"));
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("panel-dive-first-dive-0")));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("panel-dive-second-dive-0")));

    auto *buddiesTab = panel->findChild<QAbstractButton *>(QStringLiteral("panel-tab-buddies"));
    ASSERT_TRUE(buddiesTab);
    buddiesTab->click();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    server->clearLog();
    // Back at the first site: its own dives come at once, its shared ones late.
    boost::json::object late = boost::json::parse(divesPage(QStringLiteral("first"), 1, 1)).as_object();
    late["items"].as_array()[0].as_object()["owner_name"] = "Mara";
    server->script(divesAnswer(R"({"items":[],"total":0})"));
    server->script(divesAnswer(boost::json::serialize(late), 500ms));
    controller.select(SiteSelection::fromMarker(first));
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
    server->seedDemoLogbook(demoEmail);
    const GlobeMarker picked = site(QStringLiteral("picked"), {28.5722, 34.5378});
    controller.setWorldSnapshot({picked}, {});
    auto beside = makePanel(true);
    auto below = makePanel(false);
    controller.select(SiteSelection::fromMarker(picked));
    ASSERT_TRUE(waitUntil(
        [&] { return ownDiveRequests() == 1 && server->requests("GET", "/operators/directory/nearby").size() == 1; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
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
    ASSERT_TRUE(waitUntil([&] { return ownDiveRequests() == 2; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(server->requests("GET", "/operators/directory/nearby").size(), 2u);
}
