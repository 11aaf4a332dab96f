/*
 * Turns the server's JSON answers about dive sign-off into plain records and derives a few values
 * from them. Each fromJson starts from a record with its header defaults and overwrites members as
 * it reads them, so an absent role or status keeps its default. A preview read for a validator is
 * converted by toDiveValidation into the same record as a full request. The records hold no link
 * to the JSON they were read from.
 */
#include "api/signoff_records.h"

#include "api/json.h"
#include "l10n/ui_copy.h"

#include <QUrl>

namespace bj = boost::json;

DiveValidation DiveValidation::fromJson(const bj::object &json)
{
    DiveValidation v;
    v.id = json::optTextForm(json, "id").value_or(QStringLiteral("null"));
    v.buddyId = json::optTextForm(json, "buddy_id").value_or(QStringLiteral("null"));
    // Assigned only when present: an object without role and status gives "buddy" and "none", and
    // isConfirmed() is then false.
    if (std::optional<QString> role = json::optString(json, "role"))
        v.role = std::move(*role);
    if (std::optional<QString> status = json::optString(json, "status"))
        v.status = std::move(*status);
    v.factsHash = json::stringOr(json, "facts_hash");
    // Stays optional, unlike the two ids above, so "no validator yet" can be told from an id.
    v.validatorUserId = json::optTextForm(json, "validator_user_id");
    v.agency = json::optString(json, "agency");
    v.memberId = json::optString(json, "member_id");
    if (std::optional<QString> expires = json::optTextForm(json, "email_expires_at"))
        v.emailExpiresAt = json::parseInstant(expires->toStdString());
    v.emailMasked = json::optString(json, "email_masked");
    v.startedOn = json::optString(json, "started_on");
    v.siteName = json::optString(json, "site_name");
    v.maxDepthM = json::optTextForm(json, "max_depth_m");
    v.durationMin = json::optInt(json, "duration_min");
    v.ownerDisplayName = json::optString(json, "owner_display_name");
    v.operatorName = json::optString(json, "operator_name");
    // Not held, but a request whose members have the wrong kind is not a request.
    (void)json::textFormList(json, "requested_channels");
    (void)json::optString(json, "resolved_channel");
    (void)json::optString(json, "validator_name");
    return v;
}

ValidationPreview ValidationPreview::fromJson(const bj::object &json)
{
    ValidationPreview p;
    p.id = json::optTextForm(json, "id");
    if (std::optional<QString> role = json::optString(json, "role"))
        p.role = std::move(*role);
    // The fallback is looked up while reading, so the stored name keeps the language bound at that
    // moment.
    p.ownerName = json::optString(json, "owner_name").value_or(UiCopy::t("diver"));
    p.factsHash = json::stringOr(json, "facts_hash");
    p.startedOn = json::optString(json, "started_on");
    p.siteName = json::optString(json, "site_name");
    p.maxDepthM = json::jsonDouble(json::member(json, "max_depth_m"));
    p.durationMin = json::optInt(json, "duration_min");
    p.operatorName = json::optString(json, "operator_name");
    p.agencyPrefill = json::optString(json, "agency_prefill");
    p.memberIdPrefill = json::optString(json, "member_id_prefill");
    return p;
}

// Maps the preview onto a request. The validator id and the e-mail members have no counterpart in
// a preview and stay unset.
DiveValidation ValidationPreview::toDiveValidation() const
{
    DiveValidation v;
    // A missing id becomes empty text here, not the "null" that DiveValidation::fromJson gives.
    v.id = id.value_or(QString());
    v.buddyId = QString();
    v.role = role;
    v.status = QStringLiteral("requested");
    v.factsHash = factsHash;
    v.agency = agencyPrefill;
    v.memberId = memberIdPrefill;
    v.startedOn = startedOn;
    v.siteName = siteName;
    // Tests presence, not value: a depth of 0 is still carried over. The preview holds a number
    // but the request holds text, hence the detour through a JSON value.
    if (maxDepthM) {
        const bj::value depth(*maxDepthM);
        v.maxDepthM = json::textForm(&depth);
    }
    v.durationMin = durationMin;
    v.ownerDisplayName = ownerName;
    v.operatorName = operatorName;
    return v;
}

std::optional<QString> ValidationQr::liveToken() const
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (url.isEmpty() || !parsed.isValid())
        return std::nullopt;
    // The path is taken still encoded so that an escaped slash does not split the token:
    // "/v/a%2Fb" has the last segment "a%2Fb", which decodes to "a/b". Query and fragment are not
    // part of the path.
    const QString path = parsed.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        return std::nullopt;
    const QString last = path.section(QLatin1Char('/'), -1);
    const QString token = QUrl::fromPercentEncoding(last.toUtf8()).trimmed();
    // Catches a path that ends in a slash, such as "/v/abc/", and a segment such as "%20" that is
    // blank once decoded and trimmed.
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

ValidationQr ValidationQr::fromJson(const bj::object &json)
{
    ValidationQr qr;
    qr.url = json::stringOr(json, "url");
    qr.pin = json::stringOr(json, "pin");
    // The expiry is required, while url and pin have a fallback.
    qr.liveExpiresAt = json::requiredInstant(json, "live_expires_at");
    return qr;
}

ProfessionalCredential ProfessionalCredential::fromJson(const bj::object &json)
{
    ProfessionalCredential credential;
    credential.id = json::optTextForm(json, "id").value_or(QString());
    if (std::optional<QString> role = json::optString(json, "role"))
        credential.role = std::move(*role);
    credential.agency = json::stringOr(json, "agency");
    credential.memberId = json::stringOr(json, "member_id");
    return credential;
}

QList<ProfessionalCredential> professionalCredentialsFromAnswer(const QByteArray &body)
{
    const bj::value value = json::parse(body);
    QList<ProfessionalCredential> out;
    // Elements keep their order. A list of an object, the number 5 and another object gives two
    // credentials, at positions 0 and 1. An object with a member of the wrong kind is not skipped:
    // its error leaves this function and no list is returned.
    if (const bj::array *list = value.if_array()) {
        for (const bj::value &element : *list) {
            if (element.is_object())
                out.append(ProfessionalCredential::fromJson(element.get_object()));
        }
    }
    return out;
}
