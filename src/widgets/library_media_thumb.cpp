/*
 * Shows a media record's own bytes at once and otherwise fetches the picture in the background.
 * The constructor and setMedia both call rebuild first, so something is on show while load waits,
 * and load rebuilds again when bytes arrive. m_generation ties each fetch to the record it was
 * started for.
 */
#include "widgets/library_media_thumb.h"

#include "api/http_api.h"
#include "widgets/bytes_thumb.h"

#include <QPointer>
#include <QVBoxLayout>

LibraryMediaThumb::LibraryMediaThumb(LogbookMedia media, HttpKestrovaneApi &api, std::optional<QString> accessToken,
    int size, std::optional<int> width, std::optional<int> height, QString variant, QWidget *parent)
    : QWidget(parent)
    , m_media(std::move(media))
    , m_api(api)
    , m_accessToken(std::move(accessToken))
    , m_size(size)
    , m_width(width)
    , m_height(height)
    , m_variant(std::move(variant))
    , m_bytes(m_media.bytes)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAccessibleName(m_media.displayTitle());
    rebuild();
    load();
}

void LibraryMediaThumb::setMedia(LogbookMedia media, std::optional<QString> accessToken, QString variant)
{
    // Compared before the moves below overwrite the old record and leave the arguments empty.
    const bool matters = media.id != m_media.id || media.bytes != m_media.bytes || variant != m_variant;
    m_media = std::move(media);
    m_accessToken = std::move(accessToken);
    m_variant = std::move(variant);
    setAccessibleName(m_media.displayTitle());
    if (!matters)
        return;
    m_bytes = m_media.bytes;
    m_loading = false;
    ++m_generation; // an answer for the old record is dropped
    rebuild();
    load();
}

void LibraryMediaThumb::rebuild()
{
    // A picture thumb is reused for new picture bytes; a change from or to a video needs a new
    // one.
    if (m_thumb && m_thumb->videoPlaceholder() == nullptr && !m_media.isVideo()) {
        m_thumb->setBytes(m_bytes);
        return;
    }
    delete m_thumb;
    // A still that fills its box (size 0) has square corners: its box clips it.
    const qreal radius = m_size <= 0 && !m_width && !m_height ? 0 : 8;
    m_thumb = new BytesThumb(m_bytes, m_media.isVideo(), m_size, m_width, m_height, radius, this);
    layout()->addWidget(m_thumb);
}

QCoro::Task<void> LibraryMediaThumb::load()
{
    // Videos are never fetched; bytes held, no token or a load running: nothing to do.
    if ((m_bytes && !m_bytes->isEmpty()) || !m_media.isImage() || !m_accessToken || m_loading)
        co_return;
    QPointer self(this);
    m_loading = true;
    const int generation = m_generation;
    HttpKestrovaneApi *api = &m_api;
    std::optional<QByteArray> answer;
    try {
        answer = co_await api->getMediaBytes(*m_accessToken, m_media.id, m_variant);
    } catch (...) {
        // The empty fill stays: a thumbnail reports nothing.
    }
    // The widget may be gone or show another record after the wait. A fetch begun at generation 0
    // that returns at generation 1 must leave m_loading alone too, since the flag now belongs to
    // the newer fetch.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (answer && !answer->isEmpty()) {
        m_bytes = std::move(answer);
        rebuild();
    }
}
