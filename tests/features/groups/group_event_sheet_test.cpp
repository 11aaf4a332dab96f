// The group event editor in a window against the local server: how it opens
// for a new event and a stored one, the date and time pickers, the place
// search on a hand-driven clock, every way of choosing a position, and what
// Save hands back.

#include "features/groups/group_event_sheet.h"

#include "data/format.h"
#include "data/location_source.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/ui_test.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// A device position decided by the test, counting how often it is asked.
class EventFakeLocation : public LocationSource
{
public:
    // Set to false before a sheet opens, it leaves the sheet without a GPS button.
    bool available = true;
    // Empty stands for a device that gives no fix.
    std::optional<DeviceLocation> position;
    int asked = 0;
    QCoro::Task<bool> isAvailable() override { co_return available; }
    QCoro::Task<std::optional<DeviceLocation>> current() override
    {
        // Counted before the answer, so a request that yields no position counts too.
        ++asked;
        co_return position;
    }
};

// A parameter of a logged request's query, decoded; empty when missing.
QString queryItem(const localapi::LoggedRequest &request, const char *key)
{
    return QUrlQuery(QString::fromStdString(request.query)).queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

// Needed next to queryItem(), which cannot tell a missing parameter from an empty one.
bool hasQueryItem(const localapi::LoggedRequest &request, const char *key)
{
    return QUrlQuery(QString::fromStdString(request.query)).hasQueryItem(QLatin1String(key));
}

// Builds an event with fixed values and a start in UTC. The coordinates are optional, because a
// stored place with no position makes the sheet search for it.
GroupEvent storedEvent(const char *place, std::optional<double> lat, std::optional<double> lon)
{
    GroupEvent e;
    e.id = QStringLiteral("ev-1");
    e.title = QStringLiteral("Bridge dive");
    e.body = QStringLiteral("Torches for the pillars.");
    e.startsAt = QDateTime(QDate(2026, 6, 6), QTime(9, 30), Qt::UTC);
    e.placeText = QString::fromUtf8(place);
    e.latitude = lat;
    e.longitude = lon;
    return e;
}

} // namespace

