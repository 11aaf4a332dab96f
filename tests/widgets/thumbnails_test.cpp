// The small pictures of media: thumbnails of viewer addresses and of bytes,
// library items and logbook frames fetched through the byte cache of the
// local API server, and remote photos stepping through their fallbacks.

#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/qt_print.h"
#include "support/ui_test.h"
#include "support/png_bytes.h"
#include "theme/glass_panel.h"
#include "widgets/bytes_thumb.h"
#include "widgets/library_media_thumb.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/network_image_loader.h"
#include "widgets/photo_viewer.h"
#include "widgets/remote_photo.h"
#include "widgets/taxon_thumb.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Notes the ink of the surfaces it is handed in *seenInk, so a test can tell which colours a frame
// built its content with. A later build overwrites the earlier value, so seenInk holds the latest
// one only. The pointer must not be null and must outlive the frame that keeps the builder. The
// label is returned without a parent.
QLabel *labelBuilder(const VelkoSurfaces &surfaces, QColor *seenInk)
{
    *seenInk = surfaces.ink;
    auto *label = new QLabel(QStringLiteral("Blue Hole"));
    label->setObjectName(QStringLiteral("frame-content"));
    return label;
}

} // namespace

// Runs one table of addresses through MediaThumb and checks the kind it settles on and the size it
// keeps. The size must stay 120 × 88 for failed addresses too, so a bad one cannot shift the
// layout around it.
TEST(MediaThumb, EachKindOfAddressGetsItsPicture)
{
    // Base64 is plain ASCII, so fromLatin1 loses nothing.
    const QString png = QString::fromLatin1(pngBytes(Qt::red).toBase64());
    // A video is told by its file ending, by its data type or by a type in the query. The failing
    // data addresses break at different steps: no comma, no media type in front of good picture
    // data, characters outside the base64 alphabet, and base64 that is well formed but gives three
    // bytes, too few even for a PNG's eight-byte signature. The asset addresses fail because one
    // climbs out with ".." and the other is absolute.
    const struct
    {
        QString address;
        MediaThumb::Kind kind;
    } cases[] = {
        {QStringLiteral("https://cdn.example/dive.mp4"), MediaThumb::Kind::Video},
        {QStringLiteral("data:video/webm;base64,AAAA"), MediaThumb::Kind::Video},
        {QStringLiteral("https://cdn.example/x?type=video/abc"), MediaThumb::Kind::Video},
        {QStringLiteral("placeholder:m1"), MediaThumb::Kind::Placeholder},
        {QStringLiteral("data:image/png;base64,") + png, MediaThumb::Kind::Picture},
        {QStringLiteral("data:image/png;base64"), MediaThumb::Kind::Failed},
        {QStringLiteral("data:,") + png, MediaThumb::Kind::Failed},
        {QStringLiteral("data:image/png;base64,@@") + png, MediaThumb::Kind::Failed},
        {QStringLiteral("data:image/png;base64,YWJj"), MediaThumb::Kind::Failed},
        {QStringLiteral("asset:brand/../../../etc/passwd"), MediaThumb::Kind::Failed},
        {QStringLiteral("asset:/etc/passwd"), MediaThumb::Kind::Failed},
    };
    for (const auto &c : cases) {
        MediaThumb thumb(c.address, 120, 88);
        // The kinds are compared as ints so that a failure prints readable values, and the address
        // is cut to 60 characters because the data ones carry a whole picture.
        EXPECT_EQ(int(thumb.kind()), int(c.kind)) << c.address.left(60).toStdString();
        EXPECT_EQ(thumb.size(), QSize(120, 88)) << c.address.left(60).toStdString();
        if (c.kind == MediaThumb::Kind::Video) {
            auto *placeholder = thumb.findChild<VideoPlaceholder *>(QStringLiteral("video-placeholder"));
            ASSERT_TRUE(placeholder) << c.address.toStdString();
            EXPECT_EQ(placeholder->iconSize(), 32);
        }
    }
}

