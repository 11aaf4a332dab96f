/*
 * Reads a globe marker from its JSON object and names the source it came from. The reader walks
 * the members once: markerKeyOf turns each name into a MarkerKey, and a switch stores the value.
 * Required members wait in optionals until the walk is over, are checked together, and only then
 * move into the marker's block of fields.
 */
#include "api/globe_marker.h"

#include "api/json.h"
#include "api/record_texts.h"
#include "l10n/ui_copy.h"

namespace bj = boost::json;

namespace {

// The members the reader knows. A new one needs an entry here, a branch under its length in
// markerKeyOf and a case in fromJson; without the branch it is skipped silently.
enum class MarkerKey {
    SiteId,
    Layer,
    Latitude,
    Longitude,
    Label,
    DiveCount,
    PhotoUrl,
    Clustered,
    ClusterId,
    ClusterLevel,
    ParentId,
    LastDiveAt,
    CountryCode,
    Region,
    ExternalSource,
    Source,
    BuddyName,
};

std::optional<MarkerKey> markerKeyOf(std::string_view key)
{
    // By length first: one comparison of the text per member at most.
    const auto is = [key](std::string_view name, MarkerKey which) -> std::optional<MarkerKey> {
        return key == name ? std::optional(which) : std::nullopt;
    };
    // The length is fixed within each case, so the letters looked at exist. A letter only picks
    // the candidate and the full comparison decides: "lot" is sent to "lon" by its second letter,
    // fails there and is unknown.
    switch (key.size()) {
    case 3:
        return key[1] == 'a' ? is("lat", MarkerKey::Latitude) : is("lon", MarkerKey::Longitude);
    case 5:
        return key[2] == 'y' ? is("layer", MarkerKey::Layer) : is("label", MarkerKey::Label);
    case 6:
        return key[0] == 'r' ? is("region", MarkerKey::Region) : is("source", MarkerKey::Source);
    case 7:
        return is("site_id", MarkerKey::SiteId);
    case 9:
        // Three names have nine letters; two start with p and are told apart by their second
        // letter.
        if (key[0] == 'p')
            return key[1] == 'h' ? is("photo_url", MarkerKey::PhotoUrl) : is("parent_id", MarkerKey::ParentId);
        return is("clustered", MarkerKey::Clustered);
    case 10:
        if (key[0] == 'd')
            return is("dive_count", MarkerKey::DiveCount);
        return key[0] == 'c' ? is("cluster_id", MarkerKey::ClusterId) : is("buddy_name", MarkerKey::BuddyName);
    case 12:
        return key[0] == 'c' ? is("country_code", MarkerKey::CountryCode) : is("last_dive_at", MarkerKey::LastDiveAt);
    case 13:
        return is("cluster_level", MarkerKey::ClusterLevel);
    case 15:
        return is("external_source", MarkerKey::ExternalSource);
    default:
        return std::nullopt;
    }
}

// Never returns, so the code after the checks may dereference the optionals.
[[noreturn]] void missing(const char *what, std::string_view key)
{
    throw json::JsonTypeError("a globe marker needs the " + std::string(what) + " '" + std::string(key) + "'");
}

} // namespace

GlobeMarker GlobeMarker::fromJson(const bj::object &json)
{
    // A marker read alone gets a RecordTexts of its own; in a list, the caller passes one for all.
    json::RecordTexts texts(json);
    return fromJson(json, texts);
}

