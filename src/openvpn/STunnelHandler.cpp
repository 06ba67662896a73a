/*
 * Starts stunnel at the engine's first remote question, with a config that makes it accept on a
 * free loopback port and connect to an address from the IP pool at the stunnel port, and answers
 * the remote with that loopback endpoint while the remote lock holds the engine. Output from both
 * streams is split into lines. While m_starting is set, an error line or an exit of the process
 * ends the connection, and the success line releases the lock. Later remote questions while
 * stunnel runs only pin the server again and answer again. When the engine ends, stunnel is
 * killed, any held lock is aborted and the server's route is released.
 */
#include "openvpn/STunnelHandler.h"

#include "core/ConnectionFailure.h"
#include "core/IpPoolList.h"
#include "core/OpenVpnGenericState.h"
#include "core/Remote.h"
#include "core/RemoteLock.h"
#include "core/VpnStateTracker.h"
#include "openvpn/AbstractVpnCommand.h"
#include "openvpn/EngineLogging.h"
#include "openvpn/LocalPortProbe.h"
#include "system/ConnectionPins.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>

namespace {
const QString LOOPBACK = QStringLiteral("127.0.0.1");
const QString START_ERROR = QStringLiteral("Error while starting STunnel");
// The program as the user reads its name.
const QString PROGRAM = QStringLiteral("stunnel");
} // namespace

// The local port is probed once for each handler. A result of 0 means no free port was found, and
// onRemote checks for it.
STunnelHandler::STunnelHandler(ConnectionPins &pins, IpPoolList &ipPoolList, int stunnelPort,
                               OpenVpnLifeCycleHandler &connection, VpnStateTracker &stateTracker)
    : m_pins(pins)
    , m_ipPoolList(ipPoolList)
    , m_stunnelPort(stunnelPort)
    , m_localPort(LocalPortProbe::freePort())
    , m_successPattern(QStringLiteral("Configuration successful"))
    , m_errorPattern(QStringLiteral("[!]"))
    , m_connection(connection)
    , m_stateTracker(stateTracker)
    , m_program(QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/stunnel"))
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &STunnelHandler::processStandardOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &STunnelHandler::processStandardError);
    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &STunnelHandler::onSTunnelProgramFinished);
}

