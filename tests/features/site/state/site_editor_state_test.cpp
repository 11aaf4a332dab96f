// The site editor's form on the state itself, over real HTTP against the
// local server with a hand-driven clock: the ways of setting the position,
// the place search's debounce and generations, the country, copying another
// site, and what counts as an edit of the user.

#include "features/site/state/site_editor_state.h"

#include "api/http_api.h"
#include "data/location_source.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/wait_until.h"

#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Drives SiteEditorState as its form would: a test builds an editor, hands it typed or picked
// input, then reads its public fields and the requests the local server logged. Debounce delays
// run on a FakeClock that moves only through advance(), while HTTP answers arrive in real time, so
// a test advances past the delay first and then waits with settle(). Scripted answers must be
// queued before the request they are meant for. Clearing the server log before an action makes the
// counts after it speak of that action alone.
localapi::ScriptedAnswer siteAnswer(std::string path, std::string body, std::chrono::milliseconds delay = {})
{
    localapi::ScriptedAnswer a;
    a.method = "GET";
    a.path = std::move(path);
    a.status = 200;
    a.body = std::move(body);
    // Holds the answer back in real time, which lets an earlier request be answered after a later
    // one.
    a.delay = delay;
    return a;
}

// Reports a location source that is available but finds no position, so the failure of a GPS
// request can be told apart from a device without GPS.
class NoFix : public LocationSource
{
public:
    QCoro::Task<bool> isAvailable() override { co_return true; }
    QCoro::Task<std::optional<DeviceLocation>> current() override { co_return std::nullopt; }
};

// Position and country are the same for all markers made here, so a test that copies from one can
// expect the code CW.
GlobeMarker marker(const QString &id, const QString &label, const QString &layer)
{
    GlobeMarkerFields fields;
    fields.siteId = id;
    fields.label = label;
    fields.layer = layer;
    fields.position = {12.1, -68.2};
    fields.countryCode = QStringLiteral("CW");
    return GlobeMarker(std::move(fields));
}

NamedEntity entityHit(const QString &id, const QString &name)
{
    NamedEntity e;
    e.id = id;
    e.name = name;
    e.source = QStringLiteral("own");
    return e;
}

// Signs in before each test and keeps the session as a member, so a test can take the token away
// before it builds its editor.
class SiteEditorStateTest : public SignedInServerTest
{
protected:
    void SetUp() override
    {
        SignedInServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        session.accessToken = token;
    }

    // Without an existing site the editor is for a new one. start() is already called here, so
    // with an existing site a test waits for loading to end before it relies on loaded fields or
    // counts requests.
    std::unique_ptr<SiteEditorState> editor(std::optional<UserSite> existing = std::nullopt, bool stepping = false,
        QList<GlobeMarker> markers = {}, std::shared_ptr<LocationSource> location = nullptr)
    {
        auto state = std::make_unique<SiteEditorState>(
            *api, session, std::move(markers), std::move(existing), stepping, clock);
        state->start(std::move(location));
        return state;
    }

    // Finds one of the signed-in user's sites by name. An unknown name marks the test as failed
    // but does not stop it: the caller goes on with a default UserSite.
    UserSite ownSite(const QString &name)
    {
        const QList<UserSite> sites = run(api->listMySites(token));
        for (const UserSite &site : sites) {
            if (site.name == name)
                return site;
        }
        ADD_FAILURE() << "no site " << name.toStdString();
        return {};
    }

    // Runs the event loop until the condition holds, for 20 seconds at most, and returns false on
    // a timeout, which is why callers assert the result. It does not move the FakeClock.
    static bool settle(const std::function<bool()> &done) { return QTest::qWaitFor(done, 20000); }

    Session session;
    FakeClock clock;
};

