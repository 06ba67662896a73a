#include "NetnsSandbox.h"
#include "system/ConnectionPins.h"
#include "system/HostRoutes.h"
#include "system/NetworkNotices.h"
#include "system/SystemOuterNetworkWatcher.h"

#include <QProcess>
#include <QSettings>

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <net/if.h>

namespace {

bool ip(const QStringList &commands)
{
    for (const QString &command : commands) {
        if (!NetnsSandbox::ip(command)) {
            qWarning().noquote() << "ip" << command << "failed";
            return false;
        }
    }
    return true;
}

// Runs the lines at once, in one run of ip, as a program that changes many
// routes does.
bool ipBatch(const QStringList &lines)
{
    QTemporaryFile batch;
    if (!batch.open())
        return false;
    batch.write(lines.join('\n').toUtf8() + '\n');
    batch.close();
    return ip({"-batch " + batch.fileName()});
}

const QHostAddress SERVER("198.51.100.3");
const QString PIN = QStringLiteral("route replace 198.51.100.3 via 192.0.2.1 dev orvout0");
const QString PIN_GONE = QStringLiteral("route del 198.51.100.3");

// The route the kernel takes to the server: "via GATEWAY dev INTERFACE".
QString routeToTheServer()
{
    QProcess process;
    process.start("ip", {"-4", "route", "get", SERVER.toString()});
    if (!process.waitForFinished(10000))
        return QString();
    const QStringList words = QString::fromLatin1(process.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    const int via = words.indexOf("via");
    const int dev = words.indexOf("dev");
    return via < 0 || dev < 0 ? words.join(' ')
                              : QString("via %1 dev %2").arg(words.value(via + 1), words.value(dev + 1));
}

// Host routes as the route program pins them: through the default gateway.
class TestHostRoutes : public HostRoutes
{
public:
    void protectHost(const QHostAddress &host) override
    {
        NetnsSandbox::ip("route add " + host.toString() + " via 192.0.2.1");
    }
    void releaseHost(const QHostAddress &host) override { NetnsSandbox::ip("route del " + host.toString()); }
};

std::vector<NetworkNotices::Route> routeNotices(int descriptor)
{
    return NetworkNotices::read(descriptor).routes;
}

NetworkNotices::Route route(const QString &network)
{
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(network);
    return {subnet.first.toIPv4Address(), subnet.second};
}

} // namespace

namespace NetworkNotices {
bool operator==(const Route &a, const Route &b)
{
    return a.destination == b.destination && a.prefixLength == b.prefixLength;
}
} // namespace NetworkNotices

// The system's watcher of the network outside the tunnel, in a network
// namespace of the test's own with a link as the outer network (orvout0, its
// far end orvout1, the gateway 192.0.2.1 beyond) and a pinned server
// (198.51.100.3): what it tells, what of the client's own doings and of
// changes beside the way it leaves untold, and what the system's notices
// carry to it.
class TestOuterNetworkWatcher : public QObject
{
    Q_OBJECT

    static SystemOuterNetworkWatcher::System system()
    {
        return SystemOuterNetworkWatcher::system([] { return QList<QHostAddress> {SERVER}; });
    }

    // Waits for the report at `index`; a default one after the time-out.
    static OuterNetworkChange report(QSignalSpy &reports, int index)
    {
        if (!QTest::qWaitFor([&] { return reports.size() > index; }, 10000))
            return OuterNetworkChange();
        return reports.at(index).first().value<OuterNetworkChange>();
    }

private slots:
    void initTestCase()
    {
        NETNS_SANDBOX_OR_SKIP();
        qRegisterMetaType<OuterNetworkChange>();
        QVERIFY(ip({"link add orvout0 type veth peer name orvout1"}));
    }

    void init()
    {
        for (const char *leftover :
             {"link del orvtun0", "route del blackhole 0.0.0.0/1", "link del orvbr0", "link del orvside0",
              "link del orvport0", "route del 128.0.0.0/1", "route del 198.51.100.4"})
            NetnsSandbox::ip(leftover);
        QVERIFY(ip({"link set orvout1 up", "link set orvout0 up", "addr flush dev orvout0",
                    "addr add 192.0.2.2/24 dev orvout0", "route replace default via 192.0.2.1 dev orvout0", PIN}));
    }

