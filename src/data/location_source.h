#pragma once

// Where the device is. The dive editor and the globe ask a LocationSource;
// tests hand them their own. The app's source is the desktop's positioning
// service (location/device_location.h, installed by main); the fixed position
// of the settings ("location/fixed_position" = "latitude,longitude", e.g.
// "12.084,-68.284") stands in for it on a machine without the service, and
// DesktopLocationSource answers from that setting alone. A source has no
// time limit of its own; a caller that must not wait long races it with
// limitedStep.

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

// The fixed position of the settings, when it holds a valid one.
std::optional<DeviceLocation> settingsFixedPosition();

// The fixed position of the settings, if any.
class DesktopLocationSource : public LocationSource
{
public:
    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<std::optional<DeviceLocation>> current() override;

    // The settings key of the fixed position.
    static QString settingsKey();
};

// What a new dive editor or globe page asks for its position: the fixed
// position's source unless replaced (main hands in the desktop's service,
// tests their own; an empty factory means no source).
std::function<std::shared_ptr<LocationSource>()> &locationSourceFactory();
