#include "backend/VpnBackendMain.h"

#include "BuildConfig.h"
#include "backend/BackendLogging.h"
#include "backend/StartingVpnProcess.h"
#include "catalogue/CatalogueDiskSync.h"
#include "catalogue/DnsJson.h"
#include "catalogue/LocalConfigSource.h"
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
#include "system/BlackHoleRoute.h"
#include "system/BlackHoleRouteManager.h"
#include "system/DnsStack.h"
#include "system/DnsStages.h"
#include "system/OsAbstraction.h"
#include "system/PinnedHostRoutes.h"
#include "system/ProtectiveRoutes.h"
#include "websvc/LifeCycleClient.h"
#include "websvc/WhatIsMyIp.h"

#include <QDebug>
#include <QSslSocket>

VpnBackendMain::VpnBackendMain(OsAbstraction &os, DnsStack &dnsStack, VpnFrontend &frontend,
                               QNetworkAccessManager *networkAccessManager,
                               BlackHoleRouteManager &blackHoleRouteManager, LifeCycleClient &lifeCycleClient,
                               WebConfigSource &webConfigSource, WhatIsMyIp &whatIsMyIp,
                               CatalogueDiskSync &catalogueDiskSync)
    : m_os(os)
    , m_dnsStack(dnsStack)
    , m_frontend(frontend)
    , m_networkAccessManager(networkAccessManager)
    , m_blackHoleRouteManager(blackHoleRouteManager)
    , m_currentProcess(new NullVpnProcess)
    , m_managementSocket(os, m_handlers)
    , m_openConnectSocket(os, frontend, m_handlers)
    , m_extraHandlers(new HandlerList)
    , m_lifeCycleClient(lifeCycleClient)
    , m_webConfigSource(webConfigSource)
    , m_whatIsMyIp(whatIsMyIp)
    , m_connectionParameters(new NullConnectionParameters)
    , m_connectionState(m_connectionParameters)
    , m_catalogueDiskSync(catalogueDiskSync)
    , m_notice(frontend)
{
}

VpnBackendMain::~VpnBackendMain()
{
    shutDown();
}

void VpnBackendMain::shutDown()
{
    if (!m_initialised)
        return;
    m_initialised = false;
    deInitializeDnsStack();
    saveUserStatisticsToSettings();
}

void VpnBackendMain::init(QSharedPointer<OpenVpnLifeCycleHandler> extraHandler, bool recoverDnsStack)
{
    m_initialised = true;
    printApplicationLabel();
    qCDebug(lcBackend) << "OpenSSL version (build)" << QSslSocket::sslLibraryBuildVersionString();
    qCDebug(lcBackend) << "OpenSSL version (runtime)" << QSslSocket::sslLibraryVersionString();
    Settings settings;
    settings.migrate(m_os);
    activateSigTermHandler();
    initializeUserStaticsFromSettings();
    addExtraHandler(extraHandler);

    connect(&m_managementSocket, &ManagementSocket::onOpenVpnTerminated, this, &VpnBackendMain::onVpnProcessTerminated);
    connect(&m_openConnectSocket, &OpenConnectManagementSocket::onOpenConnectTerminated, this,
            &VpnBackendMain::onVpnProcessTerminated);
    connect(&m_os, &OsAbstraction::errorMessage, this, &VpnBackendMain::sendErrorMessageToFrontend);
    connect(&m_webConfigSource, &WebConfigSource::newConfigWasDownloaded, this,
            &VpnBackendMain::onNewConfigWasDownloaded);
    connect(&m_webConfigSource, &WebConfigSource::errorMessage, this, &VpnBackendMain::sendErrorMessageToFrontend);

    m_webConfigSource.checkForUpdate();
    // A run that ended without its shutdown (killed, or crashed outside the
    // signals that start the clean-up run) left its host routes and its
    // protective routes; those this start puts back stay meanwhile.
    PinnedHostRoutes::releaseAll(m_os);
    const bool blockInternet = settings.shouldBlockInternetWhenNotConnected();
    ProtectiveRoutes::releaseRecorded(m_os, blockInternet, blockInternet && settings.preventIPv6Leak());
    // Recovery comes before the start stage, so that stage saves the
    // recovered name servers; the global black holes come before the
    // configuration is loaded.
    if (recoverDnsStack)
        recoverDnsStackFromCrash(settings);
    if (blockInternet)
        m_blackHoleRouteManager.enableGlobalBlackHoleRoutes(settings.preventIPv6Leak());
    executeLocalConfig();
    enableIPv6onAllInterfaces();
    initializeDnsStack(settings);
}

