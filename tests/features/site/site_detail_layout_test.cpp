// The site detail page's layout against the local server: the header before
// and after the record, the sections each record has in their order, the
// fact cards and source lines, and the directions and Tripadvisor links.

#include "features/site/site_detail_page.h"

#include "api/http_api.h"
#include "data/reference_tables.h"
#include "features/screen_waits.h"
#include "features/site/state/site_detail_state.h"
#include "l10n/ui_copy.h"
#include "support/local_server.h"
#include "support/overlay_window.h"
#include "support/recording_launcher.h"
#include "support/ui_test.h"
#include "widgets/overlay_host.h"
#include "widgets/site_map.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

// Opens the site detail page in an overlay window against the local server and checks what a user
// would see. A test calls open() or openLoaded() to start the page and then reads it back through
// shown() and shownText(), which look widgets up by object name and count visible ones only. The
// window, session and running page task live in the fixture, so one page serves one test. SetUp
// signs in and waits for the requests to end before a page is opened.
class SiteDetailLayoutTest : public LocalServerTest
{
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        // The expected texts in these tests are English, so the language is fixed before any
        // widget is built.
        UiCopy::bind(QStringLiteral("en"));
        session = signIn();
        host = showOverlayWindow(window, {900, 900});
        ASSERT_TRUE(host);
        ASSERT_TRUE(waitUntilNoRequestInFlight());
    }

    void TearDown() override
    {
        // The window goes first, while the server and client set up by the base class still exist.
        closeOverlayWindow(window);
        // The header test leaves Dutch bound. Putting English back keeps that from reaching later
        // tests.
        UiCopy::bind(QStringLiteral("en"));
        LocalServerTest::TearDown();
    }

    // Starts the page and returns once it is visible, which can be before its record has loaded.
    // Without a second argument the fixture's session is used; the header test passes one without
    // a token.
    SiteDetailPage *open(SiteSelection selection, std::optional<Session> as = std::nullopt)
    {
        // The task is kept in the fixture because the page goes on running after this function
        // returns.
        task.emplace(showSiteDetailPage(*api, window.get(), as.value_or(session), std::move(selection)));
        SiteDetailPage *page = nullptr;
        // EXPECT is used because an ASSERT cannot return from a function that has a result. On a
        // timeout the returned pointer may be null, so callers check it before use.
        EXPECT_TRUE(waitUntil([&] { return (page = window->findChild<SiteDetailPage *>()) && page->isVisible(); }));
        return page;
    }

    // Opens a catalogue site by id and returns when its record is shown, its requests have ended
    // and the layout has settled, so positions can be compared straight away.
    SiteDetailPage *openLoaded(const char *id, const char *name)
    {
        SiteSelection selection;
        selection.siteId = QString::fromLatin1(id);
        selection.layer = QStringLiteral("catalog");
        selection.name = QString::fromUtf8(name);
        SiteDetailPage *page = open(selection);
        // The page pointer is tested first, so a page that never opened fails here without a
        // second wait.
        EXPECT_TRUE(page && waitUntil([&] { return shown(QStringLiteral("site-detail-loaded")) != nullptr; }));
        EXPECT_TRUE(waitUntilNoRequestInFlight());
        // Sections that arrived with the last answers still have to be placed; expectInOrder()
        // reads their geometry.
        settleLayout();
        return page;
    }

    // Returns the first visible widget with this object name and type, or null. Hidden widgets are
    // passed over, so a null result covers both a section that was never built and one that is
    // built but hidden. A widget scrolled out of view still counts as visible.
    template <typename T = QWidget> T *shown(const QString &key) const
    {
        for (T *widget : window->findChildren<T *>(key)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // An absent or hidden label reads as an empty string, so comparing with a non-empty text fails
    // cleanly instead of dereferencing null.
    QString shownText(const QString &key) const
    {
        const auto *label = shown<QLabel>(key);
        return label ? label->text() : QString();
    }

    // The keys of the sections that show, each below the one before.
    void expectInOrder(const QStringList &keys)
    {
        // Measured in the scrolled content, wherever it is scrolled to.
        QWidget *content = shown<QScrollArea>(QStringLiteral("site-detail-scroll"))->widget();
        // Starting at -1 lets the first section sit at y 0. Later tops must be strictly greater:
        // 0, 140, 300 passes, while 0, 140, 140 fails at the third key.
        int last = -1;
        for (const QString &key : keys) {
            QWidget *section = shown(key);
            // ASSERT leaves only this helper, so the calling test carries on with its remaining
            // checks.
            ASSERT_TRUE(section) << key.toStdString();
            const int y = section->mapTo(content, QPoint()).y();
            EXPECT_GT(y, last) << key.toStdString();
            last = y;
        }
    }

    Session session;
    std::unique_ptr<QWidget> window;
    OverlayHost *host = nullptr;
    std::optional<QCoro::Task<void>> task;
};

// Covers the state before any record arrives: everything the header shows, and both outgoing
// links, must come from the selection alone.
TEST_F(SiteDetailLayoutTest, TheHeaderOfTheSelectionAndItsLinks)
{
    Session signedOut = session;
    signedOut.accessToken.reset(); // nothing loads: the header shows the selection
    SiteSelection selection;
    selection.siteId = QStringLiteral("blue-lagoon");
    selection.layer = QStringLiteral("catalog");
    selection.position = {52.1, 4.3};
    selection.name = QStringLiteral("Blue Lagoon");
    selection.countryCode = QStringLiteral("NL");
    selection.diveCount = 3;
    SiteDetailPage *page = open(selection, signedOut);
    ASSERT_TRUE(page);
    // The error section marks the end of the load attempt, so the checks below see the header in
    // its final state.
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("site-detail-error")) != nullptr; }));
    EXPECT_TRUE(shown<SiteMapPreview>(QStringLiteral("site-detail-map")));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-name")), QStringLiteral("Blue Lagoon"));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-place")), QStringLiteral("Netherlands"));
    // Degrees and decimal minutes: 52.1 leaves 0.1 × 60 = 6.000 minutes, and 4.3 leaves 0.3 × 60 =
    // 18.000.
    EXPECT_EQ(shownText(QStringLiteral("site-detail-position")), QStringLiteral("52° 6.000' N · 4° 18.000' E"));
    EXPECT_TRUE(shown(QStringLiteral("site-detail-kind-pill")));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-dives-pill-text")), QStringLiteral("3 of your dives"));
    EXPECT_FALSE(shown(QStringLiteral("site-detail-buddy")));
    EXPECT_FALSE(shown(QStringLiteral("site-detail-coords-uncertain")));

    // Collects the addresses the page opens. The list grows across clicks, so the first link is
    // entry 0 and the second is entry 1.
    RecordingLauncher launcher;
    QTest::mouseClick(shown<QAbstractButton>(QStringLiteral("site-detail-route")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return launcher.opened.size() == 1; }));
    // The destination is latitude then longitude with five decimals. Only the end of the address
    // is compared.
    EXPECT_TRUE(launcher.opened[0].toString().endsWith(QStringLiteral("/maps/dir/?api=1&destination=52.10000,4.30000")))
        << launcher.opened[0].toString().toStdString();
    QTest::mouseClick(shown<QAbstractButton>(QStringLiteral("site-detail-tripadvisor")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return launcher.opened.size() == 2; }));
    // The search joins the site's name with the country's name, not its code. The encoded form is
    // compared so the plus signs between words are part of the check.
    EXPECT_TRUE(
        launcher.opened[1].toString(QUrl::FullyEncoded).endsWith(QStringLiteral("/Search?q=Blue+Lagoon+Netherlands")))
        << launcher.opened[1].toString().toStdString();

    // The Dutch page writes east as "O".
    UiCopy::bind(QStringLiteral("nl"));
    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers before it returns, so the label can be read on the next line without
    // waiting.
    QApplication::sendEvent(page, &change);
    EXPECT_EQ(shownText(QStringLiteral("site-detail-position")), QStringLiteral("52° 6.000' N · 4° 18.000' O"));
}

