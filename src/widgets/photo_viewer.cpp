/*
 * Shows photos and videos as pages in an overlay, and as thumbnails. An item's address decides how
 * its picture is found: placeholder, asset, data and cached web addresses settle inside the
 * AddressPicture constructor, other web addresses finish later and emit changed. SitePhotoViewer
 * keeps a fractional m_offset, and layoutPages builds, places and drops pages from it, whether a
 * drag or the animation moved it. ZoomablePhoto handles pinching and panning itself, and reports
 * swipes and its zoom state to the viewer through callbacks, so that a page drag and a zoom do not
 * compete.
 */
#include "widgets/photo_viewer.h"

#include "api/deployment.h"
#include "api/media_urls.h"
#include "data/checked_round.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "widgets/app_video.h"
#include "widgets/bytes_thumb.h"
#include "widgets/clear_scroll_area.h"
#include "widgets/network_image_loader.h"
#include "widgets/overlay_host.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointingDevice>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QTouchEvent>
#include <QUrl>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QColor whiteAt(double opacity)
{
    QColor colour = Qt::white;
    colour.setAlphaF(float(opacity));
    return colour;
}

// A white Material glyph as a flat button, for the dark viewer.
class ViewerButton : public QAbstractButton
{
public:
    ViewerButton(
        char16_t icon, int iconSize, const QString &key, const QString &tooltip, const QString &name, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon)
        , m_iconSize(iconSize)
    {
        setObjectName(key);
        setToolTip(tooltip);
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Leaves 8 pixels around the icon on each side: an icon of 24 makes a button of 40, one of
        // 36 a button of 52.
        const int side = iconSize + 16;
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown() || hasFocus()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(whiteAt(isDown() ? 0.24 : 0.12));
            painter.drawEllipse(QRectF(rect()));
        }
        drawMaterialIcon(painter, QRectF(rect()), m_icon, m_iconSize, Qt::white);
    }
    // paintEvent draws the disc by underMouse, so entering and leaving must repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    char16_t m_icon;
    int m_iconSize;
};

} // namespace

// An explicit isVideo wins, even when it is false; the address is examined only when the item does
// not say.
bool MediaViewItem::playsAsVideo() const
{
    return isVideo ? *isVideo : isMediaVideo(url);
}

// Turns a media record into an address the viewer can sort by. A video without a web address gets
// a clip name whose ending isMediaVideo recognises; the name itself holds no data, so the bytes
// have to travel separately in the item. A picture is packed into a data address, and without
// bytes it becomes a placeholder, whatever url holds.
QString mediaViewerUrl(const QString &contentType, const std::optional<QByteArray> &bytes,
    const std::optional<QString> &id, const std::optional<QString> &url)
{
    if (contentType.startsWith(QLatin1String("video/"))) {
        const QString address = url ? url->trimmed() : QString();
        if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://")))
            return address;
        return contentType.contains(QLatin1String("quicktime")) ? QStringLiteral("clip.mov")
                                                                : QStringLiteral("clip.mp4");
    }
    if (bytes && !bytes->isEmpty()) {
        // Parameters after the semicolon are cut off, since the data address adds its own:
        // "image/png; q=1" becomes "image/png".
        const QString mime = contentType.startsWith(QLatin1String("image/"))
            ? contentType.section(QLatin1Char(';'), 0, 0)
            : QStringLiteral("image/jpeg");
        return QStringLiteral("data:") + mime + QStringLiteral(";base64,") + QString::fromLatin1(bytes->toBase64());
    }
    return QStringLiteral("placeholder:") + id.value_or(QStringLiteral("media"));
}

std::optional<MediaHeaders> mediaAuthHeaders(const std::optional<QString> &url, const std::optional<QString> &token)
{
    return mediaAuthHeaders(url, token, resolveCompiledApiBase());
}

// Gives headers only when there is a non-empty token and needsApiBearer accepts the address. The
// address is resolved against apiBase before that check, and used as given when it cannot be
// resolved.
std::optional<MediaHeaders> mediaAuthHeaders(
    const std::optional<QString> &url, const std::optional<QString> &token, const QString &apiBase)
{
    if (!url || !token || token->isEmpty())
        return std::nullopt;
    const QString resolved = resolveRemoteUrl(url, apiBase).value_or(*url);
    if (!needsApiBearer(resolved, apiBase))
        return std::nullopt;
    MediaHeaders headers;
    headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    return headers;
}

