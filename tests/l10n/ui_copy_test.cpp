/*
 * Checks the interface texts: UiCopy's lookups with their fallbacks, the filling of placeholders,
 * the bound language and the completeness of the table, then the counted and fixed texts of
 * AppLocalizations. The table-wide tests walk every key in every language, so a new row is covered
 * as soon as it exists. translate() is told its language, whereas t() depends on the last bind(),
 * which is shared state that the bind test sets back to English when it ends.
 */
#include "l10n/app_localizations.h"
#include "l10n/ui_copy.h"

#include <QRegularExpression>
#include <QSet>

#include <string>
#include <vector>

#include <gtest/gtest.h>

TEST(UiCopy, LookupFallsBackByLanguageThenKey)
{
    // There are three fallbacks: an unknown or empty language reads English, a key without a text
    // in the language asked for also reads English, and an unknown key comes back as itself.
    // Without parameters a placeholder such as {wait} stays in the text.
    const struct
    {
        const char *language;
        const char *key;
        const char *text;
    } cases[] = {
        {"pt", "save", "Save"},
        {"nl", "save", "Opslaan"},
        {"", "save", "Save"},
        {"de", "slideshowBuddy", "Slideshow of dives with this buddy"},
        {"nl", "noSuchKeyAnywhere", "noSuchKeyAnywhere"},
        {"en", "rateLimited", "Too many attempts. You can try again in {wait}."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UiCopy::translate(c.language, c.key), QString::fromUtf8(c.text)) << c.language << " " << c.key;
}

TEST(UiCopy, ParametersFillLiterallyInTheirOrder)
{
    EXPECT_EQ(UiCopy::translate("en", "rateLimited", {{"wait", QStringLiteral("5 seconds")}}),
        QStringLiteral("Too many attempts. You can try again in 5 seconds."));
    // German puts the placeholders in another order than English.
    EXPECT_EQ(UiCopy::translate("de", "sharedAsUntil",
                  {{"owner", QStringLiteral("Ann")}, {"audience", QStringLiteral("Buddys")},
                      {"date", QStringLiteral("1.5.")}}),
        QStringLiteral("Ann hat das als Buddys bis 1.5. geteilt."));
    // A value holding a later parameter's placeholder is filled as well.
    EXPECT_EQ(UiCopy::translate(
                  "en", "waitJoin", {{"hours", QStringLiteral("{minutes}")}, {"minutes", QStringLiteral("3 minutes")}}),
        QStringLiteral("3 minutes and 3 minutes"));
    // A missing parameter stays visible; an unused one does nothing.
    EXPECT_EQ(
        UiCopy::translate("en", "waitJoin", {{"hours", QStringLiteral("1 hour")}, {"other", QStringLiteral("x")}}),
        QStringLiteral("1 hour and {minutes}"));
    // Replacement values are not patterns.
    EXPECT_EQ(UiCopy::translate("en", "rateLimited", {{"wait", QStringLiteral("$1 \\1")}}),
        QStringLiteral("Too many attempts. You can try again in $1 \\1."));
}

namespace {

// A lookup with the parameters of a list made at run time (at most five).
QString translateWith(std::string_view language, std::string_view key, const std::vector<UiCopy::Param> &p)
{
    // The parameters are passed as a braced list, whose length is fixed when compiling, so each
    // size needs its own call. The last case reads exactly five entries. The caller adds one
    // unused parameter, so a text with more than four placeholders needs a further case here.
    switch (p.size()) {
    case 0:
        return UiCopy::translate(language, key);
    case 1:
        return UiCopy::translate(language, key, {p[0]});
    case 2:
        return UiCopy::translate(language, key, {p[0], p[1]});
    case 3:
        return UiCopy::translate(language, key, {p[0], p[1], p[2]});
    case 4:
        return UiCopy::translate(language, key, {p[0], p[1], p[2], p[3]});
    default:
        return UiCopy::translate(language, key, {p[0], p[1], p[2], p[3], p[4]});
    }
}

} // namespace

TEST(UiCopy, EveryTextFillsAsReplacingInOrderWould)
{
    // Each language's text of every key, with a value for each placeholder and
    // an unused one, against replacing "{name}" one parameter after the other:
    // values beyond the first plane, empty ones, and ones with braces.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    // The fourth value contains the placeholder of the parameter that comes last, so it checks
    // that inserted text is filled again by later parameters. Its lone brace must survive
    // untouched.
    const QString values[] = {QStringLiteral("7"), QString(), QString::fromUtf8("Ann \u00e9\U0001F41F"),
        QStringLiteral("{unused} and {"), QStringLiteral("3 minutes")};
    const qsizetype valueCount = qsizetype(std::size(values));
    for (std::string_view key : UiCopy::keys()) {
        for (std::string_view language : UiCopy::languages) {
            // Looked up without parameters, the text keeps its placeholders, so it serves both as
            // the list of names and as the start of the expected result.
            const QString text = UiCopy::translate(language, key);
            std::vector<std::string> names;
            for (auto it = placeholder.globalMatch(text); it.hasNext();)
                names.push_back(it.next().captured(1).toStdString());
            if (names.empty())
                continue;
            // This goes last on purpose: the "{unused}" that a value brings in can then still be
            // replaced by a later parameter.
            names.push_back("unused");
            // Shifting the start gives each placeholder each of the five values in turn. For
            // "rateLimited" in English and first = 3, {wait} takes "{unused} and {" and unused
            // takes "3 minutes", so the text ends in "try again in 3 minutes and {.".
            for (qsizetype first = 0; first < valueCount; ++first) {
                std::vector<UiCopy::Param> params;
                QString expected = text;
                for (size_t i = 0; i < names.size(); ++i) {
                    const QString &value = values[(first + qsizetype(i)) % valueCount];
                    params.emplace_back(names[i], value);
                    // This replaces in the string as it stands after the earlier parameters, not
                    // in the original text; that is the behaviour translate() has to match.
                    expected.replace(QLatin1Char('{') + QString::fromStdString(names[i]) + QLatin1Char('}'), value);
                }
                EXPECT_EQ(translateWith(language, key, params), expected) << language << " " << key << " " << first;
            }
        }
    }
}

TEST(UiCopy, BindTakesTheLanguagePart)
{
    // The code is trimmed, lowered and cut at the first separator, "-" or "_", so "ES-419" binds
    // "es". A language without texts, or an empty code, binds English instead of keeping the
    // previous one.
    const struct
    {
        const char *code;
        const char *bound;
    } cases[] = {
        {" NL_be", "nl"},
        {"nl-BE", "nl"},
        {"pt_BR", "en"},
        {"", "en"},
        {"fr", "fr"},
        {"ES-419", "es"},
        {"de_AT.UTF-8", "de"},
    };
    for (const auto &c : cases) {
        UiCopy::bind(QString::fromUtf8(c.code));
        EXPECT_EQ(UiCopy::boundLanguage(), QString::fromUtf8(c.bound)) << "'" << c.code << "'";
    }
    // t() takes no language, so its result shows which one is bound.
    UiCopy::bind(QStringLiteral("fr"));
    EXPECT_EQ(UiCopy::t("save"), QStringLiteral("Enregistrer"));
    // A widget's own locale wins over the bound language.
    EXPECT_EQ(UiCopy::of(QLocale(QLocale::German, QLocale::Austria), "save"), QStringLiteral("Speichern"));
    // The binding outlives this test; leaving French bound would make later tests depend on the
    // order they run in.
    UiCopy::bind(QStringLiteral("en"));
}

TEST(UiCopy, TableIsWholeAndConsistent)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    // Lists the placeholder names in order of appearance and keeps repeats, which the comparisons
    // below rely on.
    const auto names = [](const QString &text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found.append(it.next().captured(1));
        return found;
    };
    // Keys listed here have a text in Dutch and English only; in the other languages they read
    // English by fallback.
    const QSet<QString> onlyDutchAndEnglish = {QStringLiteral("slideshowBuddy")};
    const auto keys = UiCopy::keys();
    // The exact size makes a lost or accidental row show up, so adding or removing a key means
    // changing this number too.
    EXPECT_EQ(keys.size(), 2101u);
    for (std::string_view key : keys) {
        const QString name = QString::fromLatin1(key.data(), qsizetype(key.size()));
        const QString english = UiCopy::translate("en", key);
        const QStringList englishNames = names(english);
        // A set drops repeats, so the sizes differ when the English text uses a placeholder twice:
        // two names but one set entry.
        EXPECT_EQ(QSet<QString>(englishNames.begin(), englishNames.end()).size(), englishNames.size()) << key;
        for (std::string_view language : UiCopy::languages) {
            // The exception works both ways. For "slideshowBuddy" in German this is false, so
            // has() must be false as well, and adding the German text means taking the key off the
            // list.
            const bool expected = !(onlyDutchAndEnglish.contains(name) && language != "nl" && language != "en");
            // has() is asked because translate() would hide a gap behind the English fallback. The
            // test stops here on a mismatch, since the comparisons below would then judge the
            // wrong language's text.
            ASSERT_EQ(UiCopy::has(language, key), expected) << language << " " << key;
            if (!expected)
                continue;
            const QString text = UiCopy::translate(language, key);
            EXPECT_FALSE(text.trimmed().isEmpty()) << language << " " << key;
            QStringList these = names(text);
            QStringList theirs = englishNames;
            // Sorting both lists allows a translation to reorder its placeholders, as German does,
            // while a missing, extra or misspelt name still fails.
            these.sort();
            theirs.sort();
            EXPECT_EQ(these, theirs) << language << " " << key;
        }
    }
}

