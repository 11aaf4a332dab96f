// The dive editor's site field in the real window against the local server,
// in both themes: searching and choosing a site, the new-site panel with its
// place search, typed coordinates, the device position and the site-info
// button's openers.

#include "features/dive_edit/site_field.h"

#include "api/http_api.h"
#include "data/location_source.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/screen_waits.h"
#include "support/test_destinations.h"
#include "widgets/editor_window_test.h"
#include "widgets/form_tiles.h"
#include "widgets/suggest_field.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A device position decided by the test.
class FakeLocation : public LocationSource
{
public:
    // Without a value this plays a device that has a location source but cannot find its position.
    // That is a different case from having no source, which a test sets up with an empty factory.
    explicit FakeLocation(std::optional<DeviceLocation> position)
        : m_position(position)
    { }
    // Available even when no position will come, so the GPS button is there and the failure shows
    // after pressing it.
    QCoro::Task<bool> isAvailable() override { co_return true; }
    QCoro::Task<std::optional<DeviceLocation>> current() override { co_return m_position; }

private:
    std::optional<DeviceLocation> m_position;
};

class SiteFieldTest : public EditorWindowTest
{
protected:
    // Hands out the fixture's own object, so a test can read afterwards which site an opener was
    // given.
    std::shared_ptr<ShellDestinations> destinations() override { return testDestinations; }

    void TearDown() override
    {
        // The factory is shared beyond this fixture, so a test that replaced it has to put the
        // desktop source back or later tests would get the fake one.
        locationSourceFactory() = [] { return std::make_shared<DesktopLocationSource>(); };
        EditorWindowTest::TearDown();
    }

    NewDivePage *open(QList<GlobeMarker> sites = {})
    {
        NewDiveOptions options;
        options.sites = sites;
        // saved stays empty while the page is open and gets its answer when the page ends; tests
        // that open several pages wait for it and reset it in between.
        opened.emplace(collectInto(showNewDivePage(*api, window.get(), window->session(), options), &saved));
        NewDivePage *editor = nullptr;
        // The page being visible is not enough: it must also have finished hydrating and loading
        // its lists, or a late answer could change the state under the test.
        const bool ok = waitUntil([&] {
            editor = shown<NewDivePage>(QStringLiteral("new-dive-page"));
            return editor && !editor->state().hydrating && !editor->state().listsLoading;
        });
        // ASSERT macros work only in functions returning void, so a failure is recorded here and
        // null returned; callers assert on the pointer.
        EXPECT_TRUE(ok);
        return ok ? editor : nullptr;
    }

    void press(QWidget *target) { clickInScroll(target); }

    // Replaces a line edit's whole text in one edit, as pasting over a selection does.
    void pasteInto(const QString &key, const QString &text)
    {
        auto *edit = shown<QLineEdit>(key);
        ASSERT_TRUE(edit) << key.toStdString();
        press(edit);
        QGuiApplication::clipboard()->setText(text);
        // Selecting everything makes the paste one change. Clearing the field first would be a
        // change of its own, and text that does not match the chosen site drops that site.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(edit->text(), text);
    }

    SuggestRow *row(const QString &key) { return shown<SuggestRow>(key); }

    std::shared_ptr<TestDestinations> testDestinations = std::make_shared<TestDestinations>();
    std::optional<bool> saved;
    std::optional<QCoro::Task<void>> opened;
};

