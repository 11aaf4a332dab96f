#pragma once

#include <QLocale>
#include <QString>

#include <functional>

// Formatting and reading of numbers, dates and units. Numbers follow the
// operating system's locale; dates follow the UI language.

// The operating system's locale name (for example "nl_NL.UTF-8"), read through
// one replaceable function so that tests can set it.
QString systemLocaleName();
void setSystemLocaleNameSource(std::function<QString()> source);

// The locale numbers are written in.
QLocale numberLocale();

struct DecimalOptions
{
    bool grouping = true;
    int minFractionDigits = 0;
};

// value in the number locale's decimal pattern, with between minFractionDigits
// and maxFractionDigits fraction digits (halves round away from zero).
QString formatDecimal(double value, int maxFractionDigits, DecimalOptions options = {});

// A byte count as B, kB, MB or GB in steps of 1024, one decimal below 10.
QString formatStorageBytes(qint64 bytes);

// A locale name in the formatter's canonical form: "C" becomes "en_ISO"; names
// of four characters or fewer stay; otherwise a "-" or "_" at the third or
// fourth place becomes "_", and the rest is upper-cased when it is shorter
// than four characters ("en-us" gives "en_US", "en_US.UTF-8" stays).
QString canonicalLocaleName(const QString &name);
