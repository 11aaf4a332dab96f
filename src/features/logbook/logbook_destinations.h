#pragma once

#include "shell/shell_destinations.h"

// The logbook page of the main area, its groups overview and group sheet,
// the site detail page that the logbook, the globe's cards and the dive
// editor's site information open, and the full-window map of a record's
// position.
class LogbookDestinations : public virtual PlaceholderDestinations
{
public:
    // The site detail page over the window; opened from inside an editor
    // sheet (the dive editor's), in a sheet of its own over it.
    QCoro::Task<bool> openSiteCard(QWidget *context, HttpKestrovaneApi &api, Session session, SiteSelection selection,
        QList<GlobeMarker> sites) override;
    // The full-window map of a dive's or site's position.
    QCoro::Task<void> openRecordSiteMap(
        QWidget *context, HttpKestrovaneApi &api, Session session, RecordSiteMapRequest request) override;
    // The selection panel beside (or below) the globe.
    QWidget *createSelectionPanel(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection) override;
    void setSelectionPanelSession(QWidget *panel, const Session &session) override;
    // The directory's dive centres near a site, for the site page and editor.
    QWidget *createNearbyOperators(HttpKestrovaneApi &api, const Session &session, const SiteSelection &selection,
        const QString &keyPrefix, const QString &key) override;
    QWidget *createLogbookPage(
        HttpKestrovaneApi &api, const Session &session, GlobeSelectionController &selection) override;
    void scrollLogbookToTop(QWidget *logbookPage) override;
    void setLogbookSession(QWidget *logbookPage, const Session &session) override;
    // The site editor: a new site, one site, or the sites tab's list to step through.
    QCoro::Task<bool> openSiteEditor(QWidget *context, HttpKestrovaneApi &api, Session session,
        QList<GlobeMarker> sites, SiteEditorRequest request = {}) override;
    // The trip and category editors and the trip's dossier page.
    QCoro::Task<bool> openTripEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing) override;
    QCoro::Task<bool> openCategoryEditor(
        QWidget *context, HttpKestrovaneApi &api, Session session, std::optional<CatalogGroup> existing) override;
    QCoro::Task<bool> openTripDossier(QWidget *context, HttpKestrovaneApi &api, Session session, CatalogGroup trip,
        QList<DiveListItem> dives) override;
    // The dive-centre editor: a new centre, or the given one.
    QCoro::Task<bool> openOperatorEditor(QWidget *context, HttpKestrovaneApi &api, Session session,
        std::optional<DiveSchool> existing = std::nullopt) override;
    // The smart trip and smart group sheets.
    QCoro::Task<bool> openSmartTripDialog(QWidget *context, HttpKestrovaneApi &api, Session session,
        QList<DiveListItem> dives, QList<CatalogGroup> trips) override;
    QCoro::Task<bool> openSmartDiveGroupDialog(
        QWidget *context, HttpKestrovaneApi &api, Session session, QList<DiveListItem> dives) override;
    // The buddies sheet (links, chats, shares, groups) and the join QR sheet.
    QCoro::Task<void> openBuddiesSheet(
        QWidget *context, HttpKestrovaneApi &api, Session session, int initialTab) override;
    QCoro::Task<void> openJoinQrSheet(
        QWidget *context, HttpKestrovaneApi &api, Session session, JoinQrRequest request) override;
    // The group sheet in create mode, and the overview of the diver's groups
    // that the logbook's and the buddies sheet's groups tabs show.
    QCoro::Task<void> openCreateGroup(
        QWidget *context, HttpKestrovaneApi &api, Session session, QList<BuddyLinkItem> acceptedLinks) override;
    QWidget *createGroupsOverview(
        HttpKestrovaneApi &api, const Session &session, GroupsOverviewRequest request) override;
    // A group's own page, for the groups tab, a join link and the notices.
    QCoro::Task<void> openGroupHomePage(QWidget *context, HttpKestrovaneApi &api, Session session, QString groupId,
        std::optional<GroupCard> seed = std::nullopt) override;
    // The discovery of public groups, for the groups tab.
    QCoro::Task<void> openDiscoverGroups(QWidget *context, HttpKestrovaneApi &api, Session session) override;
};
