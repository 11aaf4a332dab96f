// The dive editor in the real window over the shell, against the local server,
// in both themes, as a diver opens it: what loading offers (the temperatures
// of the place, the last computer, the centres nearby, the hearts a dive
// holds), the save held back while the form still loads, copying the
// previous dive, and the order of the form's rows and groups in both layouts.

#include "features/dive_edit/new_dive_page.h"

#include "api/http_api.h"
#include "api/related_record_calls.h"
#include "api/site_detail.h"
#include "api/user_site.h"
#include "app_destinations.h"
#include "data/format.h"
#include "widgets/editor_window_test.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <boost/json.hpp>

#include <gtest/gtest.h>

namespace {

class DiveEditorLoadingTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    void SetUp() override
    {
        EditorWindowTest::SetUp();
        owner = server->userId(demoEmail);
    }

    // Opens the editor and, unless told not to, waits until it has loaded.
    NewDivePage *open(NewDiveOptions options = {}, bool waitForLoad = true)
    {
        const QString key = options.readOnly ? QStringLiteral("view-dive-page")
            : options.existingDiveId         ? QStringLiteral("edit-dive-page")
                                             : QStringLiteral("new-dive-page");
        opened.emplace(collectInto(showNewDivePage(*api, window.get(), window->session(), options), &saved));
        NewDivePage *editor = nullptr;
        const bool ok = waitUntil([&] {
            editor = shown<NewDivePage>(key);
            return editor
                && (!waitForLoad
                    || (!editor->state().hydrating && editor->state().previewLoaded && !editor->state().listsLoading));
        });
        EXPECT_TRUE(ok);
        return ok ? editor : nullptr;
    }

    void close()
    {
        click(shown(QStringLiteral("new-dive-close")));
        ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
        saved.reset();
    }

    // An own site at a position, with no weather of its own on record.
    QString site(const std::string &id, const std::string &name, double latitude, double longitude)
    {
        server->exec("INSERT INTO sites(id, owner_id, name, latitude, longitude, created_at) VALUES('" + id + "', '"
            + owner + "', '" + name + "', " + std::to_string(latitude) + ", " + std::to_string(longitude) + ", 1)");
        server->exec("INSERT INTO site_details(site_id, gallery_json) VALUES('" + id + "', '[]')");
        return QString::fromStdString(id);
    }

    DiveListItem dive(DiveDraft draft)
    {
        if (!draft.startedAt.isValid())
            draft.startedAt = QDateTime::currentDateTimeUtc().addDays(-2);
        if (!draft.durationS)
            draft.durationS = 2400;
        if (!draft.maxDepthM)
            draft.maxDepthM = 18.0;
        // The write goes through the outbox: the dive is the server's once posted.
        const size_t before = server->requests("POST", "/dives").size();
        const DiveListItem made = run(api->createDive(token, draft));
        EXPECT_TRUE(waitUntil([&] { return server->requests("POST", "/dives").size() > before; }));
        return made;
    }

    void press(QWidget *target) { clickInScroll(target); }

    int topIn(QWidget *widget, QWidget *form) const { return widget->mapTo(form, QPoint(0, 0)).y(); }

    std::string owner;
    std::optional<bool> saved;
    std::optional<QCoro::Task<void>> opened;
};

TEST_P(DiveEditorLoadingTest, ANewDiveAtAKnownSiteGetsItsTemperaturesAndTheLastComputer)
{
    DiveDraft previous;
    previous.logLevel = QStringLiteral("advanced");
    previous.computers.push_back(
        boost::json::object{{"source", "libdivecomputer"}, {"model", "Perdix 2"}, {"serial", "7F21A3"}});
    dive(previous);
    const QString reef = site("site-bonaire-reef", "Bonaire Reef", 12.084, -68.284);

    server->clearLog();
    NewDiveOptions options;
    options.siteId = reef;
    options.prefillFromSite = true;
    NewDivePage *editor = open(options);
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();

    // The place's weather, without the diver touching anything.
    ASSERT_TRUE(waitUntil([&] { return s.airSuggested && s.surfaceSuggested; }));
    EXPECT_FALSE(s.air.text().isEmpty());
    EXPECT_FALSE(s.surface.text().isEmpty());
    EXPECT_FALSE(server->requests("GET", "/meteo/air-temp").empty());
    // The computer of the last dive, while the level still hides its fields.
    ASSERT_TRUE(waitUntil([&] { return s.compModel.text() == QStringLiteral("Perdix 2"); }));
    EXPECT_EQ(s.compSerial.text(), QStringLiteral("7F21A3"));
    EXPECT_EQ(s.compSource.text(), QStringLiteral("libdivecomputer"));

    press(shown(QStringLiteral("dive-level-advanced")));
    auto *air = shown<QLineEdit>(QStringLiteral("dive-air"));
    ASSERT_TRUE(air);
    EXPECT_EQ(air->text(), s.air.text());
    EXPECT_TRUE(shown(QStringLiteral("dive-air-meteo")));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("dive-comp-model"))->text(), QStringLiteral("Perdix 2"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("dive-comp-serial"))->text(), QStringLiteral("7F21A3"));
    saveShot(QStringLiteral("dive-editor-suggestions-on-open"));
    close();
}

