#include "data/format.h"

#include <QRegularExpression>

#include <cmath>

namespace {

std::function<QString()> g_localeNameSource;

// The locale of dates and times; the root replaces it whenever the UI
// language is settled.
QString g_dateLocaleName = QStringLiteral("en_US");
QLocale g_dateLocale = QLocale(QLocale::English, QLocale::UnitedStates);

const QChar kDegree(0x00B0);

// The Qt locale for a canonical name. Encoding and modifier suffixes
// ("nl_NL.UTF-8", "de_AT@euro") are understood by QLocale itself; the C and
// ISO pseudo-locales write numbers as English does.
QLocale qtLocaleFor(const QString &canonical)
{
    if (canonical == QLatin1String("en_ISO") || canonical == QLatin1String("POSIX"))
        return QLocale::c();
    return QLocale(canonical);
}

// The language part of a locale name, lower-cased: "nl" for "nl_BE.UTF-8".
QString languagePart(const QString &name)
{
    qsizetype end = 0;
    while (end < name.size() && name.at(end).isLetter())
        ++end;
    return name.left(end).toLower();
}

// Day, abbreviated month and year, in the order each UI language writes them.
QString dateSkeletonPattern(const QString &language)
{
    if (language == QLatin1String("en"))
        return QStringLiteral("MMM d, yyyy");
    if (language == QLatin1String("de"))
        return QStringLiteral("d. MMM yyyy");
    // Dutch, French and Spanish, and the fallback for any other language.
    return QStringLiteral("d MMM yyyy");
}

// Rounds halves away from zero to the given number of fraction digits, and
// never leaves a negative zero behind (a depth of -0.01 reads as "0", not "-0").
double roundHalfAwayFromZero(double value, int fractionDigits)
{
    const double scale = std::pow(10.0, fractionDigits);
    const double rounded = std::round(value * scale) / scale;
    return std::isfinite(rounded) ? (rounded == 0 ? 0.0 : rounded) : value;
}

// The standard number syntax alone: an optional sign, digits with an optional
// fraction (or a fraction alone) and an optional exponent. Words such as "nan"
// or "inf" are no numbers, and neither is a value too large for a double.
std::optional<double> readStandardNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - start;
    };
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && text[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (digits() == 0)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A machine-written number of a map link or a degrees-minutes-seconds text:
// its one "." or "," is always the decimal point, never grouping.
std::optional<double> readPointNumber(QString text)
{
    return readStandardNumber(text.replace(QLatin1Char(','), QLatin1Char('.')));
}

// A typed or pasted number in one plain form: blanks, no-break spaces and
// invisible direction marks (which the Arabic and Persian minus signs carry)
// removed, and the digits of every script as ASCII digits, so that what the
// number locale writes ("١٬٢٣٤٫٥", "‎−۱۲٫۵") reads like what is typed.
QString plainNumberText(QStringView input)
{
    QString out;
    out.reserve(input.size());
    for (const char32_t c : input.toUcs4()) {
        if (c == U' ' || c == 0x00A0 || c == 0x202F || QChar::category(c) == QChar::Other_Format)
            continue;
        if (c >= 0x80 && QChar::category(c) == QChar::Number_DecimalDigit) {
            out.append(QChar(char16_t(u'0' + QChar::digitValue(c))));
            continue;
        }
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}

// How the number locale groups digits: the size of the lowest group and of
// the groups above it (three and three in most locales, three and two in
// India's "12,34,567").
struct GroupSizes
{
    qsizetype primary = 3;
    qsizetype secondary = 3;
};

qsizetype digitCount(QStringView text)
{
    qsizetype count = 0;
    for (QChar c : text)
        count += c >= u'0' && c <= u'9' ? 1 : 0;
    return count;
}

GroupSizes groupSizesOf(const QLocale &locale, const QString &group)
{
    GroupSizes sizes;
    if (group.isEmpty())
        return sizes;
    const QStringList parts = plainNumberText(locale.toString(qlonglong(1234567890))).split(group);
    if (parts.size() >= 2)
        sizes.primary = digitCount(parts.last());
    if (parts.size() >= 3)
        sizes.secondary = digitCount(parts.at(parts.size() - 2));
    return sizes;
}

// Every part after the first holds a whole group of digits: three each, or the
// locale's own sizes.
bool looksGrouped(const QString &text, const QString &group, GroupSizes locale)
{
    const QStringList parts = text.split(group);
    if (parts.size() < 2)
        return false;
    const auto groupedBy = [&](qsizetype primary, qsizetype secondary) {
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (digitCount(parts.at(i)) != (i + 1 == parts.size() ? primary : secondary))
                return false;
        }
        return true;
    };
    return groupedBy(3, 3) || groupedBy(locale.primary, locale.secondary);
}

std::optional<LatLonPair> orderedPair(double a, double b)
{
    // A first value that only fits a longitude, before one that fits a
    // latitude, was typed the other way round.
    LatLonPair pair{a, b};
    if (std::abs(a) > 90 && std::abs(b) <= 90 && std::abs(a) <= 180)
        pair = {b, a};
    if (std::abs(pair.latitude) > 90 || std::abs(pair.longitude) > 180)
        return std::nullopt;
    return pair;
}

std::optional<LatLonPair> pairFromLinkMatch(const QRegularExpressionMatch &match)
{
    const auto a = readPointNumber(match.captured(1));
    const auto b = readPointNumber(match.captured(2));
    if (!a || !b)
        return std::nullopt;
    return orderedPair(*a, *b);
}

// The patterns below never start a number inside a run of digits: a number
// that fails from the start of its run fails from every later digit too, and
// retrying there would make long pastes of digits take quadratic time.
const QRegularExpression &mapLinkPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(@(-?\d+(?:[.,]\d+)?)\s*,\s*(-?\d+(?:[.,]\d+)?))"));
    return re;
}

