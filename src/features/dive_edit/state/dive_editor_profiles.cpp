/*
 * Moves dive data between imports, profile files, the profile table and the editor's form. An
 * import stores its dump and dive index first, then fills the form and reads the curve from that
 * dump; a bare profile file brings only the curve and fills fields that are still blank. For
 * editing, the table opens the full points where the dump still matches the chart, and the edited
 * points go back thinned to the chart and in full to the dump. The functions share the state's
 * profiles, pendingDump and pendingDumpIndex, which have to change together, and texts keep their
 * metric value behind the displayed unit.
 */
#include "features/dive_edit/state/dive_editor_profiles.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "api/import_records.h"
#include "api/json.h"
#include "data/checked_round.h"
#include "data/format.h"
#include "data/kestrovane_htm_profile.h"
#include "data/libdc_document.h"
#include "data/libdc_profile.h"
#include "data/live_computer.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "l10n/ui_copy.h"
#include "data/unit_factors.h"

#include <boost/json.hpp>

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace bj = boost::json;

namespace {


// Seconds become a whole number of minutes as text: 2710 s is 45.17 minutes and gives "45".
QString wholeMinutes(double seconds)
{
    return QString::number(clampedRound<qint64>(seconds / 60.0));
}

// A length in the entry unit with one decimal; the metric value stays behind it.
void writeLength(const DiveEditorState &state, EditorText &field, double meters)
{
    // In imperial units 18 m shows as about 59.1, while 18 itself is stored as the value, so
    // converting for display does not eat into the precision.
    field.setValueText(formatInputDecimal(state.imperial() ? meters * kFeetPerMeter : meters, 1), meters);
}

void writeTemperature(const DiveEditorState &state, EditorText &field, double celsius)
{
    field.setValueText(formatTempValue(state.fahrenheit(), celsius, 1), celsius);
}

// Replaces the whole list with this one curve and resets the index, so an index from a longer list
// cannot linger. The count comes from sampleCount, which may exceed the number of points when the
// curve was thinned.
void showProfile(DiveEditorState &state, const DiveProfile &profile)
{
    state.profiles = QList<DiveProfile>{profile};
    state.profileIndex = 0;
    state.hasProfile = true;
    state.profileSampleCount = profile.sampleCount;
}

} // namespace

// Brings a stale index back into the list: with two profiles, 5 becomes 1. The empty list is
// handled first, because clamp requires its upper bound not to lie below the lower one. The 0
// returned then points at nothing, so callers test for an empty list themselves.
int shownProfileIndex(const DiveEditorState &state)
{
    if (state.profiles.isEmpty())
        return 0;
    return std::clamp(state.profileIndex, 0, int(state.profiles.size()) - 1);
}

// Writes only what the cylinder has and leaves the other fields of the row alone.
// fillGapsFromProfile relies on this when it passes a cylinder with nothing but pressures.
void fillTankFromImport(DiveEditorState &state, TankDraft &row, const ImportCylinder &cylinder)
{
    const bool imperial = state.imperial();
    if (cylinder.sizeL)
        row.size->setValueText(
            formatInputNumber(imperial ? *cylinder.sizeL * kCuFtPerLiter : *cylinder.sizeL, 1), *cylinder.sizeL);
    const auto pressure = [imperial](EditorText *field, const std::optional<double> &bar) {
        // The text is in the entry unit without decimals, the stored value in bar: 200 bar shows
        // as about 2901 psi.
        if (bar)
            field->setValueText(formatInputNumber(imperial ? *bar * kPsiPerBar : *bar, 0), *bar);
    };
    pressure(row.startPressure, cylinder.startBar);
    pressure(row.endPressure, cylinder.endBar);
    pressure(row.workPressure, cylinder.workPressureBar);
    if (cylinder.description && !cylinder.description->isEmpty())
        row.description->setText(*cylinder.description);
    if (cylinder.o2Pm) {
        // The oxygen share comes in thousandths, so 320 becomes 32 percent.
        const qint64 percent = clampedRound<qint64>(double(*cylinder.o2Pm) / 10.0);
        row.o2Percent->setText(QString::number(percent));
        // One percent either side of 21 still counts as air, so 20, 21 and 22 are air and 32 is
        // nitrox.
        row.gas = std::llabs(percent - 21) > 1 ? QStringLiteral("nitrox") : QStringLiteral("air");
        // Comes after the oxygen text and the gas, so the sync finds both already set.
        state.syncTankPpo2(row);
    }
}

