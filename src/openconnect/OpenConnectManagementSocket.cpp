#include "openconnect/OpenConnectManagementSocket.h"

#include "catalogue/ConnectionParameters.h"
#include "catalogue/HalvorixServerSite.h"
#include "catalogue/NullConnectionParameters.h"
#include "core/ConnectionFailure.h"
#include "core/OpenVpnGenericState.h"
#include "core/OpenVpnLifeCycleHandler.h"
#include "core/Remote.h"
#include "core/RemoteLock.h"
#include "openconnect/OpenConnectCommand.h"
#include "openconnect/OpenConnectProgress.h"
#include "openconnect/OpenConnectTransport.h"
#include "openconnect/VpncScript.h"
#include "openvpn/EngineLogging.h"
#include "system/ConnectionPins.h"

#include <QDebug>
#include <QTimer>

namespace {

const QByteArray PROGRESS = QByteArrayLiteral(">VPNINFO_PROGRESS");
const QByteArray TRUST_REQUEST = QByteArrayLiteral(">REQUEST_TO_TRUST_CERTIFICATE");

} // namespace

OpenConnectManagementSocket::OpenConnectManagementSocket(OsAbstraction &os, VpnFrontend &frontend,
                                                         OpenVpnLifeCycleHandler &handler)
    : m_os(os)
    , m_parameters(new NullConnectionParameters)
    , m_frontend(frontend)
    , m_handler(handler)
    , m_login(handler)
    , m_progress(handler)
{
    connect(&m_login, &OpenConnectLogin::answer, this, &OpenConnectManagementSocket::sendCommandToCmdFdSocket);
    connect(&m_login, &OpenConnectLogin::refused, this, &OpenConnectManagementSocket::loginRefused);
    connect(&m_progress, &OpenConnectProgressStates::statusDue, this, &OpenConnectManagementSocket::statusRequest);
    connect(&m_progress, &OpenConnectProgressStates::failureSaid, this, &OpenConnectManagementSocket::reportFailure);
    connect(&m_progress, &OpenConnectProgressStates::fatalSaid, this, &OpenConnectManagementSocket::reportFatal);
    // A new connection of the engine's is asked afresh for its credentials.
    connect(&m_engine, &OpenConnectEngine::commandChannelAccepted, &m_login, &OpenConnectLogin::channelOpened);
    connect(&m_engine, &OpenConnectEngine::writeChannelAccepted, &m_login, &OpenConnectLogin::channelOpened);
    connect(&m_engine, &OpenConnectEngine::commandChannelAccepted, this, [this] { m_handler.onConnectionAccepted(); });
    connect(&m_engine, &OpenConnectEngine::commandChannelClosed, this, [this] { m_handler.onConnectionClosed(); });
    connect(&m_engine, &OpenConnectEngine::lineReceived, this,
            &OpenConnectManagementSocket::handleMessageFromOpenConnectCmdFdSocket);
    connect(&m_engine, &OpenConnectEngine::failedToStart, this, &OpenConnectManagementSocket::engineFailedToStart);
    connect(&m_engine, &OpenConnectEngine::ended, this, &OpenConnectManagementSocket::engineEnded);
}

OpenConnectManagementSocket::~OpenConnectManagementSocket()
{
    if (m_remote)
        m_remote->deleteLater();
}

QString OpenConnectManagementSocket::cmdFdPath() const
{
    return m_engine.cmdFdPath();
}

QString OpenConnectManagementSocket::cmdFdWritePath() const
{
    return m_engine.cmdFdWritePath();
}

QByteArray OpenConnectManagementSocket::secretLine(const QByteArray &secret)
{
    return OpenConnectEngine::secretLine(secret);
}

void OpenConnectManagementSocket::setDelays(int connectedStateDelayMs, int stopGraceMs)
{
    m_progress.setConnectedStateDelay(connectedStateDelayMs);
    m_engine.setStopGrace(stopGraceMs);
}

bool OpenConnectManagementSocket::isProcessRunning()
{
    return m_engine.isRunning();
}

QString OpenConnectManagementSocket::lostEngineLink() const
{
    return m_engine.lostConnection();
}

