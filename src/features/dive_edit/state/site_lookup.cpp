// The dive editor's site field and the place look-ups behind it: site search,
// choosing a site, the new-site panel with its place search, the device
// position, typed coordinates, the country of a position, the air and
// surface temperature suggestion and the dive centres nearby.

#include "api/http_api.h"
#include "data/countries.h"
#include "data/format.h"
#include "data/location_source.h"
#include "data/place_search.h"
#include "editing/field_choices.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "l10n/ui_copy.h"

#include <QPointer>

// The new source must be stored before the probe starts, because the probe reads m_location. The
// probe is not awaited, so gpsAvailable keeps its former value until the answer arrives.
void DiveEditorState::setLocationSource(std::shared_ptr<LocationSource> source)
{
    m_location = std::move(source);
    [[maybe_unused]] auto probe = probeGps();
}

QCoro::Task<void> DiveEditorState::probeGps()
{
    // The editor can be destroyed while a coroutine waits. The guarded pointer is tested first
    // after each wait, since even reading m_mounted would touch a dead object.
    QPointer<DiveEditorState> self(this);
    const bool available = co_await locationAvailable(m_location);
    if (!self || !m_mounted)
        co_return;
    gpsAvailable = available;
    notify();
}

// A chosen site survives an edit only while the text still equals its label, ignoring case and
// outer spaces: with the label "Blue Hole", typing "blue hole " keeps it and "Blue Hol" drops the
// id, the position and the extras. An open new-site panel has no id, so it never counts as kept
// and is closed.
void DiveEditorState::onSiteText(const QString &text)
{
    const QString typed = text.trimmed().toLower();
    const bool keeps
        = siteId && siteLabel && !siteLabel->trimmed().isEmpty() && siteLabel->trimmed().toLower() == typed;
    if (!keeps && (siteId || newSite)) {
        siteId.reset();
        siteSource.reset();
        siteLabel.reset();
        sitePlaceLine.reset();
        newSite = false;
        siteLat.reset();
        siteLon.reset();
        clearSiteExtras();
        // The photos taken over from the site go with it: saved, they would
        // land on this dive and be offered to a site it is not at.
        pendingMedia.removeIf([](const PendingMedia &item) { return item.origin == QLatin1String("site"); });
        // The position is now empty, so the scheduled load finds nothing to search around and
        // clears the list of centres that belonged to the former site.
        notify();
        scheduleDirectoryNearby();
    }
    scheduleSiteSearch(text);
}

void DiveEditorState::scheduleSiteSearch(const QString &text)
{
    // Each call takes a new number and its timer acts only if that number is still the latest. If
    // "re" gets 4 and "ree" gets 5, a callback for 4 sees 5 and starts no search.
    const int seq = ++siteSearchSeq;
    QPointer<DiveEditorState> self(this);
    m_siteSearchTimer = m_clock.start(siteSearchDelay, [self, seq, text] {
        if (!self || !self->m_mounted || self->siteSearchSeq != seq)
            return;
        [[maybe_unused]] auto search = self->searchSites(text);
    });
}

// Applies what the row already knows at once, then starts three independent tasks: the temperature
// suggestion, the full site record with its nearby centres, and the site's photos. None is
// awaited, so the form is usable while they run.
void DiveEditorState::chooseSite(const NamedEntity &entity)
{
    siteId = entity.id;
    siteSource = entity.source;
    siteLabel = entity.name;
    sitePlaceLine.reset();
    setSiteQueryText(entity.name);
    newSite = false;
    siteLat = entity.latitude;
    siteLon = entity.longitude;
    // Has to come before the country is assigned below, because it resets siteCountryCode. The
    // position set just above is not touched by it.
    clearSiteExtras();
    if (entity.countryCode && !entity.countryCode->isEmpty())
        siteCountryCode = entity.countryCode;
    notify();
    [[maybe_unused]] auto air = refreshAirTemp();
    [[maybe_unused]] auto record = ensureSiteCoordsAndNearby(entity.id);
    // Site photos
    [[maybe_unused]] auto photos = inheritEntityPhotos(entity.id);
}

