#pragma once

// The rules that turn the diver's address book and accepted buddy links into
// the suggestions of every person field of the dive editor: which entry
// belongs to a person with an account, which link an entry stands for, and
// which rows are offered in which order.

#include "api/named_entity.h"

#include <QList>
#include <QString>

#include <optional>

struct BuddyFiche;
struct BuddyLinkItem;

// The entry carries the user id of a linked account.
bool ficheIsLinked(const BuddyFiche &fiche);
// The one accepted link this entry stands for: the only link whose masked
// e-mail equals the entry's address, else the only one whose display name
// equals the entry's name (both trimmed, any case). Two or more equal
// candidates count as none.
std::optional<BuddyLinkItem> uniqueAcceptedPeerForFiche(const BuddyFiche &fiche, const QList<BuddyLinkItem> &links);
bool ficheLooksLinked(const BuddyFiche &fiche, const QList<BuddyLinkItem> &links);

// The suggestions for query: linked entries, then the other entries, then
// the linked accounts no entry stands for ("link:" + user id), each group in
// the order given, names containing the trimmed query in any case, 8 at most.
// The editor calls it on every keystroke: it lower-cases each name into one
// reused buffer, keys the links only when a matching entry needs them and
// finds the claimed peers only when a link-only row could be offered.
QList<NamedEntity> buddyPickerHits(const QList<BuddyLinkItem> &links, const QList<BuddyFiche> &fiches,
    const QString &linkedLabel, const QString &query);

// A row of a linked account without an address-book entry.
bool isLinkedPeerHit(const QString &id);
// That account's user id, trimmed; none for a blank one or another row.
std::optional<QString> peerIdFromHit(const QString &id);
