#include "offline/offline_engine.h"

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/json.h"
#include "offline/file_store.h"
#include "offline/memory_store.h"
#include "offline/uuid7.h"

#include <algorithm>

#include <QSet>

namespace bj = boost::json;

namespace {

bool serverUnavailable(int status)
{
    return (status >= 500 && status <= 599) || status == 408;
}

// How a failed send ends for its operation.
struct SendFailure
{
    enum Kind { SlowDown, Unreachable, Refused } kind;
    QString message;
};

SendFailure judge(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        const int status = e.status().value_or(0);
        if (status == 429)
            return {SendFailure::SlowDown, e.message()};
        if (serverUnavailable(status) || looksLikeNetworkFailure(e.message()))
            return {SendFailure::Unreachable, e.message()};
        return {SendFailure::Refused, e.message()};
    } catch (const std::exception &e) {
        if (looksLikeNetworkFailure(e))
            return {SendFailure::Unreachable, QString::fromUtf8(e.what())};
        return {SendFailure::Refused, QString::fromUtf8(e.what())};
    } catch (...) {
        return {SendFailure::Refused, humanizeApiError(error)};
    }
}

} // namespace

bool looksLikeNetworkFailure(const QString &text)
{
    return isTransientNetworkText(text) || text.contains(QLatin1String("handshake"), Qt::CaseInsensitive);
}

bool looksLikeNetworkFailure(const std::exception &error)
{
    // The HTTP client reports every transport failure as a NetworkError,
    // whatever its words (a dropped connection, a refused redirect).
    if (dynamic_cast<const NetworkError *>(&error))
        return true;
    return looksLikeNetworkFailure(QString::fromUtf8(error.what()));
}

bool isConnectivityFailure(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiException *>(&error)) {
        const int status = api->status().value_or(0);
        return serverUnavailable(status) || status == 429 || looksLikeNetworkFailure(api->message());
    }
    return looksLikeNetworkFailure(error);
}

bool isConnectivityFailure(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return isConnectivityFailure(e);
    } catch (...) { }
    return false;
}

OfflineEngine::OfflineEngine(QObject *parent)
    : QObject(parent)
    , m_store(std::make_shared<MemoryOfflineStore>())
{ }

OfflineEngine::~OfflineEngine() = default;

QString OfflineEngine::offlineBase() const
{
    return m_offlineBase.isEmpty() ? defaultOfflineBase() : m_offlineBase;
}

QList<DiveListItem> OfflineEngine::cachedDives() const
{
    QSet<QString> pending;
    for (const std::shared_ptr<const OutboxOp> &op : m_store->outbox())
        pending.insert(op->diveId);
    QList<DiveListItem> dives = m_store->dives();
    for (DiveListItem &dive : dives)
        dive.pending = pending.contains(dive.id);
    return dives;
}

void OfflineEngine::useAccountStore(const QString &key)
{
    const QString root = accountDirectory(offlineBase(), key);
    // The account's store is in place already: everything of it is on disk,
    // so a second store of the same directory would only compete with it.
    if (const auto *current = dynamic_cast<const FileOfflineStore *>(m_store.get());
        current && current->root() == root) {
        emit changed();
        return;
    }
    const std::shared_ptr<FileOfflineStore> store
        = m_fileStoreMaker ? m_fileStoreMaker(root) : std::make_shared<FileOfflineStore>(root);
    std::exception_ptr failure;
    try {
        store->loadNow();
        install(store);
    } catch (...) {
        // Never keep the previous account's store for this account: its
        // outbox would later be sent with the wrong account's sign-in.
        failure = std::current_exception();
        install(std::make_shared<MemoryOfflineStore>());
    }
    emit changed();
    if (failure)
        std::rethrow_exception(failure);
}

void OfflineEngine::install(std::shared_ptr<OfflineStore> store)
{
    m_store = std::move(store);
    ++m_storeGeneration;
}

