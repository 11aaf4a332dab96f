#pragma once

#include "theme/app_theme.h"
#include "theme/velko_surfaces.h"

#include <QObject>
#include <QString>

#include <optional>

class QSettings;
class QVariantAnimation;
class QWidget;

enum class ThemeMode { Light, Dark, System };

// "light", "dark" or "system".
QString themeModeName(ThemeMode mode);
std::optional<ThemeMode> parseThemeMode(const QString &name);

// The light or dark look, kept under "theme_mode" in the preferences. In the
// system mode it follows the desktop's preference, which its owner feeds in.
class ThemeController : public QObject
{
    Q_OBJECT
public:
    explicit ThemeController(QSettings &settings, QObject *parent = nullptr);
    ~ThemeController() override;

    ThemeMode mode() const { return m_mode; }
    // Reads the stored mode; a missing or unknown one keeps the current mode.
    void load();
    // Takes and stores a mode.
    void setMode(ThemeMode mode);
    // Switches to the opposite of what is shown: from a dark theme to light,
    // from any other to dark (so in the system mode it stores an explicit mode).
    void toggle();

    Brightness systemBrightness() const { return m_systemBrightness; }
    void setSystemBrightness(Brightness brightness);

    // The theme in effect.
    Brightness brightness() const;
    const AppTheme &theme() const { return m_theme; }
    // The surfaces to paint with now: during a theme change they move from the
    // old theme's to the new one's.
    const VelkoSurfaces &surfaces() const { return m_surfaces; }

    // How long a theme change takes (200 ms); 0 switches at once.
    void setTransitionDuration(int milliseconds);

signals:
    void modeChanged();
    // The theme in effect changed (at the start of its transition).
    void themeChanged();
    // The surfaces moved on, at every step of a transition.
    void surfacesChanged();

private:
    void applyBrightness();

    QSettings &m_settings;
    ThemeMode m_mode = ThemeMode::System;
    Brightness m_systemBrightness = Brightness::Light;
    AppTheme m_theme = AppTheme::light();
    VelkoSurfaces m_surfaces = VelkoSurfaces::light();
    QVariantAnimation *m_transition = nullptr;
};

// Puts a theme controller in effect for a window and everything in it: its
// palette becomes the application's, and every widget below root finds its
// surfaces through of().
class ThemeScope
{
public:
    static void install(QWidget *root, ThemeController *controller);
    // The controller in effect at widget, or none.
    static ThemeController *maybeOf(const QWidget *widget);
};
