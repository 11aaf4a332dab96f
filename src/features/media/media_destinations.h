#pragma once

#include "shell/shell_destinations.h"

// The opener of the media editor page.
class MediaDestinations : public virtual PlaceholderDestinations
{
public:
    QCoro::Task<bool> openMediaEditor(QWidget *context, HttpKestrovaneApi &api, Session session) override;
};
