/*
 * Builds the sign-in card and runs the requests behind it: password, registration, mailed codes,
 * password reset and a provider's page in the browser. The steps are flags, not separate screens:
 * the controls are built once, and updateCard() derives from the flags what is shown and enabled,
 * so code sets flags first and calls it last. Requests are coroutines that raise m_busy, await the
 * client, check that the page still exists, and then change step or show a message. A successful
 * sign-in ends in finishSignIn(), which emits signedIn once.
 */
#include "shell/login_page.h"

#include "api/api_exception.h"
#include "api/deployment.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "auth/browser_opener.h"
#include "auth/sign_in_clock.h"
#include "l10n/app_localizations.h"
#include "l10n/language_controller.h"
#include "l10n/ui_copy.h"
#include "shell/exit_guard.h"
#include "theme/atmosphere_backdrop.h"
#include "theme/glass_panel.h"
#include "theme/language_picker.h"
#include "theme/pixel_font.h"
#include "theme/theme_controller.h"
#include "theme/theme_toggle.h"
#include "theme/velko_surfaces.h"
#include "widgets/brand_lockup.h"
#include "widgets/floating_field.h"
#include "widgets/sign_in_marks.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {

// Looks the language up on each call, so a text fetched after a language change is already in the
// new one. Keep the reference for one function at most, not in a member.
const AppLocalizations &texts()
{
    return AppLocalizations::forLanguage(UiCopy::boundLanguage());
}

// The controls of the card join their layout as they are made, so the code
// reads in the order of the screen. Fields float their labels.
QLineEdit *field(QBoxLayout *layout, const char *key, bool obscured = false)
{
    // The layout must already sit on a widget, because parentWidget() supplies the parent of the
    // new box. Callers get the inner line edit back, not the box, and return to the box through
    // boxOf().
    auto *box = new FloatingField(QLatin1String(key), layout->parentWidget());
    QLineEdit *edit = box->edit();
    if (obscured) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    }
    layout->addWidget(box);
    return edit;
}

// The cast is unchecked: it holds only for edits made by field(), whose parent is their
// FloatingField. An edit made in another way must not be passed here, nor to showField() or
// name(), which both rely on it.
FloatingField *boxOf(QLineEdit *edit)
{
    return static_cast<FloatingField *>(edit->parentWidget());
}

// Shows or leaves out a field with its label and helper line.
void showField(QLineEdit *edit, bool shown)
{
    boxOf(edit)->setVisible(shown);
}

QLineEdit *codeField(QBoxLayout *layout, const char *key)
{
    QLineEdit *edit = field(layout, key);
    // The hint steers an on-screen keyboard and does not filter what is typed or pasted. The text
    // therefore goes through normalizeEmailCode() before it is sent.
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
    QFont digits = pixelFont(edit->font(), 22);
    digits.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    edit->setFont(digits);
    return edit;
}

QPushButton *button(QBoxLayout *layout, const char *key, bool filled, Qt::Alignment alignment = {})
{
    auto *b = new QPushButton(layout->parentWidget());
    b->setObjectName(QLatin1String(key));
    b->setMinimumSize(88, 44);
    if (filled)
        b->setStyleSheet(QStringLiteral("QPushButton { background: #14B8A6; color: white; border-radius: 8px; "
                                        "padding: 0 16px; } QPushButton:disabled { background: #7fd8cf; }"));
    else
        b->setFlat(true);
    // With the default empty alignment the button fills the width of the card; with Qt::AlignLeft,
    // as for the forgot-password button, it keeps its own width at the left edge.
    layout->addWidget(b, 0, alignment);
    return b;
}

QLabel *label(QBoxLayout *layout, const char *key, Qt::Alignment alignment = {})
{
    auto *text = new QLabel(layout->parentWidget());
    text->setObjectName(QLatin1String(key));
    layout->addWidget(text, 0, alignment);
    return text;
}

// Sets a field's floating label, which is also its accessible name.
void name(QLineEdit *edit, const QString &label, const QString &helper = QString())
{
    boxOf(edit)->setLabel(label);
    // An empty helper leaves the present one alone. retranslate() names the password field without
    // a helper, and the hint that updateCard() manages there is not wiped by it.
    if (!helper.isEmpty())
        boxOf(edit)->setHelper(helper);
}

void name(QPushButton *b, const QString &label)
{
    b->setText(label);
    b->setAccessibleName(label);
}

// An outlined button of another sign-in method: its mark, 12 px, then its
// label, from the left edge.
class MethodButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style draws the frame and the pressed or focused look without a text, since it would
        // place the label by its own rules. The label is drawn separately below, and text() keeps
        // it for screen readers.
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        // Left margin, mark and gap add up to 44 px. The first two must match the row margins and
        // the mark's fixed size set in the constructor, or the label runs into the mark. A button
        // 300 px wide leaves 300 - 44 - 14 = 242 px for the label, and a longer one is elided.
        const int left = 14 + 18 + 12;
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(rect().adjusted(left, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft,
            fontMetrics().elidedText(text(), Qt::ElideRight, width() - left - 14));
    }
};

// Rethrowing is the way to look inside an exception_ptr. The pointer must not be null, so callers
// test it first; an exception that is not an ApiException counts as no match.
bool isStatus(const std::exception_ptr &error, int status)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        return e.status() == status;
    } catch (...) {
        return false;
    }
}

// Also true for types derived from E, because the handler catches by reference. As with
// isStatus(), the pointer must hold an exception.
template <typename E> bool isA(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const E &) {
        return true;
    } catch (...) {
        return false;
    }
}

QString orEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

} // namespace

