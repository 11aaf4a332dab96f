// The globe's layer switches, chips and view buttons, clicked, typed at and
// read as a diver would, at the expansions the layer column moves through.

#include "features/globe/globe_controls.h"
#include "l10n/ui_copy.h"
#include "support/qt_print.h"
#include "support/render.h"
#include "support/ui_test.h"
#include "theme/brand_colours.h"
#include "widgets/icon_button.h"

#include <QSlider>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every action call a control made, in order.
struct Calls
{
    // Tests clear this between steps, so a comparison with a whole list also proves that nothing
    // else was called.
    QStringList seen;
    // The returned function keeps a pointer to this object and to the text. Calls must stay where
    // it is while a control can still call it, and the text must live as long, as a string literal
    // does.
    std::function<void()> note(const char *what)
    {
        return [this, what] { seen << QString::fromLatin1(what); };
    }
    std::function<void(double)> value(const char *what)
    {
        // The number is written in its shortest form: 1.25 becomes "name=1.25" and 1.0 becomes
        // "name=1", which is how the expectations spell it.
        return [this, what](double v) { seen << QStringLiteral("%1=%2").arg(QString::fromLatin1(what)).arg(v); };
    }
};

} // namespace

// Places controls in a real, active window, feeds them made-up inputs and works them with pointer
// and keys. The inputs' actions write into calls, so a test compares what a control reports with
// what was done to it.
class GlobeControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before any inputs are made, because their titles and help are looked up at
        // that moment and the tests compare them with English texts.
        UiCopy::bind(QStringLiteral("en"));
        window = std::make_unique<QWidget>();
        window->resize(420, 360);
        window->show();
        window->activateWindow();
        // Qt shows tooltips and delivers key presses only in an active window, so going on without
        // one would fail in confusing places.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The own-dives layer at expansion t. It has one slider and no second one.
    LayerUnit::Inputs ownDives(double t, bool on)
    {
        LayerUnit::Inputs in;
        in.layerId = QStringLiteral("own");
        in.title = UiCopy::t("ownDives");
        in.help = UiCopy::t("layerHelpOwn");
        in.icon = GlobeLayerIcon::person;
        in.colour = kTeal;
        in.on = on;
        in.expansion = t;
        // After the key come the value, the minimum, the maximum, the number of steps, the caption
        // and the action: here 2 on a range of 0 to 5 in five steps of 1.
        in.slider = {QStringLiteral("globe-bundle-own"), 2, 0, 5, 5, QStringLiteral("Bundle: 2"), calls.value("own")};
        in.onTap = calls.note("tap own");
        return in;
    }

    // The temperature switch as the page gives it: the depth slider only
    // while the mode slider stands on a window of days.
    LayerUnit::Inputs temperature(bool withDays, bool on = true)
    {
        LayerUnit::Inputs in;
        in.layerId = QStringLiteral("temperature");
        in.title = UiCopy::t("globeTemp");
        in.help = UiCopy::t("layerHelpTemp");
        in.icon = GlobeLayerIcon::thermostat;
        in.colour = QColor::fromRgba(0xFFE65100);
        in.on = on;
        in.expansion = 1;
        in.slider
            = {QStringLiteral("globe-temp-mode"), 3, 0, 5, 5, QStringLiteral("Water · 14 days"), calls.value("mode")};
        in.onTap = calls.note("tap temperature");
        // Without days the second slider stays unset, which is different from one that is there
        // but disabled.
        if (withDays)
            in.second = LayerUnit::Slider{
                QStringLiteral("globe-temp-depth"), 0, 0, 4, 4, UiCopy::t("globeTempSurface"), calls.value("depth")};
        return in;
    }

    // A child made after its window was shown stays hidden until it is shown itself, and its size
    // is only final once the pending layout has run. The window owns the widget, so a test deletes
    // it only to clear the spot for the next one.
    template <typename W> W *place(W *widget)
    {
        widget->move(10, 10);
        widget->show();
        settleLayout();
        return widget;
    }

    // The point is given in the widget's own coordinates and clicked through the window.
    void click(QWidget *widget, QPoint at) { clickOn(window.get(), widget->mapTo(window.get(), at)); }

    std::unique_ptr<QWidget> window;
    Calls calls;
};

