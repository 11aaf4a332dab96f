#pragma once

#include "api/session.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Keeps the sign-in state between runs: the refresh token and a snapshot of
// the session. Both hold credentials, so the persistent store keeps them in the
// desktop's protected credential storage and nowhere else.
class SessionStore
{
public:
    virtual ~SessionStore() = default;

    // Writes the refresh token and the snapshot; a session without a refresh
    // token clears the store instead.
    QCoro::Task<void> save(Session session);
    QCoro::Task<std::optional<QString>> readRefreshToken();
    QCoro::Task<std::optional<Session>> readSnapshot();
    QCoro::Task<void> clear();

    static constexpr const char *refreshTokenKey = "kv_refresh_token";
    static constexpr const char *snapshotKey = "kv_session_snapshot";

protected:
    // Entry access; failures of the storage itself throw CredentialStoreError.
    virtual QCoro::Task<std::optional<QByteArray>> readEntry(QString key) = 0;
    virtual QCoro::Task<void> writeEntry(QString key, QByteArray value) = 0;
    virtual QCoro::Task<void> removeEntry(QString key) = 0;
};

class CredentialStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The snapshot as compact JSON: 19 members in their fixed order.
QByteArray sessionSnapshotJson(const Session &session);
// The session of a snapshot, marked as from the cache; nothing when the text is
// empty, damaged, holds a member of the wrong type or names no account.
std::optional<Session> sessionFromSnapshot(const QByteArray &snapshot);

// Keeps the entries in memory only (tests, and desktops without a secret service).
class MemorySessionStore : public SessionStore
{
public:
    std::optional<QByteArray> entry(const QString &key) const;

protected:
    QCoro::Task<std::optional<QByteArray>> readEntry(QString key) override;
    QCoro::Task<void> writeEntry(QString key, QByteArray value) override;
    QCoro::Task<void> removeEntry(QString key) override;

private:
    QHash<QString, QByteArray> m_entries;
};

// Keeps the entries in the desktop's secret service. There is no fallback to a
// plain file: without a reachable secret service nothing is persisted.
class KeychainSessionStore : public SessionStore
{
public:
    explicit KeychainSessionStore(QString service = QStringLiteral("Kestrovane"));

protected:
    QCoro::Task<std::optional<QByteArray>> readEntry(QString key) override;
    QCoro::Task<void> writeEntry(QString key, QByteArray value) override;
    QCoro::Task<void> removeEntry(QString key) override;

private:
    QString m_service;
};

std::unique_ptr<SessionStore> createPersistentSessionStore();
