#pragma once

#include "theme/material_icons.h"

// Material icon glyphs of the site map and the site page's facts: the shared
// ones of theme/material_icons.h, and two only these screens draw.
namespace SiteIcon {

constexpr char16_t remove = MaterialIcon::remove;
constexpr char16_t directions = MaterialIcon::directions;
constexpr char16_t openInNew = MaterialIcon::openInNew;
constexpr char16_t waves = MaterialIcon::waves;
constexpr char16_t visibility = MaterialIcon::visibility;
constexpr char16_t air = MaterialIcon::air;
constexpr char16_t tune = 0xe429;
constexpr char16_t storage = MaterialIcon::storage;
constexpr char16_t warning = MaterialIcon::warning;
constexpr char16_t locationOn = MaterialIcon::locationOn;

} // namespace SiteIcon
