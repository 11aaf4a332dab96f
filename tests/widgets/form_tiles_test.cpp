// The dive form's building blocks in the real window, in both themes: the
// select guard, typing through a field tile, the row and privacy cards'
// clicks, the subtitle cut at two lines and the species thumbnail's fish.

#include "widgets/form_tiles.h"

#include "editing/editor_text.h"
#include "support/wheel_event.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/editor_window_test.h"
#include "widgets/remote_photo.h"
#include "widgets/taxon_thumb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The key "cloudy" stands in the list twice under different labels. Both tests below lean on that
// pair for the ambiguous case, so removing one of the two entries would change what they cover.
std::vector<SelectItem> weatherItems()
{
    return {{QStringLiteral("sunny"), QStringLiteral("Sunny")}, {QStringLiteral("cloudy"), QStringLiteral("Cloudy")},
        {QStringLiteral("cloudy"), QStringLiteral("Cloudy again")}, {QStringLiteral("rain"), QStringLiteral("Rain")}};
}

TEST(DropdownValueTest, ShowsAValueOnlyWhenExactlyOneItemCarriesIt)
{
    // Each row gives the stored key and the key the list may show for it. An empty result means no
    // item is selected.
    const struct
    {
        std::optional<QString> value;
        std::optional<QString> shown;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("sunny"), QStringLiteral("sunny")},
        {QStringLiteral("cloudy"), std::nullopt}, // listed twice
        {QStringLiteral("storm"), std::nullopt}, // not listed
        {QString(), std::nullopt},
    };
    // The missing value is printed as "(none)", which keeps it apart in the failure text from the
    // last row, where a value is present but is an empty string.
    for (const auto &c : cases)
        EXPECT_EQ(dropdownValue(c.value, weatherItems()), c.shown) << c.value.value_or("(none)").toStdString();
}

// Adds nothing to its base. The separate suite name lets the instantiation at the end of the file
// run just these tests, once per theme.
class DiveFormTilesTest : public EditorWindowTest
{
};

