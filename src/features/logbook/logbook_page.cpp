#include "features/logbook/logbook_page.h"

#include "api/buddy_records.h"
#include "api/logbook_records.h"
#include "data/group_sections.h"
#include "data/logbook_prefs.h"
#include "features/logbook/logbook_adopt_card.h"
#include "features/logbook/logbook_catalog_actions.h"
#include "features/logbook/logbook_catalog_rows.h"
#include "features/logbook/logbook_dive_actions.h"
#include "features/logbook/logbook_dive_list.h"
#include "features/logbook/logbook_dive_row.h"
#include "features/logbook/logbook_tab_rows.h"
#include "features/logbook/logbook_tip_cards.h"
#include "features/logbook/logbook_toolbar.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_spinner.h"
#include "widgets/fade_under_header.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/overlay_host.h"
#include "widgets/row_widgets_accessible.h"

#include <QEvent>
#include <QHideEvent>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr double kToolbarHeight = LogbookToolbar::kHeight;
// From the tab bar's top to the header's foot: the tabs, a gap and the
// summary row.
constexpr double kTabBarToHeaderFoot = 32 + 4 + 28;
// The soft edge at the header's foot where rows fade in.
constexpr double kHeaderFootFade = 8;

} // namespace

LogbookPage::LogbookPage(HttpKestrovaneApi &api, Session session, GlobeSelectionController *globe, SignInClock &clock,
    ShellDestinations *destinations, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_globe(globe)
    , m_destinations(destinations)
    , m_state(new LogbookState(api, std::move(session), clock, this))
    , m_list(new QListView(this))
    , m_busyBar(new QProgressBar(this))
    , m_spinner(new BusySpinner(36, 3, kTeal, this))
    , m_message(new QLabel(this))
    , m_scroll(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("logbook-page"));
    m_toolbar = new LogbookToolbar(*m_state, this);
    m_list->setObjectName(QStringLiteral("logbook-list"));
    // The rows' controls are widgets on the viewport: a screen reader finds
    // them under the list.
    exposeRowWidgets(m_list);
    m_list->verticalScrollBar()->setObjectName(QStringLiteral("logbook-scrollbar"));
    m_busyBar->setObjectName(QStringLiteral("logbook-busy-bar"));
    m_spinner->setObjectName(QStringLiteral("logbook-busy"));
    // The spinner over a page without data; taps go through it.
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_message->setObjectName(QStringLiteral("logbook-message"));

    m_model = new LogbookDiveModel(*m_state, this);
    m_list->setModel(m_model);
    // Every row fades out under the toolbar, from the tab bar upwards.
    auto *rows = new LogbookDiveDelegate(m_list);
    // The rows' photos, each fetched once as its thumb through the byte cache.
    auto *photos = new LogbookPhotoBook(api, this);
    photos->setTokenSource([state = m_state] { return state->session().accessToken; });
    rows->setPhotos(photos);
    // The controls of the dive rows in sight, and what they do.
    m_diveRows = new LogbookDiveRows(m_list, m_model, *m_state);
    m_diveRows->setHiddenAbove(int(kToolbarHeight));
    rows->setRows(m_diveRows);
    m_diveActions = new LogbookDiveActions(this, api, *m_state, globe, destinations);
    connect(m_diveRows, &LogbookDiveRows::actionRequested, m_diveActions, &LogbookDiveActions::run);
    connect(photos, &LogbookPhotoBook::changed, m_list->viewport(), qOverload<>(&QWidget::update));
    m_fade = new FadeUnderHeaderDelegate(m_list, rows, FadeZone::between(rowsGoneAt(), kToolbarHeight, kToolbarHeight));
    m_list->setItemDelegate(m_fade);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMouseTracking(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // ---- The tip strip ----
    // It lies in the list's viewport under the toolbar's room and scrolls
    // with the rows, which start below it.
    m_rowDelegate = rows;
    m_tipStrip = new LogbookTipStrip(m_list->viewport());
    connect(m_tipStrip, &LogbookTipStrip::heightChanged, this, [this] {
        m_rowDelegate->setLeadRoom(m_tipStrip->stripHeight());
        m_list->doItemsLayout();
        placeTipStrip();
        relayout();
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &LogbookPage::placeTipStrip);

    QPalette bar = m_busyBar->palette();
    bar.setColor(QPalette::Highlight, kTeal);
    m_busyBar->setPalette(bar);
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedHeight(3);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->hide();

    connect(m_scroll, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { m_list->verticalScrollBar()->setValue(value.toInt()); });

    // The keyboard's reload, beside the toolbar's refresh button, in place of
    // pulling the list down: from anywhere in the window while the logbook is
    // shown and no sheet or dialog lies over it.
    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    reload->setContext(Qt::WindowShortcut);
    connect(reload, &QShortcut::activated, this, [this] {
        const OverlayHost *host = OverlayHost::of(this);
        if (isVisible() && (!host || host->count() == 0))
            m_state->reload();
    });
    // The keyboard's delete on a trip or category row asks as its delete button does.
    auto *remove = new QShortcut(QKeySequence::Delete, m_list);
    remove->setContext(Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] {
        const CatalogGroup *group = m_model->groupAt(m_list->currentIndex().row());
        if (!group || group->shared || group->locked)
            return;
        [[maybe_unused]] QCoro::Task<void> running = logbook_catalog_actions::confirmDelete(catalogContext(), *group);
    });
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) { onRowPressed(index.row()); });
    connect(
        m_list, &QAbstractItemView::activated, this, [this](const QModelIndex &index) { onRowPressed(index.row()); });
    connect(m_state, &LogbookState::changed, this, &LogbookPage::onStateChanged);
    connect(m_state, &LogbookState::failed, this, [this](const QString &text) {
        if (OverlayHost *host = OverlayHost::of(this))
            host->showToast({.text = text, .key = QStringLiteral("logbook-toast")});
    });
    connect(m_state, &LogbookState::scrollToDiveRequested, this, [this](QString diveId, qsizetype index) {
        // After the rows of this change are laid out.
        QPointer<LogbookPage> self(this);
        QTimer::singleShot(0, this, [self, diveId, index] {
            if (self)
                self->scrollToDive(diveId, index);
        });
    });
    connect(m_toolbar, &LogbookToolbar::laidOut, this, &LogbookPage::syncSectionBar);
    connect(m_toolbar, &LogbookToolbar::actionRequested, this, [this](LogbookToolbar::Action action) {
        // Each runs on by itself and checks the page after every await.
        const auto run = [](QCoro::Task<void> task) { [[maybe_unused]] QCoro::Task<void> running = std::move(task); };
        switch (action) {
        case LogbookToolbar::Action::AddGroup:
            run(addGroup());
            break;
        case LogbookToolbar::Action::AddMedia:
            run(addMedia());
            break;
        case LogbookToolbar::Action::AddOperator:
            run(addOperator());
            break;
        case LogbookToolbar::Action::SmartTrip:
            run(openSmartTrip());
            break;
        case LogbookToolbar::Action::AddTrip:
            run(addTrip());
            break;
        case LogbookToolbar::Action::AddCategory:
            run(addCategory());
            break;
        case LogbookToolbar::Action::OpenBuddies:
            run(openBuddiesLinkSection());
            break;
        case LogbookToolbar::Action::SmartDiveGroup:
            run(openSmartDiveGroup());
            break;
        case LogbookToolbar::Action::Slideshow:
            run(openSlideshow());
            break;
        case LogbookToolbar::Action::Print:
            run(openPrint());
            break;
        }
    });

    m_state->attachGlobe(globe);
    retranslate();
    onStateChanged();
    m_state->reload();
}

