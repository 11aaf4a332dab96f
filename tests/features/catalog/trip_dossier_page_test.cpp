// The trip's dossier page driven through the window against the local
// server: its header and map from the trip's moments, a buddy's shared trip
// read-only, the slideshow hand-off, overlapping loads and editing.

#include "api/related_record_calls.h"
#include "data/format.h"
#include "features/catalog/trip_dossier_page.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "shell/shell_destinations.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/scoped_time_zone.h"
#include "support/ui_test.h"
#include "widgets/network_image_loader.h"
#include "widgets/overlay_host.h"
#include "widgets/trip_map_preview.h"

#include <boost/json.hpp>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

namespace bj = boost::json;

// Records the slideshows the page opens.
class RecordingDestinations final : public PlaceholderDestinations
{
public:
    // Stands in for the wizard: it notes the selection and finishes without opening a window, so
    // the page's call completes at once and the test can inspect what was handed over.
    QCoro::Task<void> openSlideshowWizard(QWidget *, HttpKestrovaneApi &, Session, SlideshowSelection s) override
    {
        slideshows.append(s);
        co_return;
    }
    QList<SlideshowSelection> slideshows;
};

// Builds a moment as the server would send it. Without a position both coordinate keys are left
// out rather than sent as null or 0, which would be a real place on the map.
bj::object momentJson(const std::string &id, const char *kind, const std::string &occurredAt,
    std::optional<std::pair<double, double>> position, const char *place = "Elphinstone")
{
    bj::object o{
        {"id", id}, {"kind", kind}, {"title", ""}, {"body", ""}, {"occurred_at", occurredAt}, {"place", place}};
    // A dive moment gets an id derived from its own, "m1" giving "dive-m1", so distinct moments
    // stand for distinct dives when the page counts them.
    if (std::string_view(kind) == "dive")
        o["dive_id"] = "dive-" + id;
    if (position) {
        o["latitude"] = position->first;
        o["longitude"] = position->second;
    }
    return o;
}

std::string momentsBody(const bj::array &items)
{
    // The total equals the number of items, so the answer describes a complete list with nothing
    // further to fetch.
    return bj::serialize(bj::object{{"items", items}, {"total", items.size()}});
}

class TripDossierPageTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        // The base class comes first because signing in and creating the trip below need its
        // server and api.
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        // Images cached by an earlier test would be served without a request, and the map test
        // waits for tile requests to reach the server.
        NetworkImageLoader::shared().clearCache();
        // The trip is created on the server rather than made up, so later requests for it, such as
        // saving an edit, find a record.
        trip = run(createCatalogGroup(
            *api, *session.accessToken, QStringLiteral("trip"), QStringLiteral("Egypt 2023"), NewCatalogGroup{}));
        host = showOverlayWindow(window, {1100, 900});
        ASSERT_TRUE(host);
        // Comes last so that signing in and creating the trip leave no trace in the log. The
        // signed-out test expects the log to be empty.
        server->clearLog();
    }

    void TearDown() override
    {
        // The window closes before the base class tears down, while the server and api its page
        // uses are still there.
        closeOverlayWindow(window);
        LocalServerTest::TearDown();
    }

    std::string momentsPath() const { return "/trips/" + trip.id.toStdString() + "/moments"; }

    // Answers queued for the same path are used in order, one per request. The overlapping-load
    // test depends on this to give the first load the slow answer. The delay is zero unless
    // stated.
    void scriptMoments(const bj::array &items, std::chrono::milliseconds delay = {})
    {
        server->script({.method = "GET",
            .path = momentsPath(),
            .status = 200,
            .body = momentsBody(items),
            .headers = {{"Content-Type", "application/json"}},
            .delay = delay});
    }

    // Starts the page's coroutine and returns once the page is visible, without waiting for its
    // data, so a test can act while the first load is still running. The result is null if no page
    // was found before the wait ran out, so callers check it.
    TripDossierPage *open(CatalogGroup shown, Session with, QList<DiveListItem> dives = {})
    {
        // The task is kept in a member because it has to outlive this function: it runs for as
        // long as the page is open.
        task.emplace(showTripDossierPage(
            window.get(), *api, std::move(with), std::move(shown), std::move(dives), &destinations));
        TripDossierPage *page = nullptr;
        waitUntil([&] { return (page = window->findChild<TripDossierPage *>()) && page->isVisible(); });
        return page;
    }

    TripDossierPage *openLoaded(CatalogGroup shown)
    {
        TripDossierPage *page = open(std::move(shown), session);
        EXPECT_TRUE(page);
        // Waits for idle requests as well as for the page's own loading flag, since the sharing
        // state is requested beside the moments and log checks could otherwise run too early.
        if (page)
            waitUntil([&] { return !page->loading() && nothingInFlight(); });
        return page;
    }

    // Looks a widget up by object name and gives null when there is none. Tests use this to tell a
    // widget that was not built from one that is merely hidden.
    template <typename T = QWidget> T *find(const char *key)
    {
        return window->findChild<T *>(QString::fromLatin1(key));
    }

    QString text(const char *key)
    {
        auto *label = find<QLabel>(key);
        // A missing label yields a visible marker instead of a crash, and cannot be mistaken for a
        // label with empty text.
        return label ? label->text() : QStringLiteral("(none)");
    }

    // False both for a hidden widget and for one that does not exist.
    bool showing(const char *key)
    {
        QWidget *widget = find(key);
        return widget && widget->isVisible();
    }

    // The click lands at a position in the window, so the widget must be visible, enabled and
    // scrolled into view first. A failed ASSERT here leaves this helper but not the calling test,
    // which runs on with the failure recorded.
    void press(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        ASSERT_TRUE(waitUntil([widget] { return widget->isVisible() && widget->isEnabled(); }));
        bringIntoView(widget);
        clickOn(window.get(), centreOf(window.get(), widget));
    }

    Session session;
    CatalogGroup trip;
    RecordingDestinations destinations;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    // Declared last and therefore destroyed first, before the window and the destinations that
    // were passed to it.
    std::optional<QCoro::Task<bool>> task;
};

} // namespace

