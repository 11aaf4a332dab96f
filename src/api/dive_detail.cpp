/*
 * Turns the server's dive JSON into records, and an edited dive back into JSON. Reading runs from
 * DiveDetail::fromJson through recordList into the readers of the sub-records; an exception from
 * one of them leaves through the whole call, so the caller gets a full record or none. Writing
 * starts from a DiveDraft and has two forms: toJson leaves out what has no value, while
 * toPatchJson writes null or an empty list there, so that a patch can clear a field. Both share
 * the small helpers at the top and leave the draft unchanged.
 */
#include "api/dive_detail.h"

#include "api/json.h"
#include "api/party_member_reader.h"
#include "api/record_texts.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

// The pointers refer into json, which must stay alive during the loop; each element is read into a
// value of its own, in list order. An exception from Record::fromJson is not caught, so one
// unreadable element fails the whole list.
template <typename Record> QList<Record> recordList(const bj::object &json, std::string_view key)
{
    QList<Record> out;
    for (const bj::object *element : json::objectList(json, key))
        out.append(Record::fromJson(*element));
    return out;
}

// The overloads map an empty optional to JSON null, not to a missing key; toPatchJson relies on
// this to clear fields. A value that is present is kept even when it is zero or an empty text.
bj::value optionalValue(const std::optional<QString> &text)
{
    return text ? bj::value(json::toJsonString(*text)) : bj::value(nullptr);
}

bj::value optionalValue(const std::optional<double> &number)
{
    return number ? bj::value(*number) : bj::value(nullptr);
}

bj::value optionalValue(const std::optional<qint64> &number)
{
    return number ? bj::value(std::int64_t(*number)) : bj::value(nullptr);
}

// Copies the objects, so the draft can be written again afterwards, for instance through withId.
// No objects give [], not null.
bj::array objectArray(const std::vector<bj::object> &objects)
{
    bj::array out;
    out.reserve(objects.size());
    for (const bj::object &object : objects)
        out.emplace_back(object);
    return out;
}

// The draft holds a single weight but the JSON member is a list: 6.5 becomes [{"position": 0,
// "weight_kg": 6.5}]. DiveDetail::fromJson takes the weight back from the first element.
bj::array weightsArray(double weightKg)
{
    return bj::array{bj::object{{"position", 0}, {"weight_kg", weightKg}}};
}

// A text that is present but empty counts as no value here, unlike in optionalValue, which passes
// it on.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

// Called by the initializer of name whenever a member is built without one, so the word is fixed
// at that moment and does not follow a later change of language.
QString PartyMember::defaultName()
{
    return UiCopy::t("buddy");
}

// Gives this one object a RecordTexts of its own. The summary reader calls readPartyMember
// directly with the block of the whole dive, so both ways follow the same rules.
PartyMember PartyMember::fromJson(const bj::object &json)
{
    json::RecordTexts texts(json);
    return readPartyMember(json, texts);
}

PartyMember readPartyMember(const bj::object &json, json::RecordTexts &texts)
{
    PartyMember member;
    // if_contains gives nullptr for an absent key, which the text readers take as no value. The
    // fallback then repeats the default of buddyId.
    member.buddyId = texts.textForm(json.if_contains("buddy_id")).value_or(QStringLiteral("null"));
    // Role, name and status are replaced only when a text was read, so the defaults of the struct
    // survive an absent member.
    if (std::optional<QString> role = texts.optString(json.if_contains("role"), "role"))
        member.role = std::move(*role);
    if (std::optional<QString> name = texts.optString(json.if_contains("name"), "name"))
        member.name = std::move(*name);
    // Stays empty without an id, unlike buddyId with its "null" text.
    member.linkedUserId = texts.textForm(json.if_contains("linked_user_id"));
    if (std::optional<QString> status = texts.optString(json.if_contains("validation_status"), "validation_status"))
        member.validationStatus = std::move(*status);
    member.agency = texts.optString(json.if_contains("agency"), "agency");
    member.memberId = texts.optString(json.if_contains("member_id"), "member_id");
    return member;
}

// The match is exact and case-sensitive, so "none" and any unknown status count as unconfirmed.
// DiveListItem::validatedRoles builds on this.
bool PartyMember::isConfirmed() const
{
    return validationStatus == QLatin1String("confirmed") || validationStatus == QLatin1String("confirmed_guest");
}

