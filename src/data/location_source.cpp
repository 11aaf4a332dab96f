/*
 * Turns a fixed "latitude,longitude" text from the settings into a position and offers it through
 * the coroutine interface of a location source. The setting is read anew on each question, so a
 * changed value counts at once. The two free coroutines at the end wrap whatever source the
 * factory gave and turn a null pointer or an exception into a plain "no".
 */
#include "data/location_source.h"

#include <QSettings>
#include <QStringList>

std::optional<DeviceLocation> parseFixedPosition(const QString &text)
{
    const QStringList parts = text.split(u',');
    // A decimal comma fails here: "51,6,3,9" splits into four parts and gives none.
    if (parts.size() != 2)
        return std::nullopt;
    bool latOk = false;
    bool lonOk = false;
    const double lat = parts[0].trimmed().toDouble(&latOk);
    const double lon = parts[1].trimmed().toDouble(&lonOk);
    if (!latOk || !lonOk || lat < -90 || lat > 90 || lon < -180 || lon > 180)
        return std::nullopt;
    return DeviceLocation{lat, lon};
}

QString DesktopLocationSource::settingsKey()
{
    return QStringLiteral("location/fixed_position");
}

namespace {

// The setting's text. Written by hand without quotes (fixed_position=51.6,3.9),
// the settings file reads it as a list of the two numbers: they are joined again.
QString fixedPositionText()
{
    const QVariant value = QSettings().value(DesktopLocationSource::settingsKey());
    // QVariant::toString() gives an empty text for a list of two strings, so the list must be
    // joined before parsing.
    if (value.metaType() == QMetaType::fromType<QStringList>())
        return value.toStringList().join(u',');
    return value.toString();
}

} // namespace

std::optional<DeviceLocation> settingsFixedPosition()
{
    return parseFixedPosition(fixedPositionText());
}

QCoro::Task<bool> DesktopLocationSource::isAvailable()
{
    co_return settingsFixedPosition().has_value();
}

QCoro::Task<std::optional<DeviceLocation>> DesktopLocationSource::current()
{
    co_return settingsFixedPosition();
}

std::function<std::shared_ptr<LocationSource>()> &locationSourceFactory()
{
    // Returned by reference, so assigning to the result replaces the factory for later callers.
    static std::function<std::shared_ptr<LocationSource>()> factory
        = [] { return std::make_shared<DesktopLocationSource>(); };
    return factory;
}

QCoro::Task<bool> locationAvailable(std::shared_ptr<LocationSource> source)
{
    if (!source)
        co_return false;
    // The await stays inside the try: an exception thrown after the source has suspended is caught
    // here too.
    try {
        co_return co_await source->isAvailable();
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<std::optional<DeviceLocation>> currentLocation(std::shared_ptr<LocationSource> source)
{
    if (!source)
        co_return std::nullopt;
    try {
        co_return co_await source->current();
    } catch (...) {
        co_return std::nullopt;
    }
}