// Patches the size fields of a real one-pixel PNG and repairs its checksum, so the file is well
// formed up to its header and only the claimed size can be the reason for refusing it.
TEST(MediaThumb, AHugeDataPictureIsRefusedNotDecoded)
{
    // A PNG whose header claims 40000 × 40000 pixels (6.4 GB decoded).
    QByteArray bytes = pngBytes(Qt::red, QSize(1, 1));
    // PNG stores its integers with the high byte first. For 40000, which is 0x9C40, the four bytes
    // written are 00 00 9C 40.
    const auto put32 = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    // The signature takes 8 bytes, the chunk's length 4 and its type 4, which puts the width at
    // offset 16 and the height at 20.
    put32(16, 40000);
    put32(20, 40000);
    // The header chunk's CRC over its type and data, so only the size is wrong.
    quint32 crc = 0xFFFFFFFFu;
    // Offsets 12 to 28 are the 4 type bytes and the 13 data bytes; the length field before them is
    // not part of the checksum. This has to run after the new sizes are written, since it covers
    // them.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(bytes[i]);
        // One step per bit, lowest first. The term 0u - (crc & 1u) is all ones when the low bit is
        // set and zero otherwise, so the polynomial is mixed in only when a one is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The checksum is stored inverted, right behind the data at 8 + 4 + 4 + 13 = 29. With a stale
    // one the decoder could turn the file down as damaged, and the test would pass without the
    // size ever being looked at.
    put32(29, ~crc);
    EXPECT_TRUE(decodePicture(bytes).isNull());
    // The same bytes through a data address: the null picture from the decoder has to end as the
    // failed kind, not as an empty picture.
    MediaThumb thumb(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64()), 44, 44);
    EXPECT_EQ(int(thumb.kind()), int(MediaThumb::Kind::Failed));
}

// Walks through what BytesThumb shows for no bytes, empty bytes, a video, broken bytes and a good
// picture. Missing and empty bytes both count as no picture, not as a broken one.
TEST(BytesThumb, IconsAndPlaceholdersBySize)
{
    BytesThumb small(std::nullopt, false, 36);
    EXPECT_EQ(small.size(), QSize(36, 36));
    EXPECT_EQ(small.iconSize(), 18);
    EXPECT_FALSE(small.showsPicture());
    // The third argument is the height and also the width unless a fourth gives one: 36 and 72
    // make a box 72 wide and 36 high.
    BytesThumb wide(QByteArray(), false, 36, 72);
    EXPECT_EQ(wide.size(), QSize(72, 36));
    EXPECT_EQ(wide.iconSize(), 22);
    // These bytes would decode well, so the placeholder proves that the video flag is looked at
    // before the bytes.
    BytesThumb video(pngBytes(Qt::red), true, 64);
    ASSERT_TRUE(video.videoPlaceholder()) << "a video's bytes are ignored";
    EXPECT_FALSE(video.showsPicture());
    EXPECT_EQ(video.videoPlaceholder()->iconSize(), 32);
    BytesThumb broken(QByteArray("not a picture"), false, 56);
    EXPECT_TRUE(broken.showsBrokenIcon());
    BytesThumb photo(pngBytes(Qt::blue, QSize(640, 480)), false, 44);
    ASSERT_TRUE(photo.showsPicture());
    // A grab paints the widget into a pixmap without it having to be on screen.
    const QImage shot = photo.grab().toImage();
    EXPECT_GT(shot.pixelColor(22, 22).blue(), 200);

    // The larger icon starts at a width of 50: 50 gives 32 and 49 gives 20. No width at all counts
    // as narrow and gives 20 too.
    const struct
    {
        std::optional<int> width;
        int icon;
    } placeholders[] = {{std::nullopt, 20}, {88, 32}, {50, 32}, {49, 20}};
    // A missing width is printed as -1 in the failure message.
    for (const auto &c : placeholders)
        EXPECT_EQ(VideoPlaceholder(c.width, std::nullopt).iconSize(), c.icon) << c.width.value_or(-1);
}

