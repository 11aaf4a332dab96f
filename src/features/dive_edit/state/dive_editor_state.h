#pragma once

// The dive editor's state: every value the form shows and edits, the busy
// flags of its loading, and the loading itself. Widget-free, so it is tested
// without a display; NewDivePage (features/dive_edit) owns one and draws it.
//
// Texts are EditorText objects with a change signal; the page writes the
// user's typing into them from its line edits' textEdited signals only, and
// shows every change of the state (loading's writes included) in its fields.
// Everything else changes through the members below followed by notify(),
// which tells the page to redraw.

#include "api/buddy_records.h"
#include "api/directory_records.h"
#include "api/dive_detail.h"
#include "api/dive_profile.h"
#include "api/dive_records.h"
#include "api/dive_social_records.h"
#include "api/globe_marker.h"
#include "api/logbook_records.h"
#include "api/logbook_settings.h"
#include "api/media_records.h"
#include "api/named_entity.h"
#include "api/place_records.h"
#include "api/related_record_calls.h"
#include "api/session.h"
#include "api/site_detail.h"
#include "api/site_life.h"
#include "api/taxon_hit.h"
#include "auth/sign_in_clock.h"
#include "contacts/buddy_card.h"
#include "data/edit_tracking.h"
#include "data/gas_usage.h"
#include "editing/condition_options.h"
#include "editing/editor_text.h"
#include "editing/site_search_delay.h"
#include "features/dive_edit/state/buddy_hits.h"
#include "features/dive_edit/state/party_slot.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

class EarlyHeroPhoto;
class HttpKestrovaneApi;
class LogbookPrefs;
class LocationSource;
class PlaceSearch;

// The 16 wetsuit sizes, "Diveskin" to "Other…".
const QStringList &wetsuitSizes();

// Whole minutes from the end of the previous dive to the start, when that is
// 0 to 12 hours; none otherwise.
std::optional<qint64> surfaceIntervalMinutes(const std::optional<QDateTime> &previousEnd, const QDateTime &start);

// One tank row of the form.
struct TankDraft
{
    TankDraft(int position, quint32 argb, QObject *owner);

    int position;
    quint32 color;
    EditorText *size;
    EditorText *startPressure;
    EditorText *endPressure;
    EditorText *workPressure;
    EditorText *description;
    EditorText *o2Percent;
    EditorText *ppo2;
    QString material = QStringLiteral("steel");
    QString gas = QStringLiteral("air");
    bool ppo2Touched = false;

    bool hasInput() const;
};

// A picked photo or video that is not saved yet.
struct PendingMedia
{
    std::optional<QString> sourceMediaId;
    QString fileName;
    QByteArray bytes;
    QString mimeType;
    // Where it came from: "pick" (picked or dropped), "library" or "site".
    QString origin = QStringLiteral("pick");
};

// One sighting of the dive; sightingId once stored.
struct SightingDraft
{
    TaxonHit taxon;
    std::optional<QString> sightingId;
    std::optional<PendingMedia> photo;
};

// What the opener hands the editor.
struct DiveEditorArgs
{
    QList<GlobeMarker> sites;
    std::optional<QString> siteId;
    std::optional<QString> siteLabel;
    std::optional<QString> existingDiveId;
    std::optional<DiveListItem> seed;
    bool prefillFromSite = false;
    // The site's nearby life as the opener has it; asked from the server when none.
    std::optional<SiteLife> siteLife;
    bool readOnly = false;
    // Hosted by a step host that steps through a dive list.
    bool stepping = false;
    std::optional<QList<DiveListItem>> dayPeers;
};

class DiveEditorState : public QObject, public HydrationEditTracking
{
    Q_OBJECT
public:
    // The limit of a non-stepping editor's wait for the core stage, the start
    // delay of a stepping editor and the pause before a step load's second try.
    static constexpr std::chrono::milliseconds coreLimit{8000};
    static constexpr std::chrono::milliseconds steppingStartDelay{200};
    static constexpr std::chrono::milliseconds stepRetryDelay{500};

