/*
 * Holds the form for creating or changing a dive site: its text fields, position, photos, the
 * place search and the copying of values from another site. Positions from typing, pasting, GPS,
 * the map, a place hit or a copied site all meet in applyCoords, which keeps the numbers, their
 * source and the text fields together. start() fills the form and captures the edit baseline
 * before it begins the loads, and dispose() ends the pending work. Coroutines check that the
 * object still exists and is live before they write after a wait. save() stores the site first and
 * then moves the pending photos one by one into the attached list, so a save after a failure goes
 * on with what is left.
 */
#include "features/site/state/site_editor_state.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "api/resumable_attach.h"
#include "api/media_urls.h"
#include "api/related_record_calls.h"
#include "data/countries.h"
#include "data/format.h"
#include "data/location_source.h"
#include "data/reference_tables.h"
#include "editing/early_hero_photo.h"
#include "editing/field_choices.h"
#include "l10n/ui_copy.h"

#include <QPointer>

#include <QSet>
#include <algorithm>

const QList<SiteWaterType> &siteWaterTypes()
{
    // The first text of each pair is the key that the form stores; the second is another spelling
    // that waterSelected accepts for the same type.
    static const QList<SiteWaterType> types = {
        {QStringLiteral("sea"), QStringLiteral("Zee")},
        {QStringLiteral("lake"), QStringLiteral("Meer")},
        {QStringLiteral("cave"), QStringLiteral("Groeve")},
        {QStringLiteral("river"), QStringLiteral("Rivier")},
        {QStringLiteral("fresh"), QStringLiteral("Zoet")},
        {QStringLiteral("salt"), QStringLiteral("Zout")},
    };
    return types;
}

NamedEntity copyHitFromMarker(const GlobeMarker &marker)
{
    NamedEntity hit;
    hit.id = marker->siteId;
    hit.name = marker->label;
    // Markers call a catalogue site "external" while search hits call it "catalog", so the source
    // is brought to the second form. The layer itself is kept unchanged in secondary.
    hit.source = marker->layer == QLatin1String("external") ? QStringLiteral("catalog") : marker->layer;
    hit.secondary = marker->layer;
    hit.latitude = marker->position.latitude;
    hit.longitude = marker->position.longitude;
    hit.countryCode = marker->countryCode;
    hit.region = marker->region;
    return hit;
}

QList<NamedEntity> mergeCopyHits(
    const QList<NamedEntity> &server, const QList<NamedEntity> &local, const std::optional<QString> &editedId)
{
    QList<NamedEntity> merged;
    QSet<QString> seen;
    // The server's hits go first. When both lists hold the same id the server's row is therefore
    // the one kept, and local hits only fill the places left over.
    for (const QList<NamedEntity> *list : {&server, &local}) {
        for (const NamedEntity &hit : *list) {
            // The limit is tested before a hit is added, so the list ends at 8. With 6 different
            // server hits, at most 2 local ones follow.
            if (merged.size() >= 8)
                return merged;
            if (seen.contains(hit.id) || (editedId && hit.id == *editedId))
                continue;
            seen.insert(hit.id);
            merged.append(hit);
        }
    }
    return merged;
}

namespace {

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    // An empty text is treated like a missing one, so that it cannot wipe out a field of the form.
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

} // namespace

SiteEditorState::SiteEditorState(HttpKestrovaneApi &api, Session session, QList<GlobeMarker> markers,
    std::optional<UserSite> existingSite, bool stepping, SignInClock &clock, QObject *parent)
    : QObject(parent)
    , existing(std::move(existingSite))
    , m_api(api)
    , m_session(std::move(session))
    , m_markers(std::move(markers))
    , m_stepping(stepping)
    , m_clock(clock)
    , m_placeSearch(std::make_unique<PlaceSearch>(
          api, clock,
          [this](const QString &typed) {
              // The region is added to the typed name and the country goes along as its own value.
              // The name "Blue Hole" with the region "Gozo" asks for "Blue Hole, Gozo". Both
              // fields are read when this callback runs, so later edits of them are included.
              QString text = typed;
              const QString area = region.text().trimmed();
              if (!area.isEmpty())
                  text += QStringLiteral(", ") + area;
              return PlaceSearch::Query{text, resolvedCountry()};
          },
          [this](QList<GeoHit> hits) {
              // This is where the flag set by scheduleGeocode() is cleared, together with the new
              // hits, so the form gets both in one notification.
              geocoding = false;
              geocodeHits = std::move(hits);
              notify();
          }))
    , m_hero(new EarlyHeroPhoto(api, clock, {}, this))
{
    connect(m_hero, &EarlyHeroPhoto::changed, this, [this] {
        if (live())
            notify();
    });
}

SiteEditorState::~SiteEditorState()
{
    // dispose() may have been called by the owner before; its own flag makes the second call
    // harmless.
    dispose();
}