// Runs the editor on a FakeClock and a scripted device position, so waiting and locating happen
// when a test says so. open() shows a sheet and routes its outcome into result; a test then types,
// moves the clock and waits for traffic to end. Both the clock and the location object are shared
// with the open sheet and can be changed while it is up.
class GroupEventSheetTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        // The expected texts are English, so the language is fixed here.
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        host = showOverlayWindow(window, {1000, 900});
        ASSERT_TRUE(host);
        // The factory is global. It hands out the fixture's own object, so a test can change the
        // position while a sheet is using it.
        locationSourceFactory() = [this] { return location; };
        server->clearLog();
    }

    void TearDown() override
    {
        closeOverlayWindow(window);
        // The replaced factory holds a pointer to this fixture, which is gone after the test.
        // Restoring the desktop source keeps later tests from calling into it.
        locationSourceFactory() = [] { return std::make_shared<DesktopLocationSource>(); };
        LocalServerTest::TearDown();
    }

    GroupEventSheet *open(
        std::optional<GroupEvent> existing = std::nullopt, std::optional<GroupEventDraft> restore = std::nullopt)
    {
        // The sheet closed before goes with the next turn of the event loop.
        EXPECT_TRUE(waitUntil([&] { return !window->findChild<GroupEventSheet *>(); }));
        // Emptied before the new task starts, so an outcome from an earlier sheet cannot pass for
        // this one's.
        result.reset();
        // The fake clock goes into the sheet here, which is why a place search does not start
        // until a test advances it.
        task.emplace(collectInto(
            showGroupEventSheet(*api, window.get(), std::nullopt, existing, session, restore, clock), &result));
        GroupEventSheet *sheet = nullptr;
        waitUntil([&] { return (sheet = window->findChild<GroupEventSheet *>()) && sheet->isVisible(); });
        settleQueued();
        return sheet;
    }

    // Dismisses the sheet without saving and waits until it has been destroyed. Pointers to the
    // sheet or its fields must not be used after this. With nothing open it returns at once.
    void closeSheet()
    {
        if (host->count() > 0)
            host->back();
        waitUntil([&] { return !window->findChild<GroupEventSheet *>(); });
    }

    // Hidden matches are skipped, so null means "not on screen", not "does not exist".
    template <typename T = QWidget> T *shown(const QString &key) const
    {
        for (T *widget : window->findChildren<T *>(key)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    void press(const QString &key) { ASSERT_TRUE(pressWhenReady(window.get(), key)) << key.toStdString(); }

    QLineEdit *field(const QString &key) const { return shown<QLineEdit>(key); }

    // Types into a field key by key, as a person does, after emptying it.
    void type(const QString &key, const QString &text)
    {
        QLineEdit *edit = field(key);
        ASSERT_TRUE(edit) << key.toStdString();
        bringIntoView(edit);
        edit->setFocus();
        // Empties the field with keys instead of clear(), so that the sheet sees the same edits a
        // person would cause.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Each letter is an edit of its own and the sheet reacts to every one, so intermediate
        // texts matter to the tests that use this.
        for (const QChar letter : text) {
            // A key of its own for a letter off the ASCII keys (U+2212).
            if (letter.unicode() < 0x80)
                QTest::keyClicks(edit, QString(letter));
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(letter), Qt::NoModifier);
        }
    }

    // Empty when the line is hidden, so no position and a blank line look the same here.
    QString coordsText() const
    {
        auto *label = shown<QLabel>(QStringLiteral("group-event-coords"));
        return label ? label->text() : QString();
    }

    std::vector<localapi::LoggedRequest> geocodes() const { return server->requests("GET", "/meteo/geocode"); }

    // Collects the visible suggestions in index order. It looks at indexes 0 to 4, more than the
    // three a search asks for, so surplus rows would show up in a comparison.
    QStringList hitLabels() const
    {
        QStringList out;
        for (int i = 0; i < 5; ++i) {
            QWidget *row = shown(QStringLiteral("group-event-geo-") + QString::number(i));
            if (row)
                out << row->accessibleName();
        }
        return out;
    }

    bool barShown() const { return shown(QStringLiteral("group-event-geocoding")) != nullptr; }

    // Lets the search's wait end and its answer arrive.
    void lookUp()
    {
        // The clock has to move first: before that no request has been sent, and waiting for
        // traffic to end would succeed with nothing looked up.
        clock.advance(PlaceSearch_delay);
        ASSERT_TRUE(waitUntil(nothingInFlight));
        settleQueued();
    }

    // Has to equal the sheet's own wait. The search test pins it from both sides: nothing is sent
    // after 279 ms, one request after 280 ms.
    static constexpr std::chrono::milliseconds PlaceSearch_delay{280};
    Session session;
    FakeClock clock;
    // Shared with the sheets through the factory, so the count in asked runs on from one sheet to
    // the next within a test.
    std::shared_ptr<EventFakeLocation> location = std::make_shared<EventFakeLocation>();
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    // The outer optional is empty until the sheet's task has ended; the inner one then holds the
    // draft, if there is one.
    std::optional<std::optional<GroupEventDraft>> result;
    std::optional<QCoro::Task<void>> task;
};

