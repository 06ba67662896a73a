/*
 * Tests TunManagerHandler, which reacts to engine events through the OS abstraction. It sets and
 * removes split default routes toward the pushed gateway, pins a host route to a remote address
 * taken from the IP pools, and checks kill-switch interfaces after the engine ends. The Fixture
 * wraps the handler in the HandlerList from afterTheLife, so state events reach the connection
 * life before the handler. Tests call onUp, onDown and onRemote directly but send states through
 * that list. They then compare the recorded OS calls, the frontend log and the pinned-host-routes
 * setting.
 */
#include "../backend/FakeConnectionParameters.h"
#include "../backend/RecordingFrontend.h"
#include "../handlers/HandlerEvents.h"
#include "RecordingConnectionLife.h"
#include "RecordingOsAbstraction.h"

#include "backend/StaticIpPool.h"
#include "backend/TunManagerHandler.h"
#include "core/ConnectionFailure.h"
#include "core/IpPoolList.h"
#include "core/Remote.h"
#include "openvpn/PushedOptions.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"

#include <QtTest>

class TestTunManagerHandler : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        // Members initialise in declaration order, so every object the handler takes by reference
        // exists before it. The list comes last because it wraps the life and the handler.
        explicit Fixture(TunManagerHandler::UseFourSplittedDefaultRoute mode = TunManagerHandler::USE_SPLIT_ROUTES)
            : frontend("ui", log)
            , handler(settings, os, os, pins, QSharedPointer<ConnectionParameters>(new FakeConnectionParameters()),
                      pools, mode, frontend, life)
            , all(afterTheLife(life, handler))
        {
        }
        Settings settings;
        RecordingOsAbstraction os;
        ConnectionPins pins {os};
        IpPoolList pools;
        QStringList log;
        RecordingFrontend frontend;
        RecordingConnectionLife life;
        TunManagerHandler handler;
        // The engine's events as the product's list hands them on: the life first.
        HandlerList all;
    };

    // Builds an up notice; an empty gateway leaves route_vpn_gateway out, for the no-gateway case.
    static PushedOptions pushed(const QString &gateway)
    {
        PushedOptions options;
        options.setUpDown("UP");
        if (!gateway.isEmpty())
            options.addOption("route_vpn_gateway=" + gateway);
        return options;
    }
    // A pool that hands out just the one given address.
    static QSharedPointer<IpPoolInterface> pool(const QString &address)
    {
        return QSharedPointer<IpPoolInterface>(new StaticIpPool({QHostAddress(address)}));
    }

