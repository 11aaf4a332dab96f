// The logbook unit preferences and their one-time seeding from the system
// locale, against the local API server.

#include "api/api_exception.h"
#include "data/format.h"
#include "data/logbook_prefs.h"
#include "support/local_server.h"

#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(SystemCountryCode, FromTheLocaleNameElseThePlatformLocale)
{
    // A platform locale with a country of its own shows where the answer came from: "nl_NL" gives
    // NL from the name, while "en_US.UTF-8" falls through to LR.
    const QLocale liberia(QLocale::English, QLocale::Liberia);
    const struct
    {
        const char *name;
        QLocale platform;
        const char *country; // "" for none
    } cases[] = {
        {"en_US", QLocale::c(), "US"},
        {"en-us", QLocale::c(), "US"},
        {"nl_NL", liberia, "NL"},
        {"en_US.UTF-8", liberia, "LR"}, // the encoding hides the region
        {"en_US.UTF-8", QLocale::c(), ""},
        {"C", QLocale(QLocale::German, QLocale::Austria), "AT"},
        {"de", QLocale(QLocale::German, QLocale::Austria), "AT"},
        {"", QLocale(QLocale::Burmese, QLocale::Myanmar), "MM"},
        {"", QLocale::c(), ""},
    };
    for (const auto &c : cases) {
        const std::optional<QString> country = systemCountryCode(QString::fromLatin1(c.name), c.platform);
        // No country and an empty one compare as equal here, so "" in the table stands for
        // nullopt.
        EXPECT_EQ(country.value_or(QString()), QString::fromLatin1(c.country)) << c.name;
    }
}

// Units and temperature scale follow separate sets of countries: US is in both, LR only in the one
// for imperial, BS only in the one for Fahrenheit. Other countries, or none, get Celsius and
// metric.
TEST(SystemCountryCode, InferredUnits)
{
    using Pair = std::pair<QString, QString>;
    EXPECT_EQ(inferLogbookUnits(QStringLiteral("US")), (Pair{"f", "imperial"}));
    EXPECT_EQ(inferLogbookUnits(QStringLiteral("LR")), (Pair{"c", "imperial"}));
    EXPECT_EQ(inferLogbookUnits(QStringLiteral("BS")), (Pair{"f", "metric"}));
    EXPECT_EQ(inferLogbookUnits(QStringLiteral("NL")), (Pair{"c", "metric"}));
    EXPECT_EQ(inferLogbookUnits(std::nullopt), (Pair{"c", "metric"}));
}

// Each test starts signed in, with a US locale, empty preferences and an empty request log, so a
// first load would seed unless the test changes something.
class LogbookPrefsTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because signing in needs the server and the api it sets up.
        LocalServerTest::SetUp();
        // Preferences of this test only.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_prefsDir.path());
        QSettings().clear();
        setLocale("en_US");
        session = signIn();
        // Signing in makes requests as well; clearing the log afterwards lets the tests count only
        // their own.
        server->clearLog();
    }

    void TearDown() override
    {
        // The locale source outlives the test object, so it is reset here or it would leak into
        // later tests.
        setSystemLocaleNameSource({});
        LocalServerTest::TearDown();
    }

    static void setLocale(const char *name)
    {
        const QString value = QString::fromLatin1(name);
        // The lambda holds its own copy of the name, as it is called after this function has
        // returned.
        setSystemLocaleNameSource([value] { return value; });
    }

    // A missing key counts as not seeded.
    bool seeded(const Session &s) const { return QSettings().value(LogbookPrefs::seedKey(s), false).toBool(); }

    QTemporaryDir m_prefsDir;
    Session session;
};

