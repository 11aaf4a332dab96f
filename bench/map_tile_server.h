#pragma once

// The local server standing in for the map-imagery service, with an image
// loader, for the benchmarks that draw the flat map's tiles.

#include "api/deployment.h"
#include "local_api_server.h"
#include "widgets/network_image_loader.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

struct MapTileServer
{
    localapi::Server server{localapi::Options{.quiet = true}};
    NetworkImageLoader loader{nullptr};

    MapTileServer()
    {
        server.start();
        qputenv("KESTROVANE_MAP_TILE_BASE_URL", QByteArray::fromStdString(server.baseUrl()));
        Deployment::reload();
    }
    ~MapTileServer()
    {
        server.releaseHeld();
        server.stop();
    }
    MapTileServer(const MapTileServer &) = delete;
    MapTileServer &operator=(const MapTileServer &) = delete;

    // Spins the event loop until done() holds; false after a minute.
    static bool settle(const std::function<bool()> &done)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > 60000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
};
