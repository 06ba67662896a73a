#pragma once

#include "backend/HandlerOrderNeed.h"
#include "backend/StartupWaits.h"
#include "catalogue/ConnectionParameters.h"
#include "core/VpnStartup.h"

class AbstractManagementSocket;
class BlackHoleRoute;
class ConnectionNameServers;
class ConnectionPins;
class DnsStack;
class HandlerList;
class IpPoolList;
class OpenVpnLifeCycleHandler;
class OsAbstraction;
class QNetworkAccessManager;
class Settings;
class VpnFrontend;
class VpnStateTracker;

// The start-up of an engine connection: preliminary checks, the waiting
// stages, the handlers and pools of the attempt, then the engine start.
// Everything is borrowed from the backend; the object lives for one call,
// the handlers and pools it makes as long as the connection, reading the
// preferences it was given. What the connection changes on the system has
// one owner each, made with it before the handlers that change it: its pins,
// which the engine's process holds, and its name servers, which the DNS
// handler holds (and a held end, from the handler, until its release).
class VpnStartupImpl : public VpnStartup
{
    Q_OBJECT

public:
    VpnStartupImpl(Settings &settings, QSharedPointer<ConnectionParameters> parameters,
                   QNetworkAccessManager *networkAccessManager, VpnFrontend &frontend, VpnStateTracker &stateTracker,
                   OsAbstraction &os, DnsStack &dnsStack, HandlerList &handlers, IpPoolList &ipPools,
                   AbstractManagementSocket &managementSocket,
                   QSharedPointer<OpenVpnLifeCycleHandler> additionalHandler,
                   unsigned long pauseMs = StartupWaits::PAUSE_MS);

    QSharedPointer<VpnProcess> startVPN(Credentials credentials, BlackHoleRouteManager &blackHoleRouteManager,
                                        VpnConnectionState &connectionState, LifeCycleClient &lifeCycleClient,
                                        WebConfigSource &webConfigSource, WhatIsMyIp &whatIsMyIp,
                                        VpnBackend &backend) override;

    // True when in-house route management is off or the route program runs.
    bool checkRoutingTableManageProgrammExecution() const;

    // What must hear the engine's events before what, and why: the needs
    // that the order of the appended handlers keeps. Any order that keeps
    // them serves.
    static const std::vector<HandlerOrderNeed> &handlerOrderNeeds();

private:
    // The stages, in order, each but beforeEngineStart() reporting under
    // progress keys of its own.
    // PRELIMINARY_CHECKS: the failed start's process, or null.
    QSharedPointer<VpnProcess> preliminaryChecks() const;
    // The waits (the kill switch's services back up, the default route, the
    // server's name): false when one fails or is aborted.
    bool waitForTheNetwork();
    // The preparing key: the attempt's handlers and pools.
    void prepareEnvironment(Credentials &credentials, VpnConnectionState &connectionState,
                            LifeCycleClient &lifeCycleClient, WebConfigSource &webConfigSource, WhatIsMyIp &whatIsMyIp);
    // The access cache cleared and the before-connect script: false when the
    // start was aborted meanwhile.
    bool beforeEngineStart(VpnBackend &backend);
    // The starting key: the engine starts, its process holding the pins.
    QSharedPointer<VpnProcess> startEngine(const QSharedPointer<BlackHoleRoute> &blackHoleRoute);

    void reportProgress(const QString &key, VpnStartupProgress::ProgressState state) const;
    unsigned char preliminaryCheckFlags() const;
    // Re-disables the services the start-up brought up, empties the pools.
    QSharedPointer<VpnProcess> abortConnection();
    void addHandlers(Credentials &credentials, VpnConnectionState &connectionState, LifeCycleClient &lifeCycleClient,
                     WebConfigSource &webConfigSource, WhatIsMyIp &whatIsMyIp);
    void addTunnelHandler(ConnectionParameters::STunnelMode mode);

    Settings &m_settings;
    QNetworkAccessManager *m_networkAccessManager;
    VpnFrontend &m_frontend;
    VpnStateTracker &m_stateTracker;
    OsAbstraction &m_os;
    HandlerList &m_handlers;
    IpPoolList &m_ipPools;
    AbstractManagementSocket &m_managementSocket;
    QSharedPointer<OpenVpnLifeCycleHandler> m_additionalHandler;
    StartupWaits m_waits;
    const QSharedPointer<ConnectionPins> m_pins;
    const QSharedPointer<ConnectionNameServers> m_nameServers;
};