TEST_F(LogbookPrefsTest, UnitedStatesLocaleSeedsImperialAndFahrenheitOnce)
{
    LogbookPrefs prefs(*api, session);
    QSignalSpy changed(&prefs, &LogbookPrefs::changed);
    run(prefs.load());

    const auto patches = server->requests("PATCH", "/me/logbook");
    ASSERT_EQ(patches.size(), 1u);
    const boost::json::object sent = jsonBodyOf(patches[0]);
    // The seed sends only the two inferred settings and leaves the number of the first dive alone.
    EXPECT_EQ(sent.size(), 2u) << patches[0].body;
    EXPECT_EQ(sent.at("temp_scale").as_string(), "f");
    EXPECT_EQ(sent.at("units").as_string(), "imperial");
    EXPECT_TRUE(prefs.imperial());
    EXPECT_TRUE(prefs.fahrenheit());
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(seeded(session));

    // The flag holds: the next sign-in only reads.
    LogbookPrefs again(*api, session);
    // A new object has no memory of the first load, so the flag has to come from the stored
    // preferences.
    run(again.load());
    EXPECT_EQ(server->requests("PATCH", "/me/logbook").size(), 1u);
    EXPECT_TRUE(again.imperial());
}

TEST_F(LogbookPrefsTest, EachCountrySetDecidesItsOwnSetting)
{
    const struct
    {
        const char *locale;
        const char *units;
        const char *scale;
    } cases[] = {{"en_LR", "imperial", "c"}, {"en_BS", "metric", "f"}};
    for (const auto &c : cases) {
        // Both the local flag and the row on the server are wiped, since either would stop the
        // second case from seeding.
        QSettings().clear();
        server->exec("DELETE FROM logbook_settings");
        setLocale(c.locale);
        LogbookPrefs prefs(*api, session);
        run(prefs.load());
        EXPECT_EQ(prefs.settings().units, QString::fromLatin1(c.units)) << c.locale;
        EXPECT_EQ(prefs.settings().tempScale, QString::fromLatin1(c.scale)) << c.locale;
        EXPECT_TRUE(seeded(session)) << c.locale;
    }
}

TEST_F(LogbookPrefsTest, AChoiceMadeElsewhereIsNeverOverridden)
{
    // Settings that differ from the defaults count as a choice. The Dutch locale would infer
    // metric, but no PATCH goes out; the account is still marked as seeded.
    run(api->patchLogbookSettings(*session.accessToken, {.units = QStringLiteral("imperial")}));
    server->clearLog();
    setLocale("nl_NL");
    LogbookPrefs prefs(*api, session);
    run(prefs.load());
    EXPECT_TRUE(server->requests("PATCH", "/me/logbook").empty());
    EXPECT_TRUE(prefs.imperial());
    EXPECT_FALSE(prefs.fahrenheit());
    EXPECT_TRUE(seeded(session));

    // Back to the defaults on the server and a US locale: seeded once is seeded.
    run(api->patchLogbookSettings(*session.accessToken, {.units = QStringLiteral("metric")}));
    // The server now holds the defaults and the locale would infer imperial, so only the flag from
    // the first load prevents a new seed.
    server->clearLog();
    setLocale("en_US");
    run(prefs.load());
    EXPECT_TRUE(server->requests("PATCH", "/me/logbook").empty());
    EXPECT_FALSE(prefs.imperial());
}

TEST_F(LogbookPrefsTest, ARefusedSeedIsTriedAgainAtTheNextLoad)
{
    // The refusal applies to one PATCH; the second load gets through, which makes two in total.
    server->script({.method = "PATCH", .path = "/me/logbook", .status = 500, .body = "{}"});
    LogbookPrefs prefs(*api, session);
    run(prefs.load());
    EXPECT_FALSE(seeded(session));
    EXPECT_FALSE(prefs.imperial()) << "the fetched settings stay";

    run(prefs.load());
    EXPECT_EQ(server->requests("PATCH", "/me/logbook").size(), 2u);
    EXPECT_TRUE(seeded(session));
    EXPECT_TRUE(prefs.imperial());
}

