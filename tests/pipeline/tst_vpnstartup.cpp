#include "../handlers/RecordingEngineControls.h"
#include "../handlers/RecordingStateTracker.h"
#include "RecordingOsAbstraction.h"

#include "backend/AbortedVpnProcess.h"
#include "backend/DedicatedIpHandler.h"
#include "backend/LegacySignalsHandler.h"
#include "backend/NullTunnelHandler.h"
#include "backend/OpenVpnConnectionParameters.h"
#include "backend/StartedVpnProcess.h"
#include "backend/VpnBackend.h"
#include "backend/VpnStartupImpl.h"
#include "catalogue/BackendOpenVPNConfigCipher.h"
#include "catalogue/NullConnectionParameters.h"
#include "catalogue/WebConfigSource.h"
#include "core/HandlerList.h"
#include "core/IpPoolList.h"
#include "core/NullHandler.h"
#include "core/NullVpnFrontend.h"
#include "core/Remote.h"
#include "core/ReplyHandler.h"
#include "core/SemVer.h"
#include "core/VpnConnectionState.h"
#include "core/VpnStartupResult.h"
#include "openvpn/ConnectVia.h"
#include "openvpn/STunnelHandler.h"
#include "prefs/Settings.h"
#include "system/BlackHoleRouteManager.h"
#include "system/DiskSyncQueue.h"
#include "system/DnsStack.h"
#include "websvc/LifeCycleClient.h"
#include "websvc/WhatIsMyIp.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <typeindex>
#include <typeinfo>

namespace {

// Records progress as "KEY state" and each result as "type message flags".
class StageLog : public NullVpnFrontend
{
public:
    QStringList lines;
    QStringList results;
    void onVpnStartupProgress(const VpnStartupProgress &progress) override
    {
        lines << QStringLiteral("%1 %2").arg(progress.getProgressMessageKey()).arg(progress.getState());
    }
    void onVpnStartupResult(const VpnStartupResult &result) override
    {
        // The three result flags as bits: route program 1, asking about services 2, TUN/TAP 4. For
        // example, route program plus TUN/TAP gives 1|4 = 5, and all three give 7.
        const int flags = (result.isRoutingTableManagerProgramCheckFailed() ? 1 : 0)
                          | (result.isIksSettingsAsk() ? 2 : 0) | (result.isTunTapProblemDetected() ? 4 : 0);
        results << QStringLiteral("%1 %2 %3").arg(result.getType()).arg(result.getMessage()).arg(flags);
    }
};

// Each override does nothing, and getErrorSender returns a callable that does nothing.
class QuietBackend : public VpnBackend
{
public:
    std::function<void(QString, QString)> getErrorSender() override
    {
        return [](QString, QString) {};
    }
    void sendErrorMessageToFrontend(QString, QString) override {}
    void startVPN(QSharedPointer<ConnectionParameters>, QString, QString) override {}
    void skip() override {}
    void abort() override {}
    void login(const QString &, const QString &) override {}
    void stopVPN() override {}
    void setSystemNameServers(DnsListEntry) override {}
    void closeEvent(quint64) override {}
    void refreshPublicIp() override {}
};

// The base address that all three web clients are given.
const QString Local = QStringLiteral("http://127.0.0.1:9/");

} // namespace

class TestVpnStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    Settings m_settings;
    RecordingOsAbstraction m_os;
    StageLog m_frontend;
    RecordingStateTracker m_tracker;
    QStringList m_socketCalls;
    // Members are built in declaration order, and several take earlier ones: the socket takes the
    // call list, the DNS stack and routes take m_os, and the web configuration takes m_diskSyncs.
    // Reordering them would hand over members not built yet.
    RecordingManagementSocket m_socket {m_socketCalls};
    QNetworkAccessManager m_network;
    DnsStack m_dnsStack {m_os};
    HandlerList m_handlers;
    IpPoolList m_pools;
    BlackHoleRouteManager m_routes {m_os, m_frontend};
    // The connection state starts from null parameters.
    VpnConnectionState m_state {QSharedPointer<ConnectionParameters>(new NullConnectionParameters)};
    LifeCycleClient m_lifeCycle {&m_network, "id", SemVer("1.0.0"), Local, QString(), QString()};
    DiskSyncQueue m_diskSyncs;
    WebConfigSource m_webConfig {&m_network, "id", SemVer("1.0.0"), Local, QString(), m_diskSyncs};
    WhatIsMyIp m_whatIsMyIp {&m_network, "OrvalVPN", SemVer("1.0.0"), Local};
    QuietBackend m_backend;

    // OpenVPN parameters for the site over UDP with a fixed cipher. The site has no dedicated
    // address, and the last four arguments are left to each test.
    QSharedPointer<ConnectionParameters>
    parameters(ConnectionParameters::STunnelMode mode = ConnectionParameters::NO_STUNNEL,
               Settings::IksSettings iks = Settings::NOOP, bool tunTap = false, bool routeProgram = false)
    {
        const HalvorixServerSite site("DEU", "Berlin", "site-udp.conf", "site-tcp.conf", false, false,
                                      QDir(m_dir.path()), {}, QHostAddress(), GeoLocation(), QString(), 0);
        const BackendOpenVPNConfigCipher cipher("AES-256-GCM", 1194, "SHA512", QString(), QString(), QString(),
                                                QString(), 443);
        return QSharedPointer<ConnectionParameters>(
            new OpenVpnConnectionParameters(site, ConnectVia::UDP(), cipher, mode, iks, tunTap, routeProgram));
    }

    // The VpnStartupImpl lives only for this call. Tests learn the outcome from the returned
    // process, StartedVpnProcess or AbortedVpnProcess.
    QSharedPointer<VpnProcess> start(const QSharedPointer<ConnectionParameters> &p, VpnStartupImpl **out = nullptr)
    {
        VpnStartupImpl startup(m_settings, p, &m_network, m_frontend, m_tracker, m_os, m_dnsStack, m_handlers, m_pools,
                               m_socket, QSharedPointer<OpenVpnLifeCycleHandler>(new NullHandler), 1);
        if (out)
            *out = &startup;
        // Because startup is the timer's context, the abort is dropped if startup is gone first.
        // It is delivered only if the event loop runs during startVPN.
        if (m_abortDuringWait)
            QTimer::singleShot(0, &startup, &VpnStartup::onStartVPNAborted);
        return startup.startVPN({"user", "secret"}, m_routes, m_state, m_lifeCycle, m_webConfig, m_whatIsMyIp,
                                m_backend);
    }

    // Reset by init, so only the tests that set it get an abort.
    bool m_abortDuringWait = false;

    // A stealth connection to a site with a dedicated address, every
    // optional handler switched on.
    void startWithEveryHandler(ConnectionParameters::STunnelMode mode = ConnectionParameters::WITH_STUNNEL)
    {
        // These settings switch on their optional handlers. init turns them off again for the next
        // test.
        m_settings.setInternetKillSwitch(true);
        m_settings.setTerminateProcessesOnDisconnect(true);
        m_settings.setRefreshDNSCache(true);
        // Unlike parameters(), this site has the dedicated address 198.51.100.4.
        const HalvorixServerSite site("DEU", "Berlin", "site-udp.conf", "site-tcp.conf", false, false,
                                      QDir(m_dir.path()), {}, QHostAddress("198.51.100.4"), GeoLocation(), QString(),
                                      0);
        const BackendOpenVPNConfigCipher cipher("AES-256-GCM", 1194, "SHA512", QString(), QString(), "xor", QString(),
                                                443);
        const QSharedPointer<ConnectionParameters> stealth(new OpenVpnConnectionParameters(
            site, ConnectVia::TCP_WITH_STEALTH_PROXY(), cipher, mode, Settings::NOOP, false, false));
        // A failing QVERIFY returns only from this helper, so callers check currentTestFailed().
        QVERIFY(start(stealth).dynamicCast<StartedVpnProcess>());
    }

    // The class's name, as the compiler's type information gives it.
    static QString nameOf(const std::type_index &type)
    {
        // type_info::name is implementation-defined. With Itanium-style mangled names it starts
        // with the name's length, so "17CipherHandler" becomes "CipherHandler" once the leading
        // digits are removed.
        QString name = QString::fromLatin1(type.name());
        while (!name.isEmpty() && name.at(0).isDigit())
            name.remove(0, 1);
        return name;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settings read the configuration directory from here, so the site's file is looked for in
        // m_dir.
        QSettings().setValue(QStringLiteral("config/configDir"), m_dir.path());
        QFile file(m_dir.filePath("site-udp.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("client\nremote 192.0.2.1 1194\n");
    }

    void init()
    {
        // Every optional stage is off, and the fake reports a default route, no TUN/TAP problem
        // and a working route program.
        m_settings.setSeamlessReconnect(false);
        m_settings.setPreventIPv6Leak(false);
        m_settings.setLookupHostnameBeforeConnecting(false);
        m_settings.setRefreshDNSCache(false);
        m_settings.setInternetKillSwitch(false);
        m_settings.setTerminateProcessesOnDisconnect(false);
        m_settings.setInternetKillSwitchDisabledInterfaces({});
        m_os.calls.clear();
        m_os.togetherScopes.clear();
        m_os.currentServers.clear();
        m_os.defaultRoute = true;
        m_os.tunTapProblem = false;
        m_os.routeProgram = true;
        m_frontend.lines.clear();
        m_socketCalls.clear();
        m_handlers.list.clear();
        m_abortDuringWait = false;
    }

    void startsTheEngineWithEveryStageInOrder()
    {
        // With defaults, the start passes every stage in order, and the management socket is asked
        // once to start the engine.
        const auto process = start(parameters());
        QVERIFY(process.dynamicCast<StartedVpnProcess>());
        QCOMPARE(m_frontend.lines,
                 QStringList({"INIT_CONNECTION 0", "PRELIMINARY_CHECKS 4", "PRELIMINARY_CHECKS 1",
                              "CHECKING_DEFAULT_ROUTE 4", "CHECKING_DEFAULT_ROUTE 1", "PREPARE_OPENVPN_ENVIRONMENT 4",
                              "PREPARE_OPENVPN_ENVIRONMENT 1", "OPENVPN_STARTING 4", "OPENVPN_STARTING 1"}));
        QCOMPARE(m_socketCalls, QStringList({"startVPN"}));
        QVERIFY(m_pools.hasValidIp());
        // The configuration's literal remote is the first address the pools offer.
        QCOMPARE(m_pools.getIp(), QHostAddress("192.0.2.1"));
        // The backend's own handler comes last, the legacy signals before it.
        QVERIFY(m_handlers.list.last().dynamicCast<NullHandler>());
        // The handler just before the backend's own is the legacy signals handler.
        QVERIFY(m_handlers.list.at(m_handlers.list.size() - 2).dynamicCast<LegacySignalsHandler>());
    }

    // The black holes go beside the routes to the network's name servers
    // that the look-up goes through (the system layer makes them in one
    // wave): both are asked within one scope, over before the engine starts.
    void blackHolesShareTheScopeOfTheLookUpsRoutes()
    {
        // These settings bring in the black holes and the look-up stage whose routes the test
        // expects to share one scope.
        m_settings.setSeamlessReconnect(true);
        m_settings.setPreventIPv6Leak(true);
        m_settings.setLookupHostnameBeforeConnecting(true);
        m_os.currentServers = {QHostAddress("192.0.2.53")};
        int scopesAtEngineStart = -1;
        // Notes how many scopes exist when the engine is about to start. One scope means that all
        // of these requests were made together, and before that point.
        m_os.onCall = [&](const QString &line) {
            if (line == "beforeEngineStart")
                scopesAtEngineStart = m_os.togetherScopes.size();
        };
        const auto process = start(parameters());
        m_os.onCall = nullptr;
        QVERIFY(process.dynamicCast<StartedVpnProcess>());
        QCOMPARE(scopesAtEngineStart, 1);
        const QStringList scope = m_os.togetherScopes.first();
        for (const QString &call :
             QStringList {"addProtectiveSimpleSplittedDefaultRoute", "addProtectiveSimpleSplittedIPV6DefaultRoute",
                          "protectHost 192.0.2.53"})
            QVERIFY2(scope.contains(call), qPrintable(call + QStringLiteral(" not in: ") + scope.join(", ")));
        // The look-up's routes are asked for after the black holes.
        QVERIFY(scope.indexOf("protectHost 192.0.2.53") > scope.indexOf("addProtectiveSimpleSplittedDefaultRoute"));
    }

    // The started process holds the connection's host routes: the engine's
    // server, pinned when the engine asks for its remote, goes with the
    // process, whether or not its part released it.
    void theStartedProcessHoldsTheConnectionsHostRoutes()
    {
        // A fresh Settings object reads the same stored pinned routes that the start-up writes.
        Settings().setPinnedHostRoutes({});
        QSharedPointer<VpnProcess> process = start(parameters());
        Remote remote("vpn.example", 1194, "udp");
        // The remote request through the handler list is what pins the server's address.
        m_handlers.onRemote(remote);
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList {"192.0.2.1"});
        m_os.calls.clear();
        // Dropping the last reference to the process releases the route and clears the stored
        // list.
        process.reset();
        QCOMPARE(m_os.calls, QStringList {"releaseHost 192.0.2.1"});
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList());
    }

    void preliminaryChecksAreNotShortCircuited_data()
    {
        QTest::addColumn<bool>("tunTapProblem");
        QTest::addColumn<bool>("routeProgramFails");
        QTest::addColumn<bool>("recordedServices");
        QTest::addColumn<int>("iks");
        QTest::addColumn<int>("flags");
        // Each row makes a different set of checks fail. The expected flags confirm that all of
        // the failing ones are reported, not only the first.
        QTest::newRow("route program and TUN/TAP") << true << true << false << int(Settings::NOOP) << 5;
        QTest::newRow("ask about services") << false << false << true << int(Settings::ASK) << 2;
        QTest::newRow("all three") << true << true << true << int(Settings::ASK) << 7;
    }

    void preliminaryChecksAreNotShortCircuited()
    {
        QFETCH(bool, tunTapProblem);
        QFETCH(bool, routeProgramFails);
        QFETCH(bool, recordedServices);
        QFETCH(int, iks);
        QFETCH(int, flags);
        m_settings.setSeamlessReconnect(true);
        m_os.tunTapProblem = tunTapProblem;
        m_os.routeProgram = !routeProgramFails;
        if (recordedServices)
            m_settings.setInternetKillSwitchDisabledInterfaces({"Wi-Fi"});
        // The last two arguments turn the TUN/TAP and route program checks on. The fake operating
        // system decides whether they pass.
        const auto process =
            start(parameters(ConnectionParameters::NO_STUNNEL, Settings::IksSettings(iks), true, true));
        QVERIFY(process.dynamicCast<AbortedVpnProcess>());
        process->sendResultTo(m_frontend);
        QCOMPARE(m_frontend.results.last(), QStringLiteral("1 Preliminary checks failed! %1").arg(flags));
        QCOMPARE(m_frontend.lines.last(), QStringLiteral("PRELIMINARY_CHECKS 2"));
        // A failed check keeps the engine from starting and leaves every recorded service
        // unenabled.
        QVERIFY(m_socketCalls.isEmpty());
        QVERIFY(m_os.callsOf("enableInterfaces").isEmpty());
    }

    void tunnelHandlerFollowsTheStunnelMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("tunnel");
        QTest::newRow("stunnel") << 0 << "stunnel";
        QTest::newRow("no stunnel") << 1 << "null";
        // 5 is a mode that the rows treat as unknown, and it gives no tunnel handler at all.
        QTest::newRow("unknown") << 5 << "";
    }

    void tunnelHandlerFollowsTheStunnelMode()
    {
        QFETCH(int, mode);
        QFETCH(QString, tunnel);
        QVERIFY(start(parameters(ConnectionParameters::STunnelMode(mode))).dynamicCast<StartedVpnProcess>());
        QStringList found;
        for (const auto &handler : m_handlers.list) {
            if (handler.dynamicCast<STunnelHandler>())
                found << "stunnel";
            else if (handler.dynamicCast<NullTunnelHandler>())
                found << "null";
            // Checked for every handler in the list, not only the tunnel ones.
            QVERIFY(!handler.dynamicCast<DedicatedIpHandler>()); // the site has no dedicated address
        }
        QCOMPARE(found, tunnel.isEmpty() ? QStringList() : QStringList {tunnel});
    }

    // Every need of the handlers' order holds, with every optional handler
    // on: with stunnel, and without it where a need names its stand-in.
    void handlersKeepEveryNeedOfTheirOrder_data()
    {
        QTest::addColumn<int>("need");
        QTest::addColumn<int>("mode");
        const std::vector<HandlerOrderNeed> &needs = VpnStartupImpl::handlerOrderNeeds();
        const std::type_index nullTunnel(typeid(NullTunnelHandler));
        // One row per need with stunnel, and another without stunnel only where a side of the need
        // names NullTunnelHandler, the handler that takes stunnel's place.
        for (size_t need = 0; need < needs.size(); ++need) {
            const HandlerOrderNeed &row = needs.at(need);
            QTest::addRow("stunnel: %s", row.because) << int(need) << int(ConnectionParameters::WITH_STUNNEL);
            const auto names = [&](const std::vector<std::type_index> &side) {
                return std::find(side.cbegin(), side.cend(), nullTunnel) != side.cend();
            };
            if (names(row.earlier) || names(row.later))
                QTest::addRow("no stunnel: %s", row.because) << int(need) << int(ConnectionParameters::NO_STUNNEL);
        }
    }

    void handlersKeepEveryNeedOfTheirOrder()
    {
        QFETCH(int, need);
        QFETCH(int, mode);
        const HandlerOrderNeed &checked = VpnStartupImpl::handlerOrderNeeds().at(size_t(need));
        startWithEveryHandler(ConnectionParameters::STunnelMode(mode));
        // startWithEveryHandler's QVERIFY returned only from the helper, so the failure is checked
        // here.
        if (QTest::currentTestFailed())
            return;
        // The backend's own handler is appended after them all.
        QList<QSharedPointer<OpenVpnLifeCycleHandler>> list = m_handlers.list;
        QVERIFY(list.takeLast().dynamicCast<NullHandler>());
        QList<std::type_index> types;
        for (const auto &handler : qAsConst(list)) {
            const OpenVpnLifeCycleHandler &object = *handler;
            types << std::type_index(typeid(object));
        }
        // An empty side matches every handler. For example, with no earlier types and later types
        // {X}, every handler must sit at or before X's position.
        const auto positions = [&](const std::vector<std::type_index> &side) {
            QList<int> found;
            for (int position = 0; position < types.size(); ++position) {
                if (side.empty() || std::find(side.cbegin(), side.cend(), types.at(position)) != side.cend())
                    found << position;
            }
            return found;
        };
        const QList<int> earlier = positions(checked.earlier);
        const QList<int> later = positions(checked.later);
        // A need of handlers that are not there would check nothing.
        QVERIFY(!earlier.isEmpty() && !later.isEmpty());
        // Each position on the earlier side must not come after any on the later side. Equal
        // positions are allowed, because one handler can match both sides when a side is empty.
        for (const int first : earlier) {
            for (const int then : later)
                QVERIFY2(first == then || first < then, qPrintable(QStringLiteral("%1 at %2 comes after %3 at %4")
                                                                       .arg(nameOf(types.at(first)))
                                                                       .arg(first)
                                                                       .arg(nameOf(types.at(then)))
                                                                       .arg(then)));
        }
    }

    // Every optional handler on: each is appended once, whatever its place;
    // the operating system adds its SIGTERM handler once.
    void everyHandlerIsPlaced()
    {
        int sigTermHandlers = 0;
        // Counts the operating system's SIGTERM requests during start-up.
        m_os.onCall = [&](const QString &line) {
            if (line.startsWith("addSigTermHandler"))
                ++sigTermHandlers;
        };
        startWithEveryHandler();
        m_os.onCall = nullptr;
        QStringList names;
        for (const auto &handler : qAsConst(m_handlers.list)) {
            const OpenVpnLifeCycleHandler &object = *handler;
            names << nameOf(typeid(object));
        }
        // Sorted because order is checked elsewhere. Twenty-four names, each once, so a handler
        // appended twice shows up as a repeated name.
        names.sort();
        QCOMPARE(names, QStringList({"AppKillSwitchHandler",   "BindIpv6Handler",
                                     "CipherHandler",          "ConnectionLifeHandler",
                                     "ConnectionTimerHandler", "CredentialsHandler",
                                     "DedicatedIpHandler",     "DnsHandler",
                                     "FailureCauseHandler",    "FireWallWarningHandler",
                                     "HoldPauseHandler",       "InternetKillSwitchHandler",
                                     "IpPoolHandler",          "LegacySignalsHandler",
                                     "LifeCycleClientHandler", "LocalDnsJsonRefreshHandler",
                                     "NetworkFollowHandler",   "NullHandler",
                                     "PinnedIPHandler",        "STunnelHandler",
                                     "SessionRenewalHandler",  "ShadowSocksLauncher",
                                     "TunManagerHandler",      "WhatIsMyIpHandler"}));
        QCOMPARE(sigTermHandlers, 1);
        // The dedicated address comes first among the pools.
        QCOMPARE(m_pools.getIp(), QHostAddress("198.51.100.4"));
    }

    // At the engine's end the kill switch takes the services down before
    // the name servers of the network are put back: in between, a query to
    // the network's name server would leave outside the tunnel.
    void killSwitchCutsBeforeTheNameServersComeBack()
    {
        // Set back to true after the run, since init does not reset it and later tests would
        // otherwise see it off.
        m_settings.setInternetKillSwitch(true);
        m_settings.setArmKillswitchAfterFirstConnection(false);
        QVERIFY(start(parameters()).dynamicCast<StartedVpnProcess>());
        // The engine's start, as its driver prepares it.
        QStringList commandCalls;
        // Records what the handlers add to the engine's command.
        RecordingVpnCommand command(commandCalls);
        // Passes the engine's preparation and then its end through the handler list, as the
        // engine's driver would.
        m_handlers.onOpenVpnPrepareArguments(command);
        m_handlers.onOpenVpnTerminated();
        m_settings.setArmKillswitchAfterFirstConnection(true);
        // Positions, in the whole call log, of the first disabling of services and the first
        // restoring of name servers. A missing call gives -1 and fails the check.
        const int cut = m_os.calls.indexOf(m_os.callsOf("disableKillSwitchInterfaces").value(0));
        const int restore = m_os.calls.indexOf(m_os.callsOf("restoreNameServers").value(0));
        QVERIFY2(cut >= 0 && restore >= 0 && cut < restore, qPrintable(m_os.calls.join('\n')));
    }

    // The before-connect script is started, not awaited; an abort that
    // arrives meanwhile still keeps the engine from starting.
    void abortWhileTheScriptStartsKeepsTheEngineOff()
    {
        // External scripts stay on only for this start, since init does not switch them off.
        m_settings.setExecuteExternalScripts(true);
        m_settings.setPathToBeforeConnectScript(QStringLiteral("/bin/true"));
        m_abortDuringWait = true;
        const auto process = start(parameters());
        m_settings.setExecuteExternalScripts(false);
        QVERIFY(process.dynamicCast<AbortedVpnProcess>());
        QVERIFY(m_socketCalls.isEmpty());
        // Start-up stops after preparing the environment, with no services cut and no pools
        // filled.
        QCOMPARE(m_frontend.lines.last(), QStringLiteral("PREPARE_OPENVPN_ENVIRONMENT 1"));
        QVERIFY(m_os.callsOf("disableKillSwitchInterfaces").isEmpty());
        QVERIFY(!m_pools.hasValidIp());
    }

    void abortAfterActivationDisablesTheServicesAgain()
    {
        // Recorded services with ENABLE make start-up enable them. Without a default route, the
        // route wait keeps running until the abort arrives.
        m_settings.setInternetKillSwitchDisabledInterfaces({"Wi-Fi"});
        m_os.defaultRoute = false;
        m_abortDuringWait = true;
        const auto process = start(parameters(ConnectionParameters::NO_STUNNEL, Settings::ENABLE));
        QVERIFY(process.dynamicCast<AbortedVpnProcess>());
        process->sendResultTo(m_frontend);
        // Type 0, the abort message, and no check flags.
        QCOMPARE(m_frontend.results.last(), QStringLiteral("0 Aborted by the user. 0"));
        QCOMPARE(m_os.callsOf("enableInterfaces").size(), 1);
        // The services enabled before the route wait are disabled again once, and start-up ends on
        // that stage.
        QCOMPARE(m_os.callsOf("disableKillSwitchInterfaces").size(), 1);
        QVERIFY(m_frontend.lines.contains("CHECKING_DEFAULT_ROUTE 2"));
        QCOMPARE(m_frontend.lines.last(), QStringLiteral("DISABLE_INTERFACES 1"));
        QVERIFY(m_socketCalls.isEmpty());
        QVERIFY(!m_pools.hasValidIp());
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestVpnStartup)
#include "tst_vpnstartup.moc"
