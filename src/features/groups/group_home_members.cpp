// The members tab of the group page: the member tiles, kept from one build to
// the next by user id, the chat a buddy's tile opens, the invitation picker
// and leaving the group.

#include "features/groups/group_home_page.h"

#include "api/failures.h"
#include "api/http_api.h"
#include "data/checked_round.h"
#include "features/groups/group_home_sections.h"
#include "features/groups/state/groups_overview.h"
#include "l10n/ui_copy.h"
#include "shell/shell_destinations.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/editor_sheet.h"
#include "widgets/flow_layout.h"
#include "widgets/overlay_host.h"
#include "widgets/person_avatar.h"
#include "widgets/plain_button_text.h"
#include "widgets/satellite_chip.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

// A member's tile: avatar, name, the admin label and, for a buddy the viewer
// can write to, the chat mark. Only such a tile acts on a tap. The avatar (the
// initial on teal) and the name are painted: a large group has a thousand
// tiles, built again with every reload, and a widget less per tile and part
// is what keeps that quick.
class MemberTile : public QAbstractButton
{
public:
    // Lays the tile out by hand, with no layout: y runs down from the name box, and the admin
    // label and the chat mark each push it on by their own height. A tile with neither ends right
    // under the name.
    MemberTile(const GroupMembership &member, bool opensChat, const VelkoSurfaces &surfaces, bool dark, QWidget *parent)
        : QAbstractButton(parent)
        , m_name(member.displayName)
        , m_initial(personAvatarInitial(member.displayName))
        , m_ink(surfaces.ink)
    {
        setObjectName(QStringLiteral("group-member-") + member.userId);
        // A tile that opens no chat takes no keyboard focus, so Tab passes over it and the focus
        // ring in paintEvent is never drawn for it.
        setFocusPolicy(opensChat ? Qt::StrongFocus : Qt::NoFocus);
        setCursor(opensChat ? Qt::PointingHandCursor : Qt::ArrowCursor);
        m_nameFont = font();
        m_nameFont.setPixelSize(12);
        m_nameFont.setWeight(QFont::DemiBold);
        // Two lines at most, and room for two on every tile, so the row stays even.
        m_nameTop = kPad + 2 * kAvatarRadius + 6;
        // The name box starts at 4 + 56 + 6 = 66. With a line spacing of 15, say, it is 32 high
        // and the next part begins at 98, whether the name fills one line or two.
        m_nameHeight = QFontMetrics(m_nameFont).lineSpacing() * 2 + 2;
        int y = m_nameTop + m_nameHeight;
        QString accessible = member.displayName;
        if (member.isAdmin()) {
            // The dark teal reads on the light glass only.
            QLabel *admin = groupHomeLabel(UiCopy::t("groupAdmin"), dark ? kTeal : kDarkTeal, 11, QFont::Bold, this);
            admin->setObjectName(QStringLiteral("group-member-admin-") + member.userId);
            admin->setAlignment(Qt::AlignHCenter);
            // The labels are child widgets lying on the button. Without this they would take the
            // press themselves and the tile under them would not be clicked.
            admin->setAttribute(Qt::WA_TransparentForMouseEvents);
            const int height = admin->heightForWidth(kWidth);
            admin->setGeometry(0, y, kWidth, height);
            y += height;
            accessible += QStringLiteral(", ") + admin->text();
        }
        if (opensChat) {
            QLabel *mark = materialIconLabel(MaterialIcon::chatBubbleOutline, 14, kTeal, this);
            mark->setObjectName(QStringLiteral("group-member-chat-") + member.userId);
            // A rule of its own: a style sheet around the page would give it the ink.
            mark->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kTeal.name(QColor::HexArgb)));
            mark->setAttribute(Qt::WA_TransparentForMouseEvents);
            const QSize size = mark->sizeHint();
            mark->setGeometry((kWidth - size.width()) / 2, y, size.width(), size.height());
            y += size.height();
        }
        m_height = y + kPad;
        setFixedSize(kWidth, m_height);
        // The name is painted and the button has no text of its own, so a screen reader learns the
        // name and the admin role only from here.
        setAccessibleName(accessible);
    }

    QSize sizeHint() const override { return {kWidth, m_height}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred across the tile: (96 - 56) / 2 puts the left edge at 20.
        const QRectF circle((kWidth - 2 * kAvatarRadius) / 2.0, kPad, 2 * kAvatarRadius, 2 * kAvatarRadius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kTeal);
        painter.drawEllipse(circle);
        QFont initialFont = font();
        initialFont.setPixelSize(clampedRound<int>(0.85 * kAvatarRadius));
        initialFont.setWeight(QFont::Bold);
        painter.setFont(initialFont);
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, m_initial);
        // The name is the diver's own text, drawn as it is.
        const QRect nameBox(0, m_nameTop, kWidth, m_nameHeight);
        // The clip cuts off what a long name wraps onto beyond its two lines. It has to be undone
        // before the focus ring, which runs around the whole tile and would otherwise show only
        // inside the name box.
        painter.save();
        painter.setClipRect(nameBox);
        painter.setFont(m_nameFont);
        painter.setPen(m_ink);
        painter.drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_name);
        painter.restore();
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(kTeal, 2));
            // A pen two pixels wide straddles its path, so the path is drawn in by one pixel to
            // keep the ring from being cut at the tile's edge.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        }
    }

