/*
 * Builds a column of chips and sliders and grows or folds it between round icons and full
 * controls. rebuild() turns the stored state into the inputs of the chips, and opening() wraps
 * their callbacks so that a used control unfolds the column before its action runs. Hover,
 * scrolling and used controls lead to expand(); a delayed leave or a press outside leads to
 * fold(). Both drive one animation whose value goes through setExpansion() to the chips and then
 * to fit(), which sizes the column and emits resized(). m_hovering decides whether the scroll bar
 * may show and whether a delayed fold goes ahead.
 */
#include "features/globe/globe_layer_column.h"

#include "features/globe/globe_controls.h"
#include "features/globe/state/globe_settings.h"
#include "l10n/ui_copy.h"
#include "theme/brand_colours.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFrame>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>

namespace {

// ARGB with an opaque alpha byte; QColor::fromRgba takes that byte as the colour's alpha, so a new
// value needs it too.
constexpr QRgb kSites = 0xFF3B82F6;
constexpr QRgb kBuddies = 0xFF7C6FBF;
constexpr QRgb kTemperature = 0xFFE65100;
constexpr QRgb kTimeline = 0xFFD4A054;

// A scroll bar as thin as it is asked to be: the scroll area sizes its bar by
// the bar's size hint, which the style makes thicker.
class SlimScrollBar : public QScrollBar
{
public:
    SlimScrollBar(int width, QWidget *parent)
        : QScrollBar(Qt::Vertical, parent)
        , m_width(width)
    { }

