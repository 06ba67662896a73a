#include "../backend/FakeConnectionParameters.h"
#include "RecordingEngineControls.h"
#include "RecordingFrontendLog.h"
#include "RecordingStateTracker.h"

#include "RecordingOsAbstraction.h"

#include "backend/ConnectionLifeHandler.h"
#include "backend/ConnectionLifeImpl.h"
#include "backend/CredentialsHandler.h"
#include "backend/FailureCauseHandler.h"
#include "core/HandlerList.h"
#include "core/OpenVpnGenericState.h"
#include "core/Remote.h"
#include "openvpn/OpenVpnFailureLog.h"
#include "prefs/Settings.h"
#include "system/BlackHoleRoute.h"
#include "system/BlackHoleRouteManager.h"
#include "websvc/CredentialsStore.h"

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
    Settings m_settings;
    const QSharedPointer<ConnectionParameters> m_parameters {new FakeConnectionParameters};
    // Protective routes that block traffic while the engine runs, when a
    // test takes them.
    QSharedPointer<BlackHoleRoute> m_protection;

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
    bool endBegun() const { return m_life->phase().stage() == ConnectionPhase::Stage::Ending; }

    // The row's failure, as its driver reports it: where the engine tried,
    // the server's words, and its part's own words where the row has them.
    static ConnectionFailure rowFailure()
    {
        QFETCH(QString, cause);
        QFETCH(QString, serverText);
        QFETCH(bool, told);
        const ConnectionFailure failure(cause, "UDP 1194", serverText);
        return told ? failure.toldAs("Its part's words") : failure;
    }
    // The engine fails with `failure` again and again, as long as the client
    // lets it (at most four times): the attempt that began the end, 0 if none.
    int attemptsUntilTheEnd(const ConnectionFailure &failure)
    {
        for (int attempt = 1; attempt <= 4; ++attempt) {
            m_list.onFailure(failure);
            if (!endBegun())
                m_list.onState(state(OpenVpnState::RECONNECTING));
            if (endBegun())
                return attempt;
        }
        return 0;
    }
    // The engine's end, and whatever the client tells of it.
    void engineEnds()
    {
        m_list.onOpenVpnTerminated();
        QTRY_VERIFY(!endBegun());
    }
    QStringList fatals() const { return m_frontend.calls.filter(QRegularExpression("^fatal ")); }

    // Read the lab's bound, as the client does at its start.
    void makeHandlers()
    {
        m_list.list = {QSharedPointer<OpenVpnLifeCycleHandler>(new ConnectionLifeHandler(*m_life)),
                       QSharedPointer<OpenVpnLifeCycleHandler>(
                           new FailureCauseHandler(m_tracker, *m_socket, [this] { return m_now; })),
                       QSharedPointer<OpenVpnLifeCycleHandler>(new StatePublisher(m_tracker)),
                       QSharedPointer<OpenVpnLifeCycleHandler>(
                           new CredentialsHandler(m_settings, m_frontend, *m_socket, m_parameters, "user", "secret"))};
    }

    // What each cause the client knows does to a connection, one row per
    // cause; each test below reads the consequence it drives:
    // - firstRun: the same failure ends a first connection at this attempt
    //   (0: it is tried again for as long as the time allows);
    // - workingRun: the same, once the connection had worked (0: an outage,
    //   retried for ever); such an end holds the traffic;
    // - notice: the end of a first connection after one such attempt names
    //   the cause ("cause"), names no cause ("nothing": the client's own
    //   request), or is told in its part's words, as an error ("part") or
    //   as a plain notice ("plain");
    // - login: the engine's next request of the credentials opens the login
    //   page ("page"), with the server's words ("page with words"), or the
    //   engine gets the last credentials again, each time ("again") or once
    //   ("again once");
    // - exit: the engine's EXITING with the word ends the connection with it
    //   as the cause ("ends"), or is its restart, which names the cause
    //   before it ("restart").
    // Sentences are not the question here (tst_connectionfailure): what is
    // expected is built from the failure itself.
    static void causeRows()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<bool>("told");
        QTest::addColumn<int>("firstRun");
        QTest::addColumn<int>("workingRun");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("exit");
        const auto row = [](const char *name, const QString &cause, const QString &serverText, bool told, int firstRun,
                            int workingRun, const char *notice, const char *login, const char *exit) {
            QTest::newRow(name) << cause << serverText << told << firstRun << workingRun << QString(notice)
                                << QString(login) << QString(exit);
        };
        // An outage, a fault of the path or of the server's setup: given up
        // after three in a row before a first connection, waited out once it
        // had worked.
        for (const char *outage :
             {"no-answer", "refused", "resolve", "Preresolving failed", "timeout", "connection-failed",
              "reconnect-failed", "network-unreachable", "Could not determine IPv4/IPv6 protocol", "socket-undefined",
              "decryption-error", "dco update keys error", "connection-reset", "ping-restart", "ping-exit",
              "server_poll", "no-push-reply", "process-push-msg-failed", "Offending option received from server",
              "auth-temp-failure (server temporary reject)", "auth-control-exit", "private-key-password-failure",
              "server-pushed-connection-reset", "remote-exit", "inactive", "session-timeout", "HTTP proxy error",
              "socks-error", "socks-resolve-failure", "tun-abort", "tun-stop", "ip-fail", "init_instance",
              "connection initialisation failed", "dco-connect-error", "dco-connect-timeout",
              "management-connect-failed", "management-disconnect", "management-exit", "exit-with-notification",
              "delayed-exit", "SIGTERM", "SIGINT", "port-share-redirect", "engine-stopped", "proxy-unsupported",
              "engine-not-started", "engine-unheard", "proxy-refused", "proxy-no-answer", "local-transport-refused",
              "link-interrupted", "peer-not-resolved", "way-taken",
              // A word the client does not know.
              "sigusr1-custom"})
            row(outage, outage, "", false, 3, 0, "cause", "page", "ends");
        row("engine-fatal, its own words", "engine-fatal", "Cannot open TUN/TAP dev", false, 3, 0, "cause", "page",
            "ends");
        // What waiting does not take away ends a working connection too.
        for (const char *lasting : {"certificate", "certificate-expired", "tls-error"})
            row(lasting, lasting, "", false, 3, 3, "cause", "page", "ends");
        // The engine's restart is no end: an engine that ends inside it
        // stopped, it was not restarted.
        for (const char *restart : {"close_context", "close_context usr1 to hup", "SIGUSR1", "SIGHUP"})
            row(restart, restart, "", false, 3, 0, "nothing", "page", "restart");
        // A refused login the user answers: never counted, the login page
        // asks again, with the server's question where it has one.
        row("auth-failure", "auth-failure", "", false, 0, 0, "cause", "page", "ends");
        row("auth-failure (auth-token)", "auth-failure (auth-token)", "", false, 0, 0, "cause", "page", "ends");
        row("auth-challenge", "auth-challenge", "Please enter token PIN", false, 0, 0, "cause", "page with words",
            "ends");
        // The server's own reason stands whatever the user types: the last
        // credentials once more, then two in a row end it, a working
        // connection too.
        row("auth-failure, the server's reason", "auth-failure", "Account suspended", false, 2, 2, "cause",
            "again once", "ends");
        row("auth-failure (auth-token), the server's reason", "auth-failure (auth-token)", "token reuse detected",
            false, 2, 2, "cause", "again once", "ends");
        // The server asks to be tried later: the same credentials each time,
        // and only the time ends it.
        row("auth-temporary", "auth-temporary", "The server is busy", false, 0, 0, "cause", "again", "ends");
        // The client's own doing names no end.
        for (const char *own : {"network-changed", "new-login"})
            row(own, own, "", false, 3, 0, "nothing", "page", "ends");
        // Ended at once: by the server, or by a stealth transport that
        // cannot run.
        row("server-pushed-halt", "server-pushed-halt", "", false, 1, 1, "cause", "page", "ends");
        row("login-failed", "login-failed", "", false, 1, 1, "cause", "page", "ends");
        row("login-failed, told by the login", "login-failed", "", true, 1, 1, "plain", "page", "ends");
        row("proxy-moved", "proxy-moved", "", false, 1, 1, "cause", "page", "ends");
        row("local-transport-ended", "local-transport-ended", "", false, 1, 1, "cause", "page", "ends");
        row("local-transport-not-started", "local-transport-not-started", "", false, 1, 1, "cause", "page", "ends");
        row("local-transport-not-started, told by the transport", "local-transport-not-started", "", true, 1, 1, "part",
            "page", "ends");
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
        m_life->starting(m_parameters);
        m_tracker.realLife = m_life.data();
        makeHandlers();
    }
    void cleanup()
    {
        qunsetenv(LAB_LIMIT);
        m_list.list.clear();
        m_life.reset();
        m_protection.reset();
        CredentialsStore::clearUsernamePassword();
    }

    void beforeAFirstConnection_data() { causeRows(); }
    void beforeAFirstConnection()
    {
        QFETCH(int, firstRun);
        startEngine();
        QCOMPARE(attemptsUntilTheEnd(rowFailure()), firstRun);
        engineEnds();
        QVERIFY(!m_life->phase().isHeld());
    }

    void onceConnected_data() { causeRows(); }
    // An end the client begins after the connection had worked holds the
    // traffic, and its notice names the cause; an outage holds nothing, and
    // tells nothing while the engine tries again.
    void onceConnected()
    {
        QFETCH(int, workingRun);
        m_settings.setSeamlessReconnect(true);
        m_settings.setPreventIPv6Leak(false);
        m_protection = m_routes.getBlackHoleRoutes(m_settings, m_parameters);
        QVERIFY(m_protection->blocksTraffic());
        startEngine();
        m_list.onState(state(OpenVpnState::CONNECTED));
        const ConnectionFailure failure = rowFailure();
        QCOMPARE(attemptsUntilTheEnd(failure), workingRun);
        if (workingRun == 0) {
            QTest::qWait(20);
            QCOMPARE(m_life->phase().stage(), ConnectionPhase::Stage::Reconnecting);
            QCOMPARE(fatals(), QStringList());
            m_life->userStops();
            engineEnds();
            QCOMPARE(fatals(), QStringList());
            return;
        }
        engineEnds();
        QVERIFY(m_life->phase().isHeld());
        QCOMPARE(fatals(), QStringList {"fatal " + failure.endMessage() + " vpnFatal=1"});
    }

    void theNoticeOfAFirstConnectionsEnd_data() { causeRows(); }
    void theNoticeOfAFirstConnectionsEnd()
    {
        QFETCH(QString, notice);
        const ConnectionFailure failure = rowFailure();
        startEngine();
        m_list.onFailure(failure);
        m_list.onState(state(OpenVpnState::RECONNECTING));
        engineEnds();
        const QMap<QString, QString> expected {
            {"cause", failure.stopMessage() + " vpnFatal=1"},
            {"nothing", ConnectionFailure(ConnectionFailure::ENGINE_STOPPED).stopMessage() + " vpnFatal=1"},
            {"part", "Its part's words vpnFatal=1"},
            {"plain", "Its part's words vpnFatal=1 plain"},
        };
        QVERIFY2(expected.contains(notice), qPrintable(notice));
        QCOMPARE(fatals(), QStringList {"fatal " + expected.value(notice)});
    }

    void theCredentialsAskedAfterIt_data() { causeRows(); }
    // The engine asks for the credentials again after each failed attempt:
    // the last ones the engine had are "user" and "secret".
    void theCredentialsAskedAfterIt()
    {
        QFETCH(QString, serverText);
        QFETCH(QString, login);
        CredentialsStore::setUsernamePassword("user", "secret");
        const ConnectionFailure failure = rowFailure();
        startEngine();
        QStringList answers;
        for (int request = 1; request <= 2; ++request) {
            m_socketCalls.clear();
            m_frontend.calls.clear();
            m_list.onFailure(failure);
            m_list.onState(state(OpenVpnState::RECONNECTING));
            m_list.onPassword(request);
            const QStringList pages = m_frontend.calls.filter(QRegularExpression("^password "));
            const QStringList sent = m_socketCalls.filter(QRegularExpression("^sendUsernamePassword "));
            QCOMPARE(pages.size() + sent.size(), 1);
            if (!sent.isEmpty()) {
                QCOMPARE(sent, QStringList {"sendUsernamePassword user secret"});
                answers << "again";
            } else if (pages.first() == QString("password %1 | %2").arg(request).arg(serverText)) {
                answers << "page with words";
            } else {
                QCOMPARE(pages.first(), QString("password %1").arg(request));
                answers << "page";
            }
        }
        const QMap<QString, QStringList> expected {
            {"page", {"page", "page"}},
            {"page with words", {"page with words", "page with words"}},
            {"again", {"again", "again"}},
            {"again once", {"again", "page with words"}},
        };
        QVERIFY2(expected.contains(login), qPrintable(login));
        QCOMPARE(answers, expected.value(login));
    }

    void theEnginesExitWithTheWord_data() { causeRows(); }
    // A working connection the engine retries for an outage, then exits
    // with the row's word.
    void theEnginesExitWithTheWord()
    {
        QFETCH(QString, cause);
        QFETCH(QString, exit);
        startEngine();
        m_list.onState(state(OpenVpnState::CONNECTED));
        m_list.onState(state(OpenVpnState::RECONNECTING, "ping-restart"));
        m_list.onState(state(OpenVpnState::EXITING, cause));
        QCOMPARE(endBegun(), exit == "ends");
        engineEnds();
        const QString named = exit == "ends" ? cause : QStringLiteral("ping-restart");
        QCOMPARE(fatals(), QStringList {"fatal " + ConnectionFailure(named).endMessage() + " vpnFatal=1"});
    }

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
