// The group sheet in a window against the local server: what creating and
// editing send, the order of the invited buddies, and what a refusal keeps.

#include "features/groups/group_edit_sheet.h"

#include "api/group_records.h"
#include "features/groups/state/groups_overview.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/ui_test.h"
#include "widgets/floating_field.h"
#include "widgets/overlay_host.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

// Fills in the group form with real clicks and keystrokes and compares the JSON bodies that reach
// the local server. SetUp signs in, puts an overlay host into a plain window and clears the log,
// so the requests counted later come from the test itself. openCreate() loads the buddy links
// before it shows the form, so changes to users must be made earlier. Whether the form has closed
// is read from the host's overlay count. A test that submits waits for that count to reach zero
// before it reads the final request.
class GroupEditSheetTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        session = signIn();
        window = std::make_unique<QWidget>();
        window->resize(900, 900);
        // The window is the host's parent and deletes it, which is why the fixture keeps a plain
        // pointer.
        host = new OverlayHost(window.get());
        window->show();
        // The later steps click and type into visible widgets, so the window has to be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        server->clearLog();
    }

    void TearDown() override
    {
        // Destroys the window together with the host and any open sheet before the base fixture is
        // torn down; the host pointer must not be used after this.
        window.reset();
        SignedInServerTest::TearDown();
    }

    // Skips hidden matches, so a widget that is present but hidden gives null, like one that was
    // never built.
    template <typename T = QWidget> T *shown(const QString &key) const
    {
        for (T *widget : window->findChildren<T *>(key)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // Fails with the key's name when the widget is missing or cannot be clicked. The assertion
    // ends this helper, not the test that called it.
    void click(const QString &key)
    {
        QWidget *widget = shown(key);
        ASSERT_TRUE(widget) << key.toStdString();
        ASSERT_TRUE(clickInView(window.get(), widget)) << key.toStdString();
    }

    void typeName(const QString &text)
    {
        auto *field = shown<QLineEdit>(QStringLiteral("group-name"));
        ASSERT_TRUE(field);
        // The field may already hold a name, as it does when editing, and the keystrokes would
        // otherwise be added to it.
        field->clear();
        QTest::keyClicks(field, text);
    }

    QString userOf(const char *email) const { return QString::fromStdString(server->userId(email)); }

    // Fetches the links, narrows them to those who can be invited and starts the sheet's task.
    // Emplacing replaces the task of an earlier sheet, so a loop has to wait for closed() before
    // it calls this again.
    void openCreate()
    {
        QList<BuddyLinkItem> links = groupInviteCandidates(run(api->listBuddyLinks(token)));
        sheet.emplace(showCreateGroupSheet(links, *api, window.get(), session));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("create-group-sheet")) != nullptr; }));
    }

    // True when no overlay is left on the host, whether the sheet was submitted or dismissed.
    bool closed() const { return host->count() == 0; }

    static constexpr const char *maraEmail = "mara.lindqvist@kestrovane.local";
    static constexpr const char *tobiasEmail = "tobias.reyes@kestrovane.local";

    Session session;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    // Keeps the sheet's task as a member, so it outlasts the method that started it.
    std::optional<QCoro::Task<void>> sheet;
};

TEST_F(GroupEditSheetTest, ABuddysNameShowsWholeInTheInvitationPicker)
{
    const QString mara = userOf(maraEmail);
    // Written straight to the database before the sheet opens, because openCreate() reads the
    // buddies once. The ampersand is the point: Qt takes a single one in a button's text as a
    // shortcut marker and does not draw it.
    server->exec("UPDATE users SET display_name = 'Mara & Jan' WHERE id = '" + mara.toStdString() + "'");
    openCreate();
    auto *box = shown<QCheckBox>(QStringLiteral("group-invite-") + mara);
    ASSERT_TRUE(box);
    EXPECT_EQ(shownButtonText(box), QStringLiteral("Mara & Jan"));
    // The accessible name has no shortcut marker, so it must hold the plain name without a doubled
    // ampersand.
    EXPECT_EQ(box->accessibleName(), QStringLiteral("Mara & Jan"));
}

