/*
 * Describes one OpenVPN connection attempt and builds it from the user's choices.
 * OpenVpnConfigurationModel::getConnectionParameters() takes the model's transport and finds the
 * cipher offer picked for the site. The site turns that offer into a backend cipher for the
 * transport's protocol, and everything is wrapped in an OpenVpnConnectionParameters. That object
 * chooses its configuration file by the transport's protocol and lets the transport set up its own
 * handler. It also reports the cipher and stunnel state, and starts the engine through the OpenVPN
 * management socket with split routes.
 */
#include "backend/OpenVpnConnectionParameters.h"

#include "backend/CipherHandler.h"
#include "backend/TunManagerHandler.h"
#include "backend/VpnStartupImpl.h"
#include "catalogue/CatalogueLogging.h"
#include "catalogue/HalvorixServerSite.h"
#include "catalogue/OpenVpnConfigurationModel.h"
#include "core/VpnStartupProgress.h"
#include "openvpn/ConnectVia.h"
#include "openvpn/ManagementSocket.h"
#include "system/OsAbstraction.h"

// Only the address of via is kept; the site and cipher are copied into members, so later changes
// to the caller's objects do not reach this one.
OpenVpnConnectionParameters::OpenVpnConnectionParameters(const HalvorixServerSite &site, const ConnectVia &via,
                                                         const BackendOpenVPNConfigCipher &cipher,
                                                         STunnelMode stunnelMode, Settings::IksSettings iksSettings,
                                                         bool tunTapDriverCheck, bool manageRouteProgramCheck)
    : m_site(site)
    , m_via(&via)
    , m_cipher(cipher)
    , m_stunnelMode(stunnelMode)
    , m_iksSettings(iksSettings)
    , m_manageRouteProgramCheck(manageRouteProgramCheck)
    , m_tunTapDriverCheck(tunTapDriverCheck)
{
}

Settings::IksSettings OpenVpnConnectionParameters::getIksSettings() const
{
    return m_iksSettings;
}

bool OpenVpnConnectionParameters::getManageRouteProgramCheck() const
{
    return m_manageRouteProgramCheck;
}

bool OpenVpnConnectionParameters::getTunTapDriverCheck() const
{
    return m_tunTapDriverCheck;
}

QSharedPointer<ConnectionParameters> OpenVpnConnectionParameters::withIksSettings(Settings::IksSettings iksSettings)
{
    // Builds a new object with only the IKS settings changed; this one keeps its own, and both
    // share the transport pointer.
    return QSharedPointer<ConnectionParameters>(new OpenVpnConnectionParameters(
        m_site, *m_via, m_cipher, m_stunnelMode, iksSettings, m_tunTapDriverCheck, m_manageRouteProgramCheck));
}

QSharedPointer<ConnectionParameters> OpenVpnConnectionParameters::withManageRouteProgramCheck(bool check)
{
    return QSharedPointer<ConnectionParameters>(new OpenVpnConnectionParameters(
        m_site, *m_via, m_cipher, m_stunnelMode, m_iksSettings, m_tunTapDriverCheck, check));
}

QSharedPointer<ConnectionParameters> OpenVpnConnectionParameters::withTunTapDriverCheck(bool check)
{
    return QSharedPointer<ConnectionParameters>(new OpenVpnConnectionParameters(
        m_site, *m_via, m_cipher, m_stunnelMode, m_iksSettings, check, m_manageRouteProgramCheck));
}

QFileInfo OpenVpnConnectionParameters::getConfigFile() const
{
    // The file follows the protocol from getProtocol(), unlike the OpenConnect parameters, which
    // always read the UDP one.
    return m_site.getOpenVpnConfigFile(getProtocol());
}

HalvorixServerSite OpenVpnConnectionParameters::getServerSite() const
{
    return m_site;
}

// The transport decides the protocol, whatever the cipher offer was chosen for.
HalvorixServerSite::Protocol OpenVpnConnectionParameters::getProtocol() const
{
    return m_via->getProtocol();
}

void OpenVpnConnectionParameters::setUpHandler(ConnectionPins &pins, HandlerList &handlers,
                                               QSharedPointer<ConnectionParameters> self, VpnFrontend &frontend) const
{
    // The transport decides which handlers to add, and it is given this object as self.
    m_via->setUpHandler(pins, handlers, std::move(self), frontend);
}

void OpenVpnConnectionParameters::refreshServerSite(Settings &settings)
{
    // Changes this object's site copy only; copies made by the with* methods keep theirs.
    m_site.refresh(settings);
}

QString OpenVpnConnectionParameters::getConnectionInfo() const
{
    // For example, with stunnel on, the text ends with "STunnel active: true" on its own line,
    // followed by the cipher's own info string.
    const QString stunnelActive = getSTunnelMode() == WITH_STUNNEL ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("ServerSite: ") + getServerSite().getId() + QStringLiteral("\nTunnelType: ")
           + getTunnelType().toString() + QStringLiteral("\nProtocol: ") + HalvorixServerSite::toString(getProtocol())
           + QStringLiteral("\nSTunnel active: ") + stunnelActive + QStringLiteral("\n") + getCipher().toInfoString();
}

QString OpenVpnConnectionParameters::getVpnPreparingString() const
{
    return VpnStartupProgress::PREPARE_OPENVPN_ENVIRONMENT;
}

