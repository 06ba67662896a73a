#include "HandedChannels.h"
#include "OpenConnectTestDoubles.h"
#include "RecordingOsAbstraction.h"
#include "TestRuntimeFolder.h"

#include "backend/OpenConnectConnectionParameters.h"
#include "catalogue/OpenConnectConnectVia.h"
#include "openconnect/OpenConnectCommand.h"
#include "openconnect/OpenConnectManagementSocket.h"
#include "system/ConnectionPins.h"
#include "websvc/CredentialsStore.h"

#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Where the helper stand-in hands over the two channels it connected as the
// engine: the test plays the engine on them, their peer the stand-in's process.
class EngineHand
{
public:
    explicit EngineHand(const QString &path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0
            && (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
                || ::listen(m_fd, 4) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~EngineHand()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    EngineHand(const EngineHand &) = delete;
    EngineHand &operator=(const EngineHand &) = delete;

    bool isValid() const { return m_fd >= 0; }

    // The two connected descriptors handed next; false when none came in time.
    bool take(int &first, int &second) const
    {
        pollfd wait {m_fd, POLLIN, 0};
        if (::poll(&wait, 1, 10000) != 1)
            return false;
        const int connection = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        const bool received = connection >= 0 && HandedChannels::receive(connection, first, second);
        if (connection >= 0)
            ::close(connection);
        return received;
    }

private:
    int m_fd = -1;
};

// The test's engine: both command channels, with everything the client sent.
class EngineSide
{
public:
    QLocalSocket cmdFd;
    QLocalSocket cmdFdWrite;

    // Takes both channels the helper stand-in connected as the engine, and
    // opens each with `secret`, as the engine does.
    bool take(const EngineHand &hand, const QByteArray &secret)
    {
        int command = -1;
        int commandWrite = -1;
        if (!hand.take(command, commandWrite) || !cmdFd.setSocketDescriptor(command)
            || !cmdFdWrite.setSocketDescriptor(commandWrite))
            return false;
        open(secret);
        return true;
    }

    // Connects both channels from the test's own process, which is not the engine's.
    bool connectTo(const OpenConnectManagementSocket &socket, const QByteArray &secret)
    {
        cmdFd.connectToServer(socket.cmdFdPath());
        cmdFdWrite.connectToServer(socket.cmdFdWritePath());
        if (!cmdFd.waitForConnected(5000) || !cmdFdWrite.waitForConnected(5000))
            return false;
        open(secret);
        return true;
    }

    void send(const QByteArray &line)
    {
        cmdFd.write(line + "\n");
        cmdFd.flush();
    }

    void progress(const QByteArray &text) { send(">VPNINFO_PROGRESS " + text); }

    QByteArray received;
    QByteArray receivedWrite;

    void collect()
    {
        received += cmdFd.readAll();
        receivedWrite += cmdFdWrite.readAll();
    }

private:
    void open(const QByteArray &secret)
    {
        if (secret.isEmpty())
            return;
        const QByteArray line = OpenConnectManagementSocket::secretLine(secret) + '\n';
        cmdFd.write(line);
        cmdFdWrite.write(line);
    }
};

} // namespace

class TestOpenConnectSocket : public QObject
{
    Q_OBJECT

