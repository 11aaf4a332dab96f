#include "offline/file_store.h"

#include "api/exact_json_parser.h"
#include "api/json.h"
#include "offline/safe_name.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <deque>

#include <fcntl.h>
#include <unistd.h>

namespace bj = boost::json;

namespace {

// The journal grows to the size of the state file, and at least this far,
// before the state file is rewritten on the way.
constexpr qint64 kCompactAtLeast = 1 << 20;
// Quiet for this long after a change: the state file is rewritten.
constexpr int kIdleCompactionMs = 3000;
// Records that only follow the server reach the disk's own storage this soon.
constexpr int kSyncWithinMs = 1000;

[[noreturn]] void fail(const QString &what, const QString &path, const QString &reason)
{
    throw OfflineStoreError(
        QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason).toStdString());
}

void makeDirectory(const QString &path)
{
    if (!QDir().mkpath(path))
        fail(QStringLiteral("Could not create"), path, QStringLiteral("the directory cannot be made"));
}

// Writes a whole file through a temporary file that replaces the old one only
// once it is complete and flushed to disk.
template <typename BeforeReplacing>
void writeWhole(const QString &path, std::initializer_list<std::string_view> parts, BeforeReplacing beforeReplacing)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Could not write"), path, file.errorString());
    for (const std::string_view part : parts) {
        if (file.write(part.data(), qint64(part.size())) != qint64(part.size()))
            fail(QStringLiteral("Could not write"), path, file.errorString());
    }
    beforeReplacing();
    if (!file.commit())
        fail(QStringLiteral("Could not write"), path, file.errorString());
}

// Reading our own file must never fail where writing it did not: payloads
// hold values of the server's answers, nested a few levels deeper here.
constexpr std::size_t kStateDepth = 256;
// The elements of the three lists sit two levels down (the file's object, then
// the list): one read alone may be only that much shallower, or it could not be
// written back into a file that parses whole.
constexpr std::size_t kElementDepth = kStateDepth - 2;

bj::parse_options parseOptions(std::size_t depth)
{
    bj::parse_options options;
    options.max_depth = depth;
    return options;
}

// The three lists of a state file, as read so far.
struct Sections
{
    std::vector<bj::value> dives;
    std::vector<bj::value> sites;
    std::vector<bj::value> outbox;
    // Local dive ids the server merged into its dives: "merged", written only
    // when there are any, so a store without merges keeps its three lists.
    bj::object merged;
    // Something of the file could not be used: it must not be lost by the next write.
    bool damaged = false;

    std::vector<bj::value> *section(std::string_view key)
    {
        if (key == "dives")
            return &dives;
        if (key == "sites")
            return &sites;
        if (key == "outbox")
            return &outbox;
        return nullptr;
    }
};

Sections sectionsOf(const bj::object &state)
{
    Sections sections;
    for (const std::string_view key : {"dives", "sites", "outbox"}) {
        const bj::value *list = json::member(state, key);
        if (!list)
            continue;
        if (!list->is_array()) {
            sections.damaged = true; // that list alone is lost; the others still count
            continue;
        }
        std::vector<bj::value> &into = *sections.section(key);
        into.assign(list->get_array().begin(), list->get_array().end());
    }
    if (const bj::value *merged = json::member(state, "merged")) {
        if (merged->is_object())
            sections.merged = merged->get_object();
        else
            sections.damaged = true;
    }
    return sections;
}

QHash<QString, QString> mergesOf(const bj::object &merged)
{
    QHash<QString, QString> merges;
    for (const bj::key_value_pair &entry : merged) {
        const std::optional<QString> serverId = json::textForm(&entry.value());
        if (serverId && !serverId->isEmpty() && !entry.key().empty())
            merges.insert(json::toQString(entry.key()), *serverId);
    }
    return merges;
}

size_t skipBlanks(std::string_view text, size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
        ++at;
    return at;
}

