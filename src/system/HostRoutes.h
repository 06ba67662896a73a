#pragma once

#include <QHostAddress>
#include <QList>

// The host routes that keep a host reachable through the physical default
// gateway, outside the tunnel. Its callers pin through RecordedHostPins or a
// connection's pins, which record each host first.
class HostRoutes
{
public:
    virtual ~HostRoutes() = default;

    // Traffic to host leaves through the physical default gateway.
    virtual void protectHost(const QHostAddress &host) = 0;
    virtual void releaseHost(const QHostAddress &host) = 0;
    // Each host as protectHost / releaseHost, independent of each other.
    virtual void protectHosts(const QList<QHostAddress> &hosts);
    // The IPv4 hosts through `gateway`, the way the connection keeps (of
    // default routes alike, the one it went through), the others as
    // protectHosts; all as protectHosts for a null gateway. Routes made by
    // gateway alone (a test's) need not tell it.
    virtual void protectHostsThrough(const QList<QHostAddress> &hosts, const QHostAddress &gateway);
    virtual void releaseHosts(const QList<QHostAddress> &hosts);
};
