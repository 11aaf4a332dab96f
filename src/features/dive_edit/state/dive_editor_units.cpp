// The dive editor's entry units, tank readings, ppO2 and copying the previous
// dive: members of DiveEditorState kept apart from its loading.

#include "data/format.h"
#include "data/checked_round.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "data/unit_factors.h"

#include <algorithm>
#include <cmath>

namespace {


} // namespace

// A tank's ppO2 depends on the shared depth and on its own O2 percentage, so a depth edit
// refreshes all rows while an O2 edit refreshes just its own. The O2 connections cover the rows in
// tanks at the time of the call; a row added later is not reached by them.
void DiveEditorState::wireTankListeners()
{
    connect(&depth, &EditorText::textChanged, this, [this] { syncAllPpo2(); });
    for (const auto &row : tanks) {
        // The lambda keeps the draft's raw address, so the draft must stay alive for as long as
        // its o2Percent can emit.
        TankDraft *draft = row.get();
        connect(draft->o2Percent, &EditorText::textChanged, this, [this, draft] { syncTankPpo2(*draft); });
    }
}

// Works in three steps: read the fields as metric, flip the unit, then write the texts back. The
// unrounded metric value goes along with the rounded text: 18 m shows as 59.1 ft, but 18 is what
// setValueText receives.
void DiveEditorState::setEntryImperial(bool imperialEntry)
{
    const bool old = imperial();
    if (imperialEntry == old)
        return;

    // Everything is read under the old unit before the switch.
    struct Rewrite
    {
        EditorText *field;
        std::optional<double> metric;
        double factor;
        int decimals;
        bool exactDecimals;
    };
    std::vector<Rewrite> rewrites;
    const double lengthFactor = imperialEntry ? kFeetPerMeter : 1.0;
    for (EditorText *field : {&depth, &meanDepth, &visHor, &visVer})
        rewrites.push_back({field, parseMeters(*field), lengthFactor, 1, true});

    // A value already recorded with the field wins over its text, which may be rounded. Only
    // without one is the text parsed, in the old unit: 10 typed as pounds becomes about 4.54 kg.
    std::optional<double> kg = weight.writtenValue();
    if (!kg) {
        if (const auto typed = parseLocaleNumber(weight.text()))
            kg = old ? *typed * kKgPerPound : *typed;
    }
    rewrites.push_back({&weight, kg, imperialEntry ? kPoundsPerKg : 1.0, 1, true});

    for (const auto &row : tanks) {
        // Pressures get no decimals, so 200 bar turns into about 2901 psi.
        rewrites.push_back({row->size, parseLiters(*row->size), imperialEntry ? kCuFtPerLiter : 1.0, 1, false});
        for (EditorText *field : {row->startPressure, row->endPressure, row->workPressure})
            rewrites.push_back({field, parsePressure(*field), imperialEntry ? kPsiPerBar : 1.0, 0, false});
    }

    // The flag has to flip before any text is written. A textChanged from depth runs the ppO2
    // listener, which parses depth again and must find the unit that matches the new text.
    entryImperial = imperialEntry;
    for (const Rewrite &r : rewrites) {
        if (!r.metric)
            continue; // unparsable or blank: kept exactly as typed
        const double shown = *r.metric * r.factor;
        r.field->setValueText(
            r.exactDecimals ? formatInputDecimal(shown, r.decimals) : formatInputNumber(shown, r.decimals), *r.metric);
    }
    notify();
}

// Follows the same order as setEntryImperial: Celsius values are read under the old unit, then the
// flag flips, then the texts are written. Fields that give no number keep their text.
void DiveEditorState::setEntryFahrenheit(bool fahrenheitEntry)
{
    if (fahrenheitEntry == fahrenheit())
        return;
    std::vector<std::pair<EditorText *, std::optional<double>>> rewrites;
    for (EditorText *field : {&water, &air, &surface})
        rewrites.emplace_back(field, parseCelsius(*field));
    entryFahrenheit = fahrenheitEntry;
    for (const auto &[field, celsius] : rewrites) {
        if (celsius)
            field->setValueText(formatTempValue(fahrenheitEntry, *celsius, 1), *celsius);
    }
    notify();
}

// Any gas other than nitrox counts as 0.21, whatever the O2 field holds. For nitrox, 32 gives
// 0.32, unreadable text falls back to 0.21 and 120 is capped at 1.0.
double DiveEditorState::tankO2Fraction(const TankDraft &row) const
{
    if (row.gas != QLatin1String("nitrox"))
        return 0.21;
    const double percent = parseLocaleNumber(row.o2Percent->text()).value_or(21.0);
    return std::clamp(percent / 100.0, 0.0, 1.0);
}

TankReading DiveEditorState::tankReading(const TankDraft &row) const
{
    return TankReading{parseLiters(*row.size), parsePressure(*row.startPressure), parsePressure(*row.endPressure),
        tankO2Fraction(row), 0.0};
}

QList<TankReading> DiveEditorState::tankReadings() const
{
    QList<TankReading> readings;
    for (const auto &row : tanks)
        readings.append(tankReading(*row));
    return readings;
}