// Completes a chosen site from its full record and then loads the centres around it. The id is
// taken by value so that it stays valid in the coroutine while it waits and can be compared with
// the current choice afterwards.
QCoro::Task<void> DiveEditorState::ensureSiteCoordsAndNearby(QString id)
{
    QPointer<DiveEditorState> self(this);
    if (m_session.accessToken) {
        const QString token = *m_session.accessToken;
        try {
            const SiteDetail site = co_await m_api.getSite(token, id);
            // Another site was chosen meanwhile: this record and its centres are stale.
            if (!self || !m_mounted || siteId != id)
                co_return;
            // Latitude and longitude are replaced only where the record has them, so a record
            // without a position leaves the one from the chosen row.
            if (site.latitude)
                siteLat = site.latitude;
            if (site.longitude)
                siteLon = site.longitude;
            sitePlaceLine = placeLineFromSite(site);
            rememberCatalogNotes(site);
            notify();
        } catch (...) {
            // A failed record is not fatal: the centres are still loaded with the position already
            // known. Only a destroyed editor ends the work here.
            if (!self)
                co_return;
        }
    }
    if (!self || !m_mounted)
        co_return;
    co_await loadDirectoryNearby();
}

void DiveEditorState::clearSiteExtras()
{
    // Makes the answer of a running country look-up stale. Without this, the country of the former
    // place could fill the fields emptied here.
    ++countrySeq;
    for (EditorText *text : {&siteName, &siteCountry, &siteRegion, &siteWater, &siteLatText, &siteLonText}) {
        // While the flag is up, onManualCoords returns at once, so emptying the two coordinate
        // fields is not taken for typing by the diver.
        applyingCoords = true;
        text->setText(QString());
        applyingCoords = false;
    }
    siteCountryCode.reset();
    siteCountryChoices.clear();
    geocodeHits.clear();
    geocodeDone = false;
    geocoding = false;
    coordSource.reset();
    coordLabel.reset();
}

// Turns the typed search text into the name of a new site; a blank text does nothing. The flag and
// the name are set before the place search is scheduled, because scheduleGeocode reads siteName
// only while newSite is true.
void DiveEditorState::confirmNewSite()
{
    if (siteQuery.text().trimmed().isEmpty())
        return;
    siteId.reset();
    siteSource.reset();
    siteLabel.reset();
    sitePlaceLine.reset();
    newSite = true;
    siteName.setText(siteQuery.text());
    siteCountryChoices = countryChoicesFor(QString());
    notify();
    scheduleGeocode();
    if (onNewSitePanelOpened)
        onNewSitePanelOpened();
}

void DiveEditorState::onExtraSiteName(const QString &text)
{
    // The search field has to follow the panel's name, since pendingNewSite takes the site's name
    // from siteQuery and not from siteName.
    setSiteQueryText(text);
    scheduleGeocode();
}

void DiveEditorState::onSiteCountryText(const QString &text)
{
    // A typed country no longer matches the code chosen earlier. With the code empty,
    // pendingNewSite leaves it to resolvedCountryCode to work from the text.
    siteCountryCode.reset();
    siteCountryChoices = countryChoicesFor(text);
    notify();
}

void DiveEditorState::pickSiteCountry(const NamedEntity &row)
{
    // The diver's own choice outranks a country look-up still under way, whose answer is dropped
    // by this new number.
    ++countrySeq;
    siteCountryCode = row.id;
    siteCountry.setText(row.name);
    notify();
    scheduleGeocode();
}

void DiveEditorState::scheduleGeocode()
{
    // An open new-site panel searches by its own name, otherwise the search field is used. Without
    // a token or any text, no search is scheduled.
    const QString text = (newSite ? siteName.text() : siteQuery.text()).trimmed();
    if (!m_session.accessToken || text.isEmpty())
        return;
    geocoding = true;
    notify();
    m_placeSearch->schedule(*m_session.accessToken, text);
}

QCoro::Task<void> DiveEditorState::useGps()
{
    QPointer<DiveEditorState> self(this);
    locating = true;
    // Removes the message of an earlier failed attempt, so it does not stand beside the new one.
    sheetMessage.reset();
    notify();
    const std::optional<DeviceLocation> position = co_await currentLocation(m_location);
    if (!self || !m_mounted)
        co_return;
    locating = false;
    // Any missing position ends with the same message, and the coordinates already in the form
    // stay.
    if (!position) {
        sheetMessage = UiCopy::t("gpsDenied");
        notify();
        co_return;
    }
    applyCoords(QStringLiteral("gps"), position->latitude, position->longitude, UiCopy::t("diveGps"));
}

