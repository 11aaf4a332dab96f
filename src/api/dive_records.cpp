#include "api/dive_records.h"

#include "api/json.h"

namespace bj = boost::json;

namespace {

void putText(bj::object &out, std::string_view key, const std::optional<QString> &text)
{
    if (text)
        out.emplace(key, json::toJsonString(*text));
}

void putNumber(bj::object &out, std::string_view key, const std::optional<double> &number)
{
    if (number)
        out.emplace(key, *number);
}

void putInt(bj::object &out, std::string_view key, const std::optional<qint64> &number)
{
    if (number)
        out.emplace(key, std::int64_t(*number));
}

bj::array textArray(const QStringList &texts)
{
    bj::array out;
    out.reserve(size_t(texts.size()));
    for (const QString &text : texts)
        out.emplace_back(json::toJsonString(text));
    return out;
}

} // namespace

DiveListItem DiveListItem::fromJson(const bj::object &json)
{
    DiveListItem dive;
    dive.id = json::requiredId(json, "id");
    dive.startedAt = json::requiredInstant(json, "started_at");
    dive.number = json::optInt(json, "number");
    dive.durationS = json::optInt(json, "duration_s");
    dive.siteId = json::optId(json, "site_id");
    dive.siteName = json::optString(json, "site_name");
    dive.siteCountryCode = json::optString(json, "site_country_code");
    dive.siteLatitude = json::optNumber(json, "site_latitude");
    dive.siteLongitude = json::optNumber(json, "site_longitude");
    dive.photoUrl = json::optString(json, "photo_url");
    dive.maxDepthM = json::optNumber(json, "max_depth_m");
    dive.hasProfile = json::boolOr(json, "has_profile");
    dive.logLevel = json::stringOr(json, "log_level", dive.logLevel);
    dive.notes = json::optString(json, "notes");
    dive.sacMlMin = json::optInt(json, "sac_ml_min");
    dive.visibility = json::stringOr(json, "visibility", dive.visibility);
    dive.createdAt = json::optInstant(json, "created_at");
    dive.ownerName = json::optString(json, "owner_name");
    dive.buddyIds = json::textFormList(json, "buddy_ids");
    dive.buddyNames = json::textFormList(json, "buddy_names");
    dive.instructorId = json::optTextForm(json, "instructor_id");
    dive.instructorName = json::optString(json, "instructor_name");
    dive.divemasterId = json::optTextForm(json, "divemaster_id");
    dive.divemasterName = json::optString(json, "divemaster_name");
    dive.locked = json::boolOr(json, "locked");
    dive.printable = json::boolOr(json, "printable", true);
    for (const bj::object *member : json::objectList(json, "party"))
        dive.party.append(PartyMember::fromJson(*member));
    dive.confirmedRoles = json::textFormList(json, "confirmed_roles");
    dive.categoryId = json::optTextForm(json, "category_id");
    dive.categoryName = json::optString(json, "category_name");
    dive.tripId = json::optTextForm(json, "trip_id");
    dive.tripName = json::optString(json, "trip_name");
    dive.pending = json::boolOr(json, "pending");
    dive.heartCount = json::intOr(json, "heart_count");
    dive.hearted = json::boolOr(json, "hearted");
    dive.ownerId = json::optTextForm(json, "owner_id");
    return dive;
}

bj::object DiveListItem::toJson() const
{
    bj::object out;
    out.reserve(36);
    out.emplace("id", json::toJsonString(id));
    out.emplace("started_at", json::instantText(startedAt));
    putInt(out, "number", number);
    putInt(out, "duration_s", durationS);
    putText(out, "site_id", siteId);
    putText(out, "site_name", siteName);
    putText(out, "site_country_code", siteCountryCode);
    putNumber(out, "site_latitude", siteLatitude);
    putNumber(out, "site_longitude", siteLongitude);
    putText(out, "photo_url", photoUrl);
    putNumber(out, "max_depth_m", maxDepthM);
    out.emplace("has_profile", hasProfile);
    out.emplace("log_level", json::toJsonString(logLevel));
    putText(out, "notes", notes);
    putInt(out, "sac_ml_min", sacMlMin);
    out.emplace("visibility", json::toJsonString(visibility));
    if (createdAt)
        out.emplace("created_at", json::instantText(*createdAt));
    putText(out, "owner_name", ownerName);
    out.emplace("buddy_ids", textArray(buddyIds));
    out.emplace("buddy_names", textArray(buddyNames));
    putText(out, "instructor_id", instructorId);
    putText(out, "instructor_name", instructorName);
    putText(out, "divemaster_id", divemasterId);
    putText(out, "divemaster_name", divemasterName);
    out.emplace("locked", locked);
    out.emplace("printable", printable);
    out.emplace("confirmed_roles", textArray(confirmedRoles));
    putText(out, "category_id", categoryId);
    putText(out, "category_name", categoryName);
    putText(out, "trip_id", tripId);
    putText(out, "trip_name", tripName);
    out.emplace("pending", pending);
    out.emplace("heart_count", std::int64_t(heartCount));
    out.emplace("hearted", hearted);
    putText(out, "owner_id", ownerId);
    return out;
}

