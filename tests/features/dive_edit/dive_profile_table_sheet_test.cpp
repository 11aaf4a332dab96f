// The profile table sheet, opened on the window's overlay layer and driven
// through the window: time texts, units both ways, Apply, rows, and a long
// recording.

#include "features/dive_edit/dive_profile_table_sheet.h"

#include "data/format.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "support/ui_test.h"
#include "widgets/overlay_host.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

namespace {

// These values are passed straight to model()->index() and headerData() as column numbers, so
// their order must stay the order of the model's columns, with Time at 0 and Remove at 4.
enum { Time, Depth, Temp, Pressure, Remove };

// Temperature and pressure default to an empty optional, so tableSample(0, 0) is a sample without
// either reading, which is different from a reading of zero.
DiveProfilePoint tableSample(qint64 t, double d, std::optional<double> c = {}, std::optional<double> p = {})
{
    DiveProfilePoint point;
    point.t = t;
    point.d = d;
    point.c = c;
    point.p = p;
    return point;
}

DiveProfile profileOf(QList<DiveProfilePoint> points)
{
    DiveProfile profile;
    profile.diveId = QStringLiteral("d-42");
    // The count is taken before the list is moved on the next line; after the move, points could
    // no longer be relied on for its size.
    profile.sampleCount = points.size();
    profile.points = std::move(points);
    return profile;
}

} // namespace

