// The dive profile viewer over real HTTP against the local server: what it
// loads and what it leaves alone, the tissue switch, compare mode, segments
// and the sample card, clicked through the window.

#include "features/dive_edit/dive_profile_viewer.h"

#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/ui_test.h"
#include "widgets/dive_profile_chart.h"
#include "widgets/overlay_host.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Both paths carry the id d-77, which the tests pass as diveId. They serve to script answers and
// to count requests, so all three have to agree.
const char *kDive = "/dives/d-77";
const char *kProfiles = "/dives/d-77/profiles";

// Builds one profile with a sample every 300 s, at the surface first and last and at 20 m between.
// Pressure starts at 200 and falls by 30 a sample, so four samples give 200, 170, 140 and 110, and
// more than seven would go below zero. A null label becomes JSON null, and the bookmark at 300 s
// falls on the second sample.
std::string profileJson(const char *label, int position, int samples = 4)
{
    std::string points;
    for (int i = 0; i < samples; ++i) {
        const int depth = i == 0 || i == samples - 1 ? 0 : 20;
        points += (i ? "," : "") + std::string("{\"t\":") + std::to_string(i * 300) + ",\"d\":" + std::to_string(depth)
            + ",\"c\":24.5,\"p\":" + std::to_string(200 - i * 30) + "}";
    }
    return std::string("{\"dive_id\":\"d-77\",\"computer_id\":\"c") + std::to_string(position)
        + "\",\"label\":" + (label ? std::string("\"") + label + "\"" : std::string("null"))
        + ",\"position\":" + std::to_string(position) + ",\"sample_count\":" + std::to_string(samples) + ",\"points\":["
        + points + "],\"events\":[{\"t\":300,\"type\":\"bookmark\"}]}";
}

// The cylinders text goes into the answer as it stands, so it has to be a complete JSON array,
// "[]" for none.
std::string diveJson(const char *level, const std::string &cylinders)
{
    return std::string("{\"id\":\"d-77\",\"started_at\":\"2026-06-01T09:00:00Z\",\"log_level\":\"") + level
        + "\",\"tissue_model\":\"ZH-L16B\",\"cylinders\":" + cylinders + "}";
}

// Three samples at 0, 60 and 120 s with 12 m in the middle. The label, times and depths differ
// from what profileJson() builds, and no dive id is set.
DiveProfile givenProfile()
{
    DiveProfile profile;
    profile.label = QStringLiteral("Given");
    for (int i = 0; i < 3; ++i) {
        DiveProfilePoint point;
        point.t = i * 60;
        point.d = i == 1 ? 12 : 0;
        profile.points.append(point);
    }
    return profile;
}

} // namespace

// A test scripts the server's answers first, then calls open(), waits for loaded() when something
// is fetched, and reads the widgets by object name. Several tests open more than one viewer in the
// same window, so they close each and wait until viewer() is null before the next.
class DiveProfileViewerTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        // The base class goes first here and last in TearDown(), so the viewer's window is gone
        // before the server and client it used are taken down.
        SignedInServerTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(1000, 900);
        host = new OverlayHost(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        QTest::qWait(0);
        SignedInServerTest::TearDown();
    }

    // Tests that need another answer for a path they have already scripted call
    // server->clearScripts() before scripting it anew.
    void answer(const char *path, int status, std::string body)
    {
        localapi::ScriptedAnswer scripted;
        scripted.method = "GET";
        scripted.path = path;
        scripted.status = status;
        scripted.body = std::move(body);
        scripted.times = -1;
        server->script(scripted);
    }

    void open(DiveProfileViewerInputs inputs)
    {
        Session session;
        session.accessToken = token;
        task.emplace(showDiveProfileViewer(window.get(), *api, session, std::move(inputs)));
        // Waits for the viewer to be visible, not for its data. This lets a test close it while a
        // request is still under way; the others wait for loaded() themselves.
        ASSERT_TRUE(waitUntil([&] { return viewer() && viewer()->isVisible(); }));
    }
    DiveProfileViewer *viewer() const { return window->findChild<DiveProfileViewer *>(); }
    // False also when there is no viewer, so a wait on it can't succeed on a sheet that never
    // opened.
    bool loaded() const { return viewer() && !viewer()->isLoading(); }
    template <typename T = QWidget> T *find(const QString &key) const { return window->findChild<T *>(key); }
    // A missing widget and a hidden one both give false, as does one inside a hidden parent, so
    // callers needn't know whether the viewer removes a part or only hides it.
    bool shown(const QString &key) const
    {
        QWidget *widget = find(key);
        return widget && widget->isVisibleTo(window.get());
    }
    void click(const QString &key)
    {
        QWidget *widget = find(key);
        ASSERT_TRUE(widget) << key.toStdString();
        // Pending layout requests are handled first, since a widget just shown or moved would
        // otherwise be clicked at its old place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        clickOn(window.get(), centreOf(window.get(), widget));
    }
    // A press on the chart at a sample's time and depth.
    void pick(qint64 seconds, double depth)
    {
        auto *chart = find<DiveProfileChart>(QStringLiteral("dive-profile-chart"));
        ASSERT_TRUE(chart);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The position is worked out with the chart's own metrics class, from its current size and
        // profilesShown. That list must hold the profiles the chart is drawing, or the scales
        // differ and the press lands on another sample.
        const ProfileChartMetrics m = ProfileChartMetrics::of(false, true, profilesShown, 0, QSizeF(chart->size()));
        const QPoint at(int(std::lround(m.xForTime(double(seconds)))), int(std::lround(m.yForDepth(depth))));
        clickOn(window.get(), chart->mapTo(window.get(), at));
    }
    // Gives an empty string while the tile doesn't exist, so tests can poll it before the sample
    // card has been built.
    QString tileValue(const char *key) const
    {
        auto *label = find<QLabel>(QString::fromLatin1(key) + QStringLiteral("-value"));
        return label ? label->text() : QString();
    }
    size_t requestsTo(const char *path) const { return server->requests("GET", path).size(); }

    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    std::optional<QCoro::Task<void>> task;
    // Set by hand in the tests that press or hover on the chart; open() does not fill it.
    QList<DiveProfile> profilesShown;
};