LogbookPage::~LogbookPage() = default;

void LogbookPage::retranslate()
{
    m_list->setAccessibleName(UiCopy::t("logbookDiveList"));
    m_busyBar->setAccessibleName(UiCopy::t("logbookLoading"));
    m_spinner->setAccessibleName(UiCopy::t("logbookLoading"));
    onStateChanged();
}

void LogbookPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    else if (event->type() == QEvent::PaletteChange) {
        m_message->setStyleSheet(
            QStringLiteral("color: %1;").arg(VelkoSurfaces::target(this).mutedInk.name(QColor::HexArgb)));
        syncEntryRows();
    }
    QWidget::changeEvent(event);
}

void LogbookPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The logbook settings of the window this page now lives in.
    LogbookPrefs *prefs = LogbookPrefsScope::maybeOf(this);
    if (prefs) {
        connect(prefs, &LogbookPrefs::changed, m_list->viewport(), qOverload<>(&QWidget::update), Qt::UniqueConnection);
    }
    m_state->attachPrefs(prefs);
    m_state->setPaneVisible(true);
}

void LogbookPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_state->setPaneVisible(false);
}

void LogbookPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
    // Below 720 px the rows of the widget tabs turn to their compact form and
    // the trip and category rows' actions to their menu.
    if (LogbookToolbar::compactLogbook(this) != m_compactRows)
        syncEntryRows();
    else
        fitEntryHeights();
    syncGroupActions();
}

