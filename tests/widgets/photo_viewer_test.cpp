// The full-screen viewer as a person uses it (buttons, arrow keys, drags,
// pinches and double clicks on the real widget in a window), and the helpers
// its callers fill its entries with.

#include "l10n/ui_copy.h"
#include "support/qt_print.h"
#include "support/ui_test.h"
#include "support/png_bytes.h"
#include "widgets/editor_window_test.h"
#include "widgets/overlay_host.h"
#include "widgets/photo_viewer.h"
#include "widgets/root_modal_sheet.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPointingDevice>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

QString pngAddress(QColor colour)
{
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes(colour).toBase64());
}

class PhotoViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        host = new OverlayHost(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    SitePhotoViewer *open(int count, int initialIndex = 0)
    {
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        QStringList urls;
        for (int i = 0; i < count; ++i)
            urls.append(pngAddress(colours[i % 4]));
        SitePhotoViewer *viewer = openPhotoViewer(window.get(), urls, initialIndex);
        if (viewer) {
            EXPECT_TRUE(waitUntil([&] { return viewer->isVisible() && holdsFocus(viewer); }));
        }
        return viewer;
    }

    QString counter(SitePhotoViewer *viewer) const
    {
        return viewer->findChild<QLabel *>(QStringLiteral("site-photo-viewer-counter"))->text();
    }

    QAbstractButton *button(SitePhotoViewer *viewer, const char *key) const
    {
        return viewer->findChild<QAbstractButton *>(QString::fromLatin1(key));
    }

    void click(QWidget *widget) { clickOn(window.get(), centreOf(window.get(), widget)); }

    // Waits for the page to settle on index.
    bool settlesOn(SitePhotoViewer *viewer, int index)
    {
        return waitUntil([&] { return viewer->index() == index && !viewer->isAnimating(); });
    }

    ZoomablePhoto *photo(SitePhotoViewer *viewer) const
    {
        return qobject_cast<ZoomablePhoto *>(viewer->page(viewer->index()));
    }

    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
};

} // namespace

TEST(MediaAuthHeaders, OnlyTheApisOwnContentOnItsOriginGetsTheBearer)
{
    const QString base = QStringLiteral("https://api.kestrovane.test");
    const MediaHeaders bearer{{QStringLiteral("Authorization"), QStringLiteral("Bearer tok")}};
    const struct
    {
        const char *url;
        const char *token;
        const char *base;
        bool gets;
    } cases[] = {
        {"/media/m1/content?variant=card", "tok", nullptr, true},
        {"https://api.kestrovane.test/media/m1/content?variant=card", "tok", nullptr, true},
        {"https://api.kestrovane.test:443/media/m1/content", "tok", nullptr, true},
        {"http://127.0.0.1:8025/media/m1/content", "tok", "http://127.0.0.1:8025", true},
        {"http://127.0.0.1/media/m1/content", "tok", "http://127.0.0.1:80", true},
        {"https://evil.example/media/m1/content", "tok", nullptr, false},
        {"https://api.kestrovane.test:8443/media/m1/content", "tok", nullptr, false},
        {"http://api.kestrovane.test/media/m1/content", "tok", nullptr, false},
        {"/media/m1/content", "", nullptr, false},
        {"/media/m1/url", "tok", nullptr, false},
        {"https://api.kestrovane.test/photos/content.jpg", "tok", nullptr, false},
    };
    for (const auto &c : cases) {
        const auto headers = mediaAuthHeaders(
            QString::fromLatin1(c.url), QString::fromLatin1(c.token), c.base ? QString::fromLatin1(c.base) : base);
        EXPECT_EQ(headers.has_value(), c.gets) << c.url << " " << c.token;
        if (c.gets && headers) {
            EXPECT_EQ(*headers, bearer) << c.url;
        }
    }
    EXPECT_FALSE(mediaAuthHeaders(std::nullopt, QStringLiteral("tok"), base));
    EXPECT_FALSE(mediaAuthHeaders(QStringLiteral("/media/m1/content"), std::nullopt, base));
}

