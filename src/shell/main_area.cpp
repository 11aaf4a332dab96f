/*
 * Places the header, globe, logbook and selection panels of one card by hand, without a Qt layout.
 * The free functions turn breakpoint, size and mode into numbers. State changes go through
 * retarget, which works out where the globe's share of the height and the side slot's width should
 * end, and either jumps there or starts two animations. relayout then places the widgets from the
 * current values of those two, again on each animation step. Resizes and breakpoint changes jump,
 * while selection and mode changes may animate. The logbook page is created late, so code that
 * uses it checks for null first.
 */
#include "shell/main_area.h"

#include "data/checked_round.h"
#include "l10n/ui_copy.h"
#include "map/globe_selection.h"
#include "shell/globe_search.h"
#include "shell/globe_search_bar.h"
#include "shell/shell_destinations.h"
#include "theme/velko_surfaces.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// The theme's type scale: its medium title and its small headline.
constexpr int kTitleMediumPx = 16;
constexpr int kHeadlineSmallPx = 24;
constexpr int kTaglinePx = 14;
constexpr int kSearchBarHeight = 44;
constexpr double kGlobeWithControls = 232;
// Padding of the stacked header.
constexpr int kStackedSide = 16;
constexpr int kStackedTop = 12;
constexpr int kStackedBottom = 8;

// A heading squeezed beside the search bar ends in an ellipsis, not in the
// middle of a letter. The whole text stays the label's accessible name.
void elideToWidth(QLabel *label)
{
    // The accessible name is the source because text() may already hold a shortened form from an
    // earlier call, which could not grow back when the label widens.
    const QString text = label->accessibleName();
    const QString shown = QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, label->width());
    if (label->text() != shown)
        label->setText(shown);
    const QString tip = shown != text ? text : QString();
    if (label->toolTip() != tip)
        label->setToolTip(tip);
}

QFont titleFont(QFont font, bool isShort)
{
    font.setPixelSize(isShort ? kTitleMediumPx : kHeadlineSmallPx);
    font.setBold(true);
    return font;
}

QFont taglineFont(QFont font)
{
    font.setPixelSize(kTaglinePx);
    return font;
}

} // namespace

// Example: Expanded, 1200 by 800, no selection, no log mode gives available 1200 and a header of
// 124. The smaller of 1200 - 16 and 800 - 124 - 8 is 668, and twice 0.46 of it makes a search bar
// about 615 wide. The clamp holds half the width between 160 and 460, so searchWidth stays between
// 320 and 920 even when available is 0, and the caller has to fit it to the room there is.
MainAreaGeometry mainAreaGeometry(
    ShellBreakpoint breakpoint, int bezelWidth, int bezelHeight, bool hasSelection, bool logMode)
{
    MainAreaGeometry g;
    int reserved = 0;
    // 396 and 336 are what sidePanelWidth returns for an open panel, 16 + 380 and 16 + 320, so the
    // two functions have to change together. In Compact the panel lies below the globe and takes
    // no width.
    if (breakpoint != ShellBreakpoint::Compact && hasSelection)
        reserved = breakpoint == ShellBreakpoint::Expanded ? 396 : 336;
    g.available = std::max(0, bezelWidth - reserved);
    g.isShort = bezelHeight < 520;
    if (g.isShort)
        g.headerHeight = logMode ? 52 : 56;
    else
        g.headerHeight = logMode ? 80 : (breakpoint == ShellBreakpoint::Compact ? 120 : 124);
    const double c = std::min(std::max(0, g.available - 16), std::max(0, bezelHeight - g.headerHeight - 8));
    g.searchWidth = clampedRound<int>(2 * std::clamp(0.46 * c, 160.0, 460.0));
    g.stacked = breakpoint == ShellBreakpoint::Compact || g.isShort;
    return g;
}

