/*
 * Loads the diver's dives page by page, then the side lists (sites, buddies, media, schools,
 * offers, catalogue, groups), and serves the tabs filtered, sorted and counted views of them. A
 * load gathers into locals and stores its result only while its generation is still the newest.
 * Changed dives, catalogue or buddies must go through refreshSearch(), which raises m_dataVersion,
 * and then touch(), which tells the views. The getters rebuild their caches lazily by comparing
 * versions. Globe selections arrive in onGlobe() and lead to a scroll request; row choices go the
 * other way through highlight() and highlightSite().
 */
#include "features/logbook/state/logbook_state.h"

#include "api/api_exception.h"
#include "api/buddy_records.h"
#include "api/dive_social_records.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/media_records.h"
#include "auth/sign_in_clock.h"
#include "data/logbook_prefs.h"
#include "data/media_info.h"
#include "features/logbook/state/logbook_rows.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr qint64 kPageSize = 200;
// Compared with "greater than" in setPaneVisible(), so a load exactly 60 seconds old still counts
// as fresh.
constexpr std::chrono::milliseconds kStaleAfter{60'000};

// Appends the dives not held yet; how many were added.
qsizetype appendNew(QList<DiveListItem> &list, QSet<QString> &held, const QList<DiveListItem> &items)
{
    // The count matters to the paging loops in load(): zero means the page brought only known
    // dives, and they stop there. The held set has to live across all pages of one list, so that a
    // dive repeated on a later page is dropped.
    qsizetype added = 0;
    for (const DiveListItem &dive : items) {
        if (held.contains(dive.id))
            continue;
        held.insert(dive.id);
        list.append(dive);
        ++added;
    }
    return added;
}

// The text of a failed load: the call's own text, the server's absence, and
// for anything else (an answer that cannot be read) the dives' own text,
// never the sign-in failure text.
QString loadFailureText(std::exception_ptr failure)
{
    // Rethrowing is how the type of a stored exception is found. The pointer must not be null,
    // which load() ensures by calling this only after a failure. A std::exception that is no
    // transient network error leaves the try block normally and gets the last text.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.message();
    } catch (const std::exception &e) {
        if (isTransientNetworkError(e))
            return humanizeApiError(e);
    } catch (...) { }
    return UiCopy::t("errDivesLoad");
}

// The task is taken by value, so it lives in this coroutine's frame until it has finished. Because
// nothing escapes from here, loadExtras() can await its tasks one after another without an early
// failure skipping the rest.
QCoro::Task<void> swallow(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        // One list that fails leaves the others and the load alone.
    }
}

} // namespace

// The API and the clock are kept as references and must outlive this object. Nothing is loaded
// here; the first load comes from a later trigger such as setPaneVisible().
LogbookState::LogbookState(HttpKestrovaneApi &api, Session session, SignInClock &clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_clock(clock)
{ }

// Running loads are not cancelled here. Their coroutines hold a QPointer to this object and leave
// after the next answer once it is null.
LogbookState::~LogbookState() = default;

void LogbookState::setSession(Session session)
{
    // The groups and buddy links load only with the flag, and a start from
    // the stored snapshot has listed only what this device keeps: either
    // change brings what was left out.
    const bool groupsAdded = session.groups && !m_session.groups;
    // Both comparisons need the old session, so they have to stand before the assignment below.
    const bool cameOnline = m_session.fromCache && !session.fromCache;
    m_session = std::move(session);
    // The toolbar's tabs and buttons, the rows' actions and the editors
    // opened from now on read the new flags and address.
    touch();
    // A new token alone starts no load, since each load reads the token afresh. Losing the groups
    // flag starts none either: tabs() just stops listing that tab.
    if (groupsAdded || cameOnline)
        reload();
}

void LogbookState::touch()
{
    // This only announces. Whoever changed something that visible() or the version checks depend
    // on must invalidate it first, because listeners may read the getters during the signal.
    emit changed();
}

void LogbookState::refreshSearch()
{
    // The search holds one source at a time, own or shared dives, so switching the source needs
    // this call as much as new data does. Sites, media, schools and groups are not read by it, and
    // their loaders can skip it.
    m_search.setData(m_showShared ? m_sharedDives : m_dives, m_catalog, m_buddies);
    m_visibleValid = false;
    // catalogNames(), ensureCatalogIndex() and divesContent() compare against this number; without
    // the step they would go on serving results for the old lists.
    ++m_dataVersion;
}

void LogbookState::applyHeart(const QString &diveId, qint64 count, bool hearted)
{
    bool any = false;
    // A dive may be in both lists, so the scan does not stop at the first hit. Reading through
    // at() avoids detaching the list; only a real match writes and may copy it.
    for (QList<DiveListItem> *list : {&m_dives, &m_sharedDives}) {
        for (qsizetype i = 0; i < list->size(); ++i) {
            if (list->at(i).id == diveId) {
                (*list)[i] = list->at(i).withHeart(count, hearted);
                any = true;
            }
        }
    }
    // An id held in neither list changes nothing and causes no redraw.
    if (!any)
        return;
    refreshSearch();
    touch();
}

const QList<DiveListItem> &LogbookState::visible() const
{
    // The returned reference stays the same list until the query, order or data changes and the
    // next call refills it. The version raised here lets divesContent() notice the new list.
    if (!m_visibleValid) {
        m_visibleDives = m_search.visible(m_query, m_newestFirst);
        m_visibleValid = true;
        ++m_visibleVersion;
    }
    return m_visibleDives;
}

const LogbookSearch &LogbookState::search() const
{
    return m_search;
}

void LogbookState::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Only the visible list is dropped. m_dataVersion stays, so intervals, totals and the
    // catalogue index survive each keystroke.
    m_visibleValid = false;
    touch();
}