const QRegularExpression &queryPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"([?&](?:q|ll|sll)=(-?\d+(?:[.,]\d+)?)\s*,\s*(-?\d+(?:[.,]\d+)?))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &dmsPattern()
{
    static const QRegularExpression re(QStringLiteral(R"((?:(?<!\d)|(?=-))(-?\d+(?:[.,]\d+)?)\s*[)") + kDegree
        + QStringLiteral(
            R"(dD]\s*(?:(\d+(?:[.,]\d+)?)\s*['′mM]?)?\s*(?:(\d+(?:[.,]\d+)?)\s*["″sS]?)?\s*([NSEWnsew])?)"));
    return re;
}

const QRegularExpression &plainNumberPattern()
{
    static const QRegularExpression re(QStringLiteral(R"((?:(?<!\d)|(?=-))-?\d+(?:[.,]\d+)*)"));
    return re;
}

const QRegularExpression &hemispherePattern()
{
    static const QRegularExpression re(QStringLiteral(R"(\b[NSEWnsew]\b)"));
    return re;
}

std::optional<double> dmsValue(const QRegularExpressionMatch &match)
{
    const QString degreesText = match.captured(1);
    const auto degrees = readPointNumber(degreesText);
    if (!degrees)
        return std::nullopt;
    double value = std::abs(*degrees);
    if (match.hasCaptured(2)) {
        if (const auto minutes = readPointNumber(match.captured(2)))
            value += *minutes / 60;
    }
    if (match.hasCaptured(3)) {
        if (const auto seconds = readPointNumber(match.captured(3)))
            value += *seconds / 3600;
    }
    if (degreesText.startsWith(QLatin1Char('-')))
        value = -value;
    const QString hemisphere = match.captured(4).toUpper();
    if (hemisphere == QLatin1String("S") || hemisphere == QLatin1String("W"))
        value = -std::abs(value);
    else if (hemisphere == QLatin1String("N") || hemisphere == QLatin1String("E"))
        value = std::abs(value);
    return value;
}

struct Currency
{
    const char *code;
    const char *symbol; // UTF-8
    int digits;
};

// The currencies divers pay in most, with the short symbol a price list shows
// and the number of fraction digits the currency uses.
constexpr Currency kCurrencies[] = {
    {"AED", "AED", 2},
    {"AUD", "$", 2},
    {"BHD", "BHD", 3},
    {"BRL", "R$", 2},
    {"CAD", "$", 2},
    {"CHF", "CHF", 2},
    {"CLP", "$", 0},
    {"CNY", "¥", 2},
    {"COP", "$", 2},
    {"CZK", "Kč", 2},
    {"DKK", "kr", 2},
    {"EGP", "E£", 2},
    {"EUR", "€", 2},
    {"FJD", "$", 2},
    {"GBP", "£", 2},
    {"HKD", "$", 2},
    {"HUF", "Ft", 2},
    {"IDR", "Rp", 2},
    {"ILS", "₪", 2},
    {"INR", "₹", 2},
    {"ISK", "kr", 0},
    {"JOD", "JOD", 3},
    {"JPY", "¥", 0},
    {"KRW", "₩", 0},
    {"KWD", "KWD", 3},
    {"LKR", "Rs", 2},
    {"MUR", "Rs", 2},
    {"MVR", "Rf", 2},
    {"MXN", "$", 2},
    {"MYR", "RM", 2},
    {"NOK", "kr", 2},
    {"NZD", "$", 2},
    {"OMR", "OMR", 3},
    {"PHP", "₱", 2},
    {"PLN", "zł", 2},
    {"SCR", "SCR", 2},
    {"SEK", "kr", 2},
    {"SGD", "$", 2},
    {"THB", "฿", 2},
    {"TRY", "TL", 2},
    {"TWD", "NT$", 2},
    {"TZS", "TSh", 2},
    {"USD", "$", 2},
    {"VND", "₫", 0},
    {"XPF", "FCFP", 0},
    {"ZAR", "R", 2},
};

