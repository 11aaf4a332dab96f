// What divers share of their personal file with another diver for a while:
// certifications with the card photos, or medical data, kept as a snapshot
// taken when shared. The grantee lists them, marks them seen, and reads the
// card photos while the share is open; the chat lists each open one.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

#include <cmath>

namespace localapi {

namespace {

constexpr const char *kColumns = "d.id, d.kind, d.audience, d.snapshot, d.expires_at, d.revoked_at, d.seen_at, "
                                 "d.created_at, d.owner_id, COALESCE(u.display_name, u.first_name, u.email)";

json::object disclosureObject(const DbRow &row)
{
    json::object o;
    o["id"] = row.text(0);
    o["kind"] = row.text(1);
    o["audience"] = row.text(2);
    o["expires_at"] = isoInstant(row.integer(4));
    o["owner_name"] = row.isNull(9) ? json::value(nullptr) : json::value(row.text(9));
    o["owner_user_id"] = row.text(8);
    o["revoked_at"] = row.isNull(5) ? json::value(nullptr) : json::value(isoInstant(row.integer(5)));
    o["seen_at"] = row.isNull(6) ? json::value(nullptr) : json::value(isoInstant(row.integer(6)));
    json::value snapshot = json::parse(row.text(3));
    json::object &shared = snapshot.as_object();
    o["certifications"] = shared.contains("certifications") ? shared["certifications"] : json::array();
    o["medical"] = shared.contains("medical") ? shared["medical"] : json::value(nullptr);
    o["created_at"] = isoInstant(row.integer(7));
    return o;
}

// A plain picture of one side of a certification card: a coloured band over
// a light card with a few lines of "text".
std::string cardPng(bool front)
{
    const int width = 320;
    const int height = 200;
    std::string raw;
    raw.reserve(std::size_t(height) * (1 + 3 * width));
    for (int y = 0; y < height; ++y) {
        raw += char(0);
        for (int x = 0; x < width; ++x) {
            int r = 236, g = 240, b = 243;
            const bool band = front ? y < 56 : (y > 24 && y < 60);
            const bool line = y > 90 && (y - 90) % 26 < 8 && x > 24 && x < (front ? 220 : 290) - (y / 26) * 18;
            const bool photo = front && x > 236 && x < 300 && y > 80 && y < 170;
            if (band) {
                r = front ? 20 : 40;
                g = front ? 90 : 40;
                b = front ? 160 : 48;
            } else if (photo) {
                r = 150 + int(40 * std::sin(x * 0.1));
                g = 170;
                b = 190;
            } else if (line) {
                r = g = b = 120;
            }
            raw += char(r);
            raw += char(g);
            raw += char(b);
        }
    }
    return pngFromRows(width, height, 3, raw);
}

} // namespace

std::string disclosedMediaCondition(const std::string &alias, std::int64_t now)
{
    // The card photos of a share that is still open, for its grantee only.
    return "EXISTS (SELECT 1 FROM personal_disclosures pd, json_each(pd.snapshot, '$.certifications') c, "
           "json_each(c.value, '$.media') md WHERE json_extract(md.value, '$.id') = "
        + alias + ".id AND pd.grantee_id = ? AND pd.revoked_at IS NULL AND pd.expires_at > " + std::to_string(now)
        + ")";
}

std::string addDisclosure(Server::Impl &server, const std::string &owner, const std::string &grantee,
    const std::string &kind, const std::string &audience, const json::object &snapshot, std::int64_t createdAt,
    std::int64_t expiresAt, std::optional<std::int64_t> revokedAt, std::optional<std::int64_t> seenAt)
{
    const std::string id = randomUuid();
    server.db.run("INSERT INTO personal_disclosures(id, owner_id, grantee_id, kind, audience, snapshot, expires_at, "
                  "revoked_at, seen_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, owner, grantee, kind, audience, json::serialize(snapshot), expiresAt, orSqlNull(revokedAt),
            orSqlNull(seenAt), createdAt});
    return id;
}