void LogbookState::setShowShared(bool shared)
{
    if (shared == m_showShared)
        return;
    m_showShared = shared;
    // The total follows the source now shown, counted from the dives held on this device.
    m_diveTotal = m_showShared ? m_sharedDives.size() : m_dives.size();
    refreshSearch();
    touch();
}

void LogbookState::setNewestFirst(bool newestFirst)
{
    if (newestFirst == m_newestFirst)
        return;
    m_newestFirst = newestFirst;
    m_visibleValid = false;
    // The active dive is the same but its row has moved. Forgetting the last scroll target lets
    // scrollToActive() below send the request again; otherwise it would see the same id and
    // return.
    if (m_tab == 0)
        m_scrolledToDiveId.reset();
    touch();
    scrollToActive();
}

void LogbookState::setTab(int tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    touch();
}

std::optional<int> LogbookState::indexOf(Tab tab) const
{
    // The enum values must follow the order of tabs(). Media, for instance, is at position 5 there
    // with the groups tab and at 4 without it, which is the subtraction made below.
    const int index = int(tab);
    if (tab == Tab::Groups)
        return groupsOn() ? std::optional<int>(index) : std::nullopt;
    if (!groupsOn() && index > int(Tab::Groups))
        return index - 1;
    return index;
}

// ---- Tabs, summary and grouping ----

QList<LogbookState::TabInfo> LogbookState::tabs() const
{
    QList<TabInfo> tabs{
        {Tab::Dives, "logbook-tab-dives", "dives", "logbookSearchDives"},
        {Tab::Trips, "logbook-tab-trips", "logbookTabTrips", "logbookSearchTrips"},
        {Tab::Sites, "logbook-tab-sites", "logbookTabSites", "logbookSearchSites"},
        {Tab::Buddies, "logbook-tab-buddies", "buddies", "logbookSearchBuddies"},
    };
    // This entry sits in the middle, so its presence shifts every later tab by one. A stored
    // position is therefore valid only for the current flag; use indexOf() and tabAt() to convert.
    if (groupsOn())
        tabs.append({Tab::Groups, "logbook-tab-groups", "groupsTab", "logbookSearchGroups"});
    tabs.append({Tab::Media, "logbook-tab-media", "logbookTabMedia", "logbookSearchMedia"});
    tabs.append({Tab::Schools, "logbook-tab-operators", "logbookSchools", "logbookSearchSchools"});
    tabs.append({Tab::Categories, "logbook-tab-categories", "logbookTabCategories", "logbookSearchCategories"});
    return tabs;
}

LogbookState::Tab LogbookState::tabAt(int index) const
{
    const QList<TabInfo> all = tabs();
    // Eight tabs shrink to seven when the groups flag goes, so a position of 7 may be left over.
    // It falls back to the dives tab instead of reading past the list.
    return index >= 0 && index < all.size() ? all[index].tab : Tab::Dives;
}

QString LogbookState::summary() const
{
    // Every tab but dives counts the rows the search leaves, as its list shows them.
    const auto count = [](qsizetype n) { return QString::number(n); };
    switch (currentTab()) {
    case Tab::Dives:
        break;
    case Tab::Trips:
        return UiCopy::t("nTrips", {{"count", count(visibleGroups(true).size())}});
    case Tab::Categories:
        return UiCopy::t("nCategories", {{"count", count(visibleGroups(false).size())}});
    case Tab::Sites:
        return UiCopy::t(
            "nSites", {{"count", count(logbook_rows::visibleSites(m_sites, m_query, m_newestFirst).size())}});
    case Tab::Buddies:
        return UiCopy::t(
            "nBuddies", {{"count", count(logbook_rows::visibleBuddies(m_buddies, m_query, m_newestFirst).size())}});
    case Tab::Groups:
        return UiCopy::t(
            "nGroups", {{"count", count(logbook_rows::visibleGroups(m_groups, m_query, m_newestFirst).size())}});
    case Tab::Media:
        return UiCopy::t(
            "nPhotosVideos", {{"count", count(media_info::visibleMedia(m_media, m_query, m_newestFirst).size())}});
    case Tab::Schools:
        return UiCopy::t(
            "nSchools", {{"count", count(logbook_rows::visibleSchools(m_schools, m_query, m_newestFirst).size())}});
    }
    // Tested before the query, so an empty logbook says it has no dives yet even while text is in
    // the search field.
    if (m_diveTotal == 0)
        return UiCopy::t("logbookNoDivesYet");
    // A query of blanks only counts as no query, and the plain total is shown rather than "n of
    // total".
    if (!m_query.trimmed().isEmpty()) {
        return UiCopy::t(
            "nDivesOfTotal", {{"visible", QString::number(visible().size())}, {"total", QString::number(m_diveTotal)}});
    }
    return diveCountText(m_diveTotal);
}

