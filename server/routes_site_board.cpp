// The side views of a site beside its record: the community board (GET
// /sites/<id>/board: anonymous totals of every diver's recent logs at the
// site, withheld below k logs, with the viewer's own count and buddies), the
// season of a site (GET /sites/<id>/season) and of a map area (GET
// /globe/season?bbox=): sightings, marine life, climate normals and dives per
// month. And the seed that fills them: a year of other divers' dives with
// sightings at the demo account's sites.

#include "crypto.h"
#include "seed_dice.h"
#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <map>
#include <sstream>

namespace localapi {

namespace {

// Fewer logs than this in the window and the board withholds its totals (the
// board's hint promises totals from three logs).
constexpr std::int64_t kBoardMinLogs = 3;
// Counted back from the server's clock as whole days of 86400 seconds. The seed draws its dives at
// most 364 days back, so what it writes falls inside this window on the day it runs.
constexpr std::int64_t kBoardWindowDays = 365;
// An area season covers at most this many degrees either way.
constexpr double kSeasonMaxSpanDegrees = 40;
// Below this many sightings a season's distribution is uncertain.
constexpr std::int64_t kSparseObservations = 20;
// Sent as climate_source when at least one month has normals; with none the field is null.
constexpr const char *kClimateSource = "Kestrovane climate normals";

// Takes milliseconds since the epoch and gives the month in UTC as 1 to 12, whatever the server's
// time zone. tm_mon counts from 0, hence the + 1: 2,678,400,000 ms is 31 days, the start of
// February 1970, so tm_mon is 1 and the result 2. Callers use the result directly as an index into
// arrays of 13.
int monthOfMs(std::int64_t ms)
{
    const std::time_t t = std::time_t(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm.tm_mon + 1;
}

// A dive's visibility in metres as the board groups it.
std::string visibilityBand(double metres)
{
    // The bounds are tested in rising order and each upper bound is exclusive, so exactly 5 m
    // belongs to "5–10 m" and 4.9 m to "< 5 m". A new band also needs a probe in the board route's
    // countBands call, or its values are not counted.
    if (metres < 5)
        return "< 5 m";
    if (metres < 10)
        return "5–10 m";
    if (metres < 20)
        return "10–20 m";
    if (metres < 30)
        return "20–30 m";
    return "30 m+";
}

// A water temperature in Celsius as the board groups it; the app converts
// these texts for divers who use Fahrenheit.
std::string waterBand(double celsius)
{
    // Upper bounds are exclusive here too: 15 °C counts as "15–20 °C". The board route passes one
    // probe per band, so the bounds and the probes have to change together.
    if (celsius < 10)
        return "< 10 °C";
    if (celsius < 15)
        return "10–15 °C";
    if (celsius < 20)
        return "15–20 °C";
    if (celsius < 25)
        return "20–25 °C";
    if (celsius < 28)
        return "25–28 °C";
    return "28 °C+";
}

// Keeps the order it is given and leaves out bands with a count of zero, so a board without any
// values gets an empty array rather than a row of zeros.
json::array bandsJson(const std::vector<std::pair<std::string, std::int64_t>> &counted)
{
    json::array out;
    for (const auto &[band, count] : counted) {
        if (count > 0)
            out.push_back(json::object{{"band", band}, {"count", count}});
    }
    return out;
}

// Counts values into bands, kept in the order the bands first rise.
std::vector<std::pair<std::string, std::int64_t>> countBands(
    const std::vector<double> &values, std::string (*band)(double), std::initializer_list<double> probes)
{
    // The probes, one sample value per band in rising order, create the entries up front with a
    // count of 0. That fixes the order whatever order the values come in. With the visibility
    // probes 1, 6, 11, 21 and 31, the values 12, 4 and 15 give the counts 1, 0, 2, 0, 0.
    std::vector<std::pair<std::string, std::int64_t>> counted;
    for (const double probe : probes)
        counted.emplace_back(band(probe), 0);
    for (const double value : values) {
        const std::string name = band(value);
        // Matching is by the band's text. A value whose band had no probe finds no entry and is
        // dropped without a sign, and two probes in one band would count its values twice.
        for (auto &entry : counted) {
            if (entry.first == name)
                ++entry.second;
        }
    }
    return counted;
}

// Reads the row by position: id, scientific name, Dutch name, English name, kingdom. A query that
// feeds it must select these first and in this order; further columns do no harm. A missing
// vernacular name becomes an explicit null, so both keys are present in the result.
json::object taxonWithScore(const DbRow &row, std::int64_t score)
{
    json::object o;
    o["id"] = row.text(0);
    o["scientific_name"] = row.text(1);
    o["vernacular_nl"] = row.isNull(2) ? json::value(nullptr) : json::value(row.text(2));
    o["vernacular_en"] = row.isNull(3) ? json::value(nullptr) : json::value(row.text(3));
    o["kingdom"] = row.text(4);
    o["thumbnail_url"] = "/taxa/thumbs/" + row.text(0) + ".png";
    o["score"] = score;
    return o;
}

// The dives a season counts: at the given sites ("d.site_id IN (...)" is
// built from their number), or all dives when sites is empty and none match.
struct SeasonScope
{
    std::vector<std::string> siteIds;

    // Writes one placeholder per site, for example "d.site_id IN (?, ?, ?)" for three, so the ids
    // are bound and not pasted into the SQL. params() gives the values in the same order, and they
    // must be bound at the place where this text stands in the statement. seasonJson checks for an
    // empty list before it calls this.
    std::string condition(const char *alias) const
    {
        std::string out = std::string(alias) + ".site_id IN (";
        for (size_t i = 0; i < siteIds.size(); ++i)
            out += i ? ", ?" : "?";
        return out + ")";
    }
    std::vector<DbValue> params() const { return {siteIds.begin(), siteIds.end()}; }
};

// Observations, month life and dives per month over the scope's sites, and
// climate from the given normals (month → sea temperature and waves).
json::object seasonJson(Server::Impl &server, const std::string &viewer, const SeasonScope &scope,
    const std::map<int, std::pair<std::optional<double>, std::optional<double>>> &climate)
{
    json::object season;
    season["source"] = "logged sightings";
    // Indexed by month 1 to 12 directly; element 0 stays unused, which is why the search for the
    // maximum below starts at begin() + 1.
    std::array<std::int64_t, 13> observations{};
    // month → taxon id → (row of the taxon, sightings)
    std::map<int, std::map<std::string, std::pair<DbRow, std::int64_t>>> life;
    std::int64_t total = 0;
    if (!scope.siteIds.empty()) {
        for (DbRow &row : server.db.query(
                 "SELECT t.id, t.scientific_name, t.vernacular_nl, t.vernacular_en, t.kingdom, d.started_ms FROM "
                 "dive_sightings s JOIN dives d ON d.id = s.dive_id JOIN taxa t ON t.id = s.taxon_id WHERE "
                     + scope.condition("d"),
                 scope.params())) {
            // The month and the taxon id are read before the row is moved into the map; after the
            // move the row must not be read again.
            const int month = monthOfMs(row.integer(5));
            ++observations[size_t(month)];
            ++total;
            auto &entry = life[month][row.text(0)];
            // A count of 0 means the entry was just created by the lookup, so the first sighting
            // of a taxon in a month stores its row. Later sightings of it only raise the count.
            if (entry.second == 0)
                entry.first = std::move(row);
            ++entry.second;
        }
    }
    json::array months;
    // With at least one sighting the busiest month has a count of 1 or more, so the division is
    // sound. Without any, months stays an empty array instead of twelve zeros. Counts of 4 in June
    // and 8 in August give a relative of 0.5 and 1.0, and 0 for the other ten months.
    if (total > 0) {
        const std::int64_t busiest = *std::max_element(observations.begin() + 1, observations.end());
        for (int month = 1; month <= 12; ++month) {
            months.push_back(json::object{{"month", month}, {"observations", observations[size_t(month)]},
                {"relative", double(observations[size_t(month)]) / double(busiest)}});
        }
    }
    season["months"] = std::move(months);
    json::object monthLife;
    for (auto &[month, taxa] : life) {
        std::vector<std::pair<DbRow, std::int64_t>> ranked;
        for (auto &[id, entry] : taxa)
            ranked.push_back(std::move(entry));
        // The map hands over its taxa in order of id, and the stable sort keeps that order among
        // equal counts, so the same data gives the same ranking each time.
        std::stable_sort(
            ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        json::array animals;
        json::array plants;
        for (const auto &[row, count] : ranked) {
            // Any kingdom other than "animalia" lands in plants. Each list stops at ten by itself,
            // so the loop runs on when one is full: a plant ranked below ten animals still gets
            // its place.
            json::array &list = row.text(4) == "animalia" ? animals : plants;
            if (list.size() < 10)
                list.push_back(taxonWithScore(row, count));
        }
        monthLife[std::to_string(month)] = json::object{{"animals", std::move(animals)}, {"plants", std::move(plants)}};
    }
    season["month_life"] = std::move(monthLife);

    json::array climateRows;
    // The map holds just the months that have normals, in rising order, so this array can be
    // shorter than twelve.
    for (const auto &[month, values] : climate) {
        climateRows.push_back(
            json::object{{"month", month}, {"sst_c", values.first ? json::value(*values.first) : json::value(nullptr)},
                {"wave_height_m", values.second ? json::value(*values.second) : json::value(nullptr)}});
    }
    season["climate_source"] = climate.empty() ? json::value(nullptr) : json::value(kClimateSource);
    season["climate"] = std::move(climateRows);

    std::array<std::int64_t, 13> own{};
    std::array<std::int64_t, 13> visible{};
    bool anyDive = false;
    if (!scope.siteIds.empty()) {
        // The order of the parameters follows the question marks: the viewer first, then the site
        // ids.
        std::vector<DbValue> ownParams{viewer};
        for (const DbValue &id : scope.params())
            ownParams.push_back(id);
        for (const DbRow &row : server.db.query(
                 "SELECT d.started_ms FROM dives d WHERE d.owner_id = ? AND " + scope.condition("d"), ownParams)) {
            ++own[size_t(monthOfMs(row.integer(0)))];
            anyDive = true;
        }
        // The viewer is bound three times for the placeholders inside sharedDivesCondition(),
        // ahead of the site ids. If that condition takes more or fewer parameters, this list must
        // change with it.
        std::vector<DbValue> sharedParams{viewer, viewer, viewer};
        for (const DbValue &id : scope.params())
            sharedParams.push_back(id);
        for (const DbRow &row : server.db.query(
                 "SELECT d.started_ms FROM dives d WHERE " + sharedDivesCondition() + " AND " + scope.condition("d"),
                 sharedParams)) {
            ++visible[size_t(monthOfMs(row.integer(0)))];
            anyDive = true;
        }
    }
    json::array dives;
    if (anyDive) {
        // Starts at 1 so the division below cannot be by zero. relative compares own and visible
        // dives together: 2 own and 1 visible in a month, against 6 in the busiest, give 0.5.
        std::int64_t busiest = 1;
        for (int month = 1; month <= 12; ++month)
            busiest = std::max(busiest, own[size_t(month)] + visible[size_t(month)]);
        for (int month = 1; month <= 12; ++month) {
            const std::int64_t all = own[size_t(month)] + visible[size_t(month)];
            dives.push_back(json::object{{"month", month}, {"own", own[size_t(month)]},
                {"visible", visible[size_t(month)]}, {"relative", double(all) / double(busiest)}});
        }
    }
    season["dives"] = std::move(dives);
    // A season with no sightings at all is not marked sparse: it is true from 1 to 19 sightings
    // and false at 0 and from 20. The empty months array tells the client about the zero case.
    season["sparse"] = total > 0 && total < kSparseObservations;
    season["too_wide"] = false;
    return season;
}

// Calm and rough months of a sea: the waves follow the air's yearly swing.
std::optional<double> waveHeight(const std::vector<double> &air, int month)
{
    // air needs twelve values, January first, and month must be 1 to 12. The warmest month gets
    // 0.5 m and the coldest 1.6 m, in proportion between: with air from 5 to 15 °C, a month of 8
    // °C has cold = 0.7 and so 0.5 + 0.77 = 1.27, rounded to 1.3.
    const auto [low, high] = std::minmax_element(air.begin(), air.end());
    // Air that hardly changes over the year says nothing about calm or rough months, so it gets
    // one fixed height; this also keeps the division below away from a span of zero.
    if (*high - *low < 0.5)
        return 0.8;
    const double cold = (*high - air[size_t(month - 1)]) / (*high - *low);
    return std::round((0.5 + 1.1 * cold) * 10) / 10;
}

// The monthly normals of the climate areas of the given gazetteer places,
// averaged; only months with a sea temperature.
std::map<int, std::pair<std::optional<double>, std::optional<double>>> climateOf(
    Server::Impl &server, const std::vector<std::string> &climates)
{
    std::map<int, std::pair<std::optional<double>, std::optional<double>>> out;
    // Sum and number of contributing areas per month, for the sea temperature and for the waves.
    // Both get their entries in the same step, so a month found in one is also in the other.
    std::map<int, std::pair<double, int>> sea;
    std::map<int, std::pair<double, int>> waves;
    for (const std::string &climate : climates) {
        std::vector<double> air(12, 0);
        std::vector<std::optional<double>> water(12);
        for (const DbRow &row : server.db.query(
                 "SELECT month, air_c, sea_c FROM climate_normals WHERE climate = ? ORDER BY month", {climate})) {
            const auto month = size_t(row.integer(0));
            // A negative month turns into a huge number in size_t, so these two tests keep every
            // index into the twelve-element vectors in range.
            if (month < 1 || month > 12)
                continue;
            air[month - 1] = row.real(1);
            if (!row.isNull(2))
                water[month - 1] = row.real(2);
        }
        for (int month = 1; month <= 12; ++month) {
            // An area without a sea temperature for this month adds neither temperature nor waves,
            // and does not count in the divisor. Areas of 18.0 and 19.5 °C give 18.75, rounded to
            // 18.8; if just the first has a value, the month gives 18.0.
            if (!water[size_t(month - 1)])
                continue;
            auto &s = sea[month];
            s.first += *water[size_t(month - 1)];
            ++s.second;
            auto &w = waves[month];
            // waveHeight returns a value on both of its paths, so the dereference needs no check.
            w.first += *waveHeight(air, month);
            ++w.second;
        }
    }
    for (const auto &[month, s] : sea) {
        const auto &w = waves[month];
        out[month] = {std::round(s.first / s.second * 10) / 10, std::round(w.first / w.second * 10) / 10};
    }
    return out;
}

// Reads "west,south,east,north" in degrees and gives nullopt for anything else. Spaces around a
// number are allowed, as in "4, 51, 7, 54". West must be less than east, so a box across the 180°
// meridian is refused, as is one without width or height.
std::optional<std::array<double, 4>> parseBox(const std::string &text)
{
    std::array<double, 4> box{};
    std::stringstream in(text);
    std::string part;
    size_t i = 0;
    while (std::getline(in, part, ',')) {
        // Tested before the write, so a fifth number ends the parsing instead of landing past the
        // end of the array.
        if (i >= 4)
            return std::nullopt;
        char *end = nullptr;
        const std::string value = trimmed(part);
        box[i] = std::strtod(value.c_str(), &end);
        // Empty text needs its own test, because strtod then reads nothing and still leaves end at
        // the terminator. Trailing letters fail on *end, and "nan" or "inf", which strtod accepts,
        // fail on isfinite.
        if (value.empty() || *end != '\0' || !std::isfinite(box[i]))
            return std::nullopt;
        ++i;
    }
    if (i != 4 || box[0] >= box[2] || box[1] >= box[3] || box[0] < -180 || box[2] > 180 || box[1] < -90 || box[3] > 90)
        return std::nullopt;
    return box;
}

// Divers who log at the demo account's sites besides its two buddies.
constexpr SeededDiver kSightingDivers[] = {
    {"yusuf.demir@kestrovane.local", "Yusuf", "Demir", 0x22C55E},
    {"anouk.visser@kestrovane.local", "Anouk", "Visser", 0xE11D48},
    {"kenji.mori@kestrovane.local", "Kenji", "Mori", 0x6366F1},
};

// The species a site offers to sightings, most likely first: its life
// ranking, or for fresh water the register's lake species (Iceland's own
// for an Icelandic site).
std::vector<std::string> speciesOf(
    Server::Impl &server, const std::string &siteId, const std::optional<std::string> &countryCode, bool fresh)
{
    // The order of the ids matters, since pickSightings favours the front of the list. The list
    // may be empty, and the dives at that site then get no sightings.
    std::vector<std::string> ids;
    if (fresh) {
        const std::string region = countryCode == std::optional<std::string>("IS") ? "iceland" : "lakes";
        for (const DbRow &row : server.db.query("SELECT id FROM taxa WHERE region = ? ORDER BY rowid", {region}))
            ids.push_back(row.text(0));
        return ids;
    }
    // Has to come before the query, which reads the site_life ranking this call provides for.
    ensureSiteLife(server, siteId, countryCode, 0);
    for (const DbRow &row : server.db.query(
             "SELECT l.taxon_id FROM site_life l JOIN taxa t ON t.id = l.taxon_id WHERE l.site_id = ? ORDER BY l.rank",
             {siteId}))
        ids.push_back(row.text(0));
    return ids;
}

// Picks a few species for one dive in the given month: the top of the list
// most often; from the fifth on, each species keeps to its part of the year.
std::vector<std::string> pickSightings(const std::vector<std::string> &species, int month, int count, Dice &dice)
{
    std::vector<std::string> picked;
    // Six tries per wanted species bound the loop, so a short list or unlucky draws give fewer
    // than count species instead of running forever. An empty list gives an empty result at once.
    for (int tries = 0; tries < count * 6 && int(picked.size()) < count && !species.empty(); ++tries) {
        const double r = dice.unit();
        // Squaring a draw between 0 and 1 pulls it towards 0 and so towards the front of the list.
        // With 20 species a draw of 0.3 gives 1.8, index 1, and 0.5 gives index 5. The min keeps a
        // draw of exactly 1 on the last species.
        const size_t i = std::min(species.size() - 1, size_t(r * r * double(species.size())));
        // Each species from index 4 on is left out in three months of the year: index 5 is skipped
        // when month + 5 divides by 4, in March, July and November. A skipped draw still uses up a
        // try.
        if (i >= 4 && (month + int(i)) % 4 == 0)
            continue;
        if (std::find(picked.begin(), picked.end(), species[i]) == picked.end())
            picked.push_back(species[i]);
    }
    return picked;
}

// Writes one row per taxon with a fresh id. at is in seconds, unlike a dive's started_ms. The seed
// calls this inside its transaction, so the sightings are committed together with their dives.
void insertSightings(Server::Impl &server, const std::string &diveId, const std::string &user,
    const std::vector<std::string> &taxa, std::int64_t at)
{
    for (const std::string &taxon : taxa)
        server.db.run("INSERT INTO dive_sightings(id, dive_id, user_id, taxon_id, created_at) VALUES (?, ?, ?, ?, ?)",
            {randomUuid(), diveId, user, taxon, at});
}

} // namespace

// Runs once per demo user: a marker in config ends later calls before anything is written. The
// lock is held from the check of the marker to the commit, so two calls cannot both find it
// missing.
void seedSiteSightings(Server::Impl &server, const std::string &demoUserId)
{
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "site_sightings_seeded:" + demoUserId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    std::vector<std::string> divers{
        ensureSeededDiver(server, kSiteSharingDiver), ensureSeededDiver(server, kSecondBuddyDiver)};
    for (const SeededDiver &diver : kSightingDivers)
        divers.push_back(ensureSeededDiver(server, diver));
    Db::Transaction transaction(server.db);
    // The marker is written in the same transaction as the dives, so it is not committed without
    // them.
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    // The draws start from a fixed number and are taken in program order, so a draw added or
    // removed anywhere below shifts all that follow it. Row ids come from randomUuid and dates
    // count back from now, so these still differ between runs.
    Dice dice(20250611);
    const std::int64_t now = server.now();
    // The highest dive number each diver has so far, 0 for a diver without dives. The inserts
    // below raise it before use, so a diver whose last dive is 41 goes on with 42, across all
    // sites.
    std::map<std::string, std::int64_t> numbers;
    for (const std::string &diver : divers) {
        const auto last = server.db.one("SELECT COALESCE(MAX(number), 0) FROM dives WHERE owner_id = ?", {diver});
        numbers[diver] = last ? last->integer(0) : 0;
    }
    // Sites without a latitude are left out because the position is needed to find the nearest
    // place. The fixed order by name and id makes the sites take their draws from the dice in the
    // same sequence.
    const auto sites = server.db.query("SELECT id, name, water_type, latitude, longitude, country_code FROM sites "
                                       "WHERE owner_id = ? AND latitude IS NOT NULL ORDER BY name, id",
        {demoUserId});
    for (const DbRow &site : sites) {
        const std::string siteId = site.text(0);
        const std::string name = site.text(1);
        const bool fresh = site.optText(2) == std::optional<std::string>("fresh");
        const std::vector<std::string> species = speciesOf(server, siteId, site.optText(5), fresh);
        // The demo's own dives there: what it logged on most of them.
        for (const DbRow &dive : server.db.query(
                 "SELECT id, started_ms FROM dives WHERE owner_id = ? AND site_id = ? ORDER BY started_ms, id",
                 {demoUserId, siteId})) {
            // About three in ten of the demo's dives stay without sightings.
            if (dice.unit() < 0.3)
                continue;
            // started_ms is in milliseconds, while created_at of a sighting is written in seconds.
            const std::int64_t at = dive.integer(1) / 1000;
            insertSightings(server, dive.text(0), demoUserId,
                pickSightings(species, monthOfMs(dive.integer(1)), dice.whole(2, 4), dice), at);
        }
        // Silfra's few visitors keep its totals withheld; elsewhere a year of logs.
        const bool quiet = name == "Silfra";
        // A quiet site takes no draw for its number of dives. Two logs are one short of
        // kBoardMinLogs.
        const int dives = quiet ? 2 : 10 + dice.whole(0, 8);
        // The North Sea sites are dived from spring to autumn.
        const bool summerOnly = site.optText(5) == std::optional<std::string>("NL");
        const auto nearest = nearestPlace(server, site.real(3), site.real(4));
        for (int n = 0; n < dives; ++n) {
            std::int64_t start = 0;
            int month = 0;
            // For a site dived all year the first draw is kept. For the others a day outside April
            // to October is drawn again, up to 20 times; should all of them miss, the last day
            // stands.
            for (int tries = 0; tries < 20; ++tries) {
                start = now - std::int64_t(dice.whole(2, 364)) * 86400;
                // Cuts the time back to midnight UTC before the hour is added, so dives start on a
                // whole hour from 8 to 15. As the day lies at least two days back, the start
                // cannot be in the future.
                start -= start % 86400;
                start += std::int64_t(dice.whole(8, 15)) * 3600;
                month = monthOfMs(start * 1000);
                if (!summerOnly || (month >= 4 && month <= 10))
                    break;
            }
            std::optional<double> water;
            if (nearest) {
                // Takes the month's sea temperature in the nearest place's climate. Where that is
                // null, as inland, it estimates from the air: 4 degrees colder but at least 3 °C,
                // so 12 °C air gives 8 and 5 °C air gives 3. Without a place or a normal, water
                // stays empty and the dive gets no temperature.
                if (const auto normal
                    = server.db.one("SELECT air_c, sea_c FROM climate_normals WHERE climate = ? AND month = ?",
                        {nearest->first.text(3), std::int64_t(month)}))
                    water = normal->isNull(1) ? std::max(3.0, normal->real(0) - 4) : normal->real(1);
            }
            const std::string diver = divers[size_t(dice.whole(0, int(divers.size()) - 1))];
            const std::string id = randomUuid();
            const std::int64_t duration = std::int64_t(dice.whole(38, 62)) * 60;
            // The body repeats values that also go into columns of the dive: its start, duration
            // and site. The columns serve the queries by site and time, while the board reads
            // visibility and temperature out of this JSON, so the key names must match its
            // json_extract paths.
            json::object body{{"started_at", isoInstant(start)}, {"duration_s", duration},
                {"max_depth_m", std::round((12 + 18 * dice.unit()) * 10) / 10}, {"site_id", siteId},
                {"log_level", "advanced"}};
            // Shifts the normal by up to one degree either way and rounds to tenths, so dives in
            // the same month differ a little.
            if (water)
                body["water_temp_c"] = std::round((*water + dice.unit() * 2 - 1) * 10) / 10;
            // The first case that holds wins: 80 to 120 m at the quiet site, although it may be
            // fresh as well, then 2 to 8 m at summer-only sites, 4 to 14 m in other fresh water
            // and 12 to 32 m elsewhere. One draw is taken in each case.
            const double visibility = quiet ? 80 + 40 * dice.unit()
                : summerOnly                ? 2 + 6 * dice.unit()
                : fresh                     ? 4 + 10 * dice.unit()
                                            : 12 + 20 * dice.unit();
            body["visibility_m"] = std::round(visibility);
            server.db.run("INSERT INTO dives(id, owner_id, body, number, started_ms, duration_s, site_id, "
                          "has_profile, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)",
                {id, diver, json::serialize(body), ++numbers[diver], start * 1000, duration, siteId, start});
            insertSightings(server, id, diver, pickSightings(species, month, dice.whole(3, 6), dice), start);
        }
    }
    transaction.commit();
}

// The three handlers share a pattern: without a user they return at once, then they take the
// database lock and hold it for all their queries, so the parts of one answer describe the same
// state. The two site routes answer 404 when siteForViewer finds nothing for this viewer.
void registerSiteBoardRoutes(Server::Impl &s)
{
    s.route("GET", "/sites/:site/board", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::lock_guard lock(server.db.mutex());
        const std::optional<ViewedSite> site = siteForViewer(server, *user, ctx.params.at("site"));
        if (!site) {
            ctx.error(404, "Site not found");
            return;
        }
        // The server's clock is in seconds and started_ms in milliseconds, hence the factor of
        // 1000.
        const std::int64_t since = (server.now() - kBoardWindowDays * 86400) * 1000;
        const std::int64_t logs
            = server.db.one("SELECT COUNT(*) FROM dives WHERE site_id = ? AND started_ms >= ?", {site->id, since})
                  ->integer(0);
        // Counted without the window, unlike logs, so a diver's own count can be higher than
        // log_count. It is sent even when the totals are withheld.
        const std::int64_t own
            = server.db.one("SELECT COUNT(*) FROM dives WHERE site_id = ? AND owner_id = ?", {site->id, *user})
                  ->integer(0);
        // With 2 logs log_count is null and the taxa and band lists are sent empty; with 3 they
        // are filled. The keys are present either way, so the client can rely on the shape.
        const bool suppressed = logs < kBoardMinLogs;
        json::object board;
        board["window_days"] = kBoardWindowDays;
        board["k"] = kBoardMinLogs;
        board["suppressed"] = suppressed;
        board["log_count"] = suppressed ? json::value(nullptr) : json::value(logs);
        board["own_log_count"] = own;
        json::array taxa;
        json::array visibility;
        json::array water;
        if (!suppressed) {
            // Counts sightings per taxon inside the same window as the logs and keeps the top
            // eight; the scientific name settles equal counts.
            for (const DbRow &row : server.db.query(
                     "SELECT t.scientific_name, t.vernacular_nl, t.vernacular_en, t.kingdom, COUNT(*) FROM "
                     "dive_sightings s JOIN dives d ON d.id = s.dive_id JOIN taxa t ON t.id = s.taxon_id WHERE "
                     "d.site_id = ? AND d.started_ms >= ? GROUP BY t.id ORDER BY COUNT(*) DESC, t.scientific_name "
                     "LIMIT 8",
                     {site->id, since})) {
                taxa.push_back(json::object{{"scientific_name", row.text(0)},
                    {"vernacular_nl", row.isNull(1) ? json::value(nullptr) : json::value(row.text(1))},
                    {"vernacular_en", row.isNull(2) ? json::value(nullptr) : json::value(row.text(2))},
                    {"kingdom", row.text(3)}, {"count", row.integer(4)}});
            }
            std::vector<double> seen;
            std::vector<double> temperatures;
            for (const DbRow &row :
                server.db.query("SELECT json_extract(body, '$.visibility_m'), json_extract(body, '$.water_temp_c') "
                                "FROM dives WHERE site_id = ? AND started_ms >= ?",
                    {site->id, since})) {
                // json_extract gives NULL for a dive whose body lacks the value. Such a dive
                // counts as a log but not in the bands, so a band list can add up to less than
                // log_count.
                if (!row.isNull(0))
                    seen.push_back(row.real(0));
                if (!row.isNull(1))
                    temperatures.push_back(row.real(1));
            }
            // One probe inside each band, lowest first: 1 for "< 5 m", 6 for "5–10 m", and so on
            // up to 31 for "30 m+". The temperature probes below follow waterBand in the same way.
            visibility = bandsJson(countBands(seen, visibilityBand, {1, 6, 11, 21, 31}));
            water = bandsJson(countBands(temperatures, waterBand, {5, 11, 16, 21, 26, 29}));
        }
        board["top_taxa"] = std::move(taxa);
        board["visibility_bands"] = std::move(visibility);
        board["water_temp_bands"] = std::move(water);
        // The diver's own buddies who logged the site, whatever the window.
        json::array buddies;
        // A buddy link can have been started from either side, so the CASE picks whichever end is
        // not the viewer; links that are not accepted are ignored. Numbered parameters let the
        // viewer's id be bound once and used three times. The buddies with the most dives come
        // first.
        for (const DbRow &row : server.db.query(
                 "SELECT d.owner_id, COUNT(*), MAX(d.started_ms) FROM dives d WHERE d.site_id = ?1 AND d.owner_id "
                 "IN (SELECT CASE WHEN b.inviter_id = ?2 THEN b.invitee_id ELSE b.inviter_id END FROM buddy_links b "
                 "WHERE b.status = 'accepted' AND (b.inviter_id = ?2 OR b.invitee_id = ?2)) GROUP BY d.owner_id "
                 "ORDER BY COUNT(*) DESC, d.owner_id",
                 {site->id, *user})) {
            // Takes the first name that is not blank: the display name, then first and last name
            // joined, then the email. TRIM and NULLIF turn empty or all-space text into NULL so
            // COALESCE moves on, and a missing last name still leaves the first name alone.
            const auto name = server.db.one(
                "SELECT COALESCE(NULLIF(TRIM(display_name), ''), NULLIF(TRIM(COALESCE(first_name, '') || ' ' || "
                "COALESCE(last_name, '')), ''), email) FROM users WHERE id = ?",
                {row.text(0)});
            buddies.push_back(json::object{{"display_name", name ? name->text(0) : std::string()},
                {"dive_count", row.integer(1)}, {"last_started_at", isoInstant(row.integer(2) / 1000)}});
        }
        board["buddies"] = std::move(buddies);
        ctx.json(200, board);
    });

    s.route("GET", "/sites/:site/season", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        std::lock_guard lock(server.db.mutex());
        const std::optional<ViewedSite> site = siteForViewer(server, *user, ctx.params.at("site"));
        if (!site) {
            ctx.error(404, "Site not found");
            return;
        }
        std::map<int, std::pair<std::optional<double>, std::optional<double>>> climate;
        // Fresh water and sites without a position get no climate, as the normals used here are
        // those of the sea. The nearest place must also lie within the limit; otherwise the map
        // stays empty and climate_source is null.
        if (site->latitude && !site->fresh) {
            if (const auto nearest = nearestPlace(server, *site->latitude, *site->longitude);
                nearest && nearest->second < 150000)
                climate = climateOf(server, {nearest->first.text(3)});
        }
        json::object season = seasonJson(server, *user, SeasonScope{{site->id}}, climate);
        season["radius_km"] = 0;
        ctx.json(200, season);
    });

