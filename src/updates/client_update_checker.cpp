#include "updates/client_update_checker.h"

#include "api/http_api.h"
#include "updates/client_update_prompts.h"

#include <QGuiApplication>
#include <QTimer>

ClientUpdateChecker::ClientUpdateChecker(QWidget *window, HttpKestrovaneApi &api, AppBuild app, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_api(api)
    , m_app(std::move(app))
{ }

void ClientUpdateChecker::start()
{
    if (m_started)
        return;
    m_started = true;
    m_lastState = QGuiApplication::applicationState();
    m_wasActive = m_lastState == Qt::ApplicationActive;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ClientUpdateChecker::onApplicationStateChanged);
    QTimer::singleShot(0, this, [this] { runCheck(true); });
}

void ClientUpdateChecker::onApplicationStateChanged(Qt::ApplicationState state)
{
    // A return to the foreground; the first activation after start is the
    // start itself, which the forced check covers.
    const bool resumed = state == Qt::ApplicationActive && m_lastState != Qt::ApplicationActive && m_wasActive;
    m_lastState = state;
    if (state == Qt::ApplicationActive)
        m_wasActive = true;
    if (resumed)
        runCheck(false);
}

QCoro::Task<void> ClientUpdateChecker::runCheck(bool force)
{
    if (m_forced)
        co_return;
    QPointer self(this);
    const std::optional<ClientUpdateInfo> info = co_await probeClientUpdate(m_api.baseUrl(), force, m_app);
    if (!self || !info)
        co_return;
    if (info->isForce()) {
        if (m_forced) // another check in flight got there first
            co_return;
        m_forced = info;
        if (m_window)
            showClientUpdateForceBarrier(m_window, *info);
    } else if (info->isSoft() && !m_softShown) {
        // Marked even without a window to show it on: the run offers it once.
        m_softShown = true;
        if (m_window)
            co_await showClientUpdateSoft(m_window, *info);
    }
}
