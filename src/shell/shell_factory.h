#pragma once

#include "shell/app_window.h"

#include <functional>
#include <memory>

class ShellDestinations;

// The signed-in home of the application: an AppShell over the destinations
// made by makeDestinations, wired to the root (sign-out, session changes,
// the desktop's animation setting).
ShellFactory appShellFactory(std::function<std::shared_ptr<ShellDestinations>()> makeDestinations);
