// The tank cards, the gas summary and the entry units in the real editor
// against the local server, in both themes: ppO2 follows depth and mix while
// the diver types, the consumption line and the SAC, the narrow card, and
// the unit switches turning the form's texts back and forth.

#include "features/dive_edit/tank_card.h"

#include "api/http_api.h"
#include "app_destinations.h"
#include "data/format.h"
#include "features/dive_edit/new_dive_page.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "features/screen_waits.h"
#include "l10n/ui_copy.h"
#include "widgets/editor_window_test.h"
#include "widgets/form_tiles.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Runs the new-dive editor inside the window that EditorWindowTest supplies. Each test opens the
// page with openNew(), works the form through its widget keys, and ends with closeEditor(), which
// needs the task started in openNew() to have delivered its result into saved.
class TankCardTest : public EditorWindowTest
{
protected:
    std::shared_ptr<ShellDestinations> destinations() override { return std::make_shared<AppDestinations>(); }

    // Returns the page once it is found, hydrated, has its preview and has its lists, and null
    // when the wait runs out. Callers therefore assert on the result before touching the form,
    // since typing into a half-loaded editor could be overwritten by the arriving data.
    NewDivePage *openNew()
    {
        // The task is kept in a member because the page stays open long after this method returns;
        // its result reaches saved when the page closes.
        opened.emplace(collectInto(showNewDivePage(*api, window.get(), window->session(), {}), &saved));
        NewDivePage *editor = nullptr;
        // The page is looked up afresh on each round, and the null check comes first so that
        // state() is not read before the page exists.
        const bool ok = waitUntil([&] {
            editor = shown<NewDivePage>(QStringLiteral("new-dive-page"));
            return editor && !editor->state().hydrating && editor->state().previewLoaded
                && !editor->state().listsLoading;
        });
        // EXPECT and not ASSERT, because a GoogleTest ASSERT can only be used in a function
        // returning void.
        EXPECT_TRUE(ok);
        // The account's default level arrives with the profile.
        EXPECT_TRUE(waitUntil(nothingInFlight));
        return ok ? editor : nullptr;
    }

    void reveal(QWidget *target) { bringIntoView(target, 0, 40); }

    // A failed ASSERT in here ends this helper and not the calling test, so the test goes on with
    // the failure recorded and the key in its message.
    void press(const QString &key)
    {
        QWidget *target = shown(key);
        ASSERT_TRUE(target) << key.toStdString();
        reveal(target);
        click(target);
    }

    // A switch takes clicks on its box and text, not on the rest of its row.
    void pressSwitch(const QString &key)
    {
        QWidget *target = shown(key);
        ASSERT_TRUE(target) << key.toStdString();
        reveal(target);
        // A point eight pixels from the left edge at mid height falls on the box. The centre of a
        // wide row could lie to the right of the text, where a click does nothing.
        clickOn(window.get(), target->mapTo(window.get(), QPoint(8, target->height() / 2)));
    }

    // Replaces a field's text the way a diver does: select all, then type.
    void type(const QString &key, const QString &text)
    {
        auto *line = shown<QLineEdit>(key);
        ASSERT_TRUE(line) << key.toStdString();
        reveal(line);
        line->setFocus();
        line->selectAll();
        // Typing an empty string sends no key at all, so emptying a field takes a Backspace on the
        // selected text.
        if (text.isEmpty())
            QTest::keyClick(line, Qt::Key_Backspace);
        else
            QTest::keyClicks(line, text);
    }

    // Reads an input or a label under the same key. When neither is shown it returns a marker
    // text, so a comparison fails with a readable message instead of a null pointer.
    QString textOf(const QString &key)
    {
        if (auto *line = shown<QLineEdit>(key))
            return line->text();
        if (auto *label = shown<QLabel>(key))
            return label->text();
        return QStringLiteral("<hidden>");
    }

    void closeEditor()
    {
        click(shown(QStringLiteral("new-dive-close")));
        ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    }

    // Empty while the page is open. closeEditor() only waits for a value to be there; whether it
    // is true or false is not checked.
    std::optional<bool> saved;
    std::optional<QCoro::Task<void>> opened;
};

