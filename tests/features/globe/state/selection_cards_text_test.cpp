// What the selection panel's cards derive from the selection and the globe's
// markers: the own statistics, the site card's photo, a cluster's count and
// member order, and a place's line.

#include "features/globe/state/selection_cards_text.h"

#include "l10n/ui_copy.h"

#include <gtest/gtest.h>

namespace {

GlobeMarker marker(const char *id, const char *layer, qint64 dives, const char *country, qint64 clustered = 1,
    std::optional<QString> photo = std::nullopt, const char *label = "")
{
    GlobeMarkerFields fields;
    fields.siteId = QString::fromLatin1(id);
    fields.layer = QString::fromLatin1(layer);
    fields.diveCount = dives;
    if (*country)
        fields.countryCode = QString::fromLatin1(country);
    fields.clustered = clustered;
    fields.photoUrl = std::move(photo);
    fields.label = QString::fromUtf8(label);
    return GlobeMarker(fields);
}

TEST(SelectionCards, OwnStatsPhotosCountsAndPlaces)
{
    UiCopy::bind(QStringLiteral("en"));
    // Own single-site pins only: 3 sites, 7 dives, 2 countries.
    const QList<GlobeMarker> world{
        marker("a", "own", 2, "NL"),
        marker("b", "own", 4, "EG", 1, QStringLiteral(" https://x/b.jpg ")),
        marker("c", "own", 1, "NL"),
        marker("d", "own", 9, "MT", 5),
        marker("e", "external", 3, "ID"),
        marker("f", "other", 3, "PW"),
    };
    EXPECT_EQ(ownStats(world), (OwnStats{.countries = 2, .dives = 7, .sites = 3}));

    // The site card's photo: its own, else the world marker's, untrimmed.
    SiteSelection site;
    site.siteId = QStringLiteral("b");
    site.photo = QStringLiteral("  ");
    EXPECT_EQ(resolvedSitePhoto(site, &world), QStringLiteral(" https://x/b.jpg "));
    EXPECT_EQ(resolvedSitePhoto(site, nullptr), std::nullopt);
    EXPECT_EQ(siteCardHeaderHeight(true), 140);
    EXPECT_EQ(siteCardHeaderHeight(false), 88);

    // Members with a photo (even a blank one) first, then by label without case.
    const QList<GlobeMarker> members = sortedClusterMembers({
        marker("1", "own", 0, "", 1, std::nullopt, "delta"),
        marker("2", "own", 0, "", 1, std::nullopt, "Bravo"),
        marker("3", "own", 0, "", 1, QStringLiteral(""), "zulu"),
        marker("4", "own", 0, "", 1, std::nullopt, "alpha"),
    });
    QStringList order;
    for (const GlobeMarker &m : members)
        order.append(m->label);
    EXPECT_EQ(order, (QStringList{"zulu", "alpha", "Bravo", "delta"}));

    RegionSelection city;
    city.placeKind = QStringLiteral("city");
    city.siteCount = 1;
    EXPECT_EQ(placeCardLine(city), QStringLiteral("City · 1 dive site"));
    RegionSelection country;
    country.placeKind = QStringLiteral("country");
    EXPECT_EQ(placeCardLine(country), QStringLiteral("Country · no nearby sites"));
    RegionSelection area;
    area.siteCount = 4;
    EXPECT_EQ(placeCardLine(area), QStringLiteral("Area · 4 dive sites"));
}

} // namespace