    // The tests' delay from the tunnel set up to CONNECTED.
    static constexpr int CONNECTED_DELAY_MS = 200;
    // The tests' grace for an engine told to stop.
    static constexpr int STOP_GRACE_MS = 500;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_engineDir.isValid());
        QVERIFY(m_runtime.isValid());
        QFile::remove(m_engineDir.filePath("hand"));
        m_hand.reset(new EngineHand(m_engineDir.filePath("hand")));
        QVERIFY(m_hand->isValid());
        qputenv("ORVAL_FAKE_ENGINE_DIR", m_engineDir.path().toUtf8());
        QSettings().setValue("config/configDir", m_dir.path());
        writeFile(m_dir.filePath("site-udp.conf"), "client\nremote vpn1.example 1194\n");
        writeFile(m_dir.filePath("openconnect.json"), R"({"default": {"port": 4443}})");
        m_handler = RecordingHandler();
        m_frontend = RecordingFrontend();
        m_os.calls.clear();
        m_os.failures.clear();
        m_pins.reset(new ConnectionPins(m_os));
        m_socket.reset(new OpenConnectManagementSocket(m_os, m_frontend, m_handler));
        m_socket->setDelays(CONNECTED_DELAY_MS, STOP_GRACE_MS);
        m_parameters.reset(new TestParameters(site(), HalvorixServerSite::UDP));
    }

    void cleanup()
    {
        endEngine(0);
        m_socket.reset();
        m_pins.reset();
        m_hand.reset();
        QFile::remove(m_engineDir.filePath("exit"));
        QFile::remove(m_engineDir.filePath("arguments"));
    }

    void fullRunReportsStatesCountsAndOneTermination()
    {
        EngineSide engine;
        startEngine(engine);

        QCOMPARE(m_handler.events.mid(0, 4),
                 QStringList({"remote vpn1.example 4443 UDP", "prepare", "started", "accepted"}));
        const QStringList arguments = readArguments();
        QCOMPARE(arguments.value(2), QStringLiteral("https://vpn1.example:4443/"));
        QCOMPARE(arguments.value(4), m_socket->cmdFdPath());
        QCOMPARE(arguments.value(5), m_socket->cmdFdWritePath());
        QCOMPARE(arguments.value(7), QStringLiteral("false"));

        // Credentials: the user name first, the stored password on the next request.
        m_handler.onPasswordRequest = [this](int) { m_socket->sendUsernamePassword("us\ter ", "pa\"ss\\"); };
        engine.send(">REQUEST_USERNAME");
        QTRY_VERIFY(engine.received.contains("user\n\n"));
        engine.send(">REQUEST_PASSWORD");
        QTRY_VERIFY(engine.received.contains("pa\"ss\\\n\n"));
        QCOMPARE(m_handler.startingWith("password"), QStringList({"password 0"}));
        QCOMPARE(CredentialsStore::getUsername(), QStringLiteral("us\ter "));

        // A certificate the engine verified: it asks nothing.
        engine.progress("--servercert pin-sha256:abc");

        for (const char *variable : {"reason=connect", "TUNDEV=tun0", "VPNGATEWAY=192.0.2.1",
                                     "INTERNAL_IP4_ADDRESS=198.18.0.2", "INTERNAL_IP4_NETMASK=255.255.255.255"})
            engine.progress(QByteArray(">VPNC_SCRIPT_ENV ") + variable);
        engine.send(">VPNC_SCRIPT_START");
        QTRY_VERIFY(engine.received.contains(">VPNC_SCRIPT_OK\n\n"));
        QCOMPARE(m_os.calls.size(), 4);

        engine.progress("CSTP Ciphersuite: (TLS1.3)-(ECDHE-SECP256R1)-(RSA-PSS-RSAE-SHA256)-(AES-256-GCM)");
        engine.progress("CSTP connected. DPD 60, Keepalive 300");
        engine.progress(">REMOTEIP 192.0.2.1");
        engine.progress("Connected as 198.18.0.2, using SSL");
        engine.progress(">DNS_UP INIT");
        engine.progress(">DNS_0_UP 192.0.2.53");
        engine.progress(">DNS_1_UP n/a");
        engine.progress(">DNS_2_UP n/a");
        engine.progress(">DNS_UP END");
        engine.progress(">VYXSTATS 1200, 3400");
        QTRY_VERIFY(m_handler.count("state CONNECTED  198.18.0.2 192.0.2.1") == 1);
        QCOMPARE(m_handler.startingWith("state"),
                 QStringList({"state CONNECTING", "state WAIT", "state AUTH", "state GET_CONFIG", "state ASSIGN_IP n/a",
                              "state ADD_ROUTES", "state CONNECTED  198.18.0.2 192.0.2.1"}));
        QVERIFY(m_handler.events.contains("cipher TLSv1.3 ECDHE-AES-256-GCM"));
        QVERIFY(m_handler.events.contains("bytes 1200 3400"));
        QCOMPARE(m_handler.count("up"), 1);
        QCOMPARE(m_handler.lastUp.getOption("foreign_option_1"), QStringLiteral("DNS 192.0.2.53"));
        QCOMPARE(m_handler.lastUp.getOption("foreign_option_2"), QString());
        QTRY_VERIFY_WITH_TIMEOUT(engine.receivedWrite.contains("s\n"), 5000);

        QSignalSpy terminated(m_socket.data(), &OpenConnectManagementSocket::onOpenConnectTerminated);
        engine.collect();
        engine.received.clear();
        m_socket->sendSigTerm();
        QTRY_VERIFY(engine.receivedWrite.endsWith("x\n"));
        QTRY_COMPARE(engine.received, QByteArray("\n\n"));
        QVERIFY(m_socket->isProcessRunning());

        // The engine closes cmd_fd first: no report until its process has ended.
        engine.cmdFd.disconnectFromServer();
        QTRY_VERIFY(m_handler.events.contains("closed"));
        QCOMPARE(m_handler.count("terminated"), 0);
        endEngine(0);
        QTRY_COMPARE(terminated.count(), 1);
        QTest::qWait(300);
        QCOMPARE(terminated.count(), 1);
        QCOMPARE(m_handler.count("terminated"), 1);
        QVERIFY(m_handler.startingWith("fatal").isEmpty());
    }

    void lastErrorIsReportedOnceAtTermination()
    {
        EngineSide engine;
        startEngine(engine);
        engine.progress("Failed to open HTTPS connection to vpn1.example");
        engine.progress("Failed to reconnect to host vpn1.example");
        engine.progress(">VYXERR The VPN connection ended unexpectedly.");
        QTRY_VERIFY(m_handler.events.contains("fatal The VPN connection ended unexpectedly."));
        endEngine(1);
        engine.cmdFd.disconnectFromServer();
        QTRY_COMPARE(m_handler.count("terminated"), 1);
        // Read as a cause, which the end's notice names in plain words; the
        // engine's summary stays its last words, no notice of the driver's.
        const QString reached("failure connection-failed ");
        QCOMPARE(m_handler.startingWith("fatal"), QStringList({"fatal The VPN connection ended unexpectedly."}));
        QCOMPARE(m_handler.startingWith("failure"), QStringList({reached}));
        QVERIFY(m_handler.events.indexOf(reached) < m_handler.events.indexOf("terminated"));
    }

    // The summary the engine ends with would hide why: the recognised cause
    // is told at once and stays the end's cause.
    void unreachableServerIsNamedAtTermination()
    {
        EngineSide engine;
        startEngine(engine);
        engine.progress("Failed to connect to 198.51.100.99:4443: No route to host");
        engine.progress("Failed to connect to host 198.51.100.99");
        engine.progress("Failed to open HTTPS connection to 198.51.100.99");
        QTRY_COMPARE(m_handler.startingWith("failure"), QStringList({"failure no-answer TCP 4443"}));
        endEngine(1);
        engine.cmdFd.disconnectFromServer();
        QTRY_COMPARE(m_handler.count("terminated"), 1);
        QCOMPARE(m_handler.startingWith("failure"), QStringList({"failure no-answer TCP 4443"}));
        QCOMPARE(m_handler.startingWith("fatal"), QStringList());
    }

    // An engine the server refuses ends at once: the client may hear of its
    // end before it has taken the engine's connections, which hold why.
    void lastWordsOfAnEngineThatEndedAtOnceAreHeard()
    {
        startRun();
        EngineSide engine;
        QVERIFY(engine.take(*m_hand, runSecret()));
        engine.progress("Failed to connect to 198.51.100.1:4444: Connection refused");
        engine.progress("Failed to open HTTPS connection to 198.51.100.1");
        QVERIFY(engine.cmdFd.waitForBytesWritten(5000) || engine.cmdFd.bytesToWrite() == 0);
        engine.cmdFd.disconnectFromServer();
        engine.cmdFdWrite.disconnectFromServer();
        // Its end comes first, before the event loop has seen its connections.
        m_socket->processFinished(1, QProcess::NormalExit);
        endEngine(1);
        QTRY_COMPARE(m_handler.count("terminated"), 1);
        QCOMPARE(m_handler.startingWith("failure"), QStringList({"failure refused TCP 4444"}));
        QVERIFY(m_handler.events.indexOf("failure refused TCP 4444") < m_handler.events.indexOf("terminated"));
        QCOMPARE(m_handler.startingWith("fatal"), QStringList());
    }

    void certificateTheEngineCouldNotVerifyIsRefused_data()
    {
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<bool>("engineSaysMore");
        QTest::addColumn<QString>("failure");
        QTest::newRow("another authority") << QByteArray("signer not found") << true << "failure certificate ";
        QTest::newRow("another server's name")
            << QByteArray("certificate does not match hostname") << true << "failure certificate ";
        QTest::newRow("expired") << QByteArray("certificate expired") << true << "failure certificate-expired ";
        QTest::newRow("no reason, nothing more said") << QByteArray() << false << "failure certificate ";
    }
    // The engine asks only about a certificate it could not verify: the
    // answer is no, the engine is stopped, and the cause stays the end's
    // (whatever summary the engine adds), with the engine's reason in the log.
    void certificateTheEngineCouldNotVerifyIsRefused()
    {
        QFETCH(QByteArray, reason);
        QFETCH(bool, engineSaysMore);
        QFETCH(QString, failure);
        EngineSide engine;
        startEngine(engine);
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Refusing the server's certificate: " + reason));
        engine.progress("--servercert pin-sha256:abc");
        engine.send(">REQUEST_TO_TRUST_CERTIFICATE " + reason);
        QTRY_VERIFY(engine.received.contains("no\n\n"));
        QTRY_VERIFY(engine.receivedWrite.endsWith("x\n"));
        QVERIFY(!engine.received.contains("yes"));
        QCOMPARE(m_handler.startingWith("failure"), QStringList {failure});
        if (engineSaysMore) {
            engine.progress("SSL connection failure: Error in the certificate.");
            engine.progress("Failed to open HTTPS connection to vpn1.example");
        }
        endEngine(1);
        engine.cmdFd.disconnectFromServer();
        QTRY_COMPARE(m_handler.count("terminated"), 1);
        QCOMPARE(m_handler.startingWith("fatal"), QStringList());
        QCOMPARE(m_handler.startingWith("failure"), QStringList {failure});
    }

    void aForgottenSessionIsLoggedIntoAgain_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("logged in again") << false;
        // The user's Disconnect while the engine ends: it ends for good.
        QTest::newRow("stopped meanwhile") << true;
    }
    // The server no longer knows the session: once asked, the engine that
    // ends is started again within the run (no end for the handlers), and
    // its login answered with the credentials the user gave, unasked.
    void aForgottenSessionIsLoggedIntoAgain()
    {
        QFETCH(bool, stopped);
        EngineSide engine;
        startEngine(engine);
        CredentialsStore::setUsernamePassword("user", "secret");
        engine.progress("CSTP connected. DPD 60, Keepalive 300");
        engine.progress("Reconnect failed");
        QTRY_COMPARE(m_handler.startingWith("failure"), QStringList {"failure reconnect-failed "});
        QVERIFY(m_socket->logInAgain());
        if (stopped)
            m_socket->sendSigTerm();
        QSignalSpy terminated(m_socket.data(), &OpenConnectManagementSocket::onOpenConnectTerminated);
        endEngine(1);
        QTRY_VERIFY(!m_socket->isProcessRunning());
        // The next engine waits for a word of its own to end.
        QFile::remove(m_engineDir.filePath("exit"));
        QFile::remove(m_engineDir.filePath("arguments"));
        engine.cmdFd.disconnectFromServer();
        engine.cmdFdWrite.disconnectFromServer();
        if (stopped) {
            QTRY_COMPARE(terminated.count(), 1);
            QCOMPARE(m_handler.count("terminated"), 1);
            QVERIFY(!QFile::exists(m_engineDir.filePath("arguments")));
            return;
        }
        EngineSide again;
        logInWithTheRunsCredentials(again);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(terminated.count(), 0);
        QCOMPARE(m_handler.count("terminated"), 0);
        QCOMPARE(m_handler.count("started"), 1);
        // The session was the engine's before: the new one has none to resume yet.
        connect(&again.cmdFdWrite, &QLocalSocket::readyRead, this, [&again] { again.collect(); });
        QVERIFY(m_socket->reconnect());
        QTRY_VERIFY(again.receivedWrite.endsWith("x\n"));
        QVERIFY(!again.receivedWrite.contains("r\n"));
    }

    void aRequestToConnectAgainBeforeTheTunnelStartsANewEngine_data()
    {
        QTest::addColumn<bool>("hangs");
        // What ends the run while the server is held: nothing, the user's
        // stop, or the holder giving up the wait.
        QTest::addColumn<QString>("end");
        QTest::newRow("the engine ends") << false << QString();
        QTest::newRow("the engine hangs") << true << QString();
        QTest::newRow("stopped while the server is held") << false << QString("stop");
        QTest::newRow("the held server's hand-out aborted") << false << QString("abort");
    }
    // Before its tunnel is up the engine has no session to resume: asked to
    // connect again, it is told to stop (and killed soon, well before a
    // stop's usual grace, if it hangs), and once it has ended the server is
    // handed out again (a handler may hold it while there is no way there),
    // the handlers told the engine is RECONNECTING,
    // and a new engine makes the attempt with the credentials the user
    // gave, the run going on; what the stopped engine says of its end is no
    // failure. The user's stop, or the hand-out aborted, while the server is
    // held ends the run, with no new engine.
    void aRequestToConnectAgainBeforeTheTunnelStartsANewEngine()
    {
        QFETCH(bool, hangs);
        QFETCH(QString, end);
        m_socket->setDelays(CONNECTED_DELAY_MS, OpenConnectManagementSocket::STOP_GRACE_MS);
        EngineSide engine;
        startEngine(engine);
        CredentialsStore::setUsernamePassword("user", "secret");
        m_handler.holdRemote = true;
        QVERIFY(m_socket->reconnect());
        QTRY_VERIFY(engine.receivedWrite.endsWith("x\n"));
        QVERIFY(!engine.receivedWrite.contains("r\n"));
        engine.progress("Failed to connect to 198.51.100.3:4443: Network is unreachable");
        engine.progress("Failed to open HTTPS connection to 198.51.100.3");
        engine.progress(">VYXERR Failed to establish the VPN connection.");
        QSignalSpy terminated(m_socket.data(), &OpenConnectManagementSocket::onOpenConnectTerminated);
        if (!hangs)
            endEngine(1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_socket->isProcessRunning(), OpenConnectManagementSocket::STOP_GRACE_MS / 2);
        // The next engine waits for a word of its own to end.
        QFile::remove(m_engineDir.filePath("exit"));
        QFile::remove(m_engineDir.filePath("arguments"));
        engine.cmdFd.disconnectFromServer();
        engine.cmdFdWrite.disconnectFromServer();
        QTRY_COMPARE(m_handler.startingWith("remote").size(), 2);
        QCOMPARE(m_handler.count("state RECONNECTING"), 1);
        QVERIFY(m_handler.heldRemote);
        QVERIFY(!QFile::exists(m_engineDir.filePath("arguments")));
        if (!end.isEmpty()) {
            if (end == QLatin1String("stop"))
                m_socket->sendSigTerm();
            else
                m_handler.heldRemote->abort();
            QTRY_COMPARE(terminated.count(), 1);
            QCOMPARE(m_handler.count("terminated"), 1);
            QTRY_VERIFY(!m_handler.heldRemote);
            QVERIFY(!QFile::exists(m_engineDir.filePath("arguments")));
            return;
        }
        m_handler.heldRemote->release();
        EngineSide again;
        logInWithTheRunsCredentials(again);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_handler.startingWith("failure"), QStringList());
        QCOMPARE(m_handler.startingWith("fatal"), QStringList());
        QCOMPARE(terminated.count(), 0);
        QCOMPARE(m_handler.count("terminated"), 0);
        QCOMPARE(m_handler.count("started"), 1);
        // No kill meant for the engine before reaches this one.
        QVERIFY(!QTest::qWaitFor([this] { return !m_socket->isProcessRunning(); },
                                 OpenConnectManagementSocket::STOP_GRACE_WITHOUT_SESSION_MS * 2));
    }

    // The engine asks again after the password was sent: the server refused
    // it. The driver stops the engine and reports the refusal once, in the
    // words the user reads, before the engine's end; it tells the user
    // nothing itself, and asks nothing more.
    void secondRequestReportsTheRefusedLoginAndStopsTheEngine()
    {
        EngineSide engine;
        startEngine(engine);
        QSignalSpy terminated(m_socket.data(), &OpenConnectManagementSocket::onOpenConnectTerminated);
        failLogin(engine);
        QTRY_VERIFY(engine.receivedWrite.endsWith("x\n"));
        const QStringList refused {"failure login-failed | Login Failed. Please try to connect again."};
        QCOMPARE(m_handler.startingWith("failure"), refused);
        QCOMPARE(m_handler.startingWith("password"), QStringList({"password 0"}));

        // Requests from the stopping engine reach nobody. It is stuck waiting
        // for an answer: the stop ends in a kill.
        engine.send(">REQUEST_PASSWORD");
        endStoppedEngine(engine);
        QTRY_COMPARE(terminated.count(), 1);
        QTest::qWait(200);
        QCOMPARE(m_handler.startingWith("failure"), refused);
        QCOMPARE(m_handler.startingWith("password"), QStringList({"password 0"}));
        QCOMPARE(m_handler.count("terminated"), 1);
        QVERIFY(m_handler.events.indexOf(refused.first()) < m_handler.events.indexOf("terminated"));
        QCOMPARE(m_frontend.errors, QStringList());
    }

    void credentialsOfAnEarlierRunAreNeverSent()
    {
        EngineSide first;
        startEngine(first);
        m_socket->sendUsernamePassword("olduser", "oldpass"); // nothing was asked yet: kept
        endEngine(0);
        first.cmdFd.disconnectFromServer();
        QTRY_COMPARE(m_handler.count("terminated"), 1);
        QFile::remove(m_engineDir.filePath("exit"));

        EngineSide second;
        startEngine(second);
        second.send(">REQUEST_USERNAME");
        QTRY_COMPARE(m_handler.count("password 0"), 1);
        QTest::qWait(100);
        second.collect();
        QVERIFY(!second.received.contains("olduser"));
    }

    void passwordFirstRaisesOneAndKeepsTheUserName()
    {
        EngineSide engine;
        startEngine(engine);
        engine.send(">REQUEST_PASSWORD");
        QTRY_COMPARE(m_handler.count("password 1"), 1);
        m_socket->sendUsernamePassword("user", "secret");
        QTRY_VERIFY(engine.received.contains("secret\n\n"));
        QTest::qWait(100);
        engine.collect();
        QVERIFY(!engine.received.contains("user"));
    }

    // During the run, a connection of any process but the engine's is turned
    // away at once, even one that opens with the run's secret; the engine's
    // own are served. The secret reaches the helper on its standard input
    // after the authentication lines, never among its arguments.
    void aConnectionOfAnotherProcessIsRefused()
    {
        startRun();
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromLatin1(runSecret())).hasMatch());
        QVERIFY(!readArguments().join('\n').contains(QString::fromLatin1(runSecret())));
        EngineSide other;
        QVERIFY(other.connectTo(*m_socket, runSecret()));
        other.send(">REQUEST_PASSWORD");
        QTRY_COMPARE(other.cmdFd.state(), QLocalSocket::UnconnectedState);
        QTRY_COMPARE(other.cmdFdWrite.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(m_handler.count("accepted"), 0);

        EngineSide engine;
        QVERIFY(engine.take(*m_hand, runSecret()));
        QTRY_COMPARE(m_handler.count("accepted"), 1);
        engine.send(">REQUEST_PASSWORD");
        QTRY_COMPARE(m_handler.count("password 1"), 1);
        QCOMPARE(other.cmdFd.readAll() + other.cmdFdWrite.readAll(), QByteArray());
    }

    // What the engine's own channel sends before the run's secret never
    // reaches the client: a wrong secret is no secret.
    void theEnginesChannelIsHeardFromItsSecretOn()
    {
        startRun();
        EngineSide engine;
        QVERIFY(engine.take(*m_hand, QByteArray()));
        engine.send(">REQUEST_PASSWORD");
        engine.send(OpenConnectManagementSocket::secretLine("fedcba9876543210fedcba9876543210"));
        QTest::qWait(100);
        QCOMPARE(m_handler.count("accepted"), 0);
        engine.send(OpenConnectManagementSocket::secretLine(runSecret()));
        QTRY_COMPARE(m_handler.count("accepted"), 1);
        QVERIFY(m_handler.startingWith("password").isEmpty());
    }

    void onlyTheEngineOfTheCurrentRunIsAccepted()
    {
        QLocalSocket early;
        early.connectToServer(m_socket->cmdFdPath());
        QVERIFY(early.waitForConnected(5000));
        QTRY_COMPARE(early.state(), QLocalSocket::UnconnectedState);

        EngineSide engine;
        startEngine(engine);
        QLocalSocket intruder;
        intruder.connectToServer(m_socket->cmdFdPath());
        QVERIFY(intruder.waitForConnected(5000));
        intruder.write(">REQUEST_USERNAME\n");
        QTRY_COMPARE(intruder.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(m_handler.count("accepted"), 1);
        QCOMPARE(m_handler.count("closed"), 0);
        QCOMPARE(m_handler.count("password 0"), 0);
    }

    void failedVpncScriptAnswersFailedAndStops()
    {
        EngineSide engine;
        startEngine(engine);
        m_os.failures.insert("setIPv4AddressAndGateway", {"Error", "helper failed"});
        for (const char *variable : {"reason=connect", "TUNDEV=tun0", "VPNGATEWAY=192.0.2.1",
                                     "INTERNAL_IP4_ADDRESS=198.18.0.2", "INTERNAL_IP4_NETMASK=255.255.255.255"})
            engine.progress(QByteArray(">VPNC_SCRIPT_ENV ") + variable);
        engine.send(">VPNC_SCRIPT_START");
        QTRY_VERIFY(engine.received.contains(">VPNC_SCRIPT_FAILED\n\n"));
        QTRY_VERIFY(engine.receivedWrite.endsWith("x\n"));
        QCOMPARE(m_frontend.errors.size(), 1);
    }

    // "r" on cmd_fd_write asks the engine whose tunnel is up to connect
    // again, the handlers told why first; an engine told to stop reads no
    // more commands, and without one nothing is sent.
    void reconnectRequest()
    {
        QVERIFY(!m_socket->reconnect());
        QVERIFY(m_handler.events.isEmpty());
        EngineSide engine;
        startEngine(engine);
        engine.progress("CSTP connected. DPD 60, Keepalive 300");
        QTRY_COMPARE(m_handler.count("state ADD_ROUTES"), 1);
        const QStringList before = m_handler.events;
        QVERIFY(m_socket->reconnect());
        QTRY_COMPARE(engine.receivedWrite, QByteArray("r\n"));
        // The handlers hear nothing of it: whoever asked tells the connection's life.
        QCOMPARE(m_handler.events, before);
        m_socket->sendSigTerm();
        QVERIFY(!m_socket->reconnect());
        m_socket->statusRequest();
        QTRY_COMPARE(engine.receivedWrite, QByteArray("r\nx\ns\n"));
    }

    void aStopRunsNothingElseOnItsWay_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("the user's stop") << "stop";
        // Before the tunnel: the engine is stopped to start again.
        QTest::newRow("the stop of a restart") << "restart";
    }
    // The stop returns without running what waits in the event loop: its
    // caller may be inside a slot of an object that such work would delete.
    void aStopRunsNothingElseOnItsWay()
    {
        QFETCH(QString, way);
        EngineSide engine;
        startEngine(engine);
        bool ranMeanwhile = false;
        QTimer::singleShot(0, this, [&ranMeanwhile] { ranMeanwhile = true; });
        if (way == QLatin1String("stop"))
            m_socket->sendSigTerm();
        else
            QVERIFY(m_socket->reconnect());
        QVERIFY(!ranMeanwhile);
        QTRY_VERIFY(engine.receivedWrite.endsWith("x\n"));
        QVERIFY(ranMeanwhile);
    }

    // The engine's connection goes down before the client showed it
    // CONNECTED: the state waits for the tunnel to be set up again, and
    // shows CONNECTED only the delay after that.
    void aReconnectionHoldsBackConnected()
    {
        EngineSide engine;
        startEngine(engine);
        engine.progress("CSTP connected. DPD 60, Keepalive 300");
        engine.progress("Connected as 198.18.0.2, using SSL");
        engine.progress(">RECONNECTING");
        QTRY_COMPARE(m_handler.count("state RECONNECTING"), 1);
        QTest::qWait(3 * CONNECTED_DELAY_MS);
        QCOMPARE(m_handler.startingWith("state CONNECTED"), QStringList());
        engine.progress("CSTP connected. DPD 60, Keepalive 300");
        QTRY_COMPARE(m_handler.startingWith("state CONNECTED"), QStringList {"state CONNECTED  198.18.0.2 n/a"});
    }

    void proxyIsRefusedInsteadOfIgnored()
    {
        QSignalSpy terminated(m_socket.data(), &OpenConnectManagementSocket::onOpenConnectTerminated);
        m_handler.onPrepare = [](AbstractVpnCommand &command) { command.setSocks5Proxy("127.0.0.1", "1080"); };
        m_socket->startVPN(m_parameters, *m_pins);
        QTRY_COMPARE(terminated.count(), 1);
        QVERIFY(!m_socket->isProcessRunning());
        QVERIFY(!m_handler.events.contains("started"));
        // A failed start is the whole end of a run that never had an engine.
        QCOMPARE(m_handler.count("failedToStart"), 1);
        QCOMPARE(m_handler.count("terminated"), 0);
        // Its cause, which the end of the start names; no notice of the driver's.
        QCOMPARE(m_handler.startingWith("failure"), QStringList {"failure proxy-unsupported "});
        QVERIFY(m_frontend.errors.isEmpty());
        QTest::qWait(200);
        QVERIFY(!QFile::exists(m_engineDir.filePath("arguments")));
    }

    void proxyTransportIsRefused()
    {
        QSignalSpy terminated(m_socket.data(), &OpenConnectManagementSocket::onOpenConnectTerminated);
        m_socket->startVPN(
            QSharedPointer<ConnectionParameters>(new OpenConnectConnectionParameters(
                site(), OpenConnectConnectVia::TCP_WITH_CUSTOM_PROXY(), Settings::IksSettings(), true, true)),
            *m_pins);
        QTRY_COMPARE(terminated.count(), 1);
        QVERIFY(!m_handler.events.contains("started"));
        QCOMPARE(m_handler.startingWith("failure"), QStringList {"failure proxy-unsupported "});
        QVERIFY(m_frontend.errors.isEmpty());
    }

    void messageTable_data()
    {
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("dns end without init") << QByteArrayList {">VPNINFO_PROGRESS >DNS_UP END"} << QStringList();
        QTest::newRow("connecting")
            << QByteArrayList {">VPNINFO_PROGRESS Connected to HTTPS on vpn1 with ciphersuite x"}
            << QStringList {"state CONNECTING"};
        QTest::newRow("reconnecting") << QByteArrayList {">VPNINFO_PROGRESS >RECONNECTING"}
                                      << QStringList {"state RECONNECTING"};
        QTest::newRow("stats missing field") << QByteArrayList {">VPNINFO_PROGRESS >VYXSTATS 12"} << QStringList();
        QTest::newRow("stats not a number")
            << QByteArrayList {">VPNINFO_PROGRESS >VYXSTATS x,34"} << QStringList {"bytes 0 34"};
        QTest::newRow("unknown lines") << QByteArrayList {"", ">SOMETHING", ">VPNINFO_PROGRESS whatever"}
                                       << QStringList();
        QTest::newRow("short cipher suite")
            << QByteArrayList {">VPNINFO_PROGRESS CSTP Ciphersuite: (TLS1.2)"} << QStringList();
        // The server ended the session: its end, not the engine's failure.
        QTest::newRow("the server's goodbye") << QByteArrayList {">VPNINFO_PROGRESS Received server disconnect"}
                                              << QStringList {"failure server-pushed-halt "};
        QTest::newRow("the server's goodbye with its reason")
            << QByteArrayList {">VPNINFO_PROGRESS Received server disconnect: 00 'Server shutdown'"}
            << QStringList {"failure server-pushed-halt "};
    }

    void messageTable()
    {
        QFETCH(QByteArrayList, lines);
        QFETCH(QStringList, events);
        for (const QByteArray &line : lines)
            m_socket->handleMessageFromOpenConnectCmdFdSocket(line);
        QCOMPARE(m_handler.events, events);
    }