private:
    static constexpr int kWidth = 96;
    static constexpr int kPad = 4;
    static constexpr int kAvatarRadius = 28;

    QString m_name;
    QString m_initial;
    QColor m_ink;
    // The font the name box was measured with. paintEvent draws with this same one, so the text
    // fits the height worked out in the constructor.
    QFont m_nameFont;
    int m_nameTop = 0;
    int m_nameHeight = 0;
    int m_height = 0;
};

// The picker of buddies to invite: ticks in ticking order, and Invite
// closes it with them.
class InvitePicker : public QWidget
{
public:
    InvitePicker(const QList<BuddyLinkItem> &candidates, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("group-invite-sheet"));
        // The colours are read from the parent handed in, which inviteBuddies takes away again as
        // soon as the picker is built. They are needed only here, while the labels and boxes are
        // made.
        const VelkoSurfaces surfaces = VelkoSurfaces::target(parent ? parent : this);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport, "
                                             "QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
        auto *list = new QWidget;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(16, 8, 16, 24);
        column->setSpacing(4);
        QLabel *title = groupHomeLabel(UiCopy::t("groupInviteMembers"), surfaces.ink, 20, QFont::ExtraBold, list);
        title->setObjectName(QStringLiteral("group-invite-title"));
        column->addWidget(title);
        column->addWidget(
            groupHomeLabel(UiCopy::t("groupInviteLinkedOnly"), surfaces.mutedInk, 12, QFont::Normal, list));
        // With nobody to invite the sheet still opens and says so. There is no box to tick then,
        // so Invite stays disabled.
        if (candidates.isEmpty()) {
            column->addSpacing(16);
            QLabel *none = groupHomeLabel(UiCopy::t("groupInviteNone"), surfaces.mutedInk, 14, QFont::Normal, list);
            none->setObjectName(QStringLiteral("group-invite-none"));
            column->addWidget(none);
        }
        for (const BuddyLinkItem &candidate : candidates) {
            // The name is the diver's own text: the box shows it as it is.
            auto *box = new QCheckBox(plainButtonText(candidate.peerDisplayName), list);
            box->setObjectName(QStringLiteral("group-invite-peer-") + candidate.peerUserId);
            box->setAccessibleName(candidate.peerDisplayName);
            box->setStyleSheet(
                QStringLiteral("QCheckBox { color: %1; padding: 6px 0; }").arg(surfaces.ink.name(QColor::HexArgb)));
            const QString userId = candidate.peerUserId;
            // The handler uses m_send, which is created only after this loop. That holds because
            // no box is toggled while the picker is being built; a box ticked in advance would
            // need the button to exist first.
            connect(box, &QCheckBox::toggled, this, [this, userId](bool ticked) {
                m_ticks.set(userId, ticked);
                m_send->setEnabled(!m_ticks.ids().isEmpty());
            });
            column->addWidget(box);
        }
        column->addSpacing(12);
        m_send = new QPushButton(UiCopy::t("groupInviteSend"), list);
        m_send->setObjectName(QStringLiteral("group-invite-send"));
        m_send->setAccessibleName(m_send->text());
        m_send->setMinimumHeight(44);
        // Starts disabled to match the empty ticks. Each toggle sets it again, so unticking the
        // last box disables it once more and the button cannot send an empty list.
        m_send->setEnabled(false);
        m_send->setStyleSheet(QStringLiteral(
            "QPushButton { background: #14B8A6; color: white; border: none; border-radius: 14px; font-weight: 600; }"
            "QPushButton:disabled { background: rgba(20, 184, 166, 90); color: rgba(255, 255, 255, 150); }"
            "QPushButton:focus { border: 2px solid white; }"));
        // Hands the ticked ids to the host as the sheet's result, which is what inviteBuddies is
        // waiting for in its push.
        connect(m_send, &QPushButton::clicked, this, [this] { OverlayHost::close(this, m_ticks.ids()); });
        column->addWidget(m_send);
        column->addStretch(1);
        scroll->setWidget(list);
        outer->addWidget(scroll);
    }

