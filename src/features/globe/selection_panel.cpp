/*
 * Shows what is picked on the globe as a scrolling column: counts, the card of the site, cluster
 * or place, the season strip, and a tab of dives, nearby sites or shared dives. The controller's
 * changed signal enters at onSelectionChanged(), which compares text signatures of what is shown
 * with what would be shown, and then either rebuilds the column or swaps just the counts and the
 * tab. After that syncLoads() starts the requests the selection still lacks; their replies land in
 * members and redraw through refreshTab() or the season strip. Coroutines recheck the panel and
 * their key after waiting.
 */
#include "features/globe/selection_panel.h"

#include "api/http_api.h"
#include "auth/sign_in_clock.h"
#include "data/checked_round.h"
#include "data/countries.h"
#include "data/format.h"
#include "data/logbook_prefs.h"
#include "features/globe/nearby_operators.h"
#include "features/globe/state/nearby_sites.h"
#include "features/globe/state/selection_cards_text.h"
#include "l10n/ui_copy.h"
#include "location/tripadvisor.h"
#include "map/marker_clusters.h"
#include "shell/app_window.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_spinner.h"
#include "widgets/country_flag.h"
#include "widgets/flow_layout.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/panel_picker.h"
#include "widgets/remote_photo.h"
#include "widgets/season_strip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

GlassPanel *card(const QString &key, QWidget *parent)
{
    auto *panel = new GlassPanel(0, parent);
    panel->setObjectName(key);
    panel->setRadii(CornerRadii::all(16));
    panel->setFillRole(&VelkoSurfaces::chipFill);
    return panel;
}

// The box carries the key and its label the key with "-text" added, so both can be found. The
// value is also the accessible name, as the icon says nothing to a screen reader.
QWidget *panelChip(char16_t icon, const QString &value, const QString &key, QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(parent);
    auto *box = new GlassPanel(0, parent);
    box->setObjectName(key);
    box->setRadii(CornerRadii::all(12));
    box->setFillRole(&VelkoSurfaces::chipFill);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(6);
    row->addWidget(materialIconLabel(icon, 16, kTeal, box));
    QLabel *label = plainTextLabel(key + QStringLiteral("-text"), value, 12, QFont::Normal, surfaces.ink, box);
    label->setWordWrap(false);
    row->addWidget(label);
    box->setAccessibleName(value);
    return box;
}

// Both styles come out equally high: the filled button has 7px of padding and no border, the
// outlined one 6px plus a 1px border. Change one and the other has to follow, or buttons in one
// row stop lining up.
QPushButton *cardButton(
    const QString &key, const char *textKey, std::optional<char16_t> icon, bool filled, QWidget *parent)
{
    auto *button = new QPushButton(UiCopy::t(textKey), parent);
    button->setObjectName(key);
    button->setAccessibleName(button->text());
    button->setCursor(Qt::PointingHandCursor);
    if (icon) {
        button->setIcon(materialIcon(*icon, filled ? QColor(Qt::white) : kTeal, 16));
        button->setIconSize(QSize(16, 16));
    }
    button->setStyleSheet(filled ? QStringLiteral("QPushButton { background: #14B8A6; color: white; border: none; "
                                                  "border-radius: 16px; padding: 7px 14px; font-weight: 600; }")
                                 : QStringLiteral("QPushButton { color: #14B8A6; border: 1px solid #14B8A6; "
                                                  "border-radius: 16px; padding: 6px 12px; }"));
    return button;
}

// A button whose size is that of the row it holds: a plain button measures
// only its own text, and a short panel would squeeze the row to a line.
class RowButton : public QPushButton
{
public:
    using QPushButton::QPushButton;
    // Until a layout is set the button measures itself like a plain one; diveCell() sets the
    // layout right after making it.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
    }
};

} // namespace

// The clock may be null, and then the system's is used. The last step runs the selection handler
// by hand, because a selection made before the panel existed sends no further signal.
SelectionPanel::SelectionPanel(
    HttpKestrovaneApi &api, Session session, GlobeSelectionController &selection, QWidget *parent, SignInClock *clock)
    : QWidget(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_selection(selection)
    , m_clock(clock ? *clock : SignInClock::system())
{
    setObjectName(QStringLiteral("selection-panel"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 12, 12, 12);
    // Below the globe on a narrow window the panel is short: its cards scroll.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("selection-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_column->addWidget(m_scroll);
    // Finishes what restoreScroll() could not do at once, since fresh content gets its height
    // later. With 300 pending and a range that grows to 120, the bar is clamped to 120 and the
    // wish stays; when the range reaches 450 the bar goes to 300 and the wish is cleared. Without
    // the reset, a later change of height would pull the diver back.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (m_pendingScroll < 0)
            return;
        m_scroll->verticalScrollBar()->setValue(m_pendingScroll);
        if (max >= m_pendingScroll)
            m_pendingScroll = -1;
    });
    connect(&m_selection, &GlobeSelectionController::changed, this, &SelectionPanel::onSelectionChanged);
    onSelectionChanged();
}

// Qt deletes the widgets that have a parent. rebuild() takes the centres, the season strip and the
// member picker out of the old content, and whichever of them the current selection has no place
// for has no parent at this point and would leak.
SelectionPanel::~SelectionPanel()
{
    // What waits outside the panel between two selections.
    for (QWidget *kept : {static_cast<QWidget *>(m_operators.data()), static_cast<QWidget *>(m_seasonStrip.data()),
             static_cast<QWidget *>(m_picker.data())}) {
        if (kept && !kept->parent())
            delete kept;
    }
}

// Loads that were skipped for want of a token left their key unset, so syncLoads() finds them
// still open and starts them with the new session. The centres hold a session of their own and are
// told separately.
void SelectionPanel::setSession(Session session)
{
    m_session = std::move(session);
    if (m_operators)
        m_operators->setSession(m_session);
    syncLoads();
}

void SelectionPanel::changeEvent(QEvent *event)
{
    // The cards take their inks when they are built: a new theme builds them again.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuild();
    QWidget::changeEvent(event);
}

void SelectionPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A panel shown only now asks for what it lacks.
    syncLoads();
}

void SelectionPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Too narrow to read anything: the panel stays empty.
    m_scroll->setVisible(width() >= 200);
}

// Chooses the cheapest redraw. A changed head signature rebuilds the whole column; otherwise the
// counts and the tab each check their own signature. Clearing the selection takes the first path
// too: the signature becomes empty, differs from the one shown, and rebuild() removes the content.
void SelectionPanel::onSelectionChanged()
{
    // A buddy's site has no dives of the diver's own: its shared dives show.
    if (const SiteSelection *site = m_selection.siteSelection()) {
        if (site->layer == QLatin1String("other") && m_tab == PanelTab::Timeline) {
            m_tab = PanelTab::Buddies;
            syncTabChips();
        }
    }
    // The controller announces every change, a new marker snapshot of each
    // move of the globe too: only what shows something else is built again.
    if (!m_content || headSignature() != m_headShown) {
        rebuild();
    } else {
        refreshStats();
        refreshTab();
    }
    syncLoads();
}

namespace {

// Appends the parts of a marker that its row shows, so two lists of markers can be compared as
// text. Absent optional values count as empty strings, which keeps the number of parts per marker
// fixed.
void addPanelMarkerKey(QStringList &parts, const GlobeMarker &marker)
{
    parts << marker->siteId << marker->label << marker->layer << QString::number(marker->diveCount)
          << QString::number(marker->clustered) << marker->photoUrl.value_or(QString())
          << (marker->lastDiveAt ? marker->lastDiveAt->toString(Qt::ISODateWithMs) : QString()) << marker.sourceLabel();
}

// Twelve significant digits hide rounding noise: 0.1 + 0.2 gives "0.3", not a new signature. For a
// coordinate in degrees that still tells apart places far closer than a pin is wide.
QString panelNumber(double value)
{
    return QString::number(value, 'g', 12);
}

} // namespace

