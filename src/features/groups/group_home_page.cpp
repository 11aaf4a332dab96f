// The group page itself: its backdrop, the parts brought up to what it holds,
// the tab bar, the loads, and how the page opens over the window.

#include "features/groups/group_home_page.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "features/groups/group_home_sections.h"
#include "l10n/ui_copy.h"
#include "shell/app_window.h"
#include "theme/atmosphere_backdrop.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/theme_controller.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_spinner.h"
#include "widgets/editor_sheet.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"
#include "widgets/satellite_chip.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The page comes in over the window in a short fade where the window runs
// animations; the effect goes when the fade ends, so the page paints
// straight again.
void fadeIn(QWidget *page, const QWidget *context)
{
    // The cast gives null when the window is not an AppWindow, and the fade then runs; only an
    // AppWindow with its animations turned off skips it.
    const auto *root = qobject_cast<const AppWindow *>(context->window());
    if (root && !root->animationsEnabled())
        return;
    auto *effect = new QGraphicsOpacityEffect(page);
    // Set before the animation starts, so a paint that comes before its first step does not flash
    // the page at full strength.
    effect->setOpacity(0);
    page->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(220);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    QObject::connect(fade, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

bool groupPageIsDark(const QWidget *widget)
{
    const ThemeController *theme = ThemeScope::maybeOf(widget);
    // Without a controller the answer is false, so a widget outside a theme counts as light.
    return theme && theme->brightness() == Brightness::Dark;
}

QLabel *groupHomeLabel(const QString &text, const QColor &colour, int pixelSize, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The text is shown letter for letter: a name such as "<b>Reef</b>" keeps its angle brackets
    // and is not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    // HexArgb keeps the colour's alpha, which the plain name would drop: red at alpha 128 is
    // written as #80ff0000.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name(QColor::HexArgb)));
    return label;
}

GroupHomeBox::GroupHomeBox(QColor fill, QColor border, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(std::move(fill))
    , m_border(std::move(border))
    , m_radius(radius)
{ }

void GroupHomeBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on the path, so the box is drawn half a pixel in. On a widget 100
    // wide the path runs from 0.5 to 99.5 and the line covers 0 to 100; on the bare edges its
    // outer half would be cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, m_radius, m_radius);
    painter.fillPath(path, m_fill);
    if (m_bar) {
        // The clip rounds the strip's left corners with the box; the restore lifts it again, so
        // that the border below is drawn in its full width.
        painter.save();
        painter.setClipPath(path);
        painter.fillRect(QRectF(0, 0, 3, height()), kTeal);
        painter.restore();
    }
    if (m_border.alpha() > 0) {
        painter.setPen(QPen(m_border, 1));
        painter.drawPath(path);
    }
}

GroupHomePage::GroupHomePage(
    HttpKestrovaneApi &api, Session session, QString groupId, std::optional<GroupCard> seed, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_groupId(std::move(groupId))
{
    setObjectName(QStringLiteral("group-home-page"));
    setAttribute(Qt::WA_StyledBackground, false);
    // With a matching seed the page starts on the card and not on the waiting state; m_loading
    // then stays false through the first load, because load sets it only while there is no group.
    if (seed && seed->id == m_groupId) {
        m_group = std::move(seed);
        m_loading = false;
    }
    // The page's own backdrop hides whatever lies below it.
    m_backdrop = new AtmosphereBackdrop(this);
    // The backdrop is in no layout. Its place below the content is set here, and its size follows
    // the page only through resizeEvent and showEvent.
    m_backdrop->lower();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("group-home-content"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new OverlayGlassFrame(content, QStringLiteral("group-home-bevel")));
    // The load sets its flags before it first waits: the first build shows
    // the lists' spinners.
    [[maybe_unused]] QCoro::Task<void> loading = load();
    // Built at once, so the page has content before the event loop turns. The pass that load may
    // have queued still comes later and replaces only what its keys, or a request for a full
    // rebuild, call for.
    rebuild();
}

void GroupHomePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
}

void GroupHomePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_backdrop->setGeometry(rect());
    // Built before the page joined the window: take the theme it shows in.
    rebuildAllSoon();
}

void GroupHomePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuildAllSoon();
}

void GroupHomePage::rebuildSoon()
{
    // Many changes in one turn share a single pass: the state is read when the pass runs, not when
    // it is asked for, so a later change in the same turn is included.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the build, so a change made while the parts are being built can queue a
        // further pass.
        m_rebuildQueued = false;
        rebuild();
    });
}

