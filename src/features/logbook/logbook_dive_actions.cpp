/*
 * Turns a tap or a named row action into a coroutine that runs detached. Both entry points, run()
 * and tapRow(), first look the dive up by id and work on a copy, since the state's lists may be
 * replaced while a screen is open. Opening, editing and viewing all end in openEditor(), which
 * differs only in its read-only flag. Code that goes on after an await first tests a QPointer to
 * this object, then the page, and only then touches the state or shows a message. The state is
 * shared with the list, so a change made here shows up in the rows.
 */
#include "features/logbook/logbook_dive_actions.h"

#include "api/buddy_records.h"
#include "api/dive_social_records.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "data/run_detached.h"
#include "features/logbook/logbook_dive_list.h"
#include "features/logbook/state/logbook_dive_rows.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "shell/shell_destinations.h"
#include "widgets/buddy_share_dialog.h"
#include "widgets/overlay_host.h"

#include <exception>

// The page is the QObject parent and deletes this object with itself. The api and the state are
// held by reference and have to outlive it.
LogbookDiveActions::LogbookDiveActions(QWidget *page, HttpKestrovaneApi &api, LogbookState &state,
    GlobeSelectionController *globe, ShellDestinations *destinations)
    : QObject(page)
    , m_page(page)
    , m_api(api)
    , m_state(state)
    , m_globe(globe)
    , m_destinations(destinations)
{ }

// Looks in the visible list first, then in the own dives and the shared ones, and returns the
// first match as a copy. A dive that a filter has just hidden is therefore still found.
std::optional<DiveListItem> LogbookDiveActions::find(const QString &diveId) const
{
    for (const QList<DiveListItem> *list : {&m_state.visible(), &m_state.dives(), &m_state.sharedDives()}) {
        for (const DiveListItem &dive : *list) {
            if (dive.id == diveId)
                return dive;
        }
    }
    return std::nullopt;
}

void LogbookDiveActions::snack(const QString &text, const QString &key)
{
    // Without a page or an overlay host the message is dropped silently.
    if (OverlayHost *host = m_page ? OverlayHost::of(m_page) : nullptr)
        host->showToast({.text = text, .key = key});
}

// An id that is in none of the lists does nothing, and neither does an action name that is not
// listed here.
void LogbookDiveActions::run(const QString &action, const QString &diveId)
{
    const std::optional<DiveListItem> found = find(diveId);
    if (!found)
        return;
    const DiveListItem &dive = *found;
    if (action == QLatin1String("profile")) {
        // A dive without a recorded profile has nothing to show in the viewer, so it is only
        // highlighted.
        if (dive.hasProfile)
            runDetached(openProfile(dive));
        else
            m_state.highlight(dive);
    } else if (action == QLatin1String("badge")) {
        // The badge's label becomes the search text, which narrows the list to what matches it. A
        // dive without a label leaves the search alone.
        if (const std::optional<QString> label = dive_rows::badgeLabel(dive, m_state.catalogNames()))
            m_state.setQuery(*label);
    } else if (action == QLatin1String("heart")) {
        runDetached(toggleHeart(dive));
    } else if (action == QLatin1String("view")) {
        runDetached(m_state.isShared(dive) ? viewShared(dive) : openDive(dive));
    } else if (action == QLatin1String("route")) {
        runDetached(routeDive(dive));
    } else if (action == QLatin1String("share")) {
        runDetached(shareDive(dive));
    } else if (action == QLatin1String("send")) {
        runDetached(sendDiveToBuddy(dive));
    } else if (action == QLatin1String("print")) {
        runDetached(printDive(dive));
    } else if (action == QLatin1String("edit")) {
        runDetached(edit(dive));
    } else if (action == QLatin1String("delete")) {
        runDetached(confirmDelete(dive));
    }
}

void LogbookDiveActions::tapRow(const QString &diveId)
{
    const std::optional<DiveListItem> dive = find(diveId);
    // The second click of a double click (activation) lands here too, while
    // the first one's editor is opening.
    const OverlayHost *host = m_page ? OverlayHost::of(m_page) : nullptr;
    if (!dive || (host && host->count() > 0))
        return;
    // Someone else's dive goes straight to the read-only editor, without picking a row first.
    if (m_state.isShared(*dive)) {
        runDetached(viewShared(*dive));
        return;
    }
    // An own dive's tap picks its row before it is highlighted and opened.
    m_state.pickRow(QStringLiteral("dive"), dive->id);
    m_state.highlight(*dive);
    runDetached(openDive(*dive));
}

// Only an own, unlocked dive goes to edit(); a shared or locked one opens read-only.
QCoro::Task<void> LogbookDiveActions::openDive(DiveListItem dive)
{
    if (!m_state.isShared(dive) && !dive.locked)
        co_await edit(std::move(dive));
    else
        co_await viewShared(std::move(dive));
}

