/*
 * Runs the backend's local-socket listener guarded by a lock file named after the socket, so that
 * a leftover socket name is removed only when no live process holds that lock.
 * checkPreviousInstance probes the address and, on a refused or unexpected result, calls
 * cleanUpPreviousInstance, which removes the name only after taking the lock. startingServer takes
 * the lock before listening and routes each new connection through onNewConnectionReceived to
 * onConnectionAccepted. Only a connection accepted while the count is zero is kept, handshaken and
 * tracked; later ones are refused and closed. onConnectionClosed drops tracked sockets and emits
 * lastConnectionLost once none remain.
 */
#include "app/VpnBackendLocalSocketServer.h"

#include "app/AbstractFactoryProtocolMessageHandler.h"
#include "app/AbstractProtocolMessageHandler.h"
#include "app/AppLogging.h"
#include "app/ServerLocalSocket.h"

#include <QDebug>
#include <QLocalSocket>
#include <QScopedPointer>

namespace {
// Appended to the server name, so the lock file's name always follows the socket's name.
const QString lockSuffix = QStringLiteral(".lock");
}

VpnBackendLocalSocketServer::VpnBackendLocalSocketServer(AbstractFactoryProtocolMessageHandler &factory,
                                                         QObject *parent)
    : VpnBackendAbstractServer(factory, parent)
    , m_server(new QLocalServer(this))
    , m_lock(m_serverName + lockSuffix)
{
}

VpnBackendLocalSocketServer::~VpnBackendLocalSocketServer()
{
    // Closing removes the socket file; the lock goes only after it.
    m_server->close();
    // Closing the sockets of a server being destroyed must not call back into it.
    for (ServerAbstractSocket *socket : qAsConst(m_connectedSockets))
        socket->disconnect(this);
    // The sockets were detached from this object just above, so closing them here cannot reach
    // onConnectionClosed on a half-destroyed server.
    sendToConnectedSockets(AbstractProtocolMessageHandler::bye);
    disconnectAllSockets();
}

// Returns true only when a live server accepts the probe; each attempt waits probeTimeoutMs, so
// with 4 attempts of 3000 ms a silent holder costs about 12 seconds.
bool VpnBackendLocalSocketServer::checkPreviousInstance()
{
    qCDebug(lcApp) << "Checking if Server instance was running";
    if (m_serverName.isEmpty())
        return false;
    for (int attempt = 1; attempt <= probeAttempts; ++attempt) {
        // A fresh socket per attempt keeps no error state from the previous try.
        QScopedPointer<QLocalSocket> probe(new QLocalSocket);
        probe->setServerName(m_address);
        probe->connectToServer(QIODevice::ReadWrite);
        if (probe->waitForConnected(probeTimeoutMs))
            return true;
        qCDebug(lcApp) << "No Server Found - Test Result:" << probe->error()
                       << "- Test Result String:" << probe->errorString();
        switch (probe->error()) {
        case QLocalSocket::SocketTimeoutError: qCDebug(lcApp) << "Timeout - Repeating check"; continue;
        // The name exists but nothing accepts on it, so its holder is taken as gone.
        case QLocalSocket::ConnectionRefusedError:
            qCDebug(lcApp) << "Clean up previous server is needed";
            cleanUpPreviousInstance();
            return false;
        case QLocalSocket::ServerNotFoundError: qCDebug(lcApp) << "The server can be started safely..."; return false;
        default:
            qCDebug(lcApp) << "Unexpected situation occurred. Try to cleanup...";
            cleanUpPreviousInstance();
            return false;
        }
    }
    // Reached only when every attempt timed out; no cleanup then, since the holder may still be
    // alive but slow.
    return false;
}

bool VpnBackendLocalSocketServer::cleanUpPreviousInstance()
{
    // Never removes the name while this server listens on it, nor while another process holds the
    // lock.
    if (m_server->isListening() || !takeLock())
        return false;
    const bool removed = QLocalServer::removeServer(m_serverName);
    m_lock.unlock();
    return removed;
}

