/*
 * Carries the dive editor's state to the server as one save. saveDive checks the input, refreshes
 * the preview and then runs the writes in a fixed order: related records, the dive itself, an
 * imported dump, media, sightings, and last the questions to the diver. Each step needs ids from
 * earlier ones, so createRelated runs before buildDiveDraft, and the dive's id exists before media
 * or sightings are sent. Finished work is written back into the shared DiveEditorState as it
 * happens, so a retry after a failure continues instead of repeating it. The editor can disappear
 * during a co_await, so the coroutines hold it through a QPointer and test that before using the
 * state again.
 */
#include "features/dive_edit/state/dive_save.h"

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/logbook_records.h"
#include "api/named_entity.h"
#include "api/related_record_calls.h"
#include "data/checked_round.h"
#include "data/contact_checks.h"
#include "data/countries.h"
#include "data/format.h"
#include "data/gas_usage.h"
#include "editing/media_title.h"
#include "features/dive_edit/state/category_save_gate.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "l10n/ui_copy.h"
#include "data/unit_factors.h"
#include "offline/offline_engine.h"
#include "offline/offline_store.h"
#include "offline/outbox_op.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace bj = boost::json;

namespace {


// Blank and whitespace-only text both count as no value, so an optional field is left unset
// instead of being stored as an empty string.
std::optional<QString> trimmedOrNone(const EditorText &text)
{
    const QString t = text.text().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// Whole minutes typed into a field, as seconds.
std::optional<qint64> minutesAsSeconds(const EditorText &text)
{
    // Only whole numbers pass: "45" gives 2700 seconds, while "45.5" or a blank field fails the
    // conversion and gives none.
    bool ok = false;
    const qint64 whole = text.text().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return whole * 60;
}

// Looks up the number behind a condition key. No key, a key missing from the options and an option
// without a level all give none, so the caller cannot tell these cases apart.
std::optional<qint64> levelOf(const std::vector<ConditionOption> &options, const std::optional<QString> &key)
{
    if (!key)
        return std::nullopt;
    for (const ConditionOption &option : options) {
        if (*key == QLatin1String(option.key))
            return option.level ? std::optional<qint64>(*option.level) : std::nullopt;
    }
    return std::nullopt;
}

// Positions count from 0 and the labels from 1: position 0 passes n = 1 and position 1 passes n =
// 2. From position 2 on, the tanks share one title without a number.
QString tankTitleFor(int index)
{
    if (index <= 1)
        return UiCopy::t("tankN", {{"n", QString::number(index + 1)}});
    return UiCopy::t("tankD");
}

// Splits at the same position as tankTitleFor, so the two halves of a generated cylinder
// description belong together.
QString tankSubtitleFor(int index)
{
    if (index <= 1)
        return UiCopy::t("tankMain", {{"n", QString::number(index + 1)}});
    return UiCopy::t("tankSecondary");
}

// The O2 fraction of a tank: 0.21 for air, else the percentage text (21 when
// blank or unreadable) divided by 100 and kept within 0..1.
double oxygenFraction(const TankDraft &tank)
{
    if (tank.gas == QLatin1String("air"))
        return 0.21;
    // The text "32" gives 0.32, blank text falls back to 21 and gives 0.21, and "120" is cut to
    // 1.0.
    const double percent = parseLocaleNumber(tank.o2Percent->text().trimmed()).value_or(21.0);
    return std::clamp(percent / 100.0, 0.0, 1.0);
}

// A pressure, size or work pressure of a cylinder: absent for blank text,
// null when it does not parse.
void putReading(bj::object &entry, const char *key, const EditorText &text, std::optional<double> value)
{
    if (blank(text))
        return;
    entry[key] = value ? bj::value(*value) : bj::value(nullptr);
}

bool isImage(const QString &contentType)
{
    return contentType.startsWith(QLatin1String("image/"));
}

// Pending items are matched by content, since a picked file has no id. Two picks of the same file
// with the same name therefore count as equal.
bool samePending(const PendingMedia &a, const PendingMedia &b)
{
    return a.sourceMediaId == b.sourceMediaId && a.fileName == b.fileName && a.mimeType == b.mimeType
        && a.bytes == b.bytes;
}

// Searches the list afresh instead of taking an index, because earlier removals shift the
// positions while a save runs. It removes just the first match, so of two identical items each
// finished upload takes off one.
void dropPending(DiveEditorState &state, const PendingMedia &item)
{
    for (qsizetype i = 0; i < state.pendingMedia.size(); ++i) {
        if (samePending(state.pendingMedia.at(i), item)) {
            state.pendingMedia.removeAt(i);
            state.notify();
            return;
        }
    }
}

// The avatar of a buddy picked in the editor; only an image is uploaded.
// Answers false when the avatar is on the buddy but its title was not set:
// the photo is not sent again, and the save tells the diver.
QCoro::Task<bool> uploadPartyAvatar(HttpKestrovaneApi &api, QString token, QString buddyId,
    std::optional<QByteArray> bytes, QString contentType, QString fileName, QString name)
{
    // Nothing to upload counts as success, so callers can pass a missing photo without testing for
    // it and no untitled avatar is reported.
    if (!bytes || bytes->isEmpty() || !isImage(contentType))
        co_return true;
    const QString entity = QStringLiteral("buddy");
    const QString role = QStringLiteral("avatar");
    const std::optional<QString> none;
    // A failed upload is not caught here and ends the save through saveDive's handler. The title
    // request below is caught, because the avatar is already stored by then.
    const QString mediaId
        = co_await api.uploadEntityMedia(token, *bytes, contentType, buddyId, entity, fileName, role, none);
    const QString title = mediaSubjectTitle(name, 1);
    bool titled = true;
    try {
        co_await api.patchLibraryMedia(token, mediaId, title);
    } catch (const std::exception &) {
        titled = false;
    }
    co_return titled;
}

// The server could not be reached at all: a failure of the link, not a
// refusal, which comes with a text of its own.
bool unreachable(std::exception_ptr failure)
{
    // Rethrowing is how the type behind an exception_ptr is found. ApiException is sorted out
    // first, so a refusal by the server is not tested as a connectivity failure.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        return false;
    } catch (...) { }
    return isConnectivityFailure(failure);
}

// The dive's create is still in the outbox: the server does not hold the dive.
bool createWaits(const OfflineEngine &offline, const QString &diveId)
{
    // Looks at CreateDive operations alone: a queued change to a dive the server already holds
    // does not count as a waiting create.
    const QList<std::shared_ptr<const OutboxOp>> outbox = offline.store().outbox();
    return std::any_of(outbox.cbegin(), outbox.cend(), [&diveId](const std::shared_ptr<const OutboxOp> &op) {
        return op->kind == OutboxKind::CreateDive && op->diveId == diveId;
    });
}

// What createRelated hands back to saveDive: ids goes into the dive draft, siteCreated decides
// whether the photos are offered to the site, party goes to the sign-off question, and
// untitledAvatars becomes a notice.
struct Related
{
    DiveSaveIds ids;
    bool siteCreated = false;
    QList<SignoffPartyEntry> party;
    // The people whose new avatar went up without its title.
    QStringList untitledAvatars;
};

} // namespace

