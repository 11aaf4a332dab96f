/*
 * Draws a three-quarter ring whose angle comes from an endless animation, started by the show
 * event and stopped by the hide event, so a hidden spinner asks for no repaints.
 */
#include "widgets/busy_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

BusySpinner::BusySpinner(int side, qreal penWidth, QColor colour, QWidget *parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
    , m_penWidth(penWidth)
    , m_colour(colour)
{
    setFixedSize(side, side);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toDouble();
        update();
    });
}

void BusySpinner::showEvent(QShowEvent *)
{
    m_turn->start();
}

void BusySpinner::hideEvent(QHideEvent *)
{
    m_turn->stop();
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_colour, m_penWidth, Qt::SolidLine, Qt::RoundCap));
    // The ring sits inside the square with half a pixel to spare beyond its pen.
    const qreal inset = m_penWidth / 2 + 0.5;
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise when positive, so the
    // minus turns the ring clockwise: at 90 degrees the arc starts at -1440, six o'clock.
    painter.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), int(-m_angle * 16), 270 * 16);
}