LoginPage::LoginPage(HttpKestrovaneApi &api, ThemeController &theme, LanguageController &languages, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("login-page"));
    // The backdrop is in no layout: resizeEvent() keeps it as large as the page, and lower() at
    // the end of the constructor puts it beneath its siblings.
    m_backdrop = new AtmosphereBackdrop(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 12, 16, 0);
    bar->addWidget(new LanguagePicker(languages, LanguagePicker::Form::Compact, this));
    bar->addStretch();
    bar->addWidget(new ThemeToggle(theme, this));
    outer->addLayout(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("login-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(24, 24, 24, 24);
    m_scroll->setWidget(content);
    // setWidget fills the content's background: the backdrop must show around the card.
    content->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);

    m_card = new GlassPanel(10, content);
    m_card->setObjectName(QStringLiteral("login-bevel"));
    m_card->setPadding(QMargins(28, 28, 28, 28));
    m_card->setMaximumWidth(400);
    m_card->setDenser(0.2);
    contentLayout->addWidget(m_card, 0, Qt::AlignHCenter | Qt::AlignTop);
    contentLayout->addStretch();

    auto *card = new QVBoxLayout(m_card);
    card->setSpacing(10);
    card->addWidget(new BrandLockup(44, m_card), 0, Qt::AlignHCenter);

    // Fills the two label members through references to pointers, so applyColors() and
    // retranslate() can reach them later. The box starts out as a child of the card and moves to
    // the parent of the layout it is added to, which matters for the heading inside the
    // alternatives block.
    auto heading = [&](const char *key, QLabel *&title, QLabel *&subtitle) {
        auto *box = new QWidget(m_card);
        box->setObjectName(QLatin1String(key));
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        title = new QLabel(box);
        QFont bold = pixelFont(title->font(), 15);
        bold.setBold(true);
        title->setFont(bold);
        subtitle = new QLabel(box);
        subtitle->setFont(pixelFont(subtitle->font(), 12));
        title->setAlignment(Qt::AlignCenter);
        subtitle->setAlignment(Qt::AlignCenter);
        layout->addWidget(title);
        layout->addWidget(subtitle);
        return box;
    };
    card->addWidget(heading("login-section-email", m_accountTitle, m_accountSubtitle));

    // From here on the controls of all steps are stacked in one column, and updateCard() hides
    // those that do not belong to the current step. The order in which they are made is the order
    // on screen and, by Qt's default, the order of the Tab key.
    m_email = field(card, "email-field");
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_password = field(card, "password-field", true);

    m_resetCode = codeField(card, "login-reset-code");
    m_resetPassword = field(card, "login-reset-password", true);
    m_resetConfirm = field(card, "login-reset-confirm", true);

    m_forgot = button(card, "login-forgot", false, Qt::AlignLeft);

    m_passwordConfirm = field(card, "password-confirm-field", true);
    m_terms = new QCheckBox(m_card);
    m_terms->setObjectName(QStringLiteral("register-terms-check"));
    card->addWidget(m_terms);
    m_termsLinks = new QWidget(m_card);
    auto *links = new QHBoxLayout(m_termsLinks);
    links->setContentsMargins(0, 0, 0, 0);
    m_termsLink = button(links, "register-link-voorwaarden", false);
    m_privacyLink = button(links, "register-link-privacy", false);
    links->addStretch();
    card->addWidget(m_termsLinks);

    m_errorLine = label(card, "login-error");
    m_errorLine->setWordWrap(true);
    m_errorLine->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    m_infoLine = label(card, "login-info");
    m_infoLine->setWordWrap(true);
    m_infoLine->setAlignment(Qt::AlignCenter);

    m_magicCode = codeField(card, "login-magic-field");
    m_magicConsume = button(card, "login-magic-consume", true);

    m_mfaCode = field(card, "login-mfa-field");
    m_mfaCode->setInputMethodHints(Qt::ImhNoPredictiveText);
    QFont spaced = m_mfaCode->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_mfaCode->setFont(spaced);

    m_verifyCode = codeField(card, "login-verify-field");
    m_verifyButton = button(card, "login-verify-button", true);
    m_verifyResend = button(card, "login-verify-resend", false);

    m_resetSubmit = button(card, "login-reset-submit", true);
    m_resetCancel = button(card, "login-reset-cancel", false);

    m_main = button(card, "login-button", true);
    m_cancelExternal = button(card, "login-cancel-external", false);
    m_modeToggle = button(card, "auth-mode-toggle", false);

    m_alternatives = new QWidget(m_card);
    auto *alternatives = new QVBoxLayout(m_alternatives);
    alternatives->setContentsMargins(0, 8, 0, 0);
    m_divider = new QFrame(m_alternatives);
    m_divider->setFrameShape(QFrame::HLine);
    m_divider->setFrameShadow(QFrame::Plain);
    alternatives->addWidget(m_divider);
    alternatives->addWidget(heading("login-section-alternatives", m_alternativesTitle, m_alternativesSubtitle));
    auto method = [&](const char *key, QWidget *mark) {
        auto *b = new MethodButton(m_alternatives);
        b->setObjectName(QLatin1String(key));
        b->setMinimumSize(88, 44);
        alternatives->addWidget(b);
        auto *row = new QHBoxLayout(b);
        row->setContentsMargins(14, 0, 14, 0);
        // The mark is a child widget lying on top of the button. Without the mouse attribute set
        // below it would take the clicks that land on it, and the button would not react there.
        mark->setParent(b);
        mark->setFixedSize(18, 18);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(mark);
        row->addStretch();
        return static_cast<QPushButton *>(b);
    };
    m_magicRequest = method("login-magic-request", new MagicLinkMark);
    m_google = method("login-google", new GoogleMark);
    m_microsoft = method("login-microsoft", new MicrosoftMark);
    card->addWidget(m_alternatives);

    m_showAlternatives = button(card, "login-show-alternatives", false);

    m_themeCaption = label(card, "login-theme-caption", Qt::AlignHCenter);
    m_themeCaption->setFont(pixelFont(m_themeCaption->font(), 12));
    m_copyright = label(card, "login-copyright");
    m_copyright->setAlignment(Qt::AlignCenter);
    m_copyright->setFont(pixelFont(m_copyright->font(), 11));
    m_backdrop->lower();

    // Actions. Every task guards itself with a QPointer after each await.
    connect(m_email, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));
    // The returned task is dropped here and in the other handlers. A QCoro task starts at once and
    // runs on without its handle, so each coroutine must deal with its own errors and with the
    // page disappearing.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_mfaCode, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_main, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_magicRequest, &QPushButton::clicked, this, [this] { requestMagicLink(); });
    connect(m_magicCode, &QLineEdit::returnPressed, this, [this] { consumeMagicLink(); });
    connect(m_magicConsume, &QPushButton::clicked, this, [this] { consumeMagicLink(); });
    // A code from a mail link with no password at hand only confirms the
    // address; with one, the confirmation signs in too.
    const auto confirm = [this] { m_password->text().isEmpty() ? confirmVerifyFromMail() : confirmVerify(); };
    connect(m_verifyCode, &QLineEdit::returnPressed, this, confirm);
    connect(m_verifyButton, &QPushButton::clicked, this, confirm);
    connect(m_verifyResend, &QPushButton::clicked, this, [this] { resendVerify(); });
    connect(m_forgot, &QPushButton::clicked, this, [this] { requestPasswordReset(); });
    connect(m_resetConfirm, &QLineEdit::returnPressed, this, [this] { confirmPasswordReset(); });
    connect(m_resetSubmit, &QPushButton::clicked, this, [this] { confirmPasswordReset(); });
    // The remembered password goes as well, so that a later second-factor step cannot send one
    // from before the reset was begun. The messages belong to the reset step and would be out of
    // place on the sign-in step.
    connect(m_resetCancel, &QPushButton::clicked, this, [this] {
        m_resetMode = false;
        m_rememberedPassword.reset();
        m_error.reset();
        m_info.reset();
        updateCard();
    });
    connect(m_google, &QPushButton::clicked, this, [this] { providerLogin(QStringLiteral("google")); });
    connect(m_microsoft, &QPushButton::clicked, this, [this] { providerLogin(QStringLiteral("microsoft")); });
    connect(m_cancelExternal, &QPushButton::clicked, this, &LoginPage::cancelExternal);
    connect(m_modeToggle, &QPushButton::clicked, this, &LoginPage::toggleMode);
    connect(m_showAlternatives, &QPushButton::clicked, this, [this] {
        // Clearing this flag is what brings the block back: submit() sets it, and
        // showAlternatives() requires it to be false.
        m_attempted = false;
        m_error.reset();
        updateCard();
    });
    connect(m_terms, &QCheckBox::toggled, this, [this] { updateCard(); });
    auto openPage = [](const QString &path) {
        QUrl page(resolveCompiledPublicSiteUrl());
        // setPath() replaces the whole path of the configured site address; scheme and host stay
        // as they were.
        page.setPath(path);
        openAuthorizationUrl(page);
    };
    connect(m_termsLink, &QPushButton::clicked, this, [openPage] { openPage(QStringLiteral("/voorwaarden")); });
    connect(m_privacyLink, &QPushButton::clicked, this, [openPage] { openPage(QStringLiteral("/privacy")); });
    // retranslate() is connected as well as applyColors(), because the caption under the card
    // names the current mode and is set at the end of updateCard().
    connect(&m_theme, &ThemeController::themeChanged, this, &LoginPage::retranslate);
    connect(&m_theme, &ThemeController::themeChanged, this, &LoginPage::applyColors);

    // Ends in updateCard(), so the card is complete with the default offer before the server
    // answers. loadChallenge() then adjusts the alternatives when its answer arrives.
    retranslate();
    loadChallenge();
}

