/*
 * Supplies the real clock, the cancel signal and the plain pause of the sign-in flows. A pause is
 * a race between a timer and a cancel over one shared outcome, and the first to settle it decides
 * whether the wait returns or throws.
 */
#include "auth/sign_in_clock.h"

#include "api/api_exception.h"
#include "l10n/ui_copy.h"

namespace {

class QtTimer : public SignInClock::Timer
{
public:
    QtTimer(std::chrono::milliseconds delay, std::function<void()> fire)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(fire));
        m_timer.start(delay);
    }

private:
    // Held by value, so destroying the QtTimer stops a pending timeout.
    QTimer m_timer;
};

class SystemClock : public SignInClock
{
public:
    std::chrono::milliseconds now() const override
    {
        // The steady clock does not jump when the system time is changed, so deadlines hold.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }

    std::unique_ptr<Timer> start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        return std::make_unique<QtTimer>(delay, std::move(fire));
    }
};

} // namespace

void SignInCancel::cancel()
{
    if (m_cancelled)
        return;
    // Set before the signal, so a slot that calls cancel() again returns at once.
    m_cancelled = true;
    emit cancelled();
}

SignInClock &SignInClock::system()
{
    static SystemClock clock;
    return clock;
}

std::exception_ptr signInCancelledError()
{
    return std::make_exception_ptr(ApiException(UiCopy::t("errLoginCancelled")));
}

QCoro::Task<void> pauseStep(std::chrono::milliseconds delay, SignInClock &clock, SignInCancel *cancel)
{
    auto outcome = std::make_shared<signin_detail::Outcome<bool>>();
    // If cancel was already requested, this settles the outcome immediately and the await below
    // throws without suspending.
    signin_detail::CancelWatch watch(cancel, outcome);
    const auto timer = clock.start(delay, [outcome] { outcome->succeed(true); });
    signin_detail::OutcomeAwaiter<bool> settled{outcome};
    co_await settled;
}