// Returns text keys, not finished sentences; joinItems turns them into words. An empty list means
// the dive can be saved.
QStringList missingRequiredFields(const DiveEditorState &state)
{
    QStringList missing;
    // Either a picked site or typed site text is enough, since createRelated can create a site
    // from what was typed.
    if (!state.siteId && blank(state.siteQuery))
        missing << QStringLiteral("reqSite");
    // Zero and negative depths count as missing, just like text that does not parse.
    const std::optional<double> depth = state.parseMeters(state.depth);
    if (!depth || *depth <= 0)
        missing << QStringLiteral("reqMaxDepth");
    bool ok = false;
    // The duration must be a whole number of at least 1: "0", "12.5" and a blank field are all
    // reported.
    const qint64 minutes = state.minutes.text().trimmed().toLongLong(&ok);
    if (!ok || minutes < 1)
        missing << QStringLiteral("reqDuration");
    return missing;
}

// Joins the translated texts as a spoken list: three items become "a, b and c" with the translated
// word for "and", and a single item stands alone. An empty list gives an empty string.
QString joinItems(const QStringList &keys)
{
    QStringList texts;
    for (const QString &key : keys)
        texts << UiCopy::t(key.toStdString());
    if (texts.size() <= 1)
        return texts.value(0);
    // The last text is taken off first, so that the comma join covers the others and the word for
    // "and" stands before the last one.
    const QString last = texts.takeLast();
    return texts.join(QStringLiteral(", ")) + u' ' + UiCopy::t("listAnd") + u' ' + last;
}

// Checks the addresses of people who are yet to be created and returns the first error. Picked
// people are skipped, and so are the extra party slots at the basic level, where createRelated
// creates nobody from them.
std::optional<QString> optionalContactError(const DiveEditorState &state)
{
    if (state.newBuddy) {
        if (auto error = optionalEmailError(state.buddyEmail.text()))
            return error;
    }
    if (state.level != QLatin1String("basic")) {
        for (const auto &slot : state.extraParty) {
            if (!slot->isNew)
                continue;
            if (auto error = optionalEmailError(slot->email->text()))
                return error;
        }
    }
    return std::nullopt;
}

// Both values come from the last preview. A missing number is shown as a dash and a missing start
// time as empty text; a known start is converted to local time first.
QString overlapBodyText(const DiveEditorState &state)
{
    const QString number
        = state.preview.overlapNumber ? QString::number(*state.preview.overlapNumber) : QStringLiteral("—");
    const QString when = state.preview.overlapStartedAt
        ? state.preview.overlapStartedAt->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
        : QString();
    return UiCopy::t("diveOverlapBody", {{"number", number}, {"when", when}});
}

// Gives the slot's person an id, creating the person when there is none yet. It does not write the
// new id into the slot; createRelated does that after checking that the editor still exists.
QCoro::Task<std::optional<QString>> ensureSlotCreated(HttpKestrovaneApi &api, QString accessToken, PartySlot &slot)
{
    if (slot.buddyId)
        co_return slot.buddyId;
    NewBuddy buddy;
    buddy.name = slot.query->text().trimmed();
    // The query text decides whether the slot is used at all: when it is blank nobody is created,
    // even if the other fields are filled. A filled name field then replaces the query as the
    // person's name.
    if (buddy.name.isEmpty())
        co_return std::nullopt;
    if (!blank(*slot.name))
        buddy.name = slot.name->text().trimmed();
    buddy.email = optionalEmailValue(slot.email->text());
    // The country is taken from the picked code, else from the code of a country recognised in the
    // text, else from the text as typed, which is none when blank.
    if (slot.countryCode) {
        buddy.country = slot.countryCode;
    } else if (const WorldCountry *country = countryFromStored(slot.country->text().trimmed())) {
        buddy.country = country->code;
    } else {
        buddy.country = trimmedOrNone(*slot.country);
    }
    buddy.city = slot.city->text().trimmed();
    buddy.certification = slot.certification->text().trimmed();
    buddy.certNumber = slot.certNumber->text().trimmed();
    buddy.professionalAgency = slot.agency->text().trimmed();
    const NamedEntity created = co_await createBuddy(api, accessToken, buddy);
    co_return created.id;
}

