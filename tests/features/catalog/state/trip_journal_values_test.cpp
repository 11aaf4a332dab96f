// What the journal shows of a day: its moments, cover, title and photo
// count, a moment row's texts, the dives the picker offers and where the
// card strip jumps.

#include "data/format.h"
#include "features/catalog/state/trip_journal_values.h"
#include "l10n/ui_copy.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

namespace {

// Test input for one moment. It is an aggregate filled by position, so a case can stop after cover
// and leave title and place as "". Reordering the fields would silently change what the braced
// lists below mean.
struct MomentSpec
{
    const char *id;
    const char *kind;
    qint64 photos;
    const char *cover; // nullptr: none
    const char *title = "";
    const char *place = "";
};

TripMoment moment(const MomentSpec &spec)
{
    TripMoment m;
    m.id = QString::fromLatin1(spec.id);
    m.kind = QString::fromLatin1(spec.kind);
    m.photoCount = spec.photos;
    // A nullptr leaves coverUrl as TripMoment sets it up, while "" stores an empty string. The
    // last cover case uses one of each and expects no cover from either.
    if (spec.cover)
        m.coverUrl = QString::fromLatin1(spec.cover);
    m.title = QString::fromLatin1(spec.title);
    if (*spec.place)
        m.place = QString::fromLatin1(spec.place);
    // The moments built here share this instant, so where a test depends on which moment comes
    // first, it is the order of the list that decides.
    m.occurredAt = QDateTime(QDate(2023, 10, 9), QTime(15, 30), Qt::UTC);
    return m;
}

// Keeps the order of the braces, which matters because a day card takes its title from the first
// moment and a cover can be chosen by position.
QList<TripMoment> moments(std::initializer_list<MomentSpec> specs)
{
    QList<TripMoment> list;
    for (const MomentSpec &spec : specs)
        list.append(moment(spec));
    return list;
}

class TripJournalValuesTest : public ::testing::Test
{
protected:
    // The expected texts below, such as "Above water" and "2 photos", are the English copy, so the
    // language is bound before each test.
    void SetUp() override { UiCopy::bind(QStringLiteral("en")); }
};

} // namespace

