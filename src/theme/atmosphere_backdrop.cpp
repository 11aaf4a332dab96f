#include "theme/atmosphere_backdrop.h"

#include "data/checked_round.h"
#include "theme/blur.h"
#include "theme/theme_controller.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The photo decoded at a size that covers size, to be drawn centred and one to
// one. The JPEG decoder scales by eighths while it decodes, at a fraction of
// the cost of a full decode: the smallest eighth that covers size is decoded
// as it is (which crops a little more than covering exactly would), and only
// a window larger than the photo has it scaled up after decoding.
QImage coveringPhoto(QSize size)
{
    QImageReader reader(QStringLiteral(":/assets/shell/atmosphere.jpg"));
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return {};
    const qreal scale = std::max(qreal(size.width()) / full.width(), qreal(size.height()) / full.height());
    const int eighths = clampedRound<int>(std::ceil(scale * 8 - 1e-9));
    if (eighths < 8) {
        // The decoder's own size for a scale of eighths/8, rounded up.
        const auto scaled = [eighths](int length) { return (length * eighths + 7) / 8; };
        reader.setScaledSize(QSize(scaled(full.width()), scaled(full.height())));
    } else if (scale > 1) {
        reader.setScaledSize(QSize(std::max(size.width(), clampedRound<int>(std::ceil(full.width() * scale))),
            std::max(size.height(), clampedRound<int>(std::ceil(full.height() * scale)))));
    }
    return reader.read();
}

// The theme's gradient laid over the photo. The dark one is deep enough that
// the photo's pale surface water turns to night: the dark theme's light text
// stands on it as well as the light theme's dark text on the pale one.
QLinearGradient veil(int height, Brightness brightness)
{
    QLinearGradient gradient(0, 0, 0, height);
    const QRgb stops[2][3] = {{0x55F4F8FC, 0x88FFFFFF, 0xAAE8F0F6}, {0xA808141F, 0xB80B1C2C, 0xCC071018}};
    const auto &colors = stops[brightness == Brightness::Dark ? 1 : 0];
    for (int i = 0; i < 3; ++i)
        gradient.setColorAt(i / 2.0, QColor::fromRgba(colors[i]));
    return gradient;
}

// The backdrop without its photo: the scaffold colour under the gradient.
void paintPlain(QPainter &painter, const QRect &rect, Brightness brightness)
{
    painter.fillRect(rect, AppTheme::forBrightness(brightness).scaffoldBackground);
    painter.fillRect(rect, veil(rect.height(), brightness));
}

// The photo covering size under the theme's gradient; the plain background
// when the photo cannot be read. Opaque either way.
QImage compose(QSize size, Brightness brightness)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const QImage photo = coveringPhoto(size);
    if (photo.isNull()) {
        paintPlain(painter, image.rect(), brightness);
        return image;
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint((size.width() - photo.width()) / 2, (size.height() - photo.height()) / 2), photo);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(image.rect(), veil(size.height(), brightness));
    return image;
}

struct ComposedEntry
{
    QSize size;
    Brightness brightness;
    QImage image;
};

std::vector<ComposedEntry> &recentComposed()
{
    static std::vector<ComposedEntry> recent; // newest first
    return recent;
}

bool hasSharedComposed(QSize size, Brightness brightness)
{
    const std::vector<ComposedEntry> &recent = recentComposed();
    return std::any_of(recent.begin(), recent.end(),
        [&](const ComposedEntry &entry) { return entry.size == size && entry.brightness == brightness; });
}

QImage sharedComposed(QSize size, Brightness brightness)
{
    std::vector<ComposedEntry> &recent = recentComposed();
    constexpr size_t kKept = 4;
    const auto found = std::find_if(recent.begin(), recent.end(),
        [&](const ComposedEntry &entry) { return entry.size == size && entry.brightness == brightness; });
    if (found != recent.end()) {
        std::rotate(recent.begin(), found, found + 1);
        return recent.front().image;
    }
    recent.insert(recent.begin(), ComposedEntry{size, brightness, compose(size, brightness)});
    if (recent.size() > kKept)
        recent.pop_back();
    return recent.front().image;
}

// How much smaller the blurred copy is made: a wide blur keeps no detail a
// full-size one would, and a smaller copy costs a fraction of the time.
qreal blurFactor(qreal sigma)
{
    return std::clamp(std::floor(sigma / 3), 1.0, 4.0);
}

