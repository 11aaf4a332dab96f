#pragma once

#include "api/logbook_settings.h"
#include "api/session.h"

#include <QLocale>
#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

class HttpKestrovaneApi;

// The signed-in account's logbook settings for the whole application: metric
// or imperial units, Celsius or Fahrenheit, the number of the first dive. The
// settings live on the server; this keeps the current copy and tells screens
// when it changes. The root creates one per signed-in session and hands it
// down; without one (signed out) screens use the defaults, see settingsOf.
//
// On an account's first sign-in on this device, load() seeds the units once
// from the country of the system locale, so a diver in the United States
// starts in feet and Fahrenheit.
class LogbookPrefs : public QObject
{
    Q_OBJECT
public:
    LogbookPrefs(HttpKestrovaneApi &api, Session session, QObject *parent = nullptr);

    const Session &session() const { return m_session; }
    void setSession(Session session) { m_session = std::move(session); }
    const LogbookSettings &settings() const { return m_settings; }
    bool imperial() const { return m_settings.imperial(); }
    bool fahrenheit() const { return m_settings.fahrenheit(); }

    // Fetches the settings and seeds the units. Never fails: without a token
    // or a server the settings held stay, and the seeding runs at the next load.
    QCoro::Task<void> load();
    // Sends the members given; the settings now held (unchanged without a
    // token). A refusal reaches the caller and changes nothing.
    QCoro::Task<LogbookSettings> save(LogbookSettingsPatch patch);

    // The settings of prefs, or the defaults without one (signed out).
    static LogbookSettings settingsOf(const LogbookPrefs *prefs);
    // The preference key of the one-time seeding for the session's account.
    static QString seedKey(const Session &session);

signals:
    void changed();

private:
    QCoro::Task<void> seedUnits(Session session, LogbookSettings fetched);
    void setSettings(const LogbookSettings &settings);

    HttpKestrovaneApi &m_api;
    Session m_session;
    LogbookSettings m_settings;
};

// The (temperature scale, units) the seeding chooses for the system country.
std::pair<QString, QString> inferLogbookUnitsFromSystem();
// The same for a given country code (none gives ("c", "metric")).
std::pair<QString, QString> inferLogbookUnits(const std::optional<QString> &country);

// The two-letter country of the system locale, or none.
std::optional<QString> systemCountryCode();
// The same from a given system locale name, falling back to the region of the
// given platform locale.
std::optional<QString> systemCountryCode(const QString &systemLocaleName, const QLocale &platformLocale);
