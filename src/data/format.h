#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

// Formatting and reading of numbers, dates and units. Numbers and prices
// follow the operating system's locale; dates and times follow the UI
// language, which the root hands over with syncSystemLocale.

// ---- Locales ---------------------------------------------------------------

// The operating system's locale name (for example "nl_NL.UTF-8"), read through
// one replaceable function so that tests can set it.
QString systemLocaleName();
void setSystemLocaleNameSource(std::function<QString()> source);

// A locale name in canonical form: "C" becomes "en_ISO", names of up to four
// characters stay as they are, and "nl-nl" or "nl_nl" become "nl_NL" (a rest
// of four or more characters, such as "NL.UTF-8", keeps its case).
QString canonicalizedLocale(const QString &name);

// The locale numbers are written in: the operating system's locale, else the
// platform's.
QLocale numberLocale();

// Sets the locale of dates and times to the canonical form of localeName, or
// without one of the operating system's locale name (the platform's when that
// is empty), and returns that canonical name.
QString syncSystemLocale(const QString &localeName = {});
// Called once at start, before the first window.
void initSystemLocale();
// The canonical name of the locale dates and times are written in.
QString dateLocaleName();

// ---- Numbers ---------------------------------------------------------------

struct DecimalOptions
{
    bool grouping = true;
    int minFractionDigits = 0;
};

// value in the number locale's decimal pattern, with between minFractionDigits
// and maxFractionDigits fraction digits (halves round away from zero).
QString formatDecimal(double value, int maxFractionDigits, DecimalOptions options = {});
// For pre-filling input fields: exactly fractionDigits digits, no grouping.
QString formatInputDecimal(double value, int fractionDigits = 1);
// For input fields: up to maxFractionDigits digits, no grouping.
QString formatInputNumber(double value, int maxFractionDigits = 1);
// A coordinate with exactly fractionDigits digits, a full stop and no grouping
// in every locale, so that it can be copied into any map.
QString formatCoord(double value, int fractionDigits = 5);
// A price: with a currency code the currency's symbol and usual fraction
// digits in the number locale, without one a plain amount.
QString formatCurrencyAmount(const QString &currencyCode, double amount);

// A typed or pasted number: a comma or a full stop as decimal separator,
// grouping, blanks, no-break spaces and a leading U+2212 minus are all read.
std::optional<double> parseLocaleNumber(const QString &text);

struct LatLonPair
{
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const LatLonPair &, const LatLonPair &) = default;
};

// A coordinate pair in degrees from a map link, degrees-minutes-seconds or two
// plain numbers (with hemisphere letters); swapped pairs are put right.
std::optional<LatLonPair> parseLatLonPair(const QString &text);

// How many characters the number and coordinate readers' loops have visited in
// this process so far. Both readers are linear in their input whatever its
// shape: tests compare this count for short and long pastes.
qint64 readerSteps();

// ---- Dates and times -------------------------------------------------------
// Times are written as given: callers convert to local time where they mean it.

// Day, abbreviated month and year in the order of the date locale.
QString formatDate(const QDate &date);
QString formatDate(const QDateTime &time);
// The short weekday and the day of the month in the date locale ("Tue 4").
QString formatWeekdayDay(const QDate &date);
// Whether the system writes times with a 24-hour clock.
bool systemUses24HourClock();
// "HH:mm" on a 24-hour clock, else "h:mm" and the locale's AM or PM marker.
// use24Hour overrides the system's choice.
QString formatTime(const QTime &time, std::optional<bool> use24Hour = std::nullopt);
QString formatTime(const QDateTime &time, std::optional<bool> use24Hour = std::nullopt);
QString formatDateTime(const QDateTime &time, std::optional<bool> use24Hour = std::nullopt);
// A dive's start as its editors title it: "d MMM yyyy · HH:mm" in the date
// locale, in local time.
QString formatDiveStart(const QDateTime &startedAt);
// A chat row's time: "d MMM · HH:mm" in the date locale, in local time.
QString formatChatTime(const QDateTime &time);

// ---- Units -----------------------------------------------------------------
// Stored values are metric; these convert for display only.

double metersToDisplay(bool imperial, double meters);
QString depthUnit(bool imperial);
QString tempUnit(bool fahrenheit);
// "—" without a value; else the converted value with exactly decimals
// fraction digits, grouping, a blank and the unit.
QString formatDepth(std::optional<double> meters, bool imperial, int decimals = 1);
QString formatTemp(std::optional<double> celsius, bool fahrenheit, int decimals = 1);
// The converted temperature alone, without grouping.
QString formatTempValue(bool fahrenheit, double celsius, int decimals = 1);
// A band such as "10–15 °C", "< 5 °C" or "28 °C+" in Fahrenheit when asked
// for; a band of another shape is returned unchanged.
QString formatTempBandLabel(const QString &band, bool fahrenheit);

// ---- Sizes -----------------------------------------------------------------

// A byte count as B, kB, MB or GB in steps of 1024, one decimal below 10.
QString formatStorageBytes(qint64 bytes);
