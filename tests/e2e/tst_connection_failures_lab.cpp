#include "ConnectionLab.h"
#include "LinkCapture.h"

#include "core/NetworkInterface.h"
#include "prefs/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <signal.h>
#include <sys/types.h>

namespace {
// Outside the lab: nothing answers it, and no packet to it may leave while the
// kill switch protects the user.
const QString OUTSIDE_ADDRESS = QStringLiteral("192.0.2.1");
// On the lab's link, but nobody holds it.
const QString SILENT_ADDRESS = QStringLiteral("198.51.100.99");
const QString RESOLV_CONF = QStringLiteral("/etc/resolv.conf");
// What a server that counts the attempts from an address tells a client.
const QString REFUSAL = QStringLiteral("too many login attempts from your address");

// The engines, their helper and transports still running in this (the
// client's) network namespace; the lab's servers run in another one.
QStringList enginesLeft()
{
    QStringList found;
    for (const char *name : {"openvpn", "openvpn_v2_4", "Stelvane", "openconnect", "stunnel", "stunnel4", "ss-local"}) {
        for (qint64 pid : Lab::clientProcesses(name))
            found << QString("%1 %2").arg(pid).arg(name);
    }
    return found;
}

// Whether the client's link to the lab is up (the kill switch takes it down).
bool linkUp()
{
    QString link;
    ConnectionLab::run("ip", {"-o", "link", "show", "dev", "eth0"}, &link);
    return link.contains(QRegularExpression("[<,]UP[,>]"));
}

QByteArray resolvConf()
{
    QFile file(RESOLV_CONF);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What `ip OBJECT` lists of the client's namespace: its standard output
// alone. To name a link's peer namespace, ip asks after every namespace of
// every lab, and one that another lab removes meanwhile has it complain on
// its error output, which tells nothing of this lab's network.
QString listed(const QString &object)
{
    QProcess ip;
    ip.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ip.start("ip", {object});
    ip.waitForFinished(30000);
    return QString::fromLocal8Bit(ip.readAllStandardOutput());
}

// Everything of the client's network a restore must give back, as the
// system shows it: routes of both families, links with their addresses, and
// the name servers' file.
QString networkState()
{
    return ConnectionLab::routes() + listed("addr") + listed("link") + QString::fromUtf8(resolvConf());
}

// The lines only one of two network states holds, for a failure's message.
QString linesDiffering(const QString &before, const QString &after)
{
    const QStringList was = before.split('\n');
    const QStringList is = after.split('\n');
    QStringList differing;
    for (const QString &line : was) {
        if (!is.contains(line))
            differing << "gone: " + line;
    }
    for (const QString &line : is) {
        if (!was.contains(line))
            differing << "new: " + line;
    }
    return "the network differs from before the connect:\n" + differing.join('\n') + "\nnow:\n" + after;
}

// Stops (SIGSTOP) or resumes the engines in the client namespace; true when
// there was one.
bool freezeEngines(bool frozen)
{
    bool found = false;
    for (const char *name : {"openvpn", "openconnect"}) {
        for (qint64 pid : Lab::clientProcesses(name))
            found = ::kill(pid_t(pid), frozen ? SIGSTOP : SIGCONT) == 0 || found;
    }
    return found;
}

// Whether the client has its host route to the VPN server outside the tunnel.
bool serverRoutePinned()
{
    return ConnectionLab::routes().contains(ConnectionLab::vpnAddress() + " via ");
}

// Whether the client has a host route to its name server outside the tunnel.
bool nameServerRoutePinned()
{
    const QStringList servers = ConnectionLab::nameServers();
    return !servers.isEmpty() && ConnectionLab::routes().contains(servers.first() + " via ");
}

bool ping(const QString &address)
{
    return ConnectionLab::run("ping", {"-n", "-c", "3", "-i", "0.2", "-W", "1", address}) == 0;
}

// A look-up through the system's resolver, of a name only a name server knows.
bool lookUp()
{
    return ConnectionLab::run("getent", {"ahostsv4", "probe.lab.orvalvpn.example"}) == 0;
}

// What a busy server tells a client it turns away for now, with the back-off
// the engine is to wait before it tries again.
QString busy(int backoffSeconds)
{
    return QStringLiteral("TEMP[backoff %1]: The server is busy, please try again later").arg(backoffSeconds);
}
const QString BUSY_WORDS = QStringLiteral("The server is busy, please try again later");
// The bound of a first connection in the rows that wait it out.
constexpr int FIRST_CONNECTION_LIMIT_MS = 20000;
// The engine's TLS hand-shake window for the rows that wait its exchange
// out (the engine's own is a minute): either end repeats a packet 2, 6 and
// 14 s after its first sending, and would next at 30 s, beyond it.
constexpr int HAND_WINDOW_S = 28;

// Extra options for the lab's server: a login check (as root, in the server's
// namespace) that writes the time of each call to `dir`/logins, then runs
// `body` with $n, the number of calls before this one; the body ends the
// check as the server reads it (exit 0 accepts). Whatever the credentials.
QStringList loginCheck(const QString &dir, const QString &body)
{
    const QString check = dir + "/check.sh";
    QFile file(check);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QString("#!/bin/sh\nn=$(cat '%1/logins' 2>/dev/null | wc -l)\ndate +%s.%N >> '%1/logins'\n%2\n")
                   .arg(dir, body)
                   .toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return {"--auth-user-pass-verify", check, "via-file"};
}

// The times of the check's calls, in seconds.
QList<double> loginTimes(const QString &dir)
{
    QFile file(dir + "/logins");
    QList<double> times;
    if (!file.open(QIODevice::ReadOnly))
        return times;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            times << line.toDouble();
    }
    return times;
}

// The body of a check that refuses the first `refusals` logins with `reason`
// (the engine's form for the server's own words), and accepts the others.
QString refusingFirst(int refusals, const QString &reason)
{
    return QString("if [ \"$n\" -lt %1 ]; then printf '%s' '%2' > \"$auth_failed_reason_file\"; "
                   "echo 0 > \"$auth_control_file\"; exit 2; fi\nexit 0")
        .arg(refusals)
        .arg(reason);
}

} // namespace

// The connection's failures, run through the driver with the real helper,
// engines and servers of the lab: each must end in the outcome the user is
// told about and leave nothing running and nothing changed on the system.
class TestConnectionFailuresLab : public QObject
{
    Q_OBJECT

    QScopedPointer<ConnectionLab> m_lab;
    QByteArray m_resolvConfBefore;
    QStringList m_blackHolesBefore;
    QString m_routesBefore;