// Values the import has replace the form's texts; values it lacks leave them as they were. The
// pending dump and its index must be set beforehand, as takeImportedDive does, because the curve
// is read from them at the end.
void applyImportDraft(DiveEditorState &state, const ImportCandidate &candidate)
{
    state.startedAt = candidate.startedAt.toLocalTime();
    if (candidate.sampleCount > 0 || !candidate.cylinders.isEmpty()) {
        // Raised only when there are samples or cylinders to show; a plain import leaves the level
        // as it is.
        state.level = QStringLiteral("professional");
        state.hasProfile = candidate.sampleCount > 0;
        state.profileSampleCount = candidate.sampleCount;
    }
    if (candidate.durationS)
        state.minutes.setText(wholeMinutes(double(*candidate.durationS)));
    if (candidate.maxDepthM)
        writeLength(state, state.depth, *candidate.maxDepthM);
    if (candidate.meanDepthM)
        writeLength(state, state.meanDepth, *candidate.meanDepthM);
    // A stop shorter than half a minute is no stop.
    if (candidate.stopTimeS && *candidate.stopTimeS >= 30)
        state.stop.setText(wholeMinutes(double(*candidate.stopTimeS)));
    if (candidate.notes && !candidate.notes->isEmpty())
        state.notes.setText(*candidate.notes);
    if (candidate.airTempC)
        writeTemperature(state, state.air, *candidate.airTempC);
    if (candidate.waterTempC)
        writeTemperature(state, state.water, *candidate.waterTempC);
    if (candidate.siteName && !candidate.siteName->isEmpty())
        state.siteQuery.setText(*candidate.siteName);
    // A latitude without a longitude, or the reverse, is ignored.
    if (candidate.siteLat && candidate.siteLon)
        state.applyCoords(QStringLiteral("import"), *candidate.siteLat, *candidate.siteLon, candidate.siteName);
    if (candidate.computerModel && !candidate.computerModel->isEmpty())
        state.compModel.setText(*candidate.computerModel);
    if (candidate.computerSerial && !candidate.computerSerial->isEmpty())
        state.compSerial.setText(*candidate.computerSerial);
    // Extra cylinders beyond the form's rows are dropped.
    for (size_t i = 0; i < state.tanks.size() && qsizetype(i) < candidate.cylinders.size(); ++i)
        fillTankFromImport(state, *state.tanks[i], candidate.cylinders.at(qsizetype(i)));

    // The profiles are the new dump's: a curve of an earlier import or of the
    // stored dive must not stay on screen once its dump was replaced, and the
    // count says what the import brought, so count and chart agree.
    state.profiles.clear();
    state.profileIndex = 0;
    state.hasProfile = candidate.sampleCount > 0;
    state.profileSampleCount = candidate.sampleCount;
    if (state.pendingDump) {
        if (const std::optional<DiveProfile> profile
            = profileFromLibdcDump(*state.pendingDump, state.pendingDumpIndex, candidate.computerModel)) {
            showProfile(state, *profile);
            // Runs after the import's own values are in, so the curve fills only what is still
            // blank and does not override a depth or duration the import gave.
            fillGapsFromProfile(state, *profile);
        }
    }
    state.notify();
}

// The dump goes in before the draft is applied, because applyImportDraft reads the curve from it.
// An import without a dump clears the one from an earlier import.
void takeImportedDive(DiveEditorState &state, const ImportCandidate &candidate, std::optional<QByteArray> dump)
{
    state.pendingDump = std::move(dump);
    state.pendingDumpIndex = int(candidate.index);
    applyImportDraft(state, candidate);
}

// Gives each dive without a start time the one passed in, and keeps those that have one. A dump
// that cannot be parsed or has no list of dives comes back byte for byte.
QByteArray ensureDumpStarted(const QByteArray &dump, const QDateTime &startedAt)
{
    std::optional<bj::value> parsed = parseLibdcDocument(dump);
    if (!parsed)
        return dump;
    bj::value *dives = parsed->get_object().if_contains("dives");
    if (!dives || !dives->is_array())
        return dump;
    const bj::string start = json::instantText(startedAt);
    for (bj::value &entry : dives->get_array()) {
        if (!entry.is_object())
            continue;
        bj::object &dive = entry.get_object();
        const bj::value *existing = dive.if_contains("started_at");
        // A missing key, a null and an empty string all count as no start time; any other value
        // stays.
        const bool missing
            = !existing || existing->is_null() || (existing->is_string() && existing->get_string().empty());
        if (missing)
            dive["started_at"] = start;
    }
    return json::serialize(*parsed);
}

