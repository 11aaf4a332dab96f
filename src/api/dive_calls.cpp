// The dive calls: the list with the dives still waiting to be sent, reads,
// deletions, and the writes that all go through the outbox.

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/media_records.h"
#include "api/milestone_unlocks.h"
#include "api/upload_status.h"
#include "l10n/ui_copy.h"
#include "offline/offline_engine.h"
#include "offline/uuid7.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>

namespace bj = boost::json;

namespace {

// The page size of the logbook's own list: a first page at least this long
// is what the store keeps.
constexpr qint64 kStoredPageSize = 20;

QString quotaOr(const HttpResponse &response, const char *fallbackKey)
{
    return validationCode(response.body) == QLatin1String("storage_quota_exceeded") ? UiCopy::t("errQuota")
                                                                                    : UiCopy::t(fallbackKey);
}

std::optional<int> statusOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.status();
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<DiveListItem> storedDive(const OfflineEngine &engine, const QString &id)
{
    for (const DiveListItem &dive : engine.store().dives()) {
        if (dive.id == id)
            return dive;
    }
    return std::nullopt;
}

// A dive that exists only on this device: its create has not been sent yet.
bool onlyLocal(const OfflineEngine &engine, const QString &id)
{
    for (const std::shared_ptr<const OutboxOp> &op : engine.store().outbox()) {
        if (op->kind == OutboxKind::CreateDive && op->diveId == id)
            return true;
    }
    return false;
}

// Whether a write for the dive may reach the server ahead of the outbox while
// a flush runs: nothing queued is for the dive, and nothing queued can turn
// out to be for it. A queued create (or a photo whose dive is gone) that the
// server finds overlapping an existing dive is merged into that dive, and the
// work queued behind it, made before this write, then belongs to it too.
bool maySendAhead(const OfflineEngine &engine, const QString &diveId)
{
    const QList<std::shared_ptr<const OutboxOp>> outbox = engine.store().outbox();
    return std::none_of(outbox.cbegin(), outbox.cend(), [&diveId](const std::shared_ptr<const OutboxOp> &op) {
        return op->diveId == diveId || op->kind == OutboxKind::CreateDive || op->kind == OutboxKind::UploadMedia;
    });
}

QString payloadText(const bj::object &payload, std::string_view key, const QString &fallback)
{
    const bj::value *value = payload.if_contains(key);
    return value && value->is_string() ? json::toQString(value->get_string()) : fallback;
}

} // namespace

void HttpKestrovaneApi::markWaitingUnlessFailed()
{
    if (m_offline.link() != OfflineLink::Failed)
        m_offline.markWaiting();
}

// ---- Reads ----

namespace {

// A list of one site answers only that site's dives, from the store as from the server.
void keepSiteDives(QList<DiveListItem> &dives, const std::optional<QString> &siteId)
{
    if (siteId)
        dives.removeIf([&siteId](const DiveListItem &dive) { return dive.siteId != siteId; });
}

} // namespace

