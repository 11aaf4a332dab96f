#pragma once

// The round photo pin of a dive site or cluster on the flat map: the photo (a
// diver in the layer's colour without one) inside a ring of the layer's
// colour, gold for the wish list, and a count badge on clusters.

#include "api/globe_marker.h"

#include <QAbstractButton>
#include <QColor>

class RemotePhoto;

class SiteCell : public QAbstractButton
{
    Q_OBJECT
public:
    // The square every pin takes; its anchor is the middle.
    static constexpr int side = 104;
    // Inside of the ring, plain and selected or hovered.
    static constexpr int ringInner = 56;
    static constexpr int ringInnerEmphasised = 64;
    static constexpr int ringWidth = 3;
    static constexpr QRgb wishColour = 0xFFE8B86D;
    static constexpr QRgb wishSelectedColour = 0xFFFFD27A;
    static constexpr QRgb emptyPhotoColour = 0xFF163044;

    struct Look
    {
        QColor layerColour;
        bool selected = false;
        bool hovering = false;
        bool wishListed = false;
    };

    SiteCell(const GlobeMarker &marker, Look look, QWidget *parent = nullptr);

    const GlobeMarker &marker() const { return m_marker; }
    const Look &look() const { return m_look; }
    // A new marker or look for the same site and photo: the pin keeps its
    // photo and only draws again.
    void setMarker(const GlobeMarker &marker, Look look);
    // The colour the ring is drawn in.
    QColor ringColour() const;
    QRect ringRect() const;

    // "site-cell-" + site id + "-" + photo address, "none" without one.
    static QString keyOf(const GlobeMarker &marker);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void describe();

    GlobeMarker m_marker;
    Look m_look;
    RemotePhoto *m_photo;
};