// A text that holds a whole pair is split and rewritten with five decimals, while a number typed
// into its own field stays as typed. The line below the fields uses four decimals and names the
// source, manual or paste.
TEST_F(SiteEditorStateTest, CoordinatesFromTypingPastingAndTheClipboard)
{
    struct Case
    {
        const char *what;
        std::function<void(SiteEditorState &)> act;
        std::optional<double> lat;
        std::optional<double> lon;
        QString latText;
        QString lonText;
        QString pasteText;
        QString line;
        std::optional<QString> error;
    };
    const QList<Case> cases = {
        {"a pair typed into latitude", [](SiteEditorState &s) { s.onLatEdited(QStringLiteral("52.37, 4.89")); }, 52.37,
            4.89, QStringLiteral("52.37000"), QStringLiteral("4.89000"), QString(),
            QStringLiteral("Chosen: 52.3700°N, 4.8900°E · manual"), std::nullopt},
        {"out of range",
            [](SiteEditorState &s) {
                // Latitude 91 is out of range, so neither coordinate is set although longitude 5
                // is valid. Both texts stay for the user to correct.
                s.onLatEdited(QStringLiteral("91"));
                s.onLonEdited(QStringLiteral("5"));
            },
            std::nullopt, std::nullopt, QStringLiteral("91"), QStringLiteral("5"), QString(), QString(), std::nullopt},
        {"the bounds, kept as typed",
            [](SiteEditorState &s) {
                // Both bounds are part of the range. The line keeps the minus sign with °E instead
                // of switching to west.
                s.onLatEdited(QStringLiteral("90"));
                s.onLonEdited(QStringLiteral("-180"));
            },
            90.0, -180.0, QStringLiteral("90"), QStringLiteral("-180"), QString(),
            QStringLiteral("Chosen: 90.0000°N, -180.0000°E · manual"), std::nullopt},
        {"a map link pasted",
            [](SiteEditorState &s) {
                // The pair after the @ is taken and the zoom 15z ignored; the paste field then
                // shows the pair instead of the link.
                s.onPasteEdited(QStringLiteral("https://www.google.com/maps/place/Reef/@52.3702,4.8952,15z"));
            },
            52.3702, 4.8952, QStringLiteral("52.37020"), QStringLiteral("4.89520"), QStringLiteral("52.37020, 4.89520"),
            QStringLiteral("Chosen: 52.3702°N, 4.8952°E · paste"), std::nullopt},
        {"an empty clipboard", [](SiteEditorState &s) { s.pasteFromClipboard(QString()); }, std::nullopt, std::nullopt,
            QString(), QString(), QString(), QString(), QStringLiteral("No valid coordinates on the clipboard")},
        {"a clipboard pair", [](SiteEditorState &s) { s.pasteFromClipboard(QStringLiteral("  12.1, -68.25 ")); }, 12.1,
            -68.25, QStringLiteral("12.10000"), QStringLiteral("-68.25000"), QStringLiteral("12.10000, -68.25000"),
            QStringLiteral("Chosen: 12.1000°N, -68.2500°E · paste"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new editor for each row: invalid input keeps an earlier position, so a shared editor
        // would carry coordinates from one row into the next.
        auto s = editor();
        c.act(*s);
        EXPECT_EQ(s->latitude, c.lat);
        EXPECT_EQ(s->longitude, c.lon);
        EXPECT_EQ(s->latText.text(), c.latText);
        EXPECT_EQ(s->lonText.text(), c.lonText);
        EXPECT_EQ(s->paste.text(), c.pasteText);
        EXPECT_EQ(s->chosenCoordsText(), c.line);
        EXPECT_EQ(s->error, c.error);
    }
}

TEST_F(SiteEditorStateTest, AnInvalidTypedPositionKeepsTheLastValidOne)
{
    auto s = editor();
    s->onLatEdited(QStringLiteral("12.5"));
    s->onLonEdited(QStringLiteral("-68"));
    ASSERT_EQ(s->latitude, 12.5);
    // From here text and position differ: the field shows 91 while the position stays 12.5, -68.
    // Code that needs the position must read latitude and longitude, not the texts.
    s->onLatEdited(QStringLiteral("91"));
    EXPECT_EQ(s->latitude, 12.5);
    EXPECT_EQ(s->longitude, -68.0);
    EXPECT_EQ(s->latText.text(), QStringLiteral("91"));
}

TEST_F(SiteEditorStateTest, NoGpsFixShowsTheLineInTheBoundLanguage)
{
    const struct
    {
        const char *language;
        const char *error;
    } cases[] = {
        {"nl", "GPS-positie kon niet worden bepaald."},
        {"en", "GPS position could not be determined."},
        {"de", "GPS-Position konnte nicht ermittelt werden."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        // Bound before the editor is built and the lookup fails, so the error text comes out in
        // the row's language.
        UiCopy::bind(QString::fromLatin1(c.language));
        auto s = editor(std::nullopt, false, {}, std::make_shared<NoFix>());
        // Availability is asked for asynchronously once the editor starts, so useGps() has to wait
        // until the answer is in.
        ASSERT_TRUE(settle([&] { return s->gpsAvailable; }));
        run(s->useGps());
        EXPECT_FALSE(s->locating);
        EXPECT_EQ(s->error, QString::fromUtf8(c.error));
        EXPECT_FALSE(s->latitude);
    }
    UiCopy::bind(QStringLiteral("en"));
}

// Each edit restarts a 280 ms wait. The names come at 0, 100 and 200 ms, so at 479 ms nothing has
// been sent and at 480 ms one request goes out, with the last name.
TEST_F(SiteEditorStateTest, PlaceSearchWaitsForQuietAndSendsTheLastName)
{
    auto s = editor();
    server->clearLog();
    s->onNameEdited(QStringLiteral("Zee"));
    clock.advance(100ms);
    s->onNameEdited(QStringLiteral("Zeeland"));
    clock.advance(100ms);
    s->onNameEdited(QStringLiteral("Zeelandbrug"));
    clock.advance(279ms);
    EXPECT_TRUE(server->requests("GET", "/meteo/geocode").empty());
    // The flag is already set during the quiet time, before any request exists. It spans both the
    // wait and the request, so waiting for it to clear covers the whole search.
    EXPECT_TRUE(s->geocoding);
    clock.advance(1ms);
    ASSERT_TRUE(settle([&] { return !s->geocoding; }));
    const auto sent = server->requests("GET", "/meteo/geocode");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].query.find("q=Zeelandbrug"), std::string::npos);
    EXPECT_EQ(sent[0].query.find("country_code"), std::string::npos);

    // An empty name sends nothing, whatever the region says.
    server->clearLog();
    s->onNameEdited(QStringLiteral("  "));
    s->onRegionEdited(QStringLiteral("Oosterschelde"));
    // Far beyond the 280 ms wait, so a search that was wrongly started by the region would have
    // been sent by now.
    clock.advance(1s);
    EXPECT_TRUE(server->requests("GET", "/meteo/geocode").empty());
}

TEST_F(SiteEditorStateTest, AnOlderPlaceAnswerArrivingLastIsDropped)
{
    auto s = editor();
    // The first request gets the slow answer and the second the quick one, so they arrive in the
    // reverse of the order in which they were asked.
    server->script(siteAnswer("/meteo/geocode", R"({"items":[{"label":"Old","latitude":1,"longitude":2}]})", 600ms));
    server->script(siteAnswer("/meteo/geocode", R"({"items":[{"label":"New","latitude":3,"longitude":4}]})"));
    s->onNameEdited(QStringLiteral("Old"));
    clock.advance(280ms);
    // The first request must be out before the name changes. Typed earlier, New would only restart
    // the wait and there would be one search, with no older answer to drop.
    ASSERT_TRUE(settle([&] { return server->requests("GET", "/meteo/geocode").size() == 1; }));
    s->onNameEdited(QStringLiteral("New"));
    clock.advance(280ms);
    ASSERT_TRUE(settle([&] { return !s->geocoding; }));
    // The flag clears once New is in, while Old may still be under way. The further wait is there
    // so that the hits are checked after the late answer too.
    ASSERT_TRUE(waitUntilAnswered());
    ASSERT_EQ(s->geocodeHits.size(), 1);
    EXPECT_EQ(s->geocodeHits[0].label, QStringLiteral("New"));

    // Choosing a hit sets the position with its label.
    s->chooseGeocodeHit(0);
    EXPECT_EQ(s->coordSource, QStringLiteral("geocode"));
    EXPECT_EQ(s->coordLabel, QStringLiteral("New"));
    EXPECT_EQ(s->latitude, 3.0);
}

TEST_F(SiteEditorStateTest, CountryCodeTravelsOnlyAsTwoLettersAndATypedNameResolves)
{
    auto s = editor();
    // One letter is too little for suggestions; from two letters on there are some, at most eight.
    s->onCountryEdited(QStringLiteral("N"));
    EXPECT_TRUE(s->countrySuggestions.isEmpty());
    s->onCountryEdited(QStringLiteral("Ne"));
    EXPECT_FALSE(s->countrySuggestions.isEmpty());
    EXPECT_LE(s->countrySuggestions.size(), 8);

    // A suggestion keeps its code and starts a search restricted to it.
    NamedEntity nl;
    nl.id = QStringLiteral("NL");
    nl.name = QStringLiteral("Netherlands");
    // Written to the field directly and not through onNameEdited(), so the single search counted
    // below comes from picking the country.
    s->name.setText(QStringLiteral("Zeelandbrug"));
    server->clearLog();
    s->pickCountry(nl);
    EXPECT_TRUE(s->countrySuggestions.isEmpty());
    EXPECT_EQ(s->countryCode, QStringLiteral("NL"));
    clock.advance(280ms);
    ASSERT_TRUE(settle([&] { return !s->geocoding; }));
    auto sent = server->requests("GET", "/meteo/geocode");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].query.find("country_code=NL"), std::string::npos);

    // A typed country name resolves to its code without a suggestion tap;
    // a name no country carries restricts nothing.
    s->onCountryEdited(QStringLiteral("Nederland"));
    // Typing drops the code of the earlier pick, so countryCode is empty even though the text
    // names a country. resolvedCountry() works the code out from the text, and it knows the Dutch
    // name while the interface is English.
    EXPECT_FALSE(s->countryCode);
    EXPECT_EQ(s->resolvedCountry(), QStringLiteral("NL"));
    server->clearLog();
    // The clock has not moved since Nederland was typed, so this edit replaces that waiting search
    // and exactly one request follows.
    s->onCountryEdited(QStringLiteral("Atlantis"));
    clock.advance(280ms);
    ASSERT_TRUE(settle([&] { return !s->geocoding; }));
    sent = server->requests("GET", "/meteo/geocode");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query.find("country_code"), std::string::npos);

    // A filled country keeps its code; an unknown stored code fills nothing.
    auto filled = editor();
    // A stored code may be in lower case: eg becomes EG and the field gets the country's name in
    // the interface language.
    filled->fillCountry(QStringLiteral("eg"));
    EXPECT_EQ(filled->countryCode, QStringLiteral("EG"));
    EXPECT_EQ(filled->country.text(), QStringLiteral("Egypt"));
    auto unknown = editor();
    unknown->fillCountry(QStringLiteral("XX"));
    EXPECT_TRUE(unknown->country.text().isEmpty());
    EXPECT_FALSE(unknown->countryCode);
}