    DiveEditorState(
        HttpKestrovaneApi &api, Session session, DiveEditorArgs args, SignInClock &clock, QObject *parent = nullptr);
    ~DiveEditorState() override;

    const DiveEditorArgs &args() const { return m_args; }
    const Session &session() const { return m_session; }
    bool isEditing() const { return m_args.existingDiveId.has_value(); }
    bool readOnly() const { return m_args.readOnly; }
    bool stepping() const { return m_args.stepping; }

    // The logbook preferences the editor's window holds, when any: they decide
    // the units before the loaded settings do.
    void setLogbookPrefs(LogbookPrefs *prefs);

    // Starts loading: a non-stepping editor from the event loop once the page
    // has been shown; a stepping one after 200 ms, and only when no newer
    // stepping editor was scheduled meanwhile.
    void scheduleHydration();
    // The editor is gone: every later step of its loading writes nothing.
    void dispose();
    bool mounted() const { return m_mounted; }
    // A load step that started under gen may still write.
    bool isLiveLoad(int gen) const;

    // Tells the page to redraw after members changed.
    void notify() { emit changed(); }

    // ---- derived values ----
    std::optional<QString> editorDiveId() const;
    qint64 displayNumber() const;
    bool logbookImperial() const;
    bool logbookFahrenheit() const;
    bool imperial() const;
    bool fahrenheit() const;
    bool showTripField() const;
    bool showLoadChrome() const;
    QString loadChromeKey() const;
    bool canCopyPrevious() const;
    bool ownDive() const;
    std::optional<std::pair<qint64, qint64>> dayPosition() const;
    QString diveNumberText() const;
    std::optional<qint64> durationSeconds() const;

    // ---- the unit readers: typed text to a stored metric value ----
    std::optional<double> parseMeters(const EditorText &field) const;
    std::optional<double> parseCelsius(const EditorText &field) const;
    std::optional<double> parsePressure(const EditorText &field) const;
    std::optional<double> parseLiters(const EditorText &field) const;

    // ---- edit tracking ----
    EditSnapshot editSnapshot() const override;
    bool tracksEdits() const override;
    // The snapshot's keys in the order they are written.
    static QStringList editSnapshotKeys();

    // ---- loading ----
    QCoro::Task<void> bootstrap();
    void applyExisting(const DiveDetail &detail, bool loadProfiles = true);
    void fillTank(TankDraft &row, const DiveCylinder &cylinder);
    void recalcSurfaceInterval();
    void rememberCatalogNotes(const std::optional<QString> &text);
    // The notes of the site's catalogue sheet, when it has one.
    void rememberCatalogNotes(const SiteDetail &site);
    void applySitePrefill(const SiteDetail &site);
    // Adds the site's ten most seen animals and plants not yet sighted.
    void addSiteLife(const SiteLife &life);
    std::optional<QString> placeLineFromSite(const SiteDetail &site) const;
    QCoro::Task<void> loadDayPosition(int gen);
    // Whether the dive answer that arrived is the one asked for.
    bool acceptsDive(const DiveDetail &detail) const;

    // ---- the form's operations ----
    // The level selector's choice: sets the level, stores it as the account's
    // default (rememberLevel, not awaited) and, beyond basic, fills the
    // computer fields and recalculates the surface interval.
    void chooseLevel(const QString &chosen);
    // Stores level as the account's default log level, only for a new dive
    // outside view mode; errors are ignored.
    QCoro::Task<void> rememberLevel(QString chosen);
    // Fills the computer fields from the preview's last computer while model
    // and serial are both blank, so typed values are never replaced.
    void applyComputerSuggestion();
    // Keeps the accepted links that name a peer; hasBuddyLinks follows.
    void setBuddyLinks(const QList<BuddyLinkItem> &links);
    // ---- the suggestion look-ups (loading runs them; so will typing) ----
    // Without a token nothing happens; a failed call leaves the hits as they
    // were. The answer is written while the editor is still open.
    // The server's site hits, then the page's markers whose name holds the
    // text, each id once: the first 12 become siteHits.
    QCoro::Task<void> searchSites(QString text);
    // The first 8 matching categories or trips, as "category"/"trip" rows.
    QCoro::Task<void> searchCategories(QString text);
    QCoro::Task<void> searchTrips(QString text);
    // The first 8 matching dive schools; with gen, only while no newer
    // operator search has started.
    QCoro::Task<void> searchOperators(QString text, std::optional<int> gen = std::nullopt);
    int operatorSearchSeq = 0;

