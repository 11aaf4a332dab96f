/*
 * Gives marked item views a plain widget interface through a QAccessible factory that recognises
 * them by a property.
 */
#include "widgets/row_widgets_accessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QVariant>

namespace {

constexpr char kRowWidgetsMark[] = "kestrovaneRowWidgets";

QAccessibleInterface *rowWidgetsAccessible(const QString &, QObject *object)
{
    auto *view = qobject_cast<QAbstractItemView *>(object);
    // Null leaves unmarked views and other objects to the remaining factories or Qt's default.
    if (!view || !view->property(kRowWidgetsMark).toBool())
        return nullptr;
    return new QAccessibleWidget(view, QAccessible::List);
}

} // namespace

void exposeRowWidgets(QAbstractItemView *view)
{
    // One factory serves all marked views, so later calls only set the mark.
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(rowWidgetsAccessible);
    }
    view->setProperty(kRowWidgetsMark, true);
}
