// Rows fading under a header: what a person sees in the zone, where clicks
// go, and which rows paint while the list scrolls. White rows on a black list
// make every pixel's brightness the row's opacity there.

#include "widgets/fade_under_header.h"

#include "support/ui_test.h"

#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A white block that counts the presses it takes and the times it paints.
// It paints itself, as rows do, instead of asking Qt to fill it.
class Block : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;
    int paints = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// A scroll bar whose listeners a test can count.
class ProbeScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;
    int listeners() const { return receivers(SIGNAL(valueChanged(int))); }
};

void paintBlack(QWidget *widget)
{
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::Base, Qt::black);
    widget->setPalette(p);
}

// The brightness at a line of the window, in the middle of its width.
int brightnessAt(const QImage &image, int line)
{
    return qGray(image.pixel(image.width() / 2, line));
}

} // namespace

class FadeUnderHeaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(400, 600);
        paintBlack(window.get());
        header = new QPushButton(QStringLiteral("Header"), window.get());
        header->setGeometry(0, 0, 400, 116);
        QObject::connect(header, &QPushButton::pressed, [this] { ++headerPresses; });
        area = new QScrollArea(window.get());
        area->setGeometry(0, 0, 400, 600);
        area->setFrameShape(QFrame::NoFrame);
        probe = new ProbeScrollBar(Qt::Vertical);
        area->setVerticalScrollBar(probe);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        content = new QWidget;
        content->resize(400, 3000);
        paintBlack(content);
        area->setWidget(content);
        header->lower(); // behind the list: only passing through reaches it
    }
    void TearDown() override
    {
        window.reset();
        QTest::qWait(0);
    }

    // A row of the list at a line of the content, wrapping a white block.
    FadeUnderHeader *addRow(int top, int height, double transparentAt, Block **block = nullptr)
    {
        auto *inner = new Block;
        auto *row = new FadeUnderHeader(inner, transparentAt, 116, 116, content);
        row->setGeometry(0, top, 400, height);
        if (block)
            *block = inner;
        return row;
    }
    void show()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QImage seen() const { return window->grab().toImage(); }
    void clickAt(int line) { clickOn(window.get(), QPoint(200, line)); }

    std::unique_ptr<QWidget> window;
    QPushButton *header = nullptr;
    int headerPresses = 0;
    QScrollArea *area = nullptr;
    ProbeScrollBar *probe = nullptr;
    QWidget *content = nullptr;
};

TEST_F(FadeUnderHeaderTest, RowFadesInAlongTheFiveStops)
{
    addRow(20, 300, 40);
    show();
    const QImage image = seen();
    const struct
    {
        int line;
        int alpha;
    } samples[] = {{25, 0}, {39, 0}, {40, 0}, {59, 0x28}, {78, 0x80}, {97, 0xD7}, {116, 0xFF}, {200, 0xFF}};
    for (const auto &s : samples)
        EXPECT_NEAR(brightnessAt(image, s.line), s.alpha, 8) << "line " << s.line;
}

TEST_F(FadeUnderHeaderTest, RowAtHundredIsPartlyFadedAndPassesClicksAboveTheLine)
{
    Block *block = nullptr;
    FadeUnderHeader *row = addRow(100, 60, 40, &block);
    show();
    EXPECT_EQ(row->topInViewport(), 100.0);
    const QImage image = seen();
    EXPECT_EQ(brightnessAt(image, 99), 0) << "above the row";
    // Line 100 lies four fifths into the zone, between the last two stops.
    EXPECT_NEAR(brightnessAt(image, 100), 0xD7 + (0xFF - 0xD7) * (60.5 / 76 - 0.75) / 0.25, 8);
    EXPECT_LT(brightnessAt(image, 100), 0xFF - 20);
    EXPECT_EQ(brightnessAt(image, 130), 0xFF);

    clickAt(110);
    EXPECT_EQ(headerPresses, 1) << "the header behind the list takes it";
    EXPECT_EQ(block->presses, 0);
    clickAt(120);
    EXPECT_EQ(block->presses, 1);
    EXPECT_EQ(headerPresses, 1);

    // With the header raised over the list the window itself sends it there.
    header->raise();
    clickAt(110);
    EXPECT_EQ(headerPresses, 2);
    EXPECT_EQ(block->presses, 1);
}

TEST_F(FadeUnderHeaderTest, WithoutAZoneOrAScrollAreaRowsArePlain)
{
    Block *late = nullptr;
    addRow(100, 60, 116, &late); // transparent at 116: nothing fades
    Block *loose = new Block;
    auto *outside = new FadeUnderHeader(loose, 40, 116, 116, window.get());
    outside->setGeometry(0, 400, 400, 60);
    show();
    EXPECT_EQ(outside->topInViewport(), std::nullopt);
    EXPECT_FALSE(outside->isListening());
    const QImage image = seen();
    EXPECT_EQ(brightnessAt(image, 100), 0xFF);
    EXPECT_EQ(brightnessAt(image, 400), 0xFF);
    clickAt(401);
    EXPECT_EQ(loose->presses, 1) << "outside a scroll area it takes every click";

    // A row from 116 down takes clicks over its whole area.
    Block *below = nullptr;
    addRow(116, 40, 40, &below)->show();
    EXPECT_EQ(brightnessAt(seen(), 116), 0xFF);
    clickAt(116);
    EXPECT_EQ(below->presses, 1);
    EXPECT_EQ(headerPresses, 0);
}

