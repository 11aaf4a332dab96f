// The desktop's position is the fixed one of the settings: without it the
// source is unavailable and has no position; a position out of range is none.

#include "data/location_source.h"
#include "support/local_server.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QSettings>

TEST(DesktopLocation, AnswersTheFixedPositionOfTheSettings)
{
    const struct
    {
        const char *setting; // nullptr: no setting
        bool available;
        std::optional<DeviceLocation> position;
    } cases[] = {
        {nullptr, false, std::nullopt},
        {"12.084,-68.284", true, DeviceLocation{12.084, -68.284}},
        {" 12.084 , -68.284 ", true, DeviceLocation{12.084, -68.284}},
        {"91,0", false, std::nullopt},
        {"0,181", false, std::nullopt},
        {"12.084", false, std::nullopt},
        {"north,east", false, std::nullopt},
    };
    for (const auto &c : cases) {
        if (c.setting)
            QSettings().setValue(DesktopLocationSource::settingsKey(), QString::fromLatin1(c.setting));
        else
            QSettings().remove(DesktopLocationSource::settingsKey());
        auto source = std::make_shared<DesktopLocationSource>();
        const char *label = c.setting ? c.setting : "(none)";
        EXPECT_EQ(run(locationAvailable(source)), c.available) << label;
        const std::optional<DeviceLocation> got = run(currentLocation(source));
        ASSERT_EQ(got.has_value(), c.position.has_value()) << label;
        if (got) {
            EXPECT_DOUBLE_EQ(got->latitude, c.position->latitude) << label;
            EXPECT_DOUBLE_EQ(got->longitude, c.position->longitude) << label;
        }
    }
    // Written by hand without quotes, the settings file gives the two numbers as a list.
    QSettings().setValue(DesktopLocationSource::settingsKey(), QStringList{"12.084", "-68.284"});
    const std::optional<DeviceLocation> unquoted = run(currentLocation(std::make_shared<DesktopLocationSource>()));
    ASSERT_TRUE(unquoted);
    EXPECT_DOUBLE_EQ(unquoted->longitude, -68.284);
    QSettings().setValue(DesktopLocationSource::settingsKey(), QStringList{"12.084", "-68.284", "3"});
    EXPECT_FALSE(run(locationAvailable(std::make_shared<DesktopLocationSource>())));
    QSettings().remove(DesktopLocationSource::settingsKey());
    // No source at all is the same as none.
    EXPECT_FALSE(run(locationAvailable(nullptr)));
    EXPECT_FALSE(run(currentLocation(nullptr)));
}
