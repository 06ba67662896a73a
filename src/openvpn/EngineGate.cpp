#include "openvpn/EngineGate.h"

#include "openvpn/EngineLogging.h"
#include "openvpn/LowLatencySocket.h"

#include "peerowner/TcpPeerOwner.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <unistd.h>

namespace {

orvalplatform::TcpEndpoint endpoint(const QHostAddress &address, quint16 port)
{
    orvalplatform::TcpEndpoint result;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::copy(std::begin(bytes.c), std::end(bytes.c), result.address.begin());
    result.port = port;
    return result;
}

long long kernelPeerOwner(const QTcpSocket &socket)
{
    return orvalplatform::tcpPeerOwner(endpoint(socket.peerAddress(), socket.peerPort()),
                                       endpoint(socket.localAddress(), socket.localPort()));
}

EngineGate::PeerOwner &peerOwner()
{
    static EngineGate::PeerOwner owner = kernelPeerOwner;
    return owner;
}

const char *const CLOSED = "no engine is expected";

} // namespace

EngineGate::EngineGate(QTcpServer &server, const char *channel, QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_channel(channel)
{
    connect(&m_server, &QTcpServer::newConnection, this, &EngineGate::acceptPending);
    // The server goes first when both belong to one owner; its connections
    // go with it, and closing must not come back here.
    connect(&m_server, &QObject::destroyed, this, [this] {
        m_proof = nullptr;
        for (const Waiting &each : m_waiting) {
            if (each.socket)
                each.socket->disconnect(this);
        }
        m_waiting.clear();
    });
}

EngineGate::~EngineGate()
{
    reportStrangers(isOpen() ? "while an engine was expected" : "while no engine was expected");
}

QByteArray EngineGate::newSecret()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), int(sizeof words)).toHex();
}

void EngineGate::setPeerOwner(PeerOwner owner)
{
    peerOwner() = owner ? std::move(owner) : kernelPeerOwner;
}

void EngineGate::open(const QByteArray &greeting, const QByteArray &query, Proof proof)
{
    close();
    reportStrangers("while no engine was expected");
    m_greeting = greeting;
    m_query = query;
    m_proof = std::move(proof);
    m_lost.clear();
    // Those that came while no engine was expected are judged as newcomers.
    QTimer::singleShot(0, this, &EngineGate::acceptPending);
}

void EngineGate::close(const char *why)
{
    const bool wasOpen = isOpen();
    m_proof = nullptr;
    std::vector<Waiting> waiting;
    waiting.swap(m_waiting);
    for (const Waiting &each : waiting)
        turnAway(each.socket, each.owner, why);
    if (wasOpen)
        reportStrangers("while an engine was expected");
}

void EngineGate::judgeArrived()
{
    if (!isOpen())
        return;
    // Takes every connection the system holds for the listener.
    m_server.waitForNewConnection(0);
    acceptPending();
    std::vector<QPointer<QTcpSocket>> sockets;
    for (const Waiting &each : m_waiting)
        sockets.push_back(each.socket);
    for (const QPointer<QTcpSocket> &socket : sockets) {
        if (socket && isOpen())
            socket->waitForReadyRead(0);
    }
}

void EngineGate::acceptPending()
{
    while (m_server.hasPendingConnections()) {
        QTcpSocket *socket = m_server.nextPendingConnection();
        const long long owner = peerOwner()(*socket);
        if (owner == UNKNOWN_OWNER)
            judgeGone(socket);
        else if (!isTrusted(owner))
            turnAwayStranger(socket);
        else if (!isOpen())
            turnAway(socket, owner, CLOSED);
        else
            admit(socket, owner);
    }
}

void EngineGate::judgeGone(QTcpSocket *socket)
{
    if (!isOpen()) {
        turnAwayStranger(socket);
        return;
    }
    // Outside the waiting places, and never waiting: what it sent before it
    // went is all it will send.
    m_waiting.push_back(Waiting {socket, UNKNOWN_OWNER, {}, 0, false});
    socket->waitForReadyRead(0);
    read(socket);
    const auto waiting = find(socket);
    if (waiting == m_waiting.end())
        return;
    m_waiting.erase(waiting);
    turnAwayStranger(socket);
}

