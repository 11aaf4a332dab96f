/*
 * Fills a dive form, reads it back in metric units and tracks its changes. The constructor
 * prefills it from the arguments and the list row, scheduleHydration starts the load, and
 * applyExisting writes the full detail over the prefill. A load such as loadDayPosition carries a
 * generation number and asks isLiveLoad before it writes, because the user may have closed the
 * editor or stepped on meanwhile; dispose ends that generation. Fields written from stored values
 * carry the metric number beside the shown text, and the unit readers prefer that number to
 * parsing. editSnapshot flattens the form into keyed texts, so that two moments can be compared.
 */
#include "features/dive_edit/state/dive_editor_state.h"

#include "api/account_records.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "data/checked_round.h"
#include "data/countries.h"
#include "data/format.h"
#include "data/logbook_prefs.h"
#include "data/onboarding_stores.h"
#include "data/place_search.h"
#include "editing/early_hero_photo.h"
#include "l10n/ui_copy.h"
#include "data/unit_factors.h"

#include <QLocale>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Shared by every editor: only the newest stepping editor loads.
int g_hydrationTicketCounter = 0;

// The longest gap still counted as a surface interval; the limit itself is included.
constexpr qint64 kTwelveHoursMs = 12LL * 3600 * 1000;

QString textOr(const std::optional<QString> &value, const QString &fallback)
{
    return value ? *value : fallback;
}

// An absent value becomes the word null, so a snapshot can tell it from a value that is present
// but empty.
QString nullText(const std::optional<QString> &value)
{
    return textOr(value, QStringLiteral("null"));
}

// True when the two times lie less than a minute apart, even across a minute boundary: 10:00:50
// and 10:01:20 match. An absent or invalid time matches nothing, not even another invalid one.
bool sameMinute(const std::optional<QDateTime> &a, const QDateTime &b)
{
    if (!a || !a->isValid() || !b.isValid())
        return false;
    const qint64 seconds = b.secsTo(*a);
    return seconds > -60 && seconds < 60;
}

// Dart-like text of a JSON value inside the extras' text form: texts bare,
// everything else as JSON.
QString extrasValueText(const boost::json::value &value)
{
    // Boost.JSON strings are UTF-8 with an explicit length, so the size is passed along instead of
    // relying on a terminator.
    if (value.is_string())
        return QString::fromUtf8(value.get_string().data(), qsizetype(value.get_string().size()));
    return QString::fromStdString(boost::json::serialize(value));
}

} // namespace

// ---- conditions ----

const QStringList &wetsuitSizes()
{
    // applyExisting compares stored suit texts with these entries letter by letter. Changing the
    // spelling of one makes dives saved with the old text fall out of the list.
    static const QStringList sizes
        = {QStringLiteral("Diveskin"), QStringLiteral("0.5 mm"), QStringLiteral("1 mm"), QStringLiteral("1.5 mm"),
            QStringLiteral("2 mm"), QStringLiteral("3 mm"), QStringLiteral("5 mm"), QStringLiteral("7 mm"),
            QStringLiteral("9 mm"), QStringLiteral("12 mm"), QStringLiteral("15 mm"), QStringLiteral("17 mm"),
            QStringLiteral("18 mm"), QStringLiteral("21 mm"), QStringLiteral("23 mm"), QStringLiteral("Other…")};
    return sizes;
}

// Whole minutes from the end of the previous dive to this start, rounded down: an end at 10:00:00
// and a start at 11:30:59 give 90. A start before that end, or more than twelve hours after it,
// gives none; exactly twelve hours gives 720.
std::optional<qint64> surfaceIntervalMinutes(const std::optional<QDateTime> &previousEnd, const QDateTime &start)
{
    if (!previousEnd || !previousEnd->isValid() || !start.isValid())
        return std::nullopt;
    const qint64 ms = previousEnd->msecsTo(start);
    if (ms < 0 || ms > kTwelveHoursMs)
        return std::nullopt;
    return ms / 60000;
}

// ---- rows ----

TankDraft::TankDraft(int rowPosition, quint32 argb, QObject *owner)
    : position(rowPosition)
    , color(argb)
    , size(new EditorText({}, owner))
    , startPressure(new EditorText({}, owner))
    , endPressure(new EditorText({}, owner))
    , workPressure(new EditorText({}, owner))
    , description(new EditorText({}, owner))
    , o2Percent(new EditorText(QStringLiteral("21"), owner))
    , ppo2(new EditorText({}, owner))
{ }

// Only size, start and end pressure count. The oxygen field starts at 21 in every row, so
// including it would make an untouched row look filled.
bool TankDraft::hasInput() const
{
    return !blank(*size) || !blank(*startPressure) || !blank(*endPressure);
}

PartySlot::PartySlot(QString slotRole, QString slotLabelKey, QString slotNewLabelKey, QObject *owner)
    : role(std::move(slotRole))
    , labelKey(std::move(slotLabelKey))
    , newLabelKey(std::move(slotNewLabelKey))
    , query(new EditorText({}, owner))
    , name(new EditorText({}, owner))
    , email(new EditorText({}, owner))
    , city(new EditorText({}, owner))
    , country(new EditorText({}, owner))
    , certification(new EditorText({}, owner))
    , certNumber(new EditorText({}, owner))
    , agency(new EditorText({}, owner))
{ }

// ---- the state ----

