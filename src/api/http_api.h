#pragma once

#include "api/account_records.h"
#include "api/auth_records.h"
#include "api/dive_detail.h"
#include "api/dive_profile.h"
#include "api/dive_records.h"
#include "api/dive_social_records.h"
#include "api/http_client.h"
#include "api/import_records.h"
#include "api/join_calls.h"
#include "api/json.h"
#include "api/logbook_settings.h"
#include "api/session.h"
#include "api/signoff_records.h"

#include <QDate>
#include <QFuture>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class OfflineEngine;
struct BuddyLinkItem;
struct OutboxOp;
struct DirectoryListResult;
struct GeoHit;
struct AirTempSuggestion;
struct GlobeSearchResult;
struct GlobePageResult;
struct GlobeTempCell;
struct HorizonBoard;
class MediaBytesCache;
struct LogbookMedia;
struct LogbookMediaList;
struct DiveMediaItem;
struct MediaExportState;
struct MediaExportJobView;
struct CertificationMedia;
class SignInCancel;
struct UserSite;
struct SiteDetail;
struct SiteLife;
struct SiteBoard;
struct SiteSeason;
struct LifeCollection;
struct OperatorAdoptResult;
struct CatalogGroup;
struct CategoryConvertResult;
struct DiveSchool;
struct BuddyFiche;
struct GroupCard;
struct GroupListPage;
struct GroupMemberListPage;
struct GroupEvent;
struct GroupPost;
struct GroupComment;
template <typename T> struct GroupPaged;
struct SiteCatalogSuggestion;
struct ChatSummary;
struct NamedEntity;
struct TaxonHit;
struct BrowserSignInEnvironment;

// The single client of the cloud REST API. Every endpoint method takes the
// caller's access token first; the client's own freshest token wins over it.
// A 401 answer triggers one shared token refresh and one re-send.
class HttpKestrovaneApi
{
public:
    explicit HttpKestrovaneApi(OfflineEngine &offline, MediaBytesCache *mediaCache = nullptr);
    ~HttpKestrovaneApi();
    HttpKestrovaneApi(const HttpKestrovaneApi &) = delete;
    HttpKestrovaneApi &operator=(const HttpKestrovaneApi &) = delete;

    // Called each time the client remembers a new session (sign-in, refresh,
    // profile completion); the app root saves it.
    std::function<void(const Session &)> onSessionChanged;