TEST_F(GroupEditSheetTest, CreatingSendsTheTickedBuddiesInTickingOrder)
{
    const QString mara = userOf(maraEmail);
    const QString tobias = userOf(tobiasEmail);
    // The expected bodies are compared as whole strings, so field order counts and an extra field
    // fails. In the second case the ticks are A, B, A, A: the list goes [A], [A, B], [B], [B, A],
    // so a buddy ticked again moves to the end. The same case shows the name trimmed from "  Kelp
    // Club " to "Kelp Club".
    const struct
    {
        const char *name;
        bool makePublic;
        QStringList ticks; // a second tick of one unticks it
        QString expected;
    } cases[] = {
        {"Reef Club", true, {tobias, mara},
            R"({"name":"Reef Club","tagline":"","region":"","visibility":"public","join_mode":"request",)"
            R"("member_user_ids":[")"
                + tobias + R"(",")" + mara + R"("]})"},
        {"  Kelp Club ", false, {mara, tobias, mara, mara},
            R"({"name":"Kelp Club","tagline":"","region":"","visibility":"private","join_mode":"invite",)"
            R"("member_user_ids":[")"
                + tobias + R"(",")" + mara + R"("]})"},
        {"Solo", false, {},
            R"({"name":"Solo","tagline":"","region":"","visibility":"private","join_mode":"invite",)"
            R"("member_user_ids":[]})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that exactly one POST is expected every time round.
        server->clearLog();
        openCreate();
        EXPECT_EQ(shown<QLabel>(QStringLiteral("group-invite-note"))->text(),
            QStringLiteral("You can only invite linked buddies."));
        typeName(QString::fromUtf8(c.name));
        // There is no click for a private group: private is the form's starting choice. Public
        // goes with join mode "request", private with "invite".
        if (c.makePublic)
            click(QStringLiteral("group-edit-public"));
        for (const QString &id : c.ticks)
            click(QStringLiteral("group-invite-") + id);
        click(QStringLiteral("group-edit-submit"));
        ASSERT_TRUE(waitUntil([&] { return closed(); }));
        const auto posts = server->requests("POST", "/groups");
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(QString::fromStdString(posts.front().body), c.expected);
    }
    // The creator runs the club.
    const QList<GroupCard> mine = run(api->listMyGroups(token)).items;
    // The list also holds the other groups of this user, so the club is looked up by name.
    const auto reef = std::find_if(
        mine.cbegin(), mine.cend(), [](const GroupCard &g) { return g.name == QLatin1String("Reef Club"); });
    ASSERT_NE(reef, mine.cend());
    EXPECT_TRUE(reef->isAdmin() && reef->isActive());
}