void SiteEditorState::start(std::shared_ptr<LocationSource> location)
{
    m_location = std::move(location);
    if (existing) {
        // The values already at hand are shown at once. loadExisting() later replaces them with
        // those of the full record.
        name.setText(existing->name);
        region.setText(existing->region.value_or(QString()));
        water.setText(existing->waterType.value_or(QString()));
        altitude = existing->altitudeClass;
        fillCountry(existing->countryCode);
        if (existing->latitude && existing->longitude)
            applyCoords(*existing->latitude, *existing->longitude, QStringLiteral("saved"));
    }
    // The baseline comes after the stored values are in the fields. Captured earlier, it would
    // make the filling of the form look like edits by the diver.
    captureEditBaseline();
    HydrationScope hydrating(*this);
    // Only a stored site has a photo to wait for; a new one never holds the form.
    if (existing) {
        if (const std::optional<QString> url = resolveRemoteUrl(existing->photoUrl, m_api.baseUrl()))
            m_hero->start(*url, m_session.accessToken, true);
    }
    if (existing) {
        [[maybe_unused]] auto load = loadExisting(existing->id);
    }
    // The answer of the probe arrives later through probeGps(), so the form does not wait for it.
    [[maybe_unused]] auto probe = probeGps();
    notify();
}

void SiteEditorState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Raising the generation makes a loadExisting() that is still waiting drop its answer.
    ++loadGeneration;
    m_hero->dispose();
    m_placeSearch->cancel();
    m_copyTimer.reset();
}

EditSnapshot SiteEditorState::editSnapshot() const
{
    // Coordinates are compared as the formatted text and not as raw doubles, so a difference too
    // small for formatCoord to show does not count as an edit.
    const auto coord = [](const std::optional<double> &value) { return value ? formatCoord(*value) : QString(); };
    QStringList ids;
    for (const DiveMediaItem &item : attached)
        ids.append(item.id);
    QStringList libraryIds;
    for (const LogbookMedia &media : libraryPicks)
        libraryIds.append(media.id);
    // Library picks and attached photos are written as their ids in list order, so replacing one
    // photo by another changes the snapshot even though the number stays the same. Picked files
    // count by their number only.
    return {
        {QStringLiteral("name"), normEditText(name.text())},
        {QStringLiteral("country"), normEditText(country.text())},
        {QStringLiteral("countryCode"), countryCode.value_or(QString())},
        {QStringLiteral("region"), normEditText(region.text())},
        {QStringLiteral("water"), normEditText(water.text())},
        {QStringLiteral("altitude"), altitude.value_or(QString())},
        {QStringLiteral("latText"), normEditText(latText.text())},
        {QStringLiteral("lonText"), normEditText(lonText.text())},
        {QStringLiteral("lat"), coord(latitude)},
        {QStringLiteral("lon"), coord(longitude)},
        {QStringLiteral("photos"), QString::number(pickedFiles.size())},
        {QStringLiteral("library"), libraryIds.join(u'|')},
        {QStringLiteral("attached"), ids.join(u'|')},
    };
}

// ---- loading ----------------------------------------------------------------------------

QCoro::Task<void> SiteEditorState::loadExisting(QString siteId)
{
    // The generation is remembered before the first wait and compared afterwards; a difference
    // means the load is no longer wanted.
    const int generation = loadGeneration;
    if (!m_session.accessToken)
        co_return;
    QPointer<SiteEditorState> self(this);
    const QString token = *m_session.accessToken;
    loading = true;
    notify();
    // Both requests leave before either answer is awaited.
    auto detailTask = m_api.getSite(token, siteId);
    auto mediaTask = m_api.listEntityMedia(token, siteId, QStringLiteral("site"));
    // The pointer has to be tested first, because live() and loadGeneration are members and may be
    // read only while the object exists.
    const auto isLive = [&] { return self && live() && loadGeneration == generation; };
    try {
        // Both answers are awaited before anything is applied. If either request fails, the form
        // keeps its stored values and gets neither the record nor the media list.
        const SiteDetail detail = co_await std::move(detailTask);
        const QList<DiveMediaItem> media = co_await std::move(mediaTask);
        if (isLive() && existing && existing->id == siteId) {
            HydrationScope hydrating(*this);
            // No label means that these are the site's own values: the position is marked "saved"
            // and copiedFrom is cleared.
            applyDetail(detail, std::nullopt);
            attached = media;
            notify();
        }
    } catch (...) {
        // The form keeps what the stored site filled in.
    }
    if (!isLive())
        co_return;
    HydrationScope hydrating(*this);
    // Reached after success and after failure alike, so a failed request does not leave the form
    // in its loading state.
    loading = false;
    notify();
}

// ---- form --------------------------------------------------------------------------------

void SiteEditorState::onNameEdited(const QString &text)
{
    name.setText(text);
    notify();
    scheduleGeocode();
}

