#pragma once

// The maths of the site page's time-zone strip: offset texts, the site's
// civil offset estimated from its country's offsets and its longitude, the
// daylight-saving guess, the phrases comparing it with the device, and the
// equirectangular map the strip draws on.
//
// Offsets are whole minutes east of UTC. The site's offset is that of a zone
// of the system's tzdata: of the zones tzdata lists for the site's country,
// the one whose principal location lies nearest to the site, at the instant
// shown, summer time included. Only a site whose country tzdata does not list
// (or a system without the zone table) falls back to an estimate: the
// country record's standard offset nearest to solar time, plus an hour by
// hemisphere window when the country observes summer time (tzdata's answer
// where it knows the country, else a guess by country list and world region).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

using UtcOffset = std::chrono::minutes;

// "UTC", "UTC+05:30", "utc-3" (trimmed, any case): the offset; none for
// anything else ("UTC+5:3", "GMT+1", "UTC+123").
std::optional<UtcOffset> parseUtcOffset(const QString &text);
// "UTC+05:30", "UTC-00:30"; zero is "UTC+00:00".
QString formatUtcOffset(UtcOffset offset);

// A row of tzdata's zone table: the countries a zone serves and its
// principal location, in degrees (north and east positive).
struct TzdataZoneLocation
{
    QStringList countries;
    double latitude = 0;
    double longitude = 0;
    QByteArray zoneId;
};

// The rows of a zone.tab or zone1970.tab text; comments and malformed rows
// are left out.
QList<TzdataZoneLocation> parseTzdataZoneTable(const QByteArray &text);
// The zone table of a tzdata directory: zone.tab, whose rows each lie in
// their one country, else zone1970.tab; empty when neither can be read.
QList<TzdataZoneLocation> readTzdataZoneTable(const QString &directory);
// The system's table ($TZDIR, else /usr/share/zoneinfo), read once on first use.
const QList<TzdataZoneLocation> &systemTzdataZoneTable();
// Of the table's zones of the country that QTimeZone knows, the one whose
// location lies nearest to the position along the globe; none without a
// country or a known zone of it.
std::optional<QByteArray> nearestCountryZone(
    const QList<TzdataZoneLocation> &table, const QString &countryCode, double latitude, double longitude);
// nearestCountryZone of the system's table.
std::optional<QByteArray> siteTimeZoneId(const QString &countryCode, double latitude, double longitude);

// The part of the guess that knows no time-zone database: never for a list
// of countries without summer time, else for Europe, the Americas and Oceania.
bool likelyObservesDst(const QString &countryCode, const std::optional<QString> &region);
// Whether the system's tzdata has any zone of the country in daylight saving
// during the year; none when tzdata knows no zone of that code.
std::optional<bool> tzdataObservesDst(const QString &countryCode, int year);
// tzdata's answer for the year of now when it has one, else the guess.
bool countryObservesDst(const QString &countryCode, const std::optional<QString> &region, int year);

// 25 March to 24 October inclusive, by the date's month and day.
bool northernDstWindow(const QDate &date);
// October to March, whole months.
bool southernDstWindow(const QDate &date);

// The site's civil offset at the instant now: that of its tzdata zone
// (siteTimeZoneId). Without one, the estimate: the country's offset nearest
// to its solar time (the first on a tie; the solar time itself when none
// parses), plus an hour inside the daylight-saving window of its hemisphere,
// by now's local date, when the country observes it.
UtcOffset siteTimeOffset(const QString &countryCode, const QDateTime &now, const std::optional<QString> &region,
    const QStringList &timezones, double latitude, double longitude);
// The estimate alone, as used without a tzdata zone.
UtcOffset estimatedSiteTimeOffset(const QString &countryCode, const QDateTime &now,
    const std::optional<QString> &region, const QStringList &timezones, double latitude, double longitude);

bool timezoneSameCivil(UtcOffset a, UtcOffset b);
// Whether the device's band and meridian are drawn: more than 6° of longitude
// apart (the short way round) when the device position is known, else when the
// offsets differ.
bool timezoneShowYouLine(
    std::optional<double> deviceLongitude, UtcOffset deviceOffset, UtcOffset siteOffset, double siteLongitude);
// "Same time as you", "7 hours later than your time", "4,5 hours earlier than
// your time" in the bound language.
QString timezoneDeltaCopy(UtcOffset siteOffset, UtcOffset deviceOffset);
// "1 hour", "6 hours", "0,3 hours": one decimal with a comma in every language.
QString timezoneHoursPhrase(qint64 minutes);

// The equirectangular map: longitude −180..180 across, latitude 90..−90 down.
double timezoneLonToX(double longitude, double width);
double timezoneLatToY(double latitude, double height);
// The 15° solar band of a longitude, 0 (−180°..−165°) to 23; 180° is band 0.
int timezoneSolarBand(double longitude);
// The central longitude of an offset, in −180..180.
double timezoneOffsetToLon(UtcOffset offset);

// The device's wall clock: its local date and time, carrying the system
// zone's offset from UTC with its own summer time. Tests replace the source
// (an empty one reads the system's clock and tzdata).
QDateTime deviceNow();
std::function<QDateTime()> &deviceNowSource();
// The offset a device time carries, in whole minutes.
UtcOffset deviceUtcOffset(const QDateTime &now);
