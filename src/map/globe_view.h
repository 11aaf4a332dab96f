#pragma once

// The 3-D globe as the globe page sees it: placed items, zoom, turns, the
// slow rotation and the pan offset, and what the person did on it. The
// software renderer (widgets/software_globe_view.h) is one implementation;
// the loaders are tested against a recording one.

#include "api/globe_marker.h"

#include <QEasingCurve>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// How an item sits on the globe. Colours are 0xAARRGGBB.
struct GlobeItemStyle
{
    double dotSize = 4;
    quint32 dotColor = 0x00000000;
    double altitude = 0;
    int transitionMs = 0;
    bool merge = false;
    // Items with a higher order are drawn above (and hit before) lower ones;
    // equal orders keep the list's order.
    int order = 0;
    // How far behind the horizon an item still shows, as the cosine of its
    // angle to the view centre (0: exactly up to the rim).
    double horizonTolerance = 0.08;

    friend bool operator==(const GlobeItemStyle &, const GlobeItemStyle &) = default;
};

// What the pin of an item shows: a round photo (or the layer colour when
// there is none) in a ring.
struct GlobePinLook
{
    std::optional<QString> photoUrl;
    quint32 ringColor = 0xFF3EC8FF;
    bool selected = false;
    // Gold ring (wish-list pins).
    bool gold = false;
    // A count badge when above 1.
    qint64 count = 1;

    friend bool operator==(const GlobePinLook &, const GlobePinLook &) = default;
};

// What a temperature cell shows in place of a pin: a dot in the cell's
// colour with its value.
struct GlobeTempLook
{
    quint32 colour = 0xFF1565C0;
    // "meteo" cells are drawn smaller and fainter than the diver's own.
    QString kind;
    QString value;

    friend bool operator==(const GlobeTempLook &, const GlobeTempLook &) = default;
};

struct GlobeItem
{
    QString id;
    LatLng position;
    QString label;
    GlobePinLook pin;
    GlobeItemStyle style;
    // What a screen reader says for the pin; the label when empty.
    QString spokenName;
    // A temperature cell: drawn as its dot, never tapped.
    std::optional<GlobeTempLook> temperature;

    friend bool operator==(const GlobeItem &, const GlobeItem &) = default;
};

class GlobeView : public QObject
{
    Q_OBJECT
public:
    static constexpr double minZoom = -1.2;
    static constexpr double maxZoom = 2.6;

    using QObject::QObject;

    // Replaces every placed item at once.
    virtual void replaceItems(const QList<GlobeItem> &items) = 0;
    // zoom is clamped to minZoom .. maxZoom.
    virtual void setZoom(double zoom, bool animate) = 0;
    // Turns the view centre to position; ms and curve default to the view's own.
    virtual void turnTo(LatLng position, bool animate, std::optional<int> ms = std::nullopt,
        std::optional<QEasingCurve> curve = std::nullopt)
        = 0;
    virtual double zoom() const = 0;
    virtual LatLng center() const = 0;
    // Slow rotation eastwards, speed in degrees of longitude per millisecond.
    virtual void startSpin(double speed) = 0;
    virtual void stopSpin() = 0;
    // Moves the globe back to the middle of the view.
    virtual void resetPan() = 0;

signals:
    void zoomChanged(double zoom);
    void itemTapped(const QString &id);
    // A click on the sphere beside every item, at the place under it.
    void globeTapped(LatLng position);
    // A click beside the sphere, on the space around it.
    void spaceTapped();
    void loaded();
};
