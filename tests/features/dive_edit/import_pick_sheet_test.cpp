// The import pick sheet through the window: picking in single, limited and
// open mode, the overwrite switches and what each row shows.

#include "features/dive_edit/import_pick_sheet.h"

#include "l10n/ui_copy.h"
#include "support/ui_test.h"
#include "widgets/overlay_host.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Drives the import pick sheet with simulated clicks and keys, then compares the picks it returns,
// order included, with the expected ones. Candidates are built by index, and that index also names
// a row's widgets and appears in the returned picks. The fixture runs the sheet as a coroutine
// over a real window; when the sheet closes, the coroutine fills result and then done, which the
// waits poll. One test plays a table of picking sequences through open, steps and confirm, and the
// other checks row texts and leaving the sheet without an answer.
ImportCandidate candidate(qint64 index, const char *match = "none")
{
    ImportCandidate c;
    c.index = index;
    // Each index starts one hour after the one before, so 0 is 08:30 and 2 is 10:30. Local time
    // keeps the displayed hour the same in any time zone.
    c.startedAt = QDateTime(QDate(2024, 5, 1), QTime(8, 30).addSecs(index * 3600), Qt::LocalTime);
    c.match = QString::fromLatin1(match);
    // The match has to be set before this question is asked; only an overlapping candidate gets
    // the id of a dive to overwrite.
    if (c.overlaps())
        c.existingDiveId = QStringLiteral("d-") + QString::number(index);
    return c;
}

class ImportPickSheetTest : public ::testing::Test
{
public: // the steps of the table's cases use the helpers
    void SetUp() override
    {
        // The expected literals, such as "Use this dive", are English.
        UiCopy::bind(QStringLiteral("en"));
        window = std::make_unique<QWidget>();
        window->resize(900, 900);
        new OverlayHost(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The window goes first, then one pass of the event loop handles what its destruction
        // queued while the fixture's members still exist.
        window.reset();
        QTest::qWait(0);
    }

    // Opens the sheet; result holds its answer once it closed.
    void open(QList<ImportCandidate> candidates, std::optional<int> limit)
    {
        // Cleared before the task starts, because a QCoro task runs at once up to its first
        // suspension and an earlier case has left its answer here.
        done = false;
        result.reset();
        task.emplace(run(std::move(candidates), limit));
        ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("import-pick-confirm")) != nullptr; }));
    }
    QCoro::Task<void> run(QList<ImportCandidate> candidates, std::optional<int> limit)
    {
        result = co_await showImportPickSheet(std::move(candidates), window.get(), limit);
        done = true;
    }
    template <typename T = QWidget> T *find(const QString &key) const { return window->findChild<T *>(key); }
    void click(const QString &key)
    {
        QWidget *widget = find(key);
        ASSERT_TRUE(widget) << key.toStdString();
        // The click is sent to a point in the window, so for a hidden widget it would land on
        // whatever else lies there.
        ASSERT_TRUE(widget->isVisibleTo(window.get())) << key.toStdString();
        clickOn(window.get(), centreOf(window.get(), widget));
    }
    void pick(qint64 index) { click(QStringLiteral("import-pick-") + QString::number(index)); }
    void overwrite(qint64 index) { click(QStringLiteral("import-overwrite-") + QString::number(index)); }
    // A switch may exist but be hidden, so finding it is not enough.
    bool switchShown(qint64 index) const
    {
        QWidget *widget = find(QStringLiteral("import-overwrite-") + QString::number(index));
        return widget && widget->isVisibleTo(window.get());
    }
    // Returns a value, so it cannot use ASSERT. A sheet closed without an answer reads as an empty
    // list here.
    QList<ImportPick> confirm()
    {
        click(QStringLiteral("import-pick-confirm"));
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return result.value_or(QList<ImportPick>{});
    }

    std::unique_ptr<QWidget> window;
    // Holds the running coroutine between open and the sheet's answer; the next open replaces it.
    std::optional<QCoro::Task<void>> task;
    std::optional<QList<ImportPick>> result;
    // Needed beside result, which is empty both while the sheet is open and after a cancel.
    bool done = false;
};

