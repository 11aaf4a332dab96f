/*
 * Builds a card with a title, a body and a row of actions; pressing an action closes the overlay
 * with that action's value. The constructor fixes the order of the column, and addContent counts
 * back from its end to find its place. Buttons carry their key as object name, by which
 * setActionText finds them again. A retranslate callback runs when it is set and on each language
 * change, so the actions it names should be added before it. The static helpers need no dialog and
 * give other cards the same look.
 */
#include "widgets/alert_dialog.h"

#include "widgets/overlay_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

AlertDialog::AlertDialog(const QString &title, const QString &body, QWidget *parent)
    : QWidget(parent)
{
    // The corners outside the rounded card stay unfilled, so that what lies behind shows there;
    // paintEvent fills the rest.
    setAttribute(Qt::WA_NoSystemBackground);
    setAccessibleName(title);
    setAccessibleDescription(body);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);

    m_title = makeTitle(QStringLiteral("dialog-title"), this);
    m_title->setText(title);
    column->addWidget(m_title);
    column->addSpacing(16);

    m_body = makeBody(QStringLiteral("dialog-body"), this);
    m_body->setText(body);
    column->addWidget(m_body);
    // This space and the row of actions are the last two items of the column, and addContent
    // depends on that.
    column->addSpacing(24);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(8);
    // The stretch comes before the buttons and takes the spare width, which pushes them to the far
    // end in the order they are added.
    m_actions->addStretch(1);
    column->addLayout(m_actions);
}

void AlertDialog::addContent(QWidget *widget)
{
    // The cast holds as long as the constructor installs a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Before the space above the actions and the actions themselves.
    const int at = column->count() - 2;
    // A new dialog has five items, so at is 3: the space goes in at 3, the widget at 4, and the
    // last two move to 5 and 6. A second call finds seven items and starts at 5, below the first
    // widget.
    column->insertSpacing(at, 12);
    column->insertWidget(at + 1, widget);
}

QPushButton *AlertDialog::addAction(const QString &key, const QString &text, QVariant value, ActionStyle style)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(key);
    button->setAccessibleName(text);
    button->setAutoDefault(true); // Enter presses the focused action
    styleAction(button, style);
    // The closure owns its value, so it outlasts the call that added the action.
    connect(button, &QPushButton::clicked, this, [this, value = std::move(value)] { OverlayHost::close(this, value); });
    m_actions->addWidget(button);
    return button;
}

void AlertDialog::setTexts(const QString &title, const QString &body)
{
    m_title->setText(title);
    m_body->setText(body);
    setAccessibleName(title);
    setAccessibleDescription(body);
}

void AlertDialog::setActionText(const QString &key, const QString &text)
{
    // An unknown key is passed over, so one callback can serve dialogs with and without an action.
    // The search covers all descendants: a push button in added content must not share an action's
    // key.
    if (auto *button = findChild<QPushButton *>(key)) {
        button->setText(text);
        button->setAccessibleName(text);
    }
}

void AlertDialog::setRetranslate(std::function<void(AlertDialog &)> retranslate)
{
    m_retranslate = std::move(retranslate);
    // An empty function removes the callback and leaves the present texts as they are.
    if (m_retranslate)
        m_retranslate(*this);
}

void AlertDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && m_retranslate)
        m_retranslate(*this);
    QWidget::changeEvent(event);
}

QLabel *AlertDialog::makeTitle(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(22);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QLabel *AlertDialog::makeBody(const QString &key, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText); // texts may come from the server
    QFont font = label->font();
    font.setPixelSize(14);
    label->setFont(font);
    return label;
}

void AlertDialog::styleAction(QPushButton *button, ActionStyle style)
{
    // The weight goes on the font, not the style sheet: the button sizes
    // itself by its font, and a bolder sheet font would be clipped.
    QFont font = button->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumSize(64, 40);
    // A transparent border in every state keeps the focus ring from
    // changing the button's size.
    if (style == ActionStyle::Filled) {
        // At the minimum height of 40 px a radius of 20 rounds the ends to half circles. The focus
        // ring takes the text colour, as one in the highlight colour would merge with the fill.
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: palette(highlight); color: palette(highlighted-text);"
                           " border: 2px solid transparent; border-radius: 20px; padding: 0 22px; }"
                           "QPushButton:focus { border-color: palette(window-text); }"));
    } else {
        // With no fill behind it, the ring can use the highlight colour here.
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: palette(highlight);"
                                             " border: 2px solid transparent; border-radius: 20px; padding: 0 12px; }"
                                             "QPushButton:hover { background: rgba(127,127,127,0.12); }"
                                             "QPushButton:focus { border-color: palette(highlight); }"));
    }
}

void AlertDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 28, 28);
    painter.fillPath(card, palette().color(QPalette::Window));
}
