#pragma once

#include "api/http_client.h"

#include <QString>

#include <exception>
#include <optional>

// Turns any thrown failure into the text to show: an ApiException's own message,
// the unreachable-server texts for transport failures, else the generic text.
QString humanizeApiError(const std::exception &error);
QString humanizeApiError(std::exception_ptr error);
// The same for the sign-in screen and its calls, in sign-in words: the
// unreachable local server asks to log in again, any other failure did not
// log in. No other screen shows these.
QString humanizeSignInError(const std::exception &error);
QString humanizeSignInError(std::exception_ptr error);

// Whether a failure looks like a transport problem (no connection, time-out, ...).
bool isTransientNetworkError(const std::exception &error);
bool isTransientNetworkText(const QString &text);

// The retry delay a 429 answer names, from its JSON "retry_after_s" or the
// Retry-After header; nothing when it names none.
std::optional<int> retryAfterSeconds(const HttpResponse &response);

// "Too many attempts. You can try again in {wait}."
QString rateLimitWaitMessage(int seconds);

// A wait in words: "59 seconds", "2 minutes", "1 hour and 1 minute".
QString formatWait(int seconds);

// The error code of a refused answer: its JSON "detail" when that is text,
// else the "code" of a "detail" object, else that object's "message" (each in
// text form when not empty); the empty text otherwise.
QString validationCode(const QByteArray &body);

// The text of a refused dive sign-off call, and of the professional-credential
// calls: the codes "facts_changed" and "live_token_unavailable" first, then
// 409 (a validation already open) and 404 (not found), else fallback.
QString validationError(const HttpResponse &response, const QString &fallback);

// The text of a refused group answer, and of the answers that share its
// wording: the group codes of the JSON "detail" as rows of the text table;
// for any other detail, or none, the word for groups on a 404, else fallback.
QString groupErrorText(int status, const QByteArray &body, const QString &fallback);
