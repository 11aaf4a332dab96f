/*
 * Hands the shell's request for a chat thread to the chat sheet and waits for it.
 */
#include "features/chat/chat_destinations.h"

#include "features/chat/chat_sheet.h"

QCoro::Task<void> ChatDestinations::openChatSheet(
    QWidget *context, HttpKestrovaneApi &api, Session session, ChatSheetRequest request)
{
    co_await showChatSheet(context, api, std::move(session), std::move(request));
}
