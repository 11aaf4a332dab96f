// The media of the library and of records: bytes and addresses, the library
// list, linking, unlinking, deleting, exports, the thumbnails other endpoint
// families attach to their records, and the upload shared by the profile
// photo and the media of records.

#include "api/api_exception.h"
#include "api/certification_media.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/media_bytes_cache.h"
#include "api/media_records.h"
#include "api/media_urls.h"
#include "api/milestone_unlocks.h"
#include "api/video_file_cache.h"
#include "l10n/ui_copy.h"

#include <QRegularExpression>

#include <stdexcept>

// type "/" subtype, both restricted names: nothing that could end the part's
// header or add one.
bool HttpKestrovaneApi::isMediaType(const QString &contentType)
{
    // Each half is 1 to 127 characters long and starts with a letter or digit. "image/svg+xml"
    // passes; "image/" fails on its empty subtype, and "image/png; charset=x" fails because
    // neither ";" nor a space is in the set. The pattern is built on the first call and shared by
    // later ones.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}/[A-Za-z0-9][A-Za-z0-9!#$&^_.+-]{0,126}$"));
    return pattern.match(contentType).hasMatch();
}

// Checks the type, then hands sendAuthed a builder instead of a finished request, so the form can
// be made again for another send. As this is a coroutine, the invalid_argument reaches the caller
// at its co_await, not at the call.
QCoro::Task<HttpResponse> HttpKestrovaneApi::sendUpload(
    QString accessToken, QByteArray bytes, QString contentType, QString fileName, std::optional<QString> uploadKey)
{
    if (!isMediaType(contentType))
        throw std::invalid_argument("not a valid media type for an upload");
    const QUrl url = endpoint(QStringLiteral("/media/upload"));
    // Loses nothing: the pattern above lets only ASCII through. The file name has no such limit
    // and therefore goes out as UTF-8.
    const QByteArray type = contentType.toLatin1();
    const QByteArray name = fileName.toUtf8();
    // Every send builds a whole new request and form: a body read by the
    // first send is never reused. A named builder, not a lambda temporary in
    // the co_await operand: GCC 12 may run the destructors of such a
    // temporary's captures twice.
    const QByteArray key = uploadKey ? uploadKey->toLatin1() : QByteArray();
    // The token is a parameter, not a capture, so each send carries the one it is given. The rest
    // is captured by value, which is cheap for the bytes because QByteArray shares its data
    // between copies. Only this is a bare pointer: the API object must outlive the upload.
    const SendFn build = [this, url, bytes, type, name, key](QString live) {
        HttpFormPart part;
        part.name = "file";
        part.body = bytes;
        part.fileName = name;
        part.contentType = type;
        HttpRequest request{.method = "POST", .url = url, .headers = bearer(live)};
        // A missing key and an empty one both send no header. A key that is given stays the same
        // for every request this builder makes.
        if (!key.isEmpty())
            request.headers.append({QByteArrayLiteral("Idempotency-Key"), key});
        request.form.emplace().append(std::move(part));
        return send(std::move(request));
    };
    co_return co_await sendAuthed(accessToken, build);
}

// Picks the text for a failed upload. The order matters: a 429 gives the waiting text whatever its
// body says, and only then is the quota looked at. The caller's fallback covers everything else.
QString HttpKestrovaneApi::mediaUploadError(const HttpResponse &response, const QString &fallback)
{
    // Without a usable retry time the message assumes 3600 seconds, which is one hour.
    if (response.status == 429)
        return rateLimitWaitMessage(retryAfterSeconds(response).value_or(3600));
    // Full storage is recognised in two ways: by status 413 alone, or by the code in the body
    // under another status.
    if (response.status == 413 || validationCode(response.body) == QLatin1String("storage_quota_exceeded"))
        return UiCopy::t("errQuota");
    return fallback;
}

// ---- Addresses, lists and links ----

namespace {

// setQuery replaces the whole query, so a query already present in the given address would be
// lost.
QUrl withQuery(QUrl url, const QList<std::pair<QString, QString>> &items)
{
    QUrlQuery query;
    for (const auto &[name, value] : items)
        query.addQueryItem(name, value);
    url.setQuery(query);
    return url;
}

// Only the listed statuses count, not the whole 2xx range: with {200, 201} a 204 is a failure.
bool isOk(const HttpResponse &response, std::initializer_list<int> statuses)
{
    return std::find(statuses.begin(), statuses.end(), response.status) != statuses.end();
}

} // namespace

QCoro::Task<std::optional<QString>> HttpKestrovaneApi::getMediaUrl(
    QString accessToken, QString mediaId, QString variant)
{
    co_return co_await mediaUrl(std::move(accessToken), std::move(mediaId), std::move(variant));
}