TEST(UiCopy, OnlyLanguageFreeTextsReadTheSameInEveryLanguage)
{
    // A text that is the Dutch one in every other language is a row nobody
    // translated, unless it holds no words of a language: a name, a unit, a
    // symbol, a shortcut or bare placeholders. The fixed GPS label is kept as
    // it is on purpose.
    const QSet<QString> languageFree = {QStringLiteral("appFooter"), QStringLiteral("compassN"),
        QStringLiteral("condUv"), QStringLiteral("emoji"), QStringLiteral("gearGps"), QStringLiteral("gearShorty"),
        QStringLiteral("globeMapAttribution"), QStringLiteral("globeTempDepth0"), QStringLiteral("globeTempDepth10"),
        QStringLiteral("globeTempDepth20"), QStringLiteral("globeTempDepth30"), QStringLiteral("globeTempTap"),
        QStringLiteral("gps"), QStringLiteral("gpsEllipsis"), QStringLiteral("kindNSites"),
        QStringLiteral("linkBluetooth"), QStringLiteral("linkUsb"), QStringLiteral("mapAttributionImagery"),
        QStringLiteral("mfaShort"), QStringLiteral("moreHorizon"), QStringLiteral("moreImportLogSub"),
        QStringLiteral("nitrox"), QStringLiteral("odblLicence"), QStringLiteral("odmContributors"),
        QStringLiteral("ok"), QStringLiteral("sac"), QStringLiteral("searchShortcutHint"),
        QStringLiteral("signoffDepthValue"), QStringLiteral("signoffFactNone"), QStringLiteral("signoffMinutesValue"),
        QStringLiteral("slideshowAspect169"), QStringLiteral("slideshowAspect916"), QStringLiteral("slideshowExport"),
        QStringLiteral("slideshowHoldValue"), QStringLiteral("slideshowTitleRange"),
        QStringLiteral("smartTripCountryName"), QStringLiteral("sortAZ"), QStringLiteral("sortZA"),
        QStringLiteral("spotlightHorizonTitle"), QStringLiteral("storyReel"),
        QStringLiteral("timelineSuggestCountryHint"), QStringLiteral("timelineSuggestUrlHint"),
        QStringLiteral("tripadvisor"), QStringLiteral("tripMapAttribution"), QStringLiteral("validationDmLabel"),
        QStringLiteral("wikipediaName")};
    for (std::string_view key : UiCopy::keys()) {
        // Dutch is the yardstick; its own turn in the loop below compares equal to itself and so
        // never decides the outcome.
        const QString dutch = UiCopy::translate("nl", key);
        // Starts true and stays so only while each language has its own row with exactly the Dutch
        // text. A row missing in one language ends it, so a fallback does not count as a
        // translation.
        bool same = true;
        for (std::string_view language : UiCopy::languages)
            same = same && UiCopy::has(language, key) && UiCopy::translate(language, key) == dutch;
        // Checked in one direction only: a text that is the same everywhere must be listed, but a
        // listed key whose texts differ is not reported.
        if (same) {
            EXPECT_TRUE(languageFree.contains(QString::fromLatin1(key.data(), qsizetype(key.size()))))
                << key << " reads \"" << dutch.toStdString() << "\" in every language";
        }
    }
}

