#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

// Wheel notches over the middle of widget (positive: up, negative: down),
// delivered as the window system would, so an ignored wheel goes on to the
// parents.
inline void wheelOver(QWidget *widget, int notches = -1)
{
    const QPointF local = widget->rect().center();
    QWheelEvent event(local, widget->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(widget, &event);
}
