#include "system/OsAbstraction.h"

#include "system/NameServerFilter.h"
#include "system/RecordedHostPins.h"
#include "system/SystemLogging.h"

#include <QDebug>

void OsAbstraction::beginTogether()
{
}

void OsAbstraction::endTogether()
{
}

QList<QHostAddress> OsAbstraction::routableNameServers()
{
    QList<QHostAddress> servers = nameServers().currentNameServers();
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
    RecordedHostPins::pin(hostRoutes(), routableNameServers());
}

void OsAbstraction::removeRoutesToDns()
{
    qCDebug(lcSystem) << "Removing routes to DNS";
    RecordedHostPins::release(hostRoutes(), routableNameServers());
}