TEST(AppLocalizations, PluralAndFixedTexts)
{
    const auto &en = AppLocalizations::forLanguage(u"en");
    // Only 1 takes the English singular; 0 reads as a plural, like 3.
    EXPECT_EQ(en.offlinePendingSync(1), QStringLiteral("1 dive waiting to send"));
    EXPECT_EQ(en.offlinePendingSync(3), QStringLiteral("3 dives waiting to send"));
    EXPECT_EQ(en.offlinePendingSync(0), QStringLiteral("0 dives waiting to send"));
    EXPECT_EQ(en.offlineDisconnectedPending(1), QStringLiteral("Not connected \u2014 1 waiting to send"));
    EXPECT_EQ(en.offlineSendFailedDetail(QStringLiteral("boom")), QStringLiteral("Send failed \u2014 boom"));

    const auto &fr = AppLocalizations::forLanguage(u"fr");
    EXPECT_EQ(fr.offlinePendingSync(0), QStringLiteral("1 plong\u00e9e en attente d'envoi"));
    EXPECT_EQ(fr.offlinePendingSync(1), QStringLiteral("1 plong\u00e9e en attente d'envoi"));
    EXPECT_EQ(fr.offlinePendingSync(2), QStringLiteral("2 plong\u00e9es en attente d'envoi"));
    // The count is written without a thousands separator, "1000" and not "1.000".
    EXPECT_EQ(AppLocalizations::forLanguage(u"nl").offlinePendingSync(1000),
        QStringLiteral("1000 duiken wachten op verzenden"));
    EXPECT_EQ(
        AppLocalizations::forLanguage(u"de").offlinePendingSync(1), QStringLiteral("1 Tauchgang wartet aufs Senden"));
    EXPECT_EQ(AppLocalizations::forLanguage(u"es").offlinePendingSync(2),
        QStringLiteral("2 inmersiones pendientes de env\u00edo"));

    // The territory plays no part in the match: Austrian German finds the plain "de" texts, and
    // Belgian Dutch counts as supported.
    EXPECT_EQ(AppLocalizations::lookup(QLocale(QLocale::German, QLocale::Austria)).localeName(), QStringLiteral("de"));
    EXPECT_TRUE(AppLocalizations::isSupported(QLocale(QLocale::Dutch, QLocale::Belgium)));
    EXPECT_FALSE(AppLocalizations::isSupported(QLocale(QLocale::Portuguese, QLocale::Brazil)));
    // A language is listed under its own name, so French reads the same whichever language is
    // active.
    for (const char *code : AppLocalizations::supportedLanguages)
        EXPECT_EQ(
            AppLocalizations::forLanguage(QString::fromLatin1(code)).languageFrench(), QStringLiteral("Fran\u00e7ais"));
    EXPECT_EQ(AppLocalizations::forLanguage(u"es").navLogbook(), QStringLiteral("Diario"));
}
