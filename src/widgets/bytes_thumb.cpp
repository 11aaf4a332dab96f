/*
 * Shows media held in memory as small pictures, and wraps one such picture with a remove button
 * and a caption. A thumb of fixed size decodes as soon as it gets bytes; one that fills its box
 * waits for a paint, where outgrown() compares the box with the size last decoded for. setBytes
 * resets what the last decode found, decode() fills it in, and painting chooses between the
 * picture and an icon from it. The preview watches its thumb through an event filter, so the thumb
 * itself knows nothing of taps.
 */
#include "widgets/bytes_thumb.h"

#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kVideoBox(0x0E, 0x1E, 0x2B);

} // namespace

VideoPlaceholder::VideoPlaceholder(std::optional<int> width, std::optional<int> height, QWidget *parent)
    : QWidget(parent)
    , m_iconSize(width.value_or(44) >= 50 ? 32 : 20)
{
    setObjectName(QStringLiteral("video-placeholder"));
    setAccessibleName(UiCopy::t("video"));
    if (width)
        setFixedWidth(*width);
    if (height)
        setFixedHeight(*height);
    setSizePolicy(
        width ? QSizePolicy::Fixed : QSizePolicy::Expanding, height ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

void VideoPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kVideoBox);
    QColor icon = Qt::white;
    icon.setAlphaF(0.7f);
    drawMaterialIcon(painter, QRectF(rect()), MaterialIcon::playCircleFilled, m_iconSize, icon);
}

