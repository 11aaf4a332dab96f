// The site detail page's own actions over real HTTP against the local
// server: the diver's dives and a buddy's shares at a site, a new dive from
// the page, the wish-list toggle and tying an own site to the catalogue.

#include "features/site/site_detail_page.h"

#include "api/http_api.h"
#include "data/format.h"
#include "features/dive_edit/dive_edit_destinations.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/screen_waits.h"
#include "features/site/site_detail_sections.h"
#include "features/site/state/site_detail_state.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/ui_test.h"
#include "widgets/alert_dialog.h"
#include "widgets/overlay_host.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

class SiteDetailActionsTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        // Language and system locale are both pinned, since the tests compare literal texts and
        // formatted values that would otherwise vary with the machine.
        UiCopy::bind(QStringLiteral("en"));
        setSystemLocaleNameSource([] { return QStringLiteral("en_US.UTF-8"); });
        session = signIn();
        host = showOverlayWindow(window, {900, 1000});
        ASSERT_TRUE(host);
        // Requests made by signing in and showing the window must end before the log is cleared.
        // One arriving later would be counted among those of the test.
        ASSERT_TRUE(waitUntilNoRequestInFlight());
        server->clearLog();
    }

    void TearDown() override
    {
        // The window goes first, while the server and client its widgets use still exist. The
        // locale source is set for the process, so it is put back for the tests that follow.
        closeOverlayWindow(window);
        setSystemLocaleNameSource(nullptr);
        LocalServerTest::TearDown();
    }

    // The demo diver's own site of that name, as the globe's card hands it over.
    SiteSelection ownSite(const QString &name)
    {
        std::optional<QList<NamedEntity>> found;
        // The search task is kept in a variable while the wait runs the event loop that fills
        // found.
        auto search = collectInto(api->searchSites(*session.accessToken, name), &found);
        EXPECT_TRUE(waitUntil([&] { return found.has_value(); }));
        SiteSelection selection;
        for (const NamedEntity &entity : found.value_or(QList<NamedEntity>())) {
            // A search may also bring catalogue entries and names that merely contain the text, so
            // both the source and the full name must match.
            if (entity.source == QLatin1String("own") && entity.name == name) {
                selection.siteId = entity.id;
                selection.position = {entity.latitude.value_or(0), entity.longitude.value_or(0)};
            }
        }
        // EXPECT is used because ASSERT cannot return from a function with a result. When nothing
        // matched, the selection comes back with an empty id and this line tells why.
        EXPECT_FALSE(selection.siteId.isEmpty()) << name.toStdString();
        selection.layer = QStringLiteral("own");
        selection.name = name;
        return selection;
    }

    // The position is left at its default, and the layer is what sets this selection apart from
    // that of ownSite().
    static SiteSelection catalogSite(const char *id, const char *name)
    {
        SiteSelection selection;
        selection.siteId = QString::fromLatin1(id);
        selection.layer = QStringLiteral("external");
        selection.name = QString::fromUtf8(name);
        return selection;
    }

    SiteDetailPage *open(SiteSelection selection, std::optional<Session> as = std::nullopt)
    {
        // The coroutine stays in the fixture, as it has to outlive this call: the page is used by
        // the test long after open() returns.
        task.emplace(
            showSiteDetailPage(*api, window.get(), as.value_or(session), std::move(selection), {}, &destinations));
        SiteDetailPage *page = nullptr;
        // The pointer is looked up anew at each try, as the page is made at some point while the
        // event loop runs. These checks do not end the test, so callers assert on the returned
        // page themselves.
        EXPECT_TRUE(waitUntil([&] { return (page = window->findChild<SiteDetailPage *>()) && page->isVisible(); }));
        // Testing page first keeps settled() from being called with null when the page never came.
        EXPECT_TRUE(page && waitUntil([&] { return settled(page); }));
        settleQueued();
        return page;
    }

    static bool settled(SiteDetailPage *page)
    {
        const SiteDetailState &s = page->state();
        // The flags tell that the page has taken in its parts; the count of requests also covers
        // those without a flag here.
        return !s.loading() && !s.lifeLoading() && !s.seasonLoading() && !s.boardLoading() && nothingInFlight();
    }

    template <typename T = QWidget> T *shown(const QString &key) const
    {
        // Several widgets may carry one key, some of them hidden, so the first visible one is
        // taken rather than the first found. Null means absent or hidden alike, which the tests
        // use to check that a control is not offered.
        for (T *widget : window->findChildren<T *>(key)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    size_t count(const std::string &method, const std::string &path) const
    {
        // The path is matched without its query, so every search counts under "/sites" whatever
        // was typed, while "/sites/<id>/life" is counted apart from "/sites/<id>".
        return server->requests(method, path).size();
    }

    // The dive editor of the page's new dive.
    DiveEditDestinations destinations;
    Session session;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    // Declared last and so destroyed first, before the window and the destinations that its
    // coroutine was given pointers to.
    std::optional<QCoro::Task<void>> task;
};

TEST_F(SiteDetailActionsTest, OwnDivesAndABuddysSharesAtTheSite)
{
    server->seedDemoLogbook(demoEmail); // the diver's dives at the seeded sites, and Mara's shares
    SiteDetailPage *page = open(ownSite(QStringLiteral("Blue Hole Dahab")));
    ASSERT_TRUE(page);
    const QList<DiveListItem> dives = page->state().dives();
    // Without this the loop below could pass without having looked at a single dive.
    ASSERT_FALSE(dives.isEmpty());
    for (const DiveListItem &dive : dives) {
        QWidget *tile = window->findChild<QWidget *>(QStringLiteral("site-detail-dive-") + dive.id);
        ASSERT_TRUE(tile) << dive.id.toStdString();
        const auto *date = tile->findChild<QLabel *>(QStringLiteral("site-detail-dive-date-") + dive.id);
        ASSERT_TRUE(date);
        // The start time is shown as the diver's local date, so a dive close to midnight in UTC
        // may carry another day than the stored one.
        EXPECT_EQ(date->text(), formatDate(dive.startedAt.toLocalTime()));
    }
    EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("site-detail-no-dives")));
    // Mara shares her own Blue Hole with the diver.
    const auto *shareName = window->findChild<QLabel *>(QStringLiteral("site-detail-share-name"));
    ASSERT_TRUE(shareName);
    EXPECT_FALSE(shareName->text().isEmpty());
    const auto *shareLine = window->findChild<QLabel *>(QStringLiteral("site-detail-share-line"));
    ASSERT_TRUE(shareLine);
    // "<count> dives  ·  <last date>  ·  <deepest>"
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9][0-9]* dives  ·  .+  ·  [0-9.]+ m$"))
                    .match(shareLine->text())
                    .hasMatch())
        << shareLine->text().toStdString();
    // An own site with dives may be tied to the catalogue.
    EXPECT_TRUE(shown(QStringLiteral("site-detail-link-catalog")));
}

