/*
 * Runs each process kind (none, starting, aborted, started) through the same calls and checks what
 * reaches a recording frontend and what a fake management socket is asked to do. RecordingFrontend
 * appends "F:..." lines to the test's m_log and keeps the ids it was given. FakeSocket records
 * engine calls as short tags. The black-hole fake sets a flag owned by the test when it is
 * destroyed, so the test can see when the route's last owner lets go.
 */
#include "FakeConnectionParameters.h"
#include "RecordingFrontend.h"
#include "backend/AbortedVpnProcess.h"
#include "backend/StartedVpnProcess.h"
#include "backend/StartingVpnProcess.h"
#include "core/NullVpnProcess.h"
#include "openvpn/AbstractManagementSocket.h"
#include "system/BlackHoleRoute.h"
#include "system/ConnectionPins.h"

#include <QTest>

using Params = QSharedPointer<ConnectionParameters>;

namespace {

// An engine driver that only records what it was asked.
class FakeSocket : public AbstractManagementSocket
{
public:
    // Each call is kept as a tag in order, so one comparison checks both which engine requests
    // were made and their sequence.
    void startVPN(QSharedPointer<ConnectionParameters>, ConnectionPins &) override { calls << "start"; }
    bool isProcessRunning() override { return running; }
    void sendSigTerm() override { calls << "sigterm"; }
    void sendUsernamePassword(const QString &user, const QString &password) override
    {
        // User and password are joined by single spaces, so a password that contains a space, such
        // as "pass word", shows up as "credentials user pass word".
        calls << "credentials " + user + " " + password;
    }

    // This is what isProcessRunning reports. It starts true, so a started process counts as
    // running until a test clears it.
    bool running = true;
    QStringList calls;
};

class FakeBlackHoleRoute : public BlackHoleRoute
{
public:
    explicit FakeBlackHoleRoute(bool &removed)
        : removed(removed)
    {
    }
    // The route reports itself active and blocking until it is destroyed, and destroying it sets
    // the test's flag.
    ~FakeBlackHoleRoute() override { removed = true; }
    bool isActive() const override { return !removed; }
    bool blocksTraffic() const override { return !removed; }

    // This refers to a local variable of the test, which must outlive the route.
    bool &removed;
};

} // namespace

class TestVpnProcess : public QObject
{
    Q_OBJECT

    QStringList m_log;

private slots:
    // Runs before each row of each test function, so every comparison of m_log sees only that
    // row's lines.
    void init() { m_log.clear(); }

    // What each situation lets through: (stopped, result delivered, state delivered).
    void situations_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QStringList>("delivered");
        QTest::newRow("null") << "null" << true << QStringList {};
        QTest::newRow("starting") << "starting" << false << QStringList {};
        // Only the aborted process delivers anything, namely its result's message. No process in
        // this table delivers a state.
        QTest::newRow("aborted") << "aborted" << true << QStringList {"F:result Aborted by the user."};
    }

    void situations()
    {
        QFETCH(QString, situation);
        QFETCH(bool, stopped);
        QFETCH(QStringList, delivered);
        const Params params(new FakeConnectionParameters);
        // Each kind is owned through the VpnProcess base, so all rows go through the same virtual
        // calls.
        QScopedPointer<VpnProcess> process;
        if (situation == "null")
            process.reset(new NullVpnProcess);
        else if (situation == "starting")
            process.reset(new StartingVpnProcess);
        else
            process.reset(
                new AbortedVpnProcess(VpnStartupResult(params, VpnStartupResult::ABORTED, "Aborted by the user.", 0)));

        RecordingFrontend frontend("F", m_log);
        VpnConnectionState state(params);
        state.updateState("CONNECTED", "", "", "");
        QCOMPARE(process->isStopped(), stopped);
        process->sendResultTo(frontend);
        process->sendUpdatedStateTo(frontend, state); // never reaches a frontend before the engine runs
        // None of these kinds has an engine, so credentials and stop must add nothing to the log.
        process->sendUserNamePassword("user", "password");
        process->stop();
        QCOMPARE(m_log, delivered);
    }

    void startedProcessDrivesTheEngine()
    {
        const Params params(new FakeConnectionParameters);
        const VpnStartupResult result(params, VpnStartupResult::STARTED, "VPN started", 0);
        FakeSocket socket;
        // The route and pins are left as null pointers because this test does not depend on them.
        StartedVpnProcess process(result, socket, QSharedPointer<BlackHoleRoute>(), QSharedPointer<ConnectionPins>());
        RecordingFrontend frontend("F", m_log);
        VpnConnectionState state(params);
        state.updateState("CONNECTED", "", "", "");

        QVERIFY(!process.isStopped());
        process.sendResultTo(frontend);
        process.sendUpdatedStateTo(frontend, state);
        process.sendUserNamePassword("user", "pass word");
        process.stop();
        QCOMPARE(m_log, (QStringList {"F:result VPN started", "F:state CONNECTED"}));
        // The frontend receives the result's id and then the state's id, so each event it is given
        // can be matched back to its source.
        QCOMPARE(frontend.ids, (QList<quint64> {result.getId(), state.getId()}));
        // The credentials reach the socket unchanged, space included, and stop on a running engine
        // becomes a SIGTERM.
        QCOMPARE(socket.calls, (QStringList {"credentials user pass word", "sigterm"}));

        // The engine ended before its termination was reported: a new start may begin.
        socket.running = false;
        // Once the socket reports that the engine is not running, the process counts as stopped.
        QVERIFY(process.isStopped());
    }

    void blackHoleRouteLivesAsLongAsTheStartedProcess()
    {
        bool removed = false;
        FakeSocket socket;
        QSharedPointer<BlackHoleRoute> route(new FakeBlackHoleRoute(removed));
        QScopedPointer<VpnProcess> process(
            new StartedVpnProcess(VpnStartupResult(Params(), VpnStartupResult::STARTED, "VPN started", 0), socket,
                                  route, QSharedPointer<ConnectionPins>()));
        // Dropping the test's reference leaves the route in place because the process holds
        // another.
        route.reset();
        QVERIFY(!removed);
        // Replacing the process releases its last reference to the route, so the fake's destructor
        // runs and sets the flag.
        process.reset(new NullVpnProcess);
        QVERIFY(removed);
        QVERIFY(socket.calls.isEmpty()); // replacing the process does not touch the engine
    }

    void abortedResultKeepsItsEvent()
    {
        const VpnStartupResult result(Params(new FakeConnectionParameters), VpnStartupResult::PRELIMINARY_CHECKS_FAILED,
                                      "Preliminary checks failed!", VpnStartupResult::IKS_SETTINGS_ASK);
        AbortedVpnProcess process(result);
        RecordingFrontend frontend("F", m_log);
        process.sendResultTo(frontend);
        process.sendResultTo(frontend);
        // Sending the result twice carries the same id both times, so resending does not create a
        // new event.
        QCOMPARE(frontend.ids, (QList<quint64> {result.getId(), result.getId()}));
    }
};

QTEST_GUILESS_MAIN(TestVpnProcess)
#include "tst_vpnprocess.moc"
