// The device's position through Qt Positioning: a real NMEA source replaying
// a small GPS log gives the fix; a source that reports the service off, a
// refused permission, a closed service or no fix gives none; the fixed
// position of the settings stands in for the service.

#include "location/device_location.h"
#include "support/local_server.h"

#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Replays the log of a receiver lying in Dahab's bay (28.49120 N, 34.51370 E).
QGeoPositionInfoSource *dahabReplay(QObject *parent)
{
    auto *source = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode, parent);
    auto *log = new QFile(QStringLiteral(":/location/logs/dahab_fix.nmea"), source);
    if (!log->open(QIODevice::ReadOnly))
        ADD_FAILURE() << "the GPS log is missing";
    source->setDevice(log);
    return source;
}

// A position service that answers every request with one error, after a turn
// of the event loop as the desktop's does.
class RefusingSource : public QGeoPositionInfoSource
{
public:
    RefusingSource(PositioningMethods methods, Error answer, QObject *parent)
        : QGeoPositionInfoSource(parent)
        , m_methods(methods)
        , m_answer(answer)
    { }
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return m_methods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return m_error; }
    void startUpdates() override { }
    void stopUpdates() override { }
    void requestUpdate(int) override
    {
        ++requests;
        QTimer::singleShot(0, this, [this] {
            m_error = m_answer;
            emit errorOccurred(m_answer);
        });
    }

    static inline int requests = 0;

private:
    PositioningMethods m_methods;
    Error m_answer;
    Error m_error = NoError;
};

} // namespace

TEST(DeviceLocation, AReplayedGpsLogGivesItsFix)
{
    QSettings().remove(DesktopLocationSource::settingsKey());
    auto source = std::make_shared<GeolocatorLocationSource>(dahabReplay);
    EXPECT_TRUE(run(locationAvailable(source)));
    const std::optional<DeviceLocation> found = run(currentLocation(source));
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->latitude, 28.49120, 1e-5);
    EXPECT_NEAR(found->longitude, 34.51370, 1e-5);
}

TEST(DeviceLocation, AServiceThatIsOffRefusesOrFailsGivesNoPosition)
{
    QSettings().remove(DesktopLocationSource::settingsKey());
    using Source = QGeoPositionInfoSource;
    const struct
    {
        const char *label;
        Source::PositioningMethods methods;
        Source::Error answer;
        bool available; // the permission is not looked at
        int requests;
    } cases[] = {
        {"service off", Source::NoPositioningMethods, Source::ClosedError, false, 0},
        {"permission refused", Source::AllPositioningMethods, Source::AccessError, true, 1},
        {"service closed", Source::SatellitePositioningMethods, Source::ClosedError, true, 1},
        {"no fix in time", Source::AllPositioningMethods, Source::UpdateTimeoutError, true, 1},
        {"unknown failure", Source::NonSatellitePositioningMethods, Source::UnknownSourceError, true, 1},
    };
    for (const auto &c : cases) {
        const auto maker = [&](QObject *parent) { return new RefusingSource(c.methods, c.answer, parent); };
        auto source = std::make_shared<GeolocatorLocationSource>(maker);
        EXPECT_EQ(run(locationAvailable(source)), c.available) << c.label;
        RefusingSource::requests = 0;
        EXPECT_FALSE(run(currentLocation(source))) << c.label;
        EXPECT_EQ(RefusingSource::requests, c.requests) << c.label;
    }
    // No service at all.
    auto none = std::make_shared<GeolocatorLocationSource>([](QObject *) { return nullptr; });
    EXPECT_FALSE(run(locationAvailable(none)));
    EXPECT_FALSE(run(currentLocation(none)));
}

TEST(DeviceLocation, TheFixedPositionOfTheSettingsStandsInForTheService)
{
    QSettings().setValue(DesktopLocationSource::settingsKey(), QStringLiteral("12.084,-68.284"));
    int made = 0;
    const auto maker = [&](QObject *parent) {
        ++made;
        return dahabReplay(parent);
    };
    auto source = std::make_shared<GeolocatorLocationSource>(maker);
    EXPECT_TRUE(run(locationAvailable(source)));
    const std::optional<DeviceLocation> found = run(currentLocation(source));
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(found->latitude, 12.084);
    EXPECT_DOUBLE_EQ(found->longitude, -68.284);
    EXPECT_EQ(made, 0) << "the service is not asked";

    // Without the service either.
    auto none = std::make_shared<GeolocatorLocationSource>([](QObject *) { return nullptr; });
    EXPECT_TRUE(run(locationAvailable(none)));
    EXPECT_TRUE(run(currentLocation(none)));
    QSettings().remove(DesktopLocationSource::settingsKey());
}
