#include "shell/app_window.h"

#include "data/format.h"
#include "l10n/ui_copy.h"
#include "theme/atmosphere_backdrop.h"
#include "theme/glass_panel.h"
#include "theme/language_picker.h"
#include "theme/theme_toggle.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include "shell/exit_guard.h"
#include "shell/overlay_host.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

AppWindow::AppWindow(HttpKestrovaneApi &api, OfflineEngine &offline, QSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_offline(offline)
    , m_theme(settings)
    , m_languages(settings)
{
    setObjectName(QStringLiteral("app-window"));
    setWindowTitle(QStringLiteral("Kestrovane"));
    resize(1200, 800);

    ThemeScope::install(this, &m_theme);
    connect(&m_languages, &LanguageController::languageChanged, this, &AppWindow::applyLanguage);
    m_theme.load();
    m_languages.load();
    applyLanguage();

    m_backdrop = new AtmosphereBackdrop(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    m_languagePicker = new LanguagePicker(m_languages, LanguagePicker::Form::Compact, this);
    m_themeToggle = new ThemeToggle(m_theme, this);
    bar->addWidget(m_languagePicker);
    bar->addWidget(m_themeToggle);
    layout->addLayout(bar);
    layout->addStretch();

    m_panel = new GlassPanel(12, this);
    m_panel->setObjectName(QStringLiteral("app-placeholder-panel"));
    m_panel->setPadding(QMargins(48, 32, 48, 32));
    auto *panelLayout = new QVBoxLayout(m_panel);
    m_placeholder = new QLabel(QStringLiteral("Kestrovane"), m_panel);
    m_placeholder->setObjectName(QStringLiteral("app-placeholder"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    QFont wordmark = m_placeholder->font();
    wordmark.setPixelSize(32);
    wordmark.setBold(true);
    m_placeholder->setFont(wordmark);
    panelLayout->addWidget(m_placeholder);
    layout->addWidget(m_panel, 0, Qt::AlignHCenter);
    layout->addStretch();
    m_backdrop->lower();
    m_overlays = new OverlayHost(this);
}

AppWindow::~AppWindow()
{
    // The child widgets hold on to the controllers: they go first.
    qDeleteAll(findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
}

void AppWindow::resizeEvent(QResizeEvent *event)
{
    m_backdrop->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void AppWindow::applyLanguage()
{
    const QString code = QLocale::languageToCode(m_languages.resolve().language());
    syncSystemLocale(code);
    UiCopy::bind(code);
    QEvent change(QEvent::LanguageChange);
    for (QWidget *window : QApplication::topLevelWidgets())
        QCoreApplication::sendEvent(window, &change);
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