void GroupHomePage::rebuildAllSoon()
{
    // The part keys hold data only, neither theme nor language, so without this flag a pass would
    // find them equal and keep the old colours and texts. The flag stays set until rebuild takes
    // it, even if the pass was already queued by a plain rebuildSoon.
    m_rebuildAll = true;
    rebuildSoon();
}

bool GroupHomePage::BodyKey::operator==(const BodyKey &other) const
{
    // A tile reads a link's id, status and peer; the rest is the chat's own.
    const auto sameLink = [](const BuddyLinkItem &a, const BuddyLinkItem &b) {
        return a.id == b.id && a.status == b.status && a.peerUserId == b.peerUserId;
    };
    // Written out by hand, unlike the other two keys: a field added to BodyKey counts only once it
    // is compared here as well, and until then a change in it would leave the old body standing.
    // The four-iterator std::equal also tells apart link lists of different lengths.
    return tabId == other.tabId && groupId == other.groupId && membership == other.membership
        && viewerStatus == other.viewerStatus && frozen == other.frozen && modules == other.modules
        && waitingForList == other.waitingForList && members == other.members
        && std::equal(links.begin(), links.end(), other.links.begin(), other.links.end(), sameLink)
        && events == other.events && eventCovers == other.eventCovers && posts == other.posts
        && postCovers == other.postCovers;
}

GroupHomePage::BodyKey GroupHomePage::bodyKey(const GroupCard &group, const QString &tabId) const
{
    BodyKey key;
    key.tabId = tabId;
    key.groupId = group.id;
    key.membership = group.membership;
    key.viewerStatus = group.viewerStatus;
    key.frozen = group.frozen;
    key.modules = group.modules;
    // Only what the shown tab reads goes into the key, so events that arrive while the members are
    // shown build nothing.
    if (tabId == QLatin1String("members")) {
        // True only while there is nothing to show. A reload over 12 members keeps this false
        // before and after, so the body stays; a first load that ends with an empty list goes from
        // true to false, and that change alone replaces the spinner.
        key.waitingForList = m_loadingLists && m_members.isEmpty();
        key.members = m_members;
        key.links = m_buddyLinks;
    } else if (tabId == QLatin1String("events")) {
        key.waitingForList = m_loadingLists && m_events.isEmpty();
        key.events = m_events;
        key.eventCovers = m_eventCovers;
    } else {
        const QList<GroupPost> &posts = tabId == QLatin1String("news") ? m_newsPosts : m_threads;
        key.waitingForList = m_loadingLists && posts.isEmpty();
        key.posts = posts;
        // News and discussions share one map of covers, so a discussion's cover that arrives while
        // the news tab is shown changes this key too.
        key.postCovers = m_postCovers;
    }
    return key;
}

void GroupHomePage::replacePart(QPointer<QWidget> &part, QWidget *replacement, int index)
{
    // deleteLater leaves the old part alive until the event loop turns. Hiding it and taking it
    // out of the layout now keeps it from showing beside its replacement and frees its index.
    if (part) {
        part->hide();
        m_parts->removeWidget(part);
        part->deleteLater();
    }
    part = replacement;
    // A null replacement only removes the part, and is not counted as a build.
    if (!replacement)
        return;
    m_parts->insertWidget(index, replacement);
    // Shown now, not on the layout's later turn: the part may be replaced
    // again before that turn, and the one replaced must not be the one that
    // shows.
    replacement->show();
    ++m_builds;
}