// Covers the still without a fixed size, whose box is set from outside and may change after the
// first paint, as may its bytes.
TEST(BytesThumb, AStillThatFillsItsBoxIsDecodedAtTheSizeItIsShown)
{
    QWidget box;
    box.resize(400, 300);
    // A size of 0 leaves the still free to take the geometry it is given; a fixed size would hold
    // it against setGeometry. The box is its parent and deletes it.
    auto *still = new BytesThumb(pngBytes(Qt::blue, QSize(1600, 1200)), false, 0, std::nullopt, std::nullopt, 0, &box);
    still->setGeometry(0, 0, 400, 300);
    EXPECT_EQ(still->size(), QSize(400, 300)) << "no fixed size";
    const QImage shot = still->grab().toImage();
    // The point lies 20 px from the right and bottom edges, so a picture drawn smaller than the
    // box would miss it. Picture and box are both 4:3, so nothing needs cropping.
    EXPECT_GT(shot.pixelColor(380, 280).blue(), 200) << "the picture covers the whole box";
    ASSERT_TRUE(still->showsPicture());
    // A larger box decodes again; a broken file shows the broken icon.
    still->setGeometry(0, 0, 800, 600);
    EXPECT_GT(still->grab().toImage().pixelColor(780, 580).blue(), 200);
    still->setBytes(QByteArray("not a picture"));
    // The paint comes before the flags are read, so the checks hold even where the bytes are only
    // decoded for a paint.
    still->grab();
    EXPECT_TRUE(still->showsBrokenIcon());
    EXPECT_FALSE(still->showsPicture());
    still->setBytes(pngBytes(Qt::red, QSize(200, 150)));
    // 200 × 150 is smaller than the 800 × 600 box, so this also shows that a small picture is
    // scaled up to reach the far corner.
    EXPECT_GT(still->grab().toImage().pixelColor(780, 580).red(), 200) << "good bytes after broken ones show";
}

// Counts removals and taps apart, so a click that set off both actions would be noticed.
TEST(RemovablePreview, CaptionLineOnlyWithACaptionAndItsButtonsAct)
{
    // The tooltip is compared with English text further down, so the language is fixed before the
    // widgets are built.
    UiCopy::bind(QStringLiteral("en"));
    int removed = 0;
    int tapped = 0;
    // An empty caption must leave out the label altogether, not make a blank line; captionLabel()
    // is then null.
    RemovablePreview bare(
        pngBytes(Qt::red), false, QString(), [&] { ++removed; }, [&] { ++tapped; });
    EXPECT_FALSE(bare.captionLabel());
    EXPECT_EQ(bare.thumb()->size(), QSize(88, 72));
    RemovablePreview captioned(
        pngBytes(Qt::red), false, QStringLiteral("A very long caption of a photo"), [&] { ++removed; },
        [&] { ++tapped; });
    ASSERT_TRUE(captioned.captionLabel());
    captioned.show();
    // The clicks below need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&captioned));
    auto *remove = captioned.findChild<QAbstractButton *>(QStringLiteral("removable-preview-remove"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Delete"));
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(tapped, 0);
    // The point is relative to the thumb, in its lower left part. The tap count goes from 0 to 1
    // here, after the click on the button left it alone.
    QTest::mouseClick(captioned.thumb(), Qt::LeftButton, {}, QPoint(20, 50));
    EXPECT_EQ(tapped, 1);
}

// Gives the tests a signed-in server holding one red photo, an empty picture cache and an empty
// request log, so that the request counts they check are their own.
class ThumbnailServerTest : public SignedInServerTest
{
protected:
    // The base comes first because the server, the account and the token must exist before the
    // photo is added. The log is cleared last, which keeps anything logged during setup out of the
    // counts.
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        // The loader is shared by the whole process. A picture left in its cache by an earlier
        // test would be served from there, and a test expecting one request would see none.
        NetworkImageLoader::shared().clearCache();
        owner = server->userId(demoEmail);
        photoId = QString::fromStdString(server->addMedia(owner, "image/png", pngBytes(Qt::red).toStdString()));
        server->clearLog();
    }
    // Empties the shared cache while the base fixture is still up, so nothing fetched here reaches
    // the next test.
    void TearDown() override
    {
        NetworkImageLoader::shared().clearCache();
        SignedInServerTest::TearDown();
    }

    // Counts the requests for a photo's content. The log keeps the query apart from the path, so
    // requests for any variant of the photo are counted together.
    size_t contentRequests(const QString &id) const
    {
        return server->requests("GET", "/media/" + id.toStdString() + "/content").size();
    }

    std::string owner;
    QString photoId;
};

// The first three thumbs share one photo id and differ in type, bytes or token, so a single count
// covers them; the fourth is the one that must fetch.
TEST_F(ThumbnailServerTest, LibraryThumbFetchesOnlyAPhotoItHasNoBytesFor)
{
    LogbookMedia photo;
    photo.id = photoId;
    photo.contentType = QStringLiteral("image/png");
    LogbookMedia video = photo;
    video.contentType = QStringLiteral("video/mp4");
    LogbookMedia held = photo;
    held.bytes = pngBytes(Qt::green);

    LibraryMediaThumb videoThumb(video, *api, token, 44);
    LibraryMediaThumb heldThumb(held, *api, token, 44);
    LibraryMediaThumb tokenless(photo, *api, std::nullopt, 44);
    EXPECT_TRUE(waitUntil([&] { return heldThumb.thumb()->showsPicture(); }));
    // A zero count proves nothing while a request may still be on its way, so the count is read
    // only once the traffic has settled.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(contentRequests(photoId), 0u) << "a video, bytes held or no token: nothing is sent";
    EXPECT_TRUE(videoThumb.thumb()->videoPlaceholder());
    EXPECT_FALSE(tokenless.thumb()->showsPicture()) << "the empty fill";

    LibraryMediaThumb fetched(photo, *api, token, 72);
    // Loading is already true when the constructor returns: the thumb starts its fetch itself and
    // needs no call to begin.
    EXPECT_TRUE(fetched.isLoading());
    ASSERT_TRUE(waitUntil([&] { return fetched.thumb()->showsPicture(); }));
    EXPECT_FALSE(fetched.isLoading());
    const auto requests = server->requests("GET", "/media/" + photoId.toStdString() + "/content");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "variant=thumb");
    // A new token or size alone loads nothing again.
    fetched.setMedia(photo, token + QStringLiteral("x"), QStringLiteral("thumb"));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(contentRequests(photoId), 1u);
}

