#include "system/ServerWay.h"

#include <QNetworkInterface>

namespace {

constexpr int HostPrefix = 32;
// The halves and quarters of the address space: the client's own routes.
constexpr int ClientsOwnLongestPrefix = 2;

quint32 maskOf(int prefixLength)
{
    return prefixLength <= 0 ? 0 : ~quint32(0) << (HostPrefix - prefixLength);
}

int prefixLengthOf(quint32 mask)
{
    int length = 0;
    while (length < HostPrefix && (mask & (quint32(1) << (HostPrefix - 1 - length))))
        ++length;
    return length;
}

bool isPin(const Route4Entry &route, const QHostAddress &host)
{
    return !host.isNull() && route.mask == maskOf(HostPrefix) && route.destination == host;
}

// The source address the kernel gives packets to `nextHop` over the link: its
// first address on the next hop's subnet, else its first address.
QHostAddress sourceTowards(const ServerWay::Link &link, const QHostAddress &nextHop)
{
    for (const QNetworkAddressEntry &entry : link.addresses) {
        if (!nextHop.isNull() && nextHop.isInSubnet(entry.ip(), entry.prefixLength()))
            return entry.ip();
    }
    return link.addresses.isEmpty() ? QHostAddress() : link.addresses.first().ip();
}

} // namespace

bool ServerWay::mayLeadTo(quint32 destination, int prefixLength, const QHostAddress &host)
{
    if (prefixLength == 0)
        return true;
    if (host.isNull() || prefixLength <= ClientsOwnLongestPrefix || prefixLength > HostPrefix)
        return false;
    const quint32 mask = maskOf(prefixLength);
    return (host.toIPv4Address() & mask) == (destination & mask);
}

ServerWay ServerWay::of(const QHostAddress &host, const QList<Route4Entry> &routes, const LinkReader &readLink)
{
    ServerWay way;
    way.m_host = host;
    way.m_pinned = host.isNull();
    const Route4Entry *best = nullptr;
    int bestPrefix = -1;
    for (const Route4Entry &route : routes) {
        if (isPin(route, host)) {
            way.m_pinned = true;
            continue;
        }
        const int prefix = prefixLengthOf(route.mask);
        if (!mayLeadTo(route.destination.toIPv4Address(), prefix, host))
            continue;
        if (prefix > bestPrefix || (prefix == bestPrefix && route.metric < best->metric)) {
            best = &route;
            bestPrefix = prefix;
        }
    }
    if (!best)
        return way;
    way.m_exists = true;
    way.m_gateway = best->gateway;
    way.m_interface = best->iface;
    way.m_link = readLink(best->iface);
    way.m_source = sourceTowards(way.m_link, way.m_gateway.isNull() ? host : way.m_gateway);
    return way;
}

ServerWay::Link ServerWay::systemLink(const QString &interface)
{
    const QNetworkInterface found = QNetworkInterface::interfaceFromName(interface);
    Link link;
    if (!found.isValid())
        return link;
    link.index = unsigned(found.index());
    const QNetworkInterface::InterfaceFlags flags = found.flags();
    link.up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
    for (const QNetworkAddressEntry &entry : found.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            link.addresses << entry;
    }
    return link;
}

bool ServerWay::isSameWay(const ServerWay &other) const
{
    return m_exists == other.m_exists && m_gateway == other.m_gateway && m_interface == other.m_interface
           && m_source == other.m_source;
}

QString ServerWay::toString() const
{
    const QString via =
        !m_exists ? QStringLiteral("none") : (m_gateway.isNull() ? QStringLiteral("link") : m_gateway.toString());
    return QStringLiteral("ServerWay[host=%1, via=%2, interface=%3, source=%4, link=%5, %6]")
        .arg(m_host.isNull() ? QStringLiteral("default") : m_host.toString(), via,
             m_interface.isEmpty() ? QStringLiteral("none") : m_interface,
             m_source.isNull() ? QStringLiteral("none") : m_source.toString(),
             m_link.up ? QStringLiteral("up") : QStringLiteral("down"),
             m_pinned ? QStringLiteral("pinned") : QStringLiteral("pin gone"));
}
