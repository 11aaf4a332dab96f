// The groups overview in the app's window over the shell: the logbook's
// groups tab with the demo's groups at a wide and a narrow window in both
// themes, and the group's join QR code through the shell's opener.

#include "features/groups/groups_destinations.h"
#include "features/groups/groups_tab.h"
#include "features/logbook/logbook_destinations.h"
#include "features/logbook/logbook_dive_list.h"
#include "features/logbook/logbook_page.h"
#include "features/logbook/logbook_toolbar.h"
#include "features/logbook/state/logbook_state.h"
#include "features/screen_waits.h"

#include "widgets/editor_window_test.h"
#include "widgets/logbook_photo_frame.h"

#include <QImage>
#include <QLabel>
#include <QListView>

namespace {

// Takes the place of the shell's openers for both the logbook and the groups. Its one override
// keeps each join request in a list and shows no sheet, so a test can read what would have been
// opened.
class QrRecordingDestinations : public LogbookDestinations, public GroupsDestinations
{
public:
    QList<JoinQrRequest> qr;
    QCoro::Task<void> openJoinQrSheet(QWidget *, HttpKestrovaneApi &, Session, JoinQrRequest request) override
    {
        qr.append(request);
        co_return;
    }
};

} // namespace

class GroupsInShellTest : public EditorWindowTest
{
protected:
    // The window and the fixture share one recorder, so what the shell opens can be read in the
    // test body.
    std::shared_ptr<ShellDestinations> destinations() override { return recorder; }

    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // Requests from start-up must be answered before the log is cleared, or they would be
        // logged among the test's own.
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        server->clearLog();
    }

    // The demo diver's group of that name, as the server lists it.
    GroupCard group(const QString &name)
    {
        // Asks the server anew on each call and takes the first exact match. A missing name
        // records a failure and returns an empty card, so the caller runs on with an empty id.
        for (const GroupCard &c : run(api->listMyGroups(token)).items) {
            if (c.name == name)
                return c;
        }
        ADD_FAILURE() << "no group " << name.toStdString();
        return {};
    }

    // Walks from the navigation to the groups tab as a user would, with real clicks. A step that
    // fails gives nullptr, so callers assert the result before they use it.
    LogbookPage *openGroupsTab()
    {
        QWidget *nav = shown(QStringLiteral("nav-log"));
        if (!nav)
            return nullptr;
        clickOn(window.get(), centreOf(window.get(), nav));
        LogbookPage *page = nullptr;
        // The condition also stores the page it finds. If none shows in time, any logbook page in
        // the window is taken, visible or not.
        if (!waitUntil([&] { return (page = shown<LogbookPage>(QStringLiteral("logbook-page"))) != nullptr; }))
            page = window->findChild<LogbookPage *>();
        // The groups tab's index is looked up only after the extras have loaded; without such a
        // tab the lookup below has no value.
        if (!page || !waitUntil([&] { return page->state().extrasLoaded(); }, 60000))
            return nullptr;
        const std::optional<int> index = page->state().indexOf(LogbookState::Tab::Groups);
        if (!index)
            return nullptr;
        QWidget *button = page->findChild<QWidget *>(QStringLiteral("logbook-tab-groups"));
        if (!button)
            return nullptr;
        QScrollArea *tabs = page->toolbar()->tabScroll();
        // In a narrow window the button can lie outside the visible part of the tab strip, where a
        // click would miss it. The layout settles before the click because scrolling moves the
        // button's centre.
        if (tabs->widget()->isAncestorOf(button)) {
            tabs->ensureWidgetVisible(button, 0, 0);
            settleLayout();
        }
        clickOn(window.get(), centreOf(window.get(), button));
        // The click counts only once the page's state names the groups tab, so the caller gets a
        // page that has really switched.
        if (!waitUntil([&] { return page->state().tab() == *index; }))
            return nullptr;
        return page;
    }

    // The lightness of the lightest opaque pixel of a text as it is drawn.
    int lightestInk(const QString &key) const
    {
        // A key that is not shown gives -1, as does a drawing without an opaque enough pixel; real
        // lightness runs from 0 to 255.
        QWidget *widget = shown(key);
        if (!widget)
            return -1;
        // Only what the widget draws itself: no background under it.
        QImage drawn(widget->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Cleared to transparent, whatever the widget leaves
        // undrawn fails the alpha test below.
        drawn.fill(Qt::transparent);
        widget->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        // Without premultiplied alpha a half-covered edge pixel keeps the colour of its ink
        // instead of a darkened one.
        const QImage image = drawn.convertToFormat(QImage::Format_ARGB32);
        int lightest = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                // Faint edge pixels are skipped: one with alpha 120 does not count, one with alpha
                // 200 does.
                if (colour.alpha() > 160)
                    lightest = std::max(lightest, colour.lightness());
            }
        }
        return lightest;
    }

    // Made together with the fixture, before SetUp runs, so destinations() already has an object
    // to hand out.
    std::shared_ptr<QrRecordingDestinations> recorder = std::make_shared<QrRecordingDestinations>();
};