void SiteEditorState::onCountryEdited(const QString &text)
{
    country.setText(text);
    // A typed country no longer belongs to the code picked before. Until a suggestion is picked,
    // resolvedCountry() has only the text to go by.
    countryCode.reset();
    countrySuggestions.clear();
    // One letter would match too many countries, so suggestions start at two characters without
    // the outer blanks. At most 8 are kept.
    if (text.trimmed().toLower().size() >= 2)
        countrySuggestions = countryChoicesFor(text).mid(0, 8);
    notify();
    scheduleGeocode();
}

void SiteEditorState::onRegionEdited(const QString &text)
{
    region.setText(text);
    // The region is part of the place query, so a new region needs a new search even though the
    // name did not change.
    scheduleGeocode();
}

void SiteEditorState::onWaterEdited(const QString &text)
{
    water.setText(text);
    notify();
}

void SiteEditorState::pickCountry(const NamedEntity &row)
{
    // For a country row the id is the country code. Code and name are set together so that they
    // describe the same country.
    countryCode = row.id;
    country.setText(row.name);
    countrySuggestions.clear();
    notify();
    scheduleGeocode();
}

void SiteEditorState::chooseWater(const QString &key)
{
    water.setText(key);
    notify();
}

bool SiteEditorState::waterSelected(const SiteWaterType &type) const
{
    // A site may have been stored under either spelling. The text "Zee" marks the same choice as
    // "sea".
    return water.text() == type.key || water.text() == type.alias;
}

void SiteEditorState::chooseAltitude(const QString &code)
{
    altitude = code;
    notify();
}

void SiteEditorState::fillCountry(const std::optional<QString> &code)
{
    if (!code)
        return;
    // A code that is not in the table changes nothing, so the country already in the form stays as
    // it is.
    const WorldCountry *found = countryByCode(*code);
    if (!found)
        return;
    countryCode = found->code;
    country.setText(found->name());
}

std::optional<QString> SiteEditorState::resolvedCountry() const
{
    // Both the code and the text are handed over, so a country that was typed and never picked can
    // still be resolved.
    return resolvedCountryCode(countryCode.value_or(QString()), country.text());
}

// ---- position ----------------------------------------------------------------------------

void SiteEditorState::applyCoords(
    double lat, double lon, const QString &source, std::optional<QString> label, bool rewriteFields)
{
    latitude = lat;
    longitude = lon;
    coordSource = source;
    // The label is replaced on every call, even by none. Otherwise the name of an earlier place
    // would stay beside coordinates it does not belong to.
    coordLabel = std::move(label);
    // Numbers typed into the two fields come with false, because writing them back formatted would
    // change the text under the diver's cursor.
    if (rewriteFields) {
        latText.setText(formatCoord(lat));
        lonText.setText(formatCoord(lon));
        // The paste field mirrors the position from the other sources, but is left alone while
        // coordinates are entered by hand.
        if (source != QLatin1String("manual"))
            paste.setText(latText.text() + QStringLiteral(", ") + lonText.text());
    }
    notify();
}

void SiteEditorState::onLatEdited(const QString &text)
{
    latText.setText(text);
    onManualCoords();
}

void SiteEditorState::onLonEdited(const QString &text)
{
    lonText.setText(text);
    onManualCoords();
}

void SiteEditorState::onManualCoords()
{
    // A whole pair may be put into either field. It is tried first and then fills both fields,
    // before the two texts are read as single numbers.
    for (const EditorText *text : {&latText, &lonText}) {
        if (const std::optional<LatLonPair> pair = parseLatLonPair(text->text())) {
            applyCoords(pair->latitude, pair->longitude, QStringLiteral("manual"));
            return;
        }
    }
    const std::optional<double> lat = parseLocaleNumber(latText.text());
    const std::optional<double> lon = parseLocaleNumber(lonText.text());
    // Half-typed input is normal here, so it is passed over without an error and the last accepted
    // position stays. The limits themselves are valid: 90 is taken, 90.1 is not.
    if (!lat || !lon || *lat < -90 || *lat > 90 || *lon < -180 || *lon > 180)
        return;
    applyCoords(*lat, *lon, QStringLiteral("manual"), std::nullopt, false);
}

void SiteEditorState::onPasteEdited(const QString &text)
{
    paste.setText(text);
    // Text that is not yet a pair stays in the field without an error, since it may still be in
    // the middle of typing. The clipboard button, in contrast, reports a failure.
    if (const std::optional<LatLonPair> pair = parseLatLonPair(text))
        applyCoords(pair->latitude, pair->longitude, QStringLiteral("paste"));
}