TEST_F(SiteEditorStateTest, CopyHitsPutTheServerFirstOncePerIdWithoutTheEditedSiteAtMostEight)
{
    const QList<NamedEntity> remote = {entityHit("a", "A"), entityHit("edited", "E"), entityHit("b", "B")};
    QList<NamedEntity> local = {entityHit("b", "B marker"), entityHit("c", "C")};
    // Ten more markers push the list past its limit. The result is a, b, c and then m0 to m4,
    // which makes eight.
    for (int i = 0; i < 10; ++i)
        local.append(entityHit(QStringLiteral("m%1").arg(i), QStringLiteral("M")));
    const QList<NamedEntity> merged = mergeCopyHits(remote, local, QStringLiteral("edited"));
    ASSERT_EQ(merged.size(), 8);
    EXPECT_EQ(merged[0].id, QStringLiteral("a"));
    EXPECT_EQ(merged[1].id, QStringLiteral("b"));
    // The id b is in both lists. The server's entry comes first and stays, so its name B wins over
    // "B marker".
    EXPECT_EQ(merged[1].name, QStringLiteral("B"));
    EXPECT_EQ(merged[2].id, QStringLiteral("c"));

    // A hit made from a marker has the source catalog for the external layer and carries the
    // layer's name as its secondary text.
    const NamedEntity fromMarker = copyHitFromMarker(marker(QStringLiteral("x"), QStringLiteral("X"), "external"));
    EXPECT_EQ(fromMarker.source, QStringLiteral("catalog"));
    EXPECT_EQ(fromMarker.secondary, QStringLiteral("external"));
    EXPECT_EQ(fromMarker.countryCode, QStringLiteral("CW"));
}