TEST(MediaViewerUrl, RecordsBecomeViewerAddressesAndVideosAreToldApart)
{
    const std::optional<QByteArray> abc = QByteArray("abc");
    const struct
    {
        const char *contentType;
        std::optional<QByteArray> bytes;
        std::optional<QString> id;
        std::optional<QString> url;
        const char *expected;
    } cases[] = {
        {"video/quicktime", std::nullopt, std::nullopt, std::nullopt, "clip.mov"},
        {"video/mp4", std::nullopt, std::nullopt, QStringLiteral("  https://cdn.example/v.mp4 "),
            "https://cdn.example/v.mp4"},
        {"video/mp4", QByteArray("x"), QStringLiteral("m1"), QStringLiteral("/media/m1/content"), "clip.mp4"},
        {"image/png;x=1", abc, QStringLiteral("m1"), std::nullopt, "data:image/png;base64,YWJj"},
        {"application/octet-stream", abc, std::nullopt, std::nullopt, "data:image/jpeg;base64,YWJj"},
        {"image/png", QByteArray(), std::nullopt, QStringLiteral("https://cdn.example/p.png"), "placeholder:media"},
        {"image/png", std::nullopt, QStringLiteral("m7"), std::nullopt, "placeholder:m7"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            mediaViewerUrl(QString::fromLatin1(c.contentType), c.bytes, c.id, c.url), QString::fromLatin1(c.expected))
            << c.contentType;

    const struct
    {
        const char *address;
        bool video;
    } videos[] = {
        {"https://cdn.example/CLIP.MOV?x=1", true},
        {"data:video/mp4;base64,AAAA", true},
        {"https://cdn.example/a.webm", true},
        {"clip.mp4", true},
        {"https://cdn.example/photo.jpg", false},
        {"placeholder:m1", false},
    };
    for (const auto &c : videos)
        EXPECT_EQ(isMediaVideo(QString::fromLatin1(c.address)), c.video) << c.address;
    EXPECT_TRUE((MediaViewItem{.url = QStringLiteral("a.jpg"), .isVideo = true}).playsAsVideo());
    EXPECT_FALSE((MediaViewItem{.url = QStringLiteral("a.mp4"), .isVideo = false}).playsAsVideo());
}

TEST_F(PhotoViewerTest, AnEmptyListOpensNothing)
{
    EXPECT_EQ(openPhotoViewer(window.get(), {}, 0), nullptr);
    EXPECT_EQ(openMediaViewer(window.get(), 0, {}), nullptr);
    EXPECT_EQ(host->count(), 0);
}

TEST_F(PhotoViewerTest, OneItemShowsItsCounterWithoutStepping)
{
    SitePhotoViewer *viewer = open(1);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->objectName(), QStringLiteral("site-photo-viewer"));
    EXPECT_EQ(counter(viewer), QStringLiteral("1 / 1"));
    EXPECT_FALSE(button(viewer, "site-photo-viewer-prev"));
    EXPECT_FALSE(button(viewer, "site-photo-viewer-next"));
    pressKey(window.get(), Qt::Key_Right);
    pressKey(window.get(), Qt::Key_Left);
    EXPECT_EQ(viewer->index(), 0);
    EXPECT_FALSE(viewer->isAnimating());
    EXPECT_EQ(counter(viewer), QStringLiteral("1 / 1"));
    // The dialog lies 16 px in from the window's edges, on the dark barrier.
    EXPECT_EQ(viewer->pagesArea()->geometry(), QRect(16, 16, 968, 768));
    EXPECT_EQ(button(viewer, "site-photo-viewer-close")->toolTip(), QStringLiteral("Sluiten"));
    ASSERT_TRUE(waitUntil([&] { return photo(viewer)->pictureState() == AddressPicture::State::Picture; }));

    click(button(viewer, "site-photo-viewer-close"));
    EXPECT_TRUE(waitUntil([&] { return host->count() == 0; }));
}