logbook_catalog_actions::Context LogbookPage::catalogContext()
{
    return {.from = this, .api = &m_api, .state = m_state, .destinations = m_destinations, .globe = m_globe.data()};
}

void LogbookPage::syncGroupActions()
{
    QPointer<LogbookPage> self(this);
    logbook_catalog_rows::syncActions(*m_list, *m_model, LogbookToolbar::compactLogbook(this),
        [self](const CatalogGroup &group, const QString &value) {
            if (!self)
                return;
            [[maybe_unused]] QCoro::Task<void> running
                = logbook_catalog_rows::run(self->catalogContext(), group, value);
        });
}

void LogbookPage::relayout()
{
    // The list takes the whole page and its first row is the room under the
    // toolbar, which lies over the list's top.
    m_list->setGeometry(rect());
    // The list's scroll bar stays beside the toolbar, not under it.
    const int bar = m_list->verticalScrollBar()->sizeHint().width();
    m_toolbar->setGeometry(0, 0, std::max(0, width() - bar), LogbookToolbar::kHeight);
    if (m_message->isVisibleTo(this)) {
        const int margin = 16;
        // Below the tip strip when it shows.
        const int top = LogbookToolbar::kHeight + margin + (m_tipStrip ? m_tipStrip->stripHeight() : 0);
        m_message->setGeometry(margin, top, std::max(0, width() - 2 * margin), std::max(0, height() - top - margin));
    }
    m_busyBar->setGeometry(0, 0, width(), 3);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    placeTipStrip();
    m_toolbar->raise();
    m_message->raise();
    m_busyBar->raise();
    m_spinner->raise();
}

void LogbookPage::onStateChanged()
{
    m_model->sync();
    // The entry rows first: a change of their number resets the model, which
    // drops the widgets the other rows hold.
    syncEntryRows();
    syncAdoptCards();
    syncGroupActions();
    m_toolbar->sync();
    m_busyBar->setVisible(m_state->loading());
    m_spinner->setVisible(m_state->loading() && !m_state->hasData());
    syncTipStrip();

    // A tab's fill: a centred message in place of rows. The tabs without
    // rows of their own yet show an empty filler.
    QString message;
    const LogbookState::Tab tab = m_state->currentTab();
    if (tab == LogbookState::Tab::Dives) {
        const LogbookDivesContent &content = m_state->divesContent();
        if (content.fill == LogbookDivesContent::Fill::Message)
            message = content.message;
    } else if (tab == LogbookState::Tab::Trips || tab == LogbookState::Tab::Categories) {
        message = logbook_catalog_rows::fillMessage(*m_state, tab == LogbookState::Tab::Trips);
    } else if (logbook_tab_rows::handles(m_state->currentTab()) && m_model->rowCount() <= 1) {
        message = logbook_tab_rows::message(*m_state);
    }
    const bool changed = m_message->text() != message || m_message->isVisibleTo(this) == message.isEmpty();
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    if (changed)
        relayout();
}