// Names which thing is picked, without its details. When a site's dive count goes from 3 to 4,
// headSignature() changes and the column is rebuilt, but the identity stays "site|" plus its id,
// and rebuild() uses that to keep the scroll and the lists. A place has no id here, so its country
// code and label stand in.
QString SelectionPanel::shownIdentity() const
{
    if (!m_selection.selection())
        return {};
    const GlobeSelection &picked = *m_selection.selection();
    if (const auto *site = std::get_if<SiteSelection>(&picked))
        return QStringLiteral("site|") + site->siteId;
    if (const auto *cluster = std::get_if<ClusterSelection>(&picked))
        return QStringLiteral("cluster|") + cluster->siteId;
    const auto &region = std::get<RegionSelection>(picked);
    return QStringLiteral("region|") + region.countryCode + u'|' + region.label;
}

// Joins everything the close button, the cards and the season strip draw from the selection. A
// value that a card shows but that is missing here would go stale on screen, because
// onSelectionChanged() would see no difference. The language and the ink stand for texts and
// theme. The separator is a control character, so that "1" and "23" do not read the same as "12"
// and "3".
QString SelectionPanel::headSignature() const
{
    if (!m_selection.selection())
        return {};
    QStringList parts{UiCopy::boundLanguage(), VelkoSurfaces::target(this).ink.name(QColor::HexArgb)};
    const GlobeSelection &picked = *m_selection.selection();
    if (const auto *site = std::get_if<SiteSelection>(&picked)) {
        // The resolved photo is compared as well as the site's own, because it is looked up with
        // the markers in view: a later snapshot can bring a picture while the selection itself
        // stays the same.
        parts << QStringLiteral("site") << site->siteId << site->layer << panelNumber(site->position.latitude)
              << panelNumber(site->position.longitude) << site->name << QString::number(site->diveCount)
              << (site->lastDive ? site->lastDive->toString(Qt::ISODateWithMs) : QString())
              << site->photo.value_or(QString()) << site->countryCode.value_or(QString())
              << site->region.value_or(QString()) << site->buddyName.value_or(QString())
              << resolvedSitePhoto(*site, &m_selection.worldMarkers()).value_or(QString());
    } else if (const auto *cluster = std::get_if<ClusterSelection>(&picked)) {
        // The resolved and provisional flags decide between spinner, message and member list in
        // buildClusterCard(), so a flip of either has to rebuild the card even when the members
        // look alike. An absent cluster level is written as -1.
        parts << QStringLiteral("cluster") << cluster->siteId << QString::number(cluster->count)
              << panelNumber(cluster->position.latitude) << panelNumber(cluster->position.longitude) << cluster->label
              << QString::number(cluster->diveCount) << cluster->clusterId.value_or(QString())
              << QString::number(cluster->clusterLevel.value_or(-1)) << cluster->countryCode.value_or(QString())
              << cluster->region.value_or(QString()) << cluster->memberSiteIds.join(u',')
              << cluster->expandBbox.value_or(QString()) << QString::number(cluster->membersUnavailable)
              << QString::number(cluster->resolved) << QString::number(m_selection.clusterMembersProvisional());
        for (const GlobeMarker &member : m_selection.clusterMembers())
            addPanelMarkerKey(parts, member);
    } else {
        const auto &region = std::get<RegionSelection>(picked);
        parts << QStringLiteral("region") << region.countryCode << panelNumber(region.position.latitude)
              << panelNumber(region.position.longitude) << region.label << region.placeKind
              << QString::number(region.siteCount) << region.bbox.value_or(QString());
        for (const GlobeMarker &preview : region.previewMarkers)
            addPanelMarkerKey(parts, preview);
    }
    // The area's box decides whether the season strip is there at all, so it belongs to the head
    // for every kind of selection.
    parts << areaSeasonBboxOf(m_selection).value_or(QString());
    return parts.join(QChar(0x1F));
}

// Follows the three branches of buildStats(). For a site or a place the counts come from the
// selection, so the head signature covers them; for a cluster they come from the markers in view
// and change as the globe moves, while the head stays as it is.
QString SelectionPanel::statsSignature() const
{
    if (!m_selection.selection())
        return {};
    // A site and a place count themselves (in the head); a cluster counts the
    // diver's own markers in view.
    if (!std::holds_alternative<ClusterSelection>(*m_selection.selection()))
        return headSignature();
    const OwnStats stats = ownStats(m_selection.worldMarkers());
    return QStringList{UiCopy::boundLanguage(), QString::number(stats.sites), QString::number(stats.dives),
        QString::number(stats.countries)}
        .join(QChar(0x1F));
}

// Has to cover whatever the builder of the current tab reads, since refreshTab() does nothing
// while this text stays equal. A new input to buildTimeline(), buildNearbySites() or
// buildBuddies() needs a part here too.
QString SelectionPanel::tabSignature() const
{
    if (!m_selection.selection())
        return {};
    QStringList parts{QString::number(int(m_tab)), UiCopy::boundLanguage(),
        VelkoSurfaces::target(this).ink.name(QColor::HexArgb), shownIdentity()};
    const GlobeSelection &picked = *m_selection.selection();
    const SiteSelection *site = m_selection.siteSelection();
    switch (m_tab) {
    case PanelTab::Timeline:
        // The rows are not compared one by one: m_divesVersion goes up whenever a reply is stored,
        // and stands for them.
        parts << (site ? site->layer : QString()) << QString::number(m_divesLoading) << QString::number(m_divesVersion)
              << m_divesFor.value_or(QString());
        break;
    case PanelTab::Sites: {
        // The same origin, exclusion and extra markers as in buildNearbySites(). If the two drift
        // apart, the list on screen and the signature describe different rows.
        LatLng origin;
        QString excluded;
        QList<GlobeMarker> extra;
        if (site) {
            origin = site->position;
            excluded = site->siteId;
        } else if (const auto *cluster = std::get_if<ClusterSelection>(&picked)) {
            origin = cluster->position;
            excluded = cluster->siteId;
            extra = m_selection.clusterMembers();
        } else if (const auto *region = std::get_if<RegionSelection>(&picked)) {
            origin = region->position;
            extra = region->previewMarkers;
        }
        for (const GlobeMarker &near : nearbySites(excluded, extra, origin, m_selection.worldMarkers()))
            addPanelMarkerKey(parts, near);
        break;
    }
    case PanelTab::Buddies:
        parts << QString::number(m_session.emailVerified)
              << QString::number(m_selection.skippedLayers().contains(QStringLiteral("other")))
              << QString::number(m_sharedBusy) << QString::number(m_divesVersion) << m_sharedFor.value_or(QString());
        for (const GlobeMarker &marker : m_selection.worldMarkers()) {
            // The same filter as in buildBuddies(): single sites of the buddies' layer. Moves of
            // the globe that change just the diver's own markers leave this tab alone.
            if (marker->layer == QLatin1String("other") && marker->clustered == 1)
                addPanelMarkerKey(parts, marker);
        }
        break;
    }
    return parts.join(QChar(0x1F));
}

// Clicking a checkable chip toggles it, so a click on the current tab would leave it unchecked;
// setting the three chips from m_tab puts that right. setChecked() does not emit clicked, so this
// cannot run back into setTab().
void SelectionPanel::syncTabChips()
{
    if (!m_content)
        return;
    for (const auto &[key, chipTab] : {std::pair{"panel-tab-timeline", PanelTab::Timeline},
             std::pair{"panel-tab-sites", PanelTab::Sites}, std::pair{"panel-tab-buddies", PanelTab::Buddies}}) {
        if (auto *chipButton = m_content->findChild<QPushButton *>(QLatin1String(key)))
            chipButton->setChecked(chipTab == m_tab);
    }
}

// Swaps the chips in place, which leaves the cards, the tab and the scroll untouched while the
// globe moves. Nothing happens when the signature is the one already shown.
void SelectionPanel::refreshStats()
{
    if (!m_content || !m_stats || !m_selection.selection())
        return;
    const QString stats = statsSignature();
    if (stats == m_statsShown)
        return;
    auto *column = static_cast<QVBoxLayout *>(m_content->layout());
    QWidget *fresh = buildStats(m_content);
    // replaceWidget() hands back the layout item of the old widget, which now belongs to the
    // caller and is deleted here. The widget itself is not part of that and goes separately below.
    delete column->replaceWidget(m_stats, fresh);
    m_stats->hide();
    m_stats->deleteLater();
    m_stats = fresh;
    m_statsShown = stats;
}

