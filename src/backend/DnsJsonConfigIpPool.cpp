/*
 * A DnsJsonIpPool that reads the configuration's default table; its toString carries a FROM_CONFIG
 * prefix, so logs tell it from the cache pool.
 */
#include "backend/DnsJsonConfigIpPool.h"

#include "catalogue/DnsJson.h"

DnsJsonConfigIpPool::DnsJsonConfigIpPool(const QString &hostname)
    : DnsJsonIpPool(hostname, &DnsJson::getDefaultDnsJson)
{
}

QString DnsJsonConfigIpPool::toString() const
{
    return QStringLiteral("FROM_CONFIG ") + DnsJsonIpPool::toString();
}

QSharedPointer<IpPoolInterface> DnsJsonIpPool::getLocalLookupIpPoolFromConfig(const QString &hostname)
{
    return QSharedPointer<IpPoolInterface>(new DnsJsonConfigIpPool(hostname));
}