void GroupHomePage::rebuild()
{
    // Taken and cleared in one step, so the full rebuild happens once and a request made during
    // this pass counts for the next one.
    const bool all = std::exchange(m_rebuildAll, false);
    if (all && m_tiles) {
        // Made in the old theme or language: made anew.
        m_tiles->hide();
        m_tiles->deleteLater();
        m_tiles = nullptr;
        m_tileEntries.clear();
    }
    // No cover yet and an empty cover both become empty bytes, so going from one to the other
    // decodes nothing.
    const QByteArray coverBytes = m_coverBytes.value_or(QByteArray());
    if (coverBytes != m_coverPictureBytes) {
        m_coverPictureBytes = coverBytes;
        // A broken picture decodes to nothing and leaves the navy fill.
        m_coverPicture = m_coverPictureBytes.isEmpty()
            ? CoverPicture()
            : CoverPicture(decodePicture(m_coverPictureBytes, {.cover = QSize(960, 256)}));
    }
    if (m_loading || m_error || !m_group) {
        // Two levels of optional: m_waitingKey itself is empty when no waiting state stands, an
        // inner none is the spinner, and an inner text is that error. While loading, an earlier
        // error does not count.
        const std::optional<QString> waitingKey = m_loading ? std::nullopt : m_error;
        // The same spinner or error is left standing, so repeated passes during a load do not
        // start the spinner afresh.
        if (m_waiting && !all && m_waitingKey == waitingKey)
            return;
        if (m_scroll) {
            m_scroll->hide();
            m_scroll->deleteLater();
            m_scroll = nullptr;
            // A plain pointer into the scroll area's column, which does not clear itself as the
            // QPointers do, so it is reset by hand.
            m_parts = nullptr;
            m_cardKey.reset();
            m_tabsKey.reset();
            m_bodyKey.reset();
        }
        if (m_waiting) {
            m_waiting->hide();
            m_waiting->deleteLater();
        }
        m_waiting = waitingBody();
        m_waitingKey = waitingKey;
        m_column->addWidget(m_waiting);
        m_waiting->show();
        ++m_builds;
        return;
    }
    if (m_waiting) {
        m_waiting->hide();
        m_waiting->deleteLater();
        m_waiting = nullptr;
        m_waitingKey.reset();
    }
    if (!m_scroll) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("group-home-scroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget;
        m_parts = new QVBoxLayout(list);
        m_parts->setContentsMargins(12, 12, 12, 16);
        m_parts->setSpacing(12);
        // The stretch goes in first and the parts are inserted before it, so they keep to the top
        // when the page is taller than its content.
        m_parts->addStretch(1);
        scroll->setWidget(list);
        // The backdrop shows through: plain transparent grounds, no style
        // sheet, which would be matched against every widget of the page.
        scroll->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        list->setAutoFillBackground(false);
        m_scroll = scroll;
        m_column->addWidget(scroll);
        scroll->show();
        // A new column holds no parts. A key left from an earlier column could match the present
        // state and leave its place empty.
        m_cardKey.reset();
        m_tabsKey.reset();
        m_bodyKey.reset();
    }
    // Replacing a part can move the scroll bar, so the position is read before the first
    // replacement and put back after the last.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    const GroupCard group = *m_group;
    const QList<GroupHomeTab> tabs = visibleTabs();
    // The selection is an index, and a reload may have left fewer tabs than it was chosen from. It
    // has to be brought into range before tabs.at(m_tab) below, which requires a valid index.
    m_tab = groupClampedTab(m_tab, tabs.size());

    const CardKey cardKey{group, m_coverPictureBytes, m_coverBusy};
    // An empty optional is unequal to any key, so the first pass builds the card without a case of
    // its own.
    if (all || m_cardKey != cardKey) {
        replacePart(m_cardPart, identityCard(group), 0);
        m_cardKey = cardKey;
    }
    if (tabs.isEmpty()) {
        // With no tab to show, only the card stays. The keys are reset with the parts, so tabs
        // that come back are built even if they are the same as before.
        replacePart(m_bodyPart, nullptr, 0);
        replacePart(m_tabsPart, nullptr, 0);
        m_tabsKey.reset();
        m_bodyKey.reset();
    } else {
        TabsKey tabsKey;
        for (const GroupHomeTab &tab : tabs)
            tabsKey.ids.append(tab.id);
        tabsKey.selected = m_tab;
        if (all || m_tabsKey != tabsKey) {
            // The parts are handled from top to bottom, which is what makes the fixed indexes
            // hold. With card, tabs and body at 0, 1 and 2, removing the old bar moves the body to
            // 1, and inserting the new bar at 1 moves it back to 2.
            replacePart(m_tabsPart, tabBar(tabs), 1);
            m_tabsKey = tabsKey;
        }
        const QString tabId = tabs.at(m_tab).id;
        BodyKey key = bodyKey(group, tabId);
        if (all || m_bodyKey != key) {
            replacePart(m_bodyPart, tabBody(group, tabId), 2);
            m_bodyKey = std::move(key);
        }
    }
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget *GroupHomePage::waitingBody()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("group-home-waiting"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(8, 8, 8, 8);
    // The waiting state has its own way back, so the page can be left while it loads and after it
    // failed.
    auto *back = new IconButton(MaterialIcon::arrowBack, 8, body);
    back->setObjectName(QStringLiteral("group-home-back"));
    back->setToolTip(UiCopy::t("back"));
    back->setAccessibleName(UiCopy::t("back"));
    connect(back, &QAbstractButton::clicked, this, &GroupHomePage::closePage);
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addStretch(1);
    if (m_loading) {
        auto *spin = new BusySpinner(28, 2, surfaces.accent, body);
        spin->setObjectName(QStringLiteral("group-home-spinner"));
        column->addWidget(spin, 0, Qt::AlignHCenter);
    } else {
        QLabel *error = groupHomeLabel(m_error.value_or(QString()), surfaces.mutedInk, 14, QFont::Normal, body);
        error->setObjectName(QStringLiteral("group-home-error"));
        error->setAlignment(Qt::AlignCenter);
        column->addWidget(error);
    }
    column->addStretch(1);
    return body;
}

QWidget *GroupHomePage::tabBar(const QList<GroupHomeTab> &tabs)
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    auto *group = new SatelliteChipGroup(strip);
    group->setObjectName(QStringLiteral("group-home-tabs"));
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        auto *chip = new SatelliteChip(UiCopy::t(tabs.at(i).labelKey));
        chip->setObjectName(QStringLiteral("group-home-tab-") + tabs.at(i).id);
        chip->setAccessibleName(chip->label());
        chip->setSelected(int(i) == m_tab);
        // Copied into the handler, as the loop variable is gone by the time of a tap. The index
        // stays right because a change in the tabs' ids builds a new bar with new handlers.
        const int index = int(i);
        chip->setOnTap([this, index] {
            if (m_tab == index)
                return;
            m_tab = index;
            // Queued and not built here, so the bar that holds the tapped chip is not replaced
            // while its handler still runs. The new index changes both the bar's key and the
            // body's.
            rebuildSoon();
        });
        group->addChip(chip);
    }
    row->addWidget(group);
    row->addStretch(1);
    return strip;
}