void SiteEditorState::pasteFromClipboard(const QString &clipboardText)
{
    const std::optional<LatLonPair> pair = parseLatLonPair(clipboardText);
    // On failure neither the paste field nor the position is touched; only the error text changes.
    if (!pair) {
        error = UiCopy::t("pasteGpsFailed");
        notify();
        return;
    }
    paste.setText(clipboardText.trimmed());
    // The old error is cleared before applyCoords, whose notification then already shows the form
    // without it.
    error.reset();
    applyCoords(pair->latitude, pair->longitude, QStringLiteral("paste"));
}

QCoro::Task<void> SiteEditorState::probeGps()
{
    QPointer<SiteEditorState> self(this);
    const bool available = co_await locationAvailable(m_location);
    // The probe can outlast the form, so nothing is written once the object is gone or no longer
    // live.
    if (!self || !live())
        co_return;
    HydrationScope hydrating(*this);
    gpsAvailable = available;
    notify();
}

QCoro::Task<void> SiteEditorState::useGps()
{
    QPointer<SiteEditorState> self(this);
    locating = true;
    notify();
    const std::optional<DeviceLocation> position = co_await currentLocation(m_location);
    if (!self || !live())
        co_return;
    // Cleared before the result is looked at, so that both outcomes end the locating state. The
    // failure branch must notify by itself, while the other one does so through applyCoords.
    locating = false;
    if (!position) {
        error = UiCopy::t("siteGpsFailed");
        notify();
        co_return;
    }
    applyCoords(position->latitude, position->longitude, QStringLiteral("gps"), UiCopy::t("siteGpsLabel"));
}

void SiteEditorState::chooseGeocodeHit(int index)
{
    // The index comes from the shown list, which a newer search may have replaced by a shorter
    // one.
    if (index < 0 || index >= geocodeHits.size())
        return;
    // A copy and not a reference, because applyCoords notifies and the list may change while the
    // hit is still in use.
    const GeoHit hit = geocodeHits.at(index);
    applyCoords(hit.latitude, hit.longitude, QStringLiteral("geocode"), hit.label);
}

void SiteEditorState::tapMap(double lat, double lon)
{
    applyCoords(lat, lon, QStringLiteral("map"));
}

QString SiteEditorState::chosenCoordsText() const
{
    if (!latitude || !longitude)
        return {};
    // Four decimals are shown whatever the stored precision: 36.04567 appears as 36.0457. The
    // source follows on the same line and the label on a line of its own.
    QString line = UiCopy::t(
        "chosenCoords", {{"lat", QString::number(*latitude, 'f', 4)}, {"lon", QString::number(*longitude, 'f', 4)}});
    if (coordSource)
        line += QStringLiteral(" · ") + *coordSource;
    if (coordLabel)
        line += u'\n' + *coordLabel;
    return line;
}

// ---- place search ------------------------------------------------------------------------

void SiteEditorState::scheduleGeocode()
{
    const QString query = name.text().trimmed();
    // The name is what is searched for. A region or country alone starts nothing, nor does a form
    // without a token.
    if (!m_session.accessToken || query.isEmpty())
        return;
    geocoding = true;
    notify();
    m_placeSearch->schedule(*m_session.accessToken, query);
}

// ---- copying another site ----------------------------------------------------------------

QString SiteEditorState::sourceLabel(const QString &source)
{
    if (source == QLatin1String("catalog") || source == QLatin1String("external"))
        return UiCopy::t("catalog");
    if (source == QLatin1String("shared") || source == QLatin1String("buddy"))
        return UiCopy::t("buddy");
    if (source == QLatin1String("own"))
        return UiCopy::t("sourceOwnSite");
    // A source without a wording of its own is shown as it came.
    return source;
}

void SiteEditorState::onCopySearchEdited(const QString &text)
{
    copySearch.setText(text);
    notify();
    // Each edit takes the next number. If the first edit holds 1 and a second raises copySeq to 2,
    // the timer of the first finds a different number and does nothing.
    const int seq = ++copySeq;
    QPointer<SiteEditorState> self(this);
    // The search waits for copySearchDelay so that not every key press sends a request. The
    // callback holds a guarded pointer, as it may run after the form is gone.
    m_copyTimer = m_clock.start(copySearchDelay, [self, seq, text] {
        if (!self || !self->live() || self->copySeq != seq)
            return;
        [[maybe_unused]] auto search = self->searchCopy(seq, text);
    });
}

void SiteEditorState::clearCopySearch()
{
    copySearch.setText(QString());
    copyHits.clear();
    notify();
}

