/*
 * Drives the two smart grouping sheets, from ticking proposals to the requests that create trips
 * and categories and file dives. The shared base holds the index, the clusters and the ticks,
 * which are positions in the cluster list and so are cleared or mapped anew when that list is
 * rebuilt. A confirm copies the ticked work before its first request, awaits the requests one by
 * one, and reaches the state only through a QPointer, since the sheet may be gone by then. What
 * succeeded is kept in m_progress under the cluster's key, so confirming again after a failure
 * goes on from there. Finished dives are then put away from the proposals.
 */
#include "features/catalog/state/smart_grouping_state.h"

#include "api/catalog_group_calls.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "api/related_record_calls.h"
#include "l10n/ui_copy.h"

#include <QHash>

#include <algorithm>

// ---- Shared by both sheets ----

SmartGroupingState::SmartGroupingState(
    HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_session(std::move(session))
    , m_dives(std::move(dives))
    , m_index(m_dives)
{ }

// Positions outside the list and calls that change nothing return early, so m_selected holds no
// position twice and changed() is emitted only for a real change.
void SmartGroupingState::setClusterSelected(int position, bool selected)
{
    if (position < 0 || position >= m_clusters.size() || selected == m_selected.contains(position))
        return;
    if (selected)
        m_selected.append(position);
    else
        m_selected.removeAll(position);
    emit changed();
}

void SmartGroupingState::setGapDays(int days)
{
    days = std::clamp(days, kMinGap, kMaxGap);
    if (days == m_gapDays)
        return;
    m_gapDays = days;
    m_selected.clear(); // the positions would name other clusters
    recompute();
    emit listChanged();
    emit changed();
}

// Emits nothing itself; the setMode methods send listChanged and changed once everything is in
// place.
void SmartGroupingState::setModeAndClear(Mode mode)
{
    m_mode = mode;
    m_selected.clear();
    m_error.reset();
    recompute();
}

void SmartGroupingState::recompute()
{
    switch (m_mode) {
    case Mode::Gap:
        m_clusters = m_index.byGap(m_gapDays);
        break;
    case Mode::Country:
        m_clusters = m_index.byCountryAndGap(m_gapDays);
        break;
    case Mode::Window:
        // Window mode proposes dives for existing trips instead of clusters;
        // SmartTripState::recompute fills those rows.
        m_clusters.clear();
        break;
    }
}

// Copies everything a confirm needs out of the cluster list, so the steps stay valid while
// requests run, whatever happens to the list or the state.
QList<SmartGroupingState::ClusterStep> SmartGroupingState::plannedSteps() const
{
    // Ticks are stored in the order they were made; sorting makes the requests follow the order of
    // the list.
    QList<int> positions = m_selected;
    std::sort(positions.begin(), positions.end());
    QHash<QString, std::optional<QString>> categories;
    for (const DiveListItem &dive : m_dives)
        categories.insert(dive.id, dive.categoryId);
    QList<ClusterStep> steps;
    for (int position : std::as_const(positions)) {
        if (position < 0 || position >= m_clusters.size())
            continue;
        const DiveCluster &cluster = m_clusters[position];
        ClusterStep step;
        step.key = cluster.key();
        step.name = smartClusterName(cluster);
        step.firstDay = cluster.firstDay();
        step.lastDay = cluster.lastDay();
        step.diveIds = cluster.diveIds();
        // The earlier categories come from the dives the sheet was opened with. They later go into
        // the undo record, so they must be the values from before any patch.
        for (const QString &id : std::as_const(step.diveIds))
            step.before.append({id, categories.value(id)});
        // A cluster that was never tried gets an empty Progress; one that failed halfway gets back
        // the ids and marks it had reached.
        step.progress = m_progress.value(step.key);
        steps.append(std::move(step));
    }
    return steps;
}

// Ticks are carried over by key, because positions shift when clusters disappear. With clusters A,
// B and C and ticks on A and C, putting A's dives away moves C from position 2 to 1, so the ticks
// become just 1. A ticked cluster that is gone or has other dives now loses its tick.
void SmartGroupingState::putAway(const QStringList &diveIds)
{
    if (diveIds.isEmpty())
        return;
    QStringList keys;
    for (int position : std::as_const(m_selected))
        keys.append(m_clusters.value(position).key());
    m_index.exclude(diveIds);
    recompute();
    QHash<QString, int> positions;
    for (int i = 0; i < int(m_clusters.size()); ++i)
        positions.insert(m_clusters[i].key(), i);
    m_selected.clear();
    for (const QString &key : std::as_const(keys)) {
        if (positions.contains(key))
            m_selected.append(positions.value(key));
    }
    emit listChanged();
}

// Once this returns true, busy blocks any further confirm until fail() clears it. It also
// guarantees a non-empty access token, which the confirm methods dereference without a check.
bool SmartGroupingState::begin()
{
    if (m_busy || !m_session.accessToken || m_session.accessToken->isEmpty())
        return false;
    m_busy = true;
    m_error.reset();
    emit changed();
    return true;
}

void SmartGroupingState::fail(const std::exception_ptr &failure)
{
    m_busy = false;
    m_error = humanizeApiError(failure);
    emit changed();
}

// The step belongs to the calling confirm, whose list must outlive this task. Progress is written
// to the step first and copied to the state only while that still exists, so the remaining
// requests go on even after the sheet is gone.
QCoro::Task<void> SmartGroupingState::makeTrip(
    QPointer<SmartGroupingState> self, HttpKestrovaneApi *api, QString token, ClusterStep *step)
{
    Progress &progress = step->progress;
    if (!progress.tripId) {
        NewCatalogGroup values;
        values.startedOn = step->firstDay;
        values.endedOn = step->lastDay;
        const QString kind = QStringLiteral("trip");
        const CatalogGroup trip = co_await createCatalogGroup(*api, token, kind, step->name, values);
        // Kept before the dives are assigned: if the assignment fails, the next confirm fills this
        // trip instead of creating a second one.
        progress.tripId = trip.id;
        if (self)
            self->m_progress.insert(step->key, progress);
    }
    if (!progress.assigned) {
        const QString tripId = *progress.tripId;
        co_await assignDivesToTrip(*api, token, step->diveIds, tripId);
        progress.assigned = true;
        // The undo record grows only after the request has succeeded, so it lists no dives whose
        // assignment failed.
        if (self) {
            self->m_progress.insert(step->key, progress);
            self->m_record.addTrip(tripId, step->diveIds);
            ++self->m_count;
        }
    }
}

// Each dive is patched by its own request and noted at once. If the second of three patches fails,
// the next confirm reuses the category, skips the first dive and starts again at the second.
QCoro::Task<void> SmartGroupingState::makeCategory(
    QPointer<SmartGroupingState> self, HttpKestrovaneApi *api, QString token, ClusterStep *step)
{
    Progress &progress = step->progress;
    if (progress.categoryDone)
        co_return;
    if (!progress.categoryId) {
        const QString kind = QStringLiteral("category");
        const CatalogGroup category = co_await createCatalogGroup(*api, token, kind, step->name);
        progress.categoryId = category.id;
        if (self)
            self->m_progress.insert(step->key, progress);
    }
    const QString categoryId = *progress.categoryId;
    for (const SmartCategoryChange &before : std::as_const(step->before)) {
        if (progress.patched.contains(before.diveId))
            continue;
        co_await api->patchDive(token, before.diveId, std::nullopt, categoryId);
        progress.patched.insert(before.diveId);
        // Recording each dive separately lets the undo restore those already patched, even when
        // the category is never completed.
        if (self) {
            self->m_progress.insert(step->key, progress);
            self->m_record.categories.append(before);
        }
    }
    progress.categoryDone = true;
    if (self) {
        self->m_progress.insert(step->key, progress);
        ++self->m_count;
    }
}

// ---- The smart trip sheet ----

namespace {

QList<CatalogGroup> ownTrips(const QList<CatalogGroup> &groups)
{
    // A trip another diver shares is theirs to fill.
    QList<CatalogGroup> trips;
    for (const CatalogGroup &group : groups) {
        if (group.isTrip() && !group.shared)
            trips.append(group);
    }
    return trips;
}

} // namespace

SmartTripState::SmartTripState(
    HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QList<CatalogGroup> groups, QObject *parent)
    : SmartGroupingState(api, std::move(session), std::move(dives), parent)
    , m_trips(ownTrips(groups))
{
    // The base constructor builds no proposals, so the first list is made here, once m_trips is
    // filled.
    recompute();
}

void SmartTripState::recompute()
{
    SmartGroupingState::recompute();
    if (m_mode == Mode::Window) {
        m_windowRows = m_index.windowRows(m_trips);
        // A ticked dive put away since leaves the ticks.
        QSet<QString> shown;
        for (const SmartWindowRow &row : std::as_const(m_windowRows))
            shown.insert(row.dive.id);
        m_selectedDives.removeIf([&shown](const QString &id) { return !shown.contains(id); });
    } else {
        m_windowRows.clear();
    }
}

void SmartTripState::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_selectedDives.clear();
    m_chosenTrip.reset();
    setModeAndClear(mode);
    emit listChanged();
    emit changed();
}

