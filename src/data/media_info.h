#pragma once

// What the diver reads of a library medium: its EXIF and file lines, the
// logbook's media row texts, and which items the media tab lists in which
// order. The words "Opname ", "Camera ", "Afmeting ", "Duur " and "GPS " are
// fixed in every language; the rest comes from the text table.

#include "api/media_records.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The lines of a medium's details, each only when its data exist, joined by
// line breaks: time taken (the record's, else the EXIF map's "taken_at"),
// camera make and model, pixel size, duration, position (the record's, else
// the EXIF map's "gps"), file size and the source of the data. Empty when
// nothing is known.
QString formatMediaExif(const LogbookMedia &media);

namespace media_info {

// The moment the media tab sorts by: the creation time, else the time taken,
// else the start of 1970 in local time.
QDateTime sortTime(const LogbookMedia &media);
// Whether the lower-cased text is part of the item's label, content type or details.
bool matches(const LogbookMedia &media, const QString &lowered);
// The items passing the search (trimmed, any case), sorted by sortTime:
// newest first when newestFirst. Items of the same moment keep their order.
QList<LogbookMedia> visibleMedia(const QList<LogbookMedia> &media, const QString &query, bool newestFirst);
// "Photo" or "Video" in the bound language, then the local date taken
// (else created), joined with " · ".
QString subtitle(const LogbookMedia &media);

} // namespace media_info