QCoro::Task<DiveListResult> HttpKestrovaneApi::listDives(
    QString accessToken, qint64 limit, qint64 offset, bool shared, std::optional<QString> siteId)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    query.addQueryItem(QStringLiteral("offset"), QString::number(offset));
    if (siteId)
        query.addQueryItem(QStringLiteral("site_id"), *siteId);
    if (shared)
        query.addQueryItem(QStringLiteral("shared"), QStringLiteral("true"));
    const QUrl url = endpoint(QStringLiteral("/dives"), query);

    // The store keeps the diver's own dives only: a shared list never answers from it.
    if (accessToken.isEmpty() && !shared) {
        QList<DiveListItem> cached = m_offline.cachedDives();
        if (!cached.isEmpty()) {
            m_offline.markWaiting();
            keepSiteDives(cached, siteId);
            co_return DiveListResult{cached, cached.size(), 0};
        }
    }

    std::exception_ptr failure;
    try {
        const HttpResponse response = co_await authedGet(url, accessToken);
        if (response.status != 200)
            throw ApiException(UiCopy::t("errDivesLoad"), response.status);
        DiveListResult page = DiveListResult::fromJson(response.body);
        const qint64 served = page.items.size();
        m_offline.markOnline();

        // The diver's own list from its start is what the store keeps, and
        // only a page in full (of the size a list asks for, or the whole
        // list): the one-dive wake-up on resume must not shrink it to one.
        const bool ownFirstPage = !shared && offset == 0;
        const bool wholePage = limit >= kStoredPageSize || qint64(page.items.size()) >= page.total;
        if (ownFirstPage && !siteId && wholePage)
            co_await m_offline.rememberDives(page.items);

        // Dives waiting to be sent replace their server copy where the page
        // has one. The others are added only where they belong: the diver's
        // own first page (of their site under a site filter), so that no
        // later page and no shared list shows them, and no dive is counted twice.
        QList<DiveListItem> pending;
        QHash<QString, qsizetype> pendingIndex;
        for (DiveListItem &dive : m_offline.cachedDives()) {
            if (!dive.pending)
                continue;
            if (const auto found = pendingIndex.constFind(dive.id); found != pendingIndex.cend()) {
                pending[*found] = std::move(dive);
                continue;
            }
            pendingIndex.insert(dive.id, pending.size());
            pending.append(std::move(dive));
        }
        QList<bool> used(pending.size(), false);
        QList<DiveListItem> merged;
        merged.reserve(page.items.size() + pending.size());
        for (DiveListItem &item : page.items) {
            if (const auto found = pendingIndex.constFind(item.id); found != pendingIndex.cend()) {
                used[*found] = true;
                merged.append(pending[*found]);
            } else {
                merged.append(std::move(item));
            }
            merged.back().pending = m_offline.isPending(merged.back().id);
        }
        qint64 appended = 0;
        if (ownFirstPage) {
            for (qsizetype i = 0; i < pending.size(); ++i) {
                if (used[i] || (siteId && pending[i].siteId != siteId))
                    continue;
                merged.append(pending[i]);
                ++appended;
            }
        }
        std::stable_sort(merged.begin(), merged.end(),
            [](const DiveListItem &a, const DiveListItem &b) { return a.startedAt > b.startedAt; });

        co_await flushOffline();
        co_return DiveListResult{std::move(merged), page.total + appended, served};
    } catch (...) {
        failure = std::current_exception();
    }

    if (isConnectivityFailure(failure)) {
        m_offline.markWaiting();
        QList<DiveListItem> cached = shared ? QList<DiveListItem>() : m_offline.cachedDives();
        if (!cached.isEmpty()) {
            keepSiteDives(cached, siteId);
            co_return DiveListResult{cached, cached.size(), 0};
        }
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        throw ApiException(UiCopy::t("errDivesLoad"));
    }
}

QCoro::Task<DiveDetail> HttpKestrovaneApi::getDive(QString accessToken, QString diveId)
{
    diveId = m_offline.diveIdFor(diveId);
    const QUrl url = endpoint(QStringLiteral("/dives/") + pathSegment(diveId));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errDiveLoad"));
    co_return DiveDetail::fromJson(json::parseObject(response.body));
}

QCoro::Task<DivePreview> HttpKestrovaneApi::divePreview(
    QString accessToken, std::optional<QString> excludeId, QDateTime startedAt, std::optional<qint64> durationS)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("started_at"), json::toQString(json::instantText(startedAt)));
    if (excludeId)
        query.addQueryItem(QStringLiteral("exclude_id"), *excludeId);
    if (durationS)
        query.addQueryItem(QStringLiteral("duration_s"), QString::number(*durationS));
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/dives/preview"), query), accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errDiveNumber"));
    co_return DivePreview::fromJson(json::parseObject(response.body));
}

QCoro::Task<DiveMediaUsage> HttpKestrovaneApi::diveExclusiveMedia(QString accessToken, QString diveId)
{
    diveId = m_offline.diveIdFor(diveId);
    const QUrl url = endpoint(QStringLiteral("/dives/") + pathSegment(diveId) + QStringLiteral("/exclusive-media"));
    const HttpResponse response = co_await authedGet(url, accessToken);
    if (response.status != 200)
        co_return DiveMediaUsage{};
    co_return DiveMediaUsage::fromUsageJson(json::parseObject(response.body));
}

