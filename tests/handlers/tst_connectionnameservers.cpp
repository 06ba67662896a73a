#include "HandlerEvents.h"
#include "RecordingConnectionLife.h"
#include "RecordingEngineControls.h"
#include "RecordingOsAbstraction.h"

#include "backend/DnsHandler.h"
#include "openvpn/PushedOptions.h"
#include "prefs/DnsListEntry.h"
#include "prefs/DnsPreferenceAction.h"
#include "prefs/Settings.h"
#include "system/ConnectionNameServers.h"
#include "system/DnsStack.h"

#include <QHostAddress>
#include <QMap>
#include <QSettings>
#include <QTest>

namespace {

// The name servers the network gave, before the client set any.
const QStringList NETWORKS = {"198.51.100.1"};
// The connection's own (the before-connect action), and two tunnels'.
const QStringList OWN = {"192.0.2.53", "192.0.2.54"};
const QStringList TUNNELS = {"198.18.0.1"};
const QStringList ANOTHER_TUNNELS = {"198.18.1.1"};

// The system's name servers as the real layer keeps them for one service:
// a push saves those in force under the stage, a restore brings back what
// the stage saved.
class SystemNameServers : public RecordingOsAbstraction
{
public:
    QStringList inForce = NETWORKS;
    QMap<QString, QStringList> saved;

    void pushNameServers(const QString &stage, const QStringList &servers, int mode) override
    {
        RecordingOsAbstraction::pushNameServers(stage, servers, mode);
        saved[stage] = inForce;
        if (!servers.isEmpty())
            inForce = servers;
    }
    void restoreNameServers(const QString &stage) override
    {
        RecordingOsAbstraction::restoreNameServers(stage);
        inForce = saved.value(stage);
    }
};

PushedOptions pushing(const QStringList &servers)
{
    PushedOptions options;
    int index = 0;
    for (const QString &server : servers)
        options.addOption(QStringLiteral("foreign_option_%1=dhcp-option DNS %2").arg(++index).arg(server));
    return options;
}

} // namespace

