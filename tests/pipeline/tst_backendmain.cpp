#include "../backend/FakeConnectionParameters.h"
#include "BackendWorld.h"
#include "RecordingOsAbstraction.h"
#include "TestRuntimeFolder.h"

#include "backend/AbortedVpnProcess.h"
#include "backend/ConnectionLifeHandler.h"
#include "backend/DnsHandler.h"
#include "backend/StartedVpnProcess.h"
#include "backend/VpnBackendMain.h"
#include "catalogue/BuiltInCatalogueInstall.h"
#include "catalogue/CatalogueDiskSync.h"
#include "catalogue/HalvorixConfig.h"
#include "catalogue/WebConfigSource.h"
#include "core/HandlerList.h"
#include "core/NullHandler.h"
#include "core/NullVpnFrontend.h"
#include "core/VpnStartup.h"
#include "core/VpnStartupResult.h"
#include "openvpn/OpenVpnCommand.h"
#include "prefs/Settings.h"
#include "prefs/UserStatistics.h"
#include "system/BackgroundSyncs.h"
#include "system/BlackHoleRoute.h"
#include "system/BlackHoleRouteManager.h"
#include "system/ConnectionNameServers.h"
#include "system/ConnectionPins.h"
#include "system/DnsStack.h"
#include "system/EngineProcess.h"
#include "websvc/LifeCycleClient.h"
#include "websvc/WhatIsMyIp.h"

#include <QHostAddress>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <functional>

namespace {

// The disk syncs the main thread waits for of files under a folder (the data
// location: the catalogue's files and its staging folder, not the
// settings'), counted while a test watches.
std::atomic<int> *watchedSyncs = nullptr;
QString watchedFolder;

void countSync(int fd)
{
    if (!watchedSyncs || ::gettid() != ::getpid())
        return;
    const QString path = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
    if (path.startsWith(watchedFolder + '/'))
        ++*watchedSyncs;
}

// Results, states and errors as the frontend sees them.
class Frontend : public NullVpnFrontend
{
public:
    QStringList seen;
    QList<QSharedPointer<ConnectionParameters>> resultParameters;
    void onVpnStartupResult(const VpnStartupResult &result) override
    {
        seen << QStringLiteral("result %1").arg(result.getType());
        resultParameters << result.getConnectionParameters();
    }
    void onUpdateState(const VpnConnectionState &state) override { seen << "state " + state.getState(); }
    void onReceiveErrorMessage(const ErrorMessage &message) override { seen << "error " + message.getMessage(); }
    QList<ErrorMessage> fatals;
    void onReceiveFatalErrorMessage(const ErrorMessage &message) override
    {
        seen << "fatal " + message.getMessage();
        fatals << message;
    }
    void onNewConfigWasDownloaded() override { seen << QStringLiteral("newconfig"); }
};

class ScriptedStartup;
using Script = std::function<QSharedPointer<VpnProcess>(ScriptedStartup &)>;

// A start-up that runs the test's script in place of the pipeline.
class ScriptedStartup : public VpnStartup
{
public:
    ScriptedStartup(QSharedPointer<ConnectionParameters> parameters, const Script &script, OsAbstraction &os,
                    DnsStack &dnsStack, ManagementSocket &socket, HandlerList &handlers,
                    QSharedPointer<OpenVpnLifeCycleHandler> extra, ConnectionLife &life)
        : VpnStartup(std::move(parameters))
        , socket(socket)
        , pins(new ConnectionPins(os.hostRoutes()))
        , m_os(os)
        , m_nameServers(new ConnectionNameServers(dnsStack))
        , m_life(life)
        , m_handlers(handlers)
        , m_extra(std::move(extra))
        , m_script(script)
    {
    }

    QSharedPointer<VpnProcess> startVPN(Credentials, BlackHoleRouteManager &routes, VpnConnectionState &,
                                        LifeCycleClient &, WebConfigSource &, WhatIsMyIp &, VpnBackend &) override
    {
        m_routes = &routes;
        return m_script(*this);
    }

    // Starts the engine on the backend's management socket, with the
    // black-hole routes of the preferences, the connection's host routes, its
    // life's handler first and its name servers' handler, as the pipeline does.
    QSharedPointer<VpnProcess> startEngine()
    {
        m_preferences.setBlockOutsideDns(false);
        m_handlers.list = {QSharedPointer<OpenVpnLifeCycleHandler>(new ConnectionLifeHandler(m_life)),
                           QSharedPointer<OpenVpnLifeCycleHandler>(
                               new DnsHandler(m_preferences, m_os.leakProtections(), m_nameServers, m_life)),
                           m_extra};
        Settings settings;
        QSharedPointer<BlackHoleRoute> routes = m_routes->getBlackHoleRoutes(settings, m_parameters);
        socket.startVPN(m_parameters, *pins);
        return QSharedPointer<VpnProcess>(new StartedVpnProcess(
            VpnStartupResult(m_parameters, VpnStartupResult::STARTED, QStringLiteral("VPN started"), 0), socket,
            std::move(routes), pins));
    }
    QSharedPointer<VpnProcess> aborted()
    {
        return QSharedPointer<VpnProcess>(new AbortedVpnProcess(
            VpnStartupResult(m_parameters, VpnStartupResult::ABORTED, QStringLiteral("Aborted by the user."), 0)));
    }

