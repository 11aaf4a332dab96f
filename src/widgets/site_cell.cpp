/*
 * Draws a map marker as a round picture with a ring, an optional count badge and, when selected, a
 * halo, and keeps finished pictures for reuse. SiteCell turns a marker and its flags into sizes,
 * colours, keys, texts and hit tests, which paint() uses. SiteCellPulse works out the halo's
 * strength from the time since a key was selected and emits ticked() as it moves. SiteCellPictures
 * loads photos and caches painted cells by lookKey(), drawn with a glow of 0 because that key
 * holds none.
 */
#include "widgets/site_cell.h"

#include "data/checked_round.h"
#include "l10n/ui_copy.h"
#include "map/marker_clusters.h"
#include "theme/material_icons.h"
#include "widgets/image_decode.h"
#include "widgets/remote_photo.h"
#include "widgets/soft_circle.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr QPointF kMiddle(SiteCell::side / 2.0, SiteCell::side / 2.0);
// Photos are decoded this wide: the emphasised photo at twice its size, for
// screens of two pixels per point.
constexpr int kPhotoDecodeWidth = 2 * SiteCell::photoDiameterEmphasised;
// More photos than this and the held ones are let go (they come back from
// the loader's cache).
constexpr qsizetype kMaxPhotos = 600;
// The pictures of looks kept, in KiB of pixels.
constexpr int kPictureCacheKilobytes = 48 * 1024;

QColor rgbWithAlpha(QRgb rgb, double opacity)
{
    QColor colour = QColor::fromRgba(rgb);
    colour.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return colour;
}

// A pen straddles its path, so half its width comes off the radius and the outer edge falls on the
// diameter: 50 across with a pen of 2 gives a path of radius 24.
void paintCircleBorder(QPainter &p, QPointF centre, double diameter, double width, const QColor &colour)
{
    p.setPen(QPen(colour, width));
    p.setBrush(Qt::NoBrush);
    const double r = (diameter - width) / 2;
    p.drawEllipse(centre, r, r);
}

QFont badgeFont()
{
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    return font;
}

} // namespace

SiteCell::SiteCell(GlobeMarker marker, QColor colour, bool selected, bool hovered, bool wished)
    : m_marker(std::move(marker))
    , m_colour(colour)
    , m_selected(selected)
    , m_hovered(hovered)
    , m_wished(wished)
{ }

// The horizon layer counts as wished even without the flag; this one answer drives the ring's
// width, colour, key and glow.
bool SiteCell::wishListed() const
{
    return m_wished || m_marker->layer == u"horizon";
}

bool SiteCell::hasPhoto() const
{
    return m_marker->photoUrl && !m_marker->photoUrl->isEmpty();
}

int SiteCell::diameter() const
{
    return m_selected || m_hovered ? photoDiameterEmphasised : photoDiameter;
}

double SiteCell::ringWidthNow() const
{
    return wishListed() ? wishRingWidth : ringWidth;
}

QColor SiteCell::ringColour() const
{
    if (wishListed())
        return QColor::fromRgba(m_selected ? wishSelectedColour : wishColour);
    return m_selected ? QColor(Qt::white) : QColor::fromRgba(plainRing);
}

QString SiteCell::key() const
{
    return keyOf(m_marker);
}

QString SiteCell::keyOf(const GlobeMarker &marker)
{
    const QString photo = marker->photoUrl && !marker->photoUrl->isEmpty() ? *marker->photoUrl : QStringLiteral("none");
    return QStringLiteral("site-cell-") + marker->siteId + u'-' + photo;
}

QString SiteCell::ringKey() const
{
    return wishListed() ? QStringLiteral("site-cell-horizon-ring") : QStringLiteral("site-cell-plain-ring");
}

QString SiteCell::name() const
{
    return clusterDisplayLabel(m_marker);
}

QString SiteCell::layerName() const
{
    if (m_marker->layer == u"own")
        return UiCopy::t("ownDive");
    if (m_marker->layer == u"external")
        return UiCopy::t("diveLocation");
    if (m_marker->layer == u"horizon")
        return UiCopy::t("moreHorizon");
    return m_marker.sourceLabel();
}

QString SiteCell::toolTip() const
{
    return name() + QStringLiteral(" · ") + layerName();
}

QString SiteCell::accessibleText() const
{
    return UiCopy::t(
        "sitePinSpoken", {{"label", name()}, {"layer", layerName()}, {"count", QString::number(m_marker->diveCount)}});
}

QRectF SiteCell::ringRect() const
{
    const double across = diameter() + 2 * ringWidthNow();
    return {kMiddle.x() - across / 2, kMiddle.y() - across / 2, across, across};
}

