#pragma once

#include "db.h"
#include "local_api_server.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace localapi {

namespace json = boost::json;

// One request as a route handler sees it, and the answer it builds.
struct Ctx
{
    const LoggedRequest &req;
    const httplib::Request &raw;
    std::map<std::string, std::string> params; // route parameters, decoded
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;

    void json(int code, const json::value &value);
    void error(int code, const std::string &detail);
    void noContent()
    {
        status = 204;
        body.clear();
    }
    // The request body as a JSON object; nullopt (and a 422 answer) when it is not one.
    std::optional<json::object> jsonBody();
    std::string query(const std::string &name) const;
};

using Handler = std::function<void(Server::Impl &, Ctx &)>;

struct Route
{
    std::string method;
    std::vector<std::string> pattern; // literal segments, or ":name"
    Handler handler;
};

struct Server::Impl
{
    explicit Impl(Options o);

    Options options;
    Db db;
    httplib::Server http;
    std::thread thread;
    std::atomic<int> boundPort{0};

    std::mutex scriptMutex;
    std::vector<ScriptedAnswer> scripts;
    // Scripted hangs wait here until stop() releases them.
    std::mutex hangMutex;
    std::condition_variable hangRelease;
    bool stopping = false;
    int releaseRound = 0; // raised to end the requests held so far
    mutable std::mutex logMutex;
    std::vector<LoggedRequest> log;

    std::vector<Route> routes;

    // Mail the local server does not send: the link goes to stderr (unless
    // quiet) and the token is kept for tests, by kind and lower-case address.
    mutable std::mutex mailMutex;
    std::map<std::string, std::string> mailed;
    void mail(const std::string &email, const std::string &kind, const std::string &token);
    // A mail that carries a web link (a dive sign-off link): the link goes
    // to stderr (unless quiet), the token is kept like mail()'s.
    void mailLink(const std::string &email, const std::string &kind, const std::string &link, const std::string &token);
    std::mutex clientUpdateMutex;
    ClientUpdate clientUpdate;

    void route(const std::string &method, const std::string &path, Handler handler);
    void migrate();
    httplib::Server::HandlerResponse dispatch(const httplib::Request &request, httplib::Response &response);

    // Auth helpers shared by every route family.
    std::optional<std::string> userForAccessToken(const std::string &token);
    // The signed-in user of the request, or nullopt after answering 401.
    std::optional<std::string> requireUser(Ctx &ctx);
    // {user, access_token, refresh_token} for a fresh token pair. Tokens of one
    // sign-in share a family, which survives refreshes and ends at sign-out.
    json::object issueSession(const std::string &userId, const std::string &family = {});
    json::object userObject(const std::string &userId);
    std::int64_t now() const;
};

// The desktop update check, GET /client/update.
void registerClientRoutes(Server::Impl &server);
void registerAuthRoutes(Server::Impl &server);
void registerMeRoutes(Server::Impl &server);
void registerMediaRoutes(Server::Impl &server);
// The condition that the media row named alias (a table alias, or "media") is
// visible: not a signed upload whose bytes have arrived but which has not been
// completed. Every query that lists, finds, serves or counts media uses it.
std::string visibleMedia(const std::string &alias);
// Stores media bytes of a user with their byte size and, for PNG and JPEG,
// their pixel size; returns the new id.
std::string insertMedia(Server::Impl &server, const std::string &ownerId, const std::string &contentType,
    const std::string &bytes, const std::string &source, const std::optional<std::string> &title = std::nullopt);
// A smaller rendition of an image, served for that variant.
void addRendition(
    Server::Impl &server, const std::string &mediaId, const std::string &variant, const std::string &bytes);
// Width and height from a PNG or JPEG header; nullopt for anything else.
std::optional<std::pair<int, int>> imagePixelSize(const std::string &bytes);

// Account calls under /me, and the account's logbook settings.
void registerAccountRoutes(Server::Impl &server);
void registerLogbookRoutes(Server::Impl &server);
// Dives and their computer dumps.
void registerDiveRoutes(Server::Impl &server);
// Numbers the owner's dives 1, 2, ... by start.
void renumberDives(Server::Impl &server, const std::string &owner);
// The answer of GET /me/profile for a user.
json::object profileObject(Server::Impl &server, const std::string &userId);

