/*
 * Runs VpncScript::createAndExecuteVpncScript on environments built from name=value lists.
 * RecordingOsAbstraction records each system call it is asked to make, and RecordingFrontend
 * records the errors shown. Each script reason is checked for its calls in order and its result.
 * Missing or malformed values fail with the configuration message before any call is made. A
 * failing change during connect is taken back with the setup message, while disconnect carries on
 * past failures. The pinned host route is kept in Settings from connect to disconnect, and device
 * names are checked.
 */
#include "OpenConnectTestDoubles.h"
#include "RecordingOsAbstraction.h"

#include "openconnect/VpncScript.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"

#include <QTest>

namespace {

// Rows append an assignment to CONNECT to override one of its values, relying on a later addOption
// for the same name to win.
PushedOptions environment(const QStringList &assignments)
{
    PushedOptions options;
    for (const QString &assignment : assignments)
        options.addOption(assignment);
    return options;
}

// A complete connect environment: device, gateway, address, netmask and MTU.
const QStringList CONNECT = {"reason=connect",
                             "TUNDEV=tun0",
                             "VPNGATEWAY=192.0.2.1",
                             "INTERNAL_IP4_ADDRESS=198.18.0.2",
                             "INTERNAL_IP4_NETMASK=255.255.255.0",
                             "INTERNAL_IP4_MTU=1400"};

// Shown when the environment is rejected; in every such row no system call has been made.
const QString CONFIG_ERROR = "An error occurred while configuring the network. / VPN connection could not work.";
// Shown when a system change fails or the reason is unknown.
const QString SETUP_ERROR = "A problem occurred while setting up the network. / Aborting connection...";

} // namespace

