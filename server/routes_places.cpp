// Places and weather for the editors: GET /meteo/geocode, /meteo/reverse and
// /meteo/air-temp, and the directory's centres near a position,
// GET /operators/directory/nearby.
//
// The gazetteer holds real places of the world's dive regions (towns, bays,
// reefs and the demo logbook's sites); the climate table holds monthly mean
// air and sea-surface temperatures per climate area, with no sea value for
// lakes, quarries and cenotes, which answer "air-fallback".

#include "server_internal.h"
#include "text.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace localapi {

namespace {

// One row of the seed data for the gazetteer table. The climate text is the only link to the
// climate table: it has to equal the key of a Climate entry letter for letter, and nothing checks
// that at build time. A key with no match still inserts, but /meteo/air-temp then answers a null
// temperature near that place.
struct Place
{
    const char *label, *countryCode, *region, *climate;
    double lat, lon;
};

// Labels must be unique, since the label is the table's primary key and a second row with the same
// one is dropped on insert without an error. The order of rows and the region groups carry no
// meaning, because the queries sort by label or by distance. South and west are negative, and the
// values follow the field order of Place, so latitude comes before longitude.
constexpr Place places[] = {
    // Egypt, Red Sea
    {"Dahab", "EG", "South Sinai", "red-sea-north", 28.5091, 34.5136},
    {"Blue Hole, Dahab", "EG", "South Sinai", "red-sea-north", 28.5720, 34.5370},
    {"Masbat Bay, Dahab", "EG", "South Sinai", "red-sea-north", 28.4985, 34.5180},
    {"Mashraba, Dahab", "EG", "South Sinai", "red-sea-north", 28.4880, 34.5160},
    {"Sharm el-Sheikh", "EG", "South Sinai", "red-sea-north", 27.9158, 34.3299},
    {"Ras Mohammed", "EG", "South Sinai", "red-sea-north", 27.7330, 34.2540},
    {"Shaab Ali", "EG", "Red Sea", "red-sea-north", 27.8140, 33.9210},
    {"Abu Nuhas", "EG", "Red Sea", "red-sea-north", 27.5780, 33.9250},
    {"Hurghada", "EG", "Red Sea", "red-sea-north", 27.2579, 33.8116},
    {"El Gouna", "EG", "Red Sea", "red-sea-north", 27.3942, 33.6782},
    {"Safaga", "EG", "Red Sea", "red-sea-north", 26.7292, 33.9365},
    {"El Quseir", "EG", "Red Sea", "red-sea-south", 26.1015, 34.2806},
    {"Brothers Islands", "EG", "Red Sea", "red-sea-south", 26.3110, 34.8460},
    {"Marsa Alam", "EG", "Red Sea", "red-sea-south", 25.0676, 34.8790},
    {"Elphinstone Reef", "EG", "Red Sea", "red-sea-south", 25.3100, 34.8620},
    {"Daedalus Reef", "EG", "Red Sea", "red-sea-south", 24.9250, 35.8700},
    {"Hamata", "EG", "Red Sea", "red-sea-south", 24.2806, 35.3300},
    {"Aqaba", "JO", "Aqaba", "red-sea-north", 29.5267, 35.0078},
    {"Eilat", "IL", "Southern District", "red-sea-north", 29.5577, 34.9519},
    {"Port Sudan", "SD", "Red Sea", "red-sea-south", 19.6158, 37.2164},
    // Caribbean
    {"Kralendijk", "BQ", "Bonaire", "caribbean-south", 12.1443, -68.2655},
    {"Salt Pier, Bonaire", "BQ", "Bonaire", "caribbean-south", 12.0840, -68.2840},
    {"Klein Bonaire", "BQ", "Bonaire", "caribbean-south", 12.1600, -68.3100},
    {"Rincon", "BQ", "Bonaire", "caribbean-south", 12.2333, -68.3333},
    {"Lac Bay", "BQ", "Bonaire", "caribbean-south", 12.1030, -68.2280},
    {"Willemstad", "CW", "Curaçao", "caribbean-south", 12.1091, -68.9316},
    {"Westpunt", "CW", "Curaçao", "caribbean-south", 12.3720, -69.1580},
    {"Oranjestad", "AW", "Aruba", "caribbean-south", 12.5240, -70.0270},
    {"San Miguel de Cozumel", "MX", "Quintana Roo", "caribbean-west", 20.5083, -86.9458},
    {"Playa del Carmen", "MX", "Quintana Roo", "caribbean-west", 20.6296, -87.0739},
    {"Tulum", "MX", "Quintana Roo", "cenotes", 20.2114, -87.4654},
    {"Dos Ojos", "MX", "Quintana Roo", "cenotes", 20.3270, -87.3910},
    {"Cenote Angelita", "MX", "Quintana Roo", "cenotes", 20.1376, -87.5773},
    {"Belize City", "BZ", "Belize", "caribbean-west", 17.5046, -88.1962},
    {"Lighthouse Reef", "BZ", "Belize", "caribbean-west", 17.3160, -87.5350},
    {"Ambergris Caye", "BZ", "Belize", "caribbean-west", 17.9214, -87.9611},
    {"Utila", "HN", "Bay Islands", "caribbean-west", 16.0950, -86.9290},
    {"Roatán", "HN", "Bay Islands", "caribbean-west", 16.3298, -86.5300},
    {"Grand Cayman", "KY", "Cayman Islands", "caribbean-west", 19.3133, -81.2546},
    {"Bloody Bay, Little Cayman", "KY", "Cayman Islands", "caribbean-west", 19.6900, -80.0700},
    {"Key Largo", "US", "Florida", "florida-keys", 25.0865, -80.4473},
    {"Key West", "US", "Florida", "florida-keys", 24.5551, -81.7800},
    {"Nassau", "BS", "New Providence", "caribbean-west", 25.0443, -77.3504},
    {"Soufrière", "LC", "Saint Lucia", "caribbean-south", 13.8560, -61.0570},
    {"Roseau", "DM", "Dominica", "caribbean-south", 15.3010, -61.3870},
    // Europe
    {"Zierikzee", "NL", "Zeeland", "north-sea", 51.6500, 3.9170},
    {"Zeelandbrug", "NL", "Oosterschelde", "north-sea", 51.6150, 3.8870},
    {"Den Osse", "NL", "Grevelingen", "north-sea", 51.7530, 3.8850},
    {"Scharendijke", "NL", "Grevelingen", "north-sea", 51.7370, 3.8450},
    {"Oesterdam", "NL", "Oosterschelde", "north-sea", 51.4720, 4.2200},
    {"Vinkeveense Plassen", "NL", "Utrecht", "inland-nl", 52.2290, 4.9520},
    {"Zoetermeer, Nesselande", "NL", "Zuid-Holland", "inland-nl", 52.0630, 4.5170},
    {"Dreischor", "NL", "Zeeland", "north-sea", 51.6900, 3.9700},
    {"Vodelée", "BE", "Namur", "inland-nl", 50.1700, 4.7300},
    {"Nemo 33, Brussels", "BE", "Brussels", "inland-nl", 50.8080, 4.3130},
    {"Hemmoor", "DE", "Lower Saxony", "inland-nl", 53.6890, 9.1430},
    {"Attersee", "AT", "Upper Austria", "alpine-lakes", 47.9100, 13.5400},
    {"Lake Neuchâtel", "CH", "Neuchâtel", "alpine-lakes", 46.9000, 6.8500},
    {"Scapa Flow", "GB", "Orkney", "north-atlantic", 58.9000, -3.1000},
    {"Plymouth", "GB", "Devon", "north-atlantic", 50.3755, -4.1427},
    {"Silfra", "IS", "Þingvellir", "iceland", 64.2560, -21.1180},
    {"Þingvellir", "IS", "Suðurland", "iceland", 64.2559, -21.1299},
    {"Gulen", "NO", "Vestland", "north-atlantic", 60.9900, 5.1200},
    {"Valletta", "MT", "Malta", "med-central", 35.8989, 14.5146},
    {"Cirkewwa", "MT", "Malta", "med-central", 35.9900, 14.3280},
    {"Wied iż-Żurrieq", "MT", "Malta", "med-central", 35.8190, 14.4600},
    {"Dwejra, Gozo", "MT", "Gozo", "med-central", 36.0530, 14.1880},
    {"Xlendi, Gozo", "MT", "Gozo", "med-central", 36.0290, 14.2150},
    {"Lampedusa", "IT", "Sicily", "med-central", 35.5069, 12.6050},
    {"Ustica", "IT", "Sicily", "med-central", 38.7080, 13.1930},
    {"Portofino", "IT", "Liguria", "med-west", 44.3030, 9.2100},
    {"Elba", "IT", "Tuscany", "med-west", 42.7820, 10.2800},
    {"Bonifacio", "FR", "Corsica", "med-west", 41.3870, 9.1590},
    {"Port-Cros", "FR", "Provence-Alpes-Côte d'Azur", "med-west", 43.0070, 6.3920},
    {"Marseille", "FR", "Provence-Alpes-Côte d'Azur", "med-west", 43.2965, 5.3698},
    {"L'Estartit, Medes Islands", "ES", "Catalonia", "med-west", 42.0500, 3.2200},
    {"Cabo de Palos", "ES", "Murcia", "med-west", 37.6280, -0.6900},
    {"Cabrera", "ES", "Balearic Islands", "med-west", 39.1500, 2.9300},
    {"El Hierro, La Restinga", "ES", "Canary Islands", "canaries", 27.6400, -17.9800},
    {"Lanzarote, Puerto del Carmen", "ES", "Canary Islands", "canaries", 28.9200, -13.6600},
    {"Madeira, Caniço", "PT", "Madeira", "canaries", 32.6400, -16.8500},
    {"Faial, Horta", "PT", "Azores", "canaries", 38.5300, -28.6300},
    {"Zakynthos", "GR", "Ionian Islands", "med-east", 37.7870, 20.8990},
    {"Crete, Chania", "GR", "Crete", "med-east", 35.5138, 24.0180},
    {"Zenobia wreck, Larnaca", "CY", "Larnaca", "med-east", 34.9000, 33.6600},
    {"Kaş", "TR", "Antalya", "med-east", 36.2020, 29.6390},
    {"Vis", "HR", "Split-Dalmatia", "med-east", 43.0620, 16.1830},
    // Indian Ocean and Africa
    {"Malé", "MV", "Kaafu", "maldives", 4.1755, 73.5093},
    {"Maaya Thila", "MV", "Ari Atoll", "maldives", 4.0830, 72.8660},
    {"Fuvahmulah", "MV", "Gnaviyani", "maldives", -0.2980, 73.4240},
    {"Mahé", "SC", "Mahé", "maldives", -4.6796, 55.4920},
    {"Tofo", "MZ", "Inhambane", "mozambique", -23.8530, 35.5460},
    {"Sodwana Bay", "ZA", "KwaZulu-Natal", "mozambique", -27.5400, 32.6800},
    {"Aliwal Shoal", "ZA", "KwaZulu-Natal", "mozambique", -30.2600, 30.8300},
    {"Zanzibar, Nungwi", "TZ", "Zanzibar", "maldives", -5.7260, 39.2980},
    {"Watamu", "KE", "Kilifi", "maldives", -3.3540, 40.0240},
    // South-East Asia and the Pacific
    {"Tulamben", "ID", "Bali", "indonesia", -8.2760, 115.5930},
    {"Amed", "ID", "Bali", "indonesia", -8.3380, 115.6590},
    {"Nusa Penida", "ID", "Bali", "indonesia", -8.7270, 115.5440},
    {"Labuan Bajo", "ID", "Komodo", "indonesia", -8.4960, 119.8870},
    {"Batu Bolong, Komodo", "ID", "Komodo", "indonesia", -8.5420, 119.6140},
    {"Castle Rock, Komodo", "ID", "Komodo", "indonesia", -8.3980, 119.5890},
    {"Waisai", "ID", "Raja Ampat", "indonesia", -0.4300, 130.8200},
    {"Cape Kri", "ID", "Raja Ampat", "indonesia", -0.5550, 130.6890},
    {"Manta Sandy", "ID", "Raja Ampat", "indonesia", -0.5800, 130.6100},
    {"Lembeh Strait", "ID", "North Sulawesi", "indonesia", 1.4700, 125.2300},
    {"Bunaken", "ID", "North Sulawesi", "indonesia", 1.6230, 124.7600},
    {"Wakatobi", "ID", "Southeast Sulawesi", "indonesia", -5.4800, 123.7400},
    {"Sipadan", "MY", "Sabah", "borneo", 4.1150, 118.6290},
    {"Barracuda Point, Sipadan", "MY", "Sabah", "borneo", 4.1170, 118.6280},
    {"Mabul", "MY", "Sabah", "borneo", 4.2450, 118.6310},
    {"Semporna", "MY", "Sabah", "borneo", 4.4790, 118.6110},
    {"Tioman", "MY", "Pahang", "thailand", 2.7900, 104.1700},
    {"Koh Tao", "TH", "Surat Thani", "thailand", 10.0956, 99.8404},
    {"Similan Islands", "TH", "Phang Nga", "thailand", 8.6500, 97.6500},
    {"Khao Lak", "TH", "Phang Nga", "thailand", 8.6400, 98.2500},
    {"Richelieu Rock", "TH", "Phang Nga", "thailand", 9.3600, 98.0200},
    {"Moalboal", "PH", "Cebu", "philippines", 9.9410, 123.3970},
    {"Malapascua", "PH", "Cebu", "philippines", 11.3330, 124.1130},
    {"Anilao", "PH", "Batangas", "philippines", 13.7570, 120.9250},
    {"Coron", "PH", "Palawan", "philippines", 11.9980, 120.2040},
    {"Tubbataha Reefs", "PH", "Palawan", "philippines", 8.9500, 119.8700},
    {"Koror", "PW", "Koror", "micronesia", 7.3410, 134.4790},
    {"Blue Corner, Palau", "PW", "Koror", "micronesia", 7.1340, 134.2200},
    {"Chuuk Lagoon", "FM", "Chuuk", "micronesia", 7.4160, 151.7800},
    {"Yap", "FM", "Yap", "micronesia", 9.5140, 138.1290},
    {"Cairns", "AU", "Queensland", "barrier-reef", -16.9186, 145.7781},
    {"Osprey Reef", "AU", "Queensland", "barrier-reef", -13.9000, 146.6300},
    {"Lizard Island", "AU", "Queensland", "barrier-reef", -14.6680, 145.4600},
    {"Ningaloo, Exmouth", "AU", "Western Australia", "barrier-reef", -21.9320, 114.1280},
    {"Kona", "US", "Hawaii", "hawaii", 19.6400, -155.9969},
    {"Molokini", "US", "Hawaii", "hawaii", 20.6330, -156.4960},
    {"Puerto Ayora", "EC", "Galápagos", "galapagos", -0.7430, -90.3130},
    {"Darwin Island", "EC", "Galápagos", "galapagos", 1.6780, -92.0030},
    {"Cocos Island", "CR", "Puntarenas", "galapagos", 5.5280, -87.0570},
    {"Beqa Lagoon", "FJ", "Central", "micronesia", -18.4000, 178.1300},
    {"Rangiroa", "PF", "Tuamotu", "micronesia", -14.9667, -147.6333},
};

// Monthly means in degrees Celsius for one climate area. Index 0 is January in both arrays, also
// for areas south of the equator: "mozambique" has its warmest air in the first months and its
// coolest around June.
struct Climate
{
    const char *key;
    double air[12];
    // The seeding tests each month on its own, so a NaN in a single month would give just that
    // month no sea value.
    double sea[12]; // NaN everywhere: no sea here
};

// NaN compares unequal even to itself, so finding these entries takes std::isnan and not a
// comparison with N.
constexpr double N = std::numeric_limits<double>::quiet_NaN();

constexpr Climate climates[] = {
    {"red-sea-north", {21, 22, 24, 27, 31, 33, 34, 34, 32, 29, 26, 22},
        {22, 21, 22, 23, 25, 27, 28, 28, 28, 27, 25, 23}},
    {"red-sea-south", {23, 24, 26, 29, 32, 34, 35, 35, 33, 31, 28, 24},
        {23, 23, 24, 25, 27, 28, 29, 29, 29, 28, 26, 24}},
    {"caribbean-south", {27, 27, 28, 28, 29, 29, 29, 30, 30, 29, 28, 27},
        {26, 26, 26, 27, 27, 28, 28, 28, 29, 29, 28, 27}},
    {"caribbean-west", {25, 25, 26, 27, 28, 29, 29, 29, 28, 27, 26, 25},
        {26, 26, 26, 27, 28, 28, 29, 29, 29, 28, 27, 26}},
    {"florida-keys", {20, 21, 23, 25, 27, 29, 29, 29, 28, 27, 24, 21},
        {23, 23, 24, 26, 28, 29, 30, 30, 29, 28, 26, 24}},
    {"cenotes", {24, 25, 27, 29, 30, 30, 30, 30, 29, 28, 26, 24}, {N, N, N, N, N, N, N, N, N, N, N, N}},
    {"north-sea", {4, 4, 7, 10, 14, 16, 19, 19, 16, 12, 8, 5}, {6, 5, 6, 9, 13, 16, 18, 19, 17, 14, 10, 8}},
    {"inland-nl", {3, 4, 7, 10, 14, 17, 19, 19, 15, 11, 7, 4}, {N, N, N, N, N, N, N, N, N, N, N, N}},
    {"alpine-lakes", {0, 2, 6, 10, 15, 18, 20, 20, 16, 11, 5, 1}, {N, N, N, N, N, N, N, N, N, N, N, N}},
    {"north-atlantic", {5, 5, 6, 8, 10, 13, 15, 15, 13, 10, 7, 5}, {8, 7, 7, 8, 10, 12, 13, 14, 13, 12, 10, 9}},
    {"iceland", {0, 0, 1, 3, 7, 10, 12, 11, 8, 5, 2, 0}, {N, N, N, N, N, N, N, N, N, N, N, N}},
    {"med-central", {13, 13, 15, 17, 21, 25, 28, 28, 26, 22, 18, 15}, {16, 15, 15, 16, 19, 23, 26, 27, 26, 24, 21, 18}},
    {"med-west", {10, 11, 13, 15, 19, 23, 26, 26, 23, 19, 14, 11}, {13, 13, 13, 14, 17, 21, 24, 25, 23, 20, 17, 14}},
    {"med-east", {13, 13, 15, 19, 23, 28, 31, 31, 28, 23, 18, 15}, {17, 16, 17, 18, 21, 24, 26, 27, 26, 24, 21, 19}},
    {"canaries", {18, 18, 19, 19, 20, 22, 24, 25, 25, 23, 21, 19}, {19, 18, 18, 18, 19, 20, 21, 22, 23, 23, 21, 20}},
    {"maldives", {28, 28, 29, 30, 30, 29, 29, 29, 29, 29, 29, 28}, {28, 28, 29, 30, 30, 29, 28, 28, 28, 28, 28, 28}},
    {"mozambique", {27, 27, 26, 25, 23, 21, 21, 22, 23, 24, 25, 26}, {27, 27, 27, 26, 25, 24, 23, 22, 23, 24, 25, 26}},
    {"indonesia", {28, 28, 28, 28, 28, 27, 27, 27, 28, 28, 28, 28}, {29, 29, 29, 29, 29, 28, 27, 27, 28, 29, 29, 29}},
    {"borneo", {27, 27, 28, 29, 29, 29, 28, 28, 28, 28, 28, 27}, {28, 28, 29, 29, 30, 30, 29, 29, 29, 29, 29, 28}},
    {"thailand", {27, 28, 29, 30, 29, 29, 28, 28, 28, 28, 27, 27}, {28, 28, 29, 30, 30, 29, 29, 29, 29, 29, 28, 28}},
    {"philippines", {26, 27, 28, 29, 29, 28, 28, 28, 28, 28, 27, 27}, {27, 27, 28, 29, 30, 30, 29, 29, 29, 29, 28, 28}},
    {"micronesia", {27, 27, 28, 28, 28, 28, 28, 28, 28, 28, 28, 27}, {28, 28, 28, 29, 29, 29, 29, 29, 29, 29, 29, 28}},
    {"barrier-reef", {29, 29, 28, 27, 25, 23, 22, 23, 25, 27, 28, 29},
        {28, 28, 28, 27, 26, 25, 24, 24, 25, 26, 27, 28}},
    {"hawaii", {23, 23, 24, 24, 25, 26, 27, 27, 27, 26, 25, 24}, {24, 24, 24, 25, 25, 26, 26, 27, 27, 27, 26, 25}},
    {"galapagos", {26, 27, 27, 27, 26, 24, 23, 22, 22, 23, 24, 25}, {24, 25, 26, 26, 25, 23, 22, 21, 21, 22, 22, 23}},
};

// Farther than this from every place of the gazetteer, a position has no place.
constexpr double reverseReachMeters = 150000;

// Creates both tables and fills them from the arrays above. It can run at every start: existing
// tables are kept, and existing rows win over the arrays. An edited coordinate or temperature
// therefore doesn't reach a database that already holds that key, and a renamed label adds a new
// row beside the old one.
void migratePlaces(Server::Impl &server)
{
    // sea_c is the one column here meant to hold NULL, which marks a climate without a sea. The
    // primary keys do the work for INSERT OR IGNORE below, and the pair (climate, month) also
    // limits the lookup in /meteo/air-temp to a single row.
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS gazetteer (
  label TEXT PRIMARY KEY,
  country_code TEXT NOT NULL,
  region TEXT NOT NULL,
  climate TEXT NOT NULL,
  lat REAL NOT NULL,
  lon REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS climate_normals (
  climate TEXT NOT NULL,
  month INTEGER NOT NULL,
  air_c REAL NOT NULL,
  sea_c REAL,
  PRIMARY KEY (climate, month)
);
)SQL");
    // Taken after the script has run and held over both loops, so no other holder of this mutex
    // gets in between the inserts.
    std::lock_guard lock(server.db.mutex());
    for (const Place &p : places) {
        server.db.run("INSERT OR IGNORE INTO gazetteer(label, country_code, region, climate, lat, lon) "
                      "VALUES (?, ?, ?, ?, ?, ?)",
            {std::string(p.label), std::string(p.countryCode), std::string(p.region), std::string(p.climate), p.lat,
                p.lon});
    }
    for (const Climate &c : climates) {
        // The arrays count months from 0 and the table from 1, so c.air[0] is stored as month 1.
        // The air-temp route looks up the month number as it is written in a date, so this shift
        // must stay.
        for (int m = 0; m < 12; ++m) {
            // Appended rather than chosen in one expression: GCC's optimiser
            // misreads a copied variant here as maybe uninitialised.
            std::vector<DbValue> values{std::string(c.key), std::int64_t(m + 1), c.air[m]};
            // Turns the NaN marker into a real NULL, which is what the isNull(1) test in
            // /meteo/air-temp relies on to choose the air fallback.
            if (std::isnan(c.sea[m]))
                values.emplace_back(nullptr);
            else
                values.emplace_back(c.sea[m]);
            server.db.run(
                "INSERT OR IGNORE INTO climate_normals(climate, month, air_c, sea_c) VALUES (?, ?, ?, ?)", values);
        }
    }
}

// Reads columns by position, so the row must come from a query that selects label, country_code,
// region, climate, lat, lon in that order. The climate in column 3 is left out of the answer on
// purpose of the lookup alone: it serves as a key for climate_normals.
json::object placeJson(const DbRow &row)
{
    return json::object{{"label", row.text(0)}, {"latitude", row.real(4)}, {"longitude", row.real(5)},
        {"country_code", row.text(1)}, {"region", row.text(2)}};
}

// The number of digits after the point of a query number as it was sent.
int decimalsOf(const std::string &text)
{
    // Works on the text because a parsed number no longer shows its trailing zeros: "12.10" has
    // two decimals here, while as a double it equals 12.1.
    const size_t point = text.find('.');
    if (point == std::string::npos)
        return 0;
    // Counting stops at the first character that isn't a digit. For "12.1443" the point is at 2
    // and end stops at 7, giving 7 - 2 - 1 = 4; "12." gives 0. The cast matters because
    // std::isdigit is undefined for negative char values.
    size_t end = point + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    return int(end - point - 1);
}

// Tells whether the user's flags, a JSON object kept as text, switch the operators directory on.
// Anything short of a plain true counts as off: an unknown user, text that doesn't parse, a value
// that isn't an object, or a missing key.
bool directoryOn(Server::Impl &server, const std::string &user)
{
    const auto row = server.db.one("SELECT flags FROM users WHERE id = ?", {user});
    if (!row)
        return false;
    boost::system::error_code ec;
    // The overload with an error code reports broken JSON through ec instead of throwing, so a
    // damaged flags column turns the directory off and doesn't abort the request.
    const json::value flags = json::parse(row->text(0), ec);
    if (ec || !flags.is_object())
        return false;
    const json::value *flag = flags.get_object().if_contains("operators_directory");
    // The type is checked before the value is read, so a 1 or a "true" in quotes doesn't switch
    // the flag on.
    return flag && flag->is_bool() && flag->get_bool();
}

} // namespace

