#include "Lab.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Connections to the lab's ocserv that sent something and never heard back.
int handshakesWaiting()
{
    QProcess ss;
    ss.start("ss", {"-tniH", "state", "established", "dst", QStringLiteral("%1:4443").arg(Lab::serverAddress())});
    ss.waitForFinished();
    const QStringList lines = QString::fromUtf8(ss.readAllStandardOutput()).split('\n');
    return int(std::count_if(lines.begin(), lines.end(), [](const QString &line) {
        return line.contains(QRegularExpression(" bytes_sent:[1-9]")) && !line.contains(" bytes_received:");
    }));
}

const QString USER = QStringLiteral("lab-user");
const QString PASSWORD = QStringLiteral("lab \"pass\\word\"");
const quint16 VPN_PORT = 4443;
// A server whose certificate comes from an authority the system does not trust.
const quint16 UNTRUSTED_PORT = 4447;
// A server of its own, stopped while the engine is connected.
const quint16 STOPPED_PORT = 4448;

// The client's end of the engine's two command channels, answering as the
// product does and configuring the network itself when the vpnc-script asks.
class ClientSide : public QObject
{
public:
    QString password = PASSWORD;
    int passwordAnswers = 1000; // how many password requests get an answer
    QString serverHost = Lab::serverAddress();
    quint16 serverPort = VPN_PORT;
    QStringList lines;
    QStringList scriptReasons;
    QMap<QString, QString> environment;
    QLocalSocket *command = nullptr;
    QLocalSocket *commandWrite = nullptr;

    ClientSide()
    {
        m_commandServer.listen(m_sockets.filePath("cmd_fd"));
        m_commandWriteServer.listen(m_sockets.filePath("cmd_fd_write"));
        connect(&m_commandServer, &QLocalServer::newConnection, this, [this] {
            command = m_commandServer.nextPendingConnection();
            connect(command, &QLocalSocket::readyRead, this, &ClientSide::read);
        });
        connect(&m_commandWriteServer, &QLocalServer::newConnection, this,
                [this] { commandWrite = m_commandWriteServer.nextPendingConnection(); });
    }

    static constexpr char SECRET[] = "0123456789abcdef0123456789abcdef";

    // Starts the engine as the helper does: these arguments, and the run's
    // secret as its whole environment.
    void start(QProcess &engine) const
    {
        engine.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment;
        environment.insert("VYX_CHANNEL_SECRET", SECRET);
        engine.setProcessEnvironment(environment);
        engine.start(ORVAL_OPENCONNECT_ENGINE, engineArguments());
    }

    QStringList engineArguments() const
    {
        return {QStringLiteral("https://%1:%2/").arg(serverHost).arg(serverPort),
                "--vyx-socket-cmd-fd",
                m_commandServer.fullServerName(),
                "--vyx-socket-cmd-fd-write",
                m_commandWriteServer.fullServerName(),
                "--script",
                ORVAL_VPNC_SCRIPT,
                "--no-dtls",
                "--reconnect-timeout",
                "30"};
    }

    bool seen(const QString &prefix) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); });
    }

    int count(const QString &prefix) const
    {
        return std::count_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); });
    }

    void send(QLocalSocket *socket, const QByteArray &text)
    {
        socket->write(text + "\n");
        socket->flush();
    }

private:
    void read()
    {
        m_buffer += command->readAll();
        int newline;
        while ((newline = m_buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(newline)).trimmed();
            m_buffer.remove(0, newline + 1);
            lines << line;
            handle(line);
        }
    }

    void handle(const QString &line)
    {
        const QString envPrefix = QStringLiteral(">VPNINFO_PROGRESS >VPNC_SCRIPT_ENV ");
        if (line.startsWith(">REQUEST_TO_TRUST_CERTIFICATE"))
            send(command, "no\n");
        else if (line.startsWith(">REQUEST_USERNAME"))
            send(command, USER.toUtf8() + "\n");
        else if (line.startsWith(">REQUEST_PASSWORD") && passwordAnswers-- > 0)
            send(command, password.toUtf8() + "\n");
        else if (line.startsWith(envPrefix)) {
            const QString assignment = line.mid(envPrefix.size());
            environment.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        } else if (line.startsWith(">VPNC_SCRIPT_START")) {
            runScript();
        }
    }

    void runScript()
    {
        const QString reason = environment.value("reason");
        scriptReasons << reason;
        const QString device = environment.value("TUNDEV");
        bool ok = true;
        if (reason == "connect") {
            ok = QProcess::execute("ip",
                                   {"addr", "add", environment.value("INTERNAL_IP4_ADDRESS") + "/32", "dev", device})
                     == 0
                 && QProcess::execute("ip", {"link", "set", device, "up"}) == 0
                 && QProcess::execute("ip", {"route", "add", "198.18.0.0/24", "dev", device}) == 0;
        }
        send(command, ok ? ">VPNC_SCRIPT_OK\n" : ">VPNC_SCRIPT_FAILED\n");
    }

    QTemporaryDir m_sockets;
    QLocalServer m_commandServer;
    QLocalServer m_commandWriteServer;
    QByteArray m_buffer;
};

} // namespace

