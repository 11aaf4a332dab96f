#include "widgets/clear_scroll_area.h"

#include <QScrollArea>

QScrollArea *clearScrollArea(Qt::Orientation scrolls, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    if (scrolls == Qt::Vertical)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area, its viewport and the rows set in it (which the area gives a
    // filled background) are clear; the scroll bars, which sit in containers
    // of their own, keep the style's look.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport, "
                                         "QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    return scroll;
}