bool isCurrencyCode(const QString &code)
{
    if (code.size() != 3)
        return false;
    for (QChar c : code) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return false;
    }
    return true;
}

double celsiusToDisplay(bool fahrenheit, double celsius)
{
    return fahrenheit ? celsius * 9 / 5 + 32 : celsius;
}

const QString kMissing = QStringLiteral("—");

} // namespace

// ---- Locales ---------------------------------------------------------------

QString systemLocaleName()
{
    if (g_localeNameSource)
        return g_localeNameSource();
    for (const char *name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

void setSystemLocaleNameSource(std::function<QString()> source)
{
    g_localeNameSource = std::move(source);
}

QString canonicalizedLocale(const QString &name)
{
    if (name == QLatin1String("C"))
        return QStringLiteral("en_ISO");
    if (name.size() <= 4)
        return name;
    const auto isSeparator = [&](qsizetype i) { return name.at(i) == u'-' || name.at(i) == u'_'; };
    const qsizetype separator = isSeparator(2) ? 2 : isSeparator(3) ? 3 : -1;
    if (separator < 0)
        return name;
    QString rest = name.mid(separator + 1);
    if (rest.size() < 4)
        rest = rest.toUpper();
    return name.left(separator) + QLatin1Char('_') + rest;
}

QLocale numberLocale()
{
    const QString name = systemLocaleName();
    if (name.isEmpty())
        return QLocale::system();
    // Lists format thousands of numbers: look the locale up once per name.
    static QString cachedName;
    static QLocale cached;
    if (name != cachedName) {
        cached = qtLocaleFor(canonicalizedLocale(name));
        cachedName = name;
    }
    return cached;
}

QString syncSystemLocale(const QString &localeName)
{
    QString name = localeName.trimmed();
    if (name.isEmpty())
        name = systemLocaleName();
    if (name.isEmpty())
        name = QLocale::system().name();
    g_dateLocaleName = canonicalizedLocale(name);
    g_dateLocale = qtLocaleFor(g_dateLocaleName);
    return g_dateLocaleName;
}

void initSystemLocale()
{
    // Qt carries its locale data in the library: nothing to load first.
    syncSystemLocale();
}

QString dateLocaleName()
{
    return g_dateLocaleName;
}

// ---- Numbers ---------------------------------------------------------------

QString formatDecimal(double value, int maxFractionDigits, DecimalOptions options)
{
    QLocale locale = numberLocale();
    locale.setNumberOptions(options.grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    // Round halves away from zero at the largest precision, then drop zeros
    // that the minimum does not ask for.
    QString text = locale.toString(roundHalfAwayFromZero(value, maxFractionDigits), 'f', maxFractionDigits);
    const QString decimal = locale.decimalPoint();
    const qsizetype point = text.lastIndexOf(decimal);
    if (point >= 0) {
        // Zero is one or two UTF-16 units (some scripts' digits lie beyond the first plane).
        const QString zero = locale.zeroDigit();
        qsizetype keep = text.size();
        const qsizetype minEnd = point + decimal.size() + options.minFractionDigits * zero.size();
        while (keep - zero.size() >= minEnd && QStringView(text).mid(keep - zero.size(), zero.size()) == zero)
            keep -= zero.size();
        if (keep == point + decimal.size())
            keep = point;
        text.truncate(keep);
    }
    return text;
}

QString formatInputDecimal(double value, int fractionDigits)
{
    return formatDecimal(value, fractionDigits, {.grouping = false, .minFractionDigits = fractionDigits});
}

QString formatInputNumber(double value, int maxFractionDigits)
{
    return formatDecimal(value, maxFractionDigits, {.grouping = false});
}

QString formatCoord(double value, int fractionDigits)
{
    return QString::number(value, 'f', fractionDigits);
}

QString formatCurrencyAmount(const QString &currencyCode, double amount)
{
    const QString code = currencyCode.trimmed();
    if (code.isEmpty())
        return formatDecimal(amount, 2);
    const QString upper = code.toUpper();
    if (!isCurrencyCode(upper))
        return formatDecimal(amount, 2, {.minFractionDigits = 2}) + QLatin1Char(' ') + code;
    // A well-formed code we have no symbol for is shown as its own symbol.
    QString symbol = upper;
    int digits = 2;
    for (const Currency &currency : kCurrencies) {
        if (upper == QLatin1String(currency.code)) {
            symbol = QString::fromUtf8(currency.symbol);
            digits = currency.digits;
            break;
        }
    }
    return numberLocale().toCurrencyString(roundHalfAwayFromZero(amount, digits), symbol, digits);
}

std::optional<double> parseLocaleNumber(const QString &input)
{
    QString text = plainNumberText(QStringView(input).trimmed());
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QChar(0x2212)))
        text[0] = QLatin1Char('-');

    const QLatin1Char comma(','), stop('.');
    if (text.contains(comma) && text.contains(stop)) {
        // Both marks: the one that comes last separates the decimals.
        if (text.lastIndexOf(comma) > text.lastIndexOf(stop)) {
            text.remove(stop);
            text.replace(comma, stop);
        } else {
            text.remove(comma);
        }
        return readStandardNumber(text);
    }

    const QLocale locale = numberLocale();
    const QString decimal = plainNumberText(locale.decimalPoint());
    const QString group = plainNumberText(locale.groupSeparator());
    const bool hasDecimal = !decimal.isEmpty() && text.contains(decimal);
    const bool hasGroup = !group.isEmpty() && text.contains(group);
    if (hasDecimal && !hasGroup) {
        text.replace(decimal, QString(stop));
    } else if (hasGroup && !hasDecimal) {
        // "1.500" in Dutch is fifteen hundred, but "1.5" is one and a half:
        // only whole groups of digits are grouping.
        if (looksGrouped(text, group, groupSizesOf(locale, group)))
            text.remove(group);
        else
            text.replace(group, QString(stop));
    } else if (hasDecimal && hasGroup && decimal != group) {
        // Both of the locale's own marks, as its numbers are shown ("1’234.5"
        // in Swiss German): grouping before the one decimal mark, else no number.
        const qsizetype point = text.indexOf(decimal);
        QString whole = text.left(point);
        if (point != text.lastIndexOf(decimal) || text.lastIndexOf(group) > point
            || !looksGrouped(whole, group, groupSizesOf(locale, group)))
            return std::nullopt;
        text = whole.remove(group) + stop + text.mid(point + decimal.size());
    } else {
        text.replace(comma, stop);
    }
    return readStandardNumber(text);
}

std::optional<LatLonPair> parseLatLonPair(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    if (const auto link = mapLinkPattern().match(text); link.hasMatch())
        return pairFromLinkMatch(link);
    if (const auto query = queryPattern().match(text); query.hasMatch())
        return pairFromLinkMatch(query);

    double dms[2] = {};
    int dmsCount = 0;
    for (auto it = dmsPattern().globalMatch(text); it.hasNext() && dmsCount < 2;) {
        if (const auto value = dmsValue(it.next()))
            dms[dmsCount++] = *value;
    }
    if (dmsCount == 2)
        return orderedPair(dms[0], dms[1]);

    double values[2] = {};
    int count = 0;
    for (auto it = plainNumberPattern().globalMatch(text); it.hasNext() && count < 2;) {
        if (const auto value = parseLocaleNumber(it.next().captured(0)))
            values[count++] = *value;
    }
    if (count < 2)
        return std::nullopt;
    for (auto it = hemispherePattern().globalMatch(text); it.hasNext();) {
        switch (it.next().captured(0).toUpper().at(0).unicode()) {
        case u'S':
            values[0] = -std::abs(values[0]);
            break;
        case u'N':
            values[0] = std::abs(values[0]);
            break;
        case u'W':
            values[1] = -std::abs(values[1]);
            break;
        case u'E':
            values[1] = std::abs(values[1]);
            break;
        }
    }
    return orderedPair(values[0], values[1]);
}

// ---- Dates and times -------------------------------------------------------

QString formatDate(const QDate &date)
{
    return g_dateLocale.toString(date, dateSkeletonPattern(languagePart(g_dateLocaleName)));
}

QString formatDate(const QDateTime &time)
{
    return formatDate(time.date());
}

bool systemUses24HourClock()
{
    // Qt writes the AM/PM marker as "a" or "A" ("AP", "ap"); quoted text is
    // literal and does not count.
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'a' || c == u'A'))
            return false;
    }
    return true;
}

