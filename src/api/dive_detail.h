#pragma once

// The full dive record of the server, its small sub-records, and the draft the
// editor sends on create and patch. Quantities are metric: metres, seconds,
// degrees Celsius, bar, litres, kilograms.
//
// Reading is strict (see api/json.h): a member of the wrong JSON kind makes the
// whole record unreadable (json::JsonTypeError); no partial record is made.

#include <boost/json.hpp>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One person of a dive's party with their role and sign-off state.
struct PartyMember
{
    QString buddyId = QStringLiteral("null"); // text form; a missing id reads as the text "null"
    QString role = QStringLiteral("buddy"); // "buddy", "divemaster" or "instructor"
    QString name = defaultName();
    std::optional<QString> linkedUserId;
    QString validationStatus = QStringLiteral("none");
    std::optional<QString> agency;
    std::optional<QString> memberId;

    static PartyMember fromJson(const boost::json::object &json);
    // "confirmed" and "confirmed_guest" count as confirmed.
    bool isConfirmed() const;
    // The name of a member without one: "Buddy" in the bound language.
    static QString defaultName();

    bool operator==(const PartyMember &) const = default;
};

// One tank of a dive.
struct DiveCylinder
{
    qint64 position = 0;
    std::optional<double> sizeL;
    std::optional<double> startBar;
    std::optional<double> endBar;
    std::optional<double> workPressureBar;
    std::optional<QString> material;
    std::optional<QString> description;
    std::optional<double> o2; // fraction 0..1, from "gasmix" → "o2"

    static DiveCylinder fromJson(const boost::json::object &json);
    bool operator==(const DiveCylinder &) const = default;
};

// One equipment entry of a dive.
struct DiveGearEntry
{
    QString key;
    std::optional<QString> value;

    static DiveGearEntry fromJson(const boost::json::object &json);
    bool operator==(const DiveGearEntry &) const = default;
};

// One dive computer that recorded the dive.
struct DiveComputerInfo
{
    std::optional<QString> source;
    std::optional<QString> model;
    std::optional<QString> serial;
    qint64 sampleCount = 0;

    static DiveComputerInfo fromJson(const boost::json::object &json);
    bool operator==(const DiveComputerInfo &) const = default;
};

// The full dive as the server answers it. Also read from the JSON of a stored
// dive summary, so every member a summary lacks falls back to its default.
struct DiveDetail
{
    QString id;
    QDateTime startedAt;
    std::optional<qint64> number;
    std::optional<qint64> durationS;
    std::optional<QString> siteId;
    std::optional<QString> siteName;
    std::optional<double> siteLatitude;
    std::optional<double> siteLongitude;
    std::optional<double> maxDepthM;
    std::optional<double> meanDepthM;
    bool hasProfile = false;
    std::optional<QString> notes;
    QString visibility = QStringLiteral("private");
    QString logLevel = QStringLiteral("basic");
    std::optional<qint64> rating;
    std::optional<double> waterTempC;
    std::optional<double> airTempC;
    std::optional<double> surfaceTempC;
    std::optional<double> visibilityHorM;
    std::optional<double> visibilityVerM;
    std::optional<qint64> current;
    std::optional<QString> weather;
    std::optional<QString> seaState;
    std::optional<qint64> wavesize;
    std::optional<QString> suit;
    bool repetitive = false;
    std::optional<double> weightKg;
    QStringList buddyIds;
    QStringList buddyNames;
    std::optional<QString> divemasterId;
    std::optional<QString> instructorId;
    std::optional<QString> categoryId;
    std::optional<QString> categoryName;
    std::optional<QString> tripId;
    std::optional<QString> tripName;
    std::optional<QString> operatorId;
    std::optional<QString> operatorName;
    std::optional<qint64> surfaceIntervalS;
    std::optional<qint64> stopTimeS;
    std::optional<double> priceAmount;
    std::optional<QString> priceCurrency;
    std::optional<QString> tissueModel;
    boost::json::object extras;
    QList<DiveCylinder> cylinders;
    QList<DiveGearEntry> gearItems;
    QList<DiveComputerInfo> computers;
    QList<PartyMember> party;
    qint64 heartCount = 0;
    bool hearted = false;
    QStringList heartNames;

    static DiveDetail fromJson(const boost::json::object &json);
};

// The dive as the editor assembles it for a save: toJson is the create body,
// toPatchJson the patch body.
struct DiveDraft
{
    QDateTime startedAt;
    std::optional<qint64> durationS;
    std::optional<QString> siteId;
    std::optional<double> maxDepthM;
    std::optional<double> meanDepthM;
    QString logLevel = QStringLiteral("basic");
    QString visibility = QStringLiteral("private");
    QString notes;
    std::optional<qint64> rating;
    std::optional<double> waterTempC;
    std::optional<double> airTempC;
    std::optional<double> surfaceTempC;
    std::optional<QString> suit;
    std::optional<qint64> current;
    std::optional<QString> weather;
    std::optional<QString> seaState;
    std::optional<qint64> wavesize;
    std::optional<double> visibilityHorM;
    std::optional<double> visibilityVerM;
    qint64 number = 0;
    bool repetitive = false;
    std::optional<double> weightKg;
    QStringList buddyIds;
    std::optional<QString> divemasterId;
    std::optional<QString> instructorId;
    QString diveType;
    std::optional<QString> categoryId;
    std::optional<QString> tripId;
    std::optional<QString> operatorId;
    std::optional<qint64> surfaceIntervalS;
    std::optional<qint64> stopTimeS;
    std::optional<double> priceAmount;
    std::optional<QString> priceCurrency;
    // Objects ready to send, built by the editor with the keys the records above read back.
    std::vector<boost::json::object> cylinders;
    std::vector<boost::json::object> gearItems;
    std::vector<boost::json::object> computers;
    std::optional<double> ppo2;
    std::optional<QString> tissueModel;
    std::optional<qint64> sacMlMin;
    // The stored dive's extras, carried into a patch so that keys this editor
    // does not know survive an edit.
    std::optional<boost::json::object> extras;
    // Top-level keys a patch must leave alone (the editor fills them by log level).
    QSet<QString> omitKeys;
    // The client-made id of a new dive; none for an edit.
    std::optional<QString> id;

    // The create body: fields without a value are left out.
    boost::json::object toJson() const;
    // The patch body: every field, null where it has no value, except the id,
    // the number and the omitted keys.
    boost::json::object toPatchJson() const;
    // This draft with another id.
    DiveDraft withId(const QString &newId) const;
};