bool EngineGate::isTrusted(long long owner) const
{
    return owner == 0 || owner == static_cast<long long>(geteuid());
}

void EngineGate::admit(QTcpSocket *socket, long long owner)
{
    if (int(m_waiting.size()) >= MAX_WAITING) {
        // Those waiting stay: root's and the client's user's connections are
        // few, and the engine may be among them.
        m_lost = tr("too many other connections were waiting at the client's port for the engine");
        turnAway(socket, owner, "too many connections wait to show the engine's secret");
        return;
    }
    // The question and the engine's answer go at once, as every exchange with the engine.
    LowLatencySocket::tune(*socket);
    m_waiting.push_back(Waiting {socket, owner, {}, 0, false});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { refuse(socket, "it closed"); });
    // Bound to the socket: it ends with it, and does nothing once the socket is the engine's.
    QTimer::singleShot(SECRET_TIMEOUT_MS, socket, [this, socket] {
        refuse(socket, "it did not show the secret",
               tr("it did not identify itself within %1 seconds").arg(SECRET_TIMEOUT_MS / 1000));
    });
    read(socket);
}

std::vector<EngineGate::Waiting>::iterator EngineGate::find(const QTcpSocket *socket)
{
    return std::find_if(m_waiting.begin(), m_waiting.end(),
                        [socket](const Waiting &waiting) { return waiting.socket == socket; });
}

bool EngineGate::greets(Waiting &waiting)
{
    if (waiting.greeted)
        return true;
    const QByteArray first = waiting.socket->peek(m_greeting.size());
    if (first != m_greeting.left(first.size())) {
        refuse(waiting.socket, "it did not greet as the engine");
        return false;
    }
    waiting.greeted = first.size() == m_greeting.size();
    // Only a connection that greets as the engine hears the question.
    if (waiting.greeted && !m_query.isEmpty())
        waiting.socket->write(m_query);
    return waiting.greeted;
}

void EngineGate::read(QTcpSocket *socket)
{
    const auto waiting = find(socket);
    if (waiting == m_waiting.end())
        return;
    LowLatencySocket::acknowledgeAtOnce(*socket);
    if (!greets(*waiting))
        return;
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine().trimmed();
        if (m_proof(line)) {
            const QList<QByteArray> before = waiting->lines;
            m_waiting.erase(waiting);
            socket->disconnect(this);
            close("the engine has connected");
            qCDebug(lcEngine) << "EngineGate:" << m_channel << "connection from port" << socket->peerPort()
                              << "showed the engine's secret";
            emit engineConnected(socket, before);
            return;
        }
        waiting->bytes += line.size() + 1;
        waiting->lines.append(line);
        if (waiting->bytes > MAX_BYTES_BEFORE_SECRET)
            break;
    }
    if (waiting->bytes + socket->bytesAvailable() > MAX_BYTES_BEFORE_SECRET)
        refuse(socket, "it sent too much without the secret", tr("it sent too much without identifying itself"));
}

void EngineGate::refuse(QTcpSocket *socket, const char *why, const QString &lost)
{
    const auto waiting = find(socket);
    if (waiting == m_waiting.end())
        return;
    const long long owner = waiting->owner;
    m_waiting.erase(waiting);
    if (owner == UNKNOWN_OWNER) {
        turnAwayStranger(socket);
        return;
    }
    if (!lost.isEmpty())
        m_lost = lost;
    turnAway(socket, owner, why);
}

void EngineGate::turnAway(QTcpSocket *socket, long long owner, const char *why)
{
    if (!socket)
        return;
    qCWarning(lcEngine).nospace() << "EngineGate: refused a " << m_channel << " connection of user " << owner
                                  << " from port " << socket->peerPort() << " (not the engine: " << why << ")";
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void EngineGate::turnAwayStranger(QTcpSocket *socket)
{
    ++m_strangers;
    socket->abort();
    socket->deleteLater();
}

void EngineGate::reportStrangers(const char *when)
{
    if (m_strangers == 0)
        return;
    qCWarning(lcEngine).nospace() << "EngineGate: refused " << m_strangers << ' ' << m_channel
                                  << " connections from other users or already gone " << when;
    m_strangers = 0;
}