STunnelHandler::~STunnelHandler()
{
    // Disconnecting first keeps the finished signal raised by the kill from reaching
    // onSTunnelProgramFinished while the handler is being destroyed.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

int STunnelHandler::getLocalPort() const
{
    return m_localPort;
}

void STunnelHandler::setProgram(const QString &newProgram)
{
    m_program = newProgram;
}

QString STunnelHandler::configText(int localPort, const QHostAddress &server, int stunnelPort)
{
    return QStringLiteral("syslog = no\n"
                          "pid =\n"
                          "foreground = yes\n"
                          "[openvpn]\n"
                          "client = yes\n"
                          "accept = 127.0.0.1:%1\n"
                          "connect = %2:%3\n")
        .arg(localPort)
        .arg(server.toString())
        .arg(stunnelPort);
}

QStringList STunnelHandler::arguments(const QString &configPath)
{
    return {configPath};
}

void STunnelHandler::onOpenVpnPrepareArguments(AbstractVpnCommand &command)
{
    command.setLocalTransport(QStringLiteral("STunnel"));
}

void STunnelHandler::answerWithLocalEndpoint(Remote &remote) const
{
    remote.setHost(LOOPBACK);
    remote.setPort(m_localPort);
}

void STunnelHandler::onRemote(Remote &remote)
{
    // A stunnel that still runs is reused: the server's route is pinned again and the engine gets
    // the same endpoint, with no lock taken.
    if (m_process.state() != QProcess::NotRunning) {
        qCDebug(lcEngine) << "Protecting route to" << m_serverAddress.toString();
        answerWithLocalEndpoint(remote);
        m_pins.pin(m_serverAddress);
        return;
    }
    // The lock is taken before any check can fail, so endConnection has something to abort.
    m_remoteLock = remote.getRemoteLock();
    m_starting = true;
    qCDebug(lcEngine) << "Protecting route to " << remote.getHost();
    // stunnel connects to the pool's address. The remote's own host is only logged.
    m_serverAddress = m_ipPoolList.getIp();
    if (m_serverAddress.isNull()) {
        qCDebug(lcEngine) << "Error, could not resolve hostname";
        endConnection(QStringLiteral("STunnel can't resolve hostname. DNS request failed."));
    } else if (m_localPort == 0) {
        failStart(QStringLiteral("No free local port for STunnel"));
    } else {
        m_pins.pin(m_serverAddress);
        startSTunnel();
    }
    // The engine is answered even after a failure. What stops it is the lock aborted in
    // endConnection.
    answerWithLocalEndpoint(remote);
}

void STunnelHandler::startSTunnel()
{
    const QString dirPath =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/configs");
    if (!QDir().mkpath(dirPath)) {
        failStart(QStringLiteral("Can not create configs directory"));
        return;
    }
    m_configFile.setFileName(QDir(dirPath).absolutePath() + QStringLiteral("/STunnel.conf"));
    if (!m_configFile.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        qCDebug(lcEngine) << "Error opening STunnel config file: " << m_configFile.error();
        qCDebug(lcEngine) << "Can't create STunnel config file. Bailing out...";
        failStart(QStringLiteral("STunnel config file could not be created."));
        return;
    }
    m_configFile.write(configText(m_localPort, m_serverAddress, m_stunnelPort).toUtf8());
    m_configFile.close();

    // Fresh splitters drop any partial line left over by an earlier process.
    m_stdoutLines = LineSplitter();
    m_stderrLines = LineSplitter();
    const QStringList args = arguments(m_configFile.fileName());
    qCDebug(lcEngine) << "Starting STunnel:" << m_program << args;
    m_process.startRecorded(m_program, args);
    // This blocks for up to 30 s.
    if (!m_process.waitForStarted(30000))
        failStart(QStringLiteral("STunnel could not be started"));
}

void STunnelHandler::failStart(const QString &informativeText)
{
    qCDebug(lcEngine) << "Can't start STunnel.";
    endConnection(START_ERROR, informativeText);
}

// The engine cannot go on without stunnel: the connection ends, as when the
// client gives up, with one notice that names it.
void STunnelHandler::endConnection(const QString &headline, const QString &detail)
{
    m_starting = false;
    // m_hasRun tells the failure whether a stunnel of this connection had already been ready.
    m_connection.onFailure(ConnectionFailure::localTransportFailed(PROGRAM, m_hasRun, headline, detail));
    abortRemoteLock();
}

void STunnelHandler::abortRemoteLock()
{
    if (m_remoteLock)
        m_remoteLock->abort();
    else
        qCDebug(lcEngine) << "RemoteLock vanished";
}

void STunnelHandler::processStandardOutput()
{
    const QByteArray bytes = m_process.readAllStandardOutput();
    qCDebug(lcEngine) << "STunnel:" << bytes;
    for (const QByteArray &line : m_stdoutLines.feed(bytes))
        processBuffer(line);
}

void STunnelHandler::processStandardError()
{
    const QByteArray bytes = m_process.readAllStandardError();
    qCDebug(lcEngine) << "STunnel:" << bytes;
    for (const QByteArray &line : m_stderrLines.feed(bytes))
        processBuffer(line);
}

void STunnelHandler::processBuffer(const QByteArray &line)
{
    // qstrnlen stops at the first NUL byte, so the text ends at an embedded zero.
    const QString text =
        QString::fromLatin1(line.constData(), static_cast<int>(qstrnlen(line.constData(), line.size())));
    // Once ready, stunnel's errors are about the connections it carries,
    // which the engine's own attempts tell of.
    if (!m_starting)
        return;
    // The error check comes first, so a line that matches both patterns ends the connection. As a
    // regular expression, "[!]" is a character class, so any line containing "!" counts as an
    // error.
    if (m_errorPattern.match(text).hasMatch()) {
        m_configFile.remove();
        endConnection(QStringLiteral("STunnel Error."), QStringLiteral("Error line: ") + text);
    } else if (m_successPattern.match(text).hasMatch()) {
        qCDebug(lcEngine) << "STunnel started successfully and is listening at port " << m_localPort;
        m_starting = false;
        m_hasRun = true;
        // stunnel has read its config by now, so the file is removed.
        m_configFile.remove();
        if (m_remoteLock)
            m_remoteLock->release();
        else
            qCDebug(lcEngine) << "RemoteLock vanished";
    }
}

void STunnelHandler::onSTunnelProgramFinished()
{
    // An exit after readiness is left to the engine's next remote question, which sees NotRunning
    // and starts stunnel afresh.
    if (!m_starting) {
        qCDebug(lcEngine) << "STunnel ended; the engine's next attempt starts it again";
        return;
    }
    qCDebug(lcEngine) << "STunnel ended before it was ready";
    endConnection();
}

void STunnelHandler::onState(const OpenVpnGenericState &state)
{
    // The pool address goes with the engine's state, or an empty string when none was chosen.
    m_stateTracker.updateState(state.name, state.cause, state.localIp,
                               m_serverAddress.isNull() ? QString() : m_serverAddress.toString());
}

void STunnelHandler::onOpenVpnTerminated()
{
    qCDebug(lcEngine) << "STunnelHandler: engine ended, stopping STunnel";
    // m_starting is cleared before the kill, so the finished signal it raises is only logged and
    // not taken for a failed start.
    m_starting = false;
    m_process.kill();
    m_process.waitForFinished(5000);
    if (m_remoteLock)
        m_remoteLock->abort();
    m_pins.release(m_serverAddress);
}
