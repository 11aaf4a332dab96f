// The dive story peek as built from its inputs: which parts show, the stars,
// the map and the empty box.

#include "features/catalog/dive_story_peek.h"

#include "l10n/ui_copy.h"
#include "support/ui_test.h"
#include "theme/material_icons.h"
#include "widgets/dive_profile_chart.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QLabel>

namespace {

// Builds the peek from hand-made inputs in a window 420 pixels wide and reads back which parts
// exist, how tall they are and where they sit. show() puts a fresh peek in a fresh window, and
// shown() and stars() then look into that window by object name. A second show() destroys the
// earlier window with its peek, so pointers from before it must not be used again. The sample
// profile is a plain descent, level stretch and ascent.
DiveProfile shortProfile()
{
    DiveProfile profile;
    profile.diveId = QStringLiteral("d-1");
    for (int i = 0; i < 5; ++i) {
        DiveProfilePoint point;
        // The five points lie at t = 0, 120, 240, 360 and 480 with d = 0, 14, 14, 14 and 0.
        point.t = i * 120;
        point.d = i == 0 || i == 4 ? 0 : 14;
        profile.points.append(point);
    }
    return profile;
}

} // namespace

class DiveStoryPeekTest : public ::testing::Test
{
protected:
    void SetUp() override { UiCopy::bind(QStringLiteral("en")); }

    DiveStoryPeek *show(DiveStoryPeekInputs inputs)
    {
        window = std::make_unique<QWidget>();
        window->resize(420, 600);
        auto *column = new QVBoxLayout(window.get());
        // Without margins the peek gets the full 420 pixels, which the chart's width is checked
        // against.
        column->setContentsMargins(0, 0, 0, 0);
        auto *peek = new DiveStoryPeek(std::move(inputs), window.get());
        column->addWidget(peek);
        // The stretch takes up the spare height, so the peek keeps the height it asks for and does
        // not fill the 600 pixels.
        column->addStretch(1);
        window->show();
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return peek;
    }
    bool shown(const char *key) const
    {
        auto *widget = window->findChild<QWidget *>(QString::fromLatin1(key));
        // isVisibleTo asks whether the widget would show when the window does. A part that was
        // never built counts as not shown.
        return widget && widget->isVisibleTo(window.get());
    }
    // Writes one character per star: * filled, o outlined, ? missing and ! for any other glyph. A
    // rating of 3 reads "***oo", so a failed comparison shows which star is wrong.
    QString stars() const
    {
        QString out;
        for (int n = 1; n <= 5; ++n) {
            auto *star = window->findChild<QLabel *>(QStringLiteral("dive-peek-star-%1").arg(n));
            out += !star                                                   ? QLatin1Char('?')
                : star->text() == QString(QChar(MaterialIcon::star))       ? QLatin1Char('*')
                : star->text() == QString(QChar(MaterialIcon::starBorder)) ? QLatin1Char('o')
                                                                           : QLatin1Char('!');
        }
        return out;
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(DiveStoryPeekTest, NothingToShowIsAZeroSizeBox)
{
    // No rating, zero and a negative one are all treated as nothing to show.
    const std::optional<int> ratings[] = {std::nullopt, 0, -1};
    for (const std::optional<int> rating : ratings) {
        DiveStoryPeekInputs inputs;
        inputs.rating = rating;
        // A place name does not make the peek worth showing by itself.
        inputs.placeName = QStringLiteral("Blue Hole");
        inputs.latitude = 28.57; // a latitude alone is no position
        DiveStoryPeek *peek = show(std::move(inputs));
        EXPECT_TRUE(peek->isEmpty());
        EXPECT_EQ(peek->size(), QSize(0, 0));
        EXPECT_EQ(peek->sizeHint(), QSize(0, 0));
        // The empty peek builds no child widgets at all; it does not merely hide them.
        EXPECT_TRUE(peek->findChildren<QWidget *>().isEmpty());
    }
}

TEST_F(DiveStoryPeekTest, ARatingAloneShowsItsStars)
{
    DiveStoryPeekInputs inputs;
    inputs.rating = 3;
    DiveStoryPeek *peek = show(std::move(inputs));
    EXPECT_TRUE(shown("dive-peek-rating"));
    EXPECT_EQ(stars(), u"***oo");
    EXPECT_FALSE(shown("dive-profile-chart"));
    EXPECT_FALSE(shown("dive-peek-map"));
    auto *row = window->findChild<QWidget *>(QStringLiteral("dive-peek-rating"));
    EXPECT_EQ(row->accessibleName(), u"Rating: 3");
    // The search has no name, so it yields the first label in the row, which is the caption before
    // the stars.
    EXPECT_TRUE(row->findChild<QLabel *>()->text() == u"Rating");
    // The gap below the row belongs to the peek, even with nothing underneath.
    EXPECT_EQ(peek->height(), row->height() + DiveStoryPeek::kGap);
    const QColor teal = QColor::fromRgba(0xFF0B7C72);
    EXPECT_EQ(
        window->findChild<QLabel *>(QStringLiteral("dive-peek-star-1"))->palette().color(QPalette::WindowText), teal);
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("dive-peek-star-1"))->height(), 20);
}

