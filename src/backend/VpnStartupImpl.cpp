/*
 * Runs one connection start to completion. startVPN resets the skip and abort flags and runs the
 * preliminary checks. It then takes the black-hole route, waits for the network and rebuilds the
 * shared handler list and IP pools. It runs the optional before-connect script and finally starts
 * the engine through the management socket. An early failure or abort returns an
 * AbortedVpnProcess. Success returns a StartedVpnProcess that holds the management socket, the
 * black-hole route and the host pins. m_waits reads the abort and skip flags by reference, so
 * requests that arrive while it waits take effect there. The same m_pins object is shared by the
 * network waits, several handlers, the engine start and the returned process.
 */
#include "backend/VpnStartupImpl.h"

#include "backend/AbortedVpnProcess.h"
#include "backend/AppKillSwitchHandler.h"
#include "backend/BackendLogging.h"
#include "backend/BindIpv6Handler.h"
#include "backend/ConnectionLifeHandler.h"
#include "backend/ConnectionTimerHandler.h"
#include "backend/CredentialsHandler.h"
#include "backend/DedicatedIpHandler.h"
#include "backend/DnsHandler.h"
#include "backend/FailureCauseHandler.h"
#include "backend/FireWallWarningHandler.h"
#include "backend/HoldPauseHandler.h"
#include "backend/InternetKillSwitchHandler.h"
#include "backend/IpPoolHandler.h"
#include "backend/LegacySignalsHandler.h"
#include "backend/LifeCycleClientHandler.h"
#include "backend/LocalDnsJsonRefreshHandler.h"
#include "backend/NetworkFollowHandler.h"
#include "backend/NullTunnelHandler.h"
#include "backend/PinnedIPHandler.h"
#include "backend/SessionRenewalHandler.h"
#include "backend/StartedVpnProcess.h"
#include "backend/StartupIpPools.h"
#include "backend/VpnBackend.h"
#include "backend/WhatIsMyIpHandler.h"
#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "core/ConnectionLife.h"
#include "core/HandlerList.h"
#include "core/IpPoolList.h"
#include "core/VpnConnectionState.h"
#include "core/VpnFrontend.h"
#include "core/VpnStartupResult.h"
#include "core/VpnStateTracker.h"
#include "openvpn/AbstractManagementSocket.h"
#include "openvpn/STunnelHandler.h"
#include "prefs/Settings.h"
#include "system/BlackHoleRoute.h"
#include "system/BlackHoleRouteManager.h"
#include "system/ConnectionNameServers.h"
#include "system/ConnectionPins.h"
#include "system/FireAndForgetProcess.h"
#include "system/OsAbstraction.h"
#include "websvc/AccessCache.h"

#include <QCoreApplication>
#include <QDebug>

// m_pins wraps the OS host routes and m_nameServers wraps the DNS stack. Both are shared pointers,
// so handlers can keep them beyond this start-up.
VpnStartupImpl::VpnStartupImpl(Settings &settings, QSharedPointer<ConnectionParameters> parameters,
                               QNetworkAccessManager *networkAccessManager, VpnFrontend &frontend,
                               VpnStateTracker &stateTracker, OsAbstraction &os, DnsStack &dnsStack,
                               HandlerList &handlers, IpPoolList &ipPools, AbstractManagementSocket &managementSocket,
                               QSharedPointer<OpenVpnLifeCycleHandler> additionalHandler, unsigned long pauseMs)
    : VpnStartup(parameters)
    , m_settings(settings)
    , m_networkAccessManager(networkAccessManager)
    , m_frontend(frontend)
    , m_stateTracker(stateTracker)
    , m_os(os)
    , m_handlers(handlers)
    , m_ipPools(ipPools)
    , m_managementSocket(managementSocket)
    , m_additionalHandler(std::move(additionalHandler))
    , m_waits(settings, frontend, os.networkServices(), os, parameters, m_abortRequested, m_skipRequested, pauseMs)
    , m_pins(new ConnectionPins(os.hostRoutes()))
    , m_nameServers(new ConnectionNameServers(dnsStack))
{
}

