/*
 * Data-driven tests for OuterNetwork and OuterNetworkChange, built entirely from hand-made IPv4
 * route tables and interface states rather than the live system. The helpers turn "address/prefix"
 * text into Route4Entry and QNetworkAddressEntry values, and Links supplies the per-interface
 * state through a reader function. network() feeds routes, links and pinned hosts to
 * OuterNetwork::of. The slots check the way chosen to each host, which source address it gets,
 * whether it is usable or pinned, and which change kind OuterNetworkChange::between reports for
 * two looks plus the link-dropped and woke flags.
 */
#include "system/OuterNetworkChange.h"

#include <QMap>
#include <QTest>

// Declares Route4Entry as a metatype so that QList<Route4Entry> can serve as a QTest column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(Route4Entry)

namespace {

Route4Entry route(const QString &network, const QString &gateway, const QString &interface, quint32 metric = 1)
{
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(network);
    const quint32 mask = subnet.second == 0 ? 0 : ~quint32(0) << (32 - subnet.second);
    return Route4Entry(interface, subnet.first, mask, QHostAddress(gateway), metric);
}

// Builds an interface address entry from "ip/prefix" text. parseSubnet supplies only the prefix
// length here.
QNetworkAddressEntry address(const QString &text)
{
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(text);
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(text.section('/', 0, 0)));
    entry.setPrefixLength(subnet.second);
    return entry;
}

// The outer interfaces: en0 (index 4) and en1 (index 5), both up, en0 with
// 192.0.2.2/24, en1 with 203.0.113.2/24; `changed` names one to read otherwise.
struct Links
{
    QMap<QString, ServerWay::Link> links {
        {"en0", {4, true, {address("192.0.2.2/24")}}},
        {"en1", {5, true, {address("203.0.113.2/24")}}},
    };

    // Returns a modified copy and leaves this one untouched, so a shared Links() default stays as
    // it was. The given list replaces the interface's addresses rather than adding to them; an
    // empty list leaves the link with none.
    Links with(const QString &interface, bool up, const QStringList &addresses) const
    {
        Links other = *this;
        // operator[] inserts a default-constructed Link when the name is not yet in the map.
        ServerWay::Link &link = other.links[interface];
        link.up = up;
        link.addresses.clear();
        for (const QString &text : addresses)
            link.addresses << address(text);
        return other;
    }
    ServerWay::LinkReader reader() const
    {
        // The init-capture copies the map into the lambda. The reader therefore stays valid after
        // a temporary Links, such as the default argument of network(), is gone. QMap::value
        // returns a default Link for unknown names such as tun0.
        return [links = links](const QString &interface) { return links.value(interface); };
    }
};

const QHostAddress SERVER("198.51.100.3");
const Route4Entry DEFAULT = route("0.0.0.0/0", "192.0.2.1", "en0");
// Runs through the same gateway and interface as DEFAULT. That match is what the pin tests treat
// as the client's own pin.
const Route4Entry PIN = route("198.51.100.3/32", "192.0.2.1", "en0");
// What the client adds around its tunnel: the split routes into it.
const QList<Route4Entry> SPLIT {route("0.0.0.0/2", "10.8.0.1", "tun0"), route("64.0.0.0/2", "10.8.0.1", "tun0"),
                                route("128.0.0.0/2", "10.8.0.1", "tun0"), route("192.0.0.0/2", "10.8.0.1", "tun0")};

// Hosts default to the server alone; an empty list is how the tests model "no host pinned". No
// earlier look is passed, so each call judges the routes afresh.
OuterNetwork network(const QList<Route4Entry> &routes, const Links &links = Links(),
                     const QList<QHostAddress> &hosts = {SERVER})
{
    return OuterNetwork::of(hosts, routes, links.reader());
}

} // namespace

