/*
 * Keeps dives, sites, the queue of unsent operations, their bytes and the record of merged dives
 * in containers in memory. The coroutine methods are thin fronts: each hands its arguments to a
 * plain method that makes the change at once, so a store that also writes to disk can call the
 * plain ones directly. Dives sit in a list with a hash from id to position beside it, and whatever
 * moves entries in that list must bring the hash up to date. Bytes are held apart from operations
 * and are found through the operation's file name.
 */
#include "offline/memory_store.h"

#include "offline/safe_name.h"
#include "offline/uuid7.h"

#include <QSet>

// The list is a new one but the operations in it are shared: a later fail, setMediaId or retarget
// shows through pointers handed out earlier, while a later append or remove does not change the
// list.
QList<std::shared_ptr<const OutboxOp>> MemoryOfflineStore::outbox() const
{
    QList<std::shared_ptr<const OutboxOp>> out;
    out.reserve(m_outbox.size());
    for (const std::shared_ptr<OutboxOp> &op : m_outbox)
        out.append(op);
    return out;
}

// Failed operations count too, since fail changes only their status and leaves them in the queue.
bool MemoryOfflineStore::isPending(const QString &diveId) const
{
    return std::any_of(m_outbox.cbegin(), m_outbox.cend(), [&](const auto &op) { return op->diveId == diveId; });
}

bool MemoryOfflineStore::hasOperation(const QString &opId) const
{
    return std::any_of(m_outbox.cbegin(), m_outbox.cend(), [&](const auto &op) { return op->id == opId; });
}

