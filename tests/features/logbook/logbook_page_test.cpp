// The logbook page on the demo logbook of the local server: the dives show
// newest first in a list that builds only what is in sight, and picking a
// site brings its first dive into view.

#include "auth/sign_in_clock.h"
#include "features/logbook/logbook_dive_list.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/state/logbook_state.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "support/local_server.h"
#include "support/ui_test.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/overlay_host.h"

#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QScrollBar>

#include <gtest/gtest.h>

// Loads the seeded demo logbook into a real LogbookPage in a narrow window and checks the dive
// list: its order, search, scrolling, photos and reloads. SetUp seeds the server before it builds
// the page, then waits until the page has loaded its extras, so a test can read the model at once.
// diveRows() turns the mixed model into the rows that hold dives, and rowInView() tells whether
// such a row is in sight. The globe controller is shared with the page: a selection made through
// the page state lands there, and the list scrolls to follow it.
class LogbookPageTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        server->seedDemoLogbook(demoEmail);
        window = std::make_unique<QWidget>();
        window->resize(420, 720);
        page = new LogbookPage(*api, signIn(), &globe, SignInClock::system(), nullptr, window.get());
        page->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(waitUntil([this] { return page->state().extrasLoaded(); }, 60000));
    }

    void TearDown() override
    {
        window.reset();
        LocalServerTest::TearDown();
    }

    // The model rows that are dives, top to bottom (headers and the room
    // under the toolbar lie between them).
    QList<int> diveRows() const
    {
        QList<int> rows;
        for (int row = 0; row < page->model()->rowCount(); ++row) {
            // diveAt gives nothing for a row that is no dive, so the numbers collected are model
            // rows with gaps, not positions among the dives.
            if (page->model()->diveAt(row))
                rows.append(row);
        }
        return rows;
    }

    bool rowInView(int row) const
    {
        const QRect rect = page->list()->visualRect(page->model()->index(row));
        // visualRect is in viewport coordinates, and only the centre counts: a row cut off at an
        // edge is in view as long as its middle shows.
        return page->list()->viewport()->rect().contains(rect.center());
    }

    GlobeSelectionController globe;
    std::unique_ptr<QWidget> window;
    LogbookPage *page = nullptr;
};

TEST_F(LogbookPageTest, SeededDivesShowNewestFirst)
{
    LogbookDiveModel *model = page->model();
    const QList<int> rows = diveRows();
    ASSERT_GE(rows.size(), 140);
    // Comparing each dive with the one before it covers the whole order. Equal start times are
    // allowed, because nothing here decides between them.
    for (qsizetype i = 1; i < rows.size(); ++i)
        ASSERT_GE(model->diveAt(rows[i - 1])->startedAt, model->diveAt(rows[i])->startedAt) << i;
    EXPECT_FALSE(page->findChild<QProgressBar *>(QStringLiteral("logbook-busy-bar"))->isVisible());
    EXPECT_FALSE(page->findChild<QWidget *>(QStringLiteral("logbook-busy"))->isVisible());
    // The newest dive is the first row a person sees, with its number, date, depth and minutes.
    const int top = rows.first();
    // Refers to the model's own record, so it is used only above the search, which changes the
    // rows.
    const DiveListItem &newest = *model->diveAt(top);
    EXPECT_TRUE(rowInView(top));
    EXPECT_EQ(model->index(top).data(LogbookDiveModel::TitleRole).toString(), *newest.siteName);
    EXPECT_TRUE(model->index(top)
                    .data(LogbookDiveModel::DetailRole)
                    .toString()
                    .startsWith(QStringLiteral("#%1 · ").arg(*newest.number)));
    EXPECT_EQ(
        model->index(top).data(LogbookDiveModel::KeyRole).toString(), QStringLiteral("logbook-dive-") + newest.id);

    // Typing narrows the list to what the text names.
    auto *search = page->findChild<QLineEdit *>(QStringLiteral("logbook-search"));
    search->setText(QStringLiteral("egypt 2023"));
    // The filter takes effect some time after the typing, so the drop from at least 140 dives to
    // fewer than 40 is waited for.
    ASSERT_TRUE(waitUntil([&] { return model->diveCount() < 40; }));
    for (const int row : diveRows())
        EXPECT_EQ(model->diveAt(row)->tripName, QStringLiteral("Egypt 2023"));
}

