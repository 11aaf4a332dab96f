#pragma once

// The state of the site editor: the form of one of the diver's own dive sites
// (name, country, region, water type, altitude class and position), the
// loading of an existing site, the place search on the name, the device
// position, and copying the facts of another site into the form.
//
// Texts the user types reach the state through the on...Edited handlers
// only; what the state writes itself (loading, a parsed position, a copy)
// never runs those handlers, so it starts no search of its own.

#include "api/globe_marker.h"
#include "api/media_records.h"
#include "api/named_entity.h"
#include "api/place_records.h"
#include "api/session.h"
#include "api/site_detail.h"
#include "api/user_site.h"
#include "auth/sign_in_clock.h"
#include "data/edit_tracking.h"
#include "data/place_search.h"
#include "features/dive_edit/state/dive_editor_state.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class HttpKestrovaneApi;
class LocationSource;

// The six water types of a site: the key (also its text-table key) and the
// Dutch word that stored sites may carry instead.
struct SiteWaterType
{
    QString key;
    QString alias;
};
const QList<SiteWaterType> &siteWaterTypes();

// A copy hit made from a globe marker: catalogue markers ("external") count
// as "catalog", the layer id is the second line.
NamedEntity copyHitFromMarker(const GlobeMarker &marker);

// The copy hits shown: the server's first, then the markers', one per id,
// without the site being edited, at most 8.
QList<NamedEntity> mergeCopyHits(
    const QList<NamedEntity> &server, const QList<NamedEntity> &local, const std::optional<QString> &editedId);

class SiteEditorState : public QObject, public HydrationEditTracking
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds geocodeDelay = PlaceSearch::delay;
    static constexpr std::chrono::milliseconds copySearchDelay = DiveEditorState::siteSearchDelay;

    // stepping: the editor was built by a step host (edits are tracked only
    // then, and only for an existing site).
    SiteEditorState(HttpKestrovaneApi &api, Session session, QList<GlobeMarker> markers,
        std::optional<UserSite> existing, bool stepping, SignInClock &clock, QObject *parent = nullptr);
    ~SiteEditorState() override;

    // Fills the form from the existing site, takes the baseline, and starts
    // the load of the stored site and the GPS probe as loading work. Called
    // once, after the page connected to changed().
    void start(std::shared_ptr<LocationSource> location);
    // The page is closing: answers still in flight change nothing.
    void dispose();

    EditSnapshot editSnapshot() const override;
    bool tracksEdits() const override { return m_stepping && existing.has_value(); }

    const std::optional<UserSite> existing;
    const Session &session() const { return m_session; }

    // ---- what the user does ----
    void onNameEdited(const QString &text);
    void onCountryEdited(const QString &text);
    void onRegionEdited(const QString &text);
    void onWaterEdited(const QString &text);
    // A country suggestion: its code and name, then a new place search.
    void pickCountry(const NamedEntity &row);
    // A water chip sets the text to its key (choosing it again keeps it).
    void chooseWater(const QString &key);
    bool waterSelected(const SiteWaterType &type) const;
    void chooseAltitude(const QString &code);
    void onLatEdited(const QString &text);
    void onLonEdited(const QString &text);
    void onPasteEdited(const QString &text);
    // The clipboard's plain text, read by the page.
    void pasteFromClipboard(const QString &clipboardText);
    QCoro::Task<void> useGps();
    void chooseGeocodeHit(int index);
    void tapMap(double latitude, double longitude);
    void onCopySearchEdited(const QString &text);
    void clearCopySearch();
    QCoro::Task<void> copyFrom(NamedEntity hit);

    // ---- the operations behind them ----
    void applyCoords(double latitude, double longitude, const QString &source,
        std::optional<QString> label = std::nullopt, bool rewriteFields = true);
    void onManualCoords();
    void scheduleGeocode();
    std::optional<QString> resolvedCountry() const;
    void fillCountry(const std::optional<QString> &code);
    void applyHit(const NamedEntity &hit);
    void applyDetail(const SiteDetail &detail, std::optional<QString> label);
    static QString sourceLabel(const QString &source);
    // The chosen-position line, or empty without a position.
    QString chosenCoordsText() const;
    // The catalogue line under the copied-from line, or empty.
    QString copiedCatalogText() const;

    // ---- the form ----
    EditorText name;
    EditorText country;
    EditorText region;
    EditorText water;
    EditorText latText;
    EditorText lonText;
    EditorText paste;
    EditorText copySearch;
    std::optional<QString> countryCode;
    std::optional<QString> altitude;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> coordSource;
    std::optional<QString> coordLabel;
    std::optional<QString> copiedFrom;
    std::optional<QString> error;
    bool saving = false;
    bool loading = false;
    bool gpsAvailable = false;
    bool locating = false;
    bool geocoding = false;
    int copySeq = 0;
    int loadGeneration = 0;
    QList<GeoHit> geocodeHits;
    QList<NamedEntity> copyHits;
    QList<NamedEntity> countrySuggestions;
    std::optional<SiteCatalog> copiedCatalog;
    QList<DiveMediaItem> attached;

signals:
    void changed();

private:
    void notify() { emit changed(); }
    bool live() const { return !m_disposed; }
    QCoro::Task<void> loadExisting(QString siteId);
    QCoro::Task<void> probeGps();
    QCoro::Task<void> searchCopy(int seq, QString text);

    HttpKestrovaneApi &m_api;
    Session m_session;
    QList<GlobeMarker> m_markers;
    bool m_stepping;
    SignInClock &m_clock;
    std::shared_ptr<LocationSource> m_location;
    bool m_disposed = false;
    std::unique_ptr<PlaceSearch> m_placeSearch;
    std::unique_ptr<SignInClock::Timer> m_copyTimer;
};