protected:
    void paintEvent(QPaintEvent *) override { paintSheetBody(this, 255); }

private:
    GroupInviteTicks m_ticks;
    QPushButton *m_send;
};

} // namespace

// Builds a new body on every call, but the widget holding the tiles is the one kept by memberTiles
// and is moved into the new body. The chips at the top and bottom are made afresh, so they follow
// the group passed in.
QWidget *GroupHomePage::membersBody(const GroupCard &group)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("group-home-body-members"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (group.isAdmin() && !group.frozen) {
        auto *invite = new SatelliteChip(UiCopy::t("groupInviteMembers"), body);
        invite->setObjectName(QStringLiteral("group-member-invite"));
        invite->setAccessibleName(invite->label());
        invite->setIcon(MaterialIcon::personAdd);
        invite->setSelected(true);
        // Reads the group at the moment of the tap rather than the one this body was built from,
        // which a reload may have replaced or cleared since.
        invite->setOnTap([this] {
            if (m_group) {
                [[maybe_unused]] QCoro::Task<void> t = inviteBuddies(*m_group);
            }
        });
        column->addWidget(invite, 0, Qt::AlignLeft);
    }
    // The spinner stands in only while there is nothing to show. A reload with members already at
    // hand leaves their tiles on the page.
    if (m_loadingLists && m_members.isEmpty()) {
        column->addWidget(spinner());
    } else {
        QWidget *tiles = memberTiles();
        column->addWidget(tiles);
        // Qt hides a widget when it gets a new parent, and the kept tiles have just moved into
        // this body, so they must be shown again explicitly.
        tiles->show();
    }
    if (group.isActive() && !group.frozen) {
        column->addSpacing(12);
        auto *leaveChip = new SatelliteChip(UiCopy::t("groupLeave"), body);
        leaveChip->setObjectName(QStringLiteral("group-leave"));
        leaveChip->setAccessibleName(leaveChip->label());
        leaveChip->setIcon(MaterialIcon::logout);
        leaveChip->setSelected(true);
        // The task runs at once up to its first wait and carries on after the returned object is
        // dropped. Nobody awaits it here, so leave() has to deal with its own failures.
        leaveChip->setOnTap([this] { [[maybe_unused]] QCoro::Task<void> t = leave(); });
        column->addWidget(leaveChip, 0, Qt::AlignLeft);
    }
    return body;
}

