#include "../openvpn/RecordingLifeCycleHandler.h"
#include "LogCapture.h"
#include "RecordingHostRoutes.h"
#include "RecordingStateTracker.h"
#include "TransportFixtures.h"

#include "backend/StaticIpPool.h"
#include "core/IpPoolList.h"
#include "core/OpenVpnGenericState.h"
#include "core/Remote.h"
#include "openvpn/STunnelHandler.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"

#include <QStandardPaths>

#include <csignal>

using namespace TransportFixtures;

namespace {
// Shared prefix of every start failure the connection is told of; the rows append their own
// "|"-separated reason fields to it.
const QString NOT_STARTED = QStringLiteral("failure local-transport-not-started|stunnel|");
} // namespace

// STunnelHandler against the real stunnel: a server-side stunnel with a
// throw-away certificate in front of an echo server, all on loopback.
class TestSTunnelHandler : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Collects the calls made on m_hostRoutes, so pins taken through the handler show up here as
    // protectHost and releaseHost entries.
    CallRecord m_routeCalls;
    RecordingHostRoutes m_hostRoutes {m_routeCalls};
    // Members are built in declaration order, and each of these three takes a reference to the one
    // above it, so they must stay in this order.
    ConnectionPins m_pins {m_hostRoutes};
    // The connection's handlers, as the handler tells them.
    RecordingLifeCycleHandler m_connection;
    // Records updateState calls and, in its own connectionLife list, lifecycle calls; init clears
    // both lists.
    RecordingStateTracker m_tracker;
    // The server addresses the handler picks from; init fills it with a single address.
    IpPoolList m_pools;

    // By default the handler runs the real stunnel; tests that need a controlled program pass a
    // script path instead.
    QSharedPointer<STunnelHandler> makeHandler(int stunnelPort, const QString &program = helper("stunnel"))
    {
        QSharedPointer<STunnelHandler> handler(
            new STunnelHandler(m_pins, m_pools, stunnelPort, m_connection, m_tracker));
        handler->setProgram(program);
        return handler;
    }

    static QString configPath()
    {
        // The handler writes its configuration here; the tests check that the file is gone once
        // stunnel has printed its ready line.
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/configs/STunnel.conf";
    }

    // Starts a TLS server on loopback that hands its clients to target.
    bool startServerSide(Peer &server, quint16 port, quint16 target)
    {
        // The certificate lives in m_dir, which lasts as long as the test object, so it is made
        // once and reused by later tests.
        const QString cert = m_dir.filePath("cert.pem");
        const QString key = m_dir.filePath("key.pem");
        if (!QFile::exists(cert)) {
            // A one-day self-signed certificate with an unencrypted key (-nodes), so the server
            // stunnel never waits for a passphrase.
            const int made =
                QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                              "/CN=localhost", "-keyout", key, "-out", cert});
            if (made != 0)
                return false;
        }
        QFile config(m_dir.filePath("server.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // The server runs in the foreground, with no pid file and no syslog, accepting TLS on port
        // and passing plain traffic on to target.
        config.write(QStringLiteral("foreground = yes\npid =\nsyslog = no\n[server]\naccept = 127.0.0.1:%1\n"
                                    "connect = 127.0.0.1:%2\ncert = %3\nkey = %4\n")
                         .arg(port)
                         .arg(target)
                         .arg(cert, key)
                         .toUtf8());
        config.close();
        // The server side counts as up on the same ready text that the handler watches for on the
        // client side.
        return server.start(helper("stunnel"), {config.fileName()}, "Configuration successful");
    }

    static quint16 freeLoopbackPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }

