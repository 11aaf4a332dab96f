/*
 * Holds the state behind a chat sheet and runs its server calls as coroutines. Messages and shares
 * are kept in two lists, which setThread merges into the rows a view reads, so a change to either
 * list has to be followed by setThread. Writes raise busy first, await the server, then store the
 * outcome or pass the exception to fail. The object can be destroyed during an await, so each
 * coroutine looks at a QPointer to itself before it touches a member again.
 */
#include "features/chat/state/chat_sheet_state.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "api/media_bytes_cache.h"
#include "api/social_calls.h"

#include <QPointer>
#include <QSet>

#include <exception>
#include <utility>

// m_avatar copies m_peerAvatar, not the parameter, which has been moved from by then; this relies
// on m_peerAvatar being declared first.
ChatSheetState::ChatSheetState(HttpKestrovaneApi &api, Session session, ChatPeer peer, QString peerName,
    std::optional<QByteArray> peerAvatar, std::optional<QString> peerAvatarMediaId, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_peer(std::move(peer))
    , m_peerName(std::move(peerName))
    , m_peerAvatar(std::move(peerAvatar))
    , m_peerAvatarMediaId(std::move(peerAvatarMediaId))
    , m_avatar(m_peerAvatar)
{ }

// An empty token counts as signed out, so callers need to test just the optional.
std::optional<QString> ChatSheetState::token() const
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        return std::nullopt;
    return m_session.accessToken;
}

void ChatSheetState::setEmojiOpen(bool open)
{
    if (open == m_emojiOpen)
        return;
    m_emojiOpen = open;
    emit changed();
}

// The rows hold indexes into m_shares and m_messages, so rows built before an append or a removal
// may point at the wrong entry.
void ChatSheetState::setThread()
{
    m_thread = threadItems(m_shares, m_messages);
    emit threadChanged();
}

// Called from catch blocks with the current exception. The lists are left alone, so the thread
// stays readable under the error text.
void ChatSheetState::fail(std::exception_ptr failure)
{
    m_busy = false;
    m_error = humanizeApiError(failure);
    emit changed();
}

void ChatSheetState::forgetPhotos(const PersonalDisclosure &share)
{
    // Another diver's card photos do not outlive the share on this machine.
    for (const QString &id : share.mediaIds())
        m_api.mediaCache().evict(id);
}

QCoro::Task<void> ChatSheetState::load()
{
    const std::optional<QString> accessToken = token();
    if (!accessToken)
        co_return;
    const QString token = *accessToken;
    QPointer<ChatSheetState> self(this);
    m_busy = true;
    m_error.reset();
    emit changed();

    QList<ChatMessage> messages;
    if (hasThread()) {
        try {
            messages = co_await listChatMessages(m_api, token, m_peer.linkId);
        } catch (...) {
            if (self)
                fail(std::current_exception());
            co_return;
        }
        if (!self)
            co_return;
        // The messages that arrived stay, whatever fails after them.
        m_messages = std::move(messages);
        // Shows the messages before the remaining calls are awaited; m_shares still holds its
        // earlier content here.
        setThread();
        try {
            co_await markChatRead(m_api, token, m_peer.linkId);
        } catch (...) {
            // The count is not used; an odd answer to the read mark is no
            // reason to hide a thread that loaded.
        }
        if (!self)
            co_return;
    }

    // Kept aside until the end, so a failed share list does not stop the avatar from loading.
    std::optional<QString> shareError;
    QList<PersonalDisclosure> kept;
    try {
        const QList<PersonalDisclosure> shares = co_await listIncomingDisclosures(m_api, token);
        if (!self)
            co_return;
        // One instant for the whole list, so two shares with the same expiry are judged alike.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Two passes are needed because a photo can hang on several shares. If a closed share has
        // photos A and B and an open one has B, only A is evicted.
        QSet<QString> stillShown; // photos an open share still shows, in any thread
        QStringList gone;
        for (const PersonalDisclosure &share : shares) {
            const bool closed = share.seenAt || share.revokedAt || share.isExpired(now);
            for (const QString &id : share.mediaIds()) {
                if (closed)
                    gone.append(id);
                else
                    stillShown.insert(id);
            }
            if (!closed && shareMatches(m_peer, share))
                kept.append(share);
        }
        for (const QString &id : std::as_const(gone)) {
            if (!stillShown.contains(id))
                m_api.mediaCache().evict(id);
        }
    } catch (...) {
        if (!self)
            co_return;
        // When the list call fails, kept is still empty, so the thread is rebuilt below without
        // shares.
        shareError = humanizeApiError(std::current_exception());
    }

    // A picture already held wins over a fetch, so a second load does not ask for the thumbnail
    // again.
    std::optional<QByteArray> avatar = m_avatar ? m_avatar : m_peerAvatar;
    if (!avatar && m_peerAvatarMediaId && !m_peerAvatarMediaId->isEmpty()) {
        try {
            avatar = co_await m_api.getMediaBytes(token, *m_peerAvatarMediaId, QStringLiteral("thumb"));
        } catch (...) {
            // A picture that does not come is no picture.
            avatar.reset();
        }
        if (!self)
            co_return;
    }

    m_shares = std::move(kept);
    m_avatar = std::move(avatar);
    m_busy = false;
    m_error = std::move(shareError);
    setThread();
    emit changed();
}