QWidget *GroupHomePage::spinner()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("group-home-list-spinner"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 16, 0, 16);
    column->addWidget(new BusySpinner(24, 2, VelkoSurfaces::target(this).accent, box), 0, Qt::AlignHCenter);
    return box;
}

QWidget *GroupHomePage::tabBody(const GroupCard &group, const QString &tabId)
{
    if (tabId == QLatin1String("members"))
        return membersBody(group);
    if (tabId == QLatin1String("events"))
        return eventsBody(group);
    // Any id other than the three tested shows the discussions. bodyKey divides the ids in the
    // same way, and the two must agree, or a body would be compared by lists it does not show.
    return postsBody(group, tabId == QLatin1String("news"));
}

void GroupHomePage::closePage()
{
    OverlayHost::close(this);
}

void GroupHomePage::toast(const QString &text, const QString &key)
{
    // Without an overlay host there is nowhere to show the text, and it is dropped.
    if (OverlayHost *host = OverlayHost::of(this)) {
        Toast toast;
        toast.text = text;
        toast.key = key;
        host->showToast(std::move(toast));
    }
}

QCoro::Task<void> GroupHomePage::load()
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty())
        co_return;
    // The page can be closed during any await below. The guard is tested before any member is
    // touched, and so comes before m_loads in each check.
    QPointer<GroupHomePage> self(this);
    // Each load takes a number. A later load makes this one outdated, and it then stops at its
    // next check without applying its answer.
    const quint64 load = m_loads.start();
    // A reload keeps showing what the page has until the answers come: only
    // the waiting state, an error and an empty list's spinner change now.
    const bool changesNow = !m_group || m_error || m_members.isEmpty() || m_events.isEmpty() || m_newsPosts.isEmpty()
        || m_threads.isEmpty();
    if (!m_group)
        m_loading = true;
    m_error.reset();
    m_loadingLists = true;
    if (changesNow)
        rebuildSoon();
    // Copied into the coroutine's own frame, so the call does not lean on members of a page that
    // may go while it waits.
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    const QString groupId = m_groupId;
    std::optional<QString> failure;
    try {
        const GroupCard card = co_await api->getGroup(token, groupId);
        if (!self || !m_loads.isNewest(load))
            co_return;
        // The cover's bytes are dropped only when the card names another picture; a reload with
        // the same cover keeps showing it while it is fetched again.
        const std::optional<QString> previousCover = m_group ? m_group->coverMediaId : std::nullopt;
        if (card.coverMediaId != previousCover)
            m_coverBytes.reset();
        m_group = card;
        m_loading = false;
        // The card is shown as soon as it arrives, without waiting for the lists.
        rebuildSoon();
        // Not awaited, so slow links do not hold up the lists; letting go of the task does not
        // stop it.
        [[maybe_unused]] QCoro::Task<void> links = loadBuddyLinks(token);
        const std::optional<QString> coverId = card.coverMediaId;
        QTimer::singleShot(0, this, [this, load, token, coverId] {
            [[maybe_unused]] QCoro::Task<void> t = hydrateGroupCover(load, token, coverId);
        });
        co_await loadLists(load, token, card);
        if (!self || !m_loads.isNewest(load))
            co_return;
        // Started only after the lists are in, since the covers to fetch are found by going
        // through them. With the page as the timer's context, the call is dropped if the page goes
        // first.
        QTimer::singleShot(
            0, this, [this, load, token] { [[maybe_unused]] QCoro::Task<void> t = hydrateItemCovers(load, token); });
    } catch (...) {
        // The exception can be read only inside the handler, so its text is taken here and acted
        // on below.
        failure = humanizeApiError(std::current_exception());
    }
    // The failure of an outdated load is dropped, so it cannot put an error over what a newer one
    // brought.
    if (!failure || !self || !m_loads.isNewest(load))
        co_return;
    // On success loadLists clears this; a failed getGroup never reaches it, and without this line
    // the empty lists would keep their spinners.
    m_loadingLists = false;
    // A seed counts as a group here, so a first load that fails over a seed gives a toast and not
    // the error state.
    if (m_group) {
        rebuildSoon();
        toast(*failure, QStringLiteral("group-home-failed"));
        co_return;
    }
    m_loading = false;
    m_error = failure;
    rebuildSoon();
}

