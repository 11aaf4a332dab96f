// The dive-centre editor in the editor sheet, driven through the window
// against the local server: what a save sends and what reads back, stored
// values of earlier versions, the checks of the contact fields, the rating,
// the address look-up on a hand-driven clock, the directions and contact
// links through a recording launcher, and a refused save.

#include "api/http_api.h"
#include "features/catalog/catalog_destinations.h"
#include "features/catalog/operator_editor_page.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "support/fake_clock.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/recording_launcher.h"
#include "support/ui_test.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/busy_save_button.h"
#include "widgets/editor_window_test.h"
#include "widgets/icon_button.h"
#include "widgets/overlay_host.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <boost/json.hpp>

#include <gtest/gtest.h>

namespace {

namespace bj = boost::json;

// Works the dive-centre form through a real window and checks what it sends, shows and opens.
// open() starts the sheet's coroutine in task, helpers press, type and choose by object name, and
// the sheet's answer arrives in result when it closes. The address look-up waits on the fixture's
// clock, which moves only when a test advances it, so its timing is exact. Replies can be scripted
// or held on the local server to force failures and late answers. The theme test at the end uses
// another fixture and runs once per theme.
const char *const kKeysInOrder[] = {"name", "address", "city", "country", "phone", "email", "website", "notes",
    "rating", "agency_number", "parties", "video", "main_language", "shop_type", "tank_filling", "camera_rental",
    "second_language", "group_size", "gear_rental", "education", "third_language", "shop_url"};

class OperatorEditorPageTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        host = showOverlayWindow(window, {1000, 800});
        // A fatal failure here keeps the test body from running without a window.
        ASSERT_TRUE(host);
        server->clearLog();
    }

    void TearDown() override
    {
        // The sheet was given the api and the clock by reference, so the window closes while both
        // still exist.
        closeOverlayWindow(window);
        LocalServerTest::TearDown();
    }

    // Without a school the form is for a new centre, with one it edits that centre. Tests call
    // this repeatedly in loops, so it starts from a clean state each time.
    OperatorEditorPage *open(std::optional<DiveSchool> existing = std::nullopt)
    {
        // The sheet closed before goes with the next turn of the event loop.
        EXPECT_TRUE(waitUntil([&] { return !window->findChild<OperatorEditorPage *>(); }));
        // A leftover answer from the last sheet would end the next wait for result too early.
        result.reset();
        task.emplace(collectInto(showOperatorEditorPage(*api, window.get(), session, existing, clock), &result));
        return waitForPage();
    }

    // Kept apart from open() because one test opens the sheet through CatalogDestinations and
    // needs the same wait.
    OperatorEditorPage *waitForPage()
    {
        OperatorEditorPage *page = nullptr;
        waitUntil([&] { return (page = window->findChild<OperatorEditorPage *>()) && page->isVisible(); });
        // The look-up of an existing centre is scheduled after the first frame.
        settleQueued();
        return page;
    }

    // A centre stored on the server as a save of any version would leave it.
    DiveSchool stored(DiveSchool school)
    {
        // The centre bypasses the form, so it can hold values that the form itself no longer
        // offers. The returned copy carries the id that later paths need, and the log is cleared
        // of this request.
        const DiveSchool created = run(api->createDiveSchool(*session.accessToken, school));
        server->clearLog();
        return created;
    }

    // Fetches the list anew, so the result is what the server holds and not what the form
    // believes. An unknown id records a failure and gives an empty centre.
    DiveSchool readBack(const QString &id)
    {
        for (const DiveSchool &school : run(api->listDiveSchools(*session.accessToken))) {
            if (school.id == id)
                return school;
        }
        ADD_FAILURE() << "no school " << id.toStdString();
        return {};
    }

    template <typename T = QWidget> T *find(const QString &key) { return window->findChild<T *>(key); }

    void press(const QString &key) { ASSERT_TRUE(pressWhenReady(window.get(), key)) << key.toStdString(); }

    // Replaces the text of a field, key by key as a person types.
    void type(const QString &key, const QString &text)
    {
        QWidget *field = find(key);
        ASSERT_TRUE(field) << key.toStdString();
        bringIntoView(field);
        // Key events are sent straight to the field, which is given the focus first as it would
        // have under a person's hands.
        field->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(field)) {
            line->selectAll();
            // Typing alone would replace the selection, but an empty text sends no keys. The
            // Backspace is what lets type(key, QString()) clear a field.
            QTest::keyClick(line, Qt::Key_Backspace);
            QTest::keyClicks(line, text);
        } else if (auto *multi = qobject_cast<QPlainTextEdit *>(field)) {
            multi->selectAll();
            QTest::keyClick(multi, Qt::Key_Backspace);
            // A line break has to be typed as the Return key. "Masbat Bay\nLighthouse Road 3"
            // becomes the first line, Return, then the second line.
            const QStringList lines = text.split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    QTest::keyClick(multi, Qt::Key_Return);
                QTest::keyClicks(multi, lines[i]);
            }
        } else {
            ADD_FAILURE() << key.toStdString() << " takes no text";
        }
    }

    // Picks the entry reading text of a list with the arrow keys.
    void choose(const QString &key, const QString &text)
    {
        auto *combo = find<QComboBox>(key);
        ASSERT_TRUE(combo) << key.toStdString();
        // findText gives -1 for a text that is not in the list, which the next check turns into a
        // failure naming it.
        const int target = combo->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        bringIntoView(combo);
        combo->setFocus();
        // Each key press moves one entry towards the target. The guard ends the loop after 20
        // presses should the list not react, and the last check then reports it.
        for (int guard = 0; combo->currentIndex() != target && guard < 20; ++guard)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(combo->currentText(), text);
    }

    QString shownText(const QString &key) { return find<QComboBox>(key)->currentText(); }

    // False for a widget that is hidden and for one that does not exist, so tests need not care
    // which of the two the page does.
    bool showing(const QString &key)
    {
        QWidget *widget = find(key);
        return widget && widget->isVisible();
    }

    // Saves and waits for the sheet to close with true.
    void saveAndClose()
    {
        press(QStringLiteral("operator-editor-save"));
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(*result);
    }

    // Expects exactly one such request since the log was last cleared. Without any, an empty
    // object is returned, so that back() is not called on an empty list.
    bj::object onlyBody(const char *method, const std::string &path)
    {
        const auto sent = server->requests(method, path);
        EXPECT_EQ(sent.size(), 1u) << method << " " << path;
        return sent.empty() ? bj::object() : jsonBodyOf(sent.back());
    }

    std::vector<localapi::LoggedRequest> geocodes() const { return server->requests("GET", "/meteo/geocode"); }

    // Lets the look-up's wait end and its answer arrive.
    void lookUp()
    {
        // Advancing by exactly the delay makes the look-up due. The request must then finish, and
        // the queued events must run, before the page shows the outcome.
        clock.advance(OperatorEditorState::geocodeDelay);
        ASSERT_TRUE(waitUntil(nothingInFlight));
        settleQueued();
    }

    // Gives an empty text when the label is missing or hidden, so it can be polled while the map
    // comes and goes.
    QString mapLabel()
    {
        auto *label = find<QLabel>(QStringLiteral("operator-editor-map-label"));
        return label && label->isVisible() ? label->text() : QString();
    }

    Session session;
    FakeClock clock;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    std::optional<bool> result;
    // Declared last and so destroyed first, before the result, window and clock that the coroutine
    // uses.
    std::optional<QCoro::Task<void>> task;
};

