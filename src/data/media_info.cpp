/*
 * Builds the texts shown for a medium and picks and orders the items of a list. Typed fields of
 * the record come before the loosely typed EXIF map, which two small readers query so that a
 * missing or unsuitable value just drops its line. The detail text also serves the search: the
 * filter looks in it along with the title and content type, and the list function sorts what
 * passes.
 */
#include "data/media_info.h"

#include "data/checked_round.h"
#include "data/format.h"
#include "l10n/ui_copy.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

namespace bj = boost::json;

// Numbers become text, so a camera model stored as a number still shows. A missing key, null,
// boolean, array or object gives an empty text, which callers treat as absent.
QString textOf(const bj::object &map, const char *key)
{
    const bj::value *value = map.if_contains(key);
    if (!value)
        return QString();
    if (value->is_string())
        return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size())).trimmed();
    if (value->is_int64())
        return QString::number(value->get_int64());
    if (value->is_uint64())
        return QString::number(value->get_uint64());
    if (value->is_double())
        return QString::number(value->get_double());
    return QString();
}

// Numbers stored as strings are not converted and count as missing. Infinite and NaN values are
// dropped before they can reach rounding or coordinate formatting.
std::optional<double> numberOf(const bj::object &map, const char *key)
{
    const bj::value *value = map.if_contains(key);
    if (!value || !value->is_number())
        return std::nullopt;
    const double number = value->to_number<double>();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// An invalid date in the record counts as absent, so the EXIF text gets its turn. Text that cannot
// be parsed gives none, and the line is left out.
std::optional<QDateTime> takenAt(const LogbookMedia &media)
{
    if (media.exifTakenAt && media.exifTakenAt->isValid())
        return media.exifTakenAt;
    const QString text = textOf(media.exif, "taken_at");
    if (text.isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

QString formatMediaExif(const LogbookMedia &media)
{
    QStringList lines;
    if (const std::optional<QDateTime> taken = takenAt(media)) {
        // A text with an offset is shifted to the viewer's zone: "2024-05-01T10:00:00Z" reads
        // 12:00 at UTC+2. Without an offset Qt takes it as local time already.
        const QDateTime local = taken->toLocalTime();
        lines.append(QStringLiteral("Opname ") + formatDate(local) + QLatin1Char(' ') + formatTime(local, true));
    }
    QStringList camera;
    for (const char *key : {"camera_make", "camera_model"}) {
        const QString part = textOf(media.exif, key);
        if (!part.isEmpty())
            camera.append(part);
    }
    if (!camera.isEmpty())
        lines.append(QStringLiteral("Camera ") + camera.join(QLatin1Char(' ')));
    if (media.widthPx && media.heightPx)
        lines.append(QStringLiteral("Afmeting %1 × %2").arg(*media.widthPx).arg(*media.heightPx));
    if (const std::optional<double> seconds = numberOf(media.exif, "duration_s"); seconds && *seconds > 0)
        lines.append(QStringLiteral("Duur ") + QString::number(clampedRound<qint64>(*seconds)) + QStringLiteral(" s"));
    // Both halves must come from the same place. A record with only a latitude falls back to the
    // EXIF pair as a whole, and an incomplete pair there gives no line.
    std::optional<std::pair<double, double>> position;
    if (media.gpsLatitude && media.gpsLongitude) {
        position = {*media.gpsLatitude, *media.gpsLongitude};
    } else if (const bj::value *gps = media.exif.if_contains("gps"); gps && gps->is_object()) {
        const std::optional<double> lat = numberOf(gps->get_object(), "lat");
        const std::optional<double> lon = numberOf(gps->get_object(), "lon");
        if (lat && lon)
            position = {*lat, *lon};
    }
    if (position)
        lines.append(QStringLiteral("GPS ") + formatCoord(position->first) + QStringLiteral(", ")
            + formatCoord(position->second));
    if (media.byteSize) {
        // Rounding comes before the choice of unit, so "1024 kB" never appears: 1,048,100 bytes is
        // about 1023.5, rounds to 1024 and goes to the MB branch. 1,572,864 bytes gives 1536 and
        // so 1.5 MB.
        const qint64 kilobytes = clampedRound<qint64>(double(*media.byteSize) / 1024.0);
        if (kilobytes < 1024)
            lines.append(QString::number(kilobytes) + QStringLiteral(" kB"));
        else
            lines.append(formatInputDecimal(double(kilobytes) / 1024.0, 1) + QStringLiteral(" MB"));
    }
    // Any other source value adds no line.
    const QString source = textOf(media.exif, "source");
    if (source == QLatin1String("exif"))
        lines.append(UiCopy::t("sourceExif"));
    else if (source == QLatin1String("container"))
        lines.append(UiCopy::t("sourceVideoFile"));
    return lines.join(QLatin1Char('\n'));
}

namespace media_info {

// The result is a valid time in each case, so items without dates can be compared too. They sort
// at 1970, behind later ones when the newest come first.
QDateTime sortTime(const LogbookMedia &media)
{
    if (media.createdAt && media.createdAt->isValid())
        return *media.createdAt;
    if (media.exifTakenAt && media.exifTakenAt->isValid())
        return *media.exifTakenAt;
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
}

// The search text must already be lower-case, since only the item's own texts are lowered here;
// "JPEG" would never match. The details are built last, only when title and content type do not
// match. Their fixed words count as well: "camera" finds each item that has a camera line.
bool matches(const LogbookMedia &media, const QString &lowered)
{
    if (lowered.isEmpty())
        return true;
    return media.displayTitle().toLower().contains(lowered) || media.contentType.toLower().contains(lowered)
        || formatMediaExif(media).toLower().contains(lowered);
}

QList<LogbookMedia> visibleMedia(const QList<LogbookMedia> &media, const QString &query, bool newestFirst)
{
    const QString lowered = query.trimmed().toLower();
    // The time is stored beside each item, so it is worked out once and not at every comparison.
    QList<std::pair<QDateTime, LogbookMedia>> keyed;
    for (const LogbookMedia &item : media) {
        if (matches(item, lowered))
            keyed.append({sortTime(item), item});
    }
    // The comparison is strict in both directions. Equal times therefore keep their incoming order
    // newest first as well, which reversing an ascending list would not do.
    std::stable_sort(keyed.begin(), keyed.end(),
        [newestFirst](const auto &a, const auto &b) { return newestFirst ? a.first > b.first : a.first < b.first; });
    QList<LogbookMedia> out;
    out.reserve(keyed.size());
    for (auto &[time, item] : keyed)
        out.append(std::move(item));
    return out;
}

// The time taken goes before the creation time here, the reverse of sortTime(), so the dates shown
// need not follow the list's order. Without a valid date only the first word remains, with no
// separator.
QString subtitle(const LogbookMedia &media)
{
    QStringList parts{UiCopy::t(media.isVideo() ? "video" : "photo")};
    std::optional<QDateTime> shown;
    if (media.exifTakenAt && media.exifTakenAt->isValid())
        shown = media.exifTakenAt;
    else if (media.createdAt && media.createdAt->isValid())
        shown = media.createdAt;
    if (shown)
        parts.append(formatDate(shown->toLocalTime()));
    return parts.join(QStringLiteral(" · "));
}

} // namespace media_info