private:
    HalvorixServerSite site() const
    {
        return HalvorixServerSite("USA", "Dallas", "site-udp.conf", "site-tcp.conf", false, false, QDir(m_dir.path()),
                                  {}, QHostAddress(), GeoLocation(), QString(), 0);
    }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Whether the client writes on the engine's write channel (a status
    // request, taken back from what the engine received).
    bool writeChannelIsTaken(EngineSide &engine)
    {
        m_socket->sendCommandToCmdFdWriteSocket("s");
        if (!engine.cmdFdWrite.waitForReadyRead(50))
            return false;
        engine.cmdFdWrite.readAll();
        return true;
    }

    // The secret the helper stand-in read for the latest start.
    QByteArray runSecret() const
    {
        QFile file(m_engineDir.filePath("secret"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts a run and waits until the helper stand-in has read its input;
    // what an earlier run left is removed first.
    void startRun()
    {
        QFile::remove(m_engineDir.filePath("arguments"));
        QFile::remove(m_engineDir.filePath("secret"));
        m_socket->startVPN(m_parameters, *m_pins);
        QTRY_VERIFY(QFile::exists(m_engineDir.filePath("arguments")));
    }

    void startEngine(EngineSide &engine)
    {
        startRun();
        QVERIFY(engine.take(*m_hand, runSecret()));
        QTRY_VERIFY(m_handler.events.contains("accepted"));
        // The write channel too: a channel is taken once it has shown the secret.
        QTRY_VERIFY(writeChannelIsTaken(engine));
        connect(&engine.cmdFd, &QLocalSocket::readyRead, this, [&engine] { engine.collect(); });
        connect(&engine.cmdFdWrite, &QLocalSocket::readyRead, this, [&engine] { engine.collect(); });
    }

    // The run's next engine takes the channels and is given the credentials
    // the run holds, without asking the user again.
    void logInWithTheRunsCredentials(EngineSide &engine)
    {
        QTRY_VERIFY(QFile::exists(m_engineDir.filePath("arguments")));
        QVERIFY(engine.take(*m_hand, runSecret()));
        QTRY_COMPARE(m_handler.count("accepted"), 2);
        connect(&engine.cmdFd, &QLocalSocket::readyRead, this, [&engine] { engine.collect(); });
        engine.send(">REQUEST_USERNAME");
        QTRY_VERIFY(engine.received.contains("user\n\n"));
        engine.send(">REQUEST_PASSWORD");
        QTRY_VERIFY(engine.received.contains("secret\n\n"));
        QCOMPARE(m_handler.startingWith("password"), QStringList());
    }

    // A password sent and asked for again: the server refused it.
    void failLogin(EngineSide &engine)
    {
        m_handler.onPasswordRequest = [this](int) { m_socket->sendUsernamePassword("user", "wrong"); };
        engine.send(">REQUEST_USERNAME");
        engine.send(">REQUEST_PASSWORD");
        QTRY_VERIFY(engine.received.contains("wrong\n\n"));
        engine.send(">REQUEST_PASSWORD");
    }

    // The engine told to stop after a failed login waits for an answer: it
    // is killed, and its channel closes.
    void endStoppedEngine(EngineSide &engine)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!m_socket->isProcessRunning(), 5000);
        engine.cmdFd.disconnectFromServer();
    }

    QStringList readArguments() const
    {
        QFile file(m_engineDir.filePath("arguments"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n');
    }

    void endEngine(int code)
    {
        QFile file(m_engineDir.filePath("exit"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::number(code));
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_engineDir;
    TestRuntimeFolder m_runtime;
    QScopedPointer<EngineHand> m_hand;
    RecordingOsAbstraction m_os;
    // The pins of each test's connection.
    QScopedPointer<ConnectionPins> m_pins;
    RecordingFrontend m_frontend;
    RecordingHandler m_handler;
    QScopedPointer<OpenConnectManagementSocket> m_socket;
    QSharedPointer<ConnectionParameters> m_parameters;
};

QTEST_MAIN(TestOpenConnectSocket)
#include "tst_openconnect_socket.moc"
