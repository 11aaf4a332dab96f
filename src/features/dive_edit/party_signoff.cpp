/*
 * Leads from a saved party to a sign-off request. offerPartySignoff reloads the party, picks one
 * candidate and asks through a small yes/no sheet; a yes goes on to openPartyValidate, which sends
 * an in-app request or opens the request sheet. Both are coroutines holding QPointers to the
 * window and the editor state, because either can be destroyed during a wait; after each wait they
 * test the pointers they still need.
 */
#include "features/dive_edit/party_signoff.h"

#include "api/http_api.h"
#include "api/logbook_records.h"
#include "features/dive_edit/state/buddy_hits.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "features/dive_edit/validate_dive_sheet.h"
#include "l10n/ui_copy.h"
#include "widgets/overlay_host.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

SignoffOfferSheet::SignoffOfferSheet(QString name, QWidget *parent)
    : SignoffSheet(QStringLiteral("dive-krabbel-dialog"), parent)
    , m_name(std::move(name))
{
    m_title = addLabel(QStringLiteral("dive-krabbel-title"), 18, QFont::ExtraBold, Tone::Ink);
    m_body = addLabel(QStringLiteral("dive-krabbel-body"), 14, QFont::Normal, Tone::Muted);
    column()->addWidget(m_title);
    column()->addWidget(m_body);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 12, 0, 0);
    m_later = makeButton(QStringLiteral("dive-krabbel-later"), false);
    m_later->setFlat(true);
    m_ask = makeButton(QStringLiteral("dive-krabbel-ask"), true);
    row->addWidget(m_later);
    row->addStretch(1);
    row->addWidget(m_ask);
    column()->addLayout(row);
    connect(m_later, &QPushButton::clicked, this, [this] { OverlayHost::close(this, false); });
    connect(m_ask, &QPushButton::clicked, this, [this] { OverlayHost::close(this, true); });
    // Must come after the labels and buttons above exist, since it writes to each of them.
    retranslate();
}

void SignoffOfferSheet::retranslate()
{
    m_title->setText(UiCopy::t("diveAskSign"));
    m_body->setText(UiCopy::t("askSignConfirm", {{"name", m_name}}));
    setButtonText(m_later, UiCopy::t("notNow"));
    setButtonText(m_ask, UiCopy::t("diveAskSign"));
}

QCoro::Task<bool> askSignoffOnSheet(QWidget *context, QString name)
{
    auto *sheet = new SignoffOfferSheet(std::move(name));
    const QVariant answer = co_await openSignoffSheet(context, sheet);
    // Only a valid answer that holds true is a yes; "Not now" gives false, and an invalid variant
    // is read as a no too.
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<void> openPartyValidate(QPointer<QWidget> context, HttpKestrovaneApi &api, QPointer<DiveEditorState> state,
    QString buddyId, QString diveId, QString name, QString role)
{
    if (!state || !context)
        co_return;
    const PartyMember *member = state->partyMemberFor(buddyId, role);
    // Either sign is enough for the in-app road: a linked user id on the party row, or a buddy
    // record that looks linked. An id of only spaces counts as none, so the record then decides.
    const bool linked = (member && !member->linkedUserId.value_or(QString()).trimmed().isEmpty())
        || state->ficheLooksLinkedFor(buddyId);
    if (linked) {
        const bool sent = co_await state->requestLinkedSign(buddyId, diveId, role);
        // A request that was not sent ends here without the toast.
        if (!sent || !context || !state || !state->mounted())
            co_return;
        if (OverlayHost *host = OverlayHost::of(context)) {
            Toast toast;
            toast.text = UiCopy::t("validationRequested", {{"who", name}});
            toast.key = QStringLiteral("dive-validation-requested");
            host->showToast(std::move(toast));
        }
        co_return;
    }
    ValidateDiveRequest request;
    request.diveId = diveId;
    request.buddyId = buddyId;
    request.role = role;
    request.startDate = state->startedAt.date();
    request.email = state->emailForBuddy(buddyId);
    // A copy, so the session stays usable while the sheet is open even if the state goes away.
    const Session session = state->session();
    co_await showValidateDiveSheet(context, api, session, request);
    // Only the state is used from here on, so context is not tested again.
    if (!state || !state->mounted())
        co_return;
    co_await state->reloadParty();
}

QCoro::Task<void> offerPartySignoff(QPointer<QWidget> context, HttpKestrovaneApi &api, QPointer<DiveEditorState> state,
    QString diveId, QList<SignoffPartyEntry> party)
{
    if (!state || party.isEmpty() || !state->session().diveValidation || !state->session().accessToken)
        co_return;
    const QString token = *state->session().accessToken;
    try {
        // The rows are refreshed before the choice, because signoffOfferFor reads state->party and
        // old statuses could offer somebody who was already asked.
        co_await state->reloadParty();
        if (!state || !state->mounted() || !context)
            co_return;
        const QList<BuddyFiche> fiches = co_await api.listBuddyFiches(token, false);
        if (!state || !state->mounted() || !context)
            co_return;
        // Ids of the buddy records that look linked; signoffOfferFor gets them together with the
        // saved party and the reloaded rows.
        QSet<QString> linked;
        for (const BuddyFiche &fiche : fiches) {
            if (ficheLooksLinked(fiche, state->buddyLinks))
                linked.insert(fiche.id);
        }
        const std::optional<SignoffPartyEntry> offer = signoffOfferFor(party, linked, state->party);
        if (!offer)
            co_return;
        const bool ask = co_await askSignoffOnSheet(context, offer->name);
        if (!ask || !context || !state || !state->mounted())
            co_return;
        co_await openPartyValidate(context, api, state, offer->buddyId, diveId, offer->name, offer->role);
    } catch (...) {
        // The offer never stands in the way of the save; the rows keep their button.
    }
}
