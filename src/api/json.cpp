/*
 * Converts between JSON text, Boost.JSON trees and Qt values. Most readers come in pairs: the form
 * taking an object looks the key up with member, which folds null into missing, and hands the
 * result to the form taking a value. Wrong kinds throw JsonTypeError in the strict readers, while
 * the lenient ones return nothing. RecordTexts runs the same templates as the free functions but
 * places the texts of one record in a shared block. Instants are limited to the years that
 * instantText can write, so what is read can be written back.
 */
#include "api/json.h"
#include "api/answer_arena.h"
#include "api/record_texts.h"
#include "data/checked_round.h"

#include <QStringDecoder>

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace json {

namespace {

// Never returns, which lets callers end a value-returning function with it.
[[noreturn]] void wrongKind(std::string_view key, const char *expected)
{
    throw JsonTypeError("JSON member '" + std::string(key) + "' is not " + expected);
}

[[noreturn]] void missing(std::string_view key)
{
    throw JsonTypeError("JSON member '" + std::string(key) + "' is missing");
}

// Missing and null read alike everywhere.
bool given(const bj::value *value)
{
    return value && !value->is_null();
}

// The member when it is given and of the one kind the reader takes; nullptr
// when it is missing or null, JsonTypeError when it is of another kind. A
// template, so that the kind test stays inline in the readers of long lists.
template <bool (bj::value::*isKind)() const noexcept>
const bj::value *ofKind(const bj::value *value, std::string_view key, const char *expected)
{
    if (!given(value))
        return nullptr;
    if (!(value->*isKind)())
        wrongKind(key, expected);
    return value;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // Years are counted from March, so that the leap day falls at the end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Integer division truncates towards zero, so negative years are shifted by 399 to round down
    // to their 400-year era.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // March is month 0 here and January month 10. For 1970-01-01 the year is 1969, era 4, year of
    // era 369 and day of year (153 * 10 + 2) / 5 = 306; the day of era is then 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

struct Civil
{
    qint64 year;
    unsigned month;
    unsigned day;
};

// The inverse of daysFromCivil, with the same March-based years; day 0 gives 1970-01-01.
Civil civilFromDays(qint64 z)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days gathered so far in the era, so that dividing by 365 gives the year
    // even on the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February were counted with the year before, so they get one year back.
    return {qint64(yoe) + era * 400 + (m <= 2), m, d};
}

bool isLeap(qint64 y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; parseCommonInstant checks that before it
// calls.
unsigned daysInMonth(qint64 y, unsigned m)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Reads n digits at text[at]; -1 when they are not all digits.
int digits(std::string_view text, size_t at, size_t n)
{
    // The length test comes first, so callers may pass positions past the end of a short text.
    if (at + n > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The common shape "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM)" read without
// QDateTime's general parser, which dominates the reading of long dive lists.
// Anything else (no zone, other separators) is left to the general parser.
std::optional<QDateTime> parseCommonInstant(std::string_view t)
{
    const int year = digits(t, 0, 4), month = digits(t, 5, 2), day = digits(t, 8, 2);
    const int hour = digits(t, 11, 2), minute = digits(t, 14, 2), second = digits(t, 17, 2);
    // The order of the tests matters. A text shorter than 19 characters leaves second at -1, which
    // ends the condition before any t[...] is read, and the month is known to be valid before
    // daysInMonth uses it.
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59 || t[4] != '-' || t[7] != '-' || t[13] != ':' || t[16] != ':'
        || (t[10] != 'T' && t[10] != 't' && t[10] != ' ') || unsigned(day) > daysInMonth(year, unsigned(month)))
        return std::nullopt;
    size_t at = 19;
    int millis = 0;
    if (at < t.size() && t[at] == '.') {
        ++at;
        const size_t start = at;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
            // Digits after the third are skipped, not rounded: ".1239" gives 123.
            if (at - start < 3)
                millis = millis * 10 + (t[at] - '0');
            ++at;
        }
        if (at == start)
            return std::nullopt;
        // Short fractions are scaled up to milliseconds: ".5" is read as 5 and becomes 500.
        for (size_t n = at - start; n < 3; ++n)
            millis *= 10;
    }
    if (at >= t.size())
        return std::nullopt; // no zone: local time, for the general parser
    int offsetMinutes = 0;
    if (t[at] == 'Z' || t[at] == 'z') {
        ++at;
    } else if (t[at] == '+' || t[at] == '-') {
        const int sign = t[at] == '-' ? -1 : 1;
        const int oh = digits(t, at + 1, 2);
        // The colon of the offset is optional, so "+02:00" and "+0200" read alike. An offset of
        // hours alone leaves om at -1 and goes to the general parser.
        const size_t colon = at + 3 < t.size() && t[at + 3] == ':' ? 1 : 0;
        const int om = digits(t, at + 3 + colon, 2);
        if (oh < 0 || oh > 23 || om < 0 || om > 59)
            return std::nullopt;
        offsetMinutes = sign * (oh * 60 + om);
        at += 5 + colon;
    } else {
        return std::nullopt;
    }
    // Trailing characters, blanks included, reject the fast reading; the general parser trims and
    // tries again.
    if (at != t.size())
        return std::nullopt;
    // The offset is subtracted to reach UTC: 12:00 at +02:00 is 10:00 UTC.
    const qint64 seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60
        + second - qint64(offsetMinutes) * 60;
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + millis, Qt::UTC);
}

// The instants instantText can write: years 0 to 9999 in UTC. A reader takes
// no other, so nothing it cannot write back ever enters a record or the store.
bool isWritableInstant(const QDateTime &instant)
{
    // The bounds form a half-open range in milliseconds: the first instant of year 0 is in, the
    // first of year 10000 is out.
    static const qint64 first = daysFromCivil(0, 1, 1) * 86400000;
    static const qint64 end = daysFromCivil(10000, 1, 1) * 86400000;
    if (!instant.isValid())
        return false;
    const qint64 ms = instant.toMSecsSinceEpoch();
    return ms >= first && ms < end;
}

// Writes the quotes as well. Bytes from 0x80 up pass through unchanged, so UTF-8 text stays UTF-8.
void appendEscaped(std::string &out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            // The cast is needed where char is signed: without it the bytes of a multi-byte
            // character would be negative and be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out.push_back(hex[(c >> 4) & 0xF]);
                out.push_back(hex[c & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

// The shortest text that reads back to the same real; whole values keep ".0".
void appendReal(std::string &out, double d)
{
    // The shortest form of a double needs at most 24 characters, so the conversion cannot run out
    // of room.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    const std::string_view text(buffer, size_t(end - buffer));
    out += text;
    // The "e" spares exponents and the "n" spares "inf" and "nan": 5 becomes "5.0", while 1e+20
    // stays as it is.
    if (text.find_first_of(".en") == std::string_view::npos)
        out += ".0";
}

void appendIndent(std::string &out, int level)
{
    out.append(size_t(level) * 2, ' ');
}

} // namespace

namespace {

// Parses with an error code instead of Boost's exception, so that callers meet the same
// JsonTypeError for broken text as for a member of the wrong kind. The tree lives in the given
// storage, which must outlive it.
bj::value parseInto(const QByteArray &text, bj::storage_ptr storage)
{
    boost::system::error_code ec;
    bj::value value = bj::parse(bj::string_view(text.constData(), size_t(text.size())), ec, std::move(storage));
    if (ec)
        throw JsonTypeError("answer is not JSON: " + ec.message());
    return value;
}

} // namespace

bj::value parse(const QByteArray &text)
{
    // Empty storage means the default heap, so this tree stands on its own, unlike the one of
    // ArenaAnswer.
    return parseInto(text, {});
}

// The arena starts at twice the text's size and grows when a tree needs more.
ArenaAnswer::ArenaAnswer(const QByteArray &text)
    : m_arena(size_t(text.size()) * 2)
    , m_value(parseInto(text, &m_arena))
{ }

bj::object parseObject(const QByteArray &text)
{
    bj::value value = parse(text);
    if (!value.is_object())
        throw JsonTypeError("answer is not a JSON object");
    // Moves the object out of the local tree instead of copying it.
    return std::move(value.as_object());
}

// The reference points into the value and is good only as long as that is.
const bj::object &asObject(const bj::value &value, std::string_view what)
{
    if (!value.is_object())
        throw JsonTypeError(std::string(what) + " is not a JSON object");
    return value.get_object();
}

// Missing and null both come back as nullptr, so the readers built on this cannot tell them apart.
// The pointer belongs to the object.
const bj::value *member(const bj::object &object, std::string_view key)
{
    const bj::value *value = object.if_contains(key);
    return given(value) ? value : nullptr;
}

QString toQString(bj::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bj::string toJsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // The length is passed along, so a text with a zero character inside is kept whole.
    return bj::string(utf8.constData(), size_t(utf8.size()));
}

bj::array toJsonTextArray(const QStringList &texts)
{
    bj::array out;
    out.reserve(size_t(texts.size()));
    for (const QString &text : texts)
        out.emplace_back(toJsonString(text));
    return out;
}

std::optional<QString> optString(const bj::object &object, std::string_view key)
{
    return optString(member(object, key), key);
}

namespace {

// The value readers that make texts, over the one conversion they use: a new
// string each (toQString), or a share of a record's block (RecordTexts).
template <typename Convert>
std::optional<QString> optStringWith(const bj::value *value, std::string_view key, Convert convert)
{
    if (const bj::value *text = ofKind<&bj::value::is_string>(value, key, "a text"))
        return convert(text->get_string());
    return std::nullopt;
}

// Takes identifiers as text or as whole numbers, giving the decimal text of the latter: 42 reads
// as "42". A real or a bool throws.
template <typename Convert>
std::optional<QString> optIdWith(const bj::value *value, std::string_view key, Convert convert)
{
    if (!given(value))
        return std::nullopt;
    if (value->is_string())
        return convert(value->get_string());
    if (value->is_int64())
        return QString::number(value->get_int64());
    if (value->is_uint64())
        return QString::number(value->get_uint64());
    wrongKind(key, "an identifier");
}

// Declared ahead because the list reader below calls it before its definition.
template <typename Convert> std::optional<QString> textFormWith(const bj::value *value, Convert convert);

// A null element is kept as the text "null", while nested lists and objects are dropped: [1, null,
// "a", {}] gives "1", "null", "a". The result can thus be shorter than the list.
template <typename Convert> QStringList textFormListWith(const bj::value *value, std::string_view key, Convert convert)
{
    QStringList out;
    const bj::value *list = ofKind<&bj::value::is_array>(value, key, "a list");
    if (!list)
        return out;
    out.reserve(qsizetype(list->get_array().size()));
    for (const bj::value &element : list->get_array()) {
        if (element.is_null())
            out.append(QStringLiteral("null"));
        else if (auto text = textFormWith(&element, convert))
            out.append(std::move(*text));
    }
    return out;
}

} // namespace

std::optional<QString> optString(const bj::value *value, std::string_view key)
{
    return optStringWith(value, key, toQString);
}

QString stringOr(const bj::object &object, std::string_view key, const QString &fallback)
{
    return optString(object, key).value_or(fallback);
}

bool boolOr(const bj::object &object, std::string_view key, bool fallback)
{
    return boolOr(member(object, key), key, fallback);
}

// The fallback stands in for a missing or null member only; a text or a number in its place
// throws.
bool boolOr(const bj::value *value, std::string_view key, bool fallback)
{
    const bj::value *flag = ofKind<&bj::value::is_bool>(value, key, "a bool");
    return flag ? flag->get_bool() : fallback;
}

std::optional<qint64> optInt(const bj::object &object, std::string_view key)
{
    return optInt(member(object, key), key);
}

// Strict about the kind: a real throws even when it is whole, such as 3.0. optTruncatedInt is the
// reader for those.
std::optional<qint64> optInt(const bj::value *value, std::string_view key)
{
    if (!given(value))
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    // The unsigned kind is accepted as long as the value fits; a larger one would turn negative in
    // the cast, so it throws instead.
    if (value->is_uint64() && value->get_uint64() <= uint64_t(INT64_MAX))
        return qint64(value->get_uint64());
    wrongKind(key, "an integer");
}

qint64 intOr(const bj::object &object, std::string_view key, qint64 fallback)
{
    return optInt(object, key).value_or(fallback);
}

// Accepts reals and drops their fraction, so 2.9 reads as 2 and -2.9 as -2. The kind is tested
// before integerOf is asked, so that nothing coming back from there can only mean a value out of
// range.
std::optional<qint64> optTruncatedInt(const bj::object &object, std::string_view key)
{
    const bj::value *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        wrongKind(key, "a number");
    const std::optional<qint64> integer = integerOf(value);
    if (!integer)
        wrongKind(key, "a number in range");
    return integer;
}

// The quiet counterpart of optInt: text, bool, null and unsigned values beyond the signed range
// give nothing.
std::optional<qint64> integerOf(const bj::value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    if (value->is_uint64()) {
        if (value->get_uint64() > uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(value->get_uint64());
    }
    // The fraction is cut first, so that the rounding in checkedRound has nothing left to round
    // up.
    if (value->is_double())
        return checkedRound<qint64>(std::trunc(value->get_double()));
    return std::nullopt;
}

std::optional<double> optNumber(const bj::object &object, std::string_view key)
{
    return optNumber(member(object, key), key);
}

std::optional<double> optNumber(const bj::value *value, std::string_view key)
{
    const bj::value *number = ofKind<&bj::value::is_number>(value, key, "a number");
    if (!number)
        return std::nullopt;
    // Integers are converted too; those beyond 2^53 may lose their last digits.
    const double real = number->to_number<double>();
    // Callers may count on a finite result: a literal too large for a double, read as infinity, is
    // refused here.
    if (!std::isfinite(real))
        wrongKind(key, "a finite number");
    return real;
}

namespace {

// A position off the globe counts as not given instead of failing the whole record. The limit
// itself is kept: a latitude of 90 stays, 90.5 gives nothing.
std::optional<double> withinDegrees(std::optional<double> degrees, double limit)
{
    if (degrees && std::abs(*degrees) > limit)
        return std::nullopt;
    return degrees;
}

} // namespace

std::optional<double> optLatitude(const bj::object &object, std::string_view key)
{
    return optLatitude(member(object, key), key);
}

std::optional<double> optLatitude(const bj::value *value, std::string_view key)
{
    // A latitude that is not a number still throws, from optNumber; only the range is treated
    // leniently.
    return withinDegrees(optNumber(value, key), 90);
}

std::optional<double> optLongitude(const bj::object &object, std::string_view key)
{
    return optLongitude(member(object, key), key);
}

std::optional<double> optLongitude(const bj::value *value, std::string_view key)
{
    return withinDegrees(optNumber(value, key), 180);
}

std::optional<QString> optId(const bj::object &object, std::string_view key)
{
    return optId(member(object, key), key);
}

std::optional<QString> optId(const bj::value *value, std::string_view key)
{
    return optIdWith(value, key, toQString);
}

// Strict about the elements: a null or a number in the list throws, where textFormList would turn
// it into text. A missing list reads as an empty one.
QStringList stringList(const bj::object &object, std::string_view key)
{
    QStringList out;
    const bj::value *list = ofKind<&bj::value::is_array>(member(object, key), key, "a list");
    if (!list)
        return out;
    for (const bj::value &element : list->get_array()) {
        if (!element.is_string())
            wrongKind(key, "a list of texts");
        out.append(toQString(element.get_string()));
    }
    return out;
}

// The pointers lead into the tree of the given object, which must stay alive and unchanged while
// they are used.
std::vector<const bj::object *> objectList(const bj::object &object, std::string_view key)
{
    return objectList(member(object, key), key);
}

std::vector<const bj::object *> objectList(const bj::value *value, std::string_view key)
{
    std::vector<const bj::object *> out;
    const bj::value *list = ofKind<&bj::value::is_array>(value, key, "a list");
    if (!list)
        return out;
    out.reserve(list->get_array().size());
    // Elements of other kinds are skipped without a word, so positions in the result need not
    // match those in the list; strictObjectList throws instead.
    for (const bj::value &element : list->get_array()) {
        if (element.is_object())
            out.push_back(&element.get_object());
    }
    return out;
}

std::vector<const bj::object *> strictObjectList(const bj::object &object, std::string_view key)
{
    // A missing or null list is an empty one here, whereas the overload taking a value throws on
    // null.
    const bj::value *list = member(object, key);
    if (!list)
        return {};
    return strictObjectList(*list, key);
}

// For a value that must be a list, such as a whole answer; what is the name the error message
// gives it.
std::vector<const bj::object *> strictObjectList(const bj::value &list, std::string_view what)
{
    if (!list.is_array())
        wrongKind(what, "a list");
    std::vector<const bj::object *> out;
    out.reserve(list.get_array().size());
    for (const bj::value &element : list.get_array()) {
        if (!element.is_object())
            wrongKind(what, "a list of objects");
        out.push_back(&element.get_object());
    }
    return out;
}

// Returns a pointer into the object, not a copy; nullptr stands for missing or null.
const bj::object *optObject(const bj::object &object, std::string_view key)
{
    const bj::value *value = ofKind<&bj::value::is_object>(member(object, key), key, "an object");
    return value ? &value->get_object() : nullptr;
}

// Never complains about the kind: a number or a list gives nothing, where optInstant throws.
std::optional<QDateTime> jsonDate(const bj::value *value)
{
    if (!value || !value->is_string() || value->get_string().empty())
        return std::nullopt;
    return parseInstant(value->get_string());
}

// Reads numbers and numeric texts, so 12.5 and " 12.5 " give the same. An infinite number gives
// nothing, but a text that is no finite number throws.
std::optional<double> jsonDouble(const bj::value *value)
{
    if (!given(value))
        return std::nullopt;
    if (value->is_number()) {
        const double real = value->to_number<double>();
        return std::isfinite(real) ? std::optional(real) : std::nullopt;
    }
    QString text;
    if (value->is_string())
        text = toQString(value->get_string()).trimmed();
    else
        text = QString::fromUtf8(json::serialize(*value));
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        throw JsonTypeError("JSON value '" + text.toStdString() + "' is not a number");
    return parsed;
}

// Reads the same values as jsonDouble, but gives nothing where that one throws, so a bad value
// costs only itself and not the record.
std::optional<double> lenientDouble(const bj::value *value)
{
    if (!given(value))
        return std::nullopt;
    if (value->is_number()) {
        const double number = value->to_number<double>(); // 1e400 reads as infinity
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    const QString text
        = value->is_string() ? toQString(value->get_string()).trimmed() : QString::fromUtf8(json::serialize(*value));
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

// Only a real true switches a flag on; a missing flag, null, 1 or "true" leaves it off, and so
// does a flags value that is no object.
bool flagOn(const bj::value *flags, std::string_view name)
{
    if (!flags || !flags->is_object())
        return false;
    const bj::value *flag = flags->get_object().if_contains(name);
    return flag && flag->is_bool() && flag->get_bool();
}

bool flagOn(const bj::object &flags, std::string_view name)
{
    const bj::value *flag = flags.if_contains(name);
    return flag && flag->is_bool() && flag->get_bool();
}

// Meant for the bodies of refused requests, which may be anything: text that is not JSON gives an
// empty result instead of an exception, so callers can compare it directly.
QString jsonDetail(const QByteArray &body)
{
    boost::system::error_code ec;
    const bj::value value = bj::parse(bj::string_view(body.constData(), size_t(body.size())), ec);
    if (ec || !value.is_object())
        return {};
    const bj::value *detail = member(value.get_object(), "detail");
    if (!detail)
        return {};
    if (detail->is_string())
        return toQString(detail->get_string());
    // A detail that is a list or an object is handed over as its compact JSON text.
    return QString::fromUtf8(json::serialize(*detail));
}

namespace {

template <typename Convert> std::optional<QString> textFormWith(const bj::value *value, Convert convert)
{
    if (!value)
        return std::nullopt;
    switch (value->kind()) {
    case bj::kind::string:
        return convert(value->get_string());
    case bj::kind::int64:
        return QString::number(value->get_int64());
    case bj::kind::uint64:
        return QString::number(value->get_uint64());
    case bj::kind::double_: {
        std::string text;
        appendReal(text, value->get_double());
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    case bj::kind::bool_:
        return value->get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> textForm(const bj::value *value)
{
    return textFormWith(value, toQString);
}

std::optional<QString> optTextForm(const bj::object &object, std::string_view key)
{
    return textForm(member(object, key));
}

QStringList textFormList(const bj::object &object, std::string_view key)
{
    return textFormList(member(object, key), key);
}

QStringList textFormList(const bj::value *value, std::string_view key)
{
    return textFormListWith(value, key, toQString);
}

// ---- RecordTexts ----

namespace {

// Room for every text the record's own members hold (texts, texts in lists
// and texts of the records in lists), each with its terminating zero: UTF-8 never has fewer bytes than
// UTF-16 has units.
qsizetype textRoom(const bj::object &record)
{
    // Sizes are counted in UTF-8 bytes and used as UTF-16 units, which can leave room over but
    // never too little for one pass. A record with "xy" and the list ["z"] needs 3 + 2 = 5. A text
    // read twice takes its room twice, and text() then falls back to strings of their own.
    qsizetype room = 0;
    for (const auto &entry : record) {
        const bj::value &value = entry.value();
        if (value.is_string()) {
            room += qsizetype(value.get_string().size()) + 1;
        } else if (value.is_array()) {
            for (const bj::value &element : value.get_array()) {
                if (element.is_string()) {
                    room += qsizetype(element.get_string().size()) + 1;
                } else if (element.is_object()) {
                    // Small records inside (a dive's party) read into the block too.
                    for (const auto &inner : element.get_object()) {
                        if (inner.value().is_string())
                            room += qsizetype(inner.value().get_string().size()) + 1;
                    }
                }
            }
        }
    }
    return room;
}

} // namespace

RecordTexts::RecordTexts(const bj::object &record)
{
    allocate(textRoom(record));
}

RecordTexts::RecordTexts(qsizetype room)
{
    allocate(room);
}

// Reserves one block for the texts of a record, so that reading them takes one allocation instead
// of one for each.
void RecordTexts::allocate(qsizetype room)
{
    if (room <= 0)
        return;
    auto [header, data] = QTypedArrayData<char16_t>::allocate(room);
    if (!header)
        return; // every text then gets a string of its own
    // m_block holds the first reference to the block. The size stays 0, as the block is never read
    // as a string itself; m_next and m_end mark the room still free.
    m_block = QString::DataPointer(header, data, 0);
    m_next = data;
    m_end = data + room;
}

// Places the text in the free room of the block and returns a string sharing it. The string holds
// a reference of its own and so stays valid after this RecordTexts is gone; in turn, one surviving
// string keeps the whole block in memory.
QString RecordTexts::text(bj::string_view utf8)
{
    const qsizetype length = qsizetype(utf8.size());
    // One unit more than the length is needed for the terminating zero. A text that does not fit
    // gets its own allocation and leaves the room for later, shorter ones.
    if (length == 0 || m_end - m_next < length + 1)
        return toQString(utf8);
    char16_t *const start = m_next;
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.data());
    // Most texts are ASCII: widened in place, no decoder needed. Both loops
    // run without an early exit, so the compiler does them many bytes at once.
    unsigned char high = 0;
    // Gathers the bits of all bytes; the top bit ends up set when at least one byte is not ASCII.
    for (qsizetype i = 0; i < length; ++i)
        high |= bytes[i];
    char16_t *end = start + length;
    if (!(high & 0x80)) {
        for (qsizetype i = 0; i < length; ++i)
            start[i] = char16_t(bytes[i]);
    } else {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder returns the position behind the last unit written. That can lie before start
        // + length, since a two-byte character such as "é" becomes one unit.
        end = reinterpret_cast<char16_t *>(
            decoder.appendToBuffer(reinterpret_cast<QChar *>(start), QByteArrayView(bytes, length)));
    }
    *end = u'\0'; // QString's own data is always terminated
    // Moves on by what was really written plus the zero, so units saved by multi-byte text stay
    // available.
    m_next = end + 1;
    // One more owner of the block: the string shares it, at its own offset.
    m_block.d_ptr()->ref();
    // The pointer built here takes over the reference just added and adds none itself. Without the
    // ref() the first string to go would release a block that others still point into.
    return QString(QString::DataPointer(m_block.d_ptr(), start, qsizetype(end - start)));
}

std::optional<QString> RecordTexts::optString(const bj::value *value, std::string_view key)
{
    // Same checks and errors as the free optString; only the place where the text is stored
    // differs.
    return optStringWith(value, key, [this](bj::string_view utf8) { return text(utf8); });
}

std::optional<QString> RecordTexts::optId(const bj::value *value, std::string_view key)
{
    // Only identifiers given as text go into the block; numbers get a string of their own.
    return optIdWith(value, key, [this](bj::string_view utf8) { return text(utf8); });
}

std::optional<QString> RecordTexts::textForm(const bj::value *value)
{
    return textFormWith(value, [this](bj::string_view utf8) { return text(utf8); });
}

QStringList RecordTexts::textFormList(const bj::value *value, std::string_view key)
{
    return textFormListWith(value, key, [this](bj::string_view utf8) { return text(utf8); });
}

// A null counts as missing here as well, and the error then says "is missing" instead of naming a
// kind.
QString requiredId(const bj::object &object, std::string_view key)
{
    std::optional<QString> id = optId(object, key);
    if (!id)
        missing(key);
    return *id;
}

QString requiredString(const bj::object &object, std::string_view key)
{
    std::optional<QString> text = optString(object, key);
    if (!text)
        missing(key);
    return std::move(*text);
}

std::optional<QDateTime> optInstant(const bj::object &object, std::string_view key)
{
    return optInstant(member(object, key), key);
}

// Two kinds of bad input part ways: a value that is no text throws, but a text that cannot be read
// as an instant gives nothing.
std::optional<QDateTime> optInstant(const bj::value *value, std::string_view key)
{
    const bj::value *text = ofKind<&bj::value::is_string>(value, key, "a text");
    return text ? parseInstant(text->get_string()) : std::nullopt;
}

// Unlike optInstant, throws on an unreadable text too, so the result is always a valid instant.
QDateTime requiredInstant(const bj::object &object, std::string_view key)
{
    const bj::value *text = ofKind<&bj::value::is_string>(member(object, key), key, "a text");
    if (!text)
        missing(key);
    std::optional<QDateTime> instant = parseInstant(text->get_string());
    if (!instant)
        wrongKind(key, "an ISO-8601 instant");
    return *instant;
}

// Tries the fast reading first and falls back to Qt's parser for the rarer shapes. A text without
// a zone is taken as local time.
std::optional<QDateTime> parseInstant(std::string_view text)
{
    // 20 is the length of the shortest text the fast reading can accept, "YYYY-MM-DDTHH:MM:SSZ".
    if (text.size() >= 20) {
        // A text that was read but lies outside the writable years ends here, since the general
        // parser could not help. "0000-01-01T00:00:00+01:00" is such a case: in UTC it falls into
        // the year before 0.
        if (std::optional<QDateTime> common = parseCommonInstant(text))
            return isWritableInstant(*common) ? common : std::nullopt;
    }
    QString qtext = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
    if (qtext.isEmpty())
        return std::nullopt;
    // Accept a blank between date and time, and fractions of any length.
    if (qtext.size() > 10 && qtext.at(10) == QLatin1Char(' '))
        qtext[10] = QLatin1Char('T');
    // Keeps three digits and drops the rest, as the fast reading does: ".123456" becomes ".123".
    // Static, so that the pattern is compiled once.
    static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
    qtext.replace(longFraction, QStringLiteral("\\1"));
    QDateTime parsed = QDateTime::fromString(qtext, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(qtext, Qt::ISODate);
    // Also catches a text neither format could read, as an invalid instant is not writable.
    if (!isWritableInstant(parsed))
        return std::nullopt;
    // An explicit offset is normalised to UTC, matching the fast reading; local times are left as
    // they are.
    if (parsed.timeSpec() == Qt::OffsetFromUTC)
        parsed = parsed.toUTC();
    return parsed;
}

// Writes UTC with exactly three fraction digits, a shape that parseCommonInstant reads back to the
// same millisecond. An invalid instant gives an empty text.
bj::string instantText(const QDateTime &instant)
{
    if (!instant.isValid())
        return {};
    const qint64 ms = instant.toMSecsSinceEpoch();
    // Rounds down for instants before 1970 too, so that inDay is never negative. For ms = -1, (1 +
    // 86399999) / 86400000 = 1 gives day -1 and inDay 86399999, which is 1969-12-31T23:59:59.999Z.
    const qint64 days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    const qint64 inDay = ms - days * 86400000;
    const Civil date = civilFromDays(days);
    if (date.year < 0 || date.year > 9999)
        return {}; // no reader takes such an instant, so none reaches here from outside
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year),
        date.month, date.day, int(inDay / 3600000), int(inDay / 60000 % 60), int(inDay / 1000 % 60), int(inDay % 1000));
    return bj::string(buffer, size_t(n));
}

// Appends the value with two blanks per level. The first line is not indented, because the caller
// has already written the indent or the key in front of it; level is that of the closing bracket.
void appendPretty(std::string &out, const bj::value &value, int level)
{
    switch (value.kind()) {
    case bj::kind::null:
        out += "null";
        break;
    case bj::kind::bool_:
        out += value.get_bool() ? "true" : "false";
        break;
    case bj::kind::int64:
    case bj::kind::uint64: {
        // The longest 64-bit integer takes 20 characters, sign included, so the buffer is always
        // large enough.
        char buffer[24];
        const auto [end, ec] = value.is_int64() ? std::to_chars(buffer, buffer + sizeof buffer, value.get_int64())
                                                : std::to_chars(buffer, buffer + sizeof buffer, value.get_uint64());
        out.append(buffer, end);
        break;
    }
    case bj::kind::double_:
        // JSON has no infinity or NaN; null is written, as serialize does.
        if (std::isfinite(value.get_double()))
            appendReal(out, value.get_double());
        else
            out += "null";
        break;
    case bj::kind::string:
        appendEscaped(out, value.get_string());
        break;
    case bj::kind::array: {
        const bj::array &array = value.get_array();
        // Empty lists, and empty objects below, stay on one line instead of opening a block with
        // nothing in it.
        if (array.empty()) {
            out += "[]";
            break;
        }
        out += "[\n";
        for (size_t i = 0; i < array.size(); ++i) {
            appendIndent(out, level + 1);
            appendPretty(out, array[i], level + 1);
            // The comma goes between elements only, as JSON allows none after the last.
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        appendIndent(out, level);
        out += ']';
        break;
    }
    case bj::kind::object: {
        const bj::object &object = value.get_object();
        if (object.empty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        size_t i = 0;
        for (const auto &entry : object) {
            appendIndent(out, level + 1);
            appendEscaped(out, entry.key());
            out += ": ";
            appendPretty(out, entry.value(), level + 1);
            // The counter is raised before the comparison, so the last entry sees i equal to the
            // size and gets no comma.
            out += ++i < object.size() ? ",\n" : "\n";
        }
        appendIndent(out, level);
        out += '}';
        break;
    }
    }
}

QByteArray serializePretty(const bj::value &value)
{
    std::string out;
    appendPretty(out, value);
    return QByteArray(out.data(), qsizetype(out.size()));
}

namespace {

// Searches lists and objects at any depth and stops at the first hit.
bool holdsNonFiniteReal(const bj::value &value)
{
    switch (value.kind()) {
    case bj::kind::double_:
        return !std::isfinite(value.get_double());
    case bj::kind::array:
        return std::ranges::any_of(value.get_array(), holdsNonFiniteReal);
    case bj::kind::object:
        return std::ranges::any_of(
            value.get_object(), [](const bj::key_value_pair &entry) { return holdsNonFiniteReal(entry.value()); });
    default:
        return false;
    }
}

// Replaces every real inside the value that is not finite by null.
void nullNonFiniteReals(bj::value &value)
{
    switch (value.kind()) {
    case bj::kind::double_:
        if (!std::isfinite(value.get_double()))
            value = nullptr;
        break;
    case bj::kind::array:
        // Walks by reference, so the nulls land in the given tree itself; serialize therefore
        // passes a copy.
        for (bj::value &element : value.get_array())
            nullNonFiniteReals(element);
        break;
    case bj::kind::object:
        for (bj::key_value_pair &entry : value.get_object())
            nullNonFiniteReals(entry.value());
        break;
    default:
        break;
    }
}

} // namespace

QByteArray serialize(const bj::value &value)
{
    // Boost.JSON writes an infinite real as the bare word Infinity, which no
    // JSON reader takes back; such a value is written from a copy without it.
    std::string text;
    // The search spares ordinary values the deep copy; only a tree with such a real is duplicated,
    // and the caller's value stays unchanged.
    if (holdsNonFiniteReal(value)) {
        bj::value copy = value;
        nullNonFiniteReals(copy);
        text = bj::serialize(copy);
    } else {
        text = bj::serialize(value);
    }
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace json
