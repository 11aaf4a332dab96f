/*
 * Drives UiLanguage parsing and LanguageController against an INI file in a temporary directory.
 * Each test builds a controller on the fixture's settings, loads or sets a language, counts
 * languageChanged with a signal spy and reads the stored key back from the settings. The resolve
 * test also replaces the source of the operating system's locale name. That source is global
 * rather than part of a controller, so the fixture resets it after each test.
 */
#include "data/format.h"
#include "l10n/language_controller.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class LanguageControllerTest : public ::testing::Test
{
protected:
    // Without this reset, a locale name set by one test would still steer resolve() in the next.
    void TearDown() override { setSystemLocaleNameSource(nullptr); }

    QSettings &settings() { return m_settings; }
    void osLocale(const char *name)
    {
        // The lambda keeps its own QString, so the caller's character pointer need not outlive
        // this call.
        setSystemLocaleNameSource([n = QString::fromLatin1(name)] { return n; });
    }

    // The directory must be declared before the settings, whose initialiser asks it for a path.
    // Destruction runs the other way round, so the settings are flushed while the directory still
    // exists.
    QTemporaryDir m_dir;
    QSettings m_settings{m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
};

QString languageOf(const QLocale &locale)
{
    return QLocale::languageToCode(locale.language());
}

} // namespace

TEST(UiLanguage, ParsesTheFiveCodesAndNothingElse)
{
    // Case and surrounding blanks are ignored, but a region is not cut off: " DE " gives De, while
    // "nl_NL" falls back to System like an unknown code.
    const struct
    {
        const char *code;
        UiLanguage language;
    } cases[] = {
        {"nl", UiLanguage::Nl},
        {" DE ", UiLanguage::De},
        {"Es", UiLanguage::Es},
        {"system", UiLanguage::System},
        {"pt", UiLanguage::System},
        {"nl_NL", UiLanguage::System},
        {"", UiLanguage::System},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseUiLanguage(QString::fromLatin1(c.code)), c.language) << c.code;
    EXPECT_EQ(uiLanguageCode(UiLanguage::Fr), QStringLiteral("fr"));
    EXPECT_EQ(uiLanguageCode(UiLanguage::System), QStringLiteral("system"));
}

TEST_F(LanguageControllerTest, LoadsOnlyAStoredChoice)
{
    LanguageController fresh(settings());
    QSignalSpy freshChanges(&fresh, &LanguageController::languageChanged);
    fresh.load();
    EXPECT_EQ(freshChanges.count(), 0);
    EXPECT_EQ(fresh.language(), UiLanguage::System);
    EXPECT_FALSE(fresh.isExplicit());

    // An unreadable stored value still counts as a choice: it loads as System, yet it is explicit
    // and signals once, unlike the empty settings above.
    settings().setValue(QStringLiteral("app_ui_language"), QStringLiteral("klingon"));
    LanguageController odd(settings());
    QSignalSpy oddChanges(&odd, &LanguageController::languageChanged);
    odd.load();
    EXPECT_EQ(oddChanges.count(), 1);
    EXPECT_EQ(odd.language(), UiLanguage::System);
    EXPECT_TRUE(odd.isExplicit());

    settings().setValue(QStringLiteral("app_ui_language"), QStringLiteral("fr"));
    LanguageController french(settings());
    french.load();
    EXPECT_EQ(french.language(), UiLanguage::Fr);
}

TEST_F(LanguageControllerTest, StoresChoicesButNotTheProfileLanguage)
{
    LanguageController languages(settings());
    QSignalSpy changes(&languages, &LanguageController::languageChanged);

    // Choosing the current language still makes it an explicit, stored choice.
    languages.setPreference(UiLanguage::System);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(languages.isExplicit());
    EXPECT_EQ(settings().value(QStringLiteral("app_ui_language")).toString(), QStringLiteral("system"));
    // System is explicit by now, so repeating it changes nothing and stays silent.
    languages.setPreference(UiLanguage::System);
    EXPECT_EQ(changes.count(), 1);

    languages.setPreference(UiLanguage::De);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(settings().value(QStringLiteral("app_ui_language")).toString(), QStringLiteral("de"));

    // The profile's language takes effect and signals, but the stored "de" stays.
    languages.applyFromProfile(QStringLiteral("en"));
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(languages.language(), UiLanguage::En);
    EXPECT_EQ(settings().value(QStringLiteral("app_ui_language")).toString(), QStringLiteral("de"));
    // " EN" parses to the language already in use, hence no fourth signal.
    languages.applyFromProfile(QStringLiteral(" EN"));
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(LanguageControllerTest, KeepsWorkingWhenThePreferencesCannotBeWritten)
{
    // A plain file where the path needs a directory makes writing fail whatever rights the test
    // runs with.
    QFile blocker(m_dir.filePath(QStringLiteral("not-a-directory")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings broken(m_dir.filePath(QStringLiteral("not-a-directory/prefs.ini")), QSettings::IniFormat);

    LanguageController languages(broken);
    languages.load();
    languages.setPreference(UiLanguage::Nl);
    EXPECT_EQ(languages.language(), UiLanguage::Nl);
    EXPECT_NE(broken.status(), QSettings::NoError);
}

TEST_F(LanguageControllerTest, ResolvesSystemByTheOperatingSystemFirst)
{
    LanguageController languages(settings());

    // The operating system's locale name outranks the device's preferred list.
    osLocale("nl_BE.UTF-8");
    EXPECT_EQ(languageOf(languages.resolve(QLocale(QStringLiteral("de_DE")))), QStringLiteral("nl"));

    // Portuguese is not supported, so the locale passed in decides; when that fails too, as with
    // pt_PT below, English is the last resort.
    osLocale("pt_BR.UTF-8");
    EXPECT_EQ(languageOf(languages.resolve(QLocale(QStringLiteral("fr_CA")))), QStringLiteral("fr"));

    osLocale("");
    EXPECT_EQ(languageOf(languages.resolve(QLocale(QStringLiteral("pt_PT")))), QStringLiteral("en"));
    EXPECT_EQ(languageOf(languages.resolve(QLocale(QStringLiteral("es_MX")))), QStringLiteral("es"));

    // A chosen language outranks both the system's name and the locale passed in.
    languages.setPreference(UiLanguage::De);
    EXPECT_EQ(languageOf(languages.resolve(QLocale(QStringLiteral("fr_FR")))), QStringLiteral("de"));
}
