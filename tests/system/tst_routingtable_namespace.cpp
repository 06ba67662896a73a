/*
 * Builds real links, addresses and routes with the ip tool inside a private network namespace,
 * then checks what the system layer reads back from the kernel. The IPv4 checks use
 * RoutingTableIPv4 directly. The IPv6 check runs the bundle's route program through
 * Ipv6DefaultGateway::query. The default route added in findsDefaultGatewayAndMetric is not
 * removed there, so it stays in the namespace for the test that follows.
 */
#include "NetnsSandbox.h"
#include "system/Ipv6DefaultGateway.h"
#include "system/RoutingTableIPv4.h"

#include <QScopeGuard>
#include <QTest>

// The real kernel table, read through the platform's route dump, inside a
// network namespace of the test's own.
class TestRoutingTableNamespace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { NETNS_SANDBOX_OR_SKIP(); }

    void emptyNamespaceHasNoDefaultRoute()
    {
        // This only holds if no earlier test in this namespace added a default route, so this
        // check runs first.
        Routes4 routes = RoutingTableIPv4().getRoutes4();
        routes.retainDefaultRoutes();
        QVERIFY(!routes.containsDefaultRoute());
    }

    void findsDefaultGatewayAndMetric()
    {
        // A veth pair gives orvtst0 a peer, so the link can come up and carry an address and
        // routes.
        QVERIFY(NetnsSandbox::ip("link add orvtst0 type veth peer name orvtst1"));
        QVERIFY(NetnsSandbox::ip("addr add 10.231.0.2/24 dev orvtst0"));
        QVERIFY(NetnsSandbox::ip("link set orvtst0 up"));
        QVERIFY(NetnsSandbox::ip("link set orvtst1 up"));
        // The metric 300 route is added first, so the sort further down has to reorder the two
        // entries.
        QVERIFY(NetnsSandbox::ip("route add default via 10.231.0.9 dev orvtst0 metric 300"));
        QVERIFY(NetnsSandbox::ip("route add default via 10.231.0.1 dev orvtst0 metric 100"));

        const RoutingTableIPv4 table;
        const Routes4 all = table.getRoutes4();
        // The mask 0xffffff00 is the /24 of the address added above. The kernel derives this
        // connected network route from that address, and the route has no gateway.
        const Route4Entry network("orvtst0", QHostAddress("10.231.0.0"), 0xffffff00, QHostAddress(), 1);
        QVERIFY(all.entries().contains(network));

        Routes4 defaults = all;
        defaults.retainDefaultRoutes();
        defaults.sortByMetric();
        QCOMPARE(defaults.entries().size(), 2);
        QCOMPARE(defaults.getFirstRoute(),
                 Route4Entry("orvtst0", QHostAddress("0.0.0.0"), 0, QHostAddress("10.231.0.1"), 1));
        QCOMPARE(defaults.entries().at(1),
                 Route4Entry("orvtst0", QHostAddress("0.0.0.0"), 0, QHostAddress("10.231.0.9"), 2));
    }

    void ipv6DefaultGatewayFromTheRouteProgram_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("gateway");
        // An empty route means nothing is added, and a null gateway is compared as an empty
        // string.
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("global") << "default via fd00:231::1 dev orvtst2"
                                << "fd00:231::1";
        // A link-local router is only meaningful on its link, so the expected text carries the
        // scope "%orvtst2".
        QTest::newRow("the link's router") << "default via fe80::1 dev orvtst2"
                                           << "fe80::1%orvtst2";
    }
    // What the system layer routes an IPv6 server through, as the platform's
    // route program reports the kernel's table.
    void ipv6DefaultGatewayFromTheRouteProgram()
    {
        QFETCH(QString, route);
        QFETCH(QString, gateway);
        QVERIFY(NetnsSandbox::ip("link add orvtst2 type veth peer name orvtst3"));
        // The guard deletes orvtst2 on every exit, including a failed QVERIFY. That lets the next
        // data row create it again, and deleting one end of a veth pair removes its peer too.
        const auto remove = qScopeGuard([] { NetnsSandbox::ip("link del orvtst2"); });
        // With nodad, the address skips duplicate address detection and is usable at once for the
        // route added below.
        QVERIFY(NetnsSandbox::ip("-6 addr add fd00:231::2/64 dev orvtst2 nodad"));
        QVERIFY(NetnsSandbox::ip("link set orvtst2 up"));
        QVERIFY(NetnsSandbox::ip("link set orvtst3 up"));
        if (!route.isEmpty())
            QVERIFY(NetnsSandbox::ip("-6 route add " + route));
        const QHostAddress found = Ipv6DefaultGateway::query(ORVAL_BUNDLE_DIR "/Platform/bin/route");
        QCOMPARE(found.isNull() ? QString() : found.toString(), gateway);
    }
};

QTEST_GUILESS_MAIN(TestRoutingTableNamespace)
#include "tst_routingtable_namespace.moc"
