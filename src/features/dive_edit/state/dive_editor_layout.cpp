/*
 * Works out the editor's column widths and the media stage's box from the given sizes alone.
 */
#include "features/dive_edit/state/dive_editor_layout.h"

#include <algorithm>
#include <cmath>

std::pair<double, double> diveEditorWideColumns(double width)
{
    if (!(width > 0))
        return {0, 0};
    double form = std::clamp(width * 0.46, 480.0, 600.0);
    double pane = width - form;
    // At 800 the form clamps to 480 and leaves 320, so the split becomes about 466.7 and 333.3.
    if (pane < 360) {
        pane = 5 * width / 12;
        form = width - pane;
    }
    return {form, pane};
}

QSizeF diveStageBox(QSizeF space)
{
    const double width = space.width();
    const double height = width * 9 / 16;
    const double available = space.height();
    // An infinite, NaN or non-positive height sets no limit.
    if (std::isfinite(available) && available > 0 && available < height)
        return {16 * available / 9, available};
    return {width, height};
}