// Makes one tile without a parent; memberTiles, which calls it, puts it into the container. The
// viewer's own tile never gets a link, so it has no chat mark and does nothing on a tap.
QWidget *GroupHomePage::memberTile(const GroupMembership &member)
{
    const bool own = m_session.userId && member.userId == *m_session.userId;
    const std::optional<BuddyLinkItem> link = own ? std::nullopt : groupMemberLink(m_buddyLinks, member.userId);
    auto *tile = new MemberTile(member, link.has_value(), VelkoSurfaces::target(this), groupPageIsDark(this), nullptr);
    if (link) {
        // Copies, because the tile outlives this call and the member and link lists may be
        // replaced while it is still on screen.
        const GroupMembership who = member;
        const BuddyLinkItem chat = *link;
        connect(tile, &QAbstractButton::clicked, this,
            [this, who, chat] { [[maybe_unused]] QCoro::Task<void> t = openMemberChat(who, chat); });
    }
    return tile;
}

// Brings the kept tiles in line with m_members. Say the entries are A, B and C and the list is now
// A, a renamed C and D: A's tile is used again, C's is replaced, D gets a new one, and B, the
// entry left over, loses its tile.
QWidget *GroupHomePage::memberTiles()
{
    if (!m_tiles) {
        m_tiles = new QWidget;
        m_tiles->setObjectName(QStringLiteral("group-member-tiles"));
        auto *flow = new FlowLayout(m_tiles, 10, 12);
        flow->setContentsMargins(0, 0, 0, 0);
        // The tiles in the old entries were children of the former container, so none of them may
        // be used again in a new one.
        m_tileEntries.clear();
    }
    QLayout *flow = m_tiles->layout();
    // Empties the layout without touching the tiles: takeAt gives up the layout item, and deleting
    // that leaves its widget alive as a child of m_tiles. The loop below adds the tiles again in
    // the order of m_members.
    while (QLayoutItem *item = flow->takeAt(0))
        delete item;
    QHash<QString, MemberTileEntry> kept;
    kept.reserve(m_members.size());
    for (const GroupMembership &member : m_members) {
        const bool own = m_session.userId && member.userId == *m_session.userId;
        const std::optional<BuddyLinkItem> link = own ? std::nullopt : groupMemberLink(m_buddyLinks, member.userId);
        // Only the link's id is kept for comparing. No value means a tile without a chat, so
        // gaining or losing a link also counts as a change.
        const std::optional<QString> linkId = link ? std::optional<QString>(link->id) : std::nullopt;
        QWidget *tile = nullptr;
        if (const auto found = m_tileEntries.find(member.userId); found != m_tileEntries.end()) {
            // A tile paints copies of the member's data and has its height fixed when built, so it
            // cannot be updated in place. Any difference in the member or the link id calls for a
            // new one.
            if (found->tile && found->member == member && found->linkId == linkId)
                tile = found->tile;
            else if (found->tile) {
                // deleteLater waits for the event loop, and until then the tile would still be
                // drawn at its old place, over the new ones. Hiding it takes it off the page at
                // once.
                found->tile->hide();
                found->tile->deleteLater();
            }
            // Taken out whether the tile is used again or not, so that what remains after the loop
            // is just the members who are no longer listed.
            m_tileEntries.erase(found);
        }
        if (!tile) {
            tile = memberTile(member);
            tile->setParent(m_tiles);
        }
        flow->addWidget(tile);
        kept.insert(member.userId, MemberTileEntry{member, linkId, tile});
    }
    // The members who left the list take their tiles with them.
    for (const MemberTileEntry &gone : std::as_const(m_tileEntries)) {
        if (gone.tile) {
            gone.tile->hide();
            gone.tile->deleteLater();
        }
    }
    m_tileEntries = std::move(kept);
    flow->invalidate();
    return m_tiles;
}

