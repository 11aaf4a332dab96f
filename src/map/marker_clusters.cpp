#include "map/marker_clusters.h"

#include "data/countries.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

double clusterThresholdDegrees(int zoom)
{
    return 64.0 / (256.0 * std::ldexp(1.0, zoom)) * 360.0;
}

namespace {

// Counts from the server are 64-bit; a cluster's sum stops at the ends of the
// range instead of wrapping into nonsense.
qint64 addSaturated(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

bool hasVisibleText(const std::optional<QString> &text)
{
    return text && std::any_of(text->cbegin(), text->cend(), [](QChar c) { return !c.isSpace(); });
}

// How much a degree of longitude shrinks at a latitude, never below 0.2 so
// that pins near the poles still merge.
double longitudeFactor(double latitude)
{
    return std::clamp(std::abs(std::cos(latitude * std::numbers::pi / 180.0)), 0.2, 1.0);
}

// The markers' layers as small numbers, so the grouping compares integers.
class LayerIds
{
public:
    int idOf(const QString &layer)
    {
        if (m_byName.isEmpty()) {
            for (qsizetype i = 0; i < m_names.size(); ++i) {
                if (m_names[i] == layer)
                    return int(i);
            }
            m_names.append(layer);
            if (m_names.size() > 8) {
                for (qsizetype i = 0; i < m_names.size(); ++i)
                    m_byName.insert(m_names[i], int(i));
            }
            return int(m_names.size() - 1);
        }
        const auto found = m_byName.constFind(layer);
        if (found != m_byName.cend())
            return *found;
        const int id = int(m_byName.size());
        m_byName.insert(layer, id);
        return id;
    }

    int count() const { return m_byName.isEmpty() ? int(m_names.size()) : int(m_byName.size()); }

private:
    QList<QString> m_names;
    QHash<QString, int> m_byName;
};

// A marker as the grouping reads it: what it sorts and compares by, copied
// out of the marker so that the passes over the sorted order stay in a few
// cache lines instead of jumping between whole markers.
struct Candidate
{
    qint64 diveCount;
    quint64 idKey; // four characters of the site id after the prefix all ids share
    double latitude;
    double longitude;
    const GlobeMarker *marker;
    int layer;
    int input;
};

// The site ids' order: ids that differ in the four characters after their
// common prefix are told apart by the key alone; the rest are compared whole,
// and equal ids keep the order they came in.
bool sortsBefore(const Candidate &a, const Candidate &b)
{
    if (a.diveCount != b.diveCount)
        return a.diveCount > b.diveCount;
    if (a.idKey != b.idKey)
        return a.idKey < b.idKey;
    const int order = a.marker->siteId.compare(b.marker->siteId);
    if (order != 0)
        return order < 0;
    return a.input < b.input;
}

struct Group
{
    int first; // in the sorted order
    int layer;
    double latitude;
    double longitude;
    double factor = std::numeric_limits<double>::quiet_NaN(); // worked out when first needed
    int size = 1;
    int last = 0; // the latest member, whose next member comes after it
    int nextInCell = -1;
};

// Working space of the grouping, kept between calls: the map groups its
// markers again on every step, and lists this large that are handed back to
// the system at every call cost a page fault per page when touched again.
struct Scratch
{
    std::vector<Candidate> candidates;
    std::vector<Candidate> spare;
    std::vector<Group> groups;
    std::vector<int> nextMember;
    std::vector<int> heads;
    std::vector<int> tails;
    std::vector<double> reach;
};

Scratch &scratch()
{
    thread_local Scratch kept;
    return kept;
}

// Most dives first, then by site id. With dive counts that fit in 16 bits
// the count and the id's key share one 64-bit key, sorted a byte at a time
// (stable, so equal markers keep their order); runs that the key cannot
// tell apart are then sorted by the full order.
void sortCandidates(std::vector<Candidate> &candidates)
{
    const bool fits = std::all_of(candidates.cbegin(), candidates.cend(),
        [](const Candidate &c) { return c.diveCount >= 0 && c.diveCount <= 0xFFFF; });
    if (!fits || candidates.size() < 64) {
        std::sort(candidates.begin(), candidates.end(), sortsBefore);
        return;
    }
    const auto keyOf = [](const Candidate &c) { return (quint64(0xFFFF - c.diveCount) << 48) | (c.idKey >> 16); };
    std::vector<Candidate> &spare = scratch().spare;
    spare.resize(candidates.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 257> starts{};
        for (const Candidate &c : candidates)
            ++starts[((keyOf(c) >> shift) & 0xFF) + 1];
        if (std::any_of(starts.cbegin(), starts.cend(), [&](size_t n) { return n == candidates.size(); }))
            continue; // every key has the same byte here
        for (size_t b = 1; b < starts.size(); ++b)
            starts[b] += starts[b - 1];
        for (const Candidate &c : candidates)
            spare[starts[(keyOf(c) >> shift) & 0xFF]++] = c;
        candidates.swap(spare);
    }
    for (auto run = candidates.begin(); run != candidates.end();) {
        const quint64 key = keyOf(*run);
        const auto end = std::find_if(run + 1, candidates.end(), [&](const Candidate &c) { return keyOf(c) != key; });
        if (end - run > 1)
            std::sort(run, end, sortsBefore);
        run = end;
    }
}

// The four characters from prefix on, high to low, missing ones as 0: a key
// below another's means an id below the other's.
quint64 idKeyOf(const QString &id, qsizetype prefix)
{
    quint64 key = 0;
    for (qsizetype i = prefix; i < prefix + 4; ++i)
        key = (key << 16) | (i < id.size() ? id.at(i).unicode() : 0u);
    return key;
}

bool joins(Group &g, const Candidate &c, double threshold)
{
    if (g.layer != c.layer)
        return false;
    if (!(std::abs(g.latitude - c.latitude) <= threshold))
        return false;
    double d = std::abs(g.longitude - c.longitude);
    if (d > 180)
        d = 360 - d;
    if (std::isnan(g.factor))
        g.factor = longitudeFactor(g.latitude);
    return d * g.factor <= threshold;
}

void prefetchMarker(const GlobeMarker &m)
{
    const char *bytes = reinterpret_cast<const char *>(&m);
    for (size_t offset = 0; offset < sizeof(GlobeMarker); offset += 64)
        __builtin_prefetch(bytes + offset);
}

void prefetchText(const QString &text)
{
    // The header is only read for its address (d_ptr() has no const form).
    if (const auto *header = const_cast<QString &>(text).data_ptr().d_ptr())
        __builtin_prefetch(header, 1);
}

void prefetchText(const std::optional<QString> &text)
{
    if (text)
        prefetchText(*text);
}

// A copy of a marker counts up every text it shares.
void prefetchTexts(const GlobeMarker &m)
{
    prefetchText(m.siteId);
    prefetchText(m.layer);
    prefetchText(m.label);
    prefetchText(m.photoUrl);
    prefetchText(m.clusterId);
    prefetchText(m.parentId);
    prefetchText(m.countryCode);
    prefetchText(m.region);
    prefetchText(m.externalSource);
    prefetchText(m.buddyName);
}

class Grouping
{
public:
    explicit Grouping(size_t count)
        : m_groups(scratch().groups)
        , m_nextMember(scratch().nextMember)
    {
        m_groups.clear();
        m_groups.reserve(count);
        m_nextMember.assign(count, -1);
    }
    Grouping(const Grouping &) = delete;
    Grouping &operator=(const Grouping &) = delete;

    const std::vector<Group> &groups() const { return m_groups; }
    int nextMember(int member) const { return m_nextMember[size_t(member)]; }

    void join(int group, int member)
    {
        Group &g = m_groups[size_t(group)];
        m_nextMember[size_t(g.last)] = member;
        g.last = member;
        ++g.size;
    }
    int start(const Candidate &c, int member)
    {
        m_groups.push_back(Group{member, c.layer, c.latitude, c.longitude});
        m_groups.back().last = member;
        return int(m_groups.size() - 1);
    }
    Group &at(int group) { return m_groups[size_t(group)]; }

private:
    std::vector<Group> &m_groups;
    std::vector<int> &m_nextMember;
};

// Every marker compared with the first member of every group, in order.
void groupOneByOne(Grouping &grouping, const std::vector<Candidate> &sorted, double threshold)
{
    for (size_t i = 0; i < sorted.size(); ++i) {
        int found = -1;
        for (size_t g = 0; g < grouping.groups().size(); ++g) {
            if (joins(grouping.at(int(g)), sorted[i], threshold)) {
                found = int(g);
                break;
            }
        }
        if (found >= 0)
            grouping.join(found, int(i));
        else
            grouping.start(sorted[i], int(i));
    }
}

// The same groups as groupOneByOne, found through a grid over the markers'
// box: a marker only looks at the groups whose first member lies in a cell
// it could reach, and takes the earliest of those that it joins, which is the
// group the one-by-one scan would have found. Cells are at least the
// threshold high, so a reachable first member lies in the marker's row or the
// rows beside it; across, the reach is the threshold over the smallest
// longitude factor of those three rows. Cells grow with the box so that there
// are never many more cells than markers.
void groupThroughGrid(Grouping &grouping, const std::vector<Candidate> &sorted, int layerCount, double threshold,
    double south, double north, double west, double east)
{
    const double count = double(sorted.size());
    const double latitudeSpan = north - south;
    const double longitudeSpan = east - west;
    const double side = std::max({threshold * 1.01, std::sqrt(latitudeSpan * longitudeSpan / count),
        latitudeSpan / count, longitudeSpan / count});
    const int rows = int(latitudeSpan / side) + 1;
    const int columns = int(longitudeSpan / side) + 1;
    // Each layer has cells of its own while there are few layers.
    const int layerSlots = layerCount <= 8 ? layerCount : 1;
    const size_t cellsPerLayer = size_t(rows) * size_t(columns);
    std::vector<int> &heads = scratch().heads;
    heads.assign(cellsPerLayer * size_t(layerSlots), -1);
    std::vector<int> &tails = scratch().tails;
    tails.assign(heads.size(), -1);

    // Slack for rounding: far below a cell, far above the last bits of a degree.
    constexpr double slack = 1e-9;
    // The reach across from each row: |cos| is smallest at the band's end
    // furthest from the equator.
    std::vector<double> &reachFrom = scratch().reach;
    reachFrom.resize(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        const double low = std::clamp(south + (r - 1.01) * side, -90.0, 90.0);
        const double high = std::clamp(south + (r + 2.01) * side, -90.0, 90.0);
        const double factor = std::min(longitudeFactor(low), longitudeFactor(high)) - slack;
        reachFrom[size_t(r)] = threshold / std::max(0.2 - slack, factor) * (1 + slack) + slack;
    }

    const auto rowOf = [&](double latitude) { return std::clamp(int((latitude - south) / side), 0, rows - 1); };
    const auto columnOf = [&](double longitude) { return std::clamp(int((longitude - west) / side), 0, columns - 1); };

    for (size_t i = 0; i < sorted.size(); ++i) {
        const Candidate &c = sorted[i];
        const int row = rowOf(c.latitude);
        const size_t layerStart = layerSlots == 1 ? 0 : size_t(c.layer) * cellsPerLayer;
        const double reach = reachFrom[size_t(row)];

        int best = INT_MAX;
        const auto lookIn = [&](int r, int firstColumn, int lastColumn) {
            for (int col = firstColumn; col <= lastColumn; ++col) {
                for (int at = heads[layerStart + size_t(r) * size_t(columns) + size_t(col)]; at >= 0 && at < best;
                     at = grouping.at(at).nextInCell) {
                    if (joins(grouping.at(at), c, threshold)) {
                        best = at;
                        break;
                    }
                }
            }
        };
        for (int r = std::max(row - 1, 0); r <= std::min(row + 1, rows - 1); ++r) {
            if (reach >= 180) {
                lookIn(r, 0, columns - 1);
                continue;
            }
            // The reach around the marker, and the same reach a turn east or
            // west, which the short way across the antimeridian lands in.
            for (const double shift : {0.0, 360.0, -360.0}) {
                const double from = c.longitude - reach + shift;
                const double to = c.longitude + reach + shift;
                if (to < west || from > east)
                    continue;
                lookIn(r, columnOf(std::max(from, west)), columnOf(std::min(to, east)));
            }
        }

        if (best != INT_MAX) {
            grouping.join(best, int(i));
            continue;
        }
        const int index = grouping.start(c, int(i));
        const size_t cell = layerStart + size_t(row) * size_t(columns) + size_t(columnOf(c.longitude));
        if (tails[cell] >= 0)
            grouping.at(tails[cell]).nextInCell = index;
        else
            heads[cell] = index;
        tails[cell] = index;
    }
}

} // namespace

QList<GlobeMarker> clusterOverlappingMarkers(const QList<GlobeMarker> &markers, int zoom)
{
    if (markers.size() < 2)
        return markers;
    const double threshold = clusterThresholdDegrees(zoom);

    qsizetype prefix = markers.first().siteId.size();
    for (const GlobeMarker &m : markers) {
        const QString &first = markers.first().siteId;
        const qsizetype most = std::min(prefix, m.siteId.size());
        qsizetype same = 0;
        while (same < most && m.siteId.at(same) == first.at(same))
            ++same;
        prefix = same;
    }

    LayerIds layers;
    std::vector<Candidate> &sorted = scratch().candidates;
    sorted.clear();
    sorted.reserve(size_t(markers.size()));
    double south = 90, north = -90, west = 180, east = -180;
    bool onTheGlobe = true;
    for (qsizetype i = 0; i < markers.size(); ++i) {
        const GlobeMarker &m = markers[i];
        const double latitude = m.position.latitude;
        const double longitude = m.position.longitude;
        sorted.push_back(
            {m.diveCount, idKeyOf(m.siteId, prefix), latitude, longitude, &m, layers.idOf(m.layer), int(i)});
        // Also false for NaN.
        if (!(latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180)) {
            onTheGlobe = false;
            continue;
        }
        south = std::min(south, latitude);
        north = std::max(north, latitude);
        west = std::min(west, longitude);
        east = std::max(east, longitude);
    }
    sortCandidates(sorted);

    // The grid needs positions on the globe and a threshold it can divide
    // into cells; anything else is grouped the plain way.
    const bool gridded = onTheGlobe && threshold > 1e-9 && threshold < 45;
    Grouping grouping(sorted.size());
    if (gridded)
        groupThroughGrid(grouping, sorted, layers.count(), threshold, south, north, west, east);
    else
        groupOneByOne(grouping, sorted, threshold);

    QList<GlobeMarker> result;
    const std::vector<Group> &groups = grouping.groups();
    result.reserve(qsizetype(groups.size()));
    for (size_t k = 0; k < groups.size(); ++k) {
        // The sorted order jumps through the markers: fetch the markers and
        // the counts of their texts ahead of the copies that need them.
        if (k + 16 < groups.size())
            prefetchMarker(*sorted[size_t(groups[k + 16].first)].marker);
        if (k + 8 < groups.size())
            prefetchTexts(*sorted[size_t(groups[k + 8].first)].marker);
        const Group &g = groups[k];
        const GlobeMarker &first = *sorted[size_t(g.first)].marker;
        if (g.size == 1) {
            result.append(first);
            continue;
        }
        GlobeMarker &merged = result.emplace_back(first);
        const GlobeMarker *photo = hasVisibleText(first.photoUrl) ? &first : nullptr;
        for (int at = grouping.nextMember(g.first); at >= 0; at = grouping.nextMember(at)) {
            const GlobeMarker &m = *sorted[size_t(at)].marker;
            merged.diveCount = addSaturated(merged.diveCount, m.diveCount);
            merged.clustered = addSaturated(merged.clustered, m.clustered);
            if (!photo && hasVisibleText(m.photoUrl))
                photo = &m;
        }
        if (photo)
            merged.photoUrl = photo->photoUrl;
        if (!merged.clusterId)
            merged.clusterId = QStringLiteral("screen|") + QString::number(zoom) + u'|' + merged.siteId;
        if (!merged.clusterLevel)
            merged.clusterLevel = 3;
        merged.parentId.reset();
        merged.externalSource.reset();
    }
    return result;
}

QString clusterDisplayLabel(const GlobeMarker &marker)
{
    if (marker.clustered <= 1)
        return marker.label;
    if (marker.clusterLevel && *marker.clusterLevel > 0) {
        if (*marker.clusterLevel == 1) {
            const QString region = marker.region.value_or(QString()).trimmed();
            if (!region.isEmpty())
                return region;
        }
        return marker.label;
    }
    if (marker.countryCode) {
        if (const WorldCountry *country = countryByCode(*marker.countryCode))
            return country->name();
    }
    return marker.label;
}

QList<GlobeMarker> clusterMembersOf(const QList<GlobeMarker> &markers, const QList<GlobeMarker> &clustered, int zoom,
    const QString &headSiteId, const QString &layer)
{
    const double threshold = clusterThresholdDegrees(zoom);
    const auto reaches = [threshold](const GlobeMarker &head, const GlobeMarker &m) {
        if (head.layer != m.layer || !(std::abs(head.position.latitude - m.position.latitude) <= threshold))
            return false;
        double d = std::abs(head.position.longitude - m.position.longitude);
        if (d > 180)
            d = 360 - d;
        return d * longitudeFactor(head.position.latitude) <= threshold;
    };
    const auto isHead = [&](const GlobeMarker &m) { return m.siteId == headSiteId && m.layer == layer; };
    QList<GlobeMarker> members;
    for (const GlobeMarker &m : markers) {
        if (m.layer != layer)
            continue;
        const auto first = std::find_if(
            clustered.cbegin(), clustered.cend(), [&](const GlobeMarker &head) { return reaches(head, m); });
        if (first == clustered.cend() || !isHead(*first))
            continue;
        if (isHead(m))
            members.prepend(m);
        else
            members.append(m);
    }
    return members;
}
