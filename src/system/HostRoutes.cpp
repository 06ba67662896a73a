/*
 * The grouped defaults: each host goes alone through protectHost or releaseHost, and
 * protectHostsThrough ignores the gateway.
 */
#include "system/HostRoutes.h"

void HostRoutes::protectHosts(const QList<QHostAddress> &hosts)
{
    for (const QHostAddress &host : hosts)
        protectHost(host);
}

void HostRoutes::protectHostsThrough(const QList<QHostAddress> &hosts, const QHostAddress &)
{
    protectHosts(hosts);
}

void HostRoutes::releaseHosts(const QList<QHostAddress> &hosts)
{
    for (const QHostAddress &host : hosts)
        releaseHost(host);
}
