/*
 * Follows a theme mode from the stored setting to the colours a widget paints with. The controller
 * combines the mode with the desktop's brightness, moves its surfaces to the new theme and signals
 * the changes; a ThemeScope on a root widget lets the widgets below find that controller. Other
 * tests pin fixed colours and the arithmetic of blending. Several checks count signals, so the
 * order of calls within a test matters.
 */
#include "support/ui_test.h"
#include "theme/app_theme.h"
#include "theme/atmosphere_backdrop.h"
#include "theme/glass_panel.h"
#include "theme/theme_controller.h"
#include "theme/velko_surfaces.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

class ThemeControllerTest : public ::testing::Test
{
protected:
    QString stored() { return m_settings.value(QStringLiteral("theme_mode")).toString(); }

    QTemporaryDir m_dir;
    QSettings m_settings{m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
};

} // namespace

TEST_F(ThemeControllerTest, LoadsKnownModesAndAlwaysNotifies)
{
    const struct
    {
        const char *stored;
        ThemeMode mode;
    } cases[] = {
        {"dark", ThemeMode::Dark}, {"light", ThemeMode::Light}, {"sepia", ThemeMode::System}, {"", ThemeMode::System}};
    for (const auto &c : cases) {
        // The rows share one settings object, so a row without a word has to remove the key;
        // otherwise the word of the row before would be loaded.
        if (*c.stored)
            m_settings.setValue(QStringLiteral("theme_mode"), QString::fromLatin1(c.stored));
        else
            m_settings.remove(QStringLiteral("theme_mode"));
        ThemeController theme(m_settings);
        QSignalSpy changes(&theme, &ThemeController::modeChanged);
        theme.load();
        EXPECT_EQ(theme.mode(), c.mode) << c.stored;
        // load() notifies even when it ends in the system mode a new controller already has,
        // unlike setMode() in the next test.
        EXPECT_EQ(changes.count(), 1) << c.stored;
    }
}

TEST_F(ThemeControllerTest, SetModeStoresOnlyChanges)
{
    ThemeController theme(m_settings);
    // Without a transition the surfaces arrive at once and can be compared without waiting.
    theme.setTransitionDuration(0);
    QSignalSpy modes(&theme, &ThemeController::modeChanged);
    QSignalSpy themes(&theme, &ThemeController::themeChanged);

    theme.setMode(ThemeMode::System);
    EXPECT_EQ(modes.count(), 0);
    EXPECT_TRUE(stored().isEmpty());

    theme.setMode(ThemeMode::Dark);
    EXPECT_EQ(stored(), QStringLiteral("dark"));
    EXPECT_EQ(theme.brightness(), Brightness::Dark);
    EXPECT_EQ(theme.surfaces(), VelkoSurfaces::dark());
    EXPECT_EQ(modes.count(), 1);
    EXPECT_EQ(themes.count(), 1);

    // The system follows the desktop only in the system mode.
    theme.setSystemBrightness(Brightness::Dark);
    // The desktop is dark by now, so going from the dark mode to the system mode changes nothing
    // on screen and themes stays at 1. Only the switch to a light desktop brings the second
    // signal.
    theme.setMode(ThemeMode::System);
    EXPECT_EQ(themes.count(), 1);
    theme.setSystemBrightness(Brightness::Light);
    EXPECT_EQ(theme.brightness(), Brightness::Light);
    EXPECT_EQ(themes.count(), 2);
}

TEST_F(ThemeControllerTest, ToggleGoesOppositeToWhatIsShown)
{
    ThemeController theme(m_settings);
    theme.setSystemBrightness(Brightness::Dark);
    // The mode is still System but the theme shown is dark, so the first toggle goes to Light. The
    // second goes to Dark, not back to System.
    theme.toggle();
    EXPECT_EQ(theme.mode(), ThemeMode::Light);
    EXPECT_EQ(stored(), QStringLiteral("light"));
    theme.toggle();
    EXPECT_EQ(theme.mode(), ThemeMode::Dark);
    EXPECT_EQ(stored(), QStringLiteral("dark"));
}

TEST_F(ThemeControllerTest, SurfacesMoveToTheNewThemeIn200Ms)
{
    ThemeController theme(m_settings);
    QSignalSpy steps(&theme, &ThemeController::surfacesChanged);
    theme.setMode(ThemeMode::Dark);
    // The palette switches at once; the surfaces follow over the transition.
    EXPECT_EQ(theme.theme().brightness, Brightness::Dark);
    EXPECT_NE(theme.surfaces(), VelkoSurfaces::dark());
    EXPECT_TRUE(waitUntil([&] { return theme.surfaces() == VelkoSurfaces::dark(); }));
    // One jump would give a single signal; two or more show a change in steps.
    EXPECT_GE(steps.count(), 2);
}