LoginPage::~LoginPage()
{
    // Counted up before the cancel: if cancel() resumes the waiting providerLogin() at once, its
    // QPointer is still set inside this destructor, and only the changed count makes it leave
    // without touching the page.
    ++m_attempt;
    if (m_externalCancel)
        m_externalCancel->cancel();
    // The password kept for the second factor leaves with the screen.
    if (m_rememberedPassword)
        m_rememberedPassword->fill(QChar(u'\0'));
}

QString LoginPage::alternativesSubtitle(const AuthChallenge &challenge)
{
    QStringList names;
    if (challenge.magicLink)
        names << UiCopy::t("loginMagicLink");
    if (challenge.google)
        names << QStringLiteral("Google");
    if (challenge.microsoft)
        names << QStringLiteral("Microsoft");
    // value(0) gives an empty string for an empty list, where an index would be out of range.
    // Google alone gives "Google"; with all three offered, the last is taken off, the first two
    // are joined by a comma, and the last follows after the translated "or".
    if (names.size() <= 1)
        return names.value(0);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + u' ' + UiCopy::t("loginOr") + u' ' + last;
}

QString LoginPage::mailCodeInfo(const QString &text, const QString &apiBase)
{
    // Only these two spellings of the host count as local. Any other host, or a base address that
    // yields no host at all, returns the text unchanged.
    const QString host = QUrl(apiBase).host();
    if (host != QLatin1String("127.0.0.1") && host != QLatin1String("localhost"))
        return text;
    // The hint follows the shape of the sentence: "Sent." gets it as a sentence of its own, "Sent"
    // gets it in brackets with the full stop after them.
    if (text.endsWith(u'.'))
        return text + QStringLiteral(" Open lokaal 127.0.0.1:8025.");
    return text + QStringLiteral(" (lokaal: 127.0.0.1:8025).");
}

bool LoginPage::hasAlternatives() const
{
    // No passkey authenticator exists on this desktop, whatever the server offers.
    return m_challenge.magicLink || m_challenge.google || m_challenge.microsoft;
}

