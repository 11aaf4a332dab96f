/*
 * Shows one dive validation as a sheet of facts and sends the answer, confirm or decline, to the
 * server. The constructor builds the widgets; retranslate() then fills in the texts and refresh()
 * brings the widgets in line with the credentials, error and busy state. For a professional role
 * the sheet also asks for agency and member id, prefilled from the validation and then from the
 * credentials that loadCredentials() fetches. submit() sends the answer and closes the sheet with
 * true. Both coroutines can outlive the sheet, so after each wait they check a QPointer before
 * touching a member.
 */
#include "features/dive_edit/confirm_validation_sheet.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "data/reference_tables.h"
#include "features/dive_edit/state/validation_copy.h"
#include "l10n/ui_copy.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/floating_field.h"
#include "widgets/suggest_field.h"
#include "widgets/wheel_guard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// Counted in UTF-16 units as QString does, so an emoji can use two of the 200. The counter shows
// the text as typed, while submit() sends it trimmed: " ok " counts as 4 and goes out as "ok".
constexpr int kCommentLimit = 200;

// The cover over the whole sheet while an answer is on its way.
class BusyCover : public QWidget
{
public:
    explicit BusyCover(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("confirm-validation-cover"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // 0x66 is 102 of 255, so black at 40 % and the form stays readable beneath.
        painter.fillRect(rect(), QColor(0, 0, 0, 0x66));
    }
};

// Trims a text and treats a blank one like a missing one, so callers need a single fallback: "
// 18.5 " gives "18.5", while "   " gives none.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

} // namespace

