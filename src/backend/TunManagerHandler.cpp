/*
 * Keeps the routes of one connection attempt in step with the engine's events. onRemote picks an
 * address from the pool list and pins it as the protected remote. The up and down notices record
 * the pushed gateway and renew the split routes, and CONNECTED sets them only when they don't
 * already point to that gateway. A reconnection drops them unless the connection's phase reports a
 * network change. Failure to start and termination remove the routes and the pin, and termination
 * then waits for the kill switch's interfaces to go down.
 */
#include "backend/TunManagerHandler.h"

#include "backend/BackendLogging.h"
#include "core/ConnectionLife.h"
#include "core/ErrorMessage.h"
#include "core/IpPoolList.h"
#include "core/Remote.h"
#include "core/VpnFrontend.h"
#include "openvpn/PushedOptions.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"
#include "system/NetworkServices.h"
#include "system/SplitRoutes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

const char *const TunManagerHandler::IPV6_GATEWAY = "FD00:1234::2";

namespace {
// Up to 120 checks 250 ms apart, so about 30 s pass before the user is told.
constexpr int INTERFACE_CHECKS = 120;
constexpr unsigned long INTERFACE_CHECK_PAUSE_MS = 250;
} // namespace

TunManagerHandler::TunManagerHandler(Settings &settings, SplitRoutes &splitRoutes, NetworkServices &services,
                                     ConnectionPins &pins, QSharedPointer<ConnectionParameters> parameters,
                                     IpPoolList &ipPools, UseFourSplittedDefaultRoute splitRouteMode,
                                     VpnFrontend &frontend, const ConnectionLife &life)
    : m_settings(settings)
    , m_splitRoutes(splitRoutes)
    , m_services(services)
    , m_pins(pins)
    , m_parameters(parameters)
    , m_ipPools(ipPools)
    , m_splitRouteMode(splitRouteMode)
    , m_preventIpv6Leak(settings.preventIPv6Leak())
    , m_frontend(frontend)
    , m_life(life)
    , m_interfaceCheckPauseMs(INTERFACE_CHECK_PAUSE_MS)
{
}

void TunManagerHandler::setInterfaceCheckPause(unsigned long milliseconds)
{
    m_interfaceCheckPauseMs = milliseconds;
}

void TunManagerHandler::onOpenVpnFailedToStart()
{
    remove4SplittedRoutes();
    releaseProtectedRemote();
}

void TunManagerHandler::onOpenVpnTerminated()
{
    remove4SplittedRoutes();
    releaseProtectedRemote();
    // With the kill switch armed only after a first connection, an engine that never connected
    // leaves nothing to check.
    if (m_settings.armKillswitchAfterFirstConnection() && !m_life.hasConnected())
        return;
    checkIKSInterfacesAreDisabled();
}

void TunManagerHandler::onState(const OpenVpnGenericState &state)
{
    dispatch(state);
}

void TunManagerHandler::onRemote(Remote &remote)
{
    // With no address from the pools, the remote keeps the host it has, and the previous pin stays
    // in place.
    const QHostAddress address = m_ipPools.getIp();
    if (address.isNull()) {
        qCDebug(lcBackend) << "Could not resolve hostname";
        return;
    }
    // The previous pin is released before the new one is made, so this handler holds at most one
    // pinned remote at a time.
    releaseProtectedRemote();
    m_protectedRemote = address;
    m_pins.pin(m_protectedRemote);
    remote.setHost(address.toString());
}

void TunManagerHandler::onUp(const PushedOptions &options)
{
    renewSplitRoutes(options);
}

void TunManagerHandler::onDown(const PushedOptions &options)
{
    renewSplitRoutes(options);
}

void TunManagerHandler::on(const OpenVpnStateConnected &)
{
    // The up notice of this connect set them already.
    if (m_splitRoutesGateway.isNull() || m_splitRoutesGateway != m_vpnGateway)
        renew4SplittedRoutes();
}

void TunManagerHandler::on(const OpenVpnStateReconnecting &)
{
    // Forgets the gateway first, so the next CONNECTED renews the routes even when they were kept.
    m_splitRoutesGateway = QHostAddress();
    if (m_life.phase().hasNetworkChanged()) {
        qCDebug(lcBackend) << "TunManagerHandler: the split routes stay through the reconnection asked for";
        return;
    }
    remove4SplittedRoutes();
}

