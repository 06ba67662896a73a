#include "../backend/FakeConnectionParameters.h"
#include "../handlers/HandlerEvents.h"
#include "../handlers/RecordingEngineControls.h"
#include "../handlers/RecordingFrontendLog.h"
#include "../handlers/RecordingStateTracker.h"
#include "RecordingOsAbstraction.h"
#include "RecordingVpnBackend.h"

#include "backend/ConnectionLifeHandler.h"
#include "backend/ConnectionLifeImpl.h"
#include "backend/HoldPauseHandler.h"
#include "backend/OpenVpnConnectionParameters.h"
#include "backend/SessionRenewalHandler.h"
#include "backend/StartedVpnProcess.h"
#include "backend/VpnBackend.h"
#include "backend/VpnStartupImpl.h"
#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "catalogue/NullConnectionParameters.h"
#include "catalogue/WebConfigSource.h"
#include "core/HandlerList.h"
#include "core/Hold.h"
#include "core/HoldLock.h"
#include "core/IpPoolList.h"
#include "core/NullHandler.h"
#include "core/OpenVpnGenericState.h"
#include "core/SemVer.h"
#include "core/VpnConnectionState.h"
#include "openvpn/ConnectVia.h"
#include "prefs/Settings.h"
#include "system/BlackHoleRoute.h"
#include "system/BlackHoleRouteManager.h"
#include "system/ConnectionNameServers.h"
#include "system/DiskSyncQueue.h"
#include "system/DnsStack.h"
#include "websvc/LifeCycleClient.h"
#include "websvc/WhatIsMyIp.h"

#include <QNetworkAccessManager>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Local = QStringLiteral("http://127.0.0.1:9/");

// What an event of the table is: "connected", "reconnecting:<cause>",
// "failure:<cause>[:<where>]", "told:<cause>:<where>:<headline>:<detail>"
// (a failure its part tells in its own words), "fatal:<text>",
// "exiting:<cause>", "asked" (the client asks the engine to connect again:
// the network changed), "stop" (the user's Disconnect), "end" (the engine's
// end reported), "failed" (the engine could not be started), "answer" (the
// user answers the end's notice).
struct Event
{
    QString kind;
    QString cause;
    QString where;
    QString headline;
    QString detail;

    static Event parse(const QString &text)
    {
        const QStringList parts = text.split(QLatin1Char(':'));
        const bool failure = text.startsWith("failure") || text.startsWith("told");
        return {parts.value(0), parts.mid(1, failure ? 1 : -1).join(':'), parts.value(2), parts.value(3),
                parts.value(4)};
    }

    ConnectionFailure failure() const
    {
        const ConnectionFailure failure(cause, where);
        return kind == "told" ? failure.toldAs(headline, detail) : failure;
    }
};

// What the failure-cause handler gives the life of an engine's failure.
class CauseReader : public NullHandler
{
public:
    explicit CauseReader(ConnectionLife &life)
        : m_life(life)
    {
    }
    // A refused login, the server's end of the session and a failure that
    // allows no other attempt end the connection at once, as the cause
    // handler ends it.
    void onFailure(const ConnectionFailure &failure) override
    {
        if (failure.cause() == QLatin1String(ConnectionFailure::LOGIN_FAILED)
            || failure.cause() == QLatin1String(ConnectionFailure::SERVER_HALT) || failure.endsTheConnection())
            m_life.endBegins(failure);
        else
            m_life.causeKnown(failure);
    }

private:
    ConnectionLife &m_life;
};

OpenVpnGenericState state(const QString &name, const QString &cause)
{
    return OpenVpnGenericState::fromStateLine(name, cause, QStringLiteral("10.8.0.2"), QStringLiteral("192.0.2.1"));
}

} // namespace

