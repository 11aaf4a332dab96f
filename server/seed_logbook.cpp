// The demo logbook: seven years of dives at real sites, with trips,
// categories, buddies, dive centres, groups, photos and profiles, and a
// buddy who shares dives and offers one to take over. Generated from a fixed
// seed, so every database gets the same believable logbook.

#include "crypto.h"
#include "data/checked_round.h"
#include "group_rules.h"
#include "seed_dice.h"
#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>

namespace localapi {

namespace {

// One row of the site table. The seeds refer to rows by index, and plan uses the same index for
// kSites and for the list of stored site ids. A row inserted in the middle would therefore move
// later outings to other places. A row added at the end keeps the fixed indexes, but the large
// logbook, which draws from the whole table, would draw differently.
struct SiteSeed
{
    const char *name;
    const char *country;
    const char *region;
    // Stored as it stands in the water_type column; the table uses "salt" and "fresh".
    const char *water;
    double latitude;
    double longitude;
    // The two depths bound the maximum depth plan draws for a dive here. They are the range of
    // deepest points, not the depth of the seabed.
    double minDepth;
    double maxDepth;
};

// Real places with their coordinates and the depths dived there.
const SiteSeed kSites[] = {
    {"Blue Hole Dahab", "EG", "South Sinai", "salt", 28.5720, 34.5370, 22, 31},
    {"The Canyon, Dahab", "EG", "South Sinai", "salt", 28.5540, 34.5200, 18, 29},
    {"Ras Mohammed – Shark Reef", "EG", "South Sinai", "salt", 27.7330, 34.2540, 16, 28},
    {"SS Thistlegorm", "EG", "Red Sea", "salt", 27.8140, 33.9210, 24, 30},
    {"SS Dunraven", "EG", "Red Sea", "salt", 27.7060, 34.1180, 15, 28},
    {"Abu Nuhas – Carnatic", "EG", "Red Sea", "salt", 27.5780, 33.9250, 14, 26},
    {"Brothers Islands", "EG", "Red Sea", "salt", 26.3110, 34.8460, 20, 33},
    {"Daedalus Reef", "EG", "Red Sea", "salt", 24.9250, 35.8700, 18, 32},
    {"Elphinstone Reef", "EG", "Red Sea", "salt", 25.3100, 34.8620, 18, 30},
    {"Salt Pier", "BQ", "Bonaire", "salt", 12.0840, -68.2840, 8, 18},
    {"1000 Steps", "BQ", "Bonaire", "salt", 12.2160, -68.3370, 12, 26},
    {"Hilma Hooker", "BQ", "Bonaire", "salt", 12.1360, -68.2860, 18, 30},
    {"Klein Bonaire – Something Special", "BQ", "Bonaire", "salt", 12.1600, -68.2900, 10, 22},
    {"Karpata", "BQ", "Bonaire", "salt", 12.2200, -68.3520, 12, 27},
    {"Zeelandbrug", "NL", "Oosterschelde", "salt", 51.6150, 3.8870, 9, 19},
    {"Den Osse", "NL", "Grevelingen", "salt", 51.7530, 3.8850, 8, 17},
    {"Scharendijke", "NL", "Grevelingen", "salt", 51.7370, 3.8450, 7, 16},
    {"Oesterdam", "NL", "Oosterschelde", "salt", 51.4720, 4.2200, 6, 14},
    {"Vinkeveense Plassen", "NL", "Utrecht", "fresh", 52.2290, 4.9520, 8, 20},
    {"Silfra", "IS", "Þingvellir", "fresh", 64.2560, -21.1180, 10, 18},
    {"Blue Hole Gozo", "MT", "Gozo", "salt", 36.0530, 14.1880, 15, 30},
    {"Um El Faroud", "MT", "Malta", "salt", 35.8190, 14.4600, 25, 34},
    {"Cirkewwa – P29", "MT", "Malta", "salt", 35.9900, 14.3280, 20, 32},
    {"Cape Kri", "ID", "Raja Ampat", "salt", -0.5550, 130.6890, 12, 28},
    {"Manta Sandy", "ID", "Raja Ampat", "salt", -0.5800, 130.6100, 8, 18},
    {"Batu Bolong", "ID", "Komodo", "salt", -8.5420, 119.6140, 14, 28},
    {"Castle Rock", "ID", "Komodo", "salt", -8.3980, 119.5890, 16, 30},
    {"Blue Corner", "PW", "Koror", "salt", 7.1340, 134.2200, 18, 30},
    {"Barracuda Point", "MY", "Sipadan", "salt", 4.1170, 118.6280, 14, 28},
    {"Dos Ojos", "MX", "Quintana Roo", "fresh", 20.3270, -87.3910, 6, 10},
};

// Midnight UTC of a calendar day as Unix seconds. The month is passed as 1 to 12 and shifted for
// tm, so March comes in as 3 and is stored as 2. timegm reads the fields as UTC, so the result
// does not move with the time zone of the machine.
std::int64_t dayStart(int year, int month, int day)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    return std::int64_t(timegm(&tm));
}

// The reverse of dayStart for a day's text: gmtime_r also works in UTC, so a day passed through
// both comes back unchanged on a machine in any zone. A time later in the day gives the same text,
// because the hours are dropped.
std::string dayText(std::int64_t seconds)
{
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Room for three ints at their widest, 11 characters each with the sign, plus two dashes and
    // the terminator, so the text is never cut.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buffer;
}

// A still of a dive: a sea gradient with a few bright fish, in the given size.
std::string seaPhoto(int width, int height, std::uint32_t seed)
{
    // The picture depends on the seed alone, and the size does not affect the draws. addPhotos
    // relies on this: the same seed at 640 by 480 and at 192 by 144 gives the same scene, so a
    // rendition matches its original.
    Dice dice(seed);
    const double hue = dice.between(0.0, 1.0);
    struct Fish
    {
        // x is a fraction of the width and y a fraction of the height. r is a fraction of the
        // height, which is why horizontal distances are multiplied by the aspect before they are
        // compared with it.
        double x, y, r;
        int red, green, blue;
    };
    // The values in the braces are evaluated from left to right, which C++ guarantees for a braced
    // list but not for the arguments of a plain call. Each one moves the dice on, so this order is
    // part of what makes the picture repeatable.
    std::vector<Fish> fish;
    for (int i = 0; i < 6; ++i)
        fish.push_back({dice.unit(), dice.between(0.2, 0.9), dice.between(0.02, 0.05), dice.whole(200, 255),
            dice.whole(120, 220), dice.whole(40, 120)});
    // Row by row: the water's colour changes only with depth, and each fish
    // covers one span of a row, painted over the water (and the fish before
    // it) where the ellipse test holds.
    const size_t stride = size_t(width) * 3 + 1;
    // Each row is one filter byte followed by three bytes a pixel: at a width of 640 that makes
    // 1921 bytes. Filling with zero sets the filter byte to PNG's type 0, no filter, and nothing
    // below writes to it again.
    std::string raw(size_t(height) * stride, '\0');
    const double aspect = double(width) / height;
    for (int y = 0; y < height; ++y) {
        char *row = raw.data() + size_t(y) * stride + 1; // after the filter byte
        const double depth = double(y) / height;
        // The water is lightest at the top: there red is 40, green between 190 and 220 by hue, and
        // blue 240. Towards the bottom they fall to about 10, 90 to 120, and 140. The colour is
        // worked out once a row and copied to each pixel.
        const char water[3] = {char(std::min(int(10 + 30 * (1 - depth)), 255)),
            char(std::min(int(90 + 100 * (1 - depth) + 30 * hue), 255)),
            char(std::min(int(140 + 100 * (1 - depth)), 255))};
        for (int x = 0; x < width; ++x)
            std::memcpy(row + size_t(x) * 3, water, 3);
        for (const Fish &f : fish) {
            // The ellipse test is dx * dx * 0.4 + dy * dy < r * r. With dy fixed for the row, room
            // is what remains for the dx part. Zero or less means the row misses the fish, and
            // leaving then also keeps the square root below from a negative value.
            const double dy = depth - f.y;
            const double room = f.r * f.r - dy * dy;
            if (room <= 0)
                continue;
            // The span where the test can hold, one pixel wider each side;
            // the test itself decides.
            const double half = std::sqrt(room / 0.4) / aspect;
            // With r = 0.05 on its centre row, half is sqrt(0.0025 / 0.4) / 1.333 = 0.0593 for a
            // 4:3 picture. At width 640 and x = 0.5 the span runs from 282 - 1 = 281 to 358 + 1 =
            // 359. The limits 0 and width - 1 keep a fish at the edge from writing into the next
            // row or over the filter byte.
            const int from = std::max(0, clampedRound<int>(std::floor((f.x - half) * width)) - 1);
            const int to = std::min(width - 1, clampedRound<int>(std::ceil((f.x + half) * width)) + 1);
            const char colour[3] = {char(f.red), char(f.green), char(f.blue)};
            for (int x = from; x <= to; ++x) {
                // Turns a distance in widths into one in heights, so dx and dy share a unit. The
                // factor 0.4 then makes the fish longer than it is tall: at r = 0.05 in 640 by 480
                // it reaches about 38 pixels sideways and 24 up and down.
                const double dx = (double(x) / width - f.x) * aspect;
                if (dx * dx * 0.4 + dy * dy < f.r * f.r)
                    std::memcpy(row + size_t(x) * 3, colour, 3);
            }
        }
    }
    return pngFromRows(width, height, 3, raw);
}

// A square profile: descent, time at depth easing up, a safety stop, ascent.
std::string profilePoints(double maxDepth, std::int64_t durationS, double waterC, Dice &dice)
{
    json::array points;
    // storeDives writes the sample count as durationS / 20 + 1 without looking at the points, so
    // this step and that 20 must change together. For 2700 seconds the loop gives samples at 0, 20
    // and on to 2700, which is 136, and 2700 / 20 + 1 is 136 too.
    const std::int64_t step = 20;
    for (std::int64_t t = 0; t <= durationS; t += step) {
        // The phases are shares of the dive, so a dive of any length has the same shape. In 3000
        // seconds the descent takes the first 240 and the way from 5 m to the surface the last 90.
        // The duration must be above zero because it divides here.
        const double f = double(t) / double(durationS);
        double depth;
        // Just the second phase draws from the dice. How many numbers a profile uses thus depends
        // on the length of the dive, and changing a duration also changes what is drawn after it.
        if (f < 0.08)
            depth = maxDepth * f / 0.08;
        else if (f < 0.75)
            depth = maxDepth * (1.0 - 0.45 * (f - 0.08) / 0.67) + dice.between(-0.6, 0.6);
        else if (f < 0.88)
            depth = std::max(5.0, maxDepth * 0.55 * (0.88 - f) / 0.13 + 5.0);
        else if (f < 0.97)
            depth = 5.0;
        else
            depth = 5.0 * (1.0 - f) / 0.03;
        depth = std::max(0.0, std::round(depth * 10) / 10);
        json::object point{{"t", t}, {"d", depth}};
        // One sample in three carries a temperature, since the samples are 20 seconds apart. It
        // falls by 0.08 degrees a metre: water of 27 degrees reads 24.6 at 30 m.
        if (t % 60 == 0)
            point["c"] = std::round((waterC - 0.08 * depth) * 10) / 10;
        points.emplace_back(std::move(point));
    }
    return json::serialize(points);
}

// A dive before it has an id or a number. The same type serves as the template for an outing: plan
// copies it and then sets site, depth, duration and start, so those four are ignored in a
// template, while the other fields go to each dive unchanged.
struct PlannedDive
{
    // Unix seconds in UTC. storeDives multiplies by 1000 for the started_ms column and writes the
    // text form into the body.
    std::int64_t start = 0;
    std::int64_t durationS = 0;
    double maxDepth = 0;
    double waterC = 20;
    std::string siteId;
    // An empty trip, category or operator means the dive has none, and storeDives then leaves the
    // key out of the body. The same holds for notes and instructor. The site is different: it is
    // written in any case, so plan or the caller must set it.
    std::string tripId;
    std::string categoryId;
    std::string operatorId;
    std::vector<std::string> buddyIds;
    std::string notes;
    std::string instructor;
};

// Finds the owner's site by name or adds it, and returns its id either way. Sites belong to one
// owner, so two divers each get their own row for the same place, with different ids.
std::string ensureSite(Server::Impl &server, const std::string &owner, const SiteSeed &seed, std::int64_t created)
{
    // A site already there is returned as it is. Its region, depths of water type and coordinates
    // are not brought in line with the table, and the created argument is not used.
    if (const auto row
        = server.db.one("SELECT id FROM sites WHERE owner_id = ? AND name = ?", {owner, std::string(seed.name)}))
        return row->text(0);
    const std::string id = randomUuid();
    server.db.run("INSERT INTO sites(id, owner_id, name, country_code, region, water_type, latitude, longitude, "
                  "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, owner, std::string(seed.name), std::string(seed.country), std::string(seed.region),
            std::string(seed.water), seed.latitude, seed.longitude, created});
    return id;
}

