#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace localapi {

// Bytes bound as a BLOB without a copy of their own: for large bodies, which
// must outlive the statement. Rows read back hold std::string instead.
struct DbBlob
{
    std::string_view bytes;
};

// One SQLite value: NULL, integer, real or text/blob bytes.
using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, DbBlob>;

struct DbRow
{
    std::vector<DbValue> values;

    bool isNull(size_t i) const { return std::holds_alternative<std::nullptr_t>(values.at(i)); }
    std::string text(size_t i) const;
    std::optional<std::string> optText(size_t i) const;
    std::int64_t integer(size_t i) const;
    double real(size_t i) const;
};

// The server's store. Every statement runs under one lock, with bound
// parameters only.
class Db
{
public:
    explicit Db(const std::string &path);
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    void execScript(const std::string &sql);
    std::vector<DbRow> query(const std::string &sql, const std::vector<DbValue> &params = {});
    std::optional<DbRow> one(const std::string &sql, const std::vector<DbValue> &params = {});
    std::int64_t run(const std::string &sql, const std::vector<DbValue> &params = {}); // rows changed

    std::recursive_mutex &mutex() { return m_mutex; }

    // The whole database as bytes, and the database replaced by such bytes
    // (held in memory from then on).
    std::string serialize();
    void deserialize(const std::string &image);

    // The statements run from here to commit() as one transaction, under the
    // store's lock; left without commit() (an exception), they are undone.
    class Transaction
    {
    public:
        explicit Transaction(Db &db);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        Db &m_db;
        std::lock_guard<std::recursive_mutex> m_lock;
        bool m_done = false;
    };

private:
    sqlite3 *m_db = nullptr;
    std::recursive_mutex m_mutex;
};

} // namespace localapi
