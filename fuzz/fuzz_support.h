#pragma once

// Shared by the fuzz targets: the input as text, a check that fails loudly, and
// the completion of store operations (which never wait, so they end at once).

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace fuzz {

inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

inline QString text(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A property that does not hold is a crash, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

namespace detail {
inline QCoro::Task<void> drive(QCoro::Task<void> task, std::exception_ptr &error, bool &done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
}
} // namespace detail

// Runs a task that completes without waiting (the file store's operations),
// and rethrows its failure.
inline void finish(QCoro::Task<void> task)
{
    std::exception_ptr error;
    bool done = false;
    auto driver = detail::drive(std::move(task), error, done);
    FUZZ_CHECK(done);
    if (error)
        std::rethrow_exception(error);
}

} // namespace fuzz
