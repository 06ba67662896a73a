#include "system/RoutingTableIPv4Exception.h"
#include "system/SystemOuterNetworkWatcher.h"

#include <QMap>
#include <QQueue>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

Q_DECLARE_METATYPE(NetworkNotices::Pending)
Q_DECLARE_METATYPE(Route4Entry)

namespace {

Route4Entry route(const QString &network, const QString &gateway, const QString &interface)
{
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(network);
    const quint32 mask = subnet.second == 0 ? 0 : ~quint32(0) << (32 - subnet.second);
    return Route4Entry(interface, subnet.first, mask, QHostAddress(gateway), 1);
}

NetworkNotices::Route routeNotice(const QString &network)
{
    const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(network);
    return {subnet.first.toIPv4Address(), subnet.second};
}

const QHostAddress SERVER("198.51.100.3");
// The outer interface en0 (index 4), its gateway, and a second interface (index 5).
constexpr unsigned EN0 = 4;
constexpr unsigned EN1 = 5;
const Route4Entry DEFAULT = route("0.0.0.0/0", "192.0.2.1", "en0");
const Route4Entry PIN = route("198.51.100.3/32", "192.0.2.1", "en0");

// A source of descriptors that turn readable when the test says, and of what
// reading them gives.
template<typename Item>
struct FakeSource
{
    int ends[2] = {-1, -1};
    QQueue<Item> pending;

    int open()
    {
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
            return -1;
        return ends[0];
    }
    Item read()
    {
        char bytes[16];
        while (::read(ends[0], bytes, sizeof bytes) > 0) {
        }
        return pending.isEmpty() ? Item() : pending.dequeue();
    }
    void close()
    {
        ::close(ends[0]);
        ::close(ends[1]);
        ends[0] = ends[1] = -1;
    }
    bool isOpen() const { return ends[0] >= 0; }
    // Makes `item` pending and waits until the watcher took it.
    bool tell(const Item &item)
    {
        pending.enqueue(item);
        if (::write(ends[1], "n", 1) != 1)
            return false;
        return QTest::qWaitFor([this] { return pending.isEmpty(); });
    }
};

// The system as the watcher sees it, every answer the test's: the routing
// table and the links, the notices, a wake, the clocks.
struct FakeSystem
{
    QList<QHostAddress> hosts {SERVER};
    QList<Route4Entry> routes {DEFAULT, PIN};
    QMap<QString, ServerWay::Link> links {{"en0", {EN0, true, {}}}, {"en1", {EN1, true, {}}}};
    int tableReads = 0;
    std::vector<std::uint32_t> watched;
    FakeSource<NetworkNotices::Pending> notices;
    FakeSource<bool> wakes;
    qint64 steady = 100000;
    qint64 slept = 0;

    SystemOuterNetworkWatcher::System system()
    {
        return {[this] { return hosts; },
                [this] {
                    ++tableReads;
                    return routes;
                },
                [this](const QString &interface) { return links.value(interface); },
                {[this] { return notices.open(); },
                 [this](int, const std::vector<std::uint32_t> &hosts) {
                     watched = hosts;
                     return true;
                 },
                 [this](int) { return notices.read(); }, [this](int) { notices.close(); }},
                {[this] { return wakes.open(); },
                 [this](int) {
                     wakes.read();
                     return true;
                 },
                 [this](int) { wakes.close(); }},
                [this] { return steady; },
                [this] { return slept; }};
    }
};

NetworkNotices::Pending routeChanged(const QString &network)
{
    NetworkNotices::Pending pending;
    pending.routes.push_back(routeNotice(network));
    return pending;
}

} // namespace

// The system's watcher of the network outside the tunnel against a system of
// the test's own: which notices it looks at the network for, when, and what
// it tells of what it finds.
class TestOuterNetworkWatcherFakes : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        FakeSystem fake;
        SystemOuterNetworkWatcher watcher {fake.system()};
        QSignalSpy reports {&watcher, &OuterNetworkWatcher::changed};

        Fixture()
        {
            watcher.start();
            fake.tableReads = 0;
        }
        OuterNetworkChange report(int index) const { return reports.at(index).first().value<OuterNetworkChange>(); }
        // Lets the steady clock run past any look due.
        bool settle()
        {
            fake.steady += SystemOuterNetworkWatcher::MAX_SETTLE_MS;
            return QTest::qWaitFor([this] { return !watcher.hasLookPending(); });
        }
    };

