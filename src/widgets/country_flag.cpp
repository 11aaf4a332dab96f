/*
 * Shows a country's flag as a loaded picture, or as an emoji when there is no address or the load
 * fails. Each change of flag goes through reload(), which works out the address, takes a cached
 * picture or asks for one, and refreshes the spoken name. showsFallback() is the shared test
 * behind the state, the size hint and the painting, so the three agree. The size policy is fixed,
 * so whatever alters the hint must also call updateGeometry().
 */
#include "widgets/country_flag.h"

#include "api/deployment.h"
#include "data/checked_round.h"
#include "data/countries.h"
#include "widgets/network_image_loader.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

QFont emojiFont(int size)
{
    QFont font;
    // The colour emoji font draws a pair of regional letters as a flag.
    font.setFamilies({QStringLiteral("Noto Color Emoji")});
    // At least 1, because Qt does not accept a pixel size of 0.
    font.setPixelSize(std::max(1, clampedRound<int>(0.9 * size)));
    return font;
}

} // namespace

QUrl countryFlagUrl(const QString &code, const QString &imageUrl)
{
    if (!imageUrl.trimmed().isEmpty())
        return QUrl(imageUrl.trimmed());
    // A code that is not two characters long gives an empty address, which showsFallback() reads
    // as a flag without a picture. A code of " PT " is trimmed and lowered, and its path ends in
    // /w40/pt.png.
    const QString lower = code.trimmed().toLower();
    if (lower.size() != 2)
        return {};
    QString host = Deployment::current().flagImageHost;
    // The path added below brings its own slash.
    while (host.endsWith(u'/'))
        host.chop(1);
    const QString origin = host.contains(QStringLiteral("://")) ? host : QStringLiteral("https://") + host;
    return QUrl(origin + QStringLiteral("/w40/") + QString::fromLatin1(QUrl::toPercentEncoding(lower))
        + QStringLiteral(".png"));
}

CountryFlag::CountryFlag(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

CountryFlag::CountryFlag(const QString &code, const QString &emoji, int size, QWidget *parent)
    : CountryFlag(parent)
{
    m_size = size;
    setFlag(code, emoji);
}

void CountryFlag::setFlag(const QString &code, const QString &emoji, const QString &imageUrl)
{
    m_code = code;
    m_emoji = emoji;
    m_imageUrl = imageUrl;
    reload();
}

void CountryFlag::setFlagSize(int size)
{
    if (size == m_size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

void CountryFlag::reload()
{
    // Numbers this request, so that an answer arriving after a later setFlag is dropped and cannot
    // put the former country's flag back.
    const quint64 generation = ++m_generation;
    m_address = countryFlagUrl(m_code, m_imageUrl);
    // Cleared before the load, so the former flag does not stand for the new country meanwhile.
    m_picture = QImage();
    m_failed = false;
    if (!m_address.isEmpty()) {
        NetworkImageLoader &loader = NetworkImageLoader::shared();
        m_picture = loader.cached(m_address);
        if (m_picture.isNull()) {
            QPointer<CountryFlag> self(this);
            loader.load(m_address, this, [self, generation](const QImage &image) {
                if (!self || self->m_generation != generation)
                    return;
                self->m_picture = image;
                self->m_failed = image.isNull();
                // A failure changes the hint too: at size 20 the box goes from 28 by 20 to a
                // square of 20, or wider if the emoji needs it.
                self->updateGeometry();
                self->update();
            });
        }
    }
    retranslate();
    updateGeometry();
    update();
}

bool CountryFlag::showsFallback() const
{
    return m_address.isEmpty() || m_failed;
}

CountryFlag::Shows CountryFlag::shows() const
{
    if (!showsFallback())
        return m_picture.isNull() ? Shows::Loading : Shows::Picture;
    return m_emoji.isEmpty() ? Shows::Empty : Shows::Emoji;
}

QSize CountryFlag::sizeHint() const
{
    if (!showsFallback())
        return {clampedRound<int>(1.4 * m_size), m_size};
    if (!m_emoji.isEmpty()) {
        const QFontMetrics metrics(emojiFont(m_size));
        return {std::max(m_size, metrics.horizontalAdvance(m_emoji)), m_size};
    }
    return {m_size, m_size};
}

void CountryFlag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!showsFallback()) {
        if (m_picture.isNull())
            return;
        // Cover: fill the box, cutting what overflows on one axis.
        const QSizeF box = size();
        const QSizeF source = m_picture.size();
        // The larger ratio wins. A 40 by 30 picture in a 28 by 20 box has ratios 0.7 and 0.67, so
        // 0.7 shows the full width and about 28.6 of the 30 rows, cut evenly at top and bottom.
        const qreal scale = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        const QRectF from((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2, shown.width(),
            shown.height());
        p.drawImage(QRectF(QPointF(0, 0), box), m_picture, from);
        return;
    }
    if (!m_emoji.isEmpty()) {
        p.setFont(emojiFont(m_size));
        p.drawText(rect(), Qt::AlignCenter, m_emoji);
    }
}

void CountryFlag::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void CountryFlag::retranslate()
{
    // Read aloud as the country's name in the interface language.
    const WorldCountry *country = countryByCode(m_code.trimmed());
    // A code with no known country is read out as it is.
    setAccessibleName(country ? country->name() : m_code.trimmed());
}
