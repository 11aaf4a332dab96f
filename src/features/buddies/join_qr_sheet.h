#pragma once

// The sheet that shows a fresh join code for someone beside the diver to
// scan: the QR code of its link, how long it stays valid, the link itself,
// and chips to copy, share and renew it.

#include "api/join_codes.h"
#include "api/session.h"
#include "auth/sign_in_clock.h"
#include "shell/shell_destinations.h"
#include "widgets/signoff_sheet.h"

#include <QDateTime>

#include <chrono>
#include <memory>
#include <optional>

class HttpKestrovaneApi;
class MfaQrImage;
class SatelliteChip;
class QProgressBar;

class JoinQrSheet : public SignoffSheet
{
    Q_OBJECT
public:
    // clock drives the countdown (the system clock when null); startTime is
    // the wall time the countdown starts from (now when none).
    JoinQrSheet(HttpKestrovaneApi &api, Session session, JoinQrRequest request, SignInClock *clock = nullptr,
        std::optional<QDateTime> startTime = std::nullopt, QWidget *parent = nullptr);
    ~JoinQrSheet() override;

    // The countdown text of a code expiring at expiresAt, seen at now.
    static QString countdown(const QDateTime &expiresAt, const QDateTime &now);

    bool busy() const { return m_busy; }
    const std::optional<JoinMint> &mint() const { return m_mint; }
    // The time the countdown is measured at.
    QDateTime now() const { return m_now; }

protected:
    void retranslate() override;

private:
    QCoro::Task<void> mintCode();
    QCoro::Task<void> share();
    void copy();
    void tick();
    void refresh();
    void refreshCountdown();

    HttpKestrovaneApi &m_api;
    Session m_session;
    JoinQrRequest m_request;
    SignInClock &m_clock;
    std::unique_ptr<SignInClock::Timer> m_timer;
    std::unique_ptr<SignInClock::Timer> m_spentTimer;
    QDateTime m_wallStart;
    std::chrono::milliseconds m_monoStart{0};
    QDateTime m_now;

    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<JoinMint> m_mint;
    QString m_shownUrl;

    QLabel *m_title;
    QLabel *m_intent;
    QLabel *m_errorLabel;
    QProgressBar *m_spinner;
    QWidget *m_codeBlock;
    MfaQrImage *m_qr;
    QLabel *m_countdown;
    QLabel *m_url;
    SatelliteChip *m_copy;
    SatelliteChip *m_share;
    SatelliteChip *m_renew;
};

// Opens the sheet over context's window; each opening mints a new code.
// Completes when the sheet closes.
QCoro::Task<void> showJoinQrSheet(QWidget *context, HttpKestrovaneApi &api, Session session, JoinQrRequest request,
    SignInClock *clock = nullptr, std::optional<QDateTime> startTime = std::nullopt);