// The end of the array or object at text[at], found by its brackets alone;
// npos when it is cut off.
size_t endOfContainer(std::string_view text, size_t at)
{
    size_t depth = 0;
    bool inText = false;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (inText) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0 && --depth == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

struct ValueAt
{
    std::optional<bj::value> value; // nothing: cut off, broken or too deep
    bool skipped = false; // too deep, and at now stands after it
};

// One complete JSON value at text[at]. A value nested deeper than the parser
// allows is stepped over, so the elements after it can still be read.
ValueAt valueAt(json::ExactParser &parser, std::string_view text, size_t &at)
{
    boost::system::error_code ec;
    const size_t used = parser.writeSome(text.substr(at), ec);
    if (ec == bj::error::too_deep) {
        const size_t end = endOfContainer(text, at);
        if (end == std::string_view::npos)
            return {};
        at = end;
        return {std::nullopt, true};
    }
    if (ec)
        return {};
    at += used;
    return {parser.release()};
}

// What can still be read of a state file that does not parse whole (cut off
// by a crash of a version that wrote it in place, or damaged later): the
// complete elements of each list up to the first one that is not. An element
// nested too deep is skipped alone.
Sections salvage(std::string_view text)
{
    Sections sections;
    sections.damaged = true;
    json::ExactParser parser(parseOptions(kElementDepth));
    size_t at = skipBlanks(text, 0);
    if (at >= text.size() || text[at] != '{')
        return sections;
    ++at;
    while (true) {
        at = skipBlanks(text, at);
        const std::optional<bj::value> key = valueAt(parser, text, at).value;
        if (!key || !key->is_string())
            return sections;
        at = skipBlanks(text, at);
        if (at >= text.size() || text[at] != ':')
            return sections;
        at = skipBlanks(text, at + 1);
        std::vector<bj::value> *into = sections.section(key->get_string());
        if (into && at < text.size() && text[at] == '[') {
            into->clear();
            at = skipBlanks(text, at + 1);
            if (at < text.size() && text[at] == ']') {
                ++at;
            } else {
                while (true) {
                    ValueAt element = valueAt(parser, text, at);
                    if (element.value)
                        into->push_back(std::move(*element.value));
                    else if (!element.skipped)
                        return sections;
                    at = skipBlanks(text, at);
                    if (at < text.size() && text[at] == ',') {
                        at = skipBlanks(text, at + 1);
                        continue;
                    }
                    if (at < text.size() && text[at] == ']') {
                        ++at;
                        break;
                    }
                    return sections;
                }
            }
        } else if (const ValueAt other = valueAt(parser, text, at); !other.value && !other.skipped) {
            return sections;
        } else if (other.value && other.value->is_object() && key->get_string() == "merged") {
            sections.merged = other.value->get_object();
        }
        at = skipBlanks(text, at);
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        return sections;
    }
}

// A stored dive that is unreadable only for its start (an older version wrote
// an instant it could not write as ""), read under a stand-in start: it may be
// the only copy of a dive not yet sent, and the diver can correct a date but
// not a lost dive. The stand-in is the dive's own creation time, else the time
// its first operation was queued, else the time the file was last written.
std::optional<DiveListItem> withStandInStart(
    const bj::value &element, const QList<std::shared_ptr<OutboxOp>> &outbox, const QFile &file)
{
    if (!element.is_object())
        return std::nullopt;
    bj::object copy = element.get_object();
    std::optional<QDateTime> standIn;
    if (const bj::value *created = copy.if_contains("created_at"))
        standIn = json::jsonDate(created);
    if (!standIn) {
        const std::optional<QString> id = json::textForm(copy.if_contains("id"));
        for (const std::shared_ptr<OutboxOp> &op : outbox) {
            if (id && op->diveId == *id && (!standIn || op->createdAt < *standIn))
                standIn = op->createdAt;
        }
    }
    if (!standIn)
        standIn = QFileInfo(file).lastModified().toUTC();
    copy["started_at"] = json::instantText(*standIn);
    try {
        return DiveListItem::fromJson(copy);
    } catch (const std::exception &) {
        return std::nullopt; // something else is wrong with it too
    }
}

// A list at the first level of the state file from its elements' texts
// (each made at the second level).
void joinList(std::string &out, const std::vector<const std::string *> &texts)
{
    out.clear();
    if (texts.empty()) {
        out = "[]";
        return;
    }
    size_t size = 8;
    for (const std::string *text : texts)
        size += text->size() + 6;
    out.reserve(size);
    out += "[\n";
    for (size_t i = 0; i < texts.size(); ++i) {
        out += "    ";
        out += *texts[i];
        out += i + 1 < texts.size() ? ",\n" : "\n";
    }
    out += "  ]";
}

} // namespace

