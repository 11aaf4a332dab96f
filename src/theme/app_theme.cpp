/*
 * Fills the light and dark themes with colours and translates either one into a Qt palette. The
 * light theme is written out as literals around the seed, while the dark one fixes a few colours
 * and asks toneOfSeed for the rest. That function takes the seed's hue through Lab, then searches
 * for the strongest chroma that sRGB can show at the wanted tone. The conversion helpers come in
 * inverse pairs, so a change to one side needs the matching change on the other.
 */
#include "theme/app_theme.h"

#include "data/checked_round.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// CIE L*a*b* (D65) to and from sRGB: enough colour science to derive tonal
// colours of one hue, light to dark, that keep their hue.
constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;
// The point where the cube root and the straight line of labF meet. labF compares its input with
// the cube, about 0.008856, and labFInverse compares with kDelta itself, about 0.2069, because
// labF maps the first value onto the second.
constexpr double kDelta = 6.0 / 29.0;

// Undoes the sRGB transfer curve for a channel from 0 to 1; the matrices in toLab hold only for
// linear light.
double linearize(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Inverse of linearize. The two thresholds are the same point seen from either side: 0.0031308 *
// 12.92 is about 0.04045.
double gammaEncode(double c)
{
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

// The linear branch takes over near black, where the cube root's slope would grow without bound.
double labF(double t)
{
    return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3 * kDelta * kDelta) + 4.0 / 29.0;
}

double labFInverse(double t)
{
    return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0 / 29.0);
}

struct Lab
{
    double l, a, b;
};

// Goes from sRGB through linear light and XYZ to Lab; alpha is dropped. White gives y = 1, so fy =
// 1 and l = 116 - 16 = 100, with a and b practically 0.
Lab toLab(const QColor &color)
{
    const double r = linearize(color.redF()), g = linearize(color.greenF()), b = linearize(color.blueF());
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / kXn), fy = labF(y / kYn), fz = labF(z / kZn);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// The sRGB colour of lab, or nothing when it lies outside the sRGB gamut.
std::optional<QColor> fromLab(const Lab &lab)
{
    // Runs toLab backwards: fy comes from the lightness alone, and a and b then shift it to give
    // the x and z terms.
    const double fy = (lab.l + 16) / 116;
    const double x = kXn * labFInverse(fy + lab.a / 500);
    const double y = kYn * labFInverse(fy);
    const double z = kZn * labFInverse(fy - lab.b / 200);
    const double rgb[3] = {
        3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
        -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
        0.0556434 * x - 0.2040259 * y + 1.0572252 * z,
    };
    // Channels slightly outside 0 to 1 are accepted, since the rounded matrix constants can push a
    // colour on the gamut's edge, such as white, just past it. The clamp below cuts that excess
    // off, so 1.00005 still becomes 255.
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        if (rgb[i] < -1e-4 || rgb[i] > 1 + 1e-4)
            return std::nullopt;
        channels[i] = clampedRound<int>(std::clamp(gammaEncode(std::clamp(rgb[i], 0.0, 1.0)), 0.0, 1.0) * 255);
    }
    return QColor(channels[0], channels[1], channels[2]);
}

// Keeps the alpha byte of value, which QColor's own constructor from a QRgb would ignore.
QColor rgba(QRgb value)
{
    return QColor::fromRgba(value);
}

// Tonal palettes of the seed: the primary keeps the seed's colourfulness, the
// others are quieter versions of its hue.
constexpr double kPrimaryChroma = 48;
constexpr double kSecondaryChroma = 16;
constexpr double kNeutralChroma = 4;
constexpr double kNeutralVariantChroma = 8;

} // namespace

// Finds the colour by bisection on chroma, with hue and tone held fixed. tone must lie within 0 to
// 100, where the grey used as the starting point exists in sRGB and the optional holds a value.
QColor toneOfSeed(double chroma, double tone)
{
    const Lab seed = toLab(rgba(AppTheme::kSeed));
    // The hue is the angle in the a/b plane; c * cos and c * sin below turn it back into a and b
    // at another chroma.
    const double hue = std::atan2(seed.b, seed.a);
    // Lower the chroma until the colour fits sRGB: the tone must stay exact.
    double low = 0, high = chroma;
    QColor best = *fromLab({tone, 0, 0});
    for (int i = 0; i < 24; ++i) {
        // The first pass tries the full chroma and ends the search if it fits. Otherwise the
        // interval is halved: with chroma 48, the next try is 24, then 36 if 24 fits or 12 if it
        // does not.
        const double c = (i == 0) ? high : (low + high) / 2;
        if (const auto color = fromLab({tone, c * std::cos(hue), c * std::sin(hue)})) {
            best = *color;
            if (i == 0)
                break;
            // From here on low is a chroma that fits and high one that does not, so best holds the
            // strongest fitting colour found.
            low = c;
        } else {
            high = c;
        }
    }
    return best;
}