// Gives nothing both for an operation without a file name and for a name with no bytes here, as
// after restore, which brings operations back without their bytes.
std::optional<QByteArray> MemoryOfflineStore::readBytes(const OutboxOp &op) const
{
    if (!op.fileName)
        return std::nullopt;
    const auto found = m_bytes.constFind(*op.fileName);
    if (found == m_bytes.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> MemoryOfflineStore::mergedInto(const QString &diveId) const
{
    // A merged dive's server id is never itself merged by this device, but a
    // damaged file could chain or loop them: follow a few steps at most.
    std::optional<QString> found;
    QString at = diveId;
    // With A merged into B and B into C, A gives C. If B leads back to A, the walk stops there and
    // gives B. A loop that does not pass through the starting id ends at the eighth step.
    for (int step = 0; step < 8; ++step) {
        const auto next = m_merged.constFind(at);
        if (next == m_merged.cend() || *next == diveId)
            break;
        found = *next;
        at = *next;
    }
    return found;
}

// Nothing is awaited in these coroutines and a QCoro::Task starts running when called, so the
// change is already made when the call returns.
QCoro::Task<void> MemoryOfflineStore::upsertDive(DiveListItem item)
{
    putDive(std::move(item));
    co_return;
}

QCoro::Task<void> MemoryOfflineStore::replaceDives(QList<DiveListItem> page)
{
    putDives(std::move(page));
    co_return;
}

QCoro::Task<void> MemoryOfflineStore::replaceSites(std::vector<boost::json::object> sites)
{
    putSites(std::move(sites));
    co_return;
}

QCoro::Task<std::shared_ptr<const OutboxOp>> MemoryOfflineStore::enqueue(
    QString diveId, OutboxKind kind, boost::json::object payload, std::optional<QByteArray> bytes)
{
    // The operation must be made before the bytes are moved on, because has_value decides whether
    // it gets a file name, and append drops bytes that have no name to go under.
    std::shared_ptr<OutboxOp> op = makeOperation(diveId, kind, std::move(payload), bytes.has_value());
    append(op, std::move(bytes));
    co_return op;
}

QCoro::Task<void> MemoryOfflineStore::markDone(QString opId)
{
    remove(opId);
    co_return;
}

QCoro::Task<void> MemoryOfflineStore::markFailed(QString opId, QString error)
{
    fail(opId, error);
    co_return;
}

QCoro::Task<void> MemoryOfflineStore::recordMediaId(QString opId, QString mediaId)
{
    setMediaId(opId, mediaId);
    co_return;
}

QCoro::Task<void> MemoryOfflineStore::retargetDiveId(QString fromId, QString toId)
{
    retarget(fromId, toId);
    co_return;
}

QCoro::Task<void> MemoryOfflineStore::mergeDive(QString localId, QString serverId)
{
    merge(localId, serverId);
    co_return;
}

QCoro::Task<void> MemoryOfflineStore::removeDive(QString diveId)
{
    bool changed = false;
    forget(diveId, &changed);
    co_return;
}

QCoro::Task<void> MemoryOfflineStore::clear()
{
    wipe();
    co_return;
}

void MemoryOfflineStore::putDive(DiveListItem item)
{
    const auto found = m_diveIndex.constFind(item.id);
    if (found != m_diveIndex.cend()) {
        // Replacing in place keeps the dive's position, so the index needs no change.
        m_dives[*found] = std::move(item);
        return;
    }
    // The size before the append is the new dive's position. This also has to come before the
    // move, which may leave item.id empty.
    m_diveIndex.insert(item.id, m_dives.size());
    m_dives.append(std::move(item));
}

void MemoryOfflineStore::putDives(QList<DiveListItem> page)
{
    // A dive made on this device stays while it still has work that will be
    // sent: a queued operation that has not failed, or a failed create (its
    // dive exists nowhere else). Failed patches, uploads and imports alone do
    // not keep a dive the server no longer lists.
    QSet<QString> live;
    for (const std::shared_ptr<OutboxOp> &op : m_outbox) {
        if (op->status != OutboxStatus::Failed || op->kind == OutboxKind::CreateDive)
            live.insert(op->diveId);
    }
    QSet<QString> onPage;
    onPage.reserve(page.size());
    for (DiveListItem &item : page) {
        item.pending = false;
        onPage.insert(item.id);
    }
    // Kept dives follow the page's own, in their stored order and still marked pending. Where both
    // have the same id, the page's copy wins. Moving out of m_dives is fine because the whole list
    // is replaced next.
    for (DiveListItem &stored : m_dives) {
        if (stored.pending && live.contains(stored.id) && !onPage.contains(stored.id))
            page.append(std::move(stored));
    }
    m_dives = std::move(page);
    reindex();
}

void MemoryOfflineStore::putSites(std::vector<boost::json::object> sites)
{
    m_sites = std::move(sites);
}

// Touches no member, so a caller can store the bytes under the new name before it queues the
// operation with append.
std::shared_ptr<OutboxOp> MemoryOfflineStore::makeOperation(
    const QString &diveId, OutboxKind kind, boost::json::object payload, bool withBytes)
{
    auto op = std::make_shared<OutboxOp>();
    op->id = uuid7();
    op->kind = kind;
    op->diveId = diveId;
    op->payload = std::move(payload);
    // The file name is fixed here and does not follow a later retarget. The
    // dive id is escaped so that no id can place the file outside "blobs".
    if (withBytes)
        op->fileName = safeFileName(diveId) + QLatin1Char('-') + uuid7();
    op->status = OutboxStatus::Pending;
    op->createdAt = QDateTime::currentDateTimeUtc();
    return op;
}

void MemoryOfflineStore::append(std::shared_ptr<OutboxOp> op, std::optional<QByteArray> bytes)
{
    if (bytes && op->fileName)
        m_bytes.insert(*op->fileName, std::move(*bytes));
    m_outbox.append(std::move(op));
}

std::optional<QString> MemoryOfflineStore::remove(const QString &opId, bool *found)
{
    std::optional<QString> fileName;
    bool any = false;
    // Runs from the end so that removeAt shifts only entries already visited.
    for (qsizetype i = m_outbox.size() - 1; i >= 0; --i) {
        if (m_outbox[i]->id != opId)
            continue;
        if (!any)
            fileName = m_outbox[i]->fileName; // the last one with that id
        any = true;
        if (m_outbox[i]->fileName)
            m_bytes.remove(*m_outbox[i]->fileName);
        m_outbox.removeAt(i);
    }
    if (found)
        *found = any;
    return fileName;
}

bool MemoryOfflineStore::fail(const QString &opId, const QString &error)
{
    bool changed = false;
    for (const std::shared_ptr<OutboxOp> &op : m_outbox) {
        // An operation this version cannot name was never sent: it keeps the
        // reason it is held, which is also what reading it back gives.
        if (op->id == opId && op->kind != OutboxKind::Unknown) {
            op->status = OutboxStatus::Failed;
            op->error = error;
            changed = true;
        }
    }
    return changed;
}

// Returns true only if a value really changed: recording the same id a second time gives false.
bool MemoryOfflineStore::setMediaId(const QString &opId, const QString &mediaId)
{
    bool changed = false;
    for (const std::shared_ptr<OutboxOp> &op : m_outbox) {
        if (op->id == opId && op->mediaId != mediaId) {
            op->mediaId = mediaId;
            changed = true;
        }
    }
    return changed;
}

// Only the queue is changed. The entry in m_dives keeps its old id.
bool MemoryOfflineStore::retarget(const QString &fromId, const QString &toId)
{
    if (fromId == toId)
        return false;
    bool changed = false;
    for (const std::shared_ptr<OutboxOp> &op : m_outbox) {
        if (op->diveId == fromId) {
            op->diveId = toId;
            changed = true;
        }
    }
    return changed;
}

bool MemoryOfflineStore::merge(const QString &localId, const QString &serverId)
{
    if (localId == serverId)
        return false;
    const bool moved = retarget(localId, serverId);
    // Must be read before the insert, which would make it always true. Repeating a merge with no
    // operation left under the local id therefore reports no change.
    const bool known = m_merged.value(localId) == serverId;
    m_merged.insert(localId, serverId);
    return moved || !known;
}

// The file names come back last queued first. A merge recorded for this dive stays, so mergedInto
// still answers for it.
QStringList MemoryOfflineStore::forget(const QString &diveId, bool *changed)
{
    QStringList fileNames;
    *changed = false;
    for (qsizetype i = m_outbox.size() - 1; i >= 0; --i) {
        if (m_outbox[i]->diveId != diveId)
            continue;
        if (m_outbox[i]->fileName) {
            m_bytes.remove(*m_outbox[i]->fileName);
            fileNames.append(*m_outbox[i]->fileName);
        }
        m_outbox.removeAt(i);
        *changed = true;
    }
    if (m_diveIndex.contains(diveId)) {
        m_dives.removeAt(m_diveIndex.value(diveId));
        reindex();
        *changed = true;
    }
    return fileNames;
}

void MemoryOfflineStore::wipe()
{
    m_dives.clear();
    m_diveIndex.clear();
    m_sites.clear();
    m_outbox.clear();
    m_bytes.clear();
    m_merged.clear();
}

void MemoryOfflineStore::restore(QList<DiveListItem> dives, std::vector<boost::json::object> sites,
    QList<std::shared_ptr<OutboxOp>> outbox, QHash<QString, QString> merged)
{
    // Also empties the index, which putDive relies on to spot duplicates: dives A, B and a second
    // A end as the second A, then B.
    wipe();
    for (DiveListItem &dive : dives)
        putDive(std::move(dive));
    m_sites = std::move(sites);
    m_outbox = std::move(outbox);
    m_merged = std::move(merged);
}

// Needed after a removal or a new list, since positions shift: with A, B, C stored, removing A
// moves B from 1 to 0.
void MemoryOfflineStore::reindex()
{
    m_diveIndex.clear();
    m_diveIndex.reserve(m_dives.size());
    for (qsizetype i = 0; i < m_dives.size(); ++i)
        m_diveIndex.insert(m_dives[i].id, i);
}