TEST_F(SiteEditorStateTest, CopySearchWaitsTwoHundredTwentyMillisecondsAndMergesServerAndMarkers)
{
    const UserSite edited = ownSite(QStringLiteral("Blue Hole Dahab"));
    const UserSite other = ownSite(QStringLiteral("Blue Corner"));
    const QList<GlobeMarker> markers = {marker(other.id, QStringLiteral("Blue Corner"), QStringLiteral("own")),
        marker(QStringLiteral("cat-1"), QStringLiteral("Blue Bay"), QStringLiteral("external")),
        marker(QStringLiteral("cat-2"), QStringLiteral("Klein Bonaire"), QStringLiteral("external"))};
    auto s = editor(edited, false, markers);
    // Loading sends requests of its own; they must be over before the log is cleared, or they
    // could be counted with the search.
    ASSERT_TRUE(settle([&] { return !s->loading; }));
    server->clearLog();
    s->onCopySearchEdited(QStringLiteral("B"));
    clock.advance(220ms);
    EXPECT_TRUE(s->copyHits.isEmpty());
    EXPECT_TRUE(server->requests("GET", "/sites").empty());

    s->onCopySearchEdited(QStringLiteral("Blue"));
    // The edit restarts the wait, so 219 ms is one short of the limit and the next millisecond
    // sends the search.
    clock.advance(219ms);
    EXPECT_TRUE(server->requests("GET", "/sites").empty());
    clock.advance(1ms);
    ASSERT_TRUE(settle([&] { return !s->copyHits.isEmpty(); }));
    QStringList ids;
    for (const NamedEntity &h : s->copyHits)
        ids.append(h.id);
    EXPECT_FALSE(ids.contains(edited.id));
    EXPECT_EQ(ids.count(other.id), 1);
    EXPECT_LE(ids.size(), 8);
    // Blue Corner is listed as the server's hit, before any marker.
    const auto corner
        = std::find_if(s->copyHits.begin(), s->copyHits.end(), [&](const NamedEntity &h) { return h.id == other.id; });
    EXPECT_EQ(corner->source, QStringLiteral("own"));
    // A hit made from the marker would have the layer own as its secondary text. Its absence shows
    // that the server's entry was kept for this id.
    EXPECT_NE(corner->secondary, std::optional<QString>(QStringLiteral("own")));
    // Server hits may fill the eight places, so the marker need not appear. If it does it comes
    // last, because markers follow the server's hits and the third marker does not match "Blue".
    if (ids.contains(QStringLiteral("cat-1"))) {
        EXPECT_EQ(ids.last(), QStringLiteral("cat-1"));
    }
}

