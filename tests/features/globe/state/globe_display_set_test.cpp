// What the globe draws from its loaded markers, the wish list, the timeline
// and the selection, over one small fixture.

#include "features/globe/state/globe_display_set.h"
#include "map/globe_markers_box.h"
#include "map/globe_selection.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The fields convert to a GlobeMarker on return, and the tests read them back through ->. Label
// and photo address are built from the site id, so marker("o1", ...) has a photo address ending in
// "/o1". The item id checked further down contains that address.
GlobeMarker marker(const char *siteId, const char *layer, LatLng at)
{
    GlobeMarkerFields m;
    m.siteId = QString::fromLatin1(siteId);
    m.layer = QString::fromLatin1(layer);
    m.position = at;
    m.label = QStringLiteral("Site ") + m.siteId;
    m.photoUrl = QStringLiteral("https://media.example.test/") + m.siteId;
    return m;
}

// The entry's own id ("h-w1") differs from its siteId ("w1"), and matching against loaded markers
// goes by siteId. With std::nullopt the coordinates are left untouched, which makes a wish that
// has no place to draw.
HorizonSiteView wish(const char *siteId, std::optional<LatLng> at)
{
    HorizonSiteView site;
    site.id = QStringLiteral("h-") + QString::fromLatin1(siteId);
    site.siteId = QString::fromLatin1(siteId);
    site.name = QStringLiteral("Wish ") + site.siteId;
    if (at) {
        site.latitude = at->latitude;
        site.longitude = at->longitude;
    }
    return site;
}

// The title becomes the pin's label, so event("t1", ...) must give an item labelled "Dived t1". A
// missing position is passed on as it is.
TimelineEvent event(const char *siteId, std::optional<LatLng> at)
{
    TimelineEvent e;
    e.id = QStringLiteral("t-") + QString::fromLatin1(siteId);
    e.title = QStringLiteral("Dived ") + QString::fromLatin1(siteId);
    e.siteId = QString::fromLatin1(siteId);
    e.position = at;
    e.personName = QStringLiteral("Mara");
    return e;
}

SiteSelection siteSelection(const char *siteId, const char *layer, LatLng at)
{
    SiteSelection s;
    s.siteId = QString::fromLatin1(siteId);
    s.layer = QString::fromLatin1(layer);
    s.position = at;
    s.name = QStringLiteral("Picked ") + s.siteId;
    return s;
}

// Order and repeats are kept, so comparing the result checks the drawing order and catches a site
// that is drawn twice.
QStringList idsOf(const QList<GlobeMarker> &markers)
{
    QStringList ids;
    for (const GlobeMarker &m : markers)
        ids.append(m->siteId);
    return ids;
}

// The set holds a plain pointer to the controller beside it. The controller is declared first, so
// it is destroyed last, and a copied Fixture would still point at the controller of the one it was
// copied from.
struct Fixture
{
    GlobeSelectionController controller;
    GlobeDisplaySet set;

    Fixture()
    {
        set.shownMarkers = {marker("o1", "own", {27.1, 34.1}), marker("o2", "own", {27.2, 34.2}),
            marker("e1", "external", {27.3, 34.3}), marker("b1", "other", {27.4, 34.4})};
        set.activeLayers = defaultGlobeLayers();
        set.horizonPinsOn = true;
        // One wish of each kind: w1 has a place and is not loaded, so it gets a pin; w2 has no
        // place and gets none; o1 is already loaded and must not get a second pin.
        set.horizonSites = {wish("w1", LatLng{28.0, 33.0}), wish("w2", std::nullopt), wish("o1", LatLng{27.1, 34.1})};
        set.timelineShown = true;
        // The timeline has the same three kinds: t1 adds a pin, o2 is already loaded, and t2 has
        // no position. With everything on that makes four loaded pins plus w1 and t1, six in all.
        set.timeline = {event("t1", LatLng{12.0, 44.0}), event("o2", LatLng{27.2, 34.2}), event("t2", std::nullopt)};
        set.controller = &controller;
    }
};

} // namespace

