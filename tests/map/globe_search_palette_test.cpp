// What the search palette shows, from the hits alone: sections and caps, the
// suggestion strip, entry texts, the camera of a choice, and the stored
// recent searches.

#include "l10n/ui_copy.h"
#include "map/globe_camera.h"
#include "map/globe_search_palette.h"
#include "support/temp_settings.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <limits>

namespace {

// An argument left out leaves its field without a value rather than with an empty text. The
// strip's fallback key and the kind-less rows depend on siteId and layer being absent.
GlobeSearchHit hit(QString kind, QString label, std::optional<QString> layer = std::nullopt,
    std::optional<QString> siteId = std::nullopt, std::optional<QString> section = std::nullopt)
{
    GlobeSearchHit h;
    h.kind = std::move(kind);
    h.label = std::move(label);
    h.layer = std::move(layer);
    h.siteId = std::move(siteId);
    h.section = std::move(section);
    return h;
}

// The id is derived from the label, so two calls with the same label make the same site: "Canyon"
// gives "id-Canyon" each time. The tests on duplicates rely on this. The layer decides the
// section: "external" lands under Catalogue, "own" under Own logbook and "other" under Buddy.
GlobeSearchHit site(QString label, QString layer = QStringLiteral("external"))
{
    // The label is copied, not moved, because the id in the same call reads it too and the order
    // in which arguments are evaluated is not fixed.
    return hit(QStringLiteral("site"), label, layer, QStringLiteral("id-") + label);
}

// A place has neither layer nor site id, so duplicates among places can only be told by kind,
// label and country.
GlobeSearchHit place(QString label)
{
    return hit(QStringLiteral("place"), label);
}

// Both the kind and the usual layer are "operator". Passing another layer keeps the kind, which is
// how one centre can belong to two sections.
GlobeSearchHit centre(QString label, QString layer = QStringLiteral("operator"))
{
    return hit(QStringLiteral("operator"), label, layer, QStringLiteral("op-") + label);
}

// "# header" for a header row, the label for an entry.
QStringList shape(const QList<PaletteRow> &rows)
{
    QStringList out;
    // A header row is told apart first; the hit is read only on the other rows.
    for (const PaletteRow &row : rows)
        out << (row.isHeader() ? QStringLiteral("# ") + row.header : row.hit->label);
    return out;
}

// Comparing labels alone checks order, count and repeats; a difference in another field of a hit
// goes unnoticed here.
QStringList labels(const QList<GlobeSearchHit> &hits)
{
    QStringList out;
    for (const GlobeSearchHit &h : hits)
        out << h.label;
    return out;
}

// Section headers and source words come from the bound language. Binding English before each test
// also undoes the German that the entry text test leaves behind.
class GlobeSearchPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override { UiCopy::bind(QStringLiteral("en")); }
};

} // namespace

