/*
 * Implements the connection parameters for the case of no connection. Every getter returns an
 * empty or fixed value, and the with-methods hand back fresh null parameters. The factory methods
 * build a null startup and null handlers, so callers can run the usual start sequence without
 * checking for a real connection.
 */
#include "catalogue/NullConnectionParameters.h"

#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "core/NullHandler.h"
#include "core/NullVpnStartup.h"
#include "core/VpnStartupProgress.h"

Settings::IksSettings NullConnectionParameters::getIksSettings() const
{
    // Always NOOP, fixed by the header's const member.
    return m_iksSettings;
}

bool NullConnectionParameters::getManageRouteProgramCheck() const
{
    return m_manageRouteProgramCheck;
}

bool NullConnectionParameters::getTunTapDriverCheck() const
{
    return m_tunTapDriverCheck;
}

// No connection has nothing to vary: every copy is plain null parameters.
QSharedPointer<ConnectionParameters> NullConnectionParameters::withIksSettings(Settings::IksSettings)
{
    // The argument is discarded, so getIksSettings on the result still gives NOOP.
    return QSharedPointer<ConnectionParameters>(new NullConnectionParameters);
}

QSharedPointer<ConnectionParameters> NullConnectionParameters::withManageRouteProgramCheck(bool)
{
    return QSharedPointer<ConnectionParameters>(new NullConnectionParameters);
}

QSharedPointer<ConnectionParameters> NullConnectionParameters::withTunTapDriverCheck(bool)
{
    return QSharedPointer<ConnectionParameters>(new NullConnectionParameters);
}

QFileInfo NullConnectionParameters::getConfigFile() const
{
    return QFileInfo();
}

HalvorixServerSite NullConnectionParameters::getServerSite() const
{
    // A default-constructed site: empty names, no offers, no pin and port 0.
    return HalvorixServerSite();
}

HalvorixServerSite::Protocol NullConnectionParameters::getProtocol() const
{
    // UDP matches the fallback HalvorixServerSite uses for an unknown protocol.
    return HalvorixServerSite::UDP;
}

// Installs no handlers and leaves the pins untouched.
void NullConnectionParameters::setUpHandler(ConnectionPins &, HandlerList &, QSharedPointer<ConnectionParameters>,
                                            VpnFrontend &) const
{
}

void NullConnectionParameters::refreshServerSite(Settings &)
{
}

QString NullConnectionParameters::getConnectionInfo() const
{
    return QString();
}

QString NullConnectionParameters::getVpnPreparingString() const
{
    // The generic progress texts are used because there is no server or cipher to describe.
    return VpnStartupProgress::PREPARE_GENERIC_VPN_ENVIRONMENT;
}

QString NullConnectionParameters::getVpnStartingString() const
{
    return VpnStartupProgress::GENERIC_VPN_STARTING;
}

QSharedPointer<VpnStartup>
NullConnectionParameters::createVpnStartup(Settings &, QSharedPointer<ConnectionParameters> self,
                                           QNetworkAccessManager *, VpnFrontend &, VpnStateTracker &, OsAbstraction &,
                                           DnsStack &, HandlerList &, IpPoolList &, ManagementSocket &,
                                           OpenConnectManagementSocket &, QSharedPointer<OpenVpnLifeCycleHandler>) const
{
    // The startup keeps the caller's shared pointer to these parameters; every other dependency is
    // ignored.
    return QSharedPointer<VpnStartup>(new NullVpnStartup(std::move(self)));
}

bool NullConnectionParameters::isCipherStealth() const
{
    return false;
}

QString NullConnectionParameters::getCipherName() const
{
    // A fixed text rather than an empty string, while hasCipherAuthName reports that there is no
    // digest.
    return QStringLiteral("n/a");
}

bool NullConnectionParameters::hasCipherAuthName() const
{
    return false;
}

QString NullConnectionParameters::getCipherAuthName() const
{
    return QString();
}

QSharedPointer<OpenVpnLifeCycleHandler> NullConnectionParameters::createCipherHandler(VpnStateTracker &) const
{
    // Each call makes a new NullHandler, so handler lists receive a real object rather than a null
    // pointer.
    return QSharedPointer<OpenVpnLifeCycleHandler>(new NullHandler);
}

QSharedPointer<OpenVpnLifeCycleHandler>
NullConnectionParameters::createTunManagerHandler(Settings &, OsAbstraction &, ConnectionPins &,
                                                  QSharedPointer<ConnectionParameters>, IpPoolList &, VpnFrontend &,
                                                  ConnectionLife &) const
{
    return QSharedPointer<OpenVpnLifeCycleHandler>(new NullHandler);
}

ConnectionParameters::STunnelMode NullConnectionParameters::getSTunnelMode() const
{
    return NO_STUNNEL;
}

BackendOpenVPNConfigCipher NullConnectionParameters::getCipher() const
{
    return BackendOpenVPNConfigCipher();
}

QStringList NullConnectionParameters::getHostNamesList() const
{
    return QStringList();
}

const TunnelType &NullConnectionParameters::getTunnelType() const
{
    // Returns the reference that TunnelType::OPENVPN243() gives directly, so its lifetime is that
    // accessor's.
    return TunnelType::OPENVPN243();
}