// The offers' cards live in their rows as index widgets: a reset of the
// model drops them, so each sync puts a card on every offer row that lacks
// its own, and a busy mark that came or went lays the rows out again.
void LogbookPage::syncAdoptCards()
{
    bool relayoutRows = false;
    for (int row = 1; row < m_model->rowCount(); ++row) {
        const DiveAdoptInvite *offer = m_model->adoptAt(row);
        if (!offer)
            break; // the offers come first
        const QModelIndex index = m_model->index(row);
        auto *faded = qobject_cast<FadeUnderHeader *>(m_list->indexWidget(index));
        auto *card = faded ? qobject_cast<LogbookAdoptCard *>(faded->child()) : nullptr;
        if (!card || card->offer().id != offer->id) {
            card = new LogbookAdoptCard(*m_state, *offer);
            // A card paints itself, past the list's fade: it fades as the rows
            // do, and keeps its clicks, as it did unwrapped.
            m_list->setIndexWidget(index, new FadeUnderHeader(card, rowsGoneAt(), kToolbarHeight, 0));
        }
        card->sync();
    }
    if (m_adoptBusyShown != m_state->adoptBusyId()) {
        m_adoptBusyShown = m_state->adoptBusyId();
        relayoutRows = true;
    }
    if (relayoutRows)
        m_list->doItemsLayout();
}

// The rows of the sites, buddies, groups and dive centres tabs are widgets:
// each sync builds the widget of a row whose signature changed (or that has
// none after a reset of the model) and keeps the others.
void LogbookPage::syncEntryRows()
{
    m_compactRows = LogbookToolbar::compactLogbook(this);
    QList<logbook_tab_rows::Entry> entries;
    if (logbook_tab_rows::handles(m_state->currentTab()))
        entries
            = logbook_tab_rows::entries(*m_state, m_compactRows, VelkoSurfaces::target(this).ink.name(QColor::HexArgb));
    QList<std::pair<QString, int>> rows;
    for (const logbook_tab_rows::Entry &entry : entries) {
        // A row that stays as it is keeps the height it was fitted to.
        int height = entry.height;
        const int row = m_model->rowOfEntry(entry.key);
        if (QWidget *current = row >= 0 ? m_list->indexWidget(m_model->index(row)) : nullptr;
            current && current->property("rowSignature").toString() == entry.signature)
            height = m_model->index(row).data(LogbookDiveModel::EntryHeightRole).toInt();
        rows.append({entry.key, height});
    }
    m_model->setEntries(rows);
    const logbook_catalog_actions::Context context{
        .from = this, .api = &m_api, .state = m_state, .destinations = m_destinations, .globe = m_globe};
    for (const logbook_tab_rows::Entry &entry : entries) {
        const QModelIndex index = m_model->index(m_model->rowOfEntry(entry.key));
        QWidget *current = m_list->indexWidget(index);
        if (current && current->property("rowSignature").toString() == entry.signature)
            continue;
        QWidget *row = logbook_tab_rows::build(context, entry, m_compactRows, rowsGoneAt());
        // A row that is a widget paints itself, past the list's fade: it is
        // wrapped in the same fade. The groups overview fades its own parts.
        if (entry.key != QLatin1String("logbook-groups")) {
            auto *faded = new FadeUnderHeader(row, rowsGoneAt(), kToolbarHeight, kToolbarHeight);
            faded->setProperty("rowSignature", row->property("rowSignature"));
            row = faded;
        }
        m_list->setIndexWidget(index, row);
    }
    fitEntryHeights();
}

void LogbookPage::fitEntryHeights()
{
    // The groups overview is as high as its sections and rows at the list's
    // width; the other rows have heights of their own.
    QList<std::pair<QString, int>> rows = m_model->entries();
    bool changed = false;
    for (auto &[key, height] : rows) {
        if (key != QLatin1String("logbook-groups"))
            continue;
        QWidget *row = m_list->indexWidget(m_model->index(m_model->rowOfEntry(key)));
        if (!row || !row->hasHeightForWidth())
            continue;
        const int wanted = row->heightForWidth(m_list->viewport()->width());
        if (wanted > 0 && wanted != height) {
            height = wanted;
            changed = true;
        }
    }
    if (changed)
        m_model->setEntries(rows);
}

