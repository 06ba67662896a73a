#include "../backend/FakeConnectionParameters.h"
#include "InstalledEngine.h"
#include "Lab.h"
#include "RecordingLifeCycleHandler.h"
#include "RecordingOsAbstraction.h"
#include "TestRuntimeFolder.h"

#include "openvpn/ManagementSocket.h"
#include "system/ConnectionPins.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {
// The engine's replies to the client's commands, as the socket logs them.
QStringList engineReplies;
// The empty lines the client sent to end the engine's wait after a remote answer.
int wakes = 0;
QtMessageHandler previousHandler = nullptr;

void captureReplies(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const int at = message.indexOf(QLatin1String("unhandled message: "));
    if (at >= 0)
        engineReplies << message.mid(at + 19);
    if (message.contains(QLatin1String("RemoteWaitWake: an empty line")))
        ++wakes;
    previousHandler(type, context, message);
}

// The engine's replies and wakes counted from now until this ends, even
// when a check ends the test first.
class CapturedReplies
{
public:
    CapturedReplies()
    {
        engineReplies.clear();
        wakes = 0;
        previousHandler = qInstallMessageHandler(captureReplies);
    }
    ~CapturedReplies() { qInstallMessageHandler(previousHandler); }
    CapturedReplies(const CapturedReplies &) = delete;
    CapturedReplies &operator=(const CapturedReplies &) = delete;
};

// One engine under the management socket, installed with `arguments`, with
// what the client side records of it.
struct EngineRun
{
    explicit EngineRun(const std::function<QStringList(const QString &)> &arguments)
        : engine(arguments)
    {
    }

    void start() { socket.startVPN(QSharedPointer<ConnectionParameters>(new FakeConnectionParameters()), pins); }

    const InstalledEngine engine;
    RecordingOsAbstraction os;
    ConnectionPins pins {os};
    RecordingLifeCycleHandler handler;
    ManagementSocket socket {os, handler};
    QSignalSpy terminated {&socket, &ManagementSocket::onOpenVpnTerminated};
};
} // namespace

// A real OpenVPN server in the lab's server namespace and a real engine on
// the client side, driven by the management socket from hold to CONNECTED
// and back to its end.
class TestManagementSocketLab : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pki;
    TestRuntimeFolder m_runtime;
    QProcess m_server;
    OpenVpnServerOptions m_options;

    // The engine's management client options for its socket, as the helper
    // gives them, `extra` after them.
    std::function<QStringList(const QString &)> engineArguments(const QStringList &extra = QStringList()) const
    {
        return [this, extra](const QString &socket) {
            return Lab::openVpnClientArguments(m_pki.path(), m_options) + Lab::managementArguments(socket)
                   + QStringList {"--auth-user-pass", "--auth-retry", "interact", "--auth-nocache",
                                  "--management-up-down"}
                   + extra;
        };
    }