// Replaces the samples of one dive and keeps its other keys and the other dives. An unreadable
// dump, an index outside the list or an entry that is no object gives no result, so the caller can
// keep what it had.
std::optional<QByteArray> rewriteDumpSamples(const QByteArray &dump, qint64 index, const DiveProfile &profile)
{
    // One arena for the whole document: a long dump is tens of megabytes of
    // small values, freed at once.
    bj::monotonic_resource arena(size_t(dump.size()) * 2);
    // The parsed document lives in the arena, so the arena has to be declared first: locals are
    // destroyed in reverse order, and it must outlast the values.
    std::optional<bj::value> parsed = parseLibdcDocument(dump, &arena);
    if (!parsed)
        return std::nullopt;
    bj::value *dives = parsed->get_object().if_contains("dives");
    if (!dives || !dives->is_array() || index < 0 || size_t(index) >= dives->get_array().size())
        return std::nullopt;
    bj::value &entry = dives->get_array()[size_t(index)];
    if (!entry.is_object())
        return std::nullopt;
    // Built on the document's own storage, because Boost.JSON copies instead of moving when the
    // two sides use different memory resources.
    bj::array samples(parsed->storage());
    samples.reserve(size_t(profile.points.size()));
    for (const DiveProfilePoint &point : profile.points) {
        bj::object sample(parsed->storage());
        sample.reserve(4);
        sample.emplace("time_s", point.t);
        sample.emplace("depth_m", point.d);
        // Temperature and pressure are optional per point; without a reading the key is left out
        // and not written as null.
        if (point.c)
            sample.emplace("temp_c", *point.c);
        if (point.p)
            sample.emplace("pressure_bar", *point.p);
        samples.emplace_back(std::move(sample));
    }
    // Overwrites the old samples, or adds the key if the dive had none.
    entry.get_object()["samples"] = std::move(samples);
    return json::serialize(*parsed);
}

void rewritePendingDump(DiveEditorState &state, const DiveProfile &profile)
{
    if (!state.pendingDump)
        return;
    // If the rewrite gives nothing, the old dump stays in place.
    if (std::optional<QByteArray> rewritten = rewriteDumpSamples(*state.pendingDump, state.pendingDumpIndex, profile))
        state.pendingDump = std::move(*rewritten);
}

// Derives values from the curve for blank fields only, so what the diver typed or an import gave
// stays. The state must have at least one tank row.
void fillGapsFromProfile(DiveEditorState &state, const DiveProfile &profile)
{
    const QList<DiveProfilePoint> &points = profile.points;
    // The last point's time stands for the duration, which relies on the points being in time
    // order.
    if (!points.isEmpty() && blank(state.minutes))
        state.minutes.setText(wholeMinutes(double(points.last().t)));
    if (!points.isEmpty() && blank(state.depth)) {
        double deepest = points.first().d;
        for (const DiveProfilePoint &point : points)
            deepest = std::max(deepest, point.d);
        writeLength(state, state.depth, deepest);
    }
    if (blank(state.meanDepth)) {
        if (const std::optional<double> mean = meanDepthFromPoints(points))
            writeLength(state, state.meanDepth, *mean);
    }
    if (blank(state.stop)) {
        if (const std::optional<qint64> stop = stopTimeFromPoints(points))
            state.stop.setText(wholeMinutes(double(*stop)));
    }
    TankDraft &first = *state.tanks[0];
    // Both pressures must be blank, so a typed start is not paired with an end from the curve.
    // Without a start pressure in the curve nothing is written; a missing end is simply skipped.
    if (blank(*first.startPressure) && blank(*first.endPressure)) {
        const auto [start, end] = tankPressureFromPoints(points);
        if (start) {
            ImportCylinder pressures;
            pressures.startBar = start;
            pressures.endBar = end;
            fillTankFromImport(state, first, pressures);
        }
    }
}

// Takes the first dive's curve from the dump and leaves filled fields alone. The dump is parsed
// before anything is stored, so a file that gives no profile changes only the message and returns
// false.
bool applyProfileOnly(DiveEditorState &state, const QByteArray &dump, const std::optional<QString> &label)
{
    const QByteArray started = ensureDumpStarted(dump, state.startedAt);
    const std::optional<DiveProfile> profile = profileFromLibdcDump(started, 0, label);
    if (!profile) {
        state.sheetMessage = UiCopy::t("errProfileFile");
        state.notify();
        return false;
    }
    state.pendingDump = started;
    state.pendingDumpIndex = 0;
    showProfile(state, *profile);
    if (state.level == QLatin1String("basic"))
        state.level = QStringLiteral("professional");
    fillGapsFromProfile(state, *profile);
    state.notify();
    return true;
}

