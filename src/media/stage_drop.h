#pragma once

#include "media/pick_image.h"

#include <QWidget>

class QMimeData;

// The drop target around the dive editor's media stage: local photo and video
// files dropped on it pass the same content types and size rules as picked
// ones and are handed on with filesDropped, only while it takes files. The
// stage inside is shown unchanged.
class MediaStageDrop : public QWidget
{
    Q_OBJECT
public:
    explicit MediaStageDrop(QWidget *child, QWidget *parent = nullptr);

    // False while the editor takes no new media; drops are refused then.
    void setTakesFiles(bool takes) { m_takesFiles = takes; }
    bool takesFiles() const { return m_takesFiles; }
    QWidget *child() const { return m_child; }

    // The dropped files that are ours to take, recompressed and size-checked
    // (a message on this window names refused ones), in drop order.
    QList<PickedImageFile> takeDrop(const QMimeData *mime);

signals:
    void filesDropped(const QList<PickedImageFile> &files);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool offersFiles(const QMimeData *mime) const;

    QWidget *m_child = nullptr;
    bool m_takesFiles = true;
};

// Whether a dropped file's name is one the media pickers offer (photos and
// the two video kinds).
bool isDroppableMediaName(const QString &filename);
