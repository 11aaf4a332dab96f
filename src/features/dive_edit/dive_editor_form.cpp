/*
 * Builds the dive form once around a DiveEditorState and afterwards only fills, shows and hides
 * its widgets. Handlers write a choice to the state and then call notify() or a method of the
 * state; refresh() is the way back from the state to the widgets. retranslate() sets texts and
 * colours and ends in refresh(), so a language or theme change brings the values up to date too.
 * The order of construction matters, because the tanks and the context rows are placed relative to
 * groups that must already exist. The place methods at the end insert widgets made elsewhere
 * beside rows and groups of the form.
 */
#include "features/dive_edit/dive_editor_form.h"

#include "data/format.h"
#include "features/dive_edit/dive_context_rows.h"
#include "features/dive_edit/dive_party_rows.h"
#include "features/dive_edit/state/dive_editor_state.h"
#include "features/dive_edit/tank_card.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"
#include "theme/material_icons.h"
#include "theme/velko_surfaces.h"
#include "widgets/choice_chip.h"
#include "widgets/flow_layout.h"
#include "widgets/form_tiles.h"
#include "widgets/suggest_field.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Code points in the Material icon font. They show as icons only in a label that has
// materialIconFont(), or through the tiles and materialIcon(), which take the code itself.
constexpr char16_t kStraighten = 0xe41c;
constexpr char16_t kFitness = 0xeb43;
constexpr char16_t kBook = 0xea19; // menu_book

// The columns are the value kept in the state's level, the copy key of the text and the button's
// object name. The third level is stored as "professional" although its copy key and object name
// say explorer, so comparisons must use the first column.
const char *const kLevels[][3] = {
    {"basic", "levelBasic", "dive-level-basic"},
    {"advanced", "levelAdvanced", "dive-level-advanced"},
    {"professional", "levelExplorer", "dive-level-explorer"},
};

// The first column is what the state's diveType holds and what m_types is keyed by; the second is
// the copy key. A changed first column would no longer match dives that carry the old value, and
// no chip would be ticked for them.
const char *const kDiveTypes[][2] = {
    {"shore", "shoreEntry"},
    {"boat", "boat"},
    {"pool", "poolEntry"},
    {"indoor", "indoorEntry"},
    {"other", "otherEntry"},
};

const char *const kTissueModels[][2] = {
    {"ZH-L16C", "tissueZhL16C"},
    {"ZH-L16A", "tissueZhL16A"},
    {"ZH-L16B", "tissueZhL16B"},
};

// The first column goes into the state's gear list and into the chip's object name, the second is
// the copy key. The order here is the order of the chips, not that of the list, which follows the
// ticking.
const char *const kGearFlags[][2] = {
    {"gloves", "gearGloves"},
    {"shorty", "gearShorty"},
    {"booty", "gearBooty"},
    {"drysuit", "gearDrysuit"},
    {"hood", "gearHood"},
    {"compass", "gearCompass"},
    {"knife", "gearKnife"},
    {"camera", "gearCamera"},
    {"computer", "gearComputer"},
    {"pony", "gearPony"},
    {"light", "gearLight"},
    {"backuplight", "gearBackupLight"},
    {"deco", "gearDeco"},
    {"gps", "gearGps"},
};

constexpr char16_t kScience = 0xea4b;
constexpr char16_t kChecklist = 0xe8ef;

// The columns are the stored value, the copy keys of the card's two texts, and the card's object
// name.
const char *const kVisibilities[][4] = {
    {"private", "privacyPrivate", "onlyYou", "privacy-private"},
    {"buddies", "buddies", "diveLinkedBuddies", "privacy-buddies"},
    {"community", "platform", "wholeKestrovane", "privacy-community"},
};

// The option's key becomes the item's value and the copy its text. retranslate() calls this again
// for a new language, which changes the texts while the values the state holds stay valid.
std::vector<SelectItem> optionItems(const std::vector<ConditionOption> &options)
{
    std::vector<SelectItem> items;
    for (const ConditionOption &option : options)
        items.push_back({QString::fromLatin1(option.key), UiCopy::t(option.copyKey().toStdString())});
    return items;
}

// With the unit "ft", brackets give the copy followed by " (ft)"; without them it is followed by "
// ft".
QString withUnit(const char *key, const QString &unit, bool brackets)
{
    return brackets ? UiCopy::t(key) + QStringLiteral(" (") + unit + u')' : UiCopy::t(key) + u' ' + unit;
}

// The catalogue notes wait to be taken over while the notes lack them.
bool catalogNotesPending(const DiveEditorState &state)
{
    // Tests for containment, not equality, so the user can write before or after the text that was
    // taken over. Editing inside that text makes the catalogue notes pending again.
    return state.catalogNotes && !state.catalogNotes->isEmpty() && !state.notes.text().contains(*state.catalogNotes);
}

} // namespace

// ---- DiveLevelSelector ------------------------------------------------------------