DiveEditorState::DiveEditorState(
    HttpKestrovaneApi &api, Session session, DiveEditorArgs args, SignInClock &clock, QObject *parent)
    : QObject(parent)
    , startedAt(QDateTime::currentDateTime())
    , compSource(QStringLiteral("manual"))
    , m_api(api)
    , m_session(std::move(session))
    , m_args(std::move(args))
    , m_clock(clock)
{
    // The index becomes the row's position, which later pairs it with the stored cylinder of the
    // same position and names its snapshot key, tank.0 to tank.2.
    const quint32 colors[3] = {0xFF14B8A6u, 0xFF1D4E89u, 0xFFD97706u};
    for (int i = 0; i < 3; ++i)
        tanks[size_t(i)] = std::make_unique<TankDraft>(i, colors[i], this);
    wireTankListeners();
    // The order of these slots matters: applyExisting addresses them by index, 0 for the second
    // buddy, 1 for the divemaster and 2 for the instructor.
    extraParty[0] = std::make_unique<PartySlot>(
        QStringLiteral("buddy"), QStringLiteral("diveSecondBuddy"), QStringLiteral("diveNewBuddy"), this);
    extraParty[1] = std::make_unique<PartySlot>(
        QStringLiteral("divemaster"), QStringLiteral("validationDmLabel"), QStringLiteral("diveNewDm"), this);
    extraParty[2] = std::make_unique<PartySlot>(QStringLiteral("instructor"),
        QStringLiteral("validationInstructorLabel"), QStringLiteral("diveNewInstructor"), this);
    watchSuggestedTemperatures();
    m_placeSearch = std::make_unique<PlaceSearch>(
        m_api, m_clock,
        [this](const QString &name) {
            // The query is built from the fields as they stand when the search asks for it. A name
            // "Blue Hole" with region "Gozo" is searched as "Blue Hole, Gozo"; a blank region adds
            // no comma.
            QString text = name;
            const QString region = siteRegion.text().trimmed();
            if (!region.isEmpty())
                text += QStringLiteral(", ") + region;
            return PlaceSearch::Query{
                text, resolvedCountryCode(siteCountryCode.value_or(QString()), siteCountry.text())};
        },
        [this](QList<GeoHit> hits) {
            geocoding = false;
            geocodeDone = true;
            geocodeHits = std::move(hits);
            notify();
        });

    const std::optional<DiveListItem> &seed = m_args.seed;
    // Id and label fall back to the list row separately, so an argument that brings only an id is
    // shown with the row's site name.
    siteId = m_args.siteId ? m_args.siteId : (seed ? seed->siteId : std::nullopt);
    siteLabel = m_args.siteLabel ? m_args.siteLabel : (seed ? seed->siteName : std::nullopt);
    setSiteQueryText(siteLabel.value_or(QString()));

    if (seed) {
        startedAt = seed->startedAt.toLocalTime();
        // Kept apart from startedAt, which the user can move; displayNumber compares the two to
        // decide whether the stored number still holds.
        loadedStartedAt = startedAt;
        loadedNumber = seed->number;
        visibility = seed->visibility;
        hasProfile = seed->hasProfile;
        heartCount = seed->heartCount;
        hearted = seed->hearted;
        // Written in metres before the logbook's units are known; the text
        // keeps its metric value, so a save never reads these metres as feet.
        if (seed->maxDepthM)
            depth.setValueText(formatInputDecimal(*seed->maxDepthM, 1), *seed->maxDepthM);
        // The field holds whole minutes, so odd seconds are lost here: 2710 s shows as 45, which
        // durationSeconds reads back as 2700.
        if (seed->durationS)
            minutes.setText(QString::number(clampedRound<qint64>(double(*seed->durationS) / 60.0)));
        if (seed->notes)
            notes.setText(*seed->notes);
        if (!seed->buddyIds.isEmpty()) {
            buddyId = seed->buddyIds.first();
            if (!seed->buddyNames.isEmpty())
                setBuddyQueryText(seed->buddyNames.first());
        }
    }

    for (const GlobeMarker &marker : std::as_const(m_args.sites)) {
        // Uses the resolved site id, which may come from the list row, while the coordinates below
        // are taken only for a site given in the arguments. The first matching marker wins in both
        // loops.
        if (siteId && marker->siteId == *siteId) {
            siteSource = marker->layer;
            break;
        }
    }
    for (const GlobeMarker &marker : std::as_const(m_args.sites)) {
        if (m_args.siteId && marker->siteId == *m_args.siteId) {
            siteLat = marker->position.latitude;
            siteLon = marker->position.longitude;
            break;
        }
    }

    // Must stay last in the constructor: everything filled in above belongs to the starting state
    // and should not look like an edit by the user.
    captureEditBaseline();
}

DiveEditorState::~DiveEditorState()
{
    dispose();
}

void DiveEditorState::setLogbookPrefs(LogbookPrefs *prefs)
{
    m_prefs = prefs;
}

// Can be called early and again by the destructor; m_mounted lets only the first call do the work.
// Timers and the place search are stopped here because their callbacks use this editor.
void DiveEditorState::dispose()
{
    if (!m_mounted)
        return;
    m_hydrationTimer.reset();
    m_siteSearchTimer.reset();
    m_placeSearch->cancel();
    m_nearbyTimer.reset();
    // Early header photo
    if (heroPhoto)
        heroPhoto->dispose();
    heroStartTimer.reset();
    // Moving the generation on makes isLiveLoad refuse the results of loads still waiting for an
    // answer.
    ++m_loadGeneration;
    m_mounted = false;
}

// A load may write only while the editor is mounted and no newer generation has begun. A stepping
// editor must also hold the newest ticket, so one that has been stepped past drops its late
// answers.
bool DiveEditorState::isLiveLoad(int gen) const
{
    return m_mounted && gen == m_loadGeneration && (!stepping() || m_hydrationTicket == g_hydrationTicketCounter);
}