QSharedPointer<VpnProcess> VpnStartupImpl::startVPN(Credentials credentials,
                                                    BlackHoleRouteManager &blackHoleRouteManager,
                                                    VpnConnectionState &connectionState,
                                                    LifeCycleClient &lifeCycleClient, WebConfigSource &webConfigSource,
                                                    WhatIsMyIp &whatIsMyIp, VpnBackend &backend)
{
    // The flags are cleared on each call, so a request from an earlier start has no effect.
    m_abortRequested = false;
    m_skipRequested = false;
    // The INITIAL state makes the dispatcher drop the stored progress of any earlier start.
    reportProgress(VpnStartupProgress::INIT_CONNECTION, VpnStartupProgress::INITIAL);
    connectionState.clear();

    // A non-null result means a check failed. It ends the start before any network or routing
    // change.
    if (const QSharedPointer<VpnProcess> failed = preliminaryChecks())
        return failed;
    // The black-hole route is taken before the waits. On an abort it is simply dropped with this
    // scope; on success it passes to the started process.
    const QSharedPointer<BlackHoleRoute> blackHoleRoute =
        blackHoleRouteManager.getBlackHoleRoutes(m_settings, m_parameters);
    if (!waitForTheNetwork())
        return abortConnection();
    // Gives no result: nothing here ends the start-up.
    prepareEnvironment(credentials, connectionState, lifeCycleClient, webConfigSource, whatIsMyIp);
    if (!beforeEngineStart(backend))
        return abortConnection();
    // Both abort points sit before startEngine, so an abort never follows a started engine.
    return startEngine(blackHoleRoute);
}

QSharedPointer<VpnProcess> VpnStartupImpl::preliminaryChecks() const
{
    reportProgress(VpnStartupProgress::PRELIMINARY_CHECKS, VpnStartupProgress::RUNNING);
    // Zero means every check passed. Otherwise the flags go into the result so the frontend can
    // name each failed check.
    const unsigned char flags = preliminaryCheckFlags();
    if (flags != 0) {
        reportProgress(VpnStartupProgress::PRELIMINARY_CHECKS, VpnStartupProgress::FAILED);
        return QSharedPointer<VpnProcess>(
            new AbortedVpnProcess(VpnStartupResult(m_parameters, VpnStartupResult::PRELIMINARY_CHECKS_FAILED,
                                                   QStringLiteral("Preliminary checks failed!"), flags)));
    }
    reportProgress(VpnStartupProgress::PRELIMINARY_CHECKS, VpnStartupProgress::SUCCESS);
    return {};
}

bool VpnStartupImpl::waitForTheNetwork()
{
    // ASK never gets this far: preliminaryCheckFlags sets IKS_SETTINGS_ASK in that case, and the
    // start ends at the checks. So only ENABLE and NOOP are expected.
    if (!m_settings.internetKillSwitchDisabledInterfaces().isEmpty()) {
        switch (m_parameters->getIksSettings()) {
        case Settings::ENABLE:
            if (!m_waits.activateInternetKillSwitchDisabledInterfaces())
                return false;
            break;
        case Settings::NOOP: break;
        default: qCWarning(lcBackend) << "Warning: unexpected Settings::IksSettings"; break;
        }
    }
    // The waits run in order: default route, an optional hostname lookup, then the first peer's
    // lookup. The last one pins the peer's address into m_pins. Any of them returning false means
    // an abort.
    if (!m_waits.checkDefaultRoute())
        return false;
    if (m_settings.getLookupHostnameBeforeConnecting() && !m_waits.lookupHostnameBeforeConnecting())
        return false;
    return m_waits.lookUpFirstPeer(*m_pins);
}

void VpnStartupImpl::prepareEnvironment(Credentials &credentials, VpnConnectionState &connectionState,
                                        LifeCycleClient &lifeCycleClient, WebConfigSource &webConfigSource,
                                        WhatIsMyIp &whatIsMyIp)
{
    const QString preparing = m_parameters->getVpnPreparingString();
    reportProgress(preparing, VpnStartupProgress::RUNNING);
    // Clears the backend's shared handler list and pools, so the previous run's handlers stop
    // hearing events.
    m_handlers.list.clear();
    m_ipPools.clear();
    addHandlers(credentials, connectionState, lifeCycleClient, webConfigSource, whatIsMyIp);
    reportProgress(preparing, VpnStartupProgress::SUCCESS);
}