const CatalogNames &LogbookState::catalogNames() const
{
    // Three caches are refreshed together under one version. divesContent() reads m_intervals and
    // m_totals directly and relies on having called this method first.
    if (m_statsVersion != m_dataVersion) {
        // Intervals and totals come from the own dives whatever the source.
        m_catalogNames = CatalogNames(m_catalog);
        const QList<qsizetype> chronological = logbook_grouping::divesChronological(m_dives);
        m_intervals = logbook_grouping::surfaceIntervals(m_dives, chronological);
        m_totals = logbook_grouping::runningDurations(
            m_dives, chronological, logbook_grouping::statsExcludedGroups(m_catalog));
        m_statsVersion = m_dataVersion;
    }
    return m_catalogNames;
}

void LogbookState::ensureCatalogIndex() const
{
    // The maps hold positions in m_dives, not ids or copies, so they are valid only for the data
    // version they were built from.
    if (m_catalogIndexVersion == m_dataVersion)
        return;
    m_divesByGroup.clear();
    m_diveIndex.clear();
    for (qsizetype i = 0; i < m_dives.size(); ++i) {
        const DiveListItem &dive = m_dives[i];
        m_diveIndex.insert(dive.id, i);
        if (dive.categoryId)
            m_divesByGroup[*dive.categoryId].append(i);
        // A dive whose trip and category carry the same id is entered once. With an empty category
        // the two optionals differ, so the trip is still entered.
        if (dive.tripId && dive.tripId != dive.categoryId)
            m_divesByGroup[*dive.tripId].append(i);
    }
    // m_search may hold the shared dives at this moment. The trips and categories tabs match
    // against own dives, so they need a search of their own, in the same order as m_dives.
    m_ownSearch.setData(m_dives, m_catalog, m_buddies);
    m_catalogIndexVersion = m_dataVersion;
}

QList<DiveListItem> LogbookState::catalogDives(const CatalogGroup &group) const
{
    ensureCatalogIndex();
    // Membership is recorded on two sides: the dive may name the group, or the group may list the
    // dive. Both are collected here, and listed ids that are not held are skipped.
    QList<qsizetype> indexes = m_divesByGroup.value(group.id);
    for (const QString &id : group.diveIds) {
        const auto found = m_diveIndex.constFind(id);
        if (found != m_diveIndex.cend())
            indexes.append(*found);
    }
    // Sorting first is required, as unique() only removes neighbours. Positions 1, 4 from the
    // dives and 4, 0 from the group become 0, 1, 4, which also restores the order of m_dives.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QList<DiveListItem> out;
    out.reserve(indexes.size());
    for (const qsizetype i : indexes)
        out.append(m_dives[i]);
    return out;
}

qint64 LogbookState::catalogCount(const CatalogGroup &group) const
{
    const qint64 loaded = catalogDives(group).size();
    // If none of the group's dives are held here, the count that came with the group is used
    // instead of zero.
    return loaded > 0 ? loaded : group.diveCount;
}

QList<CatalogGroup> LogbookState::visibleGroups(bool trips) const
{
    const QString q = m_query.trimmed().toLower();
    QList<bool> diveMatches;
    // The index and the matches are needed only with a query. With an empty one each group of the
    // wanted type is visible at once, and diveMatches, then empty, is never read.
    if (!q.isEmpty()) {
        ensureCatalogIndex();
        diveMatches = m_ownSearch.matchEach(q);
    }
    QList<std::pair<QString, CatalogGroup>> shown;
    for (const CatalogGroup &group : m_catalog) {
        if (group.isTrip() != trips)
            continue;
        bool visible = q.isEmpty() || group.name.toLower().contains(q) || (!trips && group.kind.contains(q));
        if (!visible) {
            // A group whose name does not match still shows if one of its dives does. This works
            // on a copy, as the group's listed ids are appended; duplicates do no harm when
            // looking for any match, so the sorting of catalogDives() is not needed.
            QList<qsizetype> indexes = m_divesByGroup.value(group.id);
            for (const QString &id : group.diveIds) {
                const auto found = m_diveIndex.constFind(id);
                if (found != m_diveIndex.cend())
                    indexes.append(*found);
            }
            visible = std::any_of(indexes.cbegin(), indexes.cend(), [&](qsizetype i) { return diveMatches[i]; });
        }
        if (visible)
            shown.append({group.name.toLower(), group});
    }
    // The date switch doubles as name order here: newest first gives A to Z, oldest first Z to A.
    // Groups with equal names keep their catalogue order in both directions.
    std::stable_sort(shown.begin(), shown.end(),
        [this](const auto &a, const auto &b) { return m_newestFirst ? a.first < b.first : b.first < a.first; });
    QList<CatalogGroup> out;
    out.reserve(shown.size());
    for (auto &entry : shown)
        out.append(std::move(entry.second));
    return out;
}

const LogbookDivesContent &LogbookState::divesContent() const
{
    // visible() and catalogNames() have to run before the key is built: the first may raise
    // m_visibleVersion, and the second fills the intervals and totals used below.
    const QList<DiveListItem> &shown = visible();
    const CatalogNames &names = catalogNames();
    // The query text is not part of the key, because a changed query makes visible() raise its
    // version. Anything newly passed to buildDivesContent() must be covered by the key, or the old
    // content stays.
    ContentKey key{m_visibleVersion, m_dataVersion, m_loading, m_error, m_adopts.size(), m_showShared};
    if (m_contentKey != key) {
        LogbookDivesInput input;
        input.sourceDives = &sourceDives();
        input.visible = &shown;
        input.adoptCount = m_adopts.size();
        input.showShared = m_showShared;
        input.loading = m_loading;
        input.error = m_error;
        input.query = m_query;
        m_content = buildDivesContent(input, names, m_intervals, m_totals);
        m_contentKey = std::move(key);
    }
    return m_content;
}

