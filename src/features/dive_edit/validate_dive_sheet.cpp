/*
 * Shows a live QR code, token and PIN with which a party member confirms a dive, and offers to
 * send the request by e-mail. On opening, the sheet looks for an open request, makes one if there
 * is none, and fetches its code. Server calls run as coroutines between beginCall and endCall,
 * which set the busy flag and the error and redraw through refresh. A one-second timer also ends
 * in refresh to move the countdowns. The sheet can be closed during a wait, so a coroutine checks
 * a QPointer before it touches members again.
 */
#include "features/dive_edit/validate_dive_sheet.h"

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "features/dive_edit/state/validation_copy.h"
#include "l10n/ui_copy.h"
#include "shell/shell_destinations.h"
#include "theme/material_icons.h"
#include "widgets/mfa_qr_image.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont monospace(int pixelSize, bool bold = false)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

// The wall clock is read once and time then advances by m_clock alone, so changing the system time
// while the sheet is open does not make the countdowns jump. Passing a clock replaces the system
// one. The API object is used by reference and must outlive the calls.
ValidateDiveSheet::ValidateDiveSheet(
    HttpKestrovaneApi &api, Session session, ValidateDiveRequest request, SignInClock *clock, QWidget *parent)
    : SignoffSheet(QStringLiteral("validate-dive-sheet"), parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_request(std::move(request))
    , m_clock(clock ? *clock : SignInClock::system())
    , m_wallStart(QDateTime::currentDateTimeUtc())
    , m_monoStart(m_clock.now())
    , m_now(m_wallStart)
{
    QVBoxLayout *col = column();
    m_title = addLabel(QStringLiteral("validate-dive-title"), 20, 800, Tone::Ink);
    col->addWidget(m_title);
    m_hint = addLabel(QStringLiteral("validate-dive-hint"), 14, 400, Tone::Muted);
    col->addWidget(m_hint);
    m_errorLabel = addLabel(QStringLiteral("validate-dive-error"), 14, 500, Tone::Error);
    col->addWidget(m_errorLabel);

    m_email = makeButton(QStringLiteral("validation-send-email"), false, MaterialIcon::mail);
    connect(m_email, &QPushButton::clicked, this, [this] { sendEmail(); });
    col->addWidget(m_email);
    m_noAccount = addLabel(QStringLiteral("validate-no-account"), 13, 400, Tone::Muted);
    col->addWidget(m_noAccount);
    m_joinQr = makeButton(QStringLiteral("validate-join-qr"), true, MaterialIcon::qrCode);
    connect(m_joinQr, &QPushButton::clicked, this, [this] { openJoinQr(); });
    col->addWidget(m_joinQr);

    m_spinner = new QProgressBar(body());
    m_spinner->setObjectName(QStringLiteral("validate-dive-busy"));
    // An empty range makes Qt show a moving busy bar instead of a percentage, as the length of a
    // call is not known.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumWidth(160);
    col->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_codeBlock = new QWidget(body());
    m_codeBlock->setObjectName(QStringLiteral("validation-code"));
    auto *code = new QVBoxLayout(m_codeBlock);
    code->setContentsMargins(0, 8, 0, 0);
    code->setSpacing(8);
    m_qrCard = new QrCard(m_codeBlock);
    m_qrCard->setObjectName(QStringLiteral("validation-qr-card"));
    auto *cardLayout = new QVBoxLayout(m_qrCard);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    // Starts without a code; refresh hands it the URL once a call has delivered one.
    m_qr = new MfaQrImage(std::nullopt, QString(), 248, m_qrCard);
    m_qr->setObjectName(QStringLiteral("validation-qr"));
    cardLayout->addWidget(m_qr);
    code->addWidget(m_qrCard, 0, Qt::AlignHCenter);
    // The code block's labels are made by the sheet so that they take the theme's colours.
    m_liveCountdown = addLabel(QStringLiteral("validation-live-countdown"), 13, 400, Tone::Muted, Qt::AlignHCenter);
    // As a child of the code block the label disappears with it, so refresh hides the whole block
    // with one call.
    m_liveCountdown->setParent(m_codeBlock);
    code->addWidget(m_liveCountdown);
    m_emailCountdown = addLabel(QStringLiteral("validation-email-countdown"), 13, 400, Tone::Muted, Qt::AlignHCenter);
    m_emailCountdown->setParent(m_codeBlock);
    code->addWidget(m_emailCountdown);
    m_liveToken = addLabel(QStringLiteral("validation-live-token"), 12, 400, Tone::Ink, Qt::AlignHCenter);
    m_liveToken->setParent(m_codeBlock);
    m_liveToken->setFont(monospace(12));
    m_liveToken->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    code->addWidget(m_liveToken);
    m_copy = makeButton(QStringLiteral("validation-copy-token"), false, MaterialIcon::contentCopy);
    m_copy->setParent(m_codeBlock);
    m_copy->setFlat(true);
    // Reads the token at the moment of the click, so after a renewal the new code is copied and
    // not the one that was there when the button was made.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (m_code) {
            if (const std::optional<QString> live = m_code->liveToken())
                copy(*live);
        }
    });
    code->addWidget(m_copy, 0, Qt::AlignHCenter);
    m_showPin = makeButton(QStringLiteral("validation-show-pin"), false);
    m_showPin->setParent(m_codeBlock);
    connect(m_showPin, &QPushButton::clicked, this, [this] {
        m_pinShown = !m_pinShown;
        refresh();
    });
    code->addWidget(m_showPin, 0, Qt::AlignHCenter);
    m_pin = addLabel(QStringLiteral("validation-pin"), 28, 700, Tone::Ink, Qt::AlignHCenter);
    m_pin->setParent(m_codeBlock);
    QFont pinFont = monospace(28, true);
    pinFont.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    m_pin->setFont(pinFont);
    m_pin->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    code->addWidget(m_pin);
    m_renew = makeButton(QStringLiteral("validation-refresh"), true);
    m_renew->setParent(m_codeBlock);
    connect(m_renew, &QPushButton::clicked, this, [this] { refreshCode(); });
    code->addWidget(m_renew);
    col->addWidget(m_codeBlock);
    col->addStretch(1);

    // The order matters: retranslate skips its own refresh while no timer exists, refresh then
    // sets the first visible state, and ensureRequest comes last because it runs at once up to its
    // first wait and already redraws the finished widgets.
    retranslate();
    refresh();
    m_timer = m_clock.start(std::chrono::seconds(1), [this] { tick(); });
    ensureRequest();
}

