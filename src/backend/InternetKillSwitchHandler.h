#pragma once

#include "core/NullHandler.h"
#include "core/OpenVpnStateNullHandler.h"

class AbstractManagementSocket;
class ConnectionLife;
class NetworkServices;
class Settings;

// Keeps the tunnel device across engine restarts and cuts the network
// services chosen for the kill switch when the tunnel drops; without
// seamless reconnection that ends the connection, named by why it dropped.
class InternetKillSwitchHandler : public NullHandler, public OpenVpnStateNullHandler
{
public:
    InternetKillSwitchHandler(Settings &settings, NetworkServices &services, AbstractManagementSocket &managementSocket,
                              ConnectionLife &life);

    void onOpenVpnPrepareArguments(AbstractVpnCommand &command) override;
    void onOpenVpnTerminated() override;
    void onState(const OpenVpnGenericState &state) override;

protected:
    void on(const OpenVpnStateReconnecting &) override;

private:
    // Passive until the first CONNECTED when the preference says so.
    bool isArmed() const;

    Settings &m_settings;
    NetworkServices &m_services;
    AbstractManagementSocket &m_managementSocket;
    ConnectionLife &m_life;
};
