#include "openconnect/OpenConnectManagementSocket.h"

#include "catalogue/ConnectionParameters.h"
#include "catalogue/NullConnectionParameters.h"
#include "core/ByteCount.h"
#include "core/OpenVpnGenericState.h"
#include "core/OpenVpnLifeCycleHandler.h"
#include "core/Remote.h"
#include "core/RemoteLock.h"
#include "core/VpnFrontend.h"
#include "openconnect/OpenConnectCommand.h"
#include "openconnect/OpenConnectProgress.h"
#include "openconnect/OpenConnectTransport.h"
#include "openconnect/OpenConnectUsernamePasswordSanitizer.h"
#include "openconnect/VpncScript.h"
#include "openvpn/EngineGate.h"
#include "openvpn/EngineLogging.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"
#include "websvc/CredentialsStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocalSocket>
#include <QMetaEnum>
#include <QRandomGenerator>
#include <QScopedValueRollback>

#include <algorithm>

const QString OpenConnectManagementSocket::LOGIN_FAILED_MESSAGE =
    QStringLiteral("Login Failed. Please try to connect again.");

namespace {

const QByteArray PROGRESS = QByteArrayLiteral(">VPNINFO_PROGRESS");
const QByteArray TRUST_REQUEST = QByteArrayLiteral(">REQUEST_TO_TRUST_CERTIFICATE");
// What the engine sends first on each command channel, the secret after it.
const QByteArray SECRET_LABEL = QByteArrayLiteral(">CHANNEL_SECRET:");

template<typename Enum>
QString enumName(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(value));
}

OpenVpnGenericState genericState(OpenVpnState state)
{
    return OpenVpnGenericState(OpenVpnGenericState::nameOf(state), state);
}

} // namespace

OpenConnectManagementSocket::OpenConnectManagementSocket(OsAbstraction &os, VpnFrontend &frontend,
                                                         OpenVpnLifeCycleHandler &handler)
    : m_os(os)
    , m_parameters(new NullConnectionParameters)
    , m_frontend(frontend)
    , m_cmdFdGate(new EngineGate("cmd_fd", this))
    , m_cmdFdWriteGate(new EngineGate("cmd_fd_write", this))
    , m_handler(handler)
{
    connect(m_cmdFdGate, &EngineGate::engineConnected, this, &OpenConnectManagementSocket::connectionAccepted_cmd_fd);
    connect(m_cmdFdWriteGate, &EngineGate::engineConnected, this,
            &OpenConnectManagementSocket::connectionAccepted_cmd_fd_write);
    connect(&m_process, &EngineProcess::errorOccurred, this, &OpenConnectManagementSocket::processError);
    connect(&m_process, &EngineProcess::finished, this, &OpenConnectManagementSocket::processFinished);
    connect(&m_process, &EngineProcess::readyReadStandardError, this, &OpenConnectManagementSocket::readStdErr);
    connect(&m_process, &EngineProcess::readyReadStandardOutput, this, &OpenConnectManagementSocket::readStdOut);
    connect(&m_statusTimer, &QTimer::timeout, this, &OpenConnectManagementSocket::statusRequest);
    m_connectedStateTimer.setSingleShot(true);
    m_connectedStateTimer.setInterval(CONNECTED_STATE_DELAY_MS);
    connect(&m_connectedStateTimer, &QTimer::timeout, this, &OpenConnectManagementSocket::sendConnectedState);
    m_killTimer.setSingleShot(true);
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (m_process.state() == QProcess::NotRunning)
            return;
        qCDebug(lcEngine) << "OpenConnect did not stop in time: kill openconnect";
        m_process.kill();
    });
}

OpenConnectManagementSocket::~OpenConnectManagementSocket()
{
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    if (m_remote)
        m_remote->deleteLater();
}

QString OpenConnectManagementSocket::cmdFdPath() const
{
    return m_cmdFdGate->path();
}

QString OpenConnectManagementSocket::cmdFdWritePath() const
{
    return m_cmdFdWriteGate->path();
}

void OpenConnectManagementSocket::setDelays(int connectedStateDelayMs, int stopGraceMs)
{
    m_connectedStateTimer.setInterval(connectedStateDelayMs);
    m_stopGraceMs = stopGraceMs;
}

