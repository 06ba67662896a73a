/*
 * Routes single hosts outside the tunnel on macOS through the helper. Hosts are split by protocol.
 * IPv4 hosts go through the given gateway or, when that is null, the first IPv4 default route's
 * gateway; IPv6 hosts go through the IPv6 default gateway. Each host becomes one group holding one
 * command. Protecting hands the groups to the session's holdOrMake under HostRoutes, while
 * releasing runs them at once as one wave.
 */
#include "system/MacOSXHostRoutes.h"

#include "system/HelperSession.h"
#include "system/Ipv6DefaultGateway.h"
#include "system/Routes4Exception.h"
#include "system/RoutingTableIPv4.h"
#include "system/RoutingTableIPv4Exception.h"
#include "system/StelvaneCommandLines.h"
#include "system/SystemLogging.h"

#include <QDebug>

MacOSXHostRoutes::MacOSXHostRoutes(HelperSession &session)
    : m_session(session)
{
}

void MacOSXHostRoutes::protectHost(const QHostAddress &host)
{
    protectHosts({host});
}

void MacOSXHostRoutes::releaseHost(const QHostAddress &host)
{
    releaseHosts({host});
}

void MacOSXHostRoutes::protectHosts(const QList<QHostAddress> &hosts)
{
    // A null gateway makes protectHostsThrough look up the IPv4 default route's gateway.
    protectHostsThrough(hosts, QHostAddress());
}

void MacOSXHostRoutes::protectHostsThrough(const QList<QHostAddress> &hosts, const QHostAddress &gateway)
{
    QList<QHostAddress> ipv4;
    QList<QHostAddress> ipv6;
    for (const QHostAddress &host : hosts)
        (host.protocol() == QAbstractSocket::IPv6Protocol ? ipv6 : ipv4) << host;
    QList<HelperWave> groups;
    if (!ipv4.isEmpty())
        groups += hostRouteGroups(ipv4, gateway.isNull() ? ipv4Gateway() : gateway);
    // The IPv6 leak protection makes all of IPv6 unreachable but for these.
    if (!ipv6.isEmpty())
        groups += hostRouteGroups(ipv6, Ipv6DefaultGateway::query(m_session.route()));
    // Called even when groups is empty, as for an empty host list or no gateway at all.
    m_session.holdOrMake(TogetherPlan::Kind::HostRoutes, groups);
}

QHostAddress MacOSXHostRoutes::ipv4Gateway()
{
    auto routingFailure = [this](const QString &text) {
        m_session.report(QStringLiteral("Error protecting host route - default route existence can not be checked."),
                         QStringLiteral("Error: ") + text);
        qCDebug(lcSystem).noquote() << "Error protecting host route - exception while getting the default route: "
                                           + text;
    };
    try {
        const Routes4 routes = RoutingTableIPv4::defaultRoutes();
        // A missing default route is only logged. The two read failures below are also reported to
        // the user.
        if (routes.containsDefaultRoute())
            return routes.getFirstRoute().gateway;
        qCDebug(lcSystem) << "Error while protecting route to host: default route was not found";
    } catch (const RoutingTableIPv4Exception &failure) {
        routingFailure(failure.text());
        return QHostAddress();
    } catch (const Routes4Exception &failure) {
        routingFailure(failure.text());
        return QHostAddress();
    }
    return QHostAddress();
}

QList<HelperWave> MacOSXHostRoutes::hostRouteGroups(const QList<QHostAddress> &hosts, const QHostAddress &gateway)
{
    QList<HelperWave> groups;
    if (gateway.isNull())
        return groups;
    for (const QHostAddress &host : hosts)
        groups << HelperWave {HelperChain {StelvaneCommandLines::protectHost(host, gateway)}};
    return groups;
}

void MacOSXHostRoutes::releaseHosts(const QList<QHostAddress> &hosts)
{
    QList<HelperWave> groups;
    for (const QHostAddress &host : hosts)
        groups << HelperWave {HelperChain {StelvaneCommandLines::releaseHost(host)}};
    // Releasing needs no gateway, so every host gets its command in this one wave.
    m_session.helperWave(groups);
}
