// People the dive editor's person fields show beside the demo logbook's
// buddies: an accepted buddy who is not in the address book yet, two more
// accepted buddies who share a first name, and an address-book entry with a
// photo that names its diver's account by user id.

#include "crypto.h"
#include "server_internal.h"

namespace localapi {

namespace {

constexpr SeededDiver kLinkOnlyDiver{"ruben.koster@kestrovane.local", "Ruben", "Koster", 0x0D9488};
constexpr SeededDiver kSamVisser{"sam.visser@kestrovane.local", "Sam", "Visser", 0x7C3AED};
// Not a second "Sam Visser": two accounts of one name would read as one
// person listed twice in every list of the demo.
constexpr SeededDiver kSamDekker{"sam.dekker@kestrovane.local", "Sam", "Dekker", 0xDB2777};
constexpr SeededDiver kEntryLinkedDiver{"ilse.vermeer@kestrovane.local", "Ilse", "Vermeer", 0x2563EB};

void acceptedLink(Server::Impl &server, const std::string &demo, const std::string &peer, std::int64_t createdAt)
{
    if (server.db.one("SELECT 1 FROM buddy_links WHERE (inviter_id = ?1 AND invitee_id = ?2) OR "
                      "(inviter_id = ?2 AND invitee_id = ?1)",
            {demo, peer}))
        return;
    const auto email = server.db.one("SELECT email FROM users WHERE id = ?", {peer});
    server.db.run("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) "
                  "VALUES (?, ?, ?, ?, 'accepted', ?)",
        {randomUuid(), demo, peer, email ? email->text(0) : std::string(), createdAt});
}

} // namespace

void seedDemoPartyPeople(Server::Impl &server, const std::string &demoUserId)
{
    const std::string linkOnly = ensureSeededDiver(server, kLinkOnlyDiver);
    const std::string samA = ensureSeededDiver(server, kSamVisser);
    const std::string samB = ensureSeededDiver(server, kSamDekker);
    const std::string ilse = ensureSeededDiver(server, kEntryLinkedDiver);
    std::lock_guard lock(server.db.mutex());
    const std::string marker = "demo_party_people_seeded:" + demoUserId;
    if (server.db.one("SELECT 1 FROM config WHERE key = ?", {marker}))
        return;
    server.db.run("INSERT INTO config(key, value) VALUES (?, ?)", {marker, isoInstant(server.now())});
    const std::int64_t day = 24 * 60 * 60;
    const std::int64_t now = server.now();
    acceptedLink(server, demoUserId, linkOnly, now - 30 * day);
    acceptedLink(server, samA, demoUserId, now - 21 * day);
    acceptedLink(server, demoUserId, samB, now - 14 * day);
    acceptedLink(server, ilse, demoUserId, now - 60 * day);
    // Ilse's entry names her account; its name differs from her display name,
    // so only the user id ties the two together.
    if (!server.db.one("SELECT 1 FROM buddies WHERE owner_id = ? AND linked_user_id = ?", {demoUserId, ilse})) {
        const std::string avatar = insertMedia(server, demoUserId, "image/png",
            avatarPng(96, kEntryLinkedDiver.avatarRgb), "seed", std::string("Ilse Vermeer"));
        addRendition(server, avatar, "thumb", avatarPng(48, kEntryLinkedDiver.avatarRgb));
        server.db.run("INSERT INTO buddies(id, owner_id, name, email, city, country, certification, cert_number, "
                      "professional_agency, linked_user_id, avatar_media_id, created_at) "
                      "VALUES (?, ?, 'Ilse V.', 'ilse.vermeer@example.com', 'Den Helder', 'NL', 'Instructor', "
                      "'IV-30211', 'PADI', ?, ?, ?)",
            {randomUuid(), demoUserId, ilse, avatar, now});
    }
}

} // namespace localapi
