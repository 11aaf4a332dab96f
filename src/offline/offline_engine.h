#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The state of the link to the server as the outbox sees it.
enum class OfflineLink { Online, Waiting, Failed };

// The one owner of offline work: the per-account store of dives, sites and the
// outbox, and the state of the link to the server.
class OfflineEngine : public QObject
{
    Q_OBJECT
public:
    explicit OfflineEngine(QObject *parent = nullptr);

    OfflineLink link() const { return m_link; }
    const std::optional<QString> &accountKey() const { return m_accountKey; }

    // Switches to the account's store when the account changes.
    QCoro::Task<void> setAccount(QString key);
    void markWaiting();

signals:
    void changed();

private:
    OfflineLink m_link = OfflineLink::Online;
    std::optional<QString> m_accountKey;
};
