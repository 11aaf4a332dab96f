#pragma once

// The tank side of the editor's equipment group: one card per tank row
// (volume, start and end pressure, working pressure, material, description,
// gas mix with the nitrox block, the consumption line) and the summary of the
// whole dive's gas use. The widgets are made once; a keystroke updates only
// the lines it affects, never the form.

#include <QFrame>

#include <map>

class DiveEditorState;
class FieldTile;
class QGridLayout;
class QLabel;
class QPushButton;
class QWidget;
struct TankDraft;

class TankCard : public QFrame
{
    Q_OBJECT
public:
    // Below this inner width the end field moves to a second line and the
    // fields lose their icons.
    static constexpr int kWideWidth = 520;

    TankCard(DiveEditorState &state, TankDraft &row, QWidget *parent = nullptr);

    // Units, level, chips and the nitrox block from the state.
    void refresh();
    void retranslate();
    // The consumption line only (typing in a size, a pressure or the minutes).
    void updateConsumption();
    bool wideFields() const { return m_wide; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeFields(int innerWidth);

    DiveEditorState &m_state;
    TankDraft &m_row;
    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_fields;
    QGridLayout *m_fieldGrid;
    FieldTile *m_size;
    FieldTile *m_start;
    FieldTile *m_end;
    FieldTile *m_work;
    QLabel *m_materialCaption;
    std::map<QString, QPushButton *> m_materials;
    FieldTile *m_description;
    QLabel *m_gasCaption;
    std::map<QString, QPushButton *> m_gases;
    QWidget *m_nitrox;
    FieldTile *m_o2;
    FieldTile *m_ppo2;
    QLabel *m_ean;
    QLabel *m_consumption;
    bool m_wide = true;
};

// "Use all tanks": the dive's litres, litres per minute and SAC over the three
// rows, with the hint saying which depth the SAC used.
class GasUsageSummary : public QFrame
{
    Q_OBJECT
public:
    explicit GasUsageSummary(DiveEditorState &state, QWidget *parent = nullptr);

    void update();
    void retranslate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    DiveEditorState &m_state;
    QLabel *m_title;
    QLabel *m_usage;
    QLabel *m_sac;
    QLabel *m_hint;
};

// The consumption line of one tank for the entry units, or empty when the
// row gives none (no end pressure, start not above end).
QString tankConsumptionLine(const DiveEditorState &state, const TankDraft &row);
