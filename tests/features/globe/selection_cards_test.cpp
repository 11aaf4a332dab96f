// The selection panel's cards as the selection controller changes: the
// statistics chips, the site card's photo header, a cluster card while its
// members load and once they came, and a place card.

#include "features/globe/selection_panel.h"

#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/ui_test.h"
#include "widgets/panel_picker.h"
#include "widgets/remote_photo.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Drives a SelectionPanel purely through its GlobeSelectionController and reads the result back
// from child widgets found by object name. A test sets the world markers, makes a selection, then
// calls settleQueued() before looking, because the panel follows the controller through queued
// work. Markers built here carry one dive and the country NL, so chip totals can be worked out
// from the number of markers. The cluster test walks one selection through loading, failure and
// success, while the others check card contents, closing and scrolling.
GlobeMarker member(const char *id, const char *label, std::optional<QString> photo = std::nullopt)
{
    GlobeMarkerFields fields;
    fields.siteId = QString::fromLatin1(id);
    fields.layer = QStringLiteral("own");
    fields.label = QString::fromUtf8(label);
    fields.photoUrl = std::move(photo);
    fields.diveCount = 1;
    fields.countryCode = QStringLiteral("NL");
    return GlobeMarker(fields);
}

// The controller is declared before the panel, so it is destroyed after it; the panel is
// constructed with the controller and reacts to it, and must not outlive it.
class SelectionCardsTest : public LocalServerTest
{
protected:
    // The copy is bound to English before the panel is built, since the tests compare literal
    // English text such as "2 Dives".
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        panel = std::make_unique<SelectionPanel>(*api, Session{}, controller);
        panel->resize(420, 900);
        panel->show();
    }

    // A missing label and an empty one both give an empty string, so use this with a non-empty
    // expected text; check absence with findChild instead.
    QString textOf(const char *key) const
    {
        const auto *label = panel->findChild<QLabel *>(QString::fromLatin1(key));
        return label ? label->text() : QString();
    }

    GlobeSelectionController controller;
    std::unique_ptr<SelectionPanel> panel;
};

TEST_F(SelectionCardsTest, AClusterCountsFromTheSelectionWhileItsMembersLoad)
{
    // Two world markers against a cluster of 12 keep the sources apart: the chips add up the world
    // (1 + 1 = 2 dives, NL twice = 1 country), while the subtitle takes the selection's count.
    controller.setWorldSnapshot({member("a", "A"), member("b", "B")}, {});
    ClusterSelection cluster;
    cluster.siteId = QStringLiteral("c1");
    cluster.count = 12;
    cluster.label = QStringLiteral("Zeeland");
    controller.select(cluster);
    settleQueued();
    EXPECT_EQ(textOf("selection-cluster-subtitle"), QStringLiteral("12 sites in this area"));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("selection-cluster-busy")));
    EXPECT_EQ(textOf("selection-stat-sites-text"), QStringLiteral("2 Sites"));
    EXPECT_EQ(textOf("selection-stat-dives-text"), QStringLiteral("2 Dives"));
    EXPECT_EQ(textOf("selection-stat-countries-text"), QStringLiteral("1 Country"));

    // The picked pin alone stands in while the members load: still 12, still loading.
    controller.setProvisionalMembers(QStringLiteral("0,0,1,1"), {member("c1", "Zeeland")}, {QStringLiteral("c1")});
    settleQueued();
    // One provisional member is now known, so a subtitle counted from the list would read 1
    // instead of 12.
    EXPECT_EQ(textOf("selection-cluster-subtitle"), QStringLiteral("12 sites in this area"));
    EXPECT_TRUE(panel->findChild<QWidget *>(QStringLiteral("selection-cluster-busy")));

    // A member request that fails keeps the count and lists no stand-in.
    controller.skipExpand();
    settleQueued();
    EXPECT_EQ(textOf("selection-cluster-subtitle"), QStringLiteral("12 sites in this area"));
    EXPECT_EQ(textOf("selection-cluster-unavailable"), UiCopy::t("clusterMembersUnavailable"));
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("selection-cluster-busy")));
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("selection-cluster-picker")));
    // A second pick of the cluster finds its members.
    controller.select(cluster);
    controller.setProvisionalMembers(QStringLiteral("0,0,1,1"), {member("c1", "Zeeland")}, {QStringLiteral("c1")});
    settleQueued();

    // Mixed case and shuffled order make the sorting visible, and only "india" has a photo. By
    // name alone it would come eighth of the nine.
    QList<GlobeMarker> nine;
    for (const char *label : {"kilo", "Echo", "alpha", "golf", "Delta", "india", "hotel", "Bravo", "foxtrot"})
        nine.append(member(label, label,
            QString::fromLatin1(label) == QLatin1String("india")
                ? std::optional<QString>(QStringLiteral("https://x/i.jpg"))
                : std::nullopt));
    // The key equals the one given with the provisional members. The nine real members now replace
    // the selection's 12 in the subtitle.
    controller.setExpand(QStringLiteral("0,0,1,1"), nine, {});
    settleQueued();
    EXPECT_EQ(textOf("selection-cluster-subtitle"), QStringLiteral("9 sites in this area"));
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("selection-cluster-busy")));
    auto *picker = panel->findChild<PanelPicker<GlobeMarker> *>(QStringLiteral("selection-cluster-picker"));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->options().title, QStringLiteral("9 sites"));
    ASSERT_EQ(picker->items().size(), 9);
    // The member with a photo leads, ahead of the alphabet.
    EXPECT_EQ(picker->items().front()->label, QStringLiteral("india"));
    EXPECT_EQ(picker->items().at(1)->label, QStringLiteral("alpha"));
    // The rest sort without regard to case: a plain character-code order would put "Bravo" before
    // "alpha".
    EXPECT_EQ(picker->items().at(2)->label, QStringLiteral("Bravo"));
}

