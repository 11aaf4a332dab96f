#pragma once

#include "shell/shell_destinations.h"

// The opener of the media editor page: a new item from the logbook's
// toolbar, an item of the logbook's media tab.
class MediaDestinations : public virtual PlaceholderDestinations
{
public:
    QCoro::Task<bool> openMediaEditor(QWidget *context, HttpKestrovaneApi &api, Session session,
        std::optional<LogbookMedia> existing = std::nullopt) override;
};