// Follows a frame from glass to photo, then builds a second one for the same address to show that
// both draw on the same cached bytes.
TEST_F(ThumbnailServerTest, FrameOfAContentAddressFetchesTheThumbOnceThroughTheByteCache)
{
    const QString address = QStringLiteral("/media/") + photoId + QStringLiteral("/content");
    // Declared before the frames because their builders write to it through a reference and may
    // run again for as long as the frames live.
    QColor ink;
    LogbookPhotoFrame frame(address, *api, token, false, std::nullopt,
        [&](const VelkoSurfaces &surfaces) { return labelBuilder(surfaces, &ink); });
    frame.resize(360, 64);
    EXPECT_TRUE(frame.glassPanel()) << "glass until the photo arrives";
    ASSERT_TRUE(waitUntil([&] { return frame.showsPhoto(); }));
    EXPECT_FALSE(frame.glassPanel());
    // With a token, a content address goes through the byte cache, so no RemotePhoto is made for
    // it.
    EXPECT_FALSE(frame.remotePhoto());
    EXPECT_EQ(ink, QColor(Qt::white)) << "white ink over the photo";
    const auto requests = server->requests("GET", "/media/" + photoId.toStdString() + "/content");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].query, "variant=thumb");
    EXPECT_TRUE(requests[0].header("authorization"));

    LogbookPhotoFrame second(address, *api, token, false, std::nullopt,
        [&](const VelkoSurfaces &surfaces) { return labelBuilder(surfaces, &ink); });
    ASSERT_TRUE(waitUntil([&] { return second.showsPhoto(); }));
    // The log is not cleared between the two frames, so the count stays at the first frame's
    // single request.
    EXPECT_EQ(contentRequests(photoId), 1u) << "a second frame of the same photo sends nothing";

    // The photo lies under the dark shade: red shows through, darkened.
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QImage shot = frame.grab().toImage();
    const QColor middle = shot.pixelColor(300, 32);
    EXPECT_GT(middle.red(), middle.blue());
    // Pure red would read 255 here; the shade has to bring it below 120 while red still outweighs
    // blue.
    EXPECT_LT(middle.red(), 120);
}

