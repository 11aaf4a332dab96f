/*
 * Feeds small HTML tables to the reader of Kestrovane logbook pages and checks the profile that
 * comes out. Most pages are built by page(), usually with the two columns a profile cannot do
 * without, depth and time. The tests follow a page through decoding, column recognition, the
 * reading of times, numbers and events, and finally the conversion into a libdc dump that the
 * general dump reader can open again. Rows that cannot be read are dropped one by one, and a page
 * left with none gives no profile.
 */
#include "data/kestrovane_htm_profile.h"

#include "api/json.h"
#include "data/libdc_profile.h"
#include "data/live_computer.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace bj = boost::json;

namespace {

// A page as the older logbook exported it: one header row, one row per sample.
QByteArray page(const QStringList &header, const QList<QStringList> &rows)
{
    QString html = QStringLiteral("<html><body><table border=1>\n<tr>");
    for (const QString &cell : header)
        html += QStringLiteral("<th>%1</th>").arg(cell);
    html += QStringLiteral("</tr>\n");
    for (const QStringList &row : rows) {
        // Upper-case row tags, an attribute and the lower-case header row make the reader match
        // tags whatever their case or attributes.
        html += QStringLiteral("<TR class=\"r\">");
        for (const QString &cell : row)
            html += QStringLiteral("<td align=right>%1</td>").arg(cell);
        html += QStringLiteral("</TR>\n");
    }
    html += QStringLiteral("</table></body></html>");
    return html.toUtf8();
}

const QStringList kHeader{QStringLiteral("Depth [m]"), QStringLiteral("Time [sec]")};

} // namespace

TEST(KestrovaneHtm, ReadsTimesAsStepsOrClockTimes)
{
    // A clock time in brackets is the absolute time, and a bare number is a step added to the time
    // so far. In the third case 0 and 30 lead to 30, then "30 (1:30)" gives 90 from the clock, not
    // 60 from the step. A row whose time is unreadable or too large for the integer is dropped and
    // does not move the clock, so "20", "later", "20" ends at 40.
    const struct
    {
        QStringList times;
        QList<qint64> expected;
    } cases[] = {
        {{"20 (0:20)", "20 (0:40)", "20"}, {20, 40, 60}},
        {{"20", "20", "20"}, {20, 40, 60}},
        {{"0", "30", "30 (1:30)"}, {0, 30, 90}},
        {{"20", "later", "20"}, {20, 40}},
        {{"99999999999999999999", "20"}, {20}},
    };
    for (const auto &c : cases) {
        QList<QStringList> rows;
        for (const QString &time : c.times)
            rows.append({QStringLiteral("5"), time});
        const std::optional<DiveProfile> profile = parseKestrovaneHtmProfile(page(kHeader, rows));
        ASSERT_TRUE(profile) << c.times.join(u'|').toStdString();
        QList<qint64> times;
        for (const DiveProfilePoint &point : profile->points)
            times.append(point.t);
        EXPECT_EQ(times, c.expected) << c.times.join(u'|').toStdString();
        EXPECT_EQ(profile->sampleCount, c.expected.size());
        EXPECT_EQ(profile->label, QStringLiteral("Kestrovane"));
        EXPECT_EQ(profile->diveId, QStringLiteral("pending"));
    }
}

