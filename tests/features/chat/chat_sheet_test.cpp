// The chat sheet over the shell, against the local server: loading once with
// its read mark and the other diver's shares, the failures a load survives,
// sending, the emoji panel, revoking and unlinking, and the share cards.

#include "features/chat/chat_destinations.h"
#include "features/chat/chat_share_card.h"
#include "features/chat/chat_sheet.h"
#include "features/chat/chat_thread_view.h"
#include "features/chat/state/chat_sheet_state.h"

#include "api/media_bytes_cache.h"
#include "features/screen_waits.h"
#include "support/png_bytes.h"
#include "widgets/editor_window_test.h"
#include "widgets/photo_viewer.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <string>

namespace {

std::string sqlText(const std::string &text)
{
    return "'" + text + "'";
}

} // namespace

// Puts a second diver and an accepted link L1 beside the signed-in one, then opens the sheet in
// the shell's window. Messages and shares are written straight into the database, so preparing
// them adds nothing to the request log the tests compare. Every test runs once per theme.
class ChatSheetTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<ChatDestinations>(); }

    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // The shell sends requests of its own when it starts. They have to be finished before the
        // log is cleared, or a late one would turn up in a test's list of paths.
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        me = server->userId(demoEmail);
        peer = server->createUser("tobias@example.test", "a long password 1");
        server->exec("UPDATE users SET display_name = 'Tobias Reyes' WHERE id = " + sqlText(peer));
        // The link has a fixed id so that tests can write request paths such as
        // /me/chats/L1/messages as literals. The peer is the inviter and the signed-in diver the
        // invitee.
        server->exec("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) VALUES "
                     "('L1', "
            + sqlText(peer) + ", " + sqlText(me) + ", 'demo@example.test', 'accepted', 1)");
        server->clearLog();
    }

    // The time is in seconds since the epoch. Small values such as 1000 and 2000 are enough to fix
    // the order of two messages.
    void addMessage(const std::string &id, const std::string &sender, const std::string &body, qint64 at)
    {
        server->exec("INSERT INTO chat_messages(id, link_id, sender_id, body, created_at) VALUES (" + sqlText(id)
            + ", 'L1', " + sqlText(sender) + ", " + sqlText(body) + ", " + std::to_string(at) + ")");
    }

    // The grantee is the signed-in diver. A negative expiresIn makes a share that has already run
    // out, and seen goes into the statement as raw SQL, so it is either NULL or a number such as
    // 1.
    void addShare(const std::string &id, const std::string &owner, const std::string &kind, const std::string &snapshot,
        const std::string &audience = "instructor", qint64 expiresIn = 3600, const std::string &seen = "NULL")
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        server->exec("INSERT INTO personal_disclosures(id, owner_id, grantee_id, kind, audience, snapshot, expires_at, "
                     "revoked_at, seen_at, created_at) VALUES ("
            + sqlText(id) + "," + sqlText(owner) + "," + sqlText(me) + "," + sqlText(kind) + "," + sqlText(audience)
            + "," + sqlText(snapshot) + "," + std::to_string(now + expiresIn) + ",NULL," + seen + ","
            + std::to_string(now - 30) + ")");
    }

    // The name is what the sheet displays, while the user id ties shares to this chat: without it
    // the sheet lists no shares and its menu has no revoke.
    ChatSheetRequest withPeer(QString linkId = QStringLiteral("L1")) const
    {
        return {.linkId = std::move(linkId),
            .peerName = QStringLiteral("Tobias Reyes"),
            .peerUserId = QString::fromStdString(peer),
            .disclosureId = std::nullopt,
            .peerAvatar = std::nullopt,
            .peerAvatarMediaId = std::nullopt};
    }

    // Returns as soon as the page is there, while its requests may still be running. Tests wait
    // for settled() before they look at rows or at the log.
    void open(ChatSheetRequest request)
    {
        sheetOpen.emplace(showChatSheet(window.get(), *api, window->session(), std::move(request)));
        ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
    }

    ChatSheet *sheet() const { return shown<ChatSheet>(QStringLiteral("chat-sheet-page")); }
    // False as long as there is no sheet, so it can be polled straight after opening or during
    // closing.
    bool settled() const { return sheet() && !sheet()->state().busy(); }

    // The keys of the thread's rows, top to bottom.
    QStringList rows() const
    {
        QStringList keys;
        // Read from the model and not from widgets, so rows scrolled out of sight are included.
        ChatThreadModel *model = sheet()->thread()->threadModel();
        for (int row = 0; row < model->rowCount(); ++row)
            keys.append(model->index(row).data(ChatThreadModel::KeyRole).toString());
        return keys;
    }

    // A missing label gives a fixed text instead of a failure, so one comparison can check either
    // what a label says or that it is absent.
    QString textOf(const QString &key) const
    {
        if (QLabel *label = shown<QLabel>(key))
            return label->text();
        return QStringLiteral("(not shown)");
    }

    void closeSheet()
    {
        click(shown(QStringLiteral("chat-close")));
        // Also waits for the overlay host to be empty, so that a sheet opened next can't be
        // confused with the one on its way out.
        ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr && host->count() == 0; }));
    }

    // The requests of the chat, without the shell's own (its notice poll).
    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        for (const localapi::LoggedRequest &request : server->requestLog()) {
            // With start position 0, rfind compares at the beginning of the path alone, which
            // makes this a test for the prefix.
            if (request.path.rfind("/me/notifications", 0) == 0)
                continue;
            out.push_back(request.method + " " + request.path);
        }
        return out;
    }

    // Opens the menu through its button, as a diver would, but triggers the entry by its key, so
    // no position inside the popup has to be worked out.
    void chooseMenu(const QString &key)
    {
        click(shown(QStringLiteral("chat-menu")));
        QMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            menu = window->findChild<QMenu *>(QStringLiteral("chat-menu-popup"));
            return menu && menu->isVisible();
        }));
        QAction *action = menu->findChild<QAction *>(key);
        ASSERT_TRUE(action) << key.toStdString();
        action->trigger();
        // Triggering an action from code doesn't close the menu it belongs to, so that is done by
        // hand.
        menu->close();
    }

    // Scrolls the thread to the card holding target and clicks target.
    void pressInCard(QWidget *target)
    {
        ASSERT_TRUE(target);
        QWidget *card = target;
        // Climbs from the button or thumbnail to its card and ends at null if the target lies in
        // no card, which the next check reports.
        while (card && !qobject_cast<ChatShareCard *>(card))
            card = card->parentWidget();
        ASSERT_TRUE(card);
        ChatThreadView *thread = sheet()->thread();
        // The row is found through the share's id, because a card's place in the list depends on
        // the messages and shares around it.
        const int row = thread->threadModel()->rowOf(
            QStringLiteral("chat-share-") + static_cast<ChatShareCard *>(card)->shareId());
        ASSERT_GE(row, 0);
        // A card outside the viewport can't be clicked, so its row is first brought to the top and
        // the target is then given time to become visible.
        thread->scrollTo(thread->threadModel()->index(row), QAbstractItemView::PositionAtTop);
        ASSERT_TRUE(waitUntil([&] { return target->isVisible(); }));
        clickInScroll(target, QStringLiteral("none"));
    }

    // Finds a widget by key whether or not it is visible, which is needed for cards that are
    // scrolled out of view.
    template <typename T = QWidget> T *any(const QString &key) const { return window->findChild<T *>(key); }

    void answerDialog(const QString &key)
    {
        ASSERT_TRUE(waitUntil([&] { return shown(key) != nullptr; })) << key.toStdString();
        click(shown(key));
    }

    // Sends real key events and replaces whatever the input held, so the text takes the same way
    // in as a diver's typing.
    void typeMessage(const QString &text)
    {
        QPlainTextEdit *input = sheet()->input();
        input->setFocus();
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Backspace);
        QTest::keyClicks(input, text);
    }

    std::string me, peer;
    // Keeps the coroutine of the open sheet alive. Opening again replaces it, so tests close one
    // sheet before they open the next.
    std::optional<QCoro::Task<void>> sheetOpen;
};

