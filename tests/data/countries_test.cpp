/*
 * Pins the world country table and the functions that look things up in it. One group of tests
 * fixes the rows: codes, order, five spellings and aliases. Another covers the text folding on
 * which the lookups from stored text, addresses and search queries rest. The last ones cover the
 * lists and labels shown to the user. Names and list order follow the language bound in UiCopy,
 * which is shared by the whole process, so tests that change it do so through WithLanguage.
 */
#include "data/countries.h"
#include "l10n/ui_copy.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// The names in the tables hold accents and curly quotes as UTF-8; fromLatin1 would turn each of
// their bytes into a character of its own. Codes are plain ASCII, so those go through fromLatin1
// elsewhere.
QString countryText(const char *text)
{
    return QString::fromUtf8(text);
}

// Binds an interface language for one test and gives English back after it.
class WithLanguage
{
public:
    explicit WithLanguage(const char *language) { UiCopy::bind(QString::fromLatin1(language)); }
    // Goes back to English, not to the language bound before, so two of these must not be nested:
    // when the inner one ends, the outer one's language is gone too.
    ~WithLanguage() { UiCopy::bind(QStringLiteral("en")); }
};

// Turns a failed lookup into the text "(none)", so tables of cases can hold hits and misses alike
// and a null row is never dereferenced.
QString codeOf(const WorldCountry *row)
{
    return row ? row->code : QStringLiteral("(none)");
}

QStringList codesOf(const QList<const WorldCountry *> &rows)
{
    QStringList codes;
    for (const WorldCountry *row : rows)
        codes.append(row->code);
    return codes;
}

} // namespace

// The order is part of the contract: the table is kept sorted by Dutch name, which is why it ends
// in KR SS SE CH (Zuid-Korea, Zuid-Sudan, Zweden, Zwitserland). A new country has to go in at its
// Dutch place, and the counts of 248 here and in the list test change with it.
TEST(CountryTable, HoldsEveryCodeOnceInDutchNameOrder)
{
    const QStringList expected = QStringLiteral(
        "AF AX AL DZ AS VI AD AO AI AQ AG AR AM AW AU AZ BS BH BD BB BE BZ BJ BM BT BO BQ BA BW BV BR IO VG BN BG BF "
        "BI KH CA CF CL CN CX CC CO KM CG CD CK CR CU CW CY DK DJ DM DO DE EC EG SV GQ ER EE SZ ET FO FK FJ PH FI FR "
        "GF PF TF GA GM GE GH GI GD GR GL GP GU GT GG GN GW GY HT HM HN HU HK IE IS IN ID IQ IR IL IT CI JM JP YE JE "
        "JO KY CV CM KZ KE KG KI KW HR LA LS LV LB LR LY LI LT LU MO MG MW MV MY ML MT IM MA MH MQ MR MU YT MX FM MD "
        "MC MN ME MS MZ MM NA NR NL NP NI NC NZ NE NG NU KP MK MP NO NF UG UA UZ OM TL AT PK PW PS PA PG PY PE PN PL "
        "PT PR QA RE RO RU RW BL KN LC PM VC SB WS SM ST SA SN RS SC SL SG SH MF SX SI SK SD SO ES SJ LK SR SY TJ TW "
        "TZ TH TG TK TO TT TD CZ TN TR TM TC TV UY VU VA VE AE US GB VN WF EH BY ZM ZW ZA GS KR SS SE CH")
                                     .split(u' ');
    QStringList codes;
    for (const WorldCountry &row : worldCountries())
        codes.append(row.code);
    EXPECT_EQ(codes, expected);
    // A set drops duplicates, so its size reaches 248 only when no code occurs twice.
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), 248);
    EXPECT_EQ(preferredCountryCodes(),
        QStringLiteral("NL BE DE FR ES IT EG ID MV TH AU MX HR GR MT CY CW AW BQ SX").split(u' '));
}

