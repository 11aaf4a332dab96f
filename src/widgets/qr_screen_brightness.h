#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>

// The platform's screen-brightness control.
class ScreenBrightnessService
{
public:
    virtual ~ScreenBrightnessService() = default;
    // Sets the application's screen brightness (1.0 is the maximum).
    virtual QCoro::Task<void> setApplicationBrightness(double level) = 0;
    // Gives the brightness back to the system.
    virtual QCoro::Task<void> resetApplicationBrightness() = 0;
};

// The Linux desktop offers no per-application brightness: a control that
// does nothing.
class NoScreenBrightness : public ScreenBrightnessService
{
public:
    QCoro::Task<void> setApplicationBrightness(double) override { co_return; }
    QCoro::Task<void> resetApplicationBrightness() override { co_return; }
};

// Raises the screen brightness while at least one QR code is on screen, so a
// phone camera can read it: the first holder in raises it, the last one out
// gives it back. While the application is in the background the raise is
// lifted and it comes back on return, as long as a holder remains.
// Failures of the control are ignored; callers never wait for it.
class QrScreenBrightness : public QObject
{
    Q_OBJECT
public:
    static QrScreenBrightness &instance();

    // Tests install a recording control; nullptr restores the default.
    void setService(std::shared_ptr<ScreenBrightnessService> service);

    void acquire();
    void release();
    void park();
    void unpark();

    int holders() const { return m_holders; }
    bool parked() const { return m_parked; }

private:
    QrScreenBrightness();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void raise();
    void reset();

    std::shared_ptr<ScreenBrightnessService> m_service;
    int m_holders = 0;
    bool m_parked = false;
};
