#pragma once

#include <QString>

// How screen readers hear a label. Qt's own interface reads a label's text as
// it stands: an icon font's glyph (a private-use character) for the many
// labels that draw an icon, and a rich text's markup ("<qt>…</qt>") in a
// tooltip read as the description. This one names a label by its accessible
// name, else by its words without glyphs or markup (an icon label alone has
// no name, so readers pass over it), and describes it by its accessible
// description, else by its tooltip's words.
//
// Installed once, after the QApplication exists; later installs are ignored.
void installLabelAccessible();

// text as words to read aloud: rich text as its plain text, without the
// icon font's private-use glyphs, spaces folded.
QString spokenText(const QString &text, bool rich);
