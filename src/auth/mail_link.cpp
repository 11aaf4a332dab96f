/*
 * Recognises sign-in mail links by finding a kind and a token independently. AuthMailLink::fromUri
 * first asks kindOf, which looks at the scheme and path and then falls back to parameters, and
 * then tokenOf, which prefers the fragment to the query. If either finds nothing, there is no
 * link.
 */
#include "auth/mail_link.h"

#include <QUrlQuery>

namespace {

// The match is exact and case-sensitive: "reset" is a kind, "Reset" is not.
bool isKind(const QString &text)
{
    return text == QLatin1String("magic") || text == QLatin1String("verify") || text == QLatin1String("reset");
}

// Empty parts are dropped, so "/a//magic/" gives "a" and "magic".
QStringList pathSegments(const QUrl &address)
{
    return address.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The fragment read as a query string ("token=...&kind=..."), taken in its
// encoded form so that an encoded "&" or "=" inside a value stays inside it.
QUrlQuery fragmentQuery(const QUrl &address)
{
    return QUrlQuery(address.fragment(QUrl::FullyEncoded));
}

// An absent parameter and a blank one both come back empty, so callers need only one check.
QString parameter(const QUrlQuery &query, const QString &name)
{
    return query.queryItemValue(name, QUrl::FullyDecoded).trimmed();
}

std::optional<QString> kindFromParams(const QUrl &address)
{
    // The query wins here, while tokenOf looks in the fragment first. A query kind that is not one
    // of the three does not end the search.
    const QString fromQuery = parameter(QUrlQuery(address), QStringLiteral("kind"));
    if (isKind(fromQuery))
        return fromQuery;
    if (address.fragment(QUrl::FullyDecoded).contains(QLatin1Char('='))) {
        const QString fromFragment = parameter(fragmentQuery(address), QStringLiteral("kind"));
        if (isKind(fromFragment))
            return fromFragment;
    }
    return std::nullopt;
}

std::optional<QString> kindOf(const QUrl &address)
{
    const QString scheme = address.scheme().toLower();
    if (scheme == QLatin1String("kestrovane")) {
        if (address.host().toLower() != QLatin1String("auth"))
            return std::nullopt;
        const QStringList segments = pathSegments(address);
        if (!segments.isEmpty() && isKind(segments.first()))
            return segments.first();
        return kindFromParams(address);
    }
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http")) {
        const QStringList segments = pathSegments(address);
        const qsizetype n = segments.size();
        // Only the last two segments count: "/x/a/reset" gives three, with "a" at index 1 and the
        // kind at index 2. The size check keeps n - 2 from going negative.
        if (n >= 2 && segments[n - 2] == QLatin1String("a") && isKind(segments[n - 1]))
            return segments[n - 1];
        return kindFromParams(address);
    }
    return std::nullopt;
}

std::optional<QString> tokenOf(const QUrl &address)
{
    const QString fragment = address.fragment(QUrl::FullyDecoded).trimmed();
    // A fragment with "=" is read as parameters, and one without it is the token itself:
    // "#token=abc" and "#abc" both give "abc". A fragment starting with "/" is not taken as a
    // token, and the query is tried instead.
    if (fragment.contains(QLatin1Char('='))) {
        const QString token = parameter(fragmentQuery(address), QStringLiteral("token"));
        if (!token.isEmpty())
            return token;
    } else if (!fragment.isEmpty() && !fragment.startsWith(QLatin1Char('/'))) {
        return fragment;
    }
    const QString token = parameter(QUrlQuery(address), QStringLiteral("token"));
    if (!token.isEmpty())
        return token;
    return std::nullopt;
}

} // namespace

std::optional<AuthMailLink> AuthMailLink::fromUri(const QUrl &address)
{
    if (!address.isValid())
        return std::nullopt;
    const std::optional<QString> kind = kindOf(address);
    if (!kind)
        return std::nullopt;
    const std::optional<QString> token = tokenOf(address);
    if (!token)
        return std::nullopt;
    return AuthMailLink{*kind, *token};
}
