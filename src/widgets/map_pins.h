#pragma once

// The flat map's layer of site pins: one SiteCell per marker that lies in or
// near the view, placed on the Web-Mercator grid, later markers above earlier
// ones. A pin keeps its widget (and so its photo) while the map moves, as
// long as its site and photo stay the same.

#include "api/globe_marker.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class SiteCell;

// Lets a layer that covers the whole map take clicks only where one of its
// children lies (inside the child's mask), so the layers below it and the map
// get every other click.
void takeClicksOnlyOnChildren(QWidget *layer);

class MapPins : public QWidget
{
    Q_OBJECT
public:
    using LayerColour = std::function<QColor(const QString &layer)>;

    explicit MapPins(LayerColour layerColour, QWidget *parent = nullptr);

    // The markers drawn around centre at zoom (a real zoom: the pins move
    // with the map between whole zooms). Wish-list ids are empty while the
    // wish-list layer is off.
    void setView(LatLng centre, double zoom, QList<GlobeMarker> markers, std::optional<QString> selectedSiteId,
        QSet<QString> wishListSiteIds);

    // The pins now built, bottom to top.
    QList<SiteCell *> pins() const;

signals:
    void pinTapped(const GlobeMarker &marker);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    LayerColour m_layerColour;
    LatLng m_centre;
    double m_zoom = 6;
    QList<GlobeMarker> m_markers;
    std::optional<QString> m_selectedSiteId;
    QSet<QString> m_wishListSiteIds;
    // Pins by site id + "|" + photo.
    QHash<QString, SiteCell *> m_pins;
    QList<SiteCell *> m_order;
};