// Finds the gazetteer row closest to a position by measuring the distance to every row, and
// returns it with that distance in metres. The result is empty only when the table is. No limit is
// applied here: callers compare the distance with reverseReachMeters themselves. The row keeps the
// column order placeJson needs, with the climate key in column 3.
std::optional<std::pair<DbRow, double>> nearestPlace(Server::Impl &server, double lat, double lon)
{
    std::optional<std::pair<DbRow, double>> best;
    // The loop variable is a non-const reference so that the winning row can be moved into best.
    for (DbRow &row : server.db.query("SELECT label, country_code, region, climate, lat, lon FROM gazetteer")) {
        // The distance has to be taken before the row is moved from, as the move may leave its
        // columns empty.
        const double d = distanceMeters(lat, lon, row.real(4), row.real(5));
        // The strict comparison keeps the first row met when two places are equally far away.
        if (!best || d < best->second)
            best.emplace(std::move(row), d);
    }
    return best;
}

// Seeds the tables and then registers the four routes. The handlers capture nothing and get the
// server and the request as arguments, so no state is carried from one request to the next. Each
// one asks for the user first and stops when there is none.
void registerPlaceRoutes(Server::Impl &s)
{
    // Has to come before the routes, whose queries expect the gazetteer and climate tables to
    // exist.
    migratePlaces(s);

    // Searches places by name. The query is split into parts, rows that miss a part are dropped,
    // the rest are ranked by how well the first part fits the label, and the best few are
    // returned.
    s.route("GET", "/meteo/geocode", [](Server::Impl &server, Ctx &ctx) {
        if (!server.requireUser(ctx))
            return;
        // The query goes through the same folding as the labels and regions below. Folding only
        // one side would make names that should match look different.
        const std::string query = folded(trimmed(ctx.query("q")));
        const std::string country = lower(trimmed(ctx.query("country_code")));
        int count = 3;
        // Without a usable count the answer holds at most 3 places. A fraction is cut off before
        // clamping: 4.9 gives 4, 0 gives 1 and 50 gives 10.
        if (const std::optional<double> asked = queryNumber(ctx, "count"))
            count = std::clamp(int(*asked), 1, 10);
        json::array items;
        // A blank search is no error but a normal answer with an empty list.
        if (query.empty()) {
            ctx.json(200, json::object{{"items", std::move(items)}});
            return;
        }
        // "name, region": every comma-separated part must be found in the
        // place's label, region or country code.
        std::vector<std::string> parts;
        size_t start = 0;
        // The bound is <= because a trailing comma leaves start equal to the size, where substr
        // still gives a valid empty string. For "dahab, eg" the comma is at 5, the first part is
        // "dahab", start becomes 6, and the second pass yields "eg" and stops.
        while (start <= query.size()) {
            const size_t comma = query.find(',', start);
            const std::string part
                = trimmed(query.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            // Empty parts are skipped, so doubled or trailing commas don't change the result.
            if (!part.empty())
                parts.push_back(part);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        // Reached by a query of commas alone. Without this exit parts.front() below would be
        // called on an empty vector.
        if (parts.empty()) {
            ctx.json(200, json::object{{"items", std::move(items)}});
            return;
        }
        struct Found
        {
            json::object place;
            int rank;
            std::string label;
        };
        std::vector<Found> found;
        // The order by label decides the order within a rank, because the sort further down is
        // stable.
        for (const DbRow &row :
            server.db.query("SELECT label, country_code, region, climate, lat, lon FROM gazetteer ORDER BY label")) {
            // An empty country means no filter. Otherwise the whole code must match, ignoring
            // case, unlike a part of the query, which may match anywhere in the text.
            if (!country.empty() && lower(row.text(1)) != country)
                continue;
            const std::string label = folded(row.text(0));
            // The spaces keep the end of one field from running into the start of the next. Parts
            // are searched as plain substrings, so a part such as "eg" can match letters within a
            // label or region as well as the country code.
            const std::string haystack = label + " " + folded(row.text(2)) + " " + lower(row.text(1));
            bool all = true;
            for (const std::string &part : parts)
                all = all && haystack.find(part) != std::string::npos;
            if (!all)
                continue;
            // Only the first part sets the rank: 0 when the label starts with it, 1 when the label
            // has it further on, 2 when it was found only in the region or country code. rfind
            // with position 0 can match just at the start, which makes it a prefix test.
            const int rank = label.rfind(parts.front(), 0) == 0  ? 0
                : label.find(parts.front()) != std::string::npos ? 1
                                                                 : 2;
            found.push_back({placeJson(row), rank, label});
        }
        // Stable, so equal ranks stay alphabetical. With the seeded rows, "dahab" and the default
        // count give "Dahab" (rank 0), then "Blue Hole, Dahab" and "Masbat Bay, Dahab" (rank 1).
        std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return a.rank < b.rank; });
        // The cut comes after the sort, so a well-ranked place late in the alphabet isn't lost to
        // weaker matches before it.
        for (size_t i = 0; i < found.size() && int(i) < count; ++i)
            items.push_back(std::move(found[i].place));
        ctx.json(200, json::object{{"items", std::move(items)}});
    });

    // Names a position after the nearest place in the gazetteer.
    s.route("GET", "/meteo/reverse", [](Server::Impl &server, Ctx &ctx) {
        if (!server.requireUser(ctx))
            return;
        const std::optional<double> lat = queryNumber(ctx, "latitude");
        const std::optional<double> lon = queryNumber(ctx, "longitude");
        // The order of the tests matters: the optionals may be dereferenced only once both are
        // known to hold a value.
        if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180) {
            ctx.error(422, "latitude and longitude are required");
            return;
        }
        const auto nearest = nearestPlace(server, *lat, *lon);
        // Far from every place the answer is a 200 with a bare JSON null, not an error. A place at
        // exactly the limit still counts.
        if (!nearest || nearest->second > reverseReachMeters) {
            ctx.json(200, json::value(nullptr));
            return;
        }
        json::object place = placeJson(nearest->first);
        // The place lends its label, region and country, but the coordinates returned are the ones
        // asked for, so the caller's position isn't moved to the centre of the town or reef.
        place["latitude"] = *lat;
        place["longitude"] = *lon;
        ctx.json(200, place);
    });

    // Answers with monthly means, not measurements: the position leads to the nearest place, the
    // place to its climate key, and that key with the month to one row of climate_normals.
    s.route("GET", "/meteo/air-temp", [](Server::Impl &server, Ctx &ctx) {
        if (!server.requireUser(ctx))
            return;
        const std::optional<double> lat = queryNumber(ctx, "latitude");
        const std::optional<double> lon = queryNumber(ctx, "longitude");
        const std::string at = trimmed(ctx.query("at"));
        int month = 0;
        // The month is read from the sixth and seventh characters, so "YYYY-07" is long enough and
        // gives 7. The year, day and time play no part. A shorter text leaves month at 0, and atoi
        // gives 0 for letters, so both end in the 422 below.
        if (at.size() >= 7)
            month = std::atoi(at.substr(5, 2).c_str());
        if (!lat || !lon || month < 1 || month > 12) {
            ctx.error(422, "at, latitude and longitude are required");
            return;
        }
        const auto nearest = nearestPlace(server, *lat, *lon);
        // No place within reach means an unknown temperature, reported as null with status 200.
        if (!nearest || nearest->second > reverseReachMeters) {
            ctx.json(200, json::object{{"celsius", nullptr}});
            return;
        }
        const auto normal = server.db.one("SELECT air_c, sea_c FROM climate_normals WHERE climate = ? AND month = ?",
            {nearest->first.text(3), std::int64_t(month)});
        // Covers a place whose climate key has no row for this month.
        if (!normal) {
            ctx.json(200, json::object{{"celsius", nullptr}});
            return;
        }
        // As in /meteo/reverse, the coordinates are those of the request and not of the place
        // found.
        json::object answer{
            {"celsius", normal->real(0)}, {"label", "Historische meteo"}, {"latitude", *lat}, {"longitude", *lon}};
        // surface_source tells the caller which case applies. With the seeded values, month 7 near
        // Dahab gives 34 for the air and 28 with "sst"; near Tulum, a cenote climate, it gives 30
        // for the air, a null surface and "air-fallback", and the surface_label key is absent.
        if (normal->isNull(1)) {
            answer["surface_celsius"] = nullptr;
            answer["surface_source"] = "air-fallback";
        } else {
            answer["surface_celsius"] = normal->real(1);
            answer["surface_source"] = "sst";
            answer["surface_label"] = "Historische zeewatertemperatuur";
        }
        ctx.json(200, answer);
    });

    // Lists the directory's centres within a radius, nearest first, and marks those the user
    // already has among their own operators.
    s.route("GET", "/operators/directory/nearby", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        // Checked before the coordinates, so a user without the flag gets 404 whatever position
        // was sent.
        if (!directoryOn(server, *user)) {
            ctx.error(404, "not found");
            return;
        }
        // The text is kept beside the parsed number because decimalsOf has to see the digits as
        // they were sent.
        const std::string latText = trimmed(ctx.query("lat"));
        const std::string lonText = trimmed(ctx.query("lon"));
        const std::optional<double> lat = queryNumber(ctx, "lat");
        const std::optional<double> lon = queryNumber(ctx, "lon");
        if (!lat || !lon) {
            ctx.error(422, "lat and lon are required");
            return;
        }
        // Shared by both exits below, which add items and, for a coarse position, the reason it
        // was blocked.
        json::object answer{{"stale", false}, {"attribution", "Kestrovane local directory"}, {"disabled", false}};
        // A position this coarse points at a whole region, not at a site.
        if (decimalsOf(latText) < 2 || decimalsOf(lonText) < 2) {
            // Both coordinates need at least two decimals: "12.1" is blocked while "12.10" passes.
            // The answer stays a 200 with an empty list, so callers must look at blocked to tell
            // this from a search that found nothing.
            answer["items"] = json::array();
            answer["blocked"] = "coarse_position";
            ctx.json(200, answer);
            return;
        }
        // In metres, 40 km when none is asked for. A request for 50 becomes 100, and anything
        // above 200 km becomes 200 km.
        double radius = 40000;
        if (const std::optional<double> asked = queryNumber(ctx, "radius_m"))
            radius = std::clamp(*asked, 100.0, 200000.0);
        // Centres the diver already logged with, by name.
        std::vector<std::pair<std::string, std::string>> own;
        // Holds the folded name first and the operator's id second. Loading the list once spares a
        // query for every directory row.
        for (const DbRow &row : server.db.query("SELECT id, name FROM operators WHERE owner_id = ?", {*user}))
            own.emplace_back(folded(row.text(1)), row.text(0));
        // The distance is kept beside the JSON so that the sort can compare plain numbers.
        struct Found
        {
            json::object entry;
            double distance;
        };
        std::vector<Found> found;
        // The columns are read by position below, in an order that differs from the answer's:
        // suggested is 6, attribution 7, and address, phone and website are 8 to 10. A change to
        // this list has to be carried through to those indexes.
        for (const DbRow &row : server.db.query("SELECT id, name, city, country_code, lat, lon, suggested, "
                                                "attribution, address, phone, website FROM operator_directory")) {
            // Rounded to whole metres before the radius test, so a centre at 100.4 m still falls
            // within a radius of 100, and distance_m never exceeds the radius used.
            const double distance = std::round(distanceMeters(*lat, *lon, row.real(4), row.real(5)));
            if (distance > radius)
                continue;
            json::object o{{"id", row.text(0)}, {"kind", "dive_centre"}, {"name", row.text(1)}, {"lat", row.real(4)},
                {"lon", row.real(5)}, {"distance_m", distance}, {"city", row.text(2)}, {"country_code", row.text(3)},
                {"address", row.text(8)}, {"phone", row.text(9)}, {"website", row.text(10)},
                {"suggested", row.integer(6) != 0}, {"attribution", row.text(7)}};
            const std::string name = folded(row.text(1));
            // The whole folded name must be equal, and the name is the only thing compared. If the
            // user has several operators with the same folded name, the first row returned
            // supplies the id.
            const auto match = std::find_if(own.begin(), own.end(), [&](const auto &o) { return o.first == name; });
            o["already_in_logbook"] = match != own.end();
            // Null when there is no match, so operator_id is present in every entry and agrees
            // with already_in_logbook.
            o["operator_id"] = match != own.end() ? json::value(match->second) : json::value(nullptr);
            found.push_back({std::move(o), distance});
        }
        // Centres at the same rounded distance keep the order in which the query returned them.
        std::stable_sort(
            found.begin(), found.end(), [](const Found &a, const Found &b) { return a.distance < b.distance; });
        json::array items;
        // At most 25 entries go out. As the list is sorted by now, the ones left off are the
        // farthest, and the answer doesn't say that any were dropped.
        for (size_t i = 0; i < found.size() && i < 25; ++i)
            items.push_back(std::move(found[i].entry));
        answer["items"] = std::move(items);
        ctx.json(200, answer);
    });
}

} // namespace localapi
