/*
 * Runs the VPN backend that the frontend talks to and that the engines' handlers report to. The
 * constructor forwards every phase change of m_life to the frontend. init does a one-time setup
 * whose steps are ordered: it cleans up what an unfinished earlier run left behind and then sets
 * the DNS start stage. startVPN builds a VpnStartup from the parameters, runs it to completion and
 * keeps the process it returns in m_currentProcess. Later state updates go into m_connectionState
 * and reach the frontend through that process. An engine's termination report puts back a
 * NullVpnProcess only when the current process is already stopped.
 */
#include "backend/VpnBackendMain.h"

#include "BuildConfig.h"
#include "backend/BackendLogging.h"
#include "backend/StartedVpnProcess.h"
#include "backend/StartingVpnProcess.h"
#include "catalogue/DnsJson.h"
#include "catalogue/NullConnectionParameters.h"
#include "catalogue/WebConfigSource.h"
#include "core/ErrorMessage.h"
#include "core/NullVpnProcess.h"
#include "core/ReplyHandler.h"
#include "core/VpnFrontend.h"
#include "core/VpnStartup.h"
#include "core/VpnStartupResult.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"
#include "system/BlackHoleRouteManager.h"
#include "system/DnsStack.h"
#include "system/DnsStages.h"
#include "system/OsAbstraction.h"
#include "system/RecordedHostPins.h"
#include "system/RecordedProtectiveRoutes.h"
#include "system/RunLeftovers.h"
#include "websvc/LifeCycleClient.h"
#include "websvc/WhatIsMyIp.h"

#include <QDebug>
#include <QSslSocket>

// m_currentProcess starts as a NullVpnProcess rather than null, so the methods that call through
// it need no null check before the first start. m_connectionState is built from
// m_connectionParameters, which works only because that member is declared before it. For the same
// reason, m_handlers and m_life are declared before the two engine sockets that use them.
VpnBackendMain::VpnBackendMain(OsAbstraction &os, DnsStack &dnsStack, VpnFrontend &frontend,
                               QNetworkAccessManager *networkAccessManager,
                               BlackHoleRouteManager &blackHoleRouteManager, LifeCycleClient &lifeCycleClient,
                               WebConfigSource &webConfigSource, WhatIsMyIp &whatIsMyIp)
    : m_os(os)
    , m_dnsStack(dnsStack)
    , m_frontend(frontend)
    , m_networkAccessManager(networkAccessManager)
    , m_blackHoleRouteManager(blackHoleRouteManager)
    , m_life(blackHoleRouteManager, frontend)
    , m_currentProcess(new NullVpnProcess)
    , m_managementSocket(os, m_handlers)
    , m_openConnectSocket(os, frontend, m_handlers)
    , m_extraHandlers(new HandlerList)
    , m_lifeCycleClient(lifeCycleClient)
    , m_webConfigSource(webConfigSource)
    , m_whatIsMyIp(whatIsMyIp)
    , m_connectionParameters(new NullConnectionParameters)
    , m_connectionState(m_connectionParameters)
{
    // The phase goes to the frontend without being stored here.
    connect(&m_life, &ConnectionLifeImpl::phaseChanged, this,
            [this](const ConnectionPhase &phase) { m_frontend.onConnectionPhase(phase); });
}

