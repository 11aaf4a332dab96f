#pragma once

// How far each of the sixteen tissue compartments of Bühlmann's ZH-L16 model
// is loaded with inert gas along a recorded profile, as a share of its
// M-value. Informational only: no ceilings, stops or no-stop times.

#include <QList>
#include <QString>

#include <array>
#include <optional>

struct DiveCylinder;
struct DiveProfilePoint;

// The breathing gas; nitrogen is what oxygen and helium leave over.
struct InspiredGas
{
    double oxygen = 0.21;
    double helium = 0.0;

    static constexpr InspiredGas air() { return {0.21, 0.0}; }
    double nitrogen() const;
};

inline constexpr int kTissueCompartments = 16;

// The coefficients of one compartment.
struct TissueCompartment
{
    double n2HalfTime = 0.0; // minutes
    double heHalfTime = 0.0; // minutes
    double n2A = 0.0; // bar
    double n2B = 0.0;
    double heA = 0.0; // bar
    double heB = 0.0;
};

// The sixteen compartments of a model name ("ZH-L16A", "ZH-L16B" or
// "ZH-L16C"), compartment 1 first; another name gives those of ZH-L16C.
std::array<TissueCompartment, kTissueCompartments> tissueCompartmentsFor(const QString &model);

// The state after one profile sample.
struct TissueLoadSample
{
    qint64 time = 0; // seconds from the start of the dive
    std::array<double, kTissueCompartments> percents{}; // compartment 1 (fastest) first
    int leading = 0; // 0-based index of the most loaded compartment; shown as "T" + (index + 1)
    double maxPercent = 0.0;
};

struct TissueLoadSeries
{
    QList<TissueLoadSample> samples; // one per profile sample, in profile order
    bool inTimeOrder = true; // lets lookups search by halves

    // The largest load over the dive; 0 when there are no samples.
    double maxPercent() const;
    // The sample nearest to the time; the earlier one on a tie.
    std::optional<TissueLoadSample> atTime(qint64 seconds) const;
};

// "ZH-L16A", "ZH-L16B" or "ZH-L16C" (the default) from a stored setting such
// as "zh-l16b" or "B".
QString normalizeTissueModel(const QString &text);

// The gas of a cylinder: air without one or without an oxygen value, a
// percentage above 1.5 read as such, held to 5 %..100 % oxygen, no helium.
InspiredGas inspiredGasFromCylinder(const DiveCylinder *cylinder);

// Runs the model over the samples, starting from tissues saturated at the
// surface. model passes through normalizeTissueModel.
TissueLoadSeries computeTissueLoad(
    const InspiredGas &gas, const QList<DiveProfilePoint> &samples, const QString &model);
