#include "../backend/FakeConnectionParameters.h"
#include "RecordingEngineControls.h"
#include "RecordingFrontendLog.h"
#include "RecordingStateTracker.h"

#include "RecordingOsAbstraction.h"

#include "backend/ConnectionLifeHandler.h"
#include "backend/ConnectionLifeImpl.h"
#include "backend/FailureCauseHandler.h"
#include "core/HandlerList.h"
#include "core/OpenVpnGenericState.h"
#include "core/Remote.h"
#include "openvpn/OpenVpnFailureLog.h"
#include "system/BlackHoleRouteManager.h"

#include <QtTest>

namespace {
OpenVpnGenericState state(OpenVpnState value, const QString &cause = QString())
{
    OpenVpnGenericState generic(OpenVpnGenericState::nameOf(value), value);
    generic.cause = cause;
    return generic;
}

// Publishes each state as the tunnel handler does, after the handler under test.
class StatePublisher : public NullHandler
{
public:
    explicit StatePublisher(VpnStateTracker &tracker)
        : m_tracker(tracker)
    {
    }
    void onState(const OpenVpnGenericState &s) override { m_tracker.updateState(s.name, s.cause, "", ""); }

private:
    VpnStateTracker &m_tracker;
};
} // namespace
Q_DECLARE_METATYPE(OpenVpnState)

// The handler that tells why the engine cannot connect and ends a first
// connection that cannot succeed, driven through a fake clock, with the
// connection's life that tells the user of the end (no protective routes: no
// end is held here).
class TestFailureCauseHandler : public QObject
{
    Q_OBJECT

    static constexpr const char *LAB_LIMIT = "ORVAL_LAB_FIRST_CONNECTION_LIMIT_MS";

    qint64 m_now = 0;
    QStringList m_socketCalls;
    QScopedPointer<RecordingManagementSocket> m_socket;
    RecordingStateTracker m_tracker;
    RecordingFrontendLog m_frontend;
    RecordingOsAbstraction m_os;
    BlackHoleRouteManager m_routes {m_os, m_frontend};
    QScopedPointer<ConnectionLifeImpl> m_life;
    HandlerList m_list;

    void startEngine() { m_list.onOpenVpnStarted(4711); }
    // One attempt as the engine reports it: the cause, then RECONNECTING.
    void failedAttempt(const ConnectionFailure &reported, const QString &stateCause)
    {
        m_list.onState(state(OpenVpnState::WAIT));
        if (!reported.isNull())
            m_list.onFailure(reported);
        m_list.onState(state(OpenVpnState::RECONNECTING, stateCause));
    }
    int sigTerms() const { return m_socketCalls.count("sendSigTerm"); }
    QStringList fatals() const { return m_frontend.calls.filter(QRegularExpression("^fatal ")); }

    // Read the lab's bound, as the client does at its start.
    void makeHandlers()
    {
        m_list.list = {QSharedPointer<OpenVpnLifeCycleHandler>(new ConnectionLifeHandler(*m_life)),
                       QSharedPointer<OpenVpnLifeCycleHandler>(
                           new FailureCauseHandler(m_tracker, *m_socket, [this] { return m_now; })),
                       QSharedPointer<OpenVpnLifeCycleHandler>(new StatePublisher(m_tracker))};
    }

private slots:
    void init()
    {
        m_now = 0;
        m_socketCalls.clear();
        m_socket.reset(new RecordingManagementSocket(m_socketCalls));
        m_tracker.calls.clear();
        m_frontend.calls.clear();
        m_frontend.fatalDetails.clear();
        m_life.reset(new ConnectionLifeImpl(m_routes, m_frontend));
        m_life->starting(QSharedPointer<ConnectionParameters>(new FakeConnectionParameters));
        m_tracker.realLife = m_life.data();
        makeHandlers();
    }
    void cleanup() { qunsetenv(LAB_LIMIT); }

