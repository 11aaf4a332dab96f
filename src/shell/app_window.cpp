#include "shell/app_window.h"

#include "shell/exit_guard.h"
#include "shell/overlay_host.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

AppWindow::AppWindow(HttpKestrovaneApi &api, OfflineEngine &offline, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_offline(offline)
{
    setObjectName(QStringLiteral("app-window"));
    setWindowTitle(QStringLiteral("Kestrovane"));
    resize(1200, 800);
    m_overlays = new OverlayHost(this);
    auto *layout = new QVBoxLayout(this);
    m_placeholder = new QLabel(QStringLiteral("Kestrovane"), this);
    m_placeholder->setObjectName(QStringLiteral("app-placeholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_placeholder);
}

void AppWindow::closeEvent(QCloseEvent *event)
{
    if (isLeavingApp()) {
        event->accept();
        return;
    }
    // Never close without asking; the answer quits the application.
    event->ignore();
    handleWindowCloseRequest(this);
}
