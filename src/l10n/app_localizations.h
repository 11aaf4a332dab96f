/*
 * Gives each interface text its own getter, so a misspelt text name fails to compile instead of
 * showing up at run time. A getter passes a Text value to text(), which combines it with the
 * instance's language to find one table cell; the three messages with a count or detail are
 * assembled from further pieces. Instances are obtained from lookup or forLanguage, as the
 * constructor is private, and they keep their language: after a switch, callers have to fetch
 * another instance and read the texts again.
 */
#pragma once

#include <QLocale>
#include <QString>

// The generated strings of the sign-in screen, the navigation, the language
// menu and the offline banner, with the application's only plural choice.
// One instance per supported language.
class AppLocalizations
{
public:
    // The supported languages, in the order the application declares them.
    static constexpr const char *supportedLanguages[] = {"de", "en", "es", "fr", "nl"};

    // Whether the locale's language (region and script ignored) is supported.
    static bool isSupported(const QLocale &locale);
    // The instance for a supported locale's language; English for any other,
    // which the language controller never hands over.
    static const AppLocalizations &lookup(const QLocale &locale);
    // Expects a bare lower-case code such as "fr"; anything else, an empty one included, gives the
    // English instance.
    static const AppLocalizations &forLanguage(QStringView languageCode);

    const QString &localeName() const { return m_localeName; }

    // The getters build a new string on each call; nothing is cached.
    QString login() const { return text(Text::Login); }
    QString loginPassword() const { return text(Text::LoginPassword); }
    QString loginPasswordHint() const { return text(Text::LoginPasswordHint); }
    QString loginConfirmPassword() const { return text(Text::LoginConfirmPassword); }
    QString loginCreateAccount() const { return text(Text::LoginCreateAccount); }
    QString loginAcceptTerms() const { return text(Text::LoginAcceptTerms); }
    QString loginTerms() const { return text(Text::LoginTerms); }
    QString loginPrivacy() const { return text(Text::LoginPrivacy); }
    QString loginNewHere() const { return text(Text::LoginNewHere); }
    QString loginHaveAccount() const { return text(Text::LoginHaveAccount); }
    QString loginWithCode() const { return text(Text::LoginWithCode); }
    // Three code labels are easily confused: this one reads "Sign-in code", loginVerifyCode
    // "Confirmation code" and loginMfaCode "Authenticator code".
    QString loginMagicCode() const { return text(Text::LoginMagicCode); }
    QString loginSendMagicLink() const { return text(Text::LoginSendMagicLink); }
    QString loginSendMagicLinkAgain() const { return text(Text::LoginSendMagicLinkAgain); }
    QString loginResendCode() const { return text(Text::LoginResendCode); }
    QString loginConfirmEmail() const { return text(Text::LoginConfirmEmail); }
    QString loginVerifyCode() const { return text(Text::LoginVerifyCode); }
    QString loginMfaCode() const { return text(Text::LoginMfaCode); }
    QString loginPasskey() const { return text(Text::LoginPasskey); }
    QString loginContinueGoogle() const { return text(Text::LoginContinueGoogle); }
    QString loginContinueMicrosoft() const { return text(Text::LoginContinueMicrosoft); }
    QString loginOtherMethods() const { return text(Text::LoginOtherMethods); }
    QString loginShowOtherMethods() const { return text(Text::LoginShowOtherMethods); }
    QString account() const { return text(Text::Account); }
    QString cancel() const { return text(Text::Cancel); }
    QString busy() const { return text(Text::Busy); }
    QString navGlobe() const { return text(Text::NavGlobe); }
    QString navLogbook() const { return text(Text::NavLogbook); }
    QString navDive() const { return text(Text::NavDive); }
    QString navSite() const { return text(Text::NavSite); }
    QString navBuddy() const { return text(Text::NavBuddy); }
    QString navMore() const { return text(Text::NavMore); }
    QString language() const { return text(Text::Language); }
    QString languageSystem() const { return text(Text::LanguageSystem); }
    QString languageSystemHint() const { return text(Text::LanguageSystemHint); }
    // Language names are written in their own language in all five columns, so a reader can find
    // theirs whatever the current language is.
    QString languageDutch() const { return text(Text::LanguageDutch); }
    QString languageEnglish() const { return text(Text::LanguageEnglish); }
    QString languageGerman() const { return text(Text::LanguageGerman); }
    QString languageFrench() const { return text(Text::LanguageFrench); }
    QString languageSpanish() const { return text(Text::LanguageSpanish); }
    // A complete sentence for when no count is shown; offlineDisconnectedPending has its own
    // shorter lead and does not build on this.
    QString offlineDisconnected() const { return text(Text::OfflineDisconnected); }
    QString offlineSendFailed() const { return text(Text::OfflineSendFailed); }

    // "Send failed — " and the detail.
    QString offlineSendFailedDetail(const QString &detail) const;
    // "Not connected — 3 waiting to send": no plural choice.
    QString offlineDisconnectedPending(int count) const;
    // "1 dive waiting to send" / "3 dives waiting to send", by the language's
    // one/other rule (French uses the one form for 0 and 1).
    QString offlinePendingSync(int count) const;

private:
    // Each text's value is its row number in kTexts, counted from Login as 0 to OfflineSendFailed
    // as 41. A new value has to go in at the same position as its row; otherwise the texts after
    // it shift to the wrong getters with no compile error.
    enum class Text {
        Login,
        LoginPassword,
        LoginPasswordHint,
        LoginConfirmPassword,
        LoginCreateAccount,
        LoginAcceptTerms,
        LoginTerms,
        LoginPrivacy,
        LoginNewHere,
        LoginHaveAccount,
        LoginWithCode,
        LoginMagicCode,
        LoginSendMagicLink,
        LoginSendMagicLinkAgain,
        LoginResendCode,
        LoginConfirmEmail,
        LoginVerifyCode,
        LoginMfaCode,
        LoginPasskey,
        LoginContinueGoogle,
        LoginContinueMicrosoft,
        LoginOtherMethods,
        LoginShowOtherMethods,
        Account,
        Cancel,
        Busy,
        NavGlobe,
        NavLogbook,
        NavDive,
        NavSite,
        NavBuddy,
        NavMore,
        Language,
        LanguageSystem,
        LanguageSystemHint,
        LanguageDutch,
        LanguageEnglish,
        LanguageGerman,
        LanguageFrench,
        LanguageSpanish,
        OfflineDisconnected,
        OfflineSendFailed,
        Count
    };
    // Each value is a column in kTexts and a row in kExtras. The order differs from
    // supportedLanguages, where "de" comes first, so a position in that list cannot serve as a
    // column.
    enum class Language { En, Nl, De, Fr, Es };

    // Both arguments have to name the same language, as forLanguage passes them.
    AppLocalizations(Language language, const char *localeName);
    QString text(Text which) const;

    Language m_language;
    QString m_localeName;
};