TEST_P(SiteFieldTest, TypingOffersSitesAndChoosingFillsPositionPlaceAndAirTemperature)
{
    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    server->clearLog();
    typeInto(QStringLiteral("dive-location"), QStringLiteral("Thistle"));
    // One search after the typing settles, not one per key.
    ASSERT_TRUE(waitUntil([&] {
        for (SuggestRow *r : editor->siteRows()->siteField()->rows())
            if (r->title() == QStringLiteral("SS Thistlegorm"))
                return true;
        return false;
    }));
    // The diver's own site comes before the catalogue's.
    const auto thistlegorm = [&]() -> SuggestRow * {
        // Searches the current rows on every call. Rows are replaced when the list is rebuilt, so
        // a pointer must not be kept across a wait.
        for (SuggestRow *r : editor->siteRows()->siteField()->rows())
            if (r->title() == QStringLiteral("SS Thistlegorm"))
                return r;
        return nullptr;
    };
    // A late answer rebuilds the list: the row is taken once every answer is in.
    ASSERT_TRUE(waitUntil([&] { return thistlegorm() && thistlegorm()->isVisible() && nothingInFlight(); }));
    // Lets queued work run before the row is looked up for the press, so that the pointer belongs
    // to the final list.
    settleQueued();
    press(thistlegorm());
    // The site, its place line and the air temperature need not arrive together, so the wait
    // covers all three before anything is checked.
    ASSERT_TRUE(waitUntil([&] { return s.siteId && s.sitePlaceLine && !s.air.text().isEmpty(); }));
    // A missing position counts as 0 here and fails the comparison, instead of reading an empty
    // optional.
    EXPECT_NEAR(s.siteLat.value_or(0), 27.814, 1e-6);
    EXPECT_NEAR(s.siteLon.value_or(0), 33.921, 1e-6);
    EXPECT_TRUE(s.sitePlaceLine->contains(QStringLiteral("Red Sea")));
    EXPECT_TRUE(s.airSuggested);
    EXPECT_TRUE(shown(QStringLiteral("dive-location-info")));
    // Choosing a known site must not bring up the panel for a new one.
    EXPECT_FALSE(shown(QStringLiteral("extra-site-fields")));

    // Other capitals and blanks keep the site; other text drops it and its position.
    const QString id = *s.siteId;
    // Trimmed and without regard to case this equals "SS Thistlegorm", so the site stays. It is
    // pasted because typing would pass through beginnings such as "ss T", which drop the site on
    // the way.
    pasteInto(QStringLiteral("dive-location"), QStringLiteral("  ss THISTLEGORM "));
    EXPECT_EQ(s.siteId, id);
    EXPECT_TRUE(s.siteLat);
    // A mere beginning of the name is other text. The site and its position go without a wait, so
    // a dive cannot keep coordinates that no longer belong to its name.
    typeInto(QStringLiteral("dive-location"), QStringLiteral("SS Thistle"));
    EXPECT_FALSE(s.siteId);
    EXPECT_FALSE(s.siteLat);
    EXPECT_FALSE(s.siteLon);
    EXPECT_FALSE(shown(QStringLiteral("dive-location-info")));
    saveShot(QStringLiteral("site-field-search"));
}

TEST_P(SiteFieldTest, TypingAwayFromAChosenSiteDropsTheSitesPhotosAndKeepsPickedOnes)
{
    // An own site with one photo in its gallery.
    const std::string owner = server->userId(demoEmail);
    server->exec("INSERT INTO sites(id, owner_id, name, latitude, longitude, created_at) VALUES('site-photo-reef', '"
        + owner + "', 'Photo Reef', 12.1, -68.2, 1)");
    // The first 16 bytes are the PNG signature (8), a chunk length (4) and the chunk name IHDR
    // (4), followed by 64 filler bytes. The explicit length is needed because the literal contains
    // zero bytes, at which the string would otherwise end.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, 'p');
    const QString photo = QString::fromStdString(server->addMedia(owner, "image/png", png));
    run(api->attachMedia(token, QStringLiteral("site-photo-reef"), QStringLiteral("site"), photo));

    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    // Added before the site is chosen, so the picked file has index 0 and the site's photo gets
    // index 1. The origin, "pick" here and "site" there, tells the two apart.
    s.appendPickedMedia({PendingMedia{std::nullopt, QStringLiteral("mine.png"), QByteArray::fromStdString(png),
        QStringLiteral("image/png"), QStringLiteral("pick")}});

    typeInto(QStringLiteral("dive-location"), QStringLiteral("Photo Re"));
    const auto reef = [&]() -> SuggestRow * {
        for (SuggestRow *r : editor->siteRows()->siteField()->rows())
            if (r->title() == QStringLiteral("Photo Reef"))
                return r;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return reef() && reef()->isVisible() && nothingInFlight(); }));
    settleQueued();
    press(reef());
    // Two entries: the picked file and the photo that came with the reef.
    ASSERT_TRUE(waitUntil([&] { return s.pendingMedia.size() == 2; }));
    EXPECT_EQ(s.pendingMedia.at(1).sourceMediaId, photo);
    EXPECT_EQ(s.pendingMedia.at(1).origin, QStringLiteral("site"));

    // Another name: the reef's photo would otherwise be saved with this dive
    // and offered to the site the diver types now.
    typeInto(QStringLiteral("dive-location"), QStringLiteral("Salt Pier"));
    EXPECT_FALSE(s.siteId);
    // One entry is left and it is the picked one, so the clean-up goes by where a photo came from
    // and does not empty the list.
    ASSERT_EQ(s.pendingMedia.size(), 1);
    EXPECT_EQ(s.pendingMedia.at(0).fileName, QStringLiteral("mine.png"));
    EXPECT_EQ(s.totalMedia(), 1);
}

