/*
 * Turns a list of dives into the rows, headers and per-dive figures of a logbook page.
 * CatalogNames resolves names first; catalogKey uses them to give a dive its key, groupedVisible
 * merges neighbours with equal keys, and buildDivesContent lays the runs out as rows.
 * divesChronological has to run before surfaceIntervals and runningDurations, which walk the dives
 * through its indexes, so all three need the same list. Their hashes are handed to
 * buildDivesContent ready made.
 */
#include "features/logbook/state/logbook_grouping.h"

#include "l10n/ui_copy.h"

#include <algorithm>

namespace {

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Twelve hours: a longer gap is a new day of diving, not a surface interval.
constexpr qint64 kLongestIntervalMs = 12LL * 3600 * 1000;

} // namespace

// QHash::insert replaces a value that is already there, so the contains test is what keeps the
// earlier name when an id comes twice.
CatalogNames::CatalogNames(const QList<CatalogGroup> &catalog)
{
    m_names.reserve(catalog.size());
    for (const CatalogGroup &group : catalog) {
        if (!m_names.contains(group.id)) // the first group with an id wins
            m_names.insert(group.id, group.name);
    }
}

// A blank own name counts as missing and falls through to the id. The own name comes back trimmed,
// the catalogue name as stored.
std::optional<QString> CatalogNames::nameOf(const std::optional<QString> &own, const std::optional<QString> &id) const
{
    if (own) {
        const QString trimmed = own->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    if (id) {
        // An id that is not in the catalogue, or whose group has an empty name, gives no name
        // instead of an empty one.
        const auto found = m_names.constFind(*id);
        if (found != m_names.cend() && !found->isEmpty())
            return *found;
    }
    return std::nullopt;
}

std::optional<QString> CatalogNames::tripNameFor(const DiveListItem &dive) const
{
    return nameOf(dive.tripName, dive.tripId);
}

std::optional<QString> CatalogNames::categoryNameFor(const DiveListItem &dive) const
{
    return nameOf(dive.categoryName, dive.categoryId);
}

namespace logbook_grouping {

// Ids go before names, so two trips that share a name but have different ids stay apart. The
// prefixes keep a trip and a category with the same id or name from falling into one run.
QString catalogKey(const DiveListItem &dive, const CatalogNames &names)
{
    if (hasText(dive.tripId))
        return QStringLiteral("t:") + *dive.tripId;
    if (hasText(dive.categoryId))
        return QStringLiteral("c:") + *dive.categoryId;
    if (const std::optional<QString> trip = names.tripNameFor(dive))
        return QStringLiteral("tn:") + *trip;
    if (const std::optional<QString> category = names.categoryNameFor(dive))
        return QStringLiteral("cn:") + *category;
    return QStringLiteral("none");
}

// One pass that compares a dive with the last run only. Keys t:1, t:1, c:2, t:1 give three runs,
// as first and count: (0,2), (2,1) and (3,1).
QList<CatalogRun> groupedVisible(const QList<DiveListItem> &dives, const CatalogNames &names)
{
    QList<CatalogRun> runs;
    for (qsizetype i = 0; i < dives.size(); ++i) {
        const DiveListItem &dive = dives[i];
        QString key = catalogKey(dive, names);
        if (!runs.isEmpty() && runs.last().key == key) {
            ++runs.last().count;
            continue;
        }
        CatalogRun run;
        run.first = i;
        run.count = 1;
        // Label and trip flag come from the run's first dive; later dives with the same key do not
        // change them.
        const std::optional<QString> trip = names.tripNameFor(dive);
        run.trip = trip.has_value();
        // A dive with an id but no resolvable name still forms a run by its key. Its label then
        // stays empty, which later means no header. A trip id without a name can end up labelled
        // with the category's name.
        if (key != QLatin1String("none"))
            run.label = trip ? trip : names.categoryNameFor(dive);
        run.key = std::move(key);
        runs.append(std::move(run));
    }
    return runs;
}

std::optional<QString> categoriesBeside(
    const QList<DiveListItem> &dives, const CatalogRun &run, const CatalogNames &names)
{
    if (!run.trip)
        return std::nullopt;
    QStringList seen;
    // The second bound keeps the loop inside the list when the run was cut from a longer one.
    for (qsizetype i = run.first; i < run.first + run.count && i < dives.size(); ++i) {
        const std::optional<QString> category = names.categoryNameFor(dives[i]);
        if (category && !category->isEmpty() && !seen.contains(*category))
            seen.append(*category);
    }
    if (seen.isEmpty())
        return std::nullopt;
    return seen.join(QStringLiteral(" · "));
}

QString headerKey(const QList<DiveListItem> &dives, const CatalogRun &run)
{
    // The first dive's id tells apart two runs of the same trip: "t:7-a" and "t:7-d" for runs that
    // start at dives a and d. A run that starts past the end of the list gets the bare key and the
    // dash.
    return run.key + QLatin1Char('-') + (run.first < dives.size() ? dives[run.first].id : QString());
}

QList<qsizetype> divesChronological(const QList<DiveListItem> &dives)
{
    // The instants once, not per comparison.
    QList<qint64> starts(dives.size());
    // A dive without a valid start counts as instant 0, the start of 1970, so it sorts before
    // dives of later years.
    for (qsizetype i = 0; i < dives.size(); ++i)
        starts[i] = dives[i].startedAt.isValid() ? dives[i].startedAt.toMSecsSinceEpoch() : 0;
    QList<qsizetype> order(dives.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    // std::sort does not keep equal elements in place, so the id decides ties and the order is the
    // same on each call. Ids compare as text: "10" comes before "9".
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (starts[a] != starts[b])
            return starts[a] < starts[b];
        return dives[a].id < dives[b].id;
    });
    return order;
}

// A dive that starts at 10:00 and lasts 2700 s ends at 10:45; if the next starts at 12:15:30, the
// gap of 90.5 minutes is stored as 90. A missing duration counts as zero, so the gap then runs
// from start to start.
QHash<QString, int> surfaceIntervals(const QList<DiveListItem> &dives, const QList<qsizetype> &chronological)
{
    QHash<QString, int> intervals;
    intervals.reserve(chronological.size());
    const DiveListItem *previous = nullptr;
    for (const qsizetype index : chronological) {
        const DiveListItem &dive = dives[index];
        if (previous && previous->startedAt.isValid() && dive.startedAt.isValid()) {
            const qint64 previousEnd
                = previous->startedAt.toMSecsSinceEpoch() + previous->durationS.value_or(0) * qint64(1000);
            const qint64 gap = dive.startedAt.toMSecsSinceEpoch() - previousEnd;
            // Both ends are included: a gap of 0 gives 0 minutes and exactly twelve hours gives
            // 720, so the cast to int cannot overflow.
            if (gap >= 0 && gap <= kLongestIntervalMs)
                intervals.insert(dive.id, int(gap / 60000));
        }
        // Moves on even when no interval was stored, so a dive is compared with its direct
        // predecessor and not with an earlier one.
        previous = &dive;
    }
    return intervals;
}

QSet<QString> statsExcludedGroups(const QList<CatalogGroup> &catalog)
{
    QSet<QString> excluded;
    for (const CatalogGroup &group : catalog) {
        if (!group.calcStats)
            excluded.insert(group.id);
    }
    return excluded;
}

// One excluded group is enough: a dive in a counted trip still stays out when its category is
// excluded.
bool countsInStats(const DiveListItem &dive, const QSet<QString> &excludedGroups)
{
    if (excludedGroups.isEmpty())
        return true;
    if (dive.categoryId && excludedGroups.contains(*dive.categoryId))
        return false;
    return !(dive.tripId && excludedGroups.contains(*dive.tripId));
}

QHash<QString, qint64> runningDurations(
    const QList<DiveListItem> &dives, const QList<qsizetype> &chronological, const QSet<QString> &excludedGroups)
{
    QHash<QString, qint64> totals;
    totals.reserve(chronological.size());
    qint64 sum = 0;
    for (const qsizetype index : chronological) {
        const DiveListItem &dive = dives[index];
        if (dive.durationS && countsInStats(dive, excludedGroups))
            sum += *dive.durationS;
        // Dives that add nothing still get an entry with the total so far. Durations of 1800, none
        // and 2400 seconds give 1800, 1800 and 4200.
        totals.insert(dive.id, sum);
    }
    return totals;
}

QString logDurationLabel(qint64 seconds)
{
    if (seconds < 1)
        return QStringLiteral("0 min");
    // Both divisions round down: 7500 s is 2 hours and 5 minutes, 7259 s is shown as 2 hours, and
    // 59 s as "0 min".
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    if (hours < 1)
        return QString::number(minutes) + QStringLiteral(" min");
    if (minutes < 1)
        return UiCopy::t("logHours", {{"hours", QString::number(hours)}});
    return UiCopy::t("logHoursMinutes", {{"hours", QString::number(hours)}, {"minutes", QString::number(minutes)}});
}

quint32 stableTextHash(const QString &text)
{
    quint32 hash = 2166136261u;
    // Each code unit goes in as two bytes, low byte first, whatever the machine's byte order. The
    // unsigned product wraps modulo 2^32, which the algorithm relies on.
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        hash ^= quint32(unit & 0xFF);
        hash *= 16777619u;
        hash ^= quint32(unit >> 8);
        hash *= 16777619u;
    }
    return hash;
}

