#pragma once

#include "api/logbook_settings.h"

class LogbookPrefs;
class QWidget;

// The signed-in account's logbook preferences for every page and sheet of a
// window: the root installs them while signed in, and any widget finds them
// through its window (sheets and pages on the overlay layer included). Signed
// out there are none, and screens use metric units and Celsius.
class LogbookPrefsScope
{
public:
    // prefs null removes the root's preferences.
    static void install(QWidget *root, LogbookPrefs *prefs);
    // The preferences in effect at widget, or none.
    static LogbookPrefs *maybeOf(const QWidget *widget);
    // Their settings, or the defaults without any.
    static LogbookSettings settingsOf(const QWidget *widget);
};