// ---- Deletions ----

QCoro::Task<void> HttpKestrovaneApi::deleteDive(QString accessToken, QString diveId)
{
    diveId = m_offline.diveIdFor(diveId);
    // Not sent yet: the server has nothing to delete, and the queued work must not make it.
    if (onlyLocal(m_offline, diveId)) {
        co_await m_offline.forgetDive(diveId);
        co_return;
    }
    const QUrl url = endpoint(QStringLiteral("/dives/") + pathSegment(diveId));
    const HttpResponse response = co_await authedRequest("DELETE", url, accessToken);
    if (response.status != 204)
        throw ApiException(UiCopy::t("errDiveDelete"));
    co_await m_offline.forgetDive(diveId);
}

QCoro::Task<DiveMediaUsage> HttpKestrovaneApi::deleteDiveWithMedia(QString accessToken, QString diveId)
{
    diveId = m_offline.diveIdFor(diveId);
    if (onlyLocal(m_offline, diveId)) {
        co_await m_offline.forgetDive(diveId);
        co_return DiveMediaUsage{};
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("delete_media"), QStringLiteral("true"));
    const QUrl url = endpoint(QStringLiteral("/dives/") + pathSegment(diveId), query);
    const HttpResponse response = co_await authedRequest("DELETE", url, accessToken);
    if (response.status != 200)
        throw ApiException(UiCopy::t("errDiveDelete"));
    const DiveMediaUsage usage = DiveMediaUsage::fromDeletionJson(json::parseObject(response.body));
    co_await m_offline.forgetDive(diveId);
    co_return usage;
}

QCoro::Task<void> HttpKestrovaneApi::deleteDiveProfile(QString accessToken, QString diveId)
{
    const QUrl url = endpoint(QStringLiteral("/dives/") + pathSegment(diveId) + QStringLiteral("/profile"));
    const HttpResponse response = co_await authedRequest("DELETE", url, accessToken);
    if (response.status != 204)
        throw ApiException(UiCopy::t("errProfileDelete"));
}

// ---- Writes ----

QCoro::Task<DiveListItem> HttpKestrovaneApi::createDive(QString accessToken, DiveDraft draft)
{
    // During a flush a new dive goes straight to the server; a dive that
    // still has queued work waits behind it.
    if (m_flushing && !(draft.id && m_offline.isPending(*draft.id))) {
        std::exception_ptr failure;
        try {
            co_return co_await createDiveNow(accessToken, draft);
        } catch (...) {
            failure = std::current_exception();
        }
        // Unreachable right now: keep the dive rather than lose it.
        if (!isConnectivityFailure(failure))
            std::rethrow_exception(failure);
    }

    const DiveListItem local = co_await m_offline.queueCreate(draft);
    std::exception_ptr failure;
    try {
        if (!m_flushing)
            co_await flushOffline();
        if (const std::optional<DiveListItem> stored = storedDive(m_offline, local.id); stored && !stored->pending)
            co_return *stored;
        if (m_offline.isPending(local.id))
            markWaitingUnlessFailed();
        co_return local;
    } catch (...) {
        failure = std::current_exception();
    }
    if (isConnectivityFailure(failure)) {
        markWaitingUnlessFailed();
        co_return local;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        throw;
    } catch (...) {
        throw ApiException(humanizeApiError(failure));
    }
}

QCoro::Task<DiveListItem> HttpKestrovaneApi::createDiveNow(QString accessToken, DiveDraft draft)
{
    HttpResponse response;
    try {
        response
            = co_await authedPost(endpoint(QStringLiteral("/dives")), accessToken, json::serialize(draft.toJson()));
    } catch (const ApiException &) {
        throw;
    } catch (const std::exception &e) {
        throw ApiException(humanizeApiError(e));
    }
    switch (response.status) {
    case 200:
    case 201:
        try {
            const bj::value answer = json::parse(response.body);
            emitMilestoneUnlocks(answer);
            co_return DiveListItem::fromJson(json::asObject(answer));
        } catch (const std::exception &e) {
            throw ApiException(humanizeApiError(e));
        }
    case 403:
        throw ApiException(quotaOr(response, "errConfirmEmailShare"), 403);
    case 409:
        throw ApiException(UiCopy::t("diveOverlapTitle"), 409);
    default:
        throw ApiException(UiCopy::t("errDiveSave"));
    }
}

