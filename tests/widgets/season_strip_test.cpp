// The season strip on screen, in the application's window: its bodies, the
// chart's height at two window heights, clicking months (the month's water,
// dives and life, at most eight species a group), a selection that survives
// new inputs, and the panels that appear at once with animations off and grow
// in with them on.

#include "widgets/season_strip.h"

#include "api/http_api.h"
#include "data/format.h"
#include "l10n/ui_copy.h"
#include "offline/offline_engine.h"
#include "shell/app_window.h"
#include "support/temp_settings.h"
#include "support/ui_test.h"
#include "widgets/taxon_thumb.h"

#include <QAbstractButton>
#include <QAnimationDriver>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The id ends up in the key of the row, as in site-detail-life-a0, which is how rows() and the
// tests find it. The thumbnail address names a placeholder, not a picture, so the row has to fall
// back to the icon of its kingdom.
SiteLifeItem species(const QString &id, const QString &kingdom)
{
    SiteLifeItem item;
    item.taxon.id = id;
    item.taxon.scientificName = QStringLiteral("Species ") + id;
    item.taxon.kingdom = kingdom;
    item.taxon.thumbnailUrl = QStringLiteral("placeholder:") + kingdom;
    item.score = 2;
    return item;
}

// A year with observations, climate and dives, and twelve animals and three plants in July.
SiteSeason fullYear()
{
    // Month m has m sightings, except March with none, and a sea of 20 + m / 2 degrees: 20.5 in
    // January, 23.5 in July, 26.0 in December. Waves are 0.4 m except for July's 1.1. The expected
    // texts below are worked out from these numbers.
    SiteSeason season;
    for (int m = 1; m <= 12; ++m) {
        season.months.append({m, m == 3 ? 0 : m, m / 12.0});
        season.climate.append({m, 20.0 + m / 2.0, m == 7 ? 1.1 : 0.4});
    }
    // January has two own dives, July one own and one shared: 3 own and 1 shared over the year.
    season.dives = {{1, 2, 0, 1.0}, {7, 1, 1, 1.0}};
    SiteLife july;
    // Twelve animals exceed the eight shown per group, while the three plants stay under it, so
    // one month covers both cases.
    for (int i = 0; i < 12; ++i)
        july.animals.append(species(QStringLiteral("a%1").arg(i), QStringLiteral("animalia")));
    for (int i = 0; i < 3; ++i)
        july.plants.append(species(QStringLiteral("p%1").arg(i), QStringLiteral("plantae")));
    season.monthLife.insert(7, july);
    return season;
}

// The time of every animation of the application while it is installed:
// it moves only when the test steps it, however slowly the test runs.
class SteppedAnimationTime : public QAnimationDriver
{
public:
    // Installing replaces the driver for the whole application, and the destructor puts the
    // default one back. An object of this class therefore has to exist before the animation under
    // test starts and live until its last step.
    SteppedAnimationTime() { install(); }
    ~SteppedAnimationTime() override { uninstall(); }
    qint64 elapsed() const override { return m_elapsed; }
    void step(int milliseconds)
    {
        // The time has to move first: advance() makes the running animations read elapsed() and
        // take their new values.
        m_elapsed += milliseconds;
        advance();
    }

private:
    qint64 m_elapsed = 0;
};

class SeasonStripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UiCopy::bind(QStringLiteral("en"));
        // Fixes the number format, so that texts such as 24.0 have a decimal point on any machine.
        setSystemLocaleNameSource([] { return QStringLiteral("en_US.UTF-8"); });
    }
    void TearDown() override
    {
        // The window goes after its requests have ended, and while the fixed locale is still in
        // place. The source is global, so it is cleared last to keep it from reaching other tests.
        EXPECT_TRUE(waitUntilNoRequestInFlight());
        window.reset();
        setSystemLocaleNameSource(nullptr);
    }

    // Builds the window with a strip laid over it and returns the strip, which belongs to the
    // window through its holder and dies with it in TearDown. The animation setting is made before
    // the strip exists, and the strip gets it as a function to ask, not as a fixed value.
    SeasonStrip *open(bool animations, int height = 1000)
    {
        window = std::make_unique<AppWindow>(api, offline, settings);
        window->setAnimationsEnabled(animations);
        window->resize(900, height);
        auto *holder = new QWidget(window.get());
        auto *column = new QVBoxLayout(holder);
        const auto animationsOn = [this] { return window->animationsEnabled(); };
        auto *strip = new SeasonStrip(
            QStringLiteral("site-detail-season"), QStringLiteral("site-detail-life"), animationsOn, {}, holder);
        column->addWidget(strip);
        column->addStretch(1);
        // The holder is set by hand to 2000 high, more than either window, so that the strip is
        // never squeezed; the height of the chart then depends on the window and not on a lack of
        // room.
        holder->setGeometry(0, 0, 700, 2000);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Over the sign-in screen, once it is there.
        EXPECT_TRUE(waitUntil([&] { return window->home() == AppWindow::Home::SignIn; }));
        // clickMonth gives a point of the window, not a widget, so the holder must lie on top
        // there.
        holder->raise();
        return strip;
    }

    // Finds a widget by its object name and skips hidden ones, since a widget can still exist
    // after its panel is gone. Hidden parents count too, as isVisible() is false under them. A
    // widget scrolled out or covered still counts as shown. Returns null when none is visible.
    template <typename T = QWidget> T *shown(const QString &key) const
    {
        for (T *widget : window->findChildren<T *>(key)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
    QString shownText(const QString &key) const
    {
        const auto *label = shown<QLabel>(key);
        // An absent label reads as an empty text, so a comparison fails with a readable message
        // instead of a crash.
        return label ? label->text() : QString();
    }
    void clickMonth(int month)
    {
        QWidget *column = shown(QStringLiteral("site-detail-season-month-%1").arg(month));
        // A fatal failure leaves this helper but not the test that called it, so tests check
        // selectedMonth() after the click.
        ASSERT_TRUE(column) << month;
        clickOn(window.get(), centreOf(window.get(), column));
    }
    // The species rows shown, by the prefix of their ids.
    int rows(const char *idPrefix) const
    {
        // Anchored at both ends and with digits required, so that "a" matches site-detail-life-a0
        // to a11 and not other widgets whose names begin the same.
        const QRegularExpression key(QStringLiteral("^site-detail-life-%1\\d+$").arg(QLatin1String(idPrefix)));
        int count = 0;
        for (QAbstractButton *row : window->findChildren<QAbstractButton *>(key))
            count += row->isVisible();
        return count;
    }

    TempSettings tempSettings;
    QTemporaryDir dir;
    // Members are destroyed in reverse order, so the settings let go of their file before the
    // directory above removes it, and the window goes before the api, the engine and the settings
    // it refers to.
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    OfflineEngine offline;
    HttpKestrovaneApi api{offline};
    std::unique_ptr<AppWindow> window;
};

TEST_F(SeasonStripTest, BodiesFollowTheirPriority)
{
    SeasonStrip *strip = open(false);
    SiteSeason tooWide;
    tooWide.tooWide = true;
    // Loading comes first: the same too wide area shows the busy body while true is passed and the
    // advice to zoom in once it is false.
    strip->setSeason(tooWide, true);
    EXPECT_TRUE(shown(QStringLiteral("site-detail-season-busy")));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-title")), QStringLiteral("Observations per month"));
    strip->setSeason(tooWide, false);
    settleLayout();
    EXPECT_FALSE(shown(QStringLiteral("site-detail-season-busy")));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-empty")),
        QStringLiteral("Zoom in for seasonal data of this area."));
    EXPECT_FALSE(shown(QStringLiteral("site-detail-season-chart")));
    // No season at all differs from one that is too wide: it gets the text about too little data.
    strip->setSeason(std::nullopt, false);
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-empty")),
        QStringLiteral("Too little seasonal data for this site."));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-attribution")),
        QStringLiteral("Season: OBIS observations · Names: WoRMS · Photos: Wikipedia"));

    // Empty of observations but with climate: the chart, and the climate panel.
    SiteSeason climateOnly;
    // One month with a sea temperature and no waves: the range shrinks to the single value 24.0
    // and the wave part is left out.
    climateOnly.climate = {{2, 24.0, std::nullopt}};
    strip->setSeason(climateOnly, false);
    EXPECT_TRUE(shown(QStringLiteral("site-detail-season-chart")));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-climate-ranges")), QStringLiteral("Sea 24.0 °C"));
    EXPECT_FALSE(shown(QStringLiteral("site-detail-season-dives-bevel")));
    EXPECT_FALSE(shown(QStringLiteral("site-detail-season-empty")));

    // The area's own texts.
    const auto animationsOn = [this] { return window->animationsEnabled(); };
    // The strip has its own key prefixes, so the lookups below cannot find a widget of the first
    // strip. It is made after the window was shown, and Qt does not show such a child by itself,
    // hence the show() below.
    auto *area = new SeasonStrip(QStringLiteral("area-season"), QStringLiteral("area-season-life"), animationsOn,
        {UiCopy::t("littleSeasonDataArea"), std::nullopt}, window.get());
    area->setSeason(SiteSeason{}, false);
    area->show();
    EXPECT_EQ(
        shownText(QStringLiteral("area-season-empty")), QStringLiteral("Too little seasonal data for this area."));
}

