#pragma once

// Group and buddy invitations that arrive as join links.

#include <QString>
#include <QUrl>

#include <optional>

// The join token of an address: the trimmed "join" query parameter, else the
// last path segment after a "j" segment ("/j/<token>"); nothing when none.
std::optional<QString> joinTokenFromUri(const QUrl &address);

// The answer of accepting a join token; groupId is empty when the token was
// not a group invitation.
struct JoinAccept
{
    QString groupId;
};