BytesThumb::BytesThumb(std::optional<QByteArray> bytes, bool isVideo, int size, std::optional<int> width,
    std::optional<int> height, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
{
    m_fills = size <= 0 && !width && !height;
    // A given side wins over size: 44 with sides 88 and 72 makes a box of 88 by 72.
    const int w = width.value_or(size);
    const int h = height.value_or(size);
    // The size must be fixed before setBytes below, because decode() reads it from the widget.
    if (!m_fills)
        setFixedSize(w, h);
    if (isVideo) {
        // A video's bytes are never decoded as a picture.
        m_video = m_fills ? new VideoPlaceholder(std::nullopt, std::nullopt, this) : new VideoPlaceholder(w, h, this);
        // Clicks pass through the placeholder to the thumb, where a filter on the thumb can see
        // them.
        m_video->setAttribute(Qt::WA_TransparentForMouseEvents);
        return;
    }
    setBytes(std::move(bytes));
}

void BytesThumb::setBytes(std::optional<QByteArray> bytes)
{
    if (m_video)
        return;
    // This compares the buffer's address and length, not the content: a shared copy of the same
    // array is skipped, while equal bytes in another buffer are decoded again.
    if (bytes && m_bytes && bytes->constData() == m_bytes->constData() && bytes->size() == m_bytes->size())
        return;
    m_bytes = std::move(bytes);
    // An invalid size counts as smaller than the box, so a filling thumb decodes in its next
    // paint. m_picture is left alone here to keep the old picture until then.
    m_decodedFor = {};
    m_wholeSource = false;
    m_broken = false;
    // Having no bytes is not an error: the picture goes at once and the plain photo icon shows,
    // not the broken one.
    if (!m_bytes || m_bytes->isEmpty()) {
        m_picture = {};
        m_broken = false;
        update();
        return;
    }
    // A filling still waits for the size it is shown at.
    if (!m_fills)
        decode();
    update();
}

void BytesThumb::decode()
{
    // Device pixels, so the picture stays sharp on dense screens: 88 by 72 at a pixel ratio of 2
    // decodes to cover 176 by 144.
    m_decodedFor = (QSizeF(size()) * devicePixelRatioF()).toSize();
    QImage image = decodePicture(*m_bytes, {.cover = m_decodedFor});
    // Never upscaled: smaller than asked means the source's own size.
    m_wholeSource = !image.isNull() && (image.width() < m_decodedFor.width() || image.height() < m_decodedFor.height());
    m_broken = image.isNull();
    if (!m_broken)
        m_picture = CoverPicture(std::move(image));
    else
        m_picture = {};
}

void BytesThumb::paintEvent(QPaintEvent *)
{
    if (m_video) {
        // The placeholder child paints the box; the corners are cut here.
        return;
    }
    if (outgrown()) {
        // New bytes decode at once; a grown box a moment later.
        if (m_decodedFor.isEmpty() || m_picture.isNull()) {
            decode();
        } else {
            if (!m_redecode) {
                m_redecode = new QTimer(this);
                m_redecode->setSingleShot(true);
                m_redecode->setInterval(150);
                connect(m_redecode, &QTimer::timeout, this, [this] {
                    // Asked again because the box may have shrunk or the bytes may have gone
                    // during the wait; decode() needs bytes to be there.
                    if (outgrown()) {
                        decode();
                        update();
                    }
                });
            }
            // Each paint of an outgrown box starts the wait over, so the decode comes 150 ms after
            // the last of them.
            m_redecode->start();
        }
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.setClipPath(clip);
    if (!m_picture.isNull()) {
        m_picture.draw(painter, QRectF(rect()));
        return;
    }
    QColor fill = kTeal;
    fill.setAlphaF(0.16f);
    painter.fillPath(clip, fill);
    drawMaterialIcon(
        painter, QRectF(rect()), m_broken ? MaterialIcon::brokenImage : MaterialIcon::photo, iconSize(), kTeal);
}

bool BytesThumb::outgrown() const
{
    // A source already at its own size has no more detail to give, and broken bytes would
    // otherwise be decoded again in every paint. setBytes clears both flags for new bytes.
    if (!m_fills || !m_bytes || m_bytes->isEmpty() || m_wholeSource || m_broken)
        return false;
    const QSize shown = (QSizeF(size()) * devicePixelRatioF()).toSize();
    // One longer side is enough. A box that shrinks keeps its larger picture and just draws it
    // smaller.
    return shown.width() > m_decodedFor.width() || shown.height() > m_decodedFor.height();
}

void BytesThumb::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A filling video placeholder follows the box.
    if (m_video && m_fills)
        m_video->setGeometry(rect());
}

RemovablePreview::RemovablePreview(QByteArray bytes, bool isVideo, const QString &caption,
    std::function<void()> onRemove, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setFixedWidth(88);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_thumb = new BytesThumb(std::move(bytes), isVideo, 44, 88, 72, 12, this);
    m_thumb->setCursor(Qt::PointingHandCursor);
    m_thumb->setFocusPolicy(Qt::StrongFocus);
    m_thumb->setAccessibleName(caption.isEmpty() ? UiCopy::t("photo") : caption);
    m_thumb->installEventFilter(this);
    column->addWidget(m_thumb);

    // A child of the thumb, so it lies over the picture and takes its own left clicks; removing is
    // therefore not also a tap on the thumb.
    auto *remove = new QToolButton(m_thumb);
    remove->setObjectName(QStringLiteral("removable-preview-remove"));
    remove->setAutoRaise(true);
    remove->setFont(materialIconFont(20));
    remove->setText(QString(QChar(MaterialIcon::cancel)));
    remove->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; background: transparent; }"));
    remove->setToolTip(UiCopy::t("delete"));
    remove->setAccessibleName(UiCopy::t("delete"));
    remove->setFixedSize(28, 28);
    remove->move(88 - 28, 0);
    connect(remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] {
        if (onRemove)
            onRemove();
    });

    if (!caption.isEmpty()) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("removable-preview-caption"));
        QFont font = label->font();
        font.setPixelSize(11);
        label->setFont(font);
        // The caption is cut to the fixed width of 88; the tooltip keeps it whole.
        label->setText(QFontMetrics(font).elidedText(caption, Qt::ElideRight, 88));
        label->setToolTip(caption);
        setTextColor(label, VelkoSurfaces::target(this).mutedInk);
        m_caption = label;
        column->addWidget(label);
    }
}

bool RemovablePreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_thumb && m_onTap) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A release outside the thumb is no tap, so a press can be called off by dragging
            // away.
            if (mouse->button() == Qt::LeftButton && m_thumb->rect().contains(mouse->position().toPoint())) {
                m_onTap();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                m_onTap();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RemovablePreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The ink is looked up through this widget, so it is taken anew when the parent or the style
    // changes. A preview without a caption has nothing to colour.
    if (m_caption && (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange))
        setTextColor(m_caption, VelkoSurfaces::target(this).mutedInk);
}
