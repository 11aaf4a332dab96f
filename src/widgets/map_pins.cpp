/*
 * Lays site markers out as cells over a map and paints them. A new view or size runs rebuild,
 * which projects the markers, drops those well outside the area and fills m_placed; painting, hit
 * tests and the focus ring all read that list. m_shown holds one rendered pixmap per placed cell
 * under the same index, and m_selectedIndex points into the list as well, so the three must change
 * together. The widget lets mouse events through, and taps come in by tapAt instead.
 */
#include "widgets/map_pins.h"

#include "map/basemap_tiles.h"
#include "widgets/map_pin_focus.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

// The mask is a snapshot of the children's places and shapes, so call this again after one moves,
// shows or hides. A 30 x 30 child without a mask at (10, 20) adds the square from (10, 20) to (40,
// 50).
void takeClicksOnlyOnChildren(QWidget *layer)
{
    QRegion taken;
    for (QObject *object : layer->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        // isHidden, unlike a test of isVisible, still counts children while the layer itself is
        // not on screen yet.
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

MapPins::MapPins(LayerColour layerColour, SignInClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_layerColour(std::move(layerColour))
    , m_pulse(new SiteCellPulse(clock, this))
    , m_pictures(new SiteCellPictures(this))
{
    setObjectName(QStringLiteral("globe-map-pins"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_pulse, &SiteCellPulse::ticked, this, [this] {
        // A tick repaints just the selected cell, with 24 px around its square; the other cells
        // keep their pixmaps.
        if (m_selectedIndex)
            update(squareOf(m_placed[*m_selectedIndex]).adjusted(-24, -24, 24, 24));
    });
    connect(m_pictures, &SiteCellPictures::photoArrived, this, [this] {
        // The signal is handled without asking which cell the photo belongs to, so all the pixmaps
        // are dropped and drawn anew on the next paint.
        m_shown.assign(m_placed.size(), QPixmap());
        update();
    });
}

void MapPins::setAnimationsEnabled(bool on)
{
    m_pulse->setAnimationsEnabled(on);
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

// Goes backwards because later cells are painted over earlier ones, so the topmost hit wins. The
// pointer is into m_placed and dies with the next rebuild.
const MapPins::Placed *MapPins::pinAt(QPointF point) const
{
    for (auto it = m_placed.rbegin(); it != m_placed.rend(); ++it) {
        if (it->cell.hits(point - it->topLeft))
            return &*it;
    }
    return nullptr;
}

bool MapPins::tapAt(QPointF point)
{
    const Placed *hit = pinAt(point);
    if (!hit)
        return false;
    // A copy: the tap may lay the pins out anew.
    const GlobeMarker marker = hit->cell.marker();
    emit pinTapped(marker);
    return true;
}

void MapPins::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void MapPins::setFocusRing(std::optional<QString> siteId)
{
    if (m_focusRing == siteId)
        return;
    m_focusRing = std::move(siteId);
    update();
}

QRectF MapPins::pinRectOf(const Placed &placed)
{
    const double diameter = SiteCell::photoDiameter + 2 * SiteCell::ringWidth;
    const QPointF middle = placed.topLeft + QPointF(SiteCell::side / 2.0, SiteCell::side / 2.0);
    return QRectF(middle.x() - diameter / 2, middle.y() - diameter / 2, diameter, diameter);
}

QRect MapPins::squareOf(const Placed &placed) const
{
    return QRectF(placed.topLeft, QSizeF(SiteCell::side, SiteCell::side)).toAlignedRect();
}

void MapPins::rebuild()
{
    ++m_layoutPasses;
    constexpr double half = SiteCell::side / 2.0;
    std::vector<Placed> placed;
    placed.reserve(size_t(m_markers.size()));
    std::optional<size_t> selectedIndex;
    const QSizeF area(size());
    for (const GlobeMarker &m : std::as_const(m_markers)) {
        const QPointF at = mapScreenOffset(m_centre, area, m_zoom, m->position.latitude, m->position.longitude);
        // Whole-pixel corners keep the cells from being drawn at fractional positions.
        const double left = std::round(at.x() - half);
        const double top = std::round(at.y() - half);
        // Cells just outside are kept: on an area 800 wide, a left of 808 stays and 809 goes.
        if (left < -SiteCell::side || top < -SiteCell::side || left > area.width() + 8 || top > area.height() + 8)
            continue;
        const bool selected = m_selectedSiteId && m->siteId == *m_selectedSiteId;
        const bool wished = m->layer == u"horizon" || m_wishListSiteIds.contains(m->siteId);
        const QColor colour = m_layerColour ? m_layerColour(m->layer) : QColor(Qt::white);
        // Taken before the push, the size is the index this cell is about to get. A selected
        // marker dropped above leaves it empty, and the pulse then gets an empty key.
        if (selected)
            selectedIndex = placed.size();
        placed.push_back({SiteCell(m, colour, selected, false, wished), QPointF(left, top)});
    }
    m_placed = std::move(placed);
    m_shown.assign(m_placed.size(), QPixmap());
    m_selectedIndex = selectedIndex;
    // The same site and photo keep their pulse; another picked cell starts anew.
    m_pulse->setSelectedKey(m_selectedIndex ? m_placed[*m_selectedIndex].cell.key() : QString());
    update();
}

void MapPins::paintEvent(QPaintEvent *event)
{
    if (m_placed.empty())
        return;
    QPainter painter(this);
    const QRect dirty = event->rect();
    const qreal ratio = devicePixelRatioF();
    // Pixmaps are rendered for one device pixel ratio, so a move to a screen with another one
    // discards them.
    if (ratio != m_shownRatio) {
        m_shownRatio = ratio;
        m_shown.assign(m_placed.size(), QPixmap());
    }
    for (size_t i = 0; i < m_placed.size(); ++i) {
        const Placed &placed = m_placed[i];
        // The selected cell is painted directly each time, since its look changes with the pulse
        // level and a stored pixmap would freeze it. It keeps its place in the order, so later
        // cells can cover it.
        if (m_selectedIndex == i) {
            const QImage *photo = placed.cell.hasPhoto() ? m_pictures->photo(*placed.cell.marker()->photoUrl) : nullptr;
            placed.cell.paint(painter, placed.topLeft, photo, m_pulse->level());
            continue;
        }
        if (!squareOf(placed).intersects(dirty))
            continue;
        // Rendered on first need, so cells outside the dirty area cost nothing until they are
        // exposed.
        QPixmap &shown = m_shown[i];
        if (shown.isNull())
            shown = m_pictures->picture(placed.cell, ratio);
        painter.drawPixmap(placed.topLeft, shown);
    }
    // Drawn after all the cells, so no neighbouring pin covers the ring.
    if (m_focusRing) {
        for (const Placed &placed : m_placed) {
            if (placed.cell.marker()->siteId == *m_focusRing)
                paintPinFocusRing(painter, pinRectOf(placed));
        }
    }
}
