// The group page's news and discussions against the local server's seeded
// "Zeeland Divers": the post cards by viewer, reactions, news links, the
// thread sheet and its actions, and the post editor with its save and cover
// steps, refusals included.

#include "features/groups/group_home_page.h"
#include "features/groups/group_post_sheet.h"
#include "features/groups/groups_destinations.h"
#include "features/screen_waits.h"
#include "media/pick_image.h"
#include "support/png_bytes.h"
#include "widgets/satellite_chip.h"

#include "widgets/editor_window_test.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Answers the editor's photo choice without a file dialog: a test puts its answer in files and
// then presses the button that asks. The fixture owns the one instance and registers it for the
// length of a test.
class PostPhotoPicker final : public FilePicker
{
public:
    QCoro::Task<std::optional<QList<PlatformFile>>> pickFiles(QWidget *, FilePickRequest) override
    {
        // The answer is read when the picker is asked, so files has to be set before the press
        // that leads here.
        const std::optional<QList<PlatformFile>> answer = files;
        co_return answer;
    }
    // Unset until a test fills it, so a pick without preparation yields no value, which is
    // different from an empty list.
    std::optional<QList<PlatformFile>> files;
};

// Stands in for the browser: notes every address it is handed.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    // Kept in the order of the calls and with duplicates, so a link opened twice shows as two
    // entries.
    QList<QUrl> opened;

public slots:
    // QDesktopServices finds this method by its name in the meta-object, so it has to stay a slot
    // that takes a QUrl, and a new name must also be changed in the string given to setUrlHandler.
    void open(const QUrl &url) { opened.append(url); }
};

// Opens the editor and notes what it closed with.
QCoro::Task<void> editDraft(HttpKestrovaneApi &api, QWidget *context, std::optional<GroupPost> existing, QString kind,
    Session session, std::optional<std::optional<GroupPostDraft>> *out)
{
    // No cover is handed to the editor here. The optionals are named locals that live in the
    // coroutine's frame while the sheet is open.
    const std::optional<QByteArray> noCover;
    const std::optional<GroupPostDraft> draft
        = co_await showGroupPostSheet(api, context, noCover, existing, kind, session);
    // Two layers keep two facts apart: the outer optional is filled once the sheet has closed, and
    // the inner one is empty when it closed without a draft. The target of out has to outlive this
    // coroutine.
    out->emplace(draft);
}

// Puts the text between single quotes and changes nothing in it, which suits ids; a text with an
// apostrophe would end the SQL literal early.
std::string postsSqlText(const QString &text)
{
    return "'" + text.toStdString() + "'";
}

// A Boost.JSON object built by parsing is walked in the order of its members, so comparing this
// list checks the order of the keys as sent and also that no further key, such as "locked", is
// among them.
QStringList keysOf(const boost::json::object &body)
{
    QStringList keys;
    for (const auto &member : body)
        keys << QString::fromStdString(std::string(member.key()));
    return keys;
}

} // namespace

// Each test prepares rows through the api or sql(), opens the page on a tab, presses widgets by
// their key and compares what is shown with what the server logged. The usual order is to settle,
// clear the log, act, wait for the reload and settle again; without the clearing, requests of an
// earlier load would satisfy reloadedAll(). Rows changed with sql() reach the page at its next
// load, which is why such changes come before open() or between closePage() and open().
class GroupPostsTest : public EditorWindowTest
{
protected:
    void SetUp() override
    {
        // The base comes first because the lines below use the server, the api and the token it
        // provides, and the groups are seeded before groupNamed() looks for one of them.
        EditorWindowTest::SetUp();
        server->seedDemoGroups(demoEmail);
        setActiveFilePicker(&picker);
        zeeland = groupNamed(QStringLiteral("Zeeland Divers"));
        path = "/groups/" + zeeland.id.toStdString();
        me = server->userId(demoEmail);
        // Looking up the group sent a request of its own. It has to be finished before the log is
        // cleared, or it could still turn up among the requests a test counts.
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        server->clearLog();
    }

