// The media family: upload, content (with byte ranges and renditions),
// content addresses, the library, the media of records, links, deletion and
// media exports. A user reaches only their own media; anything else is 404.

#include "crypto.h"
#include "group_rules.h"
#include "server_internal.h"
#include "text.h"
#include "trip_journal.h"
#include "zip_archive.h"

#include <algorithm>
#include <cstdio>

namespace localapi {

namespace {

const char *const entityTypes[] = {"dive", "dive_sighting", "site", "trip_moment", "certification",
    "personal_equipment", "buddy", "group", "group_post", "group_event"};

bool knownEntityType(const std::string &type)
{
    return std::find_if(std::begin(entityTypes), std::end(entityTypes), [&](const char *t) { return type == t; })
        != std::end(entityTypes);
}

std::uint32_t bigEndian(const std::string &bytes, size_t at, int length)
{
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return value;
}

const char *const mediaColumns
    = "id, content_type, title, scan_status, COALESCE(byte_size, LENGTH(CAST(bytes AS BLOB))), "
      "width_px, height_px, taken_at, gps_latitude, gps_longitude, camera, source, created_at";

json::value columnOrNull(const DbRow &row, size_t i, bool integer)
{
    if (row.isNull(i))
        return nullptr;
    return integer ? json::value(row.integer(i)) : json::value(row.text(i));
}

// A library item as the client reads it, from a row of mediaColumns.
json::object libraryItem(const DbRow &row)
{
    json::object item;
    const std::string id = row.text(0);
    item["id"] = id;
    item["content_type"] = row.text(1);
    item["title"] = columnOrNull(row, 2, false);
    item["scan_status"] = row.text(3);
    item["byte_size"] = row.integer(4);
    item["width_px"] = columnOrNull(row, 5, true);
    item["height_px"] = columnOrNull(row, 6, true);
    item["exif_taken_at"] = row.isNull(7) ? json::value(nullptr) : json::value(isoInstant(row.integer(7)));
    item["gps_latitude"] = row.isNull(8) ? json::value(nullptr) : json::value(row.real(8));
    item["gps_longitude"] = row.isNull(9) ? json::value(nullptr) : json::value(row.real(9));
    json::object exif;
    if (!row.isNull(10)) {
        // The camera as make and model: the first word is the make.
        const std::string camera = row.text(10);
        exif["camera"] = camera;
        const size_t blank = camera.find(' ');
        exif["camera_make"] = camera.substr(0, blank);
        if (blank != std::string::npos && blank + 1 < camera.size())
            exif["camera_model"] = camera.substr(blank + 1);
    }
    if (!row.isNull(11))
        exif["source"] = row.text(11);
    item["exif"] = std::move(exif);
    item["created_at"] = isoInstant(row.integer(12));
    const bool image = row.text(1).rfind("image/", 0) == 0;
    item["url"] = "/media/" + id + "/content?variant=" + (image ? "card" : "original");
    return item;
}

std::optional<DbRow> ownMedia(Server::Impl &server, const std::string &userId, const std::string &mediaId)
{
    return server.db.one(std::string("SELECT ") + mediaColumns + " FROM media WHERE id = ? AND owner_id = ? AND "
            + visibleMedia("media"),
        {mediaId, userId});
}

// "bytes=a-b", "bytes=a-" or "bytes=-n" of a body of size bytes: the first
// and last byte, or nullopt when the range cannot be served.
std::optional<std::pair<size_t, size_t>> byteRange(const std::string &header, size_t size)
{
    const std::string prefix = "bytes=";
    if (header.compare(0, prefix.size(), prefix) != 0 || header.find(',') != std::string::npos || size == 0)
        return std::nullopt;
    const std::string spec = header.substr(prefix.size());
    const size_t dash = spec.find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    const std::string first = spec.substr(0, dash), last = spec.substr(dash + 1);
    const auto number = [](const std::string &text) -> std::optional<size_t> {
        if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), ::isdigit))
            return std::nullopt;
        return size_t(std::stoull(text));
    };
    if (first.empty()) {
        const auto suffix = number(last);
        if (!suffix || *suffix == 0)
            return std::nullopt;
        return std::pair{size - std::min(*suffix, size), size - 1};
    }
    const auto from = number(first);
    if (!from || *from >= size)
        return std::nullopt;
    if (last.empty())
        return std::pair{*from, size - 1};
    const auto to = number(last);
    if (!to || *to < *from)
        return std::nullopt;
    return std::pair{*from, std::min(*to, size - 1)};
}

