/*
 * Decides which category id a save sends; an existing dive keeps its id even at the basic level.
 */
#include "features/dive_edit/state/category_save_gate.h"

std::optional<QString> resolveCategoryIdForSave(
    const std::optional<QString> &categoryId, bool existingDive, const QString &logLevel)
{
    if (logLevel == QLatin1String("basic") && !existingDive)
        return std::nullopt;
    return categoryId;
}
