// The dive editor's photos and videos on its state: the stage, picking and
// removing, the media library's items and the chosen site's photos, and the
// early header photo that shows before the dive's own media are loaded.

#include "features/dive_edit/state/dive_editor_state.h"

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/media_bytes_cache.h"
#include "api/media_urls.h"
#include "editing/early_hero_photo.h"
#include "features/dive_edit/state/dive_media_rules.h"

#include <QPointer>

#include <vector>

int DiveEditorState::totalMedia() const
{
    return divemedia::totalMedia(attachedMedia, pendingMedia);
}

QList<int> DiveEditorState::mediaImageIndexes() const
{
    return divemedia::imageIndexes(attachedMedia, pendingMedia);
}

// The shown position is worked out from both lists and the pin on each call, so nothing has to be
// corrected here when an item is added or removed.
int DiveEditorState::heroIndex() const
{
    return divemedia::heroIndex(attachedMedia, pendingMedia, heroPinned, stageIndex);
}

// The index counts through attached and pending media together and is stored as given, without a
// range check, so callers take it from the current lists as stepStage and stepHero do. The
// notification goes out before stageRevealed, so listeners to the signal find the new stage
// already announced.
void DiveEditorState::selectStage(int index)
{
    heroPinned = true;
    stageIndex = index;
    notify();
    emit stageRevealed(index);
}

void DiveEditorState::stepStage(int delta)
{
    // An empty target means there is nowhere to step to; then the pin and the stage stay as they
    // are.
    if (const std::optional<int> target = divemedia::stepTarget(heroIndex(), delta, totalMedia()))
        selectStage(*target);
}

// Steps through the images alone, skipping videos, and wraps at both ends. With images at 0, 2 and
// 5 and the hero on 5, a step of +1 gives position (3 % 3 + 3) % 3 = 0, so the stage goes to 0.
void DiveEditorState::stepHero(int step)
{
    const QList<int> images = mediaImageIndexes();
    if (images.size() < 2)
        return;
    // indexOf gives -1 when the hero is not an image, such as a video; counting from 0 then keeps
    // the arithmetic in range.
    const qsizetype pos = std::max<qsizetype>(0, images.indexOf(heroIndex()));
    const qsizetype count = images.size();
    // The remainder of a negative number is negative in C++, so the count is added and the
    // remainder taken again: from position 0 of 3, a step of -1 gives (-1 + 3) % 3 = 2.
    const qsizetype next = ((pos + step) % count + count) % count;
    selectStage(images.at(next));
}

void DiveEditorState::appendPickedMedia(const QList<PendingMedia> &files)
{
    const QList<PendingMedia> grown = divemedia::withPicked(attachedMedia.size(), pendingMedia, files);
    // An unchanged size means no file was taken, so listeners are not woken for nothing.
    if (grown.size() == pendingMedia.size())
        return;
    pendingMedia = grown;
    notify();
}

// The position counts within the pending list alone, not along the whole stage, so a caller with a
// stage index has to convert it first.
void DiveEditorState::removePendingMedia(qsizetype position)
{
    if (position < 0 || position >= pendingMedia.size())
        return;
    pendingMedia.removeAt(position);
    notify();
}

// The item leaves the list only after the server has dropped the link; on failure it stays and the
// sheet shows the message. The id is taken by value because the coroutine still needs it after the
// wait.
QCoro::Task<void> DiveEditorState::detachAttachedMedia(QString mediaId)
{
    QPointer<DiveEditorState> self(this);
    const std::optional<QString> diveId = editorDiveId();
    if (!m_session.accessToken || !diveId || !m_mounted)
        co_return;
    const QString token = *m_session.accessToken;
    saving = true;
    notify();
    try {
        // Only the link to this dive goes: the item stays in the library and
        // on the sites, trips and other dives that use it.
        const QString entity = QStringLiteral("dive");
        co_await m_api.detachMedia(token, *diveId, entity, mediaId);
    } catch (const std::exception &error) {
        if (!self || !m_mounted)
            co_return;
        saving = false;
        sheetMessage = humanizeApiError(error);
        notify();
        co_return;
    }
    // The editor may be destroyed or closed during the wait. The guarded pointer is tested first,
    // because m_mounted may not be read from a destroyed object.
    if (!self || !m_mounted)
        co_return;
    // Matched by id and not by position, since the list may have changed while the request ran.
    attachedMedia.removeIf([&mediaId](const DiveMediaItem &item) { return item.id == mediaId; });
    saving = false;
    notify();
}

