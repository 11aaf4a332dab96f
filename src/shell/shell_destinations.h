#pragma once

#include "api/buddy_records.h"
#include "api/dive_records.h"
#include "api/dive_social_records.h"
#include "api/globe_marker.h"
#include "api/group_records.h"
#include "api/logbook_records.h"
#include "api/media_records.h"
#include "api/session.h"
#include "api/site_life.h"
#include "api/user_site.h"
#include "contacts/buddy_card.h"
#include "data/onboarding_stores.h"
#include "map/globe_selection.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class GlobeSelectionController;
struct BuddyLinkItem;
struct CatalogGroup;
struct TaxonHit;

// What a slideshow shows: dives, a site, a trip or category, a buddy, or,
// with nothing set, the whole logbook.
struct SlideshowSelection
{
    QStringList diveIds;
    std::optional<QString> siteId;
    std::optional<QString> categoryId;
    std::optional<QString> tripId;
    std::optional<QString> buddyId;
    QStringList catalogDiveIds;
    std::optional<QString> title;
    // Straight to the choice of shots once the wizard has loaded (a trip's
    // dossier opens it so).
    bool skipToShots = false;
};

// What a join QR code is minted for: linking as buddies ("buddy"), or a
// person without an account who is to sign a dive off ("dive", with the dive,
// the buddy entry and the role), or joining a group.
struct JoinQrRequest
{
    QString intent = QStringLiteral("buddy");
    std::optional<QString> diveId;
    std::optional<QString> buddyId;
    std::optional<QString> groupId;
    std::optional<QString> role;
};

// What the dive editor opens on: an existing dive (its id, and its row as a
// seed to show before the dive is read), or a new one, at a site when one is
// given. The rest are what the opening screen knows and hands on.
struct DiveEditorRequest
{
    std::optional<QString> existingDiveId;
    std::optional<DiveListItem> seed;
    QList<GlobeMarker> sites;
    std::optional<QString> siteId;
    std::optional<QString> siteLabel;
    bool prefillFromSite = false;
    // The site's nearby life when the opener already has it: a new dive
    // prefilled from the site takes it instead of asking for it.
    std::optional<SiteLife> siteLife;
    bool readOnly = false;
    std::optional<QList<DiveListItem>> dayPeers;
    // The list to step through; the editor steps only when it holds the opened dive.
    std::optional<QList<DiveListItem>> stepDives;
    bool stepNewestFirst = true;
    std::function<bool(const DiveListItem &)> stepReadOnly;
    std::function<void(const DiveListItem &)> onStepTo;
    std::function<void(DiveHeart)> onHeart;
};

// What the site editor opens on: the site to edit (none: a new one) and,
// from the sites tab, the listed sites to step through. onStep hears of each
// site the diver steps to; stepUpIsNext says which way is the next one.
struct SiteEditorRequest
{
    std::optional<UserSite> existing;
    QList<UserSite> steps;
    std::function<void(const UserSite &)> onStep;
    bool stepUpIsNext = true;
};

// The conversation a chat sheet opens: the buddy link and its peer.
struct ChatSheetRequest
{
    QString linkId;
    QString peerName;
    std::optional<QString> peerUserId;
    std::optional<QString> disclosureId;
    std::optional<QByteArray> peerAvatar;
    std::optional<QString> peerAvatarMediaId;
};

// What the groups overview of the logbook's and the buddies sheet's groups
// tabs shows and does.
struct GroupsOverviewRequest
{
    QList<GroupCard> groups;
    QList<BuddyLinkItem> acceptedLinks; // the buddies a new group may invite
    bool busy = false; // the embedding screen loads: no create, discover or answer
    // Reloads the embedding screen after every action; awaited. It must not
    // depend on the overview, which the reload may replace.
    std::function<QCoro::Task<void>()> onChanged;
    bool compact = true; // no heading and no create or discover buttons
    double fadeTop = 0; // where rows are fully faded
};

// One photo of a record that its site map shows in a strip: the bytes at
// hand, else the media id (its "hero" picture is fetched), else the viewer
// address.
struct RecordMapPhoto
{
    std::optional<QString> mediaId;
    QByteArray bytes;
    QString viewerUrl;
};

// The site map of one record (a dive or a site), opened from the map pin of
// its photo header: the position, the title and place line, and its photos.
struct RecordSiteMapRequest
{
    QList<RecordMapPhoto> photos;
    QString placeLine;
    QString title;
    double latitude = 0;
    double longitude = 0;
};

