/*
 * Tests the transport choices and ProxyConfigurator: which choices append a handler, how the
 * user's proxy settings become the engine's proxy arguments, which name is looked up first, how
 * the proxy's host route is pinned for the engine's run, and how a proxy given by name that now
 * resolves elsewhere ends the connection. RecordingOsAbstraction records route calls,
 * RecordingVpnCommand records command calls, and RecordingLifeCycleHandler records connection
 * events. Settings persist between tests, so each test sets the values it reads.
 */
#include "../openvpn/RecordingLifeCycleHandler.h"
#include "RecordingFrontendLog.h"
#include "RecordingOsAbstraction.h"
#include "TransportFixtures.h"

#include "core/HandlerList.h"
#include "core/Remote.h"
#include "openvpn/ConnectVia.h"
#include "openvpn/ProxyConfigurator.h"
#include "openvpn/ShadowSocksLauncher.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"

using namespace TransportFixtures;

namespace {
// The user's own HTTP proxy at `address`, nothing pinned yet.
void chooseHttpProxy(const QString &address)
{
    Settings settings;
    // Also clears any pins recorded by earlier tests, so pinnedHostRoutes starts empty.
    settings.setPinnedHostRoutes(QStringList());
    settings.setProxyProtocol(Settings::HTTP);
    settings.setProxyAddress(address);
    // No assertion here depends on this port.
    settings.setProxyPort("8080");
}
} // namespace