// Builds the whole record from the state without sending anything. Ids of related records come
// from the ids argument and not from the state, because createRelated leaves some out on purpose,
// such as the trip of a new dive whose trip field is hidden.
DiveDraft buildDiveDraft(const DiveEditorState &s, const DiveSaveIds &ids)
{
    const bool basic = s.level == QLatin1String("basic");
    const bool professional = s.level == QLatin1String("professional");
    const bool known = s.editorDiveId().has_value();
    // A new basic dive leaves out notes, rating, temperatures, horizontal visibility and weight.
    // An existing dive edited at the basic level still sends them.
    const bool newBasic = basic && !s.isEditing();

    DiveDraft d;
    d.startedAt = s.startedAt;
    d.durationS = s.durationSeconds();
    d.siteId = ids.siteId;
    d.maxDepthM = s.parseMeters(s.depth);
    if (!basic)
        d.meanDepthM = s.parseMeters(s.meanDepth);
    d.logLevel = s.level;
    d.visibility = s.visibility;
    d.notes = newBasic ? QString() : s.notes.text().trimmed();
    if (!newBasic) {
        d.rating = s.rating;
        d.waterTempC = s.parseCelsius(s.water);
        d.airTempC = s.parseCelsius(s.air);
        d.surfaceTempC = s.parseCelsius(s.surface);
        d.visibilityHorM = s.parseMeters(s.visHor);
        // A value from writtenValue goes first and is used without conversion. Otherwise the typed
        // number is read in the diver's units, so 10 typed in imperial units becomes about 4.5 kg.
        if (const auto written = s.weight.writtenValue())
            d.weightKg = written;
        else if (const auto typed = parseLocaleNumber(s.weight.text()))
            d.weightKg = s.imperial() ? *typed * kKgPerPound : *typed;
    }
    if (professional) {
        d.suit = trimmedOrNone(s.suit);
    } else {
        // A suit the size list does not hold stays as it was stored.
        d.suit = s.wetsuit ? s.wetsuit : s.storedSuit;
    }
    if (!basic) {
        d.current = levelOf(currentOptions(), s.current);
        d.weather = s.weather ? s.weather : s.storedWeather;
        // The stored sea state is sent back as long as the selection still equals the loaded one.
        // Once the diver picks another, the new key replaces it.
        d.seaState = s.storedSeaState && s.sea == s.loadedSea ? s.storedSeaState : s.sea;
        d.wavesize = levelOf(waveOptions(), s.sea);
        d.visibilityVerM = s.parseMeters(s.visVer);
        d.tissueModel = s.tissueModel;
    }
    // The number comes from the preview, which is why saveDive refreshes the preview before it
    // builds the draft.
    d.number = s.preview.number;
    d.repetitive = s.repetitive;
    d.buddyIds = ids.buddyIds;
    d.divemasterId = ids.divemasterId;
    d.instructorId = ids.instructorId;
    d.diveType = s.diveType;
    d.categoryId = ids.categoryId;
    d.tripId = ids.tripId;
    d.operatorId = ids.operatorId;
    d.surfaceIntervalS = minutesAsSeconds(s.si);
    d.stopTimeS = minutesAsSeconds(s.stop);
    d.priceAmount = parseLocaleNumber(s.price.text());
    // The currency goes along as soon as the price field holds text, so a dive without a price
    // carries no currency.
    if (!blank(s.price))
        d.priceCurrency = s.currency;

    // Readings are collected from the tanks at every level, because the gas usage below needs
    // them. Cylinder entries are built above the basic level, and just for tanks with input.
    QList<TankReading> readings;
    for (const auto &tank : s.tanks) {
        if (!tank)
            continue;
        TankReading reading;
        reading.sizeL = s.parseLiters(*tank->size);
        reading.startBar = s.parsePressure(*tank->startPressure);
        reading.endBar = s.parsePressure(*tank->endPressure);
        reading.oxygen = oxygenFraction(*tank);
        readings << reading;
        // The first nitrox tank whose ppO2 text parses sets the dive's value: d.ppo2 stays empty
        // after an unreadable one, so the next nitrox tank is tried, and later tanks cannot
        // replace a value once set.
        if (!d.ppo2 && tank->gas == QLatin1String("nitrox"))
            d.ppo2 = parseLocaleNumber(tank->ppo2->text());
        if (basic || !tank->hasInput())
            continue;
        bj::object entry;
        // The tank's own position is stored, not its place among the entries, so skipping an empty
        // tank does not renumber the ones after it.
        entry["position"] = tank->position;
        entry["use"] = "oc_gas";
        putReading(entry, "size_l", *tank->size, reading.sizeL);
        putReading(entry, "start_bar", *tank->startPressure, reading.startBar);
        putReading(entry, "end_bar", *tank->endPressure, reading.endBar);
        putReading(entry, "work_pressure_bar", *tank->workPressure, s.parsePressure(*tank->workPressure));
        entry["material"] = json::toJsonString(tank->material);
        const QString description = tank->description->text().trimmed();
        // Without a description the tank gets its title and subtitle, joined by a dash, so the
        // stored text is not blank.
        entry["description"] = json::toJsonString(description.isEmpty()
                ? tankTitleFor(tank->position) + QStringLiteral(" – ") + tankSubtitleFor(tank->position)
                : description);
        entry["gasmix"] = bj::object{{"o2", reading.oxygen}, {"he", 0.0}};
        d.cylinders.push_back(std::move(entry));
    }
    if (!basic) {
        if (s.wetsuit)
            d.gearItems.push_back(bj::object{{"key", "wetsuit"}, {"value", json::toJsonString(*s.wetsuit)}});
        if (!blank(s.otherGear))
            d.gearItems.push_back(
                bj::object{{"key", "other"}, {"value", json::toJsonString(s.otherGear.text().trimmed())}});
        // Each flag is stored as an entry whose value is the string "true", not a JSON boolean,
        // matching the string values of the other gear entries.
        for (const QString &flag : s.gear)
            d.gearItems.push_back(bj::object{{"key", json::toJsonString(flag)}, {"value", "true"}});
        // A model or a serial is needed for a computer entry; a source alone makes none. A blank
        // source is stored as "manual".
        if (!blank(s.compModel) || !blank(s.compSerial)) {
            bj::object computer;
            computer["source"] = json::toJsonString(trimmedOrNone(s.compSource).value_or(QStringLiteral("manual")));
            if (auto model = trimmedOrNone(s.compModel))
                computer["model"] = json::toJsonString(*model);
            if (auto serial = trimmedOrNone(s.compSerial))
                computer["serial"] = json::toJsonString(*serial);
            d.computers.push_back(std::move(computer));
        }
    }

    // The duration is widened to double for the calculation, and a missing one stays missing, so
    // diveGasUsage is not given a zero in its place.
    const std::optional<double> durationS = d.durationS ? std::optional<double>(double(*d.durationS)) : std::nullopt;
    const DiveGasUsage usage = diveGasUsage(durationS, d.maxDepthM, d.meanDepthM, readings);
    // The result is scaled by 1000 and rounded to a whole number, so 15.2 is stored as 15200.
    // Without a result the field stays unset.
    if (usage.sac)
        d.sacMlMin = clampedRound<qint64>(*usage.sac * 1000.0);

    if (s.isEditing())
        d.extras = s.extras;
    // Keys are listed for omission when the dive already has an id. The first assignment replaces
    // the whole set, so the basic keys must be inserted after it; a basic dive gets both groups.
    if (known) {
        if (!professional)
            d.omitKeys = {QStringLiteral("mean_depth_m"), QStringLiteral("tissue_model")};
        if (basic) {
            for (const char *key : {"current", "weather", "sea_state", "wavesize", "visibility_ver_m", "cylinders",
                     "gear_items", "computers", "divemaster_id", "instructor_id"})
                d.omitKeys.insert(QString::fromLatin1(key));
        }
    }
    return d;
}

