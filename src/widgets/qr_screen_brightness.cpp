/*
 * Counts holders and turns count and application-state changes into raise or reset requests to the
 * installed control. Requests run as coroutines nobody awaits, so state changes at once whatever
 * the control does. Parking keeps the count but lifts the raise.
 */
#include "widgets/qr_screen_brightness.h"

#include <QGuiApplication>

namespace {

// The by-value shared_ptr lives in the coroutine frame, so a suspended request outlives a
// setService that replaces its control.
QCoro::Task<void> quietly(std::shared_ptr<ScreenBrightnessService> service, bool raise)
{
    try {
        if (raise)
            co_await service->setApplicationBrightness(1.0);
        else
            co_await service->resetApplicationBrightness();
    } catch (...) {
        // A missing or failing control only leaves the brightness as it is.
    }
}

} // namespace

QrScreenBrightness &QrScreenBrightness::instance()
{
    static QrScreenBrightness brightness;
    return brightness;
}

QrScreenBrightness::QrScreenBrightness()
    : m_service(std::make_shared<NoScreenBrightness>())
{
    if (qGuiApp) {
        connect(
            qGuiApp, &QGuiApplication::applicationStateChanged, this, &QrScreenBrightness::onApplicationStateChanged);
    }
}

void QrScreenBrightness::setService(std::shared_ptr<ScreenBrightnessService> service)
{
    // A swap sends nothing to either control; the new one hears only later transitions.
    m_service = service ? std::move(service) : std::make_shared<NoScreenBrightness>();
}

void QrScreenBrightness::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        unpark();
    else
        park();
}

void QrScreenBrightness::acquire()
{
    if (m_holders++ == 0 && !m_parked)
        raise();
}

void QrScreenBrightness::release()
{
    // An unmatched release must not drive the count to -1, or the next acquire would not see 0 and
    // raise.
    if (m_holders <= 0)
        return;
    if (--m_holders == 0) {
        // Parked implies a holder; left set, it would keep the next first acquire from raising.
        m_parked = false;
        reset();
    }
}

void QrScreenBrightness::park()
{
    if (m_holders > 0 && !m_parked) {
        m_parked = true;
        reset();
    }
}

void QrScreenBrightness::unpark()
{
    if (m_holders > 0 && m_parked) {
        m_parked = false;
        raise();
    }
}

void QrScreenBrightness::raise()
{
    quietly(m_service, true);
}

void QrScreenBrightness::reset()
{
    quietly(m_service, false);
}
