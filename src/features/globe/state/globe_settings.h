#pragma once

// The globe's own preferences, kept in the application's settings for the
// whole installation (not per account): how dense the catalogue's sites are,
// how strongly the own and buddy pins bundle, whether the globe spins slowly
// and whether the activity timeline shows. Out-of-range values read as the
// nearest allowed one; missing and unreadable ones (text, NaN, infinities) as
// the defaults. The globe page is the only reader of these keys.

#include <QString>

class GlobeSettings
{
public:
    static inline const QString densityKey = QStringLiteral("globe_density");
    static inline const QString ownBundleKey = QStringLiteral("globe_own_bundle");
    static inline const QString otherBundleKey = QStringLiteral("globe_other_bundle");
    static inline const QString spinKey = QStringLiteral("globe_spin");
    static inline const QString timelineKey = QStringLiteral("globe_timeline");

    static constexpr double densityStops[] = {0.25, 0.5, 0.75, 1.0, 1.25};
    static constexpr int maxBundle = 5;

    // Reads every value from the settings.
    static GlobeSettings load();

    double density() const { return m_density; }
    int ownBundle() const { return m_ownBundle; }
    int otherBundle() const { return m_otherBundle; }
    bool spin() const { return m_spin; }
    bool timeline() const { return m_timeline; }

    // Each takes a slider's value, keeps the nearest allowed one and saves it
    // when it changed; the answer says whether it did.
    bool setDensity(double sliderValue);
    bool setOwnBundle(double sliderValue);
    bool setOtherBundle(double sliderValue);
    // Stored unless store is off (the street map stops the spin for itself).
    void setSpin(bool on, bool store = true);
    void setTimeline(bool on);

    // The allowed density nearest to value (the smaller on a tie; values
    // beyond the stops take the outer stop), and the bundle for a slider
    // value: rounded and kept within 0 to 5.
    static double nearestDensity(double value);
    static int bundleOf(double value);

    // What the sliders say under them: "Sites −75%" .. "Sites +25%", and
    // "Automatic" or "Tighter +20%" .. "+100%".
    static QString densityCaption(double density);
    static QString bundleCaption(int bundle);

private:
    bool setBundle(int &bundle, const QString &key, double sliderValue);

    double m_density = 1.0;
    int m_ownBundle = 0;
    int m_otherBundle = 0;
    bool m_spin = false;
    bool m_timeline = false;
};
