#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Settings of the deployment, in one place. Each has a built-in default and
// can be overridden by an environment variable (tests and the run script point
// everything at loopback):
//   KESTROVANE_API_BASE_URL, KESTROVANE_HOSTED_WEB_HOSTS (comma-separated),
//   KESTROVANE_PUBLIC_SITE_URL, KESTROVANE_SERVICE_DOMAIN, KESTROVANE_FLAG_IMAGE_HOST,
//   KESTROVANE_TRIPADVISOR_HOST, KESTROVANE_TIP_MEDIA_URL, KESTROVANE_DIRECTIONS_BASE_URL,
//   KESTROVANE_MAP_TILE_BASE_URL, KESTROVANE_MAP_TILE_CONTACT, KESTROVANE_ODM_HOME_URL,
//   KESTROVANE_ODBL_BASE_URL.
struct Deployment
{
    QString defaultApiBaseUrl; // https origin without a trailing slash
    QStringList hostedWebHosts; // API host, web host and bare domain of the service
    QString publicSiteUrl; // public web site (browser sign-in callback, public links)
    QString serviceDomain;
    // Host of the flag pictures, served over https; a value with its own
    // scheme ("http://127.0.0.1:8025", the local API server) is an origin.
    QString flagImageHost;
    QString tripadvisorHost; // Tripadvisor's international web host
    // Scheme and host of the outside maps service's directions page, without
    // a trailing slash.
    QString directionsBaseUrl;
    // Scheme and host of the map-imagery service whose street and satellite
    // tiles the maps draw, without a trailing slash.
    QString mapTileBaseUrl;
    // The contact mail the tile requests name in their User-Agent, beside
    // publicSiteUrl.
    QString mapTileContactMail;
    // Where the tip videos and their posters live, without a trailing slash:
    // by default the public site's "/media/tips".
    QString tipMediaUrl;
    // Scheme and host of the OpenDiveMap project's home page and of the
    // ODbL licence page that the catalogue's attribution links to, without a
    // trailing slash.
    QString odmHomeUrl;
    QString odblBaseUrl;

    // The settings in effect: defaults overridden by the environment.
    static const Deployment &current();
    // Re-reads the environment (tests change it between cases).
    static void reload();
};

// The API base URL for an application started from appBase (on the desktop a
// local file address): the app's own origin when it is served from one of the
// service's hosts, else the deployment's API base URL.
QString resolveApiBase(const QUrl &appBase);
// resolveApiBase for the running application.
QString resolveCompiledApiBase();
bool isHostedKestrovaneHost(const QString &host);
QString resolveCompiledPublicSiteUrl();

// The tip videos of the first-run deck and the logbook, and their posters.
QString firstDiveVideoUrl();
QString firstDiveVideoThumbUrl();
QString addSiteVideoUrl();
QString addSiteVideoThumbUrl();