TEST_F(DiveProfileViewerTest, GivenProfilesWithoutADiveSendNothing)
{
    open({.title = QStringLiteral("Blue Hole"), .profiles = QList<DiveProfile>{givenProfile()}});
    // Checked without a wait: with no dive id there is nothing to fetch, so the viewer has to be
    // ready as soon as it is visible.
    EXPECT_TRUE(loaded());
    EXPECT_TRUE(shown(QStringLiteral("dive-profile-chart")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dive-profile-title"))->text(), u"Blue Hole");
    // A request sent a little late would be missed by an immediate check, so the log is read only
    // after the client is idle.
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_TRUE(server->requestLog().empty());
    EXPECT_TRUE(shown(QStringLiteral("dive-profile-sample-hint")));
    EXPECT_FALSE(shown(QStringLiteral("dive-profile-tissue"))); // not known to be professional
    EXPECT_FALSE(shown(QStringLiteral("dive-profile-tissue-disclaimer")));
}

TEST_F(DiveProfileViewerTest, ProfessionalCallerWithAModelIsNotFetchedAgain)
{
    answer(kProfiles, 200, "[" + profileJson("Perdix", 0) + "]");
    answer(kDive, 200, diveJson("professional", "[]"));
    // With explorer set and a model given, only the profiles are requested. The dive is scripted
    // all the same, so an unwanted request for it would get an answer and be counted.
    open({.diveId = QStringLiteral("d-77"),
        .explorer = true,
        .o2Fraction = 0.32,
        .tissueModel = QStringLiteral("ZH-L16A")});
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    EXPECT_EQ(requestsTo(kProfiles), 1u);
    EXPECT_EQ(requestsTo(kDive), 0u);
    EXPECT_DOUBLE_EQ(viewer()->oxygenFraction(), 0.32);
    EXPECT_TRUE(shown(QStringLiteral("dive-profile-tissue")));
    EXPECT_TRUE(shown(QStringLiteral("dive-profile-tissue-disclaimer")));
}

TEST_F(DiveProfileViewerTest, LevelAndGasComeFromTheDive)
{
    // In the second case the cylinder at position 1 decides although it is listed last, and its 32
    // is read as a percentage, giving 0.32. The 0.5 passed to open() must not survive in any case:
    // without cylinders the fraction becomes 0.21.
    const struct
    {
        const char *level;
        std::string cylinders;
        double oxygen;
        bool tissue;
    } cases[] = {
        {"basic", "[]", 0.21, false},
        {"professional", R"([{"position":2,"gasmix":{"o2":0.5}},{"position":1,"gasmix":{"o2":32}}])", 0.32, true},
        {"professional", "[]", 0.21, true}, // air, whatever the caller passed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cylinders);
        // Removes the previous case's answers, so this case's level and cylinders are the ones
        // served.
        server->clearScripts();
        answer(kProfiles, 200, "[" + profileJson("Perdix", 0) + "]");
        answer(kDive, 200, diveJson(c.level, c.cylinders));
        open({.diveId = QStringLiteral("d-77"), .o2Fraction = 0.5});
        ASSERT_TRUE(waitUntil([&] { return loaded(); }));
        EXPECT_DOUBLE_EQ(viewer()->oxygenFraction(), c.oxygen);
        EXPECT_EQ(shown(QStringLiteral("dive-profile-tissue")), c.tissue);
        EXPECT_EQ(shown(QStringLiteral("dive-profile-tissue-disclaimer")), c.tissue);
        click(QStringLiteral("dive-profile-close"));
        ASSERT_TRUE(waitUntil([&] { return !viewer(); }));
    }
}

TEST_F(DiveProfileViewerTest, APointerMovedAlongTheCurveChangesOnlyTheMarkerAndTheValues)
{
    profilesShown = QList<DiveProfile>{givenProfile()};
    open({.title = QStringLiteral("Blue Hole"), .profiles = profilesShown});
    // The first press brings up the sample card, whose time label is remembered below to prove
    // that later samples reuse it.
    pick(0, 0);
    ASSERT_TRUE(waitUntil([&] { return tileValue("dive-profile-sample-time") == u"0:00"; }));
    auto *chart = find<DiveProfileChart>(QStringLiteral("dive-profile-chart"));
    QLabel *time = find<QLabel>(QStringLiteral("dive-profile-sample-time-value"));
    ASSERT_TRUE(chart && time);
    // Painting happens from the event loop, so the count is taken only after the curve has been
    // drawn at least once.
    ASSERT_TRUE(waitUntil([&] { return chart->basePaints() > 0; }));
    const int basePaints = chart->basePaints();

    // Hovering picks: the next sample's values show in the same card.
    const ProfileChartMetrics m = ProfileChartMetrics::of(false, true, profilesShown, 0, QSizeF(chart->size()));
    // Aims at the middle sample of givenProfile(), 60 s and 12 m. It maps the point as pick() does
    // but only moves the pointer, without a press.
    const QPoint at(int(std::lround(m.xForTime(60))), int(std::lround(m.yForDepth(12))));
    QTest::mouseMove(window->windowHandle(), chart->mapTo(window.get(), at));
    ASSERT_TRUE(waitUntil([&] { return tileValue("dive-profile-sample-time") == u"1:00"; }));
    EXPECT_EQ(find<QLabel>(QStringLiteral("dive-profile-sample-time-value")), time) << "the card is not built again";
    EXPECT_EQ(tileValue("dive-profile-sample-depth"), u"12.0 m");
    // repaint() paints at once, so a curve layer drawn anew would raise the count before the next
    // line reads it.
    chart->repaint();
    EXPECT_EQ(chart->basePaints(), basePaints) << "the curve's layer is kept";
    // With KESTROVANE_TEST_SHOTS set to a directory, the sheet as it shows now.
    if (const QString shots = qEnvironmentVariable("KESTROVANE_TEST_SHOTS"); !shots.isEmpty())
        window->grab().save(shots + QStringLiteral("/dive-profile-viewer.png"));
}

TEST_F(DiveProfileViewerTest, TissueTileAtTheSurfaceOfAnAirDive)
{
    answer(kProfiles, 200, "[" + profileJson("Perdix", 0) + "]");
    answer(kDive, 200, diveJson("professional", "[]"));
    open({.diveId = QStringLiteral("d-77")});
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    // Parsed from the same JSON the server sends, so pick() works with the same times and depths
    // as the chart.
    profilesShown = DiveProfile::listFromJson(QByteArray::fromStdString("[" + profileJson("Perdix", 0) + "]"));

    find<QCheckBox>(QStringLiteral("dive-profile-tissue-switch"))->click();
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-profile-tissue-overlay")); }));
    pick(0, 0);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-profile-sample")); }));
    EXPECT_EQ(tileValue("dive-profile-sample-time"), u"0:00");
    EXPECT_EQ(tileValue("dive-profile-sample-depth"), u"0.0 m");
    // ZH-L16B (the dive's model) at the surface on air: T16 leads at 58 %.
    EXPECT_EQ(tileValue("dive-profile-sample-tissue"), u"T16 · 58 %");
    EXPECT_EQ(tileValue("dive-profile-sample-pressure"), u"200 bar");
    // Read after the tissue tile has its value, so the count already includes the work for this
    // profile. Picking another sample may only look up the finished series, not compute it again.
    const int computed = viewer()->tissueComputations();
    pick(300, 20);
    ASSERT_TRUE(waitUntil([&] { return tileValue("dive-profile-sample-time") == u"5:00"; }));
    EXPECT_EQ(tileValue("dive-profile-sample-event"), u"bookmark");
    EXPECT_EQ(viewer()->tissueComputations(), computed); // same profile, same series
}

TEST_F(DiveProfileViewerTest, CompareHidesTheTissueLayerAndNamesEachCard)
{
    // The second profile has no label, so its segment is named from its position, 1 + 1, as
    // "Computer 2".
    answer(kProfiles, 200, "[" + profileJson("Perdix", 0) + "," + profileJson(nullptr, 1) + "]");
    answer(kDive, 200, diveJson("professional", "[]"));
    open({.diveId = QStringLiteral("d-77")});
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("dive-profile-segment-0"))->text(), u"Perdix");
    EXPECT_EQ(find<QPushButton>(QStringLiteral("dive-profile-segment-1"))->text(), u"Computer 2");

    find<QCheckBox>(QStringLiteral("dive-profile-tissue-switch"))->click();
    // Only the first profile is listed because, outside compare mode, the chart draws just the
    // selected segment.
    profilesShown = DiveProfile::listFromJson(QByteArray::fromStdString("[" + profileJson("Perdix", 0) + "]"));
    pick(300, 20);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-profile-sample-tissue")); }));

    click(QStringLiteral("dive-profile-compare"));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("dive-profile-tissue")); }));
    EXPECT_FALSE(shown(QStringLiteral("dive-profile-tissue-overlay")));
    // The tissue value was on the card a moment ago, so compare mode must take it off an already
    // picked sample, not only hide the switch.
    EXPECT_FALSE(shown(QStringLiteral("dive-profile-sample-tissue")));
    EXPECT_TRUE(shown(QStringLiteral("dive-profile-sample-card-0")));
    EXPECT_TRUE(shown(QStringLiteral("dive-profile-sample-card-1")));

    click(QStringLiteral("dive-profile-compare"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-profile-tissue")); }));
    // Leaving compare mode brings the switch back unchecked, though it was on before; the overlay
    // returns only when it is switched on again.
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("dive-profile-tissue-switch"))->isChecked());
    EXPECT_FALSE(shown(QStringLiteral("dive-profile-tissue-overlay")));
    EXPECT_FALSE(shown(QStringLiteral("dive-profile-sample-card-1")));
}

