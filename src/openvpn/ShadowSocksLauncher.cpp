#include "openvpn/ShadowSocksLauncher.h"

#include "catalogue/HalvorixConfig.h"
#include "core/ConnectionFailure.h"
#include "core/Hold.h"
#include "core/HoldLock.h"
#include "core/Remote.h"
#include "core/RemoteLock.h"
#include "openvpn/AbstractVpnCommand.h"
#include "openvpn/EngineLogging.h"
#include "openvpn/LocalPortProbe.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>

namespace {
const QString START_ERROR = QStringLiteral("Error while starting Stealth Proxy");
const QString NOT_STARTED = QStringLiteral("ss-local could not be started");
// The program as the user reads its name.
const QString PROGRAM = QStringLiteral("ss-local");
} // namespace

ShadowSocksLauncher::ShadowSocksLauncher(ConnectionPins &pins, OpenVpnLifeCycleHandler &connection)
    : m_pins(pins)
    , m_localPort(LocalPortProbe::freePort())
    , m_listeningPattern(QStringLiteral("listening at 127\\.0\\.0\\.1:(\\d+)"))
    , m_connection(connection)
    , m_program(QCoreApplication::applicationDirPath() + QStringLiteral("/../Helpers/ss-local"))
    , m_proxySource(&HalvorixConfig::getStealthProxies)
{
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(START_TIMEOUT_MS);
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setInterval(SETTLE_MS);
    // endWait stops this timer on every outcome, so while it is active a start is under way.
    // Several methods test exactly that.
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        qCDebug(lcEngine) << "ShadowSocks did not report listening in time. Bailing out...";
        fail(START_ERROR, NOT_STARTED);
    });
    // A listening line is not acted on at once. The settle delay lets onListening see an exit that
    // follows right after the line.
    connect(&m_settleTimer, &QTimer::timeout, this, &ShadowSocksLauncher::onListening);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ShadowSocksLauncher::processStandardOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &ShadowSocksLauncher::processStandardError);
    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &ShadowSocksLauncher::onProcessFinished);
}

ShadowSocksLauncher::~ShadowSocksLauncher()
{
    m_process.disconnect(this);
    stopProcess();
}

int ShadowSocksLauncher::getLocalPort() const
{
    return m_localPort;
}

void ShadowSocksLauncher::setProgram(const QString &newProgram)
{
    m_program = newProgram;
}

void ShadowSocksLauncher::setProxySource(std::function<QList<StealthProxy>()> source)
{
    m_proxySource = std::move(source);
}

void ShadowSocksLauncher::setStartTimeout(int milliseconds)
{
    m_startTimer.setInterval(milliseconds);
}

QList<StealthProxy> ShadowSocksLauncher::chooseStealthProxy(const QList<StealthProxy> &proxies,
                                                            const QString &preferredId)
{
    // An empty list gives an empty result, which onHold treats as a failure.
    if (proxies.isEmpty()) {
        qCDebug(lcEngine) << "List of stealth proxies is empty!";
        return {};
    }
    // The result holds at most one proxy: the one whose id matches, or else the first. For ids [a,
    // b], preferring "b" gives [b], and preferring "c" gives [a].
    for (const StealthProxy &proxy : proxies) {
        if (proxy.getId() == preferredId)
            return {proxy};
    }
    return {proxies.first()};
}

QListIterator<StealthProxy> ShadowSocksLauncher::getCurrentStealthProxy()
{
    // This reads the catalogue directly, not m_proxySource.
    return QListIterator<StealthProxy>(
        chooseStealthProxy(HalvorixConfig::getStealthProxies(), Settings().getStealthProxyId()));
}

QJsonDocument ShadowSocksLauncher::configDocument(const QHostAddress &server, quint16 serverPort, int localPort,
                                                  const QString &password, const QString &method)
{
    QJsonObject config;
    config.insert(QStringLiteral("server"), server.toString());
    config.insert(QStringLiteral("server_port"), serverPort);
    config.insert(QStringLiteral("local_address"), QStringLiteral("127.0.0.1"));
    config.insert(QStringLiteral("local_port"), localPort);
    config.insert(QStringLiteral("timeout"), 300);
    config.insert(QStringLiteral("password"), password);
    config.insert(QStringLiteral("method"), method);
    config.insert(QStringLiteral("fast_open"), false);
    config.insert(QStringLiteral("workers"), 1);
    return QJsonDocument(config);
}

QStringList ShadowSocksLauncher::arguments(const QString &configPath)
{
    return {QStringLiteral("-c"), configPath};
}

void ShadowSocksLauncher::onOpenVpnPrepareArguments(AbstractVpnCommand &command)
{
    // The same m_localPort is written into ss-local's config, so the engine's SOCKS5 connection
    // reaches it.
    command.setSocks5Proxy(QStringLiteral("127.0.0.1"), QString::number(m_localPort));
    command.setLocalTransport(PROGRAM);
}