    void TearDown() override
    {
        // Closes whatever a test left open, a sheet above the page included. The count of ten
        // keeps a content that does not close from hanging the run, and host is checked because a
        // SetUp that failed early may not have set it.
        for (int i = 0; i < 10 && host && host->count() > 0; ++i) {
            host->back();
            settleQueued();
        }
        // URL handlers belong to the whole process, so one left behind would also act in later
        // tests. Removing a scheme that has no handler does nothing.
        for (const char *scheme : {"http", "https", "javascript", "file", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        // The picker is a member of this fixture, so its pointer is withdrawn before the fixture
        // goes.
        setActiveFilePicker(nullptr);
        EditorWindowTest::TearDown();
    }

    GroupCard groupNamed(const QString &name)
    {
        // Matches the exact name. A missing group is recorded as a failure but does not stop the
        // caller, which goes on with an empty card and so an empty id.
        for (const GroupCard &c : run(api->listMyGroups(token)).items) {
            if (c.name == name)
                return c;
        }
        ADD_FAILURE() << "no group " << name.toStdString();
        return {};
    }

    // The id of the group's post of that title.
    QString post(const QString &title, const char *kind = "discussion")
    {
        // Asks the server and not the page, so it works before open() and finds a post the page
        // has not loaded yet. The request lands in the server's log, so call it before clearLog()
        // or after the counts are checked.
        for (const GroupPost &p : run(api->listGroupPosts(token, zeeland.id, QString::fromLatin1(kind))).items) {
            if (p.title == title)
                return p.id;
        }
        ADD_FAILURE() << "no post " << title.toStdString();
        return {};
    }

    // Writes straight to the server's database, past the api and its permission checks. A page
    // that is already open does not learn of it.
    void sql(const std::string &statement) { server->exec(statement); }

    // Opens the page on the tab and waits until it shows what it loaded.
    GroupHomePage *open(const char *tab)
    {
        // A previous page has to be deleted first: emplace replaces the task that belongs to it,
        // and the wait below could otherwise meet the old page.
        waitUntil([&] { return !page; });
        // The task is kept in a member because it has to last as long as the page is open, well
        // beyond this call.
        opening.emplace(showGroupHomePage(*api, window.get(), zeeland.id, window->session()));
        // The predicate also fills page, so the rest of the fixture can use it from here on. The
        // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<GroupHomePage *>(host->topContent());
            return page && page->isVisible();
        }));
        EXPECT_TRUE(settled());
        // The tab is pressed after the first load has settled, since a rebuild in between could
        // replace the widget being clicked.
        press(QStringLiteral("group-home-tab-") + QLatin1String(tab));
        EXPECT_TRUE(waitUntil([&] {
            settleQueued();
            return shown(QStringLiteral("group-home-body-") + QLatin1String(tab)) != nullptr;
        }));
        return page;
    }

    void closePage()
    {
        // Pops sheets and the page alike. The wait at the end relies on page being a QPointer,
        // which turns null once the widget is really deleted and not merely hidden.
        while (host->count() > 0) {
            host->back();
            settleQueued();
        }
        waitUntil([&] { return !page; });
    }

    bool settled()
    {
        // All conditions have to hold in the same round, because one leads to the next: an answer
        // that arrives queues a rebuild. Queued events are run first in each round so that a
        // rebuild just queued is either done or seen.
        return waitUntil([&] {
            settleQueued();
            // Settled: nothing loading, nothing sent, and what came in is built.
            return page && !page->isLoading() && !page->isLoadingLists() && nothingInFlight()
                && !page->isRebuildQueued();
        });
    }

    void press(const QString &key)
    {
        // Looks the widget up again in each round, as a rebuild may have replaced it, and stops at
        // the first click that succeeds, so one call clicks once. On a timeout the ASSERT leaves
        // this helper but not the calling test, which continues with the failure recorded.
        ASSERT_TRUE(waitUntil([&] {
            settleQueued();
            QWidget *target = shown(key);
            return target && target->isEnabled() && clickInView(window.get(), target);
        })) << key.toStdString();
    }

    QString textOf(const QString &key) const
    {
        auto *label = shown<QLabel>(key);
        return label ? label->text() : QStringLiteral("(not shown)");
    }

    // Types into the line edit or text box keyed key, replacing what it holds.
    void type(const QString &key, const QString &text)
    {
        QWidget *field = nullptr;
        // The lambda assigns field while it waits, so the lines below have the widget that was
        // found. Focus is awaited because the key events are meant for a field that is being
        // edited.
        ASSERT_TRUE(waitUntil([&] { return (field = shown(key)) != nullptr; })) << key.toStdString();
        ASSERT_TRUE(clickInView(window.get(), field));
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        // Selecting all and deleting works for line edits and text boxes alike. Real key events
        // are sent, not setText(), so the editor reacts as it does to a person, for example by
        // taking the blank mark away.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    QString fieldText(const QString &key) const
    {
        // Both kinds occur in the post editor: the title is a QLineEdit and the text a
        // QPlainTextEdit, so the lookup by type decides which getter applies.
        if (auto *edit = shown<QLineEdit>(key))
            return edit->text();
        if (auto *box = shown<QPlainTextEdit>(key))
            return box->toPlainText();
        return QStringLiteral("(not shown)");
    }

    // Whether the requests since the log was cleared reloaded the whole page.
    bool reloadedAll() const
    {
        // The posts route is expected twice because news and discussions are lists of their own. A
        // logged request says that the server was asked, not that the page has taken in the
        // answer, so callers wait for settled() afterwards.
        return !server->requests("GET", path).empty() && !server->requests("GET", path + "/members").empty()
            && !server->requests("GET", path + "/events").empty()
            && server->requests("GET", path + "/posts").size() >= 2;
    }

    std::vector<localapi::LoggedRequest> mediaRequests() const
    {
        std::vector<localapi::LoggedRequest> out;
        for (const localapi::LoggedRequest &r : server->requestLog()) {
            // rfind with position 0 tests for a prefix, so this catches the upload as well as the
            // attach of a library picture.
            if (r.method == "POST" && r.path.rfind("/media/", 0) == 0)
                out.push_back(r);
        }
        return out;
    }

    // The toast along the bottom has gone, so it covers no button of a sheet.
    bool toastGone() const
    {
        return waitUntil([&] { return !host->currentToast() || !host->currentToast()->isVisible(); });
    }

    void script(const std::string &method, const std::string &route, int status, const std::string &body)
    {
        // Replaces the server's own answer for this method and route. The tests count on it being
        // used up by one request: the reply refused with 403 goes through when it is sent again.
        localapi::ScriptedAnswer a;
        a.method = method;
        a.path = route;
        a.status = status;
        a.body = body;
        server->script(a);
    }

    GroupCard zeeland;
    // The group's route, which the tests extend with "/posts", "/members" and so on when they look
    // through the log.
    std::string path;
    std::string me;
    PostPhotoPicker picker;
    // Optional because there is no task until the first open(), and each further open() puts a new
    // one in its place.
    std::optional<QCoro::Task<void>> opening;
    // Clears itself when the page is deleted; open(), closePage() and settled() all depend on
    // that.
    QPointer<GroupHomePage> page;
};

