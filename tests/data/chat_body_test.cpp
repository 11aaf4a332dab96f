// Splitting a chat body into plain runs and painted creatures.

#include "data/chat_body.h"

#include <gtest/gtest.h>

namespace {

// "text" for a run, "=kind" for a glyph.
QStringList shape(const QString &body)
{
    QStringList out;
    for (const ChatBodyPiece &piece : splitChatBody(body))
        out.append(piece.isGlyph() ? QLatin1Char('=') + piece.glyph : piece.text);
    return out;
}

} // namespace

// A token must match exactly, in lower case and with both colons, and the kind may differ from the
// word typed: murene gives moray. In "::manta::" the first colon starts no token and stays text,
// then :manta: is taken and the last colon is left over. An empty body still gives one empty
// piece, not an empty list.
TEST(ChatBody, SplitsTheThreeTokensAnywhereAndNothingElse)
{
    const QString thumb = QString::fromUcs4(U"\U0001F44D");
    const QString shark = QString::fromUcs4(U"\U0001F988");
    const QString fish = QString::fromUcs4(U"\U0001F41F");
    const QString whale = QString::fromUcs4(U"\U0001F40B");
    const QString turtle = QString::fromUcs4(U"\U0001F422");
    const struct
    {
        QString body;
        QStringList pieces;
    } cases[] = {
        {QStringLiteral("hi:murene:there"), {"hi", "=moray", "there"}},
        {QStringLiteral("::manta::"), {":", "=manta", ":"}},
        {QStringLiteral(":Manta:"), {":Manta:"}},
        {QStringLiteral(": manta:"), {": manta:"}},
        {QStringLiteral(":manta::murene:"), {"=manta", "=moray"}},
        {QStringLiteral(":manta:"), {"=manta"}},
        {QStringLiteral("a:koraalduivel:"), {"a", "=lionfish"}},
        {QString(), {QString()}},
        {thumb + shark + fish + whale + turtle, {thumb + shark + fish + whale + turtle}},
        {QStringLiteral("<b>x</b>:manta:"), {"<b>x</b>", "=manta"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shape(c.body), c.pieces) << c.body.toStdString();
    // A glyph piece keeps its token in text, so a caller that cannot paint the glyph still has
    // what was typed.
    EXPECT_EQ(splitChatBody(QStringLiteral("x:manta:")).at(1).text, QStringLiteral(":manta:"));
}
