/*
 * Hands out black-hole route objects whose routes live as long as the object does. A strong
 * pointer keeps the global object alive, and a weak pointer remembers the object handed out last,
 * so a new connection reuses it while any holder still has it instead of adding the same routes
 * again. The global object is swapped by replacing the strong pointer, and dropping the last
 * reference to an object is what removes its routes.
 */
#include "system/BlackHoleRouteManager.h"

#include "catalogue/NullConnectionParameters.h"
#include "prefs/Settings.h"
#include "system/BlackHoleRouteImpl.h"
#include "system/NullBlackHoleRoute.h"
#include "system/RecordedProtectiveRoutes.h"
#include "system/SystemLogging.h"

#include <QDebug>

// The global slot starts out holding an object, so isNetworkGloballyProtected can call through it
// without a null check.
BlackHoleRouteManager::BlackHoleRouteManager(ProtectiveRouting &routing, VpnFrontend &frontend)
    : m_globalRoute(QSharedPointer<NullBlackHoleRoute>::create())
    , m_routing(routing)
    , m_frontend(frontend)
{
}

BlackHoleRouteManager::~BlackHoleRouteManager()
{
    // The global object's routes go only if no connection still holds it; the weak pointer never
    // keeps one alive.
    m_globalRoute.reset();
    m_lastRoute.clear();
}

void BlackHoleRouteManager::enableGlobalBlackHoleRoutes(bool ipv6)
{
    // Called again with the same choice, the existing object is kept and only becomes the one
    // handed out next. Enabled with ipv6 true and then called with false, the check fails and an
    // IPv4-only object replaces it.
    if (hasGlobalRoutes(ipv6)) {
        m_lastRoute = m_globalRoute;
        return;
    }
    // The old object goes first: removing its routes after the new one has
    // added the same routes would leave none.
    m_globalRoute.reset();
    m_globalRoute = QSharedPointer<BlackHoleRouteImpl>::create(
        m_frontend, QSharedPointer<ConnectionParameters>(new NullConnectionParameters), m_routing, true, ipv6);
    m_lastRoute = m_globalRoute;
}

void BlackHoleRouteManager::releaseGlobalBlackHoleRoutes()
{
    // A connection that holds the old object keeps its routes, and m_lastRoute still finds it for
    // the next request.
    m_globalRoute = QSharedPointer<NullBlackHoleRoute>::create();
}

bool BlackHoleRouteManager::hasGlobalRoutes(bool ipv6) const
{
    // The cast fails for any object that is not a BlackHoleRouteImpl, so a released slot never
    // counts as holding routes.
    const auto *current = dynamic_cast<const BlackHoleRouteImpl *>(m_globalRoute.data());
    return current && current->hasIpv4() && current->hasIpv6() == ipv6;
}

QSharedPointer<BlackHoleRoute>
BlackHoleRouteManager::getBlackHoleRoutes(Settings &settings, QSharedPointer<ConnectionParameters> parameters)
{
    // A held object is reused whatever the settings now say; only when every holder has let go is
    // a new one built from seamlessReconnect (IPv4 set) and preventIPv6Leak (IPv6 set).
    if (const QSharedPointer<BlackHoleRoute> held = m_lastRoute.toStrongRef())
        return held;
    const QSharedPointer<BlackHoleRoute> route = QSharedPointer<BlackHoleRouteImpl>::create(
        m_frontend, std::move(parameters), m_routing, settings.seamlessReconnect(), settings.preventIPv6Leak());
    m_lastRoute = route;
    return route;
}

QSharedPointer<BlackHoleRoute> BlackHoleRouteManager::currentRoutes() const
{
    return m_lastRoute.toStrongRef();
}

bool BlackHoleRouteManager::isNetworkGloballyProtected() const
{
    return m_globalRoute->isActive();
}

void BlackHoleRouteManager::cleanUpBlackHoleRoutes()
{
    qCDebug(lcSystem) << "Removing BlackHoleRoutes";
    qCDebug(lcSystem) << "Removing IPv6 BlackHoleRoutes";
    // Both sets are asked for and both lines are logged, since the routes to remove are not tied
    // to any object here.
    RecordedProtectiveRoutes::remove(m_routing, true, true);
}
