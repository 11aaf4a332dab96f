#pragma once

class QWidget;

// A value control (combo box, spin box) inside a scrolling form takes the
// mouse wheel only once it has the keyboard focus; until then the wheel
// scrolls the form, so a diver scrolling past a field never changes it.
// Also gives the control a click-or-tab focus policy.
void takeWheelOnlyWhenFocused(QWidget *control);
