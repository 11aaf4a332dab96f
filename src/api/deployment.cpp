/*
 * Collects the service's addresses from the environment, with built-in defaults, and derives the
 * API base and tip media addresses from them. The settings are read on the first call of
 * Deployment::current() and kept in g_current, so a later change of a variable shows only after
 * reload(). The free functions go through current() on each call and keep no copies, which lets
 * them follow a reload at once.
 */
#include "api/deployment.h"

#include <QCoreApplication>

#include <optional>

namespace {

std::optional<Deployment> g_current;

QString envOr(const char *name, const QString &fallback)
{
    // A variable set to blanks counts as unset and takes the fallback.
    const QString value = qEnvironmentVariable(name).trimmed();
    return value.isEmpty() ? fallback : value;
}

Deployment fromEnvironment()
{
    Deployment d;
    d.defaultApiBaseUrl = envOr("KESTROVANE_API_BASE_URL", QStringLiteral("https://api.kestrovane.com"));
    while (d.defaultApiBaseUrl.endsWith(QLatin1Char('/')))
        d.defaultApiBaseUrl.chop(1);
    const QString hosts
        = envOr("KESTROVANE_HOSTED_WEB_HOSTS", QStringLiteral("api.kestrovane.com,app.kestrovane.com,kestrovane.com"));
    // Trimming follows the split, so "a, ,b" leaves an empty entry between the two hosts;
    // resolveApiBase therefore tests for an empty host itself. Lower case here matches the lowered
    // host in isHostedKestrovaneHost.
    for (const QString &host : hosts.split(QLatin1Char(','), Qt::SkipEmptyParts))
        d.hostedWebHosts.append(host.trimmed().toLower());
    d.publicSiteUrl = envOr("KESTROVANE_PUBLIC_SITE_URL", QStringLiteral("https://kestrovane.com"));
    d.serviceDomain = envOr("KESTROVANE_SERVICE_DOMAIN", QStringLiteral("kestrovane.com"));
    d.flagImageHost = envOr("KESTROVANE_FLAG_IMAGE_HOST", QStringLiteral("flagcdn.com"));
    d.tripadvisorHost = envOr("KESTROVANE_TRIPADVISOR_HOST", QStringLiteral("www.tripadvisor.com"));
    d.odmHomeUrl = envOr("KESTROVANE_ODM_HOME_URL", QStringLiteral("https://www.opendivemap.com"));
    while (d.odmHomeUrl.endsWith(QLatin1Char('/')))
        d.odmHomeUrl.chop(1);
    d.odblBaseUrl = envOr("KESTROVANE_ODBL_BASE_URL", QStringLiteral("https://opendatacommons.org"));
    while (d.odblBaseUrl.endsWith(QLatin1Char('/')))
        d.odblBaseUrl.chop(1);
    d.directionsBaseUrl = envOr("KESTROVANE_DIRECTIONS_BASE_URL", QStringLiteral("https://www.google.com"));
    while (d.directionsBaseUrl.endsWith(QLatin1Char('/')))
        d.directionsBaseUrl.chop(1);
    d.mapTileBaseUrl = envOr("KESTROVANE_MAP_TILE_BASE_URL", QStringLiteral("https://server.arcgisonline.com"));
    while (d.mapTileBaseUrl.endsWith(QLatin1Char('/')))
        d.mapTileBaseUrl.chop(1);
    d.mapTileContactMail = envOr("KESTROVANE_MAP_TILE_CONTACT", QStringLiteral("maps@kestrovane.com"));
    // The default builds on publicSiteUrl, which has to be set before this line.
    d.tipMediaUrl = envOr("KESTROVANE_TIP_MEDIA_URL", d.publicSiteUrl + QStringLiteral("/media/tips"));
    while (d.tipMediaUrl.endsWith(QLatin1Char('/')))
        d.tipMediaUrl.chop(1);
    return d;
}

} // namespace

const Deployment &Deployment::current()
{
    if (!g_current)
        g_current = fromEnvironment();
    return *g_current;
}

void Deployment::reload()
{
    // Assigns into the same object once it exists: references from current() stay valid and show
    // the new values, while strings copied earlier keep the old ones.
    g_current = fromEnvironment();
}

bool isHostedKestrovaneHost(const QString &host)
{
    return Deployment::current().hostedWebHosts.contains(host.trimmed().toLower());
}

QString resolveApiBase(const QUrl &appBase)
{
    const QString host = appBase.host();
    if (isHostedKestrovaneHost(host) && !appBase.scheme().isEmpty() && !host.trimmed().isEmpty())
        return appBase.scheme() + QStringLiteral("://") + host.trimmed().toLower();
    return Deployment::current().defaultApiBaseUrl;
}

QString resolveCompiledApiBase()
{
    // A desktop application starts from a local file address, which has no host.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return resolveApiBase(QUrl::fromLocalFile(dir));
}

QString resolveCompiledPublicSiteUrl()
{
    return Deployment::current().publicSiteUrl;
}

namespace {

QString tipMedia(const char *file)
{
    // The slash is added here because tipMediaUrl has had its trailing ones removed.
    return Deployment::current().tipMediaUrl + QLatin1Char('/') + QLatin1String(file);
}

} // namespace

QString firstDiveVideoUrl()
{
    return tipMedia("first-dive.mp4");
}

QString firstDiveVideoThumbUrl()
{
    return tipMedia("first-dive.jpg");
}

QString addSiteVideoUrl()
{
    return tipMedia("add-site.mp4");
}

QString addSiteVideoThumbUrl()
{
    return tipMedia("add-site.jpg");
}
