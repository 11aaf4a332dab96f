/*
 * Builds attachment records, either from ready values or from the server's JSON, which leaves the
 * bytes unset.
 */
#include "api/certification_media.h"

#include "api/json.h"

CertificationMedia::CertificationMedia(
    QString id, QString contentType, std::optional<QString> title, QString role, std::optional<QByteArray> bytes)
    : id(std::move(id))
    , contentType(std::move(contentType))
    , title(std::move(title))
    , role(std::move(role))
    , bytes(std::move(bytes))
{ }

CertificationMedia CertificationMedia::fromJson(const boost::json::object &json)
{
    CertificationMedia media;
    media.id = json::requiredId(json, "id");
    // The record's own initializers serve as fallbacks, so a photo without a role becomes
    // "gallery".
    media.contentType = json::stringOr(json, "content_type", media.contentType);
    media.title = json::optString(json, "title");
    media.role = json::stringOr(json, "role", media.role);
    return media;
}