TEST_P(SiteFieldTest, LeavingTheFieldOpensTheNewSitePanelAndPlaceSearchPositionsIt)
{
    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();

    // Blanks only: leaving the field does nothing.
    QSignalSpy left(editor->siteRows()->siteField(), &SuggestField::focusLost);
    // Blanks give no site name. The spy is needed because nothing visible happens: its count shows
    // that the field has really been left before the missing panel is checked.
    typeInto(QStringLiteral("dive-location"), QStringLiteral("   "));
    press(shown(QStringLiteral("dive-depth")));
    ASSERT_TRUE(waitUntil([&] { return left.count() == 1; }));
    EXPECT_FALSE(s.newSite);

    server->clearLog();
    typeInto(QStringLiteral("dive-location"), QStringLiteral("Salt Pier"));
    press(shown(QStringLiteral("dive-depth")));
    // The spy counts from the start of the test, so the second time the field is left makes 2.
    ASSERT_TRUE(waitUntil([&] { return left.count() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("extra-site-fields")) != nullptr; }));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("dive-site-name"))->text(), QStringLiteral("Salt Pier"));
    // The panel was scrolled into view.
    auto *scroll = shown<QScrollArea>(QStringLiteral("dive-form-scroll"));
    ASSERT_TRUE(waitUntil([&] {
        // A rectangle of one pixel at the panel's top left corner, in the viewport's coordinates.
        // The panel may be taller than the view, so only its beginning has to be visible.
        const QRect panel(editor->siteRows()->panel()->mapTo(scroll->viewport(), QPoint(0, 0)), QSize(1, 1));
        return scroll->viewport()->rect().contains(panel.topLeft());
    }));

    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-geo-hit-0")) != nullptr; }));
    const auto searches = server->requests("GET", "/meteo/geocode");
    // Opening the panel searches once by itself, without a key press in it.
    ASSERT_EQ(searches.size(), 1u);
    // Region and country are still empty, so the query holds the bare name; compare the search
    // after a place has been chosen.
    EXPECT_EQ(searches[0].query, "q=Salt+Pier&count=3");
    press(shown(QStringLiteral("dive-geo-hit-0")));
    ASSERT_TRUE(waitUntil([&] { return s.siteCountryCode == QStringLiteral("BQ"); }));
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("dive-geo-hit-0"))->isChecked());
    // Coordinates have four decimals, and a western longitude keeps its minus sign in front of °E.
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-coords-label"))->text(),
        QStringLiteral("Chosen: 12.0840°N, -68.2840°E · geocode\nSalt Pier, Bonaire"));
    EXPECT_EQ(s.siteRegion.text(), QStringLiteral("Bonaire"));
    const std::optional<NewSite> draft = s.pendingNewSite();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->name, QStringLiteral("Salt Pier"));
    EXPECT_EQ(draft->countryCode, QStringLiteral("BQ"));
    EXPECT_EQ(draft->latitude, 12.084);
    saveShot(QStringLiteral("site-field-new-site"));
    window->resize(460, 800);
    // Delivers the pending layout requests now, so that the picture shows the narrow layout and
    // not the one before the resize.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    saveShot(QStringLiteral("site-field-new-site-narrow"));
    // Back to the wide window, so the following steps do not run in the narrow layout.
    window->resize(1000, 800);

    // Edits within 280 ms send one search for "name, region".
    server->clearLog();
    typeInto(QStringLiteral("dive-site-name"), QStringLiteral("Salt"));
    QTest::keyClicks(shown<QLineEdit>(QStringLiteral("dive-site-name")), QStringLiteral(" Pier"));
    ASSERT_TRUE(waitUntil([&] { return !s.geocoding && s.geocodeDone; }));
    // Longer than the 280 ms delay, so a second search still waiting to start would be in the log
    // by now.
    QTest::qWait(350);
    const auto again = server->requests("GET", "/meteo/geocode");
    ASSERT_EQ(again.size(), 1u);
    // Region and country come from the hit chosen earlier: "Bonaire" joins the name after a comma,
    // sent as %2C, and BQ limits the search.
    EXPECT_EQ(again[0].query, "q=Salt+Pier%2C+Bonaire&count=3&country_code=BQ");
    // The panel's name field writes back to the location field, so the two do not drift apart.
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("dive-location"))->text(), QStringLiteral("Salt Pier"));

    // No place found: the block says so.
    typeInto(QStringLiteral("dive-site-name"), QStringLiteral("Nowhere at all"));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-no-geocode")) != nullptr; }));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-no-geocode"))->text(),
        QStringLiteral("No geocode suggestion. Pick GPS or enter latitude and longitude."));
}

