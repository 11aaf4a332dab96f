#pragma once

#include <QAbstractItemDelegate>
#include <QImage>
#include <QLinearGradient>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractItemView;
class QAbstractScrollArea;
class QMouseEvent;
class FadeMaskEffect;

// Where rows fade under a translucent header that floats over the top of a
// scrolling list. Positions are lines of the scroll area's viewport, from its
// top edge: above transparentAt a row is invisible, from there to opaqueAt it
// fades in along five stops, below it is untouched; above passThroughAt a
// row takes no input, which reaches the header instead.
struct FadeZone
{
    double transparentAt = 0;
    double fadeExtent = 116; // opaqueAt − transparentAt
    double passThroughAt = 116;

    static FadeZone between(double transparentAt, double opaqueAt = 116, double passThroughAt = 116)
    {
        return {transparentAt, opaqueAt - transparentAt, passThroughAt};
    }
    double opaqueAt() const { return transparentAt + fadeExtent; }
    // Whether a row whose top lies at top, height high, is painted through the mask.
    bool masks(double top, double height) const { return fadeExtent > 0 && height > 0 && top < opaqueAt(); }
    // Whether input at y (in the row, whose top lies at top) passes through the row.
    bool passesThrough(double top, double y) const { return top + y < passThroughAt; }
    // The mask in the coordinates of a row whose top lies at top: clear above
    // the zone, five stops through it, opaque below.
    QLinearGradient gradient(double top) const;
    // Multiplies the alpha of what is painted on image (a row whose top lies
    // at top, drawn from the image's top edge) by the mask.
    void mask(QImage &image, double top) const;
};

// A row of a scroll area, wrapped: while it lies in the header's zone it
// fades out towards the top, and input above the pass-through line goes to
// what lies behind the list (the header). Outside any scroll area, or below
// the zone, it paints plainly and takes input everywhere.
//
// While scrolling, only rows inside the zone or entering it are repainted;
// a row keeps listening to its scroll area only while it is shown.
//
// The wrapped widgets paint their own backgrounds: Qt does not paint what
// lies behind a widget it takes for opaque (autoFillBackground with an opaque
// colour, WA_OpaquePaintEvent), so under a faded opaque child the list's own
// background would be missing.
class FadeUnderHeader : public QWidget
{
    Q_OBJECT
public:
    FadeUnderHeader(QWidget *child, double transparentAt, double opaqueAt = 116, double passThroughAt = 116,
        QWidget *parent = nullptr);
    ~FadeUnderHeader() override;

    QWidget *child() const { return m_child; }
    const FadeZone &zone() const { return m_zone; }
    // Changing where the fade starts or ends repaints; the pass-through line
    // only decides where input goes.
    void setTransparentAt(double transparentAt);
    void setOpaqueAt(double opaqueAt);
    void setPassThroughAt(double passThroughAt);

    // The row's top in its viewport; none outside a scroll area.
    std::optional<double> topInViewport() const;
    // Whether the row follows a scroll area's position now.
    bool isListening() const { return bool(m_scrollConnection); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class FadeMaskEffect;
    QWidget *viewport() const;
    QAbstractScrollArea *scrollArea() const;
    void attach();
    void detach();
    void onScroll(int pixels);
    void rememberPaint();
    void watch(QObject *object);
    bool passMouseThrough(QWidget *receiver, QMouseEvent *event);

    QWidget *m_child = nullptr;
    FadeZone m_zone;
    FadeMaskEffect *m_effect = nullptr;
    QPointer<QAbstractScrollArea> m_area;
    QMetaObject::Connection m_scrollConnection;
    std::optional<double> m_lastTop;
    int m_lastPixels = 0;
    QPointer<QWidget> m_forwardTo; // what takes a pressed button's events behind the list
};

// The same fade for the rows of a list view, which recycles its rows: a
// delegate that paints each row of the delegate it wraps, through the mask
// while the row lies in the zone. While the view scrolls it repaints only the
// zone, and the view's viewport takes no input above the pass-through line.
class FadeUnderHeaderDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    FadeUnderHeaderDelegate(QAbstractItemView *view, QAbstractItemDelegate *inner, FadeZone zone);

    const FadeZone &zone() const { return m_zone; }
    void setZone(FadeZone zone);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    // A widget set on a row (QAbstractItemView::setIndexWidget) is placed by
    // the wrapped delegate, else it takes the whole row, wherever the layout
    // moves it.
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QAbstractItemView> m_view;
    QPointer<QWidget> m_viewport;
    QPointer<QAbstractItemDelegate> m_inner;
    FadeZone m_zone;
    mutable QImage m_layer; // reused from row to row and frame to frame
    QPointer<QWidget> m_forwardTo; // what takes a pressed button's events behind the list
};
