#pragma once

// A group card as the groups list answers it, for the tests of what is shown
// of a diver's groups.

#include "api/group_records.h"

#include <optional>

inline GroupCard groupCard(
    const char *id, std::optional<const char *> status, const char *visibility = "private", const char *tagline = "")
{
    GroupCard c;
    c.id = QString::fromLatin1(id);
    c.name = QStringLiteral("Group ") + c.id;
    c.visibility = QString::fromLatin1(visibility);
    c.tagline = QString::fromUtf8(tagline);
    if (status)
        c.viewerStatus = QString::fromLatin1(*status);
    return c;
}
