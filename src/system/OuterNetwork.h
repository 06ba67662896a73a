#pragma once

#include "system/Route4Entry.h"
#include "system/ServerWay.h"

#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>

// The network outside the tunnel as a connection depends on it: the way to
// each host the connection pinned (ServerWay), or, while it pinned none, the
// way its default route leads. The client's own routes (the tunnel's, the
// split routes, black holes, pinned host routes) are no part of a way, so
// that their changes never show as one.
class OuterNetwork
{
public:
    OuterNetwork() = default;

    // The ways to the IPv4 hosts of `hosts` among `routes`; without any, the
    // way of the default route. Each keeps its way in `before` while that
    // way's default route is there (ServerWay::of).
    static OuterNetwork of(const QList<QHostAddress> &hosts, const QList<Route4Entry> &routes,
                           const ServerWay::LinkReader &readLink, const OuterNetwork &before = OuterNetwork());

    const QList<ServerWay> &ways() const { return m_ways; }
    // A way to every host, over a link that is up: the network can carry the
    // connection. Not so for a network never read.
    bool isUsable() const;
    // Each host that `before` had a way to too goes the same way as then; a
    // host watched only since is not compared.
    bool hasSameWaysAs(const OuterNetwork &before) const;
    // The hosts whose pin is not in the table.
    QList<QHostAddress> lostPins() const;
    // A way goes over the interface.
    bool goesOver(unsigned interfaceIndex) const;
    QString toString() const;

private:
    QList<ServerWay> m_ways;
};

Q_DECLARE_METATYPE(OuterNetwork)
