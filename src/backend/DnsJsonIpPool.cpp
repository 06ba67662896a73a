/*
 * Fills the address list from the table the source function returns, once at construction and
 * again on every shuffle, before a random index is picked.
 */
#include "backend/DnsJsonIpPool.h"

#include "catalogue/DnsJson.h"

DnsJsonIpPool::DnsJsonIpPool(const QString &hostname, Source source)
    : AddressListIpPool(LOCAL_LOOKUP, QStringLiteral("DnsJsonIpPool"))
    , m_hostname(hostname)
    , m_source(source)
{
    resolveHostname();
}

void DnsJsonIpPool::shuffleIps()
{
    resolveHostname();
    pickRandomIndex();
}

QString DnsJsonIpPool::getHostname() const
{
    return m_hostname;
}

void DnsJsonIpPool::resolveHostname()
{
    setAddresses(m_source().resolve(m_hostname), "DnsJsonIpPool Warning misconfiguration: wrong IP in the DNS table.");
}
