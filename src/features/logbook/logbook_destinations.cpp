#include "features/logbook/logbook_destinations.h"

#include "auth/sign_in_clock.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/logbook/logbook_page.h"
#include "features/media/media_editor_page.h"

QWidget *LogbookDestinations::createLogbookPage(
    HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection)
{
    return new LogbookPage(api, session, &selection, SignInClock::system(), this);
}

void LogbookDestinations::scrollLogbookToTop(QWidget *logbookPage)
{
    PlaceholderDestinations::scrollLogbookToTop(logbookPage);
    if (auto *page = qobject_cast<LogbookPage *>(logbookPage))
        page->scrollToTop();
}

// ---- the dive editor ----

QCoro::Task<bool> LogbookDestinations::openNewDive(QWidget *context, HttpKestrovaneApi &api, Session session,
    QList<GlobeMarker> sites, std::optional<QString> siteId, std::optional<QString> siteLabel)
{
    NewDiveOptions options;
    options.sites = std::move(sites);
    options.siteId = std::move(siteId);
    options.siteLabel = std::move(siteLabel);
    co_return co_await showNewDivePage(api, context, std::move(session), std::move(options));
}

// ---- the media editor ----

QCoro::Task<bool> LogbookDestinations::openMediaEditor(QWidget *context, HttpKestrovaneApi &api, Session session)
{
    const std::optional<LogbookMedia> none;
    co_return co_await showMediaEditorPage(context, api, std::move(session), none);
}
