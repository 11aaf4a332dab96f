// The groups overview in a window against the local server: its sections in
// both forms, the rows' texts and colours, answering invitations, and the
// cover crops that load their own pictures.

#include "features/groups/groups_tab.h"

#include "api/buddy_records.h"
#include "api/group_records.h"
#include "features/groups/groups_destinations.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/png_bytes.h"
#include "support/ui_test.h"
#include "widgets/fade_under_header.h"
#include "widgets/logbook_photo_frame.h"
#include "widgets/overlay_host.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Destinations that note what the overview opened, and open nothing.
class RecordingDestinations : public GroupsDestinations
{
public:
    // Each opening appends to both lists, so the last seed belongs to the last id.
    QStringList opened;
    QList<std::optional<GroupCard>> seeds;
    int discovered = 0;

    QCoro::Task<void> openGroupHomePage(
        QWidget *, HttpKestrovaneApi &, Session, QString groupId, std::optional<GroupCard> seed) override
    {
        opened.append(groupId);
        seeds.append(seed);
        // Ending at once is what a closed page looks like to the overview, which then goes on to
        // its reload.
        co_return;
    }
    QCoro::Task<void> openDiscoverGroups(QWidget *, HttpKestrovaneApi &, Session) override
    {
        ++discovered;
        co_return;
    }
};

// Declared ahead because the host's rebuild() calls reloadHost(), while that function's body needs
// the complete class.
class OverviewHost;
QCoro::Task<void> reloadHost(QPointer<OverviewHost> host);

// Stands in for the screens that embed the overview: it shows the groups it
// is given, and after every action loads the diver's groups again and shows
// them in a new overview, as the logbook and the buddies sheet do.
class OverviewHost : public QWidget
{
public:
    // The api and the destinations are only referred to, so both must outlive the host; the
    // session is its own copy.
    OverviewHost(HttpKestrovaneApi &api, Session session, ShellDestinations *destinations)
        : m_api(api)
        , m_session(std::move(session))
        , m_destinations(destinations)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
    }

    // The form and the busy flag stay set for later reloads, which replace only the groups.
    void showGroups(QList<GroupCard> groups, bool compact, bool busy = false)
    {
        m_groups = std::move(groups);
        m_compact = compact;
        m_busy = busy;
        rebuild();
    }

    // Counts a reload once its overview shows.
    QCoro::Task<void> reload()
    {
        // The host may be deleted while the request runs. What the call needs is taken from it
        // beforehand, and the guard is tested before any member is touched again.
        QPointer<OverviewHost> self(this);
        HttpKestrovaneApi *api = &m_api;
        const QString token = m_session.accessToken.value_or(QString());
        const GroupListPage page = co_await api->listMyGroups(token);
        if (!self)
            co_return;
        m_groups = page.items;
        rebuild();
        ++reloads;
    }

    // Every rebuild replaces the overview, so ask for it again instead of keeping the pointer.
    GroupsTab *tab() const { return m_tab; }
    int reloads = 0;

private:
    void rebuild()
    {
        // The old overview may itself have asked for this rebuild and still be running, so it is
        // deleted later, from the event loop. Hiding it at once keeps it out of lookups that want
        // visible widgets.
        if (m_tab) {
            m_tab->hide();
            m_tab->deleteLater();
        }
        QPointer<OverviewHost> self(this);
        // The callback holds a guarded pointer instead of this, so an action that ends after the
        // host is gone reloads nothing.
        GroupsOverviewRequest request{.groups = m_groups,
            .acceptedLinks = {},
            .busy = m_busy,
            .onChanged = [self] { return reloadHost(self); },
            .compact = m_compact,
            .fadeTop = 0};
        m_tab = new GroupsTab(m_api, m_session, std::move(request), m_destinations, this);
        layout()->addWidget(m_tab);
        m_tab->show();
    }

    HttpKestrovaneApi &m_api;
    Session m_session;
    ShellDestinations *m_destinations;
    QList<GroupCard> m_groups;
    bool m_compact = false;
    bool m_busy = false;
    // Turns null by itself when the overview is deleted, so rebuild() never hides a dead widget.
    QPointer<GroupsTab> m_tab;
};

