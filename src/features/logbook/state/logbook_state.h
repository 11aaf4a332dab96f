#pragma once

// The one state of the logbook pane: every list it shows, how they load,
// what makes them load again, and how the pane follows the app-wide globe
// selection. The page widget (features/logbook/logbook_page.h) draws it;
// the tabs and toolbar read and write it. It knows no widgets, so loading,
// the reload triggers and the globe rules are tested without a display.

#include "api/dive_records.h"
#include "api/dive_social_records.h"
#include "api/group_records.h"
#include "api/logbook_records.h"
#include "api/session.h"
#include "api/user_site.h"
#include "features/logbook/state/logbook_grouping.h"
#include "features/logbook/state/logbook_search.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class HttpKestrovaneApi;
class GlobeSelectionController;
class LogbookPrefs;
class SignInClock;
struct BuddyLinkItem;
struct LogbookMedia;

class LogbookState : public QObject
{
    Q_OBJECT
public:
    // The tabs; groups exists only with the session's groups flag.
    enum class Tab { Dives, Trips, Sites, Buddies, Groups, Media, Schools, Categories };

    // clock tells when the last load completed (the pane shown again after
    // more than a minute reloads); tests pass a hand-driven one.
    LogbookState(HttpKestrovaneApi &api, Session session, SignInClock &clock, QObject *parent = nullptr);
    ~LogbookState() override;

    const Session &session() const { return m_session; }
    // A newer session of the same account: everything shown and opened
    // from now on follows it; gaining the groups flag, or going from the
    // stored snapshot to a session of the server, loads again.
    void setSession(Session session);