DiveCylinder DiveCylinder::fromJson(const bj::object &json)
{
    DiveCylinder cylinder;
    cylinder.position = json::intOr(json, "position");
    cylinder.sizeL = json::optNumber(json, "size_l");
    cylinder.startBar = json::optNumber(json, "start_bar");
    cylinder.endBar = json::optNumber(json, "end_bar");
    cylinder.workPressureBar = json::optNumber(json, "work_pressure_bar");
    cylinder.material = json::optString(json, "material");
    cylinder.description = json::optString(json, "description");
    // The oxygen share sits one level deeper: {"gasmix": {"o2": 0.32}} gives 0.32. Without the
    // inner object o2 stays empty.
    if (const bj::object *gasmix = json::optObject(json, "gasmix"))
        cylinder.o2 = json::optNumber(*gasmix, "o2");
    return cylinder;
}

DiveGearEntry DiveGearEntry::fromJson(const bj::object &json)
{
    DiveGearEntry entry;
    std::optional<QString> key = json::optString(json, "key");
    // An entry may lack its value but not its key. Through recordList this exception makes the
    // whole dive unreadable.
    if (!key)
        throw json::JsonTypeError("JSON member 'key' is missing");
    entry.key = *key;
    entry.value = json::optString(json, "value");
    return entry;
}

DiveComputerInfo DiveComputerInfo::fromJson(const bj::object &json)
{
    DiveComputerInfo computer;
    computer.source = json::optString(json, "source");
    computer.model = json::optString(json, "model");
    computer.serial = json::optString(json, "serial");
    computer.sampleCount = json::intOr(json, "sample_count");
    json::optInt(json, "position"); // not kept, but a position that is no integer is an unreadable answer
    return computer;
}

// At this level only id and started_at go through a required reader; the other members fall back
// to empty or to a default, which lets a short stored summary pass.
DiveDetail DiveDetail::fromJson(const bj::object &json)
{
    DiveDetail dive;
    dive.id = json::requiredId(json, "id");
    dive.startedAt = json::requiredInstant(json, "started_at");
    dive.number = json::optInt(json, "number");
    dive.durationS = json::optInt(json, "duration_s");
    dive.siteId = json::optId(json, "site_id");
    dive.siteName = json::optString(json, "site_name");
    dive.siteLatitude = json::optLatitude(json, "site_latitude");
    dive.siteLongitude = json::optLongitude(json, "site_longitude");
    dive.maxDepthM = json::optNumber(json, "max_depth_m");
    dive.meanDepthM = json::optNumber(json, "mean_depth_m");
    dive.notes = json::optString(json, "notes");
    // The fallback is the struct's own default, so a dive without the member reads as "private",
    // and in the next line as "basic".
    dive.visibility = json::stringOr(json, "visibility", dive.visibility);
    dive.logLevel = json::stringOr(json, "log_level", dive.logLevel);
    dive.rating = json::optInt(json, "rating");
    dive.waterTempC = json::optNumber(json, "water_temp_c");
    dive.airTempC = json::optNumber(json, "air_temp_c");
    dive.surfaceTempC = json::optNumber(json, "surface_temp_c");
    dive.visibilityHorM = json::optNumber(json, "visibility_hor_m");
    dive.visibilityVerM = json::optNumber(json, "visibility_ver_m");
    dive.current = json::optInt(json, "current");
    dive.weather = json::optString(json, "weather");
    dive.seaState = json::optString(json, "sea_state");
    dive.wavesize = json::optInt(json, "wavesize");
    dive.suit = json::optString(json, "suit");
    dive.repetitive = json::boolOr(json, "repetitive");
    const std::vector<const bj::object *> weights = json::objectList(json, "weights");
    // Only the first weight is kept: entries of 4 and 2 kg give 4. The check is needed because
    // front() on an empty vector is undefined behaviour.
    if (!weights.empty())
        dive.weightKg = json::optNumber(*weights.front(), "weight_kg");
    dive.buddyIds = json::textFormList(json, "buddy_ids");
    dive.buddyNames = json::textFormList(json, "buddy_names");
    dive.divemasterId = json::optId(json, "divemaster_id");
    dive.instructorId = json::optId(json, "instructor_id");
    dive.categoryId = json::optId(json, "category_id");
    dive.categoryName = json::optString(json, "category_name");
    dive.tripId = json::optId(json, "trip_id");
    dive.tripName = json::optString(json, "trip_name");
    dive.operatorId = json::optId(json, "operator_id");
    dive.operatorName = json::optString(json, "operator_name");
    dive.surfaceIntervalS = json::optInt(json, "surface_interval_s");
    dive.stopTimeS = json::optInt(json, "stop_time_s");
    dive.priceAmount = json::optNumber(json, "price_amount");
    dive.priceCurrency = json::optString(json, "price_currency");
    dive.tissueModel = json::optString(json, "tissue_model");
    if (const bj::object *extras = json::optObject(json, "extras"))
        dive.extras = *extras; // a copy: later changes to the answer do not reach the record
    dive.cylinders = recordList<DiveCylinder>(json, "cylinders");
    dive.gearItems = recordList<DiveGearEntry>(json, "gear_items");
    dive.computers = recordList<DiveComputerInfo>(json, "computers");
    dive.party = recordList<PartyMember>(json, "party");
    dive.heartCount = json::intOr(json, "heart_count");
    dive.hearted = json::boolOr(json, "hearted");
    dive.heartNames = json::textFormList(json, "heart_names");

    // Without the flag, a computer that recorded samples means there is a profile.
    if (json::member(json, "has_profile")) {
        // An explicit flag wins over the computers: false stays false even when one of them has
        // samples.
        dive.hasProfile = json::boolOr(json, "has_profile");
    } else {
        // Uses dive.computers, so it has to run after that list is read. Sample counts of 0 and
        // 1200 give true; no computers give false.
        dive.hasProfile = std::any_of(dive.computers.cbegin(), dive.computers.cend(),
            [](const DiveComputerInfo &computer) { return computer.sampleCount > 0; });
    }
    return dive;
}