// The handlers the transport choices add, and the user's own proxy.
class TestTransportChoices : public QObject
{
    Q_OBJECT

private slots:
    void onlyProxyChoicesAddAHandler_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("handler");
        // An empty handler column means the choice adds nothing.
        QTest::newRow("UDP") << "UDP"
                             << "";
        QTest::newRow("TCP") << "TCP"
                             << "";
        QTest::newRow("stealth proxy") << "TCP_WITH_STEALTH_PROXY"
                                       << "ShadowSocksLauncher";
        QTest::newRow("custom proxy") << "TCP_WITH_CUSTOM_PROXY"
                                      << "ProxyConfigurator";
    }

    void onlyProxyChoicesAddAHandler()
    {
        QFETCH(QString, choice);
        QFETCH(QString, handler);
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        RecordingFrontendLog frontend;
        HandlerList handlers;
        // A handler placed first lets the test check that setUpHandler appends after existing
        // entries and leaves the first one in place.
        const QSharedPointer<OpenVpnLifeCycleHandler> first(new ProxyConfigurator(pins, handlers));
        handlers.list.append(first);
        const ConnectVia &via = ConnectVia::fromString(choice);
        via.setUpHandler(pins, handlers, {}, frontend);
        QCOMPARE(via.isProxy(), !handler.isEmpty());
        QCOMPARE(handlers.list.size(), handler.isEmpty() ? 1 : 2);
        QCOMPARE(handlers.list.first(), first);
        if (handler == "ShadowSocksLauncher")
            QVERIFY(handlers.list.last().dynamicCast<ShadowSocksLauncher>());
        else if (handler == "ProxyConfigurator")
            QVERIFY(handlers.list.last().dynamicCast<ProxyConfigurator>());
        // Setting up handlers makes no route calls.
        QVERIFY(os.calls.isEmpty());
    }

    // The engine gets the user's proxy; one given by name, at the address
    // the start-up looked it up at (its own look-up would ask the
    // connection's name servers, behind the black holes), else by its name.
    void customProxyReplacesTheCommandsProxy_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("lookedUp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("SOCKS5") << int(Settings::SOCKS5) << "10.0.0.1" << QString() << "socks5 10.0.0.1 1080";
        QTest::newRow("HTTP") << int(Settings::HTTP) << "10.0.0.1" << QString() << "http 10.0.0.1 1080";
        QTest::newRow("by name, looked up") << int(Settings::HTTP) << "proxy.example"
                                            << "198.51.100.8"
                                            << "http 198.51.100.8 1080";
        // The spaces around the name are trimmed before it is matched against the pinned name.
        QTest::newRow("by name, looked up, SOCKS5") << int(Settings::SOCKS5) << " proxy.example "
                                                    << "198.51.100.8"
                                                    << "socks5 198.51.100.8 1080";
        // With nothing pinned by that name, the engine gets the name itself.
        QTest::newRow("by name, not looked up")
            << int(Settings::HTTP) << "proxy.example" << QString() << "http proxy.example 1080";
    }

    void customProxyReplacesTheCommandsProxy()
    {
        QFETCH(int, protocol);
        QFETCH(QString, address);
        QFETCH(QString, lookedUp);
        QFETCH(QString, expected);
        Settings settings;
        settings.setProxyProtocol(Settings::ProxyProtocol(protocol));
        settings.setProxyAddress(address);
        settings.setProxyPort("1080");
        RecordingVpnCommand command;
        command.setHttpProxy("192.0.2.1", "3128");
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        // Records the start-up's look-up, so the configurator can use that address.
        if (!lookedUp.isEmpty())
            pins.pinNamed("proxy.example", QHostAddress(lookedUp));
        HandlerList handlers;
        ProxyConfigurator(pins, handlers).onOpenVpnPrepareArguments(command);
        // Only the last command call is checked, so the user's proxy must be set after the
        // command's own.
        QCOMPARE(command.calls.last(), expected);
    }

    // The name the start-up looks up first: the chosen stealth proxy's or
    // the user's proxy's when given by name, nothing otherwise.
    void theFirstPeerNameIsTheProxysGivenByName_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("proxyAddress");
        QTest::addColumn<QString>("name");
        // The name comes back trimmed.
        QTest::newRow("custom proxy by name") << "TCP_WITH_CUSTOM_PROXY"
                                              << " proxy.example "
                                              << "proxy.example";
        // Literal IPv4 and IPv6 addresses, an unset address, and the TCP and UDP choices all give
        // an empty name.
        QTest::newRow("custom proxy by address") << "TCP_WITH_CUSTOM_PROXY"
                                                 << "198.51.100.8" << QString();
        QTest::newRow("custom proxy by IPv6 address") << "TCP_WITH_CUSTOM_PROXY"
                                                      << "2001:db8::8" << QString();
        QTest::newRow("custom proxy unset") << "TCP_WITH_CUSTOM_PROXY" << QString() << QString();
        QTest::newRow("TCP") << "TCP"
                             << "proxy.example" << QString();
        QTest::newRow("UDP") << "UDP"
                             << "proxy.example" << QString();
    }

    void theFirstPeerNameIsTheProxysGivenByName()
    {
        QFETCH(QString, via);
        QFETCH(QString, proxyAddress);
        QFETCH(QString, name);
        Settings().setProxyAddress(proxyAddress);
        QCOMPARE(ConnectVia::fromString(via).firstPeerName(), name);
    }

    // The engine's connections go to the proxy first: its host route keeps
    // it reachable beside the black holes, recorded for the network follow
    // and the clean-up, from the engine's first remote question to its end.
    void customProxyIsPinnedWhileTheEngineRuns_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("pinned");
        // Loopback and a name with nothing looked up get no host route.
        QTest::newRow("beyond the link") << "198.51.100.8" << true;
        QTest::newRow("IPv6") << "2001:db8::8" << true;
        QTest::newRow("on this computer") << "127.0.0.1" << false;
        QTest::newRow("by name") << "proxy.example" << false;
    }

    void customProxyIsPinnedWhileTheEngineRuns()
    {
        QFETCH(QString, address);
        QFETCH(bool, pinned);
        chooseHttpProxy(address);
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        HandlerList handlers;
        ProxyConfigurator proxy(pins, handlers);
        RecordingVpnCommand command;
        proxy.onOpenVpnPrepareArguments(command);
        // Preparing arguments pins nothing; pinning starts with the first onRemote.
        QVERIFY(os.calls.isEmpty());
        Remote remote("198.51.100.3", 443, "tcp-client");
        // Two queries still produce only one protectHost.
        for (int attempt = 0; attempt < 2; ++attempt)
            proxy.onRemote(remote);
        const QStringList route = pinned ? QStringList {address} : QStringList();
        QCOMPARE(os.callsOf("protectHost"), route.isEmpty() ? QStringList() : QStringList {"protectHost " + address});
        QCOMPARE(Settings().pinnedHostRoutes(), route);
        // The server stays the engine's remote: the proxy carries it there.
        QVERIFY(!remote.isModified());
        // Terminating twice releases the route only once, and the recorded pins end empty in every
        // row.
        proxy.onOpenVpnTerminated();
        proxy.onOpenVpnTerminated();
        QCOMPARE(os.callsOf("releaseHost"), route.isEmpty() ? QStringList() : QStringList {"releaseHost " + address});
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList());
    }

    void aProxyByNameThatMovedEndsTheConnection_data()
    {
        QTest::addColumn<QString>("nowAt");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("where it was") << "192.0.2.50" << QStringList();
        QTest::newRow("elsewhere") << "203.0.113.50" << QStringList {"failure proxy-moved|proxy.example|"};
    }
    // The engine was given the proxy's address as it started and goes there
    // at each attempt: where a move to another network found the name at
    // another address, the connection ends, naming the proxy, once; where
    // it stayed, the attempt goes on.
    void aProxyByNameThatMovedEndsTheConnection()
    {
        QFETCH(QString, nowAt);
        QFETCH(QStringList, told);
        chooseHttpProxy("proxy.example");
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        pins.pinNamed("proxy.example", QHostAddress("192.0.2.50"));
        RecordingLifeCycleHandler connection;
        ProxyConfigurator proxy(pins, connection);
        RecordingVpnCommand command;
        proxy.onOpenVpnPrepareArguments(command);
        Remote remote("198.51.100.3", 443, "tcp-client");
        proxy.onRemote(remote);
        QCOMPARE(connection.events, QStringList());
        // The event comes when the name is pinned again at a new address, with no wait for the
        // next onRemote; the same address gives no event.
        pins.release(QHostAddress("192.0.2.50"));
        pins.pinNamed("proxy.example", QHostAddress(nowAt));
        QCOMPARE(connection.events, told);
        // A later query and an unrelated pin do not repeat the event, so it is sent only once.
        proxy.onRemote(remote);
        pins.pin(QHostAddress("192.0.2.99"));
        QCOMPARE(connection.events, told);
        // PROXY_MOVED ends the connection, and its message names the proxy.
        const ConnectionFailure moved(ConnectionFailure::PROXY_MOVED, "proxy.example");
        QVERIFY(moved.endsTheConnection());
        QCOMPARE(moved.endMessage(), QString("Disconnected: the proxy proxy.example is at another address on this "
                                             "network; connect again to reach it."));
    }
};

QTEST_GUILESS_MAIN(TestTransportChoices)
#include "tst_transportchoices.moc"