// ---- Loading ----

void LogbookState::startLoad()
{
    [[maybe_unused]] auto loading = load(); // runs on by itself; a newer load supersedes it
}

QCoro::Task<void> LogbookState::load()
{
    const QString token = m_session.accessToken.value_or(QString());
    // Without a token only a session from the stored snapshot goes on, with an empty token. This
    // stands before the generation is raised, so a refused call does not supersede a running load.
    if (token.isEmpty() && !m_session.fromCache)
        co_return;
    // From here on each older load fails its current() check and stores nothing more.
    const quint64 generation = ++m_loadGeneration;
    QPointer<LogbookState> self(this);
    // Taken before the first suspension, so that the calls after an await do not go through an
    // object that may be gone.
    HttpKestrovaneApi *api = &m_api;
    m_loading = true;
    m_error.reset();
    touch();

    // Own dives. The next page starts after the dives the server gave: the
    // dives still waiting on this device join the first page but are no part
    // of the server's offsets. A dive already held is not added again, and a
    // page that adds nothing ends the paging, so a total the pages never
    // reach cannot loop.
    QList<DiveListItem> own;
    qint64 ownTotal = 0;
    std::exception_ptr failure;
    try {
        QSet<QString> held;
        DiveListResult page = co_await api->listDives(token, kPageSize, 0);
        if (!self)
            co_return;
        appendNew(own, held, page.items);
        ownTotal = page.total;
        // If the server served 200 dives and 3 more wait on this device, 203 are held but the next
        // page still starts at 200. Using the held count would skip three dives.
        qint64 offset = page.served;
        while (own.size() < ownTotal) {
            DiveListResult next = co_await api->listDives(token, kPageSize, offset);
            if (!self)
                co_return;
            if (next.items.isEmpty() || appendNew(own, held, next.items) == 0)
                break;
            offset += next.served;
            ownTotal = next.total;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // A superseded load stays silent, since m_loading and m_error now belong to the newer one.
        // On a reported failure the dives of the previous load stay in place and the load time is
        // not renewed.
        if (current(generation)) {
            m_error = loadFailureText(failure);
            m_loading = false;
            touch();
        }
        co_return;
    }

    // Shared dives: any failure ends this step quietly with what it gathered.
    QList<DiveListItem> shared;
    try {
        // A separate set from the one for own dives, so a dive that appears in both lists is kept
        // in both.
        QSet<QString> held;
        DiveListResult page = co_await api->listDives(token, kPageSize, 0, true);
        if (!self)
            co_return;
        appendNew(shared, held, page.items);
        qint64 total = page.total;
        qint64 offset = page.served;
        while (shared.size() < total) {
            DiveListResult next = co_await api->listDives(token, kPageSize, offset, true);
            if (!self)
                co_return;
            if (next.items.isEmpty() || appendNew(shared, held, next.items) == 0)
                break;
            offset += next.served;
            total = next.total;
        }
    } catch (...) { }
    // Up to this check everything was gathered in locals, so a load that drops out here leaves the
    // previous lists whole.
    if (!self || !current(generation))
        co_return;

    m_dives = std::move(own);
    m_sharedDives = std::move(shared);
    // Needs m_dives and m_sharedDives already moved in. With a server total of 450 and 453 dives
    // held the result is 453; if paging ended early at 400 it is 450.
    m_diveTotal = m_showShared ? m_sharedDives.size() : std::max<qint64>(ownTotal, m_dives.size());
    // Cleared before the extras, so the dives show while the side lists are still arriving;
    // m_extrasLoaded marks the end of those.
    m_loading = false;
    m_extrasLoaded = false;
    m_loadedAt = QDateTime::currentDateTime();
    // setPaneVisible() measures the age of the data from this clock value, not from the wall time
    // above.
    m_loadedAtClock = m_clock.now();
    refreshSearch();
    touch();
    scrollToActive();

    // Anyone awaiting load(), such as resolveAdopt(), continues only after the side lists have
    // arrived or failed.
    co_await loadExtras(token);
    if (!self || !current(generation))
        co_return;
    m_extrasLoaded = true;
    touch();
}

QCoro::Task<void> LogbookState::loadExtras(QString accessToken)
{
    // Taken once before the first suspension and handed to each task, so all of them are judged
    // against the same load.
    const quint64 generation = m_loadGeneration;
    // All start at once; each swallows its own failure.
    std::vector<QCoro::Task<void>> tasks;
    tasks.push_back(swallow(extraSites(accessToken, generation)));
    tasks.push_back(swallow(extraBuddies(accessToken, generation)));
    tasks.push_back(swallow(extraMedia(accessToken, generation)));
    tasks.push_back(swallow(extraSchools(accessToken, generation)));
    tasks.push_back(swallow(extraAdopts(accessToken, generation)));
    tasks.push_back(swallow(extraCatalog(accessToken, generation)));
    if (groupsOn()) {
        tasks.push_back(swallow(extraGroups(accessToken, generation)));
        tasks.push_back(swallow(extraBuddyLinks(accessToken, generation)));
    }
    // The tasks are already running, so awaiting them in turn takes about as long as the slowest,
    // not the sum.
    for (QCoro::Task<void> &task : tasks)
        co_await std::move(task);
}

QCoro::Task<void> LogbookState::extraSites(QString accessToken, quint64 generation)
{
    QPointer<LogbookState> self(this);
    HttpKestrovaneApi *api = &m_api;
    // The pattern of the extras: a failed call throws here, before anything is assigned, so the
    // list of the previous load remains. The token is a by-value parameter because a reference
    // could dangle after the suspension.
    QList<UserSite> sites = co_await api->listMySites(accessToken);
    if (!self || !self->current(generation))
        co_return;
    m_sites = std::move(sites);
    touch();
}

QCoro::Task<void> LogbookState::extraBuddies(QString accessToken, quint64 generation)
{
    QPointer<LogbookState> self(this);
    HttpKestrovaneApi *api = &m_api;
    QList<BuddyFiche> fiches = co_await api->listBuddyFiches(accessToken, false);
    if (!self || !self->current(generation))
        co_return;
    // Stored as a copy and shown without waiting for pictures. The other copy goes to
    // fillBuddyAvatars(), which later replaces the whole list.
    m_buddies = fiches;
    refreshSearch();
    touch();
    co_await fillBuddyAvatars(accessToken, std::move(fiches));
}

QCoro::Task<void> LogbookState::extraMedia(QString accessToken, quint64 generation)
{
    QPointer<LogbookState> self(this);
    HttpKestrovaneApi *api = &m_api;
    LogbookMediaList media = co_await api->listLibraryMedia(accessToken, 200);
    if (!self || !self->current(generation))
        co_return;
    m_media = std::move(media.items);
    touch();
}

QCoro::Task<void> LogbookState::extraSchools(QString accessToken, quint64 generation)
{
    QPointer<LogbookState> self(this);
    HttpKestrovaneApi *api = &m_api;
    QList<DiveSchool> schools = co_await api->listDiveSchools(accessToken);
    if (!self || !self->current(generation))
        co_return;
    m_schools = std::move(schools);
    touch();
}

QCoro::Task<void> LogbookState::extraAdopts(QString accessToken, quint64 generation)
{
    QPointer<LogbookState> self(this);
    HttpKestrovaneApi *api = &m_api;
    QList<DiveAdoptInvite> adopts = co_await api->listDiveAdopts(accessToken);
    if (!self || !self->current(generation))
        co_return;
    // The dives list takes only the number of offers from here, through the content key, so
    // touch() is enough.
    m_adopts = std::move(adopts);
    touch();
}

QCoro::Task<void> LogbookState::resolveAdopt(DiveAdoptInvite offer, bool accept)
{
    const QString token = m_session.accessToken.value_or(QString());
    // m_adoptBusyId also serves as a lock: while one offer is being answered, further calls are
    // ignored. No suspension lies between this test and setting it.
    if (token.isEmpty() || m_adoptBusyId)
        co_return;
    QPointer<LogbookState> self(this);
    HttpKestrovaneApi *api = &m_api;
    m_adoptBusyId = offer.id;
    touch();
    std::optional<QString> failure;
    try {
        if (accept)
            co_await api->acceptDiveAdopt(token, offer.id);
        else
            co_await api->declineDiveAdopt(token, offer.id);
        // Reloads after declining too, and before the busy mark is cleared, so the offers are
        // fetched again by the time the buttons are free. Failures in fetching the dives do not
        // reach the catch below; load() reports them in m_error.
        if (self)
            co_await self->load();
    } catch (const std::exception &error) {
        failure = humanizeApiError(error);
    }
    if (!self)
        co_return;
    if (failure)
        emit failed(*failure);
    m_adoptBusyId.reset();
    touch();
}

QCoro::Task<void> LogbookState::extraCatalog(QString accessToken, quint64 generation)
{
    QPointer<LogbookState> self(this);
    HttpKestrovaneApi *api = &m_api;
    QList<CatalogGroup> own = co_await api->listCatalogGroups(accessToken);
    if (!self)
        co_return;
    QList<CatalogGroup> sharedTrips;
    // Caught here and not left to swallow(), because a failure in the shared trips must not lose
    // the own groups already fetched.
    try {
        sharedTrips = co_await api->listSharedTrips(accessToken);
    } catch (...) {
        // No shared trips this time.
    }
    if (!self || !self->current(generation))
        co_return;
    // A trip in both answers is kept once, as the own group, and without the shared mark.
    QSet<QString> ownIds;
    for (const CatalogGroup &group : own)
        ownIds.insert(group.id);
    QList<CatalogGroup> catalog = std::move(own);
    for (const CatalogGroup &trip : sharedTrips) {
        if (!ownIds.contains(trip.id))
            catalog.append(trip.withShared(true));
    }
    // Has to be stored before the loop below, as withCatalog() looks the groups up in m_catalog.
    m_catalog = std::move(catalog);
    QList<DiveListItem> dives;
    dives.reserve(m_dives.size());
    for (const DiveListItem &dive : std::as_const(m_dives))
        dives.append(withCatalog(dive));
    m_dives = std::move(dives);
    refreshSearch();
    touch();
}

QCoro::Task<void> LogbookState::extraGroups(QString accessToken, quint64 generation)
{
    QPointer<LogbookState> self(this);
    HttpKestrovaneApi *api = &m_api;
    GroupListPage page = co_await api->listMyGroups(accessToken);
    if (!self || !self->current(generation))
        co_return;
    m_groups = std::move(page.items);
    touch();
}

QCoro::Task<void> LogbookState::extraBuddyLinks(QString accessToken, quint64 generation)
{
    QPointer<LogbookState> self(this);
    HttpKestrovaneApi *api = &m_api;
    QList<BuddyLinkItem> links = co_await api->listBuddyLinks(accessToken);
    if (!self || !self->current(generation))
        co_return;
    m_buddyLinks = std::move(links);
    touch();
}

DiveListItem LogbookState::withCatalog(const DiveListItem &dive) const
{
    // The first matching group in catalogue order decides and ends the search. Own groups stand
    // before shared trips, because extraCatalog() appends the latter.
    for (const CatalogGroup &group : m_catalog) {
        const bool matches = (dive.categoryId && *dive.categoryId == group.id)
            || (dive.tripId && *dive.tripId == group.id) || group.diveIds.contains(dive.id);
        if (!matches)
            continue;
        DiveListItem::Catalog values;
        if (group.isTrip()) {
            // Values the dive already carries win; the group only fills gaps. A dive without a
            // trip id that a trip lists in its diveIds takes over that trip's id, and its name if
            // it has none.
            values.tripId = dive.tripId ? *dive.tripId : group.id;
            values.tripName = dive.tripName ? *dive.tripName : group.name;
        } else {
            values.categoryId = dive.categoryId ? *dive.categoryId : group.id;
            values.categoryName = dive.categoryName ? *dive.categoryName : group.name;
        }
        return dive.withCatalog(values);
    }
    return dive;
}

bool LogbookState::countsInStats(const DiveListItem &dive) const
{
    // One excluded group is enough: a dive in a counted category but on an uncounted trip is left
    // out. Only the ids on the dive itself are tested, not the group's diveIds.
    for (const CatalogGroup &group : m_catalog) {
        if (group.calcStats)
            continue;
        if ((dive.categoryId && *dive.categoryId == group.id) || (dive.tripId && *dive.tripId == group.id))
            return false;
    }
    return true;
}

QCoro::Task<void> LogbookState::fillBuddyAvatars(QString accessToken, QList<BuddyFiche> fiches)
{
    if (fiches.isEmpty())
        co_return;
    QPointer<LogbookState> self(this);
    // The answers belong to this load's list: a newer load's list (other
    // buddies, or the same with new pictures) must not be overwritten by them.
    const quint64 generation = m_loadGeneration;
    // Each fetch starts when it is pushed, so the pictures load side by side. Awaiting them in
    // list order keeps the buddies in their order, whichever answer comes first.
    std::vector<QCoro::Task<BuddyFiche>> fetches;
    fetches.reserve(size_t(fiches.size()));
    for (const BuddyFiche &fiche : std::as_const(fiches))
        fetches.push_back(thumbBuddy(accessToken, fiche));
    QList<BuddyFiche> answers;
    answers.reserve(fiches.size());
    for (QCoro::Task<BuddyFiche> &fetch : fetches)
        answers.append(co_await std::move(fetch));
    if (!self || !self->current(generation))
        co_return;
    // Published in one go after the last picture, so the search is refilled once and not per
    // buddy.
    m_buddies = std::move(answers);
    refreshSearch();
    touch();
}

QCoro::Task<BuddyFiche> LogbookState::thumbBuddy(QString accessToken, BuddyFiche fiche)
{
    if (!fiche.avatarMediaId || fiche.avatarMediaId->isEmpty())
        co_return fiche;
    const QString mediaId = *fiche.avatarMediaId;
    // Both variants are looked up before either is requested. With "m1:card" held, the card is
    // used at once and no request for the thumb is made.
    for (const QString &variant : {QStringLiteral("thumb"), QStringLiteral("card")}) {
        const auto held = m_avatarBytes.constFind(mediaId + QLatin1Char(':') + variant);
        if (held != m_avatarBytes.cend())
            co_return fiche.withAvatar(*held);
    }
    QPointer<LogbookState> self(this);
    HttpKestrovaneApi *api = &m_api;
    for (const QString &variant : {QStringLiteral("thumb"), QStringLiteral("card")}) {
        std::optional<QByteArray> bytes;
        try {
            bytes = co_await api->getMediaBytes(accessToken, mediaId, variant);
        } catch (...) {
            // The next variant, or none.
        }
        // An empty answer is treated like a failed one and is not cached, so a later load asks
        // again.
        if (!bytes || bytes->isEmpty())
            continue;
        // Only the cache needs the object. The bytes and the buddy are locals of the coroutine and
        // can be returned even if the object is gone.
        if (self)
            m_avatarBytes.insert(mediaId + QLatin1Char(':') + variant, *bytes);
        co_return fiche.withAvatar(*bytes);
    }
    co_return fiche;
}

// ---- Reload triggers ----

void LogbookState::reload()
{
    startLoad();
}

void LogbookState::setPaneVisible(bool visible)
{
    const bool was = m_visible;
    m_visible = visible;
    // Loads only on the step from hidden to visible, and not while a load is running. m_visible is
    // already updated, so returning here does not lose the change.
    if (was || !visible || m_loading)
        return;
    // No clock value means no load has succeeded yet. Otherwise 59 seconds keep the data and 61
    // load it again.
    if (!m_loadedAtClock || m_clock.now() - *m_loadedAtClock > kStaleAfter)
        startLoad();
}

void LogbookState::attachGlobe(GlobeSelectionController *globe)
{
    if (globe == m_globe)
        return;
    // Drops all connections from the old globe to this object, so it can no longer trigger
    // onGlobe(). Passing null just detaches.
    if (m_globe)
        disconnect(m_globe, nullptr, this, nullptr);
    m_globe = globe;
    if (m_globe)
        connect(m_globe, &GlobeSelectionController::changed, this, &LogbookState::onGlobe);
}

void LogbookState::attachPrefs(LogbookPrefs *prefs)
{
    if (prefs == m_prefs)
        return;
    if (m_prefs)
        disconnect(m_prefs, nullptr, this, nullptr);
    m_prefs = prefs;
    // The number at attach time counts as seen, so attaching loads nothing and only a later change
    // does.
    m_seenFirstDiveNumber = m_prefs ? std::optional<int>(m_prefs->settings().firstDiveNumber) : std::optional<int>();
    if (m_prefs)
        connect(m_prefs, &LogbookPrefs::changed, this, &LogbookState::onPrefs);
}

void LogbookState::onPrefs()
{
    if (!m_prefs)
        return;
    const int number = m_prefs->settings().firstDiveNumber;
    // The signal covers other settings as well; only a changed first dive number makes the dives
    // load again.
    if (m_seenFirstDiveNumber == number)
        return;
    m_seenFirstDiveNumber = number;
    startLoad();
}

void LogbookState::onGlobe()
{
    const int count = m_globe ? m_globe->reloadCount() : 0;
    // A changed counter is a request to load. Returning is fine here, because load() itself
    // notifies and scrolls once the new dives are in.
    if (count != m_seenReloadCount) {
        m_seenReloadCount = count;
        startLoad();
        return;
    }
    const std::optional<QString> site = currentSiteId();
    const std::optional<QString> dive = m_globe ? m_globe->highlightedDiveId() : std::nullopt;
    // Forgetting the scroll target on a change makes a return visit count: after dive A, then B,
    // then A again, the list scrolls to A a second time. An unchanged selection keeps the target
    // and does not pull the list back.
    if (site != m_seenSiteId || dive != m_seenDiveId) {
        m_seenSiteId = site;
        m_seenDiveId = dive;
        m_scrolledToDiveId.reset();
    }
    touch();
    scrollToActive();
}

// ---- Following the globe ----

std::optional<QString> LogbookState::currentSiteId() const
{
    if (!m_globe)
        return std::nullopt;
    // The highlighted site goes before the selection. For a cluster only its own site id is
    // returned here; isActive() deals with the member sites.
    if (m_globe->highlightedSiteId())
        return m_globe->highlightedSiteId();
    if (const auto &selection = m_globe->selection()) {
        if (const auto *site = std::get_if<SiteSelection>(&*selection))
            return site->siteId;
        if (const auto *cluster = std::get_if<ClusterSelection>(&*selection))
            return cluster->siteId;
    }
    return std::nullopt;
}

bool LogbookState::isActive(const DiveListItem &dive) const
{
    if (!m_globe)
        return false;
    // The most exact choice decides alone. With a dive highlighted, other dives of the same site
    // are not active.
    if (const auto &highlighted = m_globe->highlightedDiveId())
        return dive.id == *highlighted;
    if (const auto &selection = m_globe->selection()) {
        if (const auto *cluster = std::get_if<ClusterSelection>(&*selection)) {
            return dive.siteId && (*dive.siteId == cluster->siteId || cluster->memberSiteIds.contains(*dive.siteId));
        }
    }
    const std::optional<QString> site = currentSiteId();
    // The first test is needed because two empty optionals compare equal; without it each dive
    // lacking a site would be active when no site is chosen.
    return site && dive.siteId == site;
}

std::optional<DiveListItem> LogbookState::activeDive() const
{
    const QList<DiveListItem> &list = visible();
    if (m_globe && m_globe->highlightedDiveId()) {
        for (const DiveListItem &dive : list) {
            if (dive.id == *m_globe->highlightedDiveId())
                return dive;
        }
    }
    // Without a highlighted dive the topmost active row is taken, so the result depends on the
    // sort order. If the highlighted dive is hidden by the search, isActive() accepts no other row
    // and the result is empty.
    for (const DiveListItem &dive : list) {
        if (isActive(dive))
            return dive;
    }
    return std::nullopt;
}

void LogbookState::scrollToActive()
{
    if (m_tab != 0)
        return;
    const std::optional<DiveListItem> dive = activeDive();
    // One request per target: repeated notifications about the same dive must not fight the user's
    // own scrolling.
    if (!dive || dive->id == m_scrolledToDiveId)
        return;
    // Recorded before the signal, so a notification raised while it is handled does not send the
    // request twice.
    m_scrolledToDiveId = dive->id;
    const QList<DiveListItem> &list = visible();
    qsizetype index = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == dive->id) {
            index = i;
            break;
        }
    }
    emit scrollToDiveRequested(dive->id, index);
}

