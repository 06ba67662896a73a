/*
 * Runs the OpenConnect engine through the helper and talks to it over two local sockets. start
 * gives the command a fresh secret, starts the process, and opens one EngineGate per channel with
 * a check that the received line equals the secret line. Lines from cmd_fd are emitted as
 * lineReceived, while data on cmd_fd_write is only buffered; commands go out on either channel as
 * single lines. Stopping asks the engine to quit over the channels and kills it after a grace
 * time. ended is emitted once the command channel is closed and the process is no longer running.
 */
#include "openconnect/OpenConnectEngine.h"

#include "openconnect/OpenConnectCommand.h"
#include "openvpn/EngineGate.h"
#include "openvpn/EngineLogging.h"

#include <QDebug>
#include <QLocalSocket>
#include <QMetaEnum>

#include <algorithm>

namespace {

// What the engine sends first on each command channel, the secret after it.
const QByteArray SECRET_LABEL = QByteArrayLiteral(">CHANNEL_SECRET:");

// Needs an enum known to Qt's meta-object system; a value without a name gives an empty string.
template<typename Enum>
QString enumName(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(value));
}

} // namespace

OpenConnectEngine::OpenConnectEngine(QObject *parent)
    : QObject(parent)
    , m_cmdFdGate(new EngineGate("cmd_fd", this))
    , m_cmdFdWriteGate(new EngineGate("cmd_fd_write", this))
{
    connect(m_cmdFdGate, &EngineGate::engineConnected, this, &OpenConnectEngine::connectionAccepted_cmd_fd);
    connect(m_cmdFdWriteGate, &EngineGate::engineConnected, this, &OpenConnectEngine::connectionAccepted_cmd_fd_write);
    connect(&m_process, &EngineProcess::errorOccurred, this, &OpenConnectEngine::processError);
    connect(&m_process, &EngineProcess::finished, this, &OpenConnectEngine::processFinished);
    connect(&m_process, &EngineProcess::readyReadStandardError, this, &OpenConnectEngine::readStdErr);
    connect(&m_process, &EngineProcess::readyReadStandardOutput, this, &OpenConnectEngine::readStdOut);
    m_killTimer.setSingleShot(true);
    // The kill is skipped when the process has already ended by the time the grace runs out.
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (m_process.state() == QProcess::NotRunning)
            return;
        qCDebug(lcEngine) << "OpenConnect did not stop in time: kill openconnect";
        m_process.kill();
    });
}

