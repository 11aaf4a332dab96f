/*
 * Reads the globe's marker and temperature answers and gives a temperature its colour. The marker
 * reader refuses the whole answer when one element is no object, while the temperature reader
 * skips such elements but still throws when a cell lacks a required number.
 */
#include "api/globe_layers.h"

#include "api/answer_arena.h"
#include "api/json.h"
#include "api/record_texts.h"
#include "data/checked_round.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>

namespace {

using NumberReader = std::optional<double> (*)(const boost::json::object &, std::string_view);

// A position out of range is no number here: the cell is unreadable.
double cellNumber(const boost::json::object &json, std::string_view key, NumberReader read = json::optNumber)
{
    const std::optional<double> number = read(json, key);
    if (!number)
        throw json::JsonTypeError("a temperature cell needs the number '" + std::string(key) + "'");
    return *number;
}

} // namespace

GlobePageResult GlobePageResult::fromJson(const boost::json::object &json)
{
    const boost::json::value *items = json::member(json, "items");
    if (!items || !items->is_array())
        throw json::JsonTypeError("a marker answer needs the list 'items'");
    GlobePageResult result;
    const boost::json::array &list = items->get_array();
    result.items.reserve(qsizetype(list.size()));
    // The texts of every marker share one block: an allocation (and a free)
    // per text would cost as much as the rest of the reading.
    json::RecordTexts texts(json);
    for (const boost::json::value &item : list) {
        if (!item.is_object())
            throw json::JsonTypeError("a marker answer lists something that is no marker");
        result.items.append(GlobeMarker::fromJson(item.get_object(), texts));
    }
    result.skippedLayers = json::textFormList(json, "skipped_layers");
    return result;
}

GlobePageResult GlobePageResult::fromJson(const QByteArray &bytes)
{
    // The optional lets the parse alone stand inside the try while its result lives on for the
    // reading below. Errors about a single marker therefore keep their own message and are not
    // reported as bad JSON.
    std::optional<json::ArenaAnswer> parsed;
    try {
        parsed.emplace(bytes);
    } catch (const json::JsonTypeError &) {
        throw json::JsonTypeError("the marker answer is not JSON");
    }
    return fromJson(json::asObject(parsed->value(), "marker answer"));
}

GlobeTempCell GlobeTempCell::fromJson(const boost::json::object &json)
{
    GlobeTempCell cell;
    cell.latitude = cellNumber(json, "lat", json::optLatitude);
    cell.longitude = cellNumber(json, "lon", json::optLongitude);
    cell.celsius = cellNumber(json, "celsius");
    // The fallback is the member's initial value, so the defaults stand in one place, the struct.
    cell.mode = json::stringOr(json, "mode", cell.mode);
    cell.kind = json::stringOr(json, "kind", cell.kind);
    cell.diveCount = json::intOr(json, "dive_count", 0);
    cell.depth = json::stringOr(json, "depth", cell.depth);
    return cell;
}

QList<GlobeTempCell> GlobeTempCell::listFromJson(const boost::json::object &json)
{
    QList<GlobeTempCell> cells;
    for (const boost::json::object *item : json::objectList(json, "items"))
        cells.append(fromJson(*item));
    return cells;
}

quint32 temperatureColour(double celsius)
{
    constexpr quint32 cold = 0xFF1565C0, warm = 0xFFE65100;
    // NaN is caught first, since clamp would pass it through; it gets the cold colour. Infinities
    // clamp to the ends.
    const double t = std::isnan(celsius) ? 0.0 : std::clamp(celsius / 30.0, 0.0, 1.0);
    // Works in signed int because a channel may fall from cold to warm. At 15 °C t is 0.5: green
    // goes from 101 to 81 and gives 91, blue from 192 to 0 gives 96.
    const auto mix = [t](int shift) {
        const int a = int((cold >> shift) & 0xFF), b = int((warm >> shift) & 0xFF);
        return quint32(checkedRound<int>(a + (b - a) * t).value_or(0)) << shift;
    };
    return 0xFF000000u | mix(16) | mix(8) | mix(0);
}