TEST_F(GlobeSearchPaletteTest, RowsComeInFixedSectionsWithTheirCaps)
{
    // The name is printed with a failed comparison, since the loop below gives no other hint which
    // case it was.
    struct Case
    {
        const char *name;
        QList<GlobeSearchHit> hits;
        QStringList rows;
    };
    // Sections pick hits independently, so showing a hit in one does not use it up for another. G1
    // is the fourth centre and falls to the cap of 3, yet its "external" layer still gives it a
    // row under Catalogue. A section without hits gets no header, so an empty answer gives no rows
    // at all.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"sections in order whatever the answer's order",
            {site(QStringLiteral("Buddy reef"), QStringLiteral("other")), place(QStringLiteral("Dahab")),
                site(QStringLiteral("Canyon")), site(QStringLiteral("Mine"), QStringLiteral("own"))},
            {QStringLiteral("# Own logbook"), QStringLiteral("Mine"), QStringLiteral("# Catalogue"),
                QStringLiteral("Canyon"), QStringLiteral("# Areas"), QStringLiteral("Dahab"), QStringLiteral("# Buddy"),
                QStringLiteral("Buddy reef")}},
        {"places capped at 4",
            {place(QStringLiteral("P1")), place(QStringLiteral("P2")), place(QStringLiteral("P3")),
                place(QStringLiteral("P4")), place(QStringLiteral("P5"))},
            {QStringLiteral("# Areas"), QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"),
                QStringLiteral("P4")}},
        {"centres capped at 3, directory entries first (they lead the hit list)",
            {centre(QStringLiteral("D1")), centre(QStringLiteral("D2")), centre(QStringLiteral("D3")),
                centre(QStringLiteral("G1"), QStringLiteral("external"))},
            {QStringLiteral("# Catalogue"), QStringLiteral("G1"), QStringLiteral("# Dive centres"),
                QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3")}},
        {"an own dive centre shows in two sections", {centre(QStringLiteral("Mine"), QStringLiteral("own"))},
            {QStringLiteral("# Own logbook"), QStringLiteral("Mine"), QStringLiteral("# Dive centres"),
                QStringLiteral("Mine")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shape(paletteRows(c.hits)), c.rows) << c.name;
}

// The cap of three recent entries belongs to the rows only; the strip takes all five from the same
// hits.
TEST_F(GlobeSearchPaletteTest, DiscoverRowsFollowSectionsAndTheStripShowsAllRecentSites)
{
    QList<GlobeSearchHit> hits;
    // Each recent hit has its own id, r1 to r5, so none can be dropped as a duplicate and the cap
    // alone explains why R4 and R5 are missing from the rows.
    for (int i = 1; i <= 5; ++i)
        hits << hit(QStringLiteral("site"), QStringLiteral("R%1").arg(i), QStringLiteral("own"),
            QStringLiteral("r%1").arg(i), QStringLiteral("recent"));
    // Popular is added before Last on purpose: the rows must put the last dive area first,
    // whatever order the hits have.
    hits << hit(QStringLiteral("site"), QStringLiteral("Popular"), QStringLiteral("external"), QStringLiteral("p"),
        QStringLiteral("popular"));
    hits << hit(QStringLiteral("site"), QStringLiteral("Last"), QStringLiteral("own"), QStringLiteral("l"),
        QStringLiteral("last"));
    // A section name that the rows do not know gives no row and no header, and the hit does not
    // slip into a neighbouring section.
    hits << hit(QStringLiteral("site"), QStringLiteral("Odd"), QStringLiteral("own"), QStringLiteral("o"),
        QStringLiteral("elsewhere"));
    EXPECT_EQ(shape(discoverRows(hits)),
        (QStringList{QStringLiteral("# Recent searches"), QStringLiteral("R1"), QStringLiteral("R2"),
            QStringLiteral("R3"), QStringLiteral("# Your last dive area"), QStringLiteral("Last"),
            QStringLiteral("# Popular destinations"), QStringLiteral("Popular")}));
    const QStringList strip = labels(suggestionHits(hits));
    // Only the first five are compared; which hits follow the recent ones in the strip is left
    // open.
    EXPECT_EQ(strip.mid(0, 5),
        (QStringList{QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3"), QStringLiteral("R4"),
            QStringLiteral("R5")}));
}

TEST_F(GlobeSearchPaletteTest, StripTakesPreviewsThenSitesThenPopularOrPicturedPlacesOnlyWhileFewerThanFour)
{
    // Dahab has no picture and no "popular" section, so the place itself stays out of the strip
    // and only its two previews go in.
    GlobeSearchHit dahab = place(QStringLiteral("Dahab"));
    dahab.countryCode = QStringLiteral("EG");
    dahab.preview = {site(QStringLiteral("Canyon")), site(QStringLiteral("Bells"))};
    GlobeSearchHit pictured = place(QStringLiteral("Gozo"));
    pictured.photoUrl = QStringLiteral("/p.png");
    GlobeSearchHit bare = place(QStringLiteral("Bare"));
    // A preview that is also in the list is taken once.
    const QList<GlobeSearchHit> few{dahab, site(QStringLiteral("Canyon")), pictured, bare};
    // Canyon and Bells come from the preview. The listed Canyon has the same id, "id-Canyon", and
    // is skipped. Two taken is fewer than four, so places may still join: Gozo has a picture and
    // gets in, while Bare has none and does not.
    EXPECT_EQ(labels(suggestionHits(few)),
        (QStringList{QStringLiteral("Canyon"), QStringLiteral("Bells"), QStringLiteral("Gozo")}));

    // Two previews and nine sites make eleven candidates. The strip stops at 8, so it ends with
    // S5, and Gozo is refused because more than three were taken before places had their turn.
    QList<GlobeSearchHit> many{dahab, pictured};
    for (int i = 0; i < 9; ++i)
        many << site(QStringLiteral("S%1").arg(i));
    const QStringList strip = labels(suggestionHits(many));
    EXPECT_EQ(strip.size(), 8);
    EXPECT_FALSE(strip.contains(QStringLiteral("Gozo"))) << "four or more taken: no places";
    EXPECT_EQ(strip.first(), QStringLiteral("Canyon"));

    // Without site ids, kind, label and country make the key.
    GlobeSearchHit nl = place(QStringLiteral("Zeeland"));
    nl.countryCode = QStringLiteral("NL");
    // Being popular is what lets these places in without a picture. Without it the strip would be
    // empty and the count would say nothing about duplicates.
    nl.section = QStringLiteral("popular");
    GlobeSearchHit other = nl;
    other.countryCode = QStringLiteral("BE");
    // The two equal hits share the key place, Zeeland, NL and become one; BE makes a second key,
    // hence 2.
    EXPECT_EQ(suggestionHits({nl, nl, other}).size(), 2);

    const QList<PaletteRow> rows = paletteRows(few);
    // The strip's hits come first and the rows' hits follow, with headers left out. Nothing is
    // merged between the two: Canyon stands at index 0 for the strip and again at 3 for its row,
    // so an index always points at one visible entry.
    const QList<GlobeSearchHit> actionable = actionableHits(suggestionHits(few), rows);
    EXPECT_EQ(labels(actionable),
        (QStringList{QStringLiteral("Canyon"), QStringLiteral("Bells"), QStringLiteral("Gozo"),
            QStringLiteral("Canyon"), QStringLiteral("Dahab"), QStringLiteral("Gozo"), QStringLiteral("Bare")}));
}

// Each hit is checked twice: for the place line alone, and for the subtitle, which adds the source
// to that line.
TEST_F(GlobeSearchPaletteTest, EntryTextsShowPlaceLineSourceAndTitle)
{
    struct Case
    {
        const char *name;
        GlobeSearchHit hit;
        QString placeLine;
        QString subtitle;
    };
    // The code MT resolves to the country name Malta, which equals the region, so the line must
    // not read "Malta · Malta".
    GlobeSearchHit sameName = site(QStringLiteral("Cave"), QStringLiteral("own"));
    sameName.region = QStringLiteral("Malta");
    sameName.countryCode = QStringLiteral("MT");
    GlobeSearchHit fromSubtitle = site(QStringLiteral("Bridge"));
    // The leading source word is dropped, the next two parts become the place line and the fourth
    // part is left out. The subtitle then adds the source again in its own wording.
    fromSubtitle.subtitle = QStringLiteral("Catalog · Zeeland · Netherlands · extra");
    GlobeSearchHit regionCountry = site(QStringLiteral("Canyon"));
    regionCountry.region = QStringLiteral("South Sinai");
    regionCountry.countryCode = QStringLiteral("EG");
    // The source is stored in lower case and shown with a capital.
    regionCountry.externalSource = QStringLiteral("quornelby");
    GlobeSearchHit unknownCode = site(QStringLiteral("Far"), QStringLiteral("other"));
    // The spaces around the code and the buddy's name test trimming. "zz" names no known country,
    // so the code itself is shown, as "ZZ".
    unknownCode.countryCode = QStringLiteral(" zz ");
    unknownCode.buddyName = QStringLiteral(" Mara ");
    GlobeSearchHit lineHasSource = site(QStringLiteral("Own"), QStringLiteral("own"));
    // This region reads the same as the source text of the "own" layer, so adding the source would
    // repeat it.
    lineHasSource.region = QStringLiteral("Own logbook");
    GlobeSearchHit bareCentre = centre(QStringLiteral("Shop"));
    // A subtitle of spaces counts as none, so the general text for a dive centre takes its place.
    bareCentre.subtitle = QStringLiteral("  ");
    GlobeSearchHit nearCentre = centre(QStringLiteral("Shop"));
    nearCentre.subtitle = QStringLiteral("850 m · Dahab");
    GlobeSearchHit nothing = site(QStringLiteral("Nowhere"));
    // Both parts are source words, so no place line is left. The subtitle then falls back to the
    // given text unchanged instead of building a source from the layer.
    nothing.subtitle = QStringLiteral("catalogus · Quornelby");
    const Case cases[] = {
        {"region equal to the country shows once", sameName, QStringLiteral("Malta"),
            QStringLiteral("Malta · Own logbook")},
        {"subtitle without region and country", fromSubtitle, QStringLiteral("Zeeland · Netherlands"),
            QStringLiteral("Zeeland · Netherlands · Source: catalogue")},
        {"region and country name", regionCountry, QStringLiteral("South Sinai · Egypt"),
            QStringLiteral("South Sinai · Egypt · Source: Quornelby")},
        {"an unknown code shows in capitals", unknownCode, QStringLiteral("ZZ"), QStringLiteral("ZZ · Buddy · Mara")},
        {"the source joins only a line that lacks it", lineHasSource, QStringLiteral("Own logbook"),
            QStringLiteral("Own logbook")},
        {"a centre without subtitle", bareCentre, QString(), QStringLiteral("Dive centre")},
        {"a centre with its distance", nearCentre, QStringLiteral("850 m · Dahab"), QStringLiteral("850 m · Dahab")},
        {"only source words: the source", nothing, QString(), QStringLiteral("catalogus · Quornelby")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(searchHitPlaceLine(c.hit), c.placeLine) << c.name;
        EXPECT_EQ(searchHitSubtitle(c.hit), c.subtitle) << c.name;
    }

    GlobeSearchHit france = place(QStringLiteral("France"));
    france.placeKind = QStringLiteral("country");
    france.countryCode = QStringLiteral("FR");
    // In English the translated name and the label are both "France" and the check would prove
    // nothing; German makes them differ.
    UiCopy::bind(QStringLiteral("de"));
    EXPECT_EQ(searchHitTitle(france), QStringLiteral("Frankreich"));
    // The country code stays FR, so only the place kind can account for the label coming back
    // untranslated.
    france.placeKind = QStringLiteral("region");
    EXPECT_EQ(searchHitTitle(france), QStringLiteral("France")) << "only a country is translated";
}

TEST(GlobeCamera, SitesGoCloseAndPlacesFitTheirBox)
{
    const LatLng at{12, 34};
    // The box is well formed but a site ignores it: its zoom is fixed at 2.6 and the flat map is
    // not asked for.
    const GlobeCameraTarget site = cameraForSearchHit(QStringLiteral("1,2,3,4"), at, QStringLiteral("site"));
    EXPECT_EQ(site.globeZoom, 2.6);
    EXPECT_EQ(site.position, at);
    EXPECT_FALSE(site.flatMapZoom);
    EXPECT_EQ(cameraForSearchHit(QString(), at, std::nullopt).globeZoom, 2.6) << "no kind is a site";

    // An empty box, one with three parts and one without commas count as no box. The camera then
    // takes a middle zoom and never the flat map.
    for (const QString &bad : {QString(), QStringLiteral("1,2,3"), QStringLiteral("a;b;c;d")}) {
        const GlobeCameraTarget wide = cameraForSearchHit(bad, at, QStringLiteral("city"));
        EXPECT_NEAR(wide.globeZoom, 1.460, 0.001) << bad.toStdString();
        EXPECT_FALSE(wide.flatMapZoom);
    }
    const GlobeCameraTarget tiny
        = cameraForSearchHit(QStringLiteral("4.0,51.0,4.01,51.01"), at, QStringLiteral("city"));
    // The box is 0.01 degrees wide and high. The globe stops at 2.6, and the flat map gets 15, the
    // same level as a span of 0.
    EXPECT_EQ(tiny.globeZoom, 2.6);
    EXPECT_EQ(tiny.flatMapZoom, 15);
    // A part that is not a number counts as 0: a span of 10 degrees.
    const GlobeCameraTarget partly = cameraForSearchHit(QStringLiteral("x,0,10,5"), at, QStringLiteral("country"));
    // With "x" read as 0 the box is 10 wide and 5 high, and the larger side decides.
    EXPECT_EQ(partly.globeZoom, cameraToFitSpan(at, 10).globeZoom);
    EXPECT_EQ(cameraToFitSpan(at, 400).globeZoom, cameraToFitSpan(at, 110).globeZoom) << "half is at most 55";
}

TEST(GlobeCamera, SpansPickTheGlobeZoomOrTheFlatMap)
{
    const LatLng at{-8.5, 115.5};
    // Smaller spans ask for closer views. Once the globe is at 2.6 the flat map takes over, with a
    // level that rises from 7 at 10 degrees to 15 at 0. A span of 16 stays on the globe although
    // it asks for slightly more than 2.6. NaN and minus infinity end at the same target as 0.
    const struct
    {
        double span;
        double globeZoom;
        // No value means that the globe itself shows the place.
        std::optional<int> flatMapZoom;
    } cases[] = {
        {96, 0.35, std::nullopt},
        {360, 0.177, std::nullopt}, // half held at 55
        {16, 2.6, std::nullopt}, // z about 2.62: still the globe
        {10, 2.6, 7},
        {6, 2.6, 8},
        {1.5, 2.6, 10},
        {0, 2.6, 15},
        {std::numeric_limits<double>::quiet_NaN(), 2.6, 15},
        {-std::numeric_limits<double>::infinity(), 2.6, 15},
    };
    for (const auto &c : cases) {
        const GlobeCameraTarget target = cameraToFitSpan(at, c.span);
        EXPECT_NEAR(target.globeZoom, c.globeZoom, 0.001) << c.span;
        EXPECT_EQ(target.flatMapZoom, c.flatMapZoom) << c.span;
        EXPECT_EQ(target.position, at);
    }
}

// The list returned by each call is passed to the next, so every step below builds on the order
// left by the one before.
TEST(RecentSearches, ChoicesMoveToTheFrontAndTheOldestDrops)
{
    QList<GlobeSearchHit> recent;
    for (int i = 1; i <= 5; ++i)
        recent = withRecentSearch(recent, site(QStringLiteral("S%1").arg(i)));
    EXPECT_EQ(labels(recent),
        (QStringList{QStringLiteral("S5"), QStringLiteral("S4"), QStringLiteral("S3"), QStringLiteral("S2"),
            QStringLiteral("S1")}));
    // S3 has the same id as the stored one, so it moves instead of being added; the other four
    // keep their order and nothing drops.
    recent = withRecentSearch(recent, site(QStringLiteral("S3")));
    EXPECT_EQ(labels(recent),
        (QStringList{QStringLiteral("S3"), QStringLiteral("S5"), QStringLiteral("S4"), QStringLiteral("S2"),
            QStringLiteral("S1")}));
    // The list is now S6, S3, S5, S4, S2: S1 was last and fell off.
    recent = withRecentSearch(recent, site(QStringLiteral("S6")));
    EXPECT_EQ(labels(recent).last(), QStringLiteral("S2")) << "a sixth drops the oldest";

    GlobeSearchHit twin = site(QStringLiteral("S6"));
    twin.siteId = QStringLiteral("elsewhere");
    recent = withRecentSearch(recent, twin);
    EXPECT_EQ(labels(recent).mid(0, 2), (QStringList{QStringLiteral("S6"), QStringLiteral("S6")}))
        << "same label and kind, another site id: two searches";

    GlobeSearchHit full = site(QStringLiteral("Full"), QStringLiteral("other"));
    full.buddyName = QStringLiteral("Mara");
    full.externalSource = QStringLiteral("quornelby");
    full.preview = {site(QStringLiteral("p"))};
    // The copy is marked "recent", which puts it in the right section when it is shown again. It
    // leaves out the preview and the details of buddy and source.
    const GlobeSearchHit copy = recentSearchCopy(full);
    EXPECT_EQ(copy.section, QStringLiteral("recent"));
    EXPECT_TRUE(copy.preview.isEmpty());
    EXPECT_FALSE(copy.buddyName || copy.externalSource);
}

TEST(RecentSearches, RecordsRoundTripAndOlderShortRecordsRead)
{
    // Declared first so that it lives through the whole test, whose last part writes and reads the
    // application's settings.
    TempSettings settings;
    // U+001E separates the fields of a record. It and U+001F are removed from texts, so this label
    // comes back as "Zeeland".
    GlobeSearchHit hit = place(QStringLiteral("Zee\u001Eland\u001F"));
    hit.placeKind = QStringLiteral("region");
    // A whole number and one with six decimals: the first must be written as "12.0", and both must
    // come back exactly.
    hit.position = {12, -8.123456};
    hit.bbox = QStringLiteral("3.35,51.2,4.3,51.85");
    hit.countryCode = QStringLiteral("NL");
    hit.subtitle = QStringLiteral("a\u001Eb");
    hit.siteCount = 7;
    hit.diveCount = 3;
    hit.photoUrl = QStringLiteral("/p.png");
    const QString record = recentSearchRecord(hit);
    // Fourteen fields need 13 separators. The label and the subtitle each hold one more, so
    // unstripped texts would give 15 and shift every field after the label.
    EXPECT_EQ(record.count(QChar(0x1E)), 13) << "14 fields whatever the texts hold";
    EXPECT_EQ(record.split(QChar(0x1E))[6], QStringLiteral("12.0"));
    EXPECT_EQ(record.split(QChar(0x1E))[7], QStringLiteral("-8.123456"));
    const std::optional<GlobeSearchHit> back = recentSearchFromRecord(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->label, QStringLiteral("Zeeland"));
    EXPECT_EQ(back->subtitle, QStringLiteral("ab"));
    EXPECT_EQ(back->bbox, hit.bbox);
    EXPECT_EQ(back->position, hit.position);
    EXPECT_EQ(back->siteCount, 7);
    EXPECT_EQ(back->diveCount, 3);
    EXPECT_EQ(back->photoUrl, QStringLiteral("/p.png"));
    EXPECT_EQ(back->section, QStringLiteral("recent"));
    EXPECT_FALSE(back->siteId) << "empty fields read as absent";

    const QChar rs(0x1E);
    // The shortest record that is accepted. The twelfth field is the site count, here unreadable;
    // the dive count and the photo would be the thirteenth and fourteenth.
    const QStringList twelve{QStringLiteral("site"), QString(), QStringLiteral("s1"), QStringLiteral("own"),
        QStringLiteral("Twelve"), QString(), QStringLiteral("1.5"), QStringLiteral("2.5"), QString(),
        QStringLiteral("EG"), QString(), QStringLiteral("x")};
    const std::optional<GlobeSearchHit> old = recentSearchFromRecord(twelve.join(rs));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->diveCount, 0);
    EXPECT_EQ(old->siteCount, 0) << "a count that does not parse";
    EXPECT_FALSE(old->photoUrl);
    const std::optional<GlobeSearchHit> thirteen
        = recentSearchFromRecord((twelve + QStringList{QStringLiteral("4")}).join(rs));
    ASSERT_TRUE(thirteen);
    EXPECT_EQ(thirteen->diveCount, 4);
    EXPECT_FALSE(thirteen->photoUrl);
    // Eleven fields are too few, and the record is refused as a whole.
    EXPECT_FALSE(recentSearchFromRecord(twelve.mid(0, 11).join(rs)));
    QStringList badLatitude = twelve;
    // A position that does not parse refuses the record, unlike a count, which falls back to 0.
    badLatitude[6] = QStringLiteral("north");
    EXPECT_FALSE(recentSearchFromRecord(badLatitude.join(rs)));

    // A bad record skips only itself.
    QSettings().setValue(
        QStringLiteral("globe_search_recent"), QStringList{badLatitude.join(rs), twelve.join(rs), record});
    // The bad record comes first, so this also shows that reading goes on after it and keeps the
    // stored order.
    EXPECT_EQ(labels(loadRecentSearches()), (QStringList{QStringLiteral("Twelve"), QStringLiteral("Zeeland")}));
    // Storing replaces the whole list, so Twelve is gone afterwards.
    storeRecentSearches({hit});
    EXPECT_EQ(labels(loadRecentSearches()), QStringList{QStringLiteral("Zeeland")});
}
