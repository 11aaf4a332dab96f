/*
 * Holds the chosen interface language, keeps it in the settings and turns it into a locale. The
 * value comes from the store through load, from a choice through setPreference or from the account
 * through applyFromProfile; only the first two mark it explicit. From that value resolve derives
 * the locale, trying the system and device languages in turn while it is System.
 */
#include "l10n/language_controller.h"

#include "data/format.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

const QString kPreferenceKey = QStringLiteral("app_ui_language");

constexpr UiLanguage kChoosable[] = {UiLanguage::Nl, UiLanguage::En, UiLanguage::De, UiLanguage::Fr, UiLanguage::Es};

// Turns the System that parseUiLanguage returns for unknown codes into "no match", so resolve can
// try its next source.
std::optional<UiLanguage> supported(const QString &code)
{
    const UiLanguage language = parseUiLanguage(code);
    if (language == UiLanguage::System)
        return std::nullopt;
    return language;
}

} // namespace

QString uiLanguageCode(UiLanguage language)
{
    switch (language) {
    case UiLanguage::System:
        break;
    case UiLanguage::Nl:
        return QStringLiteral("nl");
    case UiLanguage::En:
        return QStringLiteral("en");
    case UiLanguage::De:
        return QStringLiteral("de");
    case UiLanguage::Fr:
        return QStringLiteral("fr");
    case UiLanguage::Es:
        return QStringLiteral("es");
    }
    return QStringLiteral("system");
}

UiLanguage parseUiLanguage(const QString &code)
{
    const QString normalized = code.trimmed().toLower();
    for (UiLanguage language : kChoosable) {
        if (uiLanguageCode(language) == normalized)
            return language;
    }
    return UiLanguage::System;
}

LanguageController::LanguageController(QSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{ }

void LanguageController::load()
{
    // An unreadable store reads as an empty one: the app keeps its defaults.
    const QVariant stored = m_settings.value(kPreferenceKey);
    if (!stored.isValid())
        return;
    // A stored "system" or unknown code counts as explicit too.
    m_explicit = true;
    m_language = parseUiLanguage(stored.toString());
    emit languageChanged();
}

void LanguageController::setPreference(UiLanguage language)
{
    // A language taken from the profile is not explicit yet, so picking that same one still goes
    // on to be stored.
    if (language == m_language && m_explicit)
        return;
    m_language = language;
    m_explicit = true;
    emit languageChanged();
    // A store that cannot be written leaves the choice in memory for this run.
    m_settings.setValue(kPreferenceKey, uiLanguageCode(language));
    m_settings.sync();
}

void LanguageController::applyFromProfile(const QString &code)
{
    // An unknown code gives System here and replaces the current language.
    const UiLanguage language = parseUiLanguage(code);
    if (language == m_language)
        return;
    m_language = language;
    emit languageChanged();
}

QLocale LanguageController::resolve(const std::optional<QLocale> &deviceLocale) const
{
    if (m_language != UiLanguage::System)
        return QLocale(uiLanguageCode(m_language));
    // The operating system's locale name outranks the device's list of
    // preferred languages.
    const QString systemName = systemLocaleName();
    if (!systemName.isEmpty()) {
        QString language = systemName;
        // Cuts off region and encoding: "nl_NL.UTF-8" and "nl-BE" become "nl"; a name like "C"
        // matches nothing and falls through to the device locale.
        const qsizetype cut = language.indexOf(QRegularExpression(QStringLiteral("[-_]")));
        if (cut >= 0)
            language.truncate(cut);
        if (const auto found = supported(language))
            return QLocale(uiLanguageCode(*found));
    }
    const QLocale device = deviceLocale.value_or(QLocale::system());
    if (const auto found = supported(QLocale::languageToCode(device.language())))
        return QLocale(uiLanguageCode(*found));
    return QLocale(QStringLiteral("en"));
}
