/*
 * Reads one species from JSON and builds the texts shown for it. Names that are absent stay none
 * instead of becoming empty text, and label relies on that difference when it picks the language.
 */
#include "api/taxon_hit.h"

#include "api/json.h"
#include "l10n/ui_copy.h"

TaxonHit TaxonHit::fromJson(const boost::json::object &json)
{
    TaxonHit taxon;
    const std::optional<QString> id = json::optString(json, "id");
    const std::optional<QString> name = json::optString(json, "scientific_name");
    // Only absence is refused here; an empty text passes.
    if (!id || !name)
        throw json::JsonTypeError("a species needs the texts 'id' and 'scientific_name'");
    taxon.id = *id;
    taxon.scientificName = *name;
    taxon.vernacularNl = json::optString(json, "vernacular_nl");
    taxon.vernacularEn = json::optString(json, "vernacular_en");
    // Assigned only when given, so an absent kingdom keeps the default "animalia" and is labelled
    // as an animal.
    if (std::optional<QString> kingdom = json::optString(json, "kingdom"))
        taxon.kingdom = std::move(*kingdom);
    taxon.wormsAphiaId = json::optInt(json, "worms_aphia_id");
    taxon.thumbnailUrl = json::optString(json, "thumbnail_url");
    taxon.aboutTitle = json::optString(json, "about_title");
    taxon.aboutExtract = json::optString(json, "about_extract");
    taxon.aboutUrl = json::optString(json, "about_url");
    return taxon;
}

QString TaxonHit::label() const
{
    // An empty Dutch name still counts as the Dutch name: it does not let the
    // English one in.
    const std::optional<QString> &common = vernacularNl ? vernacularNl : vernacularEn;
    // Dutch "Kabeljauw" gives "Kabeljauw · Gadus morhua"; an empty Dutch name beside the English
    // "Cod" gives "Gadus morhua" alone.
    if (!common || common->isEmpty())
        return scientificName;
    return *common + QStringLiteral(" · ") + scientificName;
}

QString TaxonHit::kingdomLabel() const
{
    if (kingdom == QLatin1String("plantae"))
        return UiCopy::t("kingdomPlant");
    if (kingdom == QLatin1String("algae"))
        return UiCopy::t("kingdomAlgae");
    return UiCopy::t("kingdomAnimal");
}
