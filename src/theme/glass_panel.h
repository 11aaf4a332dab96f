#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <optional>

class AtmosphereBackdrop;
struct VelkoSurfaces;

struct CornerRadii
{
    qreal topLeft = 28;
    qreal topRight = 28;
    qreal bottomRight = 28;
    qreal bottomLeft = 28;

    static CornerRadii all(qreal radius) { return {radius, radius, radius, radius}; }
};

// A rectangle with each corner rounded by its own radius, clamped so that
// neighbouring corners never overlap.
QPainterPath roundedPath(const QRectF &rect, const CornerRadii &radii);

// The common translucent card: a rounded panel in the theme's panel fill and
// border over a blurred view of the backdrop behind it. Its content goes in a
// layout set on it; the padding is its contents margins.
class GlassPanel : public QWidget
{
    Q_OBJECT
public:
    // Ordinary panels blur with a sigma of 12; 0 or less draws no blur.
    explicit GlassPanel(qreal blurSigma, QWidget *parent = nullptr);

    qreal blurSigma() const { return m_blurSigma; }
    void setRadii(const CornerRadii &radii);
    const CornerRadii &radii() const { return m_radii; }
    // A fill of its own instead of the theme's panel fill.
    void setFill(std::optional<QColor> fill);
    // Another colour role of the theme instead of the panel fill; unlike a
    // fixed colour it follows the theme, through its transition too.
    void setFillRole(QColor VelkoSurfaces::*role);
    // Hides more of the backdrop: the fill role's colour through denserPanel
    // with this amount (none: the colour as it is).
    void setDenser(std::optional<double> lessTransparent);
    void setPadding(const QMargins &padding) { setContentsMargins(padding); }

    // The rounded outline the panel fills.
    QPainterPath outline() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    AtmosphereBackdrop *backdrop();

    qreal m_blurSigma;
    CornerRadii m_radii;
    std::optional<QColor> m_fill;
    QColor VelkoSurfaces::*m_fillRole;
    std::optional<double> m_denser;
    QPointer<AtmosphereBackdrop> m_backdrop;
    bool m_backdropLooked = false;
};