namespace {

// The preview for the current start and duration; a failure keeps the last one.
QCoro::Task<void> refreshPreview(QPointer<DiveEditorState> state, HttpKestrovaneApi &api, QString token)
{
    // The id passed as exclude belongs to the dive being edited. It is read with the start and
    // duration before the request, so the call works on one consistent set of values.
    const std::optional<QString> exclude = state->editorDiveId();
    const QDateTime start = state->startedAt;
    const std::optional<qint64> duration = state->durationSeconds();
    try {
        DivePreview preview = co_await api.divePreview(token, exclude, start, duration);
        // An answer that arrives after the editor has closed is dropped, because there is no state
        // left to store it in.
        if (!state || !state->mounted())
            co_return;
        state->preview = std::move(preview);
        state->previewLoaded = true;
        // Must follow the assignment of the new preview, so that the interval is not worked out
        // from the previous one.
        state->recalcSurfaceInterval();
    } catch (...) {
        // The overlap test reads the last preview; the server checks again on write.
    }
}

// Creates what the diver typed but did not pick, writing each id back into
// the state at once so that no later save creates it again.
QCoro::Task<Related> createRelated(QPointer<DiveEditorState> state, HttpKestrovaneApi &api, QString token)
{
    Related related;
    // This reference is valid only as long as state is. After each co_await below, state is tested
    // before s is used again, and a new step must keep to that.
    DiveEditorState &s = *state;
    const bool basic = s.level == QLatin1String("basic");
    const bool newBasic = basic && !s.isEditing();

    // After the site is created its id, label and source replace the typed input and newSite is
    // cleared, so the state looks as if the diver had picked the site from the list.
    if (const std::optional<NewSite> site = s.pendingNewSite()) {
        const NamedEntity created = co_await createSite(api, token, *site);
        if (!state)
            co_return related;
        s.siteId = created.id;
        s.siteLabel = created.name;
        s.siteSource = created.source;
        s.newSite = false;
        related.siteCreated = true;
    }
    related.ids.siteId = s.siteId;

    if (!newBasic && !s.categoryId && !blank(s.categoryQuery)) {
        const QString name = s.categoryQuery.text().trimmed();
        const NamedEntity created = co_await createCategory(api, token, name);
        if (!state)
            co_return related;
        s.categoryId = created.id;
    }
    related.ids.categoryId = resolveCategoryIdForSave(s.categoryId, s.isEditing(), s.level);

    // With the trip field hidden, an existing dive keeps the trip it has and a new one gets none.
    // Typed trip text is read, and a trip created from it, just when the field is shown.
    if (!s.showTripField()) {
        related.ids.tripId = s.isEditing() ? s.tripId : std::nullopt;
    } else {
        if (!s.tripId && !blank(s.tripQuery)) {
            const QString name = s.tripQuery.text().trimmed();
            const NamedEntity created = co_await createTrip(api, token, name);
            if (!state)
                co_return related;
            s.tripId = created.id;
        }
        related.ids.tripId = s.tripId;
    }

    if (!s.operatorId && !blank(s.operatorQuery)) {
        // A picked country code goes before the typed country, and the operator's name field
        // before the search text.
        const QString country = s.operatorCountryCode.value_or(s.operatorCountry.text().trimmed());
        const QString name = trimmedOrNone(s.operatorName).value_or(s.operatorQuery.text().trimmed());
        const NamedEntity created = co_await createOperator(
            api, token, s.operatorAddress.text().trimmed(), s.operatorCity.text().trimmed(), country, name);
        if (!state)
            co_return related;
        s.operatorId = created.id;
        s.operatorLabel = created.name;
    }
    related.ids.operatorId = s.operatorId;

    // Stays empty for a new basic dive, so a buddy left over in the editor is neither created nor
    // linked, and no avatar is sent.
    std::optional<QString> mainBuddy;
    if (!newBasic) {
        if (!s.buddyId && !blank(s.buddyQuery)) {
            NewBuddy buddy;
            buddy.name = s.buddyQuery.text().trimmed();
            buddy.email = optionalEmailValue(s.buddyEmail.text());
            buddy.city = s.buddyCity.text().trimmed();
            // The country is resolved to a code where possible; if that fails, the typed text is
            // kept so that the diver's input is not lost.
            buddy.country = resolvedCountryCode(s.buddyCountryCode.value_or(QString()), s.buddyCountry.text());
            if (!buddy.country)
                buddy.country = trimmedOrNone(s.buddyCountry);
            buddy.certification = s.buddyCert.text().trimmed();
            const NamedEntity created = co_await createBuddy(api, token, buddy);
            if (!state)
                co_return related;
            s.buddyId = created.id;
            s.newBuddy = false;
        }
        mainBuddy = s.buddyId;
    }
    if (mainBuddy) {
        // Without a new photo bytes is none, and uploadPartyAvatar answers true without a request.
        const std::optional<QByteArray> bytes
            = s.buddyPhoto ? std::optional<QByteArray>(s.buddyPhoto->bytes) : std::nullopt;
        const QString mime = s.buddyPhoto ? s.buddyPhoto->mimeType : QString();
        const QString file = s.buddyPhoto ? s.buddyPhoto->fileName : QStringLiteral("avatar.jpg");
        const bool titled
            = co_await uploadPartyAvatar(api, token, *mainBuddy, bytes, mime, file, s.buddyQuery.text().trimmed());
        if (!state)
            co_return related;
        // Uploaded: a later save does not send it again.
        s.buddyPhoto.reset();
        related.ids.buddyIds << *mainBuddy;
        related.party << SignoffPartyEntry{
            *mainBuddy, trimmedOrNone(s.buddyQuery).value_or(UiCopy::t("buddy")), QStringLiteral("buddy")};
        if (!titled)
            related.untitledAvatars << related.party.constLast().name;
    }

    // Files the person under the slot's role. A later slot with the same leader role replaces the
    // earlier one, while other people join the buddy list once: if the main buddy is b1, a slot
    // that also holds b1 adds no second id.
    const auto assign = [&related, &mainBuddy](const PartySlot &slot, const QString &id) {
        if (slot.role == QLatin1String("divemaster"))
            related.ids.divemasterId = id;
        else if (slot.role == QLatin1String("instructor"))
            related.ids.instructorId = id;
        else if (id != mainBuddy && !related.ids.buddyIds.contains(id))
            related.ids.buddyIds << id;
    };
    // A slot without a typed name is listed under its translated label, so the sign-off entry has
    // a name to show.
    const auto partyEntry = [&related](const PartySlot &slot, const QString &id) {
        const QString name = slot.query->text().trimmed();
        related.party << SignoffPartyEntry{
            id, name.isEmpty() ? UiCopy::t(slot.labelKey.toStdString()) : name, slot.role};
    };
    if (basic) {
        // At the basic level an existing dive keeps the people already linked to it, without
        // creating anyone or sending avatars. For a new basic dive the slots are ignored.
        if (s.editorDiveId()) {
            for (const auto &slot : s.extraParty) {
                if (!slot->buddyId)
                    continue;
                assign(*slot, *slot->buddyId);
                partyEntry(*slot, *slot->buddyId);
            }
        }
    } else {
        for (qsizetype i = 0; i < qsizetype(s.extraParty.size()); ++i) {
            PartySlot &slot = *s.extraParty[size_t(i)];
            const std::optional<QString> id = co_await ensureSlotCreated(api, token, slot);
            if (!state)
                co_return related;
            // An empty slot has no id and is passed over, so unused slots do not stop a save.
            if (!id)
                continue;
            // Known from now on: a retry takes this id instead of creating the person again.
            slot.buddyId = id;
            slot.isNew = false;
            const bool titled = co_await uploadPartyAvatar(api, token, *id, slot.photoBytes, slot.photoMime,
                slot.photoName.value_or(QStringLiteral("avatar.jpg")), slot.query->text().trimmed());
            if (!state)
                co_return related;
            // Cleared after the upload has returned, so a failed upload keeps the photo for the
            // next attempt and a finished one is not sent twice.
            slot.photoBytes.reset();
            assign(slot, *id);
            partyEntry(slot, *id);
            if (!titled)
                related.untitledAvatars << related.party.constLast().name;
        }
    }
    co_return related;
}

// One pending photo or video: a library item is attached by id (its bytes
// are uploaded when the attach is refused), a picked file uploaded, both
// behind the dive in the outbox while the dive or the link waits. The
// image's media id, none for a video or while the upload is only queued.
// A library item whose attach was refused and whose bytes cannot be had
// stays pending and sets unattached.
QCoro::Task<std::optional<QString>> savePendingMedia(QPointer<DiveEditorState> state, HttpKestrovaneApi &api,
    QString token, QString diveId, QString titleBase, PendingMedia item, qint64 number, bool *unattached)
{
    // Attaching by id comes first because it reuses the stored item. Only an ApiException leads on
    // to the upload; another kind of failure leaves the item pending and reaches saveDive's
    // handler.
    if (item.sourceMediaId) {
        bool attached = false;
        try {
            co_await api.attachDiveMedia(token, diveId, *item.sourceMediaId, item.mimeType, item.fileName, item.bytes);
            attached = true;
        } catch (const ApiException &) {
            // Refused (not in this library any more): upload its bytes instead.
        }
        if (attached) {
            // On the dive, or waiting in the outbox to be: a later save does not attach it again.
            if (state)
                dropPending(*state, item);
            co_return isImage(item.mimeType) ? item.sourceMediaId : std::nullopt;
        }
    }
    QByteArray bytes = item.bytes;
    // The library is asked for the bytes just when the item does not carry them itself.
    if (bytes.isEmpty() && item.sourceMediaId) {
        const std::optional<QByteArray> fetched = co_await api.getMediaBytes(token, *item.sourceMediaId);
        bytes = fetched.value_or(QByteArray());
    }
    if (bytes.isEmpty()) {
        *unattached = item.sourceMediaId.has_value();
        co_return std::nullopt;
    }
    const std::optional<QString> title = mediaSubjectTitle(titleBase, number);
    const std::optional<QString> id
        = co_await api.uploadDiveMedia(token, bytes, item.mimeType, diveId, item.fileName, title);
    // Removed after the upload has returned: when the upload throws, the item is still in the
    // state and the next save tries it again.
    if (state)
        dropPending(*state, item);
    co_return isImage(item.mimeType) ? id : std::nullopt;
}

// What the diver calls a pending item: its file name, else its kind.
QString pendingMediaName(const PendingMedia &item)
{
    if (!item.fileName.trimmed().isEmpty())
        return item.fileName.trimmed();
    return UiCopy::t(isImage(item.mimeType) ? "photo" : "video");
}

// Offers the dive's photos to the site this save created.
QCoro::Task<void> maybeAdoptDivePhotosToSite(QPointer<DiveEditorState> state, HttpKestrovaneApi &api,
    const DiveSaveHooks &hooks, QString token, QString diveId, QStringList uploaded, QString siteId)
{
    // The order of collection is also the order in the site's gallery, and add keeps an id at its
    // first place. If a is attached, b was uploaded and the server lists a, b and c, the ids are
    // a, b, c at positions 0, 1, 2.
    QStringList ids;
    const auto add = [&ids](const QString &id) {
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    };
    // Attached images need a clean scan status to be offered from this list, and videos are left
    // out. The state can be read here without a test because nothing has been awaited yet.
    for (const DiveMediaItem &item : state->attachedMedia) {
        if (item.isImage() && item.scanStatus == QLatin1String("clean"))
            add(item.id);
    }
    for (const PendingMedia &item : state->pendingMedia) {
        if (isImage(item.mimeType) && item.sourceMediaId)
            add(*item.sourceMediaId);
    }
    for (const QString &id : uploaded)
        add(id);
    // The images the server holds for the dive now, so the photos this save
    // just sent are offered too.
    try {
        const QList<DiveMediaItem> held = co_await api.listDiveMedia(token, diveId);
        for (const DiveMediaItem &item : held) {
            if (item.isImage())
                add(item.id);
        }
    } catch (...) {
        // Offline or refused: offer what is known here.
    }
    if (ids.isEmpty() || !state || !state->mounted() || !hooks.askAdoptSitePhotos)
        co_return;
    // The question can stay open for a long time, so the editor is tested again after the answer.
    // A no leaves the site's gallery unchanged.
    const bool yes = co_await hooks.askAdoptSitePhotos();
    if (!yes || !state || !state->mounted())
        co_return;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        try {
            const QString entity = QStringLiteral("site");
            const QString role = QStringLiteral("gallery");
            co_await api.attachMedia(token, siteId, entity, ids.at(i), role, i);
        } catch (...) {
            // One photo the site cannot take does not stop the others.
        }
    }
}