void VpnBackendMain::init(QSharedPointer<OpenVpnLifeCycleHandler> extraHandler, bool recoverDnsStack)
{
    // Set before any other step, so that isInitialised reports true even if a later step fails.
    m_initialised = true;
    printApplicationLabel();
    qCDebug(lcBackend) << "OpenSSL version (build)" << QSslSocket::sslLibraryBuildVersionString();
    qCDebug(lcBackend) << "OpenSSL version (runtime)" << QSslSocket::sslLibraryVersionString();
    Settings settings;
    // Migration comes before anything below reads the settings.
    settings.migrate(m_os);
    activateSigTermHandler();
    initializeUserStaticsFromSettings();
    // The extra handler goes into the shared list that every later start-up receives.
    addExtraHandler(extraHandler);

    // Both engine drivers report their engine's end to the same slot.
    connect(&m_managementSocket, &ManagementSocket::onOpenVpnTerminated, this, &VpnBackendMain::onVpnProcessTerminated);
    connect(&m_openConnectSocket, &OpenConnectManagementSocket::onOpenConnectTerminated, this,
            &VpnBackendMain::onVpnProcessTerminated);
    connect(&m_os, &OsAbstraction::errorMessage, this, &VpnBackendMain::sendErrorMessageToFrontend);
    connect(&m_webConfigSource, &WebConfigSource::newConfigWasDownloaded, this,
            &VpnBackendMain::onNewConfigWasDownloaded);
    connect(&m_webConfigSource, &WebConfigSource::errorMessage, this, &VpnBackendMain::sendErrorMessageToFrontend);

    // A run that ended without its shutdown (killed, or crashed outside the
    // signals that start the clean-up run) left its host routes and its
    // protective routes, and its programs and files (RunLeftovers); the
    // routes this start puts back stay meanwhile.
    RecordedHostPins::releaseAll(m_os.hostRoutes());
    // The callback ends a left-over engine by its pid and start time. Matching on both keeps a
    // reused pid from ending an unrelated process.
    RunLeftovers::remove(RunLeftovers::Asker::ClientRun,
                         [this](qint64 pid, quint64 started) { m_os.engineTermination().endLeftEngine(pid, started); });
    const bool blockInternet = settings.shouldBlockInternetWhenNotConnected();
    // IPv6 leak prevention counts here only when internet blocking is on.
    RecordedProtectiveRoutes::releaseRecorded(m_os.protectiveRouting(), blockInternet,
                                              blockInternet && settings.preventIPv6Leak());
    // Recovery comes before the start stage, so that stage saves the
    // recovered name servers; the global black holes come before the
    // catalogue is installed (BackendServices).
    if (recoverDnsStack)
        recoverDnsStackFromCrash(settings);
    // Global black holes go in only when blocking is set. The recovery above has already run by
    // this point.
    if (blockInternet)
        m_blackHoleRouteManager.enableGlobalBlackHoleRoutes(settings.preventIPv6Leak());
    // Calls unbindIpv6, which drops any IPv6 binding left on the interfaces.
    enableIPv6onAllInterfaces();
    // Pushed after any recovery, so the start stage records the restored name servers.
    initializeDnsStack(settings);
}

void VpnBackendMain::addExtraHandler(QSharedPointer<OpenVpnLifeCycleHandler> handler)
{
    // m_extraHandlers is the shared list handed to each start-up, so a handler added here also
    // reaches any start-up that already holds the list.
    m_extraHandlers->list.append(handler);
}

std::function<void(QString, QString)> VpnBackendMain::getErrorSender()
{
    // The sender captures this, so it must not be called after the backend is gone.
    return [this](QString message, QString informativeText) {
        sendErrorMessageToFrontend(std::move(message), std::move(informativeText));
    };
}

void VpnBackendMain::sendErrorMessageToFrontend(QString message, QString informativeText)
{
    // Uses the current connection's parameters. Before the first start these are the
    // NullConnectionParameters set in the constructor.
    m_frontend.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(m_connectionParameters, message, informativeText));
}