TEST_F(SelectionCardsTest, SiteCardPhotoFromTheWorldMarkersAndPlaceCards)
{
    // Both cases run on the same panel and the same site id, so the second also shows the header
    // shrinking from 140 to 88 once the world marker has no photo.
    const struct
    {
        const char *name;
        std::optional<QString> worldPhoto;
        int height;
    } cases[] = {
        {"photo of the world marker", QStringLiteral("https://x/a.jpg"), 140},
        {"no photo anywhere", std::nullopt, 88},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        controller.setWorldSnapshot({member("a", "Alpha", c.worldPhoto)}, {});
        SiteSelection site = SiteSelection::fromMarker(member("a", "Alpha"));
        // With no photo on the selection itself, the tall header can only come from the world
        // marker.
        site.photo.reset();
        controller.select(site);
        settleQueued();
        // The photo names itself by the picture it shows: found in its card.
        const auto *card = panel->findChild<QWidget *>(QStringLiteral("selection-site-card"));
        ASSERT_TRUE(card);
        const auto *header = card->findChild<RemotePhoto *>();
        ASSERT_TRUE(header);
        EXPECT_EQ(header->height(), c.height);
        EXPECT_EQ(textOf("selection-stat-dives-text"), QStringLiteral("1 Dive"));
        EXPECT_EQ(textOf("selection-stat-country-text"), QStringLiteral("NL"));
        for (const char *button :
            {"site-detail-open", "view-on-map", "site-route", "site-tripadvisor", "log-dive-here"})
            EXPECT_TRUE(panel->findChild<QWidget *>(QString::fromLatin1(button))) << button;
    }

    RegionSelection city;
    city.countryCode = QStringLiteral("NL");
    city.label = QStringLiteral("Zierikzee");
    city.placeKind = QStringLiteral("city");
    // One site checks the singular form, "1 dive site".
    city.siteCount = 1;
    controller.select(city);
    settleQueued();
    EXPECT_EQ(textOf("selection-place-line"), QStringLiteral("City · 1 dive site"));
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("site-detail-open")));

    // Closing empties the panel.
    auto *close = panel->findChild<QAbstractButton *>(QStringLiteral("selection-close"));
    ASSERT_TRUE(close);
    close->click();
    settleQueued();
    // The click has to clear the controller's selection, not just hide the card.
    EXPECT_FALSE(controller.hasSelection());
    EXPECT_FALSE(panel->findChild<QWidget *>(QStringLiteral("selection-place-card")));
}

} // namespace

TEST_F(SelectionCardsTest, AShortPanelScrollsToItsLastAction)
{
    // Below the globe on a narrow window the panel is about 300 px high.
    panel->resize(640, 300);
    // The photo gives the card its taller header, which helps the content overflow 300 px.
    controller.setWorldSnapshot({member("a", "Alpha", QStringLiteral("https://x/a.jpg"))}, {});
    controller.select(SiteSelection::fromMarker(member("a", "Alpha")));
    settleQueued();
    auto *scroll = panel->findChild<QScrollArea *>(QStringLiteral("selection-scroll"));
    auto *logDive = panel->findChild<QWidget *>(QStringLiteral("log-dive-here"));
    ASSERT_TRUE(scroll && logDive);
    // Scrolling means nothing until the layout has given the bar a range, so this waits for one.
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
    // Its whole height, not squeezed into the panel.
    EXPECT_GE(logDive->height(), logDive->sizeHint().height());

    // An angle delta of -1200 is ten standard wheel notches of 120, downwards, sent at the middle
    // of the 640 by 300 panel.
    QWheelEvent wheel(QPointF(320, 150), scroll->viewport()->mapToGlobal(QPointF(320, 150)), QPoint(), QPoint(0, -1200),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(scroll->viewport(), &wheel);
    // The button's rectangle is mapped into viewport coordinates after the scroll, and contains()
    // requires all of it to be in view, not just an edge.
    const QRect shown(logDive->mapTo(scroll->viewport(), QPoint(0, 0)), logDive->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
}