TEST_P(GroupPostsTest, CardsShowTheLockTheMetaLineTheLastReplyAndEveryCount)
{
    const QString drysuit = post(QStringLiteral("Drysuit or semi-dry in April?"));
    const QString parking = post(QStringLiteral("Parking at the bridge"));
    // A reply without an author name, on a post whose author has none either.
    sql("UPDATE users SET display_name = '' WHERE id = (SELECT author_id FROM group_posts WHERE id = "
        + postsSqlText(drysuit) + ")");
    // The newest comment in the table plus 60 makes this one later than every other, so the card
    // has to pick it as the last reply.
    sql("INSERT INTO group_comments(id, post_id, author_id, body, created_at) VALUES ('late', " + postsSqlText(drysuit)
        + ", (SELECT author_id FROM group_posts WHERE id = " + postsSqlText(drysuit) + "), 'See you there', "
        + "(SELECT MAX(created_at) + 60 FROM group_comments))");
    open("discussions");
    // Checks the premise of the lines below: were the server to fill in some name for an empty
    // one, the meta line would hold a name and the test would fail for a misleading reason.
    for (const GroupPost &p : page->threads()) {
        if (p.id == drysuit) {
            ASSERT_TRUE(p.authorName.isEmpty()) << "the server gave a name after all";
        }
    }

    // The lock is part of the title's own text, so the open post's title is compared as well to
    // show that it gets no prefix.
    EXPECT_EQ(textOf(QStringLiteral("group-post-title-") + parking), QStringLiteral("🔒 Parking at the bridge"));
    EXPECT_EQ(textOf(QStringLiteral("group-post-title-") + drysuit), QStringLiteral("Drysuit or semi-dry in April?"));
    for (const char *kind : {"heart", "thumb", "wow"}) {
        // On a card, the lock removes the chips altogether. The thread sheet differs: it still
        // shows them there, without an action.
        EXPECT_FALSE(shown(QStringLiteral("group-post-react-%1-").arg(QLatin1String(kind)) + parking)) << kind;
        EXPECT_TRUE(shown(QStringLiteral("group-post-react-%1-").arg(QLatin1String(kind)) + drysuit)) << kind;
    }
    // Only the time: no name and no separator before it.
    const QString meta = textOf(QStringLiteral("group-post-meta-") + drysuit);
    EXPECT_FALSE(meta.contains(QStringLiteral(" · "))) << meta.toStdString();
    EXPECT_FALSE(meta.isEmpty());
    // The counterpart to the empty name: this author has one, so the separator between name and
    // time is there.
    EXPECT_TRUE(textOf(QStringLiteral("group-post-meta-") + parking).contains(QStringLiteral(" · ")));
    // The line is the name, a colon and the text. With an empty name the colon stays, hence ": See
    // you there".
    EXPECT_EQ(textOf(QStringLiteral("group-post-last-") + drysuit), QStringLiteral(": See you there"));
    EXPECT_TRUE(textOf(QStringLiteral("group-post-last-at-") + drysuit).startsWith(QStringLiteral("Latest reply · ")));

    // The stats: heart, thumb, wow (missing: 0) and the comments.
    QStringList values;
    QWidget *stats = shown(QStringLiteral("group-post-stats-") + drysuit);
    ASSERT_TRUE(stats);
    for (QLabel *value : stats->findChildren<QLabel *>(QStringLiteral("group-stat-value")))
        values << value->text();
    QStringList labels;
    for (QLabel *label : stats->findChildren<QLabel *>(QStringLiteral("group-stat-label")))
        labels << label->text();
    // Three comments are the two seeded ones and the one inserted above. Values and labels are
    // gathered apart and compared as whole lists, so a stat that is missing, added or out of order
    // fails as well.
    EXPECT_EQ(values, (QStringList{"1", "1", "0", "3"}));
    EXPECT_EQ(labels, (QStringList{"❤", "👍", "😮", "💬"}));
    EXPECT_EQ(shown<SatelliteChip>(QStringLiteral("group-post-react-wow-") + drysuit)->label(), QStringLiteral("😮 0"));
    // News has neither stats nor chips, and names the link.
    press(QStringLiteral("group-home-tab-news"));
    // The page loaded both lists when it opened, so switching the tab is enough to show the news;
    // the wait is for the tab's cards to appear.
    const QString boat = post(QStringLiteral("Boat trips booked for spring"), "news");
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-post-open-url-") + boat) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("group-post-stats-") + boat));
    EXPECT_FALSE(shown(QStringLiteral("group-post-react-heart-") + boat));
    saveShot(QStringLiteral("group-posts-news"));
}

TEST_P(GroupPostsTest, TitlesTextsAndNamesStayPlainText)
{
    const QString drysuit = post(QStringLiteral("Drysuit or semi-dry in April?"));
    // Written by SQL so that the markup reaches the page exactly as stored. The title tries a bold
    // tag and a link, the text an image with a script.
    sql("UPDATE group_posts SET title = '<b>Bold</b> <a href=\"https://evil.example\">x</a>', body = "
        "'<img src=x onerror=alert(1)>' WHERE id = "
        + postsSqlText(drysuit));
    open("discussions");
    auto *title = shown<QLabel>(QStringLiteral("group-post-title-") + drysuit);
    ASSERT_TRUE(title);
    // A QLabel's default format guesses, and would render this title as rich text; plain text has
    // to be set explicitly.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), QStringLiteral("<b>Bold</b> <a href=\"https://evil.example\">x</a>"));
    EXPECT_FALSE(title->openExternalLinks());
    QWidget *tab = shown(QStringLiteral("group-home-body-discussions"));
    ASSERT_TRUE(tab);
    // findChildren goes down through all levels, so a label added to a card later fails here if it
    // is left at the default format.
    for (QLabel *label : tab->findChildren<QLabel *>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText)
            << label->objectName().toStdString() << " " << label->text().toStdString();
    }
}