    const QString &baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QString &baseUrl) { m_baseUrl = baseUrl; }
    // Opens the connection to the server ahead of the first request (see
    // HttpClient::preconnect).
    void preconnect();
    const std::optional<QString> &accessToken() const { return m_accessToken; }
    const std::optional<QString> &refreshToken() const { return m_refreshToken; }
    OfflineEngine &offline() { return m_offline; }
    MediaBytesCache &mediaCache() { return *m_mediaCache; }
    bool flushing() const { return m_flushing; }

    // The URL of an endpoint path ("/auth/refresh") with optional query.
    QUrl endpoint(const QString &path, const QUrlQuery &query = {}) const;
    // An identifier as one percent-encoded path segment: "/", "?", "#" and
    // blanks can never change which endpoint a request reaches. Throws
    // std::invalid_argument for "", "." and "..", which cannot be one segment.
    static QString pathSegment(const QString &id);
    // A site id as a path segment; also refuses the ids the globe and the
    // search give places and screen items ("place:…", "screen|…").
    static QString siteSegment(const QString &siteId);

    // Sign-in state.
    QCoro::Task<Session> refresh(QString refreshToken);
    // Holds the tokens of a sign-in restored from the store without the
    // server: later calls send its access token, and a refused one is renewed
    // with its refresh token. Nothing is reported to onSessionChanged.
    void adoptTokens(const Session &session);
    QCoro::Task<ProfileMe> getProfile(QString accessToken);

    // Sign-in and account security (auth_calls.cpp). The "wrapping" calls
    // (login, registerAccount, the magic-link and password-reset calls) turn
    // every failure into an ApiException with the text to show, except the two
    // exceptions that ask the sign-in screen for more.
    QCoro::Task<AuthChallenge> authChallenge();
    QCoro::Task<Session> login(QString email, QString password, QString mfaCode = {});
    QCoro::Task<void> registerAccount(QString email, QString password, QString joinToken = {}, int termsVersion = 1);
    // A failure keeps the HTTP status, so callers can tell an expired code.
    QCoro::Task<void> verifyEmail(QString token);
    QCoro::Task<void> resendVerification(QString email);
    QCoro::Task<void> requestMagicLink(QString email);
    QCoro::Task<Session> consumeMagicLink(QString token, QString mfaCode = {});
    QCoro::Task<void> requestPasswordReset(QString email);
    QCoro::Task<void> confirmPasswordReset(QString token, QString password);
    QCoro::Task<MfaSetup> setupMfa(QString accessToken);
    // The recovery codes of the newly enabled second factor.
    QCoro::Task<QStringList> confirmMfa(QString accessToken, QString code);
    QCoro::Task<void> disableMfa(QString accessToken, QString code, QString password);
    // Forgets the held tokens whatever the server answers, and empties the
    // media caches. A transport failure of the request still reaches the caller.
    QCoro::Task<void> logout(QString accessToken);

    // Browser sign-in with an identity provider ("google", "microsoft"). With an
    // access token the provider is linked to the signed-in account. Completing
    // cancelled ends the wait at once with the cancelled text.
    QCoro::Task<Session> signInWithProvider(
        QString provider, QString accessToken = {}, std::shared_ptr<SignInCancel> cancelled = {}, QString mfaCode = {});
    QCoro::Task<OidcStart> oidcStart(QString provider, QString accessToken, bool handoff, QString redirectUri);
    QCoro::Task<OidcPending> oidcPending(QString provider, QString state);
    QCoro::Task<Session> oidcHandoff(QString mfaCode, QString ticket);
    // What the browser sign-in waits with and opens the browser with; tests replace it.
    void setBrowserSignInEnvironment(const BrowserSignInEnvironment &environment);
    const BrowserSignInEnvironment &browserSignInEnvironment() const { return *m_browserSignIn; }

    // Passkeys. This desktop has no authenticator: both flows end in their failure texts.
    QCoro::Task<Session> signInWithPasskey(QString email = {}, QString mfaCode = {});
    QCoro::Task<boost::json::object> passkeyLoginOptions(QString email);
    QCoro::Task<Session> passkeyLogin(QString challenge, boost::json::object credential, QString mfaCode = {});
    QCoro::Task<void> addPasskey(QString accessToken, QString name);
    QCoro::Task<boost::json::object> passkeyRegisterOptions(QString accessToken);
    QCoro::Task<void> registerPasskey(
        QString accessToken, QString challenge, boost::json::object credential, QString name);

    // ---- Media (media_calls.cpp, api/media_records.h) ----
    // Refusals throw ApiException with the call's own text (and no status,
    // except the exports); transport failures and unreadable answers reach
    // the caller as they are.
    // Media bytes through the client's cache ("thumb", "card" and "hero" are
    // cached); none for any answer but a 200 with a body.
    QCoro::Task<std::optional<QByteArray>> getMediaBytes(
        QString accessToken, QString mediaId, QString variant = QStringLiteral("card"));
    // The content address of a variant; none for any answer but a 200 object.
    QCoro::Task<std::optional<QString>> getMediaUrl(QString accessToken, QString mediaId, QString variant);
    QCoro::Task<LogbookMediaList> listLibraryMedia(QString accessToken, qint64 limit);
    // The media linked to a record, each completed with its addresses and,
    // for an image behind the API's content route, its "card" bytes.
    QCoro::Task<QList<DiveMediaItem>> listEntityMedia(QString accessToken, QString entityId, QString entityType);
    QCoro::Task<QList<DiveMediaItem>> listDiveMedia(QString accessToken, QString diveId);
    QCoro::Task<LogbookMedia> patchLibraryMedia(QString accessToken, QString mediaId, QString title);
    // Links a library item to a record; milestones it unlocks are handed on.
    QCoro::Task<void> attachMedia(QString accessToken, QString entityId, QString entityType, QString mediaId,
        QString role = QStringLiteral("gallery"), qint64 sortOrder = 0);
    // Unlinks the item from the record; the item stays in the library.
    QCoro::Task<void> detachMedia(QString accessToken, QString entityId, QString entityType, QString mediaId);
    // Deletes the item from the library and every record, and forgets its
    // cached bytes and video.
    QCoro::Task<void> deleteMedia(QString accessToken, QString mediaId);
    QCoro::Task<MediaExportState> listMediaExports(QString accessToken);
    // 409 while another export runs.
    QCoro::Task<MediaExportJobView> startMediaExport(QString accessToken);

    // ---- Media upload (media_upload_calls.cpp) ----
    // Videos ("video/...") up to this size go up through a signed upload
    // (intent, PUT streamed in slices, complete); anything else in one
    // multipart request. Refusals throw ApiException with the upload texts.
    static constexpr qint64 maxVideoBytes = 200'000'000;
    static constexpr qint64 uploadSliceBytes = 1024 * 1024;
    // Uploads and links the file to a record (role "gallery", "avatar",
    // "hero", ...) and sets its trimmed title when it has one; the new media
    // id. Counted as one upload in flight. A failed rename leaves the stored,
    // linked item untitled and still answers its id.
    QCoro::Task<QString> uploadEntityMedia(QString accessToken, QByteArray bytes, QString contentType, QString entityId,
        QString entityType, QString filename, QString role = QStringLiteral("gallery"),
        std::optional<QString> title = std::nullopt);
    // uploadEntityMedia in its two halves, neither counted: a caller that
    // may send again counts each upload itself (trackMediaUpload).
    // The upload alone (signed for a video); answers the new media id. The
    // server gives every upload a new id, so a caller that may send again
    // keeps it and repeats only the attach. A photo sent with an upload key
    // (the "Idempotency-Key" header) and sent again with the same key after
    // its answer was lost is kept once by a service that knows the header.
    QCoro::Task<QString> uploadMediaBytes(QString accessToken, QByteArray bytes, QString contentType, QString filename,
        std::optional<QString> uploadKey = std::nullopt);
    // Links an uploaded item and renames it when the trimmed title is not empty.
    QCoro::Task<QString> attachUploaded(QString accessToken, QString entityId, QString entityType, QString mediaId,
        QString role, std::optional<QString> title);
    // A library item linked to nothing, with a copy of its bytes. Counted as
    // one upload in flight.
    QCoro::Task<LogbookMedia> uploadLibraryMedia(
        QString accessToken, QByteArray bytes, QString contentType, QString filename, QString title);
    // One photo of a species sighting (multipart only, not counted).
    QCoro::Task<void> uploadSightingMedia(
        QString accessToken, QByteArray bytes, QString contentType, QString filename, QString sightingId);

    // ---- Account (/me): profile photo, e-mail, password, sign-in methods, terms,
    // export, deletion, help access, push status and heartbeat ----
    // Uploads the photo and makes it the profile's avatar; the new profile.
    QCoro::Task<ProfileMe> uploadAvatar(QString accessToken, QByteArray bytes, QString contentType, QString fileName);
    QCoro::Task<EmailChange> changeEmail(QString accessToken, QString currentPassword, QString newEmail);
    // The account's address and its confirmation; (none, false) for any answer but a readable 200.
    QCoro::Task<EmailState> meEmailState(QString accessToken);
    QCoro::Task<void> changePassword(QString accessToken, QString currentPassword, QString newPassword);
    QCoro::Task<AuthMethods> authMethods(QString accessToken);
    QCoro::Task<void> unlinkOidc(QString accessToken, QString provider);
    QCoro::Task<void> deletePasskey(QString accessToken, QString id);
    // Records the agreement; the session as the server now reports it (not remembered here).
    QCoro::Task<Session> acceptTerms(QString accessToken, int version);
    // The export archive, byte for byte.
    QCoro::Task<QByteArray> exportMe(QString accessToken);
    // Sends the confirmation "DELETE" with the password and, when given, the authenticator code.
    QCoro::Task<void> deleteAccount(QString accessToken, QString mfaCode, QString password);
    // A one-time address that signs the user in to the help pages. It is a
    // credential: only https addresses on the service's own hosts are accepted,
    // and it must never be shown or logged.
    QCoro::Task<QUrl> mintHelpAccess(QString accessToken, QString lang);
    QCoro::Task<bool> pushConfigured(QString accessToken);
    // Fire and forget: every failure is swallowed.
    QCoro::Task<void> pingActivity(QString accessToken, QString area, QString platform);

    // ---- Join links (join_calls.cpp) ----
    // Accepts a group or buddy invitation. 400/404: the invitation is no
    // longer valid; 403: the server's reason; anything else: the link failed.
    QCoro::Task<JoinAccept> acceptJoin(QString accessToken, QString joinToken);

    // ---- The diver's own sites (site_calls.cpp) ----
    // The sites, also kept as the offline store's site list. Without a server
    // (5xx, 408, 429, network) the link waits and the stored sites answer;
    // any other failure gives none and leaves the store alone.
    QCoro::Task<QList<UserSite>> listMySites(QString accessToken);
    // One site in full (any answer but 200 fails with errSiteLoad, without
    // the status).
    QCoro::Task<SiteDetail> getSite(QString accessToken, QString siteId);
    // The side views of a site and of a map area ("west,south,east,north",
    // form-encoded into "bbox"). None fails on a status: any answer but 200
    // gives the shared empty record; transport failures and unreadable
    // answers reach the caller.
    QCoro::Task<SiteLife> getSiteLife(QString accessToken, QString siteId);
    QCoro::Task<SiteBoard> getSiteBoard(QString accessToken, QString siteId);
    QCoro::Task<SiteSeason> getSiteSeason(QString accessToken, QString siteId);
    QCoro::Task<SiteSeason> getGlobeSeason(QString accessToken, QString bbox);

    // ---- The editors' suggestion look-ups, as picker items (picker_calls.cpp) ----
    // GET /sites?q=: the diver's own sites, then catalogue sites, in the
    // server's order, each with "region · country code · source label" as its
    // second line. Any answer but 200 gives none; a list member that is not an
    // object makes the answer unreadable.
    QCoro::Task<QList<NamedEntity>> searchSites(QString accessToken, QString query);
    // The named lists GET /operators|/categories|/trips?q=<query as typed>:
    // source "operators", "categories" or "trips", the city (else the
    // country) as second line and the last price. Any answer but 200 gives none.
    QCoro::Task<QList<NamedEntity>> listOperators(QString accessToken, QString query);
    QCoro::Task<QList<NamedEntity>> listCategories(QString accessToken, QString query);
    QCoro::Task<QList<NamedEntity>> listTrips(QString accessToken, QString query);

    // ---- The logbook's lists beside the dives (logbook_list_calls.cpp) ----
    // The diver's dive schools; any answer but 200 fails with errSchoolsLoad.
    QCoro::Task<QList<DiveSchool>> listDiveSchools(QString accessToken);
    // POST /operators with the school's whole form (never its id): only 201
    // succeeds, anything else fails with errSchoolAdd. PATCH
    // /operators/<id>: only 200, else errSchoolEdit. Answers the stored school.
    QCoro::Task<DiveSchool> createDiveSchool(QString accessToken, DiveSchool school);
    QCoro::Task<DiveSchool> patchDiveSchool(QString accessToken, DiveSchool school);
    // The categories, then the trips; a part refused (not 200) is empty.
    QCoro::Task<QList<CatalogGroup>> listCatalogGroups(QString accessToken);
    // The trips other divers share with this one, each marked shared; a
    // refusal gives none.
    QCoro::Task<QList<CatalogGroup>> listSharedTrips(QString accessToken);
    // Deletes a trip or a category; with cascade its dives are unlinked first.
    // A conflict (dives still linked) fails with errTripHasDives/errCatHasDives,
    // any other refusal with errTripDelete/errCatDelete.
    QCoro::Task<void> deleteCatalogGroup(QString accessToken, bool cascade, CatalogGroup group);
    // A new trip holding the category's dives, the category cleared on them
    // with clearCategory; any answer but 200 fails with errCatEdit.
    QCoro::Task<CategoryConvertResult> convertCategoryToTrip(
        QString accessToken, QString categoryId, bool clearCategory);
    // The buddy address book; a refusal gives none. With hydrateAvatars each
    // card with an avatar gets its "thumb" bytes, where they can be fetched.
    QCoro::Task<QList<BuddyFiche>> listBuddyFiches(QString accessToken, bool hydrateAvatars = true);

    // ---- What the logbook's site, dive centre and buddy rows do (logbook_row_calls.cpp) ----
    // Deletes an own site; its dives stay without it. Any answer but 204
    // fails with errSiteDelete, without the status.
    QCoro::Task<void> deleteSite(QString accessToken, QString siteId);
    // The dives linked to a site (id, number, start); any answer but 200
    // fails with errDivesLoad, without the status, so that a failed look-up
    // never reads as a site without dives.
    QCoro::Task<QList<DiveListItem>> listSiteLinkedDives(QString accessToken, QString siteId);
    // Suggests a site to the shared catalogue (201). A refusal fails with the
    // server's detail, else the fixed fallback, and the status.
    QCoro::Task<SiteCatalogSuggestion> suggestSiteForCatalog(QString accessToken, QString siteId);
    // Deletes a dive school: 409 (dives use it) fails with errSchoolHasDives,
    // any other answer but 204 with errSchoolDelete.
    QCoro::Task<void> deleteDiveSchool(QString accessToken, QString schoolId);
    // Deletes a buddy card; any answer but 204 fails with errBuddyDelete.
    QCoro::Task<void> deleteBuddy(QString accessToken, QString buddyId);
    // The diver's conversations, each with its peer's thumbnail when it has
    // one; any answer but 200 with a list gives none.
    QCoro::Task<QList<ChatSummary>> listChats(QString accessToken);

    // ---- Buddy links and shares (buddy_calls.cpp) ----
    // The links of the signed-in diver, filtered by status when one is given
    // ("accepted"). Any answer but a 200 with a list gives none.
    QCoro::Task<QList<BuddyLinkItem>> listBuddyLinks(QString accessToken, QString status = {});
    // Grants the grantees read access to the dives, the sites and, with
    // allDives, every dive; the number of grants made. 403: the e-mail is not
    // confirmed yet; anything but 200 fails with the share text.
    QCoro::Task<qint64> createShares(QString accessToken, QStringList diveIds, QStringList granteeUserIds,
        QStringList siteIds = {}, bool allDives = false);

    // ---- Logbook settings and profile patch ----
    QCoro::Task<LogbookSettings> logbookSettings(QString accessToken);
    // Sends only the members given; the settings the server stored.
    QCoro::Task<LogbookSettings> patchLogbookSettings(QString accessToken, LogbookSettingsPatch patch);
    // Sends only the members given; the updated profile with its avatar thumbnail.
    QCoro::Task<ProfileMe> patchProfile(QString accessToken, ProfilePatch patch);

    // ---- Dive sign-off, adopts, hearts, sightings, profiles and imports ----
    // (signoff_calls.cpp, dive_social_calls.cpp, profile_import_calls.cpp)
    // Sign-off failures carry the text of the server's error code, a 409 or a
    // 404, else the call's own text; only the scan keeps the HTTP status.
    QCoro::Task<DiveValidation> requestDiveValidation(
        QString accessToken, QString diveId, QString buddyId, QString role, QStringList channels, QDate diveDate);
    QCoro::Task<QList<DiveValidation>> listDiveValidations(QString accessToken, QString diveId);
    // The requests addressed to the signed-in diver; status filters when not empty.
    QCoro::Task<QList<DiveValidation>> listMyValidations(QString accessToken, QString status = {});
    QCoro::Task<ValidationQr> getDiveValidationQr(QString accessToken, QString diveId, QString requestId);
    QCoro::Task<ValidationQr> refreshDiveValidation(QString accessToken, QString diveId, QString requestId);
    QCoro::Task<ValidationPreview> scanDiveValidation(QString accessToken, QString pin, QString liveToken);
    // Agency, member id and remark are sent trimmed, and only when not blank.
    QCoro::Task<DiveValidation> confirmDiveValidation(
        QString accessToken, QString agency, QString factsHash, QString memberId, QString remark, QString requestId);
    QCoro::Task<DiveValidation> declineDiveValidation(
        QString accessToken, QString factsHash, QString requestId, QString remark = {});
    // The signed-in diver's professional roles with organisation and member
    // number (GET /me/professional-credentials), in the server's order.
    QCoro::Task<QList<ProfessionalCredential>> listProfessionalCredentials(QString accessToken);

    QCoro::Task<void> inviteDiveAdopt(QString accessToken, bool allowMedia, QStringList buddyIds, QString diveId);
    QCoro::Task<QList<DiveAdoptInvite>> listDiveAdopts(QString accessToken);
    // The id of the new dive in this logbook.
    QCoro::Task<QString> acceptDiveAdopt(QString accessToken, QString inviteId);
    QCoro::Task<void> declineDiveAdopt(QString accessToken, QString inviteId);
    QCoro::Task<DiveHeart> setDiveHeart(QString accessToken, QString diveId);
    QCoro::Task<DiveHeart> clearDiveHeart(QString accessToken, QString diveId);
    // Never fails on a refusal: a dive whose sightings cannot be read has none.
    QCoro::Task<QList<DiveSighting>> listSightings(QString accessToken, QString diveId);
    QCoro::Task<DiveSighting> addSighting(QString accessToken, QString diveId, QString taxonId);
    QCoro::Task<void> deleteSighting(QString accessToken, QString diveId, QString sightingId);

    // Never fails on a refusal: a dive whose profiles cannot be read has none.
    QCoro::Task<QList<DiveProfile>> listDiveProfiles(QString accessToken, QString diveId);
    QCoro::Task<QList<DiveComputerVendor>> listComputerVendors(QString accessToken);
    // The dives of a file as the server reads them; kind names the file's format.
    QCoro::Task<QList<ImportCandidate>> previewImport(
        QString accessToken, QByteArray bytes, QString fileName, QString kind);
    // Imports the picked dives of the same file; milestones it unlocks are handed on.
    QCoro::Task<ImportJob> importLogbook(
        QString accessToken, QByteArray bytes, QString fileName, QString kind, QList<ImportPick> picks);

    // ---- Dives (dive_calls.cpp) ----
    // A page of the dive list. Every successful list sends the outbox; the
    // diver's own first page shows the dives still waiting to be sent. When
    // the server cannot be reached, the stored dives answer.
    QCoro::Task<DiveListResult> listDives(QString accessToken, qint64 limit = 20, qint64 offset = 0,
        bool shared = false, std::optional<QString> siteId = std::nullopt);
    QCoro::Task<DiveDetail> getDive(QString accessToken, QString diveId);
    QCoro::Task<DivePreview> divePreview(QString accessToken, std::optional<QString> excludeId, QDateTime startedAt,
        std::optional<qint64> durationS = std::nullopt);
    // The deletions also forget the dive's queued work and its stored copy; a
    // dive that exists only on this device needs no request.
    QCoro::Task<void> deleteDive(QString accessToken, QString diveId);
    QCoro::Task<DiveMediaUsage> deleteDiveWithMedia(QString accessToken, QString diveId);
    QCoro::Task<void> deleteDiveProfile(QString accessToken, QString diveId);
    // The media only this dive uses; 0 and 0 for any answer but 200.
    QCoro::Task<DiveMediaUsage> diveExclusiveMedia(QString accessToken, QString diveId);

    // Dive writes go through the outbox: queued, then sent by a flush. While a
    // flush runs they are sent at once, unless the dive still has queued work,
    // which they must not overtake; then they are queued behind it.
    // The server's copy when it arrived, else the local pending summary.
    QCoro::Task<DiveListItem> createDive(QString accessToken, DiveDraft draft);
    QCoro::Task<DiveDetail> patchDive(QString accessToken, QString diveId,
        std::optional<DiveDraft> draft = std::nullopt, std::optional<QString> categoryId = std::nullopt,
        bool clearCategory = false);
    QCoro::Task<void> attachDiveImport(
        QString accessToken, QByteArray bytes, QString diveId, qint64 index, QString kind);
    // Links a library item to a dive behind the dive's queued work: at once
    // when nothing of the dive waits, else, and whenever the server cannot be
    // reached, queued as a photo the server holds already (the flush only
    // links it; bytes, the copy the app has, keep it whole for a reader that
    // links nothing). True once it is on the dive, false while it waits. A
    // refusal of the link at once passes on: the item may be gone from the library.
    QCoro::Task<bool> attachDiveMedia(
        QString accessToken, QString diveId, QString mediaId, QString contentType, QString filename, QByteArray bytes);
    // The new media id when it was sent at once, else none (queued).
    QCoro::Task<std::optional<QString>> uploadDiveMedia(QString accessToken, QByteArray bytes, QString contentType,
        QString diveId, QString filename, std::optional<QString> title = std::nullopt);
    // Sends the outbox with the client's own token; nothing without one, and
    // nothing when a flush runs already. The diver's "Try again" on refused work.
    QCoro::Task<void> flushOffline();

    // ---- Directory of dive centres (directory_calls.cpp) ----
    // Optional service: these lookups never fail. Every failure gives the
    // empty result and a server without the directory (404) the switched-off
    // one. A trimmed text shorter than 2 characters asks nothing.
    QCoro::Task<DirectoryListResult> directorySearch(QString accessToken, std::optional<double> latitude,
        std::optional<double> longitude, QString text, std::optional<QString> countryCode = std::nullopt);

    // ---- Species search and adopting a directory centre (school_taxon_calls.cpp) ----
    // GET /taxa: at most 12 species matching the trimmed text; a text of
    // fewer than 2 characters asks nothing, any answer but 200 gives none.
    QCoro::Task<QList<TaxonHit>> searchTaxa(QString accessToken, QString query);
    // GET /taxa/<id>: the full record; none for any answer but 200.
    QCoro::Task<std::optional<TaxonHit>> getTaxon(QString accessToken, QString taxonId);
    // GET /taxa/collection, compared with a buddy when an id is given (an
    // empty id compares with no one). Any answer but 200 fails with
    // errCollectionLoad, without the status.
    QCoro::Task<LifeCollection> getLifeCollection(
        QString accessToken, std::optional<QString> compareUserId = std::nullopt);
    // POST /operators/adopt: the directory centre as a school of the
    // logbook (its name alone with nameOnly). Any answer but 200 fails with
    // errSchoolAdopt, without the status.
    QCoro::Task<OperatorAdoptResult> adoptOperator(QString accessToken, QString directoryId, bool nameOnly = false);

    // ---- Places, weather and nearby centres (place_calls.cpp) ----
    // GET /meteo/air-temp for the instant at a position; none without a
    // latitude (no request), for any answer but 200 and without celsius.
    QCoro::Task<std::optional<AirTempSuggestion>> suggestAirTemp(
        QString accessToken, QDateTime at, std::optional<double> latitude, std::optional<double> longitude);
    // GET /meteo/geocode: at most three places; a blank text asks nothing.
    // The country code goes along only when it has two characters.
    QCoro::Task<QList<GeoHit>> geocodePlaces(
        QString accessToken, QString text, std::optional<QString> countryCode = std::nullopt);
    // GET /meteo/reverse: the place at a position, or none.
    QCoro::Task<std::optional<GeoHit>> reverseGeocode(QString accessToken, double latitude, double longitude);
    // GET /operators/directory/nearby: never fails (404 is the switched-off
    // result). The site id goes along only as a saved 36-character id.
    QCoro::Task<DirectoryListResult> directoryNearby(QString accessToken, double latitude, double longitude,
        int radiusMeters, std::optional<QString> siteId = std::nullopt);

    // ---- Globe search (globe_search_calls.cpp) ----
    // GET /globe/search over the given layers, at most 12 hits, nearest
    // first when a position is given. An answer other than 200 gives no
    // hits; transport failures and unreadable answers reach the caller.
    QCoro::Task<GlobeSearchResult> searchGlobe(QString accessToken, QStringList layers, QString text,
        std::optional<double> latitude = std::nullopt, std::optional<double> longitude = std::nullopt);

    // ---- Globe markers and temperature (globe_calls.cpp) ----
    // GET /globe/markers for a bounding box ("west,south,east,north", sent
    // as it is) and the layers in their order. Density 1.0, bundles of 0, a
    // compact flag that is off, clustering on and an empty cluster id are
    // left out of the query. Any answer but 200 fails with "errGlobeLoad"
    // and no status; transport failures stay NetworkError, so the globe can
    // tell an unreachable service from a refusal.
    QCoro::Task<GlobePageResult> markers(QString accessToken, QString bbox, QStringList layers, bool compact,
        double density, qint64 ownBundle, qint64 otherBundle, bool cluster = true,
        std::optional<QString> clusterId = std::nullopt);
    // GET /globe/temperature: the cells of the box in mode ("sst", "air",
    // "own"); days only above 0, depth only when not "surface". Failures as
    // for markers.
    QCoro::Task<QList<GlobeTempCell>> globeTemperature(
        QString accessToken, QString bbox, qint64 days, QString depth, QString mode);

    // ---- Groups (group_calls.cpp) ----
    // One request each, never through the outbox. A refusal is an
    // ApiException without a status whose text groupErrorText words from
    // the answer and the call's own fallback; a list or page answer that is
    // JSON but no object is the empty page; a record answer that is no
    // object, or a member of the wrong kind, fails with json::JsonTypeError.
    // Ids travel as one path segment each; an empty one fails before
    // anything is sent.
    QCoro::Task<GroupListPage> listMyGroups(QString accessToken);
    // GET /groups with "q" (the trimmed query, only when not empty), "offset" and "limit".
    QCoro::Task<GroupListPage> discoverGroups(QString accessToken, QString query);
    QCoro::Task<GroupCard> getGroup(QString accessToken, QString groupId);
    // The new group ("region" always empty), with the picked buddies invited.
    QCoro::Task<GroupCard> createGroup(QString accessToken, QString joinMode, QStringList memberUserIds, QString name,
        QString tagline, QString visibility);
    // Name, tagline and visibility; the join mode stays as it is.
    QCoro::Task<GroupCard> patchGroup(
        QString accessToken, QString groupId, QString name, QString tagline, QString visibility);
    QCoro::Task<GroupCard> joinGroup(QString accessToken, QString groupId);
    QCoro::Task<void> leaveGroup(QString accessToken, QString groupId);
    QCoro::Task<GroupCard> acceptGroupInvite(QString accessToken, QString groupId);
    QCoro::Task<void> rejectGroupInvite(QString accessToken, QString groupId);
    QCoro::Task<GroupCard> inviteGroupMember(QString accessToken, QString groupId, QString userId);
    QCoro::Task<GroupCard> acceptGroupRequest(QString accessToken, QString groupId, QString userId);
    QCoro::Task<void> rejectGroupRequest(QString accessToken, QString groupId, QString userId);
    QCoro::Task<GroupMemberListPage> listGroupMembers(QString accessToken, QString groupId);
    QCoro::Task<GroupPaged<GroupEvent>> listGroupEvents(QString accessToken, QString groupId);
    // "starts_at" goes as UTC; a coordinate is sent only when given.
    QCoro::Task<GroupEvent> createGroupEvent(QString accessToken, QString groupId, QString title, QString body,
        QDateTime startsAt, QString placeText, std::optional<double> latitude, std::optional<double> longitude);
    // The same body; an absent coordinate is left out, not cleared.
    QCoro::Task<GroupEvent> patchGroupEvent(QString accessToken, QString groupId, QString eventId, QString title,
        QString body, QDateTime startsAt, QString placeText, std::optional<double> latitude,
        std::optional<double> longitude);
    QCoro::Task<void> deleteGroupEvent(QString accessToken, QString groupId, QString eventId);
    // status "yes", "maybe" or "no".
    QCoro::Task<void> putGroupRsvp(QString accessToken, QString groupId, QString eventId, QString status);
    // Puts the event's site on the viewer's wish list.
    QCoro::Task<void> addGroupEventHorizon(QString accessToken, QString groupId, QString eventId);
    // kind "news" or "discussion".
    QCoro::Task<GroupPaged<GroupPost>> listGroupPosts(QString accessToken, QString groupId, QString kind);
    // "link_url" only when the trimmed link is not empty, and then trimmed.
    QCoro::Task<GroupPost> createGroupPost(
        QString accessToken, QString groupId, QString kind, QString title, QString body, QString link);
    // Only the fields given; {} when none is.
    struct GroupPostChanges
    {
        std::optional<QString> title;
        std::optional<QString> body;
        std::optional<QString> linkUrl;
        std::optional<bool> locked;
    };
    QCoro::Task<GroupPost> patchGroupPost(
        QString accessToken, QString groupId, QString postId, GroupPostChanges changes);
    // kind "heart", "thumb" or "wow"; none (sent as null) takes the viewer's reaction away.
    QCoro::Task<GroupPost> reactGroupPost(
        QString accessToken, QString groupId, QString postId, std::optional<QString> kind);
    QCoro::Task<GroupPaged<GroupComment>> listGroupComments(QString accessToken, QString groupId, QString postId);
    QCoro::Task<GroupComment> createGroupComment(QString accessToken, QString groupId, QString postId, QString body);
    QCoro::Task<void> deleteGroupComment(QString accessToken, QString groupId, QString postId, QString commentId);

    // ---- Wish list (horizon_calls.cpp) ----
    // GET /me/horizon: the whole board. Any answer but 200 fails with
    // "errHorizonLoad" and the status; transport failures pass through.
    QCoro::Task<HorizonBoard> getHorizon(QString accessToken);