// The scripted list arrives as late, untimed, early. The rows must come out with the untimed
// message first and the dated ones by time, so the order of the answer can't be what is displayed.
TEST_P(ChatSheetTest, LoadsOnceMessagesThenTheReadMarkThenTheSharesOldestFirst)
{
    server->script({.method = "GET",
        .path = "/me/chats/L1/messages",
        .status = 200,
        .body
        = R"([{"id":"late","link_id":"L1","body":"<b>x</b> <img src=file:///etc/passwd>","created_at":"2026-01-02T10:00:00Z"},)"
          R"({"id":"untimed","link_id":"L1","body":"first","mine":true},)"
          R"({"id":"early","link_id":"L1","body":"hi:murene:there","created_at":"2026-01-01T10:00:00Z"}])"});
    open(withPeer());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    const std::vector<std::string> expected{
        "GET /me/chats/L1/messages", "POST /me/chats/L1/read", "GET /me/personal/disclosures/incoming"};
    EXPECT_EQ(paths(), expected);
    EXPECT_EQ(rows(), QStringList({"chat-msg-untimed", "chat-msg-early", "chat-msg-late"}));
    ChatThreadModel *model = sheet()->thread()->threadModel();
    // Row 2 is the message with markup in it. Its text has to come through letter for letter, with
    // no tag interpreted and none removed.
    EXPECT_EQ(
        model->index(2).data(Qt::DisplayRole).toString(), QStringLiteral("<b>x</b> <img src=file:///etc/passwd>"));
    // Plain text format keeps a display name with tags in it from being rendered as markup.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("chat-peer-name"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(textOf(QStringLiteral("chat-subtitle")), QStringLiteral("Only the two of you see this"));
    EXPECT_TRUE(shown(QStringLiteral("chat-menu")));
    EXPECT_TRUE(shown(QStringLiteral("chat-input")));
    EXPECT_EQ(shown(QStringLiteral("chat-error")), nullptr);
    // A poll would need a running timer and would be under way once the
    // queued work has run: neither is there.
    settleQueued();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    for (const QTimer *timer : sheet()->findChildren<QTimer *>())
        EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
    EXPECT_EQ(paths().size(), 3u) << "nothing polls";
    EXPECT_EQ(sheet()->thread()->verticalScrollBar()->value(), 0) << "it opens at its top";
    closeSheet();

    server->clearLog();
    // Without a link there are no messages to fetch and no read mark to set, so the shares are the
    // single request, and menu, input and emoji button are absent.
    open({.linkId = QString(), .peerName = QStringLiteral("Mara")});
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(paths(), std::vector<std::string>{"GET /me/personal/disclosures/incoming"});
    EXPECT_EQ(textOf(QStringLiteral("chat-subtitle")), QStringLiteral("Shared item in your chat"));
    EXPECT_EQ(textOf(QStringLiteral("chat-empty")), QStringLiteral("No open shares."));
    EXPECT_EQ(shown(QStringLiteral("chat-menu")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("chat-input")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("chat-emoji")), nullptr);
}