// The state of an export job, which packs for a few seconds.
std::string exportStatus(std::int64_t createdAt, std::int64_t now)
{
    if (now - createdAt < 1)
        return "queued";
    if (now - createdAt < 3)
        return "running";
    if (now - createdAt > 7 * 24 * 3600)
        return "expired";
    return "ready";
}

json::object exportJob(const DbRow &row, std::int64_t now)
{
    json::object job;
    job["id"] = row.text(0);
    const std::string status = exportStatus(row.integer(1), now);
    job["status"] = status;
    job["file_count"] = row.integer(2);
    job["total_bytes"] = row.integer(3);
    json::array parts;
    if (status == "ready" && row.integer(2) > 0) {
        json::object part;
        part["name"] = "kestrovane-media-1.zip";
        part["bytes"] = row.integer(3);
        part["files"] = row.integer(2);
        part["url"] = "/me/exports/media/" + row.text(0) + "/parts/1";
        parts.push_back(std::move(part));
    }
    job["parts"] = std::move(parts);
    job["created_at"] = isoInstant(row.integer(1));
    return job;
}

// Whether the user may link media to the record. A dive or a certification
// must be the user's own; a site, sighting or buddy link held by someone else
// is refused, while ids this server does not keep (records of the service it
// stands in for) pass, as do the kinds of records it keeps none of.
bool mayLinkTo(Server::Impl &server, const std::string &userId, const std::string &type, const std::string &id)
{
    if (type == "dive")
        return server.db.one("SELECT 1 FROM dives WHERE id = ? AND owner_id = ?", {id, userId}).has_value();
    // A card photo goes only on the diver's own certification: another's
    // would then be served to whoever that diver shares it with.
    if (type == "certification")
        return server.db.one("SELECT 1 FROM certifications WHERE id = ? AND owner_id = ?", {id, userId}).has_value();
    if (type == "group" || type == "group_post" || type == "group_event")
        return mayPictureGroupRecord(server, userId, type, id);
    const char *foreign = nullptr;
    if (type == "site")
        foreign = "SELECT 1 FROM sites WHERE id = ? AND owner_id <> ?";
    else if (type == "dive_sighting")
        foreign = "SELECT 1 FROM dive_sightings WHERE id = ? AND user_id <> ?";
    else if (type == "buddy")
        foreign = "SELECT 1 FROM buddy_links WHERE id = ?1 AND inviter_id <> ?2 AND COALESCE(invitee_id, '') <> ?2";
    else if (type == "trip_moment")
        foreign = "SELECT 1 FROM trip_surface_moments sm JOIN trips t ON t.id = sm.trip_id WHERE sm.id = ?1 AND "
                  "t.owner_id <> ?2";
    return !foreign || !server.db.one(foreign, {id, userId}).has_value();
}

// The items of a trip's surface moments are read by the trip's viewers too:
// the condition (on media "m", the user bound once) that m belongs to the
// owner of a trip the user views and is linked to one of its moments.
const std::string &viewedMomentMedia()
{
    static const std::string condition
        = std::string("EXISTS (SELECT 1 FROM media_links vl JOIN trip_surface_moments sm ON vl.entity_type = "
                      "'trip_moment' AND vl.entity_id = sm.id JOIN trips t ON t.id = sm.trip_id WHERE vl.media_id = "
                      "m.id AND t.owner_id = m.owner_id AND ")
        + kTripViewerCondition + ")";
    return condition;
}

// The largest video the signed upload takes, in bytes.
constexpr std::int64_t videoLimitBytes = 200'000'000;

// The 413 answer of a full account.
void quotaExceeded(Ctx &ctx)
{
    json::object detail;
    detail["code"] = "storage_quota_exceeded";
    detail["message"] = "Storage limit reached";
    json::object answer;
    answer["detail"] = std::move(detail);
    ctx.json(413, answer);
}

// Whether adding bytes keeps the user within their storage limit.
bool withinQuota(Server::Impl &server, const std::string &userId, std::int64_t bytes)
{
    const auto limit = server.db.one("SELECT storage_limit_bytes FROM users WHERE id = ?", {userId});
    if (!limit || limit->isNull(0))
        return true;
    // The stored byte size where there is one: reading the length of the
    // bytes themselves would read every stored video from disk.
    const auto used = server.db.one("SELECT COALESCE(SUM(COALESCE(byte_size, LENGTH(CAST(bytes AS BLOB)))), 0) FROM "
                                    "media WHERE owner_id = ? AND "
            + visibleMedia("media"),
        {userId});
    return used->integer(0) + bytes <= limit->integer(0);
}

