// Video streaming for the tests of the video cache and the player, and the
// demo account's clips.

#include "crypto.h"
#include "server_internal.h"

#include <algorithm>
#include <memory>

namespace localapi {

void streamScripted(const ScriptedAnswer &answer, httplib::Response &response)
{
    response.status = 200;
    for (const auto &[name, value] : answer.headers)
        response.set_header(name, value);
    const auto total = std::uint64_t(answer.streamBytes);
    // Each chunk is the same run of bytes; only its size matters to a reader.
    auto chunk = std::make_shared<std::string>(256 * 1024, 'k');
    const auto provide = [total, chunk](std::uint64_t offset, httplib::DataSink &sink) {
        if (offset >= total)
            return false; // ends the answer; with a promised length, too early
        const std::uint64_t n = std::min<std::uint64_t>(chunk->size(), total - offset);
        return sink.write(chunk->data(), size_t(n));
    };
    if (answer.declaredLength < 0) {
        std::uint64_t sent = 0;
        response.set_chunked_content_provider(
            "video/mp4", [provide, total, sent](size_t, httplib::DataSink &sink) mutable {
                if (sent >= total) {
                    sink.done();
                    return true;
                }
                const std::uint64_t before = sent;
                sent += std::min<std::uint64_t>(256 * 1024, total - sent);
                return provide(before, sink);
            });
    } else if (answer.declaredLength == 0) {
        // A whole answer with an empty body. A provider of no length would
        // end the answer as a failure, and the connection would close with
        // or without the head, at random.
        response.set_content(std::string(), "video/mp4");
    } else {
        response.set_content_provider(size_t(answer.declaredLength), "video/mp4",
            [provide](size_t offset, size_t, httplib::DataSink &sink) { return provide(offset, sink); });
    }
}

void migrateDemoClips(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS demo_clips (
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  media_id TEXT NOT NULL REFERENCES media(id) ON DELETE CASCADE,
  PRIMARY KEY (owner_id, name)
);
)SQL");
}

std::vector<std::string> Server::seedDemoClips(
    const std::string &email, const std::vector<std::pair<std::string, std::string>> &namedMp4Bytes)
{
    migrateDemoClips(*d);
    const std::string owner = userId(email);
    std::vector<std::string> ids;
    for (const auto &[name, bytes] : namedMp4Bytes) {
        if (auto row = d->db.one("SELECT media_id FROM demo_clips WHERE owner_id = ? AND name = ?", {owner, name})) {
            ids.push_back(row->text(0));
            continue;
        }
        const std::string id = addMedia(owner, "video/mp4", bytes);
        d->db.run("INSERT INTO demo_clips(owner_id, name, media_id) VALUES (?, ?, ?)", {owner, name, id});
        ids.push_back(id);
    }
    return ids;
}

} // namespace localapi
