#pragma once

// The device's position on a Linux desktop: the desktop's positioning service
// (GeoClue2, through Qt Positioning's "geoclue2" plugin), or, on a machine
// without the service, the fixed position the diver wrote into the settings
// ("location/fixed_position" = "latitude,longitude"), which then stands in
// for it. The service's state and the diver's permission come from what the
// source reports: no source or no positioning method is a service that is off;
// an access error is a refused permission (GeoClue's agent asks the diver
// when an application first starts a position request, so the request itself
// is the one question). Any other error or an invalid fix is no position.

#include "data/location_source.h"

#include <functional>

class QGeoPositionInfoSource;
class QObject;

class GeolocatorLocationSource : public LocationSource
{
public:
    // Makes the position source a question asks; null when there is none.
    using SourceMaker = std::function<QGeoPositionInfoSource *(QObject *parent)>;

    explicit GeolocatorLocationSource(SourceMaker maker = systemPositionSource);

    // True with a fixed position, else while the service offers a
    // positioning method; the permission is not looked at.
    QCoro::Task<bool> isAvailable() override;
    // The fixed position, else one fix of the service at the highest accuracy
    // it has; none when it is off, refuses or fails. No time limit of its own.
    QCoro::Task<std::optional<DeviceLocation>> current() override;

    // The desktop's source: GeoClue2 under the application's desktop id, else
    // Qt's default source; null when neither exists.
    static QGeoPositionInfoSource *systemPositionSource(QObject *parent);

private:
    SourceMaker m_maker;
};
