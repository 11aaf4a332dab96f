#pragma once

#include "api/dive_detail.h"
#include "api/dive_records.h"
#include "offline/offline_store.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class FileOfflineStore;

// The state of the link to the server as the outbox sees it.
enum class OfflineLink {
    Online, // the last contact worked, or nothing has failed yet
    Waiting, // the server was unreachable; work stays queued
    Failed, // the server refused an operation or asked to slow down
};

// The texts of the offline banner, in the UI language. The generated strings
// (AppLocalizations) provide them; anything with these members will do.
template <typename T>
concept OfflineBannerTexts = requires(const T &texts, int count, const QString &detail)
{
    {
        texts.offlinePendingSync(count)
        } -> std::convertible_to<QString>;
    {
        texts.offlineDisconnected()
        } -> std::convertible_to<QString>;
    {
        texts.offlineDisconnectedPending(count)
        } -> std::convertible_to<QString>;
    {
        texts.offlineSendFailed()
        } -> std::convertible_to<QString>;
    {
        texts.offlineSendFailedDetail(detail)
        } -> std::convertible_to<QString>;
};

// Sends one queued operation: completes once the server has taken it, throws
// otherwise (an ApiException with the status where there was one). The API
// client provides it.
using OutboxSender = std::function<QCoro::Task<void>(std::shared_ptr<const OutboxOp>)>;

// The error's text, in lower case, names a transport failure ("connection
// refused", "timed out", ...); a NetworkError of the HTTP client always does.
bool looksLikeNetworkFailure(const QString &text);
bool looksLikeNetworkFailure(const std::exception &error);
// The server could not be reached or asked to wait: an ApiException with status
// 5xx, 408 or 429, or any failure that looks like a network failure.
bool isConnectivityFailure(const std::exception &error);
bool isConnectivityFailure(std::exception_ptr error);

// The one owner of offline work: the current account's store of dives, sites
// and the outbox, the state of the link to the server, and the one line of
// text that says how things stand.
class OfflineEngine : public QObject
{
    Q_OBJECT
public:
    explicit OfflineEngine(QObject *parent = nullptr);
    ~OfflineEngine() override;

    // The directory that holds the accounts' stores (defaultOfflineBase()
    // unless set; tests point it elsewhere).
    QString offlineBase() const;
    void setOfflineBase(const QString &base) { m_offlineBase = base; }
    // Makes the file store of an account's directory; tests put in one that
    // plays a crash at a chosen write.
    using FileStoreMaker = std::function<std::shared_ptr<FileOfflineStore>(const QString &root)>;
    void setFileStoreMaker(FileStoreMaker maker) { m_fileStoreMaker = std::move(maker); }