    // The failure reaches the frontend before the RECONNECTING it explains;
    // the engine's repeats of the same report are told once.
    void publishesTheCauseBeforeTheState()
    {
        startEngine();
        const ConnectionFailure certificate("certificate", "UDP 1194");
        m_list.onState(state(OpenVpnState::WAIT));
        m_list.onFailure(certificate);
        m_list.onFailure(certificate);
        m_list.onState(state(OpenVpnState::RECONNECTING, "tls-error"));
        QCOMPARE(m_tracker.calls, QStringList({"updateWaitingFor Waiting for the server's first answer",
                                               "updateState WAIT|||", "updateFailure certificate|UDP 1194|",
                                               "updateWaitingFor ", "updateState RECONNECTING|tls-error||"}));
    }

    // Each state says what the attempt waits for, once, before the state
    // itself reaches the frontend; where the engine tries, once known, is
    // part of it, and CONNECTED waits for nothing.
    void tellsWhatTheAttemptWaitsFor()
    {
        startEngine();
        Remote remote("vpn.example", 443, "tcp-client");
        m_list.onRemote(remote);
        for (OpenVpnState each : {OpenVpnState::TCP_CONNECT, OpenVpnState::WAIT, OpenVpnState::WAIT, OpenVpnState::AUTH,
                                  OpenVpnState::GET_CONFIG, OpenVpnState::CONNECTED})
            m_list.onState(state(each));
        QCOMPARE(m_tracker.calls,
                 QStringList(
                     {"updateWaitingFor Waiting for the server to take the connection on TCP 443",
                      "updateState TCP_CONNECT|||", "updateWaitingFor Waiting for the server's first answer on TCP 443",
                      "updateState WAIT|||", "updateState WAIT|||",
                      "updateWaitingFor Waiting for the server to authenticate the connection", "updateState AUTH|||",
                      "updateWaitingFor Waiting for the server's settings for the tunnel", "updateState GET_CONFIG|||",
                      "updateWaitingFor ", "updateState CONNECTED|||"}));
    }

