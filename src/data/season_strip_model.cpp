/*
 * Turns the seasonal data of a dive site into values and texts ready to draw: a body state, twelve
 * month columns, water and dive lines, species rows and the attribution. The functions keep no
 * state and take what they need from SiteSeason, with units and selected month passed in. Dive
 * phrases for tooltips, a selected month and the whole year come from seasonDiveBits, so their
 * wording stays the same. Relative values are clamped before they become bar fractions, and joined
 * parts share one dot separator.
 */
#include "data/season_strip_model.h"

#include "data/checked_round.h"
#include "data/format.h"
#include "l10n/ui_copy.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const QString kDot = QStringLiteral(" · ");

double clamp01(double value)
{
    // std::clamp does not repair a NaN, so NaN and both infinities become 0 first.
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

int clampMonth(int month)
{
    return std::clamp(month, 1, 12);
}

// The sea temperatures of every climate entry, lowest and highest; 0 and 0 without any.
std::pair<double, double> seaRange(const SiteSeason &season)
{
    // Empty optionals mark that nothing was read yet, so a sea of 0 degrees or below is not
    // mistaken for a missing value.
    std::optional<double> low;
    std::optional<double> high;
    for (const SiteSeasonClimate &c : season.climate) {
        if (!c.sstC)
            continue;
        low = std::min(low.value_or(*c.sstC), *c.sstC);
        high = std::max(high.value_or(*c.sstC), *c.sstC);
    }
    return {low.value_or(0), high.value_or(0)};
}

SeasonDiveBar diveBar(const SiteSeasonDiveMonth &entry)
{
    // The height runs from 0.1 to 0.82, so a month with few dives keeps a visible bar: a relative
    // value of 0.5 gives 0.46. Negative counts become 0.
    return {clamp01(entry.relative) * 0.72 + 0.1, std::max<qint64>(0, entry.own), std::max<qint64>(0, entry.visible)};
}

} // namespace

SeasonBody seasonBodyFor(const std::optional<SiteSeason> &season, bool busy)
{
    // The order matters: a running load hides any season already held, and a too-wide answer is
    // reported before its data is looked at.
    if (busy)
        return SeasonBody::Busy;
    if (season && season->tooWide)
        return SeasonBody::TooWide;
    // Sightings, climate or dives alone are enough for a chart; only when the three are lacking
    // does the little-data text appear.
    if (!season || (season->isEmpty() && !season->hasClimate() && !season->hasDives()))
        return SeasonBody::LittleData;
    return SeasonBody::Chart;
}

int seasonChartHeight(int windowHeight)
{
    // Eight percent of the window, held between limits: 800 gives 64, 600 gives 56 instead of 48,
    // and 1200 gives 88 instead of 96.
    return std::clamp(clampedRound<int>(windowHeight * 0.08), 56, 88);
}

int seasonChartBoxHeight(int windowHeight, bool hasClimate)
{
    // The added 22 must match the condition for stubs in seasonColumns, which also asks
    // hasClimate. A window of 800 then needs 86.
    return seasonChartHeight(windowHeight) + (hasClimate ? 22 : 0);
}

QString seasonMonthShortName(int month)
{
    // The month is clamped because it becomes part of the text key; 13 asks for
    // "seasonMonthShort12" and not for a key outside the year.
    const std::string key = "seasonMonthShort" + std::to_string(clampMonth(month));
    return UiCopy::t(key);
}

QString seasonMonthLongName(int month)
{
    const std::string key = "seasonMonthLong" + std::to_string(clampMonth(month));
    return UiCopy::t(key);
}