// Dive sign-off requests and live codes; offers to take a dive over, hearts
// and sightings; dive profiles and the import of logbook files. Each family
// creates its own tables when registered.
void registerSignoffRoutes(Server::Impl &server);
void registerDiveSocialRoutes(Server::Impl &server);
// The species register: GET /taxa and the species' pictures, with its seed.
void registerTaxaRoutes(Server::Impl &server);
// One species as the API writes it (with its picture's address); none for an unknown id.
std::optional<json::object> taxonObject(Server::Impl &server, const std::string &id);
void registerImportRoutes(Server::Impl &server);
// Replaces the stored profile of the user's dive with the profile of the dive
// at index of a computer dump ("libdivecomputer"); false when the dump has no
// such dive or it has no samples (the dive then keeps no profile).
bool storeDumpProfile(Server::Impl &server, const std::string &user, const std::string &diveId, const std::string &kind,
    const std::string &dump, std::int64_t index);
// The diver's own sites (GET /sites/mine); the demo account's sites.
void registerSiteRoutes(Server::Impl &server);
void seedDemoSites(Server::Impl &server, const std::string &userId);
// The party of a dive as GET /dives/{id} gives it: the buddies, divemaster and
// instructor with their accounts and sign-off states.
json::array diveParty(
    Server::Impl &server, const std::string &ownerId, const std::string &diveId, const json::object &body);
// The demo account's sign-off set: party members to ask on recent dives, a
// divemaster credential, and a buddy's mailed request waiting for it. Once per
// database; the waiting link is printed at every start.
void seedDemoSignoff(Server::Impl &server, const std::string &demoUserId);
// The people the dive editor's person fields show beside the logbook's
// buddies (seed_party_people.cpp). Once per database.
void seedDemoPartyPeople(Server::Impl &server, const std::string &demoUserId);
// The dive editor's site look-ups: details and marine life of own sites.
void registerSiteDetailRoutes(Server::Impl &server);
void seedSiteDetails(Server::Impl &server, const std::string &userId);
// The ranking of the marine life near a site (the table site_life), made
// unless the site has one: species of the sea of its country, or warm-water
// reef life elsewhere; turn rotates the list so sites differ.
void ensureSiteLife(
    Server::Impl &server, const std::string &siteId, const std::optional<std::string> &countryCode, std::uint32_t turn);
// A site as the side views (life, board, season) see it.
struct ViewedSite
{
    std::string id, name;
    std::optional<std::string> countryCode;
    std::optional<double> latitude, longitude; // both or neither
    bool fresh = false; // fresh water
    bool own = false; // the viewer's own site
};
// A site the viewer may look at: own, shared with the viewer, or of the
// catalogue; none for any other id.
std::optional<ViewedSite> siteForViewer(Server::Impl &server, const std::string &user, const std::string &siteId);
// The side views of a site and of an area: GET /sites/<id>/board,
// /sites/<id>/season and /globe/season (routes_site_board.cpp).
void registerSiteBoardRoutes(Server::Impl &server);
// A year of other divers' dives with their sightings at the demo account's
// sites, and sightings on the demo's own dives. Once per database.
void seedSiteSightings(Server::Impl &server, const std::string &demoUserId);
// A few dives of the diver who shares sites with the demo account, at those sites.
void seedSharedSiteDives(Server::Impl &server);
// Buddy links (/buddy-links) and shares of dives and sites (/shares).
void registerBuddyRoutes(Server::Impl &server);

// Divers the demo account knows. Their e-mails are stable, so other seeds
// (shared sites, shared dives) find them with ensureSeededDiver.
struct SeededDiver
{
    const char *email;
    const char *firstName;
    const char *lastName;
    std::uint32_t avatarRgb;
};
// An accepted buddy of the demo account; the diver whose shared sites the search shows.
inline constexpr SeededDiver kSiteSharingDiver{"mara.lindqvist@kestrovane.local", "Mara", "Lindqvist", 0x0EA5E9};
// The demo account's second accepted buddy.
inline constexpr SeededDiver kSecondBuddyDiver{"tobias.reyes@kestrovane.local", "Tobias", "Reyes", 0xF59E0B};
// A diver whose buddy invitation to the demo account waits for an answer.
inline constexpr SeededDiver kInvitingDiver{"ines.okafor@kestrovane.local", "Ines", "Okafor", 0xA855F7};
// The diver's account (verified, without a password: it signs in by mailed
// code), created unless it exists; its user id.
std::string ensureSeededDiver(Server::Impl &server, const SeededDiver &diver);
// A diver whose invitation from the demo account waits for an answer.
inline constexpr SeededDiver kInvitedDiver{"jonas.weber@kestrovane.local", "Jonas", "Weber", 0x6366F1};
// A diver not linked to the demo account, whose join link the server prints.
inline constexpr SeededDiver kUnlinkedDiver{"noor.haddad@kestrovane.local", "Noor", "Haddad", 0x10B981};
// The demo account's links to the seeded divers, made unless they exist.
void seedDemoBuddies(Server::Impl &server, const std::string &demoUserId);
// The link between two accounts, made with status and createdAt unless one
// exists either way; its id.
std::string ensureBuddyLink(Server::Impl &server, const std::string &inviter, const std::string &invitee,
    const char *status, std::int64_t createdAt);