void OpenConnectManagementSocket::startVPN(QSharedPointer<ConnectionParameters> parameters, ConnectionPins &pins)
{
    m_parameters = parameters;
    m_pins = &pins;
    m_progress.runStarts();
    // Credentials of an earlier run must never reach this run's engine.
    m_login.clear();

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

void OpenConnectManagementSocket::forgetRemote()
{
    if (!m_remote)
        return;
    m_remote->deleteLater();
    m_remote = nullptr;
}

void OpenConnectManagementSocket::remoteLockRelease()
{
    if (!m_remote)
        return;
    OpenConnectCommand command(m_os.ipv6Binding(), m_remote->getHost(), m_remote->getPort(),
                               HalvorixServerSite::fromString(m_remote->getProtocol()), cmdFdPath(), cmdFdWritePath(),
                               OpenConnectCommand::RECONNECT_TIMEOUT_SECONDS);
    forgetRemote();
    m_handler.onOpenVpnPrepareArguments(command);
    m_startChanges.reset();
    if (m_runActive) {
        // A new engine within the run: the handlers still follow the run's.
        startEngine(command);
        return;
    }
    const auto *transport = dynamic_cast<const OpenConnectTransport *>(m_parameters.data());
    if (command.isProxyRequested() || (transport && transport->usesProxy())) {
        // Reported from the event loop, as a failed engine start would be.
        QTimer::singleShot(0, this, [this] { refuseStart(QStringLiteral("the connection asks for a proxy")); });
        return;
    }
    m_runActive = true;
    startEngine(command);
    m_handler.onOpenVpnStarted(m_engine.processId());
}

void OpenConnectManagementSocket::startEngine(OpenConnectCommand &command)
{
    m_login.engineStarts();
    m_progress.engineStarts();
    m_engine.start(command);
}

void OpenConnectManagementSocket::remoteLockAbort()
{
    forgetRemote();
    sendSigTerm();
}

void OpenConnectManagementSocket::refuseStart(const QString &reason)
{
    // The engine has no proxy support: connecting without the chosen proxy
    // would expose the user's address where they asked it to be hidden.
    qCWarning(lcEngine).noquote() << "Refusing to start OpenConnect:" << reason;
    // Named by the end of the start, the one notice of it.
    reportFailure(ConnectionFailure(QLatin1String(ConnectionFailure::PROXY_UNSUPPORTED)));
    m_login.clear();
    // The engine never ran: its end is the failed start alone, so that the
    // frontend hears of exactly one termination.
    m_handler.onOpenVpnFailedToStart();
    emit onOpenConnectTerminated();
}

bool OpenConnectManagementSocket::logInAgain()
{
    // A stopping engine (its kill timer runs) is ended, not renewed.
    if (!m_runActive || m_engine.isStopping())
        return false;
    qCInfo(lcEngine) << "OpenConnect: the server no longer knows the session; logging in again once it has ended";
    m_engine.startAgainOnceEnded();
    return true;
}

bool OpenConnectManagementSocket::reconnect()
{
    // A stopping engine reads no more commands.
    if (!m_engine.takesCommands())
        return false;
    if (!m_progress.hasSession()) {
        // Before its tunnel is up the engine has no session to resume, and
        // would take the request for the end of its attempt (one that may
        // wait on an address that is gone): a new engine makes it afresh.
        qCInfo(lcEngine) << "OpenConnect: no session to resume yet; a new engine makes the attempt again";
        m_engine.stopToStartAgain();
        return true;
    }
    qCDebug(lcEngine) << "Asking OpenConnect to connect again";
    sendCommandToCmdFdWriteSocket(QStringLiteral("r"));
    return true;
}

void OpenConnectManagementSocket::sendSigTerm()
{
    qCDebug(lcEngine) << "Send SigTerm to OpenConnect";
    m_engine.endForGood();
    if (m_runActive && !m_engine.isCommandChannelOpen() && !m_engine.isRunning()) {
        // Between two engines of the run, the server handed out (and held,
        // or its hand-out aborted): none is started again.
        forgetRemote();
        endRun();
        return;
    }
    m_engine.stop();
}

void OpenConnectManagementSocket::sendCommandToCmdFdSocket(const QString &command)
{
    m_engine.sendCommandToCmdFdSocket(command);
}

void OpenConnectManagementSocket::sendCommandToCmdFdWriteSocket(const QString &command)
{
    m_engine.sendCommandToCmdFdWriteSocket(command);
}

void OpenConnectManagementSocket::statusRequest()
{
    sendCommandToCmdFdWriteSocket(QStringLiteral("s"));
}

void OpenConnectManagementSocket::requestByteCount()
{
    if (m_engine.takesCommands())
        statusRequest();
}

void OpenConnectManagementSocket::askTunnelPeer()
{
    const PushedOptions &options = m_progress.pushedOptions();
    const QHostAddress address(options.getOption(QStringLiteral("INTERNAL_IP4_ADDRESS")));
    const QHostAddress netmask(options.getOption(QStringLiteral("INTERNAL_IP4_NETMASK")));
    if (address.protocol() != QAbstractSocket::IPv4Protocol || netmask.protocol() != QAbstractSocket::IPv4Protocol)
        return;
    m_peerProbe.send(QHostAddress((address.toIPv4Address() & netmask.toIPv4Address()) + 1));
}

void OpenConnectManagementSocket::handleMessageFromOpenConnectCmdFdSocket(const QByteArray &line)
{
    if (line.startsWith(">REQUEST_USERNAME") || line.startsWith(">REQUEST_PASSWORD"))
        m_login.request(line);
    else if (line.startsWith(TRUST_REQUEST))
        refuseCertificate(QString::fromUtf8(line.mid(TRUST_REQUEST.size() + 1)).trimmed());
    else if (line.startsWith(">VPNC_SCRIPT_START"))
        runVpncScript();
    else if (line.startsWith(PROGRESS))
        m_progress.handle(OpenConnectProgress::progressText(line));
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
    if (VpncScript::createAndExecuteVpncScript(m_os, *m_pins, m_parameters, m_frontend, m_progress.pushedOptions())) {
        qCDebug(lcEngine) << "VpncScript executed correctly.";
        sendCommandToCmdFdSocket(QStringLiteral(">VPNC_SCRIPT_OK\n"));
    } else {
        qCDebug(lcEngine) << "VpncScript failed.";
        sendCommandToCmdFdSocket(QStringLiteral(">VPNC_SCRIPT_FAILED\n"));
        sendSigTerm();
    }
}

void OpenConnectManagementSocket::reportFailure(const ConnectionFailure &failure)
{
    if (failure.isNull() || m_engine.startsAgain())
        return;
    m_progress.causeNamed(failure);
    m_handler.onFailure(failure);
}

void OpenConnectManagementSocket::reportFatal(const QString &message)
{
    if (!m_engine.startsAgain())
        m_handler.onFatal(message);
}

void OpenConnectManagementSocket::loginRefused()
{
    // The end's cause, in the words the user reads of it; the user hears of
    // it with the engine's end, once the system is put back.
    reportFailure(ConnectionFailure(QLatin1String(ConnectionFailure::LOGIN_FAILED))
                      .toldAs(OpenConnectLogin::LOGIN_FAILED_MESSAGE));
    // The engine must not wait for an answer.
    sendSigTerm();
}

void OpenConnectManagementSocket::sendUsernamePassword(const QString &username, const QString &password)
{
    m_login.give(username, password);
}

void OpenConnectManagementSocket::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_engine.processFinished(exitCode, exitStatus);
}

