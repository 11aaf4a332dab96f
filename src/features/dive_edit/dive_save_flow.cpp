/*
 * Builds the set of callbacks through which a running save talks to the user, plus the dialog that
 * invites buddies to adopt a dive. diveSaveHooksFor() binds the page, the API client and the
 * editor state into lambdas, which hand over to the coroutines above it. Those push a dialog onto
 * the page's OverlayHost and resume the save once it closes. Page and state are held as QPointer,
 * because either can be destroyed while a dialog or a request is pending, so they are tested again
 * after a wait before use.
 */
#include "features/dive_edit/dive_save_flow.h"

#include "api/dive_detail.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/logbook_records.h"
#include "features/dive_edit/party_signoff.h"
#include "features/dive_edit/state/ask_send_dive_store.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "features/dive_edit/validate_dive_sheet.h"
#include "l10n/ui_copy.h"
#include "media/upload_status.h"
#include "widgets/alert_dialog.h"
#include "widgets/buddy_share_dialog.h"
#include "widgets/overlay_host.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An alert with one OK button; completes when it closes.
QCoro::Task<void> showInfo(QPointer<QWidget> page, QString key, std::function<void(AlertDialog &)> texts)
{
    // Without a page or a host the task completes at once and shows nothing, so the awaiting save
    // carries on instead of hanging.
    OverlayHost *host = page ? OverlayHost::of(page) : nullptr;
    if (!host)
        co_return;
    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(key);
    dialog->addAction(key + QStringLiteral("-ok"), QString(), true, AlertDialog::ActionStyle::Filled);
    // The dialog starts with empty texts and gets them here, so they can be set anew in another
    // language. Both captures are copies, since the callback belongs to the dialog and not to this
    // coroutine.
    dialog->setRetranslate([texts, key](AlertDialog &d) {
        texts(d);
        d.setActionText(key + QStringLiteral("-ok"), UiCopy::t("ok"));
    });
    const OverlayOptions options = OverlayOptions::dialog();
    co_await host->push<bool>(dialog, options);
}

// Shows a short toast and returns without waiting. A null page is fine and drops the text, which
// lets callers use it after an await without testing the page first.
void snack(const QWidget *page, const QString &text)
{
    OverlayHost *host = page ? OverlayHost::of(page) : nullptr;
    if (!host)
        return;
    Toast toast;
    toast.text = text;
    toast.key = QStringLiteral("dive-save-snack");
    host->showToast(std::move(toast));
}

// Completes with true only for the yes button. A missing host, or a dialog closed without an
// answer, counts as no. The three key pointers are kept in the retranslate callback and read again
// later, so they must point to text that outlives the dialog, as string literals do.
QCoro::Task<bool> askYesNo(
    QPointer<QWidget> page, QString key, const char *titleKey, QString body, const char *noKey, const char *yesKey)
{
    OverlayHost *host = page ? OverlayHost::of(page) : nullptr;
    if (!host)
        co_return false;
    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(key);
    dialog->addAction(key + QStringLiteral("-no"), QString(), false);
    dialog->addAction(key + QStringLiteral("-yes"), QString(), true, AlertDialog::ActionStyle::Filled);
    dialog->setRetranslate([key, titleKey, body, noKey, yesKey](AlertDialog &d) {
        d.setTexts(UiCopy::t(titleKey), body.isEmpty() ? QString() : body);
        d.setActionText(key + QStringLiteral("-no"), UiCopy::t(noKey));
        d.setActionText(key + QStringLiteral("-yes"), UiCopy::t(yesKey));
    });
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<bool> answer = co_await host->push<bool>(dialog, options);
    co_return answer.value_or(false);
}

// ---- the sign-off offer after a save (features/dive_edit/party_signoff.h) ----
// The first person of the saved party with an account who is not yet asked
// for that role; on yes the road that fits that person.
QCoro::Task<void> offerSignoff(QPointer<QWidget> page, HttpKestrovaneApi *api, QPointer<DiveEditorState> state,
    QString diveId, QList<SignoffPartyEntry> party)
{
    // The parameters of this coroutine are copies kept in its frame, so the arguments stay valid
    // for the whole wait. The API client is the exception: it is a plain pointer and must outlive
    // the task.
    co_await offerPartySignoff(page, *api, state, diveId, party);
}