private slots:
    void init()
    {
        Settings settings;
        settings.clear();
        // A reset keeps the crash records.
        settings.setPinnedHostRoutes({});
    }

    // Up and down notices cause the same calls: the old routes are removed, then new ones are
    // added to the gateway. With IPv6 leak prevention, both removals come before both additions.
    void splitRoutesFollowThePushedGateway_data()
    {
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QStringList>("calls");
        const QStringList ipv4 {"remove4SplittedRoutes", "add4SplittedRoutesToGateway 10.8.0.1"};
        const QStringList ipv6 {"remove4SplittedRoutes", "removeSplittedIPv6Routes",
                                "add4SplittedRoutesToGateway 10.8.0.1", "addSplittedIPv6RoutesToGateway fd00:1234::2"};
        QTest::newRow("up, ipv4 only") << false << false << ipv4;
        QTest::newRow("down, ipv4 only") << false << true << ipv4;
        QTest::newRow("up, ipv6 leak prevention") << true << false << ipv6;
    }
    void splitRoutesFollowThePushedGateway()
    {
        QFETCH(bool, ipv6);
        QFETCH(bool, down);
        Settings().setPreventIPv6Leak(ipv6);
        Fixture f;
        down ? f.handler.onDown(pushed("10.8.0.1")) : f.handler.onUp(pushed("10.8.0.1"));
        QTEST(f.os.calls, "calls");
    }

    // The split routes go in once per connect of the engine: at its up
    // notice, which names the gateway, and at its CONNECTED only when no up
    // notice of that connect set them (as after a reconnection, whose engine
    // kept its tunnel device). Steps: "up GATEWAY", "connected",
    // "reconnecting" (the engine's own), "asked" (a reconnection the client
    // asked for).
    void splitRoutesSetOncePerConnect_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("calls");
        const QString remove = "remove4SplittedRoutes";
        const QString add1 = "add4SplittedRoutesToGateway 10.8.0.1";
        const QString add2 = "add4SplittedRoutesToGateway 10.8.0.5";
        QTest::newRow("up, then connected") << QStringList {"up 10.8.0.1", "connected"} << QStringList {remove, add1};
        QTest::newRow("the engine reconnects without an up notice")
            << QStringList {"up 10.8.0.1", "connected", "reconnecting", "connected"}
            << QStringList {remove, add1, remove, remove, add1};
        QTest::newRow("the engine reconnects with an up notice of another gateway")
            << QStringList {"up 10.8.0.1", "connected", "reconnecting", "up 10.8.0.5", "connected"}
            << QStringList {remove, add1, remove, remove, add2};
        // An asked reconnection removes nothing; only its connected renews the routes.
        QTest::newRow("a reconnection asked for keeps them until its connected")
            << QStringList {"up 10.8.0.1", "connected", "asked", "connected"}
            << QStringList {remove, add1, remove, add1};
        QTest::newRow("a second up notice of the same connect renews them")
            << QStringList {"up 10.8.0.1", "up 10.8.0.5", "connected"} << QStringList {remove, add1, remove, add2};
    }
    void splitRoutesSetOncePerConnect()
    {
        QFETCH(QStringList, steps);
        Settings().setPreventIPv6Leak(false);
        Fixture f;
        for (const QString &step : steps) {
            // "asked" first tells the life about the reconnection, then sends a SIGUSR1
            // reconnecting state; "reconnecting" sends ping-restart.
            if (step.startsWith("up "))
                f.handler.onUp(pushed(step.mid(3)));
            else if (step == "connected")
                f.all.onState(OpenVpnStateConnected("SUCCESS", "10.8.0.6", "192.0.2.1"));
            else if (step == "asked")
                f.life.reconnectionAsked(ConnectionPhase::Reason::NetworkChanged);
            if (step == "reconnecting" || step == "asked")
                f.all.onState(OpenVpnStateReconnecting(step == "asked" ? "SIGUSR1" : "ping-restart"));
        }
        QTEST(f.os.calls, "calls");
    }

    // A reconnection the client asked for (the network outside changed)
    // keeps the split routes into the tunnel device the engine keeps, until
    // it is connected again: meanwhile nothing leaves beside the tunnel. A
    // later one of the engine's own removes them again.
    void requestedReconnectionKeepsTheSplitRoutes()
    {
        Settings().setPreventIPv6Leak(true);
        Fixture f;
        f.handler.onUp(pushed("10.8.0.1"));
        f.all.onState(OpenVpnStateConnected("SUCCESS", "10.8.0.6", "192.0.2.1"));
        // Only calls made after the first connect count here.
        f.os.calls.clear();
        f.life.reconnectionAsked(ConnectionPhase::Reason::NetworkChanged);
        f.all.onState(OpenVpnStateReconnecting("SIGUSR1"));
        // A further reconnecting state during the asked reconnection still removes nothing: the
        // asked state holds until the next connected.
        f.all.onState(OpenVpnStateReconnecting("connection-reset"));
        QCOMPARE(f.os.calls, QStringList());
        f.all.onState(OpenVpnStateConnected("SUCCESS", "10.8.0.6", "192.0.2.1"));
        f.os.calls.clear();
        // After that connected, ping-restart is the engine's own reconnection, so the IPv4 and
        // IPv6 split routes go again.
        f.all.onState(OpenVpnStateReconnecting("ping-restart"));
        QCOMPARE(f.os.calls, (QStringList {"remove4SplittedRoutes", "removeSplittedIPv6Routes"}));
    }

    void noGatewayMeansNoSplitRoutesAndOneMessage()
    {
        Fixture f;
        // A connected state with no up notice yet adds nothing, because no gateway is known.
        f.all.onState(OpenVpnStateConnected("SUCCESS", "10.8.0.6", "192.0.2.1"));
        f.handler.onUp(pushed(QString()));
        QVERIFY(f.os.callsOf("add4SplittedRoutesToGateway").isEmpty());
        QVERIFY(f.os.callsOf("addSplittedIPv6RoutesToGateway").isEmpty());
        // The up notice without a gateway adds no routes and logs exactly one error; the connected
        // state before it logged nothing.
        QCOMPARE(f.log.size(), 1);
        QVERIFY(f.log.first().startsWith("ui:error "));
        // A later notice that names the gateway still sets the routes.
        f.handler.onUp(pushed("10.8.0.1"));
        QCOMPARE(f.os.callsOf("add4SplittedRoutesToGateway"), QStringList {"add4SplittedRoutesToGateway 10.8.0.1"});
    }

    void modeOneNeverTouchesSplitRoutes()
    {
        // Without split routes, only the host route is pinned and released, and the remote's host
        // is rewritten to the pool address.
        Fixture f(TunManagerHandler::NO_SPLIT_ROUTES);
        f.pools.append(pool("192.0.2.10"));
        Remote remote("vpn.example.net", 443, "tcp");
        f.handler.onRemote(remote);
        f.handler.onUp(pushed("10.8.0.1"));
        f.all.onState(OpenVpnStateConnected("SUCCESS", "10.8.0.6", "192.0.2.1"));
        f.handler.onOpenVpnTerminated();
        QCOMPARE(f.os.calls, (QStringList {"protectHost 192.0.2.10", "releaseHost 192.0.2.10"}));
        QCOMPARE(remote.getHost(), QStringLiteral("192.0.2.10"));
    }

    void remoteQueriesPinTheirAddress()
    {
        Fixture f;
        f.pools.append(pool("192.0.2.10"));
        Remote first("vpn.example.net", 1194, "udp");
        // A remote named by host is rewritten to the pool's address and that address is pinned.
        f.handler.onRemote(first);
        QVERIFY(first.isModified());
        f.pools.clear();
        f.pools.append(pool("192.0.2.11"));
        Remote second("192.0.2.11", 1194, "udp");
        // A remote already at the pool address is left unmodified, but pinning it first releases
        // the previous address.
        f.handler.onRemote(second);
        QVERIFY(!second.isModified());
        QCOMPARE(f.os.calls,
                 (QStringList {"protectHost 192.0.2.10", "releaseHost 192.0.2.10", "protectHost 192.0.2.11"}));
        // What a clean-up after a crash would remove: the route on the system now.
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList {"192.0.2.11"});
    }

    void noAddressLeavesEverythingAlone()
    {
        // With no pool address, the remote is left alone and no host route is pinned or released,
        // whatever the engine does next.
        Fixture f;
        Remote remote("vpn.example.net", 1194, "udp");
        f.handler.onRemote(remote);
        f.handler.onOpenVpnFailedToStart();
        f.handler.onOpenVpnTerminated();
        QVERIFY(!remote.isModified());
        QVERIFY(f.os.callsOf("protectHost").isEmpty());
        QVERIFY(f.os.callsOf("releaseHost").isEmpty());
    }

    void hostRouteIsReleasedOnce()
    {
        Fixture f;
        f.pools.append(pool("192.0.2.10"));
        Remote remote("vpn.example.net", 1194, "udp");
        f.handler.onRemote(remote);
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList {"192.0.2.10"});
        // Failing to start and then terminating release the host route only once, and the saved
        // list is emptied.
        f.handler.onOpenVpnFailedToStart();
        f.handler.onOpenVpnTerminated();
        QCOMPARE(f.os.callsOf("releaseHost"), QStringList {"releaseHost 192.0.2.10"});
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList());
    }

    void killSwitchCheckAfterTermination_data()
    {
        QTest::addColumn<bool>("armAfterFirst");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<int>("checks");
        QTest::addColumn<int>("errors");
        // Armed after the first connection but never connected, no check runs. Otherwise two
        // checks suffice while the interfaces are down. Interfaces that stay up give 121 checks
        // and one error line.
        QTest::newRow("armed after first connection, never connected") << true << false << true << 0 << 0;
        QTest::newRow("armed after first connection, connected") << true << true << true << 2 << 0;
        QTest::newRow("always armed, never connected") << false << false << true << 2 << 0;
        QTest::newRow("interfaces stay up") << false << false << false << 121 << 1;
    }
    void killSwitchCheckAfterTermination()
    {
        QFETCH(bool, armAfterFirst);
        QFETCH(bool, connected);
        QFETCH(bool, disabled);
        {
            Settings settings;
            settings.setArmKillswitchAfterFirstConnection(armAfterFirst);
            settings.setInternetKillSwitch(true);
        }
        Fixture f;
        // A one-unit pause keeps the repeated checks short.
        f.handler.setInterfaceCheckPause(1);
        f.os.interfacesDisabled = disabled;
        if (connected)
            f.all.onState(OpenVpnStateConnected("SUCCESS", "10.8.0.6", "192.0.2.1"));
        f.handler.onOpenVpnTerminated();
        QTEST(int(f.os.callsOf("areInterfacesDisabled").size()), "checks");
        QTEST(int(f.log.filter("interfaces could not").size()), "errors");
    }

    void interfacesStillEnabledAreReported()
    {
        {
            Settings settings;
            settings.setArmKillswitchAfterFirstConnection(false);
            settings.setInternetKillSwitch(true);
            settings.setInternetKillSwitchDisabledInterfaces({"Wi-Fi"});
        }
        Fixture f;
        int checks = 0;
        f.os.interfacesDisabled = false;
        // The hook makes the second check find the interface down, so no error is logged.
        f.os.onCall = [&](const QString &line) {
            // The second check finds the interface down.
            if (line.startsWith("areInterfacesDisabled") && ++checks == 2)
                f.os.interfacesDisabled = true;
        };
        f.handler.onOpenVpnTerminated();
        // The check names the configured interfaces, here [Wi-Fi].
        QCOMPARE(f.os.callsOf("areInterfacesDisabled").first(), QStringLiteral("areInterfacesDisabled [Wi-Fi]"));
        QVERIFY(f.log.isEmpty());

        Fixture stuck;
        stuck.os.interfacesDisabled = false;
        stuck.handler.setInterfaceCheckPause(1);
        // Called directly, the check on interfaces that stay up repeats the same 121 times and
        // logs the exact error message once.
        stuck.handler.checkIKSInterfacesAreDisabled();
        QCOMPARE(stuck.os.callsOf("areInterfacesDisabled").size(), 121);
        QCOMPARE(stuck.log, QStringList {"ui:error One or more interfaces could not be disabled properly."});
    }
};

QTEST_GUILESS_MAIN(TestTunManagerHandler)
#include "tst_tunmanagerhandler.moc"
