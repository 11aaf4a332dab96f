/*
 * Steps the nitrogen and helium pressures of sixteen tissue compartments along a recorded dive on
 * one fixed gas, and expresses each total as a percentage of the pressure tolerated at the
 * sample's depth. computeTissueLoad normalises the model name, takes its coefficients from
 * tissueCompartmentsFor and carries the pressures from one sample to the next, so samples are
 * handled strictly in list order. The finished series gets its inTimeOrder flag last, because
 * atTime passes that flag to the nearest-time lookup. Nothing is kept between runs.
 */
#include "data/buhlmann.h"

#include "api/dive_detail.h"
#include "api/dive_profile.h"
#include "data/gas_usage.h"
#include "data/time_lookup.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kWaterVapourBar = 0.0627;
constexpr double kLn2 = 0.6931471805599453;

using Column = std::array<double, kTissueCompartments>;

// Bühlmann's published ZH-L16 coefficients, compartment 1 (the 4-minute one,
// not the alternative 5-minute 1b) first. Only the nitrogen a-values differ
// between the three variants.
constexpr Column kN2HalfTimes
    = {4.0, 8.0, 12.5, 18.5, 27.0, 38.3, 54.3, 77.0, 109.0, 146.0, 187.0, 239.0, 305.0, 390.0, 498.0, 635.0};
constexpr Column kN2B = {0.5050, 0.6514, 0.7222, 0.7825, 0.8126, 0.8434, 0.8693, 0.8910, 0.9092, 0.9222, 0.9319, 0.9403,
    0.9477, 0.9544, 0.9602, 0.9653};
constexpr Column kHeHalfTimes
    = {1.51, 3.02, 4.72, 6.99, 10.21, 14.48, 20.53, 29.11, 41.20, 55.19, 70.69, 90.34, 115.29, 147.42, 188.24, 240.03};
constexpr Column kHeA = {1.7424, 1.3830, 1.1919, 1.0458, 0.9220, 0.8205, 0.7305, 0.6502, 0.5950, 0.5545, 0.5333, 0.5189,
    0.5181, 0.5176, 0.5172, 0.5119};
constexpr Column kHeB = {0.4245, 0.5747, 0.6527, 0.7223, 0.7582, 0.7957, 0.8279, 0.8553, 0.8757, 0.8903, 0.8997, 0.9073,
    0.9122, 0.9171, 0.9217, 0.9267};

struct ModelAValues
{
    const char *model;
    Column n2A;
};

// tissueCompartmentsFor falls back on index 2, so ZH-L16C has to stay the third entry when rows
// are added or moved.
constexpr ModelAValues kN2AByModel[] = {
    {"ZH-L16A",
        {1.2599, 1.0000, 0.8618, 0.7562, 0.6667, 0.5933, 0.5282, 0.4701, 0.4187, 0.3798, 0.3497, 0.3223, 0.2971, 0.2737,
            0.2523, 0.2327}},
    {"ZH-L16B",
        {1.2599, 1.0000, 0.8618, 0.7562, 0.6667, 0.5600, 0.4947, 0.4500, 0.4187, 0.3798, 0.3497, 0.3223, 0.2850, 0.2737,
            0.2523, 0.2327}},
    {"ZH-L16C",
        {1.2599, 1.0000, 0.8618, 0.7562, 0.6200, 0.5043, 0.4410, 0.4000, 0.3750, 0.3500, 0.3295, 0.3065, 0.2835, 0.2610,
            0.2480, 0.2327}},
};

} // namespace

std::array<TissueCompartment, kTissueCompartments> tissueCompartmentsFor(const QString &model)
{
    const ModelAValues *chosen = &kN2AByModel[2];
    for (const ModelAValues &entry : kN2AByModel) {
        // The comparison is exact and case-sensitive: "zh-l16b" would silently keep the ZH-L16C
        // default, which is why computeTissueLoad normalises the name first.
        if (model == QLatin1String(entry.model))
            chosen = &entry;
    }
    std::array<TissueCompartment, kTissueCompartments> out{};
    // Filled by position, so this order must follow the fields of TissueCompartment; as all are
    // doubles, a swap would still compile.
    for (int i = 0; i < kTissueCompartments; ++i)
        out[i] = {kN2HalfTimes[i], kHeHalfTimes[i], chosen->n2A[i], kN2B[i], kHeA[i], kHeB[i]};
    return out;
}

namespace {

// The partial pressure a gas fraction has in the lungs at an ambient pressure.
double alveolar(double ambientBar, double fraction)
{
    // Water vapour takes its share before the gas fraction applies: air at 1 bar gives (1 -
    // 0.0627) * 0.79, about 0.7405 bar of nitrogen. The max keeps the pressure from going negative
    // when the ambient value is below the vapour pressure.
    return std::max(ambientBar - kWaterVapourBar, 0.0) * fraction;
}

} // namespace

double InspiredGas::nitrogen() const
{
    // Air gives 1 - 0.21 - 0 = 0.79; fractions that add up to more than 1 give 0 instead of a
    // negative share.
    return std::clamp(1.0 - oxygen - helium, 0.0, 1.0);
}

double TissueLoadSeries::maxPercent() const
{
    double best = 0.0;
    for (const TissueLoadSample &sample : samples)
        best = std::max(best, sample.maxPercent);
    return best;
}

std::optional<TissueLoadSample> TissueLoadSeries::atTime(qint64 seconds) const
{
    const auto timeOf = [](const TissueLoadSample &sample) { return sample.time; };
    const qsizetype index = nearestTimeIndex(samples, seconds, inTimeOrder, timeOf);
    if (index < 0)
        return std::nullopt;
    return samples[index];
}

