// The public directory of dive centres: GET /operators/directory/search.
//
// The directory is one shared table, seeded once with dive centres at real
// diving places (the names, numbers and web addresses are the local server's
// own stand-ins). Accounts without the "operators_directory" flag get 404,
// as from a service without the directory.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <cmath>

namespace localapi {

namespace {

// Fills one shared SQL table from a compiled-in array, searches it for signed-in users and copies
// a chosen entry into a user's own operators. Registration runs the migration before it adds the
// routes, so both handlers find the table in place. Each handler asks for the user first, then for
// the account's flag, and looks at the request after that. Search folds the query, the names and
// the cities in the same way, compares plain bytes, sorts the hits and cuts the list at 25.
// Adoption reads the same table but writes only to operators, so the shared rows stay as seeded.
constexpr const char *directoryAttribution = "Kestrovane local directory";

// The entries below fill this aggregate by position, so the field order is part of the data:
// swapping two text fields would still compile and would seed the wrong columns.
struct Centre
{
    // None of these may be null, because the migration builds a std::string from each one.
    const char *id, *name, *address, *city, *countryCode, *phone, *website, *email, *agency;
    // Decimal degrees, north and east positive: Kralendijk at 12.1496, -68.2766 lies north of the
    // equator and west of Greenwich.
    double lat, lon;
    // Passed on to the client as a mark; it has no influence on the order of search results.
    bool suggested;
};

// Real places divers travel to; every entry has an address, city, phone and
// web address so the adopt sheet shows a full record.
constexpr Centre centres[] = {
    {"dir-dahab-lighthouse", "Lighthouse Reef Divers", "Masbat Bay promenade 12", "Dahab", "EG", "+20 69 364 0101",
        "https://lighthouse-reef-divers.example", "info@lighthouse-reef-divers.example", "PADI", 28.4969, 34.5193,
        true},
    {"dir-dahab-bluehole", "Blue Hole Dive Base", "Road to Blue Hole, km 6", "Dahab", "EG", "+20 69 364 0202",
        "https://bluehole-divebase.example", "hello@bluehole-divebase.example", "SSI", 28.5720, 34.5370, false},
    {"dir-sharm-naama", "Naama Bay Diving Centre", "King of Bahrain Street 3", "Sharm el-Sheikh", "EG",
        "+20 69 360 0303", "https://naama-diving.example", "dive@naama-diving.example", "PADI", 27.9139, 34.3299,
        false},
    {"dir-hurghada-giftun", "Giftun Island Divers", "Sheraton Road 45", "Hurghada", "EG", "+20 65 344 0404",
        "https://giftun-divers.example", "info@giftun-divers.example", "SSI", 27.2290, 33.8380, false},
    {"dir-marsaalam-elphinstone", "Elphinstone Dive Lodge", "Coastal Road, km 16 north", "Marsa Alam", "EG",
        "+20 65 375 0505", "https://elphinstone-lodge.example", "lodge@elphinstone-lodge.example", "PADI", 25.1840,
        34.8400, false},
    {"dir-bonaire-kralendijk", "Kralendijk Shore Diving", "Kaya Grandi 20", "Kralendijk", "BQ", "+599 717 0606",
        "https://kralendijk-shore.example", "shore@kralendijk-shore.example", "PADI", 12.1496, -68.2766, true},
    {"dir-bonaire-klein", "Klein Bonaire Reef Centre", "Kaya Gobernador N. Debrot 71", "Kralendijk", "BQ",
        "+599 717 0707", "https://kleinbonaire-reef.example", "reef@kleinbonaire-reef.example", "SSI", 12.1710,
        -68.2890, false},
    {"dir-curacao-playakalki", "Playa Kalki Dive Centre", "Playa Kalki 1", "Westpunt", "CW", "+599 9 864 0808",
        "https://playakalki-dive.example", "info@playakalki-dive.example", "PADI", 12.3720, -69.1580, false},
    {"dir-cozumel-palancar", "Palancar Drift Divers", "Avenida Rafael E. Melgar 301", "San Miguel de Cozumel", "MX",
        "+52 987 872 0909", "https://palancar-drift.example", "drift@palancar-drift.example", "PADI", 20.5050, -86.9500,
        false},
    {"dir-playa-cenote", "Cenote & Reef Playa", "Calle 10 Norte 150", "Playa del Carmen", "MX", "+52 984 873 1010",
        "https://cenote-reef.example", "buceo@cenote-reef.example", "SSI", 20.6300, -87.0720, false},
    {"dir-utila-whaleshark", "Utila Whale Shark Divers", "Main Street, East End", "Utila", "HN", "+504 2425 1111",
        "https://utila-whaleshark.example", "info@utila-whaleshark.example", "PADI", 16.0990, -86.8900, false},
    {"dir-tulamben-liberty", "Liberty Wreck Dive Resort", "Jalan Raya Tulamben 8", "Tulamben", "ID", "+62 363 23 1212",
        "https://liberty-wreck.example", "dive@liberty-wreck.example", "PADI", -8.2760, 115.5930, true},
    {"dir-amed-jemeluk", "Jemeluk Bay Divers", "Jalan Amed-Culik 4", "Amed", "ID", "+62 363 23 1313",
        "https://jemeluk-divers.example", "halo@jemeluk-divers.example", "SSI", -8.3380, 115.6590, false},
    {"dir-lembongan-manta", "Manta Point Lembongan", "Jungutbatu Beach 2", "Nusa Lembongan", "ID", "+62 366 559 1414",
        "https://manta-lembongan.example", "manta@manta-lembongan.example", "PADI", -8.6820, 115.4490, false},
    {"dir-puertogaleria-sabang", "Sabang Beach Dive Centre", "Sabang Beach Road", "Puerto Galera", "PH",
        "+63 43 287 1515", "https://sabang-dive.example", "info@sabang-dive.example", "PADI", 13.5210, 120.9720, false},
    {"dir-moalboal-sardine", "Sardine Run Moalboal", "Panagsama Beach", "Moalboal", "PH", "+63 32 474 1616",
        "https://sardine-run.example", "hello@sardine-run.example", "SSI", 9.9440, 123.3710, false},
    {"dir-kohtao-sairee", "Sairee Beach Dive School", "Sairee Beach 9/2", "Koh Tao", "TH", "+66 77 456 1717",
        "https://sairee-dive.example", "dive@sairee-dive.example", "PADI", 10.1020, 99.8270, true},
    {"dir-kohtao-chalok", "Chalok Bay Divers", "Chalok Baan Kao 14", "Koh Tao", "TH", "+66 77 456 1818",
        "https://chalok-divers.example", "info@chalok-divers.example", "SSI", 10.0690, 99.8280, false},
    {"dir-khaolak-similan", "Similan Liveaboard Base", "Phetkasem Road 26/4", "Khao Lak", "TH", "+66 76 485 1919",
        "https://similan-base.example", "trips@similan-base.example", "PADI", 8.6390, 98.2500, false},
    {"dir-cairns-reef", "Outer Reef Dive Cairns", "Spence Street 122", "Cairns", "AU", "+61 7 4041 2020",
        "https://outerreef-cairns.example", "reef@outerreef-cairns.example", "PADI", -16.9230, 145.7740, false},
    {"dir-maafushi-atoll", "South Malé Atoll Divers", "Maafushi harbour front", "Maafushi", "MV", "+960 664 2121",
        "https://southmale-divers.example", "atoll@southmale-divers.example", "PADI", 3.9420, 73.4900, false},
    {"dir-semporna-sipadan", "Sipadan Gate Divers", "Jalan Kastam, Semporna", "Semporna", "MY", "+60 89 781 2222",
        "https://sipadan-gate.example", "permits@sipadan-gate.example", "SSI", 4.4820, 118.6120, false},
    {"dir-nungwi-mnemba", "Mnemba Atoll Dive Centre", "Nungwi Beach Road", "Nungwi", "TZ", "+255 24 224 2323",
        "https://mnemba-dive.example", "karibu@mnemba-dive.example", "PADI", -5.7270, 39.2960, false},
    {"dir-tenerife-cristianos", "Los Cristianos Dive Club", "Avenida Juan Carlos I, 30", "Los Cristianos", "ES",
        "+34 922 79 2424", "https://cristianos-dive.example", "buceo@cristianos-dive.example", "SSI", 28.0490, -16.7170,
        false},
    {"dir-estartit-medes", "Centre d'Immersió Illes Medes", "Passeig Marítim 52", "L'Estartit", "ES", "+34 972 75 2525",
        "https://illes-medes.example", "info@illes-medes.example", "CMAS", 42.0530, 3.2010, true},
    {"dir-cabodepalos-hormigas", "Buceo Cabo de Palos Hormigas", "Paseo de la Barra 7", "Cabo de Palos", "ES",
        "+34 968 56 2626", "https://cabo-hormigas.example", "buceo@cabo-hormigas.example", "FEDAS", 37.6330, -0.6950,
        false},
    {"dir-hyeres-porquerolles", "Plongée Côte d'Azur Porquerolles", "Port de Porquerolles", "Hyères", "FR",
        "+33 4 94 58 2727", "https://plongee-porquerolles.example", "contact@plongee-porquerolles.example", "FFESSM",
        43.0010, 6.2040, false},
    {"dir-gozo-xlendi", "Xlendi Bay Diving", "Triq ix-Xatt 15", "Xlendi", "MT", "+356 2155 2828",
        "https://xlendi-diving.example", "info@xlendi-diving.example", "PADI", 36.0290, 14.2160, false},
    {"dir-madeira-canico", "Caniço Marine Reserve Divers", "Rua Robert Baden Powell 3", "Caniço", "PT",
        "+351 291 93 2929", "https://canico-divers.example", "mergulho@canico-divers.example", "PADI", 32.6440,
        -16.8370, false},
    {"dir-azores-pico", "Pico Blue Shark Divers", "Rua do Cais 4", "Madalena do Pico", "PT", "+351 292 62 3030",
        "https://pico-blueshark.example", "azores@pico-blueshark.example", "SSI", 38.5360, -28.5290, false},
    {"dir-zeeland-scharendijke", "Duikcentrum Scharendijke", "Kerkweg 30", "Scharendijke", "NL", "+31 111 67 3131",
        "https://duiken-scharendijke.example", "info@duiken-scharendijke.example", "NOB", 51.7350, 3.8460, true},
    {"dir-zeeland-zierikzee", "Oosterschelde Duikbasis Zierikzee", "Havenpark 11", "Zierikzee", "NL", "+31 111 41 3232",
        "https://oosterschelde-duikbasis.example", "duiken@oosterschelde-duikbasis.example", "NOB", 51.6480, 3.9190,
        false},
    {"dir-vinkeveen-plassen", "Duikschool Vinkeveense Plassen", "Herenweg 144", "Vinkeveen", "NL", "+31 297 26 3333",
        "https://vinkeveen-duikschool.example", "les@vinkeveen-duikschool.example", "PADI", 52.2170, 4.9330, false},
    {"dir-hemmoor-kreidesee", "Tauchbasis Kreidesee Hemmoor", "Zum Kreidesee 1", "Hemmoor", "DE", "+49 4771 3434",
        "https://kreidesee-tauchbasis.example", "tauchen@kreidesee-tauchbasis.example", "VDST", 53.6960, 9.1450, false},
    {"dir-plymouth-sound", "Plymouth Sound Divers", "Sutton Harbour, Lockyers Quay", "Plymouth", "GB",
        "+44 1752 35 3535", "https://plymouthsound-divers.example", "dive@plymouthsound-divers.example", "BSAC",
        50.3660, -4.1340, false},
};

// Can run again on a filled database: the table is created only if absent, and rows whose id
// exists are left alone. A changed entry in the array therefore does not reach a database that
// already holds its id, and a removed entry stays there.
void migrateDirectory(Server::Impl &server)
{
    // Position is NOT NULL, so search reads it without a test. The contact columns may be NULL
    // although the seed fills them all, which is why readers go through optText, optionalText or
    // isNull.
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS operator_directory (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  address TEXT,
  city TEXT,
  country_code TEXT,
  phone TEXT,
  website TEXT,
  email TEXT,
  agency TEXT,
  lat REAL NOT NULL,
  lon REAL NOT NULL,
  suggested INTEGER NOT NULL DEFAULT 0,
  attribution TEXT NOT NULL DEFAULT ''
);
)SQL");
    // Held over the whole loop, so code that takes the same mutex does not see a half-filled
    // directory.
    std::lock_guard lock(server.db.mutex());
    for (const Centre &c : centres) {
        // The values follow the column list one for one, thirteen of each. The bool goes in as 1
        // or 0, which search reads back with != 0.
        server.db.run("INSERT OR IGNORE INTO operator_directory(id, name, address, city, country_code, phone, website, "
                      "email, agency, lat, lon, suggested, attribution) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {std::string(c.id), std::string(c.name), std::string(c.address), std::string(c.city),
                std::string(c.countryCode), std::string(c.phone), std::string(c.website), std::string(c.email),
                std::string(c.agency), c.lat, c.lon, std::int64_t(c.suggested ? 1 : 0),
                std::string(directoryAttribution)});
    }
}

} // namespace

