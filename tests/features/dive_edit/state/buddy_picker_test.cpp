// The editor's person pickers on the state itself, over real HTTP against the
// local server: a linked account without an address-book entry becomes one
// when it is picked (or the entry that meanwhile stands for it), a refused
// create chooses nothing, typing drops what a pick chose, and contact cards.

#include "features/dive_edit/state/dive_editor_state.h"

#include "api/http_api.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Signs in, creates a second account and joins the two with an accepted link on the server.
// editor() gives the state the same link directly, so the state and the server agree about the
// peer without a request for the links.
class BuddyPickerTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the api, the server and the sign-in used below belong
        // to it.
        SignedInServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        session.accessToken = token;
        me = session.userId.value_or(QString()).toStdString();
        peer = server->createUser("ruben@example.test", "peer password 1");
        server->exec("UPDATE users SET display_name = 'Ruben Koster' WHERE id = '" + peer + "'");
        server->exec("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) VALUES "
                     "('link-r', '"
            + me + "', '" + peer + "', 'ruben@example.test', 'accepted', 0)");
    }

    std::unique_ptr<DiveEditorState> editor()
    {
        auto state = std::make_unique<DiveEditorState>(*api, session, DiveEditorArgs{}, clock);
        BuddyLinkItem link;
        link.id = QStringLiteral("link-r");
        link.status = QStringLiteral("accepted");
        link.peerUserId = QString::fromStdString(peer);
        link.peerDisplayName = QStringLiteral("Ruben Koster");
        state->setBuddyLinks({link});
        return state;
    }

    // Stands for the row the suggestions offer when no address-book entry claims the peer: the id
    // is "link:" plus the peer's user id, and there is no buddy id yet. Picking it must first find
    // or create an entry.
    NamedEntity linkOnlyRow() const
    {
        NamedEntity row;
        row.id = QStringLiteral("link:") + QString::fromStdString(peer);
        row.name = QStringLiteral("Ruben Koster");
        row.source = QStringLiteral("linked");
        row.secondary = QStringLiteral("Linked");
        return row;
    }

    Session session;
    FakeClock clock;
    std::string me;
    std::string peer;
};

TEST_F(BuddyPickerTest, PickingALinkOnlyPeerCreatesItsEntryOnceAndChoosesIt)
{
    auto s = editor();
    // Signing in and setting up may have made requests too. Clearing the log here lets the counts
    // below speak of the pick alone.
    server->clearLog();
    run(s->selectBuddyHit(linkOnlyRow()));
    const auto posts = server->requests("POST", "/buddies");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(jsonBodyOf(posts.front()).at("name").as_string(), "Ruben Koster");
    EXPECT_EQ(server->requests("GET", "/buddies").size(), 1u);
    ASSERT_TRUE(s->buddyId.has_value());
    EXPECT_EQ(s->buddyQuery.text(), QStringLiteral("Ruben Koster"));
    // The new entry must also be in the state's own list. Without it, buddyId would point to a
    // record that the editor cannot look up.
    ASSERT_NE(s->ficheFor(s->buddyId), nullptr);
    EXPECT_EQ(s->ficheFor(s->buddyId)->name, QStringLiteral("Ruben Koster"));
}

TEST_F(BuddyPickerTest, AnEntryThatMeanwhileNamesThePeerIsChosenWithoutCreating)
{
    // The stored name "Ruben K." differs from the link's "Ruben Koster", so a match by name would
    // fail. It is linked_user_id that ties this entry to the peer.
    server->exec("INSERT INTO buddies(id, owner_id, name, linked_user_id, created_at) VALUES ('b-ruben', '" + me
        + "', 'Ruben K.', '" + peer + "', 0)");
    auto s = editor();
    run(s->searchBuddies(QString()));
    server->clearLog();
    run(s->selectPartyHit(1, linkOnlyRow()));
    EXPECT_TRUE(server->requests("POST", "/buddies").empty());
    EXPECT_EQ(s->extraParty[1]->buddyId, QStringLiteral("b-ruben"));
    // The field takes the name of the entry that was found, not the name on the picked row.
    EXPECT_EQ(s->extraParty[1]->query->text(), QStringLiteral("Ruben K."));
}

TEST_F(BuddyPickerTest, ARefusedCreateShowsItsTextAndChoosesNothing)
{
    localapi::ScriptedAnswer refuse;
    // The scripted 500 makes the create fail after the pick has begun, so the test sees that
    // nothing is chosen ahead of the answer.
    refuse.method = "POST";
    refuse.path = "/buddies";
    refuse.status = 500;
    refuse.body = R"({"error":"internal"})";
    server->script(refuse);
    auto s = editor();
    s->buddyQuery.setText(QStringLiteral("Rub"));
    run(s->selectBuddyHit(linkOnlyRow()));
    EXPECT_FALSE(s->buddyId.has_value());
    // What was typed before the pick stays in the field, so a failed create costs the user no
    // text.
    EXPECT_EQ(s->buddyQuery.text(), QStringLiteral("Rub"));
    EXPECT_EQ(s->sheetMessage, QStringLiteral("Buddy could not be added"));
}