// The bar clamps to its present range. If 300 is asked for while the new content still measures
// nothing, the bar reads 0, and 300 is kept as pending for the range handler in the constructor.
// If the bar took the value, -1 says that nothing is left to do.
void SelectionPanel::restoreScroll(int value)
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    bar->setValue(value);
    m_pendingScroll = bar->value() == value ? -1 : value;
}

// m_tab is set before the signal, so a listener that asks tab() gets the new one. refreshTab()
// comes before syncLoads(), as a load that starts there redraws the tab again with its spinner.
// The jump comes last, because refreshTab() has just restored the old scroll.
void SelectionPanel::setTab(PanelTab tab)
{
    m_tab = tab;
    emit tabChanged(tab);
    // Only the tab changes: the panel keeps its place in the scroll.
    syncTabChips();
    refreshTab();
    syncLoads();
    if (tab == PanelTab::Sites)
        jumpToTop();
}

void SelectionPanel::jumpToTop()
{
    // A pending scroll has to go first: otherwise the next change of the range would move the bar
    // away from the top again.
    m_pendingScroll = -1;
    m_scroll->verticalScrollBar()->setValue(0);
}

// Starts what the selection lacks and may be called as often as one likes. Each loader writes its
// key (site or box) before its first wait, so a second call finds the key equal and asks nothing.
// A hidden panel loads nothing; showEvent() catches up.
void SelectionPanel::syncLoads()
{
    if (!isVisible() || !m_selection.selection())
        return;
    if (const SiteSelection *site = m_selection.siteSelection()) {
        if (m_divesFor != site->siteId) {
            jumpToTop();
            [[maybe_unused]] auto dives = loadDives(site->siteId);
        }
        // Shared dives are asked for when their tab is open and the address is confirmed, so
        // browsing sites on the other tabs costs one dive request per site instead of two.
        if (m_tab == PanelTab::Buddies && m_sharedFor != site->siteId && m_session.emailVerified) {
            [[maybe_unused]] auto shared = loadShared(site->siteId);
        }
    }
    // An area without a box leaves the last season and its key in place; coming back to the same
    // box then needs no request.
    const std::optional<QString> box = areaSeasonBboxOf(m_selection);
    if (box && m_seasonFor != box) {
        [[maybe_unused]] auto season = loadSeason(*box);
    }
}

// Loads the diver's dives at one site. m_divesFor serves as the claim: pick site A, then B before
// A's reply, and m_divesFor is B, so A's rows are dropped. The id is taken by value because the
// selection it came from may be gone by the time the reply arrives.
QCoro::Task<void> SelectionPanel::loadDives(QString siteId)
{
    // Without a token nothing is asked, and a later session asks again.
    if (!m_session.accessToken)
        co_return;
    m_divesFor = siteId;
    m_divesLoading = true;
    refreshTab();
    // The panel can be deleted while the request is out. After the wait no member may be touched
    // before this pointer has been tested.
    QPointer self(this);
    const QString token = *m_session.accessToken;
    const std::optional<QString> filter = siteId;
    try {
        const DiveListResult result = co_await m_api.listDives(token, 20, 0, false, filter);
        // Gone, or another site picked while the list came.
        if (!self || m_divesFor != siteId)
            co_return;
        m_dives = result.items;
        m_total = result.total;
    } catch (...) {
        // A failed request ends as an empty list. The key stays set, so syncLoads() does not ask
        // again on each move of the globe; picking another site and returning does.
        if (!self || m_divesFor != siteId)
            co_return;
        m_dives.clear();
        m_total = 0;
    }
    // Raised before refreshTab(), which would otherwise compare signatures that do not yet speak
    // of the new rows.
    ++m_divesVersion;
    m_divesLoading = false;
    refreshTab();
}

// The counterpart of loadDives() for what buddies share, told apart by the fourth argument of
// listDives(). It has its own key and busy flag, so the two can be under way at once, while both
// raise the same version counter.
QCoro::Task<void> SelectionPanel::loadShared(QString siteId)
{
    if (!m_session.accessToken)
        co_return;
    m_sharedFor = siteId;
    m_sharedBusy = true;
    refreshTab();
    QPointer self(this);
    const QString token = *m_session.accessToken;
    const std::optional<QString> filter = siteId;
    try {
        const DiveListResult result = co_await m_api.listDives(token, 20, 0, true, filter);
        if (!self || m_sharedFor != siteId)
            co_return;
        m_shared = result.items;
    } catch (...) {
        if (!self || m_sharedFor != siteId)
            co_return;
        // The rows of the site before are still in m_shared here, so a failure has to clear them
        // or they would show under the new site's key.
        m_shared.clear();
    }
    ++m_divesVersion;
    m_sharedBusy = false;
    refreshTab();
}

// Loads the season of one box. The strip sits outside the tab, so the result goes straight to it
// and no signature is involved. It may not exist yet or no longer be shown; m_season and
// m_seasonBusy keep the state for rebuild(), which passes them to a new strip.
QCoro::Task<void> SelectionPanel::loadSeason(QString bbox)
{
    if (!m_session.accessToken)
        co_return;
    m_seasonFor = bbox;
    m_seasonBusy = true;
    // The strip gets the season it had together with the busy flag, since the new one is not there
    // yet.
    if (m_seasonStrip)
        m_seasonStrip->setSeason(m_season, true);
    QPointer self(this);
    const QString token = *m_session.accessToken;
    std::optional<SiteSeason> season;
    try {
        season = co_await m_api.getGlobeSeason(token, bbox);
    } catch (...) {
        // An empty season instead of none: the load is over, even if it brought nothing.
        season = SiteSeason::empty();
    }
    // Gone, or the area changed while the season came.
    if (!self || m_seasonFor != bbox)
        co_return;
    // Reached by the request whose box is still wanted. An overtaken one leaves above without
    // clearing the busy flag, because that flag now belongs to the newer request.
    m_season = std::move(season);
    m_seasonBusy = false;
    if (m_seasonStrip)
        m_seasonStrip->setSeason(m_season, false);
}

// Opens a dive in the editor and, once it is saved, refreshes the globe and the list. The dive is
// a copy: the cell that was clicked and the list it came from can both be replaced while the
// editor is open.
QCoro::Task<void> SelectionPanel::openOwnDive(DiveListItem dive)
{
    ShellDestinations *destinations = ShellDestinations::of(this);
    if (!destinations)
        co_return;
    DiveEditorRequest request;
    request.sites = m_selection.worldMarkers();
    request.siteId = dive.siteId;
    request.siteLabel = dive.siteName;
    request.existingDiveId = dive.id;
    request.seed = dive;
    QPointer self(this);
    const bool saved = co_await destinations->openDiveEditor(this, m_api, m_session, std::move(request));
    if (!self || !saved)
        co_return;
    // The markers carry dive counts and last dates, so they are asked for again along with the
    // rows.
    m_selection.requestReload();
    if (m_selection.siteSelection()) {
        // Dropping the key makes syncLoads() treat the dives as not loaded. Without this the ids
        // would match and the edited dive would keep its old values in the list.
        m_divesFor.reset();
        syncLoads();
    }
}

// Returns the one widget of centres, made at first need and pointed at the picked place. It comes
// without a parent or from its last place; the caller puts it into a layout, which adopts it.
// Making a new one per rebuild would lose its results and ask the directory again. A site also
// passes its id; a cluster or a place has none to give.
NearbyOperators *SelectionPanel::operatorsFor(const GlobeSelection &picked)
{
    if (!m_operators)
        m_operators = new NearbyOperators(m_api, m_session, QString(), m_clock);
    NearbyOrigin origin;
    if (const auto *site = std::get_if<SiteSelection>(&picked)) {
        origin = {site->position.latitude, site->position.longitude, site->siteId};
    } else if (const auto *cluster = std::get_if<ClusterSelection>(&picked)) {
        origin = {cluster->position.latitude, cluster->position.longitude, std::nullopt};
    } else if (const auto *region = std::get_if<RegionSelection>(&picked)) {
        origin = {region->position.latitude, region->position.longitude, std::nullopt};
    }
    // The same place again (a rebuilt selection of the same site) asks nothing.
    m_operators->setOrigin(origin);
    return m_operators;
}