DiveLevelSelector::DiveLevelSelector(DiveEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("dive-level"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const auto &level : kLevels) {
        auto *segment = new QPushButton(this);
        segment->setObjectName(QString::fromLatin1(level[2]));
        segment->setCheckable(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setMinimumWidth(40);
        const QString value = QString::fromLatin1(level[0]);
        connect(segment, &QPushButton::clicked, this, [this, value] {
            // A checkable button has already flipped itself when clicked arrives. A press on the
            // current level would therefore leave its segment unticked, and as the state does not
            // change here, refresh() has to tick it again.
            if (m_state.level == value) {
                refresh();
                return;
            }
            // The segments are not in an exclusive group, so right after the press both the old
            // and the new one are ticked. Only the selector's refresh(), reading the level from
            // the state, settles that.
            m_state.chooseLevel(value);
        });
        row->addWidget(segment);
        m_segments[value] = segment;
    }
    const QString first = QStringLiteral("border-top-left-radius: 16px; border-bottom-left-radius: 16px;");
    const QString last = QStringLiteral("border-top-right-radius: 16px; border-bottom-right-radius: 16px;");
    // The %1 takes the corner rule. Only the two outer segments get one, so that the three
    // buttons, set without spacing, read as one rounded bar.
    const QString base = QStringLiteral("QPushButton { border: 1px solid rgba(20,184,166,0.7); padding: 6px 10px; "
                                        "background: transparent; %1 }"
                                        "QPushButton:checked { background: rgba(20,184,166,0.32); }"
                                        "QPushButton:disabled { border-color: rgba(128,128,128,0.5); }");
    m_segments[QStringLiteral("basic")]->setStyleSheet(base.arg(first));
    m_segments[QStringLiteral("advanced")]->setStyleSheet(base.arg(QString()));
    m_segments[QStringLiteral("professional")]->setStyleSheet(base.arg(last));
    // Has to follow the loop above: it looks up every level with at(), which throws for a segment
    // that has not been made.
    retranslate();
}

QPushButton *DiveLevelSelector::segment(const QString &level) const
{
    // A level that is not in kLevels gives null, so callers must test the result.
    const auto found = m_segments.find(level);
    return found == m_segments.end() ? nullptr : found->second;
}

void DiveLevelSelector::retranslate()
{
    for (const auto &level : kLevels) {
        QPushButton *button = m_segments.at(QString::fromLatin1(level[0]));
        button->setText(UiCopy::t(level[1]));
        button->setAccessibleName(UiCopy::t(level[1]));
    }
    refresh();
}

void DiveLevelSelector::refresh()
{
    // Disabling the selector disables its segments with it, while the ticks below still show the
    // level of a read-only dive.
    setEnabled(!m_state.readOnly());
    for (const auto &[value, button] : m_segments)
        button->setChecked(value == m_state.level);
}

// ---- DiveEditorForm ---------------------------------------------------------------

DiveEditorForm::DiveEditorForm(DiveEditorState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("dive-form-groups"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 32);
    column->setSpacing(14);

    m_sharedHint = new QLabel(this);
    m_sharedHint->setObjectName(QStringLiteral("shared-dive-hint"));
    m_sharedHint->setWordWrap(true);
    column->addWidget(m_sharedHint);

    buildDiveGroup();
    column->addWidget(m_dive);
    // ---- the buddy group: buddy, second buddy, divemaster, instructor ----
    m_buddyGroup = new BevelGroup(QStringLiteral("dive-buddy-group"), QString(), this);
    // These rows have their own texts and values, so retranslate() and refresh() have to pass the
    // call on to them.
    m_partyRows = new DivePartyRows(m_state, m_buddyGroup);
    m_buddyGroup->addRow(m_partyRows);
    column->addWidget(m_buddyGroup);
    buildNotesGroup();
    column->addWidget(m_notes);
    buildConditionsGroup();
    column->addWidget(m_conditions);
    buildEquipmentGroup();
    column->addWidget(m_equipment);
    // Needs the equipment group, which the call above made. The cards go in at row 0 and so end up
    // over the rows that group already has.
    buildTanks();
    buildPrivacyGroup();
    column->addWidget(m_privacy);
    // Keeps the groups at the top when the form is taller than they are. Groups added later are
    // inserted by the index of a neighbour and so stay above this stretch; a plain addWidget()
    // would put them under it.
    column->addStretch(1);
    // Context rows: the category ends the dive group, the operator group
    // follows the notes and the seen group the equipment.
    m_context = new DiveContextRows(m_state, this);
    m_dive->addRow(m_context->categoryField());
    // The index is looked up at the moment of insertion. The notes are at 3 here, so the operator
    // group goes to 4 and moves the equipment from 5 to 6; the next line then finds the equipment
    // at 6 and puts the seen group at 7, above the privacy group.
    column->insertWidget(column->indexOf(m_notes) + 1, m_context->operatorGroup());
    column->insertWidget(column->indexOf(m_equipment) + 1, m_context->seenGroup());

    // Must come last: it reaches into the widgets of all the builders above, which made most of
    // them with empty texts, and sets the first values and visibility.
    retranslate();
}

void DiveEditorForm::buildDiveGroup()
{
    DiveEditorState &s = m_state;
    m_dive = new BevelGroup(QStringLiteral("dive-group"), QString(), this);
    // Called before the date row is added, so that the copy button and the units fold stand above
    // it.
    buildCopyAndUnits();
    // The callback is looked up at the press, not when the tile is made, so the owner can set
    // onPickWhen after the form is built. While it is unset a press does nothing.
    m_when = new RowTile(QStringLiteral("dive-when"), MaterialIcon::event, QString(), QString(), [this] {
        if (onPickWhen)
            onPickWhen();
    });
    m_dive->addRow(m_when);

    auto *depthRow = new QWidget;
    auto *depthLayout = new QHBoxLayout(depthRow);
    depthLayout->setContentsMargins(0, 0, 0, 0);
    depthLayout->setSpacing(8);
    // The tile gets a pointer to the state's own field, as do the other field tiles of the form.
    // That is why refresh() sets their labels but not their values, and why the state must outlive
    // the form.
    m_depth = new FieldTile(QStringLiteral("dive-depth-tile"), kStraighten, QString(), &s.depth,
        {.fieldKey = QStringLiteral("dive-depth")});
    m_duration = new FieldTile(QStringLiteral("dive-duration-tile"), MaterialIcon::timer, QString(), &s.minutes,
        {.fieldKey = QStringLiteral("dive-duration")});
    depthLayout->addWidget(m_depth, 1);
    depthLayout->addWidget(m_duration, 1);
    m_dive->addRow(depthRow);

    m_meanDepth = new FieldTile(QStringLiteral("dive-mean-depth-tile"), kStraighten, QString(), &s.meanDepth,
        {.fieldKey = QStringLiteral("dive-mean-depth")});
    m_dive->addRow(m_meanDepth);
    m_stop = new FieldTile(QStringLiteral("dive-stop-tile"), MaterialIcon::pauseCircle, QString(), &s.stop,
        {.fieldKey = QStringLiteral("dive-stop")});
    m_dive->addRow(m_stop);

    auto *repetitiveRow = new QWidget;
    // Kept as the anchor for placeProfileSection(), which puts the computer rows directly above
    // this row.
    m_repetitiveRow = repetitiveRow;
    repetitiveRow->setObjectName(QStringLiteral("dive-repetitive-row"));
    auto *repetitiveLayout = new QHBoxLayout(repetitiveRow);
    repetitiveLayout->setContentsMargins(4, 0, 0, 0);
    repetitiveLayout->setSpacing(8);
    m_repetitive = new QCheckBox;
    m_repetitive->setObjectName(QStringLiteral("dive-repetitive"));
    // Uses clicked, which only a user's press emits. With toggled, the setChecked() in refresh()
    // would come back here and change the state while it is being shown.
    connect(m_repetitive, &QCheckBox::clicked, this, [this](bool checked) {
        m_state.repetitive = checked;
        // refresh() hides the interval tile of a dive that is not repetitive. The text is emptied
        // as well, so that no old figure stays in a field the user cannot see.
        if (!checked)
            m_state.si.setText(QString());
        m_state.recalcSurfaceInterval();
    });
    repetitiveLayout->addWidget(m_repetitive);
    repetitiveLayout->addStretch(1);
    m_si = new FieldTile(
        QStringLiteral("dive-si-tile"), std::nullopt, QString(), &s.si, {.fieldKey = QStringLiteral("dive-si")});
    m_si->setFixedWidth(160);
    repetitiveLayout->addWidget(m_si);
    m_dive->addRow(repetitiveRow);

    // The row is not kept in a member: refresh() shows and hides it as the parent of m_noPrior, so
    // that label has to stay a direct child of it.
    auto *noPriorRow = new QWidget;
    auto *noPriorLayout = new QHBoxLayout(noPriorRow);
    noPriorLayout->setContentsMargins(4, 0, 0, 0);
    m_noPrior = new QLabel(QString(QChar(MaterialIcon::info)));
    m_noPrior->setObjectName(QStringLiteral("dive-si-no-prior"));
    m_noPrior->setFont(materialIconFont(18));
    noPriorLayout->addWidget(m_noPrior);
    m_noPriorText = new QLabel;
    m_noPriorText->setWordWrap(true);
    noPriorLayout->addWidget(m_noPriorText, 1);
    m_dive->addRow(noPriorRow);
}

void DiveEditorForm::buildNotesGroup()
{
    m_notes = new BevelGroup(QStringLiteral("dive-notes-group"), QString(), this);
    // Typing has to run refresh() because each change can decide whether the notes still contain
    // the catalogue text, and with it whether the chip below shows.
    m_notesField = new FieldTile(QStringLiteral("dive-notes-tile"), std::nullopt, QString(), &m_state.notes,
        {.fieldKey = QStringLiteral("dive-notes"), .maxLines = 4, .onChanged = [this](const QString &) { refresh(); }});
    m_notes->addRow(m_notesField);
    m_catalogChip = new QPushButton;
    m_catalogChip->setObjectName(QStringLiteral("dive-quornelby-note"));
    m_catalogChip->setCursor(Qt::PointingHandCursor);
    m_catalogChip->setFont(font());
    m_catalogChip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgba(20,184,166,0.6); "
                                                "border-radius: 14px; padding: 4px 12px; background: transparent; }"));
    connect(m_catalogChip, &QPushButton::clicked, this, [this] {
        // Tests again at the press, since the chip shows the state of the last refresh. Text that
        // is already in the notes is not added a second time.
        if (!catalogNotesPending(m_state))
            return;
        const QString current = m_state.notes.text().trimmed();
        // Notes of "Calm" and a catalogue text of "Wreck" become "Calm", a blank line and "Wreck";
        // notes that are empty or only blanks are replaced by the catalogue text alone. The notes
        // then contain that text, so the next refresh() hides the chip.
        m_state.notes.setText(
            current.isEmpty() ? *m_state.catalogNotes : current + QStringLiteral("\n\n") + *m_state.catalogNotes);
        m_state.notify();
    });
    auto *chipRow = new QHBoxLayout;
    chipRow->addWidget(m_catalogChip);
    chipRow->addStretch(1);
    auto *chipHolder = new QWidget;
    chipHolder->setLayout(chipRow);
    chipRow->setContentsMargins(0, 0, 0, 0);
    m_notes->addRow(chipHolder);
}