TEST_P(GroupPostsTest, ReactionsToggleThenReloadAndARefusalReloadsNothing)
{
    const QString drysuit = post(QStringLiteral("Drysuit or semi-dry in April?"));
    // The viewer starts with a heart, so that the first case meets a selected chip.
    sql("INSERT INTO group_post_reactions(post_id, user_id, kind, created_at) VALUES (" + postsSqlText(drysuit) + ", '"
        + me + "', 'heart', 1)");
    open("discussions");
    const std::string reactions = path + "/posts/" + drysuit.toStdString() + "/reactions";
    // The rows run in order on the same post and each starts from what the last one left: heart
    // taken away gives none, then the thumb is set, then the heart replaces it. Moving a row
    // changes what is expected of the ones after it.
    const struct
    {
        const char *what;
        const char *chip;
        const char *sent; // the JSON of "kind"
        bool selectedAfter;
    } cases[] = {
        {"the selected heart takes it away", "heart", "null", false},
        {"the thumb", "thumb", "\"thumb\"", true},
        {"the heart moves the reaction", "heart", "\"heart\"", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The reload of the previous case has to be over before the log is cleared, or its last
        // requests would count towards this one.
        ASSERT_TRUE(settled());
        server->clearLog();
        press(QStringLiteral("group-post-react-%1-").arg(QLatin1String(c.chip)) + drysuit);
        ASSERT_TRUE(waitUntil([&] { return reloadedAll(); }));
        ASSERT_TRUE(settled());
        const auto puts = server->requests("PUT", reactions);
        ASSERT_EQ(puts.size(), 1u);
        EXPECT_EQ(puts.front().body, std::string(R"({"kind":)") + c.sent + "}");
        // The reload rebuilds the cards, so the chip is looked up again and not kept from before
        // the press.
        auto *chip = shown<SatelliteChip>(QStringLiteral("group-post-react-%1-").arg(QLatin1String(c.chip)) + drysuit);
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->isSelected(), c.selectedAfter);
    }

    // A discussion locked on the server meanwhile: the refusal's text, no reload.
    script("PUT", reactions, 403, R"({"detail":"group_post_locked"})");
    // The log of toasts is set up before the press, so that one shown briefly is still recorded.
    ToastLog toasts(host);
    server->clearLog();
    press(QStringLiteral("group-post-react-wow-") + drysuit);
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("This discussion is locked.")); }));
    // Nothing happening can be checked only after there was time for it: a reload would have been
    // sent by the time the requests and the queued events are done.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    EXPECT_TRUE(server->requests("GET", path).empty()) << "nothing reloads";
}

TEST_P(GroupPostsTest, ANewsLinkOpensOnlyAsAWebAddress)
{
    const QString boat = post(QStringLiteral("Boat trips booked for spring"), "news");
    LinkCatcher catcher;
    // Handlers for all five schemes keep the test from starting a real browser or mail program,
    // and let an address that should be refused show up in opened.
    for (const char *scheme : {"http", "https", "javascript", "file", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    open("news");
    EXPECT_EQ(textOf(QStringLiteral("group-post-open-url-label-") + boat), QStringLiteral("Open link"));
    EXPECT_EQ(textOf(QStringLiteral("group-post-open-url-text-") + boat),
        QStringLiteral("https://kestrovane.local/zeeland/boat"));
    press(QStringLiteral("group-post-open-url-") + boat);
    ASSERT_TRUE(waitUntil([&] { return !catcher.opened.isEmpty(); }));
    settleQueued();
    // The page asks a second time when the desktop refuses, so this also checks that a success
    // ends it: one entry, not two.
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://kestrovane.local/zeeland/boat"))})
        << "asked once when the first ask opens it";

    // Stored links that are no web address still show their row and open nothing.
    for (const char *stored :
        {"javascript:alert(1)", "file:///etc/passwd", "mailto:club@example.org", "localhost:8080"}) {
        SCOPED_TRACE(stored);
        // The open page holds the link it loaded, so each stored value needs a page opened afresh.
        closePage();
        sql(std::string("UPDATE group_posts SET link_url = '") + stored + "' WHERE id = " + postsSqlText(boat));
        catcher.opened.clear();
        ToastLog toasts(host);
        open("news");
        EXPECT_EQ(textOf(QStringLiteral("group-post-open-url-text-") + boat), QString::fromLatin1(stored));
        press(QStringLiteral("group-post-open-url-") + boat);
        settleQueued();
        EXPECT_TRUE(catcher.opened.isEmpty());
        // A link that was asked for and refused brings a toast, as the end of this test shows. No
        // toast therefore means that the desktop was not asked at all.
        EXPECT_TRUE(toasts.texts().isEmpty());
    }

    // A desktop that refuses both asks: the diver is told. A handler whose
    // method takes no address is one that refuses.
    closePage();
    // This link has no scheme and is opened as an https address, which is why the refusing handler
    // is set for https.
    sql("UPDATE group_posts SET link_url = 'example.org/Boat' WHERE id = " + postsSqlText(boat));
    // LinkCatcher has no slot named "refuse", so Qt's call by name fails, openUrl returns false,
    // and Qt prints a warning that contains the name.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "refuse");
    int asks = 0;
    // Installing nullptr is the way to get hold of the handler in force, so it can be put back
    // afterwards.
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    // A message handler is a plain function pointer, so the lambda below cannot capture asks. It
    // reaches the count through this static pointer, which is valid while the handler is
    // installed.
    static int *counter = nullptr;
    counter = &asks;
    // Counts the warnings of failed calls, one for each ask. Other messages are swallowed in the
    // meantime.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
        if (message.contains(QLatin1String("refuse")))
            ++*counter;
    });
    ToastLog toasts(host);
    open("news");
    press(QStringLiteral("group-post-open-url-") + boat);
    // The result is kept and checked after the handler has been put back, so that messages are
    // muted no longer than needed.
    const bool told = waitUntil([&] { return toasts.contains(QStringLiteral("Could not open link")); });
    qInstallMessageHandler(previous);
    EXPECT_TRUE(told);
    EXPECT_EQ(asks, 2) << "asked a second time before giving up";
    EXPECT_TRUE(catcher.opened.isEmpty());
}