QString formatTime(const QTime &time, std::optional<bool> use24Hour)
{
    if (use24Hour.value_or(systemUses24HourClock()))
        return QStringLiteral("%1:%2")
            .arg(time.hour(), 2, 10, QLatin1Char('0'))
            .arg(time.minute(), 2, 10, QLatin1Char('0'));
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    const QString marker = time.hour() < 12 ? g_dateLocale.amText() : g_dateLocale.pmText();
    return QStringLiteral("%1:%2 %3").arg(hour).arg(time.minute(), 2, 10, QLatin1Char('0')).arg(marker);
}

QString formatTime(const QDateTime &time, std::optional<bool> use24Hour)
{
    return formatTime(time.time(), use24Hour);
}

QString formatDateTime(const QDateTime &time, std::optional<bool> use24Hour)
{
    return formatDate(time) + QLatin1Char(' ') + formatTime(time, use24Hour);
}

QString formatDiveStart(const QDateTime &startedAt)
{
    return g_dateLocale.toString(startedAt.toLocalTime(), QStringLiteral("d MMM yyyy · HH:mm"));
}

// ---- Units -----------------------------------------------------------------

double metersToDisplay(bool imperial, double meters)
{
    return imperial ? meters * 3.280839895 : meters;
}

QString depthUnit(bool imperial)
{
    return imperial ? QStringLiteral("ft") : QStringLiteral("m");
}

