#pragma once

// What the trip dossier knows and does about sharing its trip: the public
// journal link (minted, turned off, turned on again), the buddies who view
// the trip, the buddies that could, the e-mail invitation and the buddy link
// that carries the chat with a viewer.
//
// Its busy flag is the dossier's one busy flag: it guards minting and turning
// the link off (so a second press sends nothing) and the dossier's own
// actions, which set it through setBusy. Messages for the snack bar leave
// through message(); every one is a text of the text table or of the API.

#include "api/session.h"
#include "api/trip_journal_records.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>

class HttpKestrovaneApi;

// One buddy the trip can be shared with.
struct TripBuddyPick
{
    QString userId;
    QString name;

    bool operator==(const TripBuddyPick &) const = default;
};

// The mail link that hands the journal link to someone: no recipient, the
// link as the body.
QUrl tripLinkMailUrl(const QString &link);

class TripShareState : public QObject
{
    Q_OBJECT
public:
    TripShareState(HttpKestrovaneApi &api, Session session, QString tripId, QObject *parent = nullptr);

    // How the dossier reloads itself (after a viewer was added or removed).
    void setReload(std::function<QCoro::Task<void>()> reload) { m_reload = std::move(reload); }

    // The journal link and the viewers, read at once; a failed read gives no
    // link or no viewers. Never fails.
    static QCoro::Task<std::pair<std::optional<TripJournalLink>, QList<TripViewer>>> load(
        HttpKestrovaneApi &api, QString accessToken, QString tripId);
    // Takes what load answered; the note of a dead link stays as it is.
    void apply(std::optional<TripJournalLink> link, QList<TripViewer> viewers);

    const std::optional<TripJournalLink> &link() const { return m_link; }
    const QList<TripViewer> &viewers() const { return m_viewers; }
    // A link held, active and with an address.
    bool linkActive() const { return m_link && m_link->usable(); }
    bool previousLinkDead() const { return m_previousDead; }
    void dismissPreviousLinkDead();
    bool busy() const { return m_busy; }
    void setBusy(bool busy);

    QCoro::Task<void> mint();
    QCoro::Task<void> revoke();
    // The accepted buddy links' peers, then the address book's linked
    // buddies (whose names win), one entry per user id in first-seen order.
    QCoro::Task<QList<TripBuddyPick>> acceptedBuddies();
    // acceptedBuddies without the trip's viewers.
    QCoro::Task<QList<TripBuddyPick>> buddiesToAdd();
    QCoro::Task<void> addViewer(TripBuddyPick pick);
    QCoro::Task<void> removeViewer(TripViewer viewer);
    // Sends the invitation to the trimmed address; a blank one sends nothing.
    QCoro::Task<void> invite(QString email);
    // The buddy link that carries the chat with the user: the viewer's own
    // when it has one, else the first accepted link with that peer; none
    // when nothing is found or the look-up fails.
    QCoro::Task<std::optional<QString>> chatLinkFor(QString userId, std::optional<QString> chatLinkId);

signals:
    void changed();
    void message(const QString &text);

private:
    std::optional<QString> token() const;
    QCoro::Task<void> reload();
    // Adds or removes one viewer, then reloads; a failure says why.
    QCoro::Task<void> changeViewer(QString userId, bool add);

    HttpKestrovaneApi &m_api;
    const Session m_session;
    const QString m_tripId;
    std::function<QCoro::Task<void>()> m_reload;
    std::optional<TripJournalLink> m_link;
    QList<TripViewer> m_viewers;
    bool m_previousDead = false;
    bool m_busy = false;
};