TEST_P(GroupPostsTest, TheThreadSheetFollowsTheViewer)
{
    const QString drysuit = post(QStringLiteral("Drysuit or semi-dry in April?"));
    const QString parking = post(QStringLiteral("Parking at the bridge"));
    // The comments: Mara's, the demo's own.
    QString maras, mine;
    // The conditional picks which of the two strings is assigned. A comment without an author
    // counts as Mara's, and the later one wins if there are several of a kind.
    for (const GroupComment &c : run(api->listGroupComments(token, zeeland.id, drysuit)).items)
        (c.authorId && c.authorId->toStdString() == me ? mine : maras) = c.id;
    ASSERT_FALSE(maras.isEmpty());
    ASSERT_FALSE(mine.isEmpty());
    // A template for QString::arg, filled in for each case with the membership and the role.
    const std::string membership = "UPDATE dive_group_members SET membership = '%1', role = '%2' WHERE user_id = '" + me
        + "' AND group_id = " + postsSqlText(zeeland.id);
    // What the rows spell out: chips and replies need an active member and a group that is not
    // frozen, locking needs an admin as well, one's own comment can be deleted in every row, and
    // an admin can delete those of others even when the group is frozen.
    const struct
    {
        const char *viewer;
        const char *membership;
        const char *role;
        bool frozen;
        bool chips; // shown (usable while not locked)
        bool lock;
        bool deleteOwn;
        bool deleteOthers;
        bool reply;
    } cases[] = {
        {"member", "active", "member", false, true, false, true, false, true},
        {"admin", "active", "admin", false, true, true, true, true, true},
        {"not a member of the public group", "requested", "member", false, false, false, true, false, false},
        {"member of a frozen group", "active", "member", true, false, false, true, false, false},
        {"admin of a frozen group", "active", "admin", true, false, false, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.viewer);
        sql(QString::fromStdString(membership).arg(QLatin1String(c.membership), QLatin1String(c.role)).toStdString());
        // Written for both values, so a case after a frozen one does not inherit its state.
        sql(std::string("UPDATE dive_groups SET frozen = ") + (c.frozen ? "1" : "0")
            + " WHERE id = " + postsSqlText(zeeland.id));
        open("discussions");
        EXPECT_EQ(shown(QStringLiteral("group-discussion-new")) != nullptr, c.reply) << "the new discussion chip";
        EXPECT_FALSE(shown(QStringLiteral("group-post-edit-") + parking) && c.frozen) << "no pencil when frozen";
        for (const QString &id : {drysuit, parking}) {
            SCOPED_TRACE(id == parking ? "locked" : "open");
            const bool locked = id == parking;
            press(QStringLiteral("group-post-") + id);
            // The sheet is awaited and its queued work run before the checks for missing widgets,
            // which would pass too early on a sheet still being built.
            ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-thread-sheet")) != nullptr; }));
            settleQueued();
            EXPECT_EQ(shown(QStringLiteral("group-thread-locked")) != nullptr, locked);
            auto *heart = shown<SatelliteChip>(QStringLiteral("group-thread-react-heart"));
            EXPECT_EQ(heart != nullptr, c.chips);
            if (heart) {
                // In a locked discussion the chip stays as a display of the count and loses its
                // action.
                EXPECT_EQ(heart->hasAction(), !locked);
            }
            auto *lock = shown<QPushButton>(QStringLiteral("group-thread-lock"));
            EXPECT_EQ(lock != nullptr, c.lock);
            if (lock) {
                EXPECT_EQ(
                    lock->text(), locked ? QStringLiteral("Unlock discussion") : QStringLiteral("Lock discussion"));
            }
            EXPECT_EQ(shown(QStringLiteral("group-thread-reply")) != nullptr, c.reply && !locked);
            EXPECT_EQ(shown(QStringLiteral("group-thread-save")) != nullptr, c.reply && !locked);
            // Both comment ids belong to the open discussion, so they can be looked for in its
            // sheet only.
            if (!locked) {
                EXPECT_EQ(shown(QStringLiteral("group-thread-delete-") + mine) != nullptr, c.deleteOwn);
                EXPECT_EQ(shown(QStringLiteral("group-thread-delete-") + maras) != nullptr, c.deleteOthers);
                EXPECT_TRUE(shown(QStringLiteral("group-thread-comment-") + maras)) << "everyone reads the comments";
            }
            // One step back closes the sheet and leaves the page, so the next card can be pressed
            // without opening the page again.
            host->back();
            ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("group-thread-sheet")); }));
        }
        if (c.frozen) {
            EXPECT_FALSE(shown(QStringLiteral("group-post-react-heart-") + drysuit));
        }
        closePage();
    }
}

TEST_P(GroupPostsTest, ACardOpensItsThreadWithEnterAsWithSpace)
{
    const QString drysuit = post(QStringLiteral("Drysuit or semi-dry in April?"));
    open("discussions");
    // Qt has two codes for Enter, Key_Return for the main key and Key_Enter for the one on the
    // number pad, so a card that handles one of them would miss the other.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QWidget *card = shown(QStringLiteral("group-post-") + drysuit);
        ASSERT_TRUE(card);
        // Focus is set with the reason a Tab key would give, as this is the way a keyboard user
        // reaches the card.
        card->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return card->hasFocus(); }));
        QTest::keyClick(card, key);
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-thread-sheet")) != nullptr; }));
        host->back();
        // Waits for the page to settle too, since the next round looks up the card and gives it
        // the focus.
        ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("group-thread-sheet")) && settled(); }));
    }
}