// The way to each pinned host, as the client compares it from one look to the
// next, and what a change of it means for the connection.
class TestOuterNetwork : public QObject
{
    Q_OBJECT

private slots:
    // The way is judged as the pins go: through the default route, whatever
    // else holds the server.
    void theWayIsTheDefaultRouteThePinsGoThrough_data()
    {
        QTest::addColumn<QList<Route4Entry>>("routes");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("source");
        // This default route has metric 2, worse than DEFAULT's 1. The next row lists it first to
        // show that the lower metric, not list order, decides.
        const Route4Entry other = route("0.0.0.0/0", "203.0.113.1", "en1", 2);
        QTest::newRow("the default route") << QList<Route4Entry> {DEFAULT} << "192.0.2.1"
                                           << "en0"
                                           << "192.0.2.2";
        QTest::newRow("the lowest metric of the default routes") << QList<Route4Entry> {other, DEFAULT} << "192.0.2.1"
                                                                 << "en0"
                                                                 << "192.0.2.2";
        QTest::newRow("a route to the server's network is none")
            << QList<Route4Entry> {DEFAULT, route("198.51.0.0/16", "203.0.113.1", "en1")} << "192.0.2.1"
            << "en0"
            << "192.0.2.2";
        QTest::newRow("a route to another network is none")
            << QList<Route4Entry> {DEFAULT, route("10.0.0.0/8", "203.0.113.1", "en1")} << "192.0.2.1"
            << "en0"
            << "192.0.2.2";
        // The client's own: the pin, and the split routes into the tunnel.
        QTest::newRow("the pin is none") << QList<Route4Entry> {route("198.51.100.3/32", "203.0.113.1", "en1"), DEFAULT}
                                         << "192.0.2.1"
                                         << "en0"
                                         << "192.0.2.2";
        // The four /2 routes and an extra /1 into tun0 all cover the server, and none of them is
        // taken as the way.
        QTest::newRow("the split routes are none")
            << (SPLIT + QList<Route4Entry> {DEFAULT, route("0.0.0.0/1", "10.8.0.1", "tun0")}) << "192.0.2.1"
            << "en0"
            << "192.0.2.2";
        QTest::newRow("the server's subnet on another link is none")
            << QList<Route4Entry> {route("198.51.100.0/24", QString(), "en1"), DEFAULT} << "192.0.2.1"
            << "en0"
            << "192.0.2.2";
        // With no gateway, the way's gateway is null, and the source is en1's only address,
        // 203.0.113.2.
        QTest::newRow("a default route without a gateway")
            << QList<Route4Entry> {route("0.0.0.0/0", QString(), "en1")} << QString() << "en1"
            << "203.0.113.2";
    }
    void theWayIsTheDefaultRouteThePinsGoThrough()
    {
        QFETCH(QList<Route4Entry>, routes);
        QFETCH(QString, gateway);
        QFETCH(QString, interface);
        QFETCH(QString, source);
        // QList::value(0) gives a default ServerWay when ways() is empty, so a missing way fails
        // the comparisons below instead of crashing.
        const ServerWay way = network(routes).ways().value(0);
        QCOMPARE(way.host(), SERVER);
        QVERIFY(way.isUsable());
        QCOMPARE(way.gateway(), QHostAddress(gateway));
        QCOMPARE(way.interface(), interface);
        // The expected indexes come from the Links fixture: en0 is 4 and en1 is 5.
        QCOMPARE(way.interfaceIndex(), interface == "en0" ? 4u : 5u);
        QCOMPARE(way.source(), QHostAddress(source));
    }

