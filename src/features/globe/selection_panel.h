#pragma once

// The globe's selection panel: it explains what is picked beside the globe.
// Under a close button it shows the statistics chips, the card of the
// selection (a site, a cluster of sites or a place), the dive centres near a
// site, the season of a cluster's or place's area, and three tabs: the
// diver's own dives at the site, the sites (and for an area the centres)
// nearby, and buddies' shared dives and sites. The panel follows the
// selection controller and is empty while nothing is selected.
//
// Every answer is applied only while its site, box or place is still the
// current one. A hidden panel asks nothing (the shell keeps two, beside and
// below the globe, and shows one); once shown it loads what it lacks.

#include "api/dive_records.h"
#include "api/globe_marker.h"
#include "api/session.h"
#include "api/site_life.h"
#include "map/globe_selection.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class HttpKestrovaneApi;
class NearbyOperators;
class QScrollArea;
class QVBoxLayout;
class PanelPickerBase;
class SeasonStrip;
class SignInClock;

// The tabs of the panel.
enum class PanelTab { Timeline, Sites, Buddies };

class SelectionPanel : public QWidget
{
    Q_OBJECT
public:
    // clock: the one of the dive centres' retry; the system clock when none.
    SelectionPanel(HttpKestrovaneApi &api, Session session, GlobeSelectionController &selection,
        QWidget *parent = nullptr, SignInClock *clock = nullptr);
    ~SelectionPanel() override;

    PanelTab tab() const { return m_tab; }
    void setSession(Session session);

signals:
    void tabChanged(PanelTab tab);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onSelectionChanged();
    // Builds the whole content anew (another selection, theme or language).
    void rebuild();
    // What the head (the card, the season), the statistics chips and the tab
    // show, as texts: a part is built again only when its text changed, so a
    // new marker snapshot of a globe that moved keeps what the diver typed,
    // the open lists and the scroll position.
    QString headSignature() const;
    QString statsSignature() const;
    QString tabSignature() const;
    // Which selection the content shows: a rebuild for the same one keeps
    // the scroll position and the lists' searches.
    QString shownIdentity() const;
    void refreshStats();
    void syncTabChips();
    // Puts the panel's scroll back, once the content is high enough for it.
    void restoreScroll(int value);
    // Brings the tab and the loads in line with the selection; loads only
    // while the panel is shown.
    void syncLoads();
    QCoro::Task<void> loadDives(QString siteId);
    QCoro::Task<void> loadShared(QString siteId);
    QCoro::Task<void> loadSeason(QString bbox);
    QCoro::Task<void> openOwnDive(DiveListItem dive);
    void refreshTab();
    void jumpToTop();
    void setTab(PanelTab tab);
    QWidget *buildTabContent(QWidget *parent);
    QWidget *buildTimeline(QWidget *parent);
    QWidget *buildNearbySites(QWidget *parent);
    QWidget *buildBuddies(QWidget *parent);
    QWidget *diveCell(const DiveListItem &dive, bool tappable, QWidget *parent);
    NearbyOperators *operatorsFor(const GlobeSelection &picked);
    QWidget *buildStats(QWidget *parent);
    QWidget *buildSiteCard(const SiteSelection &site, QWidget *parent);
    QWidget *buildClusterCard(const ClusterSelection &cluster, QWidget *parent);
    QWidget *buildPlaceCard(const RegionSelection &region, QWidget *parent);
    QWidget *buildTabBar(QWidget *parent);

    HttpKestrovaneApi &m_api;
    Session m_session;
    GlobeSelectionController &m_selection;
    SignInClock &m_clock;
    PanelTab m_tab = PanelTab::Timeline;
    QVBoxLayout *m_column;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    // The member picker keeps its open state and search while its cluster stays picked.
    QPointer<PanelPickerBase> m_picker;
    QString m_pickerCluster;

    // The diver's own dives at the site they were loaded for.
    QList<DiveListItem> m_dives;
    qint64 m_total = 0;
    bool m_divesLoading = false;
    std::optional<QString> m_divesFor;
    // Buddies' dives shared at a site.
    QList<DiveListItem> m_shared;
    bool m_sharedBusy = false;
    std::optional<QString> m_sharedFor;
    // The area's season and the box it was asked for.
    std::optional<SiteSeason> m_season;
    bool m_seasonBusy = false;
    std::optional<QString> m_seasonFor;
    // Kept across rebuilds, so the same site, box or place asks nothing again.
    QPointer<NearbyOperators> m_operators;
    QPointer<SeasonStrip> m_seasonStrip;
    QPointer<QWidget> m_tabHost;
    QPointer<QWidget> m_stats;
    QString m_headShown;
    QString m_statsShown;
    QString m_tabShown;
    QString m_identityShown;
    PanelTab m_tabBuilt = PanelTab::Timeline;
    // Bumped whenever an answer replaces the own or the shared dives.
    int m_divesVersion = 0;
    int m_pendingScroll = -1;
};
