/*
 * Decides which shares belong to a thread, merges shares and messages into one ordered list of
 * rows, and computes text field insertions. The functions work on their arguments alone and keep
 * no state.
 */
#include "features/chat/state/chat_thread.h"

#include <algorithm>

std::optional<QString> ChatPeer::peerId() const
{
    if (peerUserId && !peerUserId->isEmpty())
        return peerUserId;
    return std::nullopt;
}

bool shareMatches(const ChatPeer &peer, const PersonalDisclosure &share)
{
    const std::optional<QString> peerId = peer.peerId();
    if (peer.disclosureId && !peer.disclosureId->isEmpty()) {
        // The share the thread was opened for matches even when its owner is not the known peer.
        if (share.id == *peer.disclosureId)
            return true;
        return peerId && share.ownerUserId == *peerId;
    }
    if (!peerId)
        return peer.linkId.isEmpty();
    return share.ownerUserId == *peerId;
}

bool shareIsOpenFor(const ChatPeer &peer, const PersonalDisclosure &share, const QDateTime &now)
{
    return !share.seenAt && !share.revokedAt && !share.isExpired(now) && shareMatches(peer, share);
}

QDateTime shareTime(const PersonalDisclosure &share)
{
    return share.createdAt.value_or(share.expiresAt);
}

QList<ChatThreadItem> threadItems(const QList<PersonalDisclosure> &shares, const QList<ChatMessage> &messages)
{
    QList<ChatThreadItem> items;
    items.reserve(shares.size() + messages.size());
    for (qsizetype i = 0; i < shares.size(); ++i)
        items.append({true, i, shareTime(shares[i])});
    for (qsizetype i = 0; i < messages.size(); ++i)
        items.append({false, i, messages[i].createdAt});
    // The sort must be stable: with equal times, shares stay ahead of messages because they were
    // appended first.
    std::stable_sort(
        items.begin(), items.end(), [](const ChatThreadItem &a, const ChatThreadItem &b) { return a.at < b.at; });
    return items;
}

ChatFieldEdit insertIntoField(
    const QString &text, qsizetype selectionStart, qsizetype selectionEnd, const QString &inserted)
{
    if (selectionStart < 0 || selectionEnd < 0)
        return {text + inserted, text.size() + inserted.size()};
    // Handles a selection made backwards or reaching past the text: in "abc", start 9 and end 1
    // give from 1 and to 3, so inserting "x" yields "ax" with the caret at 2.
    const qsizetype from = std::clamp(std::min(selectionStart, selectionEnd), qsizetype(0), text.size());
    const qsizetype to = std::clamp(std::max(selectionStart, selectionEnd), qsizetype(0), text.size());
    QString out = text;
    out.replace(from, to - from, inserted);
    return {out, from + inserted.size()};
}