// Gives none for a status other than 200, for a body that is not JSON and for JSON that is not an
// object. Exceptions from the request itself pass through, so callers that want no failure at all
// need their own catch, as hydrateMedia has.
QCoro::Task<std::optional<QString>> HttpKestrovaneApi::mediaUrl(QString accessToken, QString mediaId, QString variant)
{
    const QUrl url = withQuery(endpoint(QStringLiteral("/media/") + pathSegment(mediaId) + QStringLiteral("/url")),
        {{QStringLiteral("variant"), variant}});
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        co_return std::nullopt;
    // With an error code, parse reports broken text through ec instead of throwing, which lets it
    // end as none.
    boost::system::error_code ec;
    const boost::json::value answer
        = boost::json::parse(boost::json::string_view(response.body.constData(), size_t(response.body.size())), ec);
    if (ec || !answer.is_object())
        co_return std::nullopt;
    co_return json::optString(answer.get_object(), "url");
}

// The offset is fixed at 0, so a call sees only the first limit items and cannot page further.
QCoro::Task<LogbookMediaList> HttpKestrovaneApi::listLibraryMedia(QString accessToken, qint64 limit)
{
    const QUrl url = withQuery(endpoint(QStringLiteral("/me/media")),
        {{QStringLiteral("limit"), QString::number(limit)}, {QStringLiteral("offset"), QStringLiteral("0")}});
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errMediaLoad"));
    co_return LogbookMediaList::fromJson(json::parseObject(response.body));
}

QCoro::Task<QList<DiveMediaItem>> HttpKestrovaneApi::listEntityMedia(
    QString accessToken, QString entityId, QString entityType)
{
    const QUrl url = withQuery(endpoint(QStringLiteral("/media")),
        {{QStringLiteral("entity_type"), entityType}, {QStringLiteral("entity_id"), entityId}});
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errMediaLoad"));
    // An answer that is not an array gives an empty list, and elements that are not objects are
    // skipped. An object that DiveMediaItem cannot read is different: its exception ends the whole
    // call.
    const boost::json::value answer = json::parse(response.body);
    QList<DiveMediaItem> parsed;
    if (answer.is_array()) {
        for (const boost::json::value &element : answer.get_array()) {
            if (element.is_object())
                parsed.append(DiveMediaItem::fromJson(element.get_object()));
        }
    }
    QList<DiveMediaItem> items;
    items.reserve(parsed.size());
    // Items are completed one after another, which keeps the server's order but makes the time
    // grow with the list. The reference stays valid across the co_await because parsed is a local
    // that nothing changes meanwhile.
    for (const DiveMediaItem &item : std::as_const(parsed))
        items.append(co_await hydrateMedia(accessToken, item));
    co_return items;
}

QCoro::Task<QList<DiveMediaItem>> HttpKestrovaneApi::listDiveMedia(QString accessToken, QString diveId)
{
    co_return co_await listEntityMedia(std::move(accessToken), std::move(diveId), QStringLiteral("dive"));
}

// Completes an item as far as possible and does not fail for it: on any exception the item comes
// back as it was passed in, without addresses found before the failure. One bad item therefore
// cannot spoil listEntityMedia.
QCoro::Task<DiveMediaItem> HttpKestrovaneApi::hydrateMedia(QString accessToken, DiveMediaItem item)
{
    try {
        const bool image = item.isImage();
        const QString variant = image ? QStringLiteral("card") : QStringLiteral("original");
        const std::optional<QString> url = co_await mediaUrl(accessToken, item.id, variant);
        // Starts as a fallback. An image with card address A and original address B ends with url
        // A and originalUrl B; if B is missing, both are A. Anything but an image asks once, and
        // both hold the original's address.
        std::optional<QString> originalUrl = url;
        if (image) {
            const std::optional<QString> original = co_await mediaUrl(accessToken, item.id, QStringLiteral("original"));
            if (original)
                originalUrl = original;
        }
        std::optional<QByteArray> bytes;
        // Screens show such an image from bytes, so they never need to send
        // the token themselves.
        const std::optional<QString> shown = url ? url : originalUrl;
        // Bytes are fetched only for an image that has none yet and whose address is recognised as
        // media content; other items are left to their address.
        if (!item.bytes && image && shown && isMediaContentAddress(*shown))
            bytes = co_await getMediaBytes(accessToken, item.id, QStringLiteral("card"));
        // copyWith ignores values that are none, so an address the server did not give now leaves
        // the one from the listing in place.
        co_return item.copyWith(bytes, originalUrl, url);
    } catch (...) {
        co_return item;
    }
}

QCoro::Task<LogbookMedia> HttpKestrovaneApi::patchLibraryMedia(QString accessToken, QString mediaId, QString title)
{
    boost::json::object body;
    body["title"] = json::toJsonString(title);
    const QUrl url = endpoint(QStringLiteral("/media/") + pathSegment(mediaId));
    const HttpResponse response = co_await authedRequest("PATCH", url, accessToken, json::serialize(body));
    if (response.status != 200)
        throw ApiException(UiCopy::t("errMediaEdit"));
    // The result is built from the server's answer, so it has no bytes even if the caller's copy
    // of the item had them.
    co_return LogbookMedia::fromJson(json::parseObject(response.body));
}

