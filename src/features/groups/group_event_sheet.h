#pragma once

// The editor of a group event: title, description, start, place with its
// place search, the position (a suggestion, the device's fix, a tap on the
// map or typed), and a cover. It makes no group call: Save closes it with a
// GroupEventDraft, and the events tab creates or patches the event and sets
// its cover. A blank title keeps it open with the field marked.

#include "api/group_records.h"
#include "api/place_records.h"
#include "api/session.h"
#include "auth/sign_in_clock.h"
#include "features/groups/state/group_events.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class FloatingField;
class GroupCoverChoice;
class HttpKestrovaneApi;
class LocationSource;
class PlaceSearch;
class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SiteMapPreview;

Q_DECLARE_METATYPE(GroupEventDraft)

class GroupEventSheet : public QWidget
{
    Q_OBJECT
public:
    // existing: the event edited, none for a new one. coverBytes: its cover
    // as the caller holds it. restore: a draft to open on again (a save the
    // server refused), which wins over the event's own values.
    GroupEventSheet(HttpKestrovaneApi &api, Session session, std::optional<QByteArray> coverBytes,
        std::optional<GroupEvent> existing, std::optional<GroupEventDraft> restore = std::nullopt,
        SignInClock &clock = SignInClock::system(), QWidget *parent = nullptr);
    ~GroupEventSheet() override;

    const QDateTime &starts() const { return m_starts; }
    const std::optional<double> &latitude() const { return m_lat; }
    const std::optional<double> &longitude() const { return m_lon; }
    const std::optional<QString> &coordSource() const { return m_coordSource; }
    const std::optional<QString> &coordLabel() const { return m_coordLabel; }
    bool geocoding() const { return m_geocoding; }
    const QList<GeoHit> &geoHits() const { return m_geoHits; }
    bool gpsAvailable() const { return m_gpsAvailable; }
    bool gpsBusy() const { return m_gpsBusy; }
    GroupCoverChoice *coverChoice() const { return m_cover; }

    // The date card's tap: a day, then a time of day.
    QCoro::Task<void> pickWhen();
    // The GPS button: one fix from the device; none changes nothing.
    QCoro::Task<void> useGps();
    // Save: the draft, or the title field focused and marked when it is blank.
    void save();
    // What Save would close the sheet with now (the title as it stands).
    GroupEventDraft draft() const;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    void refresh();
    void refreshWhen();
    void refreshHits();
    void refreshPosition();
    void markTitle(bool wrong);
    // A change of the place field, and the start with a place but no position.
    void scheduleGeocode();
    // Takes a position; every source but the typed one writes both fields
    // with five decimals (the typed text stays as the diver wrote it).
    void applyCoords(const QString &source, double latitude, double longitude, std::optional<QString> label);
    void onManualCoords();
    QCoro::Task<void> probeGps();

    HttpKestrovaneApi &m_api;
    Session m_session;
    std::optional<GroupEvent> m_existing;
    SignInClock &m_clock;

    QDateTime m_starts;
    std::optional<double> m_lat;
    std::optional<double> m_lon;
    std::optional<QString> m_coordSource;
    std::optional<QString> m_coordLabel;
    bool m_geocoding = false;
    QList<GeoHit> m_geoHits;
    bool m_gpsAvailable = false;
    bool m_gpsBusy = false;
    bool m_titleWrong = false;
    std::shared_ptr<LocationSource> m_location;
    std::unique_ptr<PlaceSearch> m_placeSearch;

    QLabel *m_heading;
    GroupCoverChoice *m_cover;
    FloatingField *m_title;
    QLabel *m_bodyLabel;
    QPlainTextEdit *m_body;
    QAbstractButton *m_when;
    QLabel *m_whenCaption;
    QLabel *m_whenValue;
    FloatingField *m_place;
    QLabel *m_positionCaption;
    QProgressBar *m_geocodingBar;
    QWidget *m_hits;
    QVBoxLayout *m_hitRows;
    QLabel *m_coords;
    QPointer<SiteMapPreview> m_map;
    QVBoxLayout *m_mapSlot;
    FloatingField *m_latField;
    FloatingField *m_lonField;
    QPushButton *m_gps;
    QPushButton *m_save;
};

// Opens the editor as a sheet over context's window, 0.94 of its height;
// the draft on Save, none when dismissed.
QCoro::Task<std::optional<GroupEventDraft>> showGroupEventSheet(HttpKestrovaneApi &api, QWidget *context,
    std::optional<QByteArray> coverBytes, std::optional<GroupEvent> existing, Session session,
    std::optional<GroupEventDraft> restore = std::nullopt, SignInClock &clock = SignInClock::system());