// Examples: wide in log mode, an area of 600 gives 0.38 * 600 = 228. Compact in log mode gives
// 150. Compact with the panel open gives 232 at 600, 200 at 400 (half the area) and 250 at 1000 (a
// quarter). Otherwise the globe fills the area.
int globeSlotHeight(ShellBreakpoint breakpoint, int areaHeight, bool logMode, bool panelOpen)
{
    const bool wide = breakpoint != ShellBreakpoint::Compact;
    if (wide && logMode)
        return clampedRound<int>(std::clamp(0.38 * areaHeight, 160.0, 248.0));
    if (!wide && logMode)
        return clampedRound<int>(0.25 * areaHeight);
    // Above the selection panel the globe keeps its whole column of controls
    // (16 px down, five buttons, a margin), up to half the area.
    if (!wide && panelOpen)
        return clampedRound<int>(std::max(0.25 * areaHeight, std::min(kGlobeWithControls, 0.5 * areaHeight)));
    return areaHeight;
}

int sidePanelWidth(ShellBreakpoint breakpoint, bool panelOpen)
{
    if (!panelOpen || breakpoint == ShellBreakpoint::Compact)
        return 0;
    // The 16 is a margin beside the panel; relayout subtracts it again to get the width of the
    // panel itself.
    return 16 + (breakpoint == ShellBreakpoint::Expanded ? 380 : 320);
}

// Zero means no movement: retarget reads it as a jump and starts no animation.
int mainAreaDurationMs(bool animationsOn, bool logMode, bool panelOpen)
{
    if (!animationsOn)
        return 0;
    if (logMode)
        return 200;
    return panelOpen ? 380 : 320;
}

MainArea::MainArea(ShellDestinations &destinations, HttpKestrovaneApi &api, const Session &session,
    GlobeSelectionController &selection, GlobeSearchController &search, QWidget *parent)
    : GlassPanel(10, parent)
    , m_destinations(destinations)
    , m_api(api)
    , m_session(session)
    , m_selection(selection)
    , m_title(new QLabel(this))
    , m_tagline(new QLabel(this))
    , m_searchBar(new GlobeSearchBar(api, session, &selection, &search, this))
    , m_globeSlot(new QWidget(this))
    , m_sideSlot(new QWidget(this))
    , m_logbookTimer(new QTimer(this))
    , m_globeAnimation(new QVariantAnimation(this))
    , m_sideAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("shell-bezel"));
    setRadii(CornerRadii::all(28));
    setFillRole(&VelkoSurfaces::bezelFill);
    m_title->setObjectName(QStringLiteral("bezel-title"));
    m_tagline->setObjectName(QStringLiteral("bezel-tagline"));
    m_tagline->setFont(taglineFont(font()));

    m_globeSlot->setObjectName(QStringLiteral("globe-yield-slot"));
    // As a child of the slot the page is clipped to it and deleted with it. The globe and both
    // panels must exist before retranslate is called below, because its relayout uses them without
    // a null check.
    m_globe = destinations.createGlobePage(api, session, selection);
    m_globe->setParent(m_globeSlot);
    m_sideSlot->setObjectName(QStringLiteral("selection-side-slot"));
    m_sidePanel = destinations.createSelectionPanel(api, session, selection);
    m_sidePanel->setParent(m_sideSlot);
    // A second panel of the same kind instead of one that moves: relayout shows this one in
    // Compact and the other beside the globe.
    m_belowPanel = destinations.createSelectionPanel(api, session, selection);
    m_belowPanel->setParent(this);
    m_belowPanel->setObjectName(QStringLiteral("selection-below-panel"));

    m_logbookTimer->setSingleShot(true);
    m_logbookTimer->setInterval(200);
    connect(m_logbookTimer, &QTimer::timeout, this, [this] {
        m_logbookReady = true;
        relayout();
    });
    for (QVariantAnimation *animation : {m_globeAnimation, m_sideAnimation})
        animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_globeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_globeFraction = value.toDouble();
        relayout();
    });
    connect(m_sideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_sideWidth = value.toInt();
        relayout();
    });
    connect(&m_selection, &GlobeSelectionController::changed, this, [this] { retarget(true); });
    retranslate();
    applyColors();
    retarget(false);
}

