// The demo account's social life: invitations it sent, a conversation with
// Tobias and a short one with Mara, what it shares with each, its unread
// notices, and a diver not yet linked whose join link is printed at every
// start, as the sign-off link is.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

namespace localapi {

void seedDemoSocial(Server::Impl &server, const std::string &demoUserId)
{
    const std::string mara = ensureSeededDiver(server, kSiteSharingDiver);
    const std::string tobias = ensureSeededDiver(server, kSecondBuddyDiver);
    const std::string ines = ensureSeededDiver(server, kInvitingDiver);
    const std::string jonas = ensureSeededDiver(server, kInvitedDiver);
    const std::string noor = ensureSeededDiver(server, kUnlinkedDiver);
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_social_seeded:" + demoUserId;
    if (!server.db.one("SELECT 1 FROM config WHERE key = ?", {marker})) {
        Db::Transaction transaction(server.db);
        server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
        const std::int64_t now = server.now();
        const std::int64_t hour = 3600;
        const std::int64_t day = 24 * hour;

        // Invitations the demo diver sent: one to an address without an
        // account, which waits by address, and one to a seeded diver.
        server.db.run("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) "
                      "VALUES (?, ?, NULL, 'lena.brandt@example.com', 'pending', ?)",
            {randomUuid(), demoUserId, now - 3 * day});
        ensureBuddyLink(server, demoUserId, jonas, "pending", now - day);

        // Tobias: eight messages over two days, the last two not read yet.
        const std::string tobiasLink = ensureBuddyLink(server, tobias, demoUserId, "accepted", now - 45 * day);
        const struct
        {
            bool fromTobias;
            std::int64_t ago;
            const char *text;
        } talk[] = {
            {true, 2 * day, "Hey! Are you still up for the reef dive on Saturday?"},
            {false, 2 * day - 20 * 60, "Absolutely. Early start, 7:30 at the harbour?"},
            {true, 2 * day - 35 * 60, "Perfect. I'll bring the spare torch."},
            {false, 2 * day - hour, "Great, I'll book the boat."},
            {true, day + 2 * hour, "Boat is confirmed, 12 divers on board."},
            {false, day + hour, "Nice. Let's hope the visibility holds."},
            {true, 3 * hour, "Saw a :manta: on the morning dive today, unreal!"},
            {true, 2 * hour, "Sending you the photos tonight."},
        };
        const size_t count = std::size(talk);
        for (size_t i = 0; i < count; ++i) {
            const bool unread = i + 2 >= count;
            addChatMessage(server, tobiasLink, talk[i].fromTobias ? tobias : demoUserId, talk[i].text,
                now - talk[i].ago, unread ? std::nullopt : std::optional<std::int64_t>(now - talk[i].ago + 60));
        }
        // Mara: a short conversation, all read.
        const std::string maraLink = ensureBuddyLink(server, demoUserId, mara, "accepted", now - 120 * day);
        addChatMessage(server, maraLink, mara, "Thanks for sharing the site list!", now - 6 * day, now - 6 * day + 600);
        addChatMessage(
            server, maraLink, demoUserId, "Any time. See you in the water.", now - 6 * day + 900, now - 6 * day + 1200);

        // The demo diver shares its three newest dives with Tobias and all
        // its dives at its busiest site with Mara.
        for (const DbRow &dive :
            server.db.query("SELECT id FROM dives WHERE owner_id = ? ORDER BY started_ms DESC LIMIT 3", {demoUserId}))
            server.db.run("INSERT OR IGNORE INTO shares(owner_id, grantee_id, kind, target_id, created_at) "
                          "VALUES (?, ?, 'dive', ?, ?)",
                {demoUserId, tobias, dive.text(0), now - 10 * day});
        if (const auto site = server.db.one("SELECT site_id FROM dives WHERE owner_id = ? AND site_id IS NOT NULL "
                                            "GROUP BY site_id ORDER BY COUNT(*) DESC, site_id LIMIT 1",
                {demoUserId}))
            server.db.run("INSERT OR IGNORE INTO shares(owner_id, grantee_id, kind, target_id, created_at) "
                          "VALUES (?, ?, 'site', ?, ?)",
                {demoUserId, mara, site->text(0), now - 20 * day});

        // Unread notices: Ines's invitation (its payload kept as JSON text),
        // Tobias's last message and a dive Mara shared.
        if (const auto link
            = server.db.one("SELECT id FROM buddy_links WHERE inviter_id = ? AND invitee_id = ?", {ines, demoUserId})) {
            json::object payload = peerPayload(server, ines);
            payload["link_id"] = link->text(0);
            addNotice(server, demoUserId, "buddy_invite", "Buddy invitation", "Ines Okafor wants to be your buddy.",
                payload, true, now - 2 * day);
        }
        json::object chat = peerPayload(server, tobias);
        chat["link_id"] = tobiasLink;
        addNotice(
            server, demoUserId, "chat", "Tobias Reyes", "Sending you the photos tonight.", chat, false, now - 2 * hour);
        if (const auto dive
            = server.db.one("SELECT id FROM dives WHERE owner_id = ? ORDER BY started_ms DESC LIMIT 1", {mara})) {
            server.db.run("INSERT OR IGNORE INTO shares(owner_id, grantee_id, kind, target_id, created_at) "
                          "VALUES (?, ?, 'dive', ?, ?)",
                {mara, demoUserId, dive->text(0), now - 5 * hour});
            json::object shared = peerPayload(server, mara);
            shared["dive_id"] = dive->text(0);
            addNotice(server, demoUserId, "dive_share", "Shared dive", "Mara Lindqvist shared a dive with you.", shared,
                false, now - 5 * hour);
        }
        transaction.commit();
    }
    // A fresh join link of the diver not yet linked, printed at every start.
    const JoinCode code = mintJoinCode(server, noor, "buddy", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    const auto demo = server.db.one("SELECT email FROM users WHERE id = ?", {demoUserId});
    server.mailLink(demo->text(0), "join", apiOrigin(server) + "/j/" + code.token, code.token);
}

} // namespace localapi