QCoro::Task<void> OfflineEngine::setAccount(QString key)
{
    if (m_accountKey == key)
        co_return;
    m_accountKey = key;
    if (!m_fileStoreInUse)
        co_return;
    useAccountStore(key);
}

QCoro::Task<void> OfflineEngine::attachFileStore(QString key)
{
    m_accountKey = key;
    m_fileStoreInUse = true;
    useAccountStore(key);
    co_return;
}

QCoro::Task<void> OfflineEngine::clearAccount()
{
    const std::shared_ptr<OfflineStore> store = m_store;
    if (store->pendingCount() > 0) {
        // Queued work is the only copy of dives the server has not seen yet:
        // the account's files stay where they are and are only let go of, so
        // the next sign-in of the account sends them.
        install(std::make_shared<MemoryOfflineStore>());
    } else {
        ++m_storeGeneration; // a running flush must not send what was just thrown away
        co_await store->clear();
    }
    m_accountKey.reset();
    m_link = OfflineLink::Online;
    m_lastError.reset();
    emit changed();
}

DiveListItem OfflineEngine::localFromDraft(const DiveDraft &draft, const QString &id)
{
    DiveListItem dive;
    dive.id = id;
    dive.startedAt = draft.startedAt;
    dive.number = draft.number;
    dive.durationS = draft.durationS;
    dive.siteId = draft.siteId;
    dive.maxDepthM = draft.maxDepthM;
    dive.logLevel = draft.logLevel;
    dive.notes = draft.notes;
    dive.visibility = draft.visibility;
    dive.buddyIds = draft.buddyIds;
    dive.categoryId = draft.categoryId;
    dive.tripId = draft.tripId;
    dive.createdAt = QDateTime::currentDateTimeUtc();
    dive.pending = true;
    return dive;
}

QCoro::Task<DiveListItem> OfflineEngine::queueCreate(DiveDraft draft)
{
    const QString id = draft.id && !draft.id->isEmpty() ? *draft.id : uuid7();
    const DiveDraft stamped = draft.withId(id);
    const DiveListItem local = localFromDraft(stamped, id);
    const std::shared_ptr<OfflineStore> store = m_store;
    // The operation first: it carries the whole dive, so a crash between the
    // two writes leaves the dive queued rather than a summary without its data.
    co_await store->enqueue(id, OutboxKind::CreateDive, stamped.toJson());
    co_await store->upsertDive(local);
    emit changed();
    co_return local;
}

QCoro::Task<void> OfflineEngine::queuePatch(QString diveId, bj::object body)
{
    co_await m_store->enqueue(diveIdFor(diveId), OutboxKind::PatchDive, std::move(body));
    emit changed();
}

QCoro::Task<void> OfflineEngine::queueMedia(QByteArray bytes, QString contentType, QString diveId, QString filename,
    std::optional<QString> title, std::optional<QString> mediaId, std::optional<QString> refusal,
    std::optional<QString> uploadKey)
{
    bj::object payload{{"filename", json::toJsonString(filename)}, {"content_type", json::toJsonString(contentType)}};
    if (title)
        payload["title"] = json::toJsonString(*title);
    if (uploadKey)
        payload["upload_key"] = json::toJsonString(*uploadKey);
    const std::shared_ptr<OfflineStore> store = m_store;
    const std::shared_ptr<const OutboxOp> op
        = co_await store->enqueue(diveIdFor(diveId), OutboxKind::UploadMedia, std::move(payload), std::move(bytes));
    if (mediaId)
        co_await store->recordMediaId(op->id, *mediaId);
    if (refusal) {
        co_await store->markFailed(op->id, *refusal);
        markFailed(*refusal);
        co_return;
    }
    emit changed();
}

QCoro::Task<void> OfflineEngine::queueImport(QByteArray bytes, QString diveId, qint64 index, QString kind)
{
    bj::object payload{{"index", std::int64_t(index)}, {"kind", json::toJsonString(kind)}};
    co_await m_store->enqueue(diveIdFor(diveId), OutboxKind::AttachImport, std::move(payload), std::move(bytes));
    emit changed();
}

