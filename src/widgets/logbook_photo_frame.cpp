/*
 * Draws logbook entries over their photo, or on a glass panel when there is none, both as a widget
 * and as a card painted straight into a list. LogbookPhotoSource obtains the bytes and signals
 * changed; pictureFor decodes them for the size being painted. LogbookPhotoFrame answers that
 * signal by rebuilding its layers, while paintLogbookFramedCard paints background and border in
 * one pass and returns the colours for the text. LogbookPhotoBook shares sources by address and
 * drops the least recently used.
 */
#include "widgets/logbook_photo_frame.h"

#include "api/http_api.h"
#include "data/checked_round.h"
#include "theme/brand_colours.h"
#include "theme/glass_panel.h"
#include "widgets/remote_photo.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The shade between the photo and the content.
class FrameShade : public QWidget
{
public:
    explicit FrameShade(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Without a picture just the gradient is painted, so the photo layer beneath shows
        // through.
        paintLogbookPhotoBackground(painter, QRectF(rect()), nullptr);
    }
};

// The held bytes of the frame, covering it.
class FramePicture : public QWidget
{
public:
    FramePicture(LogbookPhotoSource *source, QWidget *parent)
        : QWidget(parent)
        , m_source(source)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // setPhotoUrl deletes the old source while this layer can still exist; the QPointer then
        // reads null.
        if (!m_source)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kLogbookFrameRadius, kLogbookFrameRadius);
        painter.setClipPath(clip);
        const qreal ratio = devicePixelRatioF();
        const CoverPicture &picture = m_source->pictureFor(
            QSize(clampedRound<int>(std::ceil(width() * ratio)), clampedRound<int>(std::ceil(height() * ratio))));
        picture.draw(painter, QRectF(rect()));
    }

private:
    QPointer<LogbookPhotoSource> m_source;
};

} // namespace

