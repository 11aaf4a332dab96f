/*
 * Runs the browser sign-in from start to session. oidcLoopbackLogin asks the API for the
 * provider's address and a state, opens that address in the browser, then lets awaitTicket poll
 * with the state until a ticket arrives, and trades the ticket for a session. Each wait goes
 * through the same clock and cancel object, so one cancel ends whichever step is running.
 */
#include "auth/browser_sign_in.h"

#include "api/api_exception.h"
#include "api/deployment.h"
#include "api/http_api.h"
#include "l10n/ui_copy.h"

namespace {

QString providerText(const char *key, const QString &provider)
{
    return UiCopy::t(key, {{"provider", provider}});
}

// Polls until the browser flow hands over its ticket. Every failure but an
// ApiException becomes a text of the flow.
QCoro::Task<QString> awaitTicket(
    HttpKestrovaneApi &api, QString provider, QString state, SignInClock &clock, SignInCancel *cancel)
{
    try {
        // The deadline is tested only before a poll, so a poll begun at 119 s may still run its
        // full 8 s, and a ticket it brings at 126 s is accepted.
        const auto deadline = clock.now() + browser_sign_in::overallLimit;
        while (clock.now() < deadline) {
            std::optional<OidcPending> pending;
            try {
                pending
                    = co_await limitedStep(api.oidcPending(provider, state), clock, browser_sign_in::pollLimit, cancel);
            } catch (const SignInTimeout &) {
                // A slow poll is no answer yet; the next one follows as usual.
            }
            if (pending && pending->error) {
                const QString &error = *pending->error;
                if (error == QLatin1String("access_denied") || error == QLatin1String("user_cancelled"))
                    throw ApiException(UiCopy::t("errLoginCancelled"));
                throw ApiException(providerText("errOidcFailHint", provider));
            }
            if (pending && pending->ticket)
                co_return *pending->ticket;
            co_await pauseStep(browser_sign_in::pollPause, clock, cancel);
        }
        // Caught by the SignInTimeout handler just below, which gives it the flow's own text.
        throw SignInTimeout();
    } catch (const ApiException &) {
        // Passed on unchanged so that the cancelled text and the texts chosen above are not
        // replaced by the general one in the last handler.
        throw;
    } catch (const SignInTimeout &) {
        throw ApiException(providerText("errOidcSlow", provider));
    } catch (...) {
        throw ApiException(providerText("errOidcFailHint", provider));
    }
}

} // namespace

QString oidcBrowserCallback(const QString &apiBase, const QString &provider)
{
    QString base = apiBase;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The empty check is needed because every string contains the empty string: without it, a
    // deployment with no domain would have any API base replaced.
    const QString &domain = Deployment::current().serviceDomain;
    if (!domain.isEmpty() && base.contains(domain))
        base = resolveCompiledPublicSiteUrl();
    return base + QStringLiteral("/auth/oidc/") + provider + QStringLiteral("/callback");
}

QCoro::Task<Session> oidcLoopbackLogin(HttpKestrovaneApi &api, QString provider, QString accessToken,
    std::shared_ptr<SignInCancel> cancelled, QString mfaCode, BrowserSignInEnvironment environment)
{
    SignInClock &clock = *environment.clock;
    SignInCancel *cancel = cancelled.get(); // kept alive by cancelled for the whole flow

    const QString redirect = oidcBrowserCallback(api.baseUrl(), provider);
    const OidcStart start = co_await limitedStep(
        api.oidcStart(provider, accessToken, true, redirect), clock, browser_sign_in::startLimit, cancel);
    // Strict parsing makes a malformed address invalid instead of repairing it into a different
    // one.
    const bool opened = co_await limitedStep(environment.openBrowser(QUrl(start.authorizationUrl, QUrl::StrictMode)),
        clock, browser_sign_in::startLimit, cancel);
    if (!opened)
        throw ApiException(providerText("errOidcStart", provider));

    const QString ticket = co_await awaitTicket(api, provider, start.state, clock, cancel);
    // Runs outside awaitTicket, whose last handler would turn an MfaRequiredException into a plain
    // failure text.
    co_return co_await limitedStep(api.oidcHandoff(mfaCode, ticket), clock, browser_sign_in::handoffLimit, cancel);
}
