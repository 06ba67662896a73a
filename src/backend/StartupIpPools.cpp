/*
 * Builds a start-up pool list from the connection's remote servers. QHostAddress parsing splits
 * the servers into host names and literal addresses. Every pool is prepended, so the dedicated and
 * pinned pools end up ahead of the DNS pools, and the whole list is shuffled once it is filled.
 */
#include "backend/StartupIpPools.h"

#include "backend/BackendLogging.h"
#include "backend/DedicatedIpPool.h"
#include "backend/DnsJsonIpPool.h"
#include "backend/PinnedIpPool.h"
#include "backend/ShuffleIpPoolList.h"
#include "backend/StaticIpPool.h"
#include "catalogue/ConnectionParameters.h"

#include <QDebug>

namespace {

using PoolFactory = QSharedPointer<IpPoolInterface> (*)(const QString &);

QSharedPointer<IpPoolList> shuffleIpPoolList(const QStringList &remoteServers, PoolFactory dnsPool)
{
    const QSharedPointer<IpPoolList> list(new ShuffleIpPoolList);
    for (const QString &hostname : StartupIpPools::filterRealHostNameFromRemoteServers(remoteServers))
        list->append(dnsPool(hostname));
    list->append(
        QSharedPointer<IpPoolInterface>(new StaticIpPool(StartupIpPools::filterIPsFromRemoteServers(remoteServers))));
    return list;
}

bool isLiteralAddress(const QString &entry)
{
    // An entry counts as literal when QHostAddress parses it to a non-null address; anything that
    // fails to parse is treated as a host name.
    return !QHostAddress(entry).isNull();
}

} // namespace

void StartupIpPools::fillIpPoolList(Settings &settings, IpPoolList &pools, const ConnectionParameters &parameters,
                                    bool refreshDnsCache)
{
    const QStringList remoteServers = parameters.getHostNamesList();
    const HalvorixServerSite site = parameters.getServerSite();
    // Each pool goes to the front: the last one added has the highest priority.
    pools.prepend(getShuffleIpPoolListFromConfig(remoteServers));
    if (refreshDnsCache)
        pools.prepend(getShuffleIpPoolListFromCache(remoteServers));
    pools.prepend(QSharedPointer<IpPoolInterface>(new PinnedIpPool(settings, site.getId())));
    // A null dedicated address means the site has none, so no pool is added for it.
    if (!site.getDedicatedIp().isNull())
        pools.prepend(QSharedPointer<IpPoolInterface>(new DedicatedIpPool(site.getDedicatedIp())));
    pools.shuffleIps();
    qCDebug(lcBackend).noquote() << "IpPoolList filled: " + pools.toString();
}

QSharedPointer<IpPoolList> StartupIpPools::getShuffleIpPoolListFromConfig(const QStringList &remoteServers)
{
    return shuffleIpPoolList(remoteServers, &DnsJsonIpPool::getLocalLookupIpPoolFromConfig);
}

QSharedPointer<IpPoolList> StartupIpPools::getShuffleIpPoolListFromCache(const QStringList &remoteServers)
{
    return shuffleIpPoolList(remoteServers, &DnsJsonIpPool::getLocalLookupIpPoolFromCache);
}

QStringList StartupIpPools::filterRealHostNameFromRemoteServers(const QStringList &remoteServers)
{
    QStringList hostnames;
    for (const QString &entry : remoteServers) {
        if (!isLiteralAddress(entry))
            hostnames << entry;
    }
    return hostnames;
}

QList<QHostAddress> StartupIpPools::filterIPsFromRemoteServers(const QStringList &remoteServers)
{
    QList<QHostAddress> addresses;
    for (const QString &entry : remoteServers) {
        if (isLiteralAddress(entry))
            addresses << QHostAddress(entry);
    }
    return addresses;
}