std::optional<QString> logbookPhotoMediaId(const QString &photoUrl)
{
    // The id ends at the next slash or question mark: "/media/abc/content?v=2" gives "abc".
    static const QRegularExpression pattern(QStringLiteral("/media/([^/?]+)/content"));
    const QRegularExpressionMatch match = pattern.match(photoUrl);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

LogbookPhotoSource::LogbookPhotoSource(const std::optional<QString> &photoUrl, HttpKestrovaneApi &api,
    const std::optional<QString> &accessToken, bool loadRemote, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_loadRemote(loadRemote)
{
    const QString trimmed = photoUrl ? photoUrl->trimmed() : QString();
    if (trimmed.isEmpty())
        return; // no photo: the frame stays glass
    // Kept as given; the trimmed text serves to find the media id.
    m_photoUrl = photoUrl;
    const std::optional<QString> mediaId = logbookPhotoMediaId(trimmed);
    if (mediaId && accessToken && !accessToken->isEmpty())
        load(*mediaId, *accessToken);
    else
        fail();
}

// For bytes already at hand: nothing is fetched, and the remote chain is switched off.
LogbookPhotoSource::LogbookPhotoSource(
    const QString &photoUrl, QByteArray bytes, HttpKestrovaneApi &api, QObject *parent)
    : QObject(parent)
    , m_photoUrl(photoUrl)
    , m_api(api)
    , m_loadRemote(false)
    , m_bytes(std::move(bytes))
{ }

// The id and the token are taken by value so that they live on in the coroutine while it waits;
// the constructor's arguments may be gone by then.
QCoro::Task<void> LogbookPhotoSource::load(QString mediaId, QString token)
{
    QPointer self(this);
    HttpKestrovaneApi *api = &m_api;
    std::optional<QByteArray> answer;
    bool ok = true;
    try {
        answer = co_await api->getMediaBytes(token, mediaId, QStringLiteral("thumb"));
    } catch (...) {
        ok = false;
    }
    // Deleting the source is how a running fetch is abandoned: the answer is dropped here before
    // any member is touched.
    if (!self)
        co_return;
    // An exception, no answer and an empty answer all count as the same failure.
    if (!ok || !answer || answer->isEmpty()) {
        fail();
        co_return;
    }
    m_bytes = std::move(*answer);
    emit changed();
}

void LogbookPhotoSource::fail()
{
    m_failed = true;
    // The chain is made at most once. LogbookPhotoFrame passes false for m_loadRemote because it
    // shows a RemotePhoto widget of its own; LogbookPhotoBook passes true, since painted cards
    // have no widget to do the loading.
    if (m_loadRemote && !m_remote) {
        m_remote = new RemotePhotoChain(m_photoUrl, std::nullopt, this);
        connect(m_remote, &RemotePhotoChain::changed, this, &LogbookPhotoSource::changed);
    }
    emit changed();
}

// Held bytes win over the remote picture. The returned reference points at m_picture, so a later
// call may change what it shows.
const CoverPicture &LogbookPhotoSource::pictureFor(QSize devicePixels)
{
    if (!m_bytes.isEmpty()) {
        // Decoded once for the box; again only when a larger box asks.
        if (m_picture.isNull() || devicePixels.width() > m_decodedFor.width()
            || devicePixels.height() > m_decodedFor.height()) {
            // After a decode for 200 x 100, a request for 150 x 80 reuses the picture, while 150 x
            // 120 decodes again because its height is larger.
            m_picture = CoverPicture(decodePicture(m_bytes, {.cover = devicePixels}));
            m_decodedFor = devicePixels;
        }
    } else if (m_remote && !m_remote->picture().isNull()
        && m_remote->picture().cacheKey() != m_picture.source().cacheKey()) {
        // Replaced only when the cache key differs, because a new CoverPicture would lose its
        // scaled copy and scale again at each paint.
        m_picture = CoverPicture(m_remote->picture());
    }
    return m_picture;
}

void paintLogbookPhotoBackground(QPainter &painter, const QRectF &frame, const CoverPicture *picture)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(frame, kLogbookFrameRadius, kLogbookFrameRadius);
    painter.setClipPath(clip);
    if (picture && !picture->isNull())
        picture->draw(painter, frame);
    // Laid over the photo to keep light text readable. It runs from left to right, from alpha 0xE6
    // (about 90 percent) to 0xB3 (about 70 percent), so the photo shows more on the right.
    QLinearGradient shade(frame.topLeft(), frame.topRight());
    shade.setColorAt(0, QColor::fromRgba(0xE6071018));
    shade.setColorAt(1, QColor::fromRgba(0xB308141F));
    painter.fillRect(frame, shade);
    painter.restore();
}

void paintLogbookFrameBorder(QPainter &painter, const QRectF &frame, bool selected, std::optional<QColor> accent)
{
    QColor colour;
    qreal width = 0;
    // Selection takes precedence over the accent; with neither, the width stays 0 and nothing is
    // drawn.
    if (selected) {
        colour = kTeal;
        width = 1.6;
    } else if (accent) {
        colour = *accent;
        colour.setAlphaF(0.55f);
        width = 1.2;
    }
    if (width <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves inwards by half the width. At 1.6 that is
    // 0.8 on each side, and the radius shrinks by as much, which keeps the stroke inside the frame
    // and its outer corner at the full radius.
    const qreal half = width / 2;
    painter.drawRoundedRect(
        frame.adjusted(half, half, -half, -half), kLogbookFrameRadius - half, kLogbookFrameRadius - half);
    painter.restore();
}

VelkoSurfaces logbookPhotoSurfaces(VelkoSurfaces base)
{
    base.ink = Qt::white;
    // 0.86 * 255 is 219.3, so the muted ink gets alpha 219.
    base.mutedInk = QColor(255, 255, 255, clampedRound<int>(0.86 * 255));
    return base;
}

// The caller should draw its text with the returned surfaces, since they turn to white ink when a
// photo lies beneath. A null source gives the plain panel.
VelkoSurfaces paintLogbookFramedCard(QPainter &painter, const QRectF &frame, LogbookPhotoSource *source, bool selected,
    std::optional<QColor> accent, const VelkoSurfaces &theme)
{
    VelkoSurfaces surfaces = theme;
    if (source && source->hasPhoto()) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSize pixels(
            clampedRound<int>(std::ceil(frame.width() * ratio)), clampedRound<int>(std::ceil(frame.height() * ratio)));
        paintLogbookPhotoBackground(painter, frame, &source->pictureFor(pixels));
        surfaces = logbookPhotoSurfaces(theme);
    } else {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.panelBorder, 1));
        painter.setBrush(theme.panelFill);
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), kLogbookFrameRadius, kLogbookFrameRadius);
        painter.restore();
    }
    // Painted last so that the background does not cover it.
    paintLogbookFrameBorder(painter, frame, selected, accent);
    return surfaces;
}

