#pragma once

// Time limits and cancellation of the sign-in flows that wait on the user's
// browser or authenticator. Every wait goes through a SignInClock, so tests
// drive time by hand instead of sleeping.

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A step of a sign-in flow ran out of its time limit. Its text reads as a
// time-out, so a screen that humanises it shows the unreachable-server text.
class SignInTimeout : public std::runtime_error
{
public:
    SignInTimeout()
        : std::runtime_error("Sign-in step timed out")
    { }
};

// Completed by the user pressing cancel; every wait of the flow ends at once.
class SignInCancel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCancelled() const { return m_cancelled; }
    // The first call emits cancelled(); later calls do nothing.
    void cancel();

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

class SignInClock
{
public:
    // A started timer; destroying it before it fires stops it.
    class Timer
    {
    public:
        virtual ~Timer() = default;
    };

    virtual ~SignInClock() = default;
    // A monotonic reading; only differences between readings mean anything.
    virtual std::chrono::milliseconds now() const = 0;
    // Calls fire once after delay, unless the returned timer is destroyed first.
    virtual std::unique_ptr<Timer> start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;

    // The real clock and Qt timers.
    static SignInClock &system();
};

// The text of a cancelled sign-in, as an exception.
std::exception_ptr signInCancelledError();

namespace signin_detail {

// The first outcome of a race; later ones are ignored.
template <typename T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr error;
    bool settled = false;
    std::coroutine_handle<> waiter;

    void succeed(T result)
    {
        if (settled)
            return;
        value.emplace(std::move(result));
        wake();
    }
    void fail(std::exception_ptr failure)
    {
        if (settled)
            return;
        error = std::move(failure);
        wake();
    }

private:
    void wake()
    {
        settled = true;
        // Resume from the event loop, never from inside the timer, signal or
        // request that settled the race: the waiter destroys those.
        if (waiter)
            QTimer::singleShot(0, [handle = std::exchange(waiter, nullptr)] { handle.resume(); });
    }
};

template <typename T> struct OutcomeAwaiter
{
    std::shared_ptr<Outcome<T>> outcome;

    bool await_ready() const noexcept { return outcome->settled; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { outcome->waiter = handle; }
    T await_resume()
    {
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        return std::move(*outcome->value);
    }
};

// Runs the task to its end even after the race is decided: a request is not
// stopped, its late answer is only ignored.
template <typename T> QCoro::Task<void> feed(std::shared_ptr<Outcome<T>> outcome, QCoro::Task<T> task)
{
    try {
        outcome->succeed(co_await std::move(task));
    } catch (...) {
        outcome->fail(std::current_exception());
    }
}

// Fails the outcome with the cancelled text when cancel completes; disconnects
// when the race is over.
class CancelWatch
{
public:
    template <typename T> CancelWatch(SignInCancel *cancel, const std::shared_ptr<Outcome<T>> &outcome)
    {
        if (!cancel)
            return;
        if (cancel->isCancelled()) {
            outcome->fail(signInCancelledError());
            return;
        }
        m_connection
            = QObject::connect(cancel, &SignInCancel::cancelled, [outcome] { outcome->fail(signInCancelledError()); });
    }
    ~CancelWatch() { QObject::disconnect(m_connection); }
    CancelWatch(const CancelWatch &) = delete;
    CancelWatch &operator=(const CancelWatch &) = delete;

private:
    QMetaObject::Connection m_connection;
};

} // namespace signin_detail

// The task's outcome, unless the limit passes first (SignInTimeout) or cancel
// completes first (the cancelled text). Without a limit only cancel can end the
// wait early.
template <typename T>
QCoro::Task<T> limitedStep(
    QCoro::Task<T> task, SignInClock &clock, std::optional<std::chrono::milliseconds> limit, SignInCancel *cancel)
{
    auto outcome = std::make_shared<signin_detail::Outcome<T>>();
    signin_detail::CancelWatch watch(cancel, outcome);
    std::unique_ptr<SignInClock::Timer> timer;
    if (limit) {
        timer = clock.start(*limit, [outcome] { outcome->fail(std::make_exception_ptr(SignInTimeout())); });
    }
    [[maybe_unused]] auto running = signin_detail::feed(outcome, std::move(task));
    // A named awaiter: GCC 12 may destroy a temporary inside co_await twice.
    signin_detail::OutcomeAwaiter<T> settled{outcome};
    co_return co_await settled;
}

// Waits delay, unless cancel completes first (the cancelled text).
QCoro::Task<void> pauseStep(std::chrono::milliseconds delay, SignInClock &clock, SignInCancel *cancel);
