#pragma once

// The one JSON reader layer of the client. Records read the server's answers
// through these functions, so every record treats missing, null and mistyped
// members the same way:
//  - a missing member and a JSON null give the field's default;
//  - a member of another JSON kind makes the record unreadable (JsonTypeError);
//  - a flag is true only for the JSON value true (flagOn);
//  - identifiers that may arrive as numbers are read in their text form;
//  - lists of sub-records skip elements that are not objects.

#include <boost/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace json {

namespace bj = boost::json;

// A member of the wrong JSON kind, or an answer that is not the JSON expected.
class JsonTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Parses text as JSON; throws JsonTypeError when it is not JSON.
bj::value parse(const QByteArray &text);
// Parses text that must be a JSON object.
bj::object parseObject(const QByteArray &text);
// The value as an object, or JsonTypeError.
const bj::object &asObject(const bj::value &value, std::string_view what = "answer");

// The member, or nullptr when it is missing or null.
const bj::value *member(const bj::object &object, std::string_view key);

QString toQString(bj::string_view text);
bj::string toJsonString(const QString &text);
// The texts as a JSON array of strings.
bj::array toJsonTextArray(const QStringList &texts);

// Strict readers: missing or null give the default or nothing; another kind throws.
std::optional<QString> optString(const bj::object &object, std::string_view key);
QString stringOr(const bj::object &object, std::string_view key, const QString &fallback = {});
bool boolOr(const bj::object &object, std::string_view key, bool fallback = false);
// An integer member: 12 reads, 12.0 and "12" do not.
std::optional<qint64> optInt(const bj::object &object, std::string_view key);
qint64 intOr(const bj::object &object, std::string_view key, qint64 fallback = 0);
// Any JSON number with its fraction dropped (2.0 and 2.9 give 2); a number
// outside the range of qint64 fails as a member of another kind would.
std::optional<qint64> optTruncatedInt(const bj::object &object, std::string_view key);
// The one conversion of a number read from an answer or a file into an
// integer: any JSON number with its fraction dropped; nothing for a value that
// is no number, not finite or outside the range of qint64 (1e300, 2^63), whose
// plain cast would be undefined.
std::optional<qint64> integerOf(const bj::value *value);
// Any finite JSON number as a real. A number too large for a real (1e400
// parses as infinity) fails as a member of another kind would.
std::optional<double> optNumber(const bj::object &object, std::string_view key);
// A latitude or longitude in degrees, read as optNumber reads. A number
// outside -90 to 90 (-180 to 180) is no position and gives nothing.
std::optional<double> optLatitude(const bj::object &object, std::string_view key);
std::optional<double> optLongitude(const bj::object &object, std::string_view key);
// An identifier: a text, or a number read in its text form.
std::optional<QString> optId(const bj::object &object, std::string_view key);
// A list of texts; non-text elements make the record unreadable.
QStringList stringList(const bj::object &object, std::string_view key);
// The object members of a list member; non-object elements are skipped.
std::vector<const bj::object *> objectList(const bj::object &object, std::string_view key);
// The strict form, for lists that may hold nothing but records: a member that
// is no list, or an element that is no object, makes the answer unreadable.
std::vector<const bj::object *> strictObjectList(const bj::object &object, std::string_view key);
// The same for an answer that must itself be such a list (null included).
std::vector<const bj::object *> strictObjectList(const bj::value &list, std::string_view what);
// The member as an object, or nullptr when missing or null; another kind throws.
const bj::object *optObject(const bj::object &object, std::string_view key);

// Text form: any scalar as text. A text stays as it is, an integer is written in
// decimal, a real as the shortest decimal that reads back to it (whole values
// keep ".0"), true and false as those words. Missing, null, lists and objects
// give nothing; it never fails.
std::optional<QString> textForm(const bj::value *value);
std::optional<QString> optTextForm(const bj::object &object, std::string_view key);
// A list whose elements are read in text form, null elements as the text "null"
// (lists and objects inside it are skipped). A member that is not a list fails.
QStringList textFormList(const bj::object &object, std::string_view key);

// The same readers for a member already found, for records that walk their
// members once: value is the member (nullptr or null give nothing), key names
// it in errors.
std::optional<QString> optString(const bj::value *value, std::string_view key);
bool boolOr(const bj::value *value, std::string_view key, bool fallback = false);
std::optional<qint64> optInt(const bj::value *value, std::string_view key);
std::optional<double> optNumber(const bj::value *value, std::string_view key);
std::optional<double> optLatitude(const bj::value *value, std::string_view key);
std::optional<double> optLongitude(const bj::value *value, std::string_view key);
std::optional<QString> optId(const bj::value *value, std::string_view key);
std::optional<QDateTime> optInstant(const bj::value *value, std::string_view key);
QStringList textFormList(const bj::value *value, std::string_view key);
std::vector<const bj::object *> objectList(const bj::value *value, std::string_view key);

// A required text or identifier (see optId); missing or null fails.
QString requiredId(const bj::object &object, std::string_view key);
// The text of a member that must be there (null counts as missing).
QString requiredString(const bj::object &object, std::string_view key);
// An instant given as an ISO-8601 text. Missing or null give nothing, another
// JSON kind fails, and a text that is no instant gives nothing.
std::optional<QDateTime> optInstant(const bj::object &object, std::string_view key);
// The same for an instant the record cannot do without: missing, null and a
// text that is no instant fail too.
QDateTime requiredInstant(const bj::object &object, std::string_view key);
// An ISO-8601 text as an instant; nothing when it is none. Ends in "Z" or an
// offset: that instant; no zone: local time. An instant outside the years 0 to
// 9999 in UTC is none too: instantText could not write it back.
std::optional<QDateTime> parseInstant(std::string_view text);
// An instant as the UTC ISO-8601 text with milliseconds: 2024-05-01T08:30:00.000Z.
// Empty for an invalid instant or one outside the years 0 to 9999 in UTC.
bj::string instantText(const QDateTime &instant);

// Tolerant readers shared by every record.
// A non-empty text parsed leniently as ISO-8601; anything else gives nothing.
std::optional<QDateTime> jsonDate(const bj::value *value);
// null stays null; a finite number becomes a real, and one too large for a
// real (1e400) gives nothing, as a mistyped member does; a text is parsed, and
// a text that is not a number makes the record unreadable.
std::optional<double> jsonDouble(const bj::value *value);
// The same, never failing: a text (or any other value, in its JSON form) that
// is not a finite number gives nothing.
std::optional<double> lenientDouble(const bj::value *value);
// True only when flags is an object and its member is exactly true.
bool flagOn(const bj::value *flags, std::string_view name);
bool flagOn(const bj::object &flags, std::string_view name);
// The "detail" member of a JSON object body as text; empty otherwise.
QString jsonDetail(const QByteArray &body);

// Compact serialisation of a value, as UTF-8 bytes. A real that is not finite
// (an overflowing literal parses as infinity) is written as null, as JSON has
// no text for it, so the bytes always parse again.
QByteArray serialize(const bj::value &value);
// Readable serialisation with an indent of two spaces per level, appended to
// out as if the value stood at the given level. Reals keep a fraction or an
// exponent so they read back as reals; a real that is not finite (which JSON
// cannot hold) is written as null, so the text always parses again.
void appendPretty(std::string &out, const bj::value &value, int level = 0);
QByteArray serializePretty(const bj::value &value);

} // namespace json