    // ---- entry units, tanks and copying the previous dive ----
    // The switches of the entry-units fold. Each rewrites the texts it covers
    // in the new unit (imperial: depths, visibility, weight and the tank
    // texts; Fahrenheit: the three temperatures). Choosing the unit in effect
    // changes nothing; a text that does not parse stays as typed. Behind each
    // rewritten text stays the exact metric value it stands for, so a value
    // the diver never touched reads back (and is saved) exactly as it was.
    void setEntryImperial(bool imperialEntry);
    void setEntryFahrenheit(bool fahrenheitEntry);
    // The O2 fraction of a row: 0.21 for air, else the O2 percentage (21 when
    // blank) over 100, clamped to 0 … 1.
    double tankO2Fraction(const TankDraft &row) const;
    // One row's reading in litres and bar, and all three rows in order.
    TankReading tankReading(const TankDraft &row) const;
    QList<TankReading> tankReadings() const;
    // The ppO2 at the maximum depth from the row's clamped O2 fraction; none
    // while the O2 text has no value. No depth counts as the surface.
    std::optional<double> computedPpo2(const TankDraft &row) const;
    // Writes the computed ppO2 into a nitrox row until the diver types one.
    void syncTankPpo2(TankDraft &row);
    void syncAllPpo2();
    // The diver typed into a row's ppO2 field: it is no longer filled for them.
    void typePpo2(TankDraft &row, const QString &text);
    // Picks "air" or "nitrox" for a row; nitrox fills its ppO2.
    void chooseTankGas(TankDraft &row, const QString &gas);
    // One row's use over the dive's duration, and the whole dive's from the
    // duration, the maximum depth, the mean depth when withMeanDepth (the
    // summary: professional level; the save: every level above basic) and the
    // three rows' readings.
    std::optional<TankConsumption> tankUse(const TankDraft &row) const;
    DiveGasUsage gasUsage(bool withMeanDepth) const;
    // Fills the form from the preview's previous dive (site, category, trip,
    // school, depths in entry units, minutes); the header's and the depth
    // section's copy-previous buttons call it. Nothing without canCopyPrevious.
    void copyFromPrevious();
    // The previous dive's category and trip, each when the preview names one.
    void applyCatalogSuggestions();
    // Whether the entry-units fold is open.
    bool unitsOpen = false;
    // ---- the site field and its look-ups (site_lookup.cpp) ----
    static constexpr std::chrono::milliseconds siteSearchDelay = editorSiteSearchDelay;
    static constexpr std::chrono::milliseconds nearbyDelay{400};
    static constexpr int nearbyRadiusMeters = 40000;
    // The device position; without one (or while it reports unavailable)
    // the GPS button stays hidden. Set before loading.
    void setLocationSource(std::shared_ptr<LocationSource> source);
    // Typing in the site field (after siteQuery took the text).
    void onSiteText(const QString &text);
    void scheduleSiteSearch(const QString &text);
    void chooseSite(const NamedEntity &entity);
    QCoro::Task<void> ensureSiteCoordsAndNearby(QString id);
    void clearSiteExtras();
    // The create row, or leaving the field with an unpicked text.
    void confirmNewSite();
    void onExtraSiteName(const QString &text);
    void onSiteCountryText(const QString &text);
    void pickSiteCountry(const NamedEntity &row);
    void scheduleGeocode();
    QCoro::Task<void> useGps();
    QCoro::Task<void> probeGps();
    void applyCoords(const QString &source, double latitude, double longitude,
        std::optional<QString> label = std::nullopt, std::optional<QString> countryCode = std::nullopt,
        std::optional<QString> region = std::nullopt);
    // The latitude and longitude texts changed.
    void onManualCoords();
    QCoro::Task<void> fillCountryFromCoords(double latitude, double longitude);
    void fillCountryFromCode(const QString &code, const std::optional<QString> &region);
    QCoro::Task<void> refreshAirTemp();
    void fillSurfaceSuggestion(const AirTempSuggestion &suggestion);
    void scheduleDirectoryNearby();
    QCoro::Task<void> loadDirectoryNearby();
    // After the chosen site was edited: its name, and the other related names, again.
    QCoro::Task<void> reloadRelatedNames();
    // The chosen site opens the catalogue card rather than the site editor.
    bool siteOpensCatalogCard() const;
    // The site the save creates before the dive, when the site field names
    // one that is not chosen: the trimmed site text with the new-site panel's
    // country (picked, else the one the text names), region, water, altitude
    // class and position.
    std::optional<NewSite> pendingNewSite() const;
    // The new-site panel just opened: the page scrolls it into view.
    std::function<void()> onNewSitePanelOpened;