TEST_P(TankCardTest, Ppo2FollowsDepthAndMixUntilTheDiverTypesOne)
{
    NewDivePage *editor = openNew();
    ASSERT_TRUE(editor);
    press(QStringLiteral("dive-level-advanced"));
    EXPECT_FALSE(shown(QStringLiteral("dive-tank-0-o2"))) << "air shows no nitrox block";

    press(QStringLiteral("dive-tank-0-gas-nitrox"));
    // With no depth the pressure counts as 1 bar, and the mix still has the 21 % of air: 1 × 0.21
    // = 0.21.
    EXPECT_EQ(textOf(QStringLiteral("dive-tank-0-ppo2")), QStringLiteral("0.21")) << "no depth yet";
    type(QStringLiteral("dive-tank-0-o2"), QStringLiteral("32"));
    EXPECT_EQ(textOf(QStringLiteral("dive-tank-0-ean")), QStringLiteral("EANx: EAN32"));
    type(QStringLiteral("dive-depth"), QStringLiteral("30"));
    // 30 m gives 30 / 10 + 1 = 4 bar, and 4 × 0.32 = 1.28. At 40 m below it is 5 × 0.32 = 1.60.
    EXPECT_EQ(textOf(QStringLiteral("dive-tank-0-ppo2")), QStringLiteral("1.28"));
    type(QStringLiteral("dive-depth"), QStringLiteral("40"));
    EXPECT_EQ(textOf(QStringLiteral("dive-tank-0-ppo2")), QStringLiteral("1.60"));
    reveal(shown(QStringLiteral("dive-tank-0")));
    saveShot(QStringLiteral("tank-card-nitrox"));

    // From here the field belongs to the diver. Worked out from 20 m and 36 %, it would read 3 ×
    // 0.36 = 1.08; the text staying "1.4", without a second decimal, shows that it was not even
    // reformatted.
    type(QStringLiteral("dive-tank-0-ppo2"), QStringLiteral("1.4"));
    type(QStringLiteral("dive-depth"), QStringLiteral("20"));
    type(QStringLiteral("dive-tank-0-o2"), QStringLiteral("36"));
    EXPECT_EQ(textOf(QStringLiteral("dive-tank-0-ppo2")), QStringLiteral("1.4"));
    closeEditor();
}

TEST_P(TankCardTest, Ppo2InFeet)
{
    NewDivePage *editor = openNew();
    ASSERT_TRUE(editor);
    press(QStringLiteral("dive-level-advanced"));
    press(QStringLiteral("dive-entry-units-toggle"));
    pressSwitch(QStringLiteral("dive-entry-units"));
    EXPECT_EQ(editor->state().entryImperial, true);
    press(QStringLiteral("dive-tank-0-gas-nitrox"));
    type(QStringLiteral("dive-tank-0-o2"), QStringLiteral("32"));
    type(QStringLiteral("dive-depth"), QStringLiteral("100"));
    // 100 ft is 30.48 m, so 4.048 bar × 0.32 = 1.295, shown as 1.30. Taken as metres, the same 100
    // would give 11 × 0.32 = 3.52.
    EXPECT_EQ(textOf(QStringLiteral("dive-tank-0-ppo2")), QStringLiteral("1.30"));
    closeEditor();
}

TEST_P(TankCardTest, ConsumptionLineAndSummaryFollowTheTyping)
{
    NewDivePage *editor = openNew();
    ASSERT_TRUE(editor);
    press(QStringLiteral("dive-level-explorer"));
    type(QStringLiteral("dive-tank-0-size"), QStringLiteral("12"));
    type(QStringLiteral("dive-tank-0-start"), QStringLiteral("200"));
    EXPECT_FALSE(shown(QStringLiteral("dive-tank-0-consumption"))) << "no end pressure";
    type(QStringLiteral("dive-tank-0-end"), QStringLiteral("200"));
    // Equal pressures mean nothing was used, and the line is left out instead of showing zeros.
    EXPECT_FALSE(shown(QStringLiteral("dive-tank-0-consumption"))) << "start equals end";
    type(QStringLiteral("dive-tank-0-end"), QStringLiteral("50"));
    type(QStringLiteral("dive-duration"), QStringLiteral("50"));
    type(QStringLiteral("dive-depth"), QStringLiteral("30"));
    // 200 − 50 = 150 bar, and over 50 minutes that is 3.00 bar/min. The litres are below the plain
    // product 12 × 150 = 1800, so the volume is not a simple multiplication; 1790.6 / 50 gives
    // 35.81 L/min.
    const QString line = QStringLiteral("Used: 150 bar  ·  1790.6 L  ·  3.00 bar/min  ·  35.81 L/min");
    EXPECT_EQ(textOf(QStringLiteral("dive-tank-0-consumption")), line);
    // Without a mean depth the maximum of 30 m stands in: 35.81 L/min / 4 bar = 8.95.
    EXPECT_EQ(textOf(QStringLiteral("dive-sac")), QStringLiteral("SAC: 8.95 L/min")) << "at the maximum depth";
    type(QStringLiteral("dive-mean-depth"), QStringLiteral("15"));
    // The mean depth takes over as soon as it is typed: 15 m is 2.5 bar, and 35.81 / 2.5 = 14.32.
    EXPECT_EQ(textOf(QStringLiteral("dive-sac")), QStringLiteral("SAC: 14.32 L/min"));
    EXPECT_EQ(textOf(QStringLiteral("dive-air-usage")), QStringLiteral("Air usage: 1791 L   ·   35.81 L/min"));
    // Compares the state's own value to three decimals, which the rounded label would hide.
    EXPECT_EQ(std::llround(*editor->state().gasUsage(true).sac * 1000), 14324);
    reveal(shown(QStringLiteral("dive-tank-0")));
    saveShot(QStringLiteral("tank-card-consumption"));

    // Decimal commas in a Dutch locale.
    setSystemLocaleNameSource([] { return QStringLiteral("nl_NL"); });
    // The line is built anew from the same draft, because the label on screen was written before
    // the locale changed.
    TankDraft &row = *editor->state().tanks[0];
    EXPECT_EQ(tankConsumptionLine(editor->state(), row),
        QStringLiteral("Used: 150 bar  ·  1790,6 L  ·  3,00 bar/min  ·  35,81 L/min"));
    // Put back so that later tests do not get decimal commas. The check above is an EXPECT, so
    // this line is reached even when it fails.
    setSystemLocaleNameSource(nullptr);
    closeEditor();
}

