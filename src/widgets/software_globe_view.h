#pragma once

// The 3-D globe drawn in software: an orthographic Earth sampled through a
// lookup table (map/globe_projection.h), with the items as painted pins.
// Nothing on it is a child widget, so thousands of pins cost one paint.

#include "map/globe_projection.h"
#include "map/globe_view.h"
#include "widgets/map_pin_focus.h"
#include "widgets/site_cell.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QVariantAnimation;
class RemotePhotoChain;
class SoftwareGlobeView;

// The view's GlobeView: what the globe page and the loaders talk to.
class SoftwareGlobeController : public GlobeView
{
    Q_OBJECT
public:
    explicit SoftwareGlobeController(SoftwareGlobeView *view);

    void replaceItems(const QList<GlobeItem> &items) override;
    void setZoom(double zoom, bool animate) override;
    void turnTo(LatLng position, bool animate, std::optional<int> ms = std::nullopt,
        std::optional<QEasingCurve> curve = std::nullopt) override;
    double zoom() const override;
    LatLng center() const override;
    void startSpin(double speed) override;
    void stopSpin() override;
    void resetPan() override;

private:
    SoftwareGlobeView *m_view;
};

class SoftwareGlobeView : public QWidget, public PinFocusHost
{
    Q_OBJECT
public:
    // Turns and zooms without a duration of their own.
    static constexpr int defaultTurnMs = 380;
    static constexpr int zoomMs = 300;
    // Round photo of a pin, normal and hovered or selected, and its ring:
    // the pins are the flat map's site cells (widgets/site_cell.h).
    static constexpr int pinPhoto = SiteCell::photoDiameter;
    static constexpr int pinPhotoEmphasised = SiteCell::photoDiameterEmphasised;
    static constexpr int pinRing = 3;

    // texture: an equirectangular Earth; a null image takes the built-in one.
    explicit SoftwareGlobeView(QWidget *parent = nullptr, QImage texture = {});
    ~SoftwareGlobeView() override;

    // The built-in Earth, read in place from the program's own pixels
    // (widgets/earth_texture_pixels.cpp): nothing is decoded or copied.
    static QImage earthTexture();

    // A view whose first frame must not wait for the Earth (the home page's
    // globe in the start's first frame) asks for it later: its first frame
    // shows the disc in the colour of the Earth's sea, with the pins, and the Earth
    // is laid out and drawn on the next turn of the event loop, after that
    // frame. Later frames are drawn as usual.
    void setEarthAfterFirstFrame(bool later);

    GlobeView &controller() { return m_controller; }

    // Off (the desktop asks for reduced motion): turns and zooms jump.
    void setAnimationsEnabled(bool on);
    bool animationsEnabled() const { return m_animations; }

    void replaceItems(const QList<GlobeItem> &items);
    void setZoom(double zoom, bool animate);
    void turnTo(LatLng position, bool animate, std::optional<int> ms, std::optional<QEasingCurve> curve);
    double zoom() const { return m_zoom; }
    LatLng center() const { return m_centre; }
    void startSpin(double speed);
    void stopSpin();
    bool spinning() const { return m_spinTimer.isActive(); }
    void resetPan();

    GlobeProjection projection() const;
    // The globe's radius at zoom 0 as a share of the view's shorter side
    // (GlobeProjection::baseRadiusShare unless set).
    void setRadiusShare(double share);
    double radiusShare() const { return m_radiusShare; }
    // Where the pin of an item stands on the view, when it shows.
    std::optional<QPointF> itemPosition(const QString &id) const;
    // The topmost pin under a point, else an empty id.
    QString itemAt(QPointF point) const;
    QString hoveredItem() const { return m_hovered; }
    int itemCount() const { return int(m_items.size()); }
    // Pins drawn by the last frame that laid them out again.
    int pinsDrawn() const { return m_pinsDrawn; }

    // One frame into painter (the view's own paint, and the benchmark's).
    void paintFrame(QPainter &painter);

    // While the view moves, a frame whose painter writes plainly into a
    // picture of 32-bit pixels (the window's backing store) is drawn straight
    // into it rather than through the still picture, which the next frame
    // would replace anyway. On by default; off, every frame goes through the
    // still picture.
    void setDirectFrames(bool on) { m_directFrames = on; }
    bool lastFrameDirect() const { return m_lastFrameDirect; }

