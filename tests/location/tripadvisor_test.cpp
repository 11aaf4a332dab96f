/*
 * Pins down the address that looks a place up by name, city and country: the parts are joined into
 * the value of q and must survive encoding.
 */
#include "api/deployment.h"
#include "location/tripadvisor.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

TEST(TripadvisorSearchUri, WordsThatWouldBreakTheQueryAreEscaped)
{
    // An unescaped & would end the value of q and an unescaped # would start the fragment, so
    // either would cut the search short.
    const QString query = tripadvisorSearchUri(QStringLiteral("Sharm"), QString(), QStringLiteral("Ras & Mohammed #1"))
                              .query(QUrl::FullyEncoded);
    EXPECT_TRUE(query.startsWith(QStringLiteral("q=Ras+%26+Mohammed+%231+Sharm"))) << query.toStdString();
}

TEST(TripadvisorSearchUri, NameCityAndCountryTrimmedInThatOrder)
{
    // The function takes city, country, name, but the query starts with the name. A part that is
    // blank once trimmed leaves no stray + behind.
    const struct
    {
        const char *city, *country, *name, *query;
    } cases[] = {
        {"Zeeland", "Netherlands", "Blue Lagoon", "q=Blue+Lagoon+Zeeland+Netherlands"},
        {"  ", "", " Blue Lagoon ", "q=Blue+Lagoon"}, {"", "Egypt", "   ", "q=Egypt"}, {"", "", "", "q="},
        {"", "", "Reef  Garden", "q=Reef++Garden"}, // blanks inside a part stay
    };
    for (const auto &c : cases) {
        const QUrl url
            = tripadvisorSearchUri(QString::fromUtf8(c.city), QString::fromUtf8(c.country), QString::fromUtf8(c.name));
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_EQ(url.host(), Deployment::current().tripadvisorHost);
        EXPECT_EQ(url.path(), QStringLiteral("/Search"));
        EXPECT_EQ(url.query(QUrl::FullyEncoded), QString::fromLatin1(c.query)) << c.name;
        EXPECT_EQ(
            tripadvisorOpenUri(QString::fromUtf8(c.city), QString::fromUtf8(c.country), QString::fromUtf8(c.name)),
            url);
    }
}
