#pragma once
#include "core/NullHandler.h"
#include "core/OpenVpnStateNullHandler.h"

#include <QHostAddress>
#include <QObject>
#include <QSharedPointer>

class ConnectionLife;
class ConnectionParameters;
class ConnectionPins;
class IpPoolList;
class NetworkServices;
class Settings;
class SplitRoutes;
class VpnFrontend;

// The routing around the tunnel of one attempt: the server address of each
// remote query with its host route outside the tunnel, the four split
// default routes towards the pushed gateway (set once per connect of the
// engine: at its up notice, which brings the gateway, or else at its
// CONNECTED; removed while the engine reconnects by itself, kept through a
// reconnection the client asked for: the tunnel device stays, and nothing
// must leave beside it meanwhile), and
// after the engine ended the check that the kill switch's interfaces went
// down.
class TunManagerHandler : public QObject, public NullHandler, public OpenVpnStateNullHandler
{
    Q_OBJECT

public:
    enum UseFourSplittedDefaultRoute : qint32 { USE_SPLIT_ROUTES = 0, NO_SPLIT_ROUTES = 1 };

    // The fixed gateway of the IPv6 split routes.
    static const char *const IPV6_GATEWAY;

    TunManagerHandler(Settings &settings, SplitRoutes &splitRoutes, NetworkServices &services, ConnectionPins &pins,
                      QSharedPointer<ConnectionParameters> parameters, IpPoolList &ipPools,
                      UseFourSplittedDefaultRoute splitRouteMode, VpnFrontend &frontend, const ConnectionLife &life);

    void onOpenVpnFailedToStart() override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState &state) override;
    void onRemote(Remote &remote) override;
    void onUp(const PushedOptions &options) override;
    void onDown(const PushedOptions &options) override;

    // The pause between two kill-switch interface checks (250 ms).
    void setInterfaceCheckPause(unsigned long milliseconds);

    void add4SplittedRouteIfNecessary();
    void checkIKSInterfacesAreDisabled();

protected:
    using OpenVpnStateNullHandler::on;
    void on(const OpenVpnStateConnected &state) override;
    void on(const OpenVpnStateReconnecting &state) override;

private:
    void remove4SplittedRoutes();
    void renew4SplittedRoutes();
    void releaseProtectedRemote();
    void renewSplitRoutes(const PushedOptions &options);

    Settings &m_settings;
    SplitRoutes &m_splitRoutes;
    NetworkServices &m_services;
    ConnectionPins &m_pins;
    QSharedPointer<ConnectionParameters> m_parameters;
    IpPoolList &m_ipPools;
    UseFourSplittedDefaultRoute m_splitRouteMode;
    QHostAddress m_protectedRemote;
    QHostAddress m_vpnGateway;
    // The gateway the split routes were set towards in this connect of the
    // engine; null once they are removed or the engine connects again.
    QHostAddress m_splitRoutesGateway;
    bool m_preventIpv6Leak;
    // The user hears once per attempt that the split routes had no gateway.
    bool m_missingGatewayReported = false;
    VpnFrontend &m_frontend;
    const ConnectionLife &m_life;
    unsigned long m_interfaceCheckPauseMs;
};
