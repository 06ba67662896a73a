#include "system/OsAbstraction.h"

#include "system/NameServerFilter.h"
#include "system/OuterNetworkWatcher.h"
#include "system/PinnedHostRoutes.h"
#include "system/SystemLogging.h"

#include <QDebug>

void OsAbstraction::enableInterface(const QString &service)
{
    enableInterfaces(QStringList {service});
}

void OsAbstraction::disableInterface(const QString &service)
{
    disableInterfaces(QStringList {service});
}

void OsAbstraction::beginTogether()
{
}

void OsAbstraction::endTogether()
{
}

bool OsAbstraction::hasTunTapProblem()
{
    return false;
}

bool OsAbstraction::reinstallTunTapDriver()
{
    return true;
}

QList<QHostAddress> OsAbstraction::routableNameServers()
{
    QList<QHostAddress> servers = currentNameServers();
    NameServerFilter::filterInvalidDNSAddresses(servers);
    // A host route through the IPv4 gateway exists only for IPv4 servers.
    servers = NameServerFilter::hostRoutableNameServers(servers);
    if (servers.isEmpty())
        qCDebug(lcSystem) << "Warning no DNS found.";
    return servers;
}

// Recorded as the servers' routes are: a run that ends while a look-up
// still needs them leaves them for the next start to remove.
void OsAbstraction::protectRoutesToDns()
{
    qCDebug(lcSystem) << "Protecting routes to DNS";
    PinnedHostRoutes::pin(*this, routableNameServers());
}

void OsAbstraction::removeRoutesToDns()
{
    qCDebug(lcSystem) << "Removing routes to DNS";
    PinnedHostRoutes::release(*this, routableNameServers());
}

void OsAbstraction::protectHosts(const QList<QHostAddress> &hosts)
{
    for (const QHostAddress &host : hosts)
        protectHost(host);
}

void OsAbstraction::releaseHosts(const QList<QHostAddress> &hosts)
{
    for (const QHostAddress &host : hosts)
        releaseHost(host);
}

void OsAbstraction::renew4SplittedRoutesToGateway(const QHostAddress &gateway, const QHostAddress &ipv6Gateway)
{
    remove4SplittedRoutes();
    if (!ipv6Gateway.isNull())
        removeSplittedIPv6Routes();
    add4SplittedRoutesToGateway(gateway);
    if (!ipv6Gateway.isNull())
        addSplittedIPv6RoutesToGateway(ipv6Gateway);
}

void OsAbstraction::addProtectiveRoutes(bool ipv4, bool ipv6)
{
    if (ipv4)
        addProtectiveSimpleSplittedDefaultRoute();
    if (ipv6)
        addProtectiveSimpleSplittedIPV6DefaultRoute();
}

void OsAbstraction::removeProtectiveRoutes(bool ipv4, bool ipv6)
{
    if (ipv4)
        removeProtectiveSimpleSplittedDefaultRoute();
    if (ipv6)
        removeProtectiveSimpleSplittedIPV6DefaultRoute();
}

bool OsAbstraction::stopWebRtcLeakProtection()
{
    return true;
}

bool OsAbstraction::startWebRtcLeakProtection()
{
    return true;
}

void OsAbstraction::installSigTermHandler()
{
}

void OsAbstraction::addSigTermHandler(HandlerList &)
{
}

OutsideDnsBlokerAbstract *OsAbstraction::createOutsideDnsBlocker(const QString &)
{
    return nullptr;
}

bool OsAbstraction::canRunRouteProgram()
{
    return false;
}

QSharedPointer<OuterNetworkWatcher> OsAbstraction::createOuterNetworkWatcher(ConnectionPins &)
{
    return QSharedPointer<OuterNetworkWatcher>::create();
}

void OsAbstraction::showDockIcon()
{
}

void OsAbstraction::hideDockIcon()
{
}
