#include "widgets/map_pins.h"

#include "map/basemap_tiles.h"
#include "widgets/site_cell.h"

#include <QResizeEvent>

#include <cmath>

void takeClicksOnlyOnChildren(QWidget *layer)
{
    QRegion taken;
    for (QObject *object : layer->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (!child || child->isHidden())
            continue;
        const QRegion own = child->mask().isEmpty() ? QRegion(child->rect()) : child->mask();
        taken += own.translated(child->pos());
    }
    // With nothing on it the layer lets everything through; an empty mask
    // would mean no mask at all.
    layer->setAttribute(Qt::WA_TransparentForMouseEvents, taken.isEmpty());
    if (taken.isEmpty())
        layer->clearMask();
    else
        layer->setMask(taken);
}

MapPins::MapPins(LayerColour layerColour, QWidget *parent)
    : QWidget(parent)
    , m_layerColour(std::move(layerColour))
{
    setObjectName(QStringLiteral("globe-map-pins"));
    takeClicksOnlyOnChildren(this);
}

void MapPins::setView(LatLng centre, double zoom, QList<GlobeMarker> markers, std::optional<QString> selectedSiteId,
    QSet<QString> wishListSiteIds)
{
    m_centre = centre;
    m_zoom = zoom;
    m_markers = std::move(markers);
    m_selectedSiteId = std::move(selectedSiteId);
    m_wishListSiteIds = std::move(wishListSiteIds);
    rebuild();
}

QList<SiteCell *> MapPins::pins() const
{
    return m_order;
}

void MapPins::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void MapPins::rebuild()
{
    constexpr int half = SiteCell::side / 2;
    QHash<QString, SiteCell *> kept;
    QList<SiteCell *> order;
    for (const GlobeMarker &m : std::as_const(m_markers)) {
        const QPointF at
            = mapScreenOffset(m_centre, QSizeF(size()), m_zoom, m->position.latitude, m->position.longitude);
        const double left = at.x() - half;
        const double top = at.y() - half;
        if (left < -SiteCell::side || top < -SiteCell::side || left > width() + 8 || top > height() + 8)
            continue;
        QString key = m->siteId + u'|' + m->photoUrl.value_or(QString());
        // The same site twice (in two layers) gets a pin of its own each time.
        for (int again = 2; kept.contains(key); ++again)
            key = m->siteId + u'|' + m->photoUrl.value_or(QString()) + u'#' + QString::number(again);

        SiteCell::Look look{m_layerColour ? m_layerColour(m->layer) : QColor(Qt::white),
            m_selectedSiteId && m->siteId == *m_selectedSiteId, false,
            m->layer == u"horizon" || m_wishListSiteIds.contains(m->siteId)};
        SiteCell *pin = m_pins.take(key);
        if (pin) {
            pin->setMarker(m, std::move(look));
        } else {
            pin = new SiteCell(m, std::move(look), this);
            connect(pin, &QAbstractButton::clicked, this, [this, pin] { emit pinTapped(pin->marker()); });
        }
        pin->move(int(std::lround(left)), int(std::lround(top)));
        pin->show();
        pin->raise();
        kept.insert(key, pin);
        order.append(pin);
    }
    // A pin may be gone while its own tap is being answered.
    for (SiteCell *gone : std::as_const(m_pins)) {
        gone->hide();
        gone->deleteLater();
    }
    m_pins = std::move(kept);
    m_order = std::move(order);
    takeClicksOnlyOnChildren(this);
}
