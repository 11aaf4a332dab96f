#include "features/dive_edit/state/buddy_hits.h"

#include "api/buddy_records.h"
#include "api/logbook_records.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace {

// Lower-cases text as QString::toLower does, into a buffer kept between
// calls: a keystroke lower-cases every name of the address book, and one
// allocation per name would cost more than the matching itself. Latin-1 text
// maps character by character; anything else goes through QString, whose
// mapping may change the length (U+0130 becomes two characters).
class Lowering
{
public:
    // The view lives until the next call.
    QStringView of(QStringView text)
    {
        m_buffer.resize(text.size());
        char16_t *out = m_buffer.data();
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= 0x100)
                return slow(text);
            if (u >= u'A' && u <= u'Z')
                *out++ = char16_t(u + (u'a' - u'A'));
            else if (u < 0x80)
                *out++ = u;
            else
                *out++ = char16_t(QChar::toLower(char32_t(u)));
        }
        return QStringView(m_buffer.constData(), text.size());
    }

    // Trimmed, then lower-cased; a missing text is empty.
    QStringView folded(const std::optional<QString> &text)
    {
        return text ? of(QStringView(*text).trimmed()) : QStringView();
    }

private:
    QStringView slow(QStringView text)
    {
        m_slow = text.toString().toLower();
        return m_slow;
    }

    QVarLengthArray<char16_t, 128> m_buffer;
    QString m_slow;
};

bool hasPeer(const BuddyLinkItem &link)
{
    return !QStringView(link.peerUserId).trimmed().isEmpty();
}

// The links' masked e-mails and display names, trimmed and lower-cased, so an
// entry finds the link it stands for by hash.
class LinkKeys
{
public:
    explicit LinkKeys(const QList<BuddyLinkItem> &links)
        : m_emailOf(size_t(links.size()))
        , m_nameOf(size_t(links.size()))
    {
        Lowering lower;
        for (qsizetype i = 0; i < links.size(); ++i) {
            const BuddyLinkItem &link = links.at(i);
            if (!hasPeer(link))
                continue;
            m_emailOf[i] = add(m_emails, lower.folded(link.peerEmailMasked), i);
            m_nameOf[i] = add(m_names, lower.of(QStringView(link.peerDisplayName).trimmed()), i);
        }
        merge(m_emails);
        merge(m_names);
    }

    // The position of the link this entry stands for, or -1.
    qsizetype linkFor(const BuddyFiche &fiche, Lowering &lower) const
    {
        const QStringView email = lower.folded(fiche.email);
        if (email.contains(u'@')) {
            const qsizetype hit = unique(m_emails, email);
            if (hit >= 0)
                return hit;
        }
        return unique(m_names, lower.of(QStringView(fiche.name).trimmed()));
    }

    // The key by which an entry's e-mail finds link j, empty when no entry's
    // can (no address, or one that another link shares).
    QStringView uniqueEmailOf(qsizetype link) const
    {
        const QStringView key = text(m_emailOf.at(size_t(link)));
        return key.contains(u'@') && unique(m_emails, key) == link ? key : QStringView();
    }
    // The same for an entry's name.
    QStringView uniqueNameOf(qsizetype link) const
    {
        const QStringView key = text(m_nameOf.at(size_t(link)));
        return unique(m_names, key) == link ? key : QStringView();
    }

private:
    struct Key
    {
        size_t hash = 0;
        qsizetype link = 0;
        qsizetype offset = 0;
        qsizetype size = 0;
    };

    static bool byHash(const Key &a, const Key &b) { return a.hash < b.hash; }

    Key add(std::vector<Key> &keys, QStringView text, qsizetype link)
    {
        if (text.isEmpty())
            return Key{};
        const Key key{qHash(text), link, m_text.size(), text.size()};
        keys.push_back(key);
        m_text.append(text);
        return key;
    }

    QStringView text(const Key &key) const { return QStringView(m_text).sliced(key.offset, key.size); }

    // Sorts the keys by hash and keeps each text once, its link -1 when
    // several links share it: masked e-mails often all look alike, and an
    // entry's look-up must not walk them all.
    void merge(std::vector<Key> &keys) const
    {
        std::sort(keys.begin(), keys.end(),
            [this](const Key &a, const Key &b) { return a.hash != b.hash ? a.hash < b.hash : text(a) < text(b); });
        std::vector<Key> merged;
        merged.reserve(keys.size());
        for (const Key &key : keys) {
            if (!merged.empty() && merged.back().hash == key.hash && text(merged.back()) == text(key))
                merged.back().link = -1;
            else
                merged.push_back(key);
        }
        keys = std::move(merged);
    }

    // The position of the only link whose key equals key, or -1 (none or several).
    qsizetype unique(const std::vector<Key> &keys, QStringView key) const
    {
        if (key.isEmpty())
            return -1;
        const Key probe{qHash(key), 0, 0, 0};
        const auto [first, last] = std::equal_range(keys.begin(), keys.end(), probe, byHash);
        for (auto it = first; it != last; ++it) {
            if (text(*it) == key)
                return it->link;
        }
        return -1;
    }