// The demo account's invitations, conversations, shares and notices (once
// per database), and a fresh join link of a diver not yet linked, printed at
// every start.
void seedDemoSocial(Server::Impl &server, const std::string &demoUserId);

// Notices (routes_notices.cpp): the notice of an account, with its payload
// as an object or, with payloadAsText, as its JSON text.
void registerNoticeRoutes(Server::Impl &server);
std::string addNotice(Server::Impl &server, const std::string &userId, const std::string &kind,
    const std::string &title, const std::string &body, const json::object &payload, bool payloadAsText = false,
    std::optional<std::int64_t> createdAt = std::nullopt);
// "peer_user_id", "peer_name" and "avatar_media_id" of a notice about a person.
json::object peerPayload(Server::Impl &server, const std::string &peerId);
// Conversations of accepted links (routes_chat.cpp).
void registerChatRoutes(Server::Impl &server);
// The other side of an accepted link the user is a side of; none otherwise.
std::optional<std::string> chatPeer(Server::Impl &server, const std::string &linkId, const std::string &user);
std::string addChatMessage(Server::Impl &server, const std::string &linkId, const std::string &sender,
    const std::string &body, std::int64_t createdAt, std::optional<std::int64_t> readAt);
// The personal file and what divers share of it (routes_personal.cpp): the
// file's tables and routes, the shares' table, the owner's list, new share and
// revoke, the grantee's list and seen mark, an open share's rows for the chat list,
// and the condition (one parameter: the user) under which its card photos
// are read.
void registerPersonalDisclosureRoutes(Server::Impl &server);
std::string addDisclosure(Server::Impl &server, const std::string &owner, const std::string &grantee,
    const std::string &kind, const std::string &audience, const json::object &snapshot, std::int64_t createdAt,
    std::int64_t expiresAt, std::optional<std::int64_t> revokedAt, std::optional<std::int64_t> seenAt);
json::array openDisclosureChats(Server::Impl &server, const std::string &user);
std::string disclosedMediaCondition(const std::string &alias, std::int64_t now);
// Mara's medical file and Tobias's certificate for the demo account, with a
// share that ran out and one already seen (once per database).
void seedDemoDisclosures(Server::Impl &server, const std::string &demoUserId);
// The demo account's own personal file (details, medical data, four
// certifications with card photos, insurance, two emergency contacts) and its
// shares with Mara: one open, one revoked, one that ran out. Once per database.
void seedDemoDossier(Server::Impl &server, const std::string &demoUserId);
// Join codes (routes_join.cpp).
void registerJoinRoutes(Server::Impl &server);
struct JoinCode
{
    std::string id, token;
    std::int64_t expiresAt = 0;
};
JoinCode mintJoinCode(Server::Impl &server, const std::string &owner, const std::string &intent,
    const std::optional<std::string> &diveId, const std::optional<std::string> &buddyId,
    const std::optional<std::string> &groupId, const std::optional<std::string> &role);
// "http://host:port" of this server (the port it was told while not yet listening).
std::string apiOrigin(Server::Impl &server);
// Answers a scripted request with generated bytes streamed in chunks (see
// ScriptedAnswer::streamBytes).
void streamScripted(const ScriptedAnswer &answer, httplib::Response &response);
// The demo clips' own table, created when missing.
void migrateDemoClips(Server::Impl &server);