    // The season of every site in a box that the diver may see: own and
    // shared sites and the catalogue's; climate from the gazetteer's places
    // in the box. A box wider or taller than the span answers "too_wide".
    s.route("GET", "/globe/season", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string text = ctx.query("bbox");
        const std::optional<std::array<double, 4>> box = parseBox(text);
        if (!box) {
            ctx.error(422, "bbox must be west,south,east,north");
            return;
        }
        const auto [west, south, east, north] = *box;
        // Checked before the lock and the queries, so a box over the whole globe costs nothing.
        // Exactly 40 degrees still passes. This answer carries just too_wide and the box, without
        // the other keys of a season.
        if (east - west > kSeasonMaxSpanDegrees || north - south > kSeasonMaxSpanDegrees) {
            ctx.json(200, json::object{{"too_wide", true}, {"bbox", text}});
            return;
        }
        std::lock_guard lock(server.db.mutex());
        SeasonScope scope;
        // The SQL asks for latitudes before longitudes, so the order differs from the west, south,
        // east, north of the box.
        const std::vector<DbValue> inBox{south, north, west, east};
        std::vector<DbValue> visible{south, north, west, east, *user, *user};
        for (const DbRow &row : server.db.query(
                 "SELECT s.id FROM sites s WHERE s.latitude BETWEEN ? AND ? AND s.longitude BETWEEN ? AND ? AND "
                 "(s.owner_id = ? OR EXISTS (SELECT 1 FROM shares sh WHERE sh.kind = 'site' AND sh.target_id = "
                 "s.id AND sh.owner_id = s.owner_id AND sh.grantee_id = ?)) ORDER BY s.id",
                 visible))
            scope.siteIds.push_back(row.text(0));
        // A table name cannot be bound as a parameter, so it is joined into the SQL from this
        // fixed list. Catalogue sites without a single dive are left out, as they could add
        // nothing to the season and would only lengthen the IN list.
        for (const char *table : {"catalog_sites", "catalog_coast_sites"}) {
            for (const DbRow &row : server.db.query(std::string("SELECT id FROM ") + table
                         + " WHERE lat BETWEEN ? AND ? AND lon BETWEEN ? AND ? AND EXISTS (SELECT 1 FROM dives d "
                           "WHERE d.site_id = "
                         + table + ".id) ORDER BY id",
                     inBox))
                scope.siteIds.push_back(row.text(0));
        }
        std::vector<std::string> climates;
        // DISTINCT makes a climate area count once in the average, however many of its places lie
        // in the box.
        for (const DbRow &row : server.db.query("SELECT DISTINCT climate FROM gazetteer WHERE lat BETWEEN ? AND ? AND "
                                                "lon BETWEEN ? AND ? ORDER BY climate",
                 inBox))
            climates.push_back(row.text(0));
        // A box without a gazetteer place, such as open sea, falls back on the place nearest its
        // centre, within the same limit as the season of one site. Failing that, the season has no
        // climate.
        if (climates.empty()) {
            if (const auto nearest = nearestPlace(server, (south + north) / 2, (west + east) / 2);
                nearest && nearest->second < 150000)
                climates.push_back(nearest->first.text(3));
        }
        // The scope may be empty here; seasonJson then skips its queries and still returns the
        // full set of keys, with the climate if there is one.
        json::object season = seasonJson(server, *user, scope, climateOf(server, climates));
        season["bbox"] = text;
        ctx.json(200, season);
    });
}

} // namespace localapi
