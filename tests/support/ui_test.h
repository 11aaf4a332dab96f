#pragma once

// Helpers of screen tests: input through the window, so it lands on whatever
// lies on top (as a person's click would), and waiting for what a person
// would see, with the event loop running.

#include "api/http_client.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Spins the event loop until done() holds or timeoutMs pass; the final value of done().
// The time allowed is wide: a loaded machine is slow, and a passing test never waits it out.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Awaits task and keeps its result in *out: a task started in a test runs on
// the test's event loop while the test clicks and types.
template <typename T> QCoro::Task<void> collectInto(QCoro::Task<T> task, std::optional<T> *out)
{
    *out = co_await std::move(task);
}

// Spins the event loop until no client has a request under way, so that what
// the app sent meanwhile has its answer and stands in the server's log. What
// is queued runs first: a screen may send from its next turn.
inline bool waitUntilNoRequestInFlight(int timeoutMs = 20000)
{
    QCoreApplication::processEvents();
    return waitUntil([] { return HttpClient::requestsInFlightEverywhere() == 0; }, timeoutMs);
}

// Lays out what changed (a control shown or hidden moves the ones below it),
// so a point read now is where a widget stands on the screen.
inline void settleLayout()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// A click at a point of the window, delivered through the window system.
inline void clickOn(QWidget *window, QPoint posInWindow, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(window->windowHandle(), button, {}, posInWindow);
}

// The centre of a widget in the window, once pending layouts have placed it.
inline QPoint centreOf(QWidget *window, const QWidget *widget)
{
    settleLayout();
    return widget->mapTo(window, widget->rect().center());
}

// A key press delivered to whatever holds the window's focus.
inline void pressKey(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Whether widget has the focus or holds the widget that has it.
inline bool holdsFocus(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

// What a button or check box shows of its text: Qt draws "&&" as one "&" and
// hides a lone "&", the mark of the shortcut letter.
inline QString shownButtonText(const QAbstractButton *button)
{
    const QString text = button->text();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&')
            shown.append(text[i]);
        else if (i + 1 < text.size() && text[i + 1] == u'&')
            shown.append(text[++i]);
    }
    return shown;
}
