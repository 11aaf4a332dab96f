/*
 * Drives a real application window through Qt's event loop to check which language and theme it
 * starts with and how both change while it is open. The fixture hands the window its own
 * preferences file, offline engine and HTTP client. A test either stores preferences before
 * building the window, or clicks the window's controls and reads the stored values back. The bound
 * language and the system locale are shared by the whole process, so teardown puts them back for
 * the next test.
 */
#include "api/http_api.h"
#include "data/format.h"
#include "l10n/ui_copy.h"
#include "offline/offline_engine.h"
#include "shell/app_window.h"
#include "support/qt_print.h"
#include "support/temp_settings.h"
#include "support/ui_test.h"
#include "theme/glass_panel.h"
#include "theme/theme_toggle.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

class AppWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pins the system language to English on whatever machine runs the tests. The second test
        // stores no language and relies on this.
        setSystemLocaleNameSource([] { return QStringLiteral("en_GB.UTF-8"); });
    }
    void TearDown() override
    {
        setSystemLocaleNameSource(nullptr);
        // Clearing the source does not undo a language already bound: the first test ends in
        // German, the second in Dutch.
        UiCopy::bind(QStringLiteral("en"));
        syncSystemLocale(QStringLiteral("en"));
    }

    TempSettings m_tempSettings;
    QTemporaryDir m_dir;
    // The directory must be declared before the settings, which take their path from it.
    // Destruction runs in reverse, so the settings are gone before their directory is removed.
    QSettings m_settings{m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    OfflineEngine m_offline;
    HttpKestrovaneApi m_api{m_offline};
};

// Samples one pixel at the horizontal centre, 8 pixels below the top edge: a widget 400 wide is
// read at (200, 8).
QColor middleOf(QWidget *widget)
{
    return widget->grab().toImage().pixelColor(widget->width() / 2, 8);
}

} // namespace

TEST_F(AppWindowTest, StartsInTheStoredLanguageAndTheme)
{
    // Both values must be stored before the window is built. The bound language is checked right
    // after the constructor, without waiting.
    m_settings.setValue(QStringLiteral("app_ui_language"), QStringLiteral("de"));
    m_settings.setValue(QStringLiteral("theme_mode"), QStringLiteral("dark"));
    AppWindow window(m_api, m_offline, m_settings);
    EXPECT_EQ(UiCopy::boundLanguage(), QStringLiteral("de"));
    ASSERT_TRUE(waitUntil([&] { return window.home() == AppWindow::Home::SignIn; }));
    EXPECT_EQ(dateLocaleName(), QStringLiteral("de"));
    EXPECT_EQ(window.theme().brightness(), Brightness::Dark);
    auto *toggle = window.findChild<ThemeToggle *>(QStringLiteral("theme-toggle"));
    ASSERT_TRUE(toggle);
    // The tooltip names the mode a click leads to, so a dark window offers the light one.
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Heller Modus"));
    // The sign-in screen's question to the (absent) server ends before the window goes.
    EXPECT_TRUE(waitUntilNoRequestInFlight());
}

TEST_F(AppWindowTest, SwitchingLanguageAndThemeRestylesTheOpenWindow)
{
    AppWindow window(m_api, m_offline, m_settings);
    window.resize(800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The system language: English from the operating system's locale.
    EXPECT_EQ(UiCopy::boundLanguage(), QStringLiteral("en"));

    auto *toggle = window.findChild<ThemeToggle *>(QStringLiteral("theme-toggle"));
    auto *languageButton = window.findChild<QWidget *>(QStringLiteral("language-menu"));
    // Signed out, the window shows the sign-in screen.
    ASSERT_TRUE(waitUntil([&] { return window.home() == AppWindow::Home::SignIn; }));
    // Looked up again because the wait may have replaced the screen that held the earlier widgets.
    toggle = window.findChild<ThemeToggle *>(QStringLiteral("theme-toggle"));
    languageButton = window.findChild<QWidget *>(QStringLiteral("language-menu"));
    QWidget *heading = window.findChild<QWidget *>(QStringLiteral("login-section-email"));
    // A missing heading leaves the label null, so the assertion below reports it instead of the
    // test crashing here.
    auto *label = heading ? heading->findChild<QLabel *>() : nullptr;
    auto *panel = window.findChild<GlassPanel *>(QStringLiteral("login-bevel"));
    ASSERT_TRUE(toggle && languageButton && label && panel);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Dark mode"));
    EXPECT_EQ(languageButton->toolTip(), QStringLiteral("Language"));

    // A language picked in the menu retranslates what is on screen at once.
    QTest::mouseClick(languageButton, Qt::LeftButton);
    QMenu *menu = languageButton->parentWidget()->findChild<QMenu *>();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QAction *dutch = menu->findChild<QAction *>(QStringLiteral("language-nl"));
    ASSERT_TRUE(dutch);
    dutch->trigger();
    // Read without a wait: the new texts must be in place when trigger() returns.
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Donkere modus"));
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Donkere modus"));
    EXPECT_EQ(languageButton->toolTip(), QStringLiteral("Taal"));
    EXPECT_EQ(formatDate(QDate(2024, 3, 5)), QStringLiteral("5 mrt. 2024"));
    EXPECT_EQ(m_settings.value(QStringLiteral("app_ui_language")).toString(), QStringLiteral("nl"));

    // The toggle turns the open window dark: text, panels and backdrop.
    const QColor lightText = label->palette().color(QPalette::WindowText);
    // Taken before the click, as the later checks compare against these light colours.
    const QColor lightPanel = middleOf(panel);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(m_settings.value(QStringLiteral("theme_mode")).toString(), QStringLiteral("dark"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Lichte modus"));
    // Qt hands a new application palette to its widgets on the next turn of
    // the event loop.
    EXPECT_TRUE(waitUntil([&] { return label->palette().color(QPalette::WindowText) != lightText; }));
    EXPECT_GT(label->palette().color(QPalette::WindowText).lightnessF(), 0.8);
    // The panels' colours move to the dark ones over the transition.
    ASSERT_TRUE(waitUntil([&] { return window.theme().surfaces() == VelkoSurfaces::dark(); }));
    const QColor darkPanel = middleOf(panel);
    // Lightness runs from 0 to 1. A light panel at 0.9 needs a dark one below 0.8, so a tiny shift
    // does not pass.
    EXPECT_LT(darkPanel.lightnessF(), lightPanel.lightnessF() - 0.1);

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return label->palette().color(QPalette::WindowText) == lightText; }));
    EXPECT_TRUE(waitUntilNoRequestInFlight());
}