TEST_F(LogbookPrefsTest, AFailedLoadKeepsTheSettingsHeldAndSeedsNothing)
{
    LogbookPrefs prefs(*api, session);
    // A value other than the default of 1 shows that the failed load did not reset the settings.
    run(prefs.save({.firstDiveNumber = 7}));
    server->script({.method = "GET", .path = "/me/logbook", .status = 503, .body = "{}"});
    run(prefs.load());
    EXPECT_EQ(prefs.settings().firstDiveNumber, 7);
    // Without an answer it is unknown whether a choice exists, so the flag stays off and a later
    // load can still seed.
    EXPECT_FALSE(seeded(session));
}

TEST_F(LogbookPrefsTest, SeedKeysArePerAccount)
{
    Session other = session;
    other.email = QStringLiteral("  Other.Diver@Example.TEST ");
    // The address is trimmed and put in lower case, so different spellings share one flag. Without
    // an address the key ends in "local".
    EXPECT_EQ(LogbookPrefs::seedKey(other), QStringLiteral("logbook_units_seeded_v1_other.diver@example.test"));
    Session anonymous = session;
    anonymous.email.reset();
    EXPECT_EQ(LogbookPrefs::seedKey(anonymous), QStringLiteral("logbook_units_seeded_v1_local"));

    LogbookPrefs prefs(*api, session);
    run(prefs.load());
    EXPECT_TRUE(seeded(session));
    EXPECT_FALSE(seeded(other));
}

TEST_F(LogbookPrefsTest, WithoutATokenNothingIsAsked)
{
    Session signedOut = Session::signedOut();
    // The e-mail is filled in to show that the missing token is what counts: load and save send
    // nothing, and save returns default settings.
    signedOut.email = QStringLiteral("diver@example.test");
    LogbookPrefs prefs(*api, signedOut);
    run(prefs.load());
    EXPECT_EQ(run(prefs.save({.units = QStringLiteral("imperial")})), LogbookSettings{});
    EXPECT_TRUE(server->requestLog().empty());
    EXPECT_FALSE(seeded(signedOut));
}

TEST_F(LogbookPrefsTest, SaveKeepsTheServersAnswerAndRefusalsReachTheCaller)
{
    LogbookPrefs prefs(*api, session);
    QSignalSpy changed(&prefs, &LogbookPrefs::changed);
    // Only the given fields are sent, and the units in the answer come from the server: 100,
    // "metric", "f".
    const LogbookSettings saved = run(prefs.save({.firstDiveNumber = 100, .tempScale = QStringLiteral("f")}));
    EXPECT_EQ(saved, (LogbookSettings{100, QStringLiteral("metric"), QStringLiteral("f")}));
    EXPECT_EQ(prefs.settings(), saved);
    EXPECT_EQ(changed.count(), 1);

    // A refused save throws to its caller, keeps the last good settings and emits no signal.
    EXPECT_THROW(run(prefs.save({.units = QStringLiteral("furlongs")})), ApiException);
    EXPECT_EQ(prefs.settings(), saved);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(LogbookPrefsTest, PrefsGoneWhileLoadingAreLeftAlone)
{
    auto *prefs = new LogbookPrefs(*api, session);
    auto task = prefs->load();
    delete prefs; // signed out while the request runs
    // The task outlives its object here. It must notice that before it touches a member or seeds,
    // which the US locale would otherwise lead to.
    run(std::move(task));
    EXPECT_TRUE(server->requests("PATCH", "/me/logbook").empty());
}

// A null pointer is allowed and gives the defaults, so screens need no check of their own.
TEST(LogbookPrefsDefaults, WithoutPrefsScreensUseMetricAndCelsius)
{
    const LogbookSettings settings = LogbookPrefs::settingsOf(nullptr);
    EXPECT_EQ(settings, (LogbookSettings{1, QStringLiteral("metric"), QStringLiteral("c")}));
    EXPECT_FALSE(settings.imperial());
    EXPECT_FALSE(settings.fahrenheit());
}
