/*
 * Clicks a toggle once on a dark desktop and checks that its icon and labels name the mode the
 * next click brings, and that the chosen mode reaches the settings.
 */
#include "l10n/ui_copy.h"
#include "support/qt_print.h"
#include "theme/material_icons.h"
#include "theme/theme_controller.h"
#include "theme/theme_toggle.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

TEST(ThemeToggle, GoesLightFromADarkDesktopInTheSystemMode)
{
    UiCopy::bind(QStringLiteral("en"));
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    ThemeController theme(settings);
    // The fresh prefs.ini holds no theme_mode, so the desktop's darkness decides the first offer,
    // which is light.
    theme.setSystemBrightness(Brightness::Dark);
    ThemeToggle toggle(theme);
    toggle.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toggle));
    EXPECT_EQ(toggle.objectName(), QStringLiteral("theme-toggle"));
    EXPECT_EQ(toggle.icon(), MaterialIcon::lightMode);
    EXPECT_EQ(toggle.toolTip(), QStringLiteral("Light mode"));

    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(settings.value(QStringLiteral("theme_mode")).toString(), QStringLiteral("light"));
    EXPECT_EQ(toggle.icon(), MaterialIcon::darkMode);
    EXPECT_EQ(toggle.accessibleName(), QStringLiteral("Dark mode"));
}
