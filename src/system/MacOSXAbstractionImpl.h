#pragma once

#include "system/HelperSession.h"
#include "system/LeakProtections.h"
#include "system/MacOSXDesktop.h"
#include "system/MacOSXEngineHooks.h"
#include "system/MacOSXEngineTermination.h"
#include "system/MacOSXHostRoutes.h"
#include "system/MacOSXNameServers.h"
#include "system/MacOSXNetworkFollowing.h"
#include "system/MacOSXNetworkServices.h"
#include "system/MacOSXProtectiveRouting.h"
#include "system/MacOSXSplitRoutes.h"
#include "system/MacOSXTunnelDevice.h"
#include "system/OsAbstraction.h"
#include "system/StelvaneRunner.h"
#include "system/TunTapDriver.h"

#include <QSharedPointer>

// The operating-system interface of macOS: every change is one run of the
// privileged helper, every query goes through networksetup, the routing table,
// /etc/resolv.conf or a system program. The roles share one helper session,
// whose failures this object reports as errorMessage.
class MacOSXAbstractionImpl : public OsAbstraction
{
    Q_OBJECT

public:
    struct Programs
    {
        QString helper;
        QString networkSetup;
        // The program whose start the route-program check tries.
        QString route;
    };

    // The bundle's helper and the system's networksetup and route.
    MacOSXAbstractionImpl();
    explicit MacOSXAbstractionImpl(const Programs &programs);
    MacOSXAbstractionImpl(const QString &networkSetupProgram, QSharedPointer<StelvaneRunner> runner);
    ~MacOSXAbstractionImpl() override;

    static Programs systemPrograms();

    HostRoutes &hostRoutes() override { return m_hostRoutes; }
    NameServers &nameServers() override { return m_nameServers; }
    SplitRoutes &splitRoutes() override { return m_splitRoutes; }
    ProtectiveRouting &protectiveRouting() override { return m_protectiveRouting; }
    TunnelDevice &tunnelDevice() override { return m_tunnelDevice; }
    NetworkServices &networkServices() override { return m_networkServices; }
    Ipv6Binding &ipv6Binding() override { return m_ipv6Binding; }
    TunTapDriver &tunTapDriver() override { return m_tunTapDriver; }
    EngineHooks &engineHooks() override { return m_engineHooks; }
    LeakProtections &leakProtections() override { return m_leakProtections; }
    EngineTermination &engineTermination() override { return m_engineTermination; }
    NetworkFollowing &networkFollowing() override { return m_networkFollowing; }
    Desktop &desktop() override { return m_desktop; }

    void beginTogether() override;
    void endTogether() override;

private:
    MacOSXAbstractionImpl(const QString &networkSetupProgram, const QString &routeProgram,
                          QSharedPointer<StelvaneRunner> runner);

    HelperSession m_session;
    MacOSXHostRoutes m_hostRoutes;
    MacOSXNameServers m_nameServers;
    MacOSXSplitRoutes m_splitRoutes;
    MacOSXProtectiveRouting m_protectiveRouting;
    MacOSXTunnelDevice m_tunnelDevice;
    MacOSXNetworkServices m_networkServices;
    // macOS needs neither binding IPv6, nor a tunnel driver or leak
    // protections of its own: the roles answer as such a system does.
    Ipv6Binding m_ipv6Binding;
    TunTapDriver m_tunTapDriver;
    LeakProtections m_leakProtections;
    MacOSXEngineHooks m_engineHooks;
    MacOSXEngineTermination m_engineTermination;
    MacOSXNetworkFollowing m_networkFollowing;
    MacOSXDesktop m_desktop;
};