// The country may be a code or a name; the tests store both "EG" and "Egypt".
DiveSchool centreAt(const char *address, const char *city, const char *country)
{
    DiveSchool school;
    school.name = QStringLiteral("Sinai Divers");
    school.address = QString::fromUtf8(address);
    school.city = QString::fromUtf8(city);
    school.country = QString::fromUtf8(country);
    return school;
}

TEST_F(OperatorEditorPageTest, ANewCentreWithOnlyANameSendsEveryKeyInOrderAndNeverLooksItsAddressUp)
{
    // The catalogue's opener shows this editor.
    CatalogDestinations destinations;
    // This opener has its own answer, so the fixture's result and task stay free for the sheet
    // opened afterwards.
    std::optional<bool> opened;
    auto opener = collectInto(destinations.openOperatorEditor(window.get(), *api, session), &opened);
    ASSERT_TRUE(waitForPage());
    EXPECT_TRUE(showing(QStringLiteral("new-operator-page")));
    EXPECT_TRUE(showing(QStringLiteral("operator-editor-page")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("operator-editor-title"))->text(), QStringLiteral("New dive centre"));
    EXPECT_EQ(
        find<QComboBox>(QStringLiteral("operator-editor-tank"))->accessibleName(), QStringLiteral("Tank filling"));
    EXPECT_EQ(
        find<QComboBox>(QStringLiteral("operator-editor-lang-2"))->accessibleName(), QStringLiteral("Second language"));
    press(QStringLiteral("operator-editor-close"));
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    EXPECT_FALSE(*opened);

    open();
    // A new centre never starts a look-up: with address and city filled in and two seconds gone by
    // on the clock, there is neither a map card nor a request.
    type(QStringLiteral("operator-editor-address"), QStringLiteral("Masbat Bay"));
    type(QStringLiteral("operator-editor-city"), QStringLiteral("Dahab"));
    clock.advance(std::chrono::seconds(2));
    settleQueued();
    EXPECT_FALSE(showing(QStringLiteral("operator-editor-map-card")));
    EXPECT_TRUE(geocodes().empty());
    // Both fields are emptied again because the body checked below must hold null for everything
    // but the name.
    type(QStringLiteral("operator-editor-address"), QString());
    type(QStringLiteral("operator-editor-city"), QString());

    type(QStringLiteral("operator-editor-name"), QStringLiteral("  Reef Runners  "));
    // While the save is under way the button says so and takes no second tap.
    server->script(heldUntilReleased("POST", "/operators"));
    auto *save = find<BusySaveButton>(QStringLiteral("operator-editor-save"));
    press(QStringLiteral("operator-editor-save"));
    // The request has reached the server and is held there, so the busy state lasts until the test
    // releases it.
    ASSERT_TRUE(waitUntil([&] { return server->requests("POST", "/operators").size() == 1; }));
    EXPECT_TRUE(showing(QStringLiteral("operator-editor-save-busy")));
    EXPECT_FALSE(save->isEnabled());
    // The second tap lands while the first save is still open. It is shown to have no effect by
    // the single POST counted after the sheet has closed.
    clickOn(window.get(), centreOf(window.get(), save));
    ASSERT_TRUE(waitUntil([&] { return answerHeldRequests(); }));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    const auto posts = server->requests("POST", "/operators");
    ASSERT_EQ(posts.size(), 1u);
    const bj::object body = jsonBodyOf(posts[0]);
    // The size is checked first, and fatally, so that the loop cannot index past the end of
    // kKeysInOrder.
    ASSERT_EQ(body.size(), std::size(kKeysInOrder));
    std::size_t i = 0;
    // A Boost.JSON object is walked in the order its members were inserted, so the body's key
    // order can be compared one by one.
    for (const auto &member : body) {
        EXPECT_EQ(member.key(), kKeysInOrder[i]) << i;
        // Only the first key, the name, has a value, with its outer blanks removed. Empty fields
        // are sent as null and not left out.
        if (i == 0)
            EXPECT_EQ(member.value(), bj::value("Reef Runners"));
        else
            EXPECT_TRUE(member.value().is_null()) << member.key();
        ++i;
    }
    EXPECT_TRUE(geocodes().empty());
}

