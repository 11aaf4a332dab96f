// Directions, contact and Tripadvisor links reach the desktop only through
// the installed URL launcher, and only for the schemes meant for people.

#include "api/deployment.h"
#include "location/contact_launch.h"
#include "location/directions.h"
#include "location/tripadvisor.h"
#include "support/local_server.h"
#include "support/qt_print.h"
#include "support/recording_launcher.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

TEST(ContactLinks, DirectionsCarryFiveDecimalsOnTheDeploymentsHost)
{
    // The base ends in a slash, and the expected links still have a single one before "maps".
    qputenv("KESTROVANE_DIRECTIONS_BASE_URL", "https://maps.example/");
    Deployment::reload();
    // Coordinates are rounded to five decimals, not cut off: -3.123456 becomes -3.12346 and
    // 179.999996 becomes 180.00000. Trailing zeros stay, and a tiny negative value keeps its sign.
    const struct
    {
        const char *name;
        double latitude, longitude;
        const char *destination;
    } cases[] = {
        {"Blue Lagoon", 52.1, 4.3, "52.10000,4.30000"},
        {"", 52.1, 4.3, "52.10000,4.30000"}, // the name never enters the address
        {"Tiny", 1e-7, -1e-7, "0.00000,-0.00000"}, // fixed notation, never an exponent
        {"Rounding", -3.123456, 4.000004, "-3.12346,4.00000"},
        {"Far", 51.5, 179.999996, "51.50000,180.00000"},
    };
    for (const auto &c : cases) {
        // A new launcher for each row keeps the count below to this row's link.
        RecordingLauncher launcher;
        EXPECT_TRUE(run(openSiteDirections(QString::fromUtf8(c.name), c.latitude, c.longitude))) << c.name;
        // Has to stop the test on failure, because the next lines read the first entry.
        ASSERT_EQ(launcher.opened.size(), 1) << c.name;
        EXPECT_EQ(launcher.opened[0].toString(),
            QStringLiteral("https://maps.example/maps/dir/?api=1&destination=") + QLatin1String(c.destination))
            << c.name;
        EXPECT_FALSE(QUrlQuery(launcher.opened[0]).queryItemValue(QStringLiteral("destination")).contains(u'e'))
            << c.name;
    }
    qunsetenv("KESTROVANE_DIRECTIONS_BASE_URL");
    Deployment::reload();
}

TEST(ContactLinks, OnlyPeoplesSchemesAreLaunchedAndTheLaunchersAnswerIsPassedOn)
{
    const struct
    {
        const char *uri;
        bool launched;
    } cases[] = {
        {"mailto:anna@reef.example", true},
        {"tel:+31201234567", true},
        {"https://reef.example/contact", true},
        {"http://reef.example/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"x-scheme-handler:anything", false},
        {"data:text/html,hi", false},
        {"https://", false},
        {"mailto:", false},
        {"/relative/path", false},
    };
    for (const auto &c : cases) {
        RecordingLauncher launcher;
        EXPECT_EQ(run(launchContactUri(QUrl(QString::fromLatin1(c.uri)))), c.launched) << c.uri;
        // A false result alone would not tell a refused scheme from a launcher that failed; the
        // empty list shows that the address was never handed over.
        EXPECT_EQ(launcher.opened.size(), c.launched ? 1 : 0) << c.uri;
        if (c.launched) {
            EXPECT_EQ(launcher.opened[0], QUrl(QString::fromLatin1(c.uri))) << "opened unchanged";
        }
    }
    // This launcher records the address but answers false. One recorded entry together with a
    // false result shows that the answer comes from the launcher, not from the scheme check.
    RecordingLauncher refusing(false);
    EXPECT_FALSE(run(launchContactUri(QUrl(QStringLiteral("https://reef.example/")))));
    EXPECT_EQ(refusing.opened.size(), 1);
}

TEST(ContactLinks, MailAndPhoneLinksAreBuiltFromCheckedText)
{
    // Blanks, brackets, dashes and dots are dropped and a leading plus is kept. There is no link
    // for a number as short as "12", for a plus after the first digit, for other characters such
    // as ";", or for digits outside ASCII, as in the last row. A null tel means no link is
    // expected.
    const struct
    {
        const char *text, *tel;
    } phones[] = {
        {" +31 (20) 123-45.67 ", "tel:+31201234567"},
        {"0612345678", "tel:0612345678"},
        {"12", nullptr},
        {"+31 20 ; rm -rf", nullptr},
        {"1+2345", nullptr},
        {"06\u0663\u0664", nullptr},
    };
    for (const auto &p : phones) {
        const std::optional<QUrl> uri = phoneUriFrom(QString::fromUtf8(p.text));
        const QString got = uri ? uri->toString() : QStringLiteral("none");
        EXPECT_EQ(got, p.tel ? QString::fromLatin1(p.tel) : QStringLiteral("none")) << p.text;
    }
    // An empty optional never equals a URL, so this also fails when no link is built.
    EXPECT_EQ(mailUriFrom(QStringLiteral(" anna@reef.example ")), QUrl(QStringLiteral("mailto:anna@reef.example")));
    EXPECT_FALSE(mailUriFrom(QStringLiteral("anna reef")));
    EXPECT_FALSE(mailUriFrom(QStringLiteral("")));
}

TEST(ContactLinks, TripadvisorOpensThroughTheLauncher)
{
    RecordingLauncher launcher;
    // The order here is country, site, region, while tripadvisorOpenUri() below takes region,
    // country, site. All three are strings, so the compiler does not notice a swap.
    EXPECT_TRUE(
        run(openTripadvisor(QStringLiteral("Netherlands"), QStringLiteral("Blue Lagoon"), QStringLiteral("Zeeland"))));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened[0],
        tripadvisorOpenUri(QStringLiteral("Zeeland"), QStringLiteral("Netherlands"), QStringLiteral("Blue Lagoon")));
    // QUrlQuery leaves "+" as it is instead of reading it as a space, so it is replaced before
    // comparing. The search words run from the site to the region to the country.
    EXPECT_EQ(QUrlQuery(launcher.opened[0]).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).replace(u'+', u' '),
        QStringLiteral("Blue Lagoon Zeeland Netherlands"));
}