TEST_F(SiteDetailActionsTest, ACatalogueSiteWithoutDivesOrSharesSaysSo)
{
    SiteDetailPage *page = open(catalogSite("cat-aliwal", "Aliwal Shoal"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(window->findChild<QLabel *>(QStringLiteral("site-detail-no-dives")));
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("site-detail-no-dives"))->text(),
        QStringLiteral("No dives of your own at this site yet."));
    ASSERT_TRUE(window->findChild<QLabel *>(QStringLiteral("site-detail-no-shares")));
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("site-detail-no-shares"))->text(),
        QStringLiteral("Nothing shared at this site yet."));
    // Tying to the catalogue is for own sites; this one belongs to the catalogue already.
    EXPECT_FALSE(shown(QStringLiteral("site-detail-link-catalog")));
}

TEST_F(SiteDetailActionsTest, ANewDiveGetsTheSiteAndItsLifeAndReloadsNothing)
{
    const SiteSelection site = ownSite(QStringLiteral("Blue Hole Dahab"));
    SiteDetailPage *page = open(site);
    ASSERT_TRUE(page);
    const std::string path = "/sites/" + site.siteId.toStdString();
    // Sets the starting point for the end of the test: opening the page has asked for the life
    // once, and that number must not grow.
    ASSERT_EQ(count("GET", path + "/life"), 1u);
    auto *newDive = shown<QAbstractButton>(QStringLiteral("site-detail-new-dive"));
    ASSERT_TRUE(newDive);
    ASSERT_TRUE(clickInView(window.get(), newDive));
    NewDivePage *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = window->findChild<NewDivePage *>()) != nullptr; }));
    // The editor's arguments carry the site's id, the wish to fill in from it and the life already
    // loaded. The last is what spares the editor a request of its own.
    EXPECT_EQ(editor->state().args().siteId, site.siteId);
    EXPECT_TRUE(editor->state().args().prefillFromSite);
    ASSERT_TRUE(editor->state().args().siteLife.has_value());
    // A request sent late would slip past the counts below, so the editor must have finished
    // filling itself in, its queued work must have run, and nothing may be under way.
    ASSERT_TRUE(waitUntil([&] { return !editor->state().hydrating && nothingInFlight(); }));
    settleQueued();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    // The editor took the page's life and asked for none; the page did not reload.
    EXPECT_EQ(count("GET", path + "/life"), 1u);
    EXPECT_EQ(count("GET", path + "/season"), 1u);
}

