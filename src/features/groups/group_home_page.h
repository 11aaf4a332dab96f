#pragma once

// A dive group's own page, an overlay page over the window: the identity
// card (cover, name, tagline, pills, counters, the frozen notice and the
// about text, with the admins' cover, QR and edit buttons), the tabs of the
// group's parts the viewer may see, and the selected tab's body. Every change
// goes to the server first and is followed by a whole reload; the page shows
// only what the server answered.

#include "api/buddy_records.h"
#include "api/group_records.h"
#include "api/session.h"
#include "features/groups/state/group_events.h"
#include "features/groups/state/group_home.h"
#include "widgets/image_decode.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class AtmosphereBackdrop;
class GroupThreadSheet;
struct GroupPostDraft;
class HttpKestrovaneApi;
class QScrollArea;
class QVBoxLayout;
struct VelkoSurfaces;

class GroupHomePage : public QWidget
{
    Q_OBJECT
public:
    // A seed of this group shows at once while the page loads; one of
    // another group is ignored. The first load starts at once.
    GroupHomePage(HttpKestrovaneApi &api, Session session, QString groupId,
        std::optional<GroupCard> seed = std::nullopt, QWidget *parent = nullptr);

    // The whole reload: the card, then the four lists together, with the
    // buddy links and the covers alongside. Only the newest of overlapping
    // loads applies anything. A failure before a group showed is the page's
    // error; after, a toast, and the page keeps what it showed.
    QCoro::Task<void> load();

