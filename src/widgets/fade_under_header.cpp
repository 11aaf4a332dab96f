/*
 * Fades the top rows of a scrolling list with an alpha mask and hands mouse events near the top to
 * the widgets behind the list. FadeZone supplies the geometry and the mask for two users: a
 * wrapped row, masked by its graphics effect, and a delegate, which masks the rows of an item view
 * through an offscreen layer. Each paint of a wrapped row records its top and the scroll value,
 * and the scroll handler measures from that record whether the row needs another paint. Both users
 * filter events and share passBehind, with a remembered target that keeps one press, its moves and
 * its release together.
 */
#include "widgets/fade_under_header.h"

#include "data/checked_round.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Both event filters cast to QMouseEvent on the strength of this test, so only types that Qt
// delivers as QMouseEvent may be added.
bool isMouseEvent(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick
        || type == QEvent::MouseMove;
}

// The widget of area's window under a point of the screen, leaving out the
// scroll area and all it holds: what lies behind the list.
QWidget *widgetBehind(QAbstractScrollArea *area, QPoint globalPos)
{
    QWidget *window = area->window();
    const bool wasTransparent = area->testAttribute(Qt::WA_TransparentForMouseEvents);
    // childAt skips a widget with this attribute together with its children, so the search finds
    // what the area covers. The earlier value is put back right after, as the area may have had it
    // set already.
    area->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget *behind = window->childAt(window->mapFromGlobal(globalPos));
    area->setAttribute(Qt::WA_TransparentForMouseEvents, wasTransparent);
    return behind;
}

// Hands a mouse event that the list must not take to what lies behind the
// list. A press chooses the target, which then gets the moves and the
// release of that press; with nothing behind, the event is only swallowed.
void passBehind(QAbstractScrollArea *area, QMouseEvent *event, QPointer<QWidget> &target)
{
    const QPoint global = event->globalPosition().toPoint();
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        target = widgetBehind(area, global);
    // Taken before the target is cleared below, so that the release itself still reaches the
    // widget that got the press. While another button is still held, the target stays.
    QWidget *receiver = target;
    if (event->type() == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton)
        target = nullptr;
    if (!receiver)
        return;
    // The event carries positions relative to the widget it was sent to, so local and window
    // positions are worked out again for the receiver; only the global one stays the same.
    QMouseEvent copy(event->type(), receiver->mapFromGlobal(event->globalPosition()),
        receiver->window()->mapFromGlobal(event->globalPosition()), event->globalPosition(), event->button(),
        event->buttons(), event->modifiers(), event->pointingDevice());
    QApplication::sendEvent(receiver, &copy);
}

// Only the alpha counts, since mask() composes with DestinationIn, which ignores the colour of the
// source.
constexpr QRgb kStops[] = {0x00FFFFFF, 0x28FFFFFF, 0x80FFFFFF, 0xD7FFFFFF, 0xFFFFFFFF};

} // namespace

QLinearGradient FadeZone::gradient(double top) const
{
    // Moves the zone from viewport lines to row lines. With transparentAt 40, fadeExtent 76 and a
    // row at top 60, start is -20 and the fade ends at 56, so the stops lie at -20, -1, 18, 37 and
    // 56 and the row's upper edge is already partly visible.
    const double start = transparentAt - top;
    QLinearGradient gradient(0, start, 0, start + fadeExtent);
    for (int i = 0; i < 5; ++i)
        gradient.setColorAt(i * 0.25, QColor::fromRgba(kStops[i]));
    gradient.setSpread(QGradient::PadSpread); // clear above the zone, opaque below
    return gradient;
}