TEST_F(SiteDetailLayoutTest, AnImpreciseCatalogueSiteWithoutASheet)
{
    SiteDetailPage *page = openLoaded("cat-zeelandbrug", "Zeelandbrug");
    ASSERT_TRUE(page);
    // The suffix is joined to the coordinates by a dot with two spaces on each side.
    EXPECT_TRUE(shownText(QStringLiteral("site-detail-position")).endsWith(QStringLiteral("  ·  approximate")));
    EXPECT_TRUE(shown(QStringLiteral("site-detail-kind-pill")));
    for (const char *absent :
        {"site-detail-typical", "site-detail-odm-chips", "site-detail-notes", "site-detail-odm-footer"})
        EXPECT_FALSE(shown(QString::fromLatin1(absent))) << absent;
    EXPECT_EQ(shownText(QStringLiteral("site-detail-catalog-source")), QStringLiteral("Source: catalogue"));
    // The list checks relative order only; a section that is not named here may stand between two
    // that are.
    expectInOrder({QStringLiteral("site-detail-country"), QStringLiteral("site-detail-stats"),
        QStringLiteral("site-detail-conditions-title"), QStringLiteral("site-detail-schools-title"),
        QStringLiteral("site-detail-life"), QStringLiteral("site-detail-season"),
        QStringLiteral("site-detail-catalog-source"), QStringLiteral("site-detail-wikipedia"),
        QStringLiteral("site-detail-photos-title")});

    // Its encyclopaedia address is ftp: the source line carries no link.
    EXPECT_FALSE(shown(QStringLiteral("site-detail-about")));
    shown<QScrollArea>(QStringLiteral("site-detail-scroll"))
        ->ensureWidgetVisible(shown(QStringLiteral("site-detail-wikipedia")));
    QTest::mouseClick(shown<QAbstractButton>(QStringLiteral("site-detail-wikipedia-toggle")), Qt::LeftButton);
    // The text appears only after the toggle is clicked; the check above the click found it
    // hidden.
    ASSERT_TRUE(shown(QStringLiteral("site-detail-about")));
    EXPECT_FALSE(shown(QStringLiteral("site-detail-about-link")));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-about-source")), QStringLiteral("Source: Wikipedia"));
}

