#pragma once

// A small widget's look kept as a picture, drawn again only when what it
// shows, its size or the pixel ratio of the device changes, and blitted in
// every other paint. Controls that sit over a map are painted again with
// every frame of a drag; a blit costs far less than laying out their text
// and stroking their antialiased outlines each time.

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <utility>

class CachedLook
{
public:
    // Draws the look that key names over the widget's rectangle. draw paints
    // it afresh, in the widget's coordinates onto a transparent picture, when
    // the key, the widget's size or the device's pixel ratio differ from the
    // kept picture's.
    template <typename Draw> void paint(QPainter &painter, const QWidget &widget, const QString &key, Draw &&draw)
    {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : widget.devicePixelRatioF();
        const QSize size = widget.size();
        if (size.isEmpty())
            return;
        painter.drawPixmap(0, 0, picture(key, size, ratio, std::forward<Draw>(draw)));
    }

    // The kept picture of key at size (in device-independent pixels) and
    // ratio, drawn afresh by draw onto a transparent picture when any of the
    // three changed.
    template <typename Draw> const QPixmap &picture(const QString &key, QSize size, qreal ratio, Draw &&draw)
    {
        if (m_picture.isNull() || m_key != key || m_size != size || m_ratio != ratio) {
            m_picture = QPixmap(size * ratio);
            m_picture.setDevicePixelRatio(ratio);
            m_picture.fill(Qt::transparent);
            QPainter look(&m_picture);
            draw(look);
            m_key = key;
            m_size = size;
            m_ratio = ratio;
        }
        return m_picture;
    }

private:
    QPixmap m_picture;
    QString m_key;
    QSize m_size;
    qreal m_ratio = 0;
};
