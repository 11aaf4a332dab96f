// Buddy links between accounts and the shares of dives and sites with linked
// buddies, with the divers the demo account knows.
//
// A link is stored once, from the inviter's side; each side reads it with its
// own direction and sees the other account as the peer. A share grants one
// grantee read access to one dive, one site or all dives of the owner, and is
// only ever made for grantees the owner has an accepted link with.

#include "crypto.h"
#include "server_internal.h"
#include "text.h"

namespace localapi {

namespace {

// Creates the two tables and their indexes when absent, so running it on an existing database
// changes nothing. A NULL invitee_id marks an invitation to an address without an account yet, and
// NOCASE lets that address match later in any ASCII case. The primary key of shares is what makes
// a repeated grant a no-op. An all-dives grant has no target and stores '' rather than NULL,
// because SQLite treats NULLs in such a key as distinct and would let duplicates in.
void migrateBuddies(Server::Impl &server)
{
    server.db.execScript(R"SQL(
CREATE TABLE IF NOT EXISTS buddy_links (
  id TEXT PRIMARY KEY,
  inviter_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  invitee_id TEXT REFERENCES users(id) ON DELETE CASCADE,
  invitee_email TEXT NOT NULL COLLATE NOCASE,
  status TEXT NOT NULL DEFAULT 'pending',
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS buddy_links_inviter ON buddy_links(inviter_id);
CREATE INDEX IF NOT EXISTS buddy_links_invitee ON buddy_links(invitee_id);
CREATE TABLE IF NOT EXISTS shares (
  owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  grantee_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  target_id TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  PRIMARY KEY (owner_id, grantee_id, kind, target_id)
);
CREATE INDEX IF NOT EXISTS shares_grantee ON shares(grantee_id, kind);
)SQL");
}

// "mara.lindqvist@kestrovane.local" becomes "m***@kestrovane.local".
std::string maskedEmail(const std::string &email)
{
    const size_t at = email.find('@');
    // Without a character before the '@' there is nothing to mask around, so the whole text is
    // hidden.
    if (at == std::string::npos || at == 0)
        return "***";
    return email.substr(0, 1) + "***" + email.substr(at);
}

// The name a peer shows under: the display name, else the first and last
// name; none (the client shows its own word) rather than an e-mail address.
json::value peerName(Server::Impl &server, const std::string &userId)
{
    // NULLIF turns a blank name into NULL so that COALESCE moves on to the next choice. With only
    // a first name, the outer TRIM removes the joining space; with neither name, the lone space
    // trims to nothing and the result is NULL.
    const auto row = server.db.one(
        "SELECT COALESCE(NULLIF(TRIM(display_name), ''), NULLIF(TRIM(COALESCE(first_name, '') || ' ' || "
        "COALESCE(last_name, '')), '')) FROM users WHERE id = ?",
        {userId});
    if (!row || row->isNull(0))
        return nullptr;
    return json::value(row->text(0));
}

// Builds the client's view of a link as one side sees it. The columns are read by position, so
// each SELECT that feeds it must keep the order listed below. The viewer has to be one of the two
// sides, since anyone but the inviter is treated as the invitee.
json::object linkObject(Server::Impl &server, const DbRow &row, const std::string &viewer)
{
    // id, inviter_id, invitee_id, invitee_email, status, created_at
    const bool outbound = row.text(1) == viewer;
    // Empty only for the inviter of an invitation still waiting by address.
    const std::optional<std::string> peer = outbound ? row.optText(2) : row.optText(1);
    json::object o;
    o["id"] = row.text(0);
    o["direction"] = outbound ? "outbound" : "inbound";
    o["status"] = row.text(4);
    o["peer_user_id"] = orNull(peer);
    if (peer) {
        o["peer_display_name"] = peerName(server, *peer);
        // With a known account the mask is made from its present e-mail; the address typed into
        // the invitation serves only while there is no account.
        const auto user = server.db.one("SELECT email, avatar_media_id FROM users WHERE id = ?", {*peer});
        o["peer_email_masked"] = user ? json::value(maskedEmail(user->text(0))) : json::value(nullptr);
        o["peer_avatar_media_id"] = user ? orNull(user->optText(1)) : json::value(nullptr);
    } else {
        o["peer_display_name"] = nullptr;
        o["peer_email_masked"] = maskedEmail(row.text(3));
        o["peer_avatar_media_id"] = nullptr;
    }
    o["created_at"] = isoInstant(row.integer(5));
    return o;
}

// Tests the pair in both directions, hence the ids bound as a, b, b, a: a link counts whoever sent
// the invitation. A pending link does not count.
bool acceptedLink(Server::Impl &server, const std::string &a, const std::string &b)
{
    return server.db
        .one("SELECT 1 FROM buddy_links WHERE status = 'accepted' AND "
             "((inviter_id = ? AND invitee_id = ?) OR (inviter_id = ? AND invitee_id = ?))",
            {a, b, b, a})
        .has_value();
}

// The texts of a list member; nullopt when it is present and not a list of texts.
std::optional<std::vector<std::string>> textList(const json::object &body, const char *key)
{
    std::vector<std::string> out;
    const json::value *value = body.if_contains(key);
    // An absent or null member gives an empty list, not a failure, so a caller that requires the
    // member must test for its presence itself.
    if (!value || value->is_null())
        return out;
    if (!value->is_array())
        return std::nullopt;
    for (const json::value &element : value->get_array()) {
        if (!element.is_string())
            return std::nullopt;
        // Texts that are empty after trimming are dropped without failing the list; duplicates are
        // kept.
        const std::string text = trimmed(std::string(element.get_string()));
        if (!text.empty())
            out.push_back(text);
    }
    return out;
}

// Links whose invitee had no account when invited wait by address; once an
// account of that address exists they are its.
void claimWaitingInvites(Server::Impl &server, const std::string &user)
{
    // Handlers that look links up for an invitee run this first, because a waiting row has no
    // invitee_id to match. The comparison takes the NOCASE collation of invitee_email. The last
    // condition keeps an account from becoming both sides of its own link, for instance after it
    // took over an address it had once invited.
    server.db.run("UPDATE buddy_links SET invitee_id = ? WHERE invitee_id IS NULL AND invitee_email = "
                  "(SELECT email FROM users WHERE id = ?) AND inviter_id <> ?",
        {user, user, user});
}

// The link row (id, inviter_id, invitee_id, invitee_email, status, created_at)
// when the user is one of its sides; none for anyone else.
std::optional<DbRow> linkOfParty(Server::Impl &server, const std::string &id, const std::string &user)
{
    // A NULL invitee_id equals nothing, so a waiting invitation is found for its inviter alone
    // until claimWaitingInvites has filled the column in. The column order is the one linkObject
    // reads.
    return server.db.one("SELECT id, inviter_id, invitee_id, invitee_email, status, created_at FROM buddy_links "
                         "WHERE id = ? AND (inviter_id = ? OR invitee_id = ?)",
        {id, user, user});
}

// A rough shape test, not a full address grammar: one '@' with text before it, a dot later in the
// domain, and no blanks or list separators.
bool looksLikeAddress(const std::string &email)
{
    const size_t at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos)
        return false;
    const size_t dot = email.find('.', at + 2);
    return dot != std::string::npos && dot + 1 < email.size()
        && email.find_first_of(" \t\r\n<>,;") == std::string::npos;
}

// The owner's dives a grantee sees (id, number, started_ms, site_id, site
// name): those granted one by one and, with an all-dives grant, all of them.
std::vector<DbRow> sharedDives(Server::Impl &server, const std::string &owner, const std::string &grantee)
{
    // The filter on d.owner_id means a share row naming someone else's dive yields nothing. An
    // all-dives grant is evaluated at read time, so dives logged later are included. A dive
    // granted both ways still appears once, and the LEFT JOIN keeps dives that have no site.
    return server.db.query(
        "SELECT d.id, d.number, d.started_ms, d.site_id, s.name FROM dives d LEFT JOIN sites s ON s.id = d.site_id "
        "WHERE d.owner_id = ?1 AND (EXISTS (SELECT 1 FROM shares x WHERE x.owner_id = ?1 AND x.grantee_id = ?2 AND "
        "x.kind = 'all_dives') OR d.id IN (SELECT target_id FROM shares WHERE owner_id = ?1 AND grantee_id = ?2 AND "
        "kind = 'dive')) ORDER BY d.started_ms DESC, d.id",
        {owner, grantee});
}

} // namespace

// Finds or makes the link of a pair. A link in either direction is returned as it is, with its
// status and time untouched, so the status and createdAt passed in matter only for a new row. No
// notice is sent.
std::string ensureBuddyLink(Server::Impl &server, const std::string &inviter, const std::string &invitee,
    const char *status, std::int64_t createdAt)
{
    if (const auto row = server.db.one("SELECT id FROM buddy_links WHERE (inviter_id = ? AND invitee_id = ?) OR "
                                       "(inviter_id = ? AND invitee_id = ?)",
            {inviter, invitee, invitee, inviter}))
        return row->text(0);
    const auto email = server.db.one("SELECT email FROM users WHERE id = ?", {invitee});
    const std::string id = randomUuid();
    server.db.run("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?)",
        {id, inviter, invitee, email ? email->text(0) : std::string(), std::string(status), createdAt});
    return id;
}

// Finds the diver by e-mail or creates the account with a generated avatar, and returns the user
// id either way. An existing account is not updated from the seed data.
std::string ensureSeededDiver(Server::Impl &server, const SeededDiver &diver)
{
    // Held over the lookup and the inserts, so that two callers using this lock cannot both find
    // the diver absent and add it twice.
    std::lock_guard lock(server.db.mutex());
    if (const auto row = server.db.one("SELECT id FROM users WHERE email = ?", {std::string(diver.email)}))
        return row->text(0);
    const std::string id = randomUuid();
    const std::string avatar = randomUuid();
    // No password: a seeded diver signs in with a mailed code, whose link the
    // local server writes to its log.
    server.db.run("INSERT INTO users(id, email, email_verified, first_name, last_name, display_name, terms_version, "
                  "created_at) VALUES (?, ?, 1, ?, ?, ?, 1, ?)",
        {id, std::string(diver.email), std::string(diver.firstName), std::string(diver.lastName),
            std::string(diver.firstName) + " " + diver.lastName, server.now()});
    // The user and the picture refer to each other: the user is written first without an avatar,
    // the media row then names it as owner, and the update below closes the circle.
    server.db.run("INSERT INTO media(id, owner_id, content_type, bytes, created_at) VALUES (?, ?, 'image/png', ?, ?)",
        {avatar, id, avatarPng(96, diver.avatarRgb), server.now()});
    server.db.run("UPDATE users SET avatar_media_id = ? WHERE id = ?", {avatar, id});
    return id;
}

// Gives the demo account one link it sent, one it received and one invitation still open for it to
// answer. Calling it again leaves existing links alone, but a link deleted in the meantime is made
// anew.
void seedDemoBuddies(Server::Impl &server, const std::string &demoUserId)
{
    const std::string siteSharer = ensureSeededDiver(server, kSiteSharingDiver);
    const std::string buddy = ensureSeededDiver(server, kSecondBuddyDiver);
    const std::string inviter = ensureSeededDiver(server, kInvitingDiver);
    // Taken only after the three divers exist, because ensureSeededDiver locks the same mutex
    // itself.
    std::lock_guard lock(server.db.mutex());
    const std::int64_t now = server.now();
    // Times in buddy_links are whole seconds, so a day is 86400.
    const std::int64_t day = 24 * 60 * 60;
    ensureBuddyLink(server, demoUserId, siteSharer, "accepted", now - 120 * day);
    ensureBuddyLink(server, buddy, demoUserId, "accepted", now - 45 * day);
    ensureBuddyLink(server, inviter, demoUserId, "pending", now - 2 * day);
}

// Creates the tables before any handler that queries them is registered. Deleting a link also
// clears chat_messages, a table that registerChatRoutes creates, so that route relies on both
// registrations having run.
void registerBuddyRoutes(Server::Impl &s)
{
    migrateBuddies(s);

    s.route("GET", "/buddy-links", userRoute(Body::None, [](const UserRequest &r) {
        Server::Impl &server = r.server;
        Ctx &ctx = r.ctx;
        const std::string &user = r.user;
        const std::string status = ctx.query("status");
        json::array list;
        // Must come before the query, or invitations sent before the account existed would be
        // missing from the list.
        claimWaitingInvites(server, user);
        // An empty status switches the filter off, which is why the value is bound twice; a status
        // that no link has gives an empty list. The id settles the order of links made in the same
        // second.
        const auto rows = server.db.query(
            "SELECT id, inviter_id, invitee_id, invitee_email, status, created_at FROM buddy_links "
            "WHERE (inviter_id = ? OR invitee_id = ?) AND (? = '' OR status = ?) ORDER BY created_at, id",
            {user, user, status, status});
        for (const DbRow &row : rows)
            list.emplace_back(linkObject(server, row, user));
        ctx.json(200, list);
    }));

    // Grants each listed dive and site, and optionally all dives, to each listed grantee. The
    // reply counts the rows that are new: two linked grantees, one own dive and all_dives give 4
    // the first time and 0 when the same request is repeated.
    s.route("POST", "/shares", userRoute(Body::Json, [](const UserRequest &r) {
        Server::Impl &server = r.server;
        Ctx &ctx = r.ctx;
        const std::string &user = r.user;
        const json::object &body = r.body;
        const auto verified = server.db.one("SELECT email_verified FROM users WHERE id = ?", {user});
        if (!verified || verified->integer(0) == 0) {
            ctx.error(403, "Email verification required");
            return;
        }
        const auto grantees = textList(body, "grantee_user_ids");
        const auto dives = textList(body, "dive_ids");
        const auto sites = textList(body, "site_ids");
        const json::value *all = body.if_contains("all_dives");
        // textList reports a missing member as an empty list, so the presence of grantee_user_ids
        // is tested separately. The other members may be left out or null.
        if (!body.contains("grantee_user_ids") || !grantees || !dives || !sites
            || (all && !all->is_bool() && !all->is_null())) {
            ctx.error(422, "grantee_user_ids must be a list of ids; dive_ids and site_ids lists; all_dives a flag");
            return;
        }
        const bool allDives = all && all->is_bool() && all->get_bool();
        std::int64_t granted = 0;
        const auto grant = [&](const std::string &grantee, const char *kind, const std::string &target) {
            // The row count of run is 0 when the key already exists, so granted grows only for a
            // share that was not there before.
            granted += server.db.run("INSERT OR IGNORE INTO shares(owner_id, grantee_id, kind, target_id, created_at) "
                                     "VALUES (?, ?, ?, ?, ?)",
                {user, grantee, std::string(kind), target, server.now()});
        };
        for (const std::string &grantee : *grantees) {
            // The user's own id and anyone without an accepted link are passed over without an
            // error; the caller notices only through a lower count.
            if (grantee == user || !acceptedLink(server, user, grantee))
                continue;
            for (const std::string &dive : *dives) {
                // Ids of missing dives or of dives owned by others are skipped, so no share row
                // and no notice arises from them.
                if (server.db.one("SELECT 1 FROM dives WHERE id = ? AND owner_id = ?", {dive, user})) {
                    // Comparing the count before and after tells a new grant from a repeated one,
                    // so sharing the same dive again sends no second notice. Site and all-dives
                    // grants send none at all.
                    const std::int64_t before = granted;
                    grant(grantee, "dive", dive);
                    if (granted > before) {
                        json::object payload = peerPayload(server, user);
                        payload["dive_id"] = dive;
                        addNotice(server, grantee, "dive_share", "Shared dive",
                            displayName(server, user) + " shared a dive with you.", payload);
                    }
                }
            }
            // Sites are granted by id; whoever reads a share joins it with
            // the owner's own sites, so a foreign id shows nothing.
            for (const std::string &site : *sites)
                grant(grantee, "site", site);
            if (allDives)
                grant(grantee, "all_dives", std::string());
        }
        ctx.json(200, json::object{{"granted", granted}});
    }));

    // Invites by e-mail address, whether or not an account has it. The checks run in a fixed
    // order, each with its own status: unverified sender 403, unusable or own address 422, daily
    // limit 429, existing link 409.
    s.route("POST", "/buddy-links", userRoute(Body::Json, [](const UserRequest &r) {
        Server::Impl &server = r.server;
        Ctx &ctx = r.ctx;
        const std::string &user = r.user;
        const json::object &body = r.body;
        const std::string &inviter = user;
        const auto self = server.db.one("SELECT email_verified, email FROM users WHERE id = ?", {inviter});
        if (!self || self->integer(0) == 0) {
            ctx.error(403, "Email verification required");
            return;
        }
        const std::string email = trimmed(memberText(body, "email"));
        if (!looksLikeAddress(email) || lower(email) == lower(self->text(1))) {
            ctx.error(422, "Not a valid e-mail address");
            return;
        }
        // A sliding window of 86400 seconds, not a calendar day. With 20 links newer than that the
        // next invitation is refused, and one exactly 86400 seconds old no longer counts.
        const auto sentToday = server.db.one("SELECT COUNT(*) FROM buddy_links WHERE inviter_id = ? AND created_at > ?",
            {inviter, server.now() - 86400});
        if (sentToday && sentToday->integer(0) >= 20) {
            ctx.error(429, "Too many invitations today");
            return;
        }
        const auto invitee = server.db.one("SELECT id FROM users WHERE email = ?", {email});
        const std::optional<std::string> inviteeId = invitee ? std::optional(invitee->text(0)) : std::nullopt;
        // Three cases block a new row: the user already invited this account, already invited this
        // address, or was invited by this account. Without an account ?2 is NULL and equals
        // nothing, which leaves just the address test.
        if (server.db.one("SELECT 1 FROM buddy_links WHERE (inviter_id = ?1 AND (invitee_id = ?2 OR invitee_email = "
                          "?3)) OR (inviter_id = ?2 AND invitee_id = ?1)",
                {inviter, inviteeId ? DbValue(*inviteeId) : DbValue(nullptr), email})) {
            ctx.error(409, "Already linked or invited");
            return;
        }
        const std::string id = randomUuid();
        server.db.run("INSERT INTO buddy_links(id, inviter_id, invitee_id, invitee_email, status, created_at) "
                      "VALUES (?, ?, ?, ?, 'pending', ?)",
            {id, inviter, orSqlNull(inviteeId), email, server.now()});
        // Without an account there is nobody to notify; such an invitation appears once its
        // invitee signs up and claimWaitingInvites runs for them.
        if (inviteeId) {
            json::object payload = peerPayload(server, inviter);
            payload["link_id"] = id;
            addNotice(server, *inviteeId, "buddy_invite", "Buddy invitation",
                displayName(server, inviter) + " wants to be your buddy.", payload);
        }
        // The row is read back so that the reply has the same form as an entry of the list.
        ctx.json(201, linkObject(server, *linkOfParty(server, id, inviter), inviter));
    }));

    s.route("POST", "/buddy-links/:id/accept", userRoute(Body::None, [](const UserRequest &r) {
        Server::Impl &server = r.server;
        Ctx &ctx = r.ctx;
        const std::string &user = r.user;
        // An invitation that was waiting by address gets its invitee_id here; otherwise the lookup
        // below would not find it for this user.
        claimWaitingInvites(server, user);
        const auto link = linkOfParty(server, ctx.params["id"], user);
        // Only the invitee answers an invitation.
        if (!link || link->optText(2) != user) {
            ctx.error(404, "Not found");
            return;
        }
        // The present status is not tested, so accepting an accepted link again changes nothing
        // and answers 200 as before.
        server.db.run("UPDATE buddy_links SET status = 'accepted' WHERE id = ?", {link->text(0)});
        ctx.json(200, linkObject(server, *linkOfParty(server, link->text(0), user), user));
    }));

    s.route("POST", "/buddy-links/:id/reject", userRoute(Body::None, [](const UserRequest &r) {
        Server::Impl &server = r.server;
        Ctx &ctx = r.ctx;
        const std::string &user = r.user;
        claimWaitingInvites(server, user);
        const auto link = linkOfParty(server, ctx.params["id"], user);
        // The inviter gets the same 404 as a stranger. An accepted link cannot be rejected any
        // more; it is ended through the DELETE route.
        if (!link || link->optText(2) != user || link->text(4) != "pending") {
            ctx.error(404, "Not found");
            return;
        }
        // The row is removed rather than marked, so it no longer triggers the 409 check and either
        // side can invite the other again.
        server.db.run("DELETE FROM buddy_links WHERE id = ?", {link->text(0)});
        ctx.noContent();
    }));

    // Withdrawing an invitation or unlinking, by either side: what each
    // shared with the other goes with the link, and so does the conversation.
    s.route("DELETE", "/buddy-links/:id", userRoute(Body::None, [](const UserRequest &r) {
        Server::Impl &server = r.server;
        Ctx &ctx = r.ctx;
        const std::string &user = r.user;
        const auto link = linkOfParty(server, ctx.params["id"], user);
        if (!link) {
            ctx.error(404, "Not found");
            return;
        }
        // The deletes below belong together: shares must not outlive the link that allowed them,
        // so nothing is committed until all have run.
        Db::Transaction transaction(server.db);
        // An invitation still waiting by address has no second account, hence no shares to remove.
        if (const std::optional<std::string> invitee = link->optText(2)) {
            const std::string inviter = link->text(1);
            server.db.run("DELETE FROM shares WHERE (owner_id = ?1 AND grantee_id = ?2) OR (owner_id = ?2 AND "
                          "grantee_id = ?1)",
                {inviter, *invitee});
        }
        // Deleted explicitly and before the link, so the outcome does not hang on the table's ON
        // DELETE CASCADE, which SQLite applies only while foreign keys are switched on.
        server.db.run("DELETE FROM chat_messages WHERE link_id = ?", {link->text(0)});
        server.db.run("DELETE FROM buddy_links WHERE id = ?", {link->text(0)});
        transaction.commit();
        ctx.noContent();
    }));

    // What the diver shares, per grantee.
    s.route("GET", "/shares", userRoute(Body::None, [](const UserRequest &r) {
        Server::Impl &server = r.server;
        Ctx &ctx = r.ctx;
        const std::string &user = r.user;
        json::array items;
        // Grouping gives one row per grantee however many shares there are, ordered by when the
        // first of the remaining shares was made.
        for (const DbRow &grantee : server.db.query("SELECT s.grantee_id, u.email, u.avatar_media_id FROM shares s "
                                                    "JOIN users u ON u.id = s.grantee_id WHERE s.owner_id = ? "
                                                    "GROUP BY s.grantee_id ORDER BY MIN(s.created_at), s.grantee_id",
                 {user})) {
            const std::string granteeId = grantee.text(0);
            json::object item;
            item["user_id"] = granteeId;
            item["name"] = peerName(server, granteeId);
            item["email_masked"] = maskedEmail(grantee.text(1));
            item["avatar_media_id"] = orNull(grantee.optText(2));
            json::array dives;
            // An all-dives grant is not marked as such in the reply; it shows as the full list of
            // the owner's dives.
            for (const DbRow &dive : sharedDives(server, user, granteeId)) {
                json::object d;
                d["id"] = dive.text(0);
                d["number"] = dive.isNull(1) ? json::value(nullptr) : json::value(dive.integer(1));
                // started_ms is in milliseconds while isoInstant is given seconds elsewhere, hence
                // the division: 1700000000999 becomes 1700000000.
                d["started_at"]
                    = dive.isNull(2) ? json::value(nullptr) : json::value(isoInstant(dive.integer(2) / 1000));
                d["site_id"] = orNull(dive.optText(3));
                d["site_name"] = orNull(dive.optText(4));
                dives.emplace_back(std::move(d));
            }
            json::array sites;
            // The owner test sits in the join condition, not in WHERE, so a share whose site is
            // gone or not the owner's stays listed with a null name. dive_count covers the owner's
            // own dives at the site, shared or not.
            for (const DbRow &site : server.db.query(
                     "SELECT x.target_id, s.name, (SELECT COUNT(*) FROM dives d WHERE d.owner_id = ?1 AND d.site_id = "
                     "x.target_id) FROM shares x LEFT JOIN sites s ON s.id = x.target_id AND s.owner_id = ?1 WHERE "
                     "x.owner_id = ?1 AND x.grantee_id = ?2 AND x.kind = 'site' ORDER BY x.created_at, x.target_id",
                     {user, granteeId})) {
                sites.emplace_back(json::object{
                    {"id", site.text(0)}, {"name", orNull(site.optText(1))}, {"dive_count", site.integer(2)}});
            }
            item["dives"] = std::move(dives);
            item["sites"] = std::move(sites);
            items.emplace_back(std::move(item));
        }
        ctx.json(200, json::object{{"items", std::move(items)}});
    }));

    // Stops sharing one dive. Under an all-dives grant the grantee keeps each
    // of the other dives as a grant of its own.
    s.route("DELETE", "/shares/dives/:dive/:user", userRoute(Body::None, [](const UserRequest &r) {
        Server::Impl &server = r.server;
        Ctx &ctx = r.ctx;
        const std::string &user = r.user;
        const std::string dive = ctx.params["dive"];
        const std::string grantee = ctx.params["user"];
        bool shared = false;
        // Going through sharedDives makes a dive visible only by an all-dives grant count as
        // shared, while a missing or foreign dive ends in 404.
        for (const DbRow &row : sharedDives(server, user, grantee))
            shared = shared || row.text(0) == dive;
        if (!shared) {
            ctx.error(404, "Not found");
            return;
        }
        // Keeps the swap of the all-dives grant for single grants in one piece; a stop halfway
        // would cost the grantee the other dives.
        Db::Transaction transaction(server.db);
        if (server.db.run(
                "DELETE FROM shares WHERE owner_id = ? AND grantee_id = ? AND kind = 'all_dives'", {user, grantee})
            > 0) {
            // With dives 1, 2 and 3 under an all-dives grant, withdrawing 2 leaves single grants
            // for 1 and 3. Dives already granted singly are ignored by the key. Dives logged
            // afterwards are no longer shared on their own, since the all-dives row is gone.
            server.db.run("INSERT OR IGNORE INTO shares(owner_id, grantee_id, kind, target_id, created_at) "
                          "SELECT owner_id, ?, 'dive', id, ? FROM dives WHERE owner_id = ? AND id <> ?",
                {grantee, server.now(), user, dive});
        }
        // Needed in both cases, because a single grant of this dive can exist beside the all-dives
        // grant.
        server.db.run("DELETE FROM shares WHERE owner_id = ? AND grantee_id = ? AND kind = 'dive' AND target_id = ?",
            {user, grantee, dive});
        transaction.commit();
        ctx.noContent();
    }));

    s.route("DELETE", "/shares/sites/:site/:user", userRoute(Body::None, [](const UserRequest &r) {
        Server::Impl &server = r.server;
        Ctx &ctx = r.ctx;
        const std::string &user = r.user;
        // The number of deleted rows serves as the existence test, so no lookup is needed first; 0
        // means this site was not shared with that user.
        if (server.db.run("DELETE FROM shares WHERE owner_id = ? AND grantee_id = ? AND kind = 'site' AND "
                          "target_id = ?",
                {user, ctx.params["user"], ctx.params["site"]})
            == 0) {
            ctx.error(404, "Not found");
            return;
        }
        ctx.noContent();
    }));
}

} // namespace localapi
