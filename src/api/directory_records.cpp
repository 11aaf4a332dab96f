/*
 * Turns the directory's JSON answers into records and writes the distance text shown in lists.
 * DirectoryListResult::fromJson hands each object under "items" to DirectoryHit::fromJson, which
 * reads position and distance through looseReal. The subtitle is built later from the stored hit,
 * starting with the text of formatDirectoryDistance.
 */
#include "api/directory_records.h"

#include "api/json.h"
#include "data/format.h"

#include <cmath>

namespace {

// A finite number, or a text holding one (blanks around it allowed); anything
// else is 0.
double looseReal(const boost::json::value *value)
{
    if (!value)
        return 0;
    // Boost.JSON parses 45 as int64, 45.5 as double and integers beyond int64 as uint64, so each
    // kind needs its own branch.
    if (value->is_double())
        return std::isfinite(value->get_double()) ? value->get_double() : 0;
    if (value->is_int64())
        return double(value->get_int64());
    if (value->is_uint64())
        return double(value->get_uint64());
    if (value->is_string()) {
        bool ok = false;
        const double parsed = json::toQString(value->get_string()).trimmed().toDouble(&ok);
        // QString parses "nan" and "inf" with ok set, hence the finite check. A decimal comma such
        // as "12,5" fails and gives 0.
        return ok && std::isfinite(parsed) ? parsed : 0;
    }
    return 0;
}

} // namespace

DirectoryHit DirectoryHit::fromJson(const boost::json::object &json)
{
    DirectoryHit hit;
    // Without an id the hit is still returned, with id empty; the list reader drops it.
    if (std::optional<QString> id = json::optTextForm(json, "id"))
        hit.id = std::move(*id);
    hit.name = json::stringOr(json, "name");
    // A position out of range is none: the school then sits at 0, 0 as one
    // without a position does.
    hit.latitude = looseReal(json::member(json, "lat"));
    hit.longitude = looseReal(json::member(json, "lon"));
    // Both are reset together: latitude 95 with longitude 10 gives 0, 0 and not 0, 10.
    if (std::abs(hit.latitude) > 90 || std::abs(hit.longitude) > 180)
        hit.latitude = hit.longitude = 0;
    hit.distance = looseReal(json::member(json, "distance_m"));
    hit.address = json::optString(json, "address");
    hit.photoUrl = json::optString(json, "photo_url");
    hit.city = json::optString(json, "city");
    hit.countryCode = json::optString(json, "country_code");
    hit.phone = json::optString(json, "phone");
    hit.website = json::optString(json, "website");
    hit.suggested = json::boolOr(json, "suggested");
    hit.alreadyInLogbook = json::boolOr(json, "already_in_logbook");
    hit.operatorId = json::optTextForm(json, "operator_id");
    hit.attribution = json::stringOr(json, "attribution");
    return hit;
}

QString DirectoryHit::subtitle() const
{
    // The distance is always present, so the line is never empty; a missing distance shows as "0
    // m".
    QStringList parts{formatDirectoryDistance(distance)};
    if (city && !city->isEmpty())
        parts << *city;
    if (!attribution.isEmpty())
        parts << attribution;
    return parts.join(QStringLiteral(" · "));
}

DirectoryListResult DirectoryListResult::fromJson(const boost::json::object &json)
{
    DirectoryListResult result;
    for (const boost::json::object *item : json::objectList(json, "items")) {
        DirectoryHit hit = DirectoryHit::fromJson(*item);
        // An entry without an id cannot be told from another one, nor adopted.
        if (!hit.id.isEmpty())
            result.items << std::move(hit);
    }
    // Items stay in the result even when it is blocked or disabled; showsItems() tells readers to
    // hide them.
    result.stale = json::boolOr(json, "stale");
    result.blocked = json::optString(json, "blocked");
    result.attribution = json::stringOr(json, "attribution");
    result.disabled = json::boolOr(json, "disabled");
    return result;
}

// Unlike empty(), this makes showsItems() false.
DirectoryListResult DirectoryListResult::switchedOff()
{
    DirectoryListResult result;
    result.disabled = true;
    return result;
}

QString formatDirectoryDistance(double meters)
{
    // Halves round away from zero: 849.5 gives "850 m".
    if (meters < 1000)
        return QString::number(std::round(meters), 'f', 0) + QStringLiteral(" m");
    const double kilometres = meters / 1000;
    return formatDecimal(kilometres, kilometres < 10 ? 1 : 0) + QStringLiteral(" km");
}