TEST_F(TripDossierPageTest, MomentsMakeThePillsTheRangeAndTheDaysMap)
{
    const ScopedTimeZone zone("UTC0");
    scriptMoments(bj::array{
        momentJson("m1", "dive", "2023-05-02T09:00:00Z", std::make_pair(27.2, 33.9)),
        momentJson("m2", "dive", "2023-05-02T14:00:00Z", std::make_pair(27.21, 33.92), "Shark Reef"),
        momentJson("m3", "surface", "2023-05-05T18:00:00Z", std::make_pair(27.0, 34.3)),
        momentJson("m4", "dive", "2023-05-05T09:00:00Z", std::nullopt, " Elphinstone"),
    });
    TripDossierPage *page = openLoaded(trip);
    ASSERT_TRUE(page);
    EXPECT_TRUE(find("trip-dossier-page"));
    EXPECT_TRUE(find("trip-dossier-column"));
    EXPECT_EQ(text("trip-dossier-name"), QStringLiteral("Egypt 2023"));
    // m1, m2 and m4 are dives; m3 is above water and does not count.
    EXPECT_EQ(text("trip-dossier-dives"), QStringLiteral("3 dives"));
    // These dives have no site id to go by, so places are compared after trimming: " Elphinstone"
    // and "Elphinstone" are one site, and Shark Reef is the second.
    EXPECT_EQ(text("trip-dossier-sites"), QStringLiteral("2 sites"));
    // Counts the calendar days from 2 to 5 May inclusive, although moments exist on just two of
    // them.
    EXPECT_EQ(text("trip-dossier-days"), QStringLiteral("4 days"));
    EXPECT_TRUE(showing("trip-dossier-days"));
    EXPECT_EQ(text("trip-dossier-range"),
        formatDate(QDate(2023, 5, 2)) + QStringLiteral(" – ") + formatDate(QDate(2023, 5, 5)));
    EXPECT_FALSE(showing("trip-dossier-body-loading"));
    EXPECT_TRUE(showing("trip-dossier-edit"));
    EXPECT_TRUE(find("trip-journal-actions"));
    EXPECT_TRUE(find("trip-dossier-share"));
    EXPECT_TRUE(find<QPushButton>("trip-dossier-slideshow")->isEnabled());

    // The map: 220 high, every located moment a pin, the first day's bold,
    // centred on the day's first moment.
    TripMapPreview *map = page->map();
    ASSERT_TRUE(map && map->map());
    EXPECT_EQ(map->height(), 220);
    // Three pins for four moments, as m4 has no position.
    ASSERT_EQ(map->map()->pinWidgets().size(), 3);
    EXPECT_TRUE(map->map()->pinWidgets()[0]->pin().onSelectedDay);
    EXPECT_TRUE(map->map()->pinWidgets()[1]->pin().onSelectedDay);
    EXPECT_FALSE(map->map()->pinWidgets()[2]->pin().onSelectedDay);
    EXPECT_EQ(map->map()->centre(), (LatLng{27.2, 33.9}));
    // Tiles are requested asynchronously, so the loop below needs at least one in the log or it
    // would check nothing.
    ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", "/ArcGIS/rest/services/*").empty(); }));
    for (const localapi::LoggedRequest &request : server->requests("GET", "/ArcGIS/rest/services/*")) {
        EXPECT_NE(request.path.find("/World_Imagery/"), std::string::npos) << request.path;
        // Tile requests must not carry the diver's access token, which belongs to the api alone.
        EXPECT_FALSE(request.header("authorization"));
    }
    // The other day recentres the map.
    page->selectDay(1);
    // Day 1 is 5 May. Its earliest moment, m4, has no coordinates, so the map centres on m3, the
    // first one that has.
    EXPECT_EQ(map->map()->centre(), (LatLng{27.0, 34.3}));
    EXPECT_TRUE(map->map()->pinWidgets()[2]->pin().onSelectedDay);

    // Its sharing state was asked for beside the moments.
    EXPECT_EQ(server->requests("GET", "/trips/" + trip.id.toStdString() + "/journal-link").size(), 1u);
    EXPECT_EQ(server->requests("GET", "/trips/" + trip.id.toStdString() + "/viewers").size(), 1u);
}

TEST_F(TripDossierPageTest, WithoutLocatedMomentsTheMapSaysSo)
{
    scriptMoments(bj::array{momentJson("m1", "surface", "2023-05-02T09:00:00Z", std::nullopt)});
    TripDossierPage *page = openLoaded(trip);
    ASSERT_TRUE(page);
    EXPECT_EQ(text("trip-map-empty"), QStringLiteral("No sites with coordinates on this trip yet."));
    // No dives: the record's count, no days pill, no slideshow.
    EXPECT_EQ(text("trip-dossier-dives"), QStringLiteral("0 dives"));
    // The span is one day long, but the pill depends on the trip having dives, and this moment is
    // above water.
    EXPECT_FALSE(showing("trip-dossier-days"));
    EXPECT_FALSE(find<QPushButton>("trip-dossier-slideshow")->isEnabled());
    // The actions' hints: no dives yet, but a moment above water.
    EXPECT_TRUE(showing("trip-dossier-empty"));
    EXPECT_EQ(text("trip-dossier-empty"), QStringLiteral("Assign dives to this trip. Then you can share a slideshow."));
    // The moment above water keeps this second hint away, while the missing dives still bring up
    // the first.
    EXPECT_FALSE(showing("trip-journal-empty-surface"));
}

TEST_F(TripDossierPageTest, ASharedTripIsReadOnly)
{
    CatalogGroup shared;
    shared.id = QStringLiteral("buddy-trip-1");
    shared.kind = QStringLiteral("trip");
    shared.name = QStringLiteral("Anna's Bonaire");
    shared.shared = true;
    // The trip is not created on the server in this test, so its moments have to be scripted under
    // its id.
    server->script({.method = "GET",
        .path = "/trips/buddy-trip-1/moments",
        .status = 200,
        .body = momentsBody(bj::array{momentJson("m1", "dive", "2023-05-02T09:00:00Z", std::make_pair(12.1, -68.2))}),
        .headers = {{"Content-Type", "application/json"}}});
    TripDossierPage *page = openLoaded(shared);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->readOnly());
    EXPECT_EQ(text("trip-dossier-read-only"), QStringLiteral("You are viewing a shared trip."));
    EXPECT_TRUE(showing("trip-dossier-read-only"));
    // Its dive moment still counts.
    EXPECT_EQ(text("trip-dossier-dives"), QStringLiteral("1 dive"));
    // The trip has a dive, so it is the sharing and not an empty trip that disables the button.
    EXPECT_FALSE(find<QPushButton>("trip-dossier-slideshow")->isEnabled());
    // The editing and sharing controls are checked with find and not showing: on a shared trip
    // they must not be built at all.
    EXPECT_FALSE(find("trip-dossier-edit"));
    EXPECT_FALSE(find("trip-journal-actions"));
    EXPECT_FALSE(find("trip-dossier-share"));
    // The sharing state is the owner's business, so a read-only page must not even ask for it.
    EXPECT_TRUE(server->requests("GET", "/trips/buddy-trip-1/journal-link").empty());
    EXPECT_TRUE(server->requests("GET", "/trips/buddy-trip-1/viewers").empty());
    // The catalog refresh does not make it the diver's own.
    EXPECT_TRUE(page->trip().shared);
}

TEST_F(TripDossierPageTest, TheSlideshowOpensOnTheTripsShots)
{
    scriptMoments(bj::array{momentJson("m1", "dive", "2023-05-02T09:00:00Z", std::make_pair(27.2, 33.9))});
    TripDossierPage *page = openLoaded(trip);
    ASSERT_TRUE(page);
    EXPECT_EQ(find<QPushButton>("trip-dossier-slideshow")->text(), QStringLiteral("Slideshow"));
    press(find("trip-dossier-slideshow"));
    // The click starts the hand-off through the event loop, so the selection is awaited before it
    // is read.
    ASSERT_TRUE(waitUntil([&] { return !destinations.slideshows.isEmpty(); }));
    const SlideshowSelection &s = destinations.slideshows.first();
    EXPECT_EQ(s.tripId, trip.id);
    EXPECT_EQ(s.title, QStringLiteral("Egypt 2023"));
    EXPECT_TRUE(s.skipToShots);
}

TEST_F(TripDossierPageTest, OneSiteOnOneDaySaysSoInTheSingular)
{
    const ScopedTimeZone zone("UTC0");
    scriptMoments(bj::array{momentJson("m1", "dive", "2023-05-02T09:00:00Z", std::make_pair(27.2, 33.9))});
    ASSERT_TRUE(openLoaded(trip));
    EXPECT_EQ(text("trip-dossier-dives"), QStringLiteral("1 dive"));
    EXPECT_EQ(text("trip-dossier-sites"), QStringLiteral("1 site"));
    EXPECT_EQ(text("trip-dossier-days"), QStringLiteral("1 day"));
}

TEST_F(TripDossierPageTest, OnlyTheNewestOfTwoLoadsIsApplied)
{
    const ScopedTimeZone zone("UTC0");
    // The first load's answer arrives last and would show two days.
    scriptMoments(bj::array{momentJson("old1", "dive", "2023-05-02T09:00:00Z", std::make_pair(27.2, 33.9)),
                      momentJson("old2", "dive", "2023-05-05T09:00:00Z", std::make_pair(27.3, 33.9))},
        std::chrono::milliseconds(1500));
    scriptMoments(bj::array{momentJson("new1", "surface", "2023-06-01T09:00:00Z", std::make_pair(12.1, -68.2))});
    TripDossierPage *page = open(trip, session);
    ASSERT_TRUE(page);
    // The second load may start only after the first request has reached the server; otherwise the
    // two could swap answers and the delayed one would go to the newer load.
    ASSERT_TRUE(waitUntil([&] { return server->requests("GET", momentsPath()).size() == 1; }));
    std::optional<bool> second;
    // The page and the flag are parameters rather than captures: a coroutine keeps copies of its
    // parameters in its frame, whereas captures live in the lambda object.
    auto reload = [](TripDossierPage *p, std::optional<bool> *done) -> QCoro::Task<void> {
        co_await p->load();
        *done = true;
    };
    // Holding the task keeps the second load alive while the loop below turns.
    auto running = reload(page, &second);
    ASSERT_TRUE(waitUntil([&] { return second.has_value(); }));
    ASSERT_EQ(page->moments().size(), 1);
    EXPECT_EQ(page->moments().first().id, QStringLiteral("new1"));
    // The newest load settles the loading state, even if the older request is still waiting for
    // its answer.
    EXPECT_FALSE(page->loading());
    // Waits out the late answer and lets queued work run, then repeats the check. Without this the
    // test would end before the old answer had a chance to overwrite the new one.
    ASSERT_TRUE(waitUntil(nothingInFlight));
    settleQueued();
    ASSERT_EQ(page->moments().size(), 1);
    EXPECT_EQ(page->moments().first().id, QStringLiteral("new1"));
    // The late answer holds two dive moments, so applying it would show "2 dives" here.
    EXPECT_EQ(text("trip-dossier-dives"), QStringLiteral("0 dives"));
}

TEST_F(TripDossierPageTest, AReloadWithFewerDaysSelectsTheFirst)
{
    const ScopedTimeZone zone("UTC0");
    scriptMoments(bj::array{momentJson("a", "dive", "2023-05-02T09:00:00Z", std::make_pair(27.2, 33.9)),
        momentJson("b", "dive", "2023-05-05T09:00:00Z", std::make_pair(27.3, 33.9))});
    TripDossierPage *page = openLoaded(trip);
    ASSERT_TRUE(page);
    page->selectDay(1);
    EXPECT_EQ(page->selectedDay(), 1);
    scriptMoments(bj::array{momentJson("a", "dive", "2023-05-02T09:00:00Z", std::make_pair(27.2, 33.9))});
    run(page->load());
    // Index 1 no longer exists once a single day is left, so the selection returns to 0.
    EXPECT_EQ(page->selectedDay(), 0);
    // The map follows the reset: it had been centred on moment "b" at 27.3.
    EXPECT_EQ(page->map()->map()->centre(), (LatLng{27.2, 33.9}));
}

TEST_F(TripDossierPageTest, WithoutATokenItSaysNotSignedInAndAsksNothing)
{
    Session signedOut = session;
    // Only the token goes; the rest of the session stays as after signing in.
    signedOut.accessToken.reset();
    TripDossierPage *page = open(trip, signedOut);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return !page->loading(); }));
    EXPECT_EQ(text("trip-dossier-error"), QStringLiteral("Not signed in"));
    EXPECT_TRUE(showing("trip-dossier-error"));
    // The name comes from the trip handed to the page, so the header can be shown without a
    // request.
    EXPECT_EQ(text("trip-dossier-name"), QStringLiteral("Egypt 2023"));
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_TRUE(server->requestLog().empty());
}

TEST_F(TripDossierPageTest, EditingAndSavingReloadsTheTrip)
{
    TripDossierPage *page = openLoaded(trip);
    ASSERT_TRUE(page);
    // Opening the page has already loaded the moments, so the check after saving compares against
    // this count rather than against zero.
    const size_t loads = server->requests("GET", momentsPath()).size();
    press(find("trip-dossier-edit"));
    QLineEdit *name = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (name = find<QLineEdit>("trip-editor-name")) && name->isVisible(); }));
    name->setFocus();
    // Selecting the old name makes the typed text replace it instead of being added to it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Egypt 2024"));
    press(find("trip-editor-save"));
    ASSERT_TRUE(waitUntil([&] { return text("trip-dossier-name") == QStringLiteral("Egypt 2024"); }));
    EXPECT_GT(server->requests("GET", momentsPath()).size(), loads);
    // The label alone could have changed; this checks that the page's own record was replaced too.
    EXPECT_EQ(page->trip().name, QStringLiteral("Egypt 2024"));
}
