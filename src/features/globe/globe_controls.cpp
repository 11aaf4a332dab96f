/*
 * Builds the glass controls over the globe: expanding layer units with one or two sliders, action
 * chips without sliders, and a fixed column of zoom buttons. The page hands each control an Inputs
 * value holding texts, state and callbacks. For units and chips, both setInputs and setExpansion
 * end in applyExpansion, which derives size, corners, opacity and tooltips from one number t
 * between 0 (collapsed) and 1 (expanded). Clicks and slider moves travel back through the
 * callbacks, which are copied before they run because a callback may replace the very inputs that
 * hold it.
 */
#include "features/globe/globe_controls.h"

#include "data/checked_round.h"
#include "l10n/ui_copy.h"
#include "theme/material_icons.h"
#include "theme/pixel_font.h"
#include "theme/velko_surfaces.h"
#include "widgets/icon_button.h"

#include <QAbstractButton>
#include <QCursor>
#include <QEasingCurve>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

namespace glyph {
constexpr char16_t undo = 0xe166;
constexpr char16_t autorenew = 0xe863;
} // namespace glyph

using namespace layer_expansion;

constexpr int kControlIconSize = 16;
// The icon sits centred in the collapsed square; the title starts after it.
constexpr qreal kIconCentre = collapsedWidth / 2.0;
constexpr qreal kTitleLeft = 40;
constexpr qreal kRightPadding = 12;
constexpr int kInfoSide = 16;
constexpr int kInfoGlyph = 14;
constexpr qreal kInfoGap = 4;
constexpr int kTitlePx = 13;
constexpr int kCaptionPx = 12;
// The slider block, laid out once at the expanded width and uncovered as the
// control grows.
constexpr int kBlockPadding = 14;
constexpr int kBlockTop = 0;
constexpr int kCaptionHeight = 16;
constexpr int kSliderHeight = 28;
constexpr int kBlockBottom = 8;
constexpr qreal kThumbRadius = 7;
constexpr qreal kOffOpacity = 0.45;
constexpr double kDenser = 0.62;
constexpr qreal kControlBlur = 12;

// Judges the theme by its ink: light text, above half lightness, means the surfaces behind it are
// dark.
bool darkSurfaces(const VelkoSurfaces &surfaces)
{
    return surfaces.ink.lightnessF() > 0.5;
}

// Light text over a bright part of the globe gets a soft black shadow.
void drawLegibleText(
    QPainter &painter, const QRectF &rect, int flags, const QString &text, const QColor &colour, bool shadow)
{
    if (shadow) {
        // Six faint copies around the text stand in for a blur. Where they overlap their alpha
        // adds up, so the shadow is darkest close to the letters.
        static constexpr QPointF offsets[] = {{0, 1}, {1, 1}, {-1, 1}, {0, 2}, {1, 0}, {-1, 0}};
        painter.setPen(QColor(0, 0, 0, 56));
        for (const QPointF &offset : offsets)
            painter.drawText(rect.translated(offset), flags, text);
    }
    // The text itself comes last, or the shadow copies would cover it.
    painter.setPen(colour);
    painter.drawText(rect, flags, text);
}

// Without a help text the tip is the bare title, with no dangling dash.
QString collapsedTip(const QString &title, const QString &help)
{
    return help.isEmpty() ? title : title + QStringLiteral(" — ") + help;
}

// Shows a widget's tooltip once the pointer has rested on it for delayMs,
// sooner than Qt's own wake-up.
class HoverTip : public QObject
{
public:
    // The target becomes the QObject parent and deletes the filter with itself, so callers create
    // one with new and keep no pointer.
    HoverTip(QWidget *target, int delayMs)
        : QObject(target)
        , m_target(target)
    {
        // Single shot: one entry of the pointer gives at most one early tip. The delay counts from
        // the entry, and moves inside the widget do not restart it.
        m_timer.setSingleShot(true);
        m_timer.setInterval(delayMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Asked again when the timer fires, and the tip opens where the pointer is by then,
            // not where it entered.
            if (m_target->underMouse())
                show(QCursor::pos());
        });
        target->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_target)
            return false;
        switch (event->type()) {
        case QEvent::Enter:
            m_timer.start();
            break;
        // Leaving, pressing or hiding cancels a tip that is still pending, so none pops up over an
        // action just started.
        case QEvent::Leave:
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
            m_timer.stop();
            break;
        case QEvent::ToolTip:
            // Qt's own, later wake-up: show the same tip (still up, or back
            // after a click hid it).
            if (!m_target->toolTip().isEmpty()) {
                show(static_cast<QHelpEvent *>(event)->globalPos());
                // Consumes the event, or the widget's own handling would show the tip a second
                // time.
                return true;
            }
            break;
        default:
            break;
        }
        // Everything else passes on to the widget; the filter just observes it.
        return false;
    }

