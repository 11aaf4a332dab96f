/*
 * Overrides the placeholder's logbook calls: one creates the page, the other two later scroll that
 * same widget and change its session.
 */
#pragma once

#include "shell/shell_destinations.h"

// The logbook page of the main area.
class LogbookDestinations : public virtual PlaceholderDestinations
{
public:
    QWidget *createLogbookPage(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection) override;
    void scrollLogbookToTop(QWidget *logbookPage) override;
    void setLogbookSession(QWidget *logbookPage, const Session &session) override;
};
