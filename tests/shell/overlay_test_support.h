#pragma once

// A window with some content of its own and an overlay layer, and the helpers
// screen tests of overlays share.

#include "shell/overlay_host.h"
#include "support/ui_wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Awaits task and keeps its result in *out (a task started in a test runs on
// the test's event loop while the test clicks).
template <typename T> QCoro::Task<void> collectInto(QCoro::Task<T> task, std::optional<T> *out)
{
    *out = co_await std::move(task);
}

// A real click at the widget's centre, through the window, so the click
// lands on whatever is on top there.
inline void clickOn(QWidget *window, QPoint posInWindow, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(window->windowHandle(), button, {}, posInWindow);
}

inline QPoint centreOf(QWidget *window, const QWidget *widget)
{
    return widget->mapTo(window, widget->rect().center());
}

inline void pressKey(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Whether widget is focus or holds it.
inline bool holdsFocus(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

class OverlayWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        auto *layout = new QVBoxLayout(window.get());
        contentButton = new QPushButton(QStringLiteral("Below"), window.get());
        contentButton->setObjectName(QStringLiteral("content-button"));
        contentField = new QLineEdit(window.get());
        contentField->setObjectName(QStringLiteral("content-field"));
        layout->addWidget(contentButton);
        layout->addWidget(contentField);
        layout->addStretch(1);
        host = new OverlayHost(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        QTest::qWait(0); // lets awaits that the window's end completed run out
    }

    std::unique_ptr<QWidget> window;
    QPushButton *contentButton = nullptr;
    QLineEdit *contentField = nullptr;
    OverlayHost *host = nullptr;
};
