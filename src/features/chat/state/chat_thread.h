#pragma once

// The pure rules of a conversation: which incoming shares of another diver's
// personal file belong in a thread, the thread's order, and what inserting an
// emoji does to the message field.

#include "api/buddy_records.h"
#include "api/personal_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Who a thread is with: the link of the conversation ("" for a thread that
// only shows shared items), the other diver's account and the one share the
// thread was opened for.
struct ChatPeer
{
    QString linkId;
    std::optional<QString> peerUserId;
    std::optional<QString> disclosureId;

    // The other diver's account id when it is known (not empty).
    std::optional<QString> peerId() const;
};

// Whether a share belongs in the thread: the share it was opened for, else
// one of the other diver's; a thread without a link and without anyone to
// name shows every share, one with a link but no peer none.
bool shareMatches(const ChatPeer &peer, const PersonalDisclosure &share);
// Whether a loaded share is shown at all: not seen, not revoked, not expired
// at now, and it belongs in the thread.
bool shareIsOpenFor(const ChatPeer &peer, const PersonalDisclosure &share, const QDateTime &now);

// One row of a thread: the index of a share or of a message in its list.
struct ChatThreadItem
{
    bool isShare = false;
    qsizetype index = 0;
    QDateTime at;
};

// The time a share takes in a thread: its creation, else its end.
QDateTime shareTime(const PersonalDisclosure &share);
// The shares, then the messages, sorted by their time, oldest first; equal
// times keep that order (shares before messages, each in list order).
QList<ChatThreadItem> threadItems(const QList<PersonalDisclosure> &shares, const QList<ChatMessage> &messages);

// A message field after an insertion: the text and the caret, in UTF-16
// code units.
struct ChatFieldEdit
{
    QString text;
    qsizetype caret = 0;
};
// Inserts inserted into text: at the end without a selection (a negative
// start or end), else in place of the selection, with the caret right after it.
ChatFieldEdit insertIntoField(
    const QString &text, qsizetype selectionStart, qsizetype selectionEnd, const QString &inserted);