TEST_F(PhotoViewerTest, ButtonsAndArrowKeysWrapAroundBothEnds)
{
    SitePhotoViewer *viewer = open(3, 2);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(counter(viewer), QStringLiteral("3 / 3"));
    EXPECT_EQ(button(viewer, "site-photo-viewer-prev")->toolTip(), QStringLiteral("Vorige"));
    EXPECT_EQ(button(viewer, "site-photo-viewer-next")->toolTip(), QStringLiteral("Volgende"));

    click(button(viewer, "site-photo-viewer-next"));
    ASSERT_TRUE(settlesOn(viewer, 0));
    EXPECT_EQ(counter(viewer), QStringLiteral("1 / 3"));
    click(button(viewer, "site-photo-viewer-prev"));
    ASSERT_TRUE(settlesOn(viewer, 2));
    pressKey(window.get(), Qt::Key_Right);
    ASSERT_TRUE(settlesOn(viewer, 0));
    pressKey(window.get(), Qt::Key_Left);
    ASSERT_TRUE(settlesOn(viewer, 2));
    EXPECT_EQ(counter(viewer), QStringLiteral("3 / 3"));
    // A held key steps again with each press it repeats.
    for (int i = 0; i < 3; ++i)
        QTest::keyPress(window->windowHandle(), Qt::Key_Right);
    QTest::keyRelease(window->windowHandle(), Qt::Key_Right);
    EXPECT_TRUE(settlesOn(viewer, 2)) << "three presses from the third page come round to it";
    EXPECT_EQ(counter(viewer), QStringLiteral("3 / 3"));
    // The page in view is the current one.
    EXPECT_EQ(viewer->page(2)->geometry().topLeft(), QPoint(0, 0));
}

TEST_F(PhotoViewerTest, ADragPagesUnlessThePhotoIsZoomed)
{
    SitePhotoViewer *viewer = open(3, 0);
    ASSERT_TRUE(viewer);
    QWindow *handle = window->windowHandle();
    const QPoint centre = centreOf(window.get(), viewer->pagesArea());
    const auto drag = [&](int dx) {
        QTest::mousePress(handle, Qt::LeftButton, {}, centre);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(handle, centre + QPoint(dx * step / 10, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, centre + QPoint(dx, 0));
    };
    drag(-400);
    ASSERT_TRUE(settlesOn(viewer, 1)) << "a drag to the left shows the next page";

    ZoomablePhoto *current = photo(viewer);
    ASSERT_TRUE(current);
    QTest::mouseDClick(handle, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(waitUntil([&] { return viewer->zoomed(); }));
    EXPECT_DOUBLE_EQ(current->scale(), 2.5);
    drag(-400);
    QTest::qWait(300);
    EXPECT_EQ(viewer->index(), 1) << "a zoomed photo is dragged, the page stays";
    EXPECT_EQ(current->offset(), QPointF(-400, 0));

    pressKey(window.get(), Qt::Key_Right);
    ASSERT_TRUE(settlesOn(viewer, 2)) << "the keys still step";
    EXPECT_FALSE(viewer->zoomed());
    ASSERT_TRUE(photo(viewer));
    EXPECT_DOUBLE_EQ(photo(viewer)->scale(), 1.0) << "the new page starts unzoomed";

    QTest::mouseDClick(handle, Qt::LeftButton, {}, centre);
    ASSERT_TRUE(waitUntil([&] { return viewer->zoomed(); }));
    click(button(viewer, "site-photo-viewer-prev"));
    ASSERT_TRUE(settlesOn(viewer, 1)) << "and so do the buttons";
    EXPECT_FALSE(viewer->zoomed());
    EXPECT_DOUBLE_EQ(photo(viewer)->scale(), 1.0);
    EXPECT_EQ(photo(viewer)->offset(), QPointF());
}

TEST_F(PhotoViewerTest, DoubleClickTogglesBetweenOneAndTwoAndAHalf)
{
    SitePhotoViewer *viewer = open(2);
    ASSERT_TRUE(viewer);
    ZoomablePhoto *current = photo(viewer);
    const QPoint centre = centreOf(window.get(), viewer->pagesArea());
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, centre);
    EXPECT_DOUBLE_EQ(current->scale(), 2.5);
    EXPECT_TRUE(viewer->zoomed());
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, centre);
    EXPECT_DOUBLE_EQ(current->scale(), 1.0);
    EXPECT_EQ(current->offset(), QPointF());
    EXPECT_FALSE(viewer->zoomed());
}

