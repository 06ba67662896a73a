/*
 * Implements every OsAbstraction role as a no-op. Eight role interfaces are inherited privately,
 * and each of their accessors returns the object itself; the other five roles are
 * default-constructed members. Because the inheritance is private, the role methods can only be
 * reached through the accessors. Calls that would change something do nothing, and queries give
 * fixed answers: empty lists of name servers and interfaces, true for the interface and
 * default-route checks, and false for autostart and login items.
 */
#pragma once

#include "system/OsAbstraction.h"

// Changes nothing and asks nothing, in every role: for run modes and tests
// without a system layer. Queries answer as an unreadable state does.
class NullOsAbstraction : public OsAbstraction,
                          private HostRoutes,
                          private NameServers,
                          private SplitRoutes,
                          private ProtectiveRouting,
                          private TunnelDevice,
                          private NetworkServices,
                          private EngineHooks,
                          private Desktop
{
    Q_OBJECT

public:
    // Returning *this converts to a privately inherited base, which only this class can do, so the
    // accessor is the only way to reach these role methods.
    HostRoutes &hostRoutes() override { return *this; }
    NameServers &nameServers() override { return *this; }
    SplitRoutes &splitRoutes() override { return *this; }
    ProtectiveRouting &protectiveRouting() override { return *this; }
    TunnelDevice &tunnelDevice() override { return *this; }
    NetworkServices &networkServices() override { return *this; }
    // These roles are held by value, default-constructed, and live as long as this object.
    Ipv6Binding &ipv6Binding() override { return m_ipv6Binding; }
    TunTapDriver &tunTapDriver() override { return m_tunTapDriver; }
    EngineHooks &engineHooks() override { return *this; }
    LeakProtections &leakProtections() override { return m_leakProtections; }
    EngineTermination &engineTermination() override { return m_engineTermination; }
    NetworkFollowing &networkFollowing() override { return m_networkFollowing; }
    Desktop &desktop() override { return *this; }

private:
    // HostRoutes
    void protectHost(const QHostAddress &) override {}
    void releaseHost(const QHostAddress &) override {}

    // NameServers
    void setNameServers(const QStringList &) override {}
    void removeNameServers() override {}
    void pushNameServers(const QString &, const QStringList &, int) override {}
    void restoreNameServers(const QString &) override {}
    // With no servers, OsAbstraction::routableNameServers returns an empty list and logs its
    // warning.
    QList<QHostAddress> currentNameServers() override { return {}; }

    // SplitRoutes
    void add4SplittedRoutesToGateway(const QHostAddress &) override {}
    void add4SplittedRoutesToInterface(const QString &) override {}
    void remove4SplittedRoutes() override {}
    void addSplittedIPv6RoutesToGateway(const QHostAddress &) override {}
    void removeSplittedIPv6Routes() override {}

    // ProtectiveRouting
    void addProtectiveSimpleSplittedDefaultRoute() override {}
    void removeProtectiveSimpleSplittedDefaultRoute() override {}
    void addProtectiveSimpleSplittedIPV6DefaultRoute() override {}
    void removeProtectiveSimpleSplittedIPV6DefaultRoute() override {}

    // TunnelDevice
    void setInterfaceUp(const QString &) override {}
    void setInterfaceDown(const QString &) override {}
    void setIPv4AddressAndGateway(const QString &, const QHostAddress &, const QHostAddress &,
                                  const QHostAddress &) override
    {
    }
    void deleteIPv4Address(const QString &, const QHostAddress &, const QHostAddress &) override {}
    void setIPv6Address(const QString &, const QHostAddress &, int) override {}
    void deleteIPv6Address(const QString &, const QHostAddress &) override {}

    // NetworkServices
    void enableInterfaces(const QStringList &) override {}
    void disableInterfaces(const QStringList &) override {}
    void disableKillSwitchInterfaces() override {}
    QList<NetworkInterface> listNetworkInterfaces() override { return {}; }
    // Both checks answer true, so whichever state a caller checks for is reported as reached.
    bool areInterfacesEnabled(const QStringList &) override { return true; }
    bool areInterfacesDisabled(const QStringList &) override { return true; }
    // Reports that a default route is present, so this check never shows the network as gone.
    bool hasDefaultRoute() override { return true; }

    // EngineHooks
    void beforeEngineStart() override {}
    void afterEngineStop() override {}

    // Desktop
    void printSystemInfo() override {}
    // Autostart is unsupported and the client is never a login item; adding and removing one do
    // nothing.
    bool supportsAutostart() override { return false; }
    void addLoginItem() override {}
    void removeLoginItem() override {}
    bool isLoginItem() override { return false; }

    // Those of a system without the need.
    Ipv6Binding m_ipv6Binding;
    TunTapDriver m_tunTapDriver;
    LeakProtections m_leakProtections;
    EngineTermination m_engineTermination;
    NetworkFollowing m_networkFollowing;
};
