/*
 * A DnsJsonIpPool that reads the local cache table; its toString carries a FROM_CACHE prefix, so
 * logs tell it from the configuration's pool.
 */
#include "backend/DnsJsonCacheIpPool.h"

#include "catalogue/DnsJson.h"

DnsJsonCacheIpPool::DnsJsonCacheIpPool(const QString &hostname)
    : DnsJsonIpPool(hostname, &DnsJson::getLocalDnsCache)
{
}

QString DnsJsonCacheIpPool::toString() const
{
    return QStringLiteral("FROM_CACHE ") + DnsJsonIpPool::toString();
}

QSharedPointer<IpPoolInterface> DnsJsonIpPool::getLocalLookupIpPoolFromCache(const QString &hostname)
{
    return QSharedPointer<IpPoolInterface>(new DnsJsonCacheIpPool(hostname));
}