// Both days are stored as text without a time, and the first day also serves as the creation time.
// Each call adds a new row, so a repeat with the same name makes a second trip. The marker check
// in the seed is what prevents that.
std::string insertTrip(
    Server::Impl &server, const std::string &owner, const std::string &name, std::int64_t from, std::int64_t to)
{
    const std::string id = randomUuid();
    server.db.run("INSERT INTO trips(id, owner_id, name, started_on, ended_on, created_at) VALUES (?, ?, ?, ?, ?, ?)",
        {id, owner, name, dayText(from), dayText(to), from});
    return id;
}

// calcStats is stored as 0 or 1. The demo passes false for training dives and true for its other
// categories.
std::string insertCategory(Server::Impl &server, const std::string &owner, const std::string &name, bool calcStats)
{
    const std::string id = randomUuid();
    server.db.run("INSERT INTO categories(id, owner_id, name, calc_stats, created_at) VALUES (?, ?, ?, ?, ?)",
        {id, owner, name, std::int64_t(calcStats ? 1 : 0), server.now()});
    return id;
}

// Stores the planned dives of an owner, numbered by start; their ids in order.
std::vector<std::string> storeDives(
    Server::Impl &server, const std::string &owner, std::vector<PlannedDive> plan, double profileShare, Dice &dice)
{
    // The outings are added one after another without regard to the calendar, and dives are
    // numbered by date, so they are sorted before the first number is given. The list is passed by
    // value, so the caller's own stays in the order it had.
    std::sort(plan.begin(), plan.end(), [](const PlannedDive &a, const PlannedDive &b) { return a.start < b.start; });
    // Numbering goes on from the owner's highest number. COALESCE turns the NULL of an empty
    // logbook into 0, so the first dive becomes number 1; an owner whose highest is 40 gets 41
    // next.
    const auto first = server.db.one("SELECT COALESCE(MAX(number), 0) FROM dives WHERE owner_id = ?", {owner});
    std::int64_t number = first ? first->integer(0) : 0;
    std::vector<std::string> ids;
    for (const PlannedDive &dive : plan) {
        const std::string id = randomUuid();
        // Start, duration and site are stored twice: in this JSON body and in columns of the row.
        // Both copies are filled from the same dive, and a change to one must be made to the other
        // as well.
        json::object body;
        body["started_at"] = isoInstant(dive.start);
        body["duration_s"] = dive.durationS;
        body["max_depth_m"] = std::round(dive.maxDepth * 10) / 10;
        // The mean is set to 62 percent of the maximum and rounded to a tenth: 30 m gives 186 / 10
        // = 18.6 m. It is not computed from the profile points.
        body["mean_depth_m"] = std::round(dive.maxDepth * 6.2) / 10;
        body["water_temp_c"] = std::round(dive.waterC * 10) / 10;
        body["site_id"] = dive.siteId;
        body["log_level"] = "advanced";
        if (!dive.tripId.empty())
            body["trip_id"] = dive.tripId;
        if (!dive.categoryId.empty())
            body["category_id"] = dive.categoryId;
        if (!dive.operatorId.empty())
            body["operator_id"] = dive.operatorId;
        // Unlike the optional texts, the buddy list is written even when it is empty, as an empty
        // array.
        json::array buddies;
        for (const std::string &buddy : dive.buddyIds)
            buddies.emplace_back(buddy);
        body["buddy_ids"] = std::move(buddies);
        if (!dive.notes.empty())
            body["notes"] = dive.notes;
        if (!dive.instructor.empty())
            body["instructor_name"] = dive.instructor;
        // unit() is at least 0 and below 1, so a share of 0.0 gives no dive a profile and 1.0
        // gives one to each dive. The draw is made in either case, so it takes one number a dive
        // whatever the share is.
        const bool profile = dice.unit() < profileShare;
        // has_profile must agree with the insert that follows, which is why both use the same
        // profile value. ++number comes before use, so the first dive gets the highest old number
        // plus one. The creation time is an hour after the dive ended, as if it was logged that
        // day.
        server.db.run("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, site_id, has_profile, "
                      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, owner, json::serialize(body), ++number, dive.start * 1000, dive.durationS, dive.siteId,
                std::int64_t(profile ? 1 : 0), dive.start + dive.durationS + 3600});
        if (profile)
            server.db.run("INSERT OR REPLACE INTO dive_profiles(dive_id, user_id, computer_id, label, position, "
                          "sample_count, points) VALUES (?, ?, ?, ?, 0, ?, ?)",
                {id, owner, std::string("demo-computer"), std::string("Shearwater Peregrine"), dive.durationS / 20 + 1,
                    profilePoints(dive.maxDepth, dive.durationS, dive.waterC, dice)});
        // Added in the order of the sorted list, so the front is the earliest dive and the back
        // the latest. The demo logbook uses this to put photos on the newest dives and to offer
        // the last one.
        ids.push_back(id);
    }
    return ids;
}

// Dives of one outing: perDay dives on each day from the first, 09:00 local
// (offset from UTC in hours), with believable surface intervals.
void plan(std::vector<PlannedDive> &out, Dice &dice, const std::vector<std::string> &siteIds,
    const std::vector<int> &siteIndexes, std::int64_t firstDay, int days, int perDay, int utcOffset,
    const PlannedDive &shape)
{
    // The site list must not be empty, because the draw below would then divide by zero.
    for (int d = 0; d < days; ++d) {
        // Local time is UTC plus the offset, so the offset is subtracted: at -4 the first dive
        // starts from 13:00 UTC, at +8 from 01:00 UTC. Up to 40 minutes are added, drawn once a
        // day, so the days do not all begin on the same minute.
        std::int64_t start = firstDay + d * 86400 + (9 - utcOffset) * 3600 + dice.whole(0, 40) * 60;
        for (int n = 0; n < perDay; ++n) {
            PlannedDive dive = shape;
            // The drawn value is an index into kSites, and siteIds must hold the id of the same
            // place at that index. A list that is filled in part, such as the one of the sharing
            // diver, works as long as siteIndexes names filled slots.
            const int site = siteIndexes[size_t(dice.whole(0, int(siteIndexes.size()) - 1))];
            const SiteSeed &seed = kSites[site];
            dive.siteId = siteIds[size_t(site)];
            dive.maxDepth = dice.between(seed.minDepth, seed.maxDepth);
            // Deeper dives are shorter: 20 seconds come off for each whole metre. 50 minutes at
            // 30.4 m become 3000 - 600 = 2400 seconds. The result is a multiple of 20, so the last
            // sample of profilePoints falls exactly on the end of the dive.
            dive.durationS = std::int64_t(dice.whole(38, 68)) * 60 - std::int64_t(dive.maxDepth) * 20;
            dive.start = start;
            out.push_back(dive);
            // The next dive starts 75 to 150 minutes after this one ends, so dives of a day never
            // overlap.
            start += dive.durationS + dice.whole(75, 150) * 60;
        }
    }
}