bool LoginPage::showAlternatives() const
{
    // m_magicMode is not among these conditions: while a mailed sign-in code is awaited the block
    // can stay, and its first button then offers to send the mail again. The other steps, a
    // password attempt and a running browser sign-in hide it.
    return hasAlternatives() && !m_registerMode && !m_verifyMode && !m_mfaMode && !m_resetMode && !m_attempted
        && !m_externalWait;
}

void LoginPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    m_backdrop->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void LoginPage::showEvent(QShowEvent *event)
{
    // Built before it was put under the window's theme.
    applyColors();
    QWidget::showEvent(event);
}

void LoginPage::applyColors()
{
    // Labels take the colours the theme is heading to, not a step of its transition.
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    // The error line is missing from both lists because its style sheet gives it a fixed red. The
    // information line is coloured like the titles.
    for (QLabel *title : {m_accountTitle, m_alternativesTitle, m_infoLine})
        setTextColor(title, surfaces.ink);
    for (QLabel *muted : {m_accountSubtitle, m_alternativesSubtitle, m_themeCaption, m_copyright})
        setTextColor(muted, surfaces.mutedInk);
    QColor line = surfaces.mutedInk;
    line.setAlphaF(0.35);
    // A plain QFrame line is painted in the widget's foreground colour, so the text colour at 35 %
    // opacity is what dims the divider.
    setTextColor(m_divider, line);
}

void LoginPage::retranslate()
{
    const AppLocalizations &l = texts();
    m_accountTitle->setText(UiCopy::t("loginAccountTitle"));
    m_accountSubtitle->setText(UiCopy::t("loginEmailPassword"));
    name(m_email, QStringLiteral("E-mail"));
    name(m_password, l.loginPassword());
    name(m_resetCode, UiCopy::t("loginResetCode"), UiCopy::t("sixDigitMailCode"));
    name(m_resetPassword, UiCopy::t("accountNewPassword"), l.loginPasswordHint());
    name(m_resetConfirm, UiCopy::t("confirmNewPassword"));
    name(m_passwordConfirm, l.loginConfirmPassword());
    m_terms->setText(l.loginAcceptTerms());
    m_terms->setAccessibleName(l.loginAcceptTerms());
    name(m_termsLink, l.loginTerms());
    name(m_privacyLink, l.loginPrivacy());
    name(m_magicCode, l.loginMagicCode(), UiCopy::t("sixDigitMailCode"));
    name(m_mfaCode, l.loginMfaCode());
    name(m_verifyCode, l.loginVerifyCode(), UiCopy::t("sixDigitMailCode"));
    name(m_verifyResend, l.loginResendCode());
    name(m_resetCancel, l.cancel());
    name(m_cancelExternal, l.cancel());
    name(m_showAlternatives, l.loginShowOtherMethods());
    m_alternativesTitle->setText(l.loginOtherMethods());
    name(m_google, l.loginContinueGoogle());
    name(m_microsoft, l.loginContinueMicrosoft());
    m_copyright->setText(UiCopy::t("appFooter"));
    m_copyright->setAccessibleName(m_copyright->text());
    // Labels that depend on the step or on m_busy, such as the main button, the mode toggle and
    // the submit buttons, are set only in updateCard(). Without this call they would keep the old
    // language.
    updateCard();
}

// The one place that shows, hides and enables the controls. It reads the flags, the messages and
// the offer and changes none of them, so it may be called at any time and as often as needed. A
// new step needs its flag weighed in every condition here and in showAlternatives().
void LoginPage::updateCard()
{
    const AppLocalizations &l = texts();
    const bool idle = !m_busy;

    // In the second-factor step the field is hidden but the password is still needed: submit()
    // then takes it from m_rememberedPassword.
    showField(m_password, !m_resetMode && !m_mfaMode);
    // The hint keeps its line in every mode, so the field never jumps.
    boxOf(m_password)->setHelper(m_registerMode ? l.loginPasswordHint() : QString(), true);

    for (QLineEdit *w : {m_resetCode, m_resetPassword, m_resetConfirm})
        showField(w, m_resetMode);
    m_resetSubmit->setVisible(m_resetMode);
    m_resetCancel->setVisible(m_resetMode);
    m_resetCode->setEnabled(idle);
    m_resetSubmit->setEnabled(idle);
    m_resetCancel->setEnabled(idle);
    name(m_resetSubmit, m_busy ? l.busy() : UiCopy::t("loginResetSubmit"));

    m_forgot->setVisible(!m_registerMode && !m_verifyMode && !m_magicMode && !m_mfaMode);
    m_forgot->setEnabled(idle);
    // In the reset step this button stays and becomes "send the code again". The same handler
    // serves both labels, since requestPasswordReset() can be repeated with the same typed
    // address.
    name(m_forgot, m_resetMode ? l.loginResendCode() : UiCopy::t("forgotPassword"));

    showField(m_passwordConfirm, m_registerMode);
    m_terms->setVisible(m_registerMode);
    m_terms->setEnabled(idle);
    m_termsLinks->setVisible(m_registerMode);

    // A screen reader reads the lines themselves.
    m_errorLine->setVisible(m_error.has_value());
    m_errorLine->setText(orEmpty(m_error));
    m_errorLine->setAccessibleName(orEmpty(m_error));
    m_infoLine->setVisible(m_info.has_value());
    m_infoLine->setText(orEmpty(m_info));
    m_infoLine->setAccessibleName(orEmpty(m_info));

    showField(m_magicCode, m_magicMode);
    m_magicCode->setEnabled(idle);
    m_magicConsume->setVisible(m_magicMode);
    m_magicConsume->setEnabled(idle);
    name(m_magicConsume, m_busy ? l.busy() : l.loginWithCode());

    showField(m_mfaCode, m_mfaMode);

    showField(m_verifyCode, m_verifyMode);
    m_verifyButton->setVisible(m_verifyMode);
    m_verifyButton->setEnabled(idle);
    name(m_verifyButton, m_busy ? l.busy() : l.loginConfirmEmail());
    m_verifyResend->setVisible(m_verifyMode);
    m_verifyResend->setEnabled(idle);

    m_main->setVisible(!m_verifyMode && !m_magicMode && !m_resetMode);
    m_main->setEnabled(idle);
    // The object name follows the mode too, so a lookup by name finds "register-button" while
    // registering and "login-button" otherwise.
    m_main->setObjectName(m_registerMode ? QStringLiteral("register-button") : QStringLiteral("login-button"));
    // While the browser is awaited the button is disabled but keeps its normal label; the
    // information line and the cancel button tell what is going on. In other requests it shows the
    // busy text.
    name(m_main, m_busy && !m_externalWait ? l.busy() : (m_registerMode ? l.loginCreateAccount() : l.login()));

    m_cancelExternal->setVisible(m_externalWait);
    m_modeToggle->setVisible(!m_resetMode);
    m_modeToggle->setEnabled(idle);
    name(m_modeToggle, m_registerMode ? l.loginHaveAccount() : l.loginNewHere());

    m_alternatives->setVisible(showAlternatives());
    m_alternativesSubtitle->setText(alternativesSubtitle(m_challenge));
    m_magicRequest->setVisible(m_challenge.magicLink);
    name(m_magicRequest, m_magicMode ? l.loginSendMagicLinkAgain() : l.loginSendMagicLink());
    m_google->setVisible(m_challenge.google);
    m_microsoft->setVisible(m_challenge.microsoft);
    for (QPushButton *b : {m_magicRequest, m_google, m_microsoft})
        b->setEnabled(idle);

    // Takes the place of the alternatives after a password attempt. This one needs m_attempted
    // true and showAlternatives() needs it false, so the two are never visible together.
    m_showAlternatives->setVisible(m_attempted && hasAlternatives() && !m_registerMode && !m_verifyMode && !m_mfaMode
        && !m_resetMode && !m_externalWait);
    m_showAlternatives->setEnabled(idle);

    m_themeCaption->setText(UiCopy::t(m_theme.brightness() == Brightness::Dark ? "darkMode" : "lightMode"));
}