void DiveEditorForm::buildConditionsGroup()
{
    DiveEditorState &s = m_state;
    m_conditions = new BevelGroup(QStringLiteral("dive-conditions-group"), QString(), this);
    auto *temps = new QWidget;
    auto *tempLayout = new QHBoxLayout(temps);
    tempLayout->setContentsMargins(0, 0, 0, 0);
    tempLayout->setSpacing(8);
    m_water = new FieldTile(QStringLiteral("dive-water-tile"), MaterialIcon::thermostat, QString(), &s.water,
        {.fieldKey = QStringLiteral("dive-water")});
    // The marks of temperatures filled from weather data; they only inform.
    const auto meteoMark = [](const QString &key) {
        auto *mark = new QToolButton;
        mark->setObjectName(key);
        mark->setFont(materialIconFont(18));
        mark->setText(QString(QChar(MaterialIcon::info)));
        mark->setAutoRaise(true);
        // The mark can be reached with the Tab key, which gives access to its explanation without
        // a mouse, while a click on it does not take the focus from the field being filled.
        mark->setFocusPolicy(Qt::TabFocus);
        mark->setVisible(false);
        return mark;
    };
    // Both marks are made before their tiles because the tiles take them as trailing widgets. They
    // start hidden; refresh() shows each one when the state flags its temperature as suggested.
    m_airMeteo = meteoMark(QStringLiteral("dive-air-meteo"));
    m_surfaceMeteo = meteoMark(QStringLiteral("dive-surface-meteo"));
    m_air = new FieldTile(QStringLiteral("dive-air-tile"), MaterialIcon::air, QString(), &s.air,
        {.fieldKey = QStringLiteral("dive-air"), .trailing = m_airMeteo});
    tempLayout->addWidget(m_water, 1);
    tempLayout->addWidget(m_air, 1);
    m_conditions->addRow(temps);
    m_surface = new FieldTile(QStringLiteral("dive-surface-temp-tile"), MaterialIcon::waterDrop, QString(), &s.surface,
        {.fieldKey = QStringLiteral("dive-surface-temp"), .trailing = m_surfaceMeteo});
    m_conditions->addRow(m_surface);
    m_visHor = new FieldTile(QStringLiteral("dive-vis-hor-tile"), MaterialIcon::visibility, QString(), &s.visHor,
        {.fieldKey = QStringLiteral("dive-vis-hor")});
    m_conditions->addRow(m_visHor);
    m_visVer = new FieldTile(QStringLiteral("dive-vis-ver-tile"), MaterialIcon::visibility, QString(), &s.visVer,
        {.fieldKey = QStringLiteral("dive-vis-ver")});
    m_conditions->addRow(m_visVer);

    // Makes the handler of a select tile from a pointer to the state's member, so current, sea and
    // weather share one body. The inner lambda copies this and the member pointer, and therefore
    // stays valid after the builder has returned.
    const auto store = [this](std::optional<QString> DiveEditorState::*member) {
        return [this, member](const QString &value) {
            m_state.*member = value;
            m_state.notify();
        };
    };
    m_current = new SelectTile(QStringLiteral("dive-current"), MaterialIcon::waves, QString(), QString(), {},
        store(&DiveEditorState::current));
    m_sea = new SelectTile(
        QStringLiteral("dive-sea"), MaterialIcon::waves, QString(), QString(), {}, store(&DiveEditorState::sea));
    m_weather = new SelectTile(QStringLiteral("dive-weather"), MaterialIcon::cloud, QString(), QString(), {},
        store(&DiveEditorState::weather));
    m_conditions->addRow(m_current);
    m_conditions->addRow(m_sea);
    m_conditions->addRow(m_weather);
    m_weight = new FieldTile(QStringLiteral("dive-weight-tile"), kFitness, QString(), &s.weight,
        {.fieldKey = QStringLiteral("dive-weight")});
    m_conditions->addRow(m_weight);

    m_ratingCaption = new QLabel;
    m_conditions->addRow(m_ratingCaption);
    auto *stars = new QWidget;
    stars->setObjectName(QStringLiteral("dive-rating"));
    auto *starLayout = new QHBoxLayout(stars);
    starLayout->setContentsMargins(0, 0, 0, 0);
    starLayout->setSpacing(2);
    for (int i = 1; i <= 5; ++i) {
        auto *star = new QToolButton;
        star->setObjectName(QStringLiteral("dive-rating-%1").arg(i));
        star->setFont(materialIconFont(28));
        star->setAutoRaise(true);
        star->setCursor(Qt::PointingHandCursor);
        connect(star, &QToolButton::clicked, this, [this, i] {
            // The stars set a rating; they never clear one.
            m_state.rating = i;
            m_state.notify();
        });
        starLayout->addWidget(star);
        // Star i is kept at index i - 1; retranslate() and refresh() get back to the rating with i
        // + 1.
        m_stars.push_back(star);
    }
    starLayout->addStretch(1);
    m_conditions->addRow(stars);

    m_typeCaption = new QLabel;
    m_conditions->addRow(m_typeCaption);
    auto *types = new QWidget;
    auto *typeLayout = new FlowLayout(types, 8, 8);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    for (const auto &type : kDiveTypes) {
        auto *chip = new QPushButton;
        const QString value = QString::fromLatin1(type[0]);
        chip->setObjectName(QStringLiteral("dive-type-") + value);
        styleChoiceChip(chip);
        // A press always stores this chip's value, also when it is already the chosen one, so a
        // type can be replaced but not cleared here. That only one chip is ticked comes from
        // refresh(), which compares each of them with the state.
        connect(chip, &QPushButton::clicked, this, [this, value] {
            m_state.diveType = value;
            m_state.notify();
        });
        typeLayout->addWidget(chip);
        m_types[value] = chip;
    }
    m_conditions->addRow(types);
}

