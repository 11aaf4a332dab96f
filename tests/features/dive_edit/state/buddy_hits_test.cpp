// The person fields' suggestion rules: which entries count as linked, in
// which order rows come, and which linked accounts are offered on their own.

#include "features/dive_edit/state/buddy_hits.h"

#include "api/buddy_records.h"
#include "api/logbook_records.h"
#include "l10n/ui_copy.h"

#include <gtest/gtest.h>

namespace {

// The optionals keep missing apart from empty, which the row texts depend on. Text goes through
// fromUtf8, so the accented names in the cases arrive whole.
BuddyFiche fiche(const char *id, const char *name, std::optional<QString> email = std::nullopt,
    std::optional<QString> linked = std::nullopt, std::optional<QString> city = std::nullopt)
{
    BuddyFiche f;
    f.id = QString::fromUtf8(id);
    f.name = QString::fromUtf8(name);
    f.email = std::move(email);
    f.linkedUserId = std::move(linked);
    f.city = std::move(city);
    return f;
}

// The link's own id is "l-" plus the peer, so it differs from the peer id. An expected row such as
// "link:u2" therefore proves that row ids are built from the peer and not from the link.
BuddyLinkItem link(const char *peer, const char *name, std::optional<QString> masked = std::nullopt)
{
    BuddyLinkItem l;
    l.id = QStringLiteral("l-") + QString::fromUtf8(peer);
    l.status = QStringLiteral("accepted");
    l.peerUserId = QString::fromUtf8(peer);
    l.peerDisplayName = QString::fromUtf8(name);
    l.peerEmailMasked = std::move(masked);
    return l;
}

// Rows as "id/source" in order.
QStringList rowsOf(const QList<NamedEntity> &hits)
{
    QStringList out;
    for (const NamedEntity &hit : hits)
        out << hit.id + u'/' + hit.source;
    return out;
}

struct HitsCase
{
    const char *what;
    QList<BuddyLinkItem> links;
    QList<BuddyFiche> fiches;
    QString query;
    QStringList expected;
};

class BuddyHitsTest : public ::testing::Test
{
protected:
    void SetUp() override { UiCopy::bind(QStringLiteral("en")); }
};

TEST_F(BuddyHitsTest, PickerHitsOrderClaimsAndFilters)
{
    const QString u1 = QStringLiteral("u1");
    QList<BuddyFiche> many;
    // The temporary byte array lives until the end of the whole statement, and fiche() copies its
    // text into a QString, so no pointer to it is left behind.
    for (int i = 0; i < 12; ++i)
        many << fiche(QByteArray("f" + QByteArray::number(i)).constData(), "Person");
    // With f5 and f9 linked, the limit of 8 leaves room for six plain entries: f0 to f4 and f6.
    // The other four, f7, f8, f10 and f11, fall off the end.
    many[5].linkedUserId = QStringLiteral("u5");
    many[9].linkedUserId = QStringLiteral("u9");

    const QList<HitsCase> cases = {
        {"linked entries first, each group in server order, never more than 8", {}, many, QString(),
            {"f5/linked", "f9/linked", "f0/buddy", "f1/buddy", "f2/buddy", "f3/buddy", "f4/buddy", "f6/buddy"}},
        {"an entry linked by its own user id claims that peer although no link names it",
            {link("u1", "Somebody Else"), link("u2", "Ruben")}, {fiche("a", "Anna", std::nullopt, u1)}, QString(),
            {"a/linked", "link:u2/linked"}},
        {"two links sharing the entry's name match nothing: an other entry and two link-only peers",
            {link("u3", "Sam Visser"), link("u4", "sam visser ")}, {fiche("s", "Sam Visser")}, QString(),
            {"s/buddy", "link:u3/linked", "link:u4/linked"}},
        {"one link of that name claims the entry", {link("u3", "Sam Visser")}, {fiche("s", " sam VISSER")}, QString(),
            {"s/linked"}},
        {"the e-mail matches before the name", {link("u6", "Jo", QStringLiteral("jo@x.nl")), link("u7", "Jo")},
            {fiche("j", "Jo", QStringLiteral(" JO@x.nl"))}, QString(), {"j/linked", "link:u7/linked"}},
        {"an e-mail without @ matches by name only", {link("u6", "Other", QStringLiteral("jo")), link("u7", "Jo")},
            {fiche("j", "Jo", QStringLiteral("jo"))}, QString(), {"j/linked", "link:u6/linked"}},
        {"a padded, mixed-case query filters names and peers", {link("u8", "Karim Haddad"), link("u9", "Lotte")},
            {fiche("k", "KARIM H."), fiche("e", "Elena")}, QStringLiteral("  kAr "), {"k/buddy", "link:u8/linked"}},
        {"nothing matches", {link("u8", "Karim")}, {fiche("e", "Elena")}, QStringLiteral("zz"), {}},
        {"a masked e-mail that several links share finds none of them; the name decides",
            {link("u12", "Ann", QStringLiteral("a***@x.nl")), link("u13", "Bob", QStringLiteral("a***@x.nl"))},
            {fiche("b", "bob", QStringLiteral("A***@x.nl"))}, QString(), {"b/linked", "link:u12/linked"}},
        {"an entry whose e-mail finds another link does not claim the peer its name names",
            {link("u20", "Kai", QStringLiteral("k@x.nl")), link("u21", "Noor")},
            {fiche("n", "Noor", QStringLiteral("k@x.nl"))}, QStringLiteral("noor"), {"n/linked", "link:u21/linked"}},
        {"accented Latin-1 names match in any case", {link("u11", "élodie")}, {fiche("e", "ÉLODIE")},
            QStringLiteral("Élo"), {"e/linked"}},
        // "İ" lower-cases to two characters, so the entry's name grows to the link's.
        {"a name that grows when lower-cased still claims its peer", {link("u10", "i\u0307ris")},
            {fiche("i", "\u0130ris")}, QStringLiteral("\u0130R"), {"i/linked"}},
    };
    for (const HitsCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rowsOf(buddyPickerHits(c.links, c.fiches, QStringLiteral("Linked"), c.query)), c.expected);
    }
}

