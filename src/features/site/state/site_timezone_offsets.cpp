/*
 * Works out a dive site's offset from UTC, compares it with the device's offset and places both on
 * a world map. siteTimeOffset first looks for the nearest tzdata zone within the site's country
 * and asks Qt for its offset at the given moment. If that fails, estimatedSiteTimeOffset picks the
 * listed offset closest to solar time and adds an hour when the country is thought to be on summer
 * time. The zone table and the summer time answers are kept for the life of the process, as is the
 * replaceable clock behind deviceNow. Offsets are whole minutes throughout, positive to the east.
 */
#include "features/site/state/site_timezone_offsets.h"

#include "data/checked_round.h"
#include "l10n/ui_copy.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// Group 1 is the sign, 2 the hours and 3 the minutes. The whole tail is optional, so plain "UTC"
// matches with no groups captured, which parseUtcOffset relies on.
const QRegularExpression &utcOffsetPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^UTC(?:([+-])(\\d{1,2})(?::(\\d{2}))?)?$"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Into −180..180 as repeated steps of 360° would take it (180 stays 180).
double wrapLongitude(double longitude)
{
    // For a huge value, subtracting 360 may not change the double at all and the loops below would
    // not end. Taking the remainder first leaves them a few steps at most.
    if (std::abs(longitude) > 720)
        longitude = std::fmod(longitude, 360);
    while (longitude > 180)
        longitude -= 360;
    while (longitude < -180)
        longitude += 360;
    return longitude;
}

// ISO 6709 as tzdata writes it: ±DDMM[SS]±DDDMM[SS].
std::optional<std::pair<double, double>> tzdataCoordinates(const QByteArray &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([+-])(\\d{2})(\\d{2})(\\d{2})?([+-])(\\d{3})(\\d{2})(\\d{2})?$"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return std::nullopt;
    // The sign is applied to the finished sum, not to the whole degrees: "-0030" must give -0.5,
    // and a minus on 00 alone would be lost. "+5222" gives 52 + 22/60, about 52.367.
    const auto degrees = [&](int sign, int whole, int minutes, int seconds) {
        const double value = match.captured(whole).toDouble() + match.captured(minutes).toDouble() / 60
            + (match.hasCaptured(seconds) ? match.captured(seconds).toDouble() / 3600 : 0);
        return match.captured(sign) == QLatin1String("-") ? -value : value;
    };
    return std::pair(degrees(1, 2, 3, 4), degrees(5, 6, 7, 8));
}

// The central angle between two positions, in radians (haversine).
double centralAngle(double latitudeA, double longitudeA, double latitudeB, double longitudeB)
{
    constexpr double radians = std::numbers::pi / 180;
    const double dLat = (latitudeB - latitudeA) * radians;
    const double dLon = (longitudeB - longitudeA) * radians;
    // The squared sines repeat every 360 degrees of longitude, so the date line needs no special
    // care: 179 and -179 come out 2 degrees apart on the equator.
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(latitudeA * radians) * std::cos(latitudeB * radians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push the root just above 1 for nearly opposite points, where asin would return
    // NaN.
    return 2 * std::asin(std::min(1.0, std::sqrt(h)));
}

} // namespace

// Reads tab-separated rows of country codes, coordinates and zone id, and ignores further columns.
// A comment or unusable row is skipped on its own, without giving up the rest of the table.
QList<TzdataZoneLocation> parseTzdataZoneTable(const QByteArray &text)
{
    QList<TzdataZoneLocation> rows;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3)
            continue;
        const std::optional<std::pair<double, double>> position = tzdataCoordinates(fields[1].trimmed());
        const QByteArray zoneId = fields[2].trimmed();
        if (!position || zoneId.isEmpty())
            continue;
        TzdataZoneLocation row;
        for (const QByteArray &code : fields[0].split(',')) {
            const QByteArray trimmed = code.trimmed();
            if (trimmed.size() == 2)
                row.countries.append(QString::fromLatin1(trimmed).toUpper());
        }
        // nearestCountryZone selects by country, so a row without a code could not be found
        // anyway.
        if (row.countries.isEmpty())
            continue;
        row.latitude = position->first;
        row.longitude = position->second;
        row.zoneId = zoneId;
        rows.append(std::move(row));
    }
    return rows;
}