    // Each change is told once, as the network it ended on; what comes next
    // is told next.
    void tellsWhatAChangeOfTheWayMeans_data()
    {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<int>("nextKind");
        const int wayChanged = int(OuterNetworkChange::Kind::WayChanged);
        const int pinLost = int(OuterNetworkChange::Kind::PinLost);
        const int unusable = int(OuterNetworkChange::Kind::Unusable);
        const QStringList anotherGateway {"route replace default via 192.0.2.9 dev orvout0"};
        QTest::newRow("another gateway") << anotherGateway << wayChanged << "192.0.2.9"
                                         << "orvout0" << QStringList {PIN_GONE} << pinLost;
        // The kernel drops the routes with the link: no way is left.
        QTest::newRow("the link down") << QStringList {"link set orvout0 down"} << unusable << QString() << QString()
                                       << QStringList {"link set orvout0 up",
                                                       "route replace default via 192.0.2.1 dev orvout0"}
                                       << wayChanged;
        // The routes stay while the far end is gone; the link is not running.
        QTest::newRow("the far end down") << QStringList {"link set orvout1 down"} << unusable << "192.0.2.1"
                                          << "orvout0" << QStringList {"link set orvout1 up"} << wayChanged;
        QTest::newRow("a move to another network")
            << QStringList {"addr flush dev orvout0", "addr add 203.0.113.2/24 dev orvout0",
                            "route add default via 203.0.113.1 dev orvout0"}
            << wayChanged << "203.0.113.1"
            << "orvout0" << QStringList {"route replace default via 203.0.113.9 dev orvout0"} << wayChanged;
        QTest::newRow("the pin deleted") << QStringList {PIN_GONE} << pinLost << "192.0.2.1"
                                         << "orvout0" << anotherGateway << wayChanged;
    }
    void tellsWhatAChangeOfTheWayMeans()
    {
        QFETCH(QStringList, change);
        QFETCH(int, kind);
        QFETCH(QString, gateway);
        QFETCH(QString, interface);
        QFETCH(QStringList, next);
        QFETCH(int, nextKind);
        SystemOuterNetworkWatcher watcher(system());
        QSignalSpy reports(&watcher, &OuterNetworkWatcher::changed);
        watcher.start();
        QVERIFY(ip(change));
        const OuterNetworkChange told = report(reports, 0);
        QCOMPARE(int(told.kind()), kind);
        QCOMPARE(told.now().ways().value(0).host(), SERVER);
        QCOMPARE(told.now().ways().value(0).gateway().toString(), gateway);
        QCOMPARE(told.now().ways().value(0).interface(), interface);
        QVERIFY(!told.woke());
        QVERIFY(ip(next));
        QCOMPARE(int(report(reports, 1).kind()), nextKind);
        QCOMPARE(reports.size(), 2);
    }