LogbookPhotoFrame::LogbookPhotoFrame(const std::optional<QString> &photoUrl, HttpKestrovaneApi &api,
    std::optional<QString> accessToken, bool selected, std::optional<QColor> accentColor, ChildBuilder childBuilder,
    QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_accessToken(std::move(accessToken))
    , m_selected(selected)
    , m_accent(accentColor)
    , m_childBuilder(std::move(childBuilder))
{
    setObjectName(QStringLiteral("logbook-photo-frame"));
    // The border is drawn in the ring the layers leave free.
    setContentsMargins(2, 2, 2, 2);
    // Comes last because it builds the layers, which use the token, the margins and the child
    // builder set above.
    setPhotoUrl(photoUrl);
}

void LogbookPhotoFrame::setPhotoUrl(const std::optional<QString> &photoUrl)
{
    // The same address keeps its source, and with it the bytes already fetched.
    if (m_source && m_source->photoUrl() == photoUrl)
        return;
    delete m_source;
    m_source = new LogbookPhotoSource(photoUrl, m_api, m_accessToken, false, this);
    connect(m_source, &LogbookPhotoSource::changed, this, &LogbookPhotoFrame::rebuild);
    rebuild();
}

void LogbookPhotoFrame::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The border is painted by the frame itself and no layer depends on the selection, so a
    // repaint is enough.
    update();
}

bool LogbookPhotoFrame::showsPhoto() const
{
    return m_source && m_source->hasPhoto();
}

// Repeats the colours and widths of paintLogbookFrameBorder; a change to one has to be made in the
// other. Width 0 means no border.
std::pair<QColor, qreal> LogbookPhotoFrame::border() const
{
    if (m_selected)
        return {kTeal, 1.6};
    if (m_accent) {
        QColor colour = *m_accent;
        colour.setAlphaF(0.55f);
        return {colour, 1.2};
    }
    return {QColor(), 0};
}

