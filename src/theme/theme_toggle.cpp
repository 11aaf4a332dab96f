/*
 * A click goes to the theme controller, and the button updates itself from the controller's
 * brightness once the change is reported back, so it keeps no dark flag of its own.
 */
#include "theme/theme_toggle.h"

#include "l10n/ui_copy.h"
#include "theme/material_icons.h"
#include "theme/theme_controller.h"

#include <QEvent>

ThemeToggle::ThemeToggle(ThemeController &theme, QWidget *parent)
    : IconButton(MaterialIcon::darkMode, 8, parent)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("theme-toggle"));
    connect(this, &QAbstractButton::clicked, &m_theme, &ThemeController::toggle);
    connect(&m_theme, &ThemeController::themeChanged, this, &ThemeToggle::refresh);
    // The signal reports later changes only, so the first icon and label are set here.
    refresh();
}

void ThemeToggle::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    IconButton::changeEvent(event);
}

void ThemeToggle::refresh()
{
    const bool dark = m_theme.brightness() == Brightness::Dark;
    setIcon(dark ? MaterialIcon::lightMode : MaterialIcon::darkMode);
    const QString label = UiCopy::t(dark ? "lightMode" : "darkMode");
    setToolTip(label);
    setAccessibleName(label);
}
