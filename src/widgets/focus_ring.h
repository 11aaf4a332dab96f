#pragma once

// The keyboard focus of a control whose face is covered by child widgets (a
// picture, a shade): an outline drawn above them while the control has the
// focus, so a diver moving with Tab sees where they are.

#include <QColor>

class QWidget;

// Draws the ring on owner while it has the focus, inside its edge, with the
// given corner radius.
void installFocusRing(QWidget *owner, qreal radius, QColor colour);