// Some fields are written on every call, some when their optional holds a value, and some texts
// and lists only when not empty. The carried extras and omitKeys play no part here; they serve the
// patch.
bj::object DiveDraft::toJson() const
{
    bj::object out;
    // Room for the 39 keys this method can write at most, so the object need not grow on the way.
    out.reserve(48);
    // Tests presence, not the value, so a rating of 0 or a temperature of 0.0 is sent.
    auto setIf = [&out](std::string_view key, const auto &value) {
        if (value)
            out[key] = optionalValue(value);
    };
    // For texts where present but empty means the same as absent.
    auto textIfNotEmpty = [&out](std::string_view key, const std::optional<QString> &text) {
        if (hasText(text))
            out[key] = json::toJsonString(*text);
    };

    if (hasText(id))
        out["id"] = json::toJsonString(*id);
    out["started_at"] = json::instantText(startedAt);
    out["log_level"] = json::toJsonString(logLevel);
    out["visibility"] = json::toJsonString(visibility);
    out["repetitive"] = repetitive;
    // A plain integer, not an optional, so a create carries it even when it is 0. The patch does
    // not write it.
    out["number"] = std::int64_t(number);
    setIf("duration_s", durationS);
    setIf("site_id", siteId);
    setIf("max_depth_m", maxDepthM);
    setIf("mean_depth_m", meanDepthM);
    if (!notes.isEmpty())
        out["notes"] = json::toJsonString(notes);
    setIf("rating", rating);
    setIf("water_temp_c", waterTempC);
    setIf("air_temp_c", airTempC);
    setIf("surface_temp_c", surfaceTempC);
    textIfNotEmpty("suit", suit);
    setIf("current", current);
    textIfNotEmpty("weather", weather);
    textIfNotEmpty("sea_state", seaState);
    setIf("wavesize", wavesize);
    setIf("visibility_hor_m", visibilityHorM);
    setIf("visibility_ver_m", visibilityVerM);
    if (!buddyIds.isEmpty())
        out["buddy_ids"] = json::toJsonTextArray(buddyIds);
    setIf("divemaster_id", divemasterId);
    setIf("instructor_id", instructorId);
    setIf("category_id", categoryId);
    setIf("trip_id", tripId);
    setIf("operator_id", operatorId);
    setIf("surface_interval_s", surfaceIntervalS);
    setIf("stop_time_s", stopTimeS);
    setIf("price_amount", priceAmount);
    textIfNotEmpty("price_currency", priceCurrency);
    if (weightKg)
        out["weights"] = weightsArray(*weightKg);
    if (!cylinders.empty())
        out["cylinders"] = objectArray(cylinders);
    if (!gearItems.empty())
        out["gear_items"] = objectArray(gearItems);
    if (!computers.empty())
        out["computers"] = objectArray(computers);
    textIfNotEmpty("tissue_model", tissueModel);
    setIf("sac_ml_min", sacMlMin);
    // The inner object is made only when it gets at least one key, so a create body has no empty
    // extras. An empty diveType with a ppo2 of 1.4 gives {"ppo2": 1.4}.
    if (!diveType.isEmpty() || ppo2) {
        bj::object draftExtras;
        if (!diveType.isEmpty())
            draftExtras["dive_type"] = json::toJsonString(diveType);
        if (ppo2)
            draftExtras["ppo2"] = *ppo2;
        out["extras"] = std::move(draftExtras);
    }
    return out;
}

