#include "system/ServerWay.h"

#include <QNetworkInterface>

namespace {

constexpr int HostPrefix = 32;

bool isHostRoute(const Route4Entry &route, const QHostAddress &host)
{
    return !host.isNull() && route.mask == ~quint32(0) && route.destination == host;
}

// Of the routes `matches` takes, the one the kernel takes: the lowest metric, then the first.
template<typename Matches>
const Route4Entry *kernelsChoice(const QList<Route4Entry> &routes, Matches matches)
{
    const Route4Entry *best = nullptr;
    for (const Route4Entry &route : routes) {
        if (matches(route) && (!best || route.metric < best->metric))
            best = &route;
    }
    return best;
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
    return prefixLength == 0 || (prefixLength == HostPrefix && !host.isNull() && destination == host.toIPv4Address());
}

ServerWay ServerWay::of(const QHostAddress &host, const QList<Route4Entry> &routes, const LinkReader &readLink,
                        const ServerWay &before)
{
    ServerWay way;
    way.m_host = host;
    way.m_pinned = host.isNull();
    // The route the pins go through, as they are made.
    const Route4Entry *route = kernelsChoice(routes, [](const Route4Entry &entry) { return entry.isDefaultRoute(); });
    if (!route)
        return way;
    // The way stays where it is while its default route is there, the
    // primary or scoped to its interface: another uplink that became the
    // primary (a renewal on this one put its route behind) does not move it.
    if (before.exists()) {
        const Route4Entry *kept = kernelsChoice(routes, [&before](const Route4Entry &entry) {
            return entry.isDefaultRoute() && entry.gateway == before.gateway() && entry.iface == before.interface();
        });
        if (kept)
            route = kept;
    }
    way.m_exists = true;
    way.m_gateway = route->gateway;
    way.m_interface = route->iface;
    way.m_link = readLink(route->iface);
    way.m_source = sourceTowards(way.m_link, way.m_gateway.isNull() ? host : way.m_gateway);
    if (!host.isNull()) {
        const Route4Entry *pin =
            kernelsChoice(routes, [&host](const Route4Entry &entry) { return isHostRoute(entry, host); });
        way.m_hostRouted = pin != nullptr;
        way.m_pinned = pin && pin->gateway == way.m_gateway && pin->iface == way.m_interface;
    }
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
             m_pinned ? QStringLiteral("pinned") : QStringLiteral("pin lost"));
}
