/*
 * Turns failures into text in the user's language and reads what a refused answer's body says
 * about it. Exceptions all end in one humanize, which tries an ApiException's own message, then
 * the transport texts, then the screen's generic text; the public functions differ only in the
 * pair of UiCopy keys they hand over. Refused answers are read from their JSON body, where a known
 * code goes before the status and the caller's fallback comes last. Wait times are whole seconds:
 * retryAfterSeconds finds them and formatWait puts them in words.
 */
#include "api/failures.h"

#include "api/api_exception.h"
#include "api/deployment.h"
#include "api/json.h"
#include "data/checked_round.h"
#include "l10n/ui_copy.h"

#include <QUrl>

#include <array>
#include <cmath>

bool isTransientNetworkText(const QString &text)
{
    // Each fragment must be in lower case, since the text is lowered before the search. The last
    // two are Dutch for "refused" and "connection", for messages that come in that language.
    static const std::array<QLatin1String, 12> fragments = {
        QLatin1String("socket"),
        QLatin1String("clientexception"),
        QLatin1String("connection refused"),
        QLatin1String("connection abort"),
        QLatin1String("connection closed"),
        QLatin1String("connection reset"),
        QLatin1String("failed host lookup"),
        QLatin1String("network is unreachable"),
        QLatin1String("timed out"),
        QLatin1String("timeout"),
        QLatin1String("geweigerd"),
        QLatin1String("verbinding"),
    };
    const QString lower = text.toLower();
    for (const QLatin1String &fragment : fragments) {
        if (lower.contains(fragment))
            return true;
    }
    return false;
}

bool isTransientNetworkError(const std::exception &error)
{
    // Only the wording of what() counts, read as UTF-8; the exception's type plays no part.
    return isTransientNetworkText(QString::fromUtf8(error.what()));
}

namespace {

bool localServer()
{
    // Looks at the host of the compiled API base, not at the failure. Just these two spellings
    // count as local, whatever the port or path.
    const QString host = QUrl(resolveCompiledApiBase()).host().toLower();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost");
}

// The texts of one screen's failures: the unreachable local server's, and
// what any other failure says.
struct FailureWords
{
    // Both members are keys of the UiCopy table, not texts, so the language is chosen when the
    // failure is shown.
    const char *localServer;
    const char *other;
};

QString humanize(const std::exception &error, FailureWords words)
{
    // Tested before the wording: an ApiException whose message happens to contain "timeout" must
    // keep that message and not become a server text.
    if (const auto *api = dynamic_cast<const ApiException *>(&error))
        return api->message();
    // The screen's own key is used only with a local server; with any other host both screens
    // share "errorServer".
    if (isTransientNetworkError(error))
        return UiCopy::t(localServer() ? words.localServer : "errorServer");
    return UiCopy::t(words.other);
}

QString humanize(std::exception_ptr error, FailureWords words)
{
    // Rethrowing is the way to get at the exception behind the pointer. A null pointer must not be
    // rethrown, so it skips to the generic text, as does a thrown object that is no
    // std::exception.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return humanize(e, words);
    } catch (...) { }
    return UiCopy::t(words.other);
}

constexpr FailureWords kAnyScreen{"errorServerLocalAgain", "errorUnexpected"};
constexpr FailureWords kSignIn{"errorServerLocal", "errorLoginFailed"};

} // namespace

QString humanizeApiError(const std::exception &error)
{
    return humanize(error, kAnyScreen);
}

QString humanizeApiError(std::exception_ptr error)
{
    return humanize(error, kAnyScreen);
}

QString humanizeSignInError(const std::exception &error)
{
    return humanize(error, kSignIn);
}

QString humanizeSignInError(std::exception_ptr error)
{
    return humanize(error, kSignIn);
}

std::optional<int> retryAfterSeconds(const HttpResponse &response)
{
    // The error code overload keeps a body that is empty or not JSON from throwing; the header is
    // tried then.
    boost::system::error_code ec;
    const boost::json::value body
        = boost::json::parse(boost::json::string_view(response.body.constData(), size_t(response.body.size())), ec);
    if (!ec && body.is_object()) {
        if (const boost::json::value *member = body.get_object().if_contains("retry_after_s")) {
            if (member->is_number()) {
                const double seconds = member->to_number<double>();
                // The bound keeps the value within int, whose largest value is 2147483647. A
                // number that fails the test is not an error: reading goes on with the header.
                if (std::isfinite(seconds) && std::fabs(seconds) < 2e9)
                    return clampedRound<int>(seconds); // halves away from zero
            } else if (member->is_string()) {
                bool ok = false;
                // Takes whole numbers only: " 30 " gives 30, while "12.5" fails and leaves the
                // answer to the header.
                const int seconds = json::toQString(member->get_string()).trimmed().toInt(&ok);
                if (ok)
                    return seconds;
            }
        }
    }
    // The first lookup that finds the header settles it, even when its value turns out to be no
    // number. The date form of Retry-After fails toInt and so gives nothing.
    std::optional<QByteArray> header = response.headerExact("retry-after");
    if (!header)
        header = response.headerExact("Retry-After");
    if (!header)
        header = response.header("retry-after");
    if (header) {
        bool ok = false;
        const int seconds = header->trimmed().toInt(&ok);
        if (ok)
            return seconds;
    }
    return std::nullopt;
}

