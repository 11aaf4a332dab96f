#pragma once

#include "theme/brand_colours.h"
#include "theme/velko_surfaces.h"

#include <QColor>
#include <QPalette>

enum class Brightness { Light, Dark };

// One of the application's two looks: a pale blue-grey light theme and a deep
// navy dark theme, both around the teal seed colour. Widgets of Qt itself take
// it as the application palette; the app's own painting reads these colours.
struct AppTheme
{
    static constexpr QRgb kSeed = kTealRgb;

    Brightness brightness = Brightness::Light;
    QColor scaffoldBackground;

    // The colour scheme.
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor error;
    QColor onError;

    QColor text;
    QColor icon;
    QColor divider;

    QColor filledButtonBackground;
    QColor filledButtonForeground;
    QColor textButtonForeground; // text and outlined buttons

    QColor inputLabel;
    QColor inputFloatingLabel;
    QColor inputHelper;
    QColor inputHint;
    QColor inputIcon; // prefix and suffix icons

    QColor listTile; // icons and text of list rows

    VelkoSurfaces surfaces;

    static AppTheme light();
    static AppTheme dark();
    static AppTheme forBrightness(Brightness brightness);

    // The palette Qt's own widgets draw with.
    QPalette palette() const;
};

// A colour of the seed's hue at the given chroma and tone (CIE L*, 0 to 100),
// the way the themes derive the colours they do not fix.
QColor toneOfSeed(double chroma, double tone);