    void givesUpAfterTheSameFailureThreeTimes_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("stateCause");
        QTest::addColumn<QString>("notice");
        QTest::newRow("reported in the log")
            << "certificate"
            << "tls-error"
            << "fatal Could not connect: the server's certificate is not trusted. vpnFatal=1";
        // Without a report the state's own word is the cause.
        QTest::newRow("state word only") << ""
                                         << "connection-reset"
                                         << "fatal Could not connect: the server closed the connection. vpnFatal=1";
    }
    // The engine is stopped at the third attempt, the notice waits for its
    // end (after every handler put the system back) and comes once.
    void givesUpAfterTheSameFailureThreeTimes()
    {
        QFETCH(QString, reported);
        QFETCH(QString, stateCause);
        QFETCH(QString, notice);
        const ConnectionFailure failure = reported.isEmpty() ? ConnectionFailure() : ConnectionFailure(reported);
        startEngine();
        failedAttempt(failure, stateCause);
        failedAttempt(failure, stateCause);
        QCOMPARE(sigTerms(), 0);
        failedAttempt(failure, stateCause);
        QCOMPARE(sigTerms(), 1);
        failedAttempt(failure, stateCause);
        QCOMPARE(sigTerms(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(fatals(), QStringList());
        m_list.onOpenVpnTerminated();
        QCOMPARE(fatals(), QStringList());
        QTRY_COMPARE(fatals(), QStringList({notice}));
        QCOMPARE(m_frontend.fatalDetails.last(), QStringLiteral("fake connection"));
        m_list.onOpenVpnTerminated();
        QCoreApplication::processEvents();
        QCOMPARE(fatals().size(), 1);
    }

    void givesUpWhenTheTimeIsUp_data()
    {
        QTest::addColumn<QByteArray>("labLimit");
        QTest::addColumn<qint64>("bound");
        QTest::newRow("a minute") << QByteArray() << qint64(60 * 1000);
        QTest::newRow("a lab's shorter bound") << QByteArray("20000") << qint64(20000);
        // The lab can only shorten it, and only by a number of milliseconds.
        QTest::newRow("a lab's longer bound") << QByteArray("90000") << qint64(60 * 1000);
        QTest::newRow("none") << QByteArray("0") << qint64(60 * 1000);
        QTest::newRow("negative") << QByteArray("-20000") << qint64(60 * 1000);
        QTest::newRow("not a number") << QByteArray("20 s") << qint64(60 * 1000);
    }
    // The bound without CONNECTED, told by the timer alone (no engine event
    // in between): the last cause heads the notice.
    void givesUpWhenTheTimeIsUp()
    {
        QFETCH(QByteArray, labLimit);
        QFETCH(qint64, bound);
        if (labLimit.isNull())
            qunsetenv(LAB_LIMIT);
        else
            qputenv(LAB_LIMIT, labLimit);
        makeHandlers();
        startEngine();
        m_list.onState(state(OpenVpnState::WAIT));
        m_list.onFailure(ConnectionFailure("no-answer", "UDP 1194"));
        // The timer was set for the time left by the fake clock: close to none.
        m_now = bound - 1;
        m_list.onState(state(OpenVpnState::WAIT));
        // The fake clock stands still: nothing can change while it waits.
        QTest::qWait(20);
        QCOMPARE(sigTerms(), 0);
        m_now = bound;
        QTRY_COMPARE(sigTerms(), 1);
        m_list.onOpenVpnTerminated();
        QTRY_COMPARE(fatals(),
                     QStringList({"fatal Could not connect: no answer from the server on UDP 1194. vpnFatal=1"}));
    }

    void timeUpWithoutACause_data()
    {
        QTest::addColumn<bool>("serverAnswered");
        QTest::addColumn<qint64>("givesUpAt");
        QTest::addColumn<QString>("notice");
        // A silent host: not one packet came back.
        QTest::newRow("no answer at all")
            << false << FirstConnectionGuard::TIME_LIMIT_MS + 1
            << "fatal Could not connect: no answer from the server on UDP 1194. vpnFatal=1";
        // An attempt in flight runs on past the bound, but not for ever.
        QTest::newRow("stuck after an answer")
            << true << FirstConnectionGuard::IN_FLIGHT_LIMIT_MS
            << "fatal Could not connect: the server did not complete the connection in time. vpnFatal=1";
    }
    // Nothing was reported: the notice says what the states showed.
    void timeUpWithoutACause()
    {
        QFETCH(bool, serverAnswered);
        QFETCH(qint64, givesUpAt);
        QFETCH(QString, notice);
        startEngine();
        Remote remote("vpn.example", 1194, "udp");
        m_list.onRemote(remote);
        m_list.onState(state(OpenVpnState::WAIT));
        if (serverAnswered)
            m_list.onState(state(OpenVpnState::AUTH));
        const OpenVpnState next = serverAnswered ? OpenVpnState::GET_CONFIG : OpenVpnState::WAIT;
        m_now = FirstConnectionGuard::TIME_LIMIT_MS + 1;
        m_list.onState(state(next));
        QCOMPARE(sigTerms(), m_now >= givesUpAt ? 1 : 0);
        m_now = givesUpAt;
        m_list.onState(state(next));
        QCOMPARE(sigTerms(), 1);
        m_list.onOpenVpnTerminated();
        QTRY_COMPARE(fatals(), QStringList({notice}));
    }

    // Time at the login page is the user's; it starts again with the next state.
    void passwordRequestStopsTheClock()
    {
        startEngine();
        m_list.onPassword(0);
        m_now = 10 * FirstConnectionGuard::TIME_LIMIT_MS;
        QTest::qWait(20);
        QCOMPARE(sigTerms(), 0);
        m_list.onState(state(OpenVpnState::AUTH));
        m_now += FirstConnectionGuard::TIME_LIMIT_MS - 1;
        m_list.onState(state(OpenVpnState::WAIT));
        QCOMPARE(sigTerms(), 0);
    }

    // Once connected the engine retries for ever (an outage must heal by
    // itself), but the cause is still shown; CONNECTED takes it away.
    void neverGivesUpAfterAFirstConnected()
    {
        startEngine();
        m_list.onState(state(OpenVpnState::CONNECTED));
        for (int i = 0; i < 5; ++i)
            failedAttempt(ConnectionFailure(), "ping-restart");
        m_now = 10 * FirstConnectionGuard::TIME_LIMIT_MS;
        m_list.onState(state(OpenVpnState::WAIT));
        QTest::qWait(20);
        QCOMPARE(sigTerms(), 0);
        QVERIFY(m_tracker.calls.contains("updateFailure ping-restart||"));
        m_list.onState(state(OpenVpnState::CONNECTED));
        m_list.onOpenVpnTerminated();
        QTRY_COMPARE(fatals(), QStringList {"fatal Disconnected: the VPN engine stopped unexpectedly. vpnFatal=1"});
    }

    // The session the server forgot: while the client logs in again for it
    // (the renewal asked before this handler hears the loss), the status
    // says so, through the new engine's start until it is connected; the
    // loss stays the cause an end would name. Without a new login the status
    // names the loss.
    void aNewLoginIsShownAsSuch_data()
    {
        QTest::addColumn<bool>("newLogin");
        QTest::addColumn<QStringList>("failures");
        QTest::newRow("logging in again") << true << QStringList {"updateFailure new-login||"};
        QTest::newRow("no new login") << false << QStringList {"updateFailure reconnect-failed||"};
    }
    void aNewLoginIsShownAsSuch()
    {
        QFETCH(bool, newLogin);
        QFETCH(QStringList, failures);
        startEngine();
        m_list.onState(state(OpenVpnState::CONNECTED));
        m_list.onState(state(OpenVpnState::RECONNECTING));
        if (newLogin)
            m_life->reconnectionAsked(ConnectionPhase::Reason::ServerRestarted);
        m_list.onFailure(ConnectionFailure(ConnectionFailure::SESSION_LOST));
        // The new engine's start, as the driver reports it.
        m_list.onState(state(OpenVpnState::RECONNECTING));
        m_list.onState(state(OpenVpnState::CONNECTING));
        m_list.onState(state(OpenVpnState::WAIT));
        QCOMPARE(m_tracker.calls.filter("updateFailure"), failures);
        QCOMPARE(sigTerms(), 0);
        m_list.onOpenVpnTerminated();
        QTRY_COMPARE(fatals(), QStringList {"fatal Disconnected: the connection to the server was lost and could not "
                                            "be restored. vpnFatal=1"});
    }

    // The server turns the login away for now, again and again: the status
    // says so in the server's words, no count of refusals ends the
    // connection, the bound does, and its notice names the refusal.
    void temporaryRefusalWaitsForTheBound()
    {
        const ConnectionFailure busy(ConnectionFailure::AUTH_TEMPORARY, QString(),
                                     "The server is busy, please try again later");
        startEngine();
        // The last refusal comes just before the bound: the timer, set by the
        // fake clock, is then close to due.
        for (int i = 0; i < 5; ++i) {
            m_now = i < 4 ? i * 1000 : FirstConnectionGuard::TIME_LIMIT_MS - 1;
            m_list.onState(state(OpenVpnState::AUTH));
            m_list.onFailure(busy);
            m_list.onState(state(OpenVpnState::RECONNECTING, "auth-temp-failure (server temporary reject)"));
        }
        QCOMPARE(sigTerms(), 0);
        QVERIFY(m_tracker.calls.contains("updateFailure auth-temporary||The server is busy, please try again later"));
        QCOMPARE(busy.retryText(),
                 QString("Reconnecting: the server temporarily refused the connection: The server is busy, please "
                         "try again later"));
        // The engine waits in its hold when the bound runs out.
        m_now = FirstConnectionGuard::TIME_LIMIT_MS;
        QTRY_COMPARE(sigTerms(), 1);
        m_list.onOpenVpnTerminated();
        QTRY_COMPARE(fatals(), QStringList({"fatal Could not connect: the server temporarily refused the connection: "
                                            "The server is busy, please try again later. vpnFatal=1"}));
    }

    void tlsDeadline_data()
    {
        QTest::addColumn<bool>("serverAnswered");
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("notice");
        QTest::newRow("the server answered")
            << true << "updateFailure tls-error||"
            << "fatal Could not connect: the secure channel to the server could not be set up. vpnFatal=1";
        QTest::newRow("no answer") << false << "updateFailure no-answer|UDP 1194|"
                                   << "fatal Could not connect: no answer from the server on UDP 1194. vpnFatal=1";
    }
    // The engine's TLS deadline, recorded as it reports it: told by whether
    // the server answered the attempt, and given up by the count as a
    // refused certificate is.
    void tlsDeadline()
    {
        QFETCH(bool, serverAnswered);
        QFETCH(QString, published);
        QFETCH(QString, notice);
        const ConnectionFailure deadline = OpenVpnFailureLog::fromLogMessage(
            "TLS Error: TLS key negotiation failed to occur within 60 seconds (check your network connectivity)",
            "UDP 1194");
        startEngine();
        for (int i = 0; i < FirstConnectionGuard::REPEATS; ++i) {
            m_list.onState(state(OpenVpnState::WAIT));
            if (serverAnswered)
                m_list.onState(state(OpenVpnState::AUTH));
            m_list.onFailure(deadline);
            m_list.onState(state(OpenVpnState::RECONNECTING, "tls-error"));
        }
        QVERIFY2(m_tracker.calls.contains(published), qPrintable(m_tracker.calls.join('\n')));
        QCOMPARE(sigTerms(), 1);
        m_list.onOpenVpnTerminated();
        QTRY_COMPARE(fatals(), QStringList({notice}));
    }

    void attemptInFlightAtTheBound_data()
    {
        // How far the engine's next attempt gets within the grace.
        QTest::addColumn<OpenVpnState>("reached");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<int>("sigTermsAtTheEnd");
        // The link came back: the engine's next attempt connects.
        QTest::newRow("the link came back") << OpenVpnState::GET_CONFIG << true << 0;
        QTest::newRow("the next attempt fails too") << OpenVpnState::GET_CONFIG << false << 1;
        // A server that answers but cannot agree on the channel.
        QTest::newRow("the next attempt sets up no channel") << OpenVpnState::AUTH << false << 1;
        QTest::newRow("the next attempt is not answered") << OpenVpnState::WAIT << false << 1;
    }
    // The link drops inside the first TLS exchange, which the engine ends
    // after the bound ran out: the attempt in flight is not cut, and the
    // engine's next one gets its chance.
    void attemptInFlightAtTheBound()
    {
        QFETCH(OpenVpnState, reached);
        QFETCH(bool, connects);
        QFETCH(int, sigTermsAtTheEnd);
        startEngine();
        m_list.onState(state(OpenVpnState::WAIT));
        m_list.onState(state(OpenVpnState::AUTH));
        m_now = FirstConnectionGuard::TIME_LIMIT_MS + 100;
        QTest::qWait(20);
        QCOMPARE(sigTerms(), 0);
        m_list.onFailure(ConnectionFailure(ConnectionFailure::TLS_TIMEOUT, "UDP 1194"));
        m_list.onState(state(OpenVpnState::RECONNECTING, "tls-error"));
        QCOMPARE(sigTerms(), 0);
        for (OpenVpnState each : {OpenVpnState::WAIT, OpenVpnState::AUTH, OpenVpnState::GET_CONFIG}) {
            if (each <= reached)
                m_list.onState(state(each));
        }
        // The grace runs out, told by a state just before (the timer follows
        // the fake clock) and by the timer.
        m_now += FirstConnectionGuard::ANSWER_GRACE_MS - 1;
        m_list.onState(state(reached));
        QCOMPARE(sigTerms(), 0);
        m_now += 1;
        if (reached != OpenVpnState::GET_CONFIG) {
            QTRY_COMPARE(sigTerms(), 1);
        } else if (connects) {
            m_list.onState(state(OpenVpnState::CONNECTED));
        } else {
            QTest::qWait(20);
            QCOMPARE(sigTerms(), 0);
            m_list.onFailure(ConnectionFailure("certificate", "UDP 1194"));
            m_list.onState(state(OpenVpnState::RECONNECTING, "tls-error"));
        }
        QCOMPARE(sigTerms(), sigTermsAtTheEnd);
    }

    void lastingCauseEndsAWorkingConnection_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("notice");
        QTest::newRow("certificate from another authority")
            << "certificate"
            << "" << 3 << "Disconnected: the server's certificate is not trusted.";
        QTest::newRow("expired certificate") << "certificate-expired"
                                             << "" << 3 << "Disconnected: the server's certificate has expired.";
        QTest::newRow("a server's final refusal")
            << "auth-failure"
            << "Data channel cipher negotiation failed (no shared cipher)" << 2
            << "Disconnected: the server refused the connection: Data channel cipher negotiation failed "
               "(no shared cipher).";
    }
    // After CONNECTED, a cause that waiting does not take away ends the
    // connection by the count; the end of a connection that worked names it.
    void lastingCauseEndsAWorkingConnection()
    {
        QFETCH(QString, cause);
        QFETCH(QString, serverText);
        QFETCH(int, attempts);
        QFETCH(QString, notice);
        startEngine();
        m_list.onState(state(OpenVpnState::CONNECTED));
        for (int i = 1; i < attempts; ++i)
            failedAttempt(ConnectionFailure(cause, "UDP 1194", serverText), "tls-error");
        QCOMPARE(sigTerms(), 0);
        failedAttempt(ConnectionFailure(cause, "UDP 1194", serverText), "tls-error");
        QCOMPARE(sigTerms(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(fatals(), QStringList());
        m_list.onOpenVpnTerminated();
        QTRY_COMPARE(fatals(), QStringList {"fatal " + notice + " vpnFatal=1"});
    }

    void serverEndsTheSession_data()
    {
        QTest::addColumn<bool>("connectedFirst");
        QTest::addColumn<QString>("notice");
        QTest::newRow("working connection")
            << true << "fatal Disconnected: the server ended the connection. vpnFatal=1";
        QTest::newRow("first connection")
            << false << "fatal Could not connect: the server ended the connection. vpnFatal=1";
    }
    // The server halts the session ("client-kill ID HALT"): the engine ends
    // by itself, and the user is told why once it has.
    void serverEndsTheSession()
    {
        QFETCH(bool, connectedFirst);
        QFETCH(QString, notice);
        startEngine();
        m_list.onState(state(connectedFirst ? OpenVpnState::CONNECTED : OpenVpnState::GET_CONFIG));
        m_list.onFailure(ConnectionFailure(ConnectionFailure::SERVER_HALT));
        m_list.onState(state(OpenVpnState::EXITING));
        QCOMPARE(sigTerms(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(fatals(), QStringList());
        m_list.onOpenVpnTerminated();
        QTRY_COMPARE(fatals(), QStringList({notice}));
    }

    void localTransportThatCannotStartAgainEndsTheConnection_data()
    {
        QTest::addColumn<bool>("connectedFirst");
        QTest::addColumn<QString>("notice");
        QTest::newRow("working connection")
            << true
            << "fatal Disconnected: ss-local on this computer stopped and could not be started again. vpnFatal=1";
        QTest::newRow("first connection")
            << false
            << "fatal Could not connect: ss-local on this computer stopped and could not be started again. vpnFatal=1";
    }
    // The stealth transport ended and could not be started again: no attempt
    // can succeed, so the engine is stopped at once, with no RECONNECTING
    // waited for, and the user is told why once it has ended.
    void localTransportThatCannotStartAgainEndsTheConnection()
    {
        QFETCH(bool, connectedFirst);
        QFETCH(QString, notice);
        startEngine();
        m_list.onState(state(connectedFirst ? OpenVpnState::CONNECTED : OpenVpnState::GET_CONFIG));
        m_list.onFailure(ConnectionFailure(ConnectionFailure::LOCAL_TRANSPORT_ENDED, "ss-local"));
        QCOMPARE(sigTerms(), 1);
        m_list.onFailure(ConnectionFailure(ConnectionFailure::LOCAL_TRANSPORT_ENDED, "ss-local"));
        QCOMPARE(sigTerms(), 1);
        m_list.onState(state(OpenVpnState::EXITING));
        QCoreApplication::processEvents();
        QCOMPARE(fatals(), QStringList());
        m_list.onOpenVpnTerminated();
        QTRY_COMPARE(fatals(), QStringList({notice}));
    }

    // An engine that ended by itself (killed, crashed, or stopped by the kill
    // switch) while reconnecting a connection that worked: the notice names
    // what it was reconnecting for.
    void engineEndsWhileReconnecting()
    {
        startEngine();
        m_list.onState(state(OpenVpnState::CONNECTED));
        failedAttempt(ConnectionFailure(), "ping-restart");
        m_list.onOpenVpnTerminated();
        QTRY_COMPARE(fatals(), QStringList {"fatal Disconnected: the server stopped answering. vpnFatal=1"});
    }

    // A first connection the user stopped has nothing to tell.
    void firstConnectionStoppedByTheUserEndsSilently()
    {
        startEngine();
        m_list.onState(state(OpenVpnState::WAIT));
        m_life->userStops();
        m_list.onOpenVpnTerminated();
        QTest::qWait(20);
        QCOMPARE(fatals(), QStringList());
    }

    // Once the engine has ended, the status shows no attempt: neither the
    // last failure ("Reconnecting: ...") nor what it waited for.
    void nothingTriedAfterTheEnd()
    {
        startEngine();
        Remote remote("vpn.example", 1194, "udp");
        m_list.onRemote(remote);
        for (int i = 0; i < FirstConnectionGuard::REPEATS; ++i)
            failedAttempt(ConnectionFailure("certificate", "UDP 1194"), "tls-error");
        m_list.onState(state(OpenVpnState::WAIT));
        QCOMPARE(sigTerms(), 1);
        m_tracker.calls.clear();
        m_list.onOpenVpnTerminated();
        QCOMPARE(m_tracker.calls, QStringList({"updateWaitingFor ", "updateFailure ||"}));
    }

    // An engine that ended by itself is no longer watched.
    void nothingAfterTheEnd()
    {
        startEngine();
        m_list.onOpenVpnTerminated();
        m_now = 2 * FirstConnectionGuard::TIME_LIMIT_MS;
        m_list.onState(state(OpenVpnState::EXITING));
        QTest::qWait(20);
        QCOMPARE(sigTerms(), 0);
        // The end's own notice, and nothing the time bound would have said.
        QCOMPARE(fatals(), QStringList {"fatal Could not connect: the VPN engine stopped unexpectedly. vpnFatal=1"});
    }
};

QTEST_GUILESS_MAIN(TestFailureCauseHandler)
#include "tst_failurecausehandler.moc"