// The HTM format is converted to a dump and a JSON dump is enriched; bytes that neither check
// recognises give no result.
std::optional<QByteArray> dumpFromProfileFile(const QByteArray &bytes)
{
    if (looksLikeKestrovaneHtmProfile(bytes))
        return kestrovaneHtmToLibdcDump(bytes);
    if (looksLikeLibdcJson(bytes))
        return enrichLibdcDump(bytes);
    return std::nullopt;
}

DiveProfile tableProfileOf(const DiveEditorState &state)
{
    if (state.profiles.isEmpty())
        return {};
    const DiveProfile &shown = state.profiles.at(shownProfileIndex(state));
    // Below the point limit nothing was thinned away, so the chart's points are already the full
    // ones.
    if (!state.pendingDump || shown.points.size() < kLibdcProfileMaxPoints)
        return shown;
    std::optional<DiveProfile> full
        = profileFromLibdcDump(*state.pendingDump, state.pendingDumpIndex, shown.label, ProfileDetail::Full);
    // The full points are used only if thinning them gives exactly the chart's points. Otherwise
    // the dump describes another curve, and the table would open on something the diver does not
    // see.
    if (!full || thinnedProfilePoints(full->points) != shown.points)
        return shown;
    DiveProfile opened = shown;
    opened.points = std::move(full->points);
    return opened;
}

// The opened profile is what the table started from and serves only to detect a change. The chart
// gets the thinned points; the dump and the blank fields get the full ones.
void applyEditedProfile(DiveEditorState &state, const DiveProfile &opened, const DiveProfile &edited)
{
    if (state.profiles.isEmpty())
        return;
    const int index = shownProfileIndex(state);
    // A table applied without an edit changes nothing: the dump keeps its
    // bytes, and the form its texts.
    if (edited.points == opened.points)
        return;
    DiveProfile shown = edited;
    shown.points = thinnedProfilePoints(edited.points);
    // When points were thinned away, the count is taken from the full list, so it does not shrink
    // with the chart.
    if (shown.points.size() != edited.points.size())
        shown.sampleCount = edited.points.size();
    QList<DiveProfile> profiles = state.profiles;
    profiles[index] = std::move(shown);
    state.profiles = std::move(profiles);
    state.profileIndex = index;
    // The total covers all the profiles, not just the edited one: 100 and 200 samples give 300.
    state.profileSampleCount = 0;
    for (const DiveProfile &profile : state.profiles)
        state.profileSampleCount += profile.sampleCount;
    state.hasProfile = true;
    fillGapsFromProfile(state, edited);
    rewritePendingDump(state, edited);
    state.notify();
}

// Sends no notification, so callers do that once their other changes are made. Texts filled from
// the curve stay in the form.
void clearEditorProfile(DiveEditorState &state)
{
    state.hasProfile = false;
    state.profileSampleCount = 0;
    state.profiles.clear();
    state.profileIndex = 0;
    state.pendingDump.reset();
}

QCoro::Task<void> deleteEditorProfile(DiveEditorState &state, HttpKestrovaneApi &api)
{
    QPointer<DiveEditorState> self(&state);
    // A dive saved in this editor has its id too: its profile is on the server.
    const std::optional<QString> diveId = state.editorDiveId();
    const std::optional<QString> token = state.session().accessToken;
    // Without a dive id or a session there is no server call to make, so only the editor's own
    // copy is cleared.
    if (!diveId || !token) {
        clearEditorProfile(state);
        state.notify();
        co_return;
    }
    state.saving = true;
    state.notify();
    // The error is kept for later, so that success and failure pass through the same check and
    // both end the saving state.
    std::exception_ptr failure;
    try {
        co_await api.deleteDiveProfile(*token, *diveId);
    } catch (...) {
        failure = std::current_exception();
    }
    // The state is held by reference and may be gone after the wait, so the guarded pointer is
    // asked before the reference is used again.
    if (!self || !self->mounted())
        co_return;
    state.saving = false;
    // On failure the profile stays on screen, since the delete was not confirmed.
    if (failure)
        state.sheetMessage = humanizeApiError(failure);
    else
        clearEditorProfile(state);
    state.notify();
}