QString defaultOfflineBase()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = QDir::tempPath();
    return home + QStringLiteral("/.local/share/Kestrovane/offline");
}

QString accountDirectory(const QString &base, const QString &key)
{
    return base + QLatin1Char('/') + (key.isEmpty() ? QStringLiteral("default") : safeFileName(key));
}

FileOfflineStore::FileOfflineStore(QString root)
    : m_root(std::move(root))
{ }

FileOfflineStore::~FileOfflineStore()
{
    // Let go of (the app ends, or another account's store takes over): what
    // the journal holds goes into state.json, where a reader of the directory
    // looks for it.
    try {
        syncJournal();
    } catch (...) { }
    if (m_appended) {
        try {
            compactNow();
        } catch (...) {
            // The journal keeps it for the next load.
        }
    }
    closeJournal();
}

QString FileOfflineStore::statePath() const
{
    return m_root + QStringLiteral("/state.json");
}

QString FileOfflineStore::blobsPath() const
{
    return m_root + QStringLiteral("/blobs");
}

QString FileOfflineStore::blobPath(const QString &fileName) const
{
    // A name read from the state file is used only when it is one plain file
    // name: a damaged or altered file must not make us read or delete a file
    // elsewhere.
    if (!isPlainFileName(fileName))
        return QString();
    return blobsPath() + QLatin1Char('/') + fileName;
}

QCoro::Task<void> FileOfflineStore::load()
{
    loadNow();
    co_return;
}

void FileOfflineStore::loadNow()
{
    if (m_loaded)
        return;
    m_loaded = true;

    QFile file(statePath());
    if (!file.exists()) {
        if (!replayJournal()) {
            keepAside(journalPath(), false);
            compactNow();
            return;
        }
        sweepDebris();
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setAside(true);
        return;
    }
    const QByteArray text = file.readAll();
    file.close();
    m_snapshotDigest = QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex();
    m_snapshotBytes = text.size();

    Sections sections;
    boost::system::error_code ec;
    bj::value state
        = json::parseExact(std::string_view(text.constData(), size_t(text.size())), ec, parseOptions(kStateDepth));
    const bool whole = !ec && state.is_object();
    if (whole)
        sections = sectionsOf(state.get_object());
    else
        sections = salvage(std::string_view(text.constData(), size_t(text.size())));

    QList<std::shared_ptr<OutboxOp>> outbox;
    for (const bj::value &element : sections.outbox) {
        try {
            outbox.append(std::make_shared<OutboxOp>(OutboxOp::fromJson(json::asObject(element))));
        } catch (const std::exception &) {
            sections.damaged = true;
        }
    }
    QList<DiveListItem> dives;
    dives.reserve(qsizetype(sections.dives.size()));
    for (const bj::value &element : sections.dives) {
        try {
            dives.append(DiveListItem::fromJson(json::asObject(element)));
        } catch (const std::exception &) {
            sections.damaged = true;
            if (std::optional<DiveListItem> kept = withStandInStart(element, outbox, file))
                dives.append(std::move(*kept));
        }
    }
    std::vector<bj::object> sites;
    for (bj::value &element : sections.sites) {
        if (element.is_object())
            sites.push_back(std::move(element.get_object()));
        else
            sections.damaged = true;
    }

    m_memory.restore(std::move(dives), std::move(sites), std::move(outbox), mergesOf(sections.merged));
    const bool journalWhole = replayJournal();
    if (sections.damaged || !journalWhole) {
        // Keep the files as they were before anything is written over them:
        // a state file that does not parse whole is moved aside, one with
        // unreadable parts (or a journal with a broken record or a cut-off
        // end) copied. Then write what could be read, so the next start finds it.
        if (sections.damaged)
            setAside(!whole);
        if (!journalWhole)
            keepAside(journalPath(), false);
        compactNow();
        return; // every blob stays: a file set aside may name some
    }
    sweepDebris();
}