// A stepping editor waits before it loads, so that paging quickly through dives does not start a
// load for each one; any other editor loads on the next turn of the event loop.
void DiveEditorState::scheduleHydration()
{
    if (!stepping()) {
        // From the event loop: the page is shown before any request starts.
        QTimer::singleShot(0, this, [this] {
            if (m_mounted) {
                [[maybe_unused]] auto loading = bootstrap();
            }
        });
        // Early header photo: at once, before the first frame.
        startHeroPhoto();
        return;
    }
    // If editor A takes ticket 1 and editor B then takes 2, A's timer finds 1 against a counter of
    // 2 and starts nothing.
    m_hydrationTicket = ++g_hydrationTicketCounter;
    m_hydrationTimer = m_clock.start(steppingStartDelay, [this] {
        // The timer is stopped by dispose, so this editor still exists.
        if (!m_mounted || m_hydrationTicket != g_hydrationTicketCounter)
            return;
        [[maybe_unused]] auto loading = bootstrap();
    });
}

// ---- derived values ----

std::optional<QString> DiveEditorState::editorDiveId() const
{
    // A new dive has no id until it is saved, and from then on answers with savedDiveId.
    return m_args.existingDiveId ? m_args.existingDiveId : savedDiveId;
}

// An unknown owner or an unknown user counts as the user's own dive; only two known ids that
// differ make it someone else's.
bool DiveEditorState::ownDive() const
{
    const std::optional<QString> owner = m_args.seed ? m_args.seed->ownerId : std::nullopt;
    if (!owner || !m_session.userId)
        return true;
    return *owner == *m_session.userId;
}

qint64 DiveEditorState::displayNumber() const
{
    if (isEditing() && loadedNumber) {
        // The stored number holds while the start has moved by less than a minute. Moving an own
        // dive further can change its place in the logbook, so the preview's number takes over;
        // another diver's dive keeps the stored one whatever its start.
        const bool sameStart = loadedStartedAt && std::llabs(loadedStartedAt->msecsTo(startedAt)) < 60'000;
        if (sameStart || !ownDive())
            return *loadedNumber;
    }
    return preview.number;
}

bool DiveEditorState::logbookImperial() const
{
    return m_prefs ? m_prefs->imperial() : logbookSettings.imperial();
}

bool DiveEditorState::logbookFahrenheit() const
{
    return m_prefs ? m_prefs->fahrenheit() : logbookSettings.fahrenheit();
}

// A unit chosen for this entry wins over the logbook's. The unit readers and the field writers
// must both go through here, or a typed number would be read in a different unit from the one
// shown.
bool DiveEditorState::imperial() const
{
    return entryImperial.value_or(logbookImperial());
}

bool DiveEditorState::fahrenheit() const
{
    return entryFahrenheit.value_or(logbookFahrenheit());
}

bool DiveEditorState::showTripField() const
{
    return level == QLatin1String("advanced") || level == QLatin1String("professional");
}

bool DiveEditorState::showLoadChrome() const
{
    return hydrating || saving || listsLoading;
}

// Saving outranks hydrating, which outranks the lists. The last key is also what comes back when
// nothing is running, so showLoadChrome has to be asked first.
QString DiveEditorState::loadChromeKey() const
{
    if (saving)
        return QStringLiteral("dive-saving");
    if (hydrating)
        return QStringLiteral("dive-hydrating");
    return QStringLiteral("dive-lists-loading");
}

bool DiveEditorState::canCopyPrevious() const
{
    if (readOnly())
        return false;
    return preview.lastSiteName || preview.lastCategoryName || preview.lastTripName || preview.lastOperatorName
        || preview.lastMaxDepthM || preview.lastMeanDepthM || preview.lastDurationS || preview.lastStopTimeS;
}

// The place among the day's dives, from one of three sources: the preview for a new dive, a count
// over the day's peers when the caller gave them, else the pair loadDayPosition fetched, as long
// as the start is still within a minute of the one it was fetched for.
std::optional<std::pair<qint64, qint64>> DiveEditorState::dayPosition() const
{
    if (!isEditing())
        return std::make_pair(preview.dayIndex, preview.dayTotal);
    if (m_args.dayPeers && !m_args.dayPeers->isEmpty()) {
        const QString &self = *m_args.existingDiveId;
        const std::optional<QString> owner = m_args.seed ? m_args.seed->ownerId : std::nullopt;
        const QDate day = startedAt.toLocalTime().date();
        qint64 before = 0;
        qint64 counted = 0;
        for (const DiveListItem &peer : std::as_const(*m_args.dayPeers)) {
            // The peer list may hold this dive with its old start. It is left out here and added
            // back as the 1 in both results.
            if (peer.id == self)
                continue;
            // A peer is dropped only when both owners are known and differ.
            if (owner && peer.ownerId && *peer.ownerId != *owner)
                continue;
            if (peer.startedAt.toLocalTime().date() != day)
                continue;
            ++counted;
            // With this dive at 11:00 and peers at 09:00 and 14:00, one lies before and two are
            // counted, giving 2 of 3. Peers with the very same start are ordered by id, so two
            // such dives never claim the same place.
            const qint64 delta = peer.startedAt.msecsTo(startedAt);
            if (delta > 0 || (delta == 0 && peer.id < self))
                ++before;
        }
        return std::make_pair(1 + before, 1 + counted);
    }
    if (dayPos && sameMinute(dayPosAt, startedAt))
        return dayPos;
    return std::nullopt;
}

QString DiveEditorState::diveNumberText() const
{
    const QString language = UiCopy::boundLanguage();
    // Only the order and punctuation of day and month are chosen here; the month name itself comes
    // from the date locale.
    const QString pattern = language == QLatin1String("en") ? QStringLiteral("MMM d")
        : language == QLatin1String("de")                   ? QStringLiteral("d. MMM")
                                                            : QStringLiteral("d MMM");
    const QString date = QLocale(dateLocaleName()).toString(startedAt.toLocalTime().date(), pattern);
    const QString number = QString::number(displayNumber());
    if (const auto position = dayPosition()) {
        return UiCopy::t("diveNumberDay",
            {{"number", number}, {"dayIndex", QString::number(position->first)},
                {"dayTotal", QString::number(position->second)}, {"date", date}});
    }
    return UiCopy::t("diveNumberOnDate", {{"number", number}, {"date", date}});
}

