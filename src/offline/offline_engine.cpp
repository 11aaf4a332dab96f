#include "offline/offline_engine.h"

OfflineEngine::OfflineEngine(QObject *parent)
    : QObject(parent)
{
}

QCoro::Task<void> OfflineEngine::setAccount(QString key)
{
    if (m_accountKey == key)
        co_return;
    m_accountKey = key;
    emit changed();
}

void OfflineEngine::markWaiting()
{
    if (m_link == OfflineLink::Waiting)
        return;
    m_link = OfflineLink::Waiting;
    emit changed();
}
