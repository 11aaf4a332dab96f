// One site with what the dive editor fills in from it (catalogue notes,
// typical depth, visibility, current and conditions, pictures) and its marine
// life: GET /sites/<id> and GET /sites/<id>/life over the diver's own sites
// (GET /sites/<id> also answers for a site of the shared catalogue).

#include "server_internal.h"

namespace localapi {

namespace {

void migrateSiteDetails(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS site_details (
  site_id TEXT PRIMARY KEY REFERENCES sites(id) ON DELETE CASCADE,
  catalog_notes TEXT,
  typical_depth_m REAL,
  visibility_m REAL,
  current_level INTEGER,
  air_c REAL,
  surface_c REAL,
  weather_label TEXT,
  hero_url TEXT,
  gallery_json TEXT NOT NULL DEFAULT '[]'
);
CREATE TABLE IF NOT EXISTS site_life (
  site_id TEXT NOT NULL REFERENCES sites(id) ON DELETE CASCADE,
  taxon_id TEXT NOT NULL,
  scientific_name TEXT NOT NULL,
  vernacular_nl TEXT,
  vernacular_en TEXT,
  kingdom TEXT NOT NULL,
  rank INTEGER NOT NULL,
  PRIMARY KEY (site_id, taxon_id)
);
)SQL");
}

json::value textOrNull(const DbRow &row, size_t i)
{
    return row.isNull(i) ? json::value(nullptr) : json::value(row.text(i));
}

json::value realOrNull(const DbRow &row, size_t i)
{
    return row.isNull(i) ? json::value(nullptr) : json::value(row.real(i));
}

struct LifeSeed
{
    const char *id, *scientificName, *nl, *en;
};

// Reef life common to warm salt water; every seeded site lists it in its own order.
constexpr LifeSeed kAnimals[] = {
    {"taxon-chelonia-mydas", "Chelonia mydas", "Soepschildpad", "Green sea turtle"},
    {"taxon-cheilinus-undulatus", "Cheilinus undulatus", "Napoleonvis", "Humphead wrasse"},
    {"taxon-manta-alfredi", "Mobula alfredi", "Rifmanta", "Reef manta ray"},
    {"taxon-amphiprion-bicinctus", "Amphiprion bicinctus", "Rode Zee-anemoonvis", "Red Sea clownfish"},
    {"taxon-octopus-vulgaris", "Octopus vulgaris", "Gewone octopus", "Common octopus"},
    {"taxon-pterois-volitans", "Pterois volitans", "Koraalduivel", "Red lionfish"},
    {"taxon-eretmochelys-imbricata", "Eretmochelys imbricata", "Karetschildpad", "Hawksbill turtle"},
    {"taxon-triaenodon-obesus", "Triaenodon obesus", "Witpuntrifhaai", "Whitetip reef shark"},
    {"taxon-sphyraena-barracuda", "Sphyraena barracuda", "Grote barracuda", "Great barracuda"},
    {"taxon-gymnothorax-javanicus", "Gymnothorax javanicus", "Reuzenmurene", "Giant moray"},
    {"taxon-balistoides-viridescens", "Balistoides viridescens", "Titantrekkervis", "Titan triggerfish"},
    {"taxon-sepia-officinalis", "Sepia officinalis", "Gewone zeekat", "Common cuttlefish"},
};

constexpr LifeSeed kPlants[] = {
    {"taxon-halophila-stipulacea", "Halophila stipulacea", "Rode Zee-zeegras", "Halophila seagrass"},
    {"taxon-thalassia-testudinum", "Thalassia testudinum", "Schildpadgras", "Turtle grass"},
    {"taxon-halimeda-opuntia", "Halimeda opuntia", "Halimeda", "Watercress alga"},
    {"taxon-caulerpa-racemosa", "Caulerpa racemosa", "Druifwier", "Sea grapes"},
    {"taxon-padina-pavonica", "Padina pavonica", "Pauwenstaart", "Peacock's tail"},
    {"taxon-sargassum-natans", "Sargassum natans", "Sargassumwier", "Sargassum"},
    {"taxon-dictyota-dichotoma", "Dictyota dichotoma", "Vorkwier", "Forked weed"},
    {"taxon-ulva-lactuca", "Ulva lactuca", "Zeesla", "Sea lettuce"},
    {"taxon-syringodium-filiforme", "Syringodium filiforme", "Lamantijngras", "Manatee grass"},
    {"taxon-valonia-ventricosa", "Valonia ventricosa", "Zeeparel", "Sailor's eyeball"},
    {"taxon-posidonia-oceanica", "Posidonia oceanica", "Neptunusgras", "Neptune grass"},
};

json::object taxonJson(const DbRow &row)
{
    json::object o;
    o["id"] = row.text(0);
    o["scientific_name"] = row.text(1);
    o["vernacular_nl"] = textOrNull(row, 2);
    o["vernacular_en"] = textOrNull(row, 3);
    o["kingdom"] = row.text(4);
    return o;
}

} // namespace

