#include "data/format.h"

#include "data/chat_times.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

std::function<QString()> g_localeNameSource;

// The locale of dates and times; the root replaces it whenever the UI
// language is settled.
QString g_dateLocaleName = QStringLiteral("en_US");
QLocale g_dateLocale = QLocale(QLocale::English, QLocale::UnitedStates);

const QChar kDegree(0x00B0);

// Characters the readers' loops have visited, for readerSteps().
qint64 g_readerSteps = 0;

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

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// More significant digits than any double needs to round right (767), with
// room: the rest only tells whether anything non-zero follows.
constexpr qsizetype kSignificantDigits = 800;

// A long number in a short form with the same value as a double: at most
// kSignificantDigits significant digits, a last "1" when a dropped digit was
// not zero, and an exponent held within a range whose ends overflow or
// underflow any double all the same. The converter then reads a few hundred
// characters, however long the paste.
QString compactNumber(QStringView sign, QStringView whole, QStringView fraction, QStringView exponent)
{
    QString digits;
    digits.reserve(kSignificantDigits + 1);
    qint64 scale = -qint64(fraction.size()); // the value is digits × 10^scale
    bool dropped = false;
    for (const QStringView part : {whole, fraction}) {
        for (QChar c : part) {
            if (digits.isEmpty() && c == u'0')
                continue;
            if (digits.size() < kSignificantDigits) {
                digits.append(c);
                continue;
            }
            // Each digit past the kept ones is one more power of ten.
            ++scale;
            dropped = dropped || c != u'0';
        }
    }
    if (dropped) {
        digits.append(u'1');
        --scale;
    }
    if (digits.isEmpty())
        digits.append(u'0');
    // Beyond the limit every number of at most kSignificantDigits + 1 digits
    // overflows or underflows alike; the written exponent saturates far above
    // any scale a text can reach.
    constexpr qint64 kLimit = 100000;
    constexpr qint64 kSaturated = qint64(1) << 50;
    qint64 power = 0;
    const bool negative = exponent.startsWith(u'-');
    for (QChar c : exponent) {
        if (c >= u'0' && c <= u'9')
            power = std::min(power * 10 + (c.unicode() - u'0'), kSaturated);
    }
    power = std::clamp((negative ? -power : power) + scale, -kLimit, kLimit);
    g_readerSteps += whole.size() + fraction.size() + exponent.size();
    return sign.toString() + digits + QLatin1Char('e') + QString::number(power);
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
    const qsizetype signEnd = i;
    qsizetype mantissa = digits();
    const qsizetype wholeEnd = i;
    qsizetype fractionBegin = i;
    if (i < n && text[i] == u'.') {
        ++i;
        fractionBegin = i;
        mantissa += digits();
    }
    const qsizetype fractionEnd = i;
    if (mantissa == 0)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (digits() == 0)
            return std::nullopt;
    }
    g_readerSteps += i;
    if (i != n)
        return std::nullopt;
    bool ok = false;
    // The converter's work grows faster than the length of a very long number.
    g_readerSteps += std::min(n, kSignificantDigits);
    const double value = n <= kSignificantDigits
        ? QLocale::c().toDouble(text, &ok)
        : QLocale::c().toDouble(
            compactNumber(text.first(signEnd), text.sliced(signEnd, wholeEnd - signEnd),
                text.sliced(fractionBegin, fractionEnd - fractionBegin), text.sliced(std::min(fractionEnd + 1, n))),
            &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A typed or pasted number in one plain form: blanks, no-break spaces and
// invisible direction marks (which the Arabic and Persian minus signs carry)
// removed, and the digits of every script as ASCII digits, so that what the
// number locale writes ("١٢٬٢٣٤٫٥", "‎−۱۲٫۵") reads like what is typed. One pass;
// plain ASCII is copied without asking the Unicode tables.
QString plainNumberText(QStringView input)
{
    QString out(input.size(), Qt::Uninitialized);
    QChar *to = out.data();
    const qsizetype n = input.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = input[i].unicode();
        if (unit < 0x80) {
            if (unit != u' ')
                *to++ = QChar(unit);
            continue;
        }
        char32_t c = unit;
        const bool pair = QChar::isHighSurrogate(unit) && i + 1 < n && input[i + 1].isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(unit, input[i + 1].unicode());
        if (c == 0x00A0 || c == 0x202F || QChar::category(c) == QChar::Other_Format) {
        } else if (QChar::category(c) == QChar::Number_DecimalDigit) {
            *to++ = QChar(char16_t(u'0' + QChar::digitValue(c)));
        } else {
            *to++ = QChar(unit);
            if (pair)
                *to++ = input[i + 1];
        }
        i += pair ? 1 : 0;
    }
    g_readerSteps += n;
    out.truncate(to - out.constData());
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
        count += isAsciiDigit(c) ? 1 : 0;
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
// locale's own sizes. One walk from separator to separator.
bool looksGrouped(QStringView text, const QString &group, GroupSizes locale)
{
    qsizetype at = text.indexOf(group);
    if (at < 0)
        return false;
    bool byThree = true;
    bool byLocale = true;
    qsizetype previous = -1; // digits of the part before this one, -1 for the first part
    while (at >= 0) {
        const qsizetype begin = at + group.size();
        const qsizetype next = text.indexOf(group, begin);
        const qsizetype digits = digitCount(text.mid(begin, (next < 0 ? text.size() : next) - begin));
        byThree = byThree && digits == 3;
        if (previous >= 0)
            byLocale = byLocale && previous == locale.secondary;
        previous = digits;
        at = next;
    }
    byLocale = byLocale && previous == locale.primary;
    g_readerSteps += text.size();
    return byThree || byLocale;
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

// A scan over a pasted text, for the coordinate reader. Each pattern is read
// by hand from left to right without retrying a run from inside it, so a
// reading stays linear in the paste however it is shaped.
class PasteScanner
{
public:
    explicit PasteScanner(QStringView text)
        : m_text(text)
    { }

    qsizetype size() const { return m_text.size(); }
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }
    bool isDigit(qsizetype i) const { return i < m_text.size() && isAsciiDigit(m_text[i]); }
    QStringView mid(qsizetype from, qsizetype to) const { return m_text.mid(from, to - from); }

    // Past a run of ASCII digits from i.
    qsizetype digitsFrom(qsizetype i) const
    {
        while (isDigit(i))
            step(i);
        return i;
    }
    // Past blanks (ASCII white space) from i.
    qsizetype blanksFrom(qsizetype i) const
    {
        while (i < m_text.size() && (m_text[i] == u' ' || (m_text[i] >= u'\t' && m_text[i] <= u'\r')))
            step(i);
        return i;
    }
    // A machine-written number from i: digits and at most one "." or ","
    // fraction. End of the whole number, and of its digits before the fraction
    // (the same when there is none); -1 when no digit starts there.
    struct Span
    {
        qsizetype end = -1;
        qsizetype wholeEnd = -1;
    };
    Span pointNumberFrom(qsizetype i) const
    {
        const qsizetype whole = digitsFrom(i);
        if (whole == i)
            return {};
        if ((at(whole) == u'.' || at(whole) == u',') && isDigit(whole + 1))
            return {digitsFrom(whole + 1), whole};
        return {whole, whole};
    }
    // A number may start here: not inside a run of digits, or at a minus.
    bool numberMayStart(qsizetype i) const { return i == 0 || !isDigit(i - 1) || m_text[i] == u'-'; }

    static void step(qsizetype &i)
    {
        ++i;
        ++g_readerSteps;
    }

private:
    QStringView m_text;
};

// A machine-written number of a map link or a degrees-minutes-seconds text:
// its one "." or "," is always the decimal point, never grouping.
std::optional<double> readPointNumber(QStringView text)
{
    QString plain = text.toString();
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    return readStandardNumber(plain);
}

// The two numbers of a map link after its marker ("@", "?q="): a number, a
// comma with blanks around it, a number. A first number with a comma fraction
// ("@52,4") may also be a whole number before the pair's comma.
std::optional<std::pair<QStringView, QStringView>> linkNumbersFrom(const PasteScanner &scan, qsizetype i)
{
    const qsizetype begin = i;
    if (scan.at(i) == u'-')
        ++i;
    const PasteScanner::Span first = scan.pointNumberFrom(i);
    if (first.end < 0)
        return std::nullopt;
    for (const qsizetype firstEnd : {first.end, first.wholeEnd}) {
        qsizetype j = scan.blanksFrom(firstEnd);
        if (scan.at(j) != u',')
            continue;
        const qsizetype second = scan.blanksFrom(j + 1);
        j = second + (scan.at(second) == u'-' ? 1 : 0);
        const qsizetype secondEnd = scan.pointNumberFrom(j).end;
        if (secondEnd >= 0)
            return std::pair{scan.mid(begin, firstEnd), scan.mid(second, secondEnd)};
        if (firstEnd == first.wholeEnd)
            break;
    }
    return std::nullopt;
}

// The first map link's pair: "@lat,lon" in a path, else "?q=", "&ll=" or
// "&sll=" (in any case) in a query.
std::optional<std::pair<QStringView, QStringView>> linkNumbers(const PasteScanner &scan)
{
    for (qsizetype i = 0; i < scan.size(); PasteScanner::step(i)) {
        if (scan.at(i) == u'@') {
            if (const auto numbers = linkNumbersFrom(scan, i + 1))
                return numbers;
        }
    }
    const auto lower = [&](qsizetype i) { return scan.at(i).toLower(); };
    for (qsizetype i = 0; i < scan.size(); PasteScanner::step(i)) {
        if (scan.at(i) != u'?' && scan.at(i) != u'&')
            continue;
        qsizetype name = i + 1;
        if (lower(name) == u's' && lower(name + 1) == u'l' && lower(name + 2) == u'l')
            name += 3;
        else if (lower(name) == u'l' && lower(name + 1) == u'l')
            name += 2;
        else if (lower(name) == u'q')
            name += 1;
        else
            continue;
        if (scan.at(name) != u'=')
            continue;
        if (const auto numbers = linkNumbersFrom(scan, name + 1))
            return numbers;
    }
    return std::nullopt;
}

// One degrees value from i ("52° 22′ 12″ N", "-8d 39m S"): end of the match
// and its value (none when a number in it is out of range), or -1 when no
// degrees start at i. Everything after the degree mark is optional.
struct DmsMatch
{
    qsizetype end = -1;
    std::optional<double> value;
};

DmsMatch dmsFrom(const PasteScanner &scan, qsizetype i)
{
    const qsizetype begin = i;
    const bool negative = scan.at(i) == u'-';
    if (negative)
        ++i;
    const qsizetype degreesEnd = scan.pointNumberFrom(i).end;
    if (degreesEnd < 0)
        return {};
    qsizetype j = scan.blanksFrom(degreesEnd);
    const QChar mark = scan.at(j);
    if (mark != kDegree && mark != u'd' && mark != u'D')
        return {};
    const auto degrees = readPointNumber(scan.mid(begin, degreesEnd));
    std::optional<double> value = degrees ? std::optional(std::abs(*degrees)) : std::nullopt;
    // Minutes, then seconds, each a number with its optional mark.
    const auto part = [&](double scale, std::initializer_list<char16_t> marks) {
        j = scan.blanksFrom(j);
        const qsizetype end = scan.pointNumberFrom(j).end;
        if (end < 0)
            return false;
        if (const auto number = readPointNumber(scan.mid(j, end)); number && value)
            *value += *number / scale;
        j = scan.blanksFrom(end);
        if (std::find(marks.begin(), marks.end(), scan.at(j).unicode()) != marks.end())
            ++j;
        return true;
    };
    ++j;
    if (part(60, {u'\'', u'\u2032', u'm', u'M'}))
        part(3600, {u'"', u'\u2033', u's', u'S'});
    j = scan.blanksFrom(j);
    const char16_t hemisphere = scan.at(j).toUpper().unicode();
    const bool hasHemisphere = hemisphere == u'N' || hemisphere == u'S' || hemisphere == u'E' || hemisphere == u'W';
    if (value && negative)
        *value = -*value;
    if (value && hasHemisphere)
        *value = hemisphere == u'S' || hemisphere == u'W' ? -std::abs(*value) : std::abs(*value);
    return {hasHemisphere ? j + 1 : j, value};
}

// The end of a plain number from i ("-12", "1.234,5", "1,000,000"): digits
// and any number of "." or "," groups of digits; -1 when none starts there.
qsizetype plainNumberFrom(const PasteScanner &scan, qsizetype i)
{
    if (scan.at(i) == u'-')
        ++i;
    qsizetype end = scan.digitsFrom(i);
    if (end == i)
        return -1;
    while ((scan.at(end) == u'.' || scan.at(end) == u',') && scan.isDigit(end + 1))
        end = scan.digitsFrom(end + 1);
    return end;
}

bool isWordCharacter(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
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

namespace {

// The number locale's decimal and grouping marks in plain form, and its group
// sizes: asked of the locale once per locale, not once per reading.
struct NumberMarks
{
    QString decimal;
    QString group;
    GroupSizes sizes;
};

const NumberMarks &numberMarks()
{
    static std::optional<QLocale> cachedLocale;
    static NumberMarks cached;
    const QLocale locale = numberLocale();
    if (!cachedLocale || *cachedLocale != locale) {
        cached.decimal = plainNumberText(locale.decimalPoint());
        cached.group = plainNumberText(locale.groupSeparator());
        cached.sizes = groupSizesOf(locale, cached.group);
        cachedLocale = locale;
    }
    return cached;
}

// A typed or pasted number, as parseLocaleNumber reads it; every step a pass
// over the text at most.
std::optional<double> readLocaleNumber(QStringView input)
{
    QString text = plainNumberText(input.trimmed());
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

    const NumberMarks &marks = numberMarks();
    const QString &decimal = marks.decimal;
    const QString &group = marks.group;
    const bool hasDecimal = !decimal.isEmpty() && text.contains(decimal);
    const bool hasGroup = !group.isEmpty() && text.contains(group);
    if (hasDecimal && !hasGroup) {
        text.replace(decimal, QString(stop));
    } else if (hasGroup && !hasDecimal) {
        // "1.500" in Dutch is fifteen hundred, but "1.5" is one and a half:
        // only whole groups of digits are grouping.
        if (looksGrouped(text, group, marks.sizes))
            text.remove(group);
        else
            text.replace(group, QString(stop));
    } else if (hasDecimal && hasGroup && decimal != group) {
        // Both of the locale's own marks, as its numbers are shown ("1’234.5"
        // in Swiss German): grouping before the one decimal mark, else no number.
        const qsizetype point = text.indexOf(decimal);
        QString whole = text.left(point);
        if (point != text.lastIndexOf(decimal) || text.lastIndexOf(group) > point
            || !looksGrouped(whole, group, marks.sizes))
            return std::nullopt;
        text = whole.remove(group) + stop + text.mid(point + decimal.size());
    } else {
        text.replace(comma, stop);
    }
    return readStandardNumber(text);
}

} // namespace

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

qint64 readerSteps()
{
    return g_readerSteps;
}

std::optional<double> parseLocaleNumber(const QString &input)
{
    return readLocaleNumber(input);
}

std::optional<LatLonPair> parseLatLonPair(const QString &input)
{
    const QStringView text = QStringView(input).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const PasteScanner scan(text);

    if (const auto link = linkNumbers(scan)) {
        const auto a = readPointNumber(link->first);
        const auto b = readPointNumber(link->second);
        if (!a || !b)
            return std::nullopt;
        return orderedPair(*a, *b);
    }

    double dms[2] = {};
    int dmsCount = 0;
    for (qsizetype i = 0; i < scan.size() && dmsCount < 2;) {
        const DmsMatch match = scan.numberMayStart(i) ? dmsFrom(scan, i) : DmsMatch{};
        if (match.end < 0) {
            PasteScanner::step(i);
            continue;
        }
        if (match.value)
            dms[dmsCount++] = *match.value;
        i = match.end;
    }
    if (dmsCount == 2)
        return orderedPair(dms[0], dms[1]);

    double values[2] = {};
    int count = 0;
    for (qsizetype i = 0; i < scan.size() && count < 2;) {
        const qsizetype end = scan.numberMayStart(i) ? plainNumberFrom(scan, i) : -1;
        if (end < 0) {
            PasteScanner::step(i);
            continue;
        }
        if (const auto value = readLocaleNumber(scan.mid(i, end)))
            values[count++] = *value;
        i = end;
    }
    if (count < 2)
        return std::nullopt;
    // Hemisphere letters that stand as words of their own, in order.
    for (qsizetype i = 0; i < scan.size(); PasteScanner::step(i)) {
        if ((i > 0 && isWordCharacter(scan.at(i - 1))) || isWordCharacter(scan.at(i + 1)))
            continue;
        switch (scan.at(i).toUpper().unicode()) {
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

QString formatWeekdayDay(const QDate &date)
{
    return g_dateLocale.toString(date, QStringLiteral("ddd d"));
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

namespace {

QString chatTimeText(const QDateTime &wallTime)
{
    return g_dateLocale.toString(wallTime, QStringLiteral("d MMM · HH:mm"));
}

} // namespace

QString formatChatTime(const QDateTime &time)
{
    return chatTimeText(time.toLocalTime());
}

QString ChatTimes::text(const QDateTime &instant)
{
    if (!instant.isValid())
        return formatChatTime(instant);
    constexpr qint64 kQuarter = 15 * 60;
    const qint64 seconds = instant.toSecsSinceEpoch();
    const qint64 quarter = seconds / kQuarter - (seconds % kQuarter < 0 ? 1 : 0);
    auto found = m_offsets.constFind(quarter);
    if (found == m_offsets.cend())
        found = m_offsets.insert(quarter, instant.toLocalTime().offsetFromUtc());
    // A fixed offset is written as it stands, without asking the zone again.
    return chatTimeText(instant.toOffsetFromUtc(*found));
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