void MainArea::setBreakpoint(ShellBreakpoint breakpoint)
{
    if (breakpoint == m_breakpoint)
        return;
    m_breakpoint = breakpoint;
    // No animation here: between Compact and the wider forms the panel changes from one widget to
    // another, so there is no path to move along.
    retarget(false);
}

void MainArea::setLogMode(bool logMode)
{
    if (logMode == m_logMode)
        return;
    m_logMode = logMode;
    // Comes before retarget, whose relayout reads m_logbook and m_logbookReady. On leaving log
    // mode a running timer is left alone; its timeout sets the flag, but relayout also asks for
    // m_logMode and keeps the page hidden.
    if (logMode)
        armLogbook();
    retarget(true);
}

void MainArea::setAnimationsEnabled(bool on)
{
    if (on == m_animations)
        return;
    m_animations = on;
    m_destinations.setGlobeAnimationsEnabled(m_globe, on);
    if (on)
        return;
    // A logbook still waiting for the globe to shrink shows now, and what is
    // moving arrives.
    m_logbookTimer->stop();
    m_logbookReady = true;
    // Stops both animations and puts the globe and the side slot at their targets.
    retarget(false);
}

void MainArea::scrollLogbookToTop()
{
    if (m_logbook)
        m_destinations.scrollLogbookToTop(m_logbook);
}

void MainArea::setSession(const Session &session)
{
    // Kept as well as passed on, so that a logbook built later starts with this session.
    m_session = session;
    m_searchBar->setSession(session);
    m_destinations.setGlobeSession(m_globe, session);
    m_destinations.setSelectionPanelSession(m_sidePanel, session);
    m_destinations.setSelectionPanelSession(m_belowPanel, session);
    if (m_logbook)
        m_destinations.setLogbookSession(m_logbook, session);
}

void MainArea::armLogbook()
{
    if (!m_logbook) {
        m_logbook = m_destinations.createLogbookPage(m_api, m_session, m_selection);
        m_logbook->setParent(this);
        m_logbook->setObjectName(
            m_logbook->objectName().isEmpty() ? QStringLiteral("logbook") : m_logbook->objectName());
    }
    // Building the list waits until the globe has started to shrink.
    m_logbookTimer->stop();
    // Reset on each entry, so a page that already exists also waits for the timer again. Without
    // animations it is ready at once and no timer runs.
    m_logbookReady = !m_animations;
    if (m_animations)
        m_logbookTimer->start();
}

// Must add up the same rows and gaps as the stacked branch of relayout, or the globe would overlap
// the header or leave a hole. Outside log mode a short header is 12 + title + 8 + 44 + 8, which is
// 72 plus the title's height.
int MainArea::headerHeight(const MainAreaGeometry &g) const
{
    if (!g.stacked)
        return g.headerHeight;
    // Measured with titleFont and not with m_title's own font, because retarget calls this before
    // relayout has given the label its new size.
    int height = kStackedTop + QFontMetrics(titleFont(font(), g.isShort)).height();
    if (!g.isShort)
        height += QFontMetrics(m_tagline->font()).height();
    if (!m_logMode)
        height += (g.isShort ? 8 : 12) + kSearchBarHeight;
    return height + kStackedBottom;
}

