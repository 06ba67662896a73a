#pragma once

#include <QHostAddress>
#include <QString>

// The split default routes that send the traffic into the tunnel: the four
// IPv4 /2 routes, and the IPv6 ones beside them.
class SplitRoutes
{
public:
    virtual ~SplitRoutes() = default;

    virtual void add4SplittedRoutesToGateway(const QHostAddress &gateway) = 0;
    virtual void add4SplittedRoutesToInterface(const QString &interface) = 0;
    virtual void remove4SplittedRoutes() = 0;
    // The split routes removed and added again towards gateway, and the IPv6
    // ones towards ipv6Gateway unless it is null; the routes of one
    // destination wait only for their own removal.
    virtual void renew4SplittedRoutesToGateway(const QHostAddress &gateway, const QHostAddress &ipv6Gateway);
    virtual void addSplittedIPv6RoutesToGateway(const QHostAddress &gateway) = 0;
    virtual void removeSplittedIPv6Routes() = 0;
};
