#pragma once

// A shown top-level window of a test's own with an overlay host over it, for
// the screens that open as overlay pages or sheets.

#include "widgets/overlay_host.h"

#include <QTest>
#include <QWidget>

#include <memory>

// Makes and shows the window; the host, or none when the window was never
// exposed.
inline OverlayHost *showOverlayWindow(std::unique_ptr<QWidget> &window, QSize size)
{
    window = std::make_unique<QWidget>();
    window->resize(size);
    auto *host = new OverlayHost(window.get());
    window->show();
    return QTest::qWaitForWindowExposed(window.get()) ? host : nullptr;
}

// Closes the window and lets the deferred deletions of its pages run.
inline void closeOverlayWindow(std::unique_ptr<QWidget> &window)
{
    window.reset();
    QTest::qWait(0);
}
