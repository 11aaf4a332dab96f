#include "features/dive_edit/state/buddy_hits.h"

#include "api/buddy_records.h"
#include "api/logbook_records.h"

#include <QSet>

namespace {

QString folded(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed().toLower();
}

bool hasPeer(const BuddyLinkItem &link)
{
    return !link.peerUserId.trimmed().isEmpty();
}

// The position of the only link whose key equals key, or -1 (none or several).
qsizetype uniqueIn(const QMultiHash<QString, qsizetype> &byKey, const QString &key)
{
    if (key.isEmpty())
        return -1;
    const auto range = byKey.equal_range(key);
    if (range.first == range.second || std::next(range.first) != range.second)
        return -1;
    return *range.first;
}

struct LinkKeys
{
    QMultiHash<QString, qsizetype> byEmail;
    QMultiHash<QString, qsizetype> byName;

    explicit LinkKeys(const QList<BuddyLinkItem> &links)
    {
        for (qsizetype i = 0; i < links.size(); ++i) {
            const BuddyLinkItem &link = links.at(i);
            if (!hasPeer(link))
                continue;
            byEmail.insert(folded(link.peerEmailMasked), i);
            byName.insert(link.peerDisplayName.trimmed().toLower(), i);
        }
    }

    qsizetype linkFor(const BuddyFiche &fiche) const
    {
        const QString email = folded(fiche.email);
        if (email.contains(u'@')) {
            const qsizetype hit = uniqueIn(byEmail, email);
            if (hit >= 0)
                return hit;
        }
        return uniqueIn(byName, fiche.name.trimmed().toLower());
    }
};

NamedEntity hitRow(QString id, QString name, const char *source, std::optional<QString> secondary)
{
    NamedEntity row;
    row.id = std::move(id);
    row.name = std::move(name);
    row.source = QString::fromLatin1(source);
    row.secondary = std::move(secondary);
    return row;
}

} // namespace

bool ficheIsLinked(const BuddyFiche &fiche)
{
    return !fiche.linkedUserId.value_or(QString()).trimmed().isEmpty();
}

std::optional<BuddyLinkItem> uniqueAcceptedPeerForFiche(const BuddyFiche &fiche, const QList<BuddyLinkItem> &links)
{
    const qsizetype hit = LinkKeys(links).linkFor(fiche);
    if (hit < 0)
        return std::nullopt;
    return links.at(hit);
}

bool ficheLooksLinked(const BuddyFiche &fiche, const QList<BuddyLinkItem> &links)
{
    return ficheIsLinked(fiche) || uniqueAcceptedPeerForFiche(fiche, links).has_value();
}

bool isLinkedPeerHit(const QString &id)
{
    return id.startsWith(QLatin1String("link:"));
}

std::optional<QString> peerIdFromHit(const QString &id)
{
    if (!isLinkedPeerHit(id))
        return std::nullopt;
    const QString rest = id.mid(5).trimmed();
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

BuddyHitIndex::BuddyHitIndex(const QList<BuddyLinkItem> &links, const QList<BuddyFiche> &fiches)
{
    const LinkKeys keys(links);
    QSet<QString> claimed;
    QList<bool> linkClaimed(links.size(), false);
    m_entries.reserve(fiches.size());
    for (const BuddyFiche &fiche : fiches) {
        Entry entry;
        entry.id = fiche.id;
        entry.name = fiche.name;
        entry.nameLower = fiche.name.toLower();
        entry.secondary = fiche.city ? fiche.city : fiche.email;
        const bool linked = ficheIsLinked(fiche);
        if (linked)
            claimed.insert(fiche.linkedUserId->trimmed());
        const qsizetype link = keys.linkFor(fiche);
        if (link >= 0)
            linkClaimed[link] = true;
        entry.looksLinked = linked || link >= 0;
        m_entries.append(std::move(entry));
    }
    for (qsizetype i = 0; i < links.size(); ++i) {
        if (linkClaimed.at(i))
            claimed.insert(links.at(i).peerUserId);
    }
    for (const BuddyLinkItem &link : links) {
        if (!hasPeer(link))
            continue;
        Peer peer;
        peer.id = link.peerUserId;
        peer.name = link.peerDisplayName;
        peer.nameLower = link.peerDisplayName.toLower();
        peer.claimed = claimed.contains(link.peerUserId);
        m_peers.append(std::move(peer));
    }
}

QList<NamedEntity> BuddyHitIndex::hits(const QString &linkedLabel, const QString &query) const
{
    constexpr qsizetype cap = 8;
    const QString q = query.trimmed().toLower();
    const auto matches = [&q](const QString &lower) { return q.isEmpty() || lower.contains(q); };
    QList<NamedEntity> rows;
    for (const Entry &entry : m_entries) {
        if (rows.size() >= cap)
            return rows;
        if (entry.looksLinked && matches(entry.nameLower))
            rows.append(hitRow(entry.id, entry.name, "linked", linkedLabel));
    }
    for (const Entry &entry : m_entries) {
        if (rows.size() >= cap)
            return rows;
        if (!entry.looksLinked && matches(entry.nameLower))
            rows.append(hitRow(entry.id, entry.name, "buddy", entry.secondary));
    }
    for (const Peer &peer : m_peers) {
        if (rows.size() >= cap)
            return rows;
        if (!peer.claimed && matches(peer.nameLower))
            rows.append(hitRow(QStringLiteral("link:") + peer.id, peer.name, "linked", linkedLabel));
    }
    return rows;
}

QList<NamedEntity> buddyPickerHits(const QList<BuddyLinkItem> &links, const QList<BuddyFiche> &fiches,
    const QString &linkedLabel, const QString &query)
{
    return BuddyHitIndex(links, fiches).hits(linkedLabel, query);
}
