/*
 * Paints a pill-shaped outlined button by hand and opens a Tripadvisor search when it is clicked.
 * setPlace stores the three strings that the click handler later reads, and its name decides
 * whether the button is enabled. sizeHint and paintEvent measure the label with the same constants
 * and font, so a change to one has to be made in the other or the label no longer fits its
 * outline.
 */
#include "widgets/tripadvisor_text_button.h"

#include "l10n/ui_copy.h"
#include "location/tripadvisor.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr int kLinkIconSize = 16;
constexpr int kGap = 8;
const QMargins kPadding(16, 8, 16, 8);

} // namespace

TripadvisorTextButton::TripadvisorTextButton(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("tripadvisor-open"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The name is tested here as well as in setPlace, so a click that arrives with a blank name
    // starts no search.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_name.trimmed().isEmpty())
            return;
        // The browser opens on its own; a failed launch leaves the screen as it was.
        [[maybe_unused]] auto launch = openTripadvisor(m_area, m_name, m_city);
    });
    retranslate();
    setEnabled(false);
}

void TripadvisorTextButton::setPlace(const QString &name, const QString &area, const QString &city)
{
    m_name = name;
    m_area = area;
    m_city = city;
    // A name of spaces alone counts as blank, but the stored name keeps its spaces.
    setEnabled(!name.trimmed().isEmpty());
}

void TripadvisorTextButton::retranslate()
{
    setText(UiCopy::t("tripadvisorOpen"));
    setAccessibleName(text());
    // The new text can have another width, and a layout asks for sizeHint again only after this
    // call.
    updateGeometry();
}

void TripadvisorTextButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QPushButton::changeEvent(event);
}

QSize TripadvisorTextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The height is at least 40: with a 15 pixel font the content needs 8 + 16 + 8 = 32, so 40 is
    // used.
    return {kPadding.left() + kLinkIconSize + kGap + metrics.horizontalAdvance(text()) + kPadding.right(),
        std::max(40, kPadding.top() + std::max(kLinkIconSize, metrics.height()) + kPadding.bottom())};
}

void TripadvisorTextButton::paintEvent(QPaintEvent *)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink = surfaces.accent;
    QColor outline = surfaces.panelBorder;
    if (!isEnabled()) {
        ink = surfaces.mutedInk;
        ink.setAlphaF(0.6f);
    }
    // The half pixel inset puts the centre of the 1 pixel outline on pixel centres, which keeps it
    // sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    if (isEnabled() && (isDown() || underMouse() || hasFocus())) {
        QColor layer = surfaces.accent;
        layer.setAlphaF(isDown() ? 0.16f : 0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(layer);
        p.drawRoundedRect(box, radius, radius);
    }
    p.setPen(QPen(hasFocus() ? surfaces.accent : outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, radius, radius);

    const QFontMetrics metrics(font());
    const int contentWidth = kLinkIconSize + kGap + metrics.horizontalAdvance(text());
    // Centres icon and text together: content of 120 in a width of 200 starts at 40. In a button
    // too narrow for that, the left padding of 16 is the least.
    int x = std::max(kPadding.left(), (width() - contentWidth) / 2);
    p.setPen(ink);
    p.setFont(materialIconFont(kLinkIconSize));
    p.drawText(QRect(x, 0, kLinkIconSize, height()), Qt::AlignCenter, QString(QChar(MaterialIcon::openInNew)));
    x += kLinkIconSize + kGap;
    p.setFont(font());
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