void LogbookPhotoFrame::rebuild()
{
    const bool photo = showsPhoto();
    const VelkoSurfaces surfaces
        = photo ? logbookPhotoSurfaces(VelkoSurfaces::target(this)) : VelkoSurfaces::target(this);
    // The layers are remade only when the frame switches between photo and glass or its colours
    // change. Otherwise a repaint will do, and the content widget keeps its state.
    if (m_builtWithPhoto == photo && surfaces == m_surfaces) {
        update();
        if (m_content)
            m_content->update();
        for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            child->update();
        return;
    }
    m_builtWithPhoto = photo;
    m_surfaces = surfaces;
    // On glass the content is a child of the panel, and deleting the panel first would delete the
    // content along with it.
    delete m_content;
    m_content = nullptr;
    delete m_glass;
    m_glass = nullptr;
    delete m_remote;
    m_remote = nullptr;
    delete m_shade;
    m_shade = nullptr;
    delete m_picture;
    m_picture = nullptr;

    if (photo) {
        if (!m_source->bytes().isEmpty()) {
            m_picture = new FramePicture(m_source, this);
            m_picture->show();
        } else {
            // Without held bytes, a widget that works from the address takes the place of the
            // picture layer.
            m_remote = new RemotePhoto(m_source->photoUrl(), std::nullopt, new QWidget, this);
            m_remote->setCornerRadius(kLogbookFrameRadius);
            m_remote->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_remote->show();
        }
        m_shade = new FrameShade(this);
        m_shade->show();
        m_content = m_childBuilder ? m_childBuilder(m_surfaces) : nullptr;
        if (m_content) {
            // The frame takes ownership of the built widget. setParent hides a widget, hence the
            // show after it.
            m_content->setParent(this);
            m_content->show();
        }
    } else {
        m_glass = new GlassPanel(12, this);
        m_glass->setRadii(CornerRadii::all(kLogbookFrameRadius));
        // Here the layout sizes the content, so place has to size only the panel.
        auto *layout = new QVBoxLayout(m_glass);
        layout->setContentsMargins(0, 0, 0, 0);
        m_content = m_childBuilder ? m_childBuilder(m_surfaces) : nullptr;
        if (m_content)
            layout->addWidget(m_content);
        m_glass->show();
    }
    place();
    updateGeometry();
    update();
}

void LogbookPhotoFrame::place()
{
    const QRect inner = contentsRect();
    // Direct children only: whatever lies deeper is arranged by its own parent.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->setGeometry(inner);
    // Photo, then shade, then content, bottom to top.
    if (m_shade)
        m_shade->raise();
    // On glass the content is no sibling of the layers, so there is nothing to raise it above.
    if (m_content && !m_glass)
        m_content->raise();
}

void LogbookPhotoFrame::resizeEvent(QResizeEvent *)
{
    place();
}

void LogbookPhotoFrame::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Theme changes give the content its new colours.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ParentChange)
        rebuild();
}

void LogbookPhotoFrame::showEvent(QShowEvent *event)
{
    // When the theme has not changed, the rebuild below takes its short path and just repaints.
    QWidget::showEvent(event);
    // A frame made before it joined the window took the light theme's
    // colours; the theme it shows in is known only now.
    rebuild();
}

void LogbookPhotoFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Children stop at the content margins of 2 pixels, which leaves the widest stroke of 1.6
    // uncovered.
    paintLogbookFrameBorder(painter, QRectF(rect()), m_selected, m_accent);
}

LogbookPhotoBook::LogbookPhotoBook(HttpKestrovaneApi &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{ }

// The book owns the source it returns. A later call may evict it, so callers should ask again
// instead of keeping the pointer.
LogbookPhotoSource *LogbookPhotoBook::source(const QString &photoUrl)
{
    auto found = m_sources.find(photoUrl);
    if (found != m_sources.end()) {
        // Each request takes the next number from m_uses, so the smallest lastUse marks the source
        // idle longest: of 5, 3 and 9, the one with 3 is evicted.
        found->lastUse = ++m_uses;
        return found->source;
    }
    if (m_sources.size() >= maxSources) {
        auto oldest = m_sources.begin();
        for (auto it = m_sources.begin(); it != m_sources.end(); ++it) {
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        }
        // Deleted later: a paint may still hold it.
        oldest->source->deleteLater();
        m_sources.erase(oldest);
    }
    // Asked for when a source is made, so a new source gets the token of that moment; without a
    // provider there is none.
    const std::optional<QString> token = m_token ? m_token() : std::nullopt;
    auto *source = new LogbookPhotoSource(photoUrl, m_api, token, true, this);
    // Every source reports through the book's one signal, which does not say which address
    // changed.
    connect(source, &LogbookPhotoSource::changed, this, &LogbookPhotoBook::changed);
    m_sources.insert(photoUrl, {source, ++m_uses});
    return source;
}
