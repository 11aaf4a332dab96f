/*
 * Reads the table of an HTML dive export into a DiveProfile and can write that profile out as a
 * JSON dump. The bytes are decoded, tableRows cuts the page into rows of plain cell texts, the
 * first row tells which column holds what, and each later row with a readable depth and time
 * becomes a point with its events. Rows must be read in page order, because a bare time counts on
 * from the row before. kestrovaneHtmToLibdcDump builds on parseKestrovaneHtmProfile;
 * looksLikeKestrovaneHtmProfile is a separate test that the parser does not call.
 */
#include "data/kestrovane_htm_profile.h"

#include "api/json.h"
#include "data/libdc_profile.h"

#include <boost/json.hpp>

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace bj = boost::json;

namespace {

// QRegularExpression (PCRE2 with its JIT), never std::regex: the lazy row and
// cell patterns recurse per character there and overflow the stack on a
// large page.
const QRegularExpression &rowPattern()
{
    // Static, so the pattern is compiled once. The \b keeps a tag such as <track> from counting as
    // a row, the lazy group ends at the first </tr>, and the dot option lets a row span several
    // lines.
    static const QRegularExpression pattern(QStringLiteral("<tr\\b[^>]*>(.*?)</tr>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

const QRegularExpression &cellPattern()
{
    // The \b matters here as well: without it <thead> would open a cell.
    static const QRegularExpression pattern(QStringLiteral("<t[dh]\\b[^>]*>(.*?)</t[dh]>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// Everything up to the last closing tag: no match can end later, and without
// the tail every start tag has an end after it, so a page of unclosed rows
// costs one pass instead of one scan to the end per start tag.
QStringView upToLast(QStringView text, std::initializer_list<QLatin1String> closers)
{
    // With several closers the one that ends last wins: "<td>1</td><th>2</th><td>3" is cut after
    // </th>. Without a closer the view is empty and yields no matches.
    qsizetype end = -1;
    for (const QLatin1String closer : closers) {
        const qsizetype at = text.lastIndexOf(closer, Qt::CaseInsensitive);
        if (at >= 0)
            end = std::max(end, at + closer.size());
    }
    if (end < 0)
        return {};
    return text.left(end);
}

QString cellText(QString cell)
{
    // Tags go before the entities are decoded, so an escaped "&lt;b&gt;" survives as the text
    // "<b>". Each tag becomes a blank, not nothing, so that "10<br>20" reads "10 20" and not
    // "1020"; the last replacement folds the extra blanks.
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    cell.replace(tag, QStringLiteral(" "));
    cell.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    cell.replace(QLatin1String("&amp;"), QLatin1String("&"));
    cell.replace(QLatin1String("&lt;"), QLatin1String("<"));
    cell.replace(QLatin1String("&gt;"), QLatin1String(">"));
    cell.replace(space, QStringLiteral(" "));
    return cell.trimmed();
}

QList<QStringList> tableRows(const QString &page)
{
    QList<QStringList> rows;
    const QStringView rowsPart = upToLast(page, {QLatin1String("</tr>")});
    auto rowMatches = rowPattern().globalMatch(rowsPart);
    while (rowMatches.hasNext()) {
        // A named local, because the cell iterator below reads through a view into this string,
        // which must outlive the loop.
        const QString content = rowMatches.next().captured(1);
        QStringList cells;
        auto cellMatches
            = cellPattern().globalMatch(upToLast(content, {QLatin1String("</td>"), QLatin1String("</th>")}));
        while (cellMatches.hasNext())
            cells.append(cellText(cellMatches.next().captured(1)));
        // Rows without cells are dropped, so the header is the first row that has some. Empty
        // cells stay in the list, as the columns are found by position.
        if (!cells.isEmpty())
            rows.append(std::move(cells));
    }
    return rows;
}

qsizetype columnIndex(const QStringList &header, QLatin1String word)
{
    // The first match wins, and the comparison is case-sensitive: the header has to be in lower
    // case already, so that "depth" finds "depth [m]".
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (header.at(i).contains(word))
            return i;
    }
    return -1;
}

bool isPlaceholder(const QString &cell)
{
    const QString text = cell.trimmed().toLower();
    return text.startsWith(QLatin1String("no point")) || text.startsWith(QLatin1String("no memo"))
        || text.startsWith(QLatin1String("no photo")) || text == QLatin1String("n/a") || text == QLatin1String("-");
}

// "12,5" and "1 012.5" are numbers; "inf", "nan" and what overflows are not.
std::optional<double> parseNumber(const QString &cell)
{
    QString text;
    text.reserve(cell.size());
    for (const QChar c : cell) {
        if (!c.isSpace())
            text.append(c == u',' ? QChar(u'.') : c);
    }
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseOptional(const QStringList &row, qsizetype column)
{
    // The column is -1 when the header lacks it, and a row may be shorter than the header. Depth
    // goes through parseNumber directly instead, so that 0 m remains a depth.
    if (column < 0 || column >= row.size())
        return std::nullopt;
    const std::optional<double> value = parseNumber(row.at(column));
    // A temperature or pressure of 0 is how the export wrote "not recorded".
    if (!value || *value == 0.0)
        return std::nullopt;
    return value;
}

// "20 (0:40)" is 40 s since the start; a bare "20" is 20 s after the previous
// row. Times that no whole number of seconds holds are unreadable.
std::optional<qint64> parseElapsed(const QString &cell, qint64 running)
{
    // Only the bracketed clock counts and the number before it is ignored: "20 (1:05)" gives 1 ×
    // 60 + 5 = 65.
    static const QRegularExpression clock(QStringLiteral("(\\d+)\\s*\\(\\s*(\\d+)\\s*:\\s*(\\d+)\\s*\\)"));
    const QRegularExpressionMatch match = clock.match(cell);
    if (match.hasMatch()) {
        bool minutesOk = false;
        bool secondsOk = false;
        const qint64 minutes = match.captured(2).toLongLong(&minutesOk);
        const qint64 seconds = match.captured(3).toLongLong(&secondsOk);
        qint64 total = 0;
        if (!minutesOk || !secondsOk || __builtin_mul_overflow(minutes, qint64(60), &total)
            || __builtin_add_overflow(total, seconds, &total))
            return std::nullopt;
        return total;
    }
    // Without a clock the first word is the step: "20" after a running time of 40 gives 60. A step
    // that is not a whole number, such as "2.5", makes the time unreadable.
    const QStringList pieces = cell.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 step = pieces.first().toLongLong(&ok);
    qint64 total = 0;
    if (!ok || __builtin_add_overflow(running, step, &total))
        return std::nullopt;
    return total;
}

void maybeEvent(
    QList<DiveProfileEvent> &events, qint64 time, const QString &type, qsizetype column, const QStringList &row)
{
    // As in parseOptional, this covers a column the page lacks and a row that ends early.
    if (column < 0 || column >= row.size())
        return;
    const QString text = row.at(column).trimmed();
    if (text.isEmpty() || isPlaceholder(text))
        return;
    DiveProfileEvent event;
    event.t = time;
    event.type = type;
    event.name = text;
    events.append(std::move(event));
}

} // namespace

QString decodeKestrovaneHtm(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    // A replacement character shows that the bytes were not valid UTF-8, for example a lone 0xB0
    // for "°". Latin-1 has a character for every byte, so the second reading cannot fail.
    if (text.contains(QChar::ReplacementCharacter))
        return QString::fromLatin1(bytes);
    return text;
}

bool looksLikeKestrovaneHtmProfile(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    // Stricter than the parser, which accepts any headers containing "depth" and "time": here both
    // must appear with their units, though anywhere on the page.
    const QString text = decodeKestrovaneHtm(bytes).toLower();
    return text.contains(QLatin1String("depth [m]")) && text.contains(QLatin1String("time [sec]"));
}

std::optional<DiveProfile> parseKestrovaneHtmProfile(const QByteArray &bytes)
{
    const QList<QStringList> rows = tableRows(decodeKestrovaneHtm(bytes));
    // A header alone holds no samples.
    if (rows.size() < 2)
        return std::nullopt;
    QStringList header = rows.first();
    for (QString &cell : header)
        cell = cell.toLower();
    const qsizetype depthColumn = columnIndex(header, QLatin1String("depth"));
    const qsizetype timeColumn = columnIndex(header, QLatin1String("time"));
    if (depthColumn < 0 || timeColumn < 0)
        return std::nullopt;
    const qsizetype tempColumn = columnIndex(header, QLatin1String("temp"));
    const qsizetype pressureColumn = columnIndex(header, QLatin1String("pressure"));
    const qsizetype infoColumn = columnIndex(header, QLatin1String("information"));
    const qsizetype warningColumn = columnIndex(header, QLatin1String("warning"));
    const qsizetype alarmColumn = columnIndex(header, QLatin1String("alarm"));
    const qsizetype tankColumn = columnIndex(header, QLatin1String("tank"));

    DiveProfile profile;
    profile.diveId = QStringLiteral("pending");
    profile.label = QStringLiteral("Kestrovane");
    qint64 running = 0;
    std::optional<QString> lastTank;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        if (depthColumn >= row.size() || timeColumn >= row.size())
            continue;
        const std::optional<double> depth = parseNumber(row.at(depthColumn));
        const std::optional<qint64> time = parseElapsed(row.at(timeColumn), running);
        if (!depth || !time)
            continue;
        running = *time;
        DiveProfilePoint point;
        point.t = *time;
        point.d = *depth;
        point.c = parseOptional(row, tempColumn);
        point.p = parseOptional(row, pressureColumn);
        profile.points.append(point);
        maybeEvent(profile.events, *time, QStringLiteral("info"), infoColumn, row);
        maybeEvent(profile.events, *time, QStringLiteral("warning"), warningColumn, row);
        maybeEvent(profile.events, *time, QStringLiteral("alarm"), alarmColumn, row);
        if (tankColumn >= 0 && tankColumn < row.size()) {
            const QString tank = row.at(tankColumn).trimmed();
            // An empty lastTank differs from every name, so the first tank enters here but adds no
            // event. Tanks "1", "1", "2" in three rows give one event, at the third row, named
            // "2". Blank cells and placeholders leave lastTank alone, so a gap is not a change.
            if (!tank.isEmpty() && !isPlaceholder(tank) && tank != lastTank) {
                // The first tank is where the dive starts; each change after it is a mark.
                if (lastTank) {
                    DiveProfileEvent change;
                    change.t = *time;
                    change.name = tank;
                    profile.events.append(std::move(change));
                }
                lastTank = tank;
            }
        }
    }
    if (profile.points.isEmpty())
        return std::nullopt;
    profile.sampleCount = profile.points.size();
    return profile;
}

std::optional<QByteArray> kestrovaneHtmToLibdcDump(const QByteArray &bytes)
{
    const std::optional<DiveProfile> profile = parseKestrovaneHtmProfile(bytes);
    if (!profile || profile->points.isEmpty())
        return std::nullopt;
    bj::array samples;
    samples.reserve(size_t(profile->points.size()));
    for (const DiveProfilePoint &point : profile->points) {
        bj::object sample{{"time_s", point.t}, {"depth_m", point.d}};
        // A value that was not recorded leaves its key out, instead of being written as null or 0.
        if (point.c)
            sample["temp_c"] = *point.c;
        if (point.p)
            sample["pressure_bar"] = *point.p;
        samples.emplace_back(std::move(sample));
    }
    bj::array events;
    for (const DiveProfileEvent &event : profile->events) {
        bj::object mark{{"time_s", event.t}, {"type", json::toJsonString(event.type)}};
        if (event.name)
            mark["name"] = json::toJsonString(*event.name);
        events.emplace_back(std::move(mark));
    }
    bj::object dive;
    dive["samples"] = std::move(samples);
    dive["events"] = std::move(events);
    bj::object dump;
    dump["format"] = kLibdcFormat;
    dump["model"] = json::toJsonString(profile->label.value_or(QStringLiteral("Kestrovane")));
    // The braces build a list with one element: the whole page counts as a single dive.
    dump["dives"] = bj::array{std::move(dive)};
    return enrichLibdcDump(json::serialize(dump));
}