// Accepts whole minutes only: "45" gives 2700, while a blank field or "45.5" gives none.
std::optional<qint64> DiveEditorState::durationSeconds() const
{
    bool ok = false;
    const qint64 whole = minutes.text().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return whole * 60;
}

// ---- unit readers ----

std::optional<double> DiveEditorState::parseMeters(const EditorText &field) const
{
    // A field the editor filled still carries its exact metric value. Parsing the text instead
    // would drift: 18.3 m shows as 60.0 ft, which reads back as 18.288 m.
    if (const auto written = field.writtenValue())
        return written;
    const auto value = parseLocaleNumber(field.text());
    if (!value)
        return std::nullopt;
    return imperial() ? *value * kMetersPerFoot : *value;
}

std::optional<double> DiveEditorState::parseCelsius(const EditorText &field) const
{
    if (const auto written = field.writtenValue())
        return written;
    const auto value = parseLocaleNumber(field.text());
    if (!value)
        return std::nullopt;
    // The same order as for metres, with the unit taken from fahrenheit(), which is chosen
    // separately from imperial(): 77 typed in Fahrenheit gives 25.
    return fahrenheit() ? (*value - 32.0) * 5.0 / 9.0 : *value;
}

std::optional<double> DiveEditorState::parsePressure(const EditorText &field) const
{
    if (const auto written = field.writtenValue())
        return written;
    const auto value = parseLocaleNumber(field.text());
    if (!value)
        return std::nullopt;
    // Typed pressures end up in bar: 3000 psi is about 207 bar.
    return imperial() ? *value / kPsiPerBar : *value;
}

std::optional<double> DiveEditorState::parseLiters(const EditorText &field) const
{
    if (const auto written = field.writtenValue())
        return written;
    const auto value = parseLocaleNumber(field.text());
    if (!value)
        return std::nullopt;
    // The inverse of the conversion fillTank uses to show a cylinder size; both must keep the same
    // factor.
    return imperial() ? *value / kCuFtPerLiter : *value;
}

// ---- edit tracking ----

bool DiveEditorState::tracksEdits() const
{
    return stepping() && !readOnly();
}

// The order is a contract with editSnapshotKeys: editSnapshot pairs the two lists by index. A
// field added to only one of them, or at a different place, shifts each text after it onto the
// wrong key.
QList<EditorText *> DiveEditorState::snapshotTexts() const
{
    // Reading the snapshot changes nothing, but the list hands out plain pointers, which a const
    // method cannot form from its own members without the cast.
    auto *self = const_cast<DiveEditorState *>(this);
    return {&self->siteQuery, &self->buddyQuery, &self->siteName, &self->buddyName, &self->siteCountry,
        &self->siteRegion, &self->siteWater, &self->buddyEmail, &self->buddyCity, &self->buddyCountry, &self->buddyCert,
        &self->depth, &self->meanDepth, &self->minutes, &self->notes, &self->water, &self->air, &self->suit,
        &self->visHor, &self->visVer, &self->surface, &self->weight, &self->siteLatText, &self->siteLonText,
        &self->categoryQuery, &self->tripQuery, &self->operatorQuery, &self->operatorName, &self->operatorCity,
        &self->operatorCountry, &self->operatorAddress, &self->si, &self->stop, &self->price, &self->otherGear,
        &self->compSource, &self->compModel, &self->compSerial};
}

QStringList DiveEditorState::editSnapshotKeys()
{
    QStringList keys;
    // The text fields must come first in this list, since their index here is their index in
    // snapshotTexts. The prefix keeps them apart from the plain keys that follow.
    for (const char *field : {"siteQuery", "buddyQuery", "siteName", "buddyName", "siteCountry", "siteRegion",
             "siteWater", "buddyEmail", "buddyCity", "buddyCountry", "buddyCert", "depth", "meanDepth", "minutes",
             "notes", "water", "air", "suit", "visHor", "visVer", "surface", "weight", "siteLatText", "siteLonText",
             "categoryQuery", "tripQuery", "operatorQuery", "operatorName", "operatorCity", "operatorCountry",
             "operatorAddress", "si", "stop", "price", "otherGear", "compSource", "compModel", "compSerial"})
        keys << QStringLiteral("text.") + QLatin1String(field);
    // These names are repeated as literals in editSnapshot, so a renamed or added key has to
    // change in both places.
    for (const char *key : {"started", "visibility", "siteId", "buddyId", "diveType", "rating", "current", "sea",
             "weather", "tissue", "categoryId", "tripId", "operatorId", "currency", "wetsuit", "altitude", "repetitive",
             "siteLat", "siteLon", "siteCountryCode", "buddyCountryCode", "operatorCountryCode", "gear", "media",
             "attached", "sightings", "import", "buddyPhoto", "extras", "tank.0", "tank.1", "tank.2", "party"})
        keys << QLatin1String(key);
    return keys;
}

