/*
 * Removes every split route first, IPv4 then IPv6, then adds them back in the same order.
 */
#include "system/SplitRoutes.h"

void SplitRoutes::renew4SplittedRoutesToGateway(const QHostAddress &gateway, const QHostAddress &ipv6Gateway)
{
    remove4SplittedRoutes();
    if (!ipv6Gateway.isNull())
        removeSplittedIPv6Routes();
    add4SplittedRoutesToGateway(gateway);
    if (!ipv6Gateway.isNull())
        addSplittedIPv6RoutesToGateway(ipv6Gateway);
}
