#pragma once

// The dive editor's two layouts: from 1100 px the form and the media pane
// stand side by side; below that the form is one column.

#include <QSizeF>

#include <utility>

// The window width from which the editor uses the wide layout.
constexpr int kDiveEditorWideFrom = 1100;

inline bool diveEditorWide(int windowWidth)
{
    return windowWidth >= kDiveEditorWideFrom;
}

// (form width, media pane width) of the wide layout for the available width:
// the form takes 46 % clamped to 480..600; a pane that would be narrower than
// 360 gets 5/12 of the width instead.
std::pair<double, double> diveEditorWideColumns(double width);

// The media stage's 16:9 box inside the space given: the full width, or the
// full height when the space is lower than 16:9.
QSizeF diveStageBox(QSizeF space);
