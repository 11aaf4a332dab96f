// The shell's main area on its own: how the header, the globe, the logbook
// and the selection panel share the card, read from the geometry of what is
// on screen, with the placeholder pages of the features inside.

#include "api/http_api.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "offline/offline_engine.h"
#include "shell/globe_search.h"
#include "shell/main_area.h"
#include "shell/shell_destinations.h"
#include "support/qt_print.h"
#include "support/ui_test.h"
#include "theme/theme_controller.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

static void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << "QRect(" << rect.x() << ", " << rect.y() << " " << rect.width() << "x" << rect.height() << ")";
}

namespace {

class MainAreaTest : public ::testing::Test
{
protected:
    void SetUp() override { UiCopy::bind(QStringLiteral("en")); }

    // The card fills a window of the given size, so the bezel is that size.
    void open(QSize bezel, ShellBreakpoint breakpoint, ThemeController *theme = nullptr)
    {
        window = std::make_unique<QWidget>();
        window->resize(bezel);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        if (theme)
            ThemeScope::install(window.get(), theme);
        // Built apart and put in afterwards, as the root puts the shell into
        // a window whose theme is long settled.
        area = new MainArea(destinations, api, session, selection, search);
        area->setBreakpoint(breakpoint);
        layout->addWidget(area);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_EQ(area->size(), bezel);
    }

    QWidget *part(const char *name) const
    {
        QWidget *widget = area->findChild<QWidget *>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }

    // Where a part lies on the card.
    QRect placeOf(const QWidget *widget) const { return {widget->mapTo(area, QPoint(0, 0)), widget->size()}; }

    bool shown(const char *name) const
    {
        const QWidget *widget = area->findChild<QWidget *>(QLatin1String(name));
        return widget && widget->isVisible() && !widget->size().isEmpty();
    }

    void selectSite()
    {
        selection.select(SiteSelection{.siteId = QStringLiteral("s1"), .name = QStringLiteral("Blue Hole")});
    }

    OfflineEngine offline;
    HttpKestrovaneApi api{offline};
    Session session;
    PlaceholderDestinations destinations;
    GlobeSelectionController selection;
    GlobeSearchController search;
    std::unique_ptr<QWidget> window;
    MainArea *area = nullptr;
};

} // namespace

TEST_F(MainAreaTest, SidePanelOpensBesideTheGlobeAndTheSearchBarRecentres)
{
    // The search bar sits in the header's overlay form, centred in the width
    // a the side panel leaves: its width is 2 × clamp(0.46 × c, 160, 460)
    // with c = min(a − 16, height − 124 − 8), its x is (a − width) / 2.
    struct Case
    {
        ShellBreakpoint breakpoint;
        QSize bezel;
        int side; // 16 + the panel's width
        QRect barWithPanel;
        QRect barAlone;
    };
    const Case cases[] = {
        // a = 804: c = 788, width 725. a = 1200: c = 868, width 799.
        {ShellBreakpoint::Expanded, {1200, 1000}, 396, {39, 16, 725, 44}, {200, 16, 799, 44}},
        // a = 564: c = 548, width 504. a = 900: c = 568, width 523.
        {ShellBreakpoint::Medium, {900, 700}, 336, {30, 16, 504, 44}, {188, 16, 523, 44}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bezel.width());
        open(c.bezel, c.breakpoint);
        QWidget *side = part("selection-side-slot");
        QWidget *globe = part("globe-yield-slot");
        QWidget *bar = part("search-open");
        EXPECT_FALSE(shown("selection-side-slot"));
        EXPECT_EQ(placeOf(bar), c.barAlone);
        for (const char *name : {"bezel-title", "bezel-tagline"}) {
            auto *label = area->findChild<QLabel *>(QString::fromUtf8(name));
            EXPECT_EQ(label->text(), label->accessibleName()) << name << ": a squeezed heading stays whole";
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name << ": and wraps";
            EXPECT_LE(label->geometry().right(), bar->geometry().left()) << name;
        }

        selectSite();
        ASSERT_TRUE(waitUntil([&] { return side->isVisible() && side->width() == c.side; }));
        const int w = c.bezel.width();
        const int h = c.bezel.height();
        EXPECT_EQ(placeOf(side), QRect(w - c.side, 124, c.side, h - 124));
        EXPECT_EQ(placeOf(globe), QRect(0, 124, w - c.side, h - 124)) << "the globe keeps its height beside the panel";
        QWidget *panel = side->findChild<QWidget *>(QStringLiteral("placeholder-selection-panel"));
        ASSERT_TRUE(panel);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(placeOf(panel), QRect(w - c.side, 124, c.side - 16, h - 124 - 16)) << "16 free right and below";
        EXPECT_EQ(placeOf(bar), c.barWithPanel);
        EXPECT_FALSE(shown("selection-below-panel"));

        selection.clear();
        EXPECT_EQ(placeOf(bar), c.barAlone) << "the bar re-centres at once";
        ASSERT_TRUE(waitUntil([&] { return !side->isVisible(); }));
        EXPECT_EQ(placeOf(globe), QRect(0, 124, w, h - 124));
    }
}