// The pages of the after-login steps, which a destination set may not have yet.
enum class AfterLoginPage { Terms, Spotlight, IntentWizard };
class HttpKestrovaneApi;
class QWidget;

// What the signed-in shell opens and shows but does not build itself: the
// pages and sheets of the features. Each feature plugs its real page in here;
// the shell only calls these. Every opener takes the widget it opens from
// (its window's overlay layer is used) and completes when the page closes.
class ShellDestinations
{
public:
    virtual ~ShellDestinations() = default;

    // The pages of the main area, built once per shell and owned by it. They
    // read and write the shell's globe selection, which outlives them.
    virtual QWidget *createGlobePage(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection)
        = 0;
    // The signed-in account changed (a token refresh): the globe page asks
    // with the new token from now on.
    virtual void setGlobeSession(QWidget *globePage, const Session &session) = 0;
    // Off (the desktop asks for reduced motion): the globe page's moves jump.
    virtual void setGlobeAnimationsEnabled(QWidget *globePage, bool on) = 0;
    virtual QWidget *createLogbookPage(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection)
        = 0;
    // Scrolls the logbook page's list to its top.
    virtual void scrollLogbookToTop(QWidget *logbookPage) = 0;
    // The signed-in account changed (a refresh, a confirmed address, new
    // feature flags): the logbook page and what it opens from now on follow.
    virtual void setLogbookSession(QWidget *logbookPage, const Session &session) = 0;
    virtual QWidget *createSelectionPanel(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection)
        = 0;
    // As setLogbookSession, for a panel createSelectionPanel gave.
    virtual void setSelectionPanelSession(QWidget *panel, const Session &session) = 0;