    ManagementSocket &socket;
    // The connection's host routes, made before its handlers as the
    // pipeline makes them; its parts pin through them.
    const QSharedPointer<ConnectionPins> pins;

private:
    OsAbstraction &m_os;
    Settings m_preferences;
    const QSharedPointer<ConnectionNameServers> m_nameServers;
    ConnectionLife &m_life;
    HandlerList &m_handlers;
    QSharedPointer<OpenVpnLifeCycleHandler> m_extra;
    Script m_script;
    BlackHoleRouteManager *m_routes = nullptr;
};

class ScriptedParameters : public FakeConnectionParameters
{
public:
    explicit ScriptedParameters(Script script, int &starts)
        : m_script(std::move(script))
        , m_starts(starts)
    {
    }

    QSharedPointer<VpnStartup> createVpnStartup(Settings &, QSharedPointer<ConnectionParameters> self,
                                                QNetworkAccessManager *, VpnFrontend &, VpnStateTracker &tracker,
                                                OsAbstraction &os, DnsStack &dnsStack, HandlerList &handlers,
                                                IpPoolList &, ManagementSocket &socket, OpenConnectManagementSocket &,
                                                QSharedPointer<OpenVpnLifeCycleHandler> extra) const override
    {
        ++m_starts;
        return QSharedPointer<VpnStartup>(
            new ScriptedStartup(self, m_script, os, dnsStack, socket, handlers, extra, tracker.life()));
    }

private:
    Script m_script;
    int &m_starts;
};

// How many times a run's end has been done, by its last log line.
int runEndsDone = 0;
QtMessageHandler usualMessageHandler = nullptr;
void countRunEnds(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("The run's end - done in ")))
        ++runEndsDone;
    usualMessageHandler(type, context, message);
}

// Hears the engine events after the connection's own handlers.
class ExtraHandler : public NullHandler
{
public:
    QStringList events;
    std::function<void()> onAccepted;
    std::function<void()> onTerminated;
    void onConnectionAccepted() override
    {
        events << QStringLiteral("accepted");
        if (onAccepted)
            onAccepted();
    }
    void onOpenVpnTerminated() override
    {
        events << QStringLiteral("terminated");
        if (onTerminated)
            onTerminated();
    }
};

} // namespace

// Every sync of the process passes here first.
extern "C" int fdatasync(int fd)
{
    countSync(fd);
    return int(::syscall(SYS_fdatasync, fd));
}
extern "C" int fsync(int fd)
{
    countSync(fd);
    return int(::syscall(SYS_fsync, fd));
}
extern "C" int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags)
{
    countSync(fd);
    return int(::syscall(SYS_sync_file_range, fd, offset, count, flags));
}

class TestBackendMain : public QObject
{
    Q_OBJECT

    using World = BackendWorld<RecordingOsAbstraction, Frontend, ExtraHandler>;

    int m_starts = 0;
    ManagementSocket *m_socket = nullptr;
    EngineProcess *m_engineProcess = nullptr;
    QSharedPointer<QLocalSocket> m_engine;
    // The secret of the latest engine start.
    QByteArray m_secret;
    // The pins of the latest start's connection, while they live.
    QPointer<ConnectionPins> m_pins;
    TestRuntimeFolder m_runtime;

    QSharedPointer<ConnectionParameters> parameters(Script script)
    {
        return QSharedPointer<ConnectionParameters>(new ScriptedParameters(std::move(script), m_starts));
    }
    // A start whose pipeline starts the engine at once.
    QSharedPointer<ConnectionParameters> engineStart()
    {
        return parameters([this](ScriptedStartup &startup) {
            m_socket = &startup.socket;
            m_pins = startup.pins.data();
            return startup.startEngine();
        });
    }
    // Connects a fake engine to the management socket of the last start.
    void connectEngine(World &world)
    {
        m_engine = QSharedPointer<QLocalSocket>::create();
        m_engine->connectToServer(m_socket->serverPath());
        // The test plays the engine from this process; the process started
        // for the run only stands for the engine's.
        m_engine->write(">INFO:OpenVPN Management Interface Version 5\n1," + m_secret + '\n');
        QTRY_VERIFY(world.extra->events.contains("accepted"));
    }
    void endEngineProcess()
    {
        m_engineProcess->kill();
        QVERIFY(m_engineProcess->waitForFinished());
    }

private slots:
    void initTestCase()
    {
        // Engine starts reach nothing but the sockets of the test.
        qputenv("WITH_OPENVPN_SIMULATOR", "TRUE");
        QVERIFY(m_runtime.isValid());
        OpenVpnCommand::setSimulatorStarter([this](EngineProcess &process, const QString &, const QByteArray &secret) {
            m_engineProcess = &process;
            m_secret = secret;
            process.start(QStringLiteral("sleep"), {QStringLiteral("60")}, {});
            return QCoreApplication::applicationPid();
        });
    }

