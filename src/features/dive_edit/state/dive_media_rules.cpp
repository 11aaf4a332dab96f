/*
 * Decides which photo or clip a dive shows first, what address a viewer opens for it, and which
 * new items still fit under mediaCap. The functions work on their arguments and change no editor
 * state; lists taken by value are edited and returned. Attached and pending media share one index
 * range, attached first, so a pending item's index is its own position plus the attached count.
 * The hero functions build on one another: bannerIndex asks heroIndex, which falls back to
 * preferredHeroIndex when nothing is pinned.
 */
#include "features/dive_edit/state/dive_media_rules.h"

#include "features/dive_edit/state/dive_editor_state.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace divemedia {

bool isImageType(const QString &contentType)
{
    return contentType.startsWith(QLatin1String("image/"));
}

bool isVideoType(const QString &contentType)
{
    return contentType.startsWith(QLatin1String("video/"));
}

int totalMedia(const QList<DiveMediaItem> &attached, const QList<PendingMedia> &pending)
{
    return int(attached.size() + pending.size());
}

// Returns positions in the combined list: with three attached items, an image at pending position
// 1 is reported as 4.
QList<int> imageIndexes(const QList<DiveMediaItem> &attached, const QList<PendingMedia> &pending)
{
    QList<int> out;
    for (qsizetype i = 0; i < attached.size(); ++i) {
        if (attached.at(i).isImage())
            out << int(i);
    }
    for (qsizetype j = 0; j < pending.size(); ++j) {
        if (isImageType(pending.at(j).mimeType))
            out << int(attached.size() + j);
    }
    return out;
}

// Tries attached images with scanStatus "clean", then any attached image, then pending images. The
// final 0 also covers lists without images, so the result alone does not prove that an image is
// there.
int preferredHeroIndex(const QList<DiveMediaItem> &attached, const QList<PendingMedia> &pending)
{
    for (qsizetype i = 0; i < attached.size(); ++i) {
        if (attached.at(i).isImage() && attached.at(i).scanStatus == QLatin1String("clean"))
            return int(i);
    }
    for (qsizetype i = 0; i < attached.size(); ++i) {
        if (attached.at(i).isImage())
            return int(i);
    }
    for (qsizetype j = 0; j < pending.size(); ++j) {
        if (isImageType(pending.at(j).mimeType))
            return int(attached.size() + j);
    }
    return 0;
}

int heroIndex(const QList<DiveMediaItem> &attached, const QList<PendingMedia> &pending, bool pinned, int stageIndex)
{
    const int total = totalMedia(attached, pending);
    // Must come before the clamp, whose upper bound would otherwise be -1, below its lower bound,
    // which std::clamp does not allow.
    if (total == 0)
        return 0;
    if (!pinned)
        return preferredHeroIndex(attached, pending);
    // A pinned index can outlive removed items: stage 7 with three items left gives 2.
    return std::clamp(stageIndex, 0, total - 1);
}

// Unlike the hero, the banner must be an image. With a video at 0 and an image at 1, pinning 0
// keeps the video as hero but yields banner 1.
std::optional<int> bannerIndex(
    const QList<DiveMediaItem> &attached, const QList<PendingMedia> &pending, bool pinned, int stageIndex)
{
    const QList<int> images = imageIndexes(attached, pending);
    if (images.isEmpty())
        return std::nullopt;
    const int hero = heroIndex(attached, pending, pinned, stageIndex);
    return images.contains(hero) ? hero : images.first();
}

// The item's own bytes win. Early bytes stand in only if their id equals this item's, or if they
// carry no id and this is the first image. An early id that does not match rules them out, even
// for the first image, so another picture is never shown in its place.
std::optional<QByteArray> heroBytesFor(const std::optional<QString> &mediaId, const std::optional<QByteArray> &own,
    bool firstImage, const std::optional<QByteArray> &earlyBytes, const std::optional<QString> &earlyMediaId)
{
    if (own && !own->isEmpty())
        return own;
    if (!earlyBytes || earlyBytes->isEmpty())
        return own;
    if (mediaId && earlyMediaId && *mediaId == *earlyMediaId)
        return earlyBytes;
    if (firstImage && !earlyMediaId)
        return earlyBytes;
    return own;
}