TEST_P(DiveEditorLoadingTest, ANewDiveStartedFromADemoSiteTakesItsDepthNotesAndTemperatures)
{
    server->seedDemoLogbook(demoEmail);
    QString blueHole;
    for (const UserSite &site : run(api->listMySites(token))) {
        if (site.name == QStringLiteral("Blue Hole Dahab"))
            blueHole = site.id;
    }
    ASSERT_FALSE(blueHole.isEmpty());
    const SiteDetail site = run(api->getSite(token, blueHole));
    ASSERT_TRUE(site.depthMeanM && site.catalog && site.catalog->notes && site.conditions);

    NewDiveOptions options;
    options.siteId = blueHole;
    options.prefillFromSite = true;
    NewDivePage *editor = open(options);
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    ASSERT_TRUE(waitUntil([&] { return !s.depth.text().isEmpty() && !s.air.text().isEmpty(); }));
    EXPECT_EQ(s.siteQuery.text(), QStringLiteral("Blue Hole Dahab"));
    EXPECT_EQ(s.depth.text(), formatInputDecimal(*site.depthMeanM, 1)) << "the site's mean depth, in metres";
    EXPECT_EQ(s.notes.text(), site.catalog->notes->trimmed().left(800));
    EXPECT_FALSE(s.surface.text().isEmpty());
    close();
}

TEST_P(DiveEditorLoadingTest, SaveWaitsUntilTheFormHasLoaded)
{
    // The preview never answers: the core stage is still loading.
    localapi::ScriptedAnswer held;
    held.method = "GET";
    held.path = "/dives/preview";
    held.hang = true;
    server->script(held);
    NewDivePage *editor = open({}, false);
    ASSERT_TRUE(editor);
    auto *save = shown<QAbstractButton>(QStringLiteral("dive-save"));
    ASSERT_TRUE(save);
    ASSERT_TRUE(waitUntil([&] { return server->requests("GET", "/dives/preview").size() == 1u; }));
    EXPECT_TRUE(editor->state().hydrating);
    EXPECT_FALSE(save->isEnabled());
    click(save);
    EXPECT_TRUE(server->requests("POST", "/dives").empty());
    EXPECT_FALSE(editor->state().saving);
    close();

    // Loaded, the same button saves.
    server->clearScripts();
    editor = open();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(shown<QAbstractButton>(QStringLiteral("dive-save"))->isEnabled());
    close();
}

TEST_P(DiveEditorLoadingTest, ADefaultLevelArrivingDuringASaveLeavesTheSaveAtOneLevel)
{
    server->exec("UPDATE users SET default_log_level = 'advanced' WHERE id = '" + owner + "'");
    server->clearLog();
    // The diver's default level is still on its way when the form is filled in.
    server->script(heldUntilReleased("GET", "/me/profile"));
    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    ASSERT_TRUE(waitUntil([&] { return server->requests("GET", "/me/profile").size() == 1u; }));
    ASSERT_EQ(s.level, QStringLiteral("basic"));
    typeInto(QStringLiteral("dive-location"), QStringLiteral("Quiet Cove"));
    typeInto(QStringLiteral("dive-depth"), QStringLiteral("21"));
    typeInto(QStringLiteral("dive-duration"), QStringLiteral("48"));

    // The save waits for its new site when the default level comes in, then
    // for its dive.
    server->script(heldUntilReleased("POST", "/sites"));
    server->script(heldUntilReleased("POST", "/dives"));
    press(shown(QStringLiteral("dive-save")));
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", "/sites").size() == 1u; }));
    ASSERT_TRUE(s.saving);
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] {
        return server->requests("POST", "/dives").size() == 1u && HttpClient::requestsInFlightEverywhere() == 1;
    })) << "the default level's answer did not arrive while the save waited";
    EXPECT_TRUE(s.saving);
    EXPECT_EQ(s.level, QStringLiteral("basic")) << "the level changed while the save ran";
    EXPECT_TRUE(shown<QAbstractButton>(QStringLiteral("dive-level-basic"))->isChecked());
    server->releaseHeld();
    // The diver has linked buddies: the stored dive is offered to them first.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("share-targets-skip")) != nullptr; }));
    click(shown(QStringLiteral("share-targets-skip")));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    saved.reset();

    // One level's dive: the level the form showed, none of a richer level's
    // members, and that level kept as the next dive's default.
    const auto posted = server->requests("POST", "/dives");
    ASSERT_EQ(posted.size(), 1u);
    const boost::json::object body = jsonBodyOf(posted.front());
    EXPECT_EQ(body.at("log_level").as_string(), "basic");
    for (const char *member : {"mean_depth_m", "current", "weather", "sea_state", "visibility_ver_m", "tissue_model",
             "water_temp_c", "air_temp_c", "rating"}) {
        const boost::json::value *value = body.if_contains(member);
        EXPECT_TRUE(!value || value->is_null()) << member;
    }
    const auto remembered = server->requests("PATCH", "/me/profile");
    ASSERT_FALSE(remembered.empty());
    EXPECT_EQ(jsonBodyOf(remembered.back()).at("default_log_level").as_string(), "basic");
}