void DiveEditorForm::buildEquipmentGroup()
{
    DiveEditorState &s = m_state;
    m_equipment = new BevelGroup(QStringLiteral("dive-equipment-group"), QString(), this);
    m_tissue = new SelectTile(
        QStringLiteral("dive-tissue"), kScience, QString(), QString(), {}, [this](const QString &value) {
            m_state.tissueModel = value;
            m_state.notify();
        });
    m_equipment->addRow(m_tissue);
    m_checklist = new QLabel;
    QFont heading = m_checklist->font();
    heading.setBold(true);
    m_checklist->setFont(heading);
    m_equipment->addRow(m_checklist);
    // The wetsuit is a single value with a select tile of its own and is not part of the gear
    // list, which holds only the keys of kGearFlags.
    m_wetsuit = new SelectTile(
        QStringLiteral("dive-wetsuit"), kChecklist, QString(), QString(), {}, [this](const QString &value) {
            m_state.wetsuit = value;
            m_state.notify();
        });
    m_wetsuitCaption = m_wetsuit->captionLabel();
    m_equipment->addRow(m_wetsuit);
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("dive-gear"));
    auto *chipLayout = new FlowLayout(chips, 8, 8);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    for (const auto &flag : kGearFlags) {
        const QString key = QString::fromLatin1(flag[0]);
        auto *chip = new QPushButton;
        chip->setObjectName(QStringLiteral("dive-gear-") + key);
        styleChoiceChip(chip);
        connect(chip, &QPushButton::clicked, this, [this, key](bool checked) {
            // The flags keep the order they were ticked in.
            m_state.gear.removeAll(key);
            // The key has just been taken out, so it cannot be listed twice. With hood and knife
            // in the list, unticking hood leaves knife, and ticking it again gives knife, hood.
            if (checked)
                m_state.gear.append(key);
            m_state.notify();
        });
        chipLayout->addWidget(chip);
        m_gear[key] = chip;
    }
    m_equipment->addRow(chips);
    // Options for free text, shared by the fields below. The model and serial fields take copies
    // before they set a field key, so the key of one does not reach another.
    const FieldTileOptions text{.keyboard = Qt::ImhNone};
    m_otherGear = new FieldTile(QStringLiteral("dive-other-gear-tile"), std::nullopt, QString(), &s.otherGear, text);
    m_equipment->addRow(m_otherGear);
    m_computerHeading = new QLabel;
    m_computerHeading->setFont(heading);
    m_equipment->addRow(m_computerHeading);
    m_compSource
        = new FieldTile(QStringLiteral("dive-comp-source-tile"), MaterialIcon::memory, QString(), &s.compSource, text);
    FieldTileOptions model = text;
    model.fieldKey = QStringLiteral("dive-comp-model");
    m_compModel
        = new FieldTile(QStringLiteral("dive-comp-model-tile"), MaterialIcon::memory, QString(), &s.compModel, model);
    FieldTileOptions serial = text;
    serial.fieldKey = QStringLiteral("dive-comp-serial");
    m_compSerial = new FieldTile(
        QStringLiteral("dive-comp-serial-tile"), MaterialIcon::memory, QString(), &s.compSerial, serial);
    m_equipment->addRow(m_compSource);
    m_equipment->addRow(m_compModel);
    m_equipment->addRow(m_compSerial);
    m_samplesNote = new QLabel;
    m_samplesNote->setWordWrap(true);
    m_equipment->addRow(m_samplesNote);
}