// The status alone decides whether linking worked. The body serves only to announce milestones, so
// an empty or unreadable one is no error.
QCoro::Task<void> HttpKestrovaneApi::attachMedia(
    QString accessToken, QString entityId, QString entityType, QString mediaId, QString role, qint64 sortOrder)
{
    boost::json::object body;
    body["entity_type"] = json::toJsonString(entityType);
    body["entity_id"] = json::toJsonString(entityId);
    body["role"] = json::toJsonString(role);
    body["sort_order"] = sortOrder;
    const QUrl url = endpoint(QStringLiteral("/media/") + pathSegment(mediaId) + QStringLiteral("/attach"));
    const HttpResponse response = co_await authedPost(url, accessToken, json::serialize(body));
    if (!isOk(response, {200, 201}))
        throw ApiException(UiCopy::t("errMediaLink"));
    if (response.body.isEmpty())
        co_return;
    boost::system::error_code ec;
    const boost::json::value answer
        = boost::json::parse(boost::json::string_view(response.body.constData(), size_t(response.body.size())), ec);
    // The link is made; an answer that does not read only has no milestones to tell.
    if (!ec && answer.is_object())
        emitMilestoneUnlocks(answer);
}

// Uses the same path as attachMedia, but names the record in the query instead of a body. Unlike
// deleteMedia it leaves the caches alone.
QCoro::Task<void> HttpKestrovaneApi::detachMedia(
    QString accessToken, QString entityId, QString entityType, QString mediaId)
{
    const QUrl url = withQuery(endpoint(QStringLiteral("/media/") + pathSegment(mediaId) + QStringLiteral("/attach")),
        {{QStringLiteral("entity_type"), entityType}, {QStringLiteral("entity_id"), entityId}});
    const HttpResponse response = co_await authedRequest("DELETE", url, accessToken);
    if (!isOk(response, {200, 204}))
        throw ApiException(UiCopy::t("errMediaUnlink"));
}

QCoro::Task<void> HttpKestrovaneApi::deleteMedia(QString accessToken, QString mediaId)
{
    const QUrl url = endpoint(QStringLiteral("/media/") + pathSegment(mediaId));
    const HttpResponse response = co_await authedRequest("DELETE", url, accessToken);
    if (!isOk(response, {200, 204}))
        throw ApiException(UiCopy::t("errMediaDelete"));
    // Runs only after the server confirmed the delete, so a refused one leaves the cached pictures
    // usable. It also stops a load still running from putting the bytes back.
    m_mediaCache->evict(mediaId);
    // The caller may resume before the video file is gone.
    [[maybe_unused]] auto evicting = videoFileCache().evict(mediaId); // runs on; not awaited
}

QCoro::Task<MediaExportState> HttpKestrovaneApi::listMediaExports(QString accessToken)
{
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/me/exports/media")), accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("mediaExportFailed"), response.status);
    co_return MediaExportState::fromJson(json::parseObject(response.body));
}

QCoro::Task<MediaExportJobView> HttpKestrovaneApi::startMediaExport(QString accessToken)
{
    const HttpResponse response
        = co_await authedPost(endpoint(QStringLiteral("/me/exports/media")), accessToken, QByteArray("{}"));
    // Must come before the general check, which would otherwise turn a 409 into the plain failure
    // text.
    if (response.status == 409)
        throw ApiException(UiCopy::t("mediaExportBusy"), 409);
    if (!isOk(response, {200, 202}))
        throw ApiException(UiCopy::t("mediaExportFailed"), response.status);
    co_return MediaExportJobView::fromJson(json::parseObject(response.body));
}

// ---- Thumbnails of other records ----

QCoro::Task<std::optional<QByteArray>> HttpKestrovaneApi::thumbBytes(
    QString accessToken, std::optional<QString> mediaId)
{
    if (!mediaId || mediaId->isEmpty())
        co_return std::nullopt;
    // The co_await has to stay inside the try: a failure in the awaited task is rethrown at that
    // point. The caller cannot tell a failed load from a missing picture, as both give none.
    try {
        co_return co_await getMediaBytes(accessToken, *mediaId, QStringLiteral("thumb"));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> HttpKestrovaneApi::loadThumb(
    QString accessToken, QString mediaId, QString contentType)
{
    // A video returns before any request is made.
    if (contentType.startsWith(QLatin1String("video/")))
        co_return std::nullopt;
    try {
        co_return co_await getMediaBytes(accessToken, mediaId, QStringLiteral("thumb"));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<QList<CertificationMedia>> HttpKestrovaneApi::hydrateMediaList(
    QString accessToken, QList<CertificationMedia> items)
{
    QList<CertificationMedia> out;
    out.reserve(items.size());
    for (const CertificationMedia &item : std::as_const(items)) {
        // Bytes already present are kept, and no request is made for them.
        if (item.bytes) {
            out.append(item);
            continue;
        }
        std::optional<QByteArray> bytes = co_await loadThumb(accessToken, item.id, item.contentType);
        // The item is rebuilt from the values named here, so anything more the record comes to
        // hold must be passed too. A failed thumbnail still adds its item, which keeps the output
        // equal in length and order to the input.
        out.append(CertificationMedia(item.id, item.contentType, item.title, item.role, std::move(bytes)));
    }
    co_return out;
}
