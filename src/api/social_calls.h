#pragma once

// The diver's social calls beside the address book: editing a buddy card,
// buddy links (invite, accept, reject, remove), what the diver shares with
// linked buddies, the messages of a conversation and the notices of the
// account. Ids go into paths as single segments (HttpKestrovaneApi::
// pathSegment). Refusals are ApiExceptions with the call's text; transport
// failures and unreadable answers reach the caller as they are.
//
// Kept beside the client rather than in http_api.h, which most of the
// program includes.

#include "api/buddy_records.h"
#include "api/logbook_records.h"
#include "api/notice_records.h"
#include "api/related_record_calls.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class HttpKestrovaneApi;

// PATCH /buddies/<id> with all thirteen members, blanks sent as null so the
// server clears them; only 200 succeeds (the stored card), else errBuddyEdit.
QCoro::Task<BuddyFiche> patchBuddy(HttpKestrovaneApi &api, QString accessToken, QString buddyId, NewBuddy buddy);

// POST /buddy-links with the address as typed. 403 errConfirmEmailInviteDiver
// (with the status), 422 errInviteEmail, 429 errInviteQuota, anything but
// 201 errInviteSend.
QCoro::Task<void> inviteBuddy(HttpKestrovaneApi &api, QString accessToken, QString email);
// 200 or 204 accept; a JSON object answer goes to the milestones. 403
// errConfirmEmailFirst and 404 errInviteGone with their statuses, anything
// else the link-action text (fallback errInviteAccept) with the status.
QCoro::Task<void> acceptBuddyLink(HttpKestrovaneApi &api, QString accessToken, QString linkId);
// 200 or 204; anything else the link-action text, without a status.
QCoro::Task<void> rejectBuddyLink(HttpKestrovaneApi &api, QString accessToken, QString linkId);
// Withdraws an invitation or unlinks: only 204, else errBuddyUnlink.
QCoro::Task<void> deleteBuddyLink(HttpKestrovaneApi &api, QString accessToken, QString linkId);
// The text of a refused link action: 403 or the detail "Email verification
// required" errConfirmEmailFirst, another detail that is not "Not found"
// as written, else fallback.
QString buddyLinkActionError(int status, const QByteArray &body, const QString &fallback);

// What the diver shares, per buddy; any answer but 200 gives none.
QCoro::Task<QList<ShareBuddyGroup>> listShares(HttpKestrovaneApi &api, QString accessToken);
// Only 204 succeeds, else errShareStop / errShareStopSite. Note the order of
// the site call: the user first.
QCoro::Task<void> revokeDiveShare(HttpKestrovaneApi &api, QString accessToken, QString diveId, QString userId);
QCoro::Task<void> revokeSiteShare(HttpKestrovaneApi &api, QString accessToken, QString userId, QString siteId);

// The messages of the conversation of a link; any answer but 200 fails with
// errChatLoad, a 200 that is no list gives none.
QCoro::Task<QList<ChatMessage>> listChatMessages(HttpKestrovaneApi &api, QString accessToken, QString linkId);
// Sends the text unchanged; only 201 succeeds, else errChatSend.
QCoro::Task<ChatMessage> sendChatMessage(HttpKestrovaneApi &api, QString accessToken, QString text, QString linkId);
// The number of messages marked read; 0 for any answer but a 200 object.
QCoro::Task<qint64> markChatRead(HttpKestrovaneApi &api, QString accessToken, QString linkId);

// The unread notices with the other person's thumbnail, fetched one after
// another; any answer but a 200 list gives none.
QCoro::Task<QList<AppNotification>> listNotifications(HttpKestrovaneApi &api, QString accessToken);
// Completes whatever the server answers.
QCoro::Task<void> markNotificationRead(HttpKestrovaneApi &api, QString accessToken, QString noticeId);
