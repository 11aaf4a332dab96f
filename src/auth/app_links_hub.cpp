/*
 * Passes links from the listener to subscribers, keeping the latest for those that connect late.
 */
#include "auth/app_links_hub.h"

AppLinksHub::AppLinksHub(QObject *parent)
    : QObject(parent)
{ }

AppLinksHub &AppLinksHub::instance()
{
    static AppLinksHub hub;
    return hub;
}

void AppLinksHub::setListener(AppLinkListener *listener)
{
    m_listener = listener;
}

void AppLinksHub::ensureStarted()
{
    if (m_started || !m_listener)
        return;
    m_started = true;
    if (const std::optional<QUrl> first = m_listener->initialLink())
        emitLink(*first);
    connect(m_listener, &AppLinkListener::linkArrived, this, &AppLinksHub::emitLink);
}

void AppLinksHub::emitLink(const QUrl &link)
{
    // Stored before the signal, so a slot that reads lastLink() already finds this link.
    m_lastLink = link;
    emit linkReceived(link);
}
