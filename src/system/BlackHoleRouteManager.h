#pragma once

#include "system/BlackHoleRoute.h"

#include <QSharedPointer>
#include <QWeakPointer>

class ConnectionParameters;
class ProtectiveRouting;
class Settings;
class VpnFrontend;

// Decides which black-hole route object a connection gets: the global one
// while the Internet is blocked whenever no tunnel is up, the one the previous
// connection still holds, or a new one from the preferences.
class BlackHoleRouteManager
{
public:
    BlackHoleRouteManager(ProtectiveRouting &routing, VpnFrontend &frontend);
    ~BlackHoleRouteManager();

    BlackHoleRouteManager(const BlackHoleRouteManager &) = delete;
    BlackHoleRouteManager &operator=(const BlackHoleRouteManager &) = delete;

    // The IPv4 set, and the IPv6 set when asked, for as long as the manager
    // lives or until released.
    void enableGlobalBlackHoleRoutes(bool ipv6);
    // Gives the global set up: its routes go unless a connection still holds it.
    void releaseGlobalBlackHoleRoutes();
    QSharedPointer<BlackHoleRoute> getBlackHoleRoutes(Settings &settings,
                                                      QSharedPointer<ConnectionParameters> parameters);
    // The object handed out last, while anyone holds it; null otherwise.
    QSharedPointer<BlackHoleRoute> currentRoutes() const;
    bool isNetworkGloballyProtected() const;
    // Removes both sets, whoever added them (what a crashed run left behind).
    void cleanUpBlackHoleRoutes();

private:
    // Whether the global object already holds the IPv4 set and exactly the asked IPv6 set.
    bool hasGlobalRoutes(bool ipv6) const;

    QSharedPointer<BlackHoleRoute> m_globalRoute;
    QWeakPointer<BlackHoleRoute> m_lastRoute;
    ProtectiveRouting &m_routing;
    VpnFrontend &m_frontend;
};
