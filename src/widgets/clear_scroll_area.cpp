#include "widgets/clear_scroll_area.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace {

// A plain wheel's turn on a strip moves it sideways: Qt gives a vertical
// turn to the vertical bar, which a strip does not have, so the strip would
// stay put and the page under it would scroll instead.
class StripWheel final : public QObject
{
public:
    explicit StripWheel(QScrollArea *area)
        : QObject(area)
        , m_area(area)
    { }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint angle = wheel->angleDelta();
        // A horizontal wheel or a sideways swipe: Qt's own handling.
        if (angle.y() == 0 || std::abs(angle.x()) > std::abs(angle.y()))
            return false;
        QScrollBar *bar = m_area->horizontalScrollBar();
        const QPoint pixels = wheel->pixelDelta();
        const int step = pixels.y() != 0 ? pixels.y() : angle.y() * bar->singleStep() * 3 / 120;
        // At its end the strip lets the wheel go on to the page.
        if (step == 0 || (step > 0 && bar->value() <= bar->minimum()) || (step < 0 && bar->value() >= bar->maximum()))
            return false;
        bar->setValue(bar->value() - step);
        wheel->accept();
        return true;
    }

private:
    QScrollArea *m_area;
};

} // namespace

QScrollArea *clearScrollArea(Qt::Orientation scrolls, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    if (scrolls == Qt::Vertical)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->installEventFilter(new StripWheel(scroll));
    }
    // The area, its viewport and the rows set in it (which the area gives a
    // filled background) are clear; the scroll bars, which sit in containers
    // of their own, keep the style's look.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QWidget#qt_scrollarea_viewport, "
                                         "QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }"));
    return scroll;
}