// Clears only the error. An information line, such as the one about a mail just sent, stays
// readable while the next request runs.
void LoginPage::start()
{
    m_busy = true;
    m_error.reset();
    updateCard();
}

void LoginPage::fail(std::exception_ptr error)
{
    m_busy = false;
    m_error = humanizeSignInError(error);
    updateCard();
}

void LoginPage::finishSignIn(const Session &session)
{
    // One flow, one session for the root: a second success arriving later
    // (two requests that were both on their way) is dropped.
    if (m_signedIn)
        return;
    // m_busy is not cleared on success, so the buttons stay disabled while the receiver of
    // signedIn takes over.
    m_signedIn = true;
    // The password kept for the second factor is not needed past this point.
    if (m_rememberedPassword)
        m_rememberedPassword->fill(QChar(u'\0'));
    m_rememberedPassword.reset();
    // Emitted last, because a receiver may remove the page in response. Coroutines that come back
    // from here test their QPointer, or return, before they touch a member.
    emit signedIn(session);
}

void LoginPage::showError(const char *key)
{
    m_error = UiCopy::t(key);
    updateCard();
}

QString LoginPage::typedEmail() const
{
    return m_email->text().trimmed();
}

QString LoginPage::typedMfaCode() const
{
    // The code goes along only once the server has asked for a second factor.
    return m_mfaMode ? m_mfaCode->text().trimmed() : QString();
}

// An empty result means that the error is already on the card, so a caller only has to return. For
// the messages of a code that is optional or checked elsewhere, use normalizeEmailCode() directly.
QString LoginPage::requiredCode(QLineEdit *field, const char *missingKey)
{
    const QString code = normalizeEmailCode(field->text());
    if (code.isEmpty())
        showError(missingKey);
    return code;
}

void LoginPage::showMailSent(const QString &text)
{
    m_busy = false;
    m_info = mailCodeInfo(text, m_api.baseUrl());
    updateCard();
}

// Raises the verification step without lowering the others. A caller coming from another step
// clears that flag first, as submit() does for registration, because the card is redrawn before
// this returns.
void LoginPage::askVerifyCode(const QString &text)
{
    m_verifyMode = true;
    m_error.reset();
    showMailSent(text);
}

void LoginPage::askSecondFactor(const QString &text)
{
    m_busy = false;
    m_mfaMode = true;
    m_error.reset();
    m_info = text;
    updateCard();
}

// Does not redraw: the caller still has to set its message and call updateCard(), or
// askSecondFactor(), which does so. The code is cleared so that a used one does not wait in the
// field the next time.
void LoginPage::leaveVerifyStep()
{
    m_busy = m_verifyMode = false;
    m_verifyCode->clear();
}

// Both arguments are references held across the await, so they must be named locals of a coroutine
// that awaits this one. The result is true only if the call succeeded and the page still exists;
// on false any error has been shown already. The step runs after the page check, which is why it
// may capture this.
QCoro::Task<bool> LoginPage::runRequest(const Request &call, const Step &then)
{
    start();
    QPointer<LoginPage> self(this);
    try {
        co_await call();
        if (!self)
            co_return false;
        // On success m_busy is left on: ending it is the task of the step, usually through
        // showMailSent(). With an empty step the card stays busy, which confirmPasswordReset()
        // uses to go straight on to the sign-in.
        if (then)
            then();
        co_return true;
    } catch (...) {
        if (self)
            fail(std::current_exception());
    }
    co_return false;
}

