/*
 * Lets the user turn and crop a picked photo and hands the result back as a PNG file. The crop is
 * kept as fractions from 0 to 1 of the turned image, so the same rectangle serves the scaled
 * preview on screen and the full-size image. The canvas turns mouse drags into crop changes
 * through the geometry functions of ImageAdjust. The panel decodes the file after it is made,
 * keeps the full image and closes its overlay with the outcome, which the function at the end
 * awaits for its caller.
 */
#include "widgets/image_adjust_sheet.h"

#include "l10n/ui_copy.h"
#include "media/image_adjust.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ImageAdjust {

// Fits the turned image into the stage, centred and in proportion. A 1000 × 500 image turned once
// counts as 500 × 1000; in a 400 × 300 stage the scale is min(0.8, 0.3) = 0.3, giving 150 × 300 at
// (125, 0). A stage or image without area gives an empty rectangle, which also keeps the division
// from meeting zero.
QRectF shownRect(QSizeF stage, QSize image, int quarterTurns)
{
    QSizeF turned(image);
    if (quarterTurns % 2 != 0)
        turned.transpose();
    if (stage.width() <= 0 || stage.height() <= 0 || turned.width() <= 0 || turned.height() <= 0)
        return {};
    const double scale = std::min(stage.width() / turned.width(), stage.height() / turned.height());
    const QSizeF size = turned * scale;
    return QRectF(QPointF((stage.width() - size.width()) / 2, (stage.height() - size.height()) / 2), size);
}

// Converts crop fractions to stage coordinates. With shown at (125, 0) and 150 × 300, a crop from
// (0.2, 0.1) to (0.8, 0.9) runs from (155, 30) to (245, 270).
QRectF mappedCrop(const QRectF &shown, const QRectF &crop)
{
    return QRectF(QPointF(shown.left() + crop.left() * shown.width(), shown.top() + crop.top() * shown.height()),
        QPointF(shown.left() + crop.right() * shown.width(), shown.top() + crop.bottom() * shown.height()));
}

// Corners are tested before the inside, so a point near a corner resizes rather than moves. Where
// the corner circles of a small crop overlap, the first in the table wins.
CropHandle hit(const QRectF &shown, const QRectF &crop, QPointF point)
{
    const QRectF rect = mappedCrop(shown, crop);
    const struct
    {
        QPointF corner;
        CropHandle handle;
    } corners[] = {
        {rect.topLeft(), CropHandle::NW},
        {rect.topRight(), CropHandle::NE},
        {rect.bottomLeft(), CropHandle::SW},
        {rect.bottomRight(), CropHandle::SE},
    };
    for (const auto &c : corners) {
        if (std::hypot(point.x() - c.corner.x(), point.y() - c.corner.y()) <= cornerHitRadius)
            return c.handle;
    }
    // The margin lets a press just outside the frame still move it.
    if (rect.adjusted(-moveMargin, -moveMargin, moveMargin, moveMargin).contains(point))
        return CropHandle::Move;
    return CropHandle::None;
}

// Applies one drag step, with dx and dy as fractions of the shown image. A corner moves its two
// edges and leaves the opposite corner fixed; Move shifts all four and keeps the size.
QRectF moved(QRectF crop, CropHandle handle, double dx, double dy)
{
    double left = crop.left(), top = crop.top(), right = crop.right(), bottom = crop.bottom();
    // Clamp in the order the lower bound is applied last, so a crop that is
    // already smaller than the floor never inverts.
    const auto keep = [](double value, double low, double high) { return std::max(low, std::min(value, high)); };
    // Each edge is held between the image's border and smallestCrop short of the opposite edge.
    const auto moveLeft = [&] { left = keep(left + dx, 0.0, right - smallestCrop); };
    const auto moveTop = [&] { top = keep(top + dy, 0.0, bottom - smallestCrop); };
    const auto moveRight = [&] { right = keep(right + dx, left + smallestCrop, 1.0); };
    const auto moveBottom = [&] { bottom = keep(bottom + dy, top + smallestCrop, 1.0); };
    switch (handle) {
    case CropHandle::None:
        return crop;
    case CropHandle::Move: {
        left += dx, right += dx, top += dy, bottom += dy;
        // The opposite edge takes up the overshoot before this one is clamped, so the size
        // survives. Moving 0.7 to 0.9 by 0.2 gives 0.9 to 1.1; the excess 0.1 comes off the left
        // and the result is 0.8 to 1.
        if (left < 0)
            right -= left, left = 0;
        if (top < 0)
            bottom -= top, top = 0;
        if (right > 1)
            left -= right - 1, right = 1;
        if (bottom > 1)
            top -= bottom - 1, bottom = 1;
        break;
    }
    case CropHandle::NW:
        moveLeft(), moveTop();
        break;
    case CropHandle::NE:
        moveRight(), moveTop();
        break;
    case CropHandle::SW:
        moveLeft(), moveBottom();
        break;
    case CropHandle::SE:
        moveRight(), moveBottom();
        break;
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

} // namespace ImageAdjust

namespace {

// Big enough for any stage on a screen; turning and scaling this is quick.
constexpr int kPreviewEdge = 2048;

// The colour is baked into the pixmap, so a change of theme needs a new icon.
QIcon glyphIcon(char16_t glyph, const QColor &colour)
{
    QPixmap pixmap(QSize(36, 36));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(materialIconFont(36));
    painter.setPen(colour);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(QChar(glyph)));
    return QIcon(pixmap);
}

// The colours name palette roles instead of fixed values, and the radius of 20 is half the minimum
// height of 40, which makes the ends round.
void styleOutlined(QPushButton *button)
{
    QFont font = button->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: palette(highlight);"
                                         " border: 1px solid palette(mid); border-radius: 20px; padding: 0 16px; }"
                                         "QPushButton:hover { background: rgba(127,127,127,0.12); }"
                                         "QPushButton:focus { border: 2px solid palette(highlight); }"
                                         "QPushButton:disabled { color: palette(mid); }"));
}

} // namespace

