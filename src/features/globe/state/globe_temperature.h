#pragma once

// The globe's temperature layer: which temperatures it shows (air, sea water
// now, or the water of the diver's and others' dives of the last days, at a
// depth band), the cells of the last load, and the globe items made from
// them. Loads are numbered: only the newest one may replace the cells, and
// switching the layer off drops the answer of a load under way.

#include "api/globe_layers.h"
#include "map/globe_view.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

class HttpKestrovaneApi;

// "temp|" + mode + "|" + latitude + "|" + longitude, the numbers in their
// shortest form that reads back, always with a fraction.
QString temperatureCellId(const GlobeTempCell &cell);

class GlobeTemperatureLayer : public QObject
{
    Q_OBJECT
public:
    // The depth bands, in the order of the depth slider's stops.
    static constexpr const char16_t *depthStops[] = {u"surface", u"0-10", u"10-20", u"20-30", u"30+"};
    // The days of the mode slider's water stops 1 to 5; stop 0 is the air.
    static constexpr int dayStops[] = {0, 7, 14, 30, 60};

    explicit GlobeTemperatureLayer(HttpKestrovaneApi &api, QObject *parent = nullptr);

    void setAccessToken(std::optional<QString> token) { m_token = std::move(token); }

    bool isOn() const { return m_on; }
    const QString &mode() const { return m_mode; }
    int days() const { return m_days; }
    const QString &depth() const { return m_depth; }
    const QList<GlobeTempCell> &cells() const { return m_cells; }
    bool loading() const { return m_loading; }

    // The mode slider's stop: 0 air, 1 water now, 2 to 5 water of 7, 14, 30
    // or 60 days.
    int modeStop() const;
    int depthStop() const;
    // Whether the depth slider is offered: only for water over some days.
    bool offersDepth() const { return m_days >= 1; }

    // Switching off ends a load under way and empties the cells: switched on
    // again, the layer shows nothing until it has loaded anew.
    void setOn(bool on);
    // Each takes a slider's value (rounded, kept within its stops); the
    // answer says whether the setting changed, and so wants a new load.
    bool setModeStop(double sliderValue);
    bool setDepthStop(double sliderValue);

    // Loads the cells of box for the settings now held. Failures leave the
    // cells as they were and end the loading.
    QCoro::Task<void> load(QString box);

    // The depth band in words, "Surface" for anything but a band.
    QString depthLabel() const;
    // What the mode slider says: "…" while loading, else "Air", "Water",
    // "Dives (14 d)" or "Dives (14 d) · 10–20 m".
    QString caption() const;
    // One globe item per cell while the layer is on, labelled in the
    // diver's scale.
    QList<GlobeItem> items(bool fahrenheit) const;

signals:
    // The cells or the loading flag changed.
    void changed();

private:
    HttpKestrovaneApi &m_api;
    std::optional<QString> m_token;
    bool m_on = false;
    QString m_mode = QStringLiteral("sst");
    int m_days = 14;
    QString m_depth = QStringLiteral("surface");
    QList<GlobeTempCell> m_cells;
    bool m_loading = false;
    quint64 m_generation = 0;
};