TEST_F(SeasonStripTest, ClickingAMonthShowsItsLifeAtOnceWithoutAnimations)
{
    SeasonStrip *strip = open(false, 1000);
    strip->setSeason(fullYear(), false);
    settleLayout();
    QWidget *chart = shown(QStringLiteral("site-detail-season-chart"));
    ASSERT_TRUE(chart);
    // 102 in a window 1000 high; the same chart is 78 at a height of 500, checked at the end.
    EXPECT_EQ(chart->height(), 102);
    EXPECT_EQ(
        shownText(QStringLiteral("site-detail-season-dives-summary")), QStringLiteral("3 own dives · 1 shared dive"));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-climate-ranges")),
        QStringLiteral("Sea 20.5–26.0 °C · waves 0.4–1.1 m"));
    EXPECT_TRUE(shown(QStringLiteral("site-detail-season-dive-bar-7")));
    EXPECT_FALSE(shown(QStringLiteral("site-detail-season-dive-bar-3")));
    // The tooltip gathers all the July inputs: 7 sightings, 20 + 7 / 2 = 23.5 degrees, waves of
    // 1.1 and the two dives.
    EXPECT_EQ(shown(QStringLiteral("site-detail-season-month-7"))->toolTip(),
        QStringLiteral("July · 7 sightings · Sea 23.5 °C · waves 1.1 m · 1 own dive · 1 shared dive"));

    clickMonth(7);
    EXPECT_EQ(strip->selectedMonth(), 7);
    // Must be false straight after the click, before any event has run: without animations there
    // is no moment of growing.
    EXPECT_FALSE(strip->panelsAnimating());
    settleLayout();
    QWidget *life = shown(QStringLiteral("site-detail-season-month-life"));
    ASSERT_TRUE(life);
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-month-life-title")), QStringLiteral("In July"));
    EXPECT_EQ(rows("a"), 8);
    EXPECT_EQ(rows("p"), 3);
    EXPECT_EQ(
        shownText(QStringLiteral("site-detail-season-water")), QStringLiteral("Seawater ±23.5 °C · Waves ±1.1 m"));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-dives")), QStringLiteral("1 own dive · 1 shared dive"));
    // The panels stand at their full height at once: the last row lies inside the box.
    QWidget *lastPlant = shown(QStringLiteral("site-detail-life-p2"));
    ASSERT_TRUE(lastPlant);
    // Two levels up: the parent of the life panel holds all the panels, and its parent is the box
    // whose height decides how much of them is seen.
    QWidget *box = life->parentWidget()->parentWidget();
    EXPECT_TRUE(waitUntil([&] { return lastPlant->mapTo(box, QPoint(0, lastPlant->height())).y() <= box->height(); }));
    // Species thumbnails without a real picture show their kingdom's icon.
    const auto *thumb = lastPlant->findChild<TaxonThumb *>();
    ASSERT_TRUE(thumb);
    EXPECT_TRUE(thumb->isLifeForm());
    EXPECT_TRUE(thumb->showsFallback());
    // The icon follows the kingdom: a plant and an animal must not share one.
    EXPECT_NE(
        thumb->fallbackIcon(), shown(QStringLiteral("site-detail-life-a0"))->findChild<TaxonThumb *>()->fallbackIcon());

    // Another month: no life there, and no dives.
    clickMonth(3);
    EXPECT_EQ(strip->selectedMonth(), 3);
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-month-life-title")), QStringLiteral("In March"));
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-month-life-empty")),
        QStringLiteral("No seasonal data for this month."));
    // With a month selected the summary speaks of that month, no longer of the year's 3 own dives
    // and 1 shared dive.
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-dives-summary")),
        QStringLiteral("No own or shared dives this month."));
    EXPECT_FALSE(shown(QStringLiteral("site-detail-season-dives")));

    // New inputs keep the month; a second tap lets it go.
    strip->setSeason(fullYear(), false);
    // The season passed in is a new object with equal contents, so the selection is kept by month
    // number and not tied to the old data.
    EXPECT_EQ(strip->selectedMonth(), 3);
    EXPECT_TRUE(shown(QStringLiteral("site-detail-season-month-life")));
    clickMonth(3);
    EXPECT_EQ(strip->selectedMonth(), std::nullopt);
    EXPECT_FALSE(shown(QStringLiteral("site-detail-season-month-life")));

    // A lower window, a lower chart.
    window->resize(900, 500);
    settleLayout();
    EXPECT_EQ(shown(QStringLiteral("site-detail-season-chart"))->height(), 78);
}