TEST_P(DiveEditorLoadingTest, AnOpenedDiveShowsTheHeartsItHolds)
{
    const DiveListItem hearted = dive({});
    for (const char *email : {"ana@example.test", "ben@example.test", "cas@example.test"}) {
        const std::string user = server->createUser(email, "a long enough password");
        server->exec(
            "INSERT INTO dive_hearts(dive_id, user_id) VALUES('" + hearted.id.toStdString() + "', '" + user + "')");
    }
    // The row the editor opens from says nothing of them: they come from the dive itself.
    DiveListItem seed = hearted;
    seed.heartCount = 0;
    seed.hearted = false;

    NewDiveOptions view;
    view.existingDiveId = hearted.id;
    view.seed = seed;
    view.readOnly = true;
    NewDivePage *viewer = open(view);
    ASSERT_TRUE(viewer);
    auto *heart = shown<QToolButton>(QStringLiteral("view-dive-heart"));
    ASSERT_TRUE(heart);
    ASSERT_TRUE(waitUntil([&] { return viewer->state().heartCount == 3; }));
    EXPECT_EQ(heart->toolTip(), QStringLiteral("3 hearts"));
    EXPECT_FALSE(viewer->state().hearted);
    close();

    NewDiveOptions edit;
    edit.existingDiveId = hearted.id;
    edit.seed = seed;
    ASSERT_TRUE(open(edit));
    auto *names = shown<QLabel>(QStringLiteral("dive-heart-names"));
    ASSERT_TRUE(names);
    EXPECT_TRUE(
        names->text().endsWith(QStringLiteral("Hearts from ana@example.test, ben@example.test, cas@example.test")))
        << names->text().toStdString();
    close();
}

TEST_P(DiveEditorLoadingTest, ADiveWhosePositionComesFromItsSiteRecordAsksForCentresNearby)
{
    // The dive names the site, not its position; the site record comes after
    // the first look-up of the centres nearby has run without one.
    DiveDraft draft;
    draft.siteId = site("site-late-reef", "Late Reef", 12.084, -68.284);
    const DiveListItem stored = dive(draft);
    localapi::ScriptedAnswer slow;
    slow.method = "GET";
    slow.path = "/sites/site-late-reef";
    slow.delay = std::chrono::milliseconds(900);
    server->script(slow);
    server->clearLog();

    NewDiveOptions options;
    options.existingDiveId = stored.id;
    options.seed = stored;
    NewDivePage *editor = open(options);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitUntil([&] { return editor->state().siteLat.has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", "/operators/directory/nearby").empty(); }));
    const auto asked = server->requests("GET", "/operators/directory/nearby");
    EXPECT_NE(asked.front().query.find("lat=12.08"), std::string::npos) << asked.front().query;
    close();
}

TEST_P(DiveEditorLoadingTest, CopyingThePreviousDiveTakesItsCentreAndPlaceWhole)
{
    const QString reef = site("site-copy-reef", "Copy Reef", 12.084, -68.284);
    const NamedEntity centre = run(createOperator(
        *api, token, QString(), QStringLiteral("Kralendijk"), QStringLiteral("BQ"), QStringLiteral("Reef Divers")));
    DiveDraft previous;
    previous.siteId = reef;
    previous.operatorId = centre.id;
    dive(previous);

    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    ASSERT_TRUE(s.canCopyPrevious());
    press(shown(QStringLiteral("dive-level-advanced")));
    // Half a new site and half a new centre typed before copying.
    s.siteQuery.setText(QStringLiteral("Nowhere reef"));
    s.confirmNewSite();
    // Half a position: no coordinates are taken from it yet.
    s.siteLatText.setText(QStringLiteral("1.5"));
    s.operatorQuery.setText(QStringLiteral("Blue Lagoon"));
    s.createOperatorDraft();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("extra-operator-fields")) != nullptr; }));
    server->clearLog();

    press(shown(QStringLiteral("dive-copy-previous")));
    EXPECT_EQ(s.siteId, reef);
    EXPECT_EQ(s.operatorId, centre.id);
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("dive-location"))->text(), QStringLiteral("Copy Reef"));
    // The panels close and keep nothing of the typed site and centre.
    EXPECT_FALSE(s.newOperator);
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("extra-operator-fields")); }));
    EXPECT_FALSE(shown(QStringLiteral("extra-site-fields")));
    for (const EditorText *text :
        {&s.siteName, &s.siteCountry, &s.siteRegion, &s.siteWater, &s.siteLatText, &s.siteLonText})
        EXPECT_TRUE(text->text().isEmpty());
    // The copied place brings its weather and the centres nearby.
    ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", "/meteo/air-temp").empty(); }));
    ASSERT_TRUE(waitUntil([&] { return s.airSuggested; }));
    ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", "/operators/directory/nearby").empty(); }));
    close();
}