TEST(CountryTable, RowsShownWithTheirOwnSpellingAndAliases)
{
    const struct
    {
        const char *code, *nl, *en, *de, *fr, *es;
    } rows[] = {
        {"AX", "Åland", "Åland", "Åland", "Åland", "Åland"},
        {"VI", "Amerikaanse Maagdeneilanden", "U.S. Virgin Islands", "Amerikanische Jungferninseln",
            "Îles Vierges des États-Unis", "Islas Vírgenes de EE. UU."},
        {"BS", "Bahama’s", "Bahamas", "Bahamas", "Bahamas", "Bahamas"},
        {"BQ", "Bonaire, Sint Eustatius en Saba", "Bonaire, Sint Eustatius and Saba",
            "Bonaire, Sint Eustatius und Saba", "Bonaire, Saint-Eustache et Saba", "Bonaire, San Eustaquio y Saba"},
        {"CC", "Cocoseilanden", "Cocos Islands", "Kokosinseln", "Îles Cocos", "Islas Cocos"},
        {"CG", "Congo-Brazzaville", "Congo-Brazzaville", "Kongo-Brazzaville", "Congo-Brazzaville", "Congo-Brazzaville"},
        {"CD", "Congo-Kinshasa", "Congo-Kinshasa", "Kongo-Kinshasa", "Congo-Kinshasa", "Congo-Kinshasa"},
        {"CW", "Curaçao", "Curaçao", "Curaçao", "Curaçao", "Curazao"},
        {"SV", "El Salvador", "El Salvador", "El Salvador", "Salvador", "El Salvador"},
        {"SZ", "Eswatini", "Eswatini", "Eswatini", "Eswatini", "Esuatini"},
        {"FK", "Falklandeilanden", "Falkland Islands", "Falklandinseln", "Îles Malouines", "Islas Malvinas"},
        {"TF", "Franse Zuidelijke Gebieden", "French Southern Territories", "Französische Süd- und Antarktisgebiete",
            "Terres australes françaises", "Tierras Australes Francesas"},
        {"HM", "Heard en McDonaldeilanden", "Heard and McDonald Islands", "Heard und McDonaldinseln",
            "Îles Heard-et-MacDonald", "Islas Heard y McDonald"},
        {"CI", "Ivoorkust", "Ivory Coast", "Elfenbeinküste", "Côte d'Ivoire", "Costa de Marfil"},
        {"CV", "Kaapverdië", "Cape Verde", "Kap Verde", "Cap-Vert", "Cabo Verde"},
        {"MO", "Macau", "Macau", "Macau", "Macao", "Macao"},
        {"IM", "Man", "Isle of Man", "Insel Man", "Île de Man", "Isla de Man"},
        {"FM", "Micronesië", "Micronesia", "Mikronesien", "Micronésie", "Micronesia"},
        {"NL", "Nederland", "Netherlands", "Niederlande", "Pays-Bas", "Países Bajos"},
        {"MK", "Noord-Macedonië", "North Macedonia", "Nordmazedonien", "Macédoine du Nord", "Macedonia del Norte"},
        {"TL", "Oost-Timor", "East Timor", "Osttimor", "Timor oriental", "Timor Oriental"},
        {"PS", "Palestina", "Palestine", "Palästina", "Palestine", "Palestina"},
        {"RE", "Réunion", "Réunion", "Réunion", "La Réunion", "Reunión"},
        {"MF", "Sint-Maarten (FR)", "Saint Martin (FR)", "Saint-Martin (FR)", "Saint-Martin (FR)", "San Martín (FR)"},
        {"SX", "Sint Maarten", "Sint Maarten", "Sint Maarten", "Saint-Martin (NL)", "Sint Maarten"},
        {"CZ", "Tsjechië", "Czechia", "Tschechien", "Tchéquie", "Chequia"},
        {"VA", "Vaticaanstad", "Vatican City", "Vatikanstadt", "Vatican", "Ciudad del Vaticano"},
        {"US", "Verenigde Staten", "United States", "Vereinigte Staaten", "États-Unis", "Estados Unidos"},
        {"GB", "Verenigd Koninkrijk", "United Kingdom", "Vereinigtes Königreich", "Royaume-Uni", "Reino Unido"},
        {"VN", "Vietnam", "Vietnam", "Vietnam", "Viêt Nam", "Vietnam"},
        {"BY", "Wit-Rusland", "Belarus", "Belarus", "Biélorussie", "Bielorrusia"},
    };
    for (const auto &r : rows) {
        const WorldCountry *row = countryByCode(QString::fromLatin1(r.code));
        // ASSERT rather than EXPECT: it leaves the test on a missing row, before the lines below
        // would read through a null pointer.
        ASSERT_NE(row, nullptr) << r.code;
        EXPECT_EQ(row->dutchName, countryText(r.nl));
        EXPECT_EQ(row->englishName, countryText(r.en));
        EXPECT_EQ(row->germanName, countryText(r.de));
        EXPECT_EQ(row->frenchName, countryText(r.fr));
        EXPECT_EQ(row->spanishName, countryText(r.es));
    }

    const struct
    {
        const char *code;
        QStringList aliases;
    } aliases[] = {
        {"NL", {"Holland", "The Netherlands"}},
        {"GB", {"UK", "Great Britain", "Britain"}},
        {"US", {"USA", "America", "United States of America"}},
        {"AE", {"UAE"}},
        {"CI", {"Cote d'Ivoire", countryText("Côte d’Ivoire")}},
        {"CZ", {"Czech Republic"}},
        {"MK", {"Macedonia"}},
        {"SZ", {"Swaziland"}},
        {"TL", {"Timor-Leste", "Timor Leste"}},
        {"CD", {"DRC", "DR Congo", "Democratic Republic of the Congo"}},
        {"CG", {"Republic of the Congo"}},
        {"MM", {"Burma"}},
        {"CV", {"Cabo Verde"}},
        {"VA", {"Vatican", "Holy See"}},
        {"KR", {"Korea"}},
        {"BQ", {"BES"}},
        {"FM", {"Federated States of Micronesia"}},
    };
    // Counts the rows that were expected to have aliases. The loop walks the country table and not
    // the alias list, so an alias entry whose code is in no row would otherwise go unnoticed; the
    // total of 17 catches it.
    int withAliases = 0;
    for (const WorldCountry &row : worldCountries()) {
        const QStringList names = row.searchNames();
        ASSERT_GE(names.size(), 5);
        // searchNames() gives the five spellings first, in the order Dutch, English, German,
        // French, Spanish, and the aliases after them, which is why the aliases are read from
        // position 5.
        EXPECT_EQ(names.mid(0, 5),
            QStringList({row.dutchName, row.englishName, row.germanName, row.frenchName, row.spanishName}));
        QStringList expected;
        for (const auto &a : aliases) {
            if (row.code == QLatin1String(a.code))
                expected = a.aliases;
        }
        // For a row that is not in the alias list, expected stays empty, so an alias added to the
        // table without being added here fails as well.
        EXPECT_EQ(names.mid(5), expected) << row.code.toStdString();
        withAliases += expected.isEmpty() ? 0 : 1;
    }
    EXPECT_EQ(withAliases, 17);
}