    // Editors: true when something was saved. sites are the markers the globe
    // shows now, offered as site choices.
    virtual QCoro::Task<bool> openNewDive(QWidget *context, HttpKestrovaneApi &api, Session session,
        QList<GlobeMarker> sites, std::optional<QString> siteId, std::optional<QString> siteLabel)
        = 0;
    // The dive editor on what the request says: a dive of a list, stepping
    // through it, or a new dive at a site.
    virtual QCoro::Task<bool> openDiveEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, DiveEditorRequest request)
        = 0;
    // Asks whether to delete the dive (label names it), offering the photos
    // and videos only it uses, and deletes it: true when it was deleted,
    // false when the diver said no. A failed delete reaches the caller.
    virtual QCoro::Task<bool> openDiveDelete(
        QWidget *context, HttpKestrovaneApi &api, Session session, QString diveId, QString label)
        = 0;
    virtual QCoro::Task<bool> openSiteEditor(QWidget *context, HttpKestrovaneApi &api, Session session,
        QList<GlobeMarker> sites, SiteEditorRequest request = {})
        = 0;
    // The read-only card of a catalogue, external, public or shared site;
    // true when something was saved from it.
    virtual QCoro::Task<bool> openSiteCard(
        QWidget *context, HttpKestrovaneApi &api, Session session, SiteSelection selection, QList<GlobeMarker> sites)
        = 0;
    // A new buddy card, or the given one.
    virtual QCoro::Task<bool> openBuddyEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<BuddyFiche> existing = std::nullopt)
        = 0;
    virtual QCoro::Task<void> openMoreSheet(QWidget *context, HttpKestrovaneApi &api, Session session) = 0;
    virtual QCoro::Task<void> openAccountSheet(QWidget *context, HttpKestrovaneApi &api, Session session,
        std::function<void(Session)> onSessionChanged, std::function<void()> onSignOut)
        = 0;
    virtual QCoro::Task<void> openComputerImport(QWidget *context, HttpKestrovaneApi &api, Session session) = 0;
    // The entry of a dive sign-off code or link that a buddy sent.
    virtual QCoro::Task<void> openConfirmationCode(QWidget *context, HttpKestrovaneApi &api, Session session) = 0;

    // ---- Opened from the logbook's toolbar ----
    // The editors of a new trip, category, dive centre and library photo or
    // video: true when something was saved.
    // The trip and category editors edit the existing group when one is given.
    virtual QCoro::Task<bool> openTripEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing)
        = 0;
    virtual QCoro::Task<bool> openCategoryEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing)
        = 0;
    // The trip's dossier over the page, with the logbook's dives; completes
    // when it closes, with true when the trip or its dives changed there.
    virtual QCoro::Task<bool> openTripDossier(
        QWidget *context, HttpKestrovaneApi &api, Session session, CatalogGroup trip, QList<DiveListItem> dives)
        = 0;
    // A new dive centre, or the given one.
    virtual QCoro::Task<bool> openOperatorEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<DiveSchool> existing = std::nullopt)
        = 0;
    // The media editor adds a photo or video to the library, or edits the given item.
    virtual QCoro::Task<bool> openMediaEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<LogbookMedia> existing = std::nullopt)
        = 0;
    // The group editor in create mode, offering the accepted buddy links.
    virtual QCoro::Task<void> openCreateGroup(
        QWidget *context, HttpKestrovaneApi &api, Session session, QList<BuddyLinkItem> acceptedLinks)
        = 0;
    // The smart grouping of the diver's dives into trips, or of unassigned
    // dives into a trip and/or category: true when something was applied.
    virtual QCoro::Task<bool> openSmartTripDialog(
        QWidget *context, HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives, QList<CatalogGroup> trips)
        = 0;
    virtual QCoro::Task<bool> openSmartDiveGroupDialog(
        QWidget *context, HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives)
        = 0;
    // The buddies sheet on a tab (0: the link tab); completes when it closes.
    virtual QCoro::Task<void> openBuddiesSheet(
        QWidget *context, HttpKestrovaneApi &api, Session session, int initialTab)
        = 0;
    virtual QCoro::Task<void> openSlideshowWizard(
        QWidget *context, HttpKestrovaneApi &api, Session session, SlideshowSelection selection)
        = 0;
    // The diver's marine-life collection over the current screen; completes
    // when it closes.
    virtual QCoro::Task<void> showLifeCollectionPage(QWidget *context, HttpKestrovaneApi &api, Session session) = 0;
    // The print wizard; without ids it prints the whole logbook.
    virtual QCoro::Task<void> openPrintWizard(
        QWidget *context, HttpKestrovaneApi &api, Session session, QStringList diveIds, QStringList siteIds)
        = 0;
    // ---- Opened from a dive row of the logbook ----
    // The dive's depth profile; professional: logged at the professional level.
    virtual QCoro::Task<void> openDiveProfileViewer(
        QWidget *context, HttpKestrovaneApi &api, Session session, QString diveId, bool professional, QString title)
        = 0;
    // Directions to a dive site: the outside maps service's page for the
    // position (location/directions.h) until the maps feature gives its own.
    virtual QCoro::Task<void> openSiteDirections(QWidget *context, QString siteName, double latitude, double longitude)
        = 0;
    // The story card page of a dive; a plain sheet with its title until the
    // story card exists.
    virtual QCoro::Task<void> openStoryCard(QWidget *context, HttpKestrovaneApi &api, Session session, QString diveId);
    // The species card of a sighting's species; a plain sheet with its title
    // until the species card exists.
    virtual QCoro::Task<void> openTaxonCard(QWidget *context, HttpKestrovaneApi &api, Session session, TaxonHit taxon);
    // The full-screen map of a record's position; a plain sheet titled
    // "Dive site" until the site map exists.
    virtual QCoro::Task<void> openRecordSiteMap(
        QWidget *context, HttpKestrovaneApi &api, Session session, RecordSiteMapRequest request);
    // The dive centres near a site that the site's page lists, keyed key and
    // its rows keyPrefix + ...; an empty area until the directory exists.
    virtual QWidget *createNearbyOperators(HttpKestrovaneApi &api, const Session &session,
        const SiteSelection &selection, const QString &keyPrefix, const QString &key);
    // ---- Opened from the logbook's rows ----
    // The chat thread of a buddy link; completes when it closes.
    virtual QCoro::Task<void> openChatSheet(
        QWidget *context, HttpKestrovaneApi &api, Session session, ChatSheetRequest request)
        = 0;
    // Asks where to save the card as an iCard file and writes it: true when
    // it was written (a cancel or a failure gives false).
    virtual QCoro::Task<bool> exportBuddyCard(QWidget *context, BuddyCard card) = 0;
    // The overview of the diver's groups as the groups tab shows it.
    virtual QWidget *createGroupsOverview(HttpKestrovaneApi &api, const Session &session, GroupsOverviewRequest request)
        = 0;
    // A group's page, seeded with its card when the opener has one;
    // completes when it closes.
    virtual QCoro::Task<void> openGroupHomePage(QWidget *context, HttpKestrovaneApi &api, Session session,
        QString groupId, std::optional<GroupCard> seed = std::nullopt)
        = 0;
    // The discovery of public groups; completes when it closes.
    virtual QCoro::Task<void> openDiscoverGroups(QWidget *context, HttpKestrovaneApi &api, Session session) = 0;
    // Sheets that sheets of other features open.
    // The join QR code for a person to scan with their phone.
    virtual QCoro::Task<void> openJoinQrSheet(
        QWidget *context, HttpKestrovaneApi &api, Session session, JoinQrRequest request)
        = 0;
    // ---- Contact cards into the dive editor's person panels ----
    // Asks for a source, reads an iCard and answers one card, or nothing when
    // cancelled or nothing usable was found. A plain sheet answering nothing
    // where the buddy cards are not installed.
    virtual QCoro::Task<std::optional<BuddyCard>> importBuddyCard(QWidget *context);
    // The destinations of the signed-in shell in context's window; nullptr
    // where no shell is shown (signed out, or a window of its own).
    static ShellDestinations *of(const QWidget *context);

    // The after-login steps. A step whose page does not exist is skipped and
    // stores nothing, so it runs once its page is there.
    virtual bool hasPage(AfterLoginPage) const { return true; }
    // The updated session after acceptance, nothing when the user signed out instead.
    virtual QCoro::Task<std::optional<Session>> openTermsPage(QWidget *context, HttpKestrovaneApi &api, Session session)
        = 0;
    // True when the user stepped past the last card, false on skip, nothing when dismissed.
    virtual QCoro::Task<std::optional<bool>> openSpotlight(QWidget *context, SpotlightDeck deck) = 0;
    // The chosen answers marked done, or nothing when dismissed.
    virtual QCoro::Task<std::optional<IntentPrefs>> openIntentWizard(QWidget *context, IntentPrefs current) = 0;

    // The notification and celebration layers that wrap the shell's page:
    // each takes the page and gives the widget to show (the page itself when
    // it adds nothing). The inbox bell of the shell's header, or nullptr.
    virtual QWidget *wrapInHosts(QWidget *page, HttpKestrovaneApi &api, const Session &session) = 0;
    virtual QWidget *createInboxBell() = 0;
};

