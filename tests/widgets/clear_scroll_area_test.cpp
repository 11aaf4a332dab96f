// A clear scroll area shows what lies behind its rows, and its scroll bar is
// the app's own, drawn as any other.

#include "widgets/clear_scroll_area.h"

#include "support/ui_test.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(ClearScrollAreaTest, RowsLetTheBackgroundThroughAndTheScrollBarKeepsTheAppsLook)
{
    QWidget window;
    window.resize(300, 200);
    QPalette backdrop = window.palette();
    backdrop.setColor(QPalette::Window, Qt::red);
    window.setPalette(backdrop);
    window.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = clearScrollArea(Qt::Vertical, &window);
    column->addWidget(scroll);
    auto *list = new QWidget;
    list->setMinimumHeight(1000);
    scroll->setWidget(list);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settleLayout();

    const QImage shot = window.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(20, 100)), QColor(Qt::red)) << "the rows are clear";

    // No rule of the area's style sheet reaches its bar, which the style
    // draws as everywhere else.
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->testAttribute(Qt::WA_StyleSheetTarget));
    EXPECT_TRUE(list->testAttribute(Qt::WA_StyleSheetTarget));
}