// Makes sure that each name can be found from a plain keyboard. Folding leaves a character it has
// no rule for as it is, so a new name with such a letter fails here and shows that
// foldCountryText() needs another rule.
TEST(CountryTable, EveryNameFoldsToPlainAscii)
{
    for (const WorldCountry &row : worldCountries()) {
        for (const QString &name : row.searchNames()) {
            EXPECT_FALSE(name.trimmed().isEmpty()) << row.code.toStdString();
            const QString folded = foldCountryText(name);
            for (const QChar c : folded)
                EXPECT_LT(c.unicode(), 0x80) << folded.toStdString() << " of " << row.code.toStdString();
        }
    }
}

TEST(CountryTable, NamesFollowTheBoundLanguage)
{
    const WorldCountry *de = countryByCode(QStringLiteral("DE"));
    ASSERT_NE(de, nullptr);
    const struct
    {
        const char *language, *name;
    } cases[] = {{"nl", "Duitsland"}, {"en", "Germany"}, {"de", "Deutschland"}, {"fr", "Allemagne"}, {"es", "Alemania"},
        {"it", "Germany"}};
    for (const auto &c : cases) {
        // Lives for one pass of the loop, so English is bound again before the next case starts.
        WithLanguage language(c.language);
        EXPECT_EQ(de->name(), countryText(c.name)) << c.language;
    }
    // The two fallbacks differ: with "it" bound, name() gives the English name, but nameFor() with
    // an unknown language gives the Dutch one.
    EXPECT_EQ(de->nameFor(u"xx"), QStringLiteral("Duitsland"));
}