GlobeMarker GlobeMarker::fromJson(const bj::object &json, json::RecordTexts &texts)
{
    // One walk over the members: an answer holds thousands of markers, and a
    // lookup of each member by name costs more than reading its value.
    GlobeMarker result;
    // The block is new and unshared, so one edit() serves the whole walk. Copying result before
    // the last write would let writes through this reference show in the copy too.
    GlobeMarkerFields &marker = result.edit();
    // Optionals keep a member that gave no value apart from a real one: a latitude of 0 is valid
    // and also the field's default.
    std::optional<QString> siteId, layer, label, source;
    std::optional<double> latitude, longitude;
    for (const auto &entry : json) {
        const std::string_view key = entry.key();
        const std::optional<MarkerKey> which = markerKeyOf(key);
        // Unknown members are passed over, so an answer may carry more than is read here.
        if (!which)
            continue;
        const bj::value *v = &entry.value();
        switch (*which) {
        case MarkerKey::SiteId:
            siteId = texts.optString(v, key);
            break;
        case MarkerKey::Layer:
            layer = texts.optString(v, key);
            break;
        case MarkerKey::Latitude:
            latitude = json::optLatitude(v, key);
            break;
        case MarkerKey::Longitude:
            longitude = json::optLongitude(v, key);
            break;
        case MarkerKey::Label:
            label = texts.optString(v, key);
            break;
        case MarkerKey::DiveCount:
            marker.diveCount = json::optInt(v, key).value_or(0);
            break;
        case MarkerKey::PhotoUrl:
            marker.photoUrl = texts.optString(v, key);
            break;
        case MarkerKey::Clustered:
            // A member without a value counts as 1, a single site, the same as when it is absent.
            marker.clustered = json::optInt(v, key).value_or(1);
            break;
        case MarkerKey::ClusterId:
            marker.clusterId = texts.optString(v, key);
            break;
        case MarkerKey::ClusterLevel:
            marker.clusterLevel = json::optInt(v, key);
            break;
        case MarkerKey::ParentId:
            marker.parentId = texts.optString(v, key);
            break;
        case MarkerKey::LastDiveAt:
            marker.lastDiveAt = json::optInstant(v, key);
            break;
        case MarkerKey::CountryCode:
            marker.countryCode = texts.optString(v, key);
            break;
        case MarkerKey::Region:
            marker.region = texts.optString(v, key);
            break;
        case MarkerKey::ExternalSource:
            marker.externalSource = texts.optString(v, key);
            break;
        case MarkerKey::Source:
            // Kept aside because members may come in any order; whether it is needed is known only
            // after the walk.
            source = texts.optString(v, key);
            break;
        case MarkerKey::BuddyName:
            marker.buddyName = texts.optString(v, key);
            break;
        }
    }
    // When several are missing, the error names the first in this order.
    if (!siteId)
        missing("text", "site_id");
    if (!layer)
        missing("text", "layer");
    if (!latitude)
        missing("number", "lat");
    if (!longitude)
        missing("number", "lon");
    if (!label)
        missing("text", "label");
    marker.siteId = std::move(*siteId);
    marker.layer = std::move(*layer);
    marker.position = {*latitude, *longitude};
    marker.label = std::move(*label);
    // "source" only fills in for "external_source", which wins wherever it stands in the object.
    if (!marker.externalSource)
        marker.externalSource = std::move(source);
    return result;
}

QString GlobeMarker::sourceLabel() const
{
    // The layer decides first; the source texts matter only when it is neither "own" nor "other".
    const QString &layer = m_fields->layer;
    if (layer == u"own")
        return UiCopy::t("ownLogbook");
    if (layer == u"other") {
        // A name of nothing but blanks is treated like an absent one.
        const QString name = m_fields->buddyName.value_or(QString()).trimmed();
        return name.isEmpty() ? UiCopy::t("buddy") : UiCopy::t("buddyNamed", {{"name", name}});
    }
    // Trimmed and lowered so that spelling differences still match the names below.
    const QString source = m_fields->externalSource.value_or(QString()).trimmed().toLower();
    if (source.isEmpty() || source == u"catalog")
        return UiCopy::t("catalogSource");
    if (source == u"quornelby")
        return UiCopy::t("sourceQuornelby");
    if (source == u"opendivemap")
        return UiCopy::t("sourceOdm");
    if (source == u"opendeepmap")
        return UiCopy::t("sourceOdeep");
    // An unknown source is shown in its trimmed, lower-case form.
    return UiCopy::t("sourceColonRaw", {{"source", source}});
}
