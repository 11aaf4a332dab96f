#pragma once

// The address forms of media and the one function that turns a stored
// address into one that can be fetched. The API base URL is read at every
// call, so a changed setting takes effect at once.

#include <QString>
#include <QStringList>

#include <optional>

// The address to fetch or show for a stored address, or none when there is
// nothing to fetch (none, blank, "placeholder:..."). "data:" and "asset:"
// addresses come back trimmed; "//host/..." takes the base's scheme; a
// relative address resolves onto the base; an address on a loopback host
// moves to the base's origin unless the base itself is on loopback. No token,
// header or query is ever added.
std::optional<QString> resolveRemoteUrl(const std::optional<QString> &raw);
std::optional<QString> resolveRemoteUrl(const std::optional<QString> &raw, const QString &apiBase);

// The addresses to try, in order, for a remote image: the https form of an
// http address, the address, and the same two without a "-640x480" size suffix.
QStringList remoteImageFallbacks(const std::optional<QString> &raw);
QStringList remoteImageFallbacks(const std::optional<QString> &raw, const QString &apiBase);

// The address without a trailing "-<width>x<height>" before its extension,
// query kept; none when it has no such suffix.
std::optional<QString> stripWpImageSize(const QString &url);

// Whether an address names the API's own media content ("/media/" and
// "/content"): such bytes are fetched through the API, with its token.
bool isMediaContentAddress(const QString &url);
// The bearer rule: only a resolved address on the API base's origin (scheme,
// host and port, default ports counted) that is a media content address gets
// the access token.
bool needsApiBearer(const QString &resolvedUrl, const QString &apiBase);