TEST_P(GroupPostsTest, ThreadActionsSendCloseAndReloadOrStayOpenOnARefusal)
{
    const QString drysuit = post(QStringLiteral("Drysuit or semi-dry in April?"));
    const std::string comments = path + "/posts/" + drysuit.toStdString() + "/comments";
    QString mine;
    for (const GroupComment &c : run(api->listGroupComments(token, zeeland.id, drysuit)).items) {
        if (c.authorId && c.authorId->toStdString() == me)
            mine = c.id;
    }
    open("discussions");
    // An ASSERT in this lambda ends the lambda and not the test, just as in press().
    const auto openThread = [&] {
        press(QStringLiteral("group-post-") + drysuit);
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-thread-sheet")) != nullptr; }));
    };
    // The sheet has to be gone and the reload sent; settled() then waits until the answers are on
    // the cards. It reads the log, so clearLog() belongs between openThread() and the action.
    const auto closedAndReloaded = [&] {
        return waitUntil([&] { return !shown(QStringLiteral("group-thread-sheet")) && reloadedAll(); }) && settled();
    };

    // A blank reply sends nothing and the sheet stays.
    openThread();
    server->clearLog();
    // Three blanks trim to an empty text, which counts as no reply.
    type(QStringLiteral("group-thread-reply"), QStringLiteral("   "));
    press(QStringLiteral("group-thread-save"));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    EXPECT_TRUE(server->requests("POST", comments).empty());
    EXPECT_TRUE(shown(QStringLiteral("group-thread-sheet")));

    // A refused reply: the text, the sheet with the reply as typed, no reload.
    script("POST", comments, 403, R"({"detail":"group_post_locked"})");
    ToastLog toasts(host);
    type(QStringLiteral("group-thread-reply"), QStringLiteral("  hi  "));
    press(QStringLiteral("group-thread-save"));
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("This discussion is locked.")); }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    EXPECT_TRUE(shown(QStringLiteral("group-thread-sheet")));
    // The blanks around "hi" are still there: trimming is done to what is sent and not to the
    // field.
    EXPECT_EQ(fieldText(QStringLiteral("group-thread-reply")), QStringLiteral("  hi  "));
    // The log has been running since before the blank reply, so this covers that step as well.
    EXPECT_TRUE(server->requests("GET", path).empty());
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("group-thread-save"))->isEnabled()) << "it may be sent again";

    // Sent again: the trimmed text, then the sheet closes and the page reloads.
    ASSERT_TRUE(toastGone());
    server->clearLog();
    press(QStringLiteral("group-thread-save"));
    ASSERT_TRUE(closedAndReloaded());
    auto posted = server->requests("POST", comments);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.front().body, R"({"body":"hi"})");
    EXPECT_TRUE(textOf(QStringLiteral("group-post-last-") + drysuit).endsWith(QStringLiteral(": hi")));

    // Delete at once, without asking.
    openThread();
    server->clearLog();
    // Any comment would do for the request; the viewer's own is taken because the id is known from
    // the list above.
    press(QStringLiteral("group-thread-delete-") + mine);
    ASSERT_TRUE(closedAndReloaded());
    EXPECT_EQ(server->requests("DELETE", comments + "/" + mine.toStdString()).size(), 1u);

    // A reaction from the sheet.
    openThread();
    server->clearLog();
    press(QStringLiteral("group-thread-react-wow"));
    ASSERT_TRUE(closedAndReloaded());
    ASSERT_EQ(server->requests("PUT", path + "/posts/" + drysuit.toStdString() + "/reactions").size(), 1u);

    // Locking sends only the flag; the card then shows the lock and no chips.
    openThread();
    // Locking comes last because it takes the reactions off the card and the reply field out of
    // the sheet, which the steps before it need.
    server->clearLog();
    press(QStringLiteral("group-thread-lock"));
    ASSERT_TRUE(closedAndReloaded());
    const auto patches = server->requests("PATCH", path + "/posts/" + drysuit.toStdString());
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches.front().body, R"({"locked":true})");
    EXPECT_TRUE(textOf(QStringLiteral("group-post-title-") + drysuit).startsWith(QStringLiteral("🔒 ")));
    EXPECT_FALSE(shown(QStringLiteral("group-post-react-heart-") + drysuit));
    saveShot(QStringLiteral("group-posts-locked"));
}

TEST_P(GroupPostsTest, AFrozenGroupOffersNoChangeOfItsPosts)
{
    const QString boat = post(QStringLiteral("Boat trips booked for spring"), "news");
    // Frozen before the page opens, so the first load already brings the state that hides the
    // buttons.
    sql("UPDATE dive_groups SET frozen = 1 WHERE id = " + postsSqlText(zeeland.id));
    open("news");
    EXPECT_FALSE(shown(QStringLiteral("group-news-new")));
    EXPECT_FALSE(shown(QStringLiteral("group-post-edit-") + boat));
    // A tap on the card does nothing.
    server->clearLog();
    press(QStringLiteral("group-post-") + boat);
    settleQueued();
    EXPECT_FALSE(shown(QStringLiteral("group-post-sheet")));
    // One entry is the page alone, so no sheet of another name has opened either.
    EXPECT_EQ(host->count(), 1);

    // Unfrozen, the admin's tap and pencil open the editor.
    closePage();
    sql("UPDATE dive_groups SET frozen = 0 WHERE id = " + postsSqlText(zeeland.id));
    open("news");
    press(QStringLiteral("group-post-") + boat);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-post-sheet")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("group-post-heading")), QStringLiteral("Edit news"));
}

