#pragma once

// How screen readers see an item view whose rows carry real widgets (a
// painted dive row's heart and icon buttons, a group row's buttons, an
// entry row's widget). Qt's own interface for item views lists only the
// model's cells, so the widgets on the view's viewport are out of the tree: a
// screen reader never reaches them. Marked views answer as plain widgets
// instead: their children are the viewport (with every widget on it, in
// sight or not) and the scroll bars, so each row control is found under the
// view with its own name.
//
// The first call installs the interface's factory (after the QApplication
// exists).

class QAbstractItemView;

void exposeRowWidgets(QAbstractItemView *view);
