#include "features/dive_edit/new_dive_page.h"

#include "api/dive_social_records.h"
#include "api/http_api.h"
#include "auth/sign_in_clock.h"
#include "data/checked_round.h"
#include "data/format.h"
#include "data/location_source.h"
#include "features/dive_edit/dive_context_rows.h"
#include "features/dive_edit/dive_editor_form.h"
#include "features/dive_edit/dive_media_pane.h"
#include "features/dive_edit/dive_party_rows.h"
#include "features/dive_edit/dive_profile_card.h"
#include "features/dive_edit/dive_save_flow.h"
#include "features/dive_edit/party_signoff.h"
#include "features/dive_edit/site_field.h"
#include "features/dive_edit/state/dive_editor_layout.h"
#include "features/dive_edit/state/dive_media_rules.h"
#include "features/dive_edit/validate_dive_sheet.h"
#include "l10n/ui_copy.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/alert_dialog.h"
#include "widgets/busy_spinner.h"
#include "widgets/date_time_picker.h"
#include "widgets/editor_sheet.h"
#include "widgets/form_tiles.h"
#include "widgets/icon_button.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/overlay_host.h"
#include "widgets/record_photo_banner.h"
#include "widgets/suggest_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A flat header button showing one Material icon.
QToolButton *headerIcon(const QString &key, char16_t icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(materialIconFont(22));
    button->setText(QString(QChar(icon)));
    button->setFixedSize(40, 40);
    return button;
}