// Adds the sightings not stored yet and deletes the stored ones the diver
// removed. Stored sightings are read whenever the dive had an id before this
// save, so a second save keeps them (and their photos) instead of adding again.
QCoro::Task<void> saveSightings(
    QPointer<DiveEditorState> state, HttpKestrovaneApi &api, QString token, QString diveId, bool readStored)
{
    // Stays empty for a dive that had no id before this save, and then the deletion loop has
    // nothing to do.
    QList<DiveSighting> stored;
    if (readStored)
        stored = co_await api.listSightings(token, diveId);
    if (!state)
        co_return;
    // The ids the editor still shows. With s1 and s2 stored and only s1 left in the editor, s2 is
    // deleted and s1 is untouched.
    QSet<QString> kept;
    for (const SightingDraft &draft : state->sightings) {
        if (draft.sightingId)
            kept.insert(*draft.sightingId);
    }
    for (const DiveSighting &sighting : stored) {
        if (!kept.contains(sighting.id))
            co_await api.deleteSighting(token, diveId, sighting.id);
    }
    // The loop goes by index and tests state and size on each pass, because the list belongs to
    // the editor and can change during a request. Taxon and photo are copied before the first
    // co_await for the same reason.
    for (qsizetype i = 0; state && i < state->sightings.size(); ++i) {
        if (state->sightings.at(i).sightingId)
            continue;
        const QString taxonId = state->sightings.at(i).taxon.id;
        const std::optional<PendingMedia> photo = state->sightings.at(i).photo;
        const DiveSighting added = co_await api.addSighting(token, diveId, taxonId);
        if (!state)
            co_return;
        // The new id is stored only if this place still holds the same taxon, so a list changed in
        // the meantime does not get the id on another sighting.
        if (i < state->sightings.size() && state->sightings.at(i).taxon.id == taxonId)
            state->sightings[i].sightingId = added.id;
        // The photo goes up after addSighting because it is attached to the sighting's new id.
        if (photo && isImage(photo->mimeType)) {
            co_await api.uploadSightingMedia(token, photo->bytes, photo->mimeType, photo->fileName, added.id);
            if (state && i < state->sightings.size())
                state->sightings[i].photo.reset();
        }
    }
}

