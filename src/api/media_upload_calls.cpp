// New photos and videos: the multipart upload of photos, the signed upload of
// videos (intent, streamed PUT, complete), the link to a record with its
// title, and the uploads of the library and of species sightings.

#include "api/api_exception.h"
#include "api/http_api.h"
#include "api/media_records.h"
#include "api/upload_body_device.h"
#include "api/upload_status.h"
#include "l10n/ui_copy.h"

#include <QHostAddress>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace bj = boost::json;

namespace {

bool isVideoType(const QString &contentType)
{
    return contentType.startsWith(QLatin1String("video/"));
}

// Accepts the name localhost and literal loopback addresses such as ::1. No name is looked up: any
// other host name leaves the QHostAddress null and gives false.
bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The upload address is a credential of its own: it goes only over TLS, or in
// the clear to loopback when the API itself is the local server there.
bool uploadAddressAllowed(const QUrl &target, const QUrl &apiBase)
{
    if (!target.isValid() || target.isRelative() || target.host().isEmpty() || !target.userInfo().isEmpty())
        return false;
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(target.host()) && isLoopbackHost(apiBase.host());
}

// Tests for the characters HTTP permits in a field name. An empty name, a space, a colon or a line
// break fails, so a name cannot end early and begin another header.
bool isHeaderToken(const QByteArray &name)
{
    static const QByteArray allowed = "!#$%&'*+-.^_`|~";
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || allowed.contains(c);
    });
}

// What the intent may ask the PUT to carry: never the host, a token, or a
// framing of the body other than the length this client announces itself.
bool intentHeaderAllowed(const QByteArray &name, const QByteArray &value)
{
    static const char *const reserved[] = {"host", "authorization", "content-length", "transfer-encoding"};
    if (!isHeaderToken(name))
        return false;
    for (const char *word : reserved) {
        if (name.compare(word, Qt::CaseInsensitive) == 0)
            return false;
    }
    // A line break inside the value would end this header and start another one in the request.
    return std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

struct UploadIntent
{
    QString id;
    QUrl uploadUrl;
    QList<std::pair<QByteArray, QByteArray>> headers;
};

// Reads the intent without judging it: uploadVideoSigned checks the address and filters the
// headers afterwards. A missing upload_url throws JsonTypeError, while headers are optional.
// StrictMode leaves a malformed address invalid instead of repairing it, and uploadAddressAllowed
// then refuses it.
UploadIntent intentFromJson(const bj::object &answer)
{
    UploadIntent intent;
    intent.id = json::requiredId(answer, "id");
    const std::optional<QString> url = json::optString(answer, "upload_url");
    if (!url)
        throw json::JsonTypeError("upload_url is missing");
    intent.uploadUrl = QUrl(*url, QUrl::StrictMode);
    if (const bj::object *headers = json::optObject(answer, "headers")) {
        for (const auto &entry : *headers) {
            const QByteArray name = QByteArray(entry.key().data(), qsizetype(entry.key().size()));
            // A value without a text form is kept as an empty header value.
            const QByteArray value = json::textForm(&entry.value()).value_or(QString()).toUtf8();
            intent.headers.append({name, value});
        }
    }
    return intent;
}

// Resumes from the event loop on its next turn.
struct NextTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        // The zero timer fires from the event loop, so the running request gets a chance to read
        // the device before the coroutine hands over more.
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }
};

// A transport failure of the PUT, told without the address: it is a credential.
[[noreturn]] void rethrowWithoutAddress(const NetworkError &error, const QUrl &address)
{
    QString text = QString::fromStdString(error.what());
    // The whole address comes before its parts: once the path alone had been replaced, the whole
    // would no longer match. The parts catch messages that quote only a path or a query, and each
    // form is tried both decoded and encoded.
    const QString forms[] = {address.toString(), address.toString(QUrl::FullyEncoded), address.path(),
        address.path(QUrl::FullyEncoded), address.query(), address.query(QUrl::FullyEncoded)};
    for (const QString &form : forms) {
        // An empty form, such as the query of an address that has none, would match between all
        // characters and fill the text with ellipses.
        if (!form.isEmpty())
            text.replace(form, QStringLiteral("…"));
    }
    throw NetworkError(text.toStdString());
}

} // namespace