// The connection's life, one sequence of engine events and user acts at a
// time: the phase it ends in, the notices the user gets (how many, their exact
// words) and what stays held. Each sequence runs twice: through the life and
// its handler alone, and through the real handler list of a connection's
// start-up, whose handlers read the engine's words before the life hears them.
class TestConnectionLife : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    RecordingOsAbstraction m_os;
    RecordingFrontendLog m_frontend;
    DnsStack m_dnsStack {m_os};
    BlackHoleRouteManager m_routes {m_os, m_frontend};
    QScopedPointer<ConnectionLifeImpl> m_life;
    // What the handlers asked of the engine's driver.
    QStringList m_socketCalls;

    QSharedPointer<ConnectionParameters> parameters() const
    {
        const HalvorixServerSite site("DEU", "Berlin", "site-udp.conf", "site-tcp.conf", false, false,
                                      QDir(m_dir.path()), {}, QHostAddress(), GeoLocation(), QString(), 0);
        const BackendOpenVPNConfigCipher cipher("AES-256-GCM", 1194, "SHA512", QString(), QString(), QString(),
                                                QString(), 443);
        return QSharedPointer<ConnectionParameters>(new OpenVpnConnectionParameters(
            site, ConnectVia::UDP(), cipher, ConnectionParameters::NO_STUNNEL, Settings::NOOP, false, false));
    }

    QStringList notices() const { return m_frontend.calls.filter(QRegularExpression("^fatal ")); }
    quint64 lastNoticeId() const { return m_life->phase().noticeId(); }
    int protectiveRoutesLeft() const
    {
        return m_os.calls.filter("addProtective").size() - m_os.calls.filter("removeProtective").size();
    }

    // The handler list hears the engine; the life hears the user (as the
    // backend tells it). `release` stands for the backend dropping the
    // started process (with the routes it held) once the end is reported.
    void play(const QStringList &events, OpenVpnLifeCycleHandler &list, const std::function<void()> &release)
    {
        for (const QString &text : events) {
            const Event event = Event::parse(text);
            if (event.kind == "connected")
                list.onState(state("CONNECTED", "SUCCESS"));
            else if (event.kind == "reconnecting")
                list.onState(state("RECONNECTING", event.cause));
            else if (event.kind == "failure" || event.kind == "told")
                list.onFailure(event.failure());
            else if (event.kind == "fatal")
                list.onFatal(event.cause);
            else if (event.kind == "exiting")
                list.onState(state("EXITING", event.cause));
            else if (event.kind == "asked")
                m_life->reconnectionAsked(ConnectionPhase::Reason::NetworkChanged);
            else if (event.kind == "stop")
                m_life->userStops();
            else if (event.kind == "failed")
                list.onOpenVpnFailedToStart();
            else if (event.kind == "end")
                list.onOpenVpnTerminated();
            else if (event.kind == "answer")
                m_life->noticeAnswered(lastNoticeId());
            if (event.kind == "end" || event.kind == "failed") {
                release();
                // The end is told from the event loop.
                QTRY_VERIFY(m_life->phase().stage() != ConnectionPhase::Stage::Ending);
            }
        }
    }

    // `held`: the end held the traffic (its notice says so); it still does
    // unless the user gave it back after the end.
    void check(const QStringList &events, bool held, const QString &phase, const QStringList &expected)
    {
        QTest::qWait(20); // nothing more comes from the event loop
        QCOMPARE(notices(), expected);
        QCOMPARE(m_life->phase().toString(), phase);
        const bool givenBack = events.contains("answer") || events.lastIndexOf("stop") > events.indexOf("end");
        const bool stillHeld = held && !givenBack;
        QCOMPARE(m_life->isEndHeld(), stillHeld);
        QCOMPARE(m_life->phase().isHeld(), stillHeld);
        QCOMPARE(protectiveRoutesLeft() > 0, stillHeld);
        for (const QString &detail : qAsConst(m_frontend.fatalDetails))
            QCOMPARE(detail.startsWith(
                         "No traffic leaves outside the VPN until you answer the notice, disconnect or connect again."),
                     held);
        // A plain notice is its headline alone.
        const QStringList told = notices();
        for (int i = 0; i < told.size(); ++i)
            QCOMPARE(m_frontend.fatalDetails.value(i).isEmpty(), told.at(i).endsWith(" plain"));
        // A refused login's plain notice leaves the user where other
        // credentials can be given: a request for them follows it, once.
        const bool refused = !told.isEmpty() && told.last().endsWith(" plain");
        const QStringList requests = m_frontend.calls.filter(QRegularExpression("^password "));
        QCOMPARE(requests, refused ? QStringList {"password 1"} : QStringList());
        if (refused)
            QVERIFY(m_frontend.calls.indexOf(requests.first()) > m_frontend.calls.indexOf(told.last()));
    }

    // A connection's start-up with its real handler list, the engine played
    // by `events`; `reached`: the engine reached its channel.
    void runThroughTheHandlerList(const QStringList &events, bool reached)
    {
        Settings settings;
        settings.setPreventIPv6Leak(false);
        m_socketCalls.clear();
        RecordingManagementSocket socket(m_socketCalls);
        RecordingStateTracker tracker;
        tracker.realLife = m_life.data();
        QNetworkAccessManager network;
        HandlerList handlers;
        IpPoolList pools;
        VpnConnectionState connectionState {QSharedPointer<ConnectionParameters>(new NullConnectionParameters)};
        LifeCycleClient lifeCycle {&network, "id", SemVer("1.0.0"), Local, QString(), QString()};
        DiskSyncQueue diskSyncs;
        WebConfigSource webConfig {&network, "id", SemVer("1.0.0"), Local, QString(), diskSyncs};
        WhatIsMyIp whatIsMyIp {&network, "OrvalVPN", SemVer("1.0.0"), Local};
        RecordingVpnBackend backend;
        const QSharedPointer<ConnectionParameters> params = parameters();
        m_life->starting(params);
        QSharedPointer<VpnProcess> process;
        {
            VpnStartupImpl startup(settings, params, &network, m_frontend, tracker, m_os, m_dnsStack, handlers, pools,
                                   socket, QSharedPointer<OpenVpnLifeCycleHandler>(new NullHandler), 1);
            process = startup.startVPN({"user", "secret"}, m_routes, connectionState, lifeCycle, webConfig, whatIsMyIp,
                                       backend);
        }
        QVERIFY(process.dynamicCast<StartedVpnProcess>());
        m_life->startReturned(true);
        handlers.onOpenVpnStarted(4711);
        if (reached)
            handlers.onConnectionAccepted();
        play(events, handlers, [&] { process.reset(); });
        // The handlers go before the life they refer to.
        handlers.list.clear();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QSettings().setValue(QStringLiteral("config/configDir"), m_dir.path());
        QFile file(m_dir.filePath("site-udp.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("client\nremote 192.0.2.1 1194\n");
    }

    void init()
    {
        Settings settings;
        settings.setLookupHostnameBeforeConnecting(false);
        settings.setRefreshDNSCache(false);
        settings.setInternetKillSwitch(false);
        settings.setTerminateProcessesOnDisconnect(false);
        // The last row's life goes first, with what it held.
        m_life.reset();
        m_os.calls.clear();
        m_os.defaultRoute = true;
        m_os.routeProgram = true;
        m_frontend.calls.clear();
        m_frontend.fatalDetails.clear();
        m_life.reset(new ConnectionLifeImpl(m_routes, m_frontend));
    }

    void ends_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("protection");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("phase");

        const auto disconnected = [](const QString &why) {
            return QStringList {"fatal Disconnected: " + why + " vpnFatal=1"};
        };
        const auto couldNot = [](const QString &why) {
            return QStringList {"fatal Could not connect: " + why + " vpnFatal=1"};
        };
        const QString stopped = QStringLiteral("the VPN engine stopped unexpectedly.");
        const QString heldBy = QStringLiteral("held (not asked): ");

        QTest::newRow("killed after CONNECTED")
            << QStringList {"connected", "end"} << true << disconnected(stopped) << true << heldBy + "engine-stopped";
        QTest::newRow("killed after CONNECTED, no protective routes")
            << QStringList {"connected", "end"} << false << disconnected(stopped) << false << "idle";
        QTest::newRow("killed before CONNECTED") << QStringList {"end"} << true << couldNot(stopped) << false << "idle";
        QTest::newRow("killed while the server does not answer")
            << QStringList {"failure:no-answer:UDP 1194", "reconnecting:connection-reset", "end"} << true
            << couldNot("no answer from the server on UDP 1194.") << false << "idle";
        QTest::newRow("killed while reconnecting a working connection")
            << QStringList {"connected", "reconnecting:ping-restart", "end"} << true
            << disconnected("the server stopped answering.") << true << heldBy + "ping-restart";
        const QString tun = QStringLiteral("Cannot open TUN/TAP dev /dev/net/tun: No such file or directory (errno=2)");
        QTest::newRow("a FATAL line, connected")
            << QStringList {"connected", "fatal:" + tun, "end"} << true
            << disconnected("the VPN engine stopped: cannot open TUN/TAP dev /dev/net/tun: No such file or "
                            "directory (errno=2).")
            << true << heldBy + "engine-fatal";
        QTest::newRow("a FATAL line, never connected")
            << QStringList {"fatal:" + tun, "end"} << true
            << couldNot("the VPN engine stopped: cannot open TUN/TAP dev /dev/net/tun: No such file or directory "
                        "(errno=2).")
            << false << "idle";
        // Its last words outlive the cause of the attempt before them.
        QTest::newRow("a FATAL line after a retry cause")
            << QStringList {"connected", "reconnecting:connection-reset", "fatal:" + tun, "end"} << true
            << disconnected("the VPN engine stopped: cannot open TUN/TAP dev /dev/net/tun: No such file or "
                            "directory (errno=2).")
            << true << heldBy + "engine-fatal";
        QTest::newRow("a FATAL line after a retry cause, never connected")
            << QStringList {"failure:no-answer:UDP 1194", "reconnecting:connection-reset", "fatal:" + tun, "end"}
            << true
            << couldNot("the VPN engine stopped: cannot open TUN/TAP dev /dev/net/tun: No such file or directory "
                        "(errno=2).")
            << false << "idle";
        // The engine's texts that another path answers name nothing.
        QTest::newRow("a filtered FATAL line") << QStringList {"connected", "fatal:Blocking DNS failed!", "end"} << true
                                               << disconnected(stopped) << true << heldBy + "engine-stopped";
        QTest::newRow("the filter is case-sensitive")
            << QStringList {"connected", "fatal:blocking DNS failed!", "end"} << true
            << disconnected("the VPN engine stopped: blocking DNS failed!.") << true << heldBy + "engine-fatal";
        // The causes the engine gives its EXITING state, by its source.
        const QList<QPair<QString, QString>> exits {
            {"inactive", "the connection was idle for too long."},
            {"session-timeout", "the connection reached its time limit."},
            {"ping-exit", "the server stopped answering."},
            {"remote-exit", "the server ended the connection."},
            {"exit-with-notification", "the connection was stopped."},
            {"auth-control-exit", "the server's login check ended the connection."},
            {"server-pushed-halt", "the server ended the connection."},
            {"SIGTERM", "the connection was stopped."},
        };
        for (const auto &exit : exits)
            QTest::newRow(qPrintable("EXITING," + exit.first))
                << QStringList {"connected", "exiting:" + exit.first, "end"} << true << disconnected(exit.second)
                << true << heldBy + exit.first;
        // The server ended the session ("Received server disconnect"): its
        // end, whatever the engine says after it.
        QTest::newRow("OpenConnect: the server's goodbye")
            << QStringList {"connected", "failure:server-pushed-halt", "fatal:The VPN connection ended unexpectedly.",
                            "end"}
            << true << disconnected("the server ended the connection.") << true << heldBy + "server-pushed-halt";
        // The session lost, and the new login's engine could not resume its
        // own either: the end names that, whatever the engine says after it.
        // Stopped in the middle of its restart, the engine still gives the
        // restart's word: its end names why it restarted.
        for (const QString restart : {"SIGUSR1", "SIGHUP", "close_context usr1 to hup"})
            QTest::newRow(qPrintable("EXITING," + restart + " during the engine's restart"))
                << QStringList {"connected", "reconnecting:ping-restart", "exiting:" + restart, "end"} << true
                << disconnected("the server stopped answering.") << true << heldBy + "ping-restart";
        QTest::newRow("OpenConnect: Reconnect failed after the new login")
            << QStringList {"connected",
                            "reconnecting:",
                            "failure:reconnect-failed",
                            "reconnecting:",
                            "failure:reconnect-failed",
                            "fatal:The VPN connection ended unexpectedly.",
                            "end"}
            << true << disconnected("the connection to the server was lost and could not be restored.") << true
            << heldBy + "reconnect-failed";
        // Killed in the middle of its own restart (its restart signal, then
        // SIGKILL), the engine just stopped: the restart is the cause of no end.
        for (const QString restart : {"SIGUSR1", "SIGHUP"}) {
            QTest::newRow(qPrintable("killed during the engine's own restart, " + restart))
                << QStringList {"connected", "reconnecting:" + restart, "end"} << true << disconnected(stopped) << true
                << heldBy + "engine-stopped";
            QTest::newRow(qPrintable("killed during the engine's own restart, never connected, " + restart))
                << QStringList {"reconnecting:" + restart, "end"} << true << couldNot(stopped) << false << "idle";
        }
        // The client's own reconnection is no cause.
        QTest::newRow("killed during a reconnection the client asked for")
            << QStringList {"connected", "asked", "reconnecting:SIGUSR1", "end"} << true << disconnected(stopped)
            << true << heldBy + "engine-stopped";
        QTest::newRow("the engine could not be started")
            << QStringList {"failed"} << true << couldNot("the VPN engine could not be started.") << false << "idle";
        // Who tells each end: the life alone, once, in the words of the part
        // that failed where it has them (a stealth transport, the login),
        // else naming the cause; an end that holds the traffic by its own
        // notice, which names the cause. The client's own stop of the engine
        // that follows names nothing more.
        QTest::newRow("a stealth transport not started")
            << QStringList {"told:local-transport-not-started:stunnel:Error while starting STunnel:STunnel could "
                            "not be started",
                            "exiting:SIGTERM", "end"}
            << true << QStringList {"fatal Error while starting STunnel vpnFatal=1"} << false << "idle";
        QTest::newRow("a stealth proxy whose name does not resolve")
            << QStringList {"told:local-transport-not-started:ss-local:Stealth Proxy can't resolve stealth proxy. DNS "
                            "request failed.:",
                            "exiting:SIGTERM", "end"}
            << true << QStringList {"fatal Stealth Proxy can't resolve stealth proxy. DNS request failed. vpnFatal=1"}
            << false << "idle";
        QTest::newRow("a stealth transport that exits at once")
            << QStringList {"failure:local-transport-not-started:stunnel", "exiting:SIGTERM", "end"} << true
            << couldNot("stunnel on this computer could not be started.") << false << "idle";
        QTest::newRow("a stealth transport that could not be started again")
            << QStringList {"connected", "failure:local-transport-ended:ss-local", "end"} << true
            << disconnected("ss-local on this computer stopped and could not be started again.") << true
            << heldBy + "local-transport-ended";
        const QString refusedLogin = QStringLiteral("told:login-failed::Login Failed. Please try to connect again.");
        // Nothing held, the refusal is a plain notice: it asks the user only to
        // try again, no fault of the client's to look into.
        const QStringList loginNotice {"fatal Login Failed. Please try to connect again. vpnFatal=1 plain"};
        QTest::newRow("a login refused") << QStringList {refusedLogin, "end"} << true << loginNotice << false << "idle";
        // Refused in the engine's own reconnection, the login is what ends a
        // working connection.
        QTest::newRow("a login refused after a working connection, held")
            << QStringList {"connected", "reconnecting:ping-restart", refusedLogin, "end"} << true
            << disconnected("the server refused the login.") << true << heldBy + "login-failed";
        QTest::newRow("a login refused after a working connection, nothing to hold")
            << QStringList {"connected", "reconnecting:ping-restart", refusedLogin, "end"} << false << loginNotice
            << false << "idle";
        // The new login the client makes for a session the server forgot is
        // a login like any: refused, the user is to give the credentials again.
        QTest::newRow("the forgotten session's new login refused, held")
            << QStringList {"connected", "reconnecting:", "failure:reconnect-failed", refusedLogin, "end"} << true
            << disconnected("the server refused the login.") << true << heldBy + "login-failed";
        QTest::newRow("the forgotten session's new login refused, nothing to hold")
            << QStringList {"connected", "reconnecting:", "failure:reconnect-failed", refusedLogin, "end"} << false
            << loginNotice << false << "idle";
        QTest::newRow("the user's Disconnect")
            << QStringList {"connected", "stop", "end"} << true << QStringList() << false << "idle";
        QTest::newRow("the user's Disconnect while the end is under way")
            << QStringList {"connected", "exiting:inactive", "stop", "end"} << true << QStringList() << false << "idle";
        QTest::newRow("the user's stop before CONNECTED")
            << QStringList {"failure:no-answer:UDP 1194", "stop", "end"} << true << QStringList() << false << "idle";
        QTest::newRow("a held end left by Disconnect")
            << QStringList {"connected", "end", "stop"} << true << disconnected(stopped) << true << "idle";
        QTest::newRow("a held end's notice answered")
            << QStringList {"connected", "exiting:inactive", "end", "answer"} << true
            << disconnected("the connection was idle for too long.") << true << "idle";
    }

    void throughTheLifeAlone_data() { ends_data(); }
    void throughTheLifeAlone()
    {
        QFETCH(QStringList, events);
        QFETCH(bool, protection);
        QFETCH(QStringList, expected);
        QFETCH(bool, held);
        QFETCH(QString, phase);
        Settings settings;
        settings.setSeamlessReconnect(protection);
        settings.setPreventIPv6Leak(false);
        const QSharedPointer<ConnectionParameters> params = parameters();
        m_life->starting(params);
        QSharedPointer<BlackHoleRoute> routes = m_routes.getBlackHoleRoutes(settings, params);
        m_life->startReturned(true);
        ConnectionLifeHandler handler(*m_life);
        CauseReader causes(*m_life);
        QStringList socketCalls;
        RecordingManagementSocket socket(socketCalls);
        SessionRenewalHandler renewal(*m_life, socket);
        HandlerList list;
        for (OpenVpnLifeCycleHandler *each :
             std::initializer_list<OpenVpnLifeCycleHandler *> {&handler, &causes, &renewal})
            list.list << QSharedPointer<OpenVpnLifeCycleHandler>(each, [](OpenVpnLifeCycleHandler *) {});
        play(events, list, [&] { routes.reset(); });
        check(events, held, phase, expected);
    }

    void throughTheHandlerList_data() { ends_data(); }
    void throughTheHandlerList()
    {
        QFETCH(QStringList, events);
        QFETCH(bool, protection);
        QFETCH(QStringList, expected);
        QFETCH(bool, held);
        QFETCH(QString, phase);
        Settings().setSeamlessReconnect(protection);
        runThroughTheHandlerList(events, true);
        check(events, held, phase, expected);
    }

    // The kill switch's step on RECONNECTING (seamless reconnection off)
    // stops the engine itself: its stop is no cause, and the end names why
    // the engine connected again, whatever word its EXITING gives; before
    // CONNECTED (armed from the first attempt), why the attempt failed.
    void theClientsOwnStopNamesTheCauseBeforeIt_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("armedBeforeConnected");
        QTest::addColumn<QString>("notice");
        QTest::newRow("after ping-restart")
            << QStringList {"connected", "reconnecting:ping-restart", "exiting:SIGTERM", "end"} << false
            << "Disconnected: the server stopped answering.";
        QTest::newRow("after the server closed the connection")
            << QStringList {"connected", "reconnecting:connection-reset", "exiting:SIGTERM", "end"} << false
            << "Disconnected: the server closed the connection.";
        QTest::newRow("before CONNECTED")
            << QStringList {"failure:no-answer:UDP 1194", "reconnecting:connection-reset", "exiting:SIGTERM", "end"}
            << true << "Could not connect: no answer from the server on UDP 1194.";
        QTest::newRow("during the engine's restart")
            << QStringList {"connected", "reconnecting:ping-restart", "exiting:close_context usr1 to hup", "end"}
            << false << "Disconnected: the server stopped answering.";
    }
    void theClientsOwnStopNamesTheCauseBeforeIt()
    {
        QFETCH(QStringList, events);
        QFETCH(bool, armedBeforeConnected);
        QFETCH(QString, notice);
        Settings settings;
        settings.setSeamlessReconnect(false);
        settings.setInternetKillSwitch(true);
        settings.setArmKillswitchAfterFirstConnection(!armedBeforeConnected);
        runThroughTheHandlerList(events, true);
        check(events, false, "idle", {"fatal " + notice + " vpnFatal=1"});
        QCOMPARE(m_socketCalls.count("sendSigTerm"), 1);
        QCOMPARE(m_os.callsOf("disableKillSwitchInterfaces").size(), 2);
    }

    // An engine the client never heard: the end says so, and where its own
    // words are.
    void anEngineNeverHeardIsNamed()
    {
        Settings().setSeamlessReconnect(true);
        runThroughTheHandlerList({"end"}, false);
        check({"end"}, false, "idle",
              {"fatal Could not connect: the VPN engine ended before it reached the client (the debugging log says "
               "why). vpnFatal=1"});
    }

    // The phase the frontends hear: the client's own reconnection is one,
    // with its reason, until the engine is connected again; then connected.
    void aReconnectionTheClientAskedForIsAPhase()
    {
        QStringList phases;
        connect(m_life.data(), &ConnectionLifeImpl::phaseChanged, this,
                [&](const ConnectionPhase &phase) { phases << phase.toString(); });
        m_life->starting(parameters());
        m_life->startReturned(true);
        ConnectionLifeHandler handler(*m_life);
        sendEvents(handler, {"CONNECTED"});
        m_life->reconnectionAsked(ConnectionPhase::Reason::NetworkChanged);
        QVERIFY(m_life->phase().hasNetworkChanged());
        handler.onState(state("RECONNECTING", "SIGUSR1"));
        handler.onState(state("RECONNECTING", "connection-reset"));
        QVERIFY(m_life->phase().hasNetworkChanged());
        handler.onState(state("CONNECTED", "SUCCESS"));
        handler.onState(state("RECONNECTING", "ping-restart"));
        handler.onState(state("RECONNECTING", "connection-reset"));
        QCOMPARE(phases, QStringList({"starting", "connected", "reconnecting (the network changed)", "connected",
                                      "reconnecting (the engine's own): ping-restart",
                                      "reconnecting (the engine's own): connection-reset"}));
    }

    // A connection that tries again says since when, the time its
    // reconnection began, and the last cause: a new cause keeps that time,
    // a new reconnection after it had connected again takes a new one.
    void aReconnectionSaysSinceWhenAndWhy()
    {
        m_life->starting(parameters());
        m_life->startReturned(true);
        ConnectionLifeHandler handler(*m_life);
        handler.onState(state("CONNECTED", "SUCCESS"));
        QCOMPARE(m_life->phase().retryLine(), QString());
        const QDateTime before = QDateTime::currentDateTime();
        handler.onState(state("RECONNECTING", "ping-restart"));
        const QDateTime since = m_life->phase().since();
        QVERIFY(since >= before && since <= QDateTime::currentDateTime());
        const QString at = QLocale().toString(since.time(), QLocale::ShortFormat);
        QCOMPARE(m_life->phase().retryLine(), "Reconnecting since " + at + ": the server stopped answering.");
        QTest::qWait(20);
        m_life->causeKnown(ConnectionFailure(ConnectionFailure::NO_ANSWER, "UDP 1194"));
        QCOMPARE(m_life->phase().since(), since);
        QCOMPARE(m_life->phase().retryLine(), "Reconnecting since " + at + ": no answer from the server on UDP 1194.");
        handler.onState(state("CONNECTED", "SUCCESS"));
        QCOMPARE(m_life->phase().retryLine(), QString());
        handler.onState(state("RECONNECTING", "ping-restart"));
        QVERIFY(m_life->phase().since() > since);
    }

    // Connected, what keeps the tunnel from carrying all the same (another
    // program keeps removing the route to the server) is the line beside the
    // engine's state until it is gone, and what an end meanwhile names.
    void aConnectedTunnelThatCarriesNothingSaysWhy()
    {
        m_life->starting(parameters());
        m_life->startReturned(true);
        ConnectionLifeHandler handler(*m_life);
        VpnConnectionState connected(parameters());
        connected.updateState(OpenVpnGenericState::nameOf(OpenVpnState::CONNECTED), "SUCCESS", QString(), QString());
        handler.onState(state("CONNECTED", "SUCCESS"));
        QCOMPARE(m_life->phase().attemptLine(connected), QString());
        m_life->causeKnown(ConnectionFailure(ConnectionFailure::WAY_TAKEN));
        QCOMPARE(m_life->phase().stage(), ConnectionPhase::Stage::Connected);
        QCOMPARE(m_life->phase().attemptLine(connected),
                 QString("Connected, but another program keeps removing the route to the VPN server."));
        m_life->causeKnown(ConnectionFailure());
        QCOMPARE(m_life->phase().attemptLine(connected), QString());
        // An end while it lasts names it.
        m_life->causeKnown(ConnectionFailure(ConnectionFailure::WAY_TAKEN));
        m_life->engineEnded(ConnectionFailure());
        QTRY_COMPARE(notices().size(), 1);
        QVERIFY2(notices().first().contains("another program keeps removing the route to the VPN server"),
                 qPrintable(notices().first()));
    }

    // Beside the engine's state word while it connects again there is always
    // a line in words: the cause once known (OpenConnect's "Failed to
    // reconnect to host" included), that the link was interrupted before;
    // a run that never connected tries again, it does not reconnect.
    void theLineBesideAReconnection_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("line");
        QTest::newRow("OpenConnect's retry, no cause known yet")
            << QStringList {"connected", "reconnecting:"}
            << "Reconnecting since %1: the connection to the server "
               "was interrupted.";
        QTest::newRow("OpenConnect's retry, the server not reached again")
            << QStringList {"connected", "reconnecting:", "failure:connection-failed"}
            << "Reconnecting since %1: the server could not be reached.";
        QTest::newRow("the engine's retry with its cause") << QStringList {"connected", "reconnecting:ping-restart"}
                                                           << "Reconnecting since %1: the server stopped answering.";
        QTest::newRow("a first attempt refused")
            << QStringList {"reconnecting:auth-failure"} << "Trying again since %1: the server refused the login.";
        QTest::newRow("a first attempt, no cause known yet")
            << QStringList {"reconnecting:"} << "Trying again since %1: the connection to the server was interrupted.";
    }
    void theLineBesideAReconnection()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, line);
        Settings().setSeamlessReconnect(true);
        runThroughTheHandlerList(events, true);
        const ConnectionPhase phase = m_life->phase();
        QCOMPARE(phase.stage(), ConnectionPhase::Stage::Reconnecting);
        const QString at = QLocale().toString(phase.since().time(), QLocale::ShortFormat);
        QCOMPARE(phase.retryLine(), line.arg(at));
        VpnConnectionState shown {QSharedPointer<ConnectionParameters>(new NullConnectionParameters)};
        shown.updateState("RECONNECTING", QString(), QString(), QString());
        QCOMPARE(phase.attemptLine(shown), line.arg(at));
    }

    // Not reaching the server again while the client has the engine connect
    // again for a change of the network is what the change does: the phase
    // keeps the client's request, and no cause is told or kept for an end.
    void theNetworksChangeIsNoUnreachableServer()
    {
        Settings().setSeamlessReconnect(true);
        runThroughTheHandlerList({"connected", "asked", "reconnecting:", "failure:connection-failed"}, true);
        QCOMPARE(m_life->phase().toString(), QString("reconnecting (the network changed)"));
        QVERIFY(m_frontend.calls.filter("connection-failed").isEmpty());
    }

    // While the client logs in again for a session the server forgot, the
    // status says so (the loss it answers is no failure of it) until an
    // attempt of the new login fails or it is connected again.
    void theStatusDuringANewLogin_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("why");
        const QStringList forgotten {"connected", "reconnecting:", "failure:reconnect-failed"};
        QTest::newRow("logging in again") << forgotten << "the server no longer knew the session, logging in again";
        QTest::newRow("an attempt of the new login failed")
            << forgotten + QStringList {"reconnecting:", "failure:refused:TCP 4443"}
            << "the server refused the connection on TCP 4443";
        QTest::newRow("connected again") << forgotten + QStringList {"connected"} << QString();
    }
    void theStatusDuringANewLogin()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, why);
        Settings().setSeamlessReconnect(true);
        runThroughTheHandlerList(events, true);
        QCOMPARE(m_socketCalls.count("logInAgain"), 1);
        const QString at = QLocale().toString(m_life->phase().since().time(), QLocale::ShortFormat);
        QCOMPARE(m_life->phase().retryLine(),
                 why.isEmpty() ? QString() : QStringLiteral("Reconnecting since %1: %2.").arg(at, why));
        if (!why.isEmpty())
            QCOMPARE(m_life->phase().reason(), ConnectionPhase::Reason::ServerRestarted);
    }

    // The engine's pause before its next attempt is waited out, but for the
    // attempt the client itself asked for; a refusal's back-off always is.
    void theEnginesPauseIsWaitedOutButForTheClientsOwnRequest_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<int>("pause");
        QTest::addColumn<bool>("held");
        QTest::newRow("the engine's own retry") << QStringList {"CONNECTED", "RECONNECTING"} << "" << 5 << true;
        QTest::newRow("the client's request") << QStringList {"CONNECTED", "asked", "RECONNECTING"} << "" << 1 << false;
        QTest::newRow("a refusal during the client's request")
            << QStringList {"CONNECTED", "asked", "RECONNECTING"} << ConnectionFailure::AUTH_TEMPORARY << 30 << true;
        QTest::newRow("no pause asked") << QStringList {"CONNECTED", "RECONNECTING"} << "" << 0 << false;
        QTest::newRow("after the client's request is done")
            << QStringList {"CONNECTED", "asked", "CONNECTED", "RECONNECTING"} << "" << 5 << true;
    }
    void theEnginesPauseIsWaitedOutButForTheClientsOwnRequest()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, cause);
        QFETCH(int, pause);
        QFETCH(bool, held);
        m_life->starting(parameters());
        m_life->startReturned(true);
        ConnectionLifeHandler lifeHandler(*m_life);
        for (const QString &event : events) {
            if (event == "asked")
                m_life->reconnectionAsked(ConnectionPhase::Reason::NetworkChanged);
            else
                sendEvent(lifeHandler, event);
        }
        if (!cause.isEmpty())
            m_life->causeKnown(ConnectionFailure(cause));
        Hold hold(1, nullptr);
        hold.setEnginePause(pause);
        QSignalSpy released(&hold, &Hold::release);
        HoldPauseHandler handler(*m_life);
        handler.onHold(hold);
        // The engine's own lock, as the management socket holds it.
        hold()->release();
        QCOMPARE(released.count(), held ? 0 : 1);
    }

    // The server no longer knows the session of a connection that worked:
    // one new login, until the engine is connected again; its failure ends
    // the connection with one notice.
    void aForgottenSessionIsLoggedIntoAgainOnce_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("logins");
        QTest::addColumn<QStringList>("expected");
        const QStringList lost {"fatal Disconnected: the connection to the server was lost and could not be "
                                "restored. vpnFatal=1"};
        QTest::newRow("logged in again") << QStringList {"connected", "failure:reconnect-failed", "connected"} << 1
                                         << QStringList();
        QTest::newRow("never connected") << QStringList {"failure:reconnect-failed", "end"} << 0
                                         << QStringList {"fatal Could not connect: the connection to the server was "
                                                         "lost and could not be restored. vpnFatal=1"};
        QTest::newRow("the new login fails too")
            << QStringList {"connected", "failure:reconnect-failed", "failure:reconnect-failed", "end"} << 1 << lost;
        // Refused, the new login is told as a refused login.
        QTest::newRow("the new login refused")
            << QStringList {"connected", "failure:reconnect-failed",
                            "told:login-failed::Login Failed. Please try to connect again.", "end"}
            << 1 << QStringList {"fatal Login Failed. Please try to connect again. vpnFatal=1 plain"};
        QTest::newRow("forgotten again after the new login worked")
            << QStringList {"connected", "failure:reconnect-failed", "connected", "failure:reconnect-failed"} << 2
            << QStringList();
    }
    void aForgottenSessionIsLoggedIntoAgainOnce()
    {
        QFETCH(QStringList, events);
        QFETCH(int, logins);
        QFETCH(QStringList, expected);
        Settings().setSeamlessReconnect(false);
        m_life->starting(parameters());
        m_life->startReturned(true);
        QStringList socketCalls;
        RecordingManagementSocket socket(socketCalls);
        ConnectionLifeHandler lifeHandler(*m_life);
        SessionRenewalHandler renewal(*m_life, socket);
        CauseReader causes(*m_life);
        HandlerList list;
        for (OpenVpnLifeCycleHandler *each :
             std::initializer_list<OpenVpnLifeCycleHandler *> {&lifeHandler, &causes, &renewal})
            list.list << QSharedPointer<OpenVpnLifeCycleHandler>(each, [](OpenVpnLifeCycleHandler *) {});
        play(events, list, [] {});
        QCOMPARE(socketCalls.count("logInAgain"), logins);
        if (!events.contains("end") && logins > 0 && events.last() != "connected")
            QCOMPARE(m_life->phase().reason(), ConnectionPhase::Reason::ServerRestarted);
        QTest::qWait(20);
        QCOMPARE(notices(), expected);
    }

    // What a held end keeps, it gives back once: the name servers the
    // handlers left, at the answer; a new start takes them at once and the
    // routes only once it has its own.
    void aHeldEndGivesBackOnce_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("answer") << "answer";
        QTest::newRow("answer twice") << "answer twice";
        QTest::newRow("disconnect") << "stop";
        QTest::newRow("connect") << "start";
    }
    void aHeldEndGivesBackOnce()
    {
        QFETCH(QString, act);
        Settings settings;
        settings.setSeamlessReconnect(true);
        const QSharedPointer<ConnectionParameters> params = parameters();
        m_life->starting(params);
        QSharedPointer<BlackHoleRoute> routes = m_routes.getBlackHoleRoutes(settings, params);
        m_life->startReturned(true);
        ConnectionNameServers nameServers(m_dnsStack);
        nameServers.setBeforeConnect({"192.0.2.53"});
        ConnectionLifeHandler handler(*m_life);
        sendEvents(handler, {"CONNECTED", "terminated"});
        // As the DNS handler hands them over when it hears the end.
        QVERIFY(m_life->isEndHeld());
        m_life->keepUntilReleased([&nameServers] { nameServers.giveBack(); });
        routes.reset();
        QTRY_VERIFY(m_life->phase().isHeld());
        const int added = m_os.calls.filter("addProtective").size();
        QCOMPARE(m_os.callsOf("restoreNameServers"), QStringList());
        if (act.startsWith("answer")) {
            m_life->noticeAnswered(lastNoticeId() + 1); // another notice
            QVERIFY(m_life->phase().isHeld());
            m_life->noticeAnswered(lastNoticeId());
            if (act == "answer twice")
                m_life->noticeAnswered(lastNoticeId());
        } else if (act == "stop") {
            m_life->userStops();
        } else {
            m_life->starting(params);
            QCOMPARE(m_os.callsOf("restoreNameServers"), QStringList {"restoreNameServers beforeConnect"});
            QCOMPARE(protectiveRoutesLeft(), added);
            routes = m_routes.getBlackHoleRoutes(settings, params);
            m_life->startReturned(true);
            // The new connection took the same routes over.
            QCOMPARE(m_os.calls.filter("removeProtective"), QStringList());
            routes.reset();
        }
        QCOMPARE(m_os.callsOf("restoreNameServers"), QStringList {"restoreNameServers beforeConnect"});
        QCOMPARE(protectiveRoutesLeft(), 0);
        QVERIFY(!m_life->isEndHeld());
    }
};

QTEST_GUILESS_MAIN(TestConnectionLife)
#include "tst_connectionlife.moc"