TEST_F(SiteDetailActionsTest, TheWishListToggle)
{
    // The log is set up before the page opens, so that it notes each toast from the start, even
    // one that leaves before the test looks.
    ToastLog toasts(host);
    SiteDetailPage *page = open(catalogSite("cat-aliwal", "Aliwal Shoal"));
    ASSERT_TRUE(page);
    auto *toggle = shown<HorizonDiscButton>(QStringLiteral("site-detail-horizon"));
    ASSERT_TRUE(toggle);
    EXPECT_FALSE(toggle->filled());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Put on Horizon"));

    // An add: the body, then a second click while it runs sends nothing.
    server->script(heldUntilReleased("POST", "/me/horizon/sites"));
    ASSERT_TRUE(clickInView(window.get(), toggle));
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/me/horizon/sites") == 1 && page->state().horizonBusy(); }));
    EXPECT_FALSE(toggle->isEnabled());
    // Calling the page directly goes round the disabled button and so tests the page's own guard;
    // the click on the next line tests the button. The returned task is kept so that it is not
    // dropped at once.
    [[maybe_unused]] auto again = page->toggleHorizon();
    clickOn(window.get(), centreOf(window.get(), toggle));
    // Nothing is expected to happen, so there is no condition to wait for. Queued work is run
    // instead, giving a wrongly sent request the chance to show up in the count.
    settleQueued();
    EXPECT_EQ(count("POST", "/me/horizon/sites"), 1u);
    const boost::json::object sent = jsonBodyOf(server->requests("POST", "/me/horizon/sites").front());
    // The text is compared as a whole, so the order of the fields and the absence of further ones
    // are checked too.
    EXPECT_EQ(boost::json::serialize(sent), R"({"site_id":"cat-aliwal","priority":false})");
    server->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !page->state().horizonBusy(); }));
    EXPECT_TRUE(toggle->filled());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("From Horizon"));
    EXPECT_TRUE(toggle->isEnabled());

    // A delete answered without the board fails and keeps the entry.
    localapi::ScriptedAnswer empty{.method = "DELETE",
        .path = "/me/horizon/sites/" + page->state().horizonEntryId()->toStdString(),
        .status = 204};
    // The scripted answer serves one request. The click after this block sends the same delete
    // again, and that one reaches the server's own handling.
    server->script(empty);
    ASSERT_TRUE(clickInView(window.get(), toggle));
    // The status alone would be a success, so the toast shows that the page also needs the board
    // in the answer. The toggle must then still be filled, as the entry was not taken off.
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Site could not be removed from Horizon")); }));
    EXPECT_TRUE(toggle->filled());
    EXPECT_TRUE(toggle->isEnabled());

    // The delete that works, then an add whose answer lacks the entry.
    ASSERT_TRUE(clickInView(window.get(), toggle));
    // Waiting for the end of the request alone could pass before the click has started it, hence
    // the look at the toggle as well.
    ASSERT_TRUE(waitUntil([&] { return !page->state().horizonBusy() && !toggle->filled(); }));
    localapi::ScriptedAnswer without{
        .method = "POST", .path = "/me/horizon/sites", .status = 201, .body = R"({"trips":[],"sites":[]})"};
    server->script(without);
    ASSERT_TRUE(clickInView(window.get(), toggle));
    // Two adds in all: the one held back at the start and this one. The count makes sure that the
    // request has gone out before the busy flag is read.
    ASSERT_TRUE(waitUntil([&] { return count("POST", "/me/horizon/sites") == 2 && !page->state().horizonBusy(); }));
    // The page goes by the entry in the returned board, not by the status 201: with no sites in it
    // there is no entry id, and the toggle stays empty.
    EXPECT_FALSE(toggle->filled());
    EXPECT_FALSE(page->state().horizonEntryId());
}

