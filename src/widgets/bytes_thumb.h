#pragma once

// Small pictures of media held in memory: a photo's bytes, a video's
// placeholder, and a picked file before it is uploaded.

#include "widgets/image_decode.h"

#include <QByteArray>
#include <QWidget>

#include <functional>
#include <optional>

// The dark box with a play icon that stands for a video. A side left none
// follows the parent.
class VideoPlaceholder : public QWidget
{
    Q_OBJECT
public:
    VideoPlaceholder(std::optional<int> width, std::optional<int> height, QWidget *parent = nullptr);

    // 32 units when the width (44 when none) is at least 50, else 20.
    int iconSize() const { return m_iconSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_iconSize;
};

// A thumbnail of bytes in memory: the picture covering w by h, the video
// placeholder for a video, or the teal empty fill with a photo icon (a
// broken-image icon when the bytes are no picture). The bytes are decoded
// once, at the size shown. A size of 0 without sides makes a still that
// fills the box it is laid out in: decoded when first painted, and again a
// moment after the box outgrew the decoded picture (the old one shows scaled
// meanwhile, so a window dragged wider decodes once, not every frame).
class BytesThumb : public QWidget
{
    Q_OBJECT
public:
    BytesThumb(std::optional<QByteArray> bytes, bool isVideo, int size, std::optional<int> width = std::nullopt,
        std::optional<int> height = std::nullopt, qreal radius = 8, QWidget *parent = nullptr);

    // New bytes: the old picture stays until the new one has decoded.
    void setBytes(std::optional<QByteArray> bytes);

    bool showsPicture() const { return !m_picture.isNull(); }
    bool showsBrokenIcon() const { return m_broken; }
    // 22 units when the width is at least 40, else 18.
    int iconSize() const { return width() >= 40 ? 22 : 18; }
    VideoPlaceholder *videoPlaceholder() const { return m_video; }

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Decodes the bytes to cover the widget's size now.
    void decode();
    // A filling still shown larger than it was decoded for.
    bool outgrown() const;

    std::optional<QByteArray> m_bytes;
    bool m_fills = false;
    // The device pixels the picture was decoded to cover, and whether that
    // gave the source's own size (larger boxes gain nothing then).
    QSize m_decodedFor;
    bool m_wholeSource = false;
    class QTimer *m_redecode = nullptr;
    qreal m_radius;
    bool m_broken = false;
    CoverPicture m_picture;
    VideoPlaceholder *m_video = nullptr;
};

// A picked file before upload: its thumbnail (88 by 72) with a remove button
// over the top right corner, and its caption below when it has one.
class RemovablePreview : public QWidget
{
    Q_OBJECT
public:
    RemovablePreview(QByteArray bytes, bool isVideo, const QString &caption, std::function<void()> onRemove,
        std::function<void()> onTap, QWidget *parent = nullptr);

    BytesThumb *thumb() const { return m_thumb; }
    QWidget *captionLabel() const { return m_caption; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    BytesThumb *m_thumb;
    QWidget *m_caption = nullptr;
    std::function<void()> m_onTap;
};
