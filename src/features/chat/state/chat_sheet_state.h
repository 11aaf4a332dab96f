#pragma once

// What the chat sheet shows and does, without its widgets: the thread of one
// buddy link (messages and the other diver's open personal-data shares), its
// loading once per opening, sending, acknowledging a share, withdrawing what
// the diver shares with the other diver, and unlinking. One write runs at a
// time (busy); the questions before unlinking and revoking are the sheet's.

#include "api/buddy_records.h"
#include "api/personal_records.h"
#include "api/session.h"
#include "features/chat/state/chat_thread.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>

class HttpKestrovaneApi;

class ChatSheetState : public QObject
{
    Q_OBJECT
public:
    ChatSheetState(HttpKestrovaneApi &api, Session session, ChatPeer peer, QString peerName,
        std::optional<QByteArray> peerAvatar = std::nullopt, std::optional<QString> peerAvatarMediaId = std::nullopt,
        QObject *parent = nullptr);

    HttpKestrovaneApi &api() const { return m_api; }
    const Session &session() const { return m_session; }
    const ChatPeer &peer() const { return m_peer; }
    const QString &peerName() const { return m_peerName; }
    // A thread of a link, with messages to read and write.
    bool hasThread() const { return !m_peer.linkId.isEmpty(); }
    std::optional<QString> peerId() const { return m_peer.peerId(); }

    const QList<ChatMessage> &messages() const { return m_messages; }
    const QList<PersonalDisclosure> &shares() const { return m_shares; }
    // The rows of the thread, oldest first; sorted again only when a load, a
    // send or a seen mark changed the lists.
    const QList<ChatThreadItem> &thread() const { return m_thread; }
    const std::optional<QByteArray> &avatar() const { return m_avatar; }
    bool busy() const { return m_busy; }
    bool emojiOpen() const { return m_emojiOpen; }
    void setEmojiOpen(bool open);
    const std::optional<QString> &error() const { return m_error; }

    // Loads the thread: the messages, then the read mark, then the shares,
    // then the avatar. Messages that arrived stay whatever follows; a failed
    // read mark or avatar is nothing to tell; a failed share list shows its
    // text above the messages. Nothing without a token.
    QCoro::Task<void> load();
    // Sends the trimmed text; true once the server took it (the field then
    // empties). Nothing for a blank text, while busy, signed out or without a link.
    QCoro::Task<bool> send(QString text);
    // Whether unlinking or revoking may be asked now.
    bool canUnlink() const;
    bool canRevoke() const;
    // Deletes the link; true when it went, and the sheet closes.
    QCoro::Task<bool> unlink();
    // Withdraws every dive, then every site, the diver shares with the other
    // diver, one after the other; the number withdrawn, none on a failure
    // (the error line tells it; what went before stays withdrawn).
    QCoro::Task<std::optional<int>> revokeShares();
    // Acknowledges a share: on success it leaves the thread and its card
    // photos leave the byte cache.
    QCoro::Task<void> markSeen(QString disclosureId);
    // The photos of a certification, front then back, with their "card"
    // bytes where they can be fetched (else the bytes they came with).
    QCoro::Task<QList<CertificationMedia>> cardPhotos(CertificationItem certification);

signals:
    void changed();
    // The rows of the thread changed (a load, a send, a seen mark).
    void threadChanged();

private:
    std::optional<QString> token() const;
    void setThread();
    void forgetPhotos(const PersonalDisclosure &share);
    // Ends the work under way with the failure's text.
    void fail(std::exception_ptr failure);

    HttpKestrovaneApi &m_api;
    Session m_session;
    ChatPeer m_peer;
    QString m_peerName;
    std::optional<QByteArray> m_peerAvatar;
    std::optional<QString> m_peerAvatarMediaId;

    QList<ChatMessage> m_messages;
    QList<PersonalDisclosure> m_shares;
    QList<ChatThreadItem> m_thread;
    std::optional<QByteArray> m_avatar;
    bool m_busy = false;
    bool m_emojiOpen = false;
    std::optional<QString> m_error;
};
