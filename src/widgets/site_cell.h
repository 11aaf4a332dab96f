#pragma once

// The round photo pin of a dive site or cluster, as the pin layers paint it:
// the site's photo (a diver on a dark disc without one) in a white ring, a
// golden one for the wish list, a count badge in the layer's colour on a
// cluster, and a pulsing cyan glow around the picked site.
//
// Pins are painted, never widgets: a layer holds a SiteCell value per marker,
// draws every cell that is not picked from a picture cached per look
// (SiteCellPictures), and draws only the picked one afresh on each tick of
// its one SiteCellPulse. Thousands of pins so cost a picture copy each.

#include "api/globe_marker.h"
#include "auth/sign_in_clock.h"

#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointF>

#include <memory>

class QPainter;
class RemotePhotoChain;

class SiteCell
{
public:
    // The square of a cell; the pin stands in its middle.
    static constexpr int side = 104;
    static constexpr int photoDiameter = 56;
    static constexpr int photoDiameterEmphasised = 64;
    static constexpr double ringWidth = 2.5;
    static constexpr double wishRingWidth = 3.4;
    static constexpr QRgb selectionCyan = 0xFF2EE6FF;
    static constexpr QRgb plainRing = 0xFFF4FBFF;
    static constexpr QRgb wishColour = 0xFFE8B86D;
    static constexpr QRgb wishSelectedColour = 0xFFFFD27A;
    static constexpr QRgb fallbackGround = 0xFF163044;
    // Where the glow of a picked cell rests after its pulse.
    static constexpr double restGlow = 0.55;
    // The badge's right and bottom edges lie this far inside the square.
    static constexpr int badgeInset = 18;

    SiteCell(GlobeMarker marker, QColor colour, bool selected, bool hovered, bool wished);

    const GlobeMarker &marker() const { return m_marker; }
    QColor colour() const { return m_colour; }
    bool selected() const { return m_selected; }
    bool hovered() const { return m_hovered; }
    // On the wish list, or a pin of the wish-list layer itself.
    bool wishListed() const;
    bool hasPhoto() const;

    int diameter() const;
    double ringWidthNow() const;
    QColor ringColour() const;
    bool showsBadge() const { return m_marker->clustered > 1; }

    // "site-cell-" + site id + "-" + photo address, "none" without one.
    QString key() const;
    static QString keyOf(const GlobeMarker &marker);
    // "site-cell-horizon-ring" on a wish-list cell, else "site-cell-plain-ring".
    QString ringKey() const;
    // The cluster's display name; the layer's name; name and layer joined
    // by " · "; and what a screen reader says: name, layer and the dive
    // count followed by " duiken".
    QString name() const;
    QString layerName() const;
    QString toolTip() const;
    QString accessibleText() const;

    // The ring's circle and the badge (when shown) in the square; a point
    // there belongs to the cell.
    QRectF ringRect() const;
    QRectF badgeRect() const;
    bool hits(QPointF inSquare) const;

    // Paints the cell in the square at topLeft: the glow at level glow (only
    // when picked), the ring, the photo or the fallback, the badge.
    void paint(QPainter &painter, QPointF topLeft, const QImage *photo, double glow) const;
    // The picture of everything but the glow, for the cache.
    QString lookKey(const QImage *photo) const;

private:
    GlobeMarker m_marker;
    QColor m_colour;
    bool m_selected;
    bool m_hovered;
    bool m_wished;
};

// The glow level of the picked cell: six sweeps of 1400 ms from 0 to 1 and
// back (8.4 s), then 500 ms easing out to 0.55, where it rests. Not picked:
// 0 at once. With animations off a picked cell rests at 0.55 from the start.
// Frames run on the clock while it moves.
class SiteCellPulse : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds sweep{1400};
    static constexpr int sweeps = 6;
    static constexpr std::chrono::milliseconds settle{500};
    static constexpr std::chrono::milliseconds frameInterval{16};

    explicit SiteCellPulse(SignInClock &clock, QObject *parent = nullptr);

    void setAnimationsEnabled(bool on);
    // The picked cell's key, or an empty one; a new key starts the pulse
    // anew, an empty one stops it.
    void setSelectedKey(const QString &key);
    const QString &selectedKey() const { return m_key; }

    double level() const;
    // Whether frames are still running.
    bool running() const { return m_frame != nullptr; }

signals:
    void ticked();

private:
    void scheduleFrame();

    SignInClock &m_clock;
    QString m_key;
    bool m_animations = true;
    std::chrono::milliseconds m_start{};
    std::unique_ptr<SignInClock::Timer> m_frame;
};

// Photos of the cells by address, decoded at pin size through the shared
// photo chain, and the pictures of cells by look.
class SiteCellPictures : public QObject
{
    Q_OBJECT
public:
    explicit SiteCellPictures(QObject *parent = nullptr);

    // The photo of an address once it has loaded, else nullptr (asked for
    // on the first call).
    const QImage *photo(const QString &url);
    // The cell without its glow, drawn once per look at the screen's pixel
    // ratio, covering the whole square.
    const QPixmap &picture(const SiteCell &cell, qreal pixelRatio);
    // Whether the photo of an address has loaded or failed for good.
    bool photoSettled(const QString &url) const;
    // Pictures drawn since made (tests and benchmarks).
    int picturesDrawn() const { return m_drawn; }

signals:
    // A photo arrived: the pins that show it look different now.
    void photoArrived();

private:
    QHash<QString, RemotePhotoChain *> m_photos;
    QCache<QString, QPixmap> m_pictures;
    QPixmap m_scratch;
    int m_drawn = 0;
};