    int siteSearchSeq = 0;
    int airTempSeq = 0;
    // Bumped by every country look-up and by anything that settles the
    // country, so a late answer never overwrites a newer one or the diver's pick.
    int countrySeq = 0;
    int nearbySeq = 0;
    QList<GeoHit> geocodeHits;
    bool geocoding = false;
    bool geocodeDone = false;
    std::optional<QString> coordLabel;
    bool applyingCoords = false;
    bool locating = false;
    bool openingSiteInfo = false;
    QList<NamedEntity> siteCountryChoices;
    QList<DirectoryHit> nearbySchools;
    bool nearbyLoading = false;
    std::optional<QString> nearbyBlocked;

    // ---- the form ----
    QString level = QStringLiteral("basic");
    QString visibility = QStringLiteral("private");
    std::optional<QString> siteId;
    std::optional<QString> siteSource;
    std::optional<QString> siteLabel;
    std::optional<QString> sitePlaceLine;
    std::optional<QString> buddyId;
    QDateTime startedAt;
    LogbookSettings logbookSettings;
    DivePreview preview;
    std::optional<qint64> loadedNumber;
    std::optional<QDateTime> loadedStartedAt;
    std::optional<std::pair<qint64, qint64>> dayPos;
    std::optional<QDateTime> dayPosAt;

    EditorText siteQuery, buddyQuery, siteName, buddyName, siteCountry, siteRegion, siteWater, buddyEmail, buddyCity,
        buddyCountry, buddyCert, depth, meanDepth, minutes, notes, taxonQuery, water, air, suit, visHor, visVer,
        surface, weight, siteLatText, siteLonText, categoryQuery, tripQuery, operatorQuery, operatorName, operatorCity,
        operatorCountry, operatorAddress, si, stop, price, otherGear, compSource, compModel, compSerial;