    const std::optional<GroupCard> &group() const { return m_group; }
    const QList<GroupMembership> &members() const { return m_members; }
    const QList<GroupEvent> &events() const { return m_events; }
    const QList<GroupPost> &newsPosts() const { return m_newsPosts; }
    const QList<GroupPost> &threads() const { return m_threads; }
    const QList<BuddyLinkItem> &buddyLinks() const { return m_buddyLinks; }
    const std::optional<QByteArray> &coverBytes() const { return m_coverBytes; }
    const QHash<QString, QByteArray> &eventCovers() const { return m_eventCovers; }
    const QHash<QString, QByteArray> &postCovers() const { return m_postCovers; }
    bool isLoading() const { return m_loading; }
    bool isLoadingLists() const { return m_loadingLists; }
    bool isCoverBusy() const { return m_coverBusy; }
    const std::optional<QString> &error() const { return m_error; }
    // How often a part of the page (the card, the tab bar, the tab's body or
    // the waiting state) was built, and whether a build waits for the next
    // turn of the event loop: the page is settled when none waits.
    quint64 builds() const { return m_builds; }
    bool isRebuildQueued() const { return m_rebuildQueued; }
    // The selected tab among the visible ones.
    int tab() const { return m_tab; }
    QList<GroupHomeTab> visibleTabs() const { return groupVisibleTabs(m_group); }
    bool isActiveMember() const { return m_group && m_group->isActive(); }
    bool isAdmin() const { return m_group && m_group->isAdmin(); }
    // The picture of a cover's "card" variant; nothing when it is missing,
    // empty or failed.
    QCoro::Task<std::optional<QByteArray>> cardBytes(QString accessToken, QString mediaId);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Brings the page up to its state (coalesced to one pass per turn of the
    // event loop when asked for later): each part, the identity card, the tab
    // bar and the selected tab's body, is built anew only when what it shows
    // changed, so a reload that changed the tagline leaves a thousand member
    // tiles as they are. A new theme or language builds every part.
    void rebuild();
    void rebuildSoon();
    void rebuildAllSoon();
    // What each part was built from; equal keys show the same.
    struct CardKey
    {
        GroupCard group;
        QByteArray coverBytes;
        bool coverBusy = false;
        bool operator==(const CardKey &) const = default;
    };
    struct TabsKey
    {
        QStringList ids;
        int selected = 0;
        bool operator==(const TabsKey &) const = default;
    };
    struct BodyKey
    {
        QString tabId;
        // The group as far as the bodies read it: who the viewer is in it
        // and what may be done; its texts and counters are the card's.
        QString groupId;
        std::optional<GroupMembership> membership;
        std::optional<QString> viewerStatus;
        bool frozen = false;
        QList<GroupModule> modules;
        bool waitingForList = false;
        // Only the shown tab's lists are filled in.
        QList<GroupMembership> members;
        QList<BuddyLinkItem> links;
        QList<GroupEvent> events;
        QHash<QString, QByteArray> eventCovers;
        QList<GroupPost> posts;
        QHash<QString, QByteArray> postCovers;
        bool operator==(const BodyKey &other) const;
    };
    BodyKey bodyKey(const GroupCard &group, const QString &tabId) const;
    void replacePart(QPointer<QWidget> &part, QWidget *replacement, int index);
    QWidget *waitingBody();
    QWidget *tabBar(const QList<GroupHomeTab> &tabs);
    QWidget *tabBody(const GroupCard &group, const QString &tabId);
    QWidget *spinner();
    void closePage();
    void toast(const QString &text, const QString &key);

    // The identity card and the cover (group_home_card.cpp).
    QWidget *identityCard(const GroupCard &group);
    QWidget *hero(const GroupCard &group);
    QCoro::Task<void> hydrateGroupCover(quint64 load, QString token, std::optional<QString> coverId);
    QCoro::Task<void> changePhoto();
    QCoro::Task<void> editGroup(GroupCard group);
    QCoro::Task<void> showQr();

    // Members (group_home_members.cpp).
    QWidget *membersBody(const GroupCard &group);
    QWidget *memberTile(const GroupMembership &member);
    // The members' tiles brought up to the list: a tile whose member and chat
    // link are unchanged is kept (and moved into the new body), the others
    // are made anew or go.
    QWidget *memberTiles();
    QCoro::Task<void> openMemberChat(GroupMembership member, BuddyLinkItem link);
    QCoro::Task<void> inviteBuddies(GroupCard group);
    QCoro::Task<void> leave();

    // Events (group_home_events.cpp).
    QWidget *eventsBody(const GroupCard &group);
    QWidget *eventCard(const GroupCard &group, const GroupEvent &event);
    QWidget *rsvpChip(const GroupCard &group, const GroupEvent &event, const QString &status, const QString &label);
    bool canManageEvent(const GroupEvent &event) const;
    // One equal-width cell of a card's stats row: the value in large teal
    // digits over its label. Added to the row with stretch 1.
    QWidget *eventStat(const VelkoSurfaces &surfaces, qint64 value, const QString &label);
    // "delete", "horizon" or an answer ("yes", "maybe", "no"): the call, then
    // a reload; a refusal is a toast and nothing reloads.
    QCoro::Task<void> onEventAction(GroupCard group, GroupEvent event, QString action);
    // The editor, then the create or patch and the cover. A refused save
    // opens the editor again on what was typed; the cover step runs only for
    // an event the server kept.
    QCoro::Task<void> editEvent(GroupCard group, std::optional<GroupEvent> existing);
    // The failure's text, none when the cover was set or none was chosen.
    QCoro::Task<std::optional<QString>> applyEventPhoto(QString token, QString eventId, GroupEventDraft draft);

    // News and discussions (group_home_posts.cpp).
    QWidget *postsBody(const GroupCard &group, bool news);
    QWidget *postCard(const VelkoSurfaces &surfaces, const GroupCard &group, const GroupPost &post, bool thread);
    QWidget *reactChip(const GroupCard &group, const GroupPost &post, const QString &kind, const QString &emoji);
    bool canManagePost(const GroupPost &post) const;
    QImage postPicture(const QString &postId);
    // Opens a news link in the browser, asking twice; only a web address
    // with a host is handed on.
    void openHttpUrl(const QString &url);
    QCoro::Task<void> editPost(GroupCard group, QString kind, std::optional<GroupPost> existing);
    QCoro::Task<void> applyPostPhoto(QString postId, GroupPostDraft draft);
    QCoro::Task<void> openThread(GroupCard group, GroupPost post);
    // The reaction toggle of a card or a thread sheet: the chip's kind, or
    // none when it is the viewer's reaction already.
    QCoro::Task<void> reactToPost(GroupPost post, QString kind, QPointer<GroupThreadSheet> sheet);
    QCoro::Task<void> replyToThread(GroupPost post, QString text, QPointer<GroupThreadSheet> sheet);
    QCoro::Task<void> deleteThreadComment(GroupPost post, QString commentId, QPointer<GroupThreadSheet> sheet);
    QCoro::Task<void> lockThread(GroupPost post, bool locked, QPointer<GroupThreadSheet> sheet);
    // A thread sheet's call has ended: a refusal says why and leaves the
    // sheet open with what it holds; else the sheet closes and the page reloads.
    QCoro::Task<void> finishThreadAction(std::optional<QString> failure, QPointer<GroupThreadSheet> sheet);

    QCoro::Task<void> loadLists(quint64 load, QString token, GroupCard card);
    QCoro::Task<void> loadMembers(quint64 load, QString token, GroupCard card);
    QCoro::Task<void> loadEvents(quint64 load, QString token, GroupCard card);
    QCoro::Task<void> loadNews(quint64 load, QString token, GroupCard card);
    QCoro::Task<void> loadThreads(quint64 load, QString token, GroupCard card);
    QCoro::Task<void> loadBuddyLinks(QString token);
    QCoro::Task<void> hydrateItemCovers(quint64 load, QString token);
    QCoro::Task<void> hydrateItemCover(quint64 load, QString token, QString mediaId, QString itemId, bool event);

    HttpKestrovaneApi &m_api;
    Session m_session;
    QString m_groupId;

    std::optional<GroupCard> m_group;
    QList<GroupMembership> m_members;
    QList<GroupEvent> m_events;
    QList<GroupPost> m_newsPosts;
    QList<GroupPost> m_threads;
    std::optional<QByteArray> m_coverBytes;
    // Replaced by a copy with the new entry, never changed in place, so a
    // body built from the map keeps the one it read.
    QHash<QString, QByteArray> m_eventCovers;
    QHash<QString, QByteArray> m_postCovers;
    bool m_loading = true;
    bool m_loadingLists = false;
    bool m_coverBusy = false;
    std::optional<QString> m_error;
    int m_tab = 0;
    QList<BuddyLinkItem> m_buddyLinks;
    LoadGeneration m_loads;
    bool m_rebuildQueued = false;
    bool m_rebuildAll = false;
    quint64 m_builds = 0;
    // The cover decoded once per picture, not per build.
    CoverPicture m_coverPicture;
    QByteArray m_coverPictureBytes;
    // The posts' covers decoded once per picture, not per build.
    QHash<QString, QByteArray> m_postPictureBytes;
    QHash<QString, QImage> m_postPictures;
    // The events' covers decoded once per picture: the band and the thumbnail.
    struct EventPictures
    {
        QByteArray bytes;
        std::shared_ptr<CoverPicture> band;
        std::shared_ptr<CoverPicture> thumb;
    };
    QHash<QString, EventPictures> m_eventPictures;

    AtmosphereBackdrop *m_backdrop;
    QVBoxLayout *m_column;
    // The waiting or failed state, or the scroll area with the loaded page's
    // column of parts.
    QPointer<QWidget> m_waiting;
    QPointer<QScrollArea> m_scroll;
    QVBoxLayout *m_parts = nullptr;
    QPointer<QWidget> m_cardPart;
    QPointer<QWidget> m_tabsPart;
    QPointer<QWidget> m_bodyPart;
    // The members' tiles, kept from one build of the members tab to the
    // next, by user id with what each was made from.
    struct MemberTileEntry
    {
        GroupMembership member;
        std::optional<QString> linkId;
        QPointer<QWidget> tile;
    };
    QPointer<QWidget> m_tiles;
    QHash<QString, MemberTileEntry> m_tileEntries;
    std::optional<CardKey> m_cardKey;
    std::optional<TabsKey> m_tabsKey;
    std::optional<BodyKey> m_bodyKey;
    // What the waiting state shows: the spinner or the error.
    std::optional<std::optional<QString>> m_waitingKey;
};

// Opens the group's page on the window's overlay layer; completes when it closes.
QCoro::Task<void> showGroupHomePage(HttpKestrovaneApi &api, QWidget *context, QString groupId, Session session,
    std::optional<GroupCard> seed = std::nullopt);
