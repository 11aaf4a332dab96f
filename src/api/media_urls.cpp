/*
 * Turns stored media addresses into fetchable ones, lists the variants to try for an image and
 * decides which addresses may carry the access token. The overloads without a base look it up and
 * pass it on, so each rule exists once. Image variants are built from the resolved address, and
 * needsApiBearer expects a resolved one too: a relative address has no scheme or host and gets
 * false.
 */
#include "api/media_urls.h"

#include "api/deployment.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// Compares with a fixed list of spellings, so other addresses of the loopback range do not match.
bool isLoopbackHost(const QString &host)
{
    const QString lower = host.toLower();
    return lower == QLatin1String("localhost") || lower == QLatin1String("127.0.0.1") || lower == QLatin1String("::1")
        || lower == QLatin1String("[::1]") || lower == QLatin1String("0.0.0.0");
}

int defaultPort(const QString &scheme)
{
    return scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

int effectivePort(const QUrl &url)
{
    return url.port(defaultPort(url.scheme()));
}

} // namespace

std::optional<QString> resolveRemoteUrl(const std::optional<QString> &raw)
{
    return resolveRemoteUrl(raw, resolveCompiledApiBase());
}

std::optional<QString> resolveRemoteUrl(const std::optional<QString> &raw, const QString &apiBase)
{
    if (!raw)
        return std::nullopt;
    const QString text = raw->trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1String("placeholder:")))
        return std::nullopt;
    if (text.startsWith(QLatin1String("asset:")) || text.startsWith(QLatin1String("data:")))
        return text;

    const QUrl base(apiBase);
    const QUrl url(
        text.startsWith(QLatin1String("//")) ? base.scheme() + QLatin1Char(':') + text : text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // By the usual URL rules a base path without a closing slash loses its last segment: "media/7"
    // on "/v1" gives "/media/7", on "/v1/" it gives "/v1/media/7".
    if (url.scheme().isEmpty())
        return base.resolved(QUrl(text)).toString();
    if (isLoopbackHost(url.host()) && !isLoopbackHost(base.host())) {
        QUrl moved = url;
        moved.setScheme(base.scheme());
        moved.setHost(base.host());
        const int port = effectivePort(base);
        // The port is set in either case, or the old one would survive the move: port 8080 on
        // localhost must not follow to the base's host. -1 leaves the port out when the base uses
        // its default.
        moved.setPort(port == defaultPort(base.scheme()) ? -1 : port);
        return moved.toString();
    }
    return url.toString();
}

QStringList remoteImageFallbacks(const std::optional<QString> &raw)
{
    return remoteImageFallbacks(raw, resolveCompiledApiBase());
}

QStringList remoteImageFallbacks(const std::optional<QString> &raw, const QString &apiBase)
{
    const std::optional<QString> resolved = resolveRemoteUrl(raw, apiBase);
    if (!resolved)
        return {};
    QStringList out;
    // Dropping empty texts lets secure answer an empty string for an address that is not http.
    const auto add = [&out](const QString &url) {
        if (!url.isEmpty() && !out.contains(url))
            out.append(url);
    };
    const auto secure = [](const QString &url) {
        return url.startsWith(QLatin1String("http://")) ? QStringLiteral("https://") + url.mid(7) : QString();
    };
    add(secure(*resolved));
    add(*resolved);
    const std::optional<QString> stripped = stripWpImageSize(*resolved);
    if (!stripped)
        return out;
    // For an http address ending in "p-640x480.jpg" the list is https sized, http sized, http
    // "p.jpg", https "p.jpg".
    add(*stripped);
    add(secure(*stripped));
    return out;
}

std::optional<QString> stripWpImageSize(const QString &url)
{
    // Groups 3 and 4 are the extension and the query, so "p-640x480.jpg?v=2" becomes "p.jpg?v=2".
    static const QRegularExpression pattern(QStringLiteral("-(\\d+)x(\\d+)(\\.[A-Za-z0-9]+)(\\?.*)?$"));
    const QRegularExpressionMatch match = pattern.match(url);
    if (!match.hasMatch())
        return std::nullopt;
    QString out = url;
    out.replace(match.capturedStart(0), match.capturedLength(0), match.captured(3) + match.captured(4));
    return out;
}

// Looks for both parts anywhere in the text and ignores the origin, which needsApiBearer checks
// besides.
bool isMediaContentAddress(const QString &url)
{
    return url.contains(QLatin1String("/media/")) && url.contains(QLatin1String("/content"));
}

bool needsApiBearer(const QString &resolvedUrl, const QString &apiBase)
{
    const QUrl url(resolvedUrl);
    const QUrl base(apiBase);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return false;
    return url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && effectivePort(url) == effectivePort(base)
        && isMediaContentAddress(resolvedUrl);
}