TEST_F(SiteEditorStateTest, WithoutATokenOnlyMarkersAreOfferedAndCopyingAsksForNoDetail)
{
    // Must come before the editor is built from this session.
    session.accessToken.reset();
    auto s = editor(std::nullopt, false,
        {marker(QStringLiteral("cat-2"), QStringLiteral("Klein Bonaire"), QStringLiteral("external"))});
    server->clearLog();
    s->water.setText(QStringLiteral("salt"));
    s->onCopySearchEdited(QStringLiteral("klein"));
    clock.advance(220ms);
    ASSERT_TRUE(settle([&] { return s->copyHits.size() == 1; }));
    run(s->copyFrom(s->copyHits[0]));
    // Covers the search as well as the copy: the hit was found among the markers alone, without
    // regard to case, and the copy used just what the marker holds.
    EXPECT_TRUE(server->requestLog().empty());
    EXPECT_EQ(s->name.text(), QStringLiteral("Klein Bonaire"));
    // A marker says nothing about water, so the typed value survives the copy.
    EXPECT_EQ(s->water.text(), QStringLiteral("salt"));
    EXPECT_EQ(s->countryCode, QStringLiteral("CW"));
    EXPECT_EQ(s->coordSource, QStringLiteral("copy"));
    EXPECT_EQ(s->copiedFrom, QStringLiteral("Klein Bonaire (Catalogue)"));
    EXPECT_TRUE(s->copyHits.isEmpty());
    EXPECT_TRUE(s->copySearch.text().isEmpty());
}

// Copying treats absent values in two ways. Water and altitude keep what was typed, while the
// region is emptied, as a region typed for another place would not fit the copied position. An
// earlier error is cleared.
TEST_F(SiteEditorStateTest, ApplyingADetailKeepsWaterAndAltitudeItLacksAndEmptiesTheRegion)
{
    auto s = editor();
    s->water.setText(QStringLiteral("fresh"));
    s->chooseAltitude(QStringLiteral("850..1650"));
    s->region.setText(QStringLiteral("Typed"));
    s->error = QStringLiteral("old");
    SiteDetail detail;
    detail.id = QStringLiteral("d");
    detail.name = QStringLiteral("Detail");
    detail.countryCode = QStringLiteral("NL");
    detail.latitude = 51.6;
    detail.longitude = 3.9;
    SiteCatalog catalog;
    catalog.typicalVisibility = 2;
    catalog.typicalCurrent = 1;
    detail.catalog = catalog;
    s->applyDetail(detail, QStringLiteral("Detail (Catalogue)"));
    EXPECT_EQ(s->water.text(), QStringLiteral("fresh"));
    EXPECT_EQ(s->altitude, QStringLiteral("850..1650"));
    EXPECT_TRUE(s->region.text().isEmpty());
    EXPECT_FALSE(s->error);
    EXPECT_EQ(s->countryCode, QStringLiteral("NL"));
    EXPECT_EQ(s->coordSource, QStringLiteral("copy"));
    // Visibility and current, no depth class: two parts.
    EXPECT_EQ(s->copiedCatalogText().count(QStringLiteral("  ·  ")), 1);
}