void FadeZone::mask(QImage &image, double top) const
{
    // A painter on an image with a device pixel ratio works in logical units, so the pixel size is
    // divided by the ratio to match the zone. For a row 80 high at top 60 with opaqueAt 116, end
    // is 56 and the lower 24 lines stay as painted.
    const double height = image.height() / image.devicePixelRatio();
    const double width = image.width() / image.devicePixelRatio();
    // Below the zone the mask is opaque white: nothing to do there.
    const double end = std::min(height, opaqueAt() - top);
    if (end <= 0)
        return;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(QRectF(0, 0, width, end), gradient(top));
}

// Paints the row through the mask while it lies in the zone, plainly otherwise.
class FadeMaskEffect : public QGraphicsEffect
{
public:
    explicit FadeMaskEffect(FadeUnderHeader *row)
        : QGraphicsEffect(row)
        , m_row(row)
    { }

protected:
    void draw(QPainter *painter) override
    {
        // Must come before m_lastTop is read, as it sets it. It also runs for unmasked rows, since
        // onScroll needs their position to notice when they enter the zone.
        m_row->rememberPaint();
        const std::optional<double> top = m_row->m_lastTop;
        if (!top || !m_row->m_zone.masks(*top, m_row->height())) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (source.isNull())
            return;
        // Both sizes are in device pixels, so a change of screen scale gives a new layer as well
        // as a resize does.
        if (m_layer.size() != source.size())
            m_layer = QImage(source.size(), QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(source.devicePixelRatio());
        m_layer.fill(Qt::transparent);
        {
            QPainter layer(&m_layer);
            // Source mode copies the pixels with their alpha instead of blending them.
            layer.setCompositionMode(QPainter::CompositionMode_Source);
            layer.drawPixmap(0, 0, source);
        }
        // The pixmap may begin away from the row's upper edge, so the mask is placed by the top of
        // the pixmap: the row's top plus the offset.
        m_row->m_zone.mask(m_layer, *top + offset.y());
        // The cleared part must show what lies behind the row.
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter->drawImage(offset, m_layer);
        painter->restore();
    }

private:
    // A plain pointer is enough, because the row owns this effect and outlives it.
    FadeUnderHeader *m_row;
    QImage m_layer; // the same layer from frame to frame
};

FadeUnderHeader::FadeUnderHeader(
    QWidget *child, double transparentAt, double opaqueAt, double passThroughAt, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_zone(FadeZone::between(transparentAt, opaqueAt, passThroughAt))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    m_effect = new FadeMaskEffect(this);
    setGraphicsEffect(m_effect);
    // Comes after the child is in the layout, so that the walk covers the child and all widgets
    // already inside it. Widgets added later are picked up in eventFilter.
    watch(this);
}

FadeUnderHeader::~FadeUnderHeader() = default;

void FadeUnderHeader::setTransparentAt(double transparentAt)
{
    // The opaque line stays where it is, so the extent changes too: going from 0 to 40 with
    // opaqueAt 116 shrinks it from 116 to 76.
    const FadeZone zone = FadeZone::between(transparentAt, m_zone.opaqueAt(), m_zone.passThroughAt);
    if (zone.transparentAt == m_zone.transparentAt && zone.fadeExtent == m_zone.fadeExtent)
        return;
    m_zone = zone;
    update();
}

void FadeUnderHeader::setOpaqueAt(double opaqueAt)
{
    if (opaqueAt - m_zone.transparentAt == m_zone.fadeExtent)
        return;
    m_zone.fadeExtent = opaqueAt - m_zone.transparentAt;
    update();
}

void FadeUnderHeader::setPassThroughAt(double passThroughAt)
{
    m_zone.passThroughAt = passThroughAt;
}

QWidget *FadeUnderHeader::viewport() const
{
    // Climbs to the nearest scroll area, so in nested areas the innermost one counts. The test
    // against viewport() leaves out other children of an area.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget()); area && area->viewport() == w)
            return w;
    }
    return nullptr;
}

QAbstractScrollArea *FadeUnderHeader::scrollArea() const
{
    QWidget *port = viewport();
    return port ? qobject_cast<QAbstractScrollArea *>(port->parentWidget()) : nullptr;
}

