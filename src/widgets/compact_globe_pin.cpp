/*
 * Paints a round pin in layers and settles once, in the constructor, what its disc shows. Bytes
 * are decoded there and drawn by the pin itself, while a remote photo is a child widget that lies
 * over the painted disc. The pin paints its icon under that child, so there is something to see
 * before the photo arrives. Both placements come from photoRect().
 */
#include "widgets/compact_globe_pin.h"

#include "data/checked_round.h"
#include "theme/material_icons.h"
#include "widgets/remote_photo.h"
#include "widgets/soft_circle.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

CompactGlobePin::CompactGlobePin(std::optional<QString> photoUrl, std::optional<QByteArray> photoBytes, bool selected,
    double size, QColor accent, char16_t fallbackIcon, QWidget *parent)
    : QWidget(parent)
    , m_selected(selected)
    , m_size(size)
    , m_accent(accent)
    , m_icon(fallbackIcon)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The extra 16 leaves room for the halo: a size of 40 gives a side of 56, and the halo's line
    // reaches 26 of the 28 from the middle.
    const int side = clampedRound<int>(std::ceil(size + 16));
    setFixedSize(side, side);
    // Bytes that are not empty settle the choice even if they do not decode: the address is then
    // not tried, and the icon is painted in the photo's ring.
    if (photoBytes && !photoBytes->isEmpty()) {
        m_shows = Shows::Bytes;
        // Twice the size keeps enough detail for a pixel ratio of 2: a pin of 40 decodes to cover
        // 80 by 80.
        const int pixels = clampedRound<int>(std::ceil(size * 2));
        m_bytes = CoverPicture(decodePicture(*photoBytes, DecodeSize{.width = 0, .cover = QSize(pixels, pixels)}));
    } else if (photoUrl && !photoUrl->trimmed().isEmpty()) {
        m_shows = Shows::RemotePhoto;
        m_remote = new RemotePhoto(photoUrl->trimmed(), clampedRound<int>(std::ceil(size * 2)), nullptr, this);
        m_remote->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(&m_remote->chain(), &RemotePhotoChain::changed, this, qOverload<>(&QWidget::update));
    }
    // The size was fixed before the remote photo existed, so the photo is placed by hand here. The
    // handler does not use its event, so null will do.
    resizeEvent(nullptr);
}

QColor CompactGlobePin::ringColour() const
{
    if (hasPhoto())
        return m_selected ? QColor(Qt::white) : QColor::fromRgba(lightGround);
    QColor cyan = QColor::fromRgba(selectionCyan);
    if (!m_selected)
        cyan.setAlphaF(0.92f);
    return cyan;
}

QSize CompactGlobePin::sizeHint() const
{
    return size();
}

QRectF CompactGlobePin::photoRect() const
{
    const QPointF middle(width() / 2.0, height() / 2.0);
    return {middle.x() - m_size / 2, middle.y() - m_size / 2, m_size, m_size};
}

void CompactGlobePin::resizeEvent(QResizeEvent *)
{
    if (!m_remote)
        return;
    // Rounds outwards to whole pixels: from 8.25 to 33.75 becomes 8 to 34.
    m_remote->setGeometry(photoRect().toAlignedRect());
    m_remote->setCornerRadius(m_size / 2);
}

void CompactGlobePin::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF middle(width() / 2.0, height() / 2.0);
    const double w = ringWidth();
    const double across = m_size + 2 * w;
    const QColor cyan = QColor::fromRgba(selectionCyan);

    if (m_selected) {
        QColor glow = cyan;
        glow.setAlphaF(0.42f);
        paintSoftCircle(p, middle, (m_size + 12) / 2, 1.5, 12, glow);
        QColor border = cyan;
        border.setAlphaF(0.7f);
        p.setPen(QPen(border, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(middle, (m_size + 12) / 2 - 1, (m_size + 12) / 2 - 1);
    }
    paintSoftCircle(p, middle + QPointF(0, 2), across / 2, 0, 6, QColor(0, 0, 0, 102));
    if (hasPhoto() && !m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 140));
        p.drawEllipse(middle, across / 2 + 0.6, across / 2 + 0.6);
    }
    // The ring is a full disc, and the photo or the light ground painted next covers its middle.
    // The order from back to front matters: halo, shadow, pale rim, ring, content.
    p.setPen(Qt::NoPen);
    p.setBrush(ringColour());
    p.drawEllipse(middle, across / 2, across / 2);

    // The remote photo paints itself above this once it has loaded; until
    // then, and when it cannot load, the fallback shows.
    const QRectF inside = photoRect();
    if (m_shows == Shows::Bytes && !m_bytes.isNull()) {
        QPainterPath circle;
        circle.addEllipse(inside);
        p.setClipPath(circle);
        m_bytes.draw(p, inside);
        return;
    }
    p.setBrush(QColor::fromRgba(lightGround));
    p.drawEllipse(inside);
    p.setFont(materialIconFont(clampedRound<int>(m_size * 0.55)));
    p.setPen(m_accent);
    p.drawText(inside, Qt::AlignCenter, QString(QChar(m_icon)));
}
