#pragma once

// Photos on the web (public pages, remote sites) and round avatars from an
// address. They are fetched without request headers through the one loader
// of outside pictures; only the API's own media go through the byte cache.

#include "widgets/image_decode.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

// Steps through the fallback addresses of a remote photo until one loads:
// each candidate first decoded at the asked width (when there is one), then
// at its own size, then the next candidate. Shared by the widgets and by
// painted rows.
class RemotePhotoChain : public QObject
{
    Q_OBJECT
public:
    struct Attempt
    {
        QString url;
        bool decodeWidth = false;
        friend bool operator==(const Attempt &, const Attempt &) = default;
    };

    RemotePhotoChain(const std::optional<QString> &url, std::optional<int> cacheWidth, QObject *parent = nullptr);

    // The picture that loaded, or a null image.
    const QImage &picture() const { return m_picture; }
    // Every candidate failed, or there was none.
    bool exhausted() const { return m_exhausted; }
    // The key of the image being shown: candidate + "-" + "true" or "false".
    QString currentKey() const;
    const QList<Attempt> &attempts() const { return m_attempts; }

signals:
    // A picture arrived or the last candidate failed.
    void changed();

private:
    void show(qsizetype index, bool withWidth);

    QStringList m_candidates;
    std::optional<int> m_cacheWidth;
    qsizetype m_index = 0;
    bool m_withWidth = false;
    QImage m_picture;
    bool m_exhausted = false;
    QList<Attempt> m_attempts;
};

// A remote photo covering its area, with the fallback widget in its place
// while it loads and when nothing loads.
class RemotePhoto : public QWidget
{
    Q_OBJECT
public:
    // cacheWidth: decode the picture this many pixels wide. fallback may be
    // nullptr (an empty area); the photo takes it over.
    RemotePhoto(const std::optional<QString> &url, std::optional<int> cacheWidth, QWidget *fallback = nullptr,
        QWidget *parent = nullptr);

    const RemotePhotoChain &chain() const { return *m_chain; }
    bool hasPicture() const { return !m_picture.isNull(); }
    QWidget *fallback() const { return m_fallback; }
    // Clips the picture to rounded corners.
    void setCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    RemotePhotoChain *m_chain;
    QPointer<QWidget> m_fallback;
    CoverPicture m_picture;
    qreal m_radius = 0;
};

// A round avatar of radius 18 (36 across) in the background colour: the
// picture at url when it loads, else the Material icon.
class RemoteCirclePhoto : public QWidget
{
    Q_OBJECT
public:
    RemoteCirclePhoto(QColor background, char16_t icon, const std::optional<QString> &url, QWidget *parent = nullptr);

    bool hasPicture() const { return !m_picture.isNull(); }
    bool showsIcon() const { return m_showIcon; }

    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
    char16_t m_icon;
    bool m_showIcon = true;
    CoverPicture m_picture;
};

QWidget *remoteCirclePhoto(
    QColor background, char16_t icon, const std::optional<QString> &url, QWidget *parent = nullptr);
