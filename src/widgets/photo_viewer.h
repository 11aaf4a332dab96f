#pragma once

// The full-screen viewer of photos and videos, the helpers its callers fill
// its entries with, and the thumbnails of viewer addresses.

#include "api/video_file_cache.h"
#include "widgets/image_decode.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QAbstractButton;
class QVariantAnimation;

// One entry of the viewer.
struct MediaViewItem
{
    // A viewer address: web, "data:", "clip.mov"/"clip.mp4", "asset:" or "placeholder:".
    QString url;
    // The bytes of a video held only in memory.
    std::optional<QByteArray> videoBytes;
    // Request headers of a network video (mediaAuthHeaders).
    std::optional<MediaHeaders> headers;
    // Whether it is a video; none lets the address decide.
    std::optional<bool> isVideo;
    std::optional<QString> mediaId;
    std::optional<QString> contentType;

    bool playsAsVideo() const;
};

// The viewer address of a media record: a video's own web address, else the
// local-video sentinel; a photo's bytes as a data address; else a placeholder.
QString mediaViewerUrl(const QString &contentType, const std::optional<QByteArray> &bytes = std::nullopt,
    const std::optional<QString> &id = std::nullopt, const std::optional<QString> &url = std::nullopt);

// The bearer header for an address of the API's own media content on the API
// base's origin; none for every other address and without a token.
std::optional<MediaHeaders> mediaAuthHeaders(const std::optional<QString> &url, const std::optional<QString> &token);
std::optional<MediaHeaders> mediaAuthHeaders(
    const std::optional<QString> &url, const std::optional<QString> &token, const QString &apiBase);

// Whether an address names a video (".mp4", ".mov", ".webm", ".m4v" or
// "video/" anywhere, in any case).
bool isMediaVideo(const QString &address);

// The picture of a viewer address, decoded from the address (data, asset) or
// loaded from the web without headers. Shared by the viewer and the thumbnails.
class AddressPicture : public QObject
{
    Q_OBJECT
public:
    enum class State { Loading, Picture, Placeholder, Failed };

    // decodeWidth: decode network pictures this many pixels wide (0: up to 1024 a side).
    AddressPicture(const QString &address, int decodeWidth, QObject *parent = nullptr);

    State state() const { return m_state; }
    const QImage &image() const { return m_image; }

signals:
    void changed();

private:
    State m_state = State::Loading;
    QImage m_image;
};

// A photo that zooms: pinched with two fingers between 1.0 and 4.0, double
// clicked to 2.5 and back, dragged while zoomed. Below 1.02 it counts as
// unzoomed and snaps back when the fingers lift.
class ZoomablePhoto : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal zoomedAbove = 1.02;
    static constexpr qreal minScale = 1.0;
    static constexpr qreal maxScale = 4.0;
    static constexpr qreal doubleTapScale = 2.5;

    // A web photo is loaded once the photo shows in its window, decoded as
    // wide as the window in device pixels (the viewer fills the window and
    // zooms into the photo), and again when the window grows past that.
    explicit ZoomablePhoto(const QString &address, QWidget *parent = nullptr);

    qreal scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    bool isZoomed() const { return m_scale > zoomedAbove; }
    AddressPicture::State pictureState() const
    {
        return m_picture ? m_picture->state() : AddressPicture::State::Loading;
    }
    // The decoded picture's size in pixels (empty while there is none).
    QSize pictureSize() const { return m_picture ? m_picture->image().size() : QSize(); }
    // Back to scale 1.0 and no offset, without a report.
    void resetZoom();

    // Called with true while zoomed or pinched, false otherwise.
    std::function<void(bool)> onZoomChanged;
    // A one-finger swipe while unzoomed: the move since the last call, and
    // whether the finger lifted. The viewer pages with it.
    std::function<void(qreal dx, bool finished)> onSwipe;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void contactDown(int id, QPointF position);
    void contactMove(int id, QPointF position);
    void contactUp(int id);
    qreal contactDistance() const;
    void toggleZoom();
    void emitZoom();
    void followWindow();
    void takeIncoming();

    QString m_address;
    bool m_fromWeb = false;
    int m_decodeWidth = 0; // asked of the web photo's newest load
    AddressPicture *m_picture = nullptr; // what shows, once loaded
    AddressPicture *m_incoming = nullptr; // a load at a larger width
    qreal m_scale = 1.0;
    QPointF m_offset;
    QList<std::pair<int, QPointF>> m_contacts;
    std::optional<qreal> m_pinchStartDistance;
    qreal m_pinchStartScale = 1.0;
    std::optional<QPointF> m_dragFrom;
    std::optional<QPointF> m_swipeFrom;
};