    std::optional<QString> catalogNotes;
    QList<NamedEntity> siteHits;
    QList<NamedEntity> buddyHits;
    QList<BuddyFiche> fiches;
    std::optional<PendingMedia> buddyPhoto;
    std::optional<QString> siteCountryCode;
    std::optional<QString> buddyCountryCode;
    QList<PendingMedia> pendingMedia;
    QList<DiveMediaItem> attachedMedia;
    QList<SightingDraft> sightings;
    bool sightingsFromSite = false;
    bool hasProfile = false;
    qint64 profileSampleCount = 0;
    QList<DiveProfile> profiles;
    std::optional<QByteArray> pendingDump;
    int pendingDumpIndex = 0;
    // ---- profiles and computer dumps (data/dive_editor_profiles.h) ----
    // The profile the card shows; clamped to the profiles held before each use.
    int profileIndex = 0;
    boost::json::object extras;
    bool hydrating = true;
    // An existing dive's stored record has been read into the form. Until
    // then a save would write the list row's few fields over the whole
    // record, so saving waits for it.
    bool detailLoaded = false;
    // Loading may still change the level and what it writes: a save waits
    // until the core has ended, so one save follows one level's rules.
    bool canSave() const { return !hydrating && (!isEditing() || detailLoaded); }
    bool listsLoading = true;
    bool newSite = false;
    bool newBuddy = false;
    bool repetitive = false;
    bool noPriorDive = false;
    bool previewLoaded = false;
    QString diveType = QStringLiteral("shore");
    std::optional<qint64> rating;
    std::optional<QString> current;
    std::optional<QString> sea;
    std::optional<QString> weather;
    QString tissueModel = QStringLiteral("ZH-L16A");
    std::optional<QString> sheetMessage;
    bool saving = false;
    std::optional<double> siteLat;
    std::optional<double> siteLon;
    bool hasBuddyLinks = false;
    qint64 heartCount = 0;
    bool hearted = false;
    QStringList heartNames;
    QList<BuddyLinkItem> buddyLinks;
    bool gpsAvailable = false;
    std::optional<QString> coordSource;
    std::optional<QString> altitude;
    std::optional<QString> categoryId;
    std::optional<QString> tripId;
    std::optional<QString> operatorId;
    std::optional<QString> operatorLabel;
    QList<NamedEntity> categoryHits;
    QList<NamedEntity> tripHits;
    QList<NamedEntity> operatorHits;
    std::optional<QString> operatorCountryCode;
    QString currency = QStringLiteral("EUR");
    std::optional<QString> wetsuit = QStringLiteral("3 mm");
    // The ticked gear flags in the order they were ticked.
    QStringList gear;
    std::array<std::unique_ptr<TankDraft>, 3> tanks;
    std::array<std::unique_ptr<PartySlot>, 3> extraParty;
    QList<PartyMember> party;
    std::optional<bool> entryImperial;
    std::optional<bool> entryFahrenheit;
    bool stepInProgress = false; // a step to another dive is under way
    bool stepSaving = false;
    bool stepSaved = false;
    std::optional<QString> savedDiveId;
    // The stored weather, sea state and suit texts that no option of the
    // form holds, and the sea key chosen when the dive was loaded: a save
    // sends them back unless the diver chose another value.
    std::optional<QString> storedWeather;
    std::optional<QString> storedSeaState;
    std::optional<QString> storedSuit;
    std::optional<QString> loadedSea;
    // Set around a save that the step question asked for.
    bool saveForStep = false;

    // ---- the start, the hearts and the suggested temperatures (dive_editor_actions.cpp) ----
    // The picked start: the date with the picked hour and minute, or with the
    // old ones when no time was picked.
    void setStartDate(QDate date, std::optional<QTime> time);
    // Asks the server what lies before the start (excluding this dive), keeps
    // the answer, recalculates the interval and reloads the day position.
    // Failures keep the previous preview.
    QCoro::Task<void> refreshPreview();
    // Flips the diver's heart at once, then asks the server; a failure puts
    // the old values back and says why (heartFailed).
    QCoro::Task<void> toggleHeart();
    bool heartBusy = false;
    // The editor's own write of a temperature from weather data: the text
    // carries a mark until the diver types over it.
    void suggestAir(double celsius, std::optional<QString> label);
    void suggestSurface(double celsius, std::optional<QString> label);
    bool airSuggested = false;
    std::optional<QString> airSource;
    bool surfaceSuggested = false;
    std::optional<QString> surfaceSource;

