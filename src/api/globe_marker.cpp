#include "api/globe_marker.h"

#include "api/json.h"
#include "l10n/ui_copy.h"

namespace {

QString requiredText(const boost::json::object &json, std::string_view key)
{
    std::optional<QString> text = json::optString(json, key);
    if (!text)
        throw json::JsonTypeError("a globe marker needs the text '" + std::string(key) + "'");
    return std::move(*text);
}

double requiredNumber(const boost::json::object &json, std::string_view key)
{
    const std::optional<double> number = json::optNumber(json, key);
    if (!number)
        throw json::JsonTypeError("a globe marker needs the number '" + std::string(key) + "'");
    return *number;
}

} // namespace

GlobeMarker GlobeMarker::fromJson(const boost::json::object &json)
{
    GlobeMarker marker;
    marker.siteId = requiredText(json, "site_id");
    marker.layer = requiredText(json, "layer");
    marker.position = {requiredNumber(json, "lat"), requiredNumber(json, "lon")};
    marker.label = requiredText(json, "label");
    marker.diveCount = json::intOr(json, "dive_count", 0);
    marker.photoUrl = json::optString(json, "photo_url");
    marker.clustered = json::intOr(json, "clustered", 1);
    marker.clusterId = json::optString(json, "cluster_id");
    marker.clusterLevel = json::optInt(json, "cluster_level");
    marker.parentId = json::optString(json, "parent_id");
    marker.lastDiveAt = json::optInstant(json, "last_dive_at");
    marker.countryCode = json::optString(json, "country_code");
    marker.region = json::optString(json, "region");
    marker.externalSource = json::optString(json, "external_source");
    if (!marker.externalSource)
        marker.externalSource = json::optString(json, "source");
    marker.buddyName = json::optString(json, "buddy_name");
    return marker;
}

QString GlobeMarker::sourceLabel() const
{
    if (layer == u"own")
        return UiCopy::t("ownLogbook");
    if (layer == u"other") {
        const QString name = buddyName.value_or(QString()).trimmed();
        return name.isEmpty() ? UiCopy::t("buddy") : UiCopy::t("buddyNamed", {{"name", name}});
    }
    const QString source = externalSource.value_or(QString()).trimmed().toLower();
    if (source.isEmpty() || source == u"catalog")
        return UiCopy::t("catalogSource");
    if (source == u"quornelby")
        return UiCopy::t("sourceQuornelby");
    if (source == u"opendivemap")
        return UiCopy::t("sourceOdm");
    if (source == u"opendeepmap")
        return UiCopy::t("sourceOdeep");
    return UiCopy::t("sourceColonRaw", {{"source", source}});
}
