/*
 * Searches the context's whole window for a shell, giving nullptr when there is none.
 */
#include "shell/globe_scope.h"

#include "shell/app_shell.h"

#include <QWidget>

GlobeSelectionController *GlobeScope::of(const QWidget *context)
{
    if (!context)
        return nullptr;
    const AppShell *shell = context->window()->findChild<AppShell *>();
    return shell ? &shell->selection() : nullptr;
}