bool VpnStartupImpl::beforeEngineStart(VpnBackend &backend)
{
    // Skipped when no network access manager was given.
    if (m_networkAccessManager)
        AccessCache::clear(*m_networkAccessManager);
    if (m_settings.executeBeforeConnectScript()) {
        // The script runs without waiting for it to finish. Its errors go to the frontend through
        // the backend's error sender.
        FireAndForgetProcess::execute(QStringLiteral("Before Connect Script"), m_settings.externalProcessTimeout(),
                                      m_settings.pathToBeforeConnectScript(), backend.getErrorSender());
    }
    // Spins the event loop once so that pending events, such as an abort request, are handled. The
    // abort flag is then read.
    QCoreApplication::processEvents();
    return !m_abortRequested;
}

QSharedPointer<VpnProcess> VpnStartupImpl::startEngine(const QSharedPointer<BlackHoleRoute> &blackHoleRoute)
{
    // The OS engine hooks run before the engine itself starts.
    m_os.engineHooks().beforeEngineStart();
    const QString starting = m_parameters->getVpnStartingString();
    reportProgress(starting, VpnStartupProgress::RUNNING);
    // The engine gets the pins so that its peer routes go through them.
    m_managementSocket.startVPN(m_parameters, *m_pins);
    reportProgress(starting, VpnStartupProgress::SUCCESS);
    // The hosts the connection's parts pinned go with its process.
    return QSharedPointer<VpnProcess>(new StartedVpnProcess(
        VpnStartupResult(m_parameters, VpnStartupResult::STARTED, QStringLiteral("VPN started"), 0), m_managementSocket,
        blackHoleRoute, m_pins));
}

bool VpnStartupImpl::checkRoutingTableManageProgrammExecution() const
{
    // The route program matters only for seamless reconnect. Without it the check passes.
    return !m_settings.seamlessReconnect() || m_os.networkFollowing().canRunRouteProgram();
}

void VpnStartupImpl::reportProgress(const QString &key, VpnStartupProgress::ProgressState state) const
{
    // Every progress report carries this start's parameters.
    m_frontend.onVpnStartupProgress(VpnStartupProgress(m_parameters, key, state));
}

// All three checks always run, so the user learns of every problem at once.
unsigned char VpnStartupImpl::preliminaryCheckFlags() const
{
    unsigned char flags = 0;
    // For example, a TUN/TAP problem together with an ASK setting gives IKS_SETTINGS_ASK |
    // TUNTAP_PROBLEM_DETECTED. Both checks are then reported in one result.
    if (m_parameters->getManageRouteProgramCheck() && !checkRoutingTableManageProgrammExecution())
        flags |= VpnStartupResult::ROUTING_TABLE_MANAGER_PROGRAM_CHECK_FAILED;
    if (!m_settings.internetKillSwitchDisabledInterfaces().isEmpty() && m_parameters->getIksSettings() == Settings::ASK)
        flags |= VpnStartupResult::IKS_SETTINGS_ASK;
    if (m_parameters->getTunTapDriverCheck() && m_os.tunTapDriver().hasTunTapProblem())
        flags |= VpnStartupResult::TUNTAP_PROBLEM_DETECTED;
    return flags;
}

QSharedPointer<VpnProcess> VpnStartupImpl::abortConnection()
{
    // Interfaces that waitForTheNetwork turned on for the kill switch are turned off again.
    if (m_waits.areKillSwitchInterfacesActivated())
        m_waits.disableInternetKillSwitchInterfaces();
    // Only the pools are emptied here. The handler list is left as it is.
    m_ipPools.clear();
    return QSharedPointer<VpnProcess>(new AbortedVpnProcess(
        VpnStartupResult(m_parameters, VpnStartupResult::ABORTED, QStringLiteral("Aborted by the user."), 0)));
}

