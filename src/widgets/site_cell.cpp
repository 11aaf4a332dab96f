#include "widgets/site_cell.h"

#include "l10n/ui_copy.h"
#include "map/marker_clusters.h"
#include "theme/material_icons.h"
#include "widgets/remote_photo.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

namespace {

// The badge's circle, over the ring's upper right.
QRectF badgeRect(const QRect &ring)
{
    constexpr qreal across = 24;
    return {ring.right() - across * 0.6, ring.top() - across * 0.4, across, across};
}

// Labels and buddy names come from the server: a tooltip that Qt would take
// for rich text is handed over escaped, so it shows as typed.
QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

SiteCell::SiteCell(const GlobeMarker &marker, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_marker(marker)
    , m_look(std::move(look))
    , m_photo(new RemotePhoto(marker->photoUrl, ringInnerEmphasised * 2, nullptr, this))
{
    setObjectName(keyOf(marker));
    setFixedSize(side, side);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Clicks land on the pin, never on the photo inside it.
    m_photo->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only the ring and the badge take clicks: the corners of the square
    // belong to whatever lies below.
    // Its size is the selected ring's, with the glow and the badge.
    constexpr int start = (side - ringInnerEmphasised) / 2;
    const QRect widest(start, start, ringInnerEmphasised, ringInnerEmphasised);
    constexpr int glow = ringWidth + 6;
    QRegion taken(widest.adjusted(-glow, -glow, glow, glow), QRegion::Ellipse);
    taken += QRegion(badgeRect(widest).toAlignedRect().adjusted(-1, -1, 1, 1), QRegion::Ellipse);
    setMask(taken);
    describe();
}

void SiteCell::setMarker(const GlobeMarker &marker, Look look)
{
    m_marker = marker;
    m_look = std::move(look);
    describe();
    update();
}

QString SiteCell::keyOf(const GlobeMarker &marker)
{
    return QStringLiteral("site-cell-") + marker->siteId + u'-' + marker->photoUrl.value_or(QStringLiteral("none"));
}

QColor SiteCell::ringColour() const
{
    if (m_look.wishListed || m_marker->layer == u"horizon")
        return QColor::fromRgba(m_look.selected ? wishSelectedColour : wishColour);
    return m_look.layerColour;
}

QRect SiteCell::ringRect() const
{
    const int inner = m_look.selected || m_look.hovering ? ringInnerEmphasised : ringInner;
    return {(side - inner) / 2, (side - inner) / 2, inner, inner};
}

void SiteCell::describe()
{
    const QString label = clusterDisplayLabel(m_marker);
    const QString layer = m_marker.sourceLabel();
    setToolTip(plainToolTip(label + QStringLiteral(" · ") + layer));
    setAccessibleName(UiCopy::t(
        "sitePinSpoken", {{"label", label}, {"layer", layer}, {"count", QString::number(m_marker->diveCount)}}));
    m_photo->setGeometry(ringRect());
    m_photo->setCornerRadius(ringRect().width() / 2.0);
}

bool SiteCell::hitButton(const QPoint &pos) const
{
    return mask().contains(pos);
}

void SiteCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(ringRect());
    const QColor colour = ringColour();

    if (m_look.selected) {
        QColor glow = colour;
        glow.setAlphaF(0.35);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(ring.adjusted(-ringWidth - 5, -ringWidth - 5, ringWidth + 5, ringWidth + 5));
    }
    // The ring, then the empty photo with its diver, which the photo covers
    // once it has loaded.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(ring.adjusted(-ringWidth, -ringWidth, ringWidth, ringWidth));
    painter.setBrush(QColor::fromRgba(emptyPhotoColour));
    painter.drawEllipse(ring);
    if (!m_photo->hasPicture()) {
        painter.setFont(materialIconFont(int(ring.width() / 2)));
        painter.setPen(m_look.layerColour);
        painter.drawText(ring, Qt::AlignCenter, QString(QChar(MaterialIcon::scubaDiving)));
    }

    if (m_marker->clustered > 1) {
        const QRectF badge = badgeRect(ringRect());
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(colour);
        painter.drawEllipse(badge);
        QFont font = this->font();
        font.setPixelSize(m_marker->clustered > 99 ? 9 : 11);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, QString::number(m_marker->clustered));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring.adjusted(-ringWidth - 3, -ringWidth - 3, ringWidth + 3, ringWidth + 3));
    }
}
