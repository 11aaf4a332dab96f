/*
 * Turns the JSON objects of the place search and the air temperature look-up into typed records.
 * Members a record can't do without are checked here and throw std::runtime_error with a text
 * naming the member, while the others go through the optional readers of json. The first required
 * member that fails ends the reading, so a caller never receives a half-filled record.
 */
#include "api/place_records.h"

#include "api/json.h"

#include <boost/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// A finite number the record cannot do without; limit bounds a position
// (beyond it the number is none).
double requiredNumber(const boost::json::object &json, std::string_view key, const char *message,
    double limit = std::numeric_limits<double>::max())
{
    const boost::json::value *value = json::member(json, key);
    if (!value || !value->is_number())
        throw std::runtime_error(message);
    const double number = value->to_number<double>();
    // Written as a negated "within the limit" so that NaN, for which every comparison is false, is
    // refused too. With limit 90 a latitude of -90 passes and 90.5 throws "missing latitude".
    if (!(std::abs(number) <= limit))
        throw std::runtime_error(message);
    return number;
}

} // namespace

GeoHit GeoHit::fromJson(const boost::json::object &json)
{
    GeoHit hit;
    const boost::json::value *label = json::member(json, "label");
    if (!label || !label->is_string())
        throw std::runtime_error("missing label");
    hit.label = json::toQString(label->get_string());
    hit.latitude = requiredNumber(json, "latitude", "missing latitude", 90);
    hit.longitude = requiredNumber(json, "longitude", "missing longitude", 180);
    hit.countryCode = json::optString(json, "country_code");
    hit.region = json::optString(json, "region");
    return hit;
}

AirTempSuggestion AirTempSuggestion::fromJson(const boost::json::object &json)
{
    AirTempSuggestion suggestion;
    suggestion.celsius = requiredNumber(json, "celsius", "missing celsius");
    // Assigned only when present, so that the default label of the declaration survives an answer
    // without one.
    if (const std::optional<QString> label = json::optString(json, "label"))
        suggestion.label = *label;
    suggestion.latitude = json::optLatitude(json, "latitude");
    suggestion.longitude = json::optLongitude(json, "longitude");
    suggestion.surfaceCelsius = json::optNumber(json, "surface_celsius");
    suggestion.surfaceSource = json::optString(json, "surface_source");
    suggestion.surfaceLabel = json::optString(json, "surface_label");
    return suggestion;
}
