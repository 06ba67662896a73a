/*
 * Drives each connection-state handler with scripted event names and checks what it leaves on
 * recording fakes of the tracker, frontend, OS layer, connection life and management socket
 * against expected call lists. Most tests are data-driven: a _data function lists rows of events
 * and expected calls, and the test fetches a row, builds the handler over fresh fakes, feeds the
 * events in order and compares. The kill-switch test reaches outside the process: initTestCase
 * puts a recording killall script first on PATH, and the killall helpers read and reset its log
 * between rows. Timer tests sleep for real, so they check lower bounds and loose upper bounds, not
 * exact durations.
 */
#include "../backend/FakeConnectionParameters.h"
#include "HandlerEvents.h"
#include "RecordingEngineControls.h"
#include "RecordingFrontendLog.h"
#include "RecordingOsAbstraction.h"
#include "RecordingStateTracker.h"

#include "backend/AppKillSwitchHandler.h"
#include "backend/ConnectionTimerHandler.h"
#include "backend/FireWallWarningHandler.h"
#include "backend/LegacySignalsHandler.h"
#include "backend/LocalDnsJsonRefreshHandler.h"
#include "backend/NullTunnelHandler.h"
#include "backend/WhatIsMyIpHandler.h"
#include "catalogue/WebConfigSource.h"
#include "core/ReplyHandler.h"
#include "core/VpnConnectionState.h"
#include "prefs/Settings.h"
#include "system/DiskSyncQueue.h"
#include "websvc/LifeCycleClient.h"
#include "websvc/WhatIsMyIp.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A loopback address on port 1, given to every web client here as its base address so that none of
// them gets a real answer during a test.
const QString Unreachable = QStringLiteral("http://127.0.0.1:1/");

// Each call makes a new fake, so every connection state or handler built with it has its own
// parameters object.
QSharedPointer<ConnectionParameters> parameters()
{
    return QSharedPointer<ConnectionParameters>(new FakeConnectionParameters());
}

} // namespace

class TestStateHandlers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void firewallWarning_data();
    void firewallWarning();

    void appKillSwitch_data();
    void appKillSwitch();

    void timerPublishesOnConstruction();
    void timerAccumulatesConnectedPeriods();
    void timerEveryOtherStateLeaves_data();
    void timerEveryOtherStateLeaves();

    void legacySignals_data();
    void legacySignals();

    void publicIp_data();
    void publicIp();
    void publicIpAnswersReachTheTracker();
    void publicIpAnswersEndWithTheHandler();

    void nullTunnelForwardsEveryState_data();
    void nullTunnelForwardsEveryState();

    void localDnsRefresh_data();
    void localDnsRefresh();
    void localDnsRefreshReconnectDoesNotStack();

private:
    // Reads the log without touching it, so it can be polled while runs are still arriving.
    QStringList loggedKillallRuns() const;
    // Reads the log and then deletes it, so the next row starts from an empty record; callers that
    // only want the reset ignore the result.
    QStringList killallRuns();

    // Holds the fake killall and the killall.log it appends to; it is prepended to PATH and
    // removed with its contents when the test object goes.
    QTemporaryDir m_bin;
};