EditSnapshot DiveEditorState::editSnapshot() const
{
    EditSnapshot snap;
    const QStringList keys = editSnapshotKeys();
    const QList<EditorText *> texts = snapshotTexts();
    for (qsizetype i = 0; i < texts.size(); ++i)
        snap.insert(keys.at(i), normEditText(texts.at(i)->text()));

    // Five decimals are roughly a metre on the ground, so smaller differences in a coordinate do
    // not count as an edit.
    const auto coord
        = [](const std::optional<double> &value) { return value ? QString::number(*value, 'f', 5) : QString(); };
    // Whole minutes since the epoch: a change of seconds within the same minute leaves the
    // snapshot equal.
    snap.insert(QStringLiteral("started"), QString::number(startedAt.toMSecsSinceEpoch() / 60000));
    snap.insert(QStringLiteral("visibility"), visibility);
    snap.insert(QStringLiteral("siteId"), siteId.value_or(QString()));
    snap.insert(QStringLiteral("buddyId"), buddyId.value_or(QString()));
    snap.insert(QStringLiteral("diveType"), diveType);
    snap.insert(QStringLiteral("rating"), rating ? QString::number(*rating) : QStringLiteral("null"));
    snap.insert(QStringLiteral("current"), nullText(current));
    snap.insert(QStringLiteral("sea"), nullText(sea));
    snap.insert(QStringLiteral("weather"), nullText(weather));
    snap.insert(QStringLiteral("tissue"), tissueModel);
    snap.insert(QStringLiteral("categoryId"), nullText(categoryId));
    snap.insert(QStringLiteral("tripId"), nullText(tripId));
    snap.insert(QStringLiteral("operatorId"), nullText(operatorId));
    snap.insert(QStringLiteral("currency"), currency);
    snap.insert(QStringLiteral("wetsuit"), nullText(wetsuit));
    snap.insert(QStringLiteral("altitude"), nullText(altitude));
    snap.insert(QStringLiteral("repetitive"), repetitive ? QStringLiteral("true") : QStringLiteral("false"));
    snap.insert(QStringLiteral("siteLat"), coord(siteLat));
    snap.insert(QStringLiteral("siteLon"), coord(siteLon));
    snap.insert(QStringLiteral("siteCountryCode"), nullText(siteCountryCode));
    snap.insert(QStringLiteral("buddyCountryCode"), nullText(buddyCountryCode));
    snap.insert(QStringLiteral("operatorCountryCode"), nullText(operatorCountryCode));
    // Sorted on a copy, so ticking the same gear in another order is no edit. Media, attached
    // items and sightings keep their order below, where a reorder does count.
    QStringList gearKeys = gear;
    gearKeys.sort();
    snap.insert(QStringLiteral("gear"), gearKeys.join(QLatin1Char(',')));
    QStringList media;
    for (const PendingMedia &item : pendingMedia)
        media << textOr(item.sourceMediaId, item.fileName);
    snap.insert(QStringLiteral("media"), media.join(QLatin1Char('|')));
    QStringList attached;
    for (const DiveMediaItem &item : attachedMedia)
        attached << item.id;
    snap.insert(QStringLiteral("attached"), attached.join(QLatin1Char('|')));
    QStringList seen;
    for (const SightingDraft &sighting : sightings)
        seen << sighting.taxon.id + QLatin1Char(':')
                + (sighting.photo ? sighting.photo->fileName : QStringLiteral("null"));
    snap.insert(QStringLiteral("sightings"), seen.join(QLatin1Char('|')));
    snap.insert(QStringLiteral("import"), pendingDump ? QString::number(pendingDump->size()) : QStringLiteral("null"));
    snap.insert(QStringLiteral("buddyPhoto"), buddyPhoto ? buddyPhoto->fileName : QStringLiteral("null"));
    QStringList extraParts;
    for (const auto &entry : extras)
        extraParts << QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size())) + QStringLiteral(": ")
                + extrasValueText(entry.value());
    snap.insert(QStringLiteral("extras"), QLatin1Char('{') + extraParts.join(QStringLiteral(", ")) + QLatin1Char('}'));
    for (const auto &tank : tanks) {
        const QStringList parts = {normEditText(tank->size->text()), normEditText(tank->startPressure->text()),
            normEditText(tank->endPressure->text()), normEditText(tank->workPressure->text()),
            tank->description->text().trimmed(), normEditText(tank->o2Percent->text()),
            normEditText(tank->ppo2->text()), tank->material, tank->gas};
        snap.insert(QStringLiteral("tank.%1").arg(tank->position), parts.join(QLatin1Char('|')));
    }
    QStringList partyParts;
    for (const auto &slot : extraParty) {
        partyParts << slot->role + QLatin1Char(':') + nullText(slot->buddyId) + QLatin1Char(':')
                + slot->query->text().trimmed() + QLatin1Char(':')
                + (slot->photoBytes ? QString::number(slot->photoBytes->size()) : QStringLiteral("null"));
    }
    snap.insert(QStringLiteral("party"), partyParts.join(QLatin1Char('|')));
    return snap;
}

// ---- writing into the form ----

void DiveEditorState::setSiteQueryText(const QString &text)
{
    // Written by the editor: no search starts (the site field only searches on typing).
    siteQuery.setText(text);
}

void DiveEditorState::setBuddyQueryText(const QString &text)
{
    buddyQuery.setText(text);
}

// An absent value leaves the field as it was instead of clearing it. The text is converted and
// rounded for display, while the unrounded metric value travels with it for the unit readers.
void DiveEditorState::writeMetric(EditorText &field, std::optional<double> metric, double factor, int decimals)
{
    if (!metric)
        return;
    field.setValueText(formatInputDecimal(*metric * factor, decimals), *metric);
}

void DiveEditorState::writeTemp(EditorText &field, std::optional<double> celsius, bool useFahrenheit)
{
    if (!celsius)
        return;
    field.setValueText(formatTempValue(useFahrenheit, *celsius, 1), *celsius);
}

// Guards against a detail that belongs to another dive; a new dive has no existing id and accepts
// none.
bool DiveEditorState::acceptsDive(const DiveDetail &detail) const
{
    return m_args.existingDiveId && detail.id == *m_args.existingDiveId;
}