// A free function, because a coroutine's parameters are copied into its frame and live as long as
// it does. Captures of a coroutine lambda would die with the lambda, possibly in the middle of the
// reload.
QCoro::Task<void> reloadHost(QPointer<OverviewHost> host)
{
    if (host)
        co_await host->reload();
}

// Builds a card with seven members, named after its id: "a1" becomes "Club a1". No status means
// the viewer has no tie to the group.
GroupCard card(const QString &id, std::optional<QString> status, const QString &visibility = "private",
    const QString &tagline = {}, std::optional<QString> role = std::nullopt)
{
    GroupCard c;
    c.id = id;
    c.name = QStringLiteral("Club ") + id;
    c.visibility = visibility;
    c.tagline = tagline;
    c.viewerStatus = std::move(status);
    c.membersCount = 7;
    // Only a given role adds a membership, with the viewer's status repeated in it. Cards without
    // a role therefore test the rows that have no membership at all.
    if (role)
        c.membership = GroupMembership{.role = *role, .status = c.viewerStatus.value_or(QString())};
    return c;
}

} // namespace

class GroupsTabTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        session = signIn();
        window = std::make_unique<QWidget>();
        window->resize(900, 1000);
        // The window is the parent of the overlay host and, through the layout and the scroll
        // area, of the overview. Their raw pointers in the fixture own nothing.
        host = new OverlayHost(window.get());
        toasts = std::make_unique<ToastLog>(host);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        overview = new OverviewHost(*api, session, &destinations);
        scroll->setWidget(overview);
        column->addWidget(scroll);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Tests count requests, so whatever signing in sent is dropped here.
        server->clearLog();
    }

    void TearDown() override
    {
        // The toast log was built on the overlay host, a child of the window, so it goes first.
        // The window goes before the base class tears down, because the overview refers to its
        // api.
        toasts.reset();
        window.reset();
        SignedInServerTest::TearDown();
    }

    template <typename T = QWidget> T *shown(const QString &key) const
    {
        // After a rebuild the old and the new overview can both hold a widget with this key until
        // the old one is deleted, so only a visible one counts.
        for (T *widget : window->findChildren<T *>(key)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    QString textOf(const QString &key) const
    {
        if (auto *label = shown<QLabel>(key))
            return label->text();
        if (auto *button = shown<QAbstractButton>(key))
            return button->text();
        // Differs from an empty string, so a missing widget cannot pass for one without text.
        return QStringLiteral("(not shown)");
    }

    // The keys of those widgets that show, top to bottom.
    QStringList shownInOrder(const QStringList &keys) const
    {
        // Keys that do not show are left out, so the result tests presence as well as order.
        settleQueued();
        QList<std::pair<int, QString>> found;
        for (const QString &key : keys) {
            if (QWidget *widget = shown(key))
                found.append({widget->mapTo(window.get(), QPoint(0, 0)).y(), key});
        }
        // Compares heights only. Being stable, the sort keeps widgets on the same line in the
        // order in which the keys were given.
        std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList out;
        for (const auto &[y, key] : found)
            out.append(key);
        return out;
    }

    void click(QWidget *widget)
    {
        // A failed ASSERT leaves only this helper; the test goes on, with the failure recorded.
        ASSERT_TRUE(widget && widget->isVisible());
        ASSERT_TRUE(clickInView(window.get(), widget));
    }

    // The demo diver's groups as the server lists them, by name.
    GroupCard demoGroup(const QString &name)
    {
        for (const GroupCard &c : run(api->listMyGroups(token)).items) {
            if (c.name == name)
                return c;
        }
        ADD_FAILURE() << "no group " << name.toStdString();
        return {};
    }

    // Stores a one-colour picture under the demo diver and returns its id. Different colours give
    // different bytes, which lets a test tell which picture arrived.
    QString mediaOf(const QColor &colour)
    {
        return QString::fromStdString(
            server->addMedia(server->userId(demoEmail), "image/png", pngBytes(colour).toStdString()));
    }

    std::size_t mediaRequests(const QString &mediaId) const
    {
        // Counts by path alone, so requests for any variant of the picture are included.
        return server->requests("GET", "/media/" + mediaId.toStdString() + "/content").size();
    }

    Session session;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    std::unique_ptr<ToastLog> toasts;
    // The overview keeps a pointer to this object; TearDown() deletes the window before the
    // fixture's members go.
    RecordingDestinations destinations;
    OverviewHost *overview = nullptr;
};

TEST_F(GroupsTabTest, SectionsInBothForms)
{
    // Deliberately out of order: the overview has to lift i1 and r1 above a1 and a2, keep those
    // two in the given order, and leave out l1 and n1.
    const QList<GroupCard> mixed{card("a1", "active"), card("i1", "invited"), card("l1", "left"),
        card("r1", "requested"), card("n1", std::nullopt), card("a2", "active")};
    // Also names the rows that must not show. If l1 or n1 appeared, its key would turn up in the
    // result and break the comparison.
    const QStringList keys{"groups-title", "group-new", "group-empty", "group-section-invites", "group-title-i1",
        "group-section-requests", "group-title-r1", "group-title-a1", "group-title-a2", "group-title-l1",
        "group-title-n1", "group-discover"};
    // The empty text depends on the list handed over, not on the rows left: with only l1 and n1
    // there are no rows and no empty text either.
    const struct
    {
        const char *what;
        QList<GroupCard> groups;
        bool compact;
        QStringList order;
        const char *empty; // the empty text's key, or nullptr
    } cases[] = {
        {"none, full", {}, false, {"groups-title", "group-new", "group-empty"}, "groupEmpty"},
        {"none, compact", {}, true, {"group-empty", "group-discover"}, "logbookNoGroups"},
        {"mixed, full", mixed, false,
            {"groups-title", "group-new", "group-section-invites", "group-title-i1", "group-section-requests",
                "group-title-r1", "group-title-a1", "group-title-a2"},
            nullptr},
        {"mixed, compact", mixed, true,
            {"group-section-invites", "group-title-i1", "group-section-requests", "group-title-r1", "group-title-a1",
                "group-title-a2", "group-discover"},
            nullptr},
        {"only left, full", {card("l1", "left"), card("n1", std::nullopt)}, false, {"groups-title", "group-new"},
            nullptr},
        {"only left, compact", {card("l1", "left"), card("n1", std::nullopt)}, true, {"group-discover"}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        overview->showGroups(c.groups, c.compact);
        QStringList order = shownInOrder(keys);
        // The full form's discover button sits beside "New group".
        if (!c.compact)
            order.removeAll(QStringLiteral("group-discover"));
        EXPECT_EQ(order, c.order);
        // Each form has its own wording for having no groups, so the table names the copy key.
        if (c.empty) {
            EXPECT_EQ(textOf(QStringLiteral("group-empty")), UiCopy::t(c.empty));
        }
        EXPECT_EQ(overview->tab()->isCompact(), c.compact);
        // More than two cards picks out the mixed list of six; the list with only left groups has
        // two and no sections to read.
        if (!c.compact && !c.groups.isEmpty() && c.groups.size() > 2) {
            EXPECT_EQ(textOf(QStringLiteral("group-section-invites")), QStringLiteral("Invites"));
            EXPECT_EQ(textOf(QStringLiteral("group-section-requests")), QStringLiteral("Pending requests"));
            EXPECT_EQ(textOf(QStringLiteral("group-subtitle-r1")), QStringLiteral("Waiting for approval"));
            EXPECT_TRUE(shown(QStringLiteral("group-discover")));
        }
        if (c.compact) {
            // Each expected key stands for one fading item. The mixed list gives seven: two
            // headings, four rows and the link.
            EXPECT_EQ(overview->tab()->findChildren<FadeUnderHeader *>().size(), qsizetype(c.order.size()))
                << "every label, row and link fades";
        } else {
            EXPECT_TRUE(overview->tab()->findChildren<FadeUnderHeader *>().isEmpty());
        }
    }
}

TEST_F(GroupsTabTest, WhileBusyOnlyTheGroupsOpen)
{
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "full");
        overview->showGroups({card("i1", "invited"), card("a1", "active")}, compact, true);
        settleQueued();
        for (const char *key : {"group-new", "group-discover", "group-accept-i1", "group-reject-i1"}) {
            // The compact form has no button for a new group, so there its absence is checked
            // instead of its disabled state.
            if (compact && QLatin1String(key) == QLatin1String("group-new")) {
                EXPECT_FALSE(shown(QStringLiteral("group-new")));
                continue;
            }
            auto *button = shown<QAbstractButton>(QString::fromLatin1(key));
            ASSERT_TRUE(button) << key;
            EXPECT_FALSE(button->isEnabled()) << key;
        }
        // The recorder is not reset between the two forms, so the opening is counted from here.
        const int before = int(destinations.opened.size());
        click(shown(QStringLiteral("group-row-a1")));
        ASSERT_TRUE(waitUntil([&] { return destinations.opened.size() == before + 1; }));
        EXPECT_EQ(destinations.opened.last(), QStringLiteral("a1"));
        // The card the overview already has goes along with the id, so the page can be seeded
        // without a request.
        ASSERT_TRUE(destinations.seeds.last());
        EXPECT_EQ(destinations.seeds.last()->name, QStringLiteral("Club a1"));
        // The count runs on through both forms, 1 after the full one and 2 after the compact one,
        // as showGroups() itself does not count.
        ASSERT_TRUE(waitUntil([&] { return overview->reloads == (compact ? 2 : 1); })) << "the page closed: reload";
    }
    // Not busy: discovery opens, then the screen reloads.
    overview->showGroups({}, true);
    // Read after showGroups() has cleared the busy flag, so the wait below looks for exactly one
    // more reload.
    const int reloads = overview->reloads;
    click(shown(QStringLiteral("group-discover")));
    ASSERT_TRUE(waitUntil([&] { return destinations.discovered == 1 && overview->reloads == reloads + 1; }));
}