DiveListItem DiveListItem::withPending(bool isPending) const
{
    DiveListItem copy = *this;
    copy.pending = isPending;
    return copy;
}

DiveListItem DiveListItem::withHeart(qint64 count, bool isHearted) const
{
    DiveListItem copy = *this;
    copy.heartCount = count;
    copy.hearted = isHearted;
    return copy;
}

DiveListItem DiveListItem::withCatalog(const Catalog &catalog) const
{
    DiveListItem copy = *this;
    if (catalog.categoryId)
        copy.categoryId = catalog.categoryId;
    if (catalog.categoryName)
        copy.categoryName = catalog.categoryName;
    if (catalog.tripId)
        copy.tripId = catalog.tripId;
    if (catalog.tripName)
        copy.tripName = catalog.tripName;
    return copy;
}

QStringList DiveListItem::validatedRoles() const
{
    if (!confirmedRoles.isEmpty())
        return confirmedRoles;
    QStringList roles;
    for (const PartyMember &member : party) {
        if (member.isConfirmed())
            roles.append(member.role);
    }
    return roles;
}

DiveListResult DiveListResult::fromJson(const bj::object &json)
{
    DiveListResult result;
    const std::vector<const bj::object *> items = json::objectList(json, "items");
    result.items.reserve(qsizetype(items.size()));
    for (const bj::object *item : items)
        result.items.append(DiveListItem::fromJson(*item));
    result.total = json::optInt(json, "total").value_or(result.items.size());
    return result;
}

DivePreview DivePreview::fromJson(const bj::object &json)
{
    auto required = [&json](std::string_view key) {
        std::optional<qint64> value = json::optInt(json, key);
        if (!value)
            throw json::JsonTypeError("JSON member '" + std::string(key) + "' is missing");
        return *value;
    };
    DivePreview preview;
    preview.number = required("number");
    preview.dayIndex = required("day_index");
    preview.dayTotal = required("day_total");
    preview.previousEndedAt = json::optInstant(json, "previous_ended_at");
    preview.lastCategoryId = json::optId(json, "last_category_id");
    preview.lastCategoryName = json::optString(json, "last_category_name");
    preview.lastTripId = json::optId(json, "last_trip_id");
    preview.lastTripName = json::optString(json, "last_trip_name");
    preview.lastSiteId = json::optId(json, "last_site_id");
    preview.lastSiteName = json::optString(json, "last_site_name");
    preview.lastSiteLat = json::optNumber(json, "last_site_lat");
    preview.lastSiteLon = json::optNumber(json, "last_site_lon");
    preview.lastOperatorId = json::optId(json, "last_operator_id");
    preview.lastOperatorName = json::optString(json, "last_operator_name");
    preview.lastMaxDepthM = json::optNumber(json, "last_max_depth_m");
    preview.lastMeanDepthM = json::optNumber(json, "last_mean_depth_m");
    preview.lastDurationS = json::optTruncatedInt(json, "last_duration_s");
    preview.lastStopTimeS = json::optTruncatedInt(json, "last_stop_time_s");
    preview.lastComputerSource = json::optString(json, "last_computer_source");
    preview.lastComputerModel = json::optString(json, "last_computer_model");
    preview.lastComputerSerial = json::optString(json, "last_computer_serial");
    preview.overlapDiveId = json::optId(json, "overlap_dive_id");
    preview.overlapNumber = json::optInt(json, "overlap_number");
    preview.overlapStartedAt = json::optInstant(json, "overlap_started_at");
    return preview;
}

DiveMediaUsage DiveMediaUsage::fromDeletionJson(const bj::object &json)
{
    return {json::optTruncatedInt(json, "deleted_media").value_or(0),
        json::optTruncatedInt(json, "freed_bytes").value_or(0)};
}

DiveMediaUsage DiveMediaUsage::fromUsageJson(const bj::object &json)
{
    return {json::optTruncatedInt(json, "count").value_or(0), json::optTruncatedInt(json, "bytes").value_or(0)};
}