bj::object DiveDraft::toPatchJson() const
{
    // Starts from a copy of the carried extras and lays the two edited keys over it: {"a": 1,
    // "ppo2": 1.2} with a ppo2 of 1.4 gives {"a": 1, "ppo2": 1.4}. An empty diveType or an absent
    // ppo2 leaves the carried key as it was.
    bj::object patchExtras = extras.value_or(bj::object());
    if (!diveType.isEmpty())
        patchExtras["dive_type"] = json::toJsonString(diveType);
    if (ppo2)
        patchExtras["ppo2"] = *ppo2;

    bj::object out;
    out.reserve(40);
    out["started_at"] = json::instantText(startedAt);
    out["log_level"] = json::toJsonString(logLevel);
    out["visibility"] = json::toJsonString(visibility);
    out["repetitive"] = repetitive;
    // From here on an empty optional becomes null, where toJson would skip the key.
    out["duration_s"] = optionalValue(durationS);
    out["site_id"] = optionalValue(siteId);
    out["max_depth_m"] = optionalValue(maxDepthM);
    out["mean_depth_m"] = optionalValue(meanDepthM);
    out["notes"] = json::toJsonString(notes);
    out["rating"] = optionalValue(rating);
    out["water_temp_c"] = optionalValue(waterTempC);
    out["air_temp_c"] = optionalValue(airTempC);
    out["surface_temp_c"] = optionalValue(surfaceTempC);
    out["visibility_hor_m"] = optionalValue(visibilityHorM);
    out["visibility_ver_m"] = optionalValue(visibilityVerM);
    out["current"] = optionalValue(current);
    out["weather"] = optionalValue(weather);
    out["sea_state"] = optionalValue(seaState);
    out["wavesize"] = optionalValue(wavesize);
    out["suit"] = optionalValue(suit);
    out["buddy_ids"] = json::toJsonTextArray(buddyIds);
    out["divemaster_id"] = optionalValue(divemasterId);
    out["instructor_id"] = optionalValue(instructorId);
    out["category_id"] = optionalValue(categoryId);
    out["trip_id"] = optionalValue(tripId);
    out["operator_id"] = optionalValue(operatorId);
    out["surface_interval_s"] = optionalValue(surfaceIntervalS);
    out["stop_time_s"] = optionalValue(stopTimeS);
    out["price_amount"] = optionalValue(priceAmount);
    out["price_currency"] = optionalValue(priceCurrency);
    out["tissue_model"] = optionalValue(tissueModel);
    out["sac_ml_min"] = optionalValue(sacMlMin);
    // No weight is sent as an empty list, in line with the other list members.
    out["weights"] = weightKg ? weightsArray(*weightKg) : bj::array();
    out["cylinders"] = objectArray(cylinders);
    out["gear_items"] = objectArray(gearItems);
    if (!computers.empty()) // a patch never clears the recording computers
        out["computers"] = objectArray(computers);
    out["extras"] = std::move(patchExtras);

    // Must follow the last write, or a later assignment would put the key back. With "rating" in
    // omitKeys the body has no rating at all instead of a null one; erasing a key that was not
    // written does nothing.
    for (const QString &key : omitKeys)
        out.erase(key.toStdString());
    return out;
}

// Only toJson writes the id, so the copy gives a different create body but the same patch body.
DiveDraft DiveDraft::withId(const QString &newId) const
{
    DiveDraft copy = *this;
    copy.id = newId;
    return copy;
}
