#pragma once

#include "system/Route4Entry.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QString>

#include <functional>

// The way the kernel takes to one host a connection pinned (its VPN server,
// a proxy's server, a name server), apart from the client's own routes: the
// most specific of the other routes that hold the host (of those alike, the
// lowest metric, then the first), its gateway and interface, the source
// address the kernel gives the host's packets there, and the link under it;
// and whether the host's own route, the pin, is in the table. The client's
// own routes are the host route to the host (its pin) and the halves and
// quarters of the address space (the split routes into the tunnel, the black
// holes): no network outside routes a quarter of the internet as one.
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
    // The way to `host` among `routes`; for a null host, the way the default route leads.
    static ServerWay of(const QHostAddress &host, const QList<Route4Entry> &routes, const LinkReader &readLink);
    // The interface now, as the system reports it.
    static Link systemLink(const QString &interface);
    // Whether a route to `destination` (host byte order) of `prefixLength`
    // may be the way to `host` or its pin: a default route, or a route that
    // holds the host and is no half or quarter of the address space.
    static bool mayLeadTo(quint32 destination, int prefixLength, const QHostAddress &host);

    const QHostAddress &host() const { return m_host; }
    // A route leads to the host.
    bool exists() const { return m_exists; }
    // A route leads there over a link that is up.
    bool isUsable() const { return m_exists && m_link.up; }
    // The host's own route is in the table; always so for a null host.
    bool isPinned() const { return m_pinned; }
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
    QHostAddress m_gateway;
    QString m_interface;
    QHostAddress m_source;
    Link m_link;
};
