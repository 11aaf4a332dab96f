#pragma once

#include "api/auth_records.h"
#include "api/session.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AtmosphereBackdrop;
class GlassPanel;
class HttpKestrovaneApi;
class LanguageController;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class SignInCancel;
class ThemeController;

// The sign-in screen: password sign-in and sign-up, confirmation of the
// address, sign-in and password reset by mailed code, the second factor and
// browser sign-in. It stores nothing: a successful flow emits signedIn once.
class LoginPage : public QWidget
{
    Q_OBJECT
public:
    LoginPage(HttpKestrovaneApi &api, ThemeController &theme, LanguageController &languages, QWidget *parent = nullptr);
    ~LoginPage() override;

    // A sign-in mail link handed over by the root; the same token twice acts once.
    void setMailLink(const std::optional<QString> &kind, const std::optional<QString> &token);
    // Fills in the address (a reset for the signed-in account).
    void setEmail(const QString &email);

    // The texts of the other methods, as the card names them.
    static QString alternativesSubtitle(const AuthChallenge &challenge);
    // Appends the local mail catcher's address on a development server.
    static QString mailCodeInfo(const QString &text, const QString &apiBase);

signals:
    void signedIn(const Session &session);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    using Request = std::function<QCoro::Task<void>()>;
    using Step = std::function<void()>;
    using MailCall = QCoro::Task<void> (HttpKestrovaneApi::*)(QString);

    void retranslate();
    void applyColors();
    // Shows, hides, enables and labels the card's controls for the current flags.
    void updateCard();
    bool hasAlternatives() const;
    bool showAlternatives() const;
    void start();
    void fail(std::exception_ptr error);
    void finishSignIn(const Session &session);
    void showError(const char *key);
    QString typedEmail() const;
    QString typedMfaCode() const;
    // The mailed code of a field; an empty one asks for it with the text of missingKey.
    QString requiredCode(QLineEdit *field, const char *missingKey);
    // Ends the busy state with the note that a mail is on its way.
    void showMailSent(const QString &text);
    void askVerifyCode(const QString &text);
    void askSecondFactor(const QString &text);
    // The address is confirmed: the step of its code is over.
    void leaveVerifyStep();

    // Runs one request with the card busy; a refusal ends the busy state with its
    // text. `then` (when set) runs once the request went through and the page is
    // still there. Gives whether it went through.
    QCoro::Task<bool> runRequest(const Request &call, const Step &then);
    // Mails the typed address, or asks for it first.
    QCoro::Task<void> mailTypedAddress(MailCall call, const Step &sent);
    // Signs in with a password; a refusal is left in `refusal`, which stays empty
    // once signed in.
    QCoro::Task<void> signInWithPassword(
        const QString &email, const QString &password, const QString &mfa, std::exception_ptr &refusal);
    // A refused confirmation may only mean the address was confirmed before (the
    // link opened twice): a sign-in tells, and otherwise the refusal stands.
    QCoro::Task<void> signInIfConfirmed(
        const QString &email, const QString &password, const QString &mfa, const std::exception_ptr &refusal);

    QCoro::Task<void> loadChallenge();
    QCoro::Task<void> submit();
    QCoro::Task<void> requestMagicLink();
    QCoro::Task<void> consumeMagicLink();
    QCoro::Task<void> resendVerify();
    QCoro::Task<void> confirmVerify();
    QCoro::Task<void> confirmVerifyFromMail();
    QCoro::Task<void> requestPasswordReset();
    QCoro::Task<void> confirmPasswordReset();
    QCoro::Task<void> providerLogin(QString provider);
    void cancelExternal();
    void toggleMode();
    void applyMailLink();

    HttpKestrovaneApi &m_api;
    ThemeController &m_theme;
    std::optional<QString> m_mailKind;
    std::optional<QString> m_mailToken;

    bool m_busy = false;
    bool m_registerMode = false;
    bool m_verifyMode = false;
    bool m_mfaMode = false;
    bool m_magicMode = false;
    bool m_resetMode = false;
    bool m_attempted = false;
    bool m_externalWait = false;
    bool m_signedIn = false;
    std::optional<QString> m_error;
    std::optional<QString> m_info;
    std::optional<QString> m_rememberedPassword;
    std::optional<QString> m_pendingMethod;
    std::shared_ptr<SignInCancel> m_externalCancel;
    int m_attempt = 0;
    AuthChallenge m_challenge;
    std::optional<QString> m_lastMailToken;

    AtmosphereBackdrop *m_backdrop = nullptr;
    QScrollArea *m_scroll = nullptr;
    GlassPanel *m_card = nullptr;
    QLabel *m_accountTitle = nullptr;
    QLabel *m_accountSubtitle = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_resetCode = nullptr;
    QLineEdit *m_resetPassword = nullptr;
    QLineEdit *m_resetConfirm = nullptr;
    QPushButton *m_forgot = nullptr;
    QLineEdit *m_passwordConfirm = nullptr;
    QCheckBox *m_terms = nullptr;
    QWidget *m_termsLinks = nullptr;
    QPushButton *m_termsLink = nullptr;
    QPushButton *m_privacyLink = nullptr;
    QLabel *m_errorLine = nullptr;
    QLabel *m_infoLine = nullptr;
    QLineEdit *m_magicCode = nullptr;
    QPushButton *m_magicConsume = nullptr;
    QLineEdit *m_mfaCode = nullptr;
    QLineEdit *m_verifyCode = nullptr;
    QPushButton *m_verifyButton = nullptr;
    QPushButton *m_verifyResend = nullptr;
    QPushButton *m_resetSubmit = nullptr;
    QPushButton *m_resetCancel = nullptr;
    QPushButton *m_main = nullptr;
    QPushButton *m_cancelExternal = nullptr;
    QPushButton *m_modeToggle = nullptr;
    QWidget *m_alternatives = nullptr;
    QFrame *m_divider = nullptr;
    QLabel *m_alternativesTitle = nullptr;
    QLabel *m_alternativesSubtitle = nullptr;
    QPushButton *m_magicRequest = nullptr;
    QPushButton *m_google = nullptr;
    QPushButton *m_microsoft = nullptr;
    QPushButton *m_showAlternatives = nullptr;
    QLabel *m_themeCaption = nullptr;
    QLabel *m_copyright = nullptr;
};