    // ---- photos and videos: stage, strip, library and site photos (dive_editor_media.cpp) ----
    // The item the diver put on the stage; once pinned, the stage follows it.
    int stageIndex = 0;
    bool heroPinned = false;
    // The early header photo: the bytes of the photo the opener already
    // showed, and the media id its address names.
    std::optional<QByteArray> earlyHeroBytes;
    std::optional<QString> earlyHeroMediaId;
    // The form waits for the early header photo (at most EarlyHeroPhoto::holdLimit).
    bool heroHold = false;
    static constexpr std::chrono::milliseconds steppingHeroDelay{300};
    // A file picker of the editor is open: one at a time.
    bool pickingFiles = false;
    bool pickingLibrary = false;
    int totalMedia() const;
    QList<int> mediaImageIndexes() const;
    int heroIndex() const;
    // Pins the stage on index; stageRevealed asks the strip to show its tile.
    void selectStage(int index);
    void stepStage(int delta);
    // The header photo's and the stage's arrows: the next or previous image, wrapping.
    void stepHero(int step);
    // Picked or dropped files, while attached plus pending stay below six.
    void appendPickedMedia(const QList<PendingMedia> &files);
    // A pending item goes without a question and without the server.
    void removePendingMedia(qsizetype position);
    // Detaches an attached item from this dive only: it stays in the media
    // library and on every other record. A failure keeps it and says why.
    QCoro::Task<void> detachAttachedMedia(QString mediaId);
    // The chosen site's media become pending site photos (earlier site photos
    // go); the answer counts only while that site is still the chosen one.
    QCoro::Task<void> inheritEntityPhotos(QString siteId);
    QCoro::Task<void> hydratePendingThumbs();
    // As above, then, when the site has no media, copies of at most five of
    // its record's photo addresses, the hero first.
    QCoro::Task<void> copySitePhotos(SiteDetail site);
    // The library items the diver chose become pending (each id once, while
    // pending stay below six); a failing card fetch adds none and is passed on.
    QCoro::Task<void> addLibraryMedia(QList<LogbookMedia> chosen);
    // Finds the early header photo's address and loads it; without stepping
    // the form waits for it (heroHold) at most EarlyHeroPhoto::holdLimit.
    void startHeroPhoto();
    // The load of the early header photo; a new start or dispose drops it.
    QPointer<EarlyHeroPhoto> heroPhoto;
    std::unique_ptr<SignInClock::Timer> heroStartTimer;
    // ---- the buddy field, the party slots and their sign-off (buddy_picker.cpp) ----
    static constexpr std::chrono::milliseconds buddySearchDelay{220};
    // Typing in the buddy field (after buddyQuery took the text): drops a
    // chosen buddy and the new-buddy panel (a picked photo stays), then
    // searches 220 ms later unless the diver typed again.
    void onBuddyText(const QString &text);
    void scheduleBuddySearch(const QString &text);
    // Loads the address book once, then matches locally; sets buddyHits.
    QCoro::Task<void> searchBuddies(QString text);
    // The picker rows of the loaded entries and links for text.
    QList<NamedEntity> hitsFromFiches(const QString &text) const;
    // Replaces the entries, keeping avatar bytes already fetched.
    void rememberFiches(const QList<BuddyFiche> &list);
    // A link-only row becomes an address-book entry (or the entry that
    // meanwhile stands for that account); none when that failed.
    QCoro::Task<std::optional<NamedEntity>> resolveBuddyHit(NamedEntity row);
    QCoro::Task<void> selectBuddyHit(NamedEntity row);
    QCoro::Task<void> selectPartyHit(int slotIndex, NamedEntity row);
    // Fetches one entry's avatar ("thumb", else "card") into the entries.
    QCoro::Task<void> ensureBuddyAvatar(std::optional<QString> buddyId);
    // The avatars of the buddy and the three slots, not awaited.
    void ensurePartyAvatars();
    // Opens the new-buddy panel with the typed name.
    void confirmNewBuddy();
    void clearBuddyExtras();
    // The new-buddy name mirrored into the buddy field.
    void onExtraBuddyName(const QString &text);
    void onBuddyCountryText(const QString &text);
    void pickBuddyCountry(const NamedEntity &row);
    void onBuddyCertText(const QString &text);
    // Typing in a slot's person field: the slot drops its person, panel and
    // photo and matches at once.
    QCoro::Task<void> onPartyText(int slotIndex, QString text);
    // The slot's create row: opens its new-person panel.
    void confirmNewParty(int slotIndex);
    void onPartyName(int slotIndex, const QString &text);
    void onPartyCountryText(int slotIndex, const QString &text);
    void pickPartyCountry(int slotIndex, const NamedEntity &row);
    // A contact card into the new-buddy panel or a slot's panel.
    void applyBuddyCard(const BuddyCard &card);
    void applyPartyCard(int slotIndex, const BuddyCard &card);
    // The card's country as a code (none when it names no one country) and a name.
    static void applyCountryTo(
        const BuddyCard &card, const std::function<void(std::optional<QString>, QString)> &apply);
    void setBuddyPhoto(PendingMedia photo);
    void setPartyPhoto(int slotIndex, PendingMedia photo);
    // The loaded entry of that id, and the dive's buddy's.
    const BuddyFiche *ficheFor(const std::optional<QString> &id) const;
    const BuddyFiche *selectedBuddyFiche() const { return ficheFor(buddyId); }
    // Whether that entry belongs to a person with an account.
    bool ficheLooksLinkedFor(const std::optional<QString> &id) const;
    // The address the editor knows for that person: the buddy panel's, a
    // slot's, else the entry's.
    std::optional<QString> emailForBuddy(const QString &id) const;
    // The party member the server reported for that person and role.
    const PartyMember *partyMemberFor(const std::optional<QString> &id, const QString &role) const;
    // The party of the saved dive again from the server; failures keep it.
    QCoro::Task<void> reloadParty();
    // An in-app sign-off request; the error's text becomes the sheet message.
    // True when it was sent.
    QCoro::Task<bool> requestLinkedSign(QString buddyId, QString diveId, QString role);
    QList<NamedEntity> buddyCountryChoices;
    QList<NamedEntity> buddyCertChoices;
    int buddySearchSeq = 0;
    // ---- the dive school, price, sightings, category and trip (dive_context_lookup.cpp) ----
    // The client the editor loads and saves through (the context rows open other pages with it).
    HttpKestrovaneApi &api() const { return m_api; }
    static constexpr std::chrono::milliseconds operatorSearchDelay{220};
    static constexpr std::chrono::milliseconds directorySearchDelay{400};
    // The diver typed into the school field (operatorQuery already holds the
    // text): a chosen school stays only while the text still is its name
    // (case and blanks around it aside); both searches are scheduled.
    void onOperatorQuery(const QString &text);
    void scheduleOperatorSearch(const QString &text);
    // From 2 characters after trimming; shorter text only empties the rows.
    void scheduleDirectorySearch(const QString &text);
    QCoro::Task<void> loadDirectorySearch(QString text, int seq);
    // The suggestions closed: answers under way are dropped.
    void stopOperatorLookups();
    // The editor writes the school field; it never counts as typing.
    void setOperatorQueryText(const QString &text);
    // Makes the row the dive's school; its last price and currency fill the price row.
    void chooseOperator(const NamedEntity &row);
    // The create row: the new-school panel opens with the typed name.
    void createOperatorDraft();
    // The new-school panel's name field: the school field follows it.
    void onOperatorName(const QString &text);
    void onOperatorCountryText(const QString &text);
    void pickOperatorCountry(const NamedEntity &row);
    // A directory row or nearby chip: a centre already in the logbook is
    // chosen at once; otherwise askOperatorAdopt decides (nameOnly, or none
    // to stop) and the adopted school is chosen. A refusal becomes sheetMessage.
    QCoro::Task<void> onDirectoryOperator(DirectoryHit hit);
    std::function<QCoro::Task<std::optional<bool>>(DirectoryHit)> askOperatorAdopt;
    // What the nearby-centres block shows (first rule that applies).
    enum class NearbyView { nothing, pickSiteHint, loading, blocked, none, reveal, chips };
    NearbyView nearbyView() const;
    // The currencies the price row offers: the 18 codes, and a stored code
    // outside them as one more entry, so it shows as what is saved.
    static const QStringList &currencyCodes();
    QStringList currencyChoices() const;