QList<TzdataZoneLocation> readTzdataZoneTable(const QString &directory)
{
    // zone.tab comes first because its rows belong to one country each, while zone1970.tab lets
    // several countries share a row. A file that opens but yields no rows also leads on to the
    // next.
    for (const char *name : {"zone.tab", "zone1970.tab"}) {
        QFile file(directory + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QList<TzdataZoneLocation> rows = parseTzdataZoneTable(file.readAll());
        if (!rows.isEmpty())
            return rows;
    }
    return {};
}

const QList<TzdataZoneLocation> &systemTzdataZoneTable()
{
    // Filled on the first call and kept, even when empty. A later change to TZDIR or to the files
    // has no effect until the process restarts.
    static const QList<TzdataZoneLocation> table = [] {
        const QString directory = qEnvironmentVariable("TZDIR");
        return readTzdataZoneTable(directory.isEmpty() ? QStringLiteral("/usr/share/zoneinfo") : directory);
    }();
    return table;
}

std::optional<QByteArray> nearestCountryZone(
    const QList<TzdataZoneLocation> &table, const QString &countryCode, double latitude, double longitude)
{
    const QString code = countryCode.trimmed().toUpper();
    // A NaN angle would compare false with everything and upset the search, so positions that are
    // not finite are refused beforehand.
    if (code.size() != 2 || !std::isfinite(latitude) || !std::isfinite(longitude))
        return std::nullopt;
    std::optional<QByteArray> nearest;
    double nearestAngle = 0;
    for (const TzdataZoneLocation &row : table) {
        if (!row.countries.contains(code))
            continue;
        const double angle = centralAngle(latitude, longitude, row.latitude, row.longitude);
        // On equal distance the earlier row stays. This test also comes before the zone lookup, so
        // Qt is asked only about rows that would win.
        if (nearest && angle >= nearestAngle)
            continue;
        // A table newer than the zones Qt reads may name one it does not know.
        if (!QTimeZone(row.zoneId).isValid())
            continue;
        nearest = row.zoneId;
        nearestAngle = angle;
    }
    return nearest;
}

std::optional<QByteArray> siteTimeZoneId(const QString &countryCode, double latitude, double longitude)
{
    return nearestCountryZone(systemTzdataZoneTable(), countryCode, latitude, longitude);
}

std::optional<UtcOffset> parseUtcOffset(const QString &text)
{
    const QRegularExpressionMatch match = utcOffsetPattern().match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // Without a sign the text was plain "UTC", which is offset zero.
    if (!match.hasCaptured(1))
        return UtcOffset(0);
    const int hours = match.captured(2).toInt();
    const int minutes = match.hasCaptured(3) ? match.captured(3).toInt() : 0;
    // Hours and minutes are added before the sign is applied: "UTC-03:30" gives 210 and then -210.
    // Negating the hours alone would give -150.
    const int total = hours * 60 + minutes;
    return UtcOffset(match.captured(1) == QLatin1String("-") ? -total : total);
}

QString formatUtcOffset(UtcOffset offset)
{
    const qint64 minutes = offset.count();
    // The sign is written separately because -30 / 60 is 0 and would lose it. For -210 the parts
    // are 3 and 30, giving "UTC-03:30", and zero is written with a plus.
    const qint64 magnitude = std::abs(minutes);
    return QStringLiteral("UTC%1%2:%3")
        .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

bool likelyObservesDst(const QString &countryCode, const std::optional<QString> &region)
{
    static const QStringList never = {QStringLiteral("CN"), QStringLiteral("IN"), QStringLiteral("JP"),
        QStringLiteral("KR"), QStringLiteral("SG"), QStringLiteral("AE"), QStringLiteral("SA"), QStringLiteral("QA"),
        QStringLiteral("MV"), QStringLiteral("TH"), QStringLiteral("VN"), QStringLiteral("ID"), QStringLiteral("MY"),
        QStringLiteral("PH"), QStringLiteral("HK"), QStringLiteral("TW"), QStringLiteral("RU"), QStringLiteral("IS"),
        QStringLiteral("EG"), QStringLiteral("KE"), QStringLiteral("TZ"), QStringLiteral("ZA")};
    // The country list overrules the region, so RU is false even with region "europe". A missing
    // or unlisted region also gives false.
    if (never.contains(countryCode.trimmed().toUpper()))
        return false;
    const QString area = region.value_or(QString()).trimmed().toLower();
    return area == QLatin1String("europe") || area == QLatin1String("americas") || area == QLatin1String("oceania");
}

// Tells three cases apart: true or false when tzdata has a valid zone for the country, and no
// value when it cannot tell, so that the caller can fall back.
std::optional<bool> tzdataObservesDst(const QString &countryCode, int year)
{
    const QString code = countryCode.trimmed().toUpper();
    if (code.size() != 2 || !code[0].isLetter() || !code[1].isLetter())
        return std::nullopt;
    // A page is built again on every change; tzdata is read once per country and year.
    static QHash<QString, std::optional<bool>> known;
    const QString key = code + QString::number(year);
    if (const auto hit = known.constFind(key); hit != known.constEnd())
        return *hit;

    std::optional<bool> observes;
    const QLocale::Territory territory = QLocale::codeToTerritory(code);
    if (territory != QLocale::AnyTerritory) {
        for (const QByteArray &id : QTimeZone::availableTimeZoneIds(territory)) {
            const QTimeZone zone(id);
            if (!zone.isValid())
                continue;
            // The first valid zone turns "unknown" into "no", and from then on only a month in
            // summer time can change the answer.
            observes = observes.value_or(false);
            // The middle of each month is sampled instead of searching for the changeover, which
            // finds any summer time that covers a 15th. One such zone decides for the whole
            // country.
            for (int month = 1; month <= 12 && !*observes; ++month) {
                const QDateTime middle(QDate(year, month, 15), QTime(12, 0), Qt::UTC);
                if (zone.isDaylightTime(middle))
                    observes = true;
            }
            if (*observes)
                break;
        }
    }
    // An unknown result is stored as well, so a country without zones is not looked up again.
    known.insert(key, observes);
    return observes;
}

bool countryObservesDst(const QString &countryCode, const std::optional<QString> &region, int year)
{
    // The condition tests whether there is an answer, not what it is: a false from tzdata is
    // returned too and keeps the regional guess from overruling it.
    if (const std::optional<bool> fromTzdata = tzdataObservesDst(countryCode, year))
        return *fromTzdata;
    return likelyObservesDst(countryCode, region);
}

// Approximates summer time with fixed dates. The last Sunday of March or October falls on the 25th
// at the earliest, so the window opens on 25 March and closes after 24 October.
bool northernDstWindow(const QDate &date)
{
    const int month = date.month();
    const int day = date.day();
    if (month >= 4 && month <= 9)
        return true;
    if (month == 3)
        return day >= 25;
    if (month == 10)
        return day <= 24;
    return false;
}

// Works in whole months, October up to and including March, and so runs across the turn of the
// year.
bool southernDstWindow(const QDate &date)
{
    const int month = date.month();
    return month <= 3 || month >= 10;
}

UtcOffset siteTimeOffset(const QString &countryCode, const QDateTime &now, const std::optional<QString> &region,
    const QStringList &timezones, double latitude, double longitude)
{
    if (const std::optional<QByteArray> zoneId = siteTimeZoneId(countryCode, latitude, longitude)) {
        const QTimeZone zone(*zoneId);
        if (zone.isValid())
            return UtcOffset(zone.offsetFromUtc(now) / 60);
    }
    return estimatedSiteTimeOffset(countryCode, now, region, timezones, latitude, longitude);
}

UtcOffset estimatedSiteTimeOffset(const QString &countryCode, const QDateTime &now,
    const std::optional<QString> &region, const QStringList &timezones, double latitude, double longitude)
{
    std::optional<UtcOffset> nearest;
    // The sun moves 15 degrees an hour, or 4 minutes per degree. Longitude 151.2 gives 604.8
    // minutes, so of UTC+08:00, UTC+09:30 and UTC+10:00 the last one, 600, is nearest.
    const double solar = longitude / 15.0 * 60.0;
    for (const QString &text : timezones) {
        const std::optional<UtcOffset> offset = parseUtcOffset(text);
        if (!offset)
            continue;
        // The strict comparison keeps the first listed offset on a tie. Texts that do not parse
        // have already been skipped.
        if (!nearest || std::abs(double(offset->count()) - solar) < std::abs(double(nearest->count()) - solar))
            nearest = offset;
    }
    // Without a usable offset the solar time is all there is, and no summer hour is guessed.
    if (!nearest)
        return UtcOffset(checkedRound<qint64>(solar).value_or(0));

    const QDate date = now.date();
    // The listed offsets are taken as standard time, hence the extra hour. The hemisphere picks
    // the window, and the equator counts as north.
    if (countryObservesDst(countryCode, region, date.year())
        && (latitude >= 0 ? northernDstWindow(date) : southernDstWindow(date)))
        return *nearest + UtcOffset(60);
    return *nearest;
}

bool timezoneSameCivil(UtcOffset a, UtcOffset b)
{
    return a == b;
}

bool timezoneShowYouLine(
    std::optional<double> deviceLongitude, UtcOffset deviceOffset, UtcOffset siteOffset, double siteLongitude)
{
    // Without a device position only the offsets can be compared; with one, distance decides and
    // the offsets play no part.
    if (!deviceLongitude)
        return !timezoneSameCivil(deviceOffset, siteOffset);
    double apart = std::abs(*deviceLongitude - siteLongitude);
    // Takes the short way round: 179 and -179 differ by 358, which becomes 2. This needs both
    // longitudes within -180 to 180.
    if (apart > 180)
        apart = 360 - apart;
    return apart > 6;
}

QString timezoneHoursPhrase(qint64 minutes)
{
    if (minutes == 60)
        return UiCopy::t("siteTzOneHour");
    QString n;
    // Whole hours are written without a decimal. Otherwise 330 minutes gives 55 tenths, "5,5", and
    // 345 gives 58, "5,8".
    if (minutes % 60 == 0) {
        n = QString::number(minutes / 60);
    } else {
        // Tenths of an hour, a half rounding up; a comma in every language.
        const qint64 tenths = (minutes * 10 + 30) / 60;
        n = QString::number(tenths / 10) + QLatin1Char(',') + QString::number(tenths % 10);
    }
    return UiCopy::t("siteTzNHours", {{"n", n}});
}

QString timezoneDeltaCopy(UtcOffset siteOffset, UtcOffset deviceOffset)
{
    // Positive means the site's clock is ahead. A site at 540 and a device at 60 differ by 480,
    // which reads as 8 hours later; the phrase gets the size only, as the copy key carries the
    // direction.
    const qint64 diff = siteOffset.count() - deviceOffset.count();
    if (diff == 0)
        return UiCopy::t("siteTzSame");
    const QString delta = timezoneHoursPhrase(std::abs(diff));
    return UiCopy::t(diff > 0 ? "siteTzLater" : "siteTzEarlier", {{"delta", delta}});
}

double timezoneLonToX(double longitude, double width)
{
    // The negated test also catches a NaN width. Otherwise the map runs from -180 at the left edge
    // to 180 at the right: longitude 90 on a width of 720 lands at 540.
    if (!(width > 0) || !std::isfinite(longitude))
        return 0;
    return std::clamp((wrapLongitude(longitude) + 180) / 360, 0.0, 1.0) * width;
}

double timezoneLatToY(double latitude, double height)
{
    if (!(height > 0) || !std::isfinite(latitude))
        return 0;
    // Latitude is clamped where longitude wraps, since going past a pole does not lead to the
    // other edge. North is at the top: 45 on a height of 360 gives 90.
    const double lat = std::clamp(latitude, -90.0, 90.0);
    return std::clamp((90 - lat) / 180, 0.0, 1.0) * height;
}

int timezoneSolarBand(double longitude)
{
    // Band 12 starts at longitude 0, so an unknown position is treated like Greenwich.
    if (!std::isfinite(longitude))
        return 12;
    if (std::abs(longitude) > 720)
        longitude = std::fmod(longitude, 360);
    // Here 180 itself wraps to -180, unlike in wrapLongitude. Each band includes its western edge
    // only, and 180 would otherwise compute as 24, past the last band.
    while (longitude >= 180)
        longitude -= 360;
    while (longitude < -180)
        longitude += 360;
    return std::clamp(clampedRound<int>(std::floor((longitude + 180) / 15)), 0, 23);
}

double timezoneOffsetToLon(UtcOffset offset)
{
    // Offsets beyond twelve hours wrap round the map: UTC+13 is 780 minutes, or 195 degrees, and
    // becomes -165.
    return wrapLongitude(double(offset.count()) / 60.0 * 15.0);
}

// Returns a reference so that a caller can assign a clock of its own. It starts empty, and what is
// set applies to every later deviceNow call.
std::function<QDateTime()> &deviceNowSource()
{
    static std::function<QDateTime()> source;
    return source;
}

QDateTime deviceNow()
{
    // A replaced clock's time is returned untouched, including its zone, which deviceUtcOffset
    // then reads.
    if (const auto &source = deviceNowSource())
        return source();
    return QDateTime::currentDateTime().toTimeZone(QTimeZone::systemTimeZone());
}

// The offset comes from the time passed in, not from the system, so now must carry the device's
// zone. A time in UTC would give zero.
UtcOffset deviceUtcOffset(const QDateTime &now)
{
    // Seconds to whole minutes, truncated toward zero.
    return UtcOffset(now.offsetFromUtc() / 60);
}