void TunManagerHandler::renewSplitRoutes(const PushedOptions &options)
{
    m_vpnGateway = options.getRouteVPNGateway();
    renew4SplittedRoutes();
}

void TunManagerHandler::remove4SplittedRoutes()
{
    if (m_splitRouteMode != USE_SPLIT_ROUTES)
        return;
    m_splitRoutesGateway = QHostAddress();
    m_splitRoutes.remove4SplittedRoutes();
    if (m_preventIpv6Leak)
        m_splitRoutes.removeSplittedIPv6Routes();
}

// Removed and added again, each route as soon as its own removal has ended.
void TunManagerHandler::renew4SplittedRoutes()
{
    if (m_splitRouteMode != USE_SPLIT_ROUTES)
        return;
    if (m_vpnGateway.isNull()) {
        // Nothing to add: the removal alone, and the missing gateway reported.
        remove4SplittedRoutes();
        add4SplittedRouteIfNecessary();
        return;
    }
    // The IPv6 routes go to the fixed IPV6_GATEWAY only when leak prevention is on; otherwise a
    // null address is passed.
    const QHostAddress ipv6Gateway = m_preventIpv6Leak ? QHostAddress(QLatin1String(IPV6_GATEWAY)) : QHostAddress();
    m_splitRoutes.renew4SplittedRoutesToGateway(m_vpnGateway, ipv6Gateway);
    // Recorded so that CONNECTED in the same connect does not renew a second time.
    m_splitRoutesGateway = m_vpnGateway;
}

void TunManagerHandler::add4SplittedRouteIfNecessary()
{
    if (m_splitRouteMode != USE_SPLIT_ROUTES)
        return;
    if (m_vpnGateway.isNull()) {
        // Routes towards no gateway would send all traffic nowhere, or fail
        // half-way; the engine's own routes stay in charge.
        qCWarning(lcBackend) << "TunManagerHandler: no VPN gateway pushed, split routes not added";
        // Reported once per handler; later calls only log the warning.
        if (!m_missingGatewayReported) {
            m_missingGatewayReported = true;
            m_frontend.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(
                m_parameters, QStringLiteral("The VPN server did not name a gateway for the tunnel's routes."),
                QStringLiteral("Traffic is routed as the VPN server configured it.")));
        }
        return;
    }
    m_splitRoutes.add4SplittedRoutesToGateway(m_vpnGateway);
    if (m_preventIpv6Leak)
        m_splitRoutes.addSplittedIPv6RoutesToGateway(QHostAddress(QLatin1String(IPV6_GATEWAY)));
}

void TunManagerHandler::releaseProtectedRemote()
{
    if (m_protectedRemote.isNull())
        return;
    m_pins.release(m_protectedRemote);
    // A later termination event must not remove a route someone else added since.
    m_protectedRemote = QHostAddress();
}

void TunManagerHandler::checkIKSInterfacesAreDisabled()
{
    if (!m_settings.internetKillSwitch())
        return;
    const QStringList services = m_settings.internetKillSwitchDisabledInterfaces();
    qCDebug(lcBackend) << "Waiting while disabling interfaces...";
    // Stops as soon as the interfaces are down. Events are processed between sleeps so that other
    // queued work still runs while this loop blocks the thread.
    for (int check = 0; check < INTERFACE_CHECKS && !m_services.areInterfacesDisabled(services); ++check) {
        QThread::msleep(m_interfaceCheckPauseMs);
        QCoreApplication::processEvents();
    }
    // Checked once more after the last sleep, so a change during the final pause still counts as
    // success.
    if (m_services.areInterfacesDisabled(services)) {
        qCDebug(lcBackend) << "Interfaces disabled.";
        return;
    }
    qCDebug(lcBackend) << "Some interface is still enabled....";
    m_frontend.onReceiveErrorMessage(ErrorMessage::GetErrorMessage(
        m_parameters, QStringLiteral("One or more interfaces could not be disabled properly."),
        QStringLiteral("Please disable them manually.")));
}