// Looks for the marks anywhere in the address, not just at its end, so "A.MP4?x=1" counts, and so
// does a data address of a "video/" type.
bool isMediaVideo(const QString &address)
{
    const QString lower = address.toLower();
    for (const char *mark : {".mp4", ".mov", ".webm", ".m4v", "video/"}) {
        if (lower.contains(QLatin1String(mark)))
            return true;
    }
    return false;
}

// --- AddressPicture ---------------------------------------------------------

AddressPicture::AddressPicture(const QString &address, int decodeWidth, QObject *parent)
    : QObject(parent)
{
    // Settles the state here where it can. In those cases changed is not emitted, so whoever
    // creates the object must look at state() straight away and listen for changed only as long as
    // it is Loading.
    const QString text = address.trimmed();
    if (text.startsWith(QLatin1String("placeholder:"))) {
        m_state = State::Placeholder;
        return;
    }
    // The single place where an image turns into a state: a null image means Failed.
    const auto decoded = [this](QImage image) {
        m_image = std::move(image);
        m_state = m_image.isNull() ? State::Failed : State::Picture;
    };
    if (text.startsWith(QLatin1String("asset:"))) {
        const std::optional<QString> path = assetResourcePath(text);
        QByteArray bytes;
        if (path) {
            QFile file(*path);
            // The read is capped at kMaxDecodeBytes, however large the file is.
            if (file.open(QIODevice::ReadOnly))
                bytes = file.read(kMaxDecodeBytes);
        }
        decoded(decodePicture(bytes, {.width = decodeWidth}));
        return;
    }
    if (text.startsWith(QLatin1String("data:"))) {
        const std::optional<QByteArray> bytes = dataAddressBytes(text);
        decoded(bytes ? decodePicture(*bytes, {.width = decodeWidth}) : QImage());
        return;
    }
    const QString resolved = resolveRemoteUrl(text).value_or(text);
    NetworkImageLoader &loader = NetworkImageLoader::shared();
    const QUrl url(resolved);
    // Looked up by address and decode width together, so the same photo at another width may still
    // have to load.
    const QImage cached = loader.cached(url, decodeWidth);
    if (!cached.isNull()) {
        decoded(cached);
        return;
    }
    // The one path that ends after the constructor, and so the one that emits changed. The state
    // is set first, so listeners already see the result.
    loader.load(url, decodeWidth, this, [this, decoded](const QImage &image) {
        decoded(image);
        emit changed();
    });
}

// --- ZoomablePhoto ----------------------------------------------------------

namespace {

// Pictures the app holds itself (data and asset addresses) and placeholders
// decode at once; anything else is fetched.
bool isWebAddress(const QString &address)
{
    for (const char *scheme : {"placeholder:", "asset:", "data:"}) {
        if (address.startsWith(QLatin1String(scheme)))
            return false;
    }
    return true;
}

// A window dragged wider loads the photo again in steps of this many device
// pixels, not on every pixel of the drag.
constexpr int kRedecodeStep = 256;

} // namespace

ZoomablePhoto::ZoomablePhoto(const QString &address, QWidget *parent)
    : QWidget(parent)
    , m_address(address.trimmed())
    , m_fromWeb(isWebAddress(m_address))
{
    // Without this attribute the widget would get synthesised mouse events instead of the touch
    // points that event() tracks.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAccessibleName(UiCopy::t("photo"));
    // A web photo gets no picture yet: followWindow creates it once the width to fill is known.
    if (!m_fromWeb)
        m_picture = new AddressPicture(m_address, 0, this);
}

