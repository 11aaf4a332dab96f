#include "widgets/taxon_thumb.h"

#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/remote_photo.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr char16_t kLeaf = 0xea35; // eco
constexpr char16_t kGrass = 0xf205; // grass
constexpr qreal kLifeRadius = 12;

char16_t kingdomIcon(const QString &kingdom)
{
    if (kingdom == QLatin1String("plantae"))
        return kLeaf;
    if (kingdom == QLatin1String("algae"))
        return kGrass;
    // Animals land here, and so does an empty or unknown kingdom.
    return MaterialIcon::setMeal;
}

} // namespace

TaxonThumb::TaxonThumb(const std::optional<QString> &url, int size, QWidget *parent)
    : TaxonThumb(url, size, false, MaterialIcon::setMeal, parent)
{ }

TaxonThumb *TaxonThumb::life(const std::optional<QString> &url, const QString &kingdom, int size, QWidget *parent)
{
    // A "placeholder:" address is dropped here, so the constructor sees no address and never
    // starts a load.
    return new TaxonThumb(isRealPhoto(url) ? url : std::nullopt, size, true, kingdomIcon(kingdom), parent);
}

TaxonThumb::TaxonThumb(const std::optional<QString> &url, int size, bool life, char16_t icon, QWidget *parent)
    : QWidget(parent)
    , m_life(life)
    , m_icon(icon)
    , m_fallback(new QLabel(QString(QChar(icon))))
{
    setFixedSize(size, size);
    // A size of 30 gives 16 px; the lower bound keeps a tiny size from asking for a 0 px font.
    m_fallback->setFont(materialIconFont(std::max(1, int(size * 0.55))));
    m_fallback->setAlignment(Qt::AlignCenter);
    setTextColor(m_fallback, kTeal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (url && !url->trimmed().isEmpty()) {
        auto *photo = new RemotePhoto(url, size * 2, m_fallback, this);
        // Half the side makes the square a circle.
        photo->setCornerRadius(m_life ? kLifeRadius : size / 2.0);
        m_photo = photo;
        layout->addWidget(photo);
    } else {
        m_fallback->setParent(this);
        layout->addWidget(m_fallback);
    }
}

bool TaxonThumb::isRealPhoto(const std::optional<QString> &url)
{
    return url && !url->trimmed().isEmpty() && !url->startsWith(QLatin1String("placeholder:"));
}

bool TaxonThumb::showsFallback() const
{
    // The cast holds because only a RemotePhoto is ever stored in m_photo.
    const auto *photo = static_cast<const RemotePhoto *>(m_photo);
    return !photo || !photo->hasPicture();
}

void TaxonThumb::paintEvent(QPaintEvent *)
{
    // The life form's icon lies on a tile of its own, as the picture would.
    if (!m_life || !showsFallback())
        return;
    // A parent paints before its children, so the tile lies under the icon.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor tile = kTeal;
    tile.setAlphaF(0.14);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(rect()), kLifeRadius, kLifeRadius);
}