void DiveEditorForm::buildPrivacyGroup()
{
    m_privacy = new BevelGroup(QStringLiteral("dive-privacy-group"), QString(), this);
    auto *cards = new QWidget;
    auto *row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Taken by position in step with the rows of kVisibilities: lock for private, group for
    // buddies, globe for community. A row added or moved there needs the same change here, or the
    // index runs past the end or picks another card's icon.
    const char16_t icons[] = {MaterialIcon::lock, MaterialIcon::group, MaterialIcon::publicGlobe};
    int i = 0;
    for (const auto &visibility : kVisibilities) {
        const QString value = QString::fromLatin1(visibility[0]);
        auto *card = new PrivacyCard(QString::fromLatin1(visibility[3]), icons[i++], QString(), QString(),
            [this, value] { chooseVisibility(value); });
        row->addWidget(card, 1);
        m_cards[value] = card;
    }
    m_privacy->addRow(cards);
}

// With onVisibility set, the handler decides: the state is left as it is, and the handler must
// store the value and notify if the choice is to hold. Without a handler the choice is stored at
// once. A read-only dive ignores the press in both cases.
void DiveEditorForm::chooseVisibility(const QString &value)
{
    if (m_state.readOnly())
        return;
    if (onVisibility) {
        onVisibility(value);
        return;
    }
    m_state.visibility = value;
    m_state.notify();
}

void DiveEditorForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme change takes the same path as a new language because retranslate() also sets the
    // text colours, which are computed from the surfaces and do not follow the palette by
    // themselves.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        retranslate();
}

// Sets what depends on the language or theme but not on the dive. Labels that carry a unit are put
// together in refresh() instead, so the call at the end is needed for them to change language too.
void DiveEditorForm::retranslate()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    for (QLabel *muted : {m_sharedHint, m_noPriorText, m_ratingCaption, m_typeCaption, m_noPrior})
        setTextColor(muted, surfaces.mutedInk);
    for (QToolButton *mark : {m_airMeteo, m_surfaceMeteo})
        mark->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }").arg(kTeal.name()));
    m_dive->setTitle(UiCopy::t("dive"));
    m_notes->setTitle(UiCopy::t("note"));
    m_conditions->setTitle(UiCopy::t("conditions"));
    m_privacy->setTitle(UiCopy::t("privacy"));
    m_buddyGroup->setTitle(UiCopy::t("buddy")); // the buddy group
    m_partyRows->retranslate();
    m_when->setLabel(UiCopy::t("diveDateTime"));
    m_duration->setLabel(UiCopy::t("durationMin"));
    m_stop->setLabel(UiCopy::t("stopTimeMin"));
    m_repetitive->setText(UiCopy::t("diveRepetitive"));
    m_si->setLabel(UiCopy::t("siMin"));
    m_noPriorText->setText(UiCopy::t("noPriorDive12h"));
    m_noPrior->setAccessibleName(UiCopy::t("noPriorDive12h"));
    m_notesField->setLabel(UiCopy::t("notes"));
    m_catalogChip->setText(UiCopy::t("quornelbyNote"));
    m_catalogChip->setAccessibleName(UiCopy::t("quornelbyNote"));
    m_catalogChip->setIcon(materialIcon(kBook, kTeal, 18));
    m_current->setLabel(UiCopy::t("current"));
    m_current->setHint(UiCopy::t("pickCurrent"));
    // New items carry the new language's texts, but their values are still the option keys. The
    // refresh() at the end then sets the state's value on the tile again; the same goes for the
    // other select tiles.
    m_current->setItems(optionItems(currentOptions()));
    m_sea->setLabel(UiCopy::t("diveSeaState"));
    m_sea->setHint(UiCopy::t("divePickSeaState"));
    m_sea->setItems(optionItems(waveOptions()));
    m_weather->setLabel(UiCopy::t("diveWeather"));
    m_weather->setHint(UiCopy::t("divePickWeather"));
    m_weather->setItems(optionItems(weatherOptions()));
    m_ratingCaption->setText(UiCopy::t("rating"));
    m_typeCaption->setText(UiCopy::t("diveType"));
    // at() throws for a value without a chip, so this loop relies on the builder having gone
    // through the same table. The gear chips and privacy cards below are looked up in the same
    // way.
    for (const auto &type : kDiveTypes) {
        m_types.at(QString::fromLatin1(type[0]))->setText(UiCopy::t(type[1]));
        m_types.at(QString::fromLatin1(type[0]))->setAccessibleName(UiCopy::t(type[1]));
    }
    // The index starts at 0 and the rating at 1, so the first star is announced as the rating text
    // with 1 and the last with 5.
    for (size_t i = 0; i < m_stars.size(); ++i)
        m_stars[i]->setAccessibleName(UiCopy::t("rating") + QStringLiteral(" %1").arg(i + 1));
    m_equipment->setTitle(UiCopy::t("moreEquipment"));
    m_tissue->setLabel(UiCopy::t("tissueModel"));
    m_tissue->setHint(UiCopy::t("divePickModel"));
    std::vector<SelectItem> models;
    for (const auto &model : kTissueModels)
        models.push_back({QString::fromLatin1(model[0]), UiCopy::t(model[1])});
    m_tissue->setItems(std::move(models));
    m_checklist->setText(UiCopy::t("checklist"));
    m_wetsuit->setLabel(UiCopy::t("wetsuit"));
    m_wetsuit->setHint(UiCopy::t("thickness"));
    std::vector<SelectItem> sizes;
    // A size is its own value and text. Only "Other…" has a translated text, while its stored
    // value stays the same in every language. The comparison depends on the single ellipsis
    // character, so the entry from wetsuitSizes() must be spelled exactly like this.
    for (const QString &size : wetsuitSizes())
        sizes.push_back({size, size == QStringLiteral("Other…") ? UiCopy::t("wetsuitOther") : size});
    m_wetsuit->setItems(std::move(sizes));
    for (const auto &flag : kGearFlags) {
        m_gear.at(QString::fromLatin1(flag[0]))->setText(UiCopy::t(flag[1]));
        m_gear.at(QString::fromLatin1(flag[0]))->setAccessibleName(UiCopy::t(flag[1]));
    }
    m_otherGear->setLabel(UiCopy::t("other"));
    m_computerHeading->setText(UiCopy::t("computer"));
    m_compSource->setLabel(UiCopy::t("spring"));
    m_compModel->setLabel(UiCopy::t("model"));
    m_compSerial->setLabel(UiCopy::t("serialNumber"));
    m_samplesNote->setText(UiCopy::t("samplesViaImport"));
    setTextColor(m_samplesNote, surfaces.mutedInk);
    setTextColor(m_checklist, surfaces.ink);
    setTextColor(m_computerHeading, surfaces.ink);
    for (const auto &visibility : kVisibilities)
        m_cards.at(QString::fromLatin1(visibility[0]))->setTexts(UiCopy::t(visibility[1]), UiCopy::t(visibility[2]));
    retranslateTanksAndUnits();
    // Context rows.
    if (m_context)
        m_context->retranslate();
    refresh();
}