void inkToolButton(QToolButton *button, const QColor &ink)
{
    QColor color = ink;
    if (!button->isEnabled())
        color.setAlphaF(0.38f);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 20px; }"
                                         "QToolButton:hover, QToolButton:focus { background: rgba(127,127,127,0.14); }")
                              .arg(color.name(QColor::HexArgb)));
}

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
// 8 % down the viewport (the photo header's closed bar lies above it).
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
    m_column = column;
    column->setSpacing(8);

    // The rows above the form: in the wide layout they head the page, in the
    // narrow one they lead the form under the photo header.
    m_top = new QWidget(this);
    m_top->setObjectName(QStringLiteral("dive-editor-top"));
    auto *top = new QVBoxLayout(m_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);

    auto *header = new QHBoxLayout;
    m_headerRow = header;
    header->setSpacing(8);
    m_close = new VelkoSheetCloseButton(QStringLiteral("new-dive-close"), [this] { OverlayHost::close(this, {}); });
    header->addWidget(m_close);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("dive-title"));
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    header->addWidget(m_title, 1);
    // The story card of an existing dive (also in view mode).
    m_storyCard = headerIcon(QStringLiteral("dive-story-card"), MaterialIcon::share, this);
    connect(m_storyCard, &QToolButton::clicked, this, [this] { openStoryCard(); });
    header->addWidget(m_storyCard);
    // The diver's heart on a dive shown in view mode.
    m_heart = headerIcon(QStringLiteral("view-dive-heart"), MaterialIcon::favoriteBorder, this);
    connect(m_heart, &QToolButton::clicked, this, [this] { [[maybe_unused]] auto toggling = m_state->toggleHeart(); });
    header->addWidget(m_heart);
    m_copyPrevious = headerIcon(QStringLiteral("dive-copy-previous-icon"), MaterialIcon::contentCopy, this);
    connect(m_copyPrevious, &QToolButton::clicked, this, [this] { m_state->copyFromPrevious(); });
    header->addWidget(m_copyPrevious);
    // The spinner at the end of the header row while the editor loads or saves.
    m_spinner = new BusySpinner(18, 2, kTeal, this);
    header->addWidget(m_spinner);
    top->addLayout(header);

    m_hearts = new QLabel(this);
    m_hearts->setObjectName(QStringLiteral("dive-heart-names"));
    m_hearts->setWordWrap(true);
    top->addWidget(m_hearts);

    m_loadBar = new QProgressBar(this);
    m_loadBar->setRange(0, 0);
    m_loadBar->setTextVisible(false);
    m_loadBar->setFixedHeight(4);
    top->addWidget(m_loadBar);
    m_busy = new QLabel(this);
    m_busy->setObjectName(QStringLiteral("dive-busy"));
    m_busy->setAlignment(Qt::AlignHCenter);
    top->addWidget(m_busy);

    m_levels = new DiveLevelSelector(*m_state, this);
    top->addWidget(m_levels);

    // The number leads the dive group (placed with the form below).
    m_number = new QLabel(this);
    m_number->setObjectName(QStringLiteral("dive-number"));
    QFont numberFont = m_number->font();
    numberFont.setBold(true);
    m_number->setFont(numberFont);

    // The body: in the wide layout the media pane beside the form, in the
    // narrow one the form alone, scrolling under the dive's photo header.
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("dive-editor-body"));
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The pane scrolls on its own when the sheet is too short for it, so its
    // profile inset keeps its whole height.
    m_paneScroll = new QScrollArea(body);
    m_paneScroll->setObjectName(QStringLiteral("dive-media-pane-scroll"));
    m_paneScroll->setFrameShape(QFrame::NoFrame);
    m_paneScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_paneScroll->setWidgetResizable(true);
    m_paneScroll->viewport()->setAutoFillBackground(false);
    m_pane = new DiveMediaPane(*m_state, api);
    m_paneScroll->setWidget(m_pane);
    m_pane->setAutoFillBackground(false);
    // The pane takes the column's width (updateLayout), whatever its texts ask.
    m_pane->setMinimumWidth(1);
    m_paneScroll->setVisible(false);
    row->addWidget(m_paneScroll);

    // The form's groups fill this area; the scroll view repaints only itself
    // and keeps to one column that follows the view's width.
    auto *scroll = new CollapsingRecordHeroScroll(body);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("dive-form-scroll"));
    scroll->setHeightFactor(m_state->isEditing() ? 0.6 : 0.25);
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("dive-form"));
    m_formColumn = new QVBoxLayout(m_form);
    // The form's rows and groups: what the early header photo holds back
    // (the rows above them, in the narrow layout, stay).
    m_formBody = new QWidget(m_form);
    m_formBody->setObjectName(QStringLiteral("dive-form-body"));
    auto *formColumn = new QVBoxLayout(m_formBody);
    formColumn->setContentsMargins(0, 0, 0, 0);
    m_formColumn->addWidget(m_formBody);
    // Made before the groups, so that Tab reaches the site field first.
    m_siteRows = new DiveSiteRows(*m_state, api, m_formBody);
    m_groups = new DiveEditorForm(*m_state, m_formBody);
    formColumn->addWidget(m_groups);
    // The dive group: the number first; after the copy button and the units
    // fold, the trip field, the site rows and the basic level's school block.
    m_groups->placeDiveRows(
        m_number, {m_groups->contextRows()->tripField(), m_siteRows, m_groups->contextRows()->basicSlot()});
    // The new-site panel opens below the field: bring it into view once laid out.
    m_state->onNewSitePanelOpened = [this, scroll] {
        QPointer<CollapsingRecordHeroScroll> area(scroll);
        QTimer::singleShot(0, this, [this, area] {
            if (area && m_siteRows->panel()->isVisible())
                scrollIntoView(area, m_siteRows->panel());
        });
    };
    m_groups->onVisibility = [this](const QString &value) { [[maybe_unused]] auto chosen = setVisibility(value); };
    // ---- profiles and computer data: the rows and card in the form, the inset under the media ----
    m_profileActions = new DiveProfileActions(*m_state, api, this);
    m_profileCard = new DiveProfileCard(*m_state, *m_profileActions, false, m_groups);
    m_profileInset = new DiveProfileCard(*m_state, *m_profileActions, true, m_pane);
    m_groups->placeProfileSection(new DiveComputerRows(*m_state, *m_profileActions, m_groups), m_profileCard);
    m_pane->layout()->addWidget(m_profileInset);
    // Photos and videos: the narrow layout's section after the buddy group.
    m_mediaGroup = new DiveMediaGroup(*m_pane, m_groups);
    m_groups->placeMediaGroup(m_mediaGroup);
    // ---- a person's sign-off button ----
    connect(m_groups->partyRows(), &DivePartyRows::askRequested, this,
        [this](std::optional<QString> buddyId, QString label, QString role) {
            [[maybe_unused]] auto asking = requestSign(std::move(buddyId), std::move(label), std::move(role));
        });
    scroll->setContent(m_form);
    m_form->setAutoFillBackground(false);
    row->addWidget(scroll, 1);
    column->addWidget(body, 1);
    m_groups->onPickWhen = [this] { [[maybe_unused]] auto picking = pickWhen(); };

    m_footer = new EditorPinnedFooter(QStringLiteral("dive-save"), this);
    m_footer->setShowSave(!m_state->readOnly());
    if (m_stepNav) {
        auto *stepButtons = new EditorStepButtons(
            *m_stepNav, true, [this](int delta) { stepTo(delta); }, QStringLiteral("dive-step-up"),
            QStringLiteral("dive-step-down"), QStringLiteral("diveStepNewerTip"), QStringLiteral("diveStepOlderTip"),
            QMargins(0, 8, 0, 0));
        stepButtons->setObjectName(QStringLiteral("dive-step-row"));
        m_footer->setStepButtons(stepButtons);
    }
    column->addWidget(m_footer);
    applyLayout(false);

    connect(m_state, &DiveEditorState::changed, this, &NewDivePage::refresh);
    connect(m_state, &DiveEditorState::heartSaved, this, [this](DiveHeart heart) {
        if (m_onHeart)
            m_onHeart(heart);
    });
    connect(m_state, &DiveEditorState::heartFailed, this, [this](const QString &message) {
        if (OverlayHost *host = OverlayHost::of(this))
            host->showToast({.text = message, .key = QStringLiteral("dive-heart-failed")});
    });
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
        // The window's width decides the layout, also when the sheet keeps its size.
        window()->installEventFilter(this);
    }
    updateLayout();
}