int catalogAccentIndex(const QString &text)
{
    // The remainder is taken while the hash is unsigned; after a cast to int it could be negative.
    // The 6 has to equal the size of kCatalogPalette, which catalogAccent indexes with this
    // result.
    return int(stableTextHash(text) % 6u);
}

quint32 catalogAccent(const QString &text)
{
    return kCatalogPalette[catalogAccentIndex(text)];
}

std::optional<QString> storedPhoto(const std::optional<QString> &address)
{
    if (!address)
        return std::nullopt;
    const QString trimmed = address->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace logbook_grouping

// The checks run in order of priority: loading, error, empty source, empty search result, then the
// list. The early returns leave runs, intervals and totals empty, so a reader has to look at fill
// first.
LogbookDivesContent buildDivesContent(const LogbookDivesInput &input, const CatalogNames &names,
    QHash<QString, int> intervals, QHash<QString, qint64> totals)
{
    LogbookDivesContent content;
    const bool sourceEmpty = !input.sourceDives || input.sourceDives->isEmpty();
    // True when there is no adoption offer to show. With own dives and at least one offer, an
    // empty list still yields rows, so the two empty messages are skipped.
    const bool offersHidden = input.showShared || input.adoptCount == 0;
    const QList<DiveListItem> empty;
    const QList<DiveListItem> &visible = input.visible ? *input.visible : empty;
    // Loading and error take over the tab only while there are no dives; a reload or failure with
    // dives present leaves the list in place.
    if (input.loading && sourceEmpty) {
        content.fill = LogbookDivesContent::Fill::Loading;
        return content;
    }
    if (input.error && sourceEmpty) {
        content.fill = LogbookDivesContent::Fill::Message;
        content.message = *input.error;
        return content;
    }
    if (sourceEmpty && offersHidden) {
        content.fill = LogbookDivesContent::Fill::Message;
        content.message = UiCopy::t(input.showShared ? "logbookNoBuddyDives" : "logbookEmptyDives");
        return content;
    }
    if (visible.isEmpty() && offersHidden) {
        content.fill = LogbookDivesContent::Fill::Message;
        content.message = UiCopy::t("logbookNoneFor", {{"query", input.query.trimmed()}});
        return content;
    }

    using Kind = LogbookDivesContent::Row::Kind;
    if (!input.showShared) {
        for (qsizetype i = 0; i < input.adoptCount; ++i)
            content.rows.append({Kind::Adopt, i});
    }
    content.runs = logbook_grouping::groupedVisible(visible, names);
    // Room for the worst case of one header per run on top of the dives and the offers already
    // added.
    content.rows.reserve(content.rows.size() + visible.size() + content.runs.size());
    // A row's index points into a different list per kind. One offer and two runs, of 2 dives with
    // a label and 1 without, give Adopt 0, Header 0, Dive 0, Dive 1, Dive 2.
    for (qsizetype r = 0; r < content.runs.size(); ++r) {
        const CatalogRun &run = content.runs[r];
        if (run.label)
            content.rows.append({Kind::Header, r});
        for (qsizetype i = run.first; i < run.first + run.count; ++i)
            content.rows.append({Kind::Dive, i});
    }
    content.intervals = std::move(intervals);
    content.totals = std::move(totals);
    return content;
}