// Decodes one UTF-8 code point at text[i] and moves i past it; a broken
// sequence is read as its first byte.
static char32_t nextCodePoint(const std::string &text, size_t &i)
{
    // Without the cast, a platform with signed char would see 0xC3 as negative, and the test below
    // 0x80 would take it for ASCII.
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    // The leading one bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2
    // >> 4 is 0xE, so three. A stray continuation byte (0x80 to 0xBF) fits no pattern and counts
    // as one.
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // The second test catches a sequence cut off by the end of the text, so the loop below cannot
    // read past it. The caller must pass an i inside the text.
    if (length == 1 || i + size_t(length) > text.size()) {
        ++i;
        return lead;
    }
    // Keeps only the payload bits of the first byte: for length 2 the mask is 0xFF >> 3 = 0x1F,
    // and 0xC3 leaves 3.
    char32_t cp = lead & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
        // Continuation bytes look like 10xxxxxx. On any other byte i moves by one only, so in C3
        // 41 the "A" is still decoded on the next call.
        if ((byte(i + size_t(k)) & 0xC0) != 0x80) {
            ++i;
            return lead;
        }
        // Six bits per byte: for "é" (C3 A9) this is 3 << 6 | 0x29 = 0xE9.
        cp = (cp << 6) | (byte(i + size_t(k)) & 0x3F);
    }
    i += size_t(length);
    return cp;
}

