/*
 * Paints the logbook's pill buttons by hand and builds the rows' three-dot menu button on top of
 * them. The setters store a value and ask for a repaint, and paintEvent works out fill, hover
 * layer and ink afresh from that state. sizeHint and paintEvent use the same font, padding and 4
 * px gap between glyph and text, so they have to change together or texts get cut. The menu button
 * builds a new QMenu at each press, and logbookOverflowMenuOf finds that menu again from the plain
 * button pointer callers hold.
 */
#include "features/logbook/logbook_buttons.h"

#include "data/checked_round.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

ToolbarButton::ToolbarButton(Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolbarButton::setGlyph(char16_t icon)
{
    if (icon == m_look.icon)
        return;
    m_look.icon = icon;
    // Going from no glyph to one widens a button with text by iconSize + 4, so the layout has to
    // ask for sizeHint again before the repaint.
    updateGeometry();
    update();
}

void ToolbarButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Selection changes colours and not the size, so a repaint is enough.
    update();
}

QFont ToolbarButton::textFont() const
{
    QFont font = this->font();
    font.setPixelSize(m_look.textPixels);
    font.setWeight(QFont::Weight(m_look.textWeight));
    return font;
}

QSize ToolbarButton::sizeHint() const
{
    // Without text the button is a square of its height, which the half-height radius turns into a
    // disc; padding and icon size play no part.
    if (text().isEmpty())
        return {m_look.height, m_look.height};
    // The exact advance rounded up, and a pixel either side: eliding compares
    // in fractions, so a width rounded down would cut the word it was made for.
    int width
        = 2 * m_look.padding + clampedRound<int>(std::ceil(QFontMetricsF(textFont()).horizontalAdvance(text()))) + 2;
    // With the default look and a text 40.3 px wide: 2 * 8 + 41 + 2 = 59, and a glyph adds 20 + 4,
    // giving 83.
    if (m_look.icon)
        width += m_look.iconSize + 4;
    return {width, m_look.height};
}

void ToolbarButton::paintEvent(QPaintEvent *)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
    const QColor accent = kTeal;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    QColor fill = Qt::transparent;
    // Selected outranks tonal; a button that is neither keeps the transparent fill.
    if (m_selected) {
        fill = accent;
        fill.setAlphaF(0.28f);
    } else if (m_look.tonal) {
        fill = surfaces.chipFill;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    // A press outranks hover, and keyboard focus looks the same as hover. The layer goes over the
    // fill, so it shows on selected and tonal buttons too.
    const qreal layer = isDown() ? 0.12 : (underMouse() || hasFocus()) ? 0.08 : 0;
    if (layer > 0) {
        QColor state = surfaces.ink;
        state.setAlphaF(float(layer));
        painter.setBrush(state);
        painter.drawRoundedRect(box, radius, radius);
    }

    QColor ink = m_selected ? accent : surfaces.ink;
    if (!isEnabled())
        ink.setAlphaF(0.38f);
    painter.setPen(ink);
    if (text().isEmpty()) {
        painter.setFont(materialIconFont(m_look.iconSize));
        painter.drawText(rect(), Qt::AlignCenter, QString(QChar(m_look.icon)));
        return;
    }
    int x = m_look.padding;
    if (m_look.icon) {
        painter.setFont(materialIconFont(m_look.iconSize));
        painter.drawText(QRect(x, 0, m_look.iconSize, height()), Qt::AlignCenter, QString(QChar(m_look.icon)));
        x += m_look.iconSize + 4;
    }
    painter.setFont(textFont());
    const QFontMetrics metrics(textFont());
    // At the 83 px of the sizeHint example x is 32 here, which leaves 83 - 32 - 8 = 43 px for a
    // 40.3 px text, so eliding starts when a layout gives less than the hint.
    painter.drawText(QRect(x, 0, width() - x - m_look.padding, height()), Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(text(), Qt::ElideRight, width() - x - m_look.padding));
}

void ToolbarButton::enterEvent(QEnterEvent *event)
{
    // paintEvent reads underMouse(), so the hover layer changes with a repaint on entering and on
    // leaving.
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarButton::leaveEvent(QEvent *event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

namespace {

// The three-dot button; its entries follow the language.
class OverflowMenuButton : public ToolbarButton
{
public:
    OverflowMenuButton(
        QList<LogbookMenuEntry> entries, std::function<void(const QString &)> onSelected, QWidget *parent)
        : ToolbarButton({.icon = MaterialIcon::moreVert, .iconSize = 20, .height = 36, .tonal = false}, parent)
        , m_entries(std::move(entries))
        , m_onSelected(std::move(onSelected))
    {
        connect(this, &QAbstractButton::clicked, this, [this] { open(); });
        retranslate();
    }

    // The menu deletes itself after closing and the QPointer then reads null, which is how
    // logbookOverflowMenuOf can tell that none is open.
    QPointer<QMenu> menu;

protected:
    void changeEvent(QEvent *event) override
    {
        // This renews the tooltip and the accessible name. A menu that is already open keeps its
        // labels, and the next press builds one in the new language.
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        ToolbarButton::changeEvent(event);
    }

private:
    void retranslate()
    {
        setToolTip(UiCopy::t("globeLayerMore"));
        setAccessibleName(toolTip());
    }

    void open()
    {
        // deleteLater leaves the old menu alive until control is back in the event loop, in case
        // it is still handling an event.
        if (menu)
            menu->deleteLater();
        menu = new QMenu(this);
        menu->setObjectName(objectName() + QStringLiteral("-menu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const LogbookMenuEntry &entry : m_entries) {
            QAction *action = menu->addAction(UiCopy::t(entry.labelKey));
            action->setObjectName(entry.key);
            action->setData(entry.value);
            action->setEnabled(entry.enabled);
            const QString value = entry.value;
            // The value is captured by copy, so the handler does not lean on the loop's entry, and
            // an empty onSelected makes a choice do nothing.
            connect(action, &QAction::triggered, this, [this, value] {
                if (m_onSelected)
                    m_onSelected(value);
            });
        }
        // popup() returns at once, so open() ends while the menu is still showing; a choice
        // arrives later through triggered.
        menu->popup(mapToGlobal(QPoint(0, height())));
    }

    QList<LogbookMenuEntry> m_entries;
    std::function<void(const QString &)> m_onSelected;
};

} // namespace

QAbstractButton *logbookOverflowMenu(const QList<LogbookMenuEntry> &entries, const QString &key,
    std::function<void(const QString &value)> onSelected, QWidget *parent)
{
    auto *button = new OverflowMenuButton(entries, std::move(onSelected), parent);
    button->setObjectName(key);
    return button;
}

QMenu *logbookOverflowMenuOf(QAbstractButton *button)
{
    // OverflowMenuButton has no Q_OBJECT of its own, so qobject_cast could not tell it from other
    // toolbar buttons. A null or different button gives null.
    auto *overflow = dynamic_cast<OverflowMenuButton *>(button);
    return overflow ? overflow->menu.data() : nullptr;
}
