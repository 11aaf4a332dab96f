#pragma once

// A scroll area that is only a window onto its content: no frame, no
// background of its own (the surface under it shows through), and the
// content as long as the view across the direction it scrolls in. A
// horizontal one (a strip) also moves with a plain mouse wheel while it has
// room to move that way; a horizontal wheel moves it as Qt's own does.

#include <Qt>

class QScrollArea;
class QWidget;

QScrollArea *clearScrollArea(Qt::Orientation scrolls, QWidget *parent = nullptr);