// The reasons the engine's library (libopenconnect 9.01) runs the script
// for: pre-init, connect, attempt-reconnect, reconnect and disconnect; and
// reconnecting, which older engines send for attempt-reconnect.
class TestVpncScript : public QObject
{
    Q_OBJECT

private slots:
    void steps_data()
    {
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("error");

        // Connect order: pin the gateway route, raise the device, set the address (the tunnel
        // address doubles as the gateway argument), then add the split routes.
        const QStringList connectCalls = {"protectHost 192.0.2.1", "setInterfaceUp tun0",
                                          "setIPv4AddressAndGateway tun0 198.18.0.2 255.255.255.0 198.18.0.2",
                                          "add4SplittedRoutesToInterface tun0"};
        QTest::newRow("connect") << CONNECT << true << connectCalls << "";
        // The reason is matched regardless of case.
        QTest::newRow("CONNECT in capitals")
            << (QStringList(CONNECT) << "reason=CONNECT") << true << connectCalls << "";
        // When TUNIDX is present, its value names the device instead of TUNDEV.
        QTest::newRow("TUNIDX before TUNDEV")
            << (QStringList(CONNECT) << "TUNIDX=utun3") << true
            << QStringList({"protectHost 192.0.2.1", "setInterfaceUp utun3",
                            "setIPv4AddressAndGateway utun3 198.18.0.2 255.255.255.0 198.18.0.2",
                            "add4SplittedRoutesToInterface utun3"})
            << "";
        QTest::newRow("no reason") << QStringList({"TUNDEV=tun0"}) << false << QStringList() << CONFIG_ERROR;
        QTest::newRow("connect without gateway") << QStringList(
            {"reason=connect", "TUNDEV=tun0", "INTERNAL_IP4_ADDRESS=198.18.0.2", "INTERNAL_IP4_NETMASK=255.255.255.0"})
                                                 << false << QStringList() << CONFIG_ERROR;
        QTest::newRow("connect with garbled address")
            << (QStringList(CONNECT) << "INTERNAL_IP4_ADDRESS=198.18.0") << false << QStringList() << CONFIG_ERROR;
        QTest::newRow("connect with non-contiguous netmask")
            << (QStringList(CONNECT) << "INTERNAL_IP4_NETMASK=255.0.255.0") << false << QStringList() << CONFIG_ERROR;
        QTest::newRow("connect with garbled gateway")
            << (QStringList(CONNECT) << "VPNGATEWAY=server") << false << QStringList() << CONFIG_ERROR;
        QTest::newRow("connect with a device name holding a blank")
            << (QStringList(CONNECT) << "TUNDEV=tun0 up") << false << QStringList() << CONFIG_ERROR;
        // An empty TUNIDX still wins over TUNDEV, and the empty name is rejected.
        QTest::newRow("connect with empty device")
            << (QStringList(CONNECT) << "TUNIDX=") << false << QStringList() << CONFIG_ERROR;
        // pre-init and reconnect succeed without touching the system.
        QTest::newRow("pre-init") << QStringList({"reason=pre-init", "TUNDEV=x"}) << true << QStringList() << "";
        QTest::newRow("reconnect") << QStringList({"reason=reconnect"}) << true << QStringList() << "";
        // reconnecting releases the gateway route and pins it again.
        QTest::newRow("reconnecting") << QStringList({"reason=reconnecting", "VPNGATEWAY=192.0.2.1"}) << true
                                      << QStringList({"releaseHost 192.0.2.1", "protectHost 192.0.2.1"}) << "";
        QTest::newRow("reconnecting without gateway")
            << QStringList({"reason=reconnecting"}) << false << QStringList() << CONFIG_ERROR;
        // The engine's library before each try to reach the server again: the
        // route to it may be gone with the network it went over.
        QTest::newRow("attempt-reconnect")
            << QStringList({"reason=attempt-reconnect", "TUNDEV=tun0", "VPNGATEWAY=192.0.2.1"}) << true
            << QStringList({"releaseHost 192.0.2.1", "protectHost 192.0.2.1"}) << "";
        QTest::newRow("attempt-reconnect without gateway")
            << QStringList({"reason=attempt-reconnect", "TUNDEV=tun0"}) << false << QStringList() << CONFIG_ERROR;
        // Disconnect, matched regardless of case, undoes connect in reverse: split routes, host
        // route, address, device.
        QTest::newRow("Disconnect") << QStringList({"reason=Disconnect", "TUNDEV=tun0", "VPNGATEWAY=192.0.2.1",
                                                    "INTERNAL_IP4_ADDRESS=198.18.0.2",
                                                    "INTERNAL_IP4_NETMASK=255.255.255.0"})
                                    << true
                                    << QStringList({"remove4SplittedRoutes", "releaseHost 192.0.2.1",
                                                    "deleteIPv4Address tun0 198.18.0.2 255.255.255.0",
                                                    "setInterfaceDown tun0"})
                                    << "";
        // No gateway was named: there is no route to it to release.
        QTest::newRow("disconnect without addresses")
            << QStringList({"reason=disconnect", "TUNDEV=tun0"}) << true
            << QStringList({"remove4SplittedRoutes", "deleteIPv4Address tun0  ", "setInterfaceDown tun0"}) << "";
        // Disconnect cannot proceed without a device.
        QTest::newRow("disconnect without device")
            << QStringList({"reason=disconnect"}) << false << QStringList() << CONFIG_ERROR;
        // An unknown reason gets the setup message, not the configuration one, and makes no call.
        QTest::newRow("unknown reason") << QStringList({"reason=pre-disconnect", "TUNDEV=tun0", "VPNGATEWAY=192.0.2.1"})
                                        << false << QStringList() << SETUP_ERROR;
    }

    void steps()
    {
        QFETCH(QStringList, env);
        QFETCH(bool, result);
        QFETCH(QStringList, calls);
        QFETCH(QString, error);
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        RecordingFrontend frontend;
        QCOMPARE(VpncScript::createAndExecuteVpncScript(os, pins, {}, frontend, environment(env)), result);
        QCOMPARE(os.calls, calls);
        QCOMPARE(frontend.errors, error.isEmpty() ? QStringList() : QStringList {error});
    }

