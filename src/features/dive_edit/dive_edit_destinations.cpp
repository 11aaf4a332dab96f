/*
 * Turns the shell's requests for dive screens into calls of the pages, sheets and dialogs that do
 * the work. New dives and edits share showNewDivePage() and differ only in how its options are
 * filled. Openers that need the calling widget again after an await hold it in a QPointer and stop
 * when it is gone. Exceptions are not caught here and pass on to the awaiting caller.
 */
#include "features/dive_edit/dive_edit_destinations.h"

#include "data/libdc_profile.h"
#include "features/dive_edit/computer_import_sheet.h"
#include "features/dive_edit/dive_delete_dialog.h"
#include "features/dive_edit/dive_profile_viewer.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/dive_edit/paste_validation_sheet.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "shell/app_shell.h"
#include "widgets/logbook_prefs_scope.h"
#include "widgets/overlay_host.h"

#include <QPointer>

QCoro::Task<bool> DiveEditDestinations::openNewDive(QWidget *context, HttpKestrovaneApi &api, Session session,
    QList<GlobeMarker> sites, std::optional<QString> siteId, std::optional<QString> siteLabel)
{
    NewDiveOptions options;
    options.sites = std::move(sites);
    options.siteId = std::move(siteId);
    options.siteLabel = std::move(siteLabel);
    co_return co_await showNewDivePage(api, context, std::move(session), std::move(options));
}

QCoro::Task<bool> DiveEditDestinations::openDiveEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, DiveEditorRequest request)
{
    NewDiveOptions options;
    // Assigns only the DiveEditorRequest part of the options; what NewDiveOptions adds to it keeps
    // its defaults.
    static_cast<DiveEditorRequest &>(options) = std::move(request);
    co_return co_await showNewDivePage(api, context, std::move(session), std::move(options));
}

QCoro::Task<bool> DiveEditDestinations::openDiveDelete(
    QWidget *context, HttpKestrovaneApi &api, Session session, QString diveId, QString label)
{
    QPointer<QWidget> from(context);
    const QString token = session.accessToken.value_or(QString());
    const std::optional<bool> withMedia = co_await showDiveDeleteDialog(context, token, api, label, diveId);
    // Cancelling, or losing the calling widget while the dialog was open, ends with nothing
    // deleted. True is returned only once the delete call has finished, so a caller can take it as
    // the sign that the dive is gone.
    if (!withMedia || !from)
        co_return false;
    co_await deleteDiveWithChoice(from, token, api, *withMedia, diveId);
    co_return true;
}

QCoro::Task<void> DiveEditDestinations::openComputerImport(QWidget *context, HttpKestrovaneApi &api, Session session)
{
    QPointer<QWidget> from(context);
    std::unique_ptr<LiveComputerScanner> scanner = createLiveComputerScanner();
    const std::optional<ComputerImportResult> result
        = co_await showComputerImportSheet(api, context, std::move(scanner), session);
    if (!from || !result)
        co_return;
    // May be null; the reload request below does not depend on it, only the toast does.
    OverlayHost *host = OverlayHost::of(from);
    if (result->job) {
        // The new dives show in the logbook at once.
        if (AppShell *shell = from->window()->findChild<AppShell *>())
            shell->selection().requestReload();
        const qint64 created = result->job->divesCreated();
        const qint64 skipped = result->job->divesSkipped();
        Toast toast;
        toast.key = QStringLiteral("computer-import-done");
        // 5 created and 2 skipped use the text with both figures; 5 created and 0 skipped use the
        // shorter one, without a zero.
        toast.text = skipped > 0 ? UiCopy::t("importCreatedSkipped",
                         {{"count", QString::number(created)}, {"skipped", QString::number(skipped)}})
                                 : UiCopy::t("importCreated", {{"count", QString::number(created)}});
        if (host)
            host->showToast(toast);
        co_return;
    }
    if (result->profileOnly && result->dump) {
        // An old HTM profile has no dive to join here: its profile is shown.
        const std::optional<DiveProfile> profile = profileFromLibdcDump(*result->dump, 0);
        // A dump that yields no profile ends here without a message, since there is nothing to
        // draw.
        if (!profile)
            co_return;
        DiveProfileViewerInputs inputs;
        inputs.title = UiCopy::t("moreImportComputer");
        // The viewer gets the profile itself, as there is no dive id to name;
        // openDiveProfileViewer() below passes an id instead.
        inputs.profiles = QList<DiveProfile>{*profile};
        inputs.fahrenheit = LogbookPrefsScope::settingsOf(from).fahrenheit();
        co_await showDiveProfileViewer(from, api, session, inputs);
    }
}

QCoro::Task<void> DiveEditDestinations::openConfirmationCode(QWidget *context, HttpKestrovaneApi &api, Session session)
{
    co_await showPasteValidationSheet(context, api, std::move(session));
}

QCoro::Task<void> DiveEditDestinations::openDiveProfileViewer(
    QWidget *context, HttpKestrovaneApi &api, Session session, QString diveId, bool professional, QString title)
{
    DiveProfileViewerInputs inputs;
    inputs.diveId = std::move(diveId);
    inputs.explorer = professional;
    inputs.title = std::move(title);
    // The logbook's own scale, as every other screen of the window shows it.
    inputs.fahrenheit = LogbookPrefsScope::settingsOf(context).fahrenheit();
    co_await showDiveProfileViewer(context, api, std::move(session), std::move(inputs));
}