void TestStateHandlers::initTestCase()
{
    // A killall of our own that only writes down what it was asked to kill.
    QVERIFY(m_bin.isValid());
    QFile fake(m_bin.filePath(QStringLiteral("killall")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    // The script appends its whole argument list as one line to killall.log beside itself, so a
    // call such as killall -9 Mail logs the line "-9 Mail".
    fake.write("#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/killall.log\"\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Prepending makes any killall started by name resolve to the fake first; the change lasts for
    // the whole run and must be in place before any kill-switch row.
    qputenv("PATH", m_bin.path().toLocal8Bit() + ':' + qgetenv("PATH"));
}

QStringList TestStateHandlers::loggedKillallRuns() const
{
    QFile log(m_bin.filePath(QStringLiteral("killall.log")));
    // No log file means killall has not run since the last reset, which reads as zero runs.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the trailing newline, so two runs give exactly
    // two entries.
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList TestStateHandlers::killallRuns()
{
    const QStringList lines = loggedKillallRuns();
    QFile::remove(m_bin.filePath(QStringLiteral("killall.log")));
    return lines;
}

void TestStateHandlers::firewallWarning_data()
{
    QTest::addColumn<QStringList>("events");
    // The reason the fake socket gives for dropping the engine; a null QString means it gives
    // none.
    QTest::addColumn<QString>("lost");
    // The calls the recording connection life must end up with, one string per call.
    QTest::addColumn<QStringList>("expected");

    // The end's cause, which the connection's life names in the end's notice.
    const QString unheard = QStringLiteral("causeKnown engine-unheard|");
    // Started and ended with no accepted event: exactly one causeKnown call, with nothing after
    // the bar.
    QTest::newRow("never reached the management socket")
        << QStringList {"started", "terminated"} << QString() << QStringList {unheard};
    // The client knows why: it says so rather than send the user to the log.
    const QString lost = "The VPN engine reached the client, but its connection was closed before it could identify "
                         "itself: it did not identify itself within 20 seconds.";
    // The same events, but now the socket names a reason, and the expected call carries it after
    // the bar.
    QTest::newRow("turned away by the client")
        << QStringList {"started", "terminated"} << lost << QStringList {"causeKnown engine-unheard|" + lost};
    // Once the socket accepted the engine, its end gives no warning at all.
    QTest::newRow("reached it, then ended")
        << QStringList {"started", "accepted", "CONNECTED", "terminated"} << QString() << QStringList {};
    // Without a terminated event no call is made, even after a fatal message and a reconnect.
    QTest::newRow("no warning before the end")
        << QStringList {"started", "fatal:boom", "RECONNECTING"} << QString() << QStringList {};
}

void TestStateHandlers::firewallWarning()
{
    QFETCH(QStringList, events);
    QFETCH(QString, lost);
    QFETCH(QStringList, expected);
    RecordingConnectionLife life;
    QStringList socketCalls;
    // socketCalls gathers the socket's own calls but is never compared; only the life's calls are
    // checked.
    RecordingManagementSocket socket(socketCalls);
    socket.lost = lost;
    FireWallWarningHandler handler(life, socket);
    sendEvents(handler, events);
    QCOMPARE(life.calls, expected);
}

void TestStateHandlers::appKillSwitch_data()
{
    QTest::addColumn<bool>("armAfterFirstConnection");
    QTest::addColumn<QStringList>("killList");
    QTest::addColumn<QStringList>("events");
    // How many times every app in the kill list must be killed; each run logs one line per app.
    QTest::addColumn<int>("runs");

    const QStringList apps {"Mail", "Safari"};
    // Armed only after a first connection, a failure before connecting kills nothing; armed at
    // once, as in the next row, the same end kills once.
    QTest::newRow("fails before connecting, armed later") << true << apps << QStringList {"WAIT", "terminated"} << 0;
    QTest::newRow("fails before connecting, armed at once") << false << apps << QStringList {"WAIT", "terminated"} << 1;
    QTest::newRow("reconnect before connecting, armed later") << true << apps << QStringList {"RECONNECTING"} << 0;
    // After a connection, both the RECONNECTING and the terminated event kill, so two runs of both
    // apps give four log lines.
    QTest::newRow("reconnect and end after connecting")
        << true << apps << QStringList {"CONNECTED", "RECONNECTING", "CONNECTED", "terminated"} << 2;
    // Even armed at once, these states kill nothing; only reconnecting and the end trigger a run.
    QTest::newRow("other states do nothing")
        << false << apps << QStringList {"CONNECTED", "EXITING", "AUTH", "BOGUS"} << 0;
    QTest::newRow("empty list starts nothing")
        << false << QStringList {} << QStringList {"RECONNECTING", "terminated"} << 0;
}

void TestStateHandlers::appKillSwitch()
{
    QFETCH(bool, armAfterFirstConnection);
    QFETCH(QStringList, killList);
    QFETCH(QStringList, events);
    QFETCH(int, runs);

    // Clears any log left by an earlier row, whose late runs would otherwise be counted here.
    killallRuns();
    Settings settings;
    settings.setArmKillswitchAfterFirstConnection(armAfterFirstConnection);
    settings.setProcessKillList(killList);

    RecordingConnectionLife life;
    AppKillSwitchHandler killSwitch(settings, life);
    // The kill switch is combined with the life through afterTheLife, and the events go to that
    // combined list rather than to the kill switch alone.
    HandlerList handler = afterTheLife(life, killSwitch);
    sendEvents(handler, events);

    QStringList expected;
    // Example: runs 2 with Mail and Safari gives "-9 Mail", "-9 Safari", "-9 Mail", "-9 Safari".
    for (int i = 0; i < runs; ++i)
        for (const QString &app : killList)
            expected << "-9 " + app;
    // killall runs unattended: wait for the expected runs, then a little longer for any extra one.
    QTRY_VERIFY_WITH_TIMEOUT(loggedKillallRuns().size() >= expected.size(), 10000);
    QTest::qWait(500);
    QStringList lines = killallRuns();
    // Runs finish in no fixed order, so both lists are sorted before they are compared.
    lines.sort();
    expected.sort();
    QCOMPARE(lines, expected);
}

void TestStateHandlers::timerPublishesOnConstruction()
{
    VpnConnectionState state(parameters());
    const QDateTime before = QDateTime::currentDateTime();
    // before is taken ahead of construction, so the start stamp the handler sets while being built
    // must fall between it and now.
    ConnectionTimerHandler handler(state);
    // Nothing has connected yet: zero count, zero time and a null connected-at stamp.
    QCOMPARE(state.getConnectionCount(), 0);
    QCOMPARE(state.getConnectionTime(), 0LL);
    QVERIFY(state.getConnectedAtTimestamp().isNull());
    QVERIFY(state.getStartedAtTimestamp() >= before);
    QVERIFY(state.getStartedAtTimestamp() <= QDateTime::currentDateTime());
}

void TestStateHandlers::timerAccumulatesConnectedPeriods()
{
    VpnConnectionState state(parameters());
    ConnectionTimerHandler handler(state);

    // Each CONNECTED raises the count by one and stamps the connected time.
    sendEvent(handler, "CONNECTED");
    QCOMPARE(state.getConnectionCount(), 1);
    QVERIFY(!state.getConnectedAtTimestamp().isNull());
    QTest::qSleep(300);
    // The first state after CONNECTED closes the period, adding its time and clearing the stamp;
    // the WAIT that follows must not add it a second time.
    sendEvents(handler, {"RECONNECTING", "WAIT"});
    const qint64 first = state.getConnectionTime();
    // At least the 300 ms slept, since the period ran from CONNECTED to RECONNECTING.
    QVERIFY(first >= 300);
    QVERIFY(state.getConnectedAtTimestamp().isNull());
    QTest::qSleep(200);
    sendEvent(handler, "AUTH");
    QCOMPARE(state.getConnectionTime(), first); // waiting time is not counted

    sendEvent(handler, "CONNECTED");
    QCOMPARE(state.getConnectionCount(), 2);
    QTest::qSleep(150);
    sendEvent(handler, "EXITING");
    // The second period adds at least its 150 ms; the 2000 ms margin allows for slow machines but
    // still fails if the time grows far past both periods.
    QVERIFY(state.getConnectionTime() >= first + 150);
    QVERIFY(state.getConnectionTime() < first + 150 + 2000);
    QVERIFY(state.getConnectedAtTimestamp().isNull());
}

void TestStateHandlers::timerEveryOtherStateLeaves_data()
{
    QTest::addColumn<QString>("state");
    // Every listed name, an unknown one included, must end a connected period; each name doubles
    // as the row's title.
    for (const char *name : {"CONNECTING", "TCP_CONNECT", "WAIT", "RESOLVE", "AUTH", "GET_CONFIG", "ASSIGN_IP",
                             "ADD_ROUTES", "RECONNECTING", "EXITING", "SOMETHING_NEW"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestStateHandlers::timerEveryOtherStateLeaves()
{
    QFETCH(QString, state);
    VpnConnectionState connection(parameters());
    ConnectionTimerHandler handler(connection);
    sendEvent(handler, "CONNECTED");
    QTest::qSleep(20);
    // After 20 ms connected, any of these states counts the time, clears the stamp and leaves the
    // count at 1.
    sendEvent(handler, state);
    QVERIFY(connection.getConnectedAtTimestamp().isNull());
    QVERIFY(connection.getConnectionTime() >= 20);
    QCOMPARE(connection.getConnectionCount(), 1);
}

void TestStateHandlers::legacySignals_data()
{
    QTest::addColumn<bool>("preventWebRtcLeak");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("frontend");
    // frontend and os are the calls expected on the recording frontend log and on the recording OS
    // layer.
    QTest::addColumn<QStringList>("os");

    const QStringList afterStop {"afterEngineStop"};
    // A plain end reports failedToStart=false and runs the after-stop hook; a failed start, in the
    // next row, reports true.
    QTest::newRow("normal end") << false << QStringList {"terminated"} << QStringList {"terminated failedToStart=false"}
                                << afterStop;
    QTest::newRow("failed start") << false << QStringList {"failed"} << QStringList {"terminated failedToStart=true"}
                                  << afterStop;
    // A session that ends within the run (the engine connects again) gives
    // back the memory its work freed, as an end does.
    QTest::newRow("every connection") << false
                                      << QStringList {"CONNECTED", "RECONNECTING", "WAIT", "CONNECTED", "EXITING"}
                                      << QStringList {"connected", "connected"} << afterStop;
    // The engine ends on its error: the notice of that end names it, no box
    // of its own (the connection's life handler hears it).
    QTest::newRow("fatal text") << false << QStringList {"fatal:TUN/TAP device not found"} << QStringList {}
                                << QStringList {};
    QTest::newRow("fatal text at the end") << false << QStringList {"fatal:Failed to connect", "terminated"}
                                           << QStringList {"terminated failedToStart=false"} << afterStop;
    // The WebRTC leak protection goes with a connection, an unfiltered
    // engine error and every end.
    const QStringList all {"CONNECTED", "fatal:x", "fatal:Blocking DNS failed!", "failed", "terminated"};
    // The fatal lines add nothing to the frontend; failed and terminated each add one notice.
    const QStringList allReported {"connected", "terminated failedToStart=true", "terminated failedToStart=false"};
    // With protection on: start on CONNECTED, stop on fatal:x, then stop and after-stop for failed
    // and again for terminated; the blocking-DNS line adds nothing, giving three stops in all.
    QTest::newRow("protection on") << true << all << allReported
                                   << QStringList {"startWebRtcLeakProtection", "stopWebRtcLeakProtection",
                                                   "stopWebRtcLeakProtection",  "afterEngineStop",
                                                   "stopWebRtcLeakProtection",  "afterEngineStop"};
    // With protection off only the two after-stop calls remain, one each for failed and
    // terminated.
    QTest::newRow("protection off") << false << all << allReported
                                    << QStringList {"afterEngineStop", "afterEngineStop"};
}

void TestStateHandlers::legacySignals()
{
    QFETCH(bool, preventWebRtcLeak);
    QFETCH(QStringList, events);
    QFETCH(QStringList, frontend);
    QFETCH(QStringList, os);

    Settings settings;
    settings.setPreventWebRtcLeak(preventWebRtcLeak);
    RecordingFrontendLog recordingFrontend;
    RecordingOsAbstraction recordingOs;
    QNetworkAccessManager manager;
    LifeCycleClient lifeCycle(&manager, "test", SemVer("1.0.0"), Unreachable, QString(), QString());
    DiskSyncQueue diskSyncs;
    WebConfigSource webConfig(&manager, "test", SemVer("1.0.0"), Unreachable + "default.txt", QString(), diskSyncs);
    // The same recording OS object fills both OS roles, so calls through either land in one list
    // and their relative order is checked.
    LegacySignalsHandler handler(settings, recordingFrontend, recordingOs, recordingOs, &manager, lifeCycle, webConfig,
                                 parameters());

    sendEvents(handler, events);
    // Nothing comes later from the event loop either.
    QCoreApplication::processEvents();
    QCOMPARE(recordingFrontend.calls, frontend);
    QCOMPARE(recordingOs.calls, os);
}

void TestStateHandlers::publicIp_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");

    // Every start, failure, end and fatal line clears the tracker's public address once.
    QTest::newRow("engine start clears") << QStringList {"started"} << QStringList {"clearDetectedPublicIp"};
    QTest::newRow("failure clears") << QStringList {"failed"} << QStringList {"clearDetectedPublicIp"};
    QTest::newRow("end clears") << QStringList {"terminated"} << QStringList {"clearDetectedPublicIp"};
    QTest::newRow("fatal clears") << QStringList {"fatal:x"} << QStringList {"clearDetectedPublicIp"};
    QTest::newRow("reconnect and exit clear")
        << QStringList {"RECONNECTING", "EXITING"} << QStringList {"clearDetectedPublicIp", "clearDetectedPublicIp"};
    QTest::newRow("waiting states are ignored")
        << QStringList {"WAIT", "AUTH", "GET_CONFIG", "BOGUS"} << QStringList {};
    // The look-up reports at once that it is querying, attempt 1.
    QTest::newRow("connected queries")
        << QStringList {"CONNECTED"}
        << QStringList {QStringLiteral("updatedDetectedPublicIp %1  1").arg(int(VpnConnectionState::QUERYING))};
    // Each CONNECTED restarts the look-up at attempt 1 rather than continuing the count; the empty
    // middle field is the address, not yet known.
    QTest::newRow("each connection queries again")
        << QStringList {"CONNECTED", "RECONNECTING", "CONNECTED"}
        << QStringList {QStringLiteral("updatedDetectedPublicIp %1  1").arg(int(VpnConnectionState::QUERYING)),
                        "clearDetectedPublicIp",
                        QStringLiteral("updatedDetectedPublicIp %1  1").arg(int(VpnConnectionState::QUERYING))};
}

void TestStateHandlers::publicIp()
{
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);

    RecordingStateTracker tracker;
    QNetworkAccessManager manager;
    // The look-up aims at Unreachable, so no real answer comes back to the handler.
    WhatIsMyIp whatIsMyIp(&manager, "test", SemVer("1.0.0"), Unreachable);
    WhatIsMyIpHandler handler(tracker, whatIsMyIp);
    sendEvents(handler, events);
    QCOMPARE(tracker.calls, expected);
}

void TestStateHandlers::publicIpAnswersReachTheTracker()
{
    RecordingStateTracker tracker;
    QNetworkAccessManager manager;
    WhatIsMyIp whatIsMyIp(&manager, "test", SemVer("1.0.0"), Unreachable);
    WhatIsMyIpHandler handler(tracker, whatIsMyIp);
    // The signal is emitted by hand, so forwarding is tested without any network answer: status,
    // address and attempt must reach the tracker unchanged.
    emit whatIsMyIp.updateIp(VpnConnectionState::FOUND, QHostAddress("203.0.113.9"), 3);
    QCOMPARE(
        tracker.calls,
        QStringList {QStringLiteral("updatedDetectedPublicIp %1 203.0.113.9 3").arg(int(VpnConnectionState::FOUND))});
}

void TestStateHandlers::publicIpAnswersEndWithTheHandler()
{
    RecordingStateTracker tracker;
    QNetworkAccessManager manager;
    WhatIsMyIp whatIsMyIp(&manager, "test", SemVer("1.0.0"), Unreachable);
    {
        // The handler is destroyed at the end of this block, and its link to updateIp must go with
        // it, so the later emit reaches nobody.
        WhatIsMyIpHandler handler(tracker, whatIsMyIp);
    }
    emit whatIsMyIp.updateIp(VpnConnectionState::FOUND, QHostAddress("203.0.113.9"), 1);
    QVERIFY(tracker.calls.isEmpty());
}

void TestStateHandlers::nullTunnelForwardsEveryState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("expected");
    // Expected strings hold the state and three more fields split by bars: CONNECTED and unknown
    // names fill all three, RECONNECTING only the first, ASSIGN_IP only an address in the second,
    // WAIT none.
    QTest::newRow("connected") << "CONNECTED"
                               << "updateState CONNECTED|cause|10.8.0.2|198.51.100.7";
    QTest::newRow("reconnecting") << "RECONNECTING"
                                  << "updateState RECONNECTING|cause||";
    QTest::newRow("assign ip") << "ASSIGN_IP"
                               << "updateState ASSIGN_IP|10.8.0.2||";
    QTest::newRow("wait") << "WAIT"
                          << "updateState WAIT|||";
    QTest::newRow("unknown text") << "SOMETHING_NEW"
                                  << "updateState SOMETHING_NEW|cause|10.8.0.2|198.51.100.7";
}

void TestStateHandlers::nullTunnelForwardsEveryState()
{
    QFETCH(QString, state);
    QFETCH(QString, expected);
    RecordingStateTracker tracker;
    NullTunnelHandler handler(tracker);
    // started, accepted and terminated around the state give the tracker nothing, so exactly one
    // updateState call is expected.
    sendEvents(handler, {"started", "accepted", state, "terminated"});
    QCOMPARE(tracker.calls, QStringList {expected});
}

void TestStateHandlers::localDnsRefresh_data()
{
    QTest::addColumn<QStringList>("events");
    // Whether the scheduler still holds a pending start or a repeating timer once all events are
    // in.
    QTest::addColumn<bool>("scheduled");

    QTest::newRow("connected schedules") << QStringList {"CONNECTED"} << true;
    QTest::newRow("end withdraws") << QStringList {"CONNECTED", "terminated"} << false;
    QTest::newRow("failure withdraws") << QStringList {"CONNECTED", "failed"} << false;
    QTest::newRow("reconnect withdraws") << QStringList {"CONNECTED", "RECONNECTING"} << false;
    QTest::newRow("exit withdraws") << QStringList {"CONNECTED", "EXITING"} << false;
    QTest::newRow("connected again schedules again") << QStringList {"CONNECTED", "RECONNECTING", "CONNECTED"} << true;
    QTest::newRow("waiting states change nothing") << QStringList {"CONNECTED", "WAIT", "AUTH"} << true;
    QTest::newRow("nothing before connecting") << QStringList {"started", "WAIT"} << false;
}

void TestStateHandlers::localDnsRefresh()
{
    QFETCH(QStringList, events);
    QFETCH(bool, scheduled);

    LocalDnsJsonRefreshHandler handler(QStringList {"vpn.example.invalid"});
    sendEvents(handler, events);
    const DnsJsonRefreshScheduler &scheduler = handler.getScheduler();
    // A non-negative pending delay or a repeating timer both count as scheduled; a delay of -1
    // with no repetition means withdrawn.
    QCOMPARE(scheduler.pendingStartDelay() >= 0 || scheduler.isRepeating(), scheduled);
}

void TestStateHandlers::localDnsRefreshReconnectDoesNotStack()
{
    LocalDnsJsonRefreshHandler handler(QStringList {"vpn.example.invalid"});
    sendEvent(handler, "CONNECTED");
    const int first = handler.getScheduler().pendingStartDelay();
    QVERIFY(first >= 0);
    // The first refresh waits at most one interval.
    QVERIFY(first <= handler.getScheduler().interval());
    // A second CONNECTED with no end between leaves one pending start and no repeating timer, so
    // refreshes do not pile up.
    sendEvent(handler, "CONNECTED");
    QVERIFY(handler.getScheduler().pendingStartDelay() >= 0);
    QVERIFY(!handler.getScheduler().isRepeating());
    sendEvent(handler, "terminated");
    // terminated withdraws the schedule: the delay goes back to -1 and nothing repeats.
    QCOMPARE(handler.getScheduler().pendingStartDelay(), -1);
    QVERIFY(!handler.getScheduler().isRepeating());
}

QTEST_GUILESS_MAIN(TestStateHandlers)
#include "tst_statehandlers.moc"