// A frame falls back to RemotePhoto when the address is not a content route or when there is no
// token. Without an address it makes no photo and keeps its glass.
TEST_F(ThumbnailServerTest, FrameLoadsOtherAddressesAndTokenlessOnesAsRemotePhotos)
{
    const QString address = QStringLiteral("/media/") + photoId + QStringLiteral("/content");
    const QString remote = QString::fromStdString(server->baseUrl()) + QStringLiteral("/photos/reef.png");
    QColor ink;
    const auto builder = [&](const VelkoSurfaces &surfaces) { return labelBuilder(surfaces, &ink); };
    LogbookPhotoFrame other(remote, *api, token, false, std::nullopt, builder);
    LogbookPhotoFrame tokenless(address, *api, std::nullopt, false, std::nullopt, builder);
    // True before anything has loaded: showsPhoto() tells that the frame is laid out for a photo,
    // not that a picture has arrived. That is why it still holds below, after the chain has run
    // out.
    EXPECT_TRUE(other.showsPhoto());
    ASSERT_TRUE(other.remotePhoto());
    ASSERT_TRUE(tokenless.remotePhoto());
    EXPECT_TRUE(other.remotePhoto()->chain().attempts().size() >= 1);
    ASSERT_TRUE(waitUntil([&] { return tokenless.remotePhoto()->chain().exhausted(); }))
        << "without a token the content route refuses; the frame keeps its shade over an empty photo";
    EXPECT_TRUE(tokenless.showsPhoto());
    for (const auto &request : server->requests("GET", "/media/" + photoId.toStdString() + "/content"))
        EXPECT_FALSE(request.header("authorization")) << "a remote photo never carries the token";

    LogbookPhotoFrame none(std::nullopt, *api, token, false, std::nullopt, builder);
    EXPECT_FALSE(none.showsPhoto());
    EXPECT_TRUE(none.glassPanel());
    // The frames in this test share one ink variable, so it is read right after this frame is
    // built, before the next one overwrites it.
    EXPECT_EQ(ink, VelkoSurfaces::light().ink) << "the theme's colours without a photo";
    EXPECT_EQ(none.border().second, 0);

    // Selected and accented at once: the selection wins, and the red accent does not show in the
    // border.
    LogbookPhotoFrame selected(std::nullopt, *api, token, true, QColor(Qt::red), builder);
    EXPECT_EQ(selected.border(), std::make_pair(QColor(0x14, 0xB8, 0xA6), 1.6));
    selected.resize(300, 64);
    const QImage shot = selected.grab().toImage();
    const QColor edge = shot.pixelColor(150, 0);
    EXPECT_GT(edge.green(), 120) << "the teal border along the top";
    EXPECT_GT(edge.blue(), 100);
    LogbookPhotoFrame accented(std::nullopt, *api, token, false, QColor(Qt::red), builder);
    EXPECT_EQ(accented.border().second, 1.2);
    // QColor keeps alpha as a 16-bit integer, so 0.55 does not come back exactly.
    EXPECT_NEAR(accented.border().first.alphaF(), 0.55, 0.01);
}

// Makes the photo addresses fail and reads back the whole chain: the https form first, then the
// address as given, then the address without its size suffix, then that one over https.
TEST_F(ThumbnailServerTest, RemotePhotoTriesEachFallbackWithThenWithoutTheDecodeWidth)
{
    const std::string base = server->baseUrl();
    localapi::ScriptedAnswer missing;
    missing.path = "/photos/*";
    missing.status = 404;
    // With -1 the answer does not run out, which the two photos below need, as they ask for these
    // paths several times.
    missing.times = -1;
    server->script(missing);
    const QString http = QString::fromStdString(base) + QStringLiteral("/photos/reef-640x480.jpg");
    const QString plain = QString::fromStdString(base) + QStringLiteral("/photos/reef.jpg");
    const QString secure = QStringLiteral("https://") + http.mid(7);
    const QString securePlain = QStringLiteral("https://") + plain.mid(7);

    auto *fallback = new QLabel(QStringLiteral("none"));
    RemotePhoto photo(http, 480, fallback);
    ASSERT_TRUE(waitUntil([&] { return photo.chain().exhausted(); }, 15000));
    // Four addresses with two tries each make eight attempts. The flag tells whether the decode
    // width was used; the try with it comes first. The order matters here, not only the contents.
    const QList<RemotePhotoChain::Attempt> expected = {
        {secure, true},
        {secure, false},
        {http, true},
        {http, false},
        {plain, true},
        {plain, false},
        {securePlain, true},
        {securePlain, false},
    };
    EXPECT_EQ(photo.chain().attempts(), expected);
    // Two of the four tries for this file name are plain http and reach the log. The https ones
    // fail against a server that speaks plain http, before there is a request to record.
    EXPECT_EQ(server->requests("GET", "/photos/reef-640x480.jpg").size(), 2u);
    EXPECT_EQ(server->requests("GET", "/photos/reef.jpg").size(), 2u);
    for (const auto &request : server->requestLog())
        EXPECT_FALSE(request.header("authorization")) << request.path;
    EXPECT_FALSE(photo.hasPicture());
    // The photo itself is never shown, so isVisible() would be false either way; isHidden() tells
    // whether the fallback was hidden on purpose.
    EXPECT_FALSE(photo.fallback()->isHidden()) << "the fallback shows";

    RemotePhoto unwidthed(http, std::nullopt, nullptr);
    ASSERT_TRUE(waitUntil([&] { return unwidthed.chain().exhausted(); }, 15000));
    EXPECT_EQ(unwidthed.chain().attempts().size(), 4u) << "without a width each address is tried once";
}

