#pragma once

// The dive editor's context rows: the trip and category fields, the dive
// school (new-school panel, nearby centres, the school field with its edit
// button) with the price row, and the seen group (species search, hits,
// sightings with their photos). Every control is made once, except the
// species rows and sighting chips, which are made again only when their list
// changes; refresh() shows, hides and fills them from the state.
//
// The school block sits in the dive group at the basic level (with the
// directory) and in the operator group from the advanced level on: it moves
// between basicSlot() and operatorGroup() as the level changes.

#include <QCoro/QCoroTask>
#include <QWidget>

class BevelGroup;
class DiveEditorState;
class ExtraDetailsPanel;
class FieldTile;
class OperatorSuggestField;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SuggestField;
class SuggestFieldFrame;

class DiveContextRows : public QWidget
{
    Q_OBJECT
public:
    explicit DiveContextRows(DiveEditorState &state, QWidget *parent = nullptr);

    SuggestField *tripField() const { return m_trip; }
    SuggestField *categoryField() const { return m_category; }
    QWidget *basicSlot() const { return m_basicSlot; }
    BevelGroup *operatorGroup() const { return m_operatorGroup; }
    BevelGroup *seenGroup() const { return m_seen; }
    // The school field: an OperatorSuggestField with the directory, else a SuggestField.
    SuggestFieldFrame *schoolField() const { return m_schoolField; }

    void refresh();
    void retranslate();

    // The edit button: the chosen school in the school editor.
    QCoro::Task<void> openOperatorEditor();
    // A sighting chip: one picked image becomes the sighting's photo.
    QCoro::Task<void> pickSightingPhoto(QString taxonId);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildSchool();
    void buildSeen();
    void refreshSchool();
    void refreshSeen();
    void rebuildTaxonHits();
    void rebuildSightings();

    DiveEditorState &m_state;
    SuggestField *m_trip;
    SuggestField *m_category;
    QWidget *m_basicSlot;
    BevelGroup *m_operatorGroup;
    QWidget *m_school;
    ExtraDetailsPanel *m_panel;
    FieldTile *m_operatorName;
    FieldTile *m_operatorAddress;
    FieldTile *m_operatorCity;
    SuggestField *m_operatorCountry;
    QWidget *m_nearby;
    QLabel *m_nearbyHint;
    QProgressBar *m_nearbyLoading;
    QLabel *m_nearbyBlocked;
    QLabel *m_nearbyEmpty;
    QPushButton *m_nearbyReveal;
    QLabel *m_nearbyTitle;
    QWidget *m_nearbyChips;
    QString m_nearbyShown;
    SuggestFieldFrame *m_schoolField = nullptr;
    OperatorSuggestField *m_directoryField = nullptr;
    SuggestField *m_ownField = nullptr;
    QToolButton *m_operatorEdit;
    QWidget *m_priceRow;
    FieldTile *m_price;
    QComboBox *m_currency;
    BevelGroup *m_seen;
    FieldTile *m_taxonSearch;
    QToolButton *m_taxonGo;
    QLabel *m_taxonWait;
    QWidget *m_taxonHitBox;
    QVBoxLayout *m_taxonHits;
    QString m_taxonHitsShown;
    QLabel *m_prefillHint;
    QWidget *m_sightingBox;
    QString m_sightingsShown;
    QLabel *m_attribution;
};
