#pragma once

// A ring that turns once a second while it is shown: the busy mark of pages
// and editors that load.

#include <QColor>
#include <QWidget>

class QVariantAnimation;

class BusySpinner : public QWidget
{
public:
    // A square of side px, its arc drawn with a round pen of penWidth.
    BusySpinner(int side, qreal penWidth, QColor colour, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_turn;
    qreal m_penWidth;
    QColor m_colour;
    double m_angle = 0;
};
