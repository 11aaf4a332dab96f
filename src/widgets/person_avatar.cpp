/*
 * Paints a person as a circle, with a picture or an initial in it, and lines several up in an
 * overlapping row. The bytes are kept beside the decoded image, because the image is made for one
 * radius and has to be made again when the radius grows or shrinks. Painting reads just the stored
 * state, so the setters decode, resize and ask for the repaint. The stack builds its avatars
 * afresh for each list of people and derives its own size from their number.
 */
#include "widgets/person_avatar.h"

#include "data/checked_round.h"
#include "theme/brand_colours.h"
#include "widgets/image_decode.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <cmath>

namespace {

// One stacked avatar is 2 × (12 + 1.5) = 27 wide, so a step of 19.8 leaves 7.2 pixels of overlap.
constexpr qreal kStackRadius = 12;
constexpr qreal kStackRing = 1.5;
constexpr qreal kStackStep = 19.8;

} // namespace

QString personAvatarInitial(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("D");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    // Falls back to the whole name if no boundary is found, so the result is not empty here.
    return trimmed.left(end > 0 ? end : trimmed.size()).toUpper();
}

PersonAvatar::PersonAvatar(const QString &name, qreal radius, const QByteArray &bytes, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_radius(radius)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(name.trimmed());
    setBytes(bytes);
    applySize();
}

void PersonAvatar::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    setAccessibleName(name.trimmed());
    update();
}

// Equal bytes are skipped when there is nothing to decode or the picture is already there; bytes
// that failed to decode are tried again.
void PersonAvatar::setBytes(const QByteArray &bytes)
{
    // Decoded here, once per change, never while painting. Every change of
    // bytes decodes again: two pictures of the same length that begin and
    // end alike (as PNG files do) are still different pictures.
    if (bytes == m_bytes && (bytes.isEmpty() || !m_picture.isNull()))
        return;
    m_bytes = bytes;
    decode();
}

void PersonAvatar::decode()
{
    // At the circle's size in device pixels: a camera photo as a buddy's
    // avatar is a few kilobytes of pixels, not tens of megabytes, and a
    // picture too large to decode shows the initial.
    const int side = clampedRound<int>(std::ceil(2 * m_radius * devicePixelRatioF()));
    // Radius 12 at a pixel ratio of 2 asks for a 48 × 48 cover.
    m_picture = m_bytes.isEmpty() ? QImage() : decodePicture(m_bytes, {.cover = QSize(side, side)});
    update();
}

void PersonAvatar::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    applySize();
    if (!m_bytes.isEmpty())
        decode();
}

// The ring lies outside the radius, so the widget grows but the picture needs no new decode.
void PersonAvatar::setRing(qreal width, const QColor &colour)
{
    m_ring = width;
    m_ringColour = colour;
    applySize();
}

void PersonAvatar::applySize()
{
    const int side = clampedRound<int>(std::ceil(2 * (m_radius + m_ring)));
    setFixedSize(side, side);
    update();
}

QSize PersonAvatar::sizeHint() const
{
    const int side = clampedRound<int>(std::ceil(2 * (m_radius + m_ring)));
    return {side, side};
}

void PersonAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    if (m_ring > 0) {
        p.setBrush(m_ringColour);
        p.drawEllipse(QRectF(0, 0, 2 * (m_radius + m_ring), 2 * (m_radius + m_ring)));
    }
    const QRectF circle(m_ring, m_ring, 2 * m_radius, 2 * m_radius);
    p.setBrush(kTeal);
    p.drawEllipse(circle);
    if (!m_picture.isNull()) {
        // The picture covers the circle, cut to it.
        QPainterPath clip;
        clip.addEllipse(circle);
        p.setClipPath(clip);
        const QSizeF source = m_picture.size();
        // The larger ratio makes the picture cover the circle. A 48 × 96 picture in a circle 24
        // wide gives max(0.5, 0.25) = 0.5, so a 48 × 48 part is shown, starting 24 pixels down.
        const qreal scale = std::max(circle.width() / source.width(), circle.height() / source.height());
        const QSizeF shown(circle.width() / scale, circle.height() / scale);
        p.drawImage(circle, m_picture,
            QRectF((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2, shown.width(),
                shown.height()));
        return;
    }
    QFont font = p.font();
    // A font's pixel size must be above zero, hence the lower bound for tiny radii.
    font.setPixelSize(std::max(1, clampedRound<int>(0.85 * m_radius)));
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(circle, Qt::AlignCenter, initial());
}

PersonAvatarStack::PersonAvatarStack(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(0, 0);
}

QSizeF PersonAvatarStack::stackSize(int count)
{
    if (count <= 0)
        return {0, 0};
    const qreal side = 2 * (kStackRadius + kStackRing);
    return {(count - 1) * kStackStep + side, side};
}

QSize PersonAvatarStack::sizeHint() const
{
    const QSizeF exact = stackSize(int(m_avatars.size()));
    // Six people need 5 × 19.8 + 27 = 126; the small subtraction keeps a floating-point excess
    // from rounding that up to 127.
    return {clampedRound<int>(std::ceil(exact.width() - 1e-9)), clampedRound<int>(std::ceil(exact.height() - 1e-9))};
}

// Deletes the old avatars at once, so pointers taken earlier from avatars() are invalid after this
// call.
void PersonAvatarStack::setPeople(const QList<Person> &people, const QString &firstKey)
{
    qDeleteAll(m_avatars);
    m_avatars.clear();
    QStringList names;
    for (int i = 0; i < people.size(); ++i) {
        // Created in order, so each later avatar lies over the one before.
        auto *avatar = new PersonAvatar(people[i].second, kStackRadius, people[i].first, this);
        avatar->setRing(kStackRing, QColor(0, 0, 0, 115)); // black at 45 %
        avatar->move(clampedRound<int>(i * kStackStep), 0);
        if (i == 0 && !firstKey.isEmpty())
            avatar->setObjectName(firstKey);
        // A child added to a parent that is already visible stays hidden until it is shown.
        avatar->show();
        m_avatars.append(avatar);
        if (!people[i].second.trimmed().isEmpty())
            names.append(people[i].second.trimmed());
    }
    setAccessibleName(names.join(QStringLiteral(", ")));
    // Comes after the loop, because sizeHint counts m_avatars.
    setFixedSize(sizeHint());
}
