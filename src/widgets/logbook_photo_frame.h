#pragma once

// The framed card of the logbook rows: a glass panel, or the row's photo
// under a dark shade with white text. The photo of an API content address
// comes through the media byte cache ("thumb"); any other address, or a
// fetch that fails, is loaded as a remote photo.

#include "theme/velko_surfaces.h"
#include "widgets/image_decode.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class GlassPanel;
class HttpKestrovaneApi;
class RemotePhoto;
class RemotePhotoChain;

inline constexpr qreal kLogbookFrameRadius = 14;

// The media id of an API content address ("/media/<id>/content"), if it is one.
std::optional<QString> logbookPhotoMediaId(const QString &photoUrl);

// The photo of one address, loaded once: the bytes of the "thumb" variant,
// or, failing that, the address itself as a remote photo (only when asked to
// load it; the frame widget shows a RemotePhoto instead).
class LogbookPhotoSource : public QObject
{
    Q_OBJECT
public:
    LogbookPhotoSource(const std::optional<QString> &photoUrl, HttpKestrovaneApi &api,
        const std::optional<QString> &accessToken, bool loadRemote, QObject *parent = nullptr);
    // A source over bytes the caller already holds (nothing is fetched).
    LogbookPhotoSource(const QString &photoUrl, QByteArray bytes, HttpKestrovaneApi &api, QObject *parent = nullptr);

    const std::optional<QString> &photoUrl() const { return m_photoUrl; }
    // The frame shows its photo look: bytes arrived, or the fetch failed and
    // the address itself is shown.
    bool hasPhoto() const { return !m_bytes.isEmpty() || m_failed; }
    bool failed() const { return m_failed; }
    const QByteArray &bytes() const { return m_bytes; }

    // The photo to draw over a box of that many device pixels: decoded from
    // the bytes at that size (again only for a larger box), or the remote
    // photo once it loaded. Null while there is none.
    const CoverPicture &pictureFor(QSize devicePixels);

signals:
    void changed();

private:
    QCoro::Task<void> load(QString mediaId, QString token);
    void fail();

    std::optional<QString> m_photoUrl;
    HttpKestrovaneApi &m_api;
    bool m_loadRemote;
    QByteArray m_bytes;
    bool m_failed = false;
    CoverPicture m_picture;
    QSize m_decodedFor;
    RemotePhotoChain *m_remote = nullptr;
};

// Draws the photo look of a frame: the picture covering the rounded frame
// and the left-to-right shade over it.
void paintLogbookPhotoBackground(QPainter &painter, const QRectF &frame, const CoverPicture *picture);
// Draws the border: teal 1.6 wide when selected, else the accent at 55 %
// opacity 1.2 wide, else nothing.
void paintLogbookFrameBorder(QPainter &painter, const QRectF &frame, bool selected, std::optional<QColor> accent);
// The colours of content over a photo: white ink, muted ink white at 86 %.
VelkoSurfaces logbookPhotoSurfaces(VelkoSurfaces base);
// The frame of a painted row (rows that are painted, not widgets): the photo
// look when source holds its photo, else the glass look in the theme's panel
// colours, and the border. Returns the colours the row's text takes.
VelkoSurfaces paintLogbookFramedCard(QPainter &painter, const QRectF &frame, LogbookPhotoSource *source, bool selected,
    std::optional<QColor> accent, const VelkoSurfaces &theme);

class LogbookPhotoFrame : public QWidget
{
    Q_OBJECT
public:
    using ChildBuilder = std::function<QWidget *(const VelkoSurfaces &)>;

    LogbookPhotoFrame(const std::optional<QString> &photoUrl, HttpKestrovaneApi &api,
        std::optional<QString> accessToken, bool selected, std::optional<QColor> accentColor, ChildBuilder childBuilder,
        QWidget *parent = nullptr);

    // A new address drops the photo and loads again; the same address does nothing.
    void setPhotoUrl(const std::optional<QString> &photoUrl);
    void setSelected(bool selected);

    bool showsPhoto() const;
    GlassPanel *glassPanel() const { return m_glass; }
    RemotePhoto *remotePhoto() const { return m_remote; }
    QWidget *content() const { return m_content; }
    const VelkoSurfaces &contentSurfaces() const { return m_surfaces; }
    // The border drawn: colour and width (0: none).
    std::pair<QColor, qreal> border() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void place();

    HttpKestrovaneApi &m_api;
    std::optional<QString> m_accessToken;
    bool m_selected;
    std::optional<QColor> m_accent;
    ChildBuilder m_childBuilder;
    LogbookPhotoSource *m_source = nullptr;
    std::optional<bool> m_builtWithPhoto;
    VelkoSurfaces m_surfaces;
    GlassPanel *m_glass = nullptr;
    RemotePhoto *m_remote = nullptr;
    QWidget *m_picture = nullptr;
    QWidget *m_shade = nullptr;
    QWidget *m_content = nullptr;
};

// The photos of painted rows (the logbook's dive list): one source per
// address, kept while the rows live, and a signal to repaint when one arrives.
class LogbookPhotoBook : public QObject
{
    Q_OBJECT
public:
    LogbookPhotoBook(HttpKestrovaneApi &api, QObject *parent = nullptr);

    using TokenSource = std::function<std::optional<QString>()>;

    // Sources kept at most: the rows of a few screens. One not asked for
    // longest goes; its row asks again when it comes back into sight, and the
    // byte cache answers at once.
    static constexpr int maxSources = 160;

    // The source of an address, made on first ask with the token of that moment.
    LogbookPhotoSource *source(const QString &photoUrl);
    int size() const { return int(m_sources.size()); }
    void setTokenSource(TokenSource token) { m_token = std::move(token); }

signals:
    void changed();

private:
    HttpKestrovaneApi &m_api;
    struct Entry
    {
        LogbookPhotoSource *source = nullptr;
        quint64 lastUse = 0;
    };
    TokenSource m_token;
    QHash<QString, Entry> m_sources;
    quint64 m_uses = 0;
};
