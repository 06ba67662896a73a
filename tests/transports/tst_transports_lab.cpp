/*
 * Starts an OpenVPN server once for all test functions, with a server-side stunnel in front of it
 * on STUNNEL_PORT and an ss-server on SHADOWSOCKS_PORT. connectThrough then drives a real client
 * engine through an STunnelHandler or a ShadowSocksLauncher. Each transport test builds its own
 * recording OS abstraction, pins and connection recorder, and checks the exact events the
 * transport reported. Every row checks that no client helper process is left. Every row except the
 * stunnel taken-port row, which returns early, also checks that the transport's local port is free
 * and that the pinned server host was released.
 */
#include "../backend/FakeConnectionParameters.h"
#include "../openvpn/InstalledEngine.h"
#include "../openvpn/RecordingLifeCycleHandler.h"
#include "Lab.h"
#include "RecordingOsAbstraction.h"
#include "RecordingStateTracker.h"
#include "TestRuntimeFolder.h"

#include "backend/StaticIpPool.h"
#include "core/HandlerList.h"
#include "core/IpPoolList.h"
#include "openvpn/LocalPortProbe.h"
#include "openvpn/ManagementSocket.h"
#include "openvpn/STunnelHandler.h"
#include "openvpn/ShadowSocksLauncher.h"
#include "system/ConnectionPins.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The dead-peer rows aim one port above each of these, where initTestCase starts nothing: for
// example 8444 for stunnel.
const quint16 STUNNEL_PORT = 8443;
const quint16 SHADOWSOCKS_PORT = 8388;
// Shared by ss-server's -k and -m arguments and by the client's StealthProxy, so both ends use the
// same key and cipher.
const QString METHOD = QStringLiteral("chacha20-ietf-poly1305");
const QString PASSWORD = QStringLiteral("lab secret");
} // namespace

