#pragma once

// Browser sign-in with an identity provider. The application runs no web
// server: the browser completes the provider's flow on the service's web site
// while the application polls the API for a one-time ticket, which it then
// exchanges for a session.

#include "api/session.h"
#include "auth/browser_opener.h"
#include "auth/sign_in_clock.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class HttpKestrovaneApi;

// What the flow waits with and how it opens the browser; tests replace both.
struct BrowserSignInEnvironment
{
    SignInClock *clock = &SignInClock::system();
    std::function<QCoro::Task<bool>(QUrl)> openBrowser = [](QUrl url) { return openAuthorizationUrl(std::move(url)); };
};

namespace browser_sign_in {
using namespace std::chrono_literals;
inline constexpr auto startLimit = 12s; // the start request, and again opening the browser
inline constexpr auto pollLimit = 8s; // one poll
inline constexpr auto pollPause = 750ms; // between polls
inline constexpr auto overallLimit = 120s;
inline constexpr auto handoffLimit = 12s;
} // namespace browser_sign_in

// The address the provider flow returns to: the API base without trailing
// slashes, or the public web site when the API is the service's own, followed
// by "/auth/oidc/<provider>/callback".
QString oidcBrowserCallback(const QString &apiBase, const QString &provider);

// Start, open, poll and hand-off. Failures are ApiExceptions with the texts of
// the flow, MfaRequiredException from the hand-off, or SignInTimeout of the
// start, open or hand-off step.
QCoro::Task<Session> oidcLoopbackLogin(HttpKestrovaneApi &api, QString provider, QString accessToken,
    std::shared_ptr<SignInCancel> cancelled, QString mfaCode, BrowserSignInEnvironment environment);
