#pragma once

// The flat map's layer of temperature dots: one GlobeTempDot per cell that
// lies in the view, placed on the Web-Mercator grid. A tap shows the dot's
// tooltip and tells the map.

#include "api/globe_layers.h"
#include "api/globe_marker.h"

#include <QList>
#include <QWidget>

class GlobeTempDot;

class MapTempDots : public QWidget
{
    Q_OBJECT
public:
    explicit MapTempDots(QWidget *parent = nullptr);

    // The cells drawn around centre at zoom, empty while the temperature
    // layer is off; days is the layer's window, bandLabel its depth band.
    void setView(LatLng centre, double zoom, QList<GlobeTempCell> cells, int days, QString bandLabel);

    QList<GlobeTempDot *> dots() const { return m_dots; }
    // "globe-map-temp-" + mode + "-" + latitude + "-" + longitude.
    static QString keyOf(const GlobeTempCell &cell);

signals:
    void dotTapped(const GlobeTempCell &cell);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    LatLng m_centre;
    double m_zoom = 6;
    QList<GlobeTempCell> m_cells;
    int m_days = 0;
    QString m_bandLabel;
    QList<GlobeTempDot *> m_dots;
};
