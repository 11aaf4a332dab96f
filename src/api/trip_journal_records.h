#pragma once

// Records of a trip's journal and of who may see the trip: its moments (one
// per dive, and the surface moments noted between dives), a moment's
// reactions and comments, the trip's viewers and its public journal link.
// Reading is strict (api/json.h): missing and null take the defaults, a
// member of another kind makes the whole answer unreadable.

#include <boost/json/fwd.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One entry of a trip's journal.
struct TripMoment
{
    QString id;
    QString kind = QStringLiteral("surface"); // or "dive"
    std::optional<QString> diveId; // dive moments only
    QString title;
    QString body;
    QDateTime occurredAt; // required
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<QString> place;
    qint64 photoCount = 0;
    std::optional<QString> coverUrl;
    qint64 heartCount = 0;
    qint64 thumbCount = 0;
    qint64 commentCount = 0;
    std::optional<QString> viewerReaction; // "heart" or "thumb"

    bool isSurface() const { return kind == QLatin1String("surface"); }
    // The trimmed title, else the trimmed place, else "".
    QString label() const;

    static TripMoment fromJson(const boost::json::object &json);

    bool operator==(const TripMoment &) const = default;
};

struct TripMomentList
{
    QList<TripMoment> items; // server order; non-objects skipped

    static TripMomentList fromJson(const boost::json::object &json);
};

struct TripMomentComment
{
    QString id;
    QString body;
    QString authorName;
    bool mine = false;

    // "created_at" must be an ISO-8601 instant, though it is not kept.
    static TripMomentComment fromJson(const boost::json::object &json);

    bool operator==(const TripMomentComment &) const = default;
};

// The reactions and comments of one moment.
struct TripMomentSocial
{
    // Reaction name to count: numbers only, fractions dropped.
    QMap<QString, qint64> reactions;
    std::optional<QString> viewerReaction;
    QList<TripMomentComment> comments;

    qint64 heartCount() const { return reactions.value(QStringLiteral("heart"), 0); }
    qint64 thumbCount() const { return reactions.value(QStringLiteral("thumb"), 0); }

    static TripMomentSocial fromJson(const boost::json::object &json);
    // An answer's bytes, which must be a JSON object.
    static TripMomentSocial fromJson(const QByteArray &answer);
};

// A buddy who may see a trip.
struct TripViewer
{
    QString userId; // required
    QString name;
    std::optional<QString> chatLinkId;

    static TripViewer fromJson(const boost::json::object &json);

    bool operator==(const TripViewer &) const = default;
};

// The public link of a trip's journal.
struct TripJournalLink
{
    bool active = false;
    std::optional<QString> id;
    std::optional<QString> url;
    std::optional<QString> title;

    // Active with a non-empty address to hand out.
    bool usable() const { return active && url && !url->isEmpty(); }

    static TripJournalLink fromJson(const boost::json::object &json);

    bool operator==(const TripJournalLink &) const = default;
};
