/*
 * Turns a push button into a chip through its checkable flag, cursor and style sheet; choiceChip
 * makes the button and sends it through the same styling, so both ways give the same look.
 */
#include "widgets/choice_chip.h"

#include <QPushButton>

void styleChoiceChip(QPushButton *button)
{
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgba(20,184,166,0.6); border-radius: 14px; "
                                         "padding: 4px 12px; background: transparent; }"
                                         "QPushButton:checked { background: rgba(20,184,166,0.3); }"));
}

QPushButton *choiceChip(const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(key);
    styleChoiceChip(button);
    return button;
}