TEST(DiveProfileTableTime, ReadsAndWritesTimeTexts)
{
    // A bare number is seconds, and the part after a colon may pass 59: "1:75" is 1 * 60 + 75 =
    // 135. In the last row 153722867280912931 * 60 is 9223372036854775860, 53 more than a qint64
    // can hold, so it has to give no time instead of a wrapped one.
    const struct
    {
        const char *text;
        std::optional<qint64> seconds;
    } reads[] = {
        {"90", 90}, {"1:30", 90}, {"1:75", 135}, {"-5", -5}, {" 2:05 ", 125}, {"0:00", 0}, {"62:05", 3725},
        {"1:2:3", std::nullopt}, {"1.5", std::nullopt}, {":", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
        {"1:", std::nullopt}, {"-", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"153722867280912931:0", std::nullopt}, // minutes past what seconds can hold
    };
    for (const auto &c : reads)
        EXPECT_EQ(DiveProfileTableSheet::parseTime(QString::fromUtf8(c.text)), c.seconds) << c.text;

    // Minutes are not carried into hours, so 3725 s is 62 * 60 + 5 and reads "62:05". A negative
    // time puts its sign before the minutes, even when those are 0.
    const struct
    {
        qint64 seconds;
        const char *text;
    } writes[] = {{0, "0:00"}, {5, "0:05"}, {90, "1:30"}, {3725, "62:05"}, {-5, "-0:05"}};
    for (const auto &c : writes)
        EXPECT_EQ(DiveProfileTableSheet::formatTime(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

// Each test opens a sheet with open(), works on it through clickCell(), type() and click(), and
// ends it with Apply or Close, after which result is filled. The ASSERT macros inside these
// helpers leave only the helper, so a test runs on after one of them fails.
class DiveProfileTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copy and locale are fixed before any widget exists, so the headings and number texts the
        // tests compare don't depend on the machine they run on.
        UiCopy::bind(QStringLiteral("en"));
        setSystemLocaleNameSource([] { return QStringLiteral("en_US.UTF-8"); });
        window = std::make_unique<QWidget>();
        window->resize(900, 900);
        host = new OverlayHost(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // Deleting the window also deletes the overlay host and a sheet still open on it. The wait
        // then lets the event loop run once more before the locale source is taken away.
        window.reset();
        QTest::qWait(0);
        setSystemLocaleNameSource(nullptr);
    }

    void open(DiveProfile profile, bool imperial = false, bool fahrenheit = false)
    {
        // This helper takes imperial before fahrenheit, while showDiveProfileTable() takes
        // fahrenheit first. Both are bools, so a swapped pair would compile and only show up as
        // wrong units.
        task.emplace(
            collectInto(showDiveProfileTable(window.get(), fahrenheit, imperial, std::move(profile)), &result));
        ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->isVisible(); }));
        // Click positions come from the table's geometry, so visibility alone is not enough: the
        // viewport must have been given a real width first.
        ASSERT_TRUE(waitUntil([&] { return view()->viewport()->width() > 300; }));
    }
    // Null once the sheet is gone, which tests use to wait for its end. view(), rows(), cell() and
    // shown() go through this pointer unchecked, so they may be called only while a sheet is open.
    DiveProfileTableSheet *sheet() const { return window->findChild<DiveProfileTableSheet *>(); }
    QTableView *view() const { return sheet()->rows(); }
    int rows() const { return view()->model()->rowCount(); }
    QModelIndex cell(int row, int column) const { return view()->model()->index(row, column); }
    QString shown(int row, int column) const { return cell(row, column).data().toString(); }

    // Clicks a cell where it stands once the rows added last are laid out.
    void clickCell(int row, int column)
    {
        settleQueued();
        // A row outside the viewport has no place to click, so it is scrolled in before its
        // rectangle is read. The centre is then mapped from viewport to window coordinates,
        // because the click goes to the window.
        view()->scrollTo(cell(row, column));
        const QRect rect = view()->visualRect(cell(row, column));
        clickOn(window.get(), view()->viewport()->mapTo(window.get(), rect.center()));
    }
    // A hidden editor counts as none, so waiting on this tells whether a cell is being edited now.
    QLineEdit *editor() const
    {
        auto *edit = window->findChild<QLineEdit *>(QStringLiteral("dive-profile-table-cell"));
        return edit && edit->isVisible() ? edit : nullptr;
    }
    // Clicks a cell and types text over what it shows; Tab leaves it.
    void type(int row, int column, const QString &text)
    {
        clickCell(row, column);
        // Keys are typed only once the editor has focus. With everything selected, the first
        // accepted character replaces the old text instead of being added to it.
        ASSERT_TRUE(waitUntil([&] { return editor() && editor()->hasFocus(); }));
        QLineEdit *edit = editor();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        pressKey(window.get(), Qt::Key_Tab);
    }
    void click(const char *key)
    {
        auto *button = window->findChild<QAbstractButton *>(QString::fromLatin1(key));
        ASSERT_TRUE(button) << key;
        clickOn(window.get(), centreOf(window.get(), button));
    }
    // Apply, and the profile the sheet closed with.
    DiveProfile applied()
    {
        click("dive-profile-table-apply");
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        // The outer optional is empty while the sheet is still open, the inner one when it closed
        // without a profile. A function that returns a value can't use ASSERT macros, so the
        // failure is recorded and an empty profile returned.
        if (!result || !*result) {
            ADD_FAILURE() << "the sheet gave no profile";
            return {};
        }
        return **result;
    }

    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    // Held by the fixture because the coroutine goes on after open() has returned; emplace() in
    // open() replaces the one from an earlier sheet. It reports into result, which is a member for
    // the same reason.
    std::optional<QCoro::Task<void>> task;
    std::optional<std::optional<DiveProfile>> result;
};

TEST_F(DiveProfileTableTest, ShowsAndReadsTheLogbookUnits)
{
    // The expected texts are rounded conversions: 18.4 m / 0.3048 is 60.37, shown as 60.4 ft; 200
    // bar is about 2900.8 psi, shown as 2901; 25 °C is 25 * 9 / 5 + 32 = 77.0 °F.
    open(profileOf({tableSample(0, 0), tableSample(3725, 18.4, 25.0, 200.0), tableSample(3800, 5)}), true, true);
    EXPECT_EQ(shown(0, Time), u"0:00");
    EXPECT_EQ(shown(1, Time), u"62:05");
    EXPECT_EQ(shown(1, Depth), u"60.4");
    EXPECT_EQ(shown(1, Pressure), u"2901");
    EXPECT_EQ(shown(1, Temp), u"77.0");
    EXPECT_EQ(shown(2, Temp), u"");
    EXPECT_EQ(shown(2, Pressure), u"");
    EXPECT_EQ(view()->model()->headerData(Depth, Qt::Horizontal).toString(), u"Depth (ft)");
    EXPECT_EQ(view()->model()->headerData(Temp, Qt::Horizontal).toString(), u"Temp (°F)");
    EXPECT_EQ(view()->model()->headerData(Pressure, Qt::Horizontal).toString(), u"Pressure (psi)");

    type(1, Depth, QStringLiteral("60"));
    type(1, Pressure, QStringLiteral("3000"));
    type(2, Temp, QStringLiteral("77"));
    const DiveProfile out = applied();
    ASSERT_EQ(out.points.size(), 3);
    // The factor is slightly off 0.3048, and EXPECT_DOUBLE_EQ is strict enough to pin it. Over 60
    // ft the difference is about 7e-11 m, well inside the 1e-9 allowed on the next line.
    EXPECT_DOUBLE_EQ(out.points[1].d, 60 * 0.3048000000012192);
    EXPECT_NEAR(out.points[1].d, 18.288, 1e-9);
    ASSERT_TRUE(out.points[1].p);
    // 3000 psi is about 206.843 bar, so the typed value is stored converted and not rounded to a
    // whole bar.
    EXPECT_NEAR(*out.points[1].p, 206.84, 0.005);
    EXPECT_EQ(out.points[1].c, 25.0); // untouched
    ASSERT_TRUE(out.points[2].c);
    EXPECT_NEAR(*out.points[2].c, 25.0, 1e-12);
    EXPECT_FALSE(out.points[2].p);
}