QCoro::Task<void> SiteEditorState::searchCopy(int seq, QString text)
{
    QPointer<SiteEditorState> self(this);
    const QString trimmed = text.trimmed();
    // The limit applies to the trimmed text. A shorter one empties the hits at once and asks
    // nobody.
    if (trimmed.size() < 2) {
        copyHits.clear();
        notify();
        co_return;
    }
    QList<NamedEntity> server;
    // Without a token only the server part is skipped; the markers on the globe can still be
    // searched.
    if (m_session.accessToken) {
        try {
            server = co_await m_api.searchSites(*m_session.accessToken, trimmed);
        } catch (...) {
            co_return; // the hits stay as they were
        }
        if (!self || !live())
            co_return;
    }
    const QString needle = trimmed.toLower();
    QList<NamedEntity> local;
    for (const GlobeMarker &marker : std::as_const(m_markers)) {
        // Only the label is compared, without regard to case, and the needle may stand anywhere in
        // it.
        if (marker->label.toLower().contains(needle))
            local.append(copyHitFromMarker(marker));
    }
    // While the server answered, a newer edit may have taken the next number. Its hits must not be
    // replaced by those of the older text.
    if (copySeq != seq)
        co_return;
    // The site being edited is left out, since copying it onto itself would be pointless.
    copyHits = mergeCopyHits(server, local, existing ? std::optional<QString>(existing->id) : std::nullopt);
    notify();
}

QCoro::Task<void> SiteEditorState::copyFrom(NamedEntity hit)
{
    QPointer<SiteEditorState> self(this);
    // The values of the hit go in before the request, so the form reacts at once and has something
    // to keep if the full record cannot be read.
    applyHit(hit);
    if (!m_session.accessToken)
        co_return;
    try {
        const SiteDetail detail = co_await m_api.getSite(*m_session.accessToken, hit.id);
        if (!self || !live())
            co_return;
        // The label replaces the one from applyHit, now with the record's name, in the same form
        // of name and source in brackets.
        applyDetail(detail, detail.name + QStringLiteral(" (") + sourceLabel(hit.source) + u')');
    } catch (...) {
        // The values of the hit stay.
    }
}

void SiteEditorState::applyHit(const NamedEntity &hit)
{
    name.setText(hit.name);
    // A hit often carries only some of the values. Empty ones are passed over, so what the diver
    // has typed in those fields remains.
    if (const auto value = nonEmpty(hit.region))
        region.setText(*value);
    if (const auto value = nonEmpty(hit.waterType))
        water.setText(*value);
    if (const auto value = nonEmpty(hit.altitudeClass))
        altitude = value;
    copiedFrom = hit.name + QStringLiteral(" (") + sourceLabel(hit.source) + u')';
    // The hit is chosen, so the search is closed: its list and its text are both emptied.
    copyHits.clear();
    copySearch.setText(QString());
    error.reset();
    if (hit.countryCode && !hit.countryCode->isEmpty())
        fillCountry(hit.countryCode);
    if (hit.latitude && hit.longitude)
        applyCoords(*hit.latitude, *hit.longitude, QStringLiteral("copy"), hit.name);
    notify();
}

void SiteEditorState::applyDetail(const SiteDetail &detail, std::optional<QString> label)
{
    name.setText(detail.name);
    // Unlike applyHit, a missing region empties the field here, because the full record decides.
    // Water type and altitude are still kept when the record has none.
    region.setText(detail.region.value_or(QString()));
    if (detail.waterType)
        water.setText(*detail.waterType);
    if (detail.altitudeClass)
        altitude = detail.altitudeClass;
    copiedFrom = label;
    // The catalogue values are stored even when the site loads its own record; copiedCatalogText()
    // shows them only together with copiedFrom.
    copiedCatalog = detail.catalog;
    error.reset();
    fillCountry(detail.countryCode);
    // The position changes only with both coordinates; a record with one of them leaves the form's
    // position as it was.
    if (detail.latitude && detail.longitude)
        applyCoords(
            *detail.latitude, *detail.longitude, label ? QStringLiteral("copy") : QStringLiteral("saved"), label);
    notify();
}

QString SiteEditorState::copiedCatalogText() const
{
    // Both are needed: without copiedFrom the values come from the edited site itself and are not
    // shown as copied.
    if (!copiedFrom || !copiedCatalog)
        return {};
    QStringList parts;
    if (copiedCatalog->typicalDepthClass)
        parts.append(quornelbyChipText(QStringLiteral("avg_depth_class"), int(*copiedCatalog->typicalDepthClass)));
    if (copiedCatalog->typicalVisibility)
        parts.append(quornelbyChipText(QStringLiteral("visibility"), int(*copiedCatalog->typicalVisibility)));
    if (copiedCatalog->typicalCurrent)
        parts.append(quornelbyChipText(QStringLiteral("current"), int(*copiedCatalog->typicalCurrent)));
    return parts.join(QStringLiteral("  ·  "));
}

// ---- saving ------------------------------------------------------------------------------

std::optional<QString> SiteEditorState::siteId() const
{
    // A site created by an earlier save counts as stored from then on, which is what makes the
    // next save() change it instead of creating a second one.
    if (existing)
        return existing->id;
    return m_createdSiteId;
}

