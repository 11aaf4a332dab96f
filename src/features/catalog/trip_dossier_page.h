#pragma once

// The page of one trip: its name, the range of its days and the counts of its
// dives, sites and days, a satellite map of the selected day's moments and the
// slideshow. It loads the trip's record, its sharing state and its moments at
// once, and again after every change made from it. A trip that a buddy shared
// is shown read-only: no editing, no actions, no sharing.

#include "api/dive_records.h"
#include "api/logbook_records.h"
#include "api/session.h"
#include "api/trip_journal_records.h"
#include "features/catalog/state/trip_dossier_values.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QWidget>

#include <optional>

class HttpKestrovaneApi;
class IconButton;
class QLabel;
class QPushButton;
class SatelliteChip;
class ShellDestinations;
class TripMapPreview;
class TripJournal;
class TripShareSection;
class TripShareState;

class TripDossierPage : public QWidget
{
    Q_OBJECT
public:
    // destinations open the slideshow (none: the window's shell's).
    TripDossierPage(HttpKestrovaneApi &api, Session session, CatalogGroup trip, QList<DiveListItem> dives,
        ShellDestinations *destinations = nullptr, QWidget *parent = nullptr);

    // The page's one reload: the trip's record, its sharing state and its
    // moments at once. Returns when the moments are applied. Of two loads
    // that overlap only the later one is applied.
    QCoro::Task<void> load();

    const CatalogGroup &trip() const { return m_trip; }
    const QList<TripMoment> &moments() const { return m_moments; }
    const TripDossierValues &values() const { return m_values; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    bool readOnly() const { return m_readOnly; }
    int selectedDay() const { return m_selectedDay; }
    // Chooses a journal day (an index into values().journalDays) and brings
    // its card and chip into view, also when it is chosen already.
    void selectDay(int index);
    const std::optional<TripJournalLink> &journalLink() const;
    const QList<TripViewer> &viewers() const;
    // The sharing state and its section; none for a shared trip.
    TripShareState *share() const { return m_share; }
    TripShareSection *shareSection() const { return m_shareSection; }
    TripMapPreview *map() const { return m_map; }
    TripJournal *journal() const { return m_journal; }
    const QList<DiveListItem> &dives() const { return m_dives; }
    // The busy flag of the actions (and of minting the link); a shared trip is never busy.
    bool busy() const;

signals:
    // The trip's record or dives changed from here (an edit, dives assigned or
    // unlinked, a moment added, changed or deleted): what lists trips is stale.
    void tripChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader();
    void recompute();
    void refresh();
    void refreshMap();
    std::optional<QString> token() const;
    QCoro::Task<void> refreshTrip(quint64 generation, QString token, QString tripId);
    QCoro::Task<void> loadShare(quint64 generation, QString token, QString tripId);
    QCoro::Task<void> edit();
    QCoro::Task<void> openSlideshow();
    QCoro::Task<void> addSurface();
    QCoro::Task<void> assign();
    QCoro::Task<void> detach(QString diveId);
    QCoro::Task<void> openMoment(TripMoment moment);
    void applySocial(const TripMoment &shown);
    void setBusy(bool busy);
    void snack(const QString &text);
    QWidget *buildActions();
    QString rangeLabel() const;

    HttpKestrovaneApi &m_api;
    Session m_session;
    ShellDestinations *m_destinations;
    const CatalogGroup m_openedWith;
    const bool m_readOnly;
    CatalogGroup m_trip;
    QList<DiveListItem> m_dives;
    TripDiveIndex m_diveIndex; // of m_dives
    QList<TripMoment> m_moments;
    TripDossierValues m_values;
    int m_selectedDay = 0;
    bool m_loading = true;
    std::optional<QString> m_error;
    // Holds the page's one busy flag as well (minting, and the actions).
    TripShareState *m_share = nullptr;
    quint64 m_generation = 0;

    QLabel *m_barTitle = nullptr;
    IconButton *m_edit = nullptr;
    QLabel *m_errorLabel = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_range = nullptr;
    QLabel *m_divesPill = nullptr;
    QLabel *m_sitesPill = nullptr;
    QLabel *m_daysPill = nullptr;
    QLabel *m_readOnlyNote = nullptr;
    QPushButton *m_slideshow = nullptr;
    TripMapPreview *m_map = nullptr;
    QWidget *m_bodyLoading = nullptr;
    TripJournal *m_journal = nullptr;
    SatelliteChip *m_talk = nullptr;
    SatelliteChip *m_assign = nullptr;
    SatelliteChip *m_addSurface = nullptr;
    QLabel *m_emptyAssign = nullptr;
    QLabel *m_emptySurface = nullptr;
    TripShareSection *m_shareSection = nullptr;
};

// Opens the page over context's window; completes when it is closed, with
// true when the trip changed while it was open (tripChanged).
QCoro::Task<bool> showTripDossierPage(QWidget *context, HttpKestrovaneApi &api, Session session, CatalogGroup trip,
    QList<DiveListItem> dives = {}, ShellDestinations *destinations = nullptr);
