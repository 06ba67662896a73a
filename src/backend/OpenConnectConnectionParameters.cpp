/*
 * Describes one OpenConnect connection attempt for the VPN backend: a copy of the server site, a
 * pointer to the chosen OpenConnect transport, the IKS settings and two start-up check flags.
 * Apart from refreshServerSite(), no member changes the object; the with* methods build new
 * objects that share the same transport pointer. The cipher and stunnel queries answer fixed
 * values because no OpenVPN cipher applies. createVpnStartup() and createTunManagerHandler()
 * connect the engine to the OpenConnect management socket and to routing without split routes.
 */
#include "backend/OpenConnectConnectionParameters.h"

#include "backend/CipherHandler.h"
#include "backend/TunManagerHandler.h"
#include "backend/VpnStartupImpl.h"
#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "catalogue/OpenConnectConnectVia.h"
#include "core/VpnStartupProgress.h"
#include "openconnect/OpenConnectManagementSocket.h"
#include "system/OsAbstraction.h"

// Only the address of via is kept, so the transport object must outlive this object and every copy
// the with* methods make from it.
OpenConnectConnectionParameters::OpenConnectConnectionParameters(const HalvorixServerSite &site,
                                                                 const OpenConnectConnectVia &via,
                                                                 Settings::IksSettings iksSettings,
                                                                 bool tunTapDriverCheck, bool manageRouteProgramCheck)
    : m_site(site)
    , m_via(&via)
    , m_iksSettings(iksSettings)
    , m_manageRouteProgramCheck(manageRouteProgramCheck)
    , m_tunTapDriverCheck(tunTapDriverCheck)
{
}

Settings::IksSettings OpenConnectConnectionParameters::getIksSettings() const
{
    return m_iksSettings;
}

bool OpenConnectConnectionParameters::getManageRouteProgramCheck() const
{
    return m_manageRouteProgramCheck;
}

bool OpenConnectConnectionParameters::getTunTapDriverCheck() const
{
    return m_tunTapDriverCheck;
}

QSharedPointer<ConnectionParameters> OpenConnectConnectionParameters::withIksSettings(Settings::IksSettings iksSettings)
{
    // Returns a new object and leaves this one as it is. The two bool arguments go tun/tap check
    // first, then route-program check, and swapping them would still compile.
    return QSharedPointer<ConnectionParameters>(new OpenConnectConnectionParameters(
        m_site, *m_via, iksSettings, m_tunTapDriverCheck, m_manageRouteProgramCheck));
}

QSharedPointer<ConnectionParameters> OpenConnectConnectionParameters::withManageRouteProgramCheck(bool check)
{
    return QSharedPointer<ConnectionParameters>(
        new OpenConnectConnectionParameters(m_site, *m_via, m_iksSettings, m_tunTapDriverCheck, check));
}

QSharedPointer<ConnectionParameters> OpenConnectConnectionParameters::withTunTapDriverCheck(bool check)
{
    return QSharedPointer<ConnectionParameters>(
        new OpenConnectConnectionParameters(m_site, *m_via, m_iksSettings, check, m_manageRouteProgramCheck));
}

QFileInfo OpenConnectConnectionParameters::getConfigFile() const
{
    // Always the UDP configuration, whatever protocol the transport reports, so getHostNamesList()
    // also reads its servers from that file for any other transport.
    return m_site.getOpenVpnConfigFile(HalvorixServerSite::UDP);
}

HalvorixServerSite OpenConnectConnectionParameters::getServerSite() const
{
    return m_site;
}

HalvorixServerSite::Protocol OpenConnectConnectionParameters::getProtocol() const
{
    // Taken from the transport, so it can differ from the UDP protocol that getConfigFile() always
    // uses.
    return m_via->getProtocol();
}

void OpenConnectConnectionParameters::setUpHandler(ConnectionPins &, HandlerList &,
                                                   QSharedPointer<ConnectionParameters>, VpnFrontend &) const
{
    // UDP and TCP need no extra handler; the proxy transports are refused by
    // the command channel before the engine starts (see usesProxy()).
}

void OpenConnectConnectionParameters::refreshServerSite(Settings &settings)
{
    // This is the only change made to an existing object; copies made earlier by the with* methods
    // keep the site they were built with.
    m_site.refresh(settings);
}