QRectF SiteCell::badgeRect() const
{
    if (!showsBadge())
        return {};
    const QString text = QString::number(m_marker->clustered);
    // At least 20 wide, so a single digit sits in a circle: a text 6 wide needs 16 and gets 20,
    // one of 18 gets 28. The right edge stays put and the badge grows to the left.
    const double width = std::max(20.0, QFontMetricsF(badgeFont()).horizontalAdvance(text) + 10);
    const double right = side - badgeInset;
    return {right - width, right - 20.0, width, 20.0};
}

// The point is measured from the cell's top left. The ring's edge counts as a hit; the halo is not
// tested, and the badge is tested on its own.
bool SiteCell::hits(QPointF inSquare) const
{
    const QRectF ring = ringRect();
    const QPointF towards = inSquare - ring.center();
    const double radius = ring.width() / 2;
    if (QPointF::dotProduct(towards, towards) <= radius * radius)
        return true;
    return showsBadge() && badgeRect().contains(inSquare);
}

// Names what shows and not which site it is, so cells that look alike share one picture. A badge
// that is not shown counts as 0, and the photo's cache key gives a new look once a photo replaces
// the fallback.
QString SiteCell::lookKey(const QImage *photo) const
{
    return QString::number(m_colour.rgba(), 16) + u'|' + QString::number(ringColour().rgba(), 16) + u'|'
        + QString::number(diameter()) + u'|' + (wishListed() ? u'w' : u'-') + u'|'
        + QString::number(showsBadge() ? m_marker->clustered : 0) + u'|'
        + QString::number(photo ? photo->cacheKey() : 0);
}

void SiteCell::paint(QPainter &p, QPointF topLeft, const QImage *photo, double glow) const
{
    p.save();
    p.translate(topLeft);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double d = diameter();
    const double w = ringWidthNow();
    const double across = d + 2 * w;

    if (m_selected) {
        // As the glow goes from 0 to 1, the halo's diameter grows from d + 22 to d + 34 and its
        // soft fill from 0.22 to 0.6 opacity; the inner line at d + 10 stays as it is.
        const double t = std::clamp(glow, 0.0, 1.0);
        const double outer = 22 + d + 12 * t;
        paintSoftCircle(p, kMiddle, outer / 2, 1 + 3 * t, 18 + 14 * t, rgbWithAlpha(selectionCyan, 0.22 + 0.38 * t));
        paintCircleBorder(p, kMiddle, outer, 2.4, rgbWithAlpha(selectionCyan, 0.38 + 0.42 * t));
        paintCircleBorder(p, kMiddle, d + 10, 2, rgbWithAlpha(selectionCyan, 0.9));
    }

    // The ring's drop shadow, then its golden glow or its thin white rim.
    paintSoftCircle(p, kMiddle + QPointF(0, 2), across / 2, 0, 6, QColor(0, 0, 0, 89));
    if (wishListed())
        paintSoftCircle(p, kMiddle, across / 2, 0.8, 8, rgbWithAlpha(wishColour, 0.72));
    else
        paintSoftCircle(p, kMiddle, across / 2, 0.6, 0, QColor(255, 255, 255, 140));
    p.setPen(Qt::NoPen);
    p.setBrush(ringColour());
    p.drawEllipse(kMiddle, across / 2, across / 2);

    const QRectF inside(kMiddle.x() - d / 2, kMiddle.y() - d / 2, d, d);
    QPainterPath circle;
    circle.addEllipse(inside);
    if (photo && !photo->isNull()) {
        // The inner save and restore keep the circular clip off the badge drawn later.
        p.save();
        p.setClipPath(circle);
        CoverPicture(*photo).draw(p, inside);
        p.restore();
    } else {
        p.setBrush(QColor::fromRgba(fallbackGround));
        p.drawEllipse(inside);
        p.setFont(materialIconFont(26));
        p.setPen(m_colour);
        p.drawText(inside, Qt::AlignCenter, QString(QChar(MaterialIcon::scubaDiving)));
    }

    if (showsBadge()) {
        const QRectF badge = badgeRect();
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(m_colour);
        p.drawRoundedRect(badge, 10, 10);
        p.setFont(badgeFont());
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, QString::number(m_marker->clustered));
    }
    p.restore();
}

