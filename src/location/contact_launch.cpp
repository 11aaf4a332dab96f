/*
 * Gates what may be handed to the desktop and turns typed contact text into links.
 * launchContactUri asks isLaunchableContactUri before it launches, and mailUriFrom applies the
 * same check to the links it returns.
 */
#include "location/contact_launch.h"

#include "auth/browser_opener.h"
#include "data/contact_checks.h"

bool isLaunchableContactUri(const QUrl &uri)
{
    if (!uri.isValid() || uri.isRelative())
        return false;
    const QString scheme = uri.scheme().toLower();
    if (scheme == u"https" || scheme == u"http")
        return !uri.host().isEmpty();
    if (scheme == u"mailto" || scheme == u"tel")
        return !uri.path().isEmpty();
    return false;
}

QCoro::Task<bool> launchContactUri(QUrl uri)
{
    if (!isLaunchableContactUri(uri))
        co_return false;
    co_return launchExternalUrl(uri);
}

std::optional<QUrl> phoneUriFrom(const QString &text)
{
    const QString trimmed = text.trimmed();
    QString number;
    int digits = 0;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        // isDigit also accepts digits of other scripts; the bound keeps to ASCII, and the rest
        // fall through to the refusal below.
        if (c.isDigit() && c.unicode() < 128) {
            number += c;
            ++digits;
        } else if (c == u'+' && number.isEmpty()) {
            number += c;
        } else if (!(c == u' ' || c == u'.' || c == u'-' || c == u'(' || c == u')')) {
            return std::nullopt;
        }
    }
    // Only digits count, not the plus: "+12" gives none, while "+31 6-12" gives "tel:+31612".
    if (digits < 3)
        return std::nullopt;
    return QUrl(QStringLiteral("tel:") + number);
}

std::optional<QUrl> mailUriFrom(const QString &text)
{
    const std::optional<QUrl> uri = emailUriFrom(text);
    if (!uri || !isLaunchableContactUri(*uri))
        return std::nullopt;
    return uri;
}
