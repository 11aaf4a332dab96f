/*
 * Asks the server for a join code and shows it as a QR image with its link, a countdown and three
 * chips. The constructor builds the widgets, starts a one-second tick and requests the first code;
 * the renew chip takes the same path. mintCode stores the outcome in m_mint or m_error, and
 * refresh carries that state, with m_busy, into the widgets. The tick only moves m_now forward and
 * rewrites the countdown.
 */
#include "features/buddies/join_qr_sheet.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "l10n/ui_copy.h"
#include "media/share_media.h"
#include "theme/material_icons.h"
#include "widgets/mfa_qr_image.h"
#include "widgets/satellite_chip.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <utility>

namespace {

SatelliteChip *qrChip(const QString &key, char16_t icon, QWidget *parent)
{
    auto *chip = new SatelliteChip(QString(), parent);
    chip->setObjectName(key);
    chip->setIcon(icon);
    chip->setSelected(true);
    chip->setExpand(true);
    // Ignored keeps the label's length out of the width, so chips added with the same stretch come
    // out equally wide.
    chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return chip;
}

} // namespace

// api and clock are kept as references and must outlive the sheet. m_clock has to be initialised
// before m_monoStart, which reads it, and m_wallStart before m_now, which copies it; the field
// order in the class provides this.
JoinQrSheet::JoinQrSheet(HttpKestrovaneApi &api, Session session, JoinQrRequest request, SignInClock *clock,
    std::optional<QDateTime> startTime, QWidget *parent)
    : SignoffSheet(QStringLiteral("join-qr-sheet"), parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_request(std::move(request))
    , m_clock(clock ? *clock : SignInClock::system())
    , m_wallStart(startTime.value_or(QDateTime::currentDateTimeUtc()))
    , m_monoStart(m_clock.now())
    , m_now(m_wallStart)
{
    QVBoxLayout *col = column();
    col->setSpacing(0);
    m_title = addLabel(QStringLiteral("join-qr-title"), 20, 800, Tone::Ink);
    col->addWidget(m_title);
    col->addSpacing(8);
    m_intent = addLabel(QStringLiteral("join-qr-intent"), 14, 400, Tone::Muted);
    // The group text contains the diver's given name, which must appear as typed and not be read
    // as rich text.
    m_intent->setTextFormat(Qt::PlainText);
    col->addWidget(m_intent);
    m_errorLabel = addLabel(QStringLiteral("join-qr-error"), 14, 500, Tone::Error);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setContentsMargins(0, 12, 0, 0);
    col->addWidget(m_errorLabel);
    col->addSpacing(16);

    m_spinner = new QProgressBar(body());
    m_spinner->setObjectName(QStringLiteral("join-qr-busy"));
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setMaximumWidth(160);
    col->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_codeBlock = new QWidget(body());
    m_codeBlock->setObjectName(QStringLiteral("join-qr-code"));
    auto *code = new QVBoxLayout(m_codeBlock);
    code->setContentsMargins(0, 0, 0, 0);
    code->setSpacing(0);
    auto *card = new QrCard(m_codeBlock);
    card->setObjectName(QStringLiteral("join-qr-card"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    m_qr = new MfaQrImage(std::nullopt, QString(), 248, card);
    m_qr->setObjectName(QStringLiteral("join-qr-image"));
    cardLayout->addWidget(m_qr);
    code->addWidget(card, 0, Qt::AlignHCenter);
    code->addSpacing(12);
    m_countdown = addLabel(QStringLiteral("join-qr-countdown"), 13, 400, Tone::Muted, Qt::AlignHCenter);
    m_countdown->setParent(m_codeBlock);
    code->addWidget(m_countdown);
    code->addSpacing(8);
    m_url = addLabel(QStringLiteral("join-qr-url"), 12, 400, Tone::Ink, Qt::AlignHCenter);
    m_url->setParent(m_codeBlock);
    // The link is a credential shown on purpose, as it is: never as markup.
    m_url->setTextFormat(Qt::PlainText);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_url->setFont(mono);
    m_url->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    code->addWidget(m_url);
    code->addSpacing(16);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_copy = qrChip(QStringLiteral("join-qr-copy"), MaterialIcon::contentCopy, m_codeBlock);
    m_copy->setOnTap([this] { copy(); });
    m_share = qrChip(QStringLiteral("join-qr-share"), MaterialIcon::share, m_codeBlock);
    m_share->setOnTap([this] { share(); });
    m_renew = qrChip(QStringLiteral("join-qr-refresh"), MaterialIcon::refresh, m_codeBlock);
    m_renew->setOnTap([this] { mintCode(); });
    // Equal shares of the row.
    chips->addWidget(m_copy, 1);
    chips->addWidget(m_share, 1);
    chips->addWidget(m_renew, 1);
    code->addLayout(chips);
    col->addWidget(m_codeBlock);
    col->addStretch(1);

    retranslate();
    refresh();
    m_timer = m_clock.start(std::chrono::seconds(1), [this] { tick(); });
    // Comes last: mintCode runs at once up to its first wait and calls refresh, which needs all
    // the widgets above.
    mintCode();
}

JoinQrSheet::~JoinQrSheet() = default;

// A code counts as expired only after its time has passed: with 0 ms left it still reads 0
// seconds. From an hour up the seconds are dropped, so 3,725,000 ms gives 1 hour and 2 minutes,
// while 125,000 ms gives 2 minutes and 5 seconds. Hours are not turned into days.
QString JoinQrSheet::countdown(const QDateTime &expiresAt, const QDateTime &now)
{
    const qint64 left = now.msecsTo(expiresAt);
    if (left < 0)
        return UiCopy::t("qrExpiredRenew");
    const qint64 hours = left / 3'600'000;
    const qint64 minutes = (left / 60'000) % 60;
    const qint64 seconds = (left / 1000) % 60;
    if (hours > 0)
        return UiCopy::t("leftHoursMin", {{"hours", QString::number(hours)}, {"minutes", QString::number(minutes)}});
    if (minutes > 0)
        return UiCopy::t("leftMinSec", {{"minutes", QString::number(minutes)}, {"seconds", QString::number(seconds)}});
    return UiCopy::t("leftSec", {{"seconds", QString::number(seconds)}});
}

void JoinQrSheet::retranslate()
{
    m_title->setText(UiCopy::t("showScan"));
    if (m_request.intent == QLatin1String("dive"))
        m_intent->setText(UiCopy::t("scanThenConfirmDive"));
    else if (m_request.intent == QLatin1String("group"))
        m_intent->setText(UiCopy::t("groupScanInvite", {{"host", m_session.givenName()}}));
    else
        m_intent->setText(UiCopy::t("scanBesideYou"));
    m_copy->setLabel(UiCopy::t("tripShareCopy"));
    m_copy->setAccessibleName(m_copy->label());
    m_share->setLabel(UiCopy::t("tripShareNative"));
    m_share->setAccessibleName(m_share->label());
    m_renew->setLabel(UiCopy::t("renew"));
    m_renew->setAccessibleName(m_renew->label());
    refreshCountdown();
}

void JoinQrSheet::tick()
{
    // Counted from the opening and not by adding a second per tick, so late ticks do not add up:
    // 1,250 ms after the start, m_now is m_wallStart plus 1,250 ms.
    m_now = m_wallStart.addMSecs((m_clock.now() - m_monoStart).count());
    // The timer that fires now stays alive until the next tick.
    m_spentTimer = std::move(m_timer);
    // m_timer is empty by now; without the move above, this assignment would destroy the timer
    // whose callback is still running.
    m_timer = m_clock.start(std::chrono::seconds(1), [this] { tick(); });
    refreshCountdown();
}

// m_now dates from the last tick, so a code arriving between two ticks is first measured against
// that slightly earlier time.
void JoinQrSheet::refreshCountdown()
{
    if (m_mint)
        m_countdown->setText(countdown(m_mint->expiresAt, m_now));
}

void JoinQrSheet::refresh()
{
    setShownText(m_errorLabel, m_error.value_or(QString()));
    // The spinner is for the first code only. During a renewal the old code stays visible and just
    // the chips are disabled.
    m_spinner->setVisible(m_busy && !m_mint);
    const bool showsCode = m_mint && !m_mint->url.isEmpty();
    m_codeBlock->setVisible(showsCode);
    if (showsCode && m_shownUrl != m_mint->url) {
        // Encoded once per code; the ticks touch only the countdown.
        m_shownUrl = m_mint->url;
        m_qr->setCode(std::nullopt, m_shownUrl);
        m_url->setText(m_shownUrl);
    }
    refreshCountdown();
    for (SatelliteChip *chip : {m_copy, m_share, m_renew})
        chip->setChipEnabled(!m_busy);
    updateGeometry();
}

// Without an access token, or while another request runs, it returns before changing anything, so
// two taps cannot start two requests. QCoro starts a task at once, so m_busy is already set when
// the caller gets control back.
QCoro::Task<void> JoinQrSheet::mintCode()
{
    const std::optional<QString> token = m_session.accessToken;
    if (!token || token->isEmpty() || m_busy)
        co_return;
    QPointer<JoinQrSheet> self(this);
    m_busy = true;
    m_error.reset();
    refresh();
    JoinIntent intent{.intent = m_request.intent,
        .buddyId = m_request.buddyId,
        .diveId = m_request.diveId,
        .groupId = m_request.groupId,
        .role = m_request.role};
    try {
        JoinMint mint = co_await mintJoin(m_api, *token, std::move(intent));
        // The sheet may have been deleted during the request; in that case no member may be
        // touched.
        if (!self)
            co_return;
        m_mint = std::move(mint);
    } catch (...) {
        if (!self)
            co_return;
        // The code shown before, if any, stays under the error.
        m_error = humanizeApiError(std::current_exception());
    }
    m_busy = false;
    refresh();
}

void JoinQrSheet::copy()
{
    if (!m_mint || m_mint->url.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_mint->url);
    toast(UiCopy::t("linkCopied"), QStringLiteral("join-qr-copied"));
}

QCoro::Task<void> JoinQrSheet::share()
{
    if (!m_mint || m_mint->url.isEmpty())
        co_return;
    QPointer<JoinQrSheet> self(this);
    // A copy, because a renewal can replace m_mint while the share call is still waiting.
    const QString url = m_mint->url;
    // Without a share service on this desktop the link goes to the clipboard.
    const TextShareEnd end = co_await shareOrCopyText(url);
    if (self && end == TextShareEnd::Copied)
        toast(UiCopy::t("linkCopied"), QStringLiteral("join-qr-copied"));
}

QCoro::Task<void> showJoinQrSheet(QWidget *context, HttpKestrovaneApi &api, Session session, JoinQrRequest request,
    SignInClock *clock, std::optional<QDateTime> startTime)
{
    // The constructor already requests the code, so the request is under way before the sheet
    // opens.
    auto *sheet = new JoinQrSheet(api, std::move(session), std::move(request), clock, std::move(startTime));
    co_await openSignoffSheet(context, sheet);
}