// Choosing the current action again is not ignored: it still drops the chosen trip and the error.
// Ticked clusters stay ticked.
void SmartTripState::setCountryAction(CountryAction action)
{
    m_action = action;
    m_chosenTrip.reset();
    m_error.reset();
    emit changed();
}

void SmartTripState::chooseTrip(const QString &tripId)
{
    // Only the diver's own trips are accepted; an unknown id leaves the earlier choice in place.
    const bool known
        = std::any_of(m_trips.begin(), m_trips.end(), [&](const CatalogGroup &t) { return t.id == tripId; });
    if (!known)
        return;
    m_chosenTrip = tripId;
    emit changed();
}

void SmartTripState::setWindowDiveSelected(const QString &diveId, bool selected)
{
    if (selected == m_selectedDives.contains(diveId))
        return;
    if (selected)
        m_selectedDives.append(diveId);
    else
        m_selectedDives.removeAll(diveId);
    emit changed();
}

bool SmartTripState::canConfirm() const
{
    if (m_mode == Mode::Window)
        return !m_selectedDives.isEmpty();
    if (m_selected.isEmpty())
        return false;
    // Assigning clusters to an existing trip needs a chosen trip as well, and confirm dereferences
    // m_chosenTrip on the strength of this check.
    return m_mode != Mode::Country || m_action != CountryAction::Assign || m_chosenTrip.has_value();
}

