/*
 * Answers where the device is, from the fixed position in the settings or else from a positioning
 * source made by m_maker for that one question. current() turns the source's signals into a single
 * future that the coroutine awaits, and the first signal to arrive decides the answer. No source
 * outlives its question.
 */
#include "location/device_location.h"

#include <QCoreApplication>
#include <QFuture>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QGuiApplication>
#include <QPromise>
#include <QVariantMap>

#include <QCoro/QCoroFuture>

#include <memory>

namespace {

struct PositionSourceDeleter
{
    // Deletion waits for the event loop, so a source is not destroyed in the middle of emitting
    // one of its own signals.
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

GeolocatorLocationSource::GeolocatorLocationSource(SourceMaker maker)
    : m_maker(std::move(maker))
{ }

QGeoPositionInfoSource *GeolocatorLocationSource::systemPositionSource(QObject *parent)
{
    // GeoClue2 shows the diver which application asks and remembers the
    // answer under its desktop id.
    QString desktopId = QGuiApplication::desktopFileName();
    if (desktopId.isEmpty())
        desktopId = QCoreApplication::applicationName();
    QVariantMap parameters;
    parameters.insert(QStringLiteral("desktopId"), desktopId);
    // createSource can still return null for a listed plugin, in which case the default source is
    // tried as well.
    if (QGeoPositionInfoSource::availableSources().contains(QStringLiteral("geoclue2"))) {
        if (QGeoPositionInfoSource *source
            = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), parameters, parent))
            return source;
    }
    return QGeoPositionInfoSource::createDefaultSource(parameters, parent);
}

QCoro::Task<bool> GeolocatorLocationSource::isAvailable()
{
    if (settingsFixedPosition())
        co_return true;
    if (!m_maker)
        co_return false;
    // Made without a parent, so the unique_ptr is the sole owner.
    const std::unique_ptr<QGeoPositionInfoSource, PositionSourceDeleter> source(m_maker(nullptr));
    // Only a closed service counts against availability here; an access error does not, and shows
    // up in current() as no position.
    co_return source && source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods
        && source->error() != QGeoPositionInfoSource::ClosedError;
}

QCoro::Task<std::optional<DeviceLocation>> GeolocatorLocationSource::current()
{
    // The fixed position wins before a source is made, so the service is not asked at all.
    if (const std::optional<DeviceLocation> fixed = settingsFixedPosition())
        co_return fixed;
    if (!m_maker)
        co_return std::nullopt;
    const std::unique_ptr<QGeoPositionInfoSource, PositionSourceDeleter> source(m_maker(nullptr));
    // No service, or one switched off.
    if (!source || source->supportedPositioningMethods() == QGeoPositionInfoSource::NoPositioningMethods)
        co_return std::nullopt;
    source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);

    // One answer: the fix, or none on a refusal (an access error), a closed
    // service, a timeout or any other error.
    auto promise = std::make_shared<QPromise<std::optional<DeviceLocation>>>();
    QFuture<std::optional<DeviceLocation>> answer = promise->future();
    promise->start();
    // Both handlers hold a copy of this lambda and thereby share the promise. Whichever runs first
    // finishes it; a later fix or error finds the future finished and is dropped, so there is
    // never a second result.
    const auto settle = [promise](std::optional<DeviceLocation> result) {
        if (promise->future().isFinished())
            return;
        promise->addResult(result);
        promise->finish();
    };
    QObject::connect(
        source.get(), &QGeoPositionInfoSource::positionUpdated, source.get(), [settle](const QGeoPositionInfo &info) {
            const QGeoCoordinate at = info.coordinate();
            if (!info.isValid() || !at.isValid())
                settle(std::nullopt);
            else
                settle(DeviceLocation{at.latitude(), at.longitude()});
        });
    QObject::connect(source.get(), &QGeoPositionInfoSource::errorOccurred, source.get(),
        [settle](QGeoPositionInfoSource::Error) { settle(std::nullopt); });
    // Requested only after both signals are connected, because a source may report an error during
    // the call itself; that answer would otherwise be lost and the wait below would not end.
    source->requestUpdate();
    // The source lives in the coroutine's frame, so it stays alive for as long as this waits.
    const std::optional<DeviceLocation> found = co_await answer;
    co_return found;
}
