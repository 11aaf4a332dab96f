#pragma once

// The stored header photo of an existing record, fetched as its editor opens
// so that the sheet shows the picture at once. The editor's form waits for it
// (the hold) until the bytes are shown, until it is clear that none will
// come, or holdLimit after the start at the latest.

#include "auth/sign_in_clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HttpKestrovaneApi;

// The media id of an API content address ("/media/<id>/content"), none for
// any other address.
std::optional<QString> mediaContentPathId(const QString &address);

// The content type the bytes themselves show, when they are a picture or a video.
std::optional<QString> sniffedMediaType(const QByteArray &bytes);

struct FetchedPhoto
{
    QByteArray bytes;
    // As the answer named it; empty when it named none.
    QString contentType;
};

// A GET of a photo address: only over http(s), at most 25 MB, given up after
// 8 s on clock. The bearer goes only to the API's own origin (apiBase), and a
// request that carries it follows no redirect, so the token never travels on.
QCoro::Task<std::optional<FetchedPhoto>> fetchPhotoAddress(
    QString address, std::optional<QString> bearer, QString apiBase, SignInClock &clock);

class EarlyHeroPhoto : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds holdLimit{700};

    struct Options
    {
        // The media id an address of the API's own content names; none for others.
        std::function<std::optional<QString>(const QString &)> contentId = mediaContentPathId;
        // Whether a content address the byte cache gives nothing for is still
        // asked directly, with the bearer header on the API's own origin.
        // Without it only other addresses are asked directly, never with a token.
        bool directGetForContent = true;
    };

    EarlyHeroPhoto(HttpKestrovaneApi &api, SignInClock &clock, Options options, QObject *parent = nullptr);
    ~EarlyHeroPhoto() override;

    // Starts fetching the resolved address; with hold the form waits for it.
    void start(const QString &address, std::optional<QString> token, bool hold);
    // Ends the hold; a second call does nothing.
    void release();
    // The editor is closing: what arrives later changes nothing.
    void dispose();

    bool holding() const { return m_hold; }
    const std::optional<QByteArray> &bytes() const { return m_bytes; }
    const std::optional<QString> &contentId() const { return m_contentId; }

signals:
    void changed();

private:
    QCoro::Task<void> load(QString address, std::optional<QString> token);

    HttpKestrovaneApi &m_api;
    SignInClock &m_clock;
    Options m_options;
    bool m_hold = false;
    bool m_disposed = false;
    std::optional<QByteArray> m_bytes;
    std::optional<QString> m_contentId;
    std::unique_ptr<SignInClock::Timer> m_holdTimer;
};