SiteCellPulse::SiteCellPulse(SignInClock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{ }

void SiteCellPulse::setAnimationsEnabled(bool on)
{
    if (on == m_animations)
        return;
    m_animations = on;
    if (!on)
        m_frame.reset();
    emit ticked();
}

// Naming the same key again does not restart the pulse. An empty key schedules no frames and
// brings level() to 0.
void SiteCellPulse::setSelectedKey(const QString &key)
{
    if (key == m_key)
        return;
    m_key = key;
    m_frame.reset();
    m_start = m_clock.now();
    if (!m_key.isEmpty() && m_animations)
        scheduleFrame();
    emit ticked();
}

double SiteCellPulse::level() const
{
    if (m_key.isEmpty())
        return 0;
    if (!m_animations)
        return SiteCell::restGlow;
    const auto elapsed = m_clock.now() - m_start;
    const auto pulsing = sweep * sweeps;
    if (elapsed < pulsing) {
        // A triangle wave: phase runs from 0 to 2 over two sweeps, so at 1.5 sweeps the level is
        // 0.5 on its way down. After an even number of sweeps it is 0, which is where the settling
        // below starts.
        const double phase = double((elapsed % (2 * sweep)).count()) / double(sweep.count());
        return phase <= 1 ? phase : 2 - phase;
    }
    if (elapsed < pulsing + settle) {
        // Ease-out: the cubic from (0, 0) through (0.58, 1) to (1, 1).
        static const QEasingCurve easeOut = [] {
            QEasingCurve curve(QEasingCurve::BezierSpline);
            curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
            return curve;
        }();
        const double u = double((elapsed - pulsing).count()) / double(settle.count());
        return SiteCell::restGlow * easeOut.valueForProgress(u);
    }
    return SiteCell::restGlow;
}

// Each frame schedules the next until the settling time is over. The last one still emits
// ticked(), so the resting strength gets drawn.
void SiteCellPulse::scheduleFrame()
{
    m_frame = m_clock.start(frameInterval, [this] {
        if (m_clock.now() - m_start >= sweep * sweeps + settle)
            m_frame.reset();
        else
            scheduleFrame();
        emit ticked();
    });
}

SiteCellPictures::SiteCellPictures(QObject *parent)
    : QObject(parent)
    , m_pictures(kPictureCacheKilobytes)
{ }

// The first call for an address sets up a loader; the result is null until a picture is there, and
// photoArrived() tells listeners to ask again. Use the pointer at once: it points into the loader,
// and a later call with a new address may delete all loaders held.
const QImage *SiteCellPictures::photo(const QString &url)
{
    if (url.isEmpty())
        return nullptr;
    auto found = m_photos.constFind(url);
    if (found == m_photos.cend()) {
        if (m_photos.size() >= kMaxPhotos) {
            qDeleteAll(m_photos);
            m_photos.clear();
        }
        auto *chain = new RemotePhotoChain(url, kPhotoDecodeWidth, this);
        connect(chain, &RemotePhotoChain::changed, this, [this, chain] {
            if (!chain->picture().isNull())
                emit photoArrived();
        });
        found = m_photos.insert(url, chain);
    }
    const QImage &picture = (*found)->picture();
    return picture.isNull() ? nullptr : &picture;
}

// Starts no loading: an address not asked for, or let go since, counts as not settled, while an
// exhausted loader counts as settled without a picture.
bool SiteCellPictures::photoSettled(const QString &url) const
{
    const RemotePhotoChain *chain = m_photos.value(url);
    return chain && (!chain->picture().isNull() || chain->exhausted());
}

// Use the reference before the next call, which may push the picture out of the cache or replace
// the large one kept apart.
const QPixmap &SiteCellPictures::picture(const SiteCell &cell, qreal pixelRatio)
{
    const QImage *shown = cell.hasPhoto() ? photo(*cell.marker()->photoUrl) : nullptr;
    const QString key = cell.lookKey(shown) + u'@' + QString::number(pixelRatio);
    if (const QPixmap *kept = m_pictures.object(key))
        return *kept;
    const int pixels = clampedRound<int>(std::ceil(SiteCell::side * pixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is moved from.
        QPainter painter(&image);
        cell.paint(painter, QPointF(0, 0), shown, 0);
    }
    ++m_drawn;
    QPixmap made = QPixmap::fromImage(std::move(image));
    // In KiB at four bytes a pixel: 128 pixels a side cost 64, so 768 such pictures fill the
    // cache. The product is taken in 64 bits, and a tiny picture still costs 1.
    const int cost = std::max(1, int(qint64(pixels) * pixels * 4 / 1024));
    // The cache deletes a picture over its limit at once, so the lookup after the insert would
    // give null.
    if (cost > m_pictures.maxCost()) {
        // Larger than the whole cache: kept until the next such picture.
        m_scratch = std::move(made);
        return m_scratch;
    }
    m_pictures.insert(key, new QPixmap(std::move(made)), cost);
    return *m_pictures.object(key);
}