namespace {

// What a change of a dive the store holds no copy of answers while it waits
// in the outbox: the dive's id and the category it sets. Only a category
// change comes without a draft, and a draft's dive is always stored.
DiveDetail queuedChange(const QString &diveId, const bj::object &body)
{
    DiveDetail detail;
    detail.id = diveId;
    detail.categoryId = json::optId(body, "category_id");
    return detail;
}

} // namespace

QCoro::Task<DiveDetail> HttpKestrovaneApi::patchDive(QString accessToken, QString diveId,
    std::optional<DiveDraft> draft, std::optional<QString> categoryId, bool clearCategory)
{
    // A screen may still hold the id of a dive made here that the server has
    // since merged into one of its own: the change belongs to that dive.
    diveId = m_offline.diveIdFor(diveId);
    bj::object body;
    if (draft)
        body = draft->toPatchJson();
    else if (clearCategory || !categoryId)
        body["category_id"] = nullptr;
    else
        body["category_id"] = json::toJsonString(*categoryId);

    if (m_flushing && maySendAhead(m_offline, diveId)) {
        std::exception_ptr failure;
        try {
            co_return co_await patchDiveNow(accessToken, diveId, body);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!isConnectivityFailure(failure))
            std::rethrow_exception(failure);
    }

    if (draft)
        co_await m_offline.rememberDive(OfflineEngine::localFromDraft(draft->withId(diveId), diveId));
    co_await m_offline.queuePatch(diveId, body);
    const bool insideFlush = m_flushing;
    if (!insideFlush) {
        std::exception_ptr failure;
        try {
            co_await flushOffline();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && !isConnectivityFailure(failure))
            std::rethrow_exception(failure);
    }
    if (!m_offline.isPending(diveId))
        co_return co_await getDive(accessToken, diveId);

    markWaitingUnlessFailed();
    if (const std::optional<DiveListItem> stored = storedDive(m_offline, diveId)) {
        bj::object summary = stored->toJson();
        summary["log_level"] = json::toJsonString(draft ? draft->logLevel : QStringLiteral("basic"));
        co_return DiveDetail::fromJson(summary);
    }
    if (insideFlush) {
        // Sending now would overtake the dive's queued work; the running
        // flush sends the change behind it.
        co_return queuedChange(diveId, body);
    }
    std::exception_ptr failure;
    try {
        co_return co_await patchDiveNow(accessToken, diveId, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isConnectivityFailure(failure))
        std::rethrow_exception(failure);
    // Unreachable: the change is kept in the outbox and sent with it.
    co_return queuedChange(diveId, body);
}

QCoro::Task<DiveDetail> HttpKestrovaneApi::patchDiveNow(QString accessToken, QString diveId, bj::object body)
{
    const QUrl url = endpoint(QStringLiteral("/dives/") + pathSegment(diveId));
    const HttpResponse response = co_await authedRequest("PATCH", url, accessToken, json::serialize(body));
    switch (response.status) {
    case 200:
        co_return DiveDetail::fromJson(json::parseObject(response.body));
    case 403:
        throw ApiException(quotaOr(response, "errDiveUpdate"), 403);
    case 409:
        throw ApiException(UiCopy::t("diveOverlapTitle"), 409);
    default:
        throw ApiException(UiCopy::t("errDiveUpdate"));
    }
}

QCoro::Task<void> HttpKestrovaneApi::attachDiveImport(
    QString accessToken, QByteArray bytes, QString diveId, qint64 index, QString kind)
{
    diveId = m_offline.diveIdFor(diveId);
    if (m_flushing && maySendAhead(m_offline, diveId)) {
        std::exception_ptr failure;
        try {
            co_await attachDiveImportNow(accessToken, bytes, diveId, index, kind);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!isConnectivityFailure(failure))
            std::rethrow_exception(failure);
    }
    co_await m_offline.queueImport(bytes, diveId, index, kind);
    if (!m_flushing)
        co_await flushOffline();
    if (m_offline.isPending(diveId))
        markWaitingUnlessFailed();
}

QCoro::Task<void> HttpKestrovaneApi::attachDiveImportNow(
    QString accessToken, QByteArray bytes, QString diveId, qint64 index, QString kind)
{
    // Malformed UTF-8 becomes U+FFFD: the dump still goes up.
    const bj::object body{{"kind", json::toJsonString(kind)}, {"dump", json::toJsonString(QString::fromUtf8(bytes))},
        {"index", std::int64_t(index)}};
    const QUrl url = endpoint(QStringLiteral("/dives/") + pathSegment(diveId) + QStringLiteral("/attach-import"));
    const HttpResponse response = co_await authedPost(url, accessToken, json::serialize(body));
    if (response.status != 200)
        throw ApiException(UiCopy::t("errComputerProfile"), response.status);
}

QCoro::Task<bool> HttpKestrovaneApi::attachDiveMedia(
    QString accessToken, QString diveId, QString mediaId, QString contentType, QString filename, QByteArray bytes)
{
    diveId = m_offline.diveIdFor(diveId);
    // A dive made offline is not on the server yet: its photos wait behind it.
    const bool ahead = m_flushing ? maySendAhead(m_offline, diveId) : !m_offline.isPending(diveId);
    if (ahead) {
        std::exception_ptr failure;
        try {
            co_await attachMedia(accessToken, diveId, QStringLiteral("dive"), mediaId);
            co_return true;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!isConnectivityFailure(failure))
            std::rethrow_exception(failure);
    }
    co_await m_offline.queueMedia(bytes, contentType, diveId, filename, std::nullopt, mediaId);
    if (!m_flushing)
        co_await flushOffline();
    if (!m_offline.isPending(diveId))
        co_return true;
    markWaitingUnlessFailed();
    co_return false;
}

namespace {

// A dive photo's title is set once the photo is on its dive, and stays on a
// queued operation until it is set: a refused title keeps the operation
// (with its media id, so the photo is never sent twice) and tells the
// diver; a lost connection only delays it.
QCoro::Task<void> titleDivePhoto(
    HttpKestrovaneApi &api, QString accessToken, QString mediaId, std::optional<QString> title)
{
    const QString trimmed = title.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        co_return;
    bool refused = false;
    try {
        co_await api.patchLibraryMedia(accessToken, mediaId, trimmed);
    } catch (const ApiException &) {
        refused = true;
    }
    if (refused)
        throw ApiException(UiCopy::t("errPhotoTitle"));
}

} // namespace

QCoro::Task<std::optional<QString>> HttpKestrovaneApi::uploadDiveMedia(QString accessToken, QByteArray bytes,
    QString contentType, QString diveId, QString filename, std::optional<QString> title)
{
    diveId = m_offline.diveIdFor(diveId);
    // The server's id of the bytes once the upload answered: when the link
    // is what failed, the queued photo keeps it and is only linked later, as
    // the server may have linked it already and every upload makes a new item.
    std::optional<QString> uploaded;
    // The photo is on its dive and only its title was refused: it is queued
    // as refused with its id, as a queued photo whose title is refused stays.
    std::optional<QString> refusal;
    // Sent with the upload and kept with the queued photo when the answer is
    // lost, so that the flush sending it again gets the item already made.
    std::optional<QString> uploadKey;
    if (m_flushing && maySendAhead(m_offline, diveId)) {
        std::exception_ptr failure;
        bool linked = false;
        uploadKey = uuid7();
        try {
            const TrackedMediaUpload tracked;
            const QString mediaId = co_await uploadMediaBytes(accessToken, bytes, contentType, filename, uploadKey);
            uploaded = mediaId;
            co_await attachUploaded(
                accessToken, diveId, QStringLiteral("dive"), mediaId, QStringLiteral("gallery"), std::nullopt);
            linked = true;
            co_await titleDivePhoto(*this, accessToken, mediaId, title);
            co_return mediaId;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!isConnectivityFailure(failure)) {
            if (!linked)
                std::rethrow_exception(failure);
            refusal = humanizeApiError(failure);
        }
    }
    co_await m_offline.queueMedia(bytes, contentType, diveId, filename, title, uploaded, refusal, uploadKey);
    if (!m_flushing)
        co_await flushOffline();
    if (m_offline.isPending(diveId))
        markWaitingUnlessFailed();
    co_return std::nullopt;
}

QCoro::Task<void> HttpKestrovaneApi::sendQueuedPhoto(
    QString accessToken, std::shared_ptr<const OutboxOp> op, QString diveId)
{
    // Operations stored before titles were kept have none.
    const std::optional<QString> title = payloadText(op->payload, "title", QString());
    // The server gives a new media id to every upload: once one answered, the
    // id is stored with the operation before the attach goes out, so a kill
    // or a lost answer after that only ever repeats the attach.
    if (!op->mediaId) {
        const std::optional<QByteArray> bytes = m_offline.store().readBytes(*op);
        if (!bytes)
            throw ApiException(UiCopy::t("errPhotoMissing"));
        const QString contentType = payloadText(op->payload, "content_type", QStringLiteral("image/jpeg"));
        const QString filename = payloadText(op->payload, "filename", QStringLiteral("photo.jpg"));
        // The same key at every send of the operation: an upload the server
        // stored but whose answer never came back gives the stored item.
        const QString uploadKey = payloadText(op->payload, "upload_key", op->id);
        const TrackedMediaUpload tracked;
        const QString mediaId = co_await uploadMediaBytes(accessToken, *bytes, contentType, filename, uploadKey);
        co_await m_offline.recordMediaId(op->id, mediaId);
        co_await attachUploaded(
            accessToken, diveId, QStringLiteral("dive"), mediaId, QStringLiteral("gallery"), std::nullopt);
        co_await titleDivePhoto(*this, accessToken, mediaId, title);
        co_return;
    }
    co_await attachUploaded(
        accessToken, diveId, QStringLiteral("dive"), *op->mediaId, QStringLiteral("gallery"), std::nullopt);
    co_await titleDivePhoto(*this, accessToken, *op->mediaId, title);
}

// ---- The outbox sender ----

QCoro::Task<void> HttpKestrovaneApi::flushOffline()
{
    if (!m_accessToken || m_accessToken->isEmpty())
        co_return;
    // A running flush keeps the flag until it ends; a second one never starts.
    if (m_flushing || m_offline.isFlushing())
        co_return;
    m_flushing = true;
    const OutboxSender sender = [this](std::shared_ptr<const OutboxOp> op) { return sendOutboxOp(std::move(op)); };
    std::exception_ptr failure;
    try {
        co_await m_offline.flush(sender);
    } catch (...) {
        failure = std::current_exception();
    }
    m_flushing = false;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> HttpKestrovaneApi::sendOutboxOp(std::shared_ptr<const OutboxOp> op)
{
    const QString token = m_accessToken.value_or(QString());
    switch (op->kind) {
    case OutboxKind::CreateDive: {
        const HttpResponse response
            = co_await authedPost(endpoint(QStringLiteral("/dives")), token, json::serialize(op->payload));
        if (response.status == 200 || response.status == 201) {
            std::optional<DiveListItem> copy;
            try {
                copy = DiveListItem::fromJson(json::parseObject(response.body)).withPending(false);
            } catch (const std::exception &) {
                // The dive is made; its copy arrives with the next list.
            }
            if (copy)
                co_await m_offline.rememberDive(*copy);
            co_return;
        }
        if (response.status == 409) {
            const QString localId = op->diveId;
            if (const std::optional<QString> existing = co_await overlapDiveId(token, op)) {
                co_await m_offline.mergeDive(localId, *existing);
                co_return;
            }
            // Nothing to merge with: keep the dive and tell the diver.
            throw ApiException(UiCopy::t("diveOverlapTitle"), 409);
        }
        throw ApiException(quotaOr(response, "errDiveSave"), response.status);
    }
    case OutboxKind::PatchDive: {
        const QUrl url = endpoint(QStringLiteral("/dives/") + pathSegment(op->diveId));
        const HttpResponse response = co_await authedRequest("PATCH", url, token, json::serialize(op->payload));
        if (response.status == 200) {
            const DiveListItem copy = DiveListItem::fromJson(json::parseObject(response.body)).withPending(false);
            co_await m_offline.rememberDive(copy);
            co_return;
        }
        // A dive the server does not know (404) keeps the change as refused,
        // for the diver to see and decide on, like any other refusal.
        if (response.status == 409)
            throw ApiException(UiCopy::t("diveOverlapTitle"), 409);
        throw ApiException(quotaOr(response, "errDiveUpdate"), response.status);
    }
    case OutboxKind::UploadMedia: {
        const QString target = op->diveId;
        std::exception_ptr failure;
        try {
            co_await sendQueuedPhoto(token, op, target);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        const std::optional<int> status = statusOf(failure);
        if (status != 400 && status != 404)
            std::rethrow_exception(failure);
        const std::optional<QString> existing = co_await overlapDiveId(token, op);
        // No dive to put it on: the photo stays queued as refused, with its
        // text and bytes, until the diver tries again or discards it.
        if (!existing)
            std::rethrow_exception(failure);
        co_await m_offline.retargetDive(target, *existing);
        co_await sendQueuedPhoto(token, op, *existing);
        co_return;
    }
    case OutboxKind::AttachImport: {
        const std::optional<QByteArray> bytes = m_offline.store().readBytes(*op);
        if (!bytes)
            throw ApiException(UiCopy::t("errComputerFileMissing"));
        const qint64 index = json::optTruncatedInt(op->payload, "index").value_or(0);
        const QString kind = payloadText(op->payload, "kind", QStringLiteral("libdivecomputer"));
        std::exception_ptr failure;
        try {
            co_await attachDiveImportNow(token, *bytes, op->diveId, index, kind);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        // The dive has its profile already (this dump's, when an answer was
        // lost): nothing is left to send. A dive the server does not know
        // keeps the dump as refused, with its bytes.
        if (statusOf(failure) == 409)
            co_return;
        std::rethrow_exception(failure);
    }
    case OutboxKind::Unknown:
        break;
    }
    throw ApiException(OutboxOp::unknownOperationText());
}

QCoro::Task<std::optional<QString>> HttpKestrovaneApi::overlapDiveId(
    QString accessToken, std::shared_ptr<const OutboxOp> op)
{
    std::optional<QDateTime> start;
    std::optional<qint64> duration;
    if (const bj::value *value = op->payload.if_contains("started_at"); value && value->is_string())
        start = json::parseInstant(value->get_string());
    // A number out of range (a damaged or altered store) gives no duration.
    duration = json::integerOf(op->payload.if_contains("duration_s"));
    const QString diveId = op->diveId;
    if (!start) {
        if (const std::optional<DiveListItem> stored = storedDive(m_offline, diveId)) {
            start = stored->startedAt;
            duration = stored->durationS;
        }
    }
    if (!start || !start->isValid())
        co_return std::nullopt;

    QUrlQuery query;
    query.addQueryItem(QStringLiteral("started_at"), json::toQString(json::instantText(*start)));
    if (duration)
        query.addQueryItem(QStringLiteral("duration_s"), QString::number(*duration));
    const HttpResponse response = co_await authedGet(endpoint(QStringLiteral("/dives/preview"), query), accessToken);
    // A server that cannot answer now has not said that no dive overlaps:
    // the operation stays queued as for any unreachable call.
    if ((response.status >= 500 && response.status <= 599) || response.status == 408)
        throw ApiException(UiCopy::t("errDiveNumber"), response.status);
    if (response.status == 429)
        throw ApiException(rateLimitWaitMessage(retryAfterSeconds(response).value_or(3600)), 429);
    if (response.status != 200)
        co_return std::nullopt;
    try {
        const bj::value answer = json::parse(response.body);
        if (!answer.is_object())
            co_return std::nullopt;
        const std::optional<QString> overlap = json::textForm(answer.as_object().if_contains("overlap_dive_id"));
        if (overlap && !overlap->isEmpty() && *overlap != diveId)
            co_return overlap;
    } catch (const std::exception &) { }
    co_return std::nullopt;
}