// Replaces the pending photos of the earlier site with those of the given one, and keeps what the
// diver picked or took from the library. A failed request ends silently with the list as it was.
// The parameter hides the member of the same name, hence this->siteId in the check below.
QCoro::Task<void> DiveEditorState::inheritEntityPhotos(QString siteId)
{
    QPointer<DiveEditorState> self(this);
    if (!m_session.accessToken)
        co_return;
    QList<DiveMediaItem> items;
    try {
        const QString entity = QStringLiteral("site");
        items = co_await m_api.listEntityMedia(*m_session.accessToken, siteId, entity);
    } catch (...) {
        co_return;
    }
    // The diver moved on to another site, or typed it away: its photos are stale.
    if (!self || !m_mounted || siteId.isEmpty() || this->siteId != siteId)
        co_return;
    QList<PendingMedia> kept;
    for (const PendingMedia &item : std::as_const(pendingMedia)) {
        if (item.origin != QLatin1String("site"))
            kept << item;
    }
    QList<PendingMedia> fromSite;
    for (const DiveMediaItem &item : std::as_const(items))
        fromSite << PendingMedia{
            item.id, item.id, item.bytes.value_or(QByteArray()), item.contentType, QStringLiteral("site")};
    // The id set is built from the attached and kept items only, so the photos of the site just
    // dropped do not count as present.
    pendingMedia = divemedia::withInherited(kept, divemedia::mediaIdsOf(attachedMedia, kept), fromSite);
    notify();
    // The task runs on without being awaited: the new items show at once, and their pictures
    // follow as the bytes arrive.
    [[maybe_unused]] auto thumbs = hydratePendingThumbs();
}

// Fetches the bytes for pending images that have a media id but no bytes yet. Each id is asked for
// once, even when several items share it, and videos are left alone.
QCoro::Task<void> DiveEditorState::hydratePendingThumbs()
{
    QPointer<DiveEditorState> self(this);
    if (!m_session.accessToken)
        co_return;
    const QString token = *m_session.accessToken;
    QStringList ids;
    for (const PendingMedia &item : std::as_const(pendingMedia)) {
        if (divemedia::isImageType(item.mimeType) && item.bytes.isEmpty() && item.sourceMediaId
            && !ids.contains(*item.sourceMediaId))
            ids << *item.sourceMediaId;
    }
    // A QCoro task starts when it is created, so the requests run side by side; the loop below
    // only collects the answers, and position i in fetches belongs to position i in ids.
    std::vector<QCoro::Task<std::optional<QByteArray>>> fetches;
    for (const QString &id : std::as_const(ids)) {
        const QString variant = QStringLiteral("thumb");
        fetches.push_back(m_api.getMediaBytes(token, id, variant));
    }
    for (size_t i = 0; i < fetches.size(); ++i) {
        std::optional<QByteArray> bytes;
        try {
            // One failed thumbnail is skipped and the others still get their turn.
            bytes = co_await std::move(fetches[i]);
        } catch (...) {
            continue;
        }
        if (!self || !m_mounted)
            co_return;
        if (!bytes || bytes->isEmpty())
            continue;
        bool changed = false;
        // The list is searched afresh after each wait, since items may have come or gone. Only
        // empty bytes are filled, so a picture that arrived another way is not replaced.
        for (PendingMedia &item : pendingMedia) {
            if (item.sourceMediaId == ids.at(qsizetype(i)) && item.bytes.isEmpty()) {
                item.bytes = *bytes;
                changed = true;
            }
        }
        if (changed)
            notify();
    }
}

