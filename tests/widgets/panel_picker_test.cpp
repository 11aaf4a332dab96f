// The side-panel picker: folding by the threshold, the search field and the
// filter, clicked and typed through the window.

#include "widgets/panel_picker.h"

#include "l10n/ui_copy.h"
#include "support/ui_test.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Site
{
    QString name;
    std::optional<QString> where;
};

QList<Site> sites(int n)
{
    const Site all[] = {{QStringLiteral("Blue Hole"), QStringLiteral("Dahab, Egypt")},
        {QStringLiteral("Ras Mohammed"), QStringLiteral("Coral reef, Egypt")},
        {QStringLiteral("Thistlegorm"), QStringLiteral("Wreck, Egypt")},
        {QStringLiteral("Barracuda Point"), std::nullopt}, {QStringLiteral("Manta Point"), QString()},
        {QStringLiteral("Shark Reef"), QStringLiteral("Sipadan")}, {QStringLiteral("Elphinstone"), std::nullopt},
        {QStringLiteral("Daedalus"), std::nullopt}, {QStringLiteral("Brothers"), std::nullopt}};
    return QList<Site>(std::begin(all), std::begin(all) + n);
}

} // namespace

class PanelPickerTest : public ::testing::Test
{
protected:
    void SetUp() override { UiCopy::bind(QStringLiteral("en")); }
    void TearDown() override
    {
        window.reset();
        QTest::qWait(0);
    }

    void open(int n, PanelPickerBase::Options options = {}, std::function<void(const Site &)> onTap = {})
    {
        window = std::make_unique<QWidget>();
        window->resize(360, 700);
        auto *layout = new QVBoxLayout(window.get());
        if (options.title.isEmpty())
            options.title = QStringLiteral("Nearby sites");
        if (options.listKey.isEmpty())
            options.listKey = QStringLiteral("nearby-sites-list");
        if (options.searchFieldKey.isEmpty())
            options.searchFieldKey = QStringLiteral("nearby-sites-search");
        PanelPicker<Site>::Describe describe{
            .labelOf = [](const Site &s) { return s.name; },
            .subtitleOf = [](const Site &s) { return s.where; },
            .leadingOf = {},
            .trailingOf = {},
            .onTap = std::move(onTap),
        };
        picker = new PanelPicker<Site>(options, describe, sites(n), window.get());
        layout->addWidget(picker);
        layout->addStretch(1);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QWidget *toggle() const { return window->findChild<QWidget *>(QStringLiteral("Nearby sites-toggle")); }
    QLineEdit *search() const { return window->findChild<QLineEdit *>(QStringLiteral("nearby-sites-search")); }
    QWidget *list() const { return window->findChild<QWidget *>(QStringLiteral("nearby-sites-list")); }
    // The titles of the rows a person sees.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("panel-picker-row-title"))) {
            if (label->isVisible())
                titles.append(label->text());
        }
        return titles;
    }
    bool headingShown() const
    {
        for (QLabel *label : picker->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("Nearby sites") && label->isVisible())
                return true;
        }
        return false;
    }
    QLabel *shownText(const QString &text) const
    {
        for (QLabel *label : picker->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisible())
                return label;
        }
        return nullptr;
    }
    void clickToggle() { clickOn(window.get(), centreOf(window.get(), toggle())); }
    void typeSearch(const QString &text)
    {
        clickOn(window.get(), centreOf(window.get(), search()));
        search()->selectAll();
        QTest::keyClicks(search(), text);
    }

    std::unique_ptr<QWidget> window;
    PanelPicker<Site> *picker = nullptr;
};

TEST_F(PanelPickerTest, FoldingAndSearchFollowTheNumberOfItems)
{
    const struct
    {
        int items;
        bool foldable;
        bool search; // once open
    } cases[] = {{3, false, false}, {4, true, false}, {5, true, false}, {7, true, false}, {8, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.items);
        open(c.items, {.collapseThreshold = 4});
        EXPECT_EQ(toggle()->isVisible(), c.foldable);
        EXPECT_EQ(headingShown(), !c.foldable) << "the plain heading";
        EXPECT_EQ(list()->isVisible(), !c.foldable) << "a foldable list starts folded";
        EXPECT_FALSE(search()->isVisible());
        if (c.foldable) {
            clickToggle();
            ASSERT_TRUE(list()->isVisible()) << "one click opens it";
        }
        EXPECT_EQ(shownTitles().size(), c.items);
        EXPECT_EQ(search()->isVisible(), c.search);
        EXPECT_LE(list()->height(), 240);
    }
}