// The plain page of a group until the group page exists: the group's name
// when it is known ("group-home-name", the id in its "groupId" property) and
// a close button ("group-home-close"), keyed "group-home-page". Opened as an
// overlay page.
QWidget *groupHomePlaceholder(const QString &groupId, const QString &name = {});

// Plain stand-ins for all of the above, until the features exist. An area is
// an empty glass panel keyed "placeholder-" followed by its name; an opener
// shows a sheet with its entry's title and a close button, keyed the same
// way, and answers as a dismissal. The account sheet offers sign-out; the
// More sheet offers the computer import ("more-import-computer") and the
// entry of a dive sign-off code ("more-enter-code").
// None of the after-login pages exists, so those steps wait for their features.
//
// Each feature's destinations derive from this class virtually and override
// the openers of its own screens, so the application (app_destinations.h)
// combines them into one set.
class PlaceholderDestinations : public ShellDestinations
{
public:
    bool hasPage(AfterLoginPage) const override { return false; }
    QWidget *createGlobePage(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection) override;
    void setGlobeSession(QWidget *globePage, const Session &session) override;
    void setGlobeAnimationsEnabled(QWidget *globePage, bool on) override;
    QWidget *createLogbookPage(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection) override;
    void scrollLogbookToTop(QWidget *logbookPage) override;
    void setLogbookSession(QWidget *logbookPage, const Session &session) override;
    QWidget *createSelectionPanel(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection) override;
    void setSelectionPanelSession(QWidget *panel, const Session &session) override;
    QCoro::Task<bool> openNewDive(QWidget *context, HttpKestrovaneApi &api, Session session, QList<GlobeMarker> sites,
        std::optional<QString> siteId, std::optional<QString> siteLabel) override;
    QCoro::Task<bool> openDiveEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, DiveEditorRequest request) override;
    QCoro::Task<bool> openDiveDelete(
        QWidget *context, HttpKestrovaneApi &api, Session session, QString diveId, QString label) override;
    QCoro::Task<bool> openSiteEditor(QWidget *context, HttpKestrovaneApi &api, Session session,
        QList<GlobeMarker> sites, SiteEditorRequest request = {}) override;
    QCoro::Task<bool> openSiteCard(QWidget *context, HttpKestrovaneApi &api, Session session, SiteSelection selection,
        QList<GlobeMarker> sites) override;
    QCoro::Task<bool> openBuddyEditor(QWidget *context, HttpKestrovaneApi &api, Session session,
        std::optional<BuddyFiche> existing = std::nullopt) override;
    QCoro::Task<void> openMoreSheet(QWidget *context, HttpKestrovaneApi &api, Session session) override;
    QCoro::Task<void> openAccountSheet(QWidget *context, HttpKestrovaneApi &api, Session session,
        std::function<void(Session)> onSessionChanged, std::function<void()> onSignOut) override;
    QCoro::Task<void> openComputerImport(QWidget *context, HttpKestrovaneApi &api, Session session) override;
    QCoro::Task<void> openConfirmationCode(QWidget *context, HttpKestrovaneApi &api, Session session) override;
    // Logbook toolbar openers.
    QCoro::Task<bool> openTripEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing) override;
    QCoro::Task<bool> openCategoryEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing) override;
    QCoro::Task<bool> openTripDossier(QWidget *context, HttpKestrovaneApi &api, Session session, CatalogGroup trip,
        QList<DiveListItem> dives) override;
    QCoro::Task<bool> openOperatorEditor(QWidget *context, HttpKestrovaneApi &api, Session session,
        std::optional<DiveSchool> existing = std::nullopt) override;
    QCoro::Task<bool> openMediaEditor(QWidget *context, HttpKestrovaneApi &api, Session session,
        std::optional<LogbookMedia> existing = std::nullopt) override;
    QCoro::Task<void> openCreateGroup(
        QWidget *context, HttpKestrovaneApi &api, Session session, QList<BuddyLinkItem> acceptedLinks) override;
    QCoro::Task<bool> openSmartTripDialog(QWidget *context, HttpKestrovaneApi &api, Session session,
        QList<DiveListItem> dives, QList<CatalogGroup> trips) override;
    QCoro::Task<bool> openSmartDiveGroupDialog(
        QWidget *context, HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives) override;
    QCoro::Task<void> openBuddiesSheet(
        QWidget *context, HttpKestrovaneApi &api, Session session, int initialTab) override;
    QCoro::Task<void> openSlideshowWizard(
        QWidget *context, HttpKestrovaneApi &api, Session session, SlideshowSelection selection) override;
    QCoro::Task<void> showLifeCollectionPage(QWidget *context, HttpKestrovaneApi &api, Session session) override;
    QCoro::Task<void> openPrintWizard(
        QWidget *context, HttpKestrovaneApi &api, Session session, QStringList diveIds, QStringList siteIds) override;
    QCoro::Task<void> openJoinQrSheet(
        QWidget *context, HttpKestrovaneApi &api, Session session, JoinQrRequest request) override;
    QCoro::Task<void> openDiveProfileViewer(QWidget *context, HttpKestrovaneApi &api, Session session, QString diveId,
        bool professional, QString title) override;
    QCoro::Task<void> openSiteDirections(
        QWidget *context, QString siteName, double latitude, double longitude) override;
    QCoro::Task<void> openChatSheet(
        QWidget *context, HttpKestrovaneApi &api, Session session, ChatSheetRequest request) override;
    QCoro::Task<bool> exportBuddyCard(QWidget *context, BuddyCard card) override;
    // The groups' names, one a line, until the groups overview exists; an
    // empty list says there are no groups yet.
    QWidget *createGroupsOverview(
        HttpKestrovaneApi &api, const Session &session, GroupsOverviewRequest request) override;
    // The group's name on a plain page (groupHomePlaceholder) until the group page exists.
    QCoro::Task<void> openGroupHomePage(QWidget *context, HttpKestrovaneApi &api, Session session, QString groupId,
        std::optional<GroupCard> seed = std::nullopt) override;
    QCoro::Task<void> openDiscoverGroups(QWidget *context, HttpKestrovaneApi &api, Session session) override;
    QCoro::Task<std::optional<Session>> openTermsPage(
        QWidget *context, HttpKestrovaneApi &api, Session session) override;
    QCoro::Task<std::optional<bool>> openSpotlight(QWidget *context, SpotlightDeck deck) override;
    QCoro::Task<std::optional<IntentPrefs>> openIntentWizard(QWidget *context, IntentPrefs current) override;
    QWidget *wrapInHosts(QWidget *page, HttpKestrovaneApi &api, const Session &session) override;
    QWidget *createInboxBell() override;

    int logbookScrolls() const { return m_logbookScrolls; }

protected:
    int m_logbookScrolls = 0;
};

// Directions in the outside maps service (location/directions.h), to a
// position or to a postal address. When nothing opens them, a snack bar on the
// context's window says so, as the manual's button does.
QCoro::Task<void> openSiteDirectionsFrom(QWidget *context, QString siteName, double latitude, double longitude);
QCoro::Task<void> openAddressDirectionsFrom(QWidget *context, QString address);