// Forgets signed uploads whose address has expired: the intent, and the bytes
// of one that arrived but was never completed (which no one ever saw).
void forgetExpiredUploads(Server::Impl &server)
{
    Db::Transaction transaction(server.db);
    server.db.run("DELETE FROM media WHERE id IN (SELECT media_id FROM media_pending) AND id NOT IN (SELECT id FROM "
                  "media_upload_intents WHERE expires_at > ?)",
        {server.now()});
    server.db.run("DELETE FROM media_upload_intents WHERE expires_at <= ?", {server.now()});
    transaction.commit();
}

std::string extensionOf(const std::string &contentType)
{
    if (contentType == "image/png")
        return ".png";
    if (contentType == "image/jpeg")
        return ".jpg";
    if (contentType == "video/quicktime")
        return ".mov";
    if (contentType == "video/mp4")
        return ".mp4";
    return ".bin";
}

} // namespace

std::string visibleMedia(const std::string &alias)
{
    return "NOT EXISTS (SELECT 1 FROM media_pending WHERE media_pending.media_id = " + alias + ".id)";
}

std::optional<std::pair<int, int>> imagePixelSize(const std::string &bytes)
{
    // PNG: the signature, then the IHDR chunk with width and height.
    static const std::string png("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() >= 24 && bytes.compare(0, 8, png) == 0 && bytes.compare(12, 4, "IHDR") == 0)
        return std::pair{int(bigEndian(bytes, 16, 4)), int(bigEndian(bytes, 20, 4))};
    // JPEG: walk the segments to the first start-of-frame marker.
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF
        || static_cast<unsigned char>(bytes[1]) != 0xD8)
        return std::nullopt;
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF)
            return std::nullopt;
        const unsigned marker = static_cast<unsigned char>(bytes[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        const size_t length = bigEndian(bytes, at + 2, 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 9 > bytes.size())
                return std::nullopt;
            return std::pair{int(bigEndian(bytes, at + 7, 2)), int(bigEndian(bytes, at + 5, 2))};
        }
        if (length < 2)
            return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

std::string insertMedia(Server::Impl &server, const std::string &ownerId, const std::string &contentType,
    const std::string &bytes, const std::string &source, const std::optional<std::string> &title)
{
    const std::string id = randomUuid();
    const auto size = imagePixelSize(bytes);
    server.db.run("INSERT INTO media(id, owner_id, content_type, bytes, created_at, title, scan_status, byte_size, "
                  "width_px, height_px, source) VALUES (?, ?, ?, ?, ?, ?, 'clean', ?, ?, ?, ?)",
        {id, ownerId, contentType, bytes, server.now(), title ? DbValue(*title) : DbValue(nullptr),
            std::int64_t(bytes.size()), size ? DbValue(std::int64_t(size->first)) : DbValue(nullptr),
            size ? DbValue(std::int64_t(size->second)) : DbValue(nullptr), source});
    return id;
}

void addRendition(
    Server::Impl &server, const std::string &mediaId, const std::string &variant, const std::string &bytes)
{
    server.db.run("INSERT OR REPLACE INTO media_renditions(media_id, variant, bytes) VALUES (?, ?, ?)",
        {mediaId, variant, bytes});
}

void registerMediaRoutes(Server::Impl &s)
{
    // Media rows gained their description over time; older databases get the
    // columns added, with the byte size read from the bytes when missing.
    {
        std::vector<std::string> have;
        for (const DbRow &column : s.db.query("PRAGMA table_info(media)"))
            have.push_back(column.text(1));
        const std::pair<const char *, const char *> columns[]
            = {{"title", "TEXT"}, {"scan_status", "TEXT NOT NULL DEFAULT 'clean'"}, {"byte_size", "INTEGER"},
                {"width_px", "INTEGER"}, {"height_px", "INTEGER"}, {"taken_at", "INTEGER"}, {"camera", "TEXT"},
                {"gps_latitude", "REAL"}, {"gps_longitude", "REAL"}, {"source", "TEXT"}};
        for (const auto &[name, type] : columns) {
            if (std::find(have.begin(), have.end(), name) == have.end())
                s.db.execScript(std::string("ALTER TABLE media ADD COLUMN ") + name + " " + type);
        }
        bool sortOrder = false;
        for (const DbRow &column : s.db.query("PRAGMA table_info(media_links)"))
            sortOrder = sortOrder || column.text(1) == "sort_order";
        if (!sortOrder)
            s.db.execScript("ALTER TABLE media_links ADD COLUMN sort_order INTEGER NOT NULL DEFAULT 0");
        s.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS media_renditions (
  media_id TEXT NOT NULL REFERENCES media(id) ON DELETE CASCADE,
  variant TEXT NOT NULL,
  bytes BLOB NOT NULL,
  PRIMARY KEY (media_id, variant)
);
CREATE TABLE IF NOT EXISTS media_exports (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  file_count INTEGER NOT NULL,
  total_bytes INTEGER NOT NULL
);
)SQL");
    }

    // One file part "file"; the media belongs to the uploader until it is linked.
    // An upload sent again with the key of one already stored (its answer
    // lost on the way, or the client killed before it kept the id) answers
    // the item that upload made instead of storing the bytes twice.
    s.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS media_upload_keys (
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  upload_key TEXT NOT NULL,
  media_id TEXT NOT NULL,
  PRIMARY KEY (owner_id, upload_key)
);
)SQL");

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
        std::string uploadKey = ctx.raw.get_header_value("Idempotency-Key");
        if (uploadKey.size() > 255)
            uploadKey.clear(); // no key of ours: stored as an upload without one
        std::lock_guard lock(server.db.mutex()); // quota check and insert as one step
        if (!uploadKey.empty()) {
            if (const auto known
                = server.db.one("SELECT media_id FROM media_upload_keys WHERE owner_id = ? AND upload_key = ?",
                    {*user, uploadKey})) {
                if (const auto stored = ownMedia(server, *user, known->text(0))) {
                    ctx.json(201, libraryItem(*stored));
                    return;
                }
            }
        }
        if (!withinQuota(server, *user, std::int64_t(file.content.size()))) {
            quotaExceeded(ctx);
            return;
        }
        std::optional<std::string> title;
        if (ctx.raw.has_file("title") && !ctx.raw.get_file_value("title").content.empty())
            title = ctx.raw.get_file_value("title").content;
        const std::string id = insertMedia(server, *user, file.content_type, file.content, "upload", title);
        if (!uploadKey.empty())
            server.db.run("INSERT OR REPLACE INTO media_upload_keys(owner_id, upload_key, media_id) VALUES (?, ?, ?)",
                {*user, uploadKey, id});
        json::object answer = libraryItem(*ownMedia(server, *user, id));
        ctx.json(201, answer);
    });

    // Signed video uploads. The intent names a single-use address on this
    // server's storage route; the client PUTs the bytes there (no bearer
    // token: the address itself is the credential) and completes the upload.
    // The bytes go straight into the media row with the intent's id, hidden
    // (media_pending) until the upload is completed, which only reveals it:
    // a video is written once, not copied again on completion. (The intents'
    // own bytes column held them in older databases.)
    s.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS media_upload_intents (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  content_type TEXT NOT NULL,
  byte_size INTEGER NOT NULL,
  token_hash TEXT NOT NULL UNIQUE,
  bytes BLOB,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);
)SQL");
    forgetExpiredUploads(s);

    s.route("POST", "/media/intents", userRoute(Body::Json, [](const UserRequest &r) {
        const json::value *type = r.body.if_contains("content_type");
        const json::value *size = r.body.if_contains("byte_size");
        const auto printable = [](std::string_view text) {
            return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
        };
        if (!type || !type->is_string() || type->get_string().size() > 255 || !printable(type->get_string())
            || std::string_view(type->get_string()).rfind("video/", 0) != 0) {
            r.ctx.error(422, "content_type must name a video");
            return;
        }
        if (!size || !size->is_int64() || size->get_int64() < 1) {
            r.ctx.error(422, "byte_size must be a positive integer");
            return;
        }
        if (size->get_int64() > videoLimitBytes) {
            r.ctx.error(413, "The video is larger than 200 MB");
            return;
        }
        if (!withinQuota(r.server, r.user, size->get_int64())) {
            quotaExceeded(r.ctx);
            return;
        }
        // Intents left unused are forgotten once their address has expired.
        forgetExpiredUploads(r.server);
        const std::string id = randomUuid();
        const std::string token = randomToken();
        r.server.db.run("INSERT INTO media_upload_intents(id, owner_id, content_type, byte_size, token_hash, "
                        "created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {id, r.user, std::string(type->get_string()), size->get_int64(), sha256Hex(token), r.server.now(),
                r.server.now() + 3600});
        json::object headers;
        headers["Content-Type"] = type->get_string();
        json::object answer;
        answer["id"] = id;
        answer["upload_url"] = "http://" + r.server.options.host + ":" + std::to_string(r.server.boundPort.load())
            + "/storage/uploads/" + token;
        answer["headers"] = std::move(headers);
        r.ctx.json(201, answer);
    }));

    // The storage route: outside the API's bearer check, reached only with the
    // token of an unused, unexpired intent, and only with the announced length.
    s.route("PUT", "/storage/uploads/:token", [](Server::Impl &server, Ctx &ctx) {
        std::lock_guard lock(server.db.mutex());
        const auto intent = server.db.one(
            "SELECT i.id, i.byte_size, i.owner_id, i.content_type FROM media_upload_intents i WHERE i.token_hash = ? "
            "AND i.bytes IS NULL AND i.expires_at > ? AND NOT EXISTS (SELECT 1 FROM media m WHERE m.id = i.id)",
            {sha256Hex(ctx.params["token"]), server.now()});
        if (!intent) {
            ctx.error(403, "The upload address is not valid");
            return;
        }
        const auto length = ctx.req.header("content-length");
        if (!length) {
            ctx.error(411, "Content-Length is required");
            return;
        }
        if (*length != std::to_string(intent->integer(1)) || std::int64_t(ctx.raw.body.size()) != intent->integer(1)) {
            ctx.error(400, "The body is not the announced size");
            return;
        }
        // Bound in place: a copy of a 200 MB body would cost as much as storing it.
        Db::Transaction transaction(server.db);
        server.db.run(
            "INSERT INTO media(id, owner_id, content_type, bytes, created_at, scan_status, byte_size, source) "
            "VALUES (?, ?, ?, ?, ?, 'clean', ?, 'upload')",
            {intent->text(0), intent->text(2), intent->text(3), DbBlob{ctx.raw.body}, server.now(),
                std::int64_t(ctx.raw.body.size())});
        server.db.run("INSERT INTO media_pending(media_id) VALUES (?)", {intent->text(0)});
        transaction.commit();
        ctx.json(200, json::object());
    });

    s.route("POST", "/media/:id/complete", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::lock_guard lock(server.db.mutex());
        const std::string id = ctx.params["id"];
        // The size of the bytes waiting in their hidden media row, or of those
        // an older database kept in the intent itself.
        const auto intent = server.db.one(
            "SELECT (SELECT m.byte_size FROM media_pending p JOIN media m ON m.id = p.media_id WHERE p.media_id = "
            "i.id), LENGTH(CAST(i.bytes AS BLOB)) FROM media_upload_intents i WHERE i.id = ? AND i.owner_id = ?",
            {id, *user});
        if (!intent) {
            ctx.error(404, "Upload not found");
            return;
        }
        const bool pending = !intent->isNull(0);
        if (!pending && intent->isNull(1)) {
            ctx.error(409, "Nothing was uploaded yet");
            return;
        }
        const std::int64_t size = pending ? intent->integer(0) : intent->integer(1);
        if (size > videoLimitBytes) {
            ctx.error(413, "The video is larger than 200 MB");
            return;
        }
        if (!withinQuota(server, *user, size)) {
            quotaExceeded(ctx);
            return;
        }
        Db::Transaction transaction(server.db);
        if (pending) {
            server.db.run("DELETE FROM media_pending WHERE media_id = ?", {id});
        } else {
            server.db.run(
                "INSERT INTO media(id, owner_id, content_type, bytes, created_at, scan_status, byte_size, source) "
                "SELECT id, owner_id, content_type, bytes, ?, 'clean', LENGTH(CAST(bytes AS BLOB)), 'upload' FROM "
                "media_upload_intents WHERE id = ?",
                {server.now(), id});
        }
        server.db.run("DELETE FROM media_upload_intents WHERE id = ?", {id});
        transaction.commit();
        ctx.json(200, libraryItem(*ownMedia(server, *user, id)));
    });

    // The bytes of a variant: its own rendition where one exists, else the
    // original (also for a variant this server does not know). Byte ranges are answered, so a player can seek in a
    // video.
    s.route("GET", "/media/:id/content", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::string variant = ctx.query("variant");
        if (variant.empty())
            variant = "original";
        // The owner reads every item; a buddy reads the items of dives shared
        // with them and those of the moments of trips they view; whoever sees
        // a group sees the covers of the group, its posts and its events; the
        // grantee of an open share of a personal file sees its card photos. An
        // account's profile picture is seen by the divers it is
        // related to: a buddy link either way (invitations included, as they
        // show the inviter) or a share either way.
        auto row = server.db.one("SELECT content_type, bytes FROM media m WHERE m.id = ? AND " + visibleMedia("m")
                + " AND (m.owner_id = ? OR EXISTS (SELECT 1 FROM users u WHERE u.avatar_media_id = m.id AND ("
                  "EXISTS (SELECT 1 FROM buddy_links b WHERE (b.inviter_id = u.id AND b.invitee_id = ?) OR "
                  "(b.invitee_id = u.id AND b.inviter_id = ?)) OR "
                  "EXISTS (SELECT 1 FROM shares s WHERE (s.owner_id = u.id AND s.grantee_id = ?) OR "
                  "(s.grantee_id = u.id AND s.owner_id = ?)))) OR "
                  "EXISTS (SELECT 1 FROM media_links l JOIN dives d ON l.entity_type = "
                  "'dive' AND l.entity_id = d.id WHERE l.media_id = m.id AND "
                + sharedDivesCondition() + ") OR " + viewedMomentMedia() + " OR " + groupPictureCondition("m") + " OR "
                + disclosedMediaCondition("m", server.now()) + ")",
            {ctx.params["id"], *user, *user, *user, *user, *user, *user, *user, *user, *user, *user, *user, *user,
                *user});
        if (!row) {
            ctx.error(404, "Media not found");
            return;
        }
        std::string bytes = row->text(1);
        if (variant != "original") {
            if (auto rendition = server.db.one("SELECT bytes FROM media_renditions WHERE media_id = ? AND variant = ?",
                    {ctx.params["id"], variant}))
                bytes = rendition->text(0);
        }
        ctx.contentType = row->text(0);
        ctx.headers.emplace_back("Accept-Ranges", "bytes");
        ctx.headers.emplace_back("Cache-Control", "private, max-age=3600");
        const auto range = ctx.req.header("range");
        if (!range) {
            ctx.status = 200;
            ctx.body = std::move(bytes);
            return;
        }
        const auto span = byteRange(*range, bytes.size());
        if (!span) {
            ctx.status = 416;
            ctx.headers.emplace_back("Content-Range", "bytes */" + std::to_string(bytes.size()));
            ctx.body.clear();
            return;
        }
        ctx.status = 206;
        ctx.headers.emplace_back("Content-Range",
            "bytes " + std::to_string(span->first) + "-" + std::to_string(span->second) + "/"
                + std::to_string(bytes.size()));
        ctx.body = bytes.substr(span->first, span->second - span->first + 1);
    });

    // The address of a variant's content, relative to the API.
    s.route("GET", "/media/:id/url", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::string variant = ctx.query("variant");
        if (variant.empty())
            variant = "original";
        if (!ownMedia(server, *user, ctx.params["id"])) {
            ctx.error(404, "Media not found");
            return;
        }
        json::object answer;
        answer["url"] = "/media/" + ctx.params["id"] + "/content?variant=" + variant;
        ctx.json(200, answer);
    });

    // The library, newest first, a page at a time.
    s.route("GET", "/me/media", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const auto number = [&](const std::string &name, std::int64_t fallback, std::int64_t most) {
            const std::string text = ctx.query(name);
            if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), ::isdigit))
                return fallback;
            return std::min<std::int64_t>(std::stoll(text), most);
        };
        const std::int64_t limit = number("limit", 50, 500);
        const std::int64_t offset = number("offset", 0, 1'000'000'000);
        json::array items;
        const std::string visible = visibleMedia("media");
        for (const DbRow &row :
            server.db.query(std::string("SELECT ") + mediaColumns + " FROM media WHERE owner_id = ? AND " + visible
                    + " ORDER BY created_at DESC, rowid DESC LIMIT ? OFFSET ?",
                {*user, limit, offset}))
            items.push_back(libraryItem(row));
        const auto total = server.db.one("SELECT COUNT(*) FROM media WHERE owner_id = ? AND " + visible, {*user});
        json::object answer;
        answer["items"] = std::move(items);
        answer["total"] = total->integer(0);
        ctx.json(200, answer);
    });

    // The media linked to one record, in their order.
    s.route("GET", "/media", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string type = ctx.query("entity_type");
        const std::string entity = ctx.query("entity_id");
        if (!knownEntityType(type) || entity.empty()) {
            ctx.error(422, "entity_type and entity_id are required");
            return;
        }
        // The user's own items; for a moment of a trip the user views, the
        // trip owner's.
        std::string owner = *user;
        if (type == "trip_moment") {
            if (const auto trip = server.db.one("SELECT t.owner_id FROM trip_surface_moments sm JOIN trips t ON t.id = "
                                                "sm.trip_id WHERE sm.id = ? AND "
                        + std::string(kTripViewerCondition),
                    {entity, *user}))
                owner = trip->text(0);
        }
        json::array items;
        for (const DbRow &row : server.db.query(
                 "SELECT m.id, m.content_type, m.scan_status, l.role, l.sort_order FROM media_links l "
                 "JOIN media m ON m.id = l.media_id WHERE l.entity_type = ? AND l.entity_id = ? AND m.owner_id = ? "
                 "AND "
                     + visibleMedia("m") + " ORDER BY l.sort_order, l.rowid",
                 {type, entity, owner})) {
            json::object item;
            const std::string id = row.text(0);
            const bool image = row.text(1).rfind("image/", 0) == 0;
            item["id"] = id;
            item["content_type"] = row.text(1);
            item["scan_status"] = row.text(2);
            item["role"] = row.text(3);
            item["sort_order"] = row.integer(4);
            item["url"] = "/media/" + id + "/content?variant=" + (image ? "card" : "original");
            item["original_url"] = "/media/" + id + "/content?variant=original";
            items.push_back(std::move(item));
        }
        ctx.json(200, items);
    });

    s.route("GET", "/media/:id", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const auto row = ownMedia(server, *user, ctx.params["id"]);
        if (!row) {
            ctx.error(404, "Media not found");
            return;
        }
        ctx.json(200, libraryItem(*row));
    });

    // Renames an item; a blank title removes it.
    s.route("PATCH", "/media/:id", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        if (!ownMedia(server, *user, ctx.params["id"])) {
            ctx.error(404, "Media not found");
            return;
        }
        const auto body = ctx.jsonBody();
        if (!body)
            return;
        const json::value *title = body->if_contains("title");
        if (!title || !(title->is_string() || title->is_null())) {
            ctx.error(422, "title must be a text or null");
            return;
        }
        std::string text = title->is_string() ? std::string(title->get_string()) : std::string();
        const auto blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
        server.db.run(
            "UPDATE media SET title = ? WHERE id = ?", {blank ? DbValue(nullptr) : DbValue(text), ctx.params["id"]});
        ctx.json(200, libraryItem(*ownMedia(server, *user, ctx.params["id"])));
    });

    // Deletes the item from the library and from every record.
    s.route("DELETE", "/media/:id", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::lock_guard lock(server.db.mutex());
        const std::string id = ctx.params["id"];
        if (!ownMedia(server, *user, id)) {
            ctx.error(404, "Media not found");
            return;
        }
        server.db.run("DELETE FROM media_links WHERE media_id = ?", {id});
        server.db.run("DELETE FROM media_renditions WHERE media_id = ?", {id});
        server.db.run("UPDATE users SET avatar_media_id = NULL WHERE id = ? AND avatar_media_id = ?", {*user, id});
        server.db.run("DELETE FROM media WHERE id = ?", {id});
        ctx.noContent();
    });

    // Links a library item to a record with a role and a place in its order.
    s.route("POST", "/media/:id/attach", userRoute(Body::Json, [](const UserRequest &r) {
        const json::value *type = r.body.if_contains("entity_type");
        const json::value *entity = r.body.if_contains("entity_id");
        const json::value *role = r.body.if_contains("role");
        const json::value *order = r.body.if_contains("sort_order");
        if (!type || !type->is_string() || !entity || !entity->is_string() || entity->get_string().empty()
            || !knownEntityType(std::string(type->get_string()))) {
            r.ctx.error(400, "entity_type and entity_id must be texts");
            return;
        }
        const std::string mediaId = r.ctx.params["id"];
        if (!ownMedia(r.server, r.user, mediaId)) {
            r.ctx.error(404, "Media not found");
            return;
        }
        const std::string entityType(type->get_string());
        const std::string entityId(entity->get_string());
        // The records this server keeps must be the user's own.
        if (!mayLinkTo(r.server, r.user, entityType, entityId)) {
            r.ctx.error(404, "Record not found");
            return;
        }
        const std::string linkRole = role && role->is_string() ? std::string(role->get_string()) : "gallery";
        const std::int64_t sortOrder = order && order->is_int64() ? order->get_int64() : 0;
        r.server.db.run("INSERT INTO media_links(media_id, entity_type, entity_id, role, sort_order) VALUES (?, ?, ?, "
                        "?, ?) ON CONFLICT(media_id, entity_type, entity_id) DO UPDATE SET role = excluded.role, "
                        "sort_order = excluded.sort_order",
            {mediaId, entityType, entityId, linkRole, sortOrder});
        // A group's, a post's or an event's hero picture is its cover.
        if (linkRole == "hero")
            setGroupRecordCover(r.server, entityType, entityId, mediaId);
        // An address-book entry's avatar is the picture its lists show.
        if (entityType == "buddy" && linkRole == "avatar")
            r.server.db.run(
                "UPDATE buddies SET avatar_media_id = ? WHERE id = ? AND owner_id = ?", {mediaId, entityId, r.user});
        json::object answer;
        answer["media_id"] = mediaId;
        answer["entity_type"] = entityType;
        answer["entity_id"] = entityId;
        answer["role"] = linkRole;
        answer["sort_order"] = sortOrder;
        answer["newly_unlocked"] = json::array();
        r.ctx.json(200, answer);
    }));

    // Unlinks an item from a record; the item stays in the library.
    s.route("DELETE", "/media/:id/attach", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        if (!ownMedia(server, *user, ctx.params["id"])) {
            ctx.error(404, "Media not found");
            return;
        }
        const auto removed
            = server.db.run("DELETE FROM media_links WHERE media_id = ? AND entity_type = ? AND entity_id = ?",
                {ctx.params["id"], ctx.query("entity_type"), ctx.query("entity_id")});
        if (removed == 0) {
            ctx.error(404, "Link not found");
            return;
        }
        ctx.noContent();
    });

    // Media exports: a job packs the library for a few seconds; one at a time.
    s.route("GET", "/me/exports/media", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        json::array items;
        for (const DbRow &row : server.db.query("SELECT id, created_at, file_count, total_bytes FROM media_exports "
                                                "WHERE user_id = ? ORDER BY created_at DESC, rowid DESC",
                 {*user}))
            items.push_back(exportJob(row, server.now()));
        json::object answer;
        answer["items"] = std::move(items);
        ctx.json(200, answer);
    });

    s.route("POST", "/me/exports/media", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::lock_guard lock(server.db.mutex()); // the busy check and the insert as one step
        const auto latest = server.db.one(
            "SELECT created_at FROM media_exports WHERE user_id = ? ORDER BY created_at DESC, rowid DESC LIMIT 1",
            {*user});
        if (latest) {
            const std::string status = exportStatus(latest->integer(0), server.now());
            if (status == "queued" || status == "running") {
                ctx.error(409, "A media export is already running");
                return;
            }
        }
        const auto totals = server.db.one(
            "SELECT COUNT(*), COALESCE(SUM(COALESCE(byte_size, LENGTH(CAST(bytes AS BLOB)))), 0) FROM media WHERE "
            "owner_id = ? AND "
                + visibleMedia("media"),
            {*user});
        const std::string id = randomUuid();
        server.db.run(
            "INSERT INTO media_exports(id, user_id, created_at, file_count, total_bytes) VALUES (?, ?, ?, ?, ?)",
            {id, *user, server.now(), totals->integer(0), totals->integer(1)});
        ctx.json(202,
            exportJob(*server.db.one("SELECT id, created_at, file_count, total_bytes FROM media_exports "
                                     "WHERE id = ?",
                          {id}),
                server.now()));
    });

    // The zip of a ready export: the library's files, stored as they are.
    s.route("GET", "/me/exports/media/:id/parts/:part", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const auto job = server.db.one(
            "SELECT created_at FROM media_exports WHERE id = ? AND user_id = ?", {ctx.params["id"], *user});
        if (!job || ctx.params["part"] != "1" || exportStatus(job->integer(0), server.now()) != "ready") {
            ctx.error(404, "Export not found");
            return;
        }
        std::vector<std::pair<std::string, std::string>> files;
        for (const DbRow &row : server.db.query("SELECT id, content_type, bytes FROM media WHERE owner_id = ? AND "
                     + visibleMedia("media") + " ORDER BY created_at",
                 {*user}))
            files.emplace_back(row.text(0) + extensionOf(row.text(1)), row.text(2));
        ctx.status = 200;
        ctx.contentType = "application/zip";
        ctx.headers.emplace_back("Content-Disposition", "attachment; filename=\"kestrovane-media-1.zip\"");
        ctx.body = storedZip(files);
    });
}

} // namespace localapi