std::array<SeasonMonthColumn, 12> seasonColumns(
    const SiteSeason &season, std::optional<int> selectedMonth, const SeasonUnits &units)
{
    // A later entry of the same month replaces an earlier one.
    QMap<qint64, SiteSeasonMonth> byMonth;
    for (const SiteSeasonMonth &entry : season.months)
        byMonth.insert(entry.month, entry);
    // Taken once over the whole year, so the twelve stubs share one scale and can be compared.
    const auto [seaLow, seaHigh] = seaRange(season);
    const bool withClimate = season.hasClimate();

    std::array<SeasonMonthColumn, 12> columns;
    for (int m = 1; m <= 12; ++m) {
        SeasonMonthColumn &c = columns[size_t(m - 1)];
        // A month without an entry gets a default-built one, so each column is filled even when
        // the data has gaps.
        const SiteSeasonMonth entry = byMonth.value(m);
        const SiteSeasonClimate *climate = season.climateFor(m);
        const SiteSeasonDiveMonth *dives = season.diveFor(m);
        c.month = m;
        c.selected = selectedMonth == m;
        c.observations = entry.observations;
        c.hasObservations = entry.observations > 0;
        const double rel = clamp01(entry.relative);
        // A month with sightings starts at 0.12, above the 0.08 of an empty one, so the two stay
        // distinguishable. A relative value of 0.5 gives a height of 0.56 and a tint of 0.64.
        c.barHeight = c.hasObservations ? rel * 0.88 + 0.12 : 0.08;
        c.tealTint = c.hasObservations ? rel * 0.72 + 0.28 : 0;
        if (dives && !dives->isEmpty())
            c.dive = diveBar(*dives);
        if (withClimate) {
            // When the season has climate, a month lacking a temperature still gets a default
            // stub, which differs from no stub at all.
            SeasonClimateStub stub;
            if (climate && climate->sstC) {
                // With a range of 10 to 20 degrees, 15 gives 0.5 * 0.78 + 0.22 = 0.61. When lowest
                // and highest are equal the division would be by zero, so a fixed 0.7 is used.
                const double t
                    = seaHigh > seaLow ? clamp01((*climate->sstC - seaLow) / (seaHigh - seaLow)) * 0.78 + 0.22 : 0.7;
                stub = {true, t, 0.65 * t + 0.35};
            }
            c.stub = stub;
        }
        c.shortName = seasonMonthShortName(m);

        QString tip
            = seasonMonthLongName(m) + kDot + UiCopy::t("nSightings", {{"count", QString::number(entry.observations)}});
        if (climate && climate->sstC)
            tip += kDot + UiCopy::t("seaShort") + QLatin1Char(' ') + formatTemp(climate->sstC, units.fahrenheit);
        if (climate && climate->waveHeightM)
            tip += kDot + UiCopy::t("wavesLower") + QLatin1Char(' ')
                + formatDepth(climate->waveHeightM, units.imperial);
        // seasonDiveBits accepts a null pointer and returns an empty list, so a month without
        // dives adds nothing here.
        for (const QString &bit : seasonDiveBits(dives))
            tip += kDot + bit;
        c.tooltip = tip;
    }
    return columns;
}

std::optional<QString> seasonWaterLine(const SiteSeason &season, int month, const SeasonUnits &units)
{
    const SiteSeasonClimate *climate = season.climateFor(month);
    // Either value is enough for a line; with neither, the result is empty rather than a blank
    // text.
    if (!climate || (!climate->sstC && !climate->waveHeightM))
        return std::nullopt;
    QStringList parts;
    if (climate->sstC)
        parts.append(UiCopy::t("seaWaterApprox", {{"value", formatTemp(climate->sstC, units.fahrenheit)}}));
    if (climate->waveHeightM)
        parts.append(UiCopy::t("wavesApprox", {{"value", formatDepth(climate->waveHeightM, units.imperial)}}));
    return parts.join(kDot);
}

std::optional<QString> seasonClimateRanges(const SiteSeason &season, const SeasonUnits &units)
{
    std::optional<double> seaLow, seaHigh, waveLow, waveHigh;
    for (const SiteSeasonClimate &c : season.climate) {
        if (c.sstC) {
            seaLow = std::min(seaLow.value_or(*c.sstC), *c.sstC);
            seaHigh = std::max(seaHigh.value_or(*c.sstC), *c.sstC);
        }
        if (c.waveHeightM) {
            waveLow = std::min(waveLow.value_or(*c.waveHeightM), *c.waveHeightM);
            waveHigh = std::max(waveHigh.value_or(*c.waveHeightM), *c.waveHeightM);
        }
    }
    QStringList lines;
    if (seaLow) {
        // Equal ends are written once. Otherwise the lower end is written without its unit, and
        // the unit follows the upper end after the en dash.
        const QString value = *seaLow == *seaHigh
            ? formatTemp(seaLow, units.fahrenheit)
            : formatTempValue(units.fahrenheit, *seaLow) + QChar(0x2013) + formatTemp(seaHigh, units.fahrenheit);
        lines.append(UiCopy::t("seaRange", {{"value", value}}));
    }
    if (waveLow) {
        // The lower end without its unit: the text before the first blank.
        const QString value = *waveLow == *waveHigh
            ? formatDepth(waveLow, units.imperial)
            : formatDepth(waveLow, units.imperial).section(QLatin1Char(' '), 0, 0) + QChar(0x2013)
                + formatDepth(waveHigh, units.imperial);
        lines.append(UiCopy::t("wavesLower") + QLatin1Char(' ') + value);
    }
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(kDot);
}