TEST_F(PhotoViewerTest, PinchScalesBetweenOneAndFourAndSnapsBackBelowTheThreshold)
{
    SitePhotoViewer *viewer = open(2);
    ASSERT_TRUE(viewer);
    ZoomablePhoto *current = photo(viewer);
    QPointingDevice *touch = QTest::createTouchDevice();
    QWindow *handle = window->windowHandle();
    const QPoint centre = centreOf(window.get(), viewer->pagesArea());
    const auto apart = [&](qreal distance, int sign) { return centre + QPoint(sign * int(distance / 2), 0); };

    QTest::touchEvent(handle, touch).press(0, apart(100, -1)).press(1, apart(100, 1));
    EXPECT_TRUE(viewer->zoomed()) << "two fingers down count as zoomed";
    QTest::touchEvent(handle, touch).move(0, apart(250, -1)).move(1, apart(250, 1));
    EXPECT_DOUBLE_EQ(current->scale(), 2.5);
    QTest::touchEvent(handle, touch).move(0, apart(600, -1)).move(1, apart(600, 1));
    EXPECT_DOUBLE_EQ(current->scale(), 4.0) << "spreading further stops at 4";
    QTest::touchEvent(handle, touch).move(0, apart(20, -1)).move(1, apart(20, 1));
    EXPECT_DOUBLE_EQ(current->scale(), 1.0) << "pinching in stops at 1";
    QTest::touchEvent(handle, touch).release(0, apart(20, -1)).release(1, apart(20, 1));
    QTest::touchEvent(handle, touch).press(0, apart(200, -1)).press(1, apart(200, 1));
    QTest::touchEvent(handle, touch).move(0, apart(202, -1)).move(1, apart(202, 1));
    EXPECT_NEAR(current->scale(), 1.01, 1e-9);
    QTest::touchEvent(handle, touch).release(0, apart(202, -1)).release(1, apart(202, 1));
    EXPECT_DOUBLE_EQ(current->scale(), 1.0) << "released below 1.02 it snaps back";
    EXPECT_EQ(current->offset(), QPointF());
    EXPECT_FALSE(viewer->zoomed());

    QTest::touchEvent(handle, touch).press(0, apart(100, -1)).press(1, apart(100, 1));
    QTest::touchEvent(handle, touch).move(0, apart(150, -1)).move(1, apart(150, 1));
    QTest::touchEvent(handle, touch).release(0, apart(150, -1)).release(1, apart(150, 1));
    EXPECT_DOUBLE_EQ(current->scale(), 1.5) << "at 1.5 it stays";
    EXPECT_TRUE(viewer->zoomed());
    EXPECT_EQ(viewer->index(), 0);
}

TEST_F(PhotoViewerTest, BrokenAddressesShowTheBrokenImageAndPlaceholdersTheirIcon)
{
    QList<MediaViewItem> items = {
        {.url = QStringLiteral("data:image/png;base64,@@@")},
        {.url = QStringLiteral("placeholder:m1")},
        {.url = QStringLiteral("asset:../../etc/passwd")},
    };
    SitePhotoViewer *viewer = openMediaViewer(window.get(), 0, items);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(photo(viewer)->pictureState(), AddressPicture::State::Failed);
    pressKey(window.get(), Qt::Key_Right);
    ASSERT_TRUE(settlesOn(viewer, 1));
    EXPECT_EQ(photo(viewer)->pictureState(), AddressPicture::State::Placeholder);
    pressKey(window.get(), Qt::Key_Right);
    ASSERT_TRUE(settlesOn(viewer, 2));
    EXPECT_EQ(photo(viewer)->pictureState(), AddressPicture::State::Failed)
        << "an asset address never leaves :/assets/";
}

TEST_F(PhotoViewerTest, TheBlackDialogSitsOnTheDarkBarrierWithItsPhotoFittedWhole)
{
    QPalette white = window->palette();
    white.setColor(QPalette::Window, Qt::white);
    window->setPalette(white);
    window->setAutoFillBackground(true);
    SitePhotoViewer *viewer = open(2);
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(waitUntil([&] { return photo(viewer)->pictureState() == AddressPicture::State::Picture; }));
    // White under the 86 % black barrier, once it has faded in.
    QImage shot;
    EXPECT_TRUE(waitUntil([&] {
        shot = window->grab().toImage();
        return std::abs(shot.pixelColor(6, 400).red() - 36) <= 3;
    })) << shot.pixelColor(6, 400).red();
    EXPECT_EQ(shot.pixelColor(20, 30), QColor(Qt::black)) << "the dialog, 16 px in";
    // The red 64 × 48 photo, fitted whole into 968 × 768: 968 × 726, centred.
    EXPECT_EQ(shot.pixelColor(500, 400), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(500, 30), QColor(Qt::black)) << "above the fitted photo";
}

