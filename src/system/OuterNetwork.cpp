/*
 * Builds an outer network as one ServerWay per IPv4 host, each made from the route table, a link
 * reader and that host's way in the previous reading. With no IPv4 host, the list holds a single
 * way for the null address, which stands for the default route. Usability, comparison with an
 * earlier reading, lost pins and interface checks all scan that list.
 */
#include "system/OuterNetwork.h"

#include <QStringList>

#include <algorithm>

OuterNetwork OuterNetwork::of(const QList<QHostAddress> &hosts, const QList<Route4Entry> &routes,
                              const ServerWay::LinkReader &readLink, const OuterNetwork &before)
{
    // A host that was not in the previous reading gets a default-constructed ServerWay as its
    // history.
    const auto wayBefore = [&before](const QHostAddress &host) {
        const auto found = std::find_if(before.m_ways.cbegin(), before.m_ways.cend(),
                                        [&host](const ServerWay &way) { return way.host() == host; });
        return found == before.m_ways.cend() ? ServerWay() : *found;
    };
    OuterNetwork network;
    for (const QHostAddress &host : hosts) {
        if (host.protocol() == QAbstractSocket::IPv4Protocol)
            network.m_ways << ServerWay::of(host, routes, readLink, wayBefore(host));
    }
    if (network.m_ways.isEmpty())
        network.m_ways << ServerWay::of(QHostAddress(), routes, readLink, wayBefore(QHostAddress()));
    return network;
}

bool OuterNetwork::isUsable() const
{
    return !m_ways.isEmpty()
           && std::all_of(m_ways.cbegin(), m_ways.cend(), [](const ServerWay &way) { return way.isUsable(); });
}

bool OuterNetwork::hasSameWaysAs(const OuterNetwork &before) const
{
    // Only hosts present in both readings are compared; a host added since then passes.
    return std::all_of(m_ways.cbegin(), m_ways.cend(), [&before](const ServerWay &way) {
        return std::none_of(before.m_ways.cbegin(), before.m_ways.cend(), [&way](const ServerWay &then) {
            return then.host() == way.host() && !then.isSameWay(way);
        });
    });
}

QList<QHostAddress> OuterNetwork::lostPins() const
{
    QList<QHostAddress> lost;
    for (const ServerWay &way : m_ways) {
        if (!way.isPinned())
            lost << way.host();
    }
    return lost;
}

bool OuterNetwork::goesOver(unsigned interfaceIndex) const
{
    // Index 0 never matches, even if a way reports it.
    return interfaceIndex != 0 && std::any_of(m_ways.cbegin(), m_ways.cend(), [interfaceIndex](const ServerWay &way) {
               return way.interfaceIndex() == interfaceIndex;
           });
}

QString OuterNetwork::toString() const
{
    QStringList ways;
    for (const ServerWay &way : m_ways)
        ways << way.toString();
    return QStringLiteral("OuterNetwork[%1]").arg(ways.join(QStringLiteral(", ")));
}
