#pragma once

// The globe's layer column at the page's left edge: the own dives, dive
// sites and buddies switches with their sliders, the wish-list chip, the
// temperature layer with its mode and depth sliders, and the shortcuts to
// the timeline, the diver's species and the chats (on a small screen behind
// a "More" chip, unless the timeline shows). Collapsed it is a
// column of round icons; under the pointer, or once a control is used, it
// grows to show titles, captions and sliders, and it folds back shortly
// after the pointer leaves.

#include <QStringList>
#include <QWidget>

#include <functional>

class GlobeActionChip;
class LayerUnit;
class QScrollArea;
class QVariantAnimation;
class QTimer;

class GlobeLayerColumn : public QWidget
{
    Q_OBJECT
public:
    static constexpr int expandMs = 420;
    static constexpr int collapseMs = 340;
    static constexpr int collapseDelayMs = 160;
    static constexpr int spacing = 8;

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

    explicit GlobeLayerColumn(Actions actions, QWidget *parent = nullptr);

    void setState(const State &state);
    // Off (the desktop asks for reduced motion): the column jumps open and shut.
    void setAnimationsEnabled(bool on) { m_animations = on; }
    double expansion() const { return m_expansion; }
    // The most the column may be high; its chips scroll within. 0: no limit.
    void setMaxHeight(int height);
    // Whether the shortcuts show.
    bool extrasShown() const;
    GlobeActionChip &timelineChip() const { return *m_timeline; }
    GlobeActionChip &speciesChip() const { return *m_species; }
    GlobeActionChip &chatChip() const { return *m_chat; }
    GlobeActionChip &moreChip() const { return *m_more; }
    void expand();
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
    QVariantAnimation *m_animation;
    QTimer *m_collapseTimer;
    QScrollArea *m_scroll;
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
