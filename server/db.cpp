/*
 * Runs SQL through one SQLite connection and turns result rows into variant values. query() does
 * the main path: it locks, prepares, binds, steps to the end and copies the columns out; one() and
 * run() build on it. execScript() takes SQL without parameters, among it the BEGIN, COMMIT and
 * ROLLBACK of Transaction. The methods share m_db and a mutex that must be recursive, because a
 * Transaction holds it while the statements inside it lock it again.
 */
#include "db.h"

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>

namespace localapi {

// Numbers go through std::to_string, so 7 gives "7" and 1.5 gives "1.500000". NULL and a DbBlob
// give an empty string; an index past the last column throws std::out_of_range.
std::string DbRow::text(size_t i) const
{
    const DbValue &v = values.at(i);
    if (auto s = std::get_if<std::string>(&v))
        return *s;
    if (auto n = std::get_if<std::int64_t>(&v))
        return std::to_string(*n);
    if (auto d = std::get_if<double>(&v))
        return std::to_string(*d);
    return {};
}

// Keeps NULL apart from an empty string, which text() alone returns for both.
std::optional<std::string> DbRow::optText(size_t i) const
{
    if (isNull(i))
        return std::nullopt;
    return text(i);
}

// A real is cut toward zero, so 2.9 gives 2. Text is not parsed: like NULL it gives 0, even when
// it holds digits.
std::int64_t DbRow::integer(size_t i) const
{
    const DbValue &v = values.at(i);
    if (auto n = std::get_if<std::int64_t>(&v))
        return *n;
    if (auto d = std::get_if<double>(&v))
        return std::int64_t(*d);
    return 0;
}

double DbRow::real(size_t i) const
{
    const DbValue &v = values.at(i);
    if (auto d = std::get_if<double>(&v))
        return *d;
    if (auto n = std::get_if<std::int64_t>(&v))
        return double(*n);
    return 0;
}

Db::Db(const std::string &path)
{
    if (sqlite3_open_v2(
            path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        // A failed open usually still leaves a handle. It holds the error text, hence the copy
        // before closing, and it must be closed here because a constructor that throws gets no
        // destructor call.
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    // Commits reach the write-ahead log without a sync of their own (only
    // checkpoints sync): a crash of the server loses nothing, a power cut
    // may lose the last moments, which a stand-in for the cloud can afford.
    execScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; PRAGMA busy_timeout=5000;");
}

std::string Db::serialize()
{
    std::lock_guard lock(m_mutex);
    sqlite3_int64 size = 0;
    unsigned char *bytes = sqlite3_serialize(m_db, "main", &size, 0);
    if (!bytes)
        throw std::runtime_error("cannot copy the database");
    // The bytes belong to SQLite's allocator, so they are copied into the string and then given
    // back with sqlite3_free.
    std::string image(reinterpret_cast<const char *>(bytes), size_t(size));
    sqlite3_free(bytes);
    return image;
}

void Db::deserialize(const std::string &image)
{
    std::lock_guard lock(m_mutex);
    // The buffer has to come from SQLite's allocator, since the flags below let SQLite free and
    // resize it. A request for zero bytes returns null, so an empty image throws here too.
    auto *bytes = static_cast<unsigned char *>(sqlite3_malloc64(image.size()));
    if (!bytes)
        throw std::runtime_error("out of memory");
    std::memcpy(bytes, image.data(), image.size());
    // SQLite owns the bytes from here, also when it refuses them.
    if (sqlite3_deserialize(m_db, "main", bytes, sqlite3_int64(image.size()), sqlite3_int64(image.size()),
            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE)
        != SQLITE_OK)
        throw std::runtime_error(std::string("cannot load the database: ") + sqlite3_errmsg(m_db));
}

Db::~Db()
{
    sqlite3_close(m_db);
}

// Runs several statements parted by semicolons and drops any rows. When one fails, those before it
// stay in effect unless a transaction encloses them.
void Db::execScript(const std::string &sql)
{
    std::lock_guard lock(m_mutex);
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("SQL failed: " + message);
    }
}

namespace {

// Finalizes the statement on every way out of query(), exceptions included; finalizing null does
// nothing.
struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

void prepare(sqlite3 *db, Statement &s, const std::string &sql, const std::vector<DbValue> &params)
{
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &s.stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQL prepare failed: ") + sqlite3_errmsg(db) + " in " + sql);
    for (size_t i = 0; i < params.size(); ++i) {
        // SQLite counts parameters from 1, so params[0] goes to index 1.
        const int index = int(i) + 1;
        const DbValue &v = params[i];
        if (std::holds_alternative<std::nullptr_t>(v))
            sqlite3_bind_null(s.stmt, index);
        else if (auto n = std::get_if<std::int64_t>(&v))
            sqlite3_bind_int64(s.stmt, index, *n);
        else if (auto d = std::get_if<double>(&v))
            sqlite3_bind_double(s.stmt, index, *d);
        else if (auto blob = std::get_if<DbBlob>(&v))
            sqlite3_bind_blob64(s.stmt, index, blob->bytes.data(), blob->bytes.size(), SQLITE_STATIC);
        else {
            // Text is copied by SQLite (SQLITE_TRANSIENT), while the blob above is read in place
            // (SQLITE_STATIC) and must stay alive until the statement is finalized.
            const std::string &text = std::get<std::string>(v);
            sqlite3_bind_text(s.stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        }
    }
}

} // namespace

std::vector<DbRow> Db::query(const std::string &sql, const std::vector<DbValue> &params)
{
    std::lock_guard lock(m_mutex);
    // Declared after the lock, so it is destroyed first and the statement is finalized while the
    // mutex is still held.
    Statement s;
    prepare(m_db, s, sql, params);
    std::vector<DbRow> rows;
    for (;;) {
        const int rc = sqlite3_step(s.stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw std::runtime_error(std::string("SQL step failed: ") + sqlite3_errmsg(m_db));
        DbRow row;
        const int columns = sqlite3_column_count(s.stmt);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(s.stmt, c)) {
            case SQLITE_NULL:
                row.values.emplace_back(nullptr);
                break;
            case SQLITE_INTEGER:
                row.values.emplace_back(std::int64_t(sqlite3_column_int64(s.stmt, c)));
                break;
            case SQLITE_FLOAT:
                row.values.emplace_back(sqlite3_column_double(s.stmt, c));
                break;
            // Text and blobs both become std::string with their length taken from SQLite, so zero
            // bytes inside them survive.
            default: {
                const void *data = sqlite3_column_blob(s.stmt, c);
                const int size = sqlite3_column_bytes(s.stmt, c);
                row.values.emplace_back(std::string(static_cast<const char *>(data), size_t(size)));
            }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<DbRow> Db::one(const std::string &sql, const std::vector<DbValue> &params)
{
    auto rows = query(sql, params);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::int64_t Db::run(const std::string &sql, const std::vector<DbValue> &params)
{
    std::lock_guard lock(m_mutex);
    // The lock above spans this call and the counter, so no other thread's statement through this
    // Db can change the count in between.
    query(sql, params);
    return sqlite3_changes64(m_db);
}

Db::Transaction::Transaction(Db &db)
    : m_db(db)
    , m_lock(db.m_mutex)
{
    // m_lock is already held here and, being a member, is released only after the destructor's
    // rollback. IMMEDIATE takes SQLite's write lock now instead of at the first write. A second
    // Transaction on the same thread passes the mutex, but SQLite refuses a nested BEGIN and this
    // throws.
    m_db.execScript("BEGIN IMMEDIATE");
}

Db::Transaction::~Transaction()
{
    if (m_done)
        return;
    // An exception leaving a destructor would end the process.
    try {
        m_db.execScript("ROLLBACK");
    } catch (const std::exception &) {
        // SQLite may have rolled back already (a full disk, say).
    }
}

void Db::Transaction::commit()
{
    m_db.execScript("COMMIT");
    // Set only once COMMIT has succeeded; if it throws, the destructor still rolls back.
    m_done = true;
}

} // namespace localapi
