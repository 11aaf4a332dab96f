#pragma once

#include <QString>

// QSettings guards every write with a lock file beside the settings file
// ("<file>.lock", a QLockFile). A lock left behind by an instance killed while
// it wrote (often empty: it died between creating and filling it) names no
// process that QLockFile could check, so the next write waits the full 30 s
// until the file counts as stale by age, on the UI thread.
//
// Removes the lock file of settingsFile when no live holder has it: every
// QLockFile holds a flock on its file for as long as it is locked, so a lock
// file whose flock can be taken is a leftover. Returns whether one was removed.
bool clearStaleSettingsLock(const QString &settingsFile);