TEST_F(GroupEventSheetTest, OpensEmptyForANewEventAndOnTheStoredValuesOfAnExistingOne)
{
    // A new event: empty fields, a week from now, no position.
    const QDateTime before = QDateTime::currentDateTime().addSecs(604800);
    GroupEventSheet *sheet = open();
    const QDateTime after = QDateTime::currentDateTime().addSecs(604800);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(shown<QLabel>(QStringLiteral("group-event-heading"))->text(), QStringLiteral("New event"));
    for (const char *key : {"group-event-title", "group-event-place", "group-event-lat", "group-event-lon"})
        EXPECT_EQ(field(QLatin1String(key))->text(), QString()) << key;
    EXPECT_EQ(shown<QPlainTextEdit>(QStringLiteral("group-event-body"))->toPlainText(), QString());
    // Takes the milliseconds off the lower bound. If the clock stood at 12:00:05.700, a start cut
    // to whole seconds would be 12:00:05.000 and would otherwise fall below it.
    EXPECT_GE(sheet->starts(), before.addMSecs(-before.time().msec()));
    EXPECT_LE(sheet->starts(), after);
    EXPECT_FALSE(shown(QStringLiteral("group-event-coords")));
    EXPECT_FALSE(shown(QStringLiteral("group-event-map")));
    // Two seconds are far longer than the 280 ms wait, so a search that was pending would have
    // been sent by now.
    clock.advance(std::chrono::seconds(2));
    EXPECT_TRUE(waitUntil(nothingInFlight));
    EXPECT_TRUE(geocodes().empty());
    closeSheet();

    // A place without a position: one search at once.
    sheet = open(storedEvent("Zeelandbrug", std::nullopt, std::nullopt));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("group-event-heading"))->text(), QStringLiteral("Edit event"));
    EXPECT_EQ(field(QStringLiteral("group-event-title"))->text(), QStringLiteral("Bridge dive"));
    // The event is stored in UTC and edited in local time. Converting the expected value keeps the
    // test independent of the machine's time zone.
    EXPECT_EQ(sheet->starts(), QDateTime(QDate(2026, 6, 6), QTime(9, 30), Qt::UTC).toLocalTime());
    // The bar is already up during the wait, before a request has gone out.
    EXPECT_TRUE(barShown());
    lookUp();
    ASSERT_EQ(geocodes().size(), 1u);
    EXPECT_EQ(queryItem(geocodes().front(), "q"), QStringLiteral("Zeelandbrug"));
    EXPECT_EQ(queryItem(geocodes().front(), "count"), QStringLiteral("3"));
    EXPECT_FALSE(hasQueryItem(geocodes().front(), "country_code"));
    EXPECT_FALSE(barShown());
    EXPECT_EQ(hitLabels(), QStringList{QStringLiteral("Zeelandbrug")});
    // Finding suggestions does not choose one, so there is still no position.
    EXPECT_FALSE(shown(QStringLiteral("group-event-coords")));
    closeSheet();

    // Both coordinates: five decimals in the fields, no source, no label.
    server->clearLog();
    sheet = open(storedEvent("Zeelandbrug", 51.615, 3.887));
    EXPECT_EQ(field(QStringLiteral("group-event-lat"))->text(), QStringLiteral("51.61500"));
    EXPECT_EQ(field(QStringLiteral("group-event-lon"))->text(), QStringLiteral("3.88700"));
    // The line shows four decimals where the fields show five, and names no source because nobody
    // chose this position in the sheet.
    EXPECT_EQ(coordsText(), QStringLiteral("Chosen: 51.6150°N, 3.8870°E"));
    EXPECT_TRUE(shown(QStringLiteral("group-event-map")));
    lookUp();
    EXPECT_TRUE(geocodes().empty());
}

