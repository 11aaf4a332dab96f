/*
 * Reads one dive out of a dump for display or editing, and fills in summaries from the samples.
 * Both entry points parse into an arena and take the samples through readPoints, which drops
 * unusable rows; the summaries are computed from that filtered list, without thinning. Helpers
 * throw Unreadable when an optional value has the wrong kind, and the entry points catch it,
 * giving no profile or the input bytes.
 */
#include "data/libdc_profile.h"

#include "api/exact_json_parser.h"
#include "api/json.h"
#include "data/checked_round.h"
#include "data/libdc_document.h"

#include <boost/json.hpp>

#include <algorithm>
#include <cmath>

namespace bj = boost::json;

namespace {

// A dump that cannot be read as a whole: the caller gives none or the input.
struct Unreadable
{
};

// The caller must have checked is_number(): what is neither double nor int64 is then uint64, the
// kind Boost.JSON uses for whole numbers above the int64 range. Whole numbers beyond 2^53 may be
// rounded.
double realOf(const bj::value &number)
{
    if (number.is_double())
        return number.get_double();
    if (number.is_int64())
        return double(number.get_int64());
    return double(number.get_uint64());
}

// An optional number of a sample: absent or null give none (an overflowing
// literal reads as null), another kind spoils the dump.
std::optional<double> optionalReal(const bj::object &object, std::string_view key)
{
    const bj::value *value = object.if_contains(key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_number())
        throw Unreadable{};
    return realOf(*value);
}

std::optional<QString> optionalText(const bj::object &object, std::string_view key)
{
    const bj::value *value = object.if_contains(key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw Unreadable{};
    return json::toQString(value->get_string());
}

// Whole seconds of a "time_s": truncated toward zero, none for a value that is
// no number or does not fit a whole number (1e300), which is skipped like any
// unusable sample instead of being cast.
std::optional<qint64> wholeSeconds(const bj::value *value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    return json::integerOf(value);
}

// A missing or null list is empty; anything else but a list spoils the dump.
const bj::array *optionalArray(const bj::object &object, std::string_view key)
{
    const bj::value *value = object.if_contains(key);
    if (!value || value->is_null())
        return nullptr;
    if (!value->is_array())
        throw Unreadable{};
    return &value->get_array();
}

// A row that is no object, or lacks a numeric depth or a usable time, is skipped. Once both are
// there, a temperature or pressure of the wrong kind throws and costs the whole dump; in a skipped
// row it goes unnoticed. The points stay in the dump's order and are not sorted.
QList<DiveProfilePoint> readPoints(const bj::object &dive)
{
    QList<DiveProfilePoint> points;
    const bj::array *samples = optionalArray(dive, "samples");
    if (!samples)
        return points;
    points.reserve(qsizetype(samples->size()));
    for (const bj::value &element : *samples) {
        const bj::object *sample = element.if_object();
        if (!sample)
            continue;
        const bj::value *depth = sample->if_contains("depth_m");
        if (!depth || !depth->is_number())
            continue;
        const std::optional<qint64> time = wholeSeconds(sample->if_contains("time_s"));
        if (!time)
            continue;
        DiveProfilePoint point;
        point.t = *time;
        point.d = realOf(*depth);
        point.c = optionalReal(*sample, "temp_c");
        point.p = optionalReal(*sample, "pressure_bar");
        points.append(std::move(point));
    }
    return points;
}

QList<DiveProfileEvent> readEvents(const bj::object &dive)
{
    QList<DiveProfileEvent> events;
    const bj::array *list = optionalArray(dive, "events");
    if (!list)
        return events;
    for (const bj::value &element : *list) {
        const bj::object *event = element.if_object();
        if (!event)
            continue;
        const std::optional<qint64> time = wholeSeconds(event->if_contains("time_s"));
        if (!time)
            continue;
        DiveProfileEvent read;
        read.t = *time;
        read.type = optionalText(*event, "type").value_or(QStringLiteral("info"));
        read.name = optionalText(*event, "name");
        events.append(std::move(read));
    }
    return events;
}

// The first point, 798 points spread evenly over the inner ones, the last point.
QList<DiveProfilePoint> capped(const QList<DiveProfilePoint> &points)
{
    const qsizetype n = points.size();
    if (n <= kLibdcProfileMaxPoints)
        return points;
    QList<DiveProfilePoint> kept;
    kept.reserve(kLibdcProfileMaxPoints);
    kept.append(points.first());
    // More than 800 points make the step greater than 1, so no inner point is picked twice. With
    // 2000 points it is 1998 / 798, about 2.504: i = 0 picks index 1, i = 1 picks 3 + 1 = 4, and i
    // = 797 picks 1995 + 1 = 1996, ahead of the last index 1999.
    const double step = double(n - 2) / double(kLibdcProfileMaxPoints - 2);
    for (qsizetype i = 0; i < kLibdcProfileMaxPoints - 2; ++i) {
        const auto k = std::clamp(clampedRound<qsizetype>(step * double(i)), qsizetype(0), n - 2);
        kept.append(points.at(1 + k));
    }
    kept.append(points.last());
    return kept;
}

// Two decimals, as the text "12.35" read back.
double roundedTo2(double value)
{
    return QString::number(value, 'f', 2).toDouble();
}

// A null or a text counts as missing here, so enrichment replaces it; a zero counts as present and
// is kept.
bool isPresentNumber(const bj::object &object, std::string_view key)
{
    const bj::value *value = object.if_contains(key);
    return value && value->is_number();
}

// A tank pressure of a cylinder for the "already has readings" rule: absent or
// null count as 0, another kind spoils the dump.
double cylinderBar(const bj::object &cylinder, std::string_view key)
{
    const bj::value *value = cylinder.if_contains(key);
    if (!value || value->is_null())
        return 0.0;
    if (!value->is_number())
        throw Unreadable{};
    return realOf(*value);
}

// True once one cylinder has both pressures above 0: 200 and 50 count, 200 and null do not. The
// loop runs on after a match, so a mistyped pressure in a later cylinder still throws.
bool hasCylinderReadings(const bj::object &dive)
{
    const bj::value *value = dive.if_contains("cylinders");
    if (!value || !value->is_array())
        return false;
    bool found = false;
    for (const bj::value &element : value->get_array()) {
        const bj::object *cylinder = element.if_object();
        if (!cylinder)
            continue;
        // Both read first: a mistyped pressure spoils the dump wherever it is.
        const double start = cylinderBar(*cylinder, "start_bar");
        const double end = cylinderBar(*cylinder, "end_bar");
        found = found || (start > 0 && end > 0);
    }
    return found;
}

// Changes the dive in place; enrichLibdcDump drops the whole document when a later dive throws. A
// dive without usable points stays as it is.
void enrichDiveRow(bj::object &dive)
{
    const QList<DiveProfilePoint> points = readPoints(dive);
    if (points.isEmpty())
        return;
    if (!isPresentNumber(dive, "max_depth_m")) {
        double deepest = points.first().d;
        for (const DiveProfilePoint &point : points)
            deepest = std::max(deepest, point.d);
        dive["max_depth_m"] = roundedTo2(deepest);
    }
    if (!isPresentNumber(dive, "duration_s"))
        dive["duration_s"] = points.last().t;
    if (const std::optional<double> mean = meanDepthFromPoints(points); mean && !isPresentNumber(dive, "mean_depth_m"))
        dive["mean_depth_m"] = roundedTo2(*mean);
    if (const std::optional<qint64> stop = stopTimeFromPoints(points))
        dive["stop_time_s"] = *stop;
    if (!hasCylinderReadings(dive)) {
        const auto [start, end] = tankPressureFromPoints(points);
        if (start && end)
            dive["cylinders"] = bj::array{bj::object{{"start_bar", *start}, {"end_bar", *end}}};
    }
}

} // namespace

// The value's memory belongs to storage, so an arena passed in must outlive it; both callers here
// declare the arena before the value. A list or a bare number at the top parses but is refused.
std::optional<bj::value> parseLibdcDocument(const QByteArray &bytes, bj::storage_ptr storage)
{
    boost::system::error_code ec;
    bj::value value
        = json::parseExact(std::string_view(bytes.constData(), size_t(bytes.size())), ec, {}, std::move(storage));
    if (ec || !value.is_object())
        return std::nullopt;
    return value;
}

QList<DiveProfilePoint> thinnedProfilePoints(const QList<DiveProfilePoint> &points)
{
    return capped(points);
}

std::optional<DiveProfile> profileFromLibdcDump(
    const QByteArray &bytes, qint64 index, const std::optional<QString> &model, ProfileDetail detail)
{
    try {
        // One arena for the document: a dump is millions of small values,
        // freed at once.
        bj::monotonic_resource arena(size_t(bytes.size()) * 2);
        const std::optional<bj::value> root = parseLibdcDocument(bytes, &arena);
        if (!root)
            return std::nullopt;
        const bj::object &top = root->get_object();
        const bj::value *dives = top.if_contains("dives");
        if (!dives || !dives->is_array() || index < 0 || quint64(index) >= dives->get_array().size())
            return std::nullopt;
        const bj::object *dive = dives->get_array()[size_t(index)].if_object();
        if (!dive)
            return std::nullopt;
        QList<DiveProfilePoint> points = readPoints(*dive);
        if (points.isEmpty())
            return std::nullopt;
        DiveProfile profile;
        profile.diveId = QStringLiteral("pending");
        // Counted before the points are moved out below. It stays the number of usable samples
        // even when the list is thinned: 2000 samples give 2000 here and 800 points.
        profile.sampleCount = points.size();
        profile.downsampled = false;
        profile.events = readEvents(*dive);
        profile.points = detail == ProfileDetail::Full ? std::move(points) : capped(points);
        // A model from the caller wins, and the dump's own is then not read, so a mistyped one in
        // the dump costs the profile only when none was passed.
        profile.label = model ? model : optionalText(top, "model");
        profile.position = 0;
        return profile;
    } catch (const Unreadable &) {
        return std::nullopt;
    } catch (const std::exception &) {
        // Out of memory on a hostile dump: no profile rather than a crash.
        return std::nullopt;
    }
}

// All or nothing: the text is written after the last dive went through, so a mistyped value in the
// third dive gives back the original bytes without the summaries of the first two. A successful
// run serialises the document anew, so its spacing may differ from the input.
QByteArray enrichLibdcDump(const QByteArray &bytes)
{
    try {
        bj::monotonic_resource arena(size_t(bytes.size()) * 2);
        std::optional<bj::value> root = parseLibdcDocument(bytes, &arena);
        if (!root)
            return bytes;
        bj::value *dives = root->get_object().if_contains("dives");
        if (!dives || !dives->is_array())
            return bytes;
        for (bj::value &dive : dives->get_array()) {
            if (bj::object *object = dive.if_object())
                enrichDiveRow(*object);
        }
        return json::serialize(*root);
    } catch (const Unreadable &) {
        return bytes;
    } catch (const std::exception &) {
        return bytes;
    }
}

// Each pair of neighbours adds its time span times the mean of its two depths. Points at 0 s and 0
// m, 60 s and 10 m, 180 s and 10 m give 60 * 5 + 120 * 10 = 1500 over 180 s, about 8.33 m. A pair
// whose time does not advance adds nothing to either sum.
std::optional<double> meanDepthFromPoints(const QList<DiveProfilePoint> &points)
{
    if (points.size() < 2)
        return std::nullopt;
    double total = 0.0;
    double area = 0.0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const DiveProfilePoint &before = points.at(i - 1);
        const DiveProfilePoint &after = points.at(i);
        if (after.t <= before.t)
            continue;
        // Times fit qint64, but their difference need not: reals do not overflow.
        const double dt = double(after.t) - double(before.t);
        total += dt;
        area += dt * (before.d + after.d) / 2.0;
    }
    if (total == 0.0)
        return std::nullopt;
    return area / total;
}

