// What the sites, dive centres, buddies and groups tabs list for a search,
// the texts of their rows, and row picking on the logbook's state.

#include "features/logbook/state/logbook_rows.h"

#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "support/fake_clock.h"
#include "support/local_server.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Works on any list whose records have a name, so one helper serves sites, dive centres and
// groups. The order is kept, which lets the tests check sorting too.
QStringList names(const auto &records)
{
    QStringList out;
    for (const auto &record : records)
        out.append(record.name);
    return out;
}

// The id equals the name, and country is a code such as "NL", not a name. Latitude and longitude
// stay unset, so a site made here has no position of its own until a test gives it one.
UserSite siteOf(const char *name, std::optional<QString> country, std::optional<QString> region)
{
    UserSite site;
    site.id = QString::fromUtf8(name);
    site.name = QString::fromUtf8(name);
    site.countryCode = std::move(country);
    site.region = std::move(region);
    return site;
}

class LogbookRowsTest : public ::testing::Test
{
protected:
    // Country names and the word "dives" come from the bound language, so it is set again before
    // each test, whatever an earlier one left behind.
    void SetUp() override { UiCopy::bind(QStringLiteral("en")); }
};

TEST_F(LogbookRowsTest, SitesAreFoundByNameRegionOrCountryAndSortedByName)
{
    const QList<UserSite> sites{siteOf("zeelandbrug", QStringLiteral("NL"), QStringLiteral("Oosterschelde")),
        siteOf("Blue Hole", QStringLiteral("EG"), QStringLiteral("South Sinai")),
        siteOf("Silfra", QStringLiteral("IS"), std::nullopt)};
    // The last argument is the direction: true lists from A to Z, false the exact reverse. An
    // empty query keeps every site.
    EXPECT_EQ(
        names(logbook_rows::visibleSites(sites, QString(), true)), (QStringList{"Blue Hole", "Silfra", "zeelandbrug"}));
    EXPECT_EQ(names(logbook_rows::visibleSites(sites, QString(), false)),
        (QStringList{"zeelandbrug", "Silfra", "Blue Hole"}));
    // The country's name finds the site though neither name nor region holds it.
    EXPECT_EQ(names(logbook_rows::visibleSites(sites, QStringLiteral("  Egypt "), true)), QStringList{"Blue Hole"});
    // Case is ignored and the text may sit anywhere in the field: "SCHELDE" is found at the end of
    // "Oosterschelde".
    EXPECT_EQ(names(logbook_rows::visibleSites(sites, QStringLiteral("SCHELDE"), true)), QStringList{"zeelandbrug"});
    EXPECT_TRUE(logbook_rows::visibleSites(sites, QStringLiteral("atlantis"), true).isEmpty());

    // Index 2 is Silfra in the unsorted list, the one site without a region.
    UserSite counted = sites[2];
    counted.diveCount = 3;
    EXPECT_EQ(logbook_rows::siteSubtitle(counted), QStringLiteral("3 dives")) << "no separator without a region";
    counted.region = QStringLiteral("Þingvellir");
    EXPECT_EQ(logbook_rows::siteSubtitle(counted), QStringLiteral("Þingvellir · 3 dives"));
}

TEST_F(LogbookRowsTest, DiveCentresByTheirFieldsOrTheCountryOfTheAddressesLastLine)
{
    DiveSchool inAddress;
    inAddress.name = QStringLiteral("Reef Riders");
    inAddress.address = QStringLiteral("Harbour Road 1\nKralendijk\nEgypt");
    DiveSchool earlierLine;
    earlierLine.name = QStringLiteral("Old Town Divers");
    earlierLine.address = QStringLiteral("Egypt Street 4\nValletta");
    DiveSchool agency;
    agency.name = QStringLiteral("Blue Planet");
    agency.agencyNumber = QStringLiteral("PADI-77");
    const QList<DiveSchool> schools{inAddress, earlierLine, agency};
    // Both addresses contain "Egypt", but only Reef Riders has it as the last line, where the
    // country is read from. In the other it is part of a street name, so a plain search through
    // the whole address would wrongly add Old Town Divers.
    EXPECT_EQ(
        names(logbook_rows::visibleSchools(schools, QStringLiteral("egypt"), true)), (QStringList{"Reef Riders"}));
    EXPECT_EQ(names(logbook_rows::visibleSchools(schools, QStringLiteral("padi-7"), true)), QStringList{"Blue Planet"});

    // A rating of 0 is treated like no rating and gives an empty text, never "0/5".
    const struct
    {
        std::optional<qint64> rating;
        const char *text;
    } ratings[] = {{std::nullopt, ""}, {0, ""}, {4, "4/5"}, {5, "5/5"}};
    for (const auto &c : ratings) {
        DiveSchool school;
        school.rating = c.rating;
        EXPECT_EQ(logbook_rows::schoolRating(school), QString::fromLatin1(c.text));
    }
    DiveSchool placed;
    placed.city = QStringLiteral("Dahab");
    placed.country = QStringLiteral("Egypt");
    placed.diveCount = 12;
    EXPECT_EQ(logbook_rows::schoolSubtitle(placed), QStringLiteral("Dahab · Egypt · 12 dives"));
    // A known code is turned into the country's name, so "EG" and "Egypt" read the same. Text that
    // is neither, like "Atlantis" below, is shown as it was entered.
    placed.country = QStringLiteral("EG"); // as the centre editor saves it
    EXPECT_EQ(logbook_rows::schoolSubtitle(placed), QStringLiteral("Dahab · Egypt · 12 dives"));
    placed.country = QStringLiteral("Atlantis");
    EXPECT_EQ(logbook_rows::schoolSubtitle(placed), QStringLiteral("Dahab · Atlantis · 12 dives"));
}

