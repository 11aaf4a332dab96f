#pragma once

// A chip of a choice among a few: a checkable button with a teal outline,
// filled a little when checked.

class QPushButton;
class QString;
class QWidget;

// Makes button such a chip: checkable, with the hand cursor and the outline.
void styleChoiceChip(QPushButton *button);

// A new chip keyed key.
QPushButton *choiceChip(const QString &key, QWidget *parent = nullptr);