bool OpenConnectManagementSocket::isProcessRunning()
{
    return m_process.state() != QProcess::NotRunning;
}

void OpenConnectManagementSocket::startVPN(QSharedPointer<ConnectionParameters> parameters, ConnectionPins &pins)
{
    m_parameters = parameters;
    m_pins = &pins;
    m_pushedOptions = PushedOptions();
    m_remoteIp = QStringLiteral("n/a");
    m_localIp = QStringLiteral("n/a");
    m_lastError.clear();
    m_failure = ConnectionFailure();
    m_serverCertificate.clear();
    // Credentials of an earlier run must never reach this run's engine.
    clearCredentials();

    if (!parameters) {
        if (m_remote)
            m_remote->deleteLater();
        qCWarning(lcEngine) << "OpenConnect: start without connection parameters ignored";
        return;
    }
    handOutServer();
}

void OpenConnectManagementSocket::handOutServer()
{
    if (m_remote)
        m_remote->deleteLater();
    m_remote = m_parameters->getServerSite().getOpenConnectServer(m_parameters->getProtocol());
    connect(m_remote, &Remote::release, this, &OpenConnectManagementSocket::remoteLockRelease);
    connect(m_remote, &Remote::abort, this, &OpenConnectManagementSocket::remoteLockAbort);
    RemoteLock *ownLock = m_remote->getRemoteLock();
    m_startChanges.emplace(m_os);
    m_handler.onRemote(*m_remote);
    ownLock->release();
    // A handler that still holds the remote releases it later: what the
    // scope holds is made now, as it would have been without it.
    m_startChanges.reset();
}

void OpenConnectManagementSocket::remoteLockRelease()
{
    if (!m_remote)
        return;
    OpenConnectCommand command(m_os.ipv6Binding(), m_remote->getHost(), m_remote->getPort(),
                               HalvorixServerSite::fromString(m_remote->getProtocol()), cmdFdPath(), cmdFdWritePath(),
                               OpenConnectCommand::RECONNECT_TIMEOUT_SECONDS);
    m_remote->deleteLater();
    m_remote = nullptr;
    m_handler.onOpenVpnPrepareArguments(command);
    m_startChanges.reset();
    if (m_runActive) {
        // A new engine within the run: the handlers still follow the run's.
        m_command.emplace(command);
        startEngine();
        return;
    }
    const auto *transport = dynamic_cast<const OpenConnectTransport *>(m_parameters.data());
    if (command.isProxyRequested() || (transport && transport->usesProxy())) {
        // Reported from the event loop, as a failed engine start would be;
        // until then the run counts as ending, so no new start overtakes it.
        m_startRefused = true;
        QTimer::singleShot(0, this, [this] { refuseStart(QStringLiteral("the connection asks for a proxy")); });
        return;
    }
    m_runActive = true;
    m_command.emplace(command);
    startEngine();
    m_handler.onOpenVpnStarted(m_process.processId());
}

void OpenConnectManagementSocket::startEngine()
{
    m_loginFailed = false;
    m_hasSession = false;
    m_cmdFdBuffer.clear();
    m_cmdFdWriteBuffer.clear();
    const QByteArray secret = EngineGate::newSecret();
    m_command->setEngineSecret(secret);
    const auto showsSecret = [line = secretLine(secret)](const QByteArray &received) { return received == line; };
    m_command->start(m_process);
    // Opened before the event loop hears of any connection; the engine
    // shows the secret first, unasked.
    m_cmdFdGate->open(m_process.processId(), QByteArray(), showsSecret);
    m_cmdFdWriteGate->open(m_process.processId(), QByteArray(), showsSecret);
}

bool OpenConnectManagementSocket::logInAgain()
{
    // A stopping engine (its kill timer runs) is ended, not renewed.
    if (!m_runActive || m_killTimer.isActive())
        return false;
    qCInfo(lcEngine) << "OpenConnect: the server no longer knows the session; logging in again once it has ended";
    m_startAgain = true;
    return true;
}

