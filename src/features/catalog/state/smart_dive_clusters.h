#pragma once

// The proposals of smart grouping: which of the diver's dives belong to no
// trip yet, how they fall into clusters by the calendar days between them
// (in any country, or per site country), and which of them lie in the date
// window of an existing trip; and how a cluster is shown and named.
//
// Days are the device's local calendar days, counted as dates: a gap or a
// window never gains or loses a day over a clock change. Every result is a
// function of the arguments alone, in the same order on every call, since
// the sheets keep their ticks as positions in these lists.

#include "api/dive_records.h"
#include "api/logbook_records.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Dives of one trip to be: at least two, ascending by start.
struct DiveCluster
{
    QList<DiveListItem> dives;
    // The upper-case site country all its dives share; none for clusters made
    // without regard to country.
    std::optional<QString> countryCode;

    QStringList diveIds() const;
    // The cluster's identity while a sheet is open: its dives' ids in order.
    QString key() const;
    // The local calendar days of its first and of its last dive.
    QDate firstDay() const;
    QDate lastDay() const;
};

// A dive that lies in an existing trip's window.
struct SmartWindowRow
{
    DiveListItem dive;
    CatalogGroup trip;
};

// The dives in no trip and not waiting in the outbox, ascending by start
// (ties by id).
QList<DiveListItem> unassignedLiveDives(const QList<DiveListItem> &dives);
// The local calendar days from the date of one instant to the date of the
// later one.
int calendarGapDays(const QDateTime &earlier, const QDateTime &later);
QList<DiveCluster> clusterUnassignedByGap(const QList<DiveListItem> &dives, int gapDays);
QList<DiveCluster> clusterUnassignedByCountryAndGap(const QList<DiveListItem> &dives, int gapDays);
// The unassigned live dives from the local day before the trip's first day
// to the local day after its last (its first day when it has no last),
// ascending by start; none for a trip without a first day.
QList<DiveListItem> divesInTripWindow(const CatalogGroup &trip, const QList<DiveListItem> &dives);

// The unassigned live dives of a sheet, sorted and dated once, from which
// the sheet's proposals are made again on every change of mode or gap:
// clusters in one pass, trip windows by binary search. Dives the sheet has
// already put away can be left out from then on.
class SmartDiveIndex
{
public:
    explicit SmartDiveIndex(const QList<DiveListItem> &dives = {});

    // Leaves these dives out of every proposal from now on.
    void exclude(const QStringList &diveIds);
    // How many dives the proposals are made of.
    qsizetype size() const;

    QList<DiveCluster> byGap(int gapDays) const;
    QList<DiveCluster> byCountryAndGap(int gapDays) const;
    QList<DiveListItem> inTripWindow(const CatalogGroup &trip) const;
    // For each trip with a first day, in the given order, a row per dive of
    // its window.
    QList<SmartWindowRow> windowRows(const QList<CatalogGroup> &trips) const;

private:
    // Positions of the kept dives, in order.
    QList<DiveCluster> split(const std::vector<int> &positions, int gapDays, std::optional<QString> code) const;
    std::pair<int, int> window(const CatalogGroup &trip) const;
    // The instant a local day begins; the time zone is asked once per day and sheet.
    qint64 midnight(const QDate &day) const;

    QList<DiveListItem> m_dives; // ascending by start
    std::vector<qint64> m_startMs;
    std::vector<QDate> m_days; // local calendar day of each start
    QStringList m_codes; // trimmed, upper-case site country; empty unless two letters
    std::vector<bool> m_excluded;
    mutable QHash<QDate, qint64> m_midnights;
    qsizetype m_excludedCount = 0;
};

// A dive as a row names it: its site, else "Dive <number>".
QString smartDiveTitle(const DiveListItem &dive, const QLocale &locale);
// The row of a cluster: "<count> dives · <start> – <end>", with its country first when it has one.
QString smartClusterTitle(const DiveCluster &cluster, const QLocale &locale);
// The first three dives' titles joined by " · ", and "…" after them when there are more.
QString smartClusterPreview(const DiveCluster &cluster, const QLocale &locale);
// The name of a trip or category made from a cluster, in the bound language.
QString smartClusterName(const DiveCluster &cluster);
