#pragma once

// The iCard dialect: vCard 3.0 with the application's own extension
// properties. encodeVCard writes one card, parseVCards reads any number of
// cards, also those of phones and mail programs. No input or output here:
// vcardTextFromBytes turns a file's bytes into the text the reader takes,
// and the writer's text is saved as UTF-8.

#include "contacts/buddy_card.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct BuddyFiche;

// Every field the same.
bool operator==(const BuddyCard &a, const BuddyCard &b);

// The card as one vCard: fixed lines in a fixed order, each ending in LF.
QString encodeVCard(const BuddyCard &card);

// The named cards of the text in file order; empty when there are none.
// Never fails and works in time linear in the text on any input.
QList<BuddyCard> parseVCards(const QString &text);

// A file's bytes as text, card by card: each card as UTF-8 when its bytes
// are valid UTF-8 (a leading byte-order mark dropped), else one character
// per byte (Latin-1), which is how earlier versions wrote their cards.
QString vcardTextFromBytes(const QByteArray &bytes);

// The card of an address-book entry: its contact data only, copied as they
// are (not its professional organisation, linked account or portrait).
BuddyCard buddyCardFromFiche(const BuddyFiche &fiche);