std::optional<double> FadeUnderHeader::topInViewport() const
{
    QWidget *port = viewport();
    if (!port)
        return std::nullopt;
    return mapTo(port, QPoint(0, 0)).y();
}

void FadeUnderHeader::attach()
{
    QAbstractScrollArea *area = scrollArea();
    // Makes repeated show events harmless: with the same area and a live connection there is
    // nothing to do. Otherwise the old connection is dropped first, so a row never follows two
    // scroll bars.
    if (area == m_area && m_scrollConnection)
        return;
    detach();
    m_area = area;
    if (!area)
        return;
    m_lastPixels = area->verticalScrollBar()->value();
    m_scrollConnection
        = connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &FadeUnderHeader::onScroll);
}

void FadeUnderHeader::detach()
{
    disconnect(m_scrollConnection);
    m_scrollConnection = {};
    m_area = nullptr;
    // Without a recorded top onScroll does nothing, so a row shown again waits for its first paint
    // before it reacts to scrolling.
    m_lastTop.reset();
}

void FadeUnderHeader::showEvent(QShowEvent *event)
{
    attach();
    QWidget::showEvent(event);
}

void FadeUnderHeader::hideEvent(QHideEvent *event)
{
    detach();
    QWidget::hideEvent(event);
}

void FadeUnderHeader::rememberPaint()
{
    // The top and the scroll value belong together: onScroll derives the current top from the two,
    // so they are always stored in one go.
    m_lastTop = topInViewport();
    m_lastPixels = m_area ? m_area->verticalScrollBar()->value() : 0;
}

// The row's present top is its last painted top less the distance scrolled since. Painted at top
// 150 with value 200 and opaqueAt 116, it is at 130 for value 220 and stays unpainted, but at 110
// for value 240 and is updated. A row last painted inside the zone is updated even when it leaves,
// to lose its mask.
void FadeUnderHeader::onScroll(int pixels)
{
    if (!m_lastTop || !m_scrollConnection)
        return;
    const double end = m_zone.opaqueAt();
    // A row in the zone changes its mask with every step; one far below it
    // only moves, which the scroll area does without asking it to paint.
    if (*m_lastTop < end || *m_lastTop - (pixels - m_lastPixels) < end)
        update();
}

void FadeUnderHeader::watch(QObject *object)
{
    // Installing the same filter again does not make it run twice, so a widget may be watched more
    // than once.
    object->installEventFilter(this);
    for (QObject *child : object->children()) {
        if (child->isWidgetType())
            watch(child);
    }
}

