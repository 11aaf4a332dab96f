#include "features/media/media_destinations.h"

#include "features/media/media_editor_page.h"

QCoro::Task<bool> MediaDestinations::openMediaEditor(QWidget *context, HttpKestrovaneApi &api, Session session)
{
    const std::optional<LogbookMedia> none;
    co_return co_await showMediaEditorPage(context, api, std::move(session), none);
}