    void writeSettings(const std::function<void(Settings &)> &change)
    {
        Settings settings(m_lab->settingsFile());
        change(settings);
        settings.sync();
    }
    bool started(const QStringList &arguments)
    {
        return m_lab->startDriver(QStringList {"--site", ConnectionLab::SITE} + arguments);
    }
    // Whether the driver reports an event starting with `prefix` in time;
    // what it did instead goes to the log when not.
    bool seen(const QString &prefix, int timeoutMs = 60000)
    {
        if (m_lab->waitFor(prefix, timeoutMs) >= 0)
            return true;
        qWarning().noquote() << "No \"" + prefix + "\" from the driver.\n" + m_lab->diagnostics();
        return false;
    }
    // The driver quits by itself, and nothing of the connection is left.
    void expectCleanQuit()
    {
        QCOMPARE(m_lab->quit(), 0);
        expectNothingLeft();
    }
    // No engine, and the system's name servers and routes as they were.
    void expectNothingLeft()
    {
        const auto dump = qScopeGuard([this] {
            if (QTest::currentTestFailed())
                qWarning().noquote() << m_lab->diagnostics();
        });
        LAB_VERIFY2(QTest::qWaitFor([] { return enginesLeft().isEmpty(); }, 15000), enginesLeft().join(", "));
        QCOMPARE(ConnectionLab::blackHoleRoutes(), m_blackHolesBefore);
        QCOMPARE(ConnectionLab::routes(), m_routesBefore);
        QCOMPARE(resolvConf(), m_resolvConfBefore);
    }
    // Runs the product's own clean-up run ("OrvalVPN --cleanup") with the
    // driver's settings. The helper accepts only the bundle's main program
    // as its caller, so the product takes the driver's place meanwhile.
    void runProductCleanUp()
    {
        const QString mainProgram = m_lab->bundleContents() + "/MacOS/OrvalVPN";
        const QString driver = m_lab->bundleContents() + "/MacOS/orval-drive";
        QVERIFY(QFile::rename(mainProgram, driver));
        const auto putDriverBack = qScopeGuard([&] {
            QFile::remove(mainProgram);
            QFile::rename(driver, mainProgram);
        });
        QVERIFY(QFile::copy(QStringLiteral(ORVAL_PRODUCT_PROGRAM), mainProgram));
        QVERIFY(QFile::setPermissions(mainProgram, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther));
        QProcess cleanUp;
        cleanUp.setProcessChannelMode(QProcess::MergedChannels);
        m_lab->startAsClient(cleanUp, mainProgram, {"--cleanup"});
        QVERIFY(cleanUp.waitForFinished(60000));
        QVERIFY2(cleanUp.exitStatus() == QProcess::NormalExit && cleanUp.exitCode() == 0,
                 cleanUp.readAll().constData());
    }
    // The sockets of the engines' channels in the driver's private folder.
    QStringList channelSockets() const
    {
        static const QRegularExpression channel("^OrvalVPN-[0-9]+\\.[0-9]+-[0-9]+-[a-z_]+$");
        return QDir(m_lab->home() + "/.cache/OrvalVPN-run").entryList(QDir::System).filter(channel);
    }

    // What puts the system back after a kill: the product's clean-up run, or
    // the client's next start, which ends before it connects anything.
    enum class AfterKill { CleanUpRun, NormalStart };
    // Ends the driver with `signal` and calls `afterExit` once it is gone: a
    // kill leaves everything to `afterKill`, started once the engine has
    // followed its management connection; on a termination signal the client
    // kills its engine and turns into the clean-up run itself.
    void endAbruptly(
        int signal, const std::function<void()> &afterExit = [] {}, AfterKill afterKill = AfterKill::CleanUpRun)
    {
        m_lab->signalDriver(signal);
        const auto dump = qScopeGuard([this] {
            if (QTest::currentTestFailed())
                qWarning().noquote() << m_lab->diagnostics();
        });
        QCOMPARE(m_lab->waitForExit(signal == SIGKILL ? 10000 : 60000), signal == SIGKILL ? -1 : 0);
        afterExit();
        LAB_VERIFY2(QTest::qWaitFor([] { return enginesLeft().isEmpty(); }, 15000), enginesLeft().join(", "));
        if (signal != SIGKILL)
            return;
        if (afterKill == AfterKill::CleanUpRun) {
            runProductCleanUp();
            return;
        }
        // A site the catalogue lacks: the start ends once it has checked the
        // catalogue, connecting nothing.
        QVERIFY(m_lab->startDriver({"--site", "Nowhere-Nowhere"}));
        QCOMPARE(m_lab->waitForExit(), 4);
    }
    static bool signalNameServer(int signal)
    {
        QFile pidFile(Lab::directory() + "/dnsmasq.pid");
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
        return pid > 0 && ::kill(pid, signal) == 0;
    }
    // What a test may have taken away from the lab: its link, its default
    // route, its name server.
    static void restoreLab()
    {
        ConnectionLab::run("ip", {"link", "set", "eth0", "up"});
        ConnectionLab::run("ip", {"route", "replace", "default", "via", Lab::serverAddress()});
        signalNameServer(SIGCONT);
    }

private slots:
    void initTestCase()
    {
        if (!ConnectionLab::setUpOrSkip(m_lab))
            return;
        m_resolvConfBefore = resolvConf();
        m_blackHolesBefore = ConnectionLab::blackHoleRoutes();
        m_routesBefore = ConnectionLab::routes();
    }

    void init() { m_lab->resetHome(); }

    void cleanup()
    {
        // A failed test must not leave the next one without its link.
        m_lab->quit(5000);
        restoreLab();
    }