// Writes the stored dive over the prefill. Absent values are not treated alike: ids, rating,
// weather and notes are replaced even by nothing, while most names and measurements keep what the
// form already shows.
void DiveEditorState::applyExisting(const DiveDetail &d, bool loadProfilesNow)
{
    detailLoaded = true;
    const bool imp = imperial();
    const bool fah = fahrenheit();
    const double lengthFactor = imp ? kFeetPerMeter : 1.0;

    startedAt = d.startedAt.toLocalTime();
    loadedStartedAt = startedAt;
    visibility = d.visibility;
    level = d.logLevel;
    // A detail without a number must not wipe the one the list row gave.
    if (d.number)
        loadedNumber = d.number;
    siteId = d.siteId;
    siteLat = d.siteLatitude;
    siteLon = d.siteLongitude;
    qint64 samples = 0;
    bool anyComputerProfile = false;
    for (const DiveComputerInfo &computer : d.computers) {
        samples += computer.sampleCount;
        anyComputerProfile = anyComputerProfile || computer.sampleCount > 0;
    }
    // Either sign is enough: the dive's own flag or a computer that reports samples.
    hasProfile = d.hasProfile || anyComputerProfile;
    profileSampleCount = samples;
    if (loadProfilesNow) {
        // The QCoro task runs on after its handle is dropped, so the form is filled without
        // waiting for the profiles.
        [[maybe_unused]] auto loading = loadProfiles(d.id);
    }
    extras = d.extras;
    rating = d.rating;
    repetitive = d.repetitive;
    // The dive type lives among the extras; a value that is missing or not a text leaves the
    // current type.
    if (const auto *type = d.extras.if_contains("dive_type"); type && type->is_string())
        diveType = QString::fromStdString(std::string(type->get_string()));
    categoryId = d.categoryId;
    tripId = d.tripId;
    operatorId = d.operatorId;
    if (d.operatorName && !d.operatorName->isEmpty()) {
        operatorLabel = d.operatorName;
        operatorQuery.setText(*d.operatorName);
    }
    if (d.categoryName && !d.categoryName->isEmpty())
        categoryQuery.setText(*d.categoryName);
    if (d.tripName && !d.tripName->isEmpty())
        tripQuery.setText(*d.tripName);
    if (d.tissueModel)
        tissueModel = *d.tissueModel;
    notes.setText(d.notes.value_or(QString()));
    if (d.siteName && !d.siteName->isEmpty()) {
        siteLabel = d.siteName;
        setSiteQueryText(*d.siteName);
    }
    writeMetric(depth, d.maxDepthM, lengthFactor, 1);
    writeMetric(meanDepth, d.meanDepthM, lengthFactor, 1);
    if (d.durationS)
        minutes.setText(QString::number(clampedRound<qint64>(double(*d.durationS) / 60.0)));
    writeTemp(water, d.waterTempC, fah);
    writeTemp(air, d.airTempC, fah);
    writeTemp(surface, d.surfaceTempC, fah);
    writeMetric(visHor, d.visibilityHorM, lengthFactor, 1);
    writeMetric(visVer, d.visibilityVerM, lengthFactor, 1);
    writeMetric(weight, d.weightKg, imp ? kPoundsPerKg : 1.0, 1);
    if (d.surfaceIntervalS)
        si.setText(QString::number(clampedRound<qint64>(double(*d.surfaceIntervalS) / 60.0)));
    if (d.stopTimeS)
        stop.setText(QString::number(clampedRound<qint64>(double(*d.stopTimeS) / 60.0)));
    if (d.priceAmount)
        price.setText(formatInputNumber(*d.priceAmount, 2));
    if (d.priceCurrency && !d.priceCurrency->isEmpty())
        currency = *d.priceCurrency;
    // The sea state has two sources. The numeric wave size is tried first and the text after it,
    // so a text that matches an option wins over the number.
    if (d.current) {
        if (auto key = conditionKeyForLevel(currentOptions(), *d.current))
            current = key;
    }
    if (d.wavesize) {
        if (auto key = conditionKeyForLevel(waveOptions(), *d.wavesize))
            sea = key;
    }
    if (auto key = matchConditionKey(waveOptions(), d.seaState))
        sea = key;
    weather = matchConditionKey(weatherOptions(), d.weather);
    if (d.suit && !d.suit->isEmpty()) {
        suit.setText(*d.suit);
        // The stored text stays in the suit field, but the picker gets a value only when the text
        // is exactly one of the listed sizes.
        wetsuit = wetsuitSizes().contains(*d.suit) ? d.suit : std::nullopt;
    }
    // Texts no option holds (another app's words) are kept for the save.
    const auto unmatched = [](const std::optional<QString> &text, bool matched) -> std::optional<QString> {
        if (matched || !text || text->trimmed().isEmpty())
            return std::nullopt;
        return text;
    };
    storedWeather = unmatched(d.weather, weather.has_value());
    // Matched again on the text alone, because sea may have been set by the wave size; testing sea
    // here would lose words that no option holds.
    storedSeaState = unmatched(d.seaState, matchConditionKey(waveOptions(), d.seaState).has_value());
    storedSuit = unmatched(d.suit, wetsuit.has_value());
    loadedSea = sea;

    // Buddies: the detail's, else the list row's while the detail names none.
    const std::optional<DiveListItem> &seed = m_args.seed;
    if (!d.buddyIds.isEmpty()) {
        buddyId = d.buddyIds.first();
        // Ids and names are parallel lists, but names can be missing. The list row's name then
        // fills in for the same position.
        if (!d.buddyNames.isEmpty())
            setBuddyQueryText(d.buddyNames.first());
        else if (seed && !seed->buddyNames.isEmpty())
            setBuddyQueryText(seed->buddyNames.first());
    } else if (seed && !seed->buddyIds.isEmpty()) {
        buddyId = seed->buddyIds.first();
        if (!seed->buddyNames.isEmpty())
            setBuddyQueryText(seed->buddyNames.first());
    }
    if (d.buddyIds.size() >= 2) {
        PartySlot &second = *extraParty[0];
        second.buddyId = d.buddyIds.at(1);
        if (d.buddyNames.size() >= 2)
            second.query->setText(d.buddyNames.at(1));
        else if (seed && seed->buddyNames.size() >= 2)
            second.query->setText(seed->buddyNames.at(1));
    }
    // The detail gives only ids for these two roles. Their names are filled from the party below,
    // which finds a slot by its id, so the ids have to be set first.
    if (d.divemasterId)
        extraParty[1]->buddyId = d.divemasterId;
    if (d.instructorId)
        extraParty[2]->buddyId = d.instructorId;

    // Three kinds of entry: a wetsuit with a thickness, free text under other, and plain items
    // whose value is absent or "true". A wetsuit without a value falls through to the plain items.
    // The contains check keeps a repeated application from listing an item twice.
    for (const DiveGearEntry &item : d.gearItems) {
        if (item.key == QLatin1String("wetsuit") && item.value && !item.value->isEmpty()) {
            if (wetsuitSizes().contains(*item.value))
                wetsuit = item.value;
        } else if (item.key == QLatin1String("other") && item.value) {
            otherGear.setText(*item.value);
        } else if (!item.value || *item.value == QLatin1String("true")) {
            if (!gear.contains(item.key))
                gear.append(item.key);
        }
    }

    party = d.party;
    for (const PartyMember &member : d.party) {
        // The first buddy already has a field of their own and must not take a party slot as well.
        if (member.role == QLatin1String("buddy") && buddyId && member.buddyId == *buddyId)
            continue;
        for (const auto &slot : extraParty) {
            // Id and role must both match, since one person can hold two roles. A name already in
            // the slot is kept.
            if (slot->buddyId && *slot->buddyId == member.buddyId && slot->role == member.role
                && slot->query->text().trimmed().isEmpty())
                slot->query->setText(member.name);
        }
    }

    heartCount = d.heartCount;
    hearted = d.hearted;
    heartNames = d.heartNames;
    if (!d.computers.isEmpty()) {
        const DiveComputerInfo &first = d.computers.first();
        if (first.source && !first.source->isEmpty())
            compSource.setText(*first.source);
        if (first.model)
            compModel.setText(*first.model);
        if (first.serial)
            compSerial.setText(*first.serial);
    }
    // Cylinders are matched by their stored position, not by their place in the list: a dive with
    // only position 2 fills the third row and leaves the others alone.
    for (const auto &row : tanks) {
        for (const DiveCylinder &cylinder : d.cylinders) {
            if (cylinder.position == row->position) {
                fillTank(*row, cylinder);
                break;
            }
        }
    }
}