TEST_P(GroupPostsTest, SavingAPostSendsItThenItsCoverAndARefusalKeepsTheDraft)
{
    // The picture for the library step further down is stored before the page opens, with the
    // viewer as its owner.
    const std::string library = server->addMedia(me, "image/png", pngBytes(Qt::red, QSize(120, 80)).toStdString());
    sql("UPDATE media SET scan_status = 'clean' WHERE id = '" + library + "'");
    open("news");

    // A refused create: no cover step, the editor again with everything typed.
    script("POST", path + "/posts", 500, R"({"detail":"Internal Server Error"})");
    ToastLog toasts(host);
    server->clearLog();
    press(QStringLiteral("group-news-new"));
    type(QStringLiteral("group-post-title"), QStringLiteral("Spring boat dive"));
    type(QStringLiteral("group-post-body"), QStringLiteral("Sign up by Friday."));
    type(QStringLiteral("group-post-url"), QStringLiteral("https://example.org/boat"));
    const QByteArray photo = pngBytes(Qt::blue, QSize(200, 120));
    // Set before the device choice is pressed, since the picker reads it at that moment.
    picker.files = QList<PlatformFile>{{QStringLiteral("boat.png"), photo}};
    press(QStringLiteral("group-post-photo"));
    press(QStringLiteral("group-cover-device"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-post-photo-preview-device")) != nullptr; }));
    press(QStringLiteral("group-post-save"));
    // The toast is awaited first: it tells that the refusal has arrived, so the sheet found next
    // is not the one from before the save.
    ASSERT_TRUE(waitUntil([&] { return !toasts.texts().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-post-sheet")) != nullptr; }));
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // The cover is linked by the post's id, which does not exist until the create succeeds, so the
    // post goes first.
    EXPECT_TRUE(mediaRequests().empty()) << "no picture for a post that was not saved";
    EXPECT_EQ(fieldText(QStringLiteral("group-post-title")), QStringLiteral("Spring boat dive"));
    EXPECT_EQ(fieldText(QStringLiteral("group-post-body")), QStringLiteral("Sign up by Friday."));
    EXPECT_EQ(fieldText(QStringLiteral("group-post-url")), QStringLiteral("https://example.org/boat"));
    EXPECT_TRUE(shown(QStringLiteral("group-post-photo-preview-device"))) << "the picked photo is still chosen";

    // Saved on the second try: the post in order, then the photo uploaded and linked.
    ASSERT_TRUE(toastGone());
    server->clearLog();
    // The scripted 500 was used up by the first try; this save reaches the server's own handling
    // with the draft unchanged.
    press(QStringLiteral("group-post-save"));
    ASSERT_TRUE(waitUntil([&] { return reloadedAll(); }));
    ASSERT_TRUE(settled());
    const auto created = server->requests("POST", path + "/posts");
    ASSERT_EQ(created.size(), 1u);
    const boost::json::object sent = jsonBodyOf(created.front());
    EXPECT_EQ(keysOf(sent), (QStringList{"kind", "title", "body", "link_url"}));
    EXPECT_EQ(sent.at("kind").as_string(), "news");
    EXPECT_EQ(sent.at("title").as_string(), "Spring boat dive");
    EXPECT_EQ(sent.at("link_url").as_string(), "https://example.org/boat");
    const QString newId = post(QStringLiteral("Spring boat dive"), "news");
    // One upload in total, although the photo was picked before the refusal: the failed try sent
    // none.
    ASSERT_EQ(server->requests("POST", "/media/upload").size(), 1u);
    EXPECT_TRUE(waitUntil([&] {
        // Looks at the page's own list and not at the server, to show that the cover was there
        // when the page reloaded. The id comes from the server because the page did not choose it.
        for (const GroupPost &p : page->newsPosts()) {
            if (p.id == newId)
                return p.coverMediaId.has_value();
        }
        return false;
    })) << "the photo became the post's cover";

    // An edit with a library picture: title, text and link patched, never
    // "locked", then the picture attached as the hero.
    server->clearLog();
    press(QStringLiteral("group-post-edit-") + newId);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-post-sheet")) != nullptr; }));
    EXPECT_EQ(textOf(QStringLiteral("group-post-heading")), QStringLiteral("Edit news"));
    type(QStringLiteral("group-post-title"), QStringLiteral("Spring boat dives"));
    press(QStringLiteral("group-post-photo"));
    press(QStringLiteral("group-cover-logbook"));
    press(QStringLiteral("group-library-media-") + QString::fromStdString(library));
    // Choosing the picture closes the library sheet. Save is pressed once that is gone and the
    // editor is in front again, or the click could meet the wrong sheet.
    ASSERT_TRUE(waitUntil([&] {
        auto *choice = shown(QStringLiteral("group-post-photo"));
        return choice && !shown(QStringLiteral("group-library-sheet"));
    }));
    press(QStringLiteral("group-post-save"));
    ASSERT_TRUE(waitUntil([&] { return reloadedAll(); }));
    ASSERT_TRUE(settled());
    const auto patched = server->requests("PATCH", path + "/posts/" + newId.toStdString());
    ASSERT_EQ(patched.size(), 1u);
    // The title alone was retyped, yet text and link are sent along. The lock has a request of its
    // own in the thread sheet, and sending it here could undo one set meanwhile.
    EXPECT_EQ(keysOf(jsonBodyOf(patched.front())), (QStringList{"title", "body", "link_url"}));
    const auto attach = server->requests("POST", "/media/" + library + "/attach");
    ASSERT_EQ(attach.size(), 1u);
    const boost::json::object linked = jsonBodyOf(attach.front());
    EXPECT_EQ(linked.at("entity_type").as_string(), "group_post");
    EXPECT_EQ(linked.at("entity_id").as_string(), newId.toStdString());
    EXPECT_EQ(linked.at("role").as_string(), "hero");

    // A new discussion without a picture: no media request.
    press(QStringLiteral("group-home-tab-discussions"));
    server->clearLog();
    press(QStringLiteral("group-discussion-new"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-post-sheet")) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("group-post-url"))) << "a discussion has no link";
    type(QStringLiteral("group-post-title"), QStringLiteral("Night dive?"));
    type(QStringLiteral("group-post-body"), QStringLiteral("Who joins on Thursday?"));
    press(QStringLiteral("group-post-save"));
    ASSERT_TRUE(waitUntil([&] { return reloadedAll(); }));
    ASSERT_TRUE(settled());
    const auto discussion = server->requests("POST", path + "/posts");
    ASSERT_EQ(discussion.size(), 1u);
    // The link is left out entirely for a discussion, not sent as null or as an empty text.
    EXPECT_EQ(keysOf(jsonBodyOf(discussion.front())), (QStringList{"kind", "title", "body"}));
    EXPECT_TRUE(mediaRequests().empty());
}

TEST_P(GroupPostsTest, TheEditorsHeadingLinkAndBlankFields)
{
    GroupPost news;
    news.id = QStringLiteral("n1");
    news.kind = QStringLiteral("news");
    news.title = QStringLiteral("Old title");
    news.body = QStringLiteral("Old text");
    news.linkUrl = QStringLiteral("Example.ORG/Trip");
    // The copy keeps the link although a discussion's editor has no field for it; the last checks
    // depend on that.
    GroupPost thread = news;
    thread.kind = QStringLiteral("discussion");
    // The last row has a kind that is neither of the two, and it is treated as a discussion: same
    // heading, no link field.
    const struct
    {
        const char *kind;
        bool editing;
        const char *heading;
        bool link;
    } headings[] = {
        {"news", false, "New news", true},
        {"news", true, "Edit news", true},
        {"discussion", false, "New discussion", false},
        {"discussion", true, "Edit discussion", false},
        {"other", false, "New discussion", false},
    };
    for (const auto &h : headings) {
        SCOPED_TRACE(h.heading);
        const std::optional<GroupPost> existing = h.editing
            ? std::optional<GroupPost>(QLatin1String(h.kind) == QLatin1String("news") ? news : thread)
            : std::nullopt;
        // Declared before the task, so it is destroyed after it, and the pointer handed to
        // editDraft() stays valid for as long as the sheet is open.
        auto result = std::make_shared<std::optional<std::optional<GroupPostDraft>>>();
        QCoro::Task<void> editing
            = editDraft(*api, window.get(), existing, QString::fromLatin1(h.kind), window->session(), result.get());
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("group-post-sheet")) != nullptr; }));
        EXPECT_EQ(textOf(QStringLiteral("group-post-heading")), QLatin1String(h.heading));
        EXPECT_EQ(shown(QStringLiteral("group-post-url")) != nullptr, h.link);
        if (h.editing && h.link) {
            EXPECT_EQ(fieldText(QStringLiteral("group-post-url")), QStringLiteral("Example.ORG/Trip"))
                << "the stored link shows as it is";
        }
        // With an existing post this save closes the sheet, as both fields are filled. For a new
        // one it is the first of two tries that have to be held back.
        press(QStringLiteral("group-post-save"));
        if (!h.editing) {
            // Blank title and text: the sheet stays, the title takes the focus, both are marked.
            settleQueued();
            EXPECT_TRUE(shown(QStringLiteral("group-post-sheet")));
            // The first blank field gets the focus, while all blank ones are marked.
            auto *title = shown<QLineEdit>(QStringLiteral("group-post-title"));
            EXPECT_TRUE(title->hasFocus());
            EXPECT_TRUE(title->property("blankMarked").toBool());
            EXPECT_TRUE(shown(QStringLiteral("group-post-body"))->property("blankMarked").toBool());
            type(QStringLiteral("group-post-title"), QStringLiteral("Only a title"));
            if (h.link)
                type(QStringLiteral("group-post-url"), QStringLiteral("https://example.org"));
            EXPECT_FALSE(title->property("blankMarked").toBool()) << "typing takes the mark away";
            // Now the text alone is blank, so the focus goes there and not to the title. The valid
            // link does not help.
            press(QStringLiteral("group-post-save"));
            settleQueued();
            auto *body = shown<QPlainTextEdit>(QStringLiteral("group-post-body"));
            ASSERT_TRUE(body) << "a post without a text is not saved";
            EXPECT_TRUE(body->hasFocus());
            EXPECT_TRUE(body->property("blankMarked").toBool());
            host->back();
            ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
            // The first star goes through the shared pointer and the second through the outer
            // optional, which leaves the draft that may be missing. A third one reaches the draft
            // itself.
            EXPECT_FALSE(**result) << "dismissed: no draft";
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        ASSERT_TRUE(**result);
        const GroupPostDraft draft = ***result;
        EXPECT_EQ(draft.title, QStringLiteral("Old title"));
        EXPECT_EQ(draft.body, QStringLiteral("Old text"));
        // "Example.ORG/Trip" gains the https scheme and a lower-case host, while the path keeps
        // its capital. This holds for the discussion too: its link passes through without ever
        // being shown.
        EXPECT_EQ(draft.linkUrl, QStringLiteral("https://example.org/Trip")) << "the stored link, normalised";
        EXPECT_FALSE(draft.libraryMediaId);
        EXPECT_FALSE(draft.photoBytes);
    }
}

// Every test runs twice, once in the light and once in the dark theme, and each run has a fixture
// of its own.
INSTANTIATE_TEST_SUITE_P(Themes, GroupPostsTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

#include "group_posts_test.moc"