// A long thread opens at its newest message, at the foot of the list.
TEST_P(ChatSheetTest, ALongThreadOpensAtItsNewestMessage)
{
    std::string body = "[";
    // The index serves as the minute, padded to two digits: 7 gives 10:07 and 12 gives 10:12. That
    // keeps the times valid and rising for up to 60 messages.
    for (int i = 0; i < 40; ++i) {
        body += (i ? "," : "") + std::string(R"({"id":"m)") + std::to_string(i)
            + R"(","link_id":"L1","body":"message )" + std::to_string(i) + R"(","created_at":"2026-01-01T10:)"
            + (i < 10 ? "0" : "") + std::to_string(i) + R"(:00Z"})";
    }
    body += "]";
    server->script({.method = "GET", .path = "/me/chats/L1/messages", .status = 200, .body = body});
    open(withPeer());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    QScrollBar *bar = sheet()->thread()->verticalScrollBar();
    // A list that isn't laid out yet has value and maximum both at 0, which would pass as being at
    // the foot; asking for a maximum above 0 rules that out.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }))
        << bar->value() << " of " << bar->maximum();
    closeSheet();
}

// A creature is painted in its bubble, beside the words around it, and opens
// its line up to its own height; a body without one is plain text.
TEST_P(ChatSheetTest, ACreatureIsPaintedInItsBubbleOnALineAsHighAsItself)
{
    // The two bodies differ in the creature code, so the second row serves as the measure for the
    // height and colour of the first.
    addMessage("m1", peer, "Saw a :manta: today", 1000);
    addMessage("m2", peer, "Saw a ray today", 2000);
    open(withPeer());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    ASSERT_EQ(rows(), QStringList({"chat-msg-m1", "chat-msg-m2"}));
    ChatThreadView *view = sheet()->thread();
    const QRect creature = view->visualRect(view->threadModel()->index(0));
    const QRect plain = view->visualRect(view->threadModel()->index(1));
    // Has to be the size the bubble draws its text in, as both the expected height and the width
    // of the words are computed from it.
    QFont body;
    body.setPixelSize(15);
    // The creature is 22 px high and the line grows by 1.25 times what that exceeds the font's
    // height. With a font 18 px high this is (22 - 18) * 1.25 = 5, and one pixel is allowed for
    // rounding, so the row must be at least 4 px taller.
    EXPECT_GE(creature.height() - plain.height(), qRound((22 - QFontMetricsF(body).height()) * 1.25) - 1)
        << creature.height() << " against " << plain.height();

    const QImage frame = view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The bubble starts after the avatar (24 px) and its gap (6 px), its text
    // 12 px further in.
    const int textLeft = 24 + 6 + 12;
    // Collects the x positions, left to right, at which a row has at least one pixel near the
    // creature's teal. The search starts to the right of the avatar, so colours in the avatar
    // don't count.
    const auto tealColumns = [&](const QRect &row) {
        QList<int> columns;
        for (int x = row.left() + 24 + 6; x <= row.right(); ++x) {
            for (int y = row.top(); y <= row.bottom(); ++y) {
                // The grabbed image can have more pixels than the widget has units. With a
                // viewport 400 wide and a frame 800 wide, x 100 is read at pixel 200.
                const QColor pixel = QColor::fromRgb(frame.pixel(
                    x * frame.width() / view->viewport()->width(), y * frame.height() / view->viewport()->height()));
                // Each channel may be off by up to 11, so red 0x14, which is 20, matches from 9 to
                // 31. Blended edge pixels that stray further are left out.
                if (std::abs(pixel.red() - 0x14) < 12 && std::abs(pixel.green() - 0xB8) < 12
                    && std::abs(pixel.blue() - 0xA6) < 12) {
                    columns.append(x);
                    // One match is enough for a column; going on would add the same x several
                    // times.
                    break;
                }
            }
        }
        return columns;
    };
    const QList<int> painted = tealColumns(creature);
    // Has to stop the test when it fails, because first() and last() below need a list that isn't
    // empty.
    ASSERT_GE(painted.size(), 14) << "the manta is drawn";
    EXPECT_LE(painted.last() - painted.first(), 22) << "within its 22 px";
    const int wordsBefore = QFontMetrics(body).horizontalAdvance(QStringLiteral("Saw a "));
    EXPECT_GE(painted.first(), creature.left() + textLeft + wordsBefore) << "after the words before it";
    // The row without a creature has no teal at all, so the columns found above come from the
    // drawing and not from the bubble or its text.
    EXPECT_TRUE(tealColumns(plain).isEmpty());
    closeSheet();
}

