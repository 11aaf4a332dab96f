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
};