TEST_F(OperatorEditorPageTest, AKnownCountryTravelsAsItsCodeAndAnyOtherAsTyped)
{
    // The three ways to a country: "Nether" completed by a suggestion gives NL, "Egypt" typed in
    // full is recognised and gives EG, and "Atlantis" is unknown and travels as text without its
    // blanks.
    const struct
    {
        const char *typed;
        const char *pick; // a suggestion's key, or none
        const char *sent;
    } cases[] = {
        {"Nether", "suggest-NL", "NL"},
        {"Egypt", nullptr, "EG"},
        {"  Atlantis ", nullptr, "Atlantis"},
    };
    for (const auto &c : cases) {
        server->clearLog();
        open();
        type(QStringLiteral("operator-editor-name"), QStringLiteral("Reef Runners"));
        type(QStringLiteral("operator-editor-country"), QString::fromUtf8(c.typed));
        if (c.pick) {
            press(QString::fromLatin1(c.pick));
            // Picking a suggestion writes the country's full name into the field, while the save
            // sends its code.
            EXPECT_EQ(
                find<QLineEdit>(QStringLiteral("operator-editor-country"))->text(), QStringLiteral("Netherlands"));
        }
        saveAndClose();
        EXPECT_EQ(onlyBody("POST", "/operators").at("country"), bj::value(c.sent)) << c.typed;
    }
}

