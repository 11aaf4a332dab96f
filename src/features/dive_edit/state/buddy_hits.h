#pragma once

// The rules that turn the diver's address book and accepted buddy links into
// the suggestions of every person field of the dive editor: which entry
// belongs to a person with an account, which link an entry stands for, and
// which rows are offered in which order.

#include "api/named_entity.h"

#include <QHash>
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
QList<NamedEntity> buddyPickerHits(const QList<BuddyLinkItem> &links, const QList<BuddyFiche> &fiches,
    const QString &linkedLabel, const QString &query);

// A row of a linked account without an address-book entry.
bool isLinkedPeerHit(const QString &id);
// That account's user id, trimmed; none for a blank one or another row.
std::optional<QString> peerIdFromHit(const QString &id);

// The links and entries indexed once (lower-cased names and e-mails), so a
// keystroke matches each entry against a hash rather than every link. The
// editor makes one whenever its links or entries change.
class BuddyHitIndex
{
public:
    BuddyHitIndex() = default;
    BuddyHitIndex(const QList<BuddyLinkItem> &links, const QList<BuddyFiche> &fiches);

    QList<NamedEntity> hits(const QString &linkedLabel, const QString &query) const;
    // Whether the entry at that position looks linked.
    bool looksLinked(qsizetype ficheIndex) const { return m_entries.at(ficheIndex).looksLinked; }

private:
    struct Entry
    {
        QString id;
        QString name;
        QString nameLower;
        std::optional<QString> secondary;
        bool looksLinked = false;
    };
    struct Peer
    {
        QString id;
        QString name;
        QString nameLower;
        bool claimed = false;
    };
    QList<Entry> m_entries;
    QList<Peer> m_peers;
};
