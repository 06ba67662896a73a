#include "HandlerEvents.h"
#include "RecordingConnectionLife.h"
#include "RecordingEngineControls.h"
#include "RecordingOsAbstraction.h"

#include "backend/NetworkFollowHandler.h"
#include "backend/RestartPacing.h"
#include "core/ByteCount.h"
#include "core/Remote.h"
#include "core/RemoteLock.h"
#include "system/ConnectionPins.h"
#include "system/HostRoutes.h"
#include "system/OuterNetworkWatcher.h"
#include "system/RecordedHostPins.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// A watcher the test reports through, counting its starts and stops.
class FakeWatcher : public OuterNetworkWatcher
{
public:
    void start() override { ++starts; }
    void stop() override { ++stops; }
    void report(const OuterNetworkChange &change) { emit changed(change); }

    int starts = 0;
    int stops = 0;
};

OuterNetwork outerNetwork(const QList<Route4Entry> &routes)
{
    return OuterNetwork::of({QHostAddress("198.51.100.3")}, routes, [](const QString &) {
        ServerWay::Link link;
        link.up = true;
        return link;
    });
}

// The way to the server changed: it goes through `gateway` now.
OuterNetworkChange network(const QString &gateway, bool woke = false)
{
    return OuterNetworkChange(OuterNetworkChange::Kind::WayChanged,
                              outerNetwork({Route4Entry("en0", QHostAddress("0.0.0.0"), 0, QHostAddress(gateway), 1)}),
                              woke);
}

OuterNetworkChange noNetwork()
{
    return OuterNetworkChange(OuterNetworkChange::Kind::Unusable, outerNetwork({}), false);
}

// Back after a sleep or a stop, the way as it was, the pin kept or gone.
OuterNetworkChange resumed(bool pinKept = true)
{
    QList<Route4Entry> routes {Route4Entry("en0", QHostAddress("0.0.0.0"), 0, QHostAddress("192.0.2.1"), 1)};
    if (pinKept)
        routes << Route4Entry("en0", QHostAddress("198.51.100.3"), ~quint32(0), QHostAddress("192.0.2.1"), 1);
    return OuterNetworkChange(OuterNetworkChange::Kind::Resumed, outerNetwork(routes), true);
}

// The server's host route gone, or through `nextHop` (not the client's pin).
OuterNetworkChange pinLost(const QString &nextHop = QString())
{
    QList<Route4Entry> routes {Route4Entry("en0", QHostAddress("0.0.0.0"), 0, QHostAddress("192.0.2.1"), 1)};
    if (!nextHop.isEmpty())
        routes << Route4Entry("en0", QHostAddress("198.51.100.3"), ~quint32(0), QHostAddress(nextHop), 1);
    return OuterNetworkChange(OuterNetworkChange::Kind::PinLost, outerNetwork(routes), false);
}

// The engine's remote query as the socket hands it to the handlers, its own
// lock released after them: answered once the last lock goes.
struct Query
{
    Remote remote {"198.51.100.3", 1194, "udp"};
    QSignalSpy answered {&remote, &Remote::release};

    explicit Query(OpenVpnLifeCycleHandler &handler)
    {
        RemoteLock *own = remote.getRemoteLock();
        handler.onRemote(remote);
        own->release();
    }
};

} // namespace

