#pragma once

// The folding "Share & buddies" section at the foot of a trip's dossier: the
// public journal link (mint, copy, share, turn off and on again), the buddies
// who view the trip with their chat and remove buttons, and the ways to gain
// buddies (share with one, invite one by e-mail, show the buddy QR). It draws
// a TripShareState and asks its questions on the overlay layer.

#include "api/session.h"
#include "api/trip_journal_records.h"

#include <QCoro/QCoroTask>

#include <QWidget>

class HttpKestrovaneApi;
class QLabel;
class QPushButton;
class SatelliteChip;
class ShellDestinations;
class TripShareState;
class IconButton;

class TripShareSection : public QWidget
{
    Q_OBJECT
public:
    // destinations open the chat and the buddy QR (none: the window's shell's).
    TripShareSection(HttpKestrovaneApi &api, Session session, TripShareState *state,
        ShellDestinations *destinations = nullptr, QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    // The chat about the trip with its first viewer, or the note that there is none.
    QCoro::Task<void> talk();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void rebuildViewers();
    void setOpen(bool open);
    void snack(const QString &text);
    ShellDestinations *destinations() const;
    QCoro::Task<void> copyLink();
    QCoro::Task<void> shareLink();
    QCoro::Task<void> addBuddy();
    QCoro::Task<void> inviteByEmail();
    QCoro::Task<void> showBuddyQr();
    QCoro::Task<void> chatWith(TripViewer viewer);

    HttpKestrovaneApi &m_api;
    Session m_session;
    TripShareState *m_state;
    ShellDestinations *m_destinations;
    bool m_open = true;
    QStringList m_shownViewers;

    QPushButton *m_fold = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_mint = nullptr;
    QWidget *m_prevDeadRow = nullptr;
    QLabel *m_prevDead = nullptr;
    IconButton *m_prevDeadDismiss = nullptr;
    QWidget *m_card = nullptr;
    QLabel *m_cardTitle = nullptr;
    QLabel *m_cardHint = nullptr;
    QLabel *m_url = nullptr;
    SatelliteChip *m_copy = nullptr;
    SatelliteChip *m_native = nullptr;
    SatelliteChip *m_revoke = nullptr;
    QLabel *m_privacy = nullptr;
    QLabel *m_boatHint = nullptr;
    SatelliteChip *m_buddy = nullptr;
    SatelliteChip *m_invite = nullptr;
    SatelliteChip *m_qr = nullptr;
    QLabel *m_sharedWith = nullptr;
    QWidget *m_viewerRows = nullptr;
};

// The width of the section's dialogs in a window of windowWidth: the whole
// width below 720, else 70 % of it, never under 280.
int tripShareDialogWidth(int windowWidth);