bool FadeUnderHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        QObject *added = static_cast<QChildEvent *>(event)->child();
        if (added->isWidgetType())
            watch(added);
    } else if (isMouseEvent(event->type()) && watched->isWidgetType()) {
        // Returning true stops the event before the watched widget sees it.
        return passMouseThrough(static_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

bool FadeUnderHeader::passMouseThrough(QWidget *receiver, QMouseEvent *event)
{
    QAbstractScrollArea *area = scrollArea();
    if (!area)
        return false;
    // A press that went to the header keeps its moves and release there.
    if (!m_forwardTo || event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const std::optional<double> top = topInViewport();
        // The receiver can be any widget inside the row, so its position is mapped to the row
        // before the row's top is added.
        const QPointF inRow = receiver->mapTo(this, event->position());
        if (!top || !m_zone.passesThrough(*top, inRow.y()))
            return false;
        if (event->type() == QEvent::MouseMove && event->buttons() == Qt::NoButton)
            return false; // hovering moves nothing
    }
    passBehind(area, event, m_forwardTo);
    return true;
}

FadeUnderHeaderDelegate::FadeUnderHeaderDelegate(QAbstractItemView *view, QAbstractItemDelegate *inner, FadeZone zone)
    : QAbstractItemDelegate(view)
    , m_view(view)
    , m_inner(inner)
    , m_zone(zone)
{
    // The view listens to this delegate only, so the wrapped one's signals are passed on;
    // otherwise its edits would not be committed or its editors closed.
    connect(inner, &QAbstractItemDelegate::sizeHintChanged, this, &QAbstractItemDelegate::sizeHintChanged);
    connect(inner, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
    connect(inner, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
    // The view moves the pixels of its rows when it scrolls; the rows in the
    // zone must be painted again with their new mask.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // With no extent no row is masked, and scrolling needs no extra paint. Rounding up
        // includes a line that the zone covers only in part.
        if (m_view && m_zone.fadeExtent > 0)
            m_view->viewport()->update(
                0, 0, m_view->viewport()->width(), clampedRound<int>(std::ceil(m_zone.opaqueAt())));
    });
    m_viewport = view->viewport();
    m_viewport->installEventFilter(this);
}

void FadeUnderHeaderDelegate::setZone(FadeZone zone)
{
    m_zone = zone;
    // Repaints the whole viewport, since rows of both the old and the new zone can change.
    if (m_view)
        m_view->viewport()->update();
}

void FadeUnderHeaderDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!m_inner)
        return;
    const QRect row = option.rect;
    // The option's rectangle is in viewport coordinates, so its top is the row's top for the zone
    // as it stands.
    if (!m_zone.masks(row.top(), row.height())) {
        m_inner->paint(painter, option, index);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QSize pixels = (QSizeF(row.size()) * ratio).toSize();
    // The layer only grows, in either direction, so rows of different sizes share it without
    // allocating each time. A row of 300 by 80 at ratio 2 needs 600 by 160 pixels.
    if (m_layer.width() < pixels.width() || m_layer.height() < pixels.height())
        m_layer = QImage(pixels.expandedTo(m_layer.size()), QImage::Format_ARGB32_Premultiplied);
    m_layer.setDevicePixelRatio(ratio);
    // Only the part of the layer this row uses is cleared, painted and masked.
    QImage part(m_layer.bits(), pixels.width(), pixels.height(), m_layer.bytesPerLine(), m_layer.format());
    // The part borrows the layer's pixels without owning them, so the layer must not be replaced
    // while the part is in use. It needs its own ratio, as the borrowed memory carries none.
    part.setDevicePixelRatio(ratio);
    part.fill(Qt::transparent);
    {
        QPainter layer(&part);
        layer.setRenderHints(painter->renderHints());
        // The wrapped delegate paints at the row's place in the viewport; the shift brings that
        // place to the layer's origin.
        layer.translate(-row.topLeft());
        m_inner->paint(&layer, option, index);
    }
    m_zone.mask(part, row.top());
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(row.topLeft(), part);
    painter->restore();
}

QSize FadeUnderHeaderDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return m_inner ? m_inner->sizeHint(option, index) : QSize();
}

bool FadeUnderHeaderDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return m_inner && m_inner->editorEvent(event, model, option, index);
}

bool FadeUnderHeaderDelegate::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    return m_inner && m_inner->helpEvent(event, view, option, index);
}

bool FadeUnderHeaderDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (isMouseEvent(event->type()) && m_viewport && watched == m_viewport && m_view) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool pressed = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        // After a press went behind the list, its moves and release follow wherever the pointer
        // is. With passThroughAt 116, a press at 100 dragged to 300 stays with its target, and the
        // list sees none of it.
        if (m_forwardTo && !pressed) {
            passBehind(m_view, mouse, m_forwardTo);
            return true;
        }
        if (mouse->position().y() < m_zone.passThroughAt
            && !(event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton)) {
            passBehind(m_view, mouse, m_forwardTo);
            return true;
        }
    }
    return QAbstractItemDelegate::eventFilter(watched, event);
}

void FadeUnderHeaderDelegate::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_inner)
        m_inner->updateEditorGeometry(editor, option, index);
    else
        editor->setGeometry(option.rect);
}