TEST_F(SiteDetailLayoutTest, AQuornelbySiteWithOnlyTypicalValues)
{
    SiteDetailPage *page = openLoaded("cat-dahab-canyon", "The Canyon");
    ASSERT_TRUE(page);
    EXPECT_FALSE(shownText(QStringLiteral("site-detail-position")).contains(QStringLiteral("approximate")));
    // Expected values are read from the record the page holds, so the test does not repeat the
    // server's data.
    const SiteCatalog &catalog = *page->state().detail()->catalog;
    // The depth class is dereferenced just below, so a record without these values has to stop the
    // test here.
    ASSERT_TRUE(catalog.typicalDepthClass && catalog.typicalVisibility && catalog.typicalCurrent);
    EXPECT_EQ(shownText(QStringLiteral("site-detail-stat-depth-value")),
        quornelbyScaleLabelCompact(QStringLiteral("avg_depth_class"), int(*catalog.typicalDepthClass)));
    for (const char *stat : {"depth", "visibility", "current"}) {
        // The key is built per fact, for example site-detail-stat-depth-hint.
        EXPECT_EQ(shownText(QStringLiteral("site-detail-stat-%1-hint").arg(QLatin1String(stat))),
            QStringLiteral("Typical (catalogue)"))
            << stat;
    }
    QWidget *typical = shown(QStringLiteral("site-detail-typical"));
    ASSERT_TRUE(typical);
    // The search is limited to this section, and unlike shown() it also counts hidden labels.
    const auto chips = typical->findChildren<QLabel *>(QStringLiteral("site-detail-typical-chip-text"));
    // One label is expected for each chip the record yields.
    ASSERT_EQ(chips.size(), catalog.chips().size());
    EXPECT_TRUE(chips.first()->text().contains(QStringLiteral(": ")));
    EXPECT_FALSE(shown(QStringLiteral("site-detail-odm-chips")));
    EXPECT_FALSE(shown(QStringLiteral("site-detail-odm-footer")));
    expectInOrder({QStringLiteral("site-detail-stats"), QStringLiteral("site-detail-typical"),
        QStringLiteral("site-detail-schools-title"), QStringLiteral("site-detail-season"),
        QStringLiteral("site-detail-photos-title")});
}

