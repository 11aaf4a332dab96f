#pragma once

#include "l10n/language_controller.h"
#include "theme/theme_controller.h"

#include <QWidget>

class AtmosphereBackdrop;
class GlassPanel;
class HttpKestrovaneApi;
class LanguagePicker;
class OfflineEngine;
class OverlayHost;
class QLabel;
class QSettings;
class ThemeToggle;

// The one top-level window of the application. It owns the theme and language
// controllers: the theme is in effect for everything in the window, and a new
// language retranslates every open widget at once.
class AppWindow : public QWidget
{
    Q_OBJECT
public:
    AppWindow(HttpKestrovaneApi &api, OfflineEngine &offline, QSettings &settings, QWidget *parent = nullptr);
    ~AppWindow() override;

    ThemeController &theme() { return m_theme; }
    LanguageController &languages() { return m_languages; }
    // The layer that pages, sheets, dialogs and toasts open on.
    OverlayHost &overlays() const { return *m_overlays; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Hands the resolved UI language to the date formatting and the text
    // table, then has every widget set its texts again.
    void applyLanguage();

    HttpKestrovaneApi &m_api;
    OfflineEngine &m_offline;
    ThemeController m_theme;
    LanguageController m_languages;
    AtmosphereBackdrop *m_backdrop = nullptr;
    GlassPanel *m_panel = nullptr;
    OverlayHost *m_overlays = nullptr;
    QLabel *m_placeholder = nullptr;
    LanguagePicker *m_languagePicker = nullptr;
    ThemeToggle *m_themeToggle = nullptr;
};