// Tries the site's own media first, and turns to its hero and gallery addresses only when no
// pending item has the origin "site" after that.
QCoro::Task<void> DiveEditorState::copySitePhotos(SiteDetail site)
{
    QPointer<DiveEditorState> self(this);
    co_await inheritEntityPhotos(site.id);
    if (!self || !m_mounted || siteId != site.id)
        co_return;
    for (const PendingMedia &item : std::as_const(pendingMedia)) {
        if (item.origin == QLatin1String("site"))
            co_return;
    }
    QStringList addresses;
    if (site.heroUrl && !site.heroUrl->isEmpty())
        addresses << *site.heroUrl;
    for (const QString &address : std::as_const(site.gallery)) {
        if (!address.isEmpty() && address != site.heroUrl.value_or(QString()) && !addresses.contains(address))
            addresses << address;
    }
    // Five addresses are tried at most, and a failing one is not replaced: a hero with seven
    // gallery photos gives five tries, and one failure leaves four copies.
    addresses = addresses.mid(0, 5);
    QList<PendingMedia> copy = pendingMedia;
    int counter = 0;
    for (const QString &raw : std::as_const(addresses)) {
        if (copy.size() >= divemedia::mediaCap)
            break;
        const QString address = resolveRemoteUrl(raw).value_or(raw);
        const std::optional<QString> mediaId = divemedia::mediaContentId(address);
        QByteArray bytes;
        // Holds when no type is known: the media route hands back bytes alone, and an outside
        // answer may have an empty content type.
        QString type = QStringLiteral("image/jpeg");
        if (!mediaId || !m_session.accessToken) {
            // An outside address: no token travels with it.
            const auto fetched = co_await fetchPhotoAddress(address, std::nullopt, m_api.baseUrl(), m_clock);
            if (!self || !m_mounted)
                co_return;
            if (!fetched)
                continue;
            bytes = fetched->bytes;
            if (!fetched->contentType.isEmpty())
                type = fetched->contentType;
        } else {
            try {
                const QString variant = QStringLiteral("card");
                bytes
                    = (co_await m_api.getMediaBytes(*m_session.accessToken, *mediaId, variant)).value_or(QByteArray());
            } catch (...) {
                // Empty bytes lead to the skip below, so a failed read costs this one photo and
                // not the rest.
                bytes.clear();
            }
            if (!self || !m_mounted)
                co_return;
        }
        if (bytes.isEmpty())
            continue;
        // Bytes that are no picture or video are never offered as a photo.
        const std::optional<QString> sniffed = sniffedMediaType(bytes);
        if (!sniffed)
            continue;
        // A declared type that is neither picture nor video, such as application/octet-stream,
        // gives way to what the bytes show.
        if (!divemedia::isImageType(type) && !divemedia::isVideoType(type))
            type = divemedia::isVideoType(*sniffed) ? *sniffed : QStringLiteral("image/jpeg");
        // Counted only for photos that are kept, so the names run on without gaps after a failed
        // address.
        ++counter;
        const QString name = QStringLiteral("locatie-") + QString::number(counter)
            + (divemedia::isVideoType(type) ? QStringLiteral(".mp4") : QStringLiteral(".jpg"));
        // Parameters after a semicolon are cut off: "image/jpeg; charset=binary" is stored as
        // "image/jpeg".
        copy << PendingMedia{mediaId, name, bytes, type.section(QLatin1Char(';'), 0, 0), QStringLiteral("site")};
    }
    if (!self || !m_mounted || siteId != site.id || copy.size() == pendingMedia.size())
        co_return;
    if (copy.size() > divemedia::mediaCap)
        copy.resize(divemedia::mediaCap);
    pendingMedia = copy;
    notify();
}