ConfirmValidationSheet::ConfirmValidationSheet(
    HttpKestrovaneApi &api, Session session, DiveValidation validation, QWidget *parent)
    : SignoffSheet(QStringLiteral("confirm-validation-sheet"), parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_validation(std::move(validation))
{
    QVBoxLayout *col = column();
    m_title = addLabel(QStringLiteral("confirm-validation-title"), 20, 800, Tone::Ink);
    col->addWidget(m_title);

    // The value lambdas below capture v by value although it is a reference here, so each holds
    // its own copy of the validation and doesn't depend on this local name. They return texts
    // rather than being texts, because fallbacks and units such as minutes must be looked up again
    // on a language change.
    const DiveValidation &v = m_validation;
    addFact(
        QStringLiteral("date"), [] { return UiCopy::t("signoffFactDate"); },
        [v] { return nonBlank(v.startedOn).value_or(UiCopy::t("signoffFactNone")); });
    addFact(
        QStringLiteral("place"), [] { return UiCopy::t("signoffFactPlace"); },
        [v] { return nonBlank(v.siteName).value_or(UiCopy::t("signoffFactNone")); });
    addFact(
        QStringLiteral("depth"), [] { return UiCopy::t("maxDepthShort"); },
        [v] {
            const std::optional<QString> depth = nonBlank(v.maxDepthM);
            return depth ? UiCopy::t("signoffDepthValue", {{"depth", *depth}}) : UiCopy::t("signoffFactNone");
        });
    addFact(
        QStringLiteral("duration"), [] { return UiCopy::t("signoffFactDuration"); },
        [v] {
            return v.durationMin ? UiCopy::t("signoffMinutesValue", {{"minutes", QString::number(*v.durationMin)}})
                                 : UiCopy::t("signoffFactNone");
        });
    addFact(
        QStringLiteral("role"), [] { return UiCopy::t("signoffFactRole"); },
        [v] { return validationRoleLabel(v.role); });
    // The row is left out altogether when there is no operator, so its lambda may dereference the
    // name without a fallback.
    if (v.operatorName && !v.operatorName->isEmpty()) {
        addFact(
            QStringLiteral("operator"), [] { return UiCopy::t("signoffFactOperator"); },
            [v] { return *v.operatorName; });
    }

    m_credentialBlock = new QWidget(body());
    m_credentialBlock->setObjectName(QStringLiteral("validation-credentials"));
    auto *creds = new QVBoxLayout(m_credentialBlock);
    creds->setContentsMargins(0, 8, 0, 0);
    creds->setSpacing(8);
    m_credHeading = addLabel(QStringLiteral("validation-credentials-heading"), 15, 700, Tone::Ink);
    m_credHeading->setParent(m_credentialBlock);
    creds->addWidget(m_credHeading);
    m_pick = new QComboBox(m_credentialBlock);
    m_pick->setObjectName(QStringLiteral("validation-credential-pick"));
    m_pick->setMinimumHeight(44);
    takeWheelOnlyWhenFocused(m_pick);
    // activated fires for a choice by the user, not for changes made in code. That matters because
    // applyCredential() calls refresh(), which empties and refills this same combo box; with
    // currentIndexChanged that would call back into here. refresh() leaves m_credentials alone, so
    // the loop and its reference stay valid.
    connect(m_pick, &QComboBox::activated, this, [this](int index) {
        const QString id = m_pick->itemData(index).toString();
        for (const ProfessionalCredential &credential : m_credentials) {
            if (credential.id == id)
                applyCredential(credential);
        }
    });
    creds->addWidget(m_pick);
    m_agency = new SuggestField(QStringLiteral("validation-agency"), MaterialIcon::badge, QString(), m_credentialBlock);
    // The suggestions follow the typed text, but a name outside them is accepted too: submit()
    // reads whatever the line edit holds. Picking a row just writes its name there.
    connect(m_agency, &SuggestField::textEdited, this,
        [this](const QString &text) { m_agency->setSuggestions(agencyChoicesFor(text)); });
    connect(m_agency, &SuggestField::picked, this,
        [this](const NamedEntity &row) { m_agency->lineEdit()->setText(row.name); });
    m_agency->setSuggestions(agencyChoicesFor(QString()));
    creds->addWidget(m_agency);
    m_memberId = new FloatingField(QStringLiteral("validation-member-id"), m_credentialBlock);
    creds->addWidget(m_memberId);
    col->addWidget(m_credentialBlock);

    m_comment = new FloatingField(QStringLiteral("validation-remark"), body());
    m_comment->edit()->setMaxLength(kCommentLimit);
    connect(m_comment->edit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        m_comment->setHelper(QStringLiteral("%1/%2").arg(text.size()).arg(kCommentLimit), true);
    });
    // textChanged doesn't fire for the initial empty text, so the counter's first state is set by
    // hand.
    m_comment->setHelper(QStringLiteral("0/%1").arg(kCommentLimit), true);
    col->addWidget(m_comment);

    m_errorLabel = addLabel(QStringLiteral("confirm-validation-error"), 14, 500, Tone::Error);
    col->addWidget(m_errorLabel);

    m_confirm = makeButton(QStringLiteral("validation-confirm"), true);
    connect(m_confirm, &QPushButton::clicked, this, [this] { submit(true); });
    auto *confirmLayout = new QHBoxLayout(m_confirm);
    confirmLayout->setContentsMargins(0, 0, 0, 0);
    m_confirmSpinner = new QProgressBar(m_confirm);
    m_confirmSpinner->setObjectName(QStringLiteral("confirm-validation-busy"));
    // An empty range makes a QProgressBar show endless activity instead of a percentage.
    m_confirmSpinner->setRange(0, 0);
    m_confirmSpinner->setTextVisible(false);
    m_confirmSpinner->setFixedSize(22, 22);
    confirmLayout->addWidget(m_confirmSpinner, 0, Qt::AlignCenter);
    col->addWidget(m_confirm);
    m_decline = makeButton(QStringLiteral("validation-decline"), false);
    connect(m_decline, &QPushButton::clicked, this, [this] { submit(false); });
    col->addWidget(m_decline);
    col->addStretch(1);

    // A direct child of the sheet and in no layout, so refresh() and resizeEvent() have to size
    // it. While shown on top, it receives the mouse presses meant for the form.
    m_cover = new BusyCover(this);
    auto *coverLayout = new QVBoxLayout(m_cover);
    coverLayout->addStretch(1);
    auto *coverSpinner = new QProgressBar(m_cover);
    coverSpinner->setRange(0, 0);
    coverSpinner->setTextVisible(false);
    coverSpinner->setMaximumWidth(160);
    coverLayout->addWidget(coverSpinner, 0, Qt::AlignHCenter);
    m_coverLabel = new QLabel(m_cover);
    m_coverLabel->setObjectName(QStringLiteral("confirm-validation-busy-label"));
    m_coverLabel->setAlignment(Qt::AlignHCenter);
    setTextColor(m_coverLabel, Qt::white);
    coverLayout->addWidget(m_coverLabel);
    coverLayout->addStretch(1);
    m_cover->hide();

    // Goes in before the credentials are requested, so the fields are usable during the wait. If
    // nothing matches later, or the request fails, these values remain.
    if (needsCredentials()) {
        if (const std::optional<QString> agency = nonBlank(m_validation.agency))
            m_agency->lineEdit()->setText(*agency);
        if (const std::optional<QString> member = nonBlank(m_validation.memberId))
            m_memberId->edit()->setText(*member);
    }
    retranslate();
    refresh();
    // Comes last because a QCoro task starts running at once, up to its first real wait, and works
    // on the widgets built above.
    if (needsCredentials())
        loadCredentials();
}