private:
    void show(QPoint at)
    {
        // Read when the tip is shown, so a text changed after construction counts. An owner
        // silences the tip by clearing the tooltip, as LayerUnit and GlobeActionChip do once
        // expanded.
        const QString tip = m_target->toolTip();
        if (!tip.isEmpty())
            QToolTip::showText(at, tip, m_target);
    }

    QWidget *m_target;
    QTimer m_timer;
};

// A focus ring only for focus that came by keyboard: the first control a
// window focuses on its own, or one just clicked, shows none.
bool keyboardFocus(QFocusEvent *event)
{
    // A mouse click, window activation or a setFocus call with another reason yields false, and no
    // ring is drawn.
    return event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
}

} // namespace

namespace layer_expansion {

// Width in whole pixels, linear in t. Values outside 0 to 1 are clamped, so an overshooting t
// cannot push a control past its two end widths.
int width(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return clampedRound<int>(collapsedWidth + (expandedWidth - collapsedWidth) * t);
}

// Corner radius, shrinking as the control grows: 22 at t = 0, 19 at t = 0.5 and 16 at t = 1.
qreal radius(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return 22 + (16 - 22) * t;
}

double easeOut(double t)
{
    // The standard ease-out: a cubic Bézier through (0.58, 1).
    static const QEasingCurve curve = [] {
        // Built on the first call and reused by later ones. The spline has to end at (1, 1) to
        // cover the whole progress range.
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

} // namespace layer_expansion

// The title row of a layer control: icon, title and (placed by the owner) the
// help icon; the one tap target of the control.
class GlobeLayerHeader : public QAbstractButton
{
public:
    explicit GlobeLayerHeader(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Reached by Tab but not focused by a click, so clicking the header does not take the
        // focus from another control.
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
    }

    // The owner calls this before infoPosition(): the weight of the title (bolder when on) and the
    // room kept for the help icon both change where that icon lands.
    void setLook(char16_t icon, const QString &title, const QColor &colour, bool on, bool roomForInfo)
    {
        m_icon = icon;
        m_title = title;
        m_colour = colour;
        m_on = on;
        m_roomForInfo = roomForInfo;
        // The title is painted by hand and not set as the button's text, so assistive tools need
        // it given separately.
        setAccessibleName(title);
        update();
    }

    // Expects t already clamped to 0 to 1, as both owners do. The two radii let the hover tint
    // follow the panel's corners, which differ at the bottom when sliders open below.
    void setExpansion(double t, qreal topRadius, qreal bottomRadius)
    {
        m_t = t;
        m_topRadius = topRadius;
        m_bottomRadius = bottomRadius;
        update();
    }

    // The help icon's place: just after the title as it reads fully expanded,
    // never past the row's right edge.
    QPoint infoPosition() const
    {
        const QFontMetricsF metrics(titleFont());
        // The title counts with its elided width, so a long one puts the icon at the end of the
        // space reserved for the text.
        const qreal text = std::min(metrics.horizontalAdvance(elidedTitle()), titleWidth());
        // The second term pins the icon to the right edge while the row is narrower than its final
        // width. At full width the longest title gives 40 + (expandedWidth - 72) + 4, which equals
        // expandedWidth - 28, exactly that limit.
        const qreal x = std::min(kTitleLeft + text + kInfoGap, width() - kRightPadding - kInfoSide);
        return QPointF(x, (height() - kInfoSide) / 2.0).toPoint();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        const bool dark = darkSurfaces(surfaces);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(1, 1, -1, 0);
        // Pressed outranks hovered, and neither leaves 0, which skips the fill.
        const qreal layer = isDown() ? 0.12 : underMouse() ? 0.06 : 0;
        if (layer > 0) {
            QColor state = surfaces.ink;
            state.setAlphaF(float(layer));
            painter.fillPath(roundedPath(area, {m_topRadius, m_topRadius, m_bottomRadius, m_bottomRadius}), state);
        }
        if (hasFocus() && m_focusRing)
            painter.strokePath(
                roundedPath(area.adjusted(1, 1, -1, -1), {m_topRadius, m_topRadius, m_bottomRadius, m_bottomRadius}),
                QPen(palette().color(QPalette::Highlight), 2));

        painter.setFont(materialIconFont(kControlIconSize));
        painter.setPen(m_on ? m_colour : surfaces.mutedInk);
        // The box is 32 wide and centred on the collapsed square, not on the current width, so the
        // icon stays put while the row grows.
        painter.drawText(QRectF(kIconCentre - kControlIconSize, 0, 2 * kControlIconSize, height()), Qt::AlignCenter,
            QString(QChar(m_icon)));

        // The title slides out from behind the icon: its box grows with t and
        // clips the text, which is laid out once at the full width.
        const qreal shown = std::min(titleWidth() * m_t, width() - kRightPadding - kTitleLeft);
        const double opacity = layer_expansion::easeOut(m_t);
        if (shown <= 0 || opacity <= 0)
            return;
        painter.save();
        painter.setClipRect(QRectF(kTitleLeft, 0, shown, height()));
        painter.setOpacity(opacity);
        painter.setFont(titleFont());
        drawLegibleText(painter, QRectF(kTitleLeft, 0, titleWidth(), height()), Qt::AlignLeft | Qt::AlignVCenter,
            elidedTitle(), surfaces.ink, dark);
        painter.restore();
    }

    void enterEvent(QEnterEvent *event) override
    {
        update();
        QAbstractButton::enterEvent(event);
    }

    void leaveEvent(QEvent *event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // Need not be reset when the focus goes, because paintEvent also asks hasFocus().
        m_focusRing = keyboardFocus(event);
        QAbstractButton::focusInEvent(event);
    }

private:
    QFont titleFont() const { return pixelFont(this, kTitlePx, m_on ? QFont::DemiBold : QFont::Normal); }

    // Measured from the expanded width and not from width(), so the elided text stays the same
    // while the control is moving.
    qreal titleWidth() const
    {
        return expandedWidth - kTitleLeft - kRightPadding - (m_roomForInfo ? kInfoSide + kInfoGap : 0);
    }

    QString elidedTitle() const { return QFontMetricsF(titleFont()).elidedText(m_title, Qt::ElideRight, titleWidth()); }

    char16_t m_icon = 0;
    QString m_title;
    QColor m_colour;
    bool m_on = false;
    bool m_roomForInfo = false;
    double m_t = 0;
    // Matches radius(0), the collapsed corner, until the owner sends the first expansion.
    qreal m_topRadius = 22;
    qreal m_bottomRadius = 22;
    bool m_focusRing = false;
};

namespace {

// One line of muted text over a slider.
class SliderCaption : public QWidget
{
public:
    explicit SliderCaption(QWidget *parent)
        : QWidget(parent)
    { }

    void setText(const QString &text)
    {
        // The unit sends its captions with each new set of inputs; an unchanged one costs no
        // repaint.
        if (text == m_text)
            return;
        m_text = text;
        update();
    }
    QString text() const { return m_text; }
    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const VelkoSurfaces surfaces = VelkoSurfaces::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_opacity);
        const QFont font = pixelFont(this, kCaptionPx, QFont::Normal);
        painter.setFont(font);
        // Elided again at each paint, while m_text keeps the full text for text().
        const QString shown = QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, width());
        drawLegibleText(painter, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shown, surfaces.mutedInk,
            darkSurfaces(surfaces));
    }

private:
    QString m_text;
    qreal m_opacity = 1;
};