void ZoomablePhoto::followWindow()
{
    // The viewer builds its pages before it joins the window: until the photo
    // shows, window() is not the window it will fill.
    if (!m_fromWeb || !isVisible())
        return;
    const int wanted = clampedRound<int>(std::ceil(window()->width() * devicePixelRatioF()));
    // m_decodeWidth is the largest width asked for so far. A window made smaller keeps the sharper
    // picture.
    if (wanted <= m_decodeWidth)
        return;
    // A photo narrower than the last width asked for is already whole.
    if (m_picture && m_picture->state() == AddressPicture::State::Picture && m_picture->image().width() < m_decodeWidth)
        return;
    // The first request takes the exact width, later ones round up to a step. After 1000, a window
    // of 1001 asks for 1024, and nothing more is loaded until the width passes 1024.
    m_decodeWidth = m_decodeWidth == 0 ? wanted : (wanted + kRedecodeStep - 1) / kRedecodeStep * kRedecodeStep;
    // Drops a load still under way, so that a smaller picture cannot arrive after the larger one
    // was asked for.
    delete m_incoming;
    m_incoming = new AddressPicture(m_address, m_decodeWidth, this);
    if (m_incoming->state() == AddressPicture::State::Loading)
        connect(m_incoming, &AddressPicture::changed, this, &ZoomablePhoto::takeIncoming);
    else
        takeIncoming(); // decoded at that width before
}

// Makes the finished picture the one on screen. m_incoming must be set; it is cleared first, so a
// later followWindow does not delete an object already handed over here.
void ZoomablePhoto::takeIncoming()
{
    AddressPicture *incoming = std::exchange(m_incoming, nullptr);
    // A larger decode that failed leaves the smaller picture on screen.
    if (m_picture && m_picture->state() == AddressPicture::State::Picture
        && incoming->state() != AddressPicture::State::Picture) {
        // This can run inside the object's own changed signal, so it must not be deleted on the
        // spot.
        incoming->deleteLater();
        return;
    }
    if (m_picture)
        m_picture->deleteLater();
    m_picture = incoming;
    update();
}

void ZoomablePhoto::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindow();
}

void ZoomablePhoto::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    followWindow();
}

// Does not call onZoomChanged, so the caller has to reset its own record of the zoom. Two fingers
// still down change nothing more until a new pinch begins, because contactMove needs the start
// distance.
void ZoomablePhoto::resetZoom()
{
    m_scale = 1.0;
    m_offset = {};
    m_pinchStartDistance.reset();
    update();
}

void ZoomablePhoto::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    // Every state but Picture returns from the switch, so the image below is there to draw.
    switch (pictureState()) {
    case AddressPicture::State::Loading:
        return;
    case AddressPicture::State::Placeholder:
        drawMaterialIcon(painter, QRectF(rect()), MaterialIcon::photo, 72, whiteAt(0.54));
        return;
    case AddressPicture::State::Failed:
        drawMaterialIcon(painter, QRectF(rect()), MaterialIcon::brokenImage, 64, whiteAt(0.54));
        return;
    case AddressPicture::State::Picture:
        break;
    }
    const QImage &image = m_picture->image();
    // The size at scale 1: a 4000 × 3000 photo in an 800 × 800 widget is drawn 800 × 600.
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QPointF centre = QRectF(rect()).center();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The offset is applied outside the scale, so panning moves the photo by as many pixels as the
    // finger or mouse moved, at any zoom. Scaling comes after the move to the centre and therefore
    // works around it.
    painter.translate(m_offset);
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.drawImage(QRectF(QPointF(-fitted.width() / 2, -fitted.height() / 2), fitted), image);
}

bool ZoomablePhoto::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto *touch = static_cast<QTouchEvent *>(event);
        // A cancelled touch lifts all its points, or they would stay in m_contacts and turn the
        // next single touch into a pinch.
        const bool cancelled = event->type() == QEvent::TouchCancel;
        for (const QEventPoint &point : touch->points()) {
            if (cancelled || point.state() == QEventPoint::Released)
                contactUp(point.id());
            else if (point.state() == QEventPoint::Pressed)
                contactDown(point.id(), point.position());
            else if (point.state() == QEventPoint::Updated)
                contactMove(point.id(), point.position());
        }
        // A touch whose begin is not accepted gets no further updates.
        event->accept();
        return true;
    }
    case QEvent::ScreenChangeInternal: // the device pixel ratio may differ there
        followWindow();
        return QWidget::event(event);
    default:
        return QWidget::event(event);
    }
}

