#include "ClientMemory.h"
#include "RecordingStelvaneRunner.h"
#include "core/HandlerList.h"
#include "prefs/Settings.h"
#include "system/DnsStack.h"
#include "system/MacOSXAbstractionImpl.h"
#include "system/SigTermHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/inotify.h>
#include <unistd.h>

// Built with AddressSanitizer: GCC tells it with a macro, clang as a feature.
#if defined(__SANITIZE_ADDRESS__)
#define ORVAL_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVAL_ADDRESS_SANITIZER
#endif
#endif

namespace {

// The process's resident memory, as the system counts it.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void dropDebugLines(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(message));
}

// Counts the times the settings store is written: each write moves a new
// file into its place. Both halves of a move are watched: the kernel folds
// like events that follow each other unread into one.
class StoreWrites
{
public:
    explicit StoreWrites(const QFileInfo &store)
        : m_name(store.fileName().toLocal8Bit())
        , m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(m_fd, QFile::encodeName(store.absolutePath()).constData(), IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~StoreWrites() { close(m_fd); }
    StoreWrites(const StoreWrites &) = delete;
    StoreWrites &operator=(const StoreWrites &) = delete;

    int count() const
    {
        int writes = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && m_name == event->name)
                    ++writes;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return writes;
    }

private:
    QByteArray m_name;
    int m_fd;
};

} // namespace