QCoro::Task<void> DiveEditorState::addLibraryMedia(QList<LogbookMedia> chosen)
{
    QPointer<DiveEditorState> self(this);
    if (!m_mounted || chosen.isEmpty())
        co_return;
    // Starts with the ids already on the dive and grows with each pick. With room for two and a,
    // a, b, c chosen, a and b are added, the second a is skipped, and c finds no room.
    QSet<QString> seen = divemedia::mediaIdsOf(attachedMedia, pendingMedia);
    // Collected apart from pendingMedia, so a throw halfway leaves the dive's list untouched.
    QList<PendingMedia> picked;
    qsizetype room = divemedia::mediaCap - pendingMedia.size();
    for (const LogbookMedia &item : std::as_const(chosen)) {
        if (room <= 0)
            break;
        if (seen.contains(item.id))
            continue;
        seen.insert(item.id);
        QByteArray bytes = item.bytes.value_or(QByteArray());
        // Videos, and images chosen without a session, are added with whatever bytes they have,
        // even none.
        if (bytes.isEmpty() && item.isImage() && m_session.accessToken) {
            // A failing fetch ends the whole pick: the caller hears of it.
            const QString variant = QStringLiteral("card");
            bytes = (co_await m_api.getMediaBytes(*m_session.accessToken, item.id, variant)).value_or(QByteArray());
            if (!self || !m_mounted)
                co_return;
        }
        picked << PendingMedia{item.id, item.displayTitle(), bytes, item.contentType, QStringLiteral("library")};
        --room;
    }
    // No ids are passed to leave out, because the loop above has already dropped the duplicates.
    const QList<PendingMedia> grown = divemedia::withInherited(pendingMedia, {}, picked);
    if (grown.size() == pendingMedia.size())
        co_return;
    pendingMedia = grown;
    notify();
}

// The seed's photo goes first; the photo of the site's marker is a fallback for a dive prefilled
// from that site. Blank addresses count as none, and without a usable address an earlier photo
// stays in place.
void DiveEditorState::startHeroPhoto()
{
    std::optional<QString> raw;
    if (m_args.seed && m_args.seed->photoUrl && !m_args.seed->photoUrl->trimmed().isEmpty())
        raw = m_args.seed->photoUrl->trimmed();
    if (!raw && m_args.prefillFromSite && m_args.siteId) {
        for (const GlobeMarker &marker : std::as_const(m_args.sites)) {
            if (marker->siteId == *m_args.siteId) {
                if (marker->photoUrl && !marker->photoUrl->trimmed().isEmpty())
                    raw = marker->photoUrl->trimmed();
                // The first marker with the site's id ends the search, whether it has a photo or
                // not.
                break;
            }
        }
    }
    const std::optional<QString> resolved = resolveRemoteUrl(raw);
    if (!resolved)
        return;
    // Deletion waits for the event loop, so the old photo can still send a signal; the handler
    // below drops it because it is no longer heroPhoto.
    if (heroPhoto)
        heroPhoto->deleteLater();
    // The dive's own content is read through the byte cache only; any other
    // address is asked directly, never with the diver's token.
    EarlyHeroPhoto::Options options;
    options.contentId = [](const QString &address) { return divemedia::mediaContentId(address); };
    options.directGetForContent = false;
    heroPhoto = new EarlyHeroPhoto(m_api, m_clock, std::move(options), this);
    // Remembers which load this photo belongs to: once another load is live, its bytes are no
    // longer taken over, though the hold still follows it.
    const int gen = m_loadGeneration;
    connect(heroPhoto, &EarlyHeroPhoto::changed, this, [this, gen, photo = heroPhoto] {
        if (!m_mounted || photo != heroPhoto)
            return;
        if (isLiveLoad(gen))
            earlyHeroBytes = photo->bytes();
        heroHold = photo->holding();
        notify();
    });
    // The handler is connected before the start, so a change signalled during the start is
    // received. The content id is read afterwards, because the photo only gets its address here.
    heroPhoto->start(*resolved, m_session.accessToken, !stepping());
    earlyHeroMediaId = heroPhoto->contentId();
}