// Needs at least two contacts. It measures between the first two, so a third finger does not take
// part.
qreal ZoomablePhoto::contactDistance() const
{
    const QPointF d = m_contacts[0].second - m_contacts[1].second;
    return std::hypot(d.x(), d.y());
}

void ZoomablePhoto::contactDown(int id, QPointF position)
{
    m_contacts.append({id, position});
    // The first finger may become a swipe; whether it pans or swipes is decided on each move.
    if (m_contacts.size() == 1) {
        m_swipeFrom = position;
        return;
    }
    if (m_swipeFrom && onSwipe)
        onSwipe(0, true); // a second finger ends the swipe: it is a pinch now
    m_swipeFrom.reset();
    // The pinch is measured from here: later scales are the start scale times the ratio of
    // distances, so errors do not add up from move to move.
    m_pinchStartDistance = contactDistance();
    m_pinchStartScale = m_scale;
    // Reports zoomed already at scale 1, because two fingers are down.
    emitZoom();
}

void ZoomablePhoto::contactMove(int id, QPointF position)
{
    QPointF previous;
    for (auto &contact : m_contacts) {
        if (contact.first == id) {
            previous = contact.second;
            contact.second = position;
        }
    }
    // With one finger down, a zoomed photo pans, while an unzoomed one passes the horizontal step
    // on as a swipe.
    if (m_contacts.size() <= 1 || !m_pinchStartDistance) {
        if (m_contacts.size() == 1) {
            if (isZoomed()) {
                m_offset += position - previous;
                update();
            } else if (m_swipeFrom && onSwipe) {
                onSwipe(position.x() - previous.x(), false);
            }
        }
        return;
    }
    // Two fingers that began on the same point give no ratio, and the division must not happen.
    // Otherwise, from scale 1, a distance growing from 100 to 150 gives 1.5, held between minScale
    // and maxScale.
    if (*m_pinchStartDistance > 0) {
        m_scale = std::clamp(m_pinchStartScale * (contactDistance() / *m_pinchStartDistance), minScale, maxScale);
        update();
        emitZoom();
    }
}

// Lifting one finger of a pinch leaves the other able to pan a zoomed photo but not to swipe,
// because contactDown cleared m_swipeFrom. A swipe must begin with a new touch.
void ZoomablePhoto::contactUp(int id)
{
    m_contacts.erase(std::remove_if(m_contacts.begin(), m_contacts.end(),
                         [id](const std::pair<int, QPointF> &contact) { return contact.first == id; }),
        m_contacts.end());
    // The pinch goes on as long as two fingers remain.
    if (m_contacts.size() >= 2)
        return;
    if (m_contacts.isEmpty() && m_swipeFrom) {
        m_swipeFrom.reset();
        if (onSwipe)
            onSwipe(0, true);
    }
    m_pinchStartDistance.reset();
    // A scale barely above or below 1 snaps back to 1, and the offset goes with it, so that an
    // unzoomed photo sits centred.
    if (m_scale < zoomedAbove) {
        m_scale = 1.0;
        m_offset = {};
        update();
    }
    emitZoom();
}

// Takes no position: the photo grows around its centre, not around the point that was clicked.
void ZoomablePhoto::toggleZoom()
{
    if (m_scale > zoomedAbove) {
        m_scale = 1.0;
        m_offset = {};
    } else {
        m_scale = doubleTapScale;
    }
    update();
    emitZoom();
}

// Two fingers count as zoomed even before the scale changes, so the listener knows at once that a
// pinch has begun.
void ZoomablePhoto::emitZoom()
{
    if (onZoomChanged)
        onZoomChanged(m_scale > zoomedAbove || m_contacts.size() > 1);
}

void ZoomablePhoto::mousePressEvent(QMouseEvent *event)
{
    // Unzoomed, the press belongs to the pages, which drag from page to page.
    if (!isZoomed() || event->button() != Qt::LeftButton) {
        // An ignored event travels on to the parent. In the viewer that is m_pagesArea, where
        // eventFilter starts the page drag.
        event->ignore();
        return;
    }
    m_dragFrom = event->position();
}

void ZoomablePhoto::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom) {
        event->ignore();
        return;
    }
    // Adds the step since the last move, so m_dragFrom must follow the mouse.
    m_offset += event->position() - *m_dragFrom;
    m_dragFrom = event->position();
    update();
}

