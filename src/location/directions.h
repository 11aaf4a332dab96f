#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

// The outside maps service's directions to a position: the deployment's
// directions base, "/maps/dir/?api=1&destination=" and the latitude and
// longitude, each in fixed notation with exactly 5 decimals and a full stop,
// joined by ",". The site's name never enters the address.
QUrl siteDirectionsUrl(double latitude, double longitude);
// Opens those directions through launchContactUri; the launcher's answer.
QCoro::Task<bool> openSiteDirections(QString siteName, double latitude, double longitude);
