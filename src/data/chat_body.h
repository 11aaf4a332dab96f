#pragma once

// A chat message body split into its plain text and the painted sea
// creatures. Three tokens stand for a creature that has no emoji of its own:
// ":manta:" (manta), ":murene:" (moray) and ":koraalduivel:" (lionfish),
// matched case-sensitively anywhere, also inside words. Everything else of
// the body is plain text, never markup.

#include <QList>
#include <QString>

struct ChatBodyPiece
{
    // A glyph kind ("manta", "moray", "lionfish") for a token, empty for a
    // run of plain text.
    QString glyph;
    // The run's text; for a glyph the token as typed.
    QString text;

    bool isGlyph() const { return !glyph.isEmpty(); }
    bool operator==(const ChatBodyPiece &) const = default;
};

// The runs and glyphs of a body, left to right. Runs are never empty except
// the single run of an empty body.
QList<ChatBodyPiece> splitChatBody(const QString &body);