// The app's window over the local server, in both themes.
class WebPhotoViewerTest : public EditorWindowTest
{
protected:
    // A camera photo, wider than a thumbnail's cap, served as a web address.
    QString servePhoto(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(0x1e, 0x6f, 0x8c));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        localapi::ScriptedAnswer answer;
        answer.method = "GET";
        answer.path = "/photos/reef.jpg";
        answer.status = 200;
        answer.body = jpeg.toStdString();
        answer.headers = {{"Content-Type", "image/jpeg"}};
        answer.times = -1;
        server->script(answer);
        return QString::fromStdString(server->baseUrl() + "/photos/reef.jpg");
    }

    int deviceWidth(int width) const { return int(std::ceil(width * window->devicePixelRatioF())); }
};

TEST_P(WebPhotoViewerTest, AWebPhotoIsDecodedAsWideAsItsWindowAndAgainWhenTheWindowGrows)
{
    const QString address = servePhoto(QSize(3000, 2000));
    window->resize(1600, 900);
    ASSERT_TRUE(waitUntil([&] { return window->width() == 1600; }));
    const auto fetches = [&] { return server->requests("GET", "/photos/reef.jpg").size(); };

    SitePhotoViewer *viewer = openPhotoViewer(window.get(), {address}, 0);
    ASSERT_TRUE(viewer);
    auto *photo = qobject_cast<ZoomablePhoto *>(viewer->page(0));
    ASSERT_TRUE(photo);
    ASSERT_TRUE(waitUntil([&] { return photo->pictureState() == AddressPicture::State::Picture; }));
    const int wide = deviceWidth(1600);
    EXPECT_EQ(photo->pictureSize().width(), wide) << "the window's width, not a thumbnail's 1024";
    EXPECT_NEAR(photo->pictureSize().height(), wide * 2 / 3, 1);
    EXPECT_EQ(fetches(), 1u) << "loaded once, after the viewer joined the window";
    saveShot(QStringLiteral("photo-viewer-web-photo"));

    // A narrower window keeps the picture it has; a wider one than the
    // picture loads it again, wide enough.
    window->resize(1200, 900);
    ASSERT_TRUE(waitUntil([&] { return photo->width() == 1200 - 2 * SitePhotoViewer::margin; }));
    EXPECT_EQ(photo->pictureSize().width(), wide);
    window->resize(2000, 1000);
    ASSERT_TRUE(waitUntil([&] { return photo->pictureSize().width() >= deviceWidth(2000); }));
    EXPECT_LE(photo->pictureSize().width(), 3000);
    EXPECT_EQ(fetches(), 2u) << "nothing loaded for the narrower window";
}

INSTANTIATE_TEST_SUITE_P(Themes, WebPhotoViewerTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

TEST_F(PhotoViewerTest, RootModalSheetHandsBackWhatItsContentClosesWith)
{
    std::optional<QVariant> result;
    QPointer<QPushButton> pick;
    const std::function<QWidget *(QWidget *)> builder = [&](QWidget *sheet) {
        pick = new QPushButton(QStringLiteral("Pick"), sheet);
        QObject::connect(pick, &QPushButton::clicked, pick, [&] { OverlayHost::close(pick, QVariant(7)); });
        return pick.data();
    };
    auto task = collectInto(showRootModalSheet(window.get(), builder), &result);
    ASSERT_TRUE(waitUntil([&] { return pick && pick->isVisible(); }));
    EXPECT_EQ(host->topContent()->objectName(), QStringLiteral("root-modal-sheet"));
    EXPECT_GE(pick->mapTo(window.get(), QPoint(0, 0)).y(), 400) << "the sheet lies along the bottom";
    click(pick);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->toInt(), 7);
}
