#pragma once

#include "system/SplitRoutes.h"

class HelperSession;

// macOS's split default routes, the IPv4 ones through the helper. The IPv6
// split routes are not this system's: the IPv6 leak protection makes all of
// IPv6 unreachable instead.
class MacOSXSplitRoutes : public SplitRoutes
{
public:
    explicit MacOSXSplitRoutes(HelperSession &session);

    void add4SplittedRoutesToGateway(const QHostAddress &gateway) override;
    void add4SplittedRoutesToInterface(const QString &interface) override;
    void remove4SplittedRoutes() override;
    void renew4SplittedRoutesToGateway(const QHostAddress &gateway, const QHostAddress &ipv6Gateway) override;
    void addSplittedIPv6RoutesToGateway(const QHostAddress &) override {}
    void removeSplittedIPv6Routes() override {}

private:
    HelperSession &m_session;
};