TEST_F(OperatorEditorPageTest, ACentreSavedWithEveryFieldReadsBackTheSame)
{
    open();
    type(QStringLiteral("operator-editor-name"), QStringLiteral("Sinai Divers"));
    type(QStringLiteral("operator-editor-agency"), QStringLiteral("PADI S-4410"));
    press(QStringLiteral("operator-editor-rating-4"));
    type(QStringLiteral("operator-editor-address"), QStringLiteral("Masbat Bay\nLighthouse Road 3"));
    type(QStringLiteral("operator-editor-city"), QStringLiteral("Dahab"));
    // Three letters are enough to bring up the suggestion, which is then pressed to complete the
    // field.
    type(QStringLiteral("operator-editor-country"), QStringLiteral("Egy"));
    press(QStringLiteral("suggest-EG"));
    type(QStringLiteral("operator-editor-phone"), QStringLiteral("+20 (69) 364 0522"));
    type(QStringLiteral("operator-editor-email"), QStringLiteral("info@sinaidivers.example"));
    type(QStringLiteral("operator-editor-website"), QStringLiteral("sinaidivers.example"));
    type(QStringLiteral("operator-editor-shop-url"), QStringLiteral("https://sinaidivers.example/shop"));
    choose(QStringLiteral("operator-editor-parties"), QStringLiteral("Every day"));
    choose(QStringLiteral("operator-editor-shop-type"), QStringLiteral("Area shop"));
    choose(QStringLiteral("operator-editor-tank"), QStringLiteral("Air, Nitrox, Trimix, Heliox"));
    choose(QStringLiteral("operator-editor-camera"), QStringLiteral("Not inhouse, rental possible"));
    choose(QStringLiteral("operator-editor-gear"), QStringLiteral("Inhouse"));
    choose(QStringLiteral("operator-editor-video"), QStringLiteral("Not possible"));
    choose(QStringLiteral("operator-editor-group"), QStringLiteral("Groups <15 persons"));
    // Typed in lower case on purpose: the suggestion "Rescue Diver" must still be found.
    type(QStringLiteral("operator-editor-education"), QStringLiteral("rescue"));
    press(QStringLiteral("suggest-Rescue Diver"));
    choose(QStringLiteral("operator-editor-lang-1"), QStringLiteral("English"));
    choose(QStringLiteral("operator-editor-lang-2"), QStringLiteral("Chinees"));
    choose(QStringLiteral("operator-editor-lang-3"), QStringLiteral("Dutch"));
    type(QStringLiteral("operator-editor-notes"), QStringLiteral("Night dives on request.\nClosed in August."));
    saveAndClose();

    // Kept for the comparison at the end, where saving the reopened form has to produce the same
    // body.
    const bj::object body = onlyBody("POST", "/operators");
    // The values are read from the server's list, which covers the way out through the form and
    // the way back through the api.
    const QList<DiveSchool> schools = run(api->listDiveSchools(*session.accessToken));
    ASSERT_EQ(schools.size(), 1);
    const DiveSchool &s = schools.first();
    EXPECT_EQ(s.name, QStringLiteral("Sinai Divers"));
    EXPECT_EQ(s.agencyNumber, QStringLiteral("PADI S-4410"));
    EXPECT_EQ(s.rating, 4);
    EXPECT_EQ(s.address, QStringLiteral("Masbat Bay\nLighthouse Road 3"));
    EXPECT_EQ(s.city, QStringLiteral("Dahab"));
    EXPECT_EQ(s.country, QStringLiteral("EG"));
    EXPECT_EQ(s.phone, QStringLiteral("+20 (69) 364 0522"));
    EXPECT_EQ(s.email, QStringLiteral("info@sinaidivers.example"));
    EXPECT_EQ(s.website, QStringLiteral("sinaidivers.example"));
    EXPECT_EQ(s.shopUrl, QStringLiteral("https://sinaidivers.example/shop"));
    EXPECT_EQ(s.parties, QStringLiteral("Every day"));
    EXPECT_EQ(s.shopType, QStringLiteral("Area shop"));
    EXPECT_EQ(s.tankFilling, QStringLiteral("Air, Nitrox, Trimix, Heliox"));
    EXPECT_EQ(s.cameraRental, QStringLiteral("Not inhouse, rental possible"));
    EXPECT_EQ(s.gearRental, QStringLiteral("Inhouse"));
    EXPECT_EQ(s.video, QStringLiteral("Not possible"));
    EXPECT_EQ(s.groupSize, QStringLiteral("Groups <15 persons"));
    EXPECT_EQ(s.education, QStringLiteral("Rescue Diver"));
    EXPECT_EQ(s.mainLanguage, QStringLiteral("English"));
    EXPECT_EQ(s.secondLanguage, QStringLiteral("Chinees"));
    EXPECT_EQ(s.thirdLanguage, QStringLiteral("Dutch"));
    EXPECT_EQ(s.notes, QStringLiteral("Night dives on request.\nClosed in August."));

    // Opened again, the form shows what was saved, and saving it untouched
    // sends the same body.
    server->clearLog();
    // Opening from the centre just read back also tests the reverse conversion: the stored code EG
    // must show as Egypt.
    open(s);
    EXPECT_EQ(find<QLabel>(QStringLiteral("operator-editor-title"))->text(), QStringLiteral("Edit dive centre"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("operator-editor-country"))->text(), QStringLiteral("Egypt"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("operator-editor-education"))->text(), QStringLiteral("Rescue Diver"));
    EXPECT_EQ(shownText(QStringLiteral("operator-editor-lang-2")), QStringLiteral("Chinees"));
    saveAndClose();
    // An edit sends the whole form and not just changed fields, so the untouched PATCH can equal
    // the POST. Object equality in Boost.JSON ignores the order of keys.
    EXPECT_EQ(onlyBody("PATCH", "/operators/" + s.id.toStdString()), body);
}

TEST_F(OperatorEditorPageTest, ValuesOfEarlierVersionsShowAsTodaysAndTheRestSavesBackUnchanged)
{
    DiveSchool legacy = centreAt("Havenplein 12", "Zierikzee", "NL");
    legacy.name = QStringLiteral("Duikcentrum Zeeland");
    // Three kinds of stored value meet here: "3" has a present-day text, "Not selected" means no
    // value, and the days below are a text the list does not offer by itself.
    legacy.tankFilling = QStringLiteral("3");
    legacy.cameraRental = QStringLiteral("Not selected");
    legacy.parties = QStringLiteral("Saturday to Thursday");
    legacy.gearRental = QStringLiteral("Inhouse");
    legacy.email = QStringLiteral("info@duikcentrumzeeland.example");
    legacy.rating = 3;
    legacy.notes = QStringLiteral("Shore dives only.");
    const DiveSchool before = stored(legacy);

    open(before);
    EXPECT_TRUE(showing(QStringLiteral("edit-operator-page")));
    EXPECT_EQ(shownText(QStringLiteral("operator-editor-tank")), QStringLiteral("Air, Nitrox, Trimix"));
    EXPECT_EQ(shownText(QStringLiteral("operator-editor-camera")), QStringLiteral("Not specified"));
    auto *days = find<QComboBox>(QStringLiteral("operator-editor-parties"));
    // The stored days are added to the list as its last entry, after "Not specified" and the two
    // regular choices. Without that entry the form could not show the value or save it back.
    ASSERT_EQ(days->count(), 4);
    EXPECT_EQ(days->itemText(0), QStringLiteral("Not specified"));
    EXPECT_EQ(days->itemText(3), QStringLiteral("Saturday to Thursday"));
    EXPECT_EQ(days->currentText(), QStringLiteral("Saturday to Thursday"));
    saveAndClose();

    const bj::object body = onlyBody("PATCH", "/operators/" + before.id.toStdString());
    EXPECT_EQ(body.at("tank_filling"), bj::value("Air, Nitrox, Trimix"));
    // "Not selected" shows as "Not specified" and is saved as null, so opening and saving turns
    // the old text into no value.
    EXPECT_TRUE(body.at("camera_rental").is_null());
    EXPECT_EQ(body.at("parties"), bj::value("Saturday to Thursday"));
    // The expectation starts from the whole stored centre and alters just the two converted
    // fields, so a change to any other field fails the comparison.
    DiveSchool expected = before;
    expected.tankFilling = QStringLiteral("Air, Nitrox, Trimix");
    expected.cameraRental.reset();
    EXPECT_EQ(readBack(before.id), expected);

    // "Not specified" clears a value.
    server->clearLog();
    // The form opens from what the server holds now, after the first save, and not from the copy
    // made at the start.
    open(readBack(before.id));
    choose(QStringLiteral("operator-editor-gear"), QStringLiteral("Not specified"));
    saveAndClose();
    EXPECT_TRUE(onlyBody("PATCH", "/operators/" + before.id.toStdString()).at("gear_rental").is_null());
}