bool NewDivePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::Resize)
        updateLayout();
    return QWidget::eventFilter(watched, event);
}

void NewDivePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void NewDivePage::updateLayout()
{
    // The window decides the layout; the page's own width decides the columns.
    const bool wide = diveEditorWide(window()->width());
    if (wide != m_wide)
        applyLayout(wide);
    if (wide) {
        const QWidget *body = m_paneScroll->parentWidget();
        // The pane takes its column, but never so much that the form's rows
        // would be cut off: the sheet may be narrower than the window.
        const int formNeeds = m_form->minimumSizeHint().width() + m_scroll->verticalScrollBar()->sizeHint().width();
        const int pane = clampedRound<int>(diveEditorWideColumns(body->width()).second);
        m_paneScroll->setFixedWidth(std::max(0, std::min(pane, body->width() - formNeeds)));
    }
}

void NewDivePage::applyLayout(bool wide)
{
    m_wide = wide;
    m_paneScroll->setVisible(wide);
    m_mediaGroup->setVisible(!wide);
    // The rows above the form and the close button move between the page's
    // head (wide) and the form and photo header (narrow).
    if (wide) {
        m_formColumn->removeWidget(m_top);
        m_column->insertWidget(0, m_top);
        if (QWidget *close = m_scroll->takeLeading(); close == m_close)
            m_headerRow->insertWidget(0, m_close);
        m_close->setInk(std::nullopt);
    } else {
        m_column->removeWidget(m_top);
        m_formColumn->insertWidget(0, m_top);
        m_headerRow->removeWidget(m_close);
        m_close->setInk(QColor(Qt::white));
        m_scroll->setLeading(m_close);
    }
    m_scroll->setHeaderShown(!wide);
    // Wide: padded all round, the form 16 px beside the pane. Narrow: the
    // photo header runs from edge to edge, the form and footer padded.
    m_column->setContentsMargins(wide ? 20 : 0, wide ? 16 : 0, wide ? 20 : 0, 16);
    m_form->setContentsMargins(wide ? 16 : 20, wide ? 0 : 12, wide ? 16 : 20, 0);
    m_footer->setContentsMargins(wide ? 0 : 20, 0, wide ? 0 : 20, 0);
    // ---- profiles and computer data: the card in the form, the inset beside it ----
    m_profileCard->setWide(wide);
    m_profileInset->setWide(wide);
    syncHero();
}

