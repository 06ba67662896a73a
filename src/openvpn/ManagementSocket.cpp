/*
 * Drives the OpenVPN engine through its management interface. startVPN builds and starts the
 * command and opens the gate with a proof of the run's secret. engineConnected then takes the
 * admitted socket, replays what it sent earlier and reads the rest line by line. Each message goes
 * to the single lifecycle handler. Holds and remote queries become Hold and Remote objects, and
 * their release or abort is turned back into management commands. The end of a run is reported
 * once, and only after the process has finished and the socket has closed.
 */
#include "openvpn/ManagementSocket.h"

#include "catalogue/ConnectionParameters.h"
#include "core/ByteCount.h"
#include "core/Hold.h"
#include "core/HoldLock.h"
#include "core/OpenVpnGenericState.h"
#include "core/OpenVpnLifeCycleHandler.h"
#include "core/Remote.h"
#include "core/RemoteLock.h"
#include "openvpn/DataChannelLog.h"
#include "openvpn/EngineGate.h"
#include "openvpn/EngineLogging.h"
#include "openvpn/OpenVpnCommand.h"
#include "openvpn/OpenVpnFailureLog.h"
#include "openvpn/RemoteWaitWake.h"
#include "openvpn/UsernamePasswordSanitizer.h"
#include "system/OsAbstraction.h"
#include "websvc/CredentialsStore.h"

#include <QDebug>
#include <QLocalSocket>
#include <QMetaEnum>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {
// Text as the engine sends it: Latin-1 up to the first zero byte.
QString text(const QByteArray &bytes)
{
    // qstrnlen stops at the first zero byte or at the array's size, whichever comes first.
    return QString::fromLatin1(bytes.constData(), static_cast<int>(qstrnlen(bytes.constData(), bytes.size())));
}

// The part after the first colon.
QByteArray restOf(const QByteArray &line)
{
    const int colon = line.indexOf(':');
    // ">LOG:1,I,msg" gives "1,I,msg"; a line without a colon gives an empty array.
    return colon < 0 ? QByteArray() : line.mid(colon + 1);
}

template<typename Enum>
QString enumName(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(value));
}

void logLines(const char *prefix, const QByteArray &output)
{
    const QList<QByteArray> lines = output.split('\n');
    // Splitting on '\n' leaves whatever followed the last newline as the final element, which is
    // logged on its own.
    for (int i = 0; i < lines.size() - 1; ++i)
        qCDebug(lcEngine).noquote() << prefix << text(lines.at(i).trimmed());
    qCDebug(lcEngine).noquote() << prefix << text(lines.last());
}
} // namespace

ManagementSocket::ManagementSocket(OsAbstraction &os, OpenVpnLifeCycleHandler &handler, QObject *parent)
    : AbstractManagementSocket(parent)
    , m_os(os)
    , m_gate(new EngineGate("management", this))
    , m_handler(handler)
    , m_remoteWaitWake(new RemoteWaitWake(this))
{
    connect(m_gate, &EngineGate::engineConnected, this, &ManagementSocket::engineConnected);
    // An empty line: the engine neither acts on it nor answers it.
    connect(m_remoteWaitWake, &RemoteWaitWake::wake, this, [this] { sendCommand(QString()); });
    connect(&m_process, &EngineProcess::errorOccurred, this, &ManagementSocket::processError);
    connect(&m_process, &EngineProcess::finished, this, &ManagementSocket::processFinished);
    connect(&m_process, &EngineProcess::readyReadStandardError, this, &ManagementSocket::readStdErr);
    connect(&m_process, &EngineProcess::readyReadStandardOutput, this, &ManagementSocket::readStdOut);
}

ManagementSocket::~ManagementSocket()
{
    m_process.disconnect(this);
    if (m_socket)
        m_socket->disconnect(this);
}

QString ManagementSocket::serverPath() const
{
    return m_gate->path();
}