// Takes its arguments by value, as a coroutine must here: the tile whose click started it may be
// deleted by a reload while the chat sheet is open.
QCoro::Task<void> GroupHomePage::openMemberChat(GroupMembership member, BuddyLinkItem link)
{
    ShellDestinations *destinations = ShellDestinations::of(this);
    // Leaves quietly if no shell is found, the link is not accepted or the member is the viewer.
    if (!destinations || link.status != QLatin1String("accepted")
        || (m_session.userId && member.userId == *m_session.userId))
        co_return;
    ChatSheetRequest request;
    request.linkId = link.id;
    request.peerName = member.displayName;
    request.peerUserId = member.userId;
    request.peerAvatarMediaId = member.avatarMediaId;
    HttpKestrovaneApi *api = &m_api;
    const Session session = m_session;
    // The session and the request are locals of this coroutine and live until the sheet is done.
    // Nothing after the wait touches the page; code added there would first have to check that the
    // page still exists, as inviteBuddies does.
    co_await destinations->openChatSheet(this, *api, session, request);
}

QCoro::Task<void> GroupHomePage::inviteBuddies(GroupCard group)
{
    // The role is checked on the page's current group, while the frozen state and the id used
    // below come from the copy passed in.
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || !m_group || !m_group->isAdmin() || group.frozen)
        co_return;
    OverlayHost *host = OverlayHost::of(this);
    if (!host)
        co_return;
    // The page can be destroyed during any of the waits below. This pointer turns null then, and
    // it is checked after each wait before a member is touched.
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    const QString token = *m_session.accessToken;
    const QList<BuddyLinkItem> candidates = groupMemberInviteCandidates(m_buddyLinks, m_members);
    auto *picker = new InvitePicker(candidates, this);
    // The page was the parent only to lend its colours. The picker is let go before the sheet
    // takes it, so that it does not stay a child of the page.
    picker->setParent(nullptr);
    auto *sheet = new KeyboardSheet(picker, std::nullopt, 0.72);
    const OverlayOptions options = editorSheetOptions(window()->width());
    const std::optional<QStringList> chosen = co_await host->push<QStringList>(sheet, options);
    // No value means the sheet closed without an answer. That and an empty choice both end here,
    // with no request and no reload.
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    std::optional<QString> failure;
    // One request at a time, stopping at the first failure. With three buddies ticked and the
    // second refused, the first is invited, the third is never asked for, and one message is
    // shown.
    for (const QString &userId : *chosen) {
        try {
            co_await api->inviteGroupMember(token, group.id, userId);
        } catch (...) {
            // Only noted here. The message is shown after the loop, once it is certain that the
            // page is still there to show it.
            failure = humanizeApiError(std::current_exception());
        }
        if (failure || !self)
            break;
    }
    if (!self)
        co_return;
    if (failure)
        toast(*failure, QStringLiteral("group-invite-failed"));
    // Runs after a failure too, since invitations sent before it may already have changed the
    // list.
    co_await load();
}

QCoro::Task<void> GroupHomePage::leave()
{
    if (!m_session.accessToken || m_session.accessToken->isEmpty() || !m_group)
        co_return;
    QPointer<GroupHomePage> self(this);
    HttpKestrovaneApi *api = &m_api;
    // The token and the group id are copied before the wait, because the page's session and group
    // may change or go away while the request is under way.
    const QString token = *m_session.accessToken;
    const QString groupId = m_group->id;
    std::optional<QString> failure;
    try {
        co_await api->leaveGroup(token, groupId);
    } catch (...) {
        failure = humanizeApiError(std::current_exception());
    }
    if (!self)
        co_return;
    // A failed request keeps the page open with a message, so the viewer can try again. Only a
    // successful one goes on to close the page.
    if (failure) {
        toast(*failure, QStringLiteral("group-leave-failed"));
        co_return;
    }
    closePage();
}