TEST_P(DiveEditorLoadingTest, FormRowsAndGroupsFollowTheirOrderInBothLayouts)
{
    dive({}); // so that the copy button shows
    for (const int width : {1000, 1200}) {
        SCOPED_TRACE(width);
        window->resize(width, 800);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        NewDivePage *editor = open();
        ASSERT_TRUE(editor);
        press(shown(QStringLiteral("dive-level-advanced")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget *form = shown(QStringLiteral("dive-form"));
        ASSERT_TRUE(form);
        // The dive group, top to bottom.
        const QStringList rows = {QStringLiteral("dive-number"), QStringLiteral("dive-copy-previous"),
            QStringLiteral("dive-entry-units-toggle"), QStringLiteral("dive-trip"), QStringLiteral("dive-location"),
            QStringLiteral("dive-when"), QStringLiteral("dive-depth"), QStringLiteral("dive-stop"),
            QStringLiteral("dive-computer-import"), QStringLiteral("dive-repetitive")};
        QWidget *group = shown(QStringLiteral("dive-group"));
        ASSERT_TRUE(group);
        int above = -1;
        for (const QString &key : rows) {
            QWidget *row = shown(key);
            ASSERT_TRUE(row) << key.toStdString();
            EXPECT_TRUE(group->isAncestorOf(row)) << key.toStdString();
            const int top = topIn(row, form);
            EXPECT_GT(top, above) << key.toStdString();
            above = top;
        }
        // The groups: the photos follow the buddies in the narrow layout and
        // live in the pane beside the form in the wide one.
        QStringList groups
            = {QStringLiteral("dive-group"), QStringLiteral("dive-buddy-group"), QStringLiteral("dive-media-group"),
                QStringLiteral("dive-notes-group"), QStringLiteral("dive-conditions-group"),
                QStringLiteral("dive-equipment-group"), QStringLiteral("dive-privacy-group")};
        const bool wide = width >= 1100;
        EXPECT_EQ(editor->isWide(), wide);
        if (wide) {
            groups.removeOne(QStringLiteral("dive-media-group"));
            EXPECT_FALSE(shown(QStringLiteral("dive-media-group")));
            EXPECT_TRUE(shown(QStringLiteral("dive-media-pane")));
        }
        above = -1;
        for (const QString &key : std::as_const(groups)) {
            QWidget *widget = shown(key);
            ASSERT_TRUE(widget) << key.toStdString();
            const int top = topIn(widget, form);
            EXPECT_GT(top, above) << key.toStdString();
            above = top;
        }
        // The units fold: its title, what is in effect, and its two switches.
        EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-entry-units-title"))->text(), QStringLiteral("Units"));
        EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-entry-units-summary"))->text(), QStringLiteral("m · °C"));
        EXPECT_FALSE(shown(QStringLiteral("dive-entry-units")));
        press(shown(QStringLiteral("dive-entry-units-toggle")));
        auto *units = shown<QCheckBox>(QStringLiteral("dive-entry-units"));
        auto *temp = shown<QCheckBox>(QStringLiteral("dive-entry-temp"));
        ASSERT_TRUE(units && temp);
        EXPECT_EQ(units->text(), QStringLiteral("Input units"));
        EXPECT_EQ(temp->text(), QStringLiteral("Input temperature"));
        saveShot(wide ? QStringLiteral("dive-editor-wide") : QStringLiteral("dive-editor-narrow"));
        press(shown(QStringLiteral("dive-entry-units-toggle")));
        close();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Themes, DiveEditorLoadingTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