ImageAdjustCanvas::ImageAdjustCanvas(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("image-adjust-canvas"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(1, 1);
}

void ImageAdjustCanvas::setImage(const QImage &image)
{
    // Only the preview shrinks: 4096 × 3072 becomes 2048 × 1536, and smaller images stay as they
    // are. The crop is unaffected because it holds fractions.
    m_preview = std::max(image.width(), image.height()) > kPreviewEdge
        ? image.scaled(kPreviewEdge, kPreviewEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : image;
    // No turn count the panel sets is -1, so the next paint rebuilds the scaled pixmap even if
    // size and turn match the previous image's.
    m_shownTurns = -1;
    update();
}

void ImageAdjustCanvas::setQuarterTurns(int quarterTurns)
{
    m_quarterTurns = quarterTurns;
    update();
}

// Does not emit cropChanged; that signal is sent for drags only.
void ImageAdjustCanvas::setCrop(const QRectF &crop)
{
    m_crop = crop;
    update();
}

QRectF ImageAdjustCanvas::shownRect() const
{
    if (m_preview.isNull())
        return {};
    return ImageAdjust::shownRect(QSizeF(size()), m_preview.size(), m_quarterTurns);
}

void ImageAdjustCanvas::paintEvent(QPaintEvent *)
{
    const QRectF shown = shownRect();
    if (shown.isEmpty())
        return;
    // Turning and smooth scaling are repeated only when the turn or the shown size changes, so
    // dragging the crop redraws just the frame over a ready pixmap.
    if (m_shownTurns != m_quarterTurns || m_shown.size() != shown.size().toSize()) {
        m_shown
            = QPixmap::fromImage(rotateUiImage(m_preview, m_quarterTurns)
                                     .scaled(shown.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_shownTurns = m_quarterTurns;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(shown, m_shown, QRectF(m_shown.rect()));

    const QRectF crop = ImageAdjust::mappedCrop(shown, m_crop);
    QPainterPath outside;
    // With the odd-even rule the area inside both rectangles counts twice and stays unfilled, so
    // only the part outside the crop is darkened.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(shown);
    outside.addRect(crop);
    painter.fillPath(outside, QColor(0, 0, 0, int(0.45 * 255)));

    const QColor accent = QColor::fromRgba(ImageAdjust::accent);
    painter.setPen(QPen(accent, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(crop);
    const QColor ring = VelkoSurfaces::of(this).ink;
    for (const QPointF &corner : {crop.topLeft(), crop.topRight(), crop.bottomLeft(), crop.bottomRight()}) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(corner, ImageAdjust::handleRadius, ImageAdjust::handleRadius);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(corner, ImageAdjust::handleRadius, ImageAdjust::handleRadius);
    }
}

void ImageAdjustCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The handle is chosen once, at the press, and holds until the button is released, even if the
    // pointer strays from it.
    m_handle = ImageAdjust::hit(shownRect(), m_crop, event->position());
    m_last = event->position();
}

void ImageAdjustCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QRectF shown = shownRect();
    const QPointF delta = event->position() - m_last;
    // Updated before the early return, so the next delta always covers a single step.
    m_last = event->position();
    // A very small stage would turn one pixel into a large fraction of the image, so drags there
    // are ignored.
    if (m_handle == CropHandle::None || shown.width() < ImageAdjust::smallestStage
        || shown.height() < ImageAdjust::smallestStage)
        return;
    // Pixels become fractions here: 30 pixels across a picture shown 150 wide move the crop by
    // 0.2.
    m_crop = ImageAdjust::moved(m_crop, m_handle, delta.x() / shown.width(), delta.y() / shown.height());
    update();
    emit cropChanged(m_crop);
}

void ImageAdjustCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_handle = CropHandle::None;
}

ImageAdjustPanel::ImageAdjustPanel(PickedImageFile file, QWidget *parent)
    : QWidget(parent)
    , m_file(std::move(file))
{
    setObjectName(QStringLiteral("image-adjust-panel"));
    // paintEvent fills the whole panel itself, so Qt need not clear it first.
    setAttribute(Qt::WA_NoSystemBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("image-adjust-title"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    column->addWidget(m_title);

    auto *stage = new QWidget(this);
    stage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_stage = new QStackedLayout(stage);
    m_loading = new QLabel(QString(QChar(MaterialIcon::image)), stage);
    m_loading->setObjectName(QStringLiteral("image-adjust-loading"));
    m_loading->setFont(materialIconFont(36));
    m_loading->setAlignment(Qt::AlignCenter);
    setTextColor(m_loading, QColor::fromRgba(ImageAdjust::accent));
    m_failure = new QLabel(stage);
    m_failure->setObjectName(QStringLiteral("image-adjust-failure"));
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_canvas = new ImageAdjustCanvas(stage);
    // The three pages share one place; refresh() decides which one shows.
    m_stage->addWidget(m_loading);
    m_stage->addWidget(m_failure);
    m_stage->addWidget(m_canvas);
    column->addWidget(stage, 1);

    const auto button = [this](const char *key) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(key));
        styleOutlined(b);
        return b;
    };
    m_rotateLeft = button("image-adjust-rotate-left");
    m_rotateRight = button("image-adjust-rotate-right");
    m_reset = button("image-adjust-reset");
    auto *adjusting = new QHBoxLayout;
    adjusting->setSpacing(8);
    adjusting->addStretch(1);
    adjusting->addWidget(m_rotateLeft);
    adjusting->addWidget(m_rotateRight);
    adjusting->addWidget(m_reset);
    adjusting->addStretch(1);
    column->addLayout(adjusting);

    m_cancel = button("image-adjust-cancel");
    m_apply = new QPushButton(this);
    m_apply->setObjectName(QStringLiteral("image-adjust-apply"));
    AlertDialog::styleAction(m_apply, AlertDialog::ActionStyle::Filled);
    auto *last = new QHBoxLayout;
    last->setSpacing(8);
    last->addWidget(m_cancel, 1);
    last->addWidget(m_apply, 1);
    column->addLayout(last);

    // Three quarter turns one way equal one the other way, so the count never goes below zero.
    connect(m_rotateLeft, &QPushButton::clicked, this, [this] { turn(3); });
    connect(m_rotateRight, &QPushButton::clicked, this, [this] { turn(1); });
    connect(m_reset, &QPushButton::clicked, this, &ImageAdjustPanel::reset);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            OverlayHost::close(this);
    });
    // A QCoro task starts running at once and goes on without its handle, so the returned task can
    // be dropped.
    connect(m_apply, &QPushButton::clicked, this, [this] { apply(); });

    retranslate();
    refresh();
    // Decoding waits for the page to show, so a large photo never holds it back.
    QTimer::singleShot(0, this, &ImageAdjustPanel::load);
}

// An empty m_image alone means either not decoded yet or not decodable; m_loadFailed tells the two
// apart for refresh() and apply().
void ImageAdjustPanel::load()
{
    m_image = decodeUiImage(m_file.bytes);
    m_loadFailed = !m_image;
    if (m_image)
        m_canvas->setImage(*m_image);
    refresh();
}

void ImageAdjustPanel::turn(int by)
{
    if (!m_image || m_busy)
        return;
    // by must not be negative, or the remainder could be too. From 3, a further 3 gives 6 % 4 = 2.
    m_canvas->setQuarterTurns((m_canvas->quarterTurns() + by) % 4);
    // The crop's fractions refer to the turned image, so the old rectangle would frame another
    // part after a turn.
    m_canvas->setCrop(ImageAdjust::fullCrop());
}

void ImageAdjustPanel::reset()
{
    if (!m_image || m_busy)
        return;
    m_canvas->setQuarterTurns(0);
    m_canvas->setCrop(ImageAdjust::fullCrop());
}

// Closes the overlay with the adjusted PNG, or with the untouched file when decoding failed. If
// the adjustment throws, the page stays open with its crop and turn, ready for another try.
QCoro::Task<void> ImageAdjustPanel::apply()
{
    if (m_busy)
        co_return;
    if (!m_image) {
        // The caller can still upload a photo this page could not read.
        if (m_loadFailed)
            OverlayHost::close(this, QVariant::fromValue(m_file));
        co_return;
    }
    // Set before the first suspension, so a second click during the wait returns at the top.
    m_busy = true;
    refresh();
    // The panel may be deleted while the coroutine waits, so no member may be touched until this
    // pointer has been checked.
    QPointer self(this);
    // One turn of the event loop, so "Working…" shows before the work starts.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    if (!self)
        co_return;
    QByteArray png;
    try {
        // Works on the full decoded image, not on the canvas's reduced preview. Nothing suspends
        // from here on, so one check of self is enough.
        png = applyImageAdjust(m_canvas->crop(), m_canvas->quarterTurns(), *m_image);
    } catch (const std::exception &) {
        // Without clearing this, every button would stay disabled after a failure.
        m_busy = false;
        refresh();
        if (OverlayHost *host = OverlayHost::of(this)) {
            Toast toast;
            toast.text = UiCopy::t("photoAdjustFail");
            toast.key = QStringLiteral("image-adjust-fail");
            host->showToast(std::move(toast));
        }
        co_return;
    }
    const PickedImageFile adjusted{png, pngFilename(m_file.filename), QStringLiteral("image/png")};
    OverlayHost::close(this, QVariant::fromValue(adjusted));
}

// Derives the visible page and the state of all buttons from m_image, m_loadFailed and m_busy, so
// it must run after each change to one of them.
void ImageAdjustPanel::refresh()
{
    m_stage->setCurrentWidget(m_loadFailed ? static_cast<QWidget *>(m_failure)
            : m_image                      ? static_cast<QWidget *>(m_canvas)
                                           : static_cast<QWidget *>(m_loading));
    const bool adjustable = m_image && !m_busy;
    m_rotateLeft->setEnabled(adjustable);
    m_rotateRight->setEnabled(adjustable);
    m_reset->setEnabled(adjustable);
    m_cancel->setEnabled(!m_busy);
    // Apply stays available after a failed decode, because it then returns the original file.
    m_apply->setEnabled(!m_busy && (m_image || m_loadFailed));
    const QString applyText = UiCopy::t(m_busy ? "busy" : "applyCrop");
    m_apply->setText(applyText);
    m_apply->setAccessibleName(applyText);
}

// Sets colours as well as texts, and so runs for a new language, a new palette and each time the
// page shows.
void ImageAdjustPanel::retranslate()
{
    m_title->setText(UiCopy::t("photoAdjust"));
    m_failure->setText(UiCopy::t("photoAdjustFail"));
    m_loading->setAccessibleName(UiCopy::t("photoAdjust"));
    m_canvas->setAccessibleName(UiCopy::t("photoAdjust"));
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    setTextColor(m_failure, surfaces.mutedInk);
    // An icon of 0 means text only. The apply button is not listed because its text depends on
    // m_busy and is set by refresh().
    const struct
    {
        QPushButton *button;
        const char *key;
        char16_t icon;
    } buttons[] = {
        {m_rotateLeft, "rotateLeft", MaterialIcon::rotateLeft},
        {m_rotateRight, "rotateRight", MaterialIcon::rotateRight},
        {m_reset, "resetCrop", 0},
        {m_cancel, "cancel", 0},
    };
    for (const auto &b : buttons) {
        const QString text = UiCopy::t(b.key);
        b.button->setText(text);
        b.button->setAccessibleName(text);
        if (b.icon)
            b.button->setIcon(glyphIcon(b.icon, surfaces.accent));
    }
    refresh();
}

void ImageAdjustPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ImageAdjustPanel::showEvent(QShowEvent *event)
{
    // The theme is known only once the page sits in the window.
    retranslate();
    QWidget::showEvent(event);
}

void ImageAdjustPanel::paintEvent(QPaintEvent *)
{
    // Needed because the panel has no system background; otherwise whatever lies below could show
    // through.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

// Gives nothing when there is no context or no overlay host. Otherwise it waits until the page
// closes and passes on the file given to OverlayHost::close.
QCoro::Task<std::optional<PickedImageFile>> showImageAdjustSheet(QWidget *context, PickedImageFile file)
{
    OverlayHost *host = context ? OverlayHost::of(context) : nullptr;
    // Checked before the panel is made, so this early return leaves no widget without an owner.
    if (!host)
        co_return std::nullopt;
    auto *panel = new ImageAdjustPanel(std::move(file));
    const OverlayOptions options = OverlayOptions::page();
    co_return co_await host->push<PickedImageFile>(panel, options);
}
