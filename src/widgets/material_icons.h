#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

// Glyphs of the Material Icons font that Debian ships
// (fonts-material-design-icons-iconfont).
namespace MaterialIcons {

inline constexpr char16_t mailOutline = 0xe0e1;
inline constexpr char16_t fingerprint = 0xe90d;
inline constexpr char16_t qrCode = 0xef6b;
inline constexpr char16_t close = 0xe5cd;

// The icon font at a pixel size; the font file is registered on first use
// when fontconfig does not already know it.
QFont font(int pixelSize);
// Draws icon centred in box, as large as the box is high.
void paint(QPainter &painter, const QRectF &box, char16_t icon, const QColor &color);

} // namespace MaterialIcons
