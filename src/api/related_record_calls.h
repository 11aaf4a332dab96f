#pragma once

// The records a dive save creates when the diver typed a name instead of
// picking one: a site, a dive school, a category, a trip and buddies. Each
// POSTs its texts, blank ones left out, and answers the new record
// as a picker item; any answer but 201 fails with the call's own text
// (errSiteAdd, errAddFailed, errTripSave, errBuddyAdd).
//
// Kept beside the client rather than in http_api.h, which most of the
// program includes.

#include "api/logbook_records.h"
#include "api/named_entity.h"

#include <boost/json/fwd.hpp>

#include <QCoro/QCoroTask>
#include <QDate>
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

// The thirteen members of a buddy card as the editors send them; each text
// goes trimmed, a blank one counts as none.
struct NewBuddy
{
    QString name;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> phoneWork;
    std::optional<QString> certification;
    std::optional<QString> certNumber;
    std::optional<QString> professionalAgency;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> website;
    std::optional<QDate> birthday; // sent as its own calendar day, year of four digits
    std::optional<QString> sex;
};

// The buddy body: "name" trimmed, then the other twelve members in their
// order, blank ones null.
boost::json::object buddyBody(const NewBuddy &buddy);

// The site's texts go unchanged (the callers trim them); only 201 succeeds.
QCoro::Task<NamedEntity> createSite(HttpKestrovaneApi &api, QString accessToken, NewSite site);
// PATCH /sites/<id> with the whole form: region and water type always (also
// empty), country code and altitude class when given (also empty), the
// position when given. Only 200 succeeds; anything else fails with
// errSiteEdit. Answers the site without a position.
QCoro::Task<NamedEntity> patchSite(HttpKestrovaneApi &api, QString accessToken, QString siteId, NewSite site);
// Hands an own site's dives to a catalogue site; the own site goes. 400
// fails with errPickCatalogSite, 404 with errOwnSitesOnly, any other answer
// but 200 with errCatalogLink. Answers the catalogue site.
QCoro::Task<NamedEntity> linkSiteToCatalog(
    HttpKestrovaneApi &api, QString accessToken, QString catalogSiteId, QString ownSiteId);
// The operator's texts go unchanged (the dive save trims them), empty ones
// left out; the name always.
QCoro::Task<NamedEntity> createOperator(
    HttpKestrovaneApi &api, QString accessToken, QString address, QString city, QString country, QString name);
QCoro::Task<NamedEntity> createCategory(HttpKestrovaneApi &api, QString accessToken, QString name);
// A trip from its name alone. The answer's "id" and "name" are required; a
// refusal with the detail code "storage_quota_exceeded" fails with errQuota,
// any other with errTripSave.
QCoro::Task<NamedEntity> createTrip(HttpKestrovaneApi &api, QString accessToken, QString name);

// The flags and days of a new trip or category.
struct NewCatalogGroup
{
    bool locked = false;
    bool printable = true;
    bool displayed = true;
    bool calcStats = true;
    std::optional<QDate> startedOn; // a trip's only, and only when given
    std::optional<QDate> endedOn;
};

// POST /trips when kind is exactly "trip", else /categories, with the name
// and the four flags; a trip also with each day given. Only 201 succeeds (the
// stored group, read as kind). A trip refused with "storage_quota_exceeded"
// fails with errQuota, any other refusal with errTripSave; a category with
// errCatAdd; never with the status.
QCoro::Task<CatalogGroup> createCatalogGroup(
    HttpKestrovaneApi &api, QString accessToken, QString kind, QString name, NewCatalogGroup values = {});
// POST /buddies with the buddy body less its null members.
QCoro::Task<NamedEntity> createBuddy(HttpKestrovaneApi &api, QString accessToken, NewBuddy buddy);