    // A test that failed while it watched leaves no dangling watch behind.
    void cleanup() { watchedSyncs = nullptr; }

    void init()
    {
        QSettings().clear();
        m_starts = 0;
        m_socket = nullptr;
        m_engineProcess = nullptr;
        m_engine.reset();
    }

    void initRecoversACrashedStackTopFirstBeforeTheStartStage_data()
    {
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<bool>("recover");
        QTest::newRow("clean stack") << false << true;
        QTest::newRow("crashed, recovery asked") << true << true;
        QTest::newRow("crashed, recovery declined") << true << false;
    }
    void initRecoversACrashedStackTopFirstBeforeTheStartStage()
    {
        QFETCH(bool, crashed);
        QFETCH(bool, recover);
        if (crashed) {
            // A run that ended without restoring its two stages.
            RecordingOsAbstraction os;
            DnsStack stack(os);
            stack.push(DnsStack::start, {});
            stack.push(QStringLiteral("connected"), {QStringLiteral("10.8.0.1")});
        }
        World world(recover);
        const QStringList restores = world.os.callsOf("restoreNameServers");
        QCOMPARE(restores.size(), crashed && recover ? 2 : 0);
        if (!restores.isEmpty()) {
            QVERIFY(restores[0].contains("connected"));
            QVERIFY(restores[1].contains(DnsStack::start));
            // Recovered before the start stage saves the name servers.
            QVERIFY(world.os.calls.indexOf(restores[1])
                    < world.os.calls.indexOf(world.os.callsOf("pushNameServers").last()));
        }
        QCOMPARE(Settings().getDnsStackNames(), QStringList {DnsStack::start});
    }