TEST(KestrovaneHtm, ReadsNumbersWithCommasAndBlanksButNoInfinity)
{
    // A comma is a decimal point and blanks inside a number are ignored. Words for infinity and
    // NaN, and 1e999, which overflows a double, count as unreadable.
    const struct
    {
        const char *cell;
        std::optional<double> depth;
    } cases[] = {
        {"12,5", 12.5},
        {"1 2.5", 12.5},
        {" 7 ", 7.0},
        {"", std::nullopt},
        {"deep", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const auto &c : cases) {
        // The second row is always readable, so a bad depth in the first shows as one missing
        // point and not as a missing profile.
        const auto profile = parseKestrovaneHtmProfile(page(
            kHeader, {{QString::fromUtf8(c.cell), QStringLiteral("10")}, {QStringLiteral("3"), QStringLiteral("10")}}));
        ASSERT_TRUE(profile) << c.cell;
        if (c.depth) {
            ASSERT_EQ(profile->points.size(), 2) << c.cell;
            EXPECT_EQ(profile->points[0].d, *c.depth) << c.cell;
        } else {
            ASSERT_EQ(profile->points.size(), 1) << c.cell;
            EXPECT_EQ(profile->points[0].d, 3.0) << c.cell;
        }
    }
}

TEST(KestrovaneHtm, DecodesLatin1PagesAndRecognisesTheColumns)
{
    // The lone byte b0 is a degree sign in Latin-1 but invalid as UTF-8, which forces the
    // fallback. The literal is split after it because the C that follows would otherwise be read
    // as another hex digit.
    QByteArray latin1 = "<table><tr><td>Depth [m]</td><td>TIME [SEC]</td><td>Temp [\xb0"
                        "C]</td></tr><tr><td>4</td><td>10</td><td>18,5</td></tr></table>";
    // The markup before the third heading is 52 characters long, and Latin-1 gives one character
    // per byte, so the offset is the same in both.
    EXPECT_EQ(decodeKestrovaneHtm(latin1).mid(52, 8), QStringLiteral("Temp [°C"));
    EXPECT_TRUE(looksLikeKestrovaneHtmProfile(latin1));
    const auto profile = parseKestrovaneHtmProfile(latin1);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->points.at(0).c, 18.5);

    EXPECT_EQ(decodeKestrovaneHtm(QByteArray("Temp [\xc2\xb0"
                                             "C]")),
        QStringLiteral("Temp [°C]"));
    EXPECT_FALSE(looksLikeKestrovaneHtmProfile(QByteArray()));
    // Depth alone is not enough: a time column must be there too.
    EXPECT_FALSE(looksLikeKestrovaneHtmProfile("<table><tr><td>depth [m]</td></tr></table>"));
}

TEST(KestrovaneHtm, ReadsOptionalValuesEventsAndTankChanges)
{
    const QStringList header{QStringLiteral("Depth [m]"), QStringLiteral("Time [sec]"),
        QStringLiteral("Tank pressure [bar]"), QStringLiteral("Temperature [C]"), QStringLiteral("Information"),
        QStringLiteral("Warning"), QStringLiteral("Alarm"), QStringLiteral("Tank")};
    // Each row hides a rule. A temperature or pressure of 0 means not recorded. "No memo", "NO
    // POINT" and "no photo here" make no event, and neither do "-", "n/a" and empty cells. In the
    // last row tags are stripped before entities are decoded, so the escaped <b> survives as text
    // while the real <i> disappears.
    const QList<QStringList> rows{
        {"3", "10", "200", "0", "No memo", "-", "", "T1"},
        {"6", "10", "190", "21", "Deco stop", "n/a", "Ascent", "T1"},
        {"9", "10", "0", "21", "NO POINT", "Slow down", "", "n/a"},
        {"6", "10", "150", "20", "no photo here", "", "", "T2"},
        {"3", "10", "140", "20", "&lt;b&gt; &amp;&nbsp;<i>more</i>", "", "", "<b>T2</b>"},
    };
    const auto profile = parseKestrovaneHtmProfile(page(header, rows));
    ASSERT_TRUE(profile);
    ASSERT_EQ(profile->points.size(), 5);
    // "Tank pressure [bar]" comes first, so it is both the pressure and the tank column.
    EXPECT_EQ(profile->points[0].p, 200.0);
    EXPECT_EQ(profile->points[0].c, std::nullopt);
    EXPECT_EQ(profile->points[1].c, 21.0);
    EXPECT_EQ(profile->points[2].p, std::nullopt);

    struct Mark
    {
        qint64 t;
        QString type;
        QString name;
        bool operator==(const Mark &) const = default;
    };
    QList<Mark> marks;
    // Within one sample the order is information, warning, alarm, then tank change. The reading of
    // 0 at 30 s still makes a change event, although the point itself has no pressure there.
    for (const DiveProfileEvent &event : profile->events)
        marks.append({event.t, event.type, event.name.value_or(QString())});
    // The tank column is the pressure column: every new reading after the first is a change.
    const QList<Mark> expected{
        {20, "info", "Deco stop"},
        {20, "alarm", "Ascent"},
        {20, "info", "190"},
        {30, "warning", "Slow down"},
        {30, "info", "0"},
        {40, "info", "150"},
        {50, "info", "<b> & more"},
        {50, "info", "140"},
    };
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(marks.size(), expected.size());
    for (qsizetype i = 0; i < marks.size(); ++i)
        EXPECT_TRUE(marks[i] == expected[i]) << i << " " << marks[i].name.toStdString();
}