TEST_F(DiveProfileTableTest, MetricCellsTakeADecimalComma)
{
    open(profileOf({tableSample(0, 0), tableSample(60, 10, 20.0, 180.0)}));
    EXPECT_EQ(view()->model()->headerData(Depth, Qt::Horizontal).toString(), u"Depth (m)");
    EXPECT_EQ(view()->model()->headerData(Pressure, Qt::Horizontal).toString(), u"Pressure (bar)");
    type(1, Depth, QStringLiteral("12,5"));
    type(1, Temp, QStringLiteral("18.5"));
    type(1, Pressure, QStringLiteral("x")); // filtered out: the cell is left empty
    const DiveProfile out = applied();
    ASSERT_EQ(out.points.size(), 2);
    EXPECT_EQ(out.points[1].d, 12.5);
    EXPECT_EQ(out.points[1].c, 18.5);
    // Emptying a cell removes the 180 bar that was recorded there; it neither keeps the old
    // reading nor stores zero.
    EXPECT_FALSE(out.points[1].p);
}

// Opening and applying must never change a sample the diver did not touch:
// read back from what the cells show, depths came back to 0.1 m, pressures
// to whole bar, and in imperial units 200 bar as 2901 psi, 200.02 bar.
TEST_F(DiveProfileTableTest, ApplyWithoutAnEditReturnsTheSamplesExactly)
{
    // The values carry more decimals than the cells show, so any reading back from the texts would
    // break the comparison. Two samples share 65 s with different depths, which also checks that
    // equal times keep their order.
    const QList<DiveProfilePoint> samples = {tableSample(0, 0.0, 24.56, 200.0), tableSample(20, 3.337, std::nullopt, 199.37),
        tableSample(65, 18.437, 22.04), tableSample(65, 18.2, 21.9, 187.5), tableSample(3725, 0.41, 23.0, 61.0)};
    for (const bool imperial : {false, true}) {
        SCOPED_TRACE(imperial ? "imperial" : "metric");
        // Without this reset, applied() in the second round would find the first round's profile
        // and return before the sheet had answered.
        result.reset();
        open(profileOf(samples), imperial, imperial);
        clickCell(2, Depth); // looking into a cell and leaving it is no edit
        ASSERT_TRUE(waitUntil([&] { return editor() != nullptr; }));
        pressKey(window.get(), Qt::Key_Tab);
        const DiveProfile out = applied();
        EXPECT_EQ(out.points, samples);
        // The next open() looks the sheet up by type, so the old one has to be gone or it could be
        // found in place of the new one.
        ASSERT_TRUE(waitUntil([&] { return !sheet(); }));
    }
}