// The bundled OpenConnect engine against a real ocserv across the lab.
class TestOpenConnectEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LAB_REQUIRE({"ocserv"});
        QVERIFY2(Lab::startOcserv(m_server, USER, PASSWORD, VPN_PORT), "ocserv did not start");
    }

    void cleanupTestCase() { Lab::stop(m_server); }

    void connectsCarriesTrafficAndDisconnectsCleanly()
    {
        ClientSide client;
        QProcess engine;
        client.start(engine);

        QTRY_VERIFY_WITH_TIMEOUT(client.seen(">VPNINFO_PROGRESS >DNS_UP END"), 30000);
        // Each channel opens with the secret, before anything else.
        QCOMPARE(client.lines.first(), QStringLiteral(">CHANNEL_SECRET:") + ClientSide::SECRET);
        QCOMPARE(client.commandWrite->readLine(), QByteArray(">CHANNEL_SECRET:") + ClientSide::SECRET + '\n');
        // The server's certificate names it and comes from a trusted authority: no question.
        QVERIFY(!client.seen(">REQUEST_TO_TRUST_CERTIFICATE"));
        QVERIFY(client.seen(">VPNINFO_PROGRESS CSTP connected"));
        QVERIFY(client.seen(">VPNINFO_PROGRESS Connected as 198.18.0."));
        QVERIFY(client.seen(">VPNINFO_PROGRESS >REMOTEIP " + Lab::serverAddress()));
        QVERIFY(client.seen(">VPNINFO_PROGRESS >DNS_0_UP " + Lab::serverAddress()));
        QCOMPARE(client.scriptReasons, QStringList({"pre-init", "connect"}));
        QCOMPARE(client.environment.value("VPNGATEWAY"), Lab::serverAddress());
        QVERIFY(client.environment.value("INTERNAL_IP4_ADDRESS").startsWith("198.18.0."));

        QCOMPARE(QProcess::execute("ping", {"-c", "2", "-W", "3", "198.18.0.1"}), 0);
        client.send(client.commandWrite, "s");
        QTRY_VERIFY_WITH_TIMEOUT(client.seen(">VPNINFO_PROGRESS >VYXSTATS "), 10000);
        const QString stats = client.lines.filter(">VPNINFO_PROGRESS >VYXSTATS ").last().section(' ', 2);
        QVERIFY2(stats.section(',', 0, 0).toULongLong() > 0, qPrintable(stats));

        client.send(client.commandWrite, "x");
        client.send(client.command, "");
        QTRY_VERIFY_WITH_TIMEOUT(engine.state() == QProcess::NotRunning, 20000);
        QCOMPARE(engine.exitCode(), 0);
        QCOMPARE(client.scriptReasons.last(), QStringLiteral("disconnect"));
        QVERIFY(!client.seen(">VPNINFO_PROGRESS >VYXERR"));
    }

    // "r" from the client: the engine closes its session and connects it
    // again at once, telling the client first that it is reconnecting, with
    // the script's steps before and after (the route to the server, the
    // tunnel kept); traffic crosses the tunnel again.
    void reconnectsWhenAsked()
    {
        ClientSide client;
        QProcess engine;
        client.start(engine);
        QTRY_VERIFY_WITH_TIMEOUT(client.seen(">VPNINFO_PROGRESS >DNS_UP END"), 30000);
        QCOMPARE(client.count(">VPNINFO_PROGRESS CSTP connected"), 1);

        client.send(client.commandWrite, "r");
        QTRY_VERIFY_WITH_TIMEOUT(client.count(">VPNINFO_PROGRESS CSTP connected") == 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(client.scriptReasons,
                                  QStringList({"pre-init", "connect", "attempt-reconnect", "reconnect"}), 10000);
        const int reconnecting = client.lines.indexOf(">VPNINFO_PROGRESS >RECONNECTING");
        QVERIFY(reconnecting > 0);
        QVERIFY(reconnecting < client.lines.lastIndexOf(QRegularExpression("^>VPNINFO_PROGRESS CSTP connected.*")));
        QCOMPARE(QProcess::execute("ping", {"-c", "1", "-W", "3", "198.18.0.1"}), 0);
        QCOMPARE(engine.state(), QProcess::Running);

        client.send(client.commandWrite, "x");
        client.send(client.command, "");
        QTRY_VERIFY_WITH_TIMEOUT(engine.state() == QProcess::NotRunning, 20000);
        QCOMPARE(engine.exitCode(), 0);
    }

    // A certificate the engine cannot verify: it shows its hash, asks with
    // the reason, and once told no, ends without a login.
    void refusedCertificateEndsTheRunBeforeTheLogin()
    {
        QTemporaryDir pki;
        QVERIFY(Lab::makePki(pki.path()));
        QProcess untrusted;
        const auto stop = qScopeGuard([&] { Lab::stop(untrusted); });
        QVERIFY2(Lab::startOcserv(untrusted, USER, PASSWORD, UNTRUSTED_PORT, QStringLiteral("untrusted"), pki.path()),
                 "the untrusted ocserv did not start");
        ClientSide client;
        client.serverPort = UNTRUSTED_PORT;
        QProcess engine;
        client.start(engine);
        QTRY_VERIFY_WITH_TIMEOUT(engine.state() == QProcess::NotRunning, 30000);
        QCOMPARE(engine.exitCode(), 1);
        QCOMPARE(client.lines.filter(">REQUEST_TO_TRUST_CERTIFICATE"),
                 QStringList {">REQUEST_TO_TRUST_CERTIFICATE signer not found"});
        const int question = client.lines.indexOf(">REQUEST_TO_TRUST_CERTIFICATE signer not found");
        QVERIFY(question > 0 && client.lines.at(question - 1).startsWith(">VPNINFO_PROGRESS --servercert pin-sha256:"));
        QVERIFY(!client.seen(">REQUEST_USERNAME") && !client.seen(">REQUEST_PASSWORD"));
        QVERIFY(client.scriptReasons.isEmpty());
    }

    // The server ends the session (ocserv stopped): the engine passes its
    // goodbye on in the library's words, which say why it ends, and adds no
    // words of its own.
    void serverGoodbyeIsPassedOnAlone()
    {
        QProcess server;
        const auto stop = qScopeGuard([&] { Lab::stop(server); });
        QVERIFY2(Lab::startOcserv(server, USER, PASSWORD, STOPPED_PORT, QStringLiteral("stopped")),
                 "the ocserv to stop did not start");
        ClientSide client;
        client.serverPort = STOPPED_PORT;
        QProcess engine;
        client.start(engine);
        QTRY_VERIFY_WITH_TIMEOUT(client.seen(">VPNINFO_PROGRESS >DNS_UP END"), 30000);
        Lab::stopOcserv(server);
        QTRY_VERIFY_WITH_TIMEOUT(engine.state() == QProcess::NotRunning, 30000);
        LAB_VERIFY2(client.seen(">VPNINFO_PROGRESS Received server disconnect"), client.lines.join('\n'));
        LAB_VERIFY2(!client.seen(">VPNINFO_PROGRESS >VYXERR"), client.lines.join('\n'));
        QCOMPARE(client.scriptReasons.last(), QStringLiteral("disconnect"));
    }

    void wrongPasswordIsAskedForAgain()
    {
        ClientSide client;
        client.password = QStringLiteral("wrong");
        QProcess engine;
        client.start(engine);
        QTRY_VERIFY_WITH_TIMEOUT(client.count(">REQUEST_PASSWORD") >= 2, 30000);
        client.send(client.commandWrite, "x");
        QTRY_VERIFY_WITH_TIMEOUT(engine.state() == QProcess::NotRunning, 20000);
        QVERIFY(!client.seen(">VPNINFO_PROGRESS CSTP connected"));
        QVERIFY(client.scriptReasons.isEmpty());
    }

    // The product stops the engine instead of answering a repeated request.
    void noSecretNoStart()
    {
        ClientSide client;
        QProcess engine;
        engine.setProcessChannelMode(QProcess::ForwardedChannels);
        engine.setProcessEnvironment(QProcessEnvironment());
        engine.start(ORVAL_OPENCONNECT_ENGINE, client.engineArguments());
        QVERIFY(engine.waitForFinished(10000));
        QCOMPARE(engine.exitCode(), 2);
        QVERIFY(!client.command);
    }

    void stopWhileAskedForCredentials()
    {
        ClientSide client;
        client.password = QStringLiteral("wrong");
        client.passwordAnswers = 1;
        QProcess engine;
        client.start(engine);
        QTRY_VERIFY_WITH_TIMEOUT(client.count(">REQUEST_PASSWORD") >= 2, 30000);
        client.send(client.commandWrite, "x");
        client.send(client.command, "");
        QTRY_VERIFY_WITH_TIMEOUT(engine.state() == QProcess::NotRunning, 5000);
    }

    void endsSoonAfterItsClientLeavesOrStopsIt_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("clientGone");
        // The library does not hear a cancel in a handshake the server leaves unanswered.
        QTest::newRow("in a hung handshake, its client gone") << false << true;
        QTest::newRow("in a hung handshake, stopped by its client") << false << false;
        QTest::newRow("connected, its client gone") << true << true;
        QTest::newRow("reconnecting in a hung handshake, its client gone") << true << true;
    }
    // The engine runs as root: once its client is gone (killed, or turned
    // into the clean-up run) or has stopped it to start another, nobody else
    // may end it, and it ends by itself within its stop bound of 1 s,
    // wherever it is. The margin is the engine's reading of the closed
    // channel, its exit and this test's hearing of it, a few ms each on a
    // quiet machine, tens on one at full load: well below the 500 ms by
    // which a stop bound half again as long would overrun it.
    void endsSoonAfterItsClientLeavesOrStopsIt()
    {
        QFETCH(bool, connected);
        QFETCH(bool, clientGone);
        ClientSide client;
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        if (!connected) {
            client.serverHost = silent.serverAddress().toString();
            client.serverPort = silent.serverPort();
        }
        QProcess engine;
        const auto stop = qScopeGuard([&engine] {
            engine.kill();
            engine.waitForFinished();
        });
        client.start(engine);
        const bool reconnecting = QByteArray(QTest::currentDataTag()).startsWith("reconnecting");
        const auto thaw = qScopeGuard([this] { ::kill(pid_t(m_server.processId()), SIGCONT); });
        if (connected) {
            QTRY_VERIFY_WITH_TIMEOUT(client.seen(">VPNINFO_PROGRESS >DNS_UP END"), 30000);
            if (reconnecting) {
                // The server accepts no connection: the engine's next
                // handshake waits in the system's queue of it.
                QCOMPARE(::kill(pid_t(m_server.processId()), SIGSTOP), 0);
                client.send(client.commandWrite, "r");
                QTRY_VERIFY_WITH_TIMEOUT(client.scriptReasons.contains("attempt-reconnect") && handshakesWaiting() > 0,
                                         30000);
            }
        } else {
            // Its first words of the handshake arrived, and nothing answers them.
            QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), 30000);
            QTcpSocket *handshake = silent.nextPendingConnection();
            QTRY_VERIFY_WITH_TIMEOUT(handshake->bytesAvailable() > 0, 30000);
        }
        QVERIFY(client.command && client.commandWrite);
        QElapsedTimer sinceTheEnd;
        sinceTheEnd.start();
        if (clientGone) {
            client.command->abort();
            client.commandWrite->abort();
        } else {
            client.send(client.commandWrite, "x");
        }
        QVERIFY(engine.waitForFinished(10000));
        const qint64 stopBoundMs = 1000;
        const qint64 marginMs = 250;
        QVERIFY2(sinceTheEnd.elapsed() <= stopBoundMs + marginMs,
                 qPrintable(QString("%1 ms").arg(sinceTheEnd.elapsed())));
    }

private:
    QProcess m_server;
};

QTEST_GUILESS_MAIN(TestOpenConnectEngine)
#include "tst_openconnect_engine.moc"