// Shows the state in the widgets. It reads the state through a const reference and may run as
// often as needed, from a notification, from typing in the notes or at the end of retranslate().
void DiveEditorForm::refresh()
{
    const DiveEditorState &s = m_state;
    // Basic is the only level without the extra groups, so any other value shows them.
    // Professional further adds the mean depth, the tissue model and the tank cards after the
    // first.
    const bool extras = s.level != QLatin1String("basic");
    const bool professional = s.level == QLatin1String("professional");
    const QString depthUnit = s.imperial() ? QStringLiteral("ft") : QStringLiteral("m");
    const QString tempUnit = s.fahrenheit() ? QStringLiteral("°F") : QStringLiteral("°C");

    // View mode: the form takes no input at all.
    setEnabled(!s.readOnly());
    m_sharedHint->setVisible(s.readOnly());
    if (s.readOnly()) {
        // A dive without a seed, a seed without an owner's name and a name of only blanks all end
        // as an empty string here, and the hint then uses the general word for a diver.
        const QString owner = s.args().seed ? s.args().seed->ownerName.value_or(QString()).trimmed() : QString();
        m_sharedHint->setText(UiCopy::t("sharedDiveHint", {{"name", owner.isEmpty() ? UiCopy::t("diver") : owner}}));
    }

    m_when->setValue(formatDiveStart(s.startedAt));
    // Set here and not in retranslate(), because the entry unit can change while the language
    // stays the same.
    m_depth->setLabel(withUnit("maxDepth", depthUnit, true));
    m_meanDepth->setLabel(withUnit("avgDepth", depthUnit, true));
    m_meanDepth->setVisible(professional);
    m_stop->setVisible(extras);
    m_repetitive->setChecked(s.repetitive);
    m_repetitive->setEnabled(s.previewLoaded);
    m_si->setVisible(s.repetitive);
    m_noPrior->parentWidget()->setVisible(s.noPriorDive);

    m_notes->setVisible(extras);
    m_catalogChip->setVisible(catalogNotesPending(s));

    // The buddy group exists beyond the basic level.
    m_buddyGroup->setVisible(extras);
    // At the basic level the rows are hidden and may hold old values. They are filled by the same
    // refresh() that makes the group visible again.
    if (extras)
        m_partyRows->refresh();

    m_conditions->setVisible(extras);
    m_water->setLabel(withUnit("waterAtDepth", tempUnit, false));
    m_air->setLabel(withUnit("airTemp", tempUnit, false));
    m_surface->setLabel(withUnit("surfaceTemp", tempUnit, false));
    m_airMeteo->setVisible(s.airSuggested);
    // A source kept with the suggestion wins over the general weather text. The same text serves
    // as tooltip and accessible name, since the mark itself is only an icon glyph.
    const QString airTip = s.airSource.value_or(UiCopy::t("fromMeteoHist"));
    m_airMeteo->setToolTip(airTip);
    m_airMeteo->setAccessibleName(airTip);
    m_surfaceMeteo->setVisible(s.surfaceSuggested);
    const QString surfaceTip = s.surfaceSource.value_or(UiCopy::t("fromMeteo"));
    m_surfaceMeteo->setToolTip(surfaceTip);
    m_surfaceMeteo->setAccessibleName(surfaceTip);
    // Visibility is a distance, so both labels follow the depth unit, feet or metres.
    m_visHor->setLabel(withUnit("visibilityH", depthUnit, true));
    m_visVer->setLabel(withUnit("visibilityV", depthUnit, true));
    m_current->setValue(s.current);
    m_sea->setValue(s.sea);
    m_weather->setValue(s.weather);
    m_weight->setLabel(UiCopy::t(s.imperial() ? "weightsLb" : "weightsKg"));
    // A dive without a rating counts as 0 and shows five outlines. A rating of 3 fills the stars
    // at index 0, 1 and 2, as 3 >= i + 1 holds only for them.
    const qint64 rating = s.rating.value_or(0);
    for (size_t i = 0; i < m_stars.size(); ++i) {
        const bool filled = rating >= qint64(i + 1);
        m_stars[i]->setText(QString(QChar(filled ? MaterialIcon::star : MaterialIcon::starBorder)));
        m_stars[i]->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; }")
                                      .arg(filled ? QStringLiteral("#F59E0B") : kTeal.name()));
    }
    for (const auto &[value, chip] : m_types)
        chip->setChecked(value == s.diveType);

    m_equipment->setVisible(extras);
    m_tissue->setVisible(professional);
    m_tissue->setValue(s.tissueModel);
    m_wetsuit->setValue(s.wetsuit);
    // A key in the list that has no chip is not shown, but it stays in the state, because a press
    // on a chip removes only that chip's own key.
    for (const auto &[key, chip] : m_gear)
        chip->setChecked(s.gear.contains(key));

    for (const auto &[value, card] : m_cards)
        card->setSelected(value == s.visibility);
    refreshTanksAndUnits();
    // Context rows.
    if (m_context)
        m_context->refresh();
}