QCoro::Task<void> GroupHomePage::loadLists(quint64 load, QString token, GroupCard card)
{
    QPointer<GroupHomePage> self(this);
    // All four go out at once and are awaited together.
    QCoro::Task<void> members = loadMembers(load, token, card);
    QCoro::Task<void> events = loadEvents(load, token, card);
    QCoro::Task<void> news = loadNews(load, token, card);
    QCoro::Task<void> threads = loadThreads(load, token, card);
    // The order of the awaits does not matter. Each loader catches its own failed call, so one
    // list that fails does not keep the others from arriving.
    co_await members;
    co_await events;
    co_await news;
    co_await threads;
    if (!self || !m_loads.isNewest(load))
        co_return;
    // Cleared after the slowest of the four, so an empty list keeps its spinner until then. The
    // loaders ask for no rebuild themselves; the pass queued here shows what they stored.
    m_loadingLists = false;
    rebuildSoon();
}

QCoro::Task<void> GroupHomePage::loadMembers(quint64 load, QString token, GroupCard card)
{
    // The member list is asked for only by an active member. Otherwise it is emptied, so a viewer
    // who has left no longer sees the old one. No guard is needed in this branch, as nothing has
    // been awaited yet.
    if (!card.isActive() || !groupModuleEnabled(card, QStringLiteral("members"))) {
        if (m_loads.isNewest(load))
            m_members.clear();
        co_return;
    }
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    try {
        const GroupMemberListPage page = co_await api->listGroupMembers(token, card.id);
        if (self && m_loads.isNewest(load))
            m_members = page.items;
    } catch (...) {
        // The tab keeps what it had.
    }
}

QCoro::Task<void> GroupHomePage::loadEvents(quint64 load, QString token, GroupCard card)
{
    // Unlike the members, events depend on the module alone, not on the viewer's membership; news
    // and discussions do the same.
    if (!groupModuleEnabled(card, QStringLiteral("events"))) {
        if (m_loads.isNewest(load))
            m_events.clear();
        co_return;
    }
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    try {
        const GroupPaged<GroupEvent> page = co_await api->listGroupEvents(token, card.id);
        if (self && m_loads.isNewest(load))
            m_events = page.items;
    } catch (...) { }
}

QCoro::Task<void> GroupHomePage::loadNews(quint64 load, QString token, GroupCard card)
{
    if (!groupModuleEnabled(card, QStringLiteral("news"))) {
        if (m_loads.isNewest(load))
            m_newsPosts.clear();
        co_return;
    }
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    try {
        const GroupPaged<GroupPost> page = co_await api->listGroupPosts(token, card.id, QStringLiteral("news"));
        if (self && m_loads.isNewest(load))
            m_newsPosts = page.items;
    } catch (...) { }
}

