/*
 * Loads pictures from the web and paints them over a rectangle or inside a 36 px circle.
 * RemotePhotoChain asks the shared loader for one attempt at a time and starts the next from the
 * failed one's callback, signalling changed() when a picture arrives or the candidates run out.
 * RemotePhoto owns a chain and answers that signal by updating its picture, object name and
 * fallback. RemoteCirclePhoto makes a single request without a chain.
 */
#include "widgets/remote_photo.h"

#include "api/media_urls.h"
#include "theme/material_icons.h"
#include "widgets/network_image_loader.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

RemotePhotoChain::RemotePhotoChain(const std::optional<QString> &url, std::optional<int> cacheWidth, QObject *parent)
    : QObject(parent)
    , m_candidates(remoteImageFallbacks(url))
    , m_cacheWidth(cacheWidth && *cacheWidth > 0 ? cacheWidth : std::nullopt)
{
    // Nothing can be connected yet, so no signal is sent; the owner reads exhausted() instead.
    if (m_candidates.isEmpty()) {
        m_exhausted = true;
        return;
    }
    show(0, m_cacheWidth.has_value());
}

QString RemotePhotoChain::currentKey() const
{
    // After the last candidate fails, the index equals the size and the key is empty.
    if (m_index >= m_candidates.size())
        return {};
    return m_candidates[m_index] + QLatin1Char('-') + (m_withWidth ? QStringLiteral("true") : QStringLiteral("false"));
}

// Starts one attempt. With two candidates and a width there are up to four: the first at the
// width, the first at its own size, then the second likewise; index 2 ends the chain. Without a
// width there are two.
void RemotePhotoChain::show(qsizetype index, bool withWidth)
{
    m_index = index;
    m_withWidth = withWidth;
    if (index >= m_candidates.size()) {
        m_exhausted = true;
        emit changed();
        return;
    }
    m_attempts.append({m_candidates[index], withWidth});
    // withWidth is true only when m_cacheWidth holds a value, so the dereference is valid.
    const int width = withWidth ? *m_cacheWidth : 0;
    NetworkImageLoader::shared().load(
        QUrl(m_candidates[index]), width, this, [this, index, withWidth](const QImage &image) {
            // Drops an answer to an attempt that the chain has already left.
            if (index != m_index || withWidth != m_withWidth)
                return;
            if (!image.isNull()) {
                m_picture = image;
                emit changed();
                return;
            }
            if (withWidth)
                show(index, false);
            else
                show(index + 1, m_cacheWidth.has_value());
        });
}

RemotePhoto::RemotePhoto(
    const std::optional<QString> &url, std::optional<int> cacheWidth, QWidget *fallback, QWidget *parent)
    : QWidget(parent)
    , m_chain(new RemotePhotoChain(url, cacheWidth, this))
    , m_fallback(fallback)
{
    // Being transparent to the mouse would also cut off child widgets, so a fallback that takes
    // clicks needs this off.
    setAttribute(Qt::WA_TransparentForMouseEvents, fallback == nullptr);
    if (m_fallback)
        m_fallback->setParent(this);
    connect(m_chain, &RemotePhotoChain::changed, this, &RemotePhoto::refresh);
    // Places the fallback and sets the name now, as a chain without candidates never signals.
    refresh();
}

void RemotePhoto::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RemotePhoto::refresh()
{
    // The old picture stays until a new one has loaded: no flicker.
    if (!m_chain->picture().isNull() && m_chain->picture().cacheKey() != m_picture.source().cacheKey())
        m_picture = CoverPicture(m_chain->picture());
    // The chain retries without a signal, so between refreshes the name can lag behind the attempt
    // under way.
    setObjectName(m_chain->currentKey());
    if (m_fallback) {
        m_fallback->setGeometry(rect());
        m_fallback->setVisible(m_picture.isNull());
    }
    update();
}

void RemotePhoto::resizeEvent(QResizeEvent *)
{
    if (m_fallback)
        m_fallback->setGeometry(rect());
}

void RemotePhoto::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    if (m_radius > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.setClipPath(clip);
    }
    m_picture.draw(painter, QRectF(rect()));
}

RemoteCirclePhoto::RemoteCirclePhoto(
    QColor background, char16_t icon, const std::optional<QString> &url, QWidget *parent)
    : QWidget(parent)
    , m_background(background)
    , m_icon(icon)
{
    setFixedSize(36, 36);
    const std::optional<QString> resolved = resolveRemoteUrl(url);
    if (!resolved)
        return;
    // Cleared before the load starts, so the icon appears only when no address could be resolved.
    m_showIcon = false;
    // The answer may come after the widget is gone; the guarded pointer is then null.
    QPointer self(this);
    NetworkImageLoader::shared().load(QUrl(*resolved), 72, this, [self](const QImage &image) {
        // A picture that does not load leaves the plain background.
        if (!self || image.isNull())
            return;
        self->m_picture = CoverPicture(image);
        self->update();
    });
}

void RemoteCirclePhoto::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, 36, 36));
    // Filled first, so the background shows through transparent parts of a picture.
    painter.fillPath(circle, m_background);
    if (!m_picture.isNull()) {
        painter.setClipPath(circle);
        m_picture.draw(painter, QRectF(0, 0, 36, 36));
        return;
    }
    if (m_showIcon) {
        painter.setFont(materialIconFont(20));
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 0, 36, 36), Qt::AlignCenter, QString(QChar(m_icon)));
    }
}

QWidget *remoteCirclePhoto(QColor background, char16_t icon, const std::optional<QString> &url, QWidget *parent)
{
    return new RemoteCirclePhoto(background, icon, url, parent);
}
