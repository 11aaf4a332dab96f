#pragma once

// The link of a group news post: what is stored for what the diver typed,
// and whether a stored link may be opened as a web address. Only an http or
// https address with a host ever reaches the browser; anything else (another
// scheme, a host and port without one, an address without a host) stays a
// text that opens nothing.

#include <QString>
#include <QUrl>

#include <optional>

// The link to store: "" for a blank text; the trimmed text as typed when it
// is an http or https address with a host; a text without a scheme that
// names a host gets "https://" in front and is written out in its
// normalised form (host in lower case, blanks and other characters an
// address does not allow percent-encoded); any other text stays as typed,
// trimmed.
QString normalizeGroupLinkUrl(const QString &typed);

// The web address of a stored or typed link: its normalised form parsed,
// when that is an http or https address with a host; nothing otherwise.
std::optional<QUrl> groupHttpUri(const QString &link);