// The viewer: one page per entry side by side, stepped with the buttons, the
// arrow keys and drags, wrapping around at both ends; a counter below; close
// at the top right. It fills the overlay layer and draws its black dialog 16
// px in from the edges; a click beside the dialog closes it.
class SitePhotoViewer : public QWidget
{
    Q_OBJECT
public:
    static constexpr int margin = 16;
    static constexpr int animationMs = 220;

    SitePhotoViewer(QList<MediaViewItem> items, int initialIndex, QWidget *parent = nullptr);

    int index() const { return m_index; }
    bool zoomed() const { return m_zoomed; }
    int count() const { return int(m_items.size()); }
    // The page widget of an entry while it is built (pages away from the
    // current one are dropped), else nullptr.
    QWidget *page(int index) const;
    QWidget *pagesArea() const { return m_pagesArea; }
    bool isAnimating() const;

    // Steps by step pages, wrapping around; nothing with fewer than 2 entries.
    void go(int step);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QRect dialogRect() const;
    bool canDrag() const { return m_items.size() >= 2 && !m_zoomed; }
    void setOffset(qreal offset);
    void layoutPages();
    QWidget *makePage(int index);
    void setCurrent(int index);
    void animateTo(int index);
    void dragBy(qreal dx);
    void endDrag();

    QList<MediaViewItem> m_items;
    int m_index;
    bool m_zoomed = false;
    qreal m_offset = 0; // in pages
    QWidget *m_pagesArea;
    QList<QPointer<QWidget>> m_pages;
    QAbstractButton *m_close;
    QAbstractButton *m_prev = nullptr;
    QAbstractButton *m_next = nullptr;
    QLabel *m_counter;
    QVariantAnimation *m_animation;
    std::optional<QPointF> m_dragFrom;
    qreal m_dragStartOffset = 0;
};

// Opens the viewer over the window of context and returns at once (the
// viewer, or nullptr for an empty list, which opens nothing).
SitePhotoViewer *openMediaViewer(QWidget *context, int initialIndex, QList<MediaViewItem> items);
// The viewer of plain addresses.
SitePhotoViewer *openPhotoViewer(QWidget *context, const QStringList &urls, int initialIndex);

// The thumbnail of one viewer address, covering width by height (a side
// left none follows the parent).
class MediaThumb : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Video, Placeholder, Picture, Failed, Loading };

    MediaThumb(const QString &address, std::optional<int> width, std::optional<int> height, QWidget *parent = nullptr);

    Kind kind() const;
    void setCornerRadius(qreal radius) { m_radius = radius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AddressPicture *m_picture = nullptr;
    bool m_video = false;
    CoverPicture m_cover;
    qreal m_radius = 0;
};

QWidget *mediaThumb(const QString &address, std::optional<int> width = std::nullopt,
    std::optional<int> height = std::nullopt, QWidget *parent = nullptr);

// A horizontal strip of thumbnails 88 high, each 120 wide with corners of
// 12, keyed keyPrefix + "-" + index; a click hands the index to onTap.
class MediaStrip : public QWidget
{
    Q_OBJECT
public:
    MediaStrip(
        const QStringList &urls, std::function<void(int)> onTap, const QString &keyPrefix, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(int)> m_onTap;
    QList<QWidget *> m_thumbs;
};
