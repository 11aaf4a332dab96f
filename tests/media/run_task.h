#pragma once

// Runs a task to its end on the test's event loop and passes its failure on.
// QCoro::waitFor never returns for a task that has already ended (it quits
// its loop before running it), which the media calls often do.

#include "support/ui_test.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

template <typename T> QCoro::Task<void> settleInto(QCoro::Task<T> task, std::exception_ptr *error, bool *done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

template <typename T>
QCoro::Task<void> settleValueInto(QCoro::Task<T> task, std::optional<T> *value, std::exception_ptr *error, bool *done)
{
    try {
        *value = co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

// The task's value, once it has ended; its failure passes on.
template <typename T> T runTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto settling = settleInto(std::move(task), &error, &done);
        if (!waitUntil([&] { return done; }, 60000))
            throw std::logic_error("the task never ended");
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        auto settling = settleValueInto(std::move(task), &value, &error, &done);
        if (!waitUntil([&] { return done; }, 60000))
            throw std::logic_error("the task never ended");
        if (error)
            std::rethrow_exception(error);
        return *value;
    }
}
