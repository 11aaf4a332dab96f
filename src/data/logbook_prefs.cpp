/*
 * Holds the account's logbook settings as last answered by the server and announces a change only
 * when the values really differ. Loading fetches them, stores them and then runs the one-time unit
 * seeding, which may send a patch back; saving sends a patch and stores the answer. Since this
 * object can be destroyed while a request runs, members are touched after an await only when a
 * QPointer still holds. The free functions at the end derive the units from the system's country.
 */
#include "data/logbook_prefs.h"

#include "api/http_api.h"
#include "data/format.h"

#include <QPointer>
#include <QSettings>

#include <array>

namespace {

bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// Only ASCII capitals pass, so callers upper-case first. The size test comes first and keeps at(1)
// within the text.
bool isTwoLetterCode(const QString &text)
{
    return text.size() == 2 && text.at(0) >= QLatin1Char('A') && text.at(0) <= QLatin1Char('Z')
        && text.at(1) >= QLatin1Char('A') && text.at(1) <= QLatin1Char('Z');
}

} // namespace

LogbookPrefs::LogbookPrefs(HttpKestrovaneApi &api, Session session, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(std::move(session))
{ }

LogbookSettings LogbookPrefs::settingsOf(const LogbookPrefs *prefs)
{
    return prefs ? prefs->settings() : LogbookSettings{};
}

// Trimming and lower-casing let differently typed forms of one email share a flag. Sessions
// without an email share the "local" one.
QString LogbookPrefs::seedKey(const Session &session)
{
    const QString email = session.email ? session.email->trimmed().toLower() : QString();
    return QStringLiteral("logbook_units_seeded_v1_") + (email.isEmpty() ? QStringLiteral("local") : email);
}

void LogbookPrefs::setSettings(const LogbookSettings &settings)
{
    // Without this test, a load that brings nothing new would still make every listener of
    // changed() refresh.
    if (settings == m_settings)
        return;
    m_settings = settings;
    emit changed();
}

QCoro::Task<void> LogbookPrefs::load()
{
    // A copy, because setSession() may replace the member during the request. Token and seeding
    // key then stay those of the same account.
    const Session session = m_session;
    if (!nonEmpty(session.accessToken))
        co_return;
    QPointer self(this);
    HttpKestrovaneApi &api = m_api;
    try {
        const LogbookSettings fetched = co_await api.logbookSettings(*session.accessToken);
        if (!self)
            co_return;
        setSettings(fetched);
        co_await seedUnits(session, fetched);
    } catch (...) {
        // Loading never fails visibly; the seeding runs again at the next load.
    }
}

// Runs after the fetched settings are stored. An exception from the patch passes through to the
// catch in load(), before the flag is written.
QCoro::Task<void> LogbookPrefs::seedUnits(Session session, LogbookSettings fetched)
{
    const QString key = seedKey(session);
    if (QSettings().value(key, false).toBool())
        co_return;
    // A choice made elsewhere (another device, the settings sheet) is never overridden.
    if (fetched.units == QLatin1String("metric") && fetched.tempScale == QLatin1String("c")) {
        const auto [tempScale, units] = inferLogbookUnitsFromSystem();
        // With country "US" the guess is ("f", "imperial"), which differs from the fetched values
        // and is sent. With "NL" it equals them, so nothing is sent, but the flag is still set.
        if ((units != fetched.units || tempScale != fetched.tempScale) && nonEmpty(session.accessToken)) {
            QPointer self(this);
            const LogbookSettingsPatch patch{.units = units, .tempScale = tempScale};
            const LogbookSettings patched = co_await m_api.patchLogbookSettings(*session.accessToken, patch);
            // Only the store needs the object. The flag below uses the local key and is written
            // even when the object is gone.
            if (self)
                setSettings(patched);
        }
    }
    // Reached only when nothing failed: a refused change leaves the flag unset.
    QSettings().setValue(key, true);
}

QCoro::Task<LogbookSettings> LogbookPrefs::save(LogbookSettingsPatch patch)
{
    if (!nonEmpty(m_session.accessToken)) {
        // A copy: QCoro moves from an lvalue handed to co_return, which would
        // empty the settings held here.
        LogbookSettings held = m_settings;
        co_return held;
    }
    QPointer self(this);
    const LogbookSettings saved = co_await m_api.patchLogbookSettings(*m_session.accessToken, std::move(patch));
    if (self)
        setSettings(saved);
    // The caller gets the server's answer even when this object was destroyed meanwhile.
    co_return saved;
}

// The two lists are separate because the scales do not go together everywhere: "LR" gives ("c",
// "imperial"), "BS" gives ("f", "metric") and "US" is in both. Codes compare exactly, so a
// lower-case "us" would fall to the defaults.
std::pair<QString, QString> inferLogbookUnits(const std::optional<QString> &country)
{
    static constexpr std::array<const char *, 3> imperialCountries = {"US", "LR", "MM"};
    static constexpr std::array<const char *, 13> fahrenheitCountries
        = {"US", "BS", "BZ", "KY", "PW", "FM", "MH", "VG", "VI", "AS", "GU", "MP", "PR"};
    const auto in = [&country](const auto &set) {
        if (!country)
            return false;
        for (const char *code : set) {
            if (*country == QLatin1String(code))
                return true;
        }
        return false;
    };
    return {in(fahrenheitCountries) ? QStringLiteral("f") : QStringLiteral("c"),
        in(imperialCountries) ? QStringLiteral("imperial") : QStringLiteral("metric")};
}

std::pair<QString, QString> inferLogbookUnitsFromSystem()
{
    return inferLogbookUnits(systemCountryCode());
}

std::optional<QString> systemCountryCode()
{
    return systemCountryCode(systemLocaleName(), QLocale::system());
}

// The locale name goes first, and the platform locale decides only when the name is empty, has no
// country part or ends in something other than two letters. A bare "de", for instance, has one
// part and falls through.
std::optional<QString> systemCountryCode(const QString &systemLocaleName, const QLocale &platformLocale)
{
    if (!systemLocaleName.isEmpty()) {
        // "en_US" passes; "en_US.UTF-8" keeps its encoding in the last part
        // and leaves the decision to the platform locale.
        const QStringList parts = canonicalizedLocale(systemLocaleName).split(QLatin1Char('_'));
        if (parts.size() >= 2) {
            const QString last = parts.last().toUpper();
            if (isTwoLetterCode(last))
                return last;
        }
    }
    // Qt's territory codes are already the current ones ("MM", never "BU").
    if (platformLocale.territory() == QLocale::AnyTerritory)
        return std::nullopt;
    const QString region = QLocale::territoryToCode(platformLocale.territory()).toUpper();
    if (region.isEmpty())
        return std::nullopt;
    return region;
}