TEST_P(SiteFieldTest, TypedCoordinatesAreTakenOnlyWithinRange)
{
    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    DiveEditorState &s = editor->state();
    typeInto(QStringLiteral("dive-location"), QStringLiteral("Nowhere reef"));
    press(shown(QStringLiteral("dive-depth")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-site-lat")) != nullptr; }));

    // Just outside the range in each direction, then both limits, which are allowed, then a
    // decimal comma read as 12.084. The accepted position comes last because the country look-up
    // after the loop depends on it.
    const struct
    {
        const char *lat;
        const char *lon;
        std::optional<double> wantLat;
        std::optional<double> wantLon;
    } cases[] = {
        {"91", "10", std::nullopt, std::nullopt},
        {"10", "-181", std::nullopt, std::nullopt},
        {"90", "-180", 90.0, -180.0},
        {"12,084", "-68.284", 12.084, -68.284},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.lat) + " " + c.lon);
        // The longitude first, then the latitude but its last character:
        // only the last keystroke decides what the case checks.
        const QString lat = QString::fromLatin1(c.lat);
        // Emptied first, so that the longitude typed next is not paired with the latitude of the
        // previous case.
        typeInto(QStringLiteral("dive-site-lat"), QString());
        typeInto(QStringLiteral("dive-site-lon"), QString::fromLatin1(c.lon));
        // All but the last character: "91" first stands as "9", a valid latitude, and "12,084" as
        // "12,08".
        typeInto(QStringLiteral("dive-site-lat"), lat.chopped(1));
        // The look-ups of the earlier keystrokes answer first.
        ASSERT_TRUE(waitUntil(nothingInFlight));
        // Read after the earlier answers are in. A refused value must leave this position as it
        // was, neither cleared nor overwritten.
        const std::optional<double> latBefore = s.siteLat;
        const std::optional<double> lonBefore = s.siteLon;
        QTest::keyClicks(shown<QLineEdit>(QStringLiteral("dive-site-lat")), lat.right(1));
        // The field keeps what was typed.
        EXPECT_EQ(shown<QLineEdit>(QStringLiteral("dive-site-lat"))->text(), lat);
        EXPECT_EQ(s.siteLat, c.wantLat ? c.wantLat : latBefore);
        EXPECT_EQ(s.siteLon, c.wantLon ? c.wantLon : lonBefore);
        if (c.wantLat) {
            EXPECT_EQ(s.coordSource, QStringLiteral("manual"));
        }
    }
    // A typed position fills the country from the reverse look-up.
    ASSERT_TRUE(waitUntil([&] { return s.siteCountryCode == QStringLiteral("BQ"); }));
}

