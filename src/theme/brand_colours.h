#pragma once

#include <QColor>

// The brand's fixed colours, the same in both themes: marks, pills and
// fills that keep their colour whatever the theme's inks are. Constant
// expressions, so a file's own constant made from one of them never waits
// for another file's initialisation.

// The teal the themes are derived from (AppTheme::kSeed): accents, links,
// the own dives' marks and the brand's buttons.
inline constexpr QRgb kTealRgb = 0xFF14B8A6;
inline constexpr QColor kTeal(qRed(kTealRgb), qGreen(kTealRgb), qBlue(kTealRgb));
// The teal that still reads as text on the light glass.
inline constexpr QColor kDarkTeal(0x0B, 0x7C, 0x72);
// The ground of a cover or a picture that has not come (yet).
inline constexpr QColor kNavy(0x16, 0x30, 0x44);
// A favourite's heart.
inline constexpr QColor kHeart(0xE1, 0x1D, 0x48);
// An error line's text and a field marked wrong.
inline constexpr QColor kErrorRed(0xE5, 0x39, 0x35);
// Hues of marks and charts beside the teal: a rating's stars and a
// profile's temperatures, a profile's pressures and the months others dived.
inline constexpr QColor kAmber(0xF5, 0x9E, 0x0B);
inline constexpr QColor kPurple(0x7C, 0x6F, 0xBF);
// The wish list ("Horizon") and its marks.
inline constexpr QColor kHorizon(0xE8, 0xB8, 0x6D);