OpenConnectEngine::~OpenConnectEngine()
{
    // Disconnected first so that killing the process here runs no finished or error slot on an
    // object being destroyed; the wait lasts at most 3000 ms.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString OpenConnectEngine::cmdFdPath() const
{
    return m_cmdFdGate->path();
}

QString OpenConnectEngine::cmdFdWritePath() const
{
    return m_cmdFdWriteGate->path();
}

QByteArray OpenConnectEngine::secretLine(const QByteArray &secret)
{
    // A secret "abc" gives ">CHANNEL_SECRET:abc", the line that showsSecret in start matches
    // exactly.
    return SECRET_LABEL + secret;
}

void OpenConnectEngine::start(OpenConnectCommand &command)
{
    // Leftovers of an earlier run must not be joined to the new engine's first lines.
    m_cmdFdBuffer.clear();
    m_cmdFdWriteBuffer.clear();
    const QByteArray secret = EngineGate::newSecret();
    command.setEngineSecret(secret);
    // The received line must equal the whole secret line, so a bare prefix or a line with extra
    // text does not match.
    const auto showsSecret = [line = secretLine(secret)](const QByteArray &received) { return received == line; };
    command.start(m_process);
    // Opened before the event loop hears of any connection; the engine
    // shows the secret first, unasked.
    m_cmdFdGate->open(m_process.processId(), QByteArray(), showsSecret);
    m_cmdFdWriteGate->open(m_process.processId(), QByteArray(), showsSecret);
}

bool OpenConnectEngine::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

QString OpenConnectEngine::lostConnection() const
{
    const QString commands = m_cmdFdGate->lostConnection();
    // cmd_fd's report wins; the write channel's report is used only when cmd_fd has none.
    return commands.isEmpty() ? m_cmdFdWriteGate->lostConnection() : commands;
}

void OpenConnectEngine::stop()
{
    terminate(m_stopGraceMs);
}

void OpenConnectEngine::stopToStartAgain()
{
    m_startAgain = true;
    // The grace is the shorter of m_stopGraceMs and STOP_GRACE_WITHOUT_SESSION_MS.
    terminate(std::min(m_stopGraceMs, STOP_GRACE_WITHOUT_SESSION_MS));
}

bool OpenConnectEngine::isCommandChannelOpen() const
{
    return m_cmdFdSocket && m_cmdFdSocket->state() == QLocalSocket::ConnectedState;
}

void OpenConnectEngine::terminate(int graceMs)
{
    // Without a connected cmd_fd there is no way to ask the engine to quit, so it is killed at
    // once.
    if (isCommandChannelOpen()) {
        sendCommandToCmdFdWriteSocket(QStringLiteral("x"));
        // sendLine adds its own newline, so cmd_fd receives two newline characters here.
        sendCommandToCmdFdSocket(QStringLiteral("\n"));
        // An engine that is blocked or wedged must not keep the tunnel alive.
        if (!m_killTimer.isActive())
            m_killTimer.start(graceMs);
    } else {
        qCDebug(lcEngine) << "kill openconnect";
        m_process.kill();
    }
}

void OpenConnectEngine::settle()
{
    m_startAgain = false;
    m_killTimer.stop();
}

void OpenConnectEngine::release()
{
    settle();
    qCDebug(lcEngine).noquote() << QStringLiteral("Vpn Terminated: exit code: %1 - exit status: %2")
                                       .arg(m_process.exitCode())
                                       .arg(enumName(m_process.exitStatus()));
    if (m_cmdFdWriteSocket)
        m_cmdFdWriteSocket->deleteLater();
}

void OpenConnectEngine::connectionAccepted_cmd_fd(QLocalSocket *socket)
{
    qCDebug(lcEngine) << "connectionAccepted";
    // deleteLater keeps the old socket alive until control returns to the event loop.
    if (m_cmdFdSocket)
        m_cmdFdSocket->deleteLater();
    m_cmdFdSocket = socket;
    emit commandChannelAccepted();
    connect(socket, &QLocalSocket::readyRead, this, &OpenConnectEngine::readSocket_cmd_fd);
    connect(socket, &QLocalSocket::disconnected, this, &OpenConnectEngine::connectionClosed);
    // What came after the secret is already read from the system.
    readSocket_cmd_fd();
}

void OpenConnectEngine::connectionAccepted_cmd_fd_write(QLocalSocket *socket)
{
    qCDebug(lcEngine) << "connectionAccepted";
    emit writeChannelAccepted();
    if (m_cmdFdWriteSocket)
        m_cmdFdWriteSocket->deleteLater();
    m_cmdFdWriteSocket = socket;
    connect(socket, &QLocalSocket::readyRead, this, &OpenConnectEngine::readSocket_cmd_fd_write);
    readSocket_cmd_fd_write();
}

void OpenConnectEngine::readSocket_cmd_fd()
{
    // Reads until nothing is left, emitting in order each line the buffer gives back.
    while (m_cmdFdSocket && m_cmdFdSocket->bytesAvailable() > 0) {
        const QList<QByteArray> lines = m_cmdFdBuffer.append(m_cmdFdSocket->readAll());
        for (const QByteArray &line : lines)
            emit lineReceived(line);
    }
}

void OpenConnectEngine::readSocket_cmd_fd_write()
{
    if (!m_cmdFdWriteSocket)
        return;
    // Data on this channel is collected only; no signal is emitted for it.
    m_cmdFdWriteBuffer.append(m_cmdFdWriteSocket->readAll());
}

void OpenConnectEngine::sendLine(QLocalSocket *socket, const QString &command, const char *channelName)
{
    if (!socket) {
        qCWarning(lcEngine) << "Warning: OpenConnect" << channelName << "socket is null";
        return;
    }
    // Text from the first NUL character on is dropped: "ab", NUL, "cd" is sent as "ab" and a
    // newline.
    const int nul = command.indexOf(QChar(0));
    const QByteArray bytes = (nul < 0 ? command : command.left(nul)).toUtf8();
    // A failed write is only logged, and the flush runs either way.
    if (socket->write(bytes) < 0 || socket->write("\n", 1) < 0)
        qCWarning(lcEngine) << "Error in sending command to socket";
    socket->flush();
}

void OpenConnectEngine::sendCommandToCmdFdSocket(const QString &command)
{
    sendLine(m_cmdFdSocket, command, "cmd_fd");
}

void OpenConnectEngine::sendCommandToCmdFdWriteSocket(const QString &command)
{
    sendLine(m_cmdFdWriteSocket, command, "cmd_fd_write");
}

void OpenConnectEngine::logProcessOutput(QProcess::ProcessChannel channel, const char *label)
{
    const QByteArray output =
        channel == QProcess::StandardOutput ? m_process.readAllStandardOutput() : m_process.readAllStandardError();
    // "a\nb\n" splits into a, b and an empty last piece, and only a and b are logged.
    const QList<QByteArray> lines = output.split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i)
        qCDebug(lcEngine).noquote() << label + QString::fromLocal8Bit(lines.at(i).trimmed());
}

