// The collapsing record photo header: its open height from the view's
// height, the header that never collapses, the chevrons that work only while
// the header is more than 0.45 open, and the banner's fallback and chevrons.

#include "widgets/record_photo_banner.h"

#include "l10n/ui_copy.h"
#include "support/ui_test.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A view on screen with a photo, a title and content 3000 high, far more than the header needs to
// close. The photo actions capture this, so a click on a chevron counts in previous or next of the
// same object.
struct Hero
{
    Hero(int height, qreal factor)
    {
        UiCopy::bind(QStringLiteral("en"));
        view.resize(400, height);
        view.setHeightFactor(factor);
        auto *content = new QWidget;
        content->setMinimumHeight(3000);
        view.setContent(content);
        view.setTitle(QStringLiteral("Blue Hole"));
        view.setPhoto(new QLabel(QStringLiteral("photo")));
        view.setPhotoActions([this] { ++previous; }, [this] { ++next; });
        view.show();
        // An EXPECT, because gtest's fatal ASSERT returns from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // The scroll bar bounds the value to its range, so the view can stand at less than the offset
    // asked for. The layout requests queued by the move are delivered before returning, so that
    // header height and chevrons can be read at once.
    void scrollTo(int offset)
    {
        view.verticalScrollBar()->setValue(offset);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    CollapsingRecordHeroScroll view;
    int previous = 0;
    int next = 0;
};

} // namespace

TEST(RecordPhotoBanner, CollapsingHeaderHeights)
{
    struct Row
    {
        std::optional<qreal> available;
        qreal factor;
        qreal open;
    };
    // 800 × 0.25 = 200 and 1000 × 0.6 = 600 are plain products, but 100 × 0.25 = 25 is raised to
    // the closed bar's 56. With no height at all the result is 168. A failing row prints its
    // height, or -1 for none.
    for (const Row &row : {Row{std::nullopt, 0.6, 168}, Row{800, 0.25, 200}, Row{100, 0.25, 56}, Row{1000, 0.6, 600}})
        EXPECT_DOUBLE_EQ(record_header::openHeight(row.available, row.factor), row.open) << row.available.value_or(-1);
    // 56 high never collapses: openness 0 at any offset.
    EXPECT_DOUBLE_EQ(record_header::openness(0, 56), 0);
    // Half way: 0.5, chevrons work; at 0.4 they are gone.
    EXPECT_DOUBLE_EQ(record_header::openness(72, 200), 0.5);
    // An open height of 200 closes over 200 - 56 = 144. Offset 72 leaves 1 - 72 / 144 = 0.5 and
    // offset 86.4 leaves 1 - 0.6 = 0.4, one on each side of the 0.45 limit.
    EXPECT_TRUE(record_header::chevronsActive(record_header::openness(72, 200)));
    EXPECT_FALSE(record_header::chevronsActive(record_header::openness(86.4, 200)));
    // Offset 500 lies far past the 144 the header closes over, and openness stops at 0 instead of
    // going negative.
    EXPECT_DOUBLE_EQ(record_header::openness(500, 200), 0);
}

TEST(RecordPhotoBanner, OpenHeightsAndTheHeaderThatNeverCollapses)
{
    struct Row
    {
        std::optional<qreal> available;
        qreal factor;
        qreal open;
    };
    Hero hero(600, 0.25);
    // The row with a height of 100 has to stay last: it leaves the view at 56, the state the
    // checks after the loop rely on.
    for (const Row &row : {Row{std::nullopt, 0.6, 168}, Row{800, 0.25, 200}, Row{100, 0.25, 56}}) {
        hero.view.setHeightFactor(row.factor);
        // An empty override does not mean the view's own height, which would give 600 × 0.6 = 360;
        // it stands for no known height and gives 168.
        hero.view.setAvailableHeightOverride(row.available);
        EXPECT_DOUBLE_EQ(hero.view.openHeight(), row.open) << row.available.value_or(-1);
    }
    // 56 high: no photo, no chevrons, at any offset.
    hero.scrollTo(0);
    EXPECT_DOUBLE_EQ(hero.view.openness(), 0);
    EXPECT_FALSE(hero.view.banner()->previousButton()->isVisible());
    EXPECT_EQ(hero.view.header()->height(), 56);
}

TEST(RecordPhotoBanner, ChevronsWorkAtHalfOpenAndNotBelow)
{
    Hero hero(800, 0.25);
    EXPECT_DOUBLE_EQ(hero.view.openHeight(), 200);
    EXPECT_EQ(hero.view.header()->height(), 200);
    QAbstractButton *prev = hero.view.banner()->previousButton();
    QAbstractButton *nextButton = hero.view.banner()->nextButton();
    EXPECT_EQ(prev->toolTip(), QStringLiteral("Previous photo"));
    EXPECT_EQ(nextButton->toolTip(), QStringLiteral("Next photo"));

    hero.scrollTo(72);
    EXPECT_DOUBLE_EQ(hero.view.openness(), 0.5);
    // The header gives up one pixel for each pixel scrolled: 200 - 72 = 128.
    EXPECT_EQ(hero.view.header()->height(), 128);
    ASSERT_TRUE(nextButton->isVisible());
    QTest::mouseClick(nextButton, Qt::LeftButton);
    EXPECT_EQ(hero.next, 1);

    // 1 - 87 / 144 is about 0.40. The limit of 0.45 is reached at offset 79.2.
    hero.scrollTo(87);
    EXPECT_LT(hero.view.openness(), 0.45);
    EXPECT_FALSE(prev->isVisible());
    EXPECT_FALSE(nextButton->isVisible());
    EXPECT_TRUE(hero.view.banner()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "the photo takes no taps";

    // Fully closed: the bar of 56 with the title.
    hero.scrollTo(400);
    EXPECT_EQ(hero.view.header()->height(), 56);
    EXPECT_EQ(hero.view.findChild<QLabel *>(QStringLiteral("record-hero-title"))->font().pixelSize(), 16);
}

TEST(RecordPhotoBanner, BlankLocationAndTheFallbackPicture)
{
    Hero hero(800, 0.25);
    // A label of spaces counts as none and hides the line; otherwise the spaces around the text
    // are trimmed.
    hero.view.setTopLabel(QStringLiteral("   "));
    EXPECT_FALSE(hero.view.findChild<QLabel *>(QStringLiteral("record-hero-location"))->isVisible());
    hero.view.setTopLabel(QStringLiteral(" Bonaire "));
    EXPECT_EQ(hero.view.findChild<QLabel *>(QStringLiteral("record-hero-location"))->text(), QStringLiteral("Bonaire"));

    RecordPhotoBanner banner;
    banner.resize(300, 200);
    banner.show();
    EXPECT_EQ(banner.photo(), nullptr);
    EXPECT_FALSE(banner.previousButton()->isVisible());
    EXPECT_FALSE(banner.nextButton()->isVisible());
}

TEST(RecordPhotoBanner, ContentBroughtIntoViewNeverLiesUnderTheHeader)
{
    Hero hero(600, 0.6);
    auto *content = new QWidget;
    content->setMinimumHeight(2000);
    auto *field = new QWidget(content);
    field->setGeometry(0, 900, 100, 30);
    hero.view.setContent(content);
    QCoreApplication::processEvents();
    settleLayout();
    // Both are lambdas so that they measure afresh after each scroll. QRect::bottom() is the last
    // row inside the rectangle, hence the + 1 for the first row below the header.
    const auto fieldTop = [&] { return field->mapTo(&hero.view, QPoint(0, 0)).y(); };
    const auto headerBottom = [&] { return hero.view.header()->geometry().bottom() + 1; };
    // Open: the content starts under the open header.
    EXPECT_GE(content->mapTo(&hero.view, QPoint(0, 0)).y(), headerBottom());
    // Scrolled down to the field and back up to it with the smallest margin.
    hero.view.ensureWidgetVisible(field, 0, 0);
    EXPECT_GE(fieldTop(), headerBottom());
    // Past the field at 900, so that the next call has to scroll up, with the header already
    // closed to 56.
    hero.scrollTo(1500);
    hero.view.ensureWidgetVisible(field, 0, 0);
    EXPECT_EQ(hero.view.header()->height(), 56);
    EXPECT_GE(fieldTop(), headerBottom()) << "an upward scroll stops below the closed bar";

    // Without the header the view is a plain scroll view.
    hero.view.setHeaderShown(false);
    hero.scrollTo(0);
    EXPECT_FALSE(hero.view.header()->isVisible());
    EXPECT_EQ(content->mapTo(&hero.view, QPoint(0, 0)).y(), 0);
}