TEST_F(DiveProfileTableTest, AddedRowsAreReadAndSortedIntoPlace)
{
    open(profileOf({tableSample(0, 0), tableSample(60, 8), tableSample(180, 10), tableSample(240, 0)}));
    click("dive-profile-table-add");
    ASSERT_EQ(rows(), 5);
    // A new row suggests the last row's time plus 30 s: 240 + 30 = 270, shown as 4:30.
    EXPECT_EQ(shown(4, Time), u"4:30");
    type(4, Time, QStringLiteral("1:75"));
    type(4, Depth, QStringLiteral("12,5"));
    const DiveProfile out = applied();
    ASSERT_EQ(out.points.size(), 5);
    // 1:75 is 135 s, between 60 and 180, so the row typed at the bottom comes out third. Comparing
    // whole samples also shows that its temperature and pressure stayed empty.
    EXPECT_EQ(out.points[2], tableSample(135, 12.5));
    EXPECT_EQ(out.points[1], tableSample(60, 8));
    EXPECT_EQ(out.points[3], tableSample(180, 10));
}

TEST_F(DiveProfileTableTest, RowsTypedOutOfOrderComeBackSortedAndEmptyRowsAreSkipped)
{
    // A profile without samples still opens with one row to type into, its time set to 0:00.
    open(profileOf({}));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(shown(0, Time), u"0:00");
    type(0, Time, QStringLiteral("2:00"));
    type(0, Depth, QStringLiteral("10"));
    click("dive-profile-table-add");
    type(1, Time, QStringLiteral("60"));
    type(1, Depth, QStringLiteral("5"));
    click("dive-profile-table-add"); // left empty
    click("dive-profile-table-add");
    type(3, Time, QStringLiteral("1.5")); // no time
    type(3, Depth, QStringLiteral("7"));
    click("dive-profile-table-add");
    type(4, Time, QStringLiteral("60")); // the same time keeps its row order
    type(4, Depth, QStringLiteral("6"));
    const DiveProfile out = applied();
    // Five rows give three samples. Row 2 has a time but no depth and row 3 has a depth but no
    // readable time, so both are dropped; the rest are sorted by time.
    EXPECT_EQ(out.points, (QList<DiveProfilePoint>{tableSample(60, 5), tableSample(60, 6), tableSample(120, 10)}));
    EXPECT_EQ(out.sampleCount, 3);
}

TEST_F(DiveProfileTableTest, ApplyWithoutAnyDepthKeepsTheSheetOpen)
{
    open(profileOf({}));
    click("dive-profile-table-add");
    type(1, Temp, QStringLiteral("20"));
    // Clicked directly because applied() would wait for a profile that must not come. A time and a
    // temperature don't make a sample without a depth, so there is nothing to return.
    click("dive-profile-table-apply");
    settleQueued();
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(sheet());
    EXPECT_TRUE(sheet()->isVisible());

    click("dive-profile-table-close");
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // Close does finish the call, but with an empty inner optional, which is how a caller tells it
    // from Apply.
    EXPECT_FALSE(*result);
}

TEST_F(DiveProfileTableTest, TheResultKeepsEverythingButTheSamples)
{
    DiveProfile profile = profileOf({tableSample(0, 0), tableSample(30, 4)});
    profile.computerId = QStringLiteral("perdix-1");
    profile.label = QStringLiteral("Perdix");
    profile.downsampled = true;
    profile.position = 2;
    // The count deliberately differs from the two points given. After the edit it must be 3, the
    // number of samples returned, while downsampled and the events stay as they were.
    profile.sampleCount = 4000;
    DiveProfileEvent event;
    event.t = 30;
    event.type = QStringLiteral("bookmark");
    event.name = QStringLiteral("Turn");
    profile.events = {event};
    open(profile);
    click("dive-profile-table-add");
    type(2, Depth, QStringLiteral("2"));
    const DiveProfile out = applied();
    EXPECT_EQ(out.diveId, u"d-42");
    EXPECT_EQ(out.computerId, u"perdix-1");
    EXPECT_EQ(out.label, u"Perdix");
    EXPECT_TRUE(out.downsampled);
    EXPECT_EQ(out.position, 2);
    ASSERT_EQ(out.events.size(), 1);
    EXPECT_EQ(out.events[0].name, u"Turn");
    EXPECT_EQ(out.events[0].t, 30);
    EXPECT_EQ(out.points.size(), 3);
    EXPECT_EQ(out.sampleCount, 3);
}

