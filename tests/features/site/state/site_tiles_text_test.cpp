// The texts of the site page's dive and share tiles and of its community
// board: who dived along, the facts line, a share's line and the board's chips.

#include "features/site/state/site_tiles_text.h"

#include "l10n/ui_copy.h"

#include <gtest/gtest.h>

namespace {

// Holds the tile, board and life-row texts as whole strings, so separators, spacing and order
// count as much as the words. For a dive the people are worked out first and the same result is
// handed to the facts line, which prints their names last. A card made here has an id to be
// matched by and a name to be shown. The tests bind English themselves and put nothing back, which
// is enough as long as they all expect English.
BuddyFiche fiche(const char *id, const char *name)
{
    BuddyFiche f;
    f.id = QString::fromLatin1(id);
    f.name = QString::fromUtf8(name);
    return f;
}

TEST(SiteDiveTiles, CompanionsAndFactsLine)
{
    UiCopy::bind(QStringLiteral("en"));
    const QList<BuddyFiche> fiches{fiche("a", "Ann")};
    // A companion's name comes from the card with that id, then from the dive's own name at the
    // same position, then from the word "Buddy". With ids a and b, names Anna and Bob and a card
    // for a alone, the result is Ann and Bob. Without ids the dive's names are used as they are.
    const struct
    {
        const char *name;
        QStringList ids;
        QStringList names;
        std::optional<double> depth;
        std::optional<qint64> seconds;
        QStringList people;
        const char *facts;
    } cases[] = {
        {"card for a, none for b", {"a", "b"}, {}, 18.0, 1530, {"Ann", "Buddy"}, "18.0 m  ·  26 min  ·  Ann, Buddy"},
        {"card names win over the dive's names", {"a", "b"}, {"Anna", "Bob"}, std::nullopt, 1529, {"Ann", "Bob"},
            "25 min  ·  Ann, Bob"},
        {"names without ids", {}, {"Ann", "Bob"}, 12.35, std::nullopt, {"Ann", "Bob"}, "12.35 m  ·  Ann, Bob"},
        {"nothing at all", {}, {}, std::nullopt, std::nullopt, {}, ""},
        {"five companions", {}, {"A", "B", "C", "D", "E"}, std::nullopt, std::nullopt, {"A", "B", "C", "D", "E"},
            "A, B, C, D, E"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DiveListItem dive;
        dive.buddyIds = c.ids;
        dive.buddyNames = c.names;
        dive.maxDepthM = c.depth;
        dive.durationS = c.seconds;
        const QList<SiteDivePerson> people = peopleForDive(dive, fiches);
        QStringList names;
        for (const SiteDivePerson &person : people)
            names.append(person.name);
        EXPECT_EQ(names, c.people);
        // Seconds round to the nearest minute: 1530 is 25.5 and gives 26, 1529 gives 25. A missing
        // part takes its separator with it, so a dive with nothing known gives an empty line.
        EXPECT_EQ(diveFactsLine(dive, people), QString::fromUtf8(c.facts));
    }
}

TEST(SiteDiveTiles, SignOffRolesAndShareLines)
{
    UiCopy::bind(QStringLiteral("en"));
    EXPECT_EQ(signOffTooltip({QStringLiteral("instructor"), QStringLiteral("divemaster"), QStringLiteral("buddy")}),
        QStringLiteral("Sign-off: instructor, divemaster, buddy"));
    // An empty name has no first letter to take, so a question mark stands in.
    EXPECT_EQ(shareInitial(QString()), QStringLiteral("?"));
    EXPECT_EQ(shareInitial(QStringLiteral("Mara")), QStringLiteral("M"));
    SiteShare share;
    share.diveCount = 3;
    // Without a depth the line ends after the count, with no loose separator.
    EXPECT_EQ(shareLine(share), QStringLiteral("3 dives"));
    share.lastMaxDepthM = 21.0;
    EXPECT_EQ(shareLine(share), QStringLiteral("3 dives  ·  21.0 m"));
}

TEST(SiteBoardChips, ChipsInOrderAndTheSuppressionLine)
{
    UiCopy::bind(QStringLiteral("en"));
    SiteBoard counted;
    counted.suppressed = true;
    counted.logCount = 5;
    EXPECT_EQ(boardChipTexts(counted, false), QStringList{QStringLiteral("5 anonymous logs")});
    // The flag alone does not bring up the suppression line: a board that still has a log count
    // shows the count instead.
    EXPECT_FALSE(boardShowsSuppressed(counted));

    SiteBoard withheld;
    withheld.suppressed = true;
    withheld.ownLogCount = 2;
    EXPECT_TRUE(boardShowsSuppressed(withheld));
    // The reader's own logs stay visible when the board is withheld.
    EXPECT_EQ(boardChipTexts(withheld, false), QStringList{QStringLiteral("2 of yours")});

    SiteBoard bands;
    bands.visibilityBands = {{QStringLiteral("10–20 m")}};
    bands.waterTempBands = {{QStringLiteral("10–15 °C")}};
    const QStringList fahrenheit = boardChipTexts(bands, true);
    // The size is asserted first because the lines below index into the list.
    ASSERT_EQ(fahrenheit.size(), 2);
    EXPECT_EQ(fahrenheit[0], QStringLiteral("visibility 10–20 m"));
    // Both ends of the band are converted: 10 °C is 50 °F and 15 °C is 59 °F. The same switch
    // leaves the visibility band above in metres.
    EXPECT_EQ(fahrenheit[1], QStringLiteral("water 50–59 °F"));
}

TEST(SiteLifeRows, TitleAndCountLine)
{
    UiCopy::bind(QStringLiteral("en"));
    SiteLifeItem item;
    item.taxon.scientificName = QStringLiteral("Chelonia mydas");
    item.taxon.kingdom = QStringLiteral("Animalia");
    EXPECT_EQ(lifeTitle(item.taxon), QStringLiteral("Chelonia mydas"));
    item.taxon.vernacularEn = QStringLiteral("Green turtle");
    EXPECT_EQ(lifeTitle(item.taxon), QStringLiteral("Green turtle"));
    item.taxon.vernacularNl = QStringLiteral("Soepschildpad");
    // The Dutch name wins over the English one although English is bound, and the scientific name
    // is the last resort.
    EXPECT_EQ(lifeTitle(item.taxon), QStringLiteral("Soepschildpad"));
    // With no score the line falls back to the kingdom's label; a score replaces it.
    EXPECT_EQ(lifeCountLine(item), item.taxon.kingdomLabel());
    item.score = 14;
    EXPECT_EQ(lifeCountLine(item), QStringLiteral("14 sightings"));
}

} // namespace
