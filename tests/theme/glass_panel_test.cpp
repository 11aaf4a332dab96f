#include "support/ui_test.h"
#include "theme/atmosphere_backdrop.h"
#include "theme/blur.h"
#include "theme/glass_panel.h"
#include "theme/theme_controller.h"
#include "theme/velko_surfaces.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A window with the backdrop laid under a glass panel, as screens use them.
struct Scene
{
    explicit Scene(qreal sigma)
    {
        window.resize(400, 300);
        backdrop = new AtmosphereBackdrop(&window);
        backdrop->setGeometry(window.rect());
        panel = new GlassPanel(sigma, &window);
        panel->setGeometry(100, 80, 200, 120);
    }

    // Only what the panel itself paints, on a transparent image.
    QImage panelPixels()
    {
        QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        panel->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    QWidget window;
    AtmosphereBackdrop *backdrop = nullptr;
    GlassPanel *panel = nullptr;
};

} // namespace

TEST(GlassPanel, BlursTheBackdropInsideItsRoundedOutlineOnly)
{
    Scene blurred(12);
    const QImage withBlur = blurred.panelPixels();
    // The blurred backdrop is opaque inside, the rounded corner stays empty.
    EXPECT_EQ(qAlpha(withBlur.pixel(100, 60)), 255);
    EXPECT_EQ(qAlpha(withBlur.pixel(1, 1)), 0);
    EXPECT_EQ(blurred.backdrop->blurCount(), 1);

    Scene plain(0);
    const QImage withoutBlur = plain.panelPixels();
    // Without a blur the panel is its translucent fill and nothing else.
    EXPECT_EQ(qAlpha(withoutBlur.pixel(100, 60)), 0xC9);
    EXPECT_EQ(qAlpha(withoutBlur.pixel(1, 1)), 0);
    EXPECT_EQ(plain.backdrop->blurCount(), 0);
}

TEST(GlassPanel, FillAndRadiiCanBeSet)
{
    Scene scene(0);
    scene.panel->setFill(QColor(255, 0, 0));
    scene.panel->setRadii(CornerRadii::all(0));
    const QImage image = scene.panelPixels();
    EXPECT_EQ(image.pixelColor(100, 60), QColor(255, 0, 0));
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 255);
}

TEST(AtmosphereBackdrop, BlursOncePerSizeAndThemeNeverPerFrame)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    ThemeController theme(settings);
    Scene scene(12);
    ThemeScope::install(&scene.window, &theme);
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    ASSERT_TRUE(waitUntil([&] { return scene.backdrop->blurCount() == 1; })) << scene.backdrop->blurCount();

    // Repaints, and every step of a theme transition, reuse the blur of their
    // theme.
    for (int i = 0; i < 5; ++i)
        scene.panel->repaint();
    EXPECT_EQ(scene.backdrop->blurCount(), 1);
    theme.setMode(ThemeMode::Dark);
    ASSERT_TRUE(waitUntil([&] { return theme.surfaces() == VelkoSurfaces::dark(); }));
    scene.panel->repaint();
    EXPECT_EQ(scene.backdrop->blurCount(), 2);

    // While the window is being resized the old blur is stretched; one new
    // blur follows once the size settles.
    for (int width : {420, 440, 460, 480}) {
        scene.window.resize(width, 300);
        scene.backdrop->setGeometry(scene.window.rect());
        scene.panel->repaint();
    }
    EXPECT_EQ(scene.backdrop->blurCount(), 2);
    ASSERT_TRUE(waitUntil([&] { return scene.backdrop->blurCount() == 3; })) << scene.backdrop->blurCount();
    theme.setMode(ThemeMode::Light);
}

TEST(AtmosphereBackdrop, LetsClicksThroughAndIsFoundBehindPanels)
{
    Scene scene(12);
    EXPECT_EQ(scene.backdrop->objectName(), QStringLiteral("atmosphere-backdrop"));
    EXPECT_TRUE(scene.backdrop->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto *nested = new QWidget(scene.panel);
    EXPECT_EQ(AtmosphereBackdrop::findFor(nested), scene.backdrop);
    QWidget elsewhere;
    EXPECT_EQ(AtmosphereBackdrop::findFor(&elsewhere), nullptr);
}

TEST(GaussianBlur, SpreadsLightAndKeepsFlatAreasFlat)
{
    QImage flat(40, 30, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(10, 120, 200));
    EXPECT_EQ(gaussianBlurred(flat, 6), flat);

    QImage dot(41, 41, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::black);
    dot.setPixelColor(20, 20, Qt::white);
    const QImage spread = gaussianBlurred(dot, 3);
    EXPECT_GT(qRed(spread.pixel(20, 20)), qRed(spread.pixel(23, 20)));
    EXPECT_GT(qRed(spread.pixel(23, 20)), 0);
    EXPECT_EQ(qRed(spread.pixel(20, 23)), qRed(spread.pixel(23, 20)));
    EXPECT_EQ(qRed(spread.pixel(0, 0)), 0);
    EXPECT_EQ(gaussianBlurred(dot, 0), dot);
}

TEST(AtmosphereBackdrop, PhotoAfterFirstFrameComesOneTurnOfTheEventLoopLater)
{
    // A size no other test composes: the pictures are shared by the process.
    QWidget window;
    window.resize(523, 317);
    auto *backdrop = new AtmosphereBackdrop(&window);
    backdrop->setGeometry(window.rect());
    backdrop->setPhotoAfterFirstFrame(true);
    auto *panel = new GlassPanel(12, &window);
    panel->setGeometry(100, 80, 200, 120);
    int changes = 0;
    QObject::connect(backdrop, &AtmosphereBackdrop::backdropChanged, [&changes] { ++changes; });
    const auto rowVaries = [](const QImage &image) {
        for (int y : {40, 150, 280}) {
            for (int x : {30, 260, 480}) {
                if (image.pixel(x, y) != image.pixel(10, y))
                    return true;
            }
        }
        return false;
    };

    // The first frame: the plain background (one colour per row under the
    // gradient) and the panel without a blur.
    const QImage first = backdrop->grab().toImage();
    EXPECT_FALSE(rowVaries(first));
    panel->grab();
    EXPECT_EQ(backdrop->blurCount(), 0);

    // Then the photo, and the panels are told to repaint over it.
    ASSERT_TRUE(waitUntil([&] { return changes == 1; })) << changes;
    EXPECT_TRUE(rowVaries(backdrop->grab().toImage()));
    panel->grab();
    EXPECT_EQ(backdrop->blurCount(), 1);
}
