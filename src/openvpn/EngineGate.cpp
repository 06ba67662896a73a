/*
 * Listens on a local socket in a private folder and sorts every incoming connection by its peer
 * process. Between open() and close(), only the expected engine process is admitted. An admitted
 * connection waits in m_waiting with its lines buffered until one of them passes the proof. That
 * connection is then handed out through engineConnected and the gate closes. Every other
 * connection goes through refuse or turnAway, which log it, abort it and may record the user's
 * explanation in m_lost.
 */
#include "openvpn/EngineGate.h"

#include "openvpn/EngineLogging.h"
#include "system/ChannelSocketName.h"
#include "system/PrivateRuntimeDirectory.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

EngineGate::EngineGate(const char *channel, QObject *parent, PeerProcess peerProcess)
    : QObject(parent)
    , m_channel(channel)
    , m_peerProcess(peerProcess)
    , m_folder(QCoreApplication::applicationName(), ChannelSocketName::make(channel))
    , m_server(new QLocalServer(this))
{
    // acceptPending runs here from the event loop, and runs directly from judgeArrived.
    connect(m_server, &QLocalServer::newConnection, this, &EngineGate::acceptPending);
    listen();
}

EngineGate::~EngineGate()
{
    // The server, a child, goes after this, and its connections with it.
    for (const Waiting &each : m_waiting) {
        // A waiting entry's QPointer is null once its socket has been destroyed.
        if (each.socket)
            each.socket->disconnect(this);
    }
    // Its socket goes while the folder it was bound through is still held.
    m_server->close();
}

void EngineGate::listen()
{
    // With no private folder nothing listens and m_path stays empty; open() turns m_noChannel into
    // the user's reason.
    if (m_folder.path().isEmpty()) {
        m_noChannel = m_folder.reasons();
        qCWarning(lcEngine).noquote() << "EngineGate: no private folder for the" << m_channel
                                      << "channel:" << m_noChannel;
        return;
    }
    const QString path = m_folder.socketPath();
    // Left by an earlier process of this id; nobody else can put a file there.
    QLocalServer::removeServer(path);
    // On failure m_path stays empty, so path() tells callers that there is no channel.
    if (!m_server->listen(m_folder.socketAddress())) {
        m_noChannel = path + QStringLiteral(": ") + m_server->errorString();
        qCWarning(lcEngine).noquote() << "EngineGate: the" << m_channel << "channel cannot listen at" << m_noChannel;
        return;
    }
    m_path = path;
    qCDebug(lcEngine).noquote() << "Engine channel" << m_channel << "listening at" << m_path;
}

QByteArray EngineGate::newSecret()
{
    quint32 words[4];
    // Four 32-bit words make 16 random bytes, which hex-encode to 32 characters.
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), int(sizeof words)).toHex();
}

void EngineGate::open(long long engineProcess, const QByteArray &query, Proof proof)
{
    // Connections still waiting from the previous run are turned away first, logged under the
    // previous process id.
    close();
    m_engineProcess = engineProcess;
    m_query = query;
    m_proof = std::move(proof);
    // m_lost is cleared on every open and is set here only when there is no channel at all.
    m_lost = m_path.isEmpty()
                 ? tr("The client has no private folder for its connection to the VPN engine: %1.").arg(m_noChannel)
                 : QString();
}

void EngineGate::close(const char *why)
{
    // Clearing the proof makes isOpen() false at once. The list is swapped out before the loop, so
    // refuse() and read() on these sockets find nothing.
    m_proof = nullptr;
    std::vector<Waiting> waiting;
    waiting.swap(m_waiting);
    for (const Waiting &each : waiting)
        turnAway(each.socket, m_engineProcess, why);
}

void EngineGate::judgeArrived()
{
    if (!isOpen())
        return;
    // Takes every connection the system holds for the channel.
    m_server->waitForNewConnection(0);
    acceptPending();
    // Keeps its own copy of the pointers, because read() can erase entries from m_waiting or close
    // the gate while the loop runs.
    std::vector<QPointer<QLocalSocket>> sockets;
    for (const Waiting &each : m_waiting)
        sockets.push_back(each.socket);
    for (const QPointer<QLocalSocket> &socket : sockets) {
        // The gate is checked again on each pass, because an earlier socket may already have shown
        // the secret and closed it.
        if (socket && isOpen())
            socket->waitForReadyRead(0);
    }
}