void FileOfflineStore::sweepDebris()
{
    // Only names this store writes itself: "state.json" with the six
    // characters of a temporary file's suffix.
    static const QRegularExpression temporary(QStringLiteral("^state\\.(json|journal)\\.[A-Za-z0-9]{6}$"));
    QDir root(m_root);
    for (const QString &name : root.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (temporary.match(name).hasMatch())
            root.remove(name);
    }

    QDir blobs(blobsPath());
    const QStringList present = blobs.entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (present.isEmpty())
        return;
    QSet<QString> named;
    for (const std::shared_ptr<OutboxOp> &op : m_memory.operations()) {
        if (op->fileName)
            named.insert(*op->fileName);
    }
    // A state file set aside earlier may still name bytes the diver could
    // want back: those stay while it lies there.
    QList<QByteArray> setAside;
    const QStringList setAsideNames{QStringLiteral("state.json.broken-*"), QStringLiteral("state.journal.broken-*")};
    for (const QString &name : root.entryList(setAsideNames, QDir::Files)) {
        QFile file(root.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            setAside.append(file.readAll());
    }
    for (const QString &name : present) {
        if (named.contains(name))
            continue;
        const QByteArray quoted = '"' + name.toUtf8() + '"';
        if (std::any_of(
                setAside.cbegin(), setAside.cend(), [&](const QByteArray &text) { return text.contains(quoted); }))
            continue;
        blobs.remove(name);
    }
}

QString FileOfflineStore::keepAside(const QString &path, bool move)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    QString target = path + QStringLiteral(".broken-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".broken-") + stamp + QLatin1Char('-') + QString::number(n);
    const bool done = move ? QFile::rename(path, target) : QFile::copy(path, target);
    if (!done) {
        m_keptInPlace = true; // from now on nothing may be written over it
        fail(QStringLiteral("Could not keep the damaged"), path, QStringLiteral("it cannot be set aside"));
    }
    return target;
}

void FileOfflineStore::setAside(bool move)
{
    m_setAside = keepAside(statePath(), move);
    if (move) {
        m_snapshotDigest.clear();
        m_snapshotBytes = 0;
    }
}

std::optional<QByteArray> FileOfflineStore::readBytes(const OutboxOp &op) const
{
    if (std::optional<QByteArray> bytes = m_memory.readBytes(op))
        return bytes;
    if (!op.fileName)
        return std::nullopt;
    const QString path = blobPath(*op.fileName);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

QCoro::Task<void> FileOfflineStore::upsertDive(DiveListItem item)
{
    bj::object change{{"change", "dive"}, {"dive", item.toJson()}};
    // The server's copy of a dive can be had again from the server; a dive
    // made here cannot.
    const Sync sync = item.pending ? Sync::Now : Sync::Soon;
    m_memory.putDive(std::move(item));
    m_divesStale = true;
    record(change, sync);
    co_return;
}

QCoro::Task<void> FileOfflineStore::replaceDives(QList<DiveListItem> page)
{
    // The diver's own first page comes with every list: when it brings
    // nothing new, nothing is written.
    const QList<DiveListItem> before = m_memory.dives();
    bj::array items;
    items.reserve(size_t(page.size()));
    for (const DiveListItem &dive : page)
        items.emplace_back(dive.toJson());
    m_memory.putDives(std::move(page));
    if (m_memory.dives() == before)
        co_return;
    m_divesStale = true;
    record(bj::object{{"change", "dives"}, {"page", std::move(items)}}, Sync::Soon);
}

QCoro::Task<void> FileOfflineStore::replaceSites(std::vector<bj::object> sites)
{
    bj::array list;
    for (const bj::object &site : sites)
        list.emplace_back(site);
    m_memory.putSites(std::move(sites));
    m_sitesStale = true;
    record(bj::object{{"change", "sites"}, {"sites", std::move(list)}});
    co_return;
}

QCoro::Task<std::shared_ptr<const OutboxOp>> FileOfflineStore::enqueue(
    QString diveId, OutboxKind kind, bj::object payload, std::optional<QByteArray> bytes)
{
    std::shared_ptr<OutboxOp> op
        = MemoryOfflineStore::makeOperation(diveId, kind, std::move(payload), bytes.has_value());
    // The bytes are on disk before any state file names them.
    if (bytes)
        writeBlob(*op->fileName, *bytes);
    // The bytes stay in blobs/ only: read again when sent, never held here.
    m_memory.append(op, std::nullopt);
    try {
        record(bj::object{{"change", "enqueue"}, {"op", op->toJson()}});
    } catch (...) {
        // Not on disk, so not queued: the caller hears of the failure and
        // nothing is sent behind its back later.
        m_memory.remove(op->id);
        if (op->fileName && !m_stopped)
            QFile::remove(blobPath(*op->fileName));
        throw;
    }
    co_return op;
}

QCoro::Task<void> FileOfflineStore::markDone(QString opId)
{
    bool found = false;
    const std::optional<QString> fileName = m_memory.remove(opId, &found);
    if (!found)
        co_return; // nothing changed: also no directory re-made after clear()
    // A sent operation sent again is harmless (the server answers a repeated
    // create, patch, attach or import as the first), so its end need not
    // reach the disk before the next request goes out.
    record(bj::object{{"change", "done"}, {"id", json::toJsonString(opId)}}, Sync::Soon);
    // The bytes go only once the state no longer names them, on disk; a
    // failure to delete leaves an unused file (the next load removes it),
    // never an operation without its bytes.
    if (fileName) {
        syncJournal();
        removeBlob(*fileName);
    }
}

QCoro::Task<void> FileOfflineStore::recordMediaId(QString opId, QString mediaId)
{
    if (m_memory.setMediaId(opId, mediaId))
        record(bj::object{
            {"change", "media_id"}, {"id", json::toJsonString(opId)}, {"media_id", json::toJsonString(mediaId)}});
    co_return;
}

void FileOfflineStore::removeBlob(const QString &fileName)
{
    const QString path = blobPath(fileName);
    if (path.isEmpty())
        return;
    beforeDiskStep(DiskStep::RemoveBlob);
    QFile::remove(path);
}

QCoro::Task<void> FileOfflineStore::markFailed(QString opId, QString error)
{
    if (m_memory.fail(opId, error))
        record(bj::object{{"change", "failed"}, {"id", json::toJsonString(opId)}, {"error", json::toJsonString(error)}},
            Sync::Soon);
    co_return;
}

QCoro::Task<void> FileOfflineStore::retargetDiveId(QString fromId, QString toId)
{
    if (m_memory.retarget(fromId, toId))
        record(
            bj::object{{"change", "retarget"}, {"from", json::toJsonString(fromId)}, {"to", json::toJsonString(toId)}});
    co_return;
}

QCoro::Task<void> FileOfflineStore::mergeDive(QString localId, QString serverId)
{
    // A retarget that also names the merge: a version that does not know the
    // mark still replays the retarget.
    if (m_memory.merge(localId, serverId))
        record(bj::object{{"change", "retarget"}, {"from", json::toJsonString(localId)},
            {"to", json::toJsonString(serverId)}, {"merged", true}});
    co_return;
}

QCoro::Task<void> FileOfflineStore::removeDive(QString diveId)
{
    bool changed = false;
    const QStringList fileNames = m_memory.forget(diveId, &changed);
    if (!changed)
        co_return;
    m_divesStale = true;
    record(bj::object{{"change", "forget"}, {"dive_id", json::toJsonString(diveId)}});
    // As for a finished operation: the bytes go once the state no longer names them.
    for (const QString &fileName : fileNames)
        removeBlob(fileName);
}

QCoro::Task<void> FileOfflineStore::clear()
{
    closeJournal();
    if (m_idleTimer)
        m_idleTimer->stop();
    m_snapshotDigest.clear();
    m_snapshotBytes = 0;
    m_journalBytes = 0;
    m_journalStale = true;
    m_memory.wipe();
    m_writtenDives.clear();
    m_writtenOps.clear();
    m_divesStale = m_sitesStale = true;
    m_loaded = true;
    QDir root(m_root);
    if (root.exists() && !root.removeRecursively())
        fail(QStringLiteral("Could not delete"), m_root, QStringLiteral("some files remain"));
    co_return;
}

void FileOfflineStore::writeBlob(const QString &fileName, const QByteArray &bytes)
{
    makeDirectory(blobsPath());
    writeWhole(blobPath(fileName), {std::string_view(bytes.constData(), size_t(bytes.size()))},
        [this] { beforeDiskStep(DiskStep::Blob); });
}

void FileOfflineStore::writeDivesText()
{
    // Each dive's text is kept with the dive it was made from and used again
    // while that dive is unchanged: a new or changed dive then costs its own
    // text, not the text of the whole logbook.
    const QList<DiveListItem> dives = m_memory.dives();
    const quint64 pass = ++m_writePass;
    std::deque<std::string> repeated; // texts of ids met twice in the list
    std::vector<const std::string *> texts;
    texts.reserve(size_t(dives.size()));
    for (const DiveListItem &dive : dives) {
        auto [slot, added] = m_writtenDives.try_emplace(dive.id);
        WrittenDive &entry = slot->second;
        if (!added && entry.pass == pass) {
            json::appendPretty(repeated.emplace_back(), dive.toJson(), 2);
            texts.push_back(&repeated.back());
            continue;
        }
        if (added || !(entry.dive == dive)) {
            entry.dive = dive;
            entry.text.clear();
            json::appendPretty(entry.text, dive.toJson(), 2);
        }
        entry.pass = pass;
        texts.push_back(&entry.text);
    }
    joinList(m_divesText, texts);
    if (m_writtenDives.size() > size_t(dives.size()))
        std::erase_if(m_writtenDives, [pass](const auto &kept) { return kept.second.pass != pass; });
}

void FileOfflineStore::writeOutboxText()
{
    // The same for operations: once queued, only their dive id, status and
    // error change.
    const QList<std::shared_ptr<OutboxOp>> &ops = m_memory.operations();
    const quint64 pass = ++m_writePass;
    std::deque<std::string> repeated;
    std::vector<const std::string *> texts;
    texts.reserve(size_t(ops.size()));
    for (const std::shared_ptr<OutboxOp> &op : ops) {
        auto [slot, added] = m_writtenOps.try_emplace(op->id);
        WrittenOp &entry = slot->second;
        if (!added && entry.pass == pass) {
            json::appendPretty(repeated.emplace_back(), op->toJson(), 2);
            texts.push_back(&repeated.back());
            continue;
        }
        if (added || entry.diveId != op->diveId || entry.status != op->status || entry.error != op->error
            || entry.mediaId != op->mediaId) {
            entry.diveId = op->diveId;
            entry.status = op->status;
            entry.error = op->error;
            entry.mediaId = op->mediaId;
            entry.text.clear();
            json::appendPretty(entry.text, op->toJson(), 2);
        }
        entry.pass = pass;
        texts.push_back(&entry.text);
    }
    joinList(m_outboxText, texts);
    if (m_writtenOps.size() > size_t(ops.size()))
        std::erase_if(m_writtenOps, [pass](const auto &kept) { return kept.second.pass != pass; });
}

void FileOfflineStore::compactNow()
{
    failIfStopped();
    if (m_divesStale) {
        writeDivesText();
        m_divesStale = false;
    }
    if (m_sitesStale) {
        bj::array list;
        for (const bj::object &site : m_memory.sites())
            list.emplace_back(site);
        m_sitesText.clear();
        json::appendPretty(m_sitesText, list, 1);
        m_sitesStale = false;
    }
    writeOutboxText();

    std::string mergedText;
    if (!m_memory.merges().isEmpty()) {
        QStringList localIds = m_memory.merges().keys();
        localIds.sort();
        bj::object merged;
        for (const QString &localId : localIds)
            merged[json::toJsonString(localId)] = json::toJsonString(m_memory.merges().value(localId));
        mergedText = ",\n  \"merged\": ";
        json::appendPretty(mergedText, merged, 1);
    }

    makeDirectory(m_root);
    const std::initializer_list<std::string_view> parts = {"{\n  \"dives\": ", m_divesText,
        ",\n  \"sites\": ", m_sitesText, ",\n  \"outbox\": ", m_outboxText, mergedText, "\n}\n"};
    QCryptographicHash digest(QCryptographicHash::Sha1);
    qint64 size = 0;
    for (const std::string_view part : parts) {
        digest.addData(QByteArrayView(part.data(), qsizetype(part.size())));
        size += qint64(part.size());
    }
    writeWhole(statePath(), parts, [this] { beforeDiskStep(DiskStep::StateFile); });
    // From here the journal on disk is contained in the new state file.
    closeJournal();
    m_journalStale = true;
    m_snapshotDigest = digest.result().toHex();
    m_snapshotBytes = size;
    m_journalBytes = 0;
    m_appended = false;
    if (m_idleTimer)
        m_idleTimer->stop();
    resetJournal();
}

void FileOfflineStore::failIfStopped() const
{
    if (m_keptInPlace)
        fail(QStringLiteral("Could not write"), statePath(),
            QStringLiteral("a damaged state file is kept in its place"));
    if (m_stopped)
        fail(QStringLiteral("Could not write"), m_root, QStringLiteral("the store has stopped writing"));
}

QString FileOfflineStore::journalPath() const
{
    return m_root + QStringLiteral("/state.journal");
}

void FileOfflineStore::closeJournal()
{
    if (m_journalFd >= 0)
        ::close(m_journalFd);
    m_unsynced = false;
    m_journalFd = -1;
}

void FileOfflineStore::resetJournal()
{
    closeJournal();
    bj::object header{{"kestrovane_journal", 1}};
    header["state_sha1"] = m_snapshotDigest.isEmpty() ? bj::value(nullptr) : bj::value(m_snapshotDigest.toStdString());
    const std::string text = bj::serialize(header) + "\n";
    writeWhole(journalPath(), {text}, [this] { beforeDiskStep(DiskStep::JournalReset); });
    m_journalStale = false;
    m_journalBytes = 0;
    openJournal();
}

void FileOfflineStore::openJournal()
{
    if (m_journalFd >= 0)
        return;
    if (m_journalStale) {
        resetJournal();
        return;
    }
    const QByteArray path = QFile::encodeName(journalPath());
    m_journalFd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (m_journalFd < 0)
        fail(QStringLiteral("Could not write"), journalPath(), QString::fromLocal8Bit(std::strerror(errno)));
    m_journalEnd = ::lseek(m_journalFd, 0, SEEK_END);
}

void FileOfflineStore::syncJournal()
{
    if (m_journalFd < 0 || !m_unsynced)
        return;
    if (::fdatasync(m_journalFd) != 0)
        fail(QStringLiteral("Could not write"), journalPath(), QString::fromLocal8Bit(std::strerror(errno)));
    m_unsynced = false;
}

void FileOfflineStore::record(const bj::object &change, Sync sync)
{
    failIfStopped();
    // Without a state file yet (a new directory), the first change writes one.
    if (m_snapshotDigest.isEmpty()) {
        compactNow();
        return;
    }
    std::string line;
    json::appendPretty(line, change);
    // One line per record: the pretty text without its line breaks (a break
    // inside a text is always escaped).
    std::string compact;
    compact.reserve(line.size() + 1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\n') {
            compact += line[i];
            continue;
        }
        while (i + 1 < line.size() && line[i + 1] == ' ')
            ++i;
    }
    compact += '\n';

    makeDirectory(m_root);
    openJournal();
    beforeDiskStep(DiskStep::JournalAppend);
    const char *at = compact.data();
    size_t left = compact.size();
    while (left > 0) {
        const ssize_t written = ::write(m_journalFd, at, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            // A part of a record would join the next one: cut it off.
            [[maybe_unused]] const int cut = ::ftruncate(m_journalFd, m_journalEnd);
            fail(QStringLiteral("Could not write"), journalPath(), reason);
        }
        at += written;
        left -= size_t(written);
    }
    // Written, the record outlives a kill of the process; synced, also a
    // loss of power. A change the diver made is synced before the call
    // completes (and with it every record before it); one that only follows
    // the server is synced within a second.
    if (sync == Sync::Now) {
        if (::fdatasync(m_journalFd) != 0) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            [[maybe_unused]] const int cut = ::ftruncate(m_journalFd, m_journalEnd);
            fail(QStringLiteral("Could not write"), journalPath(), reason);
        }
        m_unsynced = false;
    } else {
        m_unsynced = true;
        scheduleSync();
    }
    m_journalEnd += qint64(compact.size());
    m_journalBytes += qint64(compact.size());
    m_appended = true;

    // The change is stored. Rewriting the state file costs its whole size,
    // so it waits until the journal is as large (a cost per change that does
    // not grow with the logbook) or the app is idle.
    if (m_journalBytes >= std::max(kCompactAtLeast, m_snapshotBytes)) {
        try {
            compactNow();
        } catch (const OfflineStoreError &) {
            // The journal still holds everything; the next change tries again.
        }
        return;
    }
    scheduleCompaction();
}

