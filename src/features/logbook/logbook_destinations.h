#pragma once

#include "shell/shell_destinations.h"

// The destinations the application ships: the logbook page, the dive editor
// and the media editor are real, the rest are still the placeholders.
class LogbookDestinations : public PlaceholderDestinations
{
public:
    QWidget *createLogbookPage(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection) override;
    void scrollLogbookToTop(QWidget *logbookPage) override;

    // ---- the dive editor ----
    QCoro::Task<bool> openNewDive(QWidget *context, HttpKestrovaneApi &api, Session session, QList<GlobeMarker> sites,
        std::optional<QString> siteId, std::optional<QString> siteLabel) override;

    // ---- the media editor ----
    QCoro::Task<bool> openMediaEditor(QWidget *context, HttpKestrovaneApi &api, Session session) override;
};