// Shared path for a device position and a typed one. It stores the position first, since the
// temperature and centre look-ups read siteLat and siteLon, then finds the country: from the code
// when the caller has one, otherwise by a reverse look-up.
void DiveEditorState::applyCoords(const QString &source, double latitude, double longitude,
    std::optional<QString> label, std::optional<QString> countryCode, std::optional<QString> region)
{
    // Raised around the field writes so that they do not come back through onManualCoords and
    // turn, say, a "gps" position into a "manual" one.
    applyingCoords = true;
    siteLat = latitude;
    siteLon = longitude;
    coordSource = source;
    coordLabel = label;
    // A typed position stays as typed: rewriting the field the diver is
    // typing in ("1" becoming "1.00000") would break the next keystroke.
    if (source != QStringLiteral("manual")) {
        siteLatText.setText(formatCoord(latitude));
        siteLonText.setText(formatCoord(longitude));
    }
    if (countryCode)
        fillCountryFromCode(*countryCode, region);
    applyingCoords = false;
    notify();
    [[maybe_unused]] auto air = refreshAirTemp();
    scheduleDirectoryNearby();
    if (!countryCode) {
        [[maybe_unused]] auto country = fillCountryFromCoords(latitude, longitude);
    }
}

void DiveEditorState::onManualCoords()
{
    if (applyingCoords)
        return;
    // A coordinate never needs a thousands mark: a lone comma is the decimal
    // one, whatever the locale ("12,084" is 12.084, not 12084).
    const auto read = [](QString text) {
        // A text that already has a point goes to the parser unchanged, commas included.
        if (!text.contains(u'.'))
            text.replace(u',', u'.');
        return parseLocaleNumber(text);
    };
    const std::optional<double> lat = read(siteLatText.text());
    const std::optional<double> lon = read(siteLonText.text());
    if (!lat || !lon || *lat < -90 || *lat > 90 || *lon < -180 || *lon > 180)
        return;
    applyCoords(QStringLiteral("manual"), *lat, *lon);
}

QCoro::Task<void> DiveEditorState::fillCountryFromCoords(double latitude, double longitude)
{
    if (!m_session.accessToken)
        co_return;
    QPointer<DiveEditorState> self(this);
    const QString token = *m_session.accessToken;
    // Only the latest look-up may write. If one position takes 7 and the next takes 8, the answer
    // for 7 is dropped in whatever order the two arrive; picking a country or clearing the extras
    // raises the number too.
    const int seq = ++countrySeq;
    try {
        const std::optional<GeoHit> hit = co_await m_api.reverseGeocode(token, latitude, longitude);
        if (!self || !m_mounted || countrySeq != seq || !hit || !hit->countryCode)
            co_return;
        fillCountryFromCode(*hit->countryCode, hit->region);
        notify();
    } catch (...) {
        // Advisory: the country stays as it was.
    }
}

// An unknown code changes nothing. A known one replaces the country, but the region is filled only
// when its field is blank, so a region the diver typed stays.
void DiveEditorState::fillCountryFromCode(const QString &code, const std::optional<QString> &region)
{
    const WorldCountry *country = countryByCode(code);
    if (!country)
        return;
    siteCountryCode = country->code;
    siteCountry.setText(country->name());
    if (region && !region->trimmed().isEmpty() && siteRegion.text().trimmed().isEmpty())
        siteRegion.setText(region->trimmed());
}

QCoro::Task<void> DiveEditorState::refreshAirTemp()
{
    if (!m_session.accessToken || !siteLat || !siteLon)
        co_return;
    QPointer<DiveEditorState> self(this);
    // Place and time can change while the request runs. The number lets only the answer to the
    // latest request reach the fields.
    const int seq = ++airTempSeq;
    const QString token = *m_session.accessToken;
    const QDateTime at = startedAt;
    const std::optional<double> lat = siteLat;
    const std::optional<double> lon = siteLon;
    try {
        const std::optional<AirTempSuggestion> suggestion = co_await m_api.suggestAirTemp(token, at, lat, lon);
        if (!self || !m_mounted || airTempSeq != seq || !suggestion)
            co_return;
        if (!siteLat && suggestion->latitude) {
            siteLat = suggestion->latitude;
            siteLon = suggestion->longitude;
        }
        // A temperature the diver typed stays; a suggested one follows the
        // new place and day.
        if (air.text().trimmed().isEmpty() || airSuggested)
            suggestAir(suggestion->celsius, suggestion->label);
        fillSurfaceSuggestion(*suggestion);
        notify();
    } catch (...) {
        // Advisory: the fields stay as they are.
    }
}

