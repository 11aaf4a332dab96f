#include "features/dive_edit/new_dive_page.h"

#include "api/dive_social_records.h"
#include "api/http_api.h"
#include "auth/sign_in_clock.h"
#include "data/location_source.h"
#include "features/dive_edit/dive_editor_form.h"
#include "features/dive_edit/dive_form_tiles.h"
#include "features/dive_edit/site_field.h"
#include "l10n/ui_copy.h"
#include "shell/overlay_host.h"
#include "shell/shell_destinations.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/busy_spinner.h"
#include "widgets/editor_sheet.h"
#include "widgets/logbook_prefs_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kAccent(0x14, 0xB8, 0xA6);
const QColor kHeart(0xE1, 0x1D, 0x48);

QString pageKey(const DiveEditorArgs &args)
{
    if (args.readOnly)
        return QStringLiteral("view-dive-page");
    if (args.existingDiveId)
        return QStringLiteral("edit-dive-page");
    return QStringLiteral("new-dive-page");
}

QString visibilityHint(const DiveEditorState &state)
{
    if (state.visibility == QLatin1String("community"))
        return UiCopy::t("visibleAllUsers");
    if (state.visibility == QLatin1String("buddies"))
        return UiCopy::t(state.hasBuddyLinks ? "visibleLinkedBuddies" : "noLinkHidden");
    return UiCopy::t("onlyYouSeeDive");
}

void styleInk(QLabel *label, const QWidget *context, bool muted)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(context);
    setTextColor(label, muted ? surfaces.mutedInk : surfaces.ink);
}

// Scrolls area over 220 ms, easing out, so that widget's top edge stands
// 8 % down the viewport.
void scrollIntoView(QScrollArea *area, QWidget *widget)
{
    area->widget()->layout()->activate();
    const int top = widget->mapTo(area->widget(), QPoint(0, 0)).y();
    QScrollBar *bar = area->verticalScrollBar();
    const int target = std::clamp(top - int(area->viewport()->height() * 0.08), bar->minimum(), bar->maximum());
    auto *animation = new QPropertyAnimation(bar, "value", area);
    animation->setDuration(220);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

void bindEditorText(QLineEdit *edit, EditorText *text)
{
    edit->setText(text->text());
    QObject::connect(edit, &QLineEdit::textEdited, text, [text](const QString &typed) { text->setText(typed); });
    QObject::connect(text, &EditorText::textChanged, edit, [edit](const QString &value) {
        if (edit->text() != value)
            edit->setText(value);
    });
}

NewDivePage::NewDivePage(HttpKestrovaneApi &api, Session session, DiveEditorArgs args,
    std::function<void(DiveHeart)> onHeart, std::optional<EditorStepNav> stepNav, SignInClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_onHeart(std::move(onHeart))
    , m_stepNav(std::move(stepNav))
{
    args.stepping = m_stepNav.has_value();
    setObjectName(pageKey(args));
    m_state = new DiveEditorState(api, std::move(session), std::move(args), clock, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *close = new VelkoSheetCloseButton(QStringLiteral("new-dive-close"), [this] { OverlayHost::close(this, {}); });
    header->addWidget(close);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("dive-title"));
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    header->addWidget(m_title, 1);
    // The spinner at the end of the header row while the editor loads or saves.
    m_spinner = new BusySpinner(18, 2, kAccent, this);
    header->addWidget(m_spinner);
    column->addLayout(header);

    m_hearts = new QLabel(this);
    m_hearts->setObjectName(QStringLiteral("dive-heart-names"));
    m_hearts->setWordWrap(true);
    column->addWidget(m_hearts);

    m_loadBar = new QProgressBar(this);
    m_loadBar->setRange(0, 0);
    m_loadBar->setTextVisible(false);
    m_loadBar->setFixedHeight(4);
    column->addWidget(m_loadBar);
    m_busy = new QLabel(this);
    m_busy->setObjectName(QStringLiteral("dive-busy"));
    m_busy->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_busy);

    m_levels = new DiveLevelSelector(*m_state, this);
    column->addWidget(m_levels);

    m_number = new QLabel(this);
    m_number->setObjectName(QStringLiteral("dive-number"));
    QFont numberFont = m_number->font();
    numberFont.setBold(true);
    m_number->setFont(numberFont);
    column->addWidget(m_number);

    // The form's groups fill this area.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dive-form-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("dive-form"));
    auto *formColumn = new QVBoxLayout(m_form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    m_siteRows = new DiveSiteRows(*m_state, api, m_form);
    formColumn->addWidget(m_siteRows);
    m_groups = new DiveEditorForm(*m_state, m_form);
    formColumn->addWidget(m_groups);
    // The new-site panel opens below the field: bring it into view once laid out.
    m_state->onNewSitePanelOpened = [this, scroll] {
        QPointer<QScrollArea> area(scroll);
        QTimer::singleShot(0, this, [this, area] {
            if (area && m_siteRows->panel()->isVisible())
                scrollIntoView(area, m_siteRows->panel());
        });
    };
    m_groups->onVisibility = [this](const QString &value) { [[maybe_unused]] auto chosen = setVisibility(value); };
    scroll->setWidget(m_form);
    // The sheet's glass shows through the form (setWidget turns the fill on).
    m_form->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    m_footer = new EditorPinnedFooter(QStringLiteral("dive-save"), this);
    m_footer->setShowSave(!m_state->readOnly());
    if (m_stepNav) {
        m_footer->setStepButtons(new EditorStepButtons(
            *m_stepNav, true, [this](int delta) { stepTo(delta); }, QStringLiteral("dive-step-up"),
            QStringLiteral("dive-step-down"), QStringLiteral("diveStepNewerTip"), QStringLiteral("diveStepOlderTip"),
            QMargins(0, 8, 0, 0)));
    }
    column->addWidget(m_footer);

    connect(m_state, &DiveEditorState::changed, this, &NewDivePage::refresh);
    if (const auto &factory = locationSourceFactory())
        m_state->setLocationSource(factory());
    retranslate();
    m_state->scheduleHydration();
}

NewDivePage::~NewDivePage()
{
    m_state->dispose();
}

void NewDivePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        // The window's logbook preferences decide the units once the page is in it.
        m_state->setLogbookPrefs(LogbookPrefsScope::maybeOf(this));
        // Built before it was under the window's theme: take its ink now.
        retranslate();
        m_siteRows->retranslate();
        m_groups->retranslate();
    }
}

void NewDivePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
}

void NewDivePage::retranslate()
{
    const DiveEditorState &s = *m_state;
    m_title->setText(UiCopy::t(s.readOnly() ? "viewDive" : s.isEditing() ? "editDive" : "newDive"));
    m_busy->setText(UiCopy::t("busy"));
    styleInk(m_title, this, false);
    styleInk(m_number, this, false);
    styleInk(m_busy, this, true);
    setTextColor(m_hearts, kHeart);
    refresh();
}

void NewDivePage::refresh()
{
    const DiveEditorState &s = *m_state;
    const bool chrome = s.showLoadChrome();
    const QString chromeKey = s.loadChromeKey();
    m_spinner->setObjectName(chromeKey);
    m_spinner->setVisible(chrome);
    m_loadBar->setObjectName(chromeKey + QStringLiteral("-bar"));
    m_loadBar->setVisible(chrome);
    m_loadBar->setAccessibleName(UiCopy::t("busy"));
    m_spinner->setAccessibleName(UiCopy::t("busy"));
    m_busy->setVisible(s.saving);

    const bool showHearts = !s.readOnly() && !s.heartNames.isEmpty();
    m_hearts->setVisible(showHearts);
    if (showHearts)
        m_hearts->setText(
            QStringLiteral("♥ ") + UiCopy::t("heartsFrom", {{"names", s.heartNames.join(QStringLiteral(", "))}}));

    m_number->setText(s.diveNumberText());
    m_levels->refresh();
    m_siteRows->refresh();
    m_groups->refresh();
    m_footer->setError(s.sheetMessage);
    m_footer->setHint(s.readOnly() ? QString() : visibilityHint(s));
    m_footer->setBusy(s.saving);
    // The save itself comes with the save checks; until then the button stays inactive.
    m_footer->setOnSave({});
    if (EditorStepButtons *buttons = m_footer->stepButtons())
        buttons->setStepEnabled(!s.saving);
}

void NewDivePage::stepTo(int delta)
{
    EditorStepRequest request{
        QStringLiteral("diveStepUnsavedBody"), QStringLiteral("dive"), [this] { return saveForStep(); }};
    requestEditorStep(this, m_state, m_stepNav, &m_stepRunning, m_state->saving, delta, std::move(request));
}

