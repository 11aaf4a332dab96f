#pragma once

#include "api/client_update.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class HttpKestrovaneApi;

// Runs the desktop update check for the window: forced once after the first
// frame of every start, and on every return to the foreground under the
// 24-hour rule. A soft update is offered at most once per run; a forced one
// lays its barrier over the window for the rest of the run and ends checking.
class ClientUpdateChecker : public QObject
{
    Q_OBJECT
public:
    ClientUpdateChecker(QWidget *window, HttpKestrovaneApi &api, AppBuild app, QObject *parent = nullptr);

    // Schedules the forced check for when the event loop runs and follows the
    // application's state from now on.
    void start();
    QCoro::Task<void> runCheck(bool force);

    const std::optional<ClientUpdateInfo> &pendingForcedUpdate() const { return m_forced; }
    bool softUpdateShown() const { return m_softShown; }

private:
    void onApplicationStateChanged(Qt::ApplicationState state);

    QPointer<QWidget> m_window;
    HttpKestrovaneApi &m_api;
    AppBuild m_app;
    std::optional<ClientUpdateInfo> m_forced;
    bool m_softShown = false;
    bool m_started = false;
    bool m_wasActive = false;
    Qt::ApplicationState m_lastState = Qt::ApplicationInactive;
};