QCoro::Task<bool> SiteEditorState::save()
{
    // One save at a time. The flag is also what keeps the lists of pending photos still, as the
    // remove methods refuse to work while it is set.
    if (!m_session.accessToken || saving)
        co_return false;
    const QString token = *m_session.accessToken;
    const QString trimmedName = name.text().trimmed();
    if (trimmedName.isEmpty()) {
        error = UiCopy::t("enterName");
        notify();
        co_return false;
    }
    QPointer<SiteEditorState> self(this);
    saving = true;
    error.reset();
    notify();
    // To be asked after each wait. When it says true the coroutine leaves without touching a
    // member, the saving flag included.
    const auto gone = [&] { return !self || !live(); };
    try {
        NewSite site;
        site.name = trimmedName;
        site.altitudeClass = altitude;
        // The resolved code is sent and not the typed country text.
        site.countryCode = resolvedCountry();
        site.latitude = latitude;
        site.longitude = longitude;
        site.region = region.text().trimmed();
        site.waterType = water.text().trimmed();
        QString id;
        if (const std::optional<QString> known = siteId()) {
            id = *known;
            co_await patchSite(m_api, token, id, site);
        } else {
            const NamedEntity created = co_await createSite(m_api, token, site);
            // Only the deletion of the object is tested here. The new id is stored even when the
            // form is no longer live, and the fuller check follows below.
            if (!self)
                co_return false;
            // Kept at once: a later failure must not make the next save create it again.
            id = created.id;
            m_createdSiteId = id;
        }
        if (gone())
            co_return false;

        // The library picks, each linked once; a linked pick is one of the site's photos.
        QSet<QString> linked;
        for (const DiveMediaItem &item : std::as_const(attached))
            linked.insert(item.id);
        // The list is worked off from the front, and an entry leaves it only after its link
        // succeeded. When the third of five fails, three are left for the next save.
        while (!libraryPicks.isEmpty()) {
            const LogbookMedia pick = libraryPicks.first();
            // A pick that the site already has is not sent again; it just leaves the list.
            if (!linked.contains(pick.id)) {
                co_await m_api.attachMedia(token, id, QStringLiteral("site"), pick.id);
                if (gone())
                    co_return false;
                linked.insert(pick.id);
                DiveMediaItem item;
                item.id = pick.id;
                item.contentType = pick.contentType;
                item.scanStatus = pick.scanStatus;
                item.url = pick.url;
                item.bytes = pick.bytes;
                attached.append(item);
            }
            libraryPicks.removeFirst();
            notify();
        }

        // The picked files, titled after the photos the site has.
        qsizetype count = linked.size();
        while (!pickedFiles.isEmpty()) {
            // Counting starts from the photos already linked, library picks included. With 3 of
            // them the first file gets the name followed by 4. After a failure the sent files are
            // part of attached, so the numbers go on from there.
            ++count;
            const PickedSitePhoto &first = pickedFiles.first();
            ResumableAttach file{.bytes = first.bytes,
                .contentType = first.contentType,
                .filename = first.fileName,
                .uploadedId = first.uploadedId,
                .entityId = id,
                .entityType = QStringLiteral("site"),
                .title = trimmedName + u' ' + QString::number(count)};
            // Nothing else changes the list while a save runs: the file is still the first.
            const std::function<bool(const QString &)> keep = [self](const QString &mediaId) {
                if (!self || !self->live())
                    return false;
                // The media id is noted on the file while it is still in the list. If a later step
                // fails, the next save hands it over as uploadedId.
                self->pickedFiles.first().uploadedId = mediaId;
                return true;
            };
            const QString mediaId = co_await uploadOnceAndAttach(m_api, token, std::move(file), keep);
            if (gone())
                co_return false;
            // The file is taken out only now that it is attached, and its bytes go along so that
            // its preview needs no address.
            const PickedSitePhoto sent = pickedFiles.takeFirst();
            DiveMediaItem item;
            item.id = mediaId;
            item.contentType = sent.contentType;
            item.bytes = sent.bytes;
            attached.append(item);
            notify();
        }
    } catch (...) {
        if (gone())
            co_return false;
        // After a failure the form is open for another try. The photos already moved stay in
        // attached, and the rest are still pending.
        saving = false;
        error = humanizeApiError(std::current_exception());
        notify();
        co_return false;
    }
    // Only a save made for a step clears the saving flag here. Otherwise it stays set after
    // success, and a further call of save() returns false.
    if (savingForStep) {
        savedForStep = true;
        saving = false;
        notify();
    }
    co_return true;
}

// ---- photos ------------------------------------------------------------------------------