ValidateDiveSheet::~ValidateDiveSheet() = default;

// Derives the current time from the start values instead of adding a second per tick, so late
// ticks do not add up to an error. Opened at 12:00:00 with 90,000 ms passed on the clock, m_now is
// 12:01:30 however many ticks there were.
void ValidateDiveSheet::tick()
{
    m_now = m_wallStart.addMSecs((m_clock.now() - m_monoStart).count());
    // The timer that fires now stays alive until the next tick.
    m_spentTimer = std::move(m_timer);
    // Each tick arms the next one; without this the countdowns would stop after the first second.
    m_timer = m_clock.start(std::chrono::seconds(1), [this] { tick(); });
    refresh();
}

// A linked account comes first and rules out mail even when an address is known. Otherwise an
// address with an "@" in the request is enough, or a masked one that the server reported.
bool ValidateDiveSheet::canEmail() const
{
    if (m_validation && m_validation->validatorUserId && !m_validation->validatorUserId->isEmpty())
        return false;
    if (m_request.email && m_request.email->trimmed().contains(QLatin1Char('@')))
        return true;
    return m_validation && m_validation->emailMasked && !m_validation->emailMasked->isEmpty();
}

// Prefers the server's masked form, since that is the address it will mail, and masks the
// request's own address only when the server gave none. Callers put a general word in place of an
// empty result.
std::optional<QString> ValidateDiveSheet::emailMasked() const
{
    if (m_validation && m_validation->emailMasked && !m_validation->emailMasked->isEmpty())
        return m_validation->emailMasked;
    if (m_request.email && m_request.email->trimmed().contains(QLatin1Char('@')))
        return maskEmail(m_request.email->trimmed());
    return std::nullopt;
}

void ValidateDiveSheet::retranslate()
{
    setShownText(m_title, UiCopy::t("signoffValidateTitle", {{"name", m_session.givenName()}}));
    setShownText(m_hint, validationScanHint(m_request.role));
    setShownText(m_noAccount, UiCopy::t("noAccountScan"));
    setButtonText(m_joinQr, UiCopy::t("showScan"));
    setButtonText(m_copy, UiCopy::t("copyLiveCode"));
    setButtonText(m_renew, UiCopy::t("renewCode"));
    m_spinner->setAccessibleName(UiCopy::t("busy"));
    m_qr->setAccessibleName(UiCopy::t("liveCode"));
    // Without a timer the constructor is still running and calls refresh itself. Later a language
    // change needs this call, because the address button, the countdowns and the PIN button get
    // their texts there.
    if (m_timer)
        refresh();
}

