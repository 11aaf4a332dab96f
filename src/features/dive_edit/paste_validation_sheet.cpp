/*
 * Collects a code or link and an optional PIN, has the server check them, and hands the resulting
 * request to the confirmation sheet. The constructor wires both fields to submit(), which closes
 * the sheet with a DiveValidation on success or shows an error and stays open. m_busy and m_error
 * hold the state between those steps, and refresh() copies them to the widgets, so a change to
 * either needs a refresh() after it. showPasteValidationSheet opens the two sheets one after the
 * other.
 */
#include "features/dive_edit/paste_validation_sheet.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "features/dive_edit/confirm_validation_sheet.h"
#include "features/dive_edit/state/validation_copy.h"
#include "l10n/ui_copy.h"
#include "widgets/floating_field.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// The sheet closes with the request it checked.
Q_DECLARE_METATYPE(DiveValidation)

PasteValidationSheet::PasteValidationSheet(
    HttpKestrovaneApi &api, Session session, std::optional<QString> initialToken, QWidget *parent)
    : SignoffSheet(QStringLiteral("paste-validation-sheet"), parent)
    , m_api(api)
    , m_session(std::move(session))
{
    setBottomMargin(28);
    QVBoxLayout *col = column();
    m_title = addLabel(QStringLiteral("paste-validation-title"), 20, 800, Tone::Ink);
    col->addWidget(m_title);
    m_help = addLabel(QStringLiteral("paste-validation-help"), 14, 400, Tone::Muted);
    col->addWidget(m_help);

    m_code = new FloatingField(QStringLiteral("paste-validation-token"), body());
    m_code->edit()->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhUrlCharactersOnly);
    // textEdited fires for the user's typing and not for setText, so an error disappears as soon
    // as the code is changed by hand.
    connect(m_code->edit(), &QLineEdit::textEdited, this, [this] {
        if (m_error) {
            m_error.reset();
            refresh();
        }
    });
    // Enter in the code field moves on to the PIN, as the keyboard's "next".
    connect(m_code->edit(), &QLineEdit::returnPressed, this, [this] { m_pin->edit()->setFocus(); });
    col->addWidget(m_code);

    m_pin = new FloatingField(QStringLiteral("paste-validation-pin"), body());
    m_pin->edit()->setMaxLength(6);
    // Up to six digits, and none is accepted too. That matters for Enter: QLineEdit emits
    // returnPressed only while its validator accepts the text, so an empty PIN can still be
    // submitted.
    m_pin->edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_pin->edit()));
    m_pin->edit()->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    connect(m_pin->edit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    col->addWidget(m_pin);

    m_errorLabel = addLabel(QStringLiteral("paste-validation-error"), 14, 500, Tone::Error);
    col->addWidget(m_errorLabel);
    m_submit = makeButton(QStringLiteral("paste-validation-submit"), true);
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    col->addWidget(m_submit);
    col->addStretch(1);

    if (initialToken && !initialToken->trimmed().isEmpty())
        m_code->edit()->setText(initialToken->trimmed());
    retranslate();
    refresh();
}

void PasteValidationSheet::retranslate()
{
    setShownText(m_title, UiCopy::t("moreEnterCode"));
    setShownText(m_help, UiCopy::t("pasteHelp"));
    m_code->setLabel(UiCopy::t("codeOrLink"));
    // The hint sits under the field: a placeholder would cover the resting label.
    m_code->setHelper(UiCopy::t("pasteLiveOrV"));
    m_pin->setLabel(UiCopy::t("pinLiveOnly"));
    refresh();
}

void PasteValidationSheet::refresh()
{
    setShownText(m_errorLabel, m_error.value_or(QString()));
    setButtonText(m_submit, UiCopy::t(m_busy ? "checking" : "signoffCheck"));
    m_submit->setEnabled(!m_busy);
}

QCoro::Task<void> PasteValidationSheet::submit()
{
    // The token, the API pointer and the PIN are copied into locals before the wait, so the call
    // does not depend on the sheet staying open.
    const std::optional<QString> accessToken = m_session.accessToken;
    if (!accessToken || m_busy)
        co_return;
    // The field may hold a whole link; an empty result means no token was found in it, and nothing
    // is sent.
    const QString liveToken = extractValidationToken(m_code->edit()->text());
    if (liveToken.isEmpty()) {
        m_error = UiCopy::t("pasteCodeHint");
        refresh();
        co_return;
    }
    QPointer<PasteValidationSheet> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString pin = m_pin->edit()->text().trimmed();
    // Set before the wait: Enter in the PIN field calls submit() without going through the
    // disabled button, so this flag is what stops a second request.
    m_busy = true;
    m_error.reset();
    refresh();
    try {
        // The token goes in the body of the request only, never in its address.
        const ValidationPreview preview = co_await api->scanDiveValidation(*accessToken, pin, liveToken);
        if (!self)
            co_return;
        // An answer without an id names no request to confirm, so it is shown as an unknown code
        // and the sheet can be used again.
        if (!preview.id || preview.id->isEmpty()) {
            m_error = UiCopy::t("errScanUnknown");
            m_busy = false;
            refresh();
            co_return;
        }
        // m_busy stays true here, so the closing sheet takes no further submit.
        OverlayHost::close(this, QVariant::fromValue(preview.toDiveValidation()));
    } catch (...) {
        if (!self)
            co_return;
        m_error = humanizeApiError(std::current_exception());
        m_busy = false;
        refresh();
    }
}

QCoro::Task<void> showPasteValidationSheet(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<QString> initialToken)
{
    QPointer<QWidget> anchor(context);
    auto *sheet = new PasteValidationSheet(api, session, std::move(initialToken));
    const QVariant answer = co_await openSignoffSheet(context, sheet);
    // Any other type of answer means that no code was accepted, and the flow ends without the
    // confirmation sheet.
    if (!anchor || answer.metaType() != QMetaType::fromType<DiveValidation>())
        co_return;
    co_await showConfirmValidationSheet(anchor, api, std::move(session), answer.value<DiveValidation>());
}
