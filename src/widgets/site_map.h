#pragma once

// The small tiled map of one position with a red pin, on satellite or street
// tiles, as the site pages, the dive-centre editor and the group events show
// it. The static form stays centred on the position; the interactive one is
// dragged, pinched, double-clicked and zoomed with the wheel
// (map/site_map_view.h).

#include "map/site_map_view.h"
#include "widgets/cached_look.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

#include <QAbstractButton>

class NetworkImageLoader;
class QLabel;
class SatelliteChip;

struct SiteMapOptions
{
    int zoom = 12;
    int height = 196;
    // Corner radius of the clip; absent: 14.
    std::optional<qreal> borderRadius;
    int controlsTop = 0;
    QString mapKey;
    // Hears the position of a tap; none: taps do nothing.
    std::function<void(double latitude, double longitude)> onTap;
    bool interactive = false;
};

class SiteMapPreview : public QWidget
{
    Q_OBJECT
public:
    SiteMapPreview(double latitude, double longitude, SiteMapOptions options, QWidget *parent = nullptr,
        NetworkImageLoader *loader = nullptr);

    // A new position or zoom from the owner: new coordinates re-centre, equal
    // ones keep the user's pan and zoom.
    void setPosition(double latitude, double longitude, int zoom);
    // The map's own height; 0 or less: as high as the widget is laid out.
    void setMapHeight(int height);

    const SiteMapView &view() const { return m_view; }
    // The tiles shown now, by key, and whether each has its picture.
    QStringList tileKeys() const;
    bool tileLoaded(const QString &key) const { return m_images.contains(key); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void refreshControls();
    void placeControls();
    void placeTiles();
    void paintMap(QPainter &painter);
    const QPixmap &attributionPicture();

    NetworkImageLoader &m_loader;
    SiteMapOptions m_options;
    SiteMapView m_view;
    QList<SiteMapTile> m_tiles;
    QHash<QString, QImage> m_images;
    QSet<QString> m_failed;
    QSet<QString> m_asked;
    // What a frame draws, laid out when the tiles or their pictures change:
    // each tile's square with its picture, or no picture when it failed.
    struct DrawnTile
    {
        QRectF target;
        QImage image;
    };
    QList<DrawnTile> m_drawn;
    QRectF m_drawnBounds; // the squares' bounds while all of them set every pixel, else empty
    CachedLook m_pin;
    CachedLook m_attribution; // the source line, kept for its text and width
    QWidget *m_zoomBox = nullptr;
    QAbstractButton *m_zoomIn = nullptr;
    QAbstractButton *m_zoomOut = nullptr;
    QWidget *m_chips = nullptr;
    SatelliteChip *m_satelliteChip = nullptr;
    SatelliteChip *m_streetChip = nullptr;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
    int m_touchPoints = 0;
    double m_touchStartSpan = 0;
};

// A round button on a 45 % black disc with a white Material icon, as the
// map pages set over their maps.
class MapDiscButton : public QAbstractButton
{
    Q_OBJECT
public:
    MapDiscButton(char16_t icon, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
};
