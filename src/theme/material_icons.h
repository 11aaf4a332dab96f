#pragma once

#include <QChar>
#include <QFont>

// Glyphs of the Material Icons font, by their code points.
namespace MaterialIcon {
constexpr char16_t language = 0xe894;
constexpr char16_t lightMode = 0xe518;
constexpr char16_t darkMode = 0xe51c;
constexpr char16_t check = 0xe5ca;
constexpr char16_t expandLess = 0xe5ce;
constexpr char16_t expandMore = 0xe5cf;
constexpr char16_t search = 0xe8b6;
} // namespace MaterialIcon

// The Material Icons font at a pixel size, loaded on first use from the
// system's fonts-material-design-icons-iconfont package.
QFont materialIconFont(int pixelSize);