QCoro::Task<void> OfflineEngine::rememberDives(QList<DiveListItem> page)
{
    co_await m_store->replaceDives(std::move(page));
    emit changed();
}

QCoro::Task<void> OfflineEngine::rememberDive(DiveListItem dive)
{
    co_await m_store->upsertDive(std::move(dive));
    emit changed();
}

QCoro::Task<void> OfflineEngine::rememberSites(std::vector<bj::object> sites)
{
    co_await m_store->replaceSites(std::move(sites));
    emit changed();
}

QCoro::Task<void> OfflineEngine::retargetDive(QString fromId, QString toId)
{
    co_await m_store->retargetDiveId(fromId, toId);
    emit changed();
}

QCoro::Task<void> OfflineEngine::mergeDive(QString localId, QString serverId)
{
    co_await m_store->mergeDive(localId, serverId);
    emit changed();
}

QString OfflineEngine::diveIdFor(const QString &diveId) const
{
    return m_store->mergedInto(diveId).value_or(diveId);
}

QCoro::Task<void> OfflineEngine::recordMediaId(QString opId, QString mediaId)
{
    co_await m_store->recordMediaId(std::move(opId), std::move(mediaId));
}

QCoro::Task<void> OfflineEngine::forgetDive(QString diveId)
{
    co_await m_store->removeDive(diveId);
    emit changed();
}

QList<std::shared_ptr<const OutboxOp>> OfflineEngine::failedOperations() const
{
    QList<std::shared_ptr<const OutboxOp>> failed;
    for (const std::shared_ptr<const OutboxOp> &op : m_store->outbox())
        if (op->status == OutboxStatus::Failed || op->kind == OutboxKind::Unknown)
            failed.append(op);
    return failed;
}

bool OfflineEngine::hasRefusedWork() const
{
    const QList<std::shared_ptr<const OutboxOp>> &outbox = m_store->outbox();
    return std::any_of(outbox.cbegin(), outbox.cend(), [](const std::shared_ptr<const OutboxOp> &op) {
        return op->status == OutboxStatus::Failed || op->kind == OutboxKind::Unknown;
    });
}

QString OfflineEngine::refusalText() const
{
    if (m_lastError && !m_lastError->trimmed().isEmpty())
        return m_lastError->trimmed();
    for (const std::shared_ptr<const OutboxOp> &op : failedOperations()) {
        if (op->error && !op->error->trimmed().isEmpty())
            return op->error->trimmed();
    }
    return QString();
}

QCoro::Task<void> OfflineEngine::discard(QString opId)
{
    const std::shared_ptr<OfflineStore> store = m_store;
    std::shared_ptr<const OutboxOp> found;
    for (const std::shared_ptr<const OutboxOp> &op : store->outbox())
        if (op->id == opId)
            found = op;
    if (!found)
        co_return;
    if (found->kind == OutboxKind::CreateDive)
        co_await store->removeDive(found->diveId);
    else
        co_await store->markDone(opId);
    if (store != m_store)
        co_return;
    if (m_link == OfflineLink::Failed && failedOperations().isEmpty()) {
        m_link = OfflineLink::Online;
        m_lastError.reset();
    }
    emit changed();
}

void OfflineEngine::markOnline()
{
    if (m_link == OfflineLink::Online && m_store->pendingCount() == 0 && !m_lastError)
        return;
    m_link = OfflineLink::Online;
    m_lastError.reset();
    emit changed();
}

void OfflineEngine::markWaiting()
{
    m_link = OfflineLink::Waiting;
    emit changed();
}

void OfflineEngine::markFailed(const QString &text)
{
    m_link = OfflineLink::Failed;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        m_lastError = trimmed;
    emit changed();
}

