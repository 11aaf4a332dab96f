/*
 * Returns a factory that builds a new AppShell on each call, with destinations made afresh by
 * makeDestinations, and connects it to the root window in both directions before handing it back.
 */
#include "shell/shell_factory.h"

#include "shell/app_shell.h"
#include "shell/shell_destinations.h"

ShellFactory appShellFactory(std::function<std::shared_ptr<ShellDestinations>()> makeDestinations)
{
    return [makeDestinations = std::move(makeDestinations)](const ShellContext &context) -> QWidget * {
        auto *shell = new AppShell({.api = context.api,
                                       .offline = context.offline,
                                       .destinations = makeDestinations(),
                                       .theme = &context.root.theme(),
                                       .languages = &context.root.languages()},
            context.session);
        // The sign-out lambda copies this pointer, as the context reference may be gone by the
        // time the signal fires; naming root as the receiver also ends the connection with it.
        AppWindow *root = &context.root;
        QObject::connect(
            shell, &AppShell::signOutRequested, root, [root] { [[maybe_unused]] auto signingOut = root->signOut(); });
        QObject::connect(shell, &AppShell::sessionChanged, root, &AppWindow::onShellSessionChanged);
        QObject::connect(root, &AppWindow::sessionChanged, shell, &AppShell::setSession);
        // A connection delivers only later changes, so the current setting is applied by hand.
        shell->setAnimationsEnabled(root->animationsEnabled());
        QObject::connect(root, &AppWindow::animationsEnabledChanged, shell, &AppShell::setAnimationsEnabled);
        return shell;
    };
}