    void wrongPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("request");
        QTest::newRow("rejected by the server") << "wrong"
                                                << "password 1";
        // Nothing to send: the user is asked before the engine is.
        QTest::newRow("empty") << ""
                               << "password 0";
    }
    // The engine asks again; the user is asked for the password, and stopping
    // there ends the engine.
    void wrongPassword()
    {
        QFETCH(QString, password);
        QFETCH(QString, request);
        QVERIFY(started({"--protocol", "udp", "--user", ConnectionLab::USER, "--password", password}));
        QVERIFY(seen(request));
        QVERIFY(!enginesLeft().isEmpty());
        m_lab->send("stop");
        QVERIFY(seen("terminated"));
        LAB_VERIFY2(QTest::qWaitFor([] { return enginesLeft().isEmpty(); }, 15000), enginesLeft().join(", "));
        QCOMPARE(m_lab->eventsStartingWith("connected"), QStringList());
        expectCleanQuit();
    }

    void serverRefusesWithItsReason_data()
    {
        QTest::addColumn<bool>("connectedFirst");
        QTest::newRow("first connection") << false;
        QTest::newRow("after connected") << true;
    }
    // The server refuses every login with its own reason, whatever the
    // credentials: the engine gets the pair it had once more, never a third
    // time, and the user reads the server's words in the notice that ends the
    // connection, a first one or one that worked: other credentials would not
    // change the reason.
    void serverRefusesWithItsReason()
    {
        QFETCH(bool, connectedFirst);
        QTemporaryDir check;
        const QStringList refusing = Lab::refusingLogins(check.path(), REFUSAL);
        const auto usualServer = qScopeGuard([this] { m_lab->restartServer(false); });
        if (!connectedFirst)
            QVERIFY(m_lab->restartServer(false, refusing));
        QVERIFY(started({"--protocol", "tcp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        if (connectedFirst) {
            QVERIFY(seen("connected"));
            QVERIFY(m_lab->restartServer(false, refusing));
        }
        QVERIFY(seen(QString(connectedFirst ? "fatal Disconnected: " : "fatal Could not connect: ")
                     + "the server refused the connection: " + REFUSAL + ". | "));
        QCOMPARE(m_lab->eventsStartingWith("password "), QStringList());
        QCOMPARE(m_lab->eventsStartingWith("connected").size(), connectedFirst ? 1 : 0);
        QVERIFY(seen("terminated"));
        QCOMPARE(Lab::refusedLogins(check.path()), 2);
        expectCleanQuit();
    }

    void certificateRefused_data()
    {
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QString>("notice");
        QTest::newRow("another authority") << false << "Could not connect: the server's certificate is not trusted.";
        QTest::newRow("expired") << true << "Could not connect: the server's certificate has expired.";
    }
    // The server shows a certificate the client refuses: one from another
    // authority, or one from the right authority that has expired. The
    // first connection is given up with a notice that names which.
    void certificateRefused()
    {
        QFETCH(bool, expired);
        QFETCH(QString, notice);
        QTemporaryDir pki;
        QVERIFY(expired ? Lab::makeServerCertificate(m_lab->pkiDirectory(), pki.path(), -1) : Lab::makePki(pki.path()));
        const auto usualServer = qScopeGuard([this] { m_lab->restartServer(true); });
        QVERIFY(
            m_lab->restartServer(true, {"--cert", pki.filePath("server.crt"), "--key", pki.filePath("server.key")}));
        QVERIFY(started({"--protocol", "udp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(seen("fatal " + notice + " | "));
        QVERIFY(seen("terminated"));
        QCOMPARE(m_lab->eventsStartingWith("connected"), QStringList());
        QCOMPARE(m_lab->eventsStartingWith("password "), QStringList());
        expectCleanQuit();
    }

    void temporaryRefusal_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<int>("backoff");
        // Logins the bound lets through at least.
        QTest::addColumn<int>("fewestLogins");
        // The server takes the login after its back-off.
        QTest::newRow("waited out") << 1 << 8 << 2;
        // It never does: the bound ends the connection.
        QTest::newRow("until the bound") << 1000 << 12 << 2;
        // More refusals than the three equal failures that end a connection
        // fit in the bound: only the bound may end it.
        QTest::newRow("until the bound, short back-off") << 1000 << 4 << 4;
    }
    // The server turns the login away for now ("AUTH_FAILED,TEMP[backoff N]:
    // ..."): the user reads it as temporary in the server's words, the engine
    // waits the back-off before it asks again, the credentials are the ones
    // the engine had, and only the bound (the lab's shorter one) ends it,
    // naming the refusal.
    void temporaryRefusal()
    {
        QFETCH(int, refusals);
        QFETCH(int, backoff);
        QFETCH(int, fewestLogins);
        QTemporaryDir check;
        const auto usualServer = qScopeGuard([this] { m_lab->restartServer(false); });
        m_lab->setFirstConnectionLimit(FIRST_CONNECTION_LIMIT_MS);
        const auto usualLimit = qScopeGuard([this] { m_lab->setFirstConnectionLimit(0); });
        QVERIFY(m_lab->restartServer(false, loginCheck(check.path(), refusingFirst(refusals, busy(backoff)))));
        QVERIFY(started({"--protocol", "tcp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(seen("cause the server temporarily refused the connection: " + BUSY_WORDS));
        if (refusals == 1) {
            QVERIFY(seen("connected", 90000));
            const QList<double> times = loginTimes(check.path());
            QCOMPARE(times.size(), 2);
            QVERIFY2(times.at(1) - times.at(0) >= backoff, qPrintable(QString::number(times.at(1) - times.at(0))));
            m_lab->send("stop");
        } else {
            QVERIFY(
                seen("fatal Could not connect: the server temporarily refused the connection: " + BUSY_WORDS + ". | ",
                     120000));
            // One login at the start, one after each back-off within the bound.
            const int logins = loginTimes(check.path()).size();
            LAB_VERIFY2(logins >= fewestLogins && logins <= FIRST_CONNECTION_LIMIT_MS / 1000 / backoff + 1,
                        QString::number(logins));
            QCOMPARE(m_lab->eventsStartingWith("connected"), QStringList());
        }
        QVERIFY(seen("terminated"));
        QCOMPARE(m_lab->eventsStartingWith("password "), QStringList());
        QCOMPARE(m_lab->eventsStartingWith("fatal ").size(), refusals == 1 ? 0 : 1);
        expectCleanQuit();
    }

    // The link to the client drops inside the first TLS exchange (the
    // server's answers to the client are black-holed from its login check
    // on) and comes back after the last packet either end repeats (14 s
    // after the drop) but before the engine's deadline (the lab's hand-shake
    // window, some 28 s after it): the engine's exchange runs out after the
    // bound (the lab's shorter one), told as the secure channel that could
    // not be set up, and its next attempt connects.
    void linkComesBackInsideTheTlsExchange()
    {
        const QString ip = QStandardPaths::findExecutable("ip", {"/usr/sbin", "/sbin", "/usr/bin"});
        const QString drop = ip + " route replace blackhole " + Lab::clientAddress() + "/32";
        QTemporaryDir check;
        const auto linkBack = qScopeGuard([this] {
            ConnectionLab::runOnServer("ip", {"route", "del", "blackhole", Lab::clientAddress() + "/32"});
            m_lab->restartServer(true);
        });
        QVERIFY(m_lab->setEngineHandWindow(HAND_WINDOW_S));
        const auto usualWindow = qScopeGuard([this] { m_lab->setEngineHandWindow(0); });
        m_lab->setFirstConnectionLimit(FIRST_CONNECTION_LIMIT_MS);
        const auto usualLimit = qScopeGuard([this] { m_lab->setFirstConnectionLimit(0); });
        QVERIFY(m_lab->restartServer(true, loginCheck(check.path(), "[ \"$n\" -eq 0 ] && " + drop + "\nexit 0")));
        QVERIFY(started({"--protocol", "udp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(QTest::qWaitFor([&] { return !loginTimes(check.path()).isEmpty(); }, 60000));
        QVERIFY(seen("state AUTH"));
        // Half way between the last repeat and the deadline, counted from
        // the drop as the server's login check recorded it.
        const double linkBackAt = loginTimes(check.path()).first() + (14 + HAND_WINDOW_S) / 2.0;
        QTest::qWait(qMax(0, int((linkBackAt - QDateTime::currentMSecsSinceEpoch() / 1000.0) * 1000)));
        QCOMPARE(ConnectionLab::runOnServer("ip", {"route", "del", "blackhole", Lab::clientAddress() + "/32"}), 0);
        QVERIFY(seen("cause the secure channel to the server could not be set up", 60000));
        QVERIFY(seen("connected", 60000));
        QCOMPARE(m_lab->eventsStartingWith("fatal "), QStringList());
        QCOMPARE(loginTimes(check.path()).size(), 2);
        m_lab->send("stop");
        QVERIFY(seen("terminated"));
        expectCleanQuit();
    }

    // The server answers but cannot agree on TLS (no cipher suite it allows
    // fits its certificate): the user reads that the secure channel could
    // not be set up, not that the server did not answer, once the engine's
    // exchange ran out (past the lab's shorter bound) and its next attempt
    // could not do better.
    void tlsNotAgreed()
    {
        const auto usualServer = qScopeGuard([this] { m_lab->restartServer(true); });
        QVERIFY(m_lab->setEngineHandWindow(HAND_WINDOW_S));
        const auto usualWindow = qScopeGuard([this] { m_lab->setEngineHandWindow(0); });
        m_lab->setFirstConnectionLimit(FIRST_CONNECTION_LIMIT_MS);
        const auto usualLimit = qScopeGuard([this] { m_lab->setFirstConnectionLimit(0); });
        QVERIFY(m_lab->restartServer(
            true, {"--tls-version-max", "1.2", "--tls-cipher", "TLS-DHE-RSA-WITH-AES-256-GCM-SHA384"}));
        QVERIFY(started({"--protocol", "udp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(seen("state AUTH"));
        QVERIFY(seen("fatal Could not connect: the secure channel to the server could not be set up. | ", 150000));
        QVERIFY(seen("terminated"));
        QCOMPARE(m_lab->eventsStartingWith("connected"), QStringList());
        QCOMPARE(m_lab->eventsStartingWith("cause no answer"), QStringList());
        expectCleanQuit();
    }

    // Once connected, the server comes back with a certificate of another
    // authority: the connection is given up as a first one would be, the
    // notice says it was disconnected, and "block internet when not
    // connected" still holds once the user has answered.
    void certificateChangesAfterConnected()
    {
        writeSettings([](Settings &settings) { settings.setBlockInternetWhenNotConnected(true); });
        QTemporaryDir pki;
        QVERIFY(Lab::makePki(pki.path()));
        const auto usualServer = qScopeGuard([this] { m_lab->restartServer(false); });
        QVERIFY(started({"--protocol", "tcp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(seen("connected"));
        const QStringList blackHoles = ConnectionLab::blackHoleRoutes();
        QVERIFY(blackHoles.contains("blackhole 0.0.0.0/1"));
        QVERIFY(
            m_lab->restartServer(false, {"--cert", pki.filePath("server.crt"), "--key", pki.filePath("server.key")}));
        QVERIFY(seen("fatal Disconnected: the server's certificate is not trusted. | ", 60000));
        QVERIFY(seen("terminated"));
        LAB_VERIFY2(QTest::qWaitFor([] { return enginesLeft().isEmpty(); }, 15000), enginesLeft().join(", "));
        m_lab->send("answer");
        // Commands run in order: once this one is answered, so was the notice.
        m_lab->send("answered");
        QVERIFY(seen("error Unknown command | answered"));
        QCOMPARE(ConnectionLab::blackHoleRoutes(), blackHoles);
        QCOMPARE(m_lab->eventsStartingWith("connected").size(), 1);
        expectCleanQuit();
    }

    void serverEndsTheSession_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("halt") << "HALT"
                              << "fatal Disconnected: the server ended the connection. | ";
        // The server asks for a new login: the user is asked, as ever.
        QTest::newRow("restart") << "RESTART"
                                 << "password 0";
    }
    // The server's management ends the client's session ("client-kill ID
    // HALT"): the user is told so in words; a RESTART asks for the login.
    void serverEndsTheSession()
    {
        QFETCH(QString, command);
        QFETCH(QString, outcome);
        const quint16 port = 7505;
        const auto usualServer = qScopeGuard([this] { m_lab->restartServer(false); });
        QVERIFY(m_lab->restartServer(false, {"--management", ConnectionLab::vpnAddress(), QString::number(port)}));
        QVERIFY(started({"--protocol", "tcp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(seen("connected"));
        QVERIFY(m_lab->endClientSession(port, command));
        QVERIFY(seen(outcome, 30000));
        if (command == "RESTART") {
            QCOMPARE(m_lab->eventsStartingWith("fatal "), QStringList());
            m_lab->send("stop");
        }
        QVERIFY(seen("terminated"));
        expectCleanQuit();
    }

    void engineCannotStart_data()
    {
        QTest::addColumn<QStringList>("transport");
        QTest::newRow("UDP") << QStringList {"--protocol", "udp"};
        // The transport's server is chosen only when the engine asks for its
        // remote: none was, so no route to it is released either.
        QTest::newRow("through stunnel") << QStringList {"--protocol", "tcp", "--stunnel"};
    }
    // The helper cannot start the engine (its program is missing from the
    // bundle): the engine never reaches its channel, the user is told so, not
    // to check a firewall that cannot stand between them, and nothing else,
    // and the run ends.
    void engineCannotStart()
    {
        QFETCH(QStringList, transport);
        const QString engine = m_lab->bundleContents() + "/Helpers/openvpn_v2_4";
        QVERIFY(QFile::rename(engine, engine + ".away"));
        const auto putBack = qScopeGuard([&] { QFile::rename(engine + ".away", engine); });
        const int logStart = m_lab->driverLog().size();
        QVERIFY(
            started(transport + QStringList {"--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(seen("terminated"));
        QCOMPARE(m_lab->eventsStartingWith("connected"), QStringList());
        // One notice, the end's own, told once the end has put the system back.
        QVERIFY(seen("fatal Could not connect: the VPN engine ended before it reached the client (the debugging log "
                     "says why). | "));
        QCOMPARE(m_lab->eventsStartingWith("error "), QStringList());
        QCOMPARE(m_lab->eventsStartingWith("fatal ").size(), 1);
        expectCleanQuit();
        // Nor did the client, undoing its changes, run the helper with an
        // empty address for it to refuse.
        const QString refusals =
            m_lab->driverLog().mid(logStart).split('\n').filter("Failure creating command").join('\n');
        QVERIFY2(refusals.isEmpty(), qPrintable(refusals));
    }

    void unreachableServer_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("udp") << "udp";
        QTest::newRow("tcp") << "tcp";
    }
    // The site's address answers nothing: the engine never connects, and the
    // connect bound stops it.
    void unreachableServer()
    {
        QFETCH(QString, protocol);
        writeSettings([](Settings &settings) {
            settings.setPinnedIP(ConnectionLab::SITE, QHostAddress(SILENT_ADDRESS));
            settings.setHasPinnedIP(ConnectionLab::SITE, true);
        });
        QVERIFY(started({"--protocol", protocol, "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD,
                         "--connect-timeout", "8"}));
        QVERIFY(seen("error Connect timeout", 60000));
        QVERIFY(seen("terminated", 30000));
        QCOMPARE(m_lab->eventsStartingWith("connected"), QStringList());
        QCOMPARE(m_lab->eventsStartingWith("terminated").size(), 1);
        LAB_VERIFY2(QTest::qWaitFor([] { return enginesLeft().isEmpty(); }, 15000), enginesLeft().join(", "));
        expectCleanQuit();
    }

    void abortDuringWait_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("waiting");
        // No default route: the start-up waits for one.
        QTest::newRow("default route") << "CHECKING_DEFAULT_ROUTE"
                                       << "6";
        // The lab's name server is frozen: the look-up of the site's host name hangs.
        QTest::newRow("host-name look-up") << "LOOKUP_HOSTNAME_BEFORE_CONNECTING"
                                           << "7";
    }
    // An abort ends the wait: the start-up reports "aborted", no engine ever
    // starts, and the attempt's protective routes go with it.
    void abortDuringWait()
    {
        QFETCH(QString, stage);
        QFETCH(QString, waiting);
        if (stage == "CHECKING_DEFAULT_ROUTE") {
            QCOMPARE(ConnectionLab::run("ip", {"route", "del", "default"}), 0);
        } else {
            writeSettings([](Settings &settings) { settings.setLookupHostnameBeforeConnecting(true); });
            QVERIFY(signalNameServer(SIGSTOP));
        }
        QVERIFY(started({"--protocol", "udp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(seen("progress " + stage + " " + waiting));
        QCOMPARE(enginesLeft(), QStringList());
        m_lab->send("abort");
        QVERIFY(seen("result 0 Aborted by the user."));
        QVERIFY(!m_lab->eventsStartingWith("progress " + stage + " 2").isEmpty());
        QCOMPARE(m_lab->eventsStartingWith("state"), QStringList());
        QCOMPARE(enginesLeft(), QStringList());
        QCOMPARE(ConnectionLab::blackHoleRoutes(), m_blackHolesBefore);
        restoreLab();
        expectCleanQuit();
    }

    void restoredAfterAbruptEnd_data()
    {
        QTest::addColumn<QStringList>("tunnel");
        QTest::addColumn<int>("signal");
        const QStringList openVpn {"--protocol", "udp"};
        const QStringList openConnect {"--tunnel", "openconnect", "--protocol", "tcp"};
        // Nothing runs on a kill: the product's clean-up run, started
        // afterwards, puts the system back.
        QTest::newRow("OpenVPN, SIGKILL, then the clean-up run") << openVpn << int(SIGKILL);
        QTest::newRow("OpenConnect, SIGKILL, then the clean-up run") << openConnect << int(SIGKILL);
        // The process kills its engine and turns into the clean-up run itself
        // (as on SIGTERM).
        QTest::newRow("OpenVPN, SIGINT") << openVpn << int(SIGINT);
        QTest::newRow("OpenConnect, SIGINT") << openConnect << int(SIGINT);
    }
    // The client ends abruptly while connected: name servers, black-hole
    // routes and the engine must not outlive it, and the next connection
    // works and ends leaving the system exactly as it was.
    void restoredAfterAbruptEnd()
    {
        QFETCH(QStringList, tunnel);
        QFETCH(int, signal);
        const QStringList arguments =
            tunnel + QStringList {"--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD};
        QVERIFY(started(arguments));
        QVERIFY(seen("connected"));
        QVERIFY2(resolvConf() != m_resolvConfBefore, "the connection should have changed the name servers");
        QVERIFY2(ConnectionLab::blackHoleRoutes() != m_blackHolesBefore,
                 "the connection should have added black-hole routes");
        QVERIFY(!enginesLeft().isEmpty());

        endAbruptly(signal);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(resolvConf(), m_resolvConfBefore);
        QCOMPARE(ConnectionLab::blackHoleRoutes(), m_blackHolesBefore);
        QCOMPARE(Settings(m_lab->settingsFile()).getDnsStackNames(), QStringList());
        QCOMPARE(ConnectionLab::routes(), m_routesBefore);
        QVERIFY(started(arguments));
        QVERIFY(seen("connected"));
        QCOMPARE(m_lab->eventsStartingWith("error"), QStringList());
        expectCleanQuit();
    }

    void aKilledRunLeavesNothingBehind_data()
    {
        QTest::addColumn<QStringList>("transport");
        // The transport program the client starts beside the engine, if any.
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("normalStart");
        const QStringList stunnel {"--protocol", "tcp", "--stunnel"};
        const QStringList stealth {"--via", "stealth"};
        QTest::newRow("stunnel, kill -9, then a start") << stunnel << "stunnel" << int(SIGKILL) << true;
        QTest::newRow("stunnel, kill -9, then the clean-up run") << stunnel << "stunnel" << int(SIGKILL) << false;
        QTest::newRow("stealth proxy, kill -9, then a start") << stealth << "ss-local" << int(SIGKILL) << true;
        QTest::newRow("stealth proxy, kill -9, then the clean-up run")
            << stealth << "ss-local" << int(SIGKILL) << false;
        QTest::newRow("stunnel, SIGTERM") << stunnel << "stunnel" << int(SIGTERM) << false;
        QTest::newRow("OpenConnect, kill -9, then a start")
            << QStringList {"--tunnel", "openconnect", "--protocol", "tcp"} << QString() << int(SIGKILL) << true;
    }
    // The client ends abruptly while connected. Its engine goes with it, but
    // its channel sockets and the transport it started beside the engine stay
    // until the next start, which connects with its own beside them and
    // leaves none of them at its Quit, or the clean-up run (which a
    // termination signal turns the client into) removes them.
    void aKilledRunLeavesNothingBehind()
    {
        QFETCH(QStringList, transport);
        QFETCH(QString, program);
        QFETCH(int, signal);
        QFETCH(bool, normalStart);
        const auto transports = [&] { return program.isEmpty() ? QList<qint64>() : Lab::clientProcesses(program); };
        QVERIFY(m_lab->connectDriver(transport));
        const QStringList killedChannels = channelSockets();
        QCOMPARE(killedChannels.size(), 3);
        const QList<qint64> killedTransports = transports();
        QCOMPARE(killedTransports.size(), program.isEmpty() ? 0 : 1);

        m_lab->signalDriver(signal);
        QCOMPARE(m_lab->waitForExit(signal == SIGKILL ? 10000 : 60000), signal == SIGKILL ? -1 : 0);
        if (signal == SIGKILL) {
            LAB_VERIFY2(QTest::qWaitFor([] { return Lab::clientProcesses("openvpn").isEmpty(); }, 15000),
                        enginesLeft().join(", "));
            QCOMPARE(channelSockets(), killedChannels);
            QCOMPARE(transports(), killedTransports);
        }
        if (normalStart) {
            QVERIFY(m_lab->connectDriver(transport));
            const QStringList channels = channelSockets();
            QCOMPARE(channels.size(), 3);
            for (const QString &socket : killedChannels)
                QVERIFY2(!channels.contains(socket), qPrintable(socket));
            QTRY_COMPARE(transports().size(), killedTransports.size());
            for (qint64 pid : killedTransports)
                QVERIFY(!transports().contains(pid));
            QCOMPARE(m_lab->quit(), 0);
        } else if (signal == SIGKILL) {
            runProductCleanUp();
        }
        QCOMPARE(channelSockets(), QStringList());
        QTRY_COMPARE(transports(), QList<qint64>());
        QCOMPARE(Settings(m_lab->settingsFile()).startedPrograms(), QStringList());
    }

    void serverRouteGoneAfterAbruptEnd_data()
    {
        QTest::addColumn<bool>("openConnect");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("normalStart");
        const auto addRow = [](bool openConnect, const char *step, int signal, bool normalStart) {
            QTest::addRow("%s, %s, %s%s", openConnect ? "OpenConnect" : "OpenVPN", step,
                          signal == SIGKILL ? "kill -9" : "SIGTERM", normalStart ? ", then a start" : "")
                << openConnect << QString(step) << signal << normalStart;
        };
        for (const bool openConnect : {false, true}) {
            for (const char *step : {"remote", "connected", "disconnect"}) {
                // After a kill, the clean-up run or a start of the client
                // without it (which quits before it connects) puts the
                // system back; on SIGTERM the client turns into the clean-up
                // run itself.
                addRow(openConnect, step, SIGKILL, false);
                addRow(openConnect, step, SIGKILL, true);
                addRow(openConnect, step, SIGTERM, false);
            }
        }
        // The host-name look-up before the engine starts has its own route to
        // the name server.
        addRow(false, "look-up", SIGKILL, false);
        addRow(false, "look-up", SIGKILL, true);
        addRow(false, "look-up", SIGTERM, false);
    }
    // The client ends abruptly while its host routes keep the VPN server or
    // the name server reachable outside the tunnel and its black holes are in
    // place: while it looks up the server's host name before connecting (the
    // name server does not answer yet), once the server's address is chosen
    // (the server does not answer yet), while connected, or while it
    // disconnects (the engine does not answer yet). After the clean-up run,
    // or after the next start, the routes of both families are as before the
    // connect.
    void serverRouteGoneAfterAbruptEnd()
    {
        QFETCH(bool, openConnect);
        QFETCH(QString, step);
        QFETCH(int, signal);
        QFETCH(bool, normalStart);
        // The clean-up removes the routes to the name servers too: the server
        // must not be one of them, or the row would pass by coincidence.
        QVERIFY(!ConnectionLab::nameServers().contains(ConnectionLab::vpnAddress()));
        const auto freezeServer = [&](bool frozen) {
            return openConnect ? m_lab->freezeOpenConnectServer(frozen) : m_lab->freezeServer(true, frozen);
        };
        const auto thaw = [&] {
            freezeServer(false);
            freezeEngines(false);
            signalNameServer(SIGCONT);
        };
        const auto thawLater = qScopeGuard(thaw);
        if (step == "remote")
            QVERIFY(freezeServer(true));
        if (step == "look-up")
            QVERIFY(signalNameServer(SIGSTOP));
        const QStringList tunnel = openConnect ? QStringList {"--tunnel", "openconnect", "--protocol", "tcp"}
                                               : QStringList {"--protocol", "udp"};
        QVERIFY(started(tunnel + QStringList {"--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        if (step == "look-up") {
            QVERIFY(seen("progress LOOKUP_HOSTNAME_BEFORE_CONNECTING 7"));
            QVERIFY2(QTest::qWaitFor(nameServerRoutePinned, 15000), qPrintable(ConnectionLab::routes()));
        } else {
            QVERIFY(seen(step == "remote" ? "engine started" : "connected"));
            QVERIFY2(QTest::qWaitFor(serverRoutePinned, 15000), qPrintable(ConnectionLab::routes()));
        }
        QVERIFY2(ConnectionLab::blackHoleRoutes() != m_blackHolesBefore,
                 "the connection should have added black-hole routes");
        if (step == "disconnect") {
            QVERIFY(freezeEngines(true));
            m_lab->send("stop");
            // Commands run in order: once this one is answered, the stop was sent.
            m_lab->send("stop-sent");
            QVERIFY(seen("error Unknown command | stop-sent"));
        }
        // The events of the run that ended (a start afterwards has its own).
        QStringList terminated;
        QStringList connected;
        endAbruptly(
            signal,
            [&] {
                thaw();
                terminated = m_lab->eventsStartingWith("terminated");
                connected = m_lab->eventsStartingWith("connected");
            },
            normalStart ? AfterKill::NormalStart : AfterKill::CleanUpRun);
        if (QTest::currentTestFailed())
            return;
        // The end came within the step.
        QCOMPARE(terminated, QStringList());
        QCOMPARE(connected.isEmpty(), step == "remote" || step == "look-up");
        QCOMPARE(ConnectionLab::routes(), m_routesBefore);
        QCOMPARE(Settings(m_lab->settingsFile()).pinnedHostRoutes(), QStringList());
        QCOMPARE(Settings(m_lab->settingsFile()).protectiveRoutes(), QStringList());
        QCOMPARE(ConnectionLab::blackHoleRoutes(), m_blackHolesBefore);
        QCOMPARE(resolvConf(), m_resolvConfBefore);
    }

    void cleanUpAndKillSwitchLink_data()
    {
        QTest::addColumn<bool>("removeOnClose");
        QTest::newRow("link back on close") << true;
        QTest::newRow("link kept down") << false;
    }
    // The kill switch took the link down when the server died, then the
    // client was killed: the clean-up run brings the link back only when the
    // user asked for that on close, and otherwise keeps the record of it.
    void cleanUpAndKillSwitchLink()
    {
        QFETCH(bool, removeOnClose);
        QVERIFY(m_lab->startServer(false));
        writeSettings([&](Settings &settings) {
            settings.setInternetKillSwitch(true);
            settings.setInternetKillSwitchInterface(NetworkInterface("eth0"));
            settings.setSeamlessReconnect(false);
            settings.setRemoveInternetKillSwitchOnClose(removeOnClose);
        });
        QVERIFY(started({"--protocol", "tcp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(seen("connected"));
        m_lab->stopServer(false);
        QVERIFY(seen("terminated"));
        QVERIFY(!linkUp());
        QCOMPARE(Settings(m_lab->settingsFile()).internetKillSwitchDisabledInterfaces(), QStringList {"eth0"});

        m_lab->signalDriver(SIGKILL);
        QCOMPARE(m_lab->waitForExit(10000), -1);
        runProductCleanUp();
        QCOMPARE(linkUp(), removeOnClose);
        QCOMPARE(Settings(m_lab->settingsFile()).internetKillSwitchDisabledInterfaces(),
                 removeOnClose ? QStringList() : QStringList {"eth0"});
        QCOMPARE(enginesLeft(), QStringList());
        QCOMPARE(resolvConf(), m_resolvConfBefore);
        QCOMPARE(ConnectionLab::blackHoleRoutes(), m_blackHolesBefore);
    }

    void killSwitchRestoreBringsTheNetworkBack_data()
    {
        QTest::addColumn<bool>("clientKilled");
        QTest::newRow("quit") << false;
        QTest::newRow("client killed, then the clean-up run") << true;
    }
    // The engine dies (kill -9) with the kill switch on: the link goes down
    // and, with it, its routes and IPv6 addresses. Bringing it back on close
    // (the driver quitting, or the clean-up run after the client was killed
    // too) gives the client's network back exactly as it was: every route of
    // both families, the links and their addresses, the name servers.
    void killSwitchRestoreBringsTheNetworkBack()
    {
        QFETCH(bool, clientKilled);
        // What a real network gives a machine beyond the lab's own: IPv6 and
        // a second route through the gateway.
        const auto removeExtras = qScopeGuard([] {
            ConnectionLab::run("ip", {"route", "del", "203.0.113.0/24"});
            ConnectionLab::run("ip", {"-6", "route", "del", "default"});
            ConnectionLab::run("ip", {"-6", "addr", "del", "2001:db8:5::2/64", "dev", "eth0"});
        });
        for (const QStringList &command :
             QList<QStringList> {{"route", "add", "203.0.113.0/24", "via", Lab::serverAddress(), "metric", "5"},
                                 {"-6", "addr", "add", "2001:db8:5::2/64", "dev", "eth0", "nodad"},
                                 {"-6", "route", "add", "default", "via", "2001:db8:5::1", "dev", "eth0"}})
            QCOMPARE(ConnectionLab::run("ip", command), 0);
        QVERIFY(QTest::qWaitFor([] { return !networkState().contains("tentative"); }, 15000));
        const QString before = networkState();
        writeSettings([](Settings &settings) {
            settings.setInternetKillSwitch(true);
            settings.setInternetKillSwitchInterface(NetworkInterface("eth0"));
            settings.setRemoveInternetKillSwitchOnClose(true);
        });
        QVERIFY(started({"--protocol", "udp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(seen("connected"));
        const QList<qint64> engines = Lab::clientProcesses("openvpn");
        QVERIFY(!engines.isEmpty());
        for (const qint64 pid : engines)
            ::kill(pid_t(pid), SIGKILL);
        QVERIFY(seen("terminated", 30000));
        QVERIFY(!linkUp());
        QVERIFY2(!ConnectionLab::routes().contains("default"), qPrintable(ConnectionLab::routes()));

        if (clientKilled) {
            // After the helper runs the killed client had started have ended,
            // as a later start would find them: one still in flight could undo
            // what the clean-up run restores.
            endAbruptly(SIGKILL);
        } else {
            QCOMPARE(m_lab->quit(), 0);
        }
        if (QTest::currentTestFailed())
            return;
        // The link-local address comes back after its duplicate detection.
        // The comparison below tells what differs, should it never come back.
        (void)QTest::qWaitFor([&before] { return networkState() == before; }, 15000);
        const QString after = networkState();
        QVERIFY2(after == before, qPrintable(linesDiffering(before, after)));
        QCOMPARE(Settings(m_lab->settingsFile()).internetKillSwitchDisabledInterfaces(), QStringList());
        QCOMPARE(enginesLeft(), QStringList());
    }

    void startAfterKillSwitchCut_data()
    {
        QTest::addColumn<int>("onConnect");
        QTest::addColumn<bool>("abortAtRouteWait");
        QTest::newRow("ask") << int(Settings::ASK) << false;
        QTest::newRow("enable") << int(Settings::ENABLE) << false;
        // An abort after the link came back takes it down again.
        QTest::newRow("enable, then abort") << int(Settings::ENABLE) << true;
    }
    // The kill switch left the link down (and recorded it). The next start
    // either stops at its checks, touching nothing, so that the user can be
    // asked, or brings the link back, waits for the default route and
    // connects, or, aborted while waiting, leaves the link down as it was.
    void startAfterKillSwitchCut()
    {
        QFETCH(int, onConnect);
        QFETCH(bool, abortAtRouteWait);
        // A first run installs the catalogue: the next one has no link to
        // fetch it.
        QVERIFY(m_lab->startDriver({"--site", "Nowhere-Nowhere"}));
        QCOMPARE(m_lab->waitForExit(), 4);
        QCOMPARE(ConnectionLab::run("ip", {"link", "set", "eth0", "down"}), 0);
        writeSettings([&](Settings &settings) {
            settings.setInternetKillSwitch(true);
            settings.setInternetKillSwitchInterface(NetworkInterface("eth0"));
            settings.setInternetKillSwitchDisabledInterfaces({"eth0"});
            settings.setIksEnableOnConnect(Settings::IksSettings(onConnect));
        });
        QVERIFY(started({"--protocol", "udp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        if (onConnect == Settings::ASK) {
            QVERIFY(seen("result 1 Preliminary checks failed!"));
            QVERIFY(!linkUp());
            QCOMPARE(Settings(m_lab->settingsFile()).internetKillSwitchDisabledInterfaces(), QStringList {"eth0"});
            QCOMPARE(m_lab->eventsStartingWith("progress ACTIVATE_INTERFACES"), QStringList());
        } else {
            QVERIFY(seen("progress ACTIVATE_INTERFACES 1"));
            QVERIFY(linkUp());
            // The record is emptied (written out by the driver's settings in
            // their own time: the start-up's loop runs their events between
            // its waits, late on a loaded machine).
            LAB_VERIFY2(
                QTest::qWaitFor(
                    [this] { return Settings(m_lab->settingsFile()).internetKillSwitchDisabledInterfaces().isEmpty(); },
                    30000),
                m_lab->diagnostics());
            // The link came back without its default route: the start-up
            // waits until the system's network configuration restores it.
            QVERIFY(seen("progress CHECKING_DEFAULT_ROUTE 6"));
            if (abortAtRouteWait) {
                m_lab->send("abort");
                QVERIFY(seen("result 0 Aborted by the user."));
                QVERIFY(!m_lab->eventsStartingWith("progress DISABLE_INTERFACES 1").isEmpty());
                QVERIFY(!linkUp());
                QCOMPARE(Settings(m_lab->settingsFile()).internetKillSwitchDisabledInterfaces(), QStringList {"eth0"});
            } else {
                QCOMPARE(ConnectionLab::run("ip", {"route", "replace", "default", "via", Lab::serverAddress()}), 0);
                QVERIFY(seen("connected"));
            }
        }
        QCOMPARE(enginesLeft().isEmpty(), onConnect == Settings::ASK || abortAtRouteWait);
        QCOMPARE(m_lab->quit(), 0);
        // Connected or not, the kill switch holds the link down at the end.
        QVERIFY(!linkUp());
        restoreLab();
        expectNothingLeft();
    }

    void anEndNobodyAskedForHoldsTheTraffic_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("openConnect");
        QTest::addColumn<QString>("notice");
        const QString engineStopped = QStringLiteral("Disconnected: the VPN engine stopped unexpectedly.");
        QTest::newRow("lasting cause") << "certificate" << false
                                       << "Disconnected: the server's certificate is not trusted.";
        QTest::newRow("server's halt") << "halt" << false << "Disconnected: the server ended the connection.";
        QTest::newRow("engine killed") << "kill" << false << engineStopped;
        QTest::newRow("OpenConnect engine killed") << "kill" << true << engineStopped;
        // The engine's own cause for its end (its EXITING state's), which the
        // server set with what it pushed.
        QTest::newRow("the server's idle limit")
            << "inactive" << false << "Disconnected: the connection was idle for too long.";
        QTest::newRow("the session's time limit")
            << "session-timeout" << false << "Disconnected: the connection reached its time limit.";
        QTest::newRow("the server's silence") << "ping-exit" << false << "Disconnected: the server stopped answering.";
    }
    // With the default preferences, a connection that worked ends without
    // the user asking: from then on nothing leaves the client's link outside
    // the tunnel, neither a ping nor a look-up through the system's resolver,
    // until the user answers the notice, which says so; then the preferences
    // hold as after the user's own Disconnect (here: nothing is blocked).
    void anEndNobodyAskedForHoldsTheTraffic()
    {
        QFETCH(QString, end);
        QFETCH(bool, openConnect);
        QFETCH(QString, notice);
        if (QStandardPaths::findExecutable("tcpdump", {"/usr/bin", "/usr/sbin"}).isEmpty())
            QSKIP("tcpdump is not installed (scripts/deps installs it)");
        LinkCapture pings;
        QVERIFY2(pings.start(OUTSIDE_ADDRESS), pings.diagnostics().constData());
        LinkCapture lookUps;
        QVERIFY2(lookUps.start(ConnectionLab::nameServers().value(0), {"port", "53"}),
                 lookUps.diagnostics().constData());
        ping(OUTSIDE_ADDRESS);
        QVERIFY2(pings.take(LinkCapture::Expect::Some) > 0, "the capture sees no packet of an unprotected ping");
        lookUp();
        QVERIFY2(lookUps.take(LinkCapture::Expect::Some) > 0, "the capture sees no unprotected look-up");

        const quint16 managementPort = 7505;
        QTemporaryDir pki;
        QVERIFY(Lab::makePki(pki.path()));
        const auto usualServer = qScopeGuard([this] {
            m_lab->freezeServer(false, false);
            m_lab->restartServer(false);
        });
        if (end == "halt")
            QVERIFY(m_lab->restartServer(
                false, {"--management", ConnectionLab::vpnAddress(), QString::number(managementPort)}));
        // A few seconds: the limit runs out soon after CONNECTED (no traffic
        // crosses the idle tunnel meanwhile).
        const QString pushed = end == "inactive"          ? QStringLiteral("inactive 6")
                               : end == "session-timeout" ? QStringLiteral("session-timeout 8")
                               : end == "ping-exit"       ? QStringLiteral("ping-exit 4")
                                                          : QString();
        if (!pushed.isEmpty())
            QVERIFY(m_lab->restartServer(false, {"--push", pushed}));
        QVERIFY(started(
            (openConnect ? QStringList {"--tunnel", "openconnect"} : QStringList())
            + QStringList {"--protocol", "tcp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(seen("connected"));
        const QStringList blackHoles = ConnectionLab::blackHoleRoutes();
        LAB_VERIFY2(blackHoles.contains("blackhole 0.0.0.0/1"), blackHoles.join('\n'));
        // The start looked the server's name up through the network's own
        // name server, as it should.
        lookUps.take();

        if (end == "certificate") {
            QVERIFY(m_lab->restartServer(false,
                                         {"--cert", pki.filePath("server.crt"), "--key", pki.filePath("server.key")}));
        } else if (end == "halt") {
            QVERIFY(m_lab->endClientSession(managementPort, "HALT"));
        } else if (end == "ping-exit") {
            QVERIFY(m_lab->freezeServer(false, true));
        } else if (!pushed.isEmpty()) {
            // The engine ends by itself when the limit runs out.
        } else {
            const QList<qint64> engines = Lab::clientProcesses(openConnect ? "openconnect" : "openvpn");
            QVERIFY(!engines.isEmpty());
            for (const qint64 pid : engines)
                ::kill(pid_t(pid), SIGKILL);
        }
        // The notice comes once the end has been dealt with: a removal of the
        // routes or a restore of the name servers would have come first.
        QVERIFY(
            seen("fatal " + notice
                     + " | No traffic leaves outside the VPN until you answer the notice, disconnect or connect again.",
                 90000));
        QVERIFY(!m_lab->eventsStartingWith("terminated").isEmpty());
        LAB_VERIFY2(QTest::qWaitFor([] { return enginesLeft().isEmpty(); }, 15000), enginesLeft().join(", "));
        QVERIFY(!ping(OUTSIDE_ADDRESS));
        QCOMPARE(pings.take(), 0);
        // The lab's OpenConnect server hands out the network's own name
        // server, on the client's link: its look-ups never went through the
        // tunnel.
        if (!openConnect) {
            lookUp();
            QCOMPARE(lookUps.take(), 0);
        }
        // The network's own name servers are not back (the connection's, or
        // those it reconnects with, stay).
        QVERIFY(resolvConf() != m_resolvConfBefore);
        QCOMPARE(ConnectionLab::blackHoleRoutes(), blackHoles);

        m_lab->send("answer");
        LAB_VERIFY2(QTest::qWaitFor([this] { return ConnectionLab::blackHoleRoutes() == m_blackHolesBefore; }, 15000),
                    ConnectionLab::blackHoleRoutes().join('\n'));
        QVERIFY(QTest::qWaitFor([this] { return resolvConf() == m_resolvConfBefore; }, 15000));
        ping(OUTSIDE_ADDRESS);
        QVERIFY2(pings.take(LinkCapture::Expect::Some) > 0, "the ping should leave once the user has answered");
        expectCleanQuit();
    }

    void blockHoldsAfterTheConnectionEnds_data()
    {
        QTest::addColumn<bool>("killEngine");
        QTest::newRow("stopped by the user") << false;
        QTest::newRow("engine killed") << true;
    }
    // "Block internet when not connected" on from the client's start: the
    // global black holes are there before any connection and stay after it
    // ends, however it ends, while the client runs on. No packet for the
    // outside leaves the client's link then.
    void blockHoldsAfterTheConnectionEnds()
    {
        QFETCH(bool, killEngine);
        if (QStandardPaths::findExecutable("tcpdump", {"/usr/bin", "/usr/sbin"}).isEmpty())
            QSKIP("tcpdump is not installed (scripts/deps installs it)");
        LinkCapture capture;
        QVERIFY2(capture.start(OUTSIDE_ADDRESS), capture.diagnostics().constData());
        ping(OUTSIDE_ADDRESS);
        QVERIFY2(capture.take(LinkCapture::Expect::Some) > 0, "the capture sees no packet of an unprotected ping");

        writeSettings([](Settings &settings) { settings.setBlockInternetWhenNotConnected(true); });
        QVERIFY(started({"--protocol", "udp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(seen("connected"));
        const QStringList blackHoles = ConnectionLab::blackHoleRoutes();
        LAB_VERIFY2(blackHoles.contains("blackhole 0.0.0.0/1") && blackHoles.contains("blackhole 128.0.0.0/1"),
                    blackHoles.join('\n'));

        if (killEngine) {
            const QList<qint64> engines = Lab::clientProcesses("openvpn");
            QVERIFY(!engines.isEmpty());
            for (const qint64 pid : engines)
                ::kill(pid_t(pid), SIGKILL);
        } else {
            m_lab->send("stop");
        }
        QVERIFY(seen("terminated", 30000));
        LAB_VERIFY2(QTest::qWaitFor([] { return enginesLeft().isEmpty(); }, 15000), enginesLeft().join(", "));
        // Give a wrong removal the time it would take.
        QTest::qWait(3000);
        QCOMPARE(ConnectionLab::blackHoleRoutes(), blackHoles);
        QVERIFY(!ping(OUTSIDE_ADDRESS));
        QCOMPARE(capture.take(), 0);

        expectCleanQuit();
    }

    void serverDiesWithKillSwitch_data()
    {
        QTest::addColumn<bool>("seamlessReconnect");
        // Stopped (its connection reset), or silent (frozen: the engine's
        // ping-restart).
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("notice");
        // The engine is ended and the kill switch takes the link down: the
        // end names why the engine connected again, not the client's stop.
        QTest::newRow("engine stopped on reconnect")
            << false << false << "Disconnected: the server closed the connection.";
        QTest::newRow("engine stopped on ping-restart")
            << false << true << "Disconnected: the server stopped answering.";
        // The engine keeps trying behind the black-hole routes.
        QTest::newRow("engine reconnecting") << true << false << QString();
    }
    // The server goes away while connected, with the kill switch on: no
    // packet for the outside leaves the client's link from then on.
    void serverDiesWithKillSwitch()
    {
        QFETCH(bool, seamlessReconnect);
        QFETCH(bool, silent);
        QFETCH(QString, notice);
        const auto usualServer = qScopeGuard([this] {
            m_lab->freezeServer(false, false);
            m_lab->restartServer(false);
        });
        if (silent)
            QVERIFY(m_lab->restartServer(false, {"--keepalive", "1", "4"}));
        if (QStandardPaths::findExecutable("tcpdump", {"/usr/bin", "/usr/sbin"}).isEmpty())
            QSKIP("tcpdump is not installed (scripts/deps installs it)");
        QVERIFY(m_lab->startServer(false));
        LinkCapture capture;
        QVERIFY2(capture.start(OUTSIDE_ADDRESS), capture.diagnostics().constData());
        // Unprotected, the ping leaves the link: the capture sees a leak.
        ping(OUTSIDE_ADDRESS);
        QVERIFY2(capture.take(LinkCapture::Expect::Some) > 0, "the capture sees no packet of an unprotected ping");

        writeSettings([&](Settings &settings) {
            settings.setInternetKillSwitch(true);
            settings.setInternetKillSwitchInterface(NetworkInterface("eth0"));
            settings.setSeamlessReconnect(seamlessReconnect);
        });
        QVERIFY(started({"--protocol", "tcp", "--user", ConnectionLab::USER, "--password", ConnectionLab::PASSWORD}));
        QVERIFY(seen("connected"));
        // Connected, the tunnel carries the ping.
        ping(OUTSIDE_ADDRESS);
        QCOMPARE(capture.take(), 0);

        if (silent)
            QVERIFY(m_lab->freezeServer(false, true));
        else
            m_lab->stopServer(false);
        QVERIFY(seen("state RECONNECTING"));
        if (!seamlessReconnect) {
            QVERIFY(seen("terminated"));
            QVERIFY(seen("fatal " + notice + " | "));
            QCOMPARE(m_lab->eventsStartingWith("fatal ").size(), 1);
        }
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!ping(OUTSIDE_ADDRESS));
            QCOMPARE(capture.take(), 0);
            QTest::qWait(2000);
        }
        // Nor once the user gives up and the connection is gone.
        QCOMPARE(m_lab->quit(), 0);
        LAB_VERIFY2(QTest::qWaitFor([] { return enginesLeft().isEmpty(); }, 15000), enginesLeft().join(", "));
        QVERIFY(!ping(OUTSIDE_ADDRESS));
        QCOMPARE(capture.take(), 0);
    }
};

QTEST_GUILESS_MAIN(TestConnectionFailuresLab)
#include "tst_connection_failures_lab.moc"