// Lower case without accents, so "plongee" finds "Plongée" and "CÔTE" finds "côte".
std::string folded(const std::string &text)
{
    // U+00C0 to U+00FF with their base letters ('\0' for signs that stay as they are).
    static const char latin1[] = "aaaaaaaceeeeiiii"
                                 "dnooooo\0ouuuuyts"
                                 "aaaaaaaceeeeiiii"
                                 "dnooooo\0ouuuuyty";
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // nextCodePoint moves i, and the last branch needs the original bytes from here.
        const size_t start = i;
        // A broken lead byte comes back as its own value and then folds like the Latin-1 letter of
        // that number: a lone 0xE9 gives "e".
        const char32_t cp = nextCodePoint(text, i);
        // Only ASCII reaches tolower, which keeps its argument in the range the function accepts.
        if (cp < 0x80) {
            out += char(std::tolower(int(cp)));
        } else if (cp >= 0xC0 && cp <= 0xFF && latin1[cp - 0xC0] != '\0') {
            // Both cases share a base letter: "É" (0xC9) is index 9 and "é" (0xE9) index 41, and
            // both entries are 'e'. The signs × and ÷ hold '\0' and fall through to the plain
            // copy.
            out += latin1[cp - 0xC0];
            if (cp == 0xDF)
                out += 's'; // ß is ss
            else if (cp == 0xC6 || cp == 0xE6)
                out += 'e'; // æ is ae
        } else if (cp >= 0x100 && cp <= 0x17F) {
            // Latin Extended-A pairs an upper and a lower form of one base letter.
            static const char extendedA[] = "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiiiiijjkkklllllll"
                                            "lllnnnnnnnnnoooooooorrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
            // Position in the table, one letter for each code point: "č" is U+010D, index 13, the
            // last of the eight c's after six a's.
            const size_t index = cp - 0x100;
            // The terminating zero is not part of the table, hence the - 1. An index past its end
            // gives '?' instead of a read outside the array.
            out += index < sizeof extendedA - 1 ? extendedA[index] : '?';
        } else {
            // Everything else keeps its bytes and with them its case, so Greek or Cyrillic text
            // matches only when written in the same case.
            out.append(text, start, i - start);
        }
    }
    return out;
}

