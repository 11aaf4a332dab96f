/*
 * Builds the tile of one library item and runs what its buttons and a tap on it ask for. A
 * button's value goes through one dispatcher to a coroutine that shares, edits or deletes, while a
 * tap goes straight to the edit. The coroutines take their context and item by value, because they
 * can outlast the row that started them. They watch the page through a QPointer and test it after
 * an await before they use the page or its state again. A saved edit and a delete end by loading
 * the state again; a share changes no data.
 */
#include "features/logbook/logbook_media_rows.h"

#include "api/api_exception.h"
#include "api/failures.h"
#include "api/http_api.h"
#include "data/media_info.h"
#include "data/run_detached.h"
#include "features/logbook/logbook_site_rows.h"
#include "features/logbook/state/logbook_state.h"
#include "l10n/ui_copy.h"
#include "media/share_media.h"
#include "shell/shell_destinations.h"
#include "theme/material_icons.h"
#include "widgets/alert_dialog.h"
#include "widgets/library_media_thumb.h"
#include "widgets/overlay_host.h"

#include <QPointer>

namespace logbook_media_rows {

namespace {

using logbook_catalog_actions::accessToken;
using logbook_catalog_actions::toast;

QList<LogbookRowAction> mediaActions()
{
    // Without a share service on the desktop, Share saves the file instead and says so.
    const bool sharing = canShareFiles();
    // The value stays "share" in both cases, so the dispatch is the same and only the icon and
    // tooltip differ.
    return {{.value = QStringLiteral("share"),
                .icon = sharing ? MaterialIcon::share : MaterialIcon::fileDownload,
                .tooltipKey = sharing ? "share" : "saveCopy"},
        {.value = QStringLiteral("edit"), .icon = MaterialIcon::edit, .tooltipKey = "edit"},
        {.value = QStringLiteral("delete"), .icon = MaterialIcon::deleteBin, .tooltipKey = "delete"}};
}

// The strings must match the values in mediaActions(); an unknown value does nothing.
void runMediaAction(const Context &context, const LogbookMedia &media, const QString &value)
{
    if (value == QLatin1String("share"))
        runDetached(shareMedia(context, media));
    else if (value == QLatin1String("edit"))
        runDetached(editMedia(context, media));
    else if (value == QLatin1String("delete"))
        runDetached(confirmDeleteMedia(context, media));
}

} // namespace

QWidget *mediaRow(Context context, const LogbookMedia &media, bool compact)
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(context.from);
    auto *thumb = new LibraryMediaThumb(media, *context.api, context.state->session().accessToken, 44);
    thumb->setObjectName(QStringLiteral("logbook-media-thumb-") + media.id);
    // The three buttons in their natural size, never scaled down.
    QWidget *trailing = logbookRowTrailing(
        QStringLiteral("logbook-media-"), media.id, mediaActions(), compact, surfaces,
        [context, media](const QString &value) { runMediaAction(context, media, value); }, false);
    // The tap handler holds copies, since the media reference may be gone by the time of a tap.
    LogbookTile::Content content{.key = QStringLiteral("logbook-media-") + media.id,
        .leading = thumb,
        .title = media.displayTitle(),
        .subtitle = media_info::subtitle(media),
        .trailing = trailing,
        .surfaces = surfaces,
        .selected = false,
        .glass = true,
        .onTap = [context, media] { runDetached(editMedia(context, media)); }};
    return new LogbookTile(std::move(content));
}

QCoro::Task<void> editMedia(Context context, LogbookMedia media)
{
    if (!context.destinations)
        co_return;
    QPointer<QWidget> from(context.from);
    const Session session = context.state->session();
    // A filled optional hands the editor this item to edit.
    const std::optional<LogbookMedia> existing = media;
    const bool saved = co_await context.destinations->openMediaEditor(context.from, *context.api, session, existing);
    // The page owns the state, so the state may be used only while the page still exists.
    if (!from || !saved)
        co_return;
    co_await context.state->load();
}

QCoro::Task<void> shareMedia(Context context, LogbookMedia media)
{
    const std::optional<QString> access = accessToken(context);
    if (!access)
        co_return;
    QPointer<QWidget> from(context.from);
    const std::optional<QByteArray> bytes = co_await loadMediaShareBytes(*access, *context.api, media);
    if (!from)
        co_return;
    // An empty array counts as a failure like no result at all, so no empty file is shared or
    // saved.
    if (!bytes || bytes->isEmpty()) {
        toast(from, UiCopy::t("shareFileFail"));
        co_return;
    }
    const QString filename = shareMediaFilename(media.contentType, media.displayTitle());
    // The file name uses the display title, but the subject needs a title of the item's own: a
    // title of "" gives no subject.
    const std::optional<QString> subject
        = media.title && !media.title->isEmpty() ? media.title : std::optional<QString>();
    // The page can close during this await too, so both handlers test it before showing a toast.
    try {
        co_await shareOrSaveMediaBytes(from, *bytes, media.contentType, filename, subject);
    } catch (const ApiException &failure) {
        if (from)
            toast(from, failure.message());
    } catch (...) {
        if (from)
            toast(from, UiCopy::t("shareFileFail"));
    }
}

QCoro::Task<void> confirmDeleteMedia(Context context, LogbookMedia media)
{
    const std::optional<QString> access = accessToken(context);
    if (!access)
        co_return;
    // Without a host the question can't be asked, so nothing is deleted.
    OverlayHost *host = OverlayHost::of(context.from);
    if (!host)
        co_return;
    QPointer<QWidget> from(context.from);
    const QString name = media.displayTitle();
    auto *dialog = new AlertDialog(QString(), QString());
    dialog->setObjectName(QStringLiteral("logbook-media-delete-confirm"));
    dialog->addAction(QStringLiteral("logbook-media-delete-no"), QString(), false);
    dialog->addAction(QStringLiteral("logbook-media-delete-yes"), QString(), true, AlertDialog::ActionStyle::Filled);
    // The dialog starts with empty texts and gets them here, by the same action keys as above.
    dialog->setRetranslate([name](AlertDialog &d) {
        d.setTexts(UiCopy::t("deleteMediaQ"), UiCopy::t("deleteNamedFromLog", {{"name", name}}));
        d.setActionText(QStringLiteral("logbook-media-delete-no"), UiCopy::t("cancel"));
        d.setActionText(QStringLiteral("logbook-media-delete-yes"), UiCopy::t("delete"));
    });
    const OverlayOptions options = OverlayOptions::dialog();
    const std::optional<bool> answer = co_await host->push<bool>(dialog, options);
    // No answer counts as a no, and a yes deletes nothing once the page is gone.
    if (!answer.value_or(false) || !from)
        co_return;
    try {
        co_await context.api->deleteMedia(*access, media.id);
    } catch (const std::exception &failure) {
        if (from)
            toast(from, humanizeApiError(failure));
        co_return;
    }
    // The item is already deleted here; only the reload is skipped.
    if (!from)
        co_return;
    co_await context.state->load();
}

} // namespace logbook_media_rows
