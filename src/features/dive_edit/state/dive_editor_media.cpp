// The dive editor's photos and videos on its state: the stage, picking and
// removing, the media library's items and the chosen site's photos, and the
// early header photo that shows before the dive's own media are loaded.

#include "features/dive_edit/state/dive_editor_state.h"

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/http_client.h"
#include "api/media_bytes_cache.h"
#include "api/media_urls.h"
#include "features/dive_edit/state/dive_media_rules.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace {

// A photo address of a site record is fetched only this long and this far.
constexpr std::chrono::seconds outsideFetchLimit{8};
constexpr qint64 outsidePhotoMaxBytes = 25LL * 1024 * 1024;

// The content type the bytes themselves show, when they are a picture or a video.
std::optional<QString> sniffedMediaType(const QByteArray &bytes)
{
    const QString name = QMimeDatabase().mimeTypeForData(bytes).name();
    if (name.startsWith(QLatin1String("image/")) || name.startsWith(QLatin1String("video/")))
        return name;
    return std::nullopt;
}

// A GET of an address outside the API: only over the web schemes, never with
// the diver's token, within the time and size limits. The bytes and the type
// the answer named, or none.
QCoro::Task<std::optional<std::pair<QByteArray, QString>>> fetchOutsidePhoto(QString address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return std::nullopt;
    HttpClient *installed = HttpClient::installed();
    std::unique_ptr<HttpClient> own;
    if (!installed) {
        own = std::make_unique<HttpClient>();
        installed = own.get();
    }
    HttpRequest request;
    request.url = url;
    request.timeout = outsideFetchLimit;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    HttpStreamResult result;
    try {
        result = co_await installed->stream(std::move(request), sink, outsidePhotoMaxBytes);
    } catch (...) {
        co_return std::nullopt;
    }
    if (result.status != 200 || result.cutOff || sink.data().isEmpty())
        co_return std::nullopt;
    QString type;
    for (const auto &[name, value] : result.headers) {
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            type = QString::fromLatin1(value).trimmed();
    }
    if (type.isEmpty())
        type = QStringLiteral("image/jpeg");
    co_return std::pair{sink.data(), type};
}

} // namespace

int DiveEditorState::totalMedia() const
{
    return divemedia::totalMedia(attachedMedia, pendingMedia);
}

QList<int> DiveEditorState::mediaImageIndexes() const
{
    return divemedia::imageIndexes(attachedMedia, pendingMedia);
}

int DiveEditorState::heroIndex() const
{
    return divemedia::heroIndex(attachedMedia, pendingMedia, heroPinned, stageIndex);
}

void DiveEditorState::selectStage(int index)
{
    heroPinned = true;
    stageIndex = index;
    notify();
    emit stageRevealed(index);
}

void DiveEditorState::stepStage(int delta)
{
    if (const std::optional<int> target = divemedia::stepTarget(heroIndex(), delta, totalMedia()))
        selectStage(*target);
}

void DiveEditorState::stepHero(int step)
{
    const QList<int> images = mediaImageIndexes();
    if (images.size() < 2)
        return;
    const qsizetype pos = std::max<qsizetype>(0, images.indexOf(heroIndex()));
    const qsizetype count = images.size();
    const qsizetype next = ((pos + step) % count + count) % count;
    selectStage(images.at(next));
}

void DiveEditorState::appendPickedMedia(const QList<PendingMedia> &files)
{
    const QList<PendingMedia> grown = divemedia::withPicked(attachedMedia.size(), pendingMedia, files);
    if (grown.size() == pendingMedia.size())
        return;
    pendingMedia = grown;
    notify();
}