// A slider over a real range in whole steps: a thin track and a round thumb
// in the layer's colour, muted while the layer is off. A press jumps to the
// pointer; the wheel is left to the column around it.
class LayerSlider : public QSlider
{
public:
    explicit LayerSlider(QWidget *parent)
        : QSlider(Qt::Horizontal, parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // The page keys then move by one division, like the arrow keys, instead of by Qt's larger
        // default.
        setPageStep(1);
    }

    // Takes the range and the value without telling anyone.
    void configure(double minimum, double maximum, int divisions, double value)
    {
        m_minimum = minimum;
        // A maximum below the minimum becomes an empty range: 5 to 3 turns into 5 to 5, and
        // realValue() then reports 5.
        m_maximum = std::max(maximum, minimum);
        // Without divisions the slider is to feel continuous, so it gets 1000 fine steps. This
        // also keeps m_steps above zero, which realValue() divides by.
        m_steps = divisions > 0 ? divisions : 1000;
        // Without the blocker setValue would emit valueChanged, LayerUnit would report it as a
        // user's move, and the page could answer with new inputs from inside setInputs.
        const QSignalBlocker quiet(this);
        setRange(0, m_steps);
        // Snaps to the nearest step: with 0 to 10 in 5 divisions, 4.9 is 2.45 steps, becomes step
        // 2 and reads back as 4.
        setValue(stepOf(value));
    }