void DiveEditorState::fillTank(TankDraft &row, const DiveCylinder &cylinder)
{
    const bool imp = imperial();
    if (cylinder.sizeL) {
        const double shown = imp ? *cylinder.sizeL * kCuFtPerLiter : *cylinder.sizeL;
        row.size->setValueText(formatInputNumber(shown, 1), *cylinder.sizeL);
    }
    // Shown without decimals, so 200 bar reads 2901 psi in imperial units; the exact bar value
    // stays attached for parsePressure.
    const auto pressure = [&](EditorText *field, const std::optional<double> &bar) {
        if (bar)
            field->setValueText(formatInputNumber(imp ? *bar * kPsiPerBar : *bar, 0), *bar);
    };
    pressure(row.startPressure, cylinder.startBar);
    pressure(row.endPressure, cylinder.endBar);
    pressure(row.workPressure, cylinder.workPressureBar);
    if (cylinder.material && !cylinder.material->isEmpty())
        row.material = *cylinder.material;
    if (cylinder.description && !cylinder.description->isEmpty())
        row.description->setText(*cylinder.description);
    if (cylinder.o2) {
        // Oxygen is stored as a fraction here: 0.32 becomes 32 and nitrox. One point either side
        // of 21 is still air, so 0.22 becomes 22 and stays air.
        const qint64 percent = clampedRound<qint64>(*cylinder.o2 * 100.0);
        row.o2Percent->setText(QString::number(percent));
        row.gas = std::llabs(percent - 21) > 1 ? QStringLiteral("nitrox") : QStringLiteral("air");
    }
}

// Replaces the interval text from the preview and the current start. With no earlier dive in range
// the repetitive mark is cleared too; with one, the minutes are written only while the dive is
// marked repetitive.
void DiveEditorState::recalcSurfaceInterval()
{
    const std::optional<QDateTime> previousEnd
        = preview.previousEndedAt ? std::optional(preview.previousEndedAt->toLocalTime()) : std::nullopt;
    const auto interval = surfaceIntervalMinutes(previousEnd, startedAt);
    if (!interval) {
        si.setText(QString());
        repetitive = false;
        noPriorDive = true;
    } else {
        noPriorDive = false;
        si.setText(repetitive ? QString::number(*interval) : QString());
    }
    notify();
}

void DiveEditorState::rememberCatalogNotes(const SiteDetail &site)
{
    rememberCatalogNotes(site.catalog ? site.catalog->notes : std::nullopt);
}

// Keeps at most 800 characters of the site's notes and copies them into the dive's notes only when
// those are blank. A site without notes clears the remembered text but leaves the dive's notes
// alone.
void DiveEditorState::rememberCatalogNotes(const std::optional<QString> &text)
{
    const QString trimmed = text ? text->trimmed() : QString();
    if (trimmed.isEmpty()) {
        catalogNotes.reset();
        return;
    }
    catalogNotes = trimmed.left(800);
    if (blank(notes))
        notes.setText(*catalogNotes);
}