TEST_F(GlobeControlsTest, LayerUnitGrowsFromIconToTitleHelpAndSliders)
{
    // The collapsed icon has no room for text, so its tooltip joins title and help with a dash.
    const QString tip = QStringLiteral("Own dives — Your own logged dives as pins on the globe. The slider clusters "
                                       "pins that sit close together.");
    // The width runs evenly from 44 to 208, rounded: at 0.07 it is 44 + 164 × 0.07 = 55.48, so 55.
    // The rows stand in pairs around the limits: the tooltip goes at 0.08, and the sliders take
    // input from 0.95. The help button appears somewhere between 0.5 and 0.7.
    const struct
    {
        double t;
        int width;
        bool tooltip; // the collapsed control's title and help
        bool info;
        bool slidersTakeInput;
    } cases[] = {
        {0, 44, true, false, false},
        {0.07, 55, true, false, false},
        {0.08, 57, false, false, false},
        {0.5, 126, false, false, false},
        {0.7, 159, false, true, false},
        {0.94, 198, false, true, false},
        {0.95, 200, false, true, true},
        {1, 208, false, true, true},
    };
    // One unit goes through all rows, so each row also checks the change from the one before.
    auto *unit = place(new LayerUnit(ownDives(0, true), window.get()));
    for (const auto &c : cases) {
        unit->setExpansion(c.t);
        EXPECT_EQ(unit->width(), c.width) << c.t;
        EXPECT_EQ(unit->toolTip(), c.tooltip ? tip : QString()) << c.t;
        EXPECT_EQ(unit->info()->isVisible(), c.info) << c.t;
        EXPECT_EQ(unit->slider()->isEnabled(), c.slidersTakeInput) << c.t;
    }

    // Going back to 0 after the fully open row shows that the growth can be undone and leaves
    // nothing of the slider block behind.
    unit->setExpansion(0);
    EXPECT_EQ(unit->size(), QSize(44, 44)) << "collapsed, the control is a square icon";
    EXPECT_FALSE(unit->slider()->isVisible());
    unit->setExpansion(1);
    EXPECT_EQ(unit->header()->objectName(), QStringLiteral("layer-own"));
    EXPECT_EQ(unit->header()->accessibleName(), QStringLiteral("Own dives"));
    EXPECT_TRUE(unit->slider()->isVisible());
    EXPECT_EQ(unit->slider()->objectName(), QStringLiteral("globe-bundle-own"));
    EXPECT_EQ(unit->info()->toolTip(), UiCopy::t("layerHelpOwn"));
    // 44 is the height of the title row alone, so a slider drawn beside or over the title would
    // fail this.
    EXPECT_GT(unit->height(), 44 + unit->slider()->height()) << "the slider block lies under the title row";

    unit->setExpansion(0);
    // The move goes to the window handle, so Qt itself works out which widget is under the pointer
    // and starts the tooltip delay; the wait below covers that delay.
    QTest::mouseMove(window->windowHandle(), unit->mapTo(window.get(), unit->rect().center()));
    EXPECT_TRUE(waitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == tip; }))
        << "resting on the icon shows its title and help";
}

TEST_F(GlobeControlsTest, HeaderSwitchesTheLayerAndSlidersReportInTheirRange)
{
    auto *unit = place(new LayerUnit(ownDives(1, true), window.get()));
    click(unit->header(), unit->header()->rect().center());
    EXPECT_EQ(calls.seen, QStringList{QStringLiteral("tap own")});
    calls.seen.clear();

    // A value past the maximum stands at the maximum.
    LayerUnit::Inputs in = ownDives(1, true);
    in.slider.value = 9;
    unit->setInputs(in);
    // The maximum of these inputs is 5, so the 9 is cut down to it instead of being refused.
    EXPECT_EQ(unit->slider()->value(), unit->slider()->maximum());
    // Setting inputs moves the slider but must not call its action. If it did, a page answering a
    // change with new inputs would report changes to itself.
    EXPECT_TRUE(calls.seen.isEmpty()) << "new inputs are no change by the diver";

    // The density slider: 0.25 to 1.25 in four steps.
    in.slider
        = {QStringLiteral("globe-density"), 0.8, 0.25, 1.25, 4, QStringLiteral("Density"), calls.value("density")};
    unit->setInputs(in);
    // The slider is fetched again after the new inputs, under a new key and with a new range.
    QSlider *density = unit->slider();
    // A click near the right end jumps straight to 1.25 instead of moving by a page.
    click(density, {density->width() - 2, density->height() / 2});
    // One step is (1.25 − 0.25) / 4 = 0.25, so Left goes from 1.25 to 1. The key is sent to the
    // window, so it also shows that the click gave the slider the focus.
    pressKey(window.get(), Qt::Key_Left);
    EXPECT_EQ(calls.seen, (QStringList{QStringLiteral("density=1.25"), QStringLiteral("density=1")}));
}