// Turns the whole state into what is visible, so callers change members first and then call this.
// It runs each second and around each call and makes no request itself.
void ValidateDiveSheet::refresh()
{
    setShownText(m_errorLabel, m_error.value_or(QString()));
    m_email->setVisible(canEmail());
    setButtonText(
        m_email, UiCopy::t("signoffSendEmail", {{"address", emailMasked().value_or(UiCopy::t("signoffEmailWord"))}}));
    m_email->setEnabled(!m_busy);
    m_joinQr->setEnabled(!m_busy);

    const bool hasCode = m_code && !m_code->url.isEmpty();
    m_spinner->setVisible(m_busy && !m_code);
    // The first load shows only the spinner. A renewal is busy too but has a code, so the old one
    // stays in view with its button disabled. Idle without a code, neither is shown.
    m_codeBlock->setVisible(!(m_busy && !m_code) && hasCode);
    // Everything below reads m_code, which may be empty here; the widgets in question were hidden
    // with the block just above.
    if (!hasCode)
        return;
    m_qr->setCode(std::nullopt, m_code->url);
    setShownText(m_liveCountdown, liveCountdown(m_code->liveExpiresAt, m_now));
    // The second countdown appears only when the request has a mail expiry; before that its text
    // is empty.
    setShownText(m_emailCountdown,
        m_validation && m_validation->emailExpiresAt ? emailCountdown(*m_validation->emailExpiresAt, m_now)
                                                     : QString());
    const std::optional<QString> live = m_code->liveToken();
    setShownText(m_liveToken, live.value_or(QString()));
    m_copy->setVisible(live.has_value());
    setButtonText(m_showPin, UiCopy::t(m_pinShown ? "hidePin" : "showPin"));
    m_showPin->setEnabled(!m_code->pin.isEmpty());
    setShownText(m_pin, m_pinShown ? m_code->pin : QString());
    m_renew->setEnabled(!m_busy);
}

// Takes the token by value and copies the request, so both live in the coroutine. After the wait
// it uses no member, and the sheet may be gone by then.
QCoro::Task<std::optional<DiveValidation>> ValidateDiveSheet::existing(QString accessToken)
{
    HttpKestrovaneApi *api = &m_api;
    const ValidateDiveRequest request = m_request;
    try {
        const QList<DiveValidation> all = co_await api->listDiveValidations(accessToken, request.diveId);
        for (const DiveValidation &v : all) {
            // Person, role and status must all match, so an already confirmed request, or one for
            // the same person in another role, is not reused. The first match wins.
            if (v.buddyId == request.buddyId && v.role == request.role && v.status == QLatin1String("requested"))
                co_return v;
        }
    } catch (...) {
        // A listing that fails counts as finding none: a new request is made.
    }
    co_return std::nullopt;
}

// Clears the previous error before the call, so an old message does not stand beside a new
// attempt.
void ValidateDiveSheet::beginCall()
{
    m_busy = true;
    m_error.reset();
    refresh();
}

// Called without an argument it means success. The flag is cleared before refresh, which would
// otherwise leave the buttons disabled.
void ValidateDiveSheet::endCall(std::exception_ptr failure)
{
    if (failure)
        m_error = humanizeApiError(failure);
    m_busy = false;
    refresh();
}