void VpnBackendMain::startVPN(QSharedPointer<ConnectionParameters> parameters, QString userName, QString password)
{
    // A start request while a process is active is dropped without any reply to the frontend.
    if (!m_currentProcess->isStopped())
        return;
    if (m_life.isLastRunEnding()) {
        refuseStartWhileTheLastRunEnds(parameters);
        return;
    }
    // m_life learns of the start before anything else. The StartingVpnProcess placeholder then
    // stands as the current process while the start-up runs. This matters because the start-up
    // spins the event loop, and a termination report from an earlier run may arrive then;
    // onVpnProcessTerminated must not replace the placeholder.
    m_life.starting(parameters);
    m_currentProcess.reset(new StartingVpnProcess);
    // Cancels a pending version request from the life-cycle client before the connection starts.
    if (ReplyHandler *request = m_lifeCycleClient.getPendingVersionRequest())
        request->abort();
    m_connectionParameters = parameters;
    // Each start begins with fresh state tied to its own parameters.
    m_connectionState = VpnConnectionState(parameters);

    // The kind of start-up depends on the parameters' type. It receives the backend's shared
    // settings, handlers, pools, sockets and extra handlers.
    QSharedPointer<VpnStartup> startup = parameters->createVpnStartup(
        m_settings, parameters, m_networkAccessManager, m_frontend, *this, m_os, m_dnsStack, m_handlers, m_ipPools,
        m_managementSocket, m_openConnectSocket, m_extraHandlers);
    // skip and abort reach this start-up only while its startVPN runs. The local reference is
    // dropped right after it returns.
    connect(this, &VpnBackendMain::onSkip, startup.data(), &VpnStartup::onCurrentOperationSkipped);
    connect(this, &VpnBackendMain::onAbort, startup.data(), &VpnStartup::onStartVPNAborted);
    m_currentProcess = startup->startVPN(Credentials {userName, password}, m_blackHoleRouteManager, m_connectionState,
                                         m_lifeCycleClient, m_webConfigSource, m_whatIsMyIp, *this);
    startup.reset();
    // m_life is told whether the start reached the engine (a StartedVpnProcess) or ended early
    // with an aborted or failed result.
    m_life.startReturned(!m_currentProcess.dynamicCast<StartedVpnProcess>().isNull());
    // The result goes out after m_currentProcess holds the new process, so a frontend reacting to
    // it sees the new state.
    m_currentProcess->sendResultTo(m_frontend);
}

// Told as an aborted start-up, so that a frontend waiting for this start's
// result returns to where a new one can be asked for.
void VpnBackendMain::refuseStartWhileTheLastRunEnds(QSharedPointer<ConnectionParameters> parameters)
{
    qCDebug(lcBackend) << "VpnBackend: start refused, the last engine run is still ending";
    // Flags of 0: no preliminary check is involved.
    m_frontend.onVpnStartupResult(VpnStartupResult(parameters, VpnStartupResult::ABORTED,
                                                   QStringLiteral("The previous connection is still ending."), 0));
}

void VpnBackendMain::skip()
{
    // Has an effect only while a start-up is connected, during startVPN.
    emit onSkip();
}

void VpnBackendMain::abort()
{
    // The life learns that the user asked for the end before the process stops. Otherwise the
    // resulting end would count as unasked and keep the traffic held.
    m_life.userStops();
    emit onAbort();
    m_currentProcess->stop();
}

void VpnBackendMain::login(const QString &userName, const QString &password)
{
    // What happens with the credentials depends on the current process. With a NullVpnProcess
    // there is nothing to send them to.
    m_currentProcess->sendUserNamePassword(userName, password);
}

void VpnBackendMain::stopVPN()
{
    // The same order as abort: m_life first, then the process.
    m_life.userStops();
    m_currentProcess->stop();
}

void VpnBackendMain::setSystemNameServers(DnsListEntry nameServers)
{
    // A fresh Settings instance. It reads the same stored preferences as m_settings.
    Settings settings;
    m_dnsStack.setSystemNameServers(settings, nameServers);
}

void VpnBackendMain::closeEvent(quint64 eventId)
{
    // The life clears its held notice before frontends close the event.
    m_life.noticeAnswered(eventId);
    m_frontend.onEventClosed(eventId);
}

void VpnBackendMain::refreshPublicIp()
{
    m_whatIsMyIp.queryMyIp();
}

void VpnBackendMain::updateState(const QString &state, const QString &cause, const QString &localIp,
                                 const QString &remoteIp)
{
    // Each state change is followed by an update sent to the frontend, except in updateWaitingFor
    // and clearDetectedPublicIp.
    m_connectionState.updateState(state, cause, localIp, remoteIp);
    sendUpdatedState();
}