TEST_F(OperatorEditorPageTest, TheFirstFailingContactCheckIsShownAndNothingIsSent)
{
    const QString email = QStringLiteral("Enter a valid email address or leave the field empty.");
    const QString phone = QStringLiteral("Enter a valid phone number or leave the field empty.");
    const QString website = QStringLiteral("Enter a valid website or leave the field empty.");
    // The checks run in the order email, phone, website, shop. In the second row three fields are
    // wrong and only the email is reported; with the email emptied, the third row reports the
    // phone. A bad shop address uses the website's message. The last row shows that a website
    // without a scheme passes.
    const struct
    {
        const char *email, *phone, *website, *shop;
        QString error; // empty: the save goes through
    } cases[] = {
        {"a@b", "", "", "", email},
        {"a@b", "call us", "ftp://x.example", "", email},
        {"", "call us", "ftp://x.example", "", phone},
        {"", "", "ftp://x.example", "ftp://y.example", website},
        {"", "", "", "shop here", website},
        {"info@reef.example", "+31 (0)6 12 34", "reef.example", "http://reef.example/shop", {}},
    };
    for (const auto &c : cases) {
        server->clearLog();
        open();
        type(QStringLiteral("operator-editor-name"), QStringLiteral("Reef Runners"));
        type(QStringLiteral("operator-editor-email"), QString::fromUtf8(c.email));
        type(QStringLiteral("operator-editor-phone"), QString::fromUtf8(c.phone));
        type(QStringLiteral("operator-editor-website"), QString::fromUtf8(c.website));
        type(QStringLiteral("operator-editor-shop-url"), QString::fromUtf8(c.shop));
        press(QStringLiteral("operator-editor-save"));
        if (c.error.isEmpty()) {
            ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << c.email;
            EXPECT_EQ(server->requests("POST", "/operators").size(), 1u);
            // A save that goes through has closed the sheet itself, so the checks of the error
            // line and the close button below do not apply.
            continue;
        }
        // Looked up anew for each row, because every open() creates another page and the former
        // label is gone.
        auto *error = find<QLabel>(QStringLiteral("operator-editor-error"));
        ASSERT_TRUE(waitUntil([&] { return error->isVisible(); })) << c.email << " " << c.phone;
        EXPECT_EQ(error->text(), c.error) << c.email << " " << c.phone << " " << c.website << " " << c.shop;
        // Only when nothing is in flight does an empty log show that the save was stopped in the
        // form.
        ASSERT_TRUE(waitUntil(nothingInFlight));
        EXPECT_TRUE(server->requests("POST", "/operators").empty());
        EXPECT_FALSE(result.has_value());
        // The values stay for the diver to mend.
        EXPECT_EQ(find<QLineEdit>(QStringLiteral("operator-editor-email"))->text(), QString::fromUtf8(c.email));
        press(QStringLiteral("operator-editor-close"));
        // The sheet must have answered before the next row begins, since open() resets result and
        // replaces the task.
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    }
}

TEST_F(OperatorEditorPageTest, TappingTheSetStarAgainClearsTheRating)
{
    // Two taps on 3 set it and clear it again. Tapping 5 and then 2 lowers the rating to 2, since
    // only a tap on the star that is set clears.
    const struct
    {
        std::vector<int> taps;
        std::optional<int> rating;
    } cases[] = {
        {{3, 3}, std::nullopt},
        {{5, 2}, 2},
    };
    for (const auto &c : cases) {
        server->clearLog();
        open();
        type(QStringLiteral("operator-editor-name"), QStringLiteral("Reef Runners"));
        for (int n : c.taps)
            press(QStringLiteral("operator-editor-rating-%1").arg(n));
        for (int n = 1; n <= 5; ++n) {
            // A rating of 2 fills stars 1 and 2 and leaves 3 to 5 outlined; without a rating all
            // five are outlined.
            const bool filled = c.rating && n <= *c.rating;
            EXPECT_EQ(find<IconButton>(QStringLiteral("operator-editor-rating-%1").arg(n))->icon(),
                filled ? MaterialIcon::star : MaterialIcon::starBorder)
                << n;
        }
        saveAndClose();
        // A cleared rating must be sent as null. The key is still required, since at() throws when
        // it is missing.
        const bj::value sent = onlyBody("POST", "/operators").at("rating");
        if (c.rating)
            EXPECT_EQ(sent, bj::value(*c.rating));
        else
            EXPECT_TRUE(sent.is_null());
    }
}