    // The installed store. Another account's store can replace it at any
    // co_await, so take it anew after waiting rather than holding on to it.
    OfflineStore &store() { return *m_store; }
    const OfflineStore &store() const { return *m_store; }
    OfflineLink link() const { return m_link; }
    const std::optional<QString> &accountKey() const { return m_accountKey; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    bool isFlushing() const { return m_flushing; }

    int pendingCount() const { return m_store->pendingCount(); }
    bool hasPending() const { return pendingCount() > 0; }
    bool isPending(const QString &diveId) const { return m_store->isPending(diveId); }
    // Every stored dive in store order, each marked pending when it has queued work.
    QList<DiveListItem> cachedDives() const;

    // The banner line: empty while online with nothing queued. A refused
    // operation is told of whatever the link says now: a later send sets the
    // link online again, while the refusal still holds its dive's later work
    // until the diver tries again or discards it.
    template <OfflineBannerTexts Texts> QString bannerText(const Texts &texts) const
    {
        if (m_link == OfflineLink::Failed || hasRefusedWork()) {
            const QString detail = refusalText();
            return detail.isEmpty() ? QString(texts.offlineSendFailed())
                                    : QString(texts.offlineSendFailedDetail(detail));
        }
        const int n = pendingCount();
        if (m_link == OfflineLink::Waiting)
            return n == 0 ? QString(texts.offlineDisconnected()) : QString(texts.offlineDisconnectedPending(n));
        return n == 0 ? QString() : QString(texts.offlinePendingSync(n));
    }
    // Whether the outbox holds an operation the server refused (or of a kind
    // this version does not know): the diver has something to decide.
    bool hasRefusedWork() const;

    // Switches to the account's file store when the key changes and a file
    // store is in use; while the memory store is in use only the key changes.
    QCoro::Task<void> setAccount(QString key);
    // Installs the account's file store, loaded from disk, in place of the current one.
    QCoro::Task<void> attachFileStore(QString key);
    // Sign-out: forgets the key and sets the link online. A store without
    // queued work is emptied (a file store deletes its directory); a store
    // that still holds unsent work is only detached, its files kept for the
    // account's next sign-in.
    QCoro::Task<void> clearAccount();

    // Queues a new dive: its id is the draft's own or a new UUIDv7. Answers
    // the local summary, pending.
    QCoro::Task<DiveListItem> queueCreate(DiveDraft draft);
    static DiveListItem localFromDraft(const DiveDraft &draft, const QString &id);
    QCoro::Task<void> queuePatch(QString diveId, boost::json::object body);
    // The payload keeps the title only when one is given. With a media id (the
    // server took the bytes already), the flush only links it. With a refusal
    // (the server refused part of a direct send), it is queued as failed with
    // that text: a running flush counts it as tried, a later one sends it again.
    // With an upload key (the key of a direct upload whose answer was lost),
    // the payload keeps it ("upload_key") for the flush to send again.
    QCoro::Task<void> queueMedia(QByteArray bytes, QString contentType, QString diveId, QString filename,
        std::optional<QString> title = std::nullopt, std::optional<QString> mediaId = std::nullopt,
        std::optional<QString> refusal = std::nullopt, std::optional<QString> uploadKey = std::nullopt);
    QCoro::Task<void> queueImport(QByteArray bytes, QString diveId, qint64 index, QString kind);
    QCoro::Task<void> rememberDives(QList<DiveListItem> page);
    // Stores one dive in place of the stored copy with its id, else at the end.
    QCoro::Task<void> rememberDive(DiveListItem dive);
    QCoro::Task<void> rememberSites(std::vector<boost::json::object> sites);
    QCoro::Task<void> retargetDive(QString fromId, QString toId);
    // The server merged the dive made here as localId into its dive serverId
    // (see OfflineStore::mergeDive).
    QCoro::Task<void> mergeDive(QString localId, QString serverId);
    // The id to send the dive's work to: the server's id of a merged local
    // dive, else diveId itself. Work queued here goes there already.
    QString diveIdFor(const QString &diveId) const;
    // The upload of a queued operation answered this media id (see OfflineStore).
    QCoro::Task<void> recordMediaId(QString opId, QString mediaId);
    // A dive was deleted: its summary and its queued work go.
    QCoro::Task<void> forgetDive(QString diveId);

    // The operations the server refused, in queue order (an operation of a
    // kind this version does not know counts as refused). They are sent again
    // by every flush until sent or discarded.
    QList<std::shared_ptr<const OutboxOp>> failedOperations() const;
    // The diver gives up on a refused operation: it and its stored bytes go.
    // Giving up a new dive's create also gives up the dive: its later work,
    // their bytes and its local copy go with it. With no refusal left, the
    // failed link is over.
    QCoro::Task<void> discard(QString opId);

    void markOnline();
    void markWaiting();
    // The trimmed text replaces the last error unless it is empty.
    void markFailed(const QString &text);

    // Sends the outbox, in order, through sender, and what is queued while it
    // runs before it ends. A flush asked for while one runs returns at once.
    // Per operation: sent, it is removed; 429 stops the flush with it queued
    // as it was; 5xx, 408 or a network failure leaves it queued and the link
    // waiting; any other failure marks it failed with its text. Once an
    // operation of a dive is left queued or fails, the later operations of
    // that dive wait for the next flush: they must not reach the server
    // before it (a photo for a dive the server does not have yet). Store
    // failures end the flush and pass on.
    QCoro::Task<void> flush(OutboxSender sender);

signals:
    void changed();

private:
    enum class SendStep { Sent, Held, Stop };
    QCoro::Task<void> sendOutbox(OutboxSender sender);
    QCoro::Task<SendStep> sendOne(OfflineStore &store, std::shared_ptr<const OutboxOp> op, const OutboxSender &sender);
    // Installs the key's file store; when it cannot be loaded, an empty
    // memory store instead, and the failure passes on.
    void useAccountStore(const QString &key);
    void install(std::shared_ptr<OfflineStore> store);
    // The text of the newest refusal: the last error while it is held, else
    // the text of the first refused operation; empty without one.
    QString refusalText() const;

    std::shared_ptr<OfflineStore> m_store;
    OfflineLink m_link = OfflineLink::Online;
    std::optional<QString> m_accountKey;
    std::optional<QString> m_lastError;
    bool m_flushing = false;
    bool m_fileStoreInUse = false;
    // Counts store switches and sign-outs, so that a running flush notices
    // that its operations no longer belong to the installed store.
    quint64 m_storeGeneration = 0;
    QString m_offlineBase;
    FileStoreMaker m_fileStoreMaker;
};
