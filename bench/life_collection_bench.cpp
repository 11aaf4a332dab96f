// The diver's life list as getLifeCollection reads it: an answer of 1,500
// sites, each with the species seen there and those still missing (about
// 75,000 species in all, some 10 MB), read into the records against
// Boost.JSON's parse of the same bytes (the "ratio" counter; it should stay
// within 2).

#include "api/life_collection.h"
#include "json_reading.h"

#include <boost/json.hpp>

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <string>

namespace {

// One species as the server writes it.
boost::json::object species(int i)
{
    const std::string n = std::to_string(i);
    boost::json::object o;
    o["id"] = "taxon-genus-" + n;
    o["scientific_name"] = "Genus" + n + " speciosus";
    o["vernacular_nl"] = i % 9 == 0 ? boost::json::value(nullptr) : boost::json::value("Rifvis " + n);
    o["vernacular_en"] = "Reef fish " + n;
    o["kingdom"] = i % 7 == 0 ? "plantae" : "animalia";
    // Every fourth with a picture of its own.
    if (i % 4 == 0)
        o["thumbnail_url"] = "/taxa/thumbs/taxon-genus-" + n + ".png";
    return o;
}

QByteArray lifeCollectionAnswer()
{
    constexpr int kTaxa = 640;
    constexpr int kSites = 1500;
    constexpr int kSeenPerSite = 12;
    constexpr int kMissingPerSite = 38;
    boost::json::array seen;
    for (int i = 0; i < kTaxa; ++i) {
        boost::json::object o = species(i);
        o["dive_count"] = 1 + i % 23;
        seen.push_back(std::move(o));
    }
    boost::json::array sites;
    for (int s = 0; s < kSites; ++s) {
        boost::json::object site;
        site["site_id"] = "0190f6c2-7d1a-7c3e-9a55-" + std::to_string(100000000000 + s);
        site["site_name"] = "Reef " + std::to_string(s);
        site["country_code"] = s % 2 ? "EG" : "ID";
        site["region"] = s % 2 ? "Red Sea" : "Raja Ampat";
        boost::json::array here;
        boost::json::array missing;
        for (int k = 0; k < kSeenPerSite; ++k)
            here.push_back(species((s * 7 + k * 13) % kTaxa));
        for (int k = 0; k < kMissingPerSite; ++k)
            missing.push_back(species((s * 11 + k * 17 + 5) % kTaxa));
        site["seen"] = std::move(here);
        site["missing"] = std::move(missing);
        sites.push_back(std::move(site));
    }
    const boost::json::object answer{{"seen", std::move(seen)}, {"by_site", std::move(sites)}};
    return QByteArray::fromStdString(boost::json::serialize(answer));
}

void BM_ReadLifeCollection(benchmark::State &state)
{
    static const QByteArray bytes = lifeCollectionAnswer();
    measureReaderAgainstParse(state, bytes, [](const QByteArray &b) {
        const LifeCollection collection = LifeCollection::fromJson(b);
        return collection.bySite.size() + collection.bySite.last().missing.size();
    });
    state.counters["hits"] = 1500.0 * 50;
    state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadLifeCollection)->Unit(benchmark::kMillisecond);

} // namespace