QCoro::Task<void> NewDivePage::setVisibility(QString value)
{
    QPointer<NewDivePage> self(this);
    if (value != QLatin1String("buddies") || m_state->hasBuddyLinks) {
        m_state->visibility = value;
        m_state->notify();
        co_return;
    }
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(QStringLiteral("privacy-buddies-prompt"));
    dialog->addAction(QStringLiteral("privacy-buddies-later"), QString(), false);
    dialog->addAction(QStringLiteral("privacy-buddies-open"), QString(), true, AlertDialog::ActionStyle::Filled);
    dialog->setRetranslate([](AlertDialog &d) {
        d.setTexts(UiCopy::t("noLinkedBuddies"),
            QStringList{
                UiCopy::t("buddyVisAfterLink"), UiCopy::t("diveHiddenUntilAccept"), UiCopy::t("inviteSomeoneNow")}
                .join(u' '));
        d.setActionText(QStringLiteral("privacy-buddies-later"), UiCopy::t("later"));
        d.setActionText(QStringLiteral("privacy-buddies-open"), UiCopy::t("openBuddies"));
    });
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<bool> answer = co_await host->push<bool>(dialog, options);
    if (!self || !m_state->mounted())
        co_return;
    // Buddies it is, whatever the answer: the hint says who sees it meanwhile.
    m_state->visibility = QStringLiteral("buddies");
    m_state->notify();
    if (!answer.value_or(false))
        co_return;
    if (ShellDestinations *destinations = ShellDestinations::of(this)) {
        const Session session = m_state->session();
        co_await destinations->openBuddiesSheet(this, m_api, session, 0);
    }
    if (!self || !m_state->mounted() || !m_state->session().accessToken)
        co_return;
    const QString token = *m_state->session().accessToken;
    const QString accepted = QStringLiteral("accepted");
    try {
        const QList<BuddyLinkItem> links = co_await m_api.listBuddyLinks(token, accepted);
        if (!self || !m_state->mounted())
            co_return;
        m_state->setBuddyLinks(links);
        m_state->notify();
    } catch (...) {
        // The links stay as they were; the hint keeps saying no link yet.
    }
}

QCoro::Task<bool> NewDivePage::saveForStep()
{
    // Saving from the step question comes with the save; until then the
    // editor stays on this dive with the user's edits.
    co_return false;
}

QCoro::Task<bool> showNewDivePage(HttpKestrovaneApi &api, QWidget *context, Session session, NewDiveOptions options)
{
    SignInClock &clock = options.clock ? *options.clock : SignInClock::system();
    qsizetype index = -1;
    if (options.stepDives && options.existingDiveId) {
        for (qsizetype i = 0; i < options.stepDives->size(); ++i) {
            if (options.stepDives->at(i).id == *options.existingDiveId) {
                index = i;
                break;
            }
        }
    }
    auto savedWhileStepping = std::make_shared<bool>(false);

    QWidget *content = nullptr;
    if (index >= 0) {
        const QString openedId = *options.existingDiveId;
        const auto builder = [&api, session, options, openedId, &clock](
                                 const DiveListItem &dive, const EditorStepNav &nav) -> QWidget * {
            DiveEditorArgs args;
            args.sites = options.sites;
            args.siteId = dive.siteId;
            args.siteLabel = dive.siteName;
            args.existingDiveId = dive.id;
            args.seed = dive;
            args.readOnly = options.stepReadOnly ? options.stepReadOnly(dive) : options.readOnly;
            args.dayPeers = options.dayPeers;
            auto onHeart = dive.id == openedId ? options.onHeart : std::function<void(DiveHeart)>();
            // Keyed per dive, so every step builds a fresh editor.
            auto *keyed = new QWidget;
            keyed->setObjectName(stepEditorKey(QStringLiteral("dive"), dive.id));
            auto *layout = new QVBoxLayout(keyed);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new NewDivePage(api, session, std::move(args), std::move(onHeart), nav, clock));
            return keyed;
        };
        content = new EditorStepHost<DiveListItem>(
            *options.stepDives, int(index), [savedWhileStepping] { *savedWhileStepping = true; }, options.onStepTo,
            options.stepNewestFirst, builder);
    } else {
        DiveEditorArgs args;
        args.sites = options.sites;
        args.siteId = options.siteId;
        args.siteLabel = options.siteLabel;
        args.existingDiveId = options.existingDiveId;
        args.seed = options.seed;
        args.prefillFromSite = options.prefillFromSite;
        args.readOnly = options.readOnly;
        args.dayPeers = options.dayPeers;
        content = new NewDivePage(api, session, std::move(args), options.onHeart, std::nullopt, clock);
    }
    QWidget *sheet = editorSheetChrome(content, QStringLiteral("dive-editor-sheet"));
    const std::optional<bool> closed = co_await showEditorBottomSheet<bool>(context, sheet);
    co_return closed.value_or(false) || *savedWhileStepping;
}