QCoro::Task<void> ValidateDiveSheet::ensureRequest()
{
    const std::optional<QString> accessToken = token();
    // Without a token nothing is started: the sheet shows neither spinner nor error.
    if (!accessToken)
        co_return;
    // The pointer becomes null when the sheet is destroyed. API pointer, token and request are
    // held locally, so the calls between the checks do not need the sheet.
    QPointer<ValidateDiveSheet> self(this);
    HttpKestrovaneApi *api = &m_api;
    const ValidateDiveRequest request = m_request;
    beginCall();
    std::optional<DiveValidation> found = co_await existing(*accessToken);
    if (!self)
        co_return;
    try {
        DiveValidation validation;
        if (found) {
            validation = std::move(*found);
        } else {
            const QStringList channels{QStringLiteral("qr")};
            validation = co_await api->requestDiveValidation(
                *accessToken, request.diveId, request.buddyId, request.role, channels, request.startDate);
        }
        std::optional<ValidationQr> code;
        // Only an open request is asked for its code. An API error at this step leaves the code
        // empty but keeps the request, so renewing remains possible; other exceptions reach the
        // outer handler and are shown.
        if (validation.status == QLatin1String("requested")) {
            try {
                code = co_await api->getDiveValidationQr(*accessToken, request.diveId, validation.id);
            } catch (const ApiException &) {
                // No code to show, and nothing to say about it: the sheet shows none.
            }
        }
        if (!self)
            co_return;
        // Request and code are stored together after the last wait, so refresh never draws a new
        // request with a code that is still on its way.
        m_validation = std::move(validation);
        m_code = std::move(code);
        endCall();
    } catch (...) {
        if (self)
            self->endCall(std::current_exception());
    }
}

QCoro::Task<void> ValidateDiveSheet::refreshCode()
{
    const std::optional<QString> accessToken = token();
    // A click during a running call is dropped, which keeps two calls from overwriting each
    // other's result and busy flag.
    if (!accessToken || !m_validation || m_busy)
        co_return;
    QPointer<ValidateDiveSheet> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString diveId = m_request.diveId;
    // Copied before the wait because m_validation may be replaced or destroyed with the sheet.
    const QString requestId = m_validation->id;
    beginCall();
    try {
        ValidationQr fresh = co_await api->refreshDiveValidation(*accessToken, diveId, requestId);
        if (!self)
            co_return;
        // The old code is replaced only on success; after a failure it stays visible with the
        // error above it. The PIN is hidden again, so a new one appears only when asked for.
        m_code = std::move(fresh);
        m_pinShown = false;
        endCall();
    } catch (...) {
        if (self)
            self->endCall(std::current_exception());
    }
}

QCoro::Task<void> ValidateDiveSheet::sendEmail()
{
    const std::optional<QString> accessToken = token();
    if (!accessToken || !canEmail() || m_busy)
        co_return;
    QPointer<ValidateDiveSheet> self(this);
    HttpKestrovaneApi *api = &m_api;
    const ValidateDiveRequest request = m_request;
    beginCall();
    try {
        // The server mails the address it holds for the person; none is sent.
        const QStringList channels{QStringLiteral("email")};
        DiveValidation mailed = co_await api->requestDiveValidation(
            *accessToken, request.diveId, request.buddyId, request.role, channels, request.startDate);
        if (!self)
            co_return;
        // Stored before endCall, so the redraw already shows the mail countdown, and before the
        // toast, which takes the masked address from this answer.
        m_validation = std::move(mailed);
        endCall();
        toast(UiCopy::t("signoffEmailSent", {{"address", emailMasked().value_or(UiCopy::t("signoffEmailSentBuddy"))}}),
            QStringLiteral("validation-email-sent"));
    } catch (...) {
        if (self)
            self->endCall(std::current_exception());
    }
}

// Does not set the busy flag, since the other sheet does its own work. Nothing of this sheet is
// used after the wait, so no QPointer is needed.
QCoro::Task<void> ValidateDiveSheet::openJoinQr()
{
    ShellDestinations *destinations = ShellDestinations::of(this);
    if (!destinations || m_busy)
        co_return;
    JoinQrRequest join{.intent = QStringLiteral("dive"),
        .diveId = m_request.diveId,
        .buddyId = m_request.buddyId,
        .groupId = std::nullopt,
        .role = m_request.role};
    co_await destinations->openJoinQrSheet(this, m_api, m_session, std::move(join));
}

void ValidateDiveSheet::copy(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    toast(UiCopy::t("signoffLiveCodeCopied"), QStringLiteral("validation-copied"));
}

QCoro::Task<void> showValidateDiveSheet(
    QWidget *context, HttpKestrovaneApi &api, Session session, ValidateDiveRequest request, SignInClock *clock)
{
    // The constructor already starts the request, so loading begins before the sheet is handed
    // over to be opened. The task ends when openSignoffSheet does.
    auto *sheet = new ValidateDiveSheet(api, std::move(session), std::move(request), clock);
    co_await openSignoffSheet(context, sheet);
}
