/*
 * Saves and restores the sign-in state as two entries, the refresh token and a JSON snapshot of
 * the session. SessionStore decides what is written, read and cleared, and reaches the storage
 * only through readEntry, writeEntry and removeEntry, which the memory and keychain stores
 * implement. The keychain versions each run one job through runJob, then release it themselves or
 * let fail do so before it throws.
 */
#include "auth/session_store.h"

#include "api/json.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>

namespace {

// A missing text is written as null, so its key is still present; an empty text stays an empty
// string.
boost::json::value textOrNull(const std::optional<QString> &text)
{
    if (!text)
        return nullptr;
    return json::toJsonString(*text);
}

bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

QByteArray sessionSnapshotJson(const Session &s)
{
    // The object keeps insertion order, so the order of these assignments is the order of the
    // output. sessionFromSnapshot reads the same keys, so a renamed key must change in both
    // functions.
    boost::json::object o;
    o["access_token"] = textOrNull(s.accessToken);
    o["refresh_token"] = textOrNull(s.refreshToken);
    o["user_id"] = textOrNull(s.userId);
    o["email"] = textOrNull(s.email);
    o["email_verified"] = s.emailVerified;
    o["mfa_enabled"] = s.mfaEnabled;
    o["first_name"] = textOrNull(s.firstName);
    o["last_name"] = textOrNull(s.lastName);
    o["display_name"] = textOrNull(s.displayName);
    o["avatar_media_id"] = textOrNull(s.avatarMediaId);
    o["profile_public"] = s.profilePublic;
    o["print_logbook"] = s.printLogbook;
    o["dive_validation"] = s.diveValidation;
    o["operators_directory"] = s.operatorsDirectory;
    o["community_board"] = s.communityBoard;
    o["groups"] = s.groups;
    o["celebrations"] = s.celebrations;
    o["terms_ok"] = s.termsOk;
    o["terms_current_version"] = s.termsCurrentVersion;
    return json::serialize(o);
}

std::optional<Session> sessionFromSnapshot(const QByteArray &snapshot)
{
    if (snapshot.isEmpty())
        return std::nullopt;
    // A JsonTypeError from any read below discards the whole snapshot, so a half-filled session is
    // never returned.
    try {
        const boost::json::value value = json::parse(snapshot);
        if (!value.is_object())
            return std::nullopt;
        const boost::json::object &o = value.get_object();
        Session s;
        s.accessToken = json::optString(o, "access_token");
        s.refreshToken = json::optString(o, "refresh_token");
        s.userId = json::optString(o, "user_id");
        s.email = json::optString(o, "email");
        // One non-empty value among the four is enough: a snapshot with user_id "7" and the other
        // three empty is kept, one with all four empty is rejected.
        if (!nonEmpty(s.accessToken) && !nonEmpty(s.refreshToken) && !nonEmpty(s.email) && !nonEmpty(s.userId))
            return std::nullopt;
        s.emailVerified = json::boolOr(o, "email_verified");
        s.mfaEnabled = json::boolOr(o, "mfa_enabled");
        s.firstName = json::optString(o, "first_name");
        s.lastName = json::optString(o, "last_name");
        s.displayName = json::optString(o, "display_name");
        s.avatarMediaId = json::optString(o, "avatar_media_id");
        s.profilePublic = json::boolOr(o, "profile_public");
        s.printLogbook = json::boolOr(o, "print_logbook");
        s.diveValidation = json::boolOr(o, "dive_validation");
        s.operatorsDirectory = json::boolOr(o, "operators_directory");
        s.communityBoard = json::boolOr(o, "community_board");
        s.groups = json::boolOr(o, "groups");
        s.celebrations = json::boolOr(o, "celebrations");
        s.termsOk = json::boolOr(o, "terms_ok");
        // A snapshot without a terms version counts as version 1.
        s.termsCurrentVersion = int(json::optTruncatedInt(o, "terms_current_version").value_or(1));
        // Set here because the snapshot itself does not carry this flag.
        s.fromCache = true;
        return s;
    } catch (const json::JsonTypeError &) {
        return std::nullopt;
    }
}

QCoro::Task<void> SessionStore::save(Session session)
{
    // An empty refresh token counts as missing. Clearing removes both entries, so those of an
    // earlier session do not stay behind.
    if (!nonEmpty(session.refreshToken)) {
        co_await clear();
        co_return;
    }
    // The entries are written one after the other, not as a unit: if the second write throws, the
    // new token is stored beside the previous snapshot.
    co_await writeEntry(QString::fromLatin1(refreshTokenKey), session.refreshToken->toUtf8());
    co_await writeEntry(QString::fromLatin1(snapshotKey), sessionSnapshotJson(session));
}

QCoro::Task<std::optional<QString>> SessionStore::readRefreshToken()
{
    const std::optional<QByteArray> token = co_await readEntry(QString::fromLatin1(refreshTokenKey));
    // An entry that exists but is empty reads the same as no entry.
    if (!token || token->isEmpty())
        co_return std::nullopt;
    co_return QString::fromUtf8(*token);
}

QCoro::Task<std::optional<Session>> SessionStore::readSnapshot()
{
    const std::optional<QByteArray> snapshot = co_await readEntry(QString::fromLatin1(snapshotKey));
    co_return snapshot ? sessionFromSnapshot(*snapshot) : std::nullopt;
}

QCoro::Task<void> SessionStore::clear()
{
    // If this removal throws, the snapshot is not removed. Removing an entry that does not exist
    // is no failure in either store.
    co_await removeEntry(QString::fromLatin1(refreshTokenKey));
    co_await removeEntry(QString::fromLatin1(snapshotKey));
}

std::optional<QByteArray> MemorySessionStore::entry(const QString &key) const
{
    auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<std::optional<QByteArray>> MemorySessionStore::readEntry(QString key)
{
    co_return entry(key);
}

QCoro::Task<void> MemorySessionStore::writeEntry(QString key, QByteArray value)
{
    // Replaces the value when the key already exists.
    m_entries.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySessionStore::removeEntry(QString key)
{
    m_entries.remove(key);
    co_return;
}

KeychainSessionStore::KeychainSessionStore(QString service)
    : m_service(std::move(service))
{
}

namespace {

// Runs a keychain job to its end; the job deletes itself afterwards.
QCoro::Task<QKeychain::Error> runJob(QKeychain::Job *job)
{
    // The job has to outlive this coroutine, because callers still read its data or error text and
    // then call deleteLater themselves.
    job->setAutoDelete(false);
    // With the fallback off, a missing secret service ends the job with an error instead of
    // storing the value unprotected.
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const QKeychain::Error error = job->error();
    co_return error;
}

// Copies the error text before scheduling the job's deletion. It never returns, so callers need no
// cleanup after it.
[[noreturn]] void fail(QKeychain::Job *job)
{
    const std::string text = "credential storage failed: " + job->errorString().toStdString();
    job->deleteLater();
    throw CredentialStoreError(text);
}

} // namespace

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::readEntry(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const QKeychain::Error error = co_await runJob(job);
    // No such entry is an ordinary answer, given as nothing; every other error throws.
    if (error == QKeychain::EntryNotFound) {
        job->deleteLater();
        co_return std::nullopt;
    }
    if (error != QKeychain::NoError)
        fail(job);
    // Taken out before the job is given up for deletion.
    const QByteArray data = job->binaryData();
    job->deleteLater();
    co_return data;
}

QCoro::Task<void> KeychainSessionStore::writeEntry(QString key, QByteArray value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setBinaryData(value);
    if (co_await runJob(job) != QKeychain::NoError)
        fail(job);
    job->deleteLater();
}

QCoro::Task<void> KeychainSessionStore::removeEntry(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const QKeychain::Error error = co_await runJob(job);
    // An entry that is already gone counts as removed, so clear() also works on an empty or
    // half-filled store.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
        fail(job);
    job->deleteLater();
}

std::unique_ptr<SessionStore> createPersistentSessionStore()
{
    return std::make_unique<KeychainSessionStore>();
}