// The link dialog on top, once it shows.
LinkCatalogDialog *linkDialog(QWidget *window)
{
    LinkCatalogDialog *dialog = nullptr;
    // The result of the wait is not used; the callers assert on the pointer, which stays null if
    // no dialog was ever made.
    waitUntil([&] { return (dialog = window->findChild<LinkCatalogDialog *>()) && dialog->isVisible(); });
    return dialog;
}

TEST_F(SiteDetailActionsTest, TheCatalogueSearchIsNumbered)
{
    server->seedDemoLogbook(demoEmail); // the diver's dives at the seeded sites, and Mara's shares
    SiteDetailPage *page = open(ownSite(QStringLiteral("Zeelandbrug")));
    ASSERT_TRUE(page);
    auto *link = shown<QAbstractButton>(QStringLiteral("site-detail-link-catalog"));
    ASSERT_TRUE(link);
    ASSERT_TRUE(clickInView(window.get(), link));
    LinkCatalogDialog *dialog = linkDialog(window.get());
    ASSERT_TRUE(dialog);
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("link-catalog-search"));
    ASSERT_TRUE(field);
    // The field takes the focus some time after the dialog shows. The log is cleared only then, so
    // the counts below start with the first key.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    server->clearLog();

    // One letter is too short for a search, so no request may go out.
    QTest::keyClicks(field, QStringLiteral("Z"));
    settleQueued();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    EXPECT_EQ(count("GET", "/sites"), 0u);

    // "Ze" is held back while "Zee" answers; "Ze" answering last changes nothing.
    server->script(heldUntilReleased("GET", "/sites"));
    QTest::keyClicks(field, QStringLiteral("e"));
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/sites") == 1; }));
    EXPECT_TRUE(dialog->searching());
    EXPECT_TRUE(dialog->findChild<QProgressBar *>()->isVisible());
    // The field now reads "Zeelandbrug". The dialog stops searching although the first request is
    // still open, which shows that it follows the newest search and not the number of open ones.
    QTest::keyClicks(field, QStringLiteral("elandbrug"));
    ASSERT_TRUE(waitUntil([&] { return !dialog->searching(); }));
    const QList<NamedEntity> newest = dialog->results();
    ASSERT_FALSE(newest.isEmpty());
    for (const NamedEntity &entity : newest)
        EXPECT_EQ(entity.source, QStringLiteral("catalog")) << entity.name.toStdString();
    server->releaseHeld();
    ASSERT_TRUE(waitUntilNoRequestInFlight());
    settleQueued();
    // The late answer to "Ze" has been read by now, and it must leave the list of the newer search
    // as it was.
    EXPECT_EQ(dialog->results(), newest);

    // A failed search ends its progress bar.
    localapi::ScriptedAnswer dropped{.method = "GET", .path = "/sites"};
    dropped.drop = true;
    server->script(dropped);
    QTest::keyClick(field, Qt::Key_Backspace);
    // The bound is a minimum: the search for "Ze", the one for the full name and this one make
    // three, while the letters typed in between may have sent more.
    ASSERT_TRUE(waitUntil([&] { return count("GET", "/sites") >= 3 && !dialog->searching(); }));
    EXPECT_FALSE(dialog->findChild<QProgressBar *>()->isVisible());
}

