#pragma once

#include "shell/shell_destinations.h"

// The chat thread of a buddy link, wherever a feature opens one: the buddies
// sheet, the logbook's buddy rows, the trip dossier, the globe's timeline.
class ChatDestinations : public virtual PlaceholderDestinations
{
public:
    QCoro::Task<void> openChatSheet(
        QWidget *context, HttpKestrovaneApi &api, Session session, ChatSheetRequest request) override;
};