void VpnBackendMain::tlsCipherChanged(bool isPfs, const QString &tlsVersion, const QString &cipherInfo)
{
    m_connectionState.tlsCipherChanged(isPfs, tlsVersion, cipherInfo);
    sendUpdatedState();
}

void VpnBackendMain::dataCipherChanged(const QString &cipher)
{
    m_connectionState.dataCipherChanged(cipher);
    sendUpdatedState();
}

void VpnBackendMain::updateFailure(const ConnectionFailure &failure)
{
    m_connectionState.updateFailure(failure);
    sendUpdatedState();
}

void VpnBackendMain::updateWaitingFor(const QString &waitingFor)
{
    // Only stored. It reaches the frontend with the next update that does send.
    m_connectionState.updateWaitingFor(waitingFor);
}

ConnectionLife &VpnBackendMain::life()
{
    return m_life;
}

void VpnBackendMain::clearDetectedPublicIp()
{
    // Only stored, with no update sent.
    m_connectionState.clearDetectedPublicIp();
}

void VpnBackendMain::updatedDetectedPublicIp(VpnConnectionState::PublicIpDetectionState detectionState,
                                             QHostAddress address, int detectionCycle)
{
    m_connectionState.updatedDetectedPublicIp(detectionState, address, detectionCycle);
    sendUpdatedState();
}

void VpnBackendMain::sendUpdatedState()
{
    // The current process decides whether and how the state reaches the frontend.
    m_currentProcess->sendUpdatedStateTo(m_frontend, m_connectionState);
}

void VpnBackendMain::onVpnProcessTerminated()
{
    // A start in progress, or an engine that still runs, belongs to a newer
    // run than the one whose end is reported: it must not be dropped.
    if (!m_currentProcess->isStopped()) {
        qCDebug(lcBackend) << "VpnProcess terminated: report of an earlier run ignored";
        return;
    }
    qCDebug(lcBackend) << "VpnProcess terminated";
    // Replaced only when stopped, so m_currentProcess stays non-null and the next startVPN passes
    // its check.
    m_currentProcess.reset(new NullVpnProcess);
}

void VpnBackendMain::onNewConfigWasDownloaded()
{
    // The cached DNS data is purged before the frontend hears of the new config.
    DnsJson::purgeDNSCacheIfNecessary();
    m_frontend.onNewConfigWasDownloaded();
}

void VpnBackendMain::printApplicationLabel() const
{
    qCDebug(lcBackend) << "VpnBackend " << BuildConfig::applicationVersion;
}

void VpnBackendMain::activateSigTermHandler()
{
    m_os.engineTermination().installSigTermHandler();
}

void VpnBackendMain::initializeUserStaticsFromSettings()
{
    UserStatistics::initUserStatistics();
}

void VpnBackendMain::recoverDnsStackFromCrash(Settings &settings)
{
    // The settings record the DNS stack stages. An empty list means the last run restored them.
    const QStringList names = settings.getDnsStackNames();
    if (names.isEmpty()) {
        qCDebug(lcBackend) << "DnsStack state is clean!";
        return;
    }
    qCDebug(lcBackend) << "Recoverying the DnsStack: " << names.join(", ");
    // The stack is rebuilt from the recorded stages and then popped completely. This puts back the
    // name servers that were in place before that run changed them.
    m_dnsStack.setStack(names);
    m_dnsStack.popAll();
}

void VpnBackendMain::enableIPv6onAllInterfaces()
{
    m_os.ipv6Binding().unbindIpv6();
}

void VpnBackendMain::initializeDnsStack(Settings &settings)
{
    // The start stage holds the name servers found at startup. restoreStartNameServers pops back
    // to it.
    m_dnsStack.push(DnsStack::start, DnsStages::getStartupDns(settings));
}

void VpnBackendMain::restoreStartNameServers()
{
    // Drops every stage pushed above the start stage.
    m_dnsStack.popTo(DnsStack::start);
}

void VpnBackendMain::saveUsageCounts()
{
    // Static, so it can run without a backend instance.
    UserStatistics::getUserStatistics().saveUserStatistics();
}