void VpnBackendMain::addExtraHandler(QSharedPointer<OpenVpnLifeCycleHandler> handler)
{
    m_extraHandlers->list.append(handler);
}

std::function<void(QString, QString)> VpnBackendMain::getErrorSender()
{
    return [this](QString message, QString informativeText) {
        sendErrorMessageToFrontend(std::move(message), std::move(informativeText));
    };
}

void VpnBackendMain::sendErrorMessageToFrontend(QString message, QString informativeText)
{
    m_frontend.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(m_connectionParameters, message, informativeText));
}

void VpnBackendMain::startVPN(QSharedPointer<ConnectionParameters> parameters, QString userName, QString password)
{
    if (!m_currentProcess->isStopped())
        return;
    if (isEngineRunEnding()) {
        refuseStartWhileTheLastRunEnds(parameters);
        return;
    }
    // A start takes the network's own name servers (its look-ups need them);
    // the held routes serve the new connection until it has its own.
    releaseHeldNameServers();
    m_currentProcess.reset(new StartingVpnProcess);
    if (ReplyHandler *request = m_lifeCycleClient.getPendingVersionRequest())
        request->abort();
    m_connectionParameters = parameters;
    m_connectionState = VpnConnectionState(parameters);

    Settings settings;
    QSharedPointer<VpnStartup> startup =
        parameters->createVpnStartup(settings, parameters, m_networkAccessManager, m_frontend, *this, m_os, m_dnsStack,
                                     m_handlers, m_ipPools, m_managementSocket, m_openConnectSocket, m_extraHandlers);
    connect(this, &VpnBackendMain::onSkip, startup.data(), &VpnStartup::onCurrentOperationSkipped);
    connect(this, &VpnBackendMain::onAbort, startup.data(), &VpnStartup::onStartVPNAborted);
    m_currentProcess = startup->startVPN(Credentials {userName, password}, m_blackHoleRouteManager, m_connectionState,
                                         m_lifeCycleClient, m_webConfigSource, m_whatIsMyIp, *this);
    startup.reset();
    // A stop asked during the start-up reached no engine. The new
    // connection holds the routes it needs by now.
    m_stopAsked = false;
    m_runConnected = false;
    m_endHeld.reset();
    releaseHeldTraffic();
    m_currentProcess->sendResultTo(m_frontend);
}

bool VpnBackendMain::isEngineRunEnding() const
{
    return m_managementSocket.isTerminationPending() || m_openConnectSocket.isTerminationPending();
}

// Told as an aborted start-up, so that a frontend waiting for this start's
// result returns to where a new one can be asked for.
void VpnBackendMain::refuseStartWhileTheLastRunEnds(QSharedPointer<ConnectionParameters> parameters)
{
    qCDebug(lcBackend) << "VpnBackend: start refused, the last engine run is still ending";
    m_frontend.onVpnStartupResult(VpnStartupResult(parameters, VpnStartupResult::ABORTED,
                                                   QStringLiteral("The previous connection is still ending."), 0));
}

void VpnBackendMain::skip()
{
    emit onSkip();
}

void VpnBackendMain::abort()
{
    m_stopAsked = true;
    releaseHeldTraffic();
    emit onAbort();
    m_currentProcess->stop();
}

void VpnBackendMain::login(const QString &userName, const QString &password)
{
    m_currentProcess->sendUserNamePassword(userName, password);
}

void VpnBackendMain::stopVPN()
{
    m_stopAsked = true;
    releaseHeldTraffic();
    m_currentProcess->stop();
}

void VpnBackendMain::setSystemNameServers(DnsListEntry nameServers)
{
    Settings settings;
    m_dnsStack.setSystemNameServers(settings, nameServers);
}

void VpnBackendMain::closeEvent(quint64 eventId)
{
    if ((m_heldRoutes || m_nameServersHeld) && eventId == m_heldNoticeId)
        releaseHeldTraffic();
    m_frontend.onEventClosed(eventId);
}

void VpnBackendMain::refreshPublicIp()
{
    m_whatIsMyIp.queryMyIp();
}