TEST(GlobeDisplaySet, WhatShowsFollowsModeLayersSelectionAndHighlight)
{
    const struct
    {
        const char *what;
        std::function<void(Fixture &)> setUp;
        QStringList visible;
    } cases[] = {
        {"everything on: loaded, then wish list and timeline places not loaded", [](Fixture &) {},
            {"o1", "o2", "e1", "b1", "w1", "t1"}},
        {"log mode keeps the own pins", [](Fixture &f) { f.controller.setLogMode(true); }, {"o1", "o2"}},
        {"log mode keeps the selected pin too, drawn last",
            [](Fixture &f) {
                f.controller.setLogMode(true);
                // b1 is on the "other" layer, which log mode drops, so only the selection keeps it
                // in the list.
                f.controller.select(siteSelection("b1", "other", {27.4, 34.4}));
            },
            {"o1", "o2", "b1"}},
        {"a selected external pin stays after its layer goes off",
            [](Fixture &f) {
                f.controller.select(siteSelection("e1", "external", {27.3, 34.3}));
                // "external" is missing here, yet e1 stays and moves from third place to last
                // because it is selected.
                f.set.activeLayers = QStringList{"own", "other"};
                f.set.horizonPinsOn = false;
                f.set.timelineShown = false;
            },
            {"o1", "o2", "b1", "e1"}},
        {"other external pins go with their layer",
            [](Fixture &f) {
                // The wish-list switch is separate from the layer list, so w1 stays while e1 goes.
                f.set.activeLayers = QStringList{"own", "other"};
                f.set.timelineShown = false;
            },
            {"o1", "o2", "b1", "w1"}},
        {"a highlighted dive keeps only its site",
            [](Fixture &f) { f.controller.highlightDive(QStringLiteral("d7"), QStringLiteral("o2")); }, {"o2"}},
        {"a selected site that is not loaded gets its own pin, last",
            [](Fixture &f) {
                f.set.horizonPinsOn = false;
                // No loaded marker, wish or event has the id s9, so its pin can only be made from
                // the selection itself.
                f.controller.select(siteSelection("s9", "external", {10, 10}));
            },
            {"o1", "o2", "e1", "b1", "t1", "s9"}},
        {"wish-list pins switched off",
            [](Fixture &f) {
                f.set.horizonPinsOn = false;
                f.set.timelineShown = false;
            },
            {"o1", "o2", "e1", "b1"}},
        {"kept own pins of an earlier answer join while own is on",
            [](Fixture &f) {
                // The kept o1 repeats a loaded pin and is dropped; only k1 is new, and it comes
                // after the wish-list pins.
                f.set.keptOwnMarkers = {marker("o1", "own", {27.1, 34.1}), marker("k1", "own", {30, 30})};
                f.set.timelineShown = false;
            },
            {"o1", "o2", "e1", "b1", "w1", "k1"}},
        {"but not while own is off",
            [](Fixture &f) {
                f.set.keptOwnMarkers = {marker("k1", "own", {30, 30})};
                // With "own" off, the loaded o1 and o2 go as well as k1. The wish-list entry for
                // o1 does not bring that site back.
                f.set.activeLayers = QStringList{"external", "other"};
                f.set.timelineShown = false;
            },
            {"e1", "b1", "w1"}},
    };
    for (const auto &c : cases) {
        // A new fixture for each case, since setUp changes both the controller and the set.
        Fixture f;
        c.setUp(f);
        EXPECT_EQ(idsOf(f.set.visibleMarkers()), c.visible) << c.what;
    }
}

TEST(GlobeDisplaySet, ItemsCarryOrderRingAndGoldAndOnePinPerSite)
{
    Fixture f;
    // Selecting o1 moves it from first place to last in the expected order.
    f.controller.select(siteSelection("o1", "own", {27.1, 34.1}));
    const QList<GlobeItem> items = f.set.items();
    QStringList ids;
    for (const GlobeItem &item : items)
        ids.append(item.id.section(u'|', 0, 0));
    EXPECT_EQ(ids, QStringList({"o2", "e1", "b1", "w1", "t1", "o1"}))
        << "the wish-listed own site is not doubled, and the selected pin comes last";

    // The separator is part of the prefix, so "o1" cannot match an id such as "o10|...". A missing
    // site records a failure and returns an empty item, which lets the remaining checks run.
    const auto itemOf = [&](const char *siteId) {
        for (const GlobeItem &item : items) {
            if (item.id.startsWith(QString::fromLatin1(siteId) + u'|'))
                return item;
        }
        ADD_FAILURE() << siteId;
        return GlobeItem();
    };
    const GlobeItem selected = itemOf("o1");
    EXPECT_EQ(selected.style.order, 10) << "selected, even on the own layer";
    EXPECT_TRUE(selected.pin.selected);
    EXPECT_TRUE(selected.pin.gold) << "a loaded pin of a wish-listed site is a wish-list pin";
    EXPECT_EQ(selected.id, QStringLiteral("o1|https://media.example.test/o1"));
    EXPECT_EQ(itemOf("o2").style.order, 1);
    EXPECT_EQ(itemOf("e1").style.order, 0);
    EXPECT_FALSE(itemOf("e1").pin.gold);
    EXPECT_TRUE(itemOf("w1").pin.gold);
    // A wish-list pin has no photo here, so nothing follows the separator.
    EXPECT_EQ(itemOf("w1").id, QStringLiteral("w1|"));
    EXPECT_EQ(itemOf("t1").label, QStringLiteral("Dived t1"));
    for (const GlobeItem &item : items) {
        EXPECT_EQ(item.style.dotColor >> 24, 0u) << "the view's own dot is transparent";
        // The two colours differ only in the top byte, the alpha: a dot of 0x00112233 goes with a
        // ring of 0xFF112233.
        EXPECT_EQ(item.style.dotColor | 0xFF000000u, item.pin.ringColor);
        EXPECT_EQ(item.style.horizonTolerance, 0.08);
    }

    f.set.horizonPinsOn = false;
    // The items are built afresh, because the earlier list was made while wish-list pins were on.
    // Even o1, gold before, must now be plain.
    for (const GlobeItem &item : f.set.items())
        EXPECT_FALSE(item.pin.gold) << item.id.toStdString();
    EXPECT_FALSE(f.set.isHorizonPin(marker("w1", "horizon", {0, 0})));
}

