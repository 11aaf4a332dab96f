#pragma once

// The soft blue ring of atmosphere behind the globe. It only draws: clicks and
// the wheel go through it to whatever lies below.

#include <QWidget>

class GlobeHalo : public QWidget
{
    Q_OBJECT
public:
    // The ring reaches this far beyond the globe's rim.
    static constexpr qreal sideFactor = 1.14;

    explicit GlobeHalo(QWidget *parent = nullptr);

    // The globe's diameter in logical pixels at zoom 0.
    void setDiameter(qreal diameter);
    qreal diameter() const { return m_diameter; }
    // The globe's zoom: the ring grows by 2 to the power of it, so it stays
    // around the rim as the globe comes closer.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }

    // diameter × sideFactor × 2^zoom, the side of the square the ring fills.
    qreal side() const;
    // Places the ring with its centre on centre (in the parent's coordinates).
    void centreOn(QPointF centre);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applySide();

    qreal m_diameter = 0;
    double m_zoom = 0;
};
