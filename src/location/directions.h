#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

// The outside maps service's directions to a position: the deployment's
// directions base, "/maps/dir/?api=1&destination=" and the latitude and
// longitude, each in fixed notation with exactly 5 decimals and a full stop,
// joined by ",". The site's name never enters the address.
QUrl siteDirectionsUrl(double latitude, double longitude);
// Opens those directions through launchContactUri; the launcher's answer.
QCoro::Task<bool> openSiteDirections(QString siteName, double latitude, double longitude);
// The directions page to a postal address: the same path with the trimmed
// address percent-encoded as one component; none for a blank address.
std::optional<QUrl> addressDirectionsUrl(const QString &address);
// Opens those directions through launchContactUri: false at once for a blank
// address, else the launcher's answer.
QCoro::Task<bool> openAddressDirections(QString address);