// Checks the size a picture is decoded at, then which addresses leave a circle with its icon.
TEST_F(ThumbnailServerTest, RemotePhotoDecodesAtTheWidthAskedForAndCirclesShowTheirIcon)
{
    localapi::ScriptedAnswer picture;
    picture.path = "/photos/wide.png";
    picture.status = 200;
    picture.body = pngBytes(Qt::green, QSize(1600, 1200)).toStdString();
    picture.headers = {{"Content-Type", "image/png"}};
    picture.times = -1;
    server->script(picture);
    const QString address = QString::fromStdString(server->baseUrl()) + QStringLiteral("/photos/wide.png");
    RemotePhoto photo(address, 120, nullptr);
    ASSERT_TRUE(waitUntil([&] { return photo.hasPicture(); }, 15000));
    // The height follows from the proportions: 1200 × 120 / 1600 = 90.
    EXPECT_EQ(photo.chain().picture().size(), QSize(120, 90)) << "decoded at 120 px wide, never at full size";
    // The name is the address and flag of the attempt that succeeded: plain http with the decode
    // width, reached after the two https tries.
    EXPECT_EQ(photo.objectName(), address + QStringLiteral("-true"));

    RemoteCirclePhoto none(Qt::darkCyan, 0xe7fd, std::nullopt);
    RemoteCirclePhoto placeholder(Qt::darkCyan, 0xe7fd, QStringLiteral("placeholder:m1"));
    EXPECT_TRUE(none.showsIcon());
    EXPECT_TRUE(placeholder.showsIcon());
    EXPECT_EQ(none.size(), QSize(36, 36));
    RemoteCirclePhoto circle(Qt::darkCyan, 0xe7fd, address);
    // With a real address the icon is gone at once, before the picture has arrived.
    EXPECT_FALSE(circle.showsIcon());
    ASSERT_TRUE(waitUntil([&] { return circle.hasPicture(); }, 15000));
}