AppTheme AppTheme::light()
{
    AppTheme t;
    t.brightness = Brightness::Light;
    t.scaffoldBackground = rgba(0xFFE8F0F6);
    t.primary = rgba(kSeed);
    t.onPrimary = rgba(0xFF0B1C2C);
    t.secondary = rgba(0xFF0B7C72);
    t.onSecondary = rgba(0xFFFFFFFF);
    t.surface = rgba(0xFFF4F8FC);
    t.onSurface = rgba(0xFF0B1C2C);
    t.onSurfaceVariant = rgba(0xFF3A4E60);
    t.outline = rgba(0xFF4E6476);
    t.outlineVariant = rgba(0xFFB0C2D0);
    t.error = rgba(0xFFBA1A1A);
    t.onError = rgba(0xFFFFFFFF);
    t.text = rgba(0xFF0B1C2C);
    t.icon = rgba(0xFF0B1C2C);
    // Translucent, so the line takes on some of whatever it is drawn over; the dark theme's
    // divider is an opaque colour instead.
    t.divider = withAlpha(rgba(0xFF3A4E60), 0.28);
    t.filledButtonBackground = rgba(kSeed);
    t.filledButtonForeground = rgba(0xFF0B1C2C);
    t.textButtonForeground = rgba(0xFF0B7C72);
    t.inputLabel = rgba(0xFF3A4E60);
    t.inputFloatingLabel = rgba(0xFF0B7C72);
    t.inputHelper = rgba(0xFF3A4E60);
    t.inputHint = rgba(0xFF4E6476);
    t.inputIcon = rgba(0xFF3A4E60);
    t.listTile = rgba(0xFF0B1C2C);
    t.surfaces = VelkoSurfaces::light();
    return t;
}

AppTheme AppTheme::dark()
{
    AppTheme t;
    t.brightness = Brightness::Dark;
    t.scaffoldBackground = rgba(0xFF0B1C2C);
    // Primary and surface are fixed; the rest follow the seed's dark scheme.
    t.primary = rgba(kSeed);
    t.onPrimary = toneOfSeed(kPrimaryChroma, 20);
    // Tone 80 under the tone 20 of onSecondary keeps 60 steps of lightness between a fill and its
    // text, whatever the hue.
    t.secondary = toneOfSeed(kSecondaryChroma, 80);
    t.onSecondary = toneOfSeed(kSecondaryChroma, 20);
    t.surface = rgba(0xFF102132);
    t.onSurface = toneOfSeed(kNeutralChroma, 90);
    t.onSurfaceVariant = toneOfSeed(kNeutralVariantChroma, 80);
    t.outline = toneOfSeed(kNeutralVariantChroma, 60);
    t.outlineVariant = toneOfSeed(kNeutralVariantChroma, 30);
    t.error = rgba(0xFFFFB4AB);
    t.onError = rgba(0xFF690005);
    // The remaining colours mostly copy fields set above, so those assignments must stay first: a
    // field read too early would pass on an invalid QColor.
    t.text = t.onSurface;
    t.icon = t.onSurface;
    t.divider = t.outlineVariant;
    t.filledButtonBackground = t.primary;
    t.filledButtonForeground = t.onPrimary;
    t.textButtonForeground = t.primary;
    t.inputLabel = t.onSurfaceVariant;
    t.inputFloatingLabel = t.primary;
    t.inputHelper = t.onSurfaceVariant;
    t.inputHint = t.onSurfaceVariant;
    t.inputIcon = t.onSurfaceVariant;
    t.listTile = t.onSurface;
    t.surfaces = VelkoSurfaces::dark();
    return t;
}

AppTheme AppTheme::forBrightness(Brightness brightness)
{
    return brightness == Brightness::Dark ? dark() : light();
}

QPalette AppTheme::palette() const
{
    QPalette p;
    // Setting a role without a group writes it for the active, inactive and disabled groups alike.
    // The disabled overrides at the end must therefore come after these calls, or they would be
    // overwritten.
    const auto set = [&p](QPalette::ColorRole role, const QColor &color) { p.setColor(role, color); };
    set(QPalette::Window, scaffoldBackground);
    set(QPalette::WindowText, text);
    set(QPalette::Base, surface);
    set(QPalette::AlternateBase, lerpColor(surface, scaffoldBackground, 0.5));
    set(QPalette::Text, text);
    set(QPalette::PlaceholderText, inputHint);
    set(QPalette::Button, surface);
    set(QPalette::ButtonText, text);
    set(QPalette::BrightText, error);
    set(QPalette::Highlight, primary);
    set(QPalette::HighlightedText, onPrimary);
    set(QPalette::Link, surfaces.accent);
    set(QPalette::LinkVisited, surfaces.accent);
    set(QPalette::ToolTipBase, onSurface);
    set(QPalette::ToolTipText, surface);
    set(QPalette::Light, lerpColor(surface, QColor(Qt::white), 0.5));
    set(QPalette::Midlight, outlineVariant);
    set(QPalette::Mid, outline);
    set(QPalette::Dark, lerpColor(outline, onSurface, 0.5));
    set(QPalette::Shadow, QColor(0, 0, 0, 80));
    // Disabled controls show their text at 38 % opacity.
    for (QPalette::ColorRole role :
        {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, withAlpha(onSurface, 0.38));
    // A selection in a disabled control fades to a faint tint instead of keeping the full primary
    // colour.
    p.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(onSurface, 0.12));
    return p;
}
