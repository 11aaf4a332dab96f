/*
 * Works out the figures, texts and member order of the cards from the markers and selections
 * passed in. The functions stand alone: none calls another or keeps anything between calls.
 * Missing or empty regions, country codes and source labels are left out rather than shown as
 * gaps.
 */
#include "features/globe/state/selection_cards_text.h"

#include "l10n/ui_copy.h"

#include <QSet>

#include <algorithm>

OwnStats ownStats(const QList<GlobeMarker> &markers)
{
    OwnStats stats;
    QSet<QString> countries;
    for (const GlobeMarker &marker : markers) {
        if (marker->layer != QLatin1String("own") || marker->clustered != 1)
            continue;
        ++stats.sites;
        stats.dives += marker->diveCount;
        // A pin without a country still counts as a site with its dives: pins in NL, NL and
        // nowhere make three sites and one country.
        if (marker->countryCode && !marker->countryCode->isEmpty())
            countries.insert(*marker->countryCode);
    }
    stats.countries = countries.size();
    return stats;
}

std::optional<QString> resolvedSitePhoto(const SiteSelection &site, const QList<GlobeMarker> *worldMarkers)
{
    if (site.photo && !site.photo->trimmed().isEmpty())
        return site.photo;
    if (!worldMarkers)
        return std::nullopt;
    for (const GlobeMarker &marker : *worldMarkers) {
        // A blank url counts as no photo, so the search goes on to later markers of the same site.
        if (marker->siteId == site.siteId && marker->photoUrl && !marker->photoUrl->trimmed().isEmpty())
            return marker->photoUrl;
    }
    return std::nullopt;
}

int siteCardHeaderHeight(bool hasPhoto)
{
    return hasPhoto ? 140 : 88;
}

QList<GlobeMarker> sortedClusterMembers(QList<GlobeMarker> members)
{
    // Stable, so members alike in photo and label keep the order they came in.
    std::stable_sort(members.begin(), members.end(), [](const GlobeMarker &a, const GlobeMarker &b) {
        const bool aPhoto = a->photoUrl.has_value();
        const bool bPhoto = b->photoUrl.has_value();
        if (aPhoto != bPhoto)
            return aPhoto;
        return a->label.toLower() < b->label.toLower();
    });
    return members;
}

std::optional<QString> clusterMemberSubtitle(const GlobeMarker &marker)
{
    QStringList parts;
    if (marker->layer == QLatin1String("other")) {
        const QString source = marker.sourceLabel();
        if (!source.isEmpty())
            parts.append(source);
    }
    if (marker->region && !marker->region->isEmpty())
        parts.append(*marker->region);
    if (marker->countryCode && !marker->countryCode->isEmpty())
        parts.append(*marker->countryCode);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

QString placeCardLine(const RegionSelection &region)
{
    // Any kind other than country and city is worded as an area.
    const char *kindKey = region.placeKind == QLatin1String("country") ? "country"
        : region.placeKind == QLatin1String("city")                    ? "placeCity"
                                                                       : "placeArea";
    const QString kind = UiCopy::t(kindKey);
    if (region.siteCount == 0)
        return UiCopy::t("kindNoSitesNearby", {{"kind", kind}});
    // Zero has been dealt with above, so this only chooses between one and many.
    const QString noun = UiCopy::t(region.siteCount == 1 ? "diveSiteOne" : "diveSiteMany");
    return UiCopy::t("kindNSites", {{"kind", kind}, {"count", QString::number(region.siteCount)}, {"noun", noun}});
}
