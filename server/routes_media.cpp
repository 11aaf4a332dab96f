#include "crypto.h"
#include "server_internal.h"

namespace localapi {

void registerMediaRoutes(Server::Impl &s)
{
    // One file part "file"; the media belongs to the uploader until it is linked.
    s.route("POST", "/media/upload", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        if (!ctx.raw.is_multipart_form_data() || !ctx.raw.has_file("file")) {
            ctx.error(422, "A multipart form with a file part \"file\" is required");
            return;
        }
        const httplib::MultipartFormData file = ctx.raw.get_file_value("file");
        if (file.content.empty() || file.content_type.empty()) {
            ctx.error(422, "The file is empty or has no content type");
            return;
        }
        std::lock_guard lock(server.db.mutex()); // quota check and insert as one step
        const auto limit = server.db.one("SELECT storage_limit_bytes FROM users WHERE id = ?", {*user});
        if (limit && !limit->isNull(0)) {
            const auto used = server.db.one(
                "SELECT COALESCE(SUM(LENGTH(CAST(bytes AS BLOB))), 0) FROM media WHERE owner_id = ?", {*user});
            if (used->integer(0) + std::int64_t(file.content.size()) > limit->integer(0)) {
                json::object detail;
                detail["code"] = "storage_quota_exceeded";
                detail["message"] = "Storage limit reached";
                json::object answer;
                answer["detail"] = std::move(detail);
                ctx.json(413, answer);
                return;
            }
        }
        const std::string id = randomUuid();
        server.db.run("INSERT INTO media(id, owner_id, content_type, bytes, created_at) VALUES (?, ?, ?, ?, ?)",
            {id, *user, file.content_type, file.content, server.now()});
        json::object answer;
        answer["id"] = id;
        answer["content_type"] = file.content_type;
        answer["byte_size"] = std::int64_t(file.content.size());
        ctx.json(201, answer);
    });

    s.route("GET", "/media/:id/content", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        auto row = server.db.one("SELECT content_type, bytes FROM media WHERE id = ? AND owner_id = ?",
                                 {ctx.params["id"], *user});
        if (!row) {
            ctx.error(404, "Media not found");
            return;
        }
        // Every variant is served from the original bytes here.
        ctx.status = 200;
        ctx.contentType = row->text(0);
        ctx.body = row->text(1);
    });
}

} // namespace localapi
