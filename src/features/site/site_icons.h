#pragma once

// Material icon glyphs of the site pages and their facts, beside the shared
// ones of theme/material_icons.h.
namespace SiteIcon {

constexpr char16_t directions = 0xe52e;
constexpr char16_t openInNew = 0xe89e;
constexpr char16_t waves = 0xe176;
constexpr char16_t visibility = 0xe8f4;
constexpr char16_t air = 0xefd8;
constexpr char16_t tune = 0xe429;
constexpr char16_t storage = 0xe1db;
constexpr char16_t warning = 0xe002;

} // namespace SiteIcon