TEST_F(GlobeControlsTest, DepthSliderOnlyWhileItsInputsAreGiven)
{
    auto *unit = place(new LayerUnit(temperature(false), window.get()));
    // The height with a single slider, against which each row checks whether the second one takes
    // up room.
    const int oneSlider = unit->height();
    // A second slider needs both a caption and an action. The last two rows leave out one of them
    // and expect the same result as no second slider at all.
    const struct
    {
        const char *name;
        std::function<void(LayerUnit::Inputs &)> change;
        bool shown;
    } cases[] = {
        {"days 0: no second slider", [](LayerUnit::Inputs &) {}, false},
        {"days 14", [this](LayerUnit::Inputs &in) { in = temperature(true); }, true},
        {"without caption",
            [this](LayerUnit::Inputs &in) {
                in = temperature(true);
                in.second->caption.clear();
            },
            false},
        {"without action",
            [this](LayerUnit::Inputs &in) {
                in = temperature(true);
                in.second->onChanged = nullptr;
            },
            false},
    };
    for (const auto &c : cases) {
        // Each row starts from the plain inputs but reuses the same unit. The third row therefore
        // also checks that the slider shown by the second one goes away again.
        LayerUnit::Inputs in = temperature(false);
        c.change(in);
        unit->setInputs(in);
        const auto *depth = unit->findChild<QSlider *>(QStringLiteral("globe-temp-depth"));
        // The slider may be missing or merely hidden; both count as not shown. The accessor and
        // the height have to agree with it.
        EXPECT_EQ(depth && depth->isVisible(), c.shown) << c.name;
        EXPECT_EQ(unit->secondSlider() != nullptr, c.shown) << c.name;
        EXPECT_EQ(unit->height() > oneSlider, c.shown) << c.name;
    }

    // Its range starts at 0: the far right is the deepest band.
    unit->setInputs(temperature(true));
    QSlider *depth = unit->secondSlider();
    ASSERT_NE(depth, nullptr);
    // The caption doubles as the name a screen reader gets.
    EXPECT_EQ(depth->accessibleName(), QStringLiteral("Surface"));
    click(depth, {depth->width() - 2, depth->height() / 2});
    EXPECT_EQ(calls.seen, QStringList{QStringLiteral("depth=4")});
}

TEST_F(GlobeControlsTest, SlidersOfASwitchedOffOrOpeningLayerIgnoreClicksAndKeys)
{
    // Both conditions are needed: the layer on and the unit practically open. Switched off, the
    // sliders fade to 0.45; while still opening they follow the ease-out alone, even though they
    // take no input yet.
    const struct
    {
        bool on;
        double t;
        bool reacts;
        double opacity; // of the slider block, against the ease-out of t
    } cases[] = {
        {true, 1, true, 1},
        {false, 1, false, 0.45},
        {true, 0.9, false, 1},
    };
    for (const auto &c : cases) {
        calls.seen.clear();
        LayerUnit::Inputs in = temperature(true, c.on);
        in.expansion = c.t;
        // A fresh unit for each row, so that no value moved in one row is carried into the next.
        auto *unit = place(new LayerUnit(in, window.get()));
        // Both sliders get the same treatment, a click near the right end and then Left. In the
        // first row the mode would go from 3 to 5 and back to 4.
        for (QSlider *slider : {unit->slider(), unit->secondSlider()}) {
            const int before = slider->value();
            click(slider, {slider->width() - 2, slider->height() / 2});
            QTest::keyClick(slider, Qt::Key_Left);
            if (!c.reacts) {
                EXPECT_EQ(slider->value(), before) << c.on << " " << c.t;
            }
        }
        // Nothing may be reported in a row that does not react, and something must be in one that
        // does.
        EXPECT_EQ(calls.seen.isEmpty(), !c.reacts) << c.on << " " << c.t << ": " << qPrintable(calls.seen.join(u','));
        EXPECT_NEAR(unit->sliderOpacity(), c.opacity * layer_expansion::easeOut(c.t), 1e-6) << c.on << " " << c.t;
        // The next unit is placed at the same spot, and one left behind would still lie in the
        // window there.
        delete unit;
    }
}