void ShadowSocksLauncher::onHold(Hold &hold)
{
    // At a later hold, a process that has died is started again under this hold's lock. Otherwise
    // only the route is pinned again, and no lock is taken.
    if (hold.getNumber() != 0) {
        if (hasEnded()) {
            startAgain(hold());
            return;
        }
        qCDebug(lcEngine) << "Protecting route to" << m_serverAddress.toString();
        m_pins.pin(m_serverAddress);
        return;
    }
    const QList<StealthProxy> chosen = chooseStealthProxy(m_proxySource(), Settings().getStealthProxyId());
    // Every path holds the engine until ss-local owns its port or has failed.
    m_lock = hold();
    if (chosen.isEmpty()) {
        fail(QString());
        return;
    }
    const StealthProxy &proxy = chosen.first();
    m_password = proxy.getPassword();
    m_method = proxy.getMethod();
    m_serverPort = proxy.getPort();
    // Looked up by the start-up before the connection's name servers took over.
    const QHostAddress looked = m_pins.namedHost(proxy.getHost());
    // Only a proxy given by host name keeps m_serverName, which onRemote uses to spot a move. An
    // address leaves it empty.
    m_serverName = proxy.getHostKind() == StealthProxy::HOSTNAME ? proxy.getHost() : QString();
    // For a name the pins do not hold, m_serverAddress stays null until the look-up answers, and
    // that keeps hasEnded false meanwhile.
    if (proxy.getHostKind() == StealthProxy::HOSTNAME && looked.isNull()) {
        qCDebug(lcEngine) << "Need to resolve host name" << proxy.getHost();
        m_serverAddress = QHostAddress();
        QHostInfo::lookupHost(proxy.getHost(), this, &ShadowSocksLauncher::hostnameLookedUp);
        return;
    }
    // An address-kind proxy may be absent from the pins, so its literal is parsed instead.
    m_serverAddress = looked.isNull() ? QHostAddress(proxy.getHost()) : looked;
    startShadowSocks();
}

void ShadowSocksLauncher::onRemote(Remote &remote)
{
    const QHostAddress looked = m_serverName.isEmpty() ? QHostAddress() : m_pins.namedHost(m_serverName);
    // A move is acted on only when no start is under way and an address is known. stopProcess
    // waits for the exit, whose finished signal is only logged, and then hasEnded below is true,
    // so ss-local starts again at the new address.
    if (!looked.isNull() && looked != m_serverAddress && !m_startTimer.isActive() && !m_serverAddress.isNull()) {
        qCInfo(lcEngine) << "The stealth proxy" << m_serverName << "is at" << looked << "now: ShadowSocks goes there";
        stopProcess();
        m_serverAddress = looked;
    }
    if (hasEnded())
        startAgain(remote.getRemoteLock());
}

bool ShadowSocksLauncher::hasEnded() const
{
    // A null address means no start has happened yet or a look-up is pending. An active start
    // timer means a start is under way.
    return !m_serverAddress.isNull() && !m_startTimer.isActive() && m_process.state() == QProcess::NotRunning;
}

void ShadowSocksLauncher::startAgain(Lock *lock)
{
    qCDebug(lcEngine) << "ShadowSocks no longer runs: starting it again for the engine's next attempt";
    m_lock = lock;
    // m_restart marks a failure as one that replaced an earlier process. endWait clears it.
    m_restart = true;
    startShadowSocks();
}

void ShadowSocksLauncher::hostnameLookedUp(const QHostInfo &info)
{
    // When the lock is gone, the look-up's answer is dropped and nothing starts.
    if (!m_lock) {
        qCDebug(lcEngine) << "DNS lookup returned with success, but hold lock has vanished...";
        return;
    }
    if (info.error() != QHostInfo::NoError) {
        qCDebug(lcEngine) << "DNS lookup returned with error " << info.error() << ", aborting hold";
        fail(QStringLiteral("Stealth Proxy can't resolve stealth proxy. DNS request failed."));
        return;
    }
    // A look-up can succeed and still give no addresses.
    if (info.addresses().isEmpty()) {
        qCDebug(lcEngine) << "DNS lookup returned with success, but no address returned, aborting hold";
        fail(QString());
        return;
    }
    qCDebug(lcEngine) << "DNS lookup returned with success, starting ShadowSocks";
    m_serverAddress = info.addresses().first();
    startShadowSocks();
}

void ShadowSocksLauncher::startShadowSocks()
{
    // A port of 0 means the probe at construction found no free port.
    if (m_localPort == 0) {
        qCDebug(lcEngine) << "No free local port for ShadowSocks.";
        fail(START_ERROR, NOT_STARTED);
        return;
    }
    // Each start gets a new temporary file, and endWait frees it once the start is settled.
    m_configFile.reset(new QTemporaryFile);
    if (!m_configFile->open()) {
        qCDebug(lcEngine) << "Error opening ShadowSocks config file: " << m_configFile->error()
                          << "Can't create ShadowSocks config file. Bailing out...";
        fail(START_ERROR, QStringLiteral("ShadowSocks config file could not be created."));
        return;
    }
    m_configFile->write(configDocument(m_serverAddress, m_serverPort, m_localPort, m_password, m_method)
                            .toJson(QJsonDocument::Indented));
    m_configFile->close();

    m_stdoutLines = LineSplitter();
    m_stderrLines = LineSplitter();
    const QStringList args = arguments(m_configFile->fileName());
    qCDebug(lcEngine) << "Starting ShadowSocks:" << m_program << args;
    // The route is pinned before the process starts, so its first connection to the server already
    // has it.
    m_pins.pin(m_serverAddress);
    m_process.startRecorded(m_program, args);
    if (!m_process.waitForStarted(START_TIMEOUT_MS)) {
        qCDebug(lcEngine) << "Can't start ShadowSocks.";
        fail(START_ERROR, NOT_STARTED);
        return;
    }
    // The start timer runs only once the process has started, and it bounds the wait for the
    // listening line.
    m_startTimer.start();
}

