#pragma once

// Decoding of pictures the app is handed (media bytes, answers of outside
// servers, addresses from server data). A picture is decoded at the size it
// is shown, never larger than its own size, and one whose full decode would
// take more memory than a picture on screen can need is refused: a hostile
// or broken source gives a null image, never a crash or an exhausted heap.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// The most memory a single decode may take (32-bit pixels of its full size).
inline constexpr qint64 kMaxDecodeBytes = 128LL * 1024 * 1024;
// The longest "data:" address text decoded (its Base64 part).
inline constexpr qsizetype kMaxDataAddressLength = 16 * 1024 * 1024;

struct DecodeSize
{
    // Decode this many pixels wide (aspect kept); 0: no width asked for.
    int width = 0;
    // Decode just large enough to cover this box (aspect kept); empty: none.
    QSize cover;
};

// The picture in bytes at the requested size (never upscaled), or a null
// image when the bytes are no picture or too large to decode.
QImage decodePicture(const QByteArray &bytes, DecodeSize size = {});

// The bytes of a "data:" address: the Base64 text after its first comma.
// None when there is no comma after "data:", the text is not strict Base64
// or it is longer than kMaxDataAddressLength.
std::optional<QByteArray> dataAddressBytes(const QString &address);

// The compiled-in resource an "asset:" address names (":/assets/..."): only
// a relative path without ".." segments; anything else names nothing, so an
// address from server data never opens a file of the disk.
std::optional<QString> assetResourcePath(const QString &address);

class QPainter;
class QRectF;

// A picture drawn covering a box (aspect kept, the overflow cut off), scaled
// once per box size and kept: painting it again costs a copy of pixels, not a
// new scaling of the source.
class CoverPicture
{
public:
    CoverPicture() = default;
    explicit CoverPicture(QImage source)
        : m_source(std::move(source))
    { }

    bool isNull() const { return m_source.isNull(); }
    const QImage &source() const { return m_source; }
    // Smooth scaling (medium quality) or fast (low quality).
    void setSmooth(bool smooth) { m_smooth = smooth; }

    // The source scaled to cover size device pixels, centred and cut to it.
    const QImage &scaledTo(QSize devicePixels) const;
    // Draws the picture covering box (logical units) with the painter's device pixel ratio.
    void draw(QPainter &painter, const QRectF &box) const;

private:
    QImage m_source;
    bool m_smooth = true;
    mutable QImage m_scaled;
};