void OpenConnectManagementSocket::engineFailedToStart()
{
    m_runActive = false;
    m_login.clear();
    m_handler.onOpenVpnFailedToStart();
}

void OpenConnectManagementSocket::engineEnded()
{
    if (!m_runActive)
        return;
    if (m_engine.startsAgain())
        startAgainWithANewLogin();
    else
        endRun();
}

void OpenConnectManagementSocket::startAgainWithANewLogin()
{
    // The engine that ended was stopped to be started again.
    m_engine.settle();
    m_progress.forgetErrors();
    // The credentials the user gave, held for the run's whole life: the new
    // engine asks for them as the first did.
    m_login.takeRunCredentials();
    qCInfo(lcEngine) << "OpenConnect: starting the engine again with a new login";
    // The handlers hear the new attempt as they hear the engine's own
    // reconnection.
    m_handler.onState(OpenVpnStateReconnecting(QString()));
    // Handed out again first: the connection pins the server through the
    // way there is now, or waits for one.
    handOutServer();
}

void OpenConnectManagementSocket::endRun()
{
    m_runActive = false;
    m_progress.stop();
    m_engine.release();
    // Without a cause named since the tunnel was set up, the engine's last
    // error, read as a cause, names its end.
    reportFailure(m_progress.endCause());
    m_login.clear();
    m_handler.onOpenVpnTerminated();
    emit onOpenConnectTerminated();
}