    // The inverse of stepOf: step 2 of 5 in a range from 0 to 10 gives 4.
    double realValue() const { return m_minimum + (m_maximum - m_minimum) * value() / m_steps; }

    void setLook(const QColor &colour, bool on)
    {
        m_colour = colour;
        m_on = on;
        update();
    }

    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor colour = m_on ? m_colour : VelkoSurfaces::of(this).mutedInk;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_opacity);
        const qreal y = height() / 2.0;
        const qreal left = trackLeft();
        const qreal right = trackRight();
        // The thumb's place follows the whole step, so it jumps between divisions. A zero maximum
        // puts it at the left end instead of dividing by zero.
        const qreal x = left + (right - left) * (maximum() > 0 ? qreal(value()) / maximum() : 0);
        QColor inactive = colour;
        inactive.setAlphaF(0.24f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(inactive);
        painter.drawRoundedRect(QRectF(left, y - 1, right - left, 2), 1, 1);
        painter.setBrush(colour);
        // The passed part is drawn over the pale track, from its left end to the thumb.
        painter.drawRoundedRect(QRectF(left, y - 1, x - left, 2), 1, 1);
        if (hasFocus() && m_focusRing) {
            QColor ring = colour;
            ring.setAlphaF(0.2f);
            painter.setBrush(ring);
            painter.drawEllipse(QPointF(x, y), kThumbRadius + 5, kThumbRadius + 5);
        }
        // The thumb stands on a small shadow that grows while it is held.
        const bool held = isSliderDown();
        // Painted before the thumb, which covers its middle and leaves a rim: radius 7.5 at rest
        // and 8.5, one pixel lower, while held.
        painter.setBrush(QColor(0, 0, 0, held ? 60 : 44));
        painter.drawEllipse(
            QPointF(x, y + (held ? 2 : 1)), kThumbRadius + (held ? 1.5 : 0.5), kThumbRadius + (held ? 1.5 : 0.5));
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(x, y), kThumbRadius, kThumbRadius);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            // Other buttons are left to the parent widget.
            event->ignore();
            return;
        }
        // Marks the drag before the value changes: mouseMoveEvent follows the pointer just while
        // this is set. QSlider's own handler is not called, since it may page towards the pointer
        // instead of jumping to it.
        setSliderDown(true);
        setValue(stepAt(event->position().x()));
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // A move without a drag begun here, such as one with another button held, must not change
        // the value.
        if (!isSliderDown()) {
            event->ignore();
            return;
        }
        setValue(stepAt(event->position().x()));
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && isSliderDown()) {
            setSliderDown(false);
            // Letting go often leaves the value as it was, so the repaint that shrinks the shadow
            // has to be asked for.
            update();
        }
        event->accept();
    }

    void wheelEvent(QWheelEvent *event) override { event->ignore(); }

    void focusInEvent(QFocusEvent *event) override
    {
        m_focusRing = keyboardFocus(event);
        QSlider::focusInEvent(event);
    }