bool ConfirmValidationSheet::needsCredentials() const
{
    return isProfessionalValidationRole(m_validation.role);
}

// Appends a row at the current end of the column, so the order of the calls is the order on
// screen. The labels have no text of their own yet; both functions are stored and retranslate()
// calls them.
void ConfirmValidationSheet::addFact(const QString &key, std::function<QString()> label, std::function<QString()> value)
{
    auto *row = new QWidget(body());
    row->setObjectName(QStringLiteral("validation-fact-") + key);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel *name = addLabel(QStringLiteral("validation-fact-label"), 13, 400, Tone::Muted);
    name->setParent(row);
    name->setFixedWidth(110);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QLabel *text = addLabel(QStringLiteral("validation-fact-value"), 14, 600, Tone::Ink);
    text->setParent(row);
    layout->addWidget(name);
    layout->addWidget(text, 1);
    column()->addWidget(row);
    // retranslate() unpacks this entry by position. label and value have the same type, so
    // swapping them would compile and show the texts in the wrong columns.
    m_facts.append({name, text, std::move(label), std::move(value)});
}

void ConfirmValidationSheet::retranslate()
{
    const std::optional<QString> owner = nonBlank(m_validation.ownerDisplayName);
    setShownText(
        m_title, UiCopy::t("signoffConfirmTitle", {{"name", owner.value_or(UiCopy::t("signoffOwnerFallback"))}}));
    for (const auto &[name, text, label, value] : m_facts) {
        setShownText(name, label());
        setShownText(text, value());
    }
    setShownText(m_credHeading, UiCopy::t("proCreds"));
    m_pick->setPlaceholderText(UiCopy::t("pickMemberId"));
    m_pick->setAccessibleName(UiCopy::t("pickMemberId"));
    m_agency->setLabel(UiCopy::t("organisation"));
    m_memberId->setLabel(UiCopy::t("memberId"));
    m_comment->setLabel(UiCopy::t("commentOptional"));
    setButtonText(m_confirm, UiCopy::t("confirmingVerb"));
    setButtonText(m_decline, UiCopy::t("decline"));
    m_confirmSpinner->setAccessibleName(UiCopy::t("confirming"));
    m_coverLabel->setText(UiCopy::t("confirming"));
    m_coverLabel->setAccessibleName(m_coverLabel->text());
}

// Derives the changing parts of the sheet from its state and can be called repeatedly. Code that
// changes m_credentials, m_selected, m_error or m_busy has to call it afterwards for the change to
// show.
void ConfirmValidationSheet::refresh()
{
    m_credentialBlock->setVisible(needsCredentials());
    // A single credential needs no choice, since loadCredentials() applies it directly.
    m_pick->setVisible(m_credentials.size() >= 2);
    m_pick->clear();
    for (const ProfessionalCredential &credential : m_credentials)
        m_pick->addItem(credential.agency + QStringLiteral(" · ") + credential.memberId, credential.id);
    // Rebuilding the combo loses its current row, so the row is found again by credential id. With
    // no selection the index is set to -1, which shows the placeholder instead of the first
    // credential as if it were chosen.
    qsizetype selected = -1;
    for (qsizetype i = 0; i < m_credentials.size(); ++i) {
        if (m_selected && m_credentials[i].id == *m_selected)
            selected = i;
    }
    m_pick->setCurrentIndex(int(selected));
    setShownText(m_errorLabel, m_error.value_or(QString()));
    m_confirm->setEnabled(!m_busy);
    m_decline->setEnabled(!m_busy);
    m_confirmSpinner->setVisible(m_busy);
    // The label makes way for the spinner, which sits inside the same button.
    m_confirm->setText(m_busy ? QString() : UiCopy::t("confirmingVerb"));
    m_cover->setGeometry(rect());
    m_cover->setVisible(m_busy);
    if (m_busy)
        m_cover->raise();
}

void ConfirmValidationSheet::resizeEvent(QResizeEvent *event)
{
    SignoffSheet::resizeEvent(event);
    m_cover->setGeometry(rect());
}

// Overwrites both fields with the credential's values. m_selected is set before refresh(), which
// uses it to mark the row in the combo.
void ConfirmValidationSheet::applyCredential(const ProfessionalCredential &credential)
{
    m_selected = credential.id;
    m_agency->lineEdit()->setText(credential.agency);
    m_memberId->edit()->setText(credential.memberId);
    refresh();
}

