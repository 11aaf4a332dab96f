#pragma once

// The small satellite map of a trip: a pin per journal moment with its cover
// photo, the route through them with the selected day's part drawn bold, the
// satellite tiles of the imagery service around them, drag to pan and ±1 zoom
// by buttons and the wheel. It fits itself to its pins; a given centre (the
// selected day's first moment) wins over their middle.

#include "api/globe_marker.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class CompactGlobePin;
class HttpKestrovaneApi;
class IconButton;
class QLabel;

struct TripMapPin
{
    double latitude = 0;
    double longitude = 0;
    QString kind = QStringLiteral("dive"); // "surface" looks different
    bool onSelectedDay = false;
    std::optional<QString> coverUrl;

    friend bool operator==(const TripMapPin &, const TripMapPin &) = default;
};

// Where a map of pins opens: the given centre when both of its values are
// there, else the pins' mean position, at a level by the larger of the pins'
// latitude and longitude spans. pins must not be empty.
struct TripMapFit
{
    LatLng centre;
    int zoom = 12;
};
TripMapFit tripMapFit(const QList<TripMapPin> &pins, std::optional<double> centreLatitude = std::nullopt,
    std::optional<double> centreLongitude = std::nullopt);

// One pin on the map: a compact photo pin whose photo is the cover address,
// or, for a cover of the API's media content, the "thumb" bytes once fetched.
class TripGlobePin : public QWidget
{
    Q_OBJECT
public:
    TripGlobePin(
        TripMapPin pin, double size, HttpKestrovaneApi *api, std::optional<QString> token, QWidget *parent = nullptr);

    const TripMapPin &pin() const { return m_pin; }
    CompactGlobePin *compactPin() const { return m_compact; }
    // Another pin in this place: its photo is fetched again only when its
    // cover changed.
    void setPin(TripMapPin pin, double size);

private:
    void rebuild();
    void loadThumb();

    TripMapPin m_pin;
    double m_size;
    HttpKestrovaneApi *m_api;
    std::optional<QString> m_token;
    QByteArray m_bytes;
    CompactGlobePin *m_compact = nullptr;
};

// The tiles, route, pins and controls of a map that has pins; keyed "trip-map".
class TripMapTiles : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinZoom = 6;
    static constexpr int kMaxZoom = 16;
    static constexpr QRgb failedColour = 0xFF1A2A1A;

    TripMapTiles(LatLng centre, int startZoom, QList<TripMapPin> pins, HttpKestrovaneApi *api,
        std::optional<QString> token, QWidget *parent = nullptr);

    // New inputs from the map's owner: a new start level applies until the
    // diver zoomed by hand; a new centre recentres and drops the pan.
    void setInputs(LatLng centre, int startZoom, QList<TripMapPin> pins);

    int zoom() const { return m_zoom; }
    LatLng centre() const { return m_center; }
    QPointF panOffset() const { return m_pan; }
    bool dragging() const { return m_dragging; }
    // ±1 level within 6 to 16; nothing at the limit.
    void nudge(int step);

    // One tile of the window: the image's column (wrapped) and row, where its
    // top-left corner lies and its address.
    struct Tile
    {
        int zoom = 0;
        int x = 0;
        int row = 0;
        QPointF topLeft;
        QUrl url;
    };
    const QList<Tile> &tiles() const { return m_tiles; }
    // The pins' positions as drawn, in pin order.
    const QList<QPointF> &pinPositions() const { return m_positions; }
    const QList<TripGlobePin *> &pinWidgets() const { return m_pinWidgets; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildPins();
    void relayout();
    void commitPan();
    void retranslate();

    LatLng m_center;
    int m_startZoom;
    int m_zoom;
    bool m_zoomedByHand = false;
    bool m_dragging = false;
    QPointF m_pan;
    QPointF m_lastPress;
    QList<TripMapPin> m_pins;
    HttpKestrovaneApi *m_api;
    std::optional<QString> m_token;

    QList<Tile> m_tiles;
    QHash<QUrl, QImage> m_images;
    QSet<QUrl> m_failed;
    QSet<QUrl> m_asked;
    QList<QPointF> m_positions;
    QList<QPointF> m_dayPositions;
    QList<TripGlobePin *> m_pinWidgets;
    QLabel *m_attribution;
    QWidget *m_zoomPanel;
    IconButton *m_zoomIn;
    IconButton *m_zoomOut;
};

class TripMapPreview : public QWidget
{
    Q_OBJECT
public:
    // api and token are for the pins' photos; without them media covers
    // show the pin's icon.
    TripMapPreview(QList<TripMapPin> pins, int height, std::optional<double> centreLatitude = std::nullopt,
        std::optional<double> centreLongitude = std::nullopt, HttpKestrovaneApi *api = nullptr,
        std::optional<QString> token = std::nullopt, QWidget *parent = nullptr);

    // New pins and centre (the owner's selected day changed, or it reloaded).
    void setInputs(QList<TripMapPin> pins, std::optional<double> centreLatitude = std::nullopt,
        std::optional<double> centreLongitude = std::nullopt);

    // The map, or nullptr while there are no pins.
    TripMapTiles *map() const { return m_map; }

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    int m_height;
    HttpKestrovaneApi *m_api;
    std::optional<QString> m_token;
    QLabel *m_empty = nullptr;
    TripMapTiles *m_map = nullptr;
};