TEST_P(TankCardTest, ANarrowCardPutsTheEndFieldOnASecondLineWithoutIcons)
{
    NewDivePage *editor = openNew();
    ASSERT_TRUE(editor);
    press(QStringLiteral("dive-level-advanced"));
    auto *card = shown<TankCard>(QStringLiteral("dive-tank-0"));
    ASSERT_TRUE(card);
    QWidget *size = shown(QStringLiteral("dive-tank-0-size-tile"));
    QWidget *start = shown(QStringLiteral("dive-tank-0-start-tile"));
    QWidget *end = shown(QStringLiteral("dive-tank-0-end-tile"));
    // The editor's sheet gives the card less than 520 px inside.
    settleQueued();
    // The precondition of this test: on a wider sheet the checks below would look at the other
    // layout, so it stops here instead.
    ASSERT_LT(card->contentsRect().width() - 28, TankCard::kWideWidth);
    EXPECT_FALSE(card->wideFields());
    // The size and start tiles share the first row; the end tile begins a new row at the same left
    // edge as the size. These coordinates are relative to the parent, so they compare only among
    // tiles of one parent.
    EXPECT_EQ(size->y(), start->y());
    EXPECT_GT(end->y(), size->y());
    EXPECT_EQ(end->x(), size->x());
    for (const QString &key : {QStringLiteral("dive-tank-0-size-tile"), QStringLiteral("dive-tank-0-end-tile")})
        EXPECT_FALSE(shown<FieldTile>(key)->iconLabel()->isVisible()) << key.toStdString();
    reveal(shown(QStringLiteral("dive-tank-0")));
    saveShot(QStringLiteral("tank-card-narrow"));
    closeEditor();
}

// Driven through the real switches: what the diver never touched comes back
// exactly; unparsable text survives both ways.
TEST_P(TankCardTest, UnitSwitchesRoundTripTheTypedValues)
{
    NewDivePage *editor = openNew();
    ASSERT_TRUE(editor);
    press(QStringLiteral("dive-level-explorer"));
    // 18 m / 0.3048 = 59.06, shown as 59.1. The tank size tells the most: 12 L becomes 0.4 cubic
    // feet, and converting that rounded text back would give about 11.3 L, so "12" can only come
    // from the value kept before the switch.
    const struct
    {
        const char *key;
        const char *typed;
        const char *switched;
        const char *back;
    } cases[] = {
        {"dive-depth", "18", "59.1", "18.0"},
        {"dive-tank-0-start", "200", "2901", "200"},
        {"dive-weight", "8", "17.6", "8.0"},
        {"dive-water", "25", "77.0", "25.0"},
        {"dive-tank-0-size", "12", "0.4", "12"},
        {"dive-mean-depth", "deep", "deep", "deep"},
    };
    for (const auto &c : cases)
        type(QString::fromLatin1(c.key), QString::fromLatin1(c.typed));
    press(QStringLiteral("dive-entry-units-toggle"));
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-entry-units-summary"))->text(), QStringLiteral("m · °C"));
    // Two separate switches: the temperature does not follow the first one, so both are pressed
    // each way.
    pressSwitch(QStringLiteral("dive-entry-units"));
    pressSwitch(QStringLiteral("dive-entry-temp"));
    for (const auto &c : cases)
        EXPECT_EQ(textOf(QString::fromLatin1(c.key)), QString::fromUtf8(c.switched)) << c.key;
    EXPECT_EQ(shown<QLabel>(QStringLiteral("dive-entry-units-summary"))->text(), QStringLiteral("ft · °F"));
    reveal(shown(QStringLiteral("dive-tank-0")));
    saveShot(QStringLiteral("tank-card-imperial"));
    pressSwitch(QStringLiteral("dive-entry-units"));
    pressSwitch(QStringLiteral("dive-entry-temp"));
    for (const auto &c : cases)
        EXPECT_EQ(textOf(QString::fromLatin1(c.key)), QString::fromUtf8(c.back)) << c.key;
    const DiveEditorState &s = editor->state();
    // The exact values behind the texts, parsed in metric again; a loss through rounding would
    // show here even where the text looks right.
    EXPECT_EQ(s.parseMeters(s.depth), 18.0);
    EXPECT_EQ(s.parseLiters(*s.tanks[0]->size), 12.0);
    EXPECT_EQ(s.parsePressure(*s.tanks[0]->startPressure), 200.0);
    closeEditor();
}

// Runs each test above twice, in the light and the dark theme.
INSTANTIATE_TEST_SUITE_P(Themes, TankCardTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
