#pragma once

// What the buddies sheet shows and does, without its widgets: the buddy links,
// conversations, shares, dives, sites and groups of the account, the busy
// flag, the error and notice lines, the tab on show, the loading of all of it
// and the runner every write goes through.

#include "api/buddy_records.h"
#include "api/dive_records.h"
#include "api/group_records.h"
#include "api/logbook_records.h"
#include "api/logbook_row_records.h"
#include "api/session.h"
#include "api/user_site.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class HttpKestrovaneApi;

class BuddiesState : public QObject
{
    Q_OBJECT
public:
    // The tabs of the sheet; Groups exists only with the groups feature.
    enum Tab { Link = 0, Chat = 1, Share = 2, Groups = 3 };

    BuddiesState(HttpKestrovaneApi &api, Session session, int initialTab, QObject *parent = nullptr);

    // The highest tab index for an account with or without the groups feature.
    static int highestTab(bool groups) { return groups ? Groups : Share; }

    const Session &session() const { return m_session; }
    HttpKestrovaneApi &api() const { return m_api; }
    int tab() const { return m_tab; }
    void setTab(int tab);

    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &notice() const { return m_notice; }
    // A message of a tab (a validation of the share tab) that replaces only the error line.
    void setError(std::optional<QString> error);

    const QList<BuddyLinkItem> &links() const { return m_links; }
    const QList<ChatSummary> &chats() const { return m_chats; }
    const QList<ShareBuddyGroup> &shares() const { return m_shares; }
    const QList<DiveListItem> &dives() const { return m_dives; }
    const QList<UserSite> &sites() const { return m_sites; }
    const QList<GroupCard> &groups() const { return m_groups; }

    // The ids picked in the share tab, in the order they were picked.
    QStringList &pickedBuddies() { return m_pickedBuddies; }
    QStringList &pickedDives() { return m_pickedDives; }
    QStringList &pickedSites() { return m_pickedSites; }

    // Invitations to answer, invitations sent and waiting, and established
    // links with an account behind them; each in the order of the links.
    QList<BuddyLinkItem> inbound() const;
    QList<BuddyLinkItem> outbound() const;
    QList<BuddyLinkItem> accepted() const;
    // The unread messages of a link's conversation; 0 without one.
    qint64 unreadFor(const QString &linkId) const;

    // Loads everything again: the links first (stored at once), then the
    // conversations, shares, dives and sites, and the groups with the groups
    // feature (a failure of that one is silent). Nothing without a token.
    // Loads may overlap; only the newest stores its answers and ends busy.
    QCoro::Task<void> reload();

    using Action = std::function<QCoro::Task<void>(QString accessToken)>;
    // Runs one write unless signed out or busy: busy on, both lines cleared;
    // on success the notice becomes ok (when given) and everything reloads;
    // on failure the error line tells why and nothing reloads.
    QCoro::Task<void> run(Action action, std::optional<QString> ok = std::nullopt);

    // Shares with the picked buddies that are still linked: every dive (all),
    // else the picked dives and sites. Without a buddy, or (not all) without
    // a dive or site, only the error line tells what is missing. On success
    // the notice tells how many shares were made and the picked dives and
    // sites empty; the picked buddies stay.
    QCoro::Task<void> share(bool all);
    // Stops sharing one dive, or all dives at one site, with one buddy.
    QCoro::Task<void> stopDive(QString diveId, QString userId);
    QCoro::Task<void> stopSite(QString userId, QString siteId);

    // Sends the e-mail invitation to the trimmed address. Nothing for a blank
    // address, while busy or signed out; an unconfirmed e-mail address only
    // explains itself. inviteSent tells the field to empty.
    QCoro::Task<void> invite(QString email);

signals:
    void changed();
    void inviteSent();

private:
    std::optional<QString> token() const;
    // Forgets picked buddies whose link has gone.
    void dropUnlinkedBuddies();

    HttpKestrovaneApi &m_api;
    Session m_session;
    int m_tab = 0;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    QList<BuddyLinkItem> m_links;
    QList<ChatSummary> m_chats;
    QList<ShareBuddyGroup> m_shares;
    QList<DiveListItem> m_dives;
    QList<UserSite> m_sites;
    QList<GroupCard> m_groups;
    QStringList m_pickedBuddies;
    QStringList m_pickedDives;
    QStringList m_pickedSites;
    // Counts the loads started; a load whose number is no longer the last
    // one's stores nothing.
    quint64 m_loadGeneration = 0;
};
