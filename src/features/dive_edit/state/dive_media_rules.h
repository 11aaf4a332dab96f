#pragma once

// The rules behind the dive editor's photos and videos, free of widgets:
// which item the stage and the photo header show, the viewer address of every
// item, the cap of six, the strip's scrolling and the collapsing photo
// header's arithmetic.
//
// Combined index: with A attached and P pending items, 0 .. A-1 are the
// attached items in their order and A .. A+P-1 the pending ones.

#include "api/media_records.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct PendingMedia;

namespace divemedia {

// A dive holds at most this many photos and videos through the editor's add buttons.
inline constexpr int mediaCap = 6;
// The strip's tiles and the gap after each.
inline constexpr int stripTileWidth = 136;
inline constexpr int stripTileHeight = 100;
inline constexpr int stripGap = 8;

bool isImageType(const QString &contentType);
bool isVideoType(const QString &contentType);

int totalMedia(const QList<DiveMediaItem> &attached, const QList<PendingMedia> &pending);
// The combined indexes of the images, attached ones first.
QList<int> imageIndexes(const QList<DiveMediaItem> &attached, const QList<PendingMedia> &pending);
// The first clean attached image, else the first attached image, else the
// first pending image, else 0.
int preferredHeroIndex(const QList<DiveMediaItem> &attached, const QList<PendingMedia> &pending);
// 0 without media; the preferred hero until the diver pinned one; then the
// pinned index clamped to the items there are.
int heroIndex(const QList<DiveMediaItem> &attached, const QList<PendingMedia> &pending, bool pinned, int stageIndex);

// The item the photo header shows: the hero when it is an image, else the
// first image; none without images (the header shows the early photo then).
std::optional<int> bannerIndex(
    const QList<DiveMediaItem> &attached, const QList<PendingMedia> &pending, bool pinned, int stageIndex);

// The bytes to show for an item: its own, else the early header photo when it
// was fetched for this media id, or, when it named no media id, for the first
// image only.
std::optional<QByteArray> heroBytesFor(const std::optional<QString> &mediaId, const std::optional<QByteArray> &own,
    bool firstImage, const std::optional<QByteArray> &earlyBytes, const std::optional<QString> &earlyMediaId);

// "data:<type up to ;>;base64,<bytes>", "image/jpeg" for an empty type.
QString dataUri(const QByteArray &bytes, const QString &mimeType);
// The viewer address of an attached item: a video's stored address (or
// "clip.mp4"); a web or placeholder address that is no API content address;
// the bytes at hand as a data address; the stored address; "placeholder:" + id.
QString attachedViewerUrl(const DiveMediaItem &item);
// "clip.mov"/"clip.mp4" for a video; the bytes as a data address; else
// "placeholder:" + the media id, or the name without one.
QString pendingViewerUrl(const PendingMedia &item);

// The media id inside an address of the API's media content
// ("/media/<36 hex digits and hyphens>/content"), or none.
std::optional<QString> mediaContentId(const QString &address);

// The photo header's location line: the trimmed site text, else the trimmed
// site name, else none.
std::optional<QString> heroLocationLabel(const QString &siteText, const std::optional<QString> &siteName);
// A chosen, stored site with both coordinates: only then the header offers its map.
bool hasKnownSitePin(bool newSite, const std::optional<double> &latitude, const std::optional<double> &longitude,
    const std::optional<QString> &siteId);

// Picked or dropped files: appended in order while attached plus pending stay below the cap.
QList<PendingMedia> withPicked(qsizetype attachedCount, QList<PendingMedia> pending, const QList<PendingMedia> &files);
// Library and site items: each id once (seen holds the ids already there),
// appended while the pending items alone stay below the cap.
QList<PendingMedia> withInherited(QList<PendingMedia> pending, QSet<QString> seen, const QList<PendingMedia> &items);
// The ids of the attached items and the media ids of the pending ones.
QSet<QString> mediaIdsOf(const QList<DiveMediaItem> &attached, const QList<PendingMedia> &pending);

// The add buttons take files while the total is at most 5; their label counts against 6.
bool takesMore(int total);
QString capLabel(int total);

// The stage after an arrow step, or none when it does not move (no wrap).
std::optional<int> stepTarget(int hero, int delta, int total);
// Where the strip scrolls to show tile index: its left edge when that is left
// of the view, its right edge at the border when beyond it, else where it is.
qreal revealStripOffset(int index, qreal offset, qreal visibleWidth, qreal maxOffset);

} // namespace divemedia