void OpenConnectEngine::readStdOut()
{
    logProcessOutput(QProcess::StandardOutput, "OPENCONNECT STDOUT: ");
}

void OpenConnectEngine::readStdErr()
{
    logProcessOutput(QProcess::StandardError, "OPENCONNECT STDERR: ");
}

void OpenConnectEngine::closeGates()
{
    m_cmdFdGate->close();
    m_cmdFdWriteGate->close();
}

void OpenConnectEngine::processError(QProcess::ProcessError error)
{
    // Only a failed start is acted on: the gates close, the kill timer stops and failedToStart is
    // emitted; other errors are only logged.
    if (error == QProcess::FailedToStart) {
        qCDebug(lcEngine) << "processError: failed to start" << enumName(error);
        closeGates();
        m_killTimer.stop();
        emit failedToStart();
        return;
    }
    qCDebug(lcEngine).noquote() << "processError: " + enumName(error) + ", ignored";
}

void OpenConnectEngine::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qCDebug(lcEngine).noquote() << QStringLiteral("processFinished %1, %2").arg(exitCode).arg(enumName(exitStatus));
    // An engine that ends at once (a server that refused it) may have
    // connected before its end is heard of, its last words in the channel.
    m_cmdFdGate->judgeArrived();
    m_cmdFdWriteGate->judgeArrived();
    // No connection comes from an engine that ended.
    closeGates();
    // Whether ended is emitted still depends on the command channel being closed.
    reportWhenEnded();
}

void OpenConnectEngine::connectionClosed()
{
    // When called directly, sender() is null and the check is skipped.
    if (sender() && sender() != m_cmdFdSocket)
        return; // a replaced socket closing late says nothing about the engine
    emit commandChannelClosed();
    reportWhenEnded();
}

void OpenConnectEngine::reportWhenEnded()
{
    readStdOut();
    readStdErr();
    // Both processFinished and connectionClosed call this, so ended comes from whichever of the
    // two happens last; pending output is logged first.
    if (isCommandChannelOpen() || m_process.state() != QProcess::NotRunning)
        return;
    emit ended();
}