void VpnBackendMain::updateState(const QString &state, const QString &cause, const QString &localIp,
                                 const QString &remoteIp)
{
    m_connectionState.updateState(state, cause, localIp, remoteIp);
    if (state == QLatin1String("CONNECTED"))
        m_runConnected = true;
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
    m_connectionState.updateWaitingFor(waitingFor);
}

void VpnBackendMain::workingConnectionEnded(const QString &notice)
{
    m_endNotice = notice;
}

bool VpnBackendMain::isEndHeld() const
{
    // Decided once per end: the handlers that leave the name servers and the
    // backend that puts them back must agree, whatever the user does while
    // the end is reported.
    if (!m_endHeld)
        m_endHeld = m_runConnected && !m_stopAsked;
    return *m_endHeld;
}

void VpnBackendMain::clearDetectedPublicIp()
{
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
    if (isEndHeld()) {
        // The DNS handler left the connection's name servers.
        m_nameServersHeld = true;
        // The user may have asked while the end was being reported.
        if (m_stopAsked)
            releaseHeldNameServers();
        else
            holdTrafficUntilAnswered(m_endNotice.isEmpty() ? tr("Disconnected.") : m_endNotice);
    }
    m_endHeld.reset();
    m_endNotice.clear();
    m_stopAsked = false;
    m_runConnected = false;
    m_currentProcess.reset(new NullVpnProcess);
}

// Before the process goes: it holds the connection's routes.
void VpnBackendMain::holdTrafficUntilAnswered(const QString &headline)
{
    m_heldRoutes = m_blackHoleRouteManager.currentRoutes();
    const bool held = m_heldRoutes && m_heldRoutes->blocksTraffic();
    // Without routes to block their queries, the connection's name servers
    // would only stand in the way.
    if (!held)
        releaseHeldTraffic();
    const QString connectionInfo = m_connectionParameters->getConnectionInfo();
    const ErrorMessage notice(m_connectionParameters, true, headline,
                              held ? tr("No traffic leaves outside the VPN until you close this message.")
                                         + QStringLiteral("\n\n") + connectionInfo
                                   : connectionInfo);
    m_heldNoticeId = notice.getId();
    if (held)
        qCInfo(lcBackend) << "Traffic held until the notice of the end is answered";
    m_notice.post(notice);
}

void VpnBackendMain::releaseHeldNameServers()
{
    if (!m_nameServersHeld)
        return;
    m_nameServersHeld = false;
    m_dnsStack.popTo(DnsStack::beforeConnect);
}

void VpnBackendMain::releaseHeldTraffic()
{
    releaseHeldNameServers();
    if (!m_heldRoutes)
        return;
    qCInfo(lcBackend) << "Traffic no longer held";
    m_heldRoutes.reset();
}

void VpnBackendMain::onNewConfigWasDownloaded()
{
    DnsJson::purgeDNSCacheIfNecessary();
    m_frontend.onNewConfigWasDownloaded();
}

void VpnBackendMain::printApplicationLabel() const
{
    qCDebug(lcBackend) << "VpnBackend " << BuildConfig::applicationVersion;
}

void VpnBackendMain::activateSigTermHandler()
{
    m_os.installSigTermHandler();
}

void VpnBackendMain::initializeUserStaticsFromSettings()
{
    UserStatistics::initUserStatistics();
}

void VpnBackendMain::recoverDnsStackFromCrash(Settings &settings)
{
    const QStringList names = settings.getDnsStackNames();
    if (names.isEmpty()) {
        qCDebug(lcBackend) << "DnsStack state is clean!";
        return;
    }
    qCDebug(lcBackend) << "Recoverying the DnsStack: " << names.join(", ");
    m_dnsStack.setStack(names);
    m_dnsStack.popAll();
}

void VpnBackendMain::executeLocalConfig()
{
    LocalConfigSource().execute();
    m_catalogueDiskSync.start();
}

void VpnBackendMain::enableIPv6onAllInterfaces()
{
    m_os.unbindIpv6();
}

void VpnBackendMain::initializeDnsStack(Settings &settings)
{
    m_dnsStack.push(DnsStack::start, DnsStages::getStartupDns(settings));
}

void VpnBackendMain::deInitializeDnsStack()
{
    m_dnsStack.popTo(DnsStack::start);
}

void VpnBackendMain::saveUserStatisticsToSettings()
{
    UserStatistics::getUserStatistics().saveUserStatistics();
}