QString SiteEditorState::dataUri(const QByteArray &bytes, const QString &contentType)
{
    // Parameters after a semicolon are cut off: "image/png; q=1" becomes "image/png". An empty
    // type is taken as JPEG.
    QString type = contentType.section(u';', 0, 0).trimmed();
    if (type.isEmpty())
        type = QStringLiteral("image/jpeg");
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

QString SiteEditorState::attachedPreview(const DiveMediaItem &item)
{
    // Bytes at hand come first, since they can be shown without a request; then the address, and
    // last a marker with the id.
    if (item.bytes && !item.bytes->isEmpty())
        return dataUri(*item.bytes, item.contentType);
    if (item.url && !item.url->isEmpty())
        return *item.url;
    return QStringLiteral("placeholder:") + item.id;
}

QString SiteEditorState::libraryPreview(const LogbookMedia &media)
{
    if (media.bytes && !media.bytes->isEmpty())
        return dataUri(*media.bytes, media.contentType);
    if (media.url && !media.url->isEmpty())
        return *media.url;
    return QStringLiteral("placeholder:") + media.id;
}

namespace {

// Where a slide of the header comes from: one of the three lists.
struct BannerSource
{
    // At most one of the three is set, and none when the slide does not exist. They point into the
    // lists, so they hold only until a list is changed.
    const DiveMediaItem *attached = nullptr;
    const LogbookMedia *library = nullptr;
    const PickedSitePhoto *file = nullptr;
};

BannerSource bannerSource(const QList<DiveMediaItem> &attached, const QList<LogbookMedia> &libraryPicks,
    const QList<PickedSitePhoto> &pickedFiles, int slide)
{
    // A negative slide has to stop here, because the loops below count down and would carry it
    // into the index for the files.
    if (slide < 0)
        return {};
    // The slide number is counted down at each image, and items that are not images do not use one
    // up. With 2 attached images and 1 library image, slide 3 goes 2, 1, 0 and ends at the first
    // picked file.
    for (const DiveMediaItem &item : attached) {
        if (item.isImage() && slide-- == 0)
            return {&item, nullptr, nullptr};
    }
    for (const LogbookMedia &media : libraryPicks) {
        if (media.isImage() && slide-- == 0)
            return {nullptr, &media, nullptr};
    }
    if (slide < pickedFiles.size())
        return {nullptr, nullptr, &pickedFiles.at(slide)};
    return {};
}

} // namespace

QStringList SiteEditorState::bannerPhotos() const
{
    QStringList photos;
    const int count = bannerPhotoCount();
    for (int slide = 0; slide < count; ++slide)
        photos.append(bannerPhoto(slide));
    return photos;
}

int SiteEditorState::bannerPhotoCount() const
{
    // The count must follow the same rule as bannerSource: images only from the first two lists,
    // but every picked file. Otherwise a slide would be empty or out of reach.
    const auto images = [](const auto &list) {
        return int(std::count_if(list.begin(), list.end(), [](const auto &item) { return item.isImage(); }));
    };
    return images(attached) + images(libraryPicks) + int(pickedFiles.size());
}

QString SiteEditorState::bannerPhoto(int slide) const
{
    const BannerSource source = bannerSource(attached, libraryPicks, pickedFiles, slide);
    if (source.attached)
        return attachedPreview(*source.attached);
    if (source.library)
        return libraryPreview(*source.library);
    if (source.file)
        return dataUri(source.file->bytes, source.file->contentType);
    return {};
}

QString SiteEditorState::bytesKey(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    // The key is the address and size of the buffer, which avoids reading a whole photo. Copies of
    // a QByteArray share their buffer until one is changed, so they give the same key.
    return QString::number(quintptr(bytes.constData()), 16) + u'+' + QString::number(bytes.size());
}

QString SiteEditorState::bannerPhotoKey(int slide) const
{
    const BannerSource source = bannerSource(attached, libraryPicks, pickedFiles, slide);
    const auto bytesKey = [](const std::optional<QByteArray> &bytes) {
        return SiteEditorState::bytesKey(bytes.value_or(QByteArray()));
    };
    // The key names the list, the id, the buffer and the address. It therefore changes when bytes
    // arrive for a photo that had only an address before.
    if (source.attached)
        return QStringLiteral("attached:") + source.attached->id + u':' + bytesKey(source.attached->bytes) + u':'
            + source.attached->url.value_or(QString());
    if (source.library)
        return QStringLiteral("library:") + source.library->id + u':' + bytesKey(source.library->bytes) + u':'
            + source.library->url.value_or(QString());
    if (source.file)
        return QStringLiteral("file:") + bytesKey(source.file->bytes);
    return {};
}

int SiteEditorState::photoTileCount() const
{
    // Tiles include attached items and library picks that are not images, so this number can be
    // larger than bannerPhotoCount().
    return int(attached.size() + libraryPicks.size() + pickedFiles.size());
}

int SiteEditorState::bannerSlide() const
{
    const int count = bannerPhotoCount();
    // The stored index is not corrected when photos are removed, so it is limited on reading. An
    // index of 4 with 3 photos left shows slide 2.
    return count == 0 ? 0 : std::clamp(bannerIndex, 0, count - 1);
}

void SiteEditorState::stepBanner(int delta)
{
    const int count = bannerPhotoCount();
    if (count < 2)
        return;
    // In C++ the remainder of a negative number is negative, hence the added count. From slide 0
    // of 3 a step of -1 gives -1, then 2, the last slide.
    bannerIndex = ((bannerIndex + delta) % count + count) % count;
    notify();
}

void SiteEditorState::addPickedFiles(const QList<PickedSitePhoto> &files)
{
    if (files.isEmpty())
        return;
    pickedFiles.append(files);
    notify();
}

void SiteEditorState::addLibraryPicks(const QList<LogbookMedia> &chosen)
{
    QSet<QString> known;
    for (const DiveMediaItem &item : std::as_const(attached))
        known.insert(item.id);
    // Photos that are attached or already picked are both known, so choosing one again adds no
    // second tile.
    for (const LogbookMedia &media : std::as_const(libraryPicks))
        known.insert(media.id);
    bool added = false;
    for (const LogbookMedia &media : chosen) {
        if (!media.isImage() || known.contains(media.id))
            continue;
        libraryPicks.append(media);
        // Added to the set at once, which also catches an id that occurs twice within the same
        // choice.
        known.insert(media.id);
        added = true;
    }
    if (added)
        notify();
}

void SiteEditorState::removeLibraryPick(qsizetype index)
{
    // Nothing may be removed during a save, because save() works on the first entry across its
    // waits and then removes it.
    if (saving || index < 0 || index >= libraryPicks.size())
        return;
    libraryPicks.removeAt(index);
    notify();
}

void SiteEditorState::removePickedFile(qsizetype index)
{
    if (saving || index < 0 || index >= pickedFiles.size())
        return;
    pickedFiles.removeAt(index);
    notify();
}

QCoro::Task<void> SiteEditorState::detachPhoto(QString mediaId)
{
    const std::optional<QString> id = siteId();
    // A photo can be detached only from a site that is stored, either an existing one or one
    // created by an earlier save.
    if (!m_session.accessToken || !id || saving)
        co_return;
    QPointer<SiteEditorState> self(this);
    // The tile goes at once; a refusal puts it back where it was.
    const auto at = std::find_if(
        attached.cbegin(), attached.cend(), [&](const DiveMediaItem &item) { return item.id == mediaId; });
    if (at == attached.cend())
        co_return;
    // Position and item are copied before the removal, which makes the iterator invalid. Both are
    // needed to put the tile back.
    const qsizetype position = at - attached.cbegin();
    const DiveMediaItem removed = *at;
    attached.removeIf([&](const DiveMediaItem &item) { return item.id == mediaId; });
    notify();
    try {
        co_await m_api.detachMedia(*m_session.accessToken, *id, QStringLiteral("site"), mediaId);
    } catch (...) {
        if (self && live()) {
            // The list may have become shorter while the request ran. A photo from position 3 goes
            // to the end when only 2 are left.
            attached.insert(std::min(position, attached.size()), removed);
            error = humanizeApiError(std::current_exception());
            notify();
        }
    }
}

std::optional<QString> SiteEditorState::mapPlaceLine() const
{
    QStringList parts;
    const QString area = region.text().trimmed();
    if (!area.isEmpty())
        parts.append(area);
    QString land = country.text().trimmed();
    // The typed country is preferred; the name belonging to the code is used only when the field
    // is empty.
    if (land.isEmpty() && countryCode) {
        if (const WorldCountry *known = countryByCode(*countryCode))
            land = known->name();
    }
    if (!land.isEmpty())
        parts.append(land);
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(", "));
}

