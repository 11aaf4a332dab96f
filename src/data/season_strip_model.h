#pragma once

// What the season strip shows, worked out without widgets: which body the
// panel holds, the geometry of the month chart (bar heights as fractions of
// the room they have, colour blends as fractions), and every text of the
// chart's tooltips, the fact panels, the month's marine life and the
// attribution line. The strip draws what this says.

#include "api/site_life.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The panel's body; the first that holds wins, in this order.
enum class SeasonBody { Busy, TooWide, LittleData, Chart };

SeasonBody seasonBodyFor(const std::optional<SiteSeason> &season, bool busy);

// The units of the diver's logbook.
struct SeasonUnits
{
    bool fahrenheit = false;
    bool imperial = false;
};

// The chart's height for a window height: 8 % of it, kept to 56..88 px.
int seasonChartHeight(int windowHeight);
// The chart box: the chart, and 22 px more for the climate stubs.
int seasonChartBoxHeight(int windowHeight, bool hasClimate);

// Month names in the bound language; a month below 1 counts as 1, above 12 as 12.
QString seasonMonthShortName(int month);
QString seasonMonthLongName(int month);

struct SeasonDiveBar
{
    double height = 0; // fraction of the column's bar room
    qint64 own = 0;
    qint64 shared = 0;
};

struct SeasonClimateStub
{
    bool hasSea = false; // without a sea temperature: a low, faint stub
    double height = 0.2; // fraction of the 18 px cell
    double blueTint = 0; // blend from chip fill to blue
};

// One month's column of the chart.
struct SeasonMonthColumn
{
    int month = 1;
    bool selected = false;
    qint64 observations = 0;
    bool hasObservations = false;
    double barHeight = 0.08; // fraction of the bar room
    // Blend from chip fill to teal for a month with observations; a month
    // without is muted ink at 28 %.
    double tealTint = 0;
    std::optional<SeasonDiveBar> dive;
    std::optional<SeasonClimateStub> stub; // only when the season has climate
    QString shortName;
    QString tooltip;
};

// The twelve columns, January first, of a season to chart.
std::array<SeasonMonthColumn, 12> seasonColumns(
    const SiteSeason &season, std::optional<int> selectedMonth, const SeasonUnits &units);

// The month's water line ("Seawater ±27.0 °C · Waves ±1.1 m"), or none.
std::optional<QString> seasonWaterLine(const SiteSeason &season, int month, const SeasonUnits &units);
// The multi-year ranges ("Sea 24.0–27.0 °C · waves 0.4–1.1 m"), or none.
std::optional<QString> seasonClimateRanges(const SiteSeason &season, const SeasonUnits &units);

// "3 own dives", "1 shared dive": the phrases of one entry (none: empty).
QStringList seasonDiveBits(const SiteSeasonDiveMonth *entry);

struct SeasonDivesText
{
    QString text; // empty: no text line
    bool muted = false; // the "none this month" text
    bool monthPhrases = false; // a selected month's own phrases (the keyed text)
};
SeasonDivesText seasonDivesText(const SiteSeason &season, std::optional<int> selectedMonth);
bool seasonHasOwnDives(const SiteSeason &season);
bool seasonHasSharedDives(const SiteSeason &season);

// A species row of the month's marine life.
struct SeasonLifeRow
{
    TaxonHit taxon;
    QString name; // Dutch, else English, else scientific name
    std::optional<QString> scientific; // when it differs from the name
    QString countLine;
};

struct SeasonMonthLife
{
    QString title; // "In July"
    QList<SeasonLifeRow> animals; // at most 8
    QList<SeasonLifeRow> plants; // at most 8
};

// At most this many species per group.
constexpr qsizetype kSeasonLifePerGroup = 8;

SeasonMonthLife seasonMonthLife(const SiteSeason &season, int month);
SeasonLifeRow seasonLifeRow(const SiteLifeItem &item);

// The sources under the strip, joined with " · ".
QString seasonAttribution(const std::optional<SiteSeason> &season);