private:
    // One pixel more than the thumb's radius, so the thumb fits whole inside the widget at both
    // ends. GlobeSliderBlock uses the same 8 pixels as its inset; change both together.
    qreal trackLeft() const { return kThumbRadius + 1; }
    qreal trackRight() const { return width() - kThumbRadius - 1; }

    int stepOf(double value) const
    {
        // An empty range has one position and would divide by zero below. Written as a negation so
        // that a NaN limit ends up here too.
        if (!(m_maximum > m_minimum))
            return 0;
        // A value outside the range lands on the nearer end.
        const double clamped = std::clamp(value, m_minimum, m_maximum);
        return clampedRound<int>((clamped - m_minimum) / (m_maximum - m_minimum) * m_steps);
    }

    // Maps a pointer position to a step. At width 216 the track runs from 8 to 208, so x = 58 is a
    // quarter of the way, or step 250 of 1000. Positions beyond the track give the first or last
    // step.
    int stepAt(qreal x) const
    {
        const qreal span = trackRight() - trackLeft();
        const qreal fraction = span > 0 ? std::clamp((x - trackLeft()) / span, 0.0, 1.0) : 0;
        return clampedRound<int>(fraction * m_steps);
    }

    double m_minimum = 0;
    double m_maximum = 1;
    int m_steps = 1;
    QColor m_colour;
    bool m_on = false;
    bool m_focusRing = false;
    qreal m_opacity = 1;
};

} // namespace

// The captions and sliders under a LayerUnit's title row, laid out at the
// expanded width; the unit uncovers them by height.
class GlobeSliderBlock : public QWidget
{
public:
    explicit GlobeSliderBlock(QWidget *parent)
        : QWidget(parent)
        , captions{new SliderCaption(this), new SliderCaption(this)}
        , sliders{new LayerSlider(this), new LayerSlider(this)}
    {
        // The geometry is set here once; opening the unit changes the block's height but moves no
        // row. The captions sit at 0 and 44, the sliders at 16 and 60.
        const int rowWidth = expandedWidth - 2 * kBlockPadding;
        for (int row = 0; row < 2; ++row) {
            const int top = kBlockTop + row * (kCaptionHeight + kSliderHeight);
            captions[row]->setGeometry(kBlockPadding, top, rowWidth, kCaptionHeight);
            // The track's ends line up with the caption; the thumb may stand out.
            const int inset = int(kThumbRadius) + 1;
            // The slider starts at 14 - 8 = 6, and its track 8 further in, which is 14 again, the
            // caption's left edge.
            sliders[row]->setGeometry(kBlockPadding - inset, top + kCaptionHeight, rowWidth + 2 * inset, kSliderHeight);
        }
    }

    // The height at full expansion: 16 + 28 + 8 = 52 with one slider, 96 with two.
    static int naturalHeight(bool second)
    {
        return kBlockTop + (second ? 2 : 1) * (kCaptionHeight + kSliderHeight) + kBlockBottom;
    }

    void setOpacity(qreal opacity)
    {
        if (opacity == m_opacity)
            return;
        m_opacity = opacity;
        for (int row = 0; row < 2; ++row) {
            captions[row]->setOpacity(opacity);
            sliders[row]->setOpacity(opacity);
        }
    }
    qreal opacity() const { return m_opacity; }

    // Index 0 is the first slider and 1 the second, and LayerUnit relies on this order. The block
    // owns them as child widgets.
    SliderCaption *captions[2];
    LayerSlider *sliders[2];

private:
    qreal m_opacity = 1;
};

// ---------------------------------------------------------------------------

LayerInfo::LayerInfo(const QString &help, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("layer-info"));
    setFixedSize(sizeHint());
    new HoverTip(this, tipDelayMs);
    setHelp(help);
}

// The widget shows just an icon, so the help text serves both as its tooltip and as its name for
// assistive tools.
void LayerInfo::setHelp(const QString &help)
{
    setToolTip(help);
    setAccessibleName(help);
}

QSize LayerInfo::sizeHint() const
{
    return {kInfoSide, kInfoSide};
}

void LayerInfo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(materialIconFont(kInfoGlyph));
    painter.setPen(VelkoSurfaces::of(this).mutedInk);
    painter.drawText(rect(), Qt::AlignCenter, QString(QChar(MaterialIcon::infoOutline)));
}

