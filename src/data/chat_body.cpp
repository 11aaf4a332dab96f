/*
 * Cuts a chat message at its creature tokens in one left-to-right scan. splitChatBody adds the
 * text before each match, then the match itself, and finally the tail, so the texts of the pieces
 * joined together give the body back.
 */
#include "data/chat_body.h"

#include <QRegularExpression>

namespace {

// Compiled once for every body of the process.
const QRegularExpression &diveToken()
{
    static const QRegularExpression expression(QStringLiteral(":manta:|:murene:|:koraalduivel:"));
    return expression;
}

QString glyphKind(QStringView token)
{
    if (token == u":manta:")
        return QStringLiteral("manta");
    if (token == u":murene:")
        return QStringLiteral("moray");
    // Whatever diveToken matches beyond the two tests above ends here, so a token added to its
    // pattern needs its own branch.
    return QStringLiteral("lionfish");
}

} // namespace

QList<ChatBodyPiece> splitChatBody(const QString &body)
{
    QList<ChatBodyPiece> pieces;
    qsizetype position = 0;
    QRegularExpressionMatchIterator matches = diveToken().globalMatch(body);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart() > position)
            pieces.append({QString(), body.mid(position, match.capturedStart() - position)});
        pieces.append({glyphKind(match.capturedView()), match.captured()});
        position = match.capturedEnd();
    }
    if (position < body.size())
        pieces.append({QString(), body.mid(position)});
    if (pieces.isEmpty())
        pieces.append({QString(), body});
    return pieces;
}