void DiveEditorState::fillPartyName(const std::optional<QString> &id, EditorText &field)
{
    // Fills only an empty field, so a name typed or loaded earlier survives.
    if (!id || !field.text().trimmed().isEmpty())
        return;
    std::optional<QString> name;
    for (const NamedEntity &hit : std::as_const(buddyHits)) {
        if (hit.id == *id) {
            name = hit.name;
            break;
        }
    }
    if (!name) {
        // The second place to look, used when the search hits do not hold the id; if neither knows
        // it, the field stays empty.
        for (const BuddyFiche &fiche : std::as_const(fiches)) {
            if (fiche.id == *id) {
                name = fiche.name;
                break;
            }
        }
    }
    if (!name)
        return;
    if (&field == &buddyQuery)
        setBuddyQueryText(*name);
    else
        field.setText(*name);
}

// Works out the dive's place in its day from three previews: at the start of the day, at the dive
// and at the end of the day. Needed only when editing an own dive without day peers, the case
// dayPosition cannot count itself.
QCoro::Task<void> DiveEditorState::loadDayPosition(int gen)
{
    QPointer<DiveEditorState> self(this);
    const std::optional<QString> token = m_session.accessToken;
    if (!token || !isEditing() || (m_args.dayPeers && !m_args.dayPeers->isEmpty()) || !ownDive())
        co_return;
    if (dayPos && sameMinute(dayPosAt, startedAt))
        co_return;
    // Fixed before the first wait, so the answers can be checked against the start they were asked
    // for.
    const QDateTime at = startedAt;
    const QDate day = at.toLocalTime().date();
    const QDateTime dayStart = day.startOfDay();
    // Derived from the next calendar day rather than by adding 24 hours, because a day with a
    // clock change is shorter or longer.
    const QDateTime dayEnd = day.addDays(1).startOfDay().addMSecs(-1);
    const std::optional<QString> exclude = m_args.existingDiveId;
    try {
        // All three requests start before the first wait and so run side by side instead of one
        // after another.
        QCoro::Task<DivePreview> startTask = m_api.divePreview(*token, exclude, dayStart);
        QCoro::Task<DivePreview> diveTask = m_api.divePreview(*token, exclude, at);
        QCoro::Task<DivePreview> endTask = m_api.divePreview(*token, exclude, dayEnd);
        const DivePreview first = co_await std::move(startTask);
        const DivePreview middle = co_await std::move(diveTask);
        const DivePreview last = co_await std::move(endTask);
        // The pointer is tested first, because the editor may have been destroyed during the waits
        // and its members may be read only after that. A start moved meanwhile makes the answers
        // stale.
        if (!self || !self->isLiveLoad(gen) || startedAt != at)
            co_return;
        // Numbers 41, 42 and 43 for day start, dive and day end give index 2 of 3. The lower bound
        // of the total is the index, so the line can never read 3 of 2.
        const qint64 index = std::clamp<qint64>(middle.number - first.number + 1, 1, 9999);
        const qint64 total = std::clamp<qint64>(last.number - first.number + 1, index, 9999);
        absorbHydration([this, index, total, at] {
            dayPos = std::make_pair(index, total);
            dayPosAt = at;
        });
        notify();
    } catch (...) {
        // The line shows the number and date without the position.
    }
}

// ---- the form's operations ----

void DiveEditorState::chooseLevel(const QString &chosen)
{
    if (readOnly())
        return;
    level = chosen;
    [[maybe_unused]] auto remembered = rememberLevel(chosen);
    // Levels above basic get the last computer and the surface interval filled in as soon as they
    // are chosen.
    if (chosen != QLatin1String("basic")) {
        applyComputerSuggestion();
        recalcSurfaceInterval();
    }
    notify();
}

// Takes the text by value, since the coroutine can outlive the caller's string. Only a new dive
// sets the default level; changing the level of an existing one says nothing about the next.
QCoro::Task<void> DiveEditorState::rememberLevel(QString chosen)
{
    if (isEditing() || readOnly() || !m_session.accessToken)
        co_return;
    if (chosen != QLatin1String("basic") && chosen != QLatin1String("advanced")
        && chosen != QLatin1String("professional"))
        co_return;
    ProfilePatch patch;
    patch.defaultLogLevel = chosen;
    try {
        co_await m_api.patchProfile(*m_session.accessToken, patch);
    } catch (...) {
        // The level only seeds the next new dive; the form goes on without it.
    }
}

void DiveEditorState::applyComputerSuggestion()
{
    // Either text present means a computer is already named, and mixing it with the last one would
    // describe a device that does not exist. The source is not tested because the constructor
    // always fills it.
    if (!blank(compModel) || !blank(compSerial))
        return;
    if (preview.lastComputerSource && !preview.lastComputerSource->isEmpty())
        compSource.setText(*preview.lastComputerSource);
    if (preview.lastComputerModel)
        compModel.setText(*preview.lastComputerModel);
    if (preview.lastComputerSerial)
        compSerial.setText(*preview.lastComputerSerial);
}

// Keeps accepted links that name a peer and replaces the former list whole; hasBuddyLinks
// therefore speaks of usable links, not of all received.
void DiveEditorState::setBuddyLinks(const QList<BuddyLinkItem> &links)
{
    buddyLinks.clear();
    for (const BuddyLinkItem &link : links) {
        if (link.status == QLatin1String("accepted") && !link.peerUserId.isEmpty())
            buddyLinks.append(link);
    }
    hasBuddyLinks = !buddyLinks.isEmpty();
}