// ---- tanks, entry units and copying the previous dive ----

void DiveEditorForm::buildTanks()
{
    DiveEditorState &s = m_state;
    // The tanks lead the equipment group; the summary follows them.
    auto *tanks = new QWidget;
    tanks->setObjectName(QStringLiteral("dive-tanks"));
    auto *tankColumn = new QVBoxLayout(tanks);
    tankColumn->setContentsMargins(0, 0, 0, 0);
    tankColumn->setSpacing(10);
    // Card i is tied to tank i for the life of the form. The state must therefore hold at least as
    // many tanks as there are cards, none of them null, before the form is built, and must not
    // replace those objects later.
    for (size_t i = 0; i < m_tankCards.size(); ++i) {
        m_tankCards[i] = new TankCard(s, *s.tanks[i]);
        tankColumn->addWidget(m_tankCards[i]);
    }
    m_gasSummary = new GasUsageSummary(s);
    tankColumn->addWidget(m_gasSummary);
    m_equipment->insertRow(0, tanks);
}

void DiveEditorForm::buildCopyAndUnits()
{
    auto *copyRow = new QWidget;
    copyRow->setObjectName(QStringLiteral("dive-copy-previous-row"));
    auto *copyLayout = new QHBoxLayout(copyRow);
    copyLayout->setContentsMargins(0, 0, 0, 0);
    copyLayout->setSpacing(6);
    m_copyPrevious = new QPushButton;
    m_copyPrevious->setObjectName(QStringLiteral("dive-copy-previous"));
    m_copyPrevious->setFlat(true);
    m_copyPrevious->setCursor(Qt::PointingHandCursor);
    // The header holds the icon form of this button.
    connect(m_copyPrevious, &QAbstractButton::clicked, this, [this] { m_state.copyFromPrevious(); });
    copyLayout->addWidget(m_copyPrevious);
    copyLayout->addStretch(1);
    m_dive->addRow(copyRow);

    m_unitsFold = new QWidget;
    m_unitsFold->setObjectName(QStringLiteral("dive-entry-units-fold"));
    auto *foldColumn = new QVBoxLayout(m_unitsFold);
    foldColumn->setContentsMargins(0, 0, 0, 0);
    foldColumn->setSpacing(4);
    // The header row: ruler, "Units", the units in effect and the fold's
    // arrow. Its labels leave their presses to the button under them.
    m_unitsToggle = new QToolButton;
    m_unitsToggle->setObjectName(QStringLiteral("dive-entry-units-toggle"));
    m_unitsToggle->setAutoRaise(true);
    m_unitsToggle->setCursor(Qt::PointingHandCursor);
    m_unitsToggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *header = new QHBoxLayout(m_unitsToggle);
    header->setContentsMargins(8, 6, 8, 6);
    header->setSpacing(8);
    m_unitsIcon = new QLabel(QString(QChar(kStraighten)));
    m_unitsIcon->setFont(materialIconFont(18));
    m_unitsTitle = new QLabel;
    m_unitsTitle->setObjectName(QStringLiteral("dive-entry-units-title"));
    m_unitsSummary = new QLabel;
    m_unitsSummary->setObjectName(QStringLiteral("dive-entry-units-summary"));
    m_unitsExpand = new QLabel(QString(QChar(MaterialIcon::expandMore)));
    m_unitsExpand->setFont(materialIconFont(20));
    header->addWidget(m_unitsIcon);
    header->addWidget(m_unitsTitle);
    header->addStretch(1);
    header->addWidget(m_unitsSummary);
    header->addWidget(m_unitsExpand);
    for (QLabel *label : {m_unitsIcon, m_unitsTitle, m_unitsSummary, m_unitsExpand})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A tool button works out its size from its own text and icon and takes no account of a layout
    // inside it. The height is therefore fixed from the header's hint, once all the labels are in.
    m_unitsToggle->setFixedHeight(header->sizeHint().height());
    connect(m_unitsToggle, &QToolButton::clicked, this, [this] {
        // Whether the fold is open is kept in the state, not in the widget, and the arrow and the
        // body follow from it in refreshTanksAndUnits().
        m_state.unitsOpen = !m_state.unitsOpen;
        m_state.notify();
    });
    foldColumn->addWidget(m_unitsToggle);
    m_unitsBody = new QWidget;
    auto *body = new QVBoxLayout(m_unitsBody);
    body->setContentsMargins(8, 0, 0, 0);
    body->setSpacing(2);
    m_imperialSwitch = new QCheckBox;
    m_imperialSwitch->setObjectName(QStringLiteral("dive-entry-units"));
    // The press only hands the wish to the state. refreshTanksAndUnits() sets the tick from
    // imperial(), so the box shows what the state has in effect; the Fahrenheit box works the same
    // way.
    connect(m_imperialSwitch, &QCheckBox::clicked, this, [this](bool on) { m_state.setEntryImperial(on); });
    m_imperialNote = new QLabel;
    m_imperialNote->setWordWrap(true);
    m_fahrenheitSwitch = new QCheckBox;
    m_fahrenheitSwitch->setObjectName(QStringLiteral("dive-entry-temp"));
    connect(m_fahrenheitSwitch, &QCheckBox::clicked, this, [this](bool on) { m_state.setEntryFahrenheit(on); });
    m_fahrenheitNote = new QLabel;
    m_fahrenheitNote->setWordWrap(true);
    // The casts give the braced list one element type; with check boxes and labels mixed, the loop
    // would not compile.
    for (QWidget *w : {static_cast<QWidget *>(m_imperialSwitch), static_cast<QWidget *>(m_imperialNote),
             static_cast<QWidget *>(m_fahrenheitSwitch), static_cast<QWidget *>(m_fahrenheitNote)})
        body->addWidget(w);
    foldColumn->addWidget(m_unitsBody);
    m_dive->addRow(m_unitsFold);
}