QCoro::Task<bool> ChatSheetState::send(QString text)
{
    const std::optional<QString> accessToken = token();
    // Trimming comes before the empty check, so a text of spaces sends nothing.
    const QString body = text.trimmed();
    if (!accessToken || body.isEmpty() || m_busy || !hasThread())
        co_return false;
    QPointer<ChatSheetState> self(this);
    m_busy = true;
    m_error.reset();
    emit changed();
    try {
        ChatMessage sent = co_await sendChatMessage(m_api, *accessToken, body, m_peer.linkId);
        if (!self)
            co_return false;
        // The record the server answered with goes into the list, not the typed text, so its time
        // places it in the thread.
        m_messages.append(std::move(sent));
        m_busy = false;
        // The emoji panel closes on success alone; after a failure it stays as it was, for another
        // try.
        m_emojiOpen = false;
        setThread();
        emit changed();
        co_return true;
    } catch (...) {
        if (self)
            fail(std::current_exception());
        co_return false;
    }
}

bool ChatSheetState::canUnlink() const
{
    return token() && hasThread() && !m_busy;
}

// Needs the other diver's account and not a link, because revokeShares picks its group by user id.
bool ChatSheetState::canRevoke() const
{
    return token() && peerId() && !m_busy;
}

QCoro::Task<bool> ChatSheetState::unlink()
{
    if (!canUnlink())
        co_return false;
    QPointer<ChatSheetState> self(this);
    m_busy = true;
    m_error.reset();
    emit changed();
    try {
        // The token is present here: canUnlink tested it and nothing has been awaited since.
        co_await deleteBuddyLink(m_api, *token(), m_peer.linkId);
    } catch (...) {
        if (self)
            fail(std::current_exception());
        co_return false;
    }
    // Busy stays on: the sheet closes.
    co_return bool(self);
}

QCoro::Task<std::optional<int>> ChatSheetState::revokeShares()
{
    if (!canRevoke())
        co_return std::nullopt;
    const QString accessToken = *token();
    const QString peer = *peerId();
    QPointer<ChatSheetState> self(this);
    m_busy = true;
    m_error.reset();
    emit changed();
    int revoked = 0;
    try {
        const QList<ShareBuddyGroup> groups = co_await listShares(m_api, accessToken);
        for (const ShareBuddyGroup &group : groups) {
            if (group.userId != peer)
                continue;
            for (const ShareDiveRef &dive : group.dives) {
                // Tested before each call because m_api is reached through this object, which may
                // have gone during the previous await.
                if (!self)
                    co_return std::nullopt;
                co_await revokeDiveShare(m_api, accessToken, dive.id, peer);
                // Counted after the await, so a call that throws is not included.
                ++revoked;
            }
            for (const ShareSiteRef &site : group.sites) {
                if (!self)
                    co_return std::nullopt;
                co_await revokeSiteShare(m_api, accessToken, peer, site.id);
                ++revoked;
            }
        }
    } catch (...) {
        if (self)
            fail(std::current_exception());
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    m_busy = false;
    emit changed();
    co_return revoked;
}

QCoro::Task<void> ChatSheetState::markSeen(QString disclosureId)
{
    const std::optional<QString> accessToken = token();
    if (!accessToken || m_busy)
        co_return;
    QPointer<ChatSheetState> self(this);
    m_busy = true;
    emit changed();
    try {
        co_await markDisclosureSeen(m_api, *accessToken, disclosureId);
    } catch (...) {
        if (self)
            fail(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    // Runs backwards so that a removal does not shift entries still to be visited: removing index
    // 1 of three moves index 2 to 1, which is already done.
    for (qsizetype i = m_shares.size() - 1; i >= 0; --i) {
        if (m_shares[i].id == disclosureId) {
            // Has to come before removeAt, which destroys the share whose photo ids are read here.
            forgetPhotos(m_shares[i]);
            m_shares.removeAt(i);
        }
    }
    m_busy = false;
    setThread();
    emit changed();
}

QCoro::Task<QList<CertificationMedia>> ChatSheetState::cardPhotos(CertificationItem certification)
{
    QList<CertificationMedia> photos;
    if (std::optional<CertificationMedia> front = certification.front())
        photos.append(*front);
    if (std::optional<CertificationMedia> back = certification.back())
        photos.append(*back);
    const std::optional<QString> accessToken = token();
    QPointer<ChatSheetState> self(this);
    // The list is local to the coroutine, so this reference stays valid across the await even if
    // the state object goes.
    for (CertificationMedia &photo : photos) {
        if (!accessToken)
            break;
        try {
            std::optional<QByteArray> bytes
                = co_await m_api.getMediaBytes(*accessToken, photo.id, QStringLiteral("card"));
            // An empty answer leaves the photo's earlier bytes in place.
            if (bytes)
                photo.bytes = std::move(bytes);
        } catch (...) {
            // The thumbnail that came with the share stands in.
        }
        if (!self)
            co_return QList<CertificationMedia>();
    }
    co_return photos;
}
