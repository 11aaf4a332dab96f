#pragma once

// The globe's layer column at the page's left edge: the own dives, dive
// sites and buddies switches with their sliders, the wish-list chip, the
// temperature layer with its mode and depth sliders, and the shortcuts to
// the timeline, the diver's species and the chats (on a small screen behind
// a "More" chip, unless the timeline shows). Collapsed it is a
// column of round icons; under the pointer, while its chips scroll, or once
// a control is used, it grows to show titles, captions and sliders; it folds
// back shortly after the pointer leaves (on the page's clock), and at once
// on a press anywhere outside it. Chips taller than the room scroll, with a
// slim bar beside them while the column is under the pointer.

#include "auth/sign_in_clock.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class GlobeActionChip;
class LayerUnit;
class QScrollArea;
class QScrollBar;
class QVariantAnimation;

class GlobeLayerColumn : public QWidget
{
    Q_OBJECT
public:
    static constexpr int expandMs = 420;
    static constexpr int collapseMs = 340;
    static constexpr std::chrono::milliseconds collapseDelay{160};
    static constexpr int spacing = 8;
    // The width of the chips' scroll bar.
    static constexpr int scrollBarWidth = 6;

    // What the controls show.
    struct State
    {
        QStringList activeLayers;
        QStringList skippedLayers;
        double density = 1.0;
        int ownBundle = 0;
        int otherBundle = 0;
        bool horizonOn = true;
        bool temperatureOn = false;
        int temperatureModeStop = 3;
        QString temperatureCaption;
        bool offersDepth = true;
        int depthStop = 0;
        QString depthLabel;
        bool timelineShown = false;
        // At least 1100 x 700: the shortcuts always show, without "More".
        bool largeScreen = false;
    };
    // What they do; each runs after the column has expanded.
    struct Actions
    {
        std::function<void(const QString &layer)> toggleLayer;
        std::function<void(double)> setDensity;
        std::function<void(double)> setOwnBundle;
        std::function<void(double)> setOtherBundle;
        std::function<void()> toggleHorizon;
        std::function<void()> toggleTemperature;
        std::function<void(double)> setTemperatureMode;
        std::function<void(double)> setTemperatureDepth;
        std::function<void()> toggleTimeline;
        std::function<void()> openSpecies;
        std::function<void()> openChat;
    };

    static constexpr int largeScreenWidth = 1100;
    static constexpr int largeScreenHeight = 700;

    // The delayed fold runs on clock.
    GlobeLayerColumn(Actions actions, SignInClock &clock, QWidget *parent = nullptr);
    ~GlobeLayerColumn() override;

    void setState(const State &state);
    // Off (the desktop asks for reduced motion): the column jumps open and shut.
    void setAnimationsEnabled(bool on) { m_animations = on; }
    double expansion() const { return m_expansion; }
    // Whether the pointer is over the column or its chips were scrolled since
    // it came: the column stays open while it is.
    bool hovering() const { return m_hovering; }
    // The chips' scroll bar: shown while they overflow and the column is hovered.
    QScrollBar &scrollBar() const { return *m_scrollBar; }
    // The most the column may be high; its chips scroll within. 0: no limit.
    void setMaxHeight(int height);
    // Whether the shortcuts show.
    bool extrasShown() const;
    GlobeActionChip &timelineChip() const { return *m_timeline; }
    GlobeActionChip &speciesChip() const { return *m_species; }
    GlobeActionChip &chatChip() const { return *m_chat; }
    GlobeActionChip &moreChip() const { return *m_more; }
    // Opens the column, stopping a delayed fold.
    void expand();
    // Folds the column at once.
    void collapse();

signals:
    // The column's size changed; the page places it again.
    void resized();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The fold 160 ms after the pointer left, unless it came back.
    void collapseLater();
    void fold();
    // The chips were scrolled by the person: the column opens and stays so.
    void scrolled();
    // Whether a press anywhere in the application lies outside the column.
    bool pressedOutside(QObject *watched, QEvent *event) const;
    void setExpansion(double t);
    void rebuild();
    // Sizes the column to its chips, within the most it may be high.
    void fit();
    // A control's action: the column opens first.
    template <typename... Args> std::function<void(Args...)> opening(std::function<void(Args...)> action);

    Actions m_actions;
    State m_state;
    double m_expansion = 0;
    bool m_animations = true;
    bool m_hovering = false;
    // Watching the application's presses while the column is open.
    bool m_watchingPresses = false;
    SignInClock &m_clock;
    QVariantAnimation *m_animation;
    std::unique_ptr<SignInClock::Timer> m_collapseTimer;
    QScrollArea *m_scroll;
    QScrollBar *m_scrollBar;
    QWidget *m_content;
    int m_maxHeight = 0;
    LayerUnit *m_own;
    LayerUnit *m_sites;
    LayerUnit *m_buddies;
    GlobeActionChip *m_horizon;
    LayerUnit *m_temperature;
    GlobeActionChip *m_timeline;
    GlobeActionChip *m_species;
    GlobeActionChip *m_chat;
    GlobeActionChip *m_more;
    bool m_moreWanted = false;
};