TEST_F(ImportPickSheetTest, PicksAndOverwriteChoicesByMode)
{
    using Picks = QList<ImportPick>;
    // List positions equal the indexes. Only 0 and 1 count as overlapping an existing dive and can
    // offer the overwrite switch.
    const QList<ImportCandidate> four{
        candidate(0, "identical"), candidate(1, "likely"), candidate(2, "none"), candidate(3, "other")};
    const struct
    {
        const char *what;
        std::optional<int> limit;
        std::function<void(ImportPickSheetTest &)> steps;
        Picks picks;
    } cases[] = {
        {"single mode moves the pick and keeps an overwrite choice", 1,
            [](ImportPickSheetTest &t) {
                // Picking 1 takes the single pick from 0 and hides its switch, yet the choice made
                // for 0 is back when 0 is picked again.
                t.pick(0);
                t.overwrite(0);
                t.pick(1);
                EXPECT_FALSE(t.switchShown(0));
                t.pick(0);
                EXPECT_TRUE(t.find<QCheckBox>(QStringLiteral("import-overwrite-0"))->isChecked());
            },
            Picks{{0, true}}},
        {"limit 3 ignores a fourth pick", 3,
            [](ImportPickSheetTest &t) {
                // 3, 0 and 1 fill the limit, so the click on 2 changes nothing and no earlier pick
                // is pushed out.
                for (qint64 i : {3, 0, 1, 2})
                    t.pick(i);
                EXPECT_FALSE(t.find<QAbstractButton>(QStringLiteral("import-pick-2"))->isChecked());
            },
            Picks{{3, false}, {0, false}, {1, false}}},
        {"no limit returns picks in picking order", std::nullopt,
            [](ImportPickSheetTest &t) {
                for (qint64 i : {2, 0, 3, 1})
                    t.pick(i);
                t.overwrite(1);
            },
            Picks{{2, false}, {0, false}, {3, false}, {1, true}}},
        {"unpicking clears overwrite", std::nullopt,
            [](ImportPickSheetTest &t) {
                // Unlike a pick that moves in single mode, an explicit second click on the row
                // forgets the overwrite choice.
                t.pick(0);
                t.overwrite(0);
                t.pick(0);
                EXPECT_FALSE(t.switchShown(0));
                t.pick(0);
                EXPECT_FALSE(t.find<QCheckBox>(QStringLiteral("import-overwrite-0"))->isChecked());
            },
            Picks{{0, false}}},
        {"none and other matches show no switch and send false", std::nullopt,
            [](ImportPickSheetTest &t) {
                t.pick(2);
                t.pick(3);
                EXPECT_FALSE(t.switchShown(2));
                EXPECT_FALSE(t.switchShown(3));
            },
            Picks{{2, false}, {3, false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open(four, c.limit);
        auto *confirmButton = find<QPushButton>(QStringLiteral("import-pick-confirm"));
        EXPECT_FALSE(confirmButton->isEnabled()) << "nothing picked yet";
        // An empty limit compares unequal to 1, so limit 3 and no limit share the general import
        // text.
        EXPECT_EQ(confirmButton->text(), c.limit == 1 ? QStringLiteral("Use this dive") : UiCopy::t("moreImport"));
        for (qint64 i = 0; i < 4; ++i)
            EXPECT_FALSE(switchShown(i));
        c.steps(*this);
        EXPECT_EQ(confirm(), c.picks);
    }
}

TEST_F(ImportPickSheetTest, RowsShowStartAndDetailsAndCancelGivesNothing)
{
    ImportCandidate full = candidate(0);
    full.siteName = QStringLiteral("Blue Hole");
    full.maxDepthM = 18;
    // 150 seconds are 2.5 minutes and show as 3, while the 89 seconds below show as 1. The depth
    // 18 gains a decimal, and 18.25 keeps both of its own.
    full.durationS = 150;
    ImportCandidate bare = candidate(1);
    ImportCandidate fraction = candidate(2);
    fraction.maxDepthM = 18.25;
    fraction.durationS = 89;
    open({full, bare, fraction}, std::nullopt);
    EXPECT_EQ(find<QLabel>(QStringLiteral("import-pick-title"))->text(), UiCopy::t("pickDivesToImport"));
    EXPECT_EQ(importPickDetailText(full), u"Blue Hole · 18.0 m · 3 min");
    EXPECT_EQ(importPickDetailText(bare), u"No extra details");
    EXPECT_EQ(importPickDetailText(fraction), u"18.25 m · 1 min");
    QStringList shown;
    for (QLabel *label : find(QStringLiteral("import-pick-sheet"))->findChildren<QLabel *>())
        shown.append(label->text());
    EXPECT_TRUE(shown.contains(u"Blue Hole · 18.0 m · 3 min"));
    EXPECT_TRUE(shown.contains(u"No extra details"));
    EXPECT_TRUE(shown.contains(u"3 dive(s) in the file"));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("import-pick-0"))->text(), importPickStartText(full.startedAt));
    // The row was compared with the same function that formats it, so the hour is checked on its
    // own.
    EXPECT_TRUE(importPickStartText(full.startedAt).contains(u" · 08:30"));

    // A pick is made first to show that Cancel drops it instead of returning it.
    pick(1);
    click(QStringLiteral("import-pick-cancel"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(result.has_value());

    open({full}, 1);
    EXPECT_EQ(find<QLabel>(QStringLiteral("import-pick-title"))->text(), UiCopy::t("pickOneDive"));
    pressKey(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(result, std::nullopt) << "dismissed";
}

} // namespace
