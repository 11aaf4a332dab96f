/*
 * Turns the text of an SQL dump into lists of photo files per dive. The dump is scanned twice into
 * a ParsedDump, first for CREATE TABLE and then for INSERT, because a column list in an INSERT
 * replaces the one from the table definition. The dive IDs then give each dive its index, and the
 * picture rows are joined to them by LogID. Each path that joins goes through loadPhoto, which
 * resolves it, opens it as a RegularFile and checks its size and first bytes. The later upload
 * opens the file afresh and repeats these checks, so no descriptor stays open between the two.
 */
#include "data/divinglog_local_media.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SqlField = QString; // a value of an INSERT row, as text

// Both maps are keyed by the table name exactly as the dump spells it, and lookups are
// case-sensitive.
struct ParsedDump
{
    // One list per table, applied to all its rows: the last list stored wins.
    QMap<QString, QStringList> columns;
    QMap<QString, QList<QList<SqlField>>> rows;
};

// Strict UTF-8: a malformed sequence gives no text.
std::optional<QString> tryUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error too, instead of being
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object; the conversion to QString runs it, so hasError() has an
    // answer only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The match ends just behind the opening parenthesis, which is where createColumnsAt expects to
// start.
const QRegularExpression &createTablePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?`?(?<table>[A-Za-z0-9_]+)`?\s*\()"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The match ends behind VALUES and any white space, so its end is where parseRows starts. The
// column list is optional and may run over several lines; without one, "cols" is empty.
const QRegularExpression &insertIntoPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(INSERT\s+INTO\s+`?(?<table>[A-Za-z0-9_]+)`?(?:\s*\((?<cols>.*?)\))?\s*VALUES\s*)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A column definition's name, or none for an empty definition or a key or
// constraint clause.
std::optional<QString> maybeColumn(const QString &definition)
{
    const QString trimmed = definition.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed.at(end).isSpace())
        ++end;
    QString name = trimmed.left(end);
    // Backticks go before the clause test and the lookups by plain name: "`Path` varchar(255)"
    // gives "Path", while "PRIMARY KEY (`ID`)" gives "PRIMARY" and is dropped below.
    name.remove(u'`');
    if (name.isEmpty())
        return std::nullopt;
    static const QSet<QString> clauses{QStringLiteral("PRIMARY"), QStringLiteral("KEY"), QStringLiteral("UNIQUE"),
        QStringLiteral("INDEX"), QStringLiteral("CONSTRAINT"), QStringLiteral("FULLTEXT"), QStringLiteral("SPATIAL"),
        QStringLiteral("CHECK")};
    if (clauses.contains(name.toUpper()))
        return std::nullopt;
    return name;
}

// The column names of the definitions that start at from (just after the
// opening parenthesis). Quoted text never reaches a definition.
QStringList createColumnsAt(const QString &text, qsizetype from)
{
    QStringList columns;
    const auto take = [&columns](const QString &definition) {
        if (auto column = maybeColumn(definition))
            columns.append(*column);
    };
    // Starts at 1 for the parenthesis the pattern has already consumed. Commas split at depth 1
    // only, so "`ID` int, `Depth` decimal(10,2))" gives ID and Depth, not a third piece "2)".
    int depth = 1;
    QChar quote;
    QString buffer;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            // Skips the escaped character, so an escaped quote does not end the quoted text. A
            // doubled quote needs no case: it closes the text and opens it again at once.
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            buffer += c;
            ++depth;
        } else if (c == u')') {
            if (depth == 1) {
                take(buffer);
                return columns;
            }
            buffer += c;
            --depth;
        } else if (c == u',' && depth == 1) {
            take(buffer);
            buffer.clear();
        } else {
            buffer += c;
        }
    }
    return columns; // the unfinished definition is dropped
}

void createColumns(const QString &text, ParsedDump &dump)
{
    auto matches = createTablePattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QStringList columns = createColumnsAt(text, match.capturedEnd());
        // A table without usable columns gets no entry; a later definition of the same table
        // replaces an earlier one.
        if (!columns.isEmpty())
            dump.columns.insert(match.captured(u"table"), columns);
    }
}