QCoro::Task<void> GroupHomePage::loadThreads(quint64 load, QString token, GroupCard card)
{
    if (!groupModuleEnabled(card, QStringLiteral("discussions"))) {
        if (m_loads.isNewest(load))
            m_threads.clear();
        co_return;
    }
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    try {
        // The module is called "discussions" but the post kind "discussion"; the two strings are
        // not interchangeable.
        const GroupPaged<GroupPost> page = co_await api->listGroupPosts(token, card.id, QStringLiteral("discussion"));
        if (self && m_loads.isNewest(load))
            m_threads = page.items;
    } catch (...) { }
}

QCoro::Task<void> GroupHomePage::loadBuddyLinks(QString token)
{
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    try {
        const QList<BuddyLinkItem> links = co_await api->listBuddyLinks(token);
        if (!self)
            co_return;
        // Stricter than the body key, as it also compares names and pictures. A buddy's new name
        // alone queues a pass, but that pass leaves the members' body in place, because the key
        // does not hold the name.
        const bool same = std::equal(links.begin(), links.end(), m_buddyLinks.begin(), m_buddyLinks.end(),
            [](const BuddyLinkItem &a, const BuddyLinkItem &b) {
                return a.id == b.id && a.status == b.status && a.peerUserId == b.peerUserId
                    && a.peerDisplayName == b.peerDisplayName && a.avatarBytes == b.avatarBytes;
            });
        m_buddyLinks = links;
        // The same links show the same chat marks: nothing to build again.
        if (!same)
            rebuildSoon();
    } catch (...) {
        // The chat marks and candidates stay as they were.
    }
}

QCoro::Task<std::optional<QByteArray>> GroupHomePage::cardBytes(QString accessToken, QString mediaId)
{
    // Nothing of the page is used after the await, so this needs no guard; the caller has to check
    // whether the page is still there.
    HttpKestrovaneApi *api = &m_api;
    try {
        const std::optional<QByteArray> bytes
            = co_await api->getMediaBytes(accessToken, mediaId, QStringLiteral("card"));
        if (bytes && !bytes->isEmpty()) {
            std::optional<QByteArray> found = bytes;
            co_return found;
        }
    } catch (...) { }
    co_return std::nullopt;
}

QCoro::Task<void> GroupHomePage::hydrateItemCovers(quint64 load, QString token)
{
    // The fetches are all started before the first await, so the lists cannot change while they
    // are walked. After that only this local vector is used, which is why no guard is needed here.
    std::vector<QCoro::Task<void>> fetches;
    for (const GroupEvent &event : m_events) {
        if (event.coverMediaId)
            fetches.push_back(hydrateItemCover(load, token, *event.coverMediaId, event.id, true));
    }
    for (const QList<GroupPost> *posts : {&m_newsPosts, &m_threads}) {
        for (const GroupPost &post : *posts) {
            if (post.coverMediaId)
                fetches.push_back(hydrateItemCover(load, token, *post.coverMediaId, post.id, false));
        }
    }
    for (QCoro::Task<void> &fetch : fetches)
        co_await fetch;
}

QCoro::Task<void> GroupHomePage::hydrateItemCover(
    quint64 load, QString token, QString mediaId, QString itemId, bool event)
{
    QPointer<GroupHomePage> self(this);
    const std::optional<QByteArray> bytes = co_await cardBytes(token, mediaId);
    // A picture that is missing or failed leaves the cover shown so far in place.
    if (!self || !bytes || !m_loads.isNewest(load))
        co_return;
    const QHash<QString, QByteArray> &shown = event ? m_eventCovers : m_postCovers;
    // The same bytes again, as after most reloads of an unchanged item, neither copy the map nor
    // queue a pass.
    if (const auto found = shown.constFind(itemId); found != shown.constEnd() && *found == *bytes)
        co_return;
    QHash<QString, QByteArray> covers = event ? m_eventCovers : m_postCovers;
    covers.insert(itemId, *bytes);
    if (event)
        m_eventCovers = covers;
    else
        m_postCovers = covers;
    rebuildSoon();
}

QCoro::Task<void> showGroupHomePage(
    HttpKestrovaneApi &api, QWidget *context, QString groupId, Session session, std::optional<GroupCard> seed)
{
    // Without a host the task completes at once and no page is made.
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        co_return;
    // The page keeps a reference to the api, which therefore has to outlive it; the other
    // arguments are moved in.
    auto *page = new GroupHomePage(api, std::move(session), std::move(groupId), std::move(seed));
    // The context is passed along because the new page has no parent yet: its own window() would
    // be the page itself, not the AppWindow that knows whether animations run.
    fadeIn(page, context);
    const OverlayOptions options = overlayGlassOptions();
    co_await host->open(page, options);
}