// The public directory of dive centres (/operators/directory/*), with its seed.
void registerDirectoryRoutes(Server::Impl &server);
// GET /meteo/geocode, /meteo/reverse, /meteo/air-temp and /operators/directory/nearby.
void registerPlaceRoutes(Server::Impl &server);
// Search helpers shared by the directory and the globe search: lower case
// without accents ("Plongée" and "PLONGEE" both become "plongee"), the
// great-circle distance in metres, and a finite number from the query.
std::string folded(const std::string &text);
double distanceMeters(double lat1, double lon1, double lat2, double lon2);
// The nearest place of the gazetteer (label, country code, region, climate,
// lat, lon) and its distance in metres; nothing for an empty gazetteer.
std::optional<std::pair<DbRow, double>> nearestPlace(Server::Impl &server, double lat, double lon);
std::optional<double> queryNumber(const Ctx &ctx, const char *name);
// GET /globe/search over the diver's sites, the catalogue, buddies' shared
// sites and places; GET /globe/photos/<name>.png, the catalogue's pictures.
void registerGlobeSearchRoutes(Server::Impl &server);
// The shared sites the demo account sees from its site-sharing buddy.
void seedDemoSharedSites(Server::Impl &server, const std::string &demoUserId);
// GET /w40/<code>.png: the stand-in for the flag-image service (no token).
void registerFlagRoutes(Server::Impl &server);
// The map-imagery service's street and satellite tiles (routes_map_tiles.cpp).
void registerMapTileRoutes(Server::Impl &server);
// GET /tips/<name>: the tip videos and their posters from the tip directory (no token).
void registerTipRoutes(Server::Impl &server);
// Trips, categories, the diver's dive schools, the buddy address book and
// groups (routes_logbook_lists.cpp).
void registerLogbookListRoutes(Server::Impl &server);
// One of the owner's dive schools as the operator calls answer it (its whole
// form, the last price paid and its dive count); none for another id.
std::optional<json::object> operatorObject(Server::Impl &server, const std::string &owner, const std::string &id);
// Deleting sites, dive centres and buddy cards, a site's linked dives, the
// catalogue suggestion of a site and the diver's conversations.
void registerLogbookRowRoutes(Server::Impl &server);
// The demo account's sites as the sites tab shows them: one not complete
// enough for the catalogue and one the catalogue took. Once per database.
void seedDemoSiteStates(Server::Impl &server, const std::string &userId);
// Two or three drawn photos on each of the demo diver's own sites without
// any, the first also its header photo (seed_site_photos.cpp). Once per database.
void seedDemoSitePhotos(Server::Impl &server, const std::string &userId);
// GET /me/horizon, the diver's wish list (routes_horizon.cpp).
void registerHorizonRoutes(Server::Impl &server);
// The demo account's wish list: five catalogue sites in three regions. Once
// per account.
void seedDemoHorizon(Server::Impl &server, const std::string &userId);
// The demo wish list's planned trip "Raja Ampat 2026", filing the diver's own
// seeded sites there; once per user.
void seedDemoHorizonTrip(Server::Impl &server, const std::string &userId);
// The activity feed of the globe's timeline: followed sources' news, a site
// event, buddies' shared dives and hearts; the suggestion of a source.
void registerTimelineRoutes(Server::Impl &server);
// The condition (on dives "d", with the viewer bound three times: owner
// excluded, then twice for the shares) of dives other divers share with the viewer.
std::string sharedDivesCondition();
// Adds what a dive list derives from other tables: site name, country and
// position, trip and category names, buddy names, owner, hearts and the
// first photo's content address.
void decorateDive(Server::Impl &server, json::object &dive, const std::string &ownerId, const std::string &viewer);
// A dive's hearts as the viewer sees them: "heart_count" and "hearted", and
// with withNames the givers' names ("heart_names") in the order they gave them.
void addDiveHearts(
    Server::Impl &server, json::object &dive, const std::string &diveId, const std::string &viewer, bool withNames);
// The demo logbook (dives, trips, categories, buddies, schools, groups,
// photos, profiles, a buddy's shared dives and offer), once per account and
// never over dives the diver made; and an account with many dives for scrolling.
void seedDemoLogbook(Server::Impl &server, const std::string &userId);
void seedDemoProfileDives(Server::Impl &server, const std::string &userId);
// The whole forms of two demo schools, one of them with values in the forms
// of earlier versions (routes_logbook_lists.cpp). Once per database.
void seedDemoSchoolFacts(Server::Impl &server, const std::string &userId);
void seedLargeLogbook(Server::Impl &server, const std::string &email, const std::string &password, int dives);
// A Unix time as an ISO-8601 UTC text ("2024-05-01T08:30:00Z").
std::string isoInstant(std::int64_t secondsSinceEpoch);

// A column as JSON: null where the row holds none.
inline json::value textOrNull(const DbRow &row, size_t i)
{
    return row.isNull(i) ? json::value(nullptr) : json::value(row.text(i));
}
inline json::value realOrNull(const DbRow &row, size_t i)
{
    return row.isNull(i) ? json::value(nullptr) : json::value(row.real(i));
}
// A text as JSON: null where there is none or it is empty.
inline json::value nonEmptyTextOrNull(const std::optional<std::string> &text)
{
    if (!text || text->empty())
        return nullptr;
    return json::value(*text);
}

} // namespace localapi
