#include "widgets/scroll_area_accessible.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>

namespace {

QAccessibleInterface *scrollAreaAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String("QScrollArea") && className != QLatin1String("QAbstractScrollArea"))
        return nullptr;
    auto *area = qobject_cast<QAbstractScrollArea *>(object);
    if (!area)
        return nullptr;
    // A plain widget's interface: its children are the area's child widgets,
    // hidden scroll bars included, and child() checks the index.
    return new QAccessibleWidget(area, QAccessible::Client);
}

} // namespace

void installScrollAreaAccessible()
{
    QAccessible::installFactory(scrollAreaAccessible);
}