void ShadowSocksLauncher::processStandardOutput()
{
    const QByteArray bytes = m_process.readAllStandardOutput();
    qCDebug(lcEngine) << "ShadowSocks:" << bytes;
    for (const QByteArray &line : m_stdoutLines.feed(bytes))
        processBuffer(line);
}

void ShadowSocksLauncher::processStandardError()
{
    const QByteArray bytes = m_process.readAllStandardError();
    qCDebug(lcEngine) << "ShadowSocks:" << bytes;
    for (const QByteArray &line : m_stderrLines.feed(bytes))
        processBuffer(line);
}

void ShadowSocksLauncher::processBuffer(const QByteArray &line)
{
    const QString text =
        QString::fromLatin1(line.constData(), static_cast<int>(qstrnlen(line.constData(), line.size())));
    // Lines that arrive outside a start are ignored.
    if (!m_startTimer.isActive())
        return;
    if (text.contains(QLatin1String("error while loading shared libraries"))) {
        fail(START_ERROR, QStringLiteral("Shared libraries are missing"));
    } else if (text.contains(QLatin1String("ERROR: bind"))
               || text.contains(QLatin1String("TCP server listen failed."))) {
        qCDebug(lcEngine) << "ShadowSocks could not bind listening port. Bailing out...";
        fail(START_ERROR, NOT_STARTED);
    } else if (m_listeningPattern.match(text).hasMatch()) {
        // Each listening line restarts the settle delay.
        m_settleTimer.start();
    }
}

void ShadowSocksLauncher::onListening()
{
    if (!m_startTimer.isActive())
        return;
    // The process may have exited between its listening line and the end of the settle delay.
    if (m_process.state() != QProcess::Running) {
        fail(START_ERROR, NOT_STARTED);
        return;
    }
    qCDebug(lcEngine) << "ShadowSocks started successfully and is listening at TCP port " << m_localPort;
    if (m_lock)
        m_lock->release();
    else
        qCDebug(lcEngine) << "HoldLock vanished";
    // endWait stops the start timer, which marks the start as settled.
    endWait();
}

void ShadowSocksLauncher::onProcessFinished()
{
    // An exit while the start timer runs means ss-local never listened. Any later exit waits for
    // the engine's next hold or remote question.
    if (m_startTimer.isActive()) {
        qCDebug(lcEngine) << "ShadowSocks ended before it listened.";
        fail(START_ERROR, NOT_STARTED);
        return;
    }
    qCDebug(lcEngine) << "ShadowSocks ended; the engine's next attempt starts it again";
}

// The engine cannot go on without ss-local: the connection ends, as when the
// client gives up, with one notice that names it.
void ShadowSocksLauncher::fail(const QString &headline, const QString &detail)
{
    // The connection is told first, then the lock is aborted.
    m_connection.onFailure(ConnectionFailure::localTransportFailed(PROGRAM, m_restart, headline, detail));
    abortLock();
    // endWait stops the start timer before the kill, so the finished signal from the kill is only
    // logged by onProcessFinished.
    endWait();
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

void ShadowSocksLauncher::abortLock()
{
    if (m_lock)
        m_lock->abort();
    else
        qCDebug(lcEngine) << "HoldLock vanished";
}

void ShadowSocksLauncher::endWait()
{
    m_restart = false;
    m_startTimer.stop();
    m_settleTimer.stop();
    m_configFile.reset();
    // releaseLock is emitted on every outcome: ready, failed, or the engine's end.
    emit releaseLock();
}

void ShadowSocksLauncher::stopProcess()
{
    // A running process is killed, then waited on for up to 5 s.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

void ShadowSocksLauncher::onOpenVpnFailedToStart()
{
    qCDebug(lcEngine) << "ShadowSocksLauncher: engine failed to start, stopping ShadowSocks";
    // The lock is aborted only during a start, because after readiness onListening has already
    // released it.
    if (m_startTimer.isActive())
        abortLock();
    endWait();
    stopProcess();
}

void ShadowSocksLauncher::onOpenVpnTerminated()
{
    qCDebug(lcEngine) << "ShadowSocksLauncher: engine ended, stopping ShadowSocks";
    if (m_startTimer.isActive())
        abortLock();
    endWait();
    stopProcess();
    // The route is released only when an address was ever set.
    if (!m_serverAddress.isNull())
        m_pins.release(m_serverAddress);
}
