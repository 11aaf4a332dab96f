/*
 * Sorts search hits into the rows, suggestion strip and texts of the palette, and keeps the recent
 * searches. Row building is pure: hits are copied into section lists in the order they arrive, and
 * one shared helper turns each list into a header with its entries. Keyboard choice is then laid
 * over the strip and those rows. Recent searches go through a fixed field order that the writing
 * and the reading function must agree on, and QSettings is touched only when loading and storing.
 */
#include "map/globe_search_palette.h"

#include "data/countries.h"
#include "l10n/ui_copy.h"

#include <QLocale>
#include <QSet>
#include <QSettings>

#include <cmath>

namespace {

// Changing this key leaves the searches already stored under the old one unread.
const QString kRecentKey = QStringLiteral("globe_search_recent");
constexpr QChar kRecordSeparator = QChar(0x1E);
constexpr QChar kUnitSeparator = QChar(0x1F);

// A hit without a layer matches none.
bool layerIs(const GlobeSearchHit &hit, QStringView layer)
{
    return hit.layer && *hit.layer == layer;
}

// A negative cap means no limit. An empty section adds nothing, so no header stands without
// entries. With 6 members and a cap of 4 it adds 5 rows: the header and the first 4.
void appendSection(QList<PaletteRow> &rows, const QString &header, const QList<GlobeSearchHit> &members, int cap)
{
    if (members.isEmpty())
        return;
    rows.append({header, std::nullopt});
    const int shown = cap < 0 ? int(members.size()) : std::min(cap, int(members.size()));
    for (int i = 0; i < shown; ++i)
        rows.append({QString(), members[i]});
}

// The site id alone when there is one, so the same site met as a preview and as a hit counts once.
// Other hits are told apart by kind, label and country, so equal labels in two countries both
// stay.
QString suggestionKey(const GlobeSearchHit &hit)
{
    if (hit.siteId)
        return *hit.siteId;
    return hit.kind + u':' + hit.label + u':' + hit.countryCode.value_or(QString());
}

QString cleanField(QString text)
{
    text.remove(kRecordSeparator);
    text.remove(kUnitSeparator);
    return text;
}

// A record writes an absent text and an empty one alike; both come back as absent.
std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Parsed in the C locale, since records use a full stop whatever the user's language. The parser
// also accepts words such as "inf" and "nan", hence the finite check.
std::optional<double> coordinateOf(const QString &text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// An unreadable or overflowing count becomes 0, where a bad coordinate rejects the whole record.
qint64 countOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

QList<PaletteRow> paletteRows(const QList<GlobeSearchHit> &hits)
{
    QList<GlobeSearchHit> own, catalogue, places, centres, other;
    for (const GlobeSearchHit &hit : hits) {
        // Being a place goes before the layer: a place with a layer is listed under places only. A
        // hit that is no place, has none of the three layers and is no operator gets no row.
        if (hit.isPlace()) {
            places.append(hit);
        } else {
            if (layerIs(hit, u"own"))
                own.append(hit);
            if (layerIs(hit, u"external"))
                catalogue.append(hit);
            if (layerIs(hit, u"other"))
                other.append(hit);
        }
        // Stands outside the branches above, so an operator is added here as well as to its
        // layer's list or the places.
        if (hit.kind == u"operator")
            centres.append(hit);
    }
    QList<PaletteRow> rows;
    appendSection(rows, UiCopy::t("searchSectionOwn"), own, -1);
    appendSection(rows, UiCopy::t("catalog"), catalogue, -1);
    appendSection(rows, UiCopy::t("searchSectionPlaces"), places, 4);
    appendSection(rows, UiCopy::t("logbookSchools"), centres, 3);
    appendSection(rows, UiCopy::t("buddy"), other, -1);
    return rows;
}

QList<PaletteRow> discoverRows(const QList<GlobeSearchHit> &hits)
{
    struct Section
    {
        const char *value;
        const char *header;
        int cap;
    };
    // The order here is the order on the screen; each value is matched against the hit's section.
    static constexpr Section sections[] = {
        {"recent", "searchSectionRecent", 3},
        {"last", "searchSectionLast", -1},
        {"nearby", "searchSectionNearby", -1},
        {"popular", "searchSectionPopular", -1},
    };
    QList<PaletteRow> rows;
    for (const Section &section : sections) {
        QList<GlobeSearchHit> members;
        for (const GlobeSearchHit &hit : hits) {
            if (hit.section && *hit.section == QLatin1String(section.value))
                members.append(hit);
        }
        appendSection(rows, UiCopy::t(section.header), members, section.cap);
    }
    return rows;
}

QList<GlobeSearchHit> suggestionHits(const QList<GlobeSearchHit> &hits)
{
    QList<GlobeSearchHit> taken;
    QSet<QString> keys;
    // The first hit with a key wins, so the order of the passes below decides which copy is kept.
    const auto take = [&](const GlobeSearchHit &hit) {
        const QString key = suggestionKey(hit);
        if (keys.contains(key))
            return;
        keys.insert(key);
        taken.append(hit);
    };
    for (const GlobeSearchHit &hit : hits) {
        for (const GlobeSearchHit &site : hit.preview)
            take(site);
    }
    for (const GlobeSearchHit &hit : hits) {
        if (hit.kind == u"site")
            take(hit);
    }
    // The count is tested once, before the pass, not per hit: with 3 taken and 10 new popular hits
    // the list grows to 13 and the trim below leaves 8. With 4 taken the pass is skipped.
    if (taken.size() < 4) {
        for (const GlobeSearchHit &hit : hits) {
            const bool popular = hit.section && *hit.section == u"popular";
            const bool picturedPlace = hit.isPlace() && hit.photoUrl && !hit.photoUrl->isEmpty();
            if (popular || picturedPlace)
                take(hit);
        }
    }
    if (taken.size() > 8)
        taken.resize(8);
    return taken;
}

// Headers take no index. With 3 suggestions and the rows header, A, B, header, C, the entry A is
// at 3 and C at 5. A hit in both the strip and the rows appears twice, once for each position.
QList<GlobeSearchHit> actionableHits(const QList<GlobeSearchHit> &suggestions, const QList<PaletteRow> &rows)
{
    QList<GlobeSearchHit> list = suggestions;
    for (const PaletteRow &row : rows) {
        if (row.hit)
            list.append(*row.hit);
    }
    return list;
}

QString searchHitTitle(const GlobeSearchHit &hit)
{
    return localizedPlaceLabel(hit.countryCode.value_or(QString()), hit.label, hit.placeKind.value_or(QString()));
}

QString searchHitPlaceLine(const GlobeSearchHit &hit)
{
    const QString region = hit.region.value_or(QString()).trimmed();
    QString country;
    if (hit.countryCode) {
        if (const WorldCountry *row = countryByCode(*hit.countryCode))
            country = row->name();
        // A code without a known name is shown itself, in capitals.
        if (country.isEmpty())
            country = hit.countryCode->trimmed().toUpper();
    }
    QStringList parts;
    if (!region.isEmpty())
        parts.append(region);
    // A region that bears the country's name is shown once, whatever its case.
    if (!country.isEmpty() && country.compare(region, Qt::CaseInsensitive) != 0)
        parts.append(country);
    if (!parts.isEmpty())
        return parts.join(QStringLiteral(" · "));

    static const QSet<QString> sourceWords{QStringLiteral("catalogus"), QStringLiteral("catalog"),
        QStringLiteral("quornelby"), QStringLiteral("opendivemap"), QStringLiteral("opendeepmap"),
        QStringLiteral("eigen logboek"), QStringLiteral("own logbook"), QStringLiteral("buddy")};
    QStringList kept;
    // The fallback keeps the first two parts that are not source words: "Catalogus · Zeeland ·
    // Netherlands" gives "Zeeland · Netherlands".
    for (const QString &raw : hit.subtitle.value_or(QString()).split(QStringLiteral(" · "))) {
        const QString part = raw.trimmed();
        const QString lower = part.toLower();
        if (part.isEmpty() || sourceWords.contains(lower) || lower.startsWith(u"catalogus"))
            continue;
        kept.append(part);
        if (kept.size() == 2)
            break;
    }
    return kept.join(QStringLiteral(" · "));
}

QString searchHitSubtitle(const GlobeSearchHit &hit)
{
    if (hit.kind == u"operator") {
        const QString subtitle = hit.subtitle.value_or(QString()).trimmed();
        return subtitle.isEmpty() ? UiCopy::t("school") : subtitle;
    }
    if (hit.isPlace())
        return hit.subtitle.value_or(QString());
    const QString line = searchHitPlaceLine(hit);
    const QString source = hit.asMarker().sourceLabel();
    if (!line.isEmpty()) {
        // The source is left out when the line already contains it, so it is not shown twice.
        if (!source.isEmpty() && !line.contains(source))
            return line + QStringLiteral(" · ") + source;
        return line;
    }
    const QString subtitle = hit.subtitle.value_or(QString());
    return subtitle.trimmed().isEmpty() ? source : subtitle;
}

// Two hits without a site id count as equal there; position and subtitle play no part.
bool isSameSearch(const GlobeSearchHit &a, const GlobeSearchHit &b)
{
    return a.label == b.label && a.kind == b.kind && a.siteId == b.siteId;
}

// The fields cleared here are not part of a stored record, so a fresh copy agrees on them with one
// loaded later.
GlobeSearchHit recentSearchCopy(const GlobeSearchHit &hit)
{
    GlobeSearchHit copy = hit;
    copy.section = QStringLiteral("recent");
    copy.preview.clear();
    copy.buddyName.reset();
    copy.externalSource.reset();
    return copy;
}

QList<GlobeSearchHit> withRecentSearch(const QList<GlobeSearchHit> &recent, const GlobeSearchHit &hit)
{
    QList<GlobeSearchHit> list{recentSearchCopy(hit)};
    for (const GlobeSearchHit &old : recent) {
        // The new search counts towards the limit. With 5 different old ones the last drops out;
        // if the new one repeats the third, the other 4 all stay.
        if (list.size() == kMaxRecentSearches)
            break;
        if (!isSameSearch(old, hit))
            list.append(old);
    }
    return list;
}

QString recentCoordinateText(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

// The order of the fields is the format: recentSearchFromRecord reads them by index, so moving one
// would misread the records already stored.
QString recentSearchRecord(const GlobeSearchHit &hit)
{
    const QStringList fields{
        hit.kind,
        hit.placeKind.value_or(QString()),
        hit.siteId.value_or(QString()),
        hit.layer.value_or(QString()),
        hit.label,
        hit.subtitle.value_or(QString()),
        recentCoordinateText(hit.position.latitude),
        recentCoordinateText(hit.position.longitude),
        hit.bbox,
        hit.countryCode.value_or(QString()),
        hit.region.value_or(QString()),
        QString::number(hit.siteCount),
        QString::number(hit.diveCount),
        hit.photoUrl.value_or(QString()),
    };
    QStringList cleaned;
    cleaned.reserve(fields.size());
    for (const QString &field : fields)
        cleaned.append(cleanField(field));
    return cleaned.join(kRecordSeparator);
}

std::optional<GlobeSearchHit> recentSearchFromRecord(const QString &record)
{
    // The split keeps empty fields, so absent values do not shift the indexes after them.
    const QStringList f = record.split(kRecordSeparator);
    if (f.size() < 12)
        return std::nullopt;
    const std::optional<double> latitude = coordinateOf(f[6]);
    const std::optional<double> longitude = coordinateOf(f[7]);
    if (!latitude || !longitude)
        return std::nullopt;
    GlobeSearchHit hit;
    hit.kind = f[0];
    hit.placeKind = nonEmpty(f[1]);
    hit.siteId = nonEmpty(f[2]);
    hit.layer = nonEmpty(f[3]);
    hit.label = f[4];
    hit.subtitle = nonEmpty(f[5]);
    hit.position = {*latitude, *longitude};
    hit.bbox = f[8];
    hit.countryCode = nonEmpty(f[9]);
    hit.region = nonEmpty(f[10]);
    hit.siteCount = countOf(f[11]);
    // The last two fields are optional: a record of 12 gives a dive count of 0 and no photo.
    hit.diveCount = f.size() > 12 ? countOf(f[12]) : 0;
    hit.photoUrl = f.size() > 13 ? nonEmpty(f[13]) : std::nullopt;
    hit.section = QStringLiteral("recent");
    return hit;
}

QList<GlobeSearchHit> loadRecentSearches()
{
    QList<GlobeSearchHit> recent;
    const QVariant stored = QSettings().value(kRecentKey);
    if (!stored.isValid())
        return recent;
    for (const QString &record : stored.toStringList()) {
        if (std::optional<GlobeSearchHit> hit = recentSearchFromRecord(record))
            recent.append(std::move(*hit));
    }
    return recent;
}

// Replaces the whole stored list, so the caller passes the complete one, as withRecentSearch
// returns it.
void storeRecentSearches(const QList<GlobeSearchHit> &recent)
{
    QStringList records;
    for (const GlobeSearchHit &hit : recent)
        records.append(recentSearchRecord(hit));
    QSettings().setValue(kRecentKey, records);
}
