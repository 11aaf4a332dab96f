#include "theme/atmosphere_backdrop.h"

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

// The photo decoded at the size that covers size, centred: the JPEG decoder
// scales while it decodes, so nothing larger than needed is decoded or kept,
// and the picture is then drawn one to one.
QImage coveringPhoto(QSize size)
{
    QImageReader reader(QStringLiteral(":/assets/shell/atmosphere.jpg"));
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return {};
    const qreal scale = std::max(qreal(size.width()) / full.width(), qreal(size.height()) / full.height());
    const QSize covered(std::max(size.width(), int(std::ceil(full.width() * scale))),
        std::max(size.height(), int(std::ceil(full.height() * scale))));
    reader.setScaledSize(covered);
    return reader.read();
}

// The photo covering size under the theme's gradient. Opaque: the scaffold
// colour lies under the photo.
QImage compose(QSize size, Brightness brightness)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const AppTheme theme = AppTheme::forBrightness(brightness);
    const QImage photo = coveringPhoto(size);
    if (photo.isNull()) {
        painter.fillRect(image.rect(), theme.scaffoldBackground);
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint((size.width() - photo.width()) / 2, (size.height() - photo.height()) / 2), photo);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    QLinearGradient gradient(0, 0, 0, size.height());
    const QRgb stops[2][3] = {{0x55F4F8FC, 0x88FFFFFF, 0xAAE8F0F6}, {0x1408141F, 0x220B1C2C, 0x55071018}};
    const auto &colors = stops[brightness == Brightness::Dark ? 1 : 0];
    for (int i = 0; i < 3; ++i)
        gradient.setColorAt(i / 2.0, QColor::fromRgba(colors[i]));
    painter.fillRect(image.rect(), gradient);
    return image;
}

// Composed pictures shared by every backdrop of the process (the sign-in
// screen's, the shell's, a page's), by size and theme: a new screen of the
// same window finds its picture made. The last few are kept.
QImage sharedComposed(QSize size, Brightness brightness)
{
    struct Entry
    {
        QSize size;
        Brightness brightness;
        QImage image;
    };
    static std::vector<Entry> recent; // newest first
    constexpr size_t kKept = 4;
    const auto found = std::find_if(recent.begin(), recent.end(),
        [&](const Entry &entry) { return entry.size == size && entry.brightness == brightness; });
    if (found != recent.end()) {
        std::rotate(recent.begin(), found, found + 1);
        return recent.front().image;
    }
    recent.insert(recent.begin(), Entry{size, brightness, compose(size, brightness)});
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
    Blurred &entry = m_blurred[int(std::lround(sigma * 10))];
    const Brightness now = brightness();
    const bool stale = entry.image.isNull() || entry.size != size() || entry.brightness != now;
    if (stale && !(m_settleTimer.isActive() && entry.brightness == now && !entry.image.isNull())) {
        // Blur a smaller copy: a wide blur keeps no detail a full-size one
        // would, and it costs a fraction of the time.
        const qreal factor = std::clamp(std::floor(sigma / 3), 1.0, 4.0);
        const QImage &sharp = composed();
        const QSize small = (QSizeF(sharp.size()) / factor).toSize().expandedTo(QSize(1, 1));
        entry.image
            = gaussianBlurred(sharp.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), sigma / factor);
        entry.factor = factor;
        entry.size = size();
        entry.brightness = now;
        ++m_blurCount;
    }
    return entry;
}

void AtmosphereBackdrop::paintBlurredBehind(
    QPainter &painter, const QWidget *panel, const QPainterPath &shape, qreal sigma)
{
    if (size().isEmpty())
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
