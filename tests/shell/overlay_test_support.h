/*
 * Each test gets a fresh 900 by 700 window with a button and a text field in its layout and an
 * OverlayHost made on the same window. The test body starts once that window is active, and
 * tear-down destroys it before giving the event loop one more turn.
 */
#pragma once

// A window with some content of its own and an overlay layer.

#include "support/ui_test.h"
#include "widgets/overlay_host.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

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
        // A fatal failure here makes GoogleTest skip the test body, yet TearDown() still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        QTest::qWait(0); // lets awaits that the window's end completed run out
    }

    std::unique_ptr<QWidget> window;
    // The window owns this as its Qt parent, so the pointer dangles after window.reset().
    QPushButton *contentButton = nullptr;
    QLineEdit *contentField = nullptr;
    OverlayHost *host = nullptr;
};