TEST_F(OperatorEditorPageTest, QuickTypingLooksTheAddressUpOnceAfterTheLastKey)
{
    const DiveSchool centre = stored(centreAt("Masbat Bay", "Dahab", "Egypt"));
    open(centre);
    // For a stored centre the card and the progress bar show as soon as the page opens, while the
    // look-up is still waiting for its delay.
    EXPECT_TRUE(showing(QStringLiteral("operator-editor-map-card")));
    EXPECT_TRUE(showing(QStringLiteral("operator-editor-geocoding")));
    // Typing starts the delay afresh and replaces the look-up scheduled on opening, so the old
    // address is never asked for.
    type(QStringLiteral("operator-editor-address"), QStringLiteral("Mashraba"));
    // One millisecond short of the delay: nothing may have been sent yet.
    clock.advance(OperatorEditorState::geocodeDelay - std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil(nothingInFlight));
    EXPECT_TRUE(geocodes().empty());
    lookUp();
    const auto sent = geocodes();
    ASSERT_EQ(sent.size(), 1u);
    // Address and city are joined as one query, with the comma encoded as %2C and blanks as plus
    // signs. The country goes separately as a code, here EG from the stored name "Egypt".
    EXPECT_EQ(sent[0].query, "q=Mashraba%2C+Dahab&count=3&country_code=EG");
    EXPECT_FALSE(showing(QStringLiteral("operator-editor-geocoding")));
    EXPECT_TRUE(showing(QStringLiteral("operator-editor-map")));
    EXPECT_TRUE(showing(QStringLiteral("site-detail-map")));
    EXPECT_EQ(mapLabel(), QStringLiteral("Mashraba, Dahab"));

    // A look-up that finds nothing takes the map away; the card keeps its button.
    type(QStringLiteral("operator-editor-address"), QStringLiteral("Nowhere Street"));
    // An answer without a match removes the map, whereas a failed request, tested further down,
    // leaves it in place.
    lookUp();
    EXPECT_FALSE(showing(QStringLiteral("operator-editor-map")));
    EXPECT_TRUE(showing(QStringLiteral("operator-editor-route")));
}

TEST_F(OperatorEditorPageTest, OnlyTheNewestLookUpIsAppliedAndAFailedOneKeepsTheMap)
{
    const DiveSchool centre = stored(centreAt("Masbat Bay", "Dahab", "EG"));
    open(centre);
    // Puts a first position on the map, so the steps below can tell a kept map from a replaced or
    // removed one.
    lookUp();
    ASSERT_EQ(mapLabel(), QStringLiteral("Masbat Bay, Dahab"));

    // Superseded: the older answer arrives after the newer one.
    server->clearLog();
    // Only the next look-up is held. The one after it is answered at once, which brings the
    // answers in the wrong order.
    server->script(heldUntilReleased("GET", "/meteo/geocode"));
    type(QStringLiteral("operator-editor-address"), QStringLiteral("Blue Hole"));
    clock.advance(OperatorEditorState::geocodeDelay);
    // The first request must have reached the server before the address changes; otherwise typing
    // would just restart the delay and no answer would be left to arrive late.
    ASSERT_TRUE(waitUntil([&] { return geocodes().size() == 1; }));
    type(QStringLiteral("operator-editor-address"), QStringLiteral("Mashraba"));
    clock.advance(OperatorEditorState::geocodeDelay);
    // The newer answer is on the map while the older one is still held.
    ASSERT_TRUE(waitUntil([&] { return mapLabel() == QStringLiteral("Mashraba, Dahab"); }));
    ASSERT_TRUE(waitUntil([&] { return answerHeldRequests(); }));
    settleQueued();
    // Two requests were sent, so the unchanged label below means that the late answer was ignored
    // and not that it was never asked for.
    EXPECT_EQ(geocodes().size(), 2u);
    EXPECT_EQ(mapLabel(), QStringLiteral("Mashraba, Dahab"));

    // Cleared: an answer still on its way puts nothing back.
    type(QStringLiteral("operator-editor-city"), QString());
    // The address by itself is enough for a look-up. This is the third request since the log was
    // cleared, which is why the next wait counts to four.
    lookUp();
    ASSERT_EQ(mapLabel(), QStringLiteral("Mashraba, Dahab"));
    server->script(heldUntilReleased("GET", "/meteo/geocode"));
    type(QStringLiteral("operator-editor-address"), QStringLiteral("Blue Hole"));
    clock.advance(OperatorEditorState::geocodeDelay);
    ASSERT_TRUE(waitUntil([&] { return geocodes().size() == 4; }));
    // With the city already empty, this blanks the last of the two fields. The map goes at once,
    // without the clock moving, although the country is still filled in.
    type(QStringLiteral("operator-editor-address"), QString());
    EXPECT_FALSE(showing(QStringLiteral("operator-editor-map")));
    ASSERT_TRUE(waitUntil([&] { return answerHeldRequests(); }));
    settleQueued();
    // The held answer has now arrived and must not bring the map back for an address that is no
    // longer there.
    EXPECT_FALSE(showing(QStringLiteral("operator-editor-map")));
    // The city alone brings a map back, which gives the failed look-up below something to keep.
    type(QStringLiteral("operator-editor-city"), QStringLiteral("Dahab"));
    lookUp();
    ASSERT_EQ(mapLabel(), QStringLiteral("Dahab"));

    // Failed: the map stays where it was and the progress bar goes.
    server->script({.method = "GET", .path = "/meteo/geocode", .drop = true});
    // The connection is dropped without a reply. The label must stay at "Dahab" even though the
    // field now reads "Blue Hole".
    type(QStringLiteral("operator-editor-address"), QStringLiteral("Blue Hole"));
    lookUp();
    EXPECT_FALSE(showing(QStringLiteral("operator-editor-geocoding")));
    EXPECT_EQ(mapLabel(), QStringLiteral("Dahab"));
}

