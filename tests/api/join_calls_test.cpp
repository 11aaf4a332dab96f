// Join links: finding the token in an address and accepting it.

#include "api/api_exception.h"
#include "api/join_calls.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"

#include <gtest/gtest.h>

// A token is looked for first in the join query item and in the path segment after j. A join value
// that is itself an address is searched in turn, so the nested link gives inner and not the whole
// address. Blanks around the value are cut off, and a value of blanks alone counts as no token,
// not as an empty one.
TEST(JoinToken, IsFoundInTheQueryOrAfterAJSegment)
{
    const struct
    {
        const char *address;
        std::optional<QString> token;
    } cases[] = {
        {"https://kestrovane.com/?join=%20abc%20", QStringLiteral("abc")},
        {"https://kestrovane.com/j/abc123", QStringLiteral("abc123")},
        {"https://kestrovane.com/j/abc123/", QStringLiteral("abc123")},
        // The host of a custom-scheme address is no path segment.
        {"kestrovane://j/xyz", std::nullopt},
        {"https://kestrovane.com/x/j/t?other=1#frag", QStringLiteral("t")},
        {"https://kestrovane.com/?join=https://kestrovane.com/j/inner?x=1", QStringLiteral("inner")},
        {"https://kestrovane.com/j/", std::nullopt},
        {"https://kestrovane.com/a/magic#token=1", std::nullopt},
        {"https://kestrovane.com/?join=%20%20", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(joinTokenFromUri(QUrl(QString::fromLatin1(c.address))), c.token) << c.address;
}

class JoinCallsTest : public LocalServerTest
{
};

TEST_F(JoinCallsTest, AcceptingSendsTheEncodedTokenAndReadsTheGroup)
{
    const Session session = signIn();
    // The token is part of the path, so the script matches it with a wildcard.
    server->script({.method = "POST", .path = "/me/join/*", .status = 200, .body = R"({"group_id":"42"})"});
    const JoinAccept accepted = run(api->acceptJoin(*session.accessToken, QStringLiteral("a/b c")));
    EXPECT_EQ(accepted.groupId, QStringLiteral("42"));
    const auto log = server->requestLog();
    ASSERT_FALSE(log.empty());
    const auto &request = log.back();
    // The token holds a slash and a space. Sent unencoded, its slash would split it in two and
    // give five segments instead of four.
    ASSERT_EQ(request.segments.size(), 4u);
    EXPECT_EQ(request.segments.at(2), "a/b c");
    EXPECT_EQ(request.body, "{}");
}

TEST_F(JoinCallsTest, RefusalsBecomeTheirTexts)
{
    const Session session = signIn();
    // Only a detail the client knows picks its own text; "Group is full" falls back to the general
    // one, just as the 500 does.
    const struct
    {
        int status;
        std::string body;
        QString text;
    } cases[] = {
        {404, "{}", QStringLiteral("This invite is no longer valid.")},
        {400, "{}", QStringLiteral("This invite is no longer valid.")},
        {403, R"({"detail":"Group is full"})", QStringLiteral("Could not link.")},
        {403, R"({"detail":"group_admins_only"})", QStringLiteral("Only the group’s admins can do this.")},
        {403, R"({"detail":"group_frozen"})", QStringLiteral("This group is frozen.")},
        {500, "{}", QStringLiteral("Could not link.")},
    };
    // The expected texts are English, so the language is bound before the first refusal is turned
    // into a text.
    UiCopy::bind(QStringLiteral("en"));
    for (const auto &c : cases) {
        server->script({.method = "POST", .path = "/me/join/*", .status = c.status, .body = c.body});
        try {
            run(api->acceptJoin(*session.accessToken, QStringLiteral("tok")));
            // Reached only when the call does not throw. It does not end the test, so the
            // remaining rows still run.
            ADD_FAILURE() << c.status;
        } catch (const ApiException &error) {
            EXPECT_EQ(error.message(), c.text) << c.status;
            // The exception carries the text alone; callers cannot tell these refusals apart by
            // status.
            EXPECT_EQ(error.status(), std::nullopt) << c.status;
        }
    }
}
