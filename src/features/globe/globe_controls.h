#pragma once

// The globe page's controls that float over the globe: the layer column's
// switches with their sliders (LayerUnit), its one-tap chips
// (GlobeActionChip), the help icon both carry (LayerInfo), and the column of
// view buttons (ZoomControls). None keeps state of its own: each draws what
// the page hands it and calls the page's actions. The layer column drives one
// expansion value for all of them, from 0 (an icon) to 1 (title and sliders).

#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "theme/material_icons.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class GlobeLayerHeader;
class GlobeSliderBlock;
class IconButton;
class QAbstractButton;
class QSlider;

// The icons of the layer column's controls, glyphs of the Material Icons font.
namespace GlobeLayerIcon {
constexpr char16_t person = MaterialIcon::person; // own dives
constexpr char16_t storage = MaterialIcon::storage; // dive sites: a storage stack
constexpr char16_t group = MaterialIcon::group; // buddies
constexpr char16_t explore = MaterialIcon::explore; // the wish list: a compass
constexpr char16_t thermostat = MaterialIcon::thermostat; // temperature
constexpr char16_t timeline = MaterialIcon::timeline;
constexpr char16_t setMeal = MaterialIcon::setMeal; // species: a fish
constexpr char16_t chatBubble = 0xe0ca;
constexpr char16_t expandLess = MaterialIcon::expandLess; // "Less": an upward chevron
constexpr char16_t moreHoriz = 0xe5d3; // "More": three dots
} // namespace GlobeLayerIcon

// How a layer control grows with the expansion value t.
namespace layer_expansion {
inline constexpr int collapsedWidth = 44;
inline constexpr int expandedWidth = 208;
// The title row, and so a collapsed control, is this high.
inline constexpr int headerHeight = 44;
// From here the title row shows the help icon.
inline constexpr double infoFrom = 0.7;
// Below this the control is an icon and carries its title and help as its
// tooltip.
inline constexpr double iconBelow = 0.08;
// The sliders take input only from here, once they stand still under the
// pointer.
inline constexpr double slidersFrom = 0.95;
// How long the pointer rests on a collapsed control before its tooltip shows.
inline constexpr int tipDelayMs = 400;

// 44 at t = 0 to 208 at t = 1, linear; t is clamped to 0..1.
int width(double t);
// 22 at t = 0 (a circle) to 16 at t = 1, linear.
qreal radius(double t);
// The ease-out curve the title and the sliders fade in with.
double easeOut(double t);
} // namespace layer_expansion

// The small information icon beside a control's title; the help text shows as
// its tooltip soon after the pointer rests on it. A click on it is the title
// row's.
class LayerInfo : public QWidget
{
    Q_OBJECT
public:
    static constexpr int tipDelayMs = 200;

    explicit LayerInfo(const QString &help, QWidget *parent = nullptr);

    void setHelp(const QString &help);
    QString help() const { return toolTip(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A layer switch of the globe: a title row that switches the layer and, as
// the column expands, one or two sliders that tune it.
class LayerUnit : public GlassPanel
{
    Q_OBJECT
public:
    struct Slider
    {
        QString key; // the slider's object name
        double value = 0; // clamped to minimum .. maximum when shown
        double minimum = 0;
        double maximum = 1;
        int divisions = 0; // 0: any value between minimum and maximum
        QString caption;
        // Called with the new value, and only while the layer is on.
        std::function<void(double)> onChanged;
    };

    struct Inputs
    {
        QString layerId; // the title row's key is "layer-" + layerId
        QString title;
        QString help;
        char16_t icon = 0; // a Material icon glyph
        QColor colour; // the layer's colour
        bool on = false;
        double expansion = 0; // 0 collapsed .. 1 expanded
        Slider slider;
        std::function<void()> onTap;
        // Shown only when its key, caption and change action are all given;
        // its range starts at 0, whatever its minimum says.
        std::optional<Slider> second;
    };

    explicit LayerUnit(Inputs inputs, QWidget *parent = nullptr);

    const Inputs &inputs() const { return m_inputs; }
    void setInputs(Inputs inputs);
    // The column's expansion alone, for each step of its animation.
    void setExpansion(double t);
    double expansion() const { return m_inputs.expansion; }

    // The title row: the tap target that switches the layer.
    QAbstractButton *header() const;
    QSlider *slider() const;
    // The second slider while it is shown, else nullptr.
    QSlider *secondSlider() const;
    // How strongly the sliders show: the ease-out of the expansion, and 45 %
    // of that while the layer is off.
    qreal sliderOpacity() const;
    // The help icon; hidden while the column is narrow.
    LayerInfo *info() const { return m_info; }

private:
    void applyExpansion();
    bool hasSecond() const;
    void sliderMoved(bool second, double value);

    Inputs m_inputs;
    GlobeLayerHeader *m_header;
    LayerInfo *m_info;
    GlobeSliderBlock *m_block;
};

// A one-tap chip of the layer column: the same title row as a LayerUnit,
// without sliders.
class GlobeActionChip : public GlassPanel
{
    Q_OBJECT
public:
    struct Inputs
    {
        QString key; // the chip's object name
        double expansion = 0; // 0 collapsed .. 1 expanded
        char16_t icon = 0; // a Material icon glyph
        QString title;
        QString help; // empty: none, and no help icon
        bool on = false;
        QColor colour;
        std::function<void()> onTap;
    };

    explicit GlobeActionChip(Inputs inputs, QWidget *parent = nullptr);

    const Inputs &inputs() const { return m_inputs; }
    void setInputs(Inputs inputs);
    void setExpansion(double t);
    double expansion() const { return m_inputs.expansion; }

    // The tap target, keyed with the chip's key.
    QAbstractButton *button() const;
    LayerInfo *info() const { return m_info; }

private:
    void applyExpansion();

    Inputs m_inputs;
    GlobeLayerHeader *m_header;
    LayerInfo *m_info;
};

// The globe's view buttons in one glass column, top to bottom: previous
// view, zoom in, zoom out, slow spin and recenter.
class ZoomControls : public GlassPanel
{
    Q_OBJECT
public:
    static constexpr QRgb spinningColour = kTealRgb;

    struct Inputs
    {
        std::function<void()> zoomIn;
        std::function<void()> zoomOut;
        // None while there is no view to go back to: the button is then
        // muted and disabled.
        std::function<void()> previousView;
        std::function<void()> recenter;
        bool spinning = false;
        std::function<void()> spin;
    };

    explicit ZoomControls(Inputs inputs, QWidget *parent = nullptr);

    const Inputs &inputs() const { return m_inputs; }
    void setInputs(Inputs inputs);

    IconButton *backButton() const { return m_back; }
    IconButton *spinButton() const { return m_spin; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    Inputs m_inputs;
    IconButton *m_back;
    IconButton *m_zoomIn;
    IconButton *m_zoomOut;
    IconButton *m_spin;
    IconButton *m_recenter;
};
