#pragma once

// Runs a coroutine to its end from a benchmark's plain code: the Qt event loop
// turns until the task finishes, then its value is returned (or its exception
// thrown again).

#include <QCoro/QCoroTask>

#include <QEventLoop>

#include <exception>
#include <optional>
#include <utility>

namespace bench {

namespace detail {

template <typename T>
QCoro::Task<void> finish(
    QCoro::Task<T> task, std::optional<T> &out, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        out.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

template <typename T> T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    auto driver = detail::finish(std::move(task), out, error, done, loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}

} // namespace bench