    void theWayStaysWhileItsDefaultRouteIsThere_data()
    {
        QTest::addColumn<QList<Route4Entry>>("before");
        QTest::addColumn<QList<Route4Entry>>("routes");
        QTest::addColumn<QString>("gateway");
        // Holds an OuterNetworkChange::Kind as an int, or -1 when no change is expected.
        QTest::addColumn<int>("change");
        // Two uplinks: the primary default route, and the other's scoped to
        // its interface (metric 2), as the system lists them.
        const Route4Entry second = route("0.0.0.0/0", "203.0.113.1", "en1");
        const Route4Entry secondScoped = route("0.0.0.0/0", "203.0.113.1", "en1", 2);
        const Route4Entry firstScoped = route("0.0.0.0/0", "192.0.2.1", "en0", 2);
        const Route4Entry secondPin = route("198.51.100.3/32", "203.0.113.1", "en1");
        // The earlier look: the way is on en0 with the client's pin, and en1's route sits behind
        // it at metric 2.
        const QList<Route4Entry> onTheFirst {DEFAULT, PIN, secondScoped};
        using Kind = OuterNetworkChange::Kind;
        // With no earlier look, the primary route (second, metric 1) wins over firstScoped (metric
        // 2).
        QTest::newRow("no way before: the primary")
            << QList<Route4Entry>() << QList<Route4Entry> {second, firstScoped} << "203.0.113.1" << -1;
        // A DHCP renewal on the first link: its address, default route and
        // the pin go, and its route comes back behind the other's.
        QTest::newRow("a renewal on the first link: the way stays")
            << onTheFirst << QList<Route4Entry> {second, firstScoped} << "192.0.2.1" << int(Kind::PinLost);
        QTest::newRow("the renewal over, the pin back")
            << onTheFirst << QList<Route4Entry> {second, firstScoped, PIN} << "192.0.2.1" << -1;
        // With en0's default route gone entirely, the way has to move to en1, which is a change of
        // the way.
        QTest::newRow("the first link's route gone: the other")
            << onTheFirst << QList<Route4Entry> {second} << "203.0.113.1" << int(Kind::WayChanged);
        // The reverse case: the way was on en1, and DEFAULT becoming primary does not pull it back
        // while secondScoped remains.
        QTest::newRow("on the second, the first's route primary again: the way stays")
            << QList<Route4Entry> {second, secondPin} << QList<Route4Entry> {DEFAULT, secondScoped, secondPin}
            << "203.0.113.1" << -1;
    }
    // Two uplinks: the way stays where it is while it works, whichever of
    // their default routes the system makes the primary.
    void theWayStaysWhileItsDefaultRouteIsThere()
    {
        QFETCH(QList<Route4Entry>, before);
        QFETCH(QList<Route4Entry>, routes);
        QFETCH(QString, gateway);
        QFETCH(int, change);
        // A default-constructed OuterNetwork stands for "no earlier look";
        // usableMeansAWayToEveryHost shows that such a network is never usable.
        const OuterNetwork then = before.isEmpty() ? OuterNetwork() : network(before);
        // Unlike network(), this passes the earlier look as the fourth argument, which is what
        // lets the way stay where it was.
        const OuterNetwork now = OuterNetwork::of({SERVER}, routes, Links().reader(), then);
        QCOMPARE(now.ways().value(0).gateway(), QHostAddress(gateway));
        if (before.isEmpty())
            return;
        // Both flags are false, so only the difference between the two looks decides the kind.
        const std::optional<OuterNetworkChange> changed = OuterNetworkChange::between(then, now, false, false);
        QCOMPARE(changed ? int(changed->kind()) : -1, change);
    }