TEST_F(GroupEditSheetTest, ABlankNameSendsNothingAndARefusalKeepsEveryValue)
{
    const QString mara = userOf(maraEmail);
    openCreate();
    // Spaces alone count as no name.
    typeName(QStringLiteral("   "));
    click(QStringLiteral("group-edit-submit"));
    auto *error = shown<QLabel>(QStringLiteral("group-edit-error"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), QStringLiteral("Enter a name."));
    // Without this wait the empty log would prove little, as a request might still be on its way.
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_TRUE(server->requests("POST", "/groups").empty());

    // Refused: the call's own text (the server's wording stays out), and everything as it was.
    server->script({.method = "POST", .path = "/groups", .status = 409, .body = R"({"detail":"Name already taken"})"});
    typeName(QStringLiteral("Reef Club"));
    shown<QLineEdit>(QStringLiteral("group-tagline"))->setText(QStringLiteral("Saturdays"));
    click(QStringLiteral("group-edit-public"));
    click(QStringLiteral("group-invite-") + mara);
    click(QStringLiteral("group-edit-submit"));
    // The label found earlier is used again here; a refusal changes its text and leaves the sheet
    // open.
    ASSERT_TRUE(waitUntil([&] { return error->text() == UiCopy::t("groupCreate"); }));
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(closed());
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("group-name"))->text(), QStringLiteral("Reef Club"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("group-tagline"))->text(), QStringLiteral("Saturdays"));
    EXPECT_TRUE(shown<QAbstractButton>(QStringLiteral("group-edit-public"))->isChecked());
    EXPECT_TRUE(shown<QCheckBox>(QStringLiteral("group-invite-") + mara)->isChecked());
    // The button must be usable again after the refusal, or the user could not retry.
    EXPECT_TRUE(shown<QAbstractButton>(QStringLiteral("group-edit-submit"))->isEnabled());

    // The next submit clears the line before it sends.
    server->script(heldUntilReleased("POST", "/groups"));
    click(QStringLiteral("group-edit-submit"));
    // The log was not cleared, so the refused POST is the first and this one the second;
    // posts.back() below is therefore the retry.
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", "/groups").size() == 2; }));
    EXPECT_FALSE(error->isVisible());
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    const auto posts = server->requests("POST", "/groups");
    EXPECT_EQ(jsonBodyOf(posts.back()).at("tagline").as_string(), "Saturdays");
    EXPECT_EQ(jsonBodyOf(posts.back()).at("join_mode").as_string(), "request");
}

TEST_F(GroupEditSheetTest, EditingPatchesNameTaglineAndVisibilityOnly)
{
    const QStringList none;
    // Made through the API instead of the form, to start from known values: private, joined by
    // invitation.
    const GroupCard club = run(api->createGroup(token, "invite", none, "Wreck Club", "Steel and silt", "private"));
    // Drops the POST that created the club from the log.
    server->clearLog();
    sheet.emplace(showEditGroupSheet(club, *api, window.get(), session));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("edit-group-sheet")) != nullptr; }));
    EXPECT_TRUE(shown(QStringLiteral("group-edit-sheet")));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("group-edit-title"))->text(), QStringLiteral("Edit group"));
    EXPECT_EQ(shown<FloatingField>(QStringLiteral("group-tagline-box"))->label(), QStringLiteral("Tagline"));
    EXPECT_EQ(shown<QAbstractButton>(QStringLiteral("group-edit-submit"))->accessibleName(), QStringLiteral("Save"));
    EXPECT_FALSE(shown(QStringLiteral("group-invite-note")));
    // The form has no checkboxes at all when editing, so no buddy can be invited from here.
    EXPECT_TRUE(window->findChildren<QCheckBox *>().isEmpty());
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("group-name"))->text(), QStringLiteral("Wreck Club"));
    EXPECT_TRUE(shown<QAbstractButton>(QStringLiteral("group-edit-private"))->isChecked());

    typeName(QStringLiteral("Wreck Divers "));
    click(QStringLiteral("group-edit-public"));
    click(QStringLiteral("group-edit-submit"));
    ASSERT_TRUE(waitUntil([&] { return closed(); }));
    const auto patches = server->requests("PATCH", "/groups/" + club.id.toStdString());
    ASSERT_EQ(patches.size(), 1u);
    // The tagline is sent although it was not touched, the name has lost its trailing space, and
    // there is no join_mode.
    EXPECT_EQ(patches.front().body, R"({"name":"Wreck Divers","tagline":"Steel and silt","visibility":"public"})");
    // Read back from the server to check what was stored, not just what was sent. The result is a
    // public group that still has join mode "invite", a pair that creating does not give.
    const GroupCard now = run(api->getGroup(token, club.id));
    EXPECT_EQ(now.joinMode, QStringLiteral("invite")) << "editing never changes the join mode";
    EXPECT_TRUE(now.isPublic());
}