TEST_F(SiteDetailActionsTest, ConfirmingALinkMovesThePageToTheCatalogueSite)
{
    server->seedDemoLogbook(demoEmail); // the diver's dives at the seeded sites, and Mara's shares
    ToastLog toasts(host);
    const SiteSelection own = ownSite(QStringLiteral("Zeelandbrug"));
    SiteDetailPage *page = open(own);
    ASSERT_TRUE(page);

    // Refusals: each status its own text, and the page keeps its site.
    const struct
    {
        int status;
        const char *text;
    } refusals[] = {
        {400, "Choose a dive site from the catalogue."},
        {404, "You can only link your own sites."},
        {500, "Could not link to the catalogue"},
    };
    // Goes the whole way from the page's button to the confirmed link, and is used for the
    // refusals and for the success alike. An ASSERT in here leaves only the lambda, and the checks
    // after the call still run.
    const auto chooseAndConfirm = [&] {
        auto *link = shown<QAbstractButton>(QStringLiteral("site-detail-link-catalog"));
        ASSERT_TRUE(link);
        ASSERT_TRUE(clickInView(window.get(), link));
        LinkCatalogDialog *dialog = linkDialog(window.get());
        ASSERT_TRUE(dialog);
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("link-catalog-search"));
        QTest::keyClicks(field, QStringLiteral("Zeelandbrug"));
        QWidget *first = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The search must have ended before the first row is taken, as a row of an earlier,
            // shorter text could stand there until then.
            return !dialog->searching()
                && (first = dialog->findChild<QWidget *>(QStringLiteral("link-catalog-result-0")))
                && first->isVisible();
        }));
        ASSERT_EQ(dialog->results().front().id, QStringLiteral("cat-zeelandbrug"));
        // Copied before the click, because the dialog and its results may be gone once a row is
        // chosen. The confirmation must name the site by this very name.
        const QString chosen = dialog->results().front().name;
        ASSERT_TRUE(clickInView(window.get(), first));
        QWidget *confirm = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            return (confirm = window->findChild<QWidget *>(QStringLiteral("link-catalog-confirm-link")))
                && confirm->isVisible();
        }));
        const auto *body = window->findChild<AlertDialog *>(QStringLiteral("link-catalog-confirm"));
        ASSERT_TRUE(body);
        EXPECT_EQ(body->bodyLabel()->text(),
            QStringLiteral("Your dives at Zeelandbrug will be linked to %1. Your private site stays.").arg(chosen));
        ASSERT_TRUE(clickInView(window.get(), confirm));
    };
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.status);
        // The body is an empty object, so the text of the toast can come from the status alone.
        localapi::ScriptedAnswer refused{.method = "POST",
            .path = "/sites/" + own.siteId.toStdString() + "/link-catalog",
            .status = refusal.status,
            .body = "{}"};
        server->script(refused);
        chooseAndConfirm();
        ASSERT_TRUE(waitUntil([&] { return toasts.contains(QString::fromUtf8(refusal.text)); }));
        // After a refusal the page still stands at the diver's own site, from which the next round
        // starts again.
        EXPECT_EQ(page->state().siteId(), own.siteId);
    }

    // With the log emptied, the counts below cover only what the page asks for after the link
    // succeeds. No answer is scripted this time, so the server carries out the link itself.
    server->clearLog();
    chooseAndConfirm();
    ASSERT_TRUE(
        waitUntil([&] { return page->state().siteId() == QStringLiteral("cat-zeelandbrug") && settled(page); }));
    // Every later request of the page asks for the linked site.
    EXPECT_EQ(count("GET", "/sites/cat-zeelandbrug"), 1u);
    EXPECT_EQ(count("GET", "/sites/cat-zeelandbrug/life"), 1u);
    // Checked first, since back() on an empty list is undefined. The last request is the one that
    // must carry the new site.
    ASSERT_FALSE(server->requests("GET", "/dives").empty());
    EXPECT_NE(server->requests("GET", "/dives").back().query.find("site_id=cat-zeelandbrug"), std::string::npos);
    // The private site must not be loaded again on the way to the catalogue one.
    EXPECT_EQ(count("GET", "/sites/" + own.siteId.toStdString()), 0u);
    server->clearLog();
    auto *toggle = shown<HorizonDiscButton>(QStringLiteral("site-detail-horizon"));
    ASSERT_TRUE(toggle);
    // The linked catalogue site is on the wish list, the private one was not.
    const bool wished = toggle->filled();
    EXPECT_TRUE(wished);
    ASSERT_TRUE(clickInView(window.get(), toggle));
    // Waits for the toggle to turn over from where it stood, since the busy flag is also down
    // before the click takes effect.
    ASSERT_TRUE(waitUntil([&] { return !page->state().horizonBusy() && toggle->filled() != wished; }));
    if (!wished) {
        EXPECT_EQ(boost::json::serialize(jsonBodyOf(server->requests("POST", "/me/horizon/sites").front())),
            R"({"site_id":"cat-zeelandbrug","priority":false})");
    }
}