QString rateLimitWaitMessage(int seconds)
{
    return UiCopy::t("rateLimited", {{"wait", formatWait(seconds)}});
}

QString formatWait(int seconds)
{
    // Zero and negative delays, which retryAfterSeconds passes on as they are, read as one second.
    seconds = std::max(seconds, 1);
    if (seconds < 60) {
        return seconds == 1 ? UiCopy::t("waitSecondOne")
                            : UiCopy::t("waitSeconds", {{"count", QString::number(seconds)}});
    }
    if (seconds < 3600) {
        // Rounds up, so the text never promises a shorter wait than asked: 60 gives 119 / 60 = 1
        // minute, 61 gives 120 / 60 = 2.
        const int minutes = (seconds + 59) / 60;
        return minutes == 1 ? UiCopy::t("waitMinuteOne")
                            : UiCopy::t("waitMinutes", {{"count", QString::number(minutes)}});
    }
    int hours = seconds / 3600;
    int minutes = (seconds % 3600 + 59) / 60;
    // Rounding the rest up can fill the hour: 7199 is 1 hour and 3599 seconds, which become 60
    // minutes and are carried to give 2 hours. Without the carry it would read "1 hour and 60
    // minutes".
    if (minutes == 60) {
        ++hours;
        minutes = 0;
    }
    const QString hoursText
        = hours == 1 ? UiCopy::t("waitHourOne") : UiCopy::t("waitHours", {{"count", QString::number(hours)}});
    if (minutes == 0)
        return hoursText;
    const QString minutesText
        = minutes == 1 ? UiCopy::t("waitMinuteOne") : UiCopy::t("waitMinutes", {{"count", QString::number(minutes)}});
    return UiCopy::t("waitJoin", {{"hours", hoursText}, {"minutes", minutesText}});
}

QString validationCode(const QByteArray &body)
{
    boost::system::error_code ec;
    const boost::json::value value
        = boost::json::parse(boost::json::string_view(body.constData(), size_t(body.size())), ec);
    // A body that does not parse, or whose top level is a list or plain value, has no code.
    if (ec || !value.is_object())
        return {};
    const boost::json::value *detail = value.get_object().if_contains("detail");
    if (!detail)
        return {};
    if (detail->is_string())
        return json::toQString(detail->get_string());
    if (!detail->is_object())
        return {};
    // Absent and null both give the empty text, which lets the caller move on to the next member.
    // A value that is no string is written as JSON, so the number 42 gives "42".
    const auto textOf = [](const boost::json::value *member) -> QString {
        if (!member || member->is_null())
            return {};
        if (member->is_string())
            return json::toQString(member->get_string());
        return QString::fromUtf8(json::serialize(*member));
    };
    const QString code = textOf(detail->get_object().if_contains("code"));
    // An empty "code" counts as none, so "message" still gets its turn.
    if (!code.isEmpty())
        return code;
    return textOf(detail->get_object().if_contains("message"));
}

QString validationError(const HttpResponse &response, const QString &fallback)
{
    // The code is looked at before the status because it says more: a 409 with "facts_changed"
    // gets its own text, not the general one for a conflict.
    const QString code = validationCode(response.body);
    if (code == QLatin1String("facts_changed"))
        return UiCopy::t("errFactsChanged");
    if (code == QLatin1String("live_token_unavailable"))
        return UiCopy::t("errLiveToken");
    if (response.status == 409)
        return UiCopy::t("errValidationConflict");
    if (response.status == 404)
        return UiCopy::t("errValidation404");
    return fallback;
}

QString groupErrorText(int status, const QByteArray &body, const QString &fallback)
{
    // Pairs each server code with a UiCopy key. The match is exact, and a code found here wins
    // over the status, also on a 404.
    static const std::pair<QLatin1String, const char *> codes[] = {
        {QLatin1String("group_size_cap"), "errGroupSizeCap"},
        {QLatin1String("group_last_admin"), "errGroupLastAdmin"},
        {QLatin1String("group_frozen"), "errGroupFrozen"},
        {QLatin1String("group_post_locked"), "errGroupPostLocked"},
        {QLatin1String("group_invite_not_linked"), "groupInviteLinkedOnly"},
        {QLatin1String("group_invite_only"), "errGroupInviteOnly"},
        {QLatin1String("group_admins_only"), "errGroupAdminsOnly"},
        {QLatin1String("group_members_only"), "errGroupMembersOnly"},
        {QLatin1String("group_post_author_only"), "errGroupPostAuthorOnly"},
        {QLatin1String("group_comment_author_only"), "errGroupCommentAuthorOnly"},
        {QLatin1String("group_event_creator_only"), "errGroupEventCreatorOnly"},
    };
    const QString detail = json::jsonDetail(body);
    for (const auto &[code, key] : codes) {
        if (detail == code)
            return UiCopy::t(key);
    }
    // Any other detail is the server's own wording, in its language: the
    // diver reads the call's text in theirs.
    if (status == 404)
        return UiCopy::t("groups");
    return fallback;
}