TEST_F(DiveProfileTableTest, AddAndDeleteRows)
{
    open(profileOf({tableSample(750, 12)}));
    // The remove cell is enabled only while there is more than one row, so the table can't be
    // emptied; a click on the disabled cell changes nothing.
    const auto removable = [&](int row) { return cell(row, Remove).flags().testFlag(Qt::ItemIsEnabled); };
    EXPECT_FALSE(removable(0));
    clickCell(0, Remove);
    settleQueued();
    EXPECT_EQ(rows(), 1);

    click("dive-profile-table-add");
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(shown(1, Time), u"13:00");
    EXPECT_TRUE(removable(0));
    EXPECT_TRUE(removable(1));
    type(1, Time, QStringLiteral("1:2:3"));
    click("dive-profile-table-add");
    ASSERT_EQ(rows(), 3);
    // The last row's text 1:2:3 is no time and counts as 0, hence 0:30. The 12:30 still standing
    // in row 0 is not used instead.
    EXPECT_EQ(shown(2, Time), u"0:30");

    clickCell(0, Remove);
    ASSERT_TRUE(waitUntil([&] { return rows() == 2; }));
    // Row 1 has moved up to row 0, which proves the right row was removed, and its unreadable text
    // is kept as typed.
    EXPECT_EQ(shown(0, Time), u"1:2:3");
    clickCell(1, Remove);
    ASSERT_TRUE(waitUntil([&] { return rows() == 1; }));
    EXPECT_EQ(shown(0, Time), u"1:2:3");
    EXPECT_FALSE(removable(0));
    clickCell(0, Remove);
    settleQueued();
    EXPECT_EQ(rows(), 1);
}

TEST_F(DiveProfileTableTest, CellsLetOnlyNumberCharactersIn)
{
    open(profileOf({tableSample(0, 0)}));
    clickCell(0, Depth);
    ASSERT_TRUE(waitUntil([&] { return editor() && editor()->hasFocus(); }));
    editor()->selectAll();
    QTest::keyClicks(editor(), QStringLiteral("a1b2,5e-x:."));
    // The filter judges single characters, not the whole text: digits, comma, minus, colon and
    // point pass in any order, so a cell can hold text that is no number.
    EXPECT_EQ(editor()->text(), u"12,5-:.");
    editor()->selectAll();
    // insert() sends no key events, so the filter must work on the text itself and not only on key
    // presses.
    editor()->insert(QStringLiteral("abc 4.5 m")); // a paste keeps its allowed characters
    EXPECT_EQ(editor()->text(), u"4.5");
}

TEST_F(DiveProfileTableTest, ALongRecordingOpensAtOnceAndScrollsToItsEnd)
{
    constexpr int kSamples = 150'000;
    QList<DiveProfilePoint> samples;
    samples.reserve(kSamples);
    // One sample a second, so the last, at 149999 s, reads 2499:59. Its depth is 99 * 0.25 =
    // 24.75, shown as 24.8, and its pressure 220 - 149.999 = 70.001, shown as 70.
    for (int i = 0; i < kSamples; ++i)
        samples.append(tableSample(i, i % 100 * 0.25, 20.0, 220.0 - i / 1000.0));
    open(profileOf(samples));
    EXPECT_EQ(rows(), kSamples);
    EXPECT_TRUE(view()->viewport()->rect().contains(view()->visualRect(cell(0, Time))));
    EXPECT_EQ(shown(0, Time), u"0:00");
    // Painted rows: no widget per row, at most the one editor of a cell.
    EXPECT_LT(sheet()->findChildren<QWidget *>().size(), 60);

    QScrollBar *bar = view()->verticalScrollBar();
    bar->setValue(bar->maximum());
    settleQueued();
    const QModelIndex last = cell(kSamples - 1, Time);
    EXPECT_TRUE(view()->viewport()->rect().contains(view()->visualRect(last)));
    // indexAt() is the way back from a position to a cell, so a click at the far end of the table
    // would still reach the right row.
    EXPECT_EQ(view()->indexAt(view()->visualRect(last).center()), last);
    EXPECT_EQ(shown(kSamples - 1, Time), u"2499:59");
    EXPECT_EQ(shown(kSamples - 1, Depth), u"24.8");
    EXPECT_EQ(shown(kSamples - 1, Pressure), u"70");
    // Counted again after scrolling, since widgets made for rows as they come into view would not
    // show in the first count.
    EXPECT_LT(sheet()->findChildren<QWidget *>().size(), 60);
}
