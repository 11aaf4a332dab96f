#pragma once

#include "shell/shell_destinations.h"

// The destinations the application ships: the logbook page is real, the
// rest are still the placeholders.
class LogbookDestinations : public PlaceholderDestinations
{
public:
    QWidget *createLogbookPage(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection) override;
    void scrollLogbookToTop(QWidget *logbookPage) override;
};