// Blurred copies shared like the sharp pictures, by size, theme and sigma: the
// panels of every screen of one window blur the same picture.
QImage sharedBlurred(QSize size, Brightness brightness, qreal sigma)
{
    struct Entry
    {
        QSize size;
        Brightness brightness;
        int sigmaTenths;
        QImage image;
    };
    static std::vector<Entry> recent; // newest first
    constexpr size_t kKept = 6;
    const int tenths = clampedRound<int>(sigma * 10);
    const auto found = std::find_if(recent.begin(), recent.end(), [&](const Entry &entry) {
        return entry.size == size && entry.brightness == brightness && entry.sigmaTenths == tenths;
    });
    if (found != recent.end()) {
        std::rotate(recent.begin(), found, found + 1);
        return recent.front().image;
    }
    const qreal factor = blurFactor(sigma);
    const QImage sharp = sharedComposed(size, brightness);
    const QSize small = (QSizeF(sharp.size()) / factor).toSize().expandedTo(QSize(1, 1));
    QImage blurred
        = gaussianBlurred(sharp.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), sigma / factor);
    recent.insert(recent.begin(), Entry{size, brightness, tenths, std::move(blurred)});
    if (recent.size() > kKept)
        recent.pop_back();
    return recent.front().image;
}

constexpr int kSettleMs = 150;

} // namespace

AtmosphereBackdrop::AtmosphereBackdrop(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("atmosphere-backdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Not marked opaque although it paints every pixel: Qt subtracts opaque
    // children from a parent's repaint, so the root's repaint at each step of a
    // theme transition would skip the whole screen above the backdrop.
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(kSettleMs);
    connect(&m_settleTimer, &QTimer::timeout, this, &AtmosphereBackdrop::settle);
}

void AtmosphereBackdrop::setPhotoAfterFirstFrame(bool later)
{
    m_photoAfterFrame = later;
}

bool AtmosphereBackdrop::photoWaits() const
{
    return m_photoAfterFrame && m_composed.isNull() && !hasSharedComposed(size(), brightness());
}

AtmosphereBackdrop *AtmosphereBackdrop::findFor(const QWidget *widget)
{
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *backdrop = qobject_cast<AtmosphereBackdrop *>(const_cast<QWidget *>(w)))
            return backdrop;
        if (auto *backdrop = w->findChild<AtmosphereBackdrop *>(QString(), Qt::FindDirectChildrenOnly))
            return backdrop;
    }
    return nullptr;
}

Brightness AtmosphereBackdrop::brightness() const
{
    const ThemeController *theme = ThemeScope::maybeOf(this);
    return theme ? theme->brightness() : Brightness::Light;
}

const QImage &AtmosphereBackdrop::composed()
{
    const Brightness now = brightness();
    const bool stale = m_composed.size() != size() || m_composedBrightness != now;
    // Mid-resize the last picture is stretched; a new theme is drawn at once.
    if (stale && !(m_settleTimer.isActive() && m_composedBrightness == now && !m_composed.isNull())) {
        m_composed = sharedComposed(size(), now);
        m_composedBrightness = now;
    }
    return m_composed;
}

const AtmosphereBackdrop::Blurred &AtmosphereBackdrop::blurred(qreal sigma)
{
    Blurred &entry = m_blurred[clampedRound<int>(sigma * 10)];
    const Brightness now = brightness();
    const bool stale = entry.image.isNull() || entry.size != size() || entry.brightness != now;
    if (stale && !(m_settleTimer.isActive() && entry.brightness == now && !entry.image.isNull())) {
        entry.image = sharedBlurred(size(), now, sigma);
        entry.factor = blurFactor(sigma);
        entry.size = size();
        entry.brightness = now;
        ++m_blurCount;
    }
    return entry;
}

void AtmosphereBackdrop::paintBlurredBehind(
    QPainter &painter, const QWidget *panel, const QPainterPath &shape, qreal sigma)
{
    if (size().isEmpty() || photoWaits())
        return;
    const Blurred &blur = blurred(sigma);
    // Where the panel's origin lies in this backdrop; a stretched copy maps its
    // own size onto the current one.
    const QPoint origin = mapFromGlobal(panel->mapToGlobal(QPoint(0, 0)));
    const qreal sx = blur.factor * qreal(width()) / blur.size.width();
    const qreal sy = blur.factor * qreal(height()) / blur.size.height();
    QBrush brush(blur.image);
    brush.setTransform(QTransform::fromTranslate(-origin.x(), -origin.y()).scale(sx, sy));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, brush);
    painter.restore();
}

void AtmosphereBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (photoWaits()) {
        paintPlain(painter, rect(), brightness());
        if (!m_photoQueued) {
            m_photoQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_photoAfterFrame = false;
                update();
                emit backdropChanged();
            });
        }
        return;
    }
    const QImage &picture = composed();
    if (picture.size() == size()) {
        painter.drawImage(0, 0, picture);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), picture);
    }
}

void AtmosphereBackdrop::resizeEvent(QResizeEvent *)
{
    // The first size is drawn at once; later ones wait until resizing stops.
    if (!m_composed.isNull())
        m_settleTimer.start();
}

void AtmosphereBackdrop::settle()
{
    update();
    emit backdropChanged();
}
