#pragma once

// The dives tab cut into runs: stretches of consecutive dives of the same trip
// or category, each run with a name under a coloured header, and under every
// own dive the running bottom time and the surface interval since the dive
// before. Pure computation over the page state's lists, so it is tested and
// measured without a display.

#include "api/dive_records.h"
#include "api/logbook_records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Trip and category names by id: a dive's own name when it has one, else the
// name of the first catalogue group with its id. Built once per catalogue, so
// a lookup costs one hash probe however many groups there are.
class CatalogNames
{
public:
    CatalogNames() = default;
    explicit CatalogNames(const QList<CatalogGroup> &catalog);

    // A non-empty name or none.
    std::optional<QString> tripNameFor(const DiveListItem &dive) const;
    std::optional<QString> categoryNameFor(const DiveListItem &dive) const;

private:
    std::optional<QString> nameOf(const std::optional<QString> &own, const std::optional<QString> &id) const;

    QHash<QString, QString> m_names; // id -> name of the first group with it
};

// One run of consecutive dives with the same catalogue key: the dives
// first .. first + count − 1 of the list it was cut from.
struct CatalogRun
{
    qsizetype first = 0;
    qsizetype count = 0;
    QString key; // the catalogue key shared by all of its dives
    std::optional<QString> label; // the header's name; none: no header
    bool trip = false; // the first dive has a trip name

    bool operator==(const CatalogRun &) const = default;
};

namespace logbook_grouping {

// "t:" + trip id, "c:" + category id, "tn:" + trip name, "cn:" + category
// name, or "none": the first that the dive has.
QString catalogKey(const DiveListItem &dive, const CatalogNames &names);
// The runs of a list in its order; the same trip gives several runs when its
// dives are not adjacent.
QList<CatalogRun> groupedVisible(const QList<DiveListItem> &dives, const CatalogNames &names);
// For a trip run: the category names of its dives, first seen first, without
// repeats, joined with " · "; none for a category run or without any.
std::optional<QString> categoriesBeside(
    const QList<DiveListItem> &dives, const CatalogRun &run, const CatalogNames &names);
// The run's key, "-" and the id of its first dive.
QString headerKey(const QList<DiveListItem> &dives, const CatalogRun &run);

// The indexes of dives by start instant, ties by id as text, ascending.
QList<qsizetype> divesChronological(const QList<DiveListItem> &dives);
// Per dive id the whole minutes from the end of the chronologically previous
// dive (its start plus its duration) to its start; absent for the first dive,
// for an overlap and for more than 12 hours.
QHash<QString, int> surfaceIntervals(const QList<DiveListItem> &dives, const QList<qsizetype> &chronological);
// The ids of the trips and categories whose dives stay out of the statistics.
QSet<QString> statsExcludedGroups(const QList<CatalogGroup> &catalog);
bool countsInStats(const DiveListItem &dive, const QSet<QString> &excludedGroups);
// Per dive id the bottom time in seconds up to and including the dive, over
// the dives that count in the statistics.
QHash<QString, qint64> runningDurations(
    const QList<DiveListItem> &dives, const QList<qsizetype> &chronological, const QSet<QString> &excludedGroups);
// "0 min", "12 min", "2 u", "2 u 5 min": the logbook's fixed unit words.
QString logDurationLabel(qint64 seconds);

// The six accent colours of trips and categories, as ARGB.
inline constexpr quint32 kCatalogPalette[6]
    = {0xFF14B8A6u, 0xFF7C6FBFu, 0xFF3B82F6u, 0xFFD97706u, 0xFFDB2777u, 0xFF059669u};
// FNV-1a over the text's UTF-16 code units: the same in every run (Qt's own
// string hash is seeded per process, so colours would change between runs).
quint32 stableTextHash(const QString &text);
int catalogAccentIndex(const QString &text);
quint32 catalogAccent(const QString &text);

// The photo address a row shows: the stored address trimmed, none when empty.
std::optional<QString> storedPhoto(const std::optional<QString> &address);

} // namespace logbook_grouping

// What the dives tab shows, worked out once per change of what it depends on
// and never per row: a fill (loading, or a message) or the list of rows with
// the runs, intervals and running totals the rows read.
struct LogbookDivesContent
{
    enum class Fill {
        None, // the list
        Loading, // an empty filler under the busy indicators
        Message, // the message, centred
    };
    struct Row
    {
        enum class Kind { Adopt, Header, Dive };
        Kind kind = Kind::Dive;
        qsizetype index = 0; // of the adoption offer, the run or the visible dive
        bool operator==(const Row &) const = default;
    };

    Fill fill = Fill::None;
    QString message;
    QList<Row> rows;
    QList<CatalogRun> runs;
    QHash<QString, int> intervals;
    QHash<QString, qint64> totals;
};

// What the dives tab is built from.
struct LogbookDivesInput
{
    const QList<DiveListItem> *sourceDives = nullptr; // the shared or own dives, by the source switch
    const QList<DiveListItem> *visible = nullptr; // the visible list of the search
    qsizetype adoptCount = 0;
    bool showShared = false;
    bool loading = false;
    std::optional<QString> error;
    QString query;
};

// The fill or rows of the dives tab; runs are cut from the visible list,
// intervals and totals taken as given (they depend on the own dives only).
LogbookDivesContent buildDivesContent(const LogbookDivesInput &input, const CatalogNames &names,
    QHash<QString, int> intervals, QHash<QString, qint64> totals);