void seedSiteDetails(Server::Impl &server, const std::string &userId)
{
    const char *weather[] = {"Zonnig", "Deels bewolkt", "Bewolkt", "Deels zon"};
    size_t n = 0;
    for (const DbRow &site :
        server.db.query("SELECT id, name, water_type FROM sites WHERE owner_id = ? ORDER BY name, id", {userId})) {
        const std::string id = site.text(0);
        const std::string name = site.text(1);
        const bool fresh = !site.isNull(2) && site.text(2) == "fresh";
        ++n;
        server.db.run("INSERT OR IGNORE INTO site_details(site_id, catalog_notes, typical_depth_m, visibility_m, "
                      "current_level, air_c, surface_c, weather_label, hero_url, gallery_json) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {id,
                name
                    + " is best dived in the morning, before the day boats arrive. Enter at the marked point, "
                      "follow the reef with the shoulder on your right and turn at half tank; watch for the "
                      "current picking up around the outer corner.",
                double(12 + n % 14), double(fresh ? 8 + n % 6 : 15 + n % 16), std::int64_t(n % 5),
                double(fresh ? 14 + n % 8 : 26 + n % 6), double(fresh ? 6 + n % 8 : 24 + n % 5),
                std::string(weather[n % 4]), std::string("/globe/photos/site-") + std::to_string(n % 6) + ".jpg",
                std::string("[\"/globe/photos/site-") + std::to_string((n + 1) % 6) + ".jpg\",\"/globe/photos/site-"
                    + std::to_string((n + 2) % 6) + ".jpg\"]"});
        if (fresh)
            continue;
        int rank = 0;
        const auto addLife = [&](const LifeSeed &life, const char *kingdom) {
            server.db.run("INSERT OR IGNORE INTO site_life(site_id, taxon_id, scientific_name, vernacular_nl, "
                          "vernacular_en, kingdom, rank) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {id, std::string(life.id), std::string(life.scientificName), std::string(life.nl), std::string(life.en),
                    std::string(kingdom), std::int64_t(rank++)});
        };
        // Each site starts its list at another animal, so the top ten differ.
        const size_t animals = std::size(kAnimals);
        for (size_t i = 0; i < animals; ++i)
            addLife(kAnimals[(i + n) % animals], "animalia");
        for (const LifeSeed &plant : kPlants)
            addLife(plant, "plantae");
    }
}

void registerSiteDetailRoutes(Server::Impl &s)
{
    migrateSiteDetails(s);

    s.route("GET", "/sites/:site", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const auto row = server.db.one(
            "SELECT s.id, s.name, s.country_code, s.region, s.water_type, s.latitude, s.longitude, d.catalog_notes, "
            "d.typical_depth_m, d.visibility_m, d.current_level, d.air_c, d.surface_c, d.weather_label, d.hero_url, "
            "d.gallery_json FROM sites s LEFT JOIN site_details d ON d.site_id = s.id "
            "WHERE s.id = ? AND s.owner_id = ?",
            {ctx.params.at("site"), *user});
        if (!row) {
            // A catalogue site the diver picked: what the catalogue knows of it.
            const auto entry = server.db.one(
                "SELECT id, name, country_code, region, lat, lon, photo_url FROM catalog_sites WHERE id = ?",
                {ctx.params.at("site")});
            if (!entry) {
                ctx.error(404, "Site not found");
                return;
            }
            json::object site;
            site["id"] = entry->text(0);
            site["name"] = entry->text(1);
            site["source"] = "catalog";
            site["country_code"] = textOrNull(*entry, 2);
            site["region"] = textOrNull(*entry, 3);
            site["latitude"] = entry->real(4);
            site["longitude"] = entry->real(5);
            site["hero_url"] = textOrNull(*entry, 6);
            site["gallery"] = json::array{};
            ctx.json(200, site);
            return;
        }
        json::object site;
        site["id"] = row->text(0);
        site["name"] = row->text(1);
        site["source"] = "own";
        site["country_code"] = textOrNull(*row, 2);
        site["region"] = textOrNull(*row, 3);
        site["water_type"] = textOrNull(*row, 4);
        site["latitude"] = realOrNull(*row, 5);
        site["longitude"] = realOrNull(*row, 6);
        site["catalog_notes"] = textOrNull(*row, 7);
        site["typical_depth_m"] = realOrNull(*row, 8);
        site["visibility_m"] = realOrNull(*row, 9);
        site["typical_current"] = row->isNull(10) ? json::value(nullptr) : json::value(row->integer(10));
        json::object conditions;
        conditions["air_c"] = realOrNull(*row, 11);
        conditions["surface_c"] = realOrNull(*row, 12);
        conditions["weather"] = textOrNull(*row, 13);
        site["conditions"] = std::move(conditions);
        site["hero_url"] = textOrNull(*row, 14);
        site["gallery"] = row->isNull(15) ? json::value(json::array{}) : json::parse(row->text(15));
        ctx.json(200, site);
    });

    s.route("GET", "/sites/:site/life", [](Server::Impl &server, Ctx &ctx) {
        const auto user = server.requireUser(ctx);
        if (!user)
            return;
        const std::string siteId = ctx.params.at("site");
        if (!server.db.one("SELECT 1 FROM sites WHERE id = ? AND owner_id = ?", {siteId, *user})) {
            ctx.error(404, "Site not found");
            return;
        }
        json::array animals;
        json::array plants;
        for (const DbRow &row :
            server.db.query("SELECT taxon_id, scientific_name, vernacular_nl, vernacular_en, kingdom FROM site_life "
                            "WHERE site_id = ? ORDER BY rank, taxon_id",
                {siteId})) {
            (row.text(4) == "plantae" ? plants : animals).push_back(taxonJson(row));
        }
        ctx.json(200, json::object{{"animals", std::move(animals)}, {"plants", std::move(plants)}});
    });
}

} // namespace localapi