TEST_F(BuddyPickerTest, TypingDropsWhatAPickChoseButABuddyPhotoStays)
{
    auto s = editor();
    s->buddyId = QStringLiteral("b1");
    s->newBuddy = true;
    s->buddyName.setText(QStringLiteral("Old"));
    s->setBuddyPhoto(
        PendingMedia{std::nullopt, QStringLiteral("me.jpg"), QByteArray("jpeg"), QStringLiteral("image/jpeg")});
    s->buddyQuery.setText(QStringLiteral("Ann"));
    // The handler is called by hand after the text is set, in the order a field would do it. It
    // has to clear the chosen id, the new-buddy flag and the panel's name together, or a save
    // could mix the old person with the new text.
    s->onBuddyText(QStringLiteral("Ann"));
    EXPECT_FALSE(s->buddyId.has_value());
    EXPECT_FALSE(s->newBuddy);
    EXPECT_TRUE(s->buddyName.text().isEmpty());
    ASSERT_TRUE(s->buddyPhoto.has_value());

    PartySlot &slot = *s->extraParty[2];
    slot.buddyId = QStringLiteral("b2");
    slot.isNew = true;
    slot.agency->setText(QStringLiteral("PADI"));
    s->setPartyPhoto(
        2, PendingMedia{std::nullopt, QStringLiteral("dm.png"), QByteArray("png"), QStringLiteral("image/png")});
    slot.query->setText(QStringLiteral("Ann"));
    // The result is held but not awaited, and no event loop runs before the checks. They therefore
    // cover what the call does before its first wait: the slot must already be empty by the time
    // it returns.
    [[maybe_unused]] auto typing = s->onPartyText(2, QStringLiteral("Ann"));
    EXPECT_FALSE(slot.buddyId.has_value());
    EXPECT_FALSE(slot.isNew);
    EXPECT_TRUE(slot.agency->text().isEmpty());
    EXPECT_FALSE(slot.photoBytes.has_value());
    // Unlike the buddy's photo above, a party photo goes with the pick: the bytes are dropped and
    // the name falls back to its default.
    EXPECT_EQ(slot.photoName, QStringLiteral("avatar.jpg"));
}

// The suggestions follow the entries and links as they are now, also when a
// list changes in place or is refilled to the same length.
TEST_F(BuddyPickerTest, SuggestionsFollowEntriesAndLinksChangedInPlace)
{
    auto s = editor();
    // Empty text lists all suggestions. The rows are read right after the call, so they must be
    // worked out during it and not when a later answer comes in.
    const auto rows = [&s] {
        [[maybe_unused]] auto typing = s->onPartyText(0, QString());
        QStringList out;
        for (const NamedEntity &hit : s->extraParty[0]->hits)
            out << hit.id + u'/' + hit.source;
        return out;
    };
    const QString peerRow = QStringLiteral("link:") + QString::fromStdString(peer) + QStringLiteral("/linked");
    BuddyFiche anna;
    anna.id = QStringLiteral("b1");
    anna.name = QStringLiteral("Anna");
    s->fiches = {anna};
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("b1/buddy"), peerRow}));

    // Renamed to the linked account's name, the entry stands for it.
    s->fiches[0].name = QStringLiteral("ruben koster");
    // The list still holds one entry with the same id; the name alone has changed. A stored result
    // that is refreshed on a new length or id would miss this and go on showing b1 as an unlinked
    // buddy.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("b1/linked")}));

    BuddyLinkItem mara;
    mara.id = QStringLiteral("link-m");
    mara.status = QStringLiteral("accepted");
    mara.peerUserId = QStringLiteral("u-mara");
    mara.peerDisplayName = QStringLiteral("Mara");
    s->setBuddyLinks({mara});
    // Again one link replaces one link. The entry named "ruben koster" now has no link to claim,
    // so it falls back to a plain buddy and Mara gets a row of her own.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("b1/buddy"), QStringLiteral("link:u-mara/linked")}));
}

TEST_F(BuddyPickerTest, ContactCardsFillThePanels)
{
    auto s = editor();
    // The name is padded and the country is a lower-case code, so the card must be tidied on its
    // way in: "  Anouk Peeters " loses its blanks, and "be" becomes the code BE with the country's
    // English name as the shown text.
    BuddyCard be;
    be.name = QStringLiteral("  Anouk Peeters ");
    be.email = QStringLiteral("anouk@example.be");
    be.country = QStringLiteral("be");
    be.certification = QStringLiteral("Rescue Diver");
    be.certNumber = QStringLiteral("RD-1");
    s->applyBuddyCard(be);
    EXPECT_EQ(s->buddyName.text(), QStringLiteral("Anouk Peeters"));
    EXPECT_EQ(s->buddyQuery.text(), QStringLiteral("Anouk Peeters"));
    EXPECT_EQ(s->buddyCountryCode, QStringLiteral("BE"));
    EXPECT_EQ(s->buddyCountry.text(), QStringLiteral("Belgium"));
    EXPECT_EQ(s->buddyCert.text(), QStringLiteral("Rescue Diver"));

    // A country naming none keeps its text without a code; no name changes no name.
    BuddyCard nowhere;
    nowhere.country = QStringLiteral("Atlantis");
    s->applyBuddyCard(nowhere);
    EXPECT_EQ(s->buddyCountryCode, std::nullopt);
    EXPECT_EQ(s->buddyCountry.text(), QStringLiteral("Atlantis"));
    EXPECT_EQ(s->buddyName.text(), QStringLiteral("Anouk Peeters"));

    PartySlot &dm = *s->extraParty[1];
    dm.query->setText(QStringLiteral("typed"));
    s->applyPartyCard(1, nowhere);
    // A card without a name must not wipe what the user typed, so the query stays "typed" and the
    // name stays empty until the named card is applied.
    EXPECT_EQ(dm.query->text(), QStringLiteral("typed"));
    EXPECT_TRUE(dm.name->text().isEmpty());
    s->applyPartyCard(1, be);
    EXPECT_EQ(dm.name->text(), QStringLiteral("Anouk Peeters"));
    EXPECT_EQ(dm.query->text(), QStringLiteral("Anouk Peeters"));
    EXPECT_EQ(dm.countryCode, QStringLiteral("BE"));
    // The card's number is never the member number of a professional organisation.
    EXPECT_TRUE(dm.certNumber->text().isEmpty());
}

} // namespace