QString dataUri(const QByteArray &bytes, const QString &mimeType)
{
    // Drops parameters after the first semicolon, so "image/png; q=1" becomes "image/png".
    QString type = mimeType.section(QLatin1Char(';'), 0, 0);
    if (mimeType.isEmpty())
        type = QStringLiteral("image/jpeg");
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

namespace {

bool isWebOrPlaceholder(const QString &address)
{
    return address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://"))
        || address.startsWith(QLatin1String("placeholder:"));
}

} // namespace

QString attachedViewerUrl(const DiveMediaItem &item)
{
    const QString stored = item.originalUrl.value_or(item.url.value_or(QString()));
    // Videos are never inlined, even when bytes are present; an empty address gets a clip name
    // instead.
    if (isVideoType(item.contentType))
        return stored.isEmpty() ? QStringLiteral("clip.mp4") : stored;
    // A web address containing "/content" is passed over here so that bytes already in memory are
    // preferred. Without bytes it is still returned further down.
    if (isWebOrPlaceholder(stored) && !stored.contains(QLatin1String("/content")))
        return stored;
    if (item.bytes && !item.bytes->isEmpty())
        return dataUri(*item.bytes, item.contentType);
    if (!stored.isEmpty())
        return stored;
    return QStringLiteral("placeholder:") + item.id;
}

// Anything that is not an image is treated as a clip, and only the extension of its name matters:
// "DIVE.MOV" gives "clip.mov". An image without bytes gets a placeholder built from its source id,
// or else its file name.
QString pendingViewerUrl(const PendingMedia &item)
{
    if (!isImageType(item.mimeType))
        return item.fileName.toLower().endsWith(QLatin1String(".mov")) ? QStringLiteral("clip.mov")
                                                                       : QStringLiteral("clip.mp4");
    if (!item.bytes.isEmpty())
        return dataUri(item.bytes, item.mimeType);
    return QStringLiteral("placeholder:") + item.sourceMediaId.value_or(item.fileName);
}

std::optional<QString> mediaContentId(const QString &address)
{
    // Accepts any 36 hex digits or hyphens between the two path parts, without checking where the
    // hyphens stand. Being static, the pattern is built once.
    static const QRegularExpression pattern(QStringLiteral("/media/([0-9a-fA-F-]{36})/content"));
    const QRegularExpressionMatch match = pattern.match(address);
    if (!match.hasMatch() || match.captured(1).isEmpty())
        return std::nullopt;
    return match.captured(1);
}

// Typed text comes before the site name, and text of blanks alone counts as missing.
std::optional<QString> heroLocationLabel(const QString &siteText, const std::optional<QString> &siteName)
{
    const QString text = siteText.trimmed();
    if (!text.isEmpty())
        return text;
    if (siteName && !siteName->trimmed().isEmpty())
        return siteName->trimmed();
    return std::nullopt;
}

// The coordinates are tested for presence, not value, so a latitude of 0.0 still counts as known.
bool hasKnownSitePin(bool newSite, const std::optional<double> &latitude, const std::optional<double> &longitude,
    const std::optional<QString> &siteId)
{
    return !newSite && latitude && longitude && siteId && !siteId->isEmpty();
}

// Attached items use up room as well. If two places are left and five files are picked, the first
// two are added and the rest dropped.
QList<PendingMedia> withPicked(qsizetype attachedCount, QList<PendingMedia> pending, const QList<PendingMedia> &files)
{
    for (const PendingMedia &file : files) {
        if (attachedCount + pending.size() >= mediaCap)
            break;
        pending << file;
    }
    return pending;
}

QList<PendingMedia> withInherited(QList<PendingMedia> pending, QSet<QString> seen, const QList<PendingMedia> &items)
{
    for (const PendingMedia &item : items) {
        if (pending.size() >= mediaCap)
            break;
        // An item whose source id was already seen is skipped, including repeats within items.
        // Items without a source id cannot be compared and are added without this check.
        if (item.sourceMediaId) {
            if (seen.contains(*item.sourceMediaId))
                continue;
            seen.insert(*item.sourceMediaId);
        }
        pending << item;
    }
    // The loop only stops growth; this trims a pending list that was already over the cap on
    // entry.
    if (pending.size() > mediaCap)
        pending.resize(mediaCap);
    return pending;
}

// Pending items count by the media they were taken from, which makes the result fit the seen
// argument of withInherited. Those without a source add nothing.
QSet<QString> mediaIdsOf(const QList<DiveMediaItem> &attached, const QList<PendingMedia> &pending)
{
    QSet<QString> ids;
    for (const DiveMediaItem &item : attached)
        ids.insert(item.id);
    for (const PendingMedia &item : pending) {
        if (item.sourceMediaId)
            ids.insert(*item.sourceMediaId);
    }
    return ids;
}

bool takesMore(int total)
{
    return total <= mediaCap - 1;
}

QString capLabel(int total)
{
    return QString::number(total) + QStringLiteral("/") + QString::number(mediaCap);
}

// Stops at the ends instead of wrapping, and returns nothing when the hero would not move. From 1
// of 4 items, a delta of 5 gives 3; from 3 it gives no target.
std::optional<int> stepTarget(int hero, int delta, int total)
{
    if (total <= 1)
        return std::nullopt;
    const int target = std::clamp(hero + delta, 0, total - 1);
    if (target == hero)
        return std::nullopt;
    return target;
}

// Scrolls just far enough to show the whole tile. For a tile spanning 300 to 380 in a view 320
// wide at offset 0, the target is 60; a tile already in full view keeps the offset.
qreal revealStripOffset(int index, qreal offset, qreal visibleWidth, qreal maxOffset)
{
    const qreal left = qreal(index) * (stripTileWidth + stripGap);
    const qreal right = left + stripTileWidth;
    qreal target = offset;
    if (left < offset)
        target = left;
    else if (right > offset + visibleWidth)
        target = right - visibleWidth;
    // The inner max keeps the clamp bounds in order when maxOffset is negative.
    return std::clamp(target, 0.0, std::max(0.0, maxOffset));
}

} // namespace divemedia