    // Only the width is replaced; the height stays the style's, as the scroll area stretches the
    // bar anyway.
    QSize sizeHint() const override { return {m_width, QScrollBar::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {m_width, QScrollBar::minimumSizeHint().height()}; }

private:
    int m_width;
};

} // namespace

// Args is deduced from a real std::function, so a bare lambda has to be wrapped in one first. An
// empty action still gives a callback that opens the column. The body stands in this source file,
// so only code here can use the template.
template <typename... Args> std::function<void(Args...)> GlobeLayerColumn::opening(std::function<void(Args...)> action)
{
    return [this, action = std::move(action)](Args... args) {
        expand();
        if (action)
            action(args...);
    };
}

// The clock is kept by reference and has to outlive the column. m_content starts without a parent;
// setWidget() below hands it to the scroll area.
GlobeLayerColumn::GlobeLayerColumn(Actions actions, SignInClock &clock, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_clock(clock)
    , m_animation(new QVariantAnimation(this))
    , m_scroll(new QScrollArea(this))
    , m_scrollBar(new SlimScrollBar(scrollBarWidth, m_scroll))
    , m_content(new QWidget)
{
    setObjectName(QStringLiteral("globe-layer-chips"));
    setAccessibleName(UiCopy::t("globeLayers"));
    connect(m_animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setExpansion(value.toDouble()); });

    // The chips scroll inside the column when they are taller than the room
    // the page gives it, by the wheel or by the slim bar beside them.
    m_scroll->setObjectName(QStringLiteral("globe-layer-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column starts without its bar; fit() switches the policy once the chips overflow under
    // the pointer. The wheel scrolls the chips with the bar hidden too.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollBar->setObjectName(QStringLiteral("globe-layer-scrollbar"));
    m_scrollBar->setAccessibleName(UiCopy::t("globeLayers"));
    m_scroll->setVerticalScrollBar(m_scrollBar);
    // Only what the person does scrolls "by hand": a range that shrinks as
    // the column folds moves the value too.
    connect(m_scrollBar, &QAbstractSlider::actionTriggered, this, &GlobeLayerColumn::scrolled);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // The content keeps exactly the size its chips ask for, so fit() can read the column's natural
    // size from it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A unit gets only its id here; rebuild() fills in the rest. The order of these calls is the
    // order of the chips from top to bottom.
    const auto unit = [&](const char *id) {
        LayerUnit::Inputs inputs;
        inputs.layerId = QString::fromLatin1(id);
        auto *created = new LayerUnit(inputs, m_content);
        layout->addWidget(created);
        return created;
    };
    m_own = unit("own");
    m_sites = unit("external");
    m_buddies = unit("other");
    m_horizon = new GlobeActionChip({.key = QStringLiteral("globe-horizon-filter")}, m_content);
    layout->addWidget(m_horizon);
    m_temperature = unit("temperature");
    const auto chip = [&](const char *key) {
        auto *created = new GlobeActionChip({.key = QString::fromLatin1(key)}, m_content);
        layout->addWidget(created);
        return created;
    };
    m_timeline = chip("layer-timeline");
    m_species = chip("layer-species");
    m_chat = chip("layer-chat");
    m_more = chip("globe-layer-more");
    // The layout has to be in place before this call, or the scroll area would not show the
    // content. From here on the scroll area owns it.
    m_scroll->setWidget(m_content);
    // The scroll area paints the chips' ground unless told not to.
    m_content->setAutoFillBackground(false);
    // Fills the chips from the default State, so the column is complete and sized before the first
    // setState().
    rebuild();
}

// Replaces the whole state, so a caller passes all of it each time. The wish for "More" is not
// part of State and survives the call.
void GlobeLayerColumn::setState(const State &state)
{
    m_state = state;
    rebuild();
}

// Hands over fresh inputs with the current m_expansion, so a state change in the middle of an
// animation leaves the chips as far open as they were.
void GlobeLayerColumn::rebuild()
{
    const State &s = m_state;
    // The lambda keeps the bare pointer until a tap, so layer has to be a string literal or
    // something that lives as long.
    const auto toggle = [this](const char *layer) {
        return opening(std::function<void()>([this, layer] {
            if (m_actions.toggleLayer)
                m_actions.toggleLayer(QString::fromLatin1(layer));
        }));
    };

    // As many divisions as the largest bundle gives one stop for each whole number from 0 up.
    m_own->setInputs({.layerId = QStringLiteral("own"),
        .title = UiCopy::t("ownDives"),
        .help = UiCopy::t("layerHelpOwn"),
        .icon = GlobeLayerIcon::person,
        .colour = kTeal,
        .on = s.activeLayers.contains(u"own"),
        .expansion = m_expansion,
        .slider = {.key = QStringLiteral("globe-bundle-own"),
            .value = double(s.ownBundle),
            .minimum = 0,
            .maximum = GlobeSettings::maxBundle,
            .divisions = GlobeSettings::maxBundle,
            .caption = GlobeSettings::bundleCaption(s.ownBundle),
            .onChanged = opening(m_actions.setOwnBundle)},
        .onTap = toggle("own")});
    // The range of 1.0 in four divisions puts the stops 0.25 apart: 0.25, 0.5, 0.75, 1.0 and 1.25.
    m_sites->setInputs({.layerId = QStringLiteral("external"),
        .title = UiCopy::t("globeDiveSites"),
        .help = UiCopy::t("layerHelpSites"),
        .icon = GlobeLayerIcon::storage,
        .colour = QColor::fromRgba(kSites),
        .on = s.activeLayers.contains(u"external"),
        .expansion = m_expansion,
        .slider = {.key = QStringLiteral("globe-density"),
            .value = s.density,
            .minimum = 0.25,
            .maximum = 1.25,
            .divisions = 4,
            .caption = GlobeSettings::densityCaption(s.density),
            .onChanged = opening(m_actions.setDensity)},
        .onTap = toggle("external")});
    // The title depends on skippedLayers and the switch on activeLayers; the two are read
    // independently.
    m_buddies->setInputs({.layerId = QStringLiteral("other"),
        .title = UiCopy::t(s.skippedLayers.contains(u"other") ? "buddiesVerify" : "buddies"),
        .help = UiCopy::t("layerHelpBuddies"),
        .icon = GlobeLayerIcon::group,
        .colour = QColor::fromRgba(kBuddies),
        .on = s.activeLayers.contains(u"other"),
        .expansion = m_expansion,
        .slider = {.key = QStringLiteral("globe-bundle-other"),
            .value = double(s.otherBundle),
            .minimum = 0,
            .maximum = GlobeSettings::maxBundle,
            .divisions = GlobeSettings::maxBundle,
            .caption = GlobeSettings::bundleCaption(s.otherBundle),
            .onChanged = opening(m_actions.setOtherBundle)},
        .onTap = toggle("other")});
    m_horizon->setInputs({.key = QStringLiteral("globe-horizon-filter"),
        .expansion = m_expansion,
        .icon = GlobeLayerIcon::explore,
        .title = UiCopy::t("moreHorizon"),
        .help = UiCopy::t("layerHelpHorizon"),
        .on = s.horizonOn,
        .colour = kHorizon,
        .onTap = opening(m_actions.toggleHorizon)});
    // Kept in a variable, unlike the other units, because the second slider is added only in some
    // states.
    LayerUnit::Inputs temperature{.layerId = QStringLiteral("temperature"),
        .title = UiCopy::t("globeTemp"),
        .help = UiCopy::t("layerHelpTemp"),
        .icon = GlobeLayerIcon::thermostat,
        .colour = QColor::fromRgba(kTemperature),
        .on = s.temperatureOn,
        .expansion = m_expansion,
        .slider = {.key = QStringLiteral("globe-temp-mode"),
            .value = double(s.temperatureModeStop),
            .minimum = 0,
            .maximum = 5,
            .divisions = 5,
            .caption = s.temperatureCaption,
            .onChanged = opening(m_actions.setTemperatureMode)},
        .onTap = opening(m_actions.toggleTemperature)};
    // The inputs are new on each rebuild, so without offersDepth no second slider is left over
    // from an earlier state.
    if (s.offersDepth) {
        temperature.second = LayerUnit::Slider{.key = QStringLiteral("globe-temp-depth"),
            .value = double(s.depthStop),
            .minimum = 0,
            .maximum = 4,
            .divisions = 4,
            .caption = s.depthLabel,
            .onChanged = opening(m_actions.setTemperatureDepth)};
    }
    m_temperature->setInputs(std::move(temperature));

    // Read once, so the icon and title of the "More" chip agree with what the shortcuts do below.
    // Hidden shortcuts get their inputs as well and are up to date when they appear.
    const bool extras = extrasShown();
    m_timeline->setInputs({.key = QStringLiteral("layer-timeline"),
        .expansion = m_expansion,
        .icon = GlobeLayerIcon::timeline,
        .title = UiCopy::t("timeline"),
        .help = UiCopy::t("layerHelpTimeline"),
        .on = s.timelineShown,
        .colour = QColor::fromRgba(kTimeline),
        .onTap = opening(m_actions.toggleTimeline)});
    // A shortcut that opens something and has no state of its own, so it never shows as switched
    // on; the chat chip is the same.
    m_species->setInputs({.key = QStringLiteral("layer-species"),
        .expansion = m_expansion,
        .icon = GlobeLayerIcon::setMeal,
        .title = UiCopy::t("mySpecies"),
        .help = UiCopy::t("layerHelpSpecies"),
        .on = false,
        .colour = kTeal,
        .onTap = opening(m_actions.openSpecies)});
    m_chat->setInputs({.key = QStringLiteral("layer-chat"),
        .expansion = m_expansion,
        .icon = GlobeLayerIcon::chatBubble,
        .title = UiCopy::t("chat"),
        .help = UiCopy::t("layerHelpChat"),
        .on = false,
        .colour = kTeal,
        .onTap = opening(m_actions.openChat)});
    m_more->setInputs({.key = QStringLiteral("globe-layer-more"),
        .expansion = m_expansion,
        .icon = extras ? GlobeLayerIcon::expandLess : GlobeLayerIcon::moreHoriz,
        .title = UiCopy::t(extras ? "globeLayerLess" : "globeLayerMore"),
        .on = extras,
        .colour = kTeal,
        .onTap = opening(std::function<void()>([this] {
            // The wish is flipped before rebuild(), which reads it through extrasShown() to set
            // the visibility, icon and title.
            m_moreWanted = !m_moreWanted;
            rebuild();
        }))});
    m_timeline->setVisible(extras);
    m_species->setVisible(extras);
    m_chat->setVisible(extras);
    m_more->setVisible(!s.largeScreen);
    // Last, because hidden chips take no room in the layout: sizing before the visibility is set
    // would use the old height.
    fit();
}

// The press filter sits on the application, so a column destroyed while open takes it off here.
GlobeLayerColumn::~GlobeLayerColumn()
{
    if (m_watchingPresses)
        qApp->removeEventFilter(this);
}

// Runs for each animation step, with 0 folded and 1 open. It passes on just the number instead of
// calling rebuild(), which would make all texts and callbacks anew. The stored value is also where
// the next expand() or fold() starts.
void GlobeLayerColumn::setExpansion(double t)
{
    m_expansion = t;
    m_own->setExpansion(t);
    m_sites->setExpansion(t);
    m_buddies->setExpansion(t);
    m_horizon->setExpansion(t);
    m_temperature->setExpansion(t);
    m_timeline->setExpansion(t);
    m_species->setExpansion(t);
    m_chat->setExpansion(t);
    m_more->setExpansion(t);
    fit();
}

void GlobeLayerColumn::setMaxHeight(int height)
{
    // An unchanged limit emits nothing, so a page may set the same limit again while it answers
    // resized() without going round in a loop.
    if (height == m_maxHeight)
        return;
    m_maxHeight = height;
    fit();
}

void GlobeLayerColumn::fit()
{
    // Brings the content up to date with chips that have just changed size or visibility, before
    // its size is read.
    m_content->adjustSize();
    const QSize content = m_content->sizeHint();
    // With a limit of 400, chips 520 high give a column 400 high that scrolls, and chips 300 high
    // give one of 300. A limit of 0 never overflows.
    const bool overflows = m_maxHeight > 0 && content.height() > m_maxHeight;
    const int height = overflows ? m_maxHeight : content.height();
    // The bar stands beside the chips, never over their sliders.
    const bool bar = overflows && m_hovering;
    const Qt::ScrollBarPolicy policy = bar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (m_scroll->verticalScrollBarPolicy() != policy)
        m_scroll->setVerticalScrollBarPolicy(policy);
    // The bar's width is added to the column, so the chips keep their full width when it appears.
    setFixedSize(content.width() + (bar ? scrollBarWidth : 0), std::max(0, height));
    // No layout manages the scroll area, so it is placed by hand, after the resize because rect()
    // has to be the new one.
    m_scroll->setGeometry(rect());
    emit resized();
}

// Serves two installations: on the viewport for the wheel at all times, and on the application for
// presses while the column is open. It does not consume the press that folds the column, so that
// press still does its work where it landed.
bool GlobeLayerColumn::eventFilter(QObject *watched, QEvent *event)
{
    // A wheel turn over chips that scroll opens the column as it scrolls them.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel && m_scrollBar->maximum() > 0)
        scrolled();
    if (m_watchingPresses && pressedOutside(watched, event)) {
        // scrolled() sets this flag without an enter event, so a leave may not come to clear it.
        m_hovering = false;
        collapse();
    }
    return QWidget::eventFilter(watched, event);
}

bool GlobeLayerColumn::pressedOutside(QObject *watched, QEvent *event) const
{
    // On the application the filter sees events for objects that are not widgets as well, such as
    // the native window that gets a press first. The widget test is also what permits the cast
    // below.
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    if (target == this || isAncestorOf(target))
        return false;
    // A press the column's chips left unhandled travels on to the page and
    // the window: that one began inside.
    if (target->isAncestorOf(this)) {
        // Compared in global coordinates, since the event's own position is relative to the
        // ancestor that is receiving it.
        const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
        if (rect().contains(mapFromGlobal(global).toPoint()))
            return false;
    }
    return true;
}

// fit() is called as well because expand() returns early when the column is already open, and the
// bar would then not appear.
void GlobeLayerColumn::scrolled()
{
    m_hovering = true;
    expand();
    fit();
}

bool GlobeLayerColumn::extrasShown() const
{
    return m_state.largeScreen || m_moreWanted || m_state.timelineShown;
}

// Starts no delayed fold itself: a column opened without the pointer, say by a key on a chip,
// stays open until a leave, a press outside or collapse().
void GlobeLayerColumn::expand()
{
    m_collapseTimer.reset();
    // The flag pairs each installation with one removal in fold() or the destructor.
    if (!m_watchingPresses) {
        // A press anywhere outside folds the open column.
        qApp->installEventFilter(this);
        m_watchingPresses = true;
    }
    // At 1 with the animation running, a fold may just have begun, so the early return also
    // requires that nothing runs.
    if (m_expansion >= 1 && m_animation->state() != QAbstractAnimation::Running)
        return;
    m_animation->stop();
    if (!m_animations) {
        setExpansion(1);
        return;
    }
    m_animation->setStartValue(m_expansion);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // The time shrinks with the way left to go: reopened at 0.25, the column takes 420 * 0.75 =
    // 315 ms.
    m_animation->setDuration(int(expandMs * (1 - m_expansion)));
    m_animation->start();
}

// Folds even while the pointer is over the column, unlike the delayed fold, which checks
// m_hovering.
void GlobeLayerColumn::collapse()
{
    m_collapseTimer.reset();
    fold();
}

void GlobeLayerColumn::collapseLater()
{
    // Restarted by every leave: a pointer back within the delay keeps it open.
    m_collapseTimer = m_clock.start(collapseDelay, [this] {
        if (!m_hovering)
            fold();
    });
}

// Leaves m_collapseTimer alone, because the timer's own callback calls this and a reset would
// destroy the timer while it runs. collapse() does the reset before coming here.
void GlobeLayerColumn::fold()
{
    // The watch ends as the fold begins, so presses during the animation do not start it again.
    if (m_watchingPresses) {
        qApp->removeEventFilter(this);
        m_watchingPresses = false;
    }
    m_animation->stop();
    if (!m_animations) {
        setExpansion(0);
        return;
    }
    m_animation->setStartValue(m_expansion);
    m_animation->setEndValue(0.0);
    m_animation->setEasingCurve(QEasingCurve::InCubic);
    // Shortened like the opening: a column only half open folds in 340 * 0.5 = 170 ms.
    m_animation->setDuration(int(collapseMs * m_expansion));
    m_animation->start();
}

void GlobeLayerColumn::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Set before expand() and fit(), since fit() reads it to decide on the bar.
    m_hovering = true;
    expand();
    fit();
}

void GlobeLayerColumn::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    collapseLater();
    // Takes the bar away at once, while the chips stay open until the delay has run out.
    fit();
}

void GlobeLayerColumn::wheelEvent(QWheelEvent *event)
{
    // A turn over the column stays with it: the globe under it does not zoom.
    event->accept();
}
