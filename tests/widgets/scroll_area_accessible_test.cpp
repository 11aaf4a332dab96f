// A screen reader walking a scroll area while its scroll bar comes and goes:
// the children it counted stay there to ask for, and an index past them
// answers none instead of reading past the list.

#include "widgets/scroll_area_accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

TEST(ScrollAreaAccessible, ChildrenStayCountedWhileTheScrollBarComesAndGoes)
{
    installScrollAreaAccessible();
    QScrollArea area;
    area.resize(300, 200);
    auto *content = new QLabel(QStringLiteral("Wrong e-mail or password."));
    content->setMinimumHeight(600);
    area.setWidget(content);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    ASSERT_TRUE(area.verticalScrollBar()->isVisible());

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&area);
    ASSERT_TRUE(iface);
    const int counted = iface->childCount();
    ASSERT_GE(counted, 2); // the viewport and the scroll bar's holder at least

    // The form shrinks: the scroll bar hides between the reader's count and
    // its next question.
    content->setMinimumHeight(0);
    content->resize(280, 40);
    area.resize(300, 400);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area.verticalScrollBar()->isVisible(); }));

    EXPECT_EQ(iface->childCount(), counted);
    for (int i = 0; i < counted; ++i) {
        QAccessibleInterface *child = iface->child(i);
        ASSERT_TRUE(child) << i;
        EXPECT_EQ(child->object()->parent(), &area) << i;
        EXPECT_EQ(iface->indexOfChild(child), i);
    }
    EXPECT_EQ(iface->child(counted), nullptr);
    EXPECT_EQ(iface->child(-1), nullptr);
}
