#pragma once

// The buddies sheet: buddy links between accounts (invite, answer, withdraw,
// unlink, chat), conversations, shares and, with the groups feature, the
// groups overview, on one state that loads everything and runs every write.

#include "api/session.h"
#include "features/buddies/state/buddies_state.h"

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QWidget>

class HttpKestrovaneApi;
class BusySpinner;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class BuddiesPage : public QWidget
{
    Q_OBJECT
public:
    // initialTab: 0 link, 1 chat, 2 share, 3 groups (with the groups
    // feature), clamped into the tabs there are. The load starts at once.
    BuddiesPage(HttpKestrovaneApi &api, Session session, int initialTab = 0, QWidget *parent = nullptr);

    BuddiesState &state() const { return *m_state; }

    QSize sizeHint() const override;
    // As tall as the sheet lets it be, whatever the rows' wrapping needs.
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void retranslate();
    void applyColors();
    void buildTabs();
    void fillBody();
    void addLinkSection(QVBoxLayout *rows);
    QWidget *linkRow(const BuddyLinkItem &link, const QString &key, const QString &subtitle, bool mutedSubtitle,
        QList<QWidget *> trailing);
    QPushButton *textButton(const QString &key, const QString &text, bool enabled);
    void addChatSection(QVBoxLayout *rows);
    void addShareSection(QVBoxLayout *rows);
    QLabel *sectionText(const QString &key, const QString &text, int pixelSize, int weight, bool muted);

    void runAccept(const BuddyLinkItem &link);
    void runReject(const BuddyLinkItem &link);
    QCoro::Task<void> withdraw(BuddyLinkItem link);
    QCoro::Task<void> unlink(BuddyLinkItem link);
    QCoro::Task<void> invite();
    QCoro::Task<void> openChat(BuddyLinkItem link);
    QCoro::Task<void> openChatSummary(ChatSummary summary);
    QCoro::Task<void> showQr();

    HttpKestrovaneApi &m_api;
    BuddiesState *m_state;

    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_tabs;
    QButtonGroup *m_tabGroup;
    QList<QPushButton *> m_tabButtons;
    QLabel *m_error;
    QLabel *m_notice;
    QScrollArea *m_list;
    QWidget *m_listBody = nullptr;
    int m_listTab = -2; // the tab the list body shows, -1 the first load's spinner
    int m_listOffset = 0; // where a reload puts the list back
    bool m_offsetPending = false;

    // The invite block lives across rebuilds, so the address being typed
    // keeps its text and focus.
    QWidget *m_inviteBlock;
    QLabel *m_inviteHeading;
    QLabel *m_inviteText;
    QPushButton *m_showQr;
    QLineEdit *m_email;
    QPushButton *m_inviteSend;
};

// Opens the buddies sheet over context's window on a tab; completes when it
// closes.
QCoro::Task<void> showBuddiesSheet(
    QWidget *context, HttpKestrovaneApi &api, Session session, int initialTab = BuddiesState::Link);
// The buddies sheet on its chat tab.
QCoro::Task<void> showChatInboxSheet(QWidget *context, HttpKestrovaneApi &api, Session session);