QCoro::Task<void> LogbookDiveActions::edit(DiveListItem dive)
{
    // A locked dive can only be looked at.
    const bool locked = dive.locked;
    co_await openEditor(std::move(dive), locked);
}

QCoro::Task<void> LogbookDiveActions::viewShared(DiveListItem dive)
{
    co_await openEditor(std::move(dive), true);
}

// Highlights the dive and opens the editor on it. The highlight comes before the check for
// destinations, so the row is marked even when there is nothing to open the editor with.
QCoro::Task<void> LogbookDiveActions::openEditor(DiveListItem dive, bool readOnly)
{
    if (!m_page)
        co_return;
    // The callbacks below may be called after this object is gone, so they hold this guarded
    // pointer and not a bare this.
    QPointer<LogbookDiveActions> self(this);
    m_state.highlight(dive);
    if (!m_destinations)
        co_return;
    DiveEditorRequest request;
    if (m_globe)
        request.sites = m_globe->worldMarkers();
    request.siteId = dive.siteId;
    request.siteLabel = dive.siteName;
    request.existingDiveId = dive.id;
    request.seed = dive;
    // The editor steps through exactly the list the diver sees.
    request.stepDives = m_state.visible();
    request.stepNewestFirst = m_state.newestFirst();
    // The day's other dives come from the log being shown: the shared dives in the shared view,
    // the own ones otherwise.
    request.dayPeers = m_state.showShared() ? m_state.sharedDives() : m_state.dives();
    request.stepReadOnly = [self](const DiveListItem &step) { return self && self->m_state.opensReadOnly(step); };
    request.onStepTo = [self](const DiveListItem &step) {
        if (self)
            self->followStep(step);
    };
    // Only the read-only editor gets a heart callback. It writes the count and flag it is given
    // into the list, so the row agrees with the editor without a reload.
    if (readOnly) {
        request.readOnly = true;
        const QString id = dive.id;
        request.onHeart = [self, id](DiveHeart heart) {
            if (self && self->m_page)
                self->m_state.applyHeart(id, heart.heartCount, heart.hearted);
        };
    }
    const Session session = m_state.session();
    const bool saved = co_await m_destinations->openDiveEditor(m_page, m_api, session, std::move(request));
    // A read-only visit never reloads, whatever the editor returns, and an editor closed without
    // saving leaves the lists as they are.
    if (readOnly || !saved || !self || !self->m_page)
        co_return;
    co_await self->m_state.reloadAfterChange();
}

void LogbookDiveActions::followStep(const DiveListItem &dive)
{
    if (!m_page)
        return;
    m_state.highlight(dive);
    // On another tab the dive is still highlighted, but there is no dive row to scroll to.
    if (m_state.currentTab() != LogbookState::Tab::Dives)
        return;
    // The page scrolls the row into view once its rows are laid out.
    const qsizetype index = m_state.visible().indexOf(dive);
    // The index is -1 when the dive is not in the visible list; the signal still carries its id.
    emit m_state.scrollToDiveRequested(dive.id, index);
}

// Shows the new heart at once and corrects it when the server answers. The local dive keeps the
// old values for the way back. From 4 hearts without the diver's own, the row shows 5; an answer
// of 6 then replaces the 5, and a failure brings back 4.
QCoro::Task<void> LogbookDiveActions::toggleHeart(DiveListItem dive)
{
    const std::optional<QString> token = m_state.session().accessToken;
    // A dive whose request is still running is skipped, so a second tap cannot send the opposite
    // request before the first is answered.
    if (!token || token->isEmpty() || m_state.heartBusy().contains(dive.id))
        co_return;
    const bool hearted = !dive.hearted;
    // The lower bound keeps a stale count of 0 from becoming -1 when a heart is taken back.
    const qint64 count = hearted ? dive.heartCount + 1 : std::max<qint64>(0, dive.heartCount - 1);
    QPointer<LogbookDiveActions> self(this);
    const QString id = dive.id;
    m_state.heartBusy().insert(id);
    m_state.applyHeart(id, count, hearted);
    std::exception_ptr failure;
    DiveHeart answer;
    try {
        if (hearted)
            answer = co_await m_api.setDiveHeart(*token, id);
        else
            answer = co_await m_api.clearDiveHeart(*token, id);
    } catch (...) {
        // The exception is kept until after the block, so one check of the object's life covers
        // both success and failure.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (self->m_page) {
        if (failure) {
            // The old count and flag come back.
            self->m_state.applyHeart(id, dive.heartCount, dive.hearted);
            self->snack(humanizeApiError(failure), QStringLiteral("logbook-snack"));
        } else {
            self->m_state.applyHeart(id, answer.heartCount, answer.hearted);
        }
    }
    // The mark goes even when the page is gone, or this dive's heart would stay blocked in the
    // state.
    self->m_state.heartBusy().remove(id);
}

