#pragma once

// The rotate-and-crop page: the user turns a photo in quarter turns and drags
// a crop rectangle over it; Apply hands back a PNG in its place.

#include "media/pick_image.h"
#include "theme/brand_colours.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

// Which part of the crop rectangle a drag moves.
enum class CropHandle { None, Move, NW, NE, SW, SE };

namespace ImageAdjust {
constexpr double cornerHitRadius = 22; // a press this near a corner takes the corner
constexpr double moveMargin = 8; // a press this near the rectangle takes all of it
constexpr double smallestStage = 8; // drags wait while the shown picture is smaller
constexpr double smallestCrop = 0.08; // the crop never gets narrower or lower
constexpr double handleRadius = 7;
constexpr QRgb accent = kTealRgb;

// The whole picture as a crop.
inline QRectF fullCrop()
{
    return QRectF(0, 0, 1, 1);
}

// Where the turned picture shows on a stage of that size: fitted, centred;
// empty when either has no extent.
QRectF shownRect(QSizeF stage, QSize image, int quarterTurns);
// The crop rectangle (fractions) on the shown picture.
QRectF mappedCrop(const QRectF &shown, const QRectF &crop);
// The handle a press at point takes.
CropHandle hit(const QRectF &shown, const QRectF &crop, QPointF point);
// The crop after a drag of (dx, dy) fractions of the shown picture.
QRectF moved(QRectF crop, CropHandle handle, double dx, double dy);
} // namespace ImageAdjust

// The painted stage: the turned picture, the darkened outside of the crop, its
// border and corner dots; drags move the corners or the whole rectangle.
class ImageAdjustCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit ImageAdjustCanvas(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    void setQuarterTurns(int quarterTurns);
    void setCrop(const QRectF &crop);
    int quarterTurns() const { return m_quarterTurns; }
    QRectF crop() const { return m_crop; }
    QRectF shownRect() const;

signals:
    void cropChanged(const QRectF &crop);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_preview; // the picture at a size a screen can show, painted from
    QPixmap m_shown; // m_preview turned and scaled to the shown rectangle
    int m_shownTurns = -1;
    int m_quarterTurns = 0;
    QRectF m_crop = ImageAdjust::fullCrop();
    CropHandle m_handle = CropHandle::None;
    QPointF m_last;
};

class ImageAdjustPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ImageAdjustPanel(PickedImageFile file, QWidget *parent = nullptr);

    bool isLoaded() const { return m_image.has_value(); }
    bool loadFailed() const { return m_loadFailed; }
    bool isBusy() const { return m_busy; }
    ImageAdjustCanvas *canvas() const { return m_canvas; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void turn(int by);
    void reset();
    QCoro::Task<void> apply();
    void refresh();
    void retranslate();

    PickedImageFile m_file;
    std::optional<QImage> m_image; // the decoded picture, none while loading
    bool m_loadFailed = false;
    bool m_busy = false;

    QLabel *m_title = nullptr;
    QStackedLayout *m_stage = nullptr;
    QLabel *m_loading = nullptr;
    QLabel *m_failure = nullptr;
    ImageAdjustCanvas *m_canvas = nullptr;
    QPushButton *m_rotateLeft = nullptr;
    QPushButton *m_rotateRight = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
};

// Opens the page over the window of context. The adjusted PNG; the file
// unchanged when it could not be decoded and the user applied; none when the
// page was left with Cancel or back.
QCoro::Task<std::optional<PickedImageFile>> showImageAdjustSheet(QWidget *context, PickedImageFile file);