void VpnStartupImpl::addHandlers(Credentials &credentials, VpnConnectionState &connectionState,
                                 LifeCycleClient &lifeCycleClient, WebConfigSource &webConfigSource,
                                 WhatIsMyIp &whatIsMyIp)
{
    using Handler = QSharedPointer<OpenVpnLifeCycleHandler>;
    QList<Handler> &list = m_handlers.list;
    // Handlers that follow the connection's life all get the same object from the state tracker.
    ConnectionLife &life = m_stateTracker.life();
    // First: every other handler hears an event with the life moved on.
    list.append(Handler(new ConnectionLifeHandler(life)));
    list.append(Handler(new HoldPauseHandler(life)));
    list.append(Handler(new IpPoolHandler(m_ipPools)));
    // The handler takes the user name and password. The start-up's own copy is then wiped, so no
    // other part of the start holds them.
    list.append(Handler(new CredentialsHandler(m_settings, m_frontend, m_managementSocket, m_parameters,
                                               credentials.userName, credentials.password)));
    credentials = Credentials();
    list.append(Handler(new LifeCycleClientHandler(lifeCycleClient)));
    // The SIGTERM handling is given the whole list, including handlers appended after this point.
    m_os.engineTermination().addSigTermHandler(m_handlers);
    // The cipher handler comes from the parameters' own kind.
    list.append(m_parameters->createCipherHandler(m_stateTracker));
    list.append(Handler(new BindIpv6Handler(m_os.ipv6Binding())));
    // Before the DNS handler: at the engine's end the kill switch takes the
    // services down before the name servers of the network come back, so no
    // query reaches them in between.
    if (m_settings.internetKillSwitch())
        list.append(
            Handler(new InternetKillSwitchHandler(m_settings, m_os.networkServices(), m_managementSocket, life)));
    list.append(Handler(new DnsHandler(m_settings, m_os.leakProtections(), m_nameServers, life)));
    list.append(Handler(new PinnedIPHandler(m_ipPools)));
    // A dedicated-IP handler is added only when the server site has a dedicated IP.
    if (!m_parameters->getServerSite().getDedicatedIp().isNull())
        list.append(Handler(new DedicatedIpHandler(m_ipPools)));
    // Processes are ended on disconnect only when the setting asks for it.
    if (m_settings.terminateProcessesOnDisconnect())
        list.append(Handler(new AppKillSwitchHandler(m_settings, life)));
    list.append(Handler(new FireWallWarningHandler(life, m_managementSocket)));
    // The tun manager handler comes from the parameters and gets the shared pins and pools.
    list.append(
        m_parameters->createTunManagerHandler(m_settings, m_os, *m_pins, m_parameters, m_ipPools, m_frontend, life));
    // The outer network watcher uses the same pins, so a network change can re-pin the peer.
    list.append(Handler(new NetworkFollowHandler(*m_pins, m_managementSocket,
                                                 m_os.networkFollowing().createOuterNetworkWatcher(*m_pins), life)));
    // The timer writes into the connection state that the backend reports.
    list.append(Handler(new ConnectionTimerHandler(connectionState)));
    list.append(Handler(new WhatIsMyIpHandler(m_stateTracker, whatIsMyIp)));
    // Before the cause handler: it shows a new login for what it is.
    list.append(Handler(new SessionRenewalHandler(life, m_managementSocket)));
    // Before the tunnel handler, which publishes the states.
    list.append(Handler(new FailureCauseHandler(m_stateTracker, m_managementSocket)));
    // Appended after the cause handler, as the comment above needs.
    addTunnelHandler(m_parameters->getSTunnelMode());
    // The parameters may add handlers of their own at this point in the list.
    m_parameters->setUpHandler(*m_pins, m_handlers, m_parameters, m_frontend);
    if (m_settings.getRefreshDNSCache())
        list.append(Handler(new LocalDnsJsonRefreshHandler));
    // The pools are filled after every handler that uses them is in the list. The same DNS-cache
    // setting also decides whether the refresh handler is added.
    StartupIpPools::fillIpPoolList(m_settings, m_ipPools, *m_parameters, m_settings.getRefreshDNSCache());
    list.append(
        Handler(new LegacySignalsHandler(m_settings, m_frontend, m_os.engineHooks(), m_os.leakProtections(),
                                         m_networkAccessManager, lifeCycleClient, webConfigSource, m_parameters)));
    // Appended last, so this handler hears each engine event after all the connection's own
    // handlers.
    list.append(m_additionalHandler);
}

void VpnStartupImpl::addTunnelHandler(ConnectionParameters::STunnelMode mode)
{
    // An unknown mode adds no tunnel handler and only logs an error.
    switch (mode) {
    case ConnectionParameters::WITH_STUNNEL:
        m_handlers.list.append(QSharedPointer<OpenVpnLifeCycleHandler>(new STunnelHandler(
            *m_pins, m_ipPools, m_parameters->getCipher().getStunnelPort(), m_handlers, m_stateTracker)));
        return;
    case ConnectionParameters::NO_STUNNEL:
        m_handlers.list.append(QSharedPointer<OpenVpnLifeCycleHandler>(new NullTunnelHandler(m_stateTracker)));
        return;
    }
    qCWarning(lcBackend) << "Error: unknown stunnel option.";
}
