// The upload tile and the retry notice as a person sees them: the tile while
// uploads run (with a hand-driven clock for the slow mark) and the toast of a
// failed upload with its "Try again".

#include "api/api_exception.h"
#include "l10n/ui_copy.h"
#include "media/upload_status.h"
#include "support/fake_clock.h"
#include "support/ui_test.h"
#include "widgets/overlay_host.h"
#include "widgets/video_compress_tile.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <coroutine>

using namespace std::chrono_literals;

namespace {

// An upload that runs until the test lets it end.
struct Gate
{
    // The suspended upload, or null when none is waiting.
    std::coroutine_handle<> waiter;
    bool open = false;
    bool fails = false;

    // Both flags are set before the resume, because await_resume reads fails as soon as the
    // coroutine continues. The handle is cleared first, so a second call can't resume it again.
    // With no waiter yet, open alone lets a later co_await pass straight through.
    void end(bool failing = false)
    {
        open = true;
        fails = failing;
        if (waiter)
            std::exchange(waiter, nullptr).resume();
    }
};

struct GateAwaiter
{
    Gate *gate;
    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { gate->waiter = handle; }
    // Throws inside upload(), so the failure travels through trackMediaUpload the way an error
    // from a real request would.
    void await_resume() const
    {
        if (gate->fails)
            throw ApiException(QStringLiteral("Photo could not be uploaded"), 500);
    }
};

// Holds the gate by reference across the suspension, so the Gate must outlive the task; the tests
// declare it first.
QCoro::Task<int> upload(Gate &gate)
{
    const GateAwaiter awaiter{&gate};
    co_await awaiter;
    co_return 7;
}

// Runs a tracked upload to its end; failures stay in the task.
QCoro::Task<void> tracked(Gate &gate, std::optional<int> &result, bool &failed)
{
    try {
        result = co_await trackMediaUpload(upload(gate));
    } catch (const ApiException &) {
        failed = true;
    }
}

// Visibility is judged up to the window, so labels inside a hidden tile are left out. Empty labels
// are dropped too, which lets tests compare the whole list with exactly the texts on show.
QStringList labelTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->isVisibleTo(root->window()) && !label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

} // namespace

// Gives each test a shown window with an idle tile, and a clock that moves only through advance().
// The upload status is reached through mediaUploadStatus() and shared by all tests, so each one
// ends its uploads before it returns.
class UploadTileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        mediaUploadStatus().setClock(&clock);
        window = std::make_unique<QWidget>();
        window->resize(480, 320);
        auto *column = new QVBoxLayout(window.get());
        tile = new VideoCompressTile(136, 100, window.get());
        column->addWidget(tile);
        column->addStretch(1);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window takes the tile with it while the clock is still set. The status then lets go
        // of the clock, which is destroyed with the fixture.
        window.reset();
        mediaUploadStatus().setClock(nullptr);
    }

    // The size counts as well as the visibility, because the idle tile shrinks to 0 x 0 and must
    // grow to the size given to its constructor.
    bool showsTile() const { return tile->isVisible() && tile->width() == 136 && tile->height() == 100; }
    bool showsSlow() const { return labelTexts(tile).contains(QStringLiteral("Server is busy, please wait…")); }

    FakeClock clock;
    std::unique_ptr<QWidget> window;
    VideoCompressTile *tile = nullptr;
};

TEST_F(UploadTileTest, AQuickUploadNeverShowsTheServerBusy)
{
    EXPECT_FALSE(tile->isVisible());
    EXPECT_EQ(tile->size(), QSize(0, 0));
    Gate gate;
    std::optional<int> result;
    bool failed = false;
    auto running = tracked(gate, result, failed);
    ASSERT_TRUE(waitUntil([&] { return showsTile(); }));
    EXPECT_EQ(labelTexts(tile), QStringList{QStringLiteral("Uploading…")});
    EXPECT_EQ(tile->findChild<QProgressBar *>()->maximum(), 0) << "no percent: the bar runs without an end";

    // 100 ms short of the three-second mark.
    clock.advance(2900ms);
    EXPECT_FALSE(showsSlow());
    gate.end();
    ASSERT_TRUE(waitUntil([&] { return !tile->isVisible(); }));
    EXPECT_EQ(result, 7);
    // Takes the clock to 3.9 s, past the mark, to show that the finished upload's timer no longer
    // brings the tile back.
    clock.advance(1s);
    EXPECT_FALSE(tile->isVisible());
    EXPECT_EQ(mediaUploadStatus().value(), std::nullopt);
}

