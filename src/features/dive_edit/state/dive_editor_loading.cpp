// Loading a dive into the editor (a new one from its site, or one that
// exists with its lists, names and profiles) and the look-ups of its fields.

#include "features/dive_edit/state/dive_editor_state.h"

#include "api/account_records.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "data/countries.h"
#include "data/format.h"
#include "data/logbook_prefs.h"
#include "data/onboarding_stores.h"
#include "data/place_search.h"
#include "data/unit_factors.h"
#include "editing/early_hero_photo.h"
#include "l10n/ui_copy.h"

#include <QLocale>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Position and price stay unset here; searchSites adds the position of a marker itself.
NamedEntity namedEntity(QString id, QString name, QString source, std::optional<QString> secondary)
{
    NamedEntity entity;
    entity.id = std::move(id);
    entity.name = std::move(name);
    entity.source = std::move(source);
    entity.secondary = std::move(secondary);
    return entity;
}

} // namespace

// Every step checks that it is still live after each co_await and writes in
// one hydration scope, so what loading writes becomes part of the baseline.

QCoro::Task<void> DiveEditorState::bootstrap()
{
    // The core load is awaited first; the lists, the site's species and the air temperature then
    // start side by side with nobody waiting for them. self turns null when the editor is
    // destroyed, and gen ties each later write to this load.
    QPointer<DiveEditorState> self(this);
    const int gen = m_loadGeneration;
    const auto live = [self, gen] { return self && self->isLiveLoad(gen); };

    if (!isEditing()) {
        // Not awaited, so the level request runs beside the core load; applyDefaultLevel itself
        // makes sure that it does not replace a level changed meanwhile.
        [[maybe_unused]] auto level = applyDefaultLevel();
    }
    const std::optional<QString> token = m_session.accessToken;
    if (!token || token->isEmpty()) {
        // Without a token nothing can be requested, so both loading flags end here and the form
        // stays with what it holds.
        if (live()) {
            absorbHydration([this] {
                hydrating = false;
                listsLoading = false;
            });
            notify();
        }
        co_return;
    }

    bool coreFailed = false;
    bool prefilledFromSite = false;
    try {
        QCoro::Task<bool> core = hydrateCore(*token, gen);
        // A stepped load waits for the core however long its retry and pause take; other loads
        // wait under coreLimit.
        if (stepping()) {
            prefilledFromSite = co_await std::move(core);
        } else {
            // The core goes on after the limit; its later steps still apply while live.
            QCoro::Task<bool> limited = limitedStep(std::move(core), m_clock, coreLimit, nullptr);
            prefilledFromSite = co_await std::move(limited);
        }
    } catch (...) {
        // Only noted here: the liveness check below must come before any write, whether the core
        // succeeded or not.
        coreFailed = true;
    }
    if (!live())
        co_return;
    absorbHydration([this, coreFailed] {
        if (coreFailed) {
            previewLoaded = true;
            // Only a new dive learns here that no dive came before it: an
            // existing dive keeps its stored repetitive flag, which a slow
            // open must not turn off for the next save.
            if (!isEditing()) {
                noPriorDive = true;
                repetitive = false;
            } else if (!detailLoaded && !sheetMessage) {
                // The general text is used only when the dive's record is not in and hydrateCore
                // has not already set a more exact message.
                sheetMessage = UiCopy::t("errDiveLoad");
            }
        }
        hydrating = false;
    });
    notify();
    // Started after the core, so that its site search can use the name applySitePrefill may have
    // put into siteQuery.
    [[maybe_unused]] auto lists = hydrateLists(*token, gen);
    // True only when hydrateCore found a site id in m_args, which prefillSiteLife relies on when
    // it dereferences it.
    if (prefilledFromSite) {
        [[maybe_unused]] auto life = prefillSiteLife(*token, gen);
    }
    // A new dive at a known place gets its temperatures without waiting for
    // the diver to change something.
    if (!isEditing()) {
        [[maybe_unused]] auto air = refreshAirTemp();
    }
}