void ManagementSocket::startVPN(QSharedPointer<ConnectionParameters> parameters, ConnectionPins &)
{
    // The previous run's pushed options, endpoint and server are cleared before the new command is
    // built.
    m_pushedOptions = PushedOptions();
    m_where.clear();
    m_server.clear();
    OpenVpnCommand command(m_os.ipv6Binding(), parameters->getConfigFile(), m_gate->path());
    command.setOpenVpn243Version();
    // Handlers adjust the command first, so the peer read from it reflects the proxy or transport
    // they chose.
    m_handler.onOpenVpnPrepareArguments(command);
    m_peer = command.enginePeer();
    const QByteArray secret = EngineGate::newSecret();
    command.setEngineSecret(secret);
    // Set before start(), because processError clears it again if the process fails to start.
    m_terminationPending = true;
    command.start(m_process);
    // Opened before the event loop hears of any connection. The listing of
    // the echo history is all the engine's process hears before it has
    // shown the secret; it tells nothing.
    m_gate->open(command.engineProcess(m_process), "echo on all\n",
                 [secret](const QByteArray &line) { return showsSecret(line, secret); });
    // processId() is 0 when the process is not running.
    m_handler.onOpenVpnStarted(m_process.processId());
}

QString ManagementSocket::lostEngineLink() const
{
    return m_gate->lostConnection();
}

bool ManagementSocket::showsSecret(const QByteArray &line, const QByteArray &secret)
{
    static const QByteArray realTime = QByteArrayLiteral(">ECHO:");
    // Accepts the entry with or without the ">ECHO:" prefix of real-time echoes. For example,
    // ">ECHO:12345,<secret>" passes when the text after the comma equals the secret exactly.
    const QByteArray entry = line.startsWith(realTime) ? line.mid(realTime.size()) : line;
    const int comma = entry.indexOf(',');
    // A comma at position 0 or no comma at all means there is no timestamp, and an empty secret
    // never proves anything.
    if (comma <= 0 || entry.mid(comma + 1) != secret || secret.isEmpty())
        return false;
    return std::all_of(entry.cbegin(), entry.cbegin() + comma, [](char c) { return c >= '0' && c <= '9'; });
}

bool ManagementSocket::isProcessRunning()
{
    return m_process.state() != QProcess::NotRunning;
}

void ManagementSocket::engineConnected(QLocalSocket *socket, const QList<QByteArray> &before)
{
    qCDebug(lcEngine) << "connectionAccepted";
    // A new management connection starts with a fresh hold count, so its first hold sends the
    // setup commands again.
    m_connected = true;
    m_stopping = false;
    m_holdCount = 0;
    m_passwordFailures = 0;
    m_loggedFailure = ConnectionFailure();
    m_lineBuffer.clear();
    m_discardingLine = false;
    m_remoteWaitWake->stop();
    m_handler.onConnectionAccepted();
    // Any earlier socket is released before the new one is taken.
    dropSocket();
    m_socket = socket;
    connect(m_socket, &QLocalSocket::readyRead, this, &ManagementSocket::readSocket);
    connect(m_socket, &QLocalSocket::disconnected, this, &ManagementSocket::connectionClosed);
    // Lines sent before the secret are handled as ordinary messages, in order; the loop stops if
    // m_socket has become null.
    for (const QByteArray &line : before) {
        if (!m_socket)
            return;
        handleMessageFromOpenVpn(line);
    }
    // What came after the secret is already read from the system.
    readSocket();
}

void ManagementSocket::dropSocket()
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->deleteLater();
    m_socket = nullptr;
}

void ManagementSocket::connectionClosed()
{
    m_handler.onConnectionClosed();
    m_remoteWaitWake->stop();
    // A hold still open can no longer be answered once the connection is gone.
    dropHold();
    m_connected = false;
    // Either this or processFinished reports the end, whichever of the two happens second.
    notifyOpenVpnTerminatedWhenProcessTerminatedAndSocketClosed();
}

