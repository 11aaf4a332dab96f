#include "widgets/brand_lockup.h"

#include "data/checked_round.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace {

const QPixmap &wordmark()
{
    static const QPixmap pixmap(QStringLiteral(":/assets/brand/official-wordmark.png"));
    return pixmap;
}

// The wordmark for a dark ground: its navy lettering in the dark theme's
// light ink, the mark's teal and white as they are. A light box behind the
// lettering would stand out of every dark screen as a white patch.
const QPixmap &darkWordmark()
{
    static const QPixmap pixmap = [] {
        QImage image = wordmark().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRgb light = 0xE8F1F8;
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = line[x];
                // The lettering's navy, at any coverage of its edges.
                if (qAlpha(pixel) > 0 && qRed(pixel) < 40 && qGreen(pixel) < 60 && qBlue(pixel) < 80)
                    line[x] = (pixel & 0xFF000000) | light;
            }
        }
        return QPixmap::fromImage(image);
    }();
    return pixmap;
}

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

double aspect()
{
    const QPixmap &image = wordmark();
    return image.isNull() || image.height() == 0 ? 4.9 : double(image.width()) / image.height();
}

// The wordmark image, scaled to fit with smooth filtering; the scaled copy is
// kept until the size changes.
class WordmarkImage : public QWidget
{
public:
    explicit WordmarkImage(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("official-wordmark"));
        setAccessibleName(QStringLiteral("Kestrovane"));
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = isDark(palette());
        const QPixmap &source = dark ? darkWordmark() : wordmark();
        if (source.isNull())
            return;
        const qreal dpr = devicePixelRatioF();
        const QSize target = (QSizeF(source.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio) * dpr).toSize();
        if (m_scaled.size() != target || m_scaledDark != dark) {
            m_scaledDark = dark;
            m_scaled = source.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            m_scaled.setDevicePixelRatio(dpr);
        }
        const QSizeF shown = QSizeF(m_scaled.size()) / dpr;
        QPainter painter(this);
        painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), m_scaled);
    }

private:
    QPixmap m_scaled;
    bool m_scaledDark = false;
};

} // namespace

const QMargins BrandLockup::padding(8, 6, 8, 6);

void BrandLockup::prepare()
{
    wordmark();
}

BrandLockup::BrandLockup(int height, QWidget *parent)
    : QWidget(parent)
    , m_height(height)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding);
    m_wordmark = new WordmarkImage(this);
    layout->addWidget(m_wordmark);
    setLockupHeight(height);
}

void BrandLockup::setLockupHeight(int height)
{
    if (height == m_height && m_wordmark->minimumHeight() == height && m_wordmark->maximumHeight() == height)
        return;
    m_height = height;
    m_wordmark->setFixedHeight(height);
    m_wordmark->setMinimumWidth(1);
    updateGeometry();
    update();
}

QSize BrandLockup::sizeHint() const
{
    return {clampedRound<int>(std::ceil(m_height * aspect())) + padding.left() + padding.right(),
        m_height + padding.top() + padding.bottom()};
}

QSize BrandLockup::minimumSizeHint() const
{
    // It scales down to fit a narrow bar.
    return {padding.left() + padding.right() + m_height, m_height + padding.top() + padding.bottom()};
}

void BrandLockup::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        m_wordmark->update();
        update();
    }
    QWidget::changeEvent(event);
}