TEST_F(GroupEventSheetTest, ADateWithACancelledTimeKeepsTheHourAndACancelledDateChangesNothing)
{
    GroupEvent stored = storedEvent("", std::nullopt, std::nullopt);
    // The 42 seconds are there to show that they are dropped once a date is picked.
    stored.startsAt = QDateTime(QDate(2026, 6, 6), QTime(9, 30, 42), Qt::UTC);
    GroupEventSheet *sheet = open(stored);
    const QDateTime startedAt = sheet->starts();

    press(QStringLiteral("group-event-when"));
    // Called on the spot: it waits for the picker to appear and returns its calendar.
    auto *calendar = [&] {
        QCalendarWidget *found = nullptr;
        waitUntil([&] { return (found = shown<QCalendarWidget>(QStringLiteral("date-picker-calendar"))); });
        return found;
    }();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
    EXPECT_EQ(calendar->selectedDate(), startedAt.date());
    calendar->setSelectedDate(QDate(2027, 3, 14));
    press(QStringLiteral("picker-ok"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("time-picker-edit")) != nullptr; }));
    // The date was confirmed before the time was cancelled, so the new day must still be taken
    // over.
    press(QStringLiteral("picker-cancel"));
    ASSERT_TRUE(waitUntil([&] { return sheet->starts().date() == QDate(2027, 3, 14); }));
    // Compared with the sheet's own local start, so it holds in any time zone: a start at xx:30:42
    // becomes xx:30:00 on the new day.
    EXPECT_EQ(sheet->starts().time(), QTime(startedAt.time().hour(), startedAt.time().minute(), 0));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("group-event-when-value"))->text(), groupEventStartText(sheet->starts()));

    // Cancelling the day asks for no time and keeps the start.
    const QDateTime picked = sheet->starts();
    press(QStringLiteral("group-event-when"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("date-picker-calendar")) != nullptr; }));
    press(QStringLiteral("picker-cancel"));
    // The calendar has to be gone and the queued events handled before the next check, or a time
    // picker that was about to open would be missed.
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("date-picker-calendar")); }));
    settleQueued();
    EXPECT_FALSE(shown(QStringLiteral("time-picker-edit")));
    EXPECT_EQ(sheet->starts(), picked);
    closeSheet();

    // An event stored without a start (the epoch) opens the calendar on its first day.
    stored.startsAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    open(stored);
    press(QStringLiteral("group-event-when"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("date-picker-calendar")) != nullptr; }));
    // The epoch lies in 1970, before the calendar's minimum, so the selection moves up to that
    // minimum, 1 January 2020.
    EXPECT_EQ(shown<QCalendarWidget>(QStringLiteral("date-picker-calendar"))->selectedDate(), QDate(2020, 1, 1));
    press(QStringLiteral("picker-cancel"));
}

