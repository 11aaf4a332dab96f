/*
 * Turns a dive list into grouping proposals: filed and pending dives are dropped, the rest are
 * sorted by start, and the sequence is cut where neighbouring days lie too far apart.
 * SmartDiveIndex keeps parallel arrays over that one sorted list, so a position names the same
 * dive in each of them. Excluding a dive only marks it, which keeps positions stable, and the
 * proposals skip marked dives. The free cluster and window functions build a temporary index for a
 * single answer, while a sheet keeps its own. The last functions turn a dive or a cluster into
 * display texts and names.
 */
#include "features/catalog/state/smart_dive_clusters.h"

#include "data/format.h"
#include "l10n/ui_copy.h"

#include <QSet>

#include <algorithm>
#include <map>
#include <numeric>

namespace {

bool isUnassignedLive(const DiveListItem &dive)
{
    return !dive.tripId && !dive.pending;
}

QDate localDay(const QDateTime &instant)
{
    return instant.toLocalTime().date();
}

// Trimming and upper-casing make " fr" and "FR" the same country. Anything that is not exactly two
// characters long afterwards counts as no country.
QString countryOf(const DiveListItem &dive)
{
    const QString code = dive.siteCountryCode.value_or(QString()).trimmed().toUpper();
    return code.size() == 2 ? code : QString();
}

QString formatDay(const QDate &day)
{
    return formatDate(day);
}

} // namespace

// ---- Clusters ----

QStringList DiveCluster::diveIds() const
{
    QStringList ids;
    ids.reserve(dives.size());
    for (const DiveListItem &dive : dives)
        ids.append(dive.id);
    return ids;
}

// The key changes as soon as the cluster gains or loses a dive. SmartGroupingState relies on this
// to find ticks and saved progress again after the clusters are rebuilt.
QString DiveCluster::key() const
{
    return diveIds().join(u',');
}

QDate DiveCluster::firstDay() const
{
    return dives.isEmpty() ? QDate() : localDay(dives.first().startedAt);
}

// This is the day on which the last dive starts, so a dive that runs past midnight does not extend
// the cluster.
QDate DiveCluster::lastDay() const
{
    return dives.isEmpty() ? QDate() : localDay(dives.last().startedAt);
}

QList<DiveListItem> unassignedLiveDives(const QList<DiveListItem> &dives)
{
    // Each start becomes its instant once: comparing local times converts
    // through the time zone on every comparison.
    std::vector<std::pair<qint64, int>> order;
    order.reserve(size_t(dives.size()));
    for (int i = 0; i < int(dives.size()); ++i) {
        if (isUnassignedLive(dives[i]))
            order.emplace_back(dives[i].startedAt.toMSecsSinceEpoch(), i);
    }
    // std::sort is not stable, so the id decides between equal starts; otherwise the result could
    // depend on the order of the input.
    std::sort(order.begin(), order.end(), [&dives](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return dives[a.second].id < dives[b.second].id;
    });
    QList<DiveListItem> kept;
    kept.reserve(qsizetype(order.size()));
    for (const auto &entry : order)
        kept.append(dives[entry.second]);
    return kept;
}

// Counts date changes, not elapsed hours: from 23:30 on Monday to 00:30 on Tuesday is 1, and from
// 08:00 to 22:00 on the same day is 0. The result is negative when the arguments are the wrong way
// round.
int calendarGapDays(const QDateTime &earlier, const QDateTime &later)
{
    return int(localDay(earlier).daysTo(localDay(later)));
}

QList<DiveCluster> clusterUnassignedByGap(const QList<DiveListItem> &dives, int gapDays)
{
    return SmartDiveIndex(dives).byGap(gapDays);
}

QList<DiveCluster> clusterUnassignedByCountryAndGap(const QList<DiveListItem> &dives, int gapDays)
{
    return SmartDiveIndex(dives).byCountryAndGap(gapDays);
}

QList<DiveListItem> divesInTripWindow(const CatalogGroup &trip, const QList<DiveListItem> &dives)
{
    return SmartDiveIndex(dives).inTripWindow(trip);
}

// ---- The index ----

SmartDiveIndex::SmartDiveIndex(const QList<DiveListItem> &dives)
    : m_dives(unassignedLiveDives(dives))
{
    // The arrays are filled in the order of m_dives, so m_startMs is ascending, which the binary
    // search in window() needs.
    const size_t count = size_t(m_dives.size());
    m_startMs.reserve(count);
    m_days.reserve(count);
    m_codes.reserve(qsizetype(count));
    for (const DiveListItem &dive : std::as_const(m_dives)) {
        m_startMs.push_back(dive.startedAt.toMSecsSinceEpoch());
        m_days.push_back(localDay(dive.startedAt));
        m_codes.append(countryOf(dive));
    }
    m_excluded.assign(count, false);
}