TEST(GlobeDisplaySet, AHighlightedDivesSitePinsShowTheSelectionsPhoto)
{
    Fixture f;
    SiteSelection picked = siteSelection("o2", "own", {27.2, 34.2});
    // The surrounding spaces must be trimmed before the address reaches the markers.
    picked.photo = QStringLiteral("  https://media.example.test/dive-photo  ");
    f.set.shownMarkers.append(marker("o2", "own", {27.2, 34.2})); // a second pin of the same site
    // The second argument highlights dive d7, so only pins of o2 remain, and both of them must
    // take the photo.
    f.controller.select(picked, QStringLiteral("d7"));
    const QList<GlobeMarker> visible = f.set.visibleMarkers();
    ASSERT_EQ(idsOf(visible), QStringList({"o2", "o2"}));
    for (const GlobeMarker &m : visible)
        EXPECT_EQ(m->photoUrl, QStringLiteral("https://media.example.test/dive-photo"));

    // Without a site or photo the helpers leave the markers as they are.
    EXPECT_EQ(idsOf(applyHighlightedDivePhoto(f.set.shownMarkers, QStringLiteral("   "), QStringLiteral("o2"))),
        idsOf(f.set.shownMarkers));
    // Index 1 is the first o2 pin. With no site given, the photo "x" must not replace its own.
    EXPECT_EQ(applyHighlightedDivePhoto(f.set.shownMarkers, QStringLiteral("x"), std::nullopt)[1]->photoUrl,
        f.set.shownMarkers[1]->photoUrl);
    // Focusing needs both a dive and a site; when either is missing, all five markers come back.
    EXPECT_EQ(
        focusOwnDiveMarkers(std::nullopt, f.set.shownMarkers, QStringLiteral("o2")).size(), f.set.shownMarkers.size());
    EXPECT_EQ(
        focusOwnDiveMarkers(QStringLiteral("d7"), f.set.shownMarkers, QString()).size(), f.set.shownMarkers.size());
}

TEST(GlobeDisplaySet, LayerOfAPickedPlaceAndFlatMapClusters)
{
    Fixture f;
    // The timeline pin comes before the loaded e1, so a lookup that took the first match would
    // answer "timeline".
    f.set.shownMarkers.prepend(marker("e1", "timeline", {27.3, 34.3}));
    f.set.keptOwnMarkers = {marker("k1", "own", {30, 30})};
    EXPECT_EQ(f.set.layerForSite(QStringLiteral("e1")), QStringLiteral("external")) << "a timeline pin does not count";
    EXPECT_EQ(f.set.layerForSite(QStringLiteral("k1")), QStringLiteral("own"));
    EXPECT_EQ(f.set.layerForSite(QStringLiteral("zz")), QStringLiteral("other"));

    // On the flat map two own pins a few metres apart become one cluster.
    Fixture flat;
    // The pins are 0.0001 degrees apart each way, roughly 11 metres in latitude.
    flat.set.shownMarkers = {marker("o1", "own", {27.1, 34.1}), marker("o2", "own", {27.1001, 34.1001})};
    // Without this and the next line, w1 and t1 would be counted too.
    flat.set.horizonPinsOn = false;
    flat.set.timelineShown = false;
    EXPECT_EQ(flat.set.visibleMarkers().size(), 2);
    // Setting a flat map zoom is what turns clustering on; the same two markers were separate just
    // before.
    flat.set.flatMapZoom = 8;
    const QList<GlobeMarker> clustered = flat.set.visibleMarkers();
    ASSERT_EQ(clustered.size(), 1);
    // The field holds the number of pins merged into this one.
    EXPECT_EQ(clustered[0]->clustered, 2);
}