// Looks backwards for the last point deeper than 7 m, then adds the spans after it whose middle
// depth is 2.4 to 6.5 m. With 600 s at 10 m, 620 s at 5 m, 800 s at 5 m and 830 s at 0 m, the
// middles are 7.5, 5 and 2.5 m, so 180 + 30 = 210 s count.
std::optional<qint64> stopTimeFromPoints(const QList<DiveProfilePoint> &points)
{
    if (points.size() < 3)
        return std::nullopt;
    qsizetype lastDeep = -1;
    for (qsizetype i = points.size() - 1; i >= 0; --i) {
        if (points.at(i).d > 7.0) {
            lastDeep = i;
            break;
        }
    }
    // No point deeper than 7 m, or a list that ends that deep, leaves no ascent to measure.
    if (lastDeep < 0 || lastDeep == points.size() - 1)
        return std::nullopt;
    double sum = 0.0;
    for (qsizetype i = lastDeep + 1; i < points.size(); ++i) {
        const DiveProfilePoint &before = points.at(i - 1);
        const DiveProfilePoint &after = points.at(i);
        if (after.t <= before.t)
            continue;
        const double mid = (before.d + after.d) / 2.0;
        if (mid >= 2.4 && mid <= 6.5)
            sum += double(after.t) - double(before.t);
    }
    // A sum that no whole number of seconds holds is no stop time either.
    if (sum < 30.0 || sum >= 9.2e18)
        return std::nullopt;
    return qint64(sum);
}

// One reading would be both first and last, so two are needed. Samples without a pressure are
// passed over, and a recorded 0 counts as a reading.
std::pair<std::optional<double>, std::optional<double>> tankPressureFromPoints(const QList<DiveProfilePoint> &points)
{
    std::optional<double> first;
    std::optional<double> last;
    int readings = 0;
    for (const DiveProfilePoint &point : points) {
        if (!point.p)
            continue;
        if (!first)
            first = point.p;
        last = point.p;
        ++readings;
    }
    if (readings < 2)
        return {std::nullopt, std::nullopt};
    return {first, last};
}