TEST_F(UploadTileTest, ASlowUploadShowsTheServerBusyAfterThreeSeconds)
{
    Gate gate;
    std::optional<int> result;
    bool failed = false;
    auto running = tracked(gate, result, failed);
    // The task has already run as far as the gate, so its time counts from 0. At 2999 ms the mark
    // is still off, and the next millisecond reaches 3000 and turns it on.
    clock.advance(2999ms);
    EXPECT_FALSE(showsSlow());
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return showsSlow(); }));
    EXPECT_EQ(tile->findChild<QLabel *>(QStringLiteral("media-upload-slow"))->text(),
        QStringLiteral("Server is busy, please wait…"));

    // The streamed percent keeps the slow mark it finds.
    mediaUploadStatus().publishPercent(40);
    EXPECT_TRUE(labelTexts(tile).contains(QStringLiteral("Uploading… 40%")));
    EXPECT_TRUE(showsSlow());

    clock.advance(2s);
    gate.end();
    ASSERT_TRUE(waitUntil([&] { return !tile->isVisible(); }));
}

TEST_F(UploadTileTest, OverlappingUploadsKeepTheTileUntilTheLastEnds)
{
    Gate first, second;
    std::optional<int> firstResult, secondResult;
    bool firstFailed = false, secondFailed = false;
    auto a = tracked(first, firstResult, firstFailed);
    clock.advance(2s);
    auto b = tracked(second, secondResult, secondFailed);
    EXPECT_EQ(mediaUploadStatus().inFlight(), 2);
    // The first upload's timer still marks the shared status slow at 3 s.
    clock.advance(1500ms);
    // At 3.5 s the first upload fails while the second, started at 2 s, is still waiting. One
    // failure must not clear a status that another upload still needs.
    first.end(true);
    EXPECT_TRUE(waitUntil([&] { return firstFailed; }));
    EXPECT_TRUE(showsTile());
    // Now 5.5 s on the clock and 3.5 s into the second upload, so the slow text has to be there
    // after the first one's end.
    clock.advance(2s);
    EXPECT_TRUE(showsSlow());
    second.end();
    ASSERT_TRUE(waitUntil([&] { return !tile->isVisible(); }));
    EXPECT_EQ(mediaUploadStatus().inFlight(), 0);
}

TEST_F(UploadTileTest, AFailingSoleUploadClearsTheTile)
{
    Gate gate;
    std::optional<int> result;
    bool failed = false;
    auto running = tracked(gate, result, failed);
    ASSERT_TRUE(waitUntil([&] { return showsTile(); }));
    // The exception passes through the tracking to tracked(), so the count must drop on the
    // failing path as well as on success.
    gate.end(true);
    ASSERT_TRUE(waitUntil([&] { return !tile->isVisible(); }));
    EXPECT_TRUE(failed);
    EXPECT_EQ(mediaUploadStatus().inFlight(), 0);
    // Its timer was cancelled: nothing marks the cleared status later.
    clock.advance(5s);
    EXPECT_EQ(mediaUploadStatus().value(), std::nullopt);
}

TEST_F(UploadTileTest, PercentsShowAsNumbers)
{
    Gate gate;
    std::optional<int> result;
    bool failed = false;
    auto running = tracked(gate, result, failed);
    for (const int percent : {10, 50, 99}) {
        mediaUploadStatus().publishPercent(percent);
        // Read without waiting, so publishPercent has to update the label before it returns. The
        // clock stands still here, which keeps the slow text out of the list.
        EXPECT_EQ(labelTexts(tile), QStringList{QStringLiteral("Uploading… %1%").arg(percent)});
        EXPECT_EQ(tile->findChild<QProgressBar *>()->value(), percent);
    }
    gate.end();
    ASSERT_TRUE(waitUntil([&] { return !tile->isVisible(); }));
}

TEST(UploadRetry, TheToastOffersTryAgainAndWithoutALayerNothingShows)
{
    UiCopy::bind(QStringLiteral("en"));
    int retried = 0;
    {
        // A window without an OverlayHost, then no widget at all: both calls must return quietly.
        // Their callbacks share the counter checked at the end, so a retry run from here would
        // make it more than 1.
        QWidget bare;
        showUploadRetry(&bare, QStringLiteral("Photo could not be uploaded"), [&] { ++retried; });
        showUploadRetry(nullptr, QStringLiteral("x"), [&] { ++retried; });
    }

    QWidget window;
    window.resize(700, 400);
    auto *host = new OverlayHost(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    showUploadRetry(&window, QStringLiteral("Photo could not be uploaded"), [&] { ++retried; });
    ASSERT_TRUE(waitUntil([&] { return host->currentToast() != nullptr; }));
    QWidget *toast = host->currentToast();
    EXPECT_EQ(toast->objectName(), QStringLiteral("media-upload-failed"));
    // The toast puts its own "Upload failed." in front of the message it was given.
    EXPECT_TRUE(labelTexts(toast).contains(QStringLiteral("Upload failed. Photo could not be uploaded")));
    QWidget *action = toast->findChild<QWidget *>(QStringLiteral("media-upload-retry"));
    ASSERT_TRUE(action);
    clickOn(&window, centreOf(&window, action));
    EXPECT_EQ(retried, 1);
}