// Great-circle distance by the haversine formula on a sphere, from degrees to metres. One degree
// of latitude comes to about 111,195 m.
double distanceMeters(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double earthRadius = 6371000.0;
    constexpr double rad = 3.14159265358979323846 / 180.0;
    const double dLat = (lat2 - lat1) * rad;
    // Needs no wrapping at the date line: from 179.5 to -179.5 the difference is -359 degrees, and
    // the squared sine of half of it equals that of half a degree.
    const double dLon = (lon2 - lon1) * rad;
    // Runs from 0 for the same point to 1 for opposite points on the globe.
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root slightly above 1, where asin gives NaN; a NaN distance would
    // upset the ordering that the search sort depends on.
    return 2 * earthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

// Gives a finite number or nothing. A blank value and a malformed one look the same to the caller,
// so search answers without distances instead of refusing the request.
std::optional<double> queryNumber(const Ctx &ctx, const char *name)
{
    // stod skips leading spaces but stops at trailing ones, which would then fail the length test
    // below.
    const std::string text = trimmed(ctx.query(name));
    if (text.empty())
        return std::nullopt;
    try {
        size_t used = 0;
        const double value = std::stod(text, &used);
        // stod is content with a leading number: "28.5abc" yields 28.5 with used = 4 of 7 and is
        // turned down here. "nan" and "inf" parse completely, so they need the second test.
        if (used != text.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    } catch (const std::exception &) {
        // stod throws for text without a number, such as "abc", and for values out of range, such
        // as "1e999".
        return std::nullopt;
    }
}

namespace {

// Says yes only to a JSON true under the flag's name. An unknown user, unreadable flags, a missing
// key, 1 or "true" all count as no.
bool directoryEnabled(Server::Impl &server, const std::string &user)
{
    // Read on every request, so a changed flag counts from the next call on.
    const auto row = server.db.one("SELECT flags FROM users WHERE id = ?", {user});
    if (!row)
        return false;
    boost::system::error_code ec;
    // This overload reports bad JSON through ec instead of throwing out of the handler.
    const json::value flags = json::parse(row->text(0), ec);
    if (ec || !flags.is_object())
        return false;
    const json::value *flag = flags.get_object().if_contains("operators_directory");
    // The order matters: if_contains gives null for a missing key, and get_bool requires that the
    // value is a bool.
    return flag && flag->is_bool() && flag->get_bool();
}

// Turns SQL NULL into JSON null, so the key stays in the answer even when the centre lacks that
// detail.
json::value optionalText(const DbRow &row, size_t i)
{
    if (row.isNull(i))
        return nullptr;
    return json::value(row.text(i));
}

} // namespace

// The migration has to come first, since the handlers query operator_directory without checking
// that it exists.
void registerDirectoryRoutes(Server::Impl &s)
{
    migrateDirectory(s);

    s.route("GET", "/operators/directory/search", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // Stands before the parameter checks, so an account without the flag gets 404 even for a
        // bad query; a 422 would give away that the route exists.
        if (!directoryEnabled(server, *user)) {
            ctx.error(404, "not found");
            return;
        }
        const std::string query = folded(trimmed(ctx.query("q")));
        // Counts bytes after folding, not letters as typed: "é" becomes "e" and is refused, while
        // "ß" becomes "ss" and passes.
        if (query.size() < 2) {
            ctx.error(422, "q needs at least two characters");
            return;
        }
        // Optional: when empty, it filters nothing.
        const std::string country = trimmed(ctx.query("country_code"));
        // Only a usable pair counts. With lat or lon alone the search runs as if no position had
        // been sent.
        const std::optional<double> lat = queryNumber(ctx, "lat");
        const std::optional<double> lon = queryNumber(ctx, "lon");

        // Keeps the sort keys beside the finished JSON, so the comparison need not look them up in
        // the object.
        struct Found
        {
            json::object entry;
            // Stays 0 without a position, in which case the sort does not look at it.
            double distance;
            // Folded, so that accented and capital letters sort with their base letters.
            std::string sortName;
        };
        std::vector<Found> found;
        // Centres the diver already has in the logbook, by name.
        std::vector<std::pair<std::string, std::string>> own;
        // Loaded once before the loop, as pairs of folded name and operator id, which saves a
        // query for each hit.
        for (const DbRow &row : server.db.query("SELECT id, name FROM operators WHERE owner_id = ?", {*user}))
            own.emplace_back(folded(row.text(1)), row.text(0));
        // Reads the whole directory and filters here, because SQLite's LIKE does not ignore
        // accents. The column numbers used below are positions in this list, for example 3 for
        // city, 9 and 10 for lat and lon, 12 for attribution.
        for (const DbRow &row : server.db.query("SELECT id, name, address, city, country_code, phone, website, email, "
                                                "agency, lat, lon, suggested, attribution FROM operator_directory")) {
            const std::string name = row.text(1);
            // A NULL city becomes empty text, which cannot contain a query of two bytes or more.
            const std::string city = row.optText(3).value_or(std::string());
            // A hit anywhere in the name or the city is enough: "dahab" finds centres by their
            // city though their names lack the word. Address and agency are not searched.
            if (folded(name).find(query) == std::string::npos && folded(city).find(query) == std::string::npos)
                continue;
            // Compares the whole code without regard to case, so "eg" fits "EG". A row without a
            // country drops out once a filter is given.
            if (!country.empty() && lower(row.optText(4).value_or(std::string())) != lower(country))
                continue;
            json::object o;
            o["id"] = row.text(0);
            o["kind"] = "dive_centre";
            o["name"] = name;
            o["lat"] = row.real(9);
            o["lon"] = row.real(10);
            double distance = 0;
            // Without a position the key distance_m is left out altogether, unlike the text
            // fields, which are then null.
            if (lat && lon) {
                // Rounded to whole metres, so centres less than a metre apart can tie and fall
                // back to the name order.
                distance = std::round(distanceMeters(*lat, *lon, row.real(9), row.real(10)));
                o["distance_m"] = distance;
            }
            o["address"] = optionalText(row, 2);
            o["city"] = optionalText(row, 3);
            o["country_code"] = optionalText(row, 4);
            o["phone"] = optionalText(row, 5);
            o["website"] = optionalText(row, 6);
            o["email"] = optionalText(row, 7);
            o["agency"] = optionalText(row, 8);
            // The table has no column for this, so it is null for each entry.
            o["opening_hours"] = nullptr;
            o["confidence"] = 0.9;
            o["suggested"] = row.integer(11) != 0;
            const std::string key = folded(name);
            // Matches by equal folded name, not by directory id: an adopted centre that the user
            // renames no longer matches, while an own operator of the same name does. The lambda's
            // o is a pair and hides the JSON object o.
            const auto match = std::find_if(own.begin(), own.end(), [&](const auto &o) { return o.first == key; });
            o["already_in_logbook"] = match != own.end();
            o["operator_id"] = match != own.end() ? json::value(match->second) : json::value(nullptr);
            o["attribution"] = row.text(12);
            o["sources"] = json::array{json::object{{"provider", "local"}, {"id", row.text(0)}}};
            o["photo_url"] = "/globe/photos/centre-" + row.text(0) + ".png";
            // Moves the object away, so every field has to be set before this line.
            found.push_back({std::move(o), distance, folded(name)});
        }
        // With a position the nearest comes first and the name breaks ties; without one the name
        // alone decides. Entries equal in both keep the order of the query.
        std::stable_sort(found.begin(), found.end(), [&](const Found &a, const Found &b) {
            if (lat && lon && a.distance != b.distance)
                return a.distance < b.distance;
            return a.sortName < b.sortName;
        });
        json::array items;
        // The cut comes after the sort, so it drops the farthest or last-named hits and not those
        // that happen to stand late in the table.
        for (size_t i = 0; i < found.size() && i < 25; ++i)
            items.push_back(std::move(found[i].entry));
        ctx.json(200,
            json::object{{"items", std::move(items)}, {"stale", false}, {"attribution", directoryAttribution},
                {"disabled", false}});
    });

    // Takes a directory centre into the diver's logbook: with its address,
    // place, country and contact details, or ("name_only") with its name
    // alone. Answers 200 with the new own school as the operator list writes
    // it ("operator") and "created".
    s.route("POST", "/operators/adopt", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // The same gate as in search, so the two routes appear and vanish together for an account.
        if (!directoryEnabled(server, *user)) {
            ctx.error(404, "not found");
            return;
        }
        const std::optional<json::object> body = ctx.jsonBody();
        if (!body)
            return;
        const json::value *directoryId = body->if_contains("directory_id");
        // Presence and type are tested before get_string below, which requires a string.
        if (!directoryId || !directoryId->is_string()) {
            ctx.error(422, "directory_id is required");
            return;
        }
        const json::value *nameOnlyValue = body->if_contains("name_only");
        // Anything but a JSON true, a missing key included, means the full record.
        const bool nameOnly = nameOnlyValue && nameOnlyValue->is_bool() && nameOnlyValue->get_bool();
        // Held from the lookup to the answer, so the insert and the read-back run as one unit for
        // all code that takes this mutex.
        std::lock_guard lock(server.db.mutex());
        // The columns stand in the order in which the insert below takes them, so index i here is
        // also the argument of text(i).
        const auto centre = server.db.one(
            "SELECT name, address, city, country_code, email, phone, website FROM operator_directory WHERE id = ?",
            {std::string(directoryId->get_string())});
        if (!centre) {
            ctx.error(404, "Dive centre not found");
            return;
        }
        // The copy gets an id of its own and keeps no reference to the directory entry; search
        // recognises it later by name.
        const std::string id = randomUuid();
        // Gives SQL NULL for a missing detail, and for every detail when name_only is set. The
        // name is read past this helper, so it is kept either way.
        const auto text
            = [&](size_t i) { return nameOnly || centre->isNull(i) ? DbValue(nullptr) : DbValue(centre->text(i)); };
        // The directory's country_code goes into the column country. The position is not carried
        // over.
        server.db.run("INSERT INTO operators(id, owner_id, name, address, city, country, email, phone, website, "
                      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id, *user, centre->text(0), text(1), text(2), text(3), text(4), text(5), text(6), server.now()});
        // Dereferenced without a test: the row was inserted just above under the same lock.
        ctx.json(200, json::object{{"operator", *operatorObject(server, *user, id)}, {"created", true}});
    });
}

} // namespace localapi
