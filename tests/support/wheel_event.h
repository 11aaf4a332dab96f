#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

// Wheel notches at a point of widget (positive: up, negative: down),
// delivered as the window system would, so an ignored wheel goes on to the
// parents; wheelOver turns it over the widget's middle.
inline void wheelAt(QWidget *widget, QPointF local, int notches = -1)
{
    QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
}

inline void wheelOver(QWidget *widget, int notches = -1)
{
    wheelAt(widget, widget->rect().center(), notches);
}
