/*
 * Drives one selection controller through its calls and checks both the state it holds and how
 * often it emits its changed signal. Selection, highlighted site and dive, and cluster members
 * move together: a new selection replaces the old one, and a highlight on another site can drop
 * it. A cluster is selected first and gets its members later, so expansion calls have an effect
 * only while a cluster is selected. Signal counts run on through a test, so each expected number
 * includes the earlier calls.
 */
#include "map/globe_selection.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The position is the same for every id; the focus check compares with it.
SiteSelection site(const char *id)
{
    return SiteSelection{.siteId = QString::fromUtf8(id), .position = {10, 20}, .name = QStringLiteral("Reef")};
}

// The count of 5 differs from the number of members the tests load, so the two cannot be confused.
ClusterSelection cluster()
{
    return ClusterSelection{.siteId = QStringLiteral("c1"), .count = 5, .label = QStringLiteral("5 sites")};
}

GlobeMarker member(const char *id)
{
    GlobeMarkerFields m;
    m.siteId = QString::fromUtf8(id);
    return m;
}

} // namespace

TEST(GlobeSelectionController, SelectHighlightsByKindAndAlwaysTells)
{
    GlobeSelectionController c;
    QSignalSpy changed(&c, &GlobeSelectionController::changed);

    // The last argument asks for focus as well, which leaves the site's position as the pending
    // focus.
    c.select(site("s1"), QStringLiteral("d1"), true);
    EXPECT_EQ(c.highlightedSiteId(), "s1");
    EXPECT_EQ(c.highlightedDiveId(), "d1");
    EXPECT_EQ(c.pendingFocus(), (LatLng{10, 20}));
    ASSERT_TRUE(c.siteSelection());

    // A region has no site id to put in place of "s1", so that highlight stays. The dive highlight
    // goes because this call names no dive.
    c.select(RegionSelection{.label = QStringLiteral("Bonaire")});
    EXPECT_EQ(c.highlightedSiteId(), "s1") << "a region keeps the highlighted site";
    EXPECT_FALSE(c.highlightedDiveId());
    EXPECT_FALSE(c.siteSelection());

    c.select(RegionSelection{.label = QStringLiteral("Bonaire")});
    EXPECT_EQ(changed.count(), 3) << "the same selection twice tells twice";
}

TEST(GlobeSelectionController, ClearTellsOnlyWhenSomethingWasThere)
{
    GlobeSelectionController c;
    QSignalSpy changed(&c, &GlobeSelectionController::changed);
    c.clear();
    EXPECT_EQ(changed.count(), 0);

    // A highlight without a selection is enough for clear to have something to do: one signal for
    // the highlight and one for the clearing.
    c.highlightDive(QStringLiteral("d1"), std::nullopt);
    c.clear();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(c.highlightedDiveId());

    c.requestFocus({1, 2});
    c.select(site("s1"));
    c.clear();
    EXPECT_FALSE(c.hasSelection());
    EXPECT_TRUE(c.pendingFocus()) << "a pending focus outlives clearing";
}

TEST(GlobeSelectionController, HighlightingAnotherSiteDropsOnlyASiteSelection)
{
    GlobeSelectionController c;
    QSignalSpy changed(&c, &GlobeSelectionController::changed);
    c.select(site("s1"));

    // Selecting s1 already highlighted it, so this call changes nothing and stays silent.
    c.highlightSite(QStringLiteral("s1"));
    EXPECT_EQ(changed.count(), 1) << "nothing changed";

    c.select(site("s2"));
    c.highlightDive(QStringLiteral("d1"), QStringLiteral("s2"));
    EXPECT_TRUE(c.hasSelection()) << "the selected site itself";

    // The selection is still s2 while s3 gets the highlight. Keeping it would leave the selected
    // and the highlighted site disagreeing.
    c.highlightDive(QStringLiteral("d1"), QStringLiteral("s3"));
    EXPECT_FALSE(c.hasSelection());
    EXPECT_EQ(c.highlightedSiteId(), "s3");
    EXPECT_EQ(c.highlightedDiveId(), "d1");

    c.select(cluster());
    c.highlightDive(QStringLiteral("d2"), QStringLiteral("s9"));
    EXPECT_TRUE(c.hasSelection()) << "a cluster stays whatever is highlighted";
}

