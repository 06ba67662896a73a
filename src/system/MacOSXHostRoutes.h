#pragma once

#include "system/HelperRuns.h"
#include "system/HostRoutes.h"

class HelperSession;

// macOS's host routes: one helper run per host, towards the gateway of the
// first IPv4 default route, or the IPv6 default gateway for an IPv6 host.
class MacOSXHostRoutes : public HostRoutes
{
public:
    explicit MacOSXHostRoutes(HelperSession &session);

    void protectHost(const QHostAddress &host) override;
    void releaseHost(const QHostAddress &host) override;
    void protectHosts(const QList<QHostAddress> &hosts) override;
    void protectHostsThrough(const QList<QHostAddress> &hosts, const QHostAddress &gateway) override;
    void releaseHosts(const QList<QHostAddress> &hosts) override;

private:
    // The gateway of the first IPv4 default route; null, and logged or
    // reported, when there is none or the table cannot be read.
    QHostAddress ipv4Gateway();
    // One group per host, routing it through `gateway`; none without a gateway.
    static QList<HelperWave> hostRouteGroups(const QList<QHostAddress> &hosts, const QHostAddress &gateway);

    HelperSession &m_session;
};
