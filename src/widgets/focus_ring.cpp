/*
 * Draws a focus outline from a transparent child widget laid over the whole owner. The overlay
 * filters the owner's events to follow its focus, size and new children, so the owner needs no
 * code of its own for the ring.
 */
#include "widgets/focus_ring.h"

#include <QEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace {

class FocusRingOverlay final : public QWidget
{
public:
    FocusRingOverlay(QWidget *owner, qreal radius, QColor colour)
        : QWidget(owner)
        , m_owner(owner)
        , m_radius(radius)
        , m_colour(colour)
    {
        setObjectName(QStringLiteral("focus-ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(owner->rect());
        setVisible(owner->hasFocus());
        // The filter only watches: the events still go on to the owner.
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_owner) {
            switch (event->type()) {
            case QEvent::FocusIn:
                setGeometry(m_owner->rect());
                // Siblings added or raised while the ring was hidden would otherwise cover it.
                raise();
                show();
                break;
            case QEvent::FocusOut:
                hide();
                break;
            case QEvent::Resize:
                setGeometry(m_owner->rect());
                break;
            case QEvent::ChildAdded:
                // A picture added later lies above the ring: the ring goes on top again.
                if (isVisible())
                    raise();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        // The 2 pixel pen is centred on its path, so an inset of 1 keeps the whole stroke inside:
        // at width 100 it covers 0 to 2 and 98 to 100.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_colour, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_radius, m_radius);
    }

private:
    QWidget *m_owner;
    qreal m_radius;
    QColor m_colour;
};

} // namespace

void installFocusRing(QWidget *owner, qreal radius, QColor colour)
{
    // The owner is the overlay's parent and deletes it; each call adds another ring.
    new FocusRingOverlay(owner, radius, colour);
}
