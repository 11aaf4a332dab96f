#include "api/horizon_records.h"

#include "api/json.h"
#include "l10n/ui_copy.h"

HorizonSiteView HorizonSiteView::fromJson(const boost::json::object &json)
{
    HorizonSiteView site;
    site.id = json::requiredId(json, "id");
    site.siteId = json::requiredId(json, "site_id");
    site.name = json::optString(json, "name").value_or(UiCopy::t("site"));
    site.countryCode = json::optString(json, "country_code");
    site.region = json::optString(json, "region");
    site.latitude = json::optNumber(json, "latitude");
    site.longitude = json::optNumber(json, "longitude");
    site.photoUrl = json::optString(json, "photo_url");
    return site;
}

HorizonBoard HorizonBoard::fromJson(const boost::json::object &json)
{
    HorizonBoard board;
    for (const boost::json::object *site : json::objectList(json, "sites"))
        board.sites << HorizonSiteView::fromJson(*site);
    return board;
}

HorizonBoard HorizonBoard::fromJson(const QByteArray &body)
{
    return fromJson(json::parseObject(body));
}
