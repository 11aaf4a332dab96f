/*
 * Keeps one process-wide table from root widgets to their logbook preferences; a lookup climbs the
 * parent widgets, so the nearest installed root wins.
 */
#include "widgets/logbook_prefs_scope.h"

#include "data/logbook_prefs.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

QHash<const QWidget *, QPointer<LogbookPrefs>> &prefsScopes()
{
    static QHash<const QWidget *, QPointer<LogbookPrefs>> roots;
    return roots;
}

} // namespace

void LogbookPrefsScope::install(QWidget *root, LogbookPrefs *prefs)
{
    if (!prefs) {
        prefsScopes().remove(root);
        return;
    }
    // The table's key is a bare address, so the entry must go when the widget dies, or a later
    // widget at that address would inherit it.
    const bool known = prefsScopes().contains(root);
    prefsScopes().insert(root, prefs);
    if (!known)
        QObject::connect(root, &QObject::destroyed, [root] { prefsScopes().remove(root); });
}

LogbookPrefs *LogbookPrefsScope::maybeOf(const QWidget *widget)
{
    const auto &roots = prefsScopes();
    if (roots.isEmpty())
        return nullptr;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const auto found = roots.constFind(w);
        // The first entry found ends the climb, even if its prefs were deleted and the QPointer
        // gives null.
        if (found != roots.constEnd())
            return found->data();
    }
    return nullptr;
}

LogbookSettings LogbookPrefsScope::settingsOf(const QWidget *widget)
{
    return LogbookPrefs::settingsOf(maybeOf(widget));
}
