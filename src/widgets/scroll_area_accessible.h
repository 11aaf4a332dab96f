#pragma once

// How screen readers see a scroll area. Qt's own interface for scroll areas
// lists its children by what is visible at each call (the viewport, then the
// scroll bars only while shown) and reads the list without a bounds check. A
// screen reader that counted the children just before a scroll bar came or
// went (a form that grew with an error line, say) then asks for a child that
// is no longer there, and the app reads past the list and dies. This one
// counts every child widget, shown or not, as plain widgets are counted, and
// answers none for an index out of range.
//
// Installed once, after the QApplication exists; later installs are ignored.
void installScrollAreaAccessible();