// The status is not checked here: the callers test for 201 and choose the error text themselves.
QCoro::Task<HttpResponse> HttpKestrovaneApi::sendMediaUpload(
    QString accessToken, QByteArray bytes, QString contentType, QString fileName, std::optional<QString> uploadKey)
{
    try {
        co_return co_await sendUpload(accessToken, bytes, contentType, fileName, uploadKey);
    } catch (const std::invalid_argument &) {
        // Not a media type: refused before a byte is sent.
    }
    throw ApiException(UiCopy::t("errPhotoUpload"));
}

// Three requests make one upload: the intent announces type and size and answers an id with a
// signed address, the PUT sends the bytes there, and the complete call closes it. The access token
// goes with the first and the last, not with the PUT. Each step must succeed before the next one
// starts, and no step is repeated here, so a caller that tries again begins with a new intent.
QCoro::Task<QString> HttpKestrovaneApi::uploadVideoSigned(QString accessToken, QByteArray bytes, QString contentType)
{
    // Size and type are checked before any request. The 413 is the status that a refusal by the
    // server carries too, so callers can treat both alike.
    if (bytes.size() > maxVideoBytes)
        throw ApiException(UiCopy::t("errVideoTooLarge"), 413);
    if (!isMediaType(contentType))
        throw ApiException(UiCopy::t("errPhotoUpload"));
    const qint64 total = bytes.size();

    const bj::object request{{"content_type", json::toJsonString(contentType)}, {"byte_size", std::int64_t(total)}};
    const HttpResponse answered
        = co_await authedPost(endpoint(QStringLiteral("/media/intents")), accessToken, json::serialize(request));
    // Here a 422 gets the too-large text as well; at the complete call below only a 413 does.
    if (answered.status == 413 || answered.status == 422)
        throw ApiException(UiCopy::t("errVideoTooLarge"), answered.status);
    if (answered.status != 201)
        throw ApiException(mediaUploadError(answered, UiCopy::t("errPhotoUpload")), answered.status);
    const UploadIntent intent = intentFromJson(json::parseObject(answered.body));
    // Must come before the PUT is built and sent, so that no byte of the video leaves for a
    // refused address.
    if (!uploadAddressAllowed(intent.uploadUrl, QUrl(m_baseUrl)))
        throw ApiException(UiCopy::t("errPhotoUpload"));

    HttpRequest put;
    put.method = "PUT";
    put.url = intent.uploadUrl;
    put.followRedirects = false; // a streamed body cannot be sent twice
    // A header that fails the check is left out and the upload goes on without it.
    for (const auto &[name, value] : intent.headers) {
        if (intentHeaderAllowed(name, value))
            put.headers.append({name, value});
    }
    // The length comes from the bytes in hand. An intent header of the same name was dropped
    // above, so it is appended only once.
    put.headers.append({"Content-Length", QByteArray::number(total)});
    // The request reads the device from the event loop and may do so until
    // its reply is gone, so the device leaves after the reply does.
    auto *body = new UploadBodyDevice(bytes);
    // Declared before sending, the guard is destroyed after it, since locals go in reverse order.
    // That holds for every exit below, exceptions included.
    const auto release = qScopeGuard([body] { body->deleteLater(); });
    put.bodyDevice = body;

    // Started first; the bytes follow slice by slice while it runs.
    QCoro::Task<HttpResponse> sending = m_http->send(std::move(put));
    // handOver receives the end offset reached so far, not the size of a slice: with slices of 4
    // and a total of 10 it gets 4, 8 and 10. The loop stops early once the request is done, for
    // instance after a refusal, and does not run at all for empty bytes.
    for (qint64 start = 0; start < total && !sending.isReady(); start += uploadSliceBytes) {
        body->handOver(std::min(total, start + uploadSliceBytes));
        // Capped at 99, because bytes handed over are not yet confirmed. Slices of 4 out of 10
        // publish 40, 80 and 99, where the last would be 12 * 100 / 10 = 120.
        mediaUploadStatus().publishPercent(int(std::min<qint64>((start + uploadSliceBytes) * 100 / total, 99)));
        const NextTurn turn; // named: GCC 12 may destroy a temporary inside co_await twice
        co_await turn;
    }
    // Runs whether the loop handed over everything or stopped early.
    body->finish();
    HttpResponse stored;
    try {
        stored = co_await std::move(sending);
    } catch (const NetworkError &error) {
        // Only a NetworkError is reworded, as its text may quote the signed address; other
        // exceptions pass through unchanged.
        rethrowWithoutAddress(error, intent.uploadUrl);
    }
    // Any 2xx counts as stored here, whereas the two API calls around the PUT each need one exact
    // status.
    if (stored.status < 200 || stored.status > 299)
        throw ApiException(UiCopy::t("errPhotoUpload"), stored.status);

    // The id is returned only after this call answers 200, so callers never link or rename a video
    // whose upload was not completed.
    const QUrl completeUrl = endpoint(QStringLiteral("/media/") + pathSegment(intent.id) + QStringLiteral("/complete"));
    const HttpResponse completed = co_await authedPost(completeUrl, accessToken, QByteArray("{}"));
    if (completed.status == 413)
        throw ApiException(UiCopy::t("errVideoTooLarge"), 413);
    if (completed.status != 200)
        throw ApiException(mediaUploadError(completed, UiCopy::t("errPhotoUpload")), completed.status);
    co_return intent.id;
}

