#pragma once

// Join codes: minting one for a buddy, a dive sign-off or a group, and the
// token of a pasted text. Reading the token of an address and accepting it
// are in join_calls.h.
//
// Kept beside the client rather than in http_api.h, which most of the
// program includes.

#include <boost/json/fwd.hpp>

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

class HttpKestrovaneApi;

// The token of a pasted text or link: what follows the last "/j/", cut at
// "?" and "#", trimmed, one trailing "/" dropped. Possibly empty.
QString extractJoinToken(const QString &text);

// A minted join code: the link to show and when it stops working.
struct JoinMint
{
    QString url;
    QDateTime expiresAt; // the parse time when the answer names none

    // The other members of the answer must be texts or null
    // (json::JsonTypeError otherwise).
    static JoinMint fromJson(const boost::json::object &json);
};

// What a join code is for: "buddy", "dive" (with the dive, the buddy and the
// sign-off role) or "group" (with the group). Empty ids are left out.
struct JoinIntent
{
    QString intent;
    std::optional<QString> buddyId;
    std::optional<QString> diveId;
    std::optional<QString> groupId;
    std::optional<QString> role;
};

// POST /me/join-codes. 201 with an object: the code; 403 errGroupFrozen for
// "group_frozen", else errConfirmEmailInviteBuddy; 429 errQrQuota; anything
// else joinMintError. Never with a status.
QCoro::Task<JoinMint> mintJoin(HttpKestrovaneApi &api, QString accessToken, JoinIntent intent);
// The text of a refused mint: the server's detail unless it is "Not found"
// or "Internal Server Error", else errJoinMint404 for 404, else errJoinMint.
QString joinMintError(int status, const QByteArray &body);