// ---------------------------------------------------------------------------

LayerUnit::LayerUnit(Inputs inputs, QWidget *parent)
    : GlassPanel(kControlBlur, parent)
    , m_header(new GlobeLayerHeader(this))
    , m_info(new LayerInfo(QString(), m_header))
    , m_block(new GlobeSliderBlock(this))
{
    setDenser(kDenser);
    new HoverTip(this, tipDelayMs);
    connect(m_header, &QAbstractButton::clicked, this, [this] {
        // The page may hand in new inputs from inside its action.
        const auto tap = m_inputs.onTap;
        if (tap)
            tap();
    });
    for (int row = 0; row < 2; ++row) {
        LayerSlider *slider = m_block->sliders[row];
        // Reads the real value from the slider when the signal arrives; the signal itself carries
        // a bare step number.
        connect(slider, &QSlider::valueChanged, this,
            [this, row, slider](int) { sliderMoved(row == 1, slider->realValue()); });
    }
    // Last, because it writes to the header, the info icon and the block and lays them out.
    setInputs(std::move(inputs));
}

// Replaces everything at once, expansion included. The header gets its look before applyExpansion,
// which measures the title to place the help icon.
void LayerUnit::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    m_inputs.expansion = std::clamp(m_inputs.expansion, 0.0, 1.0);
    const Inputs &in = m_inputs;
    m_header->setObjectName(QStringLiteral("layer-") + in.layerId);
    m_header->setAccessibleDescription(in.help);
    // Room for the help icon is kept even when the help is empty, unlike in GlobeActionChip.
    m_header->setLook(in.icon, in.title, in.colour, in.on, true);
    m_info->setHelp(in.help);

    const auto configure = [&](int row, const Slider &given, double minimum) {
        LayerSlider *slider = m_block->sliders[row];
        slider->setObjectName(given.key);
        slider->configure(minimum, given.maximum, given.divisions, given.value);
        slider->setLook(in.colour, in.on);
        // A slider without a caption is announced by the layer's title, so it does not stay
        // nameless.
        slider->setAccessibleName(given.caption.isEmpty() ? in.title : given.caption);
        m_block->captions[row]->setText(given.caption);
    };
    configure(0, in.slider, in.slider.minimum);
    // Asks m_inputs, so it has to follow the assignment above.
    const bool second = hasSecond();
    if (second)
        configure(1, *in.second, 0);
    else
        m_block->sliders[1]->setObjectName(QString());
    // An unused second slider is hidden, not deleted, and has lost its object name, so a search by
    // an earlier key does not find it.
    m_block->sliders[1]->setVisible(second);
    m_block->captions[1]->setVisible(second);
    applyExpansion();
}

void LayerUnit::setExpansion(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // Compared after clamping: 1.2 followed by 1.3 is 1 both times and lays nothing out again.
    if (t == m_inputs.expansion)
        return;
    m_inputs.expansion = t;
    applyExpansion();
}

QAbstractButton *LayerUnit::header() const
{
    return m_header;
}

QSlider *LayerUnit::slider() const
{
    return m_block->sliders[0];
}

qreal LayerUnit::sliderOpacity() const
{
    return m_block->opacity();
}

// Null while the inputs describe no complete second slider; the widget behind it exists all the
// same.
QSlider *LayerUnit::secondSlider() const
{
    return hasSecond() ? m_block->sliders[1] : nullptr;
}

// A second slider counts when it has a key, a caption and an action. If one of them is missing,
// the unit lays itself out with a single slider.
bool LayerUnit::hasSecond() const
{
    const auto &second = m_inputs.second;
    return second && !second->key.isEmpty() && !second->caption.isEmpty() && second->onChanged;
}

void LayerUnit::sliderMoved(bool second, double value)
{
    // The sliders of a layer that is off are disabled as well; this also stops a value set from
    // code.
    if (!m_inputs.on)
        return;
    const Slider *given = second ? (hasSecond() ? &*m_inputs.second : nullptr) : &m_inputs.slider;
    // Copied: the page answers with new inputs, which replace this action.
    const auto changed = given ? given->onChanged : nullptr;
    if (changed)
        changed(value);
}

