/*
 * Runs the dialogs and server calls behind the actions on a trip or category, as coroutines.
 * Context is taken by value, so its pointers stay in the coroutine frame across awaits, but the
 * page behind them can close meanwhile. Tasks that go on after an await therefore watch the page
 * through a QPointer and stop once it is null, before they touch the state again. Deleting and
 * converting also need an access token and an overlay host at the start and end silently without
 * them. A successful change ends in a reload of the state, and a conversion goes on to open the
 * new trip's dossier.
 */
#include "features/logbook/logbook_catalog_actions.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "data/run_detached.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QCheckBox>
#include <QPointer>

namespace logbook_catalog_actions {

void toast(QWidget *from, const QString &text)
{
    // Without an overlay host for the widget the message is dropped.
    if (OverlayHost *host = OverlayHost::of(from))
        host->showToast({.text = text, .key = QStringLiteral("logbook-toast")});
}

// The token is returned by value, so a caller can hold it across an await even if the session
// changes in the meantime.
std::optional<QString> accessToken(const Context &context)
{
    const std::optional<QString> &access = context.state->session().accessToken;
    if (!access || access->isEmpty())
        return std::nullopt;
    return access;
}

SlideshowSelection slideshowSelection(const SlideshowArgs &args)
{
    SlideshowSelection selection;
    selection.diveIds = args.diveIds;
    selection.siteId = args.siteId;
    selection.buddyId = args.buddyId;
    if (args.group) {
        if (args.group->isTrip())
            selection.tripId = args.group->id;
        else
            selection.categoryId = args.group->id;
        // The group's dives go into a field of their own and leave the diveIds given by the caller
        // untouched.
        selection.catalogDiveIds = args.group->diveIds;
    }
    // A title that is set but empty still counts as given and keeps the group's name out.
    if (args.title)
        selection.title = args.title;
    else if (args.group)
        selection.title = args.group->name;
    return selection;
}

QCoro::Task<void> openSlideshow(Context context, SlideshowArgs args)
{
    if (!context.destinations)
        co_return;
    // The selection is a local of the coroutine, so it stays alive for as long as the wizard is
    // awaited.
    const SlideshowSelection selection = slideshowSelection(args);
    co_await context.destinations->openSlideshowWizard(context.from, *context.api, context.state->session(), selection);
}

QCoro::Task<void> openDossier(Context context, CatalogGroup trip)
{
    if (!context.destinations)
        co_return;
    QPointer<QWidget> from(context.from);
    // This is a copy taken before the await, so a reload of the state while the dossier is open
    // does not change the list under it.
    const QList<DiveListItem> dives = context.state->dives();
    const bool changed = co_await context.destinations->openTripDossier(
        context.from, *context.api, context.state->session(), trip, dives);
    // Without a change there is nothing to reload, and without the page the state pointer can no
    // longer be relied on.
    if (!changed || !from)
        co_return;
    co_await context.state->reloadAfterChange();
}

QCoro::Task<void> editGroup(Context context, CatalogGroup group)
{
    if (!context.destinations)
        co_return;
    QPointer<QWidget> from(context.from);
    const std::optional<CatalogGroup> existing = group;
    bool saved = false;
    // The kind of group picks the editor; both answer whether something was saved, so the steps
    // after them are shared.
    if (group.isTrip())
        saved = co_await context.destinations->openTripEditor(
            context.from, *context.api, context.state->session(), existing);
    else
        saved = co_await context.destinations->openCategoryEditor(
            context.from, *context.api, context.state->session(), existing);
    if (!saved || !from)
        co_return;
    co_await context.state->reloadAfterChange();
}

QCoro::Task<void> confirmDelete(Context context, CatalogGroup group)
{
    // A missing token becomes an empty string, so one test below covers both cases. The token is
    // read before the dialog opens, and the request after the confirmation uses this same one.
    const QString access = accessToken(context).value_or(QString());
    OverlayHost *host = OverlayHost::of(context.from);
    if (access.isEmpty() || !host)
        co_return;
    QPointer<QWidget> from(context.from);
    // Dives the server counts but this page has not loaded still get unlinked.
    const qint64 count = context.state->catalogCount(group);
    // One flag picks the dialog's wording and goes to the server, so the request matches what the
    // user read. A count of 3 shows the cascade text and sends true; a count of 0 shows the plain
    // text and sends false.
    const bool cascade = count > 0;
    const bool trip = group.isTrip();

    // Title, body and button labels start empty and are filled in by the retranslate callback,
    // which keeps the wording in one place. The names given to addAction must match those in
    // setActionText.
    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(QStringLiteral("logbook-category-delete-confirm"));
    dialog->addAction(QStringLiteral("logbook-category-delete-no"), QString(), false);
    dialog->addAction(QStringLiteral("logbook-category-delete-yes"), QString(), true, AlertDialog::ActionStyle::Filled);
    dialog->setRetranslate([trip, cascade, count, name = group.name](AlertDialog &d) {
        const QString body = !cascade ? UiCopy::t("deleteNamedGone", {{"name", name}})
                                      : UiCopy::t(trip ? "deleteTripCascadeBody" : "deleteCatCascadeBody",
                                          {{"name", name}, {"count", QString::number(count)}});
        d.setTexts(UiCopy::t(trip ? "deleteTripQ" : "deleteCatQ"), body);
        d.setActionText(QStringLiteral("logbook-category-delete-no"), UiCopy::t("cancel"));
        d.setActionText(QStringLiteral("logbook-category-delete-yes"), UiCopy::t("delete"));
    });
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<bool> confirmed = co_await host->push<bool>(dialog, options);
    // A dialog closed without an answer gives an empty optional, which counts as a no.
    if (!confirmed.value_or(false) || !from)
        co_return;
    try {
        co_await context.api->deleteCatalogGroup(access, cascade, group);
    } catch (const std::exception &error) {
        // The page may have closed while the request ran; the failure then goes unreported,
        // because the toast needs a live widget to find its host.
        if (from)
            toast(from, humanizeApiError(error));
        co_return;
    }
    if (!from)
        co_return;
    co_await context.state->reloadAfterChange();
}

QCoro::Task<void> convertCategory(Context context, CatalogGroup category)
{
    const QString access = accessToken(context).value_or(QString());
    OverlayHost *host = OverlayHost::of(context.from);
    if (access.isEmpty() || !host)
        co_return;
    QPointer<QWidget> from(context.from);
    // Only the loaded dives: this is what the diver sees linked.
    const qint64 count = context.state->catalogDives(category).size();

    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(QStringLiteral("logbook-category-convert-confirm"));
    // The dialog is the box's parent from the start, so both go away together.
    auto *clear = new QCheckBox(dialog);
    clear->setObjectName(QStringLiteral("logbook-category-convert-clear"));
    dialog->addContent(clear);
    dialog->addAction(QStringLiteral("logbook-category-convert-no"), QString(), false);
    dialog->addAction(
        QStringLiteral("logbook-category-convert-yes"), QString(), true, AlertDialog::ActionStyle::Filled);
    // The raw pointer to the box is sound here because the callback works on the dialog that owns
    // the box.
    dialog->setRetranslate([clear, count, name = category.name](AlertDialog &d) {
        d.setTexts(UiCopy::t("tripConvertQ"),
            UiCopy::t("tripConvertBody", {{"count", QString::number(count)}, {"name", name}}));
        clear->setText(UiCopy::t("tripConvertClear"));
        clear->setAccessibleName(UiCopy::t("tripConvertClear"));
        d.setActionText(QStringLiteral("logbook-category-convert-no"), UiCopy::t("cancel"));
        d.setActionText(QStringLiteral("logbook-category-convert-yes"), UiCopy::t("tripConvert"));
    });
    // The box lives as long as the dialog, which this coroutine awaits.
    bool clearCategory = false;
    // The tick is copied into a local because the box may be gone with its dialog by the time the
    // answer is back. A box nobody touched leaves the flag false.
    QObject::connect(clear, &QCheckBox::toggled, clear, [&clearCategory](bool on) { clearCategory = on; });
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<bool> confirmed = co_await host->push<bool>(dialog, options);
    if (!confirmed.value_or(false) || !from)
        co_return;
    CategoryConvertResult result;
    try {
        result = co_await context.api->convertCategoryToTrip(access, category.id, clearCategory);
    } catch (const std::exception &error) {
        if (from)
            toast(from, humanizeApiError(error));
        co_return;
    }
    if (!from)
        co_return;
    // The number comes from the server's answer and can differ from the loaded dives counted for
    // the dialog.
    toast(from, UiCopy::t("tripConvertOk", {{"count", QString::number(result.converted)}, {"name", result.trip.name}}));
    // openDossier copies the state's dives as it starts, so the load has to finish first for the
    // dossier to get the list from after the conversion.
    co_await context.state->load();
    if (!from)
        co_return;
    co_await openDossier(context, result.trip);
}

} // namespace logbook_catalog_actions