void OpenConnectManagementSocket::startAgainWithANewLogin()
{
    m_startAgain = false;
    // The engine that ended was stopped to be started again.
    m_killTimer.stop();
    m_lastError.clear();
    m_failure = ConnectionFailure();
    // The credentials the user gave, held for the run's whole life: the new
    // engine asks for them as the first did.
    clearCredentials();
    m_username = CredentialsStore::getUsername();
    m_password = CredentialsStore::getPassword();
    qCInfo(lcEngine) << "OpenConnect: starting the engine again with a new login";
    // The handlers hear the new attempt as they hear the engine's own
    // reconnection.
    m_handler.onState(OpenVpnStateReconnecting(QString()));
    // Handed out again first: the connection pins the server through the
    // way there is now, or waits for one.
    handOutServer();
}

void OpenConnectManagementSocket::refuseStart(const QString &reason)
{
    // The engine has no proxy support: connecting without the chosen proxy
    // would expose the user's address where they asked it to be hidden.
    qCWarning(lcEngine).noquote() << "Refusing to start OpenConnect:" << reason;
    // Named by the end of the start, the one notice of it.
    reportFailure(ConnectionFailure(QLatin1String(ConnectionFailure::PROXY_UNSUPPORTED)));
    clearCredentials();
    // The engine never ran: its end is the failed start alone, so that the
    // frontend hears of exactly one termination.
    m_handler.onOpenVpnFailedToStart();
    emit onOpenConnectTerminated();
    m_startRefused = false;
}

void OpenConnectManagementSocket::remoteLockAbort()
{
    if (m_remote) {
        m_remote->deleteLater();
        m_remote = nullptr;
    }
    sendSigTerm();
}

QString OpenConnectManagementSocket::lostEngineLink() const
{
    const QString commands = m_cmdFdGate->lostConnection();
    return commands.isEmpty() ? m_cmdFdWriteGate->lostConnection() : commands;
}

QByteArray OpenConnectManagementSocket::secretLine(const QByteArray &secret)
{
    return SECRET_LABEL + secret;
}

void OpenConnectManagementSocket::connectionAccepted_cmd_fd(QLocalSocket *socket)
{
    qCDebug(lcEngine) << "connectionAccepted";
    m_cmdFdConnected = true;
    m_passwordRequestCount = 0;
    m_handler.onConnectionAccepted();
    if (m_cmdFdSocket)
        m_cmdFdSocket->deleteLater();
    m_cmdFdSocket = socket;
    connect(socket, &QLocalSocket::readyRead, this, &OpenConnectManagementSocket::readSocket_cmd_fd);
    connect(socket, &QLocalSocket::disconnected, this, &OpenConnectManagementSocket::connectionClosed);
    // What came after the secret is already read from the system.
    readSocket_cmd_fd();
}

void OpenConnectManagementSocket::connectionAccepted_cmd_fd_write(QLocalSocket *socket)
{
    qCDebug(lcEngine) << "connectionAccepted";
    m_passwordRequestCount = 0;
    if (m_cmdFdWriteSocket)
        m_cmdFdWriteSocket->deleteLater();
    m_cmdFdWriteSocket = socket;
    connect(socket, &QLocalSocket::readyRead, this, &OpenConnectManagementSocket::readSocket_cmd_fd_write);
    readSocket_cmd_fd_write();
}

void OpenConnectManagementSocket::readSocket_cmd_fd()
{
    while (m_cmdFdSocket && m_cmdFdSocket->bytesAvailable() > 0) {
        const QList<QByteArray> lines = m_cmdFdBuffer.append(m_cmdFdSocket->readAll());
        for (const QByteArray &line : lines)
            handleMessageFromOpenConnectCmdFdSocket(line);
    }
}

void OpenConnectManagementSocket::readSocket_cmd_fd_write()
{
    if (!m_cmdFdWriteSocket)
        return;
    m_cmdFdWriteBuffer.append(m_cmdFdWriteSocket->readAll());
}