void LogbookState::highlight(const DiveListItem &dive)
{
    // Choosing the dive that is already highlighted does nothing, so the globe is not moved again.
    if (!m_globe || m_globe->highlightedDiveId() == dive.id)
        return;
    m_scrolledToDiveId = dive.id;
    std::optional<LatLng> position;
    // The dive's own coordinates go first; the globe's marker for the same site is the fallback.
    // Both coordinates must be present, as one alone gives no place.
    if (dive.siteLatitude && dive.siteLongitude) {
        position = LatLng{*dive.siteLatitude, *dive.siteLongitude};
    } else if (dive.siteId) {
        for (const GlobeMarker &marker : m_globe->worldMarkers()) {
            if (marker->siteId == *dive.siteId) {
                position = marker->position;
                break;
            }
        }
    }
    // The row the user just chose is in view: the notification below must not
    // scroll to it, so the globe's new site and dive count as seen.
    m_seenSiteId = dive.siteId;
    m_seenDiveId = dive.id;
    // Without a site or a place there is nothing to select on the globe, so only the highlight is
    // set.
    if (!dive.siteId || !position) {
        m_globe->highlightDive(dive.id, dive.siteId);
        return;
    }
    SiteSelection selection;
    selection.siteId = *dive.siteId;
    selection.layer = QStringLiteral("own");
    selection.position = *position;
    // An unnamed site is labelled with the dive number. Trimming removes the blank that a missing
    // number may leave at the end.
    selection.name = dive.siteName && !dive.siteName->isEmpty()
        ? *dive.siteName
        : UiCopy::t("diveNumberLabel", {{"number", dive.number ? QString::number(*dive.number) : QString()}}).trimmed();
    selection.diveCount = 1;
    selection.photo = dive.photoUrl;
    const GlobeSelection picked = selection;
    m_globe->select(picked, dive.id, true);
}

