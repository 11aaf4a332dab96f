// The suggestion fields on the real sheet over the shell, in both themes:
// when the list shows, how focus and picks close it, the labels of sources,
// the sections of the dive-centre field and the adopt sheet.

#include "widgets/operator_suggest_field.h"
#include "widgets/suggest_field.h"

#include "editor_window_test.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// With no secondary the field stays nullopt, which differs from an empty string. The cases below
// need both forms, such as a country with a code and one without.
NamedEntity entity(
    const QString &id, const QString &name, const QString &source, std::optional<QString> secondary = std::nullopt)
{
    NamedEntity e;
    e.id = id;
    e.name = name;
    e.source = source;
    e.secondary = std::move(secondary);
    return e;
}

// Every hit lies 800 away, which a row's subtitle prints as "800 m". The flags and the attribution
// keep their defaults until a test sets them on the returned copy.
DirectoryHit hit(const QString &id, const QString &name, std::optional<QString> city = std::nullopt)
{
    DirectoryHit h;
    h.id = id;
    h.name = name;
    h.city = std::move(city);
    h.distance = 800;
    return h;
}

// A hidden list gives no keys, whatever rows the field still holds. One comparison therefore
// checks visibility, content and order together.
QStringList rowKeys(const SuggestFieldFrame *field)
{
    QStringList keys;
    if (!field->listShown())
        return keys;
    for (const SuggestRow *row : field->rows())
        keys << row->objectName();
    return keys;
}

} // namespace

