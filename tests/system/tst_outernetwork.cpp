#include "system/ClockGapWatch.h"
#include "system/OuterNetwork.h"

#include <QSignalSpy>
#include <QTest>

namespace {

Route4Entry defaultRoute(const QString &iface, const QString &gateway)
{
    return Route4Entry(iface, QHostAddress("0.0.0.0"), 0, QHostAddress(gateway), 1);
}

OuterNetwork::LinkReader links(bool up, const QStringList &addresses)
{
    return [up, addresses](const QString &) {
        OuterNetwork::Link link;
        link.up = up;
        for (const QString &address : addresses)
            link.addresses << QHostAddress(address);
        return link;
    };
}

} // namespace

// The network outside the tunnel as the client compares it from one look to
// the next, and the clock that tells a sleep.
class TestOuterNetwork : public QObject
{
    Q_OBJECT

private slots:
    void readsTheFirstDefaultRoutesInterface()
    {
        QString asked;
        const OuterNetwork network =
            OuterNetwork::of({defaultRoute("en1", "192.0.2.1"), defaultRoute("en0", "203.0.113.1")}, "en0",
                             [&asked](const QString &interface) {
                                 asked = interface;
                                 return links(true, {"192.0.2.2"})(interface);
                             });
        QCOMPARE(asked, QString("en1"));
        QCOMPARE(network.interface(), QString("en1"));
        QCOMPARE(network.gateway(), QHostAddress("192.0.2.1"));
        QVERIFY(network.isUsable());
    }

    // Without a default route the interface that had it last is still the
    // one watched: its link and addresses tell when it comes back.
    void withoutDefaultRouteTheLastInterfaceIsRead()
    {
        QString asked;
        const OuterNetwork network = OuterNetwork::of({}, "en0", [&asked](const QString &interface) {
            asked = interface;
            return links(true, {"192.0.2.2"})(interface);
        });
        QCOMPARE(asked, QString("en0"));
        QCOMPARE(network.interface(), QString("en0"));
        QVERIFY(network.gateway().isNull());
        QVERIFY(!network.isUsable());
        QVERIFY(!OuterNetwork::of({}, QString(), links(true, {})).isUsable());
    }

    void changes_data()
    {
        QTest::addColumn<OuterNetwork>("other");
        QTest::addColumn<bool>("same");
        const QList<Route4Entry> routes {defaultRoute("en0", "192.0.2.1")};
        QTest::newRow("the same, addresses in another order")
            << OuterNetwork::of(routes, "en0", links(true, {"192.0.2.3", "192.0.2.2"})) << true;
        QTest::newRow("another gateway") << OuterNetwork::of({defaultRoute("en0", "192.0.2.9")}, "en0",
                                                             links(true, {"192.0.2.2", "192.0.2.3"}))
                                         << false;
        QTest::newRow("another interface")
            << OuterNetwork::of({defaultRoute("en1", "192.0.2.1")}, "en0", links(true, {"192.0.2.2", "192.0.2.3"}))
            << false;
        QTest::newRow("the link down, the routes still there")
            << OuterNetwork::of(routes, "en0", links(false, {"192.0.2.2", "192.0.2.3"})) << false;
        QTest::newRow("an address gone") << OuterNetwork::of(routes, "en0", links(true, {"192.0.2.2"})) << false;
        QTest::newRow("no default route")
            << OuterNetwork::of({}, "en0", links(true, {"192.0.2.2", "192.0.2.3"})) << false;
    }
    void changes()
    {
        QFETCH(OuterNetwork, other);
        QFETCH(bool, same);
        const OuterNetwork network =
            OuterNetwork::of({defaultRoute("en0", "192.0.2.1")}, "en0", links(true, {"192.0.2.2", "192.0.2.3"}));
        QCOMPARE(network == other, same);
        QCOMPARE(network != other, !same);
    }

    void clockGaps_data()
    {
        QTest::addColumn<qint64>("steadyStep");
        QTest::addColumn<qint64>("wallStep");
        QTest::addColumn<bool>("gap");
        QTest::newRow("on time") << qint64(1000) << qint64(1000) << false;
        QTest::newRow("a busy event loop, 4 s late") << qint64(5000) << qint64(5000) << false;
        QTest::newRow("a stopped process") << qint64(9000) << qint64(9000) << true;
        // The steady clock stands still while the machine sleeps.
        QTest::newRow("a sleeping machine") << qint64(1000) << qint64(150000) << true;
        QTest::newRow("the wall clock set back") << qint64(1000) << qint64(-3600000) << false;
    }
    void clockGaps()
    {
        QFETCH(qint64, steadyStep);
        QFETCH(qint64, wallStep);
        QFETCH(bool, gap);
        qint64 steady = 50000;
        qint64 wall = 1700000000000;
        ClockGapWatch watch({[&steady] { return steady; }, [&wall] { return wall; }});
        QSignalSpy gaps(&watch, &ClockGapWatch::gap);
        watch.start();
        steady += 1000;
        wall += 1000;
        watch.tick();
        steady += steadyStep;
        wall += wallStep;
        watch.tick();
        QCOMPARE(gaps.size(), gap ? 1 : 0);
        if (gap)
            QCOMPARE(gaps.first().first().toLongLong(), qMax(steadyStep, wallStep));
        // The next tick on time is no gap again.
        steady += 1000;
        wall += 1000;
        watch.tick();
        QCOMPARE(gaps.size(), gap ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestOuterNetwork)
#include "tst_outernetwork.moc"
