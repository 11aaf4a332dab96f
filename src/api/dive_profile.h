#pragma once

// Recorded depth profiles of a dive, one per dive computer.

#include <boost/json/fwd.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One sample of a profile.
struct DiveProfilePoint
{
    qint64 t = 0; // seconds since the start of the dive
    double d = 0.0; // depth, metres
    std::optional<double> c; // water temperature, °C
    std::optional<double> p; // tank pressure, bar

    static DiveProfilePoint fromJson(const boost::json::object &json);
    bool operator==(const DiveProfilePoint &) const = default;
};

// One mark along the dive.
struct DiveProfileEvent
{
    qint64 t = 0;
    QString type = QStringLiteral("info");
    std::optional<QString> name;

    static DiveProfileEvent fromJson(const boost::json::object &json);
};

struct DiveProfile
{
    // More samples than any dive computer records in a day at one per second:
    // a longer list is cut here instead of exhausting memory on a broken answer.
    static constexpr qsizetype maxPoints = 200'000;

    QString diveId;
    std::optional<QString> computerId;
    qint64 sampleCount = 0; // samples the computer recorded
    bool downsampled = false;
    QList<DiveProfilePoint> points; // in time order
    QList<DiveProfileEvent> events;
    std::optional<QString> label;
    qint64 position = 0;

    // A copy with these samples, counted as all the samples there are.
    DiveProfile copyWith(QList<DiveProfilePoint> samples) const;

    static DiveProfile fromJson(const boost::json::object &json);
    // The profiles of a list answer: the object elements of a JSON array.
    // Throws JsonTypeError when the text is not JSON or a profile is unreadable;
    // an answer that is not a list has no profiles.
    static QList<DiveProfile> listFromJson(const QByteArray &answer);
};