TEST_F(FadeUnderHeaderTest, OnlyRowsInOrEnteringTheZoneRepaintWhileScrolling)
{
    header->hide(); // nothing over the list, so scrolling moves pixels
    Block *inZone = nullptr;
    Block *entering = nullptr;
    Block *far = nullptr;
    addRow(100, 40, 40, &inZone);
    addRow(130, 40, 40, &entering);
    addRow(500, 40, 40, &far);
    show();
    ASSERT_TRUE(waitUntil([&] { return inZone->paints > 0 && entering->paints > 0 && far->paints > 0; }));
    QCoreApplication::processEvents();
    const int inZoneBefore = inZone->paints;
    const int enteringBefore = entering->paints;
    const int farBefore = far->paints;
    probe->setValue(20);
    EXPECT_TRUE(waitUntil([&] { return inZone->paints > inZoneBefore; }));
    EXPECT_TRUE(waitUntil([&] { return entering->paints > enteringBefore; })) << "from 130 to 110: into the zone";
    QCoreApplication::processEvents();
    EXPECT_EQ(far->paints, farBefore);
    EXPECT_NEAR(brightnessAt(seen(), 80), 0x80 + (0xD7 - 0x80) * (40.5 / 76 - 0.5) / 0.25, 8)
        << "the row now at 80 shows its new mask";
}

TEST_F(FadeUnderHeaderTest, ARowListensWhileShownAndStopsWhenGone)
{
    const int before = probe->listeners();
    FadeUnderHeader *row = addRow(300, 40, 40);
    show();
    EXPECT_TRUE(row->isListening());
    EXPECT_EQ(probe->listeners(), before + 1);
    row->hide();
    EXPECT_FALSE(row->isListening());
    EXPECT_EQ(probe->listeners(), before);
    row->show();
    EXPECT_EQ(probe->listeners(), before + 1);
    delete row;
    EXPECT_EQ(probe->listeners(), before);
    probe->setValue(50); // nothing left to tell
    QCoreApplication::processEvents();
}

namespace {

// Rows of a list view: white blocks with a black gap at their foot.
class WhiteRows : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        painter->fillRect(option.rect.adjusted(0, 0, 0, -1), Qt::white);
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {400, 30}; }
};

} // namespace

TEST_F(FadeUnderHeaderTest, ListViewRowsFadeAndTakeNoClicksAboveTheLine)
{
    area->hide();
    auto *view = new QListView(window.get());
    view->setGeometry(0, 0, 400, 600);
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    paintBlack(view->viewport());
    QStringList rows;
    for (int i = 0; i < 100; ++i)
        rows.append(QString::number(i));
    auto *model = new QStringListModel(rows, view);
    view->setModel(model);
    view->setItemDelegate(new FadeUnderHeaderDelegate(view, new WhiteRows(view), FadeZone::between(40)));
    header->lower();
    show();

    // Row 1 runs from 30 to 58, row 3 from 90 to 118.
    const QImage image = seen();
    EXPECT_EQ(brightnessAt(image, 35), 0);
    EXPECT_NEAR(brightnessAt(image, 58), 0x28 * (18.5 / 76) / 0.25, 8);
    EXPECT_NEAR(brightnessAt(image, 97), 0xD7, 8);
    EXPECT_EQ(brightnessAt(image, 125), 0xFF);

    clickAt(110);
    EXPECT_EQ(headerPresses, 1);
    EXPECT_FALSE(view->selectionModel()->hasSelection()) << "row 3 is not chosen above the line";
    clickAt(125);
    ASSERT_EQ(view->selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(view->selectionModel()->selectedIndexes().first().row(), 4);
    EXPECT_EQ(headerPresses, 1);

    // Scrolled by 15, the rows in the zone are painted with their new masks.
    view->verticalScrollBar()->setValue(15);
    QCoreApplication::processEvents();
    // Line 89 was the gap under row 2; now row 3 (75 to 104) lies there,
    // masked for line 89, not for the line its pixels came from.
    EXPECT_NEAR(brightnessAt(seen(), 89), 0x80 + (0xD7 - 0x80) * (49.5 / 76 - 0.5) / 0.25, 8);
}

TEST_F(FadeUnderHeaderTest, AWidgetSetOnARowKeepsToItsRowThroughLayouts)
{
    area->hide();
    auto *view = new QListView(window.get());
    view->setGeometry(0, 0, 400, 600);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QStringList rows;
    for (int i = 0; i < 40; ++i)
        rows.append(QString::number(i));
    auto *model = new QStringListModel(rows, view);
    view->setModel(model);
    view->setItemDelegate(new FadeUnderHeaderDelegate(view, new WhiteRows(view), FadeZone::between(40)));
    show();
    // Set while a layout is pending (as after a reset), then moved by
    // scrolling and by rows inserted above it.
    auto *card = new QWidget;
    model->insertRows(0, 1);
    view->setIndexWidget(model->index(5), card);
    const auto placed = [&] {
        return card->geometry() == view->visualRect(model->index(model->stringList().indexOf(QStringLiteral("4"))));
    };
    EXPECT_TRUE(waitUntil(placed)) << card->geometry().y();
    view->verticalScrollBar()->setValue(30);
    EXPECT_TRUE(waitUntil(placed)) << card->geometry().y();
    model->insertRows(0, 2);
    EXPECT_TRUE(waitUntil(placed)) << card->geometry().y();
}
