#pragma once

#include "offline/memory_store.h"

class QTimer;

#include <memory>
#include <string>
#include <unordered_map>

// The directory that holds every account's store: HOME/.local/share/Kestrovane/offline
// (the system temp directory stands in for HOME when it is not set).
QString defaultOfflineBase();
// The store directory of one account under base: the key as one safe name
// (see safeFileName), "default" for an empty key.
QString accountDirectory(const QString &base, const QString &key);

// One account's store on disk: "state.json" (the dives, sites and outbox, as
// readable JSON), "state.journal" (the changes made since state.json was
// written) and "blobs/" (the bytes of queued uploads and imports). It is the
// only copy of dives not yet sent, so:
//  - a change is one record appended to the journal and synced before the
//    call completes: its cost is its own size, whatever the logbook holds.
//    Records that only follow the server (its copy of a dive or a page, a sent
//    operation's end, a refusal) are synced within a second instead: lost
//    only with power, they come back from the server or are sent again,
//    which the server answers as the first time;
//  - state.json is rewritten from memory (compaction) when the app is idle,
//    when the journal has grown as large as it, and when the store is let
//    go of; it is written whole to a new file that then replaces the old one,
//    and then the journal starts anew. The journal names the state file it
//    follows (a digest of its bytes), so one left over by a kill between the
//    two is known as already contained and is not replayed;
//  - bytes are on disk (in blobs/ only) before the operation that names them,
//    and are read from there when sent;
//  - a state file that cannot be read whole is moved aside, never overwritten,
//    and what can still be read of it is kept; a single unreadable element is
//    skipped alone and a copy of the file is kept beside it. A journal with an
//    unreadable record or a cut-off end is copied aside the same way, its
//    readable records kept.
// A directory without a journal (an earlier version's) loads as it is.
// Writes are synchronous, so every change is on disk before the next one starts.
class FileOfflineStore : public OfflineStore
{
public:
    explicit FileOfflineStore(QString root);
    ~FileOfflineStore() override;

    const QString &root() const { return m_root; }
    QString statePath() const;
    bool isLoaded() const { return m_loaded; }
    // Where an unreadable state file (or a copy of one with unreadable parts)
    // was put; empty when nothing had to be set aside.
    const QString &setAsidePath() const { return m_setAside; }

    // Reads state.json once. Throws OfflineStoreError only when a damaged file
    // cannot be set aside (then nothing may be written over it).
    QCoro::Task<void> load();
    void loadNow();
    // Rewrites state.json from memory and starts the journal anew.
    void compactNow();
    QString journalPath() const;
    // Bytes of records in the journal since state.json was last written.
    qint64 journalBytes() const { return m_journalBytes; }

    QList<DiveListItem> dives() const override { return m_memory.dives(); }
    std::vector<boost::json::object> sites() const override { return m_memory.sites(); }
    QList<std::shared_ptr<const OutboxOp>> outbox() const override { return m_memory.outbox(); }
    int pendingCount() const override { return m_memory.pendingCount(); }
    bool isPending(const QString &diveId) const override { return m_memory.isPending(diveId); }
    bool hasOperation(const QString &opId) const override { return m_memory.hasOperation(opId); }
    std::optional<QByteArray> readBytes(const OutboxOp &op) const override;
    std::optional<QString> mergedInto(const QString &diveId) const override { return m_memory.mergedInto(diveId); }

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
    // Empties the store and deletes its directory, unsent work included.
    QCoro::Task<void> clear() override;

    // The steps that reach the disk, in the order a change takes them.
    enum class DiskStep {
        Blob, // a blob written in full, not yet in its place
        StateFile, // the new state file written in full, not yet replacing the old one
        JournalAppend, // a change's record about to be appended to the journal
        JournalReset, // a new, empty journal written in full, not yet replacing the old one
        RemoveBlob, // a blob no operation names any more, about to be deleted
    };

protected:
    // Runs before each step reaches the disk. Tests stop the process (or the
    // store) here to play a crash at any point.
    virtual void beforeDiskStep(DiskStep) { }
    // From now on every write fails: what a test calls after playing a kill.
    void stopWriting() { m_stopped = true; }

private:
    QString blobsPath() const;
    QString blobPath(const QString &fileName) const;
    void failIfStopped() const;
    // Appends one change's record; compacts when the journal has grown as
    // large as the state file. Now: synced before it returns. Soon: within a
    // second (what the server holds anyway, or what is harmless to send again).
    enum class Sync { Now, Soon };
    void record(const boost::json::object &change, Sync sync = Sync::Now);
    void syncJournal();
    void scheduleSync();
    void openJournal();
    void resetJournal();
    void closeJournal();
    bool replayJournal();
    void applyRecord(const boost::json::object &change);
    void scheduleCompaction();
    QString keepAside(const QString &path, bool move);
    void writeDivesText();
    void writeOutboxText();
    void writeBlob(const QString &fileName, const QByteArray &bytes);
    void setAside(bool move);
    void removeBlob(const QString &fileName);
    // After a clean load: the temporary files of writes that a kill cut
    // short, and blobs no operation names (bytes of work done, or written by
    // a kill before their operation was stored).
    void sweepDebris();

    QString m_root;
    MemoryOfflineStore m_memory;
    bool m_loaded = false;
    QString m_setAside;
    bool m_keptInPlace = false; // a damaged state file could not be set aside
    bool m_stopped = false;
    // The digest of state.json as written or read; empty while there is none.
    QByteArray m_snapshotDigest;
    qint64 m_snapshotBytes = 0;
    int m_journalFd = -1;
    qint64 m_journalEnd = 0; // the journal's length: a failed append is cut back to it
    qint64 m_journalBytes = 0;
    bool m_appended = false; // this store has appended since the state file was written
    bool m_journalStale = true; // the journal on disk does not follow state.json
    bool m_unsynced = false; // records written and not yet synced
    std::unique_ptr<QTimer> m_idleTimer;
    std::unique_ptr<QTimer> m_syncTimer;
    // The written text of the dive and site lists, kept while they do not
    // change: most writes only change the outbox.
    std::string m_divesText;
    struct WrittenDive
    {
        DiveListItem dive;
        std::string text;
        quint64 pass = 0; // the write that last used it
    };
    std::unordered_map<QString, WrittenDive> m_writtenDives; // by id
    struct WrittenOp
    {
        QString diveId;
        OutboxStatus status = OutboxStatus::Pending;
        std::optional<QString> error;
        std::optional<QString> mediaId;
        std::string text;
        quint64 pass = 0;
    };
    std::unordered_map<QString, WrittenOp> m_writtenOps; // by operation id
    std::string m_outboxText;
    quint64 m_writePass = 0;
    std::string m_sitesText;
    bool m_divesStale = true;
    bool m_sitesStale = true;
};
