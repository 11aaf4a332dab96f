// Which shares a thread shows, the thread's order and the emoji insertion.

#include "features/chat/state/chat_thread.h"

#include <gtest/gtest.h>

namespace {

// Feeds fixed times and hand-built shares into the functions behind a chat thread: which share is
// open for a peer, how shares and messages merge into one ordered list, and what text and caret an
// insertion gives. Times are whole seconds in UTC and the present is passed in where it matters,
// so no result depends on the clock.
QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// The end lies after the 1'800'000'000 used as now in the first test, so a share counts as open
// until a test sets seenAt, revokedAt or an earlier end.
PersonalDisclosure share(const QString &id, std::optional<QString> owner)
{
    PersonalDisclosure out;
    out.id = id;
    out.ownerUserId = std::move(owner);
    out.expiresAt = at(2'000'000'000);
    return out;
}

} // namespace

TEST(ChatThread, WhichSharesBelongInAThread)
{
    const QDateTime now = at(1'800'000'000);
    PersonalDisclosure seen = share("seen", "peer");
    seen.seenAt = now;
    PersonalDisclosure revoked = share("revoked", "peer");
    revoked.revokedAt = now;
    revoked.expiresAt = at(1); // a revoked share is not called expired, but it is still out
    PersonalDisclosure expired = share("expired", "peer");
    expired.expiresAt = at(1'700'000'000);
    const PersonalDisclosure own = share("own", "peer");
    const PersonalDisclosure other = share("other", "someone-else");
    const PersonalDisclosure anonymous = share("anonymous", std::nullopt);
    // The peer column holds link id, peer id and the id of a named share. The rows expect a share
    // when it is named or owned by the peer, and every open share when all three are null or
    // empty.
    const struct
    {
        const char *what;
        ChatPeer peer;
        // Refers to the locals above instead of copying them, so they must be declared before the
        // table.
        const PersonalDisclosure &share;
        bool shown;
    } cases[] = {
        {"the peer's open share", {"L1", "peer", std::nullopt}, own, true},
        {"seen", {"L1", "peer", std::nullopt}, seen, false},
        {"revoked", {"L1", "peer", std::nullopt}, revoked, false},
        {"expired", {"L1", "peer", std::nullopt}, expired, false},
        {"another owner's", {"L1", "peer", std::nullopt}, other, false},
        {"another owner's named by id", {"L1", "peer", "other"}, other, true},
        {"named by id without a peer", {"", std::nullopt, "other"}, other, true},
        {"the peer's beside a named one", {"L1", "peer", "other"}, own, true},
        {"another named, no peer", {"", std::nullopt, "own"}, other, false},
        {"a link without peer id", {"L1", std::nullopt, std::nullopt}, own, false},
        {"a link with an empty peer id", {"L1", QString(), std::nullopt}, own, false},
        {"no link, nobody named: all", {"", std::nullopt, std::nullopt}, other, true},
        {"no link, empty ids: all", {"", QString(), QString()}, anonymous, true},
        {"a peer and an owner unknown", {"", "peer", std::nullopt}, anonymous, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shareIsOpenFor(c.peer, c.share, now), c.shown) << c.what;
    EXPECT_FALSE(revoked.isExpired(now));
    EXPECT_TRUE(expired.isExpired(now));
}

TEST(ChatThread, OldestFirstWithSharesBeforeMessagesOfTheSameTime)
{
    QList<ChatMessage> messages;
    for (const auto &[id, seconds] : {std::pair{"m1", 300}, std::pair{"untimed", 0}, std::pair{"m2", 100}}) {
        ChatMessage message;
        message.id = id;
        // Zero seconds is the epoch itself, which sorts the untimed message first.
        message.createdAt = at(seconds);
        messages.append(message);
    }
    PersonalDisclosure created = share("created", "peer");
    created.createdAt = at(100);
    PersonalDisclosure undated = share("undated", "peer");
    undated.expiresAt = at(200); // placed by its end
    const QList<ChatThreadItem> items = threadItems({created, undated}, messages);
    QStringList order;
    // The index counts within the list the item came from, shares or messages, so isShare must be
    // read first.
    for (const ChatThreadItem &item : items)
        order.append(item.isShare ? (item.index == 0 ? "created" : "undated") : messages[item.index].id);
    // The times in order are 0, 100, 100, 200 and 300; at 100 the share goes before m2.
    EXPECT_EQ(order, QStringList({"untimed", "created", "m2", "undated", "m1"}));
}

TEST(ChatThread, InsertingIntoTheField)
{
    const QString island = QString::fromUcs4(U"\U0001F3DD\uFE0F");
    // One surrogate pair plus the variation selector makes three UTF-16 units, the unit in which
    // carets are counted.
    ASSERT_EQ(island.size(), 3);
    const struct
    {
        const char *what;
        QString text;
        qsizetype start, end;
        QString inserted;
        QString result;
        qsizetype caret;
    } cases[] = {
        {"no selection: appended", "hi", -1, -1, ":manta:", "hi:manta:", 9},
        {"a selected word replaced", "see the fish now", 8, 12, ":murene:", "see the :murene: now", 16},
        {"a caret inside", "ab", 1, 1, "x", "axb", 2},
        {"a surrogate pair and selector count three", "ab", 2, 2, island, "ab" + island, 5},
        {"a selection made backwards", "abcd", 3, 1, "-", "a-d", 2},
    };
    // The caret lands after the inserted text: start 8 plus the 8 units of :murene: gives 16. The
    // backwards selection 3 to 1 replaces "bc", and the caret is 1 + 1 = 2.
    for (const auto &c : cases) {
        const ChatFieldEdit edit = insertIntoField(c.text, c.start, c.end, c.inserted);
        EXPECT_EQ(edit.text, c.result) << c.what;
        EXPECT_EQ(edit.caret, c.caret) << c.what;
    }
}
