#pragma once

// How long an editor's search for dive sites waits after the last keystroke
// before it asks the server: the dive editor's site field and the site
// editor's copy search wait alike.

#include <chrono>

constexpr std::chrono::milliseconds editorSiteSearchDelay{220};