void DiveEditorState::removePendingMedia(qsizetype position)
{
    if (position < 0 || position >= pendingMedia.size())
        return;
    pendingMedia.removeAt(position);
    notify();
}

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
    if (!self || !m_mounted)
        co_return;
    attachedMedia.removeIf([&mediaId](const DiveMediaItem &item) { return item.id == mediaId; });
    saving = false;
    notify();
}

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
    pendingMedia = divemedia::withInherited(kept, divemedia::mediaIdsOf(attachedMedia, kept), fromSite);
    notify();
    [[maybe_unused]] auto thumbs = hydratePendingThumbs();
}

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
    std::vector<QCoro::Task<std::optional<QByteArray>>> fetches;
    for (const QString &id : std::as_const(ids)) {
        const QString variant = QStringLiteral("thumb");
        fetches.push_back(m_api.getMediaBytes(token, id, variant));
    }
    for (size_t i = 0; i < fetches.size(); ++i) {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await std::move(fetches[i]);
        } catch (...) {
            continue;
        }
        if (!self || !m_mounted)
            co_return;
        if (!bytes || bytes->isEmpty())
            continue;
        bool changed = false;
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
    addresses = addresses.mid(0, 5);
    QList<PendingMedia> copy = pendingMedia;
    int counter = 0;
    for (const QString &raw : std::as_const(addresses)) {
        if (copy.size() >= divemedia::mediaCap)
            break;
        const QString address = resolveRemoteUrl(raw).value_or(raw);
        const std::optional<QString> mediaId = divemedia::mediaContentId(address);
        QByteArray bytes;
        QString type = QStringLiteral("image/jpeg");
        if (!mediaId || !m_session.accessToken) {
            // An outside address: no token travels with it.
            const auto fetched = co_await fetchOutsidePhoto(address);
            if (!self || !m_mounted)
                co_return;
            if (!fetched)
                continue;
            bytes = fetched->first;
            type = fetched->second;
        } else {
            try {
                const QString variant = QStringLiteral("card");
                bytes
                    = (co_await m_api.getMediaBytes(*m_session.accessToken, *mediaId, variant)).value_or(QByteArray());
            } catch (...) {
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
        if (!divemedia::isImageType(type) && !divemedia::isVideoType(type))
            type = divemedia::isVideoType(*sniffed) ? *sniffed : QStringLiteral("image/jpeg");
        ++counter;
        const QString name = QStringLiteral("locatie-") + QString::number(counter)
            + (divemedia::isVideoType(type) ? QStringLiteral(".mp4") : QStringLiteral(".jpg"));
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
    QSet<QString> seen = divemedia::mediaIdsOf(attachedMedia, pendingMedia);
    QList<PendingMedia> picked;
    qsizetype room = divemedia::mediaCap - pendingMedia.size();
    for (const LogbookMedia &item : std::as_const(chosen)) {
        if (room <= 0)
            break;
        if (seen.contains(item.id))
            continue;
        seen.insert(item.id);
        QByteArray bytes = item.bytes.value_or(QByteArray());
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
    const QList<PendingMedia> grown = divemedia::withInherited(pendingMedia, {}, picked);
    if (grown.size() == pendingMedia.size())
        co_return;
    pendingMedia = grown;
    notify();
}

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
                break;
            }
        }
    }
    const std::optional<QString> resolved = resolveRemoteUrl(raw);
    if (!resolved)
        return;
    earlyHeroMediaId = divemedia::mediaContentId(*resolved);
    if (!stepping()) {
        heroHold = true;
        QPointer<DiveEditorState> self(this);
        heroHoldTimer = m_clock.start(heroHoldLimit, [self] {
            if (self)
                self->releaseHeroFormHold();
        });
    }
    [[maybe_unused]] auto load = loadEarlyHeroUrl(*resolved, m_session.accessToken);
}

QCoro::Task<void> DiveEditorState::loadEarlyHeroUrl(QString address, std::optional<QString> token)
{
    QPointer<DiveEditorState> self(this);
    const int gen = m_loadGeneration;
    std::optional<QByteArray> bytes;
    if (earlyHeroMediaId && token && !token->isEmpty()) {
        try {
            const QString variant = QStringLiteral("hero");
            bytes = co_await m_api.getMediaBytes(*token, *earlyHeroMediaId, variant);
        } catch (...) {
            bytes.reset();
        }
        if (!self)
            co_return;
    }
    if ((!bytes || bytes->isEmpty()) && !earlyHeroMediaId) {
        // Not the API's own content: never with the diver's token.
        const auto fetched = co_await fetchOutsidePhoto(address);
        if (!self)
            co_return;
        if (fetched)
            bytes = fetched->first;
    }
    if (!isLiveLoad(gen))
        co_return;
    if (bytes && !bytes->isEmpty() && sniffedMediaType(*bytes)) {
        heroHoldTimer.reset();
        earlyHeroBytes = bytes;
        notify();
        // The page paints the photo with this change; the form follows on the next turn.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->releaseHeroFormHold();
        });
        co_return;
    }
    releaseHeroFormHold();
}

void DiveEditorState::releaseHeroFormHold()
{
    heroHoldTimer.reset();
    if (m_mounted && heroHold) {
        heroHold = false;
        notify();
    }
}