TEST_F(SiteEditorStateTest, LoadingIsNoEditButAParsedPasteAndACopyAre)
{
    const UserSite site = ownSite(QStringLiteral("Zeelandbrug"));
    // Edits are tracked only for an existing site opened with stepping on; the last lines of this
    // test show that a new site with the same flag reports none.
    auto s = editor(site, true);
    EXPECT_TRUE(s->tracksEdits());
    ASSERT_TRUE(settle([&] { return !s->loading; }));
    EXPECT_EQ(s->coordSource, QStringLiteral("saved"));
    EXPECT_EQ(s->country.text(), QStringLiteral("Netherlands"));
    // Loading fills the same fields a user would edit, yet it must not count, or leaving an
    // untouched form would look like losing work.
    EXPECT_FALSE(s->hasUnsavedEdits());

    // Typing in the paste or copy search fields alone is no edit.
    s->onPasteEdited(QStringLiteral("not a place"));
    s->onCopySearchEdited(QStringLiteral("Vin"));
    EXPECT_FALSE(s->hasUnsavedEdits());

    // Unlike the text before it, this one parses as a pair and moves the position, and that makes
    // it an edit.
    s->onPasteEdited(QStringLiteral("52.1, 4.2"));
    EXPECT_TRUE(s->hasUnsavedEdits());

    // A second editor, because the first one already has an edit and could not show that the copy
    // makes one.
    auto copied = editor(site, true);
    ASSERT_TRUE(settle([&] { return !copied->loading; }));
    run(copied->copyFrom(entityHit(QStringLiteral("elsewhere"), QStringLiteral("Elsewhere"))));
    EXPECT_TRUE(copied->hasUnsavedEdits());

    // A new site never tracks edits.
    auto fresh = editor(std::nullopt, true);
    fresh->onNameEdited(QStringLiteral("Reef"));
    EXPECT_FALSE(fresh->hasUnsavedEdits());
}

// Has an address but no bytes, so a slide made from it shows the address itself.
DiveMediaItem attachedItem(const QString &id, const QString &type)
{
    DiveMediaItem item;
    item.id = id;
    item.contentType = type;
    item.url = QStringLiteral("https://media.example/") + id;
    return item;
}

LogbookMedia libraryItem(const QString &id, const QString &type)
{
    LogbookMedia media;
    media.id = id;
    media.contentType = type;
    return media;
}

TEST_F(SiteEditorStateTest, TheBannerShowsImagesOnlyAndWrapsBothWays)
{
    auto s = editor();
    s->attached = {attachedItem(QStringLiteral("a1"), QStringLiteral("image/jpeg")),
        attachedItem(QStringLiteral("v1"), QStringLiteral("video/mp4"))};
    s->libraryPicks = {libraryItem(QStringLiteral("l1"), QStringLiteral("video/mp4"))};
    EXPECT_EQ(s->bannerPhotos(), QStringList{QStringLiteral("https://media.example/a1")});
    // One photo: the arrows do nothing.
    s->stepBanner(1);
    EXPECT_EQ(s->bannerSlide(), 0);

    // The parameter after the content type does not stop the file from counting as an image, and
    // it is left out of the data address. The bytes abc become YWJj in base64.
    s->addPickedFiles({{QByteArray("abc"), QStringLiteral("image/png; q=1"), QStringLiteral("a.png"), std::nullopt}});
    ASSERT_EQ(s->bannerPhotos().size(), 2);
    EXPECT_EQ(s->bannerPhotos().at(1), QStringLiteral("data:image/png;base64,YWJj"));
    // Tiles count videos as well: two attached items, one library pick and one file make four,
    // where the banner has two.
    EXPECT_EQ(s->photoTileCount(), 4);
    // With slides 0 and 1, a step back from 0 lands on 1 and a step forward from 1 lands on 0.
    const struct
    {
        int delta;
        int slide;
    } steps[] = {{-1, 1}, {-1, 0}, {1, 1}, {1, 0}, {1, 1}};
    for (const auto &step : steps) {
        s->stepBanner(step.delta);
        EXPECT_EQ(s->bannerSlide(), step.slide) << step.delta;
    }
}

