/*
 * Reads recorded dive profiles from a server answer. listFromJson parses the raw text and hands
 * each object element to DiveProfile::fromJson, which reads the samples and events in turn. The
 * sample reader is kept lean because it runs once per sample; an exception from any level ends the
 * whole read, so no partial list is returned.
 */
#include "api/dive_profile.h"

#include "api/json.h"

#include <boost/json/monotonic_resource.hpp>

#include <algorithm>
#include <cmath>

namespace bj = boost::json;

namespace {

// A real member of a sample: any JSON number. Inlined for the hot path of
// long profiles; errors go through the shared reader for the same text.
inline std::optional<double> sampleReal(const bj::value &value, std::string_view key)
{
    // Finite doubles and int64 numbers are answered without a further call, so 12 becomes 12.0.
    // Other kinds except null, such as a text or an unsigned number, are left to json::optNumber
    // to read or refuse.
    switch (value.kind()) {
    case bj::kind::double_:
        if (std::isfinite(value.get_double()))
            return value.get_double();
        return json::optNumber(&value, key); // fails as too large
    case bj::kind::int64:
        return double(value.get_int64());
    case bj::kind::null:
        return std::nullopt;
    default:
        return json::optNumber(&value, key);
    }
}

} // namespace

DiveProfilePoint DiveProfilePoint::fromJson(const bj::object &json)
{
    // One walk over the few members: profiles hold tens of thousands of samples.
    DiveProfilePoint point;
    for (const auto &entry : json) {
        const std::string_view key = entry.key();
        // The known keys are one character long, so other names are dropped early and key[0] is
        // not reached with an empty key.
        if (key.size() != 1)
            continue;
        const bj::value &value = entry.value();
        switch (key[0]) {
        case 't':
            // t and d fall back to 0 without a value, while c and p stay empty, so a missing
            // reading differs from a real 0.
            if (value.is_int64())
                point.t = value.get_int64();
            else
                point.t = json::optInt(&value, key).value_or(0);
            break;
        case 'd':
            point.d = sampleReal(value, key).value_or(0.0);
            break;
        case 'c':
            point.c = sampleReal(value, key);
            break;
        case 'p':
            point.p = sampleReal(value, key);
            break;
        default:
            break;
        }
    }
    return point;
}

DiveProfileEvent DiveProfileEvent::fromJson(const bj::object &json)
{
    DiveProfileEvent event;
    event.t = json::intOr(json, "t");
    if (std::optional<QString> type = json::optString(json, "type"))
        event.type = std::move(*type);
    event.name = json::optString(json, "name");
    return event;
}

DiveProfile DiveProfile::copyWith(QList<DiveProfilePoint> samples) const
{
    DiveProfile copy = *this;
    // Must come before the move, which leaves samples without its elements.
    copy.sampleCount = samples.size();
    copy.points = std::move(samples);
    return copy;
}

DiveProfile DiveProfile::fromJson(const bj::object &json)
{
    DiveProfile profile;
    profile.diveId = json::stringOr(json, "dive_id");
    profile.computerId = json::optString(json, "computer_id");
    profile.sampleCount = json::intOr(json, "sample_count");
    profile.downsampled = json::boolOr(json, "downsampled");
    if (const bj::value *points = json::member(json, "points")) {
        if (!points->is_array())
            throw json::JsonTypeError("JSON member 'points' is not a list");
        const bj::array &list = points->get_array();
        // Reserves no more than the cut allows: a list of 250,000 elements gets room for 200,000.
        profile.points.reserve(qsizetype(std::min<size_t>(list.size(), size_t(maxPoints))));
        for (const bj::value &element : list) {
            if (!element.is_object())
                continue;
            // Elements that are no object do not count towards the limit. Samples after the cut
            // are not read, so they cannot fail the profile; sampleCount keeps the number from the
            // answer.
            if (profile.points.size() == maxPoints)
                break;
            profile.points.append(DiveProfilePoint::fromJson(element.get_object()));
        }
    }
    for (const bj::object *event : json::objectList(json, "events"))
        profile.events.append(DiveProfileEvent::fromJson(*event));
    profile.label = json::optString(json, "label");
    profile.position = json::intOr(json, "position");
    return profile;
}

QList<DiveProfile> DiveProfile::listFromJson(const QByteArray &answer)
{
    // The whole answer in one arena dropped at once: a profile answer holds
    // hundreds of thousands of small objects.
    bj::monotonic_resource arena(size_t(answer.size()) * 2);
    boost::system::error_code ec;
    // value uses the arena's memory, so the arena is declared first and destroyed last. The
    // returned profiles must not refer to either.
    const bj::value value = bj::parse(bj::string_view(answer.constData(), size_t(answer.size())), ec, &arena);
    if (ec)
        throw json::JsonTypeError("answer is not JSON: " + ec.message());
    QList<DiveProfile> profiles;
    if (const bj::array *list = value.if_array()) {
        for (const bj::value &element : *list) {
            if (element.is_object())
                profiles.append(fromJson(element.get_object()));
        }
    }
    return profiles;
}