void MainArea::retarget(bool animate)
{
    const bool panelOpen = m_selection.hasSelection() && !m_logMode;
    const int duration = animate ? mainAreaDurationMs(m_animations, m_logMode, panelOpen) : 0;
    const MainAreaGeometry g = mainAreaGeometry(m_breakpoint, width(), height(), m_selection.hasSelection(), m_logMode);
    // At least 1, as it is the divisor of the next line and a small card may have no room below
    // its header.
    const int areaHeight = std::max(1, height() - headerHeight(g));
    const double globeTarget = double(globeSlotHeight(m_breakpoint, areaHeight, m_logMode, panelOpen)) / areaHeight;
    const int sideTarget = sidePanelWidth(m_breakpoint, panelOpen);
    // Stopped in both cases: after a jump, a step of an old run would overwrite the values set
    // here.
    m_globeAnimation->stop();
    m_sideAnimation->stop();
    if (duration == 0) {
        m_globeFraction = globeTarget;
        m_sideWidth = sideTarget;
    } else {
        m_globeAnimation->setDuration(duration);
        // Starting from the current value lets a change in mid-movement continue from where the
        // globe stands. Start and end share a type, double here and int for the side slot, as
        // QVariantAnimation needs to interpolate.
        m_globeAnimation->setStartValue(m_globeFraction);
        m_globeAnimation->setEndValue(globeTarget);
        m_globeAnimation->start();
        m_sideAnimation->setDuration(duration);
        m_sideAnimation->setStartValue(m_sideWidth);
        m_sideAnimation->setEndValue(sideTarget);
        m_sideAnimation->start();
    }
    relayout();
}