TEST_F(SiteEditorStateTest, EachSlideIsBuiltAloneAndKeepsItsKeyUntilItsPictureChanges)
{
    auto s = editor();
    s->attached = {attachedItem(QStringLiteral("a1"), QStringLiteral("image/jpeg")),
        attachedItem(QStringLiteral("v1"), QStringLiteral("video/mp4"))};
    LogbookMedia held = libraryItem(QStringLiteral("l1"), QStringLiteral("image/png"));
    held.bytes = QByteArray("xyz");
    s->libraryPicks = {libraryItem(QStringLiteral("l0"), QStringLiteral("video/mp4")), held};
    s->addPickedFiles({{QByteArray("abc"), QStringLiteral("image/png"), QStringLiteral("a.png"), std::nullopt},
        {QByteArray("abc"), QStringLiteral("image/png"), QStringLiteral("b.png"), std::nullopt}});

    // The order is attached, then library picks, then files, with videos skipped: a1, l1, a.png,
    // b.png. bannerPhoto() must give the same picture for an index as this list, though it is
    // asked for one slide at a time.
    const QStringList whole = s->bannerPhotos();
    ASSERT_EQ(s->bannerPhotoCount(), 4);
    QStringList keys;
    for (int slide = 0; slide < s->bannerPhotoCount(); ++slide) {
        EXPECT_EQ(s->bannerPhoto(slide), whole.at(slide)) << slide;
        keys << s->bannerPhotoKey(slide);
    }
    // Two files of the same bytes are still two pictures.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 4);
    // An index past the end or below zero gives an empty text, so a caller whose slide has just
    // gone gets no picture instead of a crash.
    EXPECT_TRUE(s->bannerPhoto(4).isEmpty());
    EXPECT_TRUE(s->bannerPhotoKey(-1).isEmpty());

    // A change elsewhere leaves the keys; new bytes for a slide change its key only.
    s->name.setText(QStringLiteral("Canyon"));
    // The item is the same but its picture now comes from bytes, so a key built from the id alone
    // would not be enough.
    s->attached.front().bytes = QByteArray("loaded");
    EXPECT_NE(s->bannerPhotoKey(0), keys.at(0));
    for (int slide = 1; slide < 4; ++slide)
        EXPECT_EQ(s->bannerPhotoKey(slide), keys.at(slide)) << slide;
}

TEST_F(SiteEditorStateTest, LibraryPicksAddOnlyNewImages)
{
    auto s = editor();
    s->attached = {attachedItem(QStringLiteral("a1"), QStringLiteral("image/jpeg"))};
    // Of four picks one remains: a1 is already attached, v1 is a video and the second l1 repeats
    // the first within the same call.
    s->addLibraryPicks({libraryItem(QStringLiteral("a1"), QStringLiteral("image/jpeg")),
        libraryItem(QStringLiteral("l1"), QStringLiteral("image/png")),
        libraryItem(QStringLiteral("v1"), QStringLiteral("video/mp4")),
        libraryItem(QStringLiteral("l1"), QStringLiteral("image/png"))});
    ASSERT_EQ(s->libraryPicks.size(), 1);
    EXPECT_EQ(s->libraryPicks.front().id, QStringLiteral("l1"));
    // A pick from an earlier call counts as a duplicate too.
    s->addLibraryPicks({libraryItem(QStringLiteral("l1"), QStringLiteral("image/png"))});
    EXPECT_EQ(s->libraryPicks.size(), 1);
}

TEST_F(SiteEditorStateTest, DetachLeavesAtOnceAndARefusalPutsThePhotoBack)
{
    const UserSite site = ownSite(QStringLiteral("Zeelandbrug"));
    const std::string owner = server->userId(demoEmail);
    QStringList ids;
    for (int i = 0; i < 2; ++i) {
        ids << QString::fromStdString(server->addMedia(owner, "image/png", "png " + std::to_string(i)));
        // Attached through the API before the editor opens, so that loading finds both photos.
        run(api->attachMedia(token, site.id, QStringLiteral("site"), ids.back()));
    }
    auto s = editor(site);
    ASSERT_TRUE(settle([&] { return !s->loading; }));
    ASSERT_EQ(s->attached.size(), 2);

    // Refused: the photo is back in its place with the reason.
    localapi::ScriptedAnswer refused;
    refused.method = "DELETE";
    refused.path = "/media/" + ids.at(0).toStdString() + "/attach";
    refused.status = 500;
    server->script(refused);
    auto failing = s->detachPhoto(ids.at(0));
    // The photo is gone before the request has been answered: the list changes as soon as
    // detachPhoto() is called, and run() below only lets the refusal arrive.
    EXPECT_EQ(s->attached.size(), 1);
    run(std::move(failing));
    ASSERT_EQ(s->attached.size(), 2);
    // Back at index 0 and not at the end, so a refusal does not change the order of the photos.
    EXPECT_EQ(s->attached.at(0).id, ids.at(0));
    EXPECT_EQ(s->error, QStringLiteral("Media could not be unlinked"));

    run(s->detachPhoto(ids.at(0)));
    ASSERT_EQ(s->attached.size(), 1);
    EXPECT_EQ(s->attached.at(0).id, ids.at(1));
    // Asks the server as well, since the editor's own list would look the same if the request had
    // never worked.
    EXPECT_EQ(run(api->listEntityMedia(token, site.id, QStringLiteral("site"))).size(), 1);
    // The item stays in the library.
    EXPECT_EQ(server->requests("DELETE", "/media/" + ids.at(0).toStdString()).size(), 0u);
}

