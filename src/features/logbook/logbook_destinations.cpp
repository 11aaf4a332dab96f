#include "features/logbook/logbook_destinations.h"

#include "auth/sign_in_clock.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/state/logbook_state.h"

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

void LogbookDestinations::setLogbookSession(QWidget *logbookPage, const Session &session)
{
    if (auto *page = qobject_cast<LogbookPage *>(logbookPage))
        page->state().setSession(session);
}
