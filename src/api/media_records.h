#pragma once

// The media records: items of the account's media library, items as linked
// to a record, and the jobs of a media export.
//
// Reading is strict (see api/json.h): a missing member or null takes the
// default of the field, a member of another JSON kind makes the record
// unreadable, and with it the call that reads it.

#include <boost/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One item of the media library.
struct LogbookMedia
{
    QString id;
    QString contentType = QStringLiteral("application/octet-stream");
    std::optional<QString> title;
    QString scanStatus = QStringLiteral("pending"); // "pending", "clean" or "rejected"
    std::optional<qint64> byteSize;
    std::optional<qint64> widthPx;
    std::optional<qint64> heightPx;
    std::optional<QDateTime> exifTakenAt;
    std::optional<double> gpsLatitude;
    std::optional<double> gpsLongitude;
    boost::json::object exif;
    std::optional<QDateTime> createdAt;
    std::optional<QString> url;
    std::optional<QByteArray> bytes; // held by the client, never in JSON

    static LogbookMedia fromJson(const boost::json::object &json);

    bool isVideo() const { return contentType.startsWith(QLatin1String("video/")); }
    bool isImage() const { return contentType.startsWith(QLatin1String("image/")); }
    // The trimmed title; without one "Video" for a video and "Foto" for anything else.
    QString displayTitle() const;
    LogbookMedia copyWith(std::optional<QByteArray> newBytes) const;

    bool operator==(const LogbookMedia &) const = default;
};

// The answer of the library list, in the order of its "items".
struct LogbookMediaList
{
    QList<LogbookMedia> items;

    static LogbookMediaList fromJson(const boost::json::object &json);
};

// A media item as linked to a record (a dive, a site, a certification, ...).
struct DiveMediaItem
{
    QString id;
    QString contentType = QStringLiteral("application/octet-stream");
    QString scanStatus = QStringLiteral("pending");
    std::optional<QString> url;
    std::optional<QString> originalUrl;
    std::optional<QByteArray> bytes; // filled by the client

    static DiveMediaItem fromJson(const boost::json::object &json);

    bool isImage() const { return contentType.startsWith(QLatin1String("image/")); }
    // Each value given replaces its field; each one not given keeps the old value.
    DiveMediaItem copyWith(std::optional<QByteArray> newBytes, std::optional<QString> newOriginalUrl = std::nullopt,
        std::optional<QString> newUrl = std::nullopt) const;

    bool operator==(const DiveMediaItem &) const = default;
};

// One downloadable zip part of a media export.
struct MediaExportPart
{
    QString name;
    qint64 bytes = 0;
    qint64 files = 0;
    QString url;

    static MediaExportPart fromJson(const boost::json::object &json);
    bool operator==(const MediaExportPart &) const = default;
};

// One media-export job.
struct MediaExportJobView
{
    QString status = QStringLiteral("none"); // "queued", "running", "ready", "failed", "expired"
    QList<MediaExportPart> parts;

    static MediaExportJobView fromJson(const boost::json::object &json);
    bool active() const { return status == QLatin1String("queued") || status == QLatin1String("running"); }
    bool operator==(const MediaExportJobView &) const = default;
};

// The account's media-export jobs, newest first as the server sends them.
struct MediaExportState
{
    QList<MediaExportJobView> jobs;

    static MediaExportState fromJson(const boost::json::object &json);
    std::optional<MediaExportJobView> latest() const;
};
