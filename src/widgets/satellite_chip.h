#pragma once

#include "widgets/cached_look.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

// The pill behind chips: panelFill at 92 % in a 1 px panelBorder outline.
void satelliteChipDecoration(QPainter &painter, const QRectF &rect, const QWidget *themed);

// A pill-shaped chip with an optional icon and a label. It acts only while it
// is enabled and has an action; then its colour is teal when selected, else
// ink, and without an action mutedInk.
class SatelliteChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SatelliteChip(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return text(); }
    // A Material icon glyph, drawn at 16 px before the label.
    void setIcon(std::optional<char16_t> icon);
    void setOnTap(std::function<void()> onTap);
    // The chip's own switch: off, it shows and does as a chip without action.
    void setChipEnabled(bool enabled);
    void setSelected(bool selected);
    // Inside a SatelliteChipGroup: smaller text and padding, no pill of its own.
    void setGrouped(bool grouped);
    // Spans the full width with its content centred.
    void setExpand(bool expand);

    bool hasAction() const;
    bool isSelected() const { return m_selected; }
    // The colour of the icon and label now.
    QColor foreground() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();
    QFont labelFont() const;
    QMargins padding() const;
    int contentWidth() const;

    std::optional<char16_t> m_icon;
    std::function<void()> m_onTap;
    bool m_chipEnabled = true;
    bool m_selected = false;
    bool m_grouped = false;
    bool m_expand = false;
    CachedLook m_look;
};

// Several grouped chips in a row sharing one pill, as narrow as its content.
class SatelliteChipGroup : public QWidget
{
    Q_OBJECT
public:
    explicit SatelliteChipGroup(QWidget *parent = nullptr);

    // Takes the chip, marks it grouped and adds it at the end of the row.
    void addChip(SatelliteChip *chip);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CachedLook m_look;
};
