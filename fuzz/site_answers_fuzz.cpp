// The server's site detail and globe marker answers, and what the site page
// and the globe make of them: the depth chips, the position in degrees and
// minutes, the site's time zone, and the clustering of markers into pins. A
// reader either gives a record or throws; a read position lies on the globe;
// every pin owns the markers it stands for.

#include "api/globe_layers.h"
#include "api/json.h"
#include "api/site_detail.h"
#include "features/site/state/site_facts.h"
#include "features/site/state/site_timezone_offsets.h"
#include "fuzz_support.h"
#include "map/marker_clusters.h"

#include <cmath>

namespace {

bool onTheGlobe(std::optional<double> latitude, std::optional<double> longitude)
{
    return (!latitude || std::abs(*latitude) <= 90) && (!longitude || std::abs(*longitude) <= 180);
}

void readSite(const boost::json::object &object)
{
    const SiteDetail site = SiteDetail::fromJson(object);
    FUZZ_CHECK(onTheGlobe(site.latitude, site.longitude));
    if (site.catalog)
        site.catalog->odmFactChips();
    const double latitude = site.latitude.value_or(0), longitude = site.longitude.value_or(0);
    FUZZ_CHECK(!formatDms(latitude, longitude).isEmpty());
    const QStringList zones = site.country ? site.country->timezones : QStringList();
    const QDateTime now(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC);
    const UtcOffset offset
        = siteTimeOffset(site.countryCode.value_or(QString()), now, site.region, zones, latitude, longitude);
    FUZZ_CHECK(std::abs(offset.count()) <= 24 * 60);
}

void readMarkers(const QByteArray &answer)
{
    const GlobePageResult page = GlobePageResult::fromJson(answer);
    for (const GlobeMarker &marker : page.items)
        FUZZ_CHECK(onTheGlobe(marker->position.latitude, marker->position.longitude));
    for (const int zoom : {2, 9}) {
        const QList<GlobeMarker> pins = clusterOverlappingMarkers(page.items, zoom);
        FUZZ_CHECK(pins.size() <= page.items.size());
        for (const GlobeMarker &pin : pins)
            FUZZ_CHECK(!clusterMembersOf(page.items, pins, zoom, pin->siteId, pin->layer).isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray answer = fuzz::bytes(data, size);
    try {
        readMarkers(answer);
    } catch (const std::exception &) {
        // An unreadable answer fails the call: that is the expected outcome.
    }
    try {
        readSite(json::parseObject(answer));
    } catch (const std::exception &) { }
    return 0;
}