TEST_F(GroupEventSheetTest, ThePlaceSearchAsksOnceForTheLastTextAndDropsOlderAnswers)
{
    open();
    // Letter by letter, 100 ms apart: one request, 280 ms after the last.
    QLineEdit *place = field(QStringLiteral("group-event-place"));
    place->setFocus();
    // Six letters take 600 ms in all, more than twice the wait. That nothing has been sent by then
    // shows that each letter starts the wait again.
    for (const QChar letter : QStringLiteral("Zierik")) {
        QTest::keyClicks(place, QString(letter));
        clock.advance(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(waitUntil(nothingInFlight));
    EXPECT_TRUE(geocodes().empty());
    EXPECT_TRUE(barShown());
    // 100 ms have passed since the last letter. Adding 179 makes 279, one short of the wait, and
    // the single millisecond after that completes it.
    clock.advance(std::chrono::milliseconds(179));
    EXPECT_TRUE(waitUntil(nothingInFlight));
    EXPECT_TRUE(geocodes().empty());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil(nothingInFlight));
    settleQueued();
    ASSERT_EQ(geocodes().size(), 1u);
    EXPECT_EQ(queryItem(geocodes().front(), "q"), QStringLiteral("Zierik"));
    EXPECT_EQ(hitLabels(), QStringList{QStringLiteral("Zierikzee")});

    // An older text's answer held at the server arrives after the newer one's.
    server->clearLog();
    // Holds the search for the first text; the one for the second text is answered at once and so
    // overtakes it.
    server->script(heldUntilReleased("GET", "/meteo/geocode"));
    // The clock stands still while type() sends its letters, so the whole word leads to one
    // search.
    type(QStringLiteral("group-event-place"), QStringLiteral("Dahab"));
    clock.advance(PlaceSearch_delay);
    ASSERT_TRUE(waitUntil([&] { return geocodes().size() == 1; }));
    type(QStringLiteral("group-event-place"), QStringLiteral("Zeelandbrug"));
    clock.advance(PlaceSearch_delay);
    ASSERT_TRUE(waitUntil([&] { return hitLabels() == QStringList{QStringLiteral("Zeelandbrug")}; }));
    ASSERT_TRUE(waitUntil([&] { return answerHeldRequests(); }));
    settleQueued();
    // Two searches were sent, and the late answer neither replaced the newer row nor brought the
    // bar back.
    EXPECT_EQ(geocodes().size(), 2u);
    EXPECT_EQ(hitLabels(), QStringList{QStringLiteral("Zeelandbrug")});
    EXPECT_FALSE(barShown());

    // The newest search fails: no bar, no rows, no message.
    server->script({.method = "GET", .path = "/meteo/geocode", .drop = true});
    type(QStringLiteral("group-event-place"), QStringLiteral("Oesterdam"));
    EXPECT_TRUE(barShown());
    // The dropped connection ends the search like an answer would: the bar goes, and the rows of
    // the earlier text do not return.
    lookUp();
    EXPECT_FALSE(barShown());
    EXPECT_TRUE(hitLabels().isEmpty());

    // An empty text clears at once and asks nothing.
    type(QStringLiteral("group-event-place"), QStringLiteral("Zeeland"));
    // Puts rows on screen first; without them the clearing below would have nothing to remove.
    lookUp();
    ASSERT_FALSE(hitLabels().isEmpty());
    server->clearLog();
    type(QStringLiteral("group-event-place"), QStringLiteral("  "));
    // Checked before the clock moves, since blank text must clear the bar and the rows without
    // waiting.
    EXPECT_FALSE(barShown());
    EXPECT_TRUE(hitLabels().isEmpty());
    clock.advance(std::chrono::seconds(2));
    EXPECT_TRUE(waitUntil(nothingInFlight));
    EXPECT_TRUE(geocodes().empty());
}

TEST_F(GroupEventSheetTest, TypedCoordinatesAreTakenOnlyOnTheGlobeAndKeepTheirText)
{
    // Each field is read once both hold a number: the one that spoils the
    // pair is typed first, so no keystroke on the way makes a valid pair.
    const struct
    {
        const char *lat;
        const char *lon;
        // With 52 already in place, typing "180.5" would pass through 1, 18 and 180, which are
        // valid longitudes, and leave a position behind. Typed first, it has no partner yet. "91"
        // needs no such care, as latitude goes first there.
        bool lonFirst;
        std::optional<std::pair<double, double>> taken;
    } cases[] = {
        {"90", "180", false, std::pair{90.0, 180.0}},
        {"-90", "-180", false, std::pair{-90.0, -180.0}},
        {"91", "4", false, std::nullopt},
        {"52", "180.5", true, std::nullopt},
        {"52,37", "4,9", false, std::pair{52.37, 4.9}},
        {"\u22124.5", "4.9", false, std::pair{-4.5, 4.9}},
    };
    for (const auto &c : cases) {
        GroupEventSheet *sheet = open();
        if (c.lonFirst)
            type(QStringLiteral("group-event-lon"), QString::fromUtf8(c.lon));
        type(QStringLiteral("group-event-lat"), QString::fromUtf8(c.lat));
        if (!c.lonFirst)
            type(QStringLiteral("group-event-lon"), QString::fromUtf8(c.lon));
        ASSERT_EQ(sheet->latitude().has_value(), c.taken.has_value()) << c.lat << " " << c.lon;
        // What was typed stays as typed.
        EXPECT_EQ(field(QStringLiteral("group-event-lat"))->text(), QString::fromUtf8(c.lat));
        EXPECT_EQ(field(QStringLiteral("group-event-lon"))->text(), QString::fromUtf8(c.lon));
        if (c.taken) {
            EXPECT_DOUBLE_EQ(*sheet->latitude(), c.taken->first);
            EXPECT_DOUBLE_EQ(*sheet->longitude(), c.taken->second);
            // The letters N and E are fixed in the text; a southern or western position shows its
            // minus sign instead.
            EXPECT_EQ(coordsText(),
                QStringLiteral("Chosen: %1°N, %2°E · manual")
                    .arg(formatCoord(c.taken->first, 4), formatCoord(c.taken->second, 4)));
            press(QStringLiteral("group-event-title"));
            QTest::keyClicks(field(QStringLiteral("group-event-title")), QStringLiteral("Dive"));
            press(QStringLiteral("group-event-save"));
            ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
            ASSERT_TRUE(result->has_value());
            // No accepted case contains a zero, so a missing coordinate reads as 0 here and fails
            // the comparison.
            EXPECT_DOUBLE_EQ((*result)->latitude.value_or(0), c.taken->first);
            EXPECT_DOUBLE_EQ((*result)->longitude.value_or(0), c.taken->second);
        } else {
            EXPECT_FALSE(shown(QStringLiteral("group-event-coords")));
            // A saved sheet closes by itself. A refused pair is not saved, so its sheet is closed
            // by hand before the next case opens one.
            closeSheet();
        }
    }
}

TEST_F(GroupEventSheetTest, ASuggestionAFixAndAMapTapWriteFiveDecimalsWithTheirSource)
{
    // More than five decimals, so that the rounding in the fields can be seen.
    location->position = DeviceLocation{12.0841234, -68.2839876};
    GroupEventSheet *sheet = open();
    // The button appears after the source has answered whether it is available, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-event-gps")) != nullptr; }));
    // The device is asked only when the button is pressed.
    EXPECT_EQ(location->asked, 0);

    type(QStringLiteral("group-event-place"), QStringLiteral("Zeelandbrug"));
    lookUp();
    press(QStringLiteral("group-event-geo-0"));
    EXPECT_EQ(field(QStringLiteral("group-event-lat"))->text(), QStringLiteral("51.61500"));
    EXPECT_EQ(field(QStringLiteral("group-event-lon"))->text(), QStringLiteral("3.88700"));
    // The second line is the label the position came with, here the suggestion's name.
    EXPECT_EQ(coordsText(), QStringLiteral("Chosen: 51.6150°N, 3.8870°E · geocode\nZeelandbrug"));
    ASSERT_TRUE(shown(QStringLiteral("group-event-geo-0")));
    EXPECT_TRUE(shown(QStringLiteral("group-event-geo-0"))
                    ->findChild<QLabel *>(QStringLiteral("group-event-geo-mark"))
                    ->property("chosen")
                    .toBool());
    // The keyboard reaches the suggestions next after the place field, Enter
    // takes one, and the coordinates follow the last one.
    closeSheet();
    // A new sheet starts without a position, so the coordinates checked below must come from the
    // key press.
    sheet = open();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-event-gps")) != nullptr; }));
    type(QStringLiteral("group-event-place"), QStringLiteral("Zeelandbrug"));
    lookUp();
    QWidget *firstHit = shown(QStringLiteral("group-event-geo-0"));
    ASSERT_TRUE(firstHit);
    // type() left the focus in the place field, so Tab moves on from there.
    pressKey(window.get(), Qt::Key_Tab);
    EXPECT_TRUE(firstHit->hasFocus());
    pressKey(window.get(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet->coordSource() == QStringLiteral("geocode"); }));
    EXPECT_EQ(field(QStringLiteral("group-event-lat"))->text(), QStringLiteral("51.61500"));
    // The number of suggestions is up to the server, so the last visible row is searched for.
    QWidget *lastHit = nullptr;
    for (int i = 0; i < 5; ++i) {
        if (QWidget *row = shown(QStringLiteral("group-event-geo-") + QString::number(i)))
            lastHit = row;
    }
    ASSERT_TRUE(lastHit);
    lastHit->setFocus(Qt::TabFocusReason);
    pressKey(window.get(), Qt::Key_Tab);
    EXPECT_TRUE(field(QStringLiteral("group-event-lat"))->hasFocus());

    // Typing a place never moves the position.
    type(QStringLiteral("group-event-place"), QStringLiteral("Zierikzee"));
    EXPECT_DOUBLE_EQ(sheet->latitude().value_or(0), 51.615);

    press(QStringLiteral("group-event-gps"));
    ASSERT_TRUE(waitUntil([&] { return sheet->coordSource() == QStringLiteral("gps"); }));
    // Opening two sheets did not ask the device; this press is the first request.
    EXPECT_EQ(location->asked, 1);
    // The fields round to five decimals: 12.0841234 becomes 12.08412 and -68.2839876 becomes
    // -68.28399. The line below rounds the longitude to four, which gives -68.2840.
    EXPECT_EQ(field(QStringLiteral("group-event-lat"))->text(), QStringLiteral("12.08412"));
    EXPECT_EQ(field(QStringLiteral("group-event-lon"))->text(), QStringLiteral("-68.28399"));
    EXPECT_EQ(coordsText(), QStringLiteral("Chosen: 12.0841°N, -68.2840°E · GPS\nCurrent GPS position"));

    // A fix of none changes nothing.
    location->position.reset();
    press(QStringLiteral("group-event-gps"));
    // The count rises before the answer is handled, so the end of the busy state has to be awaited
    // too.
    ASSERT_TRUE(waitUntil([&] { return location->asked == 2 && !sheet->gpsBusy(); }));
    settleQueued();
    EXPECT_EQ(field(QStringLiteral("group-event-lat"))->text(), QStringLiteral("12.08412"));
    EXPECT_EQ(sheet->coordSource(), QStringLiteral("gps"));

    // A tap on the map: its spot, "Position", no label.
    QWidget *map = shown(QStringLiteral("group-event-map"));
    ASSERT_TRUE(map);
    bringIntoView(map);
    // Taps 40 pixels to the right of the map's middle, so the new longitude must lie east of the
    // fix. The exact value depends on the map's scale, so the checks below take it from the sheet.
    clickOn(window.get(), map->mapTo(window.get(), QPoint(map->width() / 2 + 40, 90)));
    ASSERT_TRUE(waitUntil([&] { return sheet->coordSource() == QStringLiteral("map"); }));
    EXPECT_FALSE(sheet->coordLabel());
    EXPECT_GT(*sheet->longitude(), -68.2839876);
    EXPECT_EQ(field(QStringLiteral("group-event-lon"))->text(), formatCoord(*sheet->longitude(), 5));
    EXPECT_EQ(coordsText(),
        QStringLiteral("Chosen: %1°N, %2°E · Position")
            .arg(formatCoord(*sheet->latitude(), 4), formatCoord(*sheet->longitude(), 4)));
    closeSheet();

    // Without a location service there is no button at all.
    location->available = false;
    open();
    settleQueued();
    EXPECT_FALSE(shown(QStringLiteral("group-event-gps")));
}

