#pragma once

// Incoming app links (sign-in mail links, group-join links) as one broadcast
// signal that the app root subscribes to.

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

// The platform side: the link that started the application, and the links
// that arrive while it runs.
class AppLinkListener : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<QUrl> initialLink() const = 0;

signals:
    void linkArrived(const QUrl &link);
};

class AppLinksHub : public QObject
{
    Q_OBJECT
public:
    explicit AppLinksHub(QObject *parent = nullptr);

    // The one hub of the application, created on first use.
    static AppLinksHub &instance();

    // The listener whose links the hub passes on; the application sets it at start.
    void setListener(AppLinkListener *listener);

    // Connects to the listener once: emits the link that started the
    // application, then every later link. Without a listener nothing starts,
    // and a later call tries again.
    void ensureStarted();
    bool isStarted() const { return m_started; }

    // The most recent link; a subscriber reads it right after connecting, so
    // that the link that started the application is handled too.
    const std::optional<QUrl> &lastLink() const { return m_lastLink; }

signals:
    // Every subscriber sees the links that arrive after it connected; the
    // ones before are behind lastLink().
    void linkReceived(const QUrl &link);

private:
    void emitLink(const QUrl &link);

    QPointer<AppLinkListener> m_listener;
    bool m_started = false;
    std::optional<QUrl> m_lastLink;
};
