#pragma once

#include "offline/offline_store.h"

#include <QHash>
#include <QStringList>

// The store in memory: what the engine uses until an account's file store is
// attached, and the content a file store carries.
class MemoryOfflineStore : public OfflineStore
{
public:
    QList<DiveListItem> dives() const override { return m_dives; }
    std::vector<boost::json::object> sites() const override { return m_sites; }
    QList<std::shared_ptr<const OutboxOp>> outbox() const override;
    int pendingCount() const override { return int(m_outbox.size()); }
    bool isPending(const QString &diveId) const override;
    bool hasOperation(const QString &opId) const override;
    std::optional<QByteArray> readBytes(const OutboxOp &op) const override;
    std::optional<QString> mergedInto(const QString &diveId) const override;

    QCoro::Task<void> upsertDive(DiveListItem item) override;
    QCoro::Task<void> replaceDives(QList<DiveListItem> page) override;
    QCoro::Task<void> replaceSites(std::vector<boost::json::object> sites) override;
    QCoro::Task<std::shared_ptr<const OutboxOp>> enqueue(QString diveId, OutboxKind kind, boost::json::object payload,
        std::optional<QByteArray> bytes = std::nullopt) override;
    QCoro::Task<void> markDone(QString opId) override;
    QCoro::Task<void> markFailed(QString opId, QString error) override;
    QCoro::Task<void> recordMediaId(QString opId, QString mediaId) override;
    QCoro::Task<void> retargetDiveId(QString fromId, QString toId) override;
    QCoro::Task<void> mergeDive(QString localId, QString serverId) override;
    QCoro::Task<void> removeDive(QString diveId) override;
    QCoro::Task<void> clear() override;

    // The same changes done at once, for the file store that keeps its content here.
    void putDive(DiveListItem item);
    void putDives(QList<DiveListItem> page);
    void putSites(std::vector<boost::json::object> sites);
    // A new pending operation, not yet queued; with bytes it gets a file name.
    static std::shared_ptr<OutboxOp> makeOperation(
        const QString &diveId, OutboxKind kind, boost::json::object payload, bool withBytes);
    void append(std::shared_ptr<OutboxOp> op, std::optional<QByteArray> bytes);
    // Removes the operations with that id; gives the file name of the last one
    // found, or nothing. found tells whether any was there.
    std::optional<QString> remove(const QString &opId, bool *found = nullptr);
    bool fail(const QString &opId, const QString &error);
    bool setMediaId(const QString &opId, const QString &mediaId);
    bool retarget(const QString &fromId, const QString &toId);
    bool merge(const QString &localId, const QString &serverId);
    // Removes the dive and its operations; gives the file names of their
    // bytes. changed tells whether anything was there.
    QStringList forget(const QString &diveId, bool *changed);
    void wipe();
    // Whole content read back from a file: later dives with an id already seen
    // replace the earlier one.
    void restore(QList<DiveListItem> dives, std::vector<boost::json::object> sites,
        QList<std::shared_ptr<OutboxOp>> outbox, QHash<QString, QString> merged = {});
    // The operations themselves, for the file store's writes.
    const QList<std::shared_ptr<OutboxOp>> &operations() const { return m_outbox; }
    // Local dive id -> the server id it was merged into, as merged.
    const QHash<QString, QString> &merges() const { return m_merged; }

private:
    void reindex();

    QList<DiveListItem> m_dives;
    QHash<QString, qsizetype> m_diveIndex; // id -> position in m_dives
    std::vector<boost::json::object> m_sites;
    QList<std::shared_ptr<OutboxOp>> m_outbox;
    QHash<QString, QByteArray> m_bytes; // file name -> bytes
    QHash<QString, QString> m_merged; // local dive id -> server id
};
