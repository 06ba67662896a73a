#include "NetnsSandbox.h"
#include "system/SystemOuterNetworkWatcher.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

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

// An address added to the outer interface: a change the watcher must report,
// made after what a test looks at, so that a report of that would show first.
const QString SENTINEL = QStringLiteral("addr add 192.0.2.77/24 dev orvout0");

} // namespace

// The system's watcher of the network outside the tunnel, in a network
// namespace of the test's own with a link as the outer network (orvout0, its
// far end orvout1): what it reports, and what of the client's own doings it
// leaves unreported.
class TestOuterNetworkWatcher : public QObject
{
    Q_OBJECT

    // Waits for the next report; its network, or a default one after the time-out.
    static OuterNetwork nextReport(QSignalSpy &reports, int index)
    {
        if (reports.size() <= index && !reports.wait(10000))
            return OuterNetwork();
        return reports.at(index).first().value<OuterNetwork>();
    }

private slots:
    void initTestCase()
    {
        NETNS_SANDBOX_OR_SKIP();
        qRegisterMetaType<OuterNetwork>();
        QVERIFY(ip({"link add orvout0 type veth peer name orvout1"}));
    }

    void init()
    {
        NetnsSandbox::ip("link del orvtun0");
        NetnsSandbox::ip("route del blackhole 0.0.0.0/1");
        QVERIFY(ip({"link set orvout1 up", "link set orvout0 up", "addr flush dev orvout0",
                    "addr add 192.0.2.2/24 dev orvout0", "route replace default via 192.0.2.1 dev orvout0"}));
    }

    void reportsChangesOfTheOuterNetwork_data()
    {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("gateway");
        QTest::newRow("another gateway") << QStringList {"route replace default via 192.0.2.9 dev orvout0"} << true
                                         << "192.0.2.9";
        QTest::newRow("the link down") << QStringList {"link set orvout0 down"} << false << QString();
        // The route stays while the far end is gone; the link is not running.
        QTest::newRow("the far end down") << QStringList {"link set orvout1 down"} << false << "192.0.2.1";
        QTest::newRow("an address added") << QStringList {"addr add 192.0.2.3/24 dev orvout0"} << true << "192.0.2.1";
        // A burst of changes, reported once, as the network it ends on.
        QTest::newRow("a move to another network")
            << QStringList {"addr flush dev orvout0", "addr add 203.0.113.2/24 dev orvout0",
                            "route add default via 203.0.113.1 dev orvout0"}
            << true << "203.0.113.1";
    }
    void reportsChangesOfTheOuterNetwork()
    {
        QFETCH(QStringList, change);
        QFETCH(bool, usable);
        QFETCH(QString, gateway);
        SystemOuterNetworkWatcher watcher;
        QSignalSpy reports(&watcher, &OuterNetworkWatcher::changed);
        watcher.start();
        QVERIFY(ip(change));
        const OuterNetwork reported = nextReport(reports, 0);
        QCOMPARE(reported.interface(), QString("orvout0"));
        QCOMPARE(reported.isUsable(), usable);
        QCOMPARE(reported.gateway().toString(), gateway);
        QCOMPARE(reports.first().at(1).toBool(), false);
        QVERIFY(ip({SENTINEL}));
        QVERIFY(!(nextReport(reports, 1) == reported));
        QCOMPARE(reports.size(), 2);
    }

    // The network is back as it was within one burst: its address went and
    // came back (a DHCP client starting over), and the kernel dropped every
    // route through it, the host routes the client pinned among them. The
    // look after the burst finds nothing changed; a look within it did.
    void reportsANetworkBackAsItWasWithinTheBurst()
    {
        QVERIFY(ip({"route add 198.51.100.3 via 192.0.2.1"}));
        QTemporaryFile restart;
        QVERIFY(restart.open());
        restart.write("addr del 192.0.2.2/24 dev orvout0\naddr add 192.0.2.2/24 dev orvout0\n"
                      "route replace default via 192.0.2.1 dev orvout0\n");
        restart.close();
        SystemOuterNetworkWatcher watcher;
        QSignalSpy reports(&watcher, &OuterNetworkWatcher::changed);
        watcher.start();
        QVERIFY(ip({"-batch " + restart.fileName()}));
        QVERIFY2(!reports.isEmpty() || reports.wait(10000), "nothing reported");
        const OuterNetwork reported = nextReport(reports, 0);
        QVERIFY(reported.isUsable());
        QCOMPARE(reported.gateway(), QHostAddress("192.0.2.1"));
        QProcess routes;
        routes.start("ip", {"-4", "route", "show", "198.51.100.3"});
        QVERIFY(routes.waitForFinished(10000));
        QCOMPARE(routes.readAll(), QByteArray());
    }

    // The client's own changes around its tunnel: the tunnel's device with its
    // address, the split routes through it, a black hole, a host route to the
    // server through the gateway. None is the outer network's.
    void leavesTheClientsOwnChangesUnreported()
    {
        SystemOuterNetworkWatcher watcher;
        QSignalSpy reports(&watcher, &OuterNetworkWatcher::changed);
        QSignalSpy settled(&watcher, &SystemOuterNetworkWatcher::settled);
        watcher.start();
        QVERIFY(ip({"link add orvtun0 type veth peer name orvtun1", "addr add 10.8.0.2/24 dev orvtun0",
                    "link set orvtun1 up", "link set orvtun0 up", "route add 0.0.0.0/2 via 10.8.0.1",
                    "route add 64.0.0.0/2 via 10.8.0.1", "route add blackhole 0.0.0.0/1",
                    "route add 198.51.100.3 via 192.0.2.1", "route del 198.51.100.3", "link set orvtun0 down"}));
        // Looked at, and found no change of the network outside.
        QVERIFY(settled.wait(10000));
        QCOMPARE(reports.size(), 0);
        QVERIFY(ip({SENTINEL}));
        const OuterNetwork reported = nextReport(reports, 0);
        QCOMPARE(reported.gateway(), QHostAddress("192.0.2.1"));
        QVERIFY(reported.isUsable());
        QCOMPARE(reports.size(), 1);
    }

    void stoppedWatcherReportsNothing()
    {
        SystemOuterNetworkWatcher watcher;
        QSignalSpy reports(&watcher, &OuterNetworkWatcher::changed);
        watcher.start();
        watcher.stop();
        QVERIFY(ip({"route replace default via 192.0.2.9 dev orvout0"}));
        // A second watcher, started after, sees its own change reported: the
        // first had the same time to report one.
        SystemOuterNetworkWatcher later;
        QSignalSpy laterReports(&later, &OuterNetworkWatcher::changed);
        later.start();
        QVERIFY(ip({SENTINEL}));
        QVERIFY(laterReports.wait(10000));
        QCOMPARE(reports.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOuterNetworkWatcher)
#include "tst_outernetworkwatcher.moc"
