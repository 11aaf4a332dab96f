#include "map/marker_clusters.h"

#include "data/countries.h"
#include "l10n/ui_copy.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>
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

// How far apart two longitudes lie, the short way round the antimeridian.
inline double longitudeGap(double a, double b)
{
    const double d = std::abs(a - b);
    return d > 180 ? 360 - d : d;
}

// Two texts alike, character by character, without a call: layer ids are a
// few short words, compared once for every marker.
bool sameText(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    const QChar *x = a.constData();
    const QChar *y = b.constData();
    if (x == y)
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

// The markers' layers as small numbers, so the grouping compares integers.
class LayerIds
{
public:
    int idOf(const QString &layer)
    {
        if (m_byName.isEmpty()) {
            for (qsizetype i = 0; i < m_names.size(); ++i) {
                if (sameText(m_names[i], layer))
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

// A marker as the grouping reads it, copied out of the marker so that the
// passes over the sorted order stay in a few cache lines instead of jumping
// between whole markers.
struct Candidate
{
    double latitude;
    double longitude;
    int layer;
    int input;
};

// What the markers are sorted by: the dive count and four characters of the
// site id after the prefix all ids share, high to low, missing ones as 0, so
// that a key below another's means an id below the other's.
struct SortKey
{
    quint64 idKey;
    quint32 input;
    quint16 fewerDives; // 0xFFFF - the dive count, when it fits
};

struct Group
{
    int first; // in the sorted order
    int last; // the latest member, whose next member comes after it
    int size = 1;
    double factor = std::numeric_limits<double>::quiet_NaN(); // worked out when first needed
};

// A group filed in one cell of the grid, with the place of its first member.
struct Filed
{
    double latitude;
    double longitude;
    int group;
    int layer;
    int next = -1; // the next group filed in the same cell
};

// The groups filed in one cell, in the order they were started.
struct Cell
{
    int first = -1;
    int last = -1;
};

// Working space of the grouping, kept between calls: the map groups its
// markers again on every step, and lists this large that are handed back to
// the system at every call cost a page fault per page when touched again.
struct Scratch
{
    std::vector<Candidate> byInput;
    std::vector<Candidate> candidates;
    std::vector<SortKey> keys;
    std::vector<SortKey> spare;
    std::vector<Group> groups;
    std::vector<int> nextMember;
    std::vector<Cell> cells;
    std::vector<int> cellOf;
    std::vector<Filed> filed;
    std::vector<double> reach;
};

Scratch &scratch()
{
    thread_local Scratch kept;
    return kept;
}

// Most dives first, then by site id; equal ids keep the order they came in.
// The key tells most ids apart; ids that share their four characters after
// the prefix are compared whole.
bool sortsBefore(const SortKey &a, const SortKey &b, const GlobeMarker *markers)
{
    const GlobeMarkerFields &ma = *markers[a.input];
    const GlobeMarkerFields &mb = *markers[b.input];
    if (ma.diveCount != mb.diveCount)
        return ma.diveCount > mb.diveCount;
    if (a.idKey != b.idKey)
        return a.idKey < b.idKey;
    const int order = ma.siteId.compare(mb.siteId);
    if (order != 0)
        return order < 0;
    return a.input < b.input;
}

// The keys in the markers' order. With dive counts that fit in 16 bits the
// count and the id's key are sorted a byte at a time (stable, so equal
// markers keep their order), skipping the bytes every key shares; runs that
// the keys cannot tell apart are then sorted by the full order.
void sortKeys(std::vector<SortKey> &keys, const GlobeMarker *markers, bool countsFit)
{
    const auto before = [markers](const SortKey &a, const SortKey &b) { return sortsBefore(a, b, markers); };
    if (!countsFit || keys.size() < 64) {
        std::sort(keys.begin(), keys.end(), before);
        return;
    }
    // Bytes 0..7 of the id's key, then the two of the count; only those in
    // which some keys differ are sorted by.
    const auto digitOf = [](const SortKey &k, int digit) {
        return digit < 8 ? unsigned(k.idKey >> (8 * digit)) & 0xFF : unsigned(k.fewerDives >> (8 * (digit - 8))) & 0xFF;
    };
    quint64 idBitsSet = 0, idBitsClear = 0;
    unsigned countBitsSet = 0, countBitsClear = 0;
    for (const SortKey &k : keys) {
        idBitsSet |= k.idKey;
        idBitsClear |= ~k.idKey;
        countBitsSet |= k.fewerDives;
        countBitsClear |= ~unsigned(k.fewerDives);
    }
    const quint64 idVarying = idBitsSet & idBitsClear;
    const unsigned countVarying = countBitsSet & countBitsClear;
    std::vector<SortKey> &spare = scratch().spare;
    spare.resize(keys.size());
    for (int d = 0; d < 10; ++d) {
        if (d < 8 ? ((idVarying >> (8 * d)) & 0xFF) == 0 : ((countVarying >> (8 * (d - 8))) & 0xFF) == 0)
            continue;
        std::array<quint32, 256> starts{};
        for (const SortKey &k : keys)
            ++starts[digitOf(k, d)];
        quint32 sum = 0;
        for (quint32 &start : starts)
            sum += std::exchange(start, sum);
        for (const SortKey &k : keys)
            spare[starts[digitOf(k, d)]++] = k;
        keys.swap(spare);
    }
    for (auto run = keys.begin(); run != keys.end();) {
        auto end = run + 1;
        while (end != keys.end() && end->idKey == run->idKey && end->fewerDives == run->fewerDives)
            ++end;
        if (end - run > 1)
            std::sort(run, end, before);
        run = end;
    }
}

// The four characters from prefix on, high to low, missing ones as 0.
quint64 idKeyOf(const QString &id, qsizetype prefix)
{
    const QChar *chars = id.constData() + prefix;
    if (id.size() >= prefix + 4) {
        return quint64(chars[0].unicode()) << 48 | quint64(chars[1].unicode()) << 32 | quint64(chars[2].unicode()) << 16
            | quint64(chars[3].unicode());
    }
    quint64 key = 0;
    for (qsizetype i = 0; i < 4; ++i)
        key = (key << 16) | (prefix + i < id.size() ? chars[i].unicode() : 0u);
    return key;
}

// Whether id begins with the first length characters of prefix, compared
// eight bytes at a time: every marker's id is held against the prefix.
bool beginsWith(const QString &id, const QString &prefix, qsizetype length)
{
    if (id.size() < length)
        return false;
    const char *a = reinterpret_cast<const char *>(id.constData());
    const char *b = reinterpret_cast<const char *>(prefix.constData());
    const size_t bytes = size_t(length) * sizeof(QChar);
    size_t at = 0;
    for (; at + 8 <= bytes; at += 8) {
        quint64 x, y;
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        if (x != y)
            return false;
    }
    for (; at < bytes; at += sizeof(QChar)) {
        quint16 x, y;
        std::memcpy(&x, a + at, sizeof(QChar));
        std::memcpy(&y, b + at, sizeof(QChar));
        if (x != y)
            return false;
    }
    return true;
}

// The block of fields a marker shares with its copies, fetched for the count
// a copy writes.
void prefetchFields(const GlobeMarker &m)
{
    __builtin_prefetch(&*m, 1);
}

class Grouping
{
public:
    explicit Grouping(const std::vector<Candidate> &sorted)
        : m_sorted(sorted)
        , m_groups(scratch().groups)
        , m_nextMember(scratch().nextMember)
    {
        m_groups.clear();
        m_groups.reserve(sorted.size());
        m_nextMember.assign(sorted.size(), -1);
    }
    Grouping(const Grouping &) = delete;
    Grouping &operator=(const Grouping &) = delete;

    const std::vector<Group> &groups() const { return m_groups; }
    int nextMember(int member) const { return m_nextMember[size_t(member)]; }

    // The longitude factor of the group's first member.
    double factorOf(int group)
    {
        Group &g = m_groups[size_t(group)];
        if (std::isnan(g.factor))
            g.factor = longitudeFactor(m_sorted[size_t(g.first)].latitude);
        return g.factor;
    }
    // Whether c lies close enough to the group's first member to join it.
    bool joins(int group, const Candidate &c, double threshold)
    {
        const Candidate &first = m_sorted[size_t(m_groups[size_t(group)].first)];
        if (first.layer != c.layer)
            return false;
        if (!(std::abs(first.latitude - c.latitude) <= threshold))
            return false;
        return longitudeGap(first.longitude, c.longitude) * factorOf(group) <= threshold;
    }

    void join(int group, int member)
    {
        Group &g = m_groups[size_t(group)];
        m_nextMember[size_t(g.last)] = member;
        g.last = member;
        ++g.size;
    }
    int start(int member)
    {
        m_groups.push_back(Group{member, member});
        return int(m_groups.size() - 1);
    }

private:
    const std::vector<Candidate> &m_sorted;
    std::vector<Group> &m_groups;
    std::vector<int> &m_nextMember;
};

// Every marker compared with the first member of every group, in order.
void groupOneByOne(Grouping &grouping, const std::vector<Candidate> &sorted, double threshold)
{
    for (size_t i = 0; i < sorted.size(); ++i) {
        int found = -1;
        for (size_t g = 0; g < grouping.groups().size(); ++g) {
            if (grouping.joins(int(g), sorted[i], threshold)) {
                found = int(g);
                break;
            }
        }
        if (found >= 0)
            grouping.join(found, int(i));
        else
            grouping.start(int(i));
    }
}

// The same groups as groupOneByOne, found through a grid over the markers'
// box. A new group is filed in every cell that a marker it could take may lie
// in: the rows within the threshold of its first member, and the columns
// within the threshold over the smallest longitude factor of its row, also a
// turn east or west for the short way across the antimeridian. A marker then
// only compares itself with the groups filed in its own cell, in the order
// they were started, and the first it joins is the group the one-by-one scan
// would have found. Cells grow with the box so that there are never many more
// cells than markers.
void groupThroughGrid(Grouping &grouping, const std::vector<Candidate> &sorted, int layerCount, double threshold,
    double south, double north, double west, double east)
{
    // Each layer has cells of its own while there are few layers.
    const int layerSlots = layerCount <= 8 ? layerCount : 1;
    const double count = double(sorted.size()) / layerSlots;
    const double latitudeSpan = north - south;
    const double longitudeSpan = east - west;
    // Cells of half the threshold: a marker meets few groups it does not join.
    const double side = std::max({threshold * 0.5, std::sqrt(latitudeSpan * longitudeSpan / count),
        latitudeSpan / count, longitudeSpan / count});
    const int rows = int(latitudeSpan / side) + 1;
    const int columns = int(longitudeSpan / side) + 1;
    const size_t cellsPerLayer = size_t(rows) * size_t(columns);
    std::vector<Cell> &cells = scratch().cells;
    cells.assign(cellsPerLayer * size_t(layerSlots), Cell());
    std::vector<Filed> &filed = scratch().filed;
    filed.clear();

    // Any rounding of the cell a place falls in will do, as long as it never
    // decreases eastwards or northwards: the same function files the groups
    // and finds them.
    const double perDegree = 1 / side;
    const auto rowOf = [&](double latitude) { return std::clamp(int((latitude - south) * perDegree), 0, rows - 1); };
    const auto columnOf
        = [&](double longitude) { return std::clamp(int((longitude - west) * perDegree), 0, columns - 1); };
    // Slack for rounding: far below a cell, far above the last bits of a degree.
    constexpr double slack = 1e-9;
    const double rowReach = threshold * (1 + slack) + slack;
    // The reach across from each row: |cos| is smallest at the end of the
    // row's band furthest from the equator.
    std::vector<double> &reachFrom = scratch().reach;
    reachFrom.resize(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        const double low = std::clamp(south + (r - 0.01) * side, -90.0, 90.0);
        const double high = std::clamp(south + (r + 1.01) * side, -90.0, 90.0);
        const double factor = std::min(longitudeFactor(low), longitudeFactor(high)) - slack;
        reachFrom[size_t(r)] = threshold / std::max(0.2 - slack, factor) * (1 + slack) + slack;
    }

    const auto file = [&](int group, const Candidate &c) {
        const double reach = reachFrom[size_t(rowOf(c.latitude))];
        std::array<std::pair<int, int>, 3> spans;
        size_t spanCount = 0;
        if (reach >= 180) {
            spans[spanCount++] = {0, columns - 1};
        } else if (c.longitude - reach > east - 360 && c.longitude + reach < west + 360) {
            spans[spanCount++] = {columnOf(c.longitude - reach), columnOf(c.longitude + reach)};
        } else {
            for (const double shift : {-360.0, 0.0, 360.0}) {
                const double from = c.longitude - reach + shift;
                const double to = c.longitude + reach + shift;
                if (to >= west && from <= east)
                    spans[spanCount++] = {columnOf(from), columnOf(to)};
            }
        }
        Cell *layerCells = cells.data() + (layerSlots == 1 ? 0 : size_t(c.layer) * cellsPerLayer);
        const int lastRow = rowOf(c.latitude + rowReach);
        for (int row = rowOf(c.latitude - rowReach); row <= lastRow; ++row) {
            Cell *rowCells = layerCells + size_t(row) * size_t(columns);
            for (size_t s = 0; s < spanCount; ++s) {
                for (int column = spans[s].first; column <= spans[s].second; ++column) {
                    Cell &cell = rowCells[column];
                    const int at = int(filed.size());
                    filed.push_back({c.latitude, c.longitude, group, c.layer});
                    if (cell.last >= 0)
                        filed[size_t(cell.last)].next = at;
                    else
                        cell.first = at;
                    cell.last = at;
                }
            }
        }
    };

    // Each marker's cell, worked out ahead: the cells and the groups filed in
    // them are fetched a few markers early, since the sorted order jumps
    // across the map.
    std::vector<int> &cellOf = scratch().cellOf;
    cellOf.resize(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        const Candidate &c = sorted[i];
        cellOf[i] = int((layerSlots == 1 ? 0 : size_t(c.layer) * cellsPerLayer)
            + size_t(rowOf(c.latitude)) * size_t(columns) + size_t(columnOf(c.longitude)));
    }

    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i + 16 < sorted.size())
            __builtin_prefetch(&cells[size_t(cellOf[i + 16])]);
        if (i + 8 < sorted.size()) {
            if (const int ahead = cells[size_t(cellOf[i + 8])].first; ahead >= 0)
                __builtin_prefetch(&filed[size_t(ahead)]);
        }
        const Candidate &c = sorted[i];
        const Cell &cell = cells[size_t(cellOf[i])];
        int joined = -1;
        for (int at = cell.first; at >= 0;) {
            const Filed &g = filed[size_t(at)];
            if (g.layer == c.layer && std::abs(g.latitude - c.latitude) <= threshold) {
                if (longitudeGap(g.longitude, c.longitude) * grouping.factorOf(g.group) <= threshold) {
                    joined = g.group;
                    break;
                }
            }
            at = g.next;
        }
        if (joined >= 0)
            grouping.join(joined, int(i));
        else
            file(grouping.start(int(i)), c);
    }
}

} // namespace

QList<GlobeMarker> clusterOverlappingMarkers(const QList<GlobeMarker> &markers, int zoom)
{
    if (markers.size() < 2)
        return markers;
    const double threshold = clusterThresholdDegrees(zoom);

    LayerIds layers;
    Scratch &space = scratch();
    std::vector<Candidate> &byInput = space.byInput;
    byInput.resize(size_t(markers.size()));
    std::vector<SortKey> &keys = space.keys;
    keys.resize(size_t(markers.size()));
    // The prefix all site ids share, found along the way: the keys of the
    // markers before its last shrink are made again afterwards.
    const QString &firstId = markers.first()->siteId;
    qsizetype prefix = firstId.size();
    qsizetype keysValidFrom = 0;
    double south = 90, north = -90, west = 180, east = -180;
    bool onTheGlobe = true;
    bool countsFit = true;
    for (qsizetype i = 0; i < markers.size(); ++i) {
        // The fields and the characters of the ids and layers lie elsewhere
        // on the heap: the fields are fetched first, their texts once they
        // have arrived.
        if (i + 16 < markers.size())
            __builtin_prefetch(&*markers[i + 16]);
        if (i + 8 < markers.size()) {
            __builtin_prefetch(markers[i + 8]->siteId.constData());
            __builtin_prefetch(markers[i + 8]->layer.constData());
        }
        const GlobeMarkerFields &m = *markers[i];
        if (!beginsWith(m.siteId, firstId, prefix)) {
            qsizetype same = 0;
            while (same < prefix && same < m.siteId.size() && m.siteId.at(same) == firstId.at(same))
                ++same;
            prefix = same;
            keysValidFrom = i;
        }
        const double latitude = m.position.latitude;
        const double longitude = m.position.longitude;
        byInput[size_t(i)] = {latitude, longitude, layers.idOf(m.layer), int(i)};
        const bool fits = m.diveCount >= 0 && m.diveCount <= 0xFFFF;
        countsFit = countsFit && fits;
        keys[size_t(i)] = {idKeyOf(m.siteId, prefix), quint32(i), quint16(fits ? 0xFFFF - m.diveCount : 0)};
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
    for (qsizetype i = 0; i < keysValidFrom; ++i)
        keys[size_t(i)].idKey = idKeyOf(markers[i]->siteId, prefix);
    sortKeys(keys, markers.constData(), countsFit);
    std::vector<Candidate> &sorted = space.candidates;
    sorted.resize(keys.size());
    for (size_t k = 0; k < keys.size(); ++k)
        sorted[k] = byInput[keys[k].input];

    // The grid needs positions on the globe and a threshold it can divide
    // into cells; anything else is grouped the plain way.
    const bool gridded = onTheGlobe && threshold > 1e-9 && threshold < 45;
    Grouping grouping(sorted);
    if (gridded)
        groupThroughGrid(grouping, sorted, layers.count(), threshold, south, north, west, east);
    else
        groupOneByOne(grouping, sorted, threshold);

    const auto markerAt
        = [&](int member) -> const GlobeMarker & { return markers.constData()[sorted[size_t(member)].input]; };
    QList<GlobeMarker> result;
    const std::vector<Group> &groups = grouping.groups();
    result.reserve(qsizetype(groups.size()));
    for (size_t k = 0; k < groups.size(); ++k) {
        // The sorted order jumps through the markers: fetch the counts of
        // their fields ahead of the copies that raise them.
        if (k + 8 < groups.size())
            prefetchFields(markerAt(groups[k + 8].first));
        const Group &g = groups[k];
        const GlobeMarker &first = markerAt(g.first);
        if (g.size == 1) {
            result.append(first);
            continue;
        }
        GlobeMarkerFields merged = *first;
        const GlobeMarkerFields *photo = hasVisibleText(merged.photoUrl) ? &*first : nullptr;
        for (int at = grouping.nextMember(g.first); at >= 0; at = grouping.nextMember(at)) {
            const GlobeMarkerFields &m = *markerAt(at);
            merged.diveCount = addSaturated(merged.diveCount, m.diveCount);
            merged.clustered = addSaturated(merged.clustered, m.clustered);
            if (!photo && hasVisibleText(m.photoUrl))
                photo = &m;
        }
        if (photo != &*first && photo)
            merged.photoUrl = photo->photoUrl;
        if (!merged.clusterId)
            merged.clusterId = QStringLiteral("screen|") + QString::number(zoom) + u'|' + merged.siteId;
        if (!merged.clusterLevel)
            merged.clusterLevel = 3;
        merged.parentId.reset();
        merged.externalSource.reset();
        result.append(GlobeMarker(std::move(merged)));
    }
    return result;
}

QString clusterDisplayLabel(const GlobeMarker &pin)
{
    const GlobeMarkerFields &marker = *pin;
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
        if (head->layer != m->layer || !(std::abs(head->position.latitude - m->position.latitude) <= threshold))
            return false;
        return longitudeGap(head->position.longitude, m->position.longitude) * longitudeFactor(head->position.latitude)
            <= threshold;
    };
    const auto isHead = [&](const GlobeMarker &m) { return m->siteId == headSiteId && m->layer == layer; };
    QList<GlobeMarker> members;
    for (const GlobeMarker &m : markers) {
        if (m->layer != layer)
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

QString pinSpokenName(const GlobeMarker &marker)
{
    if (marker->clustered > 1)
        return UiCopy::t("mapPinCluster", {{"count", QString::number(marker->clustered)}});
    if (marker->diveCount <= 0)
        return marker->label;
    return UiCopy::t(marker->diveCount == 1 ? "mapPinSiteOne" : "mapPinSiteMany",
        {{"name", marker->label}, {"count", QString::number(marker->diveCount)}});
}