    void failingSystemChangeFailsConnectAndTakesBackTheRest_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("attempted");
        // The host route, the device's state and its address are made
        // together: all three were attempted.
        QTest::newRow("host route") << "protectHost" << 3;
        QTest::newRow("address") << "setIPv4AddressAndGateway" << 3;
        // The split routes are the fourth connect call, so 4 were attempted before the takeback.
        QTest::newRow("split routes") << "add4SplittedRoutesToInterface" << 4;
    }

    void failingSystemChangeFailsConnectAndTakesBackTheRest()
    {
        QFETCH(QString, failing);
        QFETCH(int, attempted);
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        os.failures.insert(failing, {"Error", "helper failed"});
        RecordingFrontend frontend;
        QVERIFY(!VpncScript::createAndExecuteVpncScript(os, pins, {}, frontend, environment(CONNECT)));
        const QStringList calls = os.calls;
        // Attempted calls plus the four takeback calls; for split routes that is 4 + 4 = 8.
        QVERIFY2(calls.size() == attempted + 4, qPrintable(calls.join(" | ")));
        // The takeback is the full disconnect sequence, whichever step failed.
        QCOMPARE(calls.mid(attempted),
                 QStringList({"remove4SplittedRoutes", "releaseHost 192.0.2.1",
                              "deleteIPv4Address tun0 198.18.0.2 255.255.255.0", "setInterfaceDown tun0"}));
        QCOMPARE(frontend.errors, QStringList {SETUP_ERROR});
    }

    // Re-pinning the gateway during reconnecting fails the script with the setup message.
    void failingHostRouteFailsReconnecting()
    {
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        os.failures.insert("protectHost", {"Error", "helper failed"});
        RecordingFrontend frontend;
        QVERIFY(!VpncScript::createAndExecuteVpncScript(os, pins, {}, frontend,
                                                        environment({"reason=reconnecting", "VPNGATEWAY=192.0.2.1"})));
        QCOMPARE(frontend.errors, QStringList {SETUP_ERROR});
    }

    // Both failing calls are followed by the remaining two, four in all, and the script still
    // succeeds without an error.
    void disconnectStaysBestEffort()
    {
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        os.failures.insert("remove4SplittedRoutes", {"Error", "helper failed"});
        os.failures.insert("releaseHost", {"Error", "helper failed"});
        RecordingFrontend frontend;
        QVERIFY(VpncScript::createAndExecuteVpncScript(
            os, pins, {}, frontend, environment({"reason=disconnect", "TUNDEV=tun0", "VPNGATEWAY=192.0.2.1"})));
        QCOMPARE(os.calls.size(), 4);
        QVERIFY(frontend.errors.isEmpty());
    }

    // The route to the server stays in the crash record from the connect
    // script to the disconnect script, while it is on the system.
    void hostRouteIsRecordedWhilePinned()
    {
        // Settings persist between runs, so the record is cleared first.
        Settings().setPinnedHostRoutes({});
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        RecordingFrontend frontend;
        QVERIFY(VpncScript::createAndExecuteVpncScript(os, pins, {}, frontend, environment(CONNECT)));
        // The gateway stays recorded through reconnecting and is removed by disconnect.
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList {"192.0.2.1"});
        QVERIFY(VpncScript::createAndExecuteVpncScript(os, pins, {}, frontend,
                                                       environment({"reason=reconnecting", "VPNGATEWAY=192.0.2.1"})));
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList {"192.0.2.1"});
        QVERIFY(VpncScript::createAndExecuteVpncScript(
            os, pins, {}, frontend, environment({"reason=disconnect", "TUNDEV=tun0", "VPNGATEWAY=192.0.2.1"})));
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList());
    }

    void deviceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("tun0") << "tun0" << true;
        QTest::newRow("utun12") << "utun12" << true;
        // Names of up to 15 characters are valid and 16 are not; a slash, a leading dash or an
        // empty name is also rejected.
        QTest::newRow("15 chars") << "abcdefghijklmno" << true;
        QTest::newRow("16 chars") << "abcdefghijklmnop" << false;
        QTest::newRow("slash") << "tun/0" << false;
        QTest::newRow("leading dash") << "-tun" << false;
        QTest::newRow("empty") << "" << false;
    }

    void deviceNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(VpncScript::isValidDeviceName(name), valid);
    }
};

QTEST_GUILESS_MAIN(TestVpncScript)
#include "tst_vpncscript.moc"