TEST_F(GroupEventSheetTest, SaveHandsBackTheDraftAndABlankTitleMarksTheField)
{
    open();
    type(QStringLiteral("group-event-title"), QStringLiteral("   "));
    type(QStringLiteral("group-event-place"), QStringLiteral("Den Osse "));
    press(QStringLiteral("group-event-save"));
    settleQueued();
    // The outer optional is still empty: the refused save has not ended the sheet's task.
    EXPECT_FALSE(result.has_value());
    QLineEdit *title = field(QStringLiteral("group-event-title"));
    // The focus moves to the field that has to be corrected.
    EXPECT_TRUE(title->hasFocus());
    EXPECT_TRUE(title->styleSheet().contains(QStringLiteral("#e53935")));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("group-event-title-helper"))->text(), QStringLiteral("Enter a name."));
    // Nothing typed was lost.
    EXPECT_EQ(field(QStringLiteral("group-event-place"))->text(), QStringLiteral("Den Osse "));

    type(QStringLiteral("group-event-title"), QStringLiteral("  Night dive  "));
    // Typing a title is enough to remove the red mark; it does not take another save.
    EXPECT_FALSE(title->styleSheet().contains(QStringLiteral("#e53935")));
    auto *body = shown<QPlainTextEdit>(QStringLiteral("group-event-body"));
    body->setFocus();
    QTest::keyClicks(body, QStringLiteral(" Bring a torch. "));
    press(QStringLiteral("group-event-save"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    // Refers into result, so it is valid as long as no other sheet is opened.
    const GroupEventDraft &draft = **result;
    EXPECT_EQ(draft.title, QStringLiteral("Night dive"));
    EXPECT_EQ(draft.body, QStringLiteral("Bring a torch."));
    // The space after the place stayed in the field while editing and is trimmed in the draft, as
    // it is for the title and the body.
    EXPECT_EQ(draft.placeText, QStringLiteral("Den Osse"));
    // A typed place gives no position by itself; without a suggestion, a fix, a tap or typed
    // numbers both coordinates stay empty.
    EXPECT_FALSE(draft.latitude);
    EXPECT_FALSE(draft.longitude);
    EXPECT_FALSE(draft.libraryMediaId);
    // No photo was picked, so none of the three photo fields may be set.
    EXPECT_FALSE(draft.photoBytes || draft.photoFilename || draft.photoContentType);
}
