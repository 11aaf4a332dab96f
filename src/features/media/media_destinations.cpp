/*
 * Passes the call for the media editor to showMediaEditorPage and returns its answer, true after a
 * save.
 */
#include "features/media/media_destinations.h"

#include "features/media/media_editor_page.h"

QCoro::Task<bool> MediaDestinations::openMediaEditor(
    QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<LogbookMedia> existing)
{
    co_return co_await showMediaEditorPage(context, api, std::move(session), std::move(existing));
}
