/*
 * Converts between JSON objects and the records of a dive import. Candidates, jobs and vendors are
 * built from parsed objects, a candidate building its cylinders on the way, while a pick goes the
 * other way and becomes JSON. A job keeps its statistics as a JSON object, and its counters look
 * their keys up there on each call.
 */
#include "api/import_records.h"

#include "api/json.h"

namespace bj = boost::json;

ImportCylinder ImportCylinder::fromJson(const bj::object &json)
{
    ImportCylinder tank;
    tank.sizeL = json::optNumber(json, "size_l");
    tank.startBar = json::optNumber(json, "start_bar");
    tank.endBar = json::optNumber(json, "end_bar");
    tank.workPressureBar = json::optNumber(json, "work_pressure_bar");
    tank.o2Pm = json::optInt(json, "o2_pm");
    tank.description = json::optString(json, "description");
    return tank;
}

ImportCandidate ImportCandidate::fromJson(const bj::object &json)
{
    ImportCandidate dive;
    dive.index = json::intOr(json, "index");
    dive.startedAt = json::requiredInstant(json, "started_at");
    dive.durationS = json::optInt(json, "duration_s");
    dive.maxDepthM = json::optNumber(json, "max_depth_m");
    dive.meanDepthM = json::optNumber(json, "mean_depth_m");
    dive.stopTimeS = json::optInt(json, "stop_time_s");
    dive.siteName = json::optString(json, "site_name");
    dive.siteLat = json::optLatitude(json, "site_lat");
    dive.siteLon = json::optLongitude(json, "site_lon");
    dive.notes = json::optString(json, "notes");
    dive.airTempC = json::optNumber(json, "air_temp_c");
    dive.waterTempC = json::optNumber(json, "water_temp_c");
    dive.sampleCount = json::intOr(json, "sample_count");
    (void)json::boolOr(json, "has_events");
    dive.computerModel = json::optString(json, "computer_model");
    dive.computerSerial = json::optString(json, "computer_serial");
    for (const bj::object *tank : json::objectList(json, "cylinders"))
        dive.cylinders.append(ImportCylinder::fromJson(*tank));
    // Unlike the optional fields around it, match is assigned only when a text was read; otherwise
    // it keeps the value the record was constructed with.
    if (std::optional<QString> match = json::optString(json, "match"))
        dive.match = std::move(*match);
    dive.existingDiveId = json::optString(json, "existing_dive_id");
    return dive;
}

bj::object ImportPick::toJson() const
{
    // Index 3 with overwrite set becomes {"index": 3, "overwrite": true}.
    return bj::object{{"index", index}, {"overwrite", overwrite}};
}

namespace {

// A key that yields no number counts as 0, so callers cannot tell a missing counter from a real
// zero.
qint64 counter(const bj::object &stats, std::string_view key)
{
    return json::optTruncatedInt(stats, key).value_or(0);
}

} // namespace

qint64 ImportJob::divesCreated() const
{
    return counter(stats, "dives_created");
}
qint64 ImportJob::divesSkipped() const
{
    return counter(stats, "dives_skipped");
}
qint64 ImportJob::divesReview() const
{
    return counter(stats, "dives_review");
}

ImportJob ImportJob::fromJson(const bj::object &json)
{
    // The id is demanded but not kept: without it no job is built.
    if (!json::optString(json, "id"))
        throw json::JsonTypeError("an import job needs the text 'id'");
    (void)json::optString(json, "kind");
    (void)json::optString(json, "error");
    ImportJob job;
    job.status = json::stringOr(json, "status");
    // Stats that are absent or not an object leave job.stats as constructed, and the job is still
    // returned.
    if (const bj::value *stats = json::member(json, "stats"); stats && stats->is_object())
        job.stats = stats->get_object();
    return job;
}

DiveComputerVendor DiveComputerVendor::fromJson(const bj::object &json)
{
    const std::optional<QString> id = json::optString(json, "id");
    const std::optional<QString> label = json::optString(json, "label");
    // Both texts are needed before they are dereferenced below; an id without a label throws too.
    if (!id || !label)
        throw json::JsonTypeError("a computer brand needs the texts 'id' and 'label'");
    // Designated initialisers must follow the order in which the struct declares its fields.
    DiveComputerVendor vendor{.id = *id, .label = *label, .models = {}};
    for (const QString &model : json::textFormList(json, "models"))
        vendor.models.append(model);
    return vendor;
}
