#pragma once

// The site page's time-zone strip: a small world map with the 24 solar hour
// bands, the site's band and position and, when the diver is far enough
// away, the diver's band and meridian; the site's UTC offset with how far it
// is ahead of or behind the device; and both offsets in one line. The
// offsets come from features/site/state/site_timezone_offsets.h; the device's
// position, asked for once, from the location source.

#include "features/site/state/site_timezone_offsets.h"
#include "theme/brand_colours.h"

#include <QCoro/QCoroTask>

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

class FlowLayout;
class QLabel;
class QPainter;

// What the map draws over the picture of the Earth.
struct TimezoneMapPainter
{
    UtcOffset siteOffset{0};
    UtcOffset deviceOffset{0};
    double siteLongitude = 0;
    double siteLatitude = 0;
    std::optional<double> deviceLongitude;
    std::optional<double> deviceLatitude;
    QColor siteColor = kTeal;
    QColor deviceColor = QColor(0xFFE8B86D);
    QColor labelColor;
    bool showYou = false;

    // Bands, equator, the device's meridian, the site's marker and the three
    // labels on a box of size; nothing on an empty box.
    void paint(QPainter &painter, const QSizeF &size) const;
    // The band of band index i's colour, or none when it is left clear.
    std::optional<QColor> bandColor(int band) const;
    bool shouldRepaint(const TimezoneMapPainter &previous) const;
};

// A legend mark and its label: a dot, or a short bar (line).
class TimezoneLegendDot : public QWidget
{
    Q_OBJECT
public:
    TimezoneLegendDot(const QColor &color, const QString &label, bool line, QWidget *parent = nullptr);

    void setLabel(const QString &label, const QColor &ink);
    bool isLine() const { return m_line; }
    QString label() const;

private:
    QLabel *m_label;
    bool m_line;
};

// The map box: the chip fill, the Earth darkened (key
// "site-detail-timezone-world") and the painter on top.
class TimezoneMapView : public QWidget
{
    Q_OBJECT
public:
    // earth: the equirectangular Earth; a null image draws the rest without it.
    explicit TimezoneMapView(QImage earth, QWidget *parent = nullptr);

    void setPainter(const TimezoneMapPainter &painter);
    const TimezoneMapPainter &mapPainter() const { return m_painter; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TimezoneMapPainter m_painter;
    QWidget *m_world;
};

class SiteTimezoneStrip : public QWidget
{
    Q_OBJECT
public:
    SiteTimezoneStrip(QStringList timezones, double latitude, double longitude, std::optional<QString> region,
        QString countryCode, QWidget *parent = nullptr);
    // As above with the picture of the Earth given (tests: a null image).
    SiteTimezoneStrip(QStringList timezones, double latitude, double longitude, std::optional<QString> region,
        QString countryCode, QImage earth, QWidget *parent = nullptr);

    UtcOffset siteOffset() const { return m_siteOffset; }
    UtcOffset deviceOffset() const { return m_deviceOffset; }
    bool showsYou() const { return m_showYou; }
    // Where the device is, once the location source answered.
    std::optional<double> deviceLongitude() const { return m_deviceLongitude; }
    const TimezoneMapView &map() const { return *m_map; }

    // Works everything out again for the current time and the position known.
    void refresh();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> loadGps();

    QStringList m_timezones;
    double m_latitude;
    double m_longitude;
    std::optional<QString> m_region;
    QString m_countryCode;
    std::optional<double> m_deviceLatitude;
    std::optional<double> m_deviceLongitude;
    UtcOffset m_siteOffset{0};
    UtcOffset m_deviceOffset{0};
    bool m_showYou = false;

    TimezoneMapView *m_map;
    TimezoneLegendDot *m_hereDot;
    TimezoneLegendDot *m_youDot;
    QLabel *m_offsetLine;
    QLabel *m_bothLine;
};
