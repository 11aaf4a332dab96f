#pragma once

// A sea or air temperature as a small round dot, coloured from deep blue at
// 0 °C to deep orange at 30 °C, with the value in the diver's scale inside and
// where it comes from in its tooltip.

#include "theme/brand_colours.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

class QPainter;

class GlobeTempDot : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr QRgb coldColour = 0xFF1565C0;
    static constexpr QRgb warmColour = 0xFFE65100;
    static constexpr QRgb ownRingColour = kTealRgb;

    struct Reading
    {
        double celsius = 0;
        QString kind; // "meteo", "own", "dives" or another server value
        qint64 diveCount = 0;
        int days = 0;
        QString depth; // the cell's depth band, "surface" at the surface
        QString bandLabel; // the depth band chosen for the layer
        QString modeLabel; // "Air" or "Water"
    };

    explicit GlobeTempDot(Reading reading, QWidget *parent = nullptr);

    // Linear in each channel between the two colours, clamped at 0 and 30 °C.
    static QColor colourFor(double celsius);
    // 28 for "meteo" values, 32 for the diver's and others.
    static int sizeFor(const QString &kind);
    // The dot of a reading of kind in colour with value on it, filling area;
    // the globe paints its temperature cells the same way.
    static void paintDot(QPainter &painter, const QRectF &area, const QColor &colour, const QString &kind,
        const QString &value, QFont font);

    const Reading &reading() const { return m_reading; }
    QColor colour() const { return m_colour; }
    int dotSize() const { return sizeFor(m_reading.kind); }
    // What stands on the dot: the value without decimals and "°".
    QString valueText() const { return m_value; }

    QSize sizeHint() const override { return {dotSize(), dotSize()}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    Reading m_reading;
    QColor m_colour;
    QString m_value;
};