// One row from just after its opening parenthesis; at gives where reading
// goes on (after the closing parenthesis).
QList<SqlField> parseRow(const QString &text, qsizetype &at)
{
    // Fields are gathered in one buffer, with quotes removed and quoted text kept as it is. For
    // example "1, 'O''Brien, J', NULL)" gives "1", "O'Brien, J" and "NULL"; an SQL NULL is thus
    // the plain text "NULL" from here on.
    QList<SqlField> fields;
    QString buffer;
    bool quoted = false;
    qsizetype i = at;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (quoted) {
            // Only an escaped backslash or quote is unescaped. Other backslashes stay, so a path
            // written 'C:\Pics\a.jpg' and one written 'C:\\Pics\\a.jpg' both give C:\Pics\a.jpg.
            if (c == u'\\' && i + 1 < text.size() && (text.at(i + 1) == u'\\' || text.at(i + 1) == u'\'')) {
                buffer += text.at(i + 1);
                i += 2;
            } else if (c == u'\\') {
                buffer += c; // the next character is read as usual
                ++i;
            } else if (c == u'\'' && i + 1 < text.size() && text.at(i + 1) == u'\'') {
                // A doubled quote stands for one quote. This test must come before the one for a
                // closing quote, or the value would end in the middle.
                buffer += c;
                i += 2;
            } else if (c == u'\'') {
                quoted = false;
                ++i;
            } else {
                buffer += c;
                ++i;
            }
            continue;
        }
        if (c == u'\'') {
            quoted = true;
        } else if (c == u',') {
            // An empty value is appended as well, so that field positions keep matching column
            // positions.
            fields.append(buffer);
            buffer.clear();
        } else if (c == u')') {
            fields.append(buffer);
            at = i + 1;
            return fields;
        } else if (!isBlank(c)) {
            buffer += c;
        }
        ++i;
    }
    // Reached when the text ends before the row's closing parenthesis, inside quotes or not; at is
    // then left unchanged.
    throw DivingLogFormatError("Unterminated INSERT value list");
}

// Reads rows until the statement ends. parseRow consumes each row whole, so a semicolon or "--"
// inside a quoted value never reaches the end test here.
QList<QList<SqlField>> parseRows(const QString &text, qsizetype at)
{
    QList<QList<SqlField>> rows;
    while (at < text.size()) {
        const QChar c = text.at(at);
        if (isBlank(c) || c == u',') {
            ++at;
            continue;
        }
        if (c == u';' || QStringView(text).mid(at).startsWith(u"--") || QStringView(text).mid(at).startsWith(u"INSERT"))
            break;
        if (c == u'(') {
            ++at;
            rows.append(parseRow(text, at));
            continue;
        }
        ++at;
    }
    return rows;
}

void parseInserts(const QString &text, ParsedDump &dump)
{
    auto matches = insertIntoPattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString table = match.captured(u"table");
        const QString cols = match.captured(u"cols");
        if (!cols.trimmed().isEmpty()) {
            QStringList names;
            for (const QString &piece : cols.split(u','))
                names.append(piece.trimmed().remove(u'`'));
            // Overrides the list from CREATE TABLE, as the values follow the order named here.
            // This is why createColumns has to run before parseInserts.
            dump.columns.insert(table, names);
        }
        // Rows are appended, so several INSERTs into one table form one sequence in file order.
        dump.rows[table].append(parseRows(text, match.capturedEnd()));
    }
}

// Rows too short to hold the column are left out, so a position in the result counts only the rows
// that have it. With the column at index 2 and rows of 3, 1 and 3 fields, result 1 comes from the
// third row.
QStringList columnValues(const ParsedDump &dump, const QString &table, const QString &column)
{
    const auto columns = dump.columns.constFind(table);
    const auto rows = dump.rows.constFind(table);
    if (columns == dump.columns.cend() || rows == dump.rows.cend())
        return {};
    const qsizetype at = columns->indexOf(column);
    if (at < 0)
        return {};
    QStringList values;
    for (const QList<SqlField> &row : *rows) {
        if (row.size() > at)
            values.append(row.at(at));
    }
    return values;
}