// Compares the square life form with the round one, for addresses that load, fail, are
// placeholders or are missing.
TEST_F(ThumbnailServerTest, SpeciesThumbsShowThePictureElseTheirFallback)
{
    localapi::ScriptedAnswer picture;
    picture.path = "/photos/fish.png";
    picture.status = 200;
    picture.body = pngBytes(Qt::green, QSize(104, 104)).toStdString();
    picture.headers = {{"Content-Type", "image/png"}};
    picture.times = -1;
    server->script(picture);
    const QString address = QString::fromStdString(server->baseUrl()) + QStringLiteral("/photos/fish.png");
    // The scripted answer matches fish.png alone, so this address finds no picture.
    const QString missing = QString::fromStdString(server->baseUrl()) + QStringLiteral("/photos/none.png");
    constexpr char16_t fish = 0xf1ea;

    // The life form: square with rounded corners, the kingdom's icon without a real picture.
    std::unique_ptr<TaxonThumb> placeholder(
        TaxonThumb::life(QStringLiteral("placeholder:plantae"), QStringLiteral("plantae"), 52));
    std::unique_ptr<TaxonThumb> failing(TaxonThumb::life(missing, QStringLiteral("algae"), 52));
    std::unique_ptr<TaxonThumb> animal(TaxonThumb::life(std::nullopt, QStringLiteral("animalia"), 52));
    std::unique_ptr<TaxonThumb> loaded(TaxonThumb::life(address, QStringLiteral("animalia"), 52));
    EXPECT_EQ(placeholder->size(), QSize(52, 52));
    EXPECT_TRUE(placeholder->isLifeForm());
    EXPECT_TRUE(placeholder->showsFallback());
    EXPECT_FALSE(placeholder->findChild<RemotePhoto *>()) << "a placeholder address is fetched from nowhere";
    EXPECT_EQ(animal->fallbackIcon(), fish);
    EXPECT_NE(placeholder->fallbackIcon(), fish);
    EXPECT_NE(failing->fallbackIcon(), fish);
    EXPECT_NE(failing->fallbackIcon(), placeholder->fallbackIcon());
    auto *failingPhoto = failing->findChild<RemotePhoto *>();
    ASSERT_TRUE(failingPhoto);
    // Waits for the whole chain to fail; the fallback shows during loading as well, so an earlier
    // check would say nothing about the failure.
    ASSERT_TRUE(waitUntil([&] { return failingPhoto->chain().exhausted(); }, 15000));
    EXPECT_TRUE(failing->showsFallback());
    loaded->show();
    ASSERT_TRUE(waitUntil([&] { return !loaded->showsFallback(); }, 15000));
    // The picture covers the square up to its corners, but not the corner itself.
    const QImage shot = loaded->grab().toImage();
    EXPECT_EQ(shot.pixelColor(26, 1).green(), 255);
    EXPECT_NE(shot.pixelColor(0, 0), QColor(Qt::green));
    // (6, 6) tells the two shapes apart. From the centre (26, 26) the middle of that pixel is
    // about 27.6 px away, beyond the circle's radius of 26, yet it lies within the square's
    // rounded corner. Here it must be green, and in the round form below it must not be.
    EXPECT_EQ(shot.pixelColor(6, 6).green(), 255);

    // The dive editor's round form keeps its fish and its circle.
    TaxonThumb round(address, 52);
    round.show();
    EXPECT_FALSE(round.isLifeForm());
    EXPECT_EQ(round.fallbackIcon(), fish);
    ASSERT_TRUE(waitUntil([&] { return !round.showsFallback(); }, 15000));
    const QImage circle = round.grab().toImage();
    EXPECT_EQ(circle.pixelColor(26, 1).green(), 255);
    EXPECT_NE(circle.pixelColor(6, 6), QColor(Qt::green)) << "outside the circle";
    TaxonThumb roundPlaceholder(QStringLiteral("placeholder:x"), 36);
    EXPECT_TRUE(roundPlaceholder.showsFallback());
}

// Fills the book beyond its limit while one address keeps being asked for, as a row that stays in
// sight while others scroll past.
TEST_F(ThumbnailServerTest, PaintedRowsKeepTheSourcesOfAFewScreensOnly)
{
    LogbookPhotoBook book(*api);
    const QString address = QStringLiteral("/media/") + photoId + QStringLiteral("/content");
    book.setTokenSource([this] { return std::optional<QString>(token); });
    // The book owns its sources and may drop one when others are added, so a pointer like this is
    // good only while its address keeps being asked for.
    LogbookPhotoSource *first = book.source(address);
    ASSERT_TRUE(waitUntil([&] { return first->hasPhoto() && !first->failed(); }));
    EXPECT_FALSE(first->pictureFor(QSize(360, 56)).isNull());
    // Ten more than the book holds, so sources have to be dropped. Asking for the photo at every
    // eighth step renews its place; without that it would be the oldest entry and the first to go,
    // and the pointer comparison would fail.
    for (int i = 0; i < LogbookPhotoBook::maxSources + 10; ++i) {
        book.source(QStringLiteral("placeholder:p%1").arg(i));
        if (i % 8 == 0) {
            EXPECT_EQ(book.source(address), first) << "a row in sight keeps its source";
        }
    }
    // Exactly the limit, not below it: the book drops only as many as it must.
    EXPECT_EQ(book.size(), LogbookPhotoBook::maxSources);
    EXPECT_EQ(contentRequests(photoId), 1u);
}