TEST_P(GroupsInShellTest, TheLogbooksGroupsKeepTheirPicturesAcrossWidthsAndThemes)
{
    server->seedDemoGroups(demoEmail);
    const GroupCard zeeland = group(QStringLiteral("Zeeland Divers"));
    const GroupCard wrecks = group(QStringLiteral("Red Sea Wreck Club"));
    const GroupCard owls = group(QStringLiteral("Grevelingen Night Owls"));
    // The checks below dereference the cover's id and look for the admin pill, so the demo group
    // must have both.
    ASSERT_TRUE(zeeland.coverMediaId && zeeland.isAdmin());
    window->resize(1280, 900);
    LogbookPage *page = openGroupsTab();
    ASSERT_TRUE(page);

    // Finds every widget again by its key, since the overview may have been rebuilt since the last
    // call. A failed ASSERT leaves only this lambda; the next width or theme is still checked, and
    // the trace names the one that failed.
    const auto check = [&](const char *when, const VelkoSurfaces &theme) {
        SCOPED_TRACE(when);
        settleQueued();
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-row-") + zeeland.id) != nullptr; }));
        auto *frame = shown<LogbookPhotoFrame>(QStringLiteral("group-frame-") + zeeland.id);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(waitUntil([&] { return frame->showsPhoto(); }));
        auto *crop = shown<GroupCoverCrop>(QStringLiteral("group-cover-crop-") + *zeeland.coverMediaId);
        ASSERT_TRUE(crop);
        EXPECT_TRUE(waitUntil([&] {
            // Looked up again on every poll, because a rebuild during the wait would leave the
            // earlier pointer dangling.
            crop = shown<GroupCoverCrop>(QStringLiteral("group-cover-crop-") + *zeeland.coverMediaId);
            return crop && crop->hasPicture() && !crop->mark()->isVisible();
        }));
        // A label that is not shown gives an invalid colour, which equals none of the expected
        // ones.
        const auto ink = [&](const QString &key) {
            auto *label = shown<QLabel>(key);
            return label ? label->palette().color(QPalette::WindowText) : QColor();
        };
        EXPECT_EQ(ink(QStringLiteral("group-title-") + zeeland.id), QColor(Qt::white)) << "over the cover photo";
        // What the texts are drawn in, as the list's style sheet leaves them:
        // light over the photo; on glass, light only in the dark theme.
        const bool dark = theme == VelkoSurfaces::dark();
        for (const QString &key : {QStringLiteral("group-title-"), QStringLiteral("group-subtitle-"),
                 QStringLiteral("group-members-"), QStringLiteral("group-visibility-")})
            EXPECT_GT(lightestInk(key + zeeland.id), 180) << key.toStdString();
        for (const QString &key : {QStringLiteral("group-title-") + wrecks.id,
                 QStringLiteral("group-members-") + wrecks.id, QStringLiteral("group-section-invites")}) {
            // One pixel above 160 is enough to prove light ink in the dark theme, while in the
            // light theme even the lightest pixel must stay below 150.
            if (dark) {
                EXPECT_GT(lightestInk(key), 160) << key.toStdString();
            } else {
                EXPECT_LT(lightestInk(key), 150) << key.toStdString();
            }
        }
        // Over its cover the pill's teal is the bright one, which light ink needs.
        EXPECT_EQ(ink(QStringLiteral("group-admin-") + zeeland.id), QColor(0x14, 0xB8, 0xA6));
        EXPECT_EQ(ink(QStringLiteral("group-title-") + wrecks.id), theme.ink) << "on glass, the theme's ink";
        EXPECT_EQ(ink(QStringLiteral("group-section-invites")), theme.ink);
        EXPECT_TRUE(shown(QStringLiteral("group-accept-") + owls.id));
        // The entry row is as high as the overview at the list's width.
        QWidget *box = page->list()->indexWidget(
            page->model()->index(page->model()->rowOfEntry(QStringLiteral("logbook-groups"))));
        ASSERT_TRUE(box);
        // The height needed depends on the width the list gives the box, so it is asked for at the
        // current width, with one pixel of tolerance. A shorter row would cut the overview off.
        EXPECT_GE(box->height(), box->heightForWidth(box->width()) - 1);
    };
    // Each step changes only the width or only the theme, in the same open window, so a failure
    // points at that one change.
    check("1280 px, light", VelkoSurfaces::light());
    window->theme().setMode(ThemeMode::Dark);
    check("1280 px, dark", VelkoSurfaces::dark());
    window->resize(700, 900);
    check("700 px, dark", VelkoSurfaces::dark());
    window->theme().setMode(ThemeMode::Light);
    check("700 px, light", VelkoSurfaces::light());
}

