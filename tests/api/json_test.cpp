/*
 * Pins down how JSON text becomes Qt values and how it is written again. The strict readers give a
 * default or nothing for a missing or null member and throw JsonTypeError for one of another kind,
 * while the tolerant ones accept more forms or read bad input as absent. Further tests compare the
 * exact parser with strtod, check that both writers produce text that parses again, and hold the
 * per-record text reader to the results of the plain value readers. Most tests are tables of input
 * and expected result, with the input printed on failure.
 */
#include "api/exact_json_parser.h"
#include "api/json.h"
#include "api/record_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace bj = boost::json;

namespace {

// Gives the readers an object to work on; the result owns its data, so tests may keep pointers to
// its members while it lives.
bj::object obj(const char *text)
{
    return json::parseObject(QByteArray(text));
}

} // namespace

// A null member is treated exactly like a missing one. A member of another kind is an error and
// never falls back to the default, so a changed server format is noticed.
TEST(JsonReaders, MissingAndNullGiveDefaultsAndOtherKindsFail)
{
    const bj::object o = obj(R"({"s":"x","n":null,"i":12,"r":12.0,"b":true,"id":52,"t":"12"})");
    EXPECT_EQ(json::optString(o, "s"), QStringLiteral("x"));
    EXPECT_EQ(json::optString(o, "n"), std::nullopt);
    EXPECT_EQ(json::optString(o, "absent"), std::nullopt);
    EXPECT_THROW(json::optString(o, "i"), json::JsonTypeError);
    EXPECT_EQ(json::intOr(o, "i"), 12);
    EXPECT_THROW(json::intOr(o, "r"), json::JsonTypeError) << "an integer given as 12.0 is unreadable";
    EXPECT_THROW(json::intOr(o, "t"), json::JsonTypeError);
    // The same 12.0 that intOr refuses is accepted here: this reader takes reals and drops the
    // fraction.
    EXPECT_EQ(json::optTruncatedInt(o, "r"), 12);
    // The reverse direction is allowed as well: an integer is read as a real.
    EXPECT_EQ(json::optNumber(o, "i"), 12.0);
    EXPECT_TRUE(json::boolOr(o, "b"));
    EXPECT_THROW(json::boolOr(o, "s"), json::JsonTypeError);
    EXPECT_EQ(json::optId(o, "id"), QStringLiteral("52")) << "identifiers may arrive as numbers";
    // Only whole numbers and texts serve as identifiers; a real is refused even when its fraction
    // is zero.
    EXPECT_THROW(json::optId(o, "r"), json::JsonTypeError);
}