const char *SmartTripState::confirmLabelKey() const
{
    const bool assign = m_mode == Mode::Window || (m_mode == Mode::Country && m_action == CountryAction::Assign);
    return assign ? "smartTripAssignSelected" : "smartTripCreateSelected";
}

QCoro::Task<SmartApplyEnd> SmartTripState::confirm()
{
    // The order matters: begin() sets busy, so it must not run when there is nothing to confirm.
    if (!canConfirm() || !begin())
        co_return SmartApplyEnd::NothingSent;
    QPointer<SmartTripState> self(this);
    const QPointer<SmartGroupingState> base(this);
    // Members may not be read after an await unless self is still set, so the api pointer and the
    // token are kept in locals.
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    QStringList finished; // dives of what was done in full
    std::exception_ptr failure;

    if (m_mode == Mode::Window) {
        // A dive in the windows of two trips goes to the first of them only,
        // so it is filed once and its undo takes it out of that trip.
        QList<SmartTripAssignment> plan;
        // The plan is complete before the first request, because m_windowRows may no longer exist
        // after an await. For dives 1 and 2 ticked under trip A and dive 2 again under trip B, it
        // holds A with both dives and no entry for B.
        QSet<QString> planned;
        for (const SmartWindowRow &row : std::as_const(m_windowRows)) {
            if (!m_selectedDives.contains(row.dive.id) || planned.contains(row.dive.id))
                continue;
            planned.insert(row.dive.id);
            auto entry = std::find_if(
                plan.begin(), plan.end(), [&row](const SmartTripAssignment &a) { return a.tripId == row.trip.id; });
            if (entry == plan.end())
                plan.append({row.trip.id, {row.dive.id}});
            else
                entry->diveIds.append(row.dive.id);
        }
        try {
            for (const SmartTripAssignment &entry : std::as_const(plan)) {
                co_await assignDivesToTrip(*api, token, entry.diveIds, entry.tripId);
                // If a later trip fails, the dives noted so far are put away, while those of the
                // failed and following trips stay ticked for another try.
                finished.append(entry.diveIds);
                if (self) {
                    self->m_record.addTrip(entry.tripId, entry.diveIds);
                    ++self->m_count;
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    } else if (m_mode == Mode::Country && m_action == CountryAction::Assign) {
        // All ticked clusters go to the chosen trip in a single request, so m_count rises by one
        // however many clusters there are, and a failure leaves every one of them open.
        QStringList ids;
        for (int position : std::as_const(m_selected)) {
            if (position < 0 || position >= m_clusters.size())
                continue;
            for (const QString &id : m_clusters[position].diveIds()) {
                if (!ids.contains(id))
                    ids.append(id);
            }
        }
        const QString tripId = *m_chosenTrip;
        try {
            if (!ids.isEmpty()) {
                co_await assignDivesToTrip(*api, token, ids, tripId);
                finished = ids;
                if (self) {
                    self->m_record.addTrip(tripId, ids);
                    ++self->m_count;
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    } else {
        // makeTrip receives pointers into this list, so it must not be resized while the loop
        // runs.
        QList<ClusterStep> steps = plannedSteps();
        try {
            for (ClusterStep &step : steps) {
                co_await makeTrip(base, api, token, &step);
                finished.append(step.diveIds);
            }
        } catch (...) {
            // The exception is only stored here, because reporting it touches members and must
            // wait until self has been checked.
            failure = std::current_exception();
        }
    }

    if (!self)
        co_return SmartApplyEnd::Gone;
    if (!failure)
        co_return SmartApplyEnd::Applied; // the sheet closes: busy stays
    // Putting away comes before fail(), so that its changed() signal finds the list, the ticks and
    // the error line already in agreement.
    putAway(finished);
    fail(failure);
    co_return SmartApplyEnd::Failed;
}

// ---- The smart group sheet ----

SmartDiveGroupState::SmartDiveGroupState(
    HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QObject *parent)
    : SmartGroupingState(api, std::move(session), std::move(dives), parent)
{
    recompute();
}

void SmartDiveGroupState::setCreateTrip(bool on)
{
    if (on == m_createTrip)
        return;
    m_createTrip = on;
    emit changed();
}

void SmartDiveGroupState::setCreateCategory(bool on)
{
    if (on == m_createCategory)
        return;
    m_createCategory = on;
    emit changed();
}

void SmartDiveGroupState::setMode(Mode mode)
{
    // This sheet only makes new trips and categories, so the mode that fills existing trips is
    // refused.
    if (mode == Mode::Window || mode == m_mode)
        return;
    setModeAndClear(mode);
    emit listChanged();
    emit changed();
}

bool SmartDiveGroupState::canConfirm() const
{
    return !m_selected.isEmpty() && (m_createTrip || m_createCategory);
}

// The count is the number of ticked clusters, not of dives. A dash stands in for whichever of the
// two options is off.
QString SmartDiveGroupState::confirmBody() const
{
    const QString trip = m_createTrip ? UiCopy::t("smartDiveGroupCreateTrip") : QStringLiteral("—");
    const QString category = m_createCategory ? UiCopy::t("smartDiveGroupCreateCategory") : QStringLiteral("—");
    const qsizetype count = m_selected.size();
    return UiCopy::t(count == 1 ? "smartDiveGroupConfirmBodyOne" : "smartDiveGroupConfirmBody",
        {{"count", QString::number(count)}, {"trip", trip}, {"category", category}});
}

QCoro::Task<SmartApplyEnd> SmartDiveGroupState::confirm()
{
    if (!canConfirm() || !begin())
        co_return SmartApplyEnd::NothingSent;
    QPointer<SmartGroupingState> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    // Both options are copied, so toggling them while requests run cannot change what the
    // remaining clusters get.
    const bool trip = m_createTrip;
    const bool category = m_createCategory;
    QList<ClusterStep> steps = plannedSteps();
    QStringList finished;
    std::exception_ptr failure;
    try {
        // A cluster's trip is made and filled before its category is made.
        for (ClusterStep &step : steps) {
            // After a failure in the category part, the retry passes through makeTrip without
            // sending anything, since the saved progress marks the trip as made and filled.
            if (trip)
                co_await makeTrip(self, api, token, &step);
            if (category)
                co_await makeCategory(self, api, token, &step);
            // A cluster counts as finished only when every chosen part is done. One with a filled
            // trip but an incomplete category stays in the list under the same key, which lets the
            // next confirm find its progress.
            finished.append(step.diveIds);
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (!self)
        co_return SmartApplyEnd::Gone;
    if (!failure)
        co_return SmartApplyEnd::Applied;
    putAway(finished);
    fail(failure);
    co_return SmartApplyEnd::Failed;
}
