#pragma once

// Records of the logbook import: dives found in an uploaded file, the diver's
// picks, the import job, and the catalogue of dive computers.

#include <boost/json/object.hpp>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One tank of a dive found in a file.
struct ImportCylinder
{
    std::optional<double> sizeL;
    std::optional<double> startBar;
    std::optional<double> endBar;
    std::optional<double> workPressureBar;
    std::optional<qint64> o2Pm; // oxygen in parts per thousand, 210 for air
    std::optional<QString> description;

    static ImportCylinder fromJson(const boost::json::object &json);
};

// One dive found in an uploaded file, with the server's verdict against the logbook.
struct ImportCandidate
{
    qint64 index = 0; // the key of a pick
    QDateTime startedAt;
    std::optional<qint64> durationS;
    std::optional<double> maxDepthM;
    std::optional<double> meanDepthM;
    std::optional<qint64> stopTimeS;
    std::optional<QString> siteName;
    std::optional<double> siteLat;
    std::optional<double> siteLon;
    std::optional<QString> notes;
    std::optional<double> airTempC;
    std::optional<double> waterTempC;
    qint64 sampleCount = 0;
    std::optional<QString> computerModel;
    std::optional<QString> computerSerial;
    QList<ImportCylinder> cylinders;
    QString match = QStringLiteral("none"); // "identical", "likely" or "none"
    std::optional<QString> existingDiveId;

    bool overlaps() const { return match == QLatin1String("likely") || match == QLatin1String("identical"); }

    // "started_at" is required.
    static ImportCandidate fromJson(const boost::json::object &json);
};

// The diver's choice for one candidate.
struct ImportPick
{
    qint64 index = 0;
    bool overwrite = false; // replace the existing dive the candidate matches

    boost::json::object toJson() const;
    friend bool operator==(const ImportPick &, const ImportPick &) = default;
};

// The answer of an import.
struct ImportJob
{
    QString status; // "needs_review": waits for the diver's review
    boost::json::object stats;

    // Counters of stats, 0 when missing; any number is truncated towards zero
    // and a value that is no number throws JsonTypeError.
    qint64 divesCreated() const;
    qint64 divesSkipped() const;
    qint64 divesReview() const;

    // "id" (a text) is required.
    static ImportJob fromJson(const boost::json::object &json);
};

// One brand of the server's dive-computer catalogue.
struct DiveComputerVendor
{
    QString id;
    QString label;
    QStringList models;

    // "id" and "label" are required texts.
    static DiveComputerVendor fromJson(const boost::json::object &json);
};
