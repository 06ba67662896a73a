/*
 * Drives ShadowSocksLauncher through the engine's hold and remote questions, with the real
 * ss-local and ss-server on loopback or with shell scripts written by writeScript. Each test
 * checks whether the hold or remote was released or aborted, which host routes RecordingHostRoutes
 * saw protected or released, and which failure events reached the recording handler. Every
 * launcher shares the fixture's ConnectionPins and handler. init clears their records and the
 * stored stealth proxy id, so each test starts with no preference. HoldOutcome plays the
 * management socket around onHold and counts how each hold ended.
 */
#include "../openvpn/RecordingLifeCycleHandler.h"
#include "LogCapture.h"
#include "RecordingHostRoutes.h"
#include "TransportFixtures.h"

#include "core/Hold.h"
#include "core/HoldLock.h"
#include "core/Remote.h"
#include "core/RemoteLock.h"
#include "openvpn/LocalPortProbe.h"
#include "openvpn/ShadowSocksLauncher.h"
#include "prefs/Settings.h"
#include "system/ConnectionPins.h"

#include <QDir>
#include <QJsonDocument>
#include <QNetworkProxy>

#include <csignal>

using namespace TransportFixtures;

namespace {
const QString METHOD = QStringLiteral("chacha20-ietf-poly1305");
const QString PASSWORD = QStringLiteral("stealthy secret");
// Prefix of the failure event when ss-local did not start; START_ERROR adds the notice title, and
// tests append the informative text, as in START_ERROR + "ss-local could not be started".
const QString NOT_STARTED = QStringLiteral("failure local-transport-not-started|ss-local|");
const QString START_ERROR = NOT_STARTED + QStringLiteral("|Error while starting Stealth Proxy|");
} // namespace

// ShadowSocksLauncher against the real ss-local and ss-server on loopback,
// and against stand-in programs for the ways a start can end.
class TestShadowSocksLauncher : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // TMPDIR points here from initTestCase, so the check that no configuration file is left in
    // QDir::temp() sees only this run's files.
    QTemporaryDir m_privateTemp;
    // Members are built in declaration order: m_hostRoutes takes m_routeCalls and m_pins takes
    // m_hostRoutes, so moving these lines would hand over references to objects not yet
    // constructed.
    CallRecord m_routeCalls;
    RecordingHostRoutes m_hostRoutes {m_routeCalls};
    ConnectionPins m_pins {m_hostRoutes};
    // The connection's handlers, as the launcher tells them.
    RecordingLifeCycleHandler m_connection;

    // The proxy source lambda holds its own copy of the list and returns the same proxies on every
    // call; the default program is the real ss-local from the helpers directory.
    QSharedPointer<ShadowSocksLauncher> makeLauncher(const QList<StealthProxy> &proxies,
                                                     const QString &program = helper("ss-local"))
    {
        QSharedPointer<ShadowSocksLauncher> launcher(new ShadowSocksLauncher(m_pins, m_connection));
        launcher->setProgram(program);
        launcher->setProxySource([proxies] { return proxies; });
        return launcher;
    }

    // The identifier comes from country and city: proxyAt(host, port, "Munich") gives "de-Munich",
    // as choosesThePreferredProxy checks.
    static StealthProxy proxyAt(const QString &host, quint16 port, const QString &city = "Berlin")
    {
        return StealthProxy("de", city, host, QString::number(port), PASSWORD, METHOD);
    }

    // Binds an ephemeral loopback port and returns its number; the listener closes when probe goes
    // out of scope, so the caller can bind that port.
    static quint16 freeLoopbackPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }

    // Plays the management socket: holds its own lock while the handlers
    // run, lets it go afterwards, and reports how the hold ended.
    struct HoldOutcome
    {
        Hold hold;
        // The spies are declared after hold, so they connect to an already constructed Hold.
        QSignalSpy released;
        QSignalSpy aborted;
        explicit HoldOutcome(int number)
            : hold(number, nullptr)
            , released(&hold, &Hold::release)
            , aborted(&hold, &Hold::abort)
        {
        }
        void run(ShadowSocksLauncher &launcher)
        {
            // Takes the fixture's own lock before the launcher sees the hold, so the hold cannot
            // end while onHold is still running.
            HoldLock *own = hold();
            launcher.onHold(hold);
            // Once this lock goes, a launcher that holds no lock of its own lets the hold end
            // here. One that is still starting keeps the hold open until ss-local listens.
            own->release();
        }
        // 0 while pending and 1 once the hold has ended; 2 would mean it was both released and
        // aborted.
        int ended() const { return released.count() + aborted.count(); }
    };

