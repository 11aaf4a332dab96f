#include "shell/app_window.h"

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
    auto *layout = new QVBoxLayout(this);
    m_placeholder = new QLabel(QStringLiteral("Kestrovane"), this);
    m_placeholder->setObjectName(QStringLiteral("app-placeholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_placeholder);
}