TEST(KestrovaneHtm, GivesOneEventPerTankChange)
{
    const QStringList header{QStringLiteral("depth [m]"), QStringLiteral("time [sec]"), QStringLiteral("Tank")};
    // The first tank is the starting state and no event. "n/a" neither counts as a change nor
    // resets the current tank, so only T2 at 4 × 10 = 40 s is reported.
    const auto profile = parseKestrovaneHtmProfile(
        page(header, {{"3", "10", "T1"}, {"6", "10", "T1"}, {"9", "10", "n/a"}, {"6", "10", "T2"}}));
    ASSERT_TRUE(profile);
    ASSERT_EQ(profile->events.size(), 1);
    EXPECT_EQ(profile->events[0].t, 40);
    EXPECT_EQ(profile->events[0].type, QStringLiteral("info"));
    EXPECT_EQ(profile->events[0].name, QStringLiteral("T2"));
}

TEST(KestrovaneHtm, GivesNoProfileWithoutReadableRows)
{
    // In order: no rows, rows that each lack one readable value, no time column, a row with too
    // few cells, no table, and no bytes. The dump converter must refuse the same pages as the
    // parser.
    const QByteArray cases[] = {
        page(kHeader, {}),
        page(kHeader, {{"deep", "10"}, {"5", "soon"}}),
        page({QStringLiteral("Depth [m]"), QStringLiteral("Duration")}, {{"5", "10"}}),
        page(kHeader, {{"5"}}),
        QByteArray("no table here"),
        QByteArray(),
    };
    for (const QByteArray &bytes : cases) {
        EXPECT_EQ(parseKestrovaneHtmProfile(bytes), std::nullopt) << bytes.constData();
        EXPECT_EQ(kestrovaneHtmToLibdcDump(bytes), std::nullopt) << bytes.constData();
    }
}

TEST(KestrovaneHtm, LargePageOfUnclosedRowsEndsQuickly)
{
    // The header row is left open as well, so the page has no complete row until the closing tags
    // are added below.
    QByteArray html = "<table><tr><td>Depth [m]</td><td>Time [sec]</td>";
    // Each unclosed row would be a scan to the end of the page for a naive
    // reader: fifty thousand of them would not end in a day.
    for (int i = 0; i < 50'000; ++i)
        html += "<tr><td>5<td>10";
    EXPECT_EQ(parseKestrovaneHtmProfile(html), std::nullopt);
    // One closed row with a sea of unclosed cells after it.
    html += "</td></tr>";
    EXPECT_EQ(parseKestrovaneHtmProfile(html), std::nullopt);
}

TEST(KestrovaneHtm, ConvertsOneRowIntoAnEnrichedDump)
{
    const QStringList header{QStringLiteral("Depth [m]"), QStringLiteral("Time [sec]"), QStringLiteral("Temp [C]"),
        QStringLiteral("Information")};
    const std::optional<QByteArray> dump = kestrovaneHtmToLibdcDump(page(
        header, {{QStringLiteral("12,5"), QStringLiteral("0 (1:30)"), QStringLiteral("19"), QStringLiteral("Start")}}));
    ASSERT_TRUE(dump);
    EXPECT_TRUE(looksLikeLibdcJson(*dump));
    const bj::object top = json::parseObject(*dump);
    EXPECT_EQ(top.at("model"), bj::value("Kestrovane"));
    const bj::object &dive = top.at("dives").as_array().at(0).as_object();
    // Boost.JSON compares objects without regard to key order but keeps integers and reals apart,
    // so the times must be whole numbers and 19.0 a real. The duration is the time reached, 90 s,
    // not the span between samples, which would be 0 here. A single sample gives no mean depth,
    // stop time or cylinder.
    const bj::object expected{
        {"samples", bj::array{bj::object{{"time_s", 90}, {"depth_m", 12.5}, {"temp_c", 19.0}}}},
        {"events", bj::array{bj::object{{"time_s", 90}, {"type", "info"}, {"name", "Start"}}}},
        {"max_depth_m", 12.5},
        {"duration_s", 90},
    };
    EXPECT_EQ(dive, expected);
    EXPECT_FALSE(dive.contains("started_at"));

    // The dump must open with the ordinary libdc reader, which takes the label from the model.
    const std::optional<DiveProfile> back = profileFromLibdcDump(*dump, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->label, QStringLiteral("Kestrovane"));
    EXPECT_EQ(back->points.size(), 1);
}
