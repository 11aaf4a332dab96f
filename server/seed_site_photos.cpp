// Photos of the demo diver's own sites, so the site editor and the site pages
// have pictures to show: two or three per site, the first also the site's
// header photo. Drawn here, small and plain, once per database.

#include "crypto.h"
#include "server_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace localapi {

namespace {

// A plain underwater picture: light from above fading into the deep, a sandy
// floor and a reef of the given tint.
std::string seaPng(int width, int height, std::uint32_t reef, int variant)
{
    std::string raw;
    raw.reserve(std::size_t(height) * (1 + 3 * width));
    const double floorAt = 0.72 + 0.06 * (variant % 3);
    for (int y = 0; y < height; ++y) {
        raw += char(0);
        const double depth = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double across = double(x) / width;
            const double hump = 0.12 * std::sin(across * 6.3 + variant) + 0.05 * std::sin(across * 17.0 + 2 * variant);
            int r = int(20 + 40 * (1 - depth));
            int g = int(90 + 110 * (1 - depth));
            int b = int(140 + 100 * (1 - depth));
            if (depth > floorAt - hump) {
                r = int((reef >> 16) & 255);
                g = int((reef >> 8) & 255);
                b = int(reef & 255);
                const double shade = 0.75 + 0.25 * std::sin(across * 40.0 + depth * 25.0);
                r = int(r * shade);
                g = int(g * shade);
                b = int(b * shade);
            }
            raw += char(std::clamp(r, 0, 255));
            raw += char(std::clamp(g, 0, 255));
            raw += char(std::clamp(b, 0, 255));
        }
    }
    return pngFromRows(width, height, 3, raw);
}

} // namespace

void seedDemoSitePhotos(Server::Impl &server, const std::string &userId)
{
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_site_photos_seeded:" + userId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    static const std::uint32_t tints[] = {0xD9825B, 0xC9A36B, 0x8E6FB5, 0xD0566B, 0x6FA35A};
    const auto sites = server.db.query(
        "SELECT id, name FROM sites WHERE owner_id = ? AND photo_url IS NULL AND NOT EXISTS (SELECT 1 FROM "
        "media_links l WHERE l.entity_type = 'site' AND l.entity_id = sites.id) ORDER BY name",
        {userId});
    int index = 0;
    for (const DbRow &site : sites) {
        const std::string siteId = site.text(0);
        const std::string name = site.text(1);
        const int photos = 2 + index % 2;
        for (int k = 0; k < photos; ++k) {
            const std::uint32_t tint = tints[(index + k) % std::size(tints)];
            const std::string id = insertMedia(server, userId, "image/png", seaPng(480, 300, tint, index + k), "seed",
                name + " " + std::to_string(k + 1));
            addRendition(server, id, "thumb", seaPng(120, 75, tint, index + k));
            server.db.run("INSERT INTO media_links(media_id, entity_type, entity_id, role, sort_order) VALUES (?, "
                          "'site', ?, 'gallery', ?)",
                {id, siteId, std::int64_t(k)});
            if (k == 0)
                server.db.run(
                    "UPDATE sites SET photo_url = ? WHERE id = ?", {"/media/" + id + "/content?variant=hero", siteId});
        }
        ++index;
    }
}

} // namespace localapi