bool SiteEditorState::heroHold() const
{
    return m_hero->holding();
}

const std::optional<QByteArray> &SiteEditorState::earlyHeroBytes() const
{
    return m_hero->bytes();
}

const std::optional<QString> &SiteEditorState::earlyHeroContentId() const
{
    return m_hero->contentId();
}

bool SiteEditorState::slideShowsEarlyHero() const
{
    const std::optional<QByteArray> &early = m_hero->bytes();
    if (!early || early->isEmpty())
        return false;
    // The attached images are the first slides of the header, in the same order, so a slide number
    // can be used directly as an index into this list.
    QList<const DiveMediaItem *> images;
    for (const DiveMediaItem &item : attached) {
        if (item.isImage())
            images.append(&item);
    }
    // With no photo in the header yet, the early photo can take its place.
    if (bannerPhotoCount() == 0)
        return true;
    const int slide = bannerSlide();
    // When the early photo's id is known, it belongs to just the slide that shows that attached
    // image. Library picks and files lie past the end of the list and do not match.
    if (const std::optional<QString> &id = m_hero->contentId())
        return slide < images.size() && images.at(slide)->id == *id;
    // Without an id only the first slide comes into question, and an attached image there that has
    // its own bytes no longer needs the early ones.
    return slide == 0 && (images.isEmpty() || !images.front()->bytes || images.front()->bytes->isEmpty());
}