TEST_F(DiveProfileViewerTest, FailuresKeepWhatTheCallerGave)
{
    // A refused list keeps the given profiles; a dropped connection too.
    answer(kProfiles, 500, "{}");
    open({.diveId = QStringLiteral("d-77"), .profiles = QList<DiveProfile>{givenProfile()}});
    // Waiting for the request as well makes sure the refusal really took place, and that the chart
    // is not simply checked before anything was asked.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(kProfiles) == 1 && loaded(); }));
    EXPECT_TRUE(shown(QStringLiteral("dive-profile-chart")));
    click(QStringLiteral("dive-profile-close"));
    ASSERT_TRUE(waitUntil([&] { return !viewer(); }));

    server->clearScripts();
    localapi::ScriptedAnswer dropped;
    dropped.method = "GET";
    dropped.path = kProfiles;
    // No status or body is set, because the connection ends without an answer; loading must still
    // come to an end.
    dropped.drop = true;
    server->script(dropped);
    open({.diveId = QStringLiteral("d-77"), .profiles = QList<DiveProfile>{givenProfile()}});
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    EXPECT_TRUE(shown(QStringLiteral("dive-profile-chart")));
    click(QStringLiteral("dive-profile-close"));
    ASSERT_TRUE(waitUntil([&] { return !viewer(); }));

    // Closed before the answers arrive: nothing is touched afterwards.
    server->clearScripts();
    localapi::ScriptedAnswer held;
    held.method = "GET";
    held.path = kProfiles;
    held.hang = true;
    server->script(held);
    // The two rounds above have already left requests in the log, so the new one can only be
    // recognised by the count rising.
    const size_t sentBefore = requestsTo(kProfiles);
    open({.diveId = QStringLiteral("d-77")});
    // Closed without waiting for loaded(), which could not become true here while the server holds
    // the answer back.
    click(QStringLiteral("dive-profile-close"));
    ASSERT_TRUE(waitUntil([&] { return !viewer(); }));
    // Released only once it is there: a later request would be held again.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(kProfiles) > sentBefore; }));
    server->releaseHeld();
    // The held answer now arrives with the viewer gone, and the test ends only after the client
    // has dealt with it.
    ASSERT_TRUE(waitUntil(nothingInFlight));
}
