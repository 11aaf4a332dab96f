#pragma once

// The small stateless photo pin of the trip maps: a photo (bytes already in
// memory win over an address), or an icon on a light disc, in a ring, with a
// cyan halo while picked. The view is (size + 16) square with the pin in its
// middle.

#include "widgets/image_decode.h"

#include <QByteArray>
#include <QColor>
#include <QWidget>

#include <optional>

class RemotePhoto;

class CompactGlobePin : public QWidget
{
    Q_OBJECT
public:
    static constexpr QRgb selectionCyan = 0xFF2EE6FF;
    static constexpr QRgb lightGround = 0xFFF4FBFF;

    // What the disc shows.
    enum class Shows { Bytes, RemotePhoto, Fallback };

    CompactGlobePin(std::optional<QString> photoUrl, std::optional<QByteArray> photoBytes, bool selected, double size,
        QColor accent, char16_t fallbackIcon, QWidget *parent = nullptr);

    Shows shows() const { return m_shows; }
    // A photo is shown or asked for: bytes that are not empty, or an address
    // that is not blank.
    bool hasPhoto() const { return m_shows != Shows::Fallback; }
    double ringWidth() const { return m_selected ? 3.0 : 2.4; }
    QColor ringColour() const;
    // The remote photo while one is asked for, else nullptr.
    RemotePhoto *remotePhoto() const { return m_remote; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF photoRect() const;

    bool m_selected;
    double m_size;
    QColor m_accent;
    char16_t m_icon;
    Shows m_shows = Shows::Fallback;
    CoverPicture m_bytes;
    RemotePhoto *m_remote = nullptr;
};