void LayerUnit::applyExpansion()
{
    const double t = m_inputs.expansion;
    const qreal corner = layer_expansion::radius(t);
    const int w = layer_expansion::width(t);
    // The uncovered part of the block: with two sliders, t = 0.5 shows 48 of 96 pixels.
    const int revealed = clampedRound<int>(GlobeSliderBlock::naturalHeight(hasSecond()) * t);
    setRadii(CornerRadii::all(corner));
    // Resizes at once, and the mask below reads the new height().
    setFixedSize(w, headerHeight + revealed);
    m_header->setGeometry(0, 0, w, headerHeight);
    // The header's lower corners flatten as the block opens beneath it: 22 at t = 0, 19 * 0.5 =
    // 9.5 at t = 0.5 and 0 at t = 1.
    m_header->setExpansion(t, corner, corner * (1 - t));
    // After setGeometry, because infoPosition() reads the header's width and height.
    m_info->move(m_header->infoPosition());
    m_info->setVisible(t >= infoFrom && !m_inputs.help.isEmpty());

    m_block->setGeometry(0, headerHeight, w, revealed);
    m_block->setVisible(revealed > 0);
    // Half-uncovered sliders stay inside the panel's rounded outline and border.
    if (revealed > 0) {
        // In the block's own coordinates the panel begins headerHeight above zero, hence the
        // negative top. The mask is where the panel's outline, drawn in by 1.5, meets the
        // uncovered strip.
        QPainterPath inside;
        inside.addRoundedRect(
            QRectF(0, -headerHeight, w, height()).adjusted(1.5, 1.5, -1.5, -1.5), corner - 1.5, corner - 1.5);
        QPainterPath uncovered;
        uncovered.addRect(0, 0, w, revealed);
        m_block->setMask(QRegion(inside.intersected(uncovered).toFillPolygon().toPolygon()));
    }
    const double e = layer_expansion::easeOut(t);
    // Fades in along the ease-out curve. An expanded layer that is off stops at 0.45.
    m_block->setOpacity(m_inputs.on ? e : e * kOffOpacity);
    // Sliders that are barely uncovered do not react yet; the layer must be on and t must have
    // reached slidersFrom.
    const bool live = m_inputs.on && t >= slidersFrom;
    // A slider without an action stays disabled even in a fully open unit.
    m_block->sliders[0]->setEnabled(live && bool(m_inputs.slider.onChanged));
    m_block->sliders[1]->setEnabled(live && hasSecond());

    // Once the title can be read in the row, the unit's own tip is cleared; the help icon carries
    // the help from there on.
    setToolTip(t < iconBelow ? collapsedTip(m_inputs.title, m_inputs.help) : QString());
    setAccessibleName(m_inputs.title);
}

// ---------------------------------------------------------------------------

GlobeActionChip::GlobeActionChip(Inputs inputs, QWidget *parent)
    : GlassPanel(kControlBlur, parent)
    , m_header(new GlobeLayerHeader(this))
    , m_info(new LayerInfo(QString(), m_header))
{
    setDenser(kDenser);
    new HoverTip(this, tipDelayMs);
    connect(m_header, &QAbstractButton::clicked, this, [this] {
        const auto tap = m_inputs.onTap;
        if (tap)
            tap();
    });
    // Comes after the header and info icon exist, since it fills and places both.
    setInputs(std::move(inputs));
}

void GlobeActionChip::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    m_inputs.expansion = std::clamp(m_inputs.expansion, 0.0, 1.0);
    m_header->setObjectName(m_inputs.key);
    m_header->setAccessibleDescription(m_inputs.help);
    // Without help the title may use the help icon's space too.
    m_header->setLook(m_inputs.icon, m_inputs.title, m_inputs.colour, m_inputs.on, !m_inputs.help.isEmpty());
    m_info->setHelp(m_inputs.help);
    applyExpansion();
}

void GlobeActionChip::setExpansion(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    if (t == m_inputs.expansion)
        return;
    m_inputs.expansion = t;
    applyExpansion();
}

QAbstractButton *GlobeActionChip::button() const
{
    return m_header;
}

