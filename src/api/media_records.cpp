/*
 * Turns the server's JSON into plain value records for library items, linked items and export
 * jobs. The list and state readers call the reader of their element for each object, so an
 * exception from one element ends the whole read. Bytes are never read from JSON; they are added
 * later through copyWith, which returns a changed copy and leaves the original as it was.
 */
#include "api/media_records.h"

#include "api/json.h"

namespace bj = boost::json;

LogbookMedia LogbookMedia::fromJson(const bj::object &json)
{
    LogbookMedia media;
    media.id = json::requiredId(json, "id");
    // The field's own initial value is passed as the fallback, so the default is written only
    // once, in the struct.
    media.contentType = json::stringOr(json, "content_type", media.contentType);
    media.title = json::optString(json, "title");
    media.scanStatus = json::stringOr(json, "scan_status", media.scanStatus);
    media.byteSize = json::optInt(json, "byte_size");
    media.widthPx = json::optInt(json, "width_px");
    media.heightPx = json::optInt(json, "height_px");
    media.exifTakenAt = json::optInstant(json, "exif_taken_at");
    media.gpsLatitude = json::optLatitude(json, "gps_latitude");
    media.gpsLongitude = json::optLongitude(json, "gps_longitude");
    // More lenient than the other members: an "exif" that is not an object is ignored and leaves
    // the field empty.
    if (const bj::value *exif = json.if_contains("exif"); exif && exif->is_object())
        media.exif = exif->get_object();
    media.createdAt = json::optInstant(json, "created_at");
    media.url = json::optString(json, "url");
    return media;
}

QString LogbookMedia::displayTitle() const
{
    // A title of blanks counts as no title: "  " on an image shows "Foto".
    const QString trimmed = title ? title->trimmed() : QString();
    if (!trimmed.isEmpty())
        return trimmed;
    // Fixed words in every language, as the library has always shown them.
    return isVideo() ? QStringLiteral("Video") : QStringLiteral("Foto");
}

LogbookMedia LogbookMedia::copyWith(std::optional<QByteArray> newBytes) const
{
    LogbookMedia copy = *this;
    // Always replaces the bytes, so passing none clears them. DiveMediaItem::copyWith differs:
    // there none keeps the old value.
    copy.bytes = std::move(newBytes);
    return copy;
}

LogbookMediaList LogbookMediaList::fromJson(const bj::object &json)
{
    LogbookMediaList list;
    for (const bj::object *item : json::objectList(json, "items"))
        list.items.append(LogbookMedia::fromJson(*item));
    // "total" is read so that a mistyped one still fails, and not kept.
    json::optInt(json, "total");
    return list;
}

DiveMediaItem DiveMediaItem::fromJson(const bj::object &json)
{
    DiveMediaItem item;
    item.id = json::requiredId(json, "id");
    item.contentType = json::stringOr(json, "content_type", item.contentType);
    item.scanStatus = json::stringOr(json, "scan_status", item.scanStatus);
    item.url = json::optString(json, "url");
    item.originalUrl = json::optString(json, "original_url");
    return item;
}

// Since none means "keep", this cannot be used to clear a field.
DiveMediaItem DiveMediaItem::copyWith(
    std::optional<QByteArray> newBytes, std::optional<QString> newOriginalUrl, std::optional<QString> newUrl) const
{
    DiveMediaItem copy = *this;
    if (newBytes)
        copy.bytes = std::move(newBytes);
    if (newOriginalUrl)
        copy.originalUrl = std::move(newOriginalUrl);
    if (newUrl)
        copy.url = std::move(newUrl);
    return copy;
}

MediaExportPart MediaExportPart::fromJson(const bj::object &json)
{
    MediaExportPart part;
    part.name = json::optTextForm(json, "name").value_or(QString());
    // A missing number becomes 0, so 0 may also mean that the server did not say.
    part.bytes = json::optTruncatedInt(json, "bytes").value_or(0);
    part.files = json::optTruncatedInt(json, "files").value_or(0);
    part.url = json::optTextForm(json, "url").value_or(QString());
    return part;
}

MediaExportJobView MediaExportJobView::fromJson(const bj::object &json)
{
    MediaExportJobView job;
    // Without a status the job stays at "none", which active() treats as not running.
    job.status = json::optTextForm(json, "status").value_or(job.status);
    for (const bj::object *part : json::objectList(json, "parts"))
        job.parts.append(MediaExportPart::fromJson(*part));
    // Read and not kept: a mistyped one still makes the answer unreadable.
    json::optString(json, "id");
    json::optNumber(json, "file_count");
    json::optNumber(json, "total_bytes");
    return job;
}

MediaExportState MediaExportState::fromJson(const bj::object &json)
{
    MediaExportState state;
    for (const bj::object *job : json::objectList(json, "items"))
        state.jobs.append(MediaExportJobView::fromJson(*job));
    return state;
}

std::optional<MediaExportJobView> MediaExportState::latest() const
{
    // Nothing is sorted or compared here: the result is the newest job only as long as the server
    // lists it first.
    if (jobs.isEmpty())
        return std::nullopt;
    return jobs.first();
}
