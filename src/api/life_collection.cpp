#include "api/life_collection.h"

#include "api/answer_arena.h"
#include "api/json.h"
#include "l10n/ui_copy.h"

#include <string_view>
#include <unordered_map>

namespace bj = boost::json;

namespace {

// Whether two members of one answer are the same JSON. The server writes a
// species' members in one order, so they are compared side by side; objects
// whose keys differ in order are compared as sets.
bool sameJson(const bj::object &a, const bj::object &b)
{
    if (a.size() != b.size())
        return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->key() != ib->key())
            return a == b;
        if (ia->value() != ib->value())
            return false;
    }
    return true;
}

// Reads the species of one answer. A life list names the same species on
// many sites: an element equal to one read before (same id, same members)
// shares that record's texts instead of converting them again.
class TaxonReader
{
public:
    const TaxonHit &read(const bj::object &json)
    {
        const bj::value *id = json.if_contains("id");
        if (id && id->is_string()) {
            const auto found = m_seen.find(std::string_view(id->get_string()));
            if (found != m_seen.end() && sameJson(*found->second.json, json))
                return found->second.taxon;
            Entry &entry = m_seen[std::string_view(id->get_string())];
            entry.taxon = TaxonHit::fromJson(json);
            entry.json = &json;
            return entry.taxon;
        }
        m_spare = TaxonHit::fromJson(json); // fails: the id is missing or no text
        return m_spare;
    }

    QList<TaxonHit> list(const bj::object &json, std::string_view key)
    {
        QList<TaxonHit> out;
        const std::vector<const bj::object *> members = json::objectList(json, key);
        out.reserve(qsizetype(members.size()));
        for (const bj::object *member : members)
            out.append(read(*member));
        return out;
    }

private:
    struct Entry
    {
        TaxonHit taxon;
        const bj::object *json = nullptr;
    };
    // Keys view the texts of the parsed answer, which outlives the reader.
    std::unordered_map<std::string_view, Entry> m_seen;
    TaxonHit m_spare;
};

LifeCollectionSite readSite(const bj::object &json, TaxonReader &taxa)
{
    LifeCollectionSite site;
    const std::optional<QString> id = json::optString(json, "site_id");
    if (!id)
        throw json::JsonTypeError("a site of the life list needs the text 'site_id'");
    site.siteId = *id;
    site.siteName = json::stringOr(json, "site_name");
    site.countryCode = json::optString(json, "country_code");
    site.region = json::optString(json, "region");
    site.seen = taxa.list(json, "seen");
    site.missing = taxa.list(json, "missing");
    return site;
}

// Regions are checked like the rest, but the record keeps none of them.
void checkRegion(const bj::object &json, TaxonReader &taxa)
{
    json::optString(json, "country_code");
    json::optString(json, "region");
    json::optInt(json, "site_count");
    json::optInt(json, "dive_count");
    for (const bj::object *taxon : json::objectList(json, "seen"))
        taxa.read(*taxon);
}

LifeCollectionCompare readCompare(const bj::object &json, TaxonReader &taxa)
{
    LifeCollectionCompare compare;
    if (!json::optString(json, "user_id"))
        throw json::JsonTypeError("a comparison needs the text 'user_id'");
    const std::optional<QString> name = json::optString(json, "display_name");
    compare.displayName = name ? *name : UiCopy::t("buddy");
    compare.overlap = taxa.list(json, "overlap");
    compare.onlyMine = taxa.list(json, "only_mine");
    compare.onlyBuddy = taxa.list(json, "only_buddy");
    taxa.list(json, "seen");
    return compare;
}

} // namespace

LifeCollection LifeCollection::fromJson(const bj::object &json)
{
    TaxonReader taxa;
    LifeCollection collection;
    const std::vector<const bj::object *> seen = json::objectList(json, "seen");
    collection.seen.reserve(qsizetype(seen.size()));
    for (const bj::object *entry : seen) {
        LifeCollectionTaxon taxon;
        taxon.taxon = TaxonHit::fromJson(*entry);
        taxon.diveCount = json::optInt(*entry, "dive_count").value_or(0);
        collection.seen.append(std::move(taxon));
    }
    const std::vector<const bj::object *> sites = json::objectList(json, "by_site");
    collection.bySite.reserve(qsizetype(sites.size()));
    for (const bj::object *site : sites)
        collection.bySite.append(readSite(*site, taxa));
    for (const bj::object *region : json::objectList(json, "by_region"))
        checkRegion(*region, taxa);
    if (const bj::value *compare = json::member(json, "compare"); compare && compare->is_object())
        collection.compare = readCompare(compare->get_object(), taxa);
    return collection;
}

LifeCollection LifeCollection::fromJson(const QByteArray &body)
{
    const json::ArenaAnswer answer(body);
    return fromJson(json::asObject(answer.value()));
}