// A dive that has both photos and a non-blank cover wins; otherwise the first non-blank cover in
// list order is taken, trimmed. In the second case the dive has no photos, and its cover is
// returned because it stands first, not because it is a dive. In the third the dive's four photos
// do not help, as its cover is blank.
TEST_F(TripJournalValuesTest, TheDayCoverPrefersADiveWithPhotos)
{
    const struct
    {
        const char *name;
        QList<TripMoment> day;
        std::optional<QString> cover;
    } cases[] = {
        {"a dive with photos beats an earlier surface cover",
            moments({{"s", "surface", 2, "/media/sun/content"}, {"d", "dive", 3, " /media/reef/content "}}),
            QStringLiteral("/media/reef/content")},
        {"a dive without photos does not count first",
            moments({{"d0", "dive", 0, "/media/empty/content"}, {"s", "surface", 1, "/media/sun/content"}}),
            QStringLiteral("/media/empty/content")},
        {"a blank cover is no cover",
            moments({{"d", "dive", 4, "  "}, {"s", "surface", 0, "https://cdn.example/a.jpg"}}),
            QStringLiteral("https://cdn.example/a.jpg")},
        {"nothing with a cover", moments({{"d", "dive", 2, nullptr}, {"s", "surface", 0, ""}}), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tripDayCoverUrl(c.day), c.cover) << c.name;
}

TEST_F(TripJournalValuesTest, ADayCardSumsPhotosAndFallsBackToItsDate)
{
    const QDate day(2023, 10, 9);
    // The photos add up over the day, 2 + 3 = 5, while the title comes from the first moment
    // alone, with its spaces trimmed.
    const TripJournalDayValues named
        = tripJournalDayValues(day, moments({{"a", "surface", 2, nullptr, "  Sunset  "}, {"b", "dive", 3, nullptr}}));
    EXPECT_EQ(named.title, QStringLiteral("Sunset"));
    EXPECT_EQ(named.photoCount, 5);
    EXPECT_EQ(named.date, tripMonthDay(day));
    EXPECT_FALSE(named.coverUrl);
    // A first moment with neither title nor place is titled by its date.
    const TripJournalDayValues unnamed
        = tripJournalDayValues(day, moments({{"a", "dive", 0, nullptr, "  ", ""}, {"b", "dive", 0, nullptr, "Reef"}}));
    // The second moment is titled "Reef", yet the card does not borrow it: a blank first title and
    // an empty place lead straight to the date.
    EXPECT_EQ(unnamed.title, unnamed.date);
    // Checks for the missing year and the present day number, which leaves the order of month and
    // day to the formatter.
    EXPECT_FALSE(unnamed.date.contains(QLatin1String("2023")));
    EXPECT_TRUE(unnamed.date.contains(QLatin1String("9")));
}

TEST_F(TripJournalValuesTest, AMomentRowNamesItselfAndCountsWhatItHas)
{
    const ScopedTimeZone zone("UTC0");
    TripMoment dive = moment({"m", "dive", 0, nullptr});
    EXPECT_EQ(tripMomentTitle(dive), QStringLiteral("Dive"));
    // The title falls back step by step: title, then place, then a word for the kind. Blanks count
    // as missing, so " " and " " end at the kind.
    EXPECT_EQ(tripMomentTitle(moment({"s", "surface", 0, nullptr, " ", " "})), QStringLiteral("Above water"));
    EXPECT_EQ(tripMomentTitle(moment({"s", "surface", 0, nullptr, "", "Hurghada"})), QStringLiteral("Hurghada"));
    // Built with the same formatter the expected subtitle relies on, so the checks below cover how
    // the parts are joined and not the date format.
    const QString time = formatDateTime(dive.occurredAt.toLocalTime());
    // Counts of zero add neither text nor a separator, leaving just the time.
    EXPECT_EQ(tripMomentSubtitle(dive), time);
    dive.photoCount = 2;
    dive.heartCount = 3;
    dive.commentCount = 1;
    EXPECT_EQ(tripMomentSubtitle(dive), time + QStringLiteral(" \u00B7 2 photos \u00B7 \u2665 3 \u00B7 \U0001F4AC 1"));
    // Its dive: the dive id, else its own.
    EXPECT_EQ(tripMomentDiveId(dive), QStringLiteral("m"));
    dive.diveId = QStringLiteral("d-7");
    EXPECT_EQ(tripMomentDiveId(dive), QStringLiteral("d-7"));
    // The verdict needs a dive moment and a false second argument; changing either one, as the
    // next two checks do, turns it off.
    EXPECT_TRUE(tripMomentUnlinkable(dive, false));
    EXPECT_FALSE(tripMomentUnlinkable(dive, true));
    EXPECT_FALSE(tripMomentUnlinkable(moment({"s", "surface", 0, nullptr}), false));
}

TEST_F(TripJournalValuesTest, ThePickerOffersDivesOfOtherTripsAndNone)
{
    // Site, trip and number are optionals so that a case can tell a missing value from an empty
    // one: dive "c" has a site name that is present but empty, "b" has none.
    const auto dive
        = [](const char *id, std::optional<QString> trip, std::optional<QString> site, std::optional<qint64> number) {
              DiveListItem d;
              d.id = QString::fromLatin1(id);
              d.tripId = trip;
              d.siteName = site;
              d.number = number;
              return d;
          };
    const QList<DiveListItem> dives{dive("a", QStringLiteral("t1"), QStringLiteral("Reef"), 1),
        dive("b", std::nullopt, std::nullopt, 12), dive("c", QStringLiteral("t2"), QString(), std::nullopt),
        dive("d", QStringLiteral("t1"), std::nullopt, 4)};
    // Dives "a" and "d" already belong to t1 and drop out. "b" has no trip and "c" belongs to t2,
    // so both stay, in their original order.
    const QList<DiveListItem> offered = tripAssignCandidates(dives, QStringLiteral("t1"));
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0].id, QStringLiteral("b"));
    EXPECT_EQ(offered[1].id, QStringLiteral("c"));
    EXPECT_EQ(tripPickerTitle(offered[0]), QStringLiteral("Dive 12"));
    // An empty site name stays empty rather than turning into the number.
    EXPECT_EQ(tripPickerTitle(offered[1]), QString());
    // With neither a site name nor a number, the bare word is left.
    EXPECT_EQ(tripPickerTitle(dive("e", std::nullopt, std::nullopt, std::nullopt)), QStringLiteral("Dive"));
}

TEST_F(TripJournalValuesTest, TheStripJumpsByWholeCardsWithinItsRange)
{
    const struct
    {
        // A card step is 178, as 3 gives 534. Index 9 would reach 1602 and is held at 900. With a
        // negative maximum the lower bound of 0 wins, so index 2 with -5 gives 0.
        int index, maxOffset, jump;
    } cases[] = {{0, 900, 0}, {3, 900, 534}, {9, 900, 900}, {2, -5, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(tripJournalStripJump(c.index, c.maxOffset), c.jump) << c.index << " of " << c.maxOffset;
}