QCoro::Task<void> LoginPage::mailTypedAddress(MailCall call, const Step &sent)
{
    const QString email = typedEmail();
    if (email.isEmpty()) {
        showError("enterEmailFirst");
        co_return;
    }
    // The client, not this: GCC 12 hands a lambda inside a coroutine with
    // parameters a wrong this (seen under UBSan).
    HttpKestrovaneApi *api = &m_api;
    const Request send = [api, call, email] { return (api->*call)(email); };
    co_await runRequest(send, sent);
}

// Reports a failure through refusal and leaves the card alone, because each caller reacts
// differently to a missing second factor or an unconfirmed address. refusal stays null on success.
// It lives in the caller's coroutine, not in the page, so it can be written even when the page is
// gone.
QCoro::Task<void> LoginPage::signInWithPassword(
    const QString &email, const QString &password, const QString &mfa, std::exception_ptr &refusal)
{
    QPointer<LoginPage> self(this);
    try {
        const Session session = co_await m_api.login(email, password, mfa);
        if (self)
            finishSignIn(session);
    } catch (...) {
        refusal = std::current_exception();
    }
}

// Used when the server has refused a verification code with status 400, which may mean that the
// address was confirmed earlier. A trial sign-in settles it: a session with a verified address
// completes the sign-in, and a demand for a second factor moves on to that step. In all other
// cases the card shows the refusal of the code, not the outcome of the trial.
QCoro::Task<void> LoginPage::signInIfConfirmed(
    const QString &email, const QString &password, const QString &mfa, const std::exception_ptr &refusal)
{
    QPointer<LoginPage> self(this);
    try {
        const Session session = co_await m_api.login(email, password, mfa);
        if (!self)
            co_return;
        if (session.emailVerified) {
            finishSignIn(session);
            co_return;
        }
    } catch (const MfaRequiredException &) {
        if (!self)
            co_return;
        leaveVerifyStep();
        askSecondFactor(UiCopy::t("emailAlreadyVerifiedLogin"));
        co_return;
    } catch (...) { }
    if (self)
        fail(refusal);
}

QCoro::Task<void> LoginPage::loadChallenge()
{
    QPointer<LoginPage> self(this);
    try {
        const AuthChallenge challenge = co_await m_api.authChallenge();
        if (!self)
            co_return;
        m_challenge = challenge;
        updateCard();
    } catch (...) {
        // The default offer stays.
    }
}