void ManagementSocket::readSocket()
{
    if (!m_socket)
        return;
    // Reads can split lines, so m_lineBuffer keeps the unfinished tail for the next read.
    m_lineBuffer.append(m_socket->readAll());
    int lineFeed;
    while ((lineFeed = m_lineBuffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_lineBuffer.left(lineFeed).trimmed();
        m_lineBuffer.remove(0, lineFeed + 1);
        // After an oversized line was cleared, the text up to its newline is the rest of that line
        // and is dropped too.
        if (m_discardingLine) {
            m_discardingLine = false;
            continue;
        }
        handleMessageFromOpenVpn(line);
    }
    // Checked only after the complete lines are taken, so the limit applies to one unfinished
    // line.
    if (m_lineBuffer.size() > MAX_LINE_LENGTH) {
        qCWarning(lcEngine) << "ManagementSocket: discarding a management line longer than" << MAX_LINE_LENGTH
                            << "bytes";
        m_lineBuffer.clear();
        m_discardingLine = true;
    }
}

void ManagementSocket::handleMessageFromOpenVpn(const QByteArray &line)
{
    qCDebug(lcEngine).noquote() << "OpenVPN mgmt message:" << text(line);
    if (line.startsWith(">HOLD:"))
        handleHold(line);
    else if (line.startsWith(">LOG:"))
        handleLog(restOf(line));
    else if (line.startsWith(">REMOTE:"))
        handleRemote(restOf(line));
    else if (line.startsWith(">STATE:"))
        handleState(restOf(line));
    else if (line.startsWith(">PASSWORD:Need"))
        m_handler.onPassword(m_passwordFailures);
    else if (line.startsWith(">PASSWORD:Verification Failed"))
        handleVerificationFailed(line);
    else if (line.startsWith(">BYTECOUNT:"))
        handleByteCount(restOf(line));
    else if (line.startsWith(">UPDOWN:"))
        handleUpDown(line);
    else if (line.startsWith(">FATAL:"))
        m_handler.onFatal(text(restOf(line)));
    else if (line.startsWith(">NOTIFY:info,server-pushed-halt"))
        // The server ended the session; the engine's end follows.
        m_handler.onFailure(ConnectionFailure(QLatin1String(ConnectionFailure::SERVER_HALT)));
    else
        qCDebug(lcEngine).noquote() << "unhandled message:" << text(line);
}

void ManagementSocket::askTunnelPeer()
{
    // The gateway pushed for the route through the VPN is the tunnel peer that the probe is sent
    // to.
    m_peerProbe.send(m_pushedOptions.getRouteVPNGateway());
}

void ManagementSocket::handleHold(const QByteArray &line)
{
    // Only the first hold of a connection subscribes to states, byte counts every
    // BYTE_COUNT_INTERVAL_S seconds and logs, and sets verbosity 2; later holds in the same
    // connection reuse those subscriptions.
    if (m_holdCount == 0) {
        // The echo history was asked for when the engine connected.
        sendCommand(QStringLiteral("state on all"));
        sendCommand(QStringLiteral("bytecount %1").arg(BYTE_COUNT_INTERVAL_S));
        sendCommand(QStringLiteral("log on all"));
        sendCommand(QStringLiteral("verb 2"));
    }
    if (m_currentHold) {
        // Handlers may still hold its locks, so it stays alive, but it can no
        // longer answer for the new hold.
        qCDebug(lcEngine) << "ManagementSocket: a new hold replaces one still unanswered";
        m_currentHold->disconnect(this);
    }
    // Owned by this object, and numbered from 0 in the order the holds arrive.
    Hold *hold = new Hold(m_holdCount, this);
    ++m_holdCount;
    m_currentHold = hold;
    connect(hold, &Hold::release, this, &ManagementSocket::holdRelease);
    connect(hold, &Hold::abort, this, &ManagementSocket::holdAbort);
    // The lock taken here is kept until every handler has been told and is released only then.
    HoldLock *ownLock = (*hold)();
    // The pause the engine would make by itself before its next attempt, a
    // server's back-off among them: the handlers decide whether it is waited
    // out (not after the client's own request to connect again).
    hold->setEnginePause(holdWaitSeconds(line));
    m_handler.onHold(*hold);
    ownLock->release();
}

int ManagementSocket::holdWaitSeconds(const QByteArray &line)
{
    bool isNumber = false;
    // Takes the number after the last colon: ">HOLD:Waiting for hold release:10" gives 10. Text
    // that is not a number, or a value of zero or less, gives 0.
    const int seconds = line.mid(line.lastIndexOf(':') + 1).trimmed().toInt(&isNumber);
    if (!isNumber || seconds <= 0)
        return 0;
    // Capped at 2147483 seconds, so the pause in milliseconds still fits an int.
    return qMin(seconds, std::numeric_limits<int>::max() / 1000);
}

void ManagementSocket::handleLog(const QByteArray &rest)
{
    // The rest of a log line is time, flags and message. The message may itself contain commas, so
    // every field after the second is joined back together.
    const QList<QByteArray> fields = rest.split(',');
    if (fields.size() < 3)
        return;
    const QString message = text(fields.mid(2).join(','));
    const QString dataCipher = DataChannelLog::cipherOf(message);
    if (!dataCipher.isEmpty()) {
        m_handler.onDataChannel(dataCipher);
        return;
    }
    // Every other message is checked for a failure. m_where names the endpoint of the current
    // attempt, and the peer rewords the failure when a proxy or transport stands in front of the
    // server.
    if (!message.startsWith(QLatin1String("Control Channel:"))) {
        const ConnectionFailure failure =
            m_peer.told(OpenVpnFailureLog::fromLogMessage(message, m_where, m_loggedFailure));
        if (!failure.isNull()) {
            // Kept until the next state line or the next connection clears it.
            m_loggedFailure = failure;
            m_handler.onFailure(failure);
        }
        return;
    }
    qCDebug(lcEngine).noquote() << message;
    // "Control Channel: TLSv1.3, cipher TLSv1.3 TLS_AES_256_GCM_SHA384, …" gives "TLSv1.3" and the
    // last word of the second field, "TLS_AES_256_GCM_SHA384".
    const QStringList parts = message.mid(message.indexOf(':') + 1).split(',');
    if (parts.size() < 2)
        return;
    const QString tlsVersion = parts.at(0).trimmed();
    const QString cipher = parts.at(1).split(' ').last();
    m_handler.onControlChannel(tlsVersion, cipher);
}

void ManagementSocket::handleVerificationFailed(const QByteArray &line)
{
    // The next ">PASSWORD:Need" passes this count to onPassword, so handlers can tell a retry from
    // a first request.
    ++m_passwordFailures;
    const ConnectionFailure failure = OpenVpnFailureLog::fromVerificationFailed(text(line));
    if (!failure.isNull())
        m_handler.onFailure(failure);
}

void ManagementSocket::handleRemote(const QByteArray &rest)
{
    const QStringList fields = text(rest).split(',');
    if (fields.size() < 3) {
        qCDebug(lcEngine) << "ManagementSocket: remote query without host, port and protocol";
        return;
    }
    // A new query means the engine is no longer waiting after the previous answer.
    m_remoteWaitWake->stop();
    if (m_currentRemote) {
        qCDebug(lcEngine) << "ManagementSocket: a new remote query replaces one still unanswered";
        m_currentRemote->disconnect(this);
    }
    // The fields are host, port and protocol; a port that is not a number becomes 0.
    Remote *remote = new Remote(fields.at(0), fields.at(1).toInt(), fields.at(2));
    remote->setParent(this);
    // The lock taken below is kept until every handler has been told, as with holds.
    m_currentRemote = remote;
    connect(remote, &Remote::release, this, &ManagementSocket::remoteLockRelease);
    connect(remote, &Remote::abort, this, &ManagementSocket::remoteLockAbort);
    RemoteLock *ownLock = remote->getRemoteLock();
    m_handler.onRemote(*remote);
    ownLock->release();
}

void ManagementSocket::handleState(const QByteArray &rest)
{
    const QStringList fields = text(rest).split(',');
    if (fields.size() < 5) {
        qCDebug(lcEngine) << "ManagementSocket: state line with fewer than five fields";
        return;
    }
    // Each state line clears the remembered logged failure.
    m_loggedFailure = ConnectionFailure();
    // The engine reports a state only once its wait after the remote answer is over.
    m_remoteWaitWake->stop();
    // The fields are time, state, description, local address and remote address. When the engine
    // goes through a proxy, the remote address is replaced by the server it was answered.
    m_handler.onState(OpenVpnGenericState::fromStateLine(fields.at(1), fields.at(2), fields.at(3),
                                                         m_peer.serverOf(fields.at(4), m_server)));
}

void ManagementSocket::handleByteCount(const QByteArray &rest)
{
    const QStringList fields = text(rest).split(',');
    if (fields.size() < 2) {
        qCDebug(lcEngine) << "ManagementSocket: byte count without two fields";
        return;
    }
    // Bytes in, then bytes out; a count that is not a number becomes 0.
    m_handler.onByteCount(ByteCount(fields.at(0).toULongLong(), fields.at(1).toULongLong()));
}

void ManagementSocket::handleUpDown(const QByteArray &line)
{
    // UP or DOWN opens a block of ENV lines and ENV,END closes it, while the options collect in
    // m_pushedOptions.
    if (line.startsWith(">UPDOWN:UP")) {
        m_pushedOptions.setUpDown(QStringLiteral("UP"));
    } else if (line.startsWith(">UPDOWN:DOWN")) {
        m_pushedOptions.setUpDown(QStringLiteral("DOWN"));
    } else if (line == ">UPDOWN:ENV,END") {
        if (m_pushedOptions.getUpDown() == QLatin1String("UP")) {
            // The handlers' changes for the tunnel (its name servers, its
            // routes) do not depend on each other: made together.
            const OsAbstraction::Together together(m_os);
            m_handler.onUp(m_pushedOptions);
        }
        if (m_pushedOptions.getUpDown() == QLatin1String("DOWN"))
            m_handler.onDown(m_pushedOptions);
    } else {
        // Each environment line is stored without its prefix: ">UPDOWN:ENV,dev=tun0" becomes
        // "dev=tun0".
        m_pushedOptions.addOption(text(line).remove(QStringLiteral(">UPDOWN:ENV,")));
    }
}

void ManagementSocket::sendCommand(const QString &command)
{
    if (!m_socket) {
        qCDebug(lcEngine) << "Warning: OpenVPN management socket is null";
        return;
    }
    if (m_socket->state() != QLocalSocket::ConnectedState) {
        qCDebug(lcEngine) << "Warning: OpenVPN management connection is closed; command dropped";
        return;
    }
    // Commands are sent as UTF-8 ending in a newline, so an empty command is a bare newline.
    m_socket->write(command.toUtf8() + '\n');
}

QString ManagementSocket::escape(const QString &value, const QString &label)
{
    const UsernamePasswordSanitizer sanitizer(value);
    if (sanitizer.containsIllegalChars())
        qCDebug(lcEngine).noquote() << "Silently removing illegal characters from" << label;
    // The result is escaped for the quoted argument of the username and password commands.
    return sanitizer.sanitiseEscape();
}

void ManagementSocket::sendUsernamePassword(const QString &username, const QString &password)
{
    // Kept for HalvorixAPIClient, which reads them once the tunnel is up.
    CredentialsStore::setUsernamePassword(username, password);
    sendCommand(QStringLiteral("username \"Auth\" \"%1\"").arg(escape(username, QStringLiteral("Username"))));
    sendCommand(QStringLiteral("password \"Auth\" \"%1\"").arg(escape(password, QStringLiteral("Password"))));
}

bool ManagementSocket::reconnect()
{
    if (!m_connected || m_stopping)
        return false;
    qCDebug(lcEngine) << "Asking OpenVPN to connect again";
    // SIGUSR1 makes OpenVPN restart its connection inside the same process.
    sendCommand(QStringLiteral("signal SIGUSR1"));
    return true;
}

void ManagementSocket::sendSigTerm()
{
    qCDebug(lcEngine) << "Send SigTerm to OpenVPN";
    m_stopping = true;
    // Without a management connection the engine cannot be asked, so the process is killed.
    if (m_connected)
        sendCommand(QStringLiteral("signal SIGTERM"));
    else
        m_process.kill();
}

void ManagementSocket::dropHold()
{
    if (!m_currentHold)
        return;
    // Disconnecting before deleteLater() makes a late release or abort from the old hold do
    // nothing.
    m_currentHold->disconnect(this);
    m_currentHold->deleteLater();
    m_currentHold = nullptr;
}

void ManagementSocket::dropRemote()
{
    if (!m_currentRemote)
        return;
    m_currentRemote->disconnect(this);
    m_currentRemote->deleteLater();
    m_currentRemote = nullptr;
}

void ManagementSocket::holdRelease()
{
    dropHold();
    // The hold is dropped before answering, so a hold the engine sends after this one is not taken
    // for a replacement.
    sendCommand(QStringLiteral("hold release"));
}

void ManagementSocket::holdAbort()
{
    dropHold();
    sendSigTerm();
}

void ManagementSocket::remoteLockRelease()
{
    if (!m_currentRemote)
        return;
    // Records where this attempt goes before answering, for failure messages and for serverOf in
    // later state lines.
    m_where = OpenVpnFailureLog::where(m_currentRemote->getProtocol(), m_currentRemote->getPort());
    m_server = m_currentRemote->getHost();
    // Sends "remote MOD host port proto" when a handler changed the remote; otherwise the offered
    // remote is accepted.
    if (m_currentRemote->isModified()) {
        const QString command = QStringLiteral("remote MOD %1 %2 %3")
                                    .arg(m_currentRemote->getHost())
                                    .arg(m_currentRemote->getPort())
                                    .arg(m_currentRemote->getProtocol());
        qCDebug(lcEngine).noquote() << command;
        sendCommand(command);
    } else {
        sendCommand(QStringLiteral("remote ACCEPT"));
    }
    // Its wake signal sends empty lines until a state line, a new remote query or the connection's
    // opening or closing stops it.
    m_remoteWaitWake->start();
    dropRemote();
}

void ManagementSocket::remoteLockAbort()
{
    dropRemote();
    sendSigTerm();
}

void ManagementSocket::processError(QProcess::ProcessError error)
{
    // Only a failed start is acted on; every other process error is just logged, and a crash still
    // ends in processFinished.
    if (error == QProcess::FailedToStart) {
        qCDebug(lcEngine) << "processError: failed to start" << enumName(error);
        m_gate->close();
        // No termination follows an engine that never ran.
        m_terminationPending = false;
        m_handler.onOpenVpnFailedToStart();
        return;
    }
    qCDebug(lcEngine).noquote() << "processError:" << enumName(error) << ", ignored";
}

void ManagementSocket::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qCDebug(lcEngine) << "processFinished" << exitCode << "," << enumName(exitStatus);
    // Any connection still waiting for the secret belongs to a process that has ended.
    m_gate->close();
    notifyOpenVpnTerminatedWhenProcessTerminatedAndSocketClosed();
}

void ManagementSocket::readStdOut()
{
    logLines("OPENVPN STDOUT:", m_process.readAllStandardOutput());
}

void ManagementSocket::readStdErr()
{
    logLines("OPENVPN STDERR:", m_process.readAllStandardError());
}

void ManagementSocket::notifyOpenVpnTerminatedWhenProcessTerminatedAndSocketClosed()
{
    // Drains the remaining output so the engine's last words are logged before its end is
    // reported.
    readStdOut();
    readStdErr();
    // Reports only once the process has ended and the socket is closed, and never after a failed
    // start cleared the flag.
    if (!m_terminationPending || m_connected || m_process.state() != QProcess::NotRunning)
        return;
    m_terminationPending = false;
    qCDebug(lcEngine) << "Vpn Terminated: exit code:" << m_process.exitCode()
                      << "- exit status:" << enumName(m_process.exitStatus());
    // Handlers hear of the end before the signal's listeners do.
    m_handler.onOpenVpnTerminated();
    emit onOpenVpnTerminated();
}