// A real OpenVPN TCP server in the lab's server namespace behind a server-side
// stunnel and behind ss-server; a real engine on the client side reaches
// CONNECTED through each transport.
class TestTransportsLab : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pki;
    TestRuntimeFolder m_runtime;
    QProcess m_openvpnServer;
    QProcess m_stunnelServer;
    QProcess m_shadowsocksServer;
    // Filled in initTestCase and passed both to the server start and to the client arguments, so
    // both sides use the same network, user and password.
    OpenVpnServerOptions m_openvpnOptions;

    // Writes into the PKI temporary directory. A failed open, a short write or a failed permission
    // change makes it return false, so the caller's QVERIFY stops the setup.
    bool writeFile(const QString &name, const QByteArray &content, QFile::Permissions permissions)
    {
        QFile file(m_pki.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
               && file.setPermissions(permissions);
    }

    // InstalledEngine calls this with the management socket path on each start. The transport's
    // extra arguments go last. The credentials asked for through --auth-user-pass are answered in
    // connectThrough by the recorder's passwordAction.
    QStringList engineArguments(const QString &socket, const QStringList &extra) const
    {
        return Lab::openVpnClientArguments(m_pki.path(), m_openvpnOptions) + Lab::managementArguments(socket)
               + QStringList {"--auth-user-pass", "--auth-nocache"} + extra;
    }

    // Runs the engine with the transport's handler until CONNECTED, then stops
    // it; or, when no connection is expected, until the engine gives up by itself.
    void connectThrough(const QSharedPointer<OpenVpnLifeCycleHandler> &transport, const QStringList &extra,
                        bool expectConnected = true)
    {
        const InstalledEngine engine([this, extra](const QString &socket) { return engineArguments(socket, extra); });
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        // The recorder goes in the handler list next to the transport, so the test can watch
        // states and answer the password request while the transport does its own work.
        const QSharedPointer<RecordingLifeCycleHandler> recorder(new RecordingLifeCycleHandler);
        HandlerList handlers;
        handlers.list << recorder << transport;
        ManagementSocket socket(os, handlers);
        // The spy is attached before startVPN, so a quick termination, as in the failure rows, is
        // not missed.
        QSignalSpy terminated(&socket, &ManagementSocket::onOpenVpnTerminated);
        // Runs when the engine asks for credentials; they match the user and password the server
        // was started with in initTestCase.
        recorder->passwordAction = [&] { socket.sendUsernamePassword("alice", "s3cret"); };
        socket.startVPN(QSharedPointer<ConnectionParameters>(new FakeConnectionParameters()), pins);
        if (!expectConnected) {
            // Failure rows send no SIGTERM and wait up to 60 s for the engine to end by itself.
            QTRY_COMPARE_WITH_TIMEOUT(terminated.count(), 1, 60000);
            QVERIFY(!recorder->reached(OpenVpnState::CONNECTED));
            QVERIFY(!socket.isProcessRunning());
            QTRY_COMPARE(Lab::clientProcesses("openvpn"), QList<qint64>());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(recorder->reached(OpenVpnState::CONNECTED), 60000);
        // Traffic crosses the tunnel to the server's end of it.
        QProcess ping;
        ping.start("ping", {"-c", "1", "-W", "5", "10.98.0.1"});
        QVERIFY(ping.waitForFinished(10000));
        QVERIFY2(ping.exitCode() == 0, ping.readAll().constData());
        // Stops the connected engine, then waits up to 20 s for exactly one termination signal.
        socket.sendSigTerm();
        QTRY_COMPARE_WITH_TIMEOUT(terminated.count(), 1, 20000);
        QTRY_COMPARE(Lab::clientProcesses("openvpn"), QList<qint64>());
    }

private slots:
    void initTestCase()
    {
        LAB_REQUIRE({"openvpn"});
        QVERIFY(m_pki.isValid() && m_runtime.isValid());
        QVERIFY(Lab::makePki(m_pki.path()));
        m_openvpnOptions.network = "10.98.0.0";
        m_openvpnOptions.user = "alice";
        m_openvpnOptions.password = "s3cret";
        QVERIFY(Lab::startOpenVpnServer(m_openvpnServer, m_pki.path(), m_openvpnOptions));
        // Accepts TLS on STUNNEL_PORT using the PKI's server certificate and key, and forwards to
        // port 1194 on the server's loopback. The file is readable by its owner only.
        QVERIFY(writeFile("stunnel-server.conf",
                          QStringLiteral("foreground = yes\npid =\nsyslog = no\n[ovpn]\naccept = %1\n"
                                         "connect = 127.0.0.1:1194\ncert = %2\nkey = %3\n")
                              .arg(STUNNEL_PORT)
                              .arg(m_pki.filePath("server.crt"), m_pki.filePath("server.key"))
                              .toUtf8(),
                          QFile::ReadOwner | QFile::WriteOwner));
        // Each server's port wait of up to 20 s keeps the tests from starting before that server
        // listens.
        Lab::startOnServer(m_stunnelServer, "stunnel", {m_pki.filePath("stunnel-server.conf")});
        QVERIFY(Lab::waitForServerPort(STUNNEL_PORT, 20000));
        // Listens on all addresses at SHADOWSOCKS_PORT, with the same password and cipher that the
        // client's proxy list names.
        Lab::startOnServer(m_shadowsocksServer, "ss-server",
                           {"-s", "0.0.0.0", "-p", QString::number(SHADOWSOCKS_PORT), "-k", PASSWORD, "-m", METHOD});
        QVERIFY(Lab::waitForServerPort(SHADOWSOCKS_PORT, 20000));
    }

    void cleanupTestCase()
    {
        // Stopped in the reverse of their start order.
        Lab::stop(m_shadowsocksServer);
        Lab::stop(m_stunnelServer);
        Lab::stop(m_openvpnServer);
    }

    void stunnel_data()
    {
        // peerPort is the remote stunnel port the handler targets; portTaken makes a local
        // listener occupy the handler's port first; connects says whether CONNECTED is expected.
        QTest::addColumn<int>("peerPort");
        QTest::addColumn<bool>("portTaken");
        QTest::addColumn<bool>("connects");
        QTest::newRow("through the stunnel server") << int(STUNNEL_PORT) << false << true;
        QTest::newRow("dead peer") << int(STUNNEL_PORT + 1) << false << false;
        QTest::newRow("taken local port") << int(STUNNEL_PORT) << true << false;
    }

    void stunnel()
    {
        QFETCH(int, peerPort);
        QFETCH(bool, portTaken);
        QFETCH(bool, connects);
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        RecordingLifeCycleHandler connection;
        RecordingStateTracker tracker;
        IpPoolList pools;
        // The pool holds only the lab server's address, which is the host expected in the single
        // releaseHost call at the end.
        pools.append(QSharedPointer<IpPoolInterface>(new StaticIpPool({QHostAddress(Lab::serverAddress())})));
        QSharedPointer<STunnelHandler> stunnel(new STunnelHandler(pins, pools, peerPort, connection, tracker));
        stunnel->setProgram(QStringLiteral(ORVAL_HELPERS_DIR "/stunnel"));
        // When portTaken is set, this holds the handler's chosen local port so the local stunnel
        // cannot bind there. It closes only when the function returns.
        QTcpServer squatter;
        if (portTaken)
            QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(stunnel->getLocalPort())));
        connectThrough(stunnel, {}, connects);
        // Checked for every row, including the taken-port row before it returns.
        QTRY_COMPARE(Lab::clientProcesses("stunnel"), QList<qint64>());
        if (portTaken) {
            // Named once, whatever stunnel wrote before it ended.
            QCOMPARE(connection.events.size(), 1);
            LAB_VERIFY2(connection.events.first().startsWith(
                            "failure local-transport-not-started|stunnel||STunnel Error.|Error line: "),
                        connection.events.join('\n'));
            return;
        }
        // Dead-peer and connected rows report no transport event; a dead peer shows only as the
        // engine giving up.
        LAB_VERIFY2(connection.events.isEmpty(), connection.events.join('\n'));
        if (connects) {
            QVERIFY(!tracker.calls.filter("CONNECTED").isEmpty());
            QVERIFY(tracker.calls.filter("127.0.0.1").isEmpty());
        }
        // Nothing of the transport is left running.
        QTRY_VERIFY(LocalPortProbe::isFree(stunnel->getLocalPort()));
        // Exactly one release of the pinned server address, in both the connected row and the
        // dead-peer row.
        QCOMPARE(os.callsOf("releaseHost"), QStringList {"releaseHost " + Lab::serverAddress()});
    }

    void shadowsocks_data()
    {
        // With hasProxy false, the proxy source returns an empty list. messages is the exact event
        // list expected from the connection recorder, and it is empty where the transport reports
        // nothing.
        QTest::addColumn<int>("proxyPort");
        // The proxy's host: the server's address, or a name.
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("hasProxy");
        QTest::addColumn<bool>("portTaken");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QStringList>("messages");
        const QString server = Lab::serverAddress();
        QTest::newRow("through ss-server") << int(SHADOWSOCKS_PORT) << server << true << false << true << QStringList();
        QTest::newRow("dead peer") << int(SHADOWSOCKS_PORT + 1) << server << true << false << false << QStringList();
        QTest::newRow("empty stealth-proxy list")
            << 0 << server << false << false << false << QStringList {"failure local-transport-not-started|ss-local|"};
        QTest::newRow("taken local port") << int(SHADOWSOCKS_PORT) << server << true << true << false
                                          << QStringList {"failure local-transport-not-started|ss-local||Error while "
                                                          "starting Stealth Proxy|ss-local could not be started"};
        // The lab's name server knows no such name: named once, in its words.
        QTest::newRow("a name that does not resolve")
            << int(SHADOWSOCKS_PORT) << "stealth.nowhere.example" << true << false << false
            << QStringList {"failure local-transport-not-started|ss-local||Stealth Proxy can't resolve stealth "
                            "proxy. DNS request failed.|"};
    }

    void shadowsocks()
    {
        QFETCH(int, proxyPort);
        QFETCH(QString, host);
        QFETCH(bool, hasProxy);
        QFETCH(bool, portTaken);
        QFETCH(bool, connects);
        QFETCH(QStringList, messages);
        RecordingOsAbstraction os;
        ConnectionPins pins(os);
        RecordingLifeCycleHandler connection;
        QSharedPointer<ShadowSocksLauncher> launcher(new ShadowSocksLauncher(pins, connection));
        launcher->setProgram(QStringLiteral(ORVAL_HELPERS_DIR "/ss-local"));
        // The launcher pulls its proxy list from this source: one StealthProxy built from the
        // row's host and port, with the same PASSWORD and METHOD as ss-server.
        launcher->setProxySource([proxyPort, host, hasProxy] {
            if (!hasProxy)
                return QList<StealthProxy>();
            return QList<StealthProxy> {StealthProxy("xx", "Lab", host, QString::number(proxyPort), PASSWORD, METHOD)};
        });
        QTcpServer squatter;
        if (portTaken)
            QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(launcher->getLocalPort())));
        connectThrough(launcher, {"--socks-proxy", "127.0.0.1", QString::number(launcher->getLocalPort())}, connects);
        QCOMPARE(connection.events, messages);
        // Closed here, before the port check; otherwise the squatter itself would keep the port
        // busy.
        squatter.close();
        // Nothing of the transport is left running.
        QTRY_VERIFY(LocalPortProbe::isFree(launcher->getLocalPort()));
        QCOMPARE(Lab::clientProcesses("ss-local"), QList<qint64>());
        // A release is expected only when a proxy exists and its host is the server's literal
        // address. For the name row and the empty list, protectHost must never have been called.
        if (host == Lab::serverAddress() && hasProxy)
            QCOMPARE(os.callsOf("releaseHost"), QStringList {"releaseHost " + Lab::serverAddress()});
        else
            QVERIFY(os.callsOf("protectHost").isEmpty());
    }
};

// Runs the tests on a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TestTransportsLab)
#include "tst_transports_lab.moc"