void GlobeActionChip::applyExpansion()
{
    const double t = m_inputs.expansion;
    const qreal corner = layer_expansion::radius(t);
    const int w = layer_expansion::width(t);
    setRadii(CornerRadii::all(corner));
    setFixedSize(w, headerHeight);
    m_header->setGeometry(0, 0, w, headerHeight);
    // Nothing opens below a chip, so its lower corners stay as round as the upper ones.
    m_header->setExpansion(t, corner, corner);
    m_info->move(m_header->infoPosition());
    m_info->setVisible(t >= infoFrom && !m_inputs.help.isEmpty());
    setToolTip(t < iconBelow ? collapsedTip(m_inputs.title, m_inputs.help) : QString());
    setAccessibleName(m_inputs.title);
}

// ---------------------------------------------------------------------------

ZoomControls::ZoomControls(Inputs inputs, QWidget *parent)
    : GlassPanel(kControlBlur, parent)
    , m_back(new IconButton(glyph::undo))
    , m_zoomIn(new IconButton(MaterialIcon::add))
    , m_zoomOut(new IconButton(MaterialIcon::remove))
    , m_spin(new IconButton(glyph::autorenew))
    , m_recenter(new IconButton(MaterialIcon::myLocation))
{
    setRadii(CornerRadii::all(16));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    // As tall as its buttons, wherever the page puts it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // One row per button, from top to bottom of the column. The last field names a member of
    // Inputs, not a function, so one click handler serves the whole table.
    const struct
    {
        IconButton *button;
        const char *key;
        std::function<void()> Inputs::*action;
    } buttons[] = {
        {m_back, "globe-back", &Inputs::previousView},
        {m_zoomIn, "zoom-in", &Inputs::zoomIn},
        {m_zoomOut, "zoom-out", &Inputs::zoomOut},
        {m_spin, "globe-spin", &Inputs::spin},
        {m_recenter, "zoom-reset", &Inputs::recenter},
    };
    for (const auto &b : buttons) {
        b.button->setObjectName(QString::fromLatin1(b.key));
        // The buttons were made without a parent; adding them to the panel's layout makes the
        // panel their owner.
        column->addWidget(b.button);
        connect(b.button, &QAbstractButton::clicked, this, [this, action = b.action] {
            // Looked up at the click, so inputs set later take effect without reconnecting. The
            // copy keeps the action alive if it calls setInputs.
            const auto run = m_inputs.*action;
            if (run)
                run();
        });
    }
    setInputs(std::move(inputs));
}

void ZoomControls::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    refresh();
}

void ZoomControls::refresh()
{
    const auto label = [](IconButton *button, const char *key) {
        const QString text = UiCopy::t(key);
        button->setToolTip(text);
        button->setAccessibleName(text);
    };
    // An action left empty is how the page says a button cannot be used now; the other buttons
    // below follow the same rule.
    const bool canGoBack = bool(m_inputs.previousView);
    m_back->setEnabled(canGoBack);
    m_back->setInk(canGoBack ? std::nullopt : std::optional<QColor>(VelkoSurfaces::target(this).mutedInk));
    label(m_back, "globePrevView");
    m_zoomIn->setEnabled(bool(m_inputs.zoomIn));
    label(m_zoomIn, "zoomIn");
    m_zoomOut->setEnabled(bool(m_inputs.zoomOut));
    label(m_zoomOut, "zoomOut");
    m_spin->setEnabled(bool(m_inputs.spin));
    // Icon, ink and label switch together, so while the globe spins the button offers to stop it.
    m_spin->setIcon(m_inputs.spinning ? MaterialIcon::pauseCircle : glyph::autorenew);
    m_spin->setInk(m_inputs.spinning ? std::optional<QColor>(QColor::fromRgba(spinningColour)) : std::nullopt);
    label(m_spin, m_inputs.spinning ? "globeSpinStop" : "globeSpin");
    m_recenter->setEnabled(bool(m_inputs.recenter));
    label(m_recenter, "globeRecenter");
}

void ZoomControls::changeEvent(QEvent *event)
{
    GlassPanel::changeEvent(event);
    // Labels and the muted ink were copied into the buttons, so a new language or palette reaches
    // them by running refresh() again.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        refresh();
}
