#pragma once

// The countries of the server's sites and places: names in the five languages
// divers type in (English first), flag, capital, currencies, languages, calling
// code, world region and the standard UTC offsets of the country's zones.

#include <boost/json/object.hpp>

#include <initializer_list>
#include <string>
#include <vector>

namespace localapi {

struct CountryFacts
{
    const char *code;
    const char *names[5]; // en, nl, de, fr, es
    const char *flagEmoji;
    const char *capital;
    std::vector<const char *> currencies;
    std::vector<const char *> languages;
    const char *callingCode;
    const char *region;
    std::vector<const char *> timezones; // "UTC", "UTC+02:00"
};

const std::vector<CountryFacts> &countryTable();
// The country of a two-letter code (upper case), or nullptr.
const CountryFacts *countryFacts(const std::string &code);
// The "country" object of a site record.
boost::json::object countryJson(const CountryFacts &country);

} // namespace localapi