// The connection's name servers are its own, whatever its engines do: set
// once before its first engine, the tunnel's over them while a tunnel is up,
// and the network's given back once at its end (a held end's at its
// release), however many engines the run started. What the records say the
// system had before the connection is what it had.
class TestConnectionNameServers : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QSettings().clear();
        Settings settings;
        settings.setDnsPreferenceActionBeforeConnect(DnsPreferenceAction::getDnsPreferenceActionCustom(
            DnsListEntry("Own", QHostAddress(OWN.at(0)), QHostAddress(OWN.at(1)), true)));
        settings.setDnsPreferenceActionAfterConnect(DnsPreferenceAction::getDnsPreferenceActionPushed());
        settings.setBlockOutsideDns(false);
    }

    void setOnceGivenBackOnce_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("held");
        // "prepare": an engine of the run is about to start; "up:A" its
        // tunnel is up with the servers A pushed ("up:" none); "down" it went down.
        const QString up = "up:" + TUNNELS.join(',');
        QTest::newRow("an ordinary connect") << QStringList {"prepare", up, "CONNECTED", "terminated"} << false;
        QTest::newRow("a move while it connects: a new engine before any tunnel")
            << QStringList {"prepare", "RECONNECTING", "prepare", up, "CONNECTED", "terminated"} << false;
        QTest::newRow("a forgotten session's login accepted: a new engine after a tunnel") << QStringList {
            "prepare",   up,          "CONNECTED", "RECONNECTING", "prepare", "up:" + ANOTHER_TUNNELS.join(','),
            "CONNECTED", "terminated"} << false;
        QTest::newRow("a forgotten session's login refused: the end held")
            << QStringList {"prepare", up, "CONNECTED", "RECONNECTING", "prepare", "terminated"} << true;
        QTest::newRow("the engine's own reconnection")
            << QStringList {"prepare", up, "CONNECTED", "down", "RECONNECTING", up, "CONNECTED", "terminated"} << false;
        QTest::newRow("the same tunnel told again") << QStringList {"prepare", up, up, "terminated"} << false;
        QTest::newRow("a tunnel again whose server pushes none")
            << QStringList {"prepare", up, "RECONNECTING", "prepare", "up:", "terminated"} << false;
        QTest::newRow("an engine that never started") << QStringList {"prepare", "failed"} << false;
    }
    void setOnceGivenBackOnce()
    {
        QFETCH(QStringList, events);
        QFETCH(bool, held);
        SystemNameServers system;
        DnsStack stack(system);
        stack.push(DnsStack::start, {});
        RecordingConnectionLife life;
        Settings preferences;
        DnsHandler handler(preferences, system, QSharedPointer<ConnectionNameServers>::create(stack), life);
        QStringList commandCalls;
        RecordingVpnCommand command(commandCalls);
        for (const QString &event : events) {
            if (event == QLatin1String("terminated"))
                life.endHeld = held;
            if (event == QLatin1String("prepare"))
                handler.onOpenVpnPrepareArguments(command);
            else if (event.startsWith(QLatin1String("up:")))
                handler.onUp(pushing(event.mid(3).split(',', Qt::SkipEmptyParts)));
            // A tunnel's servers are in force while it is up; one whose
            // server pushed none leaves the connection's own.
            if (event.startsWith(QLatin1String("up:")))
                QCOMPARE(system.inForce, event.size() > 3 ? event.mid(3).split(',') : OWN);
            else if (event == QLatin1String("down"))
                handler.onDown(PushedOptions());
            else
                sendEvent(handler, event);
            // The record never says a stage twice: a second one would save
            // what the first set as what was there before it.
            QCOMPARE(stack.getStack().removeDuplicates(), 0);
            QCOMPARE(Settings().getDnsStackNames(), stack.getStack());
        }
        // What the records say the system had before the connection.
        QCOMPARE(system.saved.value(DnsStack::beforeConnect), NETWORKS);
        QCOMPARE(system.callsOf("pushNameServers").filter(" beforeConnect ").size(), 1);
        if (held) {
            // The connection's own or its tunnel's stay while the end holds the traffic.
            QCOMPARE(stack.getStack(),
                     (QStringList {DnsStack::start, DnsStack::beforeConnect, DnsStack::afterConnect}));
            QVERIFY(life.kept);
            life.kept();
        } else {
            QVERIFY(!life.kept);
        }
        QCOMPARE(stack.getStack(), QStringList {DnsStack::start});
        QCOMPARE(Settings().getDnsStackNames(), QStringList {DnsStack::start});
        QCOMPARE(system.inForce, NETWORKS);
        // Given back once: the next connection's own stay whatever this
        // one's handler hears late.
        ConnectionNameServers next(stack);
        next.setBeforeConnect(OWN);
        const QStringList before = system.calls;
        handler.onOpenVpnTerminated();
        if (life.kept)
            life.kept();
        QCOMPARE(system.calls, before);
        QCOMPARE(stack.getStack(), (QStringList {DnsStack::start, DnsStack::beforeConnect}));
    }

    // While a tunnel is up, its own servers are in force over the
    // connection's; another tunnel's replace them.
    void theTunnelsServersAreInForceWhileItIsUp()
    {
        SystemNameServers system;
        DnsStack stack(system);
        ConnectionNameServers servers(stack);
        servers.setBeforeConnect(OWN);
        QCOMPARE(system.inForce, OWN);
        servers.setTunnel(TUNNELS);
        QCOMPARE(system.inForce, TUNNELS);
        servers.setTunnel(ANOTHER_TUNNELS);
        QCOMPARE(system.inForce, ANOTHER_TUNNELS);
        QCOMPARE(system.saved.value(DnsStack::afterConnect), OWN);
        servers.tunnelDown();
        QCOMPARE(system.inForce, OWN);
        servers.giveBack();
        QCOMPARE(system.inForce, NETWORKS);
    }
};

QTEST_GUILESS_MAIN(TestConnectionNameServers)
#include "tst_connectionnameservers.moc"
