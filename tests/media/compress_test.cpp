// Size limits and recompression of picked files, on images the tests make.

#include "media/compress.h"
#include "media/exif_block.h"

#include "media_images.h"

#include <QImageReader>

#include <libexif/exif-data.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Feeds images and raw byte blocks made in memory to the compression functions, then decodes or
// parses what comes back. Results that should pass untouched are compared whole, as bytes, name
// and type; recompressed ones are judged by size, corner colours and metadata. Two decoders
// matter: decodeImage shows the pixels as stored, while readUpright applies the EXIF orientation
// first, so comparing them reveals whether a turn is in the pixels or just in the tag. EXIF input
// is built, and EXIF output read, with libexif.
QImage readUpright(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

TEST(CompressImageBytes, KeepsSmallPhotosAndShrinksLargeOnes)
{
    // A photo within the edge and under the threshold passes as it came.
    const QByteArray small = encodeImage(cornerImage(1600, 1200), "jpeg", 95);
    // Guards the fixture: a file above the threshold would be recompressed, and the comparison
    // below would test another path.
    ASSERT_LE(small.size(), MediaLimits::recompressThreshold);
    EXPECT_EQ(compressImageBytes(small, QStringLiteral("image/jpeg"), QStringLiteral("IMG_1.jpeg")),
        (CompressedMedia{small, QStringLiteral("IMG_1.jpeg"), QStringLiteral("image/jpeg")}));

    // A 12-megapixel photo comes down to the longest edge, as JPEG.
    const QByteArray large = encodeImage(cornerImage(4000, 3000), "png");
    // The scale is 2048 / 4000 = 0.512, which takes 3000 to 1536 and keeps the proportions. The
    // name and type have to change along with the bytes, since a PNG went in and a JPEG comes out.
    const CompressedMedia shrunk = compressImageBytes(large, QStringLiteral("image/png"), QStringLiteral("reef.png"));
    EXPECT_EQ(shrunk.filename, QStringLiteral("reef.jpg"));
    EXPECT_EQ(shrunk.contentType, QStringLiteral("image/jpeg"));
    EXPECT_TRUE(shrunk.bytes.startsWith("\xFF\xD8"));
    const QImage shown = decodeImage(shrunk.bytes);
    EXPECT_EQ(shown.size(), QSize(2048, 1536));
    // The coloured corners are an eighth of each side, 256 by 192 pixels after scaling, so a point
    // about 10 pixels in is well clear of their blurred borders. Red at the top left and blue at
    // the bottom right show that the picture was neither turned nor cropped.
    EXPECT_TRUE(near(shown.pixelColor(10, 10), Qt::red));
    EXPECT_TRUE(near(shown.pixelColor(2037, 1525), Qt::blue));

    // Portrait: the height is the long edge.
    const CompressedMedia tall = compressImageBytes(
        encodeImage(cornerImage(3000, 4000), "jpeg", 90), QStringLiteral("image/jpeg"), QStringLiteral("t.jpg"));
    EXPECT_EQ(decodeImage(tall.bytes).size(), QSize(1536, 2048));
}

TEST(CompressImageBytes, ReencodesWithinTheEdgeOnlyWhenTheJpegIsShorter)
{
    // Colour noise: the JPEG is far shorter than the PNG, and replaces it.
    const QByteArray colour = encodeImage(noiseImage(1000, 1000), "png");
    // Random colours hardly compress without loss: a million pixels of three bytes make a PNG of
    // about 3 MB. The picture is within the longest edge, so its file size is the sole reason to
    // encode it again.
    ASSERT_GT(colour.size(), 1'000'000);
    const CompressedMedia replaced = compressImageBytes(colour, QStringLiteral("image/png"), QStringLiteral("a.png"));
    EXPECT_EQ(replaced.filename, QStringLiteral("a.jpg"));
    EXPECT_LT(replaced.bytes.size(), colour.size());
    // Replacing the format must not resize a picture that already fits.
    EXPECT_EQ(decodeImage(replaced.bytes).size(), QSize(1000, 1000));

    // Black and white noise: a one-bit PNG beats any JPEG, so it stays.
    const QByteArray mono = encodeImage(noiseImage(2000, 2000, QImage::Format_Mono), "png");
    // One bit per pixel makes 2000 * 2000 / 8 = 500,000 bytes, enough to pass the threshold.
    // Without this check the file might be kept for being small and not because the JPEG was
    // longer.
    ASSERT_GT(mono.size(), MediaLimits::recompressThreshold);
    EXPECT_EQ(compressImageBytes(mono, QStringLiteral("image/png"), QStringLiteral("b.png")),
        (CompressedMedia{mono, QStringLiteral("b.png"), QStringLiteral("image/png")}));
}

TEST(CompressImageBytes, UndecodableAndEmptyBytesPassUnchanged)
{
    // The start of a HEIC file (which Qt does not read) and a long body.
    const QByteArray heic = QByteArray("\0\0\0\x18"
                                       "ftypheic",
                                12)
        + QByteArray(600'000, 'h');
    // The array above is built with an explicit length of 12 because its text starts with zero
    // bytes and would otherwise end at the first one. A failed decode has to hand back the
    // original name and type as well, or a HEIC body would travel under a JPEG label.
    EXPECT_EQ(compressImageBytes(heic, QStringLiteral("image/heic"), QStringLiteral("x.heic")),
        (CompressedMedia{heic, QStringLiteral("x.heic"), QStringLiteral("image/heic")}));
    // Empty input is returned empty with its name and type, not reported as an error.
    EXPECT_EQ(compressImageBytes({}, QStringLiteral("image/jpeg"), QStringLiteral("e.jpg")),
        (CompressedMedia{{}, QStringLiteral("e.jpg"), QStringLiteral("image/jpeg")}));
}

TEST(CompressMediaItems, AppliesTheLimitsByKind)
{
    // The sizes come in pairs around each limit. A file exactly at a limit is still within it and
    // one byte more is over. The 'x' bytes do not decode as an image, so compression cannot bring
    // this one below the limit.
    const QByteArray undecodableTooLarge(MediaLimits::fileLimit + 1, 'x');
    const QByteArray atVideoLimit(MediaLimits::videoLimit, '\0');
    const QByteArray overVideoLimit(MediaLimits::videoLimit + 1, '\0');
    const QByteArray atWarning(MediaLimits::videoWarning, '\0');
    const QByteArray overWarning(MediaLimits::videoWarning + 1, '\0');
    const QByteArray webm(25'000'000, '\0');
    const QByteArray pdf(MediaLimits::fileLimit + 1, '%');
    const QByteArray doc(1000, 'd');
    const QByteArray undecodable(700, 'u');

    // Two items carry the general type application/octet-stream, so their extension alone marks
    // them as videos, in upper case too for clip.M4V. Kind matters because videos have their own
    // limit, warning and list of refusals.
    const MediaCompressResult result = compressMediaItems({
        {undecodable, QStringLiteral("image/heic"), QStringLiteral("small.heic")},
        {undecodableTooLarge, QStringLiteral("image/heic"), QStringLiteral("big.heic")},
        {atVideoLimit, QStringLiteral("video/mp4"), QStringLiteral("limit.mp4")},
        {overVideoLimit, QStringLiteral("video/quicktime"), QStringLiteral("over.mov")},
        {atWarning, QStringLiteral("VIDEO/MP4"), QStringLiteral("twelve.mp4")},
        {overWarning, QStringLiteral("application/octet-stream"), QStringLiteral("clip.M4V")},
        {webm, QStringLiteral("application/octet-stream"), QStringLiteral("dive.webm")},
        {pdf, QStringLiteral("application/pdf"), QStringLiteral("log.pdf")},
        {doc, QStringLiteral("application/pdf"), QStringLiteral("card.pdf")},
    });

    QStringList accepted;
    for (const CompressedMedia &item : result.items)
        accepted << item.filename;
    // Accepted items keep the order they were given in, with the refused ones simply missing.
    EXPECT_EQ(accepted, QStringList({"small.heic", "limit.mp4", "twelve.mp4", "clip.M4V", "dive.webm", "card.pdf"}));
    EXPECT_EQ(result.items[0].bytes, undecodable);
    // A large video is a warning and not a refusal, so these three names are in the accepted list
    // as well. twelve.mp4 is exactly at the warning size and is absent.
    EXPECT_EQ(result.largeVideos, QStringList({"limit.mp4", "clip.M4V", "dive.webm"}));
    EXPECT_EQ(result.tooLarge, QStringList({"big.heic", "log.pdf"}));
    // A refused video is listed here and not in tooLarge, which lets a caller word the two
    // messages differently.
    EXPECT_EQ(result.tooLargeVideos, QStringList({"over.mov"}));
}

TEST(JpegFilename, CutsTheLastExtensionAfterTheFirstCharacter)
{
    // Surrounding spaces are trimmed first, and a name with nothing left becomes photo. Then the
    // text from the last dot is cut, unless that dot is the first character: a.b.heic loses .heic,
    // while .hidden is taken as a whole name and gets .jpg added.
    const struct
    {
        const char *name;
        const char *jpeg;
    } cases[] = {
        {"reef.png", "reef.jpg"},
        {"a.b.heic", "a.b.jpg"},
        {".hidden", ".hidden.jpg"},
        {"  shark.JPEG  ", "shark.jpg"},
        {"noext", "noext.jpg"},
        {"", "photo.jpg"},
        {"   ", "photo.jpg"},
        {"trailing.", "trailing.jpg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jpegFilename(QString::fromUtf8(c.name)), QString::fromUtf8(c.jpeg)) << c.name;
}

// EXIF built with libexif, independent of the code under test.
namespace {

// libexif objects are reference counted, so the smart pointer has to give up its reference through
// the library and not with delete.
struct ExifDeleter
{
    void operator()(ExifData *data) const { exif_data_unref(data); }
};
using ExifPtr = std::unique_ptr<ExifData, ExifDeleter>;

// Adds an empty entry to one directory of the EXIF data and returns it for the caller to fill. The
// returned pointer is borrowed: it stays valid as long as data holds the entry.
ExifEntry *addEntry(ExifData *data, ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned components)
{
    ExifMem *mem = exif_mem_new_default();
    ExifEntry *entry = exif_entry_new_mem(mem);
    // The size is in bytes, the component count in values: three RATIONAL components of 8 bytes
    // make 24.
    const unsigned size = exif_format_get_size(format) * components;
    // The value buffer comes from the same allocator as the entry, because the entry frees it
    // through that allocator when it is released.
    entry->data = static_cast<unsigned char *>(exif_mem_alloc(mem, size));
    entry->size = size;
    entry->tag = tag;
    entry->components = components;
    entry->format = format;
    // The directory takes its own reference here, so the two local ones can be dropped. Releasing
    // the entry before this call would destroy it.
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_mem_unref(mem);
    exif_entry_unref(entry);
    return entry;
}

// EXIF counts the closing zero byte as part of a text, so "DiveCam" is stored with 8 components.
void setAscii(ExifData *data, ExifIfd ifd, ExifTag tag, const char *text)
{
    ExifEntry *entry = addEntry(data, ifd, tag, EXIF_FORMAT_ASCII, unsigned(strlen(text)) + 1);
    memcpy(entry->data, text, strlen(text) + 1);
}

// Orientation 6 (the camera was turned clockwise), a time taken and a position.
QByteArray phoneExif()
{
    ExifPtr data(exif_data_new());
    // The number setters below write raw bytes in the order they are passed, and a reader decodes
    // them by the order of the whole block. Fixing it first and reading it back keeps the two
    // equal.
    exif_data_set_byte_order(data.get(), EXIF_BYTE_ORDER_MOTOROLA);
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    ExifEntry *orientation = addEntry(data.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, 1);
    exif_set_short(orientation->data, order, 6);
    setAscii(data.get(), EXIF_IFD_0, EXIF_TAG_MAKE, "DiveCam");
    setAscii(data.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2025:06:01 10:15:30");
    // GPS tags are plain numbers in libexif, not members of ExifTag, hence the casts.
    setAscii(data.get(), EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE_REF), "N");
    ExifEntry *latitude = addEntry(data.get(), EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, 3);
    // Degrees, minutes and seconds as fractions: 12, 9 and 3000/100 = 30, or about 12.158 degrees.
    // Each fraction takes 8 bytes, a 4-byte numerator and denominator, which gives the step in the
    // loop.
    const ExifRational parts[] = {{12, 1}, {9, 1}, {3000, 100}};
    for (int i = 0; i < 3; ++i)
        exif_set_rational(latitude->data + 8 * i, order, parts[i]);
    unsigned char *bytes = nullptr;
    unsigned int size = 0;
    // The library allocates the output and leaves it to the caller, so it is copied into the
    // QByteArray before being freed.
    exif_data_save_data(data.get(), &bytes, &size);
    QByteArray payload(reinterpret_cast<const char *>(bytes), qsizetype(size));
    free(bytes);
    return payload;
}

// Returns the value as libexif formats it for display, or an empty string when the tag is missing,
// so a lost tag shows up as a failed comparison and not a crash.
QString exifText(ExifData *data, ExifIfd ifd, ExifTag tag)
{
    ExifEntry *entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (!entry)
        return {};
    char value[128] = {};
    exif_entry_get_value(entry, value, sizeof value);
    return QString::fromUtf8(value);
}

} // namespace

TEST(CompressImageBytes, TurnsPhonePhotosUprightAndKeepsTheirExif)
{
    // The phone stored the picture lying on its side and says so in the EXIF.
    const QImage upright = cornerImage(1800, 2400);
    // Negative angles turn counter-clockwise in Qt, so a viewer must turn the stored picture 90
    // degrees clockwise, which is what orientation 6 asks for.
    const QImage stored = upright.transformed(QTransform().rotate(-90));
    ASSERT_EQ(stored.size(), QSize(2400, 1800));
    const QByteArray photo = withExifPayload(encodeImage(stored, "jpeg", 90), phoneExif());
    QByteArray probe = photo;
    QBuffer probeBuffer(&probe);
    // Confirms that Qt reads the handmade EXIF block as a quarter turn. If it did not, the photo
    // would count as already upright and the rest would prove nothing.
    ASSERT_EQ(QImageReader(&probeBuffer).transformation(), QImageIOHandler::TransformationRotate90);
    ASSERT_EQ(readUpright(photo).size(), QSize(1800, 2400));

    const CompressedMedia shrunk = compressImageBytes(photo, QStringLiteral("image/jpeg"), QStringLiteral("p.jpg"));

    // Upright in the pixels themselves, whether a viewer reads the orientation or not.
    const QImage plain = decodeImage(shrunk.bytes);
    // The longest edge goes from 2400 to 2048, and 1800 * 2048 / 2400 = 1536. A result of 2048 by
    // 1536 would mean the turn was left to the viewer.
    ASSERT_EQ(plain.size(), QSize(1536, 2048));
    EXPECT_TRUE(near(plain.pixelColor(8, 8), Qt::red));
    EXPECT_TRUE(near(plain.pixelColor(1527, 2039), Qt::blue));
    // Had the old orientation been copied along with the rest of the EXIF, this reader would turn
    // the picture a second time and swap its sides.
    EXPECT_EQ(readUpright(shrunk.bytes).size(), QSize(1536, 2048)) << "the orientation says upright";

    ExifPtr exif(exif_data_new_from_data(
        reinterpret_cast<const unsigned char *>(shrunk.bytes.constData()), unsigned(shrunk.bytes.size())));
    ASSERT_TRUE(exif);
    ExifEntry *orientation = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    ASSERT_TRUE(orientation);
    // Orientation 1 means no turn. The value is read in the byte order of the returned block.
    EXPECT_EQ(exif_get_short(orientation->data, exif_data_get_byte_order(exif.get())), 1);
    EXPECT_EQ(exifText(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), "2025:06:01 10:15:30");
    EXPECT_EQ(exifText(exif.get(), EXIF_IFD_0, EXIF_TAG_MAKE), "DiveCam");
    EXPECT_EQ(exifText(exif.get(), EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE_REF)), "N");
    // A missing tag gives an empty string on both sides, so this check keeps the equality below
    // from passing on nothing.
    EXPECT_FALSE(exifText(exif.get(), EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE)).isEmpty());
    EXPECT_EQ(exifText(exif.get(), EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE)),
        exifText(ExifPtr(exif_data_new_from_data(
                             reinterpret_cast<const unsigned char *>(photo.constData()), unsigned(photo.size())))
                     .get(),
            EXIF_IFD_GPS, ExifTag(EXIF_TAG_GPS_LATITUDE)));
}

TEST(ExifBlock, BrokenSegmentsGiveNothingAndChangeNothing)
{
    // An Exif segment claims 0xFFFF bytes inside an array of 10, so the length has to be checked
    // against the real end before the payload is read.
    EXPECT_TRUE(jpegExifPayload(QByteArray("\xFF\xD8\xFF\xE1\xFF\xFF"
                                           "Exif",
                                    10))
                    .isEmpty())
        << "length past the end";
    EXPECT_TRUE(jpegExifPayload(QByteArray("GIF89a")).isEmpty());
    QByteArray truncated("Exif\0\0MM\0\x2A\0\0\0\x08\0\x05", 16); // five entries promised, none there
    const QByteArray before = truncated;
    // The 16 bytes are a 6-byte Exif header, an 8-byte TIFF header pointing to offset 8, and the
    // entry count. The data ends where the first entry should start, so the call must report
    // failure without having written anything.
    EXPECT_FALSE(resetExifOrientation(truncated));
    EXPECT_EQ(truncated, before);
    // With no JPEG to insert the block into, the input is returned as it was.
    EXPECT_EQ(withExifPayload(QByteArray("not a jpeg"), QByteArray("Exif\0\0", 6)), QByteArray("not a jpeg"));
}