TEST_F(GroupsTabTest, RowTextsMarksAndTheAdminPill)
{
    // Three odd names for the letter marks: spaces only, nothing at all, and a small first letter
    // behind a space.
    GroupCard blank = card("b1", "active");
    blank.name = QStringLiteral("   ");
    GroupCard empty = card("b2", "active");
    empty.name.clear();
    GroupCard markup = card("m1", "invited", "public", "<i>Night</i> dives");
    markup.name = QStringLiteral("<b>Reef</b> & Co");
    GroupCard zeeland = card("z1", "active", "public", {}, QStringLiteral("admin"));
    zeeland.name = QStringLiteral(" zeeland");
    overview->showGroups(
        {card("i1", "invited", "public"), markup, zeeland, card("a2", "active", "private", {}, "member"),
            card("a3", "active", "public", "Night dives"), blank, empty},
        false);
    settleQueued();
    // The tagline wins where there is one, as for a3. Without it an invitation says Private, and
    // other groups tell their visibility: i1 is public and still reads Private, while z1 reads
    // Public.
    const struct
    {
        const char *key;
        const char *text;
    } subtitles[] = {
        {"group-subtitle-i1", "Private"}, // an invitation says Private, whatever the group is
        {"group-subtitle-z1", "Public"},
        {"group-subtitle-a2", "Private"},
        {"group-subtitle-a3", "Night dives"},
    };
    for (const auto &s : subtitles)
        EXPECT_EQ(textOf(QString::fromLatin1(s.key)), QString::fromLatin1(s.text)) << s.key;
    // Names and taglines come from other divers: shown as typed, never as markup.
    for (const char *key : {"group-title-m1", "group-subtitle-m1"}) {
        auto *label = shown<QLabel>(QString::fromLatin1(key));
        ASSERT_TRUE(label) << key;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << key;
    }
    EXPECT_EQ(textOf(QStringLiteral("group-title-m1")), QStringLiteral("<b>Reef</b> & Co"));
    EXPECT_EQ(textOf(QStringLiteral("group-subtitle-m1")), QStringLiteral("<i>Night</i> dives"));

    auto *pill = shown<QLabel>(QStringLiteral("group-admin-z1"));
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->text(), QStringLiteral("Admin"));
    // On glass the pill takes the dark teal; a row over its cover uses a brighter one.
    EXPECT_EQ(pill->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF0B7C72));
    EXPECT_TRUE(pill->font().bold());
    // The pill needs the admin role: a2 is a plain member, and a3 and b1 carry no membership.
    for (const char *id : {"a2", "a3", "b1"})
        EXPECT_FALSE(shown(QStringLiteral("group-admin-") + QLatin1String(id))) << id;
    EXPECT_EQ(textOf(QStringLiteral("group-members-z1")), QStringLiteral("7"));
    // Looked up from the row, which proves that the count belongs to it. The label's parent holds
    // the width limit.
    auto *strip = shown(QStringLiteral("group-row-z1"))->findChild<QLabel *>(QStringLiteral("group-members-z1"));
    ASSERT_TRUE(strip);
    EXPECT_LE(strip->parentWidget()->width(), 168);

    // A crop without a cover has the raw name in its key, spaces included. The letter comes from
    // the trimmed name in capitals, so " zeeland" gives Z, and a name with nothing left gives a
    // question mark.
    const struct
    {
        const char *crop;
        const char *letter;
    } marks[] = {{"group-cover-crop- zeeland", "Z"}, {"group-cover-crop-   ", "?"}, {"group-cover-crop-", "?"}};
    for (const auto &m : marks) {
        auto *crop = shown<GroupCoverCrop>(QString::fromLatin1(m.crop));
        ASSERT_TRUE(crop) << m.crop;
        EXPECT_TRUE(crop->mark()->isVisible());
        EXPECT_EQ(crop->mark()->letter(), QString::fromLatin1(m.letter)) << m.crop;
    }
    EXPECT_TRUE(server->requests("GET", "/media/*").empty()) << "no cover, no picture asked for";
}