void EngineGate::acceptPending()
{
    while (m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        // The peer process is looked up before judging, so the log names it even when the
        // connection is refused.
        const long long process = m_peerProcess(socket->socketDescriptor());
        if (!isOpen())
            turnAway(socket, process, "no engine is expected");
        else if (process != m_engineProcess)
            turnAway(socket, process, "not the process of the engine the client started");
        else
            admit(socket);
    }
}

void EngineGate::admit(QLocalSocket *socket)
{
    m_waiting.push_back(Waiting {socket, {}, 0});
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QLocalSocket::disconnected, this,
            [this, socket] { refuse(socket, "it closed", tr("it closed before it identified itself")); });
    // Bound to the socket: it ends with it, and does nothing once the socket is the engine's.
    QTimer::singleShot(SECRET_TIMEOUT_MS, socket, [this, socket] {
        refuse(socket, "it did not show the secret",
               tr("it did not identify itself within %1 seconds").arg(SECRET_TIMEOUT_MS / 1000));
    });
    // The query goes out at once, so the engine's reply can carry the secret.
    if (!m_query.isEmpty())
        socket->write(m_query);
    // Reads data that arrived before the readyRead connection existed; it would otherwise wait for
    // the next signal.
    read(socket);
}

std::vector<EngineGate::Waiting>::iterator EngineGate::find(const QLocalSocket *socket)
{
    return std::find_if(m_waiting.begin(), m_waiting.end(),
                        [socket](const Waiting &waiting) { return waiting.socket == socket; });
}

void EngineGate::read(QLocalSocket *socket)
{
    const auto waiting = find(socket);
    if (waiting == m_waiting.end())
        return;
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine().trimmed();
        // Each line is tested before it is counted, so a secret line still admits the connection
        // even when 16 KiB are already buffered.
        if (m_proof(line)) {
            // The lines are copied before erase() invalidates the iterator.
            const QList<QByteArray> before = waiting->lines;
            m_waiting.erase(waiting);
            // This socket is removed from the list first, so the close() below turns away only the
            // other connections.
            socket->disconnect(this);
            close("the engine has connected");
            qCDebug(lcEngine) << "EngineGate:" << m_channel << "connection of process" << m_engineProcess
                              << "showed the engine's secret";
            emit engineConnected(socket, before);
            return;
        }
        // The +1 counts the newline that trimmed() removed. Reading stops once the limit is
        // passed, and the check below then refuses the connection.
        waiting->bytes += line.size() + 1;
        waiting->lines.append(line);
        if (waiting->bytes > MAX_BYTES_BEFORE_SECRET)
            break;
    }
    // Also counts bytes not yet read, so a long line with no newline, which canReadLine() never
    // returns, still trips the limit.
    if (waiting->bytes + socket->bytesAvailable() > MAX_BYTES_BEFORE_SECRET)
        refuse(socket, "it sent too much without the secret", tr("it sent too much without identifying itself"));
}

void EngineGate::refuse(QLocalSocket *socket, const char *why, const QString &lost)
{
    const auto waiting = find(socket);
    if (waiting == m_waiting.end())
        return;
    m_waiting.erase(waiting);
    // Only a refusal with words for the user overwrites m_lost.
    if (!lost.isEmpty())
        m_lost = tr("The VPN engine reached the client, but its connection was closed before it could identify "
                    "itself: %1.")
                     .arg(lost);
    turnAway(socket, m_engineProcess, why);
}

void EngineGate::turnAway(QLocalSocket *socket, long long process, const char *why)
{
    if (!socket)
        return;
    qCWarning(lcEngine).nospace() << "EngineGate: refused a " << m_channel << " connection of process " << process
                                  << " (not the engine: " << why << ")";
    socket->disconnect(this);
    // abort() drops the connection without flushing. deleteLater() is used because this can run
    // inside the socket's own signal.
    socket->abort();
    socket->deleteLater();
}
