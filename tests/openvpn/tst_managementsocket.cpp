/*
 * Checks ManagementSocket by playing the OpenVPN engine's side of its management channel, then
 * reading what the client wrote back and what a RecordingLifeCycleHandler recorded. Before each
 * test, init() installs a simulator starter. When a run starts, that starter keeps the run's
 * secret in m_secret and returns m_engineProcess, the process the gate must take for the engine.
 * connectEngine starts a run, connects a FakeEngine that shows the secret, and waits for
 * "accepted". It then clears what the fake received, so later checks see only commands sent after
 * acceptance. Handler actions keep or give up hold and remote locks to control when answers go
 * out.
 */
#include "../backend/FakeConnectionParameters.h"
#include "ClientMemory.h"
#include "LogCapture.h"
#include "RecordingLifeCycleHandler.h"
#include "TestRuntimeFolder.h"

#include "core/Hold.h"
#include "core/HoldLock.h"
#include "core/RemoteLock.h"
#include "openvpn/EngineGate.h"
#include "openvpn/ManagementSocket.h"
#include "openvpn/OpenVpnCommand.h"
#include "openvpn/RemoteWaitWake.h"
#include "system/ConnectionPins.h"
#include "system/EngineProcess.h"

#include "RecordingOsAbstraction.h"
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <QElapsedTimer>
#include <QtTest>

#include <unistd.h>

// What the engine sends first on its management connection.
const QByteArray BANNER = ">INFO:OpenVPN Management Interface Version 5 -- type 'help' for more info";

// The engine's side of the management interface, played by the test's own
// process. With a secret it greets, then lists the secret, as the engine
// lists its echo history.
class FakeEngine
{
public:
    // Connects at once. Only when given a non-empty secret does it wait up to 5000 ms for the
    // connection and then send the banner and one listed echo line carrying that secret. A fake
    // made without a secret writes nothing until the test itself sends.
    explicit FakeEngine(const QString &path, const QByteArray &secret = QByteArray())
    {
        socket.connectToServer(path);
        // If the connection is not made within 5000 ms, nothing is sent, and the run then never
        // records "accepted".
        if (!secret.isEmpty() && socket.waitForConnected(5000))
            sendLines({BANNER, "1796996713," + secret});
    }

    // flush writes the buffered bytes now instead of on the next event-loop turn, so a following
    // qWait or QTRY starts with them already sent.
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    // Each line gets exactly one '\n'. A line that already holds '\n', such as the secret followed
    // by "\nEND", reaches the client as several lines.
    void sendLines(const QList<QByteArray> &lines)
    {
        for (const QByteArray &line : lines)
            send(line + '\n');
    }
    // Every command line the client wrote so far.
    QStringList commands()
    {
        // readAll returns only bytes not read before, so received keeps the whole history across
        // calls; connectEngine clears it to start counting after acceptance.
        received += socket.readAll();
        // The split's last piece is what follows the final '\n': empty when the data ends in a
        // newline, or a half-written line. For example "a\nb\n" gives a, b, "" and "a\nb" gives a,
        // b.
        QStringList lines = QString::fromUtf8(received).split('\n');
        // Dropping that last piece keeps only whole lines; "a\nb" yields just a, the b staying in
        // received for a later call. An empty received splits to one empty piece, so the result is
        // an empty list.
        lines.removeLast();
        return lines;
    }

    // Public so tests can wait on its state and disconnect it to end the engine's side.
    QLocalSocket socket;
    // Raw bytes of every command the client wrote; only connectEngine clears them.
    QByteArray received;
};

// Each private slot is one QtTest case: initTestCase runs once, init before every case, and a
// slot's _data twin feeds it one row per named run.
class TestManagementSocket : public QObject
{
    Q_OBJECT

private:
    // What the client sends on the engine's first hold.
    static const QStringList SETUP;
    // The question for the secret, the first line every connection hears.
    static const QString QUESTION;

    // Every ManagementSocket under test is built on this recording abstraction, the same one
    // m_pins pins through.
    OsAbstraction &os() { return m_recordingOs; }
    // Each call passes fresh FakeConnectionParameters. Through the starter set in init, this also
    // replaces m_secret with the new run's secret, which eachRunHasANewSecret relies on.
    void startRun(ManagementSocket &socket)
    {
        socket.startVPN(QSharedPointer<ConnectionParameters>(new FakeConnectionParameters()), m_pins);
    }
    // Starts a run whose engine is the returned fake, connected and accepted.
    QSharedPointer<FakeEngine> connectEngine(ManagementSocket &socket, RecordingLifeCycleHandler &handler)
    {
        // Starts a new run, so a second call on the same socket makes a new run with a new secret,
        // as theEngineOfANewRunReplacesTheOldConnectionSilently uses.
        startRun(socket);
        // The fake connects to the socket's current server path and shows the secret just captured
        // from the starter.
        auto engine = QSharedPointer<FakeEngine>::create(socket.serverPath(), m_secret);
        // QTRY macros end their failure with a bare return, which cannot compile in a function
        // returning a pointer. Inside this void lambda a failure ends only the lambda; QtTest
        // still records it while the caller carries on.
        [&] {
            QTRY_VERIFY(handler.events.contains("accepted"));
            // Before the secret is accepted, the question is the only line the client writes.
            QTRY_COMPARE(engine->commands(), QStringList {QUESTION});
        }();
        // Later commands() calls then list only what the client sent after acceptance.
        engine->received.clear();
        return engine;
    }

    // What the engine's lines caused, after the connection was accepted.
    static QStringList afterAccept(const RecordingLifeCycleHandler &handler)
    {
        // indexOf gives -1 when "accepted" is absent, so mid(0) returns every event. With events
        // "prepare", "started", "accepted", "hold 0", it returns just "hold 0".
        return handler.events.mid(handler.events.indexOf("accepted") + 1);
    }

    // The channel sockets' folder.
    TestRuntimeFolder m_runtime;
    // Records what the code under test asks of the OS instead of doing it.
    RecordingOsAbstraction m_recordingOs;
    // What the runs pin (the OpenVPN driver itself pins nothing).
    ConnectionPins m_pins {m_recordingOs};
    // The secret of the latest run, as the helper would hand it to the engine.
    QByteArray m_secret;
    // The process a run's engine is, as the kernel names a connection's
    // peer: by default this very process, which plays the engine.
    qint64 m_engineProcess = 0;

private slots:
    // Runs once, before any case.
    void initTestCase()
    {
        // Every channel socket lives in this folder, so nothing can run without it.
        QVERIFY(m_runtime.isValid());
        // A run starts nothing but the fake engine of the test.
        qputenv("WITH_OPENVPN_SIMULATOR", "TRUE");
    }

    // Each test starts from the starter that starts nothing, also after a
    // test that set its own one failed half-way.
    void init()
    {
        // Resets the engine's process to this one each time, since
        // aConnectionOfAnotherProcessIsRefused sets it to the parent's.
        m_engineProcess = QCoreApplication::applicationPid();
        // The starter ignores the EngineProcess and the string it is given. It reads
        // m_engineProcess when called, so a test that changes it before startRun has its value
        // used.
        OpenVpnCommand::setSimulatorStarter([this](EngineProcess &, const QString &, const QByteArray &secret) {
            m_secret = secret;
            return m_engineProcess;
        });
    }