    // The keyboard's walk over the pins that show (PinFocusHost).
    QList<FocusablePin> focusablePins() const override;
    std::optional<QString> focusedPinKey() const override { return m_keys.focused(); }
    void activatePin(const QString &key) override;

signals:
    // Escape on the globe: the diver lets the selection go.
    void selectionDismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A pin's picture, with the runs of each of its rows that show at all and
    // the runs that hide whatever lies below.
    struct PinPicture
    {
        struct Run
        {
            int from = 0;
            int to = 0; // past the last pixel
        };
        QImage image;
        std::vector<Run> visible;
        std::vector<Run> opaque;
        // A cluster's count badge, drawn after every pin so that no pin
        // covers it, and left out where a badge above it would overlap it.
        std::shared_ptr<const PinPicture> badge;
        QPoint badgeAt; // in the pin's picture
    };
    struct Placed
    {
        GlobeItem item;
        GlobePoint point;
        // The picture last drawn for it, and for which look.
        std::shared_ptr<const PinPicture> picture;
        bool pictureEmphasised = false;
        quint64 pictureGeneration = 0;
    };
    // What the still picture was composed for: while it holds, a frame is
    // the still picture and the hovered or selected pins above it.
    struct StillKey
    {
        QSize size;
        double zoom = 0;
        LatLng centre;
        QPointF pan;
        QString hovered;
        quint64 generation = 0;
        bool operator==(const StillKey &) const = default;
    };
    // A pin that shows in this frame, bottom to top.
    struct Shown
    {
        int index = 0;
        QPointF at;
    };

    void applyZoom(double zoom);
    void setCentre(LatLng centre);
    void stopTurn();
    std::vector<Shown> shownPins(const GlobeProjection &view) const;
    const PinPicture &pinPicture(Placed &placed, bool emphasised);
    std::shared_ptr<const PinPicture> drawPin(const Placed &placed, bool emphasised);
    // The site cell an item's pin is drawn as.
    static SiteCell cellOf(const GlobeItem &item, bool hovered, bool withBadge = true);
    std::shared_ptr<const PinPicture> drawTemperature(const GlobeTempLook &look);
    static PinPicture pictureOf(QImage image);
    // Pixels to draw into: the still picture, or the painter's own picture
    // at the view's top left.
    struct Canvas
    {
        quint32 *pixels = nullptr;
        qsizetype stride = 0; // in pixels
        bool still = true;
    };
    // The painter's picture as a canvas, when a frame may be drawn straight
    // into it: raster, 32-bit pixels, no scaling, and the whole view inside
    // what the painter may change.
    std::optional<Canvas> directCanvas(QPainter &painter) const;
    // The still picture at the view's size (cleared when the size changed).
    void prepareStill();
    Canvas stillCanvas();
    // The Earth and the pins neither hovered nor selected, into canvas; the
    // still picture keeps its layout either way.
    void compose(const GlobeProjection &view, const Canvas &canvas);
    void sampleEarth(const Canvas &canvas);
    // The disc in one colour, for a frame that does not wait for the Earth.
    void paintPlainDisc(const GlobeProjection &view);
    // Anything a pin's look depends on changed: the still picture goes.
    void restyle();
    const QImage *photoFor(const QString &url);
    void setHovered(const QString &id);
    void buildRim(const GlobeProjection &view);

    SoftwareGlobeController m_controller;
    QImage m_texture;
    GlobeTextureLookup m_lookup;
    // The Earth and the pins that are neither hovered nor selected.
    QImage m_still;
    std::optional<StillKey> m_stillKey;
    // The view of the last frame, still picture or not: a frame of another
    // view is one of a move.
    struct ViewKey
    {
        QSize size;
        double zoom = 0;
        LatLng centre;
        QPointF pan;
        bool operator==(const ViewKey &) const = default;
    };
    std::optional<ViewKey> m_lastView;
    double m_radiusShare = GlobeProjection::baseRadiusShare;
    bool m_directFrames = true;
    bool m_lastFrameDirect = false;
    quint64 m_generation = 1;
    // Bumped when a pin's picture may look different: a photo came, the font changed.
    quint64 m_lookGeneration = 1;
    // The part of m_still that holds anything, and the pins drawn on top of it.
    QRect m_stillRect;
    std::vector<Shown> m_onTop;
    std::vector<QRect> m_stillPins;
    QRect m_discRect;
    struct RimPixel
    {
        int y = 0;
        int x = 0;
        quint8 alpha = 0;
        bool outside = false;
        quint32 glow = 0; // the air's colour at alpha, premultiplied
    };
    std::vector<RimPixel> m_rim;
    bool m_animations = true;
    bool m_earthWaits = false;
    bool m_earthQueued = false;
    double m_zoom = 0;
    LatLng m_centre;
    QPointF m_pan;
    std::vector<Placed> m_items; // in draw order
    QHash<QString, int> m_byId;
    QHash<QString, std::shared_ptr<const PinPicture>> m_pins;
    QHash<QString, RemotePhotoChain *> m_photos;
    std::vector<quint64> m_cover;
    QString m_hovered;
    int m_pinsDrawn = 0;
    PinKeyboard m_keys;
    // The glow of the picked pin, drawn afresh over the still picture on its ticks.
    SiteCellPulse *m_pulse;

    QPointer<QVariantAnimation> m_zoomAnimation;
    QPointer<QVariantAnimation> m_turnAnimation;
    QTimer m_spinTimer;
    QElapsedTimer m_spinClock;
    double m_spinSpeed = 0;

    bool m_pressed = false;
    bool m_dragging = false;
    bool m_panning = false;
    QPointF m_pressPos;
    LatLng m_pressCentre;
    QPointF m_pressPan;
};
