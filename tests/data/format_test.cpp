/*
 * Checks the reading and writing of numbers, coordinates, units, prices, dates and locale names,
 * mostly with tables of an input and its expected result. The results depend on state shared by
 * the whole process: the system locale name, which WithSystemLocale sets for a scope, and the UI
 * language, which syncSystemLocale sets until it is called again. A test that needs one of them
 * sets it before the first call, and the one that tries several languages ends on English. Other
 * tests feed written text back to the parser, or count the parser's steps on very long input.
 */
#include "data/format.h"

#include "data/chat_times.h"
#include "support/qt_print.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sets the operating system's locale name for one test.
class WithSystemLocale
{
public:
    // The lambda holds its own copy of the name, so the pointer passed in need not outlive the
    // constructor.
    explicit WithSystemLocale(const char *name)
    {
        setSystemLocaleNameSource([n = QString::fromLatin1(name)] { return n; });
    }
    // Clears the source instead of bringing back an earlier one. Two objects in one scope
    // therefore do not stack: the later name applies, and the first to be destroyed ends the
    // override.
    ~WithSystemLocale() { setSystemLocaleNameSource(nullptr); }
};

QString utf8Text(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(ParseLocaleNumber, ReadsGroupingAndDecimalsByTheNumberLocale)
{
    // With both marks present the last one is the decimal mark, even against the locale: "1,234.5"
    // is 1234.5 in Dutch too. Repeated marks must enclose groups of three digits, so "1.234.567"
    // is a number and "1.2.3" is not.
    const struct
    {
        const char *locale;
        const char *text;
        std::optional<double> value;
    } cases[] = {
        // A last group of three digits is grouping, any other is a fraction.
        {"nl_NL.UTF-8", "1.500", 1500},
        {"nl_NL.UTF-8", "1,5", 1.5},
        {"nl_NL.UTF-8", "1.5", 1.5},
        {"nl_NL.UTF-8", "1.234,5", 1234.5},
        {"nl_NL.UTF-8", "1,234.5", 1234.5},
        {"nl_NL.UTF-8", "1.234.567", 1234567},
        {"en_US.UTF-8", "1,500", 1500},
        {"en_US.UTF-8", "1,5", 1.5},
        {"en_US.UTF-8", "1.5", 1.5},
        {"en_US.UTF-8", "1,234,567.25", 1234567.25},
        {"de_DE", "12,75", 12.75},
        {"fr_FR.UTF-8", "1 234,5", 1234.5},
        {"C", "3,25", 3.25},
        // Blanks, no-break spaces and the typographic minus sign.
        {"de_DE.UTF-8",
            "\u2212"
            "1\u00a0234,5",
            -1234.5},
        {"fr_FR.UTF-8", "\u2212 12\u202f345", -12345},
        {"en_US.UTF-8", "  42  ", 42},
        {"en_US.UTF-8", "-0.5", -0.5},
        {"en_US.UTF-8", "+7", 7},
        {"en_US.UTF-8", ".5", 0.5},
        {"en_US.UTF-8", "1e3", 1000},
        // No number at all.
        {"en_US.UTF-8", "", std::nullopt},
        {"en_US.UTF-8", "   ", std::nullopt},
        {"en_US.UTF-8", "abc", std::nullopt},
        {"en_US.UTF-8", "12abc", std::nullopt},
        {"en_US.UTF-8", "1.2.3", std::nullopt},
        {"en_US.UTF-8", "-", std::nullopt},
        {"en_US.UTF-8", "nan", std::nullopt},
        {"en_US.UTF-8", "inf", std::nullopt},
        {"en_US.UTF-8", "1e999", std::nullopt},
        {"en_US.UTF-8", "--5", std::nullopt},
        {"en_US.UTF-8", "1e", std::nullopt},
    };
    for (const auto &c : cases) {
        // Made anew in each round, so the parser has to follow a change of locale name between two
        // calls.
        WithSystemLocale locale(c.locale);
        EXPECT_EQ(parseLocaleNumber(utf8Text(c.text)), c.value) << c.locale << " '" << c.text << "'";
    }
}

TEST(ParseLocaleNumber, ReadsWhatTheNumberLocaleWrites)
{
    // What a field pre-fills and what a list shows must read back when it is
    // edited or pasted, whatever digits and marks the locale writes with.
    const char *locales[] = {"ar_EG", "fa_IR", "en_IN", "de_CH", "de_DE", "fr_FR", "en_US", "nl_NL"};
    // 18.288 written with three digits has a fraction as long as a group of thousands. It must
    // come back as 18.288 and not as 18288, whichever mark the locale uses.
    const double values[] = {0, -0.5, 18.288, 1234567.25};
    for (const char *name : locales) {
        WithSystemLocale locale(name);
        for (const double value : values) {
            for (int digits = 0; digits <= 3; ++digits) {
                // std::round takes halves away from zero and the formatters must do the same: -0.5
                // with no digits is expected as -1, and 1234567.25 with one digit as 1234567.3.
                const double expected = std::round(value * std::pow(10, digits)) / std::pow(10, digits);
                for (const QString &text : {formatInputDecimal(value, digits), formatInputNumber(value, digits),
                         formatDecimal(value, digits)}) {
                    const std::optional<double> read = parseLocaleNumber(text);
                    // ASSERT ends the test here, since the next line reads the value out of the
                    // optional.
                    ASSERT_TRUE(read.has_value()) << name << " '" << text.toStdString() << "'";
                    EXPECT_NEAR(*read, expected, 1e-9) << name << " '" << text.toStdString() << "'";
                }
            }
        }
    }
    // Texts as other programs may write them. Indian grouping has three digits at the end and
    // pairs before that. The Arabic and Persian negative numbers begin with an invisible direction
    // mark that must be skipped, and the last row mixes Arabic digits with a Latin one.
    const struct
    {
        const char *locale;
        const char *text;
        double value;
    } pasted[] = {
        {"en_IN", "-12,34,56,789", -123456789},
        {"en_IN", "12,34,567.5", 1234567.5},
        {"de_CH", "1’234.5", 1234.5},
        {"de_CH", "1’234", 1234},
        {"ar_EG", "١٢٫٥", 12.5},
        {"ar_EG", "؜-١٬٢٣٤٫٥", -1234.5},
        {"fa_IR", "‎−۱۲٫۵", -12.5},
        {"en_US", "١٢.5", 12.5},
    };
    for (const auto &c : pasted) {
        WithSystemLocale locale(c.locale);
        EXPECT_EQ(parseLocaleNumber(utf8Text(c.text)), c.value) << c.locale << " '" << c.text << "'";
    }
}

TEST(ParseLocaleNumber, ReadsBackInEveryLocaleQtKnows)
{
    const QList<QLocale> all
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Guards the loop below, which would pass without checking anything if the list were empty.
    ASSERT_GT(all.size(), 100);
    for (const QLocale &known : all) {
        const QByteArray name = known.name().toLatin1();
        WithSystemLocale locale(name.constData());
        for (const double value : {-0.5, 18.288, 1234567.25, -98765432.125}) {
            // Halves occur here as well: -98765432.125 is expected as -98765432.13.
            const double expected = std::round(value * 100) / 100;
            for (const QString &text : {formatInputDecimal(value, 2), formatDecimal(value, 2)}) {
                const std::optional<double> read = parseLocaleNumber(text);
                ASSERT_TRUE(read.has_value()) << name.constData() << " '" << text.toStdString() << "'";
                // The tolerance is wider than in the test above because doubles near 100 million
                // are about 1.5e-8 apart, more than 1e-9.
                EXPECT_NEAR(*read, expected, 1e-6) << name.constData() << " '" << text.toStdString() << "'";
            }
        }
    }
}

TEST(ParseLocaleNumber, LongNumbersReadAsTheirValues)
{
    // Hundreds of digits more than a double holds: the value is what all of
    // them say, however many are leading or trailing zeros.
    WithSystemLocale locale("en_US.UTF-8");
    const QString zeros(1000, QLatin1Char('0'));
    // Exponent and zeros must be taken together: a 5 after 1,000 zeros behind the point is
    // 5e-1001, and with e1003 that makes 500. A 1 with 1,000 zeros is too large for a double and
    // gives no value. The same goes for an exponent that is itself over a thousand digits long,
    // although the number would be close to zero.
    const struct
    {
        QString text;
        std::optional<double> value;
    } cases[] = {
        {zeros + QStringLiteral("12.5"), 12.5},
        {QStringLiteral("12.5") + zeros, 12.5},
        {QStringLiteral("-0.") + zeros + QStringLiteral("5e1003"), -500},
        {QStringLiteral("1") + zeros + QStringLiteral("e-1000"), 1},
        {QStringLiteral("3.14159265358979323846") + zeros, 3.14159265358979323846},
        {QStringLiteral("0.1") + zeros + QStringLiteral("1"), 0.1},
        {zeros + QStringLiteral(".") + zeros, 0},
        {QStringLiteral("1") + zeros, std::nullopt},
        {QStringLiteral("1") + zeros + QStringLiteral("e-9") + zeros + QStringLiteral("1"), std::nullopt},
        {QStringLiteral("1") + zeros + QStringLiteral("x"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseLocaleNumber(c.text), c.value) << c.text.left(12).toStdString() << "… (" << c.text.size() << ")";
}

TEST(ParseLatLonPair, ReadsLinksDegreesAndPlainPairs)
{
    WithSystemLocale locale("en_US.UTF-8");
    // A latitude must lie within 90 and a longitude within 180. "100, 10" only fits when swapped,
    // while "95, 95" has no possible latitude and "200, 10" no possible longitude. In a link the
    // numbers come from the @ or query marker, in either case of letters, so the zoom value z=3 is
    // passed over.
    const struct
    {
        const char *text;
        std::optional<LatLonPair> pair;
    } cases[] = {
        {"https://www.google.com/maps/place/Amsterdam/@52.37,4.89,12z/data", LatLonPair{52.37, 4.89}},
        {"https://maps.google.com/?q=52.3702,4.8952", LatLonPair{52.3702, 4.8952}},
        {"https://maps.example.com/?z=3&LL=-8.65, 115.2167", LatLonPair{-8.65, 115.2167}},
        {"52.37, 4.89", LatLonPair{52.37, 4.89}},
        {"-8.65 115.22", LatLonPair{-8.65, 115.22}},
        {"52.37 N 4.89 W", LatLonPair{52.37, -4.89}},
        {"52.37 S, 4.89 E", LatLonPair{-52.37, 4.89}},
        // The first value only fits a longitude, the second a latitude.
        {"100, 10", LatLonPair{10, 100}},
        {"-170.5, 45", LatLonPair{45, -170.5}},
        // No valid pair.
        {"200, 10", std::nullopt},
        {"10, 200", std::nullopt},
        {"95, 95", std::nullopt},
        {"52.37", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"north of the harbour", std::nullopt},
        {"https://example.com/@52.37,500", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseLatLonPair(utf8Text(c.text)), c.pair) << c.text;
}

TEST(ParseLatLonPair, ReadsDegreesMinutesAndSeconds)
{
    WithSystemLocale locale("en_US.UTF-8");
    // Minutes count as sixtieths and seconds as 3600ths: 52° 22′ 12″ is 52 + 0.36667 + 0.00333 =
    // 52.37. A minus sign covers the whole value, so -52° 22.2′ is -52.37 and not -51.63.
    const struct
    {
        const char *text;
        double latitude, longitude;
    } cases[] = {
        {"52° 22′ 12″ N, 4° 53′ 24″ E", 52.37, 4.89},
        {"52° 22′ 12″ S 4° 53′ 24″ W", -52.37, -4.89},
        {"52°22'12\"N 4°53'24\"E", 52.37, 4.89},
        {"52d 22m 12s N 4d 53m 24s E", 52.37, 4.89},
        {"-52° 22.2′, 4° 53.4′", -52.37, 4.89},
        {"52,5° N 4,25° E", 52.5, 4.25},
        // A hemisphere letter wins over the sign before it.
        {"-52.37° N 4.89° W", 52.37, -4.89},
        // Swapped, as with plain numbers.
        {"115° 13′ E 8° 39′ S", -8.65, 115.21667},
    };
    for (const auto &c : cases) {
        const auto pair = parseLatLonPair(utf8Text(c.text));
        // A missing pair ends the test before the pointer-like access below.
        ASSERT_TRUE(pair) << c.text;
        // Compared with a tolerance, as sums of sixtieths are not exact and the expected 115.21667
        // is itself rounded.
        EXPECT_NEAR(pair->latitude, c.latitude, 1e-4) << c.text;
        EXPECT_NEAR(pair->longitude, c.longitude, 1e-4) << c.text;
    }
}

TEST(ParseLatLonPair, ReadsLinkNumbersWithAFullStopInEveryLocale)
{
    // A link is written by a machine: "0.123" in it is never grouping, even
    // where the number locale groups with a full stop.
    WithSystemLocale locale("de_DE.UTF-8");
    EXPECT_EQ(parseLatLonPair(utf8Text("https://maps.google.com/?q=0.123,45.5")), (LatLonPair{0.123, 45.5}));
    // Typed in German, "52.370" would be read as 52370, which is no coordinate. The part after the
    // second comma is the zoom and is left out.
    EXPECT_EQ(parseLatLonPair(utf8Text("https://www.google.com/maps/@52.370,4.895,15z")), (LatLonPair{52.37, 4.895}));
    // Typed numbers still follow the locale.
    EXPECT_EQ(parseLatLonPair(utf8Text("52,37; 4,89")), (LatLonPair{52.37, 4.89}));
}

TEST(ParseLatLonPair, HugePastesEndQuickly)
{
    // Shapes that would make a backtracking pattern retry a long run from
    // every position: these must read or fail in linear time.
    WithSystemLocale locale("en_US.UTF-8");
    // No time is measured in this test: a reader that retries from each position would simply take
    // far too long on 102,400 characters.
    const qsizetype size = 100 * 1024;
    const QString digits(size, QLatin1Char('7'));
    EXPECT_EQ(parseLatLonPair(digits), std::nullopt);
    EXPECT_EQ(parseLatLonPair(QLatin1Char('@') + digits), std::nullopt);
    EXPECT_EQ(parseLatLonPair(QStringLiteral("1.").repeated(size / 2)), std::nullopt);
    // Where the run does hold numbers, a pair is returned and the many repeats after it do not
    // make it invalid.
    EXPECT_EQ(parseLatLonPair(QStringLiteral("-1 ").repeated(size / 3)), (LatLonPair{-1, -1}));
    EXPECT_EQ(parseLatLonPair(QStringLiteral("1°N 2°E ").repeated(size / 8)), (LatLonPair{1, 2}));
    EXPECT_EQ(parseLatLonPair(digits + QChar(0x00B0)), std::nullopt);
    EXPECT_EQ(
        parseLatLonPair(QStringLiteral("@1") + QString(size, QLatin1Char(' ')) + QStringLiteral("x")), std::nullopt);
    EXPECT_EQ(parseLatLonPair(QStringLiteral("?q=") + digits + QStringLiteral(",") + digits), std::nullopt);
    EXPECT_EQ(parseLatLonPair(QString(size, QLatin1Char('N'))), std::nullopt);
    // The wrong character is the very last, so the failure is only certain after the whole run has
    // been read.
    EXPECT_EQ(parseLocaleNumber(digits + QLatin1Char('x')), std::nullopt);
    EXPECT_EQ(parseLocaleNumber(QString(size, QChar(0x0661)) + QLatin1Char('x')), std::nullopt);
    EXPECT_EQ(parseLocaleNumber(QStringLiteral("12,34").repeated(size / 5)), std::nullopt);
    // Repeating the text joins the pieces into "1,0001,0001,000", whose inner groups have four
    // digits. That is not grouping, unlike the text in the last check.
    EXPECT_EQ(parseLocaleNumber(QStringLiteral("1,000").repeated(size / 5)), std::nullopt);
    // Grouped correctly, but far beyond what a double holds.
    EXPECT_EQ(parseLocaleNumber(QStringLiteral("1") + QStringLiteral(",000").repeated(size / 4)), std::nullopt);
}

TEST(ParseLatLonPair, LongPastesTakeWorkInProportion)
{
    // The readers look at a paste of 100,000 characters as they look at one of
    // 1,000, a hundred times over (and a little: a very long number is first
    // brought to a short form): no run is read again from inside, per locale
    // or per script, which would make it thousands of times.
    WithSystemLocale locale("nl_NL.UTF-8");
    // Each shape is a unit repeated to the wanted length, after a prefix for the shapes that need
    // something in front, such as the first digit of a grouped number.
    const struct
    {
        const char *shape;
        const char *unit;
        const char *prefix;
    } shapes[] = {
        {"plain digits", "7", ""},
        {"grouped", ".234", "1"},
        {"signed", "\u22121\u00a0234,5 ", ""},
        {"any-script digits", "\u0661\u0662\u0663\u066c", ""},
        {"degrees, minutes, seconds", "52\u00b0 22\u2032 12\u2033 ", ""},
        {"degree marks without degrees", "1.5.d", ""},
        {"link markers", "@1", ""},
        {"query markers", "?q=1", ""},
        {"blanks after a number", " ", "@1"},
        {"letters", "N", ""},
        {"hemisphere words", "1 N ", ""},
    };
    // readerSteps is a running total, so the work of one text is the difference before and after.
    // The parsed results are of no interest here. Counting steps instead of time keeps the outcome
    // independent of the machine.
    const auto stepsFor = [](const QString &text) {
        const qint64 before = readerSteps();
        parseLocaleNumber(text);
        parseLatLonPair(text);
        return readerSteps() - before;
    };
    for (const auto &shape : shapes) {
        const QString unit = utf8Text(shape.unit);
        // The division rounds down to whole units: a unit of 12 characters is repeated 83 times
        // for 1,000 and 8,333 times for 100,000, so the ratio is only roughly a hundred.
        const auto paste = [&](qsizetype size) { return utf8Text(shape.prefix) + unit.repeated(size / unit.size()); };
        const qint64 shortSteps = stepsFor(paste(1000));
        const qint64 longSteps = stepsFor(paste(100000));
        // Without this a counter that never moves would pass the next check with zero on both
        // sides.
        EXPECT_GT(shortSteps, 0) << shape.shape;
        // A hundred times the length may cost 110 times the steps, which leaves ten percent for
        // fixed extras. Work that grows with the square would be near 10,000 times.
        EXPECT_LE(longSteps, 110 * shortSteps) << shape.shape;
    }
}

TEST(FormatUnits, ConvertForDisplayOnly)
{
    WithSystemLocale locale("en_US.UTF-8");
    EXPECT_EQ(formatDepth(10.0, true), QStringLiteral("32.8 ft"));
    EXPECT_EQ(formatDepth(10.0, false), QStringLiteral("10.0 m"));
    EXPECT_EQ(formatDepth(std::nullopt, true), utf8Text("—"));
    EXPECT_EQ(formatDepth(1234.0, false, 0), QStringLiteral("1,234 m"));
    EXPECT_EQ(formatTemp(20.0, true), utf8Text("68.0 °F"));
    // Rounding gives minus zero, which must be shown without its sign.
    EXPECT_EQ(formatTemp(-0.01, false), utf8Text("0.0 °C"));
    EXPECT_EQ(formatTemp(std::nullopt, false), utf8Text("—"));
    // 1000 °C is 1832 °F. The bare value has neither unit nor grouping, where formatDepth above
    // writes "1,234 m".
    EXPECT_EQ(formatTempValue(true, 1000.0, 0), QStringLiteral("1832"));
    EXPECT_DOUBLE_EQ(metersToDisplay(true, 1), 3.280839895);
    EXPECT_EQ(depthUnit(true), QStringLiteral("ft"));
    EXPECT_EQ(tempUnit(false), utf8Text("°C"));

    // Replaces the English name while the first object still exists; the checks below rely on the
    // later name being used.
    WithSystemLocale german("de_DE.UTF-8");
    EXPECT_EQ(formatDepth(10.0, true), QStringLiteral("32,8 ft"));
    EXPECT_EQ(formatTemp(20.0, true), utf8Text("68,0 °F"));
}

TEST(FormatUnits, TemperatureBandsInFahrenheit)
{
    // Each number in the label is converted and rounded to a whole degree, and the text around it
    // stays: 26.5 °C is 79.7 °F and becomes 80. A hyphen between two numbers comes out as a dash.
    // Labels without a Celsius value, including those already in Fahrenheit, are returned
    // unchanged.
    const struct
    {
        const char *band;
        const char *fahrenheit;
    } cases[] = {
        {"10–15 °C", "50–59 °F"},
        {"10-15°C", "50–59 °F"},
        {"< 5 °C", "< 41 °F"},
        {"28 °C+", "82 °F+"},
        {"26,5 °C", "80 °F"},
        {"  20 °C ", "68 °F"},
        {"warm", "warm"},
        {"10–15 °F", "10–15 °F"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatTempBandLabel(utf8Text(c.band), true), utf8Text(c.fahrenheit)) << c.band;
    EXPECT_EQ(formatTempBandLabel(utf8Text("10–15 °C"), false), utf8Text("10–15 °C"));
}

TEST(FormatNumbers, DecimalsAndInputsFollowTheNumberLocale)
{
    WithSystemLocale locale("de_DE.UTF-8");
    EXPECT_EQ(formatDecimal(1234.5, 2), QStringLiteral("1.234,5"));
    // The 2 is an upper limit on the digits, so the line above drops the trailing zero;
    // minFractionDigits brings it back.
    EXPECT_EQ(formatDecimal(1234.5, 2, {.grouping = false, .minFractionDigits = 2}), QStringLiteral("1234,50"));
    // Halves go away from zero, not to the even neighbour, which would give 2 and -2.
    EXPECT_EQ(formatDecimal(2.5, 0), QStringLiteral("3"));
    EXPECT_EQ(formatDecimal(-2.5, 0), QStringLiteral("-3"));
    EXPECT_EQ(formatDecimal(-0.04, 1), QStringLiteral("0"));
    // The two input formatters differ in whole numbers: this one keeps a zero after the decimal
    // mark, formatInputNumber does not. Neither groups thousands.
    EXPECT_EQ(formatInputDecimal(12), QStringLiteral("12,0"));
    EXPECT_EQ(formatInputDecimal(1234.567, 2), QStringLiteral("1234,57"));
    EXPECT_EQ(formatInputNumber(12), QStringLiteral("12"));
    EXPECT_EQ(formatInputNumber(1234.25, 2), QStringLiteral("1234,25"));
}

TEST(FormatNumbers, CoordinatesIgnoreTheLocale)
{
    for (const char *name : {"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8", "C"}) {
        WithSystemLocale locale(name);
        // Five digits are written unless told otherwise, padded with zeros, with a full stop and
        // no grouping in all four locales.
        EXPECT_EQ(formatCoord(4.9), QStringLiteral("4.90000")) << name;
        EXPECT_EQ(formatCoord(-12345.678912), QStringLiteral("-12345.67891")) << name;
        EXPECT_EQ(formatCoord(52.1, 2), QStringLiteral("52.10")) << name;
    }
}

TEST(FormatNumbers, PricesUseTheCurrencySymbolAndDigits)
{
    WithSystemLocale dutch("nl_NL.UTF-8");
    EXPECT_EQ(formatCurrencyAmount(QStringLiteral("eur"), 1234.5), utf8Text("€\u00a01.234,50"));
    // The code is trimmed, and the line above shows that its case does not matter. Yen have no
    // decimals, so 1234.5 is rounded up to 1.235, where the full stop is Dutch grouping.
    EXPECT_EQ(formatCurrencyAmount(QStringLiteral(" JPY "), 1234.5), utf8Text("¥\u00a01.235"));
    // An empty or blank code means a plain number, without a symbol and without digits filled up
    // to two.
    EXPECT_EQ(formatCurrencyAmount(QString(), 1234.5), QStringLiteral("1.234,5"));
    EXPECT_EQ(formatCurrencyAmount(QStringLiteral("  "), 12), QStringLiteral("12"));
    // A code no formatter can know: the plain amount and the code as typed.
    EXPECT_EQ(formatCurrencyAmount(QStringLiteral("euro"), 12), QStringLiteral("12,00 euro"));
    // Three letters are treated as a currency code even if no symbol is known, so the code goes in
    // front. The four letters of "euro" are not, and follow the amount.
    EXPECT_EQ(formatCurrencyAmount(QStringLiteral("XYZ"), 12), utf8Text("XYZ\u00a012,00"));

    WithSystemLocale english("en_US.UTF-8");
    EXPECT_EQ(formatCurrencyAmount(QStringLiteral("USD"), 1234.5), QStringLiteral("$1,234.50"));
    // 0.125 is exact in binary and so a true half; it is rounded up.
    EXPECT_EQ(formatCurrencyAmount(QStringLiteral("GBP"), 0.125), utf8Text("£0.13"));
}

TEST(FormatDates, FollowTheUiLanguage)
{
    // An afternoon hour and a day and minute below ten show both the 12-hour conversion and where
    // zeros are filled in: 2:07, not 02:07, and 5, not 05.
    const QDateTime time(QDate(2024, 3, 5), QTime(14, 7));
    const struct
    {
        const char *language;
        const char *date;
        const char *time12;
    } cases[] = {
        {"en", "Mar 5, 2024", "2:07 PM"},
        {"nl", "5 mrt. 2024", "2:07 p.m."},
        {"de", "5. März 2024", "2:07 PM"},
        {"fr", "5 mars 2024", "2:07 PM"},
        {"es", "5 mar 2024", "2:07 p.\u00a0m."},
    };
    for (const auto &c : cases) {
        // Sets the language for the formatters below and returns the name now in use.
        EXPECT_EQ(syncSystemLocale(QString::fromLatin1(c.language)), QString::fromLatin1(c.language));
        EXPECT_EQ(formatDate(time), utf8Text(c.date)) << c.language;
        EXPECT_EQ(formatTime(time, false), utf8Text(c.time12)) << c.language;
        // The 24-hour form is the same in all five languages.
        EXPECT_EQ(formatTime(time, true), QStringLiteral("14:07")) << c.language;
        EXPECT_EQ(formatDateTime(time, true), utf8Text(c.date) + QStringLiteral(" 14:07")) << c.language;
    }
    syncSystemLocale(QStringLiteral("en"));
    // Hour 0 is written as 12 AM and hour 12 as 12 PM, never as 0.
    EXPECT_EQ(formatTime(QTime(0, 5), false), QStringLiteral("12:05 AM"));
    EXPECT_EQ(formatTime(QTime(12, 0), false), QStringLiteral("12:00 PM"));

    // Without a language the operating system's locale name is taken.
    WithSystemLocale locale("nl_BE.UTF-8");
    // The name comes back in full, with region and encoding, and the Dutch month name below shows
    // that its language is applied.
    EXPECT_EQ(syncSystemLocale(), QStringLiteral("nl_BE.UTF-8"));
    EXPECT_EQ(formatDate(QDate(2024, 10, 1)), utf8Text("1 okt. 2024"));
    // The language outlives this test, unlike the locale object, so it is set back for the tests
    // that follow.
    syncSystemLocale(QStringLiteral("en"));
}

// A thread's times, worked out once per quarter hour, read as each time alone
// does: on both sides of a clock change, in a zone a half hour off the hour,
// and before 1970.
TEST(FormatDates, ChatTimesOfAThreadReadAsEachTimeAlone)
{
    syncSystemLocale(QStringLiteral("en"));
    // The rows come in pairs on either side of a clock change. In Amsterdam 00:59:59 UTC is 01:59,
    // and one second later it is 03:00. In Adelaide the clock goes back at 16:30 UTC, from 02:59
    // to 02:00, so the change falls on a half hour and remembering whole hours would give a wrong
    // time.
    const struct
    {
        const char *zone;
        const char *utc;
        const char *expected;
    } cases[] = {
        {"Europe/Amsterdam", "2024-03-31T00:59:59Z", "31 Mar · 01:59"},
        {"Europe/Amsterdam", "2024-03-31T01:00:00Z", "31 Mar · 03:00"},
        {"Europe/Amsterdam", "2024-10-27T00:59:00Z", "27 Oct · 02:59"},
        {"Europe/Amsterdam", "2024-10-27T01:00:00Z", "27 Oct · 02:00"},
        {"Australia/Adelaide", "2024-04-06T16:29:00Z", "7 Apr · 02:59"},
        {"Australia/Adelaide", "2024-04-06T16:30:00Z", "7 Apr · 02:00"},
        {"Asia/Kolkata", "1965-06-01T23:45:30Z", "2 Jun · 05:15"},
    };
    for (const auto &c : cases) {
        ScopedTimeZone zone(c.zone);
        // Created after the zone is set and anew for each case, so no quarter hour remembered in
        // one zone is used in another.
        ChatTimes times;
        const QDateTime instant = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODate);
        // A neighbour first, so the quarter hour is already known.
        times.text(instant.addSecs(instant.time().second() ? -1 : 1));
        EXPECT_EQ(times.text(instant), utf8Text(c.expected)) << c.zone << " " << c.utc;
        // Compared with the single formatter as well, so the two ways of writing a chat time
        // cannot drift apart.
        EXPECT_EQ(times.text(instant), formatChatTime(instant)) << c.zone << " " << c.utc;
    }
}

TEST(FormatLocales, CanonicalNames)
{
    // Only the first hyphen becomes an underscore, so "zh-Hans-CN" keeps its second one. A short
    // region is put in capitals, "en-us" to "en_US", while "Hans" stays as it is. Names that
    // already have an underscore, and the empty name, are returned unchanged.
    const struct
    {
        const char *name;
        const char *canonical;
    } cases[] = {
        {"C", "en_ISO"},
        {"nl", "nl"},
        {"en-us", "en_US"},
        {"nl_NL.UTF-8", "nl_NL.UTF-8"},
        {"es-419", "es_419"},
        {"zh-Hans-CN", "zh_Hans-CN"},
        {"POSIX", "POSIX"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(canonicalizedLocale(QString::fromLatin1(c.name)), QString::fromLatin1(c.canonical)) << c.name;
}
