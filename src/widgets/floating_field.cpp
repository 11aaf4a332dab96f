/*
 * Keeps one text field, its label and its helper line in step with focus, text and theme. Each
 * trigger (typing, focus moving in or out, a palette change, a new label or helper) ends in
 * refresh(), which works out the whole look again from the current state. No state is kept for
 * "floating": it is asked from the line edit each time, so it cannot go stale.
 */
#include "widgets/floating_field.h"

#include "theme/velko_surfaces.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QFont smallFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setPixelSize(12);
    return font;
}

} // namespace

FloatingField::FloatingField(const QString &key, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_edit(new QLineEdit(this))
    , m_helper(new QLabel(this))
{
    setObjectName(key + QStringLiteral("-box"));
    m_edit->setObjectName(key);
    m_label->setObjectName(key + QStringLiteral("-label"));
    m_helper->setObjectName(key + QStringLiteral("-helper"));
    m_label->setFont(smallFont(m_label));
    m_helper->setFont(smallFont(m_helper));
    m_helper->setWordWrap(false);
    m_edit->setMinimumHeight(44);
    // The label belongs to the field: a click on it goes to the field below.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Giving focus to the box puts the cursor in the line edit, so callers need not reach for
    // edit().
    setFocusProxy(m_edit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(m_helper);
    m_helper->hide();

    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textChanged, this, &FloatingField::refresh);
    refresh();
}

void FloatingField::setLabel(const QString &label)
{
    m_text = label;
    m_label->setText(label);
    m_edit->setAccessibleName(label);
    refresh();
}

void FloatingField::setHelper(const QString &helper, bool keepLine)
{
    // Set before refresh(), which reads it to choose the helper's colour.
    m_helperShown = !helper.isEmpty();
    // A blank keeps the line's height without showing anything.
    m_helper->setText(m_helperShown ? helper : QStringLiteral(" "));
    m_helper->setAccessibleName(helper);
    m_helper->setVisible(m_helperShown || keepLine);
    refresh();
}

bool FloatingField::isFloating() const
{
    return m_edit->hasFocus() || !m_edit->text().isEmpty();
}

bool FloatingField::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has already moved the focus when these events arrive, so hasFocus() gives the new state
    // here. The event is only watched and still reaches the line edit.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refresh();
    return QWidget::eventFilter(watched, event);
}

void FloatingField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        refresh();
    QWidget::changeEvent(event);
}

void FloatingField::refresh()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const bool floating = isFloating();
    // Resting, the label is the text in the empty field; floating, it is the
    // line above, which is always there so the field never jumps.
    m_edit->setPlaceholderText(floating ? QString() : m_text);
    QColor labelColour = surfaces.accent;
    if (!floating)
        labelColour.setAlpha(0);
    setTextColor(m_label, labelColour);
    QColor helperColour = surfaces.mutedInk;
    if (!m_helperShown)
        helperColour.setAlpha(0);
    setTextColor(m_helper, helperColour);
    QPalette palette = m_edit->palette();
    // The placeholder colour lives in the palette. Comparing first spares the line edit a palette
    // change and repaint on every keystroke.
    if (palette.color(QPalette::PlaceholderText) != surfaces.mutedInk) {
        palette.setColor(QPalette::PlaceholderText, surfaces.mutedInk);
        m_edit->setPalette(palette);
    }
}
