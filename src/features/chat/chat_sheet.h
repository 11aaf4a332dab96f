#pragma once

// The chat sheet: one buddy link's thread (messages with emoji and painted
// sea creatures, and the other diver's open personal-data shares as cards),
// the message field with its emoji panel, and the menu that withdraws what
// the diver shares or unlinks. Also the questions asked before a buddy link
// is broken, shares are revoked or an invitation is withdrawn.

#include "api/session.h"
#include "shell/shell_destinations.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QString>
#include <QWidget>

class ChatSheetState;
class ChatThreadView;
class GlassPanel;
class HttpKestrovaneApi;
class IconButton;
class PersonAvatar;
class QLabel;
class QPlainTextEdit;
class QStackedLayout;

class ChatSheet : public QWidget
{
    Q_OBJECT
public:
    // The load starts at once, and only this once.
    ChatSheet(HttpKestrovaneApi &api, Session session, ChatSheetRequest request, QWidget *parent = nullptr);

    ChatSheetState &state() const { return *m_state; }
    ChatThreadView *thread() const { return m_thread; }
    QPlainTextEdit *input() const { return m_input; }

    QSize sizeHint() const override { return {560, 2000}; }

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void retranslate();
    void applyColours();
    QWidget *buildEmojiPanel();
    void insertEmoji(const QString &text);
    void openMenu();
    QCoro::Task<void> send();
    QCoro::Task<void> unlink();
    QCoro::Task<void> revokeShares();
    QCoro::Task<void> markSeen(QString shareId);
    QCoro::Task<void> openShareMedia(QString shareId, int certification, int index);

    ChatSheetState *m_state;
    GlassPanel *m_panel;
    PersonAvatar *m_avatar;
    QLabel *m_name;
    QLabel *m_subtitle;
    IconButton *m_menu = nullptr;
    QLabel *m_error;
    QStackedLayout *m_area;
    QWidget *m_spinner;
    ChatThreadView *m_thread;
    QLabel *m_empty;
    QWidget *m_emojiPanel = nullptr;
    QWidget *m_inputRow = nullptr;
    IconButton *m_emojiToggle = nullptr;
    QPlainTextEdit *m_input = nullptr;
    IconButton *m_send = nullptr;
    bool m_caretPlaced = false;
};

// Opens the chat sheet over context's window, 0.82 of its height; completes
// when it closes (its button, the scrim, or a successful unlink).
QCoro::Task<void> showChatSheet(QWidget *context, HttpKestrovaneApi &api, Session session, ChatSheetRequest request);