void OpenConnectManagementSocket::sendLine(QLocalSocket *socket, const QString &command, const char *channelName)
{
    if (!socket) {
        qCWarning(lcEngine) << "Warning: OpenConnect" << channelName << "socket is null";
        return;
    }
    const int nul = command.indexOf(QChar(0));
    const QByteArray bytes = (nul < 0 ? command : command.left(nul)).toUtf8();
    if (socket->write(bytes) < 0 || socket->write("\n", 1) < 0)
        qCWarning(lcEngine) << "Error in sending command to socket";
    socket->flush();
}

void OpenConnectManagementSocket::sendCommandToCmdFdSocket(const QString &command)
{
    sendLine(m_cmdFdSocket, command, "cmd_fd");
}

void OpenConnectManagementSocket::sendCommandToCmdFdWriteSocket(const QString &command)
{
    sendLine(m_cmdFdWriteSocket, command, "cmd_fd_write");
}

void OpenConnectManagementSocket::statusRequest()
{
    sendCommandToCmdFdWriteSocket(QStringLiteral("s"));
}

void OpenConnectManagementSocket::requestByteCount()
{
    if (m_cmdFdConnected && !m_killTimer.isActive())
        statusRequest();
}

void OpenConnectManagementSocket::sendConnectedState()
{
    m_handler.onState(OpenVpnStateConnected(QString(), m_localIp, m_remoteIp));
}

bool OpenConnectManagementSocket::reconnect()
{
    // A stopping engine (its kill timer runs) reads no more commands.
    if (!m_cmdFdConnected || m_killTimer.isActive())
        return false;
    if (!m_hasSession) {
        // Before its tunnel is up the engine has no session to resume, and
        // would take the request for the end of its attempt (one that may
        // wait on an address that is gone): a new engine makes it afresh.
        qCInfo(lcEngine) << "OpenConnect: no session to resume yet; a new engine makes the attempt again";
        m_startAgain = true;
        stopEngine(std::min(m_stopGraceMs, STOP_GRACE_WITHOUT_SESSION_MS));
        return true;
    }
    qCDebug(lcEngine) << "Asking OpenConnect to connect again";
    sendCommandToCmdFdWriteSocket(QStringLiteral("r"));
    return true;
}

void OpenConnectManagementSocket::sendSigTerm()
{
    qCDebug(lcEngine) << "Send SigTerm to OpenConnect";
    m_startAgain = false;
    if (m_runActive && !m_cmdFdConnected && !isProcessRunning()) {
        // Between two engines of the run, the server handed out (and held,
        // or its hand-out aborted): none is started again.
        if (m_remote) {
            m_remote->deleteLater();
            m_remote = nullptr;
        }
        notifyOpenConnectTerminatedWhenProcessTerminatedAndSocketClosed();
        return;
    }
    stopEngine(m_stopGraceMs);
}

