#pragma once

#include "theme/app_theme.h"

#include <QHash>
#include <QImage>
#include <QTimer>
#include <QWidget>

class QPainterPath;

// The photographic background behind the shell and the sign-in screen, with a
// gradient that suits the theme in effect. It lets every click through.
//
// Qt Widgets cannot blur what lies behind a widget, so glass panels paint
// their part of a blurred copy of this backdrop. The copy is made once per
// size, theme and sigma, never per frame: while the window is being resized
// the last copy is stretched, and a fresh one is made once the size settles.
class AtmosphereBackdrop : public QWidget
{
    Q_OBJECT
public:
    explicit AtmosphereBackdrop(QWidget *parent = nullptr);

    // Fills shape (in panel's coordinates) with the blurred backdrop that lies
    // behind it.
    void paintBlurredBehind(QPainter &painter, const QWidget *panel, const QPainterPath &shape, qreal sigma);

    // A screen whose first frame must not wait for the photo (the restored
    // shell) asks for it later: while no picture of its size and theme has
    // been made, the backdrop paints the theme's plain background under the
    // gradient, panels their fill without the blur, and the photo is made on
    // the next turn of the event loop, after the frame. Later sizes and themes
    // are drawn as usual.
    void setPhotoAfterFirstFrame(bool later);

    // The backdrop behind widget:    // The backdrop behind widget: an ancestor, or a direct child of an
    // ancestor (a backdrop laid under its siblings).
    static AtmosphereBackdrop *findFor(const QWidget *widget);

    // How many blurred copies were made so far.
    int blurCount() const { return m_blurCount; }

signals:
    // The picture changed (a new size or theme): panels repaint their part.
    void backdropChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Blurred
    {
        QImage image; // downscaled by factor
        qreal factor = 1;
        QSize size;
        Brightness brightness = Brightness::Light;
    };

    Brightness brightness() const;
    // The sharp picture for the current size and theme.
    const QImage &composed();
    const Blurred &blurred(qreal sigma);
    void settle();
    // Painting the plain background now and the photo after the frame.
    bool photoWaits() const;

    QImage m_composed;
    Brightness m_composedBrightness = Brightness::Light;
    QHash<int, Blurred> m_blurred; // by sigma in tenths
    QTimer m_settleTimer;
    int m_blurCount = 0;
    bool m_photoAfterFrame = false;
    bool m_photoQueued = false;
};