// Stores a buddy with a drawn picture. The avatar comes first because the buddy row holds its
// media id. linked is the account of a buddy who uses the program too; without one the column is
// NULL.
std::string insertBuddy(Server::Impl &server, const std::string &owner, const char *name, const char *email,
    const char *city, const char *country, const char *cert, std::uint32_t rgb,
    const std::optional<std::string> &linked, std::int64_t created)
{
    const std::string avatar = insertMedia(server, owner, "image/png", avatarPng(96, rgb), "seed", std::string(name));
    addRendition(server, avatar, "thumb", avatarPng(48, rgb));
    const std::string id = randomUuid();
    server.db.run("INSERT INTO buddies(id, owner_id, name, email, city, country, certification, linked_user_id, "
                  "avatar_media_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {id, owner, std::string(name), std::string(email), std::string(city), std::string(country), std::string(cert),
            linked ? DbValue(*linked) : DbValue(nullptr), avatar, created});
    return id;
}

// Photos of a dive or a site ("dive" or "site"), in its gallery.
void addPhotos(Server::Impl &server, const std::string &owner, const std::string &entityType,
    const std::string &entityId, std::int64_t start, int count, std::uint32_t seed)
{
    static const char *cameras[] = {"OM System TG-7", "Sony RX100 VII", "GoPro HERO12"};
    for (int i = 0; i < count; ++i) {
        // Each owner of photos has its own seed, and the multiplication keeps their pictures apart
        // as long as a gallery has fewer than 7919. Seed 1 gives 7919 and 7920, and seed 2 starts
        // at 15838. The type is unsigned, so a large seed wraps around in a defined way.
        const std::uint32_t s = seed * 7919 + std::uint32_t(i);
        const std::string media = insertMedia(server, owner, "image/png", seaPhoto(640, 480, s), "seed");
        // The smaller sizes are drawn anew with the same s and not scaled down from the original.
        // Passing another seed here would show a different picture in the list than in the viewer.
        addRendition(server, media, "hero", seaPhoto(480, 360, s));
        addRendition(server, media, "card", seaPhoto(320, 240, s));
        // Wide enough for a logbook row of a narrow pane without blur.
        addRendition(server, media, "thumb", seaPhoto(192, 144, s));
        // The first photo is placed 10 minutes after the start and the others 7 minutes apart, so
        // the third is at 24 minutes. The camera follows from the seed: 7919 % 3 is 2 and picks
        // the third name.
        server.db.run("UPDATE media SET taken_at = ?, camera = ? WHERE id = ?",
            {start + 600 + i * 420, std::string(cameras[s % 3]), media});
        // The loop index becomes the sort order, so the gallery keeps the order in which the
        // photos were taken. The first has order 0, and the trip journal picks it as the cover.
        server.db.run("INSERT OR IGNORE INTO media_links(media_id, entity_type, entity_id, role, sort_order) "
                      "VALUES (?, ?, ?, 'gallery', ?)",
            {media, entityType, entityId, std::int64_t(i)});
    }
}

// A surface moment of a trip's journal, at a Unix time.
std::string insertSurfaceMoment(Server::Impl &server, const std::string &trip, const char *title, const char *body,
    std::int64_t at, const char *place)
{
    // The id is returned so that photos, comments and reactions can be attached to the moment. The
    // time is given once and stored twice, as text for when it happened and as seconds for when it
    // was created.
    const std::string id = randomUuid();
    server.db.run("INSERT INTO trip_surface_moments(id, trip_id, title, body, occurred_at, place, created_at) VALUES "
                  "(?, ?, ?, ?, ?, ?, ?)",
        {id, trip, std::string(title), std::string(body), isoInstant(at), std::string(place), at});
    return id;
}

// The kind is fixed to 'surface', so the moment passed must be an id from insertSurfaceMoment.
void insertMomentComment(Server::Impl &server, const std::string &trip, const std::string &moment,
    const std::string &author, const char *body, std::int64_t at)
{
    server.db.run("INSERT INTO trip_moment_comments(id, trip_id, moment_kind, moment_id, author_id, body, created_at) "
                  "VALUES (?, ?, 'surface', ?, ?, ?, ?)",
        {randomUuid(), trip, moment, author, std::string(body), at});
}

} // namespace