void LogbookState::highlightSite(const UserSite &site)
{
    if (!m_globe)
        return;
    // If the site is current only through one of its dives, the call goes on: the selection below
    // passes no dive, so the whole site is chosen instead.
    if (currentSiteId() == site.id && !m_globe->highlightedDiveId())
        return;
    std::optional<LatLng> position;
    if (site.latitude && site.longitude) {
        position = LatLng{*site.latitude, *site.longitude};
    } else {
        for (const GlobeMarker &marker : m_globe->worldMarkers()) {
            if (marker->siteId == site.id) {
                position = marker->position;
                break;
            }
        }
    }
    // A site with neither coordinates nor a marker leaves the current selection as it was.
    if (!position)
        return;
    SiteSelection selection;
    selection.siteId = site.id;
    selection.layer = QStringLiteral("own");
    selection.position = *position;
    selection.name = site.name;
    selection.diveCount = site.diveCount;
    if (site.photoUrl && !site.photoUrl->trimmed().isEmpty())
        selection.photo = site.photoUrl->trimmed();
    selection.countryCode = site.countryCode;
    selection.region = site.region;
    const GlobeSelection picked = selection;
    m_globe->select(picked, std::nullopt, true);
}

// ---- Row picking ----

void LogbookState::pickRow(const QString &kind, const QString &id)
{
    // The kind is part of the key, so a site and a buddy with the same id are not both shown as
    // picked.
    const QString row = kind + QLatin1Char(':') + id;
    if (m_pickedRow == row)
        return;
    m_pickedRow = row;
    emit changed();
}

