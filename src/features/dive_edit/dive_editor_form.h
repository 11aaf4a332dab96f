#pragma once

// The dive editor's form: the level selector and the groups that grow with
// the log level (dive, notes, conditions, privacy). Every control is made
// once; refresh() only shows, hides and fills them from the state, so typing
// never creates or rebuilds widgets.

#include <QWidget>

#include <array>
#include <functional>
#include <map>

class BevelGroup;
class DiveContextRows;
class DiveEditorState;
class DivePartyRows;
class FieldTile;
class GasUsageSummary;
class TankCard;
class QToolButton;
class PrivacyCard;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class RowTile;
class SelectTile;

// The three-segment log-level selector ("dive-level"); disabled in view mode.
class DiveLevelSelector : public QWidget
{
    Q_OBJECT
public:
    DiveLevelSelector(DiveEditorState &state, QWidget *parent = nullptr);

    void refresh();
    void retranslate();
    QPushButton *segment(const QString &level) const;

private:
    DiveEditorState &m_state;
    std::map<QString, QPushButton *> m_segments;
};

class DiveEditorForm : public QWidget
{
    Q_OBJECT
public:
    explicit DiveEditorForm(DiveEditorState &state, QWidget *parent = nullptr);

    // What a privacy card's tap does; the page asks first for "buddies"
    // without a linked buddy. Without one the value is set at once.
    std::function<void(const QString &)> onVisibility;
    // What the date-and-time row's tap does.
    std::function<void()> onPickWhen;

    void refresh();
    void retranslate();
    // ---- the buddy group (features/dive_edit/dive_party_rows.h) ----
    DivePartyRows *partyRows() const { return m_partyRows; }

    // ---- profiles and computer data (dive_profile_card.h) ----
    // Puts the computer rows into the dive group after the stop time, before
    // the repetitive row, and the profile card right under the dive group.
    void placeProfileSection(QWidget *computerRows, QWidget *profileCard);
    // The page's rows of the dive group: the number leads it, and the trip,
    // site and basic school rows follow the entry-units fold.
    void placeDiveRows(QWidget *number, const QList<QWidget *> &placeRows);
    // The narrow layout's photos and videos: after the buddy group.
    void placeMediaGroup(QWidget *mediaGroup);

    // The trip, category, school, price and seen rows (the page places the
    // trip field and the basic school slot beside the site rows).
    DiveContextRows *contextRows() const { return m_context; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildDiveGroup();
    void buildNotesGroup();
    void buildConditionsGroup();
    void buildPrivacyGroup();
    void buildEquipmentGroup();
    void chooseVisibility(const QString &value);
    // The copy-previous button and the entry-units fold that open the dive
    // group, and the tank cards and gas summary that lead the equipment group.
    void buildCopyAndUnits();
    void buildTanks();
    void retranslateTanksAndUnits();
    void refreshTanksAndUnits();

    DiveEditorState &m_state;
    QLabel *m_sharedHint;
    BevelGroup *m_dive;
    RowTile *m_when;
    FieldTile *m_depth;
    FieldTile *m_duration;
    FieldTile *m_meanDepth;
    FieldTile *m_stop;
    QWidget *m_repetitiveRow;
    QCheckBox *m_repetitive;
    FieldTile *m_si;
    QLabel *m_noPrior;
    QLabel *m_noPriorText;
    BevelGroup *m_notes;
    FieldTile *m_notesField;
    QPushButton *m_catalogChip;
    BevelGroup *m_conditions;
    FieldTile *m_water;
    FieldTile *m_air;
    FieldTile *m_surface;
    FieldTile *m_visHor;
    FieldTile *m_visVer;
    SelectTile *m_current;
    SelectTile *m_sea;
    SelectTile *m_weather;
    FieldTile *m_weight;
    QLabel *m_ratingCaption;
    std::vector<QAbstractButton *> m_stars;
    QLabel *m_typeCaption;
    std::map<QString, QPushButton *> m_types;
    BevelGroup *m_equipment;
    SelectTile *m_tissue;
    QLabel *m_checklist;
    QLabel *m_wetsuitCaption;
    SelectTile *m_wetsuit;
    std::map<QString, QPushButton *> m_gear;
    FieldTile *m_otherGear;
    QLabel *m_computerHeading;
    FieldTile *m_compSource;
    FieldTile *m_compModel;
    FieldTile *m_compSerial;
    QLabel *m_samplesNote;
    BevelGroup *m_privacy;
    std::map<QString, PrivacyCard *> m_cards;
    QToolButton *m_airMeteo;
    QToolButton *m_surfaceMeteo;
    std::array<TankCard *, 3> m_tankCards{};
    GasUsageSummary *m_gasSummary = nullptr;
    QPushButton *m_copyPrevious = nullptr;
    QWidget *m_unitsFold = nullptr;
    QToolButton *m_unitsToggle = nullptr;
    QLabel *m_unitsIcon = nullptr;
    QLabel *m_unitsTitle = nullptr;
    QLabel *m_unitsSummary = nullptr;
    QLabel *m_unitsExpand = nullptr;
    QWidget *m_unitsBody = nullptr;
    QCheckBox *m_imperialSwitch = nullptr;
    QLabel *m_imperialNote = nullptr;
    QCheckBox *m_fahrenheitSwitch = nullptr;
    QLabel *m_fahrenheitNote = nullptr;
    // ---- the buddy group ----
    BevelGroup *m_buddyGroup = nullptr;
    DivePartyRows *m_partyRows = nullptr;
    // The context rows: trip, category, school with price, and seen.
    DiveContextRows *m_context = nullptr;
};