TEST_P(DiveFormTilesTest, SelectAndFieldTilesShowTheStateAndReportOnlyTheUsersChoices)
{
    std::vector<QString> chosen;
    // Each field tile gets the address of its text, so the test and the field work on the same
    // object: typing is read back from it and writes to it must appear in the field.
    EditorText depth;
    EditorText notes;
    std::vector<QString> depthEdits;

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *group = new BevelGroup(QStringLiteral("test-group"), QStringLiteral("Conditions"));
    // The callback receives the item's key, not its label, and is expected to run only for choices
    // made by the user.
    auto *select = new SelectTile(QStringLiteral("dive-weather"), MaterialIcon::image, QStringLiteral("Weather"),
        QStringLiteral("Choose weather"), weatherItems(), [&](const QString &value) { chosen.push_back(value); });
    auto *depthTile = new FieldTile(QStringLiteral("dive-depth-tile"), MaterialIcon::arrowDownward,
        QStringLiteral("Max depth"), &depth,
        {.fieldKey = QStringLiteral("dive-depth"),
            .suffix = QStringLiteral("m"),
            .onChanged = [&](const QString &text) { depthEdits.push_back(text); }});
    auto *notesTile = new FieldTile(
        QStringLiteral("dive-notes-tile"), std::nullopt, QStringLiteral("Notes"), &notes, {.maxLines = 4});
    group->addRow(select);
    group->addRow(depthTile);
    group->addRow(notesTile);
    column->addWidget(group);
    // The lookups by name further down search the window, so the content must be in it before they
    // run.
    openSheet(content);

    EXPECT_EQ(group->titleLabel()->text(), QStringLiteral("Conditions"));
    // Made before it lay in the window, the title still reads in the window's theme.
    EXPECT_EQ(group->titleLabel()->palette().color(QPalette::WindowText), VelkoSurfaces::target(group).ink);
    // The key given to the tile is the object name of the combo box itself.
    QComboBox *combo = shown<QComboBox>(QStringLiteral("dive-weather"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->accessibleName(), QStringLiteral("Weather"));

    // A stored key missing from the list, or listed twice, shows the hint.
    for (const QString &stored : {QStringLiteral("storm"), QStringLiteral("cloudy")}) {
        select->setValue(stored);
        // Index -1 is Qt's "nothing selected", the state in which a combo box shows its
        // placeholder. "storm" gets there with no matching item, "cloudy" with two.
        EXPECT_EQ(combo->currentIndex(), -1) << stored.toStdString();
        EXPECT_EQ(combo->currentText(), QString());
        EXPECT_EQ(combo->placeholderText(), QStringLiteral("Choose weather"));
        EXPECT_FALSE(select->shownValue());
    }
    select->setValue(QStringLiteral("rain"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Rain"));
    EXPECT_TRUE(chosen.empty()); // the editor's own writes are no choice

    // Scrolling the form over the list changes nothing while the focus is elsewhere.
    shown<QLineEdit>(QStringLiteral("dive-depth"))->setFocus();
    // The wheel check below means something only while the focus is outside the list, so a focused
    // list ends the test here.
    ASSERT_FALSE(combo->hasFocus());
    wheelOver(combo, 1);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Rain"));
    EXPECT_TRUE(chosen.empty());

    combo->setFocus();
    pressKey(window.get(), Qt::Key_Up);
    // From "Rain", the fourth item, one step up lands on the third, "Cloudy again". Its key is
    // "cloudy", so a key that cannot be shown as a stored value is still reported when the user
    // picks it.
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen.front(), QStringLiteral("cloudy"));

    // One line: a decimal number keyboard; typing reaches the state and
    // onChanged, the state's writes only show.
    QLineEdit *depthEdit = shown<QLineEdit>(QStringLiteral("dive-depth"));
    // The field key names the line edit, while the first argument of the tile is a name of its
    // own.
    ASSERT_TRUE(depthEdit);
    EXPECT_EQ(depthTile->lineEdit(), depthEdit);
    EXPECT_TRUE(depthEdit->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
    EXPECT_EQ(depthEdit->accessibleName(), QStringLiteral("Max depth"));
    EXPECT_EQ(depthTile->suffixLabel()->text(), QStringLiteral("m"));
    click(depthEdit);
    QTest::keyClicks(depthEdit, QStringLiteral("18"));
    EXPECT_EQ(depth.text(), QStringLiteral("18"));
    // The keys arrive one at a time and each change is reported, so "18" gives two entries: "1",
    // then "18".
    EXPECT_EQ(depthEdits, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("18")}));
    depth.setValueText(QStringLiteral("60.0"), 18.288);
    // The field shows the text exactly as passed, not the number that goes with it.
    EXPECT_EQ(depthEdit->text(), QStringLiteral("60.0"));
    // Still the two entries from typing: a write from the state is not reported back as an edit.
    EXPECT_EQ(depthEdits.size(), 2u);

    // Four lines without icon: the field comes first, multi-line text.
    EXPECT_FALSE(notesTile->iconLabel());
    // With maxLines at 4 the tile holds a plain text edit and lineEdit() gives null. The depth
    // tile, which sets no maxLines, holds a line edit instead.
    QPlainTextEdit *notesEdit = notesTile->textEdit();
    ASSERT_TRUE(notesEdit);
    EXPECT_FALSE(notesTile->lineEdit());
    EXPECT_TRUE(notesEdit->inputMethodHints() & Qt::ImhMultiLine);
    click(notesEdit);
    QTest::keyClicks(notesEdit, QStringLiteral("Calm"));
    // The key goes to the window, so it relies on the click above having put the focus in the
    // notes. Return must add a line break there, not leave the field or close the sheet.
    pressKey(window.get(), Qt::Key_Return);
    QTest::keyClicks(notesEdit, QStringLiteral("sea"));
    EXPECT_EQ(notes.text(), QStringLiteral("Calm\nsea"));
    notes.setText(QStringLiteral("Loaded"));
    EXPECT_EQ(notesEdit->toPlainText(), QStringLiteral("Loaded"));
    saveShot(QStringLiteral("dive-form-tiles"));
}

TEST_P(DiveFormTilesTest, RowsCardsPanelsAndThumbs)
{
    int rowTaps = 0;
    int cardTaps = 0;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *row = new RowTile(QStringLiteral("dive-when"), MaterialIcon::label, QStringLiteral("Date and time"),
        QStringLiteral("3 May 2031 · 09:00"), [&] { ++rowTaps; });
    column->addWidget(row);
    auto *cards = new QHBoxLayout;
    auto *card
        = new PrivacyCard(QStringLiteral("dive-visibility-buddies"), MaterialIcon::link, QStringLiteral("Buddies"),
            QStringLiteral("Linked buddies see this dive, and every buddy you link later sees it too, for as long as "
                           "the link lasts and beyond"),
            [&] { ++cardTaps; });
    // The narrow width makes the long subtitle need more than two lines. On a wide card nothing
    // would be cut and the ellipsis check below would fail.
    card->setFixedWidth(150);
    cards->addWidget(card);
    cards->addStretch();
    column->addLayout(cards);
    auto *panel = new ExtraDetailsPanel(
        QStringLiteral("extra-site-fields"), QStringLiteral("New site"), QStringLiteral("Only for the new site."));
    column->addWidget(panel);
    // Three ways to have no picture: no address, an address of blanks only, and a well-formed
    // address on this machine from which no photo is expected to load.
    auto *noUrl = new TaxonThumb(std::nullopt, 36);
    auto *blankUrl = new TaxonThumb(QStringLiteral("  "), 36);
    auto *failing = new TaxonThumb(QStringLiteral("http://127.0.0.1:9/missing.jpg"), 36);
    column->addWidget(noUrl);
    column->addWidget(blankUrl);
    column->addWidget(failing);
    openSheet(content);

    EXPECT_EQ(row->accessibleName(), QStringLiteral("Date and time"));
    click(row);
    EXPECT_EQ(rowTaps, 1);

    click(card);
    EXPECT_EQ(cardTaps, 1);
    // A click only runs the callback. The card does not select itself, so its owner has to call
    // setSelected, as the next line does.
    EXPECT_FALSE(card->selected()); // the state decides
    card->setSelected(true);
    EXPECT_TRUE(card->selected());
    const QStringList lines = card->shownSubtitleLines();
    ASSERT_EQ(lines.size(), 2);
    // The character is the single ellipsis sign, not three dots, and it closes the second and last
    // line.
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();

    // This text was not passed in above; the panel brings it along itself.
    EXPECT_EQ(panel->badgeLabel()->text(), QStringLiteral("Additional"));
    EXPECT_EQ(panel->accessibleName(), QStringLiteral("New site"));

    EXPECT_EQ(noUrl->size(), QSize(36, 36));
    EXPECT_TRUE(noUrl->showsFallback());
    EXPECT_TRUE(blankUrl->showsFallback());
    // Still the fallback once every address of the photo has failed.
    auto *photo = failing->findChild<RemotePhoto *>();
    ASSERT_TRUE(photo);
    // Loading runs through the event loop, so the failure comes later. Checking at once would only
    // see the thumbnail before its photo had been tried.
    ASSERT_TRUE(waitUntil([&] { return photo->chain().exhausted(); }));
    EXPECT_TRUE(failing->showsFallback());
    saveShot(QStringLiteral("dive-form-cards"));
}

// Runs each TEST_P of the suite once in light and once in dark, with themeName supplying the
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Themes, DiveFormTilesTest, ::testing::Values(ThemeMode::Light, ThemeMode::Dark), themeName);

} // namespace