TEST_F(GroupsTabTest, ARowOverItsCoverWritesInThePhotosWhiteInks)
{
    GroupCard covered = card("c1", "active", "public", {}, QStringLiteral("admin"));
    covered.coverMediaId = mediaOf(QColor(10, 30, 60));
    overview->showGroups({covered, card("g1", "active")}, false);
    auto *frame = shown<LogbookPhotoFrame>(QStringLiteral("group-frame-c1"));
    ASSERT_TRUE(frame);
    // The inks change with the photo, so they are read only once the frame shows it and the title
    // is visible.
    ASSERT_TRUE(waitUntil([&] { return frame->showsPhoto() && shown(QStringLiteral("group-title-c1")); }));
    settleQueued();
    const QColor white(Qt::white);
    // The alpha is rounded as a whole number: 0.86 * 255 = 219.3 becomes 219. The comparison is
    // exact, so one step off would fail.
    const QColor muted(255, 255, 255, int(std::lround(0.86 * 255)));
    const auto ink = [&](const char *key) {
        auto *label = shown<QLabel>(QString::fromLatin1(key));
        return label ? label->palette().color(QPalette::WindowText) : QColor();
    };
    EXPECT_EQ(ink("group-title-c1"), white);
    EXPECT_EQ(ink("group-subtitle-c1"), muted);
    EXPECT_EQ(ink("group-members-c1"), muted);
    EXPECT_EQ(ink("group-visibility-c1"), muted);
    EXPECT_EQ(ink("group-admin-c1"), QColor(0x14, 0xB8, 0xA6)) << "the dark teal cannot be read over a photo";
    // The row without a cover is glass, in the theme's ink.
    EXPECT_TRUE(shown(QStringLiteral("group-glass-g1")));
    EXPECT_EQ(ink("group-title-g1"), VelkoSurfaces::light().ink);
    // The crop loads its picture apart from the frame behind the row, so it gets its own wait. The
    // letter mark has to give way to the picture.
    auto *crop = shown<GroupCoverCrop>(QStringLiteral("group-cover-crop-") + *covered.coverMediaId);
    ASSERT_TRUE(crop);
    EXPECT_TRUE(waitUntil([&] { return crop->hasPicture() && !crop->mark()->isVisible(); }));
}

