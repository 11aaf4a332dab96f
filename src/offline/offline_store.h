#pragma once

#include "api/dive_records.h"
#include "offline/outbox_op.h"

#include <boost/json.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// The store failed to read or write its files. Its text names the file.
class OfflineStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The per-account store of everything the app must keep while the server
// cannot be reached: the dives it knows, the diver's own sites (JSON objects
// the store never looks inside) and the outbox of dive writes not yet sent,
// with the bytes of queued uploads.
//
// Changes are asynchronous; in a file store they complete once the state file
// is written. The content changes at once, so readers see a change before the
// file is written. Operations are shared objects: a list taken from outbox()
// earlier sees later retargets and failures of the same operations.
class OfflineStore
{
public:
    virtual ~OfflineStore() = default;

    // The dive list, in store order.
    virtual QList<DiveListItem> dives() const = 0;
    // Copies of the stored site objects, in the order they were given.
    virtual std::vector<boost::json::object> sites() const = 0;
    // The queued operations, in queue order.
    virtual QList<std::shared_ptr<const OutboxOp>> outbox() const = 0;
    // All queued operations, failed ones included.
    virtual int pendingCount() const = 0;
    // Some operation, of any status, is for this dive.
    virtual bool isPending(const QString &diveId) const = 0;
    // The operation with this id is still queued.
    virtual bool hasOperation(const QString &opId) const = 0;
    // The bytes stored for an upload or import; nothing when there are none.
    virtual std::optional<QByteArray> readBytes(const OutboxOp &op) const = 0;
    // The server's id of a dive made on this device that the server merged
    // into a dive it had (see mergeDive); nothing for any other id.
    virtual std::optional<QString> mergedInto(const QString &diveId) const = 0;

    // Replaces the dive with the same id where it stands, else appends it.
    virtual QCoro::Task<void> upsertDive(DiveListItem item) = 0;
    // The page (each item no longer pending), then the stored pending dives
    // that still have live work (a queued operation that has not failed, or a
    // failed create) and are not on the page.
    virtual QCoro::Task<void> replaceDives(QList<DiveListItem> page) = 0;
    virtual QCoro::Task<void> replaceSites(std::vector<boost::json::object> sites) = 0;
    // Appends a pending operation; with bytes, they are kept until it is done.
    virtual QCoro::Task<std::shared_ptr<const OutboxOp>> enqueue(
        QString diveId, OutboxKind kind, boost::json::object payload, std::optional<QByteArray> bytes = std::nullopt)
        = 0;
    // Removes the operation and its stored bytes.
    virtual QCoro::Task<void> markDone(QString opId) = 0;
    virtual QCoro::Task<void> markFailed(QString opId, QString error) = 0;
    // The server took the operation's bytes under this id; the attach that
    // follows is sent with it, and a re-send only attaches. Durable before it
    // completes, so a kill after the attach cannot make a second upload.
    virtual QCoro::Task<void> recordMediaId(QString opId, QString mediaId) = 0;
    // Every operation of fromId now targets toId; payloads and stored bytes stay.
    virtual QCoro::Task<void> retargetDiveId(QString fromId, QString toId) = 0;
    // The server took the dive made here as localId for its dive serverId:
    // retargets as above, and keeps localId known as serverId's, so that work
    // queued later under the local id (a screen still holds it, also after a
    // restart) reaches the dive it became. Kept until the store is cleared.
    virtual QCoro::Task<void> mergeDive(QString localId, QString serverId) = 0;
    // Forgets a deleted dive: its summary, every operation for it and their
    // stored bytes.
    virtual QCoro::Task<void> removeDive(QString diveId) = 0;
    // Empties dives, sites, outbox and stored bytes.
    virtual QCoro::Task<void> clear() = 0;
};