TEST(SiteDiveTile, TheVerifiedBadgeOnlyWithDiveValidation)
{
    UiCopy::bind(QStringLiteral("en"));
    QWidget parent;
    DiveListItem dive;
    dive.id = QStringLiteral("d1");
    dive.startedAt = QDateTime(QDate(2024, 3, 4), QTime(10, 0), Qt::UTC);
    // The role is confirmed in both rounds, so the badge's presence depends on the validation flag
    // alone.
    dive.confirmedRoles = {QStringLiteral("instructor")};
    for (const bool validation : {false, true}) {
        QWidget *tile = buildSiteDiveTile(
            dive, {}, validation, [] {}, &parent);
        // The search stays within the tile of this round. Both tiles belong to the same parent and
        // carry the same dive id, so a search from the parent could find the other one.
        const auto *badge = tile->findChild<QWidget *>(QStringLiteral("site-detail-validated-d1"));
        EXPECT_EQ(badge != nullptr, validation);
        if (badge) {
            EXPECT_EQ(badge->toolTip(), QStringLiteral("Sign-off: instructor"));
        }
    }
}

TEST(SiteLifeSection, TenOfEachGroupAndNoEmptyHeading)
{
    UiCopy::bind(QStringLiteral("en"));
    QWidget parent;
    SiteLife life;
    // Fourteen animals are four more than a group shows. Each score equals the index, so a row's
    // count tells which animal it is.
    for (int i = 0; i < 14; ++i) {
        SiteLifeItem item;
        item.taxon.id = QStringLiteral("a%1").arg(i);
        item.taxon.scientificName = QStringLiteral("Species %1").arg(i);
        item.score = i;
        life.animals.append(item);
    }
    QStringList opened;
    QWidget *rows = buildSiteLifeRows(
        life, [&opened](const TaxonHit &taxon) { opened.append(taxon.id); }, &parent);
    int shownRows = 0;
    for (int i = 0; i < 14; ++i)
        shownRows += rows->findChild<QAbstractButton *>(QStringLiteral("site-detail-life-a%1").arg(i)) ? 1 : 0;
    // The ten rows are the first ten in the order given, a0 to a9, and not those with the highest
    // scores: these would be a4 to a13, without the a2 and a3 looked up below.
    EXPECT_EQ(shownRows, 10);
    EXPECT_TRUE(rows->findChild<QLabel *>(QStringLiteral("site-detail-life-animals")));
    // The list of plants was left empty, and an empty group gets no heading.
    EXPECT_FALSE(rows->findChild<QLabel *>(QStringLiteral("site-detail-life-plants")));
    // No vernacular name: titled by the scientific name, without the italic line.
    EXPECT_FALSE(rows->findChild<QLabel *>(QStringLiteral("site-detail-life-latin-a3")));
    EXPECT_EQ(
        rows->findChild<QLabel *>(QStringLiteral("site-detail-life-count-a3"))->text(), QStringLiteral("3 sightings"));
    // The click must hand over the taxon of its own row, not that of the first or last one built.
    rows->findChild<QAbstractButton *>(QStringLiteral("site-detail-life-a2"))->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("a2")});
}

