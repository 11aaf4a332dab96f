#pragma once

// A tick box that fills its row in a list of names or dives: a press anywhere
// on the row ticks it, not only on its square and label.

#include <QCheckBox>

class RowCheckBox final : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};
