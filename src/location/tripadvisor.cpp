/*
 * Builds the search link for a place from its name, city and country and opens it through
 * launchContactUri. The openers take these three strings in differing orders, so check the
 * position of each argument when calling.
 */
#include "location/tripadvisor.h"

#include "api/deployment.h"
#include "location/contact_launch.h"

#include <QStringList>

QUrl tripadvisorSearchUri(const QString &city, const QString &country, const QString &name)
{
    QStringList words;
    for (const QString &part : {name, city, country}) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            words.append(trimmed);
    }
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(Deployment::current().tripadvisorHost);
    url.setPath(QStringLiteral("/Search"));
    // Form encoding: every reserved character escaped, blanks as "+".
    QByteArray q = QUrl::toPercentEncoding(words.join(u' '), " ");
    // Blanks were exempted from the encoding and a literal plus is already "%2B", so this
    // replacement is unambiguous: "Dive & Fun" becomes "Dive+%26+Fun".
    q.replace(' ', '+');
    url.setQuery(QStringLiteral("q=") + QString::fromLatin1(q), QUrl::StrictMode);
    return url;
}

QUrl tripadvisorOpenUri(const QString &city, const QString &country, const QString &name)
{
    return tripadvisorSearchUri(city, country, name);
}

QCoro::Task<bool> openTripadvisor(QString country, QString name, QString city)
{
    const QUrl url = tripadvisorOpenUri(city, country, name);
    co_return co_await launchContactUri(url);
}