TEST_F(OperatorEditorPageTest, ShowOnMapOpensThePositionElseTheAddress)
{
    // Passed to nothing: it records the links opened while it exists, so it is created before the
    // first press.
    RecordingLauncher launcher;
    const DiveSchool centre = stored(centreAt("Damrak 1", "Amsterdam", "NL"));

    server->script({.method = "GET",
        .path = "/meteo/geocode",
        .status = 200,
        .body = R"({"items": [{"label": "Amsterdam", "latitude": 52.3702, "longitude": 4.8952}]})"});
    open(centre);
    lookUp();
    press(QStringLiteral("operator-editor-route"));
    ASSERT_TRUE(waitUntil([&] { return launcher.opened.size() == 1; }));
    // Coordinates are written with five decimals, so the scripted 52.3702 appears as 52.37020.
    EXPECT_TRUE(launcher.opened[0].toString().contains(QStringLiteral("destination=52.37020,4.89520")))
        << launcher.opened[0].toString().toStdString();
    press(QStringLiteral("operator-editor-close"));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));

    // Nothing found: the directions go to the address itself.
    server->script({.method = "GET", .path = "/meteo/geocode", .status = 200, .body = R"({"items": []})"});
    open(centre);
    lookUp();
    press(QStringLiteral("operator-editor-route"));
    ASSERT_TRUE(waitUntil([&] { return launcher.opened.size() == 2; }));
    // Without a position the destination is the address, city and country in words, with NL
    // written out as Netherlands. The encoded form is compared, where a blank is %20 and a comma
    // %2C.
    EXPECT_TRUE(launcher.opened[1].toEncoded().endsWith("destination=Damrak%201%2C%20Amsterdam%2C%20Netherlands"))
        << launcher.opened[1].toEncoded().toStdString();

    // Nothing on the desktop opens the directions: a snack bar says so.
    {
        // Takes the place of the first launcher within this block and refuses each link. The count
        // at the end of the test shows that the refused press did not reach the first one.
        RecordingLauncher refusing(false);
        press(QStringLiteral("operator-editor-route"));
        // The toast may not exist yet, so the pointer is tested before its name is read.
        ASSERT_TRUE(waitUntil([&] {
            return host->currentToast()
                && host->currentToast()->objectName() == QLatin1String("directions-open-failed");
        }));
        const auto *said = host->currentToast()->findChild<QLabel *>(QStringLiteral("toast-text"));
        ASSERT_TRUE(said);
        EXPECT_EQ(said->text(), QStringLiteral("Could not open the directions in a browser or maps app."));
    }

    // A blank address leaves nothing to open.
    for (const char *key : {"operator-editor-address", "operator-editor-city", "operator-editor-country"})
        type(QString::fromLatin1(key), QString());
    lookUp();
    // The button goes once all three fields are blank, and the count below confirms that no
    // further link was opened.
    EXPECT_FALSE(showing(QStringLiteral("operator-editor-route")));
    EXPECT_EQ(launcher.opened.size(), 2u);
}

TEST_F(OperatorEditorPageTest, ContactActionsShowForUsableAddressesOnly)
{
    RecordingLauncher launcher;
    open();
    // The question mark in the email becomes %3F, so "?cc=x" stays part of the address and adds no
    // copy recipient. A site without a scheme opens with https in front, one with http is kept,
    // and ftp or javascript links hide the action.
    const struct
    {
        const char *field, *action, *text, *opened; // opened: none when the action hides
    } cases[] = {
        {"operator-editor-email", "operator-editor-email-send", "info@reef.example?cc=x",
            "mailto:info@reef.example%3Fcc=x"},
        {"operator-editor-email", "operator-editor-email-send", "a@b", nullptr},
        {"operator-editor-website", "operator-editor-website-open", "reef.example", "https://reef.example"},
        {"operator-editor-website", "operator-editor-website-open", "ftp://reef.example", nullptr},
        {"operator-editor-shop-url", "operator-editor-shop-open", "http://reef.example/shop",
            "http://reef.example/shop"},
        {"operator-editor-shop-url", "operator-editor-shop-open", "javascript:alert(1)", nullptr},
    };
    for (const auto &c : cases) {
        // Emptied for each row, so that a count of one means this row's link.
        launcher.opened.clear();
        type(QString::fromLatin1(c.field), QString::fromUtf8(c.text));
        settleQueued();
        const QString action = QString::fromLatin1(c.action);
        // A null in opened means the action must be hidden, so one comparison covers both kinds of
        // row.
        ASSERT_EQ(showing(action), c.opened != nullptr) << c.text;
        if (!c.opened)
            continue;
        press(action);
        ASSERT_TRUE(waitUntil([&] { return launcher.opened.size() == 1; })) << c.text;
        EXPECT_EQ(launcher.opened[0].toEncoded(), QByteArray(c.opened)) << c.text;
    }
}

