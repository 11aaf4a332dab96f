#pragma once

// The form of a proposed news source for the timeline's feed: the address
// checked on sending, and what is sent.

#include <QString>

#include <optional>

struct TimelineSuggestDraft
{
    QString url;
    std::optional<QString> name;
    std::optional<QString> countryCode;
};

// The text under the address field, or none when the trimmed address is an
// https address with a host.
std::optional<QString> timelineSuggestUrlError(const QString &url);

// The draft of the three fields: trimmed, the country in capitals, blanks as none.
TimelineSuggestDraft timelineSuggestDraft(const QString &url, const QString &name, const QString &country);