void MainArea::relayout()
{
    const int w = width();
    const int h = height();
    const bool panelOpen = m_selection.hasSelection() && !m_logMode;
    const MainAreaGeometry g = mainAreaGeometry(m_breakpoint, w, h, m_selection.hasSelection(), m_logMode);

    // Header.
    const QFont title = titleFont(font(), g.isShort);
    // relayout runs on each animation step, so the font is set only when it differs.
    if (m_title->font() != title)
        m_title->setFont(title);
    const int titleHeight = QFontMetrics(title).height();
    const int taglineHeight = g.isShort ? 0 : QFontMetrics(m_tagline->font()).height();
    m_searchBar->setVisible(!m_logMode);
    if (g.stacked) {
        const int textWidth = std::max(0, w - 2 * kStackedSide);
        m_title->setVisible(true);
        m_tagline->setVisible(!g.isShort);
        m_title->setGeometry(kStackedSide, kStackedTop, textWidth, titleHeight);
        m_tagline->setGeometry(kStackedSide, kStackedTop + titleHeight, textWidth, taglineHeight);
        // Never wider than the card, which a narrow window would ask for.
        const int searchWidth = std::min(g.searchWidth, textWidth);
        m_searchBar->setGeometry((w - searchWidth) / 2,
            kStackedTop + titleHeight + taglineHeight + (g.isShort ? 8 : 12), searchWidth, kSearchBarHeight);
    } else {
        const int a = g.available;
        // The upper bound is raised to at least 160 because std::clamp needs its bounds in order.
        // With a = 200 a width of 320 becomes 200; with a = 100 it becomes 160.
        const int value = a > 0 ? std::clamp(g.searchWidth, 160, std::max(a, 160)) : g.searchWidth;
        const int left = std::max(0, (a - value) / 2);
        // The heading gives way to the search bar rather than run under it.
        const bool showHeading = m_logMode || left > 148;
        m_title->setVisible(showHeading);
        m_tagline->setVisible(showHeading);
        // 36 is the left margin of 24 and a gap of 12 before the search bar; 48 is a margin of 24
        // on both sides. With a = 1200 and a bar of 615, left is 292 and the heading gets 256.
        const int headingWidth = std::max(0, m_logMode ? a - 48 : left - 36);
        // Beside the search bar the heading wraps onto a second line rather
        // than lose its end ("Dive sit…").
        for (QLabel *label : {m_title, m_tagline}) {
            // Wrapping and the full text have to be in place before heightForWidth below, since
            // the stacked form turns wrapping off and may leave a shortened text and a tooltip.
            label->setWordWrap(true);
            if (label->text() != label->accessibleName())
                label->setText(label->accessibleName());
            label->setToolTip(QString());
        }
        const int wrappedTitle = std::max(titleHeight, m_title->heightForWidth(headingWidth));
        const int wrappedTagline
            = taglineHeight > 0 ? std::max(taglineHeight, m_tagline->heightForWidth(headingWidth)) : 0;
        m_title->setGeometry(24, 16, headingWidth, wrappedTitle);
        m_tagline->setGeometry(24, 16 + wrappedTitle, headingWidth, wrappedTagline);
        m_searchBar->setGeometry(left, 16, value, kSearchBarHeight);
    }
    if (g.stacked) {
        for (QLabel *label : {m_title, m_tagline}) {
            // Runs after setGeometry, because elideToWidth measures against the label's current
            // width.
            label->setWordWrap(false);
            elideToWidth(label);
        }
    }

    // The area below the header.
    const int top = headerHeight(g);
    const int areaHeight = std::max(0, h - top);
    const int columnWidth = std::max(0, w - m_sideWidth);
    // The fraction is applied to the height of the moment, so 0.38 of an area of 600 gives 228.
    const int globeHeight = clampedRound<int>(m_globeFraction * areaHeight);
    m_globeSlot->setGeometry(0, top, columnWidth, globeHeight);
    m_globe->setGeometry(0, 0, columnWidth, globeHeight);
    m_globe->setVisible(globeHeight > 0);

    if (m_logbook) {
        // Both flags are needed: the timer may fire after log mode was left, and log mode starts
        // before the page is ready.
        const bool show = m_logMode && m_logbookReady;
        // Kept alive behind the globe: not painted, not clickable, out of the focus chain.
        if (show)
            m_logbook->setGeometry(0, top + globeHeight, columnWidth, std::max(0, areaHeight - globeHeight));
        m_logbook->setVisible(show);
    }

    const bool below = m_breakpoint == ShellBreakpoint::Compact && panelOpen;
    // The 24 is 8 above the panel and 16 below it. With an area of 600 and a globe of 232 the
    // panel is 344 high.
    if (below)
        m_belowPanel->setGeometry(
            12, top + globeHeight + 8, std::max(0, w - 24), std::max(0, areaHeight - globeHeight - 24));
    m_belowPanel->setVisible(below);

    m_sideSlot->setGeometry(columnWidth, top, m_sideWidth, areaHeight);
    m_sideSlot->setVisible(m_sideWidth > 0);
    // The panel keeps its full width while the slot opens around it, and
    // leaves at once when the selection goes, so the slot closes empty.
    const int panelWidth = std::max(0, sidePanelWidth(m_breakpoint, panelOpen) - 16);
    m_sidePanel->setGeometry(0, 0, panelWidth, std::max(0, areaHeight - 16));
    m_sidePanel->setVisible(panelWidth > 0);
}

void MainArea::resizeEvent(QResizeEvent *event)
{
    GlassPanel::resizeEvent(event);
    // The target share depends on the height, as some bounds are in pixels, so it is computed
    // anew. A resize therefore ends a running movement.
    retarget(false);
}

void MainArea::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    GlassPanel::changeEvent(event);
}

void MainArea::showEvent(QShowEvent *event)
{
    // Built before it was put under the window's theme.
    applyColors();
    GlassPanel::showEvent(event);
}

void MainArea::applyColors()
{
    // The labels take the colours the theme is heading to, not a step of its
    // transition.
    const VelkoSurfaces surfaces = VelkoSurfaces::target(this);
    setTextColor(m_title, surfaces.ink);
    setTextColor(m_tagline, surfaces.mutedInk);
}

void MainArea::retranslate()
{
    // Only the accessible names change here; relayout derives the visible texts from them,
    // shortened where needed.
    m_title->setAccessibleName(UiCopy::t("globeDiveSites"));
    m_tagline->setAccessibleName(UiCopy::t("globeTagline"));
    relayout();
}