void SmartDiveIndex::exclude(const QStringList &diveIds)
{
    const QSet<QString> ids(diveIds.begin(), diveIds.end());
    for (qsizetype i = 0; i < m_dives.size(); ++i) {
        // The check for an earlier mark keeps m_excludedCount right when the same id is passed in
        // a later call. Ids that are not in the index have no effect.
        if (!m_excluded[size_t(i)] && ids.contains(m_dives[i].id)) {
            m_excluded[size_t(i)] = true;
            ++m_excludedCount;
        }
    }
}

qsizetype SmartDiveIndex::size() const
{
    return m_dives.size() - m_excludedCount;
}

// Positions must be ascending, and a gap equal to gapDays still belongs to the run. With gapDays 3
// and dives on days 1, 3, 10 and 11, the steps are 2, 7 and 1, so the result is one cluster for
// days 1 and 3 and another for days 10 and 11.
QList<DiveCluster> SmartDiveIndex::split(
    const std::vector<int> &positions, int gapDays, std::optional<QString> code) const
{
    QList<DiveCluster> clusters;
    // A run is measured between neighbours, so it can span any number of days.
    size_t runStart = 0;
    // Closes the run from runStart up to, but not including, end.
    const auto close = [&](size_t end) {
        if (end - runStart < 2)
            return; // a single dive is no trip
        DiveCluster cluster;
        cluster.countryCode = code;
        cluster.dives.reserve(qsizetype(end - runStart));
        for (size_t k = runStart; k < end; ++k)
            cluster.dives.append(m_dives[positions[k]]);
        clusters.append(std::move(cluster));
    };
    for (size_t k = 1; k < positions.size(); ++k) {
        if (m_days[size_t(positions[k - 1])].daysTo(m_days[size_t(positions[k])]) > gapDays) {
            close(k);
            runStart = k;
        }
    }
    // The loop closes a run only when a later dive begins the next one, so the last run has to be
    // closed here.
    if (!positions.empty())
        close(positions.size());
    return clusters;
}

QList<DiveCluster> SmartDiveIndex::byGap(int gapDays) const
{
    std::vector<int> positions;
    positions.reserve(m_dives.size());
    for (int i = 0; i < int(m_dives.size()); ++i) {
        if (!m_excluded[size_t(i)])
            positions.push_back(i);
    }
    return split(positions, gapDays, std::nullopt);
}

QList<DiveCluster> SmartDiveIndex::byCountryAndGap(int gapDays) const
{
    // Dives of other countries in between do not break a country's run:
    // only the gap between dives of the same country counts. The codes go
    // in text order, each list already in the order of the starts.
    std::map<QString, std::vector<int>> byCode;
    for (int i = 0; i < int(m_dives.size()); ++i) {
        // Dives without a usable country code appear in no cluster of this mode, though byGap
        // still offers them.
        if (!m_excluded[size_t(i)] && !m_codes[i].isEmpty())
            byCode[m_codes[i]].push_back(i);
    }
    QList<DiveCluster> clusters;
    for (const auto &[code, positions] : byCode) {
        for (DiveCluster &cluster : split(positions, gapDays, code))
            clusters.append(std::move(cluster));
    }
    // By the first dive's start; clusters that start together stay in code order.
    std::vector<int> order(size_t(clusters.size()));
    std::iota(order.begin(), order.end(), 0);
    std::vector<qint64> starts;
    starts.reserve(order.size());
    // Calling first() needs no check, because split returns no cluster with fewer than two dives.
    for (const DiveCluster &cluster : std::as_const(clusters))
        starts.push_back(cluster.dives.first().startedAt.toMSecsSinceEpoch());
    std::stable_sort(order.begin(), order.end(), [&starts](int a, int b) { return starts[a] < starts[b]; });
    QList<DiveCluster> sorted;
    sorted.reserve(clusters.size());
    // Each index occurs once in order, so each cluster is moved from once; the start times were
    // copied out beforehand.
    for (int i : order)
        sorted.append(std::move(clusters[i]));
    return sorted;
}