// The helper and networksetup of the test (fake-helper, fake-networksetup)
// work over files in the directory they are copied to:
// "services" lists the services, "dns-SERVICE" holds a service's name
// servers, "up-SERVICE" exists while it is enabled, "fail-SERVICE" makes every
// helper run naming the service a refused one. The helper logs each run to
// "runs", one line per run.
class TestMacOSXAbstraction : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QScopedPointer<MacOSXAbstractionImpl> m_os;
    // Over the same networksetup, with a runner that records the waves of helper runs.
    QSharedPointer<RecordingStelvaneRunner> m_runner;
    QScopedPointer<MacOSXAbstractionImpl> m_recorded;

    void copyProgram(const QString &from, const QString &to)
    {
        QVERIFY(QFile::copy(QStringLiteral(FAKES_DIR "/") + from, m_dir.filePath(to)));
        QVERIFY(QFile::setPermissions(m_dir.filePath(to), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void write(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    void setServices(const QStringList &services) { write("services", services.join('\n').toUtf8() + '\n'); }
    void setDns(const QString &service, const QStringList &servers)
    {
        write("dns-" + service, servers.isEmpty() ? QByteArray() : servers.join('\n').toUtf8() + '\n');
    }
    QStringList dnsOf(const QString &service)
    {
        QFile file(m_dir.filePath("dns-" + service));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void failOn(const QString &word) { write("fail-" + word, {}); }
    QStringList lines(const QString &name)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QStringList runs() { return lines("runs"); }
    QStringList queries() { return lines("queries"); }

private slots:
    void initTestCase()
    {
        qInstallMessageHandler(dropDebugLines);
        QVERIFY(m_dir.isValid());
        copyProgram("fake-helper", "helper");
        copyProgram("fake-networksetup", "networksetup");
        m_os.reset(new MacOSXAbstractionImpl(
            {m_dir.filePath("helper"), m_dir.filePath("networksetup"), m_dir.filePath("route")}));
        m_runner = QSharedPointer<RecordingStelvaneRunner>::create();
        m_recorded.reset(new MacOSXAbstractionImpl(m_dir.filePath("networksetup"), m_runner));
    }

    void init()
    {
        QSettings().clear();
        for (const QString &file :
             QDir(m_dir.path())
                 .entryList({"runs", "queries", "dns-*", "up-*", "fail-*", "meet", "list-meet", "asked-*", "snapshot*"},
                            QDir::Files))
            QFile::remove(m_dir.filePath(file));
        m_runner->waves.clear();
        m_runner->refused.clear();
        m_runner->onWave = nullptr;
        setServices({"Wi-Fi", "Ethernet", "USB"});
    }

    void emptyServerListChangesNothing()
    {
        m_os->nameServers().setNameServers({});
        QVERIFY(runs().isEmpty());
    }

    void setRunsOnlyWhereTheListDiffers()
    {
        setDns("Wi-Fi", {"10.0.0.1", "10.0.0.2"});
        setDns("Ethernet", {"10.0.0.2", "10.0.0.1"});
        m_os->nameServers().setNameServers({"10.0.0.1", "10.0.0.2"});
        QCOMPARE(runs(),
                 (QStringList {"SetNameServers Ethernet 10.0.0.1 10.0.0.2", "SetNameServers USB 10.0.0.1 10.0.0.2"}));
    }

    void pushSavesEveryServiceThenSets()
    {
        setDns("Wi-Fi", {"192.0.2.53"});
        m_os->nameServers().pushNameServers("afterConnect", {}, 1);
        QVERIFY(runs().isEmpty());
        m_os->nameServers().pushNameServers("beforeConnect", {"10.8.0.1"}, 2);
        QCOMPARE(runs().size(), 3);
        QSettings saved;
        saved.beginGroup("saved-network-adapter-state/afterConnect");
        QCOMPARE(saved.value("Wi-Fi/staticNameServers").toStringList(), QStringList {"192.0.2.53"});
        QVERIFY(saved.contains("Ethernet/staticNameServers"));
        QVERIFY(saved.value("Ethernet/staticNameServers").toStringList().isEmpty());
    }

    void savingAStageAgainKeepsOnlyTheNewPicture()
    {
        m_os->nameServers().pushNameServers("start", {}, 2);
        setServices({"Wi-Fi"});
        m_os->nameServers().pushNameServers("start", {}, 2);
        QSettings saved;
        saved.beginGroup("saved-network-adapter-state/start");
        QCOMPARE(saved.childGroups(), QStringList {"Wi-Fi"});
    }

    // Restoring a DHCP service sends "empty", never the service name alone.
    void restorePutsBackEachService()
    {
        setDns("Wi-Fi", {"192.0.2.53"});
        m_os->nameServers().pushNameServers("beforeConnect", {"10.8.0.1"}, 2);
        setServices({"Wi-Fi", "Ethernet", "USB", "New"});
        QFile::remove(m_dir.filePath("runs"));
        m_os->nameServers().restoreNameServers("beforeConnect");
        QCOMPARE(runs(), (QStringList {"SetNameServers Wi-Fi 192.0.2.53", "SetNameServers Ethernet empty",
                                       "SetNameServers USB empty"}));
        QCOMPARE(dnsOf("Wi-Fi"), QStringList {"192.0.2.53"});
        QVERIFY(dnsOf("Ethernet").isEmpty());
        QFile::remove(m_dir.filePath("runs"));
        m_os->nameServers().restoreNameServers("beforeConnect");
        QVERIFY(runs().isEmpty()); // up to date
        m_os->nameServers().restoreNameServers("never saved");
        QVERIFY(runs().isEmpty());
    }

    void removeSwitchesEveryServiceToDhcp()
    {
        m_os->nameServers().removeNameServers();
        QCOMPARE(runs(), (QStringList {"SetNameServers Wi-Fi empty", "SetNameServers Ethernet empty",
                                       "SetNameServers USB empty"}));
    }

    void helperFailureStopsTheRestAndIsReportedOnce_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::newRow("enable") << true;
        QTest::newRow("disable") << false;
    }

    void helperFailureStopsTheRestAndIsReportedOnce()
    {
        QFETCH(bool, enable);
        failOn("Ethernet");
        QSignalSpy errors(m_os.data(), &OsAbstraction::errorMessage);
        const QStringList services {"Wi-Fi", "Ethernet", "USB"};
        if (enable)
            m_os->networkServices().enableInterfaces(services);
        else
            m_os->networkServices().disableInterfaces(services);
        const QString state = enable ? " up" : " down";
        QCOMPARE(runs(), (QStringList {"Interface Wi-Fi" + state, "Interface Ethernet" + state}));
        QCOMPARE(errors.count(), 1);
        QVERIFY(errors.at(0).at(0).toString().contains("refused"));
    }

    void interfaceStateQueries()
    {
        write("up-Wi-Fi", {});
        QVERIFY(m_os->networkServices().areInterfacesEnabled({"Wi-Fi"}));
        QVERIFY(!m_os->networkServices().areInterfacesEnabled({"Wi-Fi", "Ethernet", "USB"}));
        QCOMPARE(runs().size(), 3); // stopped at Ethernet
        QVERIFY(m_os->networkServices().areInterfacesDisabled({"Ethernet", "USB"}));
        QVERIFY(!m_os->networkServices().areInterfacesDisabled({"Ethernet", "Wi-Fi"}));
        QFile::remove(m_dir.filePath("runs"));
        QVERIFY(m_os->networkServices().areInterfacesDisabled({}));
        QVERIFY(runs().isEmpty());
    }

    void unreadableStateCountsAsTrueAfterTwoReports()
    {
        failOn("Wi-Fi");
        QSignalSpy errors(m_os.data(), &OsAbstraction::errorMessage);
        QVERIFY(m_os->networkServices().areInterfacesEnabled({"Wi-Fi"}));
        QCOMPARE(errors.count(), 2);
        QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("Network Interfaces state can not be checked."));
        QVERIFY(errors.at(1).at(1).toString().isEmpty());
    }

    void killSwitchRecordsEveryDisabledServiceAsItGoes()
    {
        {
            Settings settings;
            settings.setInternetKillSwitchInterface(NetworkInterface("Wi-Fi"));
            settings.setInternetKillSwitchInterface(NetworkInterface("USB"));
        }
        failOn("Wi-Fi");
        QSignalSpy errors(m_os.data(), &OsAbstraction::errorMessage);
        m_os->networkServices().disableKillSwitchInterfaces();
        QCOMPARE(runs(), (QStringList {"Interface Wi-Fi down", "Interface USB down"}));
        QCOMPARE(errors.count(), 1);
        // Also the service whose run failed is recorded: it may be down all the same.
        QCOMPARE(Settings().internetKillSwitchDisabledInterfaces(), (QStringList {"Wi-Fi", "USB"}));
    }

    void listsTheServices()
    {
        QCOMPARE(m_os->networkServices().listNetworkInterfaces(),
                 (QList<NetworkInterface> {NetworkInterface("Wi-Fi"), NetworkInterface("Ethernet"),
                                           NetworkInterface("USB")}));
    }

    void connectionsShareTheHeldTerminationHandler()
    {
        HandlerList first;
        HandlerList second;
        m_os->engineTermination().addSigTermHandler(first);
        m_os->engineTermination().addSigTermHandler(second);
        QCOMPARE(first.list.size(), 1);
        QVERIFY(first.list.at(0));
        QCOMPARE(first.list.at(0), second.list.at(0));
        QVERIFY(!first.list.at(0).dynamicCast<SigTermHandler>());

        m_os->engineTermination().installSigTermHandler();
        HandlerList third;
        m_os->engineTermination().addSigTermHandler(third);
        QVERIFY(third.list.at(0).dynamicCast<SigTermHandler>());
        // Nothing may act on a signal in the test: the installed function replaces the process.
        for (const int signal : {SIGINT, SIGTERM, SIGABRT, SIGQUIT})
            std::signal(signal, SIG_DFL);
    }

    // A removal's wave ends before its add's wave starts: two calls.
    void splitRoutesGoInTwoWaves()
    {
        m_recorded->splitRoutes().remove4SplittedRoutes();
        m_recorded->splitRoutes().add4SplittedRoutesToGateway(QHostAddress("10.8.0.1"));
        QCOMPARE(
            m_runner->waves,
            (QList<QStringList> {{"Remove4SplittedRoute 1", "Remove4SplittedRoute 2", "Remove4SplittedRoute 3",
                                  "Remove4SplittedRoute 4"},
                                 {"Add4SplittedRouteToGateway 10.8.0.1 1", "Add4SplittedRouteToGateway 10.8.0.1 2",
                                  "Add4SplittedRouteToGateway 10.8.0.1 3", "Add4SplittedRouteToGateway 10.8.0.1 4"}}));
    }

    // A renewal is one wave of four chains: each route is added again once
    // its own removal has ended; a refused removal still lets its addition
    // run and is reported once.
    void splitRoutesRenewInOneWave()
    {
        QSignalSpy errors(m_recorded.data(), &OsAbstraction::errorMessage);
        m_runner->refused.insert("Remove4SplittedRoute 2");
        m_recorded->splitRoutes().renew4SplittedRoutesToGateway(QHostAddress("10.8.0.1"), QHostAddress("fd00:1234::2"));
        QStringList chains;
        for (int i = 1; i <= 4; ++i)
            chains << QString("Remove4SplittedRoute %1 > Add4SplittedRouteToGateway 10.8.0.1 %1").arg(i);
        QCOMPARE(m_runner->waves, QList<QStringList> {chains});
        QCOMPARE(errors.size(), 1);
    }

    // Within a Together a push's setting waits, its record on disk, for the
    // scope's end and goes in one wave with the split routes' renewal; the
    // later services' settings follow one after the other, as a push makes
    // them. Failures are reported as without the scope.
    void togetherAPushsSettingGoesBesideTheRenewal_data()
    {
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QList<QStringList>>("after");
        QTest::addColumn<int>("errors");
        const QList<QStringList> later {{"SetNameServers Ethernet 10.8.0.1"}, {"SetNameServers USB 10.8.0.1"}};
        QTest::newRow("all made") << QStringList() << later << 0;
        QTest::newRow("first setting refused")
            << QStringList {"SetNameServers Wi-Fi 10.8.0.1"} << QList<QStringList>() << 1;
        QTest::newRow("a removal refused") << QStringList {"Remove4SplittedRoute 3"} << later << 1;
    }

    void togetherAPushsSettingGoesBesideTheRenewal()
    {
        QFETCH(QStringList, refused);
        QFETCH(QList<QStringList>, after);
        QFETCH(int, errors);
        setDns("Wi-Fi", {"192.0.2.53"});
        for (const QString &line : refused)
            m_runner->refused.insert(line);
        QSignalSpy reported(m_recorded.data(), &OsAbstraction::errorMessage);
        {
            const OsAbstraction::Together together(*m_recorded);
            m_recorded->nameServers().pushNameServers("afterConnect", {"10.8.0.1"}, 1);
            QCOMPARE(QSettings().value("saved-network-adapter-state/afterConnect/Wi-Fi/staticNameServers"),
                     QVariant(QStringList {"192.0.2.53"}));
            m_recorded->splitRoutes().renew4SplittedRoutesToGateway(QHostAddress("10.8.0.2"), QHostAddress());
            QVERIFY(m_runner->waves.isEmpty());
        }
        QStringList joint {"SetNameServers Wi-Fi 10.8.0.1"};
        for (int i = 1; i <= 4; ++i)
            joint << QString("Remove4SplittedRoute %1 > Add4SplittedRouteToGateway 10.8.0.2 %1").arg(i);
        QCOMPARE(m_runner->waves, QList<QStringList> {joint} + after);
        QCOMPARE(reported.size(), errors);
    }

    // Anything else asked for within a Together makes what it holds first:
    // here the restore must list the services after the held setting.
    void togetherHeldChangesGoBeforeAnythingElse()
    {
        setServices({"Wi-Fi"});
        {
            const OsAbstraction::Together together(*m_recorded);
            m_recorded->nameServers().pushNameServers("afterConnect", {"10.8.0.1"}, 1);
            m_recorded->splitRoutes().renew4SplittedRoutesToGateway(QHostAddress("10.8.0.2"), QHostAddress());
            m_recorded->hostRoutes().releaseHost(QHostAddress("192.0.2.10"));
            QCOMPARE(m_runner->waves.size(), 2);
        }
        QCOMPARE(m_runner->waves.size(), 2);
        QCOMPARE(m_runner->waves.at(0).size(), 5);
        QCOMPARE(m_runner->waves.at(0).first(), QStringLiteral("SetNameServers Wi-Fi 10.8.0.1"));
        QCOMPARE(m_runner->waves.at(1), QStringList {"ReleaseHost 192.0.2.10"});
    }

    // Within a Together a device's state and a name-server setting go in
    // one wave; routes through a device go after its state, not beside it.
    void togetherIndependentChangesShareAWave()
    {
        setServices({"Wi-Fi"});
        {
            const OsAbstraction::Together together(*m_recorded);
            m_recorded->tunnelDevice().setInterfaceUp("tun0");
            m_recorded->nameServers().pushNameServers("afterConnect", {"10.8.0.1"}, 1);
            QVERIFY(m_runner->waves.isEmpty());
            m_recorded->splitRoutes().renew4SplittedRoutesToGateway(QHostAddress("10.8.0.2"), QHostAddress());
            QCOMPARE(m_runner->waves, (QList<QStringList> {{"SetInterfaceUp tun0", "SetNameServers Wi-Fi 10.8.0.1"}}));
        }
        QCOMPARE(m_runner->waves.size(), 2);
        QCOMPARE(m_runner->waves.at(1).size(), 4);
    }

    // Within a Together a device's address goes beside its state (neither
    // waits for the other); routes towards a gateway on the device go after
    // both, not beside them.
    void togetherAddressGoesBesideTheDeviceState_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<QStringList>("first");
        const QString address = "SetIPv4Address tun0 198.18.0.2 255.255.255.0 198.18.0.2";
        QTest::newRow("state and address") << true << QStringList {"SetInterfaceUp tun0", address};
        QTest::newRow("address alone") << false << QStringList {address};
    }
    void togetherAddressGoesBesideTheDeviceState()
    {
        QFETCH(bool, up);
        QFETCH(QStringList, first);
        {
            const OsAbstraction::Together together(*m_recorded);
            if (up)
                m_recorded->tunnelDevice().setInterfaceUp("tun0");
            m_recorded->tunnelDevice().setIPv4AddressAndGateway(
                "tun0", QHostAddress("198.18.0.2"), QHostAddress("255.255.255.0"), QHostAddress("198.18.0.2"));
            QVERIFY(m_runner->waves.isEmpty());
            m_recorded->splitRoutes().renew4SplittedRoutesToGateway(QHostAddress("198.18.0.1"), QHostAddress());
            QCOMPARE(m_runner->waves, QList<QStringList> {first});
        }
        QCOMPARE(m_runner->waves.size(), 2);
        QCOMPARE(m_runner->waves.at(1).size(), 4);
    }

    // Both sets are one wave; a set with a failed run is reported once, the
    // sets in order, and every run is made.
    void protectiveRoutesAreOneWave_data()
    {
        QTest::addColumn<bool>("add");
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("reported");
        const QString v4 = "AddSimpleSplittedRouteToBlackhole ";
        const QString v6 = "AddSimpleSplittedIPV6RouteToUnreachable ";
        QTest::newRow("all made") << true << QStringList() << QStringList();
        QTest::newRow("one set failed twice") << true << QStringList {v4 + "1", v4 + "2"} << QStringList {v4 + "1"};
        QTest::newRow("both sets failed")
            << true << QStringList {v6 + "1", v4 + "2"} << QStringList {v4 + "2", v6 + "1"};
        QTest::newRow("removal") << false << QStringList {"RemoveSimpleSplittedIPV6RouteToUnreachable 2"}
                                 << QStringList {"RemoveSimpleSplittedIPV6RouteToUnreachable 2"};
    }

    void protectiveRoutesAreOneWave()
    {
        QFETCH(bool, add);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, reported);
        m_runner->refused = QSet<QString>(refused.begin(), refused.end());
        QSignalSpy errors(m_recorded.data(), &OsAbstraction::errorMessage);
        if (add)
            m_recorded->protectiveRouting().addProtectiveRoutes(true, true);
        else
            m_recorded->protectiveRouting().removeProtectiveRoutes(true, true);
        const QString v4 = add ? "AddSimpleSplittedRouteToBlackhole " : "RemoveSimpleSplittedRouteToBlackhole ";
        const QString v6 =
            add ? "AddSimpleSplittedIPV6RouteToUnreachable " : "RemoveSimpleSplittedIPV6RouteToUnreachable ";
        QCOMPARE(m_runner->waves, (QList<QStringList> {{v4 + "1", v4 + "2", v6 + "1", v6 + "2"}}));
        QStringList texts;
        for (const QList<QVariant> &error : errors)
            texts << error.at(1).toString();
        QCOMPARE(texts, reported);
    }

    // Within a Together the protective routes wait; the routes to the name
    // servers, which a look-up goes through as soon as they are asked for,
    // are made at once and take them into their wave. Outside one, the
    // protective routes go at once.
    void togetherProtectiveRoutesGoWithTheRoutesToTheNameServers()
    {
        const QStringList protective {"AddSimpleSplittedRouteToBlackhole 1", "AddSimpleSplittedRouteToBlackhole 2",
                                      "AddSimpleSplittedIPV6RouteToUnreachable 1",
                                      "AddSimpleSplittedIPV6RouteToUnreachable 2"};
        {
            const OsAbstraction::Together together(*m_recorded);
            m_recorded->protectiveRouting().addProtectiveRoutes(true, true);
            QVERIFY(m_runner->waves.isEmpty());
            m_recorded->protectRoutesToDns();
            QCOMPARE(m_runner->waves.size(), 1);
        }
        QCOMPARE(m_runner->waves.size(), 1);
        const QStringList wave = m_runner->waves.first();
        QCOMPARE(wave.mid(0, protective.size()), protective);
        // The name servers of this machine, if any, each through its gateway.
        for (const QString &run : wave.mid(protective.size()))
            QVERIFY2(run.startsWith("ProtectHost "), qPrintable(run));
        m_recorded->protectiveRouting().addProtectiveRoutes(true, true);
        QCOMPARE(m_runner->waves.size(), 2);
        QCOMPARE(m_runner->waves.last(), protective);
    }

    void namedHostsAreReleasedInOneWave()
    {
        m_runner->refused = {"ReleaseHost 192.0.2.53"};
        QSignalSpy errors(m_recorded.data(), &OsAbstraction::errorMessage);
        m_recorded->hostRoutes().releaseHosts({QHostAddress("192.0.2.53"), QHostAddress("198.51.100.53")});
        QCOMPARE(m_runner->waves, (QList<QStringList> {{"ReleaseHost 192.0.2.53", "ReleaseHost 198.51.100.53"}}));
        QCOMPARE(errors.count(), 1);
        m_recorded->hostRoutes().releaseHosts({});
        QCOMPARE(m_runner->waves.size(), 1);
    }

    // One listing serves the save and the set, and the stage is on disk
    // before the first service changes.
    void pushListsOnceAndSavesBeforeItSets()
    {
        setDns("Wi-Fi", {"192.0.2.53"});
        bool savedFirst = false;
        m_runner->onWave = [&](const QStringList &) {
            if (m_runner->waves.isEmpty())
                savedFirst = QSettings().value("saved-network-adapter-state/beforeConnect/Wi-Fi/staticNameServers")
                             == QStringList {"192.0.2.53"};
        };
        m_recorded->nameServers().pushNameServers("beforeConnect", {"10.8.0.1"}, 2);
        // The services' queries go together, in no particular order.
        QStringList asked = queries();
        asked.sort();
        QCOMPARE(asked, (QStringList {"getdnsservers Ethernet", "getdnsservers USB", "getdnsservers Wi-Fi",
                                      "listallnetworkservices"}));
        QVERIFY(savedFirst);
        // One service after the other: each rewrites the system's one store of network settings.
        QCOMPARE(m_runner->waves, (QList<QStringList> {{"SetNameServers Wi-Fi 10.8.0.1"},
                                                       {"SetNameServers Ethernet 10.8.0.1"},
                                                       {"SetNameServers USB 10.8.0.1"}}));
    }

    // The services' name servers are asked for all at once: here each query
    // answers only once every service has been asked.
    void nameServerQueriesOfAListingOverlap()
    {
        setDns("Wi-Fi", {"192.0.2.53"});
        setDns("USB", {"192.0.2.54", "192.0.2.55"});
        write("meet", "3");
        m_os->nameServers().pushNameServers("afterConnect", {}, 1);
        QSettings settings;
        settings.beginGroup("saved-network-adapter-state/afterConnect");
        QCOMPARE(settings.value("Wi-Fi/staticNameServers").toStringList(), QStringList {"192.0.2.53"});
        QCOMPARE(settings.value("Ethernet/staticNameServers").toStringList(), QStringList());
        QCOMPARE(settings.value("USB/staticNameServers").toStringList(), (QStringList {"192.0.2.54", "192.0.2.55"}));
    }

    // A listing asks for the name servers of the services the last one found
    // beside it, in its wave: here the listing answers only once both have
    // been asked. A service new to it is asked for after it.
    void aListingAsksForTheServicesItExpectsBesideIt()
    {
        setServices({"Wi-Fi", "Ethernet"});
        setDns("Wi-Fi", {"192.0.2.53"});
        m_os->nameServers().pushNameServers("start", {}, 2);
        setServices({"Wi-Fi", "Ethernet", "USB"});
        setDns("USB", {"192.0.2.54"});
        QFile::remove(m_dir.filePath("queries"));
        write("meet", "1");
        write("list-meet", "2");
        m_os->nameServers().pushNameServers("afterConnect", {}, 1);
        QSettings settings;
        settings.beginGroup("saved-network-adapter-state/afterConnect");
        QCOMPARE(settings.childGroups(), (QStringList {"Ethernet", "USB", "Wi-Fi"}));
        QCOMPARE(settings.value("Wi-Fi/staticNameServers").toStringList(), QStringList {"192.0.2.53"});
        QCOMPARE(settings.value("Ethernet/staticNameServers").toStringList(), QStringList());
        QCOMPARE(settings.value("USB/staticNameServers").toStringList(), QStringList {"192.0.2.54"});
        QCOMPARE(queries().size(), 4);
        QCOMPARE(queries().last(), QStringLiteral("getdnsservers USB"));
    }

    // What a crash during the change needs, the stage in the stack's record
    // and the name servers saved under it, is on disk before the first
    // change, and a push writes the store once.
    void aPushWritesItsRecordsOnceBeforeItsFirstChange()
    {
        setDns("Wi-Fi", {"192.0.2.53"});
        const QFileInfo store(Settings().fileName());
        write("snapshot-from", store.absoluteFilePath().toUtf8());
        StoreWrites writes(store);
        DnsStack stack(m_os->nameServers());
        stack.push(DnsStack::beforeConnect, {"10.8.0.1"});

        QCOMPARE(runs().value(0), QStringLiteral("SetNameServers Wi-Fi 10.8.0.1"));
        const QSettings atChange(m_dir.filePath("snapshot"), QSettings::IniFormat);
        QCOMPARE(atChange.value("dns/current-dns-stack").toStringList(), QStringList {"beforeConnect"});
        QCOMPARE(atChange.value("saved-network-adapter-state/beforeConnect/Wi-Fi/staticNameServers").toStringList(),
                 QStringList {"192.0.2.53"});
        QCOMPARE(writes.count(), 1);
    }

    void aRefusedNameServerChangeStopsTheLaterServices()
    {
        m_runner->refused = {"SetNameServers Ethernet 10.8.0.1"};
        QSignalSpy errors(m_recorded.data(), &OsAbstraction::errorMessage);
        m_recorded->nameServers().pushNameServers("afterConnect", {"10.8.0.1"}, 1);
        QCOMPARE(m_runner->waves,
                 (QList<QStringList> {{"SetNameServers Wi-Fi 10.8.0.1"}, {"SetNameServers Ethernet 10.8.0.1"}}));
        QCOMPARE(errors.count(), 1);
    }

    // The route program can run when it ends by itself, whatever its exit code.
    void routeProgramCheck_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("runs");
        QTest::newRow("usage error") << QByteArray("echo usage >&2; exit 64") << true;
        QTest::newRow("success") << QByteArray("exit 0") << true;
        QTest::newRow("killed") << QByteArray("kill -9 $$") << false;
        QTest::newRow("missing") << QByteArray() << false;
    }

    void routeProgramCheck()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, runs);
        QFile::remove(m_dir.filePath("route"));
        if (!script.isNull()) {
            write("route", "#!/bin/sh\n" + script + '\n');
            QVERIFY(QFile::setPermissions(m_dir.filePath("route"), QFile::ReadOwner | QFile::ExeOwner));
        }
        QCOMPARE(m_os->networkFollowing().canRunRouteProgram(), runs);
    }

    // The check starts the route program without a copy of the client (see ClientMemory).
    void routeProgramCheckLeavesTheClientsMemoryAlone()
    {
        QFile::remove(m_dir.filePath("route"));
        write("route", "#!/bin/sh\nexit 64\n");
        QVERIFY(QFile::setPermissions(m_dir.filePath("route"), QFile::ReadOwner | QFile::ExeOwner));
        ClientMemory memory;
        QVERIFY(memory.isValid());
        bool runs = false;
        const long faults = memory.faultsWritingAfter([&] { runs = m_os->networkFollowing().canRunRouteProgram(); });
        QVERIFY(runs);
        QVERIFY2(
            faults < memory.pages() / 8,
            qPrintable(QStringLiteral("%1 faults writing %2 pages after the check").arg(faults).arg(memory.pages())));
    }

    // Memory freed while connected but held by the allocator (here 64 MB of
    // small blocks, every 64th of which stays, so that no heap can simply
    // shrink) leaves the resident set once the engine has stopped.
    void engineStopGivesFreedMemoryBack()
    {
#if defined(ORVAL_ADDRESS_SANITIZER)
        QSKIP("The sanitizer's allocator keeps the pages of its own.");
#endif
        QList<QByteArray> blocks;
        for (int i = 0; i < 16384; ++i)
            blocks.append(QByteArray(4096, 'x'));
        QList<QByteArray> staying;
        for (int i = 0; i < blocks.size(); i += 64)
            staying.append(blocks.at(i));
        blocks.clear();
        const qint64 held = residentKb();
        m_os->engineHooks().afterEngineStop();
        const qint64 after = residentKb();
        QVERIFY(held > 0 && after > 0);
        QVERIFY2(held - after > 32 * 1024, qPrintable(QStringLiteral("%1 kB, then %2 kB").arg(held).arg(after)));
        QCOMPARE(staying.size(), 256);
    }

    void loginItemNames_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("listed");
        QTest::newRow("only item") << QByteArray("OrvalVPN\n") << true;
        QTest::newRow("among others") << QByteArray("Mail, OrvalVPN, Notes\n") << true;
        QTest::newRow("longer name") << QByteArray("OrvalVPN Helper, Notes\n") << false;
        QTest::newRow("name inside another") << QByteArray("MyOrvalVPN\n") << false;
        QTest::newRow("none") << QByteArray("\n") << false;
        QTest::newRow("after a NUL") << QByteArray("Mail\0OrvalVPN", 13) << false;
    }

    void loginItemNames()
    {
        QFETCH(QByteArray, output);
        QFETCH(bool, listed);
        QCOMPARE(MacOSXDesktop::listsLoginItem(output, "OrvalVPN"), listed);
    }

    void loginItemScripts()
    {
        using S = MacOSXDesktop::LoginItemScript;
        QCOMPARE(MacOSXDesktop::loginItemScript(S::Add, "OrvalVPN", "/A/OrvalVPN.app/Contents/MacOS"),
                 QStringLiteral("tell application \"System Events\" to make login item at end with properties "
                                "{name:\"OrvalVPN\",path:\"/A/OrvalVPN.app/Contents/MacOS/../../\",hidden:false}"));
        QCOMPARE(MacOSXDesktop::loginItemScript(S::Remove, "OrvalVPN", "/A"),
                 QStringLiteral("tell application \"System Events\" to delete login item \"OrvalVPN\""));
        QCOMPARE(MacOSXDesktop::loginItemScript(S::List, "OrvalVPN", "/A"),
                 QStringLiteral("tell application \"System Events\" to get the name of every login item"));
        // A quote in a path must not end the string and add code to the script.
        QCOMPARE(
            MacOSXDesktop::loginItemScript(S::Add, "Orval\"VPN", "/A\\\",hidden:true} & \"x"),
            QStringLiteral("tell application \"System Events\" to make login item at end with properties "
                           "{name:\"Orval\\\"VPN\",path:\"/A\\\\\\\",hidden:true} & \\\"x/../../\",hidden:false}"));
        QCOMPARE(MacOSXDesktop::loginItemScript(S::Remove, "a\"b", "/A"),
                 QStringLiteral("tell application \"System Events\" to delete login item \"a\\\"b\""));
    }
};

QTEST_GUILESS_MAIN(TestMacOSXAbstraction)
#include "tst_macosxabstraction.moc"