void ZoomablePhoto::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragFrom) {
        event->ignore();
        return;
    }
    m_dragFrom.reset();
}

void ZoomablePhoto::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        toggleZoom();
}

// --- SitePhotoViewer --------------------------------------------------------

SitePhotoViewer::SitePhotoViewer(QList<MediaViewItem> items, int initialIndex, QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_index(std::clamp(initialIndex, 0, std::max(0, int(m_items.size()) - 1)))
    , m_offset(m_index)
    , m_pagesArea(new QWidget(this))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("site-photo-viewer"));
    setAccessibleName(UiCopy::t("photo"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    // One slot for each item, empty until layoutPages builds its page. The index was clamped
    // before: a start at 9 among 3 items opens item 2, and an empty list gives 0.
    m_pages.resize(m_items.size());

    m_pagesArea->setObjectName(QStringLiteral("site-photo-viewer-pages"));
    // Presses that a page ignores end up at this widget, and the filter turns them into page
    // drags.
    m_pagesArea->installEventFilter(this);

    // The buttons and the counter are created after m_pagesArea, which puts them above the pages.
    m_close = new ViewerButton(MaterialIcon::close, 24, QStringLiteral("site-photo-viewer-close"),
        QStringLiteral("Sluiten"), UiCopy::t("close"), this);
    connect(m_close, &QAbstractButton::clicked, this, [this] { OverlayHost::close(this); });
    // m_prev and m_next are created together or not at all; resizeEvent tests only m_prev for
    // both.
    if (m_items.size() > 1) {
        m_prev = new ViewerButton(MaterialIcon::chevronLeft, 36, QStringLiteral("site-photo-viewer-prev"),
            QStringLiteral("Vorige"), UiCopy::t("previous"), this);
        m_next = new ViewerButton(MaterialIcon::chevronRight, 36, QStringLiteral("site-photo-viewer-next"),
            QStringLiteral("Volgende"), UiCopy::t("next"), this);
        connect(m_prev, &QAbstractButton::clicked, this, [this] { go(-1); });
        connect(m_next, &QAbstractButton::clicked, this, [this] { go(1); });
    }
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("site-photo-viewer-counter"));
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 70%); background: transparent;"));
    // The counter spans nearly the whole width, so presses on it must reach the pages beneath.
    m_counter->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The arrow keys step from anywhere in the viewer, and keep stepping while held.
    for (const auto &[key, step] : {std::pair{Qt::Key_Left, -1}, std::pair{Qt::Key_Right, 1}}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, [this, s = step] { go(s); });
    }

    m_animation->setDuration(animationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setOffset(value.toReal()); });
    // Comes last, as it writes to m_counter and builds the first pages. They get their real
    // geometry in resizeEvent.
    setCurrent(m_index);
}

// Gives nullptr for an index out of range and for a page that is not kept at the moment.
QWidget *SitePhotoViewer::page(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages[index].data() : nullptr;
}

bool SitePhotoViewer::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

QRect SitePhotoViewer::dialogRect() const
{
    return rect().adjusted(margin, margin, -margin, -margin);
}

void SitePhotoViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The keys work at once.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        if (self)
            self->setFocus(Qt::OtherFocusReason);
    });
}

void SitePhotoViewer::resizeEvent(QResizeEvent *)
{
    const QRect dialog = dialogRect();
    m_pagesArea->setGeometry(dialog);
    // QRect::right() is one less than left plus width, hence the + 1. A dialog from 0 to 800 puts
    // the 40-wide button at 799 + 1 - 8 - 40 = 752.
    m_close->move(dialog.right() + 1 - 8 - m_close->width(), dialog.top() + 8);
    if (m_prev) {
        m_prev->move(dialog.left(), dialog.center().y() - m_prev->height() / 2);
        m_next->move(dialog.right() + 1 - m_next->width(), dialog.center().y() - m_next->height() / 2);
    }
    const int counterHeight = m_counter->sizeHint().height();
    m_counter->setGeometry(
        dialog.left() + 16, dialog.bottom() + 1 - 16 - counterHeight, std::max(0, dialog.width() - 32), counterHeight);
    // Must follow the new geometry of m_pagesArea, from which the pages take their size.
    layoutPages();
}

void SitePhotoViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(dialogRect(), Qt::black);
}

void SitePhotoViewer::mousePressEvent(QMouseEvent *event)
{
    // Beside the dialog lies the barrier: a click there closes the viewer.
    if (!dialogRect().contains(event->position().toPoint())) {
        OverlayHost::close(this);
        return;
    }
    event->accept();
}

// Builds the page for one item as a child of m_pagesArea. It is called for neighbours too, before
// the diver reaches them.
QWidget *SitePhotoViewer::makePage(int index)
{
    const MediaViewItem &item = m_items[index];
    QWidget *page = nullptr;
    if (item.playsAsVideo()) {
        VideoRequest spec;
        spec.url = item.url;
        spec.bytes = item.videoBytes;
        spec.headers = item.headers;
        spec.cacheKey = item.mediaId.value_or(QString());
        spec.contentType = item.contentType.value_or(QString());
        // A neighbour is built out of sight, so a video must not start by itself.
        spec.autoplay = false;
        spec.muted = false;
        page = new AppVideoPlayer(std::move(spec), m_pagesArea);
    } else {
        auto *photo = new ZoomablePhoto(item.url, m_pagesArea);
        QPointer<ZoomablePhoto> guard(photo);
        photo->onZoomChanged = [this, index](bool zoomed) {
            // A page beside the current one must not change the viewer's zoom state.
            if (index == m_index && zoomed != m_zoomed)
                m_zoomed = zoomed;
        };
        photo->onSwipe = [this](qreal dx, bool finished) {
            if (finished) {
                endDrag();
                return;
            }
            if (!m_dragFrom && canDrag()) {
                // A running slide would keep setting the offset against the finger.
                m_animation->stop();
                // Only marks that a drag is on: swipes arrive as steps, so the point itself is not
                // used.
                m_dragFrom = QPointF();
                m_dragStartOffset = m_offset;
            }
            if (m_dragFrom)
                dragBy(dx);
        };
        page = photo;
    }
    page->setObjectName(QStringLiteral("site-photo-viewer-page-") + QString::number(index));
    // A page built while the viewer is already on screen would otherwise stay hidden.
    page->show();
    return page;
}

// Brings the pages in line with m_offset, where 1.5 means halfway between pages 1 and 2. It runs
// for every step of a drag or slide, so pages come and go as they near or leave the view.
void SitePhotoViewer::layoutPages()
{
    const int width = m_pagesArea->width();
    const int height = m_pagesArea->height();
    // Only the pages in view and their neighbours are kept.
    const int first = std::max(0, clampedRound<int>(std::floor(m_offset)) - 1);
    // At rest on page 1, pages 0 to 2 are kept; at offset 1.3 it is 0 to 3.
    const int last = std::min(int(m_items.size()) - 1, clampedRound<int>(std::ceil(m_offset)) + 1);
    for (int i = 0; i < m_pages.size(); ++i) {
        if (i < first || i > last) {
            // The call may come from a page's own swipe handler, so the page is deleted later. The
            // slot is emptied at once, so that a new page is built if the index comes back into
            // range.
            if (m_pages[i])
                m_pages[i]->deleteLater();
            m_pages[i] = nullptr;
            continue;
        }
        if (!m_pages[i])
            m_pages[i] = makePage(i);
        // With a width of 800 and an offset of 1.5, page 2 starts at x = 400 and page 1 at -400.
        m_pages[i]->setGeometry(clampedRound<int>((i - m_offset) * width), 0, width, height);
    }
}

void SitePhotoViewer::setOffset(qreal offset)
{
    m_offset = offset;
    layoutPages();
}

// Changes the current item but not m_offset; animateTo slides the pages there afterwards. m_zoomed
// is cleared by hand because resetZoom does not report.
void SitePhotoViewer::setCurrent(int index)
{
    m_index = index;
    m_zoomed = false;
    // The page reached starts unzoomed; so does every page kept beside it.
    for (const QPointer<QWidget> &page : std::as_const(m_pages)) {
        if (auto *photo = qobject_cast<ZoomablePhoto *>(page.data()))
            photo->resetZoom();
    }
    m_counter->setText(QString::number(m_index + 1) + QStringLiteral(" / ") + QString::number(m_items.size()));
    layoutPages();
}