TEST_F(LogbookRowsTest, BuddiesByNameMailCityCountryCertificationOrPhoneButNotWorkPhone)
{
    BuddyFiche card;
    card.id = QStringLiteral("b1");
    card.name = QStringLiteral("Mara Lindqvist");
    card.email = QStringLiteral("mara@example.com");
    card.city = QStringLiteral("Göteborg");
    card.country = QStringLiteral("Sweden");
    card.certification = QStringLiteral("Divemaster");
    card.phone = QStringLiteral("+46 31 555 0101");
    card.phoneWork = QStringLiteral("+46 31 999 7777");
    const QList<BuddyFiche> cards{card};
    // Each query fits just one field of the card, in the order name, mail, city, country,
    // certification and phone, so a field dropped from the search shows up as its own failure.
    for (const char *hit : {"lindq", "MARA@EXAMPLE", "göteborg", "swed", "divemaster", "555 01"})
        EXPECT_EQ(logbook_rows::visibleBuddies(cards, QString::fromUtf8(hit), true).size(), 1) << hit;
    // These digits occur only in phoneWork, so an empty result proves that field is left out of
    // the search.
    EXPECT_TRUE(logbook_rows::visibleBuddies(cards, QStringLiteral("999 77"), true).isEmpty());

    // The country and phone can be searched but are not shown in the subtitle.
    EXPECT_EQ(logbook_rows::buddySubtitle(card), QStringLiteral("Divemaster · Göteborg · mara@example.com"));
    card.linkedUserId = QStringLiteral("u2");
    // The expected prefix is read from UiCopy, so rewording that text does not break the test.
    EXPECT_EQ(logbook_rows::buddySubtitle(card),
        UiCopy::t("linkedAccount") + QStringLiteral(" · Divemaster · Göteborg · mara@example.com"));
    BuddyFiche bare;
    bare.name = QStringLiteral("Only A Name");
    // With nothing but a name the subtitle is empty, without a stray separator.
    EXPECT_EQ(logbook_rows::buddySubtitle(bare), QString());
}

TEST_F(LogbookRowsTest, GroupsByNameTaglineOrRegion)
{
    GroupCard wrecks;
    wrecks.name = QStringLiteral("Wreck Club");
    wrecks.tagline = QStringLiteral("Steel and silt");
    GroupCard lake;
    lake.name = QStringLiteral("Lake Divers");
    lake.region = QStringLiteral("Utrecht");
    const QList<GroupCard> groups{wrecks, lake};
    // "silt" occurs only in the first group's tagline and "utrecht" only in the second's region.
    // Each group lacks the field the other is found by, so an unset field must simply not match.
    EXPECT_EQ(names(logbook_rows::visibleGroups(groups, QStringLiteral("silt"), true)), QStringList{"Wreck Club"});
    EXPECT_EQ(names(logbook_rows::visibleGroups(groups, QStringLiteral("utrecht"), true)), QStringList{"Lake Divers"});
    EXPECT_TRUE(logbook_rows::visibleGroups(groups, QStringLiteral("cave"), true).isEmpty());
}