// Each round breaks one request that accompanies the messages. A lost avatar or read mark passes
// without a word, while a failed share list shows an error, and the message row must be there in
// all three.
TEST_P(ChatSheetTest, AFailingAvatarReadMarkOrShareListKeepsTheMessages)
{
    addMessage("m1", peer, "Saw a :manta: today", 1000);
    // The content is no readable picture, so the rounds that do get an answer for the avatar have
    // nothing to draw from it either.
    const std::string avatar = server->addMedia(peer, "image/png", "x");
    const struct
    {
        const char *what;
        localapi::ScriptedAnswer answer;
        // Empty means that no error may be shown.
        QString error;
    } cases[] = {
        {"the avatar's connection drops", {.method = "GET", .path = "/media/" + avatar + "/content", .drop = true},
            QString()},
        {"the read mark is no JSON", {.method = "POST", .path = "/me/chats/L1/read", .status = 200, .body = "ok"},
            QString()},
        {"the shares fail", {.method = "GET", .path = "/me/personal/disclosures/incoming", .status = 500, .body = "{}"},
            QStringLiteral("Received certifications could not be loaded")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A copy cached in an earlier round would answer in place of the server, and the request
        // would not go out again.
        api->mediaCache().evict(QString::fromStdString(avatar));
        server->clearScripts();
        server->script(c.answer);
        ChatSheetRequest request = withPeer();
        request.peerAvatarMediaId = QString::fromStdString(avatar);
        open(request);
        ASSERT_TRUE(waitUntil([&] { return settled(); }));
        EXPECT_EQ(rows(), QStringList({"chat-msg-m1"}));
        // An empty expectation is turned into the text that textOf gives for a missing label, so
        // both outcomes fit into one comparison.
        EXPECT_EQ(textOf(QStringLiteral("chat-error")), c.error.isEmpty() ? QStringLiteral("(not shown)") : c.error);
        EXPECT_TRUE(shown(QStringLiteral("chat-messages")));
        closeSheet();
    }
}

TEST_P(ChatSheetTest, SendsTrimmedOnceAndKeepsTheTextOnFailure)
{
    // Dated a minute back, so that a message sent during the test sorts after it.
    addMessage("m1", peer, "old", QDateTime::currentSecsSinceEpoch() - 60);
    open(withPeer());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    server->clearLog();

    // Both texts are empty once trimmed. Nothing may be sent for them, and the input keeps the
    // blanks as typed.
    for (const QString &blank : {QStringLiteral("   "), QStringLiteral(" \n \n ")}) {
        sheet()->input()->setPlainText(blank);
        click(shown(QStringLiteral("chat-send")));
        // A send would have begun by now and made the sheet busy.
        settleQueued();
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        EXPECT_FALSE(sheet()->state().busy());
        EXPECT_EQ(sheet()->input()->toPlainText(), blank);
    }
    EXPECT_TRUE(server->requests("POST", "/me/chats/L1/messages").empty());

    // Holding the answer keeps the first send under way, so the Return key below is certain to
    // meet a busy sheet.
    server->script(heldUntilReleased("POST", "/me/chats/L1/messages"));
    typeMessage(QStringLiteral("  hello :manta:  "));
    click(shown(QStringLiteral("chat-send")));
    QTest::keyClick(sheet()->input(), Qt::Key_Return); // the second press finds the sheet busy
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", "/me/chats/L1/messages").size() == 1; }));
    EXPECT_FALSE(shown<QAbstractButton>(QStringLiteral("chat-send"))->isEnabled());
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return settled() && rows().size() == 2; }));
    // Counted again after the answer: a second send that was merely queued behind the first would
    // have shown up by now.
    EXPECT_EQ(server->requests("POST", "/me/chats/L1/messages").size(), 1u);
    EXPECT_EQ(jsonBodyOf(server->requests("POST", "/me/chats/L1/messages")[0]).at("body"), "hello :manta:");
    EXPECT_TRUE(sheet()->input()->toPlainText().isEmpty());

    // The refused text stays in the input, and the send further down relies on that: it types
    // nothing new.
    server->script({.method = "POST", .path = "/me/chats/L1/messages", .status = 500, .body = "{}"});
    typeMessage(QStringLiteral("kept"));
    click(shown(QStringLiteral("chat-send")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-error")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("chat-error")), QStringLiteral("Message could not be sent."));
    EXPECT_EQ(sheet()->input()->toPlainText(), QStringLiteral("kept"));

    // The server's time places the message, not the moment it arrived.
    server->script({.method = "POST",
        .path = "/me/chats/L1/messages",
        .status = 201,
        .body = R"({"id":"dated","link_id":"L1","body":"kept","created_at":"2020-01-01T00:00:00Z","mine":true})"});
    click(shown(QStringLiteral("chat-send")));
    // The old message, the greeting and this one, whose date in 2020 puts it above the other two.
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 3; }));
    EXPECT_EQ(rows().first(), QStringLiteral("chat-msg-dated"));
    // A send that succeeds also takes away the error left by the one before.
    EXPECT_EQ(shown(QStringLiteral("chat-error")), nullptr);
}