TEST(GlobeSelectionController, ClusterExpansionEndsWithOrWithoutMembers)
{
    GlobeSelectionController c;
    QSignalSpy changed(&c, &GlobeSelectionController::changed);
    c.select(site("s1"));
    // The selection is a site here, so both expansion calls are ignored and the one signal is that
    // of the select.
    c.setExpand(QStringLiteral("0,0,1,1"), {member("m1")}, {QStringLiteral("m1")});
    c.skipExpand();
    EXPECT_EQ(changed.count(), 1) << "only a cluster expands";

    c.select(cluster());
    c.setExpand(QStringLiteral("0,0,1,1"), {member("m1"), member("m2")}, {QStringLiteral("m1"), QStringLiteral("m2")});
    // This is a copy of the selection at this moment, so it has to be fetched again after each
    // call that may change it.
    auto resolved = std::get<ClusterSelection>(*c.selection());
    EXPECT_TRUE(resolved.resolved);
    EXPECT_FALSE(resolved.membersUnavailable);
    EXPECT_EQ(resolved.expandBbox, "0,0,1,1");
    EXPECT_EQ(c.clusterMembers().size(), 2);

    // Skipping after a successful expansion must not throw away the members or mark them
    // unavailable.
    c.skipExpand();
    resolved = std::get<ClusterSelection>(*c.selection());
    EXPECT_FALSE(resolved.membersUnavailable) << "members were loaded";
    EXPECT_EQ(resolved.memberSiteIds.size(), 2);

    // Selecting the cluster again, even with the same id, starts without members; otherwise the
    // skip below would still find the earlier two.
    c.select(cluster());
    c.skipExpand();
    resolved = std::get<ClusterSelection>(*c.selection());
    EXPECT_TRUE(resolved.resolved);
    EXPECT_TRUE(resolved.membersUnavailable);
}

TEST(GlobeSelectionController, AStandInMemberListLeavesTheClusterLoading)
{
    GlobeSelectionController c;
    ClusterSelection picked = cluster();
    picked.count = 12;
    c.select(picked);
    EXPECT_EQ(c.clusterSiteCount(), 12);
    c.setProvisionalMembers(QStringLiteral("-180,-80,180,80"), {member("m1")}, {QStringLiteral("m1")});
    auto loading = std::get<ClusterSelection>(*c.selection());
    EXPECT_FALSE(loading.resolved);
    EXPECT_EQ(loading.memberSiteIds, QStringList{QStringLiteral("m1")});
    EXPECT_TRUE(c.clusterMembersProvisional());
    EXPECT_EQ(c.clusterSiteCount(), 12);

    // Given up on: the stand-in stays listed, the count stays the cluster's.
    c.skipExpand();
    EXPECT_TRUE(std::get<ClusterSelection>(*c.selection()).resolved);
    EXPECT_EQ(c.clusterMembers().size(), 1);
    EXPECT_EQ(c.clusterSiteCount(), 12);

    c.select(picked);
    c.setProvisionalMembers(QString(), {member("m1")}, {QStringLiteral("m1")});
    c.setExpand(QStringLiteral("0,0,1,1"), {member("m1"), member("m2")}, {QStringLiteral("m1"), QStringLiteral("m2")});
    EXPECT_FALSE(c.clusterMembersProvisional());
    EXPECT_EQ(c.clusterSiteCount(), 2);

    c.select(site("s1"));
    EXPECT_EQ(c.clusterSiteCount(), 0);
}

TEST(GlobeSelectionController, LogModeDropsTheSelectionAndLooseDiveHighlights)
{
    GlobeSelectionController c;
    QSignalSpy changed(&c, &GlobeSelectionController::changed);
    c.select(site("s1"), QStringLiteral("d1"));
    c.setLogMode(true);
    c.setLogMode(true);
    // One signal for the select and one for the first switch.
    EXPECT_EQ(changed.count(), 2) << "switching on twice tells once";
    EXPECT_FALSE(c.hasSelection());
    EXPECT_EQ(c.highlightedSiteId(), "s1") << "highlights stay in the logbook";

    c.setLogMode(false);
    EXPECT_EQ(c.highlightedDiveId(), "d1") << "a dive with its site stays highlighted";

    c.setLogMode(true);
    // An empty site id counts as no site. It also takes away the highlight on s1, so the dive is
    // left without a site when log mode ends.
    c.highlightDive(QStringLiteral("d2"), QString());
    c.setLogMode(false);
    EXPECT_FALSE(c.highlightedDiveId()) << "a dive without a site has nothing to show on the globe";
    EXPECT_FALSE(c.highlightedSiteId());
}

