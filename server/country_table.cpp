/*
 * Builds the table of country rows once, on first use, and finds a row by scanning for its code.
 * The table is constant and lives until the process ends, so a returned row pointer stays valid
 * for callers to keep.
 */
#include "country_table.h"

#include <boost/json.hpp>

namespace localapi {

const std::vector<CountryFacts> &countryTable()
{
    static const std::vector<CountryFacts> table{
#include "country_facts_rows.inc"
    };
    return table;
}

const CountryFacts *countryFacts(const std::string &code)
{
    for (const CountryFacts &country : countryTable()) {
        if (code == country.code)
            return &country;
    }
    return nullptr;
}

boost::json::object countryJson(const CountryFacts &country)
{
    const auto list = [](const std::vector<const char *> &items) {
        boost::json::array out;
        for (const char *item : items)
            out.emplace_back(item);
        return out;
    };
    std::string lower = country.code;
    // Plain letter arithmetic that holds for A to Z only: "NL" becomes "nl" and the flag path
    // "/w40/nl.png", while a lower-case letter or digit would turn into another character.
    for (char &c : lower)
        c = char(c - 'A' + 'a');
    boost::json::object o;
    o["code"] = country.code;
    o["name"] = country.names[0];
    o["flag_emoji"] = country.flagEmoji;
    o["flag_png"] = "/w40/" + lower + ".png";
    o["capital"] = country.capital;
    o["currencies"] = list(country.currencies);
    o["languages"] = list(country.languages);
    o["calling_code"] = country.callingCode;
    o["timezones"] = list(country.timezones);
    o["region"] = country.region;
    o["source"] = "kestrovane";
    return o;
}

} // namespace localapi