TEST_P(SiteFieldTest, GpsPositionAppliesOrSaysWhyNot)
{
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "position" : "none");
        const std::optional<DeviceLocation> position
            = found ? std::optional(DeviceLocation{12.1443, -68.2655}) : std::nullopt;
        // Set before the page opens, and with the position captured by value because the factory
        // outlives this round of the loop.
        locationSourceFactory() = [position] { return std::make_shared<FakeLocation>(position); };
        NewDivePage *editor = open();
        ASSERT_TRUE(editor);
        DiveEditorState &s = editor->state();
        typeInto(QStringLiteral("dive-location"), QStringLiteral("House reef"));
        press(shown(QStringLiteral("dive-depth")));
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-use-gps")) != nullptr; }));
        press(shown(QStringLiteral("dive-use-gps")));
        if (found) {
            ASSERT_TRUE(waitUntil([&] { return s.coordSource == QStringLiteral("gps"); }));
            EXPECT_EQ(s.siteLat, 12.1443);
            EXPECT_EQ(s.coordLabel, QStringLiteral("Current GPS position"));
            EXPECT_FALSE(s.sheetMessage);
        } else {
            // Without a position no coordinates will change, so the message is what the test waits
            // for.
            ASSERT_TRUE(waitUntil([&] { return s.sheetMessage.has_value(); }));
            EXPECT_EQ(
                *s.sheetMessage, QStringLiteral("GPS position could not be determined. Check location permission."));
            EXPECT_FALSE(s.siteLat);
        }
        click(shown(QStringLiteral("new-dive-close")));
        // Waits until the page has ended before the next round opens another. The reset keeps this
        // round's answer from ending the next wait early.
        ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
        saved.reset();
    }
    // Without a source the button is not there.
    locationSourceFactory() = {};
    NewDivePage *editor = open();
    ASSERT_TRUE(editor);
    typeInto(QStringLiteral("dive-location"), QStringLiteral("House reef"));
    press(shown(QStringLiteral("dive-depth")));
    // The latitude field proves that the panel is open, so the missing GPS button is not just a
    // missing panel.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-site-lat")) != nullptr; }));
    EXPECT_FALSE(shown(QStringLiteral("dive-use-gps")));
}

TEST_P(SiteFieldTest, InfoButtonOpensTheSiteEditorOrTheCatalogueCard)
{
    // An own site leads to the editor. The other two lead to the card, which has its own names for
    // the layers: "catalog" becomes "external" and "shared" becomes "other".
    const struct
    {
        const char *layer;
        bool card;
        const char *cardLayer;
    } cases[] = {{"own", false, ""}, {"catalog", true, "external"}, {"shared", true, "other"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.layer);
        GlobeMarkerFields marker;
        marker.siteId = QStringLiteral("marker-") + QString::fromLatin1(c.layer);
        marker.layer = QString::fromLatin1(c.layer);
        marker.label = QStringLiteral("Zzyzx Pinnacle ") + QString::fromLatin1(c.layer);
        marker.position = {12.2, -68.3};
        // Forgets what the previous round opened; otherwise the waits below would pass on an old
        // value.
        testDestinations->siteEditorSite.reset();
        testDestinations->siteCardSelection.reset();
        // The marker is handed to the page directly, so the site needs no row on the server to be
        // offered.
        NewDivePage *editor = open({marker});
        ASSERT_TRUE(editor);
        typeInto(QStringLiteral("dive-location"), QStringLiteral("Zzyzx"));
        SuggestRow *hit = nullptr;
        // Takes the row again on each poll and accepts it only when no answer is outstanding, as a
        // late one rebuilds the list.
        ASSERT_TRUE(waitUntil(
            [&] { return (hit = row(QStringLiteral("suggest-") + marker.siteId)) != nullptr && nothingInFlight(); }));
        press(hit);
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("dive-location-info")) != nullptr; }));
        auto *info = shown<QToolButton>(QStringLiteral("dive-location-info"));
        EXPECT_EQ(info->toolTip(), c.card ? QStringLiteral("More about this site") : QStringLiteral("Edit site"));
        press(info);
        if (c.card) {
            ASSERT_TRUE(waitUntil([&] { return testDestinations->siteCardSelection.has_value(); }));
            EXPECT_EQ(testDestinations->siteCardSelection->siteId, marker.siteId);
            EXPECT_EQ(testDestinations->siteCardSelection->layer, QString::fromLatin1(c.cardLayer));
            EXPECT_EQ(testDestinations->siteCardSelection->position.latitude, 12.2);
        } else {
            ASSERT_TRUE(waitUntil([&] { return testDestinations->siteEditorSite.has_value(); }));
            // The editor gets the marker's id and label, the same site that was chosen in the
            // list.
            EXPECT_EQ(testDestinations->siteEditorSite->id, marker.siteId);
            EXPECT_EQ(testDestinations->siteEditorSite->name, marker.label);
        }
        ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("placeholder-close")) != nullptr; }));
        click(shown(QStringLiteral("placeholder-close")));
        // openingSiteInfo stays set until the opened sheet is done. The page is closed only after
        // that, so the opener does not finish on a page that is going away.
        ASSERT_TRUE(waitUntil([&] { return !editor->state().openingSiteInfo; }));
        click(shown(QStringLiteral("new-dive-close")));
        ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
        saved.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, SiteFieldTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