namespace {

// The typed searches, open lists and list scrolls of the panel's pickers by key.
QHash<QString, PanelPickerBase::ViewState> panelPickerStates(const QWidget *root)
{
    QHash<QString, PanelPickerBase::ViewState> states;
    if (!root)
        return states;
    // States are filed under the picker's object name, so a picker without a name is left out and
    // loses its search when the tab is built again.
    for (const PanelPickerBase *picker : root->findChildren<PanelPickerBase *>()) {
        if (!picker->objectName().isEmpty())
            states.insert(picker->objectName(), picker->viewState());
    }
    return states;
}

// A picker that had no namesake before keeps the way it was built, and states whose picker is gone
// are ignored.
void restorePanelPickerStates(const QWidget *root, const QHash<QString, PanelPickerBase::ViewState> &states)
{
    if (!root)
        return;
    for (PanelPickerBase *picker : root->findChildren<PanelPickerBase *>()) {
        const auto found = states.constFind(picker->objectName());
        if (found != states.constEnd())
            picker->restoreViewState(*found);
    }
}

} // namespace

// Builds the column from nothing. The order matters: what should survive is read and taken out of
// the old content first, then that content goes, then the new one is filled, and the signatures
// are noted last. Called while nothing is selected, it stops after the clearing.
void SelectionPanel::rebuild()
{
    // The same selection built again keeps its scroll and what its lists show.
    const bool same = m_content && shownIdentity() == m_identityShown && m_tab == m_tabBuilt;
    const int scroll = same ? m_scroll->verticalScrollBar()->value() : 0;
    const QHash<QString, PanelPickerBase::ViewState> pickers
        = same ? panelPickerStates(m_tabHost.data()) : QHash<QString, PanelPickerBase::ViewState>();
    // Cleared up front, because with no selection the function returns early; empty is also what
    // the signature functions give then, so shown and current agree.
    m_headShown.clear();
    m_statsShown.clear();
    m_tabShown.clear();
    m_identityShown.clear();
    // A picker of the cluster still picked moves over to the new card.
    const ClusterSelection *cluster
        = m_selection.selection() ? std::get_if<ClusterSelection>(&*m_selection.selection()) : nullptr;
    // Taken out whether it is wanted or not: left inside, it would be deleted with the old content
    // even though its cluster is still picked.
    if (m_picker)
        m_picker->setParent(nullptr);
    if (m_picker && (!cluster || cluster->siteId != m_pickerCluster)) {
        m_picker->deleteLater(); // a tap on one of its rows may have led here
        m_picker = nullptr;
    }
    m_tabHost = nullptr;
    // The centres and the season outlive the content, so the same place or
    // box asks nothing again.
    for (QWidget *kept : {static_cast<QWidget *>(m_operators.data()), static_cast<QWidget *>(m_seasonStrip.data())}) {
        if (kept)
            kept->setParent(nullptr);
    }
    // The old content may hold the button whose click led here: it goes
    // once the click is done.
    if (m_content) {
        // takeWidget() gives the content back to the panel. Without it, the later setWidget()
        // would delete the old content on the spot, perhaps inside the click handler of one of its
        // own buttons.
        m_scroll->takeWidget();
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
        m_content = nullptr;
    }
    if (!m_selection.selection())
        return;
    // Under the panel from the start, so its parts find the window's theme.
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *close = new QPushButton(m_content);
    close->setObjectName(QStringLiteral("selection-close"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(materialIcon(MaterialIcon::close, VelkoSurfaces::target(this).ink, 20));
    close->setAccessibleName(UiCopy::t("close"));
    close->setToolTip(UiCopy::t("close"));
    // Clearing the selection comes back through the changed signal into rebuild(), which removes
    // this very button; that is why old content is deleted later and not at once.
    connect(close, &QPushButton::clicked, this, [this] { m_selection.clear(); });
    column->addWidget(close, 0, Qt::AlignRight);
    m_stats = buildStats(m_content);
    column->addWidget(m_stats);
    const GlobeSelection &picked = *m_selection.selection();
    if (const auto *site = std::get_if<SiteSelection>(&picked)) {
        column->addWidget(buildSiteCard(*site, m_content));
        // A site shows its centres under its card on every tab.
        column->addWidget(operatorsFor(picked));
    } else if (const auto *group = std::get_if<ClusterSelection>(&picked)) {
        column->addWidget(buildClusterCard(*group, m_content));
    } else if (const auto *region = std::get_if<RegionSelection>(&picked)) {
        column->addWidget(buildPlaceCard(*region, m_content));
    }
    const std::optional<QString> box = areaSeasonBboxOf(m_selection);
    if (box) {
        if (!m_seasonStrip) {
            SeasonStrip::Texts texts;
            texts.littleData = UiCopy::t("littleSeasonDataArea");
            texts.tooWide = UiCopy::t("zoomForSeason");
            // Evaluated whenever the strip asks, so a change of the setting or of the window
            // counts without building the strip anew. In a window that is no AppWindow the
            // animations are on.
            const auto animationsOn = [this] {
                const auto *window = qobject_cast<const AppWindow *>(this->window());
                return !window || window->animationsEnabled();
            };
            m_seasonStrip = new SeasonStrip(
                QStringLiteral("area-season"), QStringLiteral("area-season-life"), animationsOn, texts);
            connect(m_seasonStrip, &SeasonStrip::taxonClicked, this, [this](const TaxonHit &taxon) {
                // The card loads the full taxon itself; the strip does not wait for it.
                if (ShellDestinations *destinations = ShellDestinations::of(this)) [[maybe_unused]]
                    auto card = destinations->openTaxonCard(window(), m_api, m_session, taxon);
            });
            // syncLoads() runs after the rebuild, so at this point the season on hand may belong
            // to another box. Then the strip starts out busy, until loadSeason() has the right
            // one.
            m_seasonStrip->setSeason(m_season, m_seasonBusy || m_seasonFor != box);
        }
        column->addWidget(m_seasonStrip);
    }
    column->addWidget(buildTabBar(m_content));
    // The tab gets a host of its own, so refreshTab() can replace what is inside without finding
    // its place in the column again.
    m_tabHost = new QWidget(m_content);
    m_tabHost->setObjectName(QStringLiteral("selection-tab-content"));
    auto *tabColumn = new QVBoxLayout(m_tabHost);
    tabColumn->setContentsMargins(0, 0, 0, 0);
    tabColumn->addWidget(buildTabContent(m_tabHost));
    column->addWidget(m_tabHost);
    // Takes up the spare height, so that in a tall panel the cards stay together at the top.
    column->addStretch(1);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // the scroll area fills what it holds
    // Noted after the build, from the state that was just drawn. From here on onSelectionChanged()
    // and refreshTab() compare against these.
    m_headShown = headSignature();
    m_statsShown = statsSignature();
    m_tabShown = tabSignature();
    m_identityShown = shownIdentity();
    m_tabBuilt = m_tab;
    if (same) {
        // The lists come before the scroll, because an open or a closed list changes the height
        // the scroll position refers to.
        restorePanelPickerStates(m_tabHost.data(), pickers);
        restoreScroll(scroll);
    }
}

// Needs a selection, which its two callers check. A site shows a dash where its country is
// unknown, while a place leaves the country chip out. What is read here has to stay in step with
// statsSignature().
QWidget *SelectionPanel::buildStats(QWidget *parent)
{
    auto *chips = new QWidget(parent);
    chips->setObjectName(QStringLiteral("selection-stats"));
    auto *flow = new FlowLayout(chips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // The word is a copy key, and null means the value stands alone: 3 with "dives" becomes the
    // number, a blank and the translated word, while a country code is shown as it is.
    const auto add = [&](char16_t icon, const QString &value, const char *word, const char *key) {
        const QString shown = word ? value + QLatin1Char(' ') + UiCopy::t(word) : value;
        flow->addWidget(panelChip(icon, shown, QStringLiteral("selection-stat-") + QLatin1String(key), chips));
    };
    const GlobeSelection &picked = *m_selection.selection();
    if (const auto *site = std::get_if<SiteSelection>(&picked)) {
        add(MaterialIcon::scubaDiving, QString::number(site->diveCount), site->diveCount == 1 ? "dive" : "dives",
            "dives");
        const QString code = site->countryCode.value_or(QString());
        add(MaterialIcon::flag, code.isEmpty() ? QStringLiteral("—") : code, nullptr, "country");
    } else if (const auto *region = std::get_if<RegionSelection>(&picked)) {
        add(MaterialIcon::place, QString::number(region->siteCount), region->siteCount == 1 ? "site" : "locations",
            "sites");
        if (!region->countryCode.isEmpty())
            add(MaterialIcon::flag, region->countryCode, nullptr, "country");
    } else {
        const OwnStats stats = ownStats(m_selection.worldMarkers());
        add(MaterialIcon::place, QString::number(stats.sites), stats.sites == 1 ? "site" : "locations", "sites");
        add(MaterialIcon::scubaDiving, QString::number(stats.dives), stats.dives == 1 ? "dive" : "dives", "dives");
        add(MaterialIcon::flag, QString::number(stats.countries), stats.countries == 1 ? "country" : "countries",
            "countries");
    }
    return chips;
}

// The site is a reference into the controller's selection, which the next pick replaces. The
// button handlers below therefore capture copies, and a late click still acts on the site the card
// shows.
QWidget *SelectionPanel::buildSiteCard(const SiteSelection &site, QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    GlassPanel *box = card(QStringLiteral("selection-site-card"), parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const std::optional<QString> photo = resolvedSitePhoto(site, &m_selection.worldMarkers());
    auto *fallback = new QWidget;
    fallback->setObjectName(QStringLiteral("selection-site-photo-fallback"));
    fallback->setAutoFillBackground(true);
    QPalette palette = fallback->palette();
    palette.setColor(QPalette::Window, surfaces.panelBorder);
    fallback->setPalette(palette);
    auto *fallbackLayout = new QVBoxLayout(fallback);
    fallbackLayout->addWidget(
        materialIconLabel(MaterialIcon::scubaDiving, 36, surfaces.mutedInk, fallback), 0, Qt::AlignCenter);
    auto *header = new RemotePhoto(photo, 600, fallback, box);
    header->setObjectName(QStringLiteral("selection-site-photo"));
    // The height depends on whether there is a photo address, not on whether the picture arrives,
    // so the card does not jump while it loads.
    header->setFixedHeight(siteCardHeaderHeight(photo.has_value()));
    header->setCornerRadius(16);
    column->addWidget(header);

    auto *body = new QWidget(box);
    auto *lines = new QVBoxLayout(body);
    lines->setContentsMargins(14, 14, 14, 14);
    lines->setSpacing(0);
    QLabel *title
        = plainTextLabel(QStringLiteral("selection-site-title"), site.name, 18, QFont::Bold, surfaces.ink, body);
    lines->addWidget(title);
    if (site.layer == QLatin1String("other")) {
        lines->addSpacing(4);
        const QString buddy = site.buddyName && !site.buddyName->isEmpty()
            ? UiCopy::t("buddyNamed", {{"name", *site.buddyName}})
            : UiCopy::t("buddy");
        lines->addWidget(
            plainTextLabel(QStringLiteral("selection-site-buddy"), buddy, 13, QFont::DemiBold, surfaces.ink, body));
    }
    // Joins what is known: region "Algarve" with code "PT" reads "Algarve, PT", either alone
    // stands without a comma, and with neither the row is left out.
    QStringList place;
    if (site.region && !site.region->isEmpty())
        place.append(*site.region);
    if (site.countryCode && !site.countryCode->isEmpty())
        place.append(*site.countryCode);
    if (!place.isEmpty()) {
        lines->addSpacing(4);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        if (site.countryCode) {
            auto *flag = new CountryFlag(body);
            flag->setFlagSize(14);
            flag->setFlag(*site.countryCode);
            row->addWidget(flag);
            row->addSpacing(6);
        }
        row->addWidget(materialIconLabel(MaterialIcon::place, 14, surfaces.mutedInk, body));
        row->addSpacing(4);
        row->addWidget(plainTextLabel(QStringLiteral("selection-site-place"), place.join(QStringLiteral(", ")), 12,
                           QFont::Normal, surfaces.mutedInk, body),
            1);
        lines->addLayout(row);
    }
    lines->addSpacing(12);
    auto *facts = new QWidget(body);
    auto *factFlow = new FlowLayout(facts, 16, 8);
    factFlow->setContentsMargins(0, 0, 0, 0);
    // One icon and text pair as a widget of its own, so that a narrow panel wraps between facts
    // and not between an icon and its text.
    const auto fact = [&](char16_t icon, const QString &value, const QString &key) {
        auto *item = new QWidget(facts);
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(materialIconLabel(icon, 16, kTeal, item));
        QLabel *label = plainTextLabel(key, value, 13, QFont::Normal, surfaces.ink, item);
        label->setWordWrap(false);
        row->addWidget(label);
        factFlow->addWidget(item);
    };
    // A catalogue site without dives says so in words. On the other layers a zero goes through the
    // ordinary count text.
    const QString dives = site.layer == QLatin1String("external") && site.diveCount == 0
        ? UiCopy::t("notDivedYet")
        : diveCountText(site.diveCount);
    fact(MaterialIcon::scubaDiving, dives, QStringLiteral("selection-site-dives"));
    // The time is turned to local before formatting, as the date can differ: 23:30 UTC on the 4th
    // is already the 5th at UTC+2.
    if (site.lastDive)
        fact(MaterialIcon::event, formatDate(site.lastDive->toLocalTime()), QStringLiteral("selection-site-last-dive"));
    lines->addWidget(facts);
    lines->addSpacing(12);

    auto *buttons = new QWidget(body);
    auto *buttonFlow = new FlowLayout(buttons, 8, 8);
    buttonFlow->setContentsMargins(0, 0, 0, 0);
    QPushButton *open
        = cardButton(QStringLiteral("site-detail-open"), "diveMoreAboutSite", MaterialIcon::info, false, buttons);
    QPushButton *focus
        = cardButton(QStringLiteral("view-on-map"), "viewOnGlobe", MaterialIcon::myLocation, false, buttons);
    QPushButton *route
        = cardButton(QStringLiteral("site-route"), "directions", MaterialIcon::directions, false, buttons);
    QPushButton *tripadvisor
        = cardButton(QStringLiteral("site-tripadvisor"), "tripadvisorOpen", MaterialIcon::openInNew, false, buttons);
    QPushButton *logDive = cardButton(QStringLiteral("log-dive-here"), "logDiveHere", std::nullopt, true, buttons);
    for (QPushButton *button : {open, focus, route, tripadvisor, logDive})
        buttonFlow->addWidget(button);
    lines->addWidget(buttons);
    column->addWidget(body);

    // The card does not wait for what its buttons open or launch.
    connect(open, &QPushButton::clicked, this, [this, site] {
        if (ShellDestinations *destinations = ShellDestinations::of(this)) {
            // The markers are read at the click and not when the card was built, so the site page
            // gets those in view by then.
            [[maybe_unused]] auto page
                = destinations->openSiteCard(this, m_api, m_session, site, m_selection.worldMarkers());
        }
    });
    connect(focus, &QPushButton::clicked, this, [this, site] { m_selection.requestFocus(site.position); });
    connect(route, &QPushButton::clicked, this, [this, site] {
        if (ShellDestinations *destinations = ShellDestinations::of(this)) {
            [[maybe_unused]] auto launch
                = destinations->openSiteDirections(this, site.name, site.position.latitude, site.position.longitude);
        }
    });
    connect(tripadvisor, &QPushButton::clicked, this, [site] {
        // The country is looked up at the click, in the language bound then. A missing or unknown
        // code leaves the name empty, and the search goes by the site's name.
        const WorldCountry *country = site.countryCode ? countryByCode(*site.countryCode) : nullptr;
        const QString countryName = country ? country->nameFor(UiCopy::boundLanguage()) : QString();
        [[maybe_unused]] auto launch = openTripadvisor(countryName, site.name);
    });
    connect(logDive, &QPushButton::clicked, this, [this, site] {
        ShellDestinations *destinations = ShellDestinations::of(this);
        if (!destinations)
            return;
        DiveEditorRequest request;
        request.sites = m_selection.worldMarkers();
        request.siteId = site.siteId;
        request.siteLabel = site.name;
        // A new dive: no existing id and no seed dive as in openOwnDive(), just the site and the
        // wish to fill the form from it.
        request.prefillFromSite = true;
        [[maybe_unused]] auto editor = destinations->openDiveEditor(this, m_api, m_session, std::move(request));
    });
    return box;
}

// Title and subtitle are there at once; below them comes a spinner while members load, a line when
// they cannot be had, or the list. The first two return early, and a picker kept by rebuild() then
// stays without a parent, held by m_picker until a later card takes it in or the destructor
// deletes it.
QWidget *SelectionPanel::buildClusterCard(const ClusterSelection &cluster, QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    GlassPanel *box = card(QStringLiteral("selection-cluster-card"), parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    const QList<GlobeMarker> &members = m_selection.clusterMembers();
    // The controller knows how many sites the cluster stands for until real members came.
    const qint64 count = m_selection.clusterSiteCount();

    // clusterDisplayLabel() works on a marker, so the selection is dressed up as one. This marker
    // is used for the title alone and joins no list.
    GlobeMarkerFields fields;
    fields.siteId = cluster.siteId;
    fields.layer = QStringLiteral("own");
    fields.position = cluster.position;
    fields.label = cluster.label;
    fields.clustered = cluster.count;
    fields.clusterLevel = cluster.clusterLevel;
    fields.countryCode = cluster.countryCode;
    fields.region = cluster.region;
    column->addWidget(plainTextLabel(QStringLiteral("selection-cluster-title"),
        clusterDisplayLabel(GlobeMarker(fields)), 18, QFont::Bold, surfaces.ink, box));
    column->addSpacing(6);
    const QString subtitle = cluster.membersUnavailable
        ? UiCopy::t("clusterMembersUnavailable")
        : UiCopy::t("sitesInThisArea", {{"count", QString::number(count)}});
    column->addWidget(plainTextLabel(
        QStringLiteral("selection-cluster-subtitle"), subtitle, 13, QFont::Normal, surfaces.mutedInk, box));
    column->addSpacing(8);

    // While the members load the controller holds the picked pin alone as a
    // stand-in; the card waits for the real list.
    const bool loading = !cluster.membersUnavailable && !cluster.resolved;
    if (loading && (members.isEmpty() || m_selection.clusterMembersProvisional())) {
        column->addSpacing(12);
        auto *spinner = new BusySpinner(20, 2, surfaces.accent, box);
        spinner->setObjectName(QStringLiteral("selection-cluster-busy"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addSpacing(12);
        return box;
    }
    // A member request that failed leaves the picked pin alone standing in:
    // it is no member to list.
    const bool standInOnly = cluster.resolved && m_selection.clusterMembersProvisional();
    // Members that came before the cluster was marked unavailable are still listed; the message is
    // for having none to show.
    if ((cluster.membersUnavailable && members.isEmpty()) || standInOnly) {
        column->addWidget(plainTextLabel(QStringLiteral("selection-cluster-unavailable"),
            UiCopy::t("clusterMembersUnavailable"), 13, QFont::Normal, surfaces.mutedInk, box));
        return box;
    }
    const QString title = UiCopy::t("nSites", {{"count", QString::number(count)}});
    // The cast holds because m_picker is set in one place, further down in this function, with
    // exactly this type.
    auto *picker = static_cast<PanelPicker<GlobeMarker> *>(m_picker.data());
    // The title is fixed when the picker is made, so it shows whether the picker still fits. If
    // the count goes from 12 to 14, or the language changes the wording, a new one is built and
    // the old search goes with it.
    if (picker && picker->options().title != title) {
        picker->deleteLater();
        picker = nullptr;
    }
    if (!picker) {
        PanelPickerBase::Options options;
        options.title = title;
        options.searchHint = UiCopy::t("searchDiveLocation");
        options.emptyText = UiCopy::t("noSitesForQuery");
        options.searchFieldKey = QStringLiteral("cluster-search");
        options.listKey = QStringLiteral("cluster-member-list");
        options.initiallyOpen = true;
        options.collapseThreshold = 6;
        options.maxListHeight = 240;
        options.showSearch = cluster.count > 1 || members.size() > 1;
        PanelPicker<GlobeMarker>::Describe describe;
        describe.labelOf = [](const GlobeMarker &marker) { return marker->label; };
        describe.subtitleOf = [](const GlobeMarker &marker) { return clusterMemberSubtitle(marker); };
        // Asks for the theme when a row is made instead of keeping a colour: this picker outlives
        // a rebuild, and a captured border would stay that of the old theme.
        describe.leadingOf = [this](const GlobeMarker &marker) -> QWidget * {
            return remoteCirclePhoto(VelkoSurfaces::target(this).panelBorder, MaterialIcon::place, marker->photoUrl);
        };
        describe.onTap = [this](const GlobeMarker &marker) {
            // The selection moves from the cluster to the site, so rebuild() runs while this
            // handler is still on the stack. It lets go of the picker with deleteLater(), which
            // keeps the row valid until the tap is done.
            m_selection.select(SiteSelection::fromMarker(marker), std::nullopt, true);
        };
        // Made without a parent, like the kept one, so that both reach the card the same way
        // through addWidget() below.
        picker = new PanelPicker<GlobeMarker>(std::move(options), std::move(describe));
        m_picker = picker;
        m_pickerCluster = cluster.siteId;
    }
    // Runs for a kept picker too: the rows are renewed while its search and its open state stay.
    picker->setItems(sortedClusterMembers(members));
    picker->setObjectName(QStringLiteral("selection-cluster-picker"));
    column->addWidget(picker);
    return box;
}

// The title falls back in steps: the localised label, then the country's name in the bound
// language, then the bare code. A place without a country code gets no flag.
QWidget *SelectionPanel::buildPlaceCard(const RegionSelection &region, QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    GlassPanel *box = card(QStringLiteral("selection-place-card"), parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    if (!region.countryCode.isEmpty()) {
        auto *flag = new CountryFlag(box);
        flag->setFlagSize(18);
        flag->setFlag(region.countryCode);
        row->addWidget(flag);
        row->addSpacing(8);
    }
    QString title = localizedPlaceLabel(region.countryCode, region.label, region.placeKind);
    if (title.isEmpty()) {
        const WorldCountry *country = countryByCode(region.countryCode);
        title = country ? country->nameFor(UiCopy::boundLanguage()) : region.countryCode;
    }
    row->addWidget(
        plainTextLabel(QStringLiteral("selection-place-title"), title, 18, QFont::Bold, surfaces.ink, box), 1);
    column->addLayout(row);
    column->addSpacing(6);
    column->addWidget(plainTextLabel(
        QStringLiteral("selection-place-line"), placeCardLine(region), 13, QFont::Normal, surfaces.mutedInk, box));
    return box;
}

// The object names have to match those in syncTabChips(), which finds the chips by them; a name
// changed here alone would leave its chip's checked state behind.
QWidget *SelectionPanel::buildTabBar(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("selection-tabs"));
    auto *flow = new FlowLayout(bar, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const struct
    {
        PanelTab tab;
        const char *textKey;
        const char *key;
    } tabs[] = {
        {PanelTab::Timeline, "timeline", "panel-tab-timeline"},
        {PanelTab::Sites, "panelSites", "panel-tab-sites"},
        {PanelTab::Buddies, "panelShared", "panel-tab-buddies"},
    };
    for (const auto &t : tabs) {
        auto *chipButton = new QPushButton(UiCopy::t(t.textKey), bar);
        chipButton->setObjectName(QString::fromLatin1(t.key));
        chipButton->setAccessibleName(chipButton->text());
        chipButton->setCheckable(true);
        chipButton->setChecked(t.tab == m_tab);
        chipButton->setCursor(Qt::PointingHandCursor);
        chipButton->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #14B8A6; border-radius: 14px; "
                                                 "padding: 5px 12px; color: #14B8A6; }"
                                                 "QPushButton:checked { background: #14B8A6; color: white; }"));
        const PanelTab tab = t.tab;
        connect(chipButton, &QPushButton::clicked, this, [this, tab] { setTab(tab); });
        flow->addWidget(chipButton);
    }
    return bar;
}

// Replaces the content of the tab when its signature changed, and returns otherwise, so the many
// calls from loads and marker snapshots cost little. Cards, counts and chips are not touched.
void SelectionPanel::refreshTab()
{
    if (!m_tabHost || !m_selection.selection())
        return;
    const QString shows = tabSignature();
    if (shows == m_tabShown)
        return;
    // The same tab of the same selection with new rows keeps what the diver
    // typed into its lists and where the panel was scrolled to.
    const bool same = m_tab == m_tabBuilt && shownIdentity() == m_identityShown;
    // Read before the old rows go, since the bar is clamped as the content shrinks. It is kept on
    // a change of tab too, whereas typed searches carry over within the same tab and selection.
    const int scroll = m_scroll->verticalScrollBar()->value();
    const QHash<QString, PanelPickerBase::ViewState> pickers
        = same ? panelPickerStates(m_tabHost.data()) : QHash<QString, PanelPickerBase::ViewState>();
    // For a cluster or a place the centres sit inside the tab and would be deleted with it, so
    // they are taken out. For a site their parent is m_content itself, under the card, and there
    // they stay.
    if (m_operators && m_operators->parent() && m_operators->parent() != m_content)
        m_operators->setParent(nullptr);
    auto *column = static_cast<QVBoxLayout *>(m_tabHost->layout());
    // takeAt() hands over the layout item, which is deleted right away. Its widget waits for the
    // event loop, as the click that led here may come from one of its rows.
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    column->addWidget(buildTabContent(m_tabHost));
    m_tabShown = shows;
    m_tabBuilt = m_tab;
    if (same)
        restorePanelPickerStates(m_tabHost.data(), pickers);
    restoreScroll(scroll);
}

// Returns a widget for each tab; the line after the switch serves a value outside the enum, so the
// callers can add the result to a layout without a test.
QWidget *SelectionPanel::buildTabContent(QWidget *parent)
{
    switch (m_tab) {
    case PanelTab::Timeline:
        return buildTimeline(parent);
    case PanelTab::Sites:
        return buildNearbySites(parent);
    case PanelTab::Buddies:
        return buildBuddies(parent);
    }
    return new QWidget(parent);
}

// Builds one dive row for both lists. A tappable one is a button that opens the editor and ends in
// a pencil; the other is a plain frame that names its owner instead. The handler keeps a copy of
// the dive, since the list may be replaced while the row is on screen.
QWidget *SelectionPanel::diveCell(const DiveListItem &dive, bool tappable, QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    QWidget *cell = nullptr;
    if (tappable) {
        auto *button = new RowButton(parent);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, dive] { [[maybe_unused]] auto open = openOwnDive(dive); });
        cell = button;
    } else {
        cell = new QFrame(parent);
    }
    cell->setObjectName(QStringLiteral("panel-dive-") + dive.id);
    // The rule is tied to the cell's own name, because a bare style would pass the border and the
    // background on to the labels inside.
    cell->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(cell->objectName(), surfaces.chipFill.name(QColor::HexArgb),
                                surfaces.panelBorder.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(0);
    const auto text = [&](const QString &key, const QString &value, int px, QFont::Weight weight, QColor colour) {
        QLabel *label = plainTextLabel(key, value, px, weight, colour, cell);
        // The labels lie on top of the button and would otherwise take the mouse, so that a click
        // on the text might not reach it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setWordWrap(false);
        return label;
    };
    if (dive.number) {
        row->addWidget(text(QStringLiteral("dive-cell-number"), QStringLiteral("#") + QString::number(*dive.number), 12,
            QFont::Normal, surfaces.mutedInk));
        row->addSpacing(8);
    }
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    const QString title = dive.siteName && !dive.siteName->isEmpty() ? *dive.siteName : UiCopy::t("dive");
    QLabel *titleLabel = text(QStringLiteral("dive-cell-title"), title, 14, QFont::DemiBold, surfaces.ink);
    // An unwrapped label asks for the full width of its text. The explicit minimum replaces that,
    // so a long site name gives way before depth and duration are pushed out of the panel.
    titleLabel->setMinimumWidth(40);
    lines->addWidget(titleLabel);
    QStringList parts;
    const QString owner = tappable ? QString() : dive.ownerName.value_or(QString());
    if (!owner.isEmpty())
        parts.append(UiCopy::t("buddyNamed", {{"name", owner}}));
    if (dive.startedAt.isValid())
        parts.append(
            QLocale(UiCopy::boundLanguage()).toString(dive.startedAt.toLocalTime().date(), QStringLiteral("MMM d")));
    lines->addWidget(text(
        QStringLiteral("dive-cell-line"), parts.join(QStringLiteral(" · ")), 12, QFont::Normal, surfaces.mutedInk));
    row->addLayout(lines, 1);
    row->addSpacing(8);
    const LogbookPrefs *prefs = LogbookPrefsScope::maybeOf(this);
    // Without logbook preferences in scope the depth is metric.
    const bool imperial = prefs && prefs->imperial();
    row->addWidget(text(
        QStringLiteral("dive-cell-depth"), formatDepth(dive.maxDepthM, imperial), 12, QFont::Normal, surfaces.ink));
    row->addSpacing(8);
    // Seconds become whole minutes: 2700 s / 60 gives "45 min". A dive without a duration shows a
    // dash, so the column does not look like zero minutes.
    const QString minutes = dive.durationS
        ? QString::number(clampedRound<qint64>(double(*dive.durationS) / 60.0)) + QStringLiteral(" min")
        : QStringLiteral("—");
    row->addWidget(text(QStringLiteral("dive-cell-duration"), minutes, 12, QFont::Normal, surfaces.ink));
    if (tappable) {
        row->addSpacing(4);
        QLabel *pencil = materialIconLabel(MaterialIcon::edit, 16, surfaces.mutedInk, cell);
        pencil->setObjectName(QStringLiteral("dive-cell-edit"));
        pencil->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(pencil);
    }
    cell->setAccessibleName(title + QStringLiteral(" · ") + parts.join(QStringLiteral(" · ")));
    return cell;
}

// The order of the tests carries the meaning: a buddy's site points to the other tab, an area asks
// for a site, and just then do loading and emptiness of the diver's own dives count. The spinner
// has to come before the empty test, as m_dives holds the earlier site's rows until the reply.
QWidget *SelectionPanel::buildTimeline(QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const auto muted = [&](const char *textKey) {
        return plainTextLabel(
            QStringLiteral("panel-timeline-empty"), UiCopy::t(textKey), 13, QFont::Normal, surfaces.mutedInk, parent);
    };
    const GlobeSelection &picked = *m_selection.selection();
    const auto *site = std::get_if<SiteSelection>(&picked);
    if (site && site->layer == QLatin1String("other"))
        return muted("sharedDivesUnderShared");
    // An area has no dives of one site: the diver picks one.
    if (!site)
        return muted("pickSiteForTimeline");
    if (m_divesLoading) {
        auto *spinner = new BusySpinner(20, 2, surfaces.accent, parent);
        spinner->setObjectName(QStringLiteral("panel-timeline-busy"));
        return spinner;
    }
    if (m_dives.isEmpty())
        return muted("noOwnDivesHere");
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("panel-timeline"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The title counts the server's total, which can be larger than the number of rows that
    // follow.
    column->addWidget(plainTextLabel(QStringLiteral("panel-dives-title"),
        UiCopy::t("divesParen", {{"total", QString::number(m_total)}}), 15, QFont::DemiBold, surfaces.ink, box));
    for (const DiveListItem &dive : std::as_const(m_dives)) {
        // A dive someone else logged opens nothing here. The server names the
        // owner of the diver's own dives too: those stay the diver's.
        const bool others = !dive.ownerName.value_or(QString()).isEmpty()
            && (!dive.ownerId || !m_session.userId || *dive.ownerId != *m_session.userId);
        // With a named owner u7 and the session's user u3 the row is plain; with u3 on both sides
        // it opens the editor. A named owner whose id cannot be compared counts as someone else,
        // and a dive without an owner name counts as the diver's.
        column->addWidget(diveCell(dive, !others, box));
    }
    return box;
}

// Lists the sites around the picked place. A site or a cluster is left out of its own surroundings
// by its id; the members of a cluster and the preview markers of a place are handed in as extra
// candidates besides the markers in view. tabSignature() gathers the same inputs.
QWidget *SelectionPanel::buildNearbySites(QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const GlobeSelection &picked = *m_selection.selection();
    LatLng origin;
    QString excluded;
    QList<GlobeMarker> extra;
    if (const auto *site = std::get_if<SiteSelection>(&picked)) {
        origin = site->position;
        excluded = site->siteId;
    } else if (const auto *cluster = std::get_if<ClusterSelection>(&picked)) {
        origin = cluster->position;
        excluded = cluster->siteId;
        extra = m_selection.clusterMembers();
    } else if (const auto *region = std::get_if<RegionSelection>(&picked)) {
        origin = region->position;
        extra = region->previewMarkers;
    }
    const QList<GlobeMarker> sites = nearbySites(excluded, extra, origin, m_selection.worldMarkers());
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("panel-sites"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (sites.isEmpty()) {
        column->addWidget(plainTextLabel(QStringLiteral("nearby-sites-empty"), UiCopy::t("noNearbySitesInView"), 13,
            QFont::Normal, surfaces.mutedInk, box));
    } else {
        PanelPickerBase::Options options;
        const QString noun = UiCopy::t(sites.size() == 1 ? "locationOne" : "locationMany");
        options.title = UiCopy::t("nNounNearby", {{"count", QString::number(sites.size())}, {"noun", noun}});
        options.searchHint = UiCopy::t("searchDiveLocation");
        options.emptyText = UiCopy::t("noSitesForQuery");
        options.searchFieldKey = QStringLiteral("nearby-sites-search");
        options.listKey = QStringLiteral("nearby-sites-list");
        options.collapseThreshold = 4;
        options.maxListHeight = 240;
        PanelPicker<GlobeMarker>::Describe describe;
        describe.labelOf = [](const GlobeMarker &marker) { return marker->label; };
        describe.subtitleOf = [](const GlobeMarker &marker) -> std::optional<QString> {
            QStringList parts;
            if (marker->layer == QLatin1String("other"))
                parts.append(marker.sourceLabel());
            // A marker without dives is labelled as a catalogue site instead of showing a zero.
            parts.append(marker->diveCount != 0 ? diveCountText(marker->diveCount) : UiCopy::t("externalSite"));
            return parts.join(QStringLiteral(" · "));
        };
        const QColor border = surfaces.panelBorder;
        describe.leadingOf = [border](const GlobeMarker &marker) -> QWidget * {
            return remoteCirclePhoto(border, MaterialIcon::place, marker->photoUrl);
        };
        GlobeSelectionController *controller = &m_selection;
        describe.onTap = [controller](const GlobeMarker &marker) {
            controller->select(SiteSelection::fromMarker(marker), std::nullopt, true);
        };
        auto *picker = new PanelPicker<GlobeMarker>(std::move(options), std::move(describe), sites, box);
        // panelPickerStates() files the search and the open state under this name, so it has to
        // stay the same from one build to the next.
        picker->setObjectName(QStringLiteral("nearby-sites-picker"));
        column->addWidget(picker);
    }
    // An area lists its centres here; a site shows them under its card.
    if (!std::holds_alternative<SiteSelection>(picked))
        column->addWidget(operatorsFor(picked));
    return box;
}

// Shows the dives buddies shared at the picked site, and below them the buddies' sites in view.
// Without a confirmed address, or when the controller reports the buddies' layer as skipped, a
// line asks for the confirmation instead, ahead of spinner and lists.
QWidget *SelectionPanel::buildBuddies(QWidget *parent)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    const auto muted = [&](const QString &key, const char *textKey) {
        return plainTextLabel(key, UiCopy::t(textKey), 13, QFont::Normal, surfaces.mutedInk, parent);
    };
    if (!m_session.emailVerified || m_selection.skippedLayers().contains(QStringLiteral("other")))
        return muted(QStringLiteral("panel-shared-confirm"), "confirmEmailSharedDives");
    if (m_sharedBusy) {
        auto *spinner = new BusySpinner(20, 2, surfaces.accent, parent);
        spinner->setObjectName(QStringLiteral("panel-shared-busy"));
        return spinner;
    }
    const SiteSelection *site = m_selection.siteSelection();
    // m_shared may still hold another site's rows, for instance before syncLoads() has asked for
    // this one. The key has to match, or they would appear under the wrong site; for an area there
    // are none.
    const QList<DiveListItem> dives = site && m_sharedFor == site->siteId ? m_shared : QList<DiveListItem>{};
    QList<GlobeMarker> sharedSites;
    // A pin that stands for several sites has no single name or date to show in a row, so just
    // pins of one site are taken.
    for (const GlobeMarker &marker : m_selection.worldMarkers()) {
        if (marker->layer == QLatin1String("other") && marker->clustered == 1)
            sharedSites.append(marker);
    }
    // Either list alone is enough to show the tab; the empty line needs both to be missing.
    if (dives.isEmpty() && sharedSites.isEmpty())
        return muted(QStringLiteral("panel-shared-empty"), "noSharedBuddyDives");
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("panel-shared"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (!dives.isEmpty()) {
        column->addWidget(plainTextLabel(QStringLiteral("panel-shared-title"), UiCopy::t("sharedDivesHere"), 15,
            QFont::DemiBold, surfaces.ink, box));
        for (const DiveListItem &dive : dives)
            column->addWidget(diveCell(dive, false, box));
        column->addSpacing(4);
    }
    if (!sharedSites.isEmpty()) {
        PanelPickerBase::Options options;
        options.title = UiCopy::t("sharedSitesCount", {{"count", QString::number(sharedSites.size())}});
        options.searchHint = UiCopy::t("searchSharedSite");
        options.emptyText = UiCopy::t("noSharedSitesForQuery");
        options.collapseThreshold = 4;
        options.maxListHeight = 240;
        PanelPicker<GlobeMarker>::Describe describe;
        describe.labelOf = [](const GlobeMarker &marker) { return marker->label; };
        describe.subtitleOf = [](const GlobeMarker &marker) -> std::optional<QString> {
            // Source, dive count and, where known, the local date of the last dive, in this order;
            // a missing date drops out together with its separator.
            QStringList parts{marker.sourceLabel(), diveCountText(marker->diveCount)};
            if (marker->lastDiveAt)
                parts.append(formatDate(marker->lastDiveAt->toLocalTime()));
            return parts.join(QStringLiteral(" · "));
        };
        const QColor border = surfaces.panelBorder;
        describe.leadingOf = [border](const GlobeMarker &marker) -> QWidget * {
            return remoteCirclePhoto(border, MaterialIcon::groups, marker->photoUrl);
        };
        auto *picker = new PanelPicker<GlobeMarker>(std::move(options), std::move(describe), sharedSites, box);
        picker->setObjectName(QStringLiteral("panel-shared-sites"));
        column->addWidget(picker);
    }
    return box;
}