json::array openDisclosureChats(Server::Impl &server, const std::string &user)
{
    json::array rows;
    for (const DbRow &row : server.db.query(
             "SELECT d.id, d.kind, d.owner_id, COALESCE(NULLIF(TRIM(u.display_name), ''), NULLIF(TRIM(COALESCE("
             "u.first_name, '') || ' ' || COALESCE(u.last_name, '')), '')), u.avatar_media_id, d.created_at FROM "
             "personal_disclosures d JOIN users u ON u.id = d.owner_id WHERE d.grantee_id = ? AND d.seen_at IS NULL "
             "AND d.revoked_at IS NULL AND d.expires_at > ? ORDER BY d.created_at DESC, d.id",
             {user, server.now()})) {
        json::object o;
        o["peer_user_id"] = row.text(2);
        o["peer_display_name"] = orNull(row.optText(3));
        o["peer_avatar_media_id"] = orNull(row.optText(4));
        o["last_body"] = nullptr;
        o["last_at"] = isoInstant(row.integer(5));
        o["unread"] = 1;
        o["kind"] = row.text(1) == "medical" ? "medical_share" : "certification_share";
        o["disclosure_id"] = row.text(0);
        rows.emplace_back(std::move(o));
    }
    return rows;
}

void registerPersonalDisclosureRoutes(Server::Impl &s)
{
    s.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS personal_disclosures (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  grantee_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  audience TEXT NOT NULL,
  snapshot TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  revoked_at INTEGER,
  seen_at INTEGER,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS personal_disclosures_grantee ON personal_disclosures(grantee_id, created_at);
)SQL");

    s.route("GET", "/me/personal/disclosures/incoming", userRoute(Body::None, [](const UserRequest &r) {
        json::array list;
        for (const DbRow &row : r.server.db.query(std::string("SELECT ") + kColumns
                     + " FROM personal_disclosures d JOIN users u ON u.id = d.owner_id WHERE d.grantee_id = ? "
                       "ORDER BY d.created_at, d.id",
                 {r.user}))
            list.emplace_back(disclosureObject(row));
        r.ctx.json(200, list);
    }));

    s.route("POST", "/me/personal/disclosures/:id/seen", userRoute(Body::None, [](const UserRequest &r) {
        const std::int64_t changed = r.server.db.run(
            "UPDATE personal_disclosures SET seen_at = COALESCE(seen_at, ?) WHERE id = ? AND grantee_id = ?",
            {r.server.now(), r.ctx.params["id"], r.user});
        if (changed == 0) {
            r.ctx.error(404, "Not found");
            return;
        }
        r.ctx.noContent();
    }));
}

void seedDemoDisclosures(Server::Impl &server, const std::string &demoUserId)
{
    const std::string mara = ensureSeededDiver(server, kSiteSharingDiver);
    const std::string tobias = ensureSeededDiver(server, kSecondBuddyDiver);
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_disclosures_seeded:" + demoUserId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    Db::Transaction transaction(server.db);
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    const std::int64_t now = server.now();
    const std::int64_t day = 24 * 3600;

    // Mara shares her medical file as a dive centre would see it, for ten days.
    const json::object medical{{"medical",
        json::object{{"blood_type", "A"}, {"rhesus", "+"}, {"allergies", "Penicilline"}, {"medication", "Geen"}}}};
    const std::string maraShare = addDisclosure(server, mara, demoUserId, "medical", "school", medical, now - 3 * 3600,
        now + 10 * day, std::nullopt, std::nullopt);
    json::object payload = peerPayload(server, mara);
    payload["disclosure_id"] = maraShare;
    addNotice(server, demoUserId, "medical_shared", "Medical file shared", "Mara Lindqvist shared her medical file.",
        payload, false, now - 3 * 3600);

    // Tobias shares his rescue certificate with both sides of the card.
    const std::string front = insertMedia(server, tobias, "image/png", cardPng(true), "seed", std::string("Front"));
    const std::string back = insertMedia(server, tobias, "image/png", cardPng(false), "seed", std::string("Back"));
    const json::object certificate{{"certifications",
        json::array{json::object{{"agency", "PADI"}, {"level", "Rescue Diver"}, {"number", "1612-RX-0482"},
            {"media",
                json::array{json::object{{"id", front}, {"content_type", "image/png"}, {"role", "front"}},
                    json::object{{"id", back}, {"content_type", "image/png"}, {"role", "back"}}}}}}}};
    addDisclosure(server, tobias, demoUserId, "certification", "instructor", certificate, now - 26 * 3600,
        now + 30 * day, std::nullopt, std::nullopt);

    // Two that no longer show: one that ran out, one already seen.
    const json::object old{{"certifications",
        json::array{json::object{{"agency", "SSI"}, {"level", "Open Water Diver"}, {"number", "OW-1187"}}}}};
    addDisclosure(server, tobias, demoUserId, "certification", "divemaster", old, now - 40 * day, now - 10 * day,
        std::nullopt, std::nullopt);
    addDisclosure(server, mara, demoUserId, "certification", "instructor", old, now - 8 * day, now + 20 * day,
        std::nullopt, now - 7 * day);
    transaction.commit();
}

} // namespace localapi