private slots:
    void initTestCase()
    {
        // Temporary files of this run only, whatever else runs beside it.
        QVERIFY(m_privateTemp.isValid());
        // Set before any temporary file is made; QDir::temp() reads TMPDIR on Unix.
        qputenv("TMPDIR", QFile::encodeName(m_privateTemp.path()));
    }

    void init()
    {
        m_routeCalls.calls.clear();
        m_connection.events.clear();
        // An empty identifier means none is stored, so chooseStealthProxy falls back to the first
        // proxy.
        Settings().setStealthProxyId(QString());
    }

    void writesTheExactConfiguration()
    {
        const QByteArray json =
            ShadowSocksLauncher::configDocument(QHostAddress("192.0.2.7"), 8388, 15000, "pw", METHOD)
                .toJson(QJsonDocument::Indented);
        // Compared byte for byte. The keys are sorted as QJsonDocument writes them, local_address
        // is loopback, and timeout 300 and workers 1 come from configDocument itself rather than
        // its arguments.
        QCOMPARE(json, QByteArray("{\n"
                                  "    \"fast_open\": false,\n"
                                  "    \"local_address\": \"127.0.0.1\",\n"
                                  "    \"local_port\": 15000,\n"
                                  "    \"method\": \"chacha20-ietf-poly1305\",\n"
                                  "    \"password\": \"pw\",\n"
                                  "    \"server\": \"192.0.2.7\",\n"
                                  "    \"server_port\": 8388,\n"
                                  "    \"timeout\": 300,\n"
                                  "    \"workers\": 1\n"
                                  "}\n"));
        QCOMPARE(ShadowSocksLauncher::arguments("/tmp/x"), (QStringList {"-c", "/tmp/x"}));
    }

    void choosesThePreferredProxy_data()
    {
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("stored identifier") << "de-Munich"
                                           << "de-Munich";
        QTest::newRow("unknown identifier gives the first") << "fr-Paris"
                                                            << "de-Berlin";
        QTest::newRow("none stored gives the first") << ""
                                                     << "de-Berlin";
    }

    void choosesThePreferredProxy()
    {
        QFETCH(QString, preferred);
        QFETCH(QString, chosen);
        const QList<StealthProxy> proxies {proxyAt("192.0.2.1", 1, "Berlin"), proxyAt("192.0.2.2", 2, "Munich")};
        // Yields at most one proxy; an empty list gives an empty result whatever is preferred, as
        // the next check shows.
        const QList<StealthProxy> result = ShadowSocksLauncher::chooseStealthProxy(proxies, preferred);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first().getId(), chosen);
        QVERIFY(ShadowSocksLauncher::chooseStealthProxy({}, preferred).isEmpty());
    }

    void pointsTheEngineAtTheLocalPort()
    {
        // No proxies are needed, because preparing the arguments only picks the local port and
        // sets the engine's proxy.
        const auto launcher = makeLauncher({});
        RecordingVpnCommand command;
        // A proxy set earlier is overridden; only the last call counts.
        command.setHttpProxy("10.0.0.1", "3128");
        launcher->onOpenVpnPrepareArguments(command);
        QVERIFY(launcher->getLocalPort() >= 10000 && launcher->getLocalPort() <= 20000);
        QCOMPARE(command.calls.last(), QString("socks5 127.0.0.1 %1").arg(launcher->getLocalPort()));
    }

    void releasesTheHoldWhenListeningAndCarriesTraffic()
    {
        // The destination of the round trip: socket, ss-local, ss-server, then this echo server.
        EchoServer echo;
        Peer server;
        const quint16 serverPort = freeLoopbackPort();
        // Waits for "listening" in ss-server's merged output; on failure, the output read so far
        // is the message.
        QVERIFY2(
            server.start("ss-server",
                         {"-s", "127.0.0.1", "-p", QString::number(serverPort), "-k", PASSWORD, "-m", METHOD, "-v"},
                         "listening"),
            server.output.constData());

        Settings().setStealthProxyId("de-Hamburg");
        const auto launcher =
            makeLauncher({proxyAt("192.0.2.99", 9, "Berlin"), proxyAt("127.0.0.1", serverPort, "Hamburg")});
        HoldOutcome outcome(0);
        outcome.run(*launcher);
        // The launcher keeps the hold open until ss-local reports that it is listening.
        QVERIFY(outcome.released.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(outcome.ended(), 1, 15000);
        QCOMPARE(outcome.released.count(), 1);
        QVERIFY(m_connection.events.isEmpty());
        // Only the chosen proxy's host is protected.
        QCOMPARE(m_routeCalls.callsOf("protectHost"), QStringList {"protectHost 127.0.0.1"});
        // The configuration holds the proxy's password: it must not outlive the start.
        QVERIFY(QDir::temp().entryList({QCoreApplication::applicationName() + ".*"}, QDir::Files).isEmpty());

        QTcpSocket socket;
        // SOCKS5 through ss-local's local port, the same port the engine is pointed at.
        socket.setProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, "127.0.0.1", quint16(launcher->getLocalPort())));
        QCOMPARE(roundTrip(socket, "127.0.0.1", echo.serverPort()), QByteArray("through the tunnel\n"));

        // A later hold only protects the route again.
        HoldOutcome later(1);
        // ss-local is already running, so this hold is released at once and only the route is
        // protected again.
        later.run(*launcher);
        QCOMPARE(later.released.count(), 1);
        QCOMPARE(m_routeCalls.callsOf("protectHost").size(), 2);
        // Two protections of one host leave a single pinned entry in the settings.
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList {"127.0.0.1"});

        // Engine end releases the route, clears the pinned setting and stops ss-local, so its port
        // is free again.
        launcher->onOpenVpnTerminated();
        QCOMPARE(m_routeCalls.callsOf("releaseHost"), QStringList {"releaseHost 127.0.0.1"});
        QCOMPARE(Settings().pinnedHostRoutes(), QStringList());
        QVERIFY(LocalPortProbe::isFree(launcher->getLocalPort()));
    }

    void abortsWhenTheLocalPortIsTaken()
    {
        const auto launcher = makeLauncher({proxyAt("127.0.0.1", freeLoopbackPort())});
        QTcpServer squatter;
        // The local port is known before any start, so another listener can take it first and
        // ss-local cannot bind.
        QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(launcher->getLocalPort())));
        HoldOutcome outcome(0);
        outcome.run(*launcher);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.ended(), 1, 15000);
        QCOMPARE(outcome.aborted.count(), 1);
        // Exactly one event, carrying the generic informative text.
        QCOMPARE(m_connection.events, QStringList {START_ERROR + "ss-local could not be started"});
    }

    // Each stand-in program ends the start in its own way; only a program
    // that announces its port and keeps running lets the engine go on. A
    // start that fails is the connection's end, reported once through the
    // connection's handlers in the words of its notice.
    void endsTheStartAsTheProgramSays_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("released");
        QTest::addColumn<QString>("informative");
        // The listening line arrives in two writes 0.5 s apart, so the launcher must keep partial
        // output until the newline.
        QTest::newRow("listening line split across reads")
            << QByteArray("printf ' INFO: listening at 127.0' ; sleep 0.5; printf '.0.1:1234\\n'; exec sleep 30")
            << true << "";
        // A bind error after the listening line still fails the start; the line alone is not
        // enough.
        QTest::newRow("listening, then bind fails")
            << QByteArray("echo ' INFO: listening at 127.0.0.1:1234'; echo ' ERROR: bind: Address already in use' >&2; "
                          "exec sleep 30")
            << false << "ss-local could not be started";
        QTest::newRow("listening, then ends") << QByteArray("echo ' INFO: listening at 127.0.0.1:1234'; exit 255")
                                              << false << "ss-local could not be started";
        QTest::newRow("ends without a word") << QByteArray("exit 1") << false << "ss-local could not be started";
        // This loader message gets its own informative text instead of the generic one.
        QTest::newRow("missing library") << QByteArray(
            "echo 'ss-local: error while loading shared libraries: libsodium.so.23' >&2; exec sleep 30")
                                         << false << "Shared libraries are missing";
        // "127x0.0.1" does not match, and the script keeps running, so only the start timeout set
        // below can end the hold.
        QTest::newRow("no dot where the pattern has one")
            << QByteArray("echo ' INFO: listening at 127x0.0.1:1234'; exec sleep 30") << false
            << "ss-local could not be started";
    }

    void endsTheStartAsTheProgramSays()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, released);
        QFETCH(QString, informative);
        const auto launcher = makeLauncher({proxyAt("192.0.2.5", 8388)}, writeScript(m_dir, "ss-standin", script));
        // 2000 ms fits well inside the 10 s wait, so rows that never match still end within the
        // QTRY window.
        launcher->setStartTimeout(2000);
        HoldOutcome outcome(0);
        outcome.run(*launcher);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.ended(), 1, 10000);
        QCOMPARE(outcome.released.count(), released ? 1 : 0);
        // A released hold leaves no event; any other ending leaves exactly one.
        QCOMPARE(m_connection.events, released ? QStringList() : QStringList {START_ERROR + informative});
    }

    void resolvesAHostNameProxyBeforeStarting()
    {
        const QString seen = m_dir.filePath("seen.json");
        // The script copies the file given after -c to seen, so the configuration can be read
        // after the launcher has removed its own copy.
        const auto launcher = makeLauncher(
            {proxyAt("localhost", 8388)}, writeScript(m_dir, "ss-copy",
                                                      "[ \"$1\" = -c ] && cp \"$2\" " + seen.toUtf8()
                                                          + "; echo ' INFO: listening at 127.0.0.1:1'; exec sleep 30"));
        HoldOutcome outcome(0);
        outcome.run(*launcher);
        // Resolving the name does not finish inside onHold, so the hold is still pending when it
        // returns.
        QVERIFY(outcome.ended() == 0);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.released.count(), 1, 10000);
        QFile written(seen);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), ShadowSocksLauncher::configDocument(QHostAddress("127.0.0.1"), 8388,
                                                                        launcher->getLocalPort(), PASSWORD, METHOD)
                                        .toJson(QJsonDocument::Indented));
        // The route protected is the resolved address.
        QCOMPARE(m_routeCalls.callsOf("protectHost"), QStringList {"protectHost 127.0.0.1"});
    }

    // A proxy given by name that the start-up looked up (and pinned) before
    // the connection's name servers took over starts at that address, with
    // no look-up of its own: the name here is one no resolver answers.
    void aHostNameTheStartUpLookedUpIsNotLookedUpAgain()
    {
        const QString seen = m_dir.filePath("seen-looked-up.json");
        const auto launcher =
            makeLauncher({proxyAt("stealth.orval.invalid", 8388)},
                         writeScript(m_dir, "ss-copy-looked-up",
                                     "[ \"$1\" = -c ] && cp \"$2\" " + seen.toUtf8()
                                         + "; echo ' INFO: listening at 127.0.0.1:1'; exec sleep 30"));
        m_pins.pinNamed("stealth.orval.invalid", QHostAddress("127.0.0.1"));
        HoldOutcome outcome(0);
        outcome.run(*launcher);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.released.count(), 1, 10000);
        QCOMPARE(outcome.aborted.count(), 0);
        QFile written(seen);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), ShadowSocksLauncher::configDocument(QHostAddress("127.0.0.1"), 8388,
                                                                        launcher->getLocalPort(), PASSWORD, METHOD)
                                        .toJson(QJsonDocument::Indented));
        // Unpinned so later tests start without it.
        m_pins.release(QHostAddress("127.0.0.1"));
    }

    void aProxyByNameFoundElsewhereHasSsLocalGoThere_data()
    {
        QTest::addColumn<QString>("nowAt");
        QTest::newRow("where it was") << "127.0.0.1";
        QTest::newRow("elsewhere") << "127.0.0.2";
    }
    // A move to another network found the proxy's name at another address:
    // the engine's next attempt waits for an ss-local started towards it;
    // where it stayed, the attempt goes on with the one that runs.
    void aProxyByNameFoundElsewhereHasSsLocalGoThere()
    {
        QFETCH(QString, nowAt);
        const QString seen = m_dir.filePath("seen-moved.json");
        const QString pids = m_dir.filePath("pids-moved");
        // Removed so the line count below counts only this row's starts.
        QFile::remove(pids);
        const auto launcher =
            makeLauncher({proxyAt("stealth.orval.invalid", 8388)},
                         writeScript(m_dir, "ss-copy-moved",
                                     "[ \"$1\" = -c ] && cp \"$2\" " + seen.toUtf8() + "; echo $$ >> " + pids.toUtf8()
                                         + "; echo ' INFO: listening at 127.0.0.1:1'; exec sleep 30"));
        m_pins.pinNamed("stealth.orval.invalid", QHostAddress("127.0.0.1"));
        HoldOutcome outcome(0);
        outcome.run(*launcher);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.released.count(), 1, 10000);
        // Moving the pin plays the network change: the name now maps to nowAt.
        m_pins.release(QHostAddress("127.0.0.1"));
        m_pins.pinNamed("stealth.orval.invalid", QHostAddress(nowAt));

        Remote remote("198.51.100.3", 443, "tcp-client");
        QSignalSpy released(&remote, &Remote::release);
        RemoteLock *own = remote.getRemoteLock();
        launcher->onRemote(remote);
        own->release();
        const bool moved = nowAt != "127.0.0.1";
        // Where the address moved, the remote waits for a new ss-local; where it stayed, the
        // remote is released inside onRemote.
        QCOMPARE(released.count(), moved ? 0 : 1);
        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, 10000);
        QFile started(pids);
        QVERIFY(started.open(QIODevice::ReadOnly));
        // One pid line per start: 2 when moved, 1 when not.
        QCOMPARE(started.readAll().count('\n'), moved ? 2 : 1);
        QFile written(seen);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The last configuration written points at nowAt.
        QCOMPARE(written.readAll(), ShadowSocksLauncher::configDocument(QHostAddress(nowAt), 8388,
                                                                        launcher->getLocalPort(), PASSWORD, METHOD)
                                        .toJson(QJsonDocument::Indented));
        QVERIFY(m_connection.events.isEmpty());
        // Stops ss-local and unpins, so the next row starts from scratch.
        launcher->onOpenVpnTerminated();
        m_pins.release(QHostAddress(nowAt));
    }

    // Where no ss-local can start, the engine's hold is aborted and the
    // connection hears why, once; ss-local is never run. (A proxy whose name
    // does not resolve: the transports lab, whose name server answers.)
    void aStartThatCannotBeginIsNamed_data()
    {
        // The proxy's host, none for an empty list of proxies.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("failure");
        QTest::newRow("the program is missing") << "192.0.2.5"
                                                << "no-such-ss-local" << START_ERROR + "ss-local could not be started";
        // An empty host gives an empty proxy list; the failure is NOT_STARTED without the notice
        // part, and the marker script must not run.
        QTest::newRow("no stealth proxy") << QString() << "ss-marker" << NOT_STARTED;
    }
    void aStartThatCannotBeginIsNamed()
    {
        QFETCH(QString, host);
        QFETCH(QString, program);
        QFETCH(QString, failure);
        const QString marker = m_dir.filePath("started");
        // Removed so a marker left over from an earlier row cannot fail the check below.
        QFile::remove(marker);
        writeScript(m_dir, "ss-marker", "touch " + marker.toUtf8());
        const auto launcher =
            makeLauncher(host.isEmpty() ? QList<StealthProxy>() : QList<StealthProxy> {proxyAt(host, 8388)},
                         m_dir.filePath(program));
        HoldOutcome outcome(0);
        outcome.run(*launcher);
        QTRY_COMPARE_WITH_TIMEOUT(outcome.aborted.count(), 1, 10000);
        QCOMPARE(outcome.released.count(), 0);
        QCOMPARE(m_connection.events, QStringList {failure});
        // Gives a late start or a second event 200 ms to show up before the checks.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(m_connection.events.size(), 1);
    }

    // A stand-in ss-local that writes its process id to `pidFile` and
    // listens; once `failAfter` exists, it ends at once instead.
    QString restartableProgram(const QString &pidFile, const QString &failAfter)
    {
        // exec keeps the shell's process id, so the pid written is the one that stays running;
        // once failAfter exists, each later start exits 1 before writing anything.
        return writeScript(m_dir, "ss-restartable",
                           "[ -e " + failAfter.toUtf8() + " ] && exit 1; echo $$ > " + pidFile.toUtf8()
                               + "; echo ' INFO: listening at 127.0.0.1:1'; exec sleep 30");
    }

    static qint64 readPid(const QString &pidFile)
    {
        QFile file(pidFile);
        // 0 when there is no file; killAndReap refuses that value.
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }

    // Kills the stand-in as a user or a crash would; true once the launcher
    // has seen it end (the system reaps it before the launcher hears of it).
    static bool killAndReap(qint64 pid)
    {
        // Collects log lines only while it exists, so just this kill's messages are searched.
        const LogCapture log;
        // A pid of 0 would make kill signal the whole process group, so it is refused here.
        if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
            return false;
        // Up to 5 s for the launcher to log "ShadowSocks ended".
        return QTest::qWaitFor([] { return !LogCapture::lines().filter("ShadowSocks ended").isEmpty(); }, 5000);
    }

    // The engine's next attempt waits for ss-local to listen again, at its
    // next hold or remote question; a question while it runs waits for nothing.
    void anEndedSsLocalStartsAgainAtTheEnginesNextAttempt_data()
    {
        QTest::addColumn<bool>("atHold");
        QTest::newRow("remote question") << false;
        QTest::newRow("hold") << true;
    }

    void anEndedSsLocalStartsAgainAtTheEnginesNextAttempt()
    {
        QFETCH(bool, atHold);
        const QString pidFile = m_dir.filePath("ss.pid");
        QFile::remove(pidFile);
        const auto launcher =
            makeLauncher({proxyAt("192.0.2.5", 8388)}, restartableProgram(pidFile, m_dir.filePath("never")));
        HoldOutcome first(0);
        first.run(*launcher);
        QTRY_COMPARE_WITH_TIMEOUT(first.released.count(), 1, 10000);
        const qint64 killed = readPid(pidFile);
        QVERIFY(killAndReap(killed));

        Remote remote("198.51.100.3", 443, "tcp-client");
        QSignalSpy remoteReleased(&remote, &Remote::release);
        HoldOutcome later(1);
        if (atHold) {
            later.run(*launcher);
            // The hold waits for the new ss-local to listen before it is released.
            QCOMPARE(later.ended(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(later.released.count(), 1, 10000);
        } else {
            RemoteLock *own = remote.getRemoteLock();
            launcher->onRemote(remote);
            own->release();
            QCOMPARE(remoteReleased.count(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(remoteReleased.count(), 1, 10000);
        }
        const qint64 again = readPid(pidFile);
        // A new process id whose /proc entry exists proves a fresh ss-local is running.
        QVERIFY(again != killed && QFile::exists(QString("/proc/%1").arg(again)));
        QVERIFY(m_connection.events.isEmpty());
        // Pinned again before it dials its server.
        QCOMPARE(m_routeCalls.callsOf("protectHost"), (QStringList {"protectHost 192.0.2.5", "protectHost 192.0.2.5"}));

        Remote next("198.51.100.3", 443, "tcp-client");
        QSignalSpy nextReleased(&next, &Remote::release);
        RemoteLock *own = next.getRemoteLock();
        launcher->onRemote(next);
        own->release();
        // With ss-local running, the remote is released at once and the same process id remains.
        QCOMPARE(nextReleased.count(), 1);
        QCOMPARE(readPid(pidFile), again);
    }

    // ss-local cannot be started again: the engine's question is aborted and
    // the connection hears why, once, as its end, without the words of a
    // first start's notice.
    void anSsLocalThatCannotStartAgainEndsTheConnection()
    {
        const QString pidFile = m_dir.filePath("ss.pid");
        const QString broken = m_dir.filePath("broken");
        QFile::remove(broken);
        const auto launcher = makeLauncher({proxyAt("192.0.2.5", 8388)}, restartableProgram(pidFile, broken));
        HoldOutcome first(0);
        first.run(*launcher);
        QTRY_COMPARE_WITH_TIMEOUT(first.released.count(), 1, 10000);
        // Created before the kill, so the restart exits 1 at once.
        QVERIFY(QFile(broken).open(QIODevice::WriteOnly));
        QVERIFY(killAndReap(readPid(pidFile)));

        Remote remote("198.51.100.3", 443, "tcp-client");
        QSignalSpy aborted(&remote, &Remote::abort);
        RemoteLock *own = remote.getRemoteLock();
        launcher->onRemote(remote);
        own->release();
        QTRY_COMPARE_WITH_TIMEOUT(aborted.count(), 1, 10000);
        // The event is local-transport-ended with no notice text, unlike the failures of a first
        // start.
        QCOMPARE(m_connection.events, QStringList {"failure local-transport-ended|ss-local|"});
    }

    void engineEndDuringTheStartAbortsTheHold()
    {
        // The script never prints a listening line, so the start stays pending until the engine
        // ends.
        const auto launcher =
            makeLauncher({proxyAt("192.0.2.5", 8388)}, writeScript(m_dir, "ss-silent", "exec sleep 30"));
        HoldOutcome outcome(0);
        outcome.run(*launcher);
        QVERIFY(outcome.ended() == 0);
        // The abort takes effect during this call, so the count is checked without waiting.
        launcher->onOpenVpnTerminated();
        QCOMPARE(outcome.aborted.count(), 1);
        QCOMPARE(m_routeCalls.callsOf("releaseHost"), QStringList {"releaseHost 192.0.2.5"});
    }
};

// GUI-less main with an event loop, which the QTRY waits and QTest::qWaitFor need.
QTEST_GUILESS_MAIN(TestShadowSocksLauncher)
#include "tst_shadowsockslauncher.moc"