// Invites the dive's linked buddies to adopt a copy of a new dive.
QCoro::Task<void> maybeInviteAdopt(QPointer<DiveEditorState> state, HttpKestrovaneApi &api, const DiveSaveHooks &hooks,
    QString token, QString diveId, QStringList buddyIds)
{
    QList<BuddyFiche> fiches;
    try {
        // The list is needed to learn which buddies have a linked user. If it cannot be read, the
        // diver gets a message and the save goes on without the invitation.
        fiches = co_await api.listBuddyFiches(token, false);
    } catch (...) {
        if (hooks.showSnack)
            hooks.showSnack(humanizeApiError(std::current_exception()));
        co_return;
    }
    QStringList names;
    QStringList ids;
    for (const BuddyFiche &fiche : fiches) {
        // A buddy without a linked user id, or with a blank one, is left out. The names and ids
        // lists grow together, so equal positions belong to the same person.
        if (buddyIds.contains(fiche.id) && !fiche.linkedUserId.value_or(QString()).trimmed().isEmpty()) {
            names << fiche.name;
            ids << fiche.id;
        }
    }
    if (ids.isEmpty() || !state || !state->mounted() || !hooks.inviteAdopt)
        co_return;
    // The callback copies the pointer, token, ids and dive id, so it does not depend on this
    // coroutine's frame. The api object itself must outlive any call to it.
    HttpKestrovaneApi *client = &api;
    // Not a coroutine itself: the call's arguments live in the call's own frame.
    std::function<QCoro::Task<void>(bool)> send = [client, token, ids, diveId](bool allowMedia) {
        return client->inviteDiveAdopt(token, allowMedia, ids, diveId);
    };
    co_await hooks.inviteAdopt(names, send);
}

} // namespace