    // One row keeps the channel in the test's runtime folder; the other nests it in a subfolder
    // named to make a long path.
    void theChannelIsInThePrivateFolder_data()
    {
        QTest::addColumn<QString>("folder");
        // An empty name keeps the folder at the test's own runtime folder.
        QTest::newRow("short folder") << QString();
        // Its sockets' paths are longer than a local socket's address may be.
        QTest::newRow("folder of 150 bytes") << QString(150 - m_runtime.path().size() - 1, 'r');
    }
    // The channel is a socket in the user's private folder, which no other
    // user's process can reach, whatever the folder's length, and goes with
    // its ManagementSocket: a run's Quit leaves none behind.
    void theChannelIsInThePrivateFolder()
    {
        QFETCH(QString, folder);
        // filePath joins the row's name onto the test's runtime folder.
        const QString runtime = QDir(m_runtime.path()).filePath(folder);
        // mkpath creates any missing parents and succeeds if the folder already exists.
        QVERIFY(QDir().mkpath(runtime));
        // Owner read, write and execute only, so only this user can enter the folder.
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // ManagementSocket places its channel under XDG_RUNTIME_DIR, as the check on absolutePath
        // below confirms.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        // The guard restores the test's own folder even when a check returns early, so no later
        // case inherits the long folder.
        const auto usualFolder =
            qScopeGuard([this] { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())); });
        // The handler only records; nothing in this case starts a run.
        RecordingLifeCycleHandler handler;
        QString path;
        {
            ManagementSocket socket(os(), handler);
            path = socket.serverPath();
            // cleanPath removes any trailing or doubled separators, so the comparison sees the
            // same folder however filePath joined it.
            QCOMPARE(QFileInfo(path).absolutePath(), QDir::cleanPath(runtime));
            QVERIFY(QFileInfo::exists(path));
        }
        // The channel's file is gone once its ManagementSocket is destroyed.
        QVERIFY(!QFileInfo::exists(path));
    }

    // Every false row breaks exactly one condition of the true "time,secret" form.
    void showsSecret_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("shows");
        // 32 lowercase hex characters, the form eachRunHasANewSecret checks a run's secret has.
        const QByteArray secret = "0123456789abcdef0123456789abcdef";
        // The form the engine uses when it lists its echo history.
        QTest::newRow("listed history") << "1796996713," + secret << true;
        // The same pair as a real-time notice, after the ">ECHO:" prefix.
        QTest::newRow("real-time notice") << ">ECHO:1796996713," + secret << true;
        // The secret without a leading time and comma.
        QTest::newRow("the secret alone") << secret << false;
        // A comma with no time before it.
        QTest::newRow("no time") << "," + secret << false;
        // A time with a non-digit in it.
        QTest::newRow("a time that is no number") << "17x9," + secret << false;
        // Anything after the secret makes the line not match.
        QTest::newRow("more after the secret") << "1796996713," + secret + ",x" << false;
        // 31 of the 32 characters.
        QTest::newRow("part of the secret") << "1796996713," + secret.left(31) << false;
        // The pair preceded by other text.
        QTest::newRow("inside a header") << "X-Echo: 1796996713," + secret << false;
        // A well-formed line with a different secret.
        QTest::newRow("another secret") << QByteArray("1796996713,fedcba9876543210fedcba9876543210") << false;
    }
    void showsSecret()
    {
        // The line the engine sent, taken from the current row.
        QFETCH(QByteArray, line);
        // Whether that line should count as showing the secret.
        QFETCH(bool, shows);
        // A static check of one line against the expected secret; no socket is involved.
        QCOMPARE(ManagementSocket::showsSecret(line, "0123456789abcdef0123456789abcdef"), shows);
        // An empty expected secret is never shown, even by a line whose text after the comma is
        // empty too.
        QVERIFY(!ManagementSocket::showsSecret("1796996713,", QByteArray()));
    }

    // Two starts on one socket must hand out two different secrets.
    void eachRunHasANewSecret()
    {
        // Only a recorder; what this case checks comes from the starter.
        RecordingLifeCycleHandler handler;
        // One socket is reused for both runs.
        ManagementSocket socket(os(), handler);
        // The starter copies the first run's secret into m_secret.
        startRun(socket);
        // Kept here because the second start overwrites m_secret.
        const QByteArray first = m_secret;
        // A second run on the same socket gets its own secret.
        startRun(socket);
        // The first secret is exactly 32 lowercase hex characters.
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromLatin1(first)).hasMatch());
        // The second run's secret is not the first's.
        QVERIFY(m_secret != first);
    }

    // Connections of the engine's process that do not show the run's secret
    // hear nothing but the question for it, and nothing they send reaches
    // the client; the engine, coming after them, is served.
    void aConnectionThatDoesNotShowTheSecretIsRefused_data()
    {
        // The bytes the foreign connection sends before the engine arrives.
        QTest::addColumn<QByteArray>("sent");
        // "closed" at once, or left "waiting" with the question.
        QTest::addColumn<QString>("outcome");
        // What an engine sends at start, banner, hold and password request, but without the
        // secret.
        const QByteArray greeting =
            BANNER + "\n>HOLD:Waiting for hold release:0\n>PASSWORD:Need 'Auth' username/password\n";
        // A connection that sends nothing is kept waiting with the question.
        QTest::newRow("silent") << QByteArray() << "waiting";
        // A full engine greeting without the secret is kept waiting too.
        QTest::newRow("an engine's greeting") << greeting << "waiting";
        // A well-formed echo line with a different secret is also left waiting.
        QTest::newRow("another run's secret") << greeting + "1,fedcba9876543210fedcba9876543210\n"
                                              << "waiting";
        // 500 lines of 41 bytes, 20500 bytes after the banner, are expected to have the connection
        // closed rather than kept.
        QTest::newRow("a flood of lines") << BANNER + QByteArray(40, 'x').append('\n').repeated(500) << "closed";
        // One unterminated line one byte over EngineGate::MAX_BYTES_BEFORE_SECRET, plus the
        // banner, must close the connection even without a newline.
        QTest::newRow("a line without end")
            << BANNER + QByteArray(EngineGate::MAX_BYTES_BEFORE_SECRET + 1, 'x') << "closed";
    }
    void aConnectionThatDoesNotShowTheSecretIsRefused()
    {
        // Bytes sent by the connection that does not show the secret.
        QFETCH(QByteArray, sent);
        // Either "closed" or "waiting", per row.
        QFETCH(QString, outcome);
        // Records whether the client ever saw these lines.
        RecordingLifeCycleHandler handler;
        // A fresh socket per row.
        ManagementSocket socket(os(), handler);
        // Starting a run sets the secret the connections must show.
        startRun(socket);
        // Made without a secret, from this process, which is m_engineProcess here, so the process
        // check passes and only the secret is missing.
        FakeEngine foreign(socket.serverPath());
        // Waits for the connection before sending anything.
        QVERIFY(foreign.socket.waitForConnected(5000));
        // Sends the row's bytes, possibly none.
        foreign.send(sent);
        if (outcome == "closed") {
            // The client closes the connection on its own.
            QTRY_COMPARE(foreign.socket.state(), QLocalSocket::UnconnectedState);
        } else {
            // The waiting row first hears exactly the question.
            QTRY_COMPARE(foreign.commands(), QStringList {QUESTION});
            // 50 ms without more lines shows the client sends nothing further.
            QTest::qWait(50);
            // The question stays the only line written.
            QCOMPARE(foreign.commands(), QStringList {QUESTION});
            // The connection is kept open, not closed.
            QCOMPARE(foreign.socket.state(), QLocalSocket::ConnectedState);
        }
        // Nothing the foreign connection sent made the client accept it.
        QVERIFY(!handler.events.contains("accepted"));

        // The real engine connects while the foreign connection may still be open.
        FakeEngine engine(socket.serverPath(), m_secret);
        // Showing the secret gets this connection accepted.
        QTRY_VERIFY(handler.events.contains("accepted"));
        // The engine's first hold.
        engine.sendLines({">HOLD:Waiting for hold release:0"});
        // The engine hears the question, the setup commands and the release.
        QTRY_COMPARE(engine.commands(), QStringList {QUESTION} + SETUP + QStringList {"hold release"});
        // Those still waiting are sent away once the engine is known.
        QTRY_COMPARE(foreign.socket.state(), QLocalSocket::UnconnectedState);
        // At most the question for the secret, which a refusal may cut short.
        const QStringList heard = foreign.commands();
        // On failure the message lists the lines heard, joined by '|'.
        QVERIFY2(heard.isEmpty() || heard == QStringList {QUESTION}, qPrintable(heard.join('|')));
        // Only the engine's hold reached the handler, not the one in the foreign greeting.
        QCOMPARE(handler.events.filter("hold").size(), 1);
        // The foreign greeting's password request never reached the handler either.
        QVERIFY(handler.events.filter("password").isEmpty());
    }

    // A connection of any process but the engine's, the user's own other
    // programs among them, is refused at once, even with the secret: it
    // hears nothing, not even the question, and says nothing of the engine.
    void aConnectionOfAnotherProcessIsRefused()
    {
        // The handler must record none of the refused connection's lines.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // The engine is another process than this one, which connects.
        m_engineProcess = ::getppid();
        // Starts the run after the engine's process is changed, so the starter returns the
        // parent's id.
        startRun(socket);
        // Captures warnings from here on; the refusal must be logged once.
        const LogCapture log(QtWarningMsg);
        // Shows the right secret, which must not matter here.
        FakeEngine other(socket.serverPath(), m_secret);
        // The client closes the connection itself.
        QTRY_COMPARE(other.socket.state(), QLocalSocket::UnconnectedState);
        // Not even the question was written.
        QCOMPARE(other.commands(), QStringList());
        // No acceptance, and neither the fake's hold nor its password request reached the handler.
        QVERIFY(handler.events.filter(QRegularExpression("accepted|hold|password")).isEmpty());
        // The log names the refused connection's process, this one.
        QCOMPARE(LogCapture::lines().filter("EngineGate: refused"),
                 QStringList {QStringLiteral("EngineGate: refused a management connection of process %1 (not the "
                                             "engine: not the process of the engine the client started)")
                                  .arg(QCoreApplication::applicationPid())});
        // Refusing a stranger is not reported as losing the engine's link.
        QCOMPARE(socket.lostEngineLink(), QString());
    }

    // The engine's greeting comes before its echo history: what it said
    // before the secret reaches the client once the secret is shown, in order.
    void linesBeforeTheSecretReachTheClientOnceItIsShown()
    {
        // The handler must see the held-back lines once the secret is accepted.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Sets the secret the engine must show later.
        startRun(socket);
        // No secret given, so the fake sends nothing on its own.
        FakeEngine engine(socket.serverPath());
        // Waits for the connection before sending.
        QVERIFY(engine.socket.waitForConnected(5000));
        // A banner and a hold come before any secret.
        engine.sendLines({BANNER, ">HOLD:Waiting for hold release:0"});
        // The client answers only with its question.
        QTRY_COMPARE(engine.commands(), QStringList {QUESTION});
        // 50 ms pass with nothing accepted, so the held lines are not acted on.
        QTest::qWait(50);
        // Still not accepted.
        QVERIFY(!handler.events.contains("accepted"));
        // The reply to the question, then the history with the secret followed by END, then a
        // password request.
        engine.sendLines({"SUCCESS: real-time echo notification set to ON", "1796996713," + m_secret + "\nEND",
                          ">PASSWORD:Need 'Auth' username/password"});
        // Waits until the password request reaches the handler.
        QTRY_VERIFY(handler.events.contains("password 0"));
        // The hold sent before the secret is delivered after acceptance and before the later
        // password request, keeping the engine's order.
        QCOMPARE(handler.events.filter(QRegularExpression("^(accepted|hold|password)")),
                 (QStringList {"accepted", "hold 0", "password 0"}));
        // The engine hears the question, the setup commands and the release.
        QTRY_COMPARE(engine.commands(), QStringList {QUESTION} + SETUP + QStringList {"hold release"});
    }

    // The setup commands go out once per connection; each hold is released.
    void firstHoldSendsSetupOnceAndIsReleasedAtOnce()
    {
        // Records the hold events and their order.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // A banner after acceptance causes no command.
        engine->sendLines({">INFO:OpenVPN Management Interface Version 5", ">HOLD:Waiting for hold release:0"});
        // The first hold gets the setup commands, then the release.
        QTRY_COMPARE(engine->commands(), SETUP + QStringList {"hold release"});
        // A second hold on the same connection.
        engine->sendLines({">HOLD:Waiting for hold release:0"});
        // The second hold gets only a release.
        QTRY_COMPARE(engine->commands(), SETUP + (QStringList {"hold release", "hold release"}));
        // Holds are numbered from 0 in arrival order.
        QCOMPARE(handler.events.filter("hold"), (QStringList {"hold 0", "hold 1"}));
    }

    // Unreadable, negative or overflowing waits all give 0.
    void holdWaitSeconds_data()
    {
        // A full hold line as the engine sends it.
        QTest::addColumn<QByteArray>("line");
        // The wait, in seconds, that parsing should yield.
        QTest::addColumn<int>("seconds");
        // A zero wait is read as given.
        QTest::newRow("at start") << QByteArray(">HOLD:Waiting for hold release:0") << 0;
        // A positive wait is read as given.
        QTest::newRow("a server's back-off") << QByteArray(">HOLD:Waiting for hold release:30") << 30;
        // A missing number gives 0.
        QTest::newRow("no number") << QByteArray(">HOLD:Waiting for hold release") << 0;
        // A non-numeric wait gives 0.
        QTest::newRow("not a number") << QByteArray(">HOLD:Waiting for hold release:soon") << 0;
        // A negative wait gives 0.
        QTest::newRow("negative") << QByteArray(">HOLD:Waiting for hold release:-5") << 0;
        // 99999999999 seconds is far past what a millisecond timer takes, so it gives 0.
        QTest::newRow("beyond a timer") << QByteArray(">HOLD:Waiting for hold release:99999999999") << 0;
        // 2147483 seconds is 2147483000 ms, still under 2147483647, the largest signed 32-bit
        // interval, so it is kept.
        QTest::newRow("as long as a timer goes") << QByteArray(">HOLD:Waiting for hold release:2147483") << 2147483;
    }
    void holdWaitSeconds()
    {
        // A full hold line from the current row.
        QFETCH(QByteArray, line);
        // The wait expected from that line.
        QFETCH(int, seconds);
        // A static parse; no socket is involved.
        QCOMPARE(ManagementSocket::holdWaitSeconds(line), seconds);
    }

    // The engine asks to wait before its next attempt (its restart pause, a
    // server's back-off): the handlers hear how long; one that holds the hold
    // for it has it released no sooner, and a stop meanwhile still reaches
    // the engine at once.
    void holdWaitIsHonoured()
    {
        // Records each hold's pause and the commands answering it.
        RecordingLifeCycleHandler handler;
        // Each hold's enginePause, in arrival order.
        QList<int> pauses;
        // With a pause, the handler takes the hold's lock and schedules its release.
        handler.holdAction = [&](Hold &hold) {
            // Records every hold's pause, zero included.
            pauses << hold.enginePause();
            // A zero pause takes no lock, so the hold is released at once, as the first exchange
            // shows.
            if (hold.enginePause() > 0)
                QTimer::singleShot(hold.enginePause() * 1000, Qt::PreciseTimer, hold(), &HoldLock::release);
        };
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // The first hold has no pause.
        engine->sendLines({">HOLD:Waiting for hold release:0"});
        // Released at once, after the setup commands.
        QTRY_COMPARE(engine->commands(), SETUP + QStringList {"hold release"});
        // Timed from before the second hold is sent.
        QElapsedTimer waited;
        // Starts the timer.
        waited.start();
        // The engine asks for a two-second wait.
        engine->sendLines({">HOLD:Waiting for hold release:2"});
        // Waits until the handler has seen that hold.
        QTRY_COMPARE(handler.events.filter("hold"), (QStringList {"hold 0", "hold 1"}));
        // A stop sent while the hold is still locked.
        socket.sendSigTerm();
        // SIGTERM goes out without waiting for the held release.
        QTRY_COMPARE(engine->commands(), SETUP + (QStringList {"hold release", "signal SIGTERM"}));
        // The timer's release still follows; up to 15000 ms allowed.
        QTRY_COMPARE_WITH_TIMEOUT(engine->commands(),
                                  SETUP + (QStringList {"hold release", "signal SIGTERM", "hold release"}), 15000);
        // No sooner than the two seconds asked for.
        QVERIFY2(waited.elapsed() >= 2000, qPrintable(QString::number(waited.elapsed())));
        // The handlers heard each hold's pause, 0 then 2.
        QCOMPARE(pauses, (QList<int> {0, 2}));
    }

    // Whether the kept lock is aborted or released, and the command each should produce.
    void lockedHoldIsAnsweredWhenTheLastLockGoes_data()
    {
        // True to abort the lock, false to release it.
        QTest::addColumn<bool>("abort");
        // The single command expected once the lock goes.
        QTest::addColumn<QString>("answer");
        // A release gives "hold release".
        QTest::newRow("released") << false << "hold release";
        // An abort gives "signal SIGTERM".
        QTest::newRow("aborted") << true << "signal SIGTERM";
    }
    void lockedHoldIsAnsweredWhenTheLastLockGoes()
    {
        // Which way the lock goes, from the current row.
        QFETCH(bool, abort);
        // The command expected after that.
        QFETCH(QString, answer);
        // The handler keeps the hold's lock instead of letting it go.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // QPointer reads as null once the lock object is destroyed, so the check below sees
        // whether it survived.
        QPointer<HoldLock> lock;
        // Taking the lock holds back the hold's answer.
        handler.holdAction = [&](Hold &hold) { lock = hold(); };
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // A hold that the kept lock holds back.
        engine->sendLines({">HOLD:Waiting for hold release:0"});
        // Only the setup commands go out.
        QTRY_COMPARE(engine->commands(), SETUP);
        // The lock is still alive.
        QVERIFY(lock);
        // 50 ms with the lock kept.
        QTest::qWait(50);
        // Still no answer.
        QCOMPARE(engine->commands(), SETUP);
        // The ternary is used only for its effect: exactly one of abort or release runs.
        abort ? lock->abort() : lock->release();
        // The single answer appears once the lock goes.
        QTRY_COMPARE(engine->commands(), SETUP + QStringList {answer});
    }

    // Aborting the hold's lock from within the handler itself.
    void holdAbortedInsideTheHandlerStopsTheEngine()
    {
        // Its hold action aborts the lock at once.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // The lock is aborted before the handler returns.
        handler.holdAction = [](Hold &hold) { hold()->abort(); };
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // A hold that the handler aborts.
        engine->sendLines({">HOLD:Waiting for hold release:0"});
        // The engine is stopped instead of released.
        QTRY_COMPARE(engine->commands(), SETUP + QStringList {"signal SIGTERM"});
    }

    // Empty host or zero port leaves that value as the engine offered it.
    void remoteQueryAnswer_data()
    {
        // The host the handler sets; empty sets none.
        QTest::addColumn<QString>("host");
        // The port the handler sets; 0 sets none.
        QTest::addColumn<int>("port");
        // The engine's expected first command.
        QTest::addColumn<QString>("answer");
        // Nothing changed gives ACCEPT.
        QTest::newRow("untouched") << QString() << 0 << "remote ACCEPT";
        // Writing back the offered values still gives ACCEPT, not MOD.
        QTest::newRow("same values written") << "vpn.example.net" << 1194 << "remote ACCEPT";
        // A new host keeps the offered port 1194 and protocol.
        QTest::newRow("new host") << "10.8.1.2" << 0 << "remote MOD 10.8.1.2 1194 udp";
        // A new port keeps the offered host.
        QTest::newRow("new port") << QString() << 443 << "remote MOD vpn.example.net 443 udp";
    }
    void remoteQueryAnswer()
    {
        // The host from the current row.
        QFETCH(QString, host);
        // The port from the current row.
        QFETCH(int, port);
        // The answer expected for that row.
        QFETCH(QString, answer);
        // Its remote action may change host and port.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // The handler changes only what the row asks for.
        handler.remoteAction = [&](Remote &remote) {
            // Only a non-empty host is written.
            if (!host.isEmpty())
                remote.setHost(host);
            // Only a non-zero port is written.
            if (port != 0)
                remote.setPort(port);
        };
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // The engine offers a remote.
        engine->sendLines({">REMOTE:vpn.example.net,1194,udp"});
        // value(0) gives an empty string while nothing has arrived, so QTRY keeps polling instead
        // of failing on an empty list.
        QTRY_COMPARE(engine->commands().value(0), answer);
        // The handler's event names the remote as the engine offered it, even when the answer
        // changed it.
        QCOMPARE(handler.events.last(), QStringLiteral("remote vpn.example.net 1194 udp"));
    }

    // The engine idles after the answer until its clock passes the next whole
    // second; empty lines end that wait and are all the client adds.
    void remoteAnswerIsFollowedByEmptyLinesOnly()
    {
        // Records what reached the handler.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // The engine offers a remote.
        engine->sendLines({">REMOTE:vpn.example.net,1194,udp"});
        // Waits for at least one line after the answer.
        QTRY_VERIFY(engine->commands().size() > 1);
        // Everything the client has sent so far.
        const QStringList commands = engine->commands();
        // The answer comes first.
        QCOMPARE(commands.first(), QStringLiteral("remote ACCEPT"));
        // Every line after the answer is empty.
        for (const QString &command : commands.mid(1))
            QCOMPARE(command, QString());
    }

    // A state comes only once the engine's wait is over, and a connection's
    // end ends it too: nothing more is sent for that answer.
    void emptyLinesEndWithTheEnginesNextStateOrItsConnection_data()
    {
        // Bytes sent in the same write right after the remote line.
        QTest::addColumn<QByteArray>("after");
        // A state line that ends the engine's wait.
        QTest::newRow("next state") << QByteArray(">STATE:1700000000,WAIT,,,,,,\n");
        // No bytes; the connection is closed instead.
        QTest::newRow("connection closed") << QByteArray();
    }
    void emptyLinesEndWithTheEnginesNextStateOrItsConnection()
    {
        // Bytes that follow the remote line, from the current row.
        QFETCH(QByteArray, after);
        // Records the state or close that ends the wait.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // The socket owns one RemoteWaitWake child, found before any run starts.
        const RemoteWaitWake *wake = socket.findChild<RemoteWaitWake *>();
        // It exists before any run.
        QVERIFY(wake);
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // In one read: the answer goes out, and what follows is handled at once.
        engine->send(">REMOTE:vpn.example.net,1194,udp\n" + after);
        // The close row ends the connection instead of sending a state.
        if (after.isEmpty())
            engine->socket.disconnectFromServer();
        // Waits for the handler to see the state or the close.
        QTRY_VERIFY(!afterAccept(handler).filter(after.isEmpty() ? "closed" : "state WAIT").isEmpty());
        // The wake reports itself inactive, so no more empty lines follow.
        QVERIFY(!wake->isActive());
    }

    // A remote lock kept by the handler holds back the answer; aborting it stops the engine.
    void lockedRemoteAbortStopsTheEngine()
    {
        // Its remote action keeps a lock.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Reads as null once the lock object is destroyed.
        QPointer<RemoteLock> lock;
        // Taking the lock holds back the remote's answer.
        handler.remoteAction = [&](Remote &remote) { lock = remote.getRemoteLock(); };
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // The engine offers a remote.
        engine->sendLines({">REMOTE:vpn.example.net,1194,udp"});
        // The handler has seen the remote.
        QTRY_VERIFY(handler.events.last().startsWith("remote"));
        // 50 ms with the lock kept.
        QTest::qWait(50);
        // Nothing, not even ACCEPT, goes out while the lock is kept.
        QCOMPARE(engine->commands(), QStringList());
        // Aborting the lock that was kept.
        lock->abort();
        // The abort stops the engine instead of answering.
        QTRY_COMPARE(engine->commands(), QStringList {"signal SIGTERM"});
    }

    // The client asks a connected engine to connect again, and hears whether
    // it did; the handlers hear nothing of it (the connection's life is told
    // by whoever asked). An engine asked to stop is never asked to restart,
    // and without a connection nothing goes out.
    void reconnectRequest()
    {
        // Checks that reconnect requests never show up in the handler.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // With no connection, reconnect reports false.
        QVERIFY(!socket.reconnect());
        // A refused reconnect records no event.
        QVERIFY(handler.events.isEmpty());
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // Events so far, to compare after the restart.
        const QStringList before = handler.events;
        // With a connection, reconnect reports true.
        QVERIFY(socket.reconnect());
        // A restart is asked as SIGUSR1.
        QTRY_COMPARE(engine->commands(), QStringList {"signal SIGUSR1"});
        // The handler heard nothing of the restart.
        QCOMPARE(handler.events, before);
        // The engine is asked to stop.
        socket.sendSigTerm();
        // After that stop, reconnect reports false.
        QVERIFY(!socket.reconnect());
        // Commands arrive in order: a restart asked for would come before these.
        socket.sendUsernamePassword("user", "secret");
        // The full list shows no second SIGUSR1 between the SIGTERM and the credentials.
        QTRY_COMPARE(engine->commands(), (QStringList {"signal SIGUSR1", "signal SIGTERM", "username \"Auth\" \"user\"",
                                                       "password \"Auth\" \"secret\""}));
    }

    // Each password request brings one pair of credentials; a failure adds to the count.
    void passwordFailuresAreCountedPerConnectionAndCredentialsEscaped()
    {
        // Records each password request and its count.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Each request is answered with a username holding a leading space and a control byte, and
        // a password holding a quote and a backslash.
        handler.passwordAction = [&] { socket.sendUsernamePassword(" user\x01", "pa\"ss\\word"); };
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // Ask, fail, ask again on one connection.
        engine->sendLines({">PASSWORD:Need 'Auth' username/password", ">PASSWORD:Verification Failed: 'Auth'",
                           ">PASSWORD:Need 'Auth' username/password"});
        // The failure between the two requests raises the count from 0 to 1.
        QTRY_COMPARE(handler.events.filter("password"), (QStringList {"password 0", "password 1"}));
        // The username arrives without its leading space and control byte, and the password's
        // quote and backslash are escaped.
        const QStringList credentials {"username \"Auth\" \"user\"", "password \"Auth\" \"pa\\\"ss\\\\word\""};
        // One pair per request, two in all.
        QTRY_COMPARE(engine->commands(), credentials + credentials);
    }

    // Each state field's value from the state line.
    void stateLines_data()
    {
        // A full state line as the engine sends it.
        QTest::addColumn<QByteArray>("line");
        // The state's name as the engine gave it.
        QTest::addColumn<QString>("name");
        // The OpenVpnState that name maps to.
        QTest::addColumn<int>("state");
        // The reason field.
        QTest::addColumn<QString>("cause");
        // The local address field.
        QTest::addColumn<QString>("localIp");
        // The remote address field.
        QTest::addColumn<QString>("remoteIp");
        // A name with no other fields filled.
        QTest::newRow("connecting") << QByteArray(">STATE:1700000000,CONNECTING,,,,,,") << "CONNECTING"
                                    << int(OpenVpnState::CONNECTING) << ""
                                    << ""
                                    << "";
        // The local address is read from the fourth field.
        QTest::newRow("assign ip") << QByteArray(">STATE:1700000000,ASSIGN_IP,,10.8.0.6,,,,") << "ASSIGN_IP"
                                   << int(OpenVpnState::ASSIGN_IP) << "10.8.0.6"
                                   << ""
                                   << "";
        // A fully filled line gives cause, local and remote.
        QTest::newRow("connected") << QByteArray(">STATE:1700000000,CONNECTED,SUCCESS,10.8.0.6,192.0.2.1,1194,,")
                                   << "CONNECTED" << int(OpenVpnState::CONNECTED) << "SUCCESS"
                                   << "10.8.0.6"
                                   << "192.0.2.1";
        // A restart keeps its cause.
        QTest::newRow("reconnecting") << QByteArray(">STATE:1700000000,RECONNECTING,ping-restart,,,,,")
                                      << "RECONNECTING" << int(OpenVpnState::RECONNECTING) << "ping-restart"
                                      << ""
                                      << "";
        // An unknown name maps to UNKNOWN yet keeps its name, cause and addresses; five fields
        // after the prefix are still enough.
        QTest::newRow("unknown") << QByteArray(">STATE:1700000000,SLEEPING,why,1.2.3.4,5.6.7.8") << "SLEEPING"
                                 << int(OpenVpnState::UNKNOWN) << "why"
                                 << "1.2.3.4"
                                 << "5.6.7.8";
    }
    // One state line through the whole socket to the handler.
    void stateLines()
    {
        // The line from the current row.
        QFETCH(QByteArray, line);
        // Collects the parsed states.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // Sends the row's line.
        engine->sendLines({line});
        // Exactly one state recorded.
        QTRY_COMPARE(handler.states.size(), 1);
        // The state the handler recorded.
        const OpenVpnGenericState &state = handler.states.first();
        // QTEST compares against the row's column of that name.
        QTEST(state.name, "name");
        // Compared as an int, the column's type.
        QTEST(int(state.state), "state");
        // The cause as parsed.
        QTEST(state.cause, "cause");
        // The local address as parsed.
        QTEST(state.localIp, "localIp");
        // The remote address as parsed.
        QTEST(state.remoteIp, "remoteIp");
    }

    // Through a proxy (the user's, or ss-local) the engine names the proxy as
    // its peer: the state still names the server, the remote it was answered
    // with; and a refusal of the engine's first connection is the refusal of
    // that first peer, named as such.
    void statesAndRefusalsNameTheRightPeer_data()
    {
        QTest::addColumn<QString>("proxy");
        // The local transport's name; empty for none.
        QTest::addColumn<QString>("transport");
        // The host the remote is answered with.
        QTest::addColumn<QString>("answer");
        // The peer the engine names in its log and state.
        QTest::addColumn<QString>("enginePeer");
        // The server the state is expected to name.
        QTest::addColumn<QString>("remoteIp");
        // The failure event's fields after "failure ".
        QTest::addColumn<QString>("failure");
        // Without proxy or transport, the engine's peer is the server itself.
        QTest::newRow("direct") << ""
                                << ""
                                << "198.51.100.3"
                                << "198.51.100.3"
                                << "198.51.100.3"
                                << "refused|TCP 443|";
        // A local transport: the answered host is the local end.
        QTest::newRow("stunnel") << ""
                                 << "STunnel"
                                 << "127.0.0.1"
                                 << "127.0.0.1"
                                 << "127.0.0.1"
                                 << "local-transport-refused|STunnel|";
        // The engine talks to a local SOCKS proxy, yet the state names the answered server.
        QTest::newRow("stealth proxy") << "socks5 127.0.0.1 15000"
                                       << "ss-local"
                                       << "198.51.100.3"
                                       << "127.0.0.1"
                                       << "198.51.100.3"
                                       << "local-transport-refused|ss-local|";
        // The refusal names the proxy's address and port.
        QTest::newRow("custom HTTP proxy") << "http 192.0.2.1 8888"
                                           << ""
                                           << "198.51.100.3"
                                           << "192.0.2.1"
                                           << "198.51.100.3"
                                           << "proxy-refused|192.0.2.1:8888|";
        // An IPv6 proxy address appears in brackets before the port.
        QTest::newRow("custom SOCKS5 proxy") << "socks5 2001:db8::1 1080"
                                             << ""
                                             << "198.51.100.3"
                                             << "2001:db8::1"
                                             << "198.51.100.3"
                                             << "proxy-refused|[2001:db8::1]:1080|";
    }

    // Sets the row's proxy and transport at prepare time, then checks the state and the failure.
    void statesAndRefusalsNameTheRightPeer()
    {
        // Proxy words from the current row.
        QFETCH(QString, proxy);
        // The local transport, if any.
        QFETCH(QString, transport);
        // The host the remote is answered with.
        QFETCH(QString, answer);
        // The peer the engine names.
        QFETCH(QString, enginePeer);
        // The server the state should name.
        QFETCH(QString, remoteIp);
        // Its prepare and remote actions set the row's values.
        RecordingLifeCycleHandler handler;
        handler.onPrepare = [&](AbstractVpnCommand &command) {
            // An empty proxy splits into one empty word, so neither branch runs.
            const QStringList words = proxy.split(' ');
            // Host and port are passed as the second and third words.
            if (words.first() == "http")
                command.setHttpProxy(words.at(1), words.at(2));
            else if (words.first() == "socks5")
                command.setSocks5Proxy(words.at(1), words.at(2));
            // The transport is set only when named.
            if (!transport.isEmpty())
                command.setLocalTransport(transport);
        };
        // Every remote is answered with the row's host.
        handler.remoteAction = [&](Remote &remote) { remote.setHost(answer); };
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // A TCP remote on port 443.
        engine->sendLines({">REMOTE:vpn.example.net,443,tcp-client"});
        // The answer has gone out before the log and state lines follow.
        QTRY_VERIFY(!engine->commands().isEmpty());
        // A refused connect to the engine's peer, then CONNECTED naming that peer.
        engine->sendLines({QByteArray(">LOG:1700000000,N,TCP: connect to [AF_INET]") + enginePeer.toLatin1()
                               + ":443 failed: Connection refused",
                           ">STATE:1700000001,CONNECTED,SUCCESS,10.8.1.2," + enginePeer.toLatin1() + ",443,,"});
        // Exactly one state recorded.
        QTRY_COMPARE(handler.states.size(), 1);
        // The state names the answered server, not a proxy the engine went through.
        QCOMPARE(handler.states.first().remoteIp, remoteIp);
        // The expected failure fields for this row.
        QFETCH(QString, failure);
        // Exactly one failure event.
        QCOMPARE(afterAccept(handler).filter("failure "), QStringList {"failure " + failure});
    }

    // Events each engine line should cause; input splits on '|' into separate writes.
    void otherNotifications_data()
    {
        // Raw bytes sent by the engine.
        QTest::addColumn<QByteArray>("input");
        // Expected events, in order.
        QTest::addColumn<QStringList>("events");
        // Two counts, in and out.
        QTest::newRow("byte count") << QByteArray(">BYTECOUNT:12345,678\n") << QStringList {"bytecount 12345 678"};
        // A non-numeric count is recorded as 0.
        QTest::newRow("byte count not a number") << QByteArray(">BYTECOUNT:x,5\n") << QStringList {"bytecount 0 5"};
        // The text after the prefix is kept.
        QTest::newRow("fatal") << QByteArray(">FATAL:Cannot open TUN/TAP dev: No such device\n")
                               << QStringList {"fatal Cannot open TUN/TAP dev: No such device"};
        // Protocol and cipher are picked from the control channel line.
        QTest::newRow("control channel") << QByteArray(
            ">LOG:1700000000,I,Control Channel: TLSv1.3, cipher TLSv1.3 TLS_AES_256_GCM_SHA384, "
            "peer certificate: 2048 bit RSA\n")
                                         << QStringList {"control TLSv1.3 TLS_AES_256_GCM_SHA384"};
        // The cipher the server negotiated, as 2.6 and as 2.4 log it.
        QTest::newRow("data channel") << QByteArray(
            ">LOG:1700000000,I,Data Channel: cipher 'CHACHA20-POLY1305', peer-id: 0, compression: 'stub'\n")
                                      << QStringList {"data CHACHA20-POLY1305"};
        // The auth part is ignored.
        QTest::newRow("data channel with its auth")
            << QByteArray(">LOG:1700000000,I,Data Channel: cipher 'AES-256-CBC', auth 'SHA256', peer-id: 3\n")
            << QStringList {"data AES-256-CBC"};
        // The outgoing and incoming lines name the same cipher and give one event.
        QTest::newRow("data channel of 2.4") << QByteArray(
            ">LOG:1700000000,I,Outgoing Data Channel: Cipher 'AES-128-GCM' initialized with 128 bit key\n"
            ">LOG:1700000000,I,Incoming Data Channel: Cipher 'AES-128-GCM' initialized with 128 bit key\n")
                                             << QStringList {"data AES-128-GCM"};
        // The null cipher is reported as "none".
        QTest::newRow("no cipher") << QByteArray(">LOG:1700000000,I,Data Channel: cipher '[null-cipher]', auth "
                                                 "'SHA1', peer-id: 0\n")
                                   << QStringList {"data none"};
        // Unrecognised log lines cause nothing.
        QTest::newRow("other log") << QByteArray(">LOG:1700000000,I,Initialization Sequence Completed, yes\n")
                                   << QStringList();
        // A failed certificate check, with no address or reason fields.
        QTest::newRow("certificate refused in the log")
            << QByteArray(">LOG:1700000000,N,VERIFY ERROR: depth=1, error=self-signed certificate in certificate "
                          "chain: CN=Other CA\n")
            << QStringList {"failure certificate||"};
        // The library's summary that follows the check's own line keeps its
        // cause; the next step's summary names one again.
        QTest::newRow("expired certificate and the library's summary")
            << QByteArray(">LOG:1700000000,N,VERIFY ERROR: depth=0, error=certificate has expired: CN=server\n"
                          ">LOG:1700000000,N,OpenSSL: error:0A000086:SSL routines::certificate verify failed:\n"
                          ">STATE:1700000001,RECONNECTING,tls-error,,\n"
                          ">LOG:1700000002,N,OpenSSL: error:0A000086:SSL routines::certificate verify failed:\n")
            << QStringList {"failure certificate-expired||", "state RECONNECTING", "failure certificate||"};
        // Where the engine tried is the remote it was answered with.
        QTest::newRow("no answer on the accepted remote")
            << QByteArray(">REMOTE:vpn.example.net,1194,udp\n"
                          ">LOG:1700000000,N,read UDPv4 [ECONNREFUSED]: Connection refused (fd=3,code=111)\n")
            << QStringList {"remote vpn.example.net 1194 udp", "failure no-answer|UDP 1194|"};
        // The bracketed reason becomes the failure's third field.
        QTest::newRow("server's reason for a refusal")
            << QByteArray(">PASSWORD:Verification Failed: 'Auth' ['Data channel cipher negotiation failed (no "
                          "shared cipher)']\n")
            << QStringList {"failure auth-failure||Data channel cipher negotiation failed (no shared cipher)"};
        // Without a reason no event is recorded.
        QTest::newRow("plain refusal") << QByteArray(">PASSWORD:Verification Failed: 'Auth'\n") << QStringList();
        // As the engine reports "AUTH_FAILED,TEMP[backoff 30]: ...".
        QTest::newRow("temporary refusal")
            << QByteArray(">PASSWORD:Verification Failed: 'Auth' ['TEMP[backoff 30]: The server is busy, please try "
                          "again later']\n")
            << QStringList {"failure auth-temporary||The server is busy, please try again later"};
        // As the engine reports "client-kill ID HALT"; RESTART is a state.
        QTest::newRow("server halts the session")
            << QByteArray(">NOTIFY:info,server-pushed-halt,\n") << QStringList {"failure server-pushed-halt||"};
        // A reset causes no event.
        QTest::newRow("server restarts the session")
            << QByteArray(">NOTIFY:info,server-pushed-connection-reset,\n") << QStringList();
        // The TLS deadline is its own failure kind.
        QTest::newRow("TLS deadline") << QByteArray(">LOG:1700000000,N,TLS Error: TLS key negotiation failed to "
                                                    "occur within 60 seconds (check your network connectivity)\n")
                                      << QStringList {"failure tls-timeout||"};
        // A trailing CR is stripped, an empty count reads 0, and a line split across writes is put
        // back together.
        QTest::newRow("crlf and split reads")
            << QByteArray(">BYTECOUNT:1,\r\n>BYTE|COUNT:2,3\r\n") << QStringList {"bytecount 1 0", "bytecount 2 3"};
        // Each line lacks fields its kind needs and is skipped; only the fatal line has enough.
        QTest::newRow("too short lines are ignored")
            << QByteArray(">STATE:1700000000,CONNECTED\n>REMOTE:host\n>BYTECOUNT:5\n>LOG:1\n>FATAL:end\n")
            << QStringList {"fatal end"};
        // Banner, command reply and empty line cause nothing.
        QTest::newRow("replies and banner")
            << QByteArray(">INFO:banner\nSUCCESS: hold release succeeded\n\n") << QStringList();
    }
    void otherNotifications()
    {
        // Engine bytes for the current row.
        QFETCH(QByteArray, input);
        // The events those bytes should cause.
        QFETCH(QStringList, events);
        // Collects the events to compare.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // Each '|'-separated piece is a separate write 20 ms apart, so split rows reach the client
        // as separate reads.
        for (const QByteArray &part : input.split('|')) {
            // One piece per write.
            engine->send(part);
            // 20 ms between pieces.
            QTest::qWait(20);
        }
        // A marker that shows all earlier input has been handled.
        engine->sendLines({">FATAL:marker"});
        // Waits until the marker has reached the handler.
        QTRY_COMPARE(handler.events.last(), QStringLiteral("fatal marker"));
        // Events after acceptance, the marker last.
        QStringList seen = afterAccept(handler);
        // Drops the marker before comparing.
        seen.removeLast();
        // Exactly the row's events, in order.
        QCOMPARE(seen, events);
    }

    // Only UP and DOWN produce events; the options after UP belong to it.
    void upDownReportsTheEnvironment()
    {
        // Records the up/down events and their options.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // An END before UP is ignored; the options up to the next END belong to UP, and DOWN
        // follows.
        engine->sendLines({">UPDOWN:ENV,END", ">UPDOWN:UP", ">UPDOWN:ENV,route_vpn_gateway=10.8.0.1",
                           ">UPDOWN:ENV,foreign_option_1=dhcp-option DNS 10.8.0.1", ">UPDOWN:ENV,END", ">UPDOWN:DOWN",
                           ">UPDOWN:ENV,END"});
        // Only "up" and "down" are recorded.
        QTRY_COMPARE(afterAccept(handler), (QStringList {"up", "down"}));
        // Options handed over with the UP event.
        const PushedOptions up = handler.upDownOptions.first();
        // The route gateway is stored as given.
        QCOMPARE(up.getOption("route_vpn_gateway"), QStringLiteral("10.8.0.1"));
        // It is also read as an address.
        QCOMPARE(up.getRouteVPNGateway(), QHostAddress("10.8.0.1"));
        // The DNS server comes from the pushed dhcp-option.
        QCOMPARE(up.getDnsServers(), QStringList {"10.8.0.1"});
    }

    // Ends the process and the connection in either order.
    void endOfRunIsReportedOnceWhicheverEndsLast_data()
    {
        // True if the process ends before the connection closes.
        QTest::addColumn<bool>("processFirst");
        // The process ends first, so the connection closes last.
        QTest::newRow("connection closes last") << true;
        // The connection closes first, so the process ends last.
        QTest::newRow("process ends last") << false;
    }
    void endOfRunIsReportedOnceWhicheverEndsLast()
    {
        // Which end comes first, from the current row.
        QFETCH(bool, processFirst);
        // Records the close and the termination.
        RecordingLifeCycleHandler handler;
        // Set by the starter so the test can fake the process's exit.
        EngineProcess *engineProcess = nullptr;
        // Also keeps the run's EngineProcess; init puts the usual starter back for the next case.
        OpenVpnCommand::setSimulatorStarter([&](EngineProcess &process, const QString &, const QByteArray &secret) {
            engineProcess = &process;
            m_secret = secret;
            return m_engineProcess;
        });
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Counts onOpenVpnTerminated emissions.
        QSignalSpy terminated(&socket, &ManagementSocket::onOpenVpnTerminated);
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // The starter was called and handed over the process.
        QVERIFY(engineProcess);
        // Emitting finished fakes the engine's exit with code 1.
        const auto processEnds = [&] { emit engineProcess->finished(1, QProcess::NormalExit); };
        // In this row the process ends before the close.
        if (processFirst)
            processEnds();
        // Neither order reports the end while the connection is still open.
        QCOMPARE(terminated.count(), 0);
        // The engine's side closes.
        engine->socket.disconnectFromServer();
        // The handler records the close.
        QTRY_VERIFY(handler.events.contains("closed"));
        // In this row the process ends only after the close.
        if (!processFirst)
            processEnds();
        // One report once both have ended, whichever came last.
        QCOMPARE(terminated.count(), 1);
        // A second exit of the same process.
        processEnds();
        // Lets any late report arrive.
        QTest::qWait(20);
        // Still one report.
        QCOMPARE(terminated.count(), 1);
        // The handler also saw a single termination.
        QCOMPARE(handler.events.filter("terminated").size(), 1);
    }

    // A start whose program cannot be run is reported as failedToStart, not as a termination.
    void helperThatCannotStartIsReportedAsFailedToStart()
    {
        // Without the simulator the real program is started.
        qunsetenv("WITH_OPENVPN_SIMULATOR");
        // Records prepare, started and failedToStart.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Set by the prepare action to the program the command will start.
        QString program;
        // Records the program the command will start.
        handler.onPrepare = [&](AbstractVpnCommand &command) { program = command.getProgram(); };
        // The start that cannot succeed.
        startRun(socket);
        // Restored right after the start, so later cases use the simulator again.
        qputenv("WITH_OPENVPN_SIMULATOR", "TRUE");
        // The program does not exist here, so its start fails.
        QVERIFY(!QFileInfo::exists(program));
        // The failure is reported.
        QTRY_VERIFY(handler.events.contains("failedToStart"));
        // Prepare and started come first.
        QCOMPARE(handler.events.mid(0, 2), (QStringList {"prepare", "started"}));
        // No termination is reported for a process that never ran.
        QVERIFY(!handler.events.contains("terminated"));
        // Nothing is left running.
        QVERIFY(!socket.isProcessRunning());
    }

    // The helper that becomes the engine starts without a copy of the client
    // (see ClientMemory), here one that is not there.
    void theEnginesStartLeavesTheClientsMemoryAlone()
    {
        // The real start path is needed to measure the client's memory.
        qunsetenv("WITH_OPENVPN_SIMULATOR");
        // Waits for the failed start.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Memory of the client's own to be written after the start.
        ClientMemory memory;
        // The memory could be set up.
        QVERIFY(memory.isValid());
        // Counts the faults from writing that memory after the start runs; the bound is an eighth
        // of its pages, for example under 512 for 4096 pages.
        const long faults = memory.faultsWritingAfter([&] { startRun(socket); });
        // Simulator back on for later cases.
        qputenv("WITH_OPENVPN_SIMULATOR", "TRUE");
        // The start still fails, as the program is absent.
        QTRY_VERIFY(handler.events.contains("failedToStart"));
        QVERIFY2(
            faults < memory.pages() / 8,
            qPrintable(QStringLiteral("%1 faults writing %2 pages after the start").arg(faults).arg(memory.pages())));
    }

    // Before a run starts, and once its engine is accepted, any other connection is closed at
    // once.
    void connectionsOutsideAStartingRunAreRefused()
    {
        // Must record nothing from the early or intruding connections.
        RecordingLifeCycleHandler handler;
        // A fresh socket, with no run started yet.
        ManagementSocket socket(os(), handler);
        // Connects before any run has started.
        FakeEngine early(socket.serverPath());
        // Closed, with no run to accept it.
        QTRY_COMPARE(early.socket.state(), QLocalSocket::UnconnectedState);
        // Nothing reached the handler.
        QVERIFY(handler.events.isEmpty());

        // A run whose engine is connected and accepted.
        auto engine = connectEngine(socket, handler);
        // A second connection from the same process, after the engine was accepted.
        FakeEngine intruder(socket.serverPath());
        // Closed as well.
        QTRY_COMPARE(intruder.socket.state(), QLocalSocket::UnconnectedState);
        // Written after the close, so it reaches no one.
        intruder.sendLines({">PASSWORD:Need 'Auth' username/password"});
        // Only the engine was ever accepted.
        QCOMPARE(handler.events.filter("accepted").size(), 1);

        // The engine's own connection is untouched and still drives the client.
        engine->sendLines({">HOLD:Waiting for hold release:0"});
        // The engine's hold is still answered.
        QTRY_COMPARE(engine->commands(), SETUP + QStringList {"hold release"});
        // The intruder's password request never reached the handler.
        QVERIFY(handler.events.filter("password").isEmpty());
    }

    // A new run's engine takes over; the old connection is dropped without a "closed" event.
    void theEngineOfANewRunReplacesTheOldConnectionSilently()
    {
        // Records both acceptances and the fatal lines.
        RecordingLifeCycleHandler handler;
        // One socket for both runs.
        ManagementSocket socket(os(), handler);
        // The first run's engine.
        auto oldEngine = connectEngine(socket, handler);
        // A second run on the same socket, with its own engine.
        auto newEngine = connectEngine(socket, handler);
        // Both connections were accepted, one per run.
        QTRY_COMPARE(handler.events.filter("accepted").size(), 2);
        // Lines from the old engine.
        oldEngine->sendLines({">FATAL:old engine"});
        // The old engine closes its side.
        oldEngine->socket.disconnectFromServer();
        // Lines from the new engine.
        newEngine->sendLines({">FATAL:new engine"});
        // The new engine is still heard.
        QTRY_COMPARE(handler.events.last(), QStringLiteral("fatal new engine"));
        // Time for any late old lines to arrive.
        QTest::qWait(50);
        // Nothing from the old engine reaches the handler.
        QVERIFY(handler.events.filter("old engine").isEmpty());
        // Its end is not reported as a close.
        QVERIFY(!handler.events.contains("closed"));
    }

    // Aborting a hold that a newer hold replaced sends nothing; only the newer hold's lock
    // decides.
    void anUnansweredHoldReplacedByANewOneAnswersNothing()
    {
        // Keeps the lock of every hold.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // One lock per hold, oldest first.
        QList<QPointer<HoldLock>> locks;
        // Every hold's lock is kept.
        handler.holdAction = [&](Hold &hold) { locks << hold(); };
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // A second hold arrives before the first is answered.
        engine->sendLines({">HOLD:Waiting for hold release:0", ">HOLD:Waiting for hold release:0"});
        // Both holds reached the handler.
        QTRY_COMPARE(locks.size(), 2);
        // The older hold's lock is aborted.
        locks.first()->abort();
        // 50 ms for any answer.
        QTest::qWait(50);
        // No SIGTERM: the first hold's abort sends nothing.
        QCOMPARE(engine->commands(), SETUP);
        // The newer hold's lock is released.
        locks.last()->release();
        // One release, for the newer hold.
        QTRY_COMPARE(engine->commands(), SETUP + QStringList {"hold release"});
    }

    // A line longer than MAX_LINE_LENGTH is dropped up to its newline, and parsing resumes after
    // it.
    void overlongLineIsDiscardedAndParsingGoesOn()
    {
        // Must record only the count sent after the long line.
        RecordingLifeCycleHandler handler;
        // A fresh socket for this case.
        ManagementSocket socket(os(), handler);
        // Connected and accepted, with received bytes cleared.
        auto engine = connectEngine(socket, handler);
        // 4096 bytes past the limit.
        const QByteArray flood(ManagementSocket::MAX_LINE_LENGTH + 4096, 'A');
        // An unterminated fatal line past the limit.
        engine->send(">FATAL:" + flood);
        // Lets the first part arrive alone.
        QTest::qWait(50);
        // The long line's end, then a normal line.
        engine->send(flood + "\n>BYTECOUNT:7,8\n");
        // The fatal line was dropped; only the count was parsed.
        QTRY_COMPARE(afterAccept(handler), QStringList {"bytecount 7 8"});
    }

    // With no run and no connection, commands cause nothing.
    void commandsWithoutAConnectionAreDropped()
    {
        // Must stay empty.
        RecordingLifeCycleHandler handler;
        // A fresh socket with no run started.
        ManagementSocket socket(os(), handler);
        // Sent with no connection.
        socket.sendUsernamePassword("user", "secret");
        // Also sent with no connection.
        socket.sendSigTerm();
        // Nothing is running.
        QVERIFY(!socket.isProcessRunning());
        // Neither command reached the handler.
        QVERIFY(handler.events.isEmpty());
    }
};

// The setup commands in the order the tests expect them.
const QStringList TestManagementSocket::SETUP {"state on all", "bytecount 1", "log on all", "verb 2"};
// The one command written before the secret is shown.
const QString TestManagementSocket::QUESTION = "echo on all";

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestManagementSocket)
#include "tst_managementsocket.moc"
