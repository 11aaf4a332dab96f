#pragma once

#include <QCoro/QCoroTask>

#include <utility>

// Lets a task run on by itself: the coroutine goes on after its handle is gone
// and frees itself when it ends. For work that a click or a signal starts and
// nobody awaits; the task checks whatever it works on after every await.
template <typename T> void runDetached(QCoro::Task<T> task)
{
    [[maybe_unused]] QCoro::Task<T> running = std::move(task);
}
