/*
 * Walks the widgets below a root depth first, gathers those that Tab can stop at into one list,
 * then links neighbours in that list. Two functions call each other: one follows a layout's items,
 * the other decides whether a widget is a stop, is entered, or both. Sets of placed widgets keep
 * the later pass over children from listing a widget twice.
 */
#include "widgets/tab_order.h"

#include <QLayout>
#include <QList>
#include <QScrollArea>
#include <QSet>
#include <QWidget>

namespace {

bool takesTabFocus(const QWidget *widget)
{
    // A widget with a focus proxy hands its focus on, so it is no stop itself.
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy();
}

void collectTabStops(QWidget *widget, QList<QWidget *> &stops);

void collectLayoutTabStops(QLayout *layout, QList<QWidget *> &stops, QSet<QWidget *> &placed)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget()) {
            placed.insert(widget);
            collectTabStops(widget, stops);
        } else if (QLayout *inner = item->layout()) {
            collectLayoutTabStops(inner, stops, placed);
        }
    }
}

void collectTabStops(QWidget *widget, QList<QWidget *> &stops)
{
    if (takesTabFocus(widget)) {
        stops.append(widget);
        // A focusable control's own parts are its business; a scroll area's content is the page's.
        if (!qobject_cast<QScrollArea *>(widget))
            return;
    }
    if (auto *area = qobject_cast<QScrollArea *>(widget)) {
        if (area->widget())
            collectTabStops(area->widget(), stops);
        return;
    }
    QSet<QWidget *> placed;
    if (QLayout *layout = widget->layout())
        collectLayoutTabStops(layout, stops, placed);
    for (QObject *object : widget->children()) {
        // Child windows such as dialogs have a Tab chain of their own and stay out.
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && !placed.contains(child))
            collectTabStops(child, stops);
    }
}

} // namespace

void chainTabOrderByLayout(QWidget *root)
{
    if (!root)
        return;
    QList<QWidget *> stops;
    QSet<QWidget *> placed;
    if (QLayout *layout = root->layout())
        collectLayoutTabStops(layout, stops, placed);
    for (QObject *object : root->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow() && !placed.contains(child))
            collectTabStops(child, stops);
    }
    // Links run front to back: for A, B, C first A to B, then B to C.
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}