// Backslashes count as separators too, so "C:\Pics\a.jpg" gives "a.jpg". The parameter is a copy;
// the caller's path keeps its form.
QString basename(QString path)
{
    path.replace(u'\\', u'/');
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

std::optional<QString> resolvePath(const QString &value, const QString &baseFolder)
{
    const QString path = value.trimmed();
    if (path.isEmpty() || path.compare(u"NULL", Qt::CaseInsensitive) == 0)
        return std::nullopt;
    // The path as written is tried first; a relative one is then looked up from the process's
    // working directory, and only after that under baseFolder.
    if (QFileInfo::exists(path))
        return path;
    if (!baseFolder.isEmpty()) {
        const QString joined = baseFolder + u'/' + path;
        if (QFileInfo::exists(joined))
            return joined;
    }
    return std::nullopt;
}

// Twelve bytes are needed because the WEBP mark sits at bytes 8 to 11, after "RIFF" and a
// four-byte length that is not looked at. Shorter input has no type, whatever it starts with.
std::optional<QString> imageType(const QByteArray &head)
{
    if (head.size() < 12)
        return std::nullopt;
    if (head.startsWith("\x89PNG"))
        return QStringLiteral("image/png");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("image/jpeg");
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    return std::nullopt;
}

// An open regular file. The path is opened without blocking and then
// checked on the open descriptor, so a FIFO, socket or device named in a dump
// (or swapped in after a check) is never read: it counts as missing.
class RegularFile
{
public:
    explicit RegularFile(const QString &path)
    {
        const QByteArray local = QFile::encodeName(path);
        // O_NONBLOCK keeps the open from waiting for a FIFO's writer, O_CLOEXEC keeps the
        // descriptor out of started programs, and O_NOCTTY keeps a terminal from becoming the
        // controlling one.
        m_fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        struct stat info
        {
        };
        if (::fstat(m_fd, &info) != 0) {
            m_error = errno;
            return;
        }
        m_regular = S_ISREG(info.st_mode);
        m_size = info.st_size;
    }
    ~RegularFile()
    {
        // Also covers a failed fstat, where the constructor returned with the descriptor open.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    // errno of a failed open or stat, else 0.
    int error() const { return m_error; }
    bool regular() const { return m_error == 0 && m_regular; }
    qint64 size() const { return m_size; }

    // Up to count bytes from the start; none when reading fails.
    std::optional<QByteArray> read(qint64 count)
    {
        QByteArray bytes(count, Qt::Uninitialized);
        qint64 done = 0;
        while (done < count) {
            // pread takes its own offset, so every call of read starts at byte 0 whatever was read
            // before. It may deliver less than asked, hence the loop.
            const ssize_t got = ::pread(m_fd, bytes.data() + done, size_t(count - done), off_t(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                m_error = errno;
                return std::nullopt;
            }
            // The file ended before count bytes; the result is cut to what was read.
            if (got == 0)
                break;
            done += got;
        }
        bytes.truncate(done);
        return bytes;
    }

private:
    int m_fd = -1;
    int m_error = 0;
    bool m_regular = false;
    qint64 m_size = 0;
};

// The error is passed as a number because errno itself may be changed by calls made before the
// message is built.
[[noreturn]] void throwFileError(const QString &path, int error)
{
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

// Three outcomes: a photo, none for a file that is absent or unsuitable, or an exception when an
// existing file cannot be opened or read, such as for lack of permission. The exception ends the
// reading of the whole dump.
std::optional<LocalImportPhoto> loadPhoto(const QString &value, const QString &baseFolder)
{
    const std::optional<QString> path = resolvePath(value, baseFolder);
    if (!path)
        return std::nullopt;
    RegularFile file(*path);
    if (file.error() == ENOENT || file.error() == ENOTDIR || file.error() == ENXIO)
        return std::nullopt; // gone since the check, or a FIFO or socket without a reader
    if (file.error() != 0)
        throwFileError(*path, file.error());
    if (!file.regular() || file.size() < 1 || file.size() > kDivingLogPhotoMaxBytes)
        return std::nullopt;
    const std::optional<QByteArray> head = file.read(12);
    if (!head)
        throwFileError(*path, file.error());
    const std::optional<QString> type = imageType(*head);
    if (!type)
        return std::nullopt;
    return LocalImportPhoto{*path, basename(*path), *type, file.size()};
}

} // namespace

qint64 DivingLogLocalMediaResult::embedded() const
{
    qint64 total = 0;
    for (const QList<LocalImportPhoto> &photos : photosByDive)
        total += photos.size();
    return total;
}

QStringList DivingLogLocalMediaResult::folders() const
{
    QStringList seen;
    for (const QList<LocalImportPhoto> &photos : photosByDive) {
        for (const LocalImportPhoto &photo : photos) {
            const QString folder = QFileInfo(photo.path).absolutePath();
            // A linear search in a list keeps the order of first appearance, which follows
            // ascending dive index and then file order.
            if (!seen.contains(folder))
                seen.append(folder);
        }
    }
    return seen;
}

DivingLogLocalMediaResult readDivingLogLocalMedia(const QByteArray &bytes, const QString &baseFolder)
{
    if (bytes.size() < 20)
        return {};
    // Latin-1 gives every byte a character, so text that is not UTF-8 still parses; the SQL syntax
    // itself is ASCII.
    const QString text = tryUtf8(bytes).value_or(QString::fromLatin1(bytes));
    if (!text.contains(u"DL_Pictures") && !text.contains(u"Scan1Path"))
        return {};
    ParsedDump dump;
    createColumns(text, dump);
    parseInserts(text, dump);

    const QStringList ids = columnValues(dump, QStringLiteral("DL_Logbook"), QStringLiteral("ID"));
    if (ids.isEmpty())
        return {};
    QHash<QString, qint64> diveOf;
    // IDs are compared as trimmed text and mapped to their position: IDs 7, 9, 7 give 7 → 2 and 9
    // → 1.
    for (qsizetype i = 0; i < ids.size(); ++i)
        diveOf.insert(ids.at(i).trimmed(), i); // a repeated ID: the later row wins

    const QStringList pictureColumns = dump.columns.value(QStringLiteral("DL_Pictures"));
    const qsizetype pathAt = pictureColumns.indexOf(QStringLiteral("Path"));
    const qsizetype logAt = pictureColumns.indexOf(QStringLiteral("LogID"));
    // Also the way out when the dump has no columns for DL_Pictures: the list is then empty and
    // both positions are -1.
    if (pathAt < 0 || logAt < 0)
        return {};

    DivingLogLocalMediaResult result;
    for (const QList<SqlField> &row : dump.rows.value(QStringLiteral("DL_Pictures"))) {
        if (row.size() <= std::max(pathAt, logAt))
            continue;
        const auto dive = diveOf.constFind(row.at(logAt).trimmed());
        // A picture of an unknown dive is passed over without counting as missing.
        if (dive == diveOf.cend())
            continue;
        // The dive's entry is created only once a photo is found, so a dive without usable photos
        // has no key. A blank path is not counted as missing.
        if (std::optional<LocalImportPhoto> photo = loadPhoto(row.at(pathAt), baseFolder))
            result.photosByDive[*dive].append(std::move(*photo));
        else if (!row.at(pathAt).trimmed().isEmpty())
            ++result.missing;
    }
    return result;
}

// The parameters are taken by value so that the coroutine owns them. Nothing is awaited inside, so
// the reading runs in one go, and an exception reaches the caller at its co_await.
QCoro::Task<DivingLogLocalMediaResult> collectDivingLogLocalMedia(QByteArray bytes, QString baseFolder)
{
    co_return readDivingLogLocalMedia(bytes, baseFolder);
}

std::optional<QByteArray> readLocalImportPhoto(const LocalImportPhoto &photo)
{
    RegularFile file(photo.path);
    // Unlike loadPhoto, a failed open does not throw here: regular() is false after any error,
    // which gives none.
    if (!file.regular() || file.size() < 1 || file.size() > kDivingLogPhotoMaxBytes)
        return std::nullopt;
    // Uses the size found now, not photo.size, so a file that changed size within the limits is
    // still read.
    std::optional<QByteArray> bytes = file.read(file.size());
    // The type must be the one recorded earlier: a PNG since replaced by a JPEG is refused, and so
    // is a file with no recognised type, as an empty optional never equals a string.
    if (!bytes || imageType(*bytes) != photo.mimeType)
        return std::nullopt;
    return bytes;
}