QString OpenConnectConnectionParameters::getConnectionInfo() const
{
    // Gives three lines: the site id, the tunnel type and the protocol. Unlike the OpenVPN text,
    // it has no stunnel or cipher lines.
    return QStringLiteral("ServerSite: ") + m_site.getId() + QStringLiteral("\nTunnelType: ")
           + getTunnelType().toString() + QStringLiteral("\nProtocol: ") + HalvorixServerSite::toString(getProtocol());
}

QString OpenConnectConnectionParameters::getVpnPreparingString() const
{
    return VpnStartupProgress::PREPARE_OPENCONNECT_ENVIRONMENT;
}

QString OpenConnectConnectionParameters::getVpnStartingString() const
{
    return VpnStartupProgress::OPENCONNECT_STARTING;
}

QSharedPointer<VpnStartup> OpenConnectConnectionParameters::createVpnStartup(
    Settings &settings, QSharedPointer<ConnectionParameters> self, QNetworkAccessManager *networkAccessManager,
    VpnFrontend &frontend, VpnStateTracker &stateTracker, OsAbstraction &os, DnsStack &dnsStack, HandlerList &handlers,
    IpPoolList &ipPools, ManagementSocket &, OpenConnectManagementSocket &openConnectSocket,
    QSharedPointer<OpenVpnLifeCycleHandler> additionalHandler) const
{
    // The OpenConnect channel, not the OpenVPN socket, controls this engine.
    return QSharedPointer<VpnStartup>(new VpnStartupImpl(settings, std::move(self), networkAccessManager, frontend,
                                                         stateTracker, os, dnsStack, handlers, ipPools,
                                                         openConnectSocket, std::move(additionalHandler)));
}

bool OpenConnectConnectionParameters::isCipherStealth() const
{
    // The four cipher queries give fixed answers: never stealth, the name "n/a", and no auth name.
    // getCipherAuthName() returns an empty string, which hasCipherAuthName() marks as absent.
    return false;
}

QString OpenConnectConnectionParameters::getCipherName() const
{
    return QStringLiteral("n/a");
}

bool OpenConnectConnectionParameters::hasCipherAuthName() const
{
    return false;
}

QString OpenConnectConnectionParameters::getCipherAuthName() const
{
    return QString();
}

QSharedPointer<OpenVpnLifeCycleHandler>
OpenConnectConnectionParameters::createCipherHandler(VpnStateTracker &stateTracker) const
{
    // The handler gets the default-constructed cipher from getCipher() and the OPENCONNECT mode.
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new CipherHandler(getCipher(), stateTracker, CipherHandler::OPENCONNECT));
}

QSharedPointer<OpenVpnLifeCycleHandler>
OpenConnectConnectionParameters::createTunManagerHandler(Settings &settings, OsAbstraction &os, ConnectionPins &pins,
                                                         QSharedPointer<ConnectionParameters> self, IpPoolList &ipPools,
                                                         VpnFrontend &frontend, ConnectionLife &life) const
{
    // The split default routes belong to the vpnc-script handling here.
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new TunManagerHandler(settings, os.splitRoutes(), os.networkServices(), pins, self, ipPools,
                              TunManagerHandler::NO_SPLIT_ROUTES, frontend, life));
}

ConnectionParameters::STunnelMode OpenConnectConnectionParameters::getSTunnelMode() const
{
    return NO_STUNNEL;
}

BackendOpenVPNConfigCipher OpenConnectConnectionParameters::getCipher() const
{
    return BackendOpenVPNConfigCipher();
}

QStringList OpenConnectConnectionParameters::getHostNamesList() const
{
    // Reads the remote servers from the UDP configuration chosen by getConfigFile().
    return m_site.getRemoteServers(getConfigFile());
}

const TunnelType &OpenConnectConnectionParameters::getTunnelType() const
{
    return TunnelType::OPENCONNECT();
}

const OpenConnectConnectVia &OpenConnectConnectionParameters::getConnectVia() const
{
    return *m_via;
}

bool OpenConnectConnectionParameters::usesProxy() const
{
    // True only for the stealth proxy and custom proxy transports; any other transport gives
    // false.
    return *m_via == OpenConnectConnectVia::TCP_WITH_STEALTH_PROXY()
           || *m_via == OpenConnectConnectVia::TCP_WITH_CUSTOM_PROXY();
}