    // The species search runs only on Enter or its button.
    QCoro::Task<void> runTaxonSearch(QString text);
    void onTaxonQueryChanged(const QString &text);
    void addSighting(const TaxonHit &hit);
    void removeSighting(const QString &taxonId);
    void setSightingPhoto(const QString &taxonId, PendingMedia photo);

    // Category and trip fields: typing clears the chosen id and asks for
    // suggestions; a pick sets text and id; the create row clears the id.
    void onCategoryText(const QString &text);
    void pickCategory(const NamedEntity &row);
    void createCategoryRow();
    void onTripText(const QString &text);
    void pickTrip(const NamedEntity &row);
    void createTripRow();

    int directorySeq = 0;
    QList<DirectoryHit> directoryHits;
    bool newOperator = false;
    bool settingOperatorQuery = false;
    bool nearbyRevealed = false;
    bool openingOperatorEditor = false;
    QList<NamedEntity> operatorCountryChoices;
    QList<TaxonHit> taxonHits;
    int taxonSearchSeq = 0;
    bool taxonSearching = false;

signals:
    // Members changed: redraw.
    void changed();
    // The server stored the heart; the list that opened the editor updates its row.
    void heartSaved(DiveHeart heart);
    // A heart request failed: the text to show.
    void heartFailed(QString message);
    // The stage moved to index: the strip scrolls its tile into view.
    void stageRevealed(int index);

private:
    QList<EditorText *> snapshotTexts() const;
    QCoro::Task<bool> hydrateCore(QString token, int gen);
    QCoro::Task<void> hydrateLists(QString token, int gen);
    QCoro::Task<void> hydrateRelatedNames(QString token, int gen);
    QCoro::Task<void> applyExistingExtras(
        QCoro::Task<QList<DiveMediaItem>> media, QCoro::Task<QList<DiveSighting>> sightings, int gen);
    QCoro::Task<void> loadProfiles(QString id);
    QCoro::Task<void> applyDefaultLevel();
    QCoro::Task<bool> prefillFromSite(QString token);
    QCoro::Task<void> prefillSiteLife(QString token, int gen);
    void writeMetric(EditorText &field, std::optional<double> metric, double factor, int decimals);
    void writeTemp(EditorText &field, std::optional<double> celsius, bool fahrenheit);
    void setSiteQueryText(const QString &text);
    void setBuddyQueryText(const QString &text);
    void fillPartyName(const std::optional<QString> &id, EditorText &field);
    // Keeps the ppO2 of the tank rows in step with the depth and their O2.
    void wireTankListeners();

    HttpKestrovaneApi &m_api;
    Session m_session;
    DiveEditorArgs m_args;
    SignInClock &m_clock;
    QPointer<LogbookPrefs> m_prefs;
    bool m_mounted = true;
    int m_loadGeneration = 0;
    int m_hydrationTicket = 0;
    std::unique_ptr<SignInClock::Timer> m_hydrationTimer;
    // Set while the editor itself writes a suggested temperature.
    bool m_settingAir = false;
    bool m_settingSurface = false;
    void watchSuggestedTemperatures();
    // The site look-ups' debounces and the device position.
    std::unique_ptr<SignInClock::Timer> m_siteSearchTimer;
    std::unique_ptr<PlaceSearch> m_placeSearch;
    std::unique_ptr<SignInClock::Timer> m_nearbyTimer;
    std::shared_ptr<LocationSource> m_location;
    // The buddy search's debounce.
    std::unique_ptr<SignInClock::Timer> m_buddySearchTimer;
    // The school field's debounces.
    std::unique_ptr<SignInClock::Timer> m_operatorTimer;
    std::unique_ptr<SignInClock::Timer> m_directoryTimer;
};
