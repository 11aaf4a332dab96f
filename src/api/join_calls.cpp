#include "api/join_calls.h"

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/json.h"
#include "l10n/ui_copy.h"

#include <QUrlQuery>

namespace {

// Drops everything up to the last "/j/", cuts at "?" and "#", trims and drops
// one trailing "/".
QString cleanJoinToken(QString text)
{
    const qsizetype marker = text.lastIndexOf(QStringLiteral("/j/"));
    if (marker >= 0)
        text = text.mid(marker + 3);
    if (const qsizetype q = text.indexOf(u'?'); q >= 0)
        text.truncate(q);
    if (const qsizetype h = text.indexOf(u'#'); h >= 0)
        text.truncate(h);
    text = text.trimmed();
    if (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

} // namespace

std::optional<QString> joinTokenFromUri(const QUrl &address)
{
    QString found = QUrlQuery(address).queryItemValue(QStringLiteral("join"), QUrl::FullyDecoded).trimmed();
    if (found.isEmpty()) {
        QStringList segments = address.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
        // kestrovane://j/<token>: the host is the first segment.
        if (!address.host().isEmpty() && address.scheme() == QLatin1String("kestrovane"))
            segments.prepend(address.host());
        if (segments.size() >= 2 && segments.at(segments.size() - 2) == QLatin1String("j"))
            found = segments.last();
    }
    if (found.isEmpty())
        return std::nullopt;
    const QString token = cleanJoinToken(found);
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

QCoro::Task<JoinAccept> HttpKestrovaneApi::acceptJoin(QString accessToken, QString joinToken)
{
    const QUrl url = endpoint(QStringLiteral("/me/join/%1/accept").arg(pathSegment(joinToken)));
    const HttpResponse response = co_await authedPost(url, accessToken, QByteArray("{}"));
    if (response.status == 400 || response.status == 404)
        throw ApiException(QStringLiteral("Deze uitnodiging is niet meer geldig."), response.status);
    if (response.status == 403) {
        const QString text = validationCode(response.body);
        throw ApiException(text.isEmpty() ? UiCopy::t("errBuddyLink") : text, response.status);
    }
    if (response.status < 200 || response.status > 299)
        throw ApiException(UiCopy::t("errBuddyLink"), response.status);
    const boost::json::value value = json::parse(response.body);
    JoinAccept accepted;
    if (const boost::json::object *object = value.if_object())
        accepted.groupId = json::optId(*object, "group_id").value_or(QString());
    co_return accepted;
}