void OpenConnectManagementSocket::stopEngine(int graceMs)
{
    if (m_cmdFdConnected) {
        sendCommandToCmdFdWriteSocket(QStringLiteral("x"));
        sendCommandToCmdFdSocket(QStringLiteral("\n"));
        // An engine that is blocked or wedged must not keep the tunnel alive.
        if (!m_killTimer.isActive())
            m_killTimer.start(graceMs);
    } else {
        qCDebug(lcEngine) << "kill openconnect";
        m_process.kill();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void OpenConnectManagementSocket::handleMessageFromOpenConnectCmdFdSocket(const QByteArray &line)
{
    if (line.startsWith(">REQUEST_USERNAME") || line.startsWith(">REQUEST_PASSWORD"))
        handleCredentialsRequest(line);
    else if (line.startsWith(TRUST_REQUEST))
        refuseCertificate(QString::fromUtf8(line.mid(TRUST_REQUEST.size() + 1)).trimmed());
    else if (line.startsWith(">VPNC_SCRIPT_START"))
        runVpncScript();
    else if (line.startsWith(PROGRESS))
        handleProgress(OpenConnectProgress::progressText(line));
    else
        qCDebug(lcEngine) << "unhandled message: " << line;
}

void OpenConnectManagementSocket::refuseCertificate(const QString &reason)
{
    // The engine asks only about a certificate it could not verify against
    // the system's roots and the server's address: whoever shows it may sit
    // between the user and the server. It gets neither the login nor the
    // traffic, and the engine does not try it again.
    qCWarning(lcEngine).noquote() << "Refusing the server's certificate:" << reason;
    sendCommandToCmdFdSocket(QStringLiteral("no\n"));
    reportFailure(OpenConnectProgress::certificateFailureOf(reason));
    sendSigTerm();
}

void OpenConnectManagementSocket::runVpncScript()
{
    if (VpncScript::createAndExecuteVpncScript(m_os, *m_pins, m_parameters, m_frontend, m_pushedOptions)) {
        qCDebug(lcEngine) << "VpncScript executed correctly.";
        sendCommandToCmdFdSocket(QStringLiteral(">VPNC_SCRIPT_OK\n"));
    } else {
        qCDebug(lcEngine) << "VpncScript failed.";
        sendCommandToCmdFdSocket(QStringLiteral(">VPNC_SCRIPT_FAILED\n"));
        sendSigTerm();
    }
}

void OpenConnectManagementSocket::handleProgress(const QString &text)
{
    using P = OpenConnectProgress;
    static const QString DNS_KEYWORDS[] = {QStringLiteral(">DNS_0_UP"), QStringLiteral(">DNS_1_UP"),
                                           QStringLiteral(">DNS_2_UP")};
    if (text.startsWith(QLatin1String("--servercert"))) {
        m_serverCertificate = P::rest(text, QStringLiteral("--servercert"));
        qCDebug(lcEngine) << "Server certificate: " << m_serverCertificate;
    } else if (text.startsWith(QLatin1String("Connected to HTTPS on"))) {
        m_handler.onState(genericState(OpenVpnState::CONNECTING));
        qCDebug(lcEngine) << text;
    } else if (text.startsWith(QLatin1String(">DNS_UP INIT"))) {
        m_pushedOptions.setUpDown(QStringLiteral("UP"));
    } else if (text.startsWith(QLatin1String(">DNS_UP END"))) {
        if (m_pushedOptions.getUpDown() == QLatin1String("UP")) {
            qCDebug(lcEngine) << "Push DNS from VPN";
            m_handler.onUp(m_pushedOptions);
        }
    } else if (text.startsWith(QLatin1String(">DNS_"))
               && std::any_of(std::begin(DNS_KEYWORDS), std::end(DNS_KEYWORDS),
                              [&](const QString &k) { return text.startsWith(k); })) {
        const int index = text.at(5).digitValue();
        const QString address = P::rest(text, DNS_KEYWORDS[index]).trimmed();
        if (address != QLatin1String("n/a"))
            m_pushedOptions.addOption(QStringLiteral("foreign_option_%1=DNS %2").arg(index + 1).arg(address));
    } else if (text.startsWith(QLatin1String(">VPNC_SCRIPT_ENV"))) {
        m_pushedOptions.addOption(P::rest(text, QStringLiteral(">VPNC_SCRIPT_ENV")).trimmed());
    } else if (text.startsWith(QLatin1String(">REMOTEIP"))) {
        m_remoteIp = P::rest(text, QStringLiteral(">REMOTEIP"));
        qCDebug(lcEngine) << "openconnectManagementsocket serveraddress" << m_remoteIp;
    } else if (text.startsWith(QLatin1String("CSTP connected"))) {
        tunnelEstablished(text);
    } else if (text.startsWith(QLatin1String("CSTP Ciphersuite:"))) {
        qCDebug(lcEngine) << text;
        const P::Cipher cipher = P::parseCipherSuite(text);
        if (cipher.valid)
            m_handler.onControlChannel(cipher.tlsVersion, cipher.cipher);
        else
            qCDebug(lcEngine) << "Unrecognised cipher suite description";
    } else if (text.startsWith(QLatin1String("Connected as"))) {
        qCDebug(lcEngine) << text;
        m_localIp = P::parseLocalAddress(P::rest(text, QStringLiteral("Connected as")));
        m_connectedStateTimer.start();
    } else if (text.startsWith(QLatin1String("Established DTLS connection"))) {
        qCDebug(lcEngine) << text;
    } else if (text.startsWith(QLatin1String(">RECONNECTING"))) {
        qCDebug(lcEngine) << text;
        // The tunnel is down until it is set up again, which starts the wait anew.
        m_connectedStateTimer.stop();
        m_handler.onState(OpenVpnStateReconnecting(QString()));
    } else if (text.startsWith(QLatin1String(">VYXSTATS"))) {
        const P::Counters counters = P::parseByteCounts(P::rest(text, QStringLiteral(">VYXSTATS")));
        if (counters.valid)
            m_handler.onByteCount(ByteCount(counters.received, counters.sent));
    } else if (text.startsWith(QLatin1String(">VYXERR"))) {
        const QString message = P::rest(text, QStringLiteral(">VYXERR"));
        if (!m_startAgain)
            m_handler.onFatal(message);
        qCDebug(lcEngine) << message;
    } else if (P::isErrorText(text)) {
        m_lastError = text;
        qCDebug(lcEngine) << "Error: " << text;
        reportFailure(P::failureOf(text));
    } else {
        qCDebug(lcEngine) << "unhandled info progress: " << text;
    }
}

void OpenConnectManagementSocket::reportFailure(const ConnectionFailure &failure)
{
    // What an engine that ends to be started again says of its end is no
    // failure of the connection.
    if (failure.isNull() || m_startAgain)
        return;
    m_failure = failure;
    m_handler.onFailure(failure);
}

void OpenConnectManagementSocket::tunnelEstablished(const QString &text)
{
    qCDebug(lcEngine) << text;
    // An error of an attempt before this one names no end of this connection.
    m_lastError.clear();
    m_failure = ConnectionFailure();
    m_hasSession = true;
    m_handler.onState(genericState(OpenVpnState::CONNECTING));
    m_handler.onState(genericState(OpenVpnState::WAIT));
    m_handler.onState(genericState(OpenVpnState::AUTH));
    m_handler.onState(genericState(OpenVpnState::GET_CONFIG));
    m_handler.onState(OpenVpnStateAssignIp(m_localIp));
    m_handler.onState(genericState(OpenVpnState::ADD_ROUTES));
    if (m_localIp != QLatin1String("n/a"))
        m_connectedStateTimer.start();
    m_statusTimer.start(STATUS_INTERVAL_MS);
}

void OpenConnectManagementSocket::handleCredentialsRequest(const QByteArray &line)
{
    // The engine was told to stop: its questions reach nobody, least of all
    // the user, who is told that the login failed.
    if (m_loginFailed)
        return;
    if (m_passwordRequestCount != 0) {
        loginFailure();
        return;
    }
    if (line.startsWith(">REQUEST_USERNAME")) {
        m_usernameRequested = true;
    } else {
        m_passwordRequested = true;
        ++m_passwordRequestCount;
    }
    if ((m_username.isEmpty() && m_usernameRequested) || (m_password.isEmpty() && m_passwordRequested))
        m_handler.onPassword(m_passwordRequestCount);
    else
        sendUsernameOrPasswordToManagementSocket();
}

void OpenConnectManagementSocket::loginFailure()
{
    m_loginFailed = true;
    // The end's cause, in the words the user reads of it.
    reportFailure(ConnectionFailure(QLatin1String(ConnectionFailure::LOGIN_FAILED)).toldAs(LOGIN_FAILED_MESSAGE));
    // The engine must not wait for an answer; the user hears of the failure
    // with the engine's end, once the system is put back.
    clearCredentials();
    sendSigTerm();
}

void OpenConnectManagementSocket::sendUsernamePassword(const QString &username, const QString &password)
{
    // Kept for HalvorixAPIClient, which reads them once the tunnel is up.
    CredentialsStore::setUsernamePassword(username, password);
    m_username = username;
    m_password = password;
    if (m_usernameRequested || m_passwordRequested)
        sendUsernameOrPasswordToManagementSocket();
}

void OpenConnectManagementSocket::sendUsernameOrPasswordToManagementSocket()
{
    if (m_usernameRequested) {
        sendCommandToCmdFdSocket(escape(m_username, QStringLiteral("Username")) + QLatin1Char('\n'));
        m_username.clear();
        m_usernameRequested = false;
    } else if (m_passwordRequested) {
        sendCommandToCmdFdSocket(escape(m_password, QStringLiteral("Password")) + QLatin1Char('\n'));
        m_password.clear();
        m_passwordRequested = false;
    }
}

QString OpenConnectManagementSocket::escape(const QString &value, const QString &label) const
{
    if (OpenConnectUsernamePasswordSanitizer(value).containsIllegalChars())
        qCDebug(lcEngine).noquote() << "Silently removing illegal characters from " + label;
    return OpenConnectUsernamePasswordSanitizer::sanitiseEscape(value);
}

void OpenConnectManagementSocket::clearCredentials()
{
    m_username.clear();
    m_password.clear();
    m_usernameRequested = false;
    m_passwordRequested = false;
    m_passwordRequestCount = 0;
}

void OpenConnectManagementSocket::logProcessOutput(QProcess::ProcessChannel channel, const char *label)
{
    const QByteArray output =
        channel == QProcess::StandardOutput ? m_process.readAllStandardOutput() : m_process.readAllStandardError();
    const QList<QByteArray> lines = output.split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i)
        qCDebug(lcEngine).noquote() << label + QString::fromLocal8Bit(lines.at(i).trimmed());
}

void OpenConnectManagementSocket::readStdOut()
{
    logProcessOutput(QProcess::StandardOutput, "OPENCONNECT STDOUT: ");
}

void OpenConnectManagementSocket::readStdErr()
{
    logProcessOutput(QProcess::StandardError, "OPENCONNECT STDERR: ");
}

void OpenConnectManagementSocket::processError(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart) {
        qCDebug(lcEngine) << "processError: failed to start" << enumName(error);
        m_runActive = false;
        m_cmdFdGate->close();
        m_cmdFdWriteGate->close();
        m_killTimer.stop();
        clearCredentials();
        m_handler.onOpenVpnFailedToStart();
        return;
    }
    qCDebug(lcEngine).noquote() << "processError: " + enumName(error) + ", ignored";
}

