#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

#include <optional>

class QSettings;

// The UI languages a person can choose, in menu order. System follows the
// operating system.
enum class UiLanguage { System, Nl, En, De, Fr, Es };

// "system", "nl", "en", "de", "fr" or "es".
QString uiLanguageCode(UiLanguage language);
// A trimmed, lower-cased code of the five languages gives its value, anything
// else gives System.
UiLanguage parseUiLanguage(const QString &code);

// The UI language, kept under "app_ui_language" in the preferences.
class LanguageController : public QObject
{
    Q_OBJECT
public:
    explicit LanguageController(QSettings &settings, QObject *parent = nullptr);

    UiLanguage language() const { return m_language; }
    // Whether the language was chosen on this device (stored or picked), so it
    // outranks the language of the account profile.
    bool isExplicit() const { return m_explicit; }

    // Reads the stored choice; without one nothing changes.
    void load();
    // Takes and stores a choice.
    void setPreference(UiLanguage language);
    // Takes the account profile's language, without storing it or making it
    // explicit.
    void applyFromProfile(const QString &code);

    // The UI locale to use (a language without region): the chosen language,
    // or for System the operating system's locale name, then deviceLocale (the
    // platform's locale without one), then English.
    QLocale resolve(const std::optional<QLocale> &deviceLocale = std::nullopt) const;

signals:
    void languageChanged();

private:
    QSettings &m_settings;
    UiLanguage m_language = UiLanguage::System;
    bool m_explicit = false;
};