namespace {

// Catching std::exception covers a refused request as well as an answer that cannot be read.
// attachUploaded ignores the result; uploadLibraryMedia takes none as the sign to use the untitled
// record.
QCoro::Task<std::optional<LogbookMedia>> renamedOrNone(
    HttpKestrovaneApi &api, QString accessToken, QString mediaId, QString title)
{
    // The item is stored (and linked) already: a failed rename leaves it
    // untitled rather than failing the upload, whose retry would store it twice.
    try {
        co_return co_await api.patchLibraryMedia(accessToken, mediaId, title);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

// The link comes first: if it is refused, the exception leaves the title untouched. The returned
// id is the one passed in, so the call can end a chain that started with the upload.
QCoro::Task<QString> HttpKestrovaneApi::attachUploaded(QString accessToken, QString entityId, QString entityType,
    QString mediaId, QString role, std::optional<QString> title)
{
    const bj::object link{{"entity_type", json::toJsonString(entityType)}, {"entity_id", json::toJsonString(entityId)},
        {"role", json::toJsonString(role)}};
    const QUrl url = endpoint(QStringLiteral("/media/") + pathSegment(mediaId) + QStringLiteral("/attach"));
    const HttpResponse attached = co_await authedPost(url, accessToken, json::serialize(link));
    if (attached.status != 200 && attached.status != 201)
        throw ApiException(UiCopy::t("errPhotoLink"), attached.status);
    // No title and a title of blanks both end up empty here and skip the rename.
    const QString trimmed = title.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        co_await renamedOrNone(*this, accessToken, mediaId, trimmed);
    co_return mediaId;
}

QCoro::Task<QString> HttpKestrovaneApi::uploadEntityMedia(QString accessToken, QByteArray bytes, QString contentType,
    QString entityId, QString entityType, QString filename, QString role, std::optional<QString> title)
{
    // Lives until the coroutine ends, so the link and the rename still belong to the tracked
    // upload, and an exception releases it too.
    const TrackedMediaUpload tracked;
    const QString mediaId = co_await uploadMediaBytes(accessToken, bytes, contentType, filename);
    co_return co_await attachUploaded(accessToken, entityId, entityType, mediaId, role, title);
}

// The content type picks the route: "video/mp4" goes through the signed upload, anything not
// starting with "video/" through multipart. The file name and the upload key matter only to the
// multipart route; the signed one takes neither.
QCoro::Task<QString> HttpKestrovaneApi::uploadMediaBytes(
    QString accessToken, QByteArray bytes, QString contentType, QString filename, std::optional<QString> uploadKey)
{
    if (isVideoType(contentType))
        co_return co_await uploadVideoSigned(accessToken, bytes, contentType);
    const HttpResponse uploaded = co_await sendMediaUpload(accessToken, bytes, contentType, filename, uploadKey);
    if (uploaded.status != 201)
        throw ApiException(mediaUploadError(uploaded, UiCopy::t("errPhotoUpload")), uploaded.status);
    co_return json::requiredId(json::parseObject(uploaded.body), "id");
}

// The two routes yield different things. A signed video gives only an id, so its record comes from
// the rename's answer or from a separate GET. A multipart answer already is the record, and a
// successful rename merely replaces it.
QCoro::Task<LogbookMedia> HttpKestrovaneApi::uploadLibraryMedia(
    QString accessToken, QByteArray bytes, QString contentType, QString filename, QString title)
{
    const TrackedMediaUpload tracked;
    const QString trimmed = title.trimmed();
    std::optional<LogbookMedia> record;
    if (isVideoType(contentType)) {
        const QString mediaId = co_await uploadVideoSigned(accessToken, bytes, contentType);
        if (!trimmed.isEmpty())
            record = co_await renamedOrNone(*this, accessToken, mediaId, trimmed);
        // Reached without a record when the title is blank or the rename failed; the GET then
        // supplies the untitled item.
        if (!record) {
            const HttpResponse item
                = co_await authedGet(endpoint(QStringLiteral("/media/") + pathSegment(mediaId)), accessToken);
            if (item.status != 200)
                throw ApiException(UiCopy::t("errPhotoUpload"), item.status);
            record = LogbookMedia::fromJson(json::parseObject(item.body));
        }
    } else {
        const HttpResponse uploaded = co_await sendMediaUpload(accessToken, bytes, contentType, filename);
        // The library's own fixed text, without a status.
        if (uploaded.status != 201)
            throw ApiException(mediaUploadError(uploaded, UiCopy::t("errMediaUpload")));
        record = LogbookMedia::fromJson(json::parseObject(uploaded.body));
        if (!trimmed.isEmpty()) {
            if (std::optional<LogbookMedia> renamed = co_await renamedOrNone(*this, accessToken, record->id, trimmed))
                record = std::move(renamed);
        }
    }
    // Each branch has either filled the record or thrown, so it can be dereferenced here.
    co_return record->copyWith(bytes);
}

// Uses the multipart route whatever the content type, then links the new item to the sighting in
// the gallery role. It returns normally only when both requests succeeded.
QCoro::Task<void> HttpKestrovaneApi::uploadSightingMedia(
    QString accessToken, QByteArray bytes, QString contentType, QString filename, QString sightingId)
{
    const HttpResponse uploaded = co_await sendMediaUpload(accessToken, bytes, contentType, filename);
    if (uploaded.status != 201)
        throw ApiException(mediaUploadError(uploaded, UiCopy::t("errPhotoUpload")), uploaded.status);
    const QString mediaId = json::requiredId(json::parseObject(uploaded.body), "id");
    const bj::object link{
        {"entity_type", "dive_sighting"}, {"entity_id", json::toJsonString(sightingId)}, {"role", "gallery"}};
    const QUrl url = endpoint(QStringLiteral("/media/") + pathSegment(mediaId) + QStringLiteral("/attach"));
    const HttpResponse attached = co_await authedPost(url, accessToken, json::serialize(link));
    // Unlike a refused upload above, a refused link is thrown without its status.
    if (attached.status != 200 && attached.status != 201)
        throw ApiException(UiCopy::t("errTaxonPhoto"));
}