TEST(VelkoSurfaces, OutsideAScopeTheLightOnesApply)
{
    QWidget lonely;
    EXPECT_EQ(VelkoSurfaces::of(&lonely).ink, QColor::fromRgba(0xFF0B1C2C));
    EXPECT_EQ(VelkoSurfaces::of(nullptr), VelkoSurfaces::light());

    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    ThemeController theme(settings);
    theme.setTransitionDuration(0);
    QWidget root;
    // Two levels below the root, so the lookup has to climb past a widget that had no scope
    // installed on it.
    auto *child = new QWidget(new QWidget(&root));
    ThemeScope::install(&root, &theme);
    theme.setMode(ThemeMode::Dark);
    EXPECT_EQ(VelkoSurfaces::of(child), VelkoSurfaces::dark());
    EXPECT_EQ(ThemeScope::maybeOf(child), &theme);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor::fromRgba(0xFF0B1C2C));
    // The application palette outlives this test, so the light theme is put back.
    theme.setMode(ThemeMode::Light);
}

TEST(VelkoSurfaces, InterpolatesEveryRole)
{
    const VelkoSurfaces light = VelkoSurfaces::light(), dark = VelkoSurfaces::dark();
    EXPECT_EQ(light.lerp(dark, 0), light);
    EXPECT_EQ(light.lerp(dark, 1), dark);
    const VelkoSurfaces half = light.lerp(dark, 0.5);
    EXPECT_EQ(half.ink, QColor(0x7A, 0x87, 0x92));
    // Alpha 201 and 61 meet at (201 + 61 + 1) / 2 = 131; the added 1 rounds an odd sum up.
    EXPECT_EQ(half.panelFill.alpha(), (0xC9 + 0x3D + 1) / 2);
    // A position past the end is held at the end instead of overshooting.
    EXPECT_EQ(light.lerp(dark, 3), dark);
}

TEST(VelkoSurfaces, DenserPanelHidesMoreOfTheBackdrop)
{
    const QColor fill = VelkoSurfaces::light().panelFill;
    EXPECT_NEAR(denserPanel(fill).alphaF(), 0.831, 0.002);
    // The light fill has alpha 201 of 255, about 0.788. The numbers fit a second argument that
    // fills in a share of what is still see-through: 0.788 + 0.212 * 0.62 = 0.920. The default
    // result of 0.831 fits a share of 0.2.
    EXPECT_NEAR(denserPanel(fill, 0.62).alphaF(), 0.920, 0.002);
    EXPECT_EQ(denserPanel(fill).rgb(), fill.rgb());
    EXPECT_NEAR(denserPanel(QColor(0, 0, 0, 255), 0.5).alphaF(), 1.0, 1e-6);
}

TEST(AppTheme, DarkSchemeKeepsItsFixedColoursAndReadableText)
{
    const AppTheme dark = AppTheme::dark();
    EXPECT_EQ(dark.primary, QColor::fromRgba(0xFF14B8A6));
    EXPECT_EQ(dark.surface, QColor::fromRgba(0xFF102132));
    EXPECT_EQ(dark.scaffoldBackground, QColor::fromRgba(0xFF0B1C2C));
    // Derived from the seed: light text on the dark surface, dark text on the
    // teal primary.
    EXPECT_GT(dark.onSurface.lightnessF(), 0.85);
    EXPECT_LT(dark.onPrimary.lightnessF(), 0.25);
    EXPECT_GT(dark.outline.lightnessF(), dark.outlineVariant.lightnessF());
    EXPECT_EQ(dark.palette().color(QPalette::Window), dark.scaffoldBackground);

    const AppTheme light = AppTheme::light();
    EXPECT_EQ(light.palette().color(QPalette::Text), QColor::fromRgba(0xFF0B1C2C));
    EXPECT_EQ(light.divider.rgb(), qRgb(0x3A, 0x4E, 0x60));
    EXPECT_EQ(light.divider.alpha(), 71);
}

namespace {

// Remembers the ink it last painted with.
class InkProbe : public QWidget
{
public:
    using QWidget::QWidget;
    // Invalid until the first paint, so it equals neither theme's ink before then.
    QColor lastInk;

protected:
    void paintEvent(QPaintEvent *) override { lastInk = VelkoSurfaces::of(this).ink; }
};

} // namespace

TEST_F(ThemeControllerTest, WidgetsBelowTheRootRepaintUntilTheTransitionEnds)
{
    ThemeController theme(m_settings);
    QWidget root;
    ThemeScope::install(&root, &theme);
    root.resize(400, 300);
    auto *page = new QWidget(&root);
    page->setGeometry(root.rect());
    auto *backdrop = new AtmosphereBackdrop(page);
    backdrop->setGeometry(page->rect());
    backdrop->lower();
    auto *panel = new GlassPanel(10, page);
    panel->setGeometry(20, 20, 200, 100);
    auto *probe = new InkProbe(panel);
    probe->setGeometry(10, 10, 40, 40);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    // The probe must have painted in light first; only then does dark ink later prove a repaint.
    ASSERT_TRUE(waitUntil([&] { return probe->lastInk == VelkoSurfaces::light().ink; }));

    theme.setMode(ThemeMode::Dark);
    ASSERT_TRUE(waitUntil([&] { return theme.surfaces() == VelkoSurfaces::dark(); }));
    // The controller can reach the dark surfaces before the probe has painted them, hence a second
    // wait. A widget that missed the last step would keep an in-between ink and the wait would run
    // out.
    EXPECT_TRUE(waitUntil([&] { return probe->lastInk == VelkoSurfaces::dark().ink; }))
        << "the last step of the transition was painted";
}
