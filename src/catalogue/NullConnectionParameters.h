/*
 * Declares the parameters object for no connection. Each ConnectionParameters override answers
 * with an empty value or a null object, and the three settings are fixed when the object is built.
 */
#pragma once

#include "catalogue/ConnectionParameters.h"

// Stands for no connection: the backend's state before any attempt, the
// global black-hole routes and the OpenConnect command channel's idle state.
class NullConnectionParameters : public ConnectionParameters
{
public:
    // Needs no arguments because the three fields take their values from the in-class
    // initializers.
    NullConnectionParameters() = default;

    Settings::IksSettings getIksSettings() const override;
    bool getManageRouteProgramCheck() const override;
    bool getTunTapDriverCheck() const override;
    // These return new shared objects instead of changing this one, since the const fields cannot
    // be changed after construction.
    QSharedPointer<ConnectionParameters> withIksSettings(Settings::IksSettings iksSettings) override;
    QSharedPointer<ConnectionParameters> withManageRouteProgramCheck(bool check) override;
    QSharedPointer<ConnectionParameters> withTunTapDriverCheck(bool check) override;
    QFileInfo getConfigFile() const override;
    HalvorixServerSite getServerSite() const override;
    HalvorixServerSite::Protocol getProtocol() const override;
    // Receives the caller's own shared pointer as self; this class ignores it along with the other
    // arguments.
    void setUpHandler(ConnectionPins &pins, HandlerList &handlers, QSharedPointer<ConnectionParameters> self,
                      VpnFrontend &frontend) const override;
    void refreshServerSite(Settings &settings) override;
    QString getConnectionInfo() const override;
    QString getVpnPreparingString() const override;
    QString getVpnStartingString() const override;
    // Of all these arguments only self is used, and it is passed on to the null startup.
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
    const TunnelType &getTunnelType() const override;

private:
    // Const data members make the language delete copy assignment, so these objects can be
    // copy-constructed but never assigned to.
    const Settings::IksSettings m_iksSettings = Settings::IksSettings::NOOP;
    const bool m_manageRouteProgramCheck = false;
    const bool m_tunTapDriverCheck = false;
};