TEST_F(SiteDetailLayoutTest, AnOpenDiveMapSiteWithLongNotesAndItsAttribution)
{
    SiteDetailPage *page = openLoaded("cat-dahab-bells", "The Bells");
    ASSERT_TRUE(page);
    EXPECT_FALSE(shown(QStringLiteral("site-detail-typical")));
    EXPECT_TRUE(shown(QStringLiteral("site-detail-odm-chips")));
    const QString notes = *page->state().detail()->catalog->notes;
    // The notes must be longer than the cut for shortening to happen at all. Sizes count UTF-16
    // units, and the fish takes two. A cut at 2000 would fall between its halves, so the shortened
    // text stops before it, at 1999.
    ASSERT_GT(notes.size(), 2000);
    // The fish straddles the cut: it goes whole, and "more" shows.
    EXPECT_EQ(shownText(QStringLiteral("site-detail-notes-text")).size(), 1999);
    EXPECT_EQ(shownText(QStringLiteral("site-detail-notes-source")), QStringLiteral("Source: OpenDiveMap"));
    auto *more = shown<QAbstractButton>(QStringLiteral("site-detail-notes-more"));
    ASSERT_TRUE(more);
    shown<QScrollArea>(QStringLiteral("site-detail-scroll"))->ensureWidgetVisible(more);
    QTest::mouseClick(more, Qt::LeftButton);
    // Expanding must restore the record's notes exactly, including the character dropped at the
    // cut.
    EXPECT_EQ(shownText(QStringLiteral("site-detail-notes-text")), notes);
    EXPECT_TRUE(page->notesExpanded());
    EXPECT_FALSE(shown(QStringLiteral("site-detail-notes-more")));

    EXPECT_EQ(shownText(QStringLiteral("site-detail-odm-link")), QStringLiteral("© OpenDiveMap contributors"));
    // For this site the attribution footer stands where other catalogue sites carry their plain
    // source line.
    EXPECT_FALSE(shown(QStringLiteral("site-detail-catalog-source")));
    expectInOrder({QStringLiteral("site-detail-stats"), QStringLiteral("site-detail-odm-chips"),
        QStringLiteral("site-detail-season"), QStringLiteral("site-detail-notes"),
        QStringLiteral("site-detail-odm-footer"), QStringLiteral("site-detail-wikipedia"),
        QStringLiteral("site-detail-photos-title")});

    RecordingLauncher launcher;
    QWidget *licence = shown(QStringLiteral("site-detail-odm-licence"));
    shown<QScrollArea>(QStringLiteral("site-detail-scroll"))->ensureWidgetVisible(licence);
    QTest::mouseClick(licence, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return launcher.opened.size() == 1; }));
    // Only the path is compared, so the check does not depend on the host or scheme.
    EXPECT_EQ(launcher.opened[0].path(), QStringLiteral("/licenses/odbl/1-0/"));
    // Its encyclopaedia address is http: a link.
    shown<QScrollArea>(QStringLiteral("site-detail-scroll"))
        ->ensureWidgetVisible(shown(QStringLiteral("site-detail-wikipedia-toggle")));
    QTest::mouseClick(shown<QAbstractButton>(QStringLiteral("site-detail-wikipedia-toggle")), Qt::LeftButton);
    QWidget *link = shown(QStringLiteral("site-detail-about-link"));
    ASSERT_TRUE(link);
    shown<QScrollArea>(QStringLiteral("site-detail-scroll"))->ensureWidgetVisible(link);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return launcher.opened.size() == 2; }));
    EXPECT_EQ(launcher.opened[1].scheme(), QStringLiteral("http"));
    // Either outcome passes: the point is that the photo part has settled into a gallery or its
    // empty notice.
    EXPECT_TRUE(shown(QStringLiteral("site-detail-no-photos")) || shown(QStringLiteral("site-detail-photos")));
}

} // namespace
