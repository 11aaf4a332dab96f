#pragma once

// Records of the lists the logbook shows beside the dives: trips and
// categories, dive schools, and the buddy address book. Reading is
// strict like every record (api/json.h): missing and null take the defaults,
// a member of another kind makes the record unreadable.

#include <boost/json/fwd.hpp>

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct CatalogGroupChanges;

// A trip or a category of the diver's catalogue.
struct CatalogGroup
{
    QString id;
    QString name; // empty when missing
    QString kind = QStringLiteral("category"); // or "trip"
    bool locked = false;
    bool printable = true;
    bool displayed = true;
    bool calcStats = true;
    qint64 diveCount = 0;
    QStringList diveIds;
    std::optional<QDate> startedOn;
    std::optional<QDate> endedOn;
    bool shared = false; // a trip another diver shares with this one

    bool isTrip() const { return kind == QLatin1String("trip"); }
    // "id" is required (a text or a number); kind is given by the list read.
    static CatalogGroup fromJson(const boost::json::object &json, const QString &kind);
    CatalogGroup withShared(bool isShared) const;
    // A copy with the given values; what is not given stays, so a copy can
    // never clear a day. Id, kind and the dives always stay.
    CatalogGroup copyWith(const CatalogGroupChanges &changes) const;

    bool operator==(const CatalogGroup &) const = default;
};

// A trip's day as the server takes it, "2024-05-07": the date's own year,
// month and day, with no conversion between zones.
QString jsonDay(const QDate &day);

// The values copyWith may change, each optional.
struct CatalogGroupChanges
{
    std::optional<QString> name;
    std::optional<bool> locked;
    std::optional<bool> printable;
    std::optional<bool> displayed;
    std::optional<bool> calcStats;
    std::optional<QDate> startedOn;
    std::optional<QDate> endedOn;
    std::optional<bool> shared;
};

// The answer of turning a category into a trip: the new trip and how many
// dives were linked to it.
struct CategoryConvertResult
{
    CatalogGroup trip; // kind "trip"
    qint64 converted = 0;

    // "trip" is required (an object); "converted" is 0 when missing. The
    // category's id and name, "skipped" and "clear_category" are checked
    // for their kinds and not kept.
    static CategoryConvertResult fromJson(const boost::json::object &json);
};

// One of the diver's dive schools (operators).
struct DiveSchool
{
    QString id;
    QString name;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> country;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> website;
    std::optional<QString> notes;
    std::optional<qint64> rating;
    std::optional<QString> agencyNumber;
    // Catalogue facts: free texts, the operator editor offers the
    // catalogue's choices for them.
    std::optional<QString> parties; // whether the centre dives every day
    std::optional<QString> video;
    std::optional<QString> mainLanguage;
    std::optional<QString> shopType;
    std::optional<QString> tankFilling;
    std::optional<QString> cameraRental;
    std::optional<QString> secondLanguage;
    std::optional<QString> groupSize;
    std::optional<QString> gearRental;
    std::optional<QString> education;
    std::optional<QString> thirdLanguage;
    std::optional<QString> shopUrl;
    std::optional<double> lastPriceAmount; // paid on the latest dive with the centre
    std::optional<QString> lastPriceCurrency;
    qint64 diveCount = 0;

    static DiveSchool fromJson(const boost::json::object &json);
    // The 22 form members in their fixed order, every one present (absent
    // values as null); never the id, the last price or the dive count.
    boost::json::object toJson() const;
    // City and country when not empty, "<n> duiken" always, then the last
    // price when there is one, joined with " · ".
    QString subtitle() const;

    bool operator==(const DiveSchool &) const = default;
};

// One card of the buddy address book.
struct BuddyFiche
{
    QString id;
    QString name; // "" when missing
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
    std::optional<QDate> birthday;
    std::optional<QString> sex;
    std::optional<QString> linkedUserId;
    std::optional<QString> avatarMediaId;
    std::optional<QByteArray> avatarBytes; // never read from JSON; filled by the logbook

    static BuddyFiche fromJson(const boost::json::object &json);
    BuddyFiche withAvatar(QByteArray bytes) const;

    bool operator==(const BuddyFiche &) const = default;
};