private slots:
    void init()
    {
        m_routeCalls.calls.clear();
        m_connection.events.clear();
        m_tracker.calls.clear();
        m_tracker.connectionLife.calls.clear();
        m_pools.clear();
        m_pools.append(QSharedPointer<IpPoolInterface>(new StaticIpPool({QHostAddress("127.0.0.1")})));
        // Removing the file here means that any configuration found later was written by this
        // test.
        QFile::remove(configPath());
    }

    // The IPv6 row shows the address written without brackets, e.g. "connect = 2001:db8::1:443".
    void writesTheExactConfiguration_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("connectLine");
        QTest::newRow("IPv4") << "192.0.2.10"
                              << "connect = 192.0.2.10:443\n";
        QTest::newRow("IPv6 without brackets") << "2001:db8::1"
                                               << "connect = 2001:db8::1:443\n";
    }

    void writesTheExactConfiguration()
    {
        QFETCH(QString, server);
        QFETCH(QString, connectLine);
        // Lines come in a fixed order: syslog, pid, foreground, the [openvpn] client section,
        // accept on loopback at the local port, then connect to server:port.
        QCOMPARE(STunnelHandler::configText(15123, QHostAddress(server), 443),
                 "syslog = no\npid =\nforeground = yes\n[openvpn]\nclient = yes\naccept = 127.0.0.1:15123\n"
                     + connectLine);
        // The configuration path is the only argument passed to stunnel.
        QCOMPARE(STunnelHandler::arguments("/x/STunnel.conf"), QStringList {"/x/STunnel.conf"});
    }

    // The file stunnel is handed, byte for byte: the pool's address (not the
    // host the engine asked for), the server's stunnel port and the local port.
    void handsStunnelTheExactConfigurationFile_data()
    {
        QTest::addColumn<QString>("server");
        QTest::newRow("IPv4") << "192.0.2.10";
        QTest::newRow("IPv6") << "2001:db8::1";
    }

    void handsStunnelTheExactConfigurationFile()
    {
        QFETCH(QString, server);
        m_pools.clear();
        m_pools.append(QSharedPointer<IpPoolInterface>(new StaticIpPool({QHostAddress(server)})));
        const QString seen = m_dir.filePath("seen.conf");
        QFile::remove(seen);
        // The script copies its single argument, the configuration file, before it prints the
        // ready line, so the content is kept even though the handler removes the file afterwards.
        const auto handler = makeHandler(8443, writeScript(m_dir, "stunnel-copy",
                                                           "[ $# -eq 1 ] && cp \"$1\" " + seen.toUtf8()
                                                               + "; echo 'Configuration successful'; exec sleep 30"));
        // The host and port given here do not reach the file; it uses the pool's address and the
        // 8443 passed to makeHandler.
        Remote remote("server.example", 1194, "tcp-client");
        QSignalSpy released(&remote, &Remote::release);
        handler->onRemote(remote);
        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, 10000);
        QFile written(seen);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()),
                 QStringLiteral("syslog = no\npid =\nforeground = yes\n[openvpn]\nclient = yes\n"
                                "accept = 127.0.0.1:%1\nconnect = %2:8443\n")
                     .arg(handler->getLocalPort())
                     .arg(server));
        QVERIFY2(!QFile::exists(configPath()), "the configuration outlived the ready line");
        handler->onOpenVpnTerminated();
    }

    void localPortIsFreeAndInRange()
    {
        const auto handler = makeHandler(443);
        // The range is inclusive at both ends; binding the port here proves nothing else holds it.
        QVERIFY(handler->getLocalPort() >= 10000 && handler->getLocalPort() <= 20000);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, quint16(handler->getLocalPort())));
    }

    void releasesTheRemoteWhenReadyAndCarriesTraffic()
    {
        EchoServer echo;
        Peer server;
        // The server stunnel's output is shown if it fails to start.
        const quint16 stunnelPort = freeLoopbackPort();
        QVERIFY2(startServerSide(server, stunnelPort, echo.serverPort()), server.output.constData());

        const auto handler = makeHandler(stunnelPort);
        Remote remote("server.example", 1194, "tcp-client");
        QSignalSpy released(&remote, &Remote::release);
        QSignalSpy aborted(&remote, &Remote::abort);
        handler->onRemote(remote);
        // onRemote points the remote at the loopback end at once, but release waits for stunnel's
        // ready line.
        QCOMPARE(remote.getHost(), QString("127.0.0.1"));
        QCOMPARE(remote.getPort(), handler->getLocalPort());
        QVERIFY(released.isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, 15000);
        QVERIFY(aborted.isEmpty());
        QVERIFY(m_connection.events.isEmpty());
        // The pool's address is protected once for this start.
        QCOMPARE(m_routeCalls.callsOf("protectHost"), QStringList {"protectHost 127.0.0.1"});
        QVERIFY2(!QFile::exists(configPath()), "the configuration outlived the ready line");

        QTcpSocket socket;
        // The echo goes through both stunnels, with TLS between them.
        QCOMPARE(roundTrip(socket, "127.0.0.1", quint16(handler->getLocalPort())), QByteArray("through the tunnel\n"));

        // A reconnect is answered at once with the loopback end, no new lock.
        Remote again("server.example", 1194, "tcp-client");
        QSignalSpy againReleased(&again, &Remote::release);
        // The second query changes the remote at once, with no wait for release.
        handler->onRemote(again);
        QCOMPARE(again.getHost(), QString("127.0.0.1"));
        QCOMPARE(again.getPort(), handler->getLocalPort());
        QVERIFY(again.isModified());
        // protectHost runs again on the reconnect, yet Settings still records the address only
        // once.
        QCOMPARE(m_routeCalls.callsOf("protectHost").size(), 2);
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList {"127.0.0.1"});

        handler->onOpenVpnTerminated();
        // Terminating releases the host once and empties the recorded pins.
        QCOMPARE(m_routeCalls.callsOf("releaseHost"), QStringList {"releaseHost 127.0.0.1"});
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList());
        QTcpSocket after;
        after.connectToHost("127.0.0.1", quint16(handler->getLocalPort()));
        // Nothing listens on the local port after termination, so the connection attempt fails
        // within 2 s.
        QVERIFY(!after.waitForConnected(2000));
    }

    // stunnel writes several error lines before it ends: the connection
    // hears of its failure once, in the first line's words.
    void abortsWhenTheLocalPortIsTaken()
    {
        // Captures log lines for as long as it lives, so the "STunnel ended" line below can be
        // awaited.
        const LogCapture log;
        const auto handler = makeHandler(freeLoopbackPort());
        QTcpServer squatter;
        // The squatter holds the local port, so the real stunnel cannot bind its accept address
        // and reports errors.
        QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(handler->getLocalPort())));
        Remote remote("server.example", 1194, "tcp-client");
        QSignalSpy released(&remote, &Remote::release);
        QSignalSpy aborted(&remote, &Remote::abort);
        handler->onRemote(remote);
        QTRY_COMPARE_WITH_TIMEOUT(aborted.count(), 1, 15000);
        QVERIFY(released.isEmpty());
        // All it wrote is read once it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!LogCapture::lines().filter("STunnel ended").isEmpty(), 10000);
        QCOMPARE(m_connection.events.size(), 1);
        // The fields after the prefix are "STunnel Error." and then "Error line: " followed by the
        // first error line's text.
        QVERIFY2(m_connection.events.first().startsWith(NOT_STARTED + "|STunnel Error.|Error line: "),
                 qPrintable(m_connection.events.first()));
    }

    // Each stand-in program ends the start in its own way; a start that
    // fails is the connection's end, reported once through the connection's
    // handlers (never told by the handler itself), naming stunnel, in the
    // words of its notice where it has them.
    void endsTheStartAsTheProgramSays_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("released");
        QTest::addColumn<QStringList>("failures");
        // The ready text arrives on stderr in two writes 0.5 s apart, behind a "LOG5[ui]: "
        // prefix; release is still expected.
        QTest::newRow("ready line split across reads")
            << QByteArray("printf 'LOG5[ui]: Configuration succ' >&2; sleep 0.5; printf 'essful\\n' >&2; exec sleep 30")
            << true << QStringList();
        QTest::newRow("ready line on standard output")
            << QByteArray("echo 'Configuration successful'; exec sleep 30") << true << QStringList();
        // A line starting with "[!]" counts as an error even though it contains the ready text.
        QTest::newRow("error line wins over ready text")
            << QByteArray("echo '[!] Configuration successful' >&2; exec sleep 30") << false
            << QStringList {NOT_STARTED + "|STunnel Error.|Error line: [!] Configuration successful"};
        // Only the first of the two error lines is reported.
        QTest::newRow("two error lines") << QByteArray("echo '[!] bind' >&2; echo '[!] failed' >&2; exec sleep 30")
                                         << false << QStringList {NOT_STARTED + "|STunnel Error.|Error line: [!] bind"};
        // Once ready, its lines are about the connections it carries.
        QTest::newRow("error line after the ready line")
            << QByteArray("echo 'Configuration successful'; sleep 0.5; echo '[!] connect failed' >&2; exec sleep 30")
            << true << QStringList();
        // An exit with no output gives the bare prefix, with empty reason fields.
        QTest::newRow("ends without a word") << QByteArray("exit 1") << false << QStringList {NOT_STARTED};
    }

    void endsTheStartAsTheProgramSays()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, released);
        QFETCH(QStringList, failures);
        const LogCapture log;
        const auto handler = makeHandler(443, writeScript(m_dir, "stunnel-standin", script));
        Remote remote("server.example", 1194, "tcp-client");
        QSignalSpy releasedSpy(&remote, &Remote::release);
        QSignalSpy abortedSpy(&remote, &Remote::abort);
        handler->onRemote(remote);
        // Exactly one of release or abort is awaited, for up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(releasedSpy.count() + abortedSpy.count(), 1, 10000);
        QCOMPARE(releasedSpy.count(), released ? 1 : 0);
        // What it writes later changes nothing.
        QTest::qWait(1000);
        QCOMPARE(m_connection.events, failures);
        // The handler never calls the tracker's connectionLife itself, whatever the outcome.
        QCOMPARE(m_tracker.connectionLife.calls, QStringList());
    }

    void startFailuresAreNamed_data()
    {
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<QString>("failure");
        // The pool has an address here, so the failure comes from the missing program path.
        QTest::newRow("the program is missing")
            << true << NOT_STARTED + "|Error while starting STunnel|STunnel could not be started";
        // With an empty pool, the failure is the DNS message, and no route is protected.
        QTest::newRow("no server address")
            << false << NOT_STARTED + "|STunnel can't resolve hostname. DNS request failed.|";
    }
    void startFailuresAreNamed()
    {
        QFETCH(bool, withAddress);
        QFETCH(QString, failure);
        if (!withAddress)
            m_pools.clear();
        const auto handler = makeHandler(443, m_dir.filePath("no-such-stunnel"));
        Remote remote("server.example", 1194, "tcp-client");
        QSignalSpy aborted(&remote, &Remote::abort);
        handler->onRemote(remote);
        // Checked without waiting: the abort is emitted during onRemote itself.
        QCOMPARE(aborted.count(), 1);
        QCOMPARE(m_connection.events, QStringList {failure});
        // The remote is pointed at loopback even when the start fails.
        QCOMPARE(remote.getHost(), QString("127.0.0.1"));
        QCOMPARE(m_routeCalls.callsOf("protectHost").isEmpty(), !withAddress);
    }

    // stunnel ended while the connection worked: the engine's next remote
    // query starts it again and waits for it; one that cannot be started
    // again ends the connection, named, once.
    void anEndedStunnelStartsAgainAtTheEnginesNextQuery_data()
    {
        QTest::addColumn<bool>("startsAgain");
        QTest::newRow("started again") << true;
        QTest::newRow("exits at once") << false;
    }
    void anEndedStunnelStartsAgainAtTheEnginesNextQuery()
    {
        QFETCH(bool, startsAgain);
        const QString pidFile = m_dir.filePath("stunnel.pid");
        const QString broken = m_dir.filePath("broken");
        QFile::remove(pidFile);
        QFile::remove(broken);
        // The script exits with 1 once the broken marker exists; otherwise it writes its pid and
        // execs sleep, which keeps that pid, so the pid file names the running process.
        const auto handler =
            makeHandler(443, writeScript(m_dir, "stunnel-restartable",
                                         "[ -e " + broken.toUtf8() + " ] && exit 1; echo $$ > " + pidFile.toUtf8()
                                             + "; echo 'Configuration successful'; exec sleep 30"));
        Remote first("server.example", 1194, "tcp-client");
        QSignalSpy firstReleased(&first, &Remote::release);
        handler->onRemote(first);
        QTRY_COMPARE_WITH_TIMEOUT(firstReleased.count(), 1, 10000);
        // The marker is created only after the first start succeeded, so only the restart fails.
        if (!startsAgain)
            QVERIFY(QFile(broken).open(QIODevice::WriteOnly));
        {
            const LogCapture log;
            QFile file(pidFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(::kill(pid_t(file.readAll().trimmed().toLongLong()), SIGKILL), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!LogCapture::lines().filter("STunnel ended").isEmpty(), 5000);
        }
        // An end between queries tells the connection nothing.
        QVERIFY(m_connection.events.isEmpty());

        Remote again("server.example", 1194, "tcp-client");
        QSignalSpy released(&again, &Remote::release);
        QSignalSpy aborted(&again, &Remote::abort);
        handler->onRemote(again);
        QTRY_COMPARE_WITH_TIMEOUT(released.count() + aborted.count(), 1, 10000);
        QCOMPARE(released.count(), startsAgain ? 1 : 0);
        // A failed restart is reported as local-transport-ended, not as not-started.
        QCOMPARE(m_connection.events,
                 startsAgain ? QStringList() : QStringList {"failure local-transport-ended|stunnel|"});
        // protectHost is called once per start, in both rows.
        QCOMPARE(m_routeCalls.callsOf("protectHost").size(), 2);
        handler->onOpenVpnTerminated();
    }

    // The engine ended before it asked for its remote (the helper did not
    // start it): no server was chosen, so no route is released and the
    // connection hears nothing of the transport, only of the engine's end.
    void anEngineEndedBeforeItsRemoteReleasesNothing()
    {
        const auto handler = makeHandler(443);
        // With no onRemote before termination, no route is touched and no event is sent.
        handler->onOpenVpnTerminated();
        QCOMPARE(m_routeCalls.calls, QStringList());
        QCOMPARE(m_connection.events, QStringList());
    }

    void statesCarryTheServerAddress()
    {
        m_pools.clear();
        m_pools.append(QSharedPointer<IpPoolInterface>(new StaticIpPool({QHostAddress("192.0.2.10")})));
        const auto handler =
            makeHandler(443, writeScript(m_dir, "ready", "echo 'Configuration successful'; exec sleep 30"));
        // The state line's last field is the loopback end; it never reaches the tracker as given.
        const OpenVpnGenericState state =
            OpenVpnGenericState::fromStateLine("CONNECTED", "SUCCESS", "10.8.0.2", "127.0.0.1");
        handler->onState(state);
        Remote remote("server.example", 1194, "tcp-client");
        handler->onRemote(remote);
        handler->onState(state);
        // Before onRemote that field is empty; after it, the field holds the pool's address.
        QCOMPARE(m_tracker.calls, (QStringList {"updateState CONNECTED|SUCCESS|10.8.0.2|",
                                                "updateState CONNECTED|SUCCESS|10.8.0.2|192.0.2.10"}));
    }
};

// A core application without a GUI provides the event loop that the signal spies and QTRY waits
// need.
QTEST_GUILESS_MAIN(TestSTunnelHandler)
#include "tst_stunnelhandler.moc"