    // The kernel's choice: its first address on the gateway's subnet, each
    // subnet's primary address coming before the secondary ones.
    void theSourceAddressIsTheFirstOnTheGatewaysSubnet_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("source");
        QTest::newRow("one address") << QStringList {"192.0.2.2/24"} << "192.0.2.2";
        QTest::newRow("another subnet's address first") << QStringList {"10.1.1.5/8", "192.0.2.2/24"} << "192.0.2.2";
        QTest::newRow("a second address on the subnet") << QStringList {"192.0.2.2/24", "192.0.2.3/24"} << "192.0.2.2";
        QTest::newRow("a host address first") << QStringList {"192.0.2.50/32", "192.0.2.2/24"} << "192.0.2.2";
        // When no address shares the gateway's subnet, the source falls back to the link's first
        // address.
        QTest::newRow("none on the subnet: the first") << QStringList {"10.1.1.5/8", "10.2.2.5/8"} << "10.1.1.5";
        QTest::newRow("no address") << QStringList {} << QString();
    }
    void theSourceAddressIsTheFirstOnTheGatewaysSubnet()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QString, source);
        const ServerWay way = network({DEFAULT}, Links().with("en0", true, addresses)).ways().value(0);
        QCOMPARE(way.source(), QHostAddress(source));
    }

    void usableMeansAWayToEveryHost_data()
    {
        QTest::addColumn<QList<Route4Entry>>("routes");
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<bool>("usable");
        const QStringList server {SERVER.toString()};
        QTest::newRow("a default route") << QList<Route4Entry> {DEFAULT} << true << server << true;
        // A default route whose link is down gives no usable way.
        QTest::newRow("its link down") << QList<Route4Entry> {DEFAULT} << false << server << false;
        // Nothing to pin the server through.
        QTest::newRow("no default route, a route to the server's network")
            << QList<Route4Entry> {route("198.51.100.0/24", "192.0.2.1", "en0")} << true << server << false;
        QTest::newRow("routes to other networks alone")
            << QList<Route4Entry> {route("192.0.2.0/24", QString(), "en0"), route("10.0.0.0/8", "192.0.2.1", "en0")}
            << true << server << false;
        QTest::newRow("the pin and the tunnel's routes alone")
            << (SPLIT + QList<Route4Entry> {PIN}) << true << server << false;
        QTest::newRow("one of two hosts without a way")
            << QList<Route4Entry> {route("198.51.100.0/24", "192.0.2.1", "en0")} << true
            << QStringList {SERVER.toString(), "203.0.113.80"} << false;
        // linkUp applies to en0 only. The route to the server's network on en1 does not make up
        // for it, because it is not a default route.
        QTest::newRow("the default route's link down, a route to the server's network on another")
            << QList<Route4Entry> {DEFAULT, route("198.51.100.0/24", "203.0.113.1", "en1")} << false << server << false;
        // With no hosts, usability rests on the default route's way alone.
        QTest::newRow("no host pinned: the default route's way")
            << QList<Route4Entry> {DEFAULT} << true << QStringList() << true;
        QTest::newRow("no host pinned, no default route")
            << QList<Route4Entry> {route("198.51.100.0/24", "192.0.2.1", "en0")} << true << QStringList() << false;
        // IPv4 ways alone: an IPv6 host has none to follow.
        QTest::newRow("an IPv6 host alone")
            << QList<Route4Entry> {DEFAULT} << true << QStringList {"2001:db8::3"} << true;
    }
    void usableMeansAWayToEveryHost()
    {
        QFETCH(QList<Route4Entry>, routes);
        QFETCH(bool, linkUp);
        QFETCH(QStringList, hosts);
        QFETCH(bool, usable);
        QList<QHostAddress> addresses;
        for (const QString &host : hosts)
            addresses << QHostAddress(host);
        QCOMPARE(network(routes, Links().with("en0", linkUp, {"192.0.2.2/24"}), addresses).isUsable(), usable);
        QVERIFY(!OuterNetwork().isUsable());
    }

    // The pin is the client's by what it set: the host route the kernel
    // takes to the server goes through the way's gateway and interface.
    void thePinIsTheClientsByItsNextHopAndInterface_data()
    {
        QTest::addColumn<QList<Route4Entry>>("routes");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<bool>("pinned");
        const QStringList server {SERVER.toString()};
        QTest::newRow("the client's pin") << QList<Route4Entry> {DEFAULT, PIN} << server << true;
        QTest::newRow("no pin") << QList<Route4Entry> {DEFAULT} << server << false;
        QTest::newRow("through another gateway")
            << QList<Route4Entry> {DEFAULT, route("198.51.100.3/32", "192.0.2.66", "en0")} << server << false;
        QTest::newRow("through another interface")
            << QList<Route4Entry> {DEFAULT, route("198.51.100.3/32", "192.0.2.1", "en1")} << server << false;
        QTest::newRow("on the link of another interface")
            << QList<Route4Entry> {DEFAULT, route("198.51.100.3/32", QString(), "en1")} << server << false;
        // The other gateway's host route has metric 0, below PIN's 1, so the kernel would take it,
        // and the server counts as not pinned.
        QTest::newRow("another host route taken before the client's")
            << QList<Route4Entry> {DEFAULT, PIN, route("198.51.100.3/32", "192.0.2.66", "en0", 0)} << server << false;
        // The other host route has metric 2, so PIN is taken despite coming later in the list.
        QTest::newRow("the client's taken before another")
            << QList<Route4Entry> {DEFAULT, route("198.51.100.3/32", "192.0.2.66", "en0", 2), PIN} << server << true;
        QTest::newRow("a route to the server's network")
            << QList<Route4Entry> {DEFAULT, route("198.51.100.0/24", "192.0.2.1", "en0")} << server << false;
        QTest::newRow("a pin to another host")
            << QList<Route4Entry> {DEFAULT, route("198.51.100.4/32", "192.0.2.1", "en0")} << server << false;
        // With no host, the first way counts as pinned and no pin is lost.
        QTest::newRow("no host pinned") << QList<Route4Entry> {DEFAULT} << QStringList() << true;
    }
    void thePinIsTheClientsByItsNextHopAndInterface()
    {
        QFETCH(QList<Route4Entry>, routes);
        QFETCH(QStringList, hosts);
        QFETCH(bool, pinned);
        QList<QHostAddress> addresses;
        for (const QString &host : hosts)
            addresses << QHostAddress(host);
        const OuterNetwork now = network(routes, Links(), addresses);
        QCOMPARE(now.ways().value(0).isPinned(), pinned);
        // Whenever the first way is not pinned, lostPins names the server, and it is empty
        // otherwise.
        QCOMPARE(now.lostPins(), pinned ? QList<QHostAddress>() : QList<QHostAddress> {SERVER});
    }

    // What the network at a look means after the one before, with what the
    // burst showed meanwhile.
    void changes_data()
    {
        QTest::addColumn<OuterNetwork>("before");
        QTest::addColumn<OuterNetwork>("now");
        QTest::addColumn<bool>("linkDropped");
        QTest::addColumn<bool>("woke");
        QTest::addColumn<int>("kind");
        const int nothing = -1;
        const int wayChanged = int(OuterNetworkChange::Kind::WayChanged);
        const int pinLost = int(OuterNetworkChange::Kind::PinLost);
        const int unusable = int(OuterNetworkChange::Kind::Unusable);
        const OuterNetwork pinned = network({DEFAULT, PIN});
        const OuterNetwork twoAddresses =
            network({DEFAULT, PIN}, Links().with("en0", true, {"192.0.2.2/24", "192.0.2.3/24"}));
        // en0 is down with no address and only the pin remains, so there is no way to the server
        // at all.
        const OuterNetwork none = network({PIN}, Links().with("en0", false, {}));

        QTest::newRow("as it was") << pinned << network({DEFAULT, PIN}) << false << false << nothing;
        QTest::newRow("another gateway") << pinned << network({route("0.0.0.0/0", "192.0.2.9", "en0"), PIN}) << false
                                         << false << wayChanged;
        QTest::newRow("another interface")
            << pinned << network({route("0.0.0.0/0", "203.0.113.1", "en1"), PIN}) << false << false << wayChanged;
        QTest::newRow("another source address, the same gateway")
            << pinned << network({DEFAULT, PIN}, Links().with("en0", true, {"192.0.2.7/24"})) << false << false
            << wayChanged;
        // The two looks are identical, yet a link drop seen meanwhile still counts as a change of
        // the way.
        QTest::newRow("the link went down and came back") << pinned << pinned << true << false << wayChanged;
        QTest::newRow("the link went down and came back, the pin gone")
            << pinned << network({DEFAULT}) << true << false << wayChanged;
        const int resumed = int(OuterNetworkChange::Kind::Resumed);
        // Waking with the way unchanged reports Resumed, even when the pin is gone, as the next
        // row shows.
        QTest::newRow("a sleep, all as it was") << pinned << pinned << false << true << resumed;
        QTest::newRow("a sleep, the pin gone") << pinned << network({DEFAULT}) << false << true << resumed;
        QTest::newRow("a sleep, another gateway")
            << pinned << network({route("0.0.0.0/0", "192.0.2.9", "en0"), PIN}) << false << true << wayChanged;
        // A link drop together with a wake reports WayChanged rather than Resumed.
        QTest::newRow("a sleep, the link down and back") << pinned << pinned << true << true << wayChanged;
        // When the pin is lost and the gateway also changes, WayChanged takes precedence over
        // PinLost.
        QTest::newRow("the pin gone and another gateway")
            << pinned << network({route("0.0.0.0/0", "192.0.2.9", "en0")}) << false << false << wayChanged;
        QTest::newRow("the ways back") << none << pinned << false << false << wayChanged;
        // A renewal of the same address and gateway, notices the system lost,
        // a route deleted by someone: the kernel's or someone's, the pin went.
        QTest::newRow("the pin gone, the way as it was") << pinned << network({DEFAULT}) << false << false << pinLost;
        QTest::newRow("the pin through another gateway, the way as it was")
            << pinned << network({DEFAULT, route("198.51.100.3/32", "192.0.2.66", "en0")}) << false << false << pinLost;
        QTest::newRow("the pin through another interface, the way as it was")
            << pinned << network({DEFAULT, route("198.51.100.3/32", "203.0.113.1", "en1")}) << false << false
            << pinLost;
        QTest::newRow("no route to the server") << pinned << network({PIN}) << false << false << unusable;
        // The routes are all still present, but a down link alone makes the way unusable.
        QTest::newRow("the link down, the routes still there")
            << pinned << network({DEFAULT, PIN}, Links().with("en0", false, {"192.0.2.2/24"})) << false << false
            << unusable;
        QTest::newRow("still no way") << none << none << false << false << nothing;
        // No way before and none now reports nothing, unless the client woke, which reports
        // Unusable.
        QTest::newRow("still no way after a sleep") << none << none << false << true << unusable;
        // The second address is on the same subnet but comes after the first, so the source and
        // the way are unchanged.
        QTest::newRow("a second address added") << pinned << twoAddresses << false << false << nothing;
        QTest::newRow("a second address removed") << twoAddresses << pinned << false << false << nothing;
        QTest::newRow("a host address added")
            << pinned << network({DEFAULT, PIN}, Links().with("en0", true, {"192.0.2.2/24", "192.0.2.50/32"})) << false
            << false << nothing;
        QTest::newRow("another interface's addresses")
            << pinned << network({DEFAULT, PIN}, Links().with("en1", false, {})) << false << false << nothing;
        QTest::newRow("an unrelated route")
            << pinned << network({DEFAULT, PIN, route("10.0.0.0/8", "192.0.2.9", "en0")}) << false << false << nothing;
        QTest::newRow("the tunnel's routes")
            << pinned << network(SPLIT + QList<Route4Entry> {DEFAULT, PIN}) << false << false << nothing;
        // The server is still reachable through the same gateway, but without a default route
        // there is no usable way.
        QTest::newRow("the default route gone, a route to the server through the same gateway")
            << pinned << network({route("198.51.100.0/24", "192.0.2.1", "en0"), PIN}) << false << false << unusable;
        // A container tool's bridge: its subnet holds the server, with carrier or without.
        QTest::newRow("a bridge's subnet over the server, its link down")
            << pinned
            << network({DEFAULT, PIN, route("198.51.0.0/16", QString(), "en1")},
                       Links().with("en1", false, {"198.51.0.1/16"}))
            << false << false << nothing;
        QTest::newRow("a bridge's subnet over the server, its link up")
            << pinned
            << network({DEFAULT, PIN, route("198.51.0.0/16", QString(), "en1")},
                       Links().with("en1", true, {"198.51.0.1/16"}))
            << false << false << nothing;
        // A newly pinned host with its own pin through the way's gateway changes nothing for the
        // server's way.
        QTest::newRow("a host pinned since") << pinned
                                             << network({DEFAULT, PIN, route("203.0.113.80/32", "192.0.2.1", "en0")},
                                                        Links(), {SERVER, QHostAddress("203.0.113.80")})
                                             << false << false << nothing;
    }
    void changes()
    {
        QFETCH(OuterNetwork, before);
        QFETCH(OuterNetwork, now);
        QFETCH(bool, linkDropped);
        QFETCH(bool, woke);
        QFETCH(int, kind);
        // An empty optional means there is nothing to report, and it maps to -1 like the nothing
        // column.
        const std::optional<OuterNetworkChange> change = OuterNetworkChange::between(before, now, linkDropped, woke);
        QCOMPARE(change ? int(change->kind()) : -1, kind);
        if (change) {
            QCOMPARE(change->woke(), woke);
            // The reported change carries the later network, compared here through its text form.
            QCOMPARE(change->now().toString(), now.toString());
        }
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestOuterNetwork)
#include "tst_outernetwork.moc"