    QString m_text;
    std::vector<Key> m_emails;
    std::vector<Key> m_names;
    // Each link's own keys, by position.
    std::vector<Key> m_emailOf;
    std::vector<Key> m_nameOf;
};

// The lengths of a few keys, so a text that cannot lower-case to any of them
// is passed over without lower-casing it.
class KeyLengths
{
public:
    void add(QStringView key)
    {
        if (key.isEmpty())
            return;
        if (size_t(key.size()) >= m_seen.size())
            m_seen.resize(size_t(key.size()) + 1);
        m_seen[size_t(key.size())] = true;
    }

    // Latin-1 text keeps its length when lower-cased; other text may not.
    bool mayFoldTo(QStringView raw) const
    {
        const QStringView text = raw.trimmed();
        if (!QtPrivate::isLatin1(text))
            return true;
        return size_t(text.size()) < m_seen.size() && m_seen[size_t(text.size())];
    }

private:
    std::vector<bool> m_seen;
};

// Which of the peer ids an entry claims: by its own linked user id, or by
// standing for a link to that peer. Only an entry whose e-mail or name could
// lower-case to a key of those links is matched against the links.
QSet<QString> claimedAmong(const QSet<QString> &peers, const QList<BuddyLinkItem> &links,
    const QList<BuddyFiche> &fiches, const LinkKeys &keys)
{
    std::vector<bool> toPeer(size_t(links.size()), false);
    KeyLengths emails;
    KeyLengths names;
    for (qsizetype i = 0; i < links.size(); ++i) {
        if (!hasPeer(links.at(i)) || !peers.contains(links.at(i).peerUserId))
            continue;
        toPeer[size_t(i)] = true;
        emails.add(keys.uniqueEmailOf(i));
        names.add(keys.uniqueNameOf(i));
    }
    Lowering lower;
    QSet<QString> claimed;
    for (const BuddyFiche &fiche : fiches) {
        if (ficheIsLinked(fiche)) {
            const QString id = fiche.linkedUserId->trimmed();
            if (peers.contains(id))
                claimed.insert(id);
        }
        if (!(fiche.email && emails.mayFoldTo(*fiche.email)) && !names.mayFoldTo(fiche.name))
            continue;
        const qsizetype link = keys.linkFor(fiche, lower);
        if (link >= 0 && toPeer[size_t(link)])
            claimed.insert(links.at(link).peerUserId);
    }
    return claimed;
}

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
    return fiche.linkedUserId && !QStringView(*fiche.linkedUserId).trimmed().isEmpty();
}

std::optional<BuddyLinkItem> uniqueAcceptedPeerForFiche(const BuddyFiche &fiche, const QList<BuddyLinkItem> &links)
{
    Lowering lower;
    const qsizetype hit = LinkKeys(links).linkFor(fiche, lower);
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

QList<NamedEntity> buddyPickerHits(const QList<BuddyLinkItem> &links, const QList<BuddyFiche> &fiches,
    const QString &linkedLabel, const QString &query)
{
    constexpr qsizetype cap = 8;
    const QString q = query.trimmed().toLower();
    Lowering lower;
    const auto matches = [&q, &lower](const QString &name) { return q.isEmpty() || lower.of(name).contains(q); };
    // Only the entries that match are asked whether they stand for a link,
    // and the links are keyed only when one does.
    std::optional<LinkKeys> keys;
    const auto linkKeys = [&keys, &links]() -> const LinkKeys & {
        if (!keys)
            keys.emplace(links);
        return *keys;
    };

    QList<NamedEntity> rows;
    QList<NamedEntity> others;
    for (const BuddyFiche &fiche : fiches) {
        if (rows.size() >= cap)
            return rows;
        if (!matches(fiche.name))
            continue;
        if (ficheIsLinked(fiche) || linkKeys().linkFor(fiche, lower) >= 0)
            rows.append(hitRow(fiche.id, fiche.name, "linked", linkedLabel));
        else if (others.size() < cap)
            others.append(hitRow(fiche.id, fiche.name, "buddy", fiche.city ? fiche.city : fiche.email));
    }
    for (NamedEntity &other : others) {
        if (rows.size() >= cap)
            return rows;
        rows.append(std::move(other));
    }

    // The link-only rows: the links whose names match, less the peers an
    // entry claims, which only the matching peers are looked up for.
    QList<qsizetype> candidates;
    QSet<QString> peers;
    for (qsizetype i = 0; i < links.size(); ++i) {
        const BuddyLinkItem &link = links.at(i);
        if (hasPeer(link) && matches(link.peerDisplayName)) {
            candidates.append(i);
            peers.insert(link.peerUserId);
        }
    }
    if (candidates.isEmpty())
        return rows;
    const QSet<QString> claimed = claimedAmong(peers, links, fiches, linkKeys());
    for (const qsizetype i : std::as_const(candidates)) {
        if (rows.size() >= cap)
            break;
        const BuddyLinkItem &link = links.at(i);
        if (!claimed.contains(link.peerUserId))
            rows.append(hitRow(QStringLiteral("link:") + link.peerUserId, link.peerDisplayName, "linked", linkedLabel));
    }
    return rows;
}