    // A run that was killed left the host routes of its servers recorded:
    // the next start removes them before it makes routes of its own.
    void initRemovesTheHostRoutesOfARunThatDidNotEnd()
    {
        Settings().setPinnedHostRoutes({"198.51.100.3", "2001:db8:7::1"});
        World world;
        const QStringList releases = world.os.callsOf("releaseHost");
        QCOMPARE(releases, (QStringList {"releaseHost 198.51.100.3", "releaseHost 2001:db8:7::1"}));
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList());
        QVERIFY(world.os.calls.indexOf(releases.last())
                < world.os.calls.indexOf(world.os.callsOf("pushNameServers").last()));
    }

    void initRemovesTheProtectiveRoutesOfARunThatDidNotEnd_data()
    {
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<bool>("blockInternet");
        QTest::addColumn<bool>("ipv6Protection");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("recorded");
        const QString removeV4 = "removeProtectiveSimpleSplittedDefaultRoute";
        const QString removeV6 = "removeProtectiveSimpleSplittedIPV6DefaultRoute";
        const QString addV4 = "addProtectiveSimpleSplittedDefaultRoute";
        const QString addV6 = "addProtectiveSimpleSplittedIPV6DefaultRoute";
        const QStringList both {"ipv4", "ipv6"};
        QTest::newRow("both sets") << both << false << true << QStringList {removeV4, removeV6} << QStringList();
        QTest::newRow("none left") << QStringList() << false << true << QStringList() << QStringList();
        // A run killed between the two sets' changes recorded one set only:
        // each set is told by its own record.
        QTest::newRow("the IPv6 set alone")
            << QStringList {"ipv6"} << false << true << QStringList {removeV6} << QStringList();
        QTest::newRow("the IPv4 set alone")
            << QStringList {"ipv4"} << false << true << QStringList {removeV4} << QStringList();
        QTest::newRow("the IPv6 set alone, internet blocked without IPv6")
            << QStringList {"ipv6"} << true << false << QStringList {removeV6, addV4} << QStringList {"ipv4"};
        QTest::newRow("the IPv4 set alone, internet blocked")
            << QStringList {"ipv4"} << true << true << QStringList {addV4, addV6} << both;
        // The start's own global sets take their place: a kept set is added
        // over itself, never removed first.
        QTest::newRow("both sets, internet blocked") << both << true << true << QStringList {addV4, addV6} << both;
        QTest::newRow("both sets, internet blocked without IPv6")
            << both << true << false << QStringList {removeV6, addV4} << QStringList {"ipv4"};
    }
    // A run that was killed left the protective routes it had recorded: the
    // next start removes them, then applies the preferences as any start.
    void initRemovesTheProtectiveRoutesOfARunThatDidNotEnd()
    {
        QFETCH(QStringList, left);
        QFETCH(bool, blockInternet);
        QFETCH(bool, ipv6Protection);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, recorded);
        {
            Settings settings;
            settings.setProtectiveRoutes(left);
            settings.setSeamlessReconnect(true);
            settings.setBlockInternetWhenNotConnected(blockInternet);
            settings.setPreventIPv6Leak(ipv6Protection);
        }
        World world;
        QCOMPARE(world.os.calls.filter("Protective"), calls);
        QCOMPARE(Settings().protectiveRoutes(), recorded);
    }

    // A first start waits on the disk for none of the catalogue's files, at
    // its start (before a window would show) or after it: they reach the disk
    // in syncs the event loop does not wait for.
    void firstStartWaitsOnTheDiskForNoCatalogueFile()
    {
        BackgroundSyncs::Queue queue;
        if (!BackgroundSyncs::open(queue, 1))
            QSKIP("the system runs no disk syncs in the background here");
        BackgroundSyncs::close(queue);
        const QString location = QStandardPaths::writableLocation(QStandardPaths::DataLocation);
        QVERIFY(QDir().mkpath(location));
        watchedFolder = QDir(location).canonicalPath();
        std::atomic<int> syncs {0};
        watchedSyncs = &syncs;
        {
            World world;
            QSignalSpy installed(&world.services.builtInCatalogue, &BuiltInCatalogueInstall::finished);
            QVERIFY(installed.wait());
            QCOMPARE(syncs.load(), 0);
            QVERIFY(CatalogueDiskSync::isUnfinished());
            QTRY_VERIFY(!CatalogueDiskSync::isUnfinished());
        }
        watchedSyncs = nullptr;
        QCOMPARE(syncs.load(), 0);
    }

    // The built-in catalogue is installed beside the event loop, without
    // waiting for the disk, by a first start and not by the one after it;
    // once it is over, the web check starts and the install is brought onto
    // the disk.
    void startsCatalogueReachesTheDiskAfterItsInstall_data()
    {
        QTest::addColumn<bool>("startedBefore");
        QTest::newRow("a first start installs it") << false;
        QTest::newRow("the start after it finds it in place") << true;
    }
    void startsCatalogueReachesTheDiskAfterItsInstall()
    {
        QFETCH(bool, startedBefore);
        if (startedBefore) {
            World world;
            QSignalSpy installed(&world.services.builtInCatalogue, &BuiltInCatalogueInstall::finished);
            QVERIFY(installed.wait());
            QTRY_VERIFY(!CatalogueDiskSync::isUnfinished());
        }
        World world;
        // A check meanwhile (a connection made) would install beside it.
        QVERIFY(world.services.webConfigSource.isBusy());
        QSignalSpy installed(&world.services.builtInCatalogue, &BuiltInCatalogueInstall::finished);
        QVERIFY(installed.wait());
        QCOMPARE(installed.size(), 1);
        QCOMPARE(installed.first().first().toBool(), !startedBefore);
        QVERIFY(HalvorixConfig::hasValidConfig());
        QVERIFY(world.services.webConfigSource.isBusy());
        QCOMPARE(CatalogueDiskSync::isUnfinished(), !startedBefore);
        QTRY_VERIFY(!CatalogueDiskSync::isUnfinished());
    }

    // A run that ends while the built-in catalogue is installed waits for
    // the install, whole, and starts nothing after it.
    void theRunsEndWaitsForTheBuiltInCatalogue()
    {
        World world;
        QSignalSpy installed(&world.services.builtInCatalogue, &BuiltInCatalogueInstall::finished);
        world.services.end();
        QVERIFY(HalvorixConfig::hasValidConfig());
        // What the install's end posted is delivered now.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(installed.size(), 0);
        QVERIFY(!world.services.webConfigSource.isBusy());
    }

    void destructionRestoresTheStartStage()
    {
        {
            World world;
            QCOMPARE(Settings().getDnsStackNames(), QStringList {DnsStack::start});
        }
        QCOMPARE(Settings().getDnsStackNames(), QStringList());
    }

    // The run's end, once and in its order: the services the kill switch took
    // down come back, the name servers of the start, the usage counts are
    // written, then the global black holes go.
    void theRunsEndRunsItsStepsOnceInOrder()
    {
        {
            Settings settings;
            settings.setInternetKillSwitch(true);
            settings.setRemoveInternetKillSwitchOnClose(true);
            settings.setInternetKillSwitchDisabledInterfaces({"Wi-Fi"});
            settings.setBlockInternetWhenNotConnected(true);
            settings.setPreventIPv6Leak(false);
        }
        World world;
        UserStatistics::getUserStatistics().addOneUsageToServer(QStringLiteral("FR-Paris"));
        const auto countsStored = [] {
            return QSettings().value("preferences/user-statistics").toMap().value("serverFrequencyUsage").toMap();
        };
        bool countsBeforeTheBlackHoles = false;
        world.os.onCall = [&](const QString &line) {
            if (line.startsWith("removeProtective"))
                countsBeforeTheBlackHoles = countsStored().contains("FR-Paris");
        };
        const int before = world.os.calls.size();
        world.services.end();
        const QStringList end {"enableInterfaces [Wi-Fi]", "restoreNameServers " + DnsStack::start,
                               "removeProtectiveSimpleSplittedDefaultRoute"};
        QCOMPARE(world.os.calls.mid(before), end);
        QVERIFY(countsBeforeTheBlackHoles);
        world.services.end();
        QCOMPARE(world.os.calls.mid(before), end);
    }

    void everyOrderlyExitRunsTheRunsEndOnce_data()
    {
        QTest::addColumn<QString>("exit");
        // As the GUI's lifecycle and the driver end a run: the end, then the loop.
        QTest::newRow("the run mode's own end, then the loop's") << "end, then quit";
        // The system's Quit or a log-out, the window hidden: the loop alone.
        QTest::newRow("the event loop quit otherwise") << "quit";
        QTest::newRow("the event loop ended with an exit code") << "exit 3";
        QTest::newRow("the event loop run and ended twice") << "quit, quit";
    }
    // Whichever way a run's event loop ends, the run's end runs, once: the
    // name servers of the start and the global black holes come back.
    void everyOrderlyExitRunsTheRunsEndOnce()
    {
        QFETCH(QString, exit);
        Settings().setBlockInternetWhenNotConnected(true);
        World world;
        const int before = world.os.calls.size();
        runEndsDone = 0;
        usualMessageHandler = qInstallMessageHandler(countRunEnds);
        const auto uncount = qScopeGuard([] { qInstallMessageHandler(usualMessageHandler); });
        for (const QString &step : exit.split(", ")) {
            if (step == QLatin1String("end")) {
                world.services.end();
                continue;
            }
            const int code = step.startsWith(QLatin1String("exit ")) ? step.mid(5).toInt() : 0;
            QTimer::singleShot(0, [code] { QCoreApplication::exit(code); });
            QCOMPARE(QCoreApplication::exec(), code);
        }
        QCOMPARE(runEndsDone, 1);
        const QStringList done = world.os.calls.mid(before);
        QCOMPARE(done.filter(QRegularExpression("^restoreNameServers ")),
                 QStringList {"restoreNameServers " + DnsStack::start});
        QCOMPARE(done.filter(QRegularExpression("^removeProtective")).size(),
                 world.os.calls.mid(0, before).filter(QRegularExpression("^addProtective")).size());
    }

    // A holder that forgets the run's end: the teardown says so and does none
    // of it in its place.
    void aRunTornDownWithoutItsEndSaysSoAndRestoresNothing()
    {
        {
            Settings settings;
            settings.setInternetKillSwitch(true);
            settings.setRemoveInternetKillSwitchOnClose(true);
            settings.setInternetKillSwitchDisabledInterfaces({"Wi-Fi"});
        }
        RecordingOsAbstraction os;
        {
            BackendServices services(os, {QStringLiteral("OrvalVPN"), SemVer(QStringLiteral("1.0.0")),
                                          QStringLiteral("http://127.0.0.1:9"), QString()});
            services.init(QSharedPointer<NullHandler>::create(), false);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("torn down without the run's end"));
        }
        QVERIFY(os.callsOf("enableInterfaces").isEmpty());
        QVERIFY(os.callsOf("restoreNameServers").isEmpty());
        QCOMPARE(Settings().getDnsStackNames(), QStringList {DnsStack::start});
    }

    void startSendsThePipelineResult_data()
    {
        QTest::addColumn<bool>("abortDuringStart");
        QTest::addColumn<QString>("result");
        QTest::newRow("started") << false << "result 2";
        QTest::newRow("aborted while waiting") << true << "result 0";
    }
    void startSendsThePipelineResult()
    {
        QFETCH(bool, abortDuringStart);
        QFETCH(QString, result);
        World world;
        // The pipeline's waits process events, so the abort arrives while it runs.
        auto p = parameters([](ScriptedStartup &startup) {
            QTest::qWait(20);
            return startup.isAbortRequested() ? startup.aborted() : startup.startEngine();
        });
        if (abortDuringStart)
            QTimer::singleShot(0, &world.backend, &VpnBackendMain::abort);
        world.backend.startVPN(p, "user", "secret");
        QCOMPARE(world.frontend.seen.filter("result"), QStringList {result});
    }

    void secondStartWhileTheEngineRunsIsIgnored()
    {
        World world;
        world.backend.startVPN(engineStart(), "user", "secret");
        world.frontend.seen.clear();
        world.backend.startVPN(engineStart(), "user", "secret");
        QCOMPARE(m_starts, 1);
        QCOMPARE(world.frontend.seen, QStringList());
    }

    void nestedStartDuringAStartIsIgnored()
    {
        World world;
        world.backend.startVPN(parameters([&](ScriptedStartup &startup) {
                                   world.backend.startVPN(engineStart(), "user", "secret");
                                   return startup.aborted();
                               }),
                               "user", "secret");
        QCOMPARE(m_starts, 1);
        QCOMPARE(world.frontend.seen.filter("result"), QStringList {"result 0"});
    }

    void statesReachTheFrontendOnlyWhileAnEngineIsStarted()
    {
        World world;
        world.frontend.seen.clear();
        world.backend.updateState("CONNECTING", "", "", "");
        world.backend.updatedDetectedPublicIp(VpnConnectionState::FOUND, QHostAddress("192.0.2.7"), 1);
        QCOMPARE(world.frontend.seen.filter("state"), QStringList());

        // During the start-up itself the half-started engine stays hidden too.
        world.backend.startVPN(parameters([&](ScriptedStartup &startup) {
                                   world.backend.updateState("WAIT", "", "", "");
                                   return startup.startEngine();
                               }),
                               "user", "secret");
        QCOMPARE(world.frontend.seen.filter("state"), QStringList());

        world.frontend.seen.clear();
        world.backend.clearDetectedPublicIp();
        QCOMPARE(world.frontend.seen, QStringList());
        world.backend.updateState("CONNECTED", "SUCCESS", "10.8.0.2", "198.51.100.1");
        world.backend.updatedDetectedPublicIp(VpnConnectionState::FOUND, QHostAddress("192.0.2.7"), 1);
        QCOMPARE(world.frontend.seen, (QStringList {"state CONNECTED", "state CONNECTED"}));
    }

    // Once the end is told (its notice given), the run is over.
    void afterTheEngineEndsANewStartIsPossible()
    {
        World world;
        world.backend.startVPN(engineStart(), "user", "secret");
        connectEngine(world);
        endEngineProcess();
        m_engine->disconnectFromServer();
        QTRY_COMPARE(world.frontend.fatals.size(), 1);
        world.backend.startVPN(engineStart(), "user", "secret");
        QCOMPARE(m_starts, 2);
    }

    // A frontend (or handler) that restarts as soon as it hears of the end
    // must not begin a run that the rest of the old run's end would overwrite.
    void noStartWhileTheEndOfTheLastRunIsReported()
    {
        World world;
        world.backend.startVPN(engineStart(), "user", "secret");
        connectEngine(world);
        int startsSeenByTheHandler = -1;
        world.extra->onTerminated = [&] {
            world.backend.startVPN(engineStart(), "user", "secret");
            startsSeenByTheHandler = m_starts;
        };
        endEngineProcess();
        // The engine has ended but its connection is still open, so its end is
        // not reported yet: no start either.
        world.backend.startVPN(engineStart(), "user", "secret");
        QCOMPARE(m_starts, 1);
        m_engine->disconnectFromServer();
        QTRY_VERIFY(world.extra->events.contains("terminated"));
        QCOMPARE(startsSeenByTheHandler, 1);
        QCOMPARE(m_starts, 1);
        world.extra->onTerminated = nullptr;
        QTRY_COMPARE(world.frontend.fatals.size(), 1);
        world.backend.startVPN(engineStart(), "user", "secret");
        QCOMPARE(m_starts, 2);
    }

    // The frontend that asked waits for a result: a refusal because the last
    // run is still ending is told as an aborted start of these parameters.
    void aStartRefusedWhileTheLastRunEndsIsReportedAsAborted()
    {
        World world;
        world.backend.startVPN(engineStart(), "user", "secret");
        connectEngine(world);
        endEngineProcess();
        world.frontend.seen.clear();
        world.frontend.resultParameters.clear();
        const QSharedPointer<ConnectionParameters> refused = engineStart();
        world.backend.startVPN(refused, "user", "secret");
        QCOMPARE(m_starts, 1);
        QCOMPARE(world.frontend.seen, QStringList {"result 0"});
        QCOMPARE(world.frontend.resultParameters.value(0), refused);
        m_engine->disconnectFromServer();
        QTRY_VERIFY(world.extra->events.contains("terminated"));
    }

    // A second instance builds its backend and gives way before init: its
    // end must not write its empty usage counts over the first instance's,
    // nor touch the first instance's DNS record.
    void aBackendNeverInitialisedLeavesTheSharedRecordsAlone()
    {
        {
            QSettings store;
            store.setValue("preferences/user-statistics",
                           QVariantMap {{"serverFrequencyUsage", QVariantMap {{"FR-Paris", 3}}}});
            store.setValue("dns/current-dns-stack", QStringList {DnsStack::start});
        }
        const QSettings before;
        const QVariant statistics = before.value("preferences/user-statistics");
        {
            World world {World::NotInitialised {}};
        }
        const QSettings after;
        QCOMPARE(after.value("preferences/user-statistics"), statistics);
        QCOMPARE(after.value("dns/current-dns-stack").toStringList(), QStringList {DnsStack::start});
    }

    void aStaleEndReportKeepsTheRunningEngine()
    {
        World world;
        world.backend.startVPN(engineStart(), "user", "secret");
        emit m_socket->onOpenVpnTerminated();
        world.frontend.seen.clear();
        world.backend.updateState("CONNECTED", "SUCCESS", "10.8.0.2", "198.51.100.1");
        QCOMPARE(world.frontend.seen, QStringList {"state CONNECTED"});
    }

    // Whichever part of a connection pinned a host and did not release it,
    // the route goes with the connection: once its end is reported, nothing
    // it pinned is left, on the system or in the record.
    void aConnectionThatEndsLeavesNothingItPinned()
    {
        World world;
        world.extra->onAccepted = [&] {
            m_pins->pin(QHostAddress("198.51.100.3"));
            m_pins->pin({QHostAddress("192.0.2.10"), QHostAddress("2001:db8:7::1")});
            m_pins->release(QHostAddress("198.51.100.3"));
        };
        QStringList recordWhenItsPartsHeardTheEnd;
        world.extra->onTerminated = [&] { recordWhenItsPartsHeardTheEnd = Settings().pinnedHostRoutes(); };
        world.backend.startVPN(engineStart(), "user", "secret");
        connectEngine(world);
        endEngineProcess();
        m_engine->disconnectFromServer();
        QTRY_VERIFY(world.extra->events.contains("terminated"));
        QCOMPARE(recordWhenItsPartsHeardTheEnd, (QStringList {"192.0.2.10", "2001:db8:7::1"}));
        QCOMPARE(world.os.callsOf("releaseHost"),
                 (QStringList {"releaseHost 198.51.100.3", "releaseHost 192.0.2.10", "releaseHost 2001:db8:7::1"}));
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList());
    }

    // A connection runs and ends (its engine process ends and closes the
    // management connection), a working one after the server named its end;
    // whether the end is held while it is reported.
    void runAndEnd(World &world, bool connected, bool stoppedByTheUser, bool *heldAtTheEnd = nullptr,
                   const std::function<void()> &whileTheEndIsReported = nullptr)
    {
        world.backend.startVPN(engineStart(), "user", "secret");
        connectEngine(world);
        if (connected) {
            m_engine->write(">STATE:1,CONNECTED,SUCCESS,10.8.0.2,198.51.100.1\n");
            QTRY_VERIFY(world.backend.life().hasConnected());
            world.backend.life().causeKnown(ConnectionFailure(ConnectionFailure::SERVER_HALT));
        }
        world.extra->onTerminated = [&] {
            if (heldAtTheEnd)
                *heldAtTheEnd = world.backend.life().isEndHeld();
            if (whileTheEndIsReported)
                whileTheEndIsReported();
        };
        if (stoppedByTheUser)
            world.backend.stopVPN();
        endEngineProcess();
        m_engine->disconnectFromServer();
        QTRY_VERIFY(world.extra->events.contains("terminated"));
        world.extra->onTerminated = nullptr;
        QCoreApplication::processEvents();
    }

    void anUnaskedEndHoldsTheTrafficUntilTheUserActs_data()
    {
        QTest::addColumn<QString>("userAction");
        QTest::addColumn<bool>("released");
        QTest::newRow("notice answered") << "answer" << true;
        QTest::newRow("another notice answered") << "answer another" << false;
        QTest::newRow("disconnect") << "stop" << true;
        // The new connection takes the same routes over: never removed.
        QTest::newRow("connect") << "connect" << false;
    }
    // A connection that worked ends without the user asking: the user is told
    // once its end is reported, and its black holes and name servers stay
    // until the user answers that notice, presses Disconnect, or connects
    // again (whose start takes the network's name servers for its look-ups).
    void anUnaskedEndHoldsTheTrafficUntilTheUserActs()
    {
        QFETCH(QString, userAction);
        QFETCH(bool, released);
        Settings().setSeamlessReconnect(true);
        World world;
        bool held = false;
        runAndEnd(world, true, false, &held);
        QVERIFY(held);
        QCOMPARE(world.frontend.fatals.size(), 1);
        const ErrorMessage notice = world.frontend.fatals.first();
        QCOMPARE(notice.getMessage(), QStringLiteral("Disconnected: the server ended the connection."));
        QVERIFY2(
            notice.getInformativeText().startsWith("No traffic leaves outside the VPN until you answer the notice, "
                                                   "disconnect or connect again."),
            qPrintable(notice.getInformativeText()));
        const QStringList added = world.os.calls.filter("addProtective");
        QVERIFY(!added.isEmpty());
        QCOMPARE(world.os.calls.filter("removeProtective"), QStringList());
        QCOMPARE(world.os.callsOf("restoreNameServers"), QStringList());

        if (userAction == "answer")
            world.backend.closeEvent(notice.getId());
        else if (userAction == "answer another")
            world.backend.closeEvent(notice.getId() + 1);
        else if (userAction == "stop")
            world.backend.stopVPN();
        else
            world.backend.startVPN(engineStart(), "user", "secret");
        QCOMPARE(world.os.calls.filter("removeProtective").size(), released ? added.size() : 0);
        QCOMPARE(world.os.calls.filter("addProtective"), added);
        QCOMPARE(world.os.callsOf("restoreNameServers"),
                 userAction == "answer another" ? QStringList() : QStringList {"restoreNameServers beforeConnect"});
    }

    // The user presses Disconnect while the end is reported, after the
    // handlers have left the connection's name servers for the hold: they go
    // back all the same, and nothing is held or told.
    void disconnectWhileTheEndIsReported()
    {
        Settings().setSeamlessReconnect(true);
        World world;
        bool held = false;
        runAndEnd(world, true, false, &held, [&] { world.backend.stopVPN(); });
        QVERIFY(held);
        QCOMPARE(world.frontend.fatals.size(), 0);
        QCOMPARE(world.os.callsOf("restoreNameServers"), QStringList {"restoreNameServers beforeConnect"});
        QCOMPARE(world.os.calls.filter("removeProtective").size(), world.os.calls.filter("addProtective").size());
    }

    // Without protective routes nothing would block the connection's name
    // servers: the end holds nothing (the handlers put them back at once),
    // and the notice promises nothing.
    void withoutProtectiveRoutesNothingIsHeld()
    {
        {
            Settings settings;
            settings.setSeamlessReconnect(false);
            settings.setPreventIPv6Leak(false);
        }
        World world;
        bool held = true;
        runAndEnd(world, true, false, &held);
        QVERIFY(!held);
        QCOMPARE(world.frontend.fatals.size(), 1);
        QVERIFY2(!world.frontend.fatals.first().getInformativeText().contains("until you answer the notice"),
                 qPrintable(world.frontend.fatals.first().getInformativeText()));
        QCOMPARE(world.os.callsOf("restoreNameServers"), QStringList {"restoreNameServers beforeConnect"});
    }

    void endsThatHoldNothing_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("stoppedByTheUser");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("the user's own Disconnect") << true << true << QStringList();
        QTest::newRow("a first connection the user stopped") << false << true << QStringList();
        QTest::newRow("a first connection whose engine died")
            << false << false << QStringList {"Could not connect: the VPN engine stopped unexpectedly."};
    }
    // Nothing held: the routes go with the connection, and the name servers
    // are the handlers' to put back; the user hears of an end not asked for.
    void endsThatHoldNothing()
    {
        QFETCH(bool, connected);
        QFETCH(bool, stoppedByTheUser);
        QFETCH(QStringList, notices);
        Settings().setSeamlessReconnect(true);
        World world;
        bool held = true;
        runAndEnd(world, connected, stoppedByTheUser, &held);
        QVERIFY(!held);
        QStringList told;
        for (const ErrorMessage &notice : qAsConst(world.frontend.fatals))
            told << notice.getMessage();
        QCOMPARE(told, notices);
        QVERIFY(!world.os.calls.filter("addProtective").isEmpty());
        QCOMPARE(world.os.calls.filter("removeProtective").size(), world.os.calls.filter("addProtective").size());
    }

    void errorsOfTheSystemLayerReachTheFrontend()
    {
        World world;
        emit world.os.errorMessage("Title", "Text");
        QCOMPARE(world.frontend.seen.filter("error"), QStringList {"error Title"});
        world.backend.getErrorSender()("Sent", "through the callback");
        QCOMPARE(world.frontend.seen.filter("error").last(), QStringLiteral("error Sent"));
    }

    void cleanupTestCase()
    {
        OpenVpnCommand::setSimulatorStarter(
            [](EngineProcess &, const QString &, const QByteArray &) { return qint64(0); });
        qunsetenv("WITH_OPENVPN_SIMULATOR");
    }
};

QTEST_GUILESS_MAIN(TestBackendMain)
#include "tst_backendmain.moc"
