/*
 * Builds argument lists for the helper out of its command words and Qt's text forms of addresses,
 * numbers and flags; nothing is run here. Commands that act on several routes come back as one run
 * per index from indexedRuns, and renew4SplittedRoutesToGateway pairs each removal with the
 * addition of the same index into one chain.
 */
#include "system/StelvaneCommandLines.h"

#include "helper/CommandWords.h"

namespace {

QString word(const char *command)
{
    // The command word is read as Latin-1 up to its terminating NUL.
    return QLatin1String(command);
}

} // namespace

QStringList StelvaneCommandLines::setInterfaceUp(const QString &interface)
{
    return {word(stelvane::command::SET_INTERFACE_UP), interface};
}

QStringList StelvaneCommandLines::setIPv4AddressAndGateway(const QString &interface, const QHostAddress &address,
                                                           const QHostAddress &netmask, const QHostAddress &gateway)
{
    // A null address turns into an empty argument, so the list always has five entries.
    return {word(stelvane::command::SET_IPV4_ADDRESS), interface, address.toString(), netmask.toString(),
            gateway.toString()};
}

QStringList StelvaneCommandLines::deleteIPv4Address(const QString &interface, const QHostAddress &address)
{
    return {word(stelvane::command::DELETE_IPV4_ADDRESS), interface, address.toString()};
}

QStringList StelvaneCommandLines::setIPv6Address(const QString &interface, const QHostAddress &address,
                                                 int prefixLength)
{
    return {word(stelvane::command::SET_IPV6_ADDRESS), interface, address.toString(), QString::number(prefixLength)};
}

QStringList StelvaneCommandLines::deleteIPv6Address(const QString &interface, const QHostAddress &address)
{
    return {word(stelvane::command::DELETE_IPV6_ADDRESS), interface, address.toString()};
}

QList<QStringList> StelvaneCommandLines::add4SplittedRoutesToGateway(const QHostAddress &gateway)
{
    return indexedRuns({word(stelvane::command::ADD_SPLIT_ROUTES_TO_GATEWAY), gateway.toString()}, 4);
}

QList<QStringList> StelvaneCommandLines::add4SplittedRoutesToInterface(const QString &interface)
{
    return indexedRuns({word(stelvane::command::ADD_SPLIT_ROUTES_TO_INTERFACE), interface}, 4);
}

QList<QStringList> StelvaneCommandLines::remove4SplittedRoutes()
{
    return indexedRuns({word(stelvane::command::REMOVE_SPLIT_ROUTES)}, 4);
}

HelperWave StelvaneCommandLines::renew4SplittedRoutesToGateway(const QHostAddress &gateway)
{
    const QList<QStringList> removals = remove4SplittedRoutes();
    const QList<QStringList> additions = add4SplittedRoutesToGateway(gateway);
    HelperWave chains;
    // Both lists come from indexedRuns with a count of 4 and in the same order, so chain i removes
    // route i and then adds route i back.
    for (int i = 0; i < removals.size(); ++i)
        chains << HelperChain {removals.at(i), additions.at(i)};
    return chains;
}

QList<QStringList> StelvaneCommandLines::addBlackHoleRoutes()
{
    // Two runs, indices 1 and 2; the removal below takes the same indices.
    return indexedRuns({word(stelvane::command::ADD_BLACKHOLE_ROUTE)}, 2);
}

QList<QStringList> StelvaneCommandLines::removeBlackHoleRoutes()
{
    return indexedRuns({word(stelvane::command::REMOVE_BLACKHOLE_ROUTE)}, 2);
}

QList<QStringList> StelvaneCommandLines::addIPv6UnreachableRoutes()
{
    // Two runs, indices 1 and 2, matched by the removal below.
    return indexedRuns({word(stelvane::command::ADD_IPV6_UNREACHABLE_ROUTE)}, 2);
}

QList<QStringList> StelvaneCommandLines::removeIPv6UnreachableRoutes()
{
    return indexedRuns({word(stelvane::command::REMOVE_IPV6_UNREACHABLE_ROUTE)}, 2);
}

QStringList StelvaneCommandLines::protectHost(const QHostAddress &host, const QHostAddress &gateway)
{
    // The host's text form comes first, then the gateway's.
    return {word(stelvane::command::PROTECT_HOST), host.toString(), gateway.toString()};
}

QStringList StelvaneCommandLines::releaseHost(const QHostAddress &host)
{
    return {word(stelvane::command::RELEASE_HOST), host.toString()};
}

QStringList StelvaneCommandLines::setNameServers(const QString &service, const QStringList &servers)
{
    // The service name alone is no valid command: DHCP is asked for by "empty".
    return QStringList {word(stelvane::command::SET_NAME_SERVERS), service}
           + (servers.isEmpty() ? QStringList {word(stelvane::command::NO_NAME_SERVERS)} : servers);
}

QStringList StelvaneCommandLines::setInterfaceState(const QString &service, bool up)
{
    // The state goes as the literal words "up" or "down".
    return {word(stelvane::command::INTERFACE), service, up ? QStringLiteral("up") : QStringLiteral("down")};
}

QStringList StelvaneCommandLines::checkInterfaceState(const QString &service)
{
    return {word(stelvane::command::CHECK_INTERFACE_STATE), service};
}

QStringList StelvaneCommandLines::setDockIconVisibility(bool visible)
{
    // The flag goes as the literal words "true" or "false".
    return {word(stelvane::command::SET_DOCK_ICON_VISIBILITY),
            visible ? QStringLiteral("true") : QStringLiteral("false")};
}

QList<QStringList> StelvaneCommandLines::indexedRuns(const QStringList &prefix, int count)
{
    QList<QStringList> runs;
    // Indices start at 1; a count of 0 or less gives an empty list. Prefix [w] with count 2 gives
    // [w, "1"] and [w, "2"].
    for (int i = 1; i <= count; ++i)
        runs << prefix + QStringList {QString::number(i)};
    return runs;
}

QStringList StelvaneCommandLines::endEngine(qint64 pid, quint64 started)
{
    // Both numbers go in decimal, so the helper can compare the start with the process it finds.
    return {word(stelvane::command::END_ENGINE), QString::number(pid), QString::number(started)};
}