// Fills one diver's logbook, once per user and database. The checks and the other divers' accounts
// come first, then one transaction writes everything else. Inside it the order matters: sites,
// trips, categories, buddies and operators come before the dives that name them, and photos,
// hearts and shares come after, since they need the dive ids.
void seedDemoLogbook(Server::Impl &server, const std::string &userId)
{
    // Held to the end of the function, so no other thread that takes this mutex can come between
    // the marker check and the insert, or put its own statements inside the transaction.
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_logbook_seeded:" + userId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    // Set before the check for dives, so it stays when that check ends the function. A diver who
    // has dives now and deletes them later does not get the demo logbook at the next call.
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    // A logbook the diver began themselves is theirs alone.
    if (server.db.one("SELECT 1 FROM dives WHERE owner_id = ? LIMIT 1", {userId}))
        return;

    // These accounts own the shared dives and act in the journals and groups. The calls come
    // before BEGIN, so a ROLLBACK below does not undo anything they store.
    const std::string mara = ensureSeededDiver(server, kSiteSharingDiver);
    const std::string tobias = ensureSeededDiver(server, kSecondBuddyDiver);
    server.db.execScript("BEGIN");
    try {
        // One stream of numbers runs through the planning and storing of the diver's dives and the
        // first shared trip. One more or one fewer draw changes everything drawn later. An
        // addition that must leave the rest as it is needs its own Dice, as the shared Dahab dives
        // further down have.
        Dice dice(20190413);
        std::vector<std::string> siteIds;
        const std::int64_t created = dayStart(2019, 3, 1);
        // Run over the whole table in order, so that siteIds[n] is the stored id of kSites[n]. The
        // fixed indexes passed to plan depend on this.
        for (const SiteSeed &seed : kSites)
            siteIds.push_back(ensureSite(server, userId, seed, created));

        const std::string egypt
            = insertTrip(server, userId, "Egypt 2023", dayStart(2023, 10, 7), dayStart(2023, 10, 14));
        const std::string bonaire
            = insertTrip(server, userId, "Bonaire 2021", dayStart(2021, 11, 6), dayStart(2021, 11, 19));
        const std::string malta
            = insertTrip(server, userId, "Malta 2022", dayStart(2022, 6, 11), dayStart(2022, 6, 17));
        const std::string indonesia
            = insertTrip(server, userId, "Indonesia 2024", dayStart(2024, 3, 2), dayStart(2024, 3, 14));
        // Categories, trips and buddies are kept as ids, and a template carries the id into the
        // body of each dive planned from it.
        const std::string training = insertCategory(server, userId, "Training", false);
        const std::string night = insertCategory(server, userId, "Night dives", true);
        const std::string wrecks = insertCategory(server, userId, "Wrecks", true);

        // The first two buddies are linked to the accounts found above. The others pass
        // std::nullopt and exist as entries in this logbook alone.
        const std::string buddyMara = insertBuddy(server, userId, "Mara Lindqvist", "mara.lindqvist@kestrovane.local",
            "Göteborg", "Sweden", "Divemaster", 0x0EA5E9, mara, created);
        const std::string buddyTobias = insertBuddy(server, userId, "Tobias Reyes", "tobias.reyes@kestrovane.local",
            "Rotterdam", "Netherlands", "Rescue Diver", 0xF59E0B, tobias, created);
        const std::string sanne = insertBuddy(server, userId, "Sanne de Vries", "sanne.devries@example.com",
            "Zierikzee", "Netherlands", "Advanced Open Water", 0x10B981, std::nullopt, created);
        const std::string jeroen = insertBuddy(server, userId, "Jeroen Bakker", "jeroen.bakker@example.com", "Utrecht",
            "Netherlands", "Open Water", 0x6366F1, std::nullopt, created);
        const std::string lotte = insertBuddy(server, userId, "Lotte Jansen", "lotte.jansen@example.com", "Leiden",
            "Netherlands", "Nitrox", 0xEC4899, std::nullopt, created);
        const std::string karim = insertBuddy(server, userId, "Karim Haddad", "karim@sinaidivers.example", "Dahab",
            "Egypt", "Instructor", 0xEF4444, std::nullopt, created);
        const std::string elena = insertBuddy(server, userId, "Elena Martín", "elena.martin@example.com", "Valencia",
            "Spain", "Advanced Open Water", 0x84CC16, std::nullopt, created);
        // The id is dropped because no dive lists this buddy. The training dives give their
        // instructor as plain text instead.
        insertBuddy(server, userId, "Pieter Willems", "pieter@duikcentrumzeeland.example", "Zierikzee", "Netherlands",
            "Instructor", 0x64748B, std::nullopt, created);

        // Adds a dive centre for this user and returns its id for the templates. The last call
        // below ignores the id, so that centre has no dives.
        const auto school = [&](const char *name, const char *city, const char *country, int rating, double price,
                                const char *currency) {
            const std::string id = randomUuid();
            server.db.run("INSERT INTO operators(id, owner_id, name, city, country, rating, last_price, "
                          "last_price_currency, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {id, userId, std::string(name), std::string(city), std::string(country), std::int64_t(rating), price,
                    std::string(currency), server.now()});
            return id;
        };
        const std::string sinai = school("Sinai Divers", "Dahab", "Egypt", 5, 45, "EUR");
        const std::string bonaireSchool = school("Buddy Dive Bonaire", "Kralendijk", "Bonaire", 4, 62, "USD");
        const std::string zeeland = school("Duikcentrum Zeeland", "Zierikzee", "Netherlands", 4, 25, "EUR");
        // A centre the directory lists too, so the nearby list marks one row "In logbook".
        school("Blue Hole Dive Base", "Dahab", "Egypt", 4, 40, "EUR");

        // Every outing adds to this one list, and it is stored in a single call at the end.
        // Storing outing by outing would number the dives in the order of the code and not by
        // date.
        std::vector<PlannedDive> dives;
        // The template is reused from outing to outing. It is cleared with {} where a new one
        // begins, and kept where the next dives share a trip or buddies. A field that is not
        // cleared goes on to the following dives.
        PlannedDive shape;
        // Dahab, spring 2019.
        shape.operatorId = sinai;
        shape.buddyIds = {karim};
        shape.waterC = 23;
        // Sites 0 to 2, five days with two dives each at UTC+2, which makes ten dives.
        plan(dives, dice, siteIds, {0, 1, 2}, dayStart(2019, 4, 14), 5, 2, 2, shape);
        // Training in the lake, early 2019.
        shape = {};
        shape.categoryId = training;
        shape.instructor = "Pieter Willems";
        shape.buddyIds = {jeroen};
        shape.waterC = 12;
        shape.operatorId = zeeland;
        plan(dives, dice, siteIds, {18}, dayStart(2019, 5, 18), 2, 2, 2, shape);
        // Weekends in Zeeland, every summer.
        for (int year = 2019; year <= 2025; ++year) {
            // Month and day both move with the counter: 0 gives 6 May, 1 gives 9 June, 2 gives 12
            // July and 3 gives 15 August. Each is one day with two dives, so seven years of four
            // days add 56 dives.
            for (int weekend = 0; weekend < 4; ++weekend) {
                shape = {};
                // Even counters have two buddies along and odd ones a single other buddy, so
                // buddies end up with different numbers of dives.
                shape.buddyIds
                    = weekend % 2 ? std::vector<std::string>{sanne} : std::vector<std::string>{buddyTobias, lotte};
                shape.waterC = 14 + weekend;
                shape.operatorId = zeeland;
                if (year == 2020 && weekend == 3)
                    shape.notes = "Zeepaardjes onder de brug, zicht 4 m";
                plan(dives, dice, siteIds, {14, 15, 16, 17}, dayStart(year, 5 + weekend, 6 + weekend * 3), 1, 2, 2,
                    shape);
            }
        }
        // Bonaire 2021: shore diving with night dives at the pier.
        shape = {};
        shape.tripId = bonaire;
        shape.operatorId = bonaireSchool;
        shape.buddyIds = {buddyMara, elena};
        shape.waterC = 28;
        plan(dives, dice, siteIds, {10, 11, 12, 13}, dayStart(2021, 11, 7), 8, 2, -4, shape);
        // Added after the day dives were planned, so the category and the note reach just the
        // night dives. Trip, operator, buddies and water temperature stay from the template.
        shape.categoryId = night;
        shape.notes = "Night dive: tarpons hunting in the torch light";
        // Built by hand because plan starts its days at 09:00. The nights are three days apart,
        // and 20:00 at UTC-4 is (20 + 4) hours after midnight UTC, so the stored time falls on the
        // next day in UTC. The depth is drawn from 8 to 14 m and not from the wider range of the
        // site table.
        for (int d = 0; d < 3; ++d) {
            PlannedDive dive = shape;
            dive.siteId = siteIds[9];
            dive.maxDepth = dice.between(8, 14);
            dive.durationS = dice.whole(50, 65) * 60;
            dive.start = dayStart(2021, 11, 8 + d * 3) + (20 + 4) * 3600;
            dives.push_back(dive);
        }
        // Malta 2022: wrecks and the Blue Hole.
        shape = {};
        shape.tripId = malta;
        shape.buddyIds = {elena};
        shape.waterC = 22;
        plan(dives, dice, siteIds, {20}, dayStart(2022, 6, 12), 2, 2, 2, shape);
        // Set between the two calls, so the first two days stay without a category and the three
        // days at sites 21 and 22 count as wrecks, all within the same trip.
        shape.categoryId = wrecks;
        plan(dives, dice, siteIds, {21, 22}, dayStart(2022, 6, 14), 3, 2, 2, shape);
        // Silfra, summer 2022.
        shape = {};
        shape.buddyIds = {lotte};
        shape.waterC = 3;
        shape.notes = "Drysuit, visibility over 100 m";
        plan(dives, dice, siteIds, {19}, dayStart(2022, 8, 20), 1, 2, 0, shape);
        // Egypt 2023: a week on a Red Sea liveaboard, three dives a day.
        shape = {};
        shape.tripId = egypt;
        shape.buddyIds = {buddyTobias, buddyMara};
        shape.waterC = 27;
        plan(dives, dice, siteIds, {6, 7, 8}, dayStart(2023, 10, 8), 3, 3, 3, shape);
        shape.categoryId = wrecks;
        shape.notes = "Liveaboard week 2: the wrecks of the north";
        plan(dives, dice, siteIds, {3, 4, 5}, dayStart(2023, 10, 11), 3, 3, 3, shape);
        // Indonesia 2024.
        shape = {};
        shape.tripId = indonesia;
        shape.buddyIds = {sanne};
        shape.waterC = 29;
        // The two halves of the trip lie in different time zones. At UTC+9 the local 09:00 is
        // exactly midnight UTC, still the same date; the second call uses UTC+8.
        plan(dives, dice, siteIds, {23, 24}, dayStart(2024, 3, 3), 5, 2, 9, shape);
        plan(dives, dice, siteIds, {25, 26}, dayStart(2024, 3, 10), 4, 2, 8, shape);
        // Cenotes and Sipadan, 2025.
        shape = {};
        shape.buddyIds = {jeroen};
        shape.waterC = 25;
        plan(dives, dice, siteIds, {29}, dayStart(2025, 2, 15), 3, 2, -5, shape);
        plan(dives, dice, siteIds, {28}, dayStart(2025, 9, 20), 3, 2, 8, shape);

        // The plans above add up to 149 dives. About 85 in a hundred get a profile, drawn dive by
        // dive, so the seed decides which ones do.
        const std::vector<std::string> ids = storeDives(server, userId, dives, 0.85, dice);
        // Photos on every other dive from the newest back: some sixty in all,
        // so the first rows of the logbook show theirs.
        int photos = 0;
        // k counts up and i is worked back from the end, because an unsigned i counting down past
        // 0 would wrap around. The limit is tested before each dive, not each photo, so the total
        // could pass 60 by up to two. With 149 dives the counts run 2, 2, 3 and reach exactly 60
        // at the 26th dive.
        for (size_t k = 0; k < ids.size() && photos < 60; k += 2) {
            const size_t i = ids.size() - 1 - k;
            // storeDives sorts its own copy and returns ids only, so the entry in dives at index i
            // need not be this dive. The start is read back from the row, in milliseconds, and
            // divided by 1000 for addPhotos.
            const auto row = server.db.one("SELECT started_ms FROM dives WHERE id = ?", {ids[i]});
            if (!row)
                continue;
            const int count = i % 3 == 0 ? 3 : 2;
            // The index plus one is the picture seed, so each dive has its own photos. Other
            // galleries use seeds far above the number of dives, from 4242 up, to stay clear of
            // these.
            addPhotos(server, userId, "dive", ids[i], row->integer(0) / 1000, count, std::uint32_t(i + 1));
            photos += count;
        }
        // The diver's own photos of Barracuda Point and Dos Ojos: a new dive
        // there offers them.
        addPhotos(server, userId, "site", siteIds[28], dayStart(2025, 9, 20), 2, 9028);
        addPhotos(server, userId, "site", siteIds[29], dayStart(2025, 2, 15), 1, 9029);
        // Mara hearts a few dives.
        for (size_t i = 0; i < ids.size(); i += 37)
            server.db.run("INSERT OR IGNORE INTO dive_hearts(dive_id, user_id) VALUES (?, ?)", {ids[i], mara});

        // Mara's Komodo week: six dives shared with the demo diver, one offered to take over.
        std::vector<std::string> maraSites(std::size(kSites));
        // The list has a slot for each site, but only those used are filled; the others stay empty
        // strings. Outings planned from it may name filled indexes alone, or their dives would
        // have an empty site id.
        maraSites[25] = ensureSite(server, mara, kSites[25], created);
        maraSites[26] = ensureSite(server, mara, kSites[26], created);
        const std::string maraTrip
            = insertTrip(server, mara, "Komodo with Mara", dayStart(2024, 9, 14), dayStart(2024, 9, 17));
        std::vector<PlannedDive> maraPlan;
        shape = {};
        shape.tripId = maraTrip;
        shape.waterC = 27;
        // Three days of two dives at UTC+8 make the six dives. They still draw from the main dice,
        // after all the diver's own dives are done.
        plan(maraPlan, dice, maraSites, {25, 26}, dayStart(2024, 9, 14), 3, 2, 8, shape);
        const std::vector<std::string> maraDives = storeDives(server, mara, maraPlan, 1.0, dice);
        // Each dive is shared by a row of its own, with the dive id as the target.
        for (const std::string &dive : maraDives)
            server.db.run("INSERT OR IGNORE INTO shares(owner_id, grantee_id, kind, target_id, created_at) VALUES "
                          "(?, ?, 'dive', ?, ?)",
                {mara, userId, dive, dayStart(2024, 9, 18)});
        // front() is the earliest dive because storeDives returns the ids by start. One hour after
        // midnight UTC is 09:00 at UTC+8, the earliest time plan can give that dive.
        addPhotos(server, mara, "dive", maraDives.front(), dayStart(2024, 9, 14) + 3600, 2, 4242);
        // The latest dive is the one on offer. The row names giver, receiver and source dive and
        // stays 'pending', so the dive itself still belongs to its owner.
        server.db.run("INSERT INTO dive_adopts(id, from_user, to_user, source_dive_id, allow_media, status, "
                      "created_at) VALUES (?, ?, ?, ?, 1, 'pending', ?)",
            {randomUuid(), mara, userId, maraDives.back(), server.now()});

        // Mara shares her own copies of three of the diver's places, Dahab's
        // Blue Hole among her earlier dives and the two Komodo sites, so the
        // diver's pages of those sites show what she logged there. Her own
        // dice keep the rest of the seed as it was.
        Dice maraDice(20230502);
        maraSites[0] = ensureSite(server, mara, kSites[0], created);
        std::vector<PlannedDive> maraDahab;
        shape = {};
        shape.waterC = 24;
        plan(maraDahab, maraDice, maraSites, {0}, dayStart(2023, 5, 2), 2, 1, 3, shape);
        // A share of 0.0 leaves these dives without profiles. They are stored in a second call, so
        // they are numbered after the Komodo dives even though they took place earlier.
        storeDives(server, mara, maraDahab, 0.0, maraDice);
        // Slots 0, 25 and 26 are the ones filled in maraSites. The target is the id of her own
        // site row, not of the diver's row for the same place.
        for (const size_t shared : {size_t(0), size_t(25), size_t(26)}) {
            server.db.run("INSERT OR IGNORE INTO shares(owner_id, grantee_id, kind, target_id, created_at) VALUES "
                          "(?, ?, 'site', ?, ?)",
                {mara, userId, maraSites[shared], dayStart(2024, 9, 18)});
        }

        // The trip journals: Egypt's two surface moments with photos, Mara's
        // hearts and comments (one answered by the diver), Mara as viewer and
        // a live public link; and Mara's Komodo journal, which the demo diver
        // reads and reacts to.
        const std::string sunset = insertSurfaceMoment(server, egypt, "Sunset on the top deck",
            "Dolphins rode the bow wave all the way back to the reef.", dayStart(2023, 10, 9) + 15 * 3600 + 1800,
            "Brothers Islands");
        const std::string harbour = insertSurfaceMoment(server, egypt, "Harbour day in Hurghada",
            "Tanks refilled, logbooks stamped, koshari for lunch.", dayStart(2023, 10, 12) + 11 * 3600, "Hurghada");
        // The unsigned number beside each moment is the picture seed, so the two galleries show
        // different photos.
        for (const auto &[moment, seed] : {std::pair{sunset, 7101u}, std::pair{harbour, 7102u}}) {
            addPhotos(server, userId, "trip_moment", moment, dayStart(2023, 10, 9), 2, seed);
            // Must come after addPhotos, because the cover is looked up among the gallery links
            // that call has just written, lowest sort order first. The count of 2 is written out
            // and has to match the count passed to addPhotos above.
            server.db.run("UPDATE trip_surface_moments SET photo_count = 2, cover_media_id = (SELECT media_id FROM "
                          "media_links WHERE entity_type = 'trip_moment' AND entity_id = ? ORDER BY sort_order "
                          "LIMIT 1) WHERE id = ?",
                {moment, moment});
            server.db.run("INSERT OR IGNORE INTO trip_moment_reactions(trip_id, moment_kind, moment_id, user_id, "
                          "kind) VALUES (?, 'surface', ?, ?, 'heart')",
                {egypt, moment, mara});
        }
        insertMomentComment(server, egypt, sunset, mara, "Best evening of the whole trip!", dayStart(2023, 10, 10));
        insertMomentComment(
            server, egypt, sunset, userId, "And the dolphins came back at sunrise.", dayStart(2023, 10, 10) + 3600);
        insertMomentComment(
            server, egypt, harbour, mara, "That koshari place was worth the walk.", dayStart(2023, 10, 13));
        server.db.run("INSERT OR IGNORE INTO trip_viewers(trip_id, user_id, created_at) VALUES (?, ?, ?)",
            {egypt, mara, dayStart(2023, 10, 15)});
        // randomUuid and randomToken take nothing from the dice, so the link can be made here
        // without changing any seeded value. REPLACE swaps an existing row that conflicts with the
        // new one instead of failing.
        server.db.run("INSERT OR REPLACE INTO trip_journal_links(trip_id, id, token, active) VALUES (?, ?, ?, 1)",
            {egypt, randomUuid(), randomToken()});
        const std::string rinca = insertSurfaceMoment(server, maraTrip, "Komodo dragons on Rinca",
            "A ranger walk before the afternoon dive.", dayStart(2024, 9, 15) + 13 * 3600, "Rinca");
        insertSurfaceMoment(server, maraTrip, "Padar viewpoint", "Three bays, three colours of sand.",
            dayStart(2024, 9, 16) + 22 * 3600 + 30 * 60, "Padar");
        server.db.run("INSERT OR IGNORE INTO trip_moment_reactions(trip_id, moment_kind, moment_id, user_id, kind) "
                      "VALUES (?, 'surface', ?, ?, 'thumb')",
            {maraTrip, rinca, mara});

        // Two groups.
        const auto group = [&](const char *name, const char *tagline, const char *region) {
            const std::string id = randomUuid();
            server.db.run("INSERT INTO dive_groups(id, name, tagline, region, created_at) VALUES (?, ?, ?, ?, ?)",
                {id, std::string(name), std::string(tagline), std::string(region), server.now()});
            // All three become active members without a role being given. seedDemoGroups later
            // finds these groups by name and sets the roles, so a changed name here must be
            // changed there too.
            for (const std::string &member : {userId, mara, tobias})
                server.db.run("INSERT OR IGNORE INTO dive_group_members(group_id, user_id, membership) VALUES (?, ?, "
                              "'active')",
                    {id, member});
        };
        group("Zeeland Divers", "Weekends in the Oosterschelde and the Grevelingen", "Zeeland");
        group("Red Sea Wreck Club", "Thistlegorm, Dunraven and the Abu Nuhas wrecks", "Red Sea");
        server.db.execScript("COMMIT");
    } catch (...) {
        // Undoes every write since BEGIN and passes the exception on to the caller, so no half of
        // a logbook remains. The marker was written before BEGIN and is not part of this.
        server.db.execScript("ROLLBACK");
        throw;
    }
}

