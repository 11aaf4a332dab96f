#pragma once

// The rows of a chat thread: a virtual list over the sheet's state, its
// messages painted as bubbles (only the rows in sight are ever drawn), its
// shares as real cards laid over their rows.

#include "data/chat_times.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>

class ChatSheetState;
class ChatShareCard;
struct ChatMessage;

class ChatThreadModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // "chat-msg-<id>" or "chat-share-<id>"
        IsShareRole,
        MessageIndexRole, // the row's index in the state's messages or shares
    };

    explicit ChatThreadModel(const ChatSheetState &state, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // The row of a key, or -1.
    int rowOf(const QString &key) const;

private:
    // Follows the state's thread: a send inserts one row and a seen mark
    // removes rows without moving the others, so the list keeps its place.
    void sync();

    const ChatSheetState &m_state;
    QStringList m_keys;
};

// Paints a message: the own ones right-aligned in a teal bubble, the other
// diver's beside their avatar in a chip-coloured one, each with its time.
class ChatThreadDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ChatThreadDelegate(const ChatSheetState &state, QObject *parent = nullptr);
    ~ChatThreadDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The card shown over a share's row; its height is the row's.
    void setCard(const QString &key, ChatShareCard *card);
    // Forget measured rows (a new width, theme or avatar).
    void invalidate();
    void forgetAvatar() { m_avatar = QPixmap(); }

private:
    struct Measured;
    const Measured &measure(const ChatMessage &message, int width) const;

    const ChatSheetState &m_state;
    QHash<QString, QPointer<ChatShareCard>> m_cards;
    mutable QHash<QString, std::shared_ptr<Measured>> m_measured;
    mutable int m_measuredWidth = -1;
    mutable ChatTimes m_times;
    // The other diver's avatar as drawn beside their bubbles, made once.
    mutable QPixmap m_avatar;
};

class ChatThreadView : public QListView
{
    Q_OBJECT
public:
    explicit ChatThreadView(ChatSheetState &state, QWidget *parent = nullptr);

    ChatThreadModel *threadModel() const { return m_model; }
    // The card of a share in the thread, or nullptr.
    ChatShareCard *card(const QString &shareId) const;
    QList<ChatShareCard *> cards() const;

signals:
    void seenPressed(const QString &shareId);
    void photoPressed(const QString &shareId, int certification, int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Lays a card over each share row; kept across changes by share id.
    void syncCards();

    ChatSheetState &m_state;
    ChatThreadModel *m_model;
    ChatThreadDelegate *m_delegate;
    QHash<QString, QPointer<ChatShareCard>> m_cards;
    bool m_followNewest = true; // the newest message in view: new ones keep it there
};