// Returns a half-open range of positions, still including excluded dives, which callers must skip.
// A trip from 10 to 12 June gives from = midnight on 9 June and to = midnight on 14 June, so dives
// from 9 to 13 June are in.
std::pair<int, int> SmartDiveIndex::window(const CatalogGroup &trip) const
{
    if (!trip.startedOn || !trip.startedOn->isValid())
        return {0, 0};
    const QDate first = *trip.startedOn;
    const QDate last = trip.endedOn && trip.endedOn->isValid() ? *trip.endedOn : first;
    // From the start of the day before the first day up to the start of the
    // second day after the last one: calendar days, not 24-hour periods.
    const qint64 from = midnight(first.addDays(-1));
    const qint64 to = midnight(last.addDays(2));
    // An end date three or more days before the first day leaves no range, and {0, 0} makes the
    // callers' loops run zero times. The second search below starts at the first one's result and
    // so relies on from being smaller than to.
    if (to <= from)
        return {0, 0};
    const auto begin = std::lower_bound(m_startMs.begin(), m_startMs.end(), from);
    const auto end = std::lower_bound(begin, m_startMs.end(), to);
    return {int(begin - m_startMs.begin()), int(end - m_startMs.begin())};
}

// Const methods fill this cache, so even a const index changes internally. startOfDay gives the
// first valid instant of the day, which need not be 00:00 where a clock change skips midnight.
qint64 SmartDiveIndex::midnight(const QDate &day) const
{
    const auto found = m_midnights.constFind(day);
    if (found != m_midnights.constEnd())
        return *found;
    const qint64 ms = day.startOfDay().toMSecsSinceEpoch();
    m_midnights.insert(day, ms);
    return ms;
}

QList<DiveListItem> SmartDiveIndex::inTripWindow(const CatalogGroup &trip) const
{
    QList<DiveListItem> dives;
    const auto [from, to] = window(trip);
    for (int i = from; i < to; ++i) {
        if (!m_excluded[size_t(i)])
            dives.append(m_dives[i]);
    }
    return dives;
}

// Where the windows of two trips overlap, a dive gets a row under each; SmartTripState::confirm
// later files it into just one of them.
QList<SmartWindowRow> SmartDiveIndex::windowRows(const QList<CatalogGroup> &trips) const
{
    QList<SmartWindowRow> rows;
    for (const CatalogGroup &trip : trips) {
        const auto [from, to] = window(trip);
        for (int i = from; i < to; ++i) {
            if (!m_excluded[size_t(i)])
                rows.append({m_dives[i], trip});
        }
    }
    return rows;
}

// ---- Showing and naming ----

QString smartDiveTitle(const DiveListItem &dive, const QLocale &locale)
{
    // Trimming serves only the test for a blank name; the name itself is returned with its spaces.
    if (dive.siteName && !dive.siteName->trimmed().isEmpty())
        return *dive.siteName;
    const QString number = dive.number ? QString::number(*dive.number) : QString();
    // Without a number the label is filled with an empty text, and trimming removes the space this
    // may leave at its edge.
    return UiCopy::of(locale, "diveNumberLabel", {{"number", number}}).trimmed();
}

QString smartClusterTitle(const DiveCluster &cluster, const QLocale &locale)
{
    const QString count = QString::number(cluster.dives.size());
    const QString start = formatDay(cluster.firstDay());
    const QString end = formatDay(cluster.lastDay());
    if (cluster.countryCode) {
        return UiCopy::of(locale, "smartTripCountryClusterLabel",
            {{"country", *cluster.countryCode}, {"count", count}, {"start", start}, {"end", end}});
    }
    return UiCopy::of(locale, "smartTripClusterLabel", {{"count", count}, {"start", start}, {"end", end}});
}

// Five dives give three titles and then "…" as a fourth item, so the separator stands before it
// too; exactly three dives give no "…".
QString smartClusterPreview(const DiveCluster &cluster, const QLocale &locale)
{
    QStringList items;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, cluster.dives.size()); ++i)
        items.append(smartDiveTitle(cluster.dives[i], locale));
    if (cluster.dives.size() > 3)
        items.append(QStringLiteral("…"));
    return items.join(QStringLiteral(" · "));
}

// Unlike the row texts, this name leaves the device: plannedSteps copies it into the step, and it
// is sent as the name of the new trip or category.
QString smartClusterName(const DiveCluster &cluster)
{
    const QString start = formatDay(cluster.firstDay());
    const QString end = formatDay(cluster.lastDay());
    if (cluster.countryCode)
        return UiCopy::t("smartTripCountryName", {{"country", *cluster.countryCode}, {"start", start}, {"end", end}});
    return UiCopy::t("smartTripName", {{"start", start}, {"end", end}});
}