TEST_F(GlobeControlsTest, ChipsCarryHelpOnlyWhenTheyHaveIt)
{
    // The second chip has no help, so its tooltip is the title alone, with no dash after it.
    const struct
    {
        const char *key;
        const char *title;
        const char *help; // none when empty
        const char *tooltip;
    } cases[] = {
        {"layer-timeline", "timeline", "layerHelpTimeline", "Timeline — A timeline of your dives and notices."},
        {"globe-layer-more", "globeLayerMore", "", "More"},
    };
    for (const auto &c : cases) {
        calls.seen.clear();
        GlobeActionChip::Inputs in;
        in.key = QString::fromLatin1(c.key);
        in.icon = GlobeLayerIcon::timeline;
        in.title = UiCopy::t(c.title);
        // Looks at the first character: an empty text in the table means that the chip gets no
        // help.
        in.help = *c.help ? UiCopy::t(c.help) : QString();
        in.colour = QColor::fromRgba(0xFFD4A054);
        in.onTap = calls.note(c.key);
        auto *chip = place(new GlobeActionChip(in, window.get()));
        EXPECT_EQ(chip->size(), QSize(44, 44)) << c.key;
        EXPECT_EQ(chip->toolTip(), QString::fromUtf8(c.tooltip)) << c.key;
        chip->setExpansion(1);
        // Open, a chip grows only in width, from 44 to 208. It has no slider block, so the height
        // stays at 44.
        EXPECT_EQ(chip->size(), QSize(208, 44)) << c.key;
        // Once the title can be read on the chip, a tooltip would only repeat it.
        EXPECT_TRUE(chip->toolTip().isEmpty()) << c.key;
        EXPECT_EQ(chip->info()->isVisible(), *c.help != 0) << c.key;
        EXPECT_EQ(chip->button()->objectName(), QString::fromLatin1(c.key));
        click(chip->button(), chip->button()->rect().center());
        EXPECT_EQ(calls.seen, QStringList{QString::fromLatin1(c.key)});
        delete chip;
    }
}

TEST_F(GlobeControlsTest, ZoomButtonsCallTheirActionsAndBackNeedsOne)
{
    // The third value is the action of the back button, left null here, and the false before the
    // last action says that the globe is not spinning. The values go by position, so their order
    // must match the struct.
    const ZoomControls::Inputs given{
        calls.note("zoom in"), calls.note("zoom out"), nullptr, calls.note("recenter"), false, calls.note("spin")};
    auto *zoom = place(new ZoomControls(given, window.get()));
    const struct
    {
        const char *key;
        const char *tooltip;
        const char *call; // none when empty
    } cases[] = {
        {"globe-back", "Previous view", ""},
        {"zoom-in", "Zoom in", "zoom in"},
        {"zoom-out", "Zoom out", "zoom out"},
        {"globe-spin", "Spin slowly", "spin"},
        {"zoom-reset", "Center and reset view", "recenter"},
    };
    for (const auto &c : cases) {
        calls.seen.clear();
        auto *button = zoom->findChild<IconButton *>(QString::fromLatin1(c.key));
        ASSERT_NE(button, nullptr) << c.key;
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(c.tooltip)) << c.key;
        EXPECT_EQ(button->accessibleName(), QString::fromLatin1(c.tooltip)) << c.key;
        // A button without an action is disabled; among these inputs that is only the back button.
        EXPECT_EQ(button->isEnabled(), *c.call != 0) << c.key;
        // The disabled button is clicked as well, to show that the click reports nothing and does
        // not run into the missing action.
        click(button, button->rect().center());
        EXPECT_EQ(calls.seen, *c.call ? QStringList{QString::fromLatin1(c.call)} : QStringList()) << c.key;
    }

    ZoomControls::Inputs withHistory = given;
    withHistory.previousView = calls.note("back");
    // The same controls get new inputs, so the back button has to come alive without being built
    // again.
    zoom->setInputs(withHistory);
    calls.seen.clear();
    click(zoom->backButton(), zoom->backButton()->rect().center());
    EXPECT_EQ(calls.seen, QStringList{QStringLiteral("back")});
}

TEST_F(GlobeControlsTest, SpinningShowsATealPauseAndStopSpinning)
{
    ZoomControls::Inputs in{
        calls.note("zoom in"), calls.note("zoom out"), nullptr, calls.note("recenter"), false, calls.note("spin")};
    auto *zoom = place(new ZoomControls(in, window.get()));
    // Draws the button and looks for any pixel within 12 of teal, because the icon's colour cannot
    // be read from a property here.
    const auto showsTeal = [&] {
        const QImage shot = renderOf(zoom->spinButton());
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (isColour(shot.pixel(x, y), kTealRgb, 12))
                    return true;
        return false;
    };
    // Checked before spinning starts: a button that was teal to begin with would make the check at
    // the end worthless.
    EXPECT_FALSE(showsTeal());
    in.spinning = true;
    zoom->setInputs(in);
    EXPECT_EQ(zoom->spinButton()->toolTip(), QStringLiteral("Stop spinning"));
    // The name for screen readers has to change along with the tooltip, or the button would still
    // be announced by its old action.
    EXPECT_EQ(zoom->spinButton()->accessibleName(), QStringLiteral("Stop spinning"));
    EXPECT_TRUE(showsTeal());
}
