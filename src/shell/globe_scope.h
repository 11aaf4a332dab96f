#pragma once

class GlobeSelectionController;
class QWidget;

// The globe selection of the signed-in shell a widget belongs to: the shell's
// pages, the cards in them and the sheets and dialogs opened over it on its
// overlay layer all answer the one controller the shell created, so what is
// opened from a context widget selects and highlights without a global.
// nullptr for a widget of no shell (signed out, a window of its own).
// Screens handed the controller by the shell keep using that.
struct GlobeScope
{
    static GlobeSelectionController *of(const QWidget *context);
};