namespace {

// A profile through the given (seconds, metres) turns, one sample every step
// seconds, with a little wobble at depth; temperature falls with depth and the
// tank drains with the pressure of the water.
struct Turn
{
    std::int64_t t;
    double d;
};

// What shapedProfile needs to make the samples of one computer. The callers fill it by position in
// braces, so a field moved or inserted here would silently shift the numbers after it into the
// wrong places.
struct ProfileShape
{
    // Must hold at least one turn, since the last one gives the end of the profile.
    std::vector<Turn> turns;
    // Seconds between samples. It must be above zero, because the sampling loop advances by it.
    std::int64_t step = 1;
    double surfaceC = 26;
    double depthOffset = 0; // a second computer reads a little apart
    double tankStart = 0; // bar; 0 records no tank pressure
    double litresPerMinute = 15; // at the surface
    double tankLitres = 12;
};

// Finds the first turn at or after t and takes the depth on the straight line from the turn before
// it. Between 12 m at 90 seconds and 24 m at 180, t = 120 is a third of the way and gives 16 m.
double depthAt(const std::vector<Turn> &turns, std::int64_t t)
{
    for (size_t i = 1; i < turns.size(); ++i) {
        if (t <= turns[i].t) {
            const Turn &a = turns[i - 1];
            const Turn &b = turns[i];
            // Two turns at the same time would divide by zero here; the second one's depth is used
            // instead.
            const double f = b.t == a.t ? 1.0 : double(t - a.t) / double(b.t - a.t);
            return a.d + (b.d - a.d) * f;
        }
    }
    // Past the last turn the depth stays at its value.
    return turns.back().d;
}

// Returns the points as JSON text and hands back their number in samples. The counter is set to
// zero first, so a caller can use the same variable for one computer after another.
std::string shapedProfile(const ProfileShape &shape, Dice &dice, std::int64_t &samples)
{
    json::array points;
    const std::int64_t end = shape.turns.back().t;
    double tank = shape.tankStart;
    samples = 0;
    for (std::int64_t t = 0; t <= end; t += shape.step) {
        double depth = depthAt(shape.turns, t);
        // Offset and wobble are left out at 2 m and less, so a sample at the surface stays at
        // exactly 0 instead of showing a small depth.
        if (depth > 2)
            depth += shape.depthOffset + dice.between(-0.15, 0.15);
        depth = std::max(0.0, std::round(depth * 10) / 10);
        json::object point{{"t", t}, {"d", depth}};
        // The water cools by 0.12 degrees a metre down to 25 m and is even below that. With 25.4
        // at the surface, 25 m and anything deeper read 22.4.
        point["c"] = std::round((shape.surfaceC - 0.12 * std::min(depth, 25.0)) * 10) / 10;
        if (shape.tankStart > 0) {
            // Gas use grows with the pressure around the diver, taken as 1 bar plus 1 for each 10
            // m. Litres used divided by the size of the tank give the drop in bar. At 20 m with 14
            // l/min, a 2 second step and 12 litres it is 14 * 3 * 2 / 60 / 12, about 0.12 bar.
            tank -= shape.litresPerMinute * (1 + depth / 10) * double(shape.step) / 60.0 / shape.tankLitres;
            // Just the written value is rounded, while tank keeps its fraction. If tank itself
            // were rounded each time, a drop of 0.12 bar would vanish at every step and the
            // pressure would never fall. The floor of 0 covers a tank that would run empty.
            point["p"] = std::round(std::max(tank, 0.0));
        }
        points.emplace_back(std::move(point));
        ++samples;
    }
    return json::serialize(points);
}

// One row for each computer on a dive. position orders the computers, starting at 0, and samples
// must be the number shapedProfile counted for these same points. A row that conflicts with an
// existing one replaces it.
void insertProfile(Server::Impl &server, const std::string &owner, const std::string &diveId,
    const std::string &computer, const std::string &label, std::int64_t position, std::int64_t samples,
    const std::string &points, const json::array &events)
{
    server.db.run("INSERT OR REPLACE INTO dive_profiles(dive_id, user_id, computer_id, label, position, "
                  "sample_count, points, events) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {diveId, owner, computer, label, position, samples, points, json::serialize(events)});
}

// oxygen is a fraction, so 0.32 is a nitrox with 32 percent. The position is fixed at 0, so this
// suits a dive with a single cylinder; a second one from here would claim the same place.
json::object cylinder(double litres, double startBar, double endBar, double oxygen)
{
    return json::object{{"position", 0}, {"size_l", litres}, {"start_bar", startBar}, {"end_bar", endBar},
        {"work_pressure_bar", 232}, {"material", "aluminium"}, {"gasmix", json::object{{"o2", oxygen}}}};
}

// Adds start, duration and site to the body itself, so the JSON and the columns cannot differ.
// has_profile is written as 1 before any profile exists, so the caller must follow with
// insertProfile for the returned id.
std::string insertProfiledDive(Server::Impl &server, const std::string &owner, json::object body, std::int64_t start,
    std::int64_t durationS, const std::string &siteId)
{
    // Takes the number after the highest one, 1 in an empty logbook. Numbers follow the order of
    // the calls here, not the dates, so the earlier dive has to be added first.
    const auto last = server.db.one("SELECT COALESCE(MAX(number), 0) FROM dives WHERE owner_id = ?", {owner});
    const std::string id = randomUuid();
    body["started_at"] = isoInstant(start);
    body["duration_s"] = durationS;
    body["site_id"] = siteId;
    server.db.run("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, site_id, has_profile, "
                  "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)",
        {id, owner, json::serialize(body), (last ? last->integer(0) : 0) + 1, start * 1000, durationS, siteId,
            start + durationS + 3600});
    return id;
}

} // namespace

namespace {

// The computers of the demo's last dives, as the editor stores them: the
// next new dive offers the one the diver used last.
json::object perdix2()
{
    // Goes into the "computers" list of a dive's body. The computer id passed to insertProfile
    // contains the same serial in lower case, so the two have to be changed together.
    return json::object{{"source", "libdivecomputer"}, {"model", "Shearwater Perdix 2"}, {"serial", "7F21A3"}};
}

json::object suuntoD5()
{
    return json::object{{"source", "libdivecomputer"}, {"model", "Suunto D5"}, {"serial", "04C9E8"}};
}

} // namespace

// Two dives for the profile viewer, added once per database to a demo
// logbook, also one seeded before they existed: a nitrox dive logged at the
// professional level from two computers, and a three-hour cave dive recorded
// every second.
void seedDemoProfileDives(Server::Impl &server, const std::string &userId)
{
    std::lock_guard lock(server.db.mutex());
    // A marker of its own, apart from the logbook's, is what lets a database whose logbook was
    // seeded earlier still receive these dives.
    const std::string marker = "demo_profile_dives_seeded:" + userId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    // Only the seeded demo logbook gets them, never a diver's own.
    const auto thistlegorm = server.db.one(
        "SELECT id FROM sites WHERE owner_id = ? AND name = ? AND EXISTS (SELECT 1 FROM trips WHERE owner_id = ? "
        "AND name = 'Egypt 2023')",
        {userId, std::string(kSites[3].name), userId});
    const auto dosOjos
        = server.db.one("SELECT id FROM sites WHERE owner_id = ? AND name = ?", {userId, std::string(kSites[29].name)});
    // Both sites are needed, and the first counts only if the diver also has the seeded Egypt
    // trip. If either is missing nothing is added, and the marker already set keeps later calls
    // from looking again.
    if (!thistlegorm || !dosOjos)
        return;
    server.db.execScript("BEGIN");
    try {
        Dice dice(20260418);
        // SS Thistlegorm on EAN32: down the anchor line to the deck at 29 m,
        // along the holds, up the wreck and a long stop under the boat.
        {
            const std::int64_t start = dayStart(2026, 4, 18) + 7 * 3600 + 20 * 60;
            const std::int64_t duration = 54 * 60;
            // The summary figures are written by hand and not worked out from the samples.
            // Changing the turns of the profile does not change them.
            json::object body;
            body["max_depth_m"] = 29.6;
            body["mean_depth_m"] = 19.4;
            body["water_temp_c"] = 24.2;
            body["air_temp_c"] = 27.0;
            body["log_level"] = "professional";
            body["tissue_model"] = "zh-l16c";
            body["gas"] = "nitrox";
            body["computer_model"] = "Shearwater Perdix 2";
            body["computers"] = json::array{perdix2(), suuntoD5()};
            body["cylinders"] = json::array{cylinder(12, 210, 64, 0.32)};
            body["notes"] = "Nitrox 32 on the Thistlegorm: holds 1 and 2 with the BSA motorbikes, the locomotive on "
                            "the sand, 5 minutes at 5 m under the boat.";
            const std::vector<Turn> turns
                = {{0, 0}, {90, 12}, {180, 24}, {300, 29.6}, {900, 28.2}, {1500, 26.5}, {1980, 22}, {2400, 17},
                    {2700, 12}, {2820, 6}, {2880, 5}, {3180, 5}, {3240, 3}, {3300, 1.2}, {duration, 0}};
            // The dive is stored first, since both profiles are filed under its id.
            const std::string id = insertProfiledDive(server, userId, body, start, duration, thistlegorm->text(0));
            std::int64_t samples = 0;
            // By position: a sample every 2 seconds, 25.4 degrees at the surface, no offset, 210
            // bar at the start, 14 litres a minute and a 12 litre tank.
            ProfileShape perdix{turns, 2, 25.4, 0, 210, 14, 12};
            // Kept as a statement of its own because the call also sets samples. Written inside
            // the argument list of insertProfile, samples could be read before it was set, as C++
            // does not fix the order in which arguments are evaluated. At 54 minutes and 2 seconds
            // it comes to 1621.
            const std::string perdixPoints = shapedProfile(perdix, dice, samples);
            insertProfile(server, userId, id, "perdix-2-7f21a3", "Shearwater Perdix 2", 0, samples, perdixPoints,
                json::array{json::object{{"t", 300}, {"type", "info"}, {"name", "Bookmark: deck of hold 2"}},
                    json::object{{"t", 2760}, {"type", "warning"}, {"name", "Ascent rate"}},
                    json::object{{"t", 2880}, {"type", "info"}, {"name", "Safety stop"}}});
            // The same turns seen by a second computer: every 10 seconds, 0.3 m deeper, and with a
            // starting pressure of 0, so its points have no tank pressure at all. Its 325 samples
            // overwrite the first count, which is stored by then.
            ProfileShape backup{turns, 10, 25.8, 0.3, 0, 14, 12};
            const std::string backupPoints = shapedProfile(backup, dice, samples);
            insertProfile(server, userId, id, "suunto-d5-04c9e8", "Suunto D5", 1, samples, backupPoints,
                json::array{json::object{{"t", 2760}, {"type", "alarm"}, {"name", "Ascent too fast"}},
                    json::object{{"t", 2880}, {"type", "info"}, {"name", "Safety stop"}}});
        }
        // Dos Ojos: three hours through the Barbie line and the Bat Cave at
        // one sample a second.
        {
            const std::int64_t start = dayStart(2026, 5, 9) + 14 * 3600 + 45 * 60;
            const std::int64_t duration = 3 * 3600;
            json::object body;
            body["max_depth_m"] = 9.4;
            body["mean_depth_m"] = 6.1;
            body["water_temp_c"] = 24.8;
            body["log_level"] = "professional";
            body["tissue_model"] = "zh-l16c";
            body["gas"] = "air";
            body["computer_model"] = "Shearwater Perdix 2";
            body["computers"] = json::array{perdix2()};
            body["cylinders"] = json::array{cylinder(11.1, 220, 70, 0.21)};
            body["notes"] = "Three hours in the Dos Ojos system: Barbie line out, Bat Cave back, 1 Hz logging.";
            // The way in is fixed, and then a turn follows every 300 seconds with its depth taken
            // from a slow sine wave. The dice play no part in the turns; they add the small wobble
            // later.
            std::vector<Turn> turns = {{0, 0}, {120, 5}};
            // Passages rise and fall through the cave.
            for (std::int64_t t = 420; t < duration - 600; t += 300)
                turns.push_back({t, 4.5 + 4.9 * (0.5 + 0.5 * std::sin(double(t) / 977.0)) * (t % 900 ? 0.8 : 1.0)});
            // The loop stops before 10200 seconds, with its last turn at 10020, so these two turns
            // at 10500 and 10800 still come after it and lead up to the surface.
            turns.push_back({duration - 300, 3});
            turns.push_back({duration, 0});
            const std::string id = insertProfiledDive(server, userId, body, start, duration, dosOjos->text(0));
            std::int64_t samples = 0;
            ProfileShape perdix{turns, 1, 25.6, 0, 220, 9, 11.1};
            // Three hours at one sample a second, with both ends counted, make 10801 points, all
            // in one JSON text in a single row.
            const std::string points = shapedProfile(perdix, dice, samples);
            insertProfile(server, userId, id, "perdix-2-7f21a3", "Shearwater Perdix 2", 0, samples, points,
                json::array{json::object{{"t", 3600}, {"type", "info"}, {"name", "Turn pressure"}},
                    json::object{{"t", 5400}, {"type", "info"}, {"name", "Bookmark: Bat Cave"}}});
        }
        server.db.execScript("COMMIT");
    } catch (...) {
        server.db.execScript("ROLLBACK");
        throw;
    }
}

// Makes a separate account with count dives, without photos or profiles. The email serves as the
// marker: if an account with it exists, nothing is changed, even when the count or the password
// differs.
void seedLargeLogbook(Server::Impl &server, const std::string &email, const std::string &password, int count)
{
    std::lock_guard lock(server.db.mutex());
    if (server.db.one("SELECT 1 FROM users WHERE email = ?", {email}))
        return;
    const std::string id = randomUuid();
    server.db.run("INSERT INTO users(id, email, password_hash, email_verified, terms_version, first_name, last_name, "
                  "display_name, created_at) VALUES (?, ?, ?, 1, 1, 'Many', 'Dives', 'Many Dives', ?)",
        {id, email, hashPassword(password), server.now()});
    server.db.execScript("BEGIN");
    try {
        Dice dice(5000);
        std::vector<std::string> siteIds;
        for (const SiteSeed &seed : kSites)
            siteIds.push_back(ensureSite(server, id, seed, server.now()));
        std::vector<PlannedDive> dives;
        // Days hold up to three dives, so starting count / 3 days back makes the last dives fall
        // close to today. The cast comes before the multiplication because count * 86400 would
        // overflow an int from 24,856 dives on.
        std::int64_t day = server.now() - std::int64_t(count) * 86400 / 3;
        std::vector<int> all;
        for (int i = 0; i < int(std::size(kSites)); ++i)
            all.push_back(i);
        // Each round plans one day with its own water temperature. The day is cut to midnight UTC
        // for plan, and the last day gets just what is missing: five dives become three and then
        // two. A count of zero or less leaves the logbook empty.
        while (int(dives.size()) < count) {
            PlannedDive shape;
            shape.waterC = dice.between(10, 29);
            plan(dives, dice, siteIds, all, day - day % 86400, 1, std::min(3, count - int(dives.size())), 0, shape);
            day += 86400;
        }
        // With a share of 0.0 the dives are stored without points, which keeps a large logbook
        // small in the database.
        storeDives(server, id, dives, 0.0, dice);
        server.db.execScript("COMMIT");
    } catch (...) {
        server.db.execScript("ROLLBACK");
        throw;
    }
}

// Sets up the groups the demo user sees, with members, events, posts and notices, once per user.
// It works whether or not the logbook seed has made the first two groups. Within the transaction
// each group comes before its members, and each event or post before the answers, comments and
// reactions that name it.
void seedDemoGroups(Server::Impl &server, const std::string &userId)
{
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_groups_seeded:" + userId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    const std::string mara = ensureSeededDiver(server, kSiteSharingDiver);
    const std::string tobias = ensureSeededDiver(server, kSecondBuddyDiver);
    const std::string ines = ensureSeededDiver(server, kInvitingDiver);
    const std::string jonas = ensureSeededDiver(server, kInvitedDiver);
    const std::string noor = ensureSeededDiver(server, kUnlinkedDiver);
    // Read once, and all the times below count from it. Reading the clock anew for each row could
    // put a reply out of step with its post.
    const std::int64_t now = server.now();
    constexpr std::int64_t day = 86400;
    server.db.execScript("BEGIN");
    try {
        // A group of the logbook's seed when it is there, else a new one.
        const auto ensureGroup = [&](const char *name, const char *tagline, const char *region) {
            // Looks for a group of that name in which the user has a membership row, whatever its
            // state. A group with the same name that the user has no part in is not touched. One
            // that is found is returned unchanged, and its tagline and region are kept.
            if (const auto row = server.db.one("SELECT g.id FROM dive_groups g JOIN dive_group_members m ON "
                                               "m.group_id = g.id WHERE g.name = ? AND m.user_id = ?",
                    {std::string(name), userId}))
                return row->text(0);
            const std::string id = randomUuid();
            server.db.run("INSERT INTO dive_groups(id, name, tagline, region, created_at) VALUES (?, ?, ?, ?, ?)",
                {id, std::string(name), std::string(tagline), std::string(region), now - 400 * day});
            return id;
        };
        // Overwrites the settings in any case, so a group from the logbook seed and a new one end
        // up the same. It needs to run for each group, as ensureGroup sets neither visibility nor
        // join mode.
        const auto shape = [&](const std::string &id, const char *visibility, const char *joinMode, const char *creator,
                               bool frozen) {
            server.db.run(
                "UPDATE dive_groups SET visibility = ?, join_mode = ?, created_by = ?, frozen = ? WHERE id = ?",
                {std::string(visibility), std::string(joinMode), std::string(creator), std::int64_t(frozen ? 1 : 0),
                    id});
        };
        // Takes the role before the status, while the statement stores the status first. Both are
        // plain strings, so a swapped pair would compile and be stored the wrong way round.
        const auto member = [&](const std::string &group, const std::string &user, const char *role,
                                const char *status) {
            // Adds the member or, if the row exists, overwrites status and role. Members from the
            // logbook seed have a row without an explicit role, so ignoring the conflict would
            // leave the demo user without the admin role set below.
            server.db.run("INSERT INTO dive_group_members(group_id, user_id, membership, role) VALUES (?, ?, ?, ?) ON "
                          "CONFLICT(group_id, user_id) DO UPDATE SET membership = excluded.membership, role = "
                          "excluded.role",
                {group, user, std::string(status), std::string(role)});
        };

        // Zeeland Divers: the demo's own club.
        const std::string zeeland
            = ensureGroup("Zeeland Divers", "Weekends in the Oosterschelde and the Grevelingen", "Zeeland");
        shape(zeeland, "public", "request", userId.c_str(), false);
        const std::string cover = insertMedia(server, userId, "image/png", seaPhoto(640, 480, 85), "seed");
        addRendition(server, cover, "hero", seaPhoto(480, 360, 85));
        addRendition(server, cover, "card", seaPhoto(480, 360, 85));
        server.db.run("INSERT OR IGNORE INTO media_links(media_id, entity_type, entity_id, role, sort_order) VALUES "
                      "(?, 'group', ?, 'hero', 0)",
            {cover, zeeland});
        // The cover is recorded twice, as a hero link in media_links above and as cover_media_id
        // here. Both have to name the same media.
        server.db.run("UPDATE dive_groups SET cover_media_id = ?, about = ? WHERE id = ?",
            {cover,
                std::string("We dive the Zeeland waters all year round: shore dives on Saturdays, a boat now and then, "
                            "and coffee after every dive. New members are welcome; ask to join and an admin answers."),
                zeeland});
        member(zeeland, userId, "admin", "active");
        member(zeeland, mara, "admin", "active");
        for (const std::string &diver : {tobias, ines, noor})
            member(zeeland, diver, "member", "active");
        // This membership and the notice below belong together: the row holds the open request,
        // and the notice tells the admin about it and carries the ids of the group and the diver.
        member(zeeland, jonas, "member", "requested");
        json::object request = peerPayload(server, jonas);
        request["group_id"] = zeeland;
        request["member_user_id"] = jonas;
        addNotice(server, userId, "group_join_request", "Join request",
            displayName(server, jonas) + " asks to join Zeeland Divers.", request, false, now - 2 * day);

        // The site may be missing, since a diver with a logbook of their own does not get the
        // seeded places. The events are still made then, just without a site.
        const auto site = server.db.one("SELECT id, latitude, longitude FROM sites WHERE owner_id = ? AND name = ?",
            {userId, std::string("Zeelandbrug")});
        const auto event = [&](const char *title, const char *body, std::int64_t startsAt, const char *place,
                               bool atSite, const std::string &creator) {
            // An event is tied to the site only when atSite is set and the site was found;
            // otherwise site and coordinates are NULL and the place text stands alone. Each
            // coordinate is checked for NULL by itself, because a site can exist without a
            // position.
            const std::string id = randomUuid();
            server.db.run("INSERT INTO group_events(id, group_id, title, body, starts_at, site_id, place_text, "
                          "latitude, longitude, created_by, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {id, zeeland, std::string(title), std::string(body), startsAt,
                    atSite && site ? DbValue(site->text(0)) : DbValue(nullptr), std::string(place),
                    atSite && site && !site->isNull(1) ? DbValue(site->real(1)) : DbValue(nullptr),
                    atSite && site && !site->isNull(2) ? DbValue(site->real(2)) : DbValue(nullptr), creator,
                    now - 20 * day});
            return id;
        };
        // Midnight UTC of today plus nine days and nine hours, so the event lies ahead on whatever
        // day the seed runs. Seeded on day 100 at 15:00, it starts on day 109 at 09:00 UTC.
        const std::int64_t saturday = now - now % day + 9 * day + 9 * 3600;
        const std::string bridge
            = event("Bridge dive at slack tide", "Meet at the car park an hour before slack. Torches for the pillars.",
                saturday, "Zeelandbrug", true, userId);
        // One answer of each kind, so the event shows all three. The id returned by event is
        // needed for these rows.
        for (const auto &[diver, status] : {std::pair{mara, "yes"}, std::pair{tobias, "maybe"}, std::pair{noor, "no"}})
            server.db.run("INSERT OR IGNORE INTO group_event_rsvps(event_id, user_id, status) VALUES (?, ?, ?)",
                {bridge, diver, std::string(status)});
        // Twenty days after the dive, at 19:30 UTC: 9:00 plus ten and a half hours.
        event("Club evening", "Logbooks, slides and the plans for spring.", saturday + 20 * day + 10 * 3600 + 1800,
            "Clubhouse, Zierikzee", false, mara);
        // 42 days before a time nine days ahead is 33 days ago, so the list of past events has an
        // entry too.
        event("Nudibranch count", "Counted 14 species in an hour.", saturday - 42 * day, "Den Osse", false, mara);

        // Adds news and discussions alike; kind tells them apart. A post without a link passes an
        // empty string, and one without a cover passes std::nullopt, which is stored as NULL.
        const auto post
            = [&](const char *kind, const char *title, const char *body, const char *link, const std::string &author,
                  std::int64_t at, bool locked, const std::optional<std::string> &postCover) {
                  const std::string id = randomUuid();
                  server.db.run("INSERT INTO group_posts(id, group_id, kind, title, body, link_url, cover_media_id, "
                                "author_id, locked, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      {id, zeeland, std::string(kind), std::string(title), std::string(body), std::string(link),
                          orSqlNull(postCover), author, std::int64_t(locked ? 1 : 0), at});
                  return id;
              };
        const std::string newsCover = insertMedia(server, userId, "image/png", seaPhoto(640, 480, 86), "seed");
        addRendition(server, newsCover, "card", seaPhoto(480, 360, 86));
        addRendition(server, newsCover, "hero", seaPhoto(480, 360, 86));
        const std::string boat
            = post("news", "Boat trips booked for spring", "Four Saturdays on the Oosterschelde; sign up under Events.",
                "https://kestrovane.local/zeeland/boat", userId, now - 5 * day, false, newsCover);
        // Comes after the post because the link names its id. As with the group, the cover stands
        // both in the post's row and in media_links.
        server.db.run("INSERT OR IGNORE INTO media_links(media_id, entity_type, entity_id, role, sort_order) VALUES "
                      "(?, 'group_post', ?, 'hero', 0)",
            {newsCover, boat});
        post("news", "New compressor at the clubhouse", "Fills on Friday evenings from now on.", "", mara,
            now - 12 * day, false, std::nullopt);
        const std::string drysuit = post("discussion", "Drysuit or semi-dry in April?",
            "The water was 8 degrees last week. What do you wear?", "", tobias, now - 4 * day, false, std::nullopt);
        // The one post with locked set. Its comment below goes straight into the table, dated a
        // day after the post, so the thread is not empty.
        const std::string parking = post("discussion", "Parking at the bridge",
            "The car park is closed on market days; use the dike road.", "", mara, now - 40 * day, true, std::nullopt);
        const auto comment = [&](const std::string &postId, const std::string &author, const char *body,
                                 std::int64_t at) {
            server.db.run("INSERT INTO group_comments(id, post_id, author_id, body, created_at) VALUES (?, ?, ?, ?, ?)",
                {randomUuid(), postId, author, std::string(body), at});
        };
        // The offsets keep each comment later than its post: this one follows an hour after a post
        // from four days ago, the next a day after it.
        comment(drysuit, mara, "Drysuit, and warm gloves.", now - 4 * day + 3600);
        comment(drysuit, userId, "Drysuit until June for me.", now - 3 * day);
        comment(parking, tobias, "Thanks, good to know.", now - 39 * day);
        const auto react = [&](const std::string &postId, const std::string &user, const char *kind, std::int64_t at) {
            server.db.run("INSERT OR IGNORE INTO group_post_reactions(post_id, user_id, kind, created_at) VALUES (?, "
                          "?, ?, ?)",
                {postId, user, std::string(kind), at});
        };
        react(drysuit, mara, "thumb", now - 4 * day + 60);
        react(drysuit, noor, "heart", now - 4 * day + 120);
        react(boat, tobias, "heart", now - 5 * day + 60);
        react(boat, mara, "wow", now - 5 * day + 120);