// Folding can change the length: ß becomes ss and ÆŒ becomes aeoe, so positions in the folded text
// do not map back to the original. The curly quote, the acute and the backtick all become a
// straight apostrophe, which lets "Bahama's" find Bahama’s. A letter outside the 16-bit range,
// such as 𝐀, passes through unchanged.
TEST(FoldCountryText, LowerCasesTrimsAndDropsAccents)
{
    const struct
    {
        const char *text, *folded;
    } cases[] = {
        {"  Côte d’Ivoire ", "cote d'ivoire"},
        {"Straße", "strasse"},
        {"ÆŒ", "aeoe"},
        {"‘Åland´`", "'aland''"},
        {"Ñandú", "nandu"},
        {"Ø", "o"},
        {"𝐀nna", "𝐀nna"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(foldCountryText(countryText(c.text)), countryText(c.folded)) << c.text;
}

TEST(CountryLookup, ByCodeAndFromStoredText)
{
    // A code is taken in either case, but it must have two letters and be in the table; "NLD" and
    // "XX" both give null.
    const struct
    {
        const char *code, *expected;
    } codes[] = {{"nl", "NL"}, {"NL", "NL"}, {"NLD", "(none)"}, {"N", "(none)"}, {"", "(none)"}, {"XX", "(none)"}};
    for (const auto &c : codes)
        EXPECT_EQ(codeOf(countryByCode(QString::fromLatin1(c.code))), QString::fromLatin1(c.expected)) << c.code;
    EXPECT_EQ(countryByCode(QString()), nullptr);

    // Stored text must equal a code or a whole name or alias once both are folded. So "Holl" finds
    // nothing, and neither does "Congo", which is only the start of Congo-Brazzaville and
    // Congo-Kinshasa.
    const struct
    {
        const char *text, *expected;
    } stored[] = {
        {" Holland ", "NL"},
        {"Deutschland", "DE"},
        {"Curacao", "CW"},
        {"cote d'ivoire", "CI"},
        {"Côte d’Ivoire", "CI"},
        {"Bahama's", "BS"},
        {"Congo", "(none)"},
        {"XX", "(none)"},
        {"  ", "(none)"},
        {"de", "DE"},
        {"ÉTATS-UNIS", "US"},
        {"Nederland", "NL"},
        {"The Netherlands", "NL"},
        {"Netherlands ", "NL"},
        {"Holl", "(none)"},
    };
    for (const auto &c : stored)
        EXPECT_EQ(codeOf(countryFromStored(countryText(c.text))), QString::fromLatin1(c.expected)) << c.text;
    EXPECT_EQ(countryFromStored(QString()), nullptr);
}

TEST(CountryLookup, ResolvedCodeAndCodeFromAddress)
{
    // Two letters are accepted as a code without a look in the table, and they win over the name:
    // "xx" gives XX although the name says Nederland. "NLD" is not two letters, so there the name
    // decides.
    EXPECT_EQ(resolvedCountryCode(QStringLiteral("xx"), QStringLiteral("Nederland")), QStringLiteral("XX"));
    EXPECT_EQ(resolvedCountryCode(QString(), QStringLiteral("Nederland")), QStringLiteral("NL"));
    EXPECT_EQ(resolvedCountryCode(QStringLiteral("NLD"), QStringLiteral("Holland")), QStringLiteral("NL"));
    EXPECT_EQ(resolvedCountryCode(QString(), QStringLiteral("Atlantis")), std::nullopt);

    // The country text is tried first, and the address only when that text names no known country:
    // "Atlantis" falls through to Egypt. The address is cut at commas and line breaks, and its
    // last part that is not blank must be a country. In "Zierikzee\r\nNederland\r\n  " the blank
    // tail is skipped and Nederland gives NL.
    const struct
    {
        const char *country, *address;
        std::optional<QString> expected;
    } cases[] = {
        {"", "Dorpsstraat 1, 4301 AB Zierikzee, Nederland", QStringLiteral("NL")},
        {"", "Hauptstraße 5\nBerlin\nDeutschland", QStringLiteral("DE")},
        {"", "Nederland, Zierikzee", std::nullopt}, // a town last: the country before it never counts
        {"", "Zierikzee, Nederland,", QStringLiteral("NL")},
        {"", "Zierikzee\nNederland\n", QStringLiteral("NL")},
        {"", "Zierikzee\r\nNederland\r\n  ", QStringLiteral("NL")},
        {"Egypte", "Zierikzee, Nederland", QStringLiteral("EG")},
        {"Atlantis", "Hurghada, Egypt", QStringLiteral("EG")},
        {"", "", std::nullopt},
        {"", ", ,\n", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(countryCodeFromText(countryText(c.country), countryText(c.address)), c.expected) << c.address;
}

TEST(CountriesMatching, EmptyQueryListsPreferredFirstThenByNameInTheBoundLanguage)
{
    for (const char *language : {"nl", "en", "de", "fr", "es"}) {
        WithLanguage bound(language);
        const QList<const WorldCountry *> rows = countriesMatching(QString());
        ASSERT_EQ(rows.size(), 248) << language;
        const QStringList preferred = preferredCountryCodes();
        // Holds in both directions: the first 20 rows are all preferred ones, and no preferred row
        // turns up again further down.
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(preferred.contains(rows[i]->code), i < 20) << language << " " << rows[i]->code.toStdString();
        for (int i = 1; i < rows.size(); ++i) {
            // Row 20 is the first one after the preferred block, where the alphabet starts again,
            // so it has no order relative to row 19.
            if (i == 20)
                continue;
            // Compares lower-cased names by character value, without folding, so accented capitals
            // such as É and Î come after z. The French checks below rest on this.
            EXPECT_LT(rows[i - 1]->name().toLower(), rows[i]->name().toLower()) << language;
        }
    }
    WithLanguage french("fr");
    // A query of blanks counts as empty and lists all rows.
    const QList<const WorldCountry *> rows = countriesMatching(QStringLiteral("  "));
    EXPECT_EQ(rows[0]->code, QStringLiteral("DE")); // Allemagne
    EXPECT_EQ(rows[19]->code, QStringLiteral("EG")); // Égypte sorts after every plain letter
    EXPECT_EQ(rows[247]->code, QStringLiteral("VI")); // Îles Vierges des États-Unis, after every É
}

TEST(CountriesMatching, FindsByCodeAndByPartOfAnyName)
{
    WithLanguage english("en");
    const QStringList nl = codesOf(countriesMatching(QStringLiteral("nl")));
    // The typed code first; then the preferred rows with "nl" in a name
    // (Griekenland, Saint-Martin (NL)), then the others by name.
    ASSERT_GE(nl.size(), 5);
    // The search covers the names in all five languages, while the order within a group follows
    // the bound one: GR is found by its Dutch name Griekenland, and FI comes before GL as Finland
    // before Greenland.
    EXPECT_EQ(nl.mid(0, 5), QStringLiteral("NL GR SX FI GL").split(u' '));
    // NL is both the typed code and a preferred row, yet it may be listed only once.
    EXPECT_EQ(nl.count(QStringLiteral("NL")), 1);

    const QStringList ivoire = codesOf(countriesMatching(QStringLiteral("ivoire")));
    EXPECT_EQ(ivoire, QStringList{QStringLiteral("CI")});
    // The query is folded like the names, so capitals and accents in it make no difference.
    EXPECT_EQ(codesOf(countriesMatching(countryText("CÔTE"))), QStringList{QStringLiteral("CI")});
    EXPECT_TRUE(countriesMatching(QStringLiteral("zzzz")).isEmpty());
    // Blanks inside the query are kept as typed.
    EXPECT_TRUE(countriesMatching(QStringLiteral("united  states")).isEmpty());
}

TEST(CountryCodeMatchesQuery, CodeOrPartOfANameFromThreeCharacters)
{
    // Below three characters the query is compared with the code only: "gy" misses EG although
    // Egypt contains it, while "egy" matches. Unlike countriesMatching(), a blank query matches
    // nothing here, and a run of blanks inside the query counts as one. A code outside the table
    // does not match even itself, as XX shows.
    const struct
    {
        const char *code, *query;
        bool matches;
    } cases[] = {
        {"EG", "eg", true},
        {"EG", "gy", false},
        {"EG", "egy", true},
        {"EG", "EGYPTE", true},
        {"US", "united   states", true},
        {"US", " ", false},
        {"US", "", false},
        {"XX", "xx", false},
        {"eg", "Ägy", true},
        {"NL", "holl", true},
        {"NL", "nl", true},
        {"NL", "ne", false},
        {"CI", "côte d’iv", true},
        {"FR", "france", true},
        {"FR", "germany", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(countryCodeMatchesQuery(QString::fromLatin1(c.code), countryText(c.query)), c.matches)
            << c.code << " / " << c.query;
    }
}

TEST(LocalizedPlaceLabel, CountryKindShowsTheNameInTheBoundLanguage)
{
    WithLanguage german("de");
    // The label is replaced only when the kind is country and the code is in the table. A region
    // with code FR keeps the label it came with, and so does the unknown code XX.
    EXPECT_EQ(localizedPlaceLabel(QStringLiteral("FR"), QStringLiteral("France"), QStringLiteral("country")),
        QStringLiteral("Frankreich"));
    EXPECT_EQ(localizedPlaceLabel(QStringLiteral("FR"), QStringLiteral("France"), QStringLiteral("region")),
        QStringLiteral("France"));
    EXPECT_EQ(localizedPlaceLabel(QStringLiteral("XX"), QStringLiteral("Atlantis"), QStringLiteral("country")),
        QStringLiteral("Atlantis"));
}
