#pragma once

#include "system/Route4Entry.h"

#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>

// The network outside the tunnel as a connection depends on it: the IPv4
// default gateway that the servers' host routes go through, and the link and
// IPv4 addresses of the interface it is reached on (the outer interface). The
// client's own routes (the tunnel's, the split routes, black holes, pinned
// host routes) are no part of it, so its changes never show here.
class OuterNetwork
{
public:
    OuterNetwork() = default;

    // From the kernel's default routes (lowest metric first) and the outer
    // interface's state. Without a default route the outer interface is
    // `lastInterface`, the one a default route named last.
    struct Link
    {
        bool up = false;
        QList<QHostAddress> addresses;
    };
    using LinkReader = std::function<Link(const QString &interface)>;
    static OuterNetwork of(const QList<Route4Entry> &defaultRoutes, const QString &lastInterface,
                           const LinkReader &readLink);
    // The system's now. Throws the routing-table failures (RoutingTableIPv4Exception).
    static OuterNetwork read(const QString &lastInterface);
    // The interface's state as the system reports it: up and running, and its IPv4 addresses.
    static Link systemLink(const QString &interface);

    // A default route through a link that is up: the network can carry a connection.
    bool isUsable() const { return m_hasDefaultRoute && m_link.up; }
    const QHostAddress &gateway() const { return m_gateway; }
    const QString &interface() const { return m_interface; }

    bool operator==(const OuterNetwork &other) const;
    bool operator!=(const OuterNetwork &other) const { return !(*this == other); }
    QString toString() const;

private:
    bool m_hasDefaultRoute = false;
    QHostAddress m_gateway;
    QString m_interface;
    Link m_link;
};

Q_DECLARE_METATYPE(OuterNetwork)
