/*
 * Turns pasted text and incoming addresses into join tokens, and exchanges join codes with the
 * server. joinTokenFromUri picks the part of an address that may hold a token and leaves the
 * cutting to extractJoinToken. The two coroutines post a request, map each refused status to a
 * UiCopy text thrown as ApiException, and only then parse the body. Answer members that are not
 * kept are still read, so that a wrong type in them fails the call.
 */
#include "api/join_calls.h"
#include "api/join_codes.h"

#include "api/api_exception.h"
#include "api/client_access.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/json.h"
#include "l10n/ui_copy.h"

#include <QUrlQuery>

namespace bj = boost::json;

// The marker is sought before "?" and "#" are cut, so a link carried inside a query counts too:
// "page?u=/j/abc" gives "abc". Text without a marker is taken as a bare token.
QString extractJoinToken(const QString &text)
{
    QString token = text.trimmed();
    if (token.isEmpty())
        return token;
    const qsizetype marker = token.lastIndexOf(QStringLiteral("/j/"));
    if (marker >= 0)
        token = token.mid(marker + 3);
    if (const qsizetype q = token.indexOf(u'?'); q >= 0)
        token.truncate(q);
    if (const qsizetype h = token.indexOf(u'#'); h >= 0)
        token.truncate(h);
    // Trimmed again because a cut can expose blanks, which would hide the trailing slash: "/j/abc/
    // ?x=1" becomes "abc/ ", then "abc/", then "abc".
    token = token.trimmed();
    if (token.endsWith(u'/'))
        token.chop(1);
    return token;
}

// The query parameter wins over the path, and may itself be a whole link since it passes through
// extractJoinToken.
std::optional<QString> joinTokenFromUri(const QUrl &address)
{
    const QString query = QUrlQuery(address).queryItemValue(QStringLiteral("join"), QUrl::FullyDecoded).trimmed();
    if (!query.isEmpty())
        return extractJoinToken(query);
    // Path segments only: in kestrovane://j/<token> the "j" is the host.
    const QStringList segments = address.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    if (segments.size() >= 2 && segments.at(segments.size() - 2) == QLatin1String("j"))
        return extractJoinToken(segments.last());
    return std::nullopt;
}

JoinMint JoinMint::fromJson(const bj::object &json)
{
    JoinMint mint;
    mint.url = json::optString(json, "url").value_or(QString());
    mint.expiresAt = json::optInstant(json, "expires_at").value_or(QDateTime::currentDateTimeUtc());
    // Read for the type check alone: a number in one of these throws JsonTypeError.
    for (const char *key : {"id", "token", "intent", "host_first_name", "dive_id", "buddy_id", "group_id", "role"})
        (void)json::optString(json, key);
    return mint;
}

QString joinMintError(int status, const QByteArray &body)
{
    // The server's own wording stays out: the diver reads the table's.
    if (json::jsonDetail(body) == QLatin1String("group_frozen"))
        return UiCopy::t("errGroupFrozen");
    if (status == 404)
        return UiCopy::t("errJoinMint404");
    return UiCopy::t("errJoinMint");
}

// The token and intent are taken by value so that they outlive the suspension; api is a reference
// and must stay alive until the task ends.
QCoro::Task<JoinMint> mintJoin(HttpKestrovaneApi &api, QString accessToken, JoinIntent intent)
{
    bj::object body;
    body["intent"] = json::toJsonString(intent.intent);
    const auto put = [&body](const char *key, const std::optional<QString> &value) {
        if (value && !value->isEmpty())
            body[key] = json::toJsonString(*value);
    };
    put("dive_id", intent.diveId);
    put("buddy_id", intent.buddyId);
    put("group_id", intent.groupId);
    put("role", intent.role);
    const HttpResponse response = co_await client_access::post(
        api, api.endpoint(QStringLiteral("/me/join-codes")), accessToken, json::serialize(body));
    if (response.status == 201) {
        // A body that is not JSON throws JsonTypeError here, while JSON other than an object ends
        // in the ApiException below.
        const bj::value value = json::parse(response.body);
        if (const bj::object *answer = value.if_object())
            co_return JoinMint::fromJson(*answer);
        throw ApiException(UiCopy::t("errJoinMint"));
    }
    if (response.status == 403) {
        const bool frozen = json::jsonDetail(response.body) == QLatin1String("group_frozen");
        throw ApiException(UiCopy::t(frozen ? "errGroupFrozen" : "errConfirmEmailInviteBuddy"));
    }
    if (response.status == 429)
        throw ApiException(UiCopy::t("errQrQuota"));
    throw ApiException(joinMintError(response.status, response.body));
}

QCoro::Task<JoinAccept> HttpKestrovaneApi::acceptJoin(QString accessToken, QString joinToken)
{
    const QUrl url = endpoint(QStringLiteral("/me/join/%1/accept").arg(pathSegment(joinToken)));
    const HttpResponse response = co_await authedPost(url, accessToken, QByteArray("{}"));
    if (response.status == 400 || response.status == 404)
        throw ApiException(UiCopy::t("errInviteGone"));
    if (response.status == 403)
        throw ApiException(groupErrorText(403, response.body, UiCopy::t("errBuddyLink")));
    if (response.status != 200)
        throw ApiException(UiCopy::t("errBuddyLink"));
    const bj::value value = json::parse(response.body);
    const bj::object *answer = value.if_object();
    if (!answer)
        throw ApiException(UiCopy::t("errBuddyLink"));
    JoinAccept accepted;
    accepted.groupId = json::optString(*answer, "group_id").value_or(QString());
    // As in JoinMint::fromJson, the values are dropped and only their types matter.
    for (const char *key : {"peer_user_id", "peer_display_name", "validation_id", "dive_id", "role", "group_name"})
        (void)json::optString(*answer, key);
    co_return accepted;
}
