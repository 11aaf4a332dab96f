#pragma once

// The dive editor's side of recorded profiles and dive-computer dumps: filling
// the form from an imported dive, the profiles the editor shows, and the
// pending dump (the libdivecomputer JSON the save attaches to the dive), kept
// in step with table edits. Widget-free; the profile card and the computer
// rows (features/dive_edit/dive_profile_card.h) call these.
//
// The pending dump is held as bytes and edited through Boost.JSON, which keeps
// member order and tells 3 from 3.0: members this editor does not know, and
// their order, survive every rewrite.

#include "api/dive_profile.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

class DiveEditorState;
class HttpKestrovaneApi;
struct ImportCandidate;
struct ImportCylinder;
struct TankDraft;

// The profile the card shows: the editor's index clamped to the profiles held
// (0 without profiles).
int shownProfileIndex(const DiveEditorState &state);

// Fills the form from a dive picked in the computer import sheet. Every
// present value overwrites its field; a candidate with samples or cylinders
// raises the level to professional. The profiles become what the pending dump
// gives for the candidate's entry, none when it gives nothing. Announces the
// change; the caller refreshes the preview, since the start moved.
void applyImportDraft(DiveEditorState &state, const ImportCandidate &candidate);

// An imported dive with its dump (none when the sheet gave none): the dump
// replaces the pending one whole, then applyImportDraft.
void takeImportedDive(DiveEditorState &state, const ImportCandidate &candidate, std::optional<QByteArray> dump);

// Writes one cylinder into a tank row in the entry units (cubic feet and psi
// when imperial). O2 comes in per mille: more than 1 % away from 21 is nitrox.
void fillTankFromImport(DiveEditorState &state, TankDraft &row, const ImportCylinder &cylinder);

// The dump with every entry of "dives" whose "started_at" is absent, null or
// an empty text given startedAt (UTC, ISO-8601). Bytes that are no JSON object
// with a "dives" list come back unchanged.
QByteArray ensureDumpStarted(const QByteArray &dump, const QDateTime &startedAt);

// The dump with the entry at index given the profile's points as "samples";
// every other member stays where it was. None when the dump cannot be read or
// has no object at that index.
std::optional<QByteArray> rewriteDumpSamples(const QByteArray &dump, qint64 index, const DiveProfile &profile);

// rewriteDumpSamples on the pending dump at its index; a failure changes nothing.
void rewritePendingDump(DiveEditorState &state, const DiveProfile &profile);

// Fills blank fields (empty after trimming) from the profile's points: duration,
// maximum and mean depth, stop time, and the first tank's pressures when both
// are blank. Text already in a field is never replaced.
void fillGapsFromProfile(DiveEditorState &state, const DiveProfile &profile);

// Takes only the profile of a dump (an old HTM export or a dump file). False,
// with the editor's message set and the form untouched, when the dump holds no
// usable profile.
bool applyProfileOnly(DiveEditorState &state, const QByteArray &dump, const std::optional<QString> &label);

// A profile file as a dump: an old HTM export converted, else a dump enriched;
// none for anything else.
std::optional<QByteArray> dumpFromProfileFile(const QByteArray &bytes);

// What the table editor opens on: the shown profile, or, when that is the
// pending dump's thinned for the chart, every sample of the dump's entry, so
// that an edit written back into the dump keeps the samples between.
DiveProfile tableProfileOf(const DiveEditorState &state);

// The table editor answered edited for opened (tableProfileOf): when the
// points differ, edited (thinned for the chart) replaces the shown profile,
// the counts follow, blank fields are filled and the pending dump is
// rewritten with every edited point.
void applyEditedProfile(DiveEditorState &state, const DiveProfile &opened, const DiveProfile &edited);

// Forgets the profile in the editor: no curve, no profiles, no pending dump.
void clearEditorProfile(DiveEditorState &state);

// Deletes the dive's profile: on the server whenever the editor knows the
// dive's id (a dive saved in this editor too), else only in the editor. A
// refusal keeps the profile and shows why.
QCoro::Task<void> deleteEditorProfile(DiveEditorState &state, HttpKestrovaneApi &api);