QString tempUnit(bool fahrenheit)
{
    return fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C");
}

QString formatDepth(std::optional<double> meters, bool imperial, int decimals)
{
    if (!meters || !std::isfinite(*meters))
        return kMissing;
    return formatDecimal(metersToDisplay(imperial, *meters), decimals, {.minFractionDigits = decimals})
        + QLatin1Char(' ') + depthUnit(imperial);
}

QString formatTemp(std::optional<double> celsius, bool fahrenheit, int decimals)
{
    if (!celsius || !std::isfinite(*celsius))
        return kMissing;
    return formatDecimal(celsiusToDisplay(fahrenheit, *celsius), decimals, {.minFractionDigits = decimals})
        + QLatin1Char(' ') + tempUnit(fahrenheit);
}

QString formatTempValue(bool fahrenheit, double celsius, int decimals)
{
    return formatDecimal(
        celsiusToDisplay(fahrenheit, celsius), decimals, {.grouping = false, .minFractionDigits = decimals});
}

QString formatTempBandLabel(const QString &band, bool fahrenheit)
{
    const QString trimmed = band.trimmed();
    if (!fahrenheit)
        return trimmed;
    static const QRegularExpression re(QRegularExpression::anchoredPattern(
        QStringLiteral(R"((<)?\s*(\d+(?:[.,]\d+)?)(?:\s*[–-]\s*(\d+(?:[.,]\d+)?))?\s*)") + kDegree
        + QStringLiteral(R"(C(\+)?)")));
    const auto match = re.match(trimmed);
    if (!match.hasMatch())
        return trimmed;
    const auto degrees = [](const QString &number) {
        const double celsius = readPointNumber(number).value_or(0);
        return QString::number(std::round(celsiusToDisplay(true, celsius)));
    };
    const QString unit = QStringLiteral(" °F");
    const QString first = degrees(match.captured(2));
    if (match.hasCaptured(1))
        return QStringLiteral("< ") + first + unit;
    if (match.hasCaptured(4))
        return first + unit + QLatin1Char('+');
    if (match.hasCaptured(3))
        return first + QStringLiteral("–") + degrees(match.captured(3)) + unit;
    return first + unit;
}

// ---- Sizes -----------------------------------------------------------------

QString formatStorageBytes(qint64 bytes)
{
    constexpr double kib = 1024.0;
    constexpr double mib = 1024.0 * 1024.0;
    constexpr double gib = 1024.0 * 1024.0 * 1024.0;
    const auto scaled = [](double value, const char *unit) {
        return formatDecimal(value, value < 10 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(unit);
    };
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (double(bytes) < mib)
        return scaled(double(bytes) / kib, "kB");
    if (double(bytes) >= gib)
        return scaled(double(bytes) / gib, "GB");
    return scaled(double(bytes) / mib, "MB");
}