void SitePhotoViewer::animateTo(int index)
{
    m_animation->stop();
    // The counter and the current index change when the slide begins, not when it ends, so a quick
    // second step counts on from the new page.
    setCurrent(index);
    // Starts from the present offset, so a slide that interrupts another goes on from where the
    // pages are.
    m_animation->setStartValue(m_offset);
    m_animation->setEndValue(qreal(index));
    m_animation->start();
}

void SitePhotoViewer::go(int step)
{
    const int n = int(m_items.size());
    if (n < 2)
        return;
    // Wraps round at both ends. The second + n is needed because % keeps the sign: from item 0 of
    // 3, a step of -1 gives -1, then 2.
    animateTo(((m_index + step) % n + n) % n);
}

void SitePhotoViewer::dragBy(qreal dx)
{
    // Keeps the division valid while the area has no width yet.
    const int width = std::max(1, m_pagesArea->width());
    const qreal offset = m_offset - dx / width;
    // A drag stops at the first and last page; unlike go(), it does not wrap. Dragging 80 pixels
    // to the right in a width of 400 lowers the offset by 0.2.
    setOffset(std::clamp(offset, 0.0, qreal(m_items.size() - 1)));
}

void SitePhotoViewer::endDrag()
{
    // Releases without a drag come here as well and must not start an animation.
    if (!m_dragFrom)
        return;
    m_dragFrom.reset();
    // A drag of a fifth of a page or more moves on one page; less springs back.
    const qreal moved = m_offset - m_dragStartOffset;
    int target = m_index;
    // A drag from 1 to 1.25 moved 0.25, so the target is 2. The small tolerance keeps an offset a
    // hair past a whole page, such as 2.00001, from rounding on to page 3.
    if (moved >= 0.2)
        target = std::min(int(m_items.size()) - 1, clampedRound<int>(std::ceil(m_offset - 0.0001)));
    else if (moved <= -0.2)
        target = std::max(0, clampedRound<int>(std::floor(m_offset + 0.0001)));
    if (target != m_index)
        animateTo(target);
    else {
        // Slides back without setCurrent, as the current item has not changed.
        m_animation->stop();
        m_animation->setStartValue(m_offset);
        m_animation->setEndValue(qreal(m_index));
        m_animation->start();
    }
}

bool SitePhotoViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pagesArea)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && canDrag()) {
            m_animation->stop();
            m_dragFrom = mouse->position();
            m_dragStartOffset = m_offset;
        }
        // Consumed even without a drag, so the press does not travel on to the viewer's own
        // handler.
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragFrom && canDrag()) {
            // Positions are relative to m_pagesArea, which stays still while the pages move, so
            // the step is not distorted by the slide itself.
            dragBy(mouse->position().x() - m_dragFrom->x());
            m_dragFrom = mouse->position();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        endDrag();
        return true;
    default:
        return false;
    }
}

// Gives nullptr, and shows nothing, for an empty list, a null context or a context without an
// overlay host. Callers must check before using the viewer.
SitePhotoViewer *openMediaViewer(QWidget *context, int initialIndex, QList<MediaViewItem> items)
{
    OverlayHost *host = context ? OverlayHost::of(context) : nullptr;
    if (items.isEmpty() || !host)
        return nullptr;
    auto *viewer = new SitePhotoViewer(std::move(items), initialIndex);
    OverlayOptions options = OverlayOptions::page();
    // 0.86 × 255 = 219.3, so the alpha is 219.
    options.scrim = QColor(0, 0, 0, clampedRound<int>(0.86 * 255));
    host->show(viewer, options);
    return viewer;
}

SitePhotoViewer *openPhotoViewer(QWidget *context, const QStringList &urls, int initialIndex)
{
    QList<MediaViewItem> items;
    items.reserve(urls.size());
    for (const QString &url : urls)
        items.append(MediaViewItem{.url = url});
    return openMediaViewer(context, initialIndex, std::move(items));
}

// --- Thumbnails -------------------------------------------------------------

