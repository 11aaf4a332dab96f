/*
 * Offers Undo on the toast of a smart apply and runs it when pressed. The action holds the record
 * and session by value and the globe and overlay host through guarded pointers, so it still works
 * once the context widget is gone. Pressing it starts a coroutine that undoes, reloads the globe
 * and reports a failure in a second toast. The client is held as a plain pointer and must outlive
 * the toast and the running undo.
 */
#include "features/catalog/smart_apply_undo.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "shell/globe_scope.h"
#include "widgets/overlay_host.h"

#include <QPointer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

QCoro::Task<void> undoAndReload(HttpKestrovaneApi *api, SmartApplyRecord record, Session session,
    QPointer<GlobeSelectionController> globe, QPointer<OverlayHost> host)
{
    std::optional<QString> failure;
    try {
        co_await runSmartApplyUndo(*api, std::move(record), std::move(session));
    } catch (...) {
        // The current exception can be read only inside the handler, so its text is made here and
        // carried out to the toast below.
        failure = humanizeApiError(std::current_exception());
    }
    // What was undone before a failure shows too.
    if (globe)
        globe->requestReload();
    if (failure && host) {
        host->showToast({.text = UiCopy::t("smartUndoPartial", {{"error", *failure}}),
            .key = QStringLiteral("smart-undo-failed"),
            .duration = 0ms});
    }
}

} // namespace

void showSmartApplyUndoSnackBar(HttpKestrovaneApi &api, QWidget *context, QString message, Session session,
    SmartApplyRecord record, std::function<void()> onUndo)
{
    OverlayHost *host = OverlayHost::of(context);
    if (!host)
        return;
    const QPointer<GlobeSelectionController> globe = GlobeScope::of(context);
    host->hideToast();
    Toast toast{.text = std::move(message), .key = QStringLiteral("smart-apply-snackbar")};
    if (record.canUndo()) {
        toast.actionLabel = UiCopy::t("undo");
        toast.actionKey = QStringLiteral("smart-apply-undo");
        toast.duration = 0ms;
        HttpKestrovaneApi *client = &api;
        const QPointer<OverlayHost> guard(host);
        toast.onAction = [client, record = std::move(record), session = std::move(session), globe, guard,
                             onUndo = std::move(onUndo)] {
            if (onUndo)
                onUndo();
            // The coroutine takes its arguments by value into its own frame, so the undo goes on
            // after the toast and this action are destroyed.
            [[maybe_unused]] QCoro::Task<void> running = undoAndReload(client, record, session, globe, guard);
        };
    }
    host->showToast(std::move(toast));
}