TEST_F(LogbookRowsTest, LinkedDivesNameTheFirstEight)
{
    QList<DiveListItem> dives;
    for (int i = 1; i <= 10; ++i) {
        DiveListItem dive;
        dive.id = QString::number(i);
        // The second dive gets no number, which has to show as a dash and not shift the numbers
        // after it.
        if (i != 2)
            dive.number = i;
        dive.startedAt = QDateTime(QDate(2024, 5, i), QTime(9, 0));
        dives.append(dive);
    }
    const QStringList lines = logbook_rows::linkedDiveLines(dives).split(QLatin1Char('\n'));
    // Ten dives go in and eight lines come out; the last two are dropped without a line to say so.
    ASSERT_EQ(lines.size(), 8);
    // The space after the number matters: without it "#1" would also accept a line for dive 10.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("#1 ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("#— ")));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("#8 ")));
}

// The base fixture supplies the api and signIn() that a LogbookState is built from.
class RowPickingTest : public SignedInServerTest
{
};

TEST_F(RowPickingTest, OnlyAnotherRowChangesThePickAndActivationRunsGlobeThenOpen)
{
    // Declared before the state that is built with it, so it is destroyed after it.
    FakeClock clock;
    LogbookState state(*api, signIn(), clock);
    QSignalSpy changes(&state, &LogbookState::changed);
    EXPECT_FALSE(state.isPicked(QStringLiteral("operator"), QStringLiteral("o1")));

    QStringList ran;
    // activateRow takes the id first and then the kind, while isPicked and pickRow take the kind
    // first. Both are strings, so the compiler will not notice a swap. The globe action is the
    // last argument but runs before open.
    state.activateRow(
        QStringLiteral("o1"), QStringLiteral("operator"), [&] { ran.append(QStringLiteral("open")); },
        [&] { ran.append(QStringLiteral("globe")); });
    EXPECT_EQ(ran, (QStringList{"globe", "open"}));
    EXPECT_TRUE(state.isPicked(QStringLiteral("operator"), QStringLiteral("o1")));
    EXPECT_EQ(changes.size(), 1);

    // The same row again: the actions run, the page is not rebuilt.
    state.activateRow(
        QStringLiteral("o1"), QStringLiteral("operator"), [&] { ran.append(QStringLiteral("open")); }, {});
    // Two entries from the first activation plus one "open" make three. The empty globe action is
    // skipped, not called.
    EXPECT_EQ(ran.size(), 3);
    EXPECT_EQ(changes.size(), 1);

    // Tabs and searches leave it; a row of another kind takes it.
    state.setQuery(QStringLiteral("zzz"));
    state.setTab(3);
    EXPECT_TRUE(state.isPicked(QStringLiteral("operator"), QStringLiteral("o1")));
    // The id is the same and only the kind differs, so a pick is the pair of both. There is one
    // pick for all kinds, and the dive's replaces the operator's.
    state.pickRow(QStringLiteral("dive"), QStringLiteral("o1"));
    EXPECT_FALSE(state.isPicked(QStringLiteral("operator"), QStringLiteral("o1")));
    EXPECT_TRUE(state.isPicked(QStringLiteral("dive"), QStringLiteral("o1")));
}

TEST_F(RowPickingTest, ASiteIsActiveByTheGlobeAndPlaceableByPositionOrMarker)
{
    FakeClock clock;
    LogbookState state(*api, signIn(), clock);
    const UserSite far = siteOf("Nowhere", std::nullopt, std::nullopt);
    UserSite placed = siteOf("Somewhere", std::nullopt, std::nullopt);
    placed.latitude = 12.1;
    placed.longitude = -68.3;
    EXPECT_FALSE(state.isActiveSite(placed)) << "without a globe";
    // No globe is attached yet, so being placeable depends on the site's own coordinates and not
    // on a globe being there.
    EXPECT_TRUE(state.canPlaceOnGlobe(placed));
    EXPECT_FALSE(state.canPlaceOnGlobe(far));

    GlobeSelectionController globe;
    state.attachGlobe(&globe);
    // Highlighting a site without a position leaves the globe's selection unset instead of
    // selecting some default point.
    state.highlightSite(far);
    EXPECT_FALSE(globe.selection().has_value()) << "nothing to put on the globe";
    state.highlightSite(placed);
    EXPECT_TRUE(state.isActiveSite(placed));
    EXPECT_FALSE(state.isActiveSite(far));
    // Picking marks the row but leaves the globe's selection alone, so the two states can point at
    // different sites.
    state.pickRow(QStringLiteral("site"), far.id);
    EXPECT_FALSE(state.isActiveSite(far)) << "picked is not active";
}

} // namespace