bool LogbookState::isPicked(const QString &kind, const QString &id) const
{
    return m_pickedRow == kind + QLatin1Char(':') + id;
}

void LogbookState::activateRow(
    const QString &id, const QString &kind, const std::function<void()> &open, const std::function<void()> &globe)
{
    // The id comes first in this method but second in pickRow(). Both are strings, so a mix-up
    // would compile. Either callback may be empty; the globe is moved before the row's page opens.
    pickRow(kind, id);
    if (globe)
        globe();
    if (open)
        open();
}

// ---- The sites tab ----

bool LogbookState::isActiveSite(const UserSite &site) const
{
    const std::optional<QString> current = currentSiteId();
    return current && *current == site.id;
}

bool LogbookState::canPlaceOnGlobe(const UserSite &site) const
{
    // Follows the same two steps as highlightSite(), coordinates and then marker, so it tells
    // beforehand whether that call would find a place. Change both together.
    if (site.latitude && site.longitude)
        return true;
    if (!m_globe)
        return false;
    const QList<GlobeMarker> &markers = m_globe->worldMarkers();
    return std::any_of(
        markers.cbegin(), markers.cend(), [&site](const GlobeMarker &marker) { return marker->siteId == site.id; });
}

void LogbookState::markSiteSuggested(const QString &siteId)
{
    bool found = false;
    // Changes only the list held here, so the row updates at once; the next load of the sites
    // replaces the list with the server's answer.
    for (UserSite &site : m_sites) {
        if (site.id == siteId) {
            site.catalogSuggestStatus = QStringLiteral("pending");
            found = true;
        }
    }
    if (found)
        emit changed();
}

QCoro::Task<void> LogbookState::reloadAfterChange()
{
    // With a globe the load comes back through onGlobe() when its reload counter has changed, so
    // calling load() here as well would fetch everything twice. The caller then does not wait for
    // the data; without a globe it does.
    if (m_globe) {
        m_globe->requestReload();
        co_return;
    }
    co_await load();
}

GlobeSelectionController *LogbookState::globe() const
{
    return m_globe;
}

// ---- Read-only dives ----

bool LogbookState::isShared(const DiveListItem &dive) const
{
    if (m_showShared)
        return true;
    // Both ids must be known and differ. A dive without an owner id, or a session without a user
    // id, counts as own.
    return dive.ownerId && m_session.userId && *dive.ownerId != *m_session.userId;
}

bool LogbookState::opensReadOnly(const DiveListItem &dive) const
{
    return isShared(dive) || dive.locked;
}