TEST_F(LogbookPageTest, SelectingASiteScrollsToItsFirstDive)
{
    const QList<UserSite> &sites = page->state().sites();
    const auto dahab = std::find_if(
        sites.cbegin(), sites.cend(), [](const UserSite &s) { return s.name == QLatin1String("Blue Hole Dahab"); });
    ASSERT_NE(dahab, sites.cend());
    LogbookDiveModel *model = page->model();
    // Stays -1 if no dive has the site, and the check below then stops the test. Once set it is
    // not changed, so the topmost match wins.
    int first = -1;
    for (const int row : diveRows()) {
        if (first < 0 && model->diveAt(row)->siteId == dahab->id)
            first = row;
    }
    ASSERT_GT(first, 30) << "the Dahab dives of 2019 lie far down the list";
    // The row must start out of sight, or finding it in view later would not prove that the list
    // scrolled.
    ASSERT_FALSE(rowInView(first));

    page->state().highlightSite(*dahab);
    ASSERT_TRUE(globe.siteSelection());
    ASSERT_TRUE(waitUntil([&] { return rowInView(first); }));
    EXPECT_TRUE(model->index(first).data(LogbookDiveModel::ActiveRole).toBool());
    // A rebuild with the same selection does not scroll again.
    ASSERT_TRUE(waitUntil([&] { return animationsAtRest(page); }));
    ASSERT_TRUE(rowInView(first));
    // Kept only for the last check, which shows that the selection had moved the list away from 0.
    const int value = page->list()->verticalScrollBar()->value();
    // The list is put back to the top by hand, then the globe changes without a new selection. If
    // the page scrolled to the site again, the bar would leave 0.
    page->list()->verticalScrollBar()->setValue(0);
    globe.requestFocus(LatLng{1, 1});
    // Waits for animations and requests to end, so that a scroll starting late would still be
    // caught.
    ASSERT_TRUE(waitUntil([&] { return animationsAtRest(page) && nothingInFlight(); }));
    EXPECT_EQ(page->list()->verticalScrollBar()->value(), 0);
    EXPECT_NE(value, 0);
}

