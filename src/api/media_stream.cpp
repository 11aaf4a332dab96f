/*
 * Walks the redirects of a credentialed stream by hand, one request per hop, so that a player can
 * be given an address where its headers belong. A stream without an Authorization header returns
 * before any request is made. Otherwise each redirect target is compared with the hop before it,
 * and the walk ends at an answer that is no redirect, at a redirect without a target, at a change
 * of origin, at an exception or after five hops. Only the change of origin drops the headers.
 */
#include "api/media_stream.h"

#include "api/http_client.h"

#include <QBuffer>

namespace {

bool hasAuthorization(const MediaHeaders &headers)
{
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (it.key().compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A missing port counts as the scheme's default, so https with port 443 written out equals https
// without a port, while http and https on one host differ.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

QCoro::Task<MediaStream> settleCredentialedStream(MediaStream stream)
{
    if (!hasAuthorization(stream.headers))
        co_return stream;
    QUrl current(stream.url);
    HttpClient client;
    for (int hop = 0; hop < 5; ++hop) {
        HttpRequest request;
        request.url = current;
        request.followRedirects = false;
        request.timeout = std::chrono::seconds(20);
        for (auto it = stream.headers.cbegin(); it != stream.headers.cend(); ++it)
            request.headers.append({it.key().toUtf8(), it.value().toUtf8()});
        QBuffer nothing;
        nothing.open(QIODevice::WriteOnly);
        HttpStreamResult head;
        try {
            // Only the head is wanted: a cap of 0 bytes stops at the first byte of a body.
            head = co_await client.stream(std::move(request), nothing, 0);
        } catch (...) {
            co_return stream;
        }
        if (head.status < 300 || head.status >= 400) {
            MediaStream settled{current.toString(), stream.headers};
            co_return settled;
        }
        QByteArray location;
        // If the header occurs more than once, the last one wins.
        for (const auto &[name, value] : head.headers) {
            if (name.compare("location", Qt::CaseInsensitive) == 0)
                location = value;
        }
        if (location.isEmpty()) {
            MediaStream settled{current.toString(), stream.headers};
            co_return settled;
        }
        // A Location may be relative: "/b" takes the current hop's scheme, host and port, so the
        // headers stay.
        const QUrl target = current.resolved(QUrl::fromEncoded(location));
        if (!sameOrigin(current, target)) {
            MediaStream elsewhere{target.toString(QUrl::FullyEncoded), {}};
            co_return elsewhere;
        }
        current = target;
    }
    {
        // Five redirects within one origin were followed; the fifth target is returned without
        // having been requested itself.
        MediaStream settled{current.toString(), stream.headers};
        co_return settled;
    }
}