void LogbookPage::scrollToEntry(const QString &key, qsizetype index)
{
    QPointer<LogbookPage> self(this);
    QTimer::singleShot(0, this, [self, key, index] {
        if (!self)
            return;
        QScrollBar *bar = self->m_list->verticalScrollBar();
        const int row = self->m_model->rowOfEntry(key);
        if (row >= 0) {
            const QRect rect = self->m_list->visualRect(self->m_model->index(row));
            const int below = self->m_list->viewport()->height() - LogbookToolbar::kHeight;
            const int target
                = bar->value() + rect.top() - LogbookToolbar::kHeight - int(0.12 * std::max(0, below - rect.height()));
            self->animateScrollTo(target, 240, QEasingCurve::OutQuad);
        } else if (index >= 0) {
            self->animateScrollTo(int(index) * 72, 240, QEasingCurve::OutQuad);
        }
    });
}

void LogbookPage::onRowPressed(int row)
{
    if (const CatalogGroup *group = m_model->groupAt(row)) {
        logbook_catalog_rows::open(catalogContext(), *group);
        return;
    }
    if (const CatalogRun *run = m_model->runAt(row)) {
        // A header filters the list by its name.
        if (run->label)
            m_state->setQuery(*run->label);
        return;
    }
    if (const DiveListItem *dive = m_model->diveAt(row))
        m_diveActions->tapRow(dive->id);
}

// ---- The tip strip ----

void LogbookPage::syncTipStrip()
{
    const bool ready = !m_state->loading() && m_state->extrasLoaded();
    m_tipStrip->sync(m_state->dives().size(), m_state->sites().size(), m_state->session().userId, ready);
    placeTipStrip();
}

void LogbookPage::placeTipStrip()
{
    if (!m_tipStrip || !m_tipStrip->isVisibleTo(m_list))
        return;
    const int top = m_list->visualRect(m_model->index(0)).top() + LogbookDiveDelegate::spacerHeight;
    m_tipStrip->setGeometry(0, top, m_list->viewport()->width(), m_tipStrip->stripHeight());
    m_tipStrip->raise();
}

// ---- The fade under the toolbar ----

double LogbookPage::rowsGoneAt() const
{
    return std::min(m_tabBarTop + kTabBarToHeaderFoot, kToolbarHeight) - kHeaderFootFade;
}

std::optional<double> LogbookPage::tabBarOffsetToTake(double current, double measured)
{
    if (!std::isfinite(measured) || measured < 8)
        return std::nullopt;
    if (std::abs(measured - current) < 0.5)
        return std::nullopt;
    return measured;
}

void LogbookPage::syncSectionBar()
{
    QWidget *tabBox = m_toolbar->tabBox();
    if (!tabBox || tabBox->size().isEmpty() || !tabBox->isVisibleTo(this) || m_list->viewport()->size().isEmpty())
        return;
    const double measured = tabBox->mapTo(this, QPoint(0, 0)).y() - m_list->viewport()->mapTo(this, QPoint(0, 0)).y();
    const std::optional<double> take = tabBarOffsetToTake(m_tabBarTop, measured);
    if (!take)
        return;
    m_tabBarTop = *take;
    m_fade->setZone(FadeZone::between(rowsGoneAt(), kToolbarHeight, kToolbarHeight));
    for (FadeUnderHeader *row : m_list->viewport()->findChildren<FadeUnderHeader *>(Qt::FindDirectChildrenOnly))
        row->setTransparentAt(rowsGoneAt());
    m_list->viewport()->update();
}

// ---- Scrolling ----

void LogbookPage::scrollToTop()
{
    QPointer<LogbookPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->animateScrollTo(0, 350, QEasingCurve::OutCubic);
    });
}

void LogbookPage::animateScrollTo(int value, int durationMs, int easing)
{
    QScrollBar *bar = m_list->verticalScrollBar();
    const int target = std::clamp(value, bar->minimum(), bar->maximum());
    m_scroll->stop();
    if (bar->value() == target)
        return;
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->setDuration(durationMs);
    m_scroll->setEasingCurve(QEasingCurve::Type(easing));
    m_scroll->start();
}

void LogbookPage::scrollToDive(const QString &diveId, qsizetype index)
{
    const int row = m_model->rowOf(diveId);
    QScrollBar *bar = m_list->verticalScrollBar();
    if (row >= 0) {
        // The row's top at 12 % of the part of the viewport under the toolbar.
        const QRect rect = m_list->visualRect(m_model->index(row));
        const int below = m_list->viewport()->height() - LogbookToolbar::kHeight;
        const int target
            = bar->value() + rect.top() - LogbookToolbar::kHeight - int(0.12 * std::max(0, below - rect.height()));
        animateScrollTo(target, 240, QEasingCurve::OutQuad);
        return;
    }
    if (index >= 0)
        animateScrollTo(int(index) * 88, 240, QEasingCurve::OutQuad);
}