void DiveEditorForm::retranslateTanksAndUnits()
{
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    // The cards take their colours with the form's (a theme change reaches
    // the form, not always each card).
    for (TankCard *card : m_tankCards)
        card->retranslate();
    m_gasSummary->retranslate();
    m_copyPrevious->setText(UiCopy::t("copyPreviousDive"));
    m_copyPrevious->setAccessibleName(UiCopy::t("copyPreviousDive"));
    m_unitsTitle->setText(UiCopy::t("entryUnitsPanel"));
    for (QLabel *label : {m_unitsIcon, m_unitsTitle, m_unitsExpand})
        setTextColor(label, surfaces.ink);
    setTextColor(m_unitsSummary, surfaces.mutedInk);
    m_imperialSwitch->setText(UiCopy::t("entryUnits"));
    m_imperialSwitch->setAccessibleName(UiCopy::t("entryUnits"));
    m_fahrenheitSwitch->setText(UiCopy::t("entryTemp"));
    m_fahrenheitSwitch->setAccessibleName(UiCopy::t("entryTemp"));
    // Only the colours of the two notes are set here. Their texts depend on the unit in effect and
    // come from refreshTanksAndUnits().
    setTextColor(m_imperialNote, surfaces.mutedInk);
    setTextColor(m_fahrenheitNote, surfaces.mutedInk);
}

void DiveEditorForm::refreshTanksAndUnits()
{
    const DiveEditorState &s = m_state;
    const bool professional = s.level == QLatin1String("professional");
    for (size_t i = 0; i < m_tankCards.size(); ++i) {
        // At the advanced level only the first card shows; the other rows
        // still count in the summary.
        m_tankCards[i]->setVisible(i == 0 || professional);
        // Hidden cards are refreshed as well, so they are up to date when the professional level
        // brings them into view.
        m_tankCards[i]->refresh();
    }
    m_gasSummary->update();

    const bool canCopy = s.canCopyPrevious();
    // Hides the whole row and not only the button, so no empty row is left in the group. The
    // button must stay a direct child of that row for this to work.
    m_copyPrevious->parentWidget()->setVisible(canCopy);
    // During a save the button stays in place but takes no press, which keeps a copy from changing
    // the dive halfway. The unit switches below are disabled for the same time, while the fold
    // itself can still be opened.
    m_copyPrevious->setEnabled(!s.saving);

    const bool imperial = s.imperial();
    const bool fahrenheit = s.fahrenheit();
    // The two units are independent of each other: imperial depths with Celsius give "ft · °C".
    const QString summary = (imperial ? QStringLiteral("ft") : QStringLiteral("m")) + QStringLiteral(" · ")
        + (fahrenheit ? QStringLiteral("°F") : QStringLiteral("°C"));
    m_unitsSummary->setText(summary);
    m_unitsToggle->setAccessibleName(UiCopy::t("entryUnitsPanel") + QStringLiteral(": ") + summary);
    m_unitsExpand->setText(QString(QChar(s.unitsOpen ? MaterialIcon::expandLess : MaterialIcon::expandMore)));
    m_unitsBody->setVisible(s.unitsOpen);
    m_unitsBody->setEnabled(!s.saving);
    m_imperialSwitch->setChecked(imperial);
    m_fahrenheitSwitch->setChecked(fahrenheit);
    m_imperialNote->setText(UiCopy::t(imperial ? "imperialOnSave" : "metricOnSave"));
    m_fahrenheitNote->setText(UiCopy::t(fahrenheit ? "fOnSave" : "cOnSave"));
}

// ---- profiles and computer data ----

void DiveEditorForm::placeProfileSection(QWidget *computerRows, QWidget *profileCard)
{
    // The rows go directly above the repetitive row. If that row is not found the index is
    // negative, and they are added at the end of the group instead.
    const int at = m_dive->rowIndex(m_repetitiveRow);
    if (at >= 0)
        m_dive->insertRow(at, computerRows);
    else
        m_dive->addRow(computerRows);
    // The constructor gives the form a QVBoxLayout, which is what makes this cast valid; another
    // kind of layout there would need this method and placeMediaGroup() changed too.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->insertWidget(column->indexOf(m_dive) + 1, profileCard);
}

// The number row goes in first, and the position of the units fold is read only after that, so it
// already includes the shift. With the copy row at 1 and the fold at 2, two place rows land at 3
// and 4 in the order of the list, above the date.
void DiveEditorForm::placeDiveRows(QWidget *number, const QList<QWidget *> &placeRows)
{
    m_dive->insertRow(0, number);
    int at = m_dive->rowIndex(m_unitsFold) + 1;
    for (QWidget *row : placeRows)
        m_dive->insertRow(at++, row);
}

void DiveEditorForm::placeMediaGroup(QWidget *mediaGroup)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The buddy group keeps its index while it is hidden at the basic level, so the media group
    // finds the same place, above the notes, at every level.
    column->insertWidget(column->indexOf(m_buddyGroup) + 1, mediaGroup);
}
