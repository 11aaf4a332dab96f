// The texts the site page derives from a record: positions in degrees and
// minutes, the stat cards, the source line, the notes' cut and which
// addresses a link may open.

#include "features/site/state/site_facts.h"

#include "data/format.h"
#include "data/reference_tables.h"
#include "l10n/ui_copy.h"

#include <gtest/gtest.h>

namespace {

// Pins the exact texts a site record turns into, by filling a SiteDetail or passing raw values and
// comparing the strings that come back. The wording follows one language bound through UiCopy, and
// that binding outlives a test, so the cases that depend on a language go through this guard,
// which binds on construction and binds English on destruction. It returns to English, not to the
// language bound before it, so a guard nested in another leaves English behind. loaded() gives a
// record with an id and a name; a test then sets the fields it studies and the others stay unset.
struct BoundLanguage
{
    explicit BoundLanguage(const char *code) { UiCopy::bind(QString::fromLatin1(code)); }
    ~BoundLanguage() { UiCopy::bind(QStringLiteral("en")); }
};

// The fraction of a degree times 60 gives the minutes, to three places: 33.8568 leaves 0.8568,
// which is 51.408'. The sign shows up as the letter and not as a minus. Zero counts as north and
// east, also when it is a negative zero.
TEST(FormatDms, DegreesAndMinutesWithTheBoundLetters)
{
    const struct
    {
        const char *language;
        double lat;
        double lon;
        const char *text;
    } cases[] = {
        {"en", 52.5, -4.25, "52° 30.000' N · 4° 15.000' W"},
        {"en", 0, 0, "0° 0.000' N · 0° 0.000' E"},
        {"en", -0.0, -0.0, "0° 0.000' N · 0° 0.000' E"},
        {"nl", 0, 0, "0° 0.000' N · 0° 0.000' O"},
        {"en", -33.8568, 151.2153, "33° 51.408' S · 151° 12.918' E"},
        {"en", 52.9999999, -179.99999999, "53° 0.000' N · 180° 0.000' W"},
    };
    for (const auto &c : cases) {
        BoundLanguage bound(c.language);
        const QString text = formatDms(c.lat, c.lon);
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.lat << " " << c.lon;
        // 52.9999999 leaves 59.999994 minutes, which round to 60.000 at three places. The expected
        // text carries that into the degrees, 53° 0.000', and this check holds the same rule for
        // the other rows.
        EXPECT_FALSE(text.contains(QStringLiteral("60.000"))) << c.lat;
    }
}

SiteDetail loaded()
{
    SiteDetail d;
    d.id = QStringLiteral("s1");
    d.name = QStringLiteral("Blue Lagoon");
    return d;
}

TEST(SiteStats, DepthValueAndHint)
{
    BoundLanguage bound("en");
    // No record at all gives the same dash as a record without a depth value, so a caller need not
    // tell the two apart.
    EXPECT_EQ(depthStat(std::nullopt, false).value, QStringLiteral("—"));

    SiteDetail mean = loaded();
    mean.depthMeanM = 12.34;
    EXPECT_EQ(depthStat(mean, false).value, QStringLiteral("12.3 m"));
    EXPECT_FALSE(depthStat(mean, false).hint);
    // In feet just the unit is compared; the converted number is not held here.
    EXPECT_TRUE(depthStat(mean, true).value.endsWith(QStringLiteral(" ft")));

    SiteDetail range = loaded();
    range.depthMinM = 5;
    range.depthMaxM = 18;
    // A range does not stand in for the mean: 5 and 18 leave the value a dash and go into the
    // hint. A midpoint of 11.5 as the value would fail here.
    EXPECT_EQ(depthStat(range, false).value, QStringLiteral("—"));
    EXPECT_EQ(depthStat(range, false).hint, QStringLiteral("5.0 m–18.0 m"));

    SiteDetail typical = loaded();
    typical.catalog = SiteCatalog{};
    typical.catalog->typicalDepthClass = 2;
    // With no mean and no range the catalogue's depth class is shown, and the hint tells the
    // reader that it is a typical value. The expected label is asked from the same scale, so this
    // line holds the choice of scale and class, not the wording.
    EXPECT_EQ(depthStat(typical, false).value, quornelbyScaleLabelCompact(QStringLiteral("avg_depth_class"), 2));
    EXPECT_EQ(depthStat(typical, false).hint, QStringLiteral("Typical (catalogue)"));
}

TEST(SiteStats, VisibilityAndCurrent)
{
    BoundLanguage bound("nl");
    SiteDetail vis = loaded();
    vis.visibilityMeanM = 8;
    // Visibility is a length and shares the depth formatting, unit switch included.
    EXPECT_EQ(visibilityStat(vis, false).value, formatDepth(8.0, false));
    EXPECT_FALSE(visibilityStat(vis, false).hint);

    // The level's own text in the language shown, Dutch only in Dutch.
    const struct
    {
        const char *language;
        qint64 level;
        const char *label;
    } levels[] = {
        {"nl", 4, "Middelmatig"},
        {"nl", 5, "Middelmatig tot sterk"},
        {"nl", 0, "Geen"},
        {"en", 4, "Moderate"},
        {"en", 1, "None to mild"},
        {"en", 0, "None"},
        {"de", 4, "Mäßig"},
        {"de", 0, "Keine"},
    };
    // Level 0 is an answer of its own, no current, and must give a word. A check for a nonzero
    // level instead of a present one would lose it.
    for (const auto &c : levels) {
        BoundLanguage language(c.language);
        SiteDetail d = loaded();
        d.currentTypical = c.level;
        EXPECT_EQ(currentStat(d).value, QString::fromUtf8(c.label)) << c.language << " " << c.level;
        EXPECT_FALSE(currentStat(d).hint);
    }
    // The last guard of the loop bound English when it ended, although the outer guard is still
    // alive. Dutch has to be bound again for the hint below; the outer guard puts English back
    // when the test ends.
    UiCopy::bind(QStringLiteral("nl"));
    SiteDetail typical = loaded();
    typical.catalog = SiteCatalog{};
    typical.catalog->typicalCurrent = 1;
    EXPECT_EQ(currentStat(typical).hint, QStringLiteral("Typisch (catalogus)"));
}

TEST(CatalogSourceLabel, FollowsTheCatalogueThenTheExternalSource)
{
    BoundLanguage bound("en");
    EXPECT_FALSE(catalogSourceLabel(std::nullopt));
    // The catalogue's source comes first, then the external one. A blank catalogue source counts
    // as none, and then the site's own source decides: three spaces give "Source: catalogue" for
    // "catalog" and no label for "own". Recognised names get their fixed spelling, so "quornelby"
    // becomes "Quornelby", while an unknown name is shown as it stands, trailing space included.
    const struct
    {
        std::optional<const char *> catalogSource;
        std::optional<const char *> external;
        const char *source;
        std::optional<const char *> label;
        bool odm;
    } cases[] = {
        {" OpenDiveMap ", std::nullopt, "catalog", "Source: OpenDiveMap", false},
        {"opendivemap", std::nullopt, "catalog", "Source: OpenDiveMap", true},
        {"Quornelby", std::nullopt, "catalog", "Source: Quornelby", false},
        {"catalog", std::nullopt, "own", "Source: catalogue", false},
        {"Reef Survey ", std::nullopt, "own", "Source: Reef Survey ", false},
        {"   ", std::nullopt, "catalog", "Source: catalogue", false},
        {"   ", std::nullopt, "own", std::nullopt, false},
        {std::nullopt, "opendivemap", "external", "Source: OpenDiveMap", true},
        // The two read the fields in opposite orders.
        {"quornelby", "opendivemap", "external", "Source: Quornelby", true},
        {std::nullopt, std::nullopt, "own", std::nullopt, false},
    };
    for (const auto &c : cases) {
        SiteDetail d = loaded();
        d.source = QString::fromLatin1(c.source);
        // A row without a catalogue source gets no catalogue at all, so those rows also cover a
        // record whose catalog is unset.
        if (c.catalogSource) {
            d.catalog = SiteCatalog{};
            d.catalog->source = QString::fromLatin1(*c.catalogSource);
        }
        if (c.external)
            d.externalSource = QString::fromLatin1(*c.external);
        const std::optional<QString> label = catalogSourceLabel(d);
        if (c.label)
            EXPECT_EQ(label, QString::fromLatin1(*c.label)) << c.catalogSource.value_or("-");
        else
            EXPECT_FALSE(label) << c.catalogSource.value_or("-");
        // The flag is narrower than the label: " OpenDiveMap " with its spaces gets the name in
        // its label and still gives false here, while "opendivemap" gives true. One cannot be
        // derived from the other.
        EXPECT_EQ(isOpenDiveMap(d), c.odm) << c.catalogSource.value_or("-");
    }
}

TEST(SiteNotes, CutAtTwoThousandCodeUnitsWithoutSplittingAPair)
{
    const QString exact(kNotesCut, u'a');
    // The limit is inclusive: exactly kNotesCut units are shown uncut, one more makes the notes
    // cut.
    EXPECT_FALSE(notesAreCut(exact));
    EXPECT_EQ(notesHead(exact), exact);
    const QString longer = exact + u'b';
    EXPECT_TRUE(notesAreCut(longer));
    EXPECT_EQ(notesHead(longer), exact);
    // An emoji whose pair straddles the cut goes whole.
    const QString emoji = QString(kNotesCut - 1, u'a') + QString::fromUtf8("🐠") + QStringLiteral("tail");
    // The emoji takes two code units, at indexes kNotesCut - 1 and kNotesCut. A plain cut would
    // keep the first half alone, so the head ends one unit short of the limit.
    EXPECT_EQ(notesHead(emoji), QString(kNotesCut - 1, u'a'));
    // One that ends at the cut stays whole.
    const QString whole = QString(kNotesCut - 2, u'a') + QString::fromUtf8("🐠") + QStringLiteral("tail");
    // Here the pair fills the last two places before the cut. Stepping back whenever a surrogate
    // stands at the end would wrongly drop it.
    EXPECT_EQ(notesHead(whole), QString(kNotesCut - 2, u'a') + QString::fromUtf8("🐠"));
}

TEST(SiteLinks, OnlyWebAddressesOpen)
{
    // The scheme decides, in either letter case, and just http and https pass. A missing, empty or
    // blank address gives no URL rather than an empty one.
    const struct
    {
        std::optional<const char *> address;
        bool opens;
    } cases[] = {
        {"https://en.wikipedia.org/wiki/Reef", true},
        {"http://example.org/a", true},
        {"HTTPS://example.org/", true},
        {"ftp://example.org/file", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"   ", false},
        {std::nullopt, false},
    };
    for (const auto &c : cases) {
        std::optional<QString> address;
        if (c.address)
            address = QString::fromLatin1(*c.address);
        EXPECT_EQ(openableWebUrl(address).has_value(), c.opens) << c.address.value_or("none");
    }
}

TEST(SitePhotos, HeroFirstAndOnlyOnce)
{
    const QString a = QStringLiteral("https://x/a.jpg"), b = QStringLiteral("https://x/b.jpg");
    // The hero is also in the list, at second place. It moves to the front and its later copy is
    // dropped, while the rest keep their order.
    EXPECT_EQ(sitePhotos(b, {a, b}), (QStringList{b, a}));
    EXPECT_EQ(sitePhotos(std::nullopt, {a, b}), (QStringList{a, b}));
    EXPECT_TRUE(sitePhotos(std::nullopt, {}).isEmpty());
}

TEST(SiteAttribution, BlankCreditsTheContributors)
{
    SiteDetail d = loaded();
    d.catalog = SiteCatalog{};
    d.catalog->attribution = QStringLiteral("   ");
    // An attribution of spaces counts as missing and falls back to the contributors; a real one is
    // trimmed before it is shown.
    EXPECT_EQ(odmAttributionText(d), QStringLiteral("OpenDiveMap contributors"));
    d.catalog->attribution = QStringLiteral(" Jane Diver ");
    EXPECT_EQ(odmAttributionText(d), QStringLiteral("Jane Diver"));
    EXPECT_TRUE(odbLicenceUrl().path() == QStringLiteral("/licenses/odbl/1-0/"));
}

} // namespace