QCoro::Task<void> LogbookDiveActions::routeDive(DiveListItem dive)
{
    // Directions need both coordinates; a missing site name is no obstacle and is passed as an
    // empty string.
    if (!m_destinations || !m_page || !dive.siteLatitude || !dive.siteLongitude)
        co_return;
    co_await m_destinations->openSiteDirections(
        m_page, dive.siteName.value_or(QString()), *dive.siteLatitude, *dive.siteLongitude);
}

QCoro::Task<void> LogbookDiveActions::shareDive(DiveListItem dive)
{
    if (!m_destinations || !m_page)
        co_return;
    co_await m_destinations->openStoryCard(m_page, m_api, m_state.session(), dive.id);
}

QCoro::Task<void> LogbookDiveActions::printDive(DiveListItem dive)
{
    if (!m_destinations || !m_page)
        co_return;
    const QStringList diveIds{dive.id};
    // The wizard takes dives and sites; from a row it gets this one dive and an empty site list.
    const QStringList siteIds;
    co_await m_destinations->openPrintWizard(m_page, m_api, m_state.session(), diveIds, siteIds);
}

QCoro::Task<void> LogbookDiveActions::openProfile(DiveListItem dive)
{
    if (!m_destinations || !m_page)
        co_return;
    const bool professional = dive.logLevel == QLatin1String("professional");
    // The viewer's title comes from the same function as the row's, so both read alike.
    co_await m_destinations->openDiveProfileViewer(
        m_page, m_api, m_state.session(), dive.id, professional, LogbookDiveModel::titleOf(dive));
}

// Loads the accepted buddies, lets the diver choose, then shares the dive with the chosen ones.
// Each of the three awaits can outlast the page, so the check is repeated after each. The token is
// copied at the start and serves both requests.
QCoro::Task<void> LogbookDiveActions::sendDiveToBuddy(DiveListItem dive)
{
    const std::optional<QString> token = m_state.session().accessToken;
    if (!token || token->isEmpty() || !m_page)
        co_return;
    QPointer<LogbookDiveActions> self(this);
    std::exception_ptr failure;
    QList<BuddyLinkItem> links;
    try {
        links = co_await m_api.listBuddyLinks(*token, QStringLiteral("accepted"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->m_page)
        co_return;
    if (failure) {
        self->snack(humanizeApiError(failure), QStringLiteral("logbook-snack"));
        co_return;
    }
    const std::optional<QStringList> chosen = co_await pickBuddyShareTargets(self->m_page, links);
    // A cancelled picker (no value) and an empty choice both end here, without a request or a
    // message.
    if (!self || !self->m_page || !chosen || chosen->isEmpty())
        co_return;
    const QStringList diveIds{dive.id};
    try {
        co_await self->m_api.createShares(*token, diveIds, *chosen);
    } catch (...) {
        // The first failure has already returned above, so a value in failure now can only come
        // from sharing.
        failure = std::current_exception();
    }
    if (!self || !self->m_page)
        co_return;
    self->snack(failure ? humanizeApiError(failure) : UiCopy::t("sendToBuddy"), QStringLiteral("logbook-snack"));
}

// The deletion is left to the destination's dialog; this method builds its text, waits and reloads
// the lists only when the dialog reports that the dive was deleted.
QCoro::Task<void> LogbookDiveActions::confirmDelete(DiveListItem dive)
{
    const std::optional<QString> token = m_state.session().accessToken;
    if (!token || token->isEmpty() || !m_destinations || !m_page)
        co_return;
    QPointer<LogbookDiveActions> self(this);
    // A blank site name counts as missing and the general word for the place is used instead; a
    // missing number becomes an empty string.
    const QString site
        = dive.siteName && !dive.siteName->trimmed().isEmpty() ? dive.siteName->trimmed() : UiCopy::t("diveLocation");
    const QString label = UiCopy::t(
        "deleteDiveBody", {{"number", dive.number ? QString::number(*dive.number) : QString()}, {"site", site}});
    const Session session = m_state.session();
    bool deleted = false;
    std::exception_ptr failure;
    try {
        deleted = co_await m_destinations->openDiveDelete(m_page, m_api, session, dive.id, label);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->m_page)
        co_return;
    if (failure) {
        self->snack(humanizeApiError(failure), QStringLiteral("logbook-snack"));
        co_return;
    }
    if (deleted)
        co_await self->m_state.reloadAfterChange();
}
