#pragma once

#include <QChar>
#include <QFont>

// Glyphs of the Material Icons font, by their code points.
namespace MaterialIcon {
constexpr char16_t language = 0xe894;
constexpr char16_t lightMode = 0xe518;
constexpr char16_t darkMode = 0xe51c;
constexpr char16_t check = 0xe5ca;
constexpr char16_t image = 0xe3f4;
constexpr char16_t rotateLeft = 0xe419;
constexpr char16_t rotateRight = 0xe41a;
} // namespace MaterialIcon

// The Material Icons font at a pixel size, loaded on first use from the
// system's fonts-material-design-icons-iconfont package.
QFont materialIconFont(int pixelSize);