// The two list readers differ on a foreign element. Of the five items, objectList drops 3, "x" and
// null and keeps two, whereas stringList gives up on the whole list because of a single number.
TEST(JsonReaders, ListsSkipNonObjectElements)
{
    const bj::object o = obj(R"({"items":[{"a":1},3,"x",null,{"a":2}],"names":["a","b"],"bad":["a",1]})");
    EXPECT_EQ(json::objectList(o, "items").size(), 2u);
    EXPECT_EQ(json::stringList(o, "names"), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_THROW(json::stringList(o, "bad"), json::JsonTypeError);
    EXPECT_TRUE(json::objectList(o, "absent").empty());
}

TEST(JsonReaders, TolerantHelpers)
{
    const bj::value flags = bj::parse(R"({"on":true,"text":"true","one":1})");
    // Only the literal true switches a flag on. The text "true" and the number 1 count as off, and
    // so does asking a value that is not an object, without an exception.
    EXPECT_TRUE(json::flagOn(&flags, "on"));
    EXPECT_FALSE(json::flagOn(&flags, "text"));
    EXPECT_FALSE(json::flagOn(&flags, "one"));
    const bj::value list = bj::parse("[true]");
    EXPECT_FALSE(json::flagOn(&list, "on"));

    const bj::value date = bj::parse(R"("2024-05-01T10:20:30.123456Z")");
    ASSERT_TRUE(json::jsonDate(&date).has_value());
    // QDateTime keeps milliseconds, so .123456 is cut to 123.
    EXPECT_EQ(json::jsonDate(&date)->toUTC().time().msec(), 123);
    const bj::value notDate = bj::parse(R"("yesterday")");
    // Neither an unreadable text nor a value of another kind throws here; both read as no date.
    EXPECT_EQ(json::jsonDate(&notDate), std::nullopt);
    const bj::value number = bj::parse("5");
    EXPECT_EQ(json::jsonDate(&number), std::nullopt);

    const bj::value real = bj::parse(R"("3.5")");
    // A real given as text is converted, but a text that is no number throws, unlike a null
    // pointer, which reads as absent.
    EXPECT_EQ(json::jsonDouble(&real), 3.5);
    const bj::value word = bj::parse(R"("deep")");
    EXPECT_THROW(json::jsonDouble(&word), json::JsonTypeError);
    EXPECT_EQ(json::jsonDouble(nullptr), std::nullopt);

    EXPECT_EQ(json::jsonDetail(R"({"detail":"MFA required"})"), QStringLiteral("MFA required"));
    // A detail that is not a text is returned as its compact JSON, so its content is not lost.
    // Input that is not JSON, or is not an object, gives an empty text instead of an error.
    EXPECT_EQ(json::jsonDetail(R"({"detail":{"code":"x"}})"), QStringLiteral(R"({"code":"x"})"));
    EXPECT_EQ(json::jsonDetail("not json"), QString());
    EXPECT_EQ(json::jsonDetail(R"(["detail"])"), QString());
}

// A real keeps its fraction even when that is zero, so 12.0 stays apart from the integer 12, and
// large reals are written with a signed exponent, as in 1e+21. Null, lists and objects have no
// text form.
TEST(JsonReaders, TextFormTakesAnyScalar)
{
    const struct
    {
        const char *json;
        std::optional<QString> text;
    } cases[] = {
        {R"("b7")", QStringLiteral("b7")},
        {"42", QStringLiteral("42")},
        {"-3", QStringLiteral("-3")},
        {"12.0", QStringLiteral("12.0")},
        {"2.5", QStringLiteral("2.5")},
        {"0.1", QStringLiteral("0.1")},
        {"1e21", QStringLiteral("1e+21")},
        {"true", QStringLiteral("true")},
        {"false", QStringLiteral("false")},
        {"null", std::nullopt},
        {"[1]", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const auto &c : cases) {
        const bj::value value = bj::parse(c.json);
        EXPECT_EQ(json::textForm(&value), c.text) << c.json;
    }
    const bj::object o = obj(R"({"ids":[1,"x",null,2.5,[3]],"bad":{"a":1}})");
    // Inside a list null becomes the text "null", although a lone null has no text. The nested
    // list is dropped, so five elements give four texts.
    EXPECT_EQ(json::textFormList(o, "ids"),
        QStringList({QStringLiteral("1"), QStringLiteral("x"), QStringLiteral("null"), QStringLiteral("2.5")}));
    // The list reader skips unsuitable elements, but the member itself must be a list.
    EXPECT_THROW(json::textFormList(o, "bad"), json::JsonTypeError);
}

TEST(JsonReaders, InstantsReadAndWriteInUtc)
{
    // Offsets are taken off to reach UTC: 09:30 at -01:30 is 11:00Z. A blank may stand in place of
    // the T, and fractions of any length here are cut or filled to three digits. Impossible dates
    // such as 29 February 2023 and trailing characters make the whole text unreadable.
    const struct
    {
        const char *text;
        const char *utc; // nullptr: not an instant
    } cases[] = {
        {"2024-05-01T09:30:00Z", "2024-05-01T09:30:00.000Z"},
        {"2024-05-01T09:30:00.5Z", "2024-05-01T09:30:00.500Z"},
        {"2024-05-01T09:30:00.123456789Z", "2024-05-01T09:30:00.123Z"},
        {"2024-05-01T11:30:00+02:00", "2024-05-01T09:30:00.000Z"},
        {"2024-05-01 09:30:00-0130", "2024-05-01T11:00:00.000Z"},
        {"2024-02-29T23:59:59.999+00:00", "2024-02-29T23:59:59.999Z"},
        {"1969-12-31T23:59:59.001Z", "1969-12-31T23:59:59.001Z"},
        {"2023-02-29T10:00:00Z", nullptr},
        {"2024-05-01T25:00:00Z", nullptr},
        {"2024-05-01T09:30:00Zjunk", nullptr},
        {"yesterday", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QDateTime> instant = json::parseInstant(c.text);
        if (!c.utc) {
            EXPECT_EQ(instant, std::nullopt) << c.text;
            continue;
        }
        // Must stop the test, since the next line dereferences the instant.
        ASSERT_TRUE(instant.has_value()) << c.text;
        EXPECT_EQ(json::instantText(*instant), c.utc) << c.text;
    }
    // Without a zone the text is local time.
    const std::optional<QDateTime> local = json::parseInstant("2024-05-01T09:30:00");
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(*local, QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::LocalTime));

    const bj::object o = obj(R"({"at":"2024-05-01T09:30:00Z","bad":"soon","num":5})");
    EXPECT_TRUE(json::optInstant(o, "at").has_value());
    // A text that is no instant reads as nothing, but a number in its place is an error. The
    // required reader turns both the unreadable and the missing member into an error.
    EXPECT_EQ(json::optInstant(o, "bad"), std::nullopt);
    EXPECT_THROW(json::optInstant(o, "num"), json::JsonTypeError);
    EXPECT_THROW(json::requiredInstant(o, "bad"), json::JsonTypeError);
    EXPECT_THROW(json::requiredInstant(o, "absent"), json::JsonTypeError);
}

TEST(JsonReaders, InstantsAtTheEdgesReadOnlyWhenTheyWriteBack)
{
    // Each text either reads and writes back to an equal instant, or is
    // refused: an instant that could not be written must never enter a record.
    const struct
    {
        // The year that counts is the one in UTC, not the one written. The text 0000-01-01T00:30
        // at +01:00 falls in the year before and is refused, while the same time at -01:00 becomes
        // 01:30Z and is kept.
        const char *text;
        const char *utc; // nullptr: refused; empty: either, as long as it writes back
    } cases[] = {
        {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00.000Z"},
        {"0000-01-01T00:30:00+01:00", nullptr}, // year -1 in UTC
        {"0000-01-01T00:30:00-01:00", "0000-01-01T01:30:00.000Z"},
        {"9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999Z"},
        {"9999-12-31T23:59:59-01:00", nullptr}, // year 10000 in UTC
        {"9999-12-31T23:00:00+01:00", "9999-12-31T22:00:00.000Z"},
        {"10000-01-01T00:00:00Z", nullptr},
        {"-0001-12-31T23:59:59Z", nullptr},
        {"2016-12-31T23:59:60Z", ""}, // leap second
        {"2024-05-01T24:00:00Z", ""},
        {"2024-05-01T12:00:00+14:00", "2024-04-30T22:00:00.000Z"},
        {"2024-05-01T12:00:00-14:00", "2024-05-02T02:00:00.000Z"},
        {"2024-05-01T12:00:00+23:59", "2024-04-30T12:01:00.000Z"},
        {"2024-05-01T12:00:00+24:00", ""},
        {"2024-05-01T12:00:00+99:99", ""},
    };
    const bj::object o = obj(R"({"ok":"2024-05-01T09:30:00Z"})");
    for (const auto &c : cases) {
        const std::optional<QDateTime> instant = json::parseInstant(c.text);
        // Runs for each row that reads, also for those with no fixed outcome; for them this is the
        // only check.
        if (instant) {
            const bj::string written = json::instantText(*instant);
            EXPECT_EQ(json::parseInstant(written), instant) << c.text << " written as " << written.c_str();
        }
        // Null has to be ruled out before the next test looks at the first character.
        if (!c.utc) {
            EXPECT_EQ(instant, std::nullopt) << c.text;
            continue;
        }
        if (!*c.utc)
            continue;
        ASSERT_TRUE(instant.has_value()) << c.text;
        EXPECT_EQ(json::instantText(*instant), c.utc) << c.text;
    }
    // The readers refuse by their own rules: an optional member reads as
    // nothing, a required one fails, a dive summary is unreadable.
    const bj::object late = obj(R"({"at":"9999-12-31T23:59:59-01:00"})");
    EXPECT_EQ(json::optInstant(late, "at"), std::nullopt);
    // The tolerant reader takes a pointer to the value, so the member is looked up by hand.
    EXPECT_EQ(json::jsonDate(late.if_contains("at")), std::nullopt);
    EXPECT_THROW(json::requiredInstant(late, "at"), json::JsonTypeError);
    // A plain instant still reads, so the refusals above come from the range and not from the
    // reader refusing everything.
    EXPECT_TRUE(json::optInstant(o, "ok").has_value());
}

// Fractions are cut towards zero, so 40.7 gives 40 and -40.7 gives -40. Both ends of the 64-bit
// range are accepted, and one step above the upper end is refused instead of wrapping round to a
// negative number. Texts and booleans are not converted.
TEST(JsonReaders, NumbersBecomeIntegersOnlyInRange)
{
    const struct
    {
        const char *text;
        std::optional<qint64> value;
    } cases[] = {
        {"42", 42},
        {"-7", -7},
        {"40.7", 40},
        {"-40.7", -40},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"9.3e18", std::nullopt},
        {"-9.3e18", std::nullopt},
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"\"12\"", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
    };
    for (const auto &c : cases) {
        const bj::value value = json::parse(QByteArray(c.text));
        EXPECT_EQ(json::integerOf(&value), c.value) << c.text;
    }
    // A missing member arrives as a null pointer, so it may be passed on without a check.
    EXPECT_EQ(json::integerOf(nullptr), std::nullopt);
    // The tolerant integer reader fails on a number out of range, as on a text.
    EXPECT_THROW(json::optTruncatedInt(obj(R"({"n":1e300})"), "n"), json::JsonTypeError);
    // This number fits an unsigned 64-bit integer but not a signed one.
    EXPECT_THROW(json::optTruncatedInt(obj(R"({"n":18446744073709551615})"), "n"), json::JsonTypeError);
    EXPECT_EQ(json::optTruncatedInt(obj(R"({"n":-2.5})"), "n"), -2);
}

TEST(JsonReaders, RealsTooLargeAndPlacesOffTheGlobeAreNoNumbers)
{
    // 1e400 parses as infinity: the strict reader refuses it as a member of
    // another kind, the tolerant one reads it as absent.
    const bj::object o = obj(R"({"inf":1e400,"minf":-1e400,"big":1e300,"n":12.5,"lat":-90,"lon":180.0,)"
                             R"("farLat":90.0000001,"farLon":-180.5,"hugeLat":3.222222222222222e+59,"text":"x"})");
    EXPECT_THROW(json::optNumber(o, "inf"), json::JsonTypeError);
    EXPECT_THROW(json::optNumber(o, "minf"), json::JsonTypeError);
    EXPECT_EQ(json::optNumber(o, "big"), 1e300);
    // The lookup gives a pointer, which lets the tolerant reader treat a missing member and an
    // infinite one alike.
    EXPECT_EQ(json::jsonDouble(json::member(o, "inf")), std::nullopt);
    EXPECT_EQ(json::jsonDouble(json::member(o, "n")), 12.5);

    // Each member is read both as latitude and as longitude. The limits of 90 and 180 degrees
    // themselves are valid; anything beyond reads as absent. So 90.0000001 is no latitude but
    // still a good longitude.
    const struct
    {
        const char *key;
        std::optional<double> latitude, longitude;
    } positions[] = {
        {"n", 12.5, 12.5},
        {"lat", -90, -90},
        {"lon", std::nullopt, 180},
        {"big", std::nullopt, std::nullopt},
        {"farLat", std::nullopt, 90.0000001},
        {"farLon", std::nullopt, std::nullopt},
        {"hugeLat", std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto &c : positions) {
        EXPECT_EQ(json::optLatitude(o, c.key), c.latitude) << c.key;
        EXPECT_EQ(json::optLongitude(o, c.key), c.longitude) << c.key;
    }
    // Infinity is not merely off the globe: it fails as in optNumber, and so does a text.
    EXPECT_THROW(json::optLatitude(o, "inf"), json::JsonTypeError);
    EXPECT_THROW(json::optLongitude(o, "text"), json::JsonTypeError);
}

// The C library's strtod is the reference, and results are compared for equality, not closeness.
// The list includes the smallest and the largest positive double, 5e-324 and
// 1.7976931348623157e308.
TEST(ExactJsonParser, ReadsRealsCorrectlyRounded)
{
    for (const char *text : {"186.68807003715798", "1.3927926388013963e-143", "-1.3525373669382613e+151", "0.1",
             "5e-324", "1.7976931348623157e308"}) {
        boost::system::error_code ec;
        const bj::value value = json::parseExact(std::string("[") + text + "]", ec);
        ASSERT_FALSE(ec) << text;
        EXPECT_EQ(value.at(0).as_double(), std::strtod(text, nullptr)) << text;
    }
    boost::system::error_code ec;
    // The blank after the closing brace is allowed; other characters there are an error, as the
    // broken texts below show. Integers, also those beyond the signed range, come out as from the
    // ordinary parser.
    EXPECT_EQ(json::parseExact(R"({"a":[1,-2,18446744073709551615,"x",true,null]} )", ec),
        json::parse(R"({"a":[1,-2,18446744073709551615,"x",true,null]})"));
    EXPECT_FALSE(ec);
    // A real too large for a double becomes null here, whereas json::parse keeps it as infinity.
    // One too small becomes 0.0. Neither sets an error.
    EXPECT_EQ(json::parseExact("[1e999,-1e999,1e-999]", ec), json::parse("[null,null,0.0]"));
    // Empty, cut off or followed by more text. The fourth shows that an overflowing real does not
    // hide the stray character behind it.
    for (const char *broken : {"", "[1,", "{} x", "[1e999]x", "nul"}) {
        json::parseExact(broken, ec);
        EXPECT_TRUE(ec) << broken;
    }
    // Reals of every length and scale, around where Boost.JSON's own reading
    // stops being exact (16 digits, powers of ten beyond 10^22), plain and
    // with an exponent: each reads as strtod reads it.
    std::mt19937_64 random(20261219);
    std::vector<std::string> texts;
    // 19 lengths times 81 exponents times three spellings make 4617 texts.
    for (int digits = 1; digits <= 19; ++digits) {
        for (int exponent = -40; exponent <= 40; ++exponent) {
            // Digits run from 1 to 9 without zero, so the mantissa has no leading zero, which JSON
            // forbids, and each digit counts towards its length.
            std::string mantissa;
            for (int i = 0; i < digits; ++i)
                mantissa += char('1' + random() % 9);
            // At least one digit stays before the point. When the point lands at the end, no point
            // is written and the plain form is an integer.
            const std::size_t point = 1 + random() % mantissa.size();
            std::string plain = mantissa.substr(0, point);
            if (point < mantissa.size())
                plain += "." + mantissa.substr(point);
            texts.push_back(plain + "e" + std::to_string(exponent));
            texts.push_back("-" + plain + "E" + std::to_string(exponent));
            // With mantissa 4721, point 2 and exponent -3, the three texts are 47.21e-3, -47.21E-3
            // and 0.0004721. From exponent 0 upwards the third is just 47.21.
            texts.push_back(exponent < 0 ? "0." + std::string(size_t(-exponent), '0') + mantissa : plain);
        }
    }
    std::string list;
    for (const std::string &text : texts)
        list += (list.empty() ? "[" : ",") + text;
    // All texts are read in one pass, so digits left over from one number would spoil the next.
    // The error code still holds the failure of the last broken text, and a successful parse has
    // to clear it.
    const bj::value reals = json::parseExact(list + "]", ec);
    ASSERT_FALSE(ec);
    // Some plain texts are integers, so the values are converted to double instead of being taken
    // as one.
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(reals.at(i).to_number<double>(), std::strtod(texts[i].c_str(), nullptr)) << texts[i];

    // One value at a time, what follows left alone.
    json::ExactParser parser;
    const std::string_view two = R"({"a":1.5} [2])";
    // The object is nine characters long, and the returned count tells the caller where the next
    // value starts.
    const std::size_t used = parser.writeSome(two, ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(parser.release(), json::parse(R"({"a":1.5})"));
    EXPECT_TRUE(used == 9 || used == 10) << used; // the blank after it may go with it
}

TEST(JsonWriter, PrettyTextIndentsByTwoAndReadsBack)
{
    bj::object value = json::parseObject(R"({"a":[1,{"b":"x\"y\n\u0001"}],"e":[],"o":{},"r":12.0,"s":0.25})");
    // Added after parsing, so it stands last: members are written in the order they were inserted.
    value["inf"] = std::numeric_limits<double>::infinity();
    const QByteArray text = json::serializePretty(value);
    // Empty lists and objects stay on one line. Control characters are escaped, and infinity is
    // written as null because JSON has no form for it.
    EXPECT_EQ(text,
        QByteArray("{\n"
                   "  \"a\": [\n"
                   "    1,\n"
                   "    {\n"
                   "      \"b\": \"x\\\"y\\n\\u0001\"\n"
                   "    }\n"
                   "  ],\n"
                   "  \"e\": [],\n"
                   "  \"o\": {},\n"
                   "  \"r\": 12.0,\n"
                   "  \"s\": 0.25,\n"
                   "  \"inf\": null\n"
                   "}"));
    const bj::object back = json::parseObject(text);
    EXPECT_TRUE(back.at("r").is_double()) << "a whole real stays a real";
    // Only this member is compared, since the infinite one comes back as null and the whole
    // objects would differ.
    EXPECT_EQ(back.at("a"), value.at("a"));
}

TEST(JsonWriter, CompactTextWritesRealsThatAreNotFiniteAsNull)
{
    // Both oversized reals parse as infinity, one inside a list and one inside an object, so the
    // writer has to find them at depth.
    bj::object value = json::parseObject(R"({"a":[1.5,1e829],"o":{"d":-1e999},"s":"Infinity"})");
    value["nan"] = std::numeric_limits<double>::quiet_NaN();
    const QByteArray text = json::serialize(value);
    // The compact writer spells 1.5 as 1.5E0, unlike the pretty one. The text "Infinity" is an
    // ordinary string and stays.
    EXPECT_EQ(text, QByteArray(R"({"a":[1.5E0,null],"o":{"d":null},"s":"Infinity","nan":null})"));
    EXPECT_TRUE(value.at("a").as_array().at(1).is_double()) << "the value written stays as it was";
    // Once the nulls are in place, reading and writing again changes nothing.
    EXPECT_EQ(json::serialize(json::parse(text)), text);
}

TEST(RecordTexts, ReadLikeTheValueReadersAndStayApartFromEachOther)
{
    // The texts differ in length between UTF-8 and UTF-16: "Chloé à Sète" has 15 bytes but 12
    // units, and the turtle takes four bytes and two units. A reader that mixed up the two counts
    // would cut texts short or run them together.
    const bj::object record = obj(R"({"ascii": "Blue Hole", "accents": "Chloé à Sète", "wide": "🐢 turtle",
        "empty": "", "id": 42, "big": 18446744073709551615, "real": 2.5, "flag": true, "nothing": null,
        "list": ["b-12", 7, null, "Ørjan"], "wrong": {"a": 1}})");
    // Declared outside the block so that they are still there after the reader is destroyed at its
    // end.
    std::optional<QString> ascii, accents, wide, empty;
    QStringList list;
    {
        json::RecordTexts texts(record);
        // Gives a null pointer for a key the record lacks, which is how the missing row tests
        // absent members.
        const auto at = [&](const char *key) { return record.if_contains(key); };
        ascii = texts.optString(at("ascii"), "ascii");
        accents = texts.optString(at("accents"), "accents");
        wide = texts.textForm(at("wide"));
        empty = texts.optString(at("empty"), "empty");
        list = texts.textFormList(at("list"), "list");
        const struct
        {
            const char *key;
        } same[] = {
            {"ascii"}, {"accents"}, {"wide"}, {"empty"}, {"id"}, {"big"}, {"real"}, {"flag"}, {"nothing"}, {"missing"}};
        for (const auto &c : same) {
            EXPECT_EQ(texts.textForm(at(c.key)), json::textForm(at(c.key))) << c.key;
            // The real is left out because json::optId throws on it and gives nothing to compare.
            // Comparing with a string_view compares the characters, not the pointers.
            if (c.key != std::string_view("real") && c.key != std::string_view("flag")) {
                EXPECT_EQ(texts.optId(at(c.key), c.key), json::optId(at(c.key), c.key)) << c.key;
            }
        }
        EXPECT_EQ(texts.textFormList(at("list"), "list"), json::textFormList(at("list"), "list"));
        // The strictness is that of the plain readers: optString refuses a number that textForm
        // would accept.
        EXPECT_THROW(texts.optString(at("id"), "id"), json::JsonTypeError);
        EXPECT_THROW(texts.optId(at("wrong"), "wrong"), json::JsonTypeError);
        EXPECT_THROW(texts.textFormList(at("ascii"), "ascii"), json::JsonTypeError);
        // More texts than the record holds still read, each on its own.
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(texts.text("Blue Hole"), QStringLiteral("Blue Hole"));
    }
    // The texts outlive the reader, end where they should and stay whole.
    EXPECT_EQ(ascii, QStringLiteral("Blue Hole"));
    EXPECT_EQ(accents, QString::fromUtf8("Chloé à Sète"));
    EXPECT_EQ(wide, QString::fromUtf8("🐢 turtle"));
    EXPECT_EQ(empty, QString());
    EXPECT_EQ(list,
        (QStringList{QStringLiteral("b-12"), QStringLiteral("7"), QStringLiteral("null"), QString::fromUtf8("Ørjan")}));
    EXPECT_EQ(ascii->constData()[ascii->size()], QChar(0)) << "terminated like any QString";
    // Changing one text leaves its neighbours in the block alone.
    ascii->append(QStringLiteral(" reef"));
    // Five units give way to four, so the rest of this text moves; the texts read before and after
    // it must not.
    accents->replace(0, 5, QStringLiteral("Anna"));
    EXPECT_EQ(ascii, QStringLiteral("Blue Hole reef"));
    EXPECT_EQ(accents, QString::fromUtf8("Anna à Sète"));
    EXPECT_EQ(wide, QString::fromUtf8("🐢 turtle"));
    EXPECT_EQ(list.last(), QString::fromUtf8("Ørjan"));
}