// Works on the same answer as the air temperature. A typed surface value stays, while a blank or
// earlier suggested one is replaced. Without a sea value the air value stands in: surfaceCelsius
// empty and celsius 24 suggest 24.
void DiveEditorState::fillSurfaceSuggestion(const AirTempSuggestion &suggestion)
{
    if (!surface.text().trimmed().isEmpty() && !surfaceSuggested)
        return;
    QString source = suggestion.label;
    // The answer's own surface label wins; next comes the note for a value borrowed from the air;
    // otherwise the air label is used.
    if (suggestion.surfaceLabel)
        source = *suggestion.surfaceLabel;
    else if (suggestion.surfaceSource == QStringLiteral("air-fallback"))
        source = UiCopy::t("airTempNoSea");
    suggestSurface(suggestion.surfaceCelsius.value_or(suggestion.celsius), source);
}

void DiveEditorState::scheduleDirectoryNearby()
{
    // With the directory switched off for the session, no timer is started.
    if (!m_session.operatorsDirectory)
        return;
    QPointer<DiveEditorState> self(this);
    m_nearbyTimer = m_clock.start(nearbyDelay, [self] {
        if (!self || !self->m_mounted)
            return;
        [[maybe_unused]] auto load = self->loadDirectoryNearby();
    });
}

QCoro::Task<void> DiveEditorState::loadDirectoryNearby()
{
    // Without a token or a full position there is nothing to ask, so rows, busy mark and block
    // reason are all cleared, leaving none from an earlier place.
    if (!m_session.accessToken || !siteLat || !siteLon) {
        nearbySchools.clear();
        nearbyLoading = false;
        nearbyBlocked.reset();
        notify();
        co_return;
    }
    QPointer<DiveEditorState> self(this);
    const int seq = ++nearbySeq;
    nearbyLoading = true;
    nearbyBlocked.reset();
    notify();
    const QString token = *m_session.accessToken;
    const double lat = *siteLat;
    const double lon = *siteLon;
    const std::optional<QString> id = siteId;
    try {
        const DirectoryListResult result = co_await m_api.directoryNearby(token, lat, lon, nearbyRadiusMeters, id);
        // A stale answer must leave nearbyLoading alone as well, because the newer load that made
        // it stale may still be running.
        if (!self || !m_mounted || nearbySeq != seq)
            co_return;
        nearbyLoading = false;
        nearbyBlocked = result.blocked;
        // When the result is not one that shows items, the list is emptied and nearbyBlocked
        // carries the result's reason, if it has one.
        nearbySchools = result.showsItems() ? result.items : QList<DirectoryHit>{};
        notify();
    } catch (...) {
        if (!self || !m_mounted || nearbySeq != seq)
            co_return;
        nearbyLoading = false;
        // A failure ends like an empty result with no block reason.
        nearbyBlocked.reset();
        nearbySchools.clear();
        notify();
    }
}

QCoro::Task<void> DiveEditorState::reloadRelatedNames()
{
    if (!m_session.accessToken || !m_mounted)
        co_return;
    const QString token = *m_session.accessToken;
    // Passes the load generation as it stands and does not begin a new one.
    co_await hydrateRelatedNames(token, m_loadGeneration);
}

bool DiveEditorState::siteOpensCatalogCard() const
{
    static const QStringList catalog
        = {QStringLiteral("catalog"), QStringLiteral("external"), QStringLiteral("public"), QStringLiteral("shared")};
    // A chosen site without a source compares as an empty text, which is not in the list, so the
    // answer is false.
    return siteId && catalog.contains(siteSource.value_or(QString()));
}

// Any unmatched text in the search field counts as a new site, even if the panel was never opened:
// "  Reef " gives a draft named "Reef". A chosen site or a blank field gives none. The position
// may be absent.
std::optional<NewSite> DiveEditorState::pendingNewSite() const
{
    const QString name = siteQuery.text().trimmed();
    if (siteId || name.isEmpty())
        return std::nullopt;
    NewSite draft;
    draft.name = name;
    draft.countryCode = resolvedCountryCode(siteCountryCode.value_or(QString()), siteCountry.text());
    draft.region = siteRegion.text().trimmed();
    draft.waterType = siteWater.text().trimmed();
    draft.altitudeClass = altitude;
    draft.latitude = siteLat;
    draft.longitude = siteLon;
    return draft;
}
