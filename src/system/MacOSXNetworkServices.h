#pragma once

#include "system/NetworkServices.h"

class HelperSession;

// macOS's network services: listed through networksetup, switched and
// asked through the helper; the default route read from the routing table.
class MacOSXNetworkServices : public NetworkServices
{
public:
    explicit MacOSXNetworkServices(HelperSession &session);

    void enableInterfaces(const QStringList &services) override;
    void disableInterfaces(const QStringList &services) override;
    void disableKillSwitchInterfaces() override;
    QList<NetworkInterface> listNetworkInterfaces() override;
    bool areInterfacesEnabled(const QStringList &services) override;
    bool areInterfacesDisabled(const QStringList &services) override;
    bool hasDefaultRoute() override;

private:
    // One helper run per service; the first failure ends the loop.
    void setInterfacesState(const QStringList &services, bool up);
    // Asks each service in turn until one's state is not `enabled`.
    bool allInterfacesInState(const QStringList &services, bool enabled);

    HelperSession &m_session;
};