// The caller must have checked m_args.siteId. A failed request gives false instead of an
// exception, so hydrateCore still goes on to the preview.
QCoro::Task<bool> DiveEditorState::prefillFromSite(QString token)
{
    QPointer<DiveEditorState> self(this);
    try {
        const SiteDetail site = co_await m_api.getSite(token, *m_args.siteId);
        if (!self || !self->m_mounted)
            co_return false;
        absorbHydration([this, &site] { applySitePrefill(site); });
        notify();
        // Site photos
        [[maybe_unused]] auto photos = copySitePhotos(site);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

// Species handed over in m_args are used at once and save the request. Otherwise the site id must
// be set, and the answer counts only while this load is live.
QCoro::Task<void> DiveEditorState::prefillSiteLife(QString token, int gen)
{
    QPointer<DiveEditorState> self(this);
    if (m_args.siteLife) {
        absorbHydration([this] { addSiteLife(*m_args.siteLife); });
        notify();
        co_return;
    }
    try {
        const SiteLife life = co_await m_api.getSiteLife(token, *m_args.siteId);
        if (!self || !self->isLiveLoad(gen))
            co_return;
        absorbHydration([this, &life] { addSiteLife(life); });
        notify();
    } catch (...) {
        // The sightings stay as they are.
    }
}

// Joins region and country and skips blank parts: " Zeeland " and "Netherlands" give "Zeeland,
// Netherlands", the region alone gives "Zeeland", and neither gives no value instead of an empty
// line.
std::optional<QString> DiveEditorState::placeLineFromSite(const SiteDetail &site) const
{
    const QString region = site.region ? site.region->trimmed() : QString();
    QString country = site.country ? site.country->name.trimmed() : QString();
    // The code is only a fallback for a missing country name, and an unknown code leaves the
    // country out.
    if (country.isEmpty() && site.countryCode) {
        if (const WorldCountry *row = countryByCode(*site.countryCode))
            country = row->name();
    }
    QStringList parts;
    for (const QString &part : {region, country}) {
        if (!part.isEmpty())
            parts << part;
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(", "));
}

// Measured fields are filled only while blank, so what the diver typed during the request stays.
// The site's id and place line are always taken over, its name and coordinates when it has them.
void DiveEditorState::applySitePrefill(const SiteDetail &site)
{
    // Relies on hydrateCore having applied logbookSettings before the prefill; the units chosen
    // here decide which numbers end up in the fields.
    const bool imp = logbookSettings.imperial();
    const bool fah = logbookSettings.fahrenheit();
    if (!site.name.isEmpty())
        siteQuery.setText(site.name);
    siteId = site.id;
    if (site.latitude)
        siteLat = site.latitude;
    if (site.longitude)
        siteLon = site.longitude;
    sitePlaceLine = placeLineFromSite(site);
    // The record holds metres and the factor turns them into feet for imperial settings: 18 m
    // becomes about 59 ft.
    if (blank(depth))
        writeMetric(depth, site.depthMeanM, imp ? kFeetPerMeter : 1.0, 1);
    if (blank(visHor))
        writeMetric(visHor, site.visibilityMeanM, imp ? kFeetPerMeter : 1.0, 1);
    if (site.currentTypical) {
        // A level without a matching option leaves the current as it was.
        if (auto key = conditionKeyForLevel(currentOptions(), *site.currentTypical))
            current = key;
    }
    // Stands before the return below, so that a site without conditions still has its notes
    // remembered.
    rememberCatalogNotes(site);
    if (!site.conditions)
        return;
    const SiteConditions &conditions = *site.conditions;
    if (blank(air))
        writeTemp(air, conditions.airCelsius, fah);
    if (blank(surface))
        writeTemp(surface, conditions.surfaceCelsius, fah);
    if (conditions.weatherLabel) {
        for (const ConditionOption &option : weatherOptions()) {
            // The site's weather is compared by its Dutch label, while the editor keeps the
            // option's key. The label must match exactly; without a match the weather stays
            // unchanged.
            if (*conditions.weatherLabel == QString::fromUtf8(option.dutch)) {
                weather = QString::fromLatin1(option.key);
                break;
            }
        }
    }
}

// Adds up to ten animals and then up to ten plants, leaving out taxa already listed. The cut comes
// before that check: when three of the first ten animals are present, seven are added and the
// eleventh does not move up.
void DiveEditorState::addSiteLife(const SiteLife &life)
{
    QSet<QString> present;
    for (const SightingDraft &sighting : std::as_const(sightings))
        present.insert(sighting.taxon.id);
    QList<SightingDraft> added;
    for (const QList<SiteLifeItem> *list : {&life.animals, &life.plants}) {
        for (const SiteLifeItem &item : list->mid(0, 10)) {
            const TaxonHit &taxon = item.taxon;
            if (present.contains(taxon.id))
                continue;
            // Recorded for added items too, so a taxon that stands in both lists is added once.
            present.insert(taxon.id);
            added.append(SightingDraft{taxon, std::nullopt, std::nullopt});
        }
    }
    // Returning here keeps sightingsFromSite unset when the site contributed nothing new.
    if (added.isEmpty())
        return;
    sightings.append(added);
    sightingsFromSite = true;
}

// A stepped load applies the dive's record first and asks for the rest afterwards; otherwise the
// record is requested together with settings, links, media and sightings. The result tells whether
// the site was prefilled, and is also false when the load is no longer live or the record was
// refused. Failures of settings, links or the preview are thrown on to bootstrap.
QCoro::Task<bool> DiveEditorState::hydrateCore(QString token, int gen)
{
    QPointer<DiveEditorState> self(this);
    const auto live = [self, gen] { return self && self->isLiveLoad(gen); };
    const std::optional<QString> id = m_args.existingDiveId;
    const bool stepLoad = stepping() && id;

    if (stepLoad) {
        bool loaded = false;
        std::exception_ptr failure;
        // Two tries at most: the first failure is followed by a pause of stepRetryDelay, the
        // second by the error message.
        for (int attempt = 0; attempt < 2 && !loaded; ++attempt) {
            if (!live())
                co_return false;
            try {
                const DiveDetail detail = co_await m_api.getDive(token, *id);
                if (!live())
                    co_return false;
                // Asked before applyExisting, so a refused record never gets into the form.
                if (!acceptsDive(detail))
                    co_return false;
                absorbHydration([this, &detail] { applyExisting(detail, false); });
                notify();
                loaded = true;
                // Early header photo of a stepped dive: a moment after its record.
                QPointer<DiveEditorState> early(this);
                // Another load may have begun by the time this fires, so the generation is checked
                // again before the photo starts.
                heroStartTimer = m_clock.start(steppingHeroDelay, [early, gen] {
                    if (early && early->m_mounted && early->isLiveLoad(gen))
                        early->startHeroPhoto();
                });
            } catch (...) {
                // Stored for the message after the last try. The pause has to sit outside the
                // handler as well, since C++ does not allow co_await inside a catch block.
                failure = std::current_exception();
            }
            if (loaded)
                break;
            if (!live())
                co_return false;
            if (attempt == 0)
                co_await pauseStep(stepRetryDelay, m_clock, nullptr);
        }
        if (!loaded) {
            if (live()) {
                const QString message = humanizeApiError(failure);
                absorbHydration([this, &message] { sheetMessage = message; });
                notify();
            }
            co_return false;
        }
    }
    if (!live())
        co_return false;

    // Started together; awaited in a fixed order.
    QCoro::Task<LogbookSettings> settingsTask = m_api.logbookSettings(token);
    QCoro::Task<QList<BuddyLinkItem>> linksTask = m_api.listBuddyLinks(token, QStringLiteral("accepted"));
    // These stay empty for a new dive, which has no id to ask for; diveTask also stays empty in a
    // stepped load, whose record is already applied.
    std::optional<QCoro::Task<QList<DiveMediaItem>>> mediaTask;
    std::optional<QCoro::Task<QList<DiveSighting>>> sightingsTask;
    std::optional<QCoro::Task<DiveDetail>> diveTask;
    if (id) {
        mediaTask.emplace(m_api.listDiveMedia(token, *id));
        sightingsTask.emplace(m_api.listSightings(token, *id));
        if (!stepLoad)
            diveTask.emplace(m_api.getDive(token, *id));
    }

    const LogbookSettings settings = co_await std::move(settingsTask);
    const QList<BuddyLinkItem> links = co_await std::move(linksTask);
    if (!live())
        co_return false;
    absorbHydration([this, &settings, &links] {
        logbookSettings = settings;
        setBuddyLinks(links);
    });
    notify();

    if (stepLoad) {
        // The running requests are handed over, so the preview below need not wait for media and
        // sightings.
        [[maybe_unused]] auto extrasLoading
            = applyExistingExtras(std::move(*mediaTask), std::move(*sightingsTask), gen);
        [[maybe_unused]] auto profilesLoading = loadProfiles(*id);
    } else if (diveTask) {
        std::optional<DiveDetail> detail;
        std::optional<QString> failure;
        // A failed record is kept as a message instead of being thrown, so that the preview is
        // still requested with the settings and links in place.
        try {
            detail = co_await std::move(*diveTask);
        } catch (const std::exception &error) {
            failure = humanizeApiError(error);
        }
        if (!live())
            co_return false;
        if (detail) {
            if (!acceptsDive(*detail))
                co_return false;
            absorbHydration([this, &detail] { applyExisting(*detail); });
            notify();
            // Started only once the record has been accepted, so media and sightings are not
            // applied for a refused dive.
            [[maybe_unused]] auto extrasLoading
                = applyExistingExtras(std::move(*mediaTask), std::move(*sightingsTask), gen);
        } else if (failure) {
            absorbHydration([this, &failure] { sheetMessage = failure; });
            notify();
        }
    }
    bool prefilled = false;
    if (!id && m_args.prefillFromSite && m_args.siteId) {
        prefilled = co_await prefillFromSite(token);
        if (!live())
            co_return false;
    }

    // Read only after the record or the prefill has been applied, so the preview is asked with the
    // loaded start time and duration.
    const std::optional<QString> exclude = editorDiveId();
    const QDateTime at = startedAt;
    const DivePreview answer = co_await m_api.divePreview(token, exclude, at, durationSeconds());
    if (!live())
        co_return false;
    absorbHydration([this, &answer] {
        preview = answer;
        previewLoaded = true;
        // Loading leaves the surface interval of an existing dive alone; only a new one has it
        // worked out here.
        if (!isEditing())
            recalcSurfaceInterval();
    });
    notify();
    [[maybe_unused]] auto dayLoading = loadDayPosition(gen);
    co_return prefilled;
}

// Takes over two running requests and applies both results or neither. When one fails, only the
// message is set, and the media and sightings already held stay.
QCoro::Task<void> DiveEditorState::applyExistingExtras(
    QCoro::Task<QList<DiveMediaItem>> media, QCoro::Task<QList<DiveSighting>> seen, int gen)
{
    QPointer<DiveEditorState> self(this);
    const auto live = [self, gen] { return self && self->isLiveLoad(gen); };
    std::optional<QString> failure;
    QList<DiveMediaItem> mediaList;
    QList<DiveSighting> sightingList;
    try {
        mediaList = co_await std::move(media);
        sightingList = co_await std::move(seen);
    } catch (const std::exception &error) {
        failure = humanizeApiError(error);
    }
    if (!live())
        co_return;
    absorbHydration([&] {
        if (failure) {
            sheetMessage = failure;
            return;
        }
        attachedMedia = mediaList;
        // The loaded list replaces the drafts, and each new draft carries its stored sighting's
        // id.
        sightings.clear();
        for (const DiveSighting &sighting : std::as_const(sightingList))
            sightings.append(SightingDraft{sighting.taxon, sighting.id, std::nullopt});
    });
    notify();
}

QCoro::Task<void> DiveEditorState::loadProfiles(QString id)
{
    QPointer<DiveEditorState> self(this);
    const int gen = m_loadGeneration;
    const std::optional<QString> token = m_session.accessToken;
    if (!token)
        co_return;
    try {
        const QList<DiveProfile> list = co_await m_api.listDiveProfiles(*token, id);
        // The dive id is compared as well as the generation, so profiles are not shown under a
        // dive they do not belong to.
        if (!self || !self->isLiveLoad(gen) || m_args.existingDiveId != id)
            co_return;
        absorbHydration([this, &list] {
            profiles = list;
            // Reset before summing, so a repeated load does not add to the old total: profiles of
            // 120 and 80 samples give 200, an empty list gives 0.
            profileSampleCount = 0;
            for (const DiveProfile &profile : list)
                profileSampleCount += profile.sampleCount;
            hasProfile = !list.isEmpty();
        });
        notify();
    } catch (...) {
        // The form works without the profile.
    }
}

// The level comes from the account's profile, or without a token from the stored onboarding
// choice, with basic when that was not completed. A failed request changes nothing.
QCoro::Task<void> DiveEditorState::applyDefaultLevel()
{
    QPointer<DiveEditorState> self(this);
    // Remembered to tell, after the request, whether the level was changed in the meantime.
    const QString before = level;
    QString chosen = QStringLiteral("basic");
    try {
        if (m_session.accessToken) {
            const ProfileMe profile = co_await m_api.getProfile(*m_session.accessToken);
            chosen = profile.defaultLogLevel;
        } else {
            const IntentPrefs intent = IntentStore(std::nullopt).load();
            if (intent.done)
                chosen = intent.level;
        }
    } catch (...) {
        co_return;
    }
    if (!self || !self->m_mounted)
        co_return;
    // A level other than these three, an empty one included, is ignored and the present level
    // stays.
    if (chosen != QLatin1String("basic") && chosen != QLatin1String("advanced")
        && chosen != QLatin1String("professional"))
        co_return;
    // A level the diver picked meanwhile stays, and a running save keeps the
    // level it started with: its draft and its created records follow one level.
    if (saving || level != before)
        co_return;
    absorbHydration([this, &chosen] { level = chosen; });
    notify();
}

// Joins the server's rows with matching markers into at most twelve hits. The search counts as
// current while siteSearchSeq has not moved since it began; a failed request leaves the earlier
// hits.
QCoro::Task<void> DiveEditorState::searchSites(QString text)
{
    if (!m_session.accessToken)
        co_return;
    QPointer<DiveEditorState> self(this);
    // Answers can come out of order: only the newest search's may show.
    const int seq = siteSearchSeq;
    QList<NamedEntity> server;
    try {
        server = co_await m_api.searchSites(*m_session.accessToken, text);
    } catch (...) {
        co_return;
    }
    if (!self || !self->m_mounted || self->siteSearchSeq != seq)
        co_return;
    // The page's markers answer too, so a site on the globe is found before
    // the server knows it (or without a matching server answer).
    const QString needle = text.trimmed().toLower();
    QList<NamedEntity> joined = server;
    for (const GlobeMarker &marker : std::as_const(m_args.sites)) {
        // An empty needle is contained in every label, so a blank search lets all markers through,
        // up to the limit below.
        if (!marker->label.toLower().contains(needle))
            continue;
        NamedEntity hit = namedEntity(marker->siteId, marker->label, marker->layer, marker->layer);
        hit.latitude = marker->position.latitude;
        hit.longitude = marker->position.longitude;
        joined.append(hit);
    }
    QList<NamedEntity> hits;
    QSet<QString> seen;
    for (const NamedEntity &hit : std::as_const(joined)) {
        if (hits.size() >= 12)
            break;
        // Server rows come first in the joined list, so for an id known to both the server's row
        // stays and the marker is skipped. Skipped rows do not count towards the twelve.
        if (seen.contains(hit.id))
            continue;
        seen.insert(hit.id);
        hits.append(hit);
    }
    absorbHydration([this, &hits] { siteHits = hits; });
    notify();
}

namespace {

// Catalogue rows as the category and trip fields list them: the field's kind
// as source and its name as the second line.
QList<NamedEntity> groupHits(const QList<NamedEntity> &rows, const char *kind)
{
    QList<NamedEntity> hits;
    // The kind serves both as the key of the label and as the source, by which hydrateRelatedNames
    // later recognises category rows.
    const QString label = UiCopy::t(kind);
    for (const NamedEntity &row : rows) {
        if (hits.size() >= 8)
            break;
        hits.append(namedEntity(row.id, row.name, QString::fromLatin1(kind), label));
    }
    return hits;
}

} // namespace

// Serves typing as well as loading, which passes an empty text. hydrateRelatedNames reads the
// dive's category name from the hits left here; a failed request keeps the earlier ones.
QCoro::Task<void> DiveEditorState::searchCategories(QString text)
{
    if (!m_session.accessToken)
        co_return;
    QPointer<DiveEditorState> self(this);
    QList<NamedEntity> rows;
    try {
        rows = co_await m_api.listCategories(*m_session.accessToken, text);
    } catch (...) {
        co_return;
    }
    if (!self || !self->m_mounted)
        co_return;
    const QList<NamedEntity> hits = groupHits(rows, "category");
    absorbHydration([this, &hits] { categoryHits = hits; });
    notify();
}

// Fills tripHits as searchCategories fills categoryHits, and the dive's trip gets its name from
// them in the same way.
QCoro::Task<void> DiveEditorState::searchTrips(QString text)
{
    if (!m_session.accessToken)
        co_return;
    QPointer<DiveEditorState> self(this);
    QList<NamedEntity> rows;
    try {
        rows = co_await m_api.listTrips(*m_session.accessToken, text);
    } catch (...) {
        co_return;
    }
    if (!self || !self->m_mounted)
        co_return;
    const QList<NamedEntity> hits = groupHits(rows, "trip");
    absorbHydration([this, &hits] { tripHits = hits; });
    notify();
}

// The delayed search while typing passes its number. Loading and adoption pass none, so their
// answers are not measured against operatorSearchSeq.
QCoro::Task<void> DiveEditorState::searchOperators(QString text, std::optional<int> gen)
{
    if (!m_session.accessToken)
        co_return;
    QPointer<DiveEditorState> self(this);
    QList<NamedEntity> rows;
    try {
        rows = co_await m_api.listOperators(*m_session.accessToken, text);
    } catch (...) {
        co_return;
    }
    if (!self || !self->m_mounted)
        co_return;
    if (gen && *gen != operatorSearchSeq)
        co_return;
    // Because of this cut a dive's school can be missing from the hits, and hydrateRelatedNames
    // then asks for the list again.
    rows = rows.mid(0, 8);
    absorbHydration([this, &rows] { operatorHits = rows; });
    notify();
}

// The four lists come first because hydrateRelatedNames looks up names in the hits they leave
// behind; the address book follows on its own.
QCoro::Task<void> DiveEditorState::hydrateLists(QString token, int gen)
{
    QPointer<DiveEditorState> self(this);
    const auto live = [self, gen] { return self && self->isLiveLoad(gen); };

    {
        // All four at once; each keeps its hits as they were when it fails.
        QCoro::Task<void> sites = searchSites(siteQuery.text());
        QCoro::Task<void> categories = searchCategories(QString());
        QCoro::Task<void> trips = searchTrips(QString());
        QCoro::Task<void> operators = searchOperators(QString());
        // All four are already running, so awaiting them in turn costs no more than the slowest.
        // Each one catches its own request failure and does not hold back the others.
        co_await std::move(sites);
        co_await std::move(categories);
        co_await std::move(trips);
        co_await std::move(operators);
    }
    if (!live())
        co_return;
    // Cleared before the address book is requested, so the list fields do not stay in their
    // loading state for it.
    absorbHydration([this] { listsLoading = false; });
    notify();
    scheduleDirectoryNearby();

    try {
        const QList<BuddyFiche> loaded = co_await m_api.listBuddyFiches(token, false);
        if (!live())
            co_return;
        absorbHydration([this, &loaded] {
            // The address book and the buddy field's first hits (buddy_picker.cpp).
            rememberFiches(loaded);
            buddyHits = hitsFromFiches(QString());
        });
        notify();
    } catch (...) {
        // A failed address book is passed over, and the steps below still run while the load is
        // live.
        if (!live())
            co_return;
    }
    if (!isEditing()) {
        // The computer of the diver's last dive, while the fields are blank.
        absorbHydration([this] { applyComputerSuggestion(); });
        notify();
    } else {
        // Awaited, so that the avatars are asked for only after the party names had their chance
        // to be filled in.
        co_await hydrateRelatedNames(token, gen);
    }
    // The avatars of the people the loaded dive names (buddy_picker.cpp).
    if (live())
        ensurePartyAvatars();
}

// Fills in the names for a dive's stored ids in three stages: the site from its record, then
// party, category and trip, and last the school. Text fields that are no longer blank keep their
// text.
QCoro::Task<void> DiveEditorState::hydrateRelatedNames(QString token, int gen)
{
    QPointer<DiveEditorState> self(this);
    const auto live = [self, gen] { return self && self->isLiveLoad(gen); };
    if (siteId) {
        try {
            const SiteDetail site = co_await m_api.getSite(token, *siteId);
            if (!live())
                co_return;
            absorbHydration([this, &site] {
                siteSource = site.source;
                siteLabel = site.name;
                sitePlaceLine = placeLineFromSite(site);
                // Coordinates the dive already has win; the site's record only fills a missing
                // one.
                if (!siteLat)
                    siteLat = site.latitude;
                if (!siteLon)
                    siteLon = site.longitude;
                if (blank(siteQuery))
                    setSiteQueryText(site.name);
                rememberCatalogNotes(site);
            });
            notify();
            // The record may be what gave the dive its position: the centres
            // nearby are asked again with it.
            if (live())
                scheduleDirectoryNearby();
        } catch (...) {
            // A failed site request does not end the function, as the remaining names do not
            // depend on it.
            if (!self)
                co_return;
        }
    }
    if (!live())
        co_return;
    absorbHydration([this] {
        fillPartyName(buddyId, buddyQuery);
        for (const auto &slot : extraParty)
            fillPartyName(slot->buddyId, *slot->query);
        // The name comes from the hits already loaded, without another request. When the id is not
        // among them, the field stays blank and the id is kept.
        if (categoryId && blank(categoryQuery)) {
            for (const NamedEntity &hit : std::as_const(categoryHits)) {
                if (hit.id == *categoryId && hit.source == QLatin1String("category")) {
                    categoryQuery.setText(hit.name);
                    break;
                }
            }
        }
        if (tripId && blank(tripQuery)) {
            for (const NamedEntity &hit : std::as_const(tripHits)) {
                if (hit.id == *tripId) {
                    tripQuery.setText(hit.name);
                    break;
                }
            }
        }
    });
    notify();

    // The dive's school, also when it is not among the first suggestions.
    if (!operatorId || !blank(operatorQuery))
        co_return;
    // A copy, because the diver may choose another school during the request below; the last check
    // compares operatorId with it.
    const QString wanted = *operatorId;
    const auto find = [&wanted](const QList<NamedEntity> &rows) -> std::optional<QString> {
        for (const NamedEntity &row : rows) {
            if (row.id == wanted)
                return row.name;
        }
        return std::nullopt;
    };
    // The loaded hits are tried first, and the second request is made only when the school is not
    // among them.
    std::optional<QString> name = find(operatorHits);
    if (!name) {
        QList<NamedEntity> all;
        const QString everything;
        try {
            all = co_await m_api.listOperators(token, everything);
        } catch (...) {
            // The field stays empty; the school id is kept.
        }
        if (!live())
            co_return;
        name = find(all);
    }
    // Typing meanwhile wins over the loaded name.
    if (!name || operatorId != wanted || !blank(operatorQuery))
        co_return;
    absorbHydration([this, &name] {
        // Label and text are set together, because onOperatorQuery drops the school id when there
        // is no label or it differs from the text.
        operatorLabel = name;
        operatorQuery.setText(*name);
    });
    notify();
}