    // ---- What the pane shows ----
    const QList<DiveListItem> &dives() const { return m_dives; }
    const QList<DiveListItem> &sharedDives() const { return m_sharedDives; }
    const QList<UserSite> &sites() const { return m_sites; }
    const QList<BuddyFiche> &buddies() const { return m_buddies; }
    const QList<LogbookMedia> &media() const { return m_media; }
    const QList<DiveSchool> &schools() const { return m_schools; }
    const QList<CatalogGroup> &catalog() const { return m_catalog; }
    const QList<DiveAdoptInvite> &adopts() const { return m_adopts; }
    const QList<GroupCard> &groups() const { return m_groups; }
    const QList<BuddyLinkItem> &buddyLinks() const { return m_buddyLinks; }
    qint64 diveTotal() const { return m_diveTotal; }
    bool loading() const { return m_loading; }
    bool extrasLoaded() const { return m_extrasLoaded; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QDateTime> &loadedAt() const { return m_loadedAt; }
    const QHash<QString, QByteArray> &avatarBytes() const { return m_avatarBytes; }
    bool hasData() const { return !m_dives.isEmpty() || !m_sharedDives.isEmpty(); }
    bool groupsOn() const { return m_session.groups; }

    // ---- What the user chose ----
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    bool showShared() const { return m_showShared; }
    void setShowShared(bool shared);
    bool newestFirst() const { return m_newestFirst; }
    // Flipping the direction on the dives tab scrolls to the active dive again.
    void setNewestFirst(bool newestFirst);
    int tab() const { return m_tab; }
    void setTab(int tab);
    // The index of a tab under the current groups flag; none for the groups
    // tab without the flag.
    std::optional<int> indexOf(Tab tab) const;
    QSet<QString> &heartBusy() { return m_heartBusy; }
    // Puts a heart count and flag into every dive with the id, own and shared.
    void applyHeart(const QString &diveId, qint64 count, bool hearted);
    // Counts the changes of the dives, buddies and catalogue the rows read.
    quint64 dataVersion() const { return m_dataVersion; }
    std::optional<QString> &adoptBusyId() { return m_adoptBusyId; }
    std::optional<QString> &pickedRow() { return m_pickedRow; }

    // The visible dive list of the dives tab for the query, source and
    // direction (made again only when one of them or the data changed).
    const QList<DiveListItem> &visible() const;
    const LogbookSearch &search() const;

    // ---- Tabs, summary and grouping ----
    // The tabs in the order of the tab bar under the current groups flag.
    struct TabInfo
    {
        Tab tab;
        const char *key; // "logbook-tab-dives"
        const char *labelKey;
        const char *hintKey; // the search field's hint on this tab
    };
    QList<TabInfo> tabs() const;
    // The tab shown at index (the dives tab for an index without a tab).
    Tab tabAt(int index) const;
    Tab currentTab() const { return tabAt(m_tab); }
    // The line under the tab bar: the number of dives (of the visible ones
    // while a query is typed), or the length of the tab's list.
    QString summary() const;
    // The dives tab's fill or rows, with its runs, surface intervals and
    // running totals; made again only when what it depends on changed.
    const LogbookDivesContent &divesContent() const;
    const CatalogNames &catalogNames() const;
    // The dives the dives tab lists: the shared ones with the source switch on.
    const QList<DiveListItem> &sourceDives() const { return m_showShared ? m_sharedDives : m_dives; }

    // ---- Trips and categories tabs ----
    // The own dives of a group, in their order: those whose trip or category
    // is the group, and those the group lists by id. Read from an index by
    // group made once per data version.
    QList<DiveListItem> catalogDives(const CatalogGroup &group) const;
    // The number of those dives, or the server's count when none is loaded.
    qint64 catalogCount(const CatalogGroup &group) const;
    // The groups of the trips tab (trips) or the categories tab, filtered by
    // the query (name, on the categories tab also the kind, or one of their
    // dives matching) and sorted by name, A to Z with newestFirst.
    QList<CatalogGroup> visibleGroups(bool trips) const;

    // ---- Adoption offers ----
    // Takes one offer over (accept) or declines it, then reloads, so the
    // adopted dive is listed and the offer is gone. One offer at a time:
    // without a token or while any offer is resolved this does nothing. A
    // refusal is announced by failed() and the offer stays listed.
    QCoro::Task<void> resolveAdopt(DiveAdoptInvite offer, bool accept);

    // ---- Loading ----
    // The one reload: own dives and shared dives page by page, then the lists
    // beside them. Never throws; a failure of the own dives becomes error().
    QCoro::Task<void> load();
    // The reload after a change elsewhere: through the attached globe, whose
    // reload reaches this state too (a load of its own would ask for
    // everything twice), else a load.
    QCoro::Task<void> reloadAfterChange();
    QCoro::Task<void> loadExtras(QString accessToken);
    // The dive completed with the name and id of its first matching trip or category.
    DiveListItem withCatalog(const DiveListItem &dive) const;
    // False when the dive's category or trip is kept out of the statistics.
    bool countsInStats(const DiveListItem &dive) const;
    QCoro::Task<void> fillBuddyAvatars(QString accessToken, QList<BuddyFiche> fiches);
    QCoro::Task<BuddyFiche> thumbBuddy(QString accessToken, BuddyFiche fiche);
    // Starts load() without awaiting it (the refresh action, the triggers).
    void reload();

    // ---- Reload triggers ----
    // The pane was shown or hidden. Shown again more than a minute after the
    // last completed load (and no load running), it loads.
    void setPaneVisible(bool visible);
    bool paneVisible() const { return m_visible; }
    // The controller this page follows, or none. Its reload counter is not
    // taken over: a counter above 0 reloads at the first notification.
    void attachGlobe(GlobeSelectionController *globe);
    // The logbook settings this page follows; a new first dive number reloads.
    void attachPrefs(LogbookPrefs *prefs);

    // ---- Following the globe ----
    bool isActive(const DiveListItem &dive) const;
    std::optional<DiveListItem> activeDive() const;
    // Asks the page to bring the active dive into view, once per active dive.
    void scrollToActive();
    const std::optional<QString> &scrolledToDiveId() const { return m_scrolledToDiveId; }
    void highlight(const DiveListItem &dive);
    void highlightSite(const UserSite &site);

    // ---- Row picking (the dive, site, buddy and dive centre rows) ----
    // The row the diver picked last is "kind:id", the kinds being "dive",
    // "site", "buddy" and "operator". Only pickRow changes it and nothing
    // clears it: it stays across tabs, reloads and searches until another
    // row is picked. Picking the row already picked changes nothing and
    // announces nothing (the page is not rebuilt).
    void pickRow(const QString &kind, const QString &id);
    bool isPicked(const QString &kind, const QString &id) const;
    // A row's tap: picks the row, then runs the globe action, then the open
    // action (either may be empty), without waiting for either.
    void activateRow(
        const QString &id, const QString &kind, const std::function<void()> &open, const std::function<void()> &globe);

    // ---- The sites tab ----
    // The globe shows this site: its highlighted site, else the site of a
    // site or cluster selection. Without a globe no site is active.
    bool isActiveSite(const UserSite &site) const;
    // The site has a position, or a marker of the globe carries it.
    bool canPlaceOnGlobe(const UserSite &site) const;
    // A suggestion was sent: the site reads "pending" at once, before the
    // reload brings the server's state.
    void markSiteSuggested(const QString &siteId);
    GlobeSelectionController *globe() const;

    // ---- Dives the diver may not edit ----
    bool isShared(const DiveListItem &dive) const;
    bool opensReadOnly(const DiveListItem &dive) const;

signals:
    // Anything the pane shows changed.
    void changed();
    // Bring this dive of the visible list (at index) into view.
    void scrollToDiveRequested(QString diveId, qsizetype index);
    // A call the pane started failed; text says why, for a toast.
    void failed(QString text);

private:
    void onGlobe();
    void onPrefs();
    void startLoad();
    QCoro::Task<void> extraSites(QString accessToken, quint64 generation);
    QCoro::Task<void> extraBuddies(QString accessToken, quint64 generation);
    QCoro::Task<void> extraMedia(QString accessToken, quint64 generation);
    QCoro::Task<void> extraSchools(QString accessToken, quint64 generation);
    QCoro::Task<void> extraAdopts(QString accessToken, quint64 generation);
    QCoro::Task<void> extraCatalog(QString accessToken, quint64 generation);
    QCoro::Task<void> extraGroups(QString accessToken, quint64 generation);
    QCoro::Task<void> extraBuddyLinks(QString accessToken, quint64 generation);
    std::optional<QString> currentSiteId() const;
    void refreshSearch();
    void touch();
    bool current(quint64 generation) const { return generation == m_loadGeneration; }

    HttpKestrovaneApi &m_api;
    Session m_session;
    SignInClock &m_clock;

    QString m_query;
    QList<DiveListItem> m_dives;
    QList<DiveListItem> m_sharedDives;
    bool m_showShared = false;
    QSet<QString> m_heartBusy;
    QList<UserSite> m_sites;
    QList<BuddyFiche> m_buddies;
    QList<LogbookMedia> m_media;
    QList<DiveSchool> m_schools;
    QList<CatalogGroup> m_catalog;
    QList<DiveAdoptInvite> m_adopts;
    QList<GroupCard> m_groups;
    QList<BuddyLinkItem> m_buddyLinks;
    int m_tab = 0;
    qint64 m_diveTotal = 0;
    bool m_loading = true;
    bool m_extrasLoaded = false;
    bool m_newestFirst = true;
    std::optional<QString> m_error;
    QPointer<GlobeSelectionController> m_globe;
    QPointer<LogbookPrefs> m_prefs;
    int m_seenReloadCount = 0;
    std::optional<int> m_seenFirstDiveNumber;
    std::optional<QString> m_scrolledToDiveId;
    std::optional<QString> m_seenSiteId;
    std::optional<QString> m_seenDiveId;
    std::optional<QString> m_adoptBusyId;
    std::optional<QString> m_pickedRow;
    std::optional<QDateTime> m_loadedAt;
    std::optional<std::chrono::milliseconds> m_loadedAtClock;
    QHash<QString, QByteArray> m_avatarBytes;
    bool m_visible = false;

    // Each load takes a new generation; a load that is no longer the newest
    // stores nothing, so an older answer arriving late never overwrites a
    // newer list.
    quint64 m_loadGeneration = 0;

    LogbookSearch m_search;
    mutable bool m_visibleValid = false;
    mutable QList<DiveListItem> m_visibleDives;
    mutable quint64 m_visibleVersion = 0; // counts the visible lists made

    // The dives tab's content: the statistics per data version (the own dives
    // and the catalogue), the rows per visible list and load state.
    quint64 m_dataVersion = 0;
    mutable std::optional<quint64> m_statsVersion;
    mutable CatalogNames m_catalogNames;
    mutable QHash<QString, int> m_intervals;
    mutable QHash<QString, qint64> m_totals;
    struct ContentKey
    {
        quint64 visibleVersion = 0;
        quint64 dataVersion = 0;
        bool loading = false;
        std::optional<QString> error;
        qsizetype adopts = 0;
        bool showShared = false;
        bool operator==(const ContentKey &) const = default;
    };
    mutable std::optional<ContentKey> m_contentKey;
    mutable LogbookDivesContent m_content;

    // The trips and categories tabs: the own dives by group id and by dive
    // id, and a search over the own dives, per data version.
    void ensureCatalogIndex() const;
    mutable std::optional<quint64> m_catalogIndexVersion;
    mutable QHash<QString, QList<qsizetype>> m_divesByGroup;
    mutable QHash<QString, qsizetype> m_diveIndex;
    mutable LogbookSearch m_ownSearch;
};