TEST_F(MainAreaTest, CompactSelectionShrinksTheGlobeToItsControlsWithThePanelBelow)
{
    open({600, 800}, ShellBreakpoint::Compact);
    QWidget *globe = part("globe-yield-slot");
    QWidget *bar = part("search-open");
    const QRect barPlace = placeOf(bar);
    EXPECT_NEAR(barPlace.left(), 600 - barPlace.right() - 1, 1) << "centred below the heading";
    EXPECT_GE(barPlace.top(), placeOf(part("bezel-tagline")).bottom());
    const int top = placeOf(globe).top();
    EXPECT_GT(top, barPlace.bottom()) << "the globe starts under the stacked header";
    EXPECT_EQ(globe->height(), 800 - top);

    selectSite();
    // A kept of the area is too short for the globe's controls: it keeps them.
    const int kept = globeSlotHeight(ShellBreakpoint::Compact, 800 - top, false, true);
    EXPECT_EQ(kept, 232);
    ASSERT_TRUE(waitUntil([&] { return globe->height() == kept; }));
    EXPECT_EQ(placeOf(globe), QRect(0, top, 600, kept));
    ASSERT_TRUE(shown("selection-below-panel"));
    // 12 at the sides, 8 above and 16 below.
    EXPECT_EQ(placeOf(part("selection-below-panel")), QRect(12, top + kept + 8, 600 - 24, 800 - top - kept - 24));
    EXPECT_FALSE(shown("selection-side-slot"));

    selection.clear();
    ASSERT_TRUE(waitUntil([&] { return globe->height() == 800 - top; }));
    EXPECT_FALSE(shown("selection-below-panel"));
}

TEST_F(MainAreaTest, LogbookShowsUnderTheShrunkenGlobeAfterItStartsToShrink)
{
    // 680 high: an 80-high header in log mode leaves 600, of which the globe
    // keeps 0.38.
    open({900, 680}, ShellBreakpoint::Medium);
    QWidget *globe = part("globe-yield-slot");
    area->setLogMode(true);
    QWidget *logbook = area->findChild<QWidget *>(QStringLiteral("placeholder-logbook"));
    ASSERT_TRUE(logbook) << "built on the switch";
    EXPECT_FALSE(logbook->isVisible()) << "not while the globe only starts to shrink";
    EXPECT_FALSE(shown("search-open")) << "no search bar in log mode";
    EXPECT_TRUE(shown("bezel-title"));
    ASSERT_TRUE(waitUntil([&] { return logbook->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return globe->height() == 228; }));
    EXPECT_EQ(placeOf(globe), QRect(0, 80, 900, 228));
    EXPECT_EQ(placeOf(logbook), QRect(0, 308, 900, 680 - 308));

    area->setLogMode(false);
    EXPECT_FALSE(logbook->isVisible());
    EXPECT_EQ(area->findChild<QWidget *>(QStringLiteral("placeholder-logbook")), logbook) << "kept, not rebuilt";
    EXPECT_TRUE(shown("search-open"));

    // Animations switched off while the logbook still waits: it shows now.
    area->setLogMode(true);
    EXPECT_FALSE(logbook->isVisible());
    area->setAnimationsEnabled(false);
    EXPECT_TRUE(logbook->isVisible());
    EXPECT_EQ(globe->height(), 228);

    // With animations off everything changes at once.
    area->setLogMode(false);
    EXPECT_EQ(placeOf(globe), QRect(0, 124, 900, 680 - 124));
    area->setLogMode(true);
    EXPECT_TRUE(logbook->isVisible());
    EXPECT_EQ(placeOf(globe), QRect(0, 80, 900, 228));
    EXPECT_EQ(placeOf(logbook), QRect(0, 308, 900, 680 - 308));
}

