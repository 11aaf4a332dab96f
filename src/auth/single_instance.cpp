#include "auth/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <QCoro/QCoroSignal>

using namespace std::chrono_literals;

namespace {

// A link is short; anything longer is not one of ours.
constexpr qsizetype kMaxMessage = 16 * 1024;
constexpr auto kConnectLimit = 1s;
constexpr auto kWriteLimit = 2s;
constexpr auto kReadLimit = 5s;

} // namespace

SingleInstance::SingleInstance(QString socketPath, std::optional<QUrl> startLink, QObject *parent)
    : AppLinkListener(parent)
    , m_socketPath(std::move(socketPath))
    , m_startLink(std::move(startLink))
{ }

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    // The runtime directory belongs to the user alone (mode 0700), so no one
    // else can take the name or send links into the application. Without one
    // a folder of the app's own in the user's cache, made private, stands in:
    // in the shared temp directory another user could take the name first and
    // receive the links a second launch hands on.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!runtime.isEmpty())
            return runtime + QStringLiteral("/kestrovane.sock");
    }
    const QString own
        = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/kestrovane/run");
    QDir().mkpath(own);
    QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return own + QStringLiteral("/kestrovane.sock");
}

bool SingleInstance::isAcceptedLink(const QUrl &link)
{
    if (!link.isValid() || link.isRelative())
        return false;
    const QString scheme = link.scheme().toLower();
    return scheme == QLatin1String("kestrovane") || scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

std::optional<QUrl> SingleInstance::linkFromArguments(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return std::nullopt;
    const QUrl link(arguments.at(1), QUrl::StrictMode);
    if (!isAcceptedLink(link))
        return std::nullopt;
    return link;
}

QCoro::Task<bool> SingleInstance::handToRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    // A local socket connects or fails at once; only a full backlog keeps it waiting.
    if (socket.state() == QLocalSocket::ConnectingState)
        co_await qCoro(&socket, &QLocalSocket::stateChanged, kConnectLimit);
    if (socket.state() != QLocalSocket::ConnectedState)
        co_return false;

    QByteArray message = m_startLink ? m_startLink->toString(QUrl::FullyEncoded).toUtf8() : QByteArray();
    message.append('\n');
    socket.write(message);
    socket.disconnectFromServer(); // sends what is buffered first
    if (socket.state() != QLocalSocket::UnconnectedState)
        co_await qCoro(&socket, &QLocalSocket::disconnected, kWriteLimit);
    co_return true;
}

bool SingleInstance::listen()
{
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    }
    if (m_server->isListening())
        return true;
    // A live instance answers at once and keeps its name; a socket file left
    // behind by one that crashed does not, and is replaced.
    QLocalSocket probe;
    probe.connectToServer(m_socketPath);
    const bool alive = probe.state() != QLocalSocket::UnconnectedState;
    probe.abort();
    if (alive)
        return false;
    QLocalServer::removeServer(m_socketPath);
    return m_server->listen(m_socketPath);
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        // A peer that never finishes its message is dropped.
        QTimer::singleShot(kReadLimit, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0)
            readMessage(socket);
    }
}

void SingleInstance::readMessage(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessage)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxMessage + 1).trimmed();
    socket->disconnectFromServer();
    // A connection closed without a full line (a probe) asks for nothing.
    if (!line.isEmpty()) {
        const QUrl link(QString::fromUtf8(line), QUrl::StrictMode);
        if (isAcceptedLink(link))
            emit linkArrived(link);
    }
    emit activationRequested();
}
