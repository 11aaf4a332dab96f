/*
 * Checks scrolling and the look of a widget style: which widget a wheel step moves when scroll
 * areas are nested, the geometry of scroll bars, the size of menu rows and the contrast of a check
 * box outline. The style tests fill option structs by hand and ask the style for rectangles and
 * sizes, or let it paint into an image whose pixels are read back. The wheel test and the thumb
 * drag go through shown widgets and real events instead.
 */
#include "theme/velko_style.h"

#include "support/wheel_event.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

namespace {

// A form longer than its scroll area, with a short list and a long list.
struct Form
{
    // The two lists and the spacing add up to at least 150 + 150 + 1200 = 1500 px in a 300 px
    // area, so the form has room to scroll whatever the fonts are.
    Form()
    {
        area.resize(300, 300);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        shortList = new QListWidget;
        shortList->addItems({QStringLiteral("Air"), QStringLiteral("Nitrox")});
        shortList->setFixedHeight(150);
        longList = new QListWidget;
        for (int i = 0; i < 100; ++i)
            longList->addItem(QStringLiteral("Dive %1").arg(i));
        longList->setFixedHeight(150);
        layout->addWidget(shortList);
        layout->addWidget(longList);
        layout->addSpacing(1200);
        // The area takes ownership of the content and sizes it from its layout at this call, so
        // the layout has to be filled before it.
        area.setWidget(content);
        area.show();
    }

    static void wheel(QWidget *widget) { wheelOver(widget); }

    QScrollArea area;
    QListWidget *shortList = nullptr;
    QListWidget *longList = nullptr;
};

} // namespace

TEST(ScrollBehavior, AWheelOverAListThatCannotScrollScrollsTheForm)
{
    Form form;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.area));
    // Two rows fit into 150 px. With a longer range the list would use up the wheel itself and the
    // check below would prove nothing.
    ASSERT_EQ(form.shortList->verticalScrollBar()->maximum(), 0);

    Form::wheel(form.shortList->viewport());
    EXPECT_GT(form.area.verticalScrollBar()->value(), 0);

    // A list with something to scroll keeps the wheel for itself.
    const int formPosition = form.area.verticalScrollBar()->value();
    Form::wheel(form.longList->viewport());
    EXPECT_GT(form.longList->verticalScrollBar()->value(), 0);
    EXPECT_EQ(form.area.verticalScrollBar()->value(), formPosition);
}

TEST(ScrollBehavior, ScrollBarsAreThinRoundedAndWithoutArrows)
{
    VelkoStyle style;
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(&style);
    bar.setRange(0, 900);
    bar.setPageStep(100);
    bar.resize(style.pixelMetric(QStyle::PM_ScrollBarExtent), 200);
    EXPECT_EQ(bar.width(), 10);

    // The numbers repeat those of the bar above and have to change together with them, as the
    // style reads the option and the drag reads the bar.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 900;
    option.pageStep = 100;
    option.sliderPosition = 900;
    option.rect = bar.rect();
    EXPECT_TRUE(style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, &bar).isEmpty());
    EXPECT_EQ(style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar), bar.rect());
    // The thumb takes its share of the track and sits at the end at the end.
    const QRect thumb = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    // A page of 100 in 900 + 100 is a tenth of the 200 px track, 20 px. The expected 24 is
    // therefore a minimum thumb length, not the plain share.
    EXPECT_EQ(thumb.height(), 24);
    EXPECT_EQ(thumb.bottom(), bar.rect().bottom());

    // Dragging the thumb scrolls.
    bar.show();
    option.sliderPosition = 0;
    const QRect start = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    QTest::mousePress(&bar, Qt::LeftButton, {}, start.center());
    QTest::mouseMove(&bar, start.center() + QPoint(0, 80));
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, start.center() + QPoint(0, 80));
    // The 24 px thumb has 200 - 24 = 176 px to travel, so 80 px stand for about 80 / 176 * 900 =
    // 409. A press that missed the thumb would move by pages of 100 instead.
    EXPECT_GT(bar.value(), 300);
}

TEST(ScrollBehavior, MenuRowsAre48High)
{
    VelkoStyle style;
    QStyleOptionMenuItem item;
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.text = QStringLiteral("Deutsch");
    EXPECT_GE(style.sizeFromContents(QStyle::CT_MenuItem, &item, QSize(60, 20)).height(), 48);
}

TEST(ScrollBehavior, TallerMenuRowsAreWideEnoughForTheirText)
{
    // Fusion's check column grows with the row's height (0.79 of it): the
    // 48 px row must be that much wider, or "Smart group" shows as "Smar…roup".
    VelkoStyle style;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QStyleOptionMenuItem item;
    item.menuItemType = QStyleOptionMenuItem::Normal;
    item.text = QStringLiteral("Smart group");
    item.rect = QRect(0, 0, 100, 48);
    const QSize plain = fusion->sizeFromContents(QStyle::CT_MenuItem, &item, QSize(80, 20));
    const QSize tall = style.sizeFromContents(QStyle::CT_MenuItem, &item, QSize(80, 20));
    EXPECT_EQ(tall.height(), 48);
    // For a plain row up to 27 px high the column is 21 px and for 48 px it is 37, so the row has
    // to gain at least 16 px.
    EXPECT_GE(tall.width() - plain.width(), int(48 * 0.79) - std::max(int(plain.height() * 0.79), 21));
}

TEST(TickBoxLook, ATickBoxStandsOutFromADarkBoxAsFromALightOne)
{
    VelkoStyle style;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QPalette palette;
        palette.setColor(QPalette::Window, dark ? QColor(0x0f, 0x1c, 0x2a) : QColor(0xf2, 0xf5, 0xf8));
        palette.setColor(QPalette::Base, dark ? QColor(0x16, 0x24, 0x33) : Qt::white);
        palette.setColor(QPalette::Text, dark ? QColor(0xe8, 0xee, 0xf4) : QColor(0x10, 0x1a, 0x24));
        QStyleOptionButton option;
        // The box covers pixels 2 to 17 both ways, so x = 2 is its left edge and (10, 10) lies
        // inside it. Being off, it has no tick over that point.
        option.rect = QRect(2, 2, 16, 16);
        option.palette = palette;
        option.state = QStyle::State_Enabled | QStyle::State_Off;
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(palette.color(QPalette::Window));
        {
            // The painter has its own scope so that it has finished with the image before pixels
            // are read.
            QPainter painter(&image);
            style.drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter);
        }
        // The outline on the left edge, halfway down, against the box's fill.
        const int edge = qGray(image.pixel(2, 10));
        const int fill = qGray(image.pixel(10, 10));
        EXPECT_GT(std::abs(edge - fill), 40) << edge << " against " << fill;
    }
}
