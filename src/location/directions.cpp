/*
 * Builds directions links for a position or a postal address and opens them through
 * launchContactUri, whose scheme check therefore applies to the configured base address too.
 */
#include "location/directions.h"

#include "api/deployment.h"
#include "data/format.h"
#include "location/contact_launch.h"

QUrl siteDirectionsUrl(double latitude, double longitude)
{
    // formatCoord writes a full stop whatever the locale, and never an exponent.
    const QString destination = formatCoord(latitude, 5) + QLatin1Char(',') + formatCoord(longitude, 5);
    return QUrl(
        Deployment::current().directionsBaseUrl + QStringLiteral("/maps/dir/?api=1&destination=") + destination);
}

QCoro::Task<bool> openSiteDirections(QString, double latitude, double longitude)
{
    const QUrl url = siteDirectionsUrl(latitude, longitude);
    co_return co_await launchContactUri(url);
}

std::optional<QUrl> addressDirectionsUrl(const QString &address)
{
    // Reserved characters are escaped, so "A&B 1" becomes "A%26B%201" and the ampersand cannot
    // start another query parameter.
    const QByteArray encoded = QUrl::toPercentEncoding(address.trimmed());
    if (encoded.isEmpty())
        return std::nullopt;
    // The text is already encoded, so it is parsed as such and its escapes are kept.
    return QUrl::fromEncoded(Deployment::current().directionsBaseUrl.toUtf8()
        + QByteArrayLiteral("/maps/dir/?api=1&destination=") + encoded);
}

QCoro::Task<bool> openAddressDirections(QString address)
{
    const std::optional<QUrl> url = addressDirectionsUrl(address);
    if (!url)
        co_return false;
    const QUrl target = *url;
    co_return co_await launchContactUri(target);
}