TEST_F(DiveStoryPeekTest, ARatingAboveFiveFillsFiveStars)
{
    DiveStoryPeekInputs inputs;
    inputs.rating = 7;
    show(std::move(inputs));
    EXPECT_EQ(stars(), u"*****");
}

TEST_F(DiveStoryPeekTest, ProfilesAloneShowTheChartAndTwelvePixelsBelowIt)
{
    DiveStoryPeekInputs inputs;
    inputs.profiles = {shortProfile()};
    DiveStoryPeek *peek = show(std::move(inputs));
    ASSERT_TRUE(shown("dive-profile-chart"));
    auto *chart = window->findChild<DiveProfileChart *>(QStringLiteral("dive-profile-chart"));
    EXPECT_EQ(chart->height(), DiveStoryPeek::kChartHeight);
    EXPECT_EQ(chart->width(), 420);
    EXPECT_EQ(peek->height(), DiveStoryPeek::kChartHeight + DiveStoryPeek::kGap);
    EXPECT_FALSE(shown("dive-peek-rating"));
    EXPECT_FALSE(shown("dive-peek-map"));
    // Clipped to rounded corners: the corner is cut, the middle is not.
    EXPECT_FALSE(chart->mask().isEmpty());
    // The mask is the region left visible, so a point cut off by the rounding is not in it.
    EXPECT_FALSE(chart->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(chart->mask().contains(QPoint(chart->width() - 1, chart->height() - 1)));
    EXPECT_TRUE(chart->mask().contains(chart->rect().center()));
    // At x = 12 the top edge is already whole, which limits how far the rounding may reach.
    EXPECT_TRUE(chart->mask().contains(QPoint(12, 0)));
}

TEST_F(DiveStoryPeekTest, BothCoordinatesShowTheMapFromTheTripFactory)
{
    // Stays empty unless the factory is called, so the check after show() proves the call before
    // the pin is read.
    std::optional<DiveStoryPeekPin> asked;
    DiveStoryPeekInputs inputs;
    inputs.profiles = {shortProfile()};
    inputs.rating = 4;
    inputs.latitude = 28.57;
    inputs.longitude = 34.53;
    // The label returned here has no object name. It is found as dive-peek-map below, so the peek
    // names the widget it receives and sets its height.
    inputs.mapPreview = [&asked](const DiveStoryPeekPin &pin, QWidget *parent) {
        asked = pin;
        return new QLabel(QStringLiteral("map"), parent);
    };
    DiveStoryPeek *peek = show(std::move(inputs));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->latitude, 28.57);
    EXPECT_EQ(asked->longitude, 34.53);
    EXPECT_EQ(asked->kind, u"dive");
    EXPECT_TRUE(asked->onSelectedDay);
    auto *map = window->findChild<QLabel *>(QStringLiteral("dive-peek-map"));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->height(), DiveStoryPeek::kMapHeight);
    auto *row = window->findChild<QWidget *>(QStringLiteral("dive-peek-rating"));
    // chart, 12, rating, 12, map, top to bottom
    EXPECT_EQ(row->y(), DiveStoryPeek::kChartHeight + DiveStoryPeek::kGap);
    // QRect::bottom() is the last row inside the rectangle, one less than y plus height, hence the
    // added 1.
    EXPECT_EQ(map->y(), row->geometry().bottom() + 1 + DiveStoryPeek::kGap);
    // The map ends the peek without a gap below it, unlike a rating or a chart on its own.
    EXPECT_EQ(peek->height(), map->geometry().bottom() + 1);

    DiveStoryPeekInputs plain; // without a factory: a placeholder box of the map's height
    // Zero is a real coordinate: 0, 0 must show the map box and not pass for a missing position.
    plain.latitude = 0.0;
    plain.longitude = 0.0;
    show(std::move(plain));
    ASSERT_TRUE(shown("dive-peek-map"));
    EXPECT_EQ(window->findChild<QWidget *>(QStringLiteral("dive-peek-map"))->height(), DiveStoryPeek::kMapHeight);
}