    // The pin is the client's by what it set, its next hop and interface: a
    // host route to the server through anything else is a pin lost, pinned
    // again at once; a route that covers the server elsewhere (the client's
    // own halves, a container bridge's subnet, with carrier or without) or
    // a route to another host changes nothing while the pin holds. The pin
    // deleted afterwards is told next, so that what came before was seen.
    void thePinIsTheClientsByWhatItSet_data()
    {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<int>("repins");
        const QStringList side {"link add orvside0 type veth peer name orvside1", "addr add 10.77.0.2/24 dev orvside0",
                                "link set orvside1 up", "link set orvside0 up"};
        const QStringList bridge {"link add orvbr0 type bridge", "addr add 198.51.0.1/16 dev orvbr0",
                                  "link set orvbr0 up"};
        QTest::newRow("the pin deleted") << QStringList {PIN_GONE} << 1;
        QTest::newRow("the pin through another gateway")
            << QStringList {"route replace 198.51.100.3 via 192.0.2.66 dev orvout0"} << 1;
        QTest::newRow("the pin through another interface")
            << (side + QStringList {"route replace 198.51.100.3 via 192.0.2.1 dev orvside0 onlink"}) << 1;
        QTest::newRow("a half of the address space over the server")
            << (side + QStringList {"route add 128.0.0.0/1 via 10.77.0.1 dev orvside0"}) << 0;
        QTest::newRow("an empty bridge whose subnet holds the server") << bridge << 0;
        QTest::newRow("a bridge with carrier whose subnet holds the server")
            << (bridge
                + QStringList {"link add orvport0 type veth peer name orvport1", "link set orvport0 master orvbr0",
                               "link set orvport1 up", "link set orvport0 up"})
            << 0;
        QTest::newRow("a host route to another host") << QStringList {"route add 198.51.100.4 via 192.0.2.66"} << 0;
    }
    void thePinIsTheClientsByWhatItSet()
    {
        QFETCH(QStringList, change);
        QFETCH(int, repins);
        QSettings().clear();
        TestHostRoutes hostRoutes;
        ConnectionPins pins(hostRoutes);
        pins.pin(SERVER);
        SystemOuterNetworkWatcher watcher(system());
        int restarts = 0;
        int pinsLost = 0;
        int toldAtOnce = 0;
        // As the connection answers: a pin lost pinned again alone, any other report a restart.
        connect(&watcher, &OuterNetworkWatcher::changed, this, [&](const OuterNetworkChange &told) {
            if (told.kind() != OuterNetworkChange::Kind::PinLost) {
                ++restarts;
                return;
            }
            ++pinsLost;
            // Before the look that waits for the notices to settle.
            toldAtOnce += watcher.hasLookPending() ? 1 : 0;
            pins.pinAgain(told.now());
        });
        watcher.start();
        QVERIFY(ip(change));
        QTRY_COMPARE_WITH_TIMEOUT(pinsLost, repins, 5000);
        QTRY_COMPARE(routeToTheServer(), QString("via 192.0.2.1 dev orvout0"));
        QVERIFY(ip({PIN_GONE}));
        QTRY_COMPARE_WITH_TIMEOUT(pinsLost, repins + 1, 5000);
        QTRY_COMPARE(routeToTheServer(), QString("via 192.0.2.1 dev orvout0"));
        QTRY_VERIFY(!watcher.hasLookPending());
        QCOMPARE(restarts, 0);
        QCOMPARE(pinsLost, repins + 1);
        QCOMPARE(toldAtOnce, pinsLost);
    }