TEST(GlobeSelectionController, RequestsAndQuietSetters)
{
    GlobeSelectionController c;
    QSignalSpy changed(&c, &GlobeSelectionController::changed);
    c.requestCamera({.position = {1, 1}, .globeZoom = 1});
    c.requestCamera({.position = {2, 2}, .globeZoom = 2.6, .flatMapZoom = 9});
    EXPECT_EQ(c.pendingCamera()->flatMapZoom, 9) << "the later request replaces the earlier";
    c.requestReload();
    EXPECT_EQ(c.reloadCount(), 1);
    // Two camera requests and one reload: a request tells even when it replaces one that is still
    // pending.
    EXPECT_EQ(changed.count(), 3);

    QStringList layers{QStringLiteral("own")};
    c.setActiveLayers(layers);
    // Changing the caller's list afterwards must not reach the controller, which keeps its own.
    layers.append(QStringLiteral("other"));
    EXPECT_EQ(c.activeLayers(), QStringList{QStringLiteral("own")});
    c.markPinHandled();
    EXPECT_TRUE(c.pinHandled());
    EXPECT_EQ(changed.count(), 3) << "neither tells";

    c.setWorldSnapshot({member("a"), member("b")}, {QStringLiteral("other")});
    EXPECT_EQ(c.worldMarkers().size(), 2);
    EXPECT_EQ(changed.count(), 4);
}

TEST(GlobeSelectionController, AListenerThatClearsInsideANotificationLeavesEveryoneTheClearedState)
{
    GlobeSelectionController c;
    // Set before any listener is connected, so its signal is not among those counted below.
    c.setWorldSnapshot({member("s1"), member("s2")}, {});
    int clears = 0;
    QObject::connect(&c, &GlobeSelectionController::changed, &c, [&] {
        // The check ends the recursion: clear emits changed again, and this listener then finds no
        // selection.
        if (c.hasSelection()) {
            ++clears;
            c.clear();
        }
    });
    struct Seen
    {
        bool selected;
        std::optional<QString> site, dive;
    };
    std::vector<Seen> seen;
    // Connected second, so it runs after the clearing listener for each signal; Qt calls listeners
    // in the order of connection.
    QObject::connect(&c, &GlobeSelectionController::changed, &c, [&] {
        seen.push_back({c.hasSelection(), c.highlightedSiteId(), c.highlightedDiveId()});
        // The world list is read while the controller changes under it.
        for (const GlobeMarker &marker : c.worldMarkers())
            EXPECT_FALSE(marker->siteId.isEmpty());
    });

    c.select(site("s1"), QStringLiteral("d1"), true);
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(c.hasSelection());
    EXPECT_FALSE(c.highlightedSiteId() || c.highlightedDiveId());
    EXPECT_TRUE(c.clusterMembers().isEmpty());
    // The select's signal reaches the first listener, which clears. The nested signal then reaches
    // the second listener, and only after that does the select's own signal get to it. Both times
    // it must read the cleared state, not the one select had set.
    ASSERT_EQ(seen.size(), 2u) << "the clear's notification, then the select's";
    for (const Seen &s : seen) {
        EXPECT_FALSE(s.selected);
        EXPECT_FALSE(s.site || s.dive);
    }

    c.select(cluster());
    // The listener has already cleared the cluster by the time select returns, so this expansion
    // arrives too late and must not bring the selection back.
    c.setExpand(QStringLiteral("1,2,3,4"), {member("m1")}, {QStringLiteral("m1")});
    EXPECT_FALSE(c.hasSelection()) << "an expansion without a cluster does nothing";
    EXPECT_EQ(clears, 2);
}