TEST_F(OperatorEditorPageTest, ARefusedSaveKeepsTheSheetOpenUnderItsErrorLine)
{
    const DiveSchool centre = stored(centreAt("", "Dahab", "EG"));
    // A new and a stored centre differ in method, path and error text, so both are run through the
    // same steps.
    const struct
    {
        bool existing;
        const char *method;
        std::string path;
        QString error;
    } cases[] = {
        {false, "POST", "/operators", QStringLiteral("Dive centre could not be added")},
        {true, "PATCH", "/operators/" + centre.id.toStdString(), QStringLiteral("Dive centre could not be changed")},
    };
    for (const auto &c : cases) {
        server->clearLog();
        open(c.existing ? std::optional<DiveSchool>(centre) : std::nullopt);
        // Label and button are looked up once after opening and used until the close, which works
        // because the sheet stays open through both failures.
        auto *error = find<QLabel>(QStringLiteral("operator-editor-error"));
        auto *save = find<BusySaveButton>(QStringLiteral("operator-editor-save"));
        type(QStringLiteral("operator-editor-name"), QStringLiteral("   "));
        press(QStringLiteral("operator-editor-save"));
        ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
        EXPECT_EQ(error->text(), QStringLiteral("Enter a name."));
        ASSERT_TRUE(waitUntil(nothingInFlight));
        // The blank name is caught in the form, so the log is still empty and the scripted failure
        // below meets the next save.
        EXPECT_TRUE(server->requests(c.method, c.path).empty());

        server->script({.method = c.method, .path = c.path, .status = 500, .body = R"({"detail":"down"})"});
        type(QStringLiteral("operator-editor-name"), QStringLiteral("Sinai Divers"));
        type(QStringLiteral("operator-editor-notes"), QStringLiteral("Keep me"));
        press(QStringLiteral("operator-editor-save"));
        // The line already shows the message about the name, so the wait is for its text to
        // change.
        ASSERT_TRUE(waitUntil([&] { return error->text() == c.error; })) << error->text().toStdString();
        // The button has to leave its busy state before a second attempt is possible.
        ASSERT_TRUE(waitUntil([&] { return !save->isBusy() && save->isEnabled(); }));
        EXPECT_FALSE(showing(QStringLiteral("operator-editor-save-busy")));
        EXPECT_EQ(server->requests(c.method, c.path).size(), 1u);
        EXPECT_FALSE(result.has_value());
        // Text typed before the refused save must still be there to send again.
        EXPECT_EQ(
            find<QPlainTextEdit>(QStringLiteral("operator-editor-notes"))->toPlainText(), QStringLiteral("Keep me"));
        press(QStringLiteral("operator-editor-close"));
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_FALSE(*result);
    }
}

// In the app's window, in both themes: fields filled before the sheet joined
// the window still write in the theme's ink.
class OperatorEditorThemeTest : public EditorWindowTest
{
};

TEST_P(OperatorEditorThemeTest, StoredTextsShowInTheThemesInk)
{
    DiveSchool school = centreAt("Masbat Bay", "Dahab", "EG");
    // The stored text is not what the field shows: this one appears as "Advanced Open Water
    // Diver", so the test covers a converted value too.
    school.education = QStringLiteral("CMAS ** / AOW");
    const DiveSchool created = run(api->createDiveSchool(token, school));
    Session session;
    session.accessToken = token;
    std::optional<bool> closed;
    // The task is declared after closed and session and so is destroyed before them; it writes its
    // answer into closed.
    auto sheet = collectInto(showOperatorEditorPage(*api, window.get(), session, created), &closed);
    const struct
    {
        const char *key, *text;
    } cases[] = {{"operator-editor-country", "Egypt"}, {"operator-editor-education", "Advanced Open Water Diver"}};
    for (const auto &c : cases) {
        QLineEdit *field = nullptr;
        // Each poll searches again and leaves the widget in field, which is then known not to be
        // null.
        ASSERT_TRUE(waitUntil([&] { return (field = shown<QLineEdit>(QString::fromLatin1(c.key))) != nullptr; }));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(field->palette().color(QPalette::Text), VelkoSurfaces::target(field).ink) << c.key;
    }
    ASSERT_TRUE(pressWhenReady(window.get(), QStringLiteral("operator-editor-close")));
    // Waits for the coroutine to finish, because it still refers to locals of this test.
    ASSERT_TRUE(waitUntil([&] { return closed.has_value(); }));
}

// A TEST_P body runs only for the values given here, once for the light and once for the dark
// theme, with themeName supplying the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(
    Themes, OperatorEditorThemeTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