QString normalizeTissueModel(const QString &text)
{
    const QString upper = text.trimmed().toUpper();
    // B is tested before A, and a last letter is enough, so "B" and "zh-l16b" both end here. Text
    // that fits neither test, empty text included, gets ZH-L16C.
    if (upper.contains(QLatin1String("L16B")) || upper.endsWith(QLatin1Char('B')))
        return QStringLiteral("ZH-L16B");
    if (upper.contains(QLatin1String("L16A")) || upper.endsWith(QLatin1Char('A')))
        return QStringLiteral("ZH-L16A");
    return QStringLiteral("ZH-L16C");
}

InspiredGas inspiredGasFromCylinder(const DiveCylinder *cylinder)
{
    // Written as !(x > 0) so that NaN is also treated as a missing value; x <= 0 would let it
    // through.
    if (!cylinder || !cylinder->o2 || !(*cylinder->o2 > 0.0))
        return InspiredGas::air();
    double oxygen = *cylinder->o2;
    // 32 is taken as a percentage and becomes 0.32, while 0.32 stays as it is. 1.2 is not divided
    // and the clamp below brings it to 1.0; 1.6 becomes 0.016 and is raised to 0.05.
    if (oxygen > 1.5)
        oxygen /= 100.0;
    return {std::clamp(oxygen, 0.05, 1.0), 0.0};
}

TissueLoadSeries computeTissueLoad(const InspiredGas &gas, const QList<DiveProfilePoint> &samples, const QString &model)
{
    TissueLoadSeries series;
    if (samples.isEmpty())
        return series;
    const std::array<TissueCompartment, kTissueCompartments> compartments
        = tissueCompartmentsFor(normalizeTissueModel(model));
    const double fN2 = gas.nitrogen();
    const double fHe = gas.helium;

    // Tissues saturated at the surface before the dive.
    std::array<double, kTissueCompartments> n2{};
    std::array<double, kTissueCompartments> he{};
    // The dive's own gas is used for the starting state too, at 1 bar; on air each compartment
    // starts at about 0.7405 bar of nitrogen and no helium.
    n2.fill(alveolar(1.0, fN2));
    he.fill(alveolar(1.0, fHe));
    // Rates are per minute; the half-times do not change along the dive.
    std::array<double, kTissueCompartments> n2Rate{};
    std::array<double, kTissueCompartments> heRate{};
    for (int i = 0; i < kTissueCompartments; ++i) {
        // ln 2 divided by the half-time makes the exponential below halve the remaining difference
        // once per half-time: for 4 minutes the rate is about 0.1733 per minute.
        n2Rate[i] = kLn2 / compartments[i].n2HalfTime;
        heRate[i] = kLn2 / compartments[i].heHalfTime;
    }

    series.samples.reserve(samples.size());
    // The first sample therefore spans no time: its state is the surface saturation measured
    // against the first sample's depth.
    qint64 previous = samples.front().t;
    for (const DiveProfilePoint &point : samples) {
        const double ambient = ataFromDepthM(point.d);
        const double inspiredN2 = alveolar(ambient, fN2);
        const double inspiredHe = alveolar(ambient, fHe);
        // A step back in time counts as no time at all.
        const double minutes = std::max<qint64>(point.t - previous, 0) / 60.0;
        if (minutes > 0.0) {
            for (int i = 0; i < kTissueCompartments; ++i) {
                // The whole interval is reckoned at the depth of the sample that ends it. The gap
                // to the inspired pressure shrinks exponentially: a tissue at 1 bar with a
                // 4-minute half-time, breathing 3 bar, stands at 2 bar after 4 minutes.
                n2[i] = inspiredN2 + (n2[i] - inspiredN2) * std::exp(-n2Rate[i] * minutes);
                he[i] = inspiredHe + (he[i] - inspiredHe) * std::exp(-heRate[i] * minutes);
            }
        }

        TissueLoadSample state;
        state.time = point.t;
        for (int i = 0; i < kTissueCompartments; ++i) {
            const TissueCompartment &c = compartments[i];
            const double total = n2[i] + he[i];
            double a = c.n2A;
            double b = c.n2B;
            // With both gases present, a and b are averages weighted by each gas's pressure in the
            // tissue. The test avoids 0 / 0 when there is no inert gas at all, as on pure oxygen.
            if (total > 0.0) {
                a = (c.n2A * n2[i] + c.heA * he[i]) / total;
                b = (c.n2B * n2[i] + c.heB * he[i]) / total;
            }
            // The tolerated inert pressure at the present depth (full ambient
            // pressure: the vapour correction is only for what is breathed).
            const double mValue = b > 0.0 ? a + ambient / b : a + ambient;
            // Compartment 1 of ZH-L16C, saturated with air at 1 bar ambient: the M-value is 1.2599
            // + 1 / 0.5050, about 3.240, so 0.7405 bar is a load of about 22.9 %.
            state.percents[i] = mValue > 0.0 ? 100.0 * total / mValue : 0.0;
            // Strictly greater, so on a tie the faster compartment keeps the lead, and a sample
            // without any load leaves leading at 0.
            if (state.percents[i] > state.maxPercent) {
                state.maxPercent = state.percents[i];
                state.leading = i;
            }
        }
        series.samples.append(state);
        previous = point.t;
    }
    const auto timeOf = [](const TissueLoadSample &sample) { return sample.time; };
    series.inTimeOrder = timeOrdered(series.samples, timeOf);
    return series;
}