// "Send this dive to buddies?" after a new dive, while the account asks.
QCoro::Task<void> sendToBuddies(
    QPointer<QWidget> page, HttpKestrovaneApi *api, QPointer<DiveEditorState> state, QString diveId)
{
    if (!state || !state->session().accessToken)
        co_return;
    // Token and store are taken before the first wait, so the rest works for the account that was
    // signed in when the save ended, even if the session changes while the picker is open.
    const QString token = *state->session().accessToken;
    const AskSendDiveStore store(state->session().userId);
    if (!store.load() || !page || !state->mounted())
        co_return;
    // The picker's callback writes the box's state here. Shared ownership keeps the value valid
    // for the callback even if it outlives this frame.
    auto ask = std::make_shared<bool>(true);
    BuddyShareOptions options;
    options.afterSave = true;
    options.askAfterSave = true;
    options.onAskAfterSaveChanged = [ask](bool value) { *ask = value; };
    const QList<BuddyLinkItem> links = state->buddyLinks;
    const std::optional<QStringList> targets = co_await pickBuddyShareTargets(page, links, options);
    // Stored before the targets are looked at, so a user who switches the question off and then
    // cancels the picker is still not asked next time.
    store.save(*ask);
    // Nothing is sent when the picker was cancelled, when nobody was chosen, or when the editor
    // went away during the wait.
    if (!targets || targets->isEmpty() || !page || !state || !state->mounted())
        co_return;
    try {
        const QStringList dives{diveId};
        co_await api->createShares(token, dives, *targets);
    } catch (...) {
        // The dive itself is saved by now, so a failed share is only reported and does not reach
        // the awaiting save as an exception.
        snack(page, humanizeApiError(std::current_exception()));
    }
}

// The dialog runs send itself and closes after it succeeded or on "not now". The bool it closes
// with is dropped here, since the save only needs to know that the dialog is gone.
QCoro::Task<void> showAdoptInvite(
    QPointer<QWidget> page, QStringList names, std::function<QCoro::Task<void>(bool)> send)
{
    OverlayHost *host = page ? OverlayHost::of(page) : nullptr;
    if (!host)
        co_return;
    auto *dialog = new AdoptInviteDialog(names, send);
    OverlayOptions options = OverlayOptions::dialog();
    // A tap beside the dialog must not close it, as that could take it away in the middle of a
    // send.
    options.barrierDismissible = false;
    co_await host->push<bool>(dialog, options);
}

} // namespace

// The returned hooks may be called long after this function ends, so they own copies of all they
// need. The API client is held as a plain pointer and has to outlive them. The lambdas are not
// coroutines themselves: they pass their captures by value to free coroutines, so a pending task
// does not depend on the hooks object staying alive.
DiveSaveHooks diveSaveHooksFor(QWidget *pageWidget, HttpKestrovaneApi &api, DiveEditorState &stateRef,
    std::function<void()> retry, std::function<void()> close)
{
    QPointer<QWidget> page(pageWidget);
    QPointer<DiveEditorState> state(&stateRef);
    HttpKestrovaneApi *client = &api;
    DiveSaveHooks hooks;
    hooks.warnMissingFields = [page](QStringList keys) {
        return showInfo(page, QStringLiteral("dive-missing-fields"), [keys](AlertDialog &d) {
            d.setTexts(UiCopy::t("incomplete"), UiCopy::t("fillMinBeforeSave", {{"items", joinItems(keys)}}));
        });
    };
    hooks.warnOverlap = [page, state] {
        // The body is worked out while the state is at hand, so the open dialog never has to reach
        // back into an editor that may be gone.
        const QString body = state ? overlapBodyText(*state) : QString();
        return showInfo(page, QStringLiteral("dive-overlap"),
            [body](AlertDialog &d) { d.setTexts(UiCopy::t("diveOverlapTitle"), body); });
    };
    hooks.showUploadFailure = [page, retry](QString text) {
        // retry is copied along, not moved, so it can be offered again after each further failure.
        if (page)
            showUploadRetry(page, text, retry);
    };
    hooks.askAdoptSitePhotos = [page] {
        return askYesNo(page, QStringLiteral("adopt-site-photos"), "adoptSitePhotosTitle",
            UiCopy::t("adoptSitePhotosBody"), "no", "yes");
    };
    hooks.inviteAdopt = [page](QStringList names, std::function<QCoro::Task<void>(bool)> send) {
        return showAdoptInvite(page, names, send);
    };
    hooks.offerSignoff = [page, client, state](QString diveId, QList<SignoffPartyEntry> party) {
        return offerSignoff(page, client, state, diveId, party);
    };
    hooks.sendToBuddies = [page, client, state](QString diveId) { return sendToBuddies(page, client, state, diveId); };
    hooks.showSnack = [page](QString text) { snack(page, text); };
    hooks.close = std::move(close);
    return hooks;
}