QString OpenVpnConnectionParameters::getVpnStartingString() const
{
    return VpnStartupProgress::OPENVPN_STARTING;
}

QSharedPointer<VpnStartup> OpenVpnConnectionParameters::createVpnStartup(
    Settings &settings, QSharedPointer<ConnectionParameters> self, QNetworkAccessManager *networkAccessManager,
    VpnFrontend &frontend, VpnStateTracker &stateTracker, OsAbstraction &os, DnsStack &dnsStack, HandlerList &handlers,
    IpPoolList &ipPools, ManagementSocket &managementSocket, OpenConnectManagementSocket &,
    QSharedPointer<OpenVpnLifeCycleHandler> additionalHandler) const
{
    // Connected to the OpenVPN management socket; the OpenConnect socket argument is ignored.
    return QSharedPointer<VpnStartup>(new VpnStartupImpl(settings, std::move(self), networkAccessManager, frontend,
                                                         stateTracker, os, dnsStack, handlers, ipPools,
                                                         managementSocket, std::move(additionalHandler)));
}

bool OpenVpnConnectionParameters::isCipherStealth() const
{
    return m_cipher.isStealth();
}

QString OpenVpnConnectionParameters::getCipherName() const
{
    return m_cipher.getCipher();
}

bool OpenVpnConnectionParameters::hasCipherAuthName() const
{
    // Always true here, in contrast to the OpenConnect parameters; the name itself comes from the
    // stored cipher.
    return true;
}

QString OpenVpnConnectionParameters::getCipherAuthName() const
{
    return m_cipher.getAuthName();
}

QSharedPointer<OpenVpnLifeCycleHandler>
OpenVpnConnectionParameters::createCipherHandler(VpnStateTracker &stateTracker) const
{
    // Built from a copy of the stored cipher, in OPENVPN mode.
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new CipherHandler(getCipher(), stateTracker, CipherHandler::OPENVPN));
}

QSharedPointer<OpenVpnLifeCycleHandler>
OpenVpnConnectionParameters::createTunManagerHandler(Settings &settings, OsAbstraction &os, ConnectionPins &pins,
                                                     QSharedPointer<ConnectionParameters> self, IpPoolList &ipPools,
                                                     VpnFrontend &frontend, ConnectionLife &life) const
{
    // Passes USE_SPLIT_ROUTES where the OpenConnect parameters pass NO_SPLIT_ROUTES.
    return QSharedPointer<OpenVpnLifeCycleHandler>(
        new TunManagerHandler(settings, os.splitRoutes(), os.networkServices(), pins, std::move(self), ipPools,
                              TunManagerHandler::USE_SPLIT_ROUTES, frontend, life));
}

ConnectionParameters::STunnelMode OpenVpnConnectionParameters::getSTunnelMode() const
{
    return m_stunnelMode;
}

BackendOpenVPNConfigCipher OpenVpnConnectionParameters::getCipher() const
{
    return m_cipher;
}

QString OpenVpnConnectionParameters::firstPeerName() const
{
    // Asked of the transport, not of the site.
    return m_via->firstPeerName();
}

QStringList OpenVpnConnectionParameters::getHostNamesList() const
{
    const HalvorixServerSite site = getServerSite();
    // Reads the same file as getConfigFile(), through a copy of the site.
    return site.getRemoteServers(site.getOpenVpnConfigFile(getProtocol()));
}

const TunnelType &OpenVpnConnectionParameters::getTunnelType() const
{
    return TunnelType::OPENVPN243();
}

const ConnectVia &OpenVpnConnectionParameters::getConnectVia() const
{
    return *m_via;
}

// The choice model's connection parameters are built here, in the library that
// defines them, so that the catalogue links no backend code.
QSharedPointer<ConnectionParameters>
OpenVpnConfigurationModel::getConnectionParameters(Settings &settings, const HalvorixServerSite &site) const
{
    // The new parameters keep a reference to the model's transport object rather than a copy, so
    // that object has to outlive them.
    const ConnectVia &via = getProtocol();
    const ComboBoxConfigCipher entry = getComboBoxConfigCipher(site, false);
    const QString cipherName = getCipher(entry);
    // The offer whose cipher name was chosen supplies the port and auth that are passed to the
    // site below.
    const OpenVpnConfigCipher offer = entry.getConfigByCipher(cipherName);
    qCDebug(lcCatalogue) << "ConnectionParameters for OpenVPN 2.4: "
                         << "connectVia: " << via.toString() << " - cipher: " << offer.getDisplayPortAuthStealthName()
                         << " " << cipherName;
    // Built for the transport's protocol, so the result's cipher and its getProtocol() agree.
    const BackendOpenVPNConfigCipher cipher =
        site.getBackendCipher(via.getProtocol(), cipherName, offer.getPort(), offer.getAuth());
    // From here the route-program check is always on; the tun/tap check and IKS settings come from
    // the preferences, and stunnel comes from the model.
    return QSharedPointer<ConnectionParameters>(new OpenVpnConnectionParameters(
        site, via, cipher, stunnelEnabled() ? ConnectionParameters::WITH_STUNNEL : ConnectionParameters::NO_STUNNEL,
        settings.iksEnableOnConnect(), settings.getCheckTunTapOnConnect(), true));
}