TEST_F(MainAreaTest, LowBezelStacksTheHeaderWithASmallerTitleAndNoTagline)
{
    open({1200, 800}, ShellBreakpoint::Expanded);
    auto *title = area->findChild<QLabel *>(QStringLiteral("bezel-title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Dive sites"));
    EXPECT_EQ(part("bezel-tagline")->property("text").toString(), QStringLiteral("Discover. Log. Remember."));
    EXPECT_TRUE(shown("bezel-tagline"));
    EXPECT_EQ(placeOf(title).topLeft(), QPoint(24, 16));
    EXPECT_EQ(placeOf(part("search-open")).top(), 16) << "beside the heading";
    const int tallTitle = title->height();

    window->resize(1200, 519);
    QWidget *bar = part("search-open");
    QWidget *globe = part("globe-yield-slot");
    ASSERT_TRUE(waitUntil([&] { return area->height() == 519; }));
    EXPECT_FALSE(shown("bezel-tagline"));
    EXPECT_TRUE(title->isVisible());
    EXPECT_LT(title->height(), tallTitle);
    EXPECT_TRUE(title->font().bold());
    const QRect barPlace = placeOf(bar);
    EXPECT_GT(barPlace.top(), placeOf(title).bottom()) << "the bar comes under the title";
    EXPECT_NEAR(barPlace.left(), 1200 - barPlace.right() - 1, 1);
    EXPECT_GT(placeOf(globe).top(), barPlace.bottom());
    EXPECT_EQ(placeOf(globe).bottom(), 518);

    area->setAnimationsEnabled(false);
    area->setLogMode(true);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_GT(placeOf(globe).top(), placeOf(title).bottom());
    EXPECT_LT(placeOf(globe).top(), barPlace.bottom()) << "the header gives up the bar's room";

    // Every control of the card can be told apart by a screen reader.
    area->setLogMode(false);
    for (QWidget *control : area->findChildren<QWidget *>()) {
        const bool isControl = qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control);
        EXPECT_TRUE(!isControl || !control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Search"));
}

TEST_F(MainAreaTest, HeadingAndBezelFollowTheTheme)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    ThemeController theme(settings);
    theme.setTransitionDuration(0);
    theme.setMode(ThemeMode::Dark);
    open({1200, 800}, ShellBreakpoint::Expanded, &theme);
    const auto bezelAlpha = [&] {
        // Only what the card paints, on a transparent image: an empty spot
        // of the header right of the search bar.
        QImage image(area->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        area->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return qAlpha(image.pixel(1170, 60));
    };
    const auto colourOf = [&](const char *name) { return part(name)->palette().color(QPalette::WindowText); };

    EXPECT_EQ(colourOf("bezel-title"), AppTheme::dark().surfaces.ink) << "dark from the first showing";
    EXPECT_EQ(colourOf("bezel-tagline"), AppTheme::dark().surfaces.mutedInk);
    EXPECT_EQ(bezelAlpha(), AppTheme::dark().surfaces.bezelFill.alpha());

    // A switch with its transition: the labels take the new colours as soon
    // as Qt hands the palette on, the card follows the surfaces to the end.
    theme.setTransitionDuration(200);
    theme.setMode(ThemeMode::Light);
    EXPECT_TRUE(waitUntil([&] { return colourOf("bezel-title") == AppTheme::light().surfaces.ink; }));
    EXPECT_EQ(colourOf("bezel-tagline"), AppTheme::light().surfaces.mutedInk);
    EXPECT_TRUE(waitUntil([&] { return theme.surfaces() == VelkoSurfaces::light(); }));
    EXPECT_EQ(bezelAlpha(), AppTheme::light().surfaces.bezelFill.alpha());
}

TEST(MainAreaGeometry, ShortBezelsStackAndTheSearchWidthIsClamped)
{
    struct Case
    {
        ShellBreakpoint breakpoint;
        int width, height;
        bool selected, logMode;
        int header, searchWidth, available;
        bool stacked, isShort;
    };
    const Case cases[] = {
        // 520 is tall, 519 short; log mode and compact have headers of their own.
        {ShellBreakpoint::Expanded, 1200, 520, false, false, 124, 357, 1200, false, false},
        {ShellBreakpoint::Expanded, 1200, 519, false, false, 56, 419, 1200, true, true},
        {ShellBreakpoint::Expanded, 1200, 520, false, true, 80, 397, 1200, false, false},
        {ShellBreakpoint::Expanded, 1200, 519, false, true, 52, 422, 1200, true, true},
        {ShellBreakpoint::Compact, 600, 520, false, false, 120, 361, 600, true, false},
        // The search width stays within 320..920.
        {ShellBreakpoint::Expanded, 3000, 3000, false, false, 124, 920, 3000, false, false},
        {ShellBreakpoint::Compact, 200, 800, false, false, 120, 320, 200, true, false},
        // The side panel's room; a card narrower than it leaves nothing.
        {ShellBreakpoint::Medium, 300, 800, true, false, 124, 320, 0, false, false},
        {ShellBreakpoint::Compact, 600, 800, true, false, 120, 537, 600, true, false},
        {ShellBreakpoint::Expanded, 1200, 800, true, true, 80, 655, 804, false, false},
    };
    for (const Case &c : cases) {
        const MainAreaGeometry g = mainAreaGeometry(c.breakpoint, c.width, c.height, c.selected, c.logMode);
        SCOPED_TRACE(
            testing::Message() << c.width << "x" << c.height << " selected " << c.selected << " log " << c.logMode);
        EXPECT_EQ(g.headerHeight, c.header);
        EXPECT_EQ(g.searchWidth, c.searchWidth);
        EXPECT_EQ(g.available, c.available);
        EXPECT_EQ(g.stacked, c.stacked);
        EXPECT_EQ(g.isShort, c.isShort);
    }
}

TEST(MainAreaGeometry, GlobeHeightByWidthClassAndMode)
{
    struct Case
    {
        ShellBreakpoint breakpoint;
        int area;
        bool logMode, panelOpen;
        int globe;
    };
    const Case cases[] = {
        {ShellBreakpoint::Medium, 600, true, false, 228},
        {ShellBreakpoint::Expanded, 300, true, false, 160}, // 0.38 × 300 is below the floor
        {ShellBreakpoint::Expanded, 1000, true, false, 248}, // and 0.38 × 1000 above the ceiling
        {ShellBreakpoint::Compact, 600, true, false, 150},
        // Over the selection panel: room for the globe's controls, at most half the area.
        {ShellBreakpoint::Compact, 600, false, true, 232}, {ShellBreakpoint::Compact, 1200, false, true, 300},
        {ShellBreakpoint::Compact, 400, false, true, 200},
        {ShellBreakpoint::Compact, 600, false, false, 600},
        {ShellBreakpoint::Medium, 600, false, true, 600}, // the panel opens beside it
    };
    for (const Case &c : cases) {
        EXPECT_EQ(globeSlotHeight(c.breakpoint, c.area, c.logMode, c.panelOpen), c.globe)
            << c.area << " log " << c.logMode << " panel " << c.panelOpen;
    }
}