QCoro::Task<void> LoginPage::submit()
{
    // Enter pressed again while the first sign-in runs must not start a second one.
    if (m_busy)
        co_return;
    // The second factor belongs to a provider sign-in here, so that sign-in is run again.
    // m_mfaMode is set by now, and providerLogin() therefore picks up the typed code itself.
    if (m_mfaMode && m_pendingMethod
        && (*m_pendingMethod == QLatin1String("google") || *m_pendingMethod == QLatin1String("microsoft"))) {
        co_await providerLogin(*m_pendingMethod);
        co_return;
    }
    if (m_mfaMode && m_pendingMethod == QStringLiteral("passkey"))
        co_return; // no passkey path on this desktop
    const QString email = typedEmail();
    QString password = m_password->text();
    // The first attempt stores the password, and the second-factor step sends that copy again
    // together with the code. An empty field never overwrites what is stored.
    if (m_mfaMode && m_rememberedPassword && !m_rememberedPassword->isEmpty())
        password = *m_rememberedPassword;
    else if (!password.isEmpty())
        m_rememberedPassword = password;
    // Both checks come before start(), so a mismatch or an unticked box shows its message without
    // a request and leaves the buttons usable.
    if (m_registerMode) {
        if (password != m_passwordConfirm->text()) {
            showError("errPasswordsMismatch");
            co_return;
        }
        if (!m_terms->isChecked()) {
            showError("errAcceptTerms");
            co_return;
        }
    }
    const QString mfa = typedMfaCode();
    // Copied before the first await: a mail link can arrive during the request and clear
    // m_registerMode, and the branch below must still match what was submitted.
    const bool registering = m_registerMode;
    m_attempted = true;
    // m_mfaMode is deliberately absent from this line: a wrong second-factor code must leave its
    // field on the card for another try.
    m_magicMode = m_resetMode = m_externalWait = false;
    m_pendingMethod.reset();
    start();

    QPointer<LoginPage> self(this);
    // C++ allows no co_await inside a catch block, so failures are stored and handled after it.
    // The same pattern returns in the coroutines below.
    std::exception_ptr failure;
    if (registering) {
        try {
            // A join link that came before the account is asked about after
            // the first sign-in, as every other one: it is not sent unasked.
            co_await m_api.registerAccount(email, password);
            if (!self)
                co_return;
            // Cleared before askVerifyCode(), which redraws the card; otherwise the registration
            // fields would show beside the verification code.
            m_registerMode = false;
            askVerifyCode(UiCopy::t("confirmEmailSent", {{"email", email}}));
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    } else {
        co_await signInWithPassword(email, password, mfa, failure);
    }
    // Null at this point means that finishSignIn() has run and the page may already be gone. Past
    // this line failure holds an exception, as isA() requires.
    if (!self || !failure)
        co_return;
    if (isA<EmailVerificationRequiredException>(failure)) {
        m_mfaMode = false;
        askVerifyCode(UiCopy::t("confirmEmailFirst"));
    } else if (isA<MfaRequiredException>(failure)) {
        askSecondFactor(UiCopy::t("mfaEnterCode"));
        // The password field is hidden in this step, so the focus is moved to the code, after
        // askSecondFactor() has made that field visible.
        m_mfaCode->setFocus();
    } else {
        fail(failure);
    }
}

QCoro::Task<void> LoginPage::requestMagicLink()
{
    // The step is changed only once the mail request has succeeded. If it fails, runRequest()
    // shows the error and the card stays where it was.
    const Step sent = [this] {
        m_verifyMode = m_registerMode = false;
        m_magicMode = true;
        showMailSent(UiCopy::t("magicLinkSent"));
    };
    co_await mailTypedAddress(&HttpKestrovaneApi::requestMagicLink, sent);
}

QCoro::Task<void> LoginPage::consumeMagicLink()
{
    const QString code = requiredCode(m_magicCode, "enterMagicCode");
    if (code.isEmpty())
        co_return;
    const QString mfa = typedMfaCode();
    start();
    QPointer<LoginPage> self(this);
    try {
        const Session session = co_await m_api.consumeMagicLink(code, mfa);
        if (self)
            finishSignIn(session);
    } catch (const MfaRequiredException &) {
        // m_magicMode stays on, so both code fields are visible. Pressing the button again sends
        // the mailed code together with the second factor, because typedMfaCode() now returns what
        // was typed.
        if (self)
            askSecondFactor(UiCopy::t("mfaEnterCode"));
    } catch (...) {
        if (self)
            fail(std::current_exception());
    }
}

QCoro::Task<void> LoginPage::resendVerify()
{
    const QString email = typedEmail();
    if (email.isEmpty() || m_busy)
        co_return;
    const Request call = [this, email] { return m_api.resendVerification(email); };
    const Step sent = [this, email] { showMailSent(UiCopy::t("verifyMailSent", {{"email", email}})); };
    co_await runRequest(call, sent);
}

QCoro::Task<void> LoginPage::confirmVerify()
{
    const QString code = requiredCode(m_verifyCode, "enterVerifyCode");
    if (code.isEmpty() || m_busy)
        co_return;
    start();
    // Read before the await, because these fields stay editable while the request runs. The
    // sign-in that follows must use what was there when the button was pressed.
    const QString email = typedEmail();
    const QString password = m_password->text();
    const QString mfa = typedMfaCode();
    QPointer<LoginPage> self(this);
    std::exception_ptr failure;
    try {
        co_await m_api.verifyEmail(code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Only a 400 starts the check for an address that was confirmed before. A 500, for example,
    // passes this test and the next one and ends in fail(), with the verification step still open
    // for another try.
    if (failure && isStatus(failure, 400)) {
        co_await signInIfConfirmed(email, password, mfa, failure);
        co_return;
    }
    if (!failure) {
        // failure is null here and is reused for the outcome of the sign-in. From now on it can
        // mean that the address was confirmed but the session was not granted.
        co_await signInWithPassword(email, password, mfa, failure);
        if (!self || !failure)
            co_return;
    }
    if (isA<MfaRequiredException>(failure)) {
        leaveVerifyStep();
        askSecondFactor(UiCopy::t("emailConfirmedMfa"));
    } else {
        fail(failure);
    }
}

QCoro::Task<void> LoginPage::confirmVerifyFromMail()
{
    const QString code = normalizeEmailCode(m_verifyCode->text());
    if (code.isEmpty() || m_busy)
        co_return;
    start();
    QPointer<LoginPage> self(this);
    std::exception_ptr failure;
    try {
        co_await m_api.verifyEmail(code);
        if (!self)
            co_return;
        leaveVerifyStep();
        m_info = UiCopy::t("emailConfirmedLogin");
        updateCard();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // As in confirmVerify(), a 400 is the only status that may stand for an address confirmed
    // earlier; other failures are shown as they are.
    if (!isStatus(failure, 400)) {
        fail(failure);
        co_return;
    }
    // Looked at again, since a password may have been typed while the request ran. Without one no
    // trial sign-in is possible, so the card returns to the sign-in step with a message instead of
    // an error.
    if (m_password->text().isEmpty()) {
        leaveVerifyStep();
        m_error.reset();
        m_info = UiCopy::t("emailAlreadyVerifiedSignIn");
        updateCard();
        co_return;
    }
    const QString email = typedEmail();
    const QString password = m_password->text();
    const QString mfa = typedMfaCode();
    co_await signInIfConfirmed(email, password, mfa, failure);
}

QCoro::Task<void> LoginPage::requestPasswordReset()
{
    // Serves the first request and a repeat from within the reset step alike: the flags end up the
    // same either way.
    const Step sent = [this] {
        m_magicMode = m_verifyMode = m_registerMode = false;
        m_resetMode = true;
        showMailSent(UiCopy::t("resetCodeSent"));
    };
    co_await mailTypedAddress(&HttpKestrovaneApi::requestPasswordReset, sent);
}

QCoro::Task<void> LoginPage::confirmPasswordReset()
{
    const QString code = requiredCode(m_resetCode, "enterResetCode");
    if (code.isEmpty())
        co_return;
    const QString password = m_resetPassword->text();
    if (password != m_resetConfirm->text()) {
        showError("errPasswordsMismatch");
        co_return;
    }
    const Request reset = [this, code, password] { return m_api.confirmPasswordReset(code, password); };
    // An empty step keeps m_busy on between the two requests, so the buttons do not come back to
    // life before the sign-in has its answer.
    const Step nothing; // the sign-in with the new password follows here
    QPointer<LoginPage> self(this);
    const bool done = co_await runRequest(reset, nothing);
    if (!self || !done)
        co_return;
    const QString email = typedEmail();
    const QString mfa = typedMfaCode();
    std::exception_ptr failure;
    co_await signInWithPassword(email, password, mfa, failure);
    if (!self || !failure)
        co_return;
    // The reset has succeeded but the sign-in has not. Both copies must hold the new password: if
    // "old" were still remembered, the second-factor step in submit() would send it instead of
    // "new".
    m_rememberedPassword = password;
    m_password->setText(password);
    m_busy = m_resetMode = false;
    if (isA<MfaRequiredException>(failure)) {
        m_mfaMode = true;
        m_error.reset();
        m_info = UiCopy::t("mfaEnterCode");
    } else if (isA<EmailVerificationRequiredException>(failure)) {
        m_verifyMode = true;
        m_info = mailCodeInfo(UiCopy::t("confirmEmailFirst"), m_api.baseUrl());
    } else {
        // Any other refusal of the sign-in is not shown as an error. The password has been
        // changed, so the card says that and waits for an ordinary sign-in with the field already
        // filled.
        m_error.reset();
        m_info = UiCopy::t("snackPasswordReset");
    }
    updateCard();
}

// The provider is taken by value: submit() passes the content of m_pendingMethod, which this
// method assigns and may reset while it is still needed. A reference would then point at a
// destroyed string.
QCoro::Task<void> LoginPage::providerLogin(QString provider)
{
    if (m_busy)
        co_return;
    // Gives this run its own number. If it is 3 and cancelExternal() raises the count to 4, an
    // answer that still arrives for 3 is dropped instead of signing in after the cancel.
    const int attempt = ++m_attempt;
    if (m_externalCancel)
        m_externalCancel->cancel();
    m_externalCancel = std::make_shared<SignInCancel>();
    // A copy of the shared pointer keeps the cancel object of this run alive across the await,
    // even if the member is replaced or the page is destroyed.
    const std::shared_ptr<SignInCancel> cancel = m_externalCancel;
    m_busy = m_externalWait = true;
    // m_externalWait hides the alternatives during the wait. With this flag cleared they return as
    // soon as the wait ends without a sign-in.
    m_attempted = false;
    m_pendingMethod = provider;
    m_error.reset();
    m_info = UiCopy::t("finishInBrowser");
    updateCard();
    const QString mfa = typedMfaCode();

    QPointer<LoginPage> self(this);
    std::exception_ptr failure;
    try {
        const Session session = co_await m_api.signInWithProvider(provider, QString(), cancel, mfa);
        if (!self || m_attempt != attempt)
            co_return;
        finishSignIn(session);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_attempt != attempt)
        co_return;
    m_busy = m_externalWait = false;
    if (isA<MfaRequiredException>(failure)) {
        // m_pendingMethod is kept in this branch, so the next submit() comes back here with the
        // code. In the other branch it is reset, and the main button signs in by password again.
        m_mfaMode = true;
        m_info = UiCopy::t("mfaEnterCode");
    } else {
        m_pendingMethod.reset();
        m_error = humanizeSignInError(failure);
        m_info.reset();
    }
    updateCard();
}

void LoginPage::cancelExternal()
{
    ++m_attempt;
    if (m_externalCancel)
        m_externalCancel->cancel();
    // Done here because the cancelled run finds a changed count and returns without touching the
    // card. If these flags stayed on, the buttons would remain disabled.
    m_busy = m_externalWait = false;
    m_pendingMethod.reset();
    m_info.reset();
    m_error = UiCopy::t("errLoginCancelled");
    updateCard();
}

void LoginPage::toggleMode()
{
    m_registerMode = !m_registerMode;
    m_verifyMode = m_mfaMode = m_magicMode = m_resetMode = m_attempted = false;
    // Consent has to be given anew on every visit to the registration form. If the box was ticked,
    // this already redraws the card through its toggled signal; the call at the end shows the
    // final state.
    m_terms->setChecked(false);
    m_rememberedPassword.reset();
    m_pendingMethod.reset();
    m_error.reset();
    // A message is dropped only on the way into registration; going back to signing in leaves it
    // on the card.
    if (m_registerMode)
        m_info.reset();
    updateCard();
}

void LoginPage::setMailLink(const std::optional<QString> &kind, const std::optional<QString> &token)
{
    // A repeated call with the same pair does nothing, so handing over the current link again does
    // not throw the diver back into a step already left.
    if (kind == m_mailKind && token == m_mailToken)
        return;
    m_mailKind = kind;
    m_mailToken = token;
    applyMailLink();
}

void LoginPage::setEmail(const QString &email)
{
    m_email->setText(email);
}

void LoginPage::applyMailLink()
{
    // The comparison uses the normalized code, so two spellings that normalize alike count as the
    // same token. A link without a kind or a usable code is ignored and not marked as used.
    const QString code = normalizeEmailCode(m_mailToken.value_or(QString()));
    if (code.isEmpty() || !m_mailKind || code == m_lastMailToken)
        return;
    // Used up before the kind is looked at: a token acts once, whatever it is.
    m_lastMailToken = code;
    // Any page or program can open a link of the app's scheme, so a link only
    // fills in its code and says what it will do: the diver's press acts.
    const QString &kind = *m_mailKind;
    if (kind == QLatin1String("magic")) {
        m_magicCode->setText(code);
        m_magicMode = true;
        m_verifyMode = m_resetMode = m_registerMode = false;
        m_error.reset();
        m_info = UiCopy::t("mailLinkSignIn");
        updateCard();
        // Focus comes after updateCard() has shown the button, so a single key press can confirm
        // the filled-in code.
        m_magicConsume->setFocus();
    } else if (kind == QLatin1String("verify")) {
        m_verifyCode->setText(code);
        m_verifyMode = true;
        m_magicMode = m_resetMode = m_registerMode = false;
        m_error.reset();
        m_info = UiCopy::t("mailLinkVerify");
        updateCard();
        m_verifyButton->setFocus();
    } else if (kind == QLatin1String("reset")) {
        // No button is focused for a reset: the code alone is not enough, and the new password
        // still has to be typed twice.
        m_resetCode->setText(code);
        m_resetMode = true;
        m_magicMode = m_verifyMode = m_registerMode = false;
        m_error.reset();
        m_info = UiCopy::t("mailLinkReset");
        updateCard();
    }
}