TEST(CommunityBoard, ChipsSuppressionAndBands)
{
    UiCopy::bind(QStringLiteral("en"));
    CommunityBoardStrip strip(QStringLiteral("site-detail-board"));
    // Reads the chips from the strip's children at each call. No event loop runs between
    // setBoard() and this, so the chips of the board before must have left the strip by the time
    // setBoard() returns.
    const auto chipTexts = [&strip] {
        QStringList texts;
        for (const QLabel *label : strip.findChildren<QLabel *>(QStringLiteral("site-detail-board-chip-text")))
            texts.append(label->text());
        return texts;
    };
    SiteBoard five;
    // Although the board is marked as suppressed, it still has a count of its own, so the strip
    // shows that count and leaves out the notice.
    five.suppressed = true;
    five.logCount = 5;
    strip.setBoard(five, false, false);
    EXPECT_EQ(chipTexts(), QStringList{QStringLiteral("5 anonymous logs")});
    EXPECT_FALSE(strip.findChild<QLabel *>(QStringLiteral("site-detail-board-suppressed")));

    SiteBoard withheld;
    withheld.suppressed = true;
    // No overall count is set here, so the notice appears, while the diver's own logs and the
    // water band are still shown as chips.
    withheld.ownLogCount = 2;
    withheld.waterTempBands = {{QStringLiteral("10–15 °C")}};
    // The last argument switches to Fahrenheit: 10 °C times 1.8 plus 32 gives 50, and 15 °C gives
    // 59. The band arrives as finished text in Celsius, so the strip has to convert the numbers
    // within it.
    strip.setBoard(withheld, false, true);
    ASSERT_TRUE(strip.findChild<QLabel *>(QStringLiteral("site-detail-board-suppressed")));
    EXPECT_EQ(strip.findChild<QLabel *>(QStringLiteral("site-detail-board-suppressed"))->text(),
        QStringLiteral("Too few logs for anonymous totals."));
    EXPECT_EQ(chipTexts(), (QStringList{QStringLiteral("2 of yours"), QStringLiteral("water 50–59 °F")}));

    // Without a board the second argument decides: false shows the empty text, true the busy sign.
    // In both cases the chips of the last board must not stay behind.
    strip.setBoard(std::nullopt, false, false);
    EXPECT_TRUE(chipTexts().isEmpty());
    ASSERT_TRUE(strip.findChild<QLabel *>(QStringLiteral("site-detail-board-empty")));
    strip.setBoard(std::nullopt, true, false);
    EXPECT_TRUE(strip.findChild<QWidget *>(QStringLiteral("site-detail-board-busy")));
}

} // namespace