// Unlike tankO2Fraction, an unreadable percentage gives no result here instead of assuming 21. A
// missing depth counts as the surface. With 32 % at 30 m, about 4 ata, the result is about 1.28.
std::optional<double> DiveEditorState::computedPpo2(const TankDraft &row) const
{
    const auto percent = parseLocaleNumber(row.o2Percent->text());
    if (!percent)
        return std::nullopt;
    // The same clamped fraction the readings and the saved gas mix use, so a
    // dive never carries a ppO2 its own mix contradicts.
    const double fraction = std::clamp(*percent / 100.0, 0.0, 1.0);
    const double meters = parseMeters(depth).value_or(0.0);
    return fraction * ataFromDepthM(meters);
}

// Fills in ppO2 for nitrox rows the user has not overridden. If the percentage cannot be read, the
// previous ppO2 text stays.
void DiveEditorState::syncTankPpo2(TankDraft &row)
{
    if (row.ppo2Touched || row.gas != QLatin1String("nitrox"))
        return;
    if (const auto ppo2 = computedPpo2(row))
        row.ppo2->setText(formatInputDecimal(*ppo2, 2));
}

void DiveEditorState::syncAllPpo2()
{
    for (const auto &row : tanks)
        syncTankPpo2(*row);
}

// Marks the row as overridden, even when the text is empty, so later depth or O2 edits no longer
// replace it through syncTankPpo2.
void DiveEditorState::typePpo2(TankDraft &row, const QString &text)
{
    row.ppo2Touched = true;
    row.ppo2->setText(text);
}

// The new gas must be stored before the sync, because syncTankPpo2 skips rows whose gas is not
// nitrox. Choosing the same gas again sends no notification, yet nitrox still recomputes.
void DiveEditorState::chooseTankGas(TankDraft &row, const QString &gas)
{
    if (row.gas != gas) {
        row.gas = gas;
        notify();
    }
    if (gas == QLatin1String("nitrox"))
        syncTankPpo2(row);
}

// An unknown duration is passed on as an empty optional, not as zero seconds.
std::optional<TankConsumption> DiveEditorState::tankUse(const TankDraft &row) const
{
    const std::optional<qint64> seconds = durationSeconds();
    return tankConsumption(
        tankReading(row), seconds ? std::optional<double>(double(*seconds)) : std::optional<double>());
}

// With withMeanDepth false, the mean depth is withheld even if its field is filled in.
DiveGasUsage DiveEditorState::gasUsage(bool withMeanDepth) const
{
    const std::optional<qint64> seconds = durationSeconds();
    return diveGasUsage(seconds ? std::optional<double>(double(*seconds)) : std::optional<double>(), parseMeters(depth),
        withMeanDepth ? parseMeters(meanDepth) : std::nullopt, tankReadings());
}

// The name decides whether anything is applied, and the id is replaced together with the text so
// that the two stay paired. This does not notify; copyFromPrevious does so once at its end.
void DiveEditorState::applyCatalogSuggestions()
{
    if (preview.lastCategoryName) {
        categoryId = preview.lastCategoryId;
        categoryQuery.setText(*preview.lastCategoryName);
    }
    if (preview.lastTripName) {
        tripId = preview.lastTripId;
        tripQuery.setText(*preview.lastTripName);
    }
}

// Only what the previous dive has is copied; a missing value leaves the current entry alone. Site
// and operator also need a non-empty name.
void DiveEditorState::copyFromPrevious()
{
    if (!canCopyPrevious())
        return;
    if (preview.lastSiteName && !preview.lastSiteName->isEmpty()) {
        siteId = preview.lastSiteId;
        siteLabel = preview.lastSiteName;
        setSiteQueryText(*preview.lastSiteName);
        newSite = false;
        siteLat = preview.lastSiteLat;
        siteLon = preview.lastSiteLon;
        // A chosen site carries its own country, region, water and position.
        clearSiteExtras();
    }
    applyCatalogSuggestions();
    if (preview.lastOperatorName && !preview.lastOperatorName->isEmpty()) {
        operatorId = preview.lastOperatorId;
        operatorLabel = preview.lastOperatorName;
        setOperatorQueryText(*preview.lastOperatorName);
        // The new-centre panel would otherwise name another centre than the
        // one the save keeps.
        newOperator = false;
    }
    // Preview depths are in metres, so the factor affects the shown text only and the metre value
    // is passed on unchanged.
    const double lengthFactor = imperial() ? kFeetPerMeter : 1.0;
    if (preview.lastMaxDepthM)
        depth.setValueText(formatInputDecimal(*preview.lastMaxDepthM * lengthFactor, 1), *preview.lastMaxDepthM);
    if (preview.lastMeanDepthM)
        meanDepth.setValueText(formatInputDecimal(*preview.lastMeanDepthM * lengthFactor, 1), *preview.lastMeanDepthM);
    // Whole minutes, halves away from zero: 2670 s is 44.5 and gives 45.
    if (preview.lastDurationS)
        minutes.setText(QString::number(clampedRound<qint64>(double(*preview.lastDurationS) / 60.0)));
    if (preview.lastStopTimeS)
        stop.setText(QString::number(clampedRound<qint64>(double(*preview.lastStopTimeS) / 60.0)));
    notify();
    // The copied place brings its weather, its dive centres and its photos.
    [[maybe_unused]] auto air = refreshAirTemp();
    scheduleDirectoryNearby();
    // This may be a site chosen before the copy, since a previous dive without a site name leaves
    // siteId as it was.
    if (siteId) {
        [[maybe_unused]] auto photos = inheritEntityPhotos(*siteId);
    }
}