TEST_F(BuddyHitsTest, RowTextsAndLinkedRules)
{
    const QList<BuddyLinkItem> links = {link("u1", "Mara")};
    const QList<NamedEntity> hits = buddyPickerHits(links,
        {fiche("m", "Mara"), fiche("c", "City", QStringLiteral("c@x.nl"), std::nullopt, QString()),
            fiche("e", "Mail", QStringLiteral("e@x.nl"))},
        QStringLiteral("Linked"), QString());
    // An assertion rather than an expectation, because the lines below index three rows and would
    // read past a shorter list.
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0].secondary, QStringLiteral("Linked"));
    // An empty city stays empty; a missing one gives way to the e-mail.
    EXPECT_EQ(hits[1].secondary, QString());
    EXPECT_EQ(hits[2].secondary, QStringLiteral("e@x.nl"));

    EXPECT_TRUE(ficheIsLinked(fiche("a", "A", std::nullopt, QStringLiteral(" u "))));
    // A linked user id of blanks counts as none, while " u " above still counts, so the id is
    // trimmed before it is judged.
    EXPECT_FALSE(ficheIsLinked(fiche("a", "A", std::nullopt, QStringLiteral("  "))));
    EXPECT_TRUE(ficheLooksLinked(fiche("m", "mara "), links));
    EXPECT_FALSE(ficheLooksLinked(fiche("m", "Marah"), links));
    EXPECT_EQ(uniqueAcceptedPeerForFiche(fiche("m", "MARA"), links)->peerUserId, QStringLiteral("u1"));
    // Two empty names are equal as text but must not match, or an unnamed entry would claim any
    // single unnamed link.
    EXPECT_FALSE(uniqueAcceptedPeerForFiche(fiche("n", ""), {link("u1", "")}).has_value());
}

TEST_F(BuddyHitsTest, PeerIdsFromHitIds)
{
    // The prefix is matched in its exact case, and what follows is trimmed. An id of nothing but
    // blanks names no peer.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QStringLiteral("link:u42"), QStringLiteral("u42")},
        {QStringLiteral("link:u42  "), QStringLiteral("u42")},
        {QStringLiteral("link:   "), std::nullopt},
        {QStringLiteral("link:"), std::nullopt},
        {QStringLiteral("u42"), std::nullopt},
        {QStringLiteral("LINK:u42"), std::nullopt},
    };
    for (const auto &[id, peer] : cases) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(peerIdFromHit(id), peer);
        // This test looks at the prefix alone, so "link:" counts as a linked row although
        // peerIdFromHit() finds no peer in it. Code that needs the peer has to check the optional
        // as well.
        EXPECT_EQ(isLinkedPeerHit(id), id.startsWith(QLatin1String("link:")));
    }
}

} // namespace
