#pragma once

// The records a dive save creates when the diver typed a name instead of
// picking one: a site, a dive school, a category, a trip and buddies. Each
// POSTs the trimmed texts, blank ones left out, and answers the new record
// as a picker item; any answer but 201 fails with the call's own text
// (errSiteAdd, errAddFailed, errTripSave, errBuddyAdd).
//
// Kept beside the client rather than in http_api.h, which most of the
// program includes.

#include "api/named_entity.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class HttpKestrovaneApi;

struct NewSite
{
    QString name;
    std::optional<QString> altitudeClass;
    std::optional<QString> countryCode;
    std::optional<double> latitude;
    std::optional<double> longitude;
    QString region;
    QString waterType;
};

struct NewBuddy
{
    QString name;
    std::optional<QString> email;
    QString city;
    std::optional<QString> country;
    QString certification;
    QString certNumber;
    QString professionalAgency;
};

QCoro::Task<NamedEntity> createSite(HttpKestrovaneApi &api, QString accessToken, NewSite site);
QCoro::Task<NamedEntity> createOperator(
    HttpKestrovaneApi &api, QString accessToken, QString address, QString city, QString country, QString name);
QCoro::Task<NamedEntity> createCategory(HttpKestrovaneApi &api, QString accessToken, QString name);
QCoro::Task<NamedEntity> createTrip(HttpKestrovaneApi &api, QString accessToken, QString name);
QCoro::Task<NamedEntity> createBuddy(HttpKestrovaneApi &api, QString accessToken, NewBuddy buddy);