QCoro::Task<void> OfflineEngine::flush(OutboxSender sender)
{
    if (m_flushing)
        co_return; // flushes never overlap; a second caller does not wait
    m_flushing = true;
    std::exception_ptr escaped;
    try {
        co_await sendOutbox(std::move(sender));
    } catch (...) {
        escaped = std::current_exception();
    }
    m_flushing = false;
    emit changed();
    if (escaped)
        std::rethrow_exception(escaped);
}

QCoro::Task<void> OfflineEngine::sendOutbox(OutboxSender sender)
{
    // The flush works on the store it started with: its results go there even
    // when another account's store is installed meanwhile.
    const std::shared_ptr<OfflineStore> store = m_store;
    const quint64 generation = m_storeGeneration;
    // Operations tried in this flush and still queued, and the dives whose
    // later work must wait. Sent operations leave the store and these sets,
    // so a long flush keeps only what stays queued.
    QSet<QString> tried;
    QSet<QString> held;
    // What was queued when the flush began. An operation that arrives already
    // refused was refused while this flush ran (a direct send during it): it
    // counts as tried, so the flush does not ask the server the same again.
    QSet<QString> atStart;
    for (const std::shared_ptr<const OutboxOp> &op : store->outbox())
        atStart.insert(op->id);

    // Passes over the outbox until one finds nothing new: work queued while
    // the flush runs (a save during a flush, for a dive with queued work)
    // goes out behind what was queued before it.
    for (bool sentAny = true; sentAny;) {
        sentAny = false;
        const QList<std::shared_ptr<const OutboxOp>> snapshot = store->outbox();
        for (const std::shared_ptr<const OutboxOp> &op : snapshot) {
            // Signed out or switched to another account while sending: the rest
            // is not this session's to send.
            if (m_storeGeneration != generation)
                co_return;
            if (tried.contains(op->id) || !store->hasOperation(op->id))
                continue;
            // An operation of a kind this version does not know is kept, never
            // sent, and its dive's later work waits behind it as behind a refusal.
            if (op->kind == OutboxKind::Unknown) {
                tried.insert(op->id);
                held.insert(op->diveId);
                continue;
            }
            if (op->status == OutboxStatus::Failed && !atStart.contains(op->id)) {
                tried.insert(op->id);
                held.insert(op->diveId);
                continue;
            }
            // Read the target now: a retarget earlier in this flush may have moved it.
            if (held.contains(op->diveId)) {
                tried.insert(op->id);
                continue;
            }
            sentAny = true;
            const SendStep step = co_await sendOne(*store, op, sender);
            if (step == SendStep::Sent)
                continue;
            tried.insert(op->id);
            held.insert(op->diveId);
            if (step == SendStep::Stop)
                co_return;
        }
    }

    if (m_storeGeneration == generation && store->pendingCount() == 0 && m_link != OfflineLink::Waiting)
        markOnline();
}

QCoro::Task<OfflineEngine::SendStep> OfflineEngine::sendOne(
    OfflineStore &store, std::shared_ptr<const OutboxOp> op, const OutboxSender &sender)
{
    std::exception_ptr failure;
    try {
        co_await sender(op);
    } catch (...) {
        failure = std::current_exception();
    }

    if (!failure) {
        co_await store.markDone(op->id);
        if (m_link != OfflineLink::Online || store.pendingCount() != 0 || m_lastError) {
            m_link = OfflineLink::Online;
            m_lastError.reset();
            emit changed();
        }
        co_return SendStep::Sent;
    }

    const SendFailure outcome = judge(failure);
    switch (outcome.kind) {
    case SendFailure::SlowDown:
        markFailed(outcome.message);
        co_return SendStep::Stop; // the rest waits for the next flush
    case SendFailure::Unreachable:
        m_link = OfflineLink::Waiting;
        emit changed();
        co_return SendStep::Held;
    case SendFailure::Refused:
        co_await store.markFailed(op->id, outcome.message);
        markFailed(outcome.message);
        co_return SendStep::Held;
    }
    co_return SendStep::Held;
}
