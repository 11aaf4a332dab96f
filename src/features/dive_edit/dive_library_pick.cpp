/*
 * Raises pickingLibrary against a second pick, loads the library list, waits for the sheet's
 * answer and hands the chosen items to the editor state. The state and the widget may be gone
 * after each wait, so from the first one on they are reached only through QPointers.
 */
#include "features/dive_edit/dive_library_pick.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "widgets/library_media_picker.h"
#include "widgets/overlay_host.h"

#include <QPointer>

QCoro::Task<void> pickLibraryMediaForDive(QWidget *context, DiveEditorState &state, HttpKestrovaneApi &api)
{
    QPointer<DiveEditorState> self(&state);
    QPointer<QWidget> where(context);
    const std::optional<QString> token = state.session().accessToken;
    if (state.pickingLibrary || state.pickingFiles || !token || token->isEmpty())
        co_return;
    const auto finish = [self] {
        if (self) {
            self->pickingLibrary = false;
            self->notify();
        }
    };
    state.pickingLibrary = true;
    state.notify();
    QList<LogbookMedia> items;
    try {
        items = (co_await api.listLibraryMedia(*token, LibraryMediaPicker::itemLimit)).items;
    } catch (const std::exception &error) {
        if (self && self->mounted()) {
            const QString message = humanizeApiError(error);
            self->sheetMessage = message;
            if (where) {
                if (OverlayHost *host = OverlayHost::of(where)) {
                    Toast toast;
                    toast.text = message;
                    toast.key = QStringLiteral("dive-library-media-error");
                    host->showToast(toast);
                }
            }
        }
        finish();
        co_return;
    }
    // There is nothing to show the sheet on, or no editor to take the answer. The flag still has
    // to come down, or a later pick would return at the guard above.
    if (!self || !self->mounted() || !where) {
        finish();
        co_return;
    }
    const std::optional<QList<LogbookMedia>> chosen = co_await showLibraryMediaPicker(where, api, token, items);
    if (self && self->mounted() && chosen && !chosen->isEmpty()) {
        try {
            co_await self->addLibraryMedia(*chosen);
        } catch (...) {
            // The flag comes down before the error travels on, since the caller's handler only
            // writes the message.
            finish();
            throw;
        }
    }
    finish();
}
