/*
 * Declares the OpenVPN flavour of ConnectionParameters: the overrides of the base interface, plus
 * getConnectVia() for reaching the concrete OpenVPN transport. The site and cipher are held by
 * value and the transport by pointer, so copies made by the with* operations share only the
 * transport.
 */
#pragma once

#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "catalogue/ConnectionParameters.h"

class ConnectVia;

// One OpenVPN connection attempt: the site, the transport, the cipher offer,
// stunnel and the start-up checks. Only refreshServerSite() changes an
// object; the with* operations return changed copies.
class OpenVpnConnectionParameters : public ConnectionParameters
{
public:
    // The TUN/TAP check comes before the route-program check.
    OpenVpnConnectionParameters(const HalvorixServerSite &site, const ConnectVia &via,
                                const BackendOpenVPNConfigCipher &cipher, STunnelMode stunnelMode,
                                Settings::IksSettings iksSettings, bool tunTapDriverCheck,
                                bool manageRouteProgramCheck);

    Settings::IksSettings getIksSettings() const override;
    bool getManageRouteProgramCheck() const override;
    bool getTunTapDriverCheck() const override;
    // The with* operations are not const, although they leave this object alone; each returns a
    // separate shared object.
    QSharedPointer<ConnectionParameters> withIksSettings(Settings::IksSettings iksSettings) override;
    QSharedPointer<ConnectionParameters> withManageRouteProgramCheck(bool check) override;
    QSharedPointer<ConnectionParameters> withTunTapDriverCheck(bool check) override;
    QFileInfo getConfigFile() const override;
    HalvorixServerSite getServerSite() const override;
    // Comes from the transport; getConfigFile() and getHostNamesList() pick their file by it.
    HalvorixServerSite::Protocol getProtocol() const override;
    void setUpHandler(ConnectionPins &pins, HandlerList &handlers, QSharedPointer<ConnectionParameters> self,
                      VpnFrontend &frontend) const override;
    void refreshServerSite(Settings &settings) override;
    QString getConnectionInfo() const override;
    QString getVpnPreparingString() const override;
    QString getVpnStartingString() const override;
    QSharedPointer<VpnStartup>
    createVpnStartup(Settings &settings, QSharedPointer<ConnectionParameters> self,
                     QNetworkAccessManager *networkAccessManager, VpnFrontend &frontend, VpnStateTracker &stateTracker,
                     OsAbstraction &os, DnsStack &dnsStack, HandlerList &handlers, IpPoolList &ipPools,
                     ManagementSocket &managementSocket, OpenConnectManagementSocket &openConnectSocket,
                     QSharedPointer<OpenVpnLifeCycleHandler> additionalHandler) const override;
    bool isCipherStealth() const override;
    QString getCipherName() const override;
    bool hasCipherAuthName() const override;
    QString getCipherAuthName() const override;
    QSharedPointer<OpenVpnLifeCycleHandler> createCipherHandler(VpnStateTracker &stateTracker) const override;
    QSharedPointer<OpenVpnLifeCycleHandler> createTunManagerHandler(Settings &settings, OsAbstraction &os,
                                                                    ConnectionPins &pins,
                                                                    QSharedPointer<ConnectionParameters> self,
                                                                    IpPoolList &ipPools, VpnFrontend &frontend,
                                                                    ConnectionLife &life) const override;
    STunnelMode getSTunnelMode() const override;
    BackendOpenVPNConfigCipher getCipher() const override;
    QStringList getHostNamesList() const override;
    QString firstPeerName() const override;
    const TunnelType &getTunnelType() const override;

    // Has no override, so it is reached through this class rather than through
    // ConnectionParameters.
    const ConnectVia &getConnectVia() const;

private:
    // A copy of the site; refreshServerSite() updates it in place.
    HalvorixServerSite m_site;
    const ConnectVia *m_via; // a process-wide singleton, never owned
    // Fixed at construction and returned by value from getCipher().
    BackendOpenVPNConfigCipher m_cipher;
    STunnelMode m_stunnelMode;
    Settings::IksSettings m_iksSettings;
    // Declared, and therefore initialized, with the route-program check first, the reverse of the
    // constructor's parameter order; the two values do not depend on each other.
    bool m_manageRouteProgramCheck;
    bool m_tunTapDriverCheck;
};
