// A combo box in a scrolling form: the wheel scrolls the form past it until
// the diver gives it the focus.

#include "widgets/wheel_guard.h"

#include "support/wheel_event.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(WheelGuard, TheWheelScrollsTheFormPastAnUnfocusedComboAndTurnsAFocusedOne)
{
    QScrollArea area;
    area.resize(300, 300);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *name = new QLineEdit;
    layout->addWidget(name);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("3 mm"), QStringLiteral("5 mm"), QStringLiteral("7 mm"), QStringLiteral("Other")});
    // The third of four entries, so a turn of the wheel has somewhere to go.
    combo->setCurrentIndex(2);
    takeWheelOnlyWhenFocused(combo);
    layout->addWidget(combo);
    // Makes the content far taller than the 300 pixel area, otherwise there would be nothing to
    // scroll.
    layout->addSpacing(1200);
    area.setWidget(content);
    area.show();
    area.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&area));
    int activations = 0;
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex.
    QObject::connect(combo, &QComboBox::activated, [&] { ++activations; });

    // StrongFocus leaves out focus by wheel, which a combo box accepts by default and which would
    // let the first turn take the focus.
    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);
    name->setFocus();
    ASSERT_FALSE(combo->hasFocus());
    wheelOver(combo);
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(activations, 0);
    EXPECT_GT(area.verticalScrollBar()->value(), 0);

    // Back to the top, so the last check can tell that the focused combo kept the wheel to itself.
    area.verticalScrollBar()->setValue(0);
    combo->setFocus();
    ASSERT_TRUE(combo->hasFocus());
    wheelOver(combo);
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}
