#include "system/OuterNetwork.h"

#include "system/RoutingTableIPv4.h"

#include <QNetworkInterface>

#include <algorithm>

OuterNetwork OuterNetwork::of(const QList<Route4Entry> &defaultRoutes, const QString &lastInterface,
                              const LinkReader &readLink)
{
    OuterNetwork network;
    if (!defaultRoutes.isEmpty()) {
        network.m_hasDefaultRoute = true;
        network.m_gateway = defaultRoutes.first().gateway;
        network.m_interface = defaultRoutes.first().iface;
    } else {
        network.m_interface = lastInterface;
    }
    if (!network.m_interface.isEmpty())
        network.m_link = readLink(network.m_interface);
    std::sort(network.m_link.addresses.begin(), network.m_link.addresses.end(),
              [](const QHostAddress &a, const QHostAddress &b) { return a.toIPv4Address() < b.toIPv4Address(); });
    return network;
}

OuterNetwork OuterNetwork::read(const QString &lastInterface)
{
    Routes4 routes = RoutingTableIPv4().getRoutes4();
    routes.retainDefaultRoutes();
    routes.sortByMetric();
    return of(routes.entries(), lastInterface, systemLink);
}

OuterNetwork::Link OuterNetwork::systemLink(const QString &interface)
{
    const QNetworkInterface found = QNetworkInterface::interfaceFromName(interface);
    Link link;
    if (!found.isValid())
        return link;
    const QNetworkInterface::InterfaceFlags flags = found.flags();
    link.up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
    for (const QNetworkAddressEntry &entry : found.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            link.addresses << entry.ip();
    }
    return link;
}

bool OuterNetwork::operator==(const OuterNetwork &other) const
{
    return m_hasDefaultRoute == other.m_hasDefaultRoute && m_gateway == other.m_gateway
           && m_interface == other.m_interface && m_link.up == other.m_link.up
           && m_link.addresses == other.m_link.addresses;
}

QString OuterNetwork::toString() const
{
    QStringList addresses;
    for (const QHostAddress &address : m_link.addresses)
        addresses << address.toString();
    return QStringLiteral("OuterNetwork[gateway=%1, interface=%2, link=%3, addresses=%4]")
        .arg(m_hasDefaultRoute ? (m_gateway.isNull() ? QStringLiteral("link") : m_gateway.toString())
                               : QStringLiteral("none"),
             m_interface.isEmpty() ? QStringLiteral("none") : m_interface,
             m_link.up ? QStringLiteral("up") : QStringLiteral("down"), addresses.join(QLatin1Char(' ')));
}