        // Red Sea Wreck Club: Mara's, the demo a member; no news.
        const std::string wrecks
            = ensureGroup("Red Sea Wreck Club", "Thistlegorm, Dunraven and the Abu Nuhas wrecks", "Red Sea");
        // The members follow with their final roles. If the logbook seed made this group, the
        // upsert turns its plain rows into one admin and two members; otherwise it creates them.
        shape(wrecks, "private", "invite", mara.c_str(), false);
        member(wrecks, mara, "admin", "active");
        member(wrecks, userId, "member", "active");
        member(wrecks, tobias, "member", "active");
        // Names each of the five modules with its own switch and turns off just the news. The
        // value is JSON kept as text, split over several literals that the compiler joins, so the
        // commas at the joints belong to the data.
        server.db.run("UPDATE dive_groups SET modules = ? WHERE id = ?",
            {std::string(R"([{"id":"members","enabled":true},{"id":"events","enabled":true},)"
                         R"({"id":"news","enabled":false},{"id":"discussions","enabled":true},)"
                         R"({"id":"about","enabled":true}])"),
                wrecks});

        // An open group that invites the demo, a request the demo made, a
        // frozen group the demo runs, and three to discover.
        const std::string lakes = ensureGroup("Grevelingen Night Owls", "Night dives on the lake", "Zeeland");
        shape(lakes, "public", "open", mara.c_str(), false);
        member(lakes, mara, "admin", "active");
        // The state 'invited' goes with the notice below, which shows the invitation to the user.
        // If the group changes its name, the name in the payload and in the message must be
        // changed as well.
        member(lakes, userId, "member", "invited");
        json::object invitation = peerPayload(server, mara);
        invitation["group_id"] = lakes;
        invitation["group_name"] = "Grevelingen Night Owls";
        addNotice(server, userId, "group_invite", "Group invitation",
            displayName(server, mara) + " invites you to Grevelingen Night Owls.", invitation, false, now - day);
        const std::string cold = ensureGroup("North Sea Wreck Hunters", "Wrecks off the Dutch coast", "North Sea");
        shape(cold, "public", "request", tobias.c_str(), false);
        member(cold, tobias, "admin", "active");
        // The other direction of a request: here the demo user is the one waiting for an answer
        // from the group's admin.
        member(cold, userId, "member", "requested");
        const std::string archive
            = ensureGroup("Bonaire 2021 crew", "The trip's group, kept for the photos", "Bonaire");
        // The last argument freezes the group. Its members are still active, and the demo user is
        // its admin.
        shape(archive, "private", "invite", userId.c_str(), true);
        member(archive, userId, "admin", "active");
        member(archive, mara, "member", "active");
        const struct
        {
            const char *name, *tagline, *region, *mode;
        } discover[] = {
            {"Oosterschelde Photo Divers", "Macro and wide angle in the Oosterschelde", "Zeeland", "open"},
            {"Blue Hole Freedivers", "Dahab trips twice a year", "Red Sea", "request"},
            {"Cenote Explorers NL", "Mexico caverns, planned from Utrecht", "Yucatán", "invite"},
        };
        // Inserted without ensureGroup, which finds a group through the user's membership, and
        // here the user has none. The marker at the top is what keeps these groups from being
        // added twice.
        for (const auto &g : discover) {
            const std::string id = randomUuid();
            server.db.run("INSERT INTO dive_groups(id, name, tagline, region, visibility, join_mode, created_by, "
                          "created_at) VALUES (?, ?, ?, ?, 'public', ?, ?, ?)",
                {id, std::string(g.name), std::string(g.tagline), std::string(g.region), std::string(g.mode), noor,
                    now - 200 * day});
            // The creator is the group's one member, so each of these groups has an admin from the
            // start.
            member(id, noor, "admin", "active");
        }
        server.db.execScript("COMMIT");
    } catch (...) {
        // Takes back every group, post and notice written through this connection since BEGIN,
        // then lets the caller see the original exception.
        server.db.execScript("ROLLBACK");
        throw;
    }
}

} // namespace localapi
