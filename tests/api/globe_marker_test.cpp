/*
 * Checks how a globe marker is read from JSON, how its copies share storage, and how its origin is
 * put into words. The reading test sends JSON text through one helper and looks at the fields with
 * the arrow operator; the copying test then changes a copy through edit(). The wording test takes
 * no JSON: it fills a fields aggregate directly, and it binds English first because its expected
 * labels are English.
 */
#include "api/globe_marker.h"
#include "api/json.h"
#include "l10n/ui_copy.h"

#include <gtest/gtest.h>

namespace {

// Parses and reads in one expression and catches nothing, so a JsonTypeError reaches the
// EXPECT_THROW of the broken bodies below.
GlobeMarker marker(const char *json)
{
    return GlobeMarker::fromJson(json::parseObject(QByteArray(json)));
}

} // namespace

TEST(GlobeMarker, ReadsDefaultsAndRefusesMistypedMembers)
{
    // The longitude is written as the whole number -3, so this also shows that a coordinate needs
    // no decimal point.
    const GlobeMarker plain = marker(R"({"site_id":"s1","layer":"own","lat":12.5,"lon":-3,"label":"Reef"})");
    EXPECT_EQ(plain->siteId, "s1");
    EXPECT_EQ(plain->position, (LatLng{12.5, -3}));
    EXPECT_EQ(plain->diveCount, 0);
    // The two counts default differently: a missing clustered reads as 1, a missing dive_count as
    // 0.
    EXPECT_EQ(plain->clustered, 1);
    EXPECT_FALSE(plain->clusterLevel);

    const GlobeMarker full = marker(R"({"site_id":"s2","layer":"external","lat":1,"lon":2,"label":"Wall",
        "dive_count":4,"clustered":7,"cluster_id":"c9","cluster_level":3,"last_dive_at":"not a date",
        "source":"opendivemap"})");
    EXPECT_EQ(full->clustered, 7);
    EXPECT_EQ(full->clusterLevel, 3);
    EXPECT_FALSE(full->lastDiveAt) << "a text that is no instant reads as none";
    EXPECT_EQ(full->externalSource, "opendivemap") << "'source' stands in for a missing 'external_source'";

    // Every member, in an order of its own.
    const GlobeMarker every = marker(R"({"buddy_name":"Mara","region":"Sinai","country_code":"EG",
        "last_dive_at":"2024-05-01T09:30:00Z","parent_id":"p1","cluster_level":2,"cluster_id":"c1","clustered":3,
        "photo_url":"https://m.example/p","dive_count":9,"label":"Bells","lon":34.5,"lat":28.5,"layer":"other",
        "site_id":"s3","external_source":"quornelby","source":"opendivemap"})");
    EXPECT_EQ(every->siteId, "s3");
    EXPECT_EQ(every->layer, "other");
    EXPECT_EQ(every->label, "Bells");
    EXPECT_EQ(every->position, (LatLng{28.5, 34.5}));
    EXPECT_EQ(every->diveCount, 9);
    EXPECT_EQ(every->photoUrl, "https://m.example/p");
    EXPECT_EQ(every->clustered, 3);
    EXPECT_EQ(every->clusterId, "c1");
    EXPECT_EQ(every->clusterLevel, 2);
    EXPECT_EQ(every->parentId, "p1");
    EXPECT_EQ(every->lastDiveAt, QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(every->countryCode, "EG");
    EXPECT_EQ(every->region, "Sinai");
    EXPECT_EQ(every->externalSource, "quornelby") << "'external_source' wins over 'source'";
    EXPECT_EQ(every->buddyName, "Mara");

    // Each body has a single flaw, so a failing row points at one member. A dive_count of 2.5 is
    // refused, not cut to 2, and a last_dive_at of 5 throws although an unreadable text there
    // reads as none.
    for (const char *broken : {
             R"({"layer":"own","lat":1,"lon":2,"label":"x"})", // no site id
             R"({"site_id":"s","layer":"own","lon":2,"label":"x"})", // no latitude
             R"({"site_id":"s","layer":"own","lat":1,"lon":2,"label":"x","dive_count":"3"})",
             R"({"site_id":"s","layer":"own","lat":1,"lon":2,"label":"x","dive_count":2.5})",
             R"({"site_id":"s","layer":"own","lat":1,"lon":2,"label":"x","last_dive_at":5})",
             R"({"site_id":"s","layer":"own","lat":1,"lon":2,"label":7})",
             R"({"site_id":"s","layer":"own","lat":1,"lon":2,"label":"x","region":[]})",
             R"({"site_id":"s","layer":"own","lat":1,"lon":"2","label":"x"})",
         })
        EXPECT_THROW(marker(broken), json::JsonTypeError) << broken;
}

TEST(GlobeMarker, CopiesAreValuesThatShareTheirFieldsUntilOneIsChanged)
{
    const GlobeMarker original = marker(R"({"site_id":"s1","layer":"own","lat":1,"lon":2,"label":"Reef"})");
    GlobeMarker copy = original;
    // Compares addresses, not contents: two equal but separate sets of fields would fail here.
    EXPECT_EQ(&*copy, &*original) << "a copy shares the fields";
    // The write must land in fields of the copy's own, or the original would read Wall too. The
    // second edit() has to keep what the first one wrote.
    copy.edit().label = QStringLiteral("Wall");
    copy.edit().clustered = 4;
    EXPECT_EQ(original->label, "Reef");
    EXPECT_EQ(original->clustered, 1);
    EXPECT_EQ(copy->label, "Wall");
    EXPECT_EQ(copy->siteId, "s1");
}

TEST(GlobeMarker, SourceLabelNamesWhereTheMarkerComesFrom)
{
    UiCopy::bind(QStringLiteral("en"));
    // Names are trimmed, so a buddy of blanks leaves plain "Buddy". Known sources match in any
    // case, while an unknown one is shown in lower case: " ReefBase " becomes "reefbase". An own
    // marker ignores its source.
    const struct
    {
        const char *layer;
        std::optional<QString> buddy;
        std::optional<QString> source;
        const char *label;
    } cases[] = {
        {"own", std::nullopt, QStringLiteral("quornelby"), "Own logbook"},
        {"other", QStringLiteral("  Mia "), std::nullopt, "Buddy · Mia"},
        {"other", QStringLiteral("   "), std::nullopt, "Buddy"},
        {"external", std::nullopt, QStringLiteral(" QuornelBy"), "Source: Quornelby"},
        {"external", std::nullopt, QStringLiteral("opendivemap"), "Source: OpenDiveMap"},
        {"external", std::nullopt, QStringLiteral("OpenDeepMap"), "Source: OpenDeepMap"},
        {"external", std::nullopt, QStringLiteral(" Catalog "), "Source: catalogue"},
        {"external", std::nullopt, std::nullopt, "Source: catalogue"},
        {"external", std::nullopt, QStringLiteral(" ReefBase "), "Source: reefbase"},
        {"Own", std::nullopt, std::nullopt, "Source: catalogue"}, // layers compare exactly
    };
    for (const auto &c : cases) {
        // The aggregate converts to a marker by itself; fields not named here keep their defaults.
        const GlobeMarker m
            = GlobeMarkerFields{.layer = QString::fromUtf8(c.layer), .externalSource = c.source, .buddyName = c.buddy};
        EXPECT_EQ(m.sourceLabel(), QString::fromUtf8(c.label))
            << c.layer << " " << c.source.value_or("-").toStdString();
    }
}