void FileOfflineStore::scheduleSync()
{
    if (!QCoreApplication::instance()) {
        syncJournal();
        return;
    }
    if (!m_syncTimer) {
        m_syncTimer = std::make_unique<QTimer>();
        m_syncTimer->setSingleShot(true);
        QObject::connect(m_syncTimer.get(), &QTimer::timeout, [this] {
            try {
                syncJournal();
            } catch (...) {
                // A later record or the next compaction syncs it.
            }
        });
    }
    if (!m_syncTimer->isActive())
        m_syncTimer->start(kSyncWithinMs);
}

void FileOfflineStore::scheduleCompaction()
{
    if (!QCoreApplication::instance())
        return;
    if (!m_idleTimer) {
        m_idleTimer = std::make_unique<QTimer>();
        m_idleTimer->setSingleShot(true);
        QObject::connect(m_idleTimer.get(), &QTimer::timeout, [this] {
            if (m_journalBytes == 0)
                return;
            try {
                compactNow();
            } catch (...) {
                // Stays in the journal; a later idle moment tries again.
            }
        });
    }
    m_idleTimer->start(kIdleCompactionMs);
}

bool FileOfflineStore::replayJournal()
{
    QFile file(journalPath());
    if (!file.exists())
        return true; // m_journalStale: the first change writes a new one
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    file.close();

    const qsizetype headerEnd = text.indexOf('\n');
    if (headerEnd < 0)
        return false;
    boost::system::error_code ec;
    const bj::value header = json::parseExact(std::string_view(text.constData(), size_t(headerEnd)), ec);
    if (ec || !header.is_object())
        return false;
    const bj::value *follows = header.get_object().if_contains("state_sha1");
    const QByteArray named = follows && follows->is_string()
        ? QByteArray(follows->get_string().data(), qsizetype(follows->get_string().size()))
        : QByteArray();
    if (!follows || (!follows->is_null() && !follows->is_string()))
        return false;
    // Written for another state file: a kill came between writing the state
    // file and starting the journal anew, and the state file holds it all.
    if (named != m_snapshotDigest)
        return true;

    bool damaged = false;
    qsizetype at = headerEnd + 1;
    while (at < text.size()) {
        const qsizetype end = text.indexOf('\n', at);
        if (end < 0) {
            damaged = true; // a record cut off by a kill while it was written: never reported stored
            break;
        }
        try {
            // An element of the state file sits one level deeper than in its
            // record: read no deeper than it could be written back.
            const bj::value change = json::parseExact(
                std::string_view(text.constData() + at, size_t(end - at)), ec, parseOptions(kElementDepth + 1));
            if (ec || !change.is_object())
                throw json::JsonTypeError("unreadable record");
            applyRecord(change.get_object());
        } catch (const std::exception &) {
            damaged = true; // skipped alone
        }
        at = end + 1;
    }
    m_journalStale = damaged;
    m_journalBytes = damaged ? 0 : text.size() - headerEnd - 1;
    return !damaged;
}

