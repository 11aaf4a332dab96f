#pragma once

// Saving the dive editor: the checks before anything is written, the related
// records the diver typed instead of picking (site, category, trip, school,
// buddies, party), the dive draft in metric units, the create or patch
// through the outbox, and the steps after it (computer dump, media,
// sightings, follow-up questions). Widget-free: the questions and notices
// are hooks the page fills with its overlays, each handing its answer to the
// awaiting save.
//
// Every id a save creates is written back into the state at once, so a
// retry, or a keep-open save followed by Save, creates nothing twice.

#include "api/dive_detail.h"
#include "features/dive_edit/state/validation_copy.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DiveEditorState;
class HttpKestrovaneApi;
struct BuddyFiche;
struct PartySlot;

// The missing required items as text-table keys, in the order site, maximum
// depth, duration.
QStringList missingRequiredFields(const DiveEditorState &state);
// "a", "a and b", "a, b and c" of the keys' texts in the bound language.
QString joinItems(const QStringList &keys);
// The text that stops a save for an invalid optional e-mail, or none.
std::optional<QString> optionalContactError(const DiveEditorState &state);
// The overlap dialog's body for the preview as it stands.
QString overlapBodyText(const DiveEditorState &state);

// The buddy id to save for a slot: the chosen one, none for a blank slot,
// else a new address-book entry. Does not change the slot.
QCoro::Task<std::optional<QString>> ensureSlotCreated(HttpKestrovaneApi &api, QString accessToken, PartySlot &slot);

// The related records' ids a draft is built with.
struct DiveSaveIds
{
    std::optional<QString> siteId;
    std::optional<QString> categoryId;
    std::optional<QString> tripId;
    std::optional<QString> operatorId;
    QStringList buddyIds;
    std::optional<QString> divemasterId;
    std::optional<QString> instructorId;
};

// The draft of the form in metric units, by the level's rules; the skip set
// only for a dive that has an id.
DiveDraft buildDiveDraft(const DiveEditorState &state, const DiveSaveIds &ids);

// The overlays the save asks through; a hook left empty is skipped.
struct DiveSaveHooks
{
    // The missing-fields and overlap dialogs; complete when closed.
    std::function<QCoro::Task<void>(QStringList keys)> warnMissingFields;
    std::function<QCoro::Task<void>()> warnOverlap;
    // "Upload failed." with the error text and a "Try again" action.
    std::function<void(QString text)> showUploadFailure;
    // "Add photos to this site?": true to attach them.
    std::function<QCoro::Task<bool>()> askAdoptSitePhotos;
    // The invitation dialog for the linked buddies; send is its send action.
    std::function<QCoro::Task<void>(QStringList names, std::function<QCoro::Task<void>(bool allowMedia)> send)>
        inviteAdopt;
    // The sign-off offer for the saved party.
    std::function<QCoro::Task<void>(QString diveId, QList<SignoffPartyEntry> party)> offerSignoff;
    // The buddy share question (asks only while the store says so).
    std::function<QCoro::Task<void>(QString diveId)> sendToBuddies;
    std::function<void(QString text)> showSnack;
    // Closes the editor with true.
    std::function<void()> close;
};

struct DiveSaveOptions
{
    // Keep the editor open afterwards (the sign-off request's save).
    bool keepOpen = false;
};

// The saved dive's id, or none when nothing was saved.
QCoro::Task<std::optional<QString>> saveDive(
    DiveEditorState &state, HttpKestrovaneApi &api, DiveSaveHooks hooks, DiveSaveOptions options = {});
