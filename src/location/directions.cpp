#include "location/directions.h"

#include "api/deployment.h"

#include <QDesktopServices>

QUrl siteDirectionsUrl(double latitude, double longitude)
{
    // QString::number writes a full stop whatever the locale, and 'f' never
    // an exponent.
    const QString destination
        = QString::number(latitude, 'f', 5) + QLatin1Char(',') + QString::number(longitude, 'f', 5);
    return QUrl(
        Deployment::current().directionsBaseUrl + QStringLiteral("/maps/dir/?api=1&destination=") + destination);
}

QCoro::Task<bool> openSiteDirections(QString, double latitude, double longitude)
{
    const QUrl url = siteDirectionsUrl(latitude, longitude);
    co_return QDesktopServices::openUrl(url);
}