TEST_F(LogbookPageTest, RowsWithAPhotoShowItUnderTheirShadeFetchedOnce)
{
    LogbookDiveModel *model = page->model();
    int withPhoto = -1;
    int without = -1;
    // Finds the first dive with a photo and then the first one without below it. With photos at
    // rows 3 and 4 and none at 2 and 5, this gives 3 and 5, so the two lie close together.
    for (int row = 0; row < model->rowCount() && (withPhoto < 0 || without < 0); ++row) {
        // Headers have no photo either and would pass for a dive without one.
        if (LogbookDiveModel::Kind(model->index(row).data(LogbookDiveModel::KindRole).toInt())
            != LogbookDiveModel::Kind::Dive)
            continue;
        const bool has = model->index(row).data(LogbookDiveModel::PhotoUrlRole).isValid();
        if (has && withPhoto < 0)
            withPhoto = row;
        if (!has && without < 0 && withPhoto >= 0)
            without = row;
    }
    ASSERT_GE(withPhoto, 0) << "the demo logbook has dives with photos";
    ASSERT_GT(without, withPhoto);
    const std::optional<QString> mediaId
        = logbookPhotoMediaId(model->index(withPhoto).data(LogbookDiveModel::PhotoUrlRole).toString());
    ASSERT_TRUE(mediaId);
    // The list builds only what is in sight, so the row has to be scrolled in before its photo is
    // asked for.
    page->list()->scrollTo(model->index(withPhoto), QAbstractItemView::PositionAtCenter);
    const std::string path = "/media/" + mediaId->toStdString() + "/content";
    ASSERT_TRUE(waitUntil([&] { return server->requests("GET", path).size() == 1; }));
    EXPECT_EQ(server->requests("GET", path)[0].query, "variant=thumb");

    const auto pixelOf = [&](int row) {
        // Samples 30 pixels in from the right edge at half height. For a row from x 0 that is 400
        // wide, right() is 399 and the sample lies at 369.
        const QRect rect = page->list()->visualRect(model->index(row));
        return page->list()->viewport()->grab().toImage().pixelColor(rect.right() - 30, rect.center().y());
    };
    // The sea of the photo shows through the shade; a row without photo is the plain glass card.
    ASSERT_TRUE(waitUntil([&] {
        const QColor sea = pixelOf(withPhoto);
        return sea.blue() > sea.red() + 30;
    }));
    // A row outside the viewport has no pixel in the grabbed image, so the plain card is only
    // compared when it is in sight.
    if (rowInView(without)) {
        const QColor glass = pixelOf(without);
        EXPECT_LT(std::abs(glass.blue() - glass.red()), 30);
    }
    // repaint() paints at once where update() would only queue it, so the photo is drawn again
    // before and after the small scroll.
    page->list()->viewport()->repaint();
    page->list()->verticalScrollBar()->setValue(page->list()->verticalScrollBar()->value() + 64);
    page->list()->viewport()->repaint();
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_EQ(server->requests("GET", path).size(), 1u) << "painting again sends nothing";
}

TEST_F(LogbookPageTest, TheRefreshButtonAndF5FromAnywhereInTheWindowReload)
{
    // A field of the window outside the logbook holds the focus.
    page->setGeometry(0, 40, 420, 680);
    auto *elsewhere = new QLineEdit(window.get());
    elsewhere->setGeometry(0, 0, 420, 40);
    elsewhere->show();
    elsewhere->setFocus();
    ASSERT_TRUE(waitUntil([&] { return elsewhere->hasFocus(); }));
    // Requests for shared dives go to the same path and are left out, so one reload counts as 1.
    const auto ownLoads = [&] {
        size_t count = 0;
        for (const auto &request : server->requests("GET", "/dives"))
            count += request.query.find("shared=true") == std::string::npos ? 1 : 0;
        return count;
    };

    // The count starts from zero here and is not cleared again: F5 brings it to 1 and the button
    // to 2.
    server->clearLog();
    pressKey(window.get(), Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return ownLoads() == 1; })) << "F5 with the focus outside the logbook";
    // The first reload must end before the next begins, or the two could not be told apart.
    ASSERT_TRUE(waitUntil([&] { return page->state().extrasLoaded(); }, 60000));

    auto *refresh = page->findChild<QWidget *>(QStringLiteral("logbook-refresh"));
    ASSERT_TRUE(refresh && refresh->isVisible());
    EXPECT_EQ(refresh->accessibleName(), QStringLiteral("Refresh"));
    EXPECT_TRUE(refresh->toolTip().startsWith(QStringLiteral("Refresh")));
    clickOn(window.get(), centreOf(window.get(), refresh));
    ASSERT_TRUE(waitUntil([&] { return ownLoads() == 2; })) << "the button";
    ASSERT_TRUE(waitUntil([&] { return page->state().extrasLoaded(); }, 60000));

    // A sheet over the window takes the key for itself.
    auto *host = new OverlayHost(window.get());
    host->show(new QWidget, OverlayOptions::sheet());
    pressKey(window.get(), Qt::Key_F5);
    // A reload started by the key would be in flight or already logged by now, so a count that is
    // still 2 means none was sent.
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_EQ(ownLoads(), 2u);
}