TEST_F(SeasonStripTest, WithAnimationsThePanelsGrowIn)
{
    SeasonStrip *strip = open(true, 500);
    SiteSeason season = fullYear();
    // Without climate the chart is 56 high in a window of 500, against 78 with it, and the dives
    // panel is what the box holds before a month is chosen.
    season.climate.clear();
    strip->setSeason(season, false);
    settleLayout();
    ASSERT_TRUE(shown(QStringLiteral("site-detail-season-chart")));
    EXPECT_EQ(shown(QStringLiteral("site-detail-season-chart"))->height(), 56);
    QWidget *panels = shown(QStringLiteral("site-detail-season-dives-bevel"));
    ASSERT_TRUE(panels);
    QWidget *box = panels->parentWidget()->parentWidget();
    // Taken after the layout has settled and before the click, as the height the growth is
    // measured from.
    const int before = box->height();

    // Installed before the click, so that the animation runs on stepped time from its start and a
    // slow machine cannot skip the stages in between.
    SteppedAnimationTime time;
    clickMonth(7);
    ASSERT_EQ(strip->selectedMonth(), 7);
    EXPECT_TRUE(strip->panelsAnimating());
    QWidget *life = shown(QStringLiteral("site-detail-season-month-life"));
    ASSERT_TRUE(life);
    // True once the box is as high as the panels inside it; false means that part of them is still
    // cut off.
    const auto fits = [&] { return box->height() >= life->parentWidget()->height(); };
    // The box starts growing with the first frames, and keeps growing.
    ASSERT_TRUE(waitUntil([&] {
        // One millisecond per poll stops the loop at the first visible growth, long before the
        // animation could end.
        time.step(1);
        return box->height() > before;
    }));
    const int early = box->height();
    EXPECT_FALSE(fits());
    time.step(40);
    EXPECT_TRUE(strip->panelsAnimating());
    // Time stands still here. The wait only lets the layout apply the height reached by the 40 ms
    // step.
    EXPECT_TRUE(waitUntil([&] { return box->height() > early; }));
    EXPECT_FALSE(fits());
    // Together with the earlier steps more than 240 ms have passed, which must be enough to
    // finish.
    time.step(200);
    EXPECT_FALSE(strip->panelsAnimating());
    // At the end the box stands at its panels' height, with the last row inside it.
    EXPECT_TRUE(waitUntil([&] { return box->height() == life->parentWidget()->height(); }))
        << box->height() << " " << life->parentWidget()->height();
    QWidget *lastPlant = shown(QStringLiteral("site-detail-life-p2"));
    ASSERT_TRUE(lastPlant);
    EXPECT_LE(lastPlant->mapTo(box, QPoint(0, lastPlant->height())).y(), box->height());
    // The logbook is named as a source because this season has dives; the strip without data above
    // leaves it out.
    EXPECT_EQ(shownText(QStringLiteral("site-detail-season-attribution")),
        QStringLiteral("Season: OBIS observations · Dives: logbook · Names: WoRMS · Photos: Wikipedia"));
}

} // namespace