QCoro::Task<void> ConfirmValidationSheet::loadCredentials()
{
    const std::optional<QString> accessToken = token();
    if (!accessToken)
        co_return;
    // The sheet may be closed and deleted during the wait; the pointer then turns null and the
    // late answer is dropped.
    QPointer<ConfirmValidationSheet> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString role = m_validation.role;
    try {
        const QList<ProfessionalCredential> all = co_await api->listProfessionalCredentials(*accessToken);
        if (!self)
            co_return;
        m_credentials.clear();
        for (const ProfessionalCredential &credential : all) {
            if (credential.role == role)
                m_credentials.append(credential);
        }
        // Needed even though applyCredential() refreshes too: with two or more credentials and no
        // match nothing is applied below, and this call is what makes the combo appear.
        refresh();
        if (m_credentials.size() == 1) {
            applyCredential(m_credentials.first());
        } else if (m_credentials.size() >= 2 && m_validation.memberId) {
            // Several credentials are narrowed by the validation's member id, and the first match
            // wins. With ids "A1" and "B2" and a validation for "B2", the second is applied; for
            // "C3" neither is, and the user picks.
            for (const ProfessionalCredential &credential : m_credentials) {
                if (credential.memberId == *m_validation.memberId) {
                    applyCredential(credential);
                    break;
                }
            }
        }
    } catch (...) {
        if (!self)
            co_return;
        // A failed load just shows its message; the fields stay editable, so agency and member id
        // can be typed in.
        m_error = humanizeApiError(std::current_exception());
        refresh();
    }
}

// Sends either answer. m_busy admits one request at a time: it is set before the wait, cleared on
// failure so the user can try again, and left set on success because the sheet closes.
QCoro::Task<void> ConfirmValidationSheet::submit(bool confirm)
{
    const std::optional<QString> accessToken = token();
    if (!accessToken || m_busy)
        co_return;
    const QString agency = m_agency->lineEdit()->text().trimmed();
    const QString memberId = m_memberId->edit()->text().trimmed();
    // Applies to confirming alone; declining goes through with both fields empty. Since the texts
    // are trimmed first, a member id of spaces counts as missing.
    if (confirm && needsCredentials() && (agency.isEmpty() || memberId.isEmpty())) {
        m_error = UiCopy::t("orgMemberRequired");
        refresh();
        co_return;
    }
    QPointer<ConfirmValidationSheet> self(this);
    HttpKestrovaneApi *api = &m_api;
    // Copied into the coroutine's own frame, so the request's arguments stay alive even if the
    // sheet is deleted during the wait.
    const QString id = m_validation.id;
    const QString facts = m_validation.factsHash;
    const QString remark = m_comment->edit()->text().trimmed();
    // Chosen here, not inside the co_await: GCC 12 builds both arms of a
    // conditional there and destroys the chosen string twice.
    const QString sentAgency = needsCredentials() ? agency : QString();
    const QString sentMemberId = needsCredentials() ? memberId : QString();
    m_busy = true;
    m_error.reset();
    // Must run before the wait, which hands control back to the event loop; otherwise the buttons
    // would stay enabled and the cover hidden while the request runs.
    refresh();
    try {
        // The two calls take their strings in different orders, and as all of them are QString the
        // compiler won't notice a swap.
        if (confirm)
            co_await api->confirmDiveValidation(*accessToken, sentAgency, facts, sentMemberId, remark, id);
        else
            co_await api->declineDiveValidation(*accessToken, facts, id, remark);
        if (!self)
            co_return;
        OverlayHost::close(this, true);
    } catch (...) {
        if (!self)
            co_return;
        m_error = humanizeApiError(std::current_exception());
        m_busy = false;
        refresh();
    }
}

// Gives true once an answer was sent, be it confirm or decline, so callers can't tell the two
// apart from it. Closing the sheet without an answer gives false.
QCoro::Task<bool> showConfirmValidationSheet(
    QWidget *context, HttpKestrovaneApi &api, Session session, DiveValidation validation)
{
    auto *sheet = new ConfirmValidationSheet(api, std::move(session), std::move(validation));
    const QVariant answer = co_await openSignoffSheet(context, sheet);
    // The type is checked first because QVariant::toBool() also converts other values, such as a
    // non-zero number, to true.
    co_return answer.metaType() == QMetaType::fromType<bool>() && answer.toBool();
}