protected:
    // The directory answer of a lookup: 404 switched off, any other status
    // but 200 or an unreadable body empty.
    static DirectoryListResult directoryListOrEmpty(const HttpResponse &response);

    QCoro::Task<void> sendOutboxOp(std::shared_ptr<const OutboxOp> op);
    // The existing dive that a refused new dive overlaps, asked of the server's preview.
    QCoro::Task<std::optional<QString>> overlapDiveId(QString accessToken, std::shared_ptr<const OutboxOp> op);
    // The direct requests.
    QCoro::Task<DiveListItem> createDiveNow(QString accessToken, DiveDraft draft);
    QCoro::Task<DiveDetail> patchDiveNow(QString accessToken, QString diveId, boost::json::object body);
    QCoro::Task<void> attachDiveImportNow(
        QString accessToken, QByteArray bytes, QString diveId, qint64 index, QString kind);
    // A queued photo to one dive: uploaded unless the operation holds the id
    // of an earlier upload (kept before the attach is sent), then attached.
    QCoro::Task<void> sendQueuedPhoto(QString accessToken, std::shared_ptr<const OutboxOp> op, QString diveId);
    // The link waits for the server, unless it has failed: a refusal stays shown.
    void markWaitingUnlessFailed();

    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    using SendFn = std::function<QCoro::Task<HttpResponse>(QString token)>;

    static Headers bearer(const QString &token, bool json = false);
    QString liveToken(const QString &token) const;
    // One authorised exchange: send, and after a 401 one shared refresh and one
    // re-send built anew by send. Without mayRefresh a 401 comes back as it is.
    QCoro::Task<HttpResponse> sendAuthed(QString token, SendFn send, bool mayRefresh = true);
    QCoro::Task<HttpResponse> authedGet(QUrl url, QString token, bool mayRefresh = true);
    QCoro::Task<HttpResponse> authedPost(QUrl url, QString token, std::optional<QByteArray> body = std::nullopt);
    // Requests without a token: a POST carries only the JSON content type, a GET no header.
    QCoro::Task<HttpResponse> plainPost(QUrl url, QByteArray body);
    QCoro::Task<HttpResponse> plainGet(QUrl url);
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // For a 2xx answer, convert(decoded body); any other status throws ApiException(message).
    template <typename Convert>
    static auto decodeJson(const HttpResponse &response, const QString &message, Convert convert)
    {
        if (response.status < 200 || response.status > 299)
            throw_api(message);
        const boost::json::value value = json::parse(response.body);
        return convert(value);
    }
    [[noreturn]] static void throw_api(const QString &message);

    QCoro::Task<bool> refreshAccess();
    // Completes a session with the profile and remembers it, unless the user
    // has signed in or out while the profile loaded.
    QCoro::Task<Session> hydrateSession(Session session, bool insideRefresh = false);

    // Sign-ins and sign-outs are counted. Work that started under an older count
    // (a refresh running while the user signed out) must not bring its session back.
    quint64 signInEpoch() const { return m_epoch; }
    // Takes the session's non-empty tokens, sets the account key everywhere and
    // reports the session; nothing happens when epoch is not the current count.
    bool rememberSession(const Session &session, quint64 epoch);
    void rememberSession(const Session &session) { rememberSession(session, m_epoch); }
    // Parses a sign-in answer and remembers it under epoch.
    Session sessionFromBody(const QByteArray &body, quint64 epoch);
    Session sessionFromBody(const QByteArray &body) { return sessionFromBody(body, m_epoch); }
    // A new sign-in from its answer: counts it, replaces both held tokens (so an
    // answer without a refresh token does not keep the previous account's) and
    // completes the session with the profile.
    QCoro::Task<Session> completeSignIn(QByteArray body);
    QCoro::Task<ProfileMe> fetchProfile(QString accessToken, bool mayRefresh);
    QCoro::Task<ProfileMe> profileFromBody(QString token, QByteArray body, bool mayRefresh);
    QCoro::Task<std::optional<QByteArray>> fetchMediaBytes(
        QString accessToken, QString mediaId, QString variant, bool mayRefresh);

    // The named list of path ("/trips") as picker items with the path's name as source.
    QCoro::Task<QList<NamedEntity>> namedList(QString accessToken, QString path, QString query);

    // ---- Thumbnails for the records of other endpoint families; every failure gives none ----
    // The "thumb" bytes of an id; none for an absent or empty id.
    QCoro::Task<std::optional<QByteArray>> thumbBytes(QString accessToken, std::optional<QString> mediaId);
    // The "thumb" bytes of an item; none for a video, without a request.
    QCoro::Task<std::optional<QByteArray>> loadThumb(QString accessToken, QString mediaId, QString contentType);
    // Copies of the items with their thumbnails, one after the other; items with bytes stay.
    QCoro::Task<QList<CertificationMedia>> hydrateMediaList(QString accessToken, QList<CertificationMedia> items);
    // An attached item with its addresses (and bytes); a failure leaves it as it was.
    QCoro::Task<DiveMediaItem> hydrateMedia(QString accessToken, DiveMediaItem item);
    QCoro::Task<std::optional<QString>> mediaUrl(QString accessToken, QString mediaId, QString variant);

    // ---- Media upload shared by the avatar and the media of records ----
    // Multipart POST /media/upload with one file part "file", through the
    // authorised exchange (a re-send after 401 builds the whole body anew).
    // The plain answer: 201 with {"id", ...} on success. A content type that is
    // not a media type fails with std::invalid_argument before anything is sent.
    QCoro::Task<HttpResponse> sendUpload(QString accessToken, QByteArray bytes, QString contentType, QString fileName,
        std::optional<QString> uploadKey = std::nullopt);
    // The text of a refused upload: the wait for 429 (an hour when the answer
    // names none), the storage text for 413 or the code
    // "storage_quota_exceeded", else fallback.
    static QString mediaUploadError(const HttpResponse &response, const QString &fallback);
    // type "/" subtype of restricted names, nothing that could end or add a header.
    static bool isMediaType(const QString &contentType);
    // sendUpload, with a content type that is no media type refused as the
    // photo upload text (nothing is sent).
    QCoro::Task<HttpResponse> sendMediaUpload(QString accessToken, QByteArray bytes, QString contentType,
        QString fileName, std::optional<QString> uploadKey = std::nullopt);
    // The signed upload of a video; its media id. The upload address must be
    // https (http only between loopback addresses while the API is on
    // loopback); the PUT carries the intent's headers but never a token, and
    // the address, a credential, never appears in a failure's text.
    QCoro::Task<QString> uploadVideoSigned(QString accessToken, QByteArray bytes, QString contentType);
    // Multipart POST of a logbook file to path with the form fields "kind",
    // "select" (the picks as JSON, only when given) and "file", built anew for
    // the re-send after a 401.
    QCoro::Task<HttpResponse> sendImportUpload(QString accessToken, QString path, QByteArray bytes, QString fileName,
        QString kind, std::optional<QList<ImportPick>> picks = std::nullopt);
    // An authorised request of any verb (PATCH, DELETE, ...), with a JSON body when given.
    QCoro::Task<HttpResponse> authedRequest(
        QByteArray method, QUrl url, QString token, std::optional<QByteArray> jsonBody = std::nullopt);

private:
    Session parseSignInAnswer(const QByteArray &body);

    QString m_baseUrl;
    HttpClient *m_http = nullptr;
    std::unique_ptr<HttpClient> m_ownHttp;
    OfflineEngine &m_offline;
    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    struct RefreshInFlight
    {
        QFuture<Session> future;
        quint64 epoch = 0;
    };
    std::optional<RefreshInFlight> m_refreshInFlight;
    quint64 m_epoch = 0;
    std::unique_ptr<BrowserSignInEnvironment> m_browserSignIn;
    bool m_flushing = false;
    std::unique_ptr<MediaBytesCache> m_ownMediaCache;
    MediaBytesCache *m_mediaCache = nullptr;
};

// The client is the only implementation of the API; callers name it by this.
using KestrovaneApi = HttpKestrovaneApi;