void OpenConnectManagementSocket::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qCDebug(lcEngine).noquote() << QStringLiteral("processFinished %1, %2").arg(exitCode).arg(enumName(exitStatus));
    // An engine that ends at once (a server that refused it) may have
    // connected before its end is heard of, its last words in the channel.
    m_cmdFdGate->judgeArrived();
    m_cmdFdWriteGate->judgeArrived();
    // No connection comes from an engine that ended.
    m_cmdFdGate->close();
    m_cmdFdWriteGate->close();
    notifyOpenConnectTerminatedWhenProcessTerminatedAndSocketClosed();
}

void OpenConnectManagementSocket::connectionClosed()
{
    if (sender() && sender() != m_cmdFdSocket)
        return; // a replaced socket closing late says nothing about the engine
    m_handler.onConnectionClosed();
    m_cmdFdConnected = false;
    notifyOpenConnectTerminatedWhenProcessTerminatedAndSocketClosed();
}

void OpenConnectManagementSocket::notifyOpenConnectTerminatedWhenProcessTerminatedAndSocketClosed()
{
    readStdOut();
    readStdErr();
    if (m_cmdFdConnected || m_process.state() != QProcess::NotRunning || !m_runActive)
        return;
    if (m_startAgain) {
        startAgainWithANewLogin();
        return;
    }
    m_runActive = false;
    const QScopedValueRollback<bool> reporting(m_reportingTermination, true);
    m_statusTimer.stop();
    m_connectedStateTimer.stop();
    m_killTimer.stop();
    // Without a cause named since the tunnel was set up, the engine's last
    // error, read as a cause, names its end.
    if (m_failure.isNull() && !m_lastError.isEmpty())
        reportFailure(OpenConnectProgress::endOf(m_lastError));
    qCDebug(lcEngine).noquote() << QStringLiteral("Vpn Terminated: exit code: %1 - exit status: %2")
                                       .arg(m_process.exitCode())
                                       .arg(enumName(m_process.exitStatus()));
    clearCredentials();
    if (m_cmdFdWriteSocket)
        m_cmdFdWriteSocket->deleteLater();
    m_handler.onOpenVpnTerminated();
    emit onOpenConnectTerminated();
}
