// The dive editor's site look-ups against the local API server: one site with
// its details, and its marine life, on the demo logbook's sites.

#include "api/http_api.h"
#include "api/site_detail.h"
#include "api/user_site.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

namespace {

class SiteDetailCallsTest : public SignedInServerTest
{
};

TEST_F(SiteDetailCallsTest, DemoSitesCarryDetailsAndLifeSeededOnce)
{
    server->seedDemoLogbook(demoEmail);
    const QList<UserSite> sites = run(api->listMySites(token));
    ASSERT_FALSE(sites.isEmpty());
    const UserSite *salt = nullptr;
    for (const UserSite &site : sites) {
        if (site.name == QLatin1String("Blue Hole Dahab"))
            salt = &site;
    }
    ASSERT_TRUE(salt);
    const SiteDetail site = run(api->getSite(token, salt->id));
    EXPECT_EQ(site.name, QStringLiteral("Blue Hole Dahab"));
    EXPECT_EQ(site.source, QStringLiteral("own"));
    EXPECT_EQ(site.countryCode, QStringLiteral("EG"));
    EXPECT_TRUE(site.catalogNotes && site.catalogNotes->startsWith(QStringLiteral("Blue Hole Dahab is")));
    EXPECT_TRUE(site.meanDepthM && site.meanVisibilityM && site.typicalCurrent);
    EXPECT_TRUE(site.conditions.airTempC && site.conditions.surfaceTempC && site.conditions.weatherLabel);
    EXPECT_TRUE(site.heroUrl);
    EXPECT_EQ(site.gallery.size(), 2);

    const SiteLife life = run(api->getSiteLife(token, salt->id));
    EXPECT_GE(life.animals.size(), 10);
    EXPECT_GE(life.plants.size(), 10);
    EXPECT_EQ(life.plants.first().kingdom, QStringLiteral("plantae"));

    // Seeding again changes nothing.
    server->seedDemoLogbook(demoEmail);
    const SiteLife again = run(api->getSiteLife(token, salt->id));
    EXPECT_EQ(again.animals.size(), life.animals.size());
    EXPECT_EQ(again.plants.size(), life.plants.size());
    EXPECT_EQ(run(api->getSite(token, salt->id)).catalogNotes, site.catalogNotes);

    // Another diver's site or an unknown id is no site.
    EXPECT_EQ(failureOf(api->getSite(token, QStringLiteral("no-such-site"))).status(), 404);
    EXPECT_TRUE(run(api->getSiteLife(token, QStringLiteral("no-such-site"))).isEmpty());
}

} // namespace