TEST(SuggestSourceLabel, EachSourceHasItsLabel)
{
    UiCopy::bind(QStringLiteral("en"));
    // The country without a secondary is labelled with its id, "EG". The last case has a source
    // with no label of its own, and the source text "shared" comes back unchanged.
    const struct
    {
        // This member shares its name with the helper, but only inside the struct. The
        // initialisers below stand outside that scope, so they still call the function.
        NamedEntity entity;
        const char *label;
    } cases[] = {
        {entity(QStringLiteral("NL"), QStringLiteral("Netherlands"), QStringLiteral("country"), QStringLiteral("NL")),
            "NL"},
        {entity(QStringLiteral("EG"), QStringLiteral("Egypt"), QStringLiteral("country")), "EG"},
        {entity(QStringLiteral("1"), QStringLiteral("Blue Hole"), QStringLiteral("own")), "Own"},
        {entity(QStringLiteral("1"), QStringLiteral("Blue Hole"), QStringLiteral("user")), "Own"},
        {entity(QStringLiteral("1"), QStringLiteral("Blue Hole"), QStringLiteral("catalog")), "Dive site"},
        {entity(QStringLiteral("1"), QStringLiteral("Blue Hole"), QStringLiteral("external")), "Dive site"},
        {entity(QStringLiteral("1"), QStringLiteral("Blue Hole"), QStringLiteral("public")), "Dive site"},
        {entity(QStringLiteral("1"), QStringLiteral("Ana"), QStringLiteral("buddy")), "Buddy"},
        {entity(QStringLiteral("1"), QStringLiteral("Ana"), QStringLiteral("linked")), "Linked"},
        {entity(QStringLiteral("1"), QStringLiteral("Wrecks"), QStringLiteral("category")), "Category"},
        {entity(QStringLiteral("1"), QStringLiteral("Bonaire"), QStringLiteral("trip")), "Trip"},
        {entity(QStringLiteral("1"), QStringLiteral("Open Water"), QStringLiteral("padi")), "PADI"},
        {entity(QStringLiteral("1"), QStringLiteral("SSI"), QStringLiteral("agency")), "Organisation"},
        {entity(QStringLiteral("1"), QStringLiteral("Mine"), QStringLiteral("shared")), "shared"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(suggestSourceLabel(c.entity), QString::fromUtf8(c.label)) << c.entity.source.toStdString();
}

// A test calls openField first, which builds the sheet and sets the second field, and then
// focusField. Each test runs once per theme through the parameter.
class SuggestFieldTest : public EditorWindowTest
{
protected:
    // The field in a sheet, with a second field to move the focus to.
    template <typename Field> Field *openField(Field *field)
    {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        // The layout belongs to the content widget, so adding the field makes that widget its
        // parent. The pointer handed back is not the caller's to delete.
        column->addWidget(field);
        other = new QLineEdit(content);
        other->setObjectName(QStringLiteral("other-field"));
        other->setAccessibleName(QStringLiteral("Notes"));
        column->addWidget(other);
        // The stretch takes the spare height, so both fields stay together at the top.
        column->addStretch(1);
        openSheet(content);
        return field;
    }

    void focusField(SuggestFieldFrame *field)
    {
        click(field->lineEdit());
        // Focus may arrive only after some events, hence the wait. A failed ASSERT leaves just
        // this helper, which must return void for it; the calling test carries on.
        ASSERT_TRUE(waitUntil([&] { return field->lineEdit()->hasFocus(); }));
    }

    // Null until openField has run.
    QLineEdit *other = nullptr;
};

TEST_P(SuggestFieldTest, ShowsTheListOnlyWithSomethingToOffer)
{
    auto *field = openField(new SuggestField(QStringLiteral("dive-site"), 0xe55f, QStringLiteral("Dive site")));
    focusField(field);
    EXPECT_FALSE(field->listShown()) << "no suggestions and no create label";

    field->setCreateLabel(QStringLiteral("New site"));
    // These blanks stay in the field, so the text after the next typing is "   Reef ". The create
    // row's title shows it trimmed on both sides, as "New site: Reef".
    QTest::keyClicks(field->lineEdit(), QStringLiteral("   "));
    EXPECT_FALSE(field->listShown()) << "blanks never offer to create";
    QTest::keyClicks(field->lineEdit(), QStringLiteral("Reef "));
    // The size has to be certain before rows().at(0), as at() must not be called on an empty list.
    ASSERT_EQ(rowKeys(field), QStringList{QStringLiteral("suggest-create")});
    EXPECT_EQ(field->rows().at(0)->title(), QStringLiteral("New site: Reef"));

    // Neither name contains the typed "Reef", yet both rows are expected. This field shows what
    // its owner passes without filtering it, and puts the create row last.
    field->setSuggestions({entity(QStringLiteral("s1"), QStringLiteral("Blue Hole"), QStringLiteral("catalog"),
                               QStringLiteral("Dahab, Egypt")),
        entity(QStringLiteral("NL"), QStringLiteral("Netherlands"), QStringLiteral("country"), QStringLiteral("NL"))});
    EXPECT_EQ(rowKeys(field),
        (QStringList{QStringLiteral("suggest-s1"), QStringLiteral("suggest-NL"), QStringLiteral("suggest-create")}));
    EXPECT_EQ(field->rows().at(0)->subtitle(), QStringLiteral("Dahab, Egypt"));
    EXPECT_EQ(field->rows().at(0)->trailing(), QStringLiteral("Dive site"));
    EXPECT_EQ(field->rows().at(1)->subtitle(), std::nullopt) << "a country shows its code only at the end";
    EXPECT_EQ(field->rows().at(1)->trailing(), QStringLiteral("NL"));
    saveShot(QStringLiteral("suggest-field"));
    // Both positions are mapped into the field's own coordinates, so their heights can be
    // compared. mapTo needs the field to be an ancestor, so the rows have to live inside it.
    EXPECT_GT(field->rows().at(0)->mapTo(field, QPoint(0, 0)).y(), field->lineEdit()->mapTo(field, QPoint(0, 0)).y())
        << "inline, under the field";
}

TEST_P(SuggestFieldTest, FocusAwayAndBackWithinTheDelayKeepsTheListOpen)
{
    auto *field = openField(new SuggestField(QStringLiteral("dive-buddy"), 0xe7fd, QStringLiteral("Buddy")));
    field->setSuggestions({entity(QStringLiteral("b1"), QStringLiteral("Ana"), QStringLiteral("buddy"))});
    // The spy exists before the first focus, so its count covers both trips away from the field.
    QSignalSpy lost(field, &SuggestField::focusLost);
    focusField(field);
    ASSERT_TRUE(field->listShown());
    QTimer *delay = nullptr;
    // The timer is recognised by its interval alone. With two timers of that interval under the
    // field, the last one found would be taken.
    for (QTimer *timer : field->findChildren<QTimer *>())
        if (timer->interval() == SuggestFieldFrame::focusLossDelayMs)
            delay = timer;
    ASSERT_TRUE(delay);
    other->setFocus();
    // Without this check the wait below would also pass if the delay had never started.
    EXPECT_TRUE(delay->isActive());
    field->lineEdit()->setFocus();
    // Whatever the focus loss started has ended.
    ASSERT_TRUE(waitUntil([&] { return !delay->isActive(); }));
    // Anything queued when the delay ended gets its turn before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(field->listShown());
    EXPECT_EQ(lost.count(), 0);

    other->setFocus();
    // No events run between the focus change and this check, so the delay cannot have expired yet.
    EXPECT_TRUE(field->listShown()) << "the list stays up for the delay";
    ASSERT_TRUE(waitUntil([&] { return !field->listShown(); }));
    // Exactly one: the earlier return within the delay added nothing to the count.
    EXPECT_EQ(lost.count(), 1);
}

TEST_P(SuggestFieldTest, AClickOnARowPicksItAndTheFocusLossFollows)
{
    auto *field = openField(new SuggestField(QStringLiteral("dive-site"), 0xe55f, QStringLiteral("Dive site")));
    field->setSuggestions({entity(QStringLiteral("s1"), QStringLiteral("Blue Hole"), QStringLiteral("own")),
        entity(QStringLiteral("s2"), QStringLiteral("Canyon"), QStringLiteral("catalog"))});
    QSignalSpy picked(field, &SuggestField::picked);
    QSignalSpy lost(field, &SuggestField::focusLost);
    focusField(field);
    ASSERT_TRUE(field->listShown());
    click(field->rows().at(1));
    ASSERT_EQ(picked.count(), 1);
    // The first at() chooses the emission, the second its argument.
    EXPECT_EQ(picked.at(0).at(0).value<NamedEntity>().id, QStringLiteral("s2"));
    EXPECT_FALSE(field->listShown());
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    // A pick hides the list and drops the focus at once, while the signal still waits for the
    // timer.
    EXPECT_EQ(lost.count(), 0) << "only after the delay";
    // This also lets the delay run out before the field is focused again; a return within it would
    // keep the signal from coming.
    ASSERT_TRUE(waitUntil([&] { return lost.count() == 1; }));

    // The keyboard reaches the rows from the field.
    focusField(field);
    // The keys go to the window, as a diver's would, and reach the field through its focus. Down
    // twice and Up once end on the first row, so both directions are used.
    pressKey(window.get(), Qt::Key_Down);
    pressKey(window.get(), Qt::Key_Down);
    pressKey(window.get(), Qt::Key_Up);
    EXPECT_TRUE(field->rows().at(0)->highlighted());
    // The owner passes the same list again on any change of its state: the
    // rows stay, with the diver's highlight.
    SuggestRow *highlighted = field->rows().at(0);
    field->setSuggestions({entity(QStringLiteral("s1"), QStringLiteral("Blue Hole"), QStringLiteral("own")),
        entity(QStringLiteral("s2"), QStringLiteral("Canyon"), QStringLiteral("catalog"))});
    // Pointers are compared, not keys: a rebuilt row would have the same key but lose its
    // highlight. The ASSERT also stops the test before the old pointer is used, should the rows
    // have been replaced.
    ASSERT_EQ(field->rows().at(0), highlighted);
    EXPECT_TRUE(highlighted->isVisible() && highlighted->highlighted());
    // Return picks the highlighted row. Without a highlight, the dive-centre field below only
    // closes on it.
    pressKey(window.get(), Qt::Key_Return);
    ASSERT_EQ(picked.count(), 2);
    EXPECT_EQ(picked.at(1).at(0).value<NamedEntity>().id, QStringLiteral("s1"));
}

// The tests of the base fixture are not run again for this class; only its own TEST_P bodies
// belong to it.
class OperatorFieldTest : public SuggestFieldTest
{
protected:
    OperatorSuggestField *openOperatorField()
    {
        // openField deduces the type from its argument, so the caller gets the derived field with
        // setOwn, setNearby and setSearch.
        return openField(new OperatorSuggestField(QStringLiteral("dive-operator"), 0xe8d1, UiCopy::t("school"),
            UiCopy::t("diveSchoolAtSite"), UiCopy::t("moreNewSchool")));
    }
};

TEST_P(OperatorFieldTest, OneLetterFiltersOwnAndSearchButNotNearby)
{
    auto *field = openOperatorField();
    focusField(field);
    EXPECT_FALSE(field->listShown()) << "nothing to offer yet";
    field->setOwn({entity(QStringLiteral("o1"), QStringLiteral("Reef Divers"), QStringLiteral("own")),
        entity(QStringLiteral("o2"), QStringLiteral("Coral Club"), QStringLiteral("own"), QStringLiteral("Dahab"))});
    field->setNearby(
        {hit(QStringLiteral("n1"), QStringLiteral("Lighthouse")), hit(QStringLiteral("n2"), QStringLiteral("Canyon"))});
    field->setSearch({hit(QStringLiteral("s1"), QStringLiteral("Dahab Divers")),
        hit(QStringLiteral("s2"), QStringLiteral("Blue Lagoon"))});
    // "Reef Divers" matches "d" by name and "Coral Club" through its secondary, "Dahab". "Blue
    // Lagoon" has no "d" and drops out of the search, while "Lighthouse" and "Canyon" have none
    // either and stay under nearby.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("d"));
    EXPECT_EQ(rowKeys(field),
        (QStringList{QStringLiteral("suggest-o1"), QStringLiteral("suggest-o2"), QStringLiteral("suggest-dir-n1"),
            QStringLiteral("suggest-dir-n2"), QStringLiteral("suggest-dir-s1"),
            QStringLiteral("suggest-create-operator")}));
    EXPECT_TRUE(shown(QStringLiteral("operator-section-eigen")));
    EXPECT_TRUE(shown(QStringLiteral("operator-section-nearby")));
    EXPECT_TRUE(shown(QStringLiteral("operator-section-search")));
    EXPECT_EQ(field->rows().last()->title(), QStringLiteral("New dive centre: d"));

    // The text is now "dahab", long enough to filter nearby too, so both of its rows go. "Reef
    // Divers" drops out, and "Coral Club" stays through its secondary.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("ahab"));
    EXPECT_EQ(rowKeys(field),
        (QStringList{QStringLiteral("suggest-o2"), QStringLiteral("suggest-dir-s1"),
            QStringLiteral("suggest-create-operator")}));
    // A section's heading disappears with its last row.
    EXPECT_FALSE(shown(QStringLiteral("operator-section-nearby")));
}

TEST_P(OperatorFieldTest, AnEntryInBothAnswersShowsOnceUnderNearbyUntilTheFilterDropsIt)
{
    auto *field = openOperatorField();
    DirectoryHit both = hit(QStringLiteral("x"), QStringLiteral("Lighthouse Reef"), QStringLiteral("Dahab"));
    field->setNearby({both, hit(QStringLiteral("n2"), QStringLiteral("Canyon Divers"))});
    // Eight answers in all: the shared entry and seven more that match "re", enough to go over the
    // limit on found entries.
    QList<DirectoryHit> search{both};
    for (int i = 1; i <= 7; ++i)
        search << hit(QStringLiteral("s%1").arg(i), QStringLiteral("Reef Centre %1").arg(i));
    field->setSearch(search);
    focusField(field);
    EXPECT_EQ(rowKeys(field).count(QStringLiteral("suggest-dir-x")), 1);
    EXPECT_EQ(rowKeys(field).indexOf(QStringLiteral("suggest-dir-x")), 0) << "under nearby";

    // Two letters already filter nearby: "Canyon Divers" goes and "Lighthouse Reef" stays, still
    // the first row.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("re"));
    QStringList keys = rowKeys(field);
    EXPECT_EQ(keys.count(QStringLiteral("suggest-dir-x")), 1);
    // Index 0 is the shared entry, so the slice starts after it. It stands first in the search
    // answer yet uses up none of the five places; otherwise s5 would be missing here.
    EXPECT_EQ(keys.mid(1, 5),
        (QStringList{QStringLiteral("suggest-dir-s1"), QStringLiteral("suggest-dir-s2"),
            QStringLiteral("suggest-dir-s3"), QStringLiteral("suggest-dir-s4"), QStringLiteral("suggest-dir-s5")}))
        << "at most five found by name";
    EXPECT_FALSE(keys.contains(QStringLiteral("suggest-dir-s6")));

    // Nearby is filtered by name and its list line, search by name only here:
    // "lighthouse" still matches both, so make nearby drop it by its own line.
    field->setNearby(
        {hit(QStringLiteral("x"), QStringLiteral("Other name")), hit(QStringLiteral("n2"), QStringLiteral("Canyon"))});
    // setText replaces "re" as a whole. No nearby line contains "lighthouse" now, while the search
    // answer still holds the id x as "Lighthouse Reef".
    field->lineEdit()->setText(QStringLiteral("lighthouse"));
    keys = rowKeys(field);
    // Duplicates are judged against the nearby rows left after filtering. Judged against the full
    // nearby answer, x would be in neither section.
    EXPECT_EQ(keys.first(), QStringLiteral("suggest-dir-x"));
    EXPECT_FALSE(shown(QStringLiteral("operator-section-nearby")));
    EXPECT_TRUE(shown(QStringLiteral("operator-section-search"))) << "dropped from nearby, found by name";
}

TEST_P(OperatorFieldTest, SuggestedIsTintedOwnEntriesSayOwnAndEnterCloses)
{
    auto *field = openOperatorField();
    DirectoryHit suggested = hit(QStringLiteral("a"), QStringLiteral("Sairee Beach"));
    suggested.suggested = true;
    DirectoryHit mine = hit(QStringLiteral("b"), QStringLiteral("Chalok Bay"), QStringLiteral("Koh Tao"));
    mine.alreadyInLogbook = true;
    mine.attribution = QStringLiteral("Local directory");
    field->setNearby({suggested, mine});
    QSignalSpy closed(field, &OperatorSuggestField::closed);
    QSignalSpy pickedDirectory(field, &OperatorSuggestField::pickedDirectory);
    focusField(field);
    // With an empty text there is no create row, so only the two nearby entries count.
    ASSERT_EQ(field->rows().size(), 2);
    EXPECT_TRUE(field->rows().at(0)->tint().has_value());
    EXPECT_EQ(field->rows().at(0)->trailing(), QStringLiteral("Adopt into logbook"));
    EXPECT_FALSE(field->rows().at(1)->tint().has_value());
    EXPECT_EQ(field->rows().at(1)->trailing(), QStringLiteral("Own"));
    // Distance, city and attribution are joined in this order.
    EXPECT_EQ(field->rows().at(1)->subtitle(), QStringLiteral("800 m · Koh Tao · Local directory"));
    saveShot(QStringLiteral("operator-field"));

    QTest::keyClicks(field->lineEdit(), QStringLiteral("My own centre"));
    // No arrow key was pressed, so no row is highlighted and Return takes the text as it stands.
    pressKey(window.get(), Qt::Key_Return);
    EXPECT_FALSE(field->listShown());
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    // The number of emissions is left open; at least one is required.
    EXPECT_GE(closed.count(), 1);
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("My own centre")) << "the typed name stays";
    EXPECT_EQ(pickedDirectory.count(), 0);

    focusField(field);
    // The typed name matches neither entry. Clearing it brings the nearby rows back, so row 0 is
    // "Sairee Beach" again.
    field->lineEdit()->clear();
    click(field->rows().at(0));
    ASSERT_EQ(pickedDirectory.count(), 1);
    EXPECT_EQ(pickedDirectory.at(0).at(0).value<DirectoryHit>().id, QStringLiteral("a"));
}

// The entry has no city or attribution, only a name and the distance every hit gets. The label
// check shows that the distance does not appear on the sheet.
TEST_P(OperatorFieldTest, TheAdoptSheetOfANameOnlyEntryGivesEachAnswer)
{
    openOperatorField();
    const struct
    {
        const char *button;
        std::optional<OperatorAdoptChoice> answer;
    } cases[] = {
        {"operator-adopt-overnemen", OperatorAdoptChoice::full},
        {"operator-adopt-name-only", OperatorAdoptChoice::nameOnly},
        {"operator-adopt-dismiss", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // The outer optional tells whether an answer came, the inner one what it was. "Not now"
        // turns the empty outer value into one holding nullopt, so has_value() is true for a
        // dismissal too.
        std::optional<std::optional<OperatorAdoptChoice>> answer;
        // The task is declared after the answer it writes to, so it is destroyed first in each
        // round.
        auto task = collectInto(
            showOperatorAdoptSheet(window.get(), hit(QStringLiteral("z"), QStringLiteral("Xlendi Bay Diving"))),
            &answer);
        QWidget *sheet = nullptr;
        // The lambda stores the sheet as it polls, so the pointer is set once the wait succeeds.
        ASSERT_TRUE(waitUntil([&] { return (sheet = shown(QStringLiteral("operator-adopt-sheet"))) != nullptr; }));
        QStringList texts;
        for (QLabel *label : sheet->findChildren<QLabel *>())
            texts << label->text();
        // Comparing whole lists also fails on any extra label, not just on a missing one.
        EXPECT_EQ(texts,
            (QStringList{QStringLiteral("Add these details to your logbook?"), QStringLiteral("Xlendi Bay Diving")}));
        QStringList buttons;
        for (QPushButton *button : sheet->findChildren<QPushButton *>())
            buttons << button->text();
        EXPECT_EQ(
            buttons, (QStringList{QStringLiteral("Adopt"), QStringLiteral("Name only"), QStringLiteral("Not now")}));
        // The button is found by object name, so the click does not depend on the wording checked
        // above.
        click(sheet->findChild<QPushButton *>(QLatin1String(c.button)));
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        // Both sides are optionals; for the dismissal, nullopt equals nullopt.
        EXPECT_EQ(*answer, c.answer);
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, SuggestFieldTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);
// Instantiations are not inherited, so the derived fixture needs its own for its tests to run.
INSTANTIATE_TEST_SUITE_P(Themes, OperatorFieldTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);