TEST_F(PanelPickerTest, AFoldedListStaysFoldedWhenItGrowsAndOpensWhenItShrinks)
{
    open(5, {.collapseThreshold = 4});
    EXPECT_FALSE(list()->isVisible());
    picker->setItems(sites(9));
    QTest::qWait(0);
    EXPECT_TRUE(toggle()->isVisible());
    EXPECT_FALSE(list()->isVisible()) << "still folded at 9";
    picker->setItems(sites(3));
    QTest::qWait(0);
    EXPECT_FALSE(toggle()->isVisible());
    EXPECT_TRUE(list()->isVisible());
    EXPECT_EQ(shownTitles().size(), 3);

    // Told to start open, it stays open whatever the length.
    open(5, {.initiallyOpen = true, .collapseThreshold = 4});
    EXPECT_TRUE(list()->isVisible());
    picker->setItems(sites(9));
    EXPECT_TRUE(list()->isVisible());
    clickToggle();
    EXPECT_FALSE(list()->isVisible()) << "the toggle folds it";
}

TEST_F(PanelPickerTest, SearchMatchesTitleOrSecondLineAndSurvivesFolding)
{
    open(9, {.emptyText = QStringLiteral("No sites here"), .collapseThreshold = 4});
    clickToggle();
    ASSERT_TRUE(search()->isVisible());
    EXPECT_EQ(search()->placeholderText(), QStringLiteral("Search"));

    typeSearch(QStringLiteral(" REEF "));
    EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("Ras Mohammed"), QStringLiteral("Shark Reef")}))
        << "the second line counts as much as the title";
    typeSearch(QStringLiteral("point"));
    EXPECT_EQ(shownTitles(), (QStringList{QStringLiteral("Barracuda Point"), QStringLiteral("Manta Point")}))
        << "rows without a second line match on their title";
    EXPECT_EQ(window->findChildren<QLabel *>(QStringLiteral("panel-picker-row-subtitle")).size(), 4)
        << "a missing or empty second line shows none";

    typeSearch(QStringLiteral("kelp"));
    EXPECT_TRUE(shownTitles().isEmpty());
    EXPECT_TRUE(shownText(QStringLiteral("No sites here")));
    EXPECT_FALSE(list()->isVisible());

    typeSearch(QStringLiteral("egypt"));
    clickToggle();
    EXPECT_FALSE(search()->isVisible());
    clickToggle();
    EXPECT_EQ(search()->text(), QStringLiteral("egypt"));
    EXPECT_EQ(shownTitles().size(), 3) << "the filter applies again when the list opens";
}

TEST_F(PanelPickerTest, NoMatchWithoutAnEmptyTextSaysNoResults)
{
    open(8, {.initiallyOpen = true, .collapseThreshold = 6});
    typeSearch(QStringLiteral("zzz"));
    EXPECT_TRUE(shownText(QStringLiteral("No results")));
}

TEST_F(PanelPickerTest, TapsReachTheCallerOnlyWhenRowsAreTappable)
{
    QStringList tapped;
    open(3, {.collapseThreshold = 4}, [&](const Site &site) { tapped.append(site.name); });
    const auto rowOf = [&](const QString &title) {
        for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("panel-picker-row-title"))) {
            if (label->text() == title)
                return label->parentWidget();
        }
        return static_cast<QWidget *>(nullptr);
    };
    clickOn(window.get(), centreOf(window.get(), rowOf(QStringLiteral("Thistlegorm"))));
    EXPECT_EQ(tapped, QStringList{QStringLiteral("Thistlegorm")});
    rowOf(QStringLiteral("Blue Hole"))->setFocus();
    pressKey(window.get(), Qt::Key_Return);
    EXPECT_EQ(tapped, (QStringList{QStringLiteral("Thistlegorm"), QStringLiteral("Blue Hole")}));

    open(3, {.collapseThreshold = 4});
    EXPECT_EQ(rowOf(QStringLiteral("Blue Hole"))->focusPolicy(), Qt::NoFocus) << "nothing to tap";
}