void FileOfflineStore::applyRecord(const bj::object &change)
{
    const bj::value *kind = change.if_contains("change");
    if (!kind || !kind->is_string())
        throw json::JsonTypeError("record without a change");
    const std::string_view name = kind->get_string();
    const auto text = [&](std::string_view key) { return json::requiredId(change, key); };
    if (name == "dive") {
        m_memory.putDive(DiveListItem::fromJson(json::asObject(change.at("dive"))));
    } else if (name == "dives") {
        QList<DiveListItem> page;
        for (const bj::value &item : change.at("page").as_array())
            page.append(DiveListItem::fromJson(json::asObject(item)));
        m_memory.putDives(std::move(page));
    } else if (name == "sites") {
        std::vector<bj::object> sites;
        for (const bj::value &site : change.at("sites").as_array())
            sites.push_back(json::asObject(site));
        m_memory.putSites(std::move(sites));
    } else if (name == "enqueue") {
        m_memory.append(std::make_shared<OutboxOp>(OutboxOp::fromJson(json::asObject(change.at("op")))), std::nullopt);
    } else if (name == "done") {
        m_memory.remove(text("id"));
    } else if (name == "failed") {
        m_memory.fail(text("id"), json::optString(change, "error").value_or(QString()));
    } else if (name == "media_id") {
        m_memory.setMediaId(text("id"), text("media_id"));
    } else if (name == "retarget") {
        if (json::flagOn(change, "merged"))
            m_memory.merge(text("from"), text("to"));
        else
            m_memory.retarget(text("from"), text("to"));
    } else if (name == "forget") {
        bool changed = false;
        m_memory.forget(text("dive_id"), &changed);
    } else {
        throw json::JsonTypeError("unknown change");
    }
}
