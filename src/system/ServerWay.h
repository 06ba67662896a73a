#pragma once

#include "system/Route4Entry.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QString>

#include <functional>

// The way to one host a connection pinned (its VPN server, a proxy's server,
// a name server), judged as the client pins it: through the default route
// its pins go through (the one the way went through before while it is
// there, primary or scoped, so that the way stays where it is while it
// works; else the lowest metric, of those alike the first), that
// route's gateway and interface, the source address the kernel gives the
// host's packets there, and the link under it; and whether the host's pin is
// the client's own: the host route the kernel takes to the host (of several,
// the lowest metric, then the first) goes through that gateway and
// interface. A host route to the host through anything else is no pin of the
// client's but a pin lost. No other route is part of the way: one that
// covers the host (a bridge's subnet, the client's own split routes and
// black holes) is never taken while the pin holds, and the pin goes through
// the default route whatever covers the host.
// IPv4 only, as the routing table the client reads.
class ServerWay
{
public:
    // An interface as the system reports it.
    struct Link
    {
        unsigned index = 0;
        // Up and running.
        bool up = false;
        // Its IPv4 addresses, in the system's order (each subnet's primary first).
        QList<QNetworkAddressEntry> addresses;
    };
    using LinkReader = std::function<Link(const QString &interface)>;

    ServerWay() = default;
    // The way to `host` among `routes`; for a null host, the way the default
    // route leads. `before`: the way it went before, kept while its default
    // route is there.
    static ServerWay of(const QHostAddress &host, const QList<Route4Entry> &routes, const LinkReader &readLink,
                        const ServerWay &before);
    // The interface now, as the system reports it.
    static Link systemLink(const QString &interface);
    // Whether a route to `destination` (host byte order) of `prefixLength`
    // may be the way to `host` or its pin: a default route, or the host's own.
    static bool mayLeadTo(quint32 destination, int prefixLength, const QHostAddress &host);

    const QHostAddress &host() const { return m_host; }
    // A route leads to the host.
    bool exists() const { return m_exists; }
    // A route leads there over a link that is up.
    bool isUsable() const { return m_exists && m_link.up; }
    // The host route the kernel takes to the host is the client's pin: it
    // goes through the way's gateway and interface. Always so for a null host.
    bool isPinned() const { return m_pinned; }
    // A host route to the host is in the table, the client's pin or another.
    bool isHostRouted() const { return m_hostRouted; }
    // Null for a way without a gateway (the host on the link).
    const QHostAddress &gateway() const { return m_gateway; }
    const QString &interface() const { return m_interface; }
    unsigned interfaceIndex() const { return m_link.index; }
    const QHostAddress &source() const { return m_source; }
    // The same gateway, interface and source address.
    bool isSameWay(const ServerWay &other) const;
    QString toString() const;

private:
    QHostAddress m_host;
    bool m_exists = false;
    bool m_pinned = false;
    bool m_hostRouted = false;
    QHostAddress m_gateway;
    QString m_interface;
    QHostAddress m_source;
    Link m_link;
};