void NewDivePage::syncHero()
{
    if (m_wide)
        return;
    const DiveEditorState &s = *m_state;
    const QString title = formatDiveStart(s.startedAt);
    if (m_scroll->title() != title)
        m_scroll->setTitle(title);
    const QString name = s.siteName.text();
    const std::optional<QString> location = divemedia::heroLocationLabel(
        s.siteQuery.text(), name.isEmpty() ? std::nullopt : std::optional<QString>(name));
    if (m_scroll->topLabel() != location.value_or(QString()))
        m_scroll->setTopLabel(location);
    m_scroll->setKindIcon(s.hasProfile ? MaterialIcon::showChart : MaterialIcon::scubaDiving);
    // The map pin only for a stored site with a position.
    const bool pin = divemedia::hasKnownSitePin(s.newSite, s.siteLat, s.siteLon, s.siteId);
    if (pin && !m_mapPin) {
        m_mapPin = new IconButton(MaterialIcon::place, 6);
        m_mapPin->setObjectName(QStringLiteral("dive-hero-map"));
        m_mapPin->setInk(QColor(Qt::white));
        connect(m_mapPin, &QAbstractButton::clicked, this, [this] { [[maybe_unused]] auto map = openSiteMap(); });
        m_scroll->setTrailing(m_mapPin);
    } else if (!pin && m_mapPin) {
        m_scroll->setTrailing(nullptr);
        m_mapPin = nullptr;
    }
    if (m_mapPin) {
        const QString tip = location.value_or(QString()).isEmpty() ? UiCopy::t("diveLocation") : *location;
        m_mapPin->setToolTip(tip);
        m_mapPin->setAccessibleName(tip);
    }
    // The chevrons step through the images, with two or more of them.
    const bool steps = s.mediaImageIndexes().size() >= 2;
    if (steps != m_heroSteps) {
        m_heroSteps = steps;
        if (steps)
            m_scroll->setPhotoActions([this] { m_state->stepHero(-1); }, [this] { m_state->stepHero(1); });
        else
            m_scroll->setPhotoActions(nullptr, nullptr);
    }
    const QString banner = m_pane->bannerSignature();
    if (banner != m_builtBanner) {
        m_builtBanner = banner;
        m_scroll->setPhoto(m_pane->bannerPhoto(nullptr));
    }
}

QCoro::Task<void> NewDivePage::openSiteMap()
{
    ShellDestinations *destinations = ShellDestinations::of(this);
    const DiveEditorState &s = *m_state;
    if (!destinations || !s.siteLat || !s.siteLon)
        co_return;
    RecordSiteMapRequest request;
    // The photos from their own bytes: the early header photo stands in for none.
    const qsizetype a = s.attachedMedia.size();
    for (const int index : s.mediaImageIndexes()) {
        if (index < a) {
            const DiveMediaItem &item = s.attachedMedia.at(index);
            request.photos.append({item.id, item.bytes.value_or(QByteArray()), divemedia::attachedViewerUrl(item)});
        } else {
            const PendingMedia &item = s.pendingMedia.at(index - a);
            request.photos.append({item.sourceMediaId, item.bytes, divemedia::pendingViewerUrl(item)});
        }
    }
    request.placeLine = s.sitePlaceLine.value_or(QString()).trimmed();
    request.title = m_scroll->topLabel();
    request.latitude = *s.siteLat;
    request.longitude = *s.siteLon;
    co_await destinations->openRecordSiteMap(this, m_api, s.session(), std::move(request));
}

void NewDivePage::openStoryCard()
{
    ShellDestinations *destinations = ShellDestinations::of(this);
    if (!destinations || !m_state->args().existingDiveId)
        return;
    [[maybe_unused]] auto opening
        = destinations->openStoryCard(this, m_api, m_state->session(), *m_state->args().existingDiveId);
}