TEST_F(SiteEditorStateTest, OnlyAStoredSiteWithAPhotoHoldsTheForm)
{
    auto fresh = editor();
    EXPECT_FALSE(fresh->heroHold());

    UserSite site = ownSite(QStringLiteral("Zeelandbrug"));
    auto plain = editor(site);
    EXPECT_FALSE(plain->heroHold());

    // A photo that cannot be had: the hold ends as soon as that is clear.
    site.photoUrl = QString::fromStdString(server->baseUrl() + "/outside/gone.jpg");
    localapi::ScriptedAnswer gone = siteAnswer("/outside/gone.jpg", "");
    gone.status = 404;
    server->script(gone);
    auto s = editor(site);
    // The hold is on right after the start, before the photo's answer, so the form can wait for
    // the picture. It has to end on a failure as well, or the form would stay held for good.
    EXPECT_TRUE(s->heroHold());
    ASSERT_TRUE(settle([&] { return !s->heroHold(); }));
    EXPECT_FALSE(s->earlyHeroBytes().has_value());
}

TEST_F(SiteEditorStateTest, ASaveThatBrokeOffIsFinishedWithoutDoubles)
{
    // The length 16 is given because the header contains zero bytes, at which a plain C string
    // would end.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + QByteArray(64, 'p');
    auto s = editor();
    // Guards first: no name, then no token, send nothing.
    EXPECT_FALSE(run(s->save()));
    EXPECT_EQ(s->error, QStringLiteral("Enter a name."));
    s->onNameEdited(QStringLiteral("Reef"));
    Session signedOut = session;
    signedOut.accessToken.reset();
    // Built directly, since editor() uses the fixture's session, which still has its token.
    SiteEditorState noToken(*api, signedOut, {}, std::nullopt, false, clock);
    noToken.onNameEdited(QStringLiteral("Reef"));
    server->clearLog();
    EXPECT_FALSE(run(noToken.save()));
    // Without a token save() returns false and sets no error text, so a caller cannot rely on
    // error to learn that nothing was saved.
    EXPECT_FALSE(noToken.error.has_value());
    EXPECT_TRUE(server->requests("POST", "/sites").empty());

    s->addPickedFiles({{png, QStringLiteral("image/png"), QStringLiteral("a.png"), std::nullopt},
        {png, QStringLiteral("image/png"), QStringLiteral("b.png"), std::nullopt}});
    // The first upload goes through, the second is refused.
    server->script(heldUntilReleased("POST", "/media/upload"));
    auto saving = s->save();
    EXPECT_TRUE(s->saving);
    // The refusal may be scripted only once the first upload has reached the server; then the next
    // upload is the one that meets it.
    ASSERT_TRUE(settle([&] { return server->requests("POST", "/media/upload").size() == 1; }));
    localapi::ScriptedAnswer refused;
    refused.method = "POST";
    refused.path = "/media/upload";
    refused.status = 500;
    server->script(refused);
    server->releaseHeld();
    EXPECT_FALSE(run(std::move(saving)));
    EXPECT_FALSE(s->saving);
    EXPECT_EQ(s->error, QStringLiteral("Photo could not be uploaded"));
    // The site exists on the server although the save failed. Its id is kept, which lets the next
    // save change that site instead of creating another.
    ASSERT_TRUE(s->siteId().has_value());
    // The uploaded file has moved from the picked files to the attached ones; the refused file
    // stays picked and is the only one left to send.
    EXPECT_EQ(s->attached.size(), 1);
    EXPECT_EQ(s->pickedFiles.size(), 1);
    EXPECT_EQ(server->requests("POST", "/sites").size(), 1u);

    server->clearLog();
    EXPECT_TRUE(run(s->save()));
    EXPECT_TRUE(server->requests("POST", "/sites").empty());
    // The second save is a PATCH with one upload. Together with the first attempt that makes one
    // site and two photos, which the server's own list confirms at the end.
    EXPECT_EQ(server->requests("PATCH", "/sites/" + s->siteId()->toStdString()).size(), 1u);
    EXPECT_EQ(server->requests("POST", "/media/upload").size(), 1u);
    EXPECT_TRUE(s->pickedFiles.isEmpty());
    EXPECT_EQ(run(api->listEntityMedia(token, *s->siteId(), QStringLiteral("site"))).size(), 2);
}

} // namespace