// Runs one save and returns the dive's id, or none when the save was refused, stopped or failed.
// An id can also come back when the editor went away after the dive was written, as the later
// steps are then dropped.
QCoro::Task<std::optional<QString>> saveDive(
    DiveEditorState &stateRef, HttpKestrovaneApi &api, DiveSaveHooks hooks, DiveSaveOptions options)
{
    QPointer<DiveEditorState> state(&stateRef);
    const auto alive = [&state] { return state && state->mounted(); };
    // These cases end without a message and before the state is touched.
    if (!alive() || state->readOnly() || !state->canSave() || !state->session().accessToken)
        co_return std::nullopt;
    const QString token = *state->session().accessToken;

    // Sharing needs a confirmed email address, so a dive with any visibility other than private is
    // stopped here, before the first request.
    if (state->visibility != QLatin1String("private") && !state->session().emailVerified) {
        state->sheetMessage = UiCopy::t("confirmEmailToShareDives");
        state->notify();
        co_return std::nullopt;
    }
    const QStringList missing = missingRequiredFields(*state);
    if (!missing.isEmpty()) {
        state->sheetMessage = UiCopy::t("fillMin", {{"items", joinItems(missing)}});
        state->notify();
        if (hooks.warnMissingFields)
            co_await hooks.warnMissingFields(missing);
        co_return std::nullopt;
    }

    // Set before the first request, and the old message is cleared, so the editor shows the
    // running save during everything that follows.
    state->saving = true;
    state->sheetMessage.reset();
    state->notify();
    co_await refreshPreview(state, api, token);
    if (!alive())
        co_return std::nullopt;
    // The overlap test relies on the preview refreshed just above and stands before createRelated,
    // so a dive that cannot be stored leaves no new site or buddy behind.
    if (state->preview.overlapDiveId) {
        state->sheetMessage = UiCopy::t("diveOverlapTitle");
        state->saving = false;
        state->notify();
        if (hooks.warnOverlap)
            co_await hooks.warnOverlap();
        co_return std::nullopt;
    }
    // Also has to come before createRelated: otherwise a bad address would be noticed after the
    // site, category or trip had been created.
    if (const std::optional<QString> contactError = optionalContactError(*state)) {
        state->sheetMessage = contactError;
        state->saving = false;
        state->notify();
        co_return std::nullopt;
    }

    const bool isNew = !state->isEditing();
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and dealt
    // with after the try block, where the hooks can be awaited.
    std::exception_ptr failure;
    std::optional<QString> diveId;
    // Whether the dive was written (or queued) by this save when a later step failed.
    bool written = false;
    try {
        const Related related = co_await createRelated(state, api, token);
        if (!alive())
            co_return std::nullopt;
        const DiveDraft draft = buildDiveDraft(*state, related.ids);
        // Decides between changing and creating the dive. It is read before savedDiveId is set,
        // because saveSightings later needs to know whether the dive had an id before this save.
        const std::optional<QString> knownId = state->editorDiveId();
        if (knownId) {
            const DiveDetail patched = co_await api.patchDive(token, *knownId, draft);
            // An answer without an id falls back to the known one, so the steps below have an id
            // to work with.
            diveId = patched.id.isEmpty() ? *knownId : patched.id;
        } else {
            const DiveListItem created = co_await api.createDive(token, draft);
            diveId = created.id;
        }
        // From here to the end of the media step only the state object has to exist, not a mounted
        // editor, so the dump and the media of a written dive are still sent after the view has
        // closed.
        if (!state)
            co_return std::nullopt;
        // Stored before the remaining steps, so the id is not lost when one of them fails.
        state->savedDiveId = diveId;
        written = true;
        [[maybe_unused]] auto remembered = state->rememberLevel(state->level);

        if (state->pendingDump) {
            const QByteArray dump = *state->pendingDump;
            const QString kind = QStringLiteral("libdivecomputer");
            co_await api.attachDiveImport(token, dump, *diveId, state->pendingDumpIndex, kind);
            if (!state)
                co_return diveId;
            // Cleared only after the dump was attached, so a failure keeps it for the next save.
            state->pendingDump.reset();
        }

        // Media: one step, nothing to do while the editor holds no new media.
        QStringList uploaded;
        // What this save stored only in part, told once the media step is done.
        QStringList notices;
        if (!state->pendingMedia.isEmpty()) {
            // The base of the media titles is the site's label, else the typed site text, else the
            // dive's number, so it is not left blank when the site has no text.
            QString base = state->siteLabel.value_or(QString()).trimmed();
            if (base.isEmpty())
                base = state->siteQuery.text().trimmed();
            if (base.isEmpty())
                base = UiCopy::t("diveNumberLabel", {{"number", QString::number(state->displayNumber())}});
            // Works on a copy, because savePendingMedia takes finished items out of
            // state->pendingMedia while this loop is running.
            const QList<PendingMedia> items = state->pendingMedia;
            // Numbering continues after the attached items: with two attached, the first pending
            // item is number 3 and the next one 4.
            const qint64 first = state->attachedMedia.size() + 1;
            QStringList unattachedNames;
            for (qsizetype i = 0; i < items.size(); ++i) {
                bool unattached = false;
                const std::optional<QString> id
                    = co_await savePendingMedia(state, api, token, *diveId, base, items.at(i), first + i, &unattached);
                if (!state)
                    co_return diveId;
                if (id)
                    uploaded << *id;
                if (unattached)
                    unattachedNames << pendingMediaName(items.at(i));
            }
            // The dive is stored; the items left pending wait for "Try again"
            // or for the diver to take them off, and the notice names them.
            if (!unattachedNames.isEmpty())
                notices << UiCopy::t("mediaNotAttached", {{"name", unattachedNames.join(QStringLiteral(", "))}});
        }
        if (!related.untitledAvatars.isEmpty())
            notices << UiCopy::t("avatarTitleNotSet", {{"name", related.untitledAvatars.join(QStringLiteral(", "))}});
        // The notices take the failure path as an ApiException, which unreachable does not count
        // as a lost connection. The dive is already written, but the steps below are skipped and
        // the editor stays open with the text.
        if (!notices.isEmpty())
            throw ApiException(notices.join(u' '));

        if (related.siteCreated) {
            // The saving flag is lowered while the diver is asked about the photos and raised
            // again afterwards, since the save itself goes on.
            state->saving = false;
            state->notify();
            co_await maybeAdoptDivePhotosToSite(
                state, api, hooks, token, *diveId, uploaded, related.ids.siteId.value_or(QString()));
            if (!alive())
                co_return diveId;
            // The sightings and offers below still belong to this save.
            state->saving = true;
            state->notify();
        }

        // A new basic dive sends no sightings. The last argument tells whether stored ones exist
        // to compare with.
        if (!(isNew && state->level == QLatin1String("basic")))
            co_await saveSightings(state, api, token, *diveId, knownId.has_value());
        if (!alive())
            co_return diveId;

        // A dive whose create waits in the outbox is not on the server, and
        // while the server cannot be reached nothing about the dive can be
        // asked of it: the questions (adopt, sign-off, sharing) would only
        // fail. The dive, its dump and its photos are sent in order once the
        // link returns, and the diver is told so.
        const OfflineEngine &engine = api.offline();
        const bool unreachableNow = engine.link() == OfflineLink::Waiting;
        const bool unsent = engine.isPending(*diveId);
        // With the link up, a queued change to a dive the server already holds does not hold back
        // the questions, but a queued create does. While the link is down, any unsent operation
        // for the dive holds them back.
        const bool waiting = unsent && (unreachableNow || createWaits(engine, *diveId));
        if (unsent && unreachableNow && hooks.showSnack)
            hooks.showSnack(UiCopy::t("diveSavedOnDevice"));
        // Goes to new dives with linked buddy ids, and not when the editor stays open, as in a
        // save that is only one step of the editing.
        if (!waiting && !options.keepOpen && isNew && !related.ids.buddyIds.isEmpty()) {
            QStringList buddies = related.ids.buddyIds;
            co_await maybeInviteAdopt(state, api, hooks, token, *diveId, buddies);
            if (!alive())
                co_return diveId;
        }
        if (!options.keepOpen && !waiting) {
            // Sign-off is offered for new and changed dives alike, while sending to buddies is
            // limited to new ones. The editor is tested after each question because it can close
            // while one is open.
            if (hooks.offerSignoff) {
                co_await hooks.offerSignoff(*diveId, related.party);
                if (!alive())
                    co_return diveId;
            }
            if (isNew && state->hasBuddyLinks && hooks.sendToBuddies) {
                co_await hooks.sendToBuddies(*diveId);
                if (!alive())
                    co_return diveId;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        if (!alive())
            co_return std::nullopt;
        // A 409 is treated as an overlap that the server found on writing, so it ends with the
        // same message and hook as the preview's own overlap test.
        bool api409 = false;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &e) {
            api409 = e.status() == 409;
        } catch (...) { }
        state->saving = false;
        if (api409) {
            state->sheetMessage = UiCopy::t("diveOverlapTitle");
            state->notify();
            if (hooks.warnOverlap)
                co_await hooks.warnOverlap();
            co_return std::nullopt;
        }
        // The editor's own words when the server cannot be reached: what is
        // kept on this device, and what needs the server first.
        const bool offline = unreachable(failure);
        // Three outcomes: a refusal shows the server's reason; a lost connection after the write
        // says that the dive is kept and the rest waits; a lost connection before it says that the
        // dive was not saved.
        const QString text = !offline ? humanizeApiError(failure)
            : written                 ? UiCopy::t("diveSavedOnDeviceRestWaits")
                                      : UiCopy::t("diveNotSavedOffline");
        state->sheetMessage = text;
        state->notify();
        // The upload hook is called just for a refusal while media items are still pending;
        // offline, the message in the sheet is enough.
        if (!offline && !state->pendingMedia.isEmpty() && hooks.showUploadFailure)
            hooks.showUploadFailure(text);
        co_return std::nullopt;
    }

    // A save that keeps the editor open marks the step as saved and lowers the saving flag, so the
    // diver can go on editing, and does not call the close hook.
    if (state->saveForStep || options.keepOpen) {
        state->stepSaved = true;
        state->saving = false;
        state->notify();
        co_return diveId;
    }
    // Comes last because closing can take the editor away; after it only the local dive id is
    // used, not the state.
    if (hooks.close)
        hooks.close();
    co_return diveId;
}
