// The bytes a library medium is shared with: the original from the service,
// else what the caller or the record already holds, never a failure.

#include "media/share_media.h"

#include "api/media_records.h"

#include "support/local_server.h"

#include <gtest/gtest.h>

namespace {

// The path ends in a wildcard, so the refusal meets whatever id addMedia handed out. Ten uses
// outlast the three loads made for each status.
localapi::ScriptedAnswer refusal(int status)
{
    localapi::ScriptedAnswer a;
    a.method = "GET";
    a.path = "/media/*";
    a.status = status;
    a.body = "{}";
    a.times = 10;
    return a;
}

} // namespace

class ShareBytesTest : public SignedInServerTest
{
protected:
    // Puts the bytes on the server under the demo user and returns a record with the same id. The
    // record's own held bytes differ from the server's, so a result shows which source it came
    // from.
    LogbookMedia mediaWith(const std::string &bytes, std::optional<QByteArray> held = std::nullopt)
    {
        LogbookMedia media;
        media.id = QString::fromStdString(server->addMedia(server->userId(demoEmail), "image/jpeg", bytes));
        media.contentType = QStringLiteral("image/jpeg");
        media.bytes = std::move(held);
        return media;
    }
};

TEST_F(ShareBytesTest, TheOriginalComesFirst)
{
    const LogbookMedia media = mediaWith("original jpeg", QByteArray("held"));
    EXPECT_EQ(run(loadMediaShareBytes(token, *api, media, QByteArray("fallback"))), QByteArray("original jpeg"));
}

TEST_F(ShareBytesTest, ARefusedFetchFallsBackWithoutFailing)
{
    const LogbookMedia media = mediaWith("original jpeg", QByteArray("held"));
    for (int status : {404, 500}) {
        server->script(refusal(status));
        EXPECT_EQ(run(loadMediaShareBytes(token, *api, media, QByteArray("fallback"))), QByteArray("fallback"))
            << status;
        // An empty fallback counts as none, so the record's held bytes are next. With those reset
        // as well, the result is nullopt and still no exception.
        EXPECT_EQ(run(loadMediaShareBytes(token, *api, media, QByteArray())), QByteArray("held")) << status;
        LogbookMedia bare = media;
        bare.bytes.reset();
        EXPECT_EQ(run(loadMediaShareBytes(token, *api, bare)), std::nullopt) << status;
        server->clearScripts();
    }
}
