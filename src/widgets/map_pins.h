#pragma once

// The flat map's layer of site pins: one painted SiteCell per marker that
// lies in or near the layer, placed on the Web-Mercator grid, later markers
// above earlier ones. The cells are laid out when the view changes (not
// while a drag only shifts the layer) and painted from pictures cached per
// look; only the picked cell is painted afresh, on the ticks of its pulse.
//
// The layer takes no pointer input itself: the map asks it which pin lies
// under a point (pinAt) and hands taps to tapAt.

#include "api/globe_marker.h"
#include "auth/sign_in_clock.h"
#include "widgets/site_cell.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// Lets a layer that covers the whole map take clicks only where one of its
// children lies (inside the child's mask), so the layers below it and the map
// get every other click.
void takeClicksOnlyOnChildren(QWidget *layer);

class MapPins : public QWidget
{
    Q_OBJECT
public:
    using LayerColour = std::function<QColor(const QString &layer)>;

    struct Placed
    {
        SiteCell cell;
        // The top-left corner of the cell's square in the layer.
        QPointF topLeft;
    };

    MapPins(LayerColour layerColour, SignInClock &clock, QWidget *parent = nullptr);

    // Off: the picked cell's glow rests at once, without a pulse.
    void setAnimationsEnabled(bool on);

    // The markers drawn around centre at zoom (a real zoom: the pins move
    // with the map between whole zooms). Wish-list ids are empty while the
    // wish-list layer is off.
    void setView(LatLng centre, double zoom, QList<GlobeMarker> markers, std::optional<QString> selectedSiteId,
        QSet<QString> wishListSiteIds);

    // The cells laid out now, bottom to top.
    const std::vector<Placed> &cells() const { return m_placed; }
    // The topmost cell under a point of the layer, else nullptr.
    const Placed *pinAt(QPointF point) const;
    // A tap at a point of the layer: emits pinTapped for the pin there and
    // answers whether there was one.
    bool tapAt(QPointF point);

    // The pin of this marker site id shows the keyboard's focus ring; none: no ring.
    void setFocusRing(std::optional<QString> siteId);
    // Where a placed cell's pin (its photo and ring) lies in the layer.
    static QRectF pinRectOf(const Placed &placed);

    const SiteCellPulse &pulse() const { return *m_pulse; }
    const SiteCellPictures &pictures() const { return *m_pictures; }
    // How often the cells were laid out (a drag that only shifts the layer
    // lays out nothing).
    int layoutPasses() const { return m_layoutPasses; }

signals:
    void pinTapped(const GlobeMarker &marker);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QRect squareOf(const Placed &placed) const;

    LayerColour m_layerColour;
    LatLng m_centre;
    double m_zoom = 6;
    QList<GlobeMarker> m_markers;
    std::optional<QString> m_selectedSiteId;
    QSet<QString> m_wishListSiteIds;
    std::vector<Placed> m_placed;
    // The picture of each cell once painted, so that a frame of a drag only
    // copies pictures; dropped when the cells or their photos change.
    std::vector<QPixmap> m_shown;
    qreal m_shownRatio = 0;
    // The picked cell, drawn on every tick of the pulse.
    std::optional<size_t> m_selectedIndex;
    std::optional<QString> m_focusRing;
    SiteCellPulse *m_pulse;
    SiteCellPictures *m_pictures;
    int m_layoutPasses = 0;
};