TEST_P(ChatSheetTest, TheEmojiPanelInsertsAtTheCaret)
{
    open(withPeer());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(shown(QStringLiteral("chat-emoji-block")), nullptr);
    click(shown(QStringLiteral("chat-emoji")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-emoji-block")) != nullptr; }));
    EXPECT_EQ(shown(QStringLiteral("chat-emoji-block"))->height(), 196);
    QPlainTextEdit *input = sheet()->input();

    // setPlainText leaves the caret at position 0, yet the creature must land at the end: a caret
    // the diver has not placed doesn't count, so look becomes look:manta:.
    input->setPlainText(QStringLiteral("look"));
    click(shown(QStringLiteral("chat-dive-manta")));
    EXPECT_EQ(input->toPlainText(), QStringLiteral("look:manta:")) << "appended without a caret of the diver's";

    input->setFocus();
    QTextCursor cursor = input->textCursor();
    // Selects the four letters of look, so the insertion has to replace a selection and not merely
    // add text at a position.
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    // textCursor() returns a copy; the selection takes effect in the input only through this call.
    input->setTextCursor(cursor);
    click(shown(QStringLiteral("chat-dive-moray")));
    EXPECT_EQ(input->toPlainText(), QStringLiteral(":murene::manta:"));
    // The moray's code is :murene:, eight characters long, so a caret directly behind it stands at
    // 8, in front of the manta.
    EXPECT_EQ(input->textCursor().position(), 8);

    const int before = input->textCursor().position();
    QWidget *island = shown(QStringLiteral("chat-emoji-53"));
    ASSERT_TRUE(island);
    clickInScroll(island, QStringLiteral("chat-emoji-panel"));
    // Caret positions count UTF-16 units, not visible characters, so this single emoji moves the
    // caret by three.
    EXPECT_EQ(input->textCursor().position(), before + 3);
    EXPECT_TRUE(shown(QStringLiteral("chat-emoji-block"))) << "the panel stays open";
    EXPECT_EQ(shown(QStringLiteral("chat-dive-shark"))->toolTip(), QStringLiteral("Shark"));
}

// Goes through four outcomes in one sheet: cancelled, nothing to revoke, everything revoked, and a
// refusal halfway. The log is cleared in between wherever the next comparison needs an exact list
// of paths.
TEST_P(ChatSheetTest, RevokeWithdrawsOnlyThePeersSharesDivesThenSites)
{
    const std::string other = server->createUser("mara@example.test", "a long password 2");
    // The list also holds a share with another diver, d9. No DELETE for it may appear, since the
    // sheet revokes for its own peer alone.
    const std::string shareBody = R"({"items":[{"user_id":")" + peer
        + R"(","dives":[{"id":"d1"},{"id":"d2"}],"sites":[{"id":"s1","dive_count":3}]},{"user_id":")" + other
        + R"(","dives":[{"id":"d9"}]}]})";
    open(withPeer());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));

    // Cancelled: nothing is asked of the server.
    server->clearLog();
    chooseMenu(QStringLiteral("chat-revoke"));
    answerDialog(QStringLiteral("chat-revoke-cancel"));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("chat-revoke-cancel")); }));
    // An absence is checked next, so work that is still queued must first get its chance to send
    // something.
    settleQueued();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_TRUE(paths().empty());

    // Nothing shared: no revoke call, and the toast says so.
    chooseMenu(QStringLiteral("chat-revoke"));
    answerDialog(QStringLiteral("chat-revoke-confirm-yes"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-revoke-toast")) != nullptr; }));
    const auto *toast = host->currentToast()->findChild<QLabel *>(QStringLiteral("toast-text"));
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->text(), QStringLiteral("There was nothing open to revoke."));
    // The list of shares has to be fetched to find out that there is nothing to revoke, so this
    // one request is expected.
    EXPECT_EQ(paths(), std::vector<std::string>{"GET /shares"});

    // Dives then sites, one after the other, the site path site then user.
    server->clearLog();
    server->script({.method = "GET", .path = "/shares", .status = 200, .body = shareBody});
    // The shares exist only in the scripted list and not in the database, so the deletions need
    // scripted answers too.
    server->script({.method = "DELETE", .path = "/shares/dives/d1/" + peer, .status = 204});
    server->script({.method = "DELETE", .path = "/shares/dives/d2/" + peer, .status = 204});
    server->script({.method = "DELETE", .path = "/shares/sites/s1/" + peer, .status = 204});
    chooseMenu(QStringLiteral("chat-revoke"));
    answerDialog(QStringLiteral("chat-revoke-confirm-yes"));
    // Waits for the sheet to settle as well, because the fourth path is logged before its answer
    // has been handled.
    ASSERT_TRUE(waitUntil([&] { return paths().size() == 4 && settled(); }));
    EXPECT_EQ(paths(),
        (std::vector<std::string>{"GET /shares", "DELETE /shares/dives/d1/" + peer, "DELETE /shares/dives/d2/" + peer,
            "DELETE /shares/sites/s1/" + peer}));

    // A refusal on the second stops the rest and shows its text.
    server->clearLog();
    server->script({.method = "GET", .path = "/shares", .status = 200, .body = shareBody});
    server->script({.method = "DELETE", .path = "/shares/dives/d1/" + peer, .status = 204});
    server->script({.method = "DELETE", .path = "/shares/dives/d2/" + peer, .status = 500});
    chooseMenu(QStringLiteral("chat-revoke"));
    answerDialog(QStringLiteral("chat-revoke-confirm-yes"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-error")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("chat-error")), QStringLiteral("Sharing could not be stopped."));
    // The list, d1 and the refused d2. The site from the same list is not asked for any more.
    EXPECT_EQ(paths().size(), 3u);
}

TEST_P(ChatSheetTest, UnlinkClosesOnlyWhenTheLinkWent)
{
    open(withPeer());
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    // Covers the first attempt alone. The second one reaches the server's own handling, which
    // finds L1 and removes it.
    server->script({.method = "DELETE", .path = "/buddy-links/L1", .status = 500, .body = "{}"});
    chooseMenu(QStringLiteral("chat-unlink"));
    answerDialog(QStringLiteral("chat-unlink-confirm-yes"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-error")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("chat-error")), QStringLiteral("Link could not be removed."));
    // The link still exists after the refusal, so the sheet has to stay open for another try.
    EXPECT_TRUE(sheet());

    chooseMenu(QStringLiteral("chat-unlink"));
    answerDialog(QStringLiteral("chat-unlink-confirm-yes"));
    ASSERT_TRUE(waitUntil([&] { return sheet() == nullptr && host->count() == 0; }));
    // One refused and one accepted; the failure did not keep the second attempt from being sent.
    EXPECT_EQ(server->requests("DELETE", "/buddy-links/L1").size(), 2u);
}

// Three unseen shares give three cards, and the fourth, already marked seen, must not appear. The
// test then follows the photos into the viewer and ends with marking a share as seen, which
// removes its card and its cached photos.
TEST_P(ChatSheetTest, ShareCardsReadAsSharedAndLeaveWhenSeen)
{
    const std::string front = server->addMedia(peer, "image/png", pngBytes(Qt::blue, QSize(32, 20)).toStdString());
    const std::string back = server->addMedia(peer, "image/png", pngBytes(Qt::red, QSize(32, 20)).toStdString());
    // The empty allergies entry must give no line, and the rhesus sign joins the blood type as A+.
    // The audience school reads as dive centre in the subtitle.
    addShare("med", peer, "medical",
        R"({"medical":{"blood_type":"A","rhesus":"+","allergies":"","medication":"Geen"}})", "school");
    // Without a rhesus the blood type stands alone, with no sign made up for it.
    addShare("norh", peer, "medical", R"({"medical":{"blood_type":"A"}})");
    // The first certification has a front and a back, the second a back alone and an empty agency,
    // so its line reads just Nitrox.
    addShare("both", peer, "certification",
        R"({"certifications":[{"agency":"PADI","level":"Rescue Diver","number":"R-1","media":[{"id":")" + front
            + R"(","content_type":"image/png","role":"front"},{"id":")" + back
            + R"(","content_type":"image/png","role":"back"}]},{"agency":"","level":"Nitrox","media":[{"id":")" + back
            + R"(","content_type":"image/png","role":"back"}]}]})");
    addShare("seen", peer, "certification",
        R"({"certifications":[{"agency":"X","media":[{"id":")" + front
            + R"(","content_type":"image/png","role":"front"}]}]})",
        "instructor", 3600, "1");
    open(withPeer());
    // Three cards, not four, because the share marked as seen is left out.
    ASSERT_TRUE(waitUntil([&] { return settled() && sheet()->thread()->cards().size() == 3; }));

    // Gives the texts of the labels in one medical block, or an empty list if the block isn't
    // shown, which then fails the comparison instead of crashing.
    const auto lines = [&](const char *id) {
        QStringList out;
        QWidget *block = shown(QStringLiteral("chat-share-medical-") + QLatin1String(id));
        if (!block)
            return out;
        for (QLabel *label : block->findChildren<QLabel *>())
            out.append(label->text());
        return out;
    };
    EXPECT_EQ(lines("med"), QStringList({"Blood type A+", "Medication: Geen"}));
    EXPECT_EQ(lines("norh"), QStringList({"Blood type A"}));
    // Compares the beginning alone, since the end of the subtitle depends on when the test runs.
    EXPECT_TRUE(textOf(QStringLiteral("chat-share-subtitle-med"))
                    .startsWith(QStringLiteral("Tobias Reyes shared this as dive centre until ")))
        << textOf(QStringLiteral("chat-share-subtitle-med")).toStdString();
    EXPECT_EQ(textOf(QStringLiteral("chat-share-title-both")), QStringLiteral("Certifications shared"));
    EXPECT_EQ(textOf(QStringLiteral("chat-share-cert-1")), QStringLiteral("Nitrox"));

    // Opens the viewer from a thumbnail and returns the page it opened on and the number of pages,
    // or nullopt if the thumbnail or the viewer is missing.
    const auto viewerAt = [&](const std::string &media) -> std::optional<std::pair<int, int>> {
        QWidget *thumb = any(QStringLiteral("chat-share-thumb-both-") + QString::fromStdString(media));
        if (!thumb)
            return std::nullopt;
        pressInCard(thumb);
        SitePhotoViewer *viewer = nullptr;
        if (!waitUntil([&] { return (viewer = shown<SitePhotoViewer>(QStringLiteral("site-photo-viewer"))); }))
            return std::nullopt;
        const std::pair<int, int> at{viewer->index(), viewer->count()};
        OverlayHost::close(viewer);
        // The next thumbnail is pressed after the viewer is gone, or its wait would find the old
        // viewer and read a stale page.
        waitUntil([&] { return !shown(QStringLiteral("site-photo-viewer")); });
        return at;
    };
    // Both cards of the first certification share one key prefix; the back
    // photo appears twice (the second certification has it alone).
    const QList<QWidget *> backs
        = window->findChildren<QWidget *>(QStringLiteral("chat-share-thumb-both-") + QString::fromStdString(back));
    // The key is made of share and photo and so is the same for both thumbnails. They are told
    // apart by position: first the pair's back, then the one on its own.
    ASSERT_EQ(backs.size(), 2);
    EXPECT_EQ(viewerAt(front), (std::pair{0, 2}));
    pressInCard(backs[0]);
    SitePhotoViewer *viewer = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (viewer = shown<SitePhotoViewer>(QStringLiteral("site-photo-viewer"))); }));
    EXPECT_EQ(viewer->index(), 1) << "the back of two opens on the second page";
    OverlayHost::close(viewer);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("site-photo-viewer")); }));
    pressInCard(backs[1]);
    ASSERT_TRUE(waitUntil([&] { return (viewer = shown<SitePhotoViewer>(QStringLiteral("site-photo-viewer"))); }));
    EXPECT_EQ(viewer->index(), 0) << "a back alone opens at the first page";
    EXPECT_EQ(viewer->count(), 1);
    OverlayHost::close(viewer);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("site-photo-viewer")); }));

    // Seen is off while a send runs.
    server->script(heldUntilReleased("POST", "/me/chats/L1/messages"));
    typeMessage(QStringLiteral("thanks"));
    click(shown(QStringLiteral("chat-send")));
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", "/me/chats/L1/messages").size() == 1; }));
    EXPECT_TRUE(sheet()->state().busy());
    // Looked up without regard to visibility, as the card may be scrolled out of view behind the
    // messages.
    EXPECT_FALSE(any<QPushButton>(QStringLiteral("chat-share-seen-med"))->isEnabled());
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_TRUE(any<QPushButton>(QStringLiteral("chat-share-seen-med"))->isEnabled());

    // A refused seen keeps the card; an accepted one removes it and its photos.
    server->script({.method = "POST", .path = "/me/personal/disclosures/both/seen", .status = 500, .body = "{}"});
    pressInCard(any(QStringLiteral("chat-share-seen-both")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-error")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("chat-error")), QStringLiteral("Share could not be marked seen"));
    EXPECT_TRUE(any(QStringLiteral("chat-share-both")));
    // Makes sure the thumbnail is cached at this point; otherwise the check after the removal
    // would also pass if it had never been loaded.
    ASSERT_TRUE(api->mediaCache().inMemory(QString::fromStdString(front), QStringLiteral("thumb")));
    // The scripted refusal is used up, so this press is answered by the server itself.
    pressInCard(any(QStringLiteral("chat-share-seen-both")));
    ASSERT_TRUE(waitUntil([&] { return settled() && !sheet()->thread()->card(QStringLiteral("both")); }));
    EXPECT_FALSE(rows().contains(QStringLiteral("chat-share-both")));
    EXPECT_FALSE(api->mediaCache().inMemory(QString::fromStdString(front), QStringLiteral("thumb")));
    // Photos are cached per size, so both the thumbnail and the larger card picture have to go
    // with the share.
    EXPECT_FALSE(api->mediaCache().inMemory(QString::fromStdString(front), QStringLiteral("card")));
}

// A share from a third diver appears when the request names its id, although the chat is with
// someone else. A share that has run out gets no row, and its photos are dropped from the cache.
TEST_P(ChatSheetTest, AShareNamedByIdShowsWhateverItsOwnerAndDroppedSharesLeaveTheCache)
{
    const std::string other = server->createUser("mara@example.test", "a long password 2");
    const std::string photo = server->addMedia(other, "image/png", pngBytes(Qt::green, QSize(8, 8)).toStdString());
    addShare("hers", other, "medical", R"({"medical":{"blood_type":"0"}})");
    // Ran out a minute ago, so it must not get a row, but its photo id is what the clean-up of the
    // cache is checked with.
    addShare("ran-out", other, "certification",
        R"({"certifications":[{"agency":"X","media":[{"id":")" + photo
            + R"(","content_type":"image/png","role":"front"}]}]})",
        "instructor", -60);
    // What an earlier opening left in the cache of the share that ran out.
    const QString photoId = QString::fromStdString(photo);
    // Supplies the bytes itself, so the cache entry is made without any request for the photo.
    MediaBytesCache::Loader loader = []() -> QCoro::Task<MediaBytesCache::Bytes> { co_return QByteArray("old"); };
    run(api->mediaCache().get(photoId, QStringLiteral("thumb"), loader));
    // The entry must exist before the sheet opens, or its absence afterwards would prove nothing.
    ASSERT_TRUE(api->mediaCache().inMemory(photoId, QStringLiteral("thumb")));
    ChatSheetRequest request = withPeer();
    request.disclosureId = QStringLiteral("hers");
    open(request);
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(rows(), QStringList({"chat-share-hers"}));
    EXPECT_FALSE(api->mediaCache().inMemory(photoId, QStringLiteral("thumb")))
        << "a share that ran out leaves the cache";
    closeSheet();

    // The same link, but with no user id for the peer. Shares can't be matched to this chat then,
    // so none are listed.
    open({.linkId = QStringLiteral("L1"), .peerName = QStringLiteral("Tobias Reyes")});
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_TRUE(rows().isEmpty()) << "a link without peer id shows no shares";
    click(shown(QStringLiteral("chat-menu")));
    // The menu is opened by hand here, because chooseMenu would trigger an entry and this check
    // merely looks at which ones exist.
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = any<QMenu>(QStringLiteral("chat-menu-popup"))) && menu->isVisible(); }));
    EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("chat-revoke")), nullptr) << "no revoke without a peer id";
    // Unlinking needs just the link id, so it stays available.
    EXPECT_TRUE(menu->findChild<QAction *>(QStringLiteral("chat-unlink")));
    menu->close();
}

// Runs every test of the fixture in the light and in the dark theme, with themeName supplying the
// suffix that tells the two runs apart in the output.
INSTANTIATE_TEST_SUITE_P(Themes, ChatSheetTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);
