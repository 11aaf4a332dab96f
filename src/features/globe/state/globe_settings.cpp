/*
 * Reads the globe's preferences into a plain value object and writes single changes straight back.
 * Numbers pass through nearestDensity or bundleOf both on loading and on setting, so the members
 * hold only allowed values. Loading never corrects the stored entry itself. QSettings is built
 * without arguments, so the application's organisation and name must be set before any of this
 * runs.
 */
#include "features/globe/state/globe_settings.h"

#include "l10n/ui_copy.h"

#include <QSettings>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

double readNumber(const QSettings &settings, const QString &key, double fallback)
{
    bool ok = false;
    const double value = settings.value(key).toDouble(&ok);
    // Text such as "nan" or "inf" converts successfully, so ok alone would let it through.
    return ok && std::isfinite(value) ? value : fallback;
}

// The preference file keeps flags as the words true and false.
bool readFlag(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    // A flag may come back as text or as a real bool, depending on the store. Anything but the
    // exact word "true" is off, a missing key included.
    return value.metaType() == QMetaType::fromType<bool>() ? value.toBool() : value.toString() == u"true";
}

} // namespace

GlobeSettings GlobeSettings::load()
{
    const QSettings settings;
    GlobeSettings loaded;
    loaded.m_density = nearestDensity(readNumber(settings, densityKey, 1.0));
    // Bundles are read as doubles and then rounded, so a stored 2.6 loads as 3.
    loaded.m_ownBundle = bundleOf(readNumber(settings, ownBundleKey, 0));
    loaded.m_otherBundle = bundleOf(readNumber(settings, otherBundleKey, 0));
    loaded.m_spin = readFlag(settings, spinKey);
    loaded.m_timeline = readFlag(settings, timelineKey);
    return loaded;
}

double GlobeSettings::nearestDensity(double value)
{
    if (!std::isfinite(value))
        return 1.0;
    // Kept to the stops' range first: far out, every distance rounds to the
    // same double and the walk would keep the first stop whatever the side.
    const double within = std::clamp(value, densityStops[0], std::end(densityStops)[-1]);
    double best = densityStops[0];
    for (const double stop : densityStops) {
        // The strict comparison keeps the earlier stop on a tie: 0.625 lies 0.125 from both 0.5
        // and 0.75 and gives 0.5.
        if (std::abs(stop - within) < std::abs(best - within))
            best = stop;
    }
    return best;
}

int GlobeSettings::bundleOf(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Clamped before the cast, so the conversion to int cannot overflow: 2.5 gives 3, -4 gives 0
    // and 9 gives 5.
    return int(std::clamp(std::round(value), 0.0, double(maxBundle)));
}

bool GlobeSettings::setDensity(double sliderValue)
{
    const double density = nearestDensity(sliderValue);
    // Exact comparison works because both sides are values from densityStops.
    if (density == m_density)
        return false;
    m_density = density;
    QSettings().setValue(densityKey, density);
    return true;
}

bool GlobeSettings::setOwnBundle(double sliderValue)
{
    return setBundle(m_ownBundle, ownBundleKey, sliderValue);
}

bool GlobeSettings::setOtherBundle(double sliderValue)
{
    return setBundle(m_otherBundle, otherBundleKey, sliderValue);
}

bool GlobeSettings::setBundle(int &bundle, const QString &key, double sliderValue)
{
    const int next = bundleOf(sliderValue);
    if (next == bundle)
        return false;
    bundle = next;
    QSettings().setValue(key, next);
    return true;
}

void GlobeSettings::setSpin(bool on, bool store)
{
    // With store off only this object changes; the next load brings the saved choice back.
    m_spin = on;
    if (store)
        QSettings().setValue(spinKey, on);
}

void GlobeSettings::setTimeline(bool on)
{
    m_timeline = on;
    QSettings().setValue(timelineKey, on);
}

QString GlobeSettings::densityCaption(double density)
{
    // The stops are multiples of a quarter, which doubles hold exactly, so == is reliable here.
    // 1.0 falls through to the last caption.
    if (density == 0.25)
        return UiCopy::t("densityMinus75");
    if (density == 0.5)
        return UiCopy::t("densityMinus50");
    if (density == 0.75)
        return UiCopy::t("densityMinus25");
    if (density == 1.25)
        return UiCopy::t("densityPlus25");
    return UiCopy::t("densityCurrent");
}

QString GlobeSettings::bundleCaption(int bundle)
{
    if (bundle <= 0)
        return UiCopy::t("globeAuto");
    // Each step counts 20 percent, so bundle 3 reads 60.
    return UiCopy::t("tighterPct", {{"pct", QString::number(bundle * 20)}});
}