QStringList seasonDiveBits(const SiteSeasonDiveMonth *entry)
{
    QStringList bits;
    // Besides null, this covers an entry whose counts add up to nothing.
    if (!entry || entry->own + entry->visible <= 0)
        return bits;
    if (entry->own > 0) {
        bits.append(entry->own == 1 ? UiCopy::t("oneOwnDive")
                                    : UiCopy::t("nOwnDives", {{"count", QString::number(entry->own)}}));
    }
    if (entry->visible > 0) {
        bits.append(entry->visible == 1 ? UiCopy::t("oneSharedDive")
                                        : UiCopy::t("nSharedDives", {{"count", QString::number(entry->visible)}}));
    }
    return bits;
}

SeasonDivesText seasonDivesText(const SiteSeason &season, std::optional<int> selectedMonth)
{
    SeasonDivesText out;
    if (selectedMonth) {
        const QStringList bits = seasonDiveBits(season.diveFor(*selectedMonth));
        if (bits.isEmpty()) {
            out.text = UiCopy::t("noOwnOrSharedThisMonth");
            out.muted = true;
        } else {
            out.text = bits.join(kDot);
            // Tells the caller that the text consists of phrases for one month; the year total
            // below leaves it unset.
            out.monthPhrases = true;
        }
        return out;
    }
    // The year is summed into an ordinary month entry so that seasonDiveBits can phrase it.
    // Without dives the text stays empty, and unlike a selected month it gets no replacement
    // sentence.
    SiteSeasonDiveMonth year;
    for (const SiteSeasonDiveMonth &entry : season.dives) {
        year.own += entry.own;
        year.visible += entry.visible;
    }
    out.text = seasonDiveBits(&year).join(kDot);
    return out;
}

bool seasonHasOwnDives(const SiteSeason &season)
{
    return std::any_of(
        season.dives.begin(), season.dives.end(), [](const SiteSeasonDiveMonth &d) { return d.own > 0; });
}

bool seasonHasSharedDives(const SiteSeason &season)
{
    return std::any_of(
        season.dives.begin(), season.dives.end(), [](const SiteSeasonDiveMonth &d) { return d.visible > 0; });
}

SeasonLifeRow seasonLifeRow(const SiteLifeItem &item)
{
    SeasonLifeRow row;
    row.taxon = item.taxon;
    const TaxonHit &t = item.taxon;
    // The Dutch name is preferred, then the English one, then the scientific one; an empty name
    // counts as missing.
    if (t.vernacularNl && !t.vernacularNl->isEmpty())
        row.name = *t.vernacularNl;
    else if (t.vernacularEn && !t.vernacularEn->isEmpty())
        row.name = *t.vernacularEn;
    else
        row.name = t.scientificName;
    // Set only when another name is shown, so the scientific name does not appear twice in a row.
    if (row.name != t.scientificName)
        row.scientific = t.scientificName;
    // A score below 1 offers no count worth showing, so the kingdom takes its place.
    row.countLine
        = item.score < 1 ? t.kingdomLabel() : UiCopy::t("nSightings", {{"count", QString::number(item.score)}});
    return row;
}

SeasonMonthLife seasonMonthLife(const SiteSeason &season, int month)
{
    SeasonMonthLife life;
    life.title = UiCopy::t("inMonth", {{"month", seasonMonthLongName(month)}});
    const SiteLife &items = season.lifeFor(month);
    // The smaller of limit and list size bounds the loop, so short or empty groups are fine; items
    // keep the order of the data.
    for (qsizetype i = 0; i < std::min(kSeasonLifePerGroup, items.animals.size()); ++i)
        life.animals.append(seasonLifeRow(items.animals[i]));
    for (qsizetype i = 0; i < std::min(kSeasonLifePerGroup, items.plants.size()); ++i)
        life.plants.append(seasonLifeRow(items.plants[i]));
    return life;
}

QString seasonAttribution(const std::optional<SiteSeason> &season)
{
    // The first and last credits are given even without a season; the water and dive credits
    // appear only with their data.
    QStringList parts{UiCopy::t("seasonObis")};
    if (season && season->hasClimate())
        parts.append(UiCopy::t("waterOpenMeteo"));
    if (season && season->hasDives())
        parts.append(UiCopy::t("divesLogbook"));
    parts.append(UiCopy::t("namesWorms"));
    return parts.join(kDot);
}
