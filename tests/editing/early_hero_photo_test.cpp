// The early header photo against the local server with a hand-driven clock:
// where its bytes come from, who gets the token, and when the form's hold ends.

#include "editing/early_hero_photo.h"

#include "api/http_api.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The length of 16 is passed because the literal holds zero bytes: built from the bare pointer,
// the string would end after the first 8 bytes. With the 64 filler bytes the body is 80 bytes
// long.
const std::string pngSignatureBytes = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, 'p');

class EarlyHeroPhotoTest : public SignedInServerTest
{
protected:
    // Runs the Qt event loop for up to 20 real seconds and returns false on a timeout. It does not
    // move the fake clock, so network answers can arrive while the hold's limit stays where it is.
    static bool settle(const std::function<bool()> &done) { return QTest::qWaitFor(done, 20000); }

    FakeClock clock;
};

// A "-" stands for no id. The id must be a non-empty part between /media/ and /content, so the
// double slash and the thumb address give none. A query does not matter, and a path without a host
// works too.
TEST(MediaContentPathId, TakesTheIdOfAContentAddressOnly)
{
    const struct
    {
        const char *address;
        const char *id;
    } cases[] = {
        {"https://api.example/media/abc-1/content?variant=hero", "abc-1"},
        {"/media/42/content", "42"},
        {"https://api.example/media//content", "-"},
        {"https://api.example/media/abc/thumb", "-"},
        {"https://cdn.example/photo.jpg", "-"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            mediaContentPathId(QString::fromUtf8(c.address)).value_or(QStringLiteral("-")), QString::fromUtf8(c.id))
            << c.address;
    }
}

// Each case opens a new hero on one address and checks three things: what ends the hold, how many
// direct requests reached the server, and whether those carried the token.
TEST_F(EarlyHeroPhotoTest, WhereTheBytesComeFromAndWhenTheHoldEnds)
{
    const std::string owner = server->userId(demoEmail);
    const std::string base = server->baseUrl();
    std::string foreignBase = base;
    foreignBase.replace(foreignBase.find("127.0.0.1"), 9, "localhost");

    // The three ways a hold can end: once the bytes are there, when the clock reaches the limit,
    // or on a refusal without any clock movement.
    enum class Ends { OnBytes, AtTheLimit, AtOnce };
    struct Case
    {
        const char *name;
        bool content; // an address of the API's own media content
        bool foreign; // on another host than the API
        bool emptyCache; // the byte cache answers nothing
        int directStatus; // the direct answer (0: the route's own)
        std::chrono::milliseconds directDelay;
        // Whether the log must show one request for the address itself, apart from the one through
        // the cache.
        bool directGet;
        // Whether that direct request carries the authorization header; it is read only where
        // directGet is true.
        bool bearer;
        Ends ends;
    };
    const Case cases[] = {
        {"cached content", true, false, false, 0, 0ms, false, false, Ends::OnBytes},
        {"content missing in the cache", true, false, true, 0, 0ms, true, true, Ends::OnBytes},
        {"content on another host", true, true, true, 200, 0ms, true, false, Ends::OnBytes},
        {"outside photo", false, false, false, 200, 0ms, true, false, Ends::OnBytes},
        {"slow outside photo", false, false, false, 200, 1500ms, true, false, Ends::AtTheLimit},
        {"refused outside photo", false, false, false, 404, 0ms, true, false, Ends::AtOnce},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        // A fresh media id and a numbered outside path give each round an address that no earlier
        // round has asked for, so nothing kept from before can answer it.
        const std::string id = server->addMedia(owner, "image/png", pngSignatureBytes);
        const std::string contentPath = "/media/" + id + "/content";
        const std::string outsidePath = "/outside/hero-" + std::to_string(round) + ".jpg";
        const std::string path = c.content ? contentPath : outsidePath;
        const QString address
            = QString::fromStdString((c.foreign ? foreignBase : base) + path + (c.content ? "?variant=card" : ""));
        // This script comes before the direct one because both can apply to the same path. With
        // the content on another host, the cache request is to take this empty answer and the
        // direct request the photo after it.
        if (c.emptyCache) {
            localapi::ScriptedAnswer empty;
            empty.method = "GET";
            empty.path = contentPath;
            empty.status = 200;
            server->script(empty);
        }
        if (c.directStatus) {
            localapi::ScriptedAnswer direct;
            direct.method = "GET";
            direct.path = path;
            direct.status = c.directStatus;
            direct.body = c.directStatus == 200 ? pngSignatureBytes : std::string();
            direct.headers = {{"Content-Type", "image/png"}};
            // The delay passes in real time at the server, while the hold runs on the fake clock.
            // The slow photo's 1500 ms therefore leave room to advance the clock past the limit
            // before the bytes arrive.
            direct.delay = c.directDelay;
            server->script(direct);
        }
        // The count at the end of the round must cover this round's requests alone.
        server->clearLog();
        int changes = 0;
        EarlyHeroPhoto hero(*api, clock, {});
        QObject::connect(&hero, &EarlyHeroPhoto::changed, [&] { ++changes; });
        hero.start(address, token, true);
        // No event has been processed since start, so the hold has to begin inside that call.
        EXPECT_TRUE(hero.holding());
        // The id comes from the path, so content on another host has one as well, even though its
        // direct request gets no token.
        EXPECT_EQ(hero.contentId().has_value(), c.content);

        switch (c.ends) {
        case Ends::OnBytes:
            ASSERT_TRUE(settle([&] { return hero.bytes().has_value(); }));
            // The bytes are shown first; the form follows on the next turn.
            EXPECT_TRUE(hero.holding());
            ASSERT_TRUE(settle([&] { return !hero.holding(); }));
            break;
        case Ends::AtTheLimit:
            // The limit is pinned to the millisecond: at 699 ms the form is still held, and one
            // more, 700 in all, lets it go.
            clock.advance(699ms);
            EXPECT_TRUE(hero.holding());
            clock.advance(1ms);
            EXPECT_FALSE(hero.holding());
            // Bytes that come after the limit are still taken; the limit ends the hold, not the
            // loading.
            ASSERT_TRUE(settle([&] { return hero.bytes().has_value(); }));
            break;
        case Ends::AtOnce:
            // The clock stands still: only the refusal can end the hold.
            ASSERT_TRUE(settle([&] { return !hero.holding(); }));
            EXPECT_FALSE(hero.bytes().has_value());
            break;
        }
        // The log is read below, so each request must have been answered first, or a late one
        // would be missed.
        ASSERT_TRUE(waitUntilAnswered());

        // A second release changes nothing.
        const int before = changes;
        // The hold has already ended in each case, so this call must not emit changed again.
        hero.release();
        EXPECT_EQ(changes, before);

        std::vector<localapi::LoggedRequest> direct;
        for (const localapi::LoggedRequest &request : server->requestLog()) {
            // The cache request asks for variant=hero, while the content address above asks for
            // variant=card. The query tells the two apart, as the path is the same for both.
            const bool viaCache = request.query.find("variant=hero") != std::string::npos;
            if (request.method == "GET" && request.path == path && !viaCache)
                direct.push_back(request);
        }
        // Fatal on purpose: front() below needs an entry in the list.
        ASSERT_EQ(direct.size(), c.directGet ? 1u : 0u);
        if (c.directGet) {
            EXPECT_EQ(direct.front().header("authorization").has_value(), c.bearer);
        }
    }
}

} // namespace
