#pragma once

// Where the device is. The dive editor and the globe ask a LocationSource;
// tests hand them their own. A desktop has no positioning hardware: the
// desktop source answers "unavailable" unless the settings give a fixed
// position ("location/fixed_position" = "latitude,longitude", e.g.
// "12.084,-68.284"). So there is no permission to ask for either: the
// setting is the diver's own consent. A source has no time limit of its own;
// a caller that must not wait long races it with limitedStep.

#include <QCoro/QCoroTask>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct DeviceLocation
{
    double latitude = 0;
    double longitude = 0;
};

class LocationSource
{
public:
    virtual ~LocationSource() = default;
    // Whether a position can be asked for at all.
    virtual QCoro::Task<bool> isAvailable() = 0;
    // The position, or none (no service, refused, no fix, any error).
    virtual QCoro::Task<std::optional<DeviceLocation>> current() = 0;
};

// What a source answers, where no source and any error both mean "no":
// whether a position can be asked for, and the position.
QCoro::Task<bool> locationAvailable(std::shared_ptr<LocationSource> source);
QCoro::Task<std::optional<DeviceLocation>> currentLocation(std::shared_ptr<LocationSource> source);

// "12.084,-68.284" (blanks allowed) as a position within -90..90 and
// -180..180; none for anything else.
std::optional<DeviceLocation> parseFixedPosition(const QString &text);

// The desktop's source: the fixed position of the settings, if any.
class DesktopLocationSource : public LocationSource
{
public:
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<std::optional<DeviceLocation>> current() override;

    // The settings key of the fixed position.
    static QString settingsKey();
};

// What a new dive editor or globe page asks for its position: the desktop
// source, unless replaced (tests hand in their own; an empty factory means no
// source).
std::function<std::shared_ptr<LocationSource>()> &locationSourceFactory();
