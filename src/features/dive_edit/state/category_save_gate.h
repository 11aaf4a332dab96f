#pragma once

#include <QString>

#include <optional>

// The category a save sends: a new dive saved at the basic level carries
// none (the level does not show the field); every other save keeps the id.
std::optional<QString> resolveCategoryIdForSave(
    const std::optional<QString> &categoryId, bool existingDive, const QString &logLevel);
