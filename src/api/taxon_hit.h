#pragma once

#include <boost/json/fwd.hpp>

#include <QString>

#include <optional>

// One species of the marine-life catalogue.
struct TaxonHit
{
    QString id;
    QString scientificName;
    std::optional<QString> vernacularNl;
    std::optional<QString> vernacularEn;
    QString kingdom = QStringLiteral("animalia");
    std::optional<qint64> wormsAphiaId;
    std::optional<QString> thumbnailUrl;
    std::optional<QString> aboutTitle;
    std::optional<QString> aboutExtract;
    std::optional<QString> aboutUrl;

    // "id" and "scientific_name" are required texts.
    static TaxonHit fromJson(const boost::json::object &json);

    // The Dutch name (the English one only when there is no Dutch name at
    // all), " · " and the scientific name; the scientific name alone when
    // that common name is empty.
    QString label() const;
    // "Plant" for "plantae", "Alga" for "algae", "Animal" for anything else
    // (compared exactly), in the bound language.
    QString kingdomLabel() const;

    bool operator==(const TaxonHit &) const = default;
};
