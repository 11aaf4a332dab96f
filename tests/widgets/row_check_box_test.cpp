// A row's tick box takes a press anywhere on its row, and only there.

#include "widgets/row_check_box.h"

#include "support/ui_test.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(RowCheckBoxTest, APressAnywhereOnTheRowTicksItAndOnlyThere)
{
    QWidget window;
    window.resize(600, 120);
    auto *column = new QVBoxLayout(&window);
    auto *box = new RowCheckBox(QStringLiteral("Ann"), &window);
    column->addWidget(box);
    column->addStretch(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settleLayout();
    const QRect row(box->mapTo(&window, QPoint(0, 0)), box->size());
    ASSERT_GT(row.width(), 500) << "the box fills its row";

    // Far right of a short name, then its middle: each press toggles.
    clickOn(&window, QPoint(row.right() - 4, row.center().y()));
    EXPECT_TRUE(box->isChecked());
    clickOn(&window, row.center());
    EXPECT_FALSE(box->isChecked());
    // Below the row is not the row.
    clickOn(&window, QPoint(row.right() - 4, row.bottom() + 20));
    EXPECT_FALSE(box->isChecked());
}