QCoro::Task<void> NewDivePage::pickWhen()
{
    QPointer<NewDivePage> self(this);
    if (m_state->readOnly())
        co_return;
    const QDateTime start = m_state->startedAt.toLocalTime();
    const QDate first(1990, 1, 1);
    const QDate last = QDateTime::currentDateTime().addSecs(24 * 3600).date();
    const QDate startDate = start.date();
    const std::optional<QDate> date = co_await pickDate(this, startDate, first, last);
    if (!date || !self || !m_state->mounted())
        co_return;
    const QTime startTime = start.time();
    const std::optional<QTime> time = co_await pickTime(this, startTime);
    if (!self || !m_state->mounted())
        co_return;
    m_state->setStartDate(*date, time);
    // The suggested temperature is the month's normal: a new day may change it.
    [[maybe_unused]] auto air = m_state->refreshAirTemp();
    DiveEditorState *state = m_state;
    co_await state->refreshPreview();
    if (!self || !m_state->mounted())
        co_return;
    m_state->recalcSurfaceInterval();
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
    m_storyCard->setToolTip(UiCopy::t("storyCardTooltip"));
    m_storyCard->setAccessibleName(UiCopy::t("storyCard"));
    m_copyPrevious->setToolTip(UiCopy::t("copyPreviousDive"));
    m_copyPrevious->setAccessibleName(UiCopy::t("copyPreviousDive"));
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
    // Early header photo: the form waits for it, at most a moment.
    m_formBody->setVisible(!s.heroHold);

    const bool showHearts = !s.readOnly() && !s.heartNames.isEmpty();
    m_hearts->setVisible(showHearts);
    if (showHearts)
        m_hearts->setText(
            QStringLiteral("♥ ") + UiCopy::t("heartsFrom", {{"names", s.heartNames.join(QStringLiteral(", "))}}));

    m_number->setText(s.diveNumberText());
    syncHero();

    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    m_storyCard->setVisible(s.isEditing());
    inkToolButton(m_storyCard, surfaces.ink);
    m_heart->setVisible(s.readOnly() && s.isEditing());
    m_heart->setEnabled(!s.hydrating);
    m_heart->setText(QString(QChar(s.hearted ? MaterialIcon::favorite : MaterialIcon::favoriteBorder)));
    inkToolButton(m_heart, s.hearted ? kHeart : surfaces.ink);
    const QString heartTip
        = s.heartCount < 1 ? UiCopy::t("diveHeart") : UiCopy::t("nHearts", {{"count", QString::number(s.heartCount)}});
    m_heart->setToolTip(heartTip);
    m_heart->setAccessibleName(heartTip);
    m_copyPrevious->setVisible(s.canCopyPrevious());
    m_copyPrevious->setEnabled(!s.saving && !s.hydrating);
    inkToolButton(m_copyPrevious, surfaces.ink);
    m_levels->refresh();
    m_siteRows->refresh();
    m_groups->refresh();
    // The level changes what the form's rows need.
    updateLayout();
    m_footer->setError(s.sheetMessage);
    m_footer->setHint(s.readOnly() ? QString() : visibilityHint(s));
    m_footer->setBusy(s.saving);
    // No save while loading or while one runs.
    if (s.saving || s.readOnly() || !s.canSave())
        m_footer->setOnSave({});
    else
        m_footer->setOnSave([this] { [[maybe_unused]] auto saving = save(); });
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
    // The step follows only a save that succeeded; the editor stays open for it.
    QPointer<NewDivePage> self(this);
    m_state->saveForStep = true;
    const std::optional<QString> saved = co_await save();
    if (self)
        m_state->saveForStep = false;
    co_return saved.has_value();
}

QCoro::Task<std::optional<QString>> NewDivePage::save(bool keepOpen)
{
    if (m_state->saving)
        co_return std::nullopt;
    QPointer<NewDivePage> self(this);
    auto retry = [self] {
        if (!self)
            return;
        [[maybe_unused]] auto again = self->save();
    };
    auto close = [self] {
        if (self)
            OverlayHost::close(self, true);
    };
    DiveSaveHooks hooks = diveSaveHooksFor(this, m_api, *m_state, retry, close);
    DiveSaveOptions options;
    options.keepOpen = keepOpen;
    const std::optional<QString> saved = co_await saveDive(*m_state, m_api, hooks, options);
    co_return saved;
}

// ---- sign-off from a person's row (features/dive_edit/party_signoff.h) ----
QCoro::Task<void> NewDivePage::requestSign(std::optional<QString> buddyId, QString label, QString role)
{
    if (!buddyId || buddyId->isEmpty()) {
        m_state->sheetMessage = UiCopy::t("pickBuddyFirst");
        m_state->notify();
        co_return;
    }
    QPointer<NewDivePage> self(this);
    std::optional<QString> diveId = m_state->editorDiveId();
    if (!diveId) {
        diveId = co_await save(true);
        if (!self || !diveId || !m_state->mounted())
            co_return;
    }
    const QPointer<QWidget> context(this);
    const QPointer<DiveEditorState> state(m_state);
    co_await openPartyValidate(context, m_api, state, *buddyId, *diveId, label, role);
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
        args.siteLife = options.siteLife;
        args.readOnly = options.readOnly;
        args.dayPeers = options.dayPeers;
        content = new NewDivePage(api, session, std::move(args), options.onHeart, std::nullopt, clock);
    }
    QWidget *sheet = editorSheetChrome(content, QStringLiteral("dive-editor-sheet"));
    const std::optional<bool> closed = co_await showEditorBottomSheet<bool>(context, sheet);
    co_return closed.value_or(false) || *savedWhileStepping;
}
