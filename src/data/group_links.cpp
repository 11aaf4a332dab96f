#include "data/group_links.h"

namespace {

bool isWebScheme(const QUrl &url)
{
    // QUrl keeps the scheme in lower case, however it was typed.
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

} // namespace

QString normalizeGroupLinkUrl(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    // Tolerant: a blank or another character an address does not allow is
    // encoded instead of failing the parse.
    const QUrl asTyped(text, QUrl::TolerantMode);
    if (asTyped.isValid() && isWebScheme(asTyped) && !asTyped.host().isEmpty())
        return text;
    if (!asTyped.isValid() || asTyped.scheme().isEmpty()) {
        const QUrl withScheme(QStringLiteral("https://") + text, QUrl::TolerantMode);
        if (withScheme.isValid() && !withScheme.host().isEmpty())
            return withScheme.toString(QUrl::FullyEncoded);
    }
    return text;
}

std::optional<QUrl> groupHttpUri(const QString &link)
{
    const QString normalized = normalizeGroupLinkUrl(link);
    if (normalized.isEmpty())
        return std::nullopt;
    const QUrl url(normalized, QUrl::TolerantMode);
    if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty())
        return std::nullopt;
    return url;
}