bool VpnBackendLocalSocketServer::startingServer()
{
    qCDebug(lcApp) << "Starting the local server...";
    if (m_serverName.isEmpty()) {
        qCDebug(lcApp) << "Error: Unable to start the local server: no private folder for its name";
        return false;
    }
    // The lock comes before listen, so a running instance keeps its name even if its socket file
    // could be replaced.
    if (!takeLock()) {
        qCDebug(lcApp) << "Error: Unable to start the local server: its name is held by a running instance";
        return false;
    }
    if (!m_server->listen(m_address)) {
        qCDebug(lcApp) << "Error: Unable to start the local server:" << m_server->errorString();
        // Gives the lock back on a failed listen, so a later start or another process can take it.
        m_lock.unlock();
        return false;
    }
    // UniqueConnection keeps repeated starts from connecting the slot twice, which would handle
    // each signal twice.
    connect(m_server, &QLocalServer::newConnection, this, &VpnBackendLocalSocketServer::onNewConnectionReceived,
            Qt::UniqueConnection);
    return true;
}

// True when this server holds the lock: it was free, or its holder is gone.
bool VpnBackendLocalSocketServer::takeLock()
{
    // A lock this instance already holds counts as taken, so repeated calls do not lock again.
    if (m_lock.isLocked())
        return true;
    if (m_serverName.isEmpty())
        return false;
    if (m_lock.tryLock())
        return true;
    qCDebug(lcApp) << "The server name's lock is held by process" << m_lock.namedProcess();
    return false;
}

bool VpnBackendLocalSocketServer::isStarted()
{
    return m_server->isListening();
}

void VpnBackendLocalSocketServer::sendToConnectedSockets(const QString &message)
{
    for (ServerAbstractSocket *socket : qAsConst(m_connectedSockets))
        socket->sendMessage(message);
}

void VpnBackendLocalSocketServer::disconnectOneSocket(ServerAbstractSocket *socket)
{
    // Only closes; removal from m_connectedSockets follows through connectionClosed for tracked
    // sockets.
    socket->closeSocket();
}

void VpnBackendLocalSocketServer::disconnectAllSockets()
{
    // Closing may remove a socket from the list; work on a copy.
    const QList<ServerAbstractSocket *> sockets = m_connectedSockets;
    for (ServerAbstractSocket *socket : sockets)
        socket->closeSocket();
}

void VpnBackendLocalSocketServer::onNewConnectionReceived()
{
    qCDebug(lcApp) << "New connection detected";
    // Drains every pending connection, since several may queue before this slot runs.
    while (QLocalSocket *socket = m_server->nextPendingConnection())
        onConnectionAccepted(socket);
}

void VpnBackendLocalSocketServer::onConnectionAccepted(QLocalSocket *newLocalSocket)
{
    // Post-increment: the first client sees 0 and is kept. With one kept and two refused the count
    // is 3; when the kept one closes, onConnectionClosed resets it to 0, so the next client is
    // kept again.
    const quint32 count = m_connectionCount++;
    auto *connection = new ServerLocalSocket(newLocalSocket, this);
    if (count == 0) {
        qCDebug(lcApp) << "ConnectionAccepted: first instance";
        m_connectedSockets.append(connection);
        connect(connection, &ServerAbstractSocket::connectionClosed, this,
                &VpnBackendLocalSocketServer::onConnectionClosed);
        m_factory.createServerProtocolMessageHandler(*this, *connection)->makeHandShake();
        return;
    }
    qCDebug(lcApp) << "ConnectionAccepted: multiple instances detected";
    // A refused connection is neither listed nor connected to onConnectionClosed, so its close
    // leaves the list untouched.
    m_factory.createServerProtocolMessageHandler(*this, *connection)->connectionRefused();
    sendToConnectedSockets(AbstractProtocolMessageHandler::getVisibility);
    connection->closeSocket();
    // A peer that has already gone emits no further disconnection.
    if (newLocalSocket->state() == QLocalSocket::UnconnectedState)
        connection->deleteLater();
}

void VpnBackendLocalSocketServer::onConnectionClosed(ServerAbstractSocket *abstractSocket)
{
    qCDebug(lcApp) << "Connection closed";
    m_connectedSockets.removeAll(abstractSocket);
    // Resyncs the count with the list, which also discards increments made by refused connections.
    m_connectionCount = static_cast<quint32>(m_connectedSockets.size());
    if (m_connectedSockets.isEmpty()) {
        qCDebug(lcApp) << "Last connection lost: shutDown the local server";
        emit lastConnectionLost();
    }
}
