#pragma once

// The sheet the owner of a dive shows to one person of its party to have the
// dive signed off: it makes sure a sign-off request is open for that person
// and role, and shows its live code as a QR code with a countdown, as a text
// to copy and with a PIN shown on demand; it renews the code, has the server
// mail a link, and offers a join QR code to a person without an account.

#include "api/session.h"
#include "api/signoff_records.h"
#include "auth/sign_in_clock.h"
#include "widgets/signoff_sheet.h"

#include <QDate>
#include <QDateTime>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class HttpKestrovaneApi;
class MfaQrImage;
class QProgressBar;
class QPushButton;

// Whom the sheet asks: the dive, the buddy entry and the role of the person,
// the dive's start date and the e-mail the editor knows for the person.
struct ValidateDiveRequest
{
    QString diveId;
    QString buddyId;
    QString role = QStringLiteral("buddy");
    QDate startDate;
    std::optional<QString> email;
};

class ValidateDiveSheet : public SignoffSheet
{
    Q_OBJECT
public:
    // clock drives the countdowns (the system clock when null; tests pass a fake).
    ValidateDiveSheet(HttpKestrovaneApi &api, Session session, ValidateDiveRequest request,
        SignInClock *clock = nullptr, QWidget *parent = nullptr);
    ~ValidateDiveSheet() override;

    // Whether the server may mail the person a link, and the address the
    // button names (masked).
    bool canEmail() const;
    std::optional<QString> emailMasked() const;
    const std::optional<DiveValidation> &validation() const { return m_validation; }
    // The time the countdowns are measured at.
    QDateTime now() const { return m_now; }

protected:
    void retranslate() override;

private:
    QCoro::Task<void> ensureRequest();
    QCoro::Task<std::optional<DiveValidation>> existing(QString accessToken);
    QCoro::Task<void> refreshCode();
    QCoro::Task<void> sendEmail();
    QCoro::Task<void> openJoinQr();
    void copy(const QString &text);
    void tick();
    void refresh();
    // A call starts: the buttons wait and an earlier error goes.
    void beginCall();
    // A call ends, with the error it failed with, if any.
    void endCall(std::exception_ptr failure = nullptr);
    std::optional<QString> token() const { return m_session.accessToken; }

    HttpKestrovaneApi &m_api;
    Session m_session;
    ValidateDiveRequest m_request;
    SignInClock &m_clock;
    std::unique_ptr<SignInClock::Timer> m_timer;
    std::unique_ptr<SignInClock::Timer> m_spentTimer;
    QDateTime m_wallStart;
    std::chrono::milliseconds m_monoStart{0};
    QDateTime m_now;

    bool m_busy = false;
    bool m_pinShown = false;
    std::optional<QString> m_error;
    std::optional<DiveValidation> m_validation;
    std::optional<ValidationQr> m_code;

    QLabel *m_title;
    QLabel *m_hint;
    QLabel *m_errorLabel;
    QPushButton *m_email;
    QLabel *m_noAccount;
    QPushButton *m_joinQr;
    QProgressBar *m_spinner;
    QWidget *m_codeBlock;
    QWidget *m_qrCard;
    MfaQrImage *m_qr;
    QLabel *m_liveCountdown;
    QLabel *m_emailCountdown;
    QLabel *m_liveToken;
    QPushButton *m_copy;
    QPushButton *m_showPin;
    QLabel *m_pin;
    QPushButton *m_renew;
};

// Opens the sheet over context's window; completes when it closes. The
// request it made or found stays open on the server.
QCoro::Task<void> showValidateDiveSheet(QWidget *context, HttpKestrovaneApi &api, Session session,
    ValidateDiveRequest request, SignInClock *clock = nullptr);