AdoptInviteDialog::AdoptInviteDialog(
    QStringList names, std::function<QCoro::Task<void>(bool allowMedia)> send, QWidget *parent)
    : QWidget(parent)
    , m_names(std::move(names))
    , m_send(std::move(send))
{
    setObjectName(QStringLiteral("dive-adopt-invite-dialog"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    m_title = AlertDialog::makeTitle(QStringLiteral("dive-adopt-invite-title"), this);
    column->addWidget(m_title);
    m_question = AlertDialog::makeBody(QStringLiteral("dive-adopt-invite-question"), this);
    column->addWidget(m_question);
    m_body = AlertDialog::makeBody(QStringLiteral("dive-adopt-invite-body"), this);
    column->addWidget(m_body);
    m_allowMedia = new QCheckBox(this);
    m_allowMedia->setObjectName(QStringLiteral("dive-adopt-allow-media"));
    column->addWidget(m_allowMedia);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("dive-adopt-invite-error"));
    m_errorLabel->setWordWrap(true);
    column->addWidget(m_errorLabel);
    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("dive-adopt-invite-busy"));
    // A range of 0 to 0 makes Qt show a running bar without a percentage, as the progress of the
    // send is not known.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedHeight(4);
    column->addWidget(m_spinner);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_notNow = new QPushButton(this);
    m_notNow->setObjectName(QStringLiteral("dive-adopt-invite-not-now"));
    AlertDialog::styleAction(m_notNow, AlertDialog::ActionStyle::Text);
    connect(m_notNow, &QPushButton::clicked, this, [this] { OverlayHost::close(this, false); });
    actions->addWidget(m_notNow);
    m_invite = new QPushButton(this);
    m_invite->setObjectName(QStringLiteral("dive-adopt-invite-send"));
    AlertDialog::styleAction(m_invite, AlertDialog::ActionStyle::Filled);
    // The task object is dropped at once. QCoro starts a task when it is called and lets it run on
    // without its handle, so the send still goes through to its end.
    connect(m_invite, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto sending = sendNow(); });
    actions->addWidget(m_invite);
    column->addLayout(actions);
    // Must stay last: it writes to the widgets created above, and through refresh() also sets
    // which of them are visible and enabled.
    retranslate();
}

void AdoptInviteDialog::retranslate()
{
    m_title->setText(UiCopy::t("inviteAdoptTitle"));
    m_question->setText(UiCopy::t("inviteToOwnLog", {{"name", m_names.join(QStringLiteral(", "))}}));
    m_body->setText(UiCopy::t("inviteToOwnLogBody"));
    m_allowMedia->setText(UiCopy::t("buddyMayCopyPhotos"));
    m_allowMedia->setAccessibleName(UiCopy::t("buddyMayCopyPhotos"));
    m_notNow->setText(UiCopy::t("notNow"));
    m_notNow->setAccessibleName(UiCopy::t("notNow"));
    m_spinner->setAccessibleName(UiCopy::t("busy"));
    QPalette errorPalette = m_errorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(0xDC, 0x26, 0x26));
    m_errorLabel->setPalette(errorPalette);
    refresh();
}

// Carries m_busy and m_error over to the widgets. Code that changes either of them has to call
// this afterwards. While busy, both buttons and the box are locked, so the choice already sent
// can't be changed on screen.
void AdoptInviteDialog::refresh()
{
    m_invite->setText(UiCopy::t(m_busy ? "busy" : "invite"));
    m_invite->setAccessibleName(m_invite->text());
    m_invite->setEnabled(!m_busy);
    m_notNow->setEnabled(!m_busy);
    m_allowMedia->setEnabled(!m_busy);
    m_spinner->setVisible(m_busy);
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
}

// Runs the send once and ends in one of two ways: success closes the dialog with true, failure
// unlocks it again with the error text. An error from an earlier try is cleared before the new one
// starts.
QCoro::Task<void> AdoptInviteDialog::sendNow()
{
    if (m_busy)
        co_return;
    // The dialog can be destroyed during the wait below, so this pointer is tested before any
    // member is touched again.
    QPointer<AdoptInviteDialog> self(this);
    m_busy = true;
    m_error.reset();
    refresh();
    const bool allow = m_allowMedia->isChecked();
    std::exception_ptr failure;
    try {
        co_await m_send(allow);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        // m_busy stays set on this path, so a late click while the dialog closes can't start a
        // second send.
        OverlayHost::close(this, true);
        co_return;
    }
    m_busy = false;
    m_error = humanizeApiError(failure);
    refresh();
}

// Paints the card itself, with corners of radius 28. What lies outside the rounding is left
// unpainted, so the layer behind shows there.
void AdoptInviteDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 28, 28);
    painter.fillPath(card, palette().color(QPalette::Window));
}

void AdoptInviteDialog::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
