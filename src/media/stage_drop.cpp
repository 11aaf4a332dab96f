/*
 * Filters dragged and dropped files in two stages. While a drag is over the widget, offersFiles
 * judges by URL and name alone; on the drop, takeDrop checks again, reads the files, and passes
 * them through pickedFilesFrom and applyClientCompress before dropEvent emits what is left.
 */
#include "media/stage_drop.h"

#include "media/compress.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

bool isDroppableMediaName(const QString &filename)
{
    static const QStringList kinds{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("mp4"), QStringLiteral("mov")};
    // The match is exact, so fileExtension has to give lower case without a dot.
    return kinds.contains(fileExtension(filename));
}

MediaStageDrop::MediaStageDrop(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("dive-media-stage"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes this widget the child's parent, so the child is deleted with it.
    layout->addWidget(child);
}

bool MediaStageDrop::offersFiles(const QMimeData *mime) const
{
    if (!m_takesFiles || !mime || !mime->hasUrls())
        return false;
    for (const QUrl &url : mime->urls()) {
        // One usable file is enough: a.jpg dropped with b.txt is accepted, and takeDrop leaves
        // b.txt out.
        if (url.isLocalFile() && isDroppableMediaName(QFileInfo(url.toLocalFile()).fileName()))
            return true;
    }
    return false;
}

void MediaStageDrop::dragEnterEvent(QDragEnterEvent *event)
{
    if (offersFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MediaStageDrop::dragMoveEvent(QDragMoveEvent *event)
{
    if (offersFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

QList<PickedImageFile> MediaStageDrop::takeDrop(const QMimeData *mime)
{
    if (!offersFiles(mime))
        return {};
    QList<PlatformFile> files;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        // Only plain files: a dropped folder or device is nothing to upload.
        if (!info.isFile() || !isDroppableMediaName(info.fileName()))
            continue;
        // Reading one byte past the limit lets an oversized video still measure as too large.
        files.append({info.fileName(), readPickedFile(info.filePath(), MediaLimits::videoLimit + 1)});
    }
    const QList<PickedImageFile> picked = pickedFilesFrom(files);
    if (picked.isEmpty())
        return {};
    return applyClientCompress(this, picked);
}

void MediaStageDrop::dropEvent(QDropEvent *event)
{
    const QList<PickedImageFile> files = takeDrop(event->mimeData());
    // Tested after takeDrop, so a flag cleared while files were being prepared also stops the
    // signal.
    if (!m_takesFiles) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (!files.isEmpty())
        emit filesDropped(files);
}