// ---- The add actions ----
//
// Each opens its page through the shell's destinations and reloads the page
// as the page's data may have changed: the editors when they saved, the
// group sheet always, the buddies sheet when the page is still there. The
// smart groupings change dives the globe shows too, so the globe reloads
// first.

QCoro::Task<void> LogbookPage::addTrip()
{
    if (!m_destinations)
        co_return;
    QPointer<LogbookPage> self(this);
    const bool saved = co_await m_destinations->openTripEditor(this, m_api, m_state->session(), std::nullopt);
    if (self && saved)
        co_await self->m_state->load();
}

QCoro::Task<void> LogbookPage::addCategory()
{
    if (!m_destinations)
        co_return;
    QPointer<LogbookPage> self(this);
    const bool saved = co_await m_destinations->openCategoryEditor(this, m_api, m_state->session(), std::nullopt);
    if (self && saved)
        co_await self->m_state->load();
}

QCoro::Task<void> LogbookPage::addOperator()
{
    if (!m_destinations)
        co_return;
    QPointer<LogbookPage> self(this);
    const bool saved = co_await m_destinations->openOperatorEditor(this, m_api, m_state->session());
    if (self && saved)
        co_await self->m_state->load();
}

QCoro::Task<void> LogbookPage::addMedia()
{
    if (!m_destinations)
        co_return;
    QPointer<LogbookPage> self(this);
    const bool saved = co_await m_destinations->openMediaEditor(this, m_api, m_state->session());
    if (self && saved)
        co_await self->m_state->load();
}

QCoro::Task<void> LogbookPage::addGroup()
{
    if (!m_destinations)
        co_return;
    QPointer<LogbookPage> self(this);
    QList<BuddyLinkItem> accepted = groupInviteCandidates(m_state->buddyLinks());
    co_await m_destinations->openCreateGroup(this, m_api, m_state->session(), std::move(accepted));
    if (self)
        co_await self->m_state->load();
}

QCoro::Task<void> LogbookPage::openSmartTrip()
{
    if (!m_destinations)
        co_return;
    QPointer<LogbookPage> self(this);
    // The catalogue holds the trips other divers share too: those are theirs to fill.
    QList<CatalogGroup> trips;
    for (const CatalogGroup &group : m_state->catalog()) {
        if (group.isTrip() && !group.shared)
            trips.append(group);
    }
    const bool applied
        = co_await m_destinations->openSmartTripDialog(this, m_api, m_state->session(), m_state->dives(), trips);
    if (!self || !applied)
        co_return;
    co_await self->m_state->reloadAfterChange();
}

QCoro::Task<void> LogbookPage::openSmartDiveGroup()
{
    if (!m_destinations)
        co_return;
    QPointer<LogbookPage> self(this);
    const bool applied
        = co_await m_destinations->openSmartDiveGroupDialog(this, m_api, m_state->session(), m_state->dives());
    if (!self || !applied)
        co_return;
    co_await self->m_state->reloadAfterChange();
}

QCoro::Task<void> LogbookPage::openBuddiesLinkSection()
{
    if (!m_destinations)
        co_return;
    QPointer<LogbookPage> self(this);
    co_await m_destinations->openBuddiesSheet(this, m_api, m_state->session(), 0);
    if (self)
        co_await self->m_state->load();
}

QCoro::Task<void> LogbookPage::openSlideshow()
{
    if (!m_destinations)
        co_return;
    // From the toolbar: the whole logbook.
    const SlideshowSelection whole;
    co_await m_destinations->openSlideshowWizard(this, m_api, m_state->session(), whole);
}

QCoro::Task<void> LogbookPage::openPrint()
{
    if (!m_destinations)
        co_return;
    // Without ids: the whole logbook.
    const QStringList diveIds;
    const QStringList siteIds;
    co_await m_destinations->openPrintWizard(this, m_api, m_state->session(), diveIds, siteIds);
}