private slots:
    void initTestCase()
    {
        LAB_REQUIRE({"openvpn"});
        QVERIFY(m_pki.isValid() && m_runtime.isValid());
        QVERIFY(Lab::makePki(m_pki.path()));
        m_options.network = "10.99.0.0";
        m_options.user = "alice";
        m_options.password = "s3cret \"x\"";
        m_options.pushes = QStringList {"dhcp-option DNS 10.99.0.1", "route 192.0.2.0 255.255.255.0"};
        QVERIFY(Lab::startOpenVpnServer(m_server, m_pki.path(), m_options));
    }

    void cleanupTestCase() { Lab::stop(m_server); }

    void connectsAsksAgainAfterAWrongPasswordAndStopsOnce()
    {
        EngineRun run(engineArguments());
        const CapturedReplies captured;
        run.handler.passwordAction = [&] {
            const bool first = run.handler.events.filter("password").size() == 1;
            run.socket.sendUsernamePassword("alice", first ? "wrong" : "s3cret \"x\"");
        };
        run.handler.remoteAction = [](Remote &remote) { remote.setPort(1194); };
        run.start();
        QTRY_VERIFY_WITH_TIMEOUT(run.handler.reached(OpenVpnState::CONNECTED), 60000);
        QCOMPARE(run.handler.events.filter("password"), (QStringList {"password 0", "password 1"}));
        QVERIFY(run.handler.events.contains("hold 0"));
        QVERIFY(!run.handler.events.filter(QRegularExpression("^remote ")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(run.handler.events.contains("up"), 10000);
        const PushedOptions up = run.handler.upDownOptions.first();
        QCOMPARE(up.getDnsServers(), QStringList {"10.99.0.1"});
        QVERIFY(up.getOption("route_network_1") == "192.0.2.0");
        QVERIFY(!run.handler.events.filter("control TLSv1.").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!run.handler.events.filter("bytecount").isEmpty(), 10000);

        run.socket.sendSigTerm();
        QTRY_COMPARE_WITH_TIMEOUT(run.terminated.count(), 1, 20000);
        QTest::qWait(300);
        QCOMPARE(run.terminated.count(), 1);
        QCOMPARE(run.handler.events.filter("terminated").size(), 1);
        QVERIFY(run.handler.events.contains("closed"));
        QVERIFY(!run.socket.isProcessRunning());

        // The engine took every command the client sent, in the order sent.
        LAB_VERIFY2(engineReplies.filter("ERROR").isEmpty(), engineReplies.join('\n'));
        const QStringList expected {"SUCCESS: real-time echo notification set to ON",
                                    "SUCCESS: real-time state notification set to ON",
                                    "SUCCESS: bytecount interval changed",
                                    "SUCCESS: real-time log notification set to ON",
                                    "SUCCESS: verb level changed",
                                    "SUCCESS: hold release succeeded",
                                    "SUCCESS: 'Auth' username entered, but not yet verified",
                                    "SUCCESS: 'Auth' password entered, but not yet verified",
                                    "SUCCESS: remote command succeeded"};
        QStringList seen = engineReplies.filter("SUCCESS:");
        seen.removeDuplicates();
        for (const QString &reply : expected)
            LAB_VERIFY2(seen.contains(reply), reply + " missing in:\n" + seen.join('\n'));
        QCOMPARE(seen.mid(0, 6), expected.mid(0, 6));
    }

    void remoteRedirectedToAPortNobodyAnswersEndsTheRunOnce()
    {
        EngineRun run(engineArguments());
        // The engine follows "remote MOD" to a closed port, gives up and exits.
        run.handler.remoteAction = [](Remote &remote) { remote.setPort(1195); };
        run.handler.passwordAction = [&] { run.socket.sendUsernamePassword("alice", "s3cret \"x\""); };
        run.start();
        QTRY_COMPARE_WITH_TIMEOUT(run.terminated.count(), 1, 60000);
        QTest::qWait(300);
        QCOMPARE(run.terminated.count(), 1);
        QVERIFY(!run.handler.reached(OpenVpnState::CONNECTED));
        QVERIFY(!run.socket.isProcessRunning());
    }

    // Each attempt asks for its remote again; after each answer the client
    // sends empty lines to end the engine's idle wait. None of it changes the
    // engine: it asks the same question every time, goes where each answer
    // sends it, and replies to every command once and to nothing else.
    void everyAttemptsRemoteQuestionLeavesTheEngineAsItWas()
    {
        EngineRun run(engineArguments({"--connect-retry-max", "2"}));
        const CapturedReplies captured;
        // Nobody answers there: every attempt fails and the engine asks again.
        run.handler.remoteAction = [](Remote &remote) { remote.setPort(1195); };
        run.handler.passwordAction = [&] { run.socket.sendUsernamePassword("alice", "s3cret \"x\""); };
        run.start();
        QTRY_COMPARE_WITH_TIMEOUT(run.terminated.count(), 1, 60000);

        const QString question = QStringLiteral("remote %1 1194 tcp-client").arg(Lab::serverAddress());
        QCOMPARE(run.handler.events.filter(QRegularExpression("^remote ")),
                 (QStringList {question, question, question}));
        // The third answer is followed by the engine's end: its attempts are spent.
        const QString refused = QStringLiteral("failure refused|TCP 1195|");
        QCOMPARE(run.handler.events.filter("failure "), (QStringList {refused, refused}));
        QVERIFY2(wakes > 0, "no empty line reached the engine");

        QStringList expected {"SUCCESS: real-time echo notification set to ON",
                              "SUCCESS: real-time state notification set to ON", "SUCCESS: bytecount interval changed",
                              "SUCCESS: real-time log notification set to ON", "SUCCESS: verb level changed"};
        for (const QString &event : run.handler.events) {
            if (event.startsWith("hold "))
                expected << "SUCCESS: hold release succeeded";
            else if (event.startsWith("password "))
                expected << "SUCCESS: 'Auth' username entered, but not yet verified"
                         << "SUCCESS: 'Auth' password entered, but not yet verified";
            else if (event.startsWith("remote "))
                expected << "SUCCESS: remote command succeeded";
        }
        // All but notifications and the history lists that "on all" asked for.
        QStringList replies = engineReplies.filter(QRegularExpression("^(?!>|[0-9]+,|END$)"));
        replies.sort();
        expected.sort();
        QCOMPARE(replies, expected);
    }
};

QTEST_GUILESS_MAIN(TestManagementSocketLab)
#include "tst_managementsocket_lab.moc"