private slots:
    void initTestCase() { qRegisterMetaType<OuterNetworkChange>(); }

    // Notices of a way, each a moment after the last: once they made a way
    // to the server other than the last look's, the look is at once; while
    // they leave no way, or the way as it was, it waits until the burst was
    // quiet for the settling time, whatever the test's own pace.
    void looksOnceTheNoticesMadeAWayOrTheBurstSettled_data()
    {
        QTest::addColumn<QList<Route4Entry>>("routes");
        QTest::addColumn<int>("atOnce");
        QTest::addColumn<int>("settled");
        const int nothing = -1;
        // The connection pins the server again through the new way at once.
        QTest::newRow("another gateway") << QList<Route4Entry> {route("0.0.0.0/0", "192.0.2.9", "en0"),
                                                                route("198.51.100.3/32", "192.0.2.9", "en0")}
                                         << int(OuterNetworkChange::Kind::WayChanged) << nothing;
        QTest::newRow("another interface")
            << QList<Route4Entry> {route("0.0.0.0/0", "192.0.2.1", "en1"), route("198.51.100.3/32", "192.0.2.1", "en1")}
            << int(OuterNetworkChange::Kind::WayChanged) << nothing;
        QTest::newRow("no way") << QList<Route4Entry> {} << nothing << int(OuterNetworkChange::Kind::Unusable);
        QTest::newRow("the way as it was, the pin gone")
            << QList<Route4Entry> {DEFAULT} << nothing << int(OuterNetworkChange::Kind::PinLost);
        QTest::newRow("the way as it was") << QList<Route4Entry> {DEFAULT, PIN} << nothing << nothing;
    }
    void looksOnceTheNoticesMadeAWayOrTheBurstSettled()
    {
        QFETCH(QList<Route4Entry>, routes);
        QFETCH(int, atOnce);
        QFETCH(int, settled);
        Fixture f;
        f.fake.routes = routes;
        for (int notice = 0; notice < 3; ++notice) {
            QVERIFY(f.fake.notices.tell(routeChanged("0.0.0.0/0")));
            QCOMPARE(f.reports.size(), atOnce < 0 ? 0 : 1);
            // Those after the one looked at settle: the way they leave is the look's.
            QCOMPARE(f.watcher.hasLookPending(), atOnce < 0 || notice > 0);
            f.fake.steady += SystemOuterNetworkWatcher::SETTLE_MS - 1;
        }
        if (atOnce >= 0) {
            QCOMPARE(int(f.report(0).kind()), atOnce);
            QCOMPARE(f.report(0).now().ways().value(0).gateway(), routes.first().gateway);
        }
        QTest::qWait(20);
        QCOMPARE(f.reports.size(), atOnce < 0 ? 0 : 1);
        f.fake.steady += 1;
        QTRY_VERIFY(!f.watcher.hasLookPending());
        QTest::qWait(20);
        QCOMPARE(f.reports.size(), (atOnce < 0 ? 0 : 1) + (settled < 0 ? 0 : 1));
        if (settled >= 0)
            QCOMPARE(int(f.report(f.reports.size() - 1).kind()), settled);
    }

    // Notices that never stop and leave no way: the look comes MAX_SETTLE_MS after the first.
    void aBurstThatNeverSettlesIsLookedAtAfterTheLongestWait()
    {
        Fixture f;
        f.fake.routes = {};
        const qint64 first = f.fake.steady;
        for (qint64 at = first; at < first + SystemOuterNetworkWatcher::MAX_SETTLE_MS;
             at += SystemOuterNetworkWatcher::SETTLE_MS / 2) {
            f.fake.steady = at;
            QVERIFY(f.fake.notices.tell(routeChanged("0.0.0.0/0")));
            QCOMPARE(f.reports.size(), 0);
        }
        f.fake.steady = first + SystemOuterNetworkWatcher::MAX_SETTLE_MS;
        QTRY_COMPARE(f.reports.size(), 1);
        QCOMPARE(f.report(0).kind(), OuterNetworkChange::Kind::Unusable);
        QVERIFY(!f.watcher.hasLookPending());
    }

    // What the notice names decides: only what may touch the way to a pinned
    // host (its routes, the way's link and addresses) asks for a look, and
    // so for a read of the network; the pin's own, a look at the pins at
    // once besides.
    void onlyNoticesThatMayConcernAWayCostALook_data()
    {
        QTest::addColumn<NetworkNotices::Pending>("notice");
        QTest::addColumn<bool>("looks");
        const auto link = [](unsigned index, bool running) {
            NetworkNotices::Pending pending;
            pending.links.push_back({index, running});
            return pending;
        };
        const auto addresses = [](unsigned index) {
            NetworkNotices::Pending pending;
            pending.addresses.push_back(index);
            return pending;
        };
        NetworkNotices::Pending overrun;
        overrun.overrun = true;
        QTest::newRow("a route to another network") << routeChanged("10.99.0.0/16") << false;
        QTest::newRow("a route to another host") << routeChanged("198.51.100.4/32") << false;
        // Never taken while the pin holds, nor by the pins.
        QTest::newRow("a route to the server's network") << routeChanged("198.51.100.0/24") << false;
        // The client's own, holding the server as they do every address.
        QTest::newRow("a split route into the tunnel") << routeChanged("192.0.0.0/2") << false;
        QTest::newRow("a half of the address space") << routeChanged("128.0.0.0/1") << false;
        QTest::newRow("another interface's link") << link(EN1, false) << false;
        QTest::newRow("another interface's addresses") << addresses(EN1) << false;
        QTest::newRow("nothing the client watches") << NetworkNotices::Pending() << false;
        QTest::newRow("a default route") << routeChanged("0.0.0.0/0") << true;
        QTest::newRow("the pin") << routeChanged("198.51.100.3/32") << true;
        QTest::newRow("the way's link down") << link(EN0, false) << true;
        QTest::newRow("the way's link") << link(EN0, true) << true;
        QTest::newRow("the way's addresses") << addresses(EN0) << true;
        QTest::newRow("notices lost") << overrun << true;
    }
    void onlyNoticesThatMayConcernAWayCostALook()
    {
        QFETCH(NetworkNotices::Pending, notice);
        QFETCH(bool, looks);
        Fixture f;
        QVERIFY(f.fake.notices.tell(notice));
        QVERIFY(f.settle());
        QCOMPARE(f.fake.tableReads > 0, looks);
    }

    // A notice of a way reads the network once: the notices of the pin
    // that follow it in the same burst (another program deleting the route
    // again and again) cost no more reads than they do alone.
    void aWaysNoticeReadsTheNetworkOnce()
    {
        Fixture alone;
        QVERIFY(alone.fake.notices.tell(routeChanged("198.51.100.3/32")));
        const int pinsOwn = alone.fake.tableReads;
        Fixture f;
        QVERIFY(f.fake.notices.tell(routeChanged("0.0.0.0/0")));
        for (int notice = 1; notice <= 5; ++notice) {
            const int before = f.fake.tableReads;
            QVERIFY(f.fake.notices.tell(routeChanged("198.51.100.3/32")));
            const int reads = f.fake.tableReads - before;
            QVERIFY2(reads <= pinsOwn, qPrintable(QString("%1 reads, %2 alone").arg(reads).arg(pinsOwn)));
        }
    }

    // A notice of the server's own route has the pins looked at at once,
    // before the burst settled: a pin gone or put through another gateway
    // while the way stays is told then; a changed way waits for the burst.
    void aLostPinIsToldAtOnce_data()
    {
        QTest::addColumn<QList<Route4Entry>>("routes");
        QTest::addColumn<int>("atOnce");
        QTest::addColumn<int>("settled");
        const int nothing = -1;
        const int pinLost = int(OuterNetworkChange::Kind::PinLost);
        const int wayChanged = int(OuterNetworkChange::Kind::WayChanged);
        QTest::newRow("the pin deleted") << QList<Route4Entry> {DEFAULT} << pinLost << nothing;
        QTest::newRow("the pin through another gateway")
            << QList<Route4Entry> {DEFAULT, route("198.51.100.3/32", "192.0.2.66", "en0")} << pinLost << nothing;
        QTest::newRow("the pin as it was") << QList<Route4Entry> {DEFAULT, PIN} << nothing << nothing;
        QTest::newRow("the pin deleted, another gateway")
            << QList<Route4Entry> {route("0.0.0.0/0", "192.0.2.9", "en0")} << nothing << wayChanged;
        QTest::newRow("the pin deleted, no way")
            << QList<Route4Entry> {} << nothing << int(OuterNetworkChange::Kind::Unusable);
    }
    void aLostPinIsToldAtOnce()
    {
        QFETCH(QList<Route4Entry>, routes);
        QFETCH(int, atOnce);
        QFETCH(int, settled);
        Fixture f;
        f.fake.routes = routes;
        QVERIFY(f.fake.notices.tell(routeChanged("198.51.100.3/32")));
        QCOMPARE(f.reports.size(), atOnce < 0 ? 0 : 1);
        if (atOnce >= 0)
            QCOMPARE(int(f.report(0).kind()), atOnce);
        QVERIFY(f.watcher.hasLookPending());
        // The pin put back meanwhile, as the connection does.
        if (atOnce >= 0)
            f.fake.routes = {DEFAULT, PIN};
        QVERIFY(f.settle());
        QCOMPARE(f.reports.size(), (atOnce < 0 ? 0 : 1) + (settled < 0 ? 0 : 1));
        if (settled >= 0)
            QCOMPARE(int(f.report(f.reports.size() - 1).kind()), settled);
    }

    // Pins deleted back to back (another user through the helper): each
    // told at once, but no sooner than PIN_SPACING_MS after the last look
    // at them, those that came meanwhile told in one.
    void lostPinsInAStormAreSpaced()
    {
        Fixture f;
        f.fake.routes = {DEFAULT};
        QVERIFY(f.fake.notices.tell(routeChanged("198.51.100.3/32")));
        QCOMPARE(f.reports.size(), 1);
        for (int notice = 0; notice < 3; ++notice) {
            f.fake.steady += SystemOuterNetworkWatcher::PIN_SPACING_MS / 5;
            QVERIFY(f.fake.notices.tell(routeChanged("198.51.100.3/32")));
        }
        QTest::qWait(2 * SystemOuterNetworkWatcher::PIN_SPACING_MS);
        QCOMPARE(f.reports.size(), 1);
        QCOMPARE(f.fake.tableReads, 1);
        f.fake.steady += SystemOuterNetworkWatcher::PIN_SPACING_MS;
        QTRY_COMPARE(f.reports.size(), 2);
        QCOMPARE(f.fake.tableReads, 2);
        QCOMPARE(f.report(1).kind(), OuterNetworkChange::Kind::PinLost);
        // Once the storm is over, the next one is told at once again.
        f.fake.steady += SystemOuterNetworkWatcher::PIN_SPACING_MS;
        QVERIFY(f.fake.notices.tell(routeChanged("198.51.100.3/32")));
        QCOMPARE(f.reports.size(), 3);
    }

    // The system dropped notices, the link's drop among them, and the kernel
    // the pin with the link: the network read afresh shows the pin gone.
    void noticesLostHaveTheNetworkReadAfresh()
    {
        Fixture f;
        f.fake.routes = {DEFAULT};
        NetworkNotices::Pending overrun;
        overrun.overrun = true;
        QVERIFY(f.fake.notices.tell(overrun));
        QVERIFY(f.settle());
        QCOMPARE(f.reports.size(), 1);
        QCOMPARE(f.report(0).kind(), OuterNetworkChange::Kind::PinLost);
        QVERIFY(f.fake.notices.isOpen());
        // And the watcher goes on listening.
        f.fake.routes = {route("0.0.0.0/0", "192.0.2.9", "en0"), PIN};
        QVERIFY(f.fake.notices.tell(routeChanged("0.0.0.0/0")));
        QVERIFY(f.settle());
        QCOMPARE(f.reports.size(), 2);
        QCOMPARE(f.report(1).kind(), OuterNetworkChange::Kind::WayChanged);
    }

    // The link went down and came back within the burst: the same network at
    // the look, yet the kernel dropped every route over the link.
    void aLinkDownAndBackIsAChangeOfTheWay()
    {
        Fixture f;
        NetworkNotices::Pending bounce;
        bounce.links = {{EN0, false}, {EN0, true}};
        QVERIFY(f.fake.notices.tell(bounce));
        QVERIFY(f.settle());
        QCOMPARE(f.reports.size(), 1);
        QCOMPARE(f.report(0).kind(), OuterNetworkChange::Kind::WayChanged);
        QVERIFY(!f.report(0).woke());
    }

    // A sleep shows in the clocks at whatever reaches the client next, be it
    // a notice about nothing it watches.
    void theClocksAreComparedAtAnyNotice()
    {
        Fixture f;
        f.fake.slept += 150000;
        QVERIFY(f.fake.notices.tell(routeChanged("10.99.0.0/16")));
        QVERIFY(f.settle());
        QCOMPARE(f.reports.size(), 1);
        QCOMPARE(f.report(0).kind(), OuterNetworkChange::Kind::Resumed);
        QVERIFY(f.report(0).woke());
    }

    // The wake notice tells of a jump of the wall clock: a sleep when the
    // clocks show one, else the time was set.
    void aWakeNoticeIsASleepWhenTheClocksShowOne_data()
    {
        QTest::addColumn<qint64>("slept");
        QTest::addColumn<bool>("woke");
        QTest::newRow("the time set") << qint64(0) << false;
        QTest::newRow("a blink") << SystemOuterNetworkWatcher::SLEEP_MS << false;
        QTest::newRow("a sleep") << SystemOuterNetworkWatcher::SLEEP_MS + 1 << true;
    }
    void aWakeNoticeIsASleepWhenTheClocksShowOne()
    {
        QFETCH(qint64, slept);
        QFETCH(bool, woke);
        Fixture f;
        f.fake.slept += slept;
        QVERIFY(f.fake.wakes.tell(true));
        // A sleep is told at once, the way as it was.
        QCOMPARE(f.reports.size(), woke ? 1 : 0);
        QVERIFY(f.settle());
        QCOMPARE(f.reports.size(), woke ? 1 : 0);
    }

    // The process went on after a stop: the whole client may have stood
    // still, the engine too, as across a sleep; with the way as it was, the
    // session may have survived.
    void aContinueIsToldAsASleep()
    {
        Fixture f;
        const qint64 continuedAt = f.fake.steady;
        QCOMPARE(::raise(SIGCONT), 0);
        QTRY_COMPARE(f.reports.size(), 1);
        QCOMPARE(f.report(0).kind(), OuterNetworkChange::Kind::Resumed);
        QVERIFY(f.report(0).woke());
        // The session's life after it is told from then on, not from the look.
        QCOMPARE(f.report(0).wokeAt(), continuedAt);
    }

    // A host the connection pins later is watched from then on, its routes'
    // notices narrowed to by the system.
    void aHostPinnedLaterIsWatched()
    {
        Fixture f;
        QCOMPARE(f.fake.watched, std::vector<std::uint32_t> {SERVER.toIPv4Address()});
        const QHostAddress proxy("203.0.113.80");
        QVERIFY(f.fake.notices.tell(routeChanged("203.0.113.80/32")));
        QVERIFY(!f.watcher.hasLookPending());
        f.fake.hosts << proxy;
        f.watcher.hostsChanged();
        QCOMPARE(f.fake.watched, (std::vector<std::uint32_t> {SERVER.toIPv4Address(), proxy.toIPv4Address()}));
        QVERIFY(f.fake.notices.tell(routeChanged("203.0.113.80/32")));
        QVERIFY(f.watcher.hasLookPending());
    }

    void aStoppedWatcherTellsNothing()
    {
        Fixture f;
        f.watcher.stop();
        QVERIFY(!f.fake.notices.isOpen());
        QVERIFY(!f.fake.wakes.isOpen());
        f.fake.slept += 150000;
        // The signal's byte is written before raise returns: one turn of the
        // event loop would hear it.
        QCOMPARE(::raise(SIGCONT), 0);
        QCoreApplication::processEvents();
        QVERIFY(!f.watcher.hasLookPending());
        f.watcher.start();
        QVERIFY(f.fake.notices.tell(routeChanged("10.99.0.0/16")));
        QVERIFY(f.settle());
        QCOMPARE(f.reports.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOuterNetworkWatcherFakes)
#include "tst_outernetworkwatcher_fakes.moc"