    // The network is as it was by the look, but the kernel dropped every
    // route over the link meanwhile, the pin among them, without a notice of
    // their own: a link down and back is a change of the way; the address
    // gone and back (a DHCP client renewing the same address and gateway)
    // only cost the pin.
    void tellsWhatABurstShowedMeanwhile_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("burst");
        QTest::addColumn<int>("kind");
        QTest::newRow("the link down and back") << QStringList()
                                                << QStringList {"link set orvout0 down", "link set orvout0 up",
                                                                "route replace default via 192.0.2.1 dev orvout0"}
                                                << int(OuterNetworkChange::Kind::WayChanged);
        QTest::newRow("a renewal of the same address and gateway")
            << QStringList()
            << QStringList {"addr del 192.0.2.2/24 dev orvout0", "addr add 192.0.2.2/24 dev orvout0",
                            "route replace default via 192.0.2.1 dev orvout0"}
            << int(OuterNetworkChange::Kind::PinLost);
        // A second uplink, its default route as good: the first's route,
        // back after the renewal, comes after it in the table.
        QTest::newRow("a renewal on the first of two uplinks alike")
            << QStringList {"link add orvside0 type veth peer name orvside1", "link set orvside1 up",
                            "link set orvside0 up", "addr add 203.0.113.2/24 dev orvside0",
                            "route append default via 203.0.113.1 dev orvside0"}
            << QStringList {"addr del 192.0.2.2/24 dev orvout0", "addr add 192.0.2.2/24 dev orvout0",
                            "route append default via 192.0.2.1 dev orvout0"}
            << int(OuterNetworkChange::Kind::PinLost);
    }
    void tellsWhatABurstShowedMeanwhile()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, burst);
        QFETCH(int, kind);
        QVERIFY(before.isEmpty() || ip(before));
        SystemOuterNetworkWatcher watcher(system());
        QSignalSpy reports(&watcher, &OuterNetworkWatcher::changed);
        watcher.start();
        QVERIFY(ipBatch(burst));
        const OuterNetworkChange told = report(reports, 0);
        QVERIFY2(int(told.kind()) == kind, qPrintable(told.toString()));
        QVERIFY(told.now().isUsable());
        QCOMPARE(told.now().ways().value(0).gateway(), QHostAddress("192.0.2.1"));
        QCOMPARE(told.now().lostPins(), QList<QHostAddress> {SERVER});
    }

    // The client's own changes around its tunnel (the tunnel's device with
    // its address, the split routes through it, a black hole, a host route
    // to another server), and changes beside the way (a second address on
    // the outer interface, an unrelated route, the link's MTU, an IPv6
    // address): none is told. The pin deleted after them is told first.
    void leavesWhatIsNotTheWayUntold()
    {
        SystemOuterNetworkWatcher watcher(system());
        QSignalSpy reports(&watcher, &OuterNetworkWatcher::changed);
        watcher.start();
        QVERIFY(ip({"link add orvtun0 type veth peer name orvtun1", "addr add 10.8.0.2/24 dev orvtun0",
                    "link set orvtun1 up", "link set orvtun0 up", "route add 0.0.0.0/2 via 10.8.0.1",
                    "route add 64.0.0.0/2 via 10.8.0.1", "route add blackhole 0.0.0.0/1",
                    "route add 203.0.113.80 via 192.0.2.1", "route del 203.0.113.80", "link set orvtun0 down",
                    "addr add 192.0.2.3/24 dev orvout0", "addr add 192.0.2.50/32 dev orvout0",
                    "addr del 192.0.2.3/24 dev orvout0", "route add 10.99.0.0/16 via 192.0.2.1",
                    "link set orvout0 mtu 1400", "addr add 2001:db8:7::2/64 dev orvout0", PIN_GONE}));
        QCOMPARE(int(report(reports, 0).kind()), int(OuterNetworkChange::Kind::PinLost));
        QCOMPARE(reports.size(), 1);
    }

    void stoppedWatcherTellsNothing()
    {
        SystemOuterNetworkWatcher watcher(system());
        QSignalSpy reports(&watcher, &OuterNetworkWatcher::changed);
        watcher.start();
        watcher.stop();
        QVERIFY(ip({"route replace default via 192.0.2.9 dev orvout0"}));
        // A second watcher, started after, sees its own change told: the
        // first had the same time to tell one.
        SystemOuterNetworkWatcher later(system());
        QSignalSpy laterReports(&later, &OuterNetworkWatcher::changed);
        later.start();
        QVERIFY(ip({PIN_GONE}));
        QVERIFY(laterReports.wait(10000));
        QCOMPARE(reports.size(), 0);
    }

    // The system's own filter: a route notice reaches the client only for
    // a unicast route of the main table to the default or to a network that
    // holds a watched host.
    void theSystemQueuesOnlyTheRouteNoticesWatched()
    {
        const int notices = NetworkNotices::open();
        QVERIFY(notices >= 0);
        const auto closing = qScopeGuard([notices] { NetworkNotices::close(notices); });
        QVERIFY(NetworkNotices::watch(notices, {SERVER.toIPv4Address()}));
        QVERIFY(ip({"route add 10.99.0.0/16 via 192.0.2.1", "route add 198.51.100.0/24 via 192.0.2.1",
                    "route add default via 192.0.2.1 table 100", "route add 198.51.0.0/16 via 192.0.2.1 table 100",
                    "route add blackhole 198.51.100.0/25", "route add 198.51.100.4 via 192.0.2.1",
                    "route add 0.0.0.0/1 via 192.0.2.1", "route add 128.0.0.0/1 via 192.0.2.1",
                    "route add default via 192.0.2.1 metric 50", PIN_GONE, "route del 198.51.100.0/24"}));
        const std::vector<NetworkNotices::Route> expected {route("198.51.100.0/24"), route("128.0.0.0/1"),
                                                           route("0.0.0.0/0"), route("198.51.100.3/32"),
                                                           route("198.51.100.0/24")};
        QVERIFY(routeNotices(notices) == expected);
        // Without a host, the default routes alone.
        QVERIFY(NetworkNotices::watch(notices, {}));
        QVERIFY(ip({"route add 198.51.100.0/24 via 192.0.2.1", "route del default via 192.0.2.1 metric 50"}));
        QVERIFY(routeNotices(notices) == std::vector<NetworkNotices::Route> {route("0.0.0.0/0")});
        QVERIFY(
            ip({"route del 10.99.0.0/16", "route del 198.51.100.0/24", "route del blackhole 198.51.100.0/25",
                "route del 198.51.100.4", "route del 0.0.0.0/1", "route del 128.0.0.0/1", "route flush table 100"}));
    }

    // Link and address notices name their interface; a link that stopped
    // carrying reads as not running.
    void linkAndAddressNoticesNameTheirInterface()
    {
        const int notices = NetworkNotices::open();
        QVERIFY(notices >= 0);
        const auto closing = qScopeGuard([notices] { NetworkNotices::close(notices); });
        const unsigned outer = if_nametoindex("orvout0");
        QVERIFY(ip({"addr add 192.0.2.3/24 dev orvout0", "link set orvout1 down"}));
        std::vector<unsigned> addresses;
        bool stopped = false;
        // The kernel tells a link's carrier a moment after the change.
        QTRY_VERIFY([&] {
            const NetworkNotices::Pending pending = NetworkNotices::read(notices);
            addresses.insert(addresses.end(), pending.addresses.cbegin(), pending.addresses.cend());
            stopped = stopped || std::any_of(pending.links.cbegin(), pending.links.cend(), [outer](const auto &link) {
                          return link.index == outer && !link.running;
                      });
            return stopped;
        }());
        QVERIFY(std::find(addresses.cbegin(), addresses.cend(), outer) != addresses.cend());
        QVERIFY(ip({"addr del 192.0.2.3/24 dev orvout0"}));
    }

    // Thousands of route changes at once: those not watched (other networks,
    // another table, black holes) never reach the client's buffer; those
    // watched overrun it, and that is told.
    void aFloodOfWatchedNoticesIsToldAsAnOverrun()
    {
        const int notices = NetworkNotices::open();
        QVERIFY(notices >= 0);
        const auto closing = qScopeGuard([notices] { NetworkNotices::close(notices); });
        QVERIFY(NetworkNotices::watch(notices, {SERVER.toIPv4Address()}));
        // Of each kind, more than the largest buffer the client asks for holds.
        constexpr int Routes = 24000;
        QStringList unrelated;
        for (int i = 0; i < Routes; ++i)
            unrelated << QString("route add 10.%1.%2.0/24 via 192.0.2.1").arg(i / 256).arg(i % 256);
        unrelated << routesToTheServersNetworks("route add %1 via 192.0.2.1 table 100", Routes)
                  << routesToTheServersNetworks("route add blackhole %1", Routes);
        QVERIFY(ipBatch(unrelated));
        QVERIFY(!NetworkNotices::read(notices).overrun);
        QVERIFY(ip({"route flush type blackhole"}));
        QVERIFY(ipBatch(routesToTheServersNetworks("route add %1 via 192.0.2.1", Routes)));
        QVERIFY(NetworkNotices::read(notices).overrun);
        QVERIFY(ip({"route flush root 10.0.0.0/8", "route flush root 198.0.0.0/8", "route flush table 100"}));
    }

private:
    // `count` commands of `form`, its %1 a network that holds the server
    // (/9 to /31), each network many times over with another metric: the
    // kernel keeps a network's routes in a list, and one list of them all
    // would take minutes.
    static QStringList routesToTheServersNetworks(const QString &form, int count)
    {
        constexpr int Networks = 23;
        QStringList lines;
        for (int i = 0; i < count; ++i) {
            const int prefix = 9 + i % Networks;
            const QHostAddress network(SERVER.toIPv4Address() & ~quint32(0) << (32 - prefix));
            lines << form.arg(QString("%1/%2").arg(network.toString()).arg(prefix))
                         + QString(" metric %1").arg(1 + i / Networks);
        }
        return lines;
    }
};

QTEST_GUILESS_MAIN(TestOuterNetworkWatcher)
#include "tst_outernetworkwatcher.moc"