TEST_F(GroupsTabTest, AnsweringInvitations)
{
    server->seedDemoGroups(demoEmail);
    const GroupCard owls = demoGroup(QStringLiteral("Grevelingen Night Owls"));
    // Everything below answers an invitation, so the seeded group must still be one.
    ASSERT_EQ(owls.viewerStatus, QStringLiteral("invited"));
    const std::string accepted = "/groups/" + owls.id.toStdString() + "/members/me/accept";
    const std::string rejected = "/groups/" + owls.id.toStdString() + "/members/me/reject";
    // The host has shown nothing yet; its first overview comes from this reload, whose requests
    // are then cleared from the log.
    run(overview->reload());
    const QString acceptKey = QStringLiteral("group-accept-") + owls.id;
    ASSERT_TRUE(waitUntil([&] { return shown(acceptKey) != nullptr; }));
    server->clearLog();

    // Refused: the reason in a toast, the row stays, nothing reloads.
    window->activateWindow();
    // Qt reports a focus widget only for an active window, and the checks below depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The refusal is held back until releaseHeld(), which leaves time to look at the overview
    // while the answer is still running.
    server->script(
        {.method = "POST", .path = accepted, .status = 403, .body = R"({"detail":"group_frozen"})", .hang = true});
    const int reloads = overview->reloads;
    QWidget *pressed = shown(acceptKey);
    click(pressed);
    // While the answer runs the focus waits on the overview, not on the next
    // invitation's button or group, where a Space would answer or open it.
    ASSERT_TRUE(waitUntil([&] { return !server->requests("POST", accepted).empty(); }));
    EXPECT_FALSE(pressed->isEnabled());
    // No focus at all is fine too; what must not have it is a button.
    QWidget *waiting = QApplication::focusWidget();
    EXPECT_TRUE(!waiting || !qobject_cast<QAbstractButton *>(waiting))
        << (waiting ? waiting->objectName().toStdString() : std::string());
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return toasts->contains(QStringLiteral("This group is frozen.")); }));
    // This is the very widget that was pressed, so the row was not rebuilt in between.
    EXPECT_EQ(QApplication::focusWidget(), pressed) << "the focus goes back to the answer";
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    // Checked only after requests and queued events are done, so a late reload would have been
    // counted by now.
    EXPECT_EQ(overview->reloads, reloads);
    EXPECT_TRUE(server->requests("GET", "/me/groups").empty());
    ASSERT_TRUE(shown<QAbstractButton>(acceptKey));
    EXPECT_TRUE(shown<QAbstractButton>(acceptKey)->isEnabled()) << "it may be answered again";

    // A double click sends one answer; the reload lists the group among the active rows.
    server->clearLog();
    QWidget *accept = shown(acceptKey);
    bringIntoView(accept);
    // Goes through the window at the button's position, as a real mouse would. The button is
    // scrolled into view first, or its centre could lie outside the visible area.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, centreOf(window.get(), accept));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-row-") + owls.id) != nullptr; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // The second press must find the answer already running and send nothing.
    EXPECT_EQ(server->requests("POST", accepted).size(), 1u);
    EXPECT_FALSE(shown(acceptKey));

    // Declining: sent, and the row goes.
    server->exec("UPDATE dive_group_members SET membership = 'invited', role = 'member' WHERE group_id = '"
        + owls.id.toStdString() + "' AND user_id = '" + server->userId(demoEmail) + "'");
    // The group was accepted above and has just been made an invitation again in the database,
    // which the overview learns only by reloading.
    run(overview->reload());
    const QString rejectKey = QStringLiteral("group-reject-") + owls.id;
    ASSERT_TRUE(waitUntil([&] { return shown(rejectKey) != nullptr; }));
    EXPECT_EQ(textOf(rejectKey), QStringLiteral("Decline"));
    click(shown(rejectKey));
    ASSERT_TRUE(waitUntil([&] { return !server->requests("POST", rejected).empty(); }));
    // Both keys must go: without the title check, a group that had merely moved to the active rows
    // would pass. Settling on each try lets the replaced overview disappear.
    ASSERT_TRUE(waitUntil([&] {
        settleQueued();
        return !shown(rejectKey) && !shown(QStringLiteral("group-title-") + owls.id);
    }));
}

