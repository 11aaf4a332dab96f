#pragma once

#include <QMetaObject>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

// The application never quits without asking. The window's close request and
// the back action on a root screen share one confirmation dialog on the
// window's overlay layer: while it is open, every further request waits for
// the same answer.

// True only when the user chose to quit. The dialog opens over everything,
// the forced-update barrier included, so the window can always be closed.
QCoro::Task<bool> confirmAppExit(QWidget *context);

// Quits the application. Once asked, the window's close request closes it
// without asking again.
void leaveApp();
bool isLeavingApp();
// Replaces what leaveApp() does (tests keep their process); resets the
// leaving state. An empty handler restores quitting the application.
void setLeaveAppHandler(std::function<void()> handler);

// The window's close request: ask, and quit when confirmed. The window
// ignores the close event itself unless the application is leaving.
QCoro::Task<void> handleWindowCloseRequest(QWidget *window);

// The wrapper of every root screen (the sign-in screen, the shell): a back
// action that no overlay takes first goes to the screen's own handler, and
// when that does not consume it, to the exit confirmation.
class AppExitScope : public QWidget
{
    Q_OBJECT
public:
    // True when the handler consumed the back action itself.
    using BackHandler = std::function<QCoro::Task<bool>()>;

    explicit AppExitScope(QWidget *child, BackHandler onBack = {}, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> handleBack();

    QWidget *m_child = nullptr;
    BackHandler m_onBack;
    QMetaObject::Connection m_backConnection;
};