// From the engine's start to its end, the handler answers each change of the
// way to the server: the servers' host routes pinned again and the engine
// asked to connect again, as the pacing lets it; a host route lost alone,
// pinned again alone; without a way, one request and then the engine's
// remote query held until it is back.
class TestNetworkFollowHandler : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        QStringList calls;
        RecordingOsAbstraction os;
        ConnectionPins pins {os};
        RecordingManagementSocket socket {calls};
        QSharedPointer<FakeWatcher> watcher = QSharedPointer<FakeWatcher>::create();
        RecordingConnectionLife life;
        qint64 now = 0;
        NetworkFollowHandler follow {pins, socket, watcher, life, [this] { return now; }};
        // The engine's events as the product's list hands them on: the life first.
        HandlerList handler = afterTheLife(life, follow);

        Fixture()
        {
            // The engine's server, pinned as its remote was answered.
            pins.pin(QHostAddress("198.51.100.3"));
            // The system layer's calls and the engine's requests, in one order.
            os.onCall = [this](const QString &line) { calls << line; };
            // The backend's start-up has begun.
            life.set(ConnectionPhase::Stage::Starting, false);
        }
        // The pacing's quiet spell passes.
        void quiet() { now += RestartPacing::QUIET_MS; }
        // The server's host route lost `count` times, each `apartMs` after the one before.
        void losePins(int count, int apartMs)
        {
            for (int pin = 0; pin < count; ++pin) {
                now += apartMs;
                watcher->report(pinLost());
            }
        }
        // The engine's byte count: "received/sent".
        void count(const QString &receivedSlashSent)
        {
            handler.onByteCount(ByteCount(receivedSlashSent.section('/', 0, 0).toULongLong(),
                                          receivedSlashSent.section('/', 1).toULongLong()));
        }
        // The engine's counts, each an answer's time after the one before.
        void countsApart(const QStringList &receivedSlashSent)
        {
            for (const QString &one : receivedSlashSent) {
                now += SessionDoubt::ANSWER_MS;
                count(one);
            }
        }
    };

    static const QStringList followed;

