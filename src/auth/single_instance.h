#pragma once

// One running application per user. A second launch hands the link it was
// started with (its first command-line argument) to the running application
// over a local socket and quits; the running one passes the link on as an app
// link and asks for its window to come forward.

#include "auth/app_links_hub.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public AppLinkListener
{
    Q_OBJECT
public:
    SingleInstance(QString socketPath, std::optional<QUrl> startLink, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket in the user's private runtime directory.
    static QString defaultSocketPath();
    // The link among the arguments: the first argument after the program, when
    // it is an address of the app's own scheme or a web address.
    static std::optional<QUrl> linkFromArguments(const QStringList &arguments);
    // Whether a hand-off carries this link; other schemes are never passed on.
    static bool isAcceptedLink(const QUrl &link);

    // Hands the start link to a running instance; true when one took it and
    // this process should quit.
    QCoro::Task<bool> handToRunningInstance();
    // Becomes the running instance; false when the socket cannot be opened.
    bool listen();
    bool isListening() const;

    std::optional<QUrl> initialLink() const override { return m_startLink; }

signals:
    // A second launch asked for the window (with or without a link).
    void activationRequested();

private:
    void accept();
    void readMessage(QLocalSocket *socket);

    QString m_socketPath;
    std::optional<QUrl> m_startLink;
    QLocalServer *m_server = nullptr;
};
