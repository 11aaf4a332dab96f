#pragma once

// The thumbnail of an item of the media library: the bytes the record holds,
// else its picture fetched once through the media byte cache.

#include "api/media_records.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class BytesThumb;
class HttpKestrovaneApi;

class LibraryMediaThumb : public QWidget
{
    Q_OBJECT
public:
    LibraryMediaThumb(LogbookMedia media, HttpKestrovaneApi &api, std::optional<QString> accessToken, int size,
        std::optional<int> width = std::nullopt, std::optional<int> height = std::nullopt,
        QString variant = QStringLiteral("thumb"), QWidget *parent = nullptr);

    // A new record: only a new media id, bytes or variant loads again (a new
    // token or size alone does not).
    void setMedia(LogbookMedia media, std::optional<QString> accessToken, QString variant);

    bool isLoading() const { return m_loading; }
    const std::optional<QByteArray> &heldBytes() const { return m_bytes; }
    BytesThumb *thumb() const { return m_thumb; }

private:
    void rebuild();
    QCoro::Task<void> load();

    LogbookMedia m_media;
    HttpKestrovaneApi &m_api;
    std::optional<QString> m_accessToken;
    int m_size;
    std::optional<int> m_width;
    std::optional<int> m_height;
    QString m_variant;
    std::optional<QByteArray> m_bytes;
    bool m_loading = false;
    int m_generation = 0;
    BytesThumb *m_thumb = nullptr;
};