TEST_P(GroupsInShellTest, TheGroupsQrCodeIsTheShellsJoinQrSheetForTheGroup)
{
    std::optional<QCoro::Task<void>> opening;
    // The task is held but not awaited; the wait below watches the recorder instead. No group g-42
    // is seeded, as only the request handed on is checked.
    opening.emplace(showGroupQr(*api, window.get(), QStringLiteral("g-42"), window->session()));
    ASSERT_TRUE(waitUntil([&] { return recorder->qr.size() == 1; }));
    EXPECT_EQ(recorder->qr.front().intent, QStringLiteral("group"));
    EXPECT_EQ(recorder->qr.front().groupId, QStringLiteral("g-42"));
    // A request for a group must carry no dive and no buddy.
    EXPECT_FALSE(recorder->qr.front().diveId || recorder->qr.front().buddyId);
}

TEST_P(GroupsInShellTest, DiscoveringJoinsTheOpenGroupAndAsksToJoinAnother)
{
    server->seedDemoGroups(demoEmail);
    // Searches the groups open to discovery, where the diver's own list would not yet have them.
    // The search may return similar names, so the name is compared again.
    const auto publicId = [&](const QString &name) {
        for (const GroupCard &c : run(api->discoverGroups(token, name)).items) {
            if (c.name == name)
                return c.id;
        }
        ADD_FAILURE() << "no group " << name.toStdString();
        return QString();
    };
    const QString photo = publicId(QStringLiteral("Oosterschelde Photo Divers"));
    const QString blueHole = publicId(QStringLiteral("Blue Hole Freedivers"));
    window->resize(1280, 900);
    LogbookPage *logbook = openGroupsTab();
    ASSERT_TRUE(logbook);
    const auto shownKey = [&](const QString &key) { return waitUntil([&] { return shown(key) != nullptr; }); };
    // The shown one of a key: the overview is built anew on every reload.
    const auto press = [&](const QString &key) {
        // Every try scrolls and looks the key up afresh. A missing or disabled target means
        // another try, and a successful click ends the wait.
        return waitUntil([&] {
            settleQueued();
            // The overview's rows lie in the logbook's list: its last one holds the link.
            for (QListView *list : logbook->findChildren<QListView *>())
                list->scrollToBottom();
            settleQueued();
            QWidget *target = shown(key);
            return target && target->isEnabled() && clickInView(window.get(), target);
        });
    };
    // Waits for the sheet to close, so the next press reaches the overview and not a sheet still
    // lying over it.
    const auto join = [&](const QString &id) {
        ASSERT_TRUE(press(QStringLiteral("group-discover")));
        ASSERT_TRUE(shownKey(QStringLiteral("discover-groups-sheet")));
        ASSERT_TRUE(press(QStringLiteral("group-discover-join-") + id));
        ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("discover-groups-sheet")); }));
    };

    // The height is measured in the window's coordinates, which makes widgets with different
    // parents comparable; -1 means not shown.
    const auto top = [&](const QString &key) {
        settleLayout();
        QWidget *widget = shown(key);
        return widget ? widget->mapTo(window.get(), QPoint()).y() : -1;
    };

    // Joined: the open group is one of the diver's groups (only those rows
    // carry the group-row key; the waiting requests are plain glass rows).
    join(photo);
    ASSERT_TRUE(shownKey(QStringLiteral("group-row-") + photo));

    // Asked: the request group waits among the pending requests, at the top.
    join(blueHole);
    // The presses left the lists at their bottom, so each try scrolls back up before it looks.
    const auto atTop = [&](const QString &key) {
        return waitUntil([&] {
            for (QListView *list : logbook->findChildren<QListView *>())
                list->scrollToTop();
            settleQueued();
            return shown(key) != nullptr;
        });
    };
    ASSERT_TRUE(atTop(QStringLiteral("group-glass-") + blueHole));
    ASSERT_TRUE(atTop(QStringLiteral("group-section-requests")));
    EXPECT_FALSE(shown(QStringLiteral("group-row-") + blueHole));
    // A larger y lies further down, so the request's row must sit below its heading. Both were
    // asserted as shown first, which keeps -1 out of the comparison.
    EXPECT_GT(top(QStringLiteral("group-glass-") + blueHole), top(QStringLiteral("group-section-requests")));
}

// One run, starting light, is enough: the first test expects the light theme before it has set
// any, and switches to dark itself.
INSTANTIATE_TEST_SUITE_P(Themes, GroupsInShellTest, ::testing::Values(ThemeMode::Light), themeName);
