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
#include "editing/editor_text.h"
#include "editing/site_search_delay.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class EarlyHeroPhoto;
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

// A photo picked from disk for the site, kept in the editor until the save
// links it. Once uploaded it keeps its media id, so a save that failed later
// repeats only the link and never stores the photo twice.
struct PickedSitePhoto
{
    QByteArray bytes;
    QString contentType;
    QString fileName;
    std::optional<QString> uploadedId;
};

class SiteEditorState : public QObject, public HydrationEditTracking
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds geocodeDelay = PlaceSearch::delay;
    static constexpr std::chrono::milliseconds copySearchDelay = editorSiteSearchDelay;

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

    // ---- photos ----
    // Viewer and thumbnail addresses: a data address of the bytes (the part
    // of the type before ";", "image/jpeg" for none).
    static QString dataUri(const QByteArray &bytes, const QString &contentType);
    // The held bytes as a data address, else the URL, else "placeholder:" and the id.
    static QString attachedPreview(const DiveMediaItem &item);
    static QString libraryPreview(const LogbookMedia &media);
    // The header's photos: attached and picked library images, then every picked file.
    QStringList bannerPhotos() const;
    // The same slides one at a time: their number, one slide's address (a
    // picked file is encoded only here), and a key that is cheap to compare,
    // the same for as long as the slide shows the same picture.
    int bannerPhotoCount() const;
    QString bannerPhoto(int slide) const;
    QString bannerPhotoKey(int slide) const;
    // Held bytes by identity: they are shared, never copied, while they stay
    // in the lists, so their place and size name them without reading them.
    static QString bytesKey(const QByteArray &bytes);
    // Attached, library picks and picked files together.
    int photoTileCount() const;
    // The header's arrows: with two photos or more, the next or previous one, wrapping.
    void stepBanner(int delta);
    // The slide shown, held inside the banner photos.
    int bannerSlide() const;
    // Files from the disk, in the picker's order.
    void addPickedFiles(const QList<PickedSitePhoto> &files);
    // Library images not yet attached or picked, each id once.
    void addLibraryPicks(const QList<LogbookMedia> &chosen);
    void removeLibraryPick(qsizetype index);
    void removePickedFile(qsizetype index);
    // Unlinks an attached photo from the site at once (it stays in the
    // library); a failure keeps it and says why.
    QCoro::Task<void> detachPhoto(QString mediaId);
    // The region and the country of the site map's place line; none when both are blank.
    std::optional<QString> mapPlaceLine() const;
    // The stored header photo of an existing site, asked for as the editor
    // opens; while it is on its way (at most 700 ms) the form waits.
    bool heroHold() const;
    const std::optional<QByteArray> &earlyHeroBytes() const;
    const std::optional<QString> &earlyHeroContentId() const;
    // Whether the header's slide shows the early bytes rather than its own address.
    bool slideShowsEarlyHero() const;
    // A picker or the library sheet is open: one at a time, none while saving.
    bool pickingPhotos = false;
    int bannerIndex = 0;

    // ---- saving ----
    // Writes the site (a create, or a patch once it exists), links the
    // library picks and uploads the picked files. True when all of it went
    // through: a plain save keeps saving on for the closing sheet, a
    // step-save (savingForStep) turns it off and sets savedForStep. A
    // failure leaves the error line; what went through stays done and leaves
    // the pending lists, so the next save sends only what is left.
    QCoro::Task<bool> save();
    // The id of the site on the server: the edited one, or the one a save
    // created.
    std::optional<QString> siteId() const;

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
    // Library items and files chosen for the site, not yet linked.
    QList<LogbookMedia> libraryPicks;
    QList<PickedSitePhoto> pickedFiles;
    bool savingForStep = false;
    bool savedForStep = false;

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
    std::optional<QString> m_createdSiteId;
    EarlyHeroPhoto *m_hero;
};