private slots:
    void init() { QSettings().clear(); }

    // From the engine's start: a change while it connects leaves its attempt
    // going to an address that is gone, and is followed as one after
    // CONNECTED; once the end began, and after the engine's end, nothing is
    // left to follow.
    void followsFromTheEnginesStartToItsEnd()
    {
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTING", "WAIT"});
        QCOMPARE(f.watcher->starts, 1);
        f.watcher->report(network("192.0.2.9"));
        QCOMPARE(f.calls, followed);
        QCOMPARE(f.life.calls.filter("reconnectionAsked"), QStringList {"reconnectionAsked 2"});

        f.quiet();
        sendEvents(f.handler, {"CONNECTED", "RECONNECTING", "CONNECTED"});
        QCOMPARE(f.watcher->starts, 1);
        f.calls.clear();
        f.life.endBegins(ConnectionFailure("inactive"));
        f.watcher->report(network("203.0.113.1"));
        QCOMPARE(f.calls, QStringList());
        sendEvent(f.handler, "terminated");
        QCOMPARE(f.watcher->stops, 1);
    }

    // The network keeps changing: the routes are pinned again at once each
    // time, the engine asked again no sooner than the floor after the last
    // request, once for every change meanwhile.
    void requestsArePacedUnderChurn()
    {
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.watcher->report(network("203.0.113.1"));
        QCOMPARE(f.calls.count("reconnect"), 1);
        f.now = 500;
        f.watcher->report(network("192.0.2.1"));
        f.now = RestartPacing::FLOOR_MS - 100;
        f.watcher->report(network("203.0.113.1"));
        QCOMPARE(f.calls.count("protectHost 198.51.100.3"), 3);
        QCOMPARE(f.calls.count("reconnect"), 1);
        f.now = RestartPacing::FLOOR_MS;
        QTRY_COMPARE(f.calls.count("reconnect"), 2);
        QTest::qWait(RestartPacing::FLOOR_MS / 10);
        QCOMPARE(f.calls.count("reconnect"), 2);
        // A request put off goes with the engine's end.
        f.now += 100;
        f.watcher->report(network("192.0.2.1"));
        sendEvent(f.handler, "terminated");
        f.now += RestartPacing::CAP_MS;
        QTest::qWait(2 * RestartPacing::FLOOR_MS);
        QCOMPARE(f.calls.count("reconnect"), 2);
    }

    void changeHasTheServersPinnedAgainThenTheEngineReconnect_data()
    {
        QTest::addColumn<bool>("woke");
        QTest::newRow("a change of the network") << false;
        QTest::newRow("a wake to another network") << true;
    }
    void changeHasTheServersPinnedAgainThenTheEngineReconnect()
    {
        QFETCH(bool, woke);
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.watcher->report(network("203.0.113.1", woke));
        QCOMPARE(f.calls, followed);
        // Each report is one request (the watcher has made one of a burst),
        // after a quiet spell at once.
        f.quiet();
        f.watcher->report(network("192.0.2.1"));
        QCOMPARE(f.calls, followed + followed);
    }

    // The way to the server as it was, its host route gone (a renewal of
    // the same address and gateway, a route deleted by someone) or put
    // through another next hop: pinned again (another's route removed
    // first), the engine's session left to go on.
    void pinLostHasTheServersPinnedAgainAlone_data()
    {
        QTest::addColumn<QString>("nextHop");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("gone") << QString() << QStringList {"protectHost 198.51.100.3"};
        QTest::newRow("through another next hop")
            << "192.0.2.66" << QStringList {"releaseHost 198.51.100.3", "protectHost 198.51.100.3"};
    }
    void pinLostHasTheServersPinnedAgainAlone()
    {
        QFETCH(QString, nextHop);
        QFETCH(QStringList, calls);
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.watcher->report(pinLost(nextHop));
        QCOMPARE(f.calls, calls);
        // A change of the way after it restarts the engine as ever.
        f.calls.clear();
        f.watcher->report(network("203.0.113.1"));
        QCOMPARE(f.calls, followed);
    }

    // What is pinned again is the connection's own: a host route recorded
    // beside it (a name server's, for a look-up outside the tunnel) is left
    // as it is.
    void onlyTheConnectionsHostsArePinnedAgain()
    {
        Fixture f;
        RecordedHostPins::pin(f.os, {QHostAddress("192.0.2.53")});
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.calls.clear();
        f.watcher->report(pinLost());
        QCOMPARE(f.calls, QStringList {"protectHost 198.51.100.3"});
    }

    // The request at a link's drop only has the engine wait for the network:
    // the one after its return goes at once, not a floor later.
    void aRequestWithoutNetworkDoesNotCount()
    {
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.watcher->report(noNetwork());
        QCOMPARE(f.calls.count("reconnect"), 1);
        f.now = 1000;
        f.watcher->report(network("192.0.2.1"));
        QCOMPARE(f.calls.count("reconnect"), 2);
        // That one counts: a change soon after waits for the floor.
        f.now = 1500;
        f.watcher->report(network("203.0.113.1"));
        QCOMPARE(f.calls.count("reconnect"), 2);
    }

    // Back after a sleep or a stop with the way as it was: a session that
    // shows life goes on, one that shows itself dead (bytes sent since,
    // none received, SessionDoubt) is started again; a pin the sleep cost
    // is pinned again either way.
    void aResumedSessionIsStartedAgainOnlyIfDead_data()
    {
        QTest::addColumn<bool>("pinKept");
        QTest::addColumn<QStringList>("countsSince");
        QTest::addColumn<QStringList>("calls");
        const QStringList repin {"protectHost 198.51.100.3"};
        const QStringList restart {"reconnect"};
        const QStringList alive {"1200/900", "1400/950"};
        const QStringList dead {"1200/900", "1200/950", "1200/980"};
        QTest::newRow("alive") << true << alive << QStringList();
        QTest::newRow("alive, the pin gone") << false << alive << repin;
        QTest::newRow("dead") << true << dead << restart;
        QTest::newRow("dead, the pin gone") << false << dead << repin + restart;
    }
    void aResumedSessionIsStartedAgainOnlyIfDead()
    {
        QFETCH(bool, pinKept);
        QFETCH(QStringList, countsSince);
        QFETCH(QStringList, calls);
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.calls.clear();
        f.watcher->report(resumed(pinKept));
        f.countsApart(countsSince);
        QCOMPARE(f.calls, calls);
        QCOMPARE(f.life.calls.filter("reconnectionAsked").size(), calls.count("reconnect"));
    }

    // The session's life since the wake counts from the wake's first sign,
    // which the watcher tells: counts read before its look that showed
    // traffic coming in (twice) keep the session, whatever the counts after
    // the look show.
    void aResumedSessionIsJudgedFromTheWake()
    {
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.calls.clear();
        const qint64 woke = f.now;
        f.countsApart({"1200/900", "1400/950", "1600/980"});
        f.watcher->report(resumed().withWokeAt(woke));
        f.countsApart({"1400/990", "1400/1020", "1400/1050"});
        QCOMPARE(f.calls, QStringList());
    }

    // Host routes lost one after the other (another user deleting them):
    // each pinned again at once, and once the storm is over the session is
    // started again if it shows itself dead (an engine on TCP backed off
    // meanwhile); a route lost alone leaves the session be.
    void aStormOfLostPinsLeavesTheSessionInDoubt_data()
    {
        QTest::addColumn<int>("lost");
        QTest::addColumn<int>("apartMs");
        QTest::addColumn<int>("restarts");
        QTest::newRow("one lost") << 1 << 0 << 0;
        QTest::newRow("two lost apart") << 2 << NetworkFollowHandler::PIN_STORM_MS + 1 << 0;
        QTest::newRow("a storm") << 5 << 50 << 1;
    }
    void aStormOfLostPinsLeavesTheSessionInDoubt()
    {
        QFETCH(int, lost);
        QFETCH(int, apartMs);
        QFETCH(int, restarts);
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.losePins(lost, apartMs);
        QCOMPARE(f.calls.count("protectHost 198.51.100.3"), lost);
        // Once the storm is over, what the engine shows.
        QTest::qWait(2 * NetworkFollowHandler::STORM_OVER_MS);
        f.countsApart({"1200/900", "1200/950", "1200/980"});
        QCOMPARE(f.calls.count("reconnect"), restarts);
    }

    // A storm that pauses long enough to seem over, then goes on: the doubt
    // the pause began waits for its real end, where the losses it went on
    // with are no sign of the session's death.
    void aStormThatGoesOnPutsItsDoubtOff()
    {
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.losePins(3, 50);
        QTest::qWait(2 * NetworkFollowHandler::STORM_OVER_MS);
        f.losePins(1, 50);
        f.countsApart({"1200/900", "1200/950", "1200/980"});
        QCOMPARE(f.calls.count("reconnect"), 0);
        // Over for good: what the engine shows then counts.
        QTest::qWait(2 * NetworkFollowHandler::STORM_OVER_MS);
        f.countsApart({"1200/990", "1200/1000", "1200/1010"});
        QCOMPARE(f.calls.count("reconnect"), 1);
    }

    void aProxyByNameIsLookedUpAgainAtEachChangeOfTheWay_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("pinnedAfter");
        QTest::addColumn<bool>("told");
        QTest::newRow("the same answer") << "192.0.2.50"
                                         << "192.0.2.50" << false;
        QTest::newRow("another answer") << "203.0.113.50"
                                        << "203.0.113.50" << false;
        QTest::newRow("no answer") << QString() << "192.0.2.50" << true;
    }
    // A first peer given by name is looked up again through the new
    // network at a change of the way, before the engine is asked to connect
    // again: pinned at its new address where it moved (the old released), a
    // name the network does not resolve told, naming it, the address it had
    // kept; a pin lost while the way stayed asks nothing.
    void aProxyByNameIsLookedUpAgainAtEachChangeOfTheWay()
    {
        QFETCH(QString, answer);
        QFETCH(QString, pinnedAfter);
        QFETCH(bool, told);
        Fixture f;
        QStringList asked;
        std::function<void(const QHostAddress &)> answerWith;
        f.follow.setLookUp([&](const QString &name, QObject *, std::function<void(const QHostAddress &)> done) {
            asked << name;
            answerWith = std::move(done);
        });
        f.pins.pinNamed("proxy.example", QHostAddress("192.0.2.50"));
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.watcher->report(pinLost());
        QCOMPARE(asked, QStringList());
        f.calls.clear();
        f.watcher->report(network("203.0.113.1"));
        QCOMPARE(asked, QStringList {"proxy.example"});
        // Nothing goes to the old address before the answer.
        QCOMPARE(f.calls.count("reconnect"), 0);
        f.calls.clear();
        answerWith(QHostAddress(answer));
        QCOMPARE(f.calls.count("reconnect"), 1);
        QCOMPARE(f.pins.namedHost("proxy.example"), QHostAddress(pinnedAfter));
        QVERIFY(f.pins.hosts().contains(QHostAddress(pinnedAfter)));
        const bool moved = pinnedAfter != "192.0.2.50";
        QCOMPARE(f.pins.hosts().contains(QHostAddress("192.0.2.50")), !moved);
        QCOMPARE(f.calls.contains("releaseHost 192.0.2.50"), moved);
        QCOMPARE(f.calls.contains("protectHost 203.0.113.50"), moved);
        // Told after the request, whose reconnection begins without a cause.
        const QStringList requested {"reconnectionAsked 2"};
        QCOMPARE(f.life.calls.filter(QRegularExpression("^(causeKnown|reconnectionAsked)")),
                 told ? requested + QStringList {"causeKnown peer-not-resolved|"} : requested);
        // An answer that comes after the engine's end is no one's.
        f.watcher->report(network("192.0.2.1"));
        QCOMPARE(asked.size(), 2);
        sendEvent(f.handler, "terminated");
        answerWith(QHostAddress("198.51.100.77"));
        QCOMPARE(f.pins.namedHost("proxy.example"), QHostAddress(pinnedAfter));
    }

    void aQuestionHeldForAMovedPeerIsAskedAgain_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("restarts");
        QTest::newRow("the same answer") << "192.0.2.50" << 0;
        QTest::newRow("another answer") << "203.0.113.50" << 1;
    }
    // The engine's question held while there was no network went past the
    // parts that reach the peer before the move was known: it is answered
    // once the look-up is, and where the peer moved the engine is asked to
    // connect again, its next question theirs.
    void aQuestionHeldForAMovedPeerIsAskedAgain()
    {
        QFETCH(QString, answer);
        QFETCH(int, restarts);
        Fixture f;
        std::function<void(const QHostAddress &)> answerWith;
        f.follow.setLookUp([&](const QString &, QObject *, std::function<void(const QHostAddress &)> done) {
            answerWith = std::move(done);
        });
        f.pins.pinNamed("proxy.example", QHostAddress("192.0.2.50"));
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.watcher->report(noNetwork());
        Query query(f.handler);
        f.calls.clear();
        f.watcher->report(network("203.0.113.1"));
        QCOMPARE(query.answered.count(), 0);
        answerWith(QHostAddress(answer));
        QCOMPARE(query.answered.count(), 1);
        QCOMPARE(f.calls.count("reconnect"), restarts);
    }

    // Two uplinks: a pin lost goes again through the way the watcher kept,
    // not through the system's primary default route.
    void aLostPinGoesAgainThroughTheWayKept()
    {
        struct ThroughRoutes : HostRoutes
        {
            QStringList calls;
            void protectHost(const QHostAddress &host) override { calls << "protectHost " + host.toString(); }
            void releaseHost(const QHostAddress &host) override { calls << "releaseHost " + host.toString(); }
            void protectHostsThrough(const QList<QHostAddress> &hosts, const QHostAddress &gateway) override
            {
                for (const QHostAddress &host : hosts)
                    calls << QString("protectHost %1 via %2").arg(host.toString(), gateway.toString());
            }
        } routes;
        ConnectionPins pins(routes);
        pins.pin(QHostAddress("198.51.100.3"));
        routes.calls.clear();
        const Route4Entry first("en0", QHostAddress("0.0.0.0"), 0, QHostAddress("192.0.2.1"), 1);
        const Route4Entry second("en1", QHostAddress("0.0.0.0"), 0, QHostAddress("203.0.113.1"), 1);
        const Route4Entry secondScoped("en1", QHostAddress("0.0.0.0"), 0, QHostAddress("203.0.113.1"), 2);
        const Route4Entry firstScoped("en0", QHostAddress("0.0.0.0"), 0, QHostAddress("192.0.2.1"), 2);
        const Route4Entry pin("en0", QHostAddress("198.51.100.3"), ~quint32(0), QHostAddress("192.0.2.1"), 1);
        const auto up = [](const QString &) {
            ServerWay::Link link;
            link.up = true;
            return link;
        };
        const OuterNetwork before = OuterNetwork::of({QHostAddress("198.51.100.3")}, {first, pin, secondScoped}, up);
        // A renewal on the first uplink: its route back behind the second's, the pin gone.
        pins.pinAgain(OuterNetwork::of({QHostAddress("198.51.100.3")}, {second, firstScoped}, up, before));
        QCOMPARE(routes.calls, QStringList {"protectHost 198.51.100.3 via 192.0.2.1"});
        QSettings().clear();
    }

    void aLastingStormIsToldOnce_data()
    {
        QTest::addColumn<int>("lost");
        QTest::addColumn<int>("apartMs");
        QTest::addColumn<bool>("told");
        QTest::newRow("one lost") << 1 << 0 << false;
        QTest::newRow("43 a second, 2 s") << 86 << 23 << false;
        QTest::newRow("43 a second, 5 s") << 215 << 23 << true;
        QTest::newRow("2 a second, 5 s") << 10 << 500 << false;
    }
    // Another program keeps removing the server's host route: each loss is
    // pinned again, the user is told once the storm has lasted (the line
    // beside the engine's state saying so until the routes hold again), and
    // the log hears of the losses once a second with their count.
    void aLastingStormIsToldOnce()
    {
        QFETCH(int, lost);
        QFETCH(int, apartMs);
        QFETCH(bool, told);
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) { lines << line; });
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.losePins(lost, apartMs);
        QCOMPARE(f.calls.count("protectHost 198.51.100.3"), lost);
        const QString wayTaken = QStringLiteral("causeKnown way-taken|");
        QCOMPARE(f.life.calls.count(wayTaken), told ? 1 : 0);
        const auto counted = [] {
            static const QRegularExpression times("\\((\\d+) times since the last line\\)");
            int count = 0;
            for (const QString &line : lines.filter("pinning them again")) {
                const QRegularExpressionMatch match = times.match(line);
                count += match.hasMatch() ? match.captured(1).toInt() : 1;
            }
            return count;
        };
        // Once the routes held, every loss is in the log, and the line goes.
        QTRY_COMPARE_WITH_TIMEOUT(counted(), lost, 2 * PinStorm::QUIET_MS);
        const QStringList expected {wayTaken, QStringLiteral("causeKnown |")};
        QTRY_COMPARE_WITH_TIMEOUT(f.life.calls.filter("causeKnown"), told ? expected : QStringList(),
                                  2 * PinStorm::QUIET_MS);
        // One line a second of the fake clock, and one at the end.
        const QStringList repins = lines.filter("pinning them again");
        QVERIFY2(repins.size() <= 2 + lost * apartMs / PinStorm::LOG_EVERY_MS, qPrintable(repins.join('\n')));
        QCOMPARE(lines.filter("keeps removing the route").size(), told ? 1 : 0);
    }

    void aConnectUnderWayGoesOnAfterAResume_data()
    {
        using Stage = ConnectionPhase::Stage;
        using Reason = ConnectionPhase::Reason;
        QTest::addColumn<int>("stage");
        QTest::addColumn<int>("reason");
        QTest::newRow("its first connect") << int(Stage::Starting) << int(Reason::None);
        QTest::newRow("connecting again after a move") << int(Stage::Reconnecting) << int(Reason::NetworkChanged);
        QTest::newRow("connecting again by itself") << int(Stage::Reconnecting) << int(Reason::Engine);
        QTest::newRow("logging in again for a session the server forgot")
            << int(Stage::Reconnecting) << int(Reason::ServerRestarted);
    }
    // Back after a sleep or a stop with the way as it was, while a connect
    // is under way (the client's, or the engine's own since its session
    // ended): its attempt goes on where it went, its pin put back; a restart
    // would undo what it did (a stop of the client alone lets the engine go
    // on), and one that went stale ends by the engine's own time-out.
    void aConnectUnderWayGoesOnAfterAResume()
    {
        QFETCH(int, stage);
        QFETCH(int, reason);
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.life.set(ConnectionPhase::Stage(stage), stage != int(ConnectionPhase::Stage::Starting),
                   ConnectionPhase::Reason(reason));
        f.quiet();
        f.calls.clear();
        f.watcher->report(resumed(false));
        QCOMPARE(f.calls, QStringList {"protectHost 198.51.100.3"});
    }

    // The engine's own keep-alive found the session in doubt dead and it
    // connects again by itself: nothing more is asked of it.
    void aSessionInDoubtTheEngineEndsIsLeftToIt()
    {
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.calls.clear();
        f.watcher->report(resumed());
        sendEvent(f.handler, "RECONNECTING");
        f.count("1200/900");
        f.count("1200/950");
        QCOMPARE(f.calls, QStringList());
    }

    // A doubt is about one session: once the engine left it by itself, the
    // session it connects next is not started again when the doubt's wait
    // for a sign of life is over.
    void theEnginesNextSessionIsNotInDoubt()
    {
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.calls.clear();
        f.watcher->report(resumed());
        sendEvents(f.handler, {"RECONNECTING", "CONNECTED"});
        // The doubt's window passed, and its next look came.
        f.now += 2 * f.socket.byteCountIntervalMs() + 2 * SessionDoubt::ASK_MS + SessionDoubt::ANSWER_MS;
        QTest::qWait(SessionDoubt::ASK_MS + 200);
        QCOMPARE(f.calls, QStringList());
    }

    // Without a way to the server: one request, so the engine stops showing a
    // connection; then its remote query waits, and is answered once the
    // network is back, the servers pinned again before.
    void withoutNetworkTheEngineWaitsForIt()
    {
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.watcher->report(noNetwork());
        f.watcher->report(noNetwork());
        QCOMPARE(f.calls, QStringList {"reconnect"});

        sendEvent(f.handler, "RECONNECTING");
        Query query(f.handler);
        QCOMPARE(query.answered.size(), 0);

        f.calls.clear();
        f.watcher->report(network("192.0.2.1"));
        QCOMPARE(query.answered.size(), 1);
        QCOMPARE(f.calls, (QStringList {"releaseHost 198.51.100.3", "protectHost 198.51.100.3"}));
    }

    // No network for long: the query is answered after the limit, and the
    // engine tries by itself; a network this client cannot see must not
    // keep it waiting for good.
    void queryIsHeldForALimitedTime()
    {
        Fixture f;
        f.follow.setHoldLimit(50);
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.watcher->report(noNetwork());
        Query query(f.handler);
        QCOMPARE(query.answered.size(), 0);
        QTRY_COMPARE(query.answered.size(), 1);
    }

    // The engine's end answers a query still held: nothing waits for a network any more.
    void endAnswersTheHeldQuery()
    {
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.watcher->report(noNetwork());
        Query query(f.handler);
        QCOMPARE(query.answered.size(), 0);
        sendEvent(f.handler, "terminated");
        QCOMPARE(query.answered.size(), 1);
    }

    // A query asked while the network is there is the engine's own business.
    void queryWithTheNetworkThereIsNotHeld()
    {
        Fixture f;
        sendEvents(f.handler, {"started", "CONNECTED"});
        f.watcher->report(network("203.0.113.1"));
        Query query(f.handler);
        QCOMPARE(query.answered.size(), 1);
    }
};

const QStringList TestNetworkFollowHandler::followed {"releaseHost 198.51.100.3", "protectHost 198.51.100.3",
                                                      "reconnect"};

QTEST_GUILESS_MAIN(TestNetworkFollowHandler)
#include "tst_networkfollowhandler.moc"