TEST_F(GroupsTabTest, CoverCropsLoadTheirOwnPictureOnce)
{
    // The window owns each crop, and no layout places it. They may overlap, since only their state
    // is checked and not how they look together.
    const auto crop = [&](const QString &name, std::optional<QString> cover) {
        auto *c = new GroupCoverCrop(*api, name, cover, token, 44, window.get());
        c->move(8, 8);
        c->show();
        return c;
    };

    // Without a cover nothing is asked for.
    crop(QStringLiteral("Plain"), std::nullopt);
    // Waiting first gives a stray request time to reach the log.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_TRUE(server->requests("GET", "/media/*").empty());

    // With one, its "card" once, shared by a second crop of the same cover
    // and by a crop made again while the first load runs.
    const QString shared = mediaOf(Qt::darkCyan);
    const std::string sharedPath = "/media/" + shared.toStdString() + "/content";
    // Scripted before any crop exists, or the first request could be answered before the others
    // have joined it.
    server->script(heldUntilReleased("GET", sharedPath));
    QPointer<GroupCoverCrop> first = crop(QStringLiteral("Reef"), shared);
    ASSERT_TRUE(waitUntil([&] { return mediaRequests(shared) == 1; }));
    EXPECT_EQ(server->requests("GET", sharedPath).front().query, "variant=card");
    // Deletes the crop that started the load while its answer is held. The load must survive it,
    // since the two crops made next depend on the same request.
    delete first;
    GroupCoverCrop *again = crop(QStringLiteral("Reef"), shared);
    GroupCoverCrop *second = crop(QStringLiteral("Reef"), shared);
    EXPECT_TRUE(again->mark()->isVisible());
    server->releaseHeld();
    EXPECT_TRUE(waitUntil([&] { return again->hasPicture() && second->hasPicture(); }));
    EXPECT_FALSE(second->mark()->isVisible());
    // A second request for the same cover would be logged by now, so the count of one is final.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(mediaRequests(shared), 1u);
    // Once loaded, a new crop of it has its picture at once.
    EXPECT_TRUE(crop(QStringLiteral("Reef"), shared)->hasPicture());

    // A changed cover shows the mark until its picture arrives; a slow
    // answer for the cover before it never shows.
    const QString slow = mediaOf(Qt::red);
    const QString newer = mediaOf(Qt::yellow);
    // Only the older cover is held, so the answers arrive in reverse order: yellow first, red
    // last.
    server->script(heldUntilReleased("GET", "/media/" + slow.toStdString() + "/content"));
    GroupCoverCrop *changing = crop(QStringLiteral("Wreck"), shared);
    // The shared cover has been loaded already, so this crop starts with a picture that the next
    // cover has to take away.
    ASSERT_TRUE(changing->hasPicture());
    changing->setCover(QStringLiteral("Wreck"), slow);
    EXPECT_FALSE(changing->hasPicture());
    EXPECT_TRUE(changing->mark()->isVisible());
    // The key follows the cover at once, before its picture is there, so lookups by media id work
    // during the load.
    EXPECT_EQ(changing->objectName(), QStringLiteral("group-cover-crop-") + slow);
    // The request for the slow cover must be under way before the cover changes again; otherwise
    // there would be no late answer to ignore.
    ASSERT_TRUE(waitUntil([&] { return mediaRequests(slow) == 1; }));
    changing->setCover(QStringLiteral("Wreck"), newer);
    ASSERT_TRUE(waitUntil([&] { return changing->hasPicture(); }));
    server->releaseHeld();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    // The red answer has arrived by now, so the bytes themselves are compared: having some picture
    // would not prove that it is still the yellow one.
    EXPECT_EQ(changing->pictureBytes(), pngBytes(Qt::yellow));
}