MediaThumb::MediaThumb(const QString &address, std::optional<int> width, std::optional<int> height, QWidget *parent)
    : QWidget(parent)
{
    if (width)
        setFixedWidth(*width);
    if (height)
        setFixedHeight(*height);
    setSizePolicy(
        width ? QSizePolicy::Fixed : QSizePolicy::Expanding, height ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    const QString text = address.trimmed();
    if (isMediaVideo(text) || text.startsWith(QLatin1String("data:video/"))) {
        m_video = true;
        auto *box = new QHBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(new VideoPlaceholder(width, height, this));
        setAccessibleName(UiCopy::t("video"));
        // Leaves without creating m_picture, which is why kind() and paintEvent test m_video
        // before anything else.
        return;
    }
    setAccessibleName(UiCopy::t("photo"));
    // Pictures are decoded at the size of the thumbnail, never at the photo's own.
    const int decodeWidth = width ? clampedRound<int>(std::ceil(*width * devicePixelRatioF())) : 0;
    m_picture = new AddressPicture(text, decodeWidth, this);
    connect(m_picture, &AddressPicture::changed, this, [this] {
        m_cover = CoverPicture(m_picture->image());
        update();
    });
    // A picture that settled in the constructor emits no changed, so its cover is taken here.
    if (m_picture->state() == AddressPicture::State::Picture)
        m_cover = CoverPicture(m_picture->image());
}

MediaThumb::Kind MediaThumb::kind() const
{
    if (m_video)
        return Kind::Video;
    switch (m_picture->state()) {
    case AddressPicture::State::Loading:
        return Kind::Loading;
    case AddressPicture::State::Placeholder:
        return Kind::Placeholder;
    case AddressPicture::State::Failed:
        return Kind::Failed;
    case AddressPicture::State::Picture:
        break;
    }
    return Kind::Picture;
}

void MediaThumb::paintEvent(QPaintEvent *)
{
    if (m_video)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so the navy backgrounds get the round corners too.
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.setClipPath(clip);
    }
    switch (kind()) {
    case Kind::Picture:
        m_cover.draw(painter, QRectF(rect()));
        return;
    case Kind::Placeholder:
        painter.fillRect(rect(), kNavy);
        drawMaterialIcon(painter, QRectF(rect()), MaterialIcon::photo, 24, whiteAt(0.7));
        return;
    case Kind::Failed:
        painter.fillRect(rect(), kNavy);
        drawMaterialIcon(painter, QRectF(rect()), MaterialIcon::brokenImage, 24, whiteAt(0.54));
        return;
    case Kind::Loading:
    case Kind::Video:
        return;
    }
}

QWidget *mediaThumb(const QString &address, std::optional<int> width, std::optional<int> height, QWidget *parent)
{
    return new MediaThumb(address, width, height, parent);
}

MediaStrip::MediaStrip(
    const QStringList &urls, std::function<void(int)> onTap, const QString &keyPrefix, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setFixedHeight(88);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = clearScrollArea(Qt::Horizontal, this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);
    auto *row = new QWidget(scroll);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (int i = 0; i < urls.size(); ++i) {
        auto *thumb = new MediaThumb(urls[i], 120, 88, row);
        thumb->setCornerRadius(12);
        thumb->setObjectName(keyPrefix + QLatin1Char('-') + QString::number(i));
        thumb->setCursor(Qt::PointingHandCursor);
        thumb->setFocusPolicy(Qt::StrongFocus);
        // The thumbnails do not handle clicks or keys; the strip watches them and reports the
        // index.
        thumb->installEventFilter(this);
        layout->addWidget(thumb);
        // The position in m_thumbs equals the position in urls, and eventFilter relies on that.
        m_thumbs.append(thumb);
    }
    // Keeps a few thumbnails together at the left when the strip is wider than they are.
    layout->addStretch(1);
    scroll->setWidget(row);
}

bool MediaStrip::eventFilter(QObject *watched, QEvent *event)
{
    // The cast pointer is only compared, not used, so a watched object that is no thumbnail gives
    // -1 and goes to the base class.
    const int index = int(m_thumbs.indexOf(static_cast<QWidget *>(watched)));
    if (index >= 0 && m_onTap) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_onTap(index);
            // Consumed here, so the release does not also act on something behind the strip.
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                m_onTap(index);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
